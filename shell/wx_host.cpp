/*
 * Carries the document layer's requests to the wx user interface: message boxes, status text,
 * progress and the busy cursor. Status and progress go to the main frame, looked up anew on each
 * call; when it is absent or being deleted they do nothing, and progress does not begin.
 */
#include "shell/wx_host.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "shell/help_book.h"
#include "shell/main_frame.h"
#include "shell/progress_status_bar.h"

CMainFrame* CWxHost::GetMainFrame() {
    // A top window that is not a CMainFrame, such as the splash, gives null.
    auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

int CWxHost::DoMessageBox(const CvlMessage& msg) {
    // An installed answerer replaces the dialog, and its answer is returned.
    if (m_answerer) return m_answerer(msg);
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    const wxString caption = msg.caption.empty() ? wxString("Corvalen") : ToWx(msg.caption);
    long style = CvlMessageStyle(msg.type);
    // A Help button is offered only when a help book exists.
    if ((msg.type & MB_HELP) && m_pHelpBook) style |= wxHELP;
    for (;;) {
        wxMessageDialog dialog(parent, ToWx(msg.text), caption, style);
        const int result = dialog.ShowModal();
        if (result != wxID_HELP) return CvlMessageResult(result);
        // Help answers nothing: the question comes back once the help is closed.
        m_pHelpBook->ShowPromptHelp(msg.helpId, parent);
    }
}

void CWxHost::SetMessageText(const WString& text) {
    if (CMainFrame* frame = GetMainFrame()) frame->SetMessageText(text);
}

bool CWxHost::OnBeginProgress(const WString& title, int range) {
    CMainFrame* frame = GetMainFrame();
    // Returns false when there is no frame, so progress is not begun.
    return frame && frame->GetProgressBar()->BeginProgress(title, static_cast<unsigned>(range));
}

void CWxHost::OnProgressPos(int pos) {
    if (CMainFrame* frame = GetMainFrame()) frame->GetProgressBar()->SetPos(pos);
}

void CWxHost::OnEndProgress() {
    if (CMainFrame* frame = GetMainFrame()) frame->GetProgressBar()->EndProgress();
}

void CWxHost::OnWaitCursor(bool show) {
    // wx nests busy cursors, so each true needs a matching false.
    if (show)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}
