/*
 * Implements the record view: an MDI child frame holding a notebook of record pages for the
 * document's current animal, with its commands, report pane and automation surface. OnCreate
 * builds every page, adds the fixed ones and binds commands. RefreshPages runs on create, on
 * update, after delete and after Signet averages change; it adds or removes the lambing and
 * tupping pages by the animal's counts and reloads the selected page. Navigation goes through
 * m_navigator, and RunMove returns the focus to the text edit it came from. Edits pending on the
 * active page are committed on deactivation, copy and closing beside other views, and discarded
 * when their animal is deleted or gone.
 */
#include "document/reports/sheep_report.h"
#include "views/record_view.h"
#include "views/sheep_html_view.h"

#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "document/automation/window_automation.h"
#include "document/automation/windows_collection.h"
#include "document/breeding/ui/signet_averages_dlg.h"
#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "views/frame_site.h"
#include "views/image_acquisition.h"
#include "views/record_page.h"
#include "views/record_paste.h"
#include "views/sheep_document.h"
#include "views/view_windows.h"

namespace {
constexpr unsigned IDS_DELETE_ONE = 1020;
CVL_MESSAGE_HELP(IDS_DELETE_ONE);
// The context bar shown when the view is activated.
constexpr int kNavigatorBar = 0;
}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CSheepView, wxView);

CSpecialChildWnd::CSpecialChildWnd(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, MakeCaption(doc)) {}

// Used both at creation and when the document's file name changes.
wxString CSpecialChildWnd::MakeCaption(wxDocument* doc) {
    return doc->GetUserReadableName() + " : Record View";
}

// The acquisition works for this view; it is stopped on close and again in the destructor.
CSheepView::CSheepView() : m_pAcquisition(std::make_unique<CImageAcquisition>(*this)) {}

// In order: the view's windows close, any transfer stops, the view leaves the document's list, and
// the automation object is detached from the view before it is released.
CSheepView::~CSheepView() {
    CloseViewWindows(this);
    m_pAcquisition->Stop();
    if (CSheepDoc* core = GetCore()) core->RemoveView(this);
    if (m_pAutomation) {
        m_pAutomation->DetachView();
        m_pAutomation->ExternalRelease();
    }
}

CSheepDocument* CSheepView::GetSheepDocument() const {
    return dynamic_cast<CSheepDocument*>(GetDocument());
}

CSheepDoc* CSheepView::GetCore() const {
    CSheepDocument* doc = GetSheepDocument();
    return doc ? &doc->GetCore() : nullptr;
}

CSheep* CSheepView::GetCurrentSheep() const {
    // The document's index follows animals added and removed before it, even unannounced.
    CSheepDoc* core = GetCore();
    return core ? core->GetCurrentSheep() : nullptr;
}

bool CSheepView::OnCreate(wxDocument* doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    // The frame needs the application's MDI top window as its parent; without one, creation fails.
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp->GetTopWindow());
    if (!parent) return false;
    auto* frame = new CSpecialChildWnd(doc, this, parent);
    SetFrame(frame);
    m_pCanvas = new wxPanel(frame, wxID_ANY);
    m_pSheet = new wxNotebook(m_pCanvas, wxID_ANY);
    // Every page is built here, even those not yet in the sheet; pages this build lacks come back
    // null, which every later GetPage caller tests.
    for (int id = 0; id < PAGE_COUNT; ++id)
        m_pages[size_t(id)] = CreateRecordPage(RecordPageId(id), m_pSheet, this);
    for (RecordPageId id : kFixedRecordPages)
        if (CSheepViewPage* page = GetPage(id)) m_pSheet->AddPage(page, page->GetCaption());
    // GTK's notebook shows only visible pages: those out of the sheet wait hidden.
    for (RecordPageId id : {PAGE_LAMBING, PAGE_TUPPING})
        if (CSheepViewPage* page = GetPage(id)) page->Hide();
    // ChangeSelection sends no page events, so no page's activation handler runs for this first
    // choice.
    if (m_pSheet->GetPageCount() > 0) m_pSheet->ChangeSelection(0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pSheet, 1, wxEXPAND);
    m_pCanvas->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_pCanvas, 1, wxEXPAND);
    frame->SetSizer(frameSizer);

    m_pSheet->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CSheepView::OnPageChanging, this);
    m_pSheet->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSheepView::OnPageChanged, this);
    BindCommands();

    // Made before the view joins the document; the destructor detaches and releases it.
    m_pAutomation = new CWindowAutomation(this);
    if (CSheepDoc* core = GetCore()) {
        m_navigator.SetDocument(core);
        core->AddView(this);
    }
    // The first fill of the pages for the document's current animal.
    RefreshPages();
    frame->Layout();
    frame->Show();
    Activate(true);
    return true;
}

bool CSheepView::OnClose(bool deleteWindow) {
    // Closing one of several windows of a document leaves the document open.
    wxDocument* doc = GetDocument();
    if (doc && doc->GetViewsVector().size() > 1) {
        CommitPendingEdit();
    } else if (!wxView::OnClose(deleteWindow)) {
        return false;
    }
    // A transfer still running is cancelled; its picture is not added.
    m_pAcquisition->Stop();
    Activate(false);
    return true;
}

void CSheepView::OnChangeFilename() {
    if (wxWindow* frame = GetFrame()) frame->SetLabel(CSpecialChildWnd::MakeCaption(GetDocument()));
}

void CSheepView::OnActivateView(bool activate, wxView*, wxView*) {
    if (!activate) {
        // The focus-out of the control may come only after the other view has read the animal.
        CommitPendingEdit();
        return;
    }
    if (IViewFrameSite* site = GetViewFrameSite()) {
        CSheepDoc* core = GetCore();
        // With no document the bar shows a total of 0 and current record -1.
        site->SetRecordTotal(core ? core->GetSheepCount() : 0);
        site->SetCurrentRecord(core ? core->GetCurrentIndex() : -1);
        site->ShowContextBar(kNavigatorBar);
    }
}

// The hint arguments are ignored: every update commits or drops the pending edit and refreshes the
// whole view.
void CSheepView::OnUpdate(CDocView*, uint32_t, CObject*) {
    CSheepDoc* core = GetCore();
    CSheepViewPage* page = GetActivePage();
    if (core && page) {
        // Whatever another view or a script changed, the page is about to load again: the edit
        // still pending belongs to the animal shown, unless that animal has left the document.
        CSheep* shown = page->GetShownSheep();
        if (shown && shown->GetDocument() == core)
            page->CommitPendingEdits();
        else
            page->DiscardPendingEdits();
        // A move made elsewhere is not the user's next move.
        if (shown != core->GetCurrentSheep()) m_navigator.ClearVeto();
    }
    RefreshPages();
}

CSheepViewPage* CSheepView::GetActivePage() const {
    if (!m_pSheet) return nullptr;
    const int selection = m_pSheet->GetSelection();
    // Every page added to the sheet is a CSheepViewPage, so the static cast holds.
    return selection == wxNOT_FOUND ? nullptr : static_cast<CSheepViewPage*>(m_pSheet->GetPage(size_t(selection)));
}

std::vector<RecordPageId> CSheepView::GetTabs() const {
    std::vector<RecordPageId> tabs;
    if (!m_pSheet) return tabs;
    for (size_t i = 0; i < m_pSheet->GetPageCount(); ++i)
        tabs.push_back(static_cast<CSheepViewPage*>(m_pSheet->GetPage(i))->GetPageId());
    return tabs;
}

bool CSheepView::ActivatePage(RecordPageId id) {
    const std::vector<RecordPageId> tabs = GetTabs();
    const auto it = std::find(tabs.begin(), tabs.end(), id);
    // False for a page not in the sheet at present, such as the lambing page of an animal with no
    // lambings.
    if (it == tabs.end()) return false;
    m_pSheet->ChangeSelection(size_t(it - tabs.begin()));
    // ChangeSelection sends no events: leave and enter as the sheet's own change does.
    return true;
}

void CSheepView::RefreshPages() {
    CSheepDoc* core = GetCore();
    if (!core || !m_pSheet) return;
    m_nCurrent = core->GetCurrentIndex();
    CSheep* sheep = GetCurrentSheep();
    // Animals added or deleted change the total as much as a move changes the current record.
    if (IViewFrameSite* site = GetViewFrameSite(); site && GetDocumentManager() &&
                                                   GetDocumentManager()->GetCurrentView() == this) {
        site->SetRecordTotal(core->GetSheepCount());
        site->SetCurrentRecord(m_nCurrent);
    }

    // Makes OnPageChanging and OnPageChanged ignore the events the sheet sends while pages are
    // added and removed.
    m_bRefreshing = true;
    std::vector<RecordPageId> tabs = GetTabs();
    // Only pages this build has can come and go.
    std::vector<RecordPageId> known = tabs;
    for (RecordPageId id : {PAGE_LAMBING, PAGE_TUPPING})
        if (!GetPage(id)) known.push_back(id);
    const auto changes = PlanAttachedPages(known, sheep && sheep->GetLambingCount() > 0,
                                           sheep && sheep->GetTuppingCount() > 0);
    for (const PageSetChange& change : changes) {
        CSheepViewPage* page = GetPage(change.page);
        if (!page) continue;
        if (change.append) {
            page->Show();
            m_pSheet->AddPage(page, page->GetCaption(), false);
        } else {
            // The position is looked up again for each removal, because an earlier removal shifts
            // the indices.
            const auto current = GetTabs();
            const auto it = std::find(current.begin(), current.end(), change.page);
            if (it != current.end()) {
                // Written before the page leaves the sheet, so edits made on it are kept.
                page->CommitPendingEdits();
                m_pSheet->RemovePage(size_t(it - current.begin()));
                page->Hide();
            }
        }
    }
    m_bRefreshing = false;
    // Once the set of pages is settled, only the selected page loads the animal.
    if (CSheepViewPage* page = GetActivePage()) page->ShowSheep(sheep);
}

void CSheepView::OnPageChanging(wxBookCtrlEvent& event) {
    // Skipped first so the notebook's own handling always goes on, whatever this handler does.
    event.Skip();
    if (m_bRefreshing) return;
    const int old = event.GetOldSelection();
    if (old != wxNOT_FOUND && size_t(old) < m_pSheet->GetPageCount())
        static_cast<CSheepViewPage*>(m_pSheet->GetPage(size_t(old)))->OnPageDeactivated();
}

void CSheepView::OnPageChanged(wxBookCtrlEvent& event) {
    event.Skip();
    if (m_bRefreshing) return;
    if (CSheepViewPage* page = GetActivePage()) page->OnPageActivated();
}

void CSheepView::CommitPendingEdit() {
    if (CSheepViewPage* page = GetActivePage()) page->CommitPendingEdits();
}

template <class Move>
bool CSheepView::RunMove(Move move) {
    // Read before the move; after a successful move, an edit of this view that is still visible
    // and enabled gets the focus back with its whole text selected, ready to be typed over.
    wxWindow* focus = wxWindow::FindFocus();
    const bool moved = move();
    if (moved) {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(focus); edit && m_pCanvas && m_pCanvas->IsDescendant(edit) &&
                                                            edit->IsShownOnScreen() && edit->IsEnabled()) {
            edit->SetFocus();
            edit->SelectAll();
            edit->ShowPosition(edit->GetInsertionPoint());
        }
    }
    return moved;
}

bool CSheepView::OnNavigate(int command) {
    return RunMove([&] { return m_navigator.MoveByCommand(command); });
}

bool CSheepView::MoveToSheep(int index) {
    return RunMove([&] { return m_navigator.MoveToSheep(index); });
}

bool CSheepView::OnGoBack() {
    return RunMove([&] { return m_navigator.GoBack(); });
}

bool CSheepView::OnGoForward() {
    return RunMove([&] { return m_navigator.GoForward(); });
}

bool CSheepView::GoToSheep(const WString& tattoo, int32_t sex) {
    // Not run through RunMove, so the focus is left where the move puts it.
    return m_navigator.GoToSheep(tattoo, sex);
}

void CSheepView::OnDelete() {
    CSheepDoc* core = GetCore();
    CSheep* sheep = GetCurrentSheep();
    if (!core || !sheep) return;
    // Only a Yes answer deletes the animal.
    if (CvlMessageBox(IDS_DELETE_ONE, {sheep->GetTattoo()}, MB_YESNO | MB_ICONQUESTION | MB_HELP) != IDYES) return;
    // The edit pending on the animal goes with it.
    if (CSheepViewPage* page = GetActivePage()) page->DiscardPendingEdits();
    core->DeleteSheep(core->GetCurrentIndex());
    RefreshPages();
}

std::vector<uint8_t> CSheepView::BuildClipboardBlock() const {
    CSheepDoc* core = GetCore();
    CSheep* sheep = GetCurrentSheep();
    if (!core || !sheep) return {};
    // A block holding the one current animal under the document's title; empty with no document or
    // animal.
    return BuildSheepBlock(core->GetTitle(), {sheep});
}

void CSheepView::OnEditCopy() {
    if (!CanActOnSheep()) return;
    // Written first so the copy carries the edit.
    CommitPendingEdit();
    CopyBlockToClipboard(GetSheepClipboardFormat(), BuildClipboardBlock());
}

void CSheepView::OnSignetAverages() {
    CSheepDoc* core = GetCore();
    CSheep* sheep = GetCurrentSheep();
    if (!core || !sheep) return;
    CommitPendingEdit();
    if (!EditSignetAverages(*core, *sheep, GetFrame())) return;
    // Refreshed only when the dialog reports a change.
    RefreshPages();
}

void CSheepView::BindCommands() {
    for (int command : {ID_SHEEP_FIRST, ID_SHEEP_PREVIOUS, ID_SHEEP_NEXT, ID_SHEEP_LAST})
        Bind(
            wxEVT_MENU, [this, command](wxCommandEvent&) { OnNavigate(command); }, WxCommandId(command));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnGoBack(); }, WxCommandId(ID_GO_BACK));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnGoForward(); }, WxCommandId(ID_GO_FORWARD));
    // Goto and Add run the main window's dialogs once the pending edit is written.
    for (int command : {ID_SHEEP_GOTO, ID_SHEEP_ADD})
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent& event) {
                // When the commit is refused the event is not skipped, so the main window's
                // handler never runs.
                if (m_navigator.CommitBeforeMove()) event.Skip();
            },
            WxCommandId(command));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnDelete(); }, WxCommandId(ID_EDIT_DELETE_RECORDS));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnEditCopy(); }, WxCommandId(ID_EDIT_COPY));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (CSheepDoc* core = GetCore()) PasteRecords(*core);
        },
        WxCommandId(ID_EDIT_PASTE));
    BindSignetAveragesCommand(
        *this, [this] { return GetCore(); }, [this] { OnSignetAverages(); });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFileReport(); }, WxCommandId(ID_FILE_REPORT));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_pReport == nullptr); },
        WxCommandId(ID_FILE_REPORT));
    for (int id : {WxCommandId(ID_EDIT_DELETE_RECORDS), WxCommandId(ID_EDIT_COPY)})
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(CanActOnSheep()); }, id);
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(CanPasteRecords()); },
        WxCommandId(ID_EDIT_PASTE));
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); },
        WxCommandId(ID_EDIT_SELECT_ALL));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_pAcquisition->Start(); }, WxCommandId(ID_GET_IMAGE));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            // Needs a scanning device, an animal to act on and no transfer already running.
            event.Enable(CScanDeviceList::Get().Count() > 0 && CanActOnSheep() && !m_pAcquisition->IsRunning());
        },
        WxCommandId(ID_GET_IMAGE));
}

// ---- report ---------------------------------------------------------------------------------------

void CSheepView::OnFileReport() {
    CSheepDoc* core = GetCore();
    IViewFrameSite* site = GetViewFrameSite();
    // The preview pane needs the frame site to be a window; otherwise no report is made.
    auto* frame = dynamic_cast<wxWindow*>(site);
    if (!core || !frame || m_pReport) return;
    const WString text = Utf8ToW(BuildSheepReportXML(*core, GetCurrentSheep()));
    auto* report = new CSheepHtmlView(frame, text, [this](CSheepHtmlView* shown) { OnEndReport(shown); });
    // Closing the window while the report shows closes the report first.
    if (!site->ShowPreviewPane(report, [report] { report->OnCloseReport(); })) {
        // When the pane is refused, the report is destroyed and m_pReport stays null, so the
        // command stays enabled.
        report->Destroy();
        return;
    }
    m_pReport = report;
    // Going with the view, the pane gives the frame back without a word to the view.
    TieToView(this, report, [report] {
        if (IViewFrameSite* site = GetViewFrameSite()) site->EndPreviewPane();
        report->Destroy();
    });
    // The view steps back while the report covers it; OnEndReport activates it again.
    Activate(false);
    frame->Layout();
    frame->Refresh();
}

void CSheepView::OnEndReport(CSheepHtmlView* report) {
    if (IViewFrameSite* site = GetViewFrameSite()) site->EndPreviewPane();
    // Cleared only for the report this view still holds.
    if (report == m_pReport) m_pReport = nullptr;
    Activate(true);
    report->Destroy();
    // The status bar goes back to the idle message.
    CvlGetHost().SetMessageText(LoadCvlString(AFX_IDS_IDLEMESSAGE));
    if (wxWindow* frame = dynamic_cast<wxWindow*>(GetViewFrameSite())) frame->Refresh();
}

// ---- automation -----------------------------------------------------------------------------------

WString CSheepView::GetWindowText() {
    // The caption is only stored for automation; the frame's label is left unchanged.
    return m_strCaption;
}

void CSheepView::SetWindowText(const WString& text) {
    m_strCaption = text;
}

CWindowGeometry CSheepView::GetGeometry() {
    // Taken from the canvas only while the stored width is zero; after that the stored values are
    // returned, and the state is always reported as maximized.
    if (m_geometry.right == m_geometry.left && m_pCanvas) {
        const wxRect rect = m_pCanvas->GetRect();
        m_geometry.left = rect.x;
        m_geometry.top = rect.y;
        m_geometry.right = rect.x + rect.width;
        m_geometry.bottom = rect.y + rect.height;
    }
    m_geometry.state = WINDOW_STATE_MAXIMIZED;
    return m_geometry;
}

bool CSheepView::SetGeometry(const CWindowGeometry& geometry) {
    // A tab of the tabbed document area can be neither restored nor minimized.
    if (geometry.state != WINDOW_STATE_MAXIMIZED) return false;
    m_geometry = geometry;
    return true;
}

bool CSheepView::IsVisible() {
    return m_pCanvas && m_pCanvas->IsShown();
}

void CSheepView::Show(bool show) {
    if (m_pCanvas) m_pCanvas->Show(show);
}

LONG CSheepView::GetIndex() {
    const std::vector<CSheepView*> views = GetRecordViewsInWindowOrder();
    const auto it = std::find(views.begin(), views.end(), this);
    // One-based: the active record window is 1, and 0 means this view is not in the list.
    return it == views.end() ? 0 : LONG(it - views.begin()) + 1;
}

void CSheepView::ActivateWindow() {
    if (auto* child = dynamic_cast<wxMDIChildFrame*>(GetFrame())) child->Activate();
    Activate(true);
}

CPageSetup* CSheepView::GetPageSetup() {
    CSheepDoc* core = GetCore();
    return core ? core->GetPageSetup(this) : nullptr;
}

std::vector<CSheepView*> GetRecordViewsInWindowOrder() {
    std::vector<CSheepView*> views;
    auto* top = wxTheApp ? dynamic_cast<wxMDIParentFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    if (!top) return views;
    std::vector<wxMDIChildFrame*> frames;
    const auto collect = [&frames](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren())
            if (auto* frame = dynamic_cast<wxMDIChildFrame*>(child); frame && !frame->IsBeingDeleted())
                frames.push_back(frame);
    };
    if (top->GetClientWindow()) collect(top->GetClientWindow());
    // When the client window holds no child frames, the top frame's own children are searched
    // instead.
    if (frames.empty()) collect(top);
    const auto active = std::find(frames.begin(), frames.end(), top->GetActiveChild());
    // The active child goes first, the rest keep their order: for frames A, B, C with B active,
    // the order becomes B, C, A.
    if (active != frames.end()) std::rotate(frames.begin(), active, frames.end());
    for (wxMDIChildFrame* frame : frames)
        if (auto* docFrame = dynamic_cast<wxDocChildFrameAnyBase*>(frame))
            if (auto* view = dynamic_cast<CSheepView*>(docFrame->GetView())) views.push_back(view);
    return views;
}

namespace {
class CRecordWindowList final : public IOpenWindows {
public:
    // The list is rebuilt on each call, so counts follow the windows open now; GetWindowAt's index
    // is zero-based, unlike GetIndex.
    LONG GetWindowCount() override { return LONG(GetRecordViewsInWindowOrder().size()); }
    CCmdTarget* GetWindowAt(LONG index) override {
        const std::vector<CSheepView*> views = GetRecordViewsInWindowOrder();
        return index >= 0 && size_t(index) < views.size() ? views[size_t(index)]->GetAutomation() : nullptr;
    }
};
}  // namespace

IOpenWindows& GetRecordWindowList() {
    // One list, shared by every caller and built on first use.
    static CRecordWindowList list;
    return list;
}
