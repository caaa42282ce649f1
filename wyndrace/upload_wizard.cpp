/*
 * Builds and runs the upload wizard that sends the animals' tattoos and electronic IDs to a
 * reader. It has a welcome page, a page that chooses all records of the view or only the selected
 * ones, a transfer page, and a finish page that reports the count sent. The pages are stack
 * objects sharing the CUploadWizard sheet: the choice page stores the record source in it, and the
 * finish page reads its transferred count. RunUploadWizard returns 1 only when the wizard ends
 * with Finish.
 */
#include "wyndrace/upload_wizard.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/strings.h"

namespace {

constexpr unsigned IDS_UPLOAD_CAPTION = 22;
constexpr unsigned IDS_UPLOAD_SUBTITLE = 23;
constexpr unsigned IDS_UPLOAD_TITLE = 24;
constexpr unsigned IDS_CHOICE_TITLE = 27;
constexpr unsigned IDS_CHOICE_SUBTITLE = 28;
constexpr unsigned IDS_UPLOADED = 35;

constexpr unsigned IDD_WELCOME = 106;
constexpr unsigned IDD_FINISH = 108;
constexpr unsigned IDD_CHOICE = 109;
constexpr int IDC_TITLE = 2003;
constexpr int IDC_ALL = 2005;
constexpr int IDC_SELECTED = 2006;
constexpr int IDC_COUNT = 2009;

// Every title gets the same control id and a 12-pixel margin; the font passed in is the page's
// m_titleFont member.
wxStaticText* AddTitle(wxPanel* panel, wxSizer* sizer, const wxFont& font, const wxString& text) {
    auto* title = new wxStaticText(panel, IDC_TITLE, text);
    title->SetFont(font);
    sizer->Add(title, 0, wxALL, 12);
    return title;
}

}  // namespace

wxFont WizardTitleFont() {
    // Prefers a named face; when that font cannot be made, it falls back to a bold 12-point
    // sans-serif family.
    wxFont font(wxFontInfo(12).Bold().FaceName("Verdana"));
    return font.IsOk() ? font : wxFont(wxFontInfo(12).Bold().Family(wxFONTFAMILY_SWISS));
}

// ---- welcome -------------------------------------------------------------------------------------

CWizardTextPage::CWizardTextPage(unsigned pageId, WString title, WString text, unsigned buttons)
    : CCvlPropertyPage(pageId), m_title(std::move(title)), m_text(std::move(text)), m_buttons(buttons) {
    // Text pages draw their own title, so the sheet's header is hidden.
    SetHeaderHidden(true);
}

void CWizardTextPage::OnCreateControls(wxPanel* panel) {
    m_titleFont = WizardTitleFont();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddTitle(panel, sizer, m_titleFont, ToWx(m_title));
    sizer->Add(new wxStaticText(panel, wxID_ANY, ToWx(m_text)), 0, wxALL, 12);
    panel->SetSizer(sizer);
}

void CWizardTextPage::OnSetActive() {
    // Sets whatever buttons were given at construction, for example PSWIZB_NEXT for the welcome
    // page and PSWIZB_FINISH for the download finish page.
    if (CSheetFlow* flow = GetSheet()) flow->SetWizardButtons(m_buttons);
}

// ---- choice of records ---------------------------------------------------------------------------

CUploadWizard2::CUploadWizard2(CUploadWizard& sheet, const WString& port, const COMMCONFIG* config)
    : CCvlPropertyPage(IDD_CHOICE), m_sheet(sheet), m_port(port) {
    // A null config leaves m_config as it was default-initialised.
    if (config) m_config = *config;
    SetHeader(WyndraceString(IDS_CHOICE_TITLE), WyndraceString(IDS_CHOICE_SUBTITLE));
    SetHasHelp(false);
}

void CUploadWizard2::OnCreateControls(wxPanel* panel) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pAll = new wxRadioButton(panel, IDC_ALL, "I want all records displayed in the view", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
    m_pSelected = new wxRadioButton(panel, IDC_SELECTED, "I want only the records I have selected");
    // All records is the default choice.
    m_pAll->SetValue(true);
    sizer->Add(m_pAll, 0, wxALL, 12);
    sizer->Add(m_pSelected, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    panel->SetSizer(sizer);
}

const CvlHelpPair* CUploadWizard2::GetHelpTable() const {
    return CvlControlHelp<IDC_ALL, IDC_SELECTED>::table;
}

int CUploadWizard2::OnWizardNext() {
    // The reader is tested before leaving the page; on failure the page stays, and the record
    // source is stored only on success.
    if (!TestDevice(EIDTEST_SHOW_FAILURE, m_port.c_str(), m_config)) return WIZ_STAY;
    // The null check falls back to all records when the controls were never created.
    m_sheet.universe = m_pSelected && m_pSelected->GetValue() ? EIDSOURCE_SELECTED : EIDSOURCE_ALL;
    return WIZ_NEXT;
}

// ---- finish --------------------------------------------------------------------------------------

CUploadWizard20::CUploadWizard20(CUploadWizard& sheet) : CCvlPropertyPage(IDD_FINISH), m_sheet(sheet) {
    SetHeaderHidden(true);
    SetHasHelp(false);
}

void CUploadWizard20::OnCreateControls(wxPanel* panel) {
    m_titleFont = WizardTitleFont();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddTitle(panel, sizer, m_titleFont, "Completing the Wyndrace 2S Upload Wizard");
    // Left empty until OnSetActive fills in the count.
    m_pCount = new wxStaticText(panel, IDC_COUNT, "");
    sizer->Add(m_pCount, 0, wxALL, 12);
    sizer->Add(new wxStaticText(panel, wxID_ANY, "To close this wizard, press Finish."), 0, wxALL, 12);
    panel->SetSizer(sizer);
}

void CUploadWizard20::OnSetActive() {
    if (m_pCount) {
        // The message is bounded to 128 bytes; snprintf cuts a longer one short.
        char text[128];
        // The format is our own string table's; the count is a number.
        std::snprintf(text, sizeof text, WToUtf8(WyndraceString(IDS_UPLOADED)).c_str(), m_sheet.transferred);
        m_pCount->SetLabel(wxString::FromUTF8(text));
    }
    if (CSheetFlow* flow = GetSheet()) flow->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    // Cancel acts as a close button on the finish page; OnWizardBack turns that off again.
    m_sheet.SetCancelToClose(true);
}

int CUploadWizard20::OnWizardBack() {
    // Leaving the finish page backwards restores Cancel to its normal role.
    m_sheet.SetCancelToClose(false);
    return WIZ_NEXT;
}

// ---- the wizard ----------------------------------------------------------------------------------

int32_t RunUploadWizard(const EIDSourceWindow* parent, const char16_t* port, const COMMCONFIG* config,
                        IDocument* doc) {
    // Windows need the program's user-interface thread.
    if (!wxTheApp || !wxIsMainThread()) return 0;
    // A null parent or port gives an empty window and an empty port name instead of failing.
    const EIDSourceWindow source = parent ? *parent : EIDSourceWindow{};
    const WString portName = port ? WString(port) : WString();
    CUploadWizard sheet(static_cast<wxWindow*>(source.window), WyndraceString(IDS_UPLOAD_CAPTION));
    sheet.mode = EID_TRANSFER_UPLOAD;
    CWizardTextPage welcome(IDD_WELCOME, u"Welcome to the Wyndrace 2S Upload Wizard",
                            u"This wizard writes the tattoo and electronic ID of your animals into the\n"
                            u"reader, so that it shows the tattoo of each tag it reads in the field.\n\n"
                            u"The reader's present table is replaced. Animals without an electronic ID\n"
                            u"are not sent.\n\nTo continue, press Next.",
                            PSWIZB_NEXT);
    welcome.SetHasHelp(false);
    CUploadWizard2 choice(sheet, portName, config);
    CUploadWizard10 transfer(sheet, source, portName, config, doc);
    transfer.SetHeader(WyndraceString(IDS_UPLOAD_TITLE), WyndraceString(IDS_UPLOAD_SUBTITLE));
    transfer.SetHasHelp(false);
    CUploadWizard20 finish(sheet);
    // Pages are added in the order the user sees them; they live on this stack frame, so they
    // outlast the sheet's DoModal.
    sheet.AddPage(&welcome);
    sheet.AddPage(&choice);
    sheet.AddPage(&transfer);
    sheet.AddPage(&finish);
    // Only Finish counts as success; Cancel or closing returns 0, and so does a call made off the
    // main thread.
    return sheet.DoModal() == ID_WIZFINISH ? 1 : 0;
}
