/*
 * Shows and edits the Signet averages of one class of animals. kFields ties each control id to its
 * label and, through a pointer to member, to the dialog's double, so the constructor's grid and
 * both directions of the exchange come from that one table. wx calls TransferDataToWindow when the
 * dialog starts and TransferDataFromWindow on OK; both go through Exchange and the window-side
 * DDX_OptionalDouble. EditSignetAverages fills the dialog from the stored averages, runs it and
 * stores a new CSignetData built from its fields. BindSignetAveragesCommand wires the menu command
 * and its enabled state.
 */
#include "document/breeding/ui/signet_averages_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/context_help.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "records/sheep.h"
#include "records/signet.h"

namespace {

// Each entry describes one row of the dialog: the control id, the label shown to its left, and the
// member of CSignetAveragesDlg it exchanges with.
struct SignetField {
    int id;
    const char* label;
    double CSignetAveragesDlg::*value;
};

// The order here is both the grid's order and the order in which fields are checked on OK, so the
// first refused field stops the check.
const SignetField kFields[] = {
    {IDC_SIGNET_AWT, "AWT:", &CSignetAveragesDlg::m_dblAWT},
    {IDC_SIGNET_EIGHT_WEEK_WEIGHT, "8 Week Weight:", &CSignetAveragesDlg::m_dblEightWeekWeightEBV},
    {IDC_SIGNET_FAT_DEPTH, "Fat Depth:", &CSignetAveragesDlg::m_dblFatDepthEBV},
    {IDC_SIGNET_LEAN_INDEX, "Lean Index:", &CSignetAveragesDlg::m_dblLeanIndex},
    {IDC_SIGNET_LITTER, "Litter:", &CSignetAveragesDlg::m_dblLitterEBV},
    {IDC_SIGNET_MATERNAL, "Maternal:", &CSignetAveragesDlg::m_dblMaternalEBV},
    {IDC_SIGNET_MATURE, "Mature:", &CSignetAveragesDlg::m_dblMatureEBV},
    {IDC_SIGNET_MUSCLE_DEPTH, "Muscle Depth:", &CSignetAveragesDlg::m_dblMuscleDepthEBV},
    {IDC_SIGNET_SCAN_WEIGHT, "Scan Weight:", &CSignetAveragesDlg::m_dblScanWeightEBV},
};

using SignetHelp =
    CvlControlHelp<IDC_SIGNET_AWT, IDC_SIGNET_EIGHT_WEEK_WEIGHT, IDC_SIGNET_FAT_DEPTH, IDC_SIGNET_LEAN_INDEX,
                   IDC_SIGNET_LITTER, IDC_SIGNET_MATERNAL, IDC_SIGNET_MATURE, IDC_SIGNET_MUSCLE_DEPTH,
                   IDC_SIGNET_SCAN_WEIGHT, IDC_SIGNET_LINK>;
// The help table covers the nine edits and the Signet link.
CVL_HELP_TABLE(SignetHelp::table);

}  // namespace

bool DDX_OptionalDouble(wxWindow* dialog, bool saveAndValidate, int controlId, std::string_view field,
                        double& value) {
    // The control is found by id; a missing control, or one that is not a wxTextCtrl, gives false.
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(controlId));
    if (!edit) return false;
    WString text;
    if (!saveAndValidate) {
        // When loading, the records' version formats the value into text, and ChangeValue sets
        // that text without sending a text event.
        DDX_OptionalDouble(false, text, value, field);
        edit->ChangeValue(ToWx(text));
        return true;
    }
    text = FromWx(edit->GetValue());
    // When saving, the records' version parses the text into value and reports whether it accepted
    // it.
    if (DDX_OptionalDouble(true, text, value, field)) return true;
    // On refusal the focused control has all its text selected, so the user can retype at once.
    edit->SetFocus();
    edit->SelectAll();
    return false;
}

// All nine values start as not entered; EditSignetAverages overwrites them when averages are
// stored for the class.
CSignetAveragesDlg::CSignetAveragesDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Signet Averages"),
      m_dblAWT(NotEnteredDouble()),
      m_dblEightWeekWeightEBV(NotEnteredDouble()),
      m_dblFatDepthEBV(NotEnteredDouble()),
      m_dblLeanIndex(NotEnteredDouble()),
      m_dblLitterEBV(NotEnteredDouble()),
      m_dblMaternalEBV(NotEnteredDouble()),
      m_dblMatureEBV(NotEnteredDouble()),
      m_dblMuscleDepthEBV(NotEnteredDouble()),
      m_dblScanWeightEBV(NotEnteredDouble()) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* text =
        new wxStaticText(this, wxID_ANY,
                         "Please enter the averages from you signet data. Changes entered her will be "
                         "displayed for all sheep of this sex born this year.");
    // The text wraps at 360 pixels, which bounds the dialog's width.
    text->Wrap(360);
    top->Add(text, 0, wxALL, 10);
    // The grid has two columns, label and edit, with gaps of 6 and 10, and the edit column grows.
    auto* grid = new wxFlexGridSizer(2, 6, 10);
    grid->AddGrowableCol(1);
    for (const SignetField& field : kFields) {
        grid->Add(new wxStaticText(this, wxID_ANY, field.label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(this, field.id), 1, wxEXPAND);
    }
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    // This static text is styled as a link, underlined and blue with a hand cursor, and a
    // left-button release on it opens the URL.
    m_pLink = new wxStaticText(this, IDC_SIGNET_LINK, "Signet");
    m_pLink->SetFont(m_pLink->GetFont().Underlined());
    m_pLink->SetForegroundColour(*wxBLUE);
    m_pLink->SetCursor(wxCursor(wxCURSOR_HAND));
    m_pLink->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OpenSignetUrl(); });
    top->Add(m_pLink, 0, wxALL, 10);
    // These are the standard OK and Cancel buttons; wxDialog's OK handling calls
    // TransferDataFromWindow and closes only when it returns true, so a refused field keeps the
    // dialog open.
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    CvlAttachContextHelp(this, SignetHelp::table);
}

bool CSignetAveragesDlg::Exchange(bool save) {
    // The loop stops at the first failure; when saving, the fields before that one already hold
    // their new values.
    for (const SignetField& field : kFields)
        if (!DDX_OptionalDouble(this, save, field.id, field.label, this->*field.value)) return false;
    return true;
}

bool CSignetAveragesDlg::TransferDataToWindow() {
    return Exchange(false);
}

bool CSignetAveragesDlg::TransferDataFromWindow() {
    return Exchange(true);
}

bool CSignetAveragesDlg::OpenSignetUrl() {
    // The URL is read from the machine-wide settings key and is empty when unset.
    const WString url = CRegistrySettings::GetString(HKEY_LOCAL_MACHINE, u"Settings", u"SignetURL", u"");
    if (url.empty()) return false;
    // The result is whether the default browser could be launched.
    return wxLaunchDefaultBrowser(ToWx(url));
}

bool EditSignetAverages(CSheepDoc& doc, CSheep& sheep, wxWindow* parent) {
    // Both held while the dialog is up: a script may delete the animal or replace the averages.
    const CRefPtr<CSheep> held(&sheep);
    const CRefPtr<CSignetData> old(doc.GetSignetAverages(&sheep));
    CSignetAveragesDlg dialog(parent);
    // When no averages are stored, the fields stay not entered.
    if (old) {
        dialog.m_dblLeanIndex = old->m_dblLeanIndex;
        dialog.m_dblEightWeekWeightEBV = old->m_dblEightWeekWeightEBV;
        dialog.m_dblFatDepthEBV = old->m_dblFatDepthEBV;
        dialog.m_dblLitterEBV = old->m_dblLitterEBV;
        dialog.m_dblMaternalEBV = old->m_dblMaternalEBV;
        dialog.m_dblMatureEBV = old->m_dblMatureEBV;
        dialog.m_dblMuscleDepthEBV = old->m_dblMuscleDepthEBV;
        dialog.m_dblScanWeightEBV = old->m_dblScanWeightEBV;
        dialog.m_dblAWT = old->m_dblAWT;
    }
    // A cancel, or an animal the flock no longer files, leaves the stored averages unchanged.
    if (CvlRunModal(dialog) != wxID_OK || !doc.StillFiles(&sheep)) return false;
    // A fresh record is filled rather than the stored one, so the object held in old stays
    // unchanged until SetSignetAverages replaces it.
    auto averages = CRefPtr<CSignetData>::Adopt(new CSignetData);
    averages->m_dblLeanIndex = dialog.m_dblLeanIndex;
    averages->m_dblEightWeekWeightEBV = dialog.m_dblEightWeekWeightEBV;
    averages->m_dblFatDepthEBV = dialog.m_dblFatDepthEBV;
    averages->m_dblLitterEBV = dialog.m_dblLitterEBV;
    averages->m_dblMaternalEBV = dialog.m_dblMaternalEBV;
    averages->m_dblMatureEBV = dialog.m_dblMatureEBV;
    averages->m_dblMuscleDepthEBV = dialog.m_dblMuscleDepthEBV;
    averages->m_dblScanWeightEBV = dialog.m_dblScanWeightEBV;
    averages->m_dblAWT = dialog.m_dblAWT;
    // The creation date carries over from the replaced averages; a first entry keeps whatever the
    // new record starts with.
    if (old) averages->m_dtCreated = old->m_dtCreated;
    const COleDateTime& born = sheep.GetDateofBirth();
    // Animals without a valid birth date are filed under year -1.
    const int year = born.GetStatus() == COleDateTime::valid ? born.GetYear() : -1;
    doc.SetSignetAverages(year, sheep.GetSex(), std::move(averages));
    doc.SetModifiedFlag();
    return true;
}

void BindSignetAveragesCommand(wxEvtHandler& view, std::function<CSheepDoc*()> doc, std::function<void()> run) {
    // doc() is called every time, so the command follows whichever document is current, and no
    // document means the command is disabled.
    auto enabled = [doc = std::move(doc)] {
        CSheepDoc* core = doc();
        return core && GetDocCommandState(*core, ID_SHEEP_SIGNET).enabled;
    };
    view.Bind(
        wxEVT_MENU,
        [enabled, run = std::move(run)](wxCommandEvent&) {
            // The state is checked again when the command arrives, so a command received while
            // disabled does nothing.
            if (enabled()) run();
        },
        WxCommandId(ID_SHEEP_SIGNET));
    // The update event enables or disables every menu item and control that carries this command
    // id.
    view.Bind(
        wxEVT_UPDATE_UI, [enabled](wxUpdateUIEvent& event) { event.Enable(enabled()); },
        WxCommandId(ID_SHEEP_SIGNET));
}
