// The record view's History page and the New Event dialog in the running program.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "document/breeding/ui/multi_event_pages.h"
#include "document/breeding/ui/new_event_dlg.h"
#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/address_dialogs.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "records/address.h"
#include "records/app_services.h"
#include "records/criteria.h"
#include "records/event.h"
#include "records/sheep.h"
#include "shell/main_menus.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/event_list_box.h"
#include "views/flock_view.h"
#include "views/record_pages.h"
#include "views/record_view.h"
#include "views/sheep_document.h"

namespace {

// Breed name registered in settings during set-up and made the farm's breed, so the breed plug-in
// loads.
constexpr const char16_t* kBreed = u"General Sheep";

// Midnight on the given day of March 2024, the date of every event the tests give.
COleDateTime March(int day) {
    return COleDateTime(2024, 3, day, 0, 0, 0);
}

// Runs the record view on a new document of three ewes. A100 carries a dosing on 1 March and a
// shearing on 5 March, and set-up leaves A100 current with its History page active.
class HistoryPageTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        // Settings are written before the document is made: pounds as the unit, and Sort Order 1,
        // under which the page lists newest events first.
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", kBreed, Utf8ToW(CVL_GENERAL_BREED));
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
        CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Sort Order", 1);
        doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
        ASSERT_NE(doc, nullptr);
        core().SetAttribute(FARM_BREED, kBreed);
        ASSERT_EQ(core().LoadBreedPlugIn(kBreed, true), BREED_LOADED);
        view = dynamic_cast<CSheepView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        for (const char16_t* tattoo : {u"A100", u"B200", u"C300"})
            ASSERT_GE(core().AddSheep(new CSheep(tattoo, SEX_EWE, &core()), false), 0);
        Give(u"A100", 1, 12, u"Wormer", u"10ml");  // Dosed
        Give(u"A100", 5, 14);                      // Shorn
        // Clearing the modified flag after the set-up edits lets tests detect any change they
        // cause.
        core().SetModifiedFlag(false);
        core().SelectSheepAt(0, true, false, nullptr);
        Pump();
        // Activating the page and calling OnPageActivated loads A100's events into the list.
        ASSERT_TRUE(view->ActivatePage(PAGE_HISTORY));
        page()->OnPageActivated();
        Pump();
    }
    void TearDown() override {
        // Every open document is marked unmodified before the base teardown, so no test edit is
        // left pending there.
        for (wxObject* open : App().GetDocManager()->GetDocuments())
            static_cast<wxDocument*>(open)->Modify(false);
        ShellTest::TearDown();
    }
    void Give(const char16_t* tattoo, int day, uint32_t code, const char16_t* p1 = nullptr,
              const char16_t* p2 = nullptr) {
        // Adds the event straight to the animal, bypassing the History page, with up to two
        // parameters.
        core().FindSheep(tattoo)->AddEvent(new CEvent(March(day), code, p1, p2), false);
    }
    CSheepDoc& core() { return doc->GetCore(); }
    CSheepViewEventTab* page() { return static_cast<CSheepViewEventTab*>(view->GetPage(PAGE_HISTORY)); }
    CEventListBox* list() { return page()->GetEventList(); }
    // Event codes in the animal's stored order, which the tests show to be oldest first.
    std::vector<uint32_t> Codes(const CSheep* sheep) {
        std::vector<uint32_t> codes;
        for (int i = 0; i < sheep->GetEventCount(); ++i) codes.push_back(sheep->GetEventAt(i)->GetCode());
        return codes;
    }
    // Codes as the page's list shows them, following the sort order rather than storage.
    std::vector<uint32_t> ListedCodes() {
        std::vector<uint32_t> codes;
        for (int i = 0; i < list()->GetList().GetCount(); ++i)
            codes.push_back(list()->GetList().GetAt(i)->GetCode());
        return codes;
    }
    void Command(int command) {
        // Sends a menu command to the frame as if chosen from its menu, then pumps events so the
        // view finishes moving.
        wxCommandEvent event(wxEVT_MENU, WxCommandId(command));
        event.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(event);
        Pump();
    }
    // The New Event dialog answered: the event of that code chosen, parameter 1 typed, then OK.
    static std::function<int(wxDialog&)> Enter(uint32_t code, const wxString& first) {
        // If several items share the code, the last one is chosen; the result is OK only when the
        // dialog accepted the input, so a refused value yields Cancel.
        return [code, first](wxDialog& dialog) {
            auto& events = dynamic_cast<CNewEventDlg&>(dialog);
            const auto& items = events.GetModel().GetEvents();
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].second == code) events.ChooseEvent(int(i));
            events.GetParameterEdit(0)->SetValue(first);
            events.PressOk();
            return events.GetReturnCode() == wxID_OK ? int(wxID_OK) : int(wxID_CANCEL);
        };
    }

    // The flock list of every animal, switched to.
    CFlockView* OpenFlockList() {
        // Widens the extraction to every animal before switching, so the list holds all three; the
        // new view is taken as the last in the document's vector and filled explicitly.
        core().GetExtractionCriteria().m_nType = CRITERIA_ALL;
        EXPECT_TRUE(Frame()->SwitchView(wxCLASSINFO(CFlockView)));
        auto* flock = dynamic_cast<CFlockView*>(doc->GetViewsVector().back());
        if (flock) flock->FillList();
        Pump();
        return flock;
    }

    CSheepDocument* doc = nullptr;
    CSheepView* view = nullptr;
};

}  // namespace

TEST_F(HistoryPageTest, ShowsTheAnimalsEventsNewestFirstWithEditAndDeleteByTheSelection) {
    // The 5 March shearing lists above the 1 March dosing; with nothing selected only Add is
    // enabled.
    EXPECT_EQ(ListedCodes(), (std::vector<uint32_t>{14, 12}));
    EXPECT_TRUE(list()->IsShown());
    EXPECT_TRUE(page()->GetButton(EVENT_BUTTON_ADD)->IsEnabled());
    EXPECT_FALSE(page()->GetButton(EVENT_BUTTON_EDIT)->IsEnabled());
    EXPECT_FALSE(page()->GetButton(EVENT_BUTTON_DELETE)->IsEnabled());
    list()->SelectOnly(1);
    list()->UpdateButtons();
    EXPECT_TRUE(page()->GetButton(EVENT_BUTTON_EDIT)->IsEnabled());
    EXPECT_TRUE(page()->GetButton(EVENT_BUTTON_DELETE)->IsEnabled());

    wxMenu menu;
    // With row 1 selected, the context menu enables Edit, and the sort item reads Sort Descending
    // under the current order.
    list()->FillContextMenu(menu);
    EXPECT_TRUE(menu.IsEnabled(WxCommandId(ID_EVENT_EDIT)));
    EXPECT_EQ(menu.GetLabelText(WxCommandId(ID_EVENT_SORT)), "Sort Descending");

    // An animal without events: an empty list and nothing to edit.
    Command(ID_SHEEP_NEXT);
    // B200 has no events, so the list empties and the selection-based buttons turn off again.
    EXPECT_EQ(list()->GetList().GetCount(), 0);
    EXPECT_FALSE(page()->GetButton(EVENT_BUTTON_EDIT)->IsEnabled());
    EXPECT_FALSE(page()->GetButton(EVENT_BUTTON_DELETE)->IsEnabled());
}

TEST_F(HistoryPageTest, AnEventAddedThroughTheDialogIsStoredInTheProgramsUnitWhenTheViewMoves) {
    {
        // The script picks code 4, types 10 in pounds and presses OK.
        ModalScript script({Enter(4, "10")});
        ASSERT_TRUE(list()->DoButton(EVENT_BUTTON_ADD));
    }
    // Dated today, the new event is the newest and lists first; the document is already modified.
    EXPECT_EQ(ListedCodes(), (std::vector<uint32_t>{4, 14, 12}));  // today's weighing first
    EXPECT_TRUE(core().IsModified());
    // Moving to the next animal writes the list into A100, where storage is oldest first, so the
    // new event comes last; the 10 typed in pounds is stored as 21.2, with A100 as owner.
    Command(ID_SHEEP_NEXT);
    CSheep* ewe = core().FindSheep(u"A100");
    ASSERT_EQ(Codes(ewe), (std::vector<uint32_t>{12, 14, 4}));
    EXPECT_EQ(ewe->GetEventAt(2)->GetParameters()[0], u"21.2");
    EXPECT_EQ(ewe->GetEventAt(2)->GetOwner(), ewe);
}

TEST_F(HistoryPageTest, TheDialogRefusesAWeightThatIsNotANumberAndStaysOpen) {
    ModalScript script({[](wxDialog& dialog) {
        auto& events = dynamic_cast<CNewEventDlg&>(dialog);
        // OK stays disabled until an event is chosen; code 4 shows the unit buttons but neither
        // Browse nor a second parameter.
        EXPECT_FALSE(events.GetOkButton()->IsEnabled());
        const auto& items = events.GetModel().GetEvents();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].second == 4) events.ChooseEvent(int(i));
        EXPECT_TRUE(events.GetOkButton()->IsEnabled());
        EXPECT_TRUE(events.GetUnitButton(true)->IsShown());
        EXPECT_FALSE(events.GetBrowseButton()->IsShown());
        EXPECT_FALSE(events.GetParameterEdit(1)->IsShown());
        // A non-number must keep the dialog open and raise one message, counted after the dialog
        // closes.
        events.GetParameterEdit(0)->SetValue("ten");
        events.PressOk();
        EXPECT_NE(events.GetReturnCode(), wxID_OK);
        // 9.54 switched to the other unit reads 4.50; switching back restores the typed 9.54, not
        // a value converted twice.
        events.GetParameterEdit(0)->SetValue("9.54");
        events.ClickUnit(false);
        EXPECT_EQ(events.GetParameterEdit(0)->GetValue(), "4.50");
        // Back to the unit it was typed in: as typed.
        events.ClickUnit(true);
        EXPECT_EQ(events.GetParameterEdit(0)->GetValue(), "9.54");
        return int(wxID_CANCEL);
    }});
    // Cancelled, so A100 keeps two events and the document stays unmodified.
    list()->OnAdd();
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(list()->GetList().GetCount(), 2);
    EXPECT_FALSE(core().IsModified());
}

TEST_F(HistoryPageTest, EditsInTheListAreWrittenBeforeTheViewMovesByAnyRoute) {
    // Delete the dosing, then another view makes B200 current.
    list()->SelectOnly(1);
    host.Reply(IDS_DELETE_EVENT, IDYES);
    list()->OnDelete();
    EXPECT_EQ(ListedCodes(), std::vector<uint32_t>{14});
    core().SelectSheepAt(1, true, true, nullptr);
    Pump();
    EXPECT_EQ(Codes(core().FindSheep(u"A100")), std::vector<uint32_t>{14});
    EXPECT_EQ(Codes(core().FindSheep(u"B200")), std::vector<uint32_t>{});

    // The list shows A100 again; a script adds an event meanwhile; then a list edit and a move.
    ASSERT_TRUE(view->MoveToSheep(0));
    Pump();
    ASSERT_EQ(core().GetCurrentIndex(), 0);
    Give(u"A100", 9, 14);
    list()->SelectOnly(0);
    host.Reply(IDS_DELETE_EVENT, IDYES);
    list()->OnDelete();
    // Leaving by the Last command writes only the list's deletion, so the event the list never
    // showed survives.
    Command(ID_SHEEP_LAST);
    EXPECT_EQ(Codes(core().FindSheep(u"A100")), std::vector<uint32_t>{14});  // the script's event stays
    EXPECT_EQ(core().FindSheep(u"A100")->GetEventAt(0)->GetDate(), March(9));
}

// The New Event dialog over the History page, its animal deleted while it is up (as a script's
// Records.Delete does): OK writes nothing into the animal and says so.
TEST_F(HistoryPageTest, TheEventDialogOverAnAnimalThatGoesMeanwhileWritesNothing) {
    const struct {
        const char* name;
        unsigned button;
        const char16_t* key;
    } rows[] = {{"Add...", EVENT_BUTTON_ADD, u"D1"}, {"Edit...", EVENT_BUTTON_EDIT, u"D2"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_GE(core().AddSheep(new CSheep(r.key, SEX_EWE, &core()), false), 0);
        Give(r.key, 1, 14);
        // The held reference keeps the animal alive after the document deletes it, so its events
        // and stamp can still be checked.
        const CRefPtr<CSheep> held(core().FindSheep(r.key));
        // A fixed old Edited stamp lets the check show the animal was not written.
        held->SetEdited(COleDateTime(2001, 2, 3, 0, 0, 0));
        ASSERT_TRUE(core().SelectSheep(r.key, true, false, nullptr));
        Pump();
        page()->OnPageActivated();
        Pump();
        ASSERT_EQ(list()->GetList().GetSheep(), held.Get());
        list()->SelectOnly(0);
        bool shown = false;
        {
            // Inside the dialog the animal is deleted from the document, then OK is pressed with a
            // weighing of 10.
            ModalScript script({[&](wxDialog& dialog) {
                shown = true;
                int index = -1;
                EXPECT_TRUE(core().FindSheepIndex(r.key, &index));
                core().DeleteSheep(index);
                return Enter(4, "10")(dialog);
            }});
            ASSERT_TRUE(list()->DoButton(r.button));
            Pump();
        }
        EXPECT_TRUE(shown);
        // The animal keeps only its shearing and its stamp, and exactly this message is shown;
        // host.Clear empties the message log for the next row.
        EXPECT_EQ(Codes(held.Get()), std::vector<uint32_t>{14});
        EXPECT_EQ(held->GetEdited(), COleDateTime(2001, 2, 3, 0, 0, 0));
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(
            host.Messages().front().text,
            u"This animal was removed from the flock while it was being edited. The changes were not saved.");
        host.Clear();
    }
}

// The page loaded for another animal while the New Event dialog is up: OK writes the event to the
// animal the dialog was opened for (an Add adds it, an Edit replaces the event it edits), never to
// the one the page shows now, and not in silence: the animal is stamped and the flock changed.
TEST_F(HistoryPageTest, TheEventDialogOverAListLoadedForAnotherAnimalWritesToItsOwnAnimal) {
    const struct {
        const char* name;
        unsigned button;
        const char* typed;
        size_t events;  // A100's afterwards
    } rows[] = {{"Add...", EVENT_BUTTON_ADD, "10", 3}, {"Edit...", EVENT_BUTTON_EDIT, "12.5", 3}};
    const COleDateTime stamp(2001, 2, 3, 0, 0, 0);
    CSheep* first = core().FindSheep(u"A100");
    CSheep* other = core().FindSheep(u"B200");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(core().SelectSheep(u"A100", true, false, nullptr));
        Pump();
        page()->OnPageActivated();
        Pump();
        ASSERT_EQ(list()->GetList().GetSheep(), first);
        // Both animals are stamped and the flag is cleared, so the write to A100 shows and B200
        // can be seen untouched.
        for (CSheep* sheep : {first, other}) sheep->SetEdited(stamp);
        core().SetModifiedFlag(false);
        // The Edit row edits the weighing the Add row made.
        int weighing = 0;
        while (weighing < list()->GetList().GetCount() && list()->GetList().GetAt(weighing)->GetCode() != 4)
            ++weighing;
        list()->SelectOnly(weighing < list()->GetList().GetCount() ? weighing : 0);
        bool shown = false;
        {
            ModalScript script({[&](wxDialog& dialog) {
                shown = true;
                // While the dialog is up, the document makes B200 current and the page reloads for
                // it.
                EXPECT_TRUE(core().SelectSheep(u"B200", true, false, nullptr));
                Pump();
                EXPECT_EQ(list()->GetList().GetSheep(), other);
                return Enter(4, r.typed)(dialog);
            }});
            ASSERT_TRUE(list()->DoButton(r.button));
            Pump();
        }
        EXPECT_TRUE(shown);
        ASSERT_EQ(size_t(first->GetEventCount()), r.events);
        std::vector<WString> weights;
        for (int i = 0; i < first->GetEventCount(); ++i)
            if (first->GetEventAt(i)->GetCode() == 4) weights.push_back(ShownWeightWithUnit(first->GetEventAt(i)->GetParameter(0)));
        // The one weighing must show as typed with two decimals: 10 has no third character, giving
        // 10.00 lb, while 12.5 has a dot there, giving 12.50 lb.
        EXPECT_EQ(weights, std::vector<WString>{Utf8ToW(std::string(r.typed) + (r.typed[2] ? "0 lb" : ".00 lb"))});
        EXPECT_EQ(Codes(other), std::vector<uint32_t>{});
        // The page now shows B200, which has no events.
        EXPECT_TRUE(ListedCodes().empty());
        // A100 is stamped anew, B200 keeps the old stamp, and the write happens without any
        // message.
        EXPECT_NE(first->GetEdited(), stamp);
        EXPECT_EQ(other->GetEdited(), stamp);
        EXPECT_TRUE(core().IsModified());
        EXPECT_TRUE(host.Messages().empty());
    }
}

// Looking is not editing: the page shown and left by any route leaves the animal's Edited stamp and
// the flock's modified flag as they were.
TEST_F(HistoryPageTest, VisitingThePageAndLeavingItChangesNothing) {
    // The fixed stamp is set before History is entered, so any write on leaving would replace it.
    const COleDateTime stamped(2001, 2, 3, 10, 0, 0);
    // A system event among them: taking one out of the animal and back stamps it.
    Give(u"A100", 1, EVENT_BORN);
    // A tab clicked: the sheet leaves one page and enters the other.
    const auto Click = [&](wxWindow* tab) {
        // Selects a tab by its page window through the sheet, then pumps so the page change runs.
        const int at = view->GetSheet()->FindPage(tab);
        ASSERT_NE(at, wxNOT_FOUND);
        view->GetSheet()->SetSelection(size_t(at));
        Pump();
    };
    const struct {
        const char* name;
        std::function<void()> leave;
    } routes[] = {
        {"another tab clicked", [&] { Click(view->GetPage(PAGE_GENERAL)); }},
        {"the next animal", [&] { Command(ID_SHEEP_NEXT); }},
        {"the flock list", [&] { ASSERT_NE(OpenFlockList(), nullptr); }},
    };
    // Each route starts from the record view with A100 current and the General page shown; A100 is
    // then stamped and the flag cleared before History is entered.
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CSheepView)));
        core().SelectSheepAt(0, true, false, nullptr);
        Click(view->GetPage(PAGE_GENERAL));
        CSheep* a = core().FindSheep(u"A100");
        a->SetEdited(stamped);
        core().SetModifiedFlag(false);
        Click(page());
        ASSERT_EQ(list()->GetList().GetSheep(), a);
        // The born event, dated 1 March like the dosing, lists last here.
        ASSERT_EQ(ListedCodes(), (std::vector<uint32_t>{14, 12, EVENT_BORN}));
        const std::vector<uint32_t> held = Codes(a);

        // After leaving, the stamp, both modified flags and the stored codes must be as before.
        route.leave();
        Pump();
        EXPECT_EQ(a->GetEdited(), stamped);
        EXPECT_FALSE(core().IsModified());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(Codes(a), held);
    }
}

TEST_F(HistoryPageTest, DeletingASystemEventAsksTheSystemQuestion) {
    // The 7 March tagging is newest and lists first; as a system event its deletion asks
    // IDS_DELETE_SYSTEM_EVENT, and No keeps all three.
    Give(u"A100", 7, 5, u"Red", u"12");  // Tagged
    core().SelectSheepAt(0, true, false, nullptr);
    Pump();
    ASSERT_EQ(ListedCodes().front(), 5u);
    list()->SelectOnly(0);
    host.Reply(IDS_DELETE_SYSTEM_EVENT, IDNO);
    list()->OnDelete();
    EXPECT_EQ(list()->GetList().GetCount(), 3);
}

TEST_F(HistoryPageTest, CopiedEventsPasteIntoAnotherAnimal) {
    // All of A100's events are copied and pasted onto B200, where they list newest first.
    list()->SelectAll();
    list()->OnCopy();
    Command(ID_SHEEP_NEXT);
    ASSERT_EQ(core().GetCurrentIndex(), 1);
    list()->OnPaste();
    EXPECT_EQ(ListedCodes(), (std::vector<uint32_t>{14, 12}));
    // Moving on writes them into B200 in storage order, each owned by B200 with its parameters,
    // while A100 is unchanged.
    Command(ID_SHEEP_NEXT);
    CSheep* b = core().FindSheep(u"B200");
    ASSERT_EQ(Codes(b), (std::vector<uint32_t>{12, 14}));
    EXPECT_EQ(b->GetEventAt(0)->GetOwner(), b);
    EXPECT_EQ(b->GetEventAt(0)->GetParameters(), (std::vector<WString>{u"Wormer", u"10ml"}));
    EXPECT_EQ(Codes(core().FindSheep(u"A100")), (std::vector<uint32_t>{12, 14}));
}

TEST_F(HistoryPageTest, SortFlipsTheOrderAndMirrorsTheSelection) {
    // Sorting flips to oldest first; the selected shearing moves from row 0 to row 1, and the new
    // order is saved as Sort Order 0.
    list()->SelectOnly(0);
    list()->OnSort();
    EXPECT_EQ(ListedCodes(), (std::vector<uint32_t>{12, 14}));
    EXPECT_EQ(list()->GetSelectedItems(), std::vector<int>{1});
    EXPECT_EQ(CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Sort Order", 1), 0u);
}

// Thirty ewes dosed at once in the field: the wizard from the flock list's selection, the event on each
// animal's History page and in the saved file.
TEST_F(HistoryPageTest, OneDosingForTheSelectedAnimalsReachesEachHistoryAndTheFile) {
    // A100 and C300 are selected in the flock list by tattoo, since their rows depend on the
    // list's sort.
    CFlockView* flock = OpenFlockList();
    ASSERT_NE(flock, nullptr);
    std::vector<long> rows;
    for (long row = 0; row < flock->GetListCtrl()->GetItemCount(); ++row) {
        const WString tattoo = flock->GetRowSheep(row)->GetTattoo();
        if (tattoo == u"A100" || tattoo == u"C300") {
            flock->GetListCtrl()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            rows.push_back(row);
        }
    }
    ASSERT_EQ(rows.size(), 2u);
    {
        // The first Next reaches the selection page with two animals. Code 12 is then chosen and
        // its two parameters filled, with the third box hidden. A further Next must reach the
        // IDD_MULTI_EVENT_WIZ5 page before Finish.
        ModalScript script({[](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            CSheetFlow& flow = sheet.GetFlow();
            sheet.PressNext();
            auto* select = dynamic_cast<CMultiEventWizard1Wnd*>(flow.GetActivePage());
            EXPECT_NE(select, nullptr);
            if (!select) return int(wxID_CANCEL);
            EXPECT_EQ(select->GetList()->GetItemCount(), 2);
            sheet.PressNext();
            auto* choose = dynamic_cast<CMultiEventWizard2Wnd*>(flow.GetActivePage());
            EXPECT_TRUE(choose && choose->ChooseCode(12));
            sheet.PressNext();
            auto* details = dynamic_cast<CMultiEventWizard3Wnd*>(flow.GetActivePage());
            EXPECT_NE(details, nullptr);
            if (!details) return int(wxID_CANCEL);
            EXPECT_TRUE(details->GetParameterBox(1)->IsShown());
            EXPECT_FALSE(details->GetParameterBox(2)->IsShown());
            details->GetParameterBox(0)->SetValue("Wormer");
            details->GetParameterBox(1)->SetValue("5ml");
            sheet.PressNext();
            EXPECT_EQ(flow.GetActivePage()->GetTemplateId(), IDD_MULTI_EVENT_WIZ5);
            sheet.PressFinish();
            return int(wxID_OK);
        }});
        wxCommandEvent command(wxEVT_MENU, WxCommandId(ID_MULTIPLE_DATA_ENTRY));
        // The command goes to the flock view, whose selection feeds the wizard.
        flock->ProcessEvent(command);
        Pump();
    }
    EXPECT_TRUE(core().IsModified());
    // B200 was not selected, so it gets nothing.
    EXPECT_EQ(core().FindSheep(u"B200")->GetEventCount(), 0);

    ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CSheepView)));
    // Indexes 0 and 2 are A100 and C300 in document order; each History page must list the dosing
    // with an empty third parameter.
    for (int index : {0, 2}) {
        ASSERT_TRUE(view->MoveToSheep(index));
        ASSERT_TRUE(view->ActivatePage(PAGE_HISTORY));
        page()->OnPageActivated();
        Pump();
        bool found = false;
        for (int i = 0; i < list()->GetList().GetCount(); ++i) {
            const CEvent* event = list()->GetList().GetAt(i);
            if (event->GetCode() == 12 &&
                event->GetParameters() == std::vector<WString>{u"Wormer", u"5ml", u""})
                found = true;
        }
        EXPECT_TRUE(found) << index;
    }

    // Saved and reopened into a separate CSheepDoc, the dosings must survive, and A100 has its
    // set-up dosing besides this one.
    const std::string path = (folders.Root() / "dosed.cvl").string();
    ASSERT_TRUE(core().OnSaveDocument(path));
    CRefPtr<CSheepDoc> saved = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
    ASSERT_TRUE(saved->OnOpenDocument(path));
    for (const char16_t* tattoo : {u"A100", u"C300"}) {
        CSheep* sheep = saved->FindSheep(tattoo);
        ASSERT_NE(sheep, nullptr);
        int dosings = 0;
        for (int i = 0; i < sheep->GetEventCount(); ++i)
            if (sheep->GetEventAt(i)->GetCode() == 12 && sheep->GetEventAt(i)->GetParameter(0) == u"Wormer")
                ++dosings;
        EXPECT_EQ(dosings, tattoo == WString(u"A100") ? 2 : 1);  // A100 was dosed once before
    }
    saved->OnCloseDocument();
}

TEST_F(HistoryPageTest, MultipleDataEntryInTheMainMenuIsLiveOnlyForAFlockListSelection) {
    wxMenuBar* bar = Frame()->GetMenuBar();
    // The item lives in the Sheep menu but must be enabled only when the active view is a flock
    // list with a selected row.
    ASSERT_NE(bar->GetMenu(MENU_SHEEP)->FindItem(WxCommandId(ID_MULTIPLE_DATA_ENTRY)), nullptr);
    auto enabled = [this] {
        wxUpdateUIEvent event(WxCommandId(ID_MULTIPLE_DATA_ENTRY));
        event.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(event);
        // Counts as enabled only when the handler both set the state and set it on.
        return event.GetSetEnabled() && event.GetEnabled();
    };
    EXPECT_FALSE(enabled()) << "the record view has no selection of animals";

    CFlockView* flock = OpenFlockList();
    ASSERT_NE(flock, nullptr);
    for (long row = 0; row < flock->GetListCtrl()->GetItemCount(); ++row)
        flock->GetListCtrl()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    EXPECT_FALSE(enabled()) << "no row selected";
    flock->GetListCtrl()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(enabled());
    {
        // From the main menu the wizard sees only the one selected row, and is then cancelled.
        ModalScript script({[](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            sheet.PressNext();
            auto* select = dynamic_cast<CMultiEventWizard1Wnd*>(sheet.GetFlow().GetActivePage());
            EXPECT_NE(select, nullptr);
            if (select) {
                EXPECT_EQ(select->GetList()->GetItemCount(), 1);
            }
            sheet.PressCancel();
            return int(wxID_CANCEL);
        }});
        wxCommandEvent command(wxEVT_MENU, WxCommandId(ID_MULTIPLE_DATA_ENTRY));
        command.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(command);
        Pump();
    }
}

// A weighing per animal typed into the wizard's grid from the keyboard, in pounds.
TEST_F(HistoryPageTest, WeightsTypedIntoTheGridAreStoredPerAnimal) {
    {
        // Started by RunMultiEventWizard with the three tattoos. The first Next reaches the
        // selection page and the second the code page. Code 4 is then chosen, and the grid shows
        // one row per animal with four columns, the fourth taking the weight.
        ModalScript script({[](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            CSheetFlow& flow = sheet.GetFlow();
            sheet.PressNext();
            sheet.PressNext();
            auto* choose = dynamic_cast<CMultiEventWizard2Wnd*>(flow.GetActivePage());
            EXPECT_TRUE(choose && choose->ChooseCode(4));
            sheet.PressNext();
            auto* grid = dynamic_cast<CMultiEventWizard4Wnd*>(flow.GetActivePage());
            EXPECT_NE(grid, nullptr);
            if (!grid) return int(wxID_CANCEL);
            CEditListCtrl* list = grid->GetGrid();
            EXPECT_EQ(list->GetItemCount(), 3);
            EXPECT_EQ(list->GetColumnCount(), 4);
            // Each weight typed and entered before the event loop runs again: another window taking
            // the display's focus meanwhile would end an edit early (storing what it holds then).
            const char* weights[] = {"10", "20", "30"};
            for (int row = 0; row < 3; ++row) {
                // Each edit is begun, filled and ended with Enter in one step, so the grid cell
                // holds the typed text at once.
                CInPlaceEdit* edit = list->BeginCellEdit(row, 3);
                EXPECT_NE(edit, nullptr);
                if (!edit) return int(wxID_CANCEL);
                edit->SetValue(weights[row]);
                edit->HandleKey(CellKey::Enter);
                EXPECT_EQ(list->GetItemText(row, 3), weights[row]);
            }
            // Any edit still open is cancelled; the last Enter must already have stored 30.
            if (CInPlaceEdit* open = list->GetActiveEdit()) open->Cancel();
            Pump();
            EXPECT_EQ(list->GetItemText(2, 3), "30");
            sheet.PressNext();
            sheet.PressFinish();
            return int(wxID_OK);
        }});
        core().RunMultiEventWizard({u"A100", u"B200", u"C300"}, -1);
        Pump();
    }
    // Typed in pounds as 10, 20 and 30, they are stored as 21.2, 42.4 and 63.6, the same ratio as
    // the dialog's 10 to 21.2.
    const char16_t* stored[] = {u"21.2", u"42.4", u"63.6"};
    int i = 0;
    for (const char16_t* tattoo : {u"A100", u"B200", u"C300"}) {
        CSheep* sheep = core().FindSheep(tattoo);
        // Each animal's first weighing carries a single parameter, the stored weight.
        const CEventValue* weighing = sheep->FindFirstEvent(4, nullptr, nullptr);
        ASSERT_NE(weighing, nullptr) << WToUtf8(tattoo);
        EXPECT_EQ(weighing->GetParameters(), std::vector<WString>{stored[i++]});
    }
}

// Browse on an address event picks the key from the document's address browser.
TEST_F(HistoryPageTest, BrowseFillsTheAddressKeyFromTheAddressBrowser) {
    // One local address, HILL, is placed in the stores, so the browser lists exactly one entry.
    core().GetStores().SetAddressAt(u"HILL", CRefPtr<CAddress>::Adopt(new CLocalAddress(u"HILL")));
    WString chosen;
    // The first dialog answered is New Event: code 1 shows Browse and hides the units. Pressing
    // Browse opens the second dialog, the address browser, which selects its only row and presses
    // OK. The key lands in parameter 1 before New Event is cancelled.
    ModalScript script({[&chosen](wxDialog& dialog) {
                            auto& events = dynamic_cast<CNewEventDlg&>(dialog);
                            const auto& items = events.GetModel().GetEvents();
                            for (size_t i = 0; i < items.size(); ++i)
                                if (items[i].second == 1) events.ChooseEvent(int(i));
                            EXPECT_TRUE(events.GetBrowseButton()->IsShown());
                            EXPECT_FALSE(events.GetUnitsGroup()->IsShown());
                            events.PressBrowse();
                            chosen = FromWx(events.GetParameterEdit(0)->GetValue());
                            return int(wxID_CANCEL);
                        },
                        [](wxDialog& dialog) {
                            auto& browser = dynamic_cast<CAddressBrowserDlg&>(dialog);
                            EXPECT_EQ(browser.GetList()->GetItemCount(), 1);
                            browser.GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                            browser.PressOk();
                            return int(wxID_OK);
                        }});
    list()->OnAdd();
    EXPECT_EQ(chosen, u"HILL");
}
