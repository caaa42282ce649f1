/*
 * Builds the main window's dockable wxAUI toolbars and answers the commands that they and the
 * menus send. The constructor creates the Standard, Record Navigator, Record Filter and Reporting
 * bars, binds its handlers on the frame, and restores the saved layout. It hides the three context
 * bars until ShowContextBar shows the one for the active view's kind. The filter controls edit the
 * active document's extraction criteria and redraw its views; the reporting controls are refilled
 * from the breed plug-in and drive the active report view; the Reports menu and type list are
 * rebuilt at idle time whenever m_strReportsFor no longer matches the active document.
 */
#include "shell/frame_bars.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/cshelp.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/dcmemory.h>
#include <wx/docmdi.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "abi/breed_abi.h"
#include "document/breeding/ui/breeding_pages.h"
#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/reader_manager.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/properties_sheet.h"
#include "document/core/ui/sheep_dialogs_wx.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "document/exchange/ui/sync_wizard.h"
#include "document/settings/bar_rules.h"
#include "document/settings/ui/options_pages.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "records/address.h"
#include "records/criteria.h"
#include "records/sheep.h"
#include "shell/customize_toolbar_dlg.h"
#include "views/bar_messages.h"
#include "views/base_list_view.h"
#include "views/file_commands.h"
#include "views/frame_site.h"
#include "views/report_view.h"
#include "views/sheep_document.h"
#include "views/view_options.h"

namespace {

// Base pixel widths: the zoom box and date picker are made 40 wider than theirs, the year edit 20
// narrower, and the type choice grows past its width when its longest kind needs it.
constexpr int kZoomWidth = 60;
constexpr int kTypeWidth = 105;
constexpr int kDateWidth = 85;
constexpr int kSeparatorWidth = 12;

// One row per toolbar command; the tip is also the tooltip and the name in the Customize dialog,
// and an empty art id means the letter is always drawn.
struct CCommandText {
    int command;
    const char* label;
    const char* tip;
    const char* letter;  // drawn on the button when the theme has no image for it
    const char* art;
};

const CCommandText kCommandTexts[] = {
    {ID_FILE_NEW, "New", "New", "N", wxART_NEW},
    {ID_FILE_OPEN, "Open", "Open", "O", wxART_FILE_OPEN},
    {ID_FILE_SAVE, "Save", "Save", "S", wxART_FILE_SAVE},
    {ID_FILE_PRINT, "Print", "Print", "P", wxART_PRINT},
    {ID_FILE_PRINT_PREVIEW, "Print Preview", "Print Preview", "V", wxART_FIND},
    {ID_EDIT_CUT, "Cut", "Cut", "X", wxART_CUT},
    {ID_EDIT_COPY, "Copy", "Copy", "C", wxART_COPY},
    {ID_EDIT_PASTE, "Paste", "Paste", "P", wxART_PASTE},
    {ID_CONTEXT_HELP, "Help", "Help", "?", wxART_HELP},
    {ID_SHEEP_GOTO, "Goto Dedov", "Goto Dedov", "G", wxART_FIND},
    {ID_SHEEP_ADD, "Add Dedov", "Add Dedov", "+", wxART_PLUS},
    {ID_SHEEP_FIRST, "First", "First Dedov", "|<", wxART_GOTO_FIRST},
    {ID_SHEEP_PREVIOUS, "Previous", "Previous Dedov", "<", wxART_GO_BACK},
    {ID_SHEEP_NEXT, "Next", "Next Dedov", ">", wxART_GO_FORWARD},
    {ID_SHEEP_LAST, "Last", "Last Dedov", ">|", wxART_GOTO_LAST},
    {ID_GO_BACK, "Go Back", "Go Back", "<<", wxART_GO_BACK},
    {ID_GO_FORWARD, "Go Forward", "Go Forward", ">>", wxART_GO_FORWARD},
    {ID_FILTER_RAMS, "Rams", "Rams", "R", ""},
    {ID_FILTER_EWES, "Ewes", "Ewes", "E", ""},
    {ID_FILTER_ADULTS, "Adults", "Adults", "A", ""},
    {ID_FILTER_SHEARLINGS, "Shearlings", "Shearlings", "S", ""},
    {ID_FILTER_LAMBS, "Lambs", "Lambs", "L", ""},
    {ID_EID_DOWNLOAD, "Download EIDs", "Download EIDs", "D", wxART_GO_DOWN},
    {ID_EID_UPLOAD, "Upload EIDs", "Upload EIDs", "U", wxART_GO_UP},
};

// A command matches in either its document form or its wx form, so callers holding either get the
// same row. An unknown command gets a row of empty texts, which gives an unnamed button with a
// blank letter bitmap.
const CCommandText& TextOf(int command) {
    for (const auto& text : kCommandTexts)
        if (text.command == command || WxCommandId(text.command) == command) return text;
    static const CCommandText none{0, "", "", "", ""};
    return none;
}

// Black text in the smaller GUI font on white, centred by halving the spare room: text 10 wide and
// 13 high is drawn at (3,1).
wxBitmap LetterBitmap(const wxString& letter) {
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller());
    dc.SetTextForeground(*wxBLACK);
    const wxSize extent = dc.GetTextExtent(letter);
    dc.DrawText(letter, (16 - extent.x) / 2, (16 - extent.y) / 2);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The theme's image at toolbar size, or the letter when the row has no art id or the theme gives
// no usable bitmap.
wxBitmap ButtonBitmap(const CCommandText& text) {
    if (*text.art) {
        wxBitmap art = wxArtProvider::GetBitmap(text.art, wxART_TOOLBAR, wxSize(16, 16));
        if (art.IsOk()) return art;
    }
    return LetterBitmap(text.letter);
}

// The tool gets the command's wx id, so the frame handlers bound in BindCommands through the same
// conversion receive its clicks and update events.
void AddButton(wxAuiToolBar* bar, int command, wxItemKind kind = wxITEM_NORMAL) {
    const CCommandText& text = TextOf(command);
    bar->AddTool(WxCommandId(command), text.label, ButtonBitmap(text), text.tip, kind);
}

// The documents commands the main window answers; the rest come with their own dialogs and sheets.
const int kAnsweredCommands[] = {
    ID_FILTER_RAMS,        ID_FILTER_EWES,        ID_FILTER_ADULTS,  ID_FILTER_SHEARLINGS, ID_FILTER_LAMBS,
    ID_SHEEP_FIRST,        ID_SHEEP_NEXT,         ID_SHEEP_PREVIOUS, ID_SHEEP_LAST,        ID_GO_BACK,
    ID_GO_FORWARD,         ID_SHEEP_ADD,          ID_SHEEP_GOTO,     ID_FILE_IMPORT,       ID_FILE_EXPORT,
    ID_OPERATIONS_TUPPING, ID_OPERATIONS_LAMBING, ID_OPTIONS_FARM,   ID_OPTIONS_EVENTS,    ID_FILE_PROPERTIES,
    ID_FILE_UPLOAD,        ID_EID_DOWNLOAD};
// These get only an update handler that keeps them disabled; no click handler is bound for them.
const int kWaitingCommands[] = {ID_SHEEP_SIGNET, ID_EID_UPLOAD};

// The reader's download wizard; a flock it changed is marked and redrawn.
void RunReaderDownload(wxWindow* frame, CSheepDoc& core) {
    // Without a reader manager the command does nothing.
    CEIDReaderManager* reader = CvlGetReaderManager();
    if (!reader) return;
    // No animals to hand out; the transfer page goes to the manager, which tells it of the port's removal.
    EIDSourceWindow source{frame, reader, nullptr};
    // The callback handles only the transfer-page message, handing the page in lParam to the
    // reader manager passed as its context; every other message is answered with 0.
    source.send = [](void* context, uint32_t message, uintptr_t, intptr_t lParam) -> intptr_t {
        if (message == WM_EIDTRANSFERPAGE)
            static_cast<CEIDReaderManager*>(context)->SetTransferPage(
                reinterpret_cast<const EIDTransferPage*>(lParam));
        return 0;
    };
    const bool changed = reader->DownloadFromReader(&source, core.GetDocumentDual());
    // The manager's transfer page is cleared once the download returns, whatever its result.
    reader->SetTransferPage(nullptr);
    // When the reader made no change, the document is neither marked modified nor redrawn.
    if (!changed) return;
    core.SetModifiedFlag(true);
    core.UpdateAllViews(nullptr);
}

}  // namespace

// The tooltip setting defaults to on when the registry holds none. When the frame is an MDI
// parent, its client window becomes the centre pane, so the bars dock around the documents. The
// bars are created before BindCommands, whose handlers bind on their controls, and tooltips are
// applied only once every bar exists.
CFrameBars::CFrameBars(wxFrame* frame, wxDocManager* manager, wxMenu* reportsMenu)
    : m_pFrame(frame), m_pManager(manager), m_pReportsMenu(reportsMenu) {
    m_bTooltips = CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Tooltips", 1) != 0;
    m_manager.SetManagedWindow(frame);
    if (auto* mdi = wxDynamicCast(frame, wxMDIParentFrame); mdi && mdi->GetClientWindow())
        m_manager.AddPane(mdi->GetClientWindow(), wxAuiPaneInfo().Name("documents").CenterPane());
    CreateStandardBar();
    CreateNavigatorBar();
    CreateFilterBar();
    CreateReportingBar();
    BindCommands();
    // The filter bar starts from default criteria, before any document is open.
    ShowCriteria(CCriteria());
    SetTooltips(m_bTooltips);
    // The saved layout is restored first, and the context bars are hidden after it, whatever it
    // recorded.
    LoadState();
    // The bars of a kind of view show with that view.
    for (int id : {ID_BAR_NAVIGATOR, ID_BAR_FILTER, ID_BAR_REPORTING})
        m_manager.GetPane(m_pFrame->FindWindow(WxCommandId(id))).Hide();
    m_manager.Update();
}

CFrameBars::~CFrameBars() {
    // The manager is detached from the frame before it is destroyed, as wxAuiManager requires.
    m_manager.UnInit();
}

// The bar's window id becomes the wx form of its command, which is how IsBarShown, ShowBar,
// ShowContextBar and GetShowMeBar find it with FindWindow; m_bars keeps it for SetTooltips and
// LoadState. Standard sits alone in row 0, while Navigator, Reporting and Filter share row 1 at
// positions 0, 1 and 2.
void CFrameBars::AddBar(wxWindow* bar, int id, const wxString& name, const wxString& title, int row,
                        int position) {
    bar->SetId(WxCommandId(id));
    m_bars.push_back(bar);
    // A button's prompt goes to the status bar while the pointer rests on it.
    if (auto* tools = dynamic_cast<wxAuiToolBar*>(bar)) {
        tools->Bind(wxEVT_MOTION, [this, tools](wxMouseEvent& event) {
            // Skip keeps the toolbar's own hover handling; no tool under the pointer, or a tool
            // with an empty prompt, clears the status text.
            event.Skip();
            wxAuiToolBarItem* item = tools->FindToolByPosition(event.GetX(), event.GetY());
            const wxString prompt = item ? item->GetLongHelp() : wxString();
            if (prompt.empty())
                m_pFrame->DoGiveHelp(wxEmptyString, false);
            else
                m_pFrame->DoGiveHelp(prompt, true);
        });
        tools->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
            event.Skip();
            m_pFrame->DoGiveHelp(wxEmptyString, false);
        });
    }
    m_manager.AddPane(bar, wxAuiPaneInfo()
                               .Name(name)
                               .Caption(title)
                               .ToolbarPane()
                               .Top()
                               .Row(row)
                               .Position(position)
                               .LeftDockable()
                               .RightDockable()
                               .BottomDockable());
}

// The zoom box is made once with its fixed entries and lives as long as the bar; the layout starts
// as kStandardLayout until the user customizes it.
void CFrameBars::CreateStandardBar() {
    auto* bar = new wxAuiToolBar(m_pFrame, WxCommandId(ID_BAR_STANDARD), wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    const wxString sizes[] = {"25%", "50%", "75%", "100%", "200%"};
    m_pZoom = new wxComboBox(bar, WxCommandId(ID_ZOOM_BOX), wxEmptyString, wxDefaultPosition,
                             wxSize(kZoomWidth + 40, -1), WXSIZEOF(sizes), sizes, wxCB_DROPDOWN);
    m_pZoom->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_pStandard = bar;
    m_standardLayout.assign(kStandardLayout.begin(), kStandardLayout.end());
    FillStandardBar();
    AddBar(bar, ID_BAR_STANDARD, "Standard", "Standard", 0, 0);
}

// Every tool is removed and the bar rebuilt from m_standardLayout: kSeparator gives a separator,
// the zoom id gives the zoom box, and any other command gives a button. Realize is needed after
// the tools change for the bar to lay them out.
void CFrameBars::FillStandardBar() {
    m_pStandard->ClearTools();
    // The zoom box outlives the tools: it stays a child of the bar, hidden while off it.
    bool zoom = false;
    for (int command : m_standardLayout) {
        if (command == CToolbarLayout::kSeparator) {
            m_pStandard->AddSeparator();
        } else if (command == ID_ZOOM_BOX) {
            m_pStandard->AddControl(m_pZoom, "Zoom");
            zoom = true;
        } else {
            AddButton(m_pStandard, command);
        }
    }
    m_pZoom->Show(zoom);
    m_pStandard->Realize();
}

// The pane is given the bar's new best size; without it, the docked pane would keep the size of
// the old layout. The IsOk test skips a bar that the manager does not hold as a pane.
void CFrameBars::SetStandardLayout(const std::vector<int>& layout) {
    m_standardLayout = layout;
    FillStandardBar();
    wxAuiPaneInfo& pane = m_manager.GetPane(m_pStandard);
    if (pane.IsOk()) pane.BestSize(m_pStandard->GetBestSize());
    m_manager.Update();
}

// These are the names the Customize dialog lists; separators and the zoom box have no row in the
// command table.
wxString CFrameBars::GetButtonText(int command) {
    if (command == CToolbarLayout::kSeparator) return "Separator";
    if (command == ID_ZOOM_BOX) return "Zoom";
    return TextOf(command).tip;
}

// The dialog gets the current layout and a callback that applies each change at once through
// SetStandardLayout. Its help callback writes the bar's help id as decimal text into the bar's
// help text and asks the global help provider to show it; with no provider nothing happens.
void CFrameBars::OnCustomize() {
    CCustomizeToolbarDlg dialog(
        m_pFrame, m_standardLayout, [](int command) { return GetButtonText(command); },
        [this](const std::vector<int>& layout) { SetStandardLayout(layout); },
        [this] {
            if (wxHelpProvider* provider = wxHelpProvider::Get()) {
                m_pStandard->SetHelpText(wxString::Format("%u", CvlCommandHelpId(ID_BAR_STANDARD)));
                provider->ShowHelp(m_pStandard);
            }
        });
    CvlRunModal(dialog);
}

// Index 0 is the Standard bar, 1 the Record Filter, 2 the Record Navigator; any other index, or a
// window that is not a toolbar, gives null.
wxAuiToolBar* CFrameBars::GetShowMeBar(int bar) const {
    const int ids[] = {ID_BAR_STANDARD, ID_BAR_FILTER, ID_BAR_NAVIGATOR};
    if (bar < 0 || bar >= int(WXSIZEOF(ids))) return nullptr;
    return dynamic_cast<wxAuiToolBar*>(m_pFrame->FindWindow(WxCommandId(ids[bar])));
}

void CFrameBars::CreateNavigatorBar() {
    auto* bar = new wxAuiToolBar(m_pFrame, WxCommandId(ID_BAR_NAVIGATOR), wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    for (int command : {ID_SHEEP_FIRST, ID_SHEEP_PREVIOUS, ID_SHEEP_NEXT, ID_SHEEP_LAST})
        AddButton(bar, command);
    bar->AddSeparator();
    for (int command : {ID_GO_BACK, ID_GO_FORWARD}) AddButton(bar, command);
    bar->Realize();
    AddBar(bar, ID_BAR_NAVIGATOR, "Record Navigator", "Record Navigator", 1, 0);
}

void CFrameBars::CreateFilterBar() {
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    auto* bar = new wxAuiToolBar(m_pFrame, WxCommandId(ID_BAR_FILTER), wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    // The five filters are check tools, so their checked state comes from OnUpdateDocCommand.
    AddButton(bar, ID_FILTER_RAMS, wxITEM_CHECK);
    AddButton(bar, ID_FILTER_EWES, wxITEM_CHECK);
    bar->AddSeparator();
    AddButton(bar, ID_FILTER_ADULTS, wxITEM_CHECK);
    AddButton(bar, ID_FILTER_SHEARLINGS, wxITEM_CHECK);
    AddButton(bar, ID_FILTER_LAMBS, wxITEM_CHECK);
    bar->AddSeparator();

    m_pType = new wxChoice(bar, WxCommandId(ID_EXTRACT_TYPE), wxDefaultPosition, wxSize(kTypeWidth, -1));
    m_pType->SetFont(font);
    for (const char16_t* kind : kExtractionKinds) m_pType->Append(ToWx(kind));
    // Wide enough for the longest kind beside the drop-down arrow of this desktop's theme.
    m_pType->SetMinSize(wxSize(std::max(kTypeWidth, m_pType->GetBestSize().x), -1));
    m_pType->SetSize(m_pType->GetMinSize().x, -1);
    bar->AddControl(m_pType, "Extract Type");
    bar->AddSpacer(kSeparatorWidth);

    // The date picker, or the year with its spin, in one place.
    m_pDateArea =
        new wxControl(bar, WxCommandId(ID_DATE_AREA), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_pDate =
        new wxDatePickerCtrl(m_pDateArea, WxCommandId(ID_EXTRACT_DATE), wxDefaultDateTime, wxDefaultPosition,
                             wxSize(kDateWidth + 40, -1), wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    m_pDate->SetFont(font);
    m_pYear =
        new wxTextCtrl(m_pDateArea, WxCommandId(ID_EXTRACT_YEAR), wxEmptyString, wxDefaultPosition,
                       wxSize(kDateWidth - 20, -1), wxTE_PROCESS_ENTER, wxTextValidator(wxFILTER_DIGITS));
    m_pYear->SetFont(font);
    m_pSpin = new wxSpinButton(m_pDateArea, WxCommandId(ID_YEAR_SPIN), wxDefaultPosition, wxDefaultSize,
                               wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // The spin runs from kFirstSpinYear to GetLastSpinYear, and ShowCriteria moves it only to
    // years inside that range.
    m_pSpin->SetRange(kFirstSpinYear, GetLastSpinYear());
    m_pSpin->SetMinSize(m_pSpin->GetBestSize());
    sizer->Add(m_pDate, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(m_pYear, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(m_pSpin, 0, wxALIGN_CENTER_VERTICAL);
    m_pDateArea->SetSizer(sizer);
    // One of the two shows at a time: the area is as wide as the wider of them.
    const wxSize dateSize = m_pDate->GetBestSize();
    const wxSize yearSize = m_pYear->GetBestSize();
    const wxSize spinSize = m_pSpin->GetBestSize();
    // The area's size is fixed from the best sizes: a picker 125 wide beside an edit 65 wide and a
    // spin 18 wide gives 125, the wider of 125 and 83, and the height is the tallest of the three;
    // making that the minimum keeps the bar from shrinking it.
    m_pDateArea->SetSize(wxSize(std::max(dateSize.x, yearSize.x + spinSize.x),
                                std::max({dateSize.y, yearSize.y, spinSize.y})));
    m_pDateArea->SetMinSize(m_pDateArea->GetSize());
    bar->AddControl(m_pDateArea, "Extraction Date");

    AddButton(bar, ID_EID_DOWNLOAD);
    AddButton(bar, ID_EID_UPLOAD);
    bar->Realize();
    AddBar(bar, ID_BAR_FILTER, "Record Filter", "Record Filter", 1, 2);

    m_pType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnTypeChanged(); });
    // Enter posts ID_YEAR_ENTER to the frame's queue instead of acting at once; the frame binding
    // for that id calls OnYearEntered.
    m_pYear->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        wxCommandEvent command(wxEVT_MENU, WxCommandId(ID_YEAR_ENTER));
        command.SetEventObject(m_pFrame);
        m_pFrame->GetEventHandler()->AddPendingEvent(command);
    });
    m_pYear->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets the focus change finish; the year is read afterwards through CallAfter.
        event.Skip();
        CallAfter([this] { OnYearEntered(); });
    });
    m_pDate->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { OnDateChanged(); });
    // OnSpin gets the position less the step, together with the step's sign; when it refuses,
    // vetoing the event keeps the spin at its old value.
    const auto spin = [this](wxSpinEvent& event, int delta) {
        if (!OnSpin(event.GetPosition() - delta, delta)) event.Veto();
    };
    m_pSpin->Bind(wxEVT_SPIN_UP, [spin](wxSpinEvent& event) { spin(event, 1); });
    m_pSpin->Bind(wxEVT_SPIN_DOWN, [spin](wxSpinEvent& event) { spin(event, -1); });
}

void CFrameBars::CreateReportingBar() {
    auto* bar = new wxAuiToolBar(m_pFrame, WxCommandId(ID_BAR_REPORTING), wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    // The type entries carry the report id as client data; the year and selection lists are filled
    // by PrepareReportLists.
    m_pReportType = new wxChoice(bar, WxCommandId(ID_REPORT_TYPE), wxDefaultPosition, wxSize(150, -1));
    m_pReportYear = new wxChoice(bar, WxCommandId(ID_REPORT_YEAR), wxDefaultPosition, wxSize(80, -1));
    m_pReportSex = new wxChoice(bar, WxCommandId(ID_REPORT_SEX), wxDefaultPosition, wxSize(120, -1));
    bar->AddControl(m_pReportType, "Report");
    bar->AddControl(m_pReportYear, "Year");
    bar->AddControl(m_pReportSex, "Selection");
    bar->Realize();
    AddBar(bar, ID_BAR_REPORTING, "Reporting", "Reporting", 1, 1);
    m_pReportType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnReportTypeChanged(); });
    m_pReportYear->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnReportYearChanged(); });
    m_pReportSex->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnReportSexChanged(); });
}

// The menu is emptied by destroying its first item until none is left; with no Reports menu, only
// the type list is cleared.
void CFrameBars::ResetReportList() {
    ResetReportTypes();
    if (m_pReportsMenu)
        while (m_pReportsMenu->GetMenuItemCount() > 0)
            m_pReportsMenu->Destroy(m_pReportsMenu->FindItemByPosition(0));
}

// Called while the document builds its reports menu with this object as site. Report n gets
// command ID_REPORT_BASE + n, so report 3 gets ID_REPORT_BASE + 3; a report whose command would
// pass ID_REPORT_LAST still gets a type entry but no menu item.
void CFrameBars::AddReport(const WString& name, int reportId) {
    AddReportType(name, reportId);
    const int command = ID_REPORT_BASE + reportId;
    // The breed's definition of the report is its prompt in the status bar.
    WString prompt;
    if (CSheepDoc* core = GetActiveCore()) core->GetReportDefinition(reportId, prompt);
    if (m_pReportsMenu && command <= ID_REPORT_LAST)
        m_pReportsMenu->AppendCheckItem(WxCommandId(command), ToWx(name), ToWx(prompt));
}

// The key of the current report list: the document's address, 1 or 0 for whether its breed plug-in
// is loaded, and its breed text. The same document changing breed or loading its plug-in gives a
// new key, and so a rebuild at the next idle.
WString CFrameBars::ReportListSource(CSheepDoc& core) {
    return FormatW("%p|%d|", static_cast<void*>(&core), core.GetBreedPlugIn().IsLoaded() ? 1 : 0) +
           core.GetDocString(FARM_BREED);
}

void CFrameBars::RefreshReportList() {
    CSheepDoc* core = GetActiveCore();
    if (!core) return;
    // The key is stored first, so the next idle check finds the list current.
    m_strReportsFor = ReportListSource(*core);
    // The plug-in's list, with the chosen report kept.
    const int type = GetReportType();
    core->SetReportsMenuSite(this);
    core->BuildReportsMenu(true);
    // The type chosen before the rebuild is found again by its report id; if the new list lacks
    // it, nothing stays selected.
    for (unsigned i = 0; i < m_pReportType->GetCount(); ++i)
        if (int(reinterpret_cast<intptr_t>(m_pReportType->GetClientData(i))) == type)
            m_pReportType->SetSelection(int(i));
}

void CFrameBars::BindCommands() {
    m_pFrame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RunViewOptions(m_pFrame, GetActiveCore()); },
        WxCommandId(ID_VIEW_OPTIONS));
    m_pFrame->Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(GetActiveCore() != nullptr); },
        WxCommandId(ID_VIEW_OPTIONS));
    // The reports come from the active document's breed: the entries are made when that changes,
    // never while the menu opens (GTK sizes a menu before its open handlers run).
    m_pFrame->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (CSheepDoc* core = GetActiveCore(); core && ReportListSource(*core) != m_strReportsFor)
            RefreshReportList();
    });
    // One handler covers the whole range from ID_REPORT_BASE to ID_REPORT_LAST; an id less
    // ID_REPORT_BASE is the report type.
    m_pFrame->Bind(
        wxEVT_MENU, [this](wxCommandEvent& event) { OnReportCommand(CommandOfWxId(event.GetId())); },
        WxCommandId(ID_REPORT_BASE), WxCommandId(ID_REPORT_LAST));
    // A report entry is checked only while the active view is a report view showing that type.
    m_pFrame->Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            const int command = CommandOfWxId(event.GetId());
            auto* report = dynamic_cast<CReportView*>(GetActiveView());
            event.Enable(GetActiveCore() != nullptr);
            event.Check(report && report->GetReportType() == command - ID_REPORT_BASE);
        },
        WxCommandId(ID_REPORT_BASE), WxCommandId(ID_REPORT_LAST));
    for (int id : kAnsweredCommands) {
        m_pFrame->Bind(
            wxEVT_MENU, [this, id](wxCommandEvent&) { OnDocCommand(id); }, WxCommandId(id));
        m_pFrame->Bind(
            wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& event) { OnUpdateDocCommand(event, id); },
            WxCommandId(id));
    }
    // Their dialogs, sheets and the reader come with their own work; until then they stay grey.
    for (int id : kWaitingCommands)
        m_pFrame->Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, WxCommandId(id));
    // The four filter controls share one update handler: they are enabled only with a non-empty
    // flock while extraction is not greyed.
    for (int id : {ID_EXTRACT_TYPE, ID_EXTRACT_YEAR, ID_EXTRACT_DATE, ID_YEAR_SPIN})
        m_pFrame->Bind(wxEVT_UPDATE_UI, &CFrameBars::OnUpdateFilterControl, this, WxCommandId(id));
    m_pFrame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnYearEntered(); }, WxCommandId(ID_YEAR_ENTER));

    for (int id : {ID_BAR_STANDARD, ID_BAR_NAVIGATOR, ID_BAR_FILTER, ID_BAR_REPORTING}) {
        m_pFrame->Bind(
            wxEVT_MENU, [this, id](wxCommandEvent&) { ShowBar(id, !IsBarShown(id)); }, WxCommandId(id));
        m_pFrame->Bind(
            wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& event) { event.Check(IsBarShown(id)); },
            WxCommandId(id));
    }

    m_pFrame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnCustomize(); }, WxCommandId(ID_TOOLBAR_CUSTOMIZE));

    // The zoom box: taken when it loses the focus, or when an entry is chosen.
    m_pZoom->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        CallAfter([this] { ApplyZoomText(); });
    });
    // A chosen entry is applied through CallAfter, after the selection event finishes, as the
    // focus loss is above.
    m_pZoom->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        m_pZoom->SelectAll();
        CallAfter([this] { ApplyZoomText(); });
    });
    // The zoom box is enabled for any active view except a document view of the sheep kind.
    m_pFrame->Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            wxView* view = GetActiveView();
            auto* docView = dynamic_cast<CDocView*>(view);
            event.Enable(view && !(docView && docView->GetViewKind() == VIEW_KIND_SHEEP));
        },
        WxCommandId(ID_ZOOM_BOX));

    // The event may carry criteria to show; without them the active document's criteria are shown,
    // and with neither nothing changes.
    m_pFrame->Bind(CVL_EVT_UPDATE_FILTER_BAR, [this](wxCommandEvent& event) {
        if (const auto* criteria = static_cast<const CCriteria*>(event.GetClientData()))
            ShowCriteria(*criteria);
        else if (CSheepDoc* core = GetActiveCore())
            ShowCriteria(core->GetExtractionCriteria());
    });
    m_pFrame->Bind(CVL_EVT_SET_ZOOM_TEXT, [this](wxCommandEvent& event) { SetZoomText(event.GetInt()); });
    m_pFrame->Bind(CVL_EVT_UPDATE_REPORT_BAR, [this](wxCommandEvent&) { OnUpdateReportBar(); });

    // The three report controls work only for a report view with an active document. The year box
    // further needs a non-zero answer from UpdateReportToolbar for the current type with 4, and
    // the selection box needs one with 2.
    for (int id : {ID_REPORT_TYPE, ID_REPORT_YEAR, ID_REPORT_SEX}) {
        m_pFrame->Bind(
            wxEVT_UPDATE_UI,
            [this, id](wxUpdateUIEvent& event) {
                auto* docView = dynamic_cast<CDocView*>(GetActiveView());
                CSheepDoc* core = GetActiveCore();
                bool enable = core && docView && docView->GetViewKind() == VIEW_KIND_REPORT;
                if (enable && id == ID_REPORT_YEAR)
                    enable = core->UpdateReportToolbar(GetReportType(), 4) != 0;
                if (enable && id == ID_REPORT_SEX)
                    enable = core->UpdateReportToolbar(GetReportType(), 2) != 0;
                event.Enable(enable);
            },
            WxCommandId(id));
    }
}

wxView* CFrameBars::GetActiveView() const {
    return m_pManager ? m_pManager->GetCurrentView() : nullptr;
}

// Only documents of the CSheepDocument kind count; any other current document gives null.
CSheepDoc* CFrameBars::GetActiveCore() const {
    auto* doc = m_pManager ? dynamic_cast<CSheepDocument*>(m_pManager->GetCurrentDocument()) : nullptr;
    return doc ? &doc->GetCore() : nullptr;
}

// Filter edits need at least one animal in the flock; an empty flock gives null, which disables
// the filter controls and makes their handlers return.
CSheepDoc* CFrameBars::GetFilterCore() const {
    CSheepDoc* core = GetActiveCore();
    return core && core->GetSheepCount() > 0 ? core : nullptr;
}

void CFrameBars::OnDocCommand(int command) {
    CSheepDoc* core = GetActiveCore();
    if (!core) return;
    // The state is checked again here, so a command disabled since the last UI update does
    // nothing.
    if (!GetDocCommandState(*core, command).enabled) return;
    // Dialog and wizard commands return straight after. The navigation commands break out to move
    // the record pane, and every other command in kAnsweredCommands is a filter toggle.
    switch (command) {
        case ID_SHEEP_ADD:
            NewSheep(m_pFrame, *core, -1, nullptr, nullptr);
            return;
        case ID_SHEEP_GOTO: {
            CGotoSheepDlg dialog(core, m_pFrame, {});
            CvlRunModal(dialog);
            return;
        }
        case ID_FILE_IMPORT:
            RunFileImport(m_pFrame, *core);
            return;
        case ID_FILE_EXPORT:
            RunFileExport(m_pFrame, *core, GetActiveView());
            return;
        case ID_OPERATIONS_TUPPING:
            RunTuppingWizard(m_pFrame, *core);
            return;
        case ID_OPERATIONS_LAMBING:
            RunLambingWizard(m_pFrame, *core);
            return;
        case ID_OPTIONS_FARM: {
            CDatabaseOptionsRun run;
            run.generalApplied = [this](const CGeneralOptions& options) { SetTooltips(options.tooltips); };
            CvlRunDatabaseOptions(m_pFrame, *core, run);
            return;
        }
        case ID_OPTIONS_EVENTS:
            CvlRunSystemAdministration(m_pFrame, *core);
            return;
        case ID_FILE_PROPERTIES:
            CvlRunDocumentProperties(m_pFrame, *core);
            return;
        case ID_FILE_UPLOAD:
            RunSyncWizard(m_pFrame, *core);
            return;
        case ID_EID_DOWNLOAD:
            RunReaderDownload(m_pFrame, *core);
            return;
        case ID_GO_BACK:
            core->OnGoBack();
            break;
        case ID_GO_FORWARD:
            core->OnGoForward();
            break;
        case ID_SHEEP_FIRST:
        case ID_SHEEP_PREVIOUS:
        case ID_SHEEP_NEXT:
        case ID_SHEEP_LAST:
            MoveToSheep(*core, command, true);
            break;
        default:
            ToggleFilter(*core, command);
            return;
    }
    // The record pane follows the move: the animal's row in a list, else its place in the flock.
    if (auto* site = dynamic_cast<IViewFrameSite*>(m_pFrame)) {
        auto* list = dynamic_cast<CBaseListView*>(GetActiveView());
        site->SetCurrentRecord(list ? int(list->FindRow(core->GetCurrentSheep())) : core->GetCurrentIndex());
    }
}

// Without a document every answered command is disabled. The five filters are tested as one id
// range, so their ids must stay contiguous. Greyed extraction disables them whatever their state,
// and each one's long help is rewritten from the criteria only when it differs, since the motion
// handler from AddBar shows that text as the status prompt.
void CFrameBars::OnUpdateDocCommand(wxUpdateUIEvent& event, int command) {
    CSheepDoc* core = GetActiveCore();
    if (!core) {
        event.Enable(false);
        return;
    }
    const CCommandState state = GetDocCommandState(*core, command);
    event.Enable(state.enabled);
    if (command >= ID_FILTER_RAMS && command <= ID_FILTER_LAMBS) {
        if (m_bExtractionGreyed) event.Enable(false);
        event.Check(state.checked);
        if (auto* bar = dynamic_cast<wxAuiToolBar*>(m_pFrame->FindWindow(WxCommandId(ID_BAR_FILTER)))) {
            const wxString prompt = ToWx(GetFilterPrompt(core->GetExtractionCriteria(), command));
            if (bar->GetToolLongHelp(WxCommandId(command)) != prompt)
                bar->SetToolLongHelp(WxCommandId(command), prompt);
        }
    }
}

void CFrameBars::OnUpdateFilterControl(wxUpdateUIEvent& event) {
    event.Enable(GetFilterCore() != nullptr && !m_bExtractionGreyed);
}

// ---- bars and their state ---------------------------------------------------------------------------

void CFrameBars::SaveState() {
    // The whole AUI perspective, with bar positions and visibility, is saved as one string.
    WriteProfileString(u"ToolBars", u"Layout", FromWx(m_manager.SavePerspective()));
}

// An empty saved layout leaves the defaults. The perspective is loaded without updating; each
// bar's caption is then set back to its pane name, replacing any caption the string carried, and
// one Update applies both.
void CFrameBars::LoadState() {
    const WString layout = GetProfileString(u"ToolBars", u"Layout");
    if (!layout.empty()) m_manager.LoadPerspective(ToWx(layout), false);
    for (wxWindow* bar : m_bars) {
        wxAuiPaneInfo& pane = m_manager.GetPane(bar);
        pane.Caption(pane.name);
    }
    m_manager.Update();
}

bool CFrameBars::IsBarShown(int barId) const {
    wxWindow* bar = m_pFrame->FindWindow(WxCommandId(barId));
    return bar && const_cast<wxAuiManager&>(m_manager).GetPane(bar).IsShown();
}

void CFrameBars::ShowBar(int barId, bool show) {
    if (wxWindow* bar = m_pFrame->FindWindow(WxCommandId(barId))) {
        m_manager.GetPane(bar).Show(show);
        m_manager.Update();
    }
}

// Kind 0 shows the Record Navigator, 1 the Record Filter and 2 Reporting; any other kind, or a
// preview, hides all three. A bar docked in row 1 moves to the row's start when it is shown. When
// Reporting is shown with an empty type list, the list is filled after the current activation
// finishes.
void CFrameBars::ShowContextBar(int kind, bool preview) {
    const int bars[] = {ID_BAR_NAVIGATOR, ID_BAR_FILTER, ID_BAR_REPORTING};
    for (int i = 0; i < 3; ++i)
        if (wxWindow* bar = m_pFrame->FindWindow(WxCommandId(bars[i]))) {
            wxAuiPaneInfo& pane = m_manager.GetPane(bar);
            // They share a row and show one at a time, each from the row's start.
            if (!preview && kind == i && !pane.IsFloating() && pane.dock_row == 1) pane.Position(0);
            pane.Show(!preview && kind == i);
        }
    // The filter bar edits the criteria of the document whose list it comes with, which becomes
    // the active one once its activation is through.
    if (kind == 2 && m_pReportType->GetCount() == 0) CallAfter([this] { RefreshReportList(); });
    if (kind == 1)
        CallAfter([this] {
            if (CSheepDoc* core = GetActiveCore()) ShowCriteria(core->GetExtractionCriteria());
        });
    m_manager.Update();
}

void CFrameBars::SetTooltips(bool tooltips) {
    m_bTooltips = tooltips;
    for (wxWindow* bar : m_bars) {
        auto* toolbar = dynamic_cast<wxAuiToolBar*>(bar);
        if (!toolbar) continue;
        for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
            wxAuiToolBarItem* item = toolbar->FindToolByIndex(int(i));
            if (!item || item->GetKind() == wxITEM_SEPARATOR) continue;
            if (wxWindow* control = item->GetWindow()) {
                // A control's tip is its label, on the control and on the controls it holds.
                const wxString tip = tooltips ? item->GetLabel() : wxString();
                control->SetToolTip(tip);
                for (wxWindow* child : control->GetChildren()) child->SetToolTip(tip);
            } else if (item->GetId() > 0) {
                // Buttons with a positive id get their table tip as short help, looked up by wx
                // id, which TextOf accepts; turning tips off gives empty texts everywhere.
                item->SetShortHelp(tooltips ? wxString(TextOf(item->GetId()).tip) : wxString());
            }
        }
    }
}

// ---- Record Filter bar ------------------------------------------------------------------------------

void CFrameBars::ShowCriteria(const CCriteria& criteria) {
    const int kind = criteria.m_nType;
    // A type outside kExtractionKinds leaves the choice with no selection.
    m_pType->SetSelection(kind >= 0 && kind < int(kExtractionKinds.size()) ? kind : wxNOT_FOUND);
    const CDateControl control = GetDateControl(kind);
    m_pDate->Show(control == CDateControl::Date);
    m_pYear->Show(control == CDateControl::Year);
    m_pSpin->Show(control == CDateControl::Year);
    const COleDateTime& date = criteria.m_dtDate;
    // The picker is set only for a valid date; COleDateTime months run 1 to 12 and
    // wxDateTime::Month from 0, so month 3 becomes wxDateTime::Mar.
    if (control == CDateControl::Date && date.GetStatus() == COleDateTime::valid)
        m_pDate->SetValue(wxDateTime(wxDateTime::wxDateTime_t(date.GetDay()),
                                     wxDateTime::Month(date.GetMonth() - 1), date.GetYear()));
    if (control == CDateControl::Year) {
        m_pYear->ChangeValue(ToWx(FormatCriteriaYear(criteria)));
        const int year = date.GetYear();
        // The spin is moved only to a year inside its range, while the edit shows the year text in
        // every case.
        if (year >= m_pSpin->GetMin() && year <= m_pSpin->GetMax()) m_pSpin->SetValue(year);
    }
    m_pDateArea->Layout();
}

void CFrameBars::OnTypeChanged() {
    CSheepDoc* core = GetFilterCore();
    // With no usable flock, the choice is put back to the active document's stored type, undoing
    // the user's pick.
    if (!core) {
        if (CSheepDoc* active = GetActiveCore()) ShowCriteria(active->GetExtractionCriteria());
        return;
    }
    CCriteria& criteria = core->GetExtractionCriteria();
    criteria.m_nType = m_pType->GetSelection();
    ShowCriteria(criteria);
    // A type change sends HINT_COLUMNS besides HINT_SHEEP_SET; year and date changes send
    // HINT_SHEEP_SET alone.
    core->UpdateAllViews(nullptr, HINT_SHEEP_SET | HINT_COLUMNS);
}

void CFrameBars::OnYearEntered() {
    CSheepDoc* core = GetFilterCore();
    // A hidden edit is ignored, so a focus loss while the date picker shows does nothing.
    if (!core || !m_pYear->IsShown()) return;
    // The edit takes digits only; a number too long for a year stands for one past the last.
    const wxString text = m_pYear->GetValue();
    long year = 0;
    // "" gives 0, "12" gives 12, and "1234567890" (ten characters) gives 99999.
    if (text.length() > 9 || !text.ToLong(&year)) year = text.empty() ? 0 : 99999;
    CCriteria& criteria = core->GetExtractionCriteria();
    // A changed year redraws the views; the century and no-such-date results warn the user, and
    // any other result does neither.
    switch (SetCriteriaYear(criteria, year)) {
        case CYearResult::Changed:
            core->UpdateAllViews(nullptr, HINT_SHEEP_SET);
            break;
        case CYearResult::NoCentury:
            CvlMessageBox(IDS_YEAR_CENTURY, MB_OK | MB_ICONEXCLAMATION);
            break;
        case CYearResult::NoSuchDate:
            CvlMessageBoxText(GetNoSuchDateText(year), MB_OK | MB_ICONEXCLAMATION);
            break;
    }
    // The controls are rewritten from the criteria as they now stand, whatever the result.
    ShowCriteria(criteria);
}

// False, with no flock or when SpinCriteriaYear refuses, makes the spin handler veto the step; on
// success the edit is rewritten without raising a text event.
bool CFrameBars::OnSpin(int position, int delta) {
    CSheepDoc* core = GetFilterCore();
    if (!core) return false;
    CCriteria& criteria = core->GetExtractionCriteria();
    if (!SpinCriteriaYear(criteria, position, delta)) return false;
    m_pYear->ChangeValue(ToWx(FormatCriteriaYear(criteria)));
    core->UpdateAllViews(nullptr, HINT_SHEEP_SET);
    return true;
}

void CFrameBars::OnDateChanged() {
    CSheepDoc* core = GetFilterCore();
    if (!core) return;
    CCriteria& criteria = core->GetExtractionCriteria();
    // FromWxDate is given the stored date along with the picked one; a result that is not valid is
    // ignored, and the criteria keep their date.
    const COleDateTime picked = FromWxDate(m_pDate->GetValue(), criteria.m_dtDate);
    if (picked.GetStatus() != COleDateTime::valid) return;
    criteria.m_dtDate = picked;
    core->UpdateAllViews(nullptr, HINT_SHEEP_SET);
}

// ---- Standard bar -----------------------------------------------------------------------------------

void CFrameBars::SetZoomText(int percent) {
    // If the formatted text starts an entry of the list, that entry is selected and its full text
    // becomes m_zoomShown; otherwise the text itself goes into the box. m_zoomShown is what
    // ApplyZoomText puts back after a bad entry.
    const wxString text = ToWx(FormatZoomText(percent));
    m_zoomShown = text;
    for (unsigned i = 0; i < m_pZoom->GetCount(); ++i) {
        if (!text.empty() && m_pZoom->GetString(i).StartsWith(text)) {
            m_pZoom->SetSelection(int(i));
            m_zoomShown = m_pZoom->GetString(i);
            return;
        }
    }
    m_pZoom->SetValue(text);
}

bool CFrameBars::ApplyZoomText() {
    // A call that arrives while one is still running, such as one queued while its message box is
    // open, returns false and does nothing.
    if (m_bApplyingZoom) return false;
    m_bApplyingZoom = true;
    const int percent = ParseZoomText(FromWx(m_pZoom->GetValue()));
    bool applied = false;
    // A negative parse result means the text is no zoom: the user is warned and the box goes back
    // to the last shown text. A good value is written back in the list's form, then passed to the
    // active view if it takes a zoom.
    if (percent < 0) {
        CvlMessageBox(IDS_INVALID_ZOOM, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
        m_pZoom->ChangeValue(m_zoomShown);
    } else {
        SetZoomText(percent);
        if (auto* view = dynamic_cast<IZoomView*>(GetActiveView())) view->SetZoom(percent);
        applied = true;
    }
    m_bApplyingZoom = false;
    return applied;
}

// ---- Reporting bar ----------------------------------------------------------------------------------

void CFrameBars::ResetReportTypes() {
    m_pReportType->Clear();
}

int CFrameBars::AddReportType(const WString& text, int type) {
    // The report id rides in the entry's client data as a pointer-sized integer; the new entry's
    // index is returned.
    return m_pReportType->Append(ToWx(text), reinterpret_cast<void*>(intptr_t(type)));
}

int CFrameBars::GetReportType() const {
    const int selected = m_pReportType->GetSelection();
    if (selected == wxNOT_FOUND) return -1;
    return int(reinterpret_cast<intptr_t>(m_pReportType->GetClientData(unsigned(selected))));
}

// An entry's selection: the address's key where the entry shows an address's name.
WString CFrameBars::GetReportSexText() const {
    const int selected = m_pReportSex->GetSelection();
    return selected == wxNOT_FOUND ? WString() : SelectionAt(unsigned(selected));
}

// Entries of the address list carry their key as string client data; plain entries give their
// shown text.
WString CFrameBars::SelectionAt(unsigned index) const {
    if (m_pReportSex->HasClientObjectData())
        if (auto* key = dynamic_cast<wxStringClientData*>(m_pReportSex->GetClientObject(index)))
            return FromWx(key->GetData());
    return FromWx(m_pReportSex->GetString(index));
}

// Gives the first entry whose selection text matches ignoring case, or wxNOT_FOUND.
int CFrameBars::FindReportSelection(const WString& selection) const {
    for (unsigned i = 0; i < m_pReportSex->GetCount(); ++i)
        if (EqualsNoCase(SelectionAt(i), selection)) return int(i);
    return wxNOT_FOUND;
}

int CFrameBars::GetShownReportYear() const {
    const int selected = m_pReportYear->GetSelection();
    if (selected == wxNOT_FOUND) return GetLastReportYear();
    // The year is read from the entry text with strtol, so text not starting with a number gives
    // 0; with no selection, the list's last year is used.
    return int(std::strtol(m_pReportYear->GetString(unsigned(selected)).ToStdString().c_str(), nullptr, 10));
}

int CFrameBars::GetLastReportYear() const {
    std::vector<WString> years;
    for (unsigned i = 0; i < m_pReportYear->GetCount(); ++i)
        years.push_back(FromWx(m_pReportYear->GetString(i)));
    return ::GetLastReportYear(years);
}

namespace {

// A list of the Reporting bar as the breed plug-in fills it.
class CChoiceReportList final : public CVLReportList {
public:
    explicit CChoiceReportList(wxChoice* choice) : m_choice(choice) {}
    void Reset() override { m_choice->Clear(); }
    void Add(const char16_t* text) override { m_choice->Append(ToWx(WString(text ? text : u""))); }

private:
    wxChoice* m_choice;
};

// The address report's list: the plug-in names each address by its name, while the events name it
// by the key it is filed under, which differs once an address was renamed without its history (or
// in an old file). Each entry shows the name and carries the key.
class CAddressReportList final : public CVLReportList {
public:
    // Holds a reference to the document's address map, so it must not outlive the map;
    // PrepareReportLists keeps it on the stack for one call.
    CAddressReportList(wxChoice* choice, const std::map<WString, CRefPtr<CAddress>>& addresses)
        : m_choice(choice), m_addresses(addresses) {}
    void Reset() override {
        m_choice->Clear();
        m_used.clear();
    }
    // The key is the first filed key not used yet whose address's ID equals the name, else the
    // name itself. With two addresses named North, filed under "North" and "North Field", the
    // first North entry gets "North" and the second gets "North Field", since the map walks keys
    // in order and skips used ones.
    void Add(const char16_t* text) override {
        const WString name(text ? text : u"");
        WString key = name;
        for (const auto& [filed, address] : m_addresses)
            if (!m_used.count(filed) && address->GetID() == name) {
                key = filed;
                break;
            }
        m_used.insert(key);
        m_choice->Append(ToWx(name), new wxStringClientData(ToWx(key)));
    }

private:
    wxChoice* m_choice;
    const std::map<WString, CRefPtr<CAddress>>& m_addresses;
    std::set<WString> m_used;
};

}  // namespace

// Both adapters live only for this call: the address one serves REPORT_ADDRESS_EVENTS and the
// plain one every other type. After the plug-in fills the lists, a selection list with nothing
// chosen gets its first entry, and the year list always ends on its last entry.
void CFrameBars::PrepareReportLists(CSheepDoc& core, int type) {
    CChoiceReportList plain(m_pReportSex);
    CAddressReportList addresses(m_pReportSex, core.GetStores().Addresses());
    CVLReportList* sex = type == REPORT_ADDRESS_EVENTS ? static_cast<CVLReportList*>(&addresses) : &plain;
    CChoiceReportList years(m_pReportYear);
    core.PrepareReportToolbar(type, sex, &years);
    // A refilled list shows a choice: the first selection and the last year.
    if (m_pReportSex->GetSelection() == wxNOT_FOUND && m_pReportSex->GetCount() > 0)
        m_pReportSex->SetSelection(0);
    if (m_pReportYear->GetCount() > 0) m_pReportYear->SetSelection(int(m_pReportYear->GetCount()) - 1);
}

void CFrameBars::ApplyReport(int type, const WString& sexText, int year, int parts, bool fromTypeList) {
    wxView* active = GetActiveView();
    auto* docView = dynamic_cast<CDocView*>(active);
    auto* report = dynamic_cast<IReportSelectionView*>(active);
    CSheepDoc* core = GetActiveCore();
    // Nothing happens unless a document is active and its active view is a report view that takes
    // selections.
    if (!core || !docView || docView->GetViewKind() != VIEW_KIND_REPORT || !report) return;
    WString selection = sexText;
    // When the type is part of the change, the lists are refilled for it and the year becomes the
    // last one offered.
    if (parts & REPORT_PART_TYPE) {
        PrepareReportLists(*core, type);
        year = GetLastReportYear();
        // A selection of the previous type that the new one does not offer gives way to its first.
        if (fromTypeList && FindReportSelection(selection) == wxNOT_FOUND) selection = GetReportSexText();
    }
    // A year-only change leaves the report and its selection as they are.
    if (parts != REPORT_PART_YEAR) report->SetReport(type, selection);
    report->SetReportYear(year);
    core->UpdateAllViews(nullptr, GetReportHint(parts));
}

void CFrameBars::OnReportTypeChanged() {
    // A new type starts at the last year, and the selection carries over only if the new lists
    // offer it.
    ApplyReport(GetReportType(), GetReportSexText(), GetLastReportYear(), REPORT_PART_TYPE, true);
}

// The report shows the year the year box shows.
void CFrameBars::OnReportSexChanged() {
    ApplyReport(GetReportType(), GetReportSexText(), GetShownReportYear(), REPORT_PART_SEX);
}

void CFrameBars::OnReportYearChanged() {
    ApplyReport(GetReportType(), GetReportSexText(), GetShownReportYear(), REPORT_PART_YEAR);
}

void CFrameBars::ApplyReportSelection(int command, const WString& text) {
    CSheepDoc* core = GetActiveCore();
    if (!core) return;
    const int type = command - ID_REPORT_BASE;
    core->SetReportsMenuSite(this);
    // The type list is rebuilt before the type is looked up, so a menu command works even if the
    // bar was never filled.
    core->BuildReportsMenu(true);
    PrepareReportLists(*core, type);
    for (unsigned i = 0; i < m_pReportType->GetCount(); ++i) {
        if (int(reinterpret_cast<intptr_t>(m_pReportType->GetClientData(i))) == type) {
            m_pReportType->SetSelection(int(i));
            break;
        }
    }
    if (m_pReportYear->GetCount() > 0) m_pReportYear->SetSelection(int(m_pReportYear->GetCount()) - 1);
    const WString sexText = text.empty() ? GetReportSexText() : text;
    // The report view is shown first, so ApplyReport finds it active; an empty text keeps the
    // bar's current selection.
    if (m_showReportView) m_showReportView();
    ApplyReport(GetReportType(), sexText, GetLastReportYear(), REPORT_PART_ALL);
}

void CFrameBars::OnReportCommand(int command) {
    // A menu command brings no selection of its own.
    ApplyReportSelection(command, {});
}

// All parts are applied again with the bar's current values. If the selection shown before is no
// longer in the list, the first entry is chosen and applied as a selection change.
void CFrameBars::OnUpdateReportBar() {
    const WString sexText = GetReportSexText();
    ApplyReport(GetReportType(), sexText, GetShownReportYear(), REPORT_PART_ALL);
    if (FindReportSelection(sexText) == wxNOT_FOUND && m_pReportSex->GetCount() > 0) {
        m_pReportSex->SetSelection(0);
        OnReportSexChanged();
    }
}
