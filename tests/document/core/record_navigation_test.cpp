/*
 * Tests the record window's navigation rules: which breeding pages follow the fixed tabs, how a
 * genotype is decided from and split into two list choices, and how CRecordNavigator moves the
 * current animal of a CSheepDoc. The page tests run PlanAttachedPages and then ApplyPageSetChanges
 * on the same tab vector. The navigator tests pair it with CFakePort, which counts commits and
 * refreshes and can veto the pending edit from inside CommitPendingEdit. The document starts with
 * four ewes, A1 to D4 at indexes 0 to 3, and CScopedScriptedHost answers each question with a
 * scripted reply.
 */
#include "document/core/record_navigation.h"

#include <gtest/gtest.h>

#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "records/sheep.h"
#include "support/scripted_host_fixture.h"

namespace {

// The fixed tabs in the order kFixedRecordPages stores them; this is the expected tab list for an
// animal that shows neither breeding page.
std::vector<RecordPageId> Fixed() {
    return {std::begin(kFixedRecordPages), std::end(kFixedRecordPages)};
}

// Fixed tabs followed by the extra pages in the order given, matching the append-only order the
// planner is expected to keep.
std::vector<RecordPageId> With(std::initializer_list<RecordPageId> extra) {
    std::vector<RecordPageId> tabs = Fixed();
    tabs.insert(tabs.end(), extra);
    return tabs;
}

}  // namespace

// Six fixed pages in this exact order, so any reordering of kFixedRecordPages fails here first.
TEST(RecordPageSet, FixedPagesInTheirOrder) {
    EXPECT_EQ(Fixed(), (std::vector<RecordPageId>{PAGE_GENERAL, PAGE_CHARTS, PAGE_HISTORY, PAGE_PICTURE, PAGE_SIGNET,
                                                  PAGE_GENETICS}));
}

// Each step moves from the tabs of one animal to those of the next.
TEST(RecordPageSet, LambingAndTuppingComeAndGoAtTheEnd) {
    // One row per transition: the tabs shown before, the lambing and tupping flags of the next
    // animal, and the tabs expected after.
    const struct {
        std::vector<RecordPageId> before;
        bool lambing, tupping;
        std::vector<RecordPageId> after;
    } steps[] = {
        {Fixed(), true, false, With({PAGE_LAMBING})},
        {With({PAGE_LAMBING}), false, false, Fixed()},
        {Fixed(), true, true, With({PAGE_LAMBING, PAGE_TUPPING})},
        {With({PAGE_LAMBING, PAGE_TUPPING}), true, true, With({PAGE_LAMBING, PAGE_TUPPING})},
        {With({PAGE_LAMBING, PAGE_TUPPING}), false, true, With({PAGE_TUPPING})},
        // Lambing coming back goes behind Tupping: pages are appended, never re-ordered.
        {With({PAGE_TUPPING}), true, true, With({PAGE_TUPPING, PAGE_LAMBING})},
        {With({PAGE_TUPPING}), true, false, With({PAGE_LAMBING})},
        {With({PAGE_TUPPING, PAGE_LAMBING}), false, false, Fixed()},
    };
    // Each row starts from its own copy, so rows do not depend on one another even though they
    // read as a sequence.
    for (const auto& step : steps) {
        std::vector<RecordPageId> tabs = step.before;
        // The plan is made from the tabs as they stand and applied to that same vector, so each
        // row checks planning and applying together.
        ApplyPageSetChanges(tabs, PlanAttachedPages(tabs, step.lambing, step.tupping));
        EXPECT_EQ(tabs, step.after) << step.lambing << step.tupping << " from " << step.before.size() << " tabs";
    }
}

// An empty plan means the tabs already match the flags, for example Fixed with both flags off, or
// Lambing present with only lambing on.
TEST(RecordPageSet, NoChangeWhenInStep) {
    EXPECT_TRUE(PlanAttachedPages(Fixed(), false, false).empty());
    EXPECT_TRUE(PlanAttachedPages(With({PAGE_LAMBING}), true, false).empty());
}

// Rows cover both lists filled, both empty (stored as SCRAPIE_UNKNOWN), and one half filled:
// leaving the first list with only it chosen moves focus to the second, and every other
// half-filled pair is refused.
TEST(Genotype, DecisionTable) {
    const struct {
        bool leavingFirst;
        int first, second;
        GenotypeOutcome::Kind kind;
        int32_t genotype;
    } cases[] = {
        {true, 1, 4, GenotypeOutcome::Store, 0x0C},  // ARR/ARQ
        {false, 5, 5, GenotypeOutcome::Store, 45},
        {true, 0, 0, GenotypeOutcome::Store, SCRAPIE_UNKNOWN},
        {false, 0, 0, GenotypeOutcome::Store, SCRAPIE_UNKNOWN},
        {true, 2, 0, GenotypeOutcome::FocusSecond, 0},
        {true, 0, 3, GenotypeOutcome::Refuse, 0},
        {false, 2, 0, GenotypeOutcome::Refuse, 0},
        {false, 0, 3, GenotypeOutcome::Refuse, 0},
    };
    for (const auto& c : cases) {
        const GenotypeOutcome outcome = DecideGenotype(c.leavingFirst, c.first, c.second);
        EXPECT_EQ(outcome.kind, c.kind) << c.leavingFirst << c.first << c.second;
        // The genotype is only meaningful for Store; for FocusSecond and Refuse the table's 0 is
        // not checked.
        if (c.kind == GenotypeOutcome::Store) {
            EXPECT_EQ(outcome.genotype, c.genotype);
        }
    }
}

// The reverse of the Store rows: 0x0C gives back 1 and 4, 0x2D (which is 45) gives 5 and 5, and
// the unknown value gives 0 and 0; 0x37 is also expected to give 0 and 0.
TEST(Genotype, SplitsIntoListItems) {
    const struct {
        int32_t genotype;
        int first, second;
    } cases[] = {{0x0C, 1, 4}, {SCRAPIE_UNKNOWN, 0, 0}, {0x2D, 5, 5}, {0x37, 0, 0}};
    for (const auto& c : cases) {
        // Seeded with -1 so an output that SplitGenotype leaves unwritten fails the check instead
        // of matching by chance.
        int first = -1, second = -1;
        SplitGenotype(c.genotype, &first, &second);
        EXPECT_EQ(first, c.first) << c.genotype;
        EXPECT_EQ(second, c.second) << c.genotype;
    }
}

namespace {

// The window side: counts commits and refreshes; a commit can refuse the pending edit.
class CFakePort : public IRecordViewPort {
public:
    // Counts every commit; an armed refusal disarms itself and vetoes through the navigator, so
    // exactly one commit is refused per arming.
    void CommitPendingEdit() override {
        ++commits;
        if (refuseNextCommit) {
            refuseNextCommit = false;
            navigator->SetVeto();
        }
    }
    void RefreshPages() override { ++refreshes; }

    // Must be set before refuseNextCommit is armed, since the veto is sent through it; SetUp sets
    // it.
    CRecordNavigator* navigator = nullptr;
    int commits = 0;
    int refreshes = 0;
    bool refuseNextCommit = false;
};

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Four ewes in key order, none made current, so each test chooses its own starting animal.
        for (const char16_t* tattoo : {u"A1", u"B2", u"C3", u"D4"})
            ASSERT_GE(doc->AddSheep(new CSheep(tattoo, SEX_EWE, doc.Get()), false), 0);
        nav.SetDocument(doc.Get());
        port.navigator = &nav;
    }

    // Declared first, so it is constructed before and destroyed after the document and navigator
    // that may show messages through it.
    CScopedScriptedHost host;
    CRefPtr<CSheepDoc> doc = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
    CFakePort port;
    // Declared after port because members are constructed in declaration order and the navigator
    // is given the port at construction.
    CRecordNavigator nav{port, nullptr};
};

}  // namespace

// With nothing current (-1), Previous goes to the last animal, 3; every successful move commits
// once and records the index it left.
TEST_F(NavigatorTest, CommandsMoveAndPushTheHistory) {
    const struct {
        int command;
        int from, to;
    } cases[] = {
        {ID_SHEEP_PREVIOUS, -1, 3}, {ID_SHEEP_FIRST, 2, 0}, {ID_SHEEP_LAST, 0, 3},
        {ID_SHEEP_NEXT, 1, 2},      {ID_SHEEP_PREVIOUS, 2, 1},
    };
    for (const auto& c : cases) {
        doc->SelectSheepAt(c.from, false, false, nullptr);
        const int commits = port.commits;
        EXPECT_TRUE(nav.MoveByCommand(c.command)) << c.command;
        EXPECT_EQ(doc->GetCurrentIndex(), c.to) << c.command;
        EXPECT_EQ(port.commits, commits + 1);
        // A move from no current animal has nothing to record, so the history is not checked for
        // that row.
        if (c.from >= 0) {
            EXPECT_EQ(doc->GetHistory().Entries().back(), c.from) << c.command;
        }
    }
    // Past the ends nothing moves.
    doc->SelectSheepAt(3, false, false, nullptr);
    // At the last animal Next, and at the first Previous, return false and leave the current
    // animal alone.
    EXPECT_FALSE(nav.MoveByCommand(ID_SHEEP_NEXT));
    doc->SelectSheepAt(0, false, false, nullptr);
    EXPECT_FALSE(nav.MoveByCommand(ID_SHEEP_PREVIOUS));

    // Visiting 1, 2 and 3 leaves 2 as the last recorded index, so going back returns there.
    nav.MoveToSheep(1);
    nav.MoveToSheep(2);
    nav.MoveToSheep(3);
    ASSERT_TRUE(nav.GoBack());
    EXPECT_EQ(doc->GetCurrentIndex(), 2);
}

// A refused edit stops one move, by any route; the next move goes.
TEST_F(NavigatorTest, ARefusalStopsOneMoveOnly) {
    // Every way of moving is tried with the same refusal, so a route that skips the commit fails
    // this test.
    const std::function<bool()> routes[] = {
        [&] { return nav.MoveByCommand(ID_SHEEP_NEXT); },
        [&] { return nav.MoveToSheep(3); },
        [&] { return nav.GoBack(); },
        [&] { return nav.GoToSheep(u"D4", SEX_EWE); },
    };
    for (const auto& route : routes) {
        doc->SelectSheepAt(0, false, false, nullptr);
        // Starting at 0 then moving to 1 gives GoBack an entry, and gives every route a current
        // animal to stay on when refused.
        nav.MoveToSheep(1);  // something to go back to
        port.refuseNextCommit = true;
        // The refused move returns false, stays on 1 and clears the veto, so the veto cannot block
        // the next move.
        EXPECT_FALSE(route());
        EXPECT_EQ(doc->GetCurrentIndex(), 1);
        EXPECT_FALSE(nav.IsVetoed());
        // The retry lands on 2, 3 or 0 depending on the route, and each of these differs from 1.
        EXPECT_TRUE(route());
        EXPECT_NE(doc->GetCurrentIndex(), 1);
    }
    // No route reports the refusal in a message box.
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(NavigatorTest, GotoAnExistingAnimalAsksNothing) {
    doc->SelectSheepAt(0, false, false, nullptr);
    // The lookup ignores case (c3 finds C3), and for an existing animal the sex argument is not
    // used: the ewe is kept and nothing is added.
    EXPECT_TRUE(nav.GoToSheep(u"c3", SEX_RAM));
    EXPECT_EQ(doc->GetCurrentIndex(), 2);
    EXPECT_EQ(doc->GetSheepCount(), 4);
    EXPECT_EQ(doc->GetHistory().Entries().back(), 0);
}

TEST_F(NavigatorTest, GotoAnUnknownTattooOffersToCreateIt) {
    // No: nothing is made.
    host.Reply(1017, IDNO);
    // Only the first question is scripted, and the No stops before the second.
    EXPECT_FALSE(nav.GoToSheep(u"E5", SEX_RAM));
    // Yes, then the breed's format refused and not kept: nothing is made.
    host.Reply(1017, IDYES);
    // The second question is asked only after a Yes to the first; declining it leaves the flock at
    // four.
    host.Reply(114, IDNO);
    EXPECT_FALSE(nav.GoToSheep(u"E5", SEX_RAM));
    EXPECT_EQ(doc->GetSheepCount(), 4);

    // Yes and keep it: the animal is made with that sex, becomes current and is shown.
    doc->SelectSheepAt(0, false, false, nullptr);
    // Captured so the test can check the single refresh that showing the new animal causes.
    const int refreshes = port.refreshes;
    host.Reply(1017, IDYES);
    host.Reply(114, IDYES);
    EXPECT_TRUE(nav.GoToSheep(u"E5", SEX_RAM));
    ASSERT_EQ(doc->GetSheepCount(), 5);
    CSheep* made = doc->GetCurrentSheep();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTattoo(), u"E5");
    EXPECT_EQ(made->GetSex(), SEX_RAM);
    EXPECT_EQ(port.refreshes, refreshes + 1);
    EXPECT_TRUE(doc->IsModified());
    // The animal that was current when the new one was made, index 0, is what Back returns to.
    EXPECT_EQ(doc->GetHistory().Entries().back(), 0);
}

// Needs its own port because the refusal must land on the second commit, made after the Yes, while
// the first commit before the question passes.
TEST_F(NavigatorTest, ARefusalAfterTheCreateQuestionMakesNothing) {
    host.Reply(1017, IDYES);
    // The first commit passes; the edit is refused at the commit made once the user said Yes.
    struct CRefuseSecond : IRecordViewPort {
        CRecordNavigator* nav = nullptr;
        int commits = 0;
        void CommitPendingEdit() override {
            // Vetoes only on the second commit; later commits pass.
            if (++commits == 2) nav->SetVeto();
        }
        void RefreshPages() override {}
    } port2;
    // Wired the same way as the fixture: document first, then the port learns its navigator before
    // any move.
    CRecordNavigator nav2(port2, nullptr);
    nav2.SetDocument(doc.Get());
    port2.nav = &nav2;
    EXPECT_FALSE(nav2.GoToSheep(u"F6", SEX_EWE));
    EXPECT_EQ(doc->GetSheepCount(), 4);
    EXPECT_FALSE(nav2.IsVetoed());
}
