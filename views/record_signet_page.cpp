/*
 * Builds the record view's Signet page: a grid of EBV figures read from and written to the
 * animal's fields, with read-only class averages beside some of them, a button to enter those
 * averages, a link to the configured Signet address, and context help. kRows drives it all. The
 * constructor makes one edit per row in m_pFigures, in kRows order. ShowSheep fills the edits from
 * GetFieldText by each row's field number. WriteFigure, run through WatchEdit, parses and stores
 * one field. When the document holds no averages for the animal, the Average labels stay hidden
 * and Enter Averages shows for a farm-born animal with a valid birth date.
 */
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "document/breeding/ui/signet_averages_dlg.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/context_help.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "views/record_pages.h"
#include "views/record_view.h"

namespace {

// One row: its label, the figure edit and its field, and the class average beside it (0: none).
struct SignetRow {
    // Also names the figure when DDX_OptionalDouble reports a refused number.
    const char* label;
    int edit;
    // The field number passed to GetFieldText and SetFieldValue, and looked up again in
    // WriteFigure.
    unsigned field;
    // Control id of the read-only average edit beside the figure; 0 means the row gets an empty
    // cell instead.
    int average;
    // The CSignetData member shown as this row's average; null exactly where average is 0.
    double CSignetData::*value;
};
// Thirteen rows; a row's position here is its position in m_pFigures, and field numbers are all
// distinct, so WriteFigure's lookup by field finds one row.
const SignetRow kRows[] = {
    {"Lean Index:", 1377, 16, IDC_SIGNET_LEAN_INDEX, &CSignetData::m_dblLeanIndex},
    {"8 week weight:", 1359, 17, IDC_SIGNET_EIGHT_WEEK_WEIGHT, &CSignetData::m_dblEightWeekWeightEBV},
    {"Fat Depth:", 1375, 18, IDC_SIGNET_FAT_DEPTH, &CSignetData::m_dblFatDepthEBV},
    {"Litter:", 1368, 19, IDC_SIGNET_LITTER, &CSignetData::m_dblLitterEBV},
    {"Maternal:", 1370, 20, IDC_SIGNET_MATERNAL, &CSignetData::m_dblMaternalEBV},
    {"Mature:", 1367, 21, IDC_SIGNET_MATURE, &CSignetData::m_dblMatureEBV},
    {"Muscle Depth:", 1373, 22, IDC_SIGNET_MUSCLE_DEPTH, &CSignetData::m_dblMuscleDepthEBV},
    {"Scan Weight:", 1371, 23, IDC_SIGNET_SCAN_WEIGHT, &CSignetData::m_dblScanWeightEBV},
    {"Maternal (kg):", 1379, 24, 0, nullptr},
    {"Scan Weight (kg):", 1381, 25, 0, nullptr},
    {"Muscle Depth (mm):", 1383, 26, 0, nullptr},
    {"Fat Depth (mm):", 1385, 27, 0, nullptr},
    {"AWT:", 1361, 28, IDC_SIGNET_AWT, &CSignetData::m_dblAWT},
};

using SignetHelp = CvlControlHelp<IDC_HEADER_TATTOO, IDC_HEADER_SEX, IDC_HEADER_NAME, IDC_HEADER_ONE_OF, 1377,
                                  1359, 1375, 1368, 1370, 1367, 1373, 1371, 1379, 1381, 1383, 1385, 1361,
                                  IDC_SIGNET_AWT, IDC_SIGNET_EIGHT_WEEK_WEIGHT, IDC_SIGNET_MATURE,
                                  IDC_SIGNET_LITTER, IDC_SIGNET_MATERNAL, IDC_SIGNET_SCAN_WEIGHT,
                                  IDC_SIGNET_MUSCLE_DEPTH, IDC_SIGNET_FAT_DEPTH, IDC_SIGNET_LEAN_INDEX,
                                  IDC_SIGNET_AVERAGE_LABEL, IDC_SIGNET_ENTER_AVERAGES, IDC_SIGNET_LINK>;
// Every control id listed in SignetHelp gets context help through this table, attached at the end
// of the constructor.
CVL_HELP_TABLE(SignetHelp::table);

}  // namespace

CSheepViewSignetTab::CSheepViewSignetTab(wxWindow* sheet, CSheepView* view)
    : CSheepViewPage(sheet, view, PAGE_SIGNET, "Signet") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    CreateHeader(top, false);
    // The rows in two blocks side by side: in one column they need more height than the record
    // window has at the program's default size, and the sizer would lay the note over the header.
    constexpr size_t kLeftRows = 7;
    // Seven columns: a left row's label, EBV and average; a spacer with a 12 px left margin; then
    // a right row's label, EBV and average. Column 3, the spacer, is the one that grows.
    auto* grid = new wxFlexGridSizer(7, wxSize(8, 3));
    grid->AddGrowableCol(3);
    const auto empty = [this] { return new wxStaticText(this, wxID_ANY, wxEmptyString); };
    m_pAverageLabel = new wxStaticText(this, IDC_SIGNET_AVERAGE_LABEL, "Average");
    m_pAverageLabel->Hide();
    m_pRightAverageLabel = new wxStaticText(this, wxID_ANY, "Average");
    m_pRightAverageLabel->Hide();
    grid->Add(empty());
    grid->Add(new wxStaticText(this, wxID_ANY, "EBV"));
    // The header fills all seven columns: only the left block has an "EBV" heading, and both
    // Average labels wait hidden until ShowSheep finds averages.
    grid->Add(m_pAverageLabel);
    grid->Add(empty(), 0, wxLEFT, 12);
    grid->Add(empty());
    grid->Add(empty());
    grid->Add(m_pRightAverageLabel);
    const auto addRow = [&](size_t i) {
        const SignetRow& row = kRows[i];
        grid->Add(new wxStaticText(this, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
        m_pFigures[i] = new wxTextCtrl(this, row.edit, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
        grid->Add(m_pFigures[i]);
        // Average edits go into m_averages in kRows order; ShowSheep finds them by control id
        // through GetAverageEdit.
        if (row.average) {
            auto* average = new wxTextCtrl(this, row.average, wxEmptyString, wxDefaultPosition, wxSize(90, -1),
                                           wxTE_READONLY);
            m_averages.push_back(average);
            grid->Add(average);
        } else {
            grid->Add(empty());
        }
        const unsigned field = row.field;
        // Only the field number is captured, because WriteFigure finds both the row and the edit
        // again from it.
        WatchEdit(m_pFigures[i], [this, field] { return WriteFigure(field); });
    };
    // Example: rows 0 to 6 fill the left block and rows 7 to 12 the right; left row 6 has no
    // partner (6 + 7 = 13 is past the end), so three empty cells finish its line.
    for (size_t left = 0; left < kLeftRows; ++left) {
        addRow(left);
        grid->Add(empty());
        if (const size_t right = left + kLeftRows; right < std::size(kRows))
            addRow(right);
        else
            for (int cell = 0; cell < 3; ++cell) grid->Add(empty());
    }
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    auto* links = new wxBoxSizer(wxHORIZONTAL);
    m_pEnterAverages = new wxButton(this, IDC_SIGNET_ENTER_AVERAGES, "Enter &Averages");
    m_pEnterAverages->Hide();
    m_pEnterAverages->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GetView()->OnSignetAverages(); });
    links->Add(m_pEnterAverages, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    auto* link = new wxStaticText(this, IDC_SIGNET_LINK, "Signet");
    link->SetCursor(wxCursor(wxCURSOR_HAND));
    link->Bind(wxEVT_LEFT_UP, [](wxMouseEvent&) {
        // Read from the machine-wide settings on each click; an empty address makes the click do
        // nothing.
        const WString url = CRegistrySettings::GetString(HKEY_LOCAL_MACHINE, u"Settings", u"SignetURL", u"");
        if (!url.empty()) wxLaunchDefaultBrowser(ToWx(url));
    });
    links->Add(link, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(links, 0, wxLEFT | wxRIGHT, 6);
    // Wrapped to the figures' width: a line as long as the text would run out of the page.
    auto* note = new wxStaticText(this, wxID_ANY,
                                  "The information in this tab should be entered from the information provided by "
                                  "Signet's SheepBreeder service.");
    // At least 300 px, so a narrow grid still leaves a readable line.
    note->Wrap(std::max(grid->CalcMin().x, 300));
    top->Add(note, 0, wxALL, 6);
    SetSizer(top);
    CvlAttachContextHelp(this, SignetHelp::table);
}

wxTextCtrl* CSheepViewSignetTab::GetAverageEdit(int controlId) const {
    for (wxTextCtrl* edit : m_averages)
        if (edit->GetId() == controlId) return edit;
    return nullptr;
}

void CSheepViewSignetTab::ShowSheep(CSheep* sheep) {
    CSheepViewPage::ShowSheep(sheep);
    for (size_t i = 0; i < std::size(kRows); ++i) {
        // With no animal, every figure is emptied and disabled.
        m_pFigures[i]->Enable(sheep != nullptr);
        m_pFigures[i]->ChangeValue(sheep ? ToWx(sheep->GetFieldText(kRows[i].field)) : wxString());
    }
    CSheepDoc* core = GetCore();
    // Null when there is no animal or no document; every average edit is then cleared.
    CSignetData* averages = sheep && core ? core->GetSignetAverages(sheep) : nullptr;
    for (const SignetRow& row : kRows)
        if (row.average)
            GetAverageEdit(row.average)->ChangeValue(averages ? ToWx(FormatOptionalDouble(averages->*row.value))
                                                              : wxString());
    m_pAverageLabel->Show(averages != nullptr);
    m_pRightAverageLabel->Show(averages != nullptr);
    // Offered only while the document has no averages for this animal.
    m_pEnterAverages->Show(!averages && sheep && sheep->IsBornOnFarm() &&
                           sheep->GetDateofBirth().GetStatus() == COleDateTime::valid);
    Layout();
}

bool CSheepViewSignetTab::WriteFigure(unsigned field) {
    wxTextCtrl* edit = GetFigureEdit(field);
    WString text = FromWx(edit->GetValue());
    double value = 0;
    const auto row = std::find_if(std::begin(kRows), std::end(kRows),
                                  [field](const SignetRow& r) { return r.field == field; });
    // A refused number has been reported; the stored figure comes back.
    if (!DDX_OptionalDouble(true, text, value, row->label)) {
        // The edit is reset from the stored field, so the text shown matches the animal again.
        edit->ChangeValue(ToWx(m_shown->GetFieldText(field)));
        Veto();
        return true;
    }
    // AnimalChanged runs only when SetFieldValue reports that the field changed.
    if (m_shown->SetFieldValue(field, &value)) AnimalChanged(m_shown.Get());
    return true;
}
