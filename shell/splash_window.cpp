/*
 * Shows a borderless start-up picture in its own frame, one at a time, tracked by a file-level
 * pointer, and closes it after a one-shot timer, on any key or mouse-button press passed to
 * PreTranslateAppMessage, or on a direct HideSplashScreen call. Each close goes through
 * HideSplashScreen, which repaints what the picture covered and then runs the registered closed
 * handler. MakePicture draws the default picture in memory. CStartModeDlg asks whether to start a
 * new database or open one, offering a browse entry followed by recent names. It stores the chosen
 * mode in the user settings as 0 or 1 so the next run starts the same way.
 */
#include "shell/splash_window.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include "document/core/ui/context_help.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "platform/strings.h"

namespace {

// How long the splash stays up before its timer closes it: 2.5 seconds.
constexpr int kSplashMilliseconds = 2500;
constexpr unsigned IDS_CVL_FILTER = 164;
constexpr unsigned IDS_MORE = 167;
constexpr int IDC_START_NEW = 1160;
constexpr int IDC_START_OPEN = 1161;
constexpr int IDC_START_RECENT = 1185;
using StartHelp = CvlControlHelp<IDC_START_NEW, IDC_START_OPEN, IDC_START_RECENT>;
// Context help covers the two radio buttons and the recent list by their control ids.
CVL_HELP_TABLE(StartHelp::table);

// The splash now showing, or null. ShowSplashScreen refuses a second one while this is set, and
// the destructor clears it.
CSplashWindow* s_pSplashWindow = nullptr;
// Only ShowSplashScreen reads this, so disabling it does not close a splash already showing.
bool s_bShowSplashWindow = true;
// A function-local static, so the handler is constructed on first use.
std::function<void()>& ClosedHandler() {
    static std::function<void()> handler;
    return handler;
}

// Key presses and the three button presses close the splash; releases and pointer motion do not.
bool ClosesSplash(wxEventType type) {
    return type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN ||
           type == wxEVT_MIDDLE_DOWN;
}

}  // namespace

// ---- the splash ------------------------------------------------------------------------------------

void CSplashWindow::EnableSplashScreen(bool enable) {
    s_bShowSplashWindow = enable;
}

bool CSplashWindow::ShowSplashScreen(wxWindow* parent, const wxBitmap& picture) {
    // Returns false when showing is disabled, a splash is already up, or the picture is invalid.
    if (!s_bShowSplashWindow || s_pSplashWindow || !picture.IsOk()) return false;
    auto* splash = new CSplashWindow(parent, picture);
    // Without a native handle the window was not created, so it is destroyed and the file-level
    // pointer stays null.
    if (!splash->GetHandle()) {
        splash->Destroy();
        return false;
    }
    s_pSplashWindow = splash;
    splash->Show();
    // Paints at once, so the picture appears before the event loop next runs.
    splash->Update();
    return true;
}

void CSplashWindow::PreTranslateAppMessage(const wxEvent& event) {
    if (s_pSplashWindow && ClosesSplash(event.GetEventType())) HideSplashScreen();
}

void CSplashWindow::HideSplashScreen() {
    // Clearing the pointer first makes any second call return here, for example a timer tick after
    // a key press, so the destroy and the handler run only once.
    CSplashWindow* splash = std::exchange(s_pSplashWindow, nullptr);
    if (!splash) return;
    // Stopped so a pending tick does not reach a window being destroyed.
    splash->m_timer.Stop();
    // Unmapped now and the window beneath redrawn at once: with no window manager nothing else
    // repaints the uncovered picture until the next dialog's modal loop runs.
    wxWindow* beneath = splash->GetParent();
    // Taken before Hide and Destroy, while the window can still be asked.
    const wxRect uncovered = splash->GetScreenRect();
    splash->Hide();
    splash->Destroy();
    if (beneath && beneath->IsShown()) {
        // Screen to parent-client coordinates. A splash at screen (100,80) over a parent whose
        // client origin is at (60,50) gives an area at (40,30) of the same size.
        const wxRect area(beneath->ScreenToClient(uncovered.GetPosition()), uncovered.GetSize());
        // Only that area is invalidated, without erasing the background, and Update paints it now.
        beneath->Refresh(false, &area);
        beneath->Update();
    }
    // Runs after the destroy and the repaint. A splash destroyed any other way never reaches this
    // line.
    if (ClosedHandler()) ClosedHandler()();
}

void CSplashWindow::SetClosedHandler(std::function<void()> handler) {
    ClosedHandler() = std::move(handler);
}

CSplashWindow* CSplashWindow::Get() {
    return s_pSplashWindow;
}

// If the bitmap cannot be made, it is returned invalid, and ShowSplashScreen then refuses it.
wxBitmap CSplashWindow::MakePicture() {
    // A field at dusk with a ewe and the program's name.
    wxBitmap bitmap(420, 240, 24);
    if (!bitmap.IsOk()) return bitmap;
    wxMemoryDC dc(bitmap);
    const wxRect all(0, 0, 420, 240);
    // Sky on the top 150 rows, ground on the remaining 90, which together fill the 240.
    dc.GradientFillLinear(wxRect(0, 0, 420, 150), wxColour(70, 110, 170), wxColour(235, 200, 140), wxSOUTH);
    dc.GradientFillLinear(wxRect(0, 150, 420, 90), wxColour(90, 150, 60), wxColour(40, 90, 30), wxSOUTH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(245, 245, 240)));
    // Four overlapping 52×36 ellipses centred on these points; the first is drawn from (274,132).
    for (const wxPoint& wool : {wxPoint(300, 150), wxPoint(322, 142), wxPoint(345, 150), wxPoint(322, 160)})
        dc.DrawEllipse(wool.x - 26, wool.y - 18, 52, 36);
    dc.SetBrush(wxBrush(wxColour(40, 35, 30)));
    dc.DrawEllipse(360, 132, 26, 20);
    dc.DrawRectangle(302, 172, 6, 20);
    dc.DrawRectangle(340, 172, 6, 20);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(30).Family(wxFONTFAMILY_ROMAN).Bold()));
    dc.DrawText("Corvalen", 24, 30);
    dc.SetFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS)));
    dc.DrawText("Flock records for the sheep farmer", 26, 84);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(all);
    // Deselects the bitmap from the memory DC before it is returned for use elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The frame is the picture's size, with no border or taskbar entry, and floats above its parent.
CSplashWindow::CSplashWindow(wxWindow* parent, const wxBitmap& picture)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, picture.GetSize(),
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxSTAY_ON_TOP),
      m_bitmap(picture),
      m_timer(this) {
    // The picture is a child the frame is fitted to: a frame with nothing in it maps at one pixel.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticBitmap(this, wxID_ANY, m_bitmap));
    SetSizerAndFit(sizer);
    // Centred on the parent only when the parent is visible, otherwise on the screen.
    if (parent && parent->IsShown())
        CentreOnParent();
    else
        CentreOnScreen();
    // Expiry goes through HideSplashScreen, so the pointer, the repaint and the handler are dealt
    // with as for a key press.
    Bind(wxEVT_TIMER, [](wxTimerEvent&) { HideSplashScreen(); });
    m_timer.StartOnce(kSplashMilliseconds);
}

CSplashWindow::~CSplashWindow() {
    // Closed another way, for example with its parent, the splash clears the pointer so later
    // calls do not use a destroyed window.
    if (s_pSplashWindow == this) s_pSplashWindow = nullptr;
}

// ---- the start-up dialog -----------------------------------------------------------------------------

CStartModeDlg::CStartModeDlg(wxWindow* parent, const std::vector<WString>& recentNames)
    : wxDialog(parent, wxID_ANY, "Welcome to the Corvalen") {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "What do you want to do?");
    // wxRB_GROUP starts the group, so the two buttons exclude each other.
    m_pNew = new wxRadioButton(group->GetStaticBox(), IDC_START_NEW, "I want to start a &new database",
                               wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pOpen = new wxRadioButton(group->GetStaticBox(), IDC_START_OPEN, "I want to &open a database ");
    m_pList = new wxListBox(group->GetStaticBox(), IDC_START_RECENT, wxDefaultPosition, wxSize(340, 110));
    group->Add(m_pNew, 0, wxALL, 4);
    group->Add(m_pOpen, 0, wxALL, 4);
    group->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* buttons = new wxStdDialogButtonSizer;
    m_pOk = new wxButton(this, wxID_OK, "OK");
    buttons->AddButton(m_pOk);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    CvlAttachContextHelp(this, StartHelp::table);

    // A stored 1 means open mode; any other value, or no value (default 0), means new.
    m_bOpenMode = CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Start Mode", 0) == 1;
    (m_bOpenMode ? m_pOpen : m_pNew)->SetValue(true);
    // Index 0 is always the browse entry and recent names start at 1, so PressOk's selection minus
    // one is the recent index.
    m_pList->Append(ToWx(LoadCvlString(IDS_MORE)));
    for (const WString& name : recentNames) m_pList->Append(ToWx(name));
    if (m_bOpenMode) {
        // In open mode the first recent name is preselected, if there is one.
        if (m_pList->GetCount() > 1) m_pList->SetSelection(1);
    } else {
        m_pList->Disable();
    }
    UpdateOk();

    m_pNew->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseNew(); });
    m_pOpen->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseOpen(); });
    m_pList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateOk(); });
    // A double-click acts as OK; PressOk itself checks that a row is selected.
    m_pList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { PressOk(); });
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    // Enter presses OK wherever the focus is, the list and the radio buttons included.
    m_pOk->SetDefault();
    // The char hook sees keys before the focused control does. When OK is disabled, an unmodified
    // Enter is consumed without doing anything; every other key goes on as usual.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) return event.Skip();
        if (m_pOk->IsEnabled()) PressOk();
    });
}

void CStartModeDlg::ChooseNew() {
    m_pNew->SetValue(true);
    m_bOpenMode = false;
    m_pList->Disable();
    UpdateOk();
}

void CStartModeDlg::ChooseOpen() {
    m_pOpen->SetValue(true);
    m_bOpenMode = true;
    m_pList->Enable();
    UpdateOk();
}

void CStartModeDlg::SelectEntry(int index) {
    m_pList->SetSelection(index);
    UpdateOk();
}

void CStartModeDlg::UpdateOk() {
    // In new mode OK is always enabled. In open mode it needs a selected row, and the browse entry
    // counts.
    m_pOk->Enable(!m_bOpenMode || m_pList->GetSelection() != wxNOT_FOUND);
}

void CStartModeDlg::PressOk() {
    // The radio button is read again here rather than trusting m_bOpenMode.
    m_bOpenMode = m_pOpen->GetValue();
    if (m_bOpenMode) {
        const int selection = m_pList->GetSelection();
        // With nothing selected the dialog stays open.
        if (selection == wxNOT_FOUND) return;
        // Set before the branch: -1 for the browse entry.
        m_nRecentIndex = selection - 1;
        if (selection == 0) {
            WString filter = LoadCvlString(IDS_CVL_FILTER);
            while (!filter.empty() && filter.back() == u'|') filter.pop_back();
            wxFileDialog prompt(this, "Open", wxEmptyString, wxEmptyString, ToWx(filter), wxFD_OPEN);
            // A cancelled or empty choice leaves the dialog open, with nothing saved.
            if (CvlRunModal(prompt) != wxID_OK || prompt.GetPath().empty()) return;
            m_strPath = FromWx(prompt.GetPath());
            // A name typed without its extension means a flock file.
            if (!m_strPath.empty() && m_strPath.find(u'.', m_strPath.rfind(u'/') + 1) == WString::npos)
                m_strPath += u".cvl";
            CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Start Mode", 1);
            End(wxID_OK);
            return;
        }
        // The path is the list row's text itself.
        m_strPath = FromWx(m_pList->GetString(unsigned(selection)));
    }
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Start Mode", m_bOpenMode ? 1 : 0);
    End(wxID_OK);
}

void CStartModeDlg::End(int code) {
    // Works both shown modally and modelessly; modeless, it sets the return code and hides.
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code), Hide();
}
