/*
 * Builds the host's window over one briefcase folder and runs its update on a worker thread. The
 * constructor lays out the list of pairs, the buttons, gauge, status line and log, then SetFolder
 * loads the folder's record through RefreshPairs, which judges every pair and keeps its state in
 * m_states row by row. StartUpdate disables the controls and starts m_worker with its own copies
 * of the folder and library paths. The worker's calls into the IReplicaHostUI methods hand their
 * work to the GUI thread, with CallAfter or, when an answer is needed, with OnGuiThread.
 * UpdateDone joins the worker, refreshes the list and destroys the window when a forced close was
 * waiting.
 */
#include "quillmere/ui/host_window.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <future>
#include <type_traits>

#include "document/core/ui/assert_log.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/user_locale.h"
#include "quillmere/ui/merge_dialogs.h"

namespace {

// Runs f on the GUI thread and waits for its result; at once when called there.
template <class F>
auto OnGuiThread(wxEvtHandler& handler, F f) -> decltype(f()) {
    using R = decltype(f());
    // On the GUI thread, queuing f and waiting for it would block the very event loop that must
    // run it, so f runs directly.
    if (wxIsMainThread()) return f();
    std::promise<R> done;
    auto result = done.get_future();
    // The queued lambda captures f and done by reference; they stay alive because this function
    // does not return until result.get() has seen the value set.
    handler.CallAfter([&] {
        if constexpr (std::is_void_v<R>) {
            f();
            done.set_value();
        } else {
            done.set_value(f());
        }
    });
    return result.get();
}

}  // namespace

// Every control is built before SetFolder runs, since RefreshPairs writes into the list, log,
// status line and buttons; library is kept for each CReplicaHost made later.
CHostFrame::CHostFrame(std::string folder, std::string library)
    : wxFrame(nullptr, wxID_ANY, "Corvalen briefcase", wxDefaultPosition, wxSize(760, 480)),
      m_library(std::move(library)) {
    auto* panel = new wxPanel(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    m_pFolder = new wxStaticText(panel, wxID_ANY, "");
    head->Add(m_pFolder, 1, wxALIGN_CENTER_VERTICAL);
    m_pChoose = new wxButton(panel, wxID_ANY, "Folder...");
    head->Add(m_pChoose, 0, wxLEFT, 6);
    top->Add(head, 0, wxEXPAND | wxALL, 8);

    m_pPairs =
        new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 160), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pPairs->AppendColumn("Briefcase copy", wxLIST_FORMAT_LEFT, 180);
    m_pPairs->AppendColumn("File", wxLIST_FORMAT_LEFT, 320);
    m_pPairs->AppendColumn("State", wxLIST_FORMAT_LEFT, 220);
    top->Add(m_pPairs, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pUpdate = new wxButton(panel, wxID_ANY, "Update");
    row->Add(m_pUpdate, 0, wxRIGHT, 8);
    m_pConfirm = new wxButton(panel, wxID_ANY, "Confirm Pair...");
    // Confirm Pair starts disabled. Only the selection handler enables it, for a row judged
    // unknownPair while no update runs.
    m_pConfirm->Disable();
    row->Add(m_pConfirm, 0, wxRIGHT, 8);
    auto* help = new wxButton(panel, wxID_HELP, "Help");
    row->Add(help, 0, wxRIGHT, 8);
    m_pGauge = new wxGauge(panel, wxID_ANY, 100);
    row->Add(m_pGauge, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 8);
    m_pStatus = new wxStaticText(panel, wxID_ANY, "");
    top->Add(m_pStatus, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_pLog = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 120),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    top->Add(m_pLog, 1, wxEXPAND | wxALL, 8);
    panel->SetSizer(top);

    m_pUpdate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartUpdate(); });
    m_pConfirm->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ConfirmSelectedPair(); });
    // Bound to both selection and deselection. With nothing selected GetNextItem returns -1 and
    // the button goes off; the bounds check covers rows that m_states does not hold.
    auto selectionChanged = [this](wxListEvent&) {
        const long row = m_pPairs->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        m_pConfirm->Enable(!IsUpdating() && row >= 0 && size_t(row) < m_states.size() &&
                           m_states[size_t(row)] == CReplicaHost::unknownPair);
    };
    m_pPairs->Bind(wxEVT_LIST_ITEM_SELECTED, selectionChanged);
    m_pPairs->Bind(wxEVT_LIST_ITEM_DESELECTED, selectionChanged);
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHostHelp(this, kHostHelpTopic); });
    // The dialog opens at the current folder, and a chosen path, taken as UTF-8, reloads the list.
    m_pChoose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxDirDialog dialog(this, "Choose the briefcase folder", wxString::FromUTF8(m_folder));
        if (CvlRunModal(dialog) == wxID_OK) SetFolder(dialog.GetPath().utf8_string());
    });
    Bind(wxEVT_CLOSE_WINDOW, &CHostFrame::OnClose, this);
    SetFolder(folder);
}

CHostFrame::~CHostFrame() {
    // UpdateDone normally joins the worker first. This join covers a frame destroyed while the
    // thread is still joinable, because destroying a joinable std::thread terminates the program.
    if (m_worker.joinable()) m_worker.join();
}

// Gives the text of the list's State column for each PairState; a value outside the switch gives
// an empty string.
wxString CHostFrame::StateText(CReplicaHost::PairState state) {
    switch (state) {
        case CReplicaHost::inStep:
            return "In step";
        case CReplicaHost::originalChanged:
            return "The file has changed";
        case CReplicaHost::replicaChanged:
            return "The briefcase copy has changed";
        case CReplicaHost::bothChanged:
            return "Both have changed";
        case CReplicaHost::undecidedLeft:
            return "Differences left undecided";
        case CReplicaHost::copyMissing:
            return "A copy is missing";
        case CReplicaHost::unreadable:
            return "A copy cannot be read";
        case CReplicaHost::unknownPair:
            return "Unknown pair: not made by you here";
        case CReplicaHost::unsafePair:
            return "Refused: the record names a path that leads elsewhere";
        case CReplicaHost::tooLarge:
            return "Refused: a copy is larger than any flock can be";
    }
    return {};
}

void CHostFrame::SetFolder(const std::string& folder) {
    m_folder = folder;
    m_pFolder->SetLabel("Briefcase folder: " + wxString::FromUTF8(folder));
    RefreshPairs();
}

// The list is rebuilt from scratch so that index i of m_states always matches row i;
// ConfirmSelectedPair and the selection handler depend on that match.
void CHostFrame::RefreshPairs() {
    wxBusyCursor busy;
    m_pPairs->DeleteAllItems();
    m_states.clear();
    m_pConfirm->Disable();
    CSyncRecord record(m_folder);
    std::string error;
    // A record that fails to load has its error logged, and the loop below lists whatever pairs
    // the record holds.
    if (!record.Load(error)) {
        m_pLog->AppendText(wxString::FromUTF8(error) + "\n");
    } else if (record.pairs.empty()) {
        m_pStatus->SetLabel("There is no briefcase copy in this folder.");
    }
    for (const CSyncPair& pair : record.pairs) {
        const long item = m_pPairs->InsertItem(m_pPairs->GetItemCount(), wxString::FromUTF8(pair.replica));
        m_pPairs->SetItem(item, 1, wxString::FromUTF8(pair.original));
        // unreadable is the state shown when JudgePair runs out of memory; in that case the
        // bad_alloc message replaces any error it had set.
        CReplicaHost::PairState state = CReplicaHost::unreadable;
        try {
            state = CReplicaHost::JudgePair(record, pair, error);
        } catch (const std::bad_alloc&) {
            error = "There is not enough memory to read the copies of \"" + pair.replica + "\".";
        }
        m_states.push_back(state);
        m_pPairs->SetItem(item, 2, StateText(state));
        // Errors are logged only for pairs that are not in step. error is cleared for each row, so
        // one pair's message never carries over to the next.
        if (state != CReplicaHost::inStep && !error.empty())
            m_pLog->AppendText(wxString::FromUTF8(error) + "\n");
        error.clear();
    }
    // Update stays off while a worker runs, or when the folder has no pair.
    m_pUpdate->Enable(!IsUpdating() && !record.pairs.empty());
}

// Checks the selection and the row's state again, since this can also be called directly and not
// only from the button.
bool CHostFrame::ConfirmSelectedPair() {
    const long row = m_pPairs->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (IsUpdating() || row < 0 || size_t(row) >= m_states.size() ||
        m_states[size_t(row)] != CReplicaHost::unknownPair)
        return false;
    CSyncRecord record(m_folder);
    std::string error;
    // The record is read again rather than kept. The row is matched by index, so a record that has
    // shrunk since the list was built gives false.
    if (!record.Load(error) || size_t(row) >= record.pairs.size()) return false;
    const CSyncPair& pair = record.pairs[size_t(row)];
    const wxString text = "The briefcase copy \"" + wxString::FromUTF8(pair.replica) + "\" names \"" +
                          wxString::FromUTF8(pair.original) +
                          "\" as its file, but you did not make this pair on this computer, or this is "
                          "not the stick you made it with (another stick may carry the same name).\n\n"
                          "Confirm it only if you made it yourself: Update then copies between the two "
                          "files either way, and may write over the file.\n\nIs this pair yours?";
    wxMessageDialog box(this, text, "Confirm Pair", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    if (CvlRunModal(box) != wxID_YES) return false;
    // ConfirmPair runs on the GUI thread with this frame as its UI. The list is refreshed whether
    // or not the pair was confirmed.
    CReplicaHost host(m_library, *this);
    const bool confirmed = host.ConfirmPair(record, pair);
    RefreshPairs();
    return confirmed;
}

bool CHostFrame::StartUpdate() {
    if (IsUpdating()) return false;
    m_pUpdate->Disable();
    m_pConfirm->Disable();
    m_pChoose->Disable();
    m_pGauge->SetValue(0);
    // The log tells of this update: what an earlier one or the list said may no longer hold.
    m_pLog->Clear();
    m_pStatus->SetLabel("Updating...");
    // ~0u is never a percent that Progress can compute, because it caps at 100, so the first
    // Progress call always moves the gauge.
    m_lastPercent = ~0u;
    // The folder and library are captured by value, so the worker never reads the frame's own
    // strings; this is captured for the UI calls and for CallAfter.
    m_worker = std::thread([this, folder = m_folder, library = m_library] {
        CReplicaHost host(library, *this);
        const bool ok = host.UpdateFolder(folder);
        // The worker does not join itself: it queues UpdateDone, which joins it on the GUI thread,
        // so IsUpdating stays true until the list has been refreshed.
        CallAfter([this, ok] { UpdateDone(ok); });
    });
    return true;
}

void CHostFrame::UpdateDone(bool allInStep) {
    if (m_worker.joinable()) m_worker.join();
    m_pChoose->Enable();
    // On success the gauge is filled. On failure it stays where the last progress left it.
    m_pGauge->SetValue(allInStep ? m_pGauge->GetRange() : m_pGauge->GetValue());
    m_pStatus->SetLabel(allInStep ? "Every copy is in step."
                                  : "Not every copy could be brought into step; see below.");
    RefreshPairs();
    if (onUpdateDone) onUpdateDone(allInStep);
    // A close forced during the update (OnClose set m_closing) is only carried out now, once the
    // worker has been joined and can no longer call into the frame.
    if (m_closing) Destroy();
}

void CHostFrame::OnClose(wxCloseEvent& event) {
    if (IsUpdating()) {
        // A close that can be vetoed is refused while the worker runs.
        if (event.CanVeto()) {
            event.Veto();
            m_pStatus->SetLabel("An update is running; the window closes when it has ended.");
            return;
        }
        // The worker may be waiting on a dialog: answer it, and go once the update has ended.
        m_closing = true;
        CancelMergeDialogs();
        // The frame is hidden, not destroyed: the worker still reports through it, so it has to
        // live until UpdateDone.
        Hide();
        return;
    }
    Destroy();
}

// ---- what the worker shows -----------------------------------------------------------------------

void CHostFrame::Report(Severity severity, const std::string& text) {
    // Report only queues the line and never waits on the GUI thread; lines appear in the order
    // they were queued.
    const wxString line = wxString(severity == error     ? "Error: "
                                   : severity == warning ? "Warning: "
                                                         : "") +
                          wxString::FromUTF8(text) + "\n";
    CallAfter([this, line] { m_pLog->AppendText(line); });
}

int CHostFrame::ShowMessage(const std::string& caption, const std::string& text, UINT type) {
    return OnGuiThread(*this, [&] {
        // After a forced close every box is answered IDCANCEL without being shown, so the worker
        // can run to its end.
        if (m_closing) return int(IDCANCEL);
        wxMessageDialog box(this, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                            CvlMessageStyle(type));
        return CvlMessageResult(CvlRunModal(box));
    });
}

int CHostFrame::RunMergeDialog(IMergeList& list) {
    // The merge dialog runs on the GUI thread while the worker waits for its result; after a
    // forced close it is answered with Cancel.
    return OnGuiThread(*this, [&] { return m_closing ? IDCANCEL : ShowMergeDialog(list, this); });
}

void CHostFrame::Progress(unsigned long done, unsigned long total) {
    // A total of zero would divide by zero, so nothing is shown.
    if (total == 0) return;
    // Truncating integer division, clamped to 100: done 3 of total 8 gives 300 / 8 = 37, and done
    // 5 of total 4 gives 125, shown as 100.
    const unsigned percent = unsigned(std::min<unsigned long>(done * 100 / total, 100));
    // One hand-over per step of the bar, not per record.
    if (m_lastPercent.exchange(percent) == percent) return;
    CallAfter([this, percent] { m_pGauge->SetValue(int(percent)); });
}

void CHostFrame::ProgressText(const std::string& text) {
    CallAfter([this, line = wxString::FromUTF8(text)] { m_pStatus->SetLabel(line); });
}

// ---- the program ---------------------------------------------------------------------------------

namespace {

class CHostApp : public wxApp {
public:
    explicit CHostApp(std::string folder) : m_folder(std::move(folder)) {}
    bool OnInit() override {
        // The merge dialogs' dates in the user's order, as the program shows them.
        CvlUseUserLocale();
        // The frame uses the default library path; once shown, wx owns it.
        auto* frame = new CHostFrame(m_folder);
        frame->Show();
        return true;
    }

private:
    std::string m_folder;
};

}  // namespace

int RunHostWindow(int argc, char** argv, const std::string& folder) {
    CvlLogAssertions();
    // wxEntry takes over the instance set here and runs its event loop until the program ends; its
    // result is the exit code.
    wxApp::SetInstance(new CHostApp(folder));
    return wxEntry(argc, argv);
}
