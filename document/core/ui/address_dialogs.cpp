/*
 * Builds the wx address dialogs: a browser that picks, edits or creates an address, a details page
 * that edits and validates one local address, and a dialog that picks the kind of a new address.
 * The free Cvl* list helpers give each filed address one row in a report list and keep the address
 * pointer as the row's item data. The browser and other callers use those helpers to map rows back
 * to addresses and keys. CWxAddressDialogs installs itself through SetAddressDialogs while it
 * lives, so the records' address edits open these dialogs, and it puts the previous dialogs back
 * when destroyed.
 */
#include "document/core/ui/address_dialogs.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/core/sheep_doc.h"
#include "document/core/ui/window_handles.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/strings.h"

namespace {
// String ids passed to CvlMessageBox and LoadCvlString below.
constexpr unsigned IDS_ENTER_DISPLAY_NAME = 53;
constexpr unsigned IDS_DISPLAY_NAME_USED = 54;
constexpr unsigned IDS_ADDRESS_DETAILS = 191;
constexpr unsigned IDS_ENTER_POSTAL = 192;

using DetailsHelp = CvlControlHelp<IDC_ADDRESS_POSTAL, IDC_ADDRESS_TELEPHONE, IDC_ADDRESS_FAX,
                                   IDC_ADDRESS_POST_CODE, IDC_ADDRESS_EMAIL, IDC_ADDRESS_DISPLAY_AS>;
// Each table is handed to the help code for its dialog, through GetHelpTable or
// CvlAttachContextHelp.
CVL_HELP_TABLE(DetailsHelp::table);
using BrowserHelp = CvlControlHelp<IDC_ADDRESS_LIST, IDC_ADDRESS_NEW, IDC_ADDRESS_PROPERTIES>;
CVL_HELP_TABLE(BrowserHelp::table);
using TypeHelp = CvlControlHelp<IDC_ADDRESS_TYPE_LOCAL, IDC_ADDRESS_TYPE_BOOK>;
CVL_HELP_TABLE(TypeHelp::table);

// Modal, or shown by a test's modal driver, which reads the return code.
void FinishDialog(wxDialog& dialog, int code) {
    // Without modal state, EndModal cannot be used, so the comma expression stores the code and
    // hides the dialog in one statement.
    if (dialog.IsModal())
        dialog.EndModal(code);
    else
        dialog.SetReturnCode(code), dialog.Hide();
}

// Multi-line edits use LF; addresses keep CR LF.
wxString ToEditLines(const WString& text) {
    // Only CR LF pairs become LF; a lone CR is left. For example, "a\r\nb" becomes "a\nb".
    wxString s = ToWx(text);
    s.Replace("\r\n", "\n");
    return s;
}
WString FromEditLines(const wxString& text) {
    wxString s = text;
    // Collapsing CR LF first keeps text that already has CR LF from becoming CR CR LF. For
    // example, "a\r\nb\nc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    s.Replace("\r\n", "\n");
    s.Replace("\n", "\r\n");
    return FromWx(s);
}
}  // namespace

// ---- the address list ----------------------------------------------------------------------------

void CvlInsertAddressColumns(wxListCtrl* list) {
    // A second call would otherwise append a second set of captions.
    if (list->GetColumnCount() > 0) return;
    int column = 0;
    for (const WString& caption : CAddress::GetColumnCaptions())
        list->InsertColumn(column++, ToWx(caption), wxLIST_FORMAT_LEFT);
}

// Cells beyond the list's column count are dropped, and columns with no cell keep their old text.
void CvlWriteAddressRow(wxListCtrl* list, long row, CAddress* address) {
    const std::vector<WString> cells = address->GetListRow();
    for (size_t column = 0; column < cells.size() && int(column) < list->GetColumnCount(); ++column)
        list->SetItem(row, int(column), ToWx(cells[column]));
}

void CvlShowAddresses(wxListCtrl* list, const CSheepDoc& doc) {
    long row = 0;
    // Null entries in the store are skipped without using a row, so row numbers stay dense from 0.
    for (const auto& [key, address] : doc.GetStores().Addresses()) {
        if (!address) continue;
        list->InsertItem(row, wxString());
        // The list holds only the raw pointer and does not own the address; CvlAddressAt casts it
        // back, and callers check FindAddressKey before trusting it.
        list->SetItemPtrData(row, wxUIntPtr(address.Get()));
        CvlWriteAddressRow(list, row, address.Get());
        ++row;
    }
    // wxLIST_AUTOSIZE_USEHEADER sizes each column to the wider of its header and its content.
    for (int column = 0; column < list->GetColumnCount(); ++column)
        list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
}

CAddress* CvlAddressAt(wxListCtrl* list, long row) {
    // Out-of-range rows, including -1 from a failed search, give null without asking the list.
    if (row < 0 || row >= list->GetItemCount()) return nullptr;
    return reinterpret_cast<CAddress*>(list->GetItemData(row));
}

std::vector<long> CvlSelectedRows(wxListCtrl* list) {
    std::vector<long> rows;
    // Starting from -1 makes GetNextItem return the first selected row; it gives -1 when there are
    // no more.
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

// Rows whose address has no key in the document are skipped. With keys "smith" at row 0 and
// "Smith" at row 2, the name "Smith" returns 2 because the exact match wins, while "SMITH" returns
// 0.
long CvlFindAddressRow(wxListCtrl* list, const CSheepDoc& doc, const WString& name) {
    long loose = -1;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        WString key;
        if (!doc.FindAddressKey(CvlAddressAt(list, row), &key)) continue;
        if (key == name) return row;
        if (loose < 0 && EqualsNoCase(key, name)) loose = row;
    }
    return loose;
}

// ---- the details page ------------------------------------------------------------------------------

CAddressDetailsPage::CAddressDetailsPage(IFlockDocument* doc) : CCvlPropertyPage(295), m_pDoc(doc) {
    SetCaption(u"Details");
}

// The order of fields sets the index in m_pEdits, and OnApply reads the edits by those indices (0
// display name, 1 postal address, 2 post code, 3 telephone, 4 fax, 5 e-mail). Reordering the array
// without changing OnApply mixes up the values.
void CAddressDetailsPage::OnCreateControls(wxPanel* panel) {
    struct Field {
        int id;
        const char* label;
        WString* value;
        bool lines;
    };
    const Field fields[] = {
        {IDC_ADDRESS_DISPLAY_AS, "Display as", &m_strDisplayName, false},
        {IDC_ADDRESS_POSTAL, "Address:", &m_strAddress, true},
        {IDC_ADDRESS_POST_CODE, "Post Code:", &m_strPostCode, false},
        {IDC_ADDRESS_TELEPHONE, "Telephone:", &m_strTelephone, false},
        {IDC_ADDRESS_FAX, "Fax:", &m_strFax, false},
        {IDC_ADDRESS_EMAIL, "E-Mail:", &m_strEmail, false},
    };
    // Two columns with 8-pixel gaps; making column 1 growable lets the edits stretch with the
    // page.
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    int i = 0;
    for (const Field& field : fields) {
        grid->Add(new wxStaticText(panel, wxID_ANY, field.label), 0, wxALIGN_CENTER_VERTICAL);
        // Only the postal address is multi-line and 80 pixels high, and only it is loaded with LF
        // line ends.
        auto* edit = new wxTextCtrl(
            panel, field.id, field.lines ? ToEditLines(*field.value) : ToWx(*field.value), wxDefaultPosition,
            field.lines ? wxSize(300, 80) : wxSize(300, -1), field.lines ? wxTE_MULTILINE : 0);
        grid->Add(edit, 1, wxEXPAND);
        m_pEdits[i++] = edit;
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 12);
    panel->SetSizer(sizer);
}

const CvlHelpPair* CAddressDetailsPage::GetHelpTable() const {
    return DetailsHelp::table;
}

bool CAddressDetailsPage::OnApply() {
    // Without a window, the values the caller put in the members are validated as they are.
    if (GetWindow()) {
        m_strDisplayName = FromWx(m_pEdits[0]->GetValue());
        m_strAddress = FromEditLines(m_pEdits[1]->GetValue());
        m_strPostCode = FromWx(m_pEdits[2]->GetValue());
        m_strTelephone = FromWx(m_pEdits[3]->GetValue());
        m_strFax = FromWx(m_pEdits[4]->GetValue());
        m_strEmail = FromWx(m_pEdits[5]->GetValue());
    }
    // Shows the message, moves focus to the control with that id if one exists, and returns false
    // so the sheet stays open.
    auto refuse = [this](unsigned message, int focus) {
        CvlMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        if (wxWindow* edit = GetWindow() ? GetWindow()->FindWindow(focus) : nullptr) edit->SetFocus();
        return false;
    };
    WString shown;
    // The checks run in order (empty name, name already used, empty address), and the first
    // failure is the one reported.
    if (m_strDisplayName.empty()) return refuse(IDS_ENTER_DISPLAY_NAME, IDC_ADDRESS_DISPLAY_AS);
    // Only a new address must have an unused name; editing an existing one may keep its own name.
    if (m_bNew && m_pDoc && m_pDoc->LookupAddress(m_strDisplayName, &shown))
        return refuse(IDS_DISPLAY_NAME_USED, IDC_ADDRESS_DISPLAY_AS);
    if (m_strAddress.empty()) return refuse(IDS_ENTER_POSTAL, IDC_ADDRESS_POSTAL);
    return true;
}

// The page is declared before the sheet, so it outlives the sheet that holds a pointer to it. The
// inner scope destroys the sheet before the page's values are read.
int CvlRunAddressDetails(wxWindow* parent, IFlockDocument* doc, IAddressDialogs::CDetails& details,
                         bool isNew) {
    CAddressDetailsPage page(doc);
    page.m_strAddress = details.postal;
    page.m_strTelephone = details.telephone;
    page.m_strFax = details.fax;
    page.m_strPostCode = details.postCode;
    page.m_strEmail = details.email;
    page.m_strDisplayName = details.displayName;
    page.m_bNew = isNew;
    // A result that never becomes SHEET_OK leaves details untouched and returns IDCANCEL.
    int result = SHEET_CANCEL;
    {
        CCvlPropertySheet sheet(parent, LoadCvlString(IDS_ADDRESS_DETAILS), false);
        sheet.AddPage(&page);
        result = sheet.DoModal();
    }
    if (result != SHEET_OK) return IDCANCEL;
    // The values are listed in the same order as the fields copied into the page above.
    details = {page.m_strAddress,  page.m_strTelephone, page.m_strFax,
               page.m_strPostCode, page.m_strEmail,     page.m_strDisplayName};
    return IDOK;
}

// ---- the kind of a new address -------------------------------------------------------------------

CAddressTypeDlg::CAddressTypeDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Add Address") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    wxFont bold = GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    // wxRB_GROUP starts a group, so the two radio buttons exclude each other.
    m_pLocal = new wxRadioButton(this, IDC_ADDRESS_TYPE_LOCAL, "Add local Address", wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
    m_pLocal->SetFont(bold);
    top->Add(m_pLocal, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    top->Add(new wxStaticText(this, wxID_ANY, "The address is kept in this flock's file."), 0,
             wxLEFT | wxRIGHT | wxBOTTOM, 28);
    m_pBook = new wxRadioButton(this, IDC_ADDRESS_TYPE_BOOK, "Add Outlook address");
    m_pBook->SetFont(bold);
    top->Add(m_pBook, 0, wxLEFT | wxRIGHT, 12);
    top->Add(new wxStaticText(this, wxID_ANY, "The address is chosen from your address book."), 0,
             wxLEFT | wxRIGHT | wxBOTTOM, 28);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK);
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // Local is the preselected kind; setting the value in code does not fire the radio handlers
    // bound below.
    m_pLocal->SetValue(true);
    // Clicking either radio button ends the dialog at once with OK and that choice.
    m_pLocal->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Choose(0); });
    m_pBook->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Choose(1); });
    // The handler does not skip the event, so FinishDialog ends the dialog instead of the default
    // OK handling.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    CvlAttachContextHelp(this, TypeHelp::table);
}

void CAddressTypeDlg::Choose(int choice) {
    // The choice is stored before the dialog ends, so ChooseAddressType reads it after the run.
    m_nChoice = choice;
    FinishDialog(*this, wxID_OK);
}

void CAddressTypeDlg::PressOk() {
    // Anything but the book button being set counts as local (0).
    m_nChoice = m_pBook->GetValue() ? 1 : 0;
    FinishDialog(*this, wxID_OK);
}

// ---- the picker ------------------------------------------------------------------------------------

CAddressBrowserDlg::CAddressBrowserDlg(CSheepDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Select Address", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pList = new wxListCtrl(this, IDC_ADDRESS_LIST, wxDefaultPosition, wxSize(560, 260), wxLC_REPORT);
    top->Add(m_pList, 1, wxEXPAND | wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* add = new wxButton(this, IDC_ADDRESS_NEW, "&New...");
    m_pProperties = new wxButton(this, IDC_ADDRESS_PROPERTIES, "&Properties...");
    row->Add(add, 0, wxRIGHT, 6);
    row->Add(m_pProperties, 0);
    row->AddStretchSpacer();
    m_pOk = new wxButton(this, wxID_OK);
    row->Add(m_pOk, 0, wxRIGHT, 6);
    row->Add(new wxButton(this, wxID_CANCEL), 0);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressNew(); });
    m_pProperties->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressProperties(); });
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    // Activation edits only when exactly one row is selected, matching the rule for the Properties
    // button.
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        if (CvlSelectedRows(m_pList).size() == 1) EditRow(event.GetIndex());
    });
    // Both selection changes recount the selection, so Properties and OK are enabled only with
    // exactly one selected row.
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    CvlAttachContextHelp(this, BrowserHelp::table);

    // Columns must exist before Fill, because CvlWriteAddressRow writes only as many cells as
    // there are columns.
    CvlInsertAddressColumns(m_pList);
    Fill();
    UpdateButtons();
}

int CAddressBrowserDlg::DoModal() {
    // The caller sets the name to preselect after construction.
    if (!m_strName.empty()) {
        // A name with no matching row (-1) leaves nothing selected.
        const long row = CvlFindAddressRow(m_pList, *m_pDoc, m_strName);
        if (row >= 0) {
            m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            m_pList->EnsureVisible(row);
        }
    }
    UpdateButtons();
    // Any end other than wxID_OK, such as Cancel or closing the window, maps to IDCANCEL.
    return CvlRunModal(*this) == wxID_OK ? IDOK : IDCANCEL;
}

void CAddressBrowserDlg::Fill() {
    // Refilling drops the selection along with the rows.
    m_pList->DeleteAllItems();
    CvlShowAddresses(m_pList, *m_pDoc);
}

void CAddressBrowserDlg::UpdateButtons() {
    const bool one = CvlSelectedRows(m_pList).size() == 1;
    m_pProperties->Enable(one);
    m_pOk->Enable(one);
}

void CAddressBrowserDlg::PressNew() {
    // The list is rebuilt only when NewAddress reports success; the buttons are updated afterwards
    // either way.
    if (m_pDoc->NewAddress(CvlWindowHandle(this), nullptr)) Fill();
    UpdateButtons();
}

void CAddressBrowserDlg::PressProperties() {
    const std::vector<long> rows = CvlSelectedRows(m_pList);
    if (rows.size() == 1) EditRow(rows[0]);
}

void CAddressBrowserDlg::EditRow(long row) {
    CAddress* filed = CvlAddressAt(m_pList, row);
    WString key;
    // A row's address that is no longer filed is never touched.
    if (!m_pDoc->FindAddressKey(filed, &key)) return;
    // Held past the dialog: a script may delete the address meanwhile.
    const CRefPtr<CAddress> address(filed);
    // The row is rewritten only when the edit reports a change, using the held reference.
    if (m_pDoc->EditAddress(address.Get(), CvlWindowHandle(this), nullptr, false))
        CvlWriteAddressRow(m_pList, row, address.Get());
}

void CAddressBrowserDlg::PressOk() {
    const std::vector<long> rows = CvlSelectedRows(m_pList);
    WString key;
    // With no selection, or a row whose address is no longer filed, the key is cleared, so
    // m_strName comes back empty. The selection is checked here because PressOk can be called
    // directly as well as from the enabled button.
    if (rows.empty() || !m_pDoc->FindAddressKey(CvlAddressAt(m_pList, rows[0]), &key)) key.clear();
    m_strName = key;
    FinishDialog(*this, wxID_OK);
}

// ---- the records' dialogs --------------------------------------------------------------------------

CWxAddressDialogs::CWxAddressDialogs() : m_pPrevious(SetAddressDialogs(this)) {}

// This restores whatever was installed when this object was made, so nested instances must be
// destroyed in the reverse order of their construction.
CWxAddressDialogs::~CWxAddressDialogs() {
    SetAddressDialogs(m_pPrevious);
}

int CWxAddressDialogs::EditDetails(long parentHandle, IFlockDocument* doc, CDetails& details, bool isNew) {
    return CvlRunAddressDetails(CvlWindowFromHandle(parentHandle), doc, details, isNew);
}

// On any end but OK, *type is not written and the result is false.
bool CWxAddressDialogs::ChooseAddressType(long parentHandle, int* type) {
    CAddressTypeDlg dialog(CvlWindowFromHandle(parentHandle));
    if (CvlRunModal(dialog) != wxID_OK) return false;
    *type = dialog.m_nChoice;
    return true;
}
