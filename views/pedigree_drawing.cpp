/*
 * Maps the pedigree tree's logical coordinates (y growing upwards) to device pixels, then draws
 * every box, the selection marks and the connectors from each box to its parents. Drawing and
 * hit-testing share TrackerRect and the same handle positions, so a handle is hit where it is
 * drawn. DrawPedigree walks the tree twice with ForEach: first it draws the boxes and their texts,
 * then the tracker about the selected box, and last the parent lines.
 */
#include "views/pedigree_drawing.h"

#include <algorithm>
#include <cmath>

#include "document/core/ui/wx_strings.h"
#include "records/sheep.h"

namespace {
// kHandle is the side of each tracker handle square; kBorder is the width of the hatched band the
// tracker adds around a box.
constexpr int kHandle = 6;  // device pixels
constexpr int kBorder = 4;
}  // namespace

// ---- mapping -----------------------------------------------------------------------------------------

wxPoint CPedigreeMapping::ToDevice(int x, int y) const {
    // y is negated because logical y grows upwards and device y grows downwards; at zoom 200 with
    // unitX 0.96, logical x 100 lands lround(100 × 0.96 × 2) = 192 pixels right of the origin.
    const double scale = zoom / 100.0;
    return wxPoint(origin.x + int(std::lround(x * unitX * scale)),
                   origin.y + int(std::lround(-y * unitY * scale)));
}

// Inverse of ToDevice with rounding: at zoom 200, origin.x + 192 gives 192 / 1.92 = 100.
int CPedigreeMapping::ToLogicalX(int deviceX) const {
    return int(std::lround((deviceX - origin.x) / (unitX * zoom / 100.0)));
}

int CPedigreeMapping::ToLogicalY(int deviceY) const {
    // The negation undoes the y flip of ToDevice.
    return int(std::lround(-(deviceY - origin.y) / (unitY * zoom / 100.0)));
}

// ---- the tracker -------------------------------------------------------------------------------------

wxRect TrackerRect(const wxRect& box) {
    // Grows the box by kBorder on every side, so a 100 × 40 box becomes 108 × 48; the hatched band
    // and the handles live in this outer rectangle.
    return box.Inflate(kBorder, kBorder);
}

int HitTestTracker(const wxRect& box, const wxPoint& point) {
    const wxRect outer = TrackerRect(box);
    // Handles sit on the outer rectangle's edges and edge midpoints; the same three x and three y
    // values are used in DrawTracker.
    const int xs[3] = {outer.GetLeft(), outer.GetLeft() + outer.width / 2, outer.GetRight()};
    const int ys[3] = {outer.GetTop(), outer.GetTop() + outer.height / 2, outer.GetBottom()};
    // Clockwise from the top-left corner.
    const std::pair<int, int> handles[8] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    for (int i = 0; i < 8; ++i) {
        // The hit square is kHandle + 1 wide from the same left and top corner as the drawn
        // handle, so it reaches one pixel further right and down than what is drawn.
        const wxRect handle(xs[handles[i].first] - kHandle / 2, ys[handles[i].second] - kHandle / 2,
                            kHandle + 1, kHandle + 1);
        // Handles are tested before the inside, so a point on a handle gives its index 0–7 and not
        // TRACK_INSIDE.
        if (handle.Contains(point)) return i;
    }
    // The inside includes the hatched band, not just the box.
    return outer.Contains(point) ? TRACK_INSIDE : TRACK_NONE;
}

namespace {
// Fills four strips of width kBorder along the tracker rectangle's edges, leaving the box itself
// undrawn; the transparent pen keeps the strips to the hatch alone.
void DrawHatchedBorder(wxDC& dc, const wxRect& box) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(*wxBLACK, wxBRUSHSTYLE_BDIAGONAL_HATCH));
    const wxRect outer = TrackerRect(box);
    dc.DrawRectangle(outer.x, outer.y, outer.width, kBorder);
    // GetBottom is the last pixel row, so the + 1 makes the strip end exactly on it; the right
    // strip does the same with GetRight.
    dc.DrawRectangle(outer.x, outer.GetBottom() - kBorder + 1, outer.width, kBorder);
    dc.DrawRectangle(outer.x, outer.y, kBorder, outer.height);
    dc.DrawRectangle(outer.GetRight() - kBorder + 1, outer.y, kBorder, outer.height);
}

void DrawTracker(wxDC& dc, const wxRect& box) {
    DrawHatchedBorder(dc, box);
    dc.SetBrush(*wxBLACK_BRUSH);
    const wxRect outer = TrackerRect(box);
    // Draws eight handles, the 3 × 3 grid of edge points minus its centre, at the positions
    // HitTestTracker checks.
    for (int x : {outer.GetLeft(), outer.GetLeft() + outer.width / 2, outer.GetRight()})
        for (int y : {outer.GetTop(), outer.GetTop() + outer.height / 2, outer.GetBottom()})
            if (x != outer.GetLeft() + outer.width / 2 || y != outer.GetTop() + outer.height / 2)
                dc.DrawRectangle(x - kHandle / 2, y - kHandle / 2, kHandle, kHandle);
}

}  // namespace

wxRect ToDeviceRect(const CPedigreeMapping& mapping, const CBoxRect& rect) {
    // The box's logical top-left and bottom-right corners become the device rectangle's corners.
    return wxRect(mapping.ToDevice(rect.left, rect.top), mapping.ToDevice(rect.right, rect.bottom));
}

// ---- drawing -----------------------------------------------------------------------------------------

void DrawPedigree(wxDC& dc, CAntecedantTree& tree, const CPedigreeMapping& mapping, const wxFont& font,
                  bool printing, const wxRect* deviceClip) {
    // A tree without a root draws nothing, and the DC's font and colours stay untouched.
    CAntecedantNode* root = tree.GetRoot();
    if (!root) return;
    // The font scales with the zoom so texts keep their size relative to the boxes.
    dc.SetFont(font.Scaled(float(mapping.zoom / 100.0)));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxColour previousText = dc.GetTextForeground();
    const wxPen linePen(*wxBLACK, 1);
    auto line = [&](int x1, int y1, int x2, int y2) {
        dc.DrawLine(mapping.ToDevice(x1, y1), mapping.ToDevice(x2, y2));
    };

    root->ForEach([&](CAntecedantNode& node) {
        const CBoxRect& r = node.m_rect;
        const int middle = (r.top + r.bottom) / 2;
        const wxRect box = ToDeviceRect(mapping, r);
        // A box is skipped only when its whole tracker rectangle misses the clip, so a repaint
        // that touches only the hatched band still redraws that box.
        if (deviceClip && !deviceClip->Intersects(TrackerRect(box))) return;
        // Rams' texts are red and every other sex is blue.
        dc.SetTextForeground(node.m_animal->GetSex() == SEX_RAM ? wxColour(255, 0, 0) : wxColour(0, 0, 255));
        const wxRect upper(mapping.ToDevice(r.left, r.top), mapping.ToDevice(r.right, middle));
        const wxRect lower(mapping.ToDevice(r.left, middle), mapping.ToDevice(r.right, r.bottom));
        {
            // Each clipper lives only in its braces, so each text is cut to its own half and the
            // clip is gone before the frames are drawn.
            wxDCClipper clip(dc, upper);
            // The text starts one logical unit in from the left edge and one unit below the half's
            // top.
            dc.DrawText(ToWx(node.GetLine1()), mapping.ToDevice(r.left + 1, r.top - 1));
        }
        {
            wxDCClipper clip(dc, lower);
            dc.DrawText(ToWx(node.GetLine2()), mapping.ToDevice(r.left + 1, middle - 1));
        }
        dc.SetPen(linePen);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(upper);
        dc.DrawRectangle(lower);
        // Only the hatched band is drawn here for selected boxes that are not being tracked; the
        // full tracker for the tree's selection follows after the loop.
        if ((node.m_nFlags & NODE_SELECTED) && !(node.m_nFlags & NODE_TRACKED) && !printing)
            DrawHatchedBorder(dc, box);
    });
    dc.SetTextForeground(previousText);
    // A single tracker, about the tree's selected node, is drawn after all boxes so no box paints
    // over it.
    if (!printing && tree.GetSelected()) DrawTracker(dc, ToDeviceRect(mapping, tree.GetSelected()->m_rect));

    // The lines from each animal up to its parents come last, so that no selection mark hides them.
    dc.SetPen(linePen);
    root->ForEach([&](CAntecedantNode& node) {
        // A node with neither parent gets no lines.
        if (!node.m_pSire && !node.m_pDam) return;
        const CBoxRect& r = node.m_rect;
        const int centre = (r.left + r.right) / 2;
        int lowest = 0;
        bool first = true;
        for (const auto* parent : {node.m_pSire.get(), node.m_pDam.get()}) {
            if (!parent) continue;
            // lowest ends as the smaller bottom of the parents present; with the node's top at 100
            // and parent bottoms at 200 and 220, lowest is 200 and the junction is at 150.
            lowest = first ? parent->m_rect.bottom : std::min(lowest, parent->m_rect.bottom);
            first = false;
        }
        const int junction = (r.top + lowest) / 2;
        // One vertical runs from the node's top centre to the junction; each parent then gets a
        // horizontal to its own centre and a vertical up to its bottom.
        line(centre, r.top, centre, junction);
        for (const auto* parent : {node.m_pSire.get(), node.m_pDam.get()}) {
            if (!parent) continue;
            const int parentCentre = (parent->m_rect.left + parent->m_rect.right) / 2;
            line(centre, junction, parentCentre, junction);
            line(parentCentre, junction, parentCentre, parent->m_rect.bottom);
        }
    });
}
