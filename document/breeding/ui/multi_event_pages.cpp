/*
 * Builds the wx controls for the multi-event wizard pages and binds them to model classes, in this
 * order: welcome, choosing sheep from a checkable list with a search mode, choosing a date and an
 * event, values shared by every animal with a weight unit, a per-animal grid, and a closing page.
 * Each page window calls its model base's OnSetActive first and only then fills its controls from
 * the model's getters. On leaving, it writes the typed values back before the base decides whether
 * to move on. RunMultiEventWizard joins the pages to a modal property sheet and passes the sheet's
 * result to the wizard's End once the sheet is gone.
 */
#include "document/breeding/ui/multi_event_pages.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/strings.h"

namespace {

using Select1Help = CvlControlHelp<IDC_MULTI_SHEEP_LIST, IDC_MULTI_BY_TATTOO, IDC_MULTI_BY_EARTAG,
                                   IDC_MULTI_BY_EID, IDC_EVENT_BROWSE>;
CVL_HELP_TABLE(Select1Help::table);
using Event2Help = CvlControlHelp<IDC_EVENT_COMBO, IDC_EVENT_DATE>;
CVL_HELP_TABLE(Event2Help::table);
using Grid4Help = CvlControlHelp<IDC_MULTI_GRID, IDC_UNIT_LB, IDC_UNIT_KG, IDC_EVENT_BROWSE>;
CVL_HELP_TABLE(Grid4Help::table);
// The labels take the topics of their boxes.
constexpr CvlHelpPair kDetailsHelp[] = {
    {IDC_EVENT_BROWSE, CvlControlHelpId(IDC_EVENT_BROWSE)},
    {IDC_PARAMETER_EDIT1, CvlControlHelpId(IDC_PARAMETER_EDIT1)},
    {IDC_PARAMETER_EDIT1 + 1, CvlControlHelpId(IDC_PARAMETER_EDIT1 + 1)},
    {IDC_PARAMETER_EDIT1 + 2, CvlControlHelpId(IDC_PARAMETER_EDIT1 + 2)},
    {IDC_UNIT_LB, CvlControlHelpId(IDC_UNIT_LB)},
    {IDC_UNIT_KG, CvlControlHelpId(IDC_UNIT_KG)},
    {IDC_PARAMETER_LABEL1, CvlControlHelpId(IDC_PARAMETER_EDIT1)},
    {IDC_PARAMETER_LABEL1 + 1, CvlControlHelpId(IDC_PARAMETER_EDIT1 + 1)},
    {IDC_PARAMETER_LABEL1 + 2, CvlControlHelpId(IDC_PARAMETER_EDIT1 + 2)},
    {0, 0},
};
CVL_HELP_TABLE(kDetailsHelp);

// Writes the page heading in a bold 12-point Verdana font under the IDC_MULTI_TITLE id, then the
// body text wrapped at 420 pixels. Both items get a 10-pixel border and are added to the caller's
// sizer.
void AddTitle(wxPanel* panel, wxSizer* sizer, const char* title, const char* body) {
    auto* text = new wxStaticText(panel, IDC_MULTI_TITLE, title);
    text->SetFont(wxFont(wxFontInfo(12).FaceName("Verdana").Bold()));
    sizer->Add(text, 0, wxALL, 10);
    auto* bodyText = new wxStaticText(panel, wxID_ANY, body);
    bodyText->Wrap(420);
    sizer->Add(bodyText, 0, wxALL, 10);
}

// The units group: lb and kg, one of them checked.
wxStaticBoxSizer* AddUnits(wxPanel* panel, wxStaticBox** group, wxRadioButton** pounds,
                           wxRadioButton** kilos) {
    // Builds the "Units" box and returns its sizer for the caller to place. The box and both
    // radios are handed back through the out pointers, so the page can show, hide and check them
    // later. The radios are children of the box itself, and wxRB_GROUP on lb starts a group of
    // their own, separate from the page's other radios.
    auto* units = new wxStaticBoxSizer(wxHORIZONTAL, panel, "Units");
    *group = units->GetStaticBox();
    (*group)->SetId(IDC_UNITS_GROUP);
    *pounds = new wxRadioButton(*group, IDC_UNIT_LB, "lb", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    *kilos = new wxRadioButton(*group, IDC_UNIT_KG, "kg");
    units->Add(*pounds, 0, wxALL, 4);
    units->Add(*kilos, 0, wxALL, 4);
    return units;
}

// Shows or hides the box and both radios together. It checks the model's unit even while they are
// hidden, so the right radio is already set if the box is shown later.
void ShowUnits(bool shown, bool pounds, wxStaticBox* group, wxRadioButton* lb, wxRadioButton* kg) {
    group->Show(shown);
    lb->Show(shown);
    kg->Show(shown);
    (pounds ? lb : kg)->SetValue(true);
}

}  // namespace

// ---- welcome and completion ------------------------------------------------------------------------

void CMultiEventWizard0Wnd::OnCreateControls(wxPanel* panel) {
    // The welcome page is only a heading and text, so it has no help table and no activation
    // handling.
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddTitle(
        panel, top, "Welcome to the Multiple Event Wizard",
        "You can use this wizard to apply events to a selection of sheep. The wizard starts by listing the "
        "sheep you have selected. If no sheep were selected then it assumes the event will apply to all "
        "sheep.\n\nYou can review the list of sheep on the next page.");
    panel->SetSizer(top);
}

void CMultiEventWizard5Wnd::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddTitle(
        panel, top, "Multiple Event Wizard completed",
        "The Event Wizard now has all the information it needs to create the events. Please press Finish to "
        "create them.");
    panel->SetSizer(top);
}

// ---- select animals ----------------------------------------------------------------------------------

void CMultiEventWizard1Wnd::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // A fixed caption, then the count label with proportion 1 so that it takes the rest of the
    // row; OnSetActive and CheckRow fill it from GetCountText.
    row->Add(new wxStaticText(panel, wxID_ANY, "Dedov currently selected:"), 0, wxRIGHT, 6);
    m_pCount = new wxStaticText(panel, IDC_MULTI_COUNT, wxEmptyString);
    row->Add(m_pCount, 1);
    top->Add(row, 0, wxEXPAND | wxALL, 6);
    m_pList = new wxListCtrl(panel, IDC_MULTI_SHEEP_LIST, wxDefaultPosition, wxSize(420, 200),
                             wxLC_REPORT | wxBORDER_SUNKEN);
    // Gives every report row a checkbox. The checked and unchecked events bound below keep the
    // model in line with these boxes.
    m_pList->EnableCheckBoxes();
    top->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* modes = new wxStaticBoxSizer(wxHORIZONTAL, panel, "Search Mode");
    // The array index is the search-mode number used by GetSearchMode, SetSearchMode and m_pModes:
    // 0 is eartag, 1 is tattoo and 2 is electronic ID.
    const int ids[3] = {IDC_MULTI_BY_EARTAG, IDC_MULTI_BY_TATTOO, IDC_MULTI_BY_EID};
    const char* labels[3] = {"Eartag", "Tattoo", "Electronic ID"};
    for (int mode = 0; mode < 3; ++mode) {
        m_pModes[mode] = new wxRadioButton(modes->GetStaticBox(), ids[mode], labels[mode], wxDefaultPosition,
                                           wxDefaultSize, mode == 0 ? wxRB_GROUP : 0);
        modes->Add(m_pModes[mode], 0, wxALL, 4);
        // The lambda captures the mode by value, so each radio reports its own index (for example,
        // the Tattoo radio calls ClickSearchMode(1)).
        m_pModes[mode]->Bind(wxEVT_RADIOBUTTON, [this, mode](wxCommandEvent&) { ClickSearchMode(mode); });
    }
    top->Add(modes, 0, wxALL, 6);
    panel->SetSizer(top);
    // The list reports a long index, which is narrowed to the int row number that the model uses.
    m_pList->Bind(wxEVT_LIST_ITEM_CHECKED,
                  [this](wxListEvent& event) { CheckRow(int(event.GetIndex()), true); });
    m_pList->Bind(wxEVT_LIST_ITEM_UNCHECKED,
                  [this](wxListEvent& event) { CheckRow(int(event.GetIndex()), false); });
}

const CvlHelpPair* CMultiEventWizard1Wnd::GetHelpTable() const {
    return Select1Help::table;
}

void CMultiEventWizard1Wnd::OnSetActive() {
    CMultiEventWizard1::OnSetActive();
    // The columns and rows are added only on the first activation after the controls exist. Coming
    // back to this page keeps the list as it is, including the user's ticks, instead of appending
    // a second set of columns.
    if (!m_pList || m_bListed) return;
    m_bListed = true;
    CCvlWaitCursor wait;
    // String-resource ids for the four headers. The columns are filled below, in order, with the
    // name, colour, number and eid of each row.
    const int headers[4] = {174, 175, 176, 9};
    for (int column = 0; column < 4; ++column)
        m_pList->AppendColumn(ToWx(LoadCvlString(unsigned(headers[column]))));
    const auto& rows = GetRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const long item = m_pList->InsertItem(long(i), ToWx(rows[i].name));
        m_pList->SetItem(item, 1, ToWx(rows[i].colour));
        m_pList->SetItem(item, 2, ToWx(rows[i].number));
        m_pList->SetItem(item, 3, ToWx(rows[i].eid));
        // Every listed sheep starts ticked.
        m_pList->CheckItem(item, true);
    }
    // The radio of the search mode read from the settings (another number checks none).
    const int mode = GetSearchMode();
    // A saved mode outside 0 to 2 leaves all three radios unchecked instead of indexing past the
    // array.
    if (mode >= 0 && mode < 3) m_pModes[mode]->SetValue(true);
    // Runs after the rows are inserted, so that the autosize is worked out on the filled list.
    ApplyWidths();
    m_pCount->SetLabel(ToWx(GetCountText()));
}

void CMultiEventWizard1Wnd::ApplyWidths() {
    for (int column = 0; column < 4; ++column)
        m_pList->SetColumnWidth(column, IsColumnShown(column) ? wxLIST_AUTOSIZE_USEHEADER : 0);
}

void CMultiEventWizard1Wnd::CheckRow(int row, bool checked) {
    // The list is changed only when it disagrees, so a call made from the list's own event, where
    // the state already matches, does not tick the item again. The model and the count label are
    // updated in every case.
    if (m_pList && m_pList->IsItemChecked(row) != checked) m_pList->CheckItem(row, checked);
    SetChecked(row, checked);
    if (m_pCount) m_pCount->SetLabel(ToWx(GetCountText()));
}

void CMultiEventWizard1Wnd::ClickSearchMode(int mode) {
    // Same pattern for the radio: it is checked only when it isn't already, so the handler works
    // both from a click and when called directly.
    if (m_pModes[mode] && !m_pModes[mode]->GetValue()) m_pModes[mode]->SetValue(true);
    SetSearchMode(mode);
    // A new search mode can change which columns IsColumnShown reports, so the widths are worked
    // out again.
    if (m_pList) ApplyWidths();
}

// ---- choose event ------------------------------------------------------------------------------------

void CMultiEventWizard2Wnd::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(panel, wxID_ANY, "Please select the date the event occured:"), 0, wxALL, 6);
    // The picker starts at the model's date, and OnWizardNext later combines the picked day with
    // that date's time.
    m_pDate = new wxDatePickerCtrl(panel, IDC_EVENT_DATE, ToWxDate(m_dtDate));
    top->Add(m_pDate, 0, wxLEFT | wxRIGHT, 6);
    top->Add(new wxStaticText(panel, wxID_ANY, "and the event that happened:"), 0, wxALL, 6);
    m_pEvents = new wxChoice(panel, IDC_EVENT_COMBO, wxDefaultPosition, wxSize(260, -1));
    top->Add(m_pEvents, 0, wxLEFT | wxRIGHT, 6);
    panel->SetSizer(top);
}

const CvlHelpPair* CMultiEventWizard2Wnd::GetHelpTable() const {
    return Event2Help::table;
}

void CMultiEventWizard2Wnd::OnSetActive() {
    // This is tested before the base call, which is the call that fills the items, so the choice
    // box is filled only on the first activation and not appended to again on later visits.
    const bool first = GetItems().empty();
    CMultiEventWizard2::OnSetActive();
    if (!first || !m_pEvents) return;
    for (const auto& [name, code] : GetItems()) m_pEvents->Append(ToWx(name));
    // The first entry is selected by default.
    m_pEvents->SetSelection(0);
}

// Selects the first entry after item 0 whose code matches and returns true. Item 0 is never
// matched. If no entry matches, it returns false and leaves the selection as it was. For example,
// with codes {x, 7, 9}, ChooseCode(9) selects index 2.
bool CMultiEventWizard2Wnd::ChooseCode(uint32_t code) {
    const auto& items = GetItems();
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i].second == code) {
            m_pEvents->SetSelection(int(i));
            return true;
        }
    return false;
}

int CMultiEventWizard2Wnd::OnWizardNext() {
    if (m_pEvents) {
        // GetSelection gives wxNOT_FOUND (-1) when nothing is chosen, and that value is passed to
        // the base as it is.
        m_nSelected = m_pEvents->GetSelection();
        const COleDateTime picked = FromWxDate(m_pDate->GetValue());
        // The day from the picker, the time of day from when the page was made.
        if (m_dtDate.GetStatus() == COleDateTime::valid)
            m_dtDate = COleDateTime(picked.GetYear(), picked.GetMonth(), picked.GetDay(), m_dtDate.GetHour(),
                                    m_dtDate.GetMinute(), m_dtDate.GetSecond());
        else
            m_dtDate = picked;
    }
    return CMultiEventWizard2::OnWizardNext();
}

// ---- shared values -----------------------------------------------------------------------------------

void CMultiEventWizard3Wnd::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, "Event Details");
    // Three columns with a 6-pixel vertical gap and an 8-pixel horizontal gap: label, value box,
    // then either Browse or a spacer. Column 1 grows, so the value boxes take the width.
    auto* grid = new wxFlexGridSizer(3, 6, 8);
    grid->AddGrowableCol(1);
    for (int i = 0; i < kShownParameters; ++i) {
        // Sized to the event's captions when the page is shown: a fixed width cut "Movement Document".
        m_pLabels[i] = new wxStaticText(box->GetStaticBox(), IDC_PARAMETER_LABEL1 + i, wxEmptyString);
        grid->Add(m_pLabels[i], 0, wxALIGN_CENTER_VERTICAL);
        // The IDs run up from IDC_PARAMETER_EDIT1, which is how kDetailsHelp gives the second and
        // third boxes their topics.
        m_pBoxes[i] = new wxComboBox(box->GetStaticBox(), IDC_PARAMETER_EDIT1 + i);
        grid->Add(m_pBoxes[i], 1, wxEXPAND);
        if (i == 0) {
            m_pBrowse = new wxButton(box->GetStaticBox(), IDC_EVENT_BROWSE, "B&rowse");
            grid->Add(m_pBrowse);
            m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressBrowse(); });
        } else {
            // An empty cell in the third column keeps every row three cells wide, so each label
            // stays lined up with its box.
            grid->AddSpacer(0);
        }
    }
    box->Add(grid, 0, wxEXPAND | wxALL, 6);
    top->Add(box, 0, wxEXPAND | wxALL, 6);
    top->Add(AddUnits(panel, &m_pUnits, &m_pPounds, &m_pKilos), 0, wxALL, 6);
    // The unit radios write straight into the model; this page does not convert any values when
    // the unit changes.
    m_pPounds->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetWeightInPounds(true); });
    m_pKilos->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetWeightInPounds(false); });
    panel->SetSizer(top);
}

const CvlHelpPair* CMultiEventWizard3Wnd::GetHelpTable() const {
    return kDetailsHelp;
}

void CMultiEventWizard3Wnd::OnSetActive() {
    CMultiEventWizard3::OnSetActive();
    // m_pBrowse serves as the marker that the controls exist; without it, the model part runs on
    // its own.
    if (!m_pBrowse) return;
    for (int i = 0; i < kShownParameters; ++i) {
        m_pLabels[i]->SetLabel(ToWx(GetLabel(i)));
        // Every parameter row is refreshed, and rows at or past GetShownRows are hidden. For
        // example, with 2 shown rows, row 2 is hidden but still gets its label and value.
        m_pLabels[i]->Show(i < GetShownRows());
        m_pBoxes[i]->Show(i < GetShownRows());
        // ChangeValue sets the text without sending a text-changed event, unlike SetValue.
        m_pBoxes[i]->ChangeValue(ToWx(m_strParameter[i]));
    }
    m_pBrowse->Show(IsBrowseShown());
    ShowUnits(IsUnitsShown(), IsWeightInPounds(), m_pUnits, m_pPounds, m_pKilos);
    // Showing and hiding rows, Browse and the units changes the layout, so the page is laid out
    // again.
    if (wxWindow* window = GetWindow()) window->Layout();
}

void CMultiEventWizard3Wnd::ReadControls() {
    if (!m_pBrowse) return;
    // Copies every box, hidden ones included, into m_strParameter.
    for (int i = 0; i < kShownParameters; ++i) m_strParameter[i] = FromWx(m_pBoxes[i]->GetValue());
}

bool CMultiEventWizard3Wnd::OnKillActive() {
    // Reading on any way of leaving the page, not just Next, means the model holds the typed
    // values before the base runs its own checks.
    ReadControls();
    return CMultiEventWizard3::OnKillActive();
}

int CMultiEventWizard3Wnd::OnWizardNext() {
    ReadControls();
    return CMultiEventWizard3::OnWizardNext();
}

void CMultiEventWizard3Wnd::PressBrowse() {
    // The picker starts from whatever is typed in the first box. If the picker returns true, the
    // name it fills in replaces both the box and the model's first parameter. A cancel, or having
    // no picker, changes neither.
    WString name = FromWx(m_pBoxes[0]->GetValue());
    if (m_picker && m_picker(GetWindow(), m_doc, name)) {
        m_pBoxes[0]->ChangeValue(ToWx(name));
        m_strParameter[0] = name;
    }
}

// ---- values per animal ---------------------------------------------------------------------------------

void CMultiEventWizard4Wnd::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pGrid = new CEditListCtrl(panel, IDC_MULTI_GRID, kGridFirstParameterColumn);
    // The hint below is wrapped to this width, so the grid's minimum size also sets how wide the
    // hint can be.
    m_pGrid->SetMinSize(wxSize(460, 200));
    top->Add(m_pGrid, 1, wxEXPAND | wxALL, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(AddUnits(panel, &m_pUnits, &m_pPounds, &m_pKilos), 0, wxRIGHT, 6);
    m_pBrowse = new wxButton(panel, IDC_EVENT_BROWSE, "B&rowse");
    row->Add(m_pBrowse, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxLEFT | wxRIGHT, 6);
    auto* hint =
        new wxStaticText(panel, wxID_ANY,
                         "Hint: To quickly copy data from one cell to another you can use Ctrl+C to copy "
                         "and Ctrl+V to paste");
    // Broken to the grid's width: one line is wider than the wizard's page.
    hint->Wrap(m_pGrid->GetMinSize().x);
    top->Add(hint, 0, wxALL, 6);
    panel->SetSizer(top);
    // Cancelled edits are dropped. A committed edit sends its row, column and text to the model's
    // SetCell.
    panel->Bind(CVL_EVT_CELL_EDITED, [this](CCellEditEvent& event) {
        if (!event.IsCancelled()) SetCell(event.GetRow(), event.GetColumn(), FromWx(event.GetText()));
    });
    // Unlike page 3, a unit click goes through ClickUnit, because the grid's weights have to be
    // converted and shown again.
    m_pPounds->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ClickUnit(true); });
    m_pKilos->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ClickUnit(false); });
    m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressBrowse(); });
}

const CvlHelpPair* CMultiEventWizard4Wnd::GetHelpTable() const {
    return Grid4Help::table;
}

void CMultiEventWizard4Wnd::OnSetActive() {
    CMultiEventWizard4::OnSetActive();
    if (!m_pGrid) return;
    // The grid is rebuilt on every activation, columns included, so the headers and rows always
    // match the model's current event and sheep.
    m_pGrid->ClearAll();
    for (const WString& header : GetHeaders()) m_pGrid->AppendColumn(ToWx(header));
    for (int row = 0; row < GetRowCount(); ++row) m_pGrid->InsertItem(row, wxEmptyString);
    ShowCells();
    for (int column = 0; column < GetColumnCount(); ++column)
        m_pGrid->SetColumnWidth(column, IsColumnShown(column) ? wxLIST_AUTOSIZE_USEHEADER : 0);
    m_pBrowse->Show(IsBrowseShown());
    ShowUnits(IsUnitsShown(), IsWeightInPounds(), m_pUnits, m_pPounds, m_pKilos);
    if (wxWindow* window = GetWindow()) window->Layout();
    // This runs after Layout, so the grid's client width is the final one when the spare space is
    // shared out.
    WidenValueColumns();
}

// The columns typed into share the grid's spare width: sized to a header such as "Note" alone, the
// box a value is typed into would be a word wide.
void CMultiEventWizard4Wnd::WidenValueColumns() {
    int used = 0;
    int typed = 0;
    for (int column = 0; column < GetColumnCount(); ++column) {
        used += m_pGrid->GetColumnWidth(column);
        // Only shown columns from kGridFirstParameterColumn onward are counted as typed-into
        // columns; every column, hidden ones included, counts toward the width already used.
        if (column >= kGridFirstParameterColumn && IsColumnShown(column)) ++typed;
    }
    // A pixel or two short of the edge, so that no sideways scroll bar comes.
    const int spare = m_pGrid->GetClientSize().x - used - 2;
    // Nothing changes when there are no value columns, or when the columns already fill the width
    // or overflow it.
    if (typed == 0 || spare <= 0) return;
    for (int column = kGridFirstParameterColumn; column < GetColumnCount(); ++column)
        if (IsColumnShown(column)) m_pGrid->SetColumnWidth(column, m_pGrid->GetColumnWidth(column) + spare / typed);
}

void CMultiEventWizard4Wnd::ShowCells() {
    // Writes every cell from the model, hidden columns included.
    for (int row = 0; row < GetRowCount(); ++row)
        for (int column = 0; column < GetColumnCount(); ++column)
            m_pGrid->SetItem(row, column, ToWx(GetCell(row, column)));
}

void CMultiEventWizard4Wnd::ShowBadRow() {
    const int row = GetBadRow();
    // A negative row from GetBadRow means there is nothing to point at.
    if (row < 0 || !m_pGrid) return;
    for (int i = 0; i < m_pGrid->GetItemCount(); ++i)
        m_pGrid->SetItemState(i, i == row ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pGrid->EnsureVisible(row);
    m_pGrid->SetFocus();
}

void CMultiEventWizard4Wnd::ClickUnit(bool pounds) {
    // Any cell still being typed into is committed first, so its value reaches the model before
    // the weights are converted.
    if (CInPlaceEdit* edit = m_pGrid->GetActiveEdit()) edit->EndEdit();
    int bad = -1;
    const bool converted = SetWeightInPounds(pounds, &bad);
    (IsWeightInPounds() ? m_pPounds : m_pKilos)->SetValue(true);
    ShowCells();
    if (!converted) ShowBadRow();
}

void CMultiEventWizard4Wnd::PressBrowse() {
    WString name;
    if (!m_picker || !m_picker(GetWindow(), m_doc, name)) return;
    std::vector<int> rows;
    // Collects every selected grid row. The chosen address is given to FillAddress for those rows,
    // and the grid is then redrawn from the model.
    for (long item = m_pGrid->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_pGrid->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(int(item));
    FillAddress(rows, name);
    ShowCells();
}

// The grid is kept for a return: the cell being typed into goes with it.
int CMultiEventWizard4Wnd::OnWizardBack() {
    // Without the grid, the model's back step runs on its own.
    if (m_pGrid)
        if (CInPlaceEdit* edit = m_pGrid->GetActiveEdit()) edit->EndEdit();
    return CMultiEventWizard4::OnWizardBack();
}

int CMultiEventWizard4Wnd::OnWizardNext() {
    if (m_pGrid) {
        // Commits any open edit and clears every selection, so that after a refusal the only
        // highlighted row is the one ShowBadRow marks.
        if (CInPlaceEdit* edit = m_pGrid->GetActiveEdit()) edit->EndEdit();
        for (int i = 0; i < m_pGrid->GetItemCount(); ++i)
            m_pGrid->SetItemState(i, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    const int next = CMultiEventWizard4::OnWizardNext();
    // WIZ_STAY means the model refused to move on; the offending row is then selected, scrolled
    // into view and given focus.
    if (next == WIZ_STAY) ShowBadRow();
    return next;
}

// ---- the wizard ------------------------------------------------------------------------------------------

void RunMultiEventWizard(wxWindow* parent, CSheepDoc& doc, const std::vector<WString>& names,
                         int32_t typeFilter, CvlAddressPicker picker) {
    // With no picker given, the standard address browser is used, but only when the document has a
    // frame; otherwise the picker stays empty and the Browse handlers do nothing.
    if (!picker && doc.GetFrame()) picker = CvlBrowseAddresses;
    CMultiEventWxPages pages(doc, std::move(picker));
    CMultiEventWizard wizard(&doc, names, typeFilter, pages);
    // Stays SHEET_CANCEL unless DoModal returns something else.
    int result = SHEET_CANCEL;
    {
        // The sheet lives in an inner scope, so it is destroyed before wizard.End runs with its
        // result.
        CCvlPropertySheet sheet(parent, LoadCvlString(IDS_MULTI_EVENT_WIZARD), true);
        for (CSheetPage* page : wizard.GetPages()) sheet.AddPage(page);
        result = sheet.DoModal();
    }
    // The model gets the sheet's result, which decides whether the events are made or dropped.
    wizard.End(result);
}
