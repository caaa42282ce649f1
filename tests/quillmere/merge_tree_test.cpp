/*
 * Exercises the flock merge tree from end to end: a CPair holds two copies of a flock (mine and
 * theirs), Assess builds a tree of CStateInfo nodes under root for the records that differ, and
 * Apply carries the decided states across to both copies. The pure rules come first: how a child's
 * state folds into a parent, and how Edited stamps compare against ctx.reference and ctx.window.
 * Later tests pair animals, events, addresses, Signet entries and farm details by key, then check
 * open-item counts, display texts and the CPiecesLeft text form. Every merge test keeps the same
 * order: fill both copies, call Assess, optionally change node states or open items, then call
 * Apply and check both flocks. The closing table-driven test runs each record kind through every
 * mix of Created stamp, Edited stamp and edit scenario.
 */
#include "quillmere/merge_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "quillmere_support.h"
#include "records/lambing.h"
#include "records/signet.h"
#include "records/tupping.h"

// Each row gives a node the assessed state parent, folds child into it and expects result. For
// example, {9, 80, 27} turns a node at 9 into 27, while {9, 17, 9} and {17, 9, 17} leave the
// parent as it was. In all three of its rows, parent 2 takes on the child's state.
TEST(MergeTree, CombineStateRules) {
    struct Case {
        int32_t parent, child, result;
    } cases[] = {
        {9, 17, 9},   {9, 80, 27}, {17, 72, 27}, {72, 9, 27},  {80, 17, 27}, {2, 80, 80}, {2, 36, 36},
        {27, 36, 36}, {36, 2, 36}, {80, 27, 27}, {72, 80, 72}, {17, 9, 17},  {2, 2, 2},
    };
    for (const Case& c : cases) {
        CStateInfo node(nullptr);
        node.SetAssessedState(c.parent);
        // With true the fold lands on the assessed state, and the current state is expected to
        // follow it, so both getters are checked against the same result.
        node.CombineState(true, c.child);
        EXPECT_EQ(node.GetAssessedState(), c.result) << c.parent << " + " << c.child;
        EXPECT_EQ(node.GetCurrentState(), c.result);
        // Folding into the current state leaves the assessment alone.
        CStateInfo other(nullptr);
        other.SetAssessedState(c.parent);
        // With false the same fold reaches only the current state. For the {9, 80, 27} row, the
        // assessed state still reads 9 while the current state becomes 27.
        other.CombineState(false, c.child);
        EXPECT_EQ(other.GetAssessedState(), c.parent);
        EXPECT_EQ(other.GetCurrentState(), c.result);
    }
}

// Each row compares mine's and theirs' Edited stamps against a fixed reference and window. Equal
// stamps, both null included, give 2. Only mine after the reference gives 80, and only theirs
// after it gives 17. Both after it, or both before it but different, give 36.
TEST(MergeTree, EditedStampRule) {
    const COleDateTime null = COleDateTime::Null();
    const COleDateTime before(kBefore), after(kAfter), after2(kAfter + 1);
    // This stamp lies 0.05 of a day before the reference, which is inside the 0.125 window used
    // below but outside a window of zero; the last three rows turn on that.
    const COleDateTime nearBefore(kReference - 0.05);  // an hour and some before the reference
    struct Case {
        COleDateTime mine, theirs;
        double window;
        int32_t state;
    } cases[] = {
        {before, before, 0, 2},
        {null, null, 0, 2},
        {after, before, 0, 80},
        {before, after, 0, 17},
        {after, after2, 0, 36},
        {before, kBefore - 1, 0, 36},
        // A stamp never set is a record not edited since it was made.
        {after, null, 0, 80},
        {null, after, 0, 17},
        {null, before, 0, 36},
        {null, nearBefore, 0.125, 17},
        // Within the machine's distance to UTC of the reference a stamp may be a later change.
        {nearBefore, before, 0, 36},
        {nearBefore, before, 0.125, 80},
        {nearBefore, after, 0.125, 36},
    };
    for (const Case& c : cases) {
        CMergeContext ctx;
        // A fresh context per row keeps one row's window from carrying into the next.
        ctx.reference = COleDateTime(kReference);
        ctx.window = c.window;
        // Streaming both raw m_dt values identifies the failing row.
        EXPECT_EQ(AssessStamps(c.mine, c.theirs, ctx), c.state) << c.mine.m_dt << " " << c.theirs.m_dt;
    }
}

// Tattoos that differ only in case pair into one node, found by this copy's spelling.
// "same"/"SAME" with equal stamps leave no node. "ab12" newer here than "AB12" becomes an
// overwrite there. So the root holds exactly three children.
TEST(MergeTree, AnimalsPairByTattooWithoutRegardToCase) {
    CPair p;
    AddAnimal(*p.mine, u"MINE1");
    AddAnimal(*p.theirs, u"THEIRS1");
    AddAnimal(*p.mine, u"same", kBefore);
    AddAnimal(*p.theirs, u"SAME", kBefore);
    AddAnimal(*p.mine, u"ab12", kAfter);
    AddAnimal(*p.theirs, u"AB12", kBefore);
    // Assess must run before any Node lookup; Node gives nullptr for a key with no differing node,
    // as the "same" check below relies on.
    p.Assess();
    ASSERT_EQ(p.root.GetChildren().size(), 3u);
    EXPECT_EQ(p.Node(u"MINE1")->GetAssessedState(), STATE_ADD_THERE);
    EXPECT_EQ(p.Node(u"THEIRS1")->GetAssessedState(), STATE_ADD_HERE);
    EXPECT_EQ(p.Node(u"ab12")->GetAssessedState(), STATE_OVERWRITE_THERE);
    EXPECT_EQ(p.Node(u"same"), nullptr);

    // After Apply each copy gains the animal it lacked and keeps its own spelling of the shared
    // tattoo. The two expected lists differ only in "same" against "SAME", and both are in
    // alphabetical order without regard to case.
    p.Apply();
    EXPECT_EQ(Tattoos(*p.mine), (std::vector<WString>{u"ab12", u"MINE1", u"same", u"THEIRS1"}));
    EXPECT_EQ(Tattoos(*p.theirs), (std::vector<WString>{u"ab12", u"MINE1", u"SAME", u"THEIRS1"}));
    // The overwritten animal is a copy, not the other flock's object.
    EXPECT_NE(p.theirs->FindSheep(u"ab12"), p.mine->FindSheep(u"ab12"));
    // The copy carries mine's newer stamp kAfter, not the kBefore theirs had.
    EXPECT_EQ(p.theirs->FindSheep(u"ab12")->GetEdited().m_dt, kAfter);
}

// Both copies share event 100 and each adds one of its own, so neither side holds all the events.
// The animal becomes STATE_MERGE with one child per one-sided event, and Apply leaves three events
// on each sheep.
TEST(MergeTree, NewEventOnEachSideMergesBothWays) {
    CPair p;
    CSheep* a = AddAnimal(*p.mine, u"A1", kAfter);
    // Theirs' animal stamp is later than mine's, yet events still flow both ways, so the animal
    // stamps alone do not pick a side here.
    CSheep* b = AddAnimal(*p.theirs, u"A1", kAfter + 0.5);
    AddEvent(*a, 100, kBefore - 5, kBefore - 5, u"shared");
    AddEvent(*b, 100, kBefore - 5, kBefore - 5, u"shared");
    AddEvent(*a, 101, kAfter, kAfter, u"weighed here");
    AddEvent(*b, 102, kAfter + 0.2, kAfter + 0.2, u"dosed there");
    p.Assess();
    CStateInfo* node = p.Node(u"A1");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetAssessedState(), STATE_MERGE);
    EXPECT_EQ(node->GetChildren().size(), 2u);
    p.Apply();
    EXPECT_EQ(a->GetEventCount(), 3);
    EXPECT_EQ(b->GetEventCount(), 3);
    // The third event on a after Apply must report a as its owner, not the other copy's animal.
    EXPECT_EQ(a->GetEventAt(2)->GetOwner(), a);
}

// Only mine holds an extra event, and theirs has none. The animal is expected to read as an
// overwrite there rather than a merge, and Apply leaves theirs' animal with that single event.
TEST(MergeTree, OneSidedChangesInsideAnAnimalReplaceTheWholeAnimal) {
    CPair p;
    CSheep* a = AddAnimal(*p.mine, u"A1", kAfter);
    AddAnimal(*p.theirs, u"A1", kAfter + 0.5);
    AddEvent(*a, 101, kAfter, kAfter, u"weighed here");
    p.Assess();
    // An event only on this side is an Add; the animal turns it into Overwrite.
    EXPECT_EQ(p.Node(u"A1")->GetAssessedState(), STATE_OVERWRITE_THERE);
    p.Apply();
    // The sheep is looked up again after Apply, since an overwrite puts a copy in place, as the
    // tattoo test above checks.
    EXPECT_EQ(p.theirs->FindSheep(u"A1")->GetEventCount(), 1);
}

TEST(MergeTree, EventsMadeInTheSameSecondPairOneToOne) {
    // A lamb's three wizard events share one Created stamp; each side then edits a different one.
    CPair p;
    CSheep* a = AddAnimal(*p.mine, u"LAMB", kAfter);
    CSheep* b = AddAnimal(*p.theirs, u"LAMB", kAfter + 0.5);
    // All six events get this same Created and Edited stamp, three days before kBefore. Creation
    // time therefore cannot tell them apart, and pairing must match them one to one by other
    // means.
    const double made = kBefore - 3;
    for (CSheep* s : {a, b}) {
        AddEvent(*s, 30, made, made, u"birth");
        AddEvent(*s, 31, made, made, u"tagged");
        AddEvent(*s, 32, made, made, u"weighed");
    }
    // Mine edits its second event (code 31) and theirs its third (code 32), each after the
    // reference, so two event nodes are expected and the birth event none.
    a->GetEventAt(1)->SetEdited(COleDateTime(kAfter));
    b->GetEventAt(2)->SetEdited(COleDateTime(kAfter));
    p.Assess();
    CStateInfo* node = p.Node(u"LAMB");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetChildren().size(), 2u);
    // Children follow the event order: index 0 is the event mine edited, so it overwrites there,
    // and index 1 is the one theirs edited, so it overwrites here.
    EXPECT_EQ(node->GetChildren()[0]->GetAssessedState(), STATE_OVERWRITE_THERE);
    EXPECT_EQ(node->GetChildren()[1]->GetAssessedState(), STATE_OVERWRITE_HERE);
    EXPECT_EQ(static_cast<CEvent*>(node->GetChildren()[0]->GetSide(SIDE_OTHER))->GetCode(), 31u);
    p.Apply();
    // The codes are sorted before comparing, so the check is that each of 30, 31 and 32 appears
    // once on both sheep whatever their positions.
    for (CSheep* s : {a, b}) {
        ASSERT_EQ(s->GetEventCount(), 3);
        std::vector<uint32_t> codes;
        for (int i = 0; i < 3; ++i) codes.push_back(s->GetEventAt(i)->GetCode());
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<uint32_t>{30, 31, 32}));
    }
}

// The shared event 100 was edited after the reference on both copies with different parameters,
// and the names differ too. The animal is therefore undecided with two open items, and the root
// reports the same count.
TEST(MergeTree, UndecidedItemsAreCountedUpToTheRoot) {
    CPair p;
    CSheep* a = AddAnimal(*p.mine, u"A1", kAfter, u"Daisy");
    CSheep* b = AddAnimal(*p.theirs, u"A1", kAfter + 0.5, u"Maisy");
    AddEvent(*a, 100, kBefore - 5, kAfter, u"x");
    AddEvent(*b, 100, kBefore - 5, kAfter + 0.1, u"y");
    p.Assess();
    CStateInfo* node = p.Node(u"A1");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetAssessedState(), STATE_UNDECIDED);
    EXPECT_EQ(node->GetOpenItems(), 2);
    EXPECT_EQ(p.root.GetOpenItems(), 2);
    // Removing the open item on one child lowers the count on each ancestor shown, from 2 to 1 on
    // both the animal and the root.
    node->GetChildren()[0]->RemoveOpenItem();
    EXPECT_EQ(node->GetOpenItems(), 1);
    EXPECT_EQ(p.root.GetOpenItems(), 1);
    // Unknown is left alone by the apply.
    p.Apply();
    // Neither name moves, because the animal is still assessed undecided even with one item taken
    // off.
    EXPECT_EQ(a->GetName(), u"Daisy");
    EXPECT_EQ(b->GetName(), u"Maisy");
}

// Each row sets one field differently on the two copies, with both animals edited after the
// reference. It then checks the field node's state, the animal's matching state and one open item
// only when the state equals STATE_UNDECIDED.
TEST(MergeTree, FieldsComparedByTheirTextAndCopiedWhenApplied) {
    struct Case {
        unsigned field;
        const char16_t *mine, *theirs;
        int32_t state;
    } cases[] = {
        {SF_NAME, u"Daisy", u"Daisy", 2},  {SF_NAME, u"", u"Daisy", 17},    {SF_NAME, u"Daisy", u"", 80},
        {SF_NAME, u"Daisy", u"Maisy", 36}, {SF_COMMENTS, u"", u"lame", 17}, {SF_SIRE, u"R1", u"", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.state);
        CPair p;
        CSheep* a = AddAnimal(*p.mine, u"A1");
        CSheep* b = AddAnimal(*p.theirs, u"A1");
        // SetFieldValue is handed pointers, so both values are first held in named locals that
        // last through the loop body.
        const WString mine = c.mine, theirs = c.theirs;
        a->SetFieldValue(c.field, &mine);
        b->SetFieldValue(c.field, &theirs);
        a->SetEdited(COleDateTime(kAfter));
        b->SetEdited(COleDateTime(kAfter + 0.5));
        p.Assess();
        CStateInfo* node = p.Node(u"A1");
        // A row whose state equals STATE_UP_TO_DATE expects no animal node at all.
        if (c.state == STATE_UP_TO_DATE) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->GetChildren().size(), 1u);
        auto* field = static_cast<CStaticStateInfo*>(node->GetChildren()[0].get());
        EXPECT_EQ(field->GetFieldId(), c.field);
        EXPECT_EQ(field->GetAssessedState(), c.state);
        EXPECT_EQ(node->GetAssessedState(), c.state);
        EXPECT_EQ(p.root.GetOpenItems(), c.state == STATE_UNDECIDED ? 1 : 0);
        p.Apply();
        // Traced: for {"", "Daisy"} mine is empty, so both copies expect "Daisy". For {"Daisy",
        // "Maisy"} the state is undecided, so mine keeps "Daisy" and theirs keeps "Maisy".
        const WString expected = c.state == STATE_UNDECIDED ? mine : (mine.empty() ? theirs : mine);
        // A change on one side only replaces the whole animal.
        EXPECT_EQ(p.mine->FindSheep(u"A1")->GetFieldText(c.field), expected);
        EXPECT_EQ(p.theirs->FindSheep(u"A1")->GetFieldText(c.field),
                  c.state == STATE_UNDECIDED ? theirs : expected);
    }
}

// Mine sets an EID and a scrapie genotype, and theirs sets flag 2. The first two are expected as
// overwrites there. The flag is undecided, and so is the animal.
TEST(MergeTree, ShownDecisionsChangeTheFlock) {
    // Electronic id, genotype and breed flags: a difference shown is a difference applied.
    CPair p;
    CSheep* a = AddAnimal(*p.mine, u"A1");
    CSheep* b = AddAnimal(*p.theirs, u"A1");
    a->SetElectronicID(826000000012345ull);
    a->SetGeneticScrapie(11);
    b->SetFlag(2, true);
    a->SetEdited(COleDateTime(kAfter));
    b->SetEdited(COleDateTime(kAfter + 0.5));
    p.Assess();
    CStateInfo* node = p.Node(u"A1");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetChildren().size(), 3u);
    EXPECT_EQ(node->GetChildren()[0]->GetAssessedState(), STATE_OVERWRITE_THERE);
    EXPECT_EQ(node->GetChildren()[1]->GetAssessedState(), STATE_OVERWRITE_THERE);
    // A flag shows "Yes" or "No": set on one side and clear on the other, the user decides.
    CStateInfo& flag = *node->GetChildren()[2];
    EXPECT_EQ(flag.GetAssessedState(), STATE_UNDECIDED);
    EXPECT_EQ(node->GetAssessedState(), STATE_UNDECIDED);
    // The flag is decided by hand: overwrite here copies theirs' set flag into mine, and its open
    // item is removed to match.
    flag.SetCurrentState(STATE_OVERWRITE_HERE);
    flag.RemoveOpenItem();
    // The animal's own current state is set to STATE_MERGE as well, before Apply carries out the
    // children.
    node->SetCurrentState(STATE_MERGE);
    p.Apply();
    EXPECT_EQ(b->GetElectronicID(), 826000000012345ull);
    WString holder;
    // The EID must reach theirs' lookup table as well as the animal, so LookupTattooByEID finds
    // "A1".
    EXPECT_TRUE(p.theirs->LookupTattooByEID(826000000012345ull, &holder));
    EXPECT_EQ(holder, u"A1");
    EXPECT_EQ(b->GetGeneticScrapie(), 11);
    EXPECT_TRUE(a->TestFlag(2));
}

// Addresses pair by code: "Mart", newer there, becomes an overwrite here, and "Vet", only there,
// an add here. The Signet entry under "2003E", only on mine, is titled "Signet Data: 2003 Ewes"
// and is added there.
TEST(MergeTree, AddressesAndSignetEntriesPairByKey) {
    CPair p;
    AddAddress(*p.mine, u"Mart", kBefore);
    AddAddress(*p.theirs, u"Mart", kAfter);
    AddAddress(*p.theirs, u"Vet", kBefore);
    auto signet = MakeRef<CSignetData>();
    signet->m_dtEdited = COleDateTime(kAfter);
    signet->m_dblAWT = 3.5;
    p.mine->GetStores().SignetAverages()[u"2003E"] = signet;
    p.Assess();
    CStateInfo* mart = p.Node(u"Mart");
    ASSERT_NE(mart, nullptr);
    EXPECT_EQ(mart->GetAssessedState(), STATE_OVERWRITE_HERE);
    // The address tooltip is the labelled code with no trailing line.
    EXPECT_EQ(mart->GetTooltip(SIDE_THIS), u"Address Code: Mart");
    EXPECT_EQ(p.Node(u"Vet")->GetAssessedState(), STATE_ADD_HERE);
    CStateInfo* sig = p.Node(u"Signet Data: 2003 Ewes");
    ASSERT_NE(sig, nullptr);
    EXPECT_EQ(sig->GetAssessedState(), STATE_ADD_THERE);
    p.Apply();
    // Mart's stamp after Apply is theirs' kAfter, showing the newer record replaced mine's.
    EXPECT_EQ(p.mine->GetStores().Addresses().at(u"Mart")->GetEdited().m_dt, kAfter);
    EXPECT_EQ(p.mine->GetStores().Addresses().count(u"Vet"), 1u);
    ASSERT_EQ(p.theirs->GetStores().SignetAverages().count(u"2003E"), 1u);
    EXPECT_EQ(p.theirs->GetStores().SignetAverages().at(u"2003E")->m_dblAWT, 3.5);
}

// Assess reports (index, total) once per record across both copies. Mine's A1 and A2 plus theirs'
// A1 and Vet make a total of 4, even though A1 is one key.
TEST(MergeTree, ProgressIsReportedForEveryRecordAndTextOnlyWithAWindow) {
    CPair p;
    AddAnimal(*p.mine, u"A1");
    AddAnimal(*p.mine, u"A2");
    AddAnimal(*p.theirs, u"A1");
    AddAddress(*p.theirs, u"Vet", kBefore);
    CRecordingInitiator initiator;
    p.ctx.initiator = &initiator;
    p.Assess();
    ASSERT_EQ(initiator.calls.size(), 4u);
    for (ULONG i = 0; i < 4; ++i) EXPECT_EQ(initiator.calls[i], std::make_pair(i, ULONG(4)));

    CPair q;
    AddAnimal(*q.mine, u"A1");
    CRecordingText text;
    // With a text sink, loading writes one line and Apply another. The merge line has two spaces
    // before the tattoo, and it is matched exactly.
    q.ctx.progress = &text;
    q.Assess();
    q.Apply();
    EXPECT_EQ(text.texts, (std::vector<WString>{u"Loading A1...", u"Merging data for  A1..."}));
}

// A Signet key's trailing E reads as Ewes and R as Rams after the year. Each state constant has
// its own action word.
TEST(MergeTree, DisplayTexts) {
    EXPECT_EQ(CSignetStateInfo::KeyText(u"2003E"), u"2003 Ewes");
    EXPECT_EQ(CSignetStateInfo::KeyText(u"2003R"), u"2003 Rams");
    EXPECT_EQ(CStateInfo::GetActionText(STATE_OVERWRITE_HERE), u"Overwrite");
    EXPECT_EQ(CStateInfo::GetActionText(STATE_ADD_THERE), u"Add");
    EXPECT_EQ(CStateInfo::GetActionText(STATE_UNDECIDED), u"Unknown");
    EXPECT_EQ(CStateInfo::GetActionText(STATE_MERGE), u"Merge");
    EXPECT_EQ(CStateInfo::GetActionText(STATE_UP_TO_DATE), u"Skip");

    CPair p;
    AddAnimal(*p.mine, u"A1", kBefore, u"Daisy");
    p.Assess();
    CStateInfo* node = p.Node(u"A1");
    ASSERT_NE(node, nullptr);
    // Side text is the tattoo, CRLF, then a status. A side without the animal reads
    // "Non-Existing".
    EXPECT_EQ(node->GetSideText(SIDE_OTHER), u"A1\r\nNon-Existing");
    // The buffer form returns the count copied. With 8 slots it holds "Name: D" (7 characters) and
    // a terminator that WString(buffer) relies on, and the absent side returns 0.
    char16_t buffer[8];
    EXPECT_EQ(node->GetTooltip(SIDE_OTHER, buffer, 8), 0);
    EXPECT_EQ(node->GetTooltip(SIDE_THIS, buffer, 8), 7);
    EXPECT_EQ(WString(buffer), u"Name: D");
    EXPECT_EQ(node->GetTooltip(SIDE_THIS), u"Name: Daisy\r\nSex: Ewe");
    // "A1\r\nModified" is exactly 12 characters, so only that prefix is compared and what follows
    // "Modified" is left open.
    EXPECT_EQ(node->GetSideText(SIDE_THIS).substr(0, 12), u"A1\r\nModified");
}

// Starting from dates 100, 200 and null, the inserts give 100, 150, 200, 200, null, null. An equal
// date goes after the existing one (index 3), a null date after the existing null (index 5), and
// 150 between 100 and 200 (index 1).
TEST(MergeTree, LambingRecordsGoInByDate) {
    CSheep sheep(u"E1", SEX_EWE, nullptr);
    auto dated = [](double d) {
        auto r = MakeRef<CEweLambingData>();
        // A value of zero leaves the date unset, which stands for a ewe not yet lambed.
        if (d > 0) r->SetDate(COleDateTime(d));
        return r;
    };
    sheep.AddLambingRecord(dated(100));
    sheep.AddLambingRecord(dated(200));
    sheep.AddLambingRecord(dated(0));  // not lambed yet: null date
    auto equal = dated(200);
    // InsertLambingSorted takes a generic CObject reference; the Get() identity checks below
    // confirm the very record was inserted.
    InsertLambingSorted(sheep, CRefPtr<CObject>(equal.Get()));
    auto undated = dated(0);
    InsertLambingSorted(sheep, CRefPtr<CObject>(undated.Get()));
    auto early = dated(150);
    InsertLambingSorted(sheep, CRefPtr<CObject>(early.Get()));
    ASSERT_EQ(sheep.GetLambingCount(), 6);
    EXPECT_EQ(sheep.GetLambingAt(1), early.Get());
    EXPECT_EQ(sheep.GetLambingAt(3), equal.Get());
    EXPECT_EQ(sheep.GetLambingAt(5), undated.Get());
}

// Ewes that are tupped or failed show only a status. Lambed ewes, normal or cesarian, show the
// date and a lamb count. Rams show the ewe count with natural or AI wording, and method 2 gives an
// empty tooltip. A side with no record reads "".
TEST(MergeTree, LambingAndTuppingTooltips) {
    const COleDateTime date(46000.0);
    // The expected date is formatted with the same %x pattern, so the comparison does not depend
    // on locale.
    const WString day = date.Format("%x");
    struct EweCase {
        int32_t method;
        int lambs;
        WString text;
    } ewes[] = {
        {LAMBING_TUPPED, 0, u"In Lamb"},
        {LAMBING_FAILED, 0, u"Failed to Lamb"},
        {LAMBING_NORMAL, 2, u"Lambed on " + day + u"\n2 lamb(s) born"},
        {LAMBING_CESARIAN, 1, u"Lambed on " + day + u"\n1 lamb(s) born"},
    };
    for (const EweCase& k : ewes) {
        auto record = MakeRef<CEweLambingData>();
        record->StoreMethod(k.method);
        record->StoreDate(date);
        for (int i = 0; i < k.lambs; ++i) record->AddLamb(MakeRef<CLambData>());
        CEweLambingDataStateInfo node(nullptr);
        node.SetSide(SIDE_THIS, record.Get());
        EXPECT_EQ(node.GetTitle(), u"Lambing Data");
        EXPECT_EQ(node.GetTooltip(SIDE_THIS), k.text) << k.method;
        EXPECT_EQ(node.GetTooltip(SIDE_OTHER), u"");
    }
    struct RamCase {
        int32_t method;
        WString text;
    } rams[] = {
        {TUPPING_NATURAL, u"Tupped 2 Ewes on " + day},
        {TUPPING_AI, u"Artificially Inseminated 2 Ewes on " + day},
        {2, u""},
    };
    for (const RamCase& k : rams) {
        auto record = MakeRef<CRamLambingData>();
        record->StoreMethod(k.method);
        record->StoreDateIn(date);
        record->SetEwes({u"E1", u"E2"});
        CRamLambingDataStateInfo node(nullptr);
        node.SetSide(SIDE_OTHER, record.Get());
        EXPECT_EQ(node.GetTitle(), u"Lambing Data");
        EXPECT_EQ(node.GetTooltip(SIDE_OTHER), k.text) << k.method;
        EXPECT_EQ(node.GetTooltip(SIDE_THIS), u"");
    }
}

// A file written before EIDs were kept to one animal: the animal overwritten there gives the EID's
// entry to the other holder and comes in without it, whichever of the two the entry named.
TEST(MergeTree, OverwritingAnAnimalWhoseEIDAnotherHoldsKeepsTheEntryWithTheOther) {
    // Runs once with P and once with Q as the animal overwritten. In theirs both hold EID 5 and N
    // holds 4.
    for (const char16_t* overwritten : {u"P", u"Q"}) {
        SCOPED_TRACE(WToUtf8(overwritten));
        CPair p;
        std::vector<CRefPtr<CSheep>> flock;
        for (const char16_t* key : {u"N", u"P", u"Q"}) {
            auto sheep = CRefPtr<CSheep>::Adopt(new CSheep(key, SEX_EWE, nullptr));
            sheep->SetElectronicID(key == std::u16string_view(u"N") ? 4 : 5);
            sheep->SetEdited(COleDateTime(kBefore));
            flock.push_back(sheep);
        }
        // Theirs is attached as a loaded flock, so P and Q both carry EID 5 there at the start.
        p.theirs->AttachLoadedFlock(std::move(flock), {}, -1);
        for (const char16_t* key : {u"N", u"P", u"Q"}) {
            // Only the animal named by overwritten gets the newer stamp on mine, so it alone
            // differs.
            CSheep* mine = AddAnimal(*p.mine, key, WString(key) == overwritten ? kAfter : kBefore);
            mine->StoreElectronicID(key == std::u16string_view(u"N") ? 4 : 5);
        }
        p.Assess();
        ASSERT_EQ(p.Node(overwritten)->GetAssessedState(), STATE_OVERWRITE_THERE);
        // N and the other holder of 5 read the same on both copies, so the root has a single
        // child.
        ASSERT_EQ(p.root.GetChildren().size(), 1u);  // the other holder stays as it is
        p.Apply();
        const WString other = WString(overwritten) == u"P" ? u"Q" : u"P";
        // After Apply the overwritten animal holds no EID, the other keeps 5, and the map gives 5
        // to the other and leaves 4 with N.
        EXPECT_EQ(p.theirs->FindSheep(overwritten)->GetElectronicID(), 0u);
        EXPECT_EQ(p.theirs->FindSheep(other)->GetElectronicID(), 5u);
        EXPECT_EQ(p.theirs->GetEIDMap().at(5), other);
        EXPECT_EQ(p.theirs->GetEIDMap().at(4), u"N");
    }
}

// One copy re-tags many animals (a reader's download), the other adds an animal: whatever the
// number re-tagged, each copy's EIDs are counted by one walk of its flock, kept current by every
// overwrite and addition after it, and the flocks' EID maps end as the animals hold them.
TEST(MergeTree, ReTaggedAnimalsCountTheFlocksEIDsOnce) {
    // 120 animals hold EIDs 1000+i on both copies. The first retagged of them get 9000+i on mine
    // with a newer stamp, and theirs alone gains NEW with EID 777. Runs with 0, 1, 60 and all 120
    // retagged.
    constexpr int kFlock = 120;
    for (int retagged : {0, 1, 60, kFlock}) {
        SCOPED_TRACE(retagged);
        CPair p;
        for (int i = 0; i < kFlock; ++i) {
            const WString key = u"T" + Utf8ToW(std::to_string(1000 + i));
            for (CSheepDoc* doc : {p.mine.Get(), p.theirs.Get()}) {
                CSheep* sheep = AddAnimal(*doc, key.c_str());
                sheep->SetElectronicID(uint64_t(1000 + i));
                sheep->SetEdited(COleDateTime(kBefore));
            }
            if (i < retagged) {
                CSheep* sheep = p.mine->FindSheep(key);
                sheep->SetElectronicID(uint64_t(9000 + i));
                sheep->SetEdited(COleDateTime(kAfter));
            }
        }
        AddAnimal(*p.theirs, u"NEW")->SetElectronicID(777);
        // Tagged with an EID the first re-tagged animal gives up: it is free once that one came.
        if (retagged) AddAnimal(*p.mine, u"ZED")->SetElectronicID(1000);
        p.Assess();
        p.Apply();
        // EIDWalks counts how often a flock's EIDs were gathered: at most two walks, however many
        // overwrites and additions followed.
        EXPECT_LE(p.root.EIDWalks(), 2);
        for (int i = 0; i < kFlock; ++i) {
            const WString key = u"T" + Utf8ToW(std::to_string(1000 + i));
            const uint64_t eid = uint64_t(i < retagged ? 9000 + i : 1000 + i);
            EXPECT_EQ(p.theirs->FindSheep(key)->GetElectronicID(), eid);
            EXPECT_EQ(p.theirs->GetEIDMap().at(eid), key);
            // The old EID must not still map to the retagged animal. It may map elsewhere, as 1000
            // now does to ZED.
            if (i < retagged) EXPECT_FALSE(p.theirs->GetEIDMap().contains(uint64_t(1000 + i)) &&
                                           p.theirs->GetEIDMap().at(uint64_t(1000 + i)) == key);
        }
        // Mine receives NEW from theirs together with its EID entry.
        EXPECT_EQ(p.mine->GetEIDMap().at(777), u"NEW");
        if (retagged) EXPECT_EQ(p.theirs->GetEIDMap().at(1000), u"ZED");
    }
}

// The pieces a merge leaves go into the user's record as text and come back the same, whatever a
// tattoo holds; a text that does not read is taken for none known.
TEST(MergeTree, PiecesLeftReadBackAsWritten) {
    // Two entries are tattoos differing only in case, and the third holds punctuation and
    // non-ASCII characters. Text must come out as hex digits, colons and commas only, so any
    // tattoo survives the round trip.
    CPiecesLeft left;
    left.Add(u"a1", SF_NAME);
    left.Add(u"A1", CPiecesLeft::kRecordsLeft);
    left.Add(u"X,:9 \u00e9\u4e2d", CPiecesLeft::kWholeAnimal);
    const std::string text = left.Text();
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef:,"), std::string::npos) << text;
    const std::optional<CPiecesLeft> back = CPiecesLeft::FromText(text);
    ASSERT_TRUE(back);
    // "a1" and "A1" collapse into one animal, so Of finds either spelling and returns the set
    // holding both SF_NAME and kRecordsLeft.
    EXPECT_EQ(back->animals, left.animals);
    ASSERT_NE(back->Of(u"A1"), nullptr);
    EXPECT_EQ(*back->Of(u"a1"), (std::set<unsigned>{SF_NAME, CPiecesLeft::kRecordsLeft}));
    EXPECT_EQ(back->Of(u"A2"), nullptr);
    // Empty text reads as a valid value with no animals, whereas each string below is rejected
    // whole.
    ASSERT_TRUE(CPiecesLeft::FromText(""));
    EXPECT_TRUE(CPiecesLeft::FromText("")->animals.empty());
    for (const char* bad : {"12", ":4131", "12:413", "12:zz", "x:41", "123456:41", "12:41,"})
        EXPECT_FALSE(CPiecesLeft::FromText(bad)) << bad;
}

// A farm detail held differently is one undecided node; the farmer's choice copies it either way.
TEST(MergeTree, FarmDetailsDecidedEitherWay) {
    for (int32_t choice : {STATE_OVERWRITE_HERE, STATE_OVERWRITE_THERE}) {
        CPair p;
        p.mine->SetAttribute(FARM_TELEPHONE, u"01234");
        p.theirs->SetAttribute(FARM_TELEPHONE, u"05678");
        p.theirs->SetAttribute(FARM_FAX, u"09999");
        p.Assess();
        // The telephone differs and the fax is set only on theirs. Both become nodes, and each
        // counts as one open item.
        ASSERT_EQ(p.root.GetChildren().size(), 2u);
        EXPECT_EQ(p.root.GetOpenItems(), 2);
        CStateInfo* phone = p.Node(u"Farm telephone");
        ASSERT_NE(phone, nullptr);
        EXPECT_EQ(phone->GetAssessedState(), STATE_UNDECIDED);
        // A farm detail's tooltip is its raw value with no label.
        EXPECT_EQ(phone->GetTooltip(SIDE_OTHER), u"05678");
        phone->SetCurrentState(choice);
        p.Apply();
        // Overwrite here brings theirs' number into mine; overwrite there sends mine's number to
        // theirs.
        const WString chosen = choice == STATE_OVERWRITE_HERE ? u"05678" : u"01234";
        EXPECT_EQ(p.mine->GetDocString(FARM_TELEPHONE), chosen);
        EXPECT_EQ(p.theirs->GetDocString(FARM_TELEPHONE), chosen);
        // The fax, left undecided, stays as each copy has it.
        EXPECT_EQ(p.mine->GetDocString(FARM_FAX), u"");
        EXPECT_EQ(p.theirs->GetDocString(FARM_FAX), u"09999");
    }
}

namespace {

// One kind of record as the merge table puts it into a copy, edits it and reads it back. The
// animal's records belong to the ewe "E1"; `which` names an address's or Signet entry's key (0 the
// base record's, 1 and 2 one added on each copy).
struct CRecordKind {
    // Printed in the trace to name the kind that failed.
    const char* name;
    // Puts a record of this kind with the given stamps and value into a copy. which picks the key
    // for addresses and Signet entries and is ignored by the ewe's record kinds.
    std::function<void(CSheepDoc&, const COleDateTime& created, const COleDateTime& edited,
                       const WString& value, int which)>
        add;
    // Gives the base record another value, edited at stamp.
    std::function<void(CSheepDoc&, const WString& value, double stamp)> edit;
    // The values the copy holds of this kind, sorted.
    std::function<std::vector<WString>(CSheepDoc&)> values;
};

// An edit of one of the ewe's records stamps the ewe too, as the program does.
CSheep& Ewe(CSheepDoc& d, double stamp = 0) {
    // A stamp of 0 leaves the ewe's Edited stamp as it is.
    CSheep* ewe = d.FindSheep(u"E1");
    EXPECT_NE(ewe, nullptr);
    if (stamp) ewe->SetEdited(COleDateTime(stamp));
    return *ewe;
}

std::vector<WString> Sorted(std::vector<WString> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Indexed by which: 0 is the base record's key, 1 the one added on mine, 2 the one added on
// theirs.
const WString kKeys[] = {u"MART", u"VET", u"SALE"};
const WString kSignetKeys[] = {u"2003E", u"2004E", u"2005E"};

const std::vector<CRecordKind>& RecordKinds() {
    // Built on the first call and shared by every iteration of RecordMergeRules.
    static const std::vector<CRecordKind> kinds = {
        {"weighing",
         [](CSheepDoc& d, const COleDateTime& created, const COleDateTime& edited, const WString& value,
            int) {
             CSheep& ewe = Ewe(d);
             // The event is made with old stamps, and then its Created and Edited are replaced by
             // the ones under test, which may be null.
             CEvent* e = AddEvent(ewe, EVENT_WEIGHED, kBefore - 5, kBefore - 5, value.c_str());
             e->SetCreated(created);
             e->SetEdited(edited);
         },
         [](CSheepDoc& d, const WString& value, double stamp) {
             // The edit always goes to the first event, the base record, and stamps the ewe too.
             CRefPtr<CEvent> e = Ewe(d, stamp).GetEventAt(0);
             e->SetParameters({value});
             e->SetEdited(COleDateTime(stamp));
         },
         [](CSheepDoc& d) {
             std::vector<WString> v;
             // Only weighing events are gathered, so the treatment added by Treat stays out of the
             // values.
             for (int i = 0; i < Ewe(d).GetEventCount(); ++i)
                 if (Ewe(d).GetEventAt(i)->GetCode() == EVENT_WEIGHED)
                     v.push_back(Ewe(d).GetEventAt(i)->GetParameter(0));
             return Sorted(v);
         }},
        {"lambing with its lamb",
         [](CSheepDoc& d, const COleDateTime& created, const COleDateTime& edited, const WString& value,
            int) {
             auto lambing = MakeRef<CEweLambingData>();
             lambing->StoreMethod(LAMBING_NORMAL);
             lambing->StoreDate(COleDateTime(kBefore - 5));
             lambing->AddLamb(MakeRef<CLambData>(value));
             lambing->SetCreated(created);
             lambing->SetEdited(edited);
             Ewe(d).AddLambingRecord(lambing);
         },
         [](CSheepDoc& d, const WString& value, double stamp) {
             // The lamb's tattoo is the value that values reads back.
             CEweLambingData* lambing = Ewe(d, stamp).GetLambingAt(0);
             lambing->GetLambAt(0)->SetTattoo(value);
             lambing->SetEdited(COleDateTime(stamp));
         },
         [](CSheepDoc& d) {
             std::vector<WString> v;
             for (int i = 0; i < Ewe(d).GetLambingCount(); ++i)
                 for (int k = 0; k < Ewe(d).GetLambingAt(i)->GetLambCount(); ++k)
                     v.push_back(Ewe(d).GetLambingAt(i)->GetLambAt(k)->GetTattoo());
             return Sorted(v);
         }},
        {"tupping",
         [](CSheepDoc& d, const COleDateTime& created, const COleDateTime& edited, const WString& value,
            int) {
             auto tupping = MakeRef<CRamLambingData>();
             tupping->StoreDateIn(COleDateTime(kBefore - 5));
             tupping->SetEwes({value});
             tupping->SetCreated(created);
             tupping->SetEdited(edited);
             Ewe(d).AddTuppingRecord(tupping);
         },
         [](CSheepDoc& d, const WString& value, double stamp) {
             CRamLambingData* tupping = Ewe(d, stamp).GetTuppingAt(0);
             tupping->SetEwes({value});
             tupping->SetEdited(COleDateTime(stamp));
         },
         [](CSheepDoc& d) {
             std::vector<WString> v;
             for (int i = 0; i < Ewe(d).GetTuppingCount(); ++i)
                 for (const WString& ewe : Ewe(d).GetTuppingAt(i)->GetEwes()) v.push_back(ewe);
             return Sorted(v);
         }},
        {"address",
         [](CSheepDoc& d, const COleDateTime& created, const COleDateTime& edited, const WString& value,
            int which) {
             auto address = MakeRef<CLocalAddress>(kKeys[which]);
             address->SetAddress(value);
             address->SetCreated(created);
             address->SetEdited(edited);
             // The address is stored under its key, so which 1 and 2 add records beside the base
             // one instead of replacing it.
             d.GetStores().SetAddressAt(kKeys[which], address);
         },
         [](CSheepDoc& d, const WString& value, double stamp) {
             CAddress* address = d.GetStores().Addresses().at(kKeys[0]).Get();
             address->SetAddress(value);
             address->SetEdited(COleDateTime(stamp));
         },
         [](CSheepDoc& d) {
             std::vector<WString> v;
             for (const auto& [key, address] : d.GetStores().Addresses()) v.push_back(address->GetAddress());
             return Sorted(v);
         }},
        {"Signet entry",
         [](CSheepDoc& d, const COleDateTime& created, const COleDateTime& edited, const WString& value,
            int which) {
             auto signet = MakeRef<CSignetData>();
             // The value is parsed as a number and printed back by values with default stream
             // formatting, so "55", "57.5", "58", "60" and "61" read back as written.
             signet->m_dblLeanIndex = std::stod(WToUtf8(value));
             signet->m_dtCreated = created;
             signet->m_dtEdited = edited;
             d.GetStores().SignetAverages()[kSignetKeys[which]] = signet;
         },
         [](CSheepDoc& d, const WString& value, double stamp) {
             CSignetData& signet = *d.GetStores().SignetAverages().at(kSignetKeys[0]);
             signet.m_dblLeanIndex = std::stod(WToUtf8(value));
             signet.m_dtEdited = COleDateTime(stamp);
         },
         [](CSheepDoc& d) {
             std::vector<WString> v;
             for (const auto& [key, signet] : d.GetStores().SignetAverages()) {
                 std::ostringstream text;
                 text << signet->m_dblLeanIndex;
                 v.push_back(Utf8ToW(text.str()));
             }
             return Sorted(v);
         }},
    };
    return kinds;
}

// The other copy's change to the same animal: a treatment recorded, not edited since.
void Treat(CSheepDoc& d, double stamp) {
    // The treatment is made and dated at stamp and then has Edited cleared, so it counts as never
    // edited since it was made.
    CEvent* e = AddEvent(Ewe(d, stamp), 200, stamp, stamp, u"dosed");
    e->SetEdited(COleDateTime::Null());
}

int Treatments(CSheepDoc& d) {
    int n = 0;
    // Code 200 is the one Treat uses.
    for (int i = 0; i < Ewe(d).GetEventCount(); ++i) n += Ewe(d).GetEventAt(i)->GetCode() == 200;
    return n;
}

// The same flock in the other copy: each record copied, so both hold the same to the byte.
void CopyFlock(CSheepDoc& from, CSheepDoc& to) {
    // Each sheep is copied with CopyRecord, and AddSheep must return a non-negative result for
    // every one.
    for (int i = 0; i < from.GetSheepCount(); ++i)
        ASSERT_GE(to.AddSheep(static_cast<CSheep*>(CopyRecord(*from.GetSheepAt(i)).Detach()), false), 0);
    for (const auto& [key, address] : from.GetStores().Addresses())
        to.GetStores().SetAddressAt(key,
                                    CRefPtr<CAddress>(static_cast<CAddress*>(CopyRecord(*address).Get())));
    for (const auto& [key, signet] : from.GetStores().SignetAverages())
        to.GetStores().SignetAverages()[key] =
            CRefPtr<CSignetData>(static_cast<CSignetData*>(CopyRecord(*signet).Get()));
}

}  // namespace

// Every kind of record, with and without a Created stamp (an old file's records have none), never
// edited or edited before the last reconciliation: an edit on one copy goes across as one record
// while the other copy changed the same animal, differing edits on both are a question, and a
// record added on each copy reaches both.
TEST(MergeTree, RecordMergeRules) {
    const COleDateTime null = COleDateTime::Null();
    enum Scenario { editedHere, editedThere, editedOnBoth, editedOnBothInOneSecond, addedOnEach };
    const char* scenarioNames[] = {
        "edited on this copy", "edited on the other copy", "edited differently on both",
        "edited differently on both in the same second", "a different record added on each"};
    for (const CRecordKind& kind : RecordKinds())
        for (const COleDateTime& created : {null, COleDateTime(kBefore - 5)})
            for (const COleDateTime& edited : {null, COleDateTime(kBefore), COleDateTime(kAfter + 0.01)})
                for (Scenario scenario :
                     {editedHere, editedThere, editedOnBoth, editedOnBothInOneSecond, addedOnEach}) {
                    // Only an added record can carry a stamp after the reference; one without a
                    // Created stamp then cannot be told from an old record edited on both copies.
                    const bool editedSince =
                        edited.GetStatus() == COleDateTime::valid && edited.m_dt > kReference;
                    // Such a stamp runs only with addedOnEach and a valid Created stamp. That
                    // leaves 5 scenarios for null and kBefore stamps and one for the late stamp.
                    if (editedSince &&
                        (scenario != addedOnEach || created.GetStatus() != COleDateTime::valid))
                        continue;
                    SCOPED_TRACE(testing::Message()
                                 << kind.name << ", Created "
                                 << (created.GetStatus() == COleDateTime::valid ? "valid" : "null")
                                 << ", Edited "
                                 << (edited.GetStatus() == COleDateTime::valid ? edited.m_dt - kReference : 0)
                                 << (edited.GetStatus() == COleDateTime::valid ? "" : " (null)") << ": "
                                 << scenarioNames[scenario]);
                    CPair p;
                    AddAnimal(*p.mine, u"E1");
                    // The base record with value 55 goes into mine and is then copied whole into
                    // theirs, so both copies start equal.
                    kind.add(*p.mine, created, edited, u"55", 0);
                    CopyFlock(*p.mine, *p.theirs);
                    std::vector<WString> mineAfter, theirsAfter;
                    switch (scenario) {
                        case editedHere:
                        case editedThere: {
                            CSheepDoc& editor = scenario == editedHere ? *p.mine : *p.theirs;
                            CSheepDoc& other = scenario == editedHere ? *p.theirs : *p.mine;
                            kind.edit(editor, u"57.5", kAfter);
                            // The other copy treats the same ewe, so the animal changed on both
                            // sides. The edited record must still cross as one record, and the
                            // treatment must reach both.
                            Treat(other, kAfter + 0.1);
                            mineAfter = theirsAfter = {u"57.5"};
                            break;
                        }
                        case editedOnBoth:
                        case editedOnBothInOneSecond:
                            kind.edit(*p.mine, u"57.5", kAfter);
                            // In the same-second variant both edits share kAfter, so the stamps
                            // cannot order them.
                            kind.edit(*p.theirs, u"58", scenario == editedOnBoth ? kAfter + 0.1 : kAfter);
                            mineAfter = {u"57.5"};
                            theirsAfter = {u"58"};
                            break;
                        case addedOnEach: {
                            // Made in the same second on both copies, where the stamp is set.
                            const COleDateTime made =
                                created.GetStatus() == COleDateTime::valid ? COleDateTime(kAfter) : null;
                            kind.add(*p.mine, made, edited, u"60", 1);
                            kind.add(*p.theirs, made, edited, u"61", 2);
                            // Both ewes are stamped after the additions, as the program stamps an
                            // animal whose record changed.
                            for (CSheepDoc* d : {p.mine.Get(), p.theirs.Get()}) Ewe(*d, kAfter + 0.2);
                            mineAfter = theirsAfter = {u"55", u"60", u"61"};
                            break;
                        }
                    }
                    // One treatment in the one-sided scenarios and none otherwise; both copies
                    // must end with that total.
                    const int treatments = Treatments(*p.mine) + Treatments(*p.theirs);
                    p.Assess();
                    const bool question = scenario == editedOnBoth || scenario == editedOnBothInOneSecond;
                    // Open items appear exactly in the two edited-on-both scenarios.
                    EXPECT_EQ(p.root.GetOpenItems() > 0, question);
                    p.Apply();
                    EXPECT_EQ(kind.values(*p.mine), mineAfter);
                    EXPECT_EQ(kind.values(*p.theirs), theirsAfter);
                    // Differences are expected to remain after Apply only when a question was left
                    // open.
                    EXPECT_EQ(p.root.LeavesDifferences(), question);
                    // The other copy's change to the animal reaches both.
                    EXPECT_EQ(Treatments(*p.mine), treatments);
                    EXPECT_EQ(Treatments(*p.theirs), treatments);
                }
}
