#include "document/breeding/lambing_wizard.h"

#include <functional>
#include <map>
#include <string>

#include "breeding_fixture.h"
#include "platform/settings.h"
#include "records/app_services.h"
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
// and Back shows the second again in kg as it was typed.
TEST_F(LambingWizard, ALambWeighedInTheOtherUnitStoresTheSameFigure) {
    LambingRun run(doc);
    run.ToLambs(u"E1", 2, Due());
    run.Describe(0, u"9.54");
    ASSERT_TRUE(run.flow.Next());
    run.p5.ClickUnit(false);
    run.Describe(0, u"4.5");
    ASSERT_TRUE(run.flow.Back());
    ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
    EXPECT_EQ(run.p5.m_strWeight, u"4.5");
    EXPECT_EQ(run.p5.m_nUnitFlag, 0);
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
        EXPECT_EQ(run.p5.m_strWeight, u"5");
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

// ---- roads through the wizard, each read back from the saved file -----------------------------------

// An animal without its Edited stamps: two alike here are the same animal to the farmer.
std::string Portrait(const CSheep& sheep) {
    const auto day = [](const COleDateTime& d) {
        return d.GetStatus() == COleDateTime::valid ? WToUtf8(d.Format("%Y-%m-%d")) : std::string("-");
    };
    std::string s = WToUtf8(sheep.GetName()) + "|" + std::to_string(sheep.GetSex()) + "|" +
                    std::to_string(sheep.GetOneOf()) + "|" + WToUtf8(sheep.GetSire()) + "|" +
                    WToUtf8(sheep.GetDam()) + "|" + day(sheep.GetDateofBirth()) + "|" +
                    WToUtf8(sheep.GetEartagColour()) + "|" + WToUtf8(sheep.GetEartagNumber()) + "|" +
                    WToUtf8(sheep.GetComments()) + "|" + std::to_string(sheep.GetElectronicID());
    for (const CEventValue& e : sheep.GetEvents()) {
        s += "\n event " + std::to_string(e.GetCode()) + " " + day(e.GetDate());
        for (const WString& parameter : e.GetParameters()) s += " " + WToUtf8(parameter);
    }
    for (int r = 0; r < sheep.GetLambingCount(); ++r) {
        const CEweLambingData& record = *sheep.GetLambingAt(r);
        s += "\n lambing " + std::to_string(record.GetMethod()) + " " + day(record.GetDate()) + " " +
             WToUtf8(record.GetTup()) + " " + WToUtf8(record.GetComments());
        for (int l = 0; l < record.GetLambCount(); ++l) {
            const CLambData& lamb = *record.GetLambAt(l);
            s += "\n  lamb " + WToUtf8(lamb.GetTattoo()) + " " + std::to_string(lamb.GetSex()) + " " +
                 WToUtf8(lamb.GetBirthWeight()) + " " + WToUtf8(lamb.GetComments());
        }
    }
    return s;
}

std::map<WString, std::string> Portraits(CSheepDoc& doc) {
    std::map<WString, std::string> all;
    for (int i = 0; i < doc.GetSheepCount(); ++i)
        all[doc.GetSheepAt(i)->GetTattoo()] = Portrait(*doc.GetSheepAt(i));
    return all;
}

class LambingRoads;

struct ExpectedLamb {
    const char16_t* tattoo;  // "yy" stands for the lambing year
    int32_t sex;
    const char16_t* weight;  // as typed, in lb (the user's unit)
};

struct Road {
    const char* name;
    std::function<void(LambingRoads&)> flock;              // the flock before the run
    std::function<void(LambingRoads&, LambingRun&)> road;  // from the welcome to the finished page
    int32_t method;                                        // the ewe's record after Finish
    std::vector<ExpectedLamb> lambs;
    std::vector<const char16_t*> made, deleted, changed;   // animals, against the flock before
    std::function<void(LambingRoads&, CSheepDoc&)> check;  // the changed animals, read back
    const char16_t* ewe = u"E1";
};

void PrintTo(const Road& road, std::ostream* os) {
    *os << road.name;
}

class LambingRoads : public LambingWizard, public ::testing::WithParamInterface<Road> {
public:
    // What the table's roads reach of the fixture.
    using BreedingTest::AddAnimal;
    using BreedingTest::Animal;
    using BreedingTest::doc;
    using BreedingTest::host;
    using LambingWizard::Due;
    using LambingWizard::TwoLiveAndOneDead;

    void SetUp() override {
        LambingWizard::SetUp();
        m_nPlaces = CSheepAppServices::Get().GetDecimalPlaces();
        // Ewes lambed before are listed too.
        CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Show All", 1);
    }
    void TearDown() override { CSheepAppServices::Get().SetDecimalPlaces(m_nPlaces); }

    WString T(const char16_t* tattoo) const {
        WString t = tattoo;
        if (t.ends_with(u"yy")) t = t.substr(0, t.size() - 2) + FormatW("%02d", Due().GetYear() % 100);
        return t;
    }
    std::vector<WString> Ts(const std::vector<const char16_t*>& tattoos) const {
        std::vector<WString> all;
        for (const char16_t* t : tattoos) all.push_back(T(t));
        std::sort(all.begin(), all.end());
        return all;
    }
    // An earlier run: the ewe lambed when due, ewe lambs of these weights (lb) numbered in turn. The
    // run is made to lie in the past, as Edited stamps are whole seconds.
    void LambedBefore(const WString& ewe, const std::vector<const char16_t*>& weights) {
        {
            LambingRun run(doc);
            run.ToLambs(ewe, int(weights.size()), Due());
            for (size_t i = 0; i < weights.size(); ++i) {
                if (i > 0) ASSERT_TRUE(run.flow.Next());
                run.Describe(0, weights[i]);
            }
            run.Finish(doc);
        }
        Animal(ewe).GetLambingAt(0)->SetEdited(Day(2025, 1, 1));
    }

    // The page and the lamb a Back leads to.
    using Stop = std::pair<unsigned, int>;
    // The ewe lambed again a day after due with `lambs` lambs, `existing` of them her record's
    // already; each new lamb takes the next number, a ewe lamb of 4 lb. Next up to the finished
    // page, with backToHow once more from how she lambed; then Back page by page to the number of
    // lambs, which meets each new lamb's number page and none for a lamb her record had (stops, when
    // given, are where each Back leads), and Next to the end again.
    void BackRoad(LambingRun& run, const WString& ewe, int lambs, int existing, bool backToHow,
                  const std::vector<Stop>* stops) {
        const auto forward = [&] {
            while (run.Page() != IDD_LAMBING_WIZ6) {
                if (run.Page() == IDD_LAMBING_WIZ5 && run.wiz.m_nCurrentLamb >= existing) {
                    run.p5.m_nSex = 0;
                    run.p5.m_strWeight = u"4";
                }
                ASSERT_TRUE(run.flow.Next() || run.Page() == IDD_LAMBING_WIZ5);
            }
        };
        run.Lambed(ewe, LAMBING_NORMAL, Due(1));
        ASSERT_TRUE(run.flow.Next());
        run.p3.m_nLambs = lambs;
        ASSERT_TRUE(run.flow.Next());
        forward();
        if (HasFatalFailure()) return;
        if (backToHow) {
            run.BackToTheCount();
            ASSERT_TRUE(run.flow.Back());
            ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ2);
            ASSERT_TRUE(run.flow.Next());
            EXPECT_EQ(run.wiz.m_nLambsExisting, existing);
            EXPECT_EQ(run.p3.m_nSpinMin, std::max(1, existing));
            EXPECT_EQ(run.p3.m_nLambs, lambs);
            ASSERT_TRUE(run.flow.Next());
            forward();
            if (HasFatalFailure()) return;
        }
        std::vector<Stop> met;
        while (run.Page() != IDD_LAMBING_WIZ3) {
            run.flow.Back();
            met.emplace_back(run.Page(), run.wiz.m_nCurrentLamb);
            ASSERT_LE(met.size(), 20u);
        }
        if (stops) EXPECT_EQ(met, *stops);
        ASSERT_TRUE(run.flow.Next());
        forward();
    }
    // An earlier run of BackRoad, finished, lying in the past.
    void BackRoadBefore(const WString& ewe, int lambs, int existing) {
        {
            LambingRun run(doc);
            BackRoad(run, ewe, lambs, existing, false, nullptr);
            if (HasFatalFailure()) return;
            run.Finish(doc);
        }
        Animal(ewe).GetLambingAt(0)->SetEdited(Day(2025, 1, 1));
    }
    // E1's lambs from TwoLiveAndOneDead, the run lying in the past.
    void TwoLiveAndOneDeadBefore() {
        TwoLiveAndOneDead();
        Animal(u"E1").GetLambingAt(0)->SetEdited(Day(2025, 1, 1));
    }

    // E1 lambed twins, numbered next and described, and the run goes back to the ewe list.
    void TwinsThenBackToTheEwes(LambingRun& run) {
        run.ToLambs(u"E1", 2, Due());
        run.Describe(0, u"4");
        ASSERT_TRUE(run.flow.Next());
        run.Describe(1, u"5", u"Bob");
        while (run.Page() != IDD_LAMBING_WIZ1) ASSERT_TRUE(run.flow.Back() || run.Page() == IDD_LAMBING_WIZ5);
    }
    // Back on the ewe list: E2 did not lamb, to the end.
    static void E2DidNotLamb(LambingRun& run) {
        run.PickEwe(u"E2");
        ASSERT_TRUE(run.flow.Next());
        run.p2.SetHowBorn(LAMBING_FAILED);
        ASSERT_TRUE(run.flow.Next());
    }
    // The first of E1's two lambs from an earlier run deleted on the lamb page, then back to the list.
    void DeleteTheFirstLamb(LambingRun& run) {
        run.Lambed(u"E1", LAMBING_NORMAL, Due());
        ASSERT_TRUE(run.flow.Next());
        ASSERT_TRUE(run.flow.Next());
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
        host.Reply(1, IDYES);
        run.p5.DeleteLamb();
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ3);
        ASSERT_TRUE(run.flow.Back());
        ASSERT_TRUE(run.flow.Back());
        ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ1);
    }

private:
    int m_nPlaces = 2;
};

// E1's twins as TwinsThenBackToTheEwes describes them.
const std::vector<ExpectedLamb> kTwins = {{u"001/yy", 0, u"4"}, {u"002/yy", 1, u"5"}};

// E1's lambs from TwoLiveAndOneDead.
const std::vector<ExpectedLamb> kTwoLiveAndOneDead = {
    {u"001/yy", 0, u"4.5"}, {u"007/yy", 1, u"5"}, {u"Dead", 0, u"2"}};

constexpr unsigned kCount = IDD_LAMBING_WIZ3, kNumber = IDD_LAMBING_WIZ4, kLamb = IDD_LAMBING_WIZ5;

// A row's expectations stay on the lines that read as one row.
// clang-format off
const Road kRoads[] = {
    {"Back over new lambs: each has its number page",
     [](LambingRoads& t) { t.TwoLiveAndOneDeadBefore(); },
     [](LambingRoads& t, LambingRun& run) {
         const std::vector<LambingRoads::Stop> stops = {
             {kLamb, 1}, {kNumber, 1}, {kLamb, 0}, {kNumber, 0}, {kCount, 0}};
         t.BackRoad(run, u"E2", 2, 0, false, &stops);
     },
     LAMBING_NORMAL, {{u"008/yy", 0, u"4"}, {u"009/yy", 0, u"4"}}, {u"008/yy", u"009/yy"}, {}, {u"E2"},
     nullptr, u"E2"},

    {"Back over lambs her record had: no number pages",
     [](LambingRoads& t) { t.TwoLiveAndOneDeadBefore(); },
     [](LambingRoads& t, LambingRun& run) {
         const std::vector<LambingRoads::Stop> stops = {{kLamb, 2}, {kLamb, 1}, {kLamb, 0}, {kCount, 0}};
         t.BackRoad(run, u"E1", 3, 3, false, &stops);
     },
     LAMBING_NORMAL, kTwoLiveAndOneDead, {}, {}, {u"001/yy", u"007/yy", u"E1"},
     [](LambingRoads& t, CSheepDoc& saved) {
         EXPECT_EQ(saved.FindSheep(t.T(u"007/yy"))->GetName(), u"Hector");
         EXPECT_EQ(saved.FindSheep(t.T(u"007/yy"))->GetDateofBirth(), t.Due(1));
     }},

    {"Back over her record's lambs and one new lamb",
     [](LambingRoads& t) { t.TwoLiveAndOneDeadBefore(); },
     [](LambingRoads& t, LambingRun& run) {
         const std::vector<LambingRoads::Stop> stops = {{kLamb, 3}, {kNumber, 3}, {kLamb, 2},
                                                        {kLamb, 1}, {kLamb, 0},   {kCount, 0}};
         t.BackRoad(run, u"E1", 4, 3, false, &stops);
     },
     LAMBING_NORMAL,
     {kTwoLiveAndOneDead[0], kTwoLiveAndOneDead[1], kTwoLiveAndOneDead[2], {u"008/yy", 0, u"4"}},
     {u"008/yy"}, {}, {u"001/yy", u"007/yy", u"E1"}, nullptr},

    {"Back as far as how she lambed, then over four lambs her record had and one new",
     [](LambingRoads& t) {
         t.TwoLiveAndOneDeadBefore();
         t.BackRoadBefore(u"E1", 4, 3);
     },
     [](LambingRoads& t, LambingRun& run) {
         const std::vector<LambingRoads::Stop> stops = {{kLamb, 4}, {kNumber, 4}, {kLamb, 3}, {kLamb, 2},
                                                        {kLamb, 1}, {kLamb, 0},   {kCount, 0}};
         t.BackRoad(run, u"E1", 5, 4, true, &stops);
     },
     LAMBING_NORMAL,
     {kTwoLiveAndOneDead[0], kTwoLiveAndOneDead[1], kTwoLiveAndOneDead[2], {u"008/yy", 0, u"4"},
      {u"009/yy", 0, u"4"}},
     {u"009/yy"}, {}, {u"001/yy", u"007/yy", u"008/yy", u"E1"}, nullptr},

    {"Back as far as how she lambed, then over two lambs her record had and two new",
     [](LambingRoads& t) {
         t.TwoLiveAndOneDeadBefore();
         t.BackRoadBefore(u"E2", 2, 0);
     },
     [](LambingRoads& t, LambingRun& run) {
         const std::vector<LambingRoads::Stop> stops = {{kLamb, 3}, {kNumber, 3}, {kLamb, 2}, {kNumber, 2},
                                                        {kLamb, 1}, {kLamb, 0},   {kCount, 0}};
         t.BackRoad(run, u"E2", 4, 2, true, &stops);
     },
     LAMBING_NORMAL,
     {{u"008/yy", 0, u"4"}, {u"009/yy", 0, u"4"}, {u"010/yy", 0, u"4"}, {u"011/yy", 0, u"4"}},
     {u"010/yy", u"011/yy"}, {}, {u"008/yy", u"009/yy", u"E2"}, nullptr, u"E2"},

    {"a flock holding 001 and 002: the number offered and one typed are refused, naming the animal",
     [](LambingRoads& t) {
         t.AddAnimal(u"001", SEX_EWE);
         CSheep& meg = t.Animal(u"001");
         meg.SetName(u"Old Meg");
         meg.SetOneOf(2);
         meg.StoreDateofBirth(Day(2019, 3, 1));
         meg.AddEvent(new CEvent(Day(2019, 3, 1), EVENT_BORN, u"Normal"), false);
         t.AddAnimal(u"002", SEX_RAM);
     },
     [](LambingRoads& t, LambingRun& run) {
         run.Lambed(u"E1", LAMBING_NORMAL, t.Due());
         ASSERT_TRUE(run.flow.Next());
         run.p3.m_nLambs = 1;
         ASSERT_TRUE(run.flow.Next());
         ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ4);
         EXPECT_EQ(run.p4.m_strNextNumber, u"001");
         t.host.Clear();
         EXPECT_FALSE(run.flow.Next());
         ASSERT_EQ(t.host.MessageIds(), std::vector<unsigned>{108});
         EXPECT_EQ(t.host.Messages()[0].text,
                   u"The code 1 is already in use\r\n001 \"Old Meg\" has that tattoo.");
         t.host.Clear();
         run.p4.SetCustomNumber(2);
         EXPECT_FALSE(run.flow.Next());
         ASSERT_EQ(t.host.MessageIds(), std::vector<unsigned>{108});
         EXPECT_EQ(t.host.Messages()[0].text, u"The code 2 is already in use\r\n002 has that tattoo.");
         run.p4.SetCustomNumber(3);
         ASSERT_TRUE(run.flow.Next());
         run.Describe(0, u"4");
     },
     LAMBING_NORMAL, {{u"003/yy", 0, u"4"}}, {u"003/yy"}, {}, {u"E1"}, nullptr},

    {"a record naming a number that never became an animal, over a flock holding 001; a tattoo built "
     "from a number typed is an animal's",
     [](LambingRoads& t) {
         t.AddAnimal(u"001", SEX_EWE);
         t.Animal(u"001").SetName(u"Old Meg");
         t.AddAnimal(t.T(u"002/yy").c_str(), SEX_EWE);
         CEweLambingData& record = *t.Animal(u"E1").GetLambingAt(0);
         record.StoreMethod(LAMBING_NORMAL);
         record.StoreDate(t.Due());
         auto lamb = MakeRef<CLambData>(WString(u"001"));
         lamb->SetSex(0);
         record.AddLamb(lamb);
         record.SetEdited(Day(2025, 1, 1));
     },
     [](LambingRoads& t, LambingRun& run) {
         run.Lambed(u"E1", LAMBING_NORMAL, t.Due(1));
         ASSERT_TRUE(run.flow.Next());
         run.p3.m_nLambs = 2;
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p5.m_strLamb, u"001");
         EXPECT_EQ(run.p5.m_strName, u"");
         run.Describe(0, u"4");
         ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ4);
         t.host.Clear();
         run.p4.SetCustomNumber(2);
         EXPECT_FALSE(run.flow.Next());
         ASSERT_EQ(t.host.MessageIds(), std::vector<unsigned>{108});
         EXPECT_EQ(t.host.Messages()[0].text,
                   u"The code 2 is already in use\r\n" + t.T(u"002/yy") + u" has that tattoo.");
         run.p4.Choose(CLambingWizard4Model::NEXT_NUMBER);
         EXPECT_EQ(run.p4.m_strNextNumber, u"003");
         ASSERT_TRUE(run.flow.Next());
         run.Describe(0, u"3");
     },
     LAMBING_NORMAL, {{u"001", 0, u"4"}, {u"003/yy", 0, u"3"}}, {u"003/yy"}, {}, {u"E1"}, nullptr},

    {"a lamb numbered, then Back to a lambing date whose year makes its tattoo an animal's",
     [](LambingRoads& t) { t.AddAnimal(u"001/25", SEX_EWE); },
     [](LambingRoads& t, LambingRun& run) {
         run.ToLambs(u"E1", 1, t.Due());
         EXPECT_EQ(run.p5.m_strLamb, u"001");
         run.BackToTheCount();
         ASSERT_TRUE(run.flow.Back());
         run.p2.m_date = Day(2025, 12, 20);
         t.host.Reply(57, IDYES);
         ASSERT_TRUE(run.flow.Next());
         ASSERT_TRUE(run.flow.Next());
         ASSERT_EQ(run.p4.m_choice, CLambingWizard4Model::PREVIOUS_NUMBER);
         t.host.Clear();
         EXPECT_FALSE(run.flow.Next());
         ASSERT_EQ(t.host.MessageIds(), std::vector<unsigned>{108});
         EXPECT_EQ(t.host.Messages()[0].text, u"The code 1 is already in use\r\n001/25 has that tattoo.");
         run.p4.Choose(CLambingWizard4Model::NEXT_NUMBER);
         ASSERT_TRUE(run.flow.Next());
         run.Describe(0, u"4");
     },
     LAMBING_NORMAL, {{u"002/25", 0, u"4"}}, {u"002/25"}, {}, {u"E1"}, nullptr},

    {"As-of set to the same date after describing",
     nullptr,
     [](LambingRoads& t, LambingRun& run) {
         t.TwinsThenBackToTheEwes(run);
         if (::testing::Test::HasFatalFailure()) return;
         run.p1.SetAsOf(run.p1.m_asOf);
         LambingRoads::E2DidNotLamb(run);
     },
     LAMBING_NORMAL, kTwins, {u"001/yy", u"002/yy"}, {},
     {u"E1", u"E2"}, nullptr},

    {"As-of moved to another date on which she is in the flock; her pages show what was entered",
     nullptr,
     [](LambingRoads& t, LambingRun& run) {
         t.TwinsThenBackToTheEwes(run);
         if (::testing::Test::HasFatalFailure()) return;
         run.p1.SetAsOf(t.Due());
         run.PickEwe(u"E1");
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p2.m_nHowBorn, LAMBING_NORMAL);
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p3.m_nLambs, 2);
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p4.m_choice, CLambingWizard4Model::PREVIOUS_NUMBER);
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p5.m_strWeight, u"4");
         ASSERT_TRUE(run.flow.Next());
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p5.m_strName, u"Bob");
         ASSERT_TRUE(run.flow.Next());
     },
     LAMBING_NORMAL, kTwins, {u"001/yy", u"002/yy"}, {},
     {u"E1"}, nullptr},

    {"As-of moved before she was in the flock: the farmer keeps her entries and the date",
     nullptr,
     [](LambingRoads& t, LambingRun& run) {
         t.TwinsThenBackToTheEwes(run);
         if (::testing::Test::HasFatalFailure()) return;
         const COleDateTime asOf = run.p1.m_asOf;
         t.host.Clear();
         t.host.Reply(IDNO);
         run.p1.SetAsOf(Day(2019, 1, 1));
         ASSERT_EQ(t.host.Messages().size(), 1u);
         EXPECT_NE(t.host.Messages()[0].text.find(u"Not in the flock on that date: E1."), WString::npos);
         EXPECT_EQ(run.p1.m_asOf, asOf);
         EXPECT_EQ(run.p1.m_items.size(), 2u);
         LambingRoads::E2DidNotLamb(run);
     },
     LAMBING_NORMAL, kTwins, {u"001/yy", u"002/yy"}, {},
     {u"E1", u"E2"}, nullptr},

    {"As-of moved before she was in the flock: the farmer lets her entries go",
     nullptr,
     [](LambingRoads& t, LambingRun& run) {
         t.TwinsThenBackToTheEwes(run);
         if (::testing::Test::HasFatalFailure()) return;
         t.host.Reply(IDYES);
         run.p1.SetAsOf(Day(2019, 1, 1));
         EXPECT_TRUE(run.p1.m_items.empty());
         run.p1.SetAsOf(t.Due());
         LambingRoads::E2DidNotLamb(run);
     },
     LAMBING_TUPPED, {}, {}, {}, {u"E2"}, nullptr},

    {"Delete, then As-of moved to another date on which she is in the flock",
     [](LambingRoads& t) { t.LambedBefore(u"E1", {u"4", u"5"}); },
     [](LambingRoads& t, LambingRun& run) {
         t.DeleteTheFirstLamb(run);
         if (::testing::Test::HasFatalFailure()) return;
         run.p1.SetAsOf(t.Due());
         LambingRoads::E2DidNotLamb(run);
     },
     LAMBING_NORMAL, {{u"002/yy", 0, u"5"}}, {}, {u"001/yy"}, {u"002/yy", u"E1", u"E2"},
     [](LambingRoads& t, CSheepDoc& saved) { EXPECT_EQ(saved.FindSheep(t.T(u"002/yy"))->GetOneOf(), 1); }},

    {"Delete, then As-of moved before she was in the flock and her entries let go",
     [](LambingRoads& t) { t.LambedBefore(u"E1", {u"4", u"5"}); },
     [](LambingRoads& t, LambingRun& run) {
         t.DeleteTheFirstLamb(run);
         if (::testing::Test::HasFatalFailure()) return;
         t.host.Reply(IDYES);
         run.p1.SetAsOf(Day(2019, 1, 1));
         run.p1.SetAsOf(t.Due());
         LambingRoads::E2DidNotLamb(run);
     },
     LAMBING_NORMAL, {{u"001/yy", 0, u"4"}, {u"002/yy", 0, u"5"}}, {}, {}, {u"E2"}, nullptr},

    {"a lamb animal deleted from the flock, then her lambing run again to move the date",
     [](LambingRoads& t) {
         t.LambedBefore(u"E1", {u"4", u"5"});
         int index = -1;
         ASSERT_TRUE(t.doc.FindSheepIndex(t.T(u"001/yy"), &index));
         t.doc.DeleteSheep(index);
     },
     [](LambingRoads& t, LambingRun& run) {
         run.Lambed(u"E1", LAMBING_NORMAL, t.Due(1));
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p3.m_nLambs, 1);
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p5.m_strLamb, t.T(u"002/yy"));
         ASSERT_TRUE(run.flow.Next());
     },
     LAMBING_NORMAL, {{u"002/yy", 0, u"5"}}, {}, {}, {u"002/yy", u"E1"},
     [](LambingRoads& t, CSheepDoc& saved) {
         const CSheep& lamb = *saved.FindSheep(t.T(u"002/yy"));
         EXPECT_EQ(lamb.GetOneOf(), 1);
         EXPECT_EQ(lamb.GetDateofBirth(), t.Due(1));
     }},

    {"Did not Lamb, Back, Normal: the lambs she had",
     [](LambingRoads& t) { t.LambedBefore(u"E1", {u"4", u"5"}); },
     [](LambingRoads& t, LambingRun& run) {
         run.Lambed(u"E1", LAMBING_FAILED, t.Due());
         ASSERT_TRUE(run.flow.Next());
         ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ6);
         ASSERT_TRUE(run.flow.Back());
         ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ2);
         run.p2.SetHowBorn(LAMBING_NORMAL);
         run.p2.m_date = t.Due();
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p3.m_nLambs, 2);
         EXPECT_EQ(run.p3.m_nSpinMin, 2);
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p5.m_strLamb, t.T(u"001/yy"));
         EXPECT_FALSE(run.flow.Next());
         EXPECT_EQ(run.p5.m_strLamb, t.T(u"002/yy"));
         ASSERT_TRUE(run.flow.Next());
     },
     LAMBING_NORMAL, {{u"001/yy", 0, u"4"}, {u"002/yy", 0, u"5"}}, {}, {}, {}, nullptr},

    {"Did not Lamb still the method at Finish: the record drops the lambs, their animals stay",
     [](LambingRoads& t) { t.LambedBefore(u"E1", {u"4", u"5"}); },
     [](LambingRoads& t, LambingRun& run) {
         run.Lambed(u"E1", LAMBING_FAILED, t.Due());
         ASSERT_TRUE(run.flow.Next());
     },
     LAMBING_FAILED, {}, {}, {}, {u"E1"}, nullptr},

    {"a lamb corrected in a later run: its animal takes the sex, name and birth weight",
     [](LambingRoads& t) { t.LambedBefore(u"E1", {u"4"}); },
     [](LambingRoads& t, LambingRun& run) {
         run.Lambed(u"E1", LAMBING_NORMAL, t.Due());
         ASSERT_TRUE(run.flow.Next());
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p5.m_nSex, 0);
         run.Describe(1, u"6", u"Fixed");
     },
     LAMBING_NORMAL, {{u"001/yy", 1, u"6"}}, {}, {}, {u"001/yy", u"E1"},
     [](LambingRoads& t, CSheepDoc& saved) {
         const CSheep& lamb = *saved.FindSheep(t.T(u"001/yy"));
         EXPECT_EQ(lamb.GetSex(), SEX_RAM);
         EXPECT_EQ(lamb.GetName(), u"Fixed");
         std::vector<std::vector<WString>> weighed;
         for (const CEventValue& e : lamb.GetEvents())
             if (e.GetCode() == EVENT_WEIGHED) weighed.push_back(e.GetParameters());
         EXPECT_EQ(weighed, std::vector<std::vector<WString>>{{StoredWeightFromEntry(1, 1, u"6")}});
     }},

    {"Back with 2 decimal places: the typed figures stay as typed",
     nullptr,
     [](LambingRoads& t, LambingRun& run) {
         run.ToLambs(u"E1", 2, t.Due());
         run.Describe(0, u"4.567");
         ASSERT_TRUE(run.flow.Next());
         run.Describe(0, u"3.25");
         for (int i = 0; i < 3; ++i) ASSERT_TRUE(run.flow.Back());
         ASSERT_EQ(run.wiz.m_nCurrentLamb, 0);
         EXPECT_EQ(run.p5.m_strWeight, u"4.567");
         ASSERT_TRUE(run.flow.Next());
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p5.m_strWeight, u"3.25");
         ASSERT_TRUE(run.flow.Next());
     },
     LAMBING_NORMAL, {{u"001/yy", 0, u"4.567"}, {u"002/yy", 0, u"3.25"}}, {u"001/yy", u"002/yy"}, {},
     {u"E1"}, nullptr},

    {"Back with 0 decimal places: a lamb passed by keeps its figure, a typed one its decimals",
     [](LambingRoads& t) {
         t.LambedBefore(u"E1", {u"4.5"});
         CSheepAppServices::Get().SetDecimalPlaces(0);
     },
     [](LambingRoads& t, LambingRun& run) {
         run.Lambed(u"E1", LAMBING_NORMAL, t.Due());
         ASSERT_TRUE(run.flow.Next());
         run.p3.m_nLambs = 2;
         ASSERT_TRUE(run.flow.Next());
         ASSERT_EQ(run.Page(), IDD_LAMBING_WIZ5);
         // Shown to no decimal places.
         EXPECT_NE(run.p5.m_strWeight, u"4.5");
         ASSERT_TRUE(run.flow.Next());
         ASSERT_TRUE(run.flow.Next());
         run.Describe(0, u"3.5");
         for (int i = 0; i < 3; ++i) ASSERT_TRUE(run.flow.Back());
         ASSERT_EQ(run.wiz.m_nCurrentLamb, 0);
         ASSERT_TRUE(run.flow.Next());
         ASSERT_TRUE(run.flow.Next());
         EXPECT_EQ(run.p5.m_strWeight, u"3.5");
         ASSERT_TRUE(run.flow.Next());
     },
     LAMBING_NORMAL, {{u"001/yy", 0, u"4.5"}, {u"002/yy", 0, u"3.5"}}, {u"002/yy"}, {}, {u"001/yy", u"E1"},
     nullptr},
};
// clang-format on

// Each road ends with Finish; the file saved then holds E1's record as entered, and of the flock
// exactly the animals made, deleted and changed that the road names.
TEST_P(LambingRoads, FinishKeepsWhatTheFarmerEnteredAndNoOtherAnimal) {
    const Road& r = GetParam();
    if (r.flock) r.flock(*this);
    if (HasFatalFailure()) return;
    CSheepDoc before;
    SaveAndReopen(before);
    if (HasFatalFailure()) return;
    {
        LambingRun run(doc);
        r.road(*this, run);
        if (HasFatalFailure()) return;
        run.Finish(doc);
    }
    CSheepDoc saved;
    SaveAndReopen(saved);
    if (HasFatalFailure()) return;

    const CSheep* ewe = saved.FindSheep(r.ewe);
    ASSERT_NE(ewe, nullptr);
    const CEweLambingData& record = *ewe->GetLambingAt(ewe->GetLambingCount() - 1);
    EXPECT_EQ(record.GetMethod(), r.method);
    ASSERT_EQ(record.GetLambCount(), int(r.lambs.size()));
    for (int l = 0; l < record.GetLambCount(); ++l) {
        SCOPED_TRACE(l);
        const CLambData& lamb = *record.GetLambAt(l);
        const ExpectedLamb& want = r.lambs[size_t(l)];
        EXPECT_EQ(lamb.GetTattoo(), T(want.tattoo));
        EXPECT_EQ(lamb.GetSex(), want.sex);
        // Converted once from what was typed, however often the page showed it again.
        const WString stored = StoredWeightFromEntry(1, 1, want.weight);
        EXPECT_EQ(lamb.GetBirthWeight(), stored);
        // A lamb that is an animal is the ewe's own, with the record's sex and birth weight.
        if (const CSheep* animal = saved.FindSheep(lamb.GetTattoo());
            animal && lamb.GetTattoo().find(u'/') != WString::npos) {
            EXPECT_EQ(animal->GetDam(), r.ewe);
            EXPECT_EQ(animal->GetSex(), want.sex);
            EXPECT_EQ(animal->GetOneOf(), record.GetLambCount());
            bool weighed = false;
            for (const CEventValue& e : animal->GetEvents())
                if (e.GetCode() == EVENT_WEIGHED && !weighed) {
                    weighed = true;
                    EXPECT_EQ(e.GetParameters(), std::vector<WString>{stored});
                }
            EXPECT_TRUE(weighed);
        }
    }

    const auto was = Portraits(before), now = Portraits(saved);
    std::vector<WString> made, deleted, changed;
    for (const auto& [tattoo, portrait] : now) {
        const auto it = was.find(tattoo);
        if (it == was.end())
            made.push_back(tattoo);
        else if (it->second != portrait)
            changed.push_back(tattoo);
    }
    for (const auto& [tattoo, portrait] : was)
        if (!now.count(tattoo)) deleted.push_back(tattoo);
    EXPECT_EQ(made, Ts(r.made));
    EXPECT_EQ(deleted, Ts(r.deleted));
    EXPECT_EQ(changed, Ts(r.changed));
    if (r.check) r.check(*this, saved);
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, LambingRoads, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return "Road" + std::to_string(info.index);
                         });

}  // namespace
