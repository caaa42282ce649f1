/*
 * Tests the toolbar settings and the show-me helpers. CToolbarLayout edits a bar of command ids
 * and keeps a list of what may still be added. The show-me helpers plot a pointer path towards a
 * target, find a command's place in a menu tree, choose a view to switch to first and parse
 * show-me links from help pages. Most tests drive one helper through a table of cases and name the
 * failing case in the message.
 */
#include "document/settings/toolbar_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "document/settings/bar_rules.h"

namespace {

std::vector<int> Standard() {
    // Returns a fresh copy of the standard bar on each call, so a test can edit one copy and still
    // compare against the original.
    return {kStandardLayout.begin(), kStandardLayout.end()};
}

TEST(ToolbarLayout, EditsMoveButtonsBetweenTheBarAndTheAvailableList) {
    CToolbarLayout layout(Standard());
    // Only Add Dedov is off the bar at first; a separator is always there to take.
    EXPECT_EQ(layout.GetAvailable(), (std::vector<int>{-1, 40014}));

    // The steps run in order on one layout, so each step sees the bar as the earlier steps left
    // it. done is what the edit must report.
    struct Step {
        const char* what;
        std::function<bool(CToolbarLayout&)> edit;
        bool done;
    };
    // Traced: the standard bar has 16 entries, so position 16 appends and 17 is past the end. A
    // button already on the bar is refused, but a separator may be added again. After Dedov and a
    // new separator at 0 there are 18 entries. Remove(2) takes Open off, leaving 17, so 17 is out
    // of range and 16 is the last. The separator stands at 0 with New at 1, so MoveUp(1) brings
    // New back to the front.
    const Step steps[] = {
        {"a button already on the bar", [](CToolbarLayout& l) { return l.Add(57600, 0); }, false},
        {"past the end", [](CToolbarLayout& l) { return l.Add(40014, 17); }, false},
        {"Add Dedov at the end", [](CToolbarLayout& l) { return l.Add(40014, 16); }, true},
        {"a second separator first", [](CToolbarLayout& l) { return l.Add(-1, 0); }, true},
        {"Open off the bar", [](CToolbarLayout& l) { return l.Remove(2); }, true},
        {"nothing to remove", [](CToolbarLayout& l) { return l.Remove(17); }, false},
        {"the first cannot go up", [](CToolbarLayout& l) { return l.MoveUp(0); }, false},
        {"the last cannot go down", [](CToolbarLayout& l) { return l.MoveDown(16); }, false},
        {"New up over the separator", [](CToolbarLayout& l) { return l.MoveUp(1); }, true},
    };
    for (const Step& step : steps) EXPECT_EQ(step.edit(layout), step.done) << step.what;
    // Builds the bar the steps should leave: New first, the added separator at index 1 in Open's
    // place, and Dedov at the end.
    std::vector<int> expected = Standard();
    expected.erase(expected.begin() + 1);  // Open
    expected.insert(expected.begin() + 1, -1);
    expected.push_back(40014);
    EXPECT_EQ(layout.GetCurrent(), expected);
    // What left the bar is available again, in the catalogue's order.
    EXPECT_EQ(layout.GetAvailable(), (std::vector<int>{-1, 57601}));
    EXPECT_TRUE(layout.IsChanged());
    // After Reset the bar is the standard one again and no longer counts as changed.
    layout.Reset();
    EXPECT_EQ(layout.GetCurrent(), Standard());
    EXPECT_FALSE(layout.IsChanged());
}

TEST(ShowMePointer, ThePathStepsFivePixelsTowardsTheCentre) {
    // Start inside: no move at all.
    EXPECT_TRUE(SmoothPointerPath({15, 15}, 10, 10, 20, 20).empty());

    // A 3-4-5 slope: three across and four down per step, until inside.
    const auto slope = SmoothPointerPath({0, 0}, 20, 30, 41, 51);
    ASSERT_FALSE(slope.empty());
    EXPECT_EQ(slope.front(), (CPointerPoint{3, 4}));
    // The target's centre is ((20 + 41) / 2, (30 + 51) / 2) = (30, 40), fifty pixels away along a
    // 3-4-5 slope. Each five-pixel step therefore adds (3, 4). The seventh point, (21, 28), is
    // still above the top edge at 30. The eighth, (24, 32), is the first point inside, and the
    // path ends there.
    EXPECT_EQ(slope.back(), (CPointerPoint{24, 32}));

    struct Case {
        CPointerPoint start;
        int left, top, right, bottom;
    };
    // For the one-pixel target only (300, 200) is inside. With equal corners nothing can be
    // inside, so that walk must stop exactly on the centre.
    const Case cases[] = {
        {{500, 100}, 10, 90, 30, 110},  // level, leftwards
        {{40, 600}, 30, 10, 50, 30},    // straight up
        {{0, 0}, 300, 200, 301, 201},   // a one-pixel target
        {{0, 0}, 300, 200, 300, 200},   // an empty one: the walk still ends
        {{400, 5}, 30, 40, 10, 20},     // corners given the wrong way round
    };
    for (const Case& c : cases) {
        const auto path = SmoothPointerPath(c.start, c.left, c.top, c.right, c.bottom);
        ASSERT_FALSE(path.empty());
        CPointerPoint previous = c.start;
        // The last point is left out of the step check and is judged against the target below. The
        // limit of 6 leaves room above the five-pixel step.
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            EXPECT_LE(std::hypot(path[i].x - previous.x, path[i].y - previous.y), 6.0);
            previous = path[i];
        }
        const int l = std::min(c.left, c.right), r = std::max(c.left, c.right);
        const int t = std::min(c.top, c.bottom), b = std::max(c.top, c.bottom);
        const CPointerPoint last = path.back();
        // The bounds are half-open: a point on the right or bottom edge counts as outside.
        const bool inside = last.x >= l && last.x < r && last.y >= t && last.y < b;
        // The centre comes from the sorted corners, so the wrong-way case expects the same centre
        // as its ordered form. start.x names the failing case.
        EXPECT_TRUE(inside || last == (CPointerPoint{(l + r) / 2, (t + b) / 2})) << c.start.x;
    }
}

TEST(ShowMePointer, MenuPathsAndTheViewToSwitchToFirst) {
    // Two top-level menus of {command, children} nodes. The 0 entry still takes a position, which
    // is why 57603 sits at index 3.
    const std::vector<CMenuNode> menus = {
        {0, {{57600, {}}, {57601, {}}, {0, {}}, {57603, {}}}},
        {0, {{40001, {}}, {0, {{40025, {}}, {40120, {}}}}}},
    };
    EXPECT_EQ(FindMenuPath(menus, 57603), (std::vector<int>{0, 3}));
    // A path lists indexes from the top level down: menu 1, then its item 1 (the node with
    // children), then item 1 inside that node.
    EXPECT_EQ(FindMenuPath(menus, 40120), (std::vector<int>{1, 1, 1}));
    // A command found in no menu gives an empty path.
    EXPECT_TRUE(FindMenuPath(menus, 40002).empty());

    struct Case {
        int active, mask, command, expected;
    };
    // An expected value of 0 means the active view is already among those the mask allows, so no
    // switch is needed. Otherwise the expected value is the command to send first. With no active
    // view at all (0), a switch is still asked for.
    const Case cases[] = {
        {SHOWME_FLOCK_LIST, SHOWME_FLOCK_LIST, 40124, 0},
        {SHOWME_FLOCK_LIST, SHOWME_RECORD_VIEW | SHOWME_FLOCK_LIST, 40124, 0},
        {SHOWME_FLOCK_LIST, SHOWME_RECORD_VIEW, 40015, 40002},
        {SHOWME_RECORD_VIEW, SHOWME_FLOCK_LIST | SHOWME_PEDIGREE, 40124, 40001},
        {SHOWME_RECORD_VIEW, SHOWME_PEDIGREE, 40095, 40090},
        {SHOWME_RECORD_VIEW, SHOWME_REPORT_VIEW, 40103, 40103},
        {0, SHOWME_RECORD_VIEW, 40015, 40002},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowMeSwitchCommand(c.active, c.mask, c.command), c.expected) << c.mask << " " << c.command;
}

// A help page's show-me links: the two kinds with their numbers; anything else is an ordinary link.
TEST(ShowMeLinks, ButtonAndMenuLinksAndNothingElse) {
    const struct {
        const char* href;
        bool parsed, menu;
        // first is the bar number of a button link and the view mask of a menu link. On a refused
        // link the expected fields go unused.
        int first, command;
    } cases[] = {
        {"showme:button/0/57600", true, false, 0, 57600},
        {"showme:button/2/40011", true, false, 2, 40011},
        {"showme:menu/2/40029", true, true, 2, 40029},
        {"showme:menu/0/40029", true, true, 0, 40029},
        {"showme:menu/15/40002", true, true, 15, 40002},
        {"showme:menu/16/40002", false, false, 0, 0},
        {"showme:menu/2/0", false, false, 0, 0},
        {"showme:menu/2/65536", false, false, 0, 0},
        {"showme:menu/2/-1", false, false, 0, 0},
        {"showme:menu/2/40029/1", false, false, 0, 0},
        {"showme:menu/2", false, false, 0, 0},
        {"showme:menu//40029", false, false, 0, 0},
        {"showme:toolbar/0/57600", false, false, 0, 0},
        {"showme:button/0/5760099999", false, false, 0, 0},
        {"list.htm", false, false, 0, 0},
        {"SHOWME:menu/2/40029", false, false, 0, 0},
        {"", false, false, 0, 0},
    };
    // A link is accepted only with the lower-case scheme, the kind button or menu, and exactly two
    // numbers. The cases bound them: a menu mask of 15 passes and 16 does not, and commands 0, -1
    // and 65536 are refused, as is a number too long to fit. Anything else yields no value.
    for (const auto& c : cases) {
        const auto link = ParseShowMeLink(c.href);
        ASSERT_EQ(link.has_value(), c.parsed) << c.href;
        // The fields are checked only when a link was parsed.
        if (!link) continue;
        EXPECT_EQ(link->menu, c.menu) << c.href;
        EXPECT_EQ(link->barOrMask, c.first) << c.href;
        EXPECT_EQ(link->command, c.command) << c.href;
    }
}

}  // namespace
