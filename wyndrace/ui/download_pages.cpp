/*
 * Implements the download wizard's review, apply and finish pages. Each time the review page is
 * shown, it rebuilds its CReviewModel from the received readings, the document and the decisions
 * in CDownloadState. It lists one item per model row, with an image for the row's state, and a
 * double-click answers a row's open question through a message box or the add-animal dialog; Next
 * stays disabled while any question is open. Once drawn, the apply page runs ApplyDownload on
 * those decisions, advances a gauge per step, records in the state whether the whole apply
 * succeeded, and moves on by itself. Each list item stores its model row index as item data, which
 * sorting and RowOf depend on.
 */
#include "wyndrace/ui/download_pages.h"

#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "platform/host.h"
#include "wyndrace/exchanges.h"
#include "wyndrace/transfer_sheet.h"
#include "wyndrace/ui/download_dialogs.h"

namespace {

wxString Wx(const WString& s) {
    return wxString::FromUTF8(WToUtf8(s));
}

constexpr unsigned IDS_REVIEW_TITLE = 37;
constexpr unsigned IDS_REVIEW_SUBTITLE = 38;
constexpr unsigned IDS_UPDATE_EID = 39;
constexpr unsigned IDS_CHANGE_EID = 40;
constexpr unsigned IDS_REVIEW_ERRORS = 41;
constexpr unsigned IDS_APPLY_TITLE = 42;
constexpr unsigned IDS_APPLY_SUBTITLE = 43;
constexpr unsigned IDS_UPDATING = 46;

// Nothing to do, confirmed (a tick), declined (a cross), question open (the question mark the
// page's header asks the user to look for).
wxBitmap StateImage(int image) {
    // Each image is 16 by 16 on white, matching the list's 16-pixel image list; index 0 stays
    // blank for rows with nothing to do.
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (image == 1) {
        dc.SetPen(wxPen(wxColour(0, 150, 0), 2));
        dc.DrawLine(3, 8, 7, 12);
        dc.DrawLine(7, 12, 13, 4);
    } else if (image == 2) {
        dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
        dc.DrawLine(4, 4, 12, 12);
        dc.DrawLine(12, 4, 4, 12);
    } else if (image == 3) {
        // The question mark is measured and drawn centred, so it stays inside the cell whatever
        // size the font gives.
        dc.SetFont(wxFont(wxFontInfo(9).Bold()));
        dc.SetTextForeground(wxColour(200, 120, 0));
        const wxSize mark = dc.GetTextExtent("?");
        dc.DrawText("?", (16 - mark.x) / 2, (16 - mark.y) / 2);
    }
    // The bitmap must be deselected from the memory DC before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

// ---- review ---------------------------------------------------------------------------------------

CDownloadWizard11::CDownloadWizard11(CDownloadState& state, IDownloadDocument& doc)
    : CCvlPropertyPage(kDownloadReviewPageId), m_state(state), m_doc(doc) {
    SetHeader(WyndraceString(IDS_REVIEW_TITLE), WyndraceString(IDS_REVIEW_SUBTITLE));
    // Image i is what StateImage draws for i, so a row's image value indexes straight into this
    // list; the four must be added in this order.
    for (int i = 0; i < 4; ++i) m_images.Add(StateImage(i));
}

void CDownloadWizard11::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pList = new wxListCtrl(panel, IDC_DL_LIST, wxDefaultPosition, wxSize(360, 200),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    // SetImageList does not take ownership, which is why the image list is a member that lives as
    // long as the page.
    m_pList->SetImageList(&m_images, wxIMAGE_LIST_SMALL);
    m_pList->AppendColumn(Wx(WyndraceString(IDS_ELECTRONIC_ID)));
    m_pList->AppendColumn(Wx(WyndraceString(IDS_TATTOO)));
    m_pOnlyErrors = new wxCheckBox(panel, IDC_DL_ONLY_ERRORS, "Only show records with errors");
    top->Add(m_pList, 1, wxEXPAND | wxALL, 5);
    top->Add(m_pOnlyErrors, 0, wxALL, 5);
    panel->SetSizer(top);
    // Activation (double-click or Enter) answers a row, a header click sorts, and the checkbox
    // rebuilds the model with or without the error filter.
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { DecideItem(e.GetIndex()); });
    m_pList->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortBy(e.GetColumn()); });
    m_pOnlyErrors->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Rebuild(); });
}

void CDownloadWizard11::OnSetActive() {
    // Rebuilding on every activation picks up decisions changed on other pages or on earlier
    // visits.
    Rebuild();
    // m_warned makes the notice about open questions appear only on the first visit that has any,
    // not each time the user comes back.
    if (m_model.OpenQuestions() > 0 && !m_warned) {
        m_warned = true;
        AskDownloadQuestion(GetWindow(), WyndraceString(IDS_REVIEW_ERRORS), wxOK | wxICON_INFORMATION);
    }
}

const CReviewRow& CDownloadWizard11::RowOf(long item) const {
    // Goes through the item's data, not its position, because sorting reorders the items while the
    // model's rows keep their order.
    return m_model.Rows().at(size_t(m_pList->GetItemData(item)));
}

void CDownloadWizard11::Rebuild() {
    // The model is rebuilt from scratch, so the list items are recreated below rather than
    // updated.
    m_model.Build(m_state.Received(), m_doc, m_state.decisions, m_pOnlyErrors->GetValue());
    m_pList->DeleteAllItems();
    for (size_t i = 0; i < m_model.Rows().size(); ++i) {
        const CReviewRow& row = m_model.Rows()[i];
        // Inserted in model order with the row index as item data; Sort then reorders the items by
        // the remembered column.
        long item = m_pList->InsertItem(long(i), Wx(EidText(row.eid)), row.image);
        m_pList->SetItem(item, 1, Wx(row.tattoo));
        m_pList->SetItemData(item, long(i));
    }
    // With items present, each column fits its content; an empty list fits the header instead, so
    // the columns do not shrink to nothing.
    for (int c = 0; c < 2; ++c)
        m_pList->SetColumnWidth(c, m_pList->GetItemCount() ? wxLIST_AUTOSIZE : wxLIST_AUTOSIZE_USEHEADER);
    Sort();
    UpdateButtons();
}

void CDownloadWizard11::UpdateButtons() {
    if (CSheetFlow* sheet = GetSheet())
        sheet->SetWizardButtons(m_model.OpenQuestions() > 0 ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

void CDownloadWizard11::DecideItem(long item) {
    // Ignores an index outside the list, as from an activation with no item.
    if (item < 0 || item >= m_pList->GetItemCount()) return;
    const size_t index = size_t(m_pList->GetItemData(item));
    // A copy, so the values used below stay as they were before the model is answered.
    const CReviewRow row = m_model.Rows().at(index);
    // A row whose record has no entry in the decisions' rowKinds cannot be answered, so the
    // activation only beeps.
    if (!m_state.decisions.rowKinds.count(row.record)) {
        wxBell();
        return;
    }
    if (row.kind == kReviewNoEid || row.kind == kReviewOtherEid) {
        const WString text =
            FormatPlaceholders(WyndraceString(row.kind == kReviewNoEid ? IDS_UPDATE_EID : IDS_CHANGE_EID),
                               {row.tattoo, EidText(row.eid)});
        const int answer = AskDownloadQuestion(GetWindow(), text, wxYES_NO | wxCANCEL | wxICON_QUESTION);
        // Cancel leaves the row unanswered; Yes or No is passed to the model as the answer.
        if (answer == wxID_CANCEL) return;
        m_model.AnswerEid(index, answer == wxID_YES, m_state.decisions);
    } else if (row.kind == kReviewNoAnimal) {
        CAddSheep dlg(GetWindow(), m_doc, row.eid, row.tattoo, m_model.EarlierSex(index, m_state.decisions));
        const int result = CvlRunModal(dlg);
        // Create records a new animal with the dialog's tattoo and sex, Skip records no animal
        // under the row's own tattoo, and Cancel leaves the row open.
        if (result == IDC_ADDSHEEP_CREATE)
            m_model.AnswerNewSheep(index, CNewSheep{row.eid, dlg.GetSex(), false}, dlg.GetTattoo(), m_doc,
                                   m_state.decisions);
        else if (result == IDC_ADDSHEEP_SKIP)
            m_model.AnswerNewSheep(index, std::nullopt, row.tattoo, m_doc, m_state.decisions);
        else
            return;
    } else {
        return;
    }
    // Only this item is refreshed from the row's new state; the other items keep what they show.
    const CReviewRow& now = m_model.Rows().at(index);
    m_pList->SetItemImage(item, now.image);
    m_pList->SetItem(item, 1, Wx(now.tattoo));
    UpdateButtons();
}

void CDownloadWizard11::SortBy(int column) {
    // Clicking the sorted column again flips the direction; a new column always starts ascending.
    m_ascending = column == m_sortColumn ? !m_ascending : true;
    m_sortColumn = column;
    Sort();
}

int wxCALLBACK CDownloadWizard11::Compare(wxIntPtr a, wxIntPtr b, wxIntPtr self) {
    // self is the page passed through SortItems, and a and b are item data, which are model row
    // indexes.
    auto* page = reinterpret_cast<CDownloadWizard11*>(self);
    const CReviewRow& x = page->m_model.Rows().at(size_t(a));
    const CReviewRow& y = page->m_model.Rows().at(size_t(b));
    // Column 0 compares EIDs numerically and any other column compares tattoos as strings;
    // descending order just negates the result.
    int order = page->m_sortColumn == 0 ? (x.eid < y.eid   ? -1
                                           : x.eid > y.eid ? 1
                                                           : 0)
                                        : x.tattoo.compare(y.tattoo);
    return page->m_ascending ? order : -order;
}

void CDownloadWizard11::Sort() {
    // Until a header is clicked, m_sortColumn is -1 and the items keep model order.
    if (m_sortColumn >= 0) m_pList->SortItems(&CDownloadWizard11::Compare, reinterpret_cast<wxIntPtr>(this));
}

// ---- apply ----------------------------------------------------------------------------------------

CDownloadWizard12::CDownloadWizard12(CDownloadState& state, IDownloadDocument& doc)
    : CCvlPropertyPage(kDownloadApplyPageId), m_state(state), m_doc(doc) {
    SetHeader(WyndraceString(IDS_APPLY_TITLE), WyndraceString(IDS_APPLY_SUBTITLE));
}

void CDownloadWizard12::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pProgress = new wxGauge(panel, IDC_DL_PROGRESS, 1);
    m_pStatus = new wxStaticText(panel, IDC_DL_STATUS, wxString());
    top->Add(m_pProgress, 0, wxEXPAND | wxALL, 10);
    top->Add(m_pStatus, 0, wxEXPAND | wxALL, 10);
    panel->SetSizer(top);
}

void CDownloadWizard12::OnSetActive() {
    // One gauge step per EID to set and per animal to create; the range is kept at least 1, so an
    // apply with nothing to do still has a valid range.
    const size_t steps = m_state.decisions.eidsToSet.size() + m_state.decisions.sheepToCreate.size();
    m_pProgress->SetRange(int(std::max<size_t>(steps, 1)));
    m_pProgress->SetValue(0);
    // With every button disabled, the user cannot leave the page while the apply runs.
    if (CSheetFlow* sheet = GetSheet()) sheet->SetWizardButtons(0);
    // Once the page has been drawn.
    m_pending = true;
    // CallAfter runs Apply from the event loop after activation returns, by which time the page
    // has been drawn.
    GetWindow()->CallAfter([this] { Apply(); });
}

void CDownloadWizard12::Apply() {
    // m_pending lets one activation start only one apply, even if Apply is also called directly.
    if (!m_pending) return;
    m_pending = false;
    // The flock is the user-interface thread's: the apply runs here, between redraws.
    const CApplyOutcome outcome =
        ApplyDownload(m_doc, m_state.decisions, m_state.events, m_state.control, [this](const WString& tattoo) {
            // Clamped to the range, so more callbacks than counted steps cannot push the gauge
            // past its end.
            m_pProgress->SetValue(std::min(m_pProgress->GetValue() + 1, m_pProgress->GetRange()));
            m_pStatus->SetLabel(Wx(FormatPlaceholders(WyndraceString(IDS_UPDATING), {tattoo})));
        });
    // applied is set even after a partial apply; appliedWhole tells the two cases apart, and only
    // a partial apply shows the warning.
    m_state.applied = true;
    m_state.appliedWhole = outcome.Whole();
    if (!m_state.appliedWhole) ShowReaderMessage(ApplyOutcomeMessage(outcome), MB_ICONEXCLAMATION);
    if (CSheetFlow* sheet = GetSheet()) {
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        // Moves to the next page by itself once the apply has finished.
        sheet->Next();
    }
}

int CDownloadWizard12::OnWizardBack() {
    // Back goes to the review page in mode 1 and to the validation page otherwise.
    return int(m_state.mode == 1 ? kDownloadReviewPageId : kDownloadValidationPageId);
}

// ---- finish ---------------------------------------------------------------------------------------

CDownloadWizard20::CDownloadWizard20()
    : CWizardTextPage(kDownloadFinishPageId, u"Completing the Wyndrace 2S Download Wizard",
                      u"To close this wizard, press Finish.", PSWIZB_FINISH) {}
