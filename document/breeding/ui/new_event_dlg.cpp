/*
 * Builds and runs the wx dialog that edits a CNewEventModel. The constructor lays out a date, an
 * event choice or a read-only event text, parameter rows with Browse on the first row, and lb/kg
 * units, then binds each control to a handler. The model decides everything: handlers copy control
 * values into it (ReadControls, UpdateTip, ClickUnit) and let it choose. UpdateControls then shows
 * or hides rows, Browse and units, and enables OK from the model's answers. ChooseEvent,
 * ClickUnit, PressBrowse and PressOk are public so that code can drive the dialog as a user does.
 */
#include "document/breeding/ui/new_event_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/core/sheep_doc.h"
#include "document/core/ui/context_help.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"

namespace {

// The parameter edits and Browse take their own numbers as topics; the labels take their edit's.
constexpr CvlHelpPair kNewEventHelp[] = {
    {IDC_UNIT_LB, CvlControlHelpId(IDC_UNIT_LB)},        {IDC_UNIT_KG, CvlControlHelpId(IDC_UNIT_KG)},
    {IDC_EVENT_DATE, CvlControlHelpId(IDC_EVENT_DATE)},  {IDC_EVENT_COMBO, CvlControlHelpId(IDC_EVENT_COMBO)},
    {IDC_PARAMETER_EDIT1, IDC_PARAMETER_EDIT1},          {IDC_PARAMETER_EDIT1 + 1, IDC_PARAMETER_EDIT1 + 1},
    {IDC_PARAMETER_EDIT1 + 2, IDC_PARAMETER_EDIT1 + 2},  {IDC_EVENT_BROWSE, IDC_EVENT_BROWSE},
    {IDC_PARAMETER_LABEL1, IDC_PARAMETER_EDIT1},         {IDC_PARAMETER_LABEL1 + 1, IDC_PARAMETER_EDIT1 + 1},
    {IDC_PARAMETER_LABEL1 + 2, IDC_PARAMETER_EDIT1 + 2}, {0, 0},
};
// kNewEventHelp pairs each control id with a help topic and ends at the {0,0} pair; units, date
// and event combo take CvlControlHelpId of their id, and each label shares the topic of the edit
// beside it.
CVL_HELP_TABLE(kNewEventHelp);

}  // namespace

// The title comes from the model: "New Event" when IsNew is true, "Edit Event" otherwise.
CNewEventDlg::CNewEventDlg(CSheepDoc* doc, CNewEventModel& model, wxWindow* parent, CvlAddressPicker picker)
    : wxDialog(parent, wxID_ANY, model.IsNew() ? "New Event" : "Edit Event"),
      m_model(model),
      m_pDoc(doc),
      m_picker(std::move(picker)) {
    // When there is no picker and no frame to browse from, m_picker stays empty and PressBrowse
    // does nothing.
    if (!m_picker && doc->GetFrame()) m_picker = CvlBrowseAddresses;
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The grid has three columns (label, control, extra) with a 6 px vertical and an 8 px
    // horizontal gap; every row must add exactly three cells, hence the spacers where a row has no
    // third control.
    auto* grid = new wxFlexGridSizer(3, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Date:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pDate = new wxDatePickerCtrl(this, IDC_EVENT_DATE, ToWxDate(m_model.m_dtEvent));
    grid->Add(m_pDate, 0);
    grid->AddSpacer(0);

    grid->Add(new wxStaticText(this, wxID_ANY, "Event:"), 0, wxALIGN_CENTER_VERTICAL);
    // The choice and the read-only text share one cell; UpdateControls shows only the choice for a
    // new event and only the text when an existing event is edited.
    auto* eventCell = new wxBoxSizer(wxVERTICAL);
    m_pEvents = new wxChoice(this, IDC_EVENT_COMBO, wxDefaultPosition, wxSize(240, -1));
    for (const auto& [name, code] : m_model.GetEvents()) m_pEvents->Append(ToWx(name));
    // The model gives the index of its chosen event in the order that GetEvents listed the events.
    m_pEvents->SetSelection(m_model.GetChosenIndex());
    eventCell->Add(m_pEvents, 0, wxEXPAND);
    m_pEventText = new wxTextCtrl(this, IDC_EVENT_TEXT, ToWx(m_model.m_strEventText), wxDefaultPosition,
                                  wxSize(240, -1), wxTE_READONLY);
    eventCell->Add(m_pEventText, 0, wxEXPAND);
    grid->Add(eventCell, 1, wxEXPAND);
    grid->AddSpacer(0);

    for (int i = 0; i < kShownParameters; ++i) {
        m_pLabels[i] = new wxStaticText(this, IDC_PARAMETER_LABEL1 + i, wxEmptyString, wxDefaultPosition,
                                        wxSize(120, -1));
        grid->Add(m_pLabels[i], 0, wxALIGN_CENTER_VERTICAL);
        m_pEdits[i] = new wxTextCtrl(this, IDC_PARAMETER_EDIT1 + i, ToWx(m_model.m_strParameter[i]));
        grid->Add(m_pEdits[i], 1, wxEXPAND);
        // Only the first parameter row gets Browse, matching PressBrowse and UpdateTip, which both
        // work on edit 0.
        if (i == 0) {
            m_pBrowse = new wxButton(this, IDC_EVENT_BROWSE, "&Browse");
            grid->Add(m_pBrowse);
        } else {
            grid->AddSpacer(0);
        }
    }
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    auto* units = new wxStaticBoxSizer(wxHORIZONTAL, this, "Units");
    m_pUnits = units->GetStaticBox();
    m_pUnits->SetId(IDC_UNITS_GROUP);
    // The radio buttons are children of the static box, as wxStaticBoxSizer expects; wxRB_GROUP
    // starts the group, so lb and kg exclude each other.
    m_pPounds = new wxRadioButton(m_pUnits, IDC_UNIT_LB, "lb", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pKilos = new wxRadioButton(m_pUnits, IDC_UNIT_KG, "kg");
    units->Add(m_pPounds, 0, wxALL, 4);
    units->Add(m_pKilos, 0, wxALL, 4);
    (m_model.IsWeightInPounds() ? m_pPounds : m_pKilos)->SetValue(true);
    top->Add(units, 0, wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxStdDialogButtonSizer;
    // OK is created by hand so that PressOk can be bound on the button itself; that handler runs
    // first and, by not skipping, stops wxDialog's default OK from closing the dialog.
    m_pOk = new wxButton(this, wxID_OK);
    buttons->AddButton(m_pOk);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    m_pEvents->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ChooseEvent(m_pEvents->GetSelection()); });
    m_pEdits[0]->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        // Skip lets the text control keep its own handling, and the tip then follows every change
        // to the first parameter, whether typed or set by SetValue.
        event.Skip();
        UpdateTip();
    });
    m_pPounds->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ClickUnit(true); });
    m_pKilos->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ClickUnit(false); });
    m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressBrowse(); });
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    CvlAttachContextHelp(this, kNewEventHelp);
    // This sets visibility, the OK state, the tip and the size from the model before the dialog is
    // first shown.
    UpdateControls();
}

void CNewEventDlg::ReadControls() {
    // Example: an event at 14:30 whose day is left unchanged keeps 14:30, while picking another
    // day, or starting from an invalid date, takes the picker's value whole.
    const COleDateTime picked = FromWxDate(m_pDate->GetValue());
    const COleDateTime& was = m_model.m_dtEvent;
    // The picker holds the day; the time of day the dialog started with stays.
    if (was.GetStatus() != COleDateTime::valid || picked.GetYear() != was.GetYear() ||
        picked.GetMonth() != was.GetMonth() || picked.GetDay() != was.GetDay())
        m_model.m_dtEvent = picked;
    // Every parameter edit is copied, including the hidden ones.
    for (int i = 0; i < kShownParameters; ++i) m_model.m_strParameter[i] = FromWx(m_pEdits[i]->GetValue());
}

void CNewEventDlg::UpdateControls() {
    const bool isNew = m_model.IsNew();
    m_pEvents->Show(isNew);
    m_pEventText->Show(!isNew);
    // Rows from GetShownRows onward are hidden but still get their label text.
    const int rows = m_model.GetShownRows();
    for (int i = 0; i < kShownParameters; ++i) {
        m_pLabels[i]->SetLabel(ToWx(m_model.GetLabel(i)));
        m_pLabels[i]->Show(i < rows);
        m_pEdits[i]->Show(i < rows);
    }
    m_pBrowse->Show(m_model.IsBrowseShown());
    const bool units = m_model.IsUnitsShown();
    m_pUnits->Show(units);
    m_pPounds->Show(units);
    m_pKilos->Show(units);
    m_pOk->Enable(m_model.IsOkEnabled());
    UpdateTip();
    // The dialog takes the size of the rows it now shows, so none of them falls under OK and Cancel.
    GetSizer()->SetSizeHints(this);
    Layout();
}

void CNewEventDlg::UpdateTip() {
    // The model gets the current text first, so the tip matches what is in the edit now rather
    // than what was last read.
    m_model.m_strParameter[0] = FromWx(m_pEdits[0]->GetValue());
    const WString tip = m_model.GetAddressTip();
    // An empty tip removes any tooltip the edit had before.
    if (tip.empty())
        m_pEdits[0]->UnsetToolTip();
    else
        m_pEdits[0]->SetToolTip(ToWx(tip));
}

void CNewEventDlg::ChooseEvent(int index) {
    // wxNOT_FOUND comes when the choice has no selection, and nothing happens then.
    if (index == wxNOT_FOUND) return;
    // This keeps the choice in step when the method is called from code rather than by a click.
    if (m_pEvents->GetSelection() != index) m_pEvents->SetSelection(index);
    // The date and parameters go into the model before it switches event, so it switches from the
    // values now shown rather than the ones it last read.
    ReadControls();
    // When the model refuses the index, the controls are left as they are.
    if (!m_model.ChooseEvent(index)) return;
    UpdateControls();
}

void CNewEventDlg::ClickUnit(bool pounds) {
    (pounds ? m_pPounds : m_pKilos)->SetValue(true);
    m_model.m_strParameter[0] = FromWx(m_pEdits[0]->GetValue());
    // The model may rewrite parameter 0 for the new unit; ChangeValue shows the result without a
    // text event, so UpdateTip does not run here.
    m_model.SetWeightInPounds(pounds);
    m_pEdits[0]->ChangeValue(ToWx(m_model.m_strParameter[0]));
}

void CNewEventDlg::PressBrowse() {
    WString name = FromWx(m_pEdits[0]->GetValue());
    // The picker edits name in place and returns true when the user picked one; SetValue, unlike
    // ChangeValue, sends a text event, so the tip is refreshed.
    if (m_picker && m_picker(this, *m_pDoc, name)) m_pEdits[0]->SetValue(ToWx(name));
}

void CNewEventDlg::PressOk() {
    ReadControls();
    // The dialog stays open when OK is disabled or when the model's OnOK refuses.
    if (!m_model.IsOkEnabled() || !m_model.OnOK()) return;
    // A dialog shown without ShowModal cannot EndModal, so it records wxID_OK as its return code
    // and hides instead.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK), Hide();
}

bool RunNewEventDialog(wxWindow* parent, CSheepDoc& doc, CNewEventModel& model, CvlAddressPicker picker) {
    // The dialog lives on the stack and is destroyed on return, while the model keeps whatever
    // PressOk wrote into it.
    CNewEventDlg dialog(&doc, model, parent, std::move(picker));
    return CvlRunModal(dialog) == wxID_OK;
}
