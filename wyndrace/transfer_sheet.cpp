/*
 * Runs the wizard page that carries out one reader transfer. On activation it turns the wizard
 * buttons off, sets up the gauge or the activity indicator, and a one-shot timer then builds a
 * CTransferContext from the sheet and starts a CTransferWorker. The worker's reports are queued to
 * the page window with CallAfter and acted on only while the page's generation number still
 * matches, so reports from a worker that was stopped or forgotten are dropped. OnReport updates
 * the progress, keeps received records in the sheet and, at the end, moves the wizard on or back
 * through PressButtonForProgram. Back, Cancel, a session lock, a reset, the window's end and the
 * destructor each stop the worker or ask it to stop.
 */
#include "wyndrace/transfer_sheet.h"

#include <wx/activityindicator.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>

#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/strings.h"

namespace {

constexpr unsigned IDS_INDETERMINATE = 15;
constexpr unsigned IDS_UPLOADING_SHEEP = 17;
constexpr unsigned IDS_PORT_REMOVED = 18;
constexpr unsigned IDS_CONNECT_FAILED = 25;
constexpr unsigned IDS_READER_ERROR = 26;
constexpr unsigned IDS_PERCENT = 29;
constexpr unsigned IDS_STOP_DOWNLOAD = 2001;
constexpr unsigned IDS_ERASE_UNCONFIRMED = 2101;
constexpr unsigned IDS_ERASE_NOT_SENT = 2102;
constexpr unsigned IDS_WRONG_ECHO = 2103;

constexpr int IDC_PROGRESS = 2000;
constexpr int IDC_STATUS = 2001;
constexpr int IDC_PERCENT = 2007;
constexpr int IDC_ANIMATION = 2010;

WString PercentText(double percent) {
    // The format is our own string table's, never outside text.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, WToUtf8(WyndraceString(IDS_PERCENT)).c_str(), percent);
    return Utf8ToW(buffer);
}

// Runs the application's queued calls, CallAfter ones included. This is the serve given to Wait,
// so a worker can still end while a report of its own is waiting in the queue.
void ServeQueuedCalls() {
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
}

}  // namespace

WString WyndraceString(unsigned id) {
    return LoadCvlString(CvlStringTable::Wyndrace, id);
}

// Only the first "%s" is replaced; text without one comes back as it was.
WString ReplacePercentS(WString text, const WString& value) {
    if (size_t at = text.find(u"%s"); at != WString::npos) text.replace(at, 2, value);
    return text;
}

// ---- the sheet -----------------------------------------------------------------------------------

CUploadWizard::CUploadWizard(wxWindow* parent, const WString& caption)
    : CCvlPropertySheet(parent, caption, true) {}

// The page keeps its buttons off during a transfer, so the needed one is turned on first, or the
// move would be refused. When the move fails and the wizard is still open on the same page, the
// buttons go back to what they were.
bool CUploadWizard::PressButtonForProgram(bool back) {
    CSheetFlow& flow = GetFlow();
    const unsigned before = flow.GetWizardButtons();
    const CSheetPage* page = flow.GetActivePage();
    flow.SetWizardButtons(before | (back ? PSWIZB_BACK : PSWIZB_NEXT));
    const bool moved = back ? flow.Back() : flow.Next();
    if (!moved && !flow.IsEnded() && flow.GetActivePage() == page) flow.SetWizardButtons(before);
    return moved;
}

void CUploadWizard::SetCancelToClose(bool close) {
    if (auto* cancel = dynamic_cast<wxButton*>(FindWindow(wxID_CANCEL)))
        cancel->SetLabel(close ? "Close" : "Cancel");
}

// ---- the transfer page ---------------------------------------------------------------------------

CUploadWizard10::CUploadWizard10(CUploadWizard& sheet, const EIDSourceWindow& source, const WString& port,
                                 const COMMCONFIG* config, IDocument* doc)
    : CCvlPropertyPage(kTransferPageId), m_sheet(sheet), m_source(source), m_port(WToUtf8(port)), m_doc(doc) {
    if (config) m_config = *config;
    m_pageRecord.context = this;
    // The record holds a function pointer and a context that points at this page, so it is
    // withdrawn with SendTransferPage(false) before the page goes.
    m_pageRecord.deviceRemoved = [](void* context) {
        static_cast<CUploadWizard10*>(context)->OnDeviceRemoved();
    };
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StartTransfer(); });
}

CUploadWizard10::~CUploadWizard10() {
    // The timer goes first so that StartTransfer cannot run during teardown; the worker is then
    // stopped and joined while the page and its window still exist.
    m_timer.Stop();
    StopWorker();
    m_lock.reset();
    // The window's end calls back into this page: it goes while the page is whole.
    DestroyPageWindow();
    SendTransferPage(false);
}

void CUploadWizard10::OnCreateControls(wxPanel* panel) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pStatus =
        new wxStaticText(panel, IDC_STATUS, "", wxDefaultPosition, wxSize(360, -1), wxST_NO_AUTORESIZE);
    sizer->Add(m_pStatus, 0, wxEXPAND | wxALL, 12);
    m_pProgress = new wxGauge(panel, IDC_PROGRESS, 1, wxDefaultPosition, wxSize(360, -1));
    sizer->Add(m_pProgress, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    m_pPercent = new wxStaticText(panel, IDC_PERCENT, "");
    sizer->Add(m_pPercent, 0, wxALL, 12);
    m_pAnimation = new wxActivityIndicator(panel, IDC_ANIMATION);
    sizer->Add(m_pAnimation, 0, wxALIGN_CENTER | wxALL, 12);
    panel->SetSizer(sizer);
    // The program keeps the page for port-removal notices while its window exists.
    SendTransferPage(true);
    // Skip lets other handlers see the event too; destroy events of other windows are passed over.
    panel->Bind(wxEVT_DESTROY, [this, panel](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() != panel) return;
        // Its reports are queued to this window.
        StopWorker();
        // With the controls gone, these null pointers tell OnSetActive and OnReport to leave the
        // display alone.
        m_pProgress = nullptr;
        m_pStatus = nullptr;
        m_pPercent = nullptr;
        m_pAnimation = nullptr;
        SendTransferPage(false);
    });
}

const CvlHelpPair* CUploadWizard10::GetHelpTable() const {
    return CvlControlHelp<IDC_PROGRESS, IDC_STATUS, IDC_PERCENT>::table;
}

void CUploadWizard10::SendTransferPage(bool present) {
    // Repeating the last state, or a source without send, sends nothing, so the destructor and the
    // destroy handler can both call this.
    if (present == m_pageSent || !m_source.send) return;
    m_pageSent = present;
    m_source.send(m_source.context, WM_EIDTRANSFERPAGE, 0,
                  present ? reinterpret_cast<intptr_t>(&m_pageRecord) : 0);
}

void CUploadWizard10::OnSetActive() {
    // Nothing may move the wizard on before the transfer has run.
    if (CSheetFlow* flow = GetSheet()) flow->SetWizardButtons(0);
    m_lock = WatchSessionLock([this] { OnSessionLock(); });
    const bool upload = m_sheet.mode == EID_TRANSFER_UPLOAD;
    if (m_pAnimation) {
        m_pAnimation->Show(!upload);
        m_pProgress->Show(upload);
        m_pPercent->Show(upload);
    }
    // Each activation starts an empty list, so going back and forth never adds to an old one.
    m_sheet.receivedRecords.clear();
    // Only an upload counts animals. The range is at least 1, so the gauge never has range 0 and
    // the percent in OnReport never divides by zero.
    const int count = upload ? CountSourceItems(m_source, m_sheet.universe) : 0;
    if (m_pProgress) {
        m_pProgress->SetRange(std::max(count, 1));
        m_pProgress->SetValue(0);
        m_pPercent->SetLabel(ToWx(PercentText(0)));
        m_pStatus->SetLabel("");
    }
    if (m_pAnimation && !upload) m_pAnimation->Start();
    if (wxWindow* window = GetWindow()) window->Layout();
    // The page is drawn before the transfer starts.
    m_timer.StartOnce(100);
}

void CUploadWizard10::StartTransfer() {
    CSheetFlow* flow = GetSheet();
    // The timer may fire after the page was left or while a worker runs; in either case nothing
    // starts.
    if (!flow || flow->GetActivePage() != this || m_worker) return;
    flow->SetWizardButtons(0);
    CTransferContext context;
    context.mode = m_sheet.mode;
    context.erase = m_sheet.eraseAfterDownload;
    context.port = m_port;
    context.config = m_config;
    if (context.mode == EID_TRANSFER_UPLOAD) {
        // The animals are read here, on the user-interface thread; the worker only talks to the reader.
        CDocumentTattoos tattoos(m_doc);
        // Each tattoo is looked up in the document; tattoos lives until this block ends, which
        // covers the whole collection.
        context.items = CollectUploadItems(
            m_source, m_sheet.universe,
            [&](const WString& tattoo, uint64_t& eid) { return tattoos.Find(tattoo, eid); });
        // A tattoo the record cannot carry as it is: nothing is sent, the reader keeps its table.
        if (const WString refused = UnsendableTattooMessage(context.items); !refused.empty()) {
            ShowReaderMessage(refused, MB_ICONEXCLAMATION);
            // The wizard goes back, and no worker is made.
            m_sheet.PressButtonForProgram(true);
            return;
        }
    }
    m_worker = std::make_unique<CTransferWorker>();
    wxWindow* window = GetWindow();
    // m_generation tags this worker's reports. ForgetWorker and StopWorker raise it, so a report
    // queued before that carries an older number and is dropped. For example, a worker started at
    // 3 and stopped to 4 leaves its queued reports carrying 3, and these are ignored.
    std::weak_ptr<int> generation = m_generation;
    const int current = *m_generation;
    // This runs on the worker thread and only queues the report on the page window, as the worker
    // needs.
    auto post = [window, generation, current, this](const CTransferReport& report) {
        window->CallAfter([generation, current, report, this] {
            auto alive = generation.lock();
            if (alive && *alive == current) OnReport(report);
        });
    };
    m_worker->Start(std::move(context), post);
}

void CUploadWizard10::OnReport(const CTransferReport& report) {
    switch (report.code) {
        case TRANSFER_SUCCEEDED: {
            // Count and the erase result are read before ForgetWorker discards the worker; Run
            // stored them before it sent this report.
            m_sheet.transferred = m_worker ? m_worker->Count() : 0;
            const EraseResult erase = m_worker ? m_worker->GetEraseResult() : EraseResult::NotAsked;
            ForgetWorker();
            // The readings are the farmer's either way; what the reader still holds is said.
            if (erase == EraseResult::Unconfirmed)
                ShowReaderMessage(WyndraceString(IDS_ERASE_UNCONFIRMED), MB_ICONEXCLAMATION);
            else if (erase == EraseResult::NotSent)
                ShowReaderMessage(WyndraceString(IDS_ERASE_NOT_SENT), MB_ICONEXCLAMATION);
            m_sheet.PressButtonForProgram(false);
            break;
        }
        case TRANSFER_UNSUCCESSFUL:
            ForgetWorker();
            m_sheet.PressButtonForProgram(true);
            break;
        case TRANSFER_SHEEP_SENT:
            if (m_pProgress) {
                // The value is clamped to the range, which is 1 when no animals were counted. With
                // a range of 40, the 10th report shows 25 percent.
                m_pProgress->SetValue(std::min(m_pProgress->GetValue() + 1, m_pProgress->GetRange()));
                m_pStatus->SetLabel(ToWx(ReplacePercentS(WyndraceString(IDS_UPLOADING_SHEEP), report.text)));
                m_pPercent->SetLabel(
                    ToWx(PercentText(m_pProgress->GetValue() * 100.0 / m_pProgress->GetRange())));
            }
            break;
        case TRANSFER_FAILED: {
            // A wrong echo is read before the worker goes, and its message is shown in place of
            // the one for the result code.
            const bool wrongEcho = m_worker && m_worker->WrongEcho();
            ForgetWorker();
            if (wrongEcho)
                ShowReaderMessage(WyndraceString(IDS_WRONG_ECHO), MB_ICONEXCLAMATION);
            else if (report.result == EID_PORT_NOT_FOUND || report.result == EID_PATH_NOT_FOUND)
                ShowReaderMessage(WyndraceString(IDS_CONNECT_FAILED), MB_ICONEXCLAMATION);
            else if (report.result == EID_NO_REPLY)
                ShowReaderMessage(WyndraceString(IDS_READER_ERROR), MB_ICONEXCLAMATION);
            else
                ShowSystemError(report.result);
            // Staying would leave the worker gone and Back and Next off, with only Cancel to press.
            m_sheet.PressButtonForProgram(true);
            break;
        }
        case TRANSFER_RECEIVED:
            // Records are kept in arrival order; OnWizardNext looks at how many came.
            m_sheet.receivedRecords.push_back(report.text);
            break;
        default:
            break;
    }
}

// This is for a worker that has sent its last report, so no stop is asked. The generation rises
// before the wait, so reports served during the wait are dropped.
void CUploadWizard10::ForgetWorker() {
    if (!m_worker) return;
    ++*m_generation;
    m_worker->Wait(&ServeQueuedCalls);
    m_worker.reset();
}

// The stop is asked first, so the wait lasts only until the worker sees it, not until the
// transfer's end.
void CUploadWizard10::StopWorker() {
    if (!m_worker) return;
    m_worker->RequestStop();
    ++*m_generation;
    m_worker->Wait(&ServeQueuedCalls);
    m_worker.reset();
}

// Stops a pending start, the session-lock watch and the animation; the worker is left to the
// caller.
void CUploadWizard10::Leave() {
    m_timer.Stop();
    m_lock.reset();
    if (m_pAnimation) m_pAnimation->Stop();
}

// While a transfer runs, Back needs the user's yes. After the stop, the buttons this page turned
// off come back on.
int CUploadWizard10::OnWizardBack() {
    if (m_worker) {
        if (ShowReaderMessage(WyndraceString(IDS_STOP_DOWNLOAD), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return WIZ_STAY;
        StopWorker();
    }
    Leave();
    if (CSheetFlow* flow = GetSheet()) flow->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return WIZ_NEXT;
}

int CUploadWizard10::OnWizardNext() {
    if (m_worker) return WIZ_STAY;
    Leave();
    if (m_sheet.mode == EID_TRANSFER_UPLOAD) return WIZ_NEXT;
    // Only the reader's own OK record: there is nothing to review.
    if (m_sheet.receivedRecords.size() == 1) return int(kEmptyDownloadPageId);
    // Equivalence downloads go to the review page, control downloads to the event-type page.
    return int(m_sheet.mode == EID_TRANSFER_EQUIVALENCE ? kReviewPageId : kEventTypePageId);
}

// Cancel is refused while a worker runs; only a stop is asked, and an upload also shows the
// IDS_INDETERMINATE message.
bool CUploadWizard10::OnQueryCancel() {
    if (!m_worker) return true;
    // The worker ends and reports; its report takes the wizard back.
    m_worker->RequestStop();
    if (m_sheet.mode == EID_TRANSFER_UPLOAD)
        ShowReaderMessage(WyndraceString(IDS_INDETERMINATE), MB_ICONEXCLAMATION);
    return false;
}

void CUploadWizard10::OnReset() {
    // Leave comes first, so no timer can start a new worker once this one has stopped.
    Leave();
    StopWorker();
}

void CUploadWizard10::OnDeviceRemoved() {
    // This is called through m_pageRecord; it shows the removal message and cancels the wizard.
    ShowReaderMessage(WyndraceString(IDS_PORT_REMOVED), MB_ICONEXCLAMATION);
    m_sheet.PressCancel();
}

void CUploadWizard10::OnSessionLock() {
    // Only a stop is asked here; the page then follows the worker's last report.
    if (m_worker) m_worker->RequestStop();
}
