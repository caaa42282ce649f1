/*
 * Shows one animal's events in a virtual multiple-selection list box, drawing each row from the
 * event list held in m_list. The user works on the events through keys, a context menu, buttons
 * and the clipboard. Every change that stays in this list goes through Edited, which stamps the
 * animal and marks the document modified, then matches the item count to m_list and updates the
 * buttons. A dialog or question can run while the list is loaded for another animal, so StillShows
 * is checked after each one before m_list is touched.
 */
#include "views/event_list_box.h"

#include <wx/clipbrd.h>
#include <wx/cshelp.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>

#include "document/breeding/event_entry.h"
#include "document/breeding/ui/new_event_dlg.h"
#include "document/core/doc_views.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "platform/strings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "views/record_paste.h"

namespace {

CVL_MESSAGE_HELP(IDS_DELETE_SYSTEM_EVENT, IDS_DELETE_EVENT, IDS_CLIPBOARD_UNAVAILABLE);

// The text of a line with its tabs expanded to stops every two average character widths.
void DrawTabbedText(wxDC& dc, const wxString& text, const wxRect& rect) {
    // The stop is at least one pixel, so the division below can never be by zero.
    const int stop = std::max(1, 2 * dc.GetCharWidth());
    // The text is centred vertically in the row.
    const int y = rect.y + (rect.height - dc.GetCharHeight()) / 2;
    int x = rect.x;
    wxString piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        dc.DrawText(piece, x, y);
        x += dc.GetTextExtent(piece).x;
        piece.clear();
    };
    for (wxUniChar c : text) {
        if (c == '\t') {
            flush();
            // A tab moves to the next stop after the current x. With a stop of 16, x at 20 goes to
            // 32, and x at 32 goes to 48, so a tab always advances.
            x = rect.x + ((x - rect.x) / stop + 1) * stop;
        } else if (c != '\r' && c != '\n') {
            // Carriage returns and line feeds are dropped so that an event's text stays on one
            // row.
            piece += c;
        }
    }
    flush();
}

}  // namespace

const wxDataFormat& GetEventClipboardFormat() {
    // The format is built once, from the string resource, on the first call.
    static const wxDataFormat format(ToWx(LoadCvlString(IDS_EVENT_CLIPBOARD_FORMAT)));
    return format;
}

CEventListBox::CEventListBox(wxWindow* parent, int id)
    : wxVListBox(parent, id, wxDefaultPosition, wxSize(-1, 200), wxLB_MULTIPLE | wxBORDER_SUNKEN) {
    Bind(wxEVT_KEY_DOWN, &CEventListBox::OnKeyDown, this);
    Bind(wxEVT_CONTEXT_MENU, &CEventListBox::OnContextMenu, this);
    // Skip lets the list box's own handling run as well; a double-click edits the current item.
    Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) {
        event.Skip();
        OnEdit();
    });
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        event.Skip();
        // A change of selection turns the Edit and Delete buttons on or off.
        UpdateButtons();
    });
}

void CEventListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    // Guards against drawing while the item count is still ahead of m_list.
    if (n >= size_t(m_list.GetCount())) return;
    const CEvent* event = m_list.GetAt(int(n));
    if (!event) return;
    dc.SetTextForeground(
        wxSystemSettings::GetColour(IsSelected(n) ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
    DrawTabbedText(dc, ToWx(event->FormatText(true)), rect);
}

wxCoord CEventListBox::OnMeasureItem(size_t) const {
    // Each row is the character height plus 4 pixels, with room for DrawTabbedText's centring.
    return GetCharHeight() + 4;
}

void CEventListBox::Load(CSheep* sheep) {
    m_list.Load(sheep);
    SyncItems();
    // A newly loaded animal starts with nothing selected and Edit and Delete disabled.
    DeselectAll();
    UpdateButtons();
}

void CEventListBox::SyncItems() {
    // The virtual list box knows only the count, so this must follow every change to m_list, and
    // RefreshAll redraws rows whose events moved.
    SetItemCount(size_t(m_list.GetCount()));
    RefreshAll();
}

std::vector<int> CEventListBox::GetSelectedItems() const {
    std::vector<int> items;
    unsigned long cookie = 0;
    for (int item = GetFirstSelected(cookie); item != wxNOT_FOUND; item = GetNextSelected(cookie))
        items.push_back(item);
    return items;
}

int CEventListBox::GetCaret() const {
    // Scans for the current item and gives -1 (wxNOT_FOUND) when there is none.
    for (size_t item = 0; item < GetItemCount(); ++item)
        if (IsCurrent(item)) return int(item);
    return -1;
}

void CEventListBox::SelectOnly(int item) {
    DeselectAll();
    if (item < 0 || item >= int(GetItemCount())) return;
    Select(size_t(item));
    // The selected item is also made current, because Edit and Delete act on the current item.
    DoSetCurrent(item);
}

bool CEventListBox::DoButton(unsigned key) {
    // Focus moves to the list so the commands act on it and the keys reach it afterwards; unknown
    // keys give false.
    SetFocus();
    switch (key) {
        case EVENT_BUTTON_ADD:
            OnAdd();
            return true;
        case EVENT_BUTTON_EDIT:
            OnEdit();
            return true;
        case EVENT_BUTTON_DELETE:
            OnDelete();
            return true;
        default:
            return false;
    }
}

void CEventListBox::UpdateButtons() {
    const bool selected = GetSelectedCount() > 0;
    for (unsigned key : {EVENT_BUTTON_EDIT, EVENT_BUTTON_DELETE})
        if (auto it = m_buttons.find(key); it != m_buttons.end() && it->second) it->second->Enable(selected);
}

void CEventListBox::Edited() {
    // The animal is stamped only when the list holds one.
    if (CSheep* sheep = m_list.GetSheep()) sheep->SetEditedNow();
    if (m_pDoc) m_pDoc->SetModifiedFlag();
    SyncItems();
    UpdateButtons();
    if (m_onEdited) m_onEdited();
}

bool CEventListBox::StillShows(const CSheep* sheep, int item, const CEvent* event) const {
    if (m_pDoc && !m_pDoc->StillFiles(sheep)) return false;
    // The list may have been loaded again while the dialog was up.
    if (m_list.GetSheep() != sheep) return false;
    // With a null event only the animal is checked; otherwise the item must still be in range and
    // hold that same event.
    return !event || (item < m_list.GetCount() && m_list.GetAt(item) == event);
}

void CEventListBox::OnAdd() {
    // The reference keeps the animal alive across the dialog, even if the list lets go of it.
    const CRefPtr<CSheep> sheep(m_list.GetSheep());
    if (!m_pDoc || !sheep) return;
    CRefPtr<CEvent> event = AddEventWithDialog(*m_pDoc, sheep.Get(), nullptr, nullptr, nullptr, -1);
    if (!event) return;
    // The list was loaded again for another animal while the dialog was up: the event still goes to
    // the animal it was written for, which the list has already been saved to.
    if (!StillShows(sheep.Get(), 0, nullptr)) {
        sheep->AddEvent(event.Get(), false);  // a refused event throws and stays ours
        event.Detach();
        // The list does not show this animal, so the other views are told directly instead of
        // through Edited.
        m_pDoc->UpdateAllViews(nullptr, HINT_SHEEP, sheep.Get());
        return;
    }
    // The event is selected at the index that Add gives back for it.
    const int at = m_list.Add(std::move(event));
    Edited();
    SelectOnly(at);
    UpdateButtons();
}

void CEventListBox::OnEdit() {
    // Edit acts on the current item, not on the whole selection.
    const int current = GetCaret();
    if (!m_pDoc || current == wxNOT_FOUND || current >= m_list.GetCount()) return;
    const CRefPtr<CSheep> sheep(m_list.GetSheep());
    const CRefPtr<CEvent> edited(m_list.GetAt(current));
    CNewEventModel model(m_pDoc, false, edited.Get());
    model.Init();
    // An animal gone meanwhile is said here.
    if (!RunNewEventDialog(wxGetTopLevelParent(this), *m_pDoc, model) || !m_pDoc->StillFiles(sheep.Get())) return;
    if (!StillShows(sheep.Get(), current, edited.Get())) {
        // The list moved on to another animal (and was saved): the edit goes to the event where its
        // own animal holds it.
        const int index = m_list.GetSheep() != sheep.Get() ? sheep->IndexOfEvent(*edited) : -1;
        if (index < 0) {
            CvlMessageBoxText(u"The event was not changed: it is no longer in the animal's history.",
                              MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CRefPtr<CEvent> replacement = model.BuildEvent();
        // The replacement keeps the old event's creation time and gets a fresh edit time.
        replacement->SetCreated(edited->GetCreated());
        replacement->SetEditedNow();
        sheep->ReplaceEventAt(index, replacement);
        sheep->SetEditedNow();
        m_pDoc->SetModifiedFlag();
        m_pDoc->UpdateAllViews(nullptr, HINT_SHEEP, sheep.Get());
        return;
    }
    // The built event takes the current item's place, and the selection follows it to the index
    // Replace gives back.
    const int at = m_list.Replace(current, model.BuildEvent());
    Edited();
    SelectOnly(at);
    UpdateButtons();
}

void CEventListBox::OnDelete() {
    const int current = GetCaret();
    if (current == wxNOT_FOUND || current >= m_list.GetCount()) return;
    const CRefPtr<CSheep> sheep(m_list.GetSheep());
    const CRefPtr<CEvent> deleted(m_list.GetAt(current));
    // System events are asked about with their own question.
    const unsigned question = deleted->IsSystemEvent() ? IDS_DELETE_SYSTEM_EVENT : IDS_DELETE_EVENT;
    // The check follows the question because the list may have been reloaded while the message box
    // was up.
    if (CvlMessageBox(question, MB_YESNO | MB_ICONQUESTION | MB_HELP) != IDYES ||
        !StillShows(sheep.Get(), current, deleted.Get()))
        return;
    m_list.RemoveAt(current);
    // The old indices no longer match once an event is gone, so the selection is cleared.
    DeselectAll();
    Edited();
}

void CEventListBox::OnCopy() {
    std::vector<CEvent*> events;
    for (int item : GetSelectedItems()) events.push_back(m_list.GetAt(item));
    WString text;
    // Each event's text ends in CR LF; the text goes to the clipboard with the archive built from
    // the same events.
    for (CEvent* event : events) text += event->FormatText(true) + u"\r\n";
    if (!CopyBlockToClipboard(LoadCvlString(IDS_EVENT_CLIPBOARD_FORMAT), BuildEventArchive(events), text))
        CvlMessageBox(IDS_CLIPBOARD_UNAVAILABLE, MB_OK | MB_ICONERROR | MB_HELP);
}

void CEventListBox::OnCut() {
    // Cut is copy followed by the delete command, with its question.
    OnCopy();
    OnDelete();
}

bool CEventListBox::ClipboardOffersEvents() const {
    return ClipboardOffers(GetEventClipboardFormat()) || ClipboardOffers(wxDF_UNICODETEXT) ||
           ClipboardOffers(wxDF_TEXT);
}

void CEventListBox::OnPaste() {
    CSheep* sheep = m_list.GetSheep();
    if (!sheep) return;
    // A clipboard that is already open is not opened again, and either case is reported as
    // unavailable.
    if (wxTheClipboard->IsOpened() || !wxTheClipboard->Open()) {
        CvlMessageBox(IDS_CLIPBOARD_UNAVAILABLE, MB_OK | MB_ICONERROR | MB_HELP);
        return;
    }
    std::vector<uint8_t> block;
    if (wxTheClipboard->IsSupported(GetEventClipboardFormat())) {
        wxCustomDataObject data(GetEventClipboardFormat());
        if (wxTheClipboard->GetData(data)) {
            const auto* bytes = static_cast<const uint8_t*>(data.GetData());
            block.assign(bytes, bytes + data.GetSize());
        }
    }
    // The clipboard is closed before the archive is read and before any message is shown.
    wxTheClipboard->Close();
    // If the format is absent or GetData failed, the block stays empty and nothing happens.
    if (block.empty()) return;
    std::vector<CRefPtr<CEvent>> events;
    if (!ReadEventArchive(block, events)) {
        CvlMessageBoxText(u"The events on the clipboard could not be read.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (events.empty()) return;
    for (auto& event : events) {
        // Pasted events are given to the animal shown before they join the list.
        event->SetOwner(sheep);
        m_list.Add(std::move(event));
    }
    // Edited runs once for the whole paste, and only when something was added.
    Edited();
}

void CEventListBox::OnSelectAll() {
    SelectAll();
    UpdateButtons();
}

void CEventListBox::OnSort() {
    const std::vector<int> selected = GetSelectedItems();
    m_list.ToggleSortOrder();
    SyncItems();
    DeselectAll();
    // The selected indices from before the sort are passed to MirrorSelection with the count, and
    // the items it gives back are selected again.
    for (int item : MirrorSelection(m_list.GetCount(), selected)) Select(size_t(item));
    UpdateButtons();
}

void CEventListBox::FillContextMenu(wxMenu& menu) {
    const CEventMenuState state =
        GetEventMenuState(int(GetSelectedCount()), ClipboardOffersEvents(), m_list.GetSortOrder());
    menu.Append(WxCommandId(ID_EVENT_ADD), "&Add...");
    menu.Append(WxCommandId(ID_EVENT_EDIT), "&Edit...");
    menu.Append(WxCommandId(ID_EDIT_DELETE_RECORDS), "&Delete");
    menu.AppendSeparator();
    menu.Append(WxCommandId(ID_EDIT_COPY), "&Copy");
    menu.Append(WxCommandId(ID_EDIT_CUT), "Cu&t");
    menu.Append(WxCommandId(ID_EDIT_PASTE), "&Paste");
    menu.AppendSeparator();
    menu.Append(WxCommandId(ID_EDIT_SELECT_ALL), "Select &All");
    menu.Append(WxCommandId(ID_EVENT_FILTER), "Filter..", "Filter the Displayed Events");
    menu.Append(WxCommandId(ID_EVENT_SORT), ToWx(LoadCvlString(state.sortTextId)));
    menu.AppendSeparator();
    menu.Append(WxCommandId(ID_WHATS_THIS), "What's This?");
    menu.Enable(WxCommandId(ID_EVENT_EDIT), state.editEnabled);
    for (int id : {WxCommandId(ID_EDIT_COPY), WxCommandId(ID_EDIT_CUT), WxCommandId(ID_EDIT_DELETE_RECORDS),
                   WxCommandId(ID_EVENT_FILTER), WxCommandId(ID_EDIT_SELECT_ALL)})
        menu.Enable(id, state.selectionCommands);
    menu.Enable(WxCommandId(ID_EDIT_PASTE), state.pasteEnabled);
}

void CEventListBox::OnContextMenu(wxContextMenuEvent& event) {
    SetFocus();
    wxMenu menu;
    FillContextMenu(menu);
    wxPoint point = event.GetPosition();
    // A menu opened from the keyboard has no position and opens at the list's top-left corner.
    point = point == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(point);
    const int id = GetPopupMenuSelectionFromUser(menu, point);
    // wxID_NONE means the menu was dismissed.
    if (id != wxID_NONE) RunCommand(id);
}

void CEventListBox::RunCommand(int id) {
    switch (id) {
        case WxCommandId(ID_EVENT_ADD):
            OnAdd();
            break;
        case WxCommandId(ID_EVENT_EDIT):
            OnEdit();
            break;
        case WxCommandId(ID_EDIT_DELETE_RECORDS):
            OnDelete();
            break;
        case WxCommandId(ID_EDIT_COPY):
            OnCopy();
            break;
        case WxCommandId(ID_EDIT_CUT):
            OnCut();
            break;
        case WxCommandId(ID_EDIT_PASTE):
            OnPaste();
            break;
        case WxCommandId(ID_EDIT_SELECT_ALL):
            OnSelectAll();
            break;
        case WxCommandId(ID_EVENT_SORT):
            OnSort();
            break;
        case WxCommandId(ID_WHATS_THIS):
            if (wxHelpProvider* provider = wxHelpProvider::Get())
                provider->ShowHelpAtPoint(this, wxDefaultPosition, wxHelpEvent::Origin_HelpButton);
            break;
        default:
            break;  // Filter.. does nothing
    }
}

void CEventListBox::OnKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            // Enter edits, Insert adds and Delete deletes; other keys are skipped so that the list
            // box still moves with them.
            OnEdit();
            return;
        case WXK_INSERT:
        case WXK_NUMPAD_INSERT:
            OnAdd();
            return;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            OnDelete();
            return;
        default:
            event.Skip();
    }
}
