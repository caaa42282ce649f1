/*
 * Tests the view options at three levels. Colour order and style weight are checked as plain
 * rules, with no document. The column chooser and the fonts page are driven directly against a
 * flock holding one ewe, and their OnApply is checked on the document file and the flock list. The
 * property sheet is driven through a modal driver that acts for the person at the dialog. Each
 * sheet test clears the driver with an empty function afterwards, so later dialogs open normally.
 */
#include "views/view_options.h"

#include <wx/listbox.h>
#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "records/criteria.h"
#include "records/sheep.h"
#include "support/shell_fixture.h"
#include "views/colour_combo.h"
#include "views/flock_view.h"
#include "views/report_fonts.h"
#include "views/sheep_document.h"

namespace {

TEST(ColourOrder, SumThenBlueThenGreenThenRed) {
    // Colours are 0x00BBGGRR words, so red is the low byte and blue the high one.
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, white = 0xFFFFFF, black = 0;
    const struct {
        uint32_t a, b;
        int order;
    } cases[] = {
        {blue, red, -1},  {red, blue, 1},       {green, red, -1}, {blue, green, -1},
        {black, red, -1}, {white, 0xFEFEFE, 1}, {red, red, 0},    {0x7F7F7F, white, -1},
    };
    // Black (sum 0) sorts before red (255), 0x7F7F7F (381) before white (765), and white after
    // 0xFEFEFE (762). Blue, green and red all sum to 255, and the cases expect blue before green
    // and green before red.
    for (const auto& c : cases) EXPECT_EQ(CompareColours(c.a, c.b), c.order) << std::hex << c.a << " " << c.b;
}

TEST(FontStyles, WeightOfAStyleName) {
    // Regular, Normal and Italic give 400, Bold and Bold Italic give 700, and an unlisted name
    // such as Light gives 0.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"Regular", 400}, {u"Normal", 400},      {u"Italic", 400},
        {u"Bold", 700},    {u"Bold Italic", 700}, {u"Light", 0},
    };
    for (const auto& [style, weight] : cases)
        EXPECT_EQ(CReportFontPage::StyleWeight(style), weight) << WToUtf8(style);
}

class ViewOptionsTest : public FlockListTest {
protected:
    void SetUp() override {
        FlockListTest::SetUp();
        // A failed base setup stops here, before core() is used on a flock that may not exist.
        if (HasFatalFailure()) return;
        // A negative result from AddSheep counts as failure; the one ewe gives the list a row to
        // show.
        ASSERT_GE(core().AddSheep(new CSheep(u"A1", SEX_EWE, &core()), false), 0);
        ShowWholeFlock();
    }
};

TEST_F(ViewOptionsTest, ANewFlockShowsItsListsInAReadableFont) {
    const CDocumentFile& file = core().GetFile();
    // Heights are in tenths of a point, as 14 becomes 140 below, so 60 is the same 6 points the
    // list font is held to.
    EXPECT_GE(file.m_bodyFont.m_lf.lfHeight, 60);
    EXPECT_GE(file.m_headerFont.m_lf.lfHeight, 60);
    EXPECT_GE(view->GetListCtrl()->GetFont().GetFractionalPointSize(), 6.0);
}

TEST_F(ViewOptionsTest, ColumnChooserOrdersAndChoosesTheFlockListsColumns) {
    CFlockVwOpts page(&core());
    // The kinds passed in come first, in that order and checked, followed by every other captioned
    // field unchecked.
    page.Fill({1, 12, 3});
    const auto& items = page.GetItems();
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[0].kind, 1u);
    EXPECT_EQ(items[1].kind, 12u);
    EXPECT_TRUE(items[0].checked && items[1].checked && items[2].checked);
    // Every other captioned field once, unchecked; none offered twice.
    std::set<WString> captions;
    for (size_t i = 0; i < items.size(); ++i) {
        // Captions are compared in upper case, so two that differ only in case still count as
        // offered twice.
        EXPECT_TRUE(captions.insert(ToUpper(items[i].caption)).second) << WToUtf8(items[i].caption);
    }
    EXPECT_FALSE(items.back().checked);
    EXPECT_EQ(page.GetSelected(), 0);
    EXPECT_FALSE(page.CanMoveUp());
    EXPECT_TRUE(page.CanMoveDown());

    page.Select(2);
    // The order goes from 1, 12, 3 to 1, 3, 12, with the selection following the moved item to
    // index 1.
    page.MoveUp();
    EXPECT_EQ(page.GetSelected(), 1);
    EXPECT_EQ(page.GetItems()[1].kind, 3u);
    EXPECT_TRUE(page.CanMoveUp() && page.CanMoveDown());
    // items refers to the page's own list, and moves leave its size unchanged, so this selects the
    // next-to-last row.
    page.Select(int(items.size()) - 2);
    page.MoveDown();
    EXPECT_FALSE(page.CanMoveDown());
    EXPECT_TRUE(page.IsModified());

    // With kind 1 unchecked, only 3 and 12 stay checked, and they reach the list in that order.
    page.SetChecked(0, false);
    ASSERT_TRUE(page.OnApply());
    // The list took the checked fields in their order.
    ASSERT_EQ(view->GetColumnCount(), 2);
    EXPECT_EQ(view->GetColumnKind(0), 3u);
    EXPECT_EQ(view->GetColumnKind(1), 12u);
}

TEST_F(ViewOptionsTest, FontsPageGivesTheDocumentItsFontsOnlyOnOk) {
    {
        CReportFontPage cancelled(&core());
        // This page is destroyed without OnApply, so its size of 20 must never reach the document.
        cancelled.ChooseSize(u"20");
    }
    EXPECT_FALSE(core().IsModified());

    CReportFontPage page(&core());
    EXPECT_FALSE(page.IsEditingHeader());
    page.ChooseStyle(u"Bold Italic");
    page.ChooseSize(u"14");
    // After EditHeader(true), the next size chosen goes to the header font and leaves the body at
    // 14.
    page.EditHeader(true);
    page.ChooseSize(u"9");
    ASSERT_TRUE(page.OnApply());
    const CDocumentFile& file = core().GetFile();
    EXPECT_EQ(file.m_bodyFont.m_lf.lfHeight, 140);
    EXPECT_EQ(file.m_bodyFont.m_lf.lfWeight, 700);
    EXPECT_EQ(file.m_bodyFont.m_lf.lfItalic, 255);
    EXPECT_EQ(file.m_headerFont.m_lf.lfHeight, 90);
    EXPECT_TRUE(core().IsModified());
    // Every list shows the body font.
    EXPECT_NEAR(view->GetListCtrl()->GetFont().GetFractionalPointSize(), 14.0, 0.5);
    EXPECT_EQ(view->GetListCtrl()->GetFont().GetStyle(), wxFONTSTYLE_ITALIC);
}

// The sheet holds the three pages, shows each one's window, and opens next time on the page that
// was active at OK.
TEST_F(ViewOptionsTest, TheSheetOpensOnThePageLastAcceptedOn) {
    std::vector<int> opened;
    CvlSetModalDriver([&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        opened.push_back(sheet.GetFlow().GetActiveIndex());
        EXPECT_EQ(sheet.GetFlow().GetPageCount(), 3);
        // Pages 0, 2 and 1 are visited in turn, so page 1 is active when OK is pressed.
        for (int i : {0, 2, 1}) sheet.GetFlow().SetActivePage(i);
        sheet.PressOk();
        return dialog.GetReturnCode();
    });
    EXPECT_TRUE(RunViewOptions(Frame(), &core()));
    EXPECT_TRUE(RunViewOptions(Frame(), &core()));
    CvlSetModalDriver({});
    ASSERT_EQ(opened.size(), 2u);
    // Only the second opening is checked, as it starts on the page active at the first OK.
    EXPECT_EQ(opened[1], 1);
    EXPECT_TRUE(core().IsModified());
}

// A flock made with the program's old default font names the Windows face "System": the fonts page
// shows it in the desktop's face of that kind without a warning, and OK keeps the stored name.
TEST_F(ViewOptionsTest, AWindowsFaceIsShownInTheDesktopsFaceAndKeptAsStored) {
    CDocumentFile& file = core().GetFile();
    file.m_bodyFont.SetFaceName(u"System");
    file.m_bodyFont.m_lf.lfHeight = 100;
    // The face the desktop uses for the stored name "System", which the page is expected to show
    // selected.
    const WString shown = ShownFaceName(u"System");
    ASSERT_FALSE(shown.empty());
    wxString selected;
    CvlSetModalDriver([&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        sheet.GetFlow().SetActivePage(1);
        // The face list.
        if (auto* faces = dynamic_cast<wxListBox*>(dialog.FindWindow(1210)))
            selected = faces->GetStringSelection();
        sheet.PressOk();
        return dialog.GetReturnCode();
    });
    EXPECT_TRUE(RunViewOptions(Frame(), &core()));
    CvlSetModalDriver({});
    // No message means no warning was raised about the face.
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(selected, ToWx(shown));
    // The stored name stays "System", while a font built from the record takes the shown face.
    EXPECT_EQ(core().GetFile().m_bodyFont.GetFaceName(), u"System");
    EXPECT_EQ(FontFromRecord(core().GetFile().m_bodyFont).GetFaceName(), ToWx(shown));
}

}  // namespace
