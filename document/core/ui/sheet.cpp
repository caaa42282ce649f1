/*
 * Provides the wx view for property sheets and wizards. CCvlPropertySheet is a dialog driven by a
 * page flow (m_flow), which decides the active page, the wizard buttons and the end result, and
 * calls back into the On... methods. An ordinary sheet uses a notebook whose tabs exist from
 * insertion. A wizard uses a simplebook under a header, with Back, Next and Finish buttons. Pages
 * that are CCvlPageWindow build their panel the first time they are shown. Modal runs go through
 * CvlRunModal, which counts depth for CvlIsModalRunning and can hand the dialog to a replaceable
 * driver. Helpers map Windows-style MB_ flags to wx message styles and map the results back.
 */
#include "document/core/ui/sheet.h"

#include <wx/button.h>
#include <wx/cshelp.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <utility>

#include "document/core/ui/wx_strings.h"
#include "platform/host.h"

namespace {

// The driver is a function-local static so that it exists before any call. It starts empty, which
// sends CvlRunModal to ShowModal.
CvlModalDriver& ModalDriver() {
    static CvlModalDriver driver;
    return driver;
}

// Modal runs under way: ours, and the toolkit's own (message boxes, file dialogs) through its hook.
int g_modalDepth = 0;

// Once registered, the hook counts the toolkit's own modal dialogs. Returning wxID_NONE from Enter
// lets each dialog run normally.
class CModalDepthHook : public wxModalDialogHook {
public:
    CModalDepthHook() { Register(); }

protected:
    int Enter(wxDialog*) override {
        ++g_modalDepth;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --g_modalDepth; }
};

constexpr int kHeaderTextWidth = 400;

}  // namespace

void CvlSetModalDriver(CvlModalDriver driver) {
    ModalDriver() = std::move(driver);
}

// The hook is registered on the first call only; later calls do nothing. Without any call, only
// CvlRunModal raises the depth.
void CvlTrackModalDialogs() {
    static CModalDepthHook hook;
}

bool CvlIsModalRunning() {
    return g_modalDepth > 0;
}

// The depth stays raised for the whole run, and CLeave lowers it on every way out. A driver gets a
// dialog that is merely shown, which is why the dialogs here hide and set a return code when they
// are not modal.
int CvlRunModal(wxDialog& dialog) {
    ++g_modalDepth;
    struct CLeave {
        ~CLeave() { --g_modalDepth; }
    } leave;
    if (ModalDriver()) {
        dialog.Show();
        return ModalDriver()(dialog);
    }
    return dialog.ShowModal();
}

// ---- message boxes -------------------------------------------------------------------------------

long CvlMessageStyle(unsigned type) {
    // Any button set other than the three listed gives plain wxOK. Icon bits outside the four
    // listed add no icon. For example, MB_YESNOCANCEL with IDCANCEL as the default gives wxYES_NO,
    // wxCANCEL and wxCANCEL_DEFAULT.
    long style = 0;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            style = wxOK | wxCANCEL;
            break;
        case MB_YESNO:
            style = wxYES_NO;
            break;
        case MB_YESNOCANCEL:
            style = wxYES_NO | wxCANCEL;
            break;
        default:
            style = wxOK;
            break;
    }
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            style |= wxICON_ERROR;
            break;
        case MB_ICONQUESTION:
            style |= wxICON_QUESTION;
            break;
        case MB_ICONWARNING:
            style |= wxICON_WARNING;
            break;
        case MB_ICONINFORMATION:
            style |= wxICON_INFORMATION;
            break;
        default:
            break;
    }
    const int defaultButton = CvlDefaultButton(type);
    if (defaultButton == IDNO) style |= wxNO_DEFAULT;
    if (defaultButton == IDCANCEL) style |= wxCANCEL_DEFAULT;
    return style;
}

// Every other wx result, including wxID_OK, becomes IDOK.
int CvlMessageResult(int wxResult) {
    switch (wxResult) {
        case wxID_YES:
            return IDYES;
        case wxID_NO:
            return IDNO;
        case wxID_CANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

// ---- page windows --------------------------------------------------------------------------------

CCvlPageWindow::~CCvlPageWindow() {
    DestroyPageWindow();
}

// The pointer is cleared before Destroy, so repeated calls and the panel's destroy handler both
// find null.
void CCvlPageWindow::DestroyPageWindow() {
    if (wxPanel* wnd = std::exchange(m_pWnd, nullptr)) wnd->Destroy();
}

// A second call returns the same panel, so a page that is removed and shown again keeps its
// controls.
wxPanel* CCvlPageWindow::CreatePageWindow(wxWindow* parent) {
    if (m_pWnd) return m_pWnd;
    m_pWnd = new wxPanel(parent);
    // The sheet may go first; the page object lives on without a window.
    m_pWnd->Bind(wxEVT_DESTROY, [this, wnd = m_pWnd](wxWindowDestroyEvent& event) {
        // Only the panel's own destroy event clears the pointer. Skip lets other handlers still
        // run.
        if (event.GetEventObject() == wnd) m_pWnd = nullptr;
        event.Skip();
    });
    OnCreateControls(m_pWnd);
    CvlAttachContextHelp(m_pWnd, GetHelpTable());
    return m_pWnd;
}

// ---- the sheet -----------------------------------------------------------------------------------

CCvlPropertySheet::CCvlPropertySheet(wxWindow* parent, const WString& caption, bool wizard)
    : wxDialog(parent, wxID_ANY, ToWx(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_flow(wizard) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    if (wizard) {
        m_pHeader = new wxPanel(this);
        m_pHeader->SetBackgroundColour(*wxWHITE);
        auto* headerSizer = new wxBoxSizer(wxVERTICAL);
        m_pTitle = new wxStaticText(m_pHeader, wxID_ANY, "");
        m_pTitle->SetFont(m_pTitle->GetFont().Bold());
        m_pSubTitle = new wxStaticText(m_pHeader, wxID_ANY, "");
        headerSizer->Add(m_pTitle, 0, wxLEFT | wxRIGHT | wxTOP, 12);
        headerSizer->Add(m_pSubTitle, 0, wxLEFT | wxRIGHT | wxBOTTOM, 24);
        m_pHeader->SetSizer(headerSizer);
        top->Add(m_pHeader, 0, wxEXPAND);
        top->Add(new wxStaticLine(this), 0, wxEXPAND);
        m_pBook = new wxSimplebook(this);
    } else {
        m_pBook = new wxNotebook(this, wxID_ANY);
        // A tab change is only a request; the flow decides whether the active page may be left.
        m_pBook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
            if (event.GetEventObject() != m_pBook) return event.Skip();
            const int wanted = event.GetSelection();
            if (wanted == m_flow.GetActiveIndex() || m_flow.SetActivePage(wanted)) return;
            // The active page would not be left: its tab comes back once the toolkit is done.
            CallAfter([this, alive = m_pAlive] {
                if (*alive && m_flow.GetActiveIndex() >= 0)
                    m_pBook->ChangeSelection(size_t(m_flow.GetActiveIndex()));
            });
        });
    }
    top->Add(m_pBook, 1, wxEXPAND | wxALL, wizard ? 0 : 8);
    if (wizard) top->Add(new wxStaticLine(this), 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pHelp = new wxButton(this, wxID_HELP);
    buttons->Add(m_pHelp, 0, wxALL, 6);
    buttons->AddStretchSpacer();
    if (wizard) {
        m_pBack = new wxButton(this, wxID_BACKWARD, "< &Back");
        m_pNext = new wxButton(this, wxID_FORWARD, "&Next >");
        m_pFinish = new wxButton(this, ID_WIZFINISH, "Finish");
        buttons->Add(m_pBack, 0, wxTOP | wxBOTTOM, 6);
        buttons->Add(m_pNext, 0, wxTOP | wxBOTTOM, 6);
        buttons->Add(m_pFinish, 0, wxTOP | wxBOTTOM, 6);
        m_pBack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressBack(); });
        m_pNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressNext(); });
        m_pFinish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressFinish(); });
    } else {
        m_pOk = new wxButton(this, wxID_OK);
        buttons->Add(m_pOk, 0, wxALL, 6);
        m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    }
    auto* cancel = new wxButton(this, wxID_CANCEL);
    buttons->Add(cancel, 0, wxALL, 6);
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCancel(); });
    // The active page's topic in the help book.
    m_pHelp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (const CSheetPage* page = m_flow.GetActivePage())
            CvlShowHelpTopic(CvlPageHelpId(page->GetTemplateId()));
    });
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);
    // The default Escape handling is switched off so that Escape, like Cancel and the close box,
    // goes through the flow, which may refuse.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW, &CCvlPropertySheet::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            PressCancel();
        else
            event.Skip();
    });
    // The view is set only after every control exists, because the flow calls back into them. The
    // initial button states are then applied.
    m_flow.SetView(this);
    OnButtonsChanged(m_flow.GetWizardButtons());
}

// The alive flag drops first so that deferred calls and destroy handlers do nothing. The book only
// removes pages, without deleting them, and each page then destroys its own panel while the page
// object lives on.
CCvlPropertySheet::~CCvlPropertySheet() {
    *m_pAlive = false;
    m_flow.SetView(nullptr);
    while (m_pBook->GetPageCount() > 0) m_pBook->RemovePage(0);
    for (int i = 0; i < m_flow.GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CCvlPageWindow*>(m_flow.GetPage(i))) page->DestroyPageWindow();
}

// Start comes before measuring so that the first page is already in the book. If the flow has
// ended, its result wins; otherwise the dialog's return code is used.
int CCvlPropertySheet::DoModal(int firstPage) {
    m_flow.Start(firstPage);
    const wxSize headerRoom = m_flow.IsWizard() ? HeaderRoom() : wxSize();
    // A wizard's pages share one page size (the interior page of the wizard style, 317 by 143 dialog
    // units), so that they do not make it grow as they come; a larger page still does.
    if (m_flow.IsWizard()) m_pBook->SetMinSize(ConvertDialogToPixels(wxSize(317, 143)));
    Layout();
    Fit();
    // For example, a header room of (450, 30) and a client size of (420, 300) give a client size
    // of (450, 330).
    if (headerRoom.x > GetClientSize().x || headerRoom.y > 0)
        SetClientSize(std::max(GetClientSize().x, headerRoom.x), GetClientSize().y + headerRoom.y);
    SetMinSize(GetSize());
    const int result = CvlRunModal(*this);
    return m_flow.IsEnded() ? m_flow.GetResult() : result;
}

wxSize CCvlPropertySheet::HeaderRoom() {
    // A wizard's first page hides its header as a rule: the room the later pages' headers take is
    // kept from the start, so that the wizard does not grow when they come. (Pages are not measured
    // before they are shown: a page builds its controls from what the pages before it chose.)
    if (!m_pHeader) return {};
    // The labels now shown are saved so they can be restored once every header has been measured.
    const wxString title = m_pTitle->GetLabel(), subTitle = m_pSubTitle->GetLabel();
    int tallest = 0, widest = 0;
    for (int i = 0; i < m_flow.GetPageCount(); ++i) {
        const CSheetPage* page = m_flow.GetPage(i);
        // Pages with a hidden header add nothing. If every header is hidden, both sizes stay 0 and
        // the sheet keeps its size.
        if (page->IsHeaderHidden()) continue;
        m_pTitle->SetLabel(ToWx(page->GetHeaderTitle()));
        m_pSubTitle->SetLabel(ToWx(page->GetHeaderSubTitle()));
        m_pSubTitle->Wrap(kHeaderTextWidth);
        m_pHeader->InvalidateBestSize();
        tallest = std::max(tallest, m_pHeader->GetBestSize().y);
        widest = std::max(widest, m_pHeader->GetBestSize().x);
    }
    m_pTitle->SetLabel(title);
    m_pSubTitle->SetLabel(subTitle);
    m_pSubTitle->Wrap(kHeaderTextWidth);
    m_pHeader->InvalidateBestSize();
    // The width the headers need, and the height beyond what the first page shows.
    return wxSize(widest, std::max(0, tallest - (m_pHeader->IsShown() ? m_pHeader->GetBestSize().y : 0)));
}

void CCvlPropertySheet::PressBack() {
    m_flow.Back();
}
void CCvlPropertySheet::PressNext() {
    m_flow.Next();
}
void CCvlPropertySheet::PressFinish() {
    m_flow.Finish();
}
void CCvlPropertySheet::PressOk() {
    m_flow.Ok();
}
void CCvlPropertySheet::PressCancel() {
    m_flow.Cancel();
}

void CCvlPropertySheet::OnClose(wxCloseEvent& event) {
    // The close box goes through Cancel. The close is vetoed only when the flow refuses and the
    // event allows a veto; once the flow has ended, closing proceeds.
    if (!m_flow.IsEnded() && !m_flow.Cancel() && event.CanVeto()) event.Veto();
}

bool CCvlPropertySheet::IsHeaderShown() const {
    return m_pHeader && m_pHeader->IsShown();
}

WString CCvlPropertySheet::GetShownHeaderTitle() const {
    return IsHeaderShown() ? FromWx(m_pTitle->GetLabel()) : WString();
}

// A page that is not a CCvlPageWindow yields null, and then OnActivePageChanged leaves the book's
// selection as it is.
wxWindow* CCvlPropertySheet::ShowPageWindow(CSheetPage* page) {
    auto* pageWindow = dynamic_cast<CCvlPageWindow*>(page);
    if (!pageWindow) return nullptr;
    wxWindow* wnd = pageWindow->CreatePageWindow(m_pBook);
    if (m_pBook->FindPage(wnd) == wxNOT_FOUND) {
        // Ordinary sheets keep the flow's order of tabs; a wizard's book only holds what was shown.
        const int index = m_flow.IsWizard() ? int(m_pBook->GetPageCount()) : m_flow.GetPageIndex(page);
        m_pBook->InsertPage(size_t(index), wnd, ToWx(page->GetCaption()));
        // A page deleted while the sheet runs takes its window out of the book first.
        wnd->Bind(wxEVT_DESTROY, [this, wnd, alive = m_pAlive](wxWindowDestroyEvent& event) {
            // Skip comes first so that the panel's own destroy handler from CreatePageWindow still
            // runs.
            event.Skip();
            if (!*alive || event.GetEventObject() != wnd) return;
            if (int at = m_pBook->FindPage(wnd); at != wxNOT_FOUND) m_pBook->RemovePage(size_t(at));
        });
    }
    return wnd;
}

void CCvlPropertySheet::OnPageInserted(int, CSheetPage* page) {
    // Tabs exist from the start; their windows hold controls that load when shown.
    if (!m_flow.IsWizard()) ShowPageWindow(page);
}

// The window is taken out of the book and hidden but not destroyed, so ShowPageWindow can put the
// same panel back later.
void CCvlPropertySheet::OnPageRemoved(int, CSheetPage* page) {
    auto* pageWindow = dynamic_cast<CCvlPageWindow*>(page);
    if (!pageWindow || !pageWindow->GetWindow()) return;
    const int at = m_pBook->FindPage(pageWindow->GetWindow());
    if (at != wxNOT_FOUND) m_pBook->RemovePage(size_t(at));
    pageWindow->GetWindow()->Hide();
}

void CCvlPropertySheet::OnActivePageChanged(int, CSheetPage* page) {
    if (!page) return;
    if (wxWindow* wnd = ShowPageWindow(page)) m_pBook->ChangeSelection(size_t(m_pBook->FindPage(wnd)));
    // The header takes the new page's texts even when it is hidden, and the page decides whether
    // it shows.
    if (m_pHeader) {
        m_pTitle->SetLabel(ToWx(page->GetHeaderTitle()));
        m_pSubTitle->SetLabel(ToWx(page->GetHeaderSubTitle()));
        m_pSubTitle->Wrap(kHeaderTextWidth);
        m_pHeader->Show(!page->IsHeaderHidden());
    }
    m_pHelp->Show(page->HasHelp());
    Layout();
    // A page larger than the sheet makes it grow; it never shrinks while it runs.
    const wxSize best = GetBestSize(), now = GetSize();
    // The size is adjusted only while the sheet is shown; before the run, DoModal's Fit sizes it.
    if (IsShown() && (best.x > now.x || best.y > now.y))
        SetSize(wxSize(std::max(best.x, now.x), std::max(best.y, now.y)));
}

void CCvlPropertySheet::OnButtonsChanged(unsigned buttons) {
    if (!m_flow.IsWizard()) return;
    // Either finish flag swaps Next for Finish, and the default item follows so that Enter presses
    // the visible button. For example, PSWIZB_BACK together with PSWIZB_NEXT enables Back and Next
    // and hides Finish.
    const bool finish = buttons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    m_pBack->Enable(buttons & PSWIZB_BACK);
    m_pNext->Show(!finish);
    m_pNext->Enable(buttons & PSWIZB_NEXT);
    m_pFinish->Show(finish);
    m_pFinish->Enable(buttons & PSWIZB_FINISH);
    SetDefaultItem(finish ? m_pFinish : m_pNext);
    Layout();
}

// When not modal, as under a driver, the sheet only hides; DoModal then returns the flow's result.
void CCvlPropertySheet::OnSheetEnded(int result) {
    if (IsModal())
        EndModal(result);
    else
        Hide();
}
