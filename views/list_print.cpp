/*
 * Lays out and draws a list view for printing and print preview. OnPreparePrinting turns the list
 * control's column widths and row height from screen pixels into hundredths of an inch, takes the
 * margins off the page size, and PaginateList cuts those sizes into column bands and row bands,
 * repeating the key columns when the columns need more than one band. OnPrintPage turns a page
 * number into its two bands, draws the title row and the band's rows in screen pixels, then the
 * header and footer and, on the preview's first page, the margin guides. HasPage and OnPrintPage
 * read only the bands and sizes that OnPreparePrinting stored.
 */
#include "views/list_print.h"

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/docview.h>

#include <algorithm>

#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "document/settings/ui/page_setup_sheet.h"
#include "platform/host.h"
#include "views/base_list_view.h"
#include "views/report_fonts.h"
#include "views/view_windows.h"

namespace {

// One dimension cut into bands: an item that overflows starts the next band.
std::vector<int> Cut(const std::vector<int>& sizes, int space) {
    // starts gets the index that opens each band after the first; sum is the size used so far by
    // the current band. For sizes {40, 50, 30} in a space of 100: 40, then 90, then 120 is over
    // 100, so starts is {2}.
    std::vector<int> starts;
    int sum = 0, start = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const int size = std::abs(sizes[size_t(i)]);
        // The i > start test keeps a band's first item in that band even when it alone is larger
        // than the space, so a 150 item in a space of 100 forms a band of its own.
        if (i > start && sum + size > space) {
            starts.push_back(i);
            start = i;
            sum = size;
        } else {
            sum += size;
        }
    }
    return starts;
}

// Within count, though the bands were cut for another.
void Range(const std::vector<int>& starts, int band, int count, int& first, int& end) {
    // A band past the last start ends at count, and both ends are clamped to count. With starts
    // {2, 5}, band 2 and count 4, end is 4 and first is min(4, 5) = 4, an empty range.
    end = std::min(count, band < int(starts.size()) ? starts[size_t(band)] : count);
    first = std::min(end, band == 0 ? 0 : starts[size_t(band - 1)]);
}

// Dividing millimetres by this gives hundredths of an inch: 210 mm gives 826.
constexpr double kMmPerHundredth = 0.254;

// Text fitted to its width: a scaled font can measure wider than the screen's and the preview's
// clipping is not reliable, so the text itself is cut with an ellipsis.
wxString FitToWidth(const wxDC& dc, const wxString& text, int width) {
    // A width of zero or less gets an empty string; otherwise the result may still come out empty
    // from the loop below.
    if (width <= 0) return wxString();
    if (dc.GetTextExtent(text).x <= width) return text;
    wxString fitted = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, width, wxELLIPSIZE_FLAGS_NONE);
    // Where even the ellipsis does not fit, as much of the text as fits.
    while (!fitted.empty() && dc.GetTextExtent(fitted).x > width) fitted.RemoveLast();
    return fitted;
}

}  // namespace

void DrawListCell(wxDC& dc, const wxString& text, const wxRect& cell) {
    // A gap of a few pixels keeps neighbouring cells' text apart.
    const int gap = std::min(kCellGap, cell.width / 4);
    const wxString fitted = FitToWidth(dc, text, cell.width - 2 * gap);
    // Nothing is drawn when not even one character fits.
    if (fitted.empty()) return;
    const wxSize extent = dc.GetTextExtent(fitted);
    // DrawText, not DrawLabel: an '&' in a name is text, not a mnemonic.
    dc.DrawText(fitted, cell.x + gap, cell.y + (cell.height - extent.y) / 2);
}

namespace {

CPrintSetup ViewPrintSetup(CBaseListView* view, const CPageSetup& setup) {
    CSheepDoc* core = view->GetCore();
    // A view without a document passes an empty path.
    return GetPrintSetup(setup, core ? core->GetPathName() : std::string(), view->GetViewKind());
}

}  // namespace

void CListBands::PageBands(int page, int& columnBand, int& rowBand) const {
    // Row bands run fastest: with 3 row bands, page 4 is column band 1, row band 0.
    columnBand = (page - 1) / RowBands();
    rowBand = (page - 1) % RowBands();
}

void CListBands::ColumnRange(int band, int columnCount, int& first, int& end) const {
    Range(columnStarts, band, columnCount, first, end);
}

void CListBands::RowRange(int band, int rowCount, int& first, int& end) const {
    Range(rowStarts, band, rowCount, first, end);
}

std::vector<int> CListBands::BandColumns(int band, int columnCount) const {
    // columnStarts count positions among the non-key columns, so the band's range is taken in
    // others and mapped back to list indices. Keys at or past columnCount are dropped, and the
    // sort puts the keys back in their list order.
    std::vector<int> others;
    for (int c = 0; c < columnCount; ++c)
        if (std::find(keyColumns.begin(), keyColumns.end(), c) == keyColumns.end()) others.push_back(c);
    int first = 0, end = 0;
    Range(columnStarts, band, int(others.size()), first, end);
    std::vector<int> columns;
    for (int c : keyColumns)
        if (c < columnCount) columns.push_back(c);
    for (int i = first; i < end; ++i) columns.push_back(others[size_t(i)]);
    std::sort(columns.begin(), columns.end());
    return columns;
}

CListBands PaginateList(const std::vector<int>& columnWidths, const std::vector<int>& rowHeights,
                        int printableWidth, int printableHeight, const std::vector<int>& keyColumns) {
    CListBands bands;
    bands.columnStarts = Cut(columnWidths, printableWidth);
    bands.rowStarts = Cut(rowHeights, printableHeight - kTitleRowHeight);
    // With a single column band nothing is repeated, and keyColumns stays empty.
    if (bands.columnStarts.empty()) return bands;
    std::vector<int> keys;
    int keyWidth = 0;
    // Only valid, distinct key indices are kept, and keyWidth sums their absolute widths.
    for (int c : keyColumns)
        if (c >= 0 && c < int(columnWidths.size()) && std::find(keys.begin(), keys.end(), c) == keys.end()) {
            keys.push_back(c);
            keyWidth += std::abs(columnWidths[size_t(c)]);
        }
    std::sort(keys.begin(), keys.end());
    std::vector<int> others;
    for (int c = 0; c < int(columnWidths.size()); ++c)
        if (!std::binary_search(keys.begin(), keys.end(), c)) others.push_back(columnWidths[size_t(c)]);
    // Keys too wide to leave room for another column are not repeated.
    if (keys.empty() || others.empty() || keyWidth >= printableWidth) return bands;
    bands.keyColumns = std::move(keys);
    // The non-key columns are cut again, into the width the keys leave. For widths {30, 80, 80},
    // key {0} and a width of 120, the others {80, 80} are cut in 90, giving starts {1}: two column
    // bands, each with the key and one other column.
    bands.columnStarts = Cut(others, printableWidth - keyWidth);
    return bands;
}

std::vector<CGuideLine> MarginGuides(const wxRect& r, int paperWidth, int paperHeight, const CPageSetup& d) {
    // Hundredths of an inch are scaled to the page rectangle's pixels in 64 bits, and a paper size
    // of zero is treated as 1.
    const auto sx = [&](int v) { return int(int64_t(v) * r.width / std::max(1, paperWidth)); };
    const auto sy = [&](int v) { return int(int64_t(v) * r.height / std::max(1, paperHeight)); };
    const int right = r.x + r.width;
    const int bottom = r.y + r.height;
    // The lines stop one pixel inside the rectangle at the start and two pixels inside at the end.
    const auto vertical = [&](int x, bool gray) { return CGuideLine{{x, r.y + 1}, {x, bottom - 2}, gray}; };
    const auto horizontal = [&](int y, bool gray) { return CGuideLine{{r.x + 1, y}, {right - 2, y}, gray}; };
    return {
        vertical(r.x + sx(d.m_nLeftMargin), true),        vertical(right - sx(d.m_nRightMargin), true),
        horizontal(r.y + sy(d.m_nTopMargin), true),       horizontal(bottom - sy(d.m_nBottomMargin), true),
        horizontal(r.y + sy(d.m_nHeaderDistance), false), horizontal(bottom - sy(d.m_nFooterDistance), false),
    };
}

CListPrintout::CListPrintout(CBaseListView* view, const CPageSetup& setup, bool preview)
    : wxPrintout(ToWx(view->GetTitle())),
      m_view(view),
      m_setup(CRefPtr<CPageSetup>::Adopt(new CPageSetup(setup))),
      m_bPreview(preview) {}

wxSize CListPrintout::ScreenPPI() const {
    // Both values are at least 1, because the callers divide by them.
    int x = 96, y = 96;
    GetPPIScreen(&x, &y);
    return wxSize(std::max(1, x), std::max(1, y));
}

void CListPrintout::OnPreparePrinting() {
    const wxSize ppi = ScreenPPI();
    wxListCtrl* list = m_view->GetListCtrl();
    m_columnWidths.clear();
    for (int i = 0; i < m_view->GetColumnCount(); ++i)
        m_columnWidths.push_back(list->GetColumnWidth(i) * 100 / ppi.x);
    wxRect item;
    // Every row takes the first item's height; the character height plus 4 is used when there are
    // no rows or the rectangle is not available.
    int rowPixels = list->GetCharHeight() + 4;
    if (m_view->GetRowCount() > 0 && list->GetItemRect(0, item)) rowPixels = item.height;
    m_rowHeights.assign(size_t(m_view->GetRowCount()), std::max(1, rowPixels * 100 / ppi.y));

    int widthMm = 0, heightMm = 0;
    GetPageSizeMM(&widthMm, &heightMm);
    // The printable area is the paper in hundredths of an inch minus the margins; PaginateList
    // then takes the title row off the height.
    const int width = int(widthMm / kMmPerHundredth) - m_setup->m_nLeftMargin - m_setup->m_nRightMargin;
    const int height = int(heightMm / kMmPerHundredth) - m_setup->m_nTopMargin - m_setup->m_nBottomMargin;
    m_bands = PaginateList(m_columnWidths, m_rowHeights, width, height, m_view->GetKeyColumns());
}

bool CListPrintout::HasPage(int page) {
    return page >= 1 && page <= m_bands.PageCount();
}

void CListPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = 1;
    *maxPage = *pageTo = m_bands.PageCount();
}

bool CListPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    // Returning false stops printing there, both when there is no DC and when the page is outside
    // the bands.
    if (!dc || !HasPage(page)) return false;
    // Drawn in screen pixels, so the list's font prints at its size; distances convert through the
    // screen's resolution.
    MapScreenSizeToPaper();
    const wxSize ppi = ScreenPPI();
    // These turn hundredths of an inch back into the screen pixels that the mapping above uses.
    const auto px = [&](int hundredths) { return hundredths * ppi.x / 100; };
    const auto py = [&](int hundredths) { return hundredths * ppi.y / 100; };
    dc->SetFont(m_view->GetListCtrl()->GetFont());
    // Titles in the document's header colour, cells in its body colour.
    wxColour headerColour = *wxBLACK, bodyColour = *wxBLACK;
    if (CSheepDoc* core = m_view->GetCore()) {
        headerColour = ColourFromRef(core->GetFile().m_crHeader);
        bodyColour = ColourFromRef(core->GetFile().m_crBody);
    }
    dc->SetTextForeground(headerColour);

    // The list may have changed since the pages were laid out (GTK can draw them later, in a loop of
    // its own): only what is in both is printed.
    const int columnCount = std::min(m_view->GetColumnCount(), int(m_columnWidths.size()));
    const int rowCount = int(std::min<size_t>(size_t(m_view->GetRowCount()), m_rowHeights.size()));
    int columnBand = 0, rowBand = 0;
    m_bands.PageBands(page, columnBand, rowBand);
    const std::vector<int> columns = m_bands.BandColumns(columnBand, columnCount);
    int firstRow = 0, endRow = 0;
    m_bands.RowRange(rowBand, rowCount, firstRow, endRow);

    const int left = px(m_setup->m_nLeftMargin);
    int y = py(m_setup->m_nTopMargin);
    const auto cell = [&](const WString& text, int x, int width, int height) {
        const wxRect rect(x, y, width, height);
        // The clipper keeps drawing inside the cell, and DrawListCell also cuts the text itself.
        wxDCClipper clip(*dc, rect);
        DrawListCell(*dc, ToWx(text), rect);
    };
    int x = left;
    for (int c : columns) {
        // x advances only over printed columns, so each band starts at the left margin.
        cell(m_view->GetColumnTitle(c), x, px(m_columnWidths[size_t(c)]), py(kTitleRowHeight));
        x += px(m_columnWidths[size_t(c)]);
    }
    y += py(kTitleRowHeight);
    dc->SetTextForeground(bodyColour);
    for (int r = firstRow; r < endRow; ++r) {
        x = left;
        const int height = py(m_rowHeights[size_t(r)]);
        for (int c : columns) {
            cell(m_view->GetItemText(r, c), x, px(m_columnWidths[size_t(c)]), height);
            x += px(m_columnWidths[size_t(c)]);
        }
        y += height;
    }

    // Without a document, the path and address stay empty.
    CHeaderFooterContext context;
    if (CSheepDoc* core = m_view->GetCore()) {
        context.path = Utf8ToW(core->GetPathName());
        context.address = core->GetDocString(1);
    }
    context.title = m_view->GetTitle();
    context.date = PageSetupToday();
    context.pageCount = m_bands.PageCount();
    context.page = page;
    {
        int widthMm = 0, heightMm = 0;
        GetPageSizeMM(&widthMm, &heightMm);
        // The page size is passed in hundredths of an inch, with the screen's resolution for the
        // conversion.
        DrawHeaderFooter(*dc, *m_setup, context, int(widthMm / kMmPerHundredth),
                         int(heightMm / kMmPerHundredth), ppi);
    }

    // Guides appear only on the preview's first page; the printout used for printing from the
    // preview has m_bPreview false.
    if (m_bPreview && page == 1) {
        int widthMm = 0, heightMm = 0;
        GetPageSizeMM(&widthMm, &heightMm);
        const wxRect paper = GetLogicalPaperRect();
        const wxPen previous = dc->GetPen();
        for (const CGuideLine& line :
             MarginGuides(paper, int(widthMm / kMmPerHundredth), int(heightMm / kMmPerHundredth), *m_setup)) {
            // Margins get a gray pen, header and footer lines the pen the DC already had, which is
            // set back afterwards.
            dc->SetPen(line.gray ? wxPen(wxColour(128, 128, 128), 1) : previous);
            dc->DrawLine(line.from, line.to);
        }
        dc->SetPen(previous);
    }
    return true;
}

bool CListPrintout::ShowPreview(CBaseListView* view, const CPageSetup& setup) {
    wxPrintDialogData data(MakePrintData(ViewPrintSetup(view, setup)));
    // The first printout draws the preview and the second is used when printing from it; deleting
    // a preview that failed also deletes both.
    auto* preview = new wxPrintPreview(new CListPrintout(view, setup, true),
                                       new CListPrintout(view, setup, false), &data);
    if (!preview->IsOk()) {
        delete preview;
        CvlMessageBoxText(u"Command failed.", MB_OK | MB_ICONERROR);
        return false;
    }
    // A view with an empty title gets a fixed frame caption.
    ShowViewPreview(view, preview, view->GetTitle().empty() ? wxString("Print Preview") : ToWx(view->GetTitle()));
    return true;
}

bool CListPrintout::Print(CBaseListView* view, const CPageSetup& setup) {
    wxPrintDialogData data(MakePrintData(ViewPrintSetup(view, setup)));
    wxPrinter printer(&data);
    CListPrintout printout(view, setup, false);
    // The true argument shows the print dialog first; the result is false when printing does not
    // complete, cancelled or failed.
    return printer.Print(view->GetFrame(), &printout, true);
}
