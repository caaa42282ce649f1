/*
 * Connects the reader to the main window: the tray icon with its Auto Scan menu, and a desktop
 * notice for each scanned tag. OnTagScanned looks the tag up in the active sheep document and
 * shows a notice through a notifier that is created the first time one is needed. A click on the
 * notice comes back to OnNotificationClick, which selects the animal or starts a new one. While a
 * modal dialog is up, only the newest click is kept, and a timer checks every
 * kClickWaitMilliseconds until the click can run.
 */
#include "shell/reader_tray.h"

#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/taskbar.h>

#include <cinttypes>

#include "document/core/command_ids.h"
#include "document/core/ui/sheep_dialogs_wx.h"
#include "document/core/ui/wx_strings.h"
#include "platform/strings.h"
#include "shell/main_frame.h"
#include "shell/sheep_app.h"
#include "views/sheep_document.h"

namespace {

constexpr unsigned IDS_EID_NOT_SETUP = 10;
constexpr unsigned IDS_SCANNED = 58;
constexpr unsigned IDS_CLICK_TO_NAVIGATE = 59;
constexpr unsigned IDS_CLICK_TO_SET_UP = 60;

// Draws a 16×16 icon: a filled circle, green while scanning and light grey otherwise. The inner
// block ends the memory DC before the bitmap is copied into the icon.
wxIcon ScanIcon(bool scanning) {
    wxBitmap bitmap(16, 16);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetBrush(scanning ? *wxGREEN_BRUSH : *wxLIGHT_GREY_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawEllipse(2, 2, 12, 12);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

// "%016I64u" of the string table: the EID as sixteen digits, zeros in front.
WString FormatEidText(uint64_t eid) {
    WString text = LoadCvlString(IDS_EID_NOT_SETUP);
    // The 8 characters replaced are the placeholder itself; if the placeholder is absent, the
    // string table's text is returned unchanged. For example, EID 42 becomes 0000000000000042.
    const size_t at = text.find(u"%016I64u");
    char digits[32];
    std::snprintf(digits, sizeof digits, "%016" PRIu64, eid);
    if (at != WString::npos) text.replace(at, 8, Utf8ToW(digits));
    return text;
}

class CTrayIcon : public wxTaskBarIcon {
public:
    explicit CTrayIcon(CReaderTray& tray) : m_tray(tray) {}

protected:
    // The menu is built afresh on each request; its one item toggles scanning through the tray.
    wxMenu* CreatePopupMenu() override {
        auto* menu = new wxMenu;
        menu->AppendCheckItem(WxCommandId(ID_EID_AUTOSCAN), "&Auto Scan IDs");
        menu->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { m_tray.ToggleAutoScan(); }, WxCommandId(ID_EID_AUTOSCAN));
        return menu;
    }

private:
    CReaderTray& m_tray;
};

}  // namespace

namespace {
constexpr int kClickWaitMilliseconds = 100;
}  // namespace

CReaderTray::CReaderTray(CMainFrame& frame, CEIDReaderManager& manager) : m_frame(frame), m_manager(manager) {
    // Each tick gives up at once while a dialog is still up. Once none is, the timer stops and the
    // click is copied out and cleared before it runs, so if a new dialog has appeared,
    // OnNotificationClick can store the click again.
    m_clickWait.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!m_waitingClick || IsModalUiRunning()) return;
        m_clickWait.Stop();
        const CWaitingClick click = *m_waitingClick;
        m_waitingClick.reset();
        OnNotificationClick(click.doc, click.eid);
    });
}

CReaderTray::~CReaderTray() {
    m_clickWait.Stop();
    // The icon is taken off the tray before the unique_ptr deletes it.
    if (m_icon) m_icon->RemoveIcon();
}

void CReaderTray::ShowTrayIcon(bool show) {
    // The wish to show the icon is kept even when no tray exists, so UpdateIcon still honours it.
    m_bIconShown = show;
    if (!show) {
        if (m_icon) m_icon->RemoveIcon();
        m_icon.reset();
        return;
    }
    // A desktop without a tray shows no icon; the notifications and the Auto Scan command remain.
    if (!m_icon && wxTaskBarIcon::IsAvailable()) m_icon = std::make_unique<CTrayIcon>(*this);
    UpdateIcon();
}

void CReaderTray::SetTrayIconState(bool scanning) {
    m_bScanning = scanning;
    UpdateIcon();
}

void CReaderTray::UpdateIcon() {
    // Draws nothing unless an icon exists and showing was asked for; the scanning state is still
    // recorded, so a later ShowTrayIcon(true) draws the correct colour.
    if (m_icon && m_bIconShown) m_icon->SetIcon(ScanIcon(m_bScanning), "Electronic ID Scanner");
}

wxDocument* CReaderTray::ActiveDocument() const {
    wxDocManager* manager = m_frame.GetDocumentManager();
    return manager ? manager->GetCurrentDocument() : nullptr;
}

// The pointer is only compared against the open documents and never dereferenced, so a document
// that has since closed just gives false.
bool CReaderTray::IsOpen(wxDocument* doc) const {
    wxDocManager* manager = m_frame.GetDocumentManager();
    if (!doc || !manager) return false;
    for (wxDocument* open : manager->GetDocumentsVector())
        if (open == doc) return true;
    return false;
}

void CReaderTray::OnTagScanned(uint64_t eid) {
    // The EID is recorded even when no sheep document is active, in which case no notice is shown.
    m_nLastEid = eid;
    auto* doc = dynamic_cast<CSheepDocument*>(ActiveDocument());
    if (!doc) return;
    WString tattoo;
    WString title, text;
    if (doc->GetCore().LookupTattooByEID(eid, &tattoo)) {
        m_strIdentity = tattoo;
        title = FormatPlaceholders(LoadCvlString(IDS_SCANNED), {tattoo});
        text = LoadCvlString(IDS_CLICK_TO_NAVIGATE);
    } else {
        m_strIdentity.clear();
        title = LoadCvlString(IDS_CLICK_TO_SET_UP);
        text = FormatEidText(eid);
    }
    // The notifier is made on the first tag, unless SetNotifier supplied one first.
    if (!m_notifier) m_notifier = CreateDesktopNotifier(&m_frame);
    wxDocument* raisedFor = doc;
    // The click captures a weak_ptr to m_life. m_life dies with the tray, so a click that arrives
    // after the tray is gone does nothing.
    m_notifier->Show(title, text, [this, life = std::weak_ptr<bool>(m_life), raisedFor, eid] {
        if (!life.expired()) OnNotificationClick(raisedFor, eid);
    });
}

void CReaderTray::OnNotificationClick(wxDocument* doc, uint64_t eid) {
    // Never under a dialog: the animal it edits would change beneath it, or a second dialog open.
    if (IsModalUiRunning()) {
        // A later click overwrites an earlier one, so only the newest is kept; the timer is
        // started once for all of them.
        m_waitingClick = CWaitingClick{doc, eid};
        if (!m_clickWait.IsRunning()) m_clickWait.Start(kClickWaitMilliseconds);
        return;
    }
    // The document the tag was read for; when it has closed, the active one.
    if (!IsOpen(doc)) doc = ActiveDocument();
    auto* sheepDoc = dynamic_cast<CSheepDocument*>(doc);
    // If neither the original document nor the active one is a sheep document, the click does
    // nothing.
    if (!sheepDoc) return;
    m_frame.Raise();
    if (wxView* view = sheepDoc->GetFirstView())
        if (wxWindow* child = view->GetFrame()) child->Raise();
    CSheepDoc& core = sheepDoc->GetCore();
    // Looked up again: the file may have changed since the tag was read.
    WString tattoo;
    if (core.LookupTattooByEID(eid, &tattoo)) {
        m_strIdentity = tattoo;
        core.SelectSheep(tattoo, true, true, nullptr);
    } else {
        m_strIdentity.clear();
        // With no animal holding this tag, NewSheep is called with the EID.
        NewSheep(&m_frame, core, -1, nullptr, &eid);
    }
}

void CReaderTray::ShowReaderOptions() {
    if (m_showOptions) m_showOptions();
}

void CReaderTray::ToggleAutoScan() {
    // ToggleScanning gives the new state for the icon; the stored setting is read back from the
    // manager.
    const bool on = m_manager.ToggleScanning();
    SetTrayIconState(on);
    CEIDReaderManager::SetAutoScanSetting(m_manager.IsScanning());
}
