/*
 * Maps each navigation key to a target cell from the grid's size and its range of editable
 * columns. It does not check that the target exists; the caller decides whether to move there.
 */
#include "document/core/cell_navigation.h"

bool NextCell(CellKey key, int row, int column, const CellGrid& grid, int* toRow, int* toColumn) {
    int r = row;
    int c = column;
    switch (key) {
        case CellKey::CtrlHome:
            r = 0;
            break;
        case CellKey::CtrlEnd:
            r = grid.rowCount - 1;
            break;
        case CellKey::Up:
            // Up from the first row goes nowhere, but Down has no such check, so row + 1 may lie
            // past the last row.
            if (row < 1) return false;
            r = row - 1;
            break;
        case CellKey::Down:
            r = row + 1;
            break;
        case CellKey::PageUp:
            r = row - grid.rowsPerPage;
            // Clamps to the first row; for example, row 5 with 10 rows per page gives -5, so 0.
            if (r < 1) r = 0;
            break;
        case CellKey::PageDown:
            r = row + grid.rowsPerPage;
            if (r >= grid.rowCount) r = grid.rowCount - 1;
            break;
        case CellKey::Tab:
            if (column < grid.lastEditable) {
                c = column + 1;
            } else {
                // Past the last editable column it wraps to the next row's first editable column,
                // a row that may not exist.
                r = row + 1;
                c = grid.firstEditable;
            }
            break;
        case CellKey::ShiftTab:
            if (column > grid.firstEditable) {
                c = column - 1;
            } else if (row >= 1) {
                r = row - 1;
                c = grid.lastEditable;
            } else {
                // Shift+Tab at the first editable column of row 0 has nowhere to wrap to.
                return false;
            }
            break;
        case CellKey::Enter:
            r = row + 1;
            c = grid.firstEditable;
            break;
    }
    *toRow = r;
    *toColumn = c;
    return true;
}
