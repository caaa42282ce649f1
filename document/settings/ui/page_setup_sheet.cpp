/*
 * Runs the Page Setup sheet: the Page, Margins and Header & Footer pages all edit one
 * CPageSetupEdit, which holds a copy of the document's page record and its print setup. The Page
 * page writes each printer, paper, source, resolution and orientation choice into edit.print as
 * soon as it is made. The other two pages write into edit.record only in their OnApply. Each
 * page's OnApply and OnReset store that page's index in recordedPage, and CvlDoPageSetup keeps it
 * in g_nStartPage so the next run opens there. On OK the record and print setup go back to the
 * caller and the view is told of the change. MakePrintData and DrawHeaderFooter turn the stored
 * setup into toolkit print data and draw the header and footer lines.
 */
#include "document/settings/ui/page_setup_sheet.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/panel.h>
#include <wx/paper.h>
#include <wx/printdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "document/core/command_ids.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "platform/oledate.h"
#include "platform/strings.h"

// Sent by CvlDoPageSetup to the view, through its own event handler, after OK has stored the new
// setup.
wxDEFINE_EVENT(CVL_EVT_PAGE_SETUP_CHANGED, wxCommandEvent);

namespace {

// Shown by CvlExchangeDimension when an edit's text cannot be read as a length.
constexpr unsigned IDS_UNIT_MESSAGE = 104;
CVL_MESSAGE_HELP(IDS_UNIT_MESSAGE);

// Page
constexpr int IDC_PORTRAIT = 1136;
constexpr int IDC_LANDSCAPE = 1137;
constexpr int IDC_PAPER_SIZE = 1138;
constexpr int IDC_RESOLUTION = 1139;
constexpr int IDC_FIRST_PAGE = 1140;
constexpr int IDC_PAPER_SOURCE = 1142;
constexpr int IDC_PAPER_WIDTH = 1121;
constexpr int IDC_PAPER_HEIGHT = 1143;
constexpr int IDC_PRINTER = 1141;
// Margins
constexpr int IDC_HORIZONTALLY = 1132;
constexpr int IDC_VERTICALLY = 1133;
constexpr int IDC_LEFT = 1125;
constexpr int IDC_RIGHT = 1127;
constexpr int IDC_TOP = 1129;
constexpr int IDC_BOTTOM = 1131;
constexpr int IDC_HEADER = 1134;
constexpr int IDC_FOOTER = 1135;
// Header and footer
constexpr int IDC_HEADER_LEFT = 1126;
constexpr int IDC_HEADER_CENTRE = 1128;
constexpr int IDC_HEADER_RIGHT = 1130;
constexpr int IDC_FOOTER_LEFT = 1152;
constexpr int IDC_FOOTER_CENTRE = 1151;
constexpr int IDC_FOOTER_RIGHT = 1150;
constexpr int IDC_INSERT_PAGE = 1153;
// The sheet's buttons
constexpr int IDC_PRINT = 1148;
constexpr int IDC_PREVIEW = 116;
constexpr int IDC_OPTIONS = 117;

// Index of the page last recorded by OK or Cancel (0 Page, 1 Margins, 2 Header & Footer); it
// outlives each sheet so the next run opens on that page.
int g_nStartPage = 0;

// Falls back to the paper keyword when the printer gives no display name.
wxString PaperLabel(const CPaperChoice& paper) {
    return ToWx(paper.displayName.empty() ? paper.name : paper.displayName);
}

// Selects the entry whose keyword is wanted; false when none has it.
template <class T, class Key>
bool SelectBy(wxChoice* choice, const std::vector<T>& items, const Key& key,
              const std::function<bool(const T&, const Key&)>& same) {
    // The first matching entry wins when names repeat; with no match the selection is cleared.
    for (size_t i = 0; i < items.size(); ++i)
        if (same(items[i], key)) {
            choice->SetSelection(int(i));
            return true;
        }
    choice->SetSelection(wxNOT_FOUND);
    return false;
}

// Puts a label and an edit into two cells of the grid, so a 2-column grid holds one pair per row
// and a 4-column grid holds two.
wxTextCtrl* AddEdit(wxWindow* parent, wxFlexGridSizer* grid, int id, const char* label, int width = 80) {
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(width, -1));
    grid->Add(edit, 1, wxEXPAND);
    return edit;
}

wxTextCtrl* FindEdit(wxWindow* page, int id) {
    // Null before the page window exists or when the id is not a text control, so callers can
    // check before use.
    return page ? dynamic_cast<wxTextCtrl*>(page->FindWindow(id)) : nullptr;
}

}  // namespace

// ---- length edits ------------------------------------------------------------------------------------

bool CvlExchangeDimension(wxTextCtrl* edit, int32_t& value, int unit, bool save) {
    // Loading: the stored length is shown formatted in the sheet's unit, and this direction never
    // fails.
    if (!save) {
        edit->ChangeValue(ToWx(FormatDimensionText(value, unit)));
        return true;
    }
    // value changes only on a good parse; on failure it keeps its old number, the message is
    // shown, and the text is selected so the user can type over it, and false stops the caller's
    // OnApply.
    int32_t read = 0;
    if (ParseDimensionText(FromWx(edit->GetValue()), unit, read)) {
        value = read;
        return true;
    }
    CvlMessageBox(IDS_UNIT_MESSAGE, MB_OK | MB_ICONINFORMATION | MB_HELP);
    edit->SetFocus();
    edit->SelectAll();
    return false;
}

// ---- Page ---------------------------------------------------------------------------------------------

CPageSetupPage::CPageSetupPage(CPageSetupEdit& edit, IPrinterLister& printers)
    : CCvlPropertyPage(139), m_edit(edit), m_printers(printers) {
    SetCaption(u"Page");
}

using PageSetupPageHelp =
    CvlControlHelp<IDC_PRINTER, IDC_PORTRAIT, IDC_LANDSCAPE, IDC_PAPER_SIZE, IDC_PAPER_SOURCE, IDC_RESOLUTION,
                   IDC_FIRST_PAGE, IDC_PAPER_WIDTH, IDC_PAPER_HEIGHT>;
CVL_HELP_TABLE(PageSetupPageHelp::table);

const CvlHelpPair* CPageSetupPage::GetHelpTable() const {
    return PageSetupPageHelp::table;
}

void CPageSetupPage::OnCreateControls(wxPanel* panel) {
    // Two columns: a label, then its control.
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(panel, wxID_ANY, "&Printer:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pPrinter = new wxChoice(panel, IDC_PRINTER, wxDefaultPosition, wxSize(220, -1));
    grid->Add(m_pPrinter, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Paper Si&ze:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pPaper = new wxChoice(panel, IDC_PAPER_SIZE);
    grid->Add(m_pPaper, 1, wxEXPAND);
    m_pWidthLabel = new wxStaticText(panel, wxID_ANY, "Width:");
    grid->Add(m_pWidthLabel, 0, wxALIGN_CENTER_VERTICAL);
    // The width and height texts are shown only for the Custom paper; ShowCustomSize switches
    // them.
    m_pWidth = new wxStaticText(panel, IDC_PAPER_WIDTH, "");
    grid->Add(m_pWidth);
    m_pHeightLabel = new wxStaticText(panel, wxID_ANY, "Height:");
    grid->Add(m_pHeightLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_pHeight = new wxStaticText(panel, IDC_PAPER_HEIGHT, "");
    grid->Add(m_pHeight);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Paper &Source:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pSource = new wxChoice(panel, IDC_PAPER_SOURCE);
    grid->Add(m_pSource, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, "&Resolution:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pResolution = new wxChoice(panel, IDC_RESOLUTION);
    grid->Add(m_pResolution, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, "First Page &Number:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pFirstPage = new wxSpinCtrl(panel, IDC_FIRST_PAGE, "1", wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 1, 100, 1);
    grid->Add(m_pFirstPage);

    auto* orientation = new wxStaticBoxSizer(wxVERTICAL, panel, "Orientation");
    m_pPortrait = new wxRadioButton(orientation->GetStaticBox(), IDC_PORTRAIT, "&Portrait", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_pLandscape = new wxRadioButton(orientation->GetStaticBox(), IDC_LANDSCAPE, "&Landscape");
    orientation->Add(m_pPortrait, 0, wxALL, 4);
    orientation->Add(m_pLandscape, 0, wxALL, 4);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 8);
    top->Add(orientation, 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(top);

    // A new printer reloads its capabilities and may drop paper and source choices it does not
    // offer.
    m_pPrinter->Bind(wxEVT_CHOICE,
                     [this](wxCommandEvent&) { ChoosePrinter(FromWx(m_pPrinter->GetStringSelection())); });
    m_pPaper->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int at = m_pPaper->GetSelection();
        // Stores the keyword and clears paperId, because MakePrintData uses a positive paperId
        // before the keyword; without this an older id would override the new choice. A selection
        // of wxNOT_FOUND (-1) changes nothing.
        if (at >= 0 && size_t(at) < m_caps.papers.size()) {
            m_edit.print.paper = m_caps.papers[size_t(at)].name;
            m_edit.print.paperId = 0;
        }
        ShowCustomSize();
    });
    // Out-of-range selections, including -1, leave the stored source unchanged.
    m_pSource->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int at = m_pSource->GetSelection();
        if (at >= 0 && size_t(at) < m_caps.sources.size())
            m_edit.print.source = m_caps.sources[size_t(at)].name;
    });
    m_pResolution->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int at = m_pResolution->GetSelection();
        if (at >= 0 && size_t(at) < m_caps.resolutions.size())
            m_edit.print.resolution = m_caps.resolutions[size_t(at)];
    });
    // Orientation is coded 1 for portrait and 2 for landscape, as in Refresh, PressOptions and
    // MakePrintData.
    m_pPortrait->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_edit.print.orientation = 1; });
    m_pLandscape->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_edit.print.orientation = 2; });

    // Keeps the busy cursor while printers are listed and the chosen one's capabilities are
    // queried.
    wxBusyCursor wait;
    for (const WString& name : m_printers.GetPrinters()) m_pPrinter->Append(ToWx(name));
    WString printer = m_edit.print.printer;
    // A stored printer that is empty or no longer listed (exact, case-sensitive match) gives way
    // to the system default.
    if (printer.empty() || m_pPrinter->FindString(ToWx(printer), true) == wxNOT_FOUND)
        printer = m_printers.GetDefaultPrinter();
    m_pPrinter->SetStringSelection(ToWx(printer));
    // Fills the paper, source and resolution lists for whichever printer ended up selected.
    ChoosePrinter(FromWx(m_pPrinter->GetStringSelection()));
}

// Capabilities are cleared first, so an empty name or a failed query leaves every list empty. The
// choice control is brought into line when the call comes from the Options button. When the
// printer really changes and the old one was named, paper and source names the new printer does
// not list are cleared. Example: paper "A3" on the old printer, new printer without A3: paper
// becomes empty and FillLists selects the new defaultPaper. An empty old printer keeps its names.
void CPageSetupPage::ChoosePrinter(const WString& printer) {
    // The lists are those of the printer chosen here, not of the system's default.
    m_caps = {};
    if (!printer.empty()) m_printers.GetCapabilities(printer, m_caps);
    if (m_pPrinter && FromWx(m_pPrinter->GetStringSelection()) != printer)
        m_pPrinter->SetStringSelection(ToWx(printer));
    if (printer != m_edit.print.printer) {
        const bool wasDefault = m_edit.print.printer.empty();
        m_edit.print.printer = printer;
        // Choices the new printer does not offer give way to its defaults.
        if (!wasDefault) {
            const auto has = [](const auto& items, const WString& name) {
                return std::any_of(items.begin(), items.end(),
                                   [&](const auto& item) { return item.name == name; });
            };
            if (!has(m_caps.papers, m_edit.print.paper)) m_edit.print.paper.clear();
            if (!has(m_caps.sources, m_edit.print.source)) m_edit.print.source.clear();
        }
    }
    FillLists();
}

void CPageSetupPage::FillLists() {
    // Does nothing until OnCreateControls has made the controls.
    if (!m_pPaper) return;
    m_pPaper->Clear();
    for (const CPaperChoice& paper : m_caps.papers) m_pPaper->Append(PaperLabel(paper));
    m_pSource->Clear();
    for (const CPrinterChoice& source : m_caps.sources)
        m_pSource->Append(ToWx(source.displayName.empty() ? source.name : source.displayName));
    m_pResolution->Clear();
    for (int dpi : m_caps.resolutions) m_pResolution->Append(wxString::Format("%d dpi", dpi));
    // Refresh selects paper and source and shows the orientation; only the resolution is selected
    // here.
    Refresh();
    const WString paper = m_edit.print.paper.empty() ? m_caps.defaultPaper : m_edit.print.paper;
    SelectBy<CPaperChoice, WString>(m_pPaper, m_caps.papers, paper,
                                    [](const CPaperChoice& p, const WString& k) { return p.name == k; });
    // A resolution of 0 means the printer's default; a dpi the printer does not list leaves no
    // selection, for example stored 600 with a list of 300 and 1200.
    const int dpi = m_edit.print.resolution ? m_edit.print.resolution : m_caps.defaultResolution;
    const auto at = std::find(m_caps.resolutions.begin(), m_caps.resolutions.end(), dpi);
    m_pResolution->SetSelection(at == m_caps.resolutions.end() ? wxNOT_FOUND
                                                               : int(at - m_caps.resolutions.begin()));
}

void CPageSetupPage::Refresh() {
    if (!m_pPaper) return;
    // An empty stored paper or source stands for the printer's default; any orientation other than
    // 2 shows Portrait.
    const WString paper = m_edit.print.paper.empty() ? m_caps.defaultPaper : m_edit.print.paper;
    SelectBy<CPaperChoice, WString>(m_pPaper, m_caps.papers, paper,
                                    [](const CPaperChoice& p, const WString& k) { return p.name == k; });
    const WString source = m_edit.print.source.empty() ? m_caps.defaultSource : m_edit.print.source;
    SelectBy<CPrinterChoice, WString>(m_pSource, m_caps.sources, source,
                                      [](const CPrinterChoice& s, const WString& k) { return s.name == k; });
    m_pPortrait->SetValue(m_edit.print.orientation != 2);
    m_pLandscape->SetValue(m_edit.print.orientation == 2);
    ShowCustomSize();
}

void CPageSetupPage::ShowCustomSize() {
    const int at = m_pPaper->GetSelection();
    const CPaperChoice* paper =
        at >= 0 && size_t(at) < m_caps.papers.size() ? &m_caps.papers[size_t(at)] : nullptr;
    // Only the paper named exactly "Custom" shows its size.
    const bool custom = paper && paper->name == u"Custom";
    for (wxWindow* w : {static_cast<wxWindow*>(m_pWidthLabel), static_cast<wxWindow*>(m_pWidth),
                        static_cast<wxWindow*>(m_pHeightLabel), static_cast<wxWindow*>(m_pHeight)})
        w->Show(custom);
    if (paper) {
        // Sizes are held in tenths of a millimetre and shown in whole millimetres, cut down: 2159
        // shows as 215 mm.
        m_pWidth->SetLabel(wxString::Format("%d mm", paper->widthMm10 / 10));
        m_pHeight->SetLabel(wxString::Format("%d mm", paper->heightMm10 / 10));
    }
    // Showing or hiding the size texts needs a new layout to move the controls below them.
    if (wxWindow* wnd = GetWindow()) wnd->Layout();
}

void CPageSetupPage::OnSetActive() {}

// The Page choices are already in edit.print; OK only records this page as the next start page.
bool CPageSetupPage::OnApply() {
    m_edit.recordedPage = 0;
    return true;
}

// Cancel records the start page too, so the next run opens on the page last used either way.
void CPageSetupPage::OnReset() {
    m_edit.recordedPage = 0;
}

// ---- Margins ------------------------------------------------------------------------------------------

CPageSetupMargins::CPageSetupMargins(CPageSetupEdit& edit) : CCvlPropertyPage(138), m_edit(edit) {
    SetCaption(u"Margins");
}

using PageSetupMarginsHelp = CvlControlHelp<IDC_HORIZONTALLY, IDC_VERTICALLY, IDC_LEFT, IDC_RIGHT, IDC_TOP,
                                            IDC_BOTTOM, IDC_HEADER, IDC_FOOTER>;
CVL_HELP_TABLE(PageSetupMarginsHelp::table);

const CvlHelpPair* CPageSetupMargins::GetHelpTable() const {
    return PageSetupMarginsHelp::table;
}

// Finds the edit by id in the page window; null before that window exists.
wxTextCtrl* CPageSetupMargins::GetEdit(int id) const {
    return FindEdit(GetWindow(), id);
}

void CPageSetupMargins::OnCreateControls(wxPanel* panel) {
    auto* margins = new wxStaticBoxSizer(wxVERTICAL, panel, "Margins");
    // Four columns: two label and edit pairs per row.
    auto* marginGrid = new wxFlexGridSizer(4, 6, 8);
    wxWindow* box = margins->GetStaticBox();
    AddEdit(box, marginGrid, IDC_LEFT, "&Left");
    AddEdit(box, marginGrid, IDC_RIGHT, "&Right");
    AddEdit(box, marginGrid, IDC_TOP, "&Top");
    AddEdit(box, marginGrid, IDC_BOTTOM, "&Bottom");
    margins->Add(marginGrid, 0, wxALL, 6);

    auto* edge = new wxStaticBoxSizer(wxVERTICAL, panel, "From Edge");
    auto* edgeGrid = new wxFlexGridSizer(4, 6, 8);
    AddEdit(edge->GetStaticBox(), edgeGrid, IDC_HEADER, "Hea&der");
    AddEdit(edge->GetStaticBox(), edgeGrid, IDC_FOOTER, "&Footer");
    edge->Add(edgeGrid, 0, wxALL, 6);

    auto* centre = new wxStaticBoxSizer(wxHORIZONTAL, panel, "Centre on Page");
    m_pHorizontally = new wxCheckBox(centre->GetStaticBox(), IDC_HORIZONTALLY, "&Horizontally");
    m_pVertically = new wxCheckBox(centre->GetStaticBox(), IDC_VERTICALLY, "&Vertically");
    centre->Add(m_pHorizontally, 0, wxALL, 6);
    centre->Add(m_pVertically, 0, wxALL, 6);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(margins, 0, wxEXPAND | wxALL, 8);
    top->Add(edge, 0, wxEXPAND | wxALL, 8);
    top->Add(centre, 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(top);

    CPageSetup& r = m_edit.record;
    const std::pair<int, int32_t*> fields[] = {
        {IDC_LEFT, &r.m_nLeftMargin},       {IDC_RIGHT, &r.m_nRightMargin},
        {IDC_TOP, &r.m_nTopMargin},         {IDC_BOTTOM, &r.m_nBottomMargin},
        {IDC_HEADER, &r.m_nHeaderDistance}, {IDC_FOOTER, &r.m_nFooterDistance}};
    // Loading (save false) cannot fail, so the results are not checked.
    for (const auto& [id, value] : fields) CvlExchangeDimension(GetEdit(id), *value, m_edit.unit, false);
    // The record keeps the centring flags as integers; any nonzero value ticks the box.
    m_pHorizontally->SetValue(r.m_bCenterHorizontally != 0);
    m_pVertically->SetValue(r.m_bCenterVertically != 0);
}

bool CPageSetupMargins::OnApply() {
    // Set before the checks, so even a refused OK leaves this page as the start page.
    m_edit.recordedPage = 1;
    CPageSetup& r = m_edit.record;
    // Read into a local copy in top, left, right, bottom, header, footer order, the order
    // SetDistances takes; the record changes only after all six pass, so a bad field leaves every
    // distance as it was.
    int32_t values[6] = {r.m_nTopMargin,    r.m_nLeftMargin,     r.m_nRightMargin,
                         r.m_nBottomMargin, r.m_nHeaderDistance, r.m_nFooterDistance};
    const int ids[6] = {IDC_TOP, IDC_LEFT, IDC_RIGHT, IDC_BOTTOM, IDC_HEADER, IDC_FOOTER};
    for (int i = 0; i < 6; ++i) {
        wxTextCtrl* edit = GetEdit(ids[i]);
        if (!CvlExchangeDimension(edit, values[i], m_edit.unit, true)) return false;
        // The file holds each distance in 16 bits: a longer one is refused here, never cut.
        if (!CPageSetup::IsStorableDistance(values[i])) {
            // The largest allowed distance is 0xFFFF shown in the sheet's unit.
            CvlMessageBoxText(
                u"Please enter a distance between 0 and " + FormatDimensionText(0xFFFF, m_edit.unit) + u".",
                MB_OK | MB_ICONINFORMATION);
            edit->SetFocus();
            edit->SelectAll();
            return false;
        }
    }
    r.SetDistances(values[0], values[1], values[2], values[3], values[4], values[5]);
    r.m_bCenterVertically = m_pVertically->GetValue() ? 1 : 0;
    r.m_bCenterHorizontally = m_pHorizontally->GetValue() ? 1 : 0;
    return true;
}

void CPageSetupMargins::OnReset() {
    m_edit.recordedPage = 1;
}

// ---- Header and footer ----------------------------------------------------------------------------

CPageSetupHF::CPageSetupHF(CPageSetupEdit& edit) : CCvlPropertyPage(142), m_edit(edit) {
    SetCaption(u"Header & Footer");
}

using PageSetupHFHelp = CvlControlHelp<IDC_HEADER_LEFT, IDC_HEADER_CENTRE, IDC_HEADER_RIGHT, IDC_FOOTER_LEFT,
                                       IDC_FOOTER_CENTRE, IDC_FOOTER_RIGHT, IDC_INSERT_PAGE>;
CVL_HELP_TABLE(PageSetupHFHelp::table);

const CvlHelpPair* CPageSetupHF::GetHelpTable() const {
    return PageSetupHFHelp::table;
}

wxTextCtrl* CPageSetupHF::GetEdit(int id) const {
    return FindEdit(GetWindow(), id);
}

// Each group splits its stored template into left, centre and right text; OnApply joins the three
// fields back with tabs.
void CPageSetupHF::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    const struct {
        const char* title;
        int ids[3];
        const char* labels[3];
        const WString* text;
    } groups[] = {{"Header",
                   {IDC_HEADER_LEFT, IDC_HEADER_CENTRE, IDC_HEADER_RIGHT},
                   {"&Left", "&Centre", "&Right"},
                   &m_edit.record.m_strHeader},
                  {"Footer",
                   {IDC_FOOTER_LEFT, IDC_FOOTER_CENTRE, IDC_FOOTER_RIGHT},
                   {"L&eft", "Cen&tre", "Ri&ght"},
                   &m_edit.record.m_strFooter}};
    for (const auto& group : groups) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, group.title);
        auto* grid = new wxFlexGridSizer(2, 6, 8);
        grid->AddGrowableCol(1);
        WString parts[3];
        CPageSetup::SplitTemplate(*group.text, parts[0], parts[1], parts[2]);
        for (int i = 0; i < 3; ++i) {
            wxTextCtrl* edit = AddEdit(box->GetStaticBox(), grid, group.ids[i], group.labels[i], 260);
            edit->ChangeValue(ToWx(parts[i]));
            const int id = group.ids[i];
            // Remembers the last edit left, because pressing the Page Number button moves the
            // focus off it; Skip lets the toolkit finish its own focus handling.
            edit->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& event) {
                event.Skip();
                m_nLastEdit = id;
            });
        }
        box->Add(grid, 0, wxEXPAND | wxALL, 6);
        top->Add(box, 0, wxEXPAND | wxALL, 8);
    }
    auto* insert = new wxButton(panel, IDC_INSERT_PAGE, "Page &Number");
    insert->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { InsertPageCode(); });
    top->Add(insert, 0, wxALL, 8);
    panel->SetSizer(top);
}

// Writes "&P" at that edit's insertion point; m_nLastEdit is 0 until some edit has lost the focus.
void CPageSetupHF::InsertPageCode() {
    // Before any edit has lost the focus there is nothing to insert into.
    if (wxTextCtrl* edit = m_nLastEdit ? GetEdit(m_nLastEdit) : nullptr) edit->WriteText("&P");
}

bool CPageSetupHF::OnApply() {
    // Example: fields "", "Page &P", "" join to "\tPage &P\t".
    const auto join = [this](int a, int b, int c) {
        return FromWx(GetEdit(a)->GetValue()) + u'\t' + FromWx(GetEdit(b)->GetValue()) + u'\t' +
               FromWx(GetEdit(c)->GetValue());
    };
    m_edit.record.m_strHeader = join(IDC_HEADER_LEFT, IDC_HEADER_CENTRE, IDC_HEADER_RIGHT);
    m_edit.record.m_strFooter = join(IDC_FOOTER_LEFT, IDC_FOOTER_CENTRE, IDC_FOOTER_RIGHT);
    m_edit.recordedPage = 2;
    return true;
}

void CPageSetupHF::OnReset() {
    m_edit.recordedPage = 2;
}

// ---- the sheet ------------------------------------------------------------------------------------

CCustPageSetupDialog::CCustPageSetupDialog(wxWindow* parent, CPageSetupEdit& edit, IPrinterLister& printers)
    : CCvlPropertySheet(parent, u"Page Setup", false),
      m_edit(edit),
      m_page(edit, printers),
      m_margins(edit),
      m_hf(edit) {
    // The order added gives the indexes 0, 1 and 2 that the pages store in recordedPage and
    // DoModal opens on.
    AddPage(&m_page);
    AddPage(&m_margins);
    AddPage(&m_hf);
    // Print, Print Preview and the printer's own options stand beside the pages.
    auto* column = new wxBoxSizer(wxVERTICAL);
    const struct {
        int id;
        const char* label;
        void (CCustPageSetupDialog::*press)();
    } buttons[] = {{IDC_PRINT, "Prin&t...", &CCustPageSetupDialog::PressPrint},
                   {IDC_PREVIEW, "Print Pre&view...", &CCustPageSetupDialog::PressPreview},
                   {IDC_OPTIONS, "&Options...", &CCustPageSetupDialog::PressOptions}};
    for (const auto& b : buttons) {
        auto* button = new wxButton(this, b.id, b.label, wxDefaultPosition, wxSize(110, -1));
        // Each button calls its member function through the pointer in the table.
        button->Bind(wxEVT_BUTTON, [this, press = b.press](wxCommandEvent&) { (this->*press)(); });
        column->Add(button, 0, wxALL, 6);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Takes the sheet's page sizer out without deleting it (false) and puts it to the left of the
    // button column in a new row.
    wxSizer* pages = GetSizer();
    SetSizer(nullptr, false);
    row->Add(pages, 1, wxEXPAND);
    row->Add(column, 0, wxTOP, 24);
    SetSizer(row);
}

void CCustPageSetupDialog::EndAndPost(int command) {
    // When the sheet's OK step does not succeed, for example on a bad margin, nothing is posted
    // and the sheet stays open.
    if (!GetFlow().Ok()) return;
    if (wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(command));
        event.SetEventObject(main);
        // Queued, not processed here, so the print command runs later from the event loop.
        main->GetEventHandler()->AddPendingEvent(event);
    }
}

void CCustPageSetupDialog::PressPrint() {
    EndAndPost(ID_FILE_PRINT);
}

void CCustPageSetupDialog::PressPreview() {
    EndAndPost(ID_FILE_PRINT_PREVIEW);
}

void CCustPageSetupDialog::PressOptions() {
    // The printer's own settings: the toolkit's print setup over this setup; what it brings back
    // (printer, orientation, paper) shows on the Page page.
    wxPageSetupDialogData data(MakePrintData(m_edit.print));
    wxPageSetupDialog dialog(this, &data);
    // Cancel in the toolkit dialog leaves every setting as it was.
    if (dialog.ShowModal() != wxID_OK) return;
    const wxPrintData& chosen = dialog.GetPageSetupDialogData().GetPrintData();
    m_edit.print.orientation = chosen.GetOrientation() == wxLANDSCAPE ? 2 : 1;
    // The paper changes only when the toolkit's id maps to a known keyword.
    if (const WString paper = PaperKeywordFromId(int(chosen.GetPaperId())); !paper.empty())
        m_edit.print.paper = paper;
    const WString printer = FromWx(chosen.GetPrinterName());
    // A different printer goes through ChoosePrinter so its lists are reloaded and unsupported
    // choices dropped; otherwise Refresh shows the new orientation and paper.
    if (!printer.empty() && printer != m_edit.print.printer)
        m_page.ChoosePrinter(printer);
    else
        m_page.Refresh();
}

int CvlGetPageSetupStartPage() {
    return g_nStartPage;
}

int CvlDoPageSetup(CPageSetup& record, wxWindow* view, const std::string& docPath, int viewKind) {
    // The sheet edits a copy; the caller's record changes only on OK.
    CPageSetupEdit edit;
    edit.record = record;
    edit.print = GetPrintSetup(record, docPath, viewKind);
    edit.recordedPage = g_nStartPage;
    int result = SHEET_CANCEL;
    {
        CCustPageSetupDialog sheet(view ? wxGetTopLevelParent(view) : nullptr, edit, CvlGetPrinterLister());
        // The start page is clamped to the three pages, 0 to 2.
        result = sheet.DoModal(std::clamp(g_nStartPage, 0, 2));
    }
    // Kept whether the sheet ended with OK or Cancel.
    g_nStartPage = edit.recordedPage;
    if (result != SHEET_OK) return result;
    record = edit.record;
    SetPrintSetup(record, docPath, viewKind, edit.print);
    if (view) {
        wxCommandEvent event(CVL_EVT_PAGE_SETUP_CHANGED, view->GetId());
        event.SetEventObject(view);
        // Processed at once, so the view has handled the change before this returns.
        view->GetEventHandler()->ProcessEvent(event);
    }
    return result;
}

// ---- printing ------------------------------------------------------------------------------------

wxPrintData MakePrintData(const CPrintSetup& setup) {
    wxPrintData data;
    if (!setup.printer.empty()) data.SetPrinterName(ToWx(setup.printer));
    data.SetOrientation(setup.orientation == 2 ? wxLANDSCAPE : wxPORTRAIT);
    // A positive paperId is used as the toolkit's paper id directly and decides the paper before
    // the keyword.
    wxPaperSize paper = setup.paperId > 0 ? wxPaperSize(setup.paperId) : wxPAPER_NONE;
    if (paper == wxPAPER_NONE && !setup.paper.empty()) {
        CPrinterCapabilities caps;
        if (!setup.printer.empty() && CvlGetPrinterLister().GetCapabilities(setup.printer, caps))
            for (const CPaperChoice& choice : caps.papers)
                if (choice.name == setup.paper) {
                    // The paper database looks up sizes in tenths of a millimetre; a size it does
                    // not know becomes a custom paper size in whole millimetres.
                    paper = wxThePrintPaperDatabase->GetSize(wxSize(choice.widthMm10, choice.heightMm10));
                    if (paper == wxPAPER_NONE)
                        data.SetPaperSize(wxSize(choice.widthMm10 / 10, choice.heightMm10 / 10));
                }
        // Otherwise tries ids 1 to 119 for one whose keyword equals the stored paper; a match here
        // also replaces a custom size set above.
        for (int id = 1; paper == wxPAPER_NONE && id < 120; ++id)
            if (PaperKeywordFromId(id) == setup.paper) paper = wxPaperSize(id);
    }
    if (paper != wxPAPER_NONE) data.SetPaperId(paper);
    // A positive resolution is passed as the print quality value; 0 leaves the toolkit's default.
    if (setup.resolution > 0) data.SetQuality(wxPrintQuality(setup.resolution));
    return data;
}

WString PageSetupToday() {
    // The date is formatted with "%x", the locale's date format.
    return COleDateTime::GetCurrentTime().Format("%x");
}

void DrawHeaderFooter(wxDC& dc, const CPageSetup& setup, const CHeaderFooterContext& context, int paperWidth,
                      int paperHeight, const wxSize& ppi) {
    const wxFont previous = dc.GetFont();
    // A 12-point serif face; its size is in the DC's pixels at ppi.
    wxFont font(wxFontInfo(12).Family(wxFONTFAMILY_ROMAN).FaceName("Times New Roman"));
    dc.SetFont(font);
    // At least 1, so a zero ppi cannot divide by zero.
    const int px = std::max(1, ppi.x), py = std::max(1, ppi.y);
    const auto width = [&](const WString& text) {
        if (text.empty()) return 0;
        // Text widths go to the layout in hundredths of an inch: at 300 ppi a 600-pixel text is
        // 200 wide.
        return dc.GetTextExtent(ToWx(text)).x * 100 / px;
    };
    for (const CHeaderFooterText& part : setup.LayoutHeaderFooter(paperWidth, paperHeight, context, width))
        dc.DrawText(ToWx(part.text), part.x * px / 100, part.y * py / 100);
    // Restores the font the DC had before.
    dc.SetFont(previous);
}
