/*
 * Builds the General page of the record view: sire and dam edits with Goto buttons, read-only ear
 * tag and date fields, the electronic ID edit, up to four breed flag boxes and the comments.
 * ShowSheep fills every control from the animal shown. WatchEdit ties each edit to a Write method
 * that stores the value in m_shown through SetFieldValue and calls AnimalChanged only when that
 * reports a change. Input that is refused shows a message, puts the shown value back and calls
 * Veto.
 */
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <limits>

#include "document/core/sheep_doc.h"
#include "document/core/ui/context_help.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/strings.h"
#include "records/electronic_id.h"
#include "records/sheep.h"
#include "records/value_rules.h"
#include "views/record_pages.h"
#include "views/record_view.h"

namespace {

// String-table ids for the text of the departure label.
constexpr unsigned IDS_SOLD = 136;
constexpr unsigned IDS_DIED = 138;
constexpr unsigned IDS_KILLED = 179;
const char16_t kPositiveInteger[] = u"Please enter a positive integer.";

using GeneralHelp = CvlControlHelp<IDC_HEADER_TATTOO, IDC_HEADER_SEX, IDC_HEADER_NAME, IDC_HEADER_ONE_OF,
                                   IDC_GENERAL_DEPART, IDC_GENERAL_PURCHASE, IDC_GENERAL_BIRTH,
                                   IDC_GENERAL_SIRE_GOTO, IDC_GENERAL_DAM_GOTO, IDC_GENERAL_SIRE, IDC_GENERAL_DAM,
                                   IDC_GENERAL_EARTAG_COLOUR, IDC_GENERAL_EARTAG_NUMBER, IDC_GENERAL_EID,
                                   IDC_GENERAL_COMMENTS, 1433, 1434, 1435, 1436>;
CVL_HELP_TABLE(GeneralHelp::table);

// The EID edit: empty for none (0), else the sixteen-digit form.
wxString ShowEid(uint64_t eid) {
    // 0 stands for no electronic ID, so the edit then shows empty.
    return eid == 0 ? wxString() : ToWx(FormatElectronicID(eid));
}

// A whole number that fits; an empty text is 0.
template <class T>
bool ParseWhole(const wxString& text, T* value) {
    // Text that is empty after trimming is accepted as 0; any other text must parse with
    // ParseElectronicID and fit T, so for a uint8_t "300" is refused.
    uint64_t number = 0;
    if (!wxString(text).Trim().Trim(false).empty() &&
        (!ParseElectronicID(FromWx(text), number) || number > uint64_t(std::numeric_limits<T>::max())))
        return false;
    *value = T(number);
    return true;
}

}  // namespace

CSheepViewGeneralTab::CSheepViewGeneralTab(wxWindow* sheet, CSheepView* view)
    : CSheepViewPage(sheet, view, PAGE_GENERAL, "General") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    CreateHeader(top, true);
    // Four columns, label and field twice per row; only the two field columns grow.
    auto* grid = new wxFlexGridSizer(4, wxSize(6, 4));
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    const auto label = [this](int id, const char* text) { return new wxStaticText(this, id, text); };
    // GTK draws a read-only entry as an editable one: these take the window's colour instead, so
    // that nobody types into a box that ignores typing.
    const auto readOnly = [this](int id) {
        auto* edit = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        edit->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        return edit;
    };
    // The validator lets only digits be typed.
    const auto digits = [](wxTextCtrl* edit) { edit->SetValidator(wxTextValidator(wxFILTER_DIGITS)); };

    m_pSire = new wxTextCtrl(this, IDC_GENERAL_SIRE);
    m_pSireGoto = new wxButton(this, IDC_GENERAL_SIRE_GOTO, "Goto", wxDefaultPosition, wxDefaultSize,
                               wxBU_EXACTFIT);
    m_pDam = new wxTextCtrl(this, IDC_GENERAL_DAM);
    m_pDamGoto = new wxButton(this, IDC_GENERAL_DAM_GOTO, "Goto", wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT);
    // Puts an edit and its Goto button on one row, the edit taking the spare width.
    const auto withGoto = [this](wxTextCtrl* edit, wxButton* button) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
        row->Add(button, 0, wxLEFT, 4);
        return row;
    };
    grid->Add(label(wxID_ANY, "Sire:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(withGoto(m_pSire, m_pSireGoto), 1, wxEXPAND);
    grid->Add(label(wxID_ANY, "Dam:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(withGoto(m_pDam, m_pDamGoto), 1, wxEXPAND);

    m_pEartagColour = readOnly(IDC_GENERAL_EARTAG_COLOUR);
    m_pEartagNumber = readOnly(IDC_GENERAL_EARTAG_NUMBER);
    for (wxTextCtrl* tag : {m_pEartagColour, m_pEartagNumber})
        tag->SetToolTip("Set by the animal's latest ear tag event: add one on the History page to retag it");
    grid->Add(label(wxID_ANY, "Ear tag colour:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pEartagColour, 1, wxEXPAND);
    grid->Add(label(wxID_ANY, "Ear tag number:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pEartagNumber, 1, wxEXPAND);

    // The page shows the dates; they are changed by the events that set them.
    m_pBirthLabel = label(IDC_GENERAL_BIRTH_LABEL, "Born:");
    m_pBirth = readOnly(IDC_GENERAL_BIRTH);
    m_pPurchaseLabel = label(IDC_GENERAL_PURCHASE_LABEL, "Purchased:");
    m_pPurchase = readOnly(IDC_GENERAL_PURCHASE);
    // The label starts as ":" alone; ShowSheep puts the reason's text in front of the colon.
    m_pDepartLabel = label(IDC_GENERAL_DEPART_LABEL, ":");
    m_pDepart = readOnly(IDC_GENERAL_DEPART);
    grid->Add(m_pBirthLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pBirth, 1, wxEXPAND);
    grid->Add(m_pPurchaseLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pPurchase, 1, wxEXPAND);
    grid->Add(m_pDepartLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pDepart, 1, wxEXPAND);

    m_pEid = new wxTextCtrl(this, IDC_GENERAL_EID);
    digits(m_pEid);
    grid->Add(label(wxID_ANY, "Electronic ID:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pEid, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);

    auto* flags = new wxBoxSizer(wxHORIZONTAL);
    // The four boxes stay hidden until ShowSheep finds a breed flag name for them; their ids run
    // on from IDC_GENERAL_FLAG_FIRST.
    for (int box = 0; box < 4; ++box) {
        m_pFlags[box] = new wxCheckBox(this, IDC_GENERAL_FLAG_FIRST + box, wxEmptyString);
        m_pFlags[box]->Hide();
        m_pFlags[box]->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent&) { OnFlagClicked(box); });
        flags->Add(m_pFlags[box], 0, wxRIGHT, 10);
    }
    top->Add(flags, 0, wxLEFT | wxRIGHT, 6);

    top->Add(label(wxID_ANY, "Comments:"), 0, wxLEFT | wxTOP, 6);
    m_pComments = new wxTextCtrl(this, IDC_GENERAL_COMMENTS, wxEmptyString, wxDefaultPosition, wxSize(-1, 80),
                                 wxTE_MULTILINE);
    top->Add(m_pComments, 1, wxEXPAND | wxALL, 6);
    SetSizer(top);
    // The "one of" edit comes from the header made by CreateHeader and also takes digits only.
    digits(GetOneOfEdit());

    WatchEdit(GetNameEdit(), [this] { return WriteText(GetNameEdit(), SF_NAME); });
    WatchEdit(GetOneOfEdit(), [this] { return WriteOneOf(); });
    WatchEdit(GetSexCombo(), [this] { return WriteSex(); });
    WatchEdit(m_pSire, [this] { return WriteText(m_pSire, SF_SIRE); });
    WatchEdit(m_pDam, [this] { return WriteText(m_pDam, SF_DAM); });
    WatchEdit(m_pComments, [this] { return WriteText(m_pComments, SF_COMMENTS); });
    WatchEdit(m_pEid, [this] { return WriteElectronicId(); });
    for (wxTextCtrl* edit : {m_pSire, m_pDam})
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            // Skip keeps the event going to other handlers of the same edit, and the Goto buttons
            // follow the text as it is typed.
            event.Skip();
            UpdateGotoButtons();
        });
    m_pSireGoto->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGotoSire(); });
    m_pDamGoto->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGotoDam(); });
    CvlAttachContextHelp(this, GeneralHelp::table);
}

void CSheepViewGeneralTab::ShowDate(wxTextCtrl* edit, wxStaticText* label, const COleDateTime* date) {
    // A missing or invalid date hides both the edit and its label.
    const bool shown = date && date->GetStatus() == COleDateTime::valid;
    edit->ChangeValue(shown ? ToWx(date->Format("%x")) : wxString());
    edit->Show(shown);
    label->Show(shown);
}

void CSheepViewGeneralTab::ShowSheep(CSheep* sheep) {
    CSheepViewPage::ShowSheep(sheep);
    const bool any = sheep != nullptr;
    // All editable controls are enabled only while an animal is shown.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_pDam, m_pEid, m_pSire, GetNameEdit(), GetOneOfEdit(),
                                                              GetSexCombo(), m_pComments})
        control->Enable(any);
    m_pSire->ChangeValue(any ? ToWx(sheep->GetSire()) : wxString());
    m_pDam->ChangeValue(any ? ToWx(sheep->GetDam()) : wxString());
    m_pEartagColour->ChangeValue(any ? ToWx(sheep->GetEartagColour()) : wxString());
    m_pEartagNumber->ChangeValue(any ? ToWx(sheep->GetEartagNumber()) : wxString());
    m_pComments->ChangeValue(any ? ToWx(sheep->GetComments()) : wxString());
    // The shown value is kept alongside the edit.
    m_nShownEid = any ? sheep->GetElectronicID() : 0;
    m_pEid->ChangeValue(ShowEid(m_nShownEid));

    // Any reason other than sold, died or killed leaves the text empty, so the label reads ":".
    const int32_t reason = any ? sheep->GetDepartReason() : DEPART_NONE;
    WString departText;
    if (reason == DEPART_SOLD) departText = LoadCvlString(IDS_SOLD);
    if (reason == DEPART_DIED) departText = LoadCvlString(IDS_DIED);
    if (reason == DEPART_KILLED) departText = LoadCvlString(IDS_KILLED);
    m_pDepartLabel->SetLabel(ToWx(departText + u":"));
    ShowDate(m_pBirth, m_pBirthLabel, any ? &sheep->GetDateofBirth() : nullptr);
    ShowDate(m_pPurchase, m_pPurchaseLabel, any ? &sheep->GetDateofPurchase() : nullptr);
    // The depart date shows whenever the animal has left, dated or not.
    m_pDepart->ChangeValue(any && sheep->GetDateofDepart().GetStatus() == COleDateTime::valid
                               ? ToWx(sheep->GetDateofDepart().Format("%x"))
                               : wxString());
    m_pDepart->Show(reason != DEPART_NONE);
    m_pDepartLabel->Show(reason != DEPART_NONE);

    UpdateGotoButtons();
    // The tattoo can be typed only when no animal is shown or the animal has no tattoo yet.
    GetTattooEdit()->SetEditable(!any || sheep->GetTattoo().empty());

    CSheepDoc* core = GetCore();
    for (int box = 0; box < 4; ++box) {
        int32_t readOnly = 0;
        // The document gives each flag's name and whether it is read-only; without a document
        // every name is empty and every box stays hidden.
        const WString name = core ? core->GetBreedFlag(int32_t(kFlagOfBox[box]), &readOnly) : WString();
        // kFlagOfBox maps each box to the flag number it shows.
        m_pFlags[box]->SetValue(any && sheep->TestFlag(kFlagOfBox[box]));
        m_pFlags[box]->Show(!name.empty());
        if (!name.empty()) {
            m_pFlags[box]->SetLabel(ToWx(name));
            m_pFlags[box]->Enable(any && !readOnly);
        }
    }
    // With no animal the focus goes to the tattoo edit, but only when the page is on screen.
    if (!any && IsShownOnScreen()) GetTattooEdit()->SetFocus();
    // Layout is needed because controls were shown or hidden.
    Layout();
}

void CSheepViewGeneralTab::UpdateGotoButtons() {
    m_pDamGoto->Enable(!m_pDam->GetValue().empty());
    m_pSireGoto->Enable(!m_pSire->GetValue().empty());
}

bool CSheepViewGeneralTab::WriteText(wxTextCtrl* edit, unsigned field) {
    const WString text = FromWx(edit->GetValue());
    // Relies on m_shown being set; ShowSheep disables these edits when there is no animal.
    if (m_shown->SetFieldValue(field, &text)) AnimalChanged(m_shown.Get());
    return true;
}

bool CSheepViewGeneralTab::WriteOneOf() {
    const WString typed = Trim(FromWx(GetOneOfEdit()->GetValue()));
    int64_t litterSize = 0;
    // Empty text stores 0; text outside kLitterSizeRange is refused, and the edit gets the
    // animal's stored count back.
    if (!typed.empty() && !ParseWholeInRange(typed, kLitterSizeRange, litterSize)) {
        CvlMessageBoxText(RefusalMessage(WholeRangeRefusal(kLitterSizeRange, typed)),
                          MB_OK | MB_ICONEXCLAMATION);
        GetOneOfEdit()->ChangeValue(wxString::Format("%d", m_shown->GetOneOf()));
        Veto();
        return true;
    }
    const int32_t count = int32_t(litterSize);
    if (m_shown->SetFieldValue(SF_ONE_OF, &count)) AnimalChanged(m_shown.Get());
    return true;
}

bool CSheepViewGeneralTab::WriteSex() {
    const int selection = GetSexCombo()->GetSelection();
    // A selection that is neither ewe nor ram, such as wxNOT_FOUND, writes nothing.
    if (selection != SEX_EWE && selection != SEX_RAM) return true;
    const int32_t sex = selection;
    if (m_shown->SetFieldValue(SF_SEX, &sex)) AnimalChanged(m_shown.Get());
    // ShowSex brings the sex shown on the page in line with the animal.
    ShowSex(m_shown.Get());
    return true;
}

bool CSheepViewGeneralTab::WriteElectronicId() {
    uint64_t eid = 0;
    const uint64_t old = m_shown->GetElectronicID();
    // Text that is no whole number, or too large, is refused and the old ID shown again.
    if (!ParseWhole(m_pEid->GetValue(), &eid)) {
        CvlMessageBoxText(kPositiveInteger, MB_OK | MB_ICONEXCLAMATION);
        m_pEid->ChangeValue(ShowEid(old));
        Veto();
        return true;
    }
    // Another animal wearing the EID refuses it (the animal has said so): the old one comes back.
    if (!m_shown->SetFieldValue(SF_ELECTRONIC_ID, &eid)) {
        Veto();
        m_pEid->ChangeValue(ShowEid(old));
        return true;
    }
    // AnimalChanged runs only when the ID really differs; the edit then shows the normal form, so
    // a typed "0" becomes empty.
    if (eid != old) AnimalChanged(m_shown.Get());
    m_pEid->ChangeValue(ShowEid(eid));
    return true;
}

void CSheepViewGeneralTab::OnFlagClicked(int box) {
    // Without an animal a click changes nothing.
    if (!m_shown) return;
    const int32_t on = m_pFlags[box]->GetValue() ? 1 : 0;
    // Each flag's field id is SF_FLAG_FIRST plus its flag number.
    const unsigned field = SF_FLAG_FIRST + kFlagOfBox[box];
    if (m_shown->SetFieldValue(field, &on)) AnimalChanged(m_shown.Get());
}

void CSheepViewGeneralTab::OnGotoSire() {
    // The sex passed tells GoToSheep that the sire is a ram; the dam gets SEX_EWE.
    GetView()->GoToSheep(FromWx(m_pSire->GetValue()), SEX_RAM);
}

void CSheepViewGeneralTab::OnGotoDam() {
    GetView()->GoToSheep(FromWx(m_pDam->GetValue()), SEX_EWE);
}
