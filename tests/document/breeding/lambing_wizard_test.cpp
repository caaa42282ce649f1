#include "document/breeding/lambing_wizard.h"

#include "breeding_fixture.h"
#include "platform/settings.h"
#include "typed_weights.h"

namespace {

struct LambingRun {
    explicit LambingRun(CSheepDoc& doc)
        : wiz(&doc),
          pa(&wiz),
          p0(&wiz),
          p1(&wiz, DISPLAY_TATTOO),
          p2(&wiz),
          p3(&wiz),
          p4(&wiz),
          p5(&wiz),
          p6(&wiz) {
        flow.AddPage(&pa);
        if (NeedsColourPage(doc)) flow.AddPage(&p0);
        for (CSheetPage* page : std::initializer_list<CSheetPage*>{&p1, &p2, &p3, &p4, &p5, &p6})
            flow.AddPage(page);
        p0.Initialise();
        p1.Initialise();
        p5.Initialise();
        flow.Start();
    }
    unsigned Page() const { return flow.GetActivePage()->GetTemplateId(); }
    void PickEwe(const WString& tattoo) {
        for (size_t i = 0; i < p1.m_items.size(); ++i)
            if (p1.m_items[i].tattoo == tattoo) return p1.SelectItem(int(i));
        FAIL() << "not listed: " << WToUtf8(tattoo);
    }
    // Welcome, the ewe, how she lambed and when.
    void Lambed(const WString& ewe, int how, const COleDateTime& date) {
        ASSERT_TRUE(flow.Next());
        ASSERT_EQ(Page(), IDD_LAMBING_WIZ1);
        PickEwe(ewe);
        ASSERT_TRUE(flow.Next());
        ASSERT_EQ(Page(), IDD_LAMBING_WIZ2);
        p2.SetHowBorn(how);
        p2.m_date = date;
    }
    // Welcome to the first lamb's page: the ewe lambed normally when due, with `lambs` lambs.
    void ToLambs(const WString& ewe, int lambs, const COleDateTime& due) {
        Lambed(ewe, LAMBING_NORMAL, due);
        ASSERT_TRUE(flow.Next());
        p3.m_nLambs = lambs;
        ASSERT_TRUE(flow.Next());
        ASSERT_TRUE(flow.Next());
    }
    // The lamb page's fields, then Next.
    void Describe(int sex, const WString& weight, const WString& name = u"") {
        ASSERT_EQ(Page(), IDD_LAMBING_WIZ5);
        p5.m_nSex = sex;
        p5.m_strWeight = weight;
        p5.m_strName = name;
        ASSERT_TRUE(flow.Next());
    }
    // Back page by page to the number of lambs; lambs that are animals share one page.
    void BackToTheCount() {
        while (Page() != IDD_LAMBING_WIZ3) ASSERT_TRUE(flow.Back() || Page() == IDD_LAMBING_WIZ5);
    }
    void Finish(CSheepDoc& doc) {
        ASSERT_EQ(Page(), IDD_LAMBING_WIZ6);
        ASSERT_TRUE(flow.Finish());
        ApplyLambingWizard(doc, wiz);
    }

    CLambingWizard wiz;
    CLambingWizardAModel pa;
    CLambingWizard0Model p0;
    CLambingWizard1Model p1;
    CLambingWizard2Model p2;
    CLambingWizard3Model p3;
    CLambingWizard4Model p4;
    CLambingWizard5Model p5;
    CLambingWizard6Model p6;
    CSheetFlow flow{true};
};

class LambingWizard : public BreedingTest {
protected:
    void SetUp() override {
        BreedingTest::SetUp();
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
        CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Show All", 0);
        doc.SetAttribute(FARM_EARTAG_TEMPLATE, u"UK{yy}{nnn}");
        // The year already has its colour: the colour page is left out.
        doc.GetStores().YearColours()[CurrentLambingYear()] = u"Blue";
        Tup(u"R1", {u"E1", u"E2"}, tupped);
        doc.SetModifiedFlag(false);
    }
    COleDateTime Due(int days = 0) const { return tupped + COleDateTimeSpan(147 + days, 0, 0, 0); }
    // "nnn/yy" of a lambing in the due year.
    WString LambTattoo(int n) const { return FormatW("%03d/%02d", n, Due().GetYear() % 100); }

    // Two live lambs (the next number, then a custom one) and a dead one, born normally when due.
    void TwoLiveAndOneDead() {
        LambingRun run(doc);
        run.Lambed(u"E1", LAMBING_NORMAL, Due());
        ASSERT_TRUE(run.flow.Next());
        run.p3.m_nLambs = 3;
        ASSERT_TRUE(run.flow.Next());
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ4);
        EXPECT_EQ(run.p4.m_strNextNumber, u"001");
        ASSERT_TRUE(run.flow.Next());
        run.Describe(0, u"4.5");
        run.p4.SetCustomNumber(7);
        ASSERT_TRUE(run.flow.Next());
        run.Describe(1, u"5", u"Hector");
        run.p4.Choose(CLambingWizard4Model::DEAD);
        ASSERT_TRUE(run.flow.Next());
        run.Describe(0, u"2");
        run.Finish(doc);
    }

    const COleDateTime tupped = Day(2025, 10, 1);
};

TEST_F(LambingWizard, TwoLiveLambsAndOneDeadBecomeTwoAnimalsWithTheirEvents) {
    TwoLiveAndOneDead();
    const CEweLambingData& record = *Animal(u"E1").GetLambingAt(0);
    EXPECT_EQ(record.GetMethod(), LAMBING_NORMAL);
    EXPECT_EQ(record.GetDate(), Due());
    ASSERT_EQ(record.GetLambCount(), 3);
    EXPECT_EQ(record.GetLambAt(0)->GetTattoo(), LambTattoo(1));
    EXPECT_EQ(record.GetLambAt(1)->GetTattoo(), LambTattoo(7));
    EXPECT_EQ(record.GetLambAt(2)->GetTattoo(), u"Dead");
    ASSERT_EQ(Events(u"E1", EVENT_LAMBED).size(), 1u);
    EXPECT_EQ(Events(u"E1", EVENT_LAMBED)[0]->GetDate(), Due());

    struct Lamb {
        int number;
        int32_t sex;
        const char16_t* name;
        const char16_t* stored;  // the birth weight as stored: entered in lb, times 2.12
    };
    const WString year = FormatW("%02d", Due().GetYear() % 100);
    for (const Lamb& l : {Lamb{1, 0, u"", u"9.54"}, Lamb{7, 1, u"Hector", u"10.6"}}) {
        SCOPED_TRACE(l.number);
        CSheep* lamb = doc.FindSheep(LambTattoo(l.number));
        ASSERT_NE(lamb, nullptr);
        EXPECT_EQ(lamb->GetSex(), l.sex);
        EXPECT_EQ(lamb->GetSire(), u"R1");
        EXPECT_EQ(lamb->GetDam(), u"E1");
        EXPECT_EQ(lamb->GetName(), l.name);
        EXPECT_EQ(lamb->GetOneOf(), 3);
        EXPECT_EQ(lamb->GetDateofBirth(), Due());
        const auto born = Events(LambTattoo(l.number), EVENT_BORN);
        ASSERT_EQ(born.size(), 1u);
        EXPECT_EQ(born[0]->GetParameters(), std::vector<WString>{u"Normal"});
        const auto weighed = Events(LambTattoo(l.number), EVENT_WEIGHED);
        ASSERT_EQ(weighed.size(), 1u);
        EXPECT_EQ(weighed[0]->GetParameters(), std::vector<WString>{l.stored});
        // The year's colour from the document, the number from the farm's template.
        const auto tagged = Events(LambTattoo(l.number), EVENT_RETAG);
        ASSERT_EQ(tagged.size(), 1u);
        const WString number = u"UK" + year + FormatW("%03d", l.number);
        EXPECT_EQ(tagged[0]->GetParameters(), (std::vector<WString>{u"Blue", number}));
        EXPECT_EQ(lamb->GetEartagColour(), u"Blue");
        EXPECT_EQ(lamb->GetEartagNumber(), number);
    }
    EXPECT_EQ(doc.GetSheepCount(), 8);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(LambingWizard, DidNotLambGoesToTheEndAndAddsNoEvents) {
    LambingRun run(doc);
    run.Lambed(u"E2", LAMBING_FAILED, Due());
    ASSERT_TRUE(run.flow.Next());
    EXPECT_EQ(run.Page(), IDD_LAMBING_WIZ6);
    EXPECT_EQ(run.p6.OnWizardBack(), int(IDD_LAMBING_WIZ2));
    run.Finish(doc);
    EXPECT_EQ(Animal(u"E2").GetLambingAt(0)->GetMethod(), LAMBING_FAILED);
    EXPECT_EQ(Animal(u"E2").GetLambingAt(0)->GetLambCount(), 0);
    EXPECT_TRUE(Events(u"E2", EVENT_LAMBED).empty());
    EXPECT_EQ(doc.GetSheepCount(), 6);
}

// The lambing date against the tupping date and 147 days: three days either way pass, four ask.
TEST_F(LambingWizard, TheGestationCheckAsksBeyondThreeDays) {
    struct Case {
        int days;
        bool asks;
    };
    for (const Case& c : {Case{0, false}, Case{3, false}, Case{-3, false}, Case{4, true}, Case{-4, true}}) {
        SCOPED_TRACE(c.days);
        LambingRun run(doc);
        run.Lambed(u"E1", LAMBING_CESARIAN, Due(c.days));
        if (c.asks) {
            host.Reply(57, IDNO);
            EXPECT_FALSE(run.flow.Next());
            EXPECT_EQ(run.p2.m_nFocus, IDC_LAMB_DATE);
            host.Reply(57, IDYES);
        }
        EXPECT_TRUE(run.flow.Next());
        EXPECT_EQ(run.Page(), IDD_LAMBING_WIZ3);
        ASSERT_TRUE(run.flow.Cancel());
    }
    // Cancel changed nothing.
    EXPECT_EQ(Animal(u"E1").GetLambingAt(0)->GetMethod(), LAMBING_TUPPED);
    EXPECT_FALSE(doc.IsModified());
}

// A number already given to a lamb of this run, or one whose tattoo an animal has, is refused.
TEST_F(LambingWizard, NumbersInUseAreRefused) {
    TwoLiveAndOneDead();
    LambingRun run(doc);
    run.Lambed(u"E2", LAMBING_NORMAL, Due());
    ASSERT_TRUE(run.flow.Next());
    run.p3.m_nLambs = 2;
    ASSERT_TRUE(run.flow.Next());
    // E1's lambs are 1 and 7: the next free number follows the highest.
    EXPECT_EQ(run.p4.m_strNextNumber, u"008");
    struct Case {
        int number;
        bool refused;
    };
    for (const Case& c : {Case{7, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.number);
        host.Clear();
        run.p4.SetCustomNumber(c.number);
        EXPECT_EQ(run.flow.Next(), !c.refused);
        if (c.refused) {
            ASSERT_EQ(host.MessageIds(), std::vector<unsigned>{108});
            EXPECT_EQ(host.Messages()[0].text, FormatW("The code %d is already in use", c.number));
        }
    }
    // Lamb 002 of this run now holds 2.
    run.Describe(0, u"3");
    host.Clear();
    run.p4.SetCustomNumber(2);
    EXPECT_FALSE(run.flow.Next());
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{108});
    // A custom number below 1 gives no Next.
    run.p4.SetCustomNumber(0);
    EXPECT_EQ(run.flow.GetWizardButtons(), PSWIZB_BACK);
}

// A second run over a lambed ewe: the lambing event and the lambs' births move to the new date; a
// deleted lamb's animal goes at Finish and both lamb counts drop.
TEST_F(LambingWizard, ASecondRunMovesTheEventsAndDeletesALamb) {
    TwoLiveAndOneDead();
    // Edited stamps are whole seconds: the first run is made to lie in the past.
    Animal(u"E1").GetLambingAt(0)->SetEdited(Day(2025, 1, 1));
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Show All", 1);
    LambingRun run(doc);
    run.Lambed(u"E1", LAMBING_NORMAL, Due(1));
    ASSERT_TRUE(run.flow.Next());
    EXPECT_EQ(run.wiz.m_nLambsExisting, 3);
    EXPECT_EQ(run.p3.m_nLambs, 3);
    ASSERT_TRUE(run.flow.Next());
    // Existing lambs go straight to their details.
    ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
    EXPECT_EQ(run.p5.m_strLamb, LambTattoo(1));
    EXPECT_TRUE(run.p5.m_bDeleteShown);
    EXPECT_EQ(run.p5.m_strWeight, u"4.50");
    host.Reply(1, IDYES);
    run.p5.DeleteLamb();
    EXPECT_EQ(run.wiz.m_nLambsWanted, 2);
    EXPECT_EQ(run.wiz.m_nLambsExisting, 2);
    // Back from the first lamb leads to the number page.
    EXPECT_EQ(run.Page(), IDD_LAMBING_WIZ3);
    ASSERT_TRUE(run.flow.Next());
    EXPECT_EQ(run.p5.m_strLamb, LambTattoo(7));
    EXPECT_EQ(run.p5.m_strName, u"Hector");
    // The next existing lamb is loaded on the same page.
    EXPECT_FALSE(run.flow.Next());
    EXPECT_EQ(run.p5.m_strLamb, u"Dead");
    ASSERT_TRUE(run.flow.Next());
    run.Finish(doc);

    EXPECT_EQ(doc.FindSheep(LambTattoo(1)), nullptr);
    const CEweLambingData& record = *Animal(u"E1").GetLambingAt(0);
    ASSERT_EQ(record.GetLambCount(), 2);
    ASSERT_EQ(Events(u"E1", EVENT_LAMBED).size(), 1u);
    EXPECT_EQ(Events(u"E1", EVENT_LAMBED)[0]->GetDate(), Due(1));
    CSheep& hector = Animal(LambTattoo(7));
    EXPECT_EQ(hector.GetOneOf(), 2);
    EXPECT_EQ(hector.GetDateofBirth(), Due(1));
    ASSERT_EQ(Events(LambTattoo(7), EVENT_BORN).size(), 1u);
    EXPECT_EQ(Events(LambTattoo(7), EVENT_BORN)[0]->GetDate(), Due(1));
    EXPECT_EQ(hector.GetName(), u"Hector");
}

// Back from the finished page to the number of lambs meets each new lamb's number page and no
// number page for a lamb that is an animal already; Back as far as how she lambed changes neither.
// At Finish the lambs that were animals still name them and each new lamb is one animal more.
TEST_F(LambingWizard, BackPassesNumberPagesOnlyForNewLambs) {
    TwoLiveAndOneDead();
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Show All", 1);
    using Stop = std::pair<unsigned, int>;  // the page and the lamb Back leads to
    struct Case {
        const char16_t* ewe;
        int lambs;
        int existing;
        bool backToHow;
        std::vector<Stop> back;
    };
    const unsigned count = IDD_LAMBING_WIZ3, number = IDD_LAMBING_WIZ4, lamb = IDD_LAMBING_WIZ5;
    // Rows over one ewe follow on: each finds the lambs the row before it left.
    for (const Case& c : {
             Case{u"E2", 2, 0, false, {{lamb, 1}, {number, 1}, {lamb, 0}, {number, 0}, {count, 0}}},
             Case{u"E1", 3, 3, false, {{lamb, 2}, {lamb, 1}, {lamb, 0}, {count, 0}}},
             Case{u"E1", 4, 3, false, {{lamb, 3}, {number, 3}, {lamb, 2}, {lamb, 1}, {lamb, 0}, {count, 0}}},
             Case{u"E1", 5, 4, true,
                  {{lamb, 4}, {number, 4}, {lamb, 3}, {lamb, 2}, {lamb, 1}, {lamb, 0}, {count, 0}}},
             Case{u"E2", 4, 2, true,
                  {{lamb, 3}, {number, 3}, {lamb, 2}, {number, 2}, {lamb, 1}, {lamb, 0}, {count, 0}}},
         }) {
        SCOPED_TRACE(WToUtf8(c.ewe) + " with " + std::to_string(c.lambs) + " lambs");
        std::vector<WString> before;
        if (Animal(c.ewe).GetLambingCount() > 0) {
            // Edited stamps are whole seconds: the run before is made to lie in the past.
            CEweLambingData& record = *Animal(c.ewe).GetLambingAt(0);
            record.SetEdited(Day(2025, 1, 1));
            for (int l = 0; l < record.GetLambCount(); ++l) before.push_back(record.GetLambAt(l)->GetTattoo());
        }
        const int animals = doc.GetSheepCount();
        LambingRun run(doc);
        // Next up to the finished page: new lambs take the next number and are described.
        const auto forward = [&] {
            while (run.Page() != IDD_LAMBING_WIZ6) {
                if (run.Page() == lamb && run.wiz.m_nCurrentLamb >= c.existing) {
                    run.p5.m_nSex = 0;
                    run.p5.m_strWeight = u"4";
                }
                ASSERT_TRUE(run.flow.Next() || run.Page() == lamb);
            }
        };
        run.Lambed(c.ewe, LAMBING_NORMAL, Due(1));
        ASSERT_TRUE(run.flow.Next());
        run.p3.m_nLambs = c.lambs;
        ASSERT_TRUE(run.flow.Next());
        forward();
        if (HasFatalFailure()) return;
        if (c.backToHow) {
            run.BackToTheCount();
            ASSERT_TRUE(run.flow.Back());
            ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ2);
            ASSERT_TRUE(run.flow.Next());
            EXPECT_EQ(run.wiz.m_nLambsExisting, c.existing);
            EXPECT_EQ(run.p3.m_nSpinMin, std::max(1, c.existing));
            EXPECT_EQ(run.p3.m_nLambs, c.lambs);
            ASSERT_TRUE(run.flow.Next());
            forward();
            if (HasFatalFailure()) return;
        }
        std::vector<Stop> stops;
        while (run.Page() != count) {
            run.flow.Back();
            stops.emplace_back(run.Page(), run.wiz.m_nCurrentLamb);
            ASSERT_LE(stops.size(), 20u);
        }
        EXPECT_EQ(stops, c.back);
        ASSERT_TRUE(run.flow.Next());
        forward();
        if (HasFatalFailure()) return;
        run.Finish(doc);

        const CEweLambingData& record = *Animal(c.ewe).GetLambingAt(0);
        ASSERT_EQ(record.GetLambCount(), c.lambs);
        for (int l = 0; l < c.lambs; ++l) {
            const WString& tattoo = record.GetLambAt(l)->GetTattoo();
            SCOPED_TRACE(WToUtf8(tattoo));
            if (l < c.existing) EXPECT_EQ(tattoo, before[size_t(l)]);
            if (tattoo != kDeadLamb) EXPECT_NE(doc.FindSheep(tattoo), nullptr);
        }
        EXPECT_EQ(doc.GetSheepCount(), animals + c.lambs - c.existing);
    }
}

// A ram lamb needs a name, every lamb a sex and a weight; the unit radios re-express the weight.
TEST_F(LambingWizard, TheLambPageChecksItsFieldsInOrder) {
    LambingRun run(doc);
    run.ToLambs(u"E2", 1, Due());
    struct Case {
        int sex;
        const char16_t* weight;
        const char16_t* name;
        unsigned message;
        int focus;
    };
    for (const Case& c :
         {Case{-1, u"3", u"", 1051, IDC_LAMB_SEX}, Case{0, u"", u"", 122, IDC_LAMB_WEIGHT},
          Case{0, u"x", u"", 122, IDC_LAMB_WEIGHT}, Case{1, u"3", u"", 1052, IDC_LAMB_NAME}}) {
        host.Clear();
        run.p5.m_nSex = c.sex;
        run.p5.m_strWeight = c.weight;
        run.p5.m_strName = c.name;
        EXPECT_FALSE(run.flow.Next());
        EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{c.message});
        EXPECT_EQ(run.p5.m_nFocus, c.focus);
    }
    run.p5.m_strWeight = u"";
    run.p5.ClickUnit(false);
    EXPECT_EQ(run.p5.m_strWeight, u"");
    run.p5.ClickUnit(true);
    run.p5.m_strWeight = u"9.54";
    run.p5.ClickUnit(false);
    EXPECT_EQ(run.p5.m_strWeight, u"4.50");
    run.p5.ClickUnit(true);
    EXPECT_EQ(run.p5.m_strWeight, u"9.54");
    ASSERT_TRUE(run.flow.Cancel());
}

// The user works in lb; twins weighed one in lb and one in kg at the same weight store one figure,
// and Back shows the second again in kg.
TEST_F(LambingWizard, ALambWeighedInTheOtherUnitStoresTheSameFigure) {
    LambingRun run(doc);
    run.ToLambs(u"E1", 2, Due());
    run.Describe(0, u"9.54");
    ASSERT_TRUE(run.flow.Next());
    run.p5.ClickUnit(false);
    run.Describe(0, u"4.5");
    ASSERT_TRUE(run.flow.Back());
    ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
    EXPECT_EQ(run.p5.m_strWeight, u"4.50");
    ASSERT_TRUE(run.flow.Next());
    run.Finish(doc);
    const CEweLambingData& record = *Animal(u"E1").GetLambingAt(0);
    ASSERT_EQ(record.GetLambCount(), 2);
    EXPECT_EQ(record.GetLambAt(0)->GetBirthWeight(), u"20.2248");
    EXPECT_EQ(record.GetLambAt(1)->GetBirthWeight(), u"20.2248");
}

// Twins: Back from the second lamb to the first and on again. The second lamb's number stays ticked
// as "Previously assigned", and its sex, weight, comment and name stay with it into the saved file.
TEST_F(LambingWizard, BackToAnEarlierLambKeepsTheLaterOne) {
    {
        LambingRun run(doc);
        run.ToLambs(u"E1", 2, Due());
        run.Describe(0, u"4");
        ASSERT_TRUE(run.flow.Next());  // the second lamb's number
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
        run.p5.m_strComment = u"Big";
        run.Describe(1, u"5", u"Bob");
        ASSERT_TRUE(run.flow.Back());  // the finished page back to the second lamb
        ASSERT_TRUE(run.flow.Back());  // its number
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ4);
        ASSERT_TRUE(run.flow.Back());  // the first lamb
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
        ASSERT_TRUE(run.flow.Next());  // the second lamb's number again
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ4);
        EXPECT_EQ(run.p4.m_choice, CLambingWizard4Model::PREVIOUS_NUMBER);
        ASSERT_TRUE(run.flow.Next());
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
        EXPECT_EQ(run.p5.m_nSex, 1);
        EXPECT_EQ(run.p5.m_strWeight, u"5.00");
        EXPECT_EQ(run.p5.m_strComment, u"Big");
        EXPECT_EQ(run.p5.m_strName, u"Bob");
        ASSERT_TRUE(run.flow.Next());
        run.Finish(doc);
    }
    CSheepDoc saved;
    SaveAndReopen(saved);
    if (HasFatalFailure()) return;
    const CEweLambingData& record = *saved.FindSheep(u"E1")->GetLambingAt(0);
    ASSERT_EQ(record.GetLambCount(), 2);
    const CLambData& second = *record.GetLambAt(1);
    EXPECT_EQ(second.GetTattoo(), LambTattoo(2));
    EXPECT_EQ(second.GetSex(), 1);
    EXPECT_EQ(second.GetBirthWeight(), u"10.6");
    EXPECT_EQ(second.GetComments(), u"Big");
    const CSheep* bob = saved.FindSheep(LambTattoo(2));
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->GetSex(), SEX_RAM);
    EXPECT_EQ(bob->GetName(), u"Bob");
}

// Lambs described, then Back to the number of lambs and a smaller number: the record, the flock and
// "one of" hold the number entered, the lambs kept keep their numbers and no number is used up.
TEST_F(LambingWizard, FewerLambsAfterBackAreAllTheRecordAndTheFlockGet) {
    Tup(u"R2", {u"E3", u"E4"}, tupped);
    struct Case {
        const char16_t* ewe;
        int described;
        int count;
    };
    // Each ewe's lambs take on from the last number kept before her.
    int first = 1;
    for (const Case& c : {Case{u"E1", 2, 1}, Case{u"E2", 3, 1}, Case{u"E3", 2, 0}}) {
        SCOPED_TRACE(std::to_string(c.described) + " then " + std::to_string(c.count));
        const int animals = doc.GetSheepCount();
        {
            LambingRun run(doc);
            run.Lambed(c.ewe, LAMBING_NORMAL, Due());
            ASSERT_TRUE(run.flow.Next());
            run.p3.m_nLambs = c.described;
            ASSERT_TRUE(run.flow.Next());
            ASSERT_EQ(run.p4.m_strNextNumber, FormatW("%03d", first));
            for (int l = 0; l < c.described; ++l) {
                ASSERT_TRUE(run.flow.Next());  // the next number
                run.Describe(0, u"4");
            }
            run.BackToTheCount();
            EXPECT_EQ(run.p3.m_nLambs, c.described);
            run.p3.m_nLambs = c.count;
            ASSERT_TRUE(run.flow.Next());
            if (c.count > 0) {
                ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ4);
                EXPECT_EQ(run.p4.m_choice, CLambingWizard4Model::PREVIOUS_NUMBER);
                EXPECT_EQ(run.p4.m_nPreviousNumber, first);
                ASSERT_TRUE(run.flow.Next());
                run.Describe(0, u"4");
            }
            run.Finish(doc);
        }
        const CEweLambingData& record = *Animal(c.ewe).GetLambingAt(0);
        EXPECT_EQ(record.GetLambCount(), c.count);
        EXPECT_EQ(doc.GetSheepCount(), animals + c.count);
        for (int n = first; n < first + c.described; ++n) {
            SCOPED_TRACE(n);
            const CSheep* lamb = doc.FindSheep(LambTattoo(n));
            ASSERT_EQ(lamb != nullptr, n < first + c.count);
            if (lamb) EXPECT_EQ(lamb->GetOneOf(), c.count);
        }
        first += c.count;
    }
    LambingRun run(doc);
    run.ToLambs(u"E4", 1, Due());
    EXPECT_EQ(run.p5.m_strLamb, FormatW("%03d", first));
    ASSERT_TRUE(run.flow.Cancel());
}

// A dead lamb met again after Back stays dead: it is not given a number.
TEST_F(LambingWizard, ADeadLambStaysDeadThroughBack) {
    LambingRun run(doc);
    run.ToLambs(u"E1", 2, Due());
    run.Describe(0, u"4");
    run.p4.Choose(CLambingWizard4Model::DEAD);
    ASSERT_TRUE(run.flow.Next());
    run.Describe(0, u"2");
    run.BackToTheCount();
    ASSERT_TRUE(run.flow.Next());
    ASSERT_TRUE(run.flow.Next());
    run.Describe(0, u"4");
    ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ4);
    EXPECT_FALSE(run.p4.m_bPreviousShown);
    EXPECT_EQ(run.p4.m_choice, CLambingWizard4Model::DEAD);
    ASSERT_TRUE(run.flow.Next());
    run.Describe(0, u"2");
    run.Finish(doc);
    const CEweLambingData& record = *Animal(u"E1").GetLambingAt(0);
    ASSERT_EQ(record.GetLambCount(), 2);
    EXPECT_EQ(record.GetLambAt(1)->GetTattoo(), u"Dead");
    EXPECT_EQ(doc.GetSheepCount(), 7);
}

// The one rule for a typed weight on the lamb page: what is no weight stops Next with one message,
// and Back does not make a figure of it either.
TEST_F(LambingWizard, ATypedWeightKeepsTheRuleOfEveryPage) {
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg");
    for (const TypedWeight& w : kTypedWeights) {
        SCOPED_TRACE(TypedWeightName(w));
        ScopedCommaLocale locale(w.commaLocale);
        if (!locale.Ok()) continue;
        LambingRun run(doc);
        run.ToLambs(u"E1", 1, Due());
        host.Clear();
        run.p5.m_nSex = 0;
        run.p5.m_strWeight = w.typed;
        EXPECT_EQ(run.flow.Next(), w.stored != nullptr);
        if (w.stored) {
            ASSERT_EQ(run.wiz.GetCopy()->GetLambCount(), 1);
            EXPECT_EQ(run.wiz.GetCopy()->GetLambAt(0)->GetBirthWeight(), w.stored);
        } else {
            EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{122});
            EXPECT_EQ(run.p5.m_nFocus, IDC_LAMB_WEIGHT);
            // A unit radio leaves the text for the check to name.
            run.p5.ClickUnit(true);
            EXPECT_EQ(run.p5.m_strWeight, w.typed);
            ASSERT_TRUE(run.flow.Back());
            ASSERT_TRUE(run.flow.Next());
            ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
            EXPECT_EQ(run.p5.m_strWeight, w.typed);
            EXPECT_EQ(run.wiz.GetCopy()->GetLambAt(0)->GetBirthWeight(), u"");
        }
        ASSERT_TRUE(run.flow.Cancel());
    }
}

// "Did not Lamb" hides the date: the date left in the hidden picker is neither questioned against
// the gestation period nor stored. The failed record keeps the date it had, none for a ewe the
// tupping wizard gave the record, and its comments.
TEST_F(LambingWizard, DidNotLambAsksNothingAboutTheHiddenDateAndStoresNone) {
    {
        LambingRun run(doc);
        // Today's date as the page shows it, far from the due date.
        run.Lambed(u"E2", LAMBING_FAILED, Due(60));
        run.p2.m_strComments = u"typed while Normal was chosen";
        host.Clear();
        ASSERT_TRUE(run.flow.Next());
        EXPECT_TRUE(host.MessageIds().empty());
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ6);
        ASSERT_TRUE(run.flow.Back());
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ2);
        EXPECT_EQ(run.p2.m_nHowBorn, LAMBING_FAILED);
        ASSERT_TRUE(run.flow.Next());
        run.Finish(doc);
    }
    CSheepDoc saved;
    SaveAndReopen(saved);
    if (HasFatalFailure()) return;
    const CEweLambingData& record = *saved.FindSheep(u"E2")->GetLambingAt(0);
    EXPECT_EQ(record.GetMethod(), LAMBING_FAILED);
    EXPECT_EQ(record.GetDate().GetStatus(), COleDateTime::null);
    EXPECT_EQ(record.GetComments(), u"");
    EXPECT_EQ(record.GetTup(), u"R1");
}

// With Show All off a ewe that has lambed is not listed; with it on she is, marked as lambed.
TEST_F(LambingWizard, LambedEwesAreListedOnlyWithShowAll) {
    TwoLiveAndOneDead();
    LambingRun run(doc);
    ASSERT_TRUE(run.flow.Next());
    std::vector<WString> listed;
    for (const auto& item : run.p1.m_items) listed.push_back(item.tattoo);
    EXPECT_EQ(listed, std::vector<WString>{u"E2"});
    EXPECT_EQ(run.flow.GetWizardButtons(), PSWIZB_BACK);
    run.p1.SetShowAll(true);
    ASSERT_EQ(run.p1.m_items.size(), 2u);
    EXPECT_TRUE(run.p1.m_items[0].lambed);
    EXPECT_FALSE(run.p1.m_items[1].lambed);
    run.p1.SelectItem(1);
    EXPECT_EQ(run.p1.m_strRanWith, u"R1");
}

// A year without a colour shows the colour page; the colour typed there reaches the document only
// with Finish.
TEST_F(LambingWizard, TheColourPageShowsForAYearWithoutAColourAndCancelKeepsNone) {
    doc.GetStores().YearColours().clear();
    {
        LambingRun run(doc);
        ASSERT_TRUE(run.flow.Next());
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ0);
        run.p0.m_strColour = u"Green";
        run.p0.ColourLeft();
        ASSERT_TRUE(run.flow.Next());
        EXPECT_EQ(run.wiz.m_strColour, u"Green");
        ASSERT_TRUE(run.flow.Cancel());
    }
    EXPECT_TRUE(doc.GetStores().YearColours().empty());
    EXPECT_FALSE(doc.IsModified());
}

// Next takes a colour still being typed (no focus-out first): the year keeps it and the lambs get it.
TEST_F(LambingWizard, NextTakesTheColourBeingTyped) {
    doc.GetStores().YearColours().clear();
    LambingRun run(doc);
    ASSERT_TRUE(run.flow.Next());
    ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ0);
    run.p0.m_strColour = u"Green";
    run.p0.EditChanged();
    run.ToLambs(u"E1", 1, Due());
    EXPECT_EQ(run.wiz.m_strColour, u"Green");
    run.Describe(0, u"4");
    run.Finish(doc);
    EXPECT_EQ(doc.GetStores().YearColours()[CurrentLambingYear()], u"Green");
    const CSheep* lamb = doc.FindSheep(LambTattoo(1));
    ASSERT_NE(lamb, nullptr);
    EXPECT_EQ(lamb->GetEartagColour(), u"Green");
}

}  // namespace
