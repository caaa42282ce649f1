/*
 * Builds the program's main window over the document manager and serves as the site that views
 * report to. The constructor creates the status bar panes, the menus from BuildMainMenus, the bar
 * and show-me helpers, and the reader tray when the app is a CSheepApp, then binds the command and
 * update handlers. Views reach the frame through GetViewFrameSite to update the record pane and
 * context bar, read the report selection, or swap the documents area for a preview pane. Closing
 * runs in order: OnClose ends a preview and stores the placement, then Destroy stops show-me, the
 * reader and the device list and saves the bar state once. m_normalRect holds the unmaximised
 * rectangle, so the stored placement is right even while the window is maximised.
 */
#include "shell/main_frame.h"

#include <wx/app.h>
#include <wx/cshelp.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>

#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/ui/wx_strings.h"
#include "document/settings/ui/reader_options_page.h"
#include "platform/host.h"
#include "platform/scanner.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "shell/frame_bars.h"
#include "shell/main_menus.h"
#include "shell/progress_status_bar.h"
#include "shell/reader_tray.h"
#include "shell/sheep_app.h"
#include "shell/show_me.h"
#include "views/address_browser.h"
#include "views/antecedants_view.h"
#include "views/flock_view.h"
#include "views/record_view.h"
#include "views/report_view.h"
#include "views/sheep_document.h"

namespace {

// The string resource holding the record pane's printf form, loaded by GetRecordPaneText.
constexpr unsigned IDS_RECORD_PANE = 1018;

// Pane widths of the status bar: message, record, scan, CAP, NUM, SCRL.
constexpr int kPaneCount = 6;
// Index of the record pane among the widths below; UpdateRecordPane widens it to fit its text.
constexpr int kRecordPane = 1;
// The record pane's narrowest width in pixels; it matches m_nRecordPaneWidth's start, so the first
// update resets the widths only when the text needs more room.
constexpr int kRecordPaneWidth = 120;

// wxStatusBar takes all the widths at once, so the record pane is changed by sending the whole
// array again; -1 gives the message pane whatever room the fixed-width panes leave.
void SetPaneWidths(wxStatusBar* bar, int recordWidth) {
    const int widths[kPaneCount] = {-1, recordWidth, 16, 40, 40, 40};
    bar->SetStatusWidths(kPaneCount, widths);
}
// Index of the scan pane, which shows the Auto Scan string from the start.
constexpr int kScanPane = 2;

}  // namespace

// Returns null when there is no app, when the top window is not a CMainFrame, or while it is being
// deleted, so views that call in during shutdown get nothing to update.
IViewFrameSite* GetViewFrameSite() {
    auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

CMainFrame::CMainFrame(wxDocManager* manager, const wxString& title)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(900, 650)) {
    m_bTooltips = CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Tooltips", 1) != 0;

    // The bar needs kPaneCount fields before SetPaneWidths passes its six widths.
    m_statusBar = new CProgressStatusBar(this, wxID_ANY);
    m_statusBar->SetFieldsCount(kPaneCount);
    SetPaneWidths(m_statusBar, kRecordPaneWidth);
    SetStatusBar(m_statusBar);
    // Pane 0 starts on the idle message; SetMessageText writes there afterwards.
    m_statusBar->SetStatusText(ToWx(LoadCvlString(AFX_IDS_IDLEMESSAGE)), 0);
    m_statusBar->SetStatusText(ToWx(LoadCvlString(ID_EID_AUTOSCAN)), kScanPane);

    // menus.reports is the Reports submenu placed under View, still empty here; it goes to
    // CFrameBars together with the frame and the manager.
    const CMainMenus menus = BuildMainMenus();
    SetMenuBar(menus.bar);
    m_bars = std::make_unique<CFrameBars>(this, manager, menus.reports);
    m_showMe = std::make_unique<CShowMe>(this, m_bars.get());
    // The bars reach the report view through SwitchView, which also shows that view's context bar.
    m_bars->SetShowReportView([this] { return SwitchView(wxCLASSINFO(CReportView)); });
    // Must follow the creation of m_statusBar, whose visibility it sets.
    LoadBarState();
    // Gives GetPlacement a rectangle even when the window never moves; ShowWithPlacement replaces
    // it with the stored one.
    m_normalRect = GetRect();

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    // Size and move events both go to OnMoveOrSize, which keeps m_normalRect up to date.
    Bind(wxEVT_SIZE, &CMainFrame::OnMoveOrSize, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnMoveOrSize, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_MENU, &CMainFrame::OnViewStatusBar, this, WxCommandId(ID_VIEW_STATUS_BAR));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewStatusBar, this, WxCommandId(ID_VIEW_STATUS_BAR));
    // Commands that act on a document are handled by its window; without one they stay grey.
    Bind(wxEVT_MENU, &CMainFrame::OnFileClose, this, WxCommandId(ID_FILE_CLOSE));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateFileClose, this, WxCommandId(ID_FILE_CLOSE));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, WxCommandId(ID_APP_EXIT));
    Bind(wxEVT_MENU, &CMainFrame::OnViewFlock, this, WxCommandId(ID_VIEW_FLOCK));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewFlock, this, WxCommandId(ID_VIEW_FLOCK));
    Bind(wxEVT_MENU, &CMainFrame::OnViewSheep, this, WxCommandId(ID_VIEW_SHEEP));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewSheep, this, WxCommandId(ID_VIEW_SHEEP));
    // Antecedants and Addresses each get a pair of handlers: the menu item switches to that view
    // class, and its update enables it when a document is open and checks it when the current view
    // is of that class.
    for (const auto& [id, viewClass] :
         {std::pair{WxCommandId(ID_VIEW_ANTECEDANTS), wxCLASSINFO(CAntecedantsView)},
          std::pair{WxCommandId(ID_VIEW_ADDRESSES), wxCLASSINFO(CAddressBrowserView)}}) {
        Bind(
            wxEVT_MENU, [this, viewClass](wxCommandEvent&) { SwitchView(viewClass); }, id);
        Bind(
            wxEVT_UPDATE_UI,
            [this, viewClass](wxUpdateUIEvent& event) {
                wxView* view = GetDocumentManager()->GetCurrentView();
                event.Enable(GetDocumentManager()->GetCurrentDocument() != nullptr);
                event.Check(view && view->IsKindOf(viewClass));
            },
            id);
    }
    // OnUpdateNeedsDocument always disables; per the comment above, these items turn on only when
    // a document's window answers them first.
    for (int id :
         {WxCommandId(ID_FILE_PAGE_SETUP), WxCommandId(ID_FILE_PRINT), WxCommandId(ID_FILE_PRINT_PREVIEW),
          WxCommandId(ID_EDIT_COPY), WxCommandId(ID_EDIT_PASTE), WxCommandId(ID_EDIT_SELECT_ALL),
          WxCommandId(ID_EDIT_DELETE_RECORDS), WxCommandId(ID_MULTIPLE_DATA_ENTRY)})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNeedsDocument, this, id);
    // No window cuts animals: Cut stays grey unless a view takes it.
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, WxCommandId(ID_EDIT_CUT));
    // "?": the next window clicked shows its pop-up from the help book.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { wxContextHelp help(this); }, WxCommandId(ID_CONTEXT_HELP));
    // The record view answers File Report; elsewhere it stays grey.
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, WxCommandId(ID_FILE_REPORT));
    // Save and Save As act on the current document and are enabled only while one exists.
    Bind(wxEVT_MENU, &CMainFrame::OnFileSave, this, WxCommandId(ID_FILE_SAVE));
    Bind(wxEVT_MENU, &CMainFrame::OnFileSaveAs, this, WxCommandId(ID_FILE_SAVE_AS));
    for (int id : {WxCommandId(ID_FILE_SAVE), WxCommandId(ID_FILE_SAVE_AS)})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateHasDocument, this, id);

    // The devices are counted in the background, now and after each picture taken.
    CScanDeviceList::Get().Refresh();
    // Get Image needs both an open document and at least one device counted by the background
    // device list.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            event.Enable(GetDocumentManager()->GetCurrentDocument() != nullptr && CScanDeviceList::Get().Count() > 0);
        },
        WxCommandId(ID_GET_IMAGE));
    Bind(wxEVT_MENU, &CMainFrame::OnAutoScan, this, WxCommandId(ID_EID_AUTOSCAN));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateAutoScan, this, WxCommandId(ID_EID_AUTOSCAN));
    // The reader tray exists only under a CSheepApp; without it OnAutoScan does nothing and
    // DetachReader returns at once.
    if (auto* app = dynamic_cast<CSheepApp*>(wxTheApp)) {
        CEIDReaderManager& reader = app->GetReaderManager();
        m_readerTray = std::make_unique<CReaderTray>(*this, reader);
        // The tray's options request opens the reader options sheet over this frame.
        m_readerTray->SetOptionsHandler([this, &reader] { RunReaderOptionsSheet(this, reader); });
        // The manager is given the tray; DetachReader clears this with SetFrame(nullptr) before
        // the tray is destroyed.
        reader.SetFrame(m_readerTray.get());
        // The icon appears only when the reader can scan, and its state starts from whether a scan
        // is already running.
        if (reader.CanScan()) m_readerTray->ShowTrayIcon(true);
        m_readerTray->SetTrayIconState(reader.IsScanning());
    }
}

// Destroy has usually detached the reader already; this second call then returns at once because
// m_readerTray is null.
CMainFrame::~CMainFrame() {
    DetachReader();
}

void CMainFrame::DetachReader() {
    if (!m_readerTray) return;
    // The scan ends with the window that hears it.
    if (auto* app = dynamic_cast<CSheepApp*>(wxTheApp)) {
        app->GetReaderManager().StopScan();
        app->GetReaderManager().SetFrame(nullptr);
    }
    m_readerTray.reset();
}

void CMainFrame::OnAutoScan(wxCommandEvent&) {
    if (m_readerTray) m_readerTray->ToggleAutoScan();
}

void CMainFrame::OnUpdateAutoScan(wxUpdateUIEvent& event) {
    auto* app = dynamic_cast<CSheepApp*>(wxTheApp);
    // canScan is false when the app is not a CSheepApp, which also keeps the Check line below from
    // using a null app.
    const bool canScan = app && app->GetReaderManager().CanScan();
    event.Enable(canScan && GetDocumentManager()->GetCurrentDocument() != nullptr);
    event.Check(canScan && app->GetReaderManager().IsScanning());
}

void CMainFrame::ShowWithPlacement() {
    if (const auto placement = LoadWindowPlacement()) {
        // Stored right and bottom lie one past the edge, as GetPlacement writes them; left 10 and
        // right 910 give the inclusive corner 909 and a width of 900.
        const wxRect rect(wxPoint(placement->left, placement->top),
                          wxPoint(placement->right - 1, placement->bottom - 1));
        // An empty or inverted rectangle is ignored and the constructed size kept; the window is
        // still shown, and still maximised if stored so.
        if (rect.width > 0 && rect.height > 0) {
            SetSize(rect);
            m_normalRect = rect;
        }
        Show();
        // Maximised after Show, with m_normalRect already holding the stored rectangle, so
        // restoring and the next save both use it.
        if (placement->IsMaximized()) Maximize();
        return;
    }
    Show();
}

CWindowPlacement CMainFrame::GetPlacement() const {
    CWindowPlacement p;
    const bool maximized = IsMaximized();
    p.flags = maximized ? WPF_RESTORETOMAXIMIZED : 0;
    p.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // While maximised GetRect gives the maximised size, so the last normal rectangle is stored and
    // the next start restores to it.
    const wxRect r = maximized ? m_normalRect : GetRect();
    p.left = r.x;
    p.top = r.y;
    // Right and bottom are exclusive: x 10 and width 900 store right as 910, which
    // ShowWithPlacement turns back into width 900.
    p.right = r.x + r.width;
    p.bottom = r.y + r.height;
    return p;
}

void CMainFrame::OnMoveOrSize(wxEvent& event) {
    // Skipped so that default sizing and layout still happen.
    event.Skip();
    // Only a normal-state rectangle is kept, so maximising or minimising never overwrites the one
    // to restore.
    if (!IsMaximized() && !IsIconized()) m_normalRect = GetRect();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    // A report over the documents area closes first, giving the frame back to its view.
    if (m_closePreview) {
        // Moved out and cleared before the call, so a callback that ends the pane, clearing
        // m_closePreview, does not destroy the function it is running in.
        auto close = std::move(m_closePreview);
        m_closePreview = nullptr;
        close();
    }
    // Saved on every close request, even one the document manager later vetoes.
    SaveWindowPlacement(GetPlacement());
    // The document manager then closes the documents, asking to save each, and may veto.
    event.Skip();
}

bool CMainFrame::Destroy() {
    if (auto* app = dynamic_cast<CSheepApp*>(wxTheApp)) app->RevokeApplicationObject();
    if (m_showMe) m_showMe->Stop();
    DetachReader();
    // The background device count is shut down after the reader is detached, with 2000 passed as
    // its bound.
    CScanDeviceList::Get().Shutdown(2000);
    // The flag keeps the bar state from being saved twice if Destroy runs more than once.
    if (!m_bBarStateSaved) {
        SaveBarState();
        m_bBarStateSaved = true;
    }
    return wxDocMDIParentFrame::Destroy();
}

void CMainFrame::LoadBarState() {
    // Default 1: the status bar is shown when no setting is stored.
    const bool statusBar = GetProfileInt(u"ToolBars", u"StatusBar", 1) != 0;
    m_statusBar->Show(statusBar);
}

void CMainFrame::SaveBarState() {
    WriteProfileInt(u"ToolBars", u"StatusBar", m_statusBar->IsShown() ? 1 : 0);
    if (m_bars) m_bars->SaveState();
}

// Progress calls pass straight to the host; the frame keeps no progress state of its own.
bool CMainFrame::BeginProgressText(const WString& text, int range) {
    return CvlGetHost().BeginProgressText(text, range);
}

bool CMainFrame::BeginProgress(unsigned stringId, int range) {
    return CvlGetHost().BeginProgress(stringId, range);
}

void CMainFrame::SetProgressPos(int pos) {
    CvlGetHost().SetProgressPos(pos);
}

void CMainFrame::StepProgress() {
    CvlGetHost().StepProgress();
}

void CMainFrame::EndProgress() {
    CvlGetHost().EndProgress();
}

void CMainFrame::SetRecordTotal(int total) {
    // A total of -1 empties the record pane, since GetRecordPaneText returns nothing for it.
    m_nRecordTotal = total;
    UpdateRecordPane();
}

void CMainFrame::SetCurrentRecord(int index) {
    // Stored one-based: index 0 shows as 1, and index -1 gives 0, which shows as "-".
    m_nCurrentRecord = index + 1;
    UpdateRecordPane();
}

void CMainFrame::EnableExtractionMenu(bool grey) {
    if (m_bars) m_bars->SetExtractionGreyed(grey);
}

// With record 3 of 120 the form gets "3" and 120; with no current record it gets "-" and the
// total.
WString CMainFrame::GetRecordPaneText() const {
    if (m_nRecordTotal == -1) return {};
    const std::string position = m_nCurrentRecord < 1 ? std::string("-") : std::to_string(m_nCurrentRecord);
    // The pane's text is a printf form with the position as text and the total as a number.
    const std::string format = WToUtf8(LoadCvlString(IDS_RECORD_PANE));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return FormatW(format.c_str(), position.c_str(), m_nRecordTotal);
#pragma GCC diagnostic pop
}

void CMainFrame::UpdateRecordPane() {
    const wxString text = ToWx(GetRecordPaneText());
    // Wide enough for its text on this theme's font; the pane's frame and the text's inset take
    // about a character's height.
    const int width =
        std::max(kRecordPaneWidth, m_statusBar->GetTextExtent(text).x + m_statusBar->GetCharHeight());
    // The widths are sent only when they change, and never below kRecordPaneWidth, so the pane
    // grows for long text and shrinks back to 120 at least.
    if (width != m_nRecordPaneWidth) {
        m_nRecordPaneWidth = width;
        SetPaneWidths(m_statusBar, width);
    }
    m_statusBar->SetStatusText(text, kRecordPane);
}

bool CMainFrame::GetReportSelection(int& type, WString& selection, int& lastYear) {
    // Without bars it returns false and leaves the outputs untouched.
    if (!m_bars) return false;
    type = m_bars->GetReportType();
    selection = m_bars->GetReportSexText();
    lastYear = m_bars->GetLastReportYear();
    return true;
}

void CMainFrame::ShowContextBar(int kind) {
    // The kind is kept even without bars, so GetContextBarKind still reports it.
    m_nContextBar = kind;
    if (m_bars) m_bars->ShowContextBar(kind);
}

void CMainFrame::ApplyReportSelection(int command, const WString& text) {
    if (m_bars) m_bars->ApplyReportSelection(command, text);
}

bool CMainFrame::ShowPreviewPane(wxWindow* pane, std::function<void()> closePane) {
    // One preview at a time; it fails without a pane, while another is shown, without bars, or
    // when no pane named documents exists.
    if (!pane || m_pPreviewPane || !m_bars) return false;
    wxAuiManager& manager = m_bars->GetManager();
    wxAuiPaneInfo& documents = manager.GetPane("documents");
    if (!documents.IsOk()) return false;
    documents.Hide();
    // If the preview cannot be added, the documents area is shown again so the frame is not left
    // empty.
    if (!manager.AddPane(pane, wxAuiPaneInfo().Name("preview").CenterPane())) {
        documents.Show();
        return false;
    }
    m_pPreviewPane = pane;
    // OnClose calls closePane if the frame closes while the preview is still shown.
    m_closePreview = std::move(closePane);
    manager.Update();
    return true;
}

void CMainFrame::EndPreviewPane() {
    if (!m_pPreviewPane || !m_bars) return;
    wxAuiManager& manager = m_bars->GetManager();
    // DetachPane removes the window from the layout but leaves it alive; the frame does not delete
    // it.
    manager.DetachPane(m_pPreviewPane);
    m_pPreviewPane = nullptr;
    // Cleared here so OnClose never calls it after the preview has ended.
    m_closePreview = nullptr;
    manager.GetPane("documents").Show();
    manager.Update();
}

void CMainFrame::SetMessageText(const WString& text) {
    m_statusBar->SetStatusText(ToWx(text), 0);
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    event.Skip();
    // The lock states can be read on X11 only; Scroll Lock is no modifier there, so its pane stays empty.
    if (wxGetDisplayInfo().type != wxDisplayX11) return;
    // Panes 3 and 4 are CAP and NUM in the widths above; pane 5, SCRL, is never written.
    const struct {
        int pane;
        wxKeyCode key;
        unsigned text;
    } locks[] = {{3, WXK_CAPITAL, ID_INDICATOR_CAPS}, {4, WXK_NUMLOCK, ID_INDICATOR_NUM}};
    for (const auto& lock : locks) {
        const wxString text = wxGetKeyState(lock.key) ? ToWx(LoadCvlString(lock.text)) : wxString();
        // Set only on change, so the bar is not redrawn on every idle event.
        if (m_statusBar->GetStatusText(lock.pane) != text) m_statusBar->SetStatusText(text, lock.pane);
    }
}

void CMainFrame::OnViewStatusBar(wxCommandEvent&) {
    m_statusBar->Show(!m_statusBar->IsShown());
    // SendSizeEvent lays the frame out again, so the document area takes or gives up the bar's
    // room.
    SendSizeEvent();
}

void CMainFrame::OnUpdateViewStatusBar(wxUpdateUIEvent& event) {
    event.Check(m_statusBar->IsShown());
}

void CMainFrame::OnUpdateNeedsDocument(wxUpdateUIEvent& event) {
    event.Enable(false);
}

void CMainFrame::OnUpdateHasDocument(wxUpdateUIEvent& event) {
    event.Enable(GetDocumentManager()->GetCurrentDocument() != nullptr);
}

void CMainFrame::OnFileSave(wxCommandEvent&) {
    if (wxDocument* doc = GetDocumentManager()->GetCurrentDocument()) doc->Save();
}

void CMainFrame::OnFileSaveAs(wxCommandEvent&) {
    if (wxDocument* doc = GetDocumentManager()->GetCurrentDocument()) doc->SaveAs();
}

void CMainFrame::OnFileClose(wxCommandEvent&) {
    if (wxDocument* doc = GetDocumentManager()->GetCurrentDocument())
        GetDocumentManager()->CloseDocument(doc);
}

void CMainFrame::OnUpdateFileClose(wxUpdateUIEvent& event) {
    event.Enable(GetDocumentManager()->GetCurrentDocument() != nullptr);
}

bool CMainFrame::SwitchView(wxClassInfo* viewClass) {
    wxDocManager* manager = GetDocumentManager();
    wxDocument* doc = manager->GetCurrentDocument();
    if (!doc) return false;
    // An existing view of the class is brought forward, activating its MDI child frame, rather
    // than a second one being made.
    for (wxView* view : doc->GetViewsVector()) {
        if (view->IsKindOf(viewClass)) {
            if (auto* child = wxDynamicCast(view->GetFrame(), wxMDIChildFrame)) child->Activate();
            view->Activate(true);
            ShowContextBarOf(view);
            return true;
        }
    }
    // Otherwise the first template whose view class matches makes a new view; if that fails, false
    // is returned without trying further templates.
    for (wxDocTemplate* docTemplate : manager->GetTemplatesVector()) {
        if (docTemplate->GetViewClassInfo() != viewClass) continue;
        wxView* view = docTemplate->CreateView(doc);
        if (!view) return false;
        ShowContextBarOf(view);
        return true;
    }
    return false;
}

void CMainFrame::ShowContextBarOf(wxView* view) {
    // The record view has the navigator, the flock list the filter bar; the others none.
    if (view->IsKindOf(wxCLASSINFO(CSheepView)))
        ShowContextBar(0);
    else if (view->IsKindOf(wxCLASSINFO(CFlockView)))
        ShowContextBar(1);
    else if (view->IsKindOf(wxCLASSINFO(CReportView)))
        ShowContextBar(2);
    else
        ShowContextBar(-1);
}

void CMainFrame::OnViewSheep(wxCommandEvent&) {
    SwitchView(wxCLASSINFO(CSheepView));
}

// Enabled whenever a document is open, checked only when the current view is a CSheepView; the
// flock and view-class handlers follow the same rule.
void CMainFrame::OnUpdateViewSheep(wxUpdateUIEvent& event) {
    wxView* view = GetDocumentManager()->GetCurrentView();
    event.Enable(GetDocumentManager()->GetCurrentDocument() != nullptr);
    event.Check(view && view->IsKindOf(wxCLASSINFO(CSheepView)));
}

void CMainFrame::OnViewFlock(wxCommandEvent&) {
    SwitchView(wxCLASSINFO(CFlockView));
}

void CMainFrame::OnUpdateViewFlock(wxUpdateUIEvent& event) {
    wxView* view = GetDocumentManager()->GetCurrentView();
    event.Enable(GetDocumentManager()->GetCurrentDocument() != nullptr);
    event.Check(view && view->IsKindOf(wxCLASSINFO(CFlockView)));
}
