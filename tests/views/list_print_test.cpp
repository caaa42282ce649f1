/*
 * Tests list pagination and preview margin guides. PaginateList splits column widths into bands
 * across the paper and row heights into bands down it. CListBands maps a page number to a column
 * band and a row band, and each band to a half-open range of columns or rows. Key columns repeat
 * on every column band. MarginGuides scales a page setup onto a preview rectangle as six lines.
 */
#include "views/list_print.h"

#include <gtest/gtest.h>

TEST(ListPagination, PagesRunDownTheRowsOfEachColumnBand) {
    // 50 rows of 10 with 20 to a page; three columns of which two fit across.
    const std::vector<int> widths{300, 300, 300};
    const std::vector<int> heights(50, 10);
    // The title row's height is added to the page height so that 200 is left for rows, giving 20
    // rows of 10. Across, 700 fits two 300-wide columns, so the third goes to a second band.
    const CListBands bands = PaginateList(widths, heights, 700, kTitleRowHeight + 200);
    EXPECT_EQ(bands.ColumnBands(), 2);
    EXPECT_EQ(bands.RowBands(), 3);
    ASSERT_EQ(bands.PageCount(), 6);

    const struct {
        int page, firstColumn, endColumn, firstRow, endRow;
    } pages[] = {
        {1, 0, 2, 0, 20}, {2, 0, 2, 20, 40}, {3, 0, 2, 40, 50}, {4, 2, 3, 0, 20}, {6, 2, 3, 40, 50},
    };
    for (const auto& p : pages) {
        int columnBand = 0, rowBand = 0, first = 0, end = 0;
        bands.PageBands(p.page, columnBand, rowBand);
        bands.ColumnRange(columnBand, 3, first, end);
        EXPECT_EQ(first, p.firstColumn) << p.page;
        EXPECT_EQ(end, p.endColumn) << p.page;
        bands.RowRange(rowBand, 50, first, end);
        EXPECT_EQ(first, p.firstRow) << p.page;
        EXPECT_EQ(end, p.endRow) << p.page;
    }
}

// A list wider than the paper repeats its key columns on every band, in the list's order; keys that
// would leave no room are not repeated; a list that fits needs no keys.
TEST(ListPagination, KeyColumnsArePrintedOnEveryBand) {
    // Case two lists its keys out of order and twice, yet they print once each in list order. In
    // case three the two keys together take 600 of 500, so neither repeats. Keys 7 and -1 match no
    // column, so that case bands exactly like the case with no keys.
    const struct {
        std::vector<int> widths;
        int space;
        std::vector<int> keys;
        std::vector<std::vector<int>> bands;
    } cases[] = {
        {{100, 200, 200, 200, 100}, 500, {0, 4}, {{0, 1, 4}, {0, 2, 4}, {0, 3, 4}}},
        {{100, 150, 150, 300, 100}, 500, {4, 0, 4}, {{0, 1, 2, 4}, {0, 3, 4}}},
        {{300, 300, 300}, 500, {0, 1}, {{0}, {1}, {2}}},
        {{100, 100, 100}, 500, {0}, {{0, 1, 2}}},
        {{100, 300, 300}, 500, {}, {{0, 1}, {2}}},
        {{100, 300, 300}, 500, {7, -1}, {{0, 1}, {2}}},
    };
    for (const auto& c : cases) {
        // A single 10-high row in 500 of height leaves only the columns to band.
        const CListBands bands = PaginateList(c.widths, {10}, c.space, 500, c.keys);
        ASSERT_EQ(bands.ColumnBands(), int(c.bands.size())) << c.widths.size();
        for (int b = 0; b < bands.ColumnBands(); ++b)
            EXPECT_EQ(bands.BandColumns(b, int(c.widths.size())), c.bands[size_t(b)]) << b;
    }
}

TEST(ListPagination, OversizedColumnsStandAloneAndAnEmptyListIsOnePage) {
    // columnStarts lists where each band after the first begins. The 900-wide column is wider than
    // the paper, so it stands alone from 1, and the next band starts at 2.
    EXPECT_EQ(PaginateList({100, 900, 100}, {}, 500, 500).columnStarts, (std::vector<int>{1, 2}));
    EXPECT_EQ(PaginateList({900, 100}, {}, 500, 500).columnStarts, (std::vector<int>{1}));
    const CListBands empty = PaginateList({}, {}, 500, 500);
    // No columns and no rows still make one page.
    EXPECT_EQ(empty.PageCount(), 1);
}

TEST(PreviewGuides, MarginsAreGrayAndHeaderAndFooterUseThePen) {
    const wxRect page(10, 20, 425, 550);  // letter paper at half size
    CRefPtr<CPageSetup> setup = CRefPtr<CPageSetup>::Adopt(new CPageSetup);
    // Distances in hundredths of an inch are halved onto the preview and rounded down, so 75 lands
    // 37 pixels from the edge and 100 lands 50.
    ASSERT_TRUE(setup->SetDistances(100, 75, 75, 100, 75, 75));
    const auto lines = MarginGuides(page, 850, 1100, *setup);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].from, wxPoint(10 + 37, 21));  // left margin
    EXPECT_EQ(lines[1].from.x, 435 - 37);            // right margin
    EXPECT_EQ(lines[2].from.y, 20 + 50);             // top margin
    EXPECT_EQ(lines[3].from.y, 570 - 50);            // bottom margin
    EXPECT_EQ(lines[4].from.y, 20 + 37);             // header
    EXPECT_EQ(lines[5].from.y, 570 - 37);            // footer
    int gray = 0;
    for (const auto& line : lines) {
        gray += line.gray;
        EXPECT_TRUE(page.Contains(line.from) && page.Contains(line.to));
    }
    // Only the four margin lines are gray; the header and footer lines use the pen.
    EXPECT_EQ(gray, 4);
}
