// Tupping then lambing through the Operations menu on a flock opened from a file; the lambs are found
// in the flock list and on the ewe's Lambing page, and again once the file was saved and reopened.
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/htmllbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "document/breeding/ui/breeding_pages.h"
#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/tupping.h"
#include "support/date_orders.h"
#include "support/keystrokes.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/flock_view.h"
#include "views/event_list_box.h"
#include "views/record_breeding_pages.h"
#include "views/record_pages.h"
#include "views/record_view.h"
#include "views/sheep_document.h"

namespace {

constexpr const char16_t* kBreed = u"General Sheep";

// Sends a command event of the given type from the control itself, carrying the control's id and
// `value` as its int, and processes it on the control's own handler, so the page's handlers run as
// if the farmer had made the change; wxWidgets does not send these events for programmatic calls
// such as Check or SetSelection.
template <typename Control>
void Send(Control* control, wxEventType type, int value) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
}

// SetValue (unlike ChangeValue) makes wxWidgets send a text event, so text handlers run, but the
// focus never moves, so nothing bound to leaving the edit runs.
void Type(wxTextCtrl* edit, const wxString& text) {
    edit->SetValue(text);
}

// COleDateTime months run 1 to 12 and wxDateTime::Month runs from 0, so March (3) becomes index 2;
// SetValue sends no date-changed event, so the event is built and processed here by hand.
void Pick(wxDatePickerCtrl* picker, const COleDateTime& date) {
    const wxDateTime day(wxDateTime::wxDateTime_t(date.GetDay()), wxDateTime::Month(date.GetMonth() - 1),
                         date.GetYear());
    picker->SetValue(day);
    wxDateEvent event(picker, day, wxEVT_DATE_CHANGED);
    picker->GetEventHandler()->ProcessEvent(event);
}

template <typename Page>
Page* Active(CCvlPropertySheet& sheet) {
    // The active page cast to the type the step expects; on a mismatch the expectation records a
    // failure and null is returned, so the script can end the dialog with a cancel instead of
    // crashing.
    auto* page = dynamic_cast<Page*>(sheet.GetFlow().GetActivePage());
    EXPECT_NE(page, nullptr);
    return page;
}

class BreedingWizardsTest : public ShellTest {
protected:
    // Each test starts from a file with the General breed set up and three bought animals: RAM1,
    // EWE1 and EWE2.
    void SetUp() override {
        ShellTest::SetUp();
        UseBreed(u"Flock", kBreed, CVL_GENERAL_BREED);
        fixture = folders.Root() / "flock.cvl";
        WriteFlock(fixture, kBreed, [](CSheepDoc& doc) {
            for (auto [tattoo, sex] : {std::pair{u"RAM1", SEX_RAM}, {u"EWE1", SEX_EWE}, {u"EWE2", SEX_EWE}})
                AddBought(doc, tattoo, sex);
        });
    }


    // RAM1 with EWE1, put in 147 days ago.
    void RunTupping() {
        // The script answers the modal wizard that the command below opens; its return value is
        // the dialog's result, and wxID_CANCEL is returned whenever an expected page is missing.
        ModalScript script({[&](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            // The first Next leaves the welcome page.
            sheet.PressNext();
            auto* ram = Active<CTuppingWizard1>(sheet);
            if (!ram) return int(wxID_CANCEL);
            wxChoice* combo = ram->GetRamCombo();
            Choose(combo, combo->FindString("RAM1"));
            sheet.PressNext();
            auto* when = Active<CTuppingWizard3>(sheet);
            if (!when) return int(wxID_CANCEL);
            Pick(when->GetDatePicker(), tupped);
            sheet.PressNext();
            auto* ewes = Active<CTuppingWizard4>(sheet);
            if (!ewes) return int(wxID_CANCEL);
            wxCheckListBox* list = ewes->GetEweList();
            // The rows of the check list are taken to follow the order of m_items, so EWE1 is
            // found by tattoo and checked at the same index; only EWE1 is checked.
            for (size_t i = 0; i < ewes->m_items.size(); ++i)
                if (ewes->m_items[i].tattoo == u"EWE1") {
                    list->Check(unsigned(i), true);
                    Send(list, wxEVT_CHECKLISTBOX, int(i));
                }
            sheet.PressNext();
            // After the ewes comes the last tupping page, where Finish ends the wizard.
            EXPECT_EQ(sheet.GetFlow().GetActivePage()->GetTemplateId(), IDD_TUPPING_WIZ5);
            sheet.PressFinish();
            return sheet.GetFlow().GetResult();
        }});
        // The script must exist before the command, because the wizard is modal and the call
        // returns only once the dialog has closed.
        Command(ID_OPERATIONS_TUPPING);
    }

    // On the ewe page: EWE1, who lambed normally on the day `lambed`; then on to the number of lambs.
    bool EweOneLambedNormally(CCvlPropertySheet& sheet) {
        auto* ewe = Active<CLambingWizard1>(sheet);
        if (!ewe) return false;
        for (size_t i = 0; i < ewe->m_items.size(); ++i)
            if (ewe->m_items[i].tattoo == u"EWE1") {
                // The ewe list is single-selection: SetSelection picks the row and Send runs the
                // page's selection handler.
                ewe->GetEweList()->SetSelection(int(i));
                Send(ewe->GetEweList(), wxEVT_LISTBOX, int(i));
            }
        sheet.PressNext();
        auto* how = Active<CLambingWizard2>(sheet);
        if (!how) return false;
        // LAMBING_NORMAL is passed to Choose as the entry to pick in the how-born combo.
        Choose(how->GetHowBornCombo(), LAMBING_NORMAL);
        Pick(how->GetDatePicker(), lambed);
        sheet.PressNext();
        return true;
    }

    // EWE1 lambed normally today: a ewe lamb of 4 lb and a ram lamb of 5 lb named Bob.
    void RunLambing() {
        ModalScript script({[&](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            sheet.PressNext();
            // The year has no colour yet.
            auto* colour = Active<CLambingWizard0>(sheet);
            if (!colour) return int(wxID_CANCEL);
            Type(colour->GetColourEdit(), "Red");
            // Type does not move the focus, so the page's focus-out handling is called directly to
            // make it take the colour.
            colour->ColourLeft();
            sheet.PressNext();
            if (!EweOneLambedNormally(sheet)) return int(wxID_CANCEL);
            // The page after how and when comes before the per-lamb pages.
            EXPECT_EQ(sheet.GetFlow().GetActivePage()->GetTemplateId(), IDD_LAMBING_WIZ3);
            sheet.PressNext();
            // Each lamb passes a WIZ4 page and then its details page; sex 0 is the ewe lamb at 4
            // and sex 1 the ram lamb at 5 named Bob, and a Next after the second lamb reaches the
            // last page.
            for (auto [sex, weight, name] : {std::tuple{0, "4", ""}, {1, "5", "Bob"}}) {
                EXPECT_EQ(sheet.GetFlow().GetActivePage()->GetTemplateId(), IDD_LAMBING_WIZ4);
                sheet.PressNext();
                auto* lamb = Active<CLambingWizard5>(sheet);
                if (!lamb) return int(wxID_CANCEL);
                Choose(lamb->GetSexCombo(), sex);
                Type(lamb->GetWeightEdit(), weight);
                Type(lamb->GetNameEdit(), name);
                sheet.PressNext();
            }
            EXPECT_EQ(sheet.GetFlow().GetActivePage()->GetTemplateId(), IDD_LAMBING_WIZ6);
            sheet.PressFinish();
            return sheet.GetFlow().GetResult();
        }});
        Command(ID_OPERATIONS_LAMBING);
    }

    // The tag expected for the nth lamb: a three-digit number, a slash and the last two digits of
    // the lambing year; n = 2 in a year ending in 07 gives "002/07".
    WString Lamb(int n) const { return FormatW("%03d/%02d", n, lambed.GetYear() % 100); }

    // The lambs are animals with their parents, in the flock list, and on their dam's Lambing page.
    void CheckLambs(CSheepDocument* doc) {
        CSheepDoc& core = doc->GetCore();
        // The lambs are expected to be numbered 1 and 2; each must name RAM1 as sire and EWE1 as
        // dam, carry the year's colour Red, and have a row in the first view, which must be the
        // flock list.
        for (int n : {1, 2}) {
            CSheep* lamb = core.FindSheep(Lamb(n));
            ASSERT_NE(lamb, nullptr) << WToUtf8(Lamb(n));
            EXPECT_EQ(lamb->GetSire(), u"RAM1");
            EXPECT_EQ(lamb->GetDam(), u"EWE1");
            EXPECT_EQ(lamb->GetEartagColour(), u"Red");
            auto* list = dynamic_cast<CFlockView*>(doc->GetFirstView());
            ASSERT_NE(list, nullptr);
            EXPECT_GE(list->FindRow(lamb), 0);
        }
        EXPECT_EQ(core.FindSheep(Lamb(2))->GetName(), u"Bob");
        // One tupping for the ram, with EWE1 as its only ewe.
        ASSERT_EQ(core.FindSheep(u"RAM1")->GetTuppingCount(), 1);
        EXPECT_EQ(core.FindSheep(u"RAM1")->GetTuppingAt(0)->GetEwes(), std::vector<WString>{u"EWE1"});

        CSheepView* view = RecordViewOfEweOne(doc);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->ActivatePage(PAGE_LAMBING));
        auto* page = dynamic_cast<CSheepViewLambingTab*>(view->GetPage(PAGE_LAMBING));
        ASSERT_NE(page, nullptr);
        // The tab was chosen without the sheet's events: the page is loaded as a click would.
        page->ShowSheep(core.FindSheep(u"EWE1"));
        wxTreeCtrl* tree = page->GetTree();
        wxTreeItemIdValue cookie;
        // The first child of the root is EWE1's lambing record; its children are the lamb tags, in
        // birth order.
        const wxTreeItemId record = tree->GetFirstChild(tree->GetRootItem(), cookie);
        ASSERT_TRUE(record.IsOk());
        std::vector<wxString> lambs;
        wxTreeItemIdValue inner;
        for (wxTreeItemId item = tree->GetFirstChild(record, inner); item.IsOk();
             item = tree->GetNextChild(record, inner))
            lambs.push_back(tree->GetItemText(item));
        EXPECT_EQ(lambs, (std::vector<wxString>{ToWxText(Lamb(1)), ToWxText(Lamb(2))}));
        // The selection handler is called directly; the details box then describes the record,
        // starting with the way she lambed.
        page->OnSelectionChanged(record);
        EXPECT_TRUE(page->GetDetails()->GetValue().StartsWith("Lambed normally on "))
            << page->GetDetails()->GetValue();

        // A double click on the second lamb goes to it, one on the record to the ram.
        page->OnItemActivated(tree->GetLastChild(record));
        Pump();
        EXPECT_EQ(core.GetCurrentKey(), Lamb(2));
        // Activating the lamb made it the current animal, so EWE1 is selected again before the
        // record is activated; each Pump lets the views follow the selection.
        core.SelectSheep(u"EWE1", true, true, nullptr);
        Pump();
        page->OnItemActivated(record);
        Pump();
        EXPECT_EQ(core.GetCurrentKey(), u"RAM1");

        // The ram's Tupping page: the date the ram went in, with his ewe under it.
        ASSERT_TRUE(view->ActivatePage(PAGE_TUPPING));
        auto* tupping = dynamic_cast<CSheepViewTuppingTab*>(view->GetPage(PAGE_TUPPING));
        ASSERT_NE(tupping, nullptr);
        tupping->ShowSheep(core.FindSheep(u"RAM1"));
        wxTreeCtrl* rams = tupping->GetTree();
        const wxTreeItemId in = rams->GetFirstChild(rams->GetRootItem(), cookie);
        ASSERT_TRUE(in.IsOk());
        // The date node reads day/month/year and is already expanded, so the ewe under it shows
        // without a click.
        EXPECT_EQ(rams->GetItemText(in), ToWxText(tupped.Format("%d/%m/%Y")));
        EXPECT_TRUE(rams->IsExpanded(in));
        const wxTreeItemId ewe = rams->GetFirstChild(in, inner);
        ASSERT_TRUE(ewe.IsOk());
        EXPECT_EQ(rams->GetItemText(ewe), "EWE1");
        // A date names no animal; a ewe's tattoo does.
        tupping->OnItemActivated(in);
        Pump();
        EXPECT_EQ(core.GetCurrentKey(), u"RAM1");
        tupping->OnItemActivated(ewe);
        Pump();
        EXPECT_EQ(core.GetCurrentKey(), u"EWE1");
    }
    // Goes through UTF-8 so that tree texts compare correctly with record text whatever characters
    // it holds.
    static wxString ToWxText(const WString& text) { return wxString::FromUTF8(WToUtf8(text)); }

    // The record view, showing EWE1; null when it cannot be shown.
    CSheepView* RecordViewOfEweOne(CSheepDocument* doc) {
        // When the switch succeeds, the record view is taken to be the last view of the document;
        // EWE1 is then made current and the events are pumped so the view shows her.
        if (!Frame()->SwitchView(wxCLASSINFO(CSheepView))) return nullptr;
        auto* view = dynamic_cast<CSheepView*>(doc->GetViewsVector().back());
        doc->GetCore().SelectSheep(u"EWE1", true, true, nullptr);
        Pump();
        return view;
    }

    // A button's mnemonic (Alt+N Next, Alt+B Back): the focus stays where the farmer was typing.
    static unsigned KeyPage(CCvlPropertySheet& sheet, char mnemonic) {
        // The page showing before the key press; the wait below ends only once another page is
        // active.
        const CSheetPage* was = sheet.GetFlow().GetActivePage();
        // The simulator sends real key events to the window with the focus, so the dialog's
        // mnemonic handling decides the move rather than a direct call.
        wxUIActionSimulator sim;
        sim.Char(mnemonic, wxMOD_ALT);
        PumpUntil([&] { return sheet.GetFlow().GetActivePage() != was; });
        return sheet.GetFlow().GetActivePage()->GetTemplateId();
    }
    static unsigned KeyNext(CCvlPropertySheet& sheet) { return KeyPage(sheet, 'n'); }
    static unsigned KeyBack(CCvlPropertySheet& sheet) { return KeyPage(sheet, 'b'); }

    // From the welcome page (Next clicked) through RAM1 to how and when (Alt+N).
    static CTuppingWizard3* ToTheDateOfRamOne(CCvlPropertySheet& sheet) {
        // A real click on Next, so the flow is driven by the button itself.
        ClickOn(sheet.GetNextButton());
        auto* ram = Active<CTuppingWizard1>(sheet);
        if (!ram) return nullptr;
        Choose(ram->GetRamCombo(), ram->GetRamCombo()->FindString("RAM1"));
        EXPECT_EQ(KeyNext(sheet), IDD_TUPPING_WIZ3);
        return Active<CTuppingWizard3>(sheet);
    }

    // The flock file: written in SetUp, then opened, saved over and opened again by the tests.
    std::filesystem::path fixture;
    // Lambed yesterday, when due: the flock list shows the animals on the farm as the file opened.
    const COleDateTime lambed = COleDateTime::GetCurrentTime() - COleDateTimeSpan(1, 0, 0, 0);
    // The tupping is dated 147 days before the lambing.
    const COleDateTime tupped = lambed - COleDateTimeSpan(147, 0, 0, 0);
};

TEST_F(BreedingWizardsTest, TuppingThenLambingMakesLambsThatOutliveSavingAndReopening) {
    ASSERT_TRUE(Start(wxArrayString(1, fixture.string())));
    CSheepDocument* doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    RunTupping();
    // The tupping alone already gives EWE1 a lambing entry; without it the lambing part cannot be
    // tested, so the test stops.
    ASSERT_EQ(doc->GetCore().FindSheep(u"EWE1")->GetLambingCount(), 1);
    RunLambing();
    // Neither wizard may have shown a message to the user.
    EXPECT_TRUE(host.Messages().empty());
    CheckLambs(doc);
    ASSERT_TRUE(doc->GetCore().OnSaveDocument(fixture.string()));
    // Marked unmodified so that closing the shell does not ask about saving.
    doc->Modify(false);
    Stop();

    // The shell is made to start in the flock view, which CheckLambs requires as the document's
    // first view after reopening.
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"View", u"Flock");
    ASSERT_TRUE(Start(wxArrayString(1, fixture.string())));
    doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    CheckLambs(doc);
    doc->Modify(false);
}

// The record view shows the tupping once the wizard finishes, without a move to another animal and
// back: the ewe's History lists her event and her Lambing page is there.
TEST_F(BreedingWizardsTest, TheRecordViewShowsTheTuppingAtFinish) {
    ASSERT_TRUE(Start(wxArrayString(1, fixture.string())));
    CSheepDocument* doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    CSheepView* view = RecordViewOfEweOne(doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->ActivatePage(PAGE_HISTORY));
    auto* history = dynamic_cast<CSheepViewEventTab*>(view->GetPage(PAGE_HISTORY));
    ASSERT_NE(history, nullptr);
    history->ShowSheep(doc->GetCore().FindSheep(u"EWE1"));
    // The number of History lines before the tupping, so the test can tell that exactly one event
    // is added.
    const size_t events = history->GetEventList()->GetItemCount();
    // The number of Lambing tabs the record view shows right now; it is 0 before the tupping and 1
    // after.
    auto lambingTabs = [&] {
        const auto tabs = view->GetTabs();
        return std::count(tabs.begin(), tabs.end(), PAGE_LAMBING);
    };
    EXPECT_EQ(lambingTabs(), 0);
    RunTupping();
    // Pending events are handled so the record view can refresh before its contents are counted.
    Pump();
    EXPECT_EQ(history->GetEventList()->GetItemCount(), events + 1);
    EXPECT_EQ(lambingTabs(), 1);
    doc->Modify(false);
}

// Typed and clicked through the display's input.
class BreedingByHand : public BreedingWizardsTest {};

// The colour typed on the colour page and taken by Next at once (Alt+N, no focus-out); a ewe lamb
// weighed 9.54 lb and a ram lamb weighed 4.5 kg (the user works in lb) weigh the same in the file.
TEST_F(BreedingByHand, TheColourTypedAndWeightsInEitherUnitReachTheLambs) {
    // The user's unit is lb, so the ram lamb's kg weight must be converted.
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
    ASSERT_TRUE(Start(wxArrayString(1, fixture.string())));
    CSheepDocument* doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    RunTupping();
    // "unset" tells apart a step the script never reached from a weight box that was really
    // emptied.
    wxString emptyAfterKg = "unset";
    ModalScript script({[&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        ClickOn(sheet.GetNextButton());
        EXPECT_EQ(sheet.GetFlow().GetActivePage()->GetTemplateId(), IDD_LAMBING_WIZ0);
        auto* colour = Active<CLambingWizard0>(sheet);
        if (!colour) return int(wxID_CANCEL);
        // Typed through the display's input and taken by Alt+N at once, with no separate focus-out
        // step.
        TypeInto(colour->GetColourEdit(), "Red", false);
        EXPECT_EQ(KeyNext(sheet), IDD_LAMBING_WIZ1);
        if (!EweOneLambedNormally(sheet)) return int(wxID_CANCEL);
        sheet.PressNext();
        for (int sex : {0, 1}) {
            EXPECT_EQ(sheet.GetFlow().GetActivePage()->GetTemplateId(), IDD_LAMBING_WIZ4);
            sheet.PressNext();
            auto* lamb = Active<CLambingWizard5>(sheet);
            if (!lamb) return int(wxID_CANCEL);
            Choose(lamb->GetSexCombo(), sex);
            if (sex == 0) {
                TypeInto(lamb->GetWeightEdit(), "9.54");
            } else {
                // Switching the lamb's unit to kg empties the weight box; the value is caught here
                // and checked to be empty once the wizard has closed.
                ClickOn(lamb->GetUnitButton(false));
                emptyAfterKg = lamb->GetWeightEdit()->GetValue();
                TypeInto(lamb->GetWeightEdit(), "4.5");
                TypeInto(lamb->GetNameEdit(), "Bob");
            }
            sheet.PressNext();
        }
        EXPECT_EQ(sheet.GetFlow().GetActivePage()->GetTemplateId(), IDD_LAMBING_WIZ6);
        sheet.PressFinish();
        return sheet.GetFlow().GetResult();
    }});
    Command(ID_OPERATIONS_LAMBING);
    EXPECT_EQ(emptyAfterKg, "");
    ASSERT_TRUE(doc->GetCore().OnSaveDocument(fixture.string()));
    doc->Modify(false);
    Stop();

    // The saved file is read by a fresh document outside the shell, so the check rests on the file
    // alone.
    CRefPtr<CSheepDoc> saved = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
    ASSERT_TRUE(saved->OnOpenDocument(fixture.string()));
    // The colour is stored under the current lambing year in the year colours.
    EXPECT_EQ(saved->GetStores().YearColours()[CurrentLambingYear()], u"Red");
    const CEweLambingData& record = *saved->FindSheep(u"EWE1")->GetLambingAt(0);
    ASSERT_EQ(record.GetLambCount(), 2);
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        // Both lambs carry the same birth-weight text, whichever unit was typed.
        EXPECT_EQ(record.GetLambAt(n)->GetBirthWeight(), u"20.2248");
        const CSheep* lamb = saved->FindSheep(Lamb(n + 1));
        ASSERT_NE(lamb, nullptr);
        EXPECT_EQ(lamb->GetEartagColour(), u"Red");
    }
}

// Back from the ewes to another date, then Next: the ewes on the farm at the new date are listed.
TEST_F(BreedingByHand, TheEweListFollowsTheDateChosenAgain) {
    ASSERT_TRUE(Start(wxArrayString(1, fixture.string())));
    CSheepDocument* doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    std::vector<WString> before, after;
    ModalScript script({[&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        auto* when = ToTheDateOfRamOne(sheet);
        if (!when) return int(wxID_CANCEL);
        // Two years ago, before the ewes were bought.
        Pick(when->GetDatePicker(), tupped - COleDateTimeSpan(600, 0, 0, 0));
        EXPECT_EQ(KeyNext(sheet), IDD_TUPPING_WIZ4);
        auto* ewes = Active<CTuppingWizard4>(sheet);
        if (!ewes) return int(wxID_CANCEL);
        for (const auto& item : ewes->m_items) before.push_back(item.tattoo);
        // Back to the date page; the same date page object is then used again to set the real
        // tupping date.
        EXPECT_EQ(KeyBack(sheet), IDD_TUPPING_WIZ3);
        Pick(when->GetDatePicker(), tupped);
        EXPECT_EQ(KeyNext(sheet), IDD_TUPPING_WIZ4);
        wxCheckListBox* list = ewes->GetEweList();
        // The check list must hold a row for each item, so it is rebuilt for the new date and not
        // left from the first visit.
        EXPECT_EQ(list->GetCount(), ewes->m_items.size());
        for (size_t i = 0; i < ewes->m_items.size(); ++i) {
            after.push_back(ewes->m_items[i].tattoo);
            if (ewes->m_items[i].tattoo == u"EWE2") {
                list->Check(unsigned(i), true);
                Send(list, wxEVT_CHECKLISTBOX, int(i));
            }
        }
        EXPECT_EQ(KeyNext(sheet), IDD_TUPPING_WIZ5);
        sheet.PressFinish();
        return sheet.GetFlow().GetResult();
    }});
    Command(ID_OPERATIONS_TUPPING);
    // No ewes on the earlier date, and both at the real one, where only EWE2 is put with the ram.
    EXPECT_TRUE(before.empty());
    EXPECT_EQ(after, (std::vector<WString>{u"EWE1", u"EWE2"}));
    ASSERT_EQ(doc->GetCore().FindSheep(u"RAM1")->GetTuppingCount(), 1);
    EXPECT_EQ(doc->GetCore().FindSheep(u"RAM1")->GetTuppingAt(0)->GetEwes(), std::vector<WString>{u"EWE2"});
    doc->Modify(false);
}

// The tupping wizard's date typed in the user's order: the record keeps the day meant, and the
// ram's history shows it as typed.
class TuppingDateOrderByHand : public BreedingWizardsTest, public ::testing::WithParamInterface<DateOrder> {
protected:
    // The date order under test stays in force for the fixture's whole lifetime, wizard and checks
    // included.
    CScopedDateOrder order{GetParam()};
};

TEST_P(TuppingDateOrderByHand, TheDateTypedIsTheDayMeant) {
    ASSERT_TRUE(Start(wxArrayString(1, fixture.string())));
    CSheepDocument* doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    ModalScript script({[&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        auto* when = ToTheDateOfRamOne(sheet);
        if (!when) return int(wxID_CANCEL);
        // The date text for this order, typed into the picker as a user would.
        TypeInto(when->GetDatePicker(), GetParam().typed);
        EXPECT_EQ(KeyNext(sheet), IDD_TUPPING_WIZ4);
        auto* ewes = Active<CTuppingWizard4>(sheet);
        if (!ewes) return int(wxID_CANCEL);
        for (size_t i = 0; i < ewes->m_items.size(); ++i)
            if (ewes->m_items[i].tattoo == u"EWE1") {
                ewes->GetEweList()->Check(unsigned(i), true);
                Send(ewes->GetEweList(), wxEVT_CHECKLISTBOX, int(i));
            }
        EXPECT_EQ(KeyNext(sheet), IDD_TUPPING_WIZ5);
        sheet.PressFinish();
        return sheet.GetFlow().GetResult();
    }});
    Command(ID_OPERATIONS_TUPPING);
    const CSheep* ram = doc->GetCore().FindSheep(u"RAM1");
    ASSERT_EQ(ram->GetTuppingCount(), 1);
    // The record must hold the day meant by the typed text in this order.
    ExpectDayAsTyped(GetParam(), ram->GetTuppingAt(0)->GetDateIn());
    bool shown = false;
    // A history line counts when it begins with the typed text followed by a tab; rfind from
    // position 0 is a prefix test.
    for (int i = 0; i < ram->GetEventCount(); ++i)
        shown |=
            WToUtf8(ram->GetEventAt(i)->FormatText(true)).rfind(std::string(GetParam().typed) + "\t", 0) == 0;
    EXPECT_TRUE(shown) << "no history line starts with " << GetParam().typed;
    doc->Modify(false);
}

// One run of the test for each date order in kDateOrders, named by DateOrderName.
INSTANTIATE_TEST_SUITE_P(Locales, TuppingDateOrderByHand, kDateOrders, DateOrderName);

}  // namespace
