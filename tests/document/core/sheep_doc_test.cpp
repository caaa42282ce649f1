/*
 * Tests CSheepDoc, the flock document: its animals kept sorted by tattoo ignoring case, the
 * ear-tag index with its runs of shared tags, the EID-to-tattoo map, the current animal with back
 * and forward history, adding, overwriting, replacing and deleting with the hints sent to views,
 * loading a stored flock, parameter renaming and the breed plug-in. Most tests use SheepDocTest,
 * whose RecordingView logs every OnUpdate and whose CScopedScriptedHost scripts replies to message
 * boxes and records messages and progress. Animals are made by NewSheep outside any document and
 * handed to AddSheep, which files their ear tag and EID; a refused add leaves the animal with the
 * caller, who must Release it.
 */
#include "document/core/sheep_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>

#include "records/address.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/record_interfaces.h"
#include "records/sheep.h"
#include "support/fake_address_dialogs.h"
#include "support/scripted_host_fixture.h"

namespace {

// Made with sex 0 and no document, so storing the tag and EID touches no index until AddSheep
// takes the animal; empty colour and number and an EID of 0 mean none. The caller receives the
// only reference.
CSheep* NewSheep(const char16_t* tattoo, const char16_t* colour = u"", const char16_t* number = u"",
                 uint64_t eid = 0) {
    auto* sheep = new CSheep(tattoo, 0, nullptr);
    sheep->StoreEarTag(colour, number);
    if (eid) sheep->SetElectronicID(eid);
    return sheep;
}

// One OnUpdate call, compared field by field; the sender is the view passed to the selecting call,
// and null for changes made without one.
struct Hint {
    CDocView* sender;
    uint32_t hint;
    CObject* object;
    bool operator==(const Hint&) const = default;
};

class RecordingView : public CDocView {
public:
    std::vector<Hint> hints;
    void OnUpdate(CDocView* sender, uint32_t hint, CObject* object) override {
        hints.push_back({sender, hint, object});
    }
};

class SheepDocTest : public ::testing::Test {
protected:
    // The title is the flock name shown in the overwrite question; the view is attached before any
    // animal is added so every hint is seen.
    SheepDocTest() {
        doc.SetTitle(u"Home Flock");
        doc.AddView(&view);
    }

    // Adds animals (not current) and forgets the hints that made them.
    void Fill(std::initializer_list<const char16_t*> keys) {
        // ASSERT in a void helper only returns from Fill, not from the calling test.
        for (const char16_t* key : keys) ASSERT_GE(doc.AddSheep(NewSheep(key), false), 0);
        view.hints.clear();
    }

    // Tattoos in document order, which is the case-insensitive key order.
    std::vector<WString> Keys() const {
        std::vector<WString> keys;
        for (int i = 0; i < doc.GetSheepCount(); ++i) keys.push_back(doc.GetSheepAt(i)->GetTattoo());
        return keys;
    }

    // Each ear-tag entry's m_nRunOffset in index order: three animals sharing a tag give 0, 1, 2,
    // and an entry alone under its tag gives -1.
    std::vector<int> RunOffsets() const {
        std::vector<int> out;
        for (const auto& e : doc.GetEarTagIndex().Entries()) out.push_back(e.m_nRunOffset);
        return out;
    }

    // Declared before the document, so scripted replies are in place for any question the document
    // asks while it exists.
    CScopedScriptedHost host;
    CSheepDoc doc;
    RecordingView view;
};

}  // namespace

// On a miss the index is the insertion point; in an empty document that is 0.
TEST_F(SheepDocTest, BinarySearchGivesTheIndexOrTheInsertionPoint) {
    int index = -1;
    EXPECT_FALSE(doc.FindSheepIndex(u"A", &index));
    EXPECT_EQ(index, 0);
    Fill({u"D", u"b", u"F"});
    // Sorted ignoring case, so b comes before D.
    EXPECT_EQ(Keys(), (std::vector<WString>{u"b", u"D", u"F"}));
    struct Case {
        const char16_t* key;
        bool found;
        int index;
    } cases[] = {{u"a", false, 0}, {u"B", true, 0}, {u"C", false, 1}, {u"d", true, 1},
                 {u"E", false, 2}, {u"f", true, 2}, {u"G", false, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(doc.FindSheepIndex(c.key, &index), c.found) << WToUtf8(c.key);
        EXPECT_EQ(index, c.index) << WToUtf8(c.key);
    }
    EXPECT_EQ(doc.FindSheep(u"d"), doc.GetSheepAt(1));
    EXPECT_EQ(doc.FindSheep(u"C"), nullptr);
    // -1 is the no-animal index and gives null; any other index outside the flock throws.
    EXPECT_EQ(doc.GetSheepAt(-1), nullptr);
    EXPECT_THROW(doc.GetSheepAt(3), std::invalid_argument);
    EXPECT_THROW(doc.GetSheepAt(-2), std::invalid_argument);
}

// AddSheep returns the new index, attaches the animal to the document and files its ear tag and
// EID.
TEST_F(SheepDocTest, AddingFilesTheEarTagAndTheEID) {
    CSheep* sheep = NewSheep(u"UK01", u"Red", u"12", 826000000000123);
    EXPECT_EQ(doc.AddSheep(sheep, false), 0);
    EXPECT_EQ(sheep->GetDocument(), &doc);
    EXPECT_TRUE(doc.IsModified());
    std::vector<WString> names;
    EXPECT_TRUE(doc.GetEarTagNames(u"Red", u"12", &names));
    EXPECT_EQ(names, std::vector<WString>{u"UK01"});
    WString tattoo;
    EXPECT_TRUE(doc.LookupTattooByEID(826000000000123, &tattoo));
    EXPECT_EQ(tattoo, u"UK01");
    // Not current: no hint and no current animal.
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(doc.GetCurrentIndex(), -1);

    // Without an ear tag or an EID there is nothing to file.
    doc.AddSheep(NewSheep(u"UK02"), false);
    // UK02 has neither tag nor EID, so both counts stay at one.
    EXPECT_EQ(doc.GetEarTagIndex().GetCount(), 1);
    EXPECT_EQ(doc.GetEIDMap().size(), 1u);
    // An EID of 0 means none and is never found.
    EXPECT_FALSE(doc.LookupTattooByEID(0, &tattoo));
}

// Keys equal ignoring case trigger the overwrite question; with No the add returns -1.
TEST_F(SheepDocTest, AnEqualKeyInAnotherCaseAsksBeforeOverwriting) {
    doc.AddSheep(NewSheep(u"AB12", u"Red", u"1", 11), false);
    // Cleared so IsModified after the refusal shows that nothing was changed.
    doc.SetModifiedFlag(false);

    CSheep* rejected = NewSheep(u"ab12", u"Blue", u"2", 22);
    host.Reply(1040, IDNO);
    EXPECT_EQ(doc.AddSheep(rejected, false), -1);
    ASSERT_EQ(host.Messages().size(), 1u);
    const CvlMessage& q = host.Messages()[0];
    EXPECT_EQ(q.args, (std::vector<WString>{u"ab12", u"Home Flock"}));
    // The question lists what the existing AB12 holds, with its EID 11 padded to 16 digits.
    EXPECT_EQ(q.text, u"The sheep ab12 already exists in Home Flock. Overwrite?\n\nYes replaces it with all it "
                      u"holds: its ear tag Red 1 and its electronic ID 0000000000000011.");
    EXPECT_EQ(q.stringId, 1040u);
    EXPECT_EQ(q.type, MB_YESNO | MB_ICONQUESTION | MB_HELP);
    // The help id is 0x30000 plus the string id, 1040.
    EXPECT_EQ(q.helpId, 0x30000u + 1040);
    // Nothing changed, and the caller still owns the animal.
    EXPECT_EQ(Keys(), std::vector<WString>{u"AB12"});
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(rejected->GetDocument(), nullptr);
    // After a refused add the document holds no reference, so the caller's single reference is
    // released here.
    EXPECT_EQ(rejected->GetRefCount(), 1u);
    rejected->Release();

    host.Reply(1040, IDYES);
    CSheep* replacement = NewSheep(u"ab12", u"Blue", u"2", 22);
    // With Yes the new animal takes index 0: EID 11 and ear tag Red 1 are unfiled, 22 and Blue 2
    // filed, and the index still has one entry.
    EXPECT_EQ(doc.AddSheep(replacement, true), 0);
    EXPECT_EQ(doc.GetSheepAt(0), replacement);
    WString tattoo;
    EXPECT_FALSE(doc.LookupTattooByEID(11, &tattoo));
    EXPECT_TRUE(doc.LookupTattooByEID(22, &tattoo));
    int first = 0, count = 0;
    EXPECT_FALSE(doc.FindEarTagRange(u"Red", u"1", &first, &count));
    EXPECT_TRUE(doc.FindEarTagRange(u"Blue", u"2", &first, &count));
    EXPECT_EQ(doc.GetEarTagIndex().GetCount(), 1);
    // The deletion and then the new current animal.
    EXPECT_EQ(view.hints,
              (std::vector<Hint>{{nullptr, HINT_SHEEP, nullptr}, {nullptr, HINT_SHEEP, replacement}}));
}

// "Overwrite?" says what the animal filed under the tattoo holds that goes with it.
TEST_F(SheepDocTest, TheOverwriteQuestionSaysWhatGoes) {
    // The question counts six events and one lambing and names the ear tag and name, showing it
    // reads the animal filed under the key, not the incoming one.
    auto* ewe = NewSheep(u"E1", u"Red", u"0001");
    for (int day = 1; day <= 6; ++day)
        ewe->AddEvent(CEventValue(COleDateTime(2024, 1, day, 0, 0, 0), EVENT_WEIGHED, u"40"), false);
    ewe->AddLambingRecord(MakeRef<CEweLambingData>());
    ewe->SetName(u"Bluebell");
    doc.AddSheep(ewe, false);
    doc.AddSheep(NewSheep(u"E2"), false);
    host.Reply(1040, IDNO);
    CSheep* again = NewSheep(u"E1");
    EXPECT_EQ(doc.AddSheep(again, false), -1);
    again->Release();
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              u"The sheep E1 already exists in Home Flock. Overwrite?\n\nYes replaces it with all it holds: 6 "
              u"events, 1 lambing record, its ear tag Red 0001 and its name Bluebell.");
    // Cleared so the second question is the only recorded message.
    host.Clear();
    host.Reply(1040, IDNO);
    CSheep* other = NewSheep(u"E2");
    EXPECT_EQ(doc.AddSheep(other, false), -1);
    other->Release();
    EXPECT_EQ(host.Messages()[0].text,
              u"The sheep E2 already exists in Home Flock. Overwrite?\n\nIt holds nothing but its tattoo.");
}

TEST_F(SheepDocTest, DecliningTheOverwriteLeavesTheEIDMapAsItWas) {
    doc.AddSheep(NewSheep(u"AB12", u"", u"", 0), false);
    doc.AddSheep(NewSheep(u"CD34", u"", u"", 55), false);
    // Copied before the declined adds so the whole map can be compared afterwards.
    auto before = doc.GetEIDMap();

    // A new animal given its EID while being made files it under its key at once.
    auto* made = new CSheep(u"ab12", 0, &doc);
    made->SetElectronicID(777);
    WString tattoo;
    ASSERT_TRUE(doc.LookupTattooByEID(777, &tattoo));
    host.Reply(1040, IDNO);
    EXPECT_EQ(doc.AddSheep(made, false), -1);
    EXPECT_EQ(doc.GetEIDMap(), before);
    made->Release();

    // The same EID as the existing animal's stays filed.
    auto* twin = new CSheep(u"cd34", 0, &doc);
    twin->SetElectronicID(55);
    host.Reply(1040, IDNO);
    EXPECT_EQ(doc.AddSheep(twin, false), -1);
    EXPECT_EQ(doc.GetEIDMap(), before);
    twin->Release();
}

TEST_F(SheepDocTest, SharedEarTagRunsThroughTheDocument) {
    doc.AddSheep(NewSheep(u"A", u"Red", u"12"), false);
    doc.AddSheep(NewSheep(u"B", u"Red", u"12"), false);
    doc.AddSheep(NewSheep(u"C", u"Red", u"12"), false);
    // Three animals sharing Red 12 form one run, with offsets 0, 1 and 2 in order of arrival.
    EXPECT_EQ(RunOffsets(), (std::vector<int>{0, 1, 2}));
    int first = 0, count = 0;
    EXPECT_TRUE(doc.FindEarTagRange(u"Red", u"12", &first, &count));
    EXPECT_EQ(count, 3);

    // Deleting B moves C up to offset 1 in the run.
    doc.DeleteSheep(1);
    EXPECT_EQ(RunOffsets(), (std::vector<int>{0, 1}));
    // Re-tagging through the animal's own setter re-files it.
    doc.SetModifiedFlag(false);
    // The animal's setter re-files it: C moves to Red 13 and A is left alone under Red 12, so both
    // offsets become -1.
    doc.FindSheep(u"C")->SetEartagNumber(u"13");
    EXPECT_EQ(doc.FindSheep(u"C")->GetEartagNumber(), u"13");
    EXPECT_EQ(RunOffsets(), (std::vector<int>{-1, -1}));
    EXPECT_TRUE(doc.IsModified());
    std::vector<WString> names;
    EXPECT_TRUE(doc.GetEarTagNames(u"Red", u"13", &names));
    EXPECT_EQ(names, std::vector<WString>{u"C"});
    // The same tag again changes nothing.
    doc.SetModifiedFlag(false);
    // Filing the same tag again does not mark the document modified.
    doc.UpdateEarTagIndex(doc.FindSheep(u"C"), u"Red", u"13");
    EXPECT_FALSE(doc.IsModified());
    // Joining a run behind its last entry.
    doc.UpdateEarTagIndex(doc.FindSheep(u"C"), u"Red", u"12");
    EXPECT_EQ(RunOffsets(), (std::vector<int>{0, 1}));
    EXPECT_EQ(doc.GetEarTagIndex().Entries()[1].m_strTattoo, u"C");
    // Losing the tag takes the animal out of the index.
    doc.UpdateEarTagIndex(doc.FindSheep(u"A"), u"", u"");
    EXPECT_EQ(RunOffsets(), (std::vector<int>{-1}));

    // An animal outside the flock only stores its tag.
    CSheep* loose = NewSheep(u"Z");
    // The animal is not in the flock, so only its own fields change and the index keeps its one
    // entry.
    doc.UpdateEarTagIndex(loose, u"Red", u"12");
    EXPECT_EQ(loose->GetEartagColour(), u"Red");
    EXPECT_EQ(doc.GetEarTagIndex().GetCount(), 1);
    loose->Release();
}

TEST_F(SheepDocTest, DeletingMovesTheCurrentAnimalAndUnfilesIt) {
    doc.AddSheep(NewSheep(u"A", u"Red", u"1", 1), false);
    doc.AddSheep(NewSheep(u"B", u"Red", u"2", 2), false);
    doc.AddSheep(NewSheep(u"C", u"Red", u"3", 3), false);
    // C (index 2) is current, and the third argument false leaves the history empty.
    doc.SelectSheep(u"C", false, false, nullptr);
    view.hints.clear();

    // Deleting B, which is not current, still makes the animal before the deleted index current,
    // A, and records C at its shifted index 1; one hint with no object is sent.
    doc.DeleteSheep(1);  // B: the current animal becomes the one before, A
    EXPECT_EQ(Keys(), (std::vector<WString>{u"A", u"C"}));
    EXPECT_EQ(doc.GetCurrentIndex(), 0);
    EXPECT_EQ(doc.GetCurrentKey(), u"A");
    // C was current: the history names it at its new index.
    EXPECT_EQ(doc.GetHistory().Entries(), std::vector<int>{1});
    WString tattoo;
    EXPECT_FALSE(doc.LookupTattooByEID(2, &tattoo));
    EXPECT_EQ(doc.GetEarTagIndex().GetCount(), 2);
    EXPECT_EQ(view.hints, (std::vector<Hint>{{nullptr, HINT_SHEEP, nullptr}}));

    // With index 0 deleted while current, index 0 stays current and now names C; the deleted
    // animal is not recorded.
    doc.DeleteSheep(0);  // the first: index 0 stays current while others remain
    EXPECT_EQ(doc.GetCurrentIndex(), 0);
    EXPECT_EQ(doc.GetCurrentKey(), u"C");
    // The deleted current animal is never recorded; the history still names C.
    EXPECT_EQ(doc.GetHistory().Entries(), std::vector<int>{0});

    // Deleting the last animal leaves no current animal, an empty history and empty EID map and
    // ear-tag index; any further index throws.
    doc.DeleteSheep(0);  // the only one
    EXPECT_EQ(doc.GetSheepCount(), 0);
    EXPECT_EQ(doc.GetCurrentIndex(), -1);
    EXPECT_EQ(doc.GetCurrentKey(), u"");
    EXPECT_TRUE(doc.GetHistory().IsEmpty());
    EXPECT_TRUE(doc.GetEIDMap().empty());
    EXPECT_EQ(doc.GetEarTagIndex().GetCount(), 0);
    EXPECT_EQ(view.hints.back(), (Hint{nullptr, HINT_SHEEP, nullptr}));
    EXPECT_THROW(doc.DeleteSheep(0), std::invalid_argument);
}

// An animal the flock lets go while something still holds it (a script, a window) answers
// disconnected, and so do its events and its Events collection, its lambings with their lambs and
// its tuppings; the animal that takes its place answers as before.
TEST_F(SheepDocTest, AnAnimalLetGoAnswersDisconnectedWithItsEvents) {
    // Three ways for the document to let go of animal A, each run on a fresh flock.
    const std::pair<const char*, std::function<void(CSheepDoc&)>> cases[] = {
        {"deleted", [](CSheepDoc& d) { d.DeleteSheep(0); }},
        {"replaced", [](CSheepDoc& d) { d.ReplaceSheep(0, NewSheep(u"A")); }},
        {"the flock emptied", [](CSheepDoc& d) { d.DeleteContents(); }},
    };
    // True only when the Get throws COleDispatchException carrying RPC_E_DISCONNECTED; a Get that
    // succeeds, or fails otherwise, gives false.
    const auto disconnected = [](COleDispatchDriver& object, const char16_t* member) {
        try {
            object.Get(member);
        } catch (const COleDispatchException& e) {
            return e.m_scError == RPC_E_DISCONNECTED;
        }
        return false;
    };
    for (const auto& [name, letGo] : cases) {
        SCOPED_TRACE(name);
        // Empties the flock first, since the replaced case leaves a new A behind for the next
        // case.
        doc.DeleteContents();
        CSheep* sheep = NewSheep(u"A");
        doc.AddSheep(sheep, false);
        sheep->AddEvent(new CEvent(COleDateTime(2003, 4, 5, 0, 0, 0), 4, u"10"), false);
        COleDispatchDriver animal, events, event;
        animal.AttachDispatch(sheep->GetIDispatch(true));
        // The Events collection comes from the animal's own Get, so it is the object a script
        // would hold.
        events.AttachDispatch(animal.Get(u"Events").Detach().pdispVal);
        event.AttachDispatch(sheep->GetEventAt(0)->GetIDispatch(true));
        EXPECT_EQ(events.Get(u"Count").lVal, 1);
        auto lambing = MakeRef<CEweLambingData>();
        lambing->AddLamb(MakeRef<CLambData>(u"L1"));
        sheep->AddLambingRecord(lambing);
        sheep->AddTuppingRecord(MakeRef<CRamLambingData>());
        COleDispatchDriver lambingObject, lamb, tupping;
        lambingObject.AttachDispatch(lambing->GetIDispatch(true));
        lamb.AttachDispatch(lambing->GetLambAt(0)->GetIDispatch(true));
        tupping.AttachDispatch(sheep->GetTuppingAt(0)->GetIDispatch(true));
        // Drops the test's reference to the lambing, leaving the animal and the dispatch driver to
        // keep it.
        lambing.Reset();
        EXPECT_EQ(BstrToW(lamb.Get(u"Tattoo").bstrVal), u"L1");

        letGo(doc);
        EXPECT_TRUE(disconnected(animal, u"Tattoo"));
        EXPECT_TRUE(disconnected(events, u"Count"));
        EXPECT_TRUE(disconnected(event, u"Value"));
        EXPECT_TRUE(disconnected(lambingObject, u"Comments"));
        EXPECT_TRUE(disconnected(lamb, u"Tattoo"));
        EXPECT_TRUE(disconnected(tupping, u"DateIn"));
        // Only the replaced case leaves an animal under A, and the newcomer is expected to answer
        // normally.
        if (CSheep* now = doc.FindSheep(u"A")) {
            COleDispatchDriver replacement;
            replacement.AttachDispatch(now->GetIDispatch(true));
            EXPECT_EQ(BstrToW(replacement.Get(u"Tattoo").bstrVal), u"A");
        }
    }
}

// An import taken back files again the animals and addresses it had replaced: they, and an animal's
// lambing, answer a script as before and an address edits as before, while what the import brought
// answers disconnected.
TEST_F(SheepDocTest, AnImportTakenBackFilesWhatItReplacedAgain) {
    CSheep* kept = NewSheep(u"A");
    auto lambing = MakeRef<CEweLambingData>();
    lambing->AddLamb(MakeRef<CLambData>(u"L1"));
    kept->AddLambingRecord(lambing);
    ASSERT_GE(doc.AddSheep(kept, false), 0);
    const CRefPtr<CAddress> market = MakeRef<CLocalAddress>(u"Market");
    doc.GetStores().SetAddressAt(u"Market", market);
    // Keeps the original animal alive after ReplaceSheep lets it go, so the test can check it
    // comes back.
    const CRefPtr<CSheep> heldAnimal(kept);

    // Built before the import's changes, so it is in place to see each animal and address they
    // replace.
    CImportUndo undo(doc);
    // What an import does: the file's animal and address over the flock's, and one of its own.
    doc.ReplaceSheep(0, NewSheep(u"A"));
    doc.GetStores().SetAddressAt(u"Market", MakeRef<CLocalAddress>(u"Market"));
    CSheep* brought = NewSheep(u"B");
    ASSERT_GE(doc.AddSheep(brought, false), 0);
    const CRefPtr<CSheep> heldBrought(brought);
    // The replaced animal and address are detached while the import stands.
    ASSERT_TRUE(heldAnimal->IsDetached());
    ASSERT_TRUE(market->IsDetached());

    // Taking back restores the original objects themselves, reattached, and detaches what the
    // import added.
    undo.TakeBack();
    EXPECT_EQ(doc.FindSheep(u"A"), heldAnimal.Get());
    EXPECT_EQ(doc.LookupAddress(u"Market"), market.Get());
    for (const CCmdTarget* target : std::initializer_list<const CCmdTarget*>{
             heldAnimal.Get(), lambing.Get(), lambing->GetLambAt(0), market.Get()})
        EXPECT_FALSE(target->IsDetached());
    EXPECT_TRUE(heldBrought->IsDetached());
    // Edited as the user would: its details are kept, not refused as removed.
    CFakeAddressDialogs dialogs;
    // The fake dialog changes the telephone and accepts, as a user pressing OK would.
    dialogs.edit = [](IAddressDialogs::CDetails& d) {
        d.telephone = u"0123";
        return true;
    };
    // The edit succeeds with no message, so the restored address is not treated as removed.
    EXPECT_TRUE(doc.EditAddress(market.Get(), 0, nullptr, false));
    EXPECT_EQ(market->GetTelephone(), u"0123");
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SheepDocTest, DeletingKeepsAnEIDThatAnotherAnimalFiledSince) {
    doc.AddSheep(NewSheep(u"A", u"", u"", 9), false);
    doc.AddSheep(NewSheep(u"B"), false);
    // EID 9 is now filed under B while A still carries it; deleting A must not remove B's entry.
    doc.SetEIDTattoo(9, u"B");
    doc.DeleteSheep(0);
    WString tattoo;
    EXPECT_TRUE(doc.LookupTattooByEID(9, &tattoo));
    EXPECT_EQ(tattoo, u"B");
}

// A's EID 9 is held, so both newcomers are filed with it cleared to 0, the map keeps A, and one
// message per animal names the newcomer, the padded EID and its holder.
TEST_F(SheepDocTest, AnAnimalComingInWithAHeldEIDIsFiledWithoutItAndTheUserTold) {
    doc.AddSheep(NewSheep(u"A", u"", u"", 9), false);
    // As pasted or imported: made apart from the flock.
    CSheep* pasted = NewSheep(u"B", u"", u"", 9);
    ASSERT_GE(doc.AddSheep(pasted, false), 0);
    // As made by a dialog or a reader: in the document while its fields are set.
    auto* made = new CSheep(u"C", 0, &doc);
    made->SetElectronicID(9);
    ASSERT_GE(doc.AddSheep(made, false), 0);

    EXPECT_EQ(pasted->GetElectronicID(), 0u);
    EXPECT_EQ(made->GetElectronicID(), 0u);
    EXPECT_EQ(doc.GetEIDMap(), (std::unordered_map<uint64_t, WString>{{9, u"A"}}));
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_NE(host.Messages()[0].text.find(u"B: 0000000000000009 (A)"), WString::npos);
    EXPECT_NE(host.Messages()[1].text.find(u"C: 0000000000000009 (A)"), WString::npos);

    // Deleting the holder leaves nobody holding it; the others never did.
    doc.DeleteSheep(0);
    EXPECT_TRUE(doc.GetEIDMap().empty());
}

TEST_F(SheepDocTest, DroppedEIDsOfABatchAreToldOnce) {
    doc.AddSheep(NewSheep(u"A", u"", u"", 1), false);
    doc.AddSheep(NewSheep(u"B", u"", u"", 2), false);
    {
        // While the report exists, dropped EIDs are collected; the message is shown when it is
        // destroyed at the end of the block.
        CDroppedEIDReport report(doc);
        doc.AddSheep(NewSheep(u"C", u"", u"", 1), false);
        doc.AddSheep(NewSheep(u"D", u"", u"", 3), false);
        doc.AddSheep(NewSheep(u"E", u"", u"", 2), false);
        // The same EID twice in the batch: the first one in keeps it.
        doc.AddSheep(NewSheep(u"F", u"", u"", 3), false);
        EXPECT_TRUE(host.Messages().empty());
    }
    // One message for the whole batch, listing all three drops.
    ASSERT_EQ(host.Messages().size(), 1u);
    const WString& text = host.Messages()[0].text;
    for (const char16_t* line :
         {u"C: 0000000000000001 (A)", u"E: 0000000000000002 (B)", u"F: 0000000000000003 (D)"})
        EXPECT_NE(text.find(line), WString::npos) << WToUtf8(line);
    EXPECT_EQ(doc.GetEIDMap(), (std::unordered_map<uint64_t, WString>{{1, u"A"}, {2, u"B"}, {3, u"D"}}));
    // Nothing is told again.
    { CDroppedEIDReport report(doc); }
    EXPECT_EQ(host.Messages().size(), 1u);
}

TEST_F(SheepDocTest, DeletingOneOfTwoLoadedAnimalsWithOneEIDFilesTheOther) {
    // A file written before one EID was kept to one animal.
    std::vector<CRefPtr<CSheep>> flock;
    for (const char16_t* key : {u"A", u"B", u"C"})
        flock.push_back(CRefPtr<CSheep>::Adopt(NewSheep(key, u"", u"", 5)));
    // A loaded flock where A, B and C all carry EID 5, with no stored ear-tag index and no current
    // animal.
    doc.AttachLoadedFlock(std::move(flock), {}, -1);
    // Twice the holder of 5 is deleted; each time the map must move 5 to a remaining animal that
    // still carries it.
    for (int i = 0; i < 2; ++i) {
        WString holder;
        ASSERT_TRUE(doc.LookupTattooByEID(5, &holder));
        int index = 0;
        ASSERT_TRUE(doc.FindSheepIndex(holder, &index));
        doc.DeleteSheep(index);
        ASSERT_TRUE(doc.LookupTattooByEID(5, &holder));
        EXPECT_EQ(doc.FindSheep(holder)->GetElectronicID(), 5u);
    }
    // Deleting the last carrier leaves the map empty.
    doc.DeleteSheep(0);
    EXPECT_TRUE(doc.GetEIDMap().empty());
}

TEST_F(SheepDocTest, InsertingInFrontKeepsTheCurrentAnimalAndHistory) {
    Fill({u"C", u"E"});
    doc.SelectSheep(u"C", false, true, nullptr);
    doc.SelectSheep(u"E", false, true, nullptr);  // history: C
    // A goes in at index 0, shifting C to 1 and E to 2; the recorded entry for C moves from 0 to 1
    // and E stays current.
    doc.AddSheep(NewSheep(u"A"), false);
    EXPECT_EQ(doc.GetCurrentIndex(), 2);
    EXPECT_EQ(doc.GetCurrentSheep()->GetTattoo(), u"E");
    EXPECT_EQ(doc.GetHistory().Entries(), std::vector<int>{1});
    EXPECT_EQ(doc.GetSheepAt(1)->GetTattoo(), u"C");
    // History now holds C (1) and E (2), with A current; Back returns to E and leaves nothing
    // further back.
    doc.SelectSheep(u"A", false, true, nullptr);  // history: C, E
    doc.OnGoBack();
    EXPECT_EQ(doc.GetCurrentKey(), u"E");
    EXPECT_FALSE(doc.CanGoBack());
    doc.OnGoForward();
    EXPECT_EQ(doc.GetCurrentKey(), u"C");
    EXPECT_EQ(doc.GetCurrentIndex(), 1);

    // Adding as current records the old current animal at its shifted index.
    CSheep* b = NewSheep(u"B");
    view.hints.clear();
    // B goes in at 1, shifting C to 2 and E to 3; the current C is recorded at its new index 2,
    // giving 2, 3, 2, and one hint names B.
    EXPECT_EQ(doc.AddSheep(b, true), 1);
    EXPECT_EQ(doc.GetCurrentIndex(), 1);
    EXPECT_EQ(doc.GetHistory().Entries(), (std::vector<int>{2, 3, 2}));  // C, E, then C again
    EXPECT_EQ(view.hints, (std::vector<Hint>{{nullptr, HINT_SHEEP, b}}));
}

TEST_F(SheepDocTest, BackAndForwardFollowTheHistory) {
    Fill({u"A", u"B", u"C"});
    RecordingView other;
    doc.AddView(&other);
    // Selecting with the view as sender, so only the other view is told of each change.
    doc.SelectSheep(u"A", true, true, &view);
    doc.SelectSheep(u"B", true, true, &view);
    doc.SelectSheep(u"C", true, true, &view);
    EXPECT_EQ(doc.GetHistory().Entries(), (std::vector<int>{0, 1}));
    EXPECT_EQ(doc.GetHistory().CursorPosition(), 1);
    // The sender is not told of its own change.
    EXPECT_TRUE(view.hints.empty());
    ASSERT_EQ(other.hints.size(), 3u);
    // The third hint carries the sending view and C as the new current animal.
    EXPECT_EQ(other.hints[2], (Hint{&view, HINT_CURRENT, doc.GetSheepAt(2)}));

    EXPECT_TRUE(doc.CanGoBack());
    EXPECT_FALSE(doc.CanGoForward());
    doc.OnGoBack();
    EXPECT_EQ(doc.GetCurrentKey(), u"B");
    EXPECT_EQ(doc.GetHistory().CursorPosition(), 0);
    EXPECT_FALSE(doc.CanGoBack());
    // Back sends its hint with no sender, so the first view is told too.
    EXPECT_EQ(view.hints.back(), (Hint{nullptr, HINT_CURRENT, doc.GetSheepAt(1)}));
    // With CanGoBack false, OnGoBack leaves B current.
    doc.OnGoBack();  // disabled: nothing happens
    EXPECT_EQ(doc.GetCurrentKey(), u"B");
    doc.OnGoForward();
    EXPECT_EQ(doc.GetCurrentKey(), u"A");
    EXPECT_EQ(doc.GetHistory().CursorPosition(), 1);
    // Moving back and forward does not add entries.
    EXPECT_EQ(doc.GetHistory().Entries(), (std::vector<int>{0, 1}));  // nothing added
    // The document keeps a pointer to this view, which is destroyed at the end of the test while
    // the fixture's document lives on.
    doc.RemoveView(&other);
}

TEST_F(SheepDocTest, HistorySkipsAnimalsThatAreGone) {
    Fill({u"A", u"B", u"C", u"D"});
    doc.SelectSheep(u"A", false, true, nullptr);
    doc.SelectSheep(u"B", false, true, nullptr);
    doc.SelectSheep(u"D", false, true, nullptr);  // history: A, B; current D
    // Deleting B makes A current and records D; every entry left must still be an index inside the
    // flock.
    doc.DeleteSheep(1);                           // B goes; current becomes A, D recorded
    EXPECT_EQ(doc.GetCurrentKey(), u"A");
    for (int i : doc.GetHistory().Entries()) {
        ASSERT_GE(i, 0);
        ASSERT_LT(i, doc.GetSheepCount());
    }
    // Every step back or forward lands on an animal of the flock.
    while (doc.CanGoBack()) {
        doc.OnGoBack();
        ASSERT_NE(doc.GetCurrentSheep(), nullptr);
    }
    while (doc.CanGoForward()) {
        doc.OnGoForward();
        ASSERT_NE(doc.GetCurrentSheep(), nullptr);
    }
}

TEST_F(SheepDocTest, SelectingUnknownKeysOrIndexesOutsideTheFlock) {
    Fill({u"A", u"B"});
    doc.SelectSheep(u"B", true, true, nullptr);
    view.hints.clear();
    // An unknown key returns false, keeps B current and sends no hint.
    EXPECT_FALSE(doc.SelectSheep(u"Q", true, true, nullptr));
    EXPECT_EQ(doc.GetCurrentKey(), u"B");
    EXPECT_TRUE(view.hints.empty());

    // An index outside the flock is accepted and clears the current animal, sending one hint with
    // no object and recording B (1).
    EXPECT_TRUE(doc.SelectSheepAt(7, true, true, nullptr));
    EXPECT_EQ(doc.GetCurrentIndex(), -1);
    EXPECT_EQ(doc.GetCurrentKey(), u"");
    EXPECT_EQ(view.hints, (std::vector<Hint>{{nullptr, HINT_CURRENT, nullptr}}));
    EXPECT_EQ(doc.GetHistory().Entries(), std::vector<int>{1});
    // From no current animal nothing is recorded.
    doc.SelectSheepAt(0, false, true, nullptr);
    EXPECT_EQ(doc.GetHistory().Entries(), std::vector<int>{1});
}

// With no current animal and a flock that is not empty, both moves are enabled; at the first
// animal First is disabled, and at the last animal Last.
TEST_F(SheepDocTest, FirstAndLastEnabling) {
    EXPECT_FALSE(doc.CanGoFirst());
    EXPECT_FALSE(doc.CanGoLast());
    Fill({u"A", u"B", u"C"});
    EXPECT_TRUE(doc.CanGoFirst());  // no current animal
    EXPECT_TRUE(doc.CanGoLast());
    doc.SelectSheepAt(0, false, false, nullptr);
    EXPECT_FALSE(doc.CanGoFirst());
    EXPECT_TRUE(doc.CanGoLast());
    doc.SelectSheepAt(2, false, false, nullptr);
    EXPECT_TRUE(doc.CanGoFirst());
    EXPECT_FALSE(doc.CanGoLast());
}

TEST_F(SheepDocTest, ReplacingParameterValuesByTypeAndPosition) {
    // The test plug-in supplies the event types 30 to 33 used below.
    ASSERT_EQ(doc.GetBreedPlugIn().LoadFile(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so", true),
              BREED_LOADED);
    CSheep* sheep = NewSheep(u"A");
    doc.AddSheep(sheep, false);
    CSheep* other = NewSheep(u"B");
    doc.AddSheep(other, false);
    COleDateTime day(2003, 4, 5, 0, 0, 0);
    auto* sold = new CEvent(day, 31, u"Old Farm");                         // one address
    auto* moved = new CEvent(day, 33, u"Old Farm", u"Old Farm");           // two addresses
    auto* shown = new CEvent(day, 30, u"Old Farm", u"Keep", u"Old Farm");  // a list of addresses
    auto* scanned = new CEvent(day, 32, u"Old Farm", u"Old Farm");         // weights
    sheep->AddEvent(sold, false);
    sheep->AddEvent(moved, false);
    sheep->AddEvent(shown, false);
    other->AddEvent(scanned, false);
    std::map<WString, WString> renames{{u"Old Farm", u"New Farm"}, {u"Gone", u"Here"}};
    // Kept so the test can show that changed events get a new edited time.
    COleDateTime stamp = sold->GetEdited();
    doc.SetModifiedFlag(false);
    host.Clear();

    // Returns the number of events changed: sold and moved at position 0; shown and scanned are
    // left alone, so their types do not match this selection.
    EXPECT_EQ(doc.ReplaceParameterValues(renames, 2, 0), 2);
    EXPECT_EQ(sold->GetParameters(), std::vector<WString>{u"New Farm"});
    EXPECT_EQ(moved->GetParameters(), (std::vector<WString>{u"New Farm", u"Old Farm"}));
    EXPECT_EQ(shown->GetParameters(), (std::vector<WString>{u"Old Farm", u"Keep", u"Old Farm"}));
    EXPECT_EQ(scanned->GetParameters(), (std::vector<WString>{u"Old Farm", u"Old Farm"}));
    EXPECT_NE(sold->GetEdited().m_dt, stamp.m_dt);
    EXPECT_TRUE(doc.IsModified());
    // The progress is titled, shows the count 2 and is ended when the rename finishes.
    ASSERT_FALSE(host.Progress().empty());
    EXPECT_EQ(host.Progress().front().title, u"Updating event parameters");
    EXPECT_EQ(host.Progress().front().value, 2);
    EXPECT_EQ(host.Progress().back().kind, CScriptedHost::ProgressEvent::End);

    // Position -1 renames every matching value of the list event, shown, and still leaves moved
    // alone.
    EXPECT_EQ(doc.ReplaceParameterValues(renames, 2, -1), 2);
    EXPECT_EQ(shown->GetParameters(), (std::vector<WString>{u"New Farm", u"Keep", u"New Farm"}));
    EXPECT_EQ(moved->GetParameters(), (std::vector<WString>{u"New Farm", u"Old Farm"}));
    EXPECT_EQ(doc.ReplaceParameterValues(renames, 2, 1), 1);
    EXPECT_EQ(moved->GetParameters(), (std::vector<WString>{u"New Farm", u"New Farm"}));
    // The weights selection renames only the first value of scanned.
    EXPECT_EQ(doc.ReplaceParameterValues(renames, 1, 0), 1);  // weights
    EXPECT_EQ(scanned->GetParameters(), (std::vector<WString>{u"New Farm", u"Old Farm"}));
    // A position that no event has changes nothing and returns 0.
    EXPECT_EQ(doc.ReplaceParameterValues(renames, 2, 5), 0);

    // Inside someone else's progress: that one is neither stepped nor ended.
    ASSERT_TRUE(host.BeginProgressText(u"Loading", 10));
    host.SetProgressPos(3);
    doc.ReplaceParameterValues(renames, 2, 0);
    EXPECT_TRUE(host.IsProgressShown());
    EXPECT_EQ(host.GetProgressPos(), 3);
    host.EndProgress();
}

TEST_F(SheepDocTest, DeleteContentsEmptiesTheDocumentAndUnloadsThePlugIn) {
    ASSERT_EQ(doc.GetBreedPlugIn().LoadFile(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so", true),
              BREED_LOADED);
    doc.AddSheep(NewSheep(u"A", u"Red", u"1", 5), true);
    doc.AddSheep(NewSheep(u"B"), true);
    doc.SetAttribute(FARM_EARTAG_TEMPLATE, u"{yy}-{nnn}");
    doc.SetAttribute(FARM_BREED, u"Texel");
    EXPECT_EQ(doc.GetDocString(FARM_BREED), u"Texel");
    // Empties flock, history, EID map and ear-tag index, returns the ear-tag template to {nnn} and
    // unloads the plug-in.
    doc.DeleteContents();
    EXPECT_EQ(doc.GetSheepCount(), 0);
    EXPECT_EQ(doc.GetCurrentIndex(), -1);
    EXPECT_TRUE(doc.GetHistory().IsEmpty());
    EXPECT_TRUE(doc.GetEIDMap().empty());
    EXPECT_EQ(doc.GetEarTagIndex().GetCount(), 0);
    EXPECT_EQ(doc.GetDocString(FARM_EARTAG_TEMPLATE), u"{nnn}");
    EXPECT_FALSE(doc.GetBreedPlugIn().IsLoaded());
    // With the flock emptied, setting an empty breed reads back as empty.
    doc.SetAttribute(FARM_BREED, u"");
    EXPECT_EQ(doc.GetDocString(FARM_BREED), u"");
}

TEST_F(SheepDocTest, LoadedFlockIsFiledAndKeptInKeyOrder) {
    std::vector<CRefPtr<CSheep>> flock;
    for (auto [key, eid] :
         std::vector<std::pair<const char16_t*, uint64_t>>{{u"a1", 7}, {u"B2", 0}, {u"c3", 9}})
        flock.push_back(CRefPtr<CSheep>::Adopt(NewSheep(key, u"Red", u"5", eid)));
    auto stored =
        std::vector<CEarTagHashEntry>{{u"Red5", u"a1", 0}, {u"Red5", u"B2", 1}, {u"Red5", u"c3", 2}};
    // Stored entries already in key order are kept as given; current index 1 becomes B2 and is
    // also recorded in the history.
    doc.AttachLoadedFlock(flock, stored, 1);
    EXPECT_EQ(doc.GetCurrentKey(), u"B2");
    EXPECT_EQ(doc.GetHistory().Entries(), std::vector<int>{1});
    EXPECT_EQ(doc.GetEarTagIndex().Entries(), stored);
    EXPECT_EQ(doc.GetSheepAt(0)->GetDocument(), &doc);
    WString tattoo;
    EXPECT_TRUE(doc.LookupTattooByEID(9, &tattoo));
    EXPECT_EQ(tattoo, u"c3");

    // A stored current index outside the flock means none.
    doc.AttachLoadedFlock(flock, stored, 5);
    EXPECT_EQ(doc.GetCurrentIndex(), -1);
    EXPECT_TRUE(doc.GetHistory().IsEmpty());

    // Another program's order: re-sorted, the index rebuilt, the current animal kept.
    std::vector<CRefPtr<CSheep>> unsorted{flock[2], flock[0], flock[1]};
    // Out-of-order animals are re-sorted and the index rebuilt in place of the stored one-entry
    // index; current index 0 was c3 and follows it to 2.
    doc.AttachLoadedFlock(unsorted, {{u"Red5", u"c3", 0}}, 0);
    EXPECT_EQ(Keys(), (std::vector<WString>{u"a1", u"B2", u"c3"}));
    EXPECT_EQ(doc.GetCurrentKey(), u"c3");
    EXPECT_EQ(doc.GetCurrentIndex(), 2);
    EXPECT_EQ(RunOffsets(), (std::vector<int>{0, 1, 2}));
}

TEST_F(SheepDocTest, ShuffledStoredIndexRebuildsAsTheDocumentFilesIt) {
    // Shared tags, tags differing only in case, keys that are prefixes of others, a number without
    // a colour and animals without a tag, filed one by one in key order.
    const char16_t* colours[] = {u"Red", u"red", u"Blue", u""};
    // Sixty animals, k100 to k159, cycling through Red, red, Blue and no colour; every ninth has
    // no number and the rest take numbers 1 to 12.
    for (int i = 0; i < 60; ++i) {
        const WString key = u"k" + Utf8ToW(std::to_string(100 + i));
        const WString number = i % 9 == 0 ? WString() : Utf8ToW(std::to_string(1 + i * 7 % 12));
        ASSERT_GE(doc.AddSheep(NewSheep(key.c_str(), colours[i % 4], number.c_str()), false), 0);
    }
    const std::vector<CEarTagHashEntry> filed = doc.GetEarTagIndex().Entries();
    // The index built one animal at a time is checked for consistency before it serves as the
    // expected result.
    ASSERT_TRUE(doc.GetEarTagIndex().IsConsistent());

    std::vector<CRefPtr<CSheep>> flock;
    for (int i = 0; i < doc.GetSheepCount(); ++i) flock.emplace_back(doc.GetSheepAt(i));
    std::vector<CEarTagHashEntry> shuffled = filed;
    // A fixed seed keeps the shuffle the same on every run; the assert makes sure it really
    // changed the order.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    ASSERT_NE(shuffled, filed);

    CSheepDoc loaded;
    loaded.AttachLoadedFlock(flock, shuffled, -1);
    // Loading puts the shuffled entries back in filing order, and a full rebuild gives the same
    // entries.
    EXPECT_EQ(loaded.GetEarTagIndex().Entries(), filed);
    loaded.RebuildEarTagIndex();
    EXPECT_EQ(loaded.GetEarTagIndex().Entries(), filed);
}

TEST_F(SheepDocTest, PlugInCallsThroughTheDocument) {
    ASSERT_EQ(doc.GetBreedPlugIn().LoadFile(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so", true),
              BREED_LOADED);
    // Test hooks exported by the test plug-in: one returns the log of calls made to it, the other
    // clears it.
    auto log = reinterpret_cast<const char* (*)()>(doc.GetBreedProc("TestBreedLog"));
    auto clear = reinterpret_cast<void (*)()>(doc.GetBreedProc("TestBreedClearLog"));
    ASSERT_TRUE(log && clear);
    Fill({u"RAM1", u"EWE7"});
    // Whether an animal offers its dual interface is the animal's affair; the plug-in gets what it has.
    CRecordInterface<ISheep> probe(doc.FindSheep(u"RAM1"), IID_ISheep);
    std::string a = probe ? "A" : "null", b = probe ? "B" : "null";
    clear();
    EXPECT_EQ(doc.BuildTattoo(3, 9, u"ram1", u"EWE7"), u"LAMB3-9");
    // The log shows a first call with no buffer and size 0 and a second with a buffer of 8, the 7
    // characters of LAMB3-9 plus one; the numbers reach the plug-in as 9 then 3.
    EXPECT_EQ(std::string(log()), "BuildTattoo(" + a + "," + b + ",9,3,doc,null,0);BuildTattoo(" + a + "," +
                                      b + ",9,3,doc,buf,8);");
    // A parent that is not in the flock is passed as none.
    clear();
    EXPECT_EQ(doc.BuildTattoo(1, 2, u"NOBODY", u"EWE7"), u"LAMB1-2");
    // rfind with position 0 checks that the log starts with a call whose first parent is null.
    EXPECT_EQ(std::string(log()).rfind("BuildTattoo(null," + b + ",2,1,", 0), 0u);

    // A plug-in that counts the terminator in the size it is given still gives whole names, which
    // the exchange file's event types are written with.
    EXPECT_EQ(GetEventNameFromPlugIn(&doc, 4), u"Weighing");
    EXPECT_EQ(GetEventNameFromPlugIn(&doc, 1), u"Purchase");

    clear();
    // Only flag 7 reaches the plug-in, as the log shows; flag 2 comes back empty without a call.
    EXPECT_EQ(doc.GetNextIndex(4), 5);
    EXPECT_EQ(doc.GetBreedFlag(2, nullptr), u"");
    EXPECT_EQ(doc.GetBreedFlag(7, nullptr), u"Flag 7");
    EXPECT_EQ(std::string(log()), "GetNextIndex(doc,4);GetBreedFlag(7);");

    // After unloading, lookups find nothing and flags come back empty.
    doc.UnloadBreedPlugIn();
    EXPECT_EQ(doc.GetBreedProc("TestBreedLog"), nullptr);
    EXPECT_EQ(doc.GetBreedFlag(7, nullptr), u"");
}

// Overwriting an animal in its place leaves the document as deleting it and adding the new one
// would: flock, current animal, history, EID map, ear-tag runs and the views' hints.
TEST(SheepDocReplace, InPlaceLeavesWhatDeletingAndAddingLeave) {
    struct Case {
        const char* name;
        std::vector<const char16_t*> keys;
        std::vector<const char16_t*> visited;  // selected in turn, with history
        int index;
        const char16_t* newKey;
        uint64_t newEid;
        bool eidNotShared;
        bool ownEarTags = false;
    };
    const std::vector<Case> cases = {
        {"first, current after it", {u"A", u"B", u"C"}, {u"A", u"C", u"B"}, 0, u"a", 1, true},
        {"middle and current", {u"A", u"B", u"C", u"D"}, {u"D", u"B"}, 1, u"B", 2, true},
        {"last, nothing current", {u"A", u"B", u"C"}, {}, 2, u"C", 9, false},
        {"the only animal", {u"A"}, {u"A"}, 0, u"A", 0, true},
        {"an EID another holds", {u"A", u"B", u"C"}, {u"C"}, 1, u"B", 1, false},
        {"the shared EID of a loaded flock", {u"P", u"Q", u"R"}, {u"R"}, 0, u"P", 5, false},
        // Each its own ear tag: the one replaced keeps its entry, and another case of its tattoo
        // takes a new one.
        {"alone under its ear tag", {u"A", u"B", u"C"}, {u"A"}, 1, u"B", 2, true, true},
        {"alone under its ear tag, another case", {u"A", u"B", u"C"}, {u"A"}, 1, u"b", 2, true, true},
        // One ear tag: the last of its run stays last, one before it goes to the end.
        {"last under a shared ear tag", {u"A", u"B", u"C"}, {u"A"}, 2, u"C", 3, true},
        {"first under a shared ear tag", {u"A", u"B", u"C"}, {u"B"}, 0, u"A", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScopedScriptedHost host;
        auto fill = [&](CSheepDoc& doc, RecordingView& view) {
            // The case whose keys start with P stands for a loaded flock in which every animal
            // shares EID 5.
            const bool shared = c.keys[0] == std::u16string_view(u"P");
            std::vector<CRefPtr<CSheep>> flock;
            for (size_t i = 0; i < c.keys.size(); ++i) {
                // Each animal its own ear tag in one run, and EIDs 1, 2...; a loaded flock shares 5.
                const WString number = c.ownEarTags ? Utf8ToW(std::to_string(7 + i)) : u"7";
                // Without a shared EID, animals get 1, 2, 3 by position; ear tags are all R7
                // unless each animal gets its own number, 7 plus its index.
                CSheep* sheep = NewSheep(c.keys[i], u"R", number.c_str(), shared ? 5 : i + 1);
                flock.push_back(CRefPtr<CSheep>::Adopt(sheep));
            }
            // Attached with no stored index and no current animal; the visits then set the current
            // animal and the history.
            doc.AttachLoadedFlock(std::move(flock), {}, -1);
            for (const char16_t* key : c.visited) doc.SelectSheep(key, false, true, nullptr);
            // The view is attached after filling, so only hints from the delete-and-add or the
            // replace are compared.
            doc.AddView(&view);
        };
        // With its own ear tags the replacement takes the number of the slot it replaces, so it
        // keeps that animal's tag.
        auto replacement = [&] {
            const WString number = c.ownEarTags ? Utf8ToW(std::to_string(7 + c.index)) : u"7";
            return NewSheep(c.newKey, u"R", number.c_str(), c.newEid);
        };
        // Two identical documents: one changed by deleting and adding, the other in place.
        CSheepDoc expected, replaced;
        RecordingView expectedView, replacedView;
        fill(expected, expectedView);
        fill(replaced, replacedView);
        expected.DeleteSheep(c.index);
        ASSERT_GE(expected.AddSheep(replacement(), false), 0);
        // The final argument is the case's eidNotShared flag, passed through to ReplaceSheep as
        // given.
        replaced.ReplaceSheep(c.index, replacement(), c.eidNotShared);

        std::vector<WString> keys, keysReplaced;
        for (int i = 0; i < expected.GetSheepCount(); ++i)
            keys.push_back(expected.GetSheepAt(i)->GetTattoo());
        for (int i = 0; i < replaced.GetSheepCount(); ++i)
            keysReplaced.push_back(replaced.GetSheepAt(i)->GetTattoo());
        EXPECT_EQ(keysReplaced, keys);
        EXPECT_EQ(replaced.GetCurrentIndex(), expected.GetCurrentIndex());
        EXPECT_EQ(replaced.GetCurrentKey(), expected.GetCurrentKey());
        EXPECT_EQ(replaced.GetHistory().Entries(), expected.GetHistory().Entries());
        EXPECT_EQ(replaced.GetHistory().CursorPosition(), expected.GetHistory().CursorPosition());
        EXPECT_EQ(replaced.GetEIDMap(), expected.GetEIDMap());
        // Compares the EID the newcomer kept; where another animal holds it, both ways must clear
        // it alike.
        EXPECT_EQ(replaced.GetSheepAt(c.index)->GetElectronicID(),
                  expected.GetSheepAt(c.index)->GetElectronicID());
        const auto& tags = expected.GetEarTagIndex().Entries();
        const auto& tagsReplaced = replaced.GetEarTagIndex().Entries();
        ASSERT_EQ(tagsReplaced.size(), tags.size());
        for (size_t i = 0; i < tags.size(); ++i) {
            // Compared field by field, so a mismatch names the field that differs.
            EXPECT_EQ(tagsReplaced[i].m_strEarTag, tags[i].m_strEarTag);
            EXPECT_EQ(tagsReplaced[i].m_strTattoo, tags[i].m_strTattoo);
            EXPECT_EQ(tagsReplaced[i].m_nRunOffset, tags[i].m_nRunOffset);
        }
        EXPECT_EQ(replacedView.hints, expectedView.hints);
        EXPECT_EQ(replaced.IsModified(), expected.IsModified());
        // Both views are declared after the documents and destroyed before them, so they are
        // removed while still alive.
        replaced.RemoveView(&replacedView);
        expected.RemoveView(&expectedView);
    }
    // Another key does not take the place.
    CScopedScriptedHost host;
    CSheepDoc doc;
    doc.AddSheep(NewSheep(u"A"), false);
    CRefPtr<CSheep> other = CRefPtr<CSheep>::Adopt(NewSheep(u"B"));
    // A replacement with a different key throws, and the CRefPtr still owns the animal.
    EXPECT_THROW(doc.ReplaceSheep(0, other.Get()), std::invalid_argument);
}
