/*
 * Provides the base panel of the record view's pages: the shown animal, the read-only or editable
 * header, and a list of watched controls. Each control's writer runs when it is left, when a
 * choice is picked, or on a commit. WatchEdit binds the change and focus-out events; a change
 * marks the entry pending and the document modified. Write runs the callback once, with a guard
 * against reentry, and keeps the edit pending when it is refused. Activating a page clears the
 * navigator's veto and reloads it; deactivating it commits pending edits before SaveSheep.
 */
#include "views/record_page.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "records/sheep.h"
#include "views/record_view.h"

CSheepViewPage::CSheepViewPage(wxWindow* sheet, CSheepView* view, RecordPageId id, const wxString& caption)
    : wxPanel(sheet, wxID_ANY), m_pView(view), m_id(id), m_caption(caption) {}

CSheepViewPage::~CSheepViewPage() = default;

CSheepDoc* CSheepViewPage::GetCore() const {
    return m_pView->GetCore();
}

CSheep* CSheepViewPage::GetCurrentSheep() const {
    return m_pView->GetCurrentSheep();
}

void CSheepViewPage::CreateHeader(wxSizer* sizer, bool editable) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const auto label = [&](const char* text) {
        row->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    };
    label("Tattoo:");
    m_pTattoo = new wxTextCtrl(this, IDC_HEADER_TATTOO, wxEmptyString, wxDefaultPosition, wxSize(110, -1),
                               editable ? 0 : wxTE_READONLY);
    // Wide enough for a UK tag of twelve characters in the theme's font, its last digit included.
    m_pTattoo->SetMinSize(wxSize(
        std::max(110, m_pTattoo->GetSizeFromTextSize(m_pTattoo->GetTextExtent("UK0123456789W").x).x), -1));
    row->Add(m_pTattoo, 0, wxALIGN_CENTER_VERTICAL);
    label("Sex:");
    const wxString sexes[] = {"Ewe", "Ram"};
    // Each entry's index is its sex code; ShowSex selects the entry by GetSex() directly.
    m_pSex = new wxChoice(this, IDC_HEADER_SEX, wxDefaultPosition, wxDefaultSize, 2, sexes);
    m_pSex->Enable(editable);
    row->Add(m_pSex, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    label("Name:");
    m_pName = new wxTextCtrl(this, IDC_HEADER_NAME, wxEmptyString, wxDefaultPosition, wxSize(160, -1),
                             editable ? 0 : wxTE_READONLY);
    row->Add(m_pName, 1, wxALIGN_CENTER_VERTICAL);
    label("1of:");
    m_pOneOf = new wxTextCtrl(this, IDC_HEADER_ONE_OF, wxEmptyString, wxDefaultPosition, wxSize(50, -1),
                              editable ? 0 : wxTE_READONLY);
    row->Add(m_pOneOf, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, 6);
}

void CSheepViewPage::ShowSheep(CSheep* sheep) {
    m_shown = CRefPtr<CSheep>(sheep);
    // Pending flags are dropped so edits made for the previous animal are never written into the
    // new one.
    for (Watched& watched : m_watched) watched.pending = false;
    // Pages built without the header stop here.
    if (!m_pTattoo) return;
    // ChangeValue raises no wxEVT_TEXT, so loading does not mark the fields pending or the
    // document modified.
    m_pTattoo->ChangeValue(sheep ? ToWx(sheep->GetTattoo()) : wxString());
    ShowSex(sheep);
    m_pName->ChangeValue(sheep ? ToWx(sheep->GetName()) : wxString());
    m_pOneOf->ChangeValue(sheep ? wxString::Format("%d", sheep->GetOneOf()) : wxString("0"));
}

void CSheepViewPage::ShowSex(const CSheep* sheep) {
    const bool known = sheep && (sheep->GetSex() == SEX_EWE || sheep->GetSex() == SEX_RAM);
    // An animal added without a sex says so where it is set, rather than showing an empty box.
    const bool unset = sheep && !known;
    // The third entry is present only while an unset animal is shown.
    const bool listed = m_pSex->GetCount() > kSexNotSet;
    if (unset && !listed) m_pSex->Append(kSexNotSetText);
    if (!unset && listed) m_pSex->Delete(kSexNotSet);
    // A ram selects 1, an animal with any other sex value selects 2 ("(not set)"), and null
    // selects wxNOT_FOUND, which leaves the box blank.
    m_pSex->SetSelection(known ? sheep->GetSex() : unset ? kSexNotSet : wxNOT_FOUND);
    if (unset)
        m_pSex->SetToolTip("Choose Ewe or Ram");
    else
        m_pSex->UnsetToolTip();
}

void CSheepViewPage::WatchEdit(wxWindow* control, std::function<bool()> write) {
    // Registered before any event can fire, so Find always finds it.
    m_watched.push_back({control, std::move(write)});
    const auto changed = [this, control](wxCommandEvent& event) {
        event.Skip();
        SetPending(control, true);
        if (CSheepDoc* core = GetCore()) core->SetModifiedFlag();
    };
    if (dynamic_cast<wxTextCtrl*>(control)) {
        control->Bind(wxEVT_TEXT, changed);
    } else if (dynamic_cast<wxChoice*>(control)) {
        // GTK leaves the focus where it was on a pick: no focus-out would ever write it.
        // Written once the page's own handlers of the pick have run.
        control->Bind(wxEVT_CHOICE, [this, control, changed](wxCommandEvent& event) {
            changed(event);
            CallAfter([this, control] {
                // The entry is looked up again rather than captured, because push_back on
                // m_watched can move its elements.
                if (Watched* watched = Find(control); watched && watched->pending) Write(*watched);
            });
        });
    }
    // The focus-out arrives late on GTK, after the view may have moved on: a move commits first,
    // so by then the control holds nothing pending and the late call does nothing.
    control->Bind(wxEVT_KILL_FOCUS, [this, control](wxFocusEvent& event) {
        event.Skip();
        CallAfter([this, control] {
            if (Watched* watched = Find(control); watched && watched->pending) Write(*watched);
        });
    });
}

// Linear search returning the first match, or null for a null or unwatched control.
CSheepViewPage::Watched* CSheepViewPage::Find(const wxWindow* control) {
    const auto it =
        std::find_if(m_watched.begin(), m_watched.end(), [control](const Watched& w) { return w.control == control; });
    return it == m_watched.end() ? nullptr : &*it;
}

void CSheepViewPage::SetPending(wxWindow* control, bool pending) {
    if (Watched* watched = Find(control)) watched->pending = pending;
}

bool CSheepViewPage::IsPending(const wxWindow* control) const {
    return std::any_of(m_watched.begin(), m_watched.end(),
                       [control](const Watched& w) { return w.control == control && w.pending; });
}

bool CSheepViewPage::HasPendingEdits() const {
    return std::any_of(m_watched.begin(), m_watched.end(), [](const Watched& w) { return w.pending; });
}

void CSheepViewPage::Write(Watched& watched) {
    // A write that re-enters, or a write with no shown animal, does nothing and leaves the pending
    // flag as it is.
    if (watched.writing || !m_shown) return;
    watched.writing = true;
    // Cleared before the call so the writer can set it again itself; a false answer restores it.
    watched.pending = false;
    if (!watched.write()) watched.pending = true;
    watched.writing = false;
}

void CSheepViewPage::CommitPendingEdits() {
    // The focused control first: its refusal is the one the user is looking at.
    wxWindow* focus = wxWindow::FindFocus();
    // Once written, the focused entry is no longer pending unless it was refused.
    if (Watched* watched = Find(focus); watched && watched->pending) Write(*watched);
    for (Watched& watched : m_watched)
        if (watched.pending) Write(watched);
}

void CSheepViewPage::DiscardPendingEdits() {
    for (Watched& watched : m_watched) watched.pending = false;
}

void CSheepViewPage::OnPageActivated() {
    // A veto from an earlier page no longer holds once this page is shown.
    m_pView->GetNavigator().ClearVeto();
    ShowSheep(GetCurrentSheep());
}

void CSheepViewPage::OnPageDeactivated() {
    // Field edits are committed before SaveSheep, so the page's final save sees them.
    CommitPendingEdits();
    SaveSheep(GetCurrentSheep());
}

void CSheepViewPage::AnimalChanged(CSheep* sheep) {
    CSheepDoc* core = GetCore();
    // With no document nothing is flagged or broadcast.
    if (!core) return;
    core->SetModifiedFlag();
    // Passing this page's view as the sender lets UpdateAllViews tell only the other views.
    core->UpdateAllViews(m_pView, HINT_SHEEP, sheep);
}

void CSheepViewPage::Veto() {
    m_pView->GetNavigator().SetVeto();
}
