// The bars and document commands in the running program: filters against a flock list, navigation,
// copy and paste between documents, the year edit and zoom box, and the bar layout across a restart.
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/datectrl.h>
#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <set>

#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheep_dialogs_wx.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "document/settings/bar_rules.h"
#include "platform/archive.h"
#include "platform/settings.h"
#include "records/criteria.h"
#include "records/event.h"
#include "records/sheep.h"
#include "shell/frame_bars.h"
#include "support/shell_fixture.h"
#include "views/bar_messages.h"
#include "views/flock_view.h"
#include "views/sheep_document.h"

namespace {

// Builds a date-only value for the fixture table and the criteria dates.
COleDateTime Date(int year, int month, int day) {
    COleDateTime date;
    date.SetDate(year, month, day);
    return date;
}

// Animals around the criteria date 1 June 2010: born, bought, sold and died at known dates.
struct CFixtureSheep {
    const char16_t* tattoo;
    int32_t sex;
    // An animal that never left keeps departed default-built and departReason zero.
    COleDateTime born, bought, departed;
    int32_t departReason;
};

// At this date RADULT and ESHEAR are past their first year, ELAMB was born that year, ELATER is
// not yet born, and RSOLD and EDIED have already left.
const COleDateTime kCriteriaDate = Date(2010, 6, 1);

// Six animals: three on the farm at the criteria date, one sold, one dead and one born after it,
// so each criteria kind picks a different set.
const CFixtureSheep kFlock[] = {
    {u"RADULT", SEX_RAM, Date(2005, 1, 1), Date(2006, 1, 1), COleDateTime(), 0},
    {u"ESHEAR", SEX_EWE, Date(2009, 1, 15), Date(2009, 3, 1), COleDateTime(), 0},
    {u"ELAMB", SEX_EWE, Date(2010, 1, 10), Date(2010, 2, 1), COleDateTime(), 0},
    {u"RSOLD", SEX_RAM, Date(2004, 5, 5), Date(2005, 1, 1), Date(2010, 3, 1), DEPART_SOLD},
    {u"ELATER", SEX_EWE, Date(2010, 9, 1), Date(2010, 10, 1), COleDateTime(), 0},
    {u"EDIED", SEX_EWE, Date(2003, 4, 4), Date(2003, 5, 1), Date(2010, 4, 1), DEPART_DIED},
};

using Keys = std::set<WString>;

class BarsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // These tests work in the flock list, so it is the window a flock opens in.
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"View", u"Flock");
        ASSERT_TRUE(Start());
        doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        for (const CFixtureSheep& a : kFlock) {
            auto* sheep = new CSheep(a.tattoo, a.sex, &core());
            // Each animal gets an event of type 1 at its bought date; a departure adds an event of
            // type 2 for a sale, or 20 otherwise.
            sheep->AddEvent(new CEvent(a.bought, 1, u"Market", u"100"), false);
            if (a.departed.GetStatus() == COleDateTime::valid)
                sheep->AddEvent(new CEvent(a.departed, a.departReason == DEPART_SOLD ? 2 : 20, u"x", u"y"),
                                false);
            // The date fields are set as well as the events, each through a pointer to the
            // fixture's value.
            sheep->SetFieldValue(SF_DATE_OF_BIRTH, &a.born);
            sheep->SetFieldValue(SF_DATE_OF_PURCHASE, &a.bought);
            if (a.departed.GetStatus() == COleDateTime::valid) {
                sheep->SetFieldValue(SF_DATE_OF_DEPART, &a.departed);
                sheep->SetFieldValue(SF_DEPART_REASON, &a.departReason);
            }
            ASSERT_GE(core().AddSheep(sheep, false), 0);
        }
        // The criteria date is written directly, and HINT_SHEEP_SET then makes the views refill
        // with it.
        core().GetExtractionCriteria().m_dtDate = kCriteriaDate;
        core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
        Pump();
    }

    void TearDown() override {
        // Clears the changed flag on each open document so closing at teardown brings no save
        // question.
        for (wxObject* open : App().GetDocManager()->GetDocuments())
            static_cast<wxDocument*>(open)->Modify(false);
        ShellTest::TearDown();
    }

    CSheepDocument* NewDocument() {
        // The cast gives null when the created document is not a CSheepDocument; the tests assert
        // on that.
        return dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
    }
    CSheepDoc& core() { return doc->GetCore(); }
    CFrameBars& bars() { return *Frame()->GetBars(); }
    CFlockView* ViewOf(CSheepDocument* d) { return dynamic_cast<CFlockView*>(d->GetFirstView()); }

    // Tattoos of the rows a list shows, kept as a set so row order does not matter; null means the
    // fixture's document.
    Keys Rows(CSheepDocument* d = nullptr) {
        CFlockView* view = ViewOf(d ? d : doc);
        Keys keys;
        for (long row = 0; row < view->GetRowCount(); ++row) keys.insert(view->GetRowSheep(row)->GetTattoo());
        return keys;
    }

    // A command as the menus and the bars send it to the main window.
    void Command(int command) {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(command));
        event.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(event);
        // Pump runs what the command queued before the caller checks the result.
        Pump();
    }
    bool Enabled(int command) {
        wxUpdateUIEvent event(WxCommandId(command));
        event.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(event);
        // A handler that never called Enable leaves GetSetEnabled false, and this helper counts
        // that as disabled.
        return event.GetSetEnabled() && event.GetEnabled();
    }
    void ChooseKind(int kind) {
        // SetSelection alone raises no event in wx, so the wxEVT_CHOICE event is built with the
        // index in SetInt and sent by hand.
        bars().GetTypeList()->SetSelection(kind);
        wxCommandEvent event(wxEVT_CHOICE, bars().GetTypeList()->GetId());
        event.SetInt(kind);
        event.SetEventObject(bars().GetTypeList());
        bars().GetTypeList()->ProcessWindowEvent(event);
        Pump();
    }
    void EnterYear(const wxString& text) {
        // ChangeValue sets the text without a text event, so only the Enter event below applies
        // it.
        bars().GetYearEdit()->ChangeValue(text);
        wxCommandEvent event(wxEVT_TEXT_ENTER, bars().GetYearEdit()->GetId());
        event.SetEventObject(bars().GetYearEdit());
        bars().GetYearEdit()->ProcessWindowEvent(event);
        Pump();
    }

    CSheepDocument* doc = nullptr;
};

}  // namespace

TEST_F(BarsTest, EachFilterShowsExactlyTheAnimalsItSelects) {
    // At the criteria date only these three are on the farm: RSOLD and EDIED have left and ELATER
    // is not yet born.
    const Keys onFarm{u"RADULT", u"ESHEAR", u"ELAMB"};
    EXPECT_EQ(Rows(), onFarm);
    struct Step {
        int command;
        Keys rows;
    } toggles[] = {
        {ID_FILTER_RAMS, {u"ESHEAR", u"ELAMB"}},        // ewes only
        {ID_FILTER_RAMS, onFarm},                       //
        {ID_FILTER_EWES, {u"RADULT"}},                  // rams only
        {ID_FILTER_EWES, onFarm},                       //
        {ID_FILTER_ADULTS, {u"ESHEAR", u"ELAMB"}},      // no adults
        {ID_FILTER_ADULTS, onFarm},                     //
        {ID_FILTER_SHEARLINGS, {u"RADULT", u"ELAMB"}},  // no shearlings
        {ID_FILTER_SHEARLINGS, onFarm},                 //
        {ID_FILTER_LAMBS, {u"RADULT", u"ESHEAR"}},      // no lambs
        {ID_FILTER_LAMBS, onFarm},
    };
    // Each filter command toggles: the first send drops that group and the second brings it back,
    // so every pair ends on the full on-farm set.
    for (const Step& step : toggles) {
        Command(step.command);
        EXPECT_EQ(Rows(), step.rows) << "after " << step.command;
    }

    struct Kind {
        int kind;
        Keys rows;
    } kinds[] = {
        {CRITERIA_BORN, {u"ELAMB", u"ELATER"}},
        {CRITERIA_SOLD, {u"RSOLD"}},
        {CRITERIA_PURCHASED, {u"ELAMB", u"ELATER"}},
        {CRITERIA_DIED, {u"EDIED"}},
        {CRITERIA_ALL, {u"RADULT", u"ESHEAR", u"ELAMB", u"RSOLD", u"ELATER", u"EDIED"}},
        {CRITERIA_ON_FARM, onFarm},
    };
    // Each kind is chosen through the type list and must also appear in the document's criteria.
    // Born and purchased go by the criteria year, so ELATER is listed for 2010 although it is
    // later than the date.
    for (const Kind& k : kinds) {
        ChooseKind(k.kind);
        EXPECT_EQ(core().GetExtractionCriteria().m_nType, k.kind);
        EXPECT_EQ(Rows(), k.rows) << "kind " << k.kind;
    }

    // Born in another year, typed in the year edit.
    ChooseKind(CRITERIA_BORN);
    EXPECT_TRUE(bars().GetYearEdit()->IsShown());
    EXPECT_FALSE(bars().GetDatePicker()->IsShown());
    // The year edit shows the year of the criteria date.
    EXPECT_EQ(bars().GetYearEdit()->GetValue(), "2010");
    // Of the six animals, only ESHEAR was born in 2009.
    EnterYear("2009");
    EXPECT_EQ(Rows(), Keys{u"ESHEAR"});

    // On the farm at another date, picked in the date picker.
    ChooseKind(CRITERIA_ON_FARM);
    EXPECT_TRUE(bars().GetDatePicker()->IsShown());
    EXPECT_FALSE(bars().GetYearEdit()->IsShown());
    // The picker's SetValue raises no change event, so OnDateChanged is called directly.
    bars().GetDatePicker()->SetValue(wxDateTime(1, wxDateTime::Jun, 2009));
    bars().OnDateChanged();
    Pump();
    // At that date ELAMB and ELATER are not yet born, while RSOLD and EDIED have not yet left.
    EXPECT_EQ(Rows(), (Keys{u"RADULT", u"ESHEAR", u"RSOLD", u"EDIED"}));
}

// Kind all uses no date, so the year edit, its spin button and the date picker are all hidden.
TEST_F(BarsTest, KindAllLeavesNoDateToEdit) {
    ChooseKind(CRITERIA_ALL);
    EXPECT_FALSE(bars().GetYearEdit()->IsShown());
    EXPECT_FALSE(bars().GetDatePicker()->IsShown());
    EXPECT_FALSE(bars().GetYearSpin()->IsShown());
}

TEST_F(BarsTest, YearEditRefusesYearsWithoutCenturyAndDatesThatDoNotExist) {
    // A 29 February start means a change of year can land on a day that does not exist.
    core().GetExtractionCriteria().m_dtDate = Date(2008, 2, 29);
    ChooseKind(CRITERIA_BORN);
    // A two-digit year is refused with one message, and the edit goes back to the year in force.
    EnterYear("99");
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{IDS_YEAR_CENTURY});
    EXPECT_EQ(core().GetExtractionCriteria().m_dtDate.GetYear(), 2008);
    EXPECT_EQ(bars().GetYearEdit()->GetValue(), "2008");

    host.Clear();
    // 2009 has no 29 February, so the message text names that year and the date is kept.
    EnterYear("2009");
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, GetNoSuchDateText(2009));
    // A six-digit year is refused too, with a second message; the date keeps both its year and its
    // day.
    EnterYear("123456");
    EXPECT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(core().GetExtractionCriteria().m_dtDate.GetYear(), 2008);
    EXPECT_EQ(core().GetExtractionCriteria().m_dtDate.GetDay(), 29);

    // 2012 is a leap year, so the change is taken; no animal was born in it, so the list is empty.
    EnterYear("2012");
    EXPECT_EQ(core().GetExtractionCriteria().m_dtDate.GetYear(), 2012);
    EXPECT_EQ(Rows(), Keys{});
}

TEST_F(BarsTest, FilterControlsOfAnEmptyFlockChangeNothing) {
    // A second untitled document with no animals becomes the current one.
    CSheepDocument* empty = NewDocument();
    ASSERT_NE(empty, nullptr);
    Pump();
    ASSERT_EQ(App().GetDocManager()->GetCurrentDocument(), empty);
    // With no animals, every filter, extraction and navigation command is greyed.
    for (int command : {ID_FILTER_RAMS, ID_FILTER_LAMBS, ID_EXTRACT_TYPE, ID_EXTRACT_YEAR, ID_EXTRACT_DATE,
                        ID_SHEEP_NEXT, ID_SHEEP_FIRST})
        EXPECT_FALSE(Enabled(command)) << command;
    // Sent anyway, the filter and the kind change nothing: rams stay in, the kind stays on the
    // farm, and the choice is put back.
    Command(ID_FILTER_RAMS);
    ChooseKind(CRITERIA_SOLD);
    const CCriteria& criteria = empty->GetCore().GetExtractionCriteria();
    EXPECT_TRUE(criteria.m_bRams);
    EXPECT_EQ(criteria.m_nType, CRITERIA_ON_FARM);
    EXPECT_EQ(bars().GetTypeList()->GetSelection(), CRITERIA_ON_FARM);
}

TEST_F(BarsTest, NavigationMovesTheCurrentAnimalAndTheRecordPane) {
    // Kind all lists all six animals, so navigation covers every one of them.
    ChooseKind(CRITERIA_ALL);
    // Selecting the first row disables First and enables Next.
    core().SelectSheepAt(0, true, false, nullptr);
    Pump();
    EXPECT_FALSE(Enabled(ID_SHEEP_FIRST));
    EXPECT_TRUE(Enabled(ID_SHEEP_NEXT));
    CFlockView* view = ViewOf(doc);
    // The tattoo of the list's only selected row, or empty when no row or several rows are
    // selected.
    const auto shown = [&] {
        const std::vector<long> rows = view->GetSelectedRows();
        return rows.size() == 1 ? view->GetRowSheep(rows[0])->GetTattoo() : WString();
    };
    // Rows in key order: EDIED ELAMB ELATER ESHEAR RADULT RSOLD.
    Command(ID_SHEEP_NEXT);
    EXPECT_EQ(core().GetCurrentKey(), u"ELAMB");
    EXPECT_EQ(shown(), u"ELAMB");
    // The record pane counts the current row from 1 over the rows shown.
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"Record: 2 Total: 6");
    Command(ID_SHEEP_LAST);
    EXPECT_EQ(core().GetCurrentKey(), u"RSOLD");
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"Record: 6 Total: 6");
    EXPECT_FALSE(Enabled(ID_SHEEP_NEXT));
    Command(ID_SHEEP_PREVIOUS);
    EXPECT_EQ(core().GetCurrentKey(), u"RADULT");
    Command(ID_SHEEP_FIRST);
    EXPECT_EQ(core().GetCurrentKey(), u"EDIED");
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"Record: 1 Total: 6");

    // Back returns to the animal current before the last move: RADULT, reached by Previous just
    // before First.
    EXPECT_TRUE(Enabled(ID_GO_BACK));
    Command(ID_GO_BACK);
    EXPECT_EQ(core().GetCurrentKey(), u"RADULT");
    EXPECT_EQ(shown(), u"RADULT");
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"Record: 5 Total: 6");
    EXPECT_TRUE(Enabled(ID_GO_FORWARD));
    Command(ID_GO_FORWARD);
    // Forward undoes the Back, and the list's selection follows the current key.
    EXPECT_EQ(shown(), core().GetCurrentKey());
}

TEST_F(BarsTest, CopyFromOneDocumentAndPasteIntoAnotherGivesEqualAnimals) {
    ChooseKind(CRITERIA_ALL);
    CFlockView* source = ViewOf(doc);
    // Select all under kind all takes all six animals.
    source->OnEditSelectAll();
    // What Copy puts on the clipboard (other test programs share the display's clipboard).
    wxDataObjectComposite data;
    source->CopyToDataSource(data);
    EXPECT_TRUE(data.IsSupported(wxDataFormat("Corvalen Records")));

    CSheepDocument* other = NewDocument();
    ASSERT_NE(other, nullptr);
    Pump();
    ViewOf(other)->PasteFromDataObject(data);
    Pump();
    ASSERT_EQ(other->GetCore().GetSheepCount(), 6);
    for (int i = 0; i < 6; ++i) {
        CSheep* copy = other->GetCore().GetSheepAt(i);
        CSheep* original = core().FindSheep(copy->GetTattoo());
        ASSERT_NE(original, nullptr);
        // Each copy is compared with its original by serialized bytes, so every stored field must
        // match, not only the tattoo.
        std::vector<uint8_t> a, b;
        CArchive arA(a, CArchive::store), arB(b, CArchive::store);
        original->Serialize(arA);
        copy->Serialize(arB);
        EXPECT_EQ(a, b) << WToUtf8(copy->GetTattoo());
        EXPECT_EQ(copy->GetEventCount(), original->GetEventCount());
    }
    // The new document's list shows the pasted animals on its farm.
    EXPECT_EQ(Rows(other), (Keys{u"RADULT", u"ELATER", u"ESHEAR", u"ELAMB"}));
}

TEST_F(BarsTest, ZoomBoxTakesPercentsBelowFourHundred) {
    wxComboBox* zoom = bars().GetZoomBox();
    // A value typed with its percent sign is taken and kept as typed.
    zoom->SetValue("150%");
    EXPECT_TRUE(bars().ApplyZoomText());
    EXPECT_EQ(zoom->GetValue(), "150%");
    // 400 is refused as the limit, and so are zero and text that is not a whole number.
    for (const char* refused : {"400", "0", "12a"}) {
        zoom->SetValue(refused);
        EXPECT_FALSE(bars().ApplyZoomText()) << refused;
        // A refused text gives way to the zoom in force.
        EXPECT_EQ(zoom->GetValue(), "150%") << refused;
    }
    // One message per refused text, three in all.
    EXPECT_EQ(host.MessageIds(), (std::vector<unsigned>(3, IDS_INVALID_ZOOM)));
    // A zoom of 50 matches the list entry at index 1, so that entry is selected rather than text
    // typed.
    bars().SetZoomText(50);
    EXPECT_EQ(zoom->GetSelection(), 1);
    // Minus one leaves the box empty.
    bars().SetZoomText(-1);
    EXPECT_EQ(zoom->GetValue(), "");

    EXPECT_EQ(zoom->GetToolTipText(), "Zoom");
    // Turning tooltips off clears them on the bar controls, the year edit included; turning them
    // on restores the texts.
    bars().SetTooltips(false);
    EXPECT_EQ(zoom->GetToolTipText(), "");
    EXPECT_EQ(bars().GetYearEdit()->GetToolTipText(), "");
    bars().SetTooltips(true);
    EXPECT_EQ(bars().GetYearEdit()->GetToolTipText(), "Extraction Date");
}

TEST_F(BarsTest, BarLayoutSurvivesARestart) {
    EXPECT_TRUE(bars().IsBarShown(ID_BAR_STANDARD));
    // The flock list shows its own bar.
    EXPECT_TRUE(bars().IsBarShown(ID_BAR_FILTER));
    EXPECT_FALSE(bars().IsBarShown(ID_BAR_NAVIGATOR));
    // ID_BAR_STANDARD toggles the standard bar.
    Command(ID_BAR_STANDARD);
    EXPECT_FALSE(bars().IsBarShown(ID_BAR_STANDARD));
    // Documents are marked unchanged so Stop closes without a save question.
    for (wxObject* open : App().GetDocManager()->GetDocuments())
        static_cast<wxDocument*>(open)->Modify(false);
    Stop();
    ASSERT_TRUE(Start());
    // The hidden bar comes back hidden after a restart, and after it is shown again, the next
    // restart keeps it shown.
    EXPECT_FALSE(bars().IsBarShown(ID_BAR_STANDARD));
    Command(ID_BAR_STANDARD);
    EXPECT_TRUE(bars().IsBarShown(ID_BAR_STANDARD));
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(bars().IsBarShown(ID_BAR_STANDARD));
}

TEST_F(BarsTest, AddRunsTheAddDialogAndTheNewAnimalBecomesCurrent) {
    EXPECT_TRUE(Enabled(ID_SHEEP_ADD));
    // Counts the dialogs the modal driver runs; exactly one must be shown.
    int runs = 0;
    // The driver takes the user's part: it fills in the tattoo, presses OK and returns the
    // dialog's code as the modal result.
    CvlSetModalDriver([&runs](wxDialog& dialog) {
        ++runs;
        auto& add = dynamic_cast<CAddSheepDlg&>(dialog);
        add.GetTattooEdit()->SetValue("NEW1");
        add.PressOk();
        return dialog.GetReturnCode();
    });
    // No breed plug-in checks the tattoo here: it is kept on asking. Without events the new
    // animal is not on the farm, and the list offers to show every animal.
    host.Reply(114, IDYES);
    host.Reply(18, IDYES);
    Command(ID_SHEEP_ADD);
    // Clearing the driver stops it answering dialogs in later tests.
    CvlSetModalDriver({});
    EXPECT_EQ(runs, 1);
    ASSERT_NE(core().FindSheep(u"NEW1"), nullptr);
    EXPECT_EQ(core().GetCurrentKey(), u"NEW1");
    // Six fixture animals plus the new one.
    EXPECT_EQ(core().GetSheepCount(), 7);
}

TEST_F(BarsTest, TheFilterBarShowsTheCriteriaOfTheActiveList) {
    // The first document's list is set to kind sold before a second document opens.
    ChooseKind(CRITERIA_SOLD);
    CSheepDocument* other = NewDocument();
    ASSERT_NE(other, nullptr);
    Pump();
    // The new list has its own criteria, so the bar shows on the farm with the date picker.
    EXPECT_EQ(bars().GetTypeList()->GetSelection(), CRITERIA_ON_FARM);
    EXPECT_TRUE(bars().GetDatePicker()->IsShown());
    // Activating the first list again puts its kind sold and its year 2010 back in the bar.
    ViewOf(doc)->Activate(true);
    Pump();
    EXPECT_EQ(bars().GetTypeList()->GetSelection(), CRITERIA_SOLD);
    EXPECT_EQ(bars().GetYearEdit()->GetValue(), "2010");
}

namespace {

// A report view as the Reporting bar sees it: what it was told to show and the hints it got.
class CFakeReportView : public wxView, public CDocView, public IReportSelectionView {
public:
    // Answering VIEW_KIND_REPORT is what lets the bar address this view as a report.
    int GetViewKind() const override { return VIEW_KIND_REPORT; }
    using wxView::OnUpdate;
    // Records each hint in order so the test can compare what the bar sent.
    void OnUpdate(CDocView*, uint32_t hint, CObject*) override { hints.push_back(hint); }
    void SetReport(int type, const WString& selection) override { reports.emplace_back(type, selection); }
    void SetReportYear(int year) override { years.push_back(year); }
    void OnDraw(wxDC*) override {}

    std::vector<uint32_t> hints;
    std::vector<std::pair<int, WString>> reports;
    std::vector<int> years;
};

}  // namespace

TEST_F(BarsTest, ReportingBarTellsTheReportViewWhatWasChosen) {
    CFrameBars& b = bars();
    // The type list starts empty, so the added types take indexes 0 and 1, as returned.
    b.ResetReportTypes();
    EXPECT_EQ(b.AddReportType(u"Tupping", 0), 0);
    EXPECT_EQ(b.AddReportType(u"Lambing", 1), 1);
    b.GetReportTypeList()->SetSelection(1);
    EXPECT_EQ(b.GetReportType(), 1);
    // With no years in the list the last year is -1; after three are appended it is the last one,
    // 2010.
    EXPECT_EQ(b.GetLastReportYear(), -1);
    for (const char* year : {"2008", "2009", "2010"}) b.GetReportYearList()->Append(year);
    EXPECT_EQ(b.GetLastReportYear(), 2010);
    b.GetReportSexList()->Append("Rams");
    b.GetReportSexList()->Append("Ewes");
    b.GetReportSexList()->SetSelection(1);
    EXPECT_EQ(b.GetReportSexText(), u"Ewes");

    // Only a report view takes them.
    b.ApplyReport(1, u"Ewes", 2009, REPORT_PART_ALL);

    // The fake view is added to the document and activated by hand; the test removes it from the
    // document and deletes it at the end.
    auto* report = new CFakeReportView;
    report->SetDocument(doc);
    core().AddView(report);
    App().GetDocManager()->ActivateView(report, true);
    EXPECT_TRUE(Enabled(ID_REPORT_TYPE));

    // Only the year part is applied: the view gets the year and hint 1 but no report call.
    b.ApplyReport(1, u"Ewes", 2009, REPORT_PART_YEAR);
    EXPECT_TRUE(report->reports.empty());
    EXPECT_EQ(report->years, std::vector<int>{2009});
    EXPECT_EQ(report->hints, std::vector<uint32_t>{1});

    b.GetReportSexList()->SetSelection(0);
    // The sex handler sends the whole report from the bar: type 1 with the chosen text, the last
    // year in the list and hint 3.
    b.OnReportSexChanged();
    EXPECT_EQ(report->reports, (std::vector<std::pair<int, WString>>{{1, u"Rams"}}));
    EXPECT_EQ(report->years.back(), 2010);
    EXPECT_EQ(report->hints.back(), 3u);

    // A re-read whose sex text is not in the list takes the first entry as a change of sex.
    b.GetReportSexList()->SetSelection(wxNOT_FOUND);
    report->reports.clear();
    // The re-read first sends the empty text of the empty selection, then selects entry 0 and
    // sends its text.
    b.OnUpdateReportBar();
    EXPECT_EQ(report->reports, (std::vector<std::pair<int, WString>>{{1, u""}, {1, u"Rams"}}));
    EXPECT_EQ(b.GetReportSexList()->GetSelection(), 0);

    // The view leaves the document before it is deleted; reactivating the flock list then greys
    // the report commands.
    core().RemoveView(report);
    delete report;
    ViewOf(doc)->Activate(true);
    Pump();
    EXPECT_FALSE(Enabled(ID_REPORT_TYPE));
}

TEST_F(BarsTest, ShowingAHiddenAnimalWidensTheCriteriaAndTheBarFollows) {
    // With rams filtered out, the sold ram is hidden on two counts.
    Command(ID_FILTER_RAMS);
    ASSERT_EQ(Rows(), (Keys{u"ESHEAR", u"ELAMB"}));
    // Yes is queued so that the selection below goes ahead.
    host.Reply(18, IDYES);
    core().SelectSheep(u"RSOLD", true, true, nullptr);
    Pump();
    const CCriteria& criteria = core().GetExtractionCriteria();
    // Widening sets every filter back to all, not only the ones that hid RSOLD.
    EXPECT_EQ(criteria.m_nType, CRITERIA_ALL);
    EXPECT_TRUE(criteria.m_bRams && criteria.m_bEwes && criteria.m_bAdults && criteria.m_bShearlings &&
                criteria.m_bLambs);
    EXPECT_EQ(bars().GetTypeList()->GetSelection(), CRITERIA_ALL);
    EXPECT_FALSE(bars().GetDatePicker()->IsShown());
    EXPECT_EQ(Rows().size(), 6u);
}

namespace {

// Records each zoom percent the bar orders, so a refused text can be seen to send nothing.
class CFakeZoomView : public wxView, public IZoomView {
public:
    void SetZoom(int percent) override { zooms.push_back(percent); }
    void OnDraw(wxDC*) override {}
    std::vector<int> zooms;
};

}  // namespace

TEST_F(BarsTest, ZoomBoxOrdersTheActiveViewAndShowsWhatTheViewSays) {
    auto* view = new CFakeZoomView;
    view->SetDocument(doc);
    // The fake becomes the active view, so the zoom box orders it.
    App().GetDocManager()->ActivateView(view, true);
    bars().GetZoomBox()->SetValue("150%");
    EXPECT_TRUE(bars().ApplyZoomText());
    bars().GetZoomBox()->SetValue("400");
    EXPECT_FALSE(bars().ApplyZoomText());
    // Only the accepted 150 reaches the view.
    EXPECT_EQ(view->zooms, std::vector<int>{150});
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{IDS_INVALID_ZOOM});

    // The view reports its zoom by sending the main window an event with the percent, and the box
    // shows that value with a percent sign.
    SendToMainWindow(CVL_EVT_SET_ZOOM_TEXT, 75);
    EXPECT_EQ(bars().GetZoomBox()->GetValue(), "75%");
    SendToMainWindow(CVL_EVT_SET_ZOOM_TEXT, 120);
    EXPECT_EQ(bars().GetZoomBox()->GetValue(), "120%");
    delete view;
    ViewOf(doc)->Activate(true);
    Pump();
}

TEST_F(BarsTest, SheetsAndTheReaderStayGreyUntilTheyExist) {
    for (int command : {ID_EID_DOWNLOAD, ID_EID_UPLOAD}) EXPECT_FALSE(Enabled(command)) << command;
    for (int command : {ID_OPERATIONS_TUPPING, ID_OPERATIONS_LAMBING, ID_OPTIONS_FARM, ID_OPTIONS_EVENTS})
        EXPECT_TRUE(Enabled(command)) << command;
    EXPECT_TRUE(Enabled(ID_SHEEP_ADD));
    EXPECT_TRUE(Enabled(ID_SHEEP_GOTO));
}

TEST_F(BarsTest, CutStaysGreyAndSelectAllFollowsTheAnimalsTheFilterShows) {
    EXPECT_FALSE(Enabled(57635));
    EXPECT_TRUE(Enabled(57642));
    // Before any of them came to the farm: the flock has animals, the list shows none.
    core().GetExtractionCriteria().m_dtDate = Date(1990, 1, 1);
    core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
    Pump();
    // The flock still holds animals, so only the empty list can grey the command that was enabled
    // above.
    ASSERT_GT(core().GetSheepCount(), 0);
    ASSERT_EQ(ViewOf(doc)->GetRowCount(), 0);
    EXPECT_FALSE(Enabled(57642));
    EXPECT_FALSE(Enabled(57635));
}

TEST_F(BarsTest, TheRecordPaneFollowsGotoSortingAndDeleteAndEmptiesWithTheLastDocument) {
    ChooseKind(CRITERIA_ALL);
    CFlockView* view = ViewOf(doc);
    // Rows in key order: EDIED ELAMB ELATER ESHEAR RADULT RSOLD.
    core().SelectSheep(u"RADULT", true, false, nullptr);
    Pump();
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"Record: 5 Total: 6");
    view->SortByKind(SF_KEY);  // the same column again: the other way round
    Pump();
    // In reversed order RADULT is second of six.
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"Record: 2 Total: 6");
    host.Reply(1020, IDYES);
    Command(40035);
    EXPECT_EQ(core().GetSheepCount(), 5);
    // Which row has focus after the removal is not fixed here, so the expected text is built from
    // it; with no focused row the record number shows as a dash.
    const long focused = view->GetFocusedRow();
    EXPECT_EQ(Frame()->GetRecordPaneText(),
              (focused < 0 ? WString(u"Record: - Total: 5")
                           : u"Record: " + Utf8ToW(std::to_string(focused + 1)) + u" Total: 5"));

    for (wxObject* open : App().GetDocManager()->GetDocuments())
        static_cast<wxDocument*>(open)->Modify(false);
    // Once the last document closes, the record pane is emptied.
    App().GetDocManager()->CloseDocuments(true);
    Pump();
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"");
}

TEST_F(BarsTest, TheRecordPaneIsWideEnoughForItsText) {
    ChooseKind(CRITERIA_ALL);
    wxStatusBar* bar = Frame()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // The bar's font is kept so it can be put back after the test scales it.
    const wxFont normal = bar->GetFont();
    // At the theme's font, and at a font far larger than the narrowest width was made for.
    const struct {
        double scale;
        const char16_t* animal;
    } cases[] = {{1.0, u"RADULT"}, {3.0, u"ELAMB"}};
    for (const auto& [scale, animal] : cases) {
        bar->SetFont(normal.Scaled(float(scale)));
        core().SelectSheep(animal, true, false, nullptr);
        Pump();
        const wxString text = ToWx(Frame()->GetRecordPaneText());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(bar->GetStatusText(1), text);
        wxRect pane;
        ASSERT_TRUE(bar->GetFieldRect(1, pane));
        // The pane is never narrower than 120 pixels and must also fit the measured text at each
        // scale.
        EXPECT_GE(pane.width, 120) << scale;
        EXPECT_GE(pane.width, bar->GetTextExtent(text).x) << scale;
    }
    bar->SetFont(normal);
}

TEST_F(BarsTest, ARefillSizesTheColumnsToTheirWidestText) {
    // A very long tattoo makes one cell far wider than the others.
    auto* sheep = new CSheep(u"RAMWITHAVERYLONGTATTOOINDEED2010", SEX_RAM, &core());
    // The purchase event and purchase date put it on the farm, so the refilled list shows it.
    sheep->AddEvent(new CEvent(Date(2006, 1, 1), 1, u"Market", u"100"), false);
    const COleDateTime bought = Date(2006, 1, 1);
    sheep->SetFieldValue(SF_DATE_OF_PURCHASE, &bought);
    ASSERT_GE(core().AddSheep(sheep, false), 0);
    core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
    Pump();
    CFlockView* view = ViewOf(doc);
    wxListCtrl* list = view->GetListCtrl();
    ASSERT_NE(list, nullptr);
    // Each column must be at least as wide as the widest text the list would draw in it, measured
    // with the list's font.
    for (int column = 0; column < view->GetColumnCount(); ++column) {
        int widest = 0;
        for (long row = 0; row < view->GetRowCount(); ++row)
            widest = std::max(
                widest, list->GetTextExtent(ToWx(view->GetCellText(row, view->GetColumnKind(column)))).x);
        EXPECT_GE(list->GetColumnWidth(column), widest) << column;
    }
}

TEST_F(BarsTest, TheFilterBarShowsItsKindsWholeAndItsPromptsInTheStatusBar) {
    wxChoice* type = bars().GetTypeList();
    // The type choice is at least its best size, so the text of no kind is cut.
    EXPECT_GE(type->GetSize().x, type->GetBestSize().x);

    auto* bar = dynamic_cast<wxAuiToolBar*>(Frame()->FindWindow(WxCommandId(ID_BAR_FILTER)));
    ASSERT_NE(bar, nullptr);
    Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Pump();
    const wxString prompt = bar->FindTool(WxCommandId(ID_FILTER_RAMS))->GetLongHelp();
    ASSERT_FALSE(prompt.empty());
    const wxString idle = Frame()->GetStatusBar()->GetStatusText(0);
    const wxRect rams = bar->GetToolRect(WxCommandId(ID_FILTER_RAMS));
    // A motion event at the centre of the rams tool puts its long help in status pane 0; leaving
    // the bar restores the idle text.
    wxMouseEvent move(wxEVT_MOTION);
    move.m_x = rams.x + rams.width / 2;
    move.m_y = rams.y + rams.height / 2;
    move.SetEventObject(bar);
    bar->ProcessWindowEvent(move);
    EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(0), prompt);
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(bar);
    bar->ProcessWindowEvent(leave);
    EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(0), idle);
}

TEST_F(BarsTest, TheDocumentGreysAndGivesBackTheCriteriaCommands) {
    const int criteria[] = {ID_FILTER_RAMS,       ID_FILTER_EWES,  ID_FILTER_ADULTS,
                            ID_FILTER_SHEARLINGS, ID_FILTER_LAMBS, ID_EXTRACT_TYPE};
    for (int command : criteria) EXPECT_TRUE(Enabled(command)) << command;
    // Passing TRUE greys all six commands, and passing FALSE enables them again.
    core().EnableExtractionMenu(TRUE);
    for (int command : criteria) EXPECT_FALSE(Enabled(command)) << command;
    core().EnableExtractionMenu(FALSE);
    for (int command : criteria) EXPECT_TRUE(Enabled(command)) << command;
}
