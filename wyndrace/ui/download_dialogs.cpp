/*
 * Builds the two modal dialogs the review page opens for a reading it cannot place. One creates an
 * animal for an electronic ID that matches nothing. The other either maps an ID to an animal that
 * still lacks one or creates a new animal. Each keeps its confirm button enabled only while the
 * entries form a complete answer, rechecking on every text, choice or radio event, and asks before
 * creating an animal whose tattoo is outside the breed's standard. Answers stay in members the
 * caller reads after the dialog closes, and the return code says which answer was given.
 */
#include "wyndrace/ui/download_dialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "document/core/ui/sheet.h"
#include "wyndrace/transfer_sheet.h"

namespace {

// Converts through UTF-8 so every character of the wide string survives into the wxString; FromWx
// below does the reverse.
wxString Wx(const WString& s) {
    return wxString::FromUTF8(WToUtf8(s));
}
WString FromWx(const wxString& s) {
    return Utf8ToW(s.utf8_string());
}

constexpr unsigned IDS_RAM = 44;
constexpr unsigned IDS_EWE = 45;
constexpr unsigned IDS_NOT_STANDARD = 47;

// Items are appended ewe then ram, so an item's index equals the sex value (0 or 1); any other
// sex, such as -1, leaves nothing selected and the user must pick one.
wxChoice* MakeSexChoice(wxWindow* parent, int sex) {
    auto* choice = new wxChoice(parent, IDC_DL_SEX);
    choice->Append(Wx(SexText(0)));
    choice->Append(Wx(SexText(1)));
    if (sex == 0 || sex == 1) choice->SetSelection(sex);
    return choice;
}

// Empty when nothing is chosen; callers use that emptiness to keep their confirm button disabled.
WString ChosenSex(const wxChoice* choice) {
    return choice->GetSelection() == wxNOT_FOUND ? WString() : FromWx(choice->GetStringSelection());
}

// A tattoo outside the breed's standard goes ahead only when the user says so.
bool AcceptTattoo(wxWindow* parent, IDownloadDocument& doc, const WString& tattoo) {
    if (doc.IsStandardTattoo(tattoo)) return true;
    return AskDownloadQuestion(
               parent, FormatPlaceholders(WyndraceString(IDS_NOT_STANDARD), {tattoo, doc.BreedName()}),
               wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

// Modal, or shown by a test's modal driver, which reads the return code.
void Finish(wxDialog& dialog, int code) {
    if (dialog.IsModal())
        dialog.EndModal(code);
    else
        dialog.SetReturnCode(code), dialog.Hide();
}

// Wide enough for the whole of a 16-digit EID.
void FitEid(wxTextCtrl* edit) {
    // Measures sixteen zeros in the control's own font, then asks for the control size that holds
    // that text, so borders and margins are included.
    const int width = edit->GetTextExtent(wxString('0', 16)).x;
    edit->SetMinSize(edit->GetSizeFromTextSize(width));
}

void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, wxWindow* control) {
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
}

}  // namespace

int AskDownloadQuestion(wxWindow* parent, const WString& text, long style) {
    // The caption is the application's display name, or empty when no application object exists;
    // callers compare the result with wxID_YES, wxID_CANCEL and so on.
    wxMessageDialog box(parent, Wx(text), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), style);
    return CvlRunModal(box);
}

WString EidText(uint64_t eid) {
    // Zero-padded to sixteen digits, so EID 42 shows as 0000000000000042 and IDs of equal width
    // line up in the list.
    return FormatW("%016llu", static_cast<unsigned long long>(eid));
}

WString SexText(int sex) {
    // Sex 0 gives the ewe text and 1 the ram text; any other value gives an empty string, which
    // ChosenSex-style checks treat as no sex.
    return sex == 0 || sex == 1 ? WyndraceString(sex == 0 ? IDS_EWE : IDS_RAM) : WString();
}

int SexFromText(const WString& text) {
    // Any text but the ram string, including an empty one, maps to 0, so a sex that was never
    // chosen reads as 0.
    return text == WyndraceString(IDS_RAM) ? 1 : 0;
}

// ---- Add Dedov ------------------------------------------------------------------------------------

CAddSheep::CAddSheep(wxWindow* parent, IDownloadDocument& doc, uint64_t eid, const WString& tattoo, int sex)
    : wxDialog(parent, wxID_ANY, "Add Dedov"), m_doc(doc), m_sex(sex) {
    // Two columns with 5-pixel gaps: labels on the left, and growable column 1 stretches the
    // entries.
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    m_pTattoo = new wxTextCtrl(this, IDC_DL_TATTOO, Wx(tattoo));
    auto* eidEdit =
        new wxTextCtrl(this, IDC_DL_EID, Wx(EidText(eid)), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    FitEid(eidEdit);
    // The sex passed in preselects the choice only when it is 0 or 1.
    m_pSex = MakeSexChoice(this, sex);
    AddRow(this, grid, Wx(WyndraceString(IDS_TATTOO)), m_pTattoo);
    AddRow(this, grid, Wx(WyndraceString(IDS_ELECTRONIC_ID)), eidEdit);
    AddRow(this, grid, "Sex", m_pSex);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pCreate = new wxButton(this, IDC_ADDSHEEP_CREATE, "&Create");
    buttons->Add(m_pCreate);
    buttons->Add(new wxButton(this, IDC_ADDSHEEP_SKIP, "&Skip"), 0, wxLEFT, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);

    // Every edit or choice reruns UpdateControls, so the Create button follows the entries as they
    // change.
    m_pTattoo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateControls(); });
    m_pSex->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateControls(); });
    m_pCreate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCreate(); });
    // Skip closes with its own id as the return code; the Cancel button is left to the dialog's
    // default wxID_CANCEL handling.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(*this, IDC_ADDSHEEP_SKIP); }, IDC_ADDSHEEP_SKIP);
    // Sets Create's first state before the dialog is shown; it is disabled when the tattoo passed
    // in is empty.
    UpdateControls();
}

WString CAddSheep::GetTattoo() const {
    // Trimmed, so a tattoo of only spaces counts as empty and Create stays disabled.
    return Trim(FromWx(m_pTattoo->GetValue()));
}

void CAddSheep::UpdateControls() {
    m_pCreate->Enable(!GetTattoo().empty() && !ChosenSex(m_pSex).empty());
}

void CAddSheep::PressCreate() {
    // Returns at once when Create is disabled, so an incomplete answer never closes the dialog.
    if (!m_pCreate->IsEnabled()) return;
    // Declining the non-standard tattoo question leaves the dialog open for editing.
    if (!AcceptTattoo(this, m_doc, GetTattoo())) return;
    // m_sex is overwritten only on Create; after Skip or Cancel it keeps the value given to the
    // constructor.
    m_sex = SexFromText(ChosenSex(m_pSex));
    Finish(*this, IDC_ADDSHEEP_CREATE);
}

// ---- Map Electronic ID ------------------------------------------------------------------------------

CMapSheep::CMapSheep(wxWindow* parent, IDownloadDocument& doc, const WString& eidText)
    : wxDialog(parent, wxID_ANY, "Map Electronic ID"), m_doc(doc) {
    // The busy cursor lasts for the whole construction, which includes reading the tattoos from
    // the document.
    wxBusyCursor wait;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* eidEdit =
        new wxTextCtrl(this, IDC_DL_EID, Wx(eidText), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    FitEid(eidEdit);
    auto* eidRow = new wxBoxSizer(wxHORIZONTAL);
    eidRow->Add(new wxStaticText(this, wxID_ANY, Wx(WyndraceString(IDS_ELECTRONIC_ID))), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    eidRow->Add(eidEdit, 1);
    top->Add(eidRow, 0, wxEXPAND | wxALL, 10);

    // wxRB_GROUP starts the group, so the Map and Create radios exclude each other.
    m_pMap = new wxRadioButton(this, IDC_DL_MAP, "Yes, please map it to", wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP);
    // Read-only and sorted, so only a tattoo from the list can be picked, and the list is in
    // alphabetical order.
    m_pAnimals = new wxComboBox(this, IDC_DL_ANIMALS, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                nullptr, wxCB_READONLY | wxCB_SORT);
    // Only animals without an electronic ID are offered as targets for the mapping.
    for (const WString& tattoo : m_doc.TattoosWithoutEid()) m_pAnimals->Append(Wx(tattoo));
    m_pCreateRadio = new wxRadioButton(this, IDC_DL_CREATE, "No, please create it");
    m_pTattoo = new wxTextCtrl(this, IDC_DL_TATTOO);
    // -1 leaves the sex unchosen, so OK stays disabled for a new animal until a sex is picked.
    m_pSex = MakeSexChoice(this, -1);
    top->Add(m_pMap, 0, wxLEFT | wxRIGHT, 10);
    top->Add(m_pAnimals, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(m_pCreateRadio, 0, wxLEFT | wxRIGHT, 10);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    AddRow(this, grid, Wx(WyndraceString(IDS_TATTOO)), m_pTattoo);
    AddRow(this, grid, "Sex", m_pSex);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    auto* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    // The standard sizer creates the OK button, so it is found by id in order to enable and bind
    // it.
    m_pOk = static_cast<wxButton*>(FindWindow(wxID_OK));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);

    // Mapping is the first answer; UpdateControls at the end disables the entries for creating an
    // animal to match.
    m_pMap->SetValue(true);
    auto update = [this](wxCommandEvent&) { UpdateControls(); };
    m_pMap->Bind(wxEVT_RADIOBUTTON, update);
    m_pCreateRadio->Bind(wxEVT_RADIOBUTTON, update);
    m_pAnimals->Bind(wxEVT_COMBOBOX, update);
    m_pTattoo->Bind(wxEVT_TEXT, update);
    m_pSex->Bind(wxEVT_CHOICE, update);
    // Bound on the button itself and never skipped, so the dialog's own OK handling does not run
    // and PressOk alone decides when the dialog closes.
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    UpdateControls();
}

void CMapSheep::UpdateControls() {
    // Only the entries of the chosen answer are enabled. Mapping is ready once a tattoo is
    // selected; creating is ready once the trimmed tattoo is non-empty and a sex is chosen.
    const bool create = m_pCreateRadio->GetValue();
    m_pAnimals->Enable(!create);
    m_pTattoo->Enable(create);
    m_pSex->Enable(create);
    const bool ready = create ? !Trim(FromWx(m_pTattoo->GetValue())).empty() && !ChosenSex(m_pSex).empty()
                              : m_pAnimals->GetSelection() != wxNOT_FOUND;
    m_pOk->Enable(ready);
}

void CMapSheep::PressOk() {
    if (!m_pOk->IsEnabled()) return;
    // Read even when mapping, where the sex choice is disabled; an unchosen sex gives 0.
    m_sex = SexFromText(ChosenSex(m_pSex));
    m_create = m_pCreateRadio->GetValue();
    if (!m_create) {
        // A mapping takes the combo's text with no standard check, because the tattoo comes from
        // the document's own list.
        m_tattoo = FromWx(m_pAnimals->GetStringSelection());
        Finish(*this, wxID_OK);
        return;
    }
    m_tattoo = Trim(FromWx(m_pTattoo->GetValue()));
    // An animal the flock has already is a mapping to it.
    if (m_doc.FindByTattoo(m_tattoo)) {
        // Turning the answer into a mapping also skips the standard-tattoo question for an animal
        // already in the flock.
        m_create = false;
        Finish(*this, wxID_OK);
        return;
    }
    // Declining keeps the dialog open, with the entries as they were typed.
    if (!AcceptTattoo(this, m_doc, m_tattoo)) return;
    Finish(*this, wxID_OK);
}
