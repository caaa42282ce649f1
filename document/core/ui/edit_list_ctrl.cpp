/*
 * Implements spreadsheet-style in-place editing over a report list. A left click on a cell in an
 * editable column schedules BeginCellEdit, which scrolls the cell into view, places a CInPlaceEdit
 * text box over it and finishes any edit already open. The edit turns Tab, Enter, arrows,
 * Ctrl+Home/End and page keys into a CellKey, asks NextCell for the target cell and opens a new
 * edit there; Escape cancels. Each edit reports exactly once, through EndEdit to OnEditEnded,
 * which writes the cell unless cancelled and sends CVL_EVT_CELL_EDITED to the list's parent. The
 * list's m_pEdit points at the open edit, and each edit window is destroyed later from the event
 * queue.
 */
#include "document/core/ui/edit_list_ctrl.h"

#include <algorithm>

// Defines the event type the header declares; OnEditEnded is what sends it.
wxDEFINE_EVENT(CVL_EVT_CELL_EDITED, CCellEditEvent);

namespace {

// Columns narrower than this many pixels count as hidden, and BeginCellEdit refuses to open an
// edit in them.
constexpr int kMinEditableWidth = 5;

}  // namespace

// ---- the edit ------------------------------------------------------------------------------------

CInPlaceEdit::CInPlaceEdit(CEditListCtrl* list, int row, int column, const wxString& initialText,
                           const wxRect& rect, long alignment)
    : wxTextCtrl(list, IDC_IN_PLACE_EDIT, initialText, rect.GetPosition(), rect.GetSize(),
                 alignment | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxWANTS_CHARS | wxBORDER_SIMPLE),
      m_pList(list),
      m_row(row),
      m_column(column),
      m_strInitial(initialText) {
    // The edit takes the list's font so its text matches the cell text it covers.
    SetFont(list->GetFont());
    // Keys are split across three handlers. KEY_DOWN takes the arrows and Ctrl+Home/End, KEY_UP
    // takes the page keys, and CHAR takes Tab, Enter and Escape. Losing focus finishes the edit.
    Bind(wxEVT_KEY_DOWN, &CInPlaceEdit::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CInPlaceEdit::OnKeyUp, this);
    Bind(wxEVT_CHAR, &CInPlaceEdit::OnChar, this);
    Bind(wxEVT_KILL_FOCUS, &CInPlaceEdit::OnKillFocus, this);
    // With focus and the whole text selected, typing replaces the cell's old text; ShowPosition
    // scrolls to its end.
    SetFocus();
    SelectAll();
    ShowPosition(GetLastPosition());
}

void CInPlaceEdit::EndEdit() {
    // m_bEnded turns a second call into a no-op. EndEdit is reached from keys, from Cancel, from
    // BeginCellEdit finishing the old edit, and from the kill-focus event that a new edit's
    // SetFocus sets off.
    if (m_bEnded) return;
    m_bEnded = true;
    // The result goes to the list before the window is scheduled for destruction, so OnEditEnded
    // can still read this edit's row and column.
    m_pList->OnEditEnded(this, GetValue(), m_bCancelled);
    // Not now: the edit may be inside one of its own handlers.
    CallAfter([this] { Destroy(); });
}

void CInPlaceEdit::Cancel() {
    // The flag is set before EndEdit so that OnEditEnded leaves the cell unchanged. Focus then
    // returns to the list so keys reach it once the edit is gone.
    m_bCancelled = true;
    EndEdit();
    m_pList->SetFocus();
}

bool CInPlaceEdit::MoveTo(CellKey key) {
    // NextCell gets the row count, a page size of at least one row, and the editable columns from
    // m_nFirstEditable to the last column.
    CellGrid grid{m_pList->GetItemCount(), std::max(1, m_pList->GetCountPerPage()),
                  m_pList->GetFirstEditableColumn(), m_pList->GetLastEditableColumn()};
    int row = 0, column = 0;
    // When NextCell gives no target cell, false is returned and this edit stays as it is.
    if (!NextCell(key, m_row, m_column, grid, &row, &column)) return false;
    // The new edit finishes this one; when it cannot open, this one stays.
    CInPlaceEdit* next = m_pList->BeginCellEdit(row, column);
    return next != nullptr;
}

bool CInPlaceEdit::HandleKey(CellKey key) {
    // Once the edit has ended no key is used, so keys that arrive before the deferred Destroy are
    // ignored.
    if (m_bEnded) return false;
    if (key == CellKey::Enter) {
        // Enter commits this cell first and then tries to open the next one. If none opens, the
        // list takes focus back instead of leaving it on a window that is about to go.
        EndEdit();
        if (!MoveTo(CellKey::Enter)) m_pList->SetFocus();
        return true;
    }
    // For every other key this edit stays open unless a new edit opens, because BeginCellEdit
    // finishes it. The key counts as used even when there is nowhere to move.
    MoveTo(key);
    return true;
}

void CInPlaceEdit::OnKeyDown(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    // Ctrl is tested first, so Ctrl+Home/End move between cells while plain Home and End fall
    // through to the text control.
    if (ctrl && code == WXK_HOME) {
        HandleKey(CellKey::CtrlHome);
    } else if (ctrl && code == WXK_END) {
        HandleKey(CellKey::CtrlEnd);
    } else if (code == WXK_UP) {
        HandleKey(CellKey::Up);
    } else if (code == WXK_DOWN) {
        HandleKey(CellKey::Down);
    } else if (code == WXK_PAGEUP || code == WXK_PAGEDOWN) {
        // Page keys move when they come up.
    } else {
        // Plain Home, End, the left and right arrows and all other keys go to the text control for
        // normal caret movement and typing.
        event.Skip();
    }
}

// Page keys are acted on when released, which matches OnKeyDown ignoring them when pressed.
void CInPlaceEdit::OnKeyUp(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_PAGEUP)
        HandleKey(CellKey::PageUp);
    else if (event.GetKeyCode() == WXK_PAGEDOWN)
        HandleKey(CellKey::PageDown);
    else
        event.Skip();
}

void CInPlaceEdit::OnChar(wxKeyEvent& event) {
    // Tab and Enter arrive here as characters because of wxTE_PROCESS_TAB and wxTE_PROCESS_ENTER
    // in the constructor's style.
    switch (event.GetKeyCode()) {
        case WXK_TAB:
            HandleKey(event.ShiftDown() ? CellKey::ShiftTab : CellKey::Tab);
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            HandleKey(CellKey::Enter);
            return;
        case WXK_ESCAPE:
            Cancel();
            return;
        default:
            event.Skip();
            // Widen is deferred until the skipped character has been inserted, so it measures the
            // new text.
            CallAfter([this] { Widen(); });
    }
}

void CInPlaceEdit::Widen() {
    if (m_bEnded) return;
    // The width the text needs plus a 5-pixel margin; a box already that wide is left alone, so
    // the box never shrinks.
    const int wanted = GetTextExtent(GetValue()).x + 5;
    const wxRect rect = GetRect();
    if (wanted <= rect.width) return;
    const int right = m_pList->GetClientSize().x;
    // The box grows to the wanted width but no further than the list's right edge. For example, a
    // box at x=100 and width 80 in a 300-wide client, with 250 wanted, gets min(250, max(80, 200))
    // = 200.
    SetSize(rect.x, rect.y, std::min(wanted, std::max(rect.width, right - rect.x)), rect.height);
}

void CInPlaceEdit::OnKillFocus(wxFocusEvent& event) {
    // Skip lets wx finish its own focus handling. Losing focus to anything, including a new edit,
    // commits the text.
    event.Skip();
    EndEdit();
}

// ---- the list ------------------------------------------------------------------------------------

CEditListCtrl::CEditListCtrl(wxWindow* parent, int id, int firstEditable, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style), m_nFirstEditable(firstEditable) {
    Bind(wxEVT_LEFT_DOWN, &CEditListCtrl::OnLeftDown, this);
    // The generic list takes the mouse in its inner window.
    for (wxWindow* child : GetChildren())
        if (static_cast<void*>(child) == static_cast<void*>(m_mainWin))
            child->Bind(wxEVT_LEFT_DOWN, &CEditListCtrl::OnLeftDown, this);
    Bind(wxEVT_SCROLLWIN_TOP, &CEditListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CEditListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CEditListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CEditListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CEditListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CEditListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CEditListCtrl::OnScroll, this);
}

CEditListCtrl::~CEditListCtrl() {
    m_pEdit = nullptr;
}

CInPlaceEdit* CEditListCtrl::BeginCellEdit(int row, int column) {
    // EnsureVisible scrolls the row into view before its sub-item rectangle is read; a row it
    // cannot show gets no edit.
    if (row < 0 || row >= GetItemCount() || !EnsureVisible(row)) return nullptr;
    if (column < 0 || column >= GetColumnCount() || GetColumnWidth(column) < kMinEditableWidth)
        return nullptr;
    wxRect cell;
    if (!GetSubItemRect(row, column, cell)) return nullptr;
    const wxSize client = GetClientSize();
    // Only a cell whose left edge lies outside the client area is scrolled horizontally: by cell.x
    // when negative, otherwise far enough to show the whole column. For example, cell.x=350,
    // client 300 and width 80 scroll by 130. The rectangle is then read again.
    if (cell.x < 0 || cell.x > client.x) {
        const int dx = cell.x < 0 ? cell.x : cell.x - client.x + GetColumnWidth(column);
        ScrollList(dx, 0);
        GetSubItemRect(row, column, cell);
    }
    wxListItem format;
    format.SetMask(wxLIST_MASK_FORMAT);
    long alignment = wxTE_LEFT;
    // The text alignment follows the column's format; if the column cannot be read, left stays the
    // default.
    if (GetColumn(column, format)) {
        if (format.GetAlign() == wxLIST_FORMAT_RIGHT) alignment = wxTE_RIGHT;
        if (format.GetAlign() == wxLIST_FORMAT_CENTRE) alignment = wxTE_CENTRE;
    }
    // The box sits 4 pixels right of the cell's edge, is 3 pixels narrower than the column and 2
    // shorter than the cell (at least 1). It is then clipped to the client width but never made
    // narrower than 1 pixel.
    wxRect rect(cell.x + 4, cell.y, GetColumnWidth(column) - 3, std::max(cell.height - 2, 1));
    rect.width = std::max(1, std::min(rect.width, client.x - rect.x));
    // m_pEdit is cleared first, so the old edit's OnEditEnded call leaves it alone. The old text
    // is also committed before GetItemText reads the cell for the new edit.
    CInPlaceEdit* previous = m_pEdit;
    m_pEdit = nullptr;
    if (previous && !previous->IsEnded()) previous->EndEdit();
    m_pEdit = new CInPlaceEdit(this, row, column, GetItemText(row, column), rect, alignment);
    return m_pEdit;
}

int CEditListCtrl::HitTestCell(const wxPoint& point, int* column) const {
    int flags = 0;
    long sub = -1;
    const long row = HitTest(point, flags, &sub);
    // Outside report view only the row counts and the column is 0; the row returned there can be
    // wxNOT_FOUND, which is -1.
    if (!InReportView()) {
        if (column) *column = 0;
        return int(row);
    }
    if (row == wxNOT_FOUND) return -1;
    wxRect bounds;
    if (!GetItemRect(row, bounds)) return -1;
    // The column is found by adding up column widths from the row's left edge. A point on a shared
    // border belongs to the left column, and a point past the last column gives -1.
    int left = bounds.x;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int width = GetColumnWidth(c);
        if (point.x >= left && point.x <= left + width) {
            if (column) *column = c;
            return int(row);
        }
        left += width;
    }
    return -1;
}

void CEditListCtrl::OnEditEnded(CInPlaceEdit* edit, const wxString& text, bool cancelled) {
    // Only the current edit clears m_pEdit; an older edit that finishes after BeginCellEdit
    // replaced it leaves the new pointer alone.
    if (m_pEdit == edit) m_pEdit = nullptr;
    // A row at or beyond the current item count is not written, but the parent is still sent the
    // event.
    if (!cancelled && edit->GetRow() < GetItemCount()) SetItem(edit->GetRow(), edit->GetColumn(), text);
    CCellEditEvent event(CVL_EVT_CELL_EDITED, GetId(), edit->GetRow(), edit->GetColumn(), text, cancelled);
    event.SetEventObject(this);
    // ProcessEvent runs the parent's handler before returning; a list without a parent sends
    // nothing.
    if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
}

void CEditListCtrl::OnLeftDown(wxMouseEvent& event) {
    // Skip keeps the list's own click handling, such as selection.
    event.Skip();
    // The generic list's hit test takes the item area's coordinates, as its inner window reports them.
    const wxPoint point = event.GetPosition();
    int column = -1;
    const int row = HitTestCell(point, &column);
    // A click outside any cell, in a column before m_nFirstEditable, or on a list without
    // wxLC_EDIT_LABELS opens nothing.
    if (row < 0 || column < m_nFirstEditable || !HasFlag(wxLC_EDIT_LABELS)) return;
    // The edit opens only after the press has been handled, so the list's own processing of the
    // click cannot take focus from it.
    CallAfter([this, row, column] { BeginCellEdit(row, column); });
}

void CEditListCtrl::OnScroll(wxScrollWinEvent& event) {
    // While an edit is open, a scroll moves focus to the list, which ends the edit through its
    // kill-focus handler before the cell scrolls away.
    if (m_pEdit) SetFocus();
    event.Skip();
}
