#include "views/report_view.h"

#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <set>

#include "abi/dual_slots.h"
#include "document/breeding/ui/signet_averages_dlg.h"
#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/automation/slot_call.h"
#include "platform/settings.h"
#include "records/address.h"
#include "records/criteria.h"
#include "records/event.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "records/tupping.h"
#include "shell/frame_bars.h"
#include "shell/main_frame.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/flock_view.h"
#include "views/list_print.h"
#include "views/sheep_document.h"

namespace {

constexpr const char16_t* kBreed = u"General Sheep";
constexpr int kReportCommand = 40103;

COleDateTime Day(int y, int m, int d) {
    return COleDateTime(y, m, d, 0, 0, 0);
}

class ReportViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"View", u"Flock");
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", kBreed, Utf8ToW(CVL_GENERAL_BREED));
        ASSERT_TRUE(Start());
        doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
        ASSERT_NE(doc, nullptr);
        core().SetAttribute(FARM_BREED, kBreed);
        ASSERT_EQ(core().LoadBreedPlugIn(kBreed, true), BREED_LOADED);
        Add(u"E1", SEX_EWE,
            {{Day(2018, 3, 1), EVENT_PURCHASED, u"Hill"}, {Day(2023, 5, 1), EVENT_SOLD, u"Mart"}});
        Add(u"R1", SEX_RAM, {{Day(2020, 4, 1), EVENT_PURCHASED, u"Hill"}});
        Add(u"E2", SEX_EWE,
            {{Day(2021, 4, 1), EVENT_PURCHASED, u"hill"}, {Day(2023, 2, 1), EVENT_DIED, u"Old age"}});
        core().SetModifiedFlag(false);
        Pump();
    }

    void TearDown() override {
        for (wxObject* open : App().GetDocManager()->GetDocuments())
            static_cast<wxDocument*>(open)->Modify(false);
        ShellTest::TearDown();
    }

    struct Ev {
        COleDateTime date;
        uint32_t code;
        const char16_t* param;
    };
    void Add(const char16_t* tattoo, int32_t sex, std::initializer_list<Ev> events) {
        auto* sheep = new CSheep(tattoo, sex, &core());
        for (const Ev& e : events) sheep->AddEvent(new CEvent(e.date, e.code, e.param), false);
        ASSERT_GE(core().AddSheep(sheep, false), 0);
    }

    CSheepDoc& core() { return doc->GetCore(); }
    CFrameBars& bars() { return *Frame()->GetBars(); }

    // The report of that type shown through its command, for the year chosen on the bar.
    CReportView* ShowReport(int type, int year, const WString& selection = {}) {
        bars().ApplyReportSelection(kReportCommand + type, selection);
        Pump();
        wxChoice* years = bars().GetReportYearList();
        const int at = years->FindString(wxString::Format("%d", year));
        EXPECT_NE(at, wxNOT_FOUND);
        years->SetSelection(at);
        bars().OnReportYearChanged();
        Pump();
        return dynamic_cast<CReportView*>(App().GetDocManager()->GetCurrentView());
    }

    std::vector<WString> Column(CReportView* view, unsigned kind) {
        std::vector<WString> texts;
        for (int c = 0; c < view->GetColumnCount(); ++c)
            if (view->GetColumnKind(c) == kind)
                for (long row = 0; row < view->GetRowCount(); ++row)
                    texts.push_back(view->GetItemText(row, c));
        return texts;
    }

    CSheepDocument* doc = nullptr;
};

TEST_F(ReportViewTest, TheMovementBookRunsWithTheShippedBreed) {
    CReportView* view = ShowReport(REPORT_MOVEMENTS, 2023);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetReportType(), REPORT_MOVEMENTS);
    EXPECT_EQ(view->GetYear(), 2023);
    EXPECT_EQ(Frame()->GetContextBarKind(), 2);
    // The plug-in bound the book's columns through the view's interface.
    ASSERT_EQ(view->GetColumnCount(), 10);
    EXPECT_EQ(view->GetColumnTitle(0), u"Date");
    EXPECT_EQ(Column(view, 101), (std::vector<WString>{u"", u"Died", u"Sold"}));
    EXPECT_EQ(Column(view, 104), (std::vector<WString>{u"", u"E2", u"E1"}));
    EXPECT_EQ(Column(view, 106), (std::vector<WString>{u"2", u"1", u"0"}));
    EXPECT_EQ(Column(view, 108), (std::vector<WString>{u"1", u"1", u"1"}));
    EXPECT_EQ(Column(view, 109), (std::vector<WString>{u"3", u"2", u"1"}));
    EXPECT_NE(view->GetFrame()->GetLabel().Find(": Report View: Movement Book 2023"), wxNOT_FOUND);

    // Copy: every cell and a tab, CR LF per row, a closing NUL.
    const std::string copied = view->BuildCopyText({2});
    EXPECT_EQ(copied.substr(copied.size() - 4), std::string("\t\r\n") + '\0');
    EXPECT_NE(copied.find("\tSold\t1\tEwe\tE1\tMart\t0\t0\t1\t1\t"), std::string::npos);
}

// A report chosen from View | Reports the first time, from either kind of view and with no layout of
// the bars stored: the report takes the documents area and the Reporting bar shows its lists at
// their width.
// View | Reports holds the breed's reports before it is first opened: GTK sizes a menu before the
// handlers of its opening run, and entries made there would show in a menu a few pixels wide.
TEST_F(ReportViewTest, TheReportsMenuIsFilledBeforeItOpens) {
    wxMenuBar* menus = Frame()->GetMenuBar();
    wxMenu* viewMenu = menus->GetMenu(size_t(menus->FindMenu("View")));
    wxMenuItem* reports = viewMenu->FindItem(viewMenu->FindItem("Reports"));
    ASSERT_TRUE(reports && reports->GetSubMenu());
    std::vector<wxString> entries;
    for (wxMenuItem* item : reports->GetSubMenu()->GetMenuItems())
        entries.push_back(item->GetItemLabelText());
    EXPECT_EQ(entries, (std::vector<wxString>{"Tupping", "Lambing", "Movement Book", "Address Events"}));
}

TEST_F(ReportViewTest, AReportFromTheViewMenuOpensAtItsFullWidth) {
    Frame()->SetSize(wxSize(900, 600));
    Pump();
    for (int other : {ID_VIEW_SHEEP, ID_VIEW_FLOCK}) {
        SCOPED_TRACE(other);
        wxCommandEvent go(wxEVT_MENU, WxCommandId(other));
        Frame()->GetEventHandler()->ProcessEvent(go);
        Pump();
        // View | Reports opened, as the toolkit tells the frame: the breed's reports fill it.
        wxMenuBar* menus = Frame()->GetMenuBar();
        wxMenu* viewMenu = menus->GetMenu(size_t(menus->FindMenu("View")));
        wxMenuItem* reports = viewMenu->FindItem(viewMenu->FindItem("Reports"));
        ASSERT_TRUE(reports && reports->GetSubMenu());
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, reports->GetSubMenu());
        open.SetEventObject(reports->GetSubMenu());
        Frame()->GetEventHandler()->ProcessEvent(open);
        const int id = WxCommandId(kReportCommand + REPORT_MOVEMENTS);
        ASSERT_NE(menus->FindItem(id), nullptr);
        wxCommandEvent pick(wxEVT_MENU, id);
        pick.SetEventObject(Frame()->GetMenuBar());
        Frame()->GetEventHandler()->ProcessEvent(pick);
        Pump();
        auto* view = dynamic_cast<CReportView*>(App().GetDocManager()->GetCurrentView());
        ASSERT_NE(view, nullptr);
        EXPECT_GT(view->GetFrame()->GetClientSize().x, 600);
        wxWindow* bar = Frame()->FindWindow(WxCommandId(ID_BAR_REPORTING));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsShown());
        EXPECT_GE(bar->GetSize().x, bars().GetReportYearList()->GetSize().x + 150);
    }
}

TEST_F(ReportViewTest, RowsFollowTheAnimalsTheyShow) {
    CReportView* view = ShowReport(REPORT_ADDRESS_EVENTS, 2023, u"Hill");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSelection(), u"Hill");
    EXPECT_EQ(Column(view, 101), (std::vector<WString>{u"E1", u"E2", u"R1"}));
    // An animal deleted elsewhere leaves the report at once: no row keeps it.
    int index = -1;
    ASSERT_TRUE(core().FindSheepIndex(u"E2", &index));
    core().DeleteSheep(index);
    core().UpdateAllViews(nullptr, HINT_SHEEP, nullptr);
    EXPECT_EQ(Column(view, 101), (std::vector<WString>{u"E1", u"R1"}));
    // Removing rows from the report deletes nothing.
    view->SelectOnly(0);
    view->OnDeleteRecords();
    EXPECT_EQ(Column(view, 101), (std::vector<WString>{u"R1"}));
    EXPECT_EQ(core().GetSheepCount(), 2);
}

// The plug-in calls the two slots by number; a plug-in that kept the interface after the view went
// gets an error, not the freed view.
TEST_F(ReportViewTest, ColumnsAreBoundThroughSlotsSevenAndEight) {
    CReportView* view = ShowReport(REPORT_LAMBING, 2023);
    ASSERT_NE(view, nullptr);
    IReportView* itf = view->GetAutomation()->GetReportView();
    itf->AddRef();
    EXPECT_EQ(CallSlot(itf, dual_slots::report_view::kResetColumns), S_OK);
    EXPECT_EQ(view->GetColumnCount(), 0);
    CComBSTR a(u"A"), b(u"B"), c(u"C");
    EXPECT_EQ(CallSlot(itf, dual_slots::report_view::kBindColumn, BSTR(a), LONG(100), LONG(-1)), S_OK);
    EXPECT_EQ(CallSlot(itf, dual_slots::report_view::kBindColumn, BSTR(b), LONG(101), LONG(-1)), S_OK);
    // Position p goes to p + 1.
    EXPECT_EQ(CallSlot(itf, dual_slots::report_view::kBindColumn, BSTR(c), LONG(112), LONG(0)), S_OK);
    EXPECT_EQ(view->GetColumnTitle(0), u"A");
    EXPECT_EQ(view->GetColumnTitle(1), u"C");
    EXPECT_EQ(view->GetColumnTitle(2), u"B");
    view->GetFrame()->Close(true);
    Pump();
    EXPECT_TRUE(FAILED(CallSlot(itf, dual_slots::report_view::kBindColumn, BSTR(a), LONG(100), LONG(-1))));
    itf->Release();
}

TEST_F(ReportViewTest, TheBarOffersTheBreedsReportsYearsAndSelections) {
    CReportView* view = ShowReport(REPORT_TUPPING, 2022);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(bars().GetReportTypeList()->GetCount(), 4u);
    wxChoice* sexes = bars().GetReportSexList();
    ASSERT_EQ(sexes->GetCount(), 2u);
    EXPECT_EQ(sexes->GetString(0), "Rams");
    EXPECT_EQ(view->GetSelection(), u"Rams");
    const int thisYear = COleDateTime::GetCurrentTime().GetYear();
    EXPECT_EQ(bars().GetLastReportYear(), thisYear);
    EXPECT_EQ(view->GetYear(), 2022);
    // The Reports menu lists them, each with the breed's prompt, the shown one checked.
    wxMenuItem* book = Frame()->GetMenuBar()->FindItem(WxCommandId(kReportCommand + REPORT_MOVEMENTS));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetHelp(), "Shows the flock's movements in a year with the stock after each");
    wxMenuItem* tupping = Frame()->GetMenuBar()->FindItem(WxCommandId(kReportCommand + REPORT_TUPPING));
    ASSERT_NE(tupping, nullptr);
    Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Frame()->GetMenuBar()->UpdateMenus();
    EXPECT_TRUE(tupping->IsChecked());
    EXPECT_FALSE(book->IsChecked());
}

// Picks an entry of one of the bar's lists as the farmer does.
void Choose(wxChoice* list, const wxString& text) {
    const int at = list->FindString(text);
    ASSERT_NE(at, wxNOT_FOUND) << text;
    list->SetSelection(at);
    wxCommandEvent picked(wxEVT_CHOICE, list->GetId());
    picked.SetEventObject(list);
    picked.SetInt(at);
    picked.SetString(text);
    list->ProcessWindowEvent(picked);
}

// The address report picked from the bar: its third list holds the flock's addresses, and the report
// lists every year's dealings with the one picked, under a title that names no year.
TEST_F(ReportViewTest, TheAddressReportIsPickedFromTheReportingBar) {
    for (const char16_t* name : {u"Hill", u"Mart"})
        core().GetStores().SetAddressAt(name, MakeRef<CLocalAddress>(name));
    ASSERT_NE(ShowReport(REPORT_MOVEMENTS, 2023), nullptr);
    Choose(bars().GetReportTypeList(), "Address Events");
    Pump();
    wxChoice* addresses = bars().GetReportSexList();
    ASSERT_EQ(addresses->GetCount(), 2u);
    EXPECT_EQ(addresses->GetString(0), "Hill");
    EXPECT_EQ(addresses->GetString(1), "Mart");
    Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(addresses->IsEnabled());
    EXPECT_FALSE(bars().GetReportYearList()->IsEnabled());

    Choose(addresses, "Mart");
    Pump();
    auto* view = dynamic_cast<CReportView*>(App().GetDocManager()->GetCurrentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetReportType(), REPORT_ADDRESS_EVENTS);
    EXPECT_EQ(Column(view, 101), (std::vector<WString>{u"E1"}));
    const wxString title = view->GetFrame()->GetLabel();
    EXPECT_NE(title.Find(": Report View: Events of Mart"), wxNOT_FOUND) << title;
    EXPECT_EQ(title.Find("2023"), wxNOT_FOUND) << title;

    Choose(addresses, "Hill");
    Pump();
    EXPECT_EQ(Column(view, 101), (std::vector<WString>{u"E1", u"E2", u"R1"}));
    EXPECT_EQ(Column(view, 100).size(), 3u);
}

// What the Reporting bar shows is what the report shows: an address renamed without its history (its
// events still name its old key) is listed by its name and reports by its key under a title that
// names it as the bar does; a sex picked after a year keeps that year; a selection that is neither
// Rams nor Ewes (a script's) lists no one.
TEST_F(ReportViewTest, TheReportShowsWhatTheBarShows) {
    auto hill = MakeRef<CLocalAddress>(u"Hill");
    core().GetStores().SetAddressAt(u"Hill", hill);
    hill->SetID(u"Hill Farm");
    core().GetStores().SetAddressAt(u"Mart", MakeRef<CLocalAddress>(u"Mart"));
    for (auto [year, ewe] : {std::pair{2022, u"E1"}, {2023, u"E2"}}) {
        auto record = CRefPtr<CRamLambingData>::Adopt(new CRamLambingData);
        record->StoreDateIn(Day(year, 10, 1));
        record->SetEwes({ewe});
        core().FindSheep(u"R1")->AddTuppingRecord(record);
    }
    struct Row {
        const char* what;
        std::function<CReportView*()> pick;
        int year;
        WString selection;
        std::vector<WString> tattoos;  // column kind 1 (the tattoo) or 101 (the address report's)
        unsigned kind;
        WString title;  // as the window's caption ends
    };
    const Row rows[] = {
        {"a renamed address",
         [&] {
             ShowReport(REPORT_ADDRESS_EVENTS, 2023);
             wxChoice* addresses = bars().GetReportSexList();
             EXPECT_EQ(addresses->GetString(0), "Hill Farm");
             Choose(addresses, "Hill Farm");
             Pump();
             return dynamic_cast<CReportView*>(App().GetDocManager()->GetCurrentView());
         },
         -1,
         u"Hill",
         {u"E1", u"E2", u"R1"},
         101,
         u"Events of Hill Farm"},
        {"the sex after the year",
         [&] {
             ShowReport(REPORT_TUPPING, 2022);
             Choose(bars().GetReportSexList(), "Ewes");
             Pump();
             return dynamic_cast<CReportView*>(App().GetDocManager()->GetCurrentView());
         },
         2022,
         u"Ewes",
         {u"E1"},
         1,
         u"Tupping Report: Ewes 2022"},
        {"back to the rams in that year",
         [&] {
             Choose(bars().GetReportSexList(), "Rams");
             Pump();
             return dynamic_cast<CReportView*>(App().GetDocManager()->GetCurrentView());
         },
         2022,
         u"Rams",
         {u"R1"},
         1,
         u"Tupping Report: Rams 2022"},
        {"a selection a script gives",
         [&] { return ShowReport(REPORT_TUPPING, 2023, u"Hill"); },
         2023,
         u"Hill",
         {},
         1,
         u"Tupping Report: Ewes 2023"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CReportView* view = row.pick();
        ASSERT_NE(view, nullptr);
        if (row.year > 0) {
            EXPECT_EQ(view->GetYear(), row.year);
            EXPECT_EQ(bars().GetReportYearList()->GetStringSelection(), wxString::Format("%d", row.year));
        }
        EXPECT_EQ(view->GetSelection(), row.selection);
        EXPECT_EQ(Column(view, row.kind), row.tattoos);
        EXPECT_EQ(view->GetTitle(), row.title);
        EXPECT_TRUE(view->GetFrame()->GetLabel().EndsWith(": Report View: " + ToWx(row.title)))
            << view->GetFrame()->GetLabel();
    }
}

// The Record column (the animal's place in the flock) shows in both tupping lists, as in the
// lambing report and the flock list.
TEST_F(ReportViewTest, TheTuppingReportShowsTheRecordColumn) {
    auto record = CRefPtr<CRamLambingData>::Adopt(new CRamLambingData);
    record->StoreDateIn(Day(2023, 10, 1));
    record->SetEwes({u"E2", u"E1"});
    CSheep* ram = core().FindSheep(u"R1");
    ASSERT_NE(ram, nullptr);
    ram->AddTuppingRecord(record);
    for (const char16_t* list : {u"Rams", u"Ewes"}) {
        SCOPED_TRACE(WToUtf8(list));
        CReportView* view = ShowReport(REPORT_TUPPING, 2023, list);
        ASSERT_NE(view, nullptr);
        CComBSTR title(u"Record");
        ASSERT_EQ(CallSlot(view->GetAutomation()->GetReportView(), dual_slots::report_view::kBindColumn,
                           BSTR(title), LONG(KIND_RECORD), LONG(-1)),
                  S_OK);
        view->FillList();
        std::vector<WString> expected;
        for (long row = 0; row < view->GetRowCount(); ++row) {
            int index = -1;
            ASSERT_TRUE(core().FindSheepIndex(view->GetItemText(row, 0), &index));
            expected.push_back(IntToW(index + 1));
        }
        EXPECT_EQ(expected.size(), list == WString(u"Rams") ? 1u : 2u);
        EXPECT_EQ(Column(view, KIND_RECORD), expected);
    }
}

// A movement book wider than the paper prints its date and tattoo on every page, so that no page
// shows counts that cannot be told apart.
TEST_F(ReportViewTest, EveryPrintedPageOfTheMovementBookHoldsItsDateAndTattoo) {
    CReportView* view = ShowReport(REPORT_MOVEMENTS, 2023);
    ASSERT_NE(view, nullptr);
    // Columns as wide as a farmer may drag them.
    for (int c = 0; c < view->GetColumnCount(); ++c) view->GetListCtrl()->SetColumnWidth(c, 180);
    wxBitmap paper(850, 1100);
    wxMemoryDC dc(paper);
    CListPrintout printout(view, *view->GetPageSetup(), true);
    PrepareLetterPrintout(printout, dc);
    const CListBands& bands = printout.GetBands();
    ASSERT_GT(bands.ColumnBands(), 1);
    std::set<int> printed;
    for (int band = 0; band < bands.ColumnBands(); ++band) {
        const std::vector<int> columns = bands.BandColumns(band, view->GetColumnCount());
        std::vector<unsigned> kinds;
        for (int c : columns) {
            kinds.push_back(view->GetColumnKind(c));
            printed.insert(c);
        }
        EXPECT_EQ(kinds.front(), 100u) << band;
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), 104u), kinds.end()) << band;
    }
    EXPECT_EQ(int(printed.size()), view->GetColumnCount());
    for (int page = 1; page <= bands.PageCount(); ++page) EXPECT_TRUE(printout.OnPrintPage(page));
}

// Signet Averages from the flock list: the list's current animal gets the dialog the record view
// gives it, enabled by the same rule (a date of birth, and born on the farm as the breed says).
class SignetAveragesTest : public ReportViewTest {
protected:
    void SetUp() override {
        ReportViewTest::SetUp();
        if (HasFatalFailure()) return;
        const COleDateTime born = Day(2021, 3, 1);
        Add(u"HOME", SEX_EWE, {{born, EVENT_BORN, nullptr}});
        Add(u"BOUGHT", SEX_EWE, {{born, EVENT_BORN, nullptr}, {Day(2021, 9, 1), EVENT_PURCHASED, nullptr}});
        Add(u"NODATE", SEX_EWE, {});
        ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CFlockView)));
        core().GetExtractionCriteria().m_nType = CRITERIA_ALL;
        core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
        core().SetModifiedFlag(false);
        Pump();
    }
    void Select(const char16_t* tattoo) {
        int index = -1;
        ASSERT_TRUE(core().FindSheepIndex(tattoo, &index));
        core().SelectSheepAt(index, true, false, nullptr);
        Pump();
    }
    bool Enabled() {
        Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        Frame()->GetMenuBar()->UpdateMenus();
        wxMenuItem* item = Frame()->GetMenuBar()->FindItem(WxCommandId(ID_SHEEP_SIGNET));
        return item && item->IsEnabled();
    }
};

TEST_F(SignetAveragesTest, TheFlockListRunsTheDialogForItsCurrentAnimal) {
    ASSERT_TRUE(dynamic_cast<CFlockView*>(App().GetDocManager()->GetCurrentView()));
    const struct {
        const char16_t* tattoo;
        bool enabled;
    } cases[] = {{u"HOME", true}, {u"BOUGHT", false}, {u"NODATE", false}};
    for (const auto& c : cases) {
        Select(c.tattoo);
        EXPECT_EQ(Enabled(), c.enabled) << WToUtf8(c.tattoo);
        EXPECT_EQ(GetDocCommandState(core(), ID_SHEEP_SIGNET).enabled, c.enabled) << WToUtf8(c.tattoo);
    }

    Select(u"HOME");
    {
        ModalScript script({[](wxDialog& dialog) {
            auto* awt = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_SIGNET_AWT));
            EXPECT_NE(awt, nullptr);
            if (awt) awt->ChangeValue("12.5");
            return dialog.Validate() && dialog.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
        }});
        wxCommandEvent event(wxEVT_MENU, WxCommandId(ID_SHEEP_SIGNET));
        event.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(event);
        Pump();
    }
    const CSignetData* averages = core().GetSignetAverages(core().FindSheep(u"HOME"));
    ASSERT_NE(averages, nullptr);
    EXPECT_DOUBLE_EQ(averages->m_dblAWT, 12.5);
    EXPECT_TRUE(core().IsModified());
}

}  // namespace
