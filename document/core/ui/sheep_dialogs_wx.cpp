/*
 * Builds the wx Add and Goto dialogs as thin views over models (CAddSheepModel, CGotoSheepModel)
 * that hold the values and the rules. Edits are pushed into the model as they happen, and the
 * dialog then re-reads the model's enable flags. Add collects a tattoo and optional purchase
 * details, and its seller can be filled by a picker. OK copies every field back, lets the model
 * accept or refuse, and only then closes. NewSheep runs Add through CvlRunModal and hands the
 * model to AddSheepFromDialog. In Goto one button searches first and, once results are shown, goes
 * to the selected row.
 */
#include "document/core/ui/sheep_dialogs_wx.h"

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/core/document_stores.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/context_help.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/window_handles.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "records/sheep.h"

// wx counts months from 0 and COleDateTime from 1, so a month of 3 becomes index 2 (March). An
// invalid date yields today, so the picker always has a day to show.
wxDateTime ToWxDate(const COleDateTime& date) {
    if (date.GetStatus() != COleDateTime::valid) return wxDateTime::Today();
    return wxDateTime(wxDateTime::wxDateTime_t(date.GetDay()), wxDateTime::Month(date.GetMonth() - 1),
                      date.GetYear());
}

// The picker carries only a day, so the clock time comes from timeOf. For example, a picked 5 May
// with timeOf at 14:30:00 gives 5 May 14:30:00. An invalid or defaulted timeOf gives midnight.
COleDateTime FromWxDate(const wxDateTime& date, const COleDateTime& timeOf) {
    const bool timeValid = timeOf.GetStatus() == COleDateTime::valid;
    COleDateTime result;
    result.SetDateTime(date.GetYear(), int(date.GetMonth()) + 1, date.GetDay(), timeValid ? timeOf.GetHour() : 0,
                       timeValid ? timeOf.GetMinute() : 0, timeValid ? timeOf.GetSecond() : 0);
    return result;
}

namespace {

using AddHelp = CvlControlHelp<IDC_ADD_TATTOO, IDC_ADD_PURCHASE, IDC_ADD_DATE, IDC_ADD_PRICE, IDC_ADD_SELLER,
                               IDC_ADD_BROWSE>;
// The Add dialog's constructor attaches this table to the dialog through CvlAttachContextHelp.
CVL_HELP_TABLE(AddHelp::table);
using GotoHelp = CvlControlHelp<IDC_GOTO_LIST, IDC_GOTO_KEY, IDC_GOTO_NUMBER, IDC_GOTO_BY_EARTAG,
                                IDC_GOTO_BY_TATTOO, IDC_GOTO_BY_EID>;
CVL_HELP_TABLE(GotoHelp::table);
// Pairs with the MB_HELP message box that ShowResults raises when a search returns nothing.
CVL_MESSAGE_HELP(IDS_SHEEP_NOT_FOUND);

}  // namespace

// This is the default picker. The frame's browser gets the parent's native handle. With no frame
// it returns false, and the browse handler then leaves the seller text alone.
bool CvlBrowseAddresses(wxWindow* parent, CSheepDoc& doc, WString& name) {
    IDocumentFrame* frame = doc.GetFrame();
    return frame && frame->RunAddressBrowser(CvlWindowHandle(parent), &name);
}

// ---- Add Dedov -----------------------------------------------------------------------------------

CAddSheepDlg::CAddSheepDlg(CSheepDoc* doc, wxWindow* parent, CvlAddressPicker picker)
    : wxDialog(parent, wxID_ANY, "Add Dedov"), m_model(doc), m_picker(std::move(picker)), m_pDoc(doc) {
    // Init must run before any control is built, because the date picker and the purchase box take
    // their first values from the model.
    m_model.Init();
    // The default picker is set only when a frame exists. Otherwise m_picker stays empty, and
    // UpdateControls keeps browse disabled for the dialog's whole life.
    if (!m_picker && doc->GetFrame()) m_picker = CvlBrowseAddresses;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Tattoo:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pTattoo = new wxTextCtrl(this, IDC_ADD_TATTOO, "", wxDefaultPosition, wxSize(200, -1));
    row->Add(m_pTattoo, 1);
    top->Add(row, 0, wxEXPAND | wxALL, 10);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Purchase Details");
    m_pPurchase = new wxCheckBox(box->GetStaticBox(), IDC_ADD_PURCHASE, "Purchase");
    box->Add(m_pPurchase, 0, wxALL, 4);
    // The grid has three columns: label, field, and a third column for the browse button. The date
    // and price rows fill that third column with spacers so the seller's button lines up.
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Date:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pDate = new wxDatePickerCtrl(box->GetStaticBox(), IDC_ADD_DATE, ToWxDate(m_model.m_dtDate));
    grid->Add(m_pDate, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Price:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pPrice = new wxTextCtrl(box->GetStaticBox(), IDC_ADD_PRICE);
    grid->Add(m_pPrice, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Seller:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pSeller = new wxTextCtrl(box->GetStaticBox(), IDC_ADD_SELLER);
    grid->Add(m_pSeller, 1, wxEXPAND);
    m_pBrowse = new wxButton(box->GetStaticBox(), IDC_ADD_BROWSE, "...", wxDefaultPosition, wxDefaultSize,
                             wxBU_EXACTFIT);
    grid->Add(m_pBrowse);
    box->Add(grid, 0, wxEXPAND | wxALL, 4);
    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxStdDialogButtonSizer;
    m_pOk = new wxButton(this, wxID_OK);
    buttons->AddButton(m_pOk);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    // The handlers are not bound yet, and SetValue on a checkbox raises no wxEVT_CHECKBOX, so this
    // does not call SetPurchased again.
    m_pPurchase->SetValue(m_model.m_bPurchased);
    // Only the tattoo and the purchase box feed the model live, so OK's enable state tracks them
    // as the user types.
    m_pTattoo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_model.m_strTattoo = FromWx(m_pTattoo->GetValue());
        UpdateControls();
    });
    m_pPurchase->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_model.SetPurchased(m_pPurchase->GetValue());
        UpdateControls();
    });
    m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        WString name = FromWx(m_pSeller->GetValue());
        // The picker starts from the current seller text. The field is replaced only when the
        // picker returns true, so a cancelled browse leaves it unchanged.
        if (m_picker && m_picker(this, *m_pDoc, name)) m_pSeller->ChangeValue(ToWx(name));
    });
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); });
    CvlAttachContextHelp(this, AddHelp::table);
    // This is the first pass of the enable states; until here every control is enabled as created.
    UpdateControls();
    m_pTattoo->SetFocus();
}

// The result is true only when date, price and seller are all enabled. Browse is not counted,
// since it also depends on a picker.
bool CAddSheepDlg::ArePurchaseControlsEnabled() const {
    return m_pDate->IsEnabled() && m_pPrice->IsEnabled() && m_pSeller->IsEnabled();
}

// The states come from the model, not from the control values. Browse needs both the purchase flag
// and a picker.
void CAddSheepDlg::UpdateControls() {
    m_pOk->Enable(m_model.IsOkEnabled());
    const bool purchase = m_model.ArePurchaseControlsEnabled();
    m_pDate->Enable(purchase);
    m_pPrice->Enable(purchase);
    m_pSeller->Enable(purchase);
    m_pBrowse->Enable(purchase && bool(m_picker));
}

// Price and seller have no text handlers, so this is where they reach the model. The date gets
// midnight, because no timeOf is passed.
void CAddSheepDlg::PressOk() {
    m_model.m_strTattoo = FromWx(m_pTattoo->GetValue());
    m_model.m_strPrice = FromWx(m_pPrice->GetValue());
    m_model.m_strSeller = FromWx(m_pSeller->GetValue());
    m_model.m_dtDate = FromWxDate(m_pDate->GetValue());
    // A refusal by the model keeps the dialog open. When not modal (a driver from CvlRunModal
    // shows it with Show), the dialog sets the return code and hides so the driver can read
    // wxID_OK.
    if (!m_model.IsOkEnabled() || !m_model.OnOK()) return;
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK), Hide();
}

// A null eid is passed on as 0. Cancel returns false without touching the document. The dialog
// lives on the stack until the model has been used.
bool NewSheep(wxWindow* parent, CSheepDoc& doc, int32_t sex, WString* newKey, const uint64_t* eid,
              CvlAddressPicker picker) {
    CAddSheepDlg dialog(&doc, parent, std::move(picker));
    if (CvlRunModal(dialog) != wxID_OK) return false;
    return AddSheepFromDialog(doc, dialog.GetModel(), sex, eid ? *eid : 0, newKey);
}

// ---- Goto Dedov ----------------------------------------------------------------------------------

CGotoSheepDlg::CGotoSheepDlg(CSheepDoc* doc, wxWindow* parent, CvlFieldCaption caption)
    : wxDialog(parent, wxID_ANY, "Goto Dedov"), m_model(doc), m_pDoc(doc) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    // This hidden first radio starts the group. The constructor checks it when the model's mode
    // has no radio, so no visible mode appears chosen.
    m_pNone = new wxRadioButton(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pNone->Hide();
    const std::pair<int, const char*> radios[] = {
        {IDC_GOTO_BY_EARTAG, "Eartag"}, {IDC_GOTO_BY_TATTOO, "Tattoo"}, {IDC_GOTO_BY_EID, "Electronic ID"}};
    // Mode 0, 1 and 2 index m_pModes in the order of radios. Each handler captures its mode by
    // value.
    for (int mode = 0; mode < 3; ++mode) {
        m_pModes[mode] = new wxRadioButton(this, radios[mode].first, radios[mode].second);
        modes->Add(m_pModes[mode], 0, wxRIGHT, 12);
        m_pModes[mode]->Bind(wxEVT_RADIOBUTTON, [this, mode](wxCommandEvent&) {
            m_model.SetMode(mode);
            Relayout();
        });
    }
    top->Add(modes, 0, wxALL, 10);

    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    m_pKeyLabel = new wxStaticText(this, IDC_GOTO_KEY_LABEL, "Eartag Colour:");
    m_pKey = new wxTextCtrl(this, IDC_GOTO_KEY, "", wxDefaultPosition, wxSize(200, -1));
    m_pNumberLabel = new wxStaticText(this, IDC_GOTO_NUMBER_LABEL, "Eartag Number:");
    m_pNumber = new wxTextCtrl(this, IDC_GOTO_NUMBER);
    grid->Add(m_pKeyLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pKey, 1, wxEXPAND);
    grid->Add(m_pNumberLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pNumber, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    m_pList = new wxListCtrl(this, IDC_GOTO_LIST, wxDefaultPosition, wxSize(320, 140),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    // By default, captions come from CDocumentStores, with breed flags read from the document. The
    // read-only output of GetBreedFlag is dropped.
    if (!caption) {
        caption = [doc](int field, WString& text) {
            return CDocumentStores::GetFieldCaption(field, text, [doc](int32_t flag) {
                int32_t readOnly = 0;
                return doc->GetBreedFlag(flag, &readOnly);
            });
        };
    }
    // Only fields that have a caption get a column. m_columns maps each column index to its field
    // so that ShowResults fills the cells in the same order. With no captions the list has no
    // columns.
    for (int field : {int(SF_TATTOO), int(SF_NAME)}) {
        WString text;
        if (caption && caption(field, text)) {
            m_pList->AppendColumn(ToWx(text));
            m_columns.push_back(field);
        }
    }
    // The list stays hidden until ShowResults shows it after the first search.
    m_pList->Hide();
    top->Add(m_pList, 1, wxEXPAND | wxALL, 10);
    m_pAnimation = new wxActivityIndicator(this, IDC_GOTO_ANIMATION);
    top->Add(m_pAnimation, 0, wxALIGN_CENTER);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // The button keeps wxID_OK but runs through its own handler. Its label switches between Find
    // and Goto in ShowResults.
    m_pFind = new wxButton(this, wxID_OK, ToWx(LoadCvlString(IDS_FIND)));
    buttons->Add(m_pFind, 0, wxALL, 6);
    auto* cancel = new wxButton(this, wxID_CANCEL);
    buttons->Add(cancel, 0, wxALL, 6);
    top->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(top);

    m_pKey->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_model.SetKey(FromWx(m_pKey->GetValue()));
        UpdateFind();
    });
    m_pNumber->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_model.SetNumber(FromWx(m_pNumber->GetValue()));
        UpdateFind();
    });
    m_pFind->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressFind(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCancel(); });
    // This remembers the last focused row; OnActivated uses it only to decide whether to act.
    m_pList->Bind(wxEVT_LIST_ITEM_FOCUSED,
                  [this](wxListEvent& event) { m_nFocused = int(event.GetIndex()); });
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CGotoSheepDlg::OnActivated, this);
    CvlAttachContextHelp(this, GotoHelp::table);

    // Init runs after every handler is bound. SetValue on a radio raises no event, so Relayout is
    // called explicitly afterwards.
    m_model.Init();
    if (wxRadioButton* radio = GetModeRadio(m_model.GetMode()))
        radio->SetValue(true);
    else
        m_pNone->SetValue(true);
    Relayout();
}

CGotoSheepDlg::~CGotoSheepDlg() {
    // The list tells of focus changes while it goes; this dialog must still be whole to hear them.
    m_pList->Destroy();
}

wxRadioButton* CGotoSheepDlg::GetModeRadio(int mode) const {
    // An out-of-range mode, such as -1, yields null, which makes the constructor check m_pNone.
    return mode >= 0 && mode < 3 ? m_pModes[mode] : nullptr;
}

void CGotoSheepDlg::Relayout() {
    // An empty label keeps the previous text, for example the initial "Eartag Colour:".
    if (const WString label = m_model.GetKeyLabel(); !label.empty()) m_pKeyLabel->SetLabel(ToWx(label));
    m_pNumberLabel->Show(m_model.IsNumberShown());
    m_pNumber->Show(m_model.IsNumberShown());
    m_pKey->SetFocus();
    UpdateFind();
    Layout();
}

void CGotoSheepDlg::UpdateFind() {
    // In ResultsShown the button means Goto, so it stays enabled even if the model would not allow
    // a new search.
    m_pFind->Enable(m_model.GetState() == CGotoSheepModel::ResultsShown || m_model.IsFindEnabled());
}

void CGotoSheepDlg::PressFind() {
    // This is the second press. With no selection, row is -1 and is passed to GotoRow as is. A
    // modal run always ends with OK. When not modal, the result is cancel only if a selected row
    // could not be reached.
    if (m_model.GetState() == CGotoSheepModel::ResultsShown) {
        const long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        const bool made = m_model.GotoRow(int(row));
        if (IsModal())
            EndModal(wxID_OK);
        else
            SetReturnCode(made || row < 0 ? wxID_OK : wxID_CANCEL), Hide();
        return;
    }
    // PressFind is public, so this guards calls made while Find is disabled.
    if (!m_model.IsFindEnabled()) return;
    // The indicator spins and Find is disabled while searching. ShowResults, which runs as soon as
    // Search returns, stops the indicator and re-enables the button.
    m_pAnimation->Start();
    m_pFind->Disable();
    m_model.Search();
    ShowResults();
}

void CGotoSheepDlg::ShowResults() {
    // Rows are inserted at index i, so they follow the model's order. An id the document cannot
    // find gets blank cells.
    m_pList->DeleteAllItems();
    m_pList->Show();
    const auto& results = m_model.GetResults();
    for (size_t i = 0; i < results.size(); ++i) {
        const CSheep* sheep = m_pDoc->FindSheep(results[i]);
        const long row = m_pList->InsertItem(long(i), "");
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_pList->SetItem(row, int(c), sheep ? ToWx(sheep->GetFieldText(unsigned(m_columns[c]))) : "");
    }
    for (size_t c = 0; c < m_columns.size(); ++c) m_pList->SetColumnWidth(int(c), wxLIST_AUTOSIZE_USEHEADER);
    m_pAnimation->Stop();
    Layout();
    // Fit runs after the list is shown so that the dialog grows to hold it.
    Fit();
    // The first row is selected so that Goto has a target. With one result, focus goes to the
    // button so Enter goes straight there. With several, focus goes to the list so the arrow keys
    // can choose.
    if (!results.empty()) {
        m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pFind->Enable();
        m_pFind->SetLabel(ToWx(LoadCvlString(IDS_GOTO)));
        if (results.size() > 1)
            m_pList->SetFocus();
        else
            m_pFind->SetFocus();
    } else {
        m_pFind->SetLabel(ToWx(LoadCvlString(IDS_FIND)));
        CvlMessageBox(IDS_SHEEP_NOT_FOUND, MB_OK | MB_HELP);
        m_pFind->Enable();
    }
}

// The focus event may not have fired yet, so the activated index stands in. PressFind still reads
// the selected row; m_nFocused only gates the call.
void CGotoSheepDlg::OnActivated(wxListEvent& event) {
    if (m_nFocused < 0) m_nFocused = int(event.GetIndex());
    if (m_nFocused < 0) return;
    PressFind();
}

void CGotoSheepDlg::PressCancel() {
    // Cancel during a search stops only the search and keeps the dialog open. A second Cancel
    // closes it.
    if (m_model.GetState() == CGotoSheepModel::Searching) {
        m_pAnimation->Stop();
        m_pFind->Enable();
        m_model.CancelSearch();
        return;
    }
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        SetReturnCode(wxID_CANCEL), Hide();
}
