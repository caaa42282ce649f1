/*
 * Draws the reconciler's merge list in a dialog, and runs both the dialogs and the help window for
 * the host. CReconcilerListBox is a list with rows of varying height over an IMergeList. Each row
 * has a kind image, this copy's text on the left, the other copy's text on the right, and the
 * action image and name in the middle, all placed by Columns. Its context menu is built from
 * IMergeList::GetMenu, and RunCommand applies the choice, then redraws the row and rechecks the
 * dialog's Update button. ShowMergeDialog nests each dialog over the one recorded in g_openDialog,
 * and CancelMergeDialogs unwinds that stack through g_cancelAll. The help controller is made on
 * first use and dropped when the toolkit exits.
 */
#include "quillmere/ui/merge_dialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/menu.h>
#include <wx/module.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textwrapper.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "document/core/command_ids.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "platform/host.h"

namespace {

// The list's window id is added to kHostHelpTopic for What's This, so each of the two dialogs'
// lists opens its own topic.
constexpr int kDocumentListId = 1001;
constexpr int kRecordListId = 1002;
constexpr int kImageWidth = 20;
constexpr int kImageHeight = 16;
constexpr int kGap = 6;
// GetMenu is asked for at most this many entries; any more that the list offers are never shown.
constexpr int kMenuEntries = 8;
constexpr int kKindWidth = 16;
// The states whose action names MiddleWidth measures to size the middle column.
constexpr int32_t kActionStates[] = {2, 9, 17, 27, 36};

// The merge dialog open now: a Show Me dialog opens over it.
wxDialog* g_openDialog = nullptr;
// Set by CancelMergeDialogs until the outermost dialog has closed.
bool g_cancelAll = false;

// The help text shown for a menu item; commands without one get an empty prompt.
const char* PromptOf(int command) {
    switch (command) {
        case CMergeCommands::cmdReplaceFromThis:
            return "Update the sheep in the file from the briefcase";
        case CMergeCommands::cmdReplaceFromOther:
            return "Update the sheep in the briefcase from the file";
        case CMergeCommands::cmdSkip:
            return "Skip this sheep";
        default:
            return "";
    }
}

// The menu shows no images under GTK's defaults, so an item that copies one way says which way in
// its own text: "Overwrite the file from the briefcase".
wxString DirectionLabel(int command, int32_t state, const wxString& action) {
    // Only the bits under kActionBits are compared, so the other bits of the state never change
    // the wording; when they equal kAdd, " to" follows the action name, as in "X to the file from
    // the briefcase".
    constexpr int32_t kActionBits = 0x38, kAdd = 8;
    const wxString to = (state & kActionBits) == kAdd ? " to" : "";
    switch (command) {
        case CMergeCommands::cmdReplaceFromThis:
            return action + to + " the file from the briefcase";
        case CMergeCommands::cmdReplaceFromOther:
            return action + to + " the briefcase from the file";
        default:
            return action;
    }
}

// Lines of text no wider than width, broken at spaces and at line breaks.
std::vector<wxString> Wrap(const wxDC& dc, const wxString& text, int width) {
    std::vector<wxString> lines;
    wxString plain = text;
    // Carriage returns are dropped, so text with CRLF line ends splits only at the LF.
    plain.Replace("\r", "");
    // With '\0' as the escape character every separator splits. Each paragraph starts a new line,
    // even an empty one, so blank lines are kept.
    for (const wxString& paragraph : wxSplit(plain, '\n', '\0')) {
        wxString line;
        for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
            const wxString tried = line.empty() ? word : line + " " + word;
            // A word moves to a new line only when the line already holds something, so a single
            // word wider than width stays on a line of its own; DrawWrapped clips it.
            if (!line.empty() && dc.GetTextExtent(tried).x > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = tried;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

int WrappedHeight(const wxDC& dc, const wxString& text, int width) {
    // Whole lines times the character height, the same step DrawWrapped uses, so measured and
    // drawn heights agree.
    return int(Wrap(dc, text, width).size()) * dc.GetCharHeight();
}

void DrawWrapped(wxDC& dc, const wxString& text, const wxRect& rect) {
    const auto lines = Wrap(dc, text, rect.width);
    // Centred vertically in rect; when the text is taller than rect, y starts above it and the
    // clipper cuts off both ends.
    int y = rect.y + (rect.height - int(lines.size()) * dc.GetCharHeight()) / 2;
    wxDCClipper clip(dc, rect);
    for (const wxString& line : lines) {
        dc.DrawText(line, rect.x, y);
        y += dc.GetCharHeight();
    }
}

}  // namespace

// ---- the list ------------------------------------------------------------------------------------

CReconcilerListBox::CReconcilerListBox(wxWindow* parent, int id, IMergeList& list)
    : wxVListBox(parent, id, wxDefaultPosition, wxSize(640, 300), wxBORDER_THEME), m_list(list) {
    // A negative count from the list is taken as zero rows.
    SetItemCount(size_t(std::max(0, m_list.GetCount())));
    Bind(wxEVT_CONTEXT_MENU, &CReconcilerListBox::OnContextMenu, this);
    Bind(wxEVT_MOTION, &CReconcilerListBox::OnMotion, this);
    // Row heights follow the width the descriptions wrap in.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        RefreshAll();
        event.Skip();
    });
}

// Draws the action image for index, which callers take as the state's low three bits, on a magenta
// ground that the mask made at the end turns transparent. Indexes 0 to 3 are arrows or bars; any
// other is a red question mark.
wxBitmap CReconcilerListBox::ActionImage(int index) {
    wxBitmap bitmap(kImageWidth, kImageHeight);
    {
        // The memory DC is confined to this block, so the bitmap is no longer selected into it
        // when SetMask reads it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        const wxColour ink(0, 90, 160);
        dc.SetPen(wxPen(ink, 2));
        dc.SetBrush(wxBrush(ink));
        const int mid = kImageHeight / 2;
        // The shaft runs from x 3 to width - 4, with a head 6 wide and 8 tall; at width 20 a right
        // arrow's tip is at x 18 and its back at x 12.
        auto arrow = [&](bool right, int y) {
            dc.DrawLine(3, y, kImageWidth - 4, y);
            const int tip = right ? kImageWidth - 2 : 1;
            const int back = right ? tip - 6 : tip + 6;
            const wxPoint head[] = {{tip, y}, {back, y - 4}, {back, y + 4}};
            dc.DrawPolygon(3, head);
        };
        switch (index) {
            case 0:  // toward the other copy (left to right)
                arrow(true, mid);
                break;
            case 1:  // toward this copy
                arrow(false, mid);
                break;
            case 2:  // skip
                dc.SetPen(wxPen(wxColour(120, 120, 120), 2));
                dc.DrawLine(5, mid - 3, kImageWidth - 5, mid - 3);
                dc.DrawLine(5, mid + 3, kImageWidth - 5, mid + 3);
                break;
            case 3:  // merge: both ways
                arrow(true, mid - 4);
                arrow(false, mid + 4);
                break;
            default: {  // undecided
                dc.SetTextForeground(wxColour(200, 0, 0));
                dc.SetFont(wxFont(wxFontInfo(10).Bold()));
                const wxSize size = dc.GetTextExtent("?");
                dc.DrawText("?", (kImageWidth - size.x) / 2, (kImageHeight - size.y) / 2);
                break;
            }
        }
    }
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
    return bitmap;
}

wxBitmap CReconcilerListBox::KindImage(int kind) {
    // Only kinds 5 to 11 have an image. Any other kind gives a null bitmap, and OnDrawItem then
    // leaves that cell blank.
    if (kind < 5 || kind > 11) return wxNullBitmap;
    wxBitmap bitmap(kKindWidth, kKindWidth);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        const wxColour dark(60, 60, 60);
        dc.SetPen(wxPen(dark));
        // An ellipse for the body, with a small dark head at its top right.
        auto sheep = [&](const wxColour& fleece, int x, int y, int w, int h) {
            dc.SetBrush(wxBrush(fleece));
            dc.DrawEllipse(x, y, w, h);
            dc.SetBrush(wxBrush(dark));
            dc.DrawEllipse(x + w - 3, y - 1, 4, 4);
        };
        switch (kind) {
            case 5:  // an animal
                sheep(*wxWHITE, 1, 5, 12, 8);
                dc.DrawLine(4, 13, 4, 15);
                dc.DrawLine(10, 13, 10, 15);
                break;
            case 6:  // one of its fields
                dc.SetBrush(*wxWHITE_BRUSH);
                dc.DrawRectangle(2, 2, 12, 12);
                for (int y = 5; y <= 11; y += 3) dc.DrawLine(4, y, 12, y);
                break;
            case 7:  // an event: a calendar leaf
                dc.SetBrush(*wxWHITE_BRUSH);
                dc.DrawRectangle(1, 2, 14, 13);
                dc.SetBrush(wxBrush(wxColour(200, 40, 40)));
                dc.DrawRectangle(1, 2, 14, 4);
                break;
            case 8:  // a ewe's lambing: ewe and lamb
                sheep(*wxWHITE, 0, 3, 11, 7);
                sheep(wxColour(250, 230, 180), 8, 10, 7, 5);
                break;
            case 9:  // a ram's tupping
                sheep(wxColour(220, 220, 220), 1, 5, 12, 8);
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.SetPen(wxPen(wxColour(150, 100, 40), 2));
                dc.DrawCircle(13, 5, 2);
                break;
            case 10:  // an address: an envelope
                dc.SetBrush(wxBrush(wxColour(250, 240, 200)));
                dc.DrawRectangle(1, 3, 14, 10);
                dc.DrawLine(1, 3, 8, 9);
                dc.DrawLine(8, 9, 15, 3);
                break;
            default: {  // a Signet entry: a rosette
                dc.SetBrush(wxBrush(wxColour(40, 90, 190)));
                dc.DrawCircle(8, 6, 5);
                const wxPoint tails[] = {{5, 10}, {3, 15}, {8, 12}, {13, 15}, {11, 10}};
                dc.DrawPolygon(5, tails);
                break;
            }
        }
    }
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
    return bitmap;
}

wxBitmap CReconcilerListBox::Blend(const wxBitmap& image, int percent, const wxColour& colour) {
    // A percent of zero or less, or a bad image, returns the image as given.
    if (!image.IsOk() || percent <= 0) return image;
    wxImage pixels = image.ConvertToImage();
    const bool masked = pixels.HasMask();
    const unsigned char mr = pixels.GetMaskRed(), mg = pixels.GetMaskGreen(), mb = pixels.GetMaskBlue();
    // Moves from toward to by percent with truncating integer arithmetic: from 0 to 255 at 25
    // gives 6375 / 100 = 63.
    auto mix = [percent](int from, int to) { return (unsigned char)(from + (to - from) * percent / 100); };
    for (int y = 0; y < pixels.GetHeight(); ++y) {
        for (int x = 0; x < pixels.GetWidth(); ++x) {
            const unsigned char r = pixels.GetRed(x, y), g = pixels.GetGreen(x, y), b = pixels.GetBlue(x, y);
            // Pixels in the mask colour are left as they are, so they stay transparent in the
            // result.
            if (masked && r == mr && g == mg && b == mb) continue;
            unsigned char nr = mix(r, colour.Red()), ng = mix(g, colour.Green()), nb = mix(b, colour.Blue());
            // A mixed pixel that happens to land on the mask colour would turn transparent.
            if (masked && nr == mr && ng == mg && nb == mb) nb = nb > 0 ? nb - 1 : 1;
            pixels.SetRGB(x, y, nr, ng, nb);
        }
    }
    return wxBitmap(pixels);
}

// The middle column is as wide as the widest of the measured action names, but never narrower than
// an action image.
int CReconcilerListBox::MiddleWidth() const {
    int width = kImageWidth;
    for (int32_t state : kActionStates)
        width = std::max(width, GetTextExtent(ToWx(m_list.GetActionName(state))).x);
    return width;
}

// Takes a seventh of the row's width off the right, then splits the rest around a centred middle.
// For a 700-wide row at x 0, 600 are kept; with a middle width of 80 the middle starts at 260 - 6
// = 254 and is 92 wide, the left column runs from 28 with width 220, and the right one from 352
// with width 248.
CReconcilerListBox::CColumns CReconcilerListBox::Columns(const wxRect& item) const {
    wxRect row = item;
    row.width -= item.width / 7;
    const int middle = MiddleWidth();
    CColumns c;
    c.middle = wxRect(row.x + (row.width - middle) / 2 - kGap, row.y, middle + 2 * kGap, row.height);
    const int leftStart = row.x + kGap + kKindWidth + kGap;
    // Widths are kept at least 1, so a very narrow window never gives a negative rectangle.
    c.left = wxRect(leftStart, row.y, std::max(1, c.middle.x - kGap - leftStart), row.height);
    const int rightStart = c.middle.GetRight() + 1 + kGap;
    c.right = wxRect(rightStart, row.y, std::max(1, row.GetRight() + 1 - rightStart), row.height);
    return c;
}

// Rows are measured against the current client width, which is why a resize calls RefreshAll. Each
// row is as tall as its taller wrapped side, but at least a character height plus 20 for the
// action image and name, with kGap added.
wxCoord CReconcilerListBox::OnMeasureItem(size_t n) const {
    // wxClientDC needs a window that is not const; measuring does not change the list.
    wxClientDC dc(const_cast<CReconcilerListBox*>(this));
    dc.SetFont(GetFont());
    const CColumns c = Columns(wxRect(0, 0, GetClientSize().x, 1));
    const int row = int(n);
    return std::max({WrappedHeight(dc, ToWx(m_list.GetText(row, IMergeList::textThis)), c.left.width),
                     WrappedHeight(dc, ToWx(m_list.GetText(row, IMergeList::textOther)), c.right.width),
                     int(dc.GetCharHeight()) + 20}) +
           kGap;
}

void CReconcilerListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    const int row = int(n);
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                       : GetForegroundColour());
    const CColumns c = Columns(rect);
    wxBitmap kind = KindImage(m_list.GetKind(row));
    if (kind.IsOk()) {
        // A selected row blends its kind image halfway toward the highlight colour, and the
        // focused current row a quarter of the way, so the image still reads against the row's
        // background.
        const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        if (IsSelected(n))
            kind = Blend(kind, 50, highlight);
        else if (IsCurrent(n) && HasFocus())
            kind = Blend(kind, 25, highlight);
        dc.DrawBitmap(kind, rect.x + kGap, rect.y + (rect.height - kKindWidth) / 2, true);
    }
    // The left column is this copy's record (side 1), the right one the other copy's (side 0).
    DrawWrapped(dc, ToWx(m_list.GetText(row, IMergeList::textThis)), c.left);
    DrawWrapped(dc, ToWx(m_list.GetText(row, IMergeList::textOther)), c.right);
    const wxString action = ToWx(m_list.GetText(row, IMergeList::textAction));
    const wxSize text = dc.GetTextExtent(action);
    // The action image and its name are stacked and centred together in the middle column.
    const int top = c.middle.y + (c.middle.height - kImageHeight - text.y) / 2;
    // Only the state's low three bits pick the image, the same as for the menu's images.
    dc.DrawBitmap(ActionImage(int(m_list.GetState(row) & 7)), c.middle.x + (c.middle.width - kImageWidth) / 2,
                  top, true);
    dc.DrawText(action, c.middle.x + (c.middle.width - text.x) / 2, top + kImageHeight);
    // Rows of several lines each read apart more easily with a rule between them.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT)));
    dc.DrawLine(rect.x, rect.GetBottom(), rect.GetRight(), rect.GetBottom());
}

// Called after a choice changes a row: it redraws that row and lets the enclosing CMergeDialog
// recheck whether Update may be pressed.
void CReconcilerListBox::Changed(int row) {
    RefreshRow(size_t(row));
    if (auto* dialog = dynamic_cast<CMergeDialog*>(wxGetTopLevelParent(this))) dialog->UpdateButtons();
}

// Runs command only when the row's current menu lists it as enabled, so an id that is stale or
// disabled does nothing. Show Me redraws the row only when its dialog returned IDOK.
void CReconcilerListBox::RunCommand(int row, int command) {
    IMergeList::MenuEntry entries[kMenuEntries];
    const int count = std::min(m_list.GetMenu(row, entries, kMenuEntries), kMenuEntries);
    for (int i = 0; i < count; ++i) {
        if (int(entries[i].id) != command || !entries[i].enabled) continue;
        if (command == IMergeList::cmdShowMe) {
            if (m_list.ShowMe(row) == IDOK) Changed(row);
        } else if (command == IMergeList::cmdWhatsThis) {
            ShowHostHelp(wxGetTopLevelParent(this), kHostHelpTopic + GetId());
        } else {
            // The choice is made by the entry's state, not by its id, so the list receives exactly
            // the state its menu offered.
            m_list.Choose(row, entries[i].state);
            Changed(row);
        }
        return;
    }
}

// The labels come in the same order as GetMenu's entries; FillContextMenu pairs the two by index.
std::vector<std::pair<int, wxString>> CReconcilerListBox::MenuItems(int row) {
    IMergeList::MenuEntry entries[kMenuEntries];
    const int count = std::min(m_list.GetMenu(row, entries, kMenuEntries), kMenuEntries);
    std::vector<std::pair<int, wxString>> items;
    for (int i = 0; i < count; ++i) {
        const int id = int(entries[i].id);
        if (id == IMergeList::cmdShowMe)
            items.emplace_back(id, "Show Me...");
        else if (id == IMergeList::cmdWhatsThis)
            items.emplace_back(id, "What's This?");
        else
            items.emplace_back(
                id, DirectionLabel(id, entries[i].state, ToWx(m_list.GetActionName(entries[i].state))));
    }
    return items;
}

void CReconcilerListBox::OnContextMenu(wxContextMenuEvent& event) {
    // From the keyboard the menu belongs to the selected row.
    const bool keyboard = event.GetPosition() == wxDefaultPosition;
    // A menu opened from the keyboard has no position, so it opens at the selected row's top left.
    const wxPoint point = keyboard ? wxPoint(0, 0) : ScreenToClient(event.GetPosition());
    const int row = keyboard ? GetSelection() : VirtualHitTest(point.y);
    if (row == wxNOT_FOUND) return;
    SetSelection(row);
    wxMenu menu;
    FillContextMenu(row, menu);
    if (menu.GetMenuItemCount() == 0) return;
    const int chosen =
        GetPopupMenuSelectionFromUser(menu, keyboard ? GetItemRect(size_t(row)).GetLeftTop() : point);
    // wxID_NONE means the menu was dismissed without a choice.
    if (chosen == wxID_NONE) return;
    // The chosen wx id is mapped back to the list's command through WxCommandId, the same mapping
    // FillContextMenu used to build the menu.
    for (const auto& [command, label] : MenuItems(row))
        if (WxCommandId(command) == chosen) return RunCommand(row, command);
}

void CReconcilerListBox::FillContextMenu(int row, wxMenu& menu) {
    IMergeList::MenuEntry entries[kMenuEntries];
    const int count = std::min(m_list.GetMenu(row, entries, kMenuEntries), kMenuEntries);
    const auto labels = MenuItems(row);
    for (int i = 0; i < count && i < int(labels.size()); ++i) {
        const int id = int(entries[i].id);
        const wxString& label = labels[size_t(i)].second;
        auto* item = new wxMenuItem(&menu, WxCommandId(id), label, PromptOf(id));
        // Only commands below cmdShowMe carry an action image; Show Me and What's This are text
        // only.
        if (id < IMergeList::cmdShowMe) item->SetBitmap(ActionImage(int(entries[i].state & 7)));
        menu.Append(item);
        item->Enable(entries[i].enabled != 0);
    }
}

namespace {

// Collects the lines wxTextWrapper makes.
class CTipLines final : public wxTextWrapper {
public:
    // Wrap calls OnOutputLine and OnNewLine for each line, and m_text gathers them; because m_text
    // is never cleared, each object serves a single call.
    wxString Break(wxWindow* window, const wxString& text, int width) {
        Wrap(window, text, width);
        return m_text;
    }

protected:
    void OnOutputLine(const wxString& line) override { m_text += line; }
    void OnNewLine() override { m_text += '\n'; }

private:
    wxString m_text;
};

}  // namespace

wxString BreakTipLines(wxWindow* window, const wxString& text, int width) {
    wxString plain(text);
    // CRLF becomes LF, so each line break is seen only once.
    plain.Replace("\r\n", "\n");
    return CTipLines().Break(window, plain, width);
}

int TipLineWidth(wxWindow* window) {
    // A width of kTipLineChars characters of the window's font.
    return window->GetCharWidth() * kTipLineChars;
}

wxString CReconcilerListBox::TooltipAt(const wxPoint& point) const {
    const int row = VirtualHitTest(point.y);
    if (row == wxNOT_FOUND) return {};
    const int top = int(GetVisibleRowsBegin());
    // The tool number passed to GetTooltip is the row's place among the visible rows, counting
    // from 1, with the top bit set for the right half: row 7 with row 5 at the top, pointed at on
    // the right, gives 3 | 0x80000000.
    unsigned tool = unsigned(row - top + 1);
    if (point.x >= GetClientSize().x / 2) tool |= 0x80000000u;
    // Broken here, at spaces, to a width GTK keeps: its own wrapping would break lines elsewhere.
    auto* self = const_cast<CReconcilerListBox*>(this);
    return BreakTipLines(self, ToWx(m_list.GetTooltip(tool, top)), TipLineWidth(self));
}

void CReconcilerListBox::OnMotion(wxMouseEvent& event) {
    const wxString tip = TooltipAt(event.GetPosition());
    // The tooltip changes only when its text does, so moving within one cell leaves it in place;
    // Skip lets the list handle the motion as well.
    if (tip != m_tip) {
        m_tip = tip;
        if (tip.empty())
            UnsetToolTip();
        else
            SetToolTip(tip);
    }
    event.Skip();
}

// ---- the dialogs ---------------------------------------------------------------------------------

CMergeDialog::CMergeDialog(wxWindow* parent, IMergeList& list)
    : wxDialog(parent, wxID_ANY,
               list.GetDialog() == IMergeList::documentDialog ? "Update Corvalen" : "Merge Tattoo",
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_list(list) {
    // The document dialog gets an image and its own wording, and its list a different id, which
    // also picks its What's This topic.
    const bool document = list.GetDialog() == IMergeList::documentDialog;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    if (document)
        head->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_COPY, wxART_MESSAGE_BOX)),
                  0, wxRIGHT, 10);
    auto* text = new wxStaticText(
        this, wxID_ANY,
        document ? "The following sheep need to be updated. To change the update action, use the right "
                   "mouse button to click the sheep you want to change."
                 : "The following pieces of data are different. Please select the appropriate update action");
    text->Wrap(560);
    head->Add(text, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(head, 0, wxEXPAND | wxALL, 10);
    m_pList = new CReconcilerListBox(this, document ? kDocumentListId : kRecordListId, list);
    top->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_pUpdate = new wxButton(this, wxID_OK, "Update");
    buttons->Add(m_pUpdate, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    m_pUpdate->SetDefault();
    // Run once here, so Update starts enabled only if the list can already update.
    UpdateButtons();
}

void CMergeDialog::UpdateButtons() {
    m_pUpdate->Enable(m_list.CanUpdate() != 0);
}

// Shows a merge dialog modally, over the one already open if there is one (as from Show Me), and
// keeps g_openDialog pointing at the innermost. While a cancel of every dialog is under way it
// returns IDCANCEL without showing anything.
int ShowMergeDialog(IMergeList& list, wxWindow* parent) {
    if (g_cancelAll) return IDCANCEL;
    CMergeDialog dialog(g_openDialog ? g_openDialog : parent, list);
    // The outer dialog is restored after the modal loop ends, so a Show Me dialog hands the
    // open-dialog slot back to its parent.
    wxDialog* const outer = std::exchange(g_openDialog, &dialog);
    const int result = CvlRunModal(dialog);
    g_openDialog = outer;
    if (g_cancelAll) {
        // Only the innermost modal loop can be left: each dialog ends the one below it in turn.
        if (outer && outer->IsModal())
            outer->EndModal(wxID_CANCEL);
        else if (!outer)
            g_cancelAll = false;
        return IDCANCEL;
    }
    // Update counts only while it may be pressed.
    return result == wxID_OK && list.CanUpdate() ? IDOK : IDCANCEL;
}

// Ends only the innermost modal dialog; ShowMergeDialog then ends each outer one as its own loop
// returns. With no dialog open, the flag is not set at all.
void CancelMergeDialogs() {
    if (!g_openDialog) return;
    g_cancelAll = true;
    if (g_openDialog->IsModal()) g_openDialog->EndModal(wxID_CANCEL);
}

// ---- help ----------------------------------------------------------------------------------------

wxString MergeHelpBook() {
    // Looks first for the book installed relative to the executable's folder, and otherwise uses
    // the source-tree path; both parts are fixed at build time.
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    wxFileName installed(program.GetPath() + "/../" CVL_QUILLMERE_HELP_INSTALL "/quillmere.hhp");
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    if (installed.FileExists()) return installed.GetFullPath();
    return CVL_QUILLMERE_HELP_SOURCE "/quillmere.hhp";
}

namespace {

// Made by the first ShowHostHelp call and shared by every later one.
std::unique_ptr<wxHtmlHelpController> g_help;

// The help window goes with the toolkit, not after it.
class CMergeHelpModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override { g_help.reset(); }

private:
    wxDECLARE_DYNAMIC_CLASS(CMergeHelpModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(CMergeHelpModule, wxModule);

}  // namespace

// Null until help has been shown once, and again after the toolkit exits.
wxHtmlHelpController* MergeHelpController() {
    return g_help.get();
}

// If the book fails to load, the controller is dropped, so the next call tries again; the topic is
// not shown that time.
void ShowHostHelp(wxWindow* over, int topic) {
    auto& help = g_help;
    if (!help) {
        // The controller's parent is the window passed to the first call.
        help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, over);
        if (!help->AddBook(wxFileName(MergeHelpBook()))) {
            help.reset();
            return;
        }
    }
    help->Display(topic);
}
