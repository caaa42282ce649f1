/*
 * Runs the download wizard as one modal sheet whose pages choose a table, run the transfer, then
 * review, map, validate and apply the received records to the open document through
 * CDualDownloadDocument. RunDownloadWizard builds the sheet, one CDownloadState shared by every
 * later page and the document adapter, then adds the pages in their running order. The small
 * subclasses here send Back straight to the type page so that the transfer is not rerun, and turn
 * Cancel into Close once applying starts. The type page writes the chosen mode into both the sheet
 * and the state. After the sheet closes, the control table is erased only when the state says the
 * apply took everything. The return value tells the host whether the document may have changed.
 */
#include "wyndrace/download_wizard.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "document/core/ui/context_help.h"
#include "platform/host.h"
#include "wyndrace/dual_flock.h"
#include "wyndrace/exchanges.h"
#include "wyndrace/transfer.h"
#include "wyndrace/ui/control_pages.h"
#include "wyndrace/ui/download_pages.h"
#include "wyndrace/upload_wizard.h"

namespace {

// The reader had nothing but its closing record; Back skips the transfer, which would start again.
class CEmptyDownloadPage : public CWizardTextPage {
public:
    CEmptyDownloadPage()
        : CWizardTextPage(kEmptyDownloadPageId, u"The reader holds no data",
                          u"There was nothing to download.\n\nTo close this wizard, press Finish.",
                          PSWIZB_BACK | PSWIZB_FINISH) {}
    int OnWizardBack() override { return int(kDownloadTypePageId); }
};

// Back from the review and the event-type pages: the pages between are the transfer, which would
// start again, and the empty-download page.
class CReviewPage : public CDownloadWizard11 {
public:
    using CDownloadWizard11::CDownloadWizard11;
    int OnWizardBack() override { return int(kDownloadTypePageId); }
};
class CEventTypePage : public CDownloadWizard15 {
public:
    using CDownloadWizard15::CDownloadWizard15;
    int OnWizardBack() override { return int(kDownloadTypePageId); }
};

// Once the flock may have changed there is nothing left to cancel: Cancel reads Close.
class CApplyPage : public CDownloadWizard12 {
public:
    // The sheet reference is kept so that activation can relabel the sheet's Cancel button; it
    // must outlive the page, which RunDownloadWizard ensures by declaring the sheet first.
    CApplyPage(CUploadWizard& sheet, CDownloadState& state, IDownloadDocument& doc)
        : CDownloadWizard12(state, doc), m_sheet(sheet) {}
    void OnSetActive() override {
        // Set before the base activation runs, so the button already reads Close while the base
        // page does its work.
        m_sheet.SetCancelToClose(true);
        CDownloadWizard12::OnSetActive();
    }

private:
    CUploadWizard& m_sheet;
};

// String ids looked up through WyndraceString for the two warnings an erase can end in.
constexpr unsigned IDS_ERASE_UNCONFIRMED = 2101;
constexpr unsigned IDS_ERASE_NOT_SENT = 2102;

// On a worker: the window keeps answering while the reader is asked.
void EraseAfterApply(const WString& port, const COMMCONFIG* config) {
    CTransferContext context;
    // The context asks for an erase only, and the report callback drops every progress report.
    context.mode = EID_TRANSFER_ERASE;
    context.port = WToUtf8(port);
    if (config) context.config = *config;
    CTransferWorker worker;
    worker.Start(std::move(context), [](const CTransferReport&) {});
    // Wait does not return until the worker ends; its callback lets wx handle queued events
    // meanwhile, which needs the application object that RunDownloadWizard checked before opening
    // the sheet.
    worker.Wait([] {
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
    });
    const EraseResult erase = worker.GetEraseResult();
    // Only these two results show a box; any other result passes silently.
    if (erase == EraseResult::Unconfirmed)
        ShowReaderMessage(WyndraceString(IDS_ERASE_UNCONFIRMED), MB_ICONEXCLAMATION);
    else if (erase == EraseResult::NotSent)
        ShowReaderMessage(WyndraceString(IDS_ERASE_NOT_SENT), MB_ICONEXCLAMATION);
}

constexpr int kMoreInformationId = 2012;

}  // namespace

// The page's id is kDownloadTypePageId, the id that every Back override in this file returns to.
CDownloadWizard2::CDownloadWizard2(CUploadWizard& sheet, CDownloadState& state)
    : CCvlPropertyPage(kDownloadTypePageId), m_sheet(sheet), m_state(state) {
    SetHeader(WyndraceString(30), WyndraceString(31));
}

void CDownloadWizard2::OnCreateControls(wxPanel* panel) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP on the first button makes the two radio buttons one exclusive group.
    m_pEquivalence =
        new wxRadioButton(panel, 2008, "The equivalence table", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pControl = new wxRadioButton(panel, 2009, "The control table");
    m_pErase = new wxCheckBox(panel, 2033, "Erase the control table from the reader after the download");
    // The control table is preselected with erase checked, which matches the sheet's preset mode,
    // so the checkbox starts enabled without an UpdateControls call.
    m_pControl->SetValue(true);
    m_pErase->SetValue(true);
    sizer->Add(m_pEquivalence, 0, wxALL, 8);
    sizer->Add(m_pControl, 0, wxALL, 8);
    // The wider left margin sets the checkbox under the control-table choice it belongs to.
    sizer->Add(m_pErase, 0, wxLEFT | wxRIGHT | wxBOTTOM, 24);
    m_pMore = new wxButton(panel, kMoreInformationId, "More Information");
    sizer->Add(m_pMore, 0, wxALL, 8);
    panel->SetSizer(sizer);
    // Both radio buttons rerun UpdateControls, so the erase checkbox is live only while the
    // control table is chosen.
    m_pEquivalence->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); });
    m_pControl->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); });
    m_pMore->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        ShowReaderMessage(
            u"The equivalence table pairs each electronic ID with a tattoo: downloading it sets "
            u"the animals' electronic IDs.\n\nThe control table holds the readings taken with the "
            u"reader: downloading it records them as events of the animals they were taken from.",
            MB_ICONINFORMATION);
    });
}

using DownloadTypeHelp = CvlControlHelp<2008, 2009, 2033, kMoreInformationId>;
// Maps the two radio buttons, the erase checkbox and the More Information button to their context
// help.
CVL_HELP_TABLE(DownloadTypeHelp::table);

const CvlHelpPair* CDownloadWizard2::GetHelpTable() const {
    return DownloadTypeHelp::table;
}

void CDownloadWizard2::UpdateControls() {
    m_pErase->Enable(m_pControl->GetValue());
}

// For example, control chosen with erase unchecked gives the sheet EID_TRANSFER_CONTROL,
// eraseWhenApplied false and mode 2, so nothing is erased after the wizard.
int CDownloadWizard2::OnWizardNext() {
    const bool control = m_pControl->GetValue();
    m_sheet.mode = control ? EID_TRANSFER_CONTROL : EID_TRANSFER_EQUIVALENCE;
    // The reader is erased only once the flock took everything it sent (see RunDownloadWizard).
    m_sheet.eraseAfterDownload = false;
    m_state.eraseWhenApplied = control && m_pErase->GetValue();
    // What an earlier download's apply stored says nothing of the readings this one brings.
    m_state.appliedWhole = false;
    // The state's mode is 2 for the control table and 1 for the equivalence table;
    // RunDownloadWizard tests for 2.
    m_state.mode = control ? 2 : 1;
    return WIZ_NEXT;
}

int32_t RunDownloadWizard(const EIDSourceWindow* parent, const char16_t* port, const COMMCONFIG* config,
                          IDocument* doc) {
    // Without an application, off the main thread or without a document, no sheet is shown and 0
    // is returned.
    if (!wxTheApp || !wxIsMainThread() || !doc) return 0;
    // A null parent becomes a default source window and a null port an empty name.
    const EIDSourceWindow source = parent ? *parent : EIDSourceWindow{};
    const WString portName = port ? WString(port) : WString();
    CUploadWizard sheet(static_cast<wxWindow*>(source.window), WyndraceString(34));
    sheet.mode = EID_TRANSFER_CONTROL;
    CDualDownloadDocument flock(doc);
    CDownloadState state;
    // A pointer, not a copy: the later pages read the records the sheet itself holds.
    state.source = &sheet.receivedRecords;

    CWizardTextPage welcome(kDownloadWelcomePageId, u"Welcome to the Wyndrace 2S Download Wizard",
                            u"This wizard brings the data of the reader into the open database: the\n"
                            u"reader's table of electronic IDs and tattoos, or the readings taken in the\n"
                            u"field.\n\nTo continue, press Next.",
                            PSWIZB_NEXT);
    CDownloadWizard2 type(sheet, state);
    CUploadWizard10 transfer(sheet, source, portName, config, doc);
    transfer.SetCaption(WyndraceString(34));
    transfer.SetHeader(WyndraceString(32), WyndraceString(33));
    CEmptyDownloadPage empty;
    CReviewPage review(state, flock);
    CEventTypePage eventType(state, flock);
    CDownloadWizard16 mapping(state, flock);
    CDownloadWizard17 validation(state, flock);
    CApplyPage apply(sheet, state, flock);
    CDownloadWizard20 finish;
    for (CSheetPage* page :
         std::initializer_list<CSheetPage*>{&welcome, &type, &transfer, &empty, &review, &eventType, &mapping,
                                            &validation, &apply, &finish}) {
        // As in the upload wizard: the pages answer F1 and right-clicks, and show no Help button.
        page->SetHasHelp(false);
        sheet.AddPage(page);
    }
    // Blocks until the sheet is closed, whichever button closed it.
    const int result = sheet.DoModal();
    // All three must hold: a control download, erase asked for, and an apply that took all
    // records. A Cancel after a partial apply leaves appliedWhole false, so nothing is erased.
    if (state.mode == 2 && state.eraseWhenApplied && state.appliedWhole) EraseAfterApply(portName, config);
    // Once the flock was changed the host must know, however the wizard was closed.
    return result == ID_WIZFINISH || state.applied ? 1 : 0;
}
