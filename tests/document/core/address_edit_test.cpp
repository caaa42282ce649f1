/*
 * Exercises address editing in the document: renaming through the details dialog, cancelling,
 * deleting by object, creating addresses with and without an address book, and editing an address
 * that leaves the flock while its dialog is open. Each test works on a fresh CSheepDoc built by
 * the fixture. The dialog is scripted through CFakeAddressDialogs and message-box answers through
 * CScopedScriptedHost. The tests then check the messages shown, where the object is filed, the
 * event parameters naming it, the hints a registered view received and the modified flag.
 */
#include <gtest/gtest.h>

#include <functional>

#include "document/core/sheep_doc.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/fake_address_dialogs.h"
#include "support/scripted_host_fixture.h"

namespace {

// Records every update the document broadcasts as a (hint, object) pair in arrival order, so a
// test can compare the whole sequence at once.
class HintView : public CDocView {
public:
    std::vector<std::pair<uint32_t, CObject*>> hints;
    void OnUpdate(CDocView*, uint32_t hint, CObject* object) override { hints.push_back({hint, object}); }
};

class AddressEditTest : public ::testing::Test {
protected:
    // Fresh runs here and again at the start of each table case, so every case gets a new
    // document, empty hint and message lists and an unmodified flag.
    void SetUp() override { Fresh(); }
    // A new document with Smith and Brown and one animal whose events name them.
    void Fresh() {
        // Reassigning the pointer replaces the previous case's document with a new one.
        pDoc = MakeRef<CSheepDoc>();
        CSheepDoc& doc = *pDoc;
        view.hints.clear();
        ASSERT_EQ(doc.GetBreedPlugIn().LoadFile(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so", true),
                  BREED_LOADED);
        doc.AddView(&view);
        auto smith = MakeRef<CLocalAddress>(u"Smith");
        smith->SetAddress(u"1 Lane");
        doc.GetStores().SetAddressAt(u"Smith", smith);
        doc.GetStores().SetAddressAt(u"Brown", MakeRef<CLocalAddress>(u"Brown"));
        auto* sheep = new CSheep(u"A1", 0, nullptr);
        doc.AddSheep(sheep, false);
        const COleDateTime day(2003, 4, 5, 0, 0, 0);
        // The sold event names Smith once and the shown event names Smith twice, so carrying a
        // rename of Smith into the events makes three replacements, the count the rename test
        // checks.
        sold = new CEvent(day, 31, u"Smith");                       // one address
        shown = new CEvent(day, 30, u"Smith", u"Brown", u"Smith");  // a list of addresses
        sheep->AddEvent(sold, false);
        sheep->AddEvent(shown, false);
        // Cleared a second time after setup so that hints raised while filing addresses and events
        // do not count toward what a test expects.
        view.hints.clear();
        host.Clear();
        // Reset last so the only modification a test can observe is the one made by its own edit.
        doc.SetModifiedFlag(false);
    }

    CScopedScriptedHost host;
    CFakeAddressDialogs dialogs;
    CRefPtr<CSheepDoc> pDoc;
    HintView view;
    CEvent* sold = nullptr;
    CEvent* shown = nullptr;
};

}  // namespace

TEST_F(AddressEditTest, RenameIsCarriedIntoTheEventsOnlyWhenTheUserSaysSo) {
    struct Case {
        const char* name;
        const char16_t* newName;
        int answer;  // to 55; 0: not asked
        std::vector<unsigned> messages;
        const char16_t* key;  // where Smith's object is filed afterwards
        const char16_t* inEvents;
    } cases[] = {
        {"yes", u"Smith J", IDYES, {55, 56}, u"Smith J", u"Smith J"},
        {"no", u"Smith J", IDNO, {55}, u"Smith", u"Smith"},
        // Brown is not dropped to make room.
        {"yes, name of another address", u"Brown", IDYES, {55, 54}, u"Smith", u"Smith"},
        {"name unchanged", u"Smith", 0, {}, u"Smith", u"Smith"},
    };
    for (const Case& c : cases) {
        Fresh();
        CSheepDoc& doc = *pDoc;
        CAddress* smith = doc.LookupAddress(u"Smith");
        CAddress* brown = doc.LookupAddress(u"Brown");
        // The callback sets the new display name and a telephone number; the telephone is expected
        // to be written in every case, even when carrying the rename into the events is refused.
        dialogs.edit = [&](IAddressDialogs::CDetails& d) {
            d.displayName = c.newName;
            d.telephone = u"0123";
            return true;
        };
        // Only cases that expect question 55 queue an answer; in the unchanged-name case nothing
        // is asked, so the message list must stay empty.
        if (c.answer) host.Reply(55, c.answer);
        EXPECT_TRUE(doc.EditAddress(smith, 9, nullptr, true)) << c.name;
        EXPECT_EQ(host.MessageIds(), c.messages) << c.name;
        WString key;
        ASSERT_TRUE(doc.FindAddressKey(smith, &key)) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
        // Brown's entry must still be the same object, including when Smith is renamed to Brown
        // and message 54 follows instead of 56.
        EXPECT_EQ(doc.LookupAddress(u"Brown"), brown) << c.name;
        EXPECT_EQ(smith->GetTelephone(), u"0123") << c.name;
        EXPECT_EQ(sold->GetParameters().at(0), c.inEvents) << c.name;
        EXPECT_EQ(shown->GetParameters(), (std::vector<WString>{c.inEvents, u"Brown", c.inEvents})) << c.name;
        // The replacement count is checked only when the rename went through: one in the sold
        // event plus two in the shown event gives 3.
        if (c.answer == IDYES && c.messages.back() == 56) {
            EXPECT_EQ(host.Messages().back().text, u"3 replacements were made");
        }
        // Exactly one hint, 32 with Smith's object, is expected whatever the answer, and the
        // document is always marked modified since the telephone changed.
        EXPECT_EQ(view.hints, (std::vector<std::pair<uint32_t, CObject*>>{{32, smith}})) << c.name;
        EXPECT_TRUE(doc.IsModified()) << c.name;
    }
}

TEST_F(AddressEditTest, CancelChangesNothingAndDeleteActsOnTheObject) {
    CSheepDoc& doc = *pDoc;
    CAddress* smith = doc.LookupAddress(u"Smith");
    // With no edit callback set yet the dialog does not confirm: EditAddress returns false, shows
    // no message and sends no hint.
    EXPECT_FALSE(doc.EditAddress(smith, 0, nullptr, true));
    EXPECT_TRUE(host.MessageIds().empty());
    EXPECT_TRUE(view.hints.empty());

    // Renamed without carrying it over: its display name is now another address's key.
    dialogs.edit = [](IAddressDialogs::CDetails& d) {
        d.displayName = u"Brown";
        return true;
    };
    // Answering no keeps the object filed under Smith while its display name becomes Brown.
    host.Reply(55, IDNO);
    ASSERT_TRUE(doc.EditAddress(smith, 0, nullptr, true));
    EXPECT_EQ(smith->GetDisplayName(), u"Brown");
    CAddress* brown = doc.LookupAddress(u"Brown");
    // Deletion goes by object, not by display name, so the Smith key disappears while Brown's
    // entry stays the same object; the second delete finds the object no longer filed and returns
    // false.
    EXPECT_TRUE(doc.DeleteAddressObject(smith));
    EXPECT_EQ(doc.LookupAddress(u"Smith"), nullptr);
    EXPECT_EQ(doc.LookupAddress(u"Brown"), brown);
    EXPECT_FALSE(doc.DeleteAddressObject(smith));
}

TEST_F(AddressEditTest, NewAddressAsksItsKindOnlyWithAnAddressBook) {
    CSheepDoc& doc = *pDoc;
    dialogs.edit = [](IAddressDialogs::CDetails& d) {
        d.displayName = u"Vet";
        d.postal = u"Surgery";
        return true;
    };
    // Without an address book no kind question is asked; the dialog opens as a new entry, the
    // result is filed under its display name, and the view passed as sender gets no hint.
    CAddress* vet = doc.NewAddress(3, &view);
    ASSERT_NE(vet, nullptr);
    EXPECT_EQ(dialogs.typeQuestions, 0);
    EXPECT_EQ(doc.LookupAddress(u"Vet"), vet);
    EXPECT_TRUE(dialogs.calls.back().isNew);
    EXPECT_TRUE(view.hints.empty());  // the sender is not told

    // SelectEntry answers 2 until choose is set, then fills in entry ID 1, 2, 3 with the name
    // Jones and answers 1.
    class Book : public IAddressBook {
    public:
        OpenResult OpenEntry(const std::vector<uint8_t>&, std::unique_ptr<IAddressBookEntry>*) override {
            return notOpened;
        }
        int SelectEntry(long, std::vector<uint8_t>* id, WString* name) override {
            if (!choose) return 2;
            *id = {1, 2, 3};
            *name = u"Jones";
            return 1;
        }
        bool choose = false;
    } book;
    IAddressBook* previous = SetAddressBook(&book);
    // A typeAnswer of -1 cancels the kind question itself; 1 goes on to the book's selection,
    // which this book cancels until choose is set.
    dialogs.typeAnswer = -1;
    EXPECT_EQ(doc.NewAddress(3, nullptr), nullptr);
    dialogs.typeAnswer = 1;
    EXPECT_EQ(doc.NewAddress(3, nullptr), nullptr);  // the book's selection cancelled
    book.choose = true;
    CAddress* jones = doc.NewAddress(3, nullptr);
    ASSERT_NE(jones, nullptr);
    EXPECT_EQ(jones->GetType(), CAddress::typeMAPI);
    EXPECT_EQ(static_cast<CMAPIAddress*>(jones)->GetEntryID(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(doc.LookupAddress(u"Jones"), jones);
    // The kind question is asked once on each of the three calls made with the book, hence 3; with
    // no sender, hint 40 with the new entry reaches the view.
    EXPECT_EQ(dialogs.typeQuestions, 3);
    EXPECT_EQ(view.hints, (std::vector<std::pair<uint32_t, CObject*>>{{40, jones}}));
    // Restores the book that SetAddressBook returned so later tests see the previous one.
    SetAddressBook(previous);
}

// Whatever takes the address out of the flock while its details are up (a script's delete, another
// address filed over it, the flock emptied), OK writes nothing into it and says so, and no window is
// told of an edit: for our own addresses and for the book's entries.
TEST_F(AddressEditTest, AnAddressThatLeftTheFlockWhileEditedIsNotWritten) {
    // Each case takes Smith out of the document in a different way while its dialog is open.
    const std::pair<const char*, std::function<void(CSheepDoc&)>> cases[] = {
        {"deleted", [](CSheepDoc& doc) { EXPECT_TRUE(doc.GetStores().DeleteAddress(u"Smith")); }},
        {"another filed over it",
         [](CSheepDoc& doc) { doc.GetStores().SetAddressAt(u"Smith", MakeRef<CLocalAddress>(u"Smith")); }},
        {"the flock emptied", [](CSheepDoc& doc) { doc.DeleteContents(); }},
    };
    // The book's details dialog, which ends with OK.
    class Book : public IAddressBook {
    public:
        OpenResult OpenEntry(const std::vector<uint8_t>&, std::unique_ptr<IAddressBookEntry>*) override {
            return notOpened;
        }
        // Runs the case's removal while the book's dialog is up and then answers 1.
        int ShowDetails(long, const std::vector<uint8_t>&) override {
            shown();
            return 1;
        }
        std::function<void()> shown;
    } book;
    IAddressBook* previous = SetAddressBook(&book);
    for (const bool inBook : {false, true}) {
        for (const auto& [name, removal] : cases) {
            SCOPED_TRACE(testing::Message() << name << (inBook ? ", a book's entry" : ", our own address"));
            Fresh();
            CSheepDoc& doc = *pDoc;
            if (inBook) {
                // For the book case Smith is replaced by a book entry with entry ID 7, and hints
                // and the modified flag are reset again so this swap does not count.
                auto entry = MakeRef<CMAPIAddress>(u"Smith");
                entry->SetEntryID({7});
                doc.GetStores().SetAddressAt(u"Smith", entry);
                view.hints.clear();
                doc.SetModifiedFlag(false);
            }
            // Holding a reference keeps the object alive after the stores drop it, so its fields
            // can still be read afterwards.
            const CRefPtr<CAddress> watched(doc.LookupAddress(u"Smith"));
            // Init-capture copies the removal into each lambda, since structured bindings cannot
            // be captured by lambdas before C++20.
            book.shown = [&, removal = removal] { removal(doc); };
            dialogs.edit = [&, removal = removal](IAddressDialogs::CDetails& d) {
                removal(doc);
                d.displayName = u"Smith J";
                d.telephone = u"0123";
                return true;
            };
            EXPECT_FALSE(doc.EditAddress(watched.Get(), 0, nullptr, true));
            ASSERT_EQ(host.Messages().size(), 1u);
            EXPECT_EQ(host.Messages().front().text,
                      u"This address was removed while it was being edited. The changes were not saved.");
            EXPECT_EQ(watched->GetDisplayName(), u"Smith");
            // The telephone is checked only for our own addresses, whose dialog callback is the
            // one that writes it.
            if (!inBook) {
                EXPECT_EQ(watched->GetTelephone(), u"");
            }
            EXPECT_TRUE(view.hints.empty());
        }
    }
    SetAddressBook(previous);
}
