#include "breeding_fixture.h"

namespace {

using TuppingWizard = BreedingTest;

TEST_F(TuppingWizard, ANewRecordGivesTheRamAndEachEweTheirEventsAndAWaitingLambingRecord) {
    struct Case {
        int32_t method;
        const char16_t* ramWord;
        uint32_t eweCode;
    };
    for (const Case& c : {Case{TUPPING_NATURAL, u"Normal", 7}, Case{TUPPING_AI, u"A.I.", 6}}) {
        SCOPED_TRACE(WToUtf8(c.ramWord));
        const WString ram = c.method == TUPPING_AI ? u"R2" : u"R1";
        const COleDateTime in = Day(2025, 10, 1);
        Tup(ram, {u"E1", u"E3"}, in, c.method);
        EXPECT_TRUE(doc.IsModified());

        ASSERT_EQ(Animal(ram).GetTuppingCount(), 1);
        const CRamLambingData& record = *Animal(ram).GetTuppingAt(0);
        EXPECT_EQ(record.GetEwes(), (std::vector<WString>{u"E1", u"E3"}));
        EXPECT_EQ(record.GetDateIn(), in);
        EXPECT_EQ(record.GetMethod(), c.method);
        const auto ramEvents = Events(ram, EVENT_TUPPING);
        ASSERT_EQ(ramEvents.size(), 1u);
        EXPECT_EQ(ramEvents[0]->GetDate(), in);
        EXPECT_EQ(ramEvents[0]->GetParameters(), std::vector<WString>{c.ramWord});
        EXPECT_TRUE(SameDayUtc(ramEvents[0]->GetCreated(), record.GetCreated()));

        for (const char16_t* ewe : {u"E1", u"E3"}) {
            const auto events = Events(ewe, c.eweCode);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0]->GetDate(), in);
            EXPECT_EQ(events[0]->GetParameters(), std::vector<WString>{ram});
            ASSERT_EQ(Animal(ewe).GetLambingCount(), 1);
            const CEweLambingData& lambing = *Animal(ewe).GetLambingAt(0);
            EXPECT_EQ(lambing.GetMethod(), LAMBING_TUPPED);
            EXPECT_EQ(lambing.GetTup(), ram);
            EXPECT_EQ(lambing.GetDate().GetStatus(), COleDateTime::null);
            EXPECT_TRUE(SameDayUtc(lambing.GetCreated(), record.GetCreated()));
        }
        for (const char16_t* ewe : {u"E2", u"E4"}) EXPECT_EQ(Animal(ewe).GetLambingCount(), 0);
        for (const char16_t* ewe : {u"E1", u"E3"}) Animal(ewe).RemoveLambingAt(0);
    }
}

// A ram without records goes from the ram page straight to how and when, and back again.
TEST_F(TuppingWizard, ARamWithoutRecordsSkipsTheRecordPageBothWays) {
    TuppingRun run(doc);
    ASSERT_TRUE(run.flow.Next());
    EXPECT_EQ(run.flow.GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
    // The placeholder is no ram.
    ASSERT_FALSE(run.flow.Next());
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{181});
    run.PickRam(u"R1");
    EXPECT_EQ(run.p1.m_strRamName, u"");
    ASSERT_TRUE(run.flow.Next());
    EXPECT_EQ(run.Page(), IDD_TUPPING_WIZ3);
    // Back reaches the ram, so that a wrong one can be mended without Cancel.
    EXPECT_EQ(run.flow.GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_EQ(run.p3.m_strSelectedRam, u"R1");
    EXPECT_EQ(run.p3.OnWizardBack(), int(IDD_TUPPING_WIZ1));
}

TEST_F(TuppingWizard, NoEweChosenAsksBeforeGoingOn) {
    TuppingRun run(doc);
    run.To4(u"R1", -1, TUPPING_NATURAL, Day(2025, 10, 1));
    EXPECT_EQ(run.p4.GetCountText(), u"0 ewe(s) selected");
    host.Reply(117, IDNO);
    EXPECT_FALSE(run.flow.Next());
    run.Check(u"E2", true);
    EXPECT_EQ(run.p4.GetCountText(), u"1 ewe(s) selected");
    run.Check(u"E2", false);
    host.Reply(117, IDYES);
    EXPECT_TRUE(run.flow.Next());
}

// Back to another date, then Next: the ewe list is built again for it, and the boxes the farmer
// ticked stay ticked on the ewes still listed.
TEST_F(TuppingWizard, TheEweListFollowsTheDateChosenAgain) {
    // E5 came in on 15 September 2025, after the first date chosen.
    auto* e5 = new CSheep(u"E5", SEX_EWE, &doc);
    ASSERT_GE(doc.AddSheep(e5, false), 0);
    e5->AddEvent(new CEvent(Day(2025, 9, 15), EVENT_PURCHASED, u""), false);
    Tup(u"R2", {u"E2"}, Day(2025, 8, 1));
    TuppingRun run(doc);
    run.To4(u"R1", -1, TUPPING_NATURAL, Day(2025, 9, 1));
    EXPECT_EQ(run.Ewe(u"E5"), -1);
    EXPECT_EQ(run.Ewe(u"E2"), -1);  // with R2
    run.Check(u"E1", true);
    ASSERT_TRUE(run.flow.Back());
    ASSERT_EQ(run.Page(), IDD_TUPPING_WIZ3);
    run.p3.m_date = Day(2025, 10, 1);
    ASSERT_TRUE(run.flow.Next());
    ASSERT_EQ(run.Page(), IDD_TUPPING_WIZ4);
    ASSERT_GE(run.Ewe(u"E5"), 0);
    EXPECT_FALSE(run.p4.m_items[size_t(run.Ewe(u"E5"))].checked);
    const int e1 = run.Ewe(u"E1");
    ASSERT_GE(e1, 0);
    EXPECT_TRUE(run.p4.m_items[size_t(e1)].checked);
    EXPECT_EQ(run.p4.GetCountText(), u"1 ewe(s) selected");
    run.Check(u"E5", true);
    run.Finish(doc);
    ASSERT_EQ(Animal(u"R1").GetTuppingCount(), 1);
    EXPECT_EQ(Animal(u"R1").GetTuppingAt(0)->GetEwes(), (std::vector<WString>{u"E1", u"E5"}));
}

// Finish tells the views, as any edit does, once the ram and his ewes hold the tupping; Cancel, which
// changes nothing, does not.
TEST_F(TuppingWizard, TheViewsHearOfTheTuppingAtFinish) {
    // What the views find when they are told: E1's lambing records and R1's tupping events.
    struct Told : CDocView {
        CSheepDoc* doc = nullptr;
        std::vector<std::pair<uint32_t, std::pair<int, size_t>>> seen;
        void OnUpdate(CDocView*, uint32_t hint, CObject*) override {
            CSheep* ewe = doc->FindSheep(u"E1");
            CSheep* ram = doc->FindSheep(u"R1");
            size_t tuppings = 0;
            for (int i = 0; i < ram->GetEventCount(); ++i)
                tuppings += ram->GetEventAt(i)->GetCode() == EVENT_TUPPING;
            seen.push_back({hint, {ewe->GetLambingCount(), tuppings}});
        }
    } view;
    view.doc = &doc;
    doc.AddView(&view);
    struct Case {
        const char* what;
        int record;  // -1 a new record, else the ram's record edited
        bool finish;
    };
    for (const Case& c : {Case{"new", -1, true}, Case{"edited", 0, true}, Case{"cancelled", -1, false}}) {
        SCOPED_TRACE(c.what);
        view.seen.clear();
        {
            TuppingRun run(doc);
            run.To4(u"R1", c.record, TUPPING_NATURAL, Day(2025, 10, c.record < 0 ? 1 : 3));
            if (c.record < 0) run.Check(u"E1", true);
            if (c.finish) {
                run.Finish(doc);
            } else {
                ASSERT_TRUE(run.flow.Cancel());
                ApplyTuppingWizard(doc, run.wiz, run.flow.GetResult());
            }
        }
        if (c.finish) {
            ASSERT_EQ(view.seen.size(), 1u);
            EXPECT_EQ(view.seen[0].first, HINT_SHEEP_SET);
            EXPECT_EQ(view.seen[0].second, std::make_pair(1, size_t(1)));
        } else {
            EXPECT_TRUE(view.seen.empty());
        }
    }
    doc.RemoveView(&view);
}

// A ewe put to another ram that has not lambed yet cannot be put to this one: she is shown, disabled,
// only with Show All.
TEST_F(TuppingWizard, AEweWithAnotherRamIsLockedAndShownOnlyWithShowAll) {
    Tup(u"R2", {u"E2"}, Day(2025, 9, 1));
    TuppingRun run(doc);
    run.To4(u"R1", -1, TUPPING_NATURAL, Day(2025, 10, 1));
    EXPECT_EQ(run.Ewe(u"E2"), -1);
    EXPECT_GE(run.Ewe(u"E1"), 0);
    run.p4.SetShowAll(true);
    const int e2 = run.Ewe(u"E2");
    ASSERT_GE(e2, 0);
    EXPECT_FALSE(run.p4.m_items[size_t(e2)].enabled);
    run.p4.CheckItem(e2, true);
    EXPECT_FALSE(run.p4.m_items[size_t(e2)].checked);
    // The ear-tag mode names her by tag, tabs made blanks; the EID mode by tattoo and EID.
    EXPECT_EQ(run.p4.m_items[size_t(e2)].text, u"White E2 (E2)");
    run.p4.SetDisplayMode(DISPLAY_EID);
    EXPECT_EQ(run.p4.m_items[size_t(e2)].text, u"E2 (0000000000000000)");
}

// Editing a record made on an earlier day (at 23:30 local time, the next day in UTC): a kept ewe's
// event moves, a removed ewe loses her event and waiting record, an added one gets both, on the
// record's day so that a later edit finds them again.
TEST_F(TuppingWizard, EditingAnUnlockedRecordMovesAddsAndRemovesEwes) {
    Tup(u"R1", {u"E1", u"E2"}, Day(2025, 10, 1));
    // 23:30 in the tests' time zone, three hours west of UTC, is 02:30 UTC on the next day.
    const COleDateTime made = Day(2025, 10, 2, 2) + COleDateTimeSpan(0, 0, 30, 0);
    MakeRecordAt(u"R1", 0, made);

    {
        TuppingRun run(doc);
        run.To4(u"R1", 0, TUPPING_NATURAL, Day(2025, 10, 5));
        EXPECT_TRUE(run.wiz.m_bEditing);
        EXPECT_EQ(run.wiz.m_nLocked, 0);
        run.Check(u"E1", false);
        run.Check(u"E3", true);
        run.Finish(doc);
    }
    const CRamLambingData& record = *Animal(u"R1").GetTuppingAt(0);
    EXPECT_EQ(Animal(u"R1").GetTuppingCount(), 1);
    EXPECT_EQ(record.GetEwes(), (std::vector<WString>{u"E2", u"E3"}));
    EXPECT_EQ(record.GetDateIn(), Day(2025, 10, 5));
    ASSERT_EQ(Events(u"R1", EVENT_TUPPING).size(), 1u);
    EXPECT_EQ(Events(u"R1", EVENT_TUPPING)[0]->GetDate(), Day(2025, 10, 5));

    EXPECT_TRUE(Events(u"E1", EVENT_TUPPED).empty());
    EXPECT_EQ(Animal(u"E1").GetLambingCount(), 0);
    for (const char16_t* ewe : {u"E2", u"E3"}) {
        ASSERT_EQ(Events(ewe, EVENT_TUPPED).size(), 1u) << WToUtf8(ewe);
        EXPECT_EQ(Events(ewe, EVENT_TUPPED)[0]->GetDate(), Day(2025, 10, 5));
        ASSERT_EQ(Animal(ewe).GetLambingCount(), 1);
        EXPECT_TRUE(SameDayUtc(Animal(ewe).GetLambingAt(0)->GetCreated(), made));
    }

    // A second edit finds the ewe added by the first and takes her out again; A.I. now.
    {
        TuppingRun run(doc);
        run.To4(u"R1", 0, TUPPING_AI, Day(2025, 10, 6));
        run.Check(u"E3", false);
        run.Finish(doc);
    }
    EXPECT_EQ(record.GetEwes(), std::vector<WString>{u"E2"});
    EXPECT_EQ(Animal(u"E3").GetLambingCount(), 0);
    EXPECT_TRUE(Events(u"E3", EVENT_TUPPED).empty());
    EXPECT_TRUE(Events(u"E2", EVENT_TUPPED).empty());
    ASSERT_EQ(Events(u"E2", EVENT_INSEMINATED).size(), 1u);
    EXPECT_EQ(Events(u"E2", EVENT_INSEMINATED)[0]->GetDate(), Day(2025, 10, 6));
    EXPECT_EQ(Events(u"R1", EVENT_TUPPING)[0]->GetParameters(), std::vector<WString>{u"A.I."});
    EXPECT_EQ(host.Messages().size(), 0u);
}

// Once a ewe of the record has lambed the record is only shown: nothing can be changed, and
// Finish changes nothing.
TEST_F(TuppingWizard, ALockedRecordIsShownButNotChanged) {
    Tup(u"R1", {u"E1", u"E2"}, Day(2025, 10, 1));
    Animal(u"E1").GetLambingAt(0)->SetMethod(LAMBING_NORMAL);
    TuppingRun run(doc);
    run.To4(u"R1", 0, TUPPING_NATURAL, Day(2025, 10, 1));
    EXPECT_EQ(run.wiz.m_nLocked, 1);
    EXPECT_FALSE(run.p3.m_bEnabled);
    for (const auto& item : run.p4.m_items) EXPECT_FALSE(item.enabled) << WToUtf8(item.tattoo);
    run.p4.CheckItem(run.Ewe(u"E1"), false);
    run.Finish(doc);
    EXPECT_EQ(Animal(u"R1").GetTuppingAt(0)->GetEwes(), (std::vector<WString>{u"E1", u"E2"}));
    EXPECT_EQ(Events(u"E1", EVENT_TUPPED).size(), 1u);
    EXPECT_EQ(Animal(u"E1").GetLambingCount(), 1);
}

// The same ewe in two records of one ram made on one day: neither record can be told apart by its
// day, so an edit touches neither ewe's events.
TEST_F(TuppingWizard, AEweInTwoRecordsOfOneDayKeepsEachRecordsOwnEvent) {
    Tup(u"R1", {u"E1"}, Day(2025, 10, 1));
    Tup(u"R1", {u"E1"}, Day(2025, 11, 1));
    ASSERT_EQ(Animal(u"E1").GetLambingCount(), 2);
    TuppingRun run(doc);
    run.To4(u"R1", 1, TUPPING_NATURAL, Day(2025, 11, 9));
    EXPECT_EQ(run.wiz.m_nLocked, 1);
    run.Finish(doc);
    const auto events = Events(u"E1", EVENT_TUPPED);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->GetDate(), Day(2025, 10, 1));
    EXPECT_EQ(events[1]->GetDate(), Day(2025, 11, 1));
    EXPECT_EQ(Animal(u"R1").GetTuppingAt(1)->GetDateIn(), Day(2025, 11, 1));
}

// A ram set up in the wizard goes again when the wizard is cancelled; nothing else changes.
TEST_F(TuppingWizard, CancelAfterSettingUpANewRamDeletesHim) {
    TuppingRun run(doc);
    run.wiz.m_newRam = [&](WString* tattoo) {
        auto* ram = new CSheep(u"R9", SEX_RAM, &doc);
        if (doc.AddSheep(ram, false) < 0) return false;
        *tattoo = u"R9";
        return true;
    };
    ASSERT_TRUE(run.flow.Next());
    run.p1.ClickNew();
    EXPECT_EQ(run.flow.GetWizardButtons(), PSWIZB_NEXT);
    ASSERT_TRUE(run.flow.Next());
    EXPECT_EQ(run.Page(), IDD_TUPPING_WIZ3);
    EXPECT_EQ(run.p3.m_strSelectedRam, u"R9");
    ASSERT_NE(doc.FindSheep(u"R9"), nullptr);
    ASSERT_TRUE(run.flow.Cancel());
    ApplyTuppingWizard(doc, run.wiz, run.flow.GetResult());
    EXPECT_EQ(doc.FindSheep(u"R9"), nullptr);
    EXPECT_EQ(doc.GetSheepCount(), 6);
    for (const char16_t* ewe : {u"E1", u"E2", u"E3", u"E4"}) EXPECT_EQ(Animal(ewe).GetLambingCount(), 0);
}

TEST_F(TuppingWizard, FinishWithoutTheRamReportsAndChangesNothing) {
    TuppingRun run(doc);
    run.To4(u"R1", -1, TUPPING_NATURAL, Day(2025, 10, 1));
    run.Check(u"E1", true);
    doc.DeleteSheep([&] {
        int i = -1;
        doc.FindSheepIndex(u"R1", &i);
        return i;
    }());
    run.Finish(doc);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, u"Could not find ram!");
    EXPECT_EQ(Animal(u"E1").GetLambingCount(), 0);
}

// How and when reached again by Back keeps the date and method the farmer chose: the ram's record
// and the ewes' events in the saved file carry them, not today's date and natural tupping.
TEST_F(TuppingWizard, BackKeepsTheDateAndMethodChosen) {
    struct Row {
        const char* name;
        const char16_t* ram;  // the ram the record is finally for
        void (*back)(TuppingRun&);
    };
    const Row rows[] = {
        {"back from the ewes", u"R1",
         [](TuppingRun& run) {
             ASSERT_TRUE(run.flow.Back());
             ASSERT_EQ(run.Page(), IDD_TUPPING_WIZ3);
         }},
        {"back to the ram and on again", u"R1",
         [](TuppingRun& run) {
             ASSERT_TRUE(run.flow.Back());
             ASSERT_TRUE(run.flow.Back());
             ASSERT_EQ(run.Page(), IDD_TUPPING_WIZ1);
             ASSERT_TRUE(run.flow.Next());
             ASSERT_EQ(run.Page(), IDD_TUPPING_WIZ3);
         }},
        {"back to the ram to mend it", u"R2",
         [](TuppingRun& run) {
             ASSERT_TRUE(run.flow.Back());
             ASSERT_TRUE(run.flow.Back());
             ASSERT_EQ(run.Page(), IDD_TUPPING_WIZ1);
             run.PickRam(u"R2");
             ASSERT_TRUE(run.flow.Next());
             ASSERT_EQ(run.Page(), IDD_TUPPING_WIZ3);
         }},
    };
    const COleDateTime chosen = Day(2025, 9, 14);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            TuppingRun run(doc);
            run.To4(u"R1", -1, TUPPING_AI, chosen);
            row.back(run);
            if (HasFatalFailure()) return;
            EXPECT_EQ(run.p3.m_date, chosen);
            EXPECT_EQ(run.p3.m_nMethod, TUPPING_AI);
            ASSERT_TRUE(run.flow.Next());
            run.Check(u"E1", true);
            run.Finish(doc);
        }
        CSheepDoc saved;
        SaveAndReopen(saved);
        if (HasFatalFailure()) return;
        const CSheep& ram = *saved.FindSheep(row.ram);
        ASSERT_EQ(ram.GetTuppingCount(), 1);
        EXPECT_EQ(ram.GetTuppingAt(0)->GetDateIn(), chosen);
        EXPECT_EQ(ram.GetTuppingAt(0)->GetMethod(), TUPPING_AI);
        const CSheep& ewe = *saved.FindSheep(u"E1");
        int inseminated = 0;
        for (int i = 0; i < ewe.GetEventCount(); ++i) {
            const CEventValue& event = ewe.GetEventValue(i);
            EXPECT_NE(event.GetCode(), EVENT_TUPPED);
            if (event.GetCode() == EVENT_INSEMINATED) {
                ++inseminated;
                EXPECT_EQ(event.GetDate(), chosen);
                EXPECT_EQ(event.GetParameters(), std::vector<WString>{row.ram});
            }
        }
        EXPECT_EQ(inseminated, 1);
        // The next row starts from a flock without records.
        doc.FindSheep(row.ram)->RemoveTuppingAt(0);
        for (int i = doc.FindSheep(u"E1")->GetEventCount() - 1; i >= 0; --i)
            if (doc.FindSheep(u"E1")->GetEventAt(i)->GetCode() == EVENT_INSEMINATED)
                doc.FindSheep(u"E1")->RemoveEventAt(i, true);
        doc.FindSheep(u"E1")->RemoveLambingAt(0);
    }
}

}  // namespace
