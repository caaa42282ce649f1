/*
 * Builds the wx controls of the New Database wizard's pages on top of their model classes and runs
 * that wizard for a new document. Each page lays out its controls in OnCreateControls, registers a
 * help table of its control ids with CVL_HELP_TABLE, and returns that table from GetHelpTable. The
 * breed page fills its combo from the model's breed names and reports a choice through
 * SelectBreed. The personal page copies its texts into the model when it is left, and the finish
 * page mirrors the model's choice in its radios. RunNewDatabaseWizard starts with the welcome and
 * breed pages and hands the breed page CNewDatabaseWxPages, which creates the personal and finish
 * pages and loads plug-in pages.
 */
#include "document/core/ui/new_database_pages.h"

#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "abi/breed_abi.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/wizard_text.h"
#include "document/core/ui/wx_strings.h"
#include "platform/strings.h"

void CFileNewWiz0::OnCreateControls(wxPanel* panel) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    CvlAddWizardTitle(panel, sizer, "Welcome to the Corvalen");
    CvlAddWizardText(
        panel, sizer,
        "To create your database please use this wizard to guide you through the process. You will:\n\n"
        "Select a breed.\n\nSetup your personal details.\n\nEnter your first sheep or import a data "
        "file.\n\n\nPlease press Next to start.");
    panel->SetSizer(sizer);
}

void CFileNewWiz1::OnCreateControls(wxPanel* panel) {
    // Breed names are loaded into the model before the combo is filled from GetBreedNames.
    LoadBreedNames();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, wxID_ANY, "Breed:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // The combo is read-only, so only a listed breed can be chosen, and it starts with no
    // selection.
    m_pCombo = new wxComboBox(panel, IDC_BREED_COMBO, "", wxDefaultPosition, wxSize(240, -1), 0, nullptr,
                              wxCB_READONLY);
    for (const WString& breed : GetBreedNames()) m_pCombo->Append(ToWx(breed));
    // Each selection passes the combo's text to the model's SelectBreed.
    m_pCombo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { SelectBreed(FromWx(m_pCombo->GetValue())); });
    row->Add(m_pCombo, 1);
    sizer->Add(row, 0, wxEXPAND | wxALL, 12);
    CvlAddWizardText(panel, sizer,
                     "The Corvalen has been designed as a fully extensible flock management system.");
    CvlAddWizardText(panel, sizer,
                     "If your breed is not listed, please ask for it by e-mail at breeds@corvalen.example.");
    panel->SetSizer(sizer);
}

using FileNewWiz1Help = CvlControlHelp<IDC_BREED_COMBO>;
// Registers the table so tests can hold the help book to it; the combo gets its own topic, and the
// table ends with the zero pair.
CVL_HELP_TABLE(FileNewWiz1Help::table);

const CvlHelpPair* CFileNewWiz1::GetHelpTable() const {
    return FileNewWiz1Help::table;
}

void CFileNewWiz3::OnCreateControls(wxPanel* panel) {
    // Two columns of label and field, with the field column growing with the page.
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Address"));
    m_pAddress =
        new wxTextCtrl(panel, IDC_PERSONAL_ADDRESS, "", wxDefaultPosition, wxSize(300, 80), wxTE_MULTILINE);
    grid->Add(m_pAddress, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Telephone"));
    m_pTelephone = new wxTextCtrl(panel, IDC_PERSONAL_TELEPHONE);
    grid->Add(m_pTelephone, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Fax"));
    m_pFax = new wxTextCtrl(panel, IDC_PERSONAL_FAX);
    grid->Add(m_pFax, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 12);
    panel->SetSizer(sizer);
}

using FileNewWiz3Help = CvlControlHelp<IDC_PERSONAL_ADDRESS, IDC_PERSONAL_TELEPHONE, IDC_PERSONAL_FAX>;
CVL_HELP_TABLE(FileNewWiz3Help::table);

const CvlHelpPair* CFileNewWiz3::GetHelpTable() const {
    return FileNewWiz3Help::table;
}

bool CFileNewWiz3::OnKillActive() {
    // The controls exist only after OnCreateControls, so leaving a page that was never built keeps
    // the model's strings unchanged.
    if (m_pAddress) {
        // Lines are stored with CR LF, as every address is.
        wxString address = m_pAddress->GetValue();
        // CR LF is first turned into LF so existing pairs do not become CR CR LF. For example, a
        // CR LF b LF c becomes a LF b LF c, and then a CR LF b CR LF c.
        address.Replace("\r\n", "\n");
        address.Replace("\n", "\r\n");
        m_strAddress = FromWx(address);
        m_strTelephone = FromWx(m_pTelephone->GetValue());
        m_strFax = FromWx(m_pFax->GetValue());
    }
    // Leaving the page is always allowed; nothing is validated.
    return true;
}

void CFileNewWiz4::OnCreateControls(wxPanel* panel) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    CvlAddWizardTitle(panel, sizer, "Completing the New Database Wizard");
    CvlAddWizardText(
        panel, sizer,
        "Congratulations! You have successfully entered all the mandatory data for your database.\n"
        "You may now choose to load a data file or enter a record by hand.");
    CvlAddWizardText(panel, sizer, "What do you want to do?");
    // This hidden button starts the group, so neither visible choice shows as checked before the
    // user picks one.
    m_pNone = new wxRadioButton(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pNone->Hide();
    m_pLoad = new wxRadioButton(panel, IDC_LOAD_DATA_FILE, "Load A Data File");
    m_pManual = new wxRadioButton(panel, IDC_MANUAL_ENTRY, "Manually Enter a record");
    sizer->Add(m_pLoad, 0, wxLEFT | wxBOTTOM, 24);
    sizer->Add(m_pManual, 0, wxLEFT | wxBOTTOM, 24);
    // Each visible button records its choice in the model through CheckRadio.
    m_pLoad->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { CheckRadio(CHOICE_LOAD_FILE); });
    m_pManual->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { CheckRadio(CHOICE_MANUAL); });
    panel->SetSizer(sizer);
    // Runs once the buttons exist, so they start out showing the model's current choice.
    OnRadiosChanged();
}

using FileNewWiz4Help = CvlControlHelp<IDC_LOAD_DATA_FILE, IDC_MANUAL_ENTRY>;
CVL_HELP_TABLE(FileNewWiz4Help::table);

const CvlHelpPair* CFileNewWiz4::GetHelpTable() const {
    return FileNewWiz4Help::table;
}

void CFileNewWiz4::OnRadiosChanged() {
    // Before OnCreateControls has run there are no buttons to update.
    if (!m_pNone) return;
    switch (GetChecked()) {
        case CHOICE_LOAD_FILE:
            m_pLoad->SetValue(true);
            break;
        case CHOICE_MANUAL:
            m_pManual->SetValue(true);
            break;
        // Any other value, including no choice yet, checks the hidden button so both visible ones
        // appear cleared.
        default:
            m_pNone->SetValue(true);
            break;
    }
}

CSheetPage* CNewDatabaseWxPages::LoadPlugInPage(CSheepDoc& doc, int index, IDocument* docDual) {
    // The export is looked up by name on every call; a plug-in without it gives no page.
    auto load = doc.GetBreedPlugIn().Get<PFN_CVLLoadNewDocWizardSheets>("CVLLoadNewDocWizardSheets");
    return load ? load(index, docDual) : nullptr;
}

NewDatabaseOutcome RunNewDatabaseWizard(wxWindow* parent, CSheepDoc& doc,
                                        const CNewDocumentServices& services) {
    CNewDatabaseWxPages pages;
    CFileNewWiz0 welcome;
    // The breed page gets the document and the page factory it uses to add the later pages.
    CFileNewWiz1 breed(&doc, &pages);
    CCvlPropertySheet sheet(parent, LoadCvlString(IDS_NEW_DATABASE_WIZARD), true);
    sheet.AddPage(&welcome);
    sheet.AddPage(&breed);
    // The pages are locals that outlive DoModal. Its result goes, with the breed page's model, to
    // CompleteNewDatabaseWizard, which decides what the document does.
    return CompleteNewDatabaseWizard(doc, breed, sheet.DoModal(), services);
}
