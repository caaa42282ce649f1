/*
 * Shows, in its own MDI child window, one row for each animal of the document that matches the
 * document's extraction criteria, built on the rows of CBaseListView. OnCreate makes the frame and
 * the list, binds the view's menu commands, then fills the list through OnInitialUpdate. FillList
 * rebuilds every row from the document, while OnRecordChanged either refreshes one row, refills,
 * or drops the rows whose animal left the document and keeps the selection. A copy puts a private
 * block and tab-separated text on the clipboard. An upload hands the reader manager a source whose
 * callback, OnReaderMessage, walks the rows one at a time.
 */
#include "views/flock_view.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>

#include "document/breeding/ui/signet_averages_dlg.h"
#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/reader_manager.h"
#include "document/core/ui/wx_strings.h"
#include "platform/archive.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "records/criteria.h"
#include "records/sheep.h"
#include "views/bar_messages.h"
#include "views/frame_site.h"
#include "views/record_paste.h"
#include "views/sheep_document.h"

namespace {
constexpr unsigned IDS_NOT_VISIBLE = 18;
constexpr unsigned IDS_DELETE_ONE = 1020;
constexpr unsigned IDS_DELETE_MANY = 143;
constexpr unsigned IDS_UPLOAD_LEFT_OUT = 1076;
CVL_MESSAGE_HELP(IDS_DELETE_ONE);
// The context bar that the frame site shows while this view is active.
constexpr int kFlockBar = 1;
}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CFlockView, CBaseListView);

CFlockChildWnd::CFlockChildWnd(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName() + ": Flock View") {}

CFlockView::CFlockView() = default;
CFlockView::~CFlockView() = default;

bool CFlockView::OnCreate(wxDocument* doc, long flags) {
    if (!CBaseListView::OnCreate(doc, flags)) return false;
    // The child frame needs the top window to be an MDI parent frame; without one the view is not
    // created.
    auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxMDIParentFrame);
    if (!parent) return false;
    auto* frame = new CFlockChildWnd(doc, this, parent);
    SetFrame(frame);
    CreateListCtrl(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND);
    frame->SetSizer(sizer);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnDetails(); }, WxCommandId(ID_RECORD_DETAILS));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnMultipleDataEntry(); }, WxCommandId(ID_MULTIPLE_DATA_ENTRY));
    // Multiple Data Entry is enabled only with a selection, the same rule the context menu
    // applies.
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(!GetSelectedRows().empty()); },
        WxCommandId(ID_MULTIPLE_DATA_ENTRY));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (CSheepDoc* core = GetCore()) PasteRecords(*core);
        },
        WxCommandId(ID_EDIT_PASTE));
    // The list has a current animal as the record view has: the same dialog for it, by the same rule.
    BindSignetAveragesCommand(
        *this, [this] { return GetCore(); },
        [this] {
            CSheepDoc* core = GetCore();
            // Nothing happens when there is no document or it has no current animal.
            if (CSheep* sheep = core ? core->GetCurrentSheep() : nullptr) EditSignetAverages(*core, *sheep, GetFrame());
        });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnUploadToReader(); }, WxCommandId(ID_EID_UPLOAD));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(CanUploadToReader()); },
        WxCommandId(ID_EID_UPLOAD));
    // The first fill runs only after the list exists and the commands are bound, and before the
    // frame is shown.
    OnInitialUpdate();
    frame->Show();
    Activate(true);
    return true;
}

bool CFlockView::OnClose(bool deleteWindow) {
    // Closing one of several windows of a document leaves the document open.
    wxDocument* doc = GetDocument();
    // The base close is asked only for the last view of a document, or when there is none; if it
    // refuses, this window stays open.
    if ((!doc || doc->GetViewsVector().size() <= 1) && !wxView::OnClose(deleteWindow)) return false;
    Activate(false);
    return true;
}

void CFlockView::OnChangeFilename() {
    // Keeps the frame title in step with the document's name, with the same suffix the constructor
    // gives.
    if (wxWindow* frame = GetFrame()) frame->SetLabel(GetDocument()->GetUserReadableName() + ": Flock View");
}

void CFlockView::OnActivateView(bool activate, wxView*, wxView*) {
    if (!activate) return;
    // Only activation does anything: the flock bar is shown and the record pane brought up to
    // date.
    if (IViewFrameSite* site = GetViewFrameSite()) site->ShowContextBar(kFlockBar);
    UpdateRecordPane();
}

CSheep* CFlockView::GetRowSheep(long row) const {
    // The static_cast relies on FillList, which adds nothing but the document's animals as rows.
    return static_cast<CSheep*>(GetRowObject(row));
}

void CFlockView::OnColumnsChanged(CObject*) {
    // Columns are rebuilt from the document's own list, then the rows are refilled so that the
    // cells match them.
    DeleteAllColumns();
    if (CSheepDoc* core = GetCore())
        core->GetColumns(
            [this](const WString& caption, uint32_t field) { InsertColumn(caption, field, -1); });
    FillList();
}

void CFlockView::FillList() {
    CSheepDoc* core = GetCore();
    if (!core) return;
    CCvlWaitCursor wait;
    // Freeze and Thaw wrap the row swap so that the list repaints once, not once per row.
    if (m_list) m_list->Freeze();
    std::vector<CRefPtr<CObject>> rows;
    // The reserve uses the full count, which is an upper bound on the number of matching animals.
    rows.reserve(size_t(core->GetSheepCount()));
    // Every animal that matches the document's criteria, in document order.
    const CCriteria& criteria = core->GetExtractionCriteria();
    for (int i = 0; i < core->GetSheepCount(); ++i)
        if (core->GetSheepAt(i)->MatchesCriteria(criteria)) rows.emplace_back(core->GetSheepAt(i));
    SetRows(std::move(rows));
    if (m_list) m_list->Thaw();
    for (int i = 0; i < GetColumnCount(); ++i) AutoSizeColumn(i);

    // A list with no sort kind yet (-1) is put in key order; a list that already has one is given
    // -1 instead of a kind.
    if (GetSortKind() == -1)
        SortByKind(SF_KEY);
    else
        SortByKind(-1);

    if (CSheep* current = core->GetCurrentSheep()) {
        const long row = FindRow(current);
        // The current animal's row becomes the only selection, but only when the criteria list it.
        if (row >= 0) SelectOnly(row);
    }
    UpdateRecordPane();
}

void CFlockView::OnRecordChanged(CObject* hint) {
    // Our own deletion compacts the rows itself.
    if (m_bDeleting) return;
    CSheepDoc* core = GetCore();
    if (!core) return;
    if (hint) {
        // An animal changed elsewhere: its row shows the change; a new one is listed.
        auto* sheep = dynamic_cast<CSheep*>(hint);
        const long row = sheep ? FindRow(sheep) : -1;
        // A hint that is not an animal is ignored.
        if (!sheep) return;
        if (row >= 0) {
            if (m_list) m_list->RefreshItem(row);
        } else if (sheep->GetDocument() == core && sheep->MatchesCriteria(core->GetExtractionCriteria())) {
            FillList();
        }
        return;
    }
    auto& rows = Rows();
    const auto gone = [core](const CRefPtr<CObject>& row) {
        return static_cast<CSheep*>(row.Get())->GetDocument() != core;
    };
    // When every row's animal still belongs to the document, the rows and the selection are left
    // untouched.
    if (std::none_of(rows.begin(), rows.end(), gone)) return;
    // Selection and focus are saved as objects because row numbers shift: with five rows and row 2
    // dropped, the focused row 4 becomes row 3.
    const std::vector<CObject*> selected = SelectedRecords();
    const long focusedRow = GetFocusedRow();
    CObject* focused = focusedRow >= 0 ? GetRowObject(focusedRow) : nullptr;
    std::vector<CRefPtr<CObject>> kept;
    kept.reserve(rows.size());
    for (auto& row : rows)
        if (!gone(row)) kept.push_back(std::move(row));
    // The old rows were moved from, and SetRows replaces them.
    SetRows(std::move(kept));
    RestoreSelection(selected, focused);
    UpdateRecordPane();
}

void CFlockView::SortItems(unsigned sortWord) {
    SortSheepRows(Rows(), sortWord);
}

WString CFlockView::GetTitle() const {
    const CSheepDoc* core = GetCore();
    // The title is the criteria's description; it is empty without a document.
    return core ? const_cast<CSheepDoc*>(core)->GetExtractionCriteria().GetDescription() : WString();
}

bool CFlockView::CanPaste() const {
    return CanPasteRecords();
}

void CFlockView::PasteFromDataObject(wxDataObject& data) {
    if (CSheepDoc* core = GetCore()) PasteRecords(*core, &data);
}

void CFlockView::ShowContextMenu(wxWindow* window, const wxPoint& screen) {
    wxMenu menu;
    menu.Append(WxCommandId(ID_RECORD_DETAILS), "Details");
    menu.Append(WxCommandId(ID_EDIT_COPY), "Copy");
    menu.Append(WxCommandId(ID_EDIT_PASTE), "Paste");
    menu.Append(WxCommandId(ID_EDIT_SELECT_ALL), "Select All");
    menu.Append(WxCommandId(ID_MULTIPLE_DATA_ENTRY), "Multiple Data Entry...");
    menu.Enable(WxCommandId(ID_EDIT_PASTE), CanPaste());
    menu.Enable(WxCommandId(ID_MULTIPLE_DATA_ENTRY), !GetSelectedRows().empty());
    // The popup returns the chosen id at once, and it is dispatched here rather than as a menu
    // event; a dismissed menu matches no id.
    const int id = window->GetPopupMenuSelectionFromUser(menu, window->ScreenToClient(screen));
    if (id == WxCommandId(ID_RECORD_DETAILS)) OnDetails();
    if (id == WxCommandId(ID_EDIT_COPY)) OnEditCopy();
    if (id == WxCommandId(ID_EDIT_PASTE))
        if (CSheepDoc* core = GetCore()) PasteRecords(*core);
    if (id == WxCommandId(ID_EDIT_SELECT_ALL)) OnEditSelectAll();
    if (id == WxCommandId(ID_MULTIPLE_DATA_ENTRY)) OnMultipleDataEntry();
}

void CFlockView::OnMultipleDataEntry() {
    CSheepDoc* core = GetCore();
    if (!core) return;
    std::vector<WString> names;
    {
        CCvlWaitCursor wait;
        // The wait cursor lasts only while the tattoos are gathered, not while the wizard runs.
        for (long row : GetSelectedRows())
            if (CSheep* sheep = GetRowSheep(row)) names.push_back(sheep->GetTattoo());
    }
    // With no animal selected, the wizard is not started.
    if (names.empty()) return;
    core->RunMultiEventWizard(names, -1);
}

const wxDataFormat& CFlockView::GetClipboardFormat() {
    // The program-wide name, which the first document changes.
    static wxDataFormat format;
    // The format is reassigned on every call, so the returned reference follows the current name
    // and callers holding it see the change.
    format = GetClipboardDataFormat(GetSheepClipboardFormat());
    return format;
}

std::vector<uint8_t> CFlockView::BuildClipboardBlock(const std::vector<long>& rows) const {
    std::vector<CSheep*> animals;
    // One animal per row, in the order given; the title is empty without a document.
    for (long row : rows) animals.push_back(GetRowSheep(row));
    return BuildSheepBlock(GetCore() ? GetCore()->GetTitle() : WString(), animals);
}

WString CFlockView::BuildClipboardText(const std::vector<long>& rows) const {
    // Two rows of two columns give the mark followed by "a\tb\r\nc\td\r\n".
    WString text(1, u'\xFEFF');
    for (long row : rows) {
        for (int column = 0; column < GetColumnCount(); ++column) {
            if (column > 0) text += u'\t';
            text += GetItemText(row, column);
        }
        text += u"\r\n";
    }
    return text;
}

void CFlockView::CopyToDataSource(wxDataObjectComposite& source) {
    const std::vector<long> rows = GetSelectedRows();
    const std::vector<uint8_t> block = BuildClipboardBlock(rows);
    auto* custom = new wxCustomDataObject(GetClipboardFormat());
    custom->SetData(block.size(), block.data());
    // The composite takes both objects; the private block is marked preferred, so a paste that
    // knows its format takes it before the text.
    source.Add(custom, true);
    source.Add(new wxTextDataObject(ToWx(BuildClipboardText(rows))));
}

bool CFlockView::ConfirmDelete() {
    const std::vector<long> selected = GetSelectedRows();
    const unsigned type = MB_YESNO | MB_ICONQUESTION | MB_HELP;
    const unsigned help = CvlPromptHelpId(IDS_DELETE_ONE);
    int answer;
    // A single row names its animal's tattoo, while several rows get a general prompt; both boxes
    // have a Help button.
    if (selected.size() == 1)
        answer = CvlMessageBox(IDS_DELETE_ONE, {GetRowSheep(selected.front())->GetFieldText(SF_TATTOO)}, type,
                               help);
    else
        answer = CvlMessageBox(IDS_DELETE_MANY, type, help);
    // Only Yes confirms the delete.
    return answer == IDYES;
}

void CFlockView::DeleteRow(long row) {
    CSheepDoc* core = GetCore();
    int index = -1;
    // The animal is deleted by its index in the document, found through its tattoo; if it is not
    // found, nothing is deleted.
    if (core && core->FindSheep(GetRowSheep(row)->GetTattoo(), &index)) core->DeleteSheep(index);
}

void CFlockView::OpenRow(long row) {
    // An out-of-range row selects nothing, yet Details is still asked.
    if (CSheepDoc* core = GetCore(); core && row >= 0 && row < GetRowCount())
        core->SelectSheep(GetRowSheep(row)->GetTattoo(), true, false, this);
    OnDetails();
}

// ---- the reader's animal source --------------------------------------------------------------------

intptr_t CFlockView::OnReaderMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_EIDTRANSFERPAGE) {
        if (CEIDReaderManager* reader = CvlGetReaderManager())
            reader->SetTransferPage(reinterpret_cast<const EIDTransferPage*>(lParam));
        return 0;
    }
    auto* item = reinterpret_cast<EIDSourceItem*>(lParam);
    // Any other message, or a null item, is answered with 0.
    if (message != WM_EIDSOURCE || !item) return 0;
    const bool selectedOnly = item->universe == EIDSOURCE_SELECTED;
    switch (wParam) {
        case EIDSOURCE_BEGIN:
            // Each walk starts before the first row and with an empty left-out list.
            item->index = -1;
            m_leftOutOfUpload.clear();
            return 0;
        case EIDSOURCE_NEXT: {
            long row = item->index;
            // In the selected universe the next selected row after index is taken (from -1, the
            // first one); otherwise index steps by one, so with 3 rows, index 2 gives -1 and ends
            // the walk.
            if (selectedOnly)
                row = m_list ? m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
            else
                row = row + 1 < GetRowCount() ? row + 1 : -1;
            if (row >= GetRowCount()) row = -1;
            item->index = int32_t(row);
            // 0 ends the walk; 1 hands over the row in item.
            if (row < 0) return 0;
            const WString tattoo = GetRowSheep(row)->GetTattoo();
            // A tattoo that does not fit is handed out empty: cut short it could name another animal.
            const size_t length = tattoo.size() < std::size(item->text) ? tattoo.size() : 0;
            std::copy_n(tattoo.data(), length, item->text);
            item->text[length] = 0;
            // An empty tattoo was never cut, so it is not listed as left out.
            if (length == 0 && !tattoo.empty()) m_leftOutOfUpload.push_back(tattoo);
            return 1;
        }
        case EIDSOURCE_END:
            // Said before anything is sent, so that no animal is missing from the reader unnoticed.
            if (!m_leftOutOfUpload.empty()) {
                WString names;
                for (const WString& tattoo : m_leftOutOfUpload) names += u"\n" + tattoo;
                m_leftOutOfUpload.clear();
                // The box gives the longest tattoo that fits, which is the buffer length less the
                // terminator, and one left-out tattoo per line.
                CvlMessageBox(IDS_UPLOAD_LEFT_OUT, {IntToW(int(std::size(item->text)) - 1), names},
                              MB_OK | MB_ICONINFORMATION, 0);
            }
            return 0;
        case EIDSOURCE_COUNT:
            // The count follows the same universe as the walk.
            return selectedOnly ? intptr_t(GetSelectedRows().size()) : intptr_t(GetRowCount());
        default:
            return 0;
    }
}

EIDSourceWindow CFlockView::GetReaderSource() {
    EIDSourceWindow source{};
    source.window = GetFrame();
    source.context = this;
    // The captureless lambda becomes a plain function pointer, and context carries the view back.
    source.send = [](void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
        return static_cast<CFlockView*>(context)->OnReaderMessage(message, wParam, lParam);
    };
    return source;
}

bool CFlockView::CanUploadToReader() const {
    const CEIDReaderManager* reader = CvlGetReaderManager();
    // Upload is offered only when there is a reader manager, a document, and the reader supports
    // the upload mode.
    return reader && GetCore() && (reader->GetSupportedModes() & EID_MODE_UPLOAD);
}

void CFlockView::OnUploadToReader() {
    CEIDReaderManager* reader = CvlGetReaderManager();
    CSheepDoc* core = GetCore();
    if (!reader || !core) return;
    const EIDSourceWindow source = GetReaderSource();
    reader->UploadToReader(&source, core->GetDocumentDual());
    // The transfer page that was set through WM_EIDTRANSFERPAGE during the upload is cleared once
    // it returns.
    reader->SetTransferPage(nullptr);
}

void CFlockView::OnDetails() {
    // The record view answers "Individual Records".
    if (wxWindow* top = wxTheApp->GetTopWindow()) {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(ID_VIEW_SHEEP));
        event.SetEventObject(top);
        // The command is posted rather than processed, so it runs after the current handler has
        // returned.
        top->GetEventHandler()->AddPendingEvent(event);
    }
}

void CFlockView::OnUpdate(CDocView* sender, uint32_t hint, CObject* hintObject) {
    // A current-animal hint without the address flag selects that animal's row before the base
    // update runs.
    if ((hint & HINT_CURRENT) && !(hint & HINT_ADDRESS) && hintObject)
        ShowSheep(static_cast<CSheep*>(hintObject));
    CBaseListView::OnUpdate(sender, hint, hintObject);
}

void CFlockView::ShowSheep(CSheep* sheep) {
    long row = FindRow(sheep);
    if (row < 0) {
        // When the animal is hidden, No leaves the list and the criteria as they were.
        if (CvlMessageBox(IDS_NOT_VISIBLE, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        if (CSheepDoc* core = GetCore()) {
            CCriteria& criteria = core->GetExtractionCriteria();
            // The criteria are widened to every animal, of both sexes and every age.
            criteria.m_nType = CRITERIA_ALL;
            criteria.m_bRams = criteria.m_bEwes = TRUE;
            criteria.m_bAdults = criteria.m_bShearlings = criteria.m_bLambs = TRUE;
            // The filter bar shows them.
            SendToMainWindow(CVL_EVT_UPDATE_FILTER_BAR, 0, &criteria);
        }
        FillList();
        row = FindRow(sheep);
        // An animal that is still not listed, for example one outside the document, leaves the
        // selection unchanged.
        if (row < 0) return;
    }
    SelectOnly(row);
    if (m_list) m_list->RefreshItem(row);
}
