/*
 * Checks the download model that turns reader records into flock changes. It parses equivalence
 * records of EID and tattoo. A review model classes each record and keeps the user's answers in a
 * CDownloadDecisions that survives rebuilds. Control-event records are split into EID, date,
 * tattoo and values; ResolveTattoos then fills in the tattoos, and ApplyDownload carries the
 * decisions and readings into the flock. Most tests use CFakeDownloadFlock, whose animals map
 * holds an EID and sex per tattoo and whose refusal sets make adds or EID settings fail. Weight
 * tests set the Unit setting and leave it at lb for later tests.
 */
#include "wyndrace/download_model.h"

#include <gtest/gtest.h>

#include "platform/oledate.h"
#include "platform/settings.h"
#include "document/breeding/typed_weights.h"
#include "support/fake_download_flock.h"

namespace {

// Builds an equivalence record "[EA<digits>|<tattoo>]"; callers pass 22 digits, the only length
// the parser accepts. For example, Eq("0000000000000000000005", "SAME") gives
// "[EA0000000000000000000005|SAME]".
WString Eq(const char* digits, const char* tattoo) {
    return W(std::string("[EA") + digits + "|" + tattoo + "]");
}

// The digit field must be exactly 22 decimal digits; 21, 23 or a non-digit fail. A value above
// UINT64_MAX fails rather than wrapping. An empty tattoo, a further '|' or ']' in it, or no
// closing bracket also fail, while an all-digit tattoo is kept as text.
TEST(EquivalenceRecord, OnlyTheUploadsFormIsRead) {
    struct Case {
        const char16_t* record;
        bool ok;
        uint64_t eid;
        const char16_t* tattoo;
    } cases[] = {
        {u"[EA0000000000000000000042|AB123]", true, 42, u"AB123"},
        // all 22 digits count: a number above 16 digits is not cut to its last 16
        {u"[EA0012345678901234567890|X]", true, 12345678901234567890ull, u"X"},
        {u"[EA0018446744073709551615|MAX]", true, UINT64_MAX, u"MAX"},
        {u"[EA0018446744073709551616|OVER]", false, 0, nullptr},
        {u"[EA9999999999999999999999|OVER]", false, 0, nullptr},
        {u"[EA0000000000000000000042|123]", true, 42, u"123"},
        {u"]", false, 0, nullptr},
        {u"[EA0]", false, 0, nullptr},
        {u"[EA", false, 0, nullptr},
        {u"", false, 0, nullptr},
        {u"[CSEOK]", false, 0, nullptr},
        {u"[EA000000000000000000042|SHORT]", false, 0, nullptr},
        {u"[EA00000000000000000000042|LONG]", false, 0, nullptr},
        {u"[EA00000000000000000000x2|HEX]", false, 0, nullptr},
        {u"[EA0000000000000000000042|]", false, 0, nullptr},
        {u"[EA0000000000000000000042|A|B]", false, 0, nullptr},
        {u"[EA0000000000000000000042|A]B]", false, 0, nullptr},
        {u"[EA0000000000000000000042|AB", false, 0, nullptr},
        {u"[EB0000000000000000000042|AB]", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The out-parameters start as 7 and "before", so a failing case shows that the parser
        // leaves them untouched.
        uint64_t eid = 7;
        WString tattoo = u"before";
        EXPECT_EQ(ParseEquivalenceRecord(c.record, eid, tattoo), c.ok) << WToUtf8(c.record);
        if (c.ok) {
            EXPECT_EQ(eid, c.eid) << WToUtf8(c.record);
            EXPECT_EQ(tattoo, c.tattoo) << WToUtf8(c.record);
        } else {
            EXPECT_EQ(eid, 7u) << WToUtf8(c.record);
            EXPECT_EQ(tattoo, u"before") << WToUtf8(c.record);
        }
    }
}

// Fixture: SAME has EID 5, which its record repeats; NOEID has none; OTHER has 7 while its record
// says 10; NEW is not in the flock. Two unreadable lines and a [CSEOK] line sit between them, so
// the record indices are 0 to 6.
class ReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        flock.animals[u"SAME"] = {5, 0};
        flock.animals[u"NOEID"] = {0, 0};
        flock.animals[u"OTHER"] = {7, 1};
        records = {
            Eq("0000000000000000000005", "SAME"),
            Eq("0000000000000000000009", "NOEID"),
            u"]",
            Eq("0000000000000000000010", "OTHER"),
            u"[EA0]",
            Eq("0000000000000000000011", "NEW"),
            u"[CSEOK]",
        };
    }
    // Finds the row for a tattoo, or null. IndexOf turns that pointer into a row index and is only
    // meaningful when the row exists.
    const CReviewRow* Row(const char16_t* tattoo) {
        for (const CReviewRow& r : review.Rows())
            if (r.tattoo == tattoo) return &r;
        return nullptr;
    }
    size_t IndexOf(const char16_t* tattoo) { return size_t(Row(tattoo) - review.Rows().data()); }

    CFakeDownloadFlock flock;
    std::vector<WString> records;
    CDownloadDecisions decisions;
    CReviewModel review;
};

// Each row keeps the index of its record in the input. OTHER is row 2 but record 3, because the
// unreadable "]" at index 2 makes no row.
TEST_F(ReviewTest, EachRecordGetsItsKindAndGarbageIsCountedNotRead) {
    review.Build(records, flock, decisions, false);
    struct Expect {
        const char16_t* tattoo;
        int record, kind, image;
    } expect[] = {
        {u"SAME", 0, kReviewNothing, kImageNothing},
        {u"NOEID", 1, kReviewNoEid, kImageQuestion},
        {u"OTHER", 3, kReviewOtherEid, kImageQuestion},
        {u"NEW", 5, kReviewNoAnimal, kImageQuestion},
    };
    ASSERT_EQ(review.Rows().size(), std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        EXPECT_EQ(review.Rows()[i].tattoo, expect[i].tattoo);
        EXPECT_EQ(review.Rows()[i].record, expect[i].record);
        EXPECT_EQ(review.Rows()[i].kind, expect[i].kind) << i;
        EXPECT_EQ(review.Rows()[i].image, expect[i].image) << i;
        // The decisions also keep each row's kind, keyed by record index.
        EXPECT_EQ(decisions.rowKinds.at(expect[i].record), expect[i].kind);
    }
    // Three rows ask a question (NOEID, OTHER, NEW). The unreadable count of 2 is "]" and "[EA0]";
    // the [CSEOK] line makes no row and is not counted.
    EXPECT_EQ(review.OpenQuestions(), 3);
    EXPECT_EQ(review.Unreadable(), 2);

    // With the last argument true, the SAME row, which needs nothing done, is left out, leaving 3
    // rows.
    review.Build(records, flock, decisions, true);
    EXPECT_EQ(Row(u"SAME"), nullptr);
    EXPECT_EQ(review.Rows().size(), 3u);
}

TEST_F(ReviewTest, DecisionsSurviveARebuildAndOnlyConfirmedOnesAreApplied) {
    review.Build(records, flock, decisions, false);
    // NOEID's EID is accepted and OTHER's declined, which leaves only NEW's question open.
    review.AnswerEid(IndexOf(u"NOEID"), true, decisions);
    review.AnswerEid(IndexOf(u"OTHER"), false, decisions);
    EXPECT_EQ(review.OpenQuestions(), 1);
    // No answer has given NEW a sex yet, so the earlier sex reads -1.
    EXPECT_EQ(review.EarlierSex(IndexOf(u"NEW"), decisions), -1);
    // The user renames the new animal in the add-sheep dialog.
    review.AnswerNewSheep(IndexOf(u"NEW"), CNewSheep{0, 1, false}, u"NEW-1", flock, decisions);
    EXPECT_EQ(review.OpenQuestions(), 0);
    EXPECT_NE(Row(u"NEW-1"), nullptr);

    // The rebuild reads the stored answers back. NOEID becomes a row with nothing left to do,
    // shown as confirmed; the new animal appears under its new tattoo, and no creation is kept
    // under NEW.
    review.Build(records, flock, decisions, true);
    EXPECT_EQ(review.OpenQuestions(), 0);
    EXPECT_EQ(Row(u"NOEID")->image, kImageConfirmed);
    EXPECT_EQ(Row(u"NOEID")->kind, kReviewNothing);
    EXPECT_EQ(Row(u"OTHER")->image, kImageDeclined);
    ASSERT_NE(Row(u"NEW-1"), nullptr);
    EXPECT_EQ(Row(u"NEW-1")->image, kImageConfirmed);
    EXPECT_EQ(review.EarlierSex(IndexOf(u"NEW-1"), decisions), 1);
    EXPECT_EQ(decisions.sheepToCreate.count(u"NEW"), 0u);

    // NOEID gets 9 from its record, and OTHER keeps 7 because its change was declined. NEW-1 gets
    // 11 from NEW's record, although the answer carried 0, and sex 1 from the answer.
    ASSERT_TRUE(ApplyDownload(flock, decisions, {}, {}).Whole());
    EXPECT_EQ(flock.animals[u"NOEID"].eid, 9u);
    EXPECT_EQ(flock.animals[u"OTHER"].eid, 7u);
    EXPECT_EQ(flock.animals[u"NEW-1"].eid, 11u);
    EXPECT_EQ(flock.animals[u"NEW-1"].sex, 1);
    EXPECT_EQ(flock.animals.count(u"NEW"), 0u);
}

TEST_F(ReviewTest, CreatingUnderATattooTheFlockHasGivesThatAnimalTheEid) {
    review.Build(records, flock, decisions, false);
    // Naming a tattoo the flock has turns the creation into an EID mapping: nothing is queued for
    // creation, NOEID receives 11, and the flock still holds 3 animals.
    review.AnswerNewSheep(IndexOf(u"NEW"), CNewSheep{0, 0, false}, u"NOEID", flock, decisions);
    EXPECT_TRUE(decisions.sheepToCreate.empty());
    ApplyDownload(flock, decisions, {}, {});
    EXPECT_EQ(flock.animals[u"NOEID"].eid, 11u);
    EXPECT_EQ(flock.animals.size(), 3u);
}

// A second try (Back, then Next) makes no animal twice and gives the one made the EID the first try
// could not: nothing is said of an animal that is there.
TEST_F(ReviewTest, ASecondApplyGivesTheAnimalTheFirstMadeItsEid) {
    CDownloadDecisions tries;
    tries.sheepToCreate[u"MADE"] = CNewSheep{21, 1, false};
    // With the EID refused, the first apply makes MADE but reports its EID as not set. The second
    // apply, with the refusal cleared, sets only the EID on the existing animal and reports the
    // result whole.
    flock.refusedEids = {u"MADE"};
    const CApplyOutcome first = ApplyDownload(flock, tries, {}, {});
    EXPECT_TRUE(first.notMade.empty());
    EXPECT_EQ(first.eidsNotSet, std::vector<WString>{u"MADE"});
    flock.refusedEids.clear();
    const CApplyOutcome second = ApplyDownload(flock, tries, {}, {});
    EXPECT_TRUE(second.Whole());
    EXPECT_EQ(flock.animals[u"MADE"].eid, 21u);
    EXPECT_EQ(flock.animals[u"MADE"].sex, 1);
}

TEST_F(ReviewTest, ASkippedAnimalStaysSkippedAndIsNotCreated) {
    review.Build(records, flock, decisions, false);
    // A nullopt answer declines the new animal. The decline survives the rebuild, NOEID and OTHER
    // stay open, and nothing is created.
    review.AnswerNewSheep(IndexOf(u"NEW"), std::nullopt, u"NEW", flock, decisions);
    review.Build(records, flock, decisions, false);
    EXPECT_EQ(Row(u"NEW")->image, kImageDeclined);
    EXPECT_EQ(review.OpenQuestions(), 2);
    ApplyDownload(flock, decisions, {}, {});
    EXPECT_EQ(flock.animals.count(u"NEW"), 0u);
}

// Fields after the record type are the EID field, a YYYYMMDD date, an HHMMSS time, the tattoo,
// then values. The EID field "9820000000000123" is expected to read as 123 and "XXXXXXX42" as 42.
// An impossible date or time (29 Feb 2023, month 13, hour 25, "bad") leaves the event undated, but
// its tattoo is still read.
TEST(ControlEvents, FieldsDatesAndValues) {
    struct Case {
        const char* record;
        bool event;
        uint64_t eid;
        bool dated;
        int y, mo, d, h, mi, s;
        const char16_t* tattoo;
        std::vector<WString> values;
    } cases[] = {
        {"[A1|9820000000000123|20240229|101530|AB1|52.5|x]",
         true,
         123,
         true,
         2024,
         2,
         29,
         10,
         15,
         30,
         u"AB1",
         {u"52.5", u"x"}},
        {"[A1|XXXXXXX42|20240301|000000||61]", true, 42, true, 2024, 3, 1, 0, 0, 0, u"", {u"61"}},
        // the time cannot be read: the reading keeps its day at midnight
        {"[A1|XXXXXXX42|20240301|]", true, 42, true, 2024, 3, 1, 0, 0, 0, u"", {}},
        {"[A1|XXXXXXX42|20230229|101530|T]", true, 42, false, 0, 0, 0, 0, 0, 0, u"T", {}},
        {"[A1|XXXXXXX42|20241301|101530|T]", true, 42, false, 0, 0, 0, 0, 0, 0, u"T", {}},
        {"[A1|XXXXXXX42|20240301|256100|T]", true, 42, false, 0, 0, 0, 0, 0, 0, u"T", {}},
        {"[A1|XXXXXXX42|bad|101530|T]", true, 42, false, 0, 0, 0, 0, 0, 0, u"T", {}},
        {"[A1]", true, 0, false, 0, 0, 0, 0, 0, 0, u"", {}},
        {"[CSCOK]", false, 0, false, 0, 0, 0, 0, 0, 0, u"", {}},
        {"]", false, 0, false, 0, 0, 0, 0, 0, 0, u"", {}},
    };
    // Records that do not start with A, such as [CSCOK] and "]", give no event, while a bare [A1]
    // gives an event with EID 0 and no date.
    for (const Case& c : cases) {
        std::vector<CControlEvent> events = BuildControlEvents({W(c.record)});
        ASSERT_EQ(events.size(), c.event ? 1u : 0u) << c.record;
        if (!c.event) continue;
        const CControlEvent& e = events[0];
        EXPECT_EQ(e.eid, c.eid) << c.record;
        EXPECT_EQ(e.whenValid, c.dated) << c.record;
        EXPECT_EQ(e.tattoo, c.tattoo) << c.record;
        EXPECT_EQ(e.values, c.values) << c.record;
        if (c.dated) {
            COleDateTime when(e.when);
            EXPECT_EQ(when.GetYear(), c.y);
            EXPECT_EQ(when.GetMonth(), c.mo);
            EXPECT_EQ(when.GetDay(), c.d);
            EXPECT_EQ(when.GetHour(), c.h);
            EXPECT_EQ(when.GetMinute(), c.mi);
            EXPECT_EQ(when.GetSecond(), c.s);
        }
    }
    // The second record's 30 February is no date, so the first undated event is at index 1.
    EXPECT_EQ(
        FirstUndatedEvent(BuildControlEvents({u"[A|XXXXXXX1|20240101|000000]", u"[A|XXXXXXX2|20240230]"})),
        1);
}

// Each slot takes the value at the chosen index. For the values 10, 20, 30 and the map {2, -1, 0,
// 7}, the result is 30, "", 10, "": -1 and any index past the end leave the slot empty.
TEST(ControlEvents, MappingTakesTheChosenValueOrLeavesItEmpty) {
    std::vector<CControlEvent> events = BuildControlEvents(
        {u"[A|XXXXXXX1|20240101|000000|T|10|20|30]", u"[A|XXXXXXX2|20240101|000000|U|11]"});
    MapParameters(events, {2, -1, 0, 7});
    EXPECT_EQ(events[0].mapped, (std::vector<WString>{u"30", u"", u"10", u""}));
    EXPECT_EQ(events[1].mapped, (std::vector<WString>{u"", u"", u"11", u""}));
}

// KNOWN holds EID 100, while BARE and BARE2 have none. Readings builds dated events carrying only
// the given EID and tattoo.
class ResolveTest : public ::testing::Test {
protected:
    void SetUp() override {
        flock.animals[u"KNOWN"] = {100, 0};
        flock.animals[u"BARE"] = {0, 0};
        flock.animals[u"BARE2"] = {0, 1};
    }
    // Each event is marked dated, so only the EID and tattoo differ between readings.
    std::vector<CControlEvent> Readings(std::initializer_list<std::pair<uint64_t, const char16_t*>> list) {
        std::vector<CControlEvent> out;
        for (auto& [eid, tattoo] : list) {
            CControlEvent e;
            e.eid = eid;
            e.tattoo = tattoo;
            e.whenValid = true;
            out.push_back(e);
        }
        return out;
    }
    CFakeDownloadFlock flock;
    CDownloadDecisions decisions;
};

// EID 100 resolves to KNOWN without asking, and 300 already carries a tattoo. EID 200 is asked
// once although it is read twice, and both readings get BARE. EID 400 is answered with a new
// animal LAMB9 of sex 1.
TEST_F(ResolveTest, KnownTagsSilentlyAndEachUnknownTagOnce) {
    auto events = Readings({{100, u""}, {200, u""}, {200, u""}, {300, u"GIVEN"}, {400, u""}});
    std::vector<uint64_t> asked;
    bool complete =
        ResolveTattoos(events, flock, decisions, [&](uint64_t eid) -> std::optional<CEidDecision> {
            asked.push_back(eid);
            if (eid == 200) return CEidDecision{u"BARE", false, 0};
            return CEidDecision{u"LAMB9", true, 1};
        });
    EXPECT_TRUE(complete);
    EXPECT_EQ(asked, (std::vector<uint64_t>{200, 400}));
    EXPECT_EQ(events[0].tattoo, u"KNOWN");
    EXPECT_EQ(events[1].tattoo, u"BARE");
    EXPECT_EQ(events[2].tattoo, u"BARE");
    EXPECT_EQ(events[3].tattoo, u"GIVEN");
    EXPECT_EQ(events[4].tattoo, u"LAMB9");
    EXPECT_EQ(decisions.eidsToSet.at(u"BARE"), 200u);
    EXPECT_EQ(decisions.sheepToCreate.at(u"LAMB9").eid, 400u);
    EXPECT_EQ(decisions.sheepToCreate.at(u"LAMB9").sex, 1);
}

TEST_F(ResolveTest, ATagIsNeverMappedToAnAnimalThatAlreadyHasAnother) {
    auto events = Readings({{200, u""}, {300, u""}, {500, u""}});
    std::vector<std::pair<WString, uint64_t>> refusals;
    int calls = 0;
    bool complete = ResolveTattoos(
        events, flock, decisions,
        [&](uint64_t eid) -> std::optional<CEidDecision> {
            ++calls;
            if (eid == 200) return CEidDecision{u"BARE", false, 0};
            // calls is 2 only on the first ask for 300. That answer names BARE, which already
            // holds 200, so it is refused with (BARE, 200) and 300 is asked again.
            if (eid == 300 && calls == 2) return CEidDecision{u"BARE", false, 0};  // refused
            if (eid == 300) return CEidDecision{u"BARE2", false, 0};
            // The cancelled answer for 500 makes the result incomplete and leaves its tattoo
            // empty.
            return std::nullopt;  // cancelled
        },
        [&](const WString& tattoo, uint64_t other) { refusals.emplace_back(tattoo, other); });
    EXPECT_FALSE(complete);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], (std::pair<WString, uint64_t>{u"BARE", 200}));
    EXPECT_EQ(decisions.eidsToSet.at(u"BARE"), 200u);
    EXPECT_EQ(decisions.eidsToSet.at(u"BARE2"), 300u);
    EXPECT_EQ(events[2].tattoo, u"");
    // Creating under a tattoo the flock has is a mapping to that animal, refused when it has an EID.
    auto more = Readings({{600, u""}, {700, u""}});
    refusals.clear();
    // Answers are given in order. Creating KNOWN is refused because KNOWN holds 100, so 600 is
    // asked again and becomes a new NEWONE. Creating BARE3, which the flock has with no EID,
    // becomes an EID setting for 700.
    std::vector<CEidDecision> answers = {{u"KNOWN", true, 0}, {u"NEWONE", true, 0}, {u"BARE3", true, 1}};
    size_t next = 0;
    flock.animals[u"BARE3"] = {0, 0};
    EXPECT_TRUE(ResolveTattoos(
        more, flock, decisions, [&](uint64_t) { return std::optional<CEidDecision>(answers.at(next++)); },
        [&](const WString& tattoo, uint64_t other) { refusals.emplace_back(tattoo, other); }));
    EXPECT_EQ(refusals, (std::vector<std::pair<WString, uint64_t>>{{u"KNOWN", 100}}));
    EXPECT_EQ(decisions.eidsToSet.count(u"KNOWN"), 0u);
    EXPECT_EQ(decisions.sheepToCreate.at(u"NEWONE").eid, 600u);
    EXPECT_EQ(decisions.sheepToCreate.count(u"BARE3"), 0u);
    EXPECT_EQ(decisions.eidsToSet.at(u"BARE3"), 700u);
}

// The page shows a reading in the unit chosen; the reading itself never changes.
TEST(Weights, AReadingIsShownInTheUnitChosenAndKeptAsRead) {
    const struct {
        const char16_t* value;
        WeightUnit from, to;
        int decimals;
        const char16_t* shown;
    } cases[] = {
        {u"10", WeightUnit::Kg, WeightUnit::Lb, 2, u"21.20"},  {u"21.2", WeightUnit::Lb, WeightUnit::Kg, 1, u"10.0"},
        {u"42.5", WeightUnit::Kg, WeightUnit::Kg, 2, u"42.5"}, {u"42.5", WeightUnit::None, WeightUnit::Lb, 2, u"42.5"},
        {u"heavy", WeightUnit::Kg, WeightUnit::Lb, 2, u"heavy"}, {u"10", WeightUnit::Kg, WeightUnit::Lb, -1, u"21"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownReading(c.value, c.from, c.to, c.decimals), c.shown) << WToUtf8(c.value);
    // The result is the index of the first value that is not a weight, or -1 when all are weights.
    // Empty text, a negative number and "inf" do not count as weights.
    EXPECT_EQ(FirstNonWeight({u"10", u"2.5"}), -1);
    EXPECT_EQ(FirstNonWeight({u"10", u"heavy", u"12"}), 1);
    EXPECT_EQ(FirstNonWeight({u"10", u""}), 1);
    EXPECT_EQ(FirstNonWeight({u"-3"}), 0);
    EXPECT_EQ(FirstNonWeight({u"inf"}), 0);
}

// A reading is stored as the same weight typed by hand would be: in the farmer's unit, then in the
// form the flock keeps for that unit.
TEST(Weights, AReadingIsStoredAsTheSameWeightTypedByHand) {
    struct Case {
        const char16_t* userUnit;
        WeightUnit read;
        const char16_t* shown;
        const char16_t* stored;
    } const cases[] = {
        {u"kg", WeightUnit::Kg, u"50", u"50"},    {u"lb", WeightUnit::Lb, u"50.5", u"107.06"},
        {u"lb", WeightUnit::Kg, u"50", u"224.72"}, {u"kg", WeightUnit::Lb, u"106", u"50"},
        {u"kg", WeightUnit::Kg, u"n/a", u"n/a"},  {u"lb", WeightUnit::None, u"50", u"50"},
    };
    // The Unit setting is the farmer's unit. A kg reading stored for a kg farmer stays 50, a
    // non-number is kept as given, and a reading of no unit is stored as typed.
    for (const Case& c : cases) {
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", c.userUnit);
        EXPECT_EQ(WeightForFlock(c.shown, c.read), c.stored)
            << WToUtf8(c.shown) << " " << WToUtf8(c.userUnit);
    }
}

// A weight typed into the grid keeps the rule of every page that takes a typed weight: what is no
// weight is neither converted by the unit buttons nor made into a figure for the flock.
TEST(Weights, ATypedCellKeepsTheRuleOfEveryPage) {
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg");
    for (const TypedWeight& w : kTypedWeights) {
        SCOPED_TRACE(TypedWeightName(w));
        // Entries that need a decimal-comma locale are skipped when the system cannot provide one.
        // A null stored value means the text is no weight, so the check points at index 1 and the
        // text is kept as typed.
        ScopedCommaLocale locale(w.commaLocale);
        if (!locale.Ok()) continue;
        EXPECT_EQ(FirstNonWeight({u"1", w.typed}), w.stored ? -1 : 1);
        EXPECT_EQ(WeightForFlock(w.typed, WeightUnit::Kg), w.stored ? w.stored : w.typed);
    }
    // The tests after this one weigh in the default unit.
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
}

TEST(Apply, ReadingsBecomeEventsOfTheirAnimalsOnly) {
    CFakeDownloadFlock flock;
    flock.animals[u"A"] = {1, 0};
    // NOPE is refused when added, and STRANGER is not in the flock. The fifth reading's 31
    // February leaves it undated.
    flock.refusedAdds = {u"NOPE"};
    CDownloadDecisions decisions;
    decisions.sheepToCreate[u"NOPE"] = CNewSheep{9, 0, false};
    decisions.sheepToCreate[u"B"] = CNewSheep{2, 1, false};
    std::vector<CControlEvent> events = BuildControlEvents({
        u"[A|XXXXXXX1|20240105|083000|A|50|x]",
        u"[A|XXXXXXX2|20240105|083100|B|25|y]",
        u"[A|XXXXXXX9|20240105|083200|NOPE|40|z]",
        u"[A|XXXXXXX3|20240105|083300|STRANGER|41|w]",
        u"[A|XXXXXXX1|20240231|083400|A|42|v]",
    });
    MapParameters(events, {0, 1});
    CApplyControl control{u"Weighing", 0, WeightUnit::Kg};
    std::vector<WString> progress;
    const CApplyOutcome outcome =
        ApplyDownload(flock, decisions, events, control, [&](const WString& t) { progress.push_back(t); });
    // What could not be stored is told, and the reader keeps it: the refused animal, its reading,
    // and the reading of a tattoo the flock does not hold.
    EXPECT_FALSE(outcome.Whole());
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.notMade, std::vector<WString>{u"NOPE"});
    // The count of 2 is NOPE's reading and STRANGER's; the undated reading is stored neither as an
    // event nor counted here.
    EXPECT_EQ(outcome.readingsNotStored, 2u);
    const WString said = ApplyOutcomeMessage(outcome);
    EXPECT_NE(said.find(u"NOPE"), WString::npos);
    EXPECT_NE(said.find(u"2 of the readings"), WString::npos);
    EXPECT_NE(said.find(u"Nothing was erased from the reader"), WString::npos);
    // Progress is reported for each animal the apply tries to create, in tattoo order: B before
    // NOPE, although NOPE was queued first.
    EXPECT_EQ(progress, (std::vector<WString>{u"B", u"NOPE"}));
    EXPECT_EQ(flock.animals.count(u"NOPE"), 0u);
    EXPECT_EQ(flock.animals[u"B"].eid, 2u);
    ASSERT_EQ(flock.events.size(), 2u);
    EXPECT_EQ(flock.events[0].tattoo, u"A");
    EXPECT_EQ(flock.events[0].code, u"Weighing");
    // The Unit setting is lb here, so 50 kg is stored as 224.72, as in the typed-by-hand table,
    // and 25 kg as 112.36.
    EXPECT_EQ(flock.events[0].parameters, (std::vector<WString>{u"224.72", u"x"}));
    EXPECT_EQ(flock.events[0].date, COleDateTime(2024, 1, 5, 8, 30, 0).m_dt);
    EXPECT_EQ(flock.events[1].tattoo, u"B");
    EXPECT_EQ(flock.events[1].parameters, (std::vector<WString>{u"112.36", u"y"}));
}

// A reader that kept its readings hands them out again: each is added once, and a reading that
// differs in any one thing it is matched on is a reading of its own.
TEST(Apply, AReadingTheAnimalHoldsIsNotAddedAgain) {
    CFakeDownloadFlock flock;
    flock.animals[u"A"] = {1, 0};
    flock.animals[u"B"] = {2, 0};
    const double at = COleDateTime(2024, 1, 5, 8, 30, 0).m_dt;
    // Held already: the same weighing stored with another case of the code, a hair off the second.
    flock.events.push_back({u"A", at + 0.2 / 86400.0, u"WEIGHING", {u"224.72", u"x"}});
    std::vector<CControlEvent> events = BuildControlEvents({
        u"[A|XXXXXXX1|20240105|083000|A|50|x]",  // held
        u"[A|XXXXXXX1|20240105|083000|A|50|x]",  // the same reading twice in one download
        u"[A|XXXXXXX1|20240105|083001|A|50|x]",  // a second later
        u"[A|XXXXXXX1|20240105|083000|A|51|x]",  // another weight
        u"[A|XXXXXXX1|20240105|083000|A|50|y]",  // another second parameter
        u"[A|XXXXXXX2|20240105|083000|B|50|x]",  // another animal
    });
    MapParameters(events, {0, 1});
    const CApplyControl control{u"Weighing", 0, WeightUnit::Kg};
    // The first apply adds four readings. The held one matches in spite of the code's case and 0.2
    // s of difference, and the repeat within the download is added once. The second apply adds
    // nothing.
    ASSERT_TRUE(ApplyDownload(flock, {}, events, control).Whole());
    ASSERT_TRUE(ApplyDownload(flock, {}, events, control).Whole());
    std::vector<std::pair<WString, std::vector<WString>>> added;
    for (size_t i = 1; i < flock.events.size(); ++i)
        added.push_back({flock.events[i].tattoo, flock.events[i].parameters});
    EXPECT_EQ(added, (std::vector<std::pair<WString, std::vector<WString>>>{{u"A", {u"224.72", u"x"}},
                                                                            {u"A", {u"229.2144", u"x"}},
                                                                            {u"A", {u"224.72", u"y"}},
                                                                            {u"B", {u"224.72", u"x"}}}));
    // The first event added is the one read a second later, which shows that the first two
    // readings were both taken as held.
    EXPECT_EQ(flock.events[1].date, COleDateTime(2024, 1, 5, 8, 30, 1).m_dt);
    // Another event code is another reading.
    const CApplyControl other{u"Scanned", -1, WeightUnit::None};
    ASSERT_TRUE(ApplyDownload(flock, {}, {events[0]}, other).Whole());
    EXPECT_EQ(flock.events.back().code, u"Scanned");
    // Six events in all: the one held, four added and the Scanned one.
    EXPECT_EQ(flock.events.size(), 6u);
}

TEST(Apply, AStopEndsBetweenAnimals) {
    CFakeDownloadFlock flock;
    flock.animals[u"A"] = {0, 0};
    flock.animals[u"B"] = {0, 0};
    CDownloadDecisions decisions;
    decisions.eidsToSet = {{u"A", 1}, {u"B", 2}};
    // The stop callback is asked after each animal, so A gets its EID and B keeps 0.
    const CApplyOutcome outcome = ApplyDownload(flock, decisions, {}, {}, {}, [] { return true; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.Whole());
    EXPECT_EQ(flock.animals[u"A"].eid, 1u);
    EXPECT_EQ(flock.animals[u"B"].eid, 0u);
}

}  // namespace
