// The multiple-event wizard without its windows: the page flow, the shared and the per-animal
// values, and what Finish adds to the animals.
#include "document/breeding/multi_event.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "document/core/data_file.h"
#include "document/core/document_file.h"
#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/app_services.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/scripted_host_fixture.h"
#include "typed_weights.h"

namespace {

// The fixture owns a fresh document, a page flow and the wizard. Tests drive the flow with Next,
// Back, Finish and Cancel, then call Apply or Discard on the wizard. The scripted host records
// each message the wizard shows so tests can check them.
class MultiEvent : public ::testing::Test {
protected:
    // Loads the named breed plug-in from the test plug-in directory and adds three ewes, each with
    // a red eartag. It clears the modified flag so tests can tell whether the wizard marked the
    // document, then fixes the user's unit at lb and the search mode at 0.
    void Load(const char* plugIn) {
        ASSERT_EQ(docRef().GetBreedPlugIn().LoadFile(std::string(CVL_TEST_PLUGIN_DIR) + "/" + plugIn, true),
                  BREED_LOADED);
        // Each key is the animal's tattoo, as the saved-file check that finds A101 by GetTattoo
        // shows.
        for (const char16_t* key : {u"A101", u"B202", u"C303"}) {
            auto* sheep = new CSheep(key, SEX_EWE, &docRef());
            // A negative index from AddSheep fails the test here, before the new sheep is used.
            ASSERT_GE(docRef().AddSheep(sheep, false), 0);
            sheep->SetEartagColour(u"Red");
            // The eartag number is the key without its first letter, so A101 gets "101".
            sheep->SetEartagNumber(WString(key).substr(1));
        }
        // Only A101 has an electronic ID, so the check list shows it as "0000000000000001" and the
        // other rows with an empty EID.
        docRef().FindSheep(u"A101")->SetElectronicID(1);
        docRef().SetModifiedFlag(false);
        // Weight tests that need a kg user overwrite this Unit after Load and before Start.
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
        CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Search Mode", 0);
    }
    // Builds the wizard over the names and the event filter, adds each of its pages to the flow in
    // GetPages order, and starts the flow.
    void Start(std::vector<WString> names = {u"A101", u"B202", u"C303"}, int32_t filter = -1) {
        wizard = std::make_unique<CMultiEventWizard>(&docRef(), std::move(names), filter);
        for (CSheetPage* page : wizard->GetPages()) flowRef().AddPage(page);
        flowRef().Start();
    }
    // Tests compare this template id with the IDD_MULTI_EVENT_WIZ ids to tell which page is
    // active.
    unsigned Page() const { return flowRef().GetActivePage()->GetTemplateId(); }
    // From the welcome page to Choose Event with that event picked.
    void ChooseEvent(uint32_t code) {
        // Two Nexts: past the welcome page, then past the check list.
        ASSERT_TRUE(flowRef().Next());
        ASSERT_TRUE(flowRef().Next());
        ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ2);
        PickEvent(code);
        // EventsOf expects this date on every stored event.
        wizard->GetEventPage().m_dtDate = COleDateTime(2024, 5, 6, 0, 0, 0);
    }
    // On Choose Event, that event picked.
    void PickEvent(uint32_t code) {
        // Starting from -1 means a code missing from the list leaves no earlier choice behind, so
        // the assertion below fails.
        wizard->GetEventPage().m_nSelected = -1;
        const auto& items = wizard->GetEventPage().GetItems();
        // Index 0 is skipped because it is the empty entry. If a code appeared twice, the last
        // match would win.
        for (size_t i = 0; i < items.size(); ++i)
            if (i > 0 && items[i].second == code) wizard->GetEventPage().m_nSelected = int(i);
        ASSERT_GT(wizard->GetEventPage().m_nSelected, 0);
    }
    // Checks each event's date, then returns each event as its code in text followed by its
    // parameters, for example {"31", "HILL", "", ""}. Cases can then compare whole events at once.
    std::vector<std::vector<WString>> EventsOf(const char16_t* key) {
        std::vector<std::vector<WString>> events;
        CSheep* sheep = docRef().FindSheep(key);
        for (int i = 0; i < sheep->GetEventCount(); ++i) {
            EXPECT_EQ(sheep->GetEventAt(i)->GetDate(), COleDateTime(2024, 5, 6, 0, 0, 0));
            std::vector<WString> e = sheep->GetEventAt(i)->GetParameters();
            e.insert(e.begin(), IntToW(sheep->GetEventAt(i)->GetCode()));
            events.push_back(e);
        }
        return events;
    }

    CSheepDoc& docRef() { return *docHolder; }
    CSheetFlow& flowRef() const { return *flowHolder; }
    // A fresh document and wizard.
    void Reset() {
        wizard.reset();
        flowHolder = std::make_unique<CSheetFlow>(true);
        docHolder = std::make_unique<CSheepDoc>();
        host.Clear();
    }

    // Members are destroyed in reverse order of declaration, so the wizard goes before the flow
    // and the document, and the host goes last.
    CScopedScriptedHost host;
    std::unique_ptr<CSheepDoc> docHolder = std::make_unique<CSheepDoc>();
    std::unique_ptr<CSheetFlow> flowHolder = std::make_unique<CSheetFlow>(true);
    std::unique_ptr<CMultiEventWizard> wizard;
};

// Each case names the page that follows Choose Event, what is typed there, and the one event each
// of the three animals must hold after Apply.
TEST_F(MultiEvent, PageFlowAndBothApplyPathsByEventType) {
    struct Case {
        const char* plugIn;
        uint32_t code;
        // A value of IDD_MULTI_EVENT_WIZ5 means there is no values page, so Back from Completion
        // lands on Choose Event.
        unsigned valuesPage;          // after Choose Event, and Back from Completion
        std::vector<WString> typed;   // page 3's boxes, or each grid row's cells
        std::vector<WString> stored;  // the event of each animal: code, then parameters
    };
    // The shared page pads each event to three parameters, while the grid stores only the cells
    // that hold text. That is why code 4 gives {"4","21.2","",""} on one path and {"4","21.2"} on
    // the other.
    const Case cases[] = {
        // No parameters: straight to Completion; per animal too, applied as one shared event.
        {"breed_full.so", 9, IDD_MULTI_EVENT_WIZ5, {}, {u"9", u"", u"", u""}},
        {"breed_entry.so", 14, IDD_MULTI_EVENT_WIZ5, {}, {u"14", u"", u"", u""}},
        // Shared values always give three parameters.
        {"breed_full.so", 31, IDD_MULTI_EVENT_WIZ3, {u"HILL"}, {u"31", u"HILL", u"", u""}},
        {"breed_entry.so",
         11,
         IDD_MULTI_EVENT_WIZ3,
         {u"Lice", u"Dip", u"5ml"},
         {u"11", u"Lice", u"Dip", u"5ml"}},
        {"breed_full.so", 30, IDD_MULTI_EVENT_WIZ3, {u"X", u"Y", u"Z"}, {u"30", u"X", u"Y", u"Z"}},
        // A weight typed in pounds is stored as the New Event dialog stores it.
        {"breed_full.so", 4, IDD_MULTI_EVENT_WIZ3, {u"10"}, {u"4", u"21.2", u"", u""}},
        // Per animal: only the cells that hold text, in column order.
        {"breed_full.so", 32, IDD_MULTI_EVENT_WIZ4, {u"", u"2"}, {u"32", u"2"}},
        {"breed_entry.so", 34, IDD_MULTI_EVENT_WIZ4, {u"a", u"b", u"c"}, {u"34", u"a", u"b", u"c"}},
        {"breed_entry.so", 4, IDD_MULTI_EVENT_WIZ4, {u"10"}, {u"4", u"21.2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plugIn) + " " + std::to_string(c.code));
        // Each case resets first because the cases use different plug-ins.
        Reset();
        Load(c.plugIn);
        Start();
        ChooseEvent(c.code);
        ASSERT_TRUE(flowRef().Next());
        ASSERT_EQ(Page(), c.valuesPage);
        // Only the boxes in the case are filled. The others keep what the page gave them, which
        // for code 31 is an empty second and third parameter.
        if (c.valuesPage == IDD_MULTI_EVENT_WIZ3) {
            for (size_t i = 0; i < c.typed.size(); ++i)
                wizard->GetDetailsPage().m_strParameter[i] = c.typed[i];
            ASSERT_TRUE(flowRef().Next());
        } else if (c.valuesPage == IDD_MULTI_EVENT_WIZ4) {
            CMultiEventWizard4& grid = wizard->GetGridPage();
            ASSERT_EQ(grid.GetRowCount(), 3);
            // A list of any length shows three parameter columns, never one per possible parameter.
            ASSERT_LE(grid.GetColumnCount(), kGridFirstParameterColumn + 3);
            // Every row gets the same cells, so one stored vector fits all three animals.
            for (int row = 0; row < 3; ++row)
                for (size_t i = 0; i < c.typed.size(); ++i)
                    ASSERT_TRUE(grid.SetCell(row, kGridFirstParameterColumn + int(i), c.typed[i]));
            ASSERT_TRUE(flowRef().Next());
        }
        ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ5);
        // Back from Completion returns to the page the values came from, and on again.
        ASSERT_TRUE(flowRef().Back());
        // With no values page, Back from Completion returns to Choose Event instead.
        EXPECT_EQ(Page(), c.valuesPage == IDD_MULTI_EVENT_WIZ5 ? IDD_MULTI_EVENT_WIZ2 : c.valuesPage);
        if (c.valuesPage == IDD_MULTI_EVENT_WIZ4) {
            // The same animals and event: the grid holds what was typed, in the unit it was typed in.
            CMultiEventWizard4& grid = wizard->GetGridPage();
            ASSERT_EQ(grid.GetRowCount(), 3);
            for (int row = 0; row < 3; ++row)
                for (size_t i = 0; i < c.typed.size(); ++i)
                    EXPECT_EQ(grid.GetCell(row, kGridFirstParameterColumn + int(i)), c.typed[i]);
            // No unit button was clicked, so the grid is still in the user's unit, lb as Load set
            // it.
            EXPECT_EQ(grid.IsWeightInPounds(), IsUserUnitPounds());
        }
        // After Back, Next must reach Completion again. Apply follows Finish here, as in every
        // test that expects events.
        ASSERT_TRUE(flowRef().Next());
        ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ5);
        ASSERT_TRUE(flowRef().Finish());
        wizard->Apply();
        for (const char16_t* key : {u"A101", u"B202", u"C303"})
            EXPECT_EQ(EventsOf(key), std::vector<std::vector<WString>>{c.stored}) << WToUtf8(key);
        // Adding events marks the document, which Load had left unmodified.
        EXPECT_TRUE(docRef().IsModified());
        EXPECT_TRUE(host.Messages().empty());
    }
}

// Without a picked event, Next is refused on Choose Event and exactly one message is shown.
TEST_F(MultiEvent, NoEventChosenStaysOnChooseEvent) {
    Load("breed_full.so");
    Start();
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Next());
    // Entry 0 has empty text and stands for no choice, which is why PickEvent never selects it.
    EXPECT_EQ(wizard->GetEventPage().GetItems().front().first, u"");
    EXPECT_FALSE(flowRef().Next());
    EXPECT_EQ(Page(), IDD_MULTI_EVENT_WIZ2);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, u"Please select an event");
}

// With filter 2 and one animal, the list holds the empty entry followed by the codes whose first
// parameter has that type, in code order.
TEST_F(MultiEvent, AFilterListsOnlyEventsWhoseFirstParameterHasThatType) {
    Load("breed_full.so");
    Start({u"A101"}, 2);
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Next());
    std::vector<uint32_t> codes;
    for (const auto& item : wizard->GetEventPage().GetItems()) codes.push_back(item.second);
    EXPECT_EQ(codes, (std::vector<uint32_t>{0, 1, 30, 31, 33}));  // the empty entry first
}

TEST_F(MultiEvent, TheCheckListFollowsTheSearchModeAndDecidesWhoGetsTheEvent) {
    Load("breed_full.so");
    // NOBODY matches no sheep, so the check list has only three rows.
    Start({u"A101", u"B202", u"C303", u"NOBODY"});
    ASSERT_TRUE(flowRef().Next());
    CMultiEventWizard1& select = wizard->GetSelectPage();
    ASSERT_EQ(select.GetRows().size(), 3u);
    // The ID 1 is shown zero-padded to sixteen digits.
    EXPECT_EQ(select.GetRows()[0].eid, u"0000000000000001");
    EXPECT_EQ(select.GetRows()[1].eid, u"");
    EXPECT_EQ(select.GetCountText(), u"(3 records selected)");
    // For search modes 0, 1 and 2, the shown columns are {0,1,2}, {0} and {0,3}.
    const bool eartag[] = {true, true, true, false}, tattoo[] = {true, false, false, false},
               eid[] = {true, false, false, true};
    for (int column = 0; column < 4; ++column) EXPECT_EQ(select.IsColumnShown(column), eartag[column]);
    select.SetSearchMode(1);
    for (int column = 0; column < 4; ++column) EXPECT_EQ(select.IsColumnShown(column), tattoo[column]);
    select.SetSearchMode(2);
    for (int column = 0; column < 4; ++column) EXPECT_EQ(select.IsColumnShown(column), eid[column]);

    // Back from the grid to the list, one animal unchecked: it leaves the grid and the events.
    ASSERT_TRUE(flowRef().Next());
    wizard->GetEventPage().m_dtDate = COleDateTime(2024, 5, 6, 0, 0, 0);
    for (size_t i = 0; i < wizard->GetEventPage().GetItems().size(); ++i)
        if (wizard->GetEventPage().GetItems()[i].second == 32) wizard->GetEventPage().m_nSelected = int(i);
    ASSERT_TRUE(flowRef().Next());
    ASSERT_EQ(wizard->GetGridPage().GetRowCount(), 3);
    // Two Backs return from the grid to Choose Event and then to the check list.
    ASSERT_TRUE(flowRef().Back());
    ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ2);
    ASSERT_TRUE(flowRef().Back());
    // Unchecking a row twice leaves it unchecked, so SetChecked sets the state rather than
    // toggling it, and the count drops from 3 to 2.
    select.SetChecked(1, false);
    select.SetChecked(1, false);
    EXPECT_EQ(select.GetCountText(), u"(2 records selected)");
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Next());
    // The grid is rebuilt from the checked rows only. C303 moves up to row 1 and its key is in
    // column 0.
    ASSERT_EQ(wizard->GetGridPage().GetRowCount(), 2);
    EXPECT_EQ(wizard->GetGridPage().GetCell(1, 0), u"C303");
    // SetCell returns false for column 2 and changes nothing there.
    EXPECT_FALSE(wizard->GetGridPage().SetCell(0, 2, u"x"));  // the identifying columns take nothing
    // Column 3 is where the earlier rows' value is typed. Both remaining rows get "7" so Next can
    // pass.
    for (int row = 0; row < 2; ++row) wizard->GetGridPage().SetCell(row, 3, u"7");
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Finish());
    wizard->Apply();
    // Only checked animals get the event: B202, unchecked, gets none.
    EXPECT_EQ(docRef().FindSheep(u"A101")->GetEventCount(), 1);
    EXPECT_EQ(docRef().FindSheep(u"B202")->GetEventCount(), 0);
    EXPECT_EQ(docRef().FindSheep(u"C303")->GetEventCount(), 1);
}

// Back from the grid and on again: what was typed stays for the same animals and event, in the unit
// it was typed in; another event or other animals get an empty grid.
TEST_F(MultiEvent, TheGridKeepsWhatWasTypedOnlyForTheSameAnimalsAndEvent) {
    enum Change { Nothing, Event, Animals, Date };
    struct Case {
        Change change;
        bool kept;
    };
    // Nothing and Date keep the grid as typed. Event and Animals give an empty grid back in the
    // user's unit.
    for (const Case& c : {Case{Nothing, true}, Case{Date, true}, Case{Event, false}, Case{Animals, false}}) {
        SCOPED_TRACE(int(c.change));
        Reset();
        Load("breed_entry.so");
        Start();
        ChooseEvent(EVENT_CODE_WEIGHED);
        ASSERT_TRUE(flowRef().Next());
        CMultiEventWizard4& grid = wizard->GetGridPage();
        int bad = -1;
        // The grid is switched to kg before typing, so a kept grid must still show kg afterwards.
        // bad receives a row only when a conversion fails.
        ASSERT_TRUE(grid.SetWeightInPounds(false, &bad));
        // Rows 0 to 2 get 4, 5 and 6, which the kept case expects back row by row.
        for (int row = 0; row < 3; ++row) grid.SetCell(row, kGridFirstParameterColumn, IntToW(4 + row));
        ASSERT_TRUE(flowRef().Back());
        ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ2);
        CMultiEventWizard2& event = wizard->GetEventPage();
        if (c.change == Date) event.m_dtDate = COleDateTime(2024, 5, 7, 0, 0, 0);
        if (c.change == Event)
            for (size_t i = 0; i < event.GetItems().size(); ++i)
                if (event.GetItems()[i].second == 34) event.m_nSelected = int(i);
        // Unchecking C303 needs a second Back to reach the check list, then Next returns to Choose
        // Event.
        if (c.change == Animals) {
            ASSERT_TRUE(flowRef().Back());
            wizard->GetSelectPage().SetChecked(2, false);
            ASSERT_TRUE(flowRef().Next());
        }
        ASSERT_TRUE(flowRef().Next());
        ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ4);
        // A kept grid stays in kg (false). A cleared one returns to the user's lb (true).
        EXPECT_EQ(grid.IsWeightInPounds(), !c.kept);
        for (int row = 0; row < grid.GetRowCount(); ++row)
            EXPECT_EQ(grid.GetCell(row, kGridFirstParameterColumn), c.kept ? IntToW(4 + row) : WString())
                << row;
        if (!c.kept) continue;
        // Stored as typed in kg, the user's unit lb.
        ASSERT_TRUE(flowRef().Next());
        ASSERT_TRUE(flowRef().Finish());
        wizard->Apply();
        // The expected figure comes from the helper with the user unit lb (1) and the entry in kg
        // (0), matching the state set above.
        EXPECT_EQ(docRef().FindSheep(u"A101")->GetEventAt(0)->GetParameters(),
                  std::vector<WString>{StoredWeightFromEntry(1, 0, u"4")});
    }
}

// With every row unchecked, Apply adds no event, but the document is still marked modified.
TEST_F(MultiEvent, NoAnimalCheckedAddsNothingButStillMarksTheDocument) {
    Load("breed_full.so");
    Start();
    ASSERT_TRUE(flowRef().Next());
    for (int row = 0; row < 3; ++row) wizard->GetSelectPage().SetChecked(row, false);
    EXPECT_EQ(wizard->GetSelectPage().GetCountText(), u"(0 records selected)");
    ASSERT_TRUE(flowRef().Next());
    // Entry 1 is the first real event after the empty entry.
    wizard->GetEventPage().m_nSelected = 1;
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Finish());
    wizard->Apply();
    for (const char16_t* key : {u"A101", u"B202", u"C303"})
        EXPECT_EQ(docRef().FindSheep(key)->GetEventCount(), 0);
    EXPECT_TRUE(docRef().IsModified());
}

TEST_F(MultiEvent, GridWeightsConvertBetweenUnitsAndAWeightThatIsNotANumberStopsTheClickAndNext) {
    Load("breed_entry.so");
    Start();
    ChooseEvent(4);
    ASSERT_TRUE(flowRef().Next());
    CMultiEventWizard4& grid = wizard->GetGridPage();
    // Before any click, the grid shows its unit control and stands at the user's unit, lb.
    ASSERT_TRUE(grid.IsUnitsShown());
    ASSERT_TRUE(grid.IsWeightInPounds());
    grid.SetCell(0, 3, u"10");
    int bad = -1;
    // The conversion divides by 2.12: 10 / 2.12 = 4.717, shown as "4.72". Empty cells are left
    // empty.
    ASSERT_TRUE(grid.SetWeightInPounds(false, &bad));
    EXPECT_EQ(grid.GetCell(0, 3), u"4.72");  // 10 lb shown in kg
    EXPECT_EQ(grid.GetCell(1, 3), u"");      // empty cells stay empty
    ASSERT_TRUE(grid.SetWeightInPounds(true, &bad));
    // Switching back shows the typed text "10", not 4.72 times 2.12 = 10.0064.
    EXPECT_EQ(grid.GetCell(0, 3), u"10");  // as typed, never rewritten by the clicks

    // "abc" in row 1 makes the switch to kg return false and sets bad to that zero-based row. One
    // message is shown, while row 0 keeps its text.
    grid.SetCell(1, 3, u"abc");
    EXPECT_FALSE(grid.SetWeightInPounds(false, &bad));
    EXPECT_EQ(bad, 1);
    EXPECT_FALSE(grid.IsWeightInPounds());  // left at kg
    EXPECT_EQ(grid.GetCell(0, 3), u"10");
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{IDS_WEIGHT_NOT_CONVERTED});

    // Next also refuses an empty weight.
    grid.SetCell(1, 3, u"12");
    host.Clear();
    EXPECT_FALSE(flowRef().Next());
    EXPECT_EQ(grid.GetBadRow(), 2);
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{IDS_WEIGHT_NOT_CONVERTED});
    grid.SetCell(2, 3, u"8");
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Finish());
    wizard->Apply();
    // The user's unit lb, stored times 2.12: 10 as typed in lb; 12 typed under kg = 25.44 lb.
    EXPECT_EQ(docRef().FindSheep(u"A101")->GetEventAt(0)->GetParameters(), std::vector<WString>{u"21.2"});
    // The figure is 25.44 times 2.12, so under a user unit of lb, kg typed in the grid is
    // multiplied by 2.12 twice.
    EXPECT_EQ(docRef().FindSheep(u"B202")->GetEventAt(0)->GetParameters(), std::vector<WString>{u"53.9328"});
}

TEST_F(MultiEvent, ASharedWeightThatIsNotANumberIsRefused) {
    Load("breed_full.so");
    Start();
    ChooseEvent(4);
    ASSERT_TRUE(flowRef().Next());
    ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ3);
    EXPECT_TRUE(wizard->GetDetailsPage().IsUnitsShown());
    // "ten" on the shared page stops Next with the weight message, just as the grid does.
    wizard->GetDetailsPage().m_strParameter[0] = u"ten";
    EXPECT_FALSE(flowRef().Next());
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{IDS_WEIGHT_NOT_CONVERTED});
    wizard->GetDetailsPage().SetWeightInPounds(false);
    wizard->GetDetailsPage().m_strParameter[0] = u"10";
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Finish());
    wizard->Apply();
    // 10 kg under a user unit of lb is 10 × 2.12 × 2.12 = 44.944.
    EXPECT_EQ(docRef().FindSheep(u"A101")->GetEventAt(0)->GetParameters()[0], u"44.944");  // 10 kg
}

// A shared weight typed in kg, then Back to Choose Event and Next again: the unit it was typed in
// stays with it for the same event, and the user's unit comes back with another event.
TEST_F(MultiEvent, TheSharedPageKeepsTheUnitTypedInOnlyForTheSameEvent) {
    enum Change { Nothing, Date, Event };
    for (const Change change : {Nothing, Date, Event}) {
        SCOPED_TRACE(int(change));
        Reset();
        Load("breed_full.so");
        Start({u"A101"});
        ChooseEvent(EVENT_CODE_WEIGHED);
        ASSERT_TRUE(flowRef().Next());
        ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ3);
        CMultiEventWizard3& details = wizard->GetDetailsPage();
        // The details page is set to kg and 10 is typed. Then the test goes Next to Completion and
        // Back twice to Choose Event.
        details.SetWeightInPounds(false);
        details.m_strParameter[0] = u"10";
        ASSERT_TRUE(flowRef().Next());
        ASSERT_TRUE(flowRef().Back());
        ASSERT_TRUE(flowRef().Back());
        ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ2);
        if (change == Date) wizard->GetEventPage().m_dtDate = COleDateTime(2024, 5, 7, 0, 0, 0);
        if (change == Event) {
            // Visiting another event's shared page first is what makes returning to the weight
            // event count as a change of event.
            PickEvent(31);  // a shared text
            ASSERT_TRUE(flowRef().Next());
            ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ3);
            ASSERT_TRUE(flowRef().Back());
            PickEvent(EVENT_CODE_WEIGHED);
        }
        ASSERT_TRUE(flowRef().Next());
        ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ3);
        // Only a change of event brings back the user's lb. The same event, even on a new date,
        // keeps kg.
        EXPECT_EQ(details.IsWeightInPounds(), change == Event);
        ASSERT_TRUE(flowRef().Next());
        ASSERT_TRUE(flowRef().Finish());
        wizard->Apply();
        EXPECT_EQ(docRef().FindSheep(u"A101")->GetEventAt(0)->GetParameters()[0],
                  StoredWeightFromEntry(1, change == Event ? 1 : 0, u"10"));
    }
}

// One weight typed in lb or in kg, on either page and with the grid's unit buttons clicked after
// typing, stores one figure by the rule of the user's unit, and the saved file reads it back.
TEST_F(MultiEvent, AWeightTypedInEitherUnitOnEveryPageStoresTheSameFigureInTheFile) {
    enum Road { Shared, Grid, GridClicked };
    struct Case {
        const char16_t* unit;  // the user's Unit
        Road road;
        bool typedPounds;
        const char16_t* typed;
        const char16_t* stored;
        const char16_t* history;
    };
    // Under a user unit of lb, lb is stored times 2.12 and kg times 4.4944: 9.54 × 2.12 = 4.5 ×
    // 4.4944 = 20.2248. Under kg, lb is divided by 2.12 and kg is kept as typed.
    const Case cases[] = {
        {u"lb", Shared, true, u"9.54", u"20.2248", u"9.54 lb"},
        {u"lb", Shared, false, u"4.5", u"20.2248", u"9.54 lb"},
        {u"lb", Grid, true, u"9.54", u"20.2248", u"9.54 lb"},
        {u"lb", Grid, false, u"4.5", u"20.2248", u"9.54 lb"},
        {u"lb", GridClicked, true, u"9.54", u"20.2248", u"9.54 lb"},  // 4.50 kg shown when Next is pressed
        {u"lb", GridClicked, false, u"4.5", u"20.2248", u"9.54 lb"},  // 9.54 lb shown when Next is pressed
        {u"kg", Shared, true, u"9.54", u"4.5", u"4.50 kg"},
        {u"kg", Shared, false, u"4.5", u"4.5", u"4.50 kg"},
        {u"kg", Grid, true, u"9.54", u"4.5", u"4.50 kg"},
        {u"kg", Grid, false, u"4.5", u"4.5", u"4.50 kg"},
        {u"kg", GridClicked, true, u"9.54", u"4.5", u"4.50 kg"},
        {u"kg", GridClicked, false, u"4.5", u"4.5", u"4.50 kg"},
        // The figures that came back changed: every digit typed survives the file.
        {u"lb", Shared, true, u"152", u"322.24", u"152.00 lb"},
        {u"lb", GridClicked, true, u"151", u"320.12", u"151.00 lb"},
        {u"lb", Grid, true, u"150.5", u"319.06", u"150.50 lb"},
        {u"lb", Shared, false, u"70", u"314.608", u"148.40 lb"},
        {u"kg", GridClicked, true, u"152", u"71.6981132", u"71.70 kg"},
        {u"kg", Grid, false, u"3.2", u"3.2", u"3.20 kg"},
    };
    // The process id in the name keeps separate runs of the tests apart. The file is overwritten
    // in each case and removed after the loop.
    const std::string path = testing::TempDir() + "/multi_event_weights_" + std::to_string(getpid()) + ".cvl";
    for (const Case& c : cases) {
        SCOPED_TRACE(WToUtf8(c.unit) + " road " + std::to_string(int(c.road)) + " " + WToUtf8(c.typed) +
                     (c.typedPounds ? " lb" : " kg"));
        Reset();
        // The shared road needs breed_full.so, where the weight event opens the shared page. The
        // grid roads need breed_entry.so, where it opens the grid.
        Load(c.road == Shared ? "breed_full.so" : "breed_entry.so");
        // This overrides the lb that Load set, and it must come before Start so the pages start in
        // this unit.
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", c.unit);
        Start({u"A101"});
        ChooseEvent(EVENT_CODE_WEIGHED);
        ASSERT_TRUE(flowRef().Next());
        if (c.road == Shared) {
            ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ3);
            wizard->GetDetailsPage().SetWeightInPounds(c.typedPounds);
            wizard->GetDetailsPage().m_strParameter[0] = c.typed;
        } else {
            ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ4);
            CMultiEventWizard4& grid = wizard->GetGridPage();
            int bad = -1;
            ASSERT_TRUE(grid.SetWeightInPounds(c.typedPounds, &bad));
            ASSERT_TRUE(grid.SetCell(0, kGridFirstParameterColumn, c.typed));
            // GridClicked switches the unit after typing. The stored figure must not change,
            // because the typed text and its unit are what count.
            if (c.road == GridClicked) {
                ASSERT_TRUE(grid.SetWeightInPounds(!c.typedPounds, &bad));
            }
        }
        ASSERT_TRUE(flowRef().Next());
        ASSERT_TRUE(flowRef().Finish());
        wizard->Apply();
        // What History shows, and the figure the saved file holds.
        CSheep* sheep = docRef().FindSheep(u"A101");
        ASSERT_EQ(sheep->GetEventCount(), 1);
        // FormatText(false) gives the History text, which must contain the figure divided back
        // into the user's unit, for example 20.2248 / 2.12 = "9.54 lb".
        const WString history = sheep->GetEventAt(0)->FormatText(false);
        EXPECT_NE(history.find(c.history), WString::npos) << WToUtf8(history);
        ASSERT_TRUE(docRef().OnSaveDocument(path));
        // The file is read into a separate archive, so the check covers what was written, not what
        // the document still holds in memory.
        CDocumentArchive saved;
        const std::vector<uint8_t> bytes = ReadDataFile(path, nullptr);
        CArchive archive{std::span<const uint8_t>(bytes)};
        saved.Read(archive);
        const auto read = std::find_if(saved.flock.begin(), saved.flock.end(),
                                       [](const CRefPtr<CSheep>& s) { return s->GetTattoo() == u"A101"; });
        ASSERT_NE(read, saved.flock.end());
        ASSERT_EQ((*read)->GetEventCount(), 1);
        EXPECT_EQ((*read)->GetEventAt(0)->GetParameter(0), c.stored);
        // Read back from the file and shown again in the unit it was typed in: as typed.
        const int32_t userPounds = c.unit[0] == u'l' ? 1 : 0;
        double typed = 0;
        ASSERT_TRUE(ReadTypedWeight(c.typed, typed));
        // Read back and shown in the unit it was typed in, the stored figure must give the typed
        // value to two decimals: for example, 20.2248 under lb shown in kg gives "4.50".
        EXPECT_EQ(ShownWeightInUnit(userPounds, c.typedPounds ? 1 : 0, (*read)->GetEventAt(0)->GetParameter(0)),
                  FormatW("%.2f", typed));
        EXPECT_TRUE(host.Messages().empty());
    }
    std::remove(path.c_str());
}

// The one rule for a typed weight, on the shared page and in the grid: what is no weight stops Next
// with one message and is stored nowhere.
TEST_F(MultiEvent, ATypedWeightKeepsTheRuleOfEveryPage) {
    for (const bool grid : {false, true}) {
        // Each typed weight with a null stored value must be refused. Any other must be stored
        // exactly as that text.
        for (const TypedWeight& w : kTypedWeights) {
            SCOPED_TRACE(TypedWeightName(w) + (grid ? " grid" : " shared"));
            ScopedCommaLocale locale(w.commaLocale);
            // A case that needs a comma locale the system cannot set is skipped.
            if (!locale.Ok()) continue;
            Reset();
            Load(grid ? "breed_entry.so" : "breed_full.so");
            CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg");
            Start({u"A101"});
            ChooseEvent(EVENT_CODE_WEIGHED);
            ASSERT_TRUE(flowRef().Next());
            if (grid) {
                ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ4);
                ASSERT_TRUE(wizard->GetGridPage().SetCell(0, kGridFirstParameterColumn, w.typed));
                int bad = -1;
                // In the grid, the switch to kg already checks the cell and fails exactly when the
                // typing is no weight. Its message is cleared so only the one from Next is
                // counted.
                EXPECT_EQ(wizard->GetGridPage().SetWeightInPounds(false, &bad), w.stored != nullptr);
                host.Clear();
            } else {
                ASSERT_EQ(Page(), IDD_MULTI_EVENT_WIZ3);
                wizard->GetDetailsPage().m_strParameter[0] = w.typed;
            }
            EXPECT_EQ(flowRef().Next(), w.stored != nullptr);
            if (!w.stored) {
                EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{IDS_WEIGHT_NOT_CONVERTED});
                // After a refused Next, Cancel and Discard must leave A101 without events.
                ASSERT_TRUE(flowRef().Cancel());
                wizard->Discard();
                EXPECT_EQ(docRef().FindSheep(u"A101")->GetEventCount(), 0);
                continue;
            }
            ASSERT_TRUE(flowRef().Finish());
            wizard->Apply();
            ASSERT_EQ(docRef().FindSheep(u"A101")->GetEventCount(), 1);
            EXPECT_EQ(docRef().FindSheep(u"A101")->GetEventAt(0)->GetParameters()[0], w.stored);
            EXPECT_TRUE(host.Messages().empty());
        }
    }
}

// Cancel after typing every grid row, followed by Discard, adds nothing and leaves the modified
// flag clear.
TEST_F(MultiEvent, CancelLeavesTheDocumentAlone) {
    Load("breed_full.so");
    Start();
    ChooseEvent(32);
    ASSERT_TRUE(flowRef().Next());
    for (int row = 0; row < 3; ++row) wizard->GetGridPage().SetCell(row, 3, u"1");
    ASSERT_TRUE(flowRef().Next());
    ASSERT_TRUE(flowRef().Cancel());
    wizard->Discard();
    for (const char16_t* key : {u"A101", u"B202", u"C303"})
        EXPECT_EQ(docRef().FindSheep(key)->GetEventCount(), 0);
    EXPECT_FALSE(docRef().IsModified());
}

}  // namespace
