// The History page's event list without its window: order, edits, the write back into the animal,
// and the clipboard forms.
#include "document/core/event_history.h"

#include <gtest/gtest.h>

#include <string>

#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/scripted_host_fixture.h"

namespace {

// All test events fall in March 2024, so only the day varies and Days can compare orders by day
// alone.
COleDateTime March(int day) {
    return COleDateTime(2024, 3, day, 0, 0, 0);
}

class EventHistory : public ::testing::Test {
protected:
    // Loads the full test breed plug-in, adds two ewes and forces newest-first order; log and
    // clear are the plug-in's test hooks that record which breed callbacks ran.
    void SetUp() override {
        ASSERT_EQ(doc.GetBreedPlugIn().LoadFile(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so", true),
                  BREED_LOADED);
        for (const char16_t* key : {u"A101", u"B202"})
            ASSERT_GE(doc.AddSheep(new CSheep(key, SEX_EWE, &doc), false), 0);
        ewe = doc.FindSheep(u"A101");
        // The sort order lives in settings and outlasts any list, so it is reset before every
        // test.
        WriteEventSortOrder(EVENT_SORT_DESCENDING);
        log = reinterpret_cast<const char* (*)()>(doc.GetBreedProc("TestBreedLog"));
        clear = reinterpret_cast<void (*)()>(doc.GetBreedProc("TestBreedClearLog"));
    }
    // Returns the added event so tests can check that the animal still holds that very object
    // after a save.
    CRefPtr<CEvent> Give(CSheep* sheep, int day, uint32_t code, const char16_t* p1 = u"1") {
        auto event = MakeRef<CEvent>(March(day), code, p1);
        sheep->AddEvent(event, false);
        return event;
    }
    static std::vector<int> Days(const CEventHistoryList& list) {
        std::vector<int> days;
        for (int i = 0; i < list.GetCount(); ++i) days.push_back(list.GetAt(i)->GetDate().GetDay());
        return days;
    }
    // The animal keeps its events oldest first whatever the list's order, as the saves under both
    // orders show.
    static std::vector<int> Days(const CSheep* sheep) {
        std::vector<int> days;
        for (int i = 0; i < sheep->GetEventCount(); ++i)
            days.push_back(sheep->GetEventAt(i)->GetDate().GetDay());
        return days;
    }

    CScopedScriptedHost host;
    CSheepDoc doc;
    CSheep* ewe = nullptr;
    const char* (*log)() = nullptr;
    void (*clear)() = nullptr;
};

TEST_F(EventHistory, NewestFirstUntilSortFlipsTheOrderAndTheSetting) {
    Give(ewe, 1, 4);
    Give(ewe, 5, 4);
    Give(ewe, 2, 4);
    CEventHistoryList list;
    list.Load(ewe);
    EXPECT_EQ(Days(list), (std::vector<int>{5, 2, 1}));
    // Toggling reverses the list and writes the new order to settings, which is why the next list
    // loads oldest first.
    list.ToggleSortOrder();
    EXPECT_EQ(Days(list), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(ReadEventSortOrder(), EVENT_SORT_ASCENDING);
    // MirrorSelection maps index i of n rows to n-1-i and sorts: for n = 4, {0, 3, 1} becomes {3,
    // 0, 2}, then {0, 2, 3}.
    EXPECT_EQ(MirrorSelection(3, {0}), std::vector<int>{2});
    EXPECT_EQ(MirrorSelection(4, {0, 3, 1}), (std::vector<int>{0, 2, 3}));
    CEventHistoryList again;  // the order is remembered
    again.Load(ewe);
    EXPECT_EQ(Days(again), (std::vector<int>{1, 2, 5}));
}

TEST_F(EventHistory, EventsOnOneDayAreOrderedByTheirTexts) {
    // Shown as 2.00, 3.00 and 1.00 lb.
    for (const char16_t* weight : {u"4.24", u"6.36", u"2.12"}) Give(ewe, 3, 4, weight);
    Give(ewe, 2, 4, u"9");
    CEventHistoryList list;
    // Within one day the newest-first list orders by shown text, 3.00, 2.00, then 1.00 lb, so the
    // raw values come out 6.36, 4.24, 2.12, with day 2 last.
    list.Load(ewe);
    std::vector<WString> buyers;
    for (int i = 0; i < list.GetCount(); ++i) buyers.push_back(list.GetAt(i)->GetParameter(0));
    EXPECT_EQ(buyers, (std::vector<WString>{u"6.36", u"4.24", u"2.12", u"9"}));
}

TEST_F(EventHistory, SavingWritesOnlyTheListsEditsTellingThePlugInOfThoseAlone) {
    // Run under both sort orders to show that the save lands in the animal in date order either
    // way.
    for (int order : {EVENT_SORT_DESCENDING, EVENT_SORT_ASCENDING}) {
        SCOPED_TRACE(order);
        while (ewe->GetEventCount() > 0) ewe->RemoveEventAt(0, true);
        WriteEventSortOrder(order);
        CRefPtr<CEvent> shown = Give(ewe, 1, 30);
        CRefPtr<CEvent> weighed = Give(ewe, 5, 4);
        CEventHistoryList list;
        list.Load(ewe);
        // A freshly loaded list reports changed but not edited; Add makes it edited, and Save
        // clears both flags.
        EXPECT_TRUE(list.IsChanged());
        EXPECT_FALSE(list.IsEdited());
        list.Add(CRefPtr<CEvent>::Adopt(new CEvent(March(3), 4, u"2")));
        EXPECT_TRUE(list.IsEdited());
        // Clearing the plug-in log first makes the check below see only this save's callbacks.
        clear();
        list.Save(&doc, nullptr);
        EXPECT_EQ(Days(ewe), (std::vector<int>{1, 3, 5}));
        // The untouched events stay the animal's, unannounced.
        EXPECT_EQ(std::string(log()), "OnAddBreedEvent;");
        EXPECT_EQ(ewe->GetEventAt(0), shown);
        EXPECT_EQ(ewe->GetEventAt(2), weighed);
        EXPECT_FALSE(list.IsChanged());
        EXPECT_FALSE(list.IsEdited());
        // Every event left in the animal, kept or added, has the animal as its owner after the
        // save.
        for (int i = 0; i < ewe->GetEventCount(); ++i) EXPECT_EQ(ewe->GetEventAt(i)->GetOwner(), ewe);
        // Code 30 asks to hear of its deletion.
        list.RemoveAt(list.IndexOf(shown.Get()));
        clear();
        list.Save(&doc, nullptr);
        EXPECT_EQ(std::string(log()), "OnDeleteBreedEvent;");
        EXPECT_EQ(Days(ewe), (std::vector<int>{3, 5}));
    }
}

// The list saves into the animal it loaded, not the current one, and applies only its own removals
// and additions, so an event added elsewhere stays and one removed elsewhere is not restored.
TEST_F(EventHistory, SavingGoesIntoTheAnimalLoadedAndKeepsWhatOtherRoutesDid) {
    CRefPtr<CEvent> kept = Give(ewe, 1, 4);
    CRefPtr<CEvent> deletedByUser = Give(ewe, 2, 4);
    CRefPtr<CEvent> removedElsewhere = Give(ewe, 3, 4);
    CEventHistoryList list;
    list.Load(ewe);
    // Another animal becomes current; a script adds one event to the ewe and removes another.
    doc.SelectSheep(u"B202", false, false, nullptr);
    Give(ewe, 4, 4);
    for (int i = 0; i < ewe->GetEventCount(); ++i)
        if (ewe->GetEventAt(i) == removedElsewhere) ewe->RemoveEventAt(i, true);
    list.RemoveAt(list.IndexOf(deletedByUser.Get()));
    list.Add(CRefPtr<CEvent>::Adopt(new CEvent(March(6), 4, u"9")));
    list.Save(&doc, nullptr);
    EXPECT_EQ(Days(ewe), (std::vector<int>{1, 4, 6}));
    EXPECT_EQ(ewe->GetEventAt(0), kept);
    // B202 became current but received nothing.
    EXPECT_EQ(doc.FindSheep(u"B202")->GetEventCount(), 0);
    // A second save changes nothing: the script's event is still not the list's to drop.
    list.Save(&doc, nullptr);
    EXPECT_EQ(Days(ewe), (std::vector<int>{1, 4, 6}));
}

TEST_F(EventHistory, NothingIsSavedIntoAnAnimalThatLeftTheDocument) {
    Give(ewe, 1, 4);
    // The extra reference keeps the animal alive after DeleteSheep, so its events can still be
    // counted after the save did nothing.
    CRefPtr<CSheep> held(ewe);
    CEventHistoryList list;
    list.Load(ewe);
    list.RemoveAt(0);
    int index = -1;
    ASSERT_TRUE(doc.FindSheepIndex(u"A101", &index));
    doc.DeleteSheep(index);
    list.Save(&doc, nullptr);
    EXPECT_EQ(held->GetEventCount(), 1);
}

// What the user took out of the list (Delete, Cut, the old event of an Edit) goes for good once the
// list is saved: a script holding its object finds it cut from the animal, and reading it after the
// animal has gone reads nothing freed; the events kept are still the objects the script holds.
TEST_F(EventHistory, AnEventTakenOutOfTheListIsCutFromTheAnimalWhenSaved) {
    // Plain removal leaves day 2, while Replace swaps day 1 for day 3, so the animal holds days 2
    // and 3.
    const struct {
        const char16_t* key;
        bool edit;
        std::vector<int> days;
    } cases[] = {{u"C1", false, {2}}, {u"C2", true, {2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit ? "replaced by an edit" : "deleted or cut");
        auto* sheep = new CSheep(c.key, SEX_EWE, &doc);
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
        CRefPtr<CEvent> gone = Give(sheep, 1, 4, u"10");
        CRefPtr<CEvent> kept = Give(sheep, 2, 4, u"20");
        {
            // The list is scoped so that it is gone before the checks, showing the results do not
            // depend on it.
            CEventHistoryList list;
            list.Load(sheep);
            const int at = list.IndexOf(gone.Get());
            if (c.edit)
                list.Replace(at, MakeRef<CEvent>(March(3), 4, u"30"));
            else
                list.RemoveAt(at);
            list.Save(&doc, nullptr);
        }
        EXPECT_TRUE(gone->IsDetached());
        EXPECT_EQ(gone->GetOwner(), nullptr);
        EXPECT_EQ(kept->GetOwner(), sheep);
        EXPECT_EQ(sheep->IndexOfEvent(*kept), 0);
        EXPECT_EQ(Days(sheep), c.days);

        int index = -1;
        ASSERT_TRUE(doc.FindSheepIndex(c.key, &index));
        doc.DeleteSheep(index);  // nothing else holds the animal: it ends
        EXPECT_EQ(gone->GetParameter(0), u"10");
        EXPECT_EQ(gone->GetDocument(), nullptr);
        EXPECT_TRUE(kept->IsDetached());
        EXPECT_EQ(kept->GetParameter(0), u"20");
    }
}

TEST_F(EventHistory, EditReplacesTheItemKeepingOwnerAndCreated) {
    CRefPtr<CEvent> old = Give(ewe, 1, 4, u"10");
    old->SetCreated(COleDateTime(2020, 1, 1, 0, 0, 0));
    CEventHistoryList list;
    list.Load(ewe);
    const COleDateTime before = COleDateTime::GetCurrentTime();
    // Replace returns the new event's index and carries over the old event's owner and created
    // stamp, while the edited stamp is the current time.
    const int at = list.Replace(0, CRefPtr<CEvent>::Adopt(new CEvent(March(2), 4, u"11")));
    ASSERT_EQ(at, 0);
    CEvent* replaced = list.GetAt(0);
    EXPECT_NE(replaced, old.Get());
    EXPECT_EQ(replaced->GetOwner(), ewe);
    EXPECT_EQ(replaced->GetCreated(), COleDateTime(2020, 1, 1, 0, 0, 0));
    // COleDateTime counts days, so 1/86400 allows one second of clock rounding.
    EXPECT_GE(replaced->GetEdited().m_dt, before.m_dt - 1.0 / 86400);
    list.Save(&doc, nullptr);
    ASSERT_EQ(ewe->GetEventCount(), 1);
    EXPECT_EQ(ewe->GetEventAt(0)->GetParameters(), std::vector<WString>{u"11"});
}

TEST_F(EventHistory, CopiedEventsAsTextAndAsTheirPrivateArchive) {
    CRefPtr<CEvent> a = Give(ewe, 1, 4, u"10");
    CRefPtr<CEvent> b = Give(ewe, 2, 31, u"Hill");
    const std::vector<uint8_t> text = BuildEventText({a.Get(), b.Get()});
    WString expected = a->FormatText(true) + u"\r\n" + b->FormatText(true) + u"\r\n";
    expected.push_back(u'\0');
    // The text is UTF-16 little-endian: two bytes FF FE, then each unit of the lines, their CRLF
    // ends and a final NUL, two bytes apiece, so 10 units give 22 bytes.
    ASSERT_EQ(text.size(), 2 + expected.size() * 2);
    EXPECT_EQ(text[0], 0xFF);
    EXPECT_EQ(text[1], 0xFE);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(text[2 + 2 * i], uint8_t(expected[i] & 0xFF));
        EXPECT_EQ(text[3 + 2 * i], uint8_t(expected[i] >> 8));
    }

    // A distinct created time makes the round trip of GetCreated a real check.
    a->SetCreated(COleDateTime(2020, 1, 2, 3, 4, 5));
    std::vector<CRefPtr<CEvent>> pasted;
    ASSERT_TRUE(ReadEventArchive(BuildEventArchive({a.Get(), b.Get()}), pasted));
    ASSERT_EQ(pasted.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CEvent* original = (i == 0 ? a : b).Get();
        EXPECT_EQ(pasted[i]->GetDate(), original->GetDate());
        EXPECT_EQ(pasted[i]->GetCode(), original->GetCode());
        EXPECT_EQ(pasted[i]->GetParameters(), original->GetParameters());
        EXPECT_EQ(pasted[i]->GetCreated(), original->GetCreated());
        EXPECT_EQ(pasted[i]->GetEdited(), original->GetEdited());
        // Pasted events are new objects that belong to no animal.
        EXPECT_EQ(pasted[i]->GetOwner(), nullptr);
    }
    std::vector<uint8_t> damaged = BuildEventArchive({a.Get(), b.Get()});
    // An archive cut in half must be refused, leaving the output vector empty rather than
    // part-filled.
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(ReadEventArchive(damaged, pasted));
    EXPECT_TRUE(pasted.empty());
}

TEST_F(EventHistory, ContextMenuEnablingBySelectionAndClipboard) {
    struct Case {
        int selected;
        bool offers;
        bool edit, selection, paste, editDefault;
    };
    // Edit needs exactly one selected event; the selection commands and edit-as-default need at
    // least one; paste follows whether the clipboard offers events.
    const Case cases[] = {
        {0, false, false, false, false, false},
        {0, true, false, false, true, false},
        {1, false, true, true, false, true},
        {2, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        const CEventMenuState state = GetEventMenuState(c.selected, c.offers, EVENT_SORT_DESCENDING);
        EXPECT_EQ(state.editEnabled, c.edit);
        EXPECT_EQ(state.selectionCommands, c.selection);
        EXPECT_EQ(state.pasteEnabled, c.paste);
        EXPECT_EQ(state.editIsDefault, c.editDefault);
    }
    // The sort command's text names the order currently in force.
    EXPECT_EQ(GetEventMenuState(0, false, EVENT_SORT_DESCENDING).sortTextId, IDS_SORT_DESCENDING);
    EXPECT_EQ(GetEventMenuState(0, false, EVENT_SORT_ASCENDING).sortTextId, IDS_SORT_ASCENDING);
}

}  // namespace
