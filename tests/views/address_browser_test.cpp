/*
 * Tests the address browser view inside a running shell. The fixture opens an untitled document
 * with three addresses, Smith, Brown and the lowercase abbot, and two animals, A1 and B2, switches
 * the frame to the address browser, and keeps that view and its list control. Helpers read a
 * column's texts, select rows by name, work out the point a drop reports for a row and drop a
 * clipboard block of animals there. host records each message box and gives the scripted reply
 * queued for its id, and ModalScript answers each modal dialog with a lambda. The tests cover
 * listing and refresh hints, sorting, delete questions, a refused rename, a script's changes,
 * editing an address that disappears meanwhile, and drops of animals.
 */
#include "views/address_browser.h"

#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <functional>

#include "document/breeding/ui/multi_event_pages.h"
#include "document/breeding/ui/new_event_dlg.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/address_dialogs.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "records/addresses_collection.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/fake_address_dialogs.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/record_paste.h"
#include "views/sheep_document.h"

namespace {

class AddressBrowserTest : public ShellTest {
protected:
    // Brown gets telephone 222 and the others 111, which the telephone sort relies on. Pump lets
    // the view build before it is searched for among the document's views, and host.Clear drops
    // any message left over from setup.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
        ASSERT_NE(doc, nullptr);
        for (const char16_t* name : {u"Smith", u"Brown", u"abbot"}) {
            auto address = MakeRef<CLocalAddress>(name);
            address->SetAddress(WString(name) + u" Farm\r\nTown");
            address->SetTelephone(name == WString(u"Brown") ? u"222" : u"111");
            core().GetStores().SetAddressAt(name, address);
        }
        for (const char16_t* tattoo : {u"A1", u"B2"})
            ASSERT_GE(core().AddSheep(new CSheep(tattoo, 0, &core()), false), 0);
        ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CAddressBrowserView)));
        Pump();
        for (wxView* v : doc->GetViewsVector())
            if (auto* browser = dynamic_cast<CAddressBrowserView*>(v)) view = browser;
        ASSERT_NE(view, nullptr);
        list = view->GetList();
        host.Clear();
    }

    void TearDown() override {
        // Clears the modified flag on every open document before the shell's teardown, so the
        // changes the tests made are not treated as unsaved.
        for (wxObject* open : App().GetDocManager()->GetDocuments())
            static_cast<wxDocument*>(open)->Modify(false);
        ShellTest::TearDown();
    }

    CSheepDoc& core() { return doc->GetCore(); }

    std::vector<WString> Column(int column) {
        std::vector<WString> texts;
        // Returns the texts of one column in the order the rows are shown.
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(FromWx(list->GetItemText(row, column)));
        return texts;
    }
    long RowOf(const WString& name) {
        // Matches the name column exactly, with case, and returns -1 when no row matches.
        for (long row = 0; row < list->GetItemCount(); ++row)
            if (FromWx(list->GetItemText(row, 0)) == name) return row;
        return -1;
    }
    void Select(const std::vector<const char16_t*>& names) {
        // Clears every selection first, so only the named rows end up selected.
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (const char16_t* name : names)
            list->SetItemState(RowOf(name), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // The centre of a row where a drop reports it: in the rows' window, below the header.
    wxPoint PointOf(long row) {
        // GetItemRect is relative to the list, while a drop reports points in the window that
        // holds the drop target. That child's position is subtracted, staying (0,0) when the list
        // holds the target itself, and half the row is added: a rect at (0,40) of 200×20 with rows
        // at (0,24) gives (100,26).
        wxRect rect;
        list->GetItemRect(row, rect);
        // The rows' window holds the drop target (the list itself on a native list).
        wxPoint rows(0, 0);
        for (wxWindow* child : list->GetChildren())
            if (child->GetDropTarget() == view->GetDropTarget()) rows = child->GetPosition();
        return rect.GetPosition() - rows + wxSize(rect.width / 2, rect.height / 2);
    }

    // Drops a clipboard block of these animals on the row.
    wxDragResult DropOn(long row, std::vector<const char16_t*> tattoos) {
        // The CRefPtrs in animals keep each sheep alive while raw holds bare pointers to them for
        // BuildSheepBlock.
        std::vector<CRefPtr<CSheep>> animals;
        std::vector<CSheep*> raw;
        for (const char16_t* tattoo : tattoos) {
            animals.push_back(MakeRef<CSheep>(tattoo, 0, nullptr));
            raw.push_back(animals.back().Get());
        }
        const std::vector<uint8_t> block = BuildSheepBlock(u"Other Flock", raw);
        wxCustomDataObject data(GetClipboardDataFormat(GetSheepClipboardFormat()));
        data.SetData(block.size(), block.data());
        const wxPoint point = PointOf(row);
        // OnDragOver comes first so that the view records the row under the point before the data
        // is dropped.
        view->GetDropTarget()->OnDragOver(point.x, point.y, wxDragCopy);
        return view->GetDropTarget()->DropDataObject(point.x, point.y, data);
    }

    CSheepDocument* doc = nullptr;
    CAddressBrowserView* view = nullptr;
    wxListCtrl* list = nullptr;
};

}  // namespace

TEST_F(AddressBrowserTest, ListsEachAddressOnceAndRefillsOnAddressHints) {
    EXPECT_EQ(FromWx(view->GetFrame()->GetLabel()),
              FromWx(doc->GetUserReadableName()) + u" : Address Browser View");
    ASSERT_EQ(list->GetColumnCount(), 6);
    wxListItem header;
    header.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(3, header);
    EXPECT_EQ(header.GetText(), "E-Mail");
    // Names sort by character code, so the capitals come first and abbot comes last. The address's
    // CR LF is shown as ", ".
    EXPECT_EQ(Column(0), (std::vector<WString>{u"Brown", u"Smith", u"abbot"}));
    EXPECT_EQ(Column(1)[0], u"Brown Farm, Town");
    core().UpdateAllViews(nullptr, HINT_REFRESH_ALL);
    // Two full refreshes must not add rows twice.
    core().UpdateAllViews(nullptr, HINT_REFRESH_ALL);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetColumnCount(), 6);

    core().GetStores().SetAddressAt(u"Vet", MakeRef<CLocalAddress>(u"Vet"));
    // Sheep hints leave the list alone, so the Vet added above appears only after
    // HINT_ADDRESS_RELOADED.
    for (uint32_t ignored : {HINT_SHEEP_SET, HINT_SHEEP, HINT_CURRENT})
        core().UpdateAllViews(nullptr, ignored);
    EXPECT_EQ(list->GetItemCount(), 3);
    core().UpdateAllViews(nullptr, HINT_ADDRESS_RELOADED);
    EXPECT_EQ(list->GetItemCount(), 4);
}

TEST_F(AddressBrowserTest, HeaderClicksSortByTheShownTextWithRegardToCase) {
    view->OnHeaderClick(4);  // telephone
    // Sorted on telephone: Smith and abbot (111) come before Brown (222).
    EXPECT_EQ(Column(0), (std::vector<WString>{u"Smith", u"abbot", u"Brown"}));
    view->OnHeaderClick(0);
    EXPECT_TRUE(view->IsSortAscending());
    EXPECT_EQ(Column(0), (std::vector<WString>{u"Brown", u"Smith", u"abbot"}));  // by character code
    // A second click on the same column reverses the order.
    view->OnHeaderClick(0);
    EXPECT_FALSE(view->IsSortAscending());
    EXPECT_EQ(Column(0), (std::vector<WString>{u"abbot", u"Smith", u"Brown"}));
}

TEST_F(AddressBrowserTest, DeleteAsksOnceForSeveralAndByNameForOne) {
    struct Case {
        const char* name;
        std::vector<const char16_t*> selected;
        unsigned question;
        int answer;
        std::vector<WString> left;
    } cases[] = {
        {"three, yes", {u"Smith", u"Brown", u"abbot"}, 1036, IDYES, {}},
        {"two, no", {u"Smith", u"abbot"}, 1036, IDNO, {u"Brown", u"Smith", u"abbot"}},
        {"one, no", {u"Brown"}, 1045, IDNO, {u"Brown", u"Smith", u"abbot"}},
        {"one, yes", {u"Brown"}, 1045, IDYES, {u"Smith", u"abbot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the three addresses.
        for (const char16_t* name : {u"Smith", u"Brown", u"abbot"})
            if (!core().LookupAddress(name))
                core().GetStores().SetAddressAt(name, MakeRef<CLocalAddress>(name));
        // The remaining cases each start again from the three addresses, with host's earlier
        // messages cleared.
        core().UpdateAllViews(nullptr, HINT_ADDRESS);
        host.Clear();
        Select(c.selected);
        // The reply is queued before OnDelete, because the question comes up during the call.
        host.Reply(c.question, c.answer);
        view->OnDelete();
        ASSERT_EQ(host.MessageIds(), std::vector<unsigned>{c.question});
        // A single address is asked about by name with question 1045 and help id 0x30415; several
        // are asked about once with 1036 as both id and help id.
        if (c.question == 1045) {
            EXPECT_EQ(host.Messages()[0].text, u"Are you sure you want to delete the address for Brown?");
            EXPECT_EQ(host.Messages()[0].helpId, 0x30415u);
        } else {
            EXPECT_EQ(host.Messages()[0].helpId, 1036u);
        }
        // The list and the document's store must both hold exactly the addresses left.
        EXPECT_EQ(Column(0), c.left);
        std::vector<WString> keys;
        for (const auto& [key, address] : core().GetStores().Addresses()) keys.push_back(key);
        EXPECT_EQ(keys, c.left);
    }
}

TEST_F(AddressBrowserTest, RenameAnsweredNoKeepsTheKeyAndDeleteStillFindsTheAddress) {
    CFakeAddressDialogs dialogs;
    // The edit dialog renames Smith to Brown, a key already in use; question 55 is answered No.
    dialogs.edit = [](IAddressDialogs::CDetails& d) {
        d.displayName = u"Brown";  // another address's key
        return true;
    };
    CAddress* smith = core().LookupAddress(u"Smith");
    host.Reply(55, IDNO);
    Select({u"Smith"});
    view->OnProperties();
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{55});
    // The key stays Smith and still holds the same object.
    EXPECT_EQ(core().LookupAddress(u"Smith"), smith);
    // Both rows now read "Brown"; deleting the second deletes Smith's object, not Brown's.
    EXPECT_EQ(Column(0), (std::vector<WString>{u"Brown", u"Brown", u"abbot"}));
    CAddress* brown = core().LookupAddress(u"Brown");
    // Rows are picked by the object behind them, since both show "Brown" and RowOf would find
    // Brown's row first.
    for (long row = 0; row < list->GetItemCount(); ++row)
        list->SetItemState(row, CvlAddressAt(list, row) == smith ? wxLIST_STATE_SELECTED : 0,
                           wxLIST_STATE_SELECTED);
    host.Reply(1045, IDYES);
    view->OnDelete();
    // Only Smith's object leaves the store; Brown's remains under its key.
    EXPECT_EQ(core().LookupAddress(u"Smith"), nullptr);
    EXPECT_EQ(core().LookupAddress(u"Brown"), brown);
    EXPECT_EQ(list->GetItemCount(), 2);
}

// Address Details over a row whose address leaves the flock while it is up (a script's
// Addresses.Delete, another address filed under its name): OK writes nothing into it and says so.
// A script's Addresses.Add and Delete show in the view at once, as the user's own do.
TEST_F(AddressBrowserTest, FollowsAScriptsAddAndDelete) {
    CAddresses* addresses = core().GetAddressesObject();
    ASSERT_NE(addresses, nullptr);
    // Adopt takes over the reference AddAddress returns. The new Vet shows at once, between Smith
    // and abbot in character-code order.
    CRefPtr<CAddress>::Adopt(addresses->AddAddress(u"Vet", CAddress::typeLocal));
    EXPECT_EQ(Column(0), (std::vector<WString>{u"Brown", u"Smith", u"Vet", u"abbot"}));
    addresses->Delete(COleVariant(u"Smith"));
    EXPECT_EQ(Column(0), (std::vector<WString>{u"Brown", u"Vet", u"abbot"}));
}

TEST_F(AddressBrowserTest, DetailsOverAnAddressThatGoesMeanwhileWriteNothing) {
    // Each case takes Smith away during the dialog, either by deleting the key or by filing a new
    // object under the same name.
    const std::pair<const char*, std::function<void(CSheepDoc&)>> removals[] = {
        {"deleted", [](CSheepDoc& c) { EXPECT_TRUE(c.GetStores().DeleteAddress(u"Smith")); }},
        {"filed over",
         [](CSheepDoc& c) { c.GetStores().SetAddressAt(u"Smith", MakeRef<CLocalAddress>(u"Smith")); }},
    };
    for (const auto& [name, removal] : removals) {
        SCOPED_TRACE(name);
        // A fresh Smith is filed and the view reloaded at the start of each case, so the second
        // case starts from a Smith that is in the list.
        auto smith = MakeRef<CLocalAddress>(u"Smith");
        smith->SetAddress(u"Smith Farm");
        smith->SetTelephone(u"111");
        core().GetStores().SetAddressAt(u"Smith", smith);
        core().UpdateAllViews(nullptr, HINT_ADDRESS_RELOADED);
        Pump();
        Select({u"Smith"});
        bool shown = false;
        {
            // Runs while the dialog is up: removes Smith, types a new telephone and presses OK.
            // removal is copied into the lambda, because structured bindings cannot be captured by
            // reference here.
            ModalScript script({[&, removal = removal](wxDialog& dialog) {
                shown = true;
                removal(core());
                auto* phone = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_ADDRESS_TELEPHONE));
                EXPECT_NE(phone, nullptr);
                if (phone) phone->ChangeValue("999");
                dynamic_cast<CCvlPropertySheet&>(dialog).PressOk();
                return int(wxID_OK);
            }});
            view->OnProperties();
            Pump();
        }
        EXPECT_TRUE(shown);
        // The edited object keeps its old telephone, and one message explains that the changes
        // were not saved.
        EXPECT_EQ(smith->GetTelephone(), u"111");
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages().front().text,
                  u"This address was removed while it was being edited. The changes were not saved.");
        host.Clear();
    }
}

TEST_F(AddressBrowserTest, DroppedAnimalsRecordEventsOnTheRowsAddress) {
    std::vector<std::pair<WString, WString>> single;  // animal, address key
    std::vector<std::vector<WString>> several;
    // The first action handles one animal and returns the event to record for it; the second
    // receives the tattoos of several.
    view->SetDropActions({[&](CSheep* sheep, const WString& key) {
                              single.push_back({sheep->GetTattoo(), key});
                              return CRefPtr<CEvent>::Adopt(
                                  new CEvent(COleDateTime(2004, 5, 6, 0, 0, 0), 0, key.c_str()));
                          },
                          [&](const std::vector<WString>& tattoos) { several.push_back(tattoos); }});
    auto blockOf = [](std::vector<const char16_t*> tattoos) {
        std::vector<CRefPtr<CSheep>> animals;
        std::vector<CSheep*> raw;
        for (const char16_t* tattoo : tattoos) {
            animals.push_back(MakeRef<CSheep>(tattoo, 0, nullptr));
            raw.push_back(animals.back().Get());
        }
        return BuildSheepBlock(u"Other Flock", raw);
    };
    CAddressDropTarget* target = view->GetDropTarget();
    ASSERT_NE(target, nullptr);
    const long smithRow = RowOf(u"Smith");
    const wxPoint point = PointOf(smithRow);
    auto drop = [&](const std::vector<uint8_t>& block) {
        wxCustomDataObject data(GetClipboardDataFormat(GetSheepClipboardFormat()));
        data.SetData(block.size(), block.data());
        // Over a row the drag is offered as a link, and the view marks that row as the drop row.
        EXPECT_EQ(target->OnDragOver(point.x, point.y, wxDragCopy), wxDragLink);
        EXPECT_EQ(view->GetDropRow(), smithRow);
        return target->DropDataObject(point.x, point.y, data);
    };

    // One animal that this flock has: the event names the address and the animal gets it.
    EXPECT_EQ(drop(blockOf({u"a1"})), wxDragLink);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], (std::pair<WString, WString>{u"A1", u"Smith"}));
    EXPECT_EQ(core().FindSheep(u"A1")->GetEventCount(), 1);
    // After the drop the view clears its drop row to -1.
    EXPECT_EQ(view->GetDropRow(), -1);
    // One this flock does not have: 51, no event.
    drop(blockOf({u"Z9"}));
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{51});
    EXPECT_EQ(single.size(), 1u);
    // Several: the wizard on all their tattoos.
    drop(blockOf({u"A1", u"B2", u"Z9"}));
    ASSERT_EQ(several.size(), 1u);
    EXPECT_EQ(several[0], (std::vector<WString>{u"A1", u"B2", u"Z9"}));
    // A damaged block records nothing.
    std::vector<uint8_t> damaged = blockOf({u"A1"});
    // Cutting the block in half leaves data that cannot be read; one message is shown and no event
    // is added.
    damaged.resize(damaged.size() / 2);
    host.Clear();
    drop(damaged);
    EXPECT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(single.size(), 1u);
    EXPECT_EQ(core().FindSheep(u"A1")->GetEventCount(), 1);

    // Outside the rows nothing is offered.
    EXPECT_EQ(target->OnDragOver(5, list->GetClientSize().y - 2, wxDragCopy), wxDragNone);
}

#ifdef CVL_GENERAL_BREED
TEST_F(AddressBrowserTest, ADropRunsTheEventDialogOrTheWizardForAddressEvents) {
    constexpr const char16_t* kBreed = u"General Sheep";
    // Registers the shipped breed and makes it the farm's breed, so that the real dialogs run
    // instead of the test's drop actions.
    CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", kBreed, Utf8ToW(CVL_GENERAL_BREED));
    core().SetAttribute(FARM_BREED, kBreed);
    ASSERT_EQ(core().LoadBreedPlugIn(kBreed, true), BREED_LOADED);
    const long smithRow = RowOf(u"Smith");

    // One animal: the New Event dialog, preset to event 2 with the address as its first parameter;
    // its event is the animal's.
    {
        // Dropping one animal opens New Event preset to code 2 with the row's name in the first
        // parameter; pressing OK records that event on the animal.
        ModalScript script({[](wxDialog& dialog) {
            auto& events = dynamic_cast<CNewEventDlg&>(dialog);
            EXPECT_EQ(events.GetModel().GetCode(), 2u);
            EXPECT_EQ(events.GetParameterEdit(0)->GetValue(), "Smith");
            events.PressOk();
            return events.GetReturnCode() == wxID_OK ? int(wxID_OK) : int(wxID_CANCEL);
        }});
        EXPECT_EQ(DropOn(smithRow, {u"A1"}), wxDragLink);
        Pump();
    }
    CSheep* a1 = core().FindSheep(u"A1");
    ASSERT_EQ(a1->GetEventCount(), 1);
    EXPECT_EQ(a1->GetEventAt(0)->GetCode(), 2u);
    EXPECT_EQ(a1->GetEventAt(0)->GetParameter(0), u"Smith");

    // Cancelled: nothing added.
    {
        // Cancelling the dialog records nothing on B2.
        ModalScript script({[](wxDialog&) { return int(wxID_CANCEL); }});
        DropOn(smithRow, {u"B2"});
        Pump();
    }
    EXPECT_EQ(core().FindSheep(u"B2")->GetEventCount(), 0);

    // Several: the wizard lists only the events whose first parameter is an address.
    {
        ModalScript script({[](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            // Two Next presses reach the page that chooses an event; code 1 can be chosen there,
            // while code 12 cannot, because its first parameter is not an address.
            sheet.PressNext();
            sheet.PressNext();
            auto* choose = dynamic_cast<CMultiEventWizard2Wnd*>(sheet.GetFlow().GetActivePage());
            EXPECT_NE(choose, nullptr);
            if (choose) {
                EXPECT_TRUE(choose->ChooseCode(1)) << "bought from an address";
                EXPECT_FALSE(choose->ChooseCode(12)) << "a dosing names no address";
            }
            sheet.PressCancel();
            return int(wxID_CANCEL);
        }});
        DropOn(smithRow, {u"A1", u"B2"});
        Pump();
    }
    EXPECT_EQ(core().FindSheep(u"A1")->GetEventCount(), 1);
    EXPECT_EQ(core().FindSheep(u"B2")->GetEventCount(), 0);
}
#endif
