/*
 * A two-page wizard that logs in to a server and sends the document's animals to it. The login
 * page refuses empty fields and builds the login request into the shared CSyncState. The upload
 * page starts a worker from a short timer. The worker logs in with that request, builds each body
 * through m_job, and hands results back to the window's event loop. A refused login returns the
 * wizard to the login page. While the upload runs, Cancel only asks the worker to stop.
 */
#include "document/exchange/ui/sync_wizard.h"

#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>

#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/strings.h"

namespace {

constexpr unsigned IDS_SYNC_COMPLETE = 187;

const char16_t kEnterUser[] = u"Please enter your username";
const char16_t kEnterPassword[] = u"Please enter your password";
const char kConnecting[] = "Connecting to server...";
const char kAborted[] = "Aborted upload. Please press Cancel again to close the dialog";

// Seconds by the system clock; only the difference between two calls is used, for the time
// estimate.
long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- login -----------------------------------------------------------------------------------------

CSyncWizard1::CSyncWizard1(CSyncState& state) : CSheetPage(IDD_SYNC_LOGIN), m_state(state) {
    SetHeader(u"Login", u"Enter the user name and password that the breed society gave you.");
}

void CSyncWizard1::OnCreateControls(wxPanel* panel) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    m_pUser = new wxTextCtrl(panel, IDC_SYNC_USER, "", wxDefaultPosition, wxSize(220, -1));
    m_pPassword =
        new wxTextCtrl(panel, IDC_SYNC_PASSWORD, "", wxDefaultPosition, wxSize(220, -1), wxTE_PASSWORD);
    grid->Add(new wxStaticText(panel, wxID_ANY, "User name:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pUser, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Password:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pPassword, 1, wxEXPAND);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 12);
    m_pRemember = new wxCheckBox(panel, IDC_SYNC_REMEMBER, "Remember my password");
    sizer->Add(m_pRemember, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    panel->SetSizer(sizer);
}

void CSyncWizard1::OnSetActive() {
    // Only Next is offered, since the login page is the first page.
    if (CSheetFlow* sheet = GetSheet()) sheet->SetWizardButtons(PSWIZB_NEXT);
}

// WIZ_STAY keeps the login page when a field is empty or the login request cannot be built.
int CSyncWizard1::OnWizardNext() {
    const WString user = m_pUser ? FromWx(m_pUser->GetValue()) : WString();
    const WString password = m_pPassword ? FromWx(m_pPassword->GetValue()) : WString();
    if (user.empty()) {
        CvlMessageBoxText(kEnterUser, MB_OK | MB_ICONEXCLAMATION);
        return WIZ_STAY;
    }
    if (password.empty()) {
        CvlMessageBoxText(kEnterPassword, MB_OK | MB_ICONEXCLAMATION);
        return WIZ_STAY;
    }
    // Posted by the upload page's worker, so that a slow server never holds the window.
    if (!BuildWebLogin(m_state.doc, user, password, 0, m_state.loginUrl, m_state.loginBody)) return WIZ_STAY;
    return WIZ_NEXT;
}

// ---- upload ----------------------------------------------------------------------------------------

CSyncWizard2::CSyncWizard2(CSyncState& state)
    : CSheetPage(IDD_SYNC_UPLOAD), m_state(state), m_job(state.doc) {
    SetHeader(u"Synchronising Data", u"Your animals are being sent to the breed society.");
    // OnSetActive starts this timer once for 100 ms, so StartUpload runs only after the page has
    // been activated.
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StartUpload(); });
}

CSyncWizard2::~CSyncWizard2() {
    // Stops the timer and the worker, whose callbacks capture this page.
    StopUpload();
}

void CSyncWizard2::OnCreateControls(wxPanel* panel) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pStatus = new wxStaticText(panel, wxID_STATIC, kConnecting);
    sizer->Add(m_pStatus, 0, wxEXPAND | wxALL, 12);
    m_pProgress = new wxGauge(panel, IDC_SYNC_PROGRESS, 1, wxDefaultPosition, wxSize(360, -1));
    sizer->Add(m_pProgress, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    m_pLines = new wxTextCtrl(panel, IDC_SYNC_LINES, "", wxDefaultPosition, wxSize(360, 160),
                              wxTE_MULTILINE | wxTE_READONLY);
    sizer->Add(m_pLines, 1, wxEXPAND | wxALL, 12);
    panel->SetSizer(sizer);
}

void CSyncWizard2::OnSetActive() {
    // Coming back to the page, for example after Back, ends any earlier worker and resets
    // progress, log and status; std::max keeps the gauge range at least 1 when the job holds no
    // animals.
    StopUpload();
    m_url.clear();
    m_pProgress->SetRange(std::max(1, m_job.GetCount()));
    m_pProgress->SetValue(0);
    m_pProgress->Show();
    m_pLines->Clear();
    m_pStatus->SetLabel(kConnecting);
    m_timer.StartOnce(100);
}

void CSyncWizard2::StartUpload() {
    // All buttons are off while the worker runs; OnFinished sets them again.
    if (CSheetFlow* sheet = GetSheet()) sheet->SetWizardButtons(0);
    m_bRunning = true;
    m_startTime = NowSeconds();
    wxPanel* window = GetWindow();
    CWebUploadWorker::Callbacks callbacks;
    // Functions handed to post run later on the window's event loop through CallAfter.
    callbacks.post = [window](std::function<void()> fn) { window->CallAfter(std::move(fn)); };
    callbacks.build = [this](int index) { return m_job.BuildBody(index); };
    callbacks.reply = [this](int index, const CHttpReply& reply) {
        const WString line = m_job.TakeReply(index, m_url, reply);
        if (!line.empty()) OnProgress(index, line);
    };
    callbacks.finished = [this](bool completed) { OnFinished(completed); };
    m_bLoginRefused = false;
    // The login body is cleared when the login reply arrives, whatever its outcome. A cancelled
    // reply does not count as refused, so OnFinished does not send the wizard back for it. On
    // success, the post URL built from the redirect and session key is kept in m_url, which
    // TakeReply receives for each animal.
    callbacks.loggedIn = [this](const CHttpReply& reply) -> std::optional<std::string> {
        m_state.loginBody.clear();
        if (!TakeWebLogin(m_state.doc, m_state.loginUrl, reply, m_state.sessionKey, m_state.redirect)) {
            m_bLoginRefused = reply.outcome != CHttpReply::Cancelled;
            return std::nullopt;
        }
        m_url = BuildSheepPostUrl(m_state.redirect, m_state.sessionKey);
        return m_url;
    };
    m_worker = std::make_unique<CWebUploadWorker>(m_state.connection, std::string(), m_job.GetCount(), callbacks);
    m_worker->SetLogin(m_state.loginUrl, m_state.loginBody, WebLoginOptions());
    m_worker->Start();
}

void CSyncWizard2::OnProgress(int index, const WString& line) {
    // Index 0 gives no estimate, so the status keeps its previous text until one animal has been
    // sent.
    if (index > 0)
        m_pStatus->SetLabel(
            ToWx(FormatUploadEstimate(NowSeconds() - m_startTime, m_pProgress->GetRange(), index)));
    m_pLines->AppendText(ToWx(line));
    m_pLines->ShowPosition(m_pLines->GetLastPosition());
    // Clamped to the range: index 15 with a range of 12 shows 12.
    m_pProgress->SetValue(std::min(index, m_pProgress->GetRange()));
}

void CSyncWizard2::OnFinished(bool completed) {
    m_bRunning = false;
    CSheetFlow* sheet = GetSheet();
    // A refused login goes back to the login page whether or not the worker reported completion.
    if (m_bLoginRefused && sheet) {
        // The reason was shown; the farmer corrects the name or password on the login page.
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        sheet->Back();
        return;
    }
    if (completed) {
        if (sheet) sheet->SetWizardButtons(PSWIZB_FINISH);
        m_pProgress->Hide();
        m_pStatus->SetLabel(ToWx(LoadCvlString(IDS_SYNC_COMPLETE)));
    } else {
        if (sheet) sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        m_pStatus->SetLabel(kAborted);
    }
    if (wxWindow* window = GetWindow()) window->Layout();
}

bool CSyncWizard2::OnQueryCancel() {
    // While running, Cancel asks the worker to cancel and keeps the dialog open; once OnFinished
    // clears m_bRunning, the next Cancel closes it.
    if (!m_bRunning) return true;
    if (m_worker) m_worker->Cancel();
    return false;
}

// Called from OnSetActive, the destructor and RunSyncWizard; after the reset, further calls only
// stop the timer.
void CSyncWizard2::StopUpload() {
    m_timer.Stop();
    if (m_worker) m_worker->Stop();
    m_worker.reset();
    m_bRunning = false;
}

int RunSyncWizard(wxWindow* parent, CSheepDoc& doc) {
    CSyncState state(doc);
    CSyncWizard1 login(state);
    CSyncWizard2 upload(state);
    CCvlPropertySheet sheet(parent, u"Dedov Wizard", true);
    sheet.AddPage(&login);
    sheet.AddPage(&upload);
    const int result = sheet.DoModal();
    // Stops the worker before the state and pages that its callbacks reference are destroyed.
    upload.StopUpload();
    return result;
}
