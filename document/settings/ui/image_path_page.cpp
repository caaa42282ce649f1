/*
 * Shows the image folder list model in a list box with in-place editing and hosts it on the Images
 * options page. CFolderListBox turns clicks and keys into calls on CImageFolderList, redraws the
 * whole list from the model after each change and reports each change through onChanged. An edit
 * in progress is a text control and a browse button laid over the entry; both are children of the
 * list's parent. CImagePathPage builds the four bitmap buttons and enables them from the model
 * whenever onChanged fires. On Apply it finishes any edit and hands the model's result to the
 * Store callback.
 */
#include "document/settings/ui/image_path_page.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/core/ui/small_controls.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/message_help.h"

namespace {

// Control ids that the controls and the help table share; IDS_NO_DIRECTORY is the question asked
// about a missing folder, and kBrowseWidth is the browse button's width in pixels.
constexpr int IDC_FOLDERS = 1349;
constexpr int IDC_DOWN = 1350;
constexpr int IDC_UP = 1351;
constexpr int IDC_DELETE = 1352;
constexpr int IDC_NEW = 1353;
constexpr unsigned IDS_NO_DIRECTORY = 128;
CVL_MESSAGE_HELP(IDS_NO_DIRECTORY);
constexpr int kBrowseWidth = 20;

}  // namespace

// ---- the list box --------------------------------------------------------------------------------------

CFolderListBox::CFolderListBox(wxWindow* parent, int id, CImageFolderList& model)
    : wxListBox(parent, id, wxDefaultPosition, wxSize(320, 160), 0, nullptr, wxLB_SINGLE), m_model(model) {
    // Left clicks feed the second-click edit detection, and key presses give Delete and the
    // Alt+arrow moves.
    Bind(wxEVT_LEFT_DOWN, &CFolderListBox::OnClick, this);
    Bind(wxEVT_KEY_DOWN, &CFolderListBox::OnKey, this);
    // Skip lets the list box keep its own handling. The model then takes the new selection, which
    // is wxNOT_FOUND (-1) when there is none.
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
        e.Skip();
        m_model.Select(GetSelection());
        if (onChanged) onChanged();
    });
    // Resetting the last click on focus means the click that focuses the list only selects and
    // never starts an edit.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        m_nLastClicked = -1;
    });
    ShowModel();
}

// Rebuilds every line from the model, so the list never holds text that the model lacks. Clear
// drops the selection, which is then restored from the model.
void CFolderListBox::ShowModel() {
    Clear();
    for (const WString& entry : m_model.Entries()) Append(ToWx(entry));
    if (m_model.GetSelection() >= 0) SetSelection(m_model.GetSelection());
}

void CFolderListBox::Changed() {
    ShowModel();
    if (onChanged) onChanged();
}

void CFolderListBox::BeginEdit(int index) {
    // Only one edit runs at a time, so a running one is committed before another starts. If the
    // model refuses the index, no controls are created.
    if (m_pEdit) EndEdit();
    if (!m_model.BeginEdit(index)) return;
    ShowModel();
    // The entry's line: the edit over it and the browse button at its right end. A list box holds no
    // child windows here, so both belong to its parent and lie over it.
    const int line = GetCharHeight() + 4;
    // Example: a line height of 17, index 5 and top item 2 give top 51. An entry scrolled above
    // the view is clamped to the top edge.
    const int top = std::max(0, (index - GetTopItem()) * line);
    const int width = GetClientSize().x;
    const wxPoint origin = GetPosition() + GetClientAreaOrigin();
    m_pEdit =
        new wxTextCtrl(GetParent(), 1, ToWx(m_model.Entries()[size_t(index)]), origin + wxPoint(1, top + 1),
                       wxSize(width - kBrowseWidth - 2, line), wxTE_PROCESS_ENTER);
    m_pBrowse = new wxButton(GetParent(), 2, "...", origin + wxPoint(width - kBrowseWidth - 1, top + 1),
                             wxSize(kBrowseWidth, line));
    m_pEdit->Raise();
    m_pBrowse->Raise();
    // Enter and Escape finish through CallAfter, so the text control is destroyed only after its
    // own handler has returned.
    m_pEdit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { CallAfter([this] { EndEdit(); }); });
    m_pEdit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            CallAfter([this] { CancelEdit(); });
        else
            e.Skip();
    });
    m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_pEdit->SetFocus();
    m_pEdit->SelectAll();
    if (onChanged) onChanged();
}

void CFolderListBox::EndEdit() {
    if (!m_pEdit) return;
    // The text is read before the controls are destroyed, and the pointers are cleared before the
    // model is told, so a second EndEdit or CancelEdit arriving during confirmMissing finds no
    // edit.
    const WString text = FromWx(m_pEdit->GetValue());
    m_pEdit->Destroy();
    m_pBrowse->Destroy();
    m_pEdit = nullptr;
    m_pBrowse = nullptr;
    m_model.EndEdit(text, confirmMissing);
    Changed();
}

void CFolderListBox::CancelEdit() {
    if (!m_pEdit) return;
    m_pEdit->Destroy();
    m_pBrowse->Destroy();
    m_pEdit = nullptr;
    m_pBrowse = nullptr;
    // The model decides what the cancelled entry becomes; the list is then redrawn from it.
    m_model.CancelEdit();
    Changed();
}

// The entry under edit is finished first, so a delete or move never acts on a half-typed entry.
void CFolderListBox::DeleteSelected() {
    EndEdit();
    if (m_model.Delete()) Changed();
}

void CFolderListBox::MoveItemUp() {
    EndEdit();
    if (m_model.MoveUp()) Changed();
    // Focus goes back to the list after a move so that Alt+Up or Alt+Down can be repeated after a
    // button press.
    SetFocus();
}

void CFolderListBox::MoveItemDown() {
    EndEdit();
    if (m_model.MoveDown()) Changed();
    SetFocus();
}

void CFolderListBox::OnBrowse() {
    if (!m_pEdit) return;
    wxDirDialog dialog(this, "Browse for image folder", m_pEdit->GetValue(), wxDD_DEFAULT_STYLE);
    // Cancelling the dialog leaves the edit text as it was. ChangeValue sends no text event, so
    // onChanged is called explicitly.
    if (CvlRunModal(dialog) != wxID_OK) return;
    m_pEdit->ChangeValue(dialog.GetPath());
    m_pEdit->SetFocus();
    m_pEdit->SelectAll();
    if (onChanged) onChanged();
}

void CFolderListBox::OnClick(wxMouseEvent& event) {
    // Skip keeps the list box's own selection handling. Any open edit is committed first, even
    // when the click lands outside the entries.
    event.Skip();
    if (m_pEdit) EndEdit();
    const int hit = HitTest(event.GetPosition());
    if (hit == wxNOT_FOUND) return;
    // A second click on the same entry edits it.
    if (hit == m_nLastClicked)
        CallAfter([this, hit] { BeginEdit(hit); });
    else
        m_nLastClicked = hit;
}

void CFolderListBox::OnKey(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_DELETE) {
        DeleteSelected();
    } else if (event.AltDown() && event.GetKeyCode() == WXK_UP) {
        MoveItemUp();
    } else if (event.AltDown() && event.GetKeyCode() == WXK_DOWN) {
        MoveItemDown();
    } else if (event.GetKeyCode() == WXK_RETURN) {
        // Return commits an edit when the list itself has focus; unhandled keys are skipped on to
        // the list box.
        EndEdit();
    } else {
        event.Skip();
    }
}

// ---- the page ------------------------------------------------------------------------------------------

CImagePathPage::CImagePathPage(const std::vector<WString>& folders, Store store)
    : CCvlPropertyPage(263), m_model(folders), m_store(std::move(store)) {
    SetCaption(u"Images");
}

using ImagePathPageHelp = CvlControlHelp<IDC_FOLDERS, IDC_NEW, IDC_UP, IDC_DOWN, IDC_DELETE>;
CVL_HELP_TABLE(ImagePathPageHelp::table);

const CvlHelpPair* CImagePathPage::GetHelpTable() const {
    return ImagePathPageHelp::table;
}

wxWindow* CImagePathPage::GetButton(int id) const {
    // Looks the button up by id in the page's window. It returns null before the window exists, so
    // UpdateButtons then does nothing.
    return GetWindow() ? GetWindow()->FindWindow(id) : nullptr;
}

void CImagePathPage::OnCreateControls(wxPanel* panel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, wxID_ANY, "&Directories:"), 1, wxALIGN_BOTTOM);
    const struct {
        int id;
        wxArtID art;
        const char* tip;
        // Each button's handler is a member pointer that is called on this page.
        void (CImagePathPage::*press)();
    } buttons[] = {{IDC_NEW, wxART_NEW, "New", &CImagePathPage::PressNew},
                   {IDC_DELETE, wxART_DELETE, "Delete (Delete)", &CImagePathPage::PressDelete},
                   {IDC_UP, wxART_GO_UP, "Up (Alt+Up)", &CImagePathPage::PressUp},
                   {IDC_DOWN, wxART_GO_DOWN, "Down (Alt+Down)", &CImagePathPage::PressDown}};
    for (const auto& b : buttons) {
        auto* button = new CHoverBitmapButton(panel, b.id, wxArtProvider::GetBitmap(b.art, wxART_BUTTON));
        button->SetToolTip(b.tip);
        button->Bind(wxEVT_BUTTON, [this, press = b.press](wxCommandEvent&) { (this->*press)(); });
        row->Add(button, 0, wxLEFT, 2);
    }
    top->Add(row, 0, wxEXPAND | wxALL, 6);
    m_pList = new CFolderListBox(panel, IDC_FOLDERS, m_model);
    // Every change in the list refreshes the button states. A missing folder is kept only when the
    // user answers Yes.
    m_pList->onChanged = [this] { UpdateButtons(); };
    m_pList->confirmMissing = [](const WString& folder) {
        return CvlMessageBox(IDS_NO_DIRECTORY, {folder}, MB_YESNO | MB_ICONQUESTION | MB_HELP) == IDYES;
    };
    top->Add(m_pList, 1, wxEXPAND | wxALL, 6);
    panel->SetSizer(top);
    UpdateButtons();
}

void CImagePathPage::UpdateButtons() {
    if (wxWindow* up = GetButton(IDC_UP)) up->Enable(m_model.CanMoveUp());
    if (wxWindow* down = GetButton(IDC_DOWN)) down->Enable(m_model.CanMoveDown());
    if (wxWindow* del = GetButton(IDC_DELETE)) del->Enable(m_model.CanDelete());
}

void CImagePathPage::PressNew() {
    // An open edit is committed before New so that its text is not lost; the new entry's index
    // comes from the model.
    m_pList->EndEdit();
    m_model.New();
    m_pList->BeginEdit(m_model.GetEditIndex());
}

void CImagePathPage::PressDelete() {
    m_pList->DeleteSelected();
}

void CImagePathPage::PressUp() {
    m_pList->MoveItemUp();
}

void CImagePathPage::PressDown() {
    m_pList->MoveItemDown();
}

bool CImagePathPage::OnApply() {
    // Finishes an open edit so that typed text reaches the result. The page is always accepted,
    // with or without a Store callback.
    m_pList->EndEdit();
    if (m_store) m_store(m_model.Result());
    return true;
}
