/*
 * Exercises CSheep: its defaults, its setters and the edit stamp they leave, the text and
 * comparison of each field id, the generic SetFieldValue, and the genotype text forms. It also
 * covers the ordered event list, whose birth, purchase, departure and re-tag events set and undo
 * dates, depart reason and ear tag, and the lookups over that list. A fixture owns the animals it
 * makes and releases them at tear-down. It runs under a scripted host that records messages and
 * wait cursors, with a fake document that records ear-tag refiling and the electronic-ID map.
 * Picture tests point the image search path at a temporary folder, and a last case adds an
 * interface map so the plug-in's add and delete hooks can be counted.
 */
#include "records/sheep.h"
#include "records/signet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fake_document.h"
#include "platform/testing/scripted_host.h"
#include "records/app_services.h"

namespace {

// A fixed day with no time part, used wherever the exact date does not matter.
const COleDateTime kDay(2003, 7, 15, 0, 0, 0);

// Gives the raw bit pattern of a double, so a NaN can be checked exactly, since NaN never equals
// itself.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

class SheepTest : public ::testing::Test {
protected:
    // Every test needs the breed library; dlerror gives the dynamic loader's reason when it is
    // missing.
    void SetUp() override { ASSERT_NE(RecordsTestBreed(), nullptr) << dlerror(); }
    void TearDown() override {
        // Each animal made by New is released once here, balancing the reference new gave it.
        for (CSheep* s : made_) s->Release();
    }
    // A null document makes a loose animal, which the tattoo test shows may change its key freely.
    CSheep* New(const char16_t* tattoo, IFlockDocument* doc = nullptr) {
        made_.push_back(new CSheep(tattoo, SEX_EWE, doc));
        return made_.back();
    }
    // Adds an event made here; the animal takes it over.
    bool Add(CSheep* s, uint32_t code, COleDateTime date, std::vector<WString> params = {}) {
        // AddEvent's result passes through: in the tests below it is true for birth, purchase and
        // departure events and false for an ordinary event of code 30.
        auto* event = new CEvent(date, code);
        event->SetParameters(std::move(params));
        return s->AddEvent(event, true);
    }
    std::vector<WString> Texts(const CSheep* s) {
        std::vector<WString> out;
        // Renders each event in list order, so a test can check the sort by text.
        for (int i = 0; i < s->GetEventCount(); ++i) out.push_back(s->GetEventAt(i)->FormatText(false));
        return out;
    }

    CFakeDocument doc_;
    CScriptedHost host_;
    // Built after host_, which it takes, so the host outlives the scope; while it lives, messages
    // and wait cursors are recorded by host_.
    CCvlHostScope scope_{host_};
    std::vector<CSheep*> made_;
};

TEST_F(SheepTest, NewAnimalDefaults) {
    // Taken before construction, so the creation stamp must fall between this and the clock read
    // in the check.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    CSheep* s = New(u"A1");
    EXPECT_EQ(s->GetTattoo(), u"A1");
    EXPECT_EQ(s->GetDepartReason(), DEPART_NONE);
    EXPECT_EQ(s->GetGeneticScrapie(), SCRAPIE_UNKNOWN);
    EXPECT_EQ(s->GetSex(), SEX_EWE);
    EXPECT_EQ(s->GetFlags(), 0u);
    EXPECT_EQ(s->GetOneOf(), 0);
    EXPECT_EQ(s->GetElectronicID(), 0u);
    for (int f = 0; f < FIG_COUNT; ++f) {
        EXPECT_TRUE(std::isnan(s->GetFigure(SignetFigure(f))));
        // Any NaN would pass isnan; this also fixes the exact bits an unentered figure holds.
        EXPECT_EQ(Bits(s->GetFigure(SignetFigure(f))), 0xFFF8000000000000ull);  // what files hold
    }
    EXPECT_EQ(s->GetDateofBirth().GetStatus(), COleDateTime::null);
    EXPECT_EQ(s->GetDateofPurchase().GetStatus(), COleDateTime::null);
    EXPECT_EQ(s->GetDateofDepart().GetStatus(), COleDateTime::null);
    EXPECT_TRUE(before <= s->GetEdited() && s->GetEdited() <= COleDateTime::GetCurrentTime());
}

TEST_F(SheepTest, SettersStampLocalTimeButFlagsDoNot) {
    CSheep* s = New(u"A1");
    const COleDateTime old(2000, 1, 1, 0, 0, 0);
    // Every setter here must restamp; each runs after the stamp is pushed back to 2000, so the
    // change can be seen.
    const std::function<void()> setters[] = {
        [&] { s->SetName(u"n"); },         [&] { s->SetSex(SEX_RAM); },
        [&] { s->SetOneOf(2); },           [&] { s->SetEartagColour(u"Red"); },
        [&] { s->SetEartagNumber(u"1"); }, [&] { s->SetSire(u"S"); },
        [&] { s->SetDam(u"D"); },          [&] { s->SetComments(u"c"); },
        [&] { s->SetFigure(FIG_AWT, 1); }, [&] { s->SetGeneticScrapie(9); },
        [&] { s->SetElectronicID(5); },
    };
    for (const auto& set : setters) {
        s->SetEdited(old);
        const COleDateTime before = COleDateTime::GetCurrentTime();
        set();
        EXPECT_TRUE(before <= s->GetEdited() && s->GetEdited() <= COleDateTime::GetCurrentTime());
    }
    s->SetEdited(old);
    // SetFlags changes the animal but must leave the edit stamp as it was.
    s->SetFlags(3);
    EXPECT_EQ(s->GetEdited(), old);
    // The event stamps are UTC, three hours after local time here.
    s->SetEditedNow();
    // A tolerance of 0.01 hours, 36 seconds, allows for the time between the two clock reads.
    EXPECT_NEAR((s->GetEdited() - COleDateTime::GetCurrentTime()).GetTotalHours(), 3.0, 0.01);
}

TEST_F(SheepTest, EarTagAndEidSettersRefileInTheDocument) {
    CSheep* s = New(u"A1", &doc_);
    s->SetEartagColour(u"Red");
    s->SetEartagNumber(u"12");
    // The fake document logs each refile as colour|number: the colour alone refiles with an empty
    // number, then the number refiles again.
    EXPECT_EQ(doc_.refiled, (std::vector<WString>{u"Red|", u"Red|12"}));
    EXPECT_EQ(s->GetEartagColour(), u"Red");
    EXPECT_EQ(s->GetEartagNumber(), u"12");
    s->SetElectronicID(7);
    s->SetElectronicID(8);
    // The second EID replaces the first in the map, so 7 is gone and only 8 names A1.
    EXPECT_EQ(doc_.eids, (std::map<uint64_t, WString>{{8, u"A1"}}));
}

TEST_F(SheepTest, FieldTextOfEveryId) {
    CSheep* s = New(u"A1");
    s->SetEartagNumber(u"12");
    s->SetEartagColour(u"Red");
    s->SetSire(u"S1");
    s->SetDam(u"D1");
    s->SetName(u"Dolly");
    s->SetComments(u"quiet");
    s->SetOneOf(2);
    s->SetGeneticScrapie(12);
    // Fifteen digits; the field text pads the EID to sixteen with a leading zero, as id 29
    // expects.
    s->SetElectronicID(982000123456789ull);
    // Flag fields start at id 31 for bit 0, so bit 2 is id 33, the only Yes below.
    s->SetFlag(2, true);
    const COleDateTime dob = kDay;
    s->SetFieldValue(SF_DATE_OF_BIRTH, &dob);
    COleDateTime bad = kDay;
    // An invalid date prints the fixed text Invalid DateTime, where a null date prints nothing.
    bad.SetStatus(COleDateTime::invalid);
    s->SetFieldValue(SF_DATE_OF_DEPART, &bad);
    const int32_t sold = DEPART_SOLD;
    s->SetFieldValue(SF_DEPART_REASON, &sold);
    // Each figure gets its index plus 0.125, printed with two decimals as .12; ids 16 to 28 are
    // not in figure order, as 18 showing 7.12 shows.
    for (int f = 0; f < FIG_COUNT; ++f) s->SetFigure(SignetFigure(f), f + 0.125);
    // Figure 3 becomes not-entered, so its 3.12 is absent and id 21 shows empty.
    s->SetFigure(FIG_MATURE_EBV, NotEnteredDouble());

    const std::pair<unsigned, WString> expected[] = {
        {0, u""},
        {1, u"A1"},
        {2, u"12"},
        {3, u"Red"},
        {4, kDay.Format("%x")},
        {5, u""},
        {6, u"Invalid DateTime"},
        {7, u"Sold"},
        {8, u"Ewe"},
        {9, u"2"},
        {10, u"S1"},
        {11, u"D1"},
        {12, u"Dolly"},
        {13, u""},
        {14, u""},
        {15, u"quiet"},
        {16, u"0.12"},
        {17, u"1.12"},
        {18, u"7.12"},  // FatDepthEBV
        {19, u"2.12"},
        {20, u"4.12"},
        {21, u""},
        {22, u"5.12"},
        {23, u"6.12"},
        {24, u"8.12"},
        {25, u"10.12"},
        {26, u"9.12"},
        {27, u"11.12"},
        {28, u"12.12"},
        {29, u"0982000123456789"},
        {30, u"ARR/ARQ"},
        {31, u"No"},
        {32, u"No"},
        {33, u"Yes"},
        {38, u"No"},
        {39, u""},
        {1000, u""},
    };
    // Compared as UTF-8 so a failure prints readable text.
    for (const auto& [id, text] : expected) EXPECT_EQ(WToUtf8(s->GetFieldText(id)), WToUtf8(text)) << id;

    s->SetSex(SEX_RAM);
    EXPECT_EQ(s->GetFieldText(SF_SEX), u"Ram");
    // A sex code other than ewe or ram gives empty text, not a number.
    s->SetSex(7);
    EXPECT_EQ(s->GetFieldText(SF_SEX), u"");
    s->SetElectronicID(5);
    EXPECT_EQ(s->GetFieldText(SF_ELECTRONIC_ID), u"0000000000000005");
    // An EID of zero means none and shows empty; a non-zero one is padded to sixteen digits.
    s->SetElectronicID(0);
    EXPECT_EQ(s->GetFieldText(SF_ELECTRONIC_ID), u"");
    s->SetOneOf(0);
    EXPECT_EQ(s->GetFieldText(SF_ONE_OF), u"");
    const int32_t odd = 9;
    // A depart reason outside the known ones shows empty.
    s->SetFieldValue(SF_DEPART_REASON, &odd);
    EXPECT_EQ(s->GetFieldText(SF_DEPART_REASON), u"");
}

// Each case checks the sign of one comparison, that descending negates it, and that swapping the
// two animals negates it too.
TEST_F(SheepTest, CompareFieldByKind) {
    CSheep* a = New(u"apple");
    CSheep* b = New(u"Banana");
    a->SetName(u"zed");
    b->SetName(u"Zed");
    a->SetSex(SEX_RAM);
    a->SetElectronicID(2);
    // ~0ull is the largest 64-bit value; it sorts after 2 only when EIDs compare unsigned, since
    // as signed it would be -1.
    b->SetElectronicID(~0ull);
    const COleDateTime dob = kDay;
    b->SetFieldValue(SF_DATE_OF_BIRTH, &dob);  // a's stays null
    a->SetFigure(FIG_LEAN_INDEX, 3.0);
    b->SetFigure(FIG_LEAN_INDEX, -1.0);
    b->SetFigure(FIG_AWT, 1.0);  // a's AWT is missing
    // Only a has bit 0, so field 31 puts a after b while the other flag fields tie.
    a->SetFlag(0, true);
    // Case 8 gives 1 because a is a ram against b's ewe, so the ram's sex code is the greater.
    const struct {
        unsigned id;
        int expected;
    } cases[] = {
        {0, -1},                     // the key, without regard to case
        {1, -1}, {12, 0},            // names equal but for case
        {4, -1},                     // a null date first
        {5, 0},                      // two null dates
        {8, 1},  {9, 0},  {29, -1},  // EIDs as unsigned numbers
        {16, 1}, {28, 1},            // a missing figure after an entered one
        {17, 0},                     // two missing figures
        {13, 0}, {14, 0}, {31, 1},   // a set flag after a clear one
        {32, 0}, {39, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a->CompareField(b, c.id, true), c.expected) << c.id;
        EXPECT_EQ(a->CompareField(b, c.id, false), -c.expected) << c.id;
        EXPECT_EQ(b->CompareField(a, c.id, true), -c.expected) << c.id;  // the order is consistent
    }
}

// Genotypes order by ScrapieRank, not by code: the tabled genotypes first, then unknown, then
// codes outside the table.
TEST_F(SheepTest, SortingByGenotype) {
    CSheep* arr = New(u"1");
    CSheep* vrq = New(u"2");
    CSheep* unknown = New(u"3");
    CSheep* same = New(u"4");
    CSheep* odd = New(u"5");
    arr->ParseScrapie(u"ARR/ARR");
    vrq->ParseScrapie(u"VRQ/VRQ");
    // Lower-case text parses to the same code, so the two compare equal.
    same->ParseScrapie(u"arr/arr");
    odd->SetGeneticScrapie(1);  // not a genotype of the table: after unknown
    EXPECT_EQ(arr->CompareField(vrq, SF_GENETIC_SCRAPIE, true), -1);
    EXPECT_EQ(vrq->CompareField(unknown, SF_GENETIC_SCRAPIE, true), -1);
    EXPECT_EQ(arr->CompareField(same, SF_GENETIC_SCRAPIE, true), 0);
    EXPECT_EQ(unknown->CompareField(odd, SF_GENETIC_SCRAPIE, true), -1);
    // Descending only flips the sign: ARR against unknown gives 1.
    EXPECT_EQ(arr->CompareField(unknown, SF_GENETIC_SCRAPIE, false), 1);
    // Codes 35 and 34 are neighbours as numbers yet get ranks 4 and 5.
    EXPECT_EQ(ScrapieRank(35), 4);
    EXPECT_EQ(ScrapieRank(34), 5);
}

// Each parse starts from code 9, so a refused text can be seen to leave the code unchanged.
TEST_F(SheepTest, ScrapieTextForms) {
    const struct {
        const char16_t* text;
        bool accepted;
        int32_t code;  // after the parse, starting from 9
    } cases[] = {
        {u"arr/arq", true, 12}, {u"ARQ/ARH", true, 35}, {u"XYZ/ABC", true, 127}, {u"", true, 127},
        {u"ARR/XYZ", false, 9}, {u"ARRARQ", false, 9},  {u"AR/ARQ", false, 9},   {u"VRQ/AHQ/x", true, 42},
    };
    // An empty text and a pair of unknown alleles are both taken as 127, which formats as empty. A
    // known allele beside an unknown one, a missing slash or a two-letter allele is refused, while
    // VRQ/AHQ/x is still taken as 42.
    for (const auto& c : cases) {
        CSheep* s = New(u"A");
        s->SetGeneticScrapie(9);
        EXPECT_EQ(s->ParseScrapie(c.text), c.accepted) << WToUtf8(c.text);
        EXPECT_EQ(s->GetGeneticScrapie(), c.code) << WToUtf8(c.text);
    }
    CSheep* s = New(u"A");
    s->SetGeneticScrapie(12);
    EXPECT_EQ(s->FormatScrapie(), u"ARR/ARQ");
    // (1 << 3) | 6 is 14: the bits above the low three hold the first allele, here 1, which prints
    // as ARR.
    s->SetGeneticScrapie((1 << 3) | 6);  // an allele outside 1..5 gives an empty half
    EXPECT_EQ(s->FormatScrapie(), u"ARR/");
    s->SetGeneticScrapie(127);
    EXPECT_EQ(s->FormatScrapie(), u"");
    WString text;
    // Allele 6 has no text, matching the empty half above.
    EXPECT_FALSE(ScrapieAlleleToText(6, text));
    EXPECT_EQ(ScrapieAlleleFromText(u"vrq"), 5);
    // A two-letter prefix matches no allele and gives 0.
    EXPECT_EQ(ScrapieAlleleFromText(u"VR"), 0);
}

// Each case resets the stamp, then checks that SetFieldValue's result and the restamp agree: both
// only for a value that really differs.
TEST_F(SheepTest, SetFieldValueChangesOnlyRealChanges) {
    CSheep* s = New(u"A1");
    const COleDateTime old(2000, 1, 1, 0, 0, 0);
    const WString name = u"Dolly", name2 = u"dolly";
    const COleDateTime date = kDay, null = COleDateTime::Null();
    COleDateTime invalid = kDay;
    invalid.SetStatus(COleDateTime::invalid);
    // NaN never equals NaN in C++, so the setter must take two not-entered values as the same to
    // report no change.
    const double nan = NotEnteredDouble(), one = 1.0;
    // on is 5, not 1: any non-zero value sets the flag bit.
    const int32_t two = 2, zero = 0, on = 5;
    struct Case {
        const char* what;
        unsigned id;
        const void* value;
        bool changed;
    } cases[] = {
        {"new name", SF_NAME, &name, true},
        {"same name", SF_NAME, &name, false},
        {"name differing in case", SF_NAME, &name2, true},
        {"two null dates", SF_DATE_OF_BIRTH, &null, false},
        {"null to a date", SF_DATE_OF_BIRTH, &date, true},
        {"same date", SF_DATE_OF_BIRTH, &date, false},
        {"invalid date", SF_DATE_OF_PURCHASE, &invalid, true},
        {"two invalid dates always differ", SF_DATE_OF_PURCHASE, &invalid, true},
        {"NaN on NaN", SF_AWT, &nan, false},
        {"1.0 on NaN", SF_AWT, &one, true},
        {"1.0 on 1.0", SF_AWT, &one, false},
        {"OneOf", SF_ONE_OF, &two, true},
        {"OneOf again", SF_ONE_OF, &two, false},
        {"genotype", SF_GENETIC_SCRAPIE, &two, true},
        {"flag bit 2 set", 33, &on, true},
        {"flag bit 2 set again", 33, &on, false},
        {"flag bit 3 clear", 34, &zero, false},
        {"key only id", SF_KEY, &name, false},
        {"id 13", 13, &name, false},
        {"id 14", 14, &name, false},
        {"id 39", 39, &two, false},
    };
    for (const Case& c : cases) {
        s->SetEdited(old);
        EXPECT_EQ(s->SetFieldValue(c.id, c.value), c.changed) << c.what;
        EXPECT_EQ(s->GetEdited() != old, c.changed) << c.what;
    }
    EXPECT_EQ(s->GetFlags(), 4u);  // only bit 2
    // A name differing only in case counts as a change, so the last one stands.
    EXPECT_EQ(s->GetName(), u"dolly");
    EXPECT_EQ(s->GetFigure(FIG_AWT), 1.0);
    EXPECT_EQ(s->GetGeneticScrapie(), 2);
}

// Assigning an EID goes through the document's map, which maps each EID to the tattoo that holds
// it.
TEST_F(SheepTest, SetFieldValueKeepsTheEidMapInStep) {
    CSheep* s = New(u"A1", &doc_);
    const COleDateTime old(2000, 1, 1, 0, 0, 0);
    const uint64_t first = 11, second = 12, taken = 99, none = 0;
    // B7 already holds 99 in the document's map.
    doc_.eids[taken] = u"B7";

    EXPECT_TRUE(s->SetFieldValue(SF_ELECTRONIC_ID, &first));
    EXPECT_EQ(doc_.eids[first], u"A1");

    s->SetEdited(old);
    EXPECT_TRUE(s->SetFieldValue(SF_ELECTRONIC_ID, &first));  // the same EID: TRUE, no stamp
    EXPECT_EQ(s->GetEdited(), old);

    EXPECT_TRUE(s->SetFieldValue(SF_ELECTRONIC_ID, &second));
    EXPECT_EQ(doc_.eids, (std::map<uint64_t, WString>{{second, u"A1"}, {taken, u"B7"}}));

    s->SetEdited(old);
    // A taken EID is refused: the animal keeps 12, gets no stamp, and the host shows one OK
    // message naming the holder.
    EXPECT_FALSE(s->SetFieldValue(SF_ELECTRONIC_ID, &taken));
    EXPECT_EQ(s->GetElectronicID(), second);
    EXPECT_EQ(s->GetEdited(), old);
    EXPECT_EQ(doc_.eids[taken], u"B7");
    ASSERT_EQ(host_.Messages().size(), 1u);
    const CvlMessage& m = host_.Messages()[0];
    EXPECT_EQ(m.text, u"This electronic ID is already in use by B7");
    EXPECT_EQ(m.type, MB_OK);
    EXPECT_EQ(m.helpId, 0x30028u);

    // Zero clears the EID and removes this animal's entry from the map, leaving B7's.
    EXPECT_TRUE(s->SetFieldValue(SF_ELECTRONIC_ID, &none));
    EXPECT_EQ(doc_.eids, (std::map<uint64_t, WString>{{taken, u"B7"}}));
}

// The generic setter leaves the same refile trail as the named setters.
TEST_F(SheepTest, SetFieldValueRefilesTheEarTag) {
    CSheep* s = New(u"A1", &doc_);
    const WString red = u"Red", twelve = u"12";
    EXPECT_TRUE(s->SetFieldValue(SF_EARTAG_COLOUR, &red));
    EXPECT_TRUE(s->SetFieldValue(SF_EARTAG_NUMBER, &twelve));
    // A number equal to the current one is no change, so there is no third refile.
    EXPECT_FALSE(s->SetFieldValue(SF_EARTAG_NUMBER, &twelve));
    EXPECT_EQ(doc_.refiled, (std::vector<WString>{u"Red|", u"Red|12"}));
    // Colour, number and the bracketed tattoo are joined by tabs; a blank part shows as a dash.
    EXPECT_EQ(s->GetTagDescription(), u"Red\t12\t(A1)");
    EXPECT_EQ(New(u"B2")->GetTagDescription(), u"-\t-\t(B2)");
}

// In a document the tattoo is the key, so it may change only in case.
TEST_F(SheepTest, TattooOfAnAnimalInADocumentKeepsItsKey) {
    CSheep* inDoc = New(u"A1", &doc_);
    const WString other = u"B7", sameKey = u"a1";
    EXPECT_FALSE(inDoc->SetFieldValue(SF_TATTOO, &other));
    EXPECT_EQ(inDoc->GetTattoo(), u"A1");
    EXPECT_TRUE(inDoc->SetFieldValue(SF_TATTOO, &sameKey));  // same key, other case
    CSheep* loose = New(u"A1");
    // A loose animal has no key to keep, so any tattoo is taken.
    EXPECT_TRUE(loose->SetFieldValue(SF_TATTOO, &other));
    EXPECT_EQ(loose->GetTattoo(), u"B7");
}

// Events sort by date, then by text; an equal one goes after those already there, and undated
// events go last.
TEST_F(SheepTest, EventsKeepDateThenTextOrder) {
    CSheep* s = New(u"A1", &doc_);
    const COleDateTime d1(2003, 1, 1, 0, 0, 0), d2(2003, 2, 1, 0, 0, 0);
    // Held through a reference, so this object can be found by address once the others arrive.
    auto first = MakeRef<CEvent>(d2, 30, u"b", u"x");
    s->AddEvent(first, true);
    Add(s, 30, d1, {u"z", u"x"});
    Add(s, 30, d2, {u"a", u"x"});                    // same date: by text
    Add(s, 30, d2, {u"b", u"x"});                    // equal to one there: after it
    Add(s, 30, COleDateTime::Null(), {u"n", u"x"});  // after every dated event
    EXPECT_EQ(Texts(s),
              (std::vector<WString>{u"Treated with z for x", u"Treated with a for x", u"Treated with b for x",
                                    u"Treated with b for x", u"Treated with n for x"}));
    EXPECT_EQ(s->GetEventAt(2), first);  // the later equal event went after it
    // Behind an undated last event, an earlier dated one still goes before the dated events.
    Add(s, 30, COleDateTime(2002, 6, 1, 0, 0, 0), {u"e", u"x"});
    EXPECT_EQ(Texts(s), (std::vector<WString>{u"Treated with e for x", u"Treated with z for x", u"Treated with a for x",
                                              u"Treated with b for x", u"Treated with b for x", u"Treated with n for x"}));
    // Each stored event reports this animal as its owner.
    for (int i = 0; i < s->GetEventCount(); ++i) EXPECT_EQ(s->GetEventAt(i)->GetOwner(), s);
    // An index one past the end, or a negative one, throws rather than returning null.
    EXPECT_THROW(s->GetEventAt(6), COleException);
    EXPECT_THROW(s->GetEventAt(-1), COleException);
}

// Birth, purchase and the three departures set the matching date, and removing the event clears it
// again.
TEST_F(SheepTest, SystemEventsSetAndUndoTheDates) {
    CSheep* s = New(u"A1", &doc_);
    const COleDateTime born(2003, 3, 1, 0, 0, 0), bought(2003, 5, 1, 0, 0, 0), gone(2004, 5, 1, 0, 0, 0);
    EXPECT_TRUE(Add(s, EVENT_BORN, born));
    EXPECT_TRUE(Add(s, EVENT_PURCHASED, bought, {u"K1"}));
    // Code 30, an ordinary event with two parameters, returns false.
    EXPECT_FALSE(Add(s, 30, bought, {u"a", u"b"}));
    EXPECT_EQ(s->GetDateofBirth(), born);
    EXPECT_EQ(s->GetDateofPurchase(), bought);

    const struct {
        uint32_t code;
        int32_t reason;
    } departures[] = {{EVENT_SOLD, DEPART_SOLD}, {EVENT_DIED, DEPART_DIED}, {EVENT_KILLED, DEPART_KILLED}};
    for (const auto& d : departures) {
        EXPECT_TRUE(Add(s, d.code, gone, {u"K1"}));
        EXPECT_EQ(s->GetDateofDepart(), gone);
        EXPECT_EQ(s->GetDepartReason(), d.reason);
        // The departure has the latest date, so it sits last.
        s->RemoveEventAt(s->GetEventCount() - 1, true);
        EXPECT_EQ(s->GetDateofDepart().GetStatus(), COleDateTime::null);
        EXPECT_EQ(s->GetDepartReason(), DEPART_NONE);
    }
    s->RemoveEventAt(0, true);  // the birth
    EXPECT_EQ(s->GetDateofBirth().GetStatus(), COleDateTime::null);
    int pos = 0;
    // FindEvent leaves pos one past the match, so the match is at pos - 1.
    s->RemoveEventAt(s->FindEvent(pos, EVENT_PURCHASED, nullptr, nullptr) ? pos - 1 : 0, true);
    EXPECT_EQ(s->GetDateofPurchase().GetStatus(), COleDateTime::null);
    // Only the code-30 event is left.
    EXPECT_EQ(s->GetEventCount(), 1);
}

// A re-tag's two parameters become the ear tag, and the document is told each time.
TEST_F(SheepTest, RetagEventsRefileAndUndo) {
    CSheep* s = New(u"A1", &doc_);
    const COleDateTime d1(2003, 1, 1, 0, 0, 0), d2(2004, 1, 1, 0, 0, 0), d3(2005, 1, 1, 0, 0, 0);
    Add(s, EVENT_RETAG, d1, {u"Red", u"1"});
    Add(s, EVENT_RETAG, d2, {u"Blue", u"2"});
    EXPECT_EQ(s->GetEartagColour(), u"Blue");
    EXPECT_EQ(doc_.refiled.back(), u"Blue|2");

    // A re-tag that did not give the current tag changes nothing when it goes.
    Add(s, EVENT_RETAG, d3, {u"Green", u"3"});
    // A tag stored straight on the animal is one no re-tag gave.
    s->StoreEarTag(u"White", u"9");
    s->RemoveEventAt(2, true);
    EXPECT_EQ(s->GetEartagColour(), u"White");
    // Puts back the second re-tag's tag, so removing that re-tag below is taken as undoing the
    // current tag.
    s->StoreEarTag(u"Blue", u"2");

    // Removing the current tag's re-tag goes back to the previous one, then to no tag.
    s->RemoveEventAt(1, true);
    EXPECT_EQ(s->GetEartagColour(), u"Red");
    EXPECT_EQ(s->GetEartagNumber(), u"1");
    s->RemoveEventAt(0, true);
    EXPECT_EQ(s->GetEartagColour(), u"");
    EXPECT_EQ(s->GetEartagNumber(), u"");
    // With no re-tag left, the tag is refiled empty, logged as a bare bar.
    EXPECT_EQ(doc_.refiled.back(), u"|");
}

// A re-tag needs both colour and number; with colour only, CanTakeEvent refuses it and every add
// path throws.
TEST_F(SheepTest, RetagWithoutColourAndNumberIsRefusedBeforeItReachesTheAnimal) {
    CSheep* s = New(u"A1", &doc_);
    s->StoreEarTag(u"Red", u"1");
    const COleDateTime old(2000, 1, 1, 0, 0, 0);
    s->SetEdited(old);
    CRefPtr<CEvent> shortTag = MakeRef<CEvent>(kDay, EVENT_RETAG, u"Blue");
    WString why;
    // CanTakeEvent is static and fills why with the reason.
    EXPECT_FALSE(CSheep::CanTakeEvent(*shortTag, &why));
    EXPECT_FALSE(why.empty());
    // AddEvent throws a dispatch exception carrying E_INVALIDARG and the same text CanTakeEvent
    // gave.
    try {
        s->AddEvent(shortTag.Get(), true);
        ADD_FAILURE() << "a re-tag without its number was taken";
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_scError, E_INVALIDARG);
        EXPECT_EQ(e.m_strDescription, why);
    }
    EXPECT_THROW(s->InsertEventAt(0, shortTag.Get(), true), COleDispatchException);
    EXPECT_EQ(s->GetEventCount(), 0);
    EXPECT_EQ(s->GetEartagColour(), u"Red");
    // The stamp stays at 2000: a refused event is no edit.
    EXPECT_EQ(s->GetEdited(), old);
    EXPECT_TRUE(doc_.refiled.empty());

    // Replacing with such an event keeps the old one.
    Add(s, EVENT_BORN, kDay);
    EXPECT_THROW(s->ReplaceEventAt(0, shortTag), COleDispatchException);
    EXPECT_EQ(s->GetEventCount(), 1);
    EXPECT_EQ(s->GetEventAt(0)->GetCode(), EVENT_BORN);
}

// An undo looks for the re-tag that gave the current tag, and a re-tag with too few parameters
// never counts as having given it.
TEST_F(SheepTest, ShortRetagAlreadyInTheListIsPassedOverWhenUndoing) {
    CSheep* s = New(u"A1", &doc_);
    Add(s, EVENT_RETAG, COleDateTime(2003, 1, 1, 0, 0, 0), {u"Red", u"1"});
    Add(s, EVENT_RETAG, COleDateTime(2004, 1, 1, 0, 0, 0), {u"Blue", u"2"});
    // As an old file may hold it: cut the first re-tag's parameters behind the animal's back.
    s->GetEventAt(0)->SetParameters({u"Red"});
    // Removing Blue's re-tag falls back to the earlier one, which is now short, so the tag becomes
    // empty.
    s->RemoveEventAt(1, true);
    EXPECT_EQ(s->GetEartagColour(), u"");
    s->StoreEarTag(u"Red", u"");
    s->RemoveEventAt(0, true);  // does not match a tag it never gave
    EXPECT_EQ(s->GetEartagColour(), u"Red");
}

// Replacing or removing an event cuts the old object from its animal while a client still holds
// it.
TEST_F(SheepTest, ReplaceAndRemoveReleaseTheOldEvent) {
    CSheep* s = New(u"A1", &doc_);
    Add(s, EVENT_BORN, kDay);
    // The client's reference keeps the object alive after the animal lets go.
    CRefPtr<CEvent> held(s->GetEventAt(0));  // a client still holding the event
    auto replacement = MakeRef<CEvent>(COleDateTime(2003, 1, 1, 0, 0, 0), EVENT_BORN);
    s->ReplaceEventAt(0, replacement);
    EXPECT_EQ(s->GetEventAt(0), replacement);
    EXPECT_EQ(s->GetDateofBirth(), COleDateTime(2003, 1, 1, 0, 0, 0));
    EXPECT_EQ(held->GetOwner(), nullptr);
    EXPECT_TRUE(held->IsDetached());
    // Only the client's reference remains.
    EXPECT_EQ(held->GetRefCount(), 1u);
    EXPECT_EQ(held->GetDate(), kDay);  // it keeps what it was

    // Replacing an event with itself puts it back in order.
    replacement->SetDate(COleDateTime(2002, 1, 1, 0, 0, 0));
    s->ReplaceEventAt(0, replacement);
    EXPECT_EQ(s->GetEventAt(0), replacement);
    EXPECT_FALSE(replacement->IsDetached());
    EXPECT_EQ(replacement->GetRefCount(), 1u);  // the animal holds no reference of its own

    // Removing without deleting leaves the event with its object, to be added again.
    s->RemoveEventAt(0, false);
    EXPECT_EQ(s->GetEventCount(), 0);
    EXPECT_EQ(replacement->GetDate(), COleDateTime(2002, 1, 1, 0, 0, 0));
    EXPECT_FALSE(replacement->IsDetached());
    s->AddEvent(replacement, false);
    EXPECT_EQ(s->GetEventAt(0), replacement);
    replacement.Reset();
    s->RemoveEventAt(0, true);
    // The list is now empty, so a second removal at 0 throws.
    EXPECT_THROW(s->RemoveEventAt(0, true), COleException);
}

// An event's object is made when asked for, is the same one while held, follows its event as
// others come and go, and lets the animal keep the event once it is let go.
TEST_F(SheepTest, AnEventsObjectIsTheSameWhileHeldAndFollowsItsEvent) {
    CSheep* s = New(u"A1", &doc_);
    Add(s, EVENT_WEIGHED, COleDateTime(2003, 3, 1, 0, 0, 0), {u"30"});
    Add(s, EVENT_WEIGHED, COleDateTime(2003, 5, 1, 0, 0, 0), {u"50"});
    CRefPtr<CEvent> may = s->GetEventAt(1);
    EXPECT_EQ(s->GetEventAt(1), may);
    EXPECT_NE(s->GetEventAt(0), may);
    // An earlier event comes, then the first one goes: the object keeps to May's weighing.
    Add(s, EVENT_WEIGHED, COleDateTime(2003, 1, 1, 0, 0, 0), {u"10"});
    EXPECT_EQ(s->GetEventAt(2), may);
    s->RemoveEventAt(0, true);
    EXPECT_EQ(s->GetEventAt(1), may);
    // Through the object the animal's event changes.
    may->SetParameters({u"55"});
    // GetEventValue reads the stored value, which shows the change made through the object.
    EXPECT_EQ(s->GetEventValue(1).GetParameter(0), u"55");
    // An object let go leaves the event with the animal.
    s->GetEventAt(0)->SetParameters({u"33"});
    EXPECT_EQ(s->GetEventValue(0).GetParameter(0), u"33");
    EXPECT_EQ(s->GetEventAt(0)->GetParameter(0), u"33");

    // The animal going, a held object keeps the event's value, cut from it.
    auto other = MakeRef<CSheep>(u"B1", SEX_EWE, &doc_);
    other->AddEvent(new CEvent(kDay, EVENT_WEIGHED, u"7"), false);
    CRefPtr<CEvent> kept = other->GetEventAt(0);
    // Dropping the only reference ends the animal; the held event object keeps the value it had.
    other.Reset();
    EXPECT_TRUE(kept->IsDetached());
    EXPECT_EQ(kept->GetOwner(), nullptr);
    EXPECT_EQ(kept->GetParameter(0), u"7");
}

// An event object that is not among its animal's events either holds that animal or is cut from
// it: whoever holds only the object still reads through a live animal, and the hold goes once the
// object stands for an event again or ends.
TEST_F(SheepTest, AnEventApartFromItsAnimalHoldsIt) {
    // Three ways an event object comes to be outside its animal's list.
    struct Case {
        const char* name;
        std::function<CRefPtr<CEvent>(CSheep*)> takeApart;
    };
    const Case cases[] = {
        {"removed without deleting",
         [](CSheep* s) {
             CRefPtr<CEvent> event = s->GetEventAt(0);
             s->RemoveEventAt(0, false);
             return event;
         }},
        {"a new event given the animal",
         [](CSheep* s) {
             auto event = MakeRef<CEvent>(kDay, EVENT_WEIGHED, u"10");
             // SetOwner on an event outside the list makes the object hold the animal.
             event->SetOwner(s);
             return event;
         }},
        {"a copy of one of its events", [](CSheep* s) { return MakeRef<CEvent>(*s->GetEventAt(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = MakeRef<CSheep>(u"A1", SEX_EWE, &doc_);
        s->AddEvent(new CEvent(kDay, EVENT_WEIGHED, u"10"), false);
        // Taken after the event is added, so only the object's hold shows as the one extra
        // reference below.
        const uint32_t refs = s->GetRefCount();
        CRefPtr<CEvent> apart = c.takeApart(s.Get());
        EXPECT_EQ(s->GetRefCount(), refs + 1);
        const WString text = apart->FormatText(false);
        EXPECT_NE(text.find(u"Weighed"), WString::npos) << WToUtf8(text);
        CSheep* const animal = s.Get();
        s.Reset();  // the object is now all that holds the animal
        EXPECT_EQ(apart->GetOwner(), animal);
        EXPECT_EQ(apart->GetDocument(), &doc_);
        // The text is still formed through the animal, now alive only through this object.
        EXPECT_EQ(apart->FormatText(false), text);
        // Added again, it stands for the event and the hold goes; another owner's hold is its own.
        s = CRefPtr<CSheep>(animal);
        auto other = MakeRef<CSheep>(u"B1", SEX_EWE, &doc_);
        // Another owner: the hold on this animal is dropped and one is taken on the other.
        apart->SetOwner(other.Get());
        EXPECT_EQ(s->GetRefCount(), refs);
        EXPECT_EQ(other->GetRefCount(), 2u);
        // Added back, the object stands for an event again, so it holds no animal and the hold on
        // other goes too.
        s->AddEvent(apart, false);
        EXPECT_EQ(apart->GetOwner(), s.Get());
        EXPECT_EQ(s->GetRefCount(), refs);
        EXPECT_EQ(other->GetRefCount(), 1u);
        // An object cut from the animal holds nothing.
        s->RemoveEventAt(s->IndexOfEvent(*apart), true);
        EXPECT_EQ(apart->GetOwner(), nullptr);
        EXPECT_TRUE(apart->IsDetached());
        EXPECT_EQ(s->GetRefCount(), refs);
    }
}

// FindEvent scans forward from pos for a code within an optional date range, leaving pos after
// each match.
TEST_F(SheepTest, FindEventByCodeAndDates) {
    CSheep* s = New(u"A1", &doc_);
    const COleDateTime d1(2003, 1, 1, 0, 0, 0), d2(2003, 6, 1, 0, 0, 0), d3(2004, 1, 1, 0, 0, 0);
    Add(s, EVENT_WEIGHED, d1, {u"1"});
    Add(s, EVENT_BORN, d1);
    Add(s, EVENT_WEIGHED, d2, {u"2"});
    Add(s, EVENT_WEIGHED, COleDateTime::Null(), {u"3"});
    Add(s, EVENT_WEIGHED, d3, {u"4"});
    // Order: d1 Born, d1 Weighed (by text), d2, d3, then the undated one.
    int pos = 0;
    std::vector<WString> all;
    while (const CEventValue* e = s->FindEvent(pos, EVENT_WEIGHED, nullptr, nullptr))
        all.push_back(e->GetParameter(0));
    EXPECT_EQ(all, (std::vector<WString>{u"1", u"2", u"4", u"3"}));
    EXPECT_EQ(pos, 5);  // the last match was the last event: the next call stops at once
    pos = 1;
    EXPECT_EQ(s->FindEvent(pos, EVENT_BORN, nullptr, nullptr), nullptr);  // a scan that runs out
    EXPECT_EQ(pos, -1);
    const COleDateTime null = COleDateTime::Null();
    // FindFirstEvent with one date matches only that date; a null date finds the undated event.
    EXPECT_EQ(s->FindFirstEvent(EVENT_WEIGHED, &d2, nullptr)->GetParameter(0), u"2");
    EXPECT_EQ(s->FindFirstEvent(EVENT_WEIGHED, &null, nullptr)->GetParameter(0), u"3");
    COleDateTime invalid = d2;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid date matches no event, not even the undated one.
    EXPECT_EQ(s->FindFirstEvent(EVENT_WEIGHED, &invalid, nullptr), nullptr);
    pos = 0;
    std::vector<WString> range;
    while (const CEventValue* e = s->FindEvent(pos, EVENT_WEIGHED, &d1, &d2))
        range.push_back(e->GetParameter(0));
    // The range from d1 to d2 takes in both ends.
    EXPECT_EQ(range, (std::vector<WString>{u"1", u"2"}));
}

// FindEventOnDate matches the day an event was created, not its own date, and writes where it
// found it to index.
TEST_F(SheepTest, FindEventOnCreatedDay) {
    CSheep* s = New(u"A1", &doc_);
    int index = 42;
    EXPECT_EQ(s->FindEventOnDate(7, kDay, index), nullptr);
    EXPECT_EQ(index, 42);  // no events: untouched

    Add(s, EVENT_BORN, kDay);
    auto tupped = MakeRef<CEvent>(kDay, 31, u"R1", u"x");
    tupped->SetCreated(COleDateTime(2003, 7, 15, 8, 0, 0));
    s->AddEvent(tupped, true);
    // Created at 08:00, the event is found from 23:00 the same day, at index 1.
    EXPECT_EQ(s->FindEventOnDate(31, COleDateTime(2003, 7, 15, 23, 0, 0), index), &tupped->Value());
    EXPECT_EQ(index, 1);
    // The next day finds nothing and sets index to -1.
    EXPECT_EQ(s->FindEventOnDate(31, COleDateTime(2003, 7, 16, 0, 0, 0), index), nullptr);
    EXPECT_EQ(index, -1);

    auto* twin = new CEvent(kDay, 31, u"R2", u"x");
    twin->SetCreated(COleDateTime(2003, 7, 15, 9, 0, 0));
    s->AddEvent(twin, true);
    // Two events of the code created the same day: none is returned, index is -1 and the host
    // shows a message.
    EXPECT_EQ(s->FindEventOnDate(31, kDay, index), nullptr);
    EXPECT_EQ(index, -1);
    ASSERT_EQ(host_.Messages().size(), 1u);
    EXPECT_EQ(host_.Messages()[0].text, u"Found more than one event of this type created on this day");
}

// Giving a loose animal a document passes it on to the events already there.
TEST_F(SheepTest, SetDocumentOwnsTheEvents) {
    CSheep* s = New(u"A1");
    Add(s, EVENT_BORN, kDay);
    EXPECT_EQ(s->GetEventAt(0)->GetDocument(), nullptr);
    s->SetDocument(&doc_);
    EXPECT_EQ(s->GetEventAt(0)->GetDocument(), &doc_);
    EXPECT_EQ(s->GetEventAt(0)->GetEventName(), u"Born");
}

// Makes a temporary folder of picture and non-picture files named around tattoo A1 and puts it
// second in the image search path, behind a folder that does not exist.
class PictureTest : public SheepTest {
protected:
    void SetUp() override {
        SheepTest::SetUp();
        // The process id keeps the folders of tests running at once apart.
        dir_ = std::filesystem::temp_directory_path() / ("cvl_pictures_" + std::to_string(::getpid()));
        // A folder whose name ends in .jpg must not be taken for a picture.
        std::filesystem::create_directories(dir_ / "A1dir.jpg");
        // Of these, A1.jpeg, A1, A1.jp, A1.PC, A1_3.g and B1.jpg are left out of A1's expected
        // list below.
        for (const char* name : {"A1.jpg", "A1.jpeg", "A10.JPG", "a1_2.bmp", "A1", "A1.jp", "A1.PC", "A1_3.g",
                                 "B1.jpg", "A1_x.gif"})
            std::ofstream(dir_ / name) << "x";
        // The image search path is global, so it is saved here and put back in TearDown.
        saved_ = CSheepAppServices::Get().GetImageSearchPath();
        CSheepAppServices::Get().SetImageSearchPath({u"/nonexistent/folder", Utf8ToW(dir_.string())});
    }
    void TearDown() override {
        CSheepAppServices::Get().SetImageSearchPath(saved_);
        std::filesystem::remove_all(dir_);
        SheepTest::TearDown();
    }
    // Reduces paths to sorted file names so the checks do not depend on directory order.
    std::vector<std::string> Names(const std::vector<WString>& paths) {
        std::vector<std::string> names;
        for (const WString& p : paths) names.push_back(std::filesystem::path(WToUtf8(p)).filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path dir_;
    std::vector<WString> saved_;
};

TEST_F(PictureTest, FindsPicturesByNameAndExtension) {
    CSheep* s = New(u"A1");
    // Only a whole picture extension: no name without one, none that is a picture's cut short.
    EXPECT_EQ(Names(s->FindImages()),
              (std::vector<std::string>{"A1.jpg", "A10.JPG", "A1_x.gif", "a1_2.bmp"}));
    // Each path found is the folder's full path followed by the file name.
    EXPECT_EQ(WToUtf8(s->FindImages()[0]).rfind(dir_.string() + "/", 0), 0u);
    // A file made after the first search is not seen: the list is filled once per animal, with one
    // wait cursor.
    std::ofstream(dir_ / "A1_7.tif") << "x";
    EXPECT_EQ(s->FindImages().size(), 4u);  // filled once
    EXPECT_EQ(host_.WaitCursorShows(), 1);
}

TEST_F(PictureTest, NewPictureNameFollowsTheHighestNumber) {
    CSheep* s = New(u"A1");
    const WString name = s->MakeImageName();
    // a1_2.bmp holds the highest number, 2, so the new name is A1_3, with no extension.
    EXPECT_EQ(WToUtf8(name), (dir_ / "A1_3").string());
    // Only a name is made; no file is created.
    EXPECT_FALSE(std::filesystem::exists(WToUtf8(name)));
}

TEST_F(PictureTest, APictureTakenIsListedOnce) {
    // Added before the list was ever filled: the search already finds the file.
    CSheep* fresh = New(u"B1");
    const WString taken = Utf8ToW((dir_ / "B1_0.jpg").string());
    std::ofstream(WToUtf8(taken)) << "x";
    // Added before any search: the later search must not list the same file twice.
    fresh->AddImage(taken);
    EXPECT_EQ(Names(fresh->FindImages()), (std::vector<std::string>{"B1.jpg", "B1_0.jpg"}));
    // Added to a list filled before the file was there.
    CSheep* filled = New(u"A1");
    ASSERT_EQ(filled->FindImages().size(), 4u);
    const WString next = Utf8ToW((dir_ / "A1_3.jpg").string());
    std::ofstream(WToUtf8(next)) << "x";
    filled->AddImage(next);
    EXPECT_EQ(filled->FindImages().size(), 5u);
    // On a filled list AddImage appends the new path at the end.
    EXPECT_EQ(filled->FindImages().back(), next);
}

TEST_F(PictureTest, EveryTattooNamesPicturesInsideTheImageFolders) {
    std::filesystem::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "sub" / "x.jpg") << "x";
    // Counts the folder's entries so the test can tell no probe file was left.
    const auto entries = [this] {
        std::error_code ec;
        return std::distance(std::filesystem::directory_iterator(dir_, ec), {});
    };
    const auto before = entries();
    // A slash is written out: the name stays in the folder, and a lamb's "NNN/YY" has pictures.
    const struct {
        const char16_t* tattoo;
        const char* stem;
    } named[] = {
        {u"001/23", "001%2F23"}, {u"../A1", "..%2FA1"},         {u"sub/x", "sub%2Fx"},
        {u"..", ".."},           {u"/etc/passwd", "%2Fetc%2Fpasswd"}, {u"A*", "A*"},
        {u"A?", "A?"},           {u"%s%n", "%s%n"},            {u"A[1]", "A[1]"},
        {u"A.1", "A.1"},
    };
    for (const auto& c : named) {
        SCOPED_TRACE(WToUtf8(c.tattoo));
        CSheep* s = New(c.tattoo);
        // HasSafeImageName is true for each tattoo here.
        EXPECT_TRUE(s->HasSafeImageName());
        // Slashes become %2F; dots, wildcards, brackets and percent signs pass through unchanged.
        EXPECT_EQ(WToUtf8(PictureFileStem(c.tattoo)), c.stem);
        EXPECT_TRUE(s->FindImages().empty());
        int error = -1;
        // With no pictures yet, the first name is numbered 0.
        EXPECT_EQ(WToUtf8(s->MakeImageName(&error)), (dir_ / (std::string(c.stem) + "_0")).string());
        EXPECT_EQ(error, 0);
    }
    // Names no file: said as such, not as a full disk.
    const struct {
        WString tattoo;
        int error;
    } refused[] = {{u"", EINVAL}, {WString(u"A\0B", 3), EINVAL}, {WString(300, u'x'), ENAMETOOLONG}};
    // An empty tattoo, one with an embedded NUL and a 300-character one name no file:
    // MakeImageName returns empty, with EINVAL or ENAMETOOLONG.
    for (const auto& c : refused) {
        CSheep* s = New(u"");
        // SetTattoo on a loose animal accepts even these.
        ASSERT_TRUE(s->SetTattoo(c.tattoo));
        EXPECT_TRUE(s->FindImages().empty());
        int error = 0;
        EXPECT_TRUE(s->MakeImageName(&error).empty());
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(entries(), before);  // no name probe is left behind
}

// A lamb's tattoo with a slash finds its picture by the escaped stem, and numbering carries on
// from it.
TEST_F(PictureTest, ALambsPictureIsFoundByItsTattooAgainByAnotherAnimalObject) {
    CSheep* lamb = New(u"001/23");
    const WString name = lamb->MakeImageName();
    ASSERT_FALSE(name.empty());
    // MakeImageName gives no extension, so one is added to make a picture file.
    std::ofstream(WToUtf8(name) + ".jpg") << "x";
    lamb->AddImage(name + u".jpg");
    // The same tattoo read again (another object, as after reopening).
    CSheep* again = New(u"001/23");
    EXPECT_EQ(Names(again->FindImages()), std::vector<std::string>{"001%2F23_0.jpg"});
    EXPECT_EQ(WToUtf8(again->MakeImageName()), (dir_ / "001%2F23_1").string());
    // Another lamb of the number, another year, is not this one's.
    EXPECT_TRUE(New(u"001/24")->FindImages().empty());
}

TEST_F(PictureTest, NoImageFolderIsSaidAsSuch) {
    // An empty search path leaves nowhere to put a picture, which MakeImageName reports as ENOENT.
    CSheepAppServices::Get().SetImageSearchPath({});
    int error = 0;
    EXPECT_TRUE(New(u"A1")->MakeImageName(&error).empty());
    EXPECT_EQ(error, ENOENT);
}

}  // namespace

namespace {

// An animal answering for its dual interface (the animal's own automation stands in later), so
// that the plug-in's hooks can be seen.
class CHookedSheep : public CSheep {
public:
    CHookedSheep(IFlockDocument* doc) : CSheep(u"H1", SEX_EWE, doc) {}
    // Declares an interface map so the class can answer for IID_ISheep.
    DECLARE_INTERFACE_MAP()
};

// Maps IID_ISheep to the m_xDispatch part, on top of CSheep's own map.
BEGIN_INTERFACE_MAP(CHookedSheep, CSheep)
INTERFACE_PART(IID_ISheep, m_xDispatch)
END_INTERFACE_MAP()

TEST(SheepPlugInHooks, AddAndDeleteHooksAndBornOnFarm) {
    ASSERT_NE(RecordsTestBreed(), nullptr) << dlerror();
    CFakeDocument doc;
    CScriptedHost host;
    CCvlHostScope scope(host);
    CRefPtr<CHookedSheep> s = MakeRef<CHookedSheep>(&doc);
    // Hook counts are global, so the test records them first and checks only the differences.
    const int added = TestHookCount(false), deleted = TestHookCount(true);
    s->AddEvent(new CEvent(kDay, EVENT_BORN), true);
    s->AddEvent(new CEvent(kDay, 30, u"a", u"b"), true);  // its code asks to hear of deletions
    EXPECT_EQ(TestHookCount(false), added + 2);           // every insert, system event or not
    s->RemoveEventAt(0, true);                            // Born: no deletion report
    EXPECT_EQ(TestHookCount(true), deleted);
    s->RemoveEventAt(0, true);
    EXPECT_EQ(TestHookCount(true), deleted + 1);
    EXPECT_TRUE(s->IsBornOnFarm());

    // With the plug-in turned off in the fake document, the insert reaches no hook, the animal is
    // not born on the farm, and nothing is shown to the user.
    doc.withPlugIn = false;
    s->AddEvent(new CEvent(kDay, EVENT_BORN), true);
    EXPECT_EQ(TestHookCount(false), added + 2);
    EXPECT_FALSE(s->IsBornOnFarm());
    EXPECT_TRUE(host.Messages().empty());
}

}  // namespace
