// The flock closed under every window that works on it, in every way a user or a script closes
// it: the window goes with its view, nothing reaches the closed flock, and under a modal dialog
// (ours, or one the toolkit runs itself) a script's call that would change, close or open a flock is
// refused as busy. What a script holds of an animal that goes (deleted, its event deleted on the
// History page, its flock closed) answers disconnected.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "document/breeding/ui/signet_averages_dlg.h"
#include "document/core/command_ids.h"
#include "document/core/event_history.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheet.h"
#include "document/reports/report_rows.h"
#include "platform/automation/dbus_server.h"
#include "platform/settings.h"
#include "records/address.h"
#include "records/event.h"
#include "records/sheep.h"
#include "shell/frame_bars.h"
#include "support/faulty_file_ops.h"
#include "support/modal_script.h"
#include "support/private_bus.h"
#include "support/shell_fixture.h"
#include "views/address_browser.h"
#include "views/antecedants_view.h"
#include "views/event_list_box.h"
#include "views/flock_view.h"
#include "views/record_pages.h"
#include "views/record_view.h"
#include "views/report_view.h"
#include "views/sheep_document.h"
#include "views/sheep_html_view.h"
#include "views/view_windows.h"

namespace {

constexpr const char16_t* kBreed = u"General Sheep";
constexpr int kReportCommand = 40103;
constexpr const char* kBusy = "net.velmora.Dedov.Error.E8001010A";
constexpr const char* kDisconnected = "net.velmora.Dedov.Error.E80010108";
constexpr guint16 kMethod = 1, kGet = 2, kPut = 4;

enum class Window { ReportPane, FlockListPreview, MovementBookPreview, PedigreePreview };
enum class Way { FileClose, TabClose, FileOpenOverUntitled, BusClose, BusQuit };

const char* Name(Window w) {
    static const char* const names[] = {"report pane", "flock list preview", "movement book preview",
                                        "pedigree preview"};
    return names[int(w)];
}
const char* Name(Way w) {
    static const char* const names[] = {"File|Close", "the tab's close", "File|Open over an untitled flock",
                                        "a script's Close", "a script's Quit"};
    return names[int(w)];
}

class ClosingFlockTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_FALSE(bus.Address().empty());
        // The program serves its objects on this test's own bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
        UseBreed(u"Flock", kBreed, CVL_GENERAL_BREED);
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"Report XSL", Utf8ToW(CVL_REPORT_XSL));
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"Report CSS", Utf8ToW(CVL_REPORT_CSS));
        flockFile = folders.Root() / "flock.cvl";
        otherFile = folders.Root() / "other.cvl";
        WriteFlock(flockFile, kBreed, Fill);
        WriteFlock(otherFile, kBreed, Fill);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(App().GetBusServer().IsRunning());
        script = ConnectToBus(bus.Address());
        ASSERT_NE(script, nullptr);
    }
    void TearDown() override {
        if (m_running) ForgetChanges();
        ShellTest::TearDown();
        if (script) g_object_unref(script);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // A ram, a ewe bought a year ago (the movement book's year) and a ewe born on the farm (Signet).
    static void Fill(CSheepDoc& doc) {
        AddBought(doc, u"RAM1", SEX_RAM);
        CSheep* ewe = AddBought(doc, u"EWE1", SEX_EWE);
        if (ewe) ewe->SetSire(u"RAM1");
        auto* home = new CSheep(u"HOME", SEX_EWE, &doc);
        home->AddEvent(new CEvent(COleDateTime(2021, 3, 1, 0, 0, 0), EVENT_BORN, nullptr), false);
        EXPECT_GE(doc.AddSheep(home, false), 0);
        auto market = MakeRef<CLocalAddress>(u"MARKET");
        market->SetAddress(u"Market Hall\r\nTown");
        doc.GetStores().SetAddressAt(u"MARKET", market);
    }

    // The flock in the flock list: the file, or an untitled flock holding the same animals.
    CSheepDocument* OpenFlock(bool untitled) {
        CSheepDocument* doc = nullptr;
        if (untitled) {
            doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
            if (!doc) return nullptr;
            CSheepDoc& core = doc->GetCore();
            core.SetAttribute(FARM_BREED, kBreed);
            EXPECT_EQ(core.LoadBreedPlugIn(kBreed, true), BREED_LOADED);
            Fill(core);
        } else {
            doc = dynamic_cast<CSheepDocument*>(App().OpenDocumentFile(flockFile.string()));
            if (!doc) return nullptr;
        }
        CSheepDoc& core = doc->GetCore();
        core.GetExtractionCriteria().m_nType = CRITERIA_ALL;
        core.SelectSheep(u"EWE1", false, false, nullptr);
        core.SetModifiedFlag(false);
        core.UpdateAllViews(nullptr, HINT_SHEEP_SET);
        Pump();
        return doc;
    }

    template <class View>
    View* ShowView(CSheepDocument* doc) {
        EXPECT_TRUE(Frame()->SwitchView(wxCLASSINFO(View)));
        Pump();
        for (wxView* v : doc->GetViewsVector())
            if (auto* view = dynamic_cast<View*>(v)) return view;
        return nullptr;
    }

    // The window opened through its command; its view in `view`.
    wxWindow* OpenWindow(Window window, CSheepDocument* doc, wxView*& view) {
        switch (window) {
            case Window::ReportPane: {
                auto* record = ShowView<CSheepView>(doc);
                view = record;
                if (!record) return nullptr;
                Command(ID_FILE_REPORT);
                return record->GetReport();
            }
            case Window::FlockListPreview:
                view = ShowView<CFlockView>(doc);
                break;
            case Window::MovementBookPreview: {
                CFrameBars& bars = *Frame()->GetBars();
                bars.ApplyReportSelection(kReportCommand + REPORT_MOVEMENTS, {});
                Pump();
                wxChoice* years = bars.GetReportYearList();
                const int year = (COleDateTime::GetCurrentTime() - COleDateTimeSpan(365, 0, 0, 0)).GetYear();
                const int at = years->FindString(wxString::Format("%d", year));
                EXPECT_NE(at, wxNOT_FOUND);
                years->SetSelection(at);
                bars.OnReportYearChanged();
                Pump();
                view = dynamic_cast<CReportView*>(App().GetDocManager()->GetCurrentView());
                break;
            }
            case Window::PedigreePreview:
                view = ShowView<CAntecedantsView>(doc);
                break;
        }
        if (!view) return nullptr;
        Command(ID_FILE_PRINT_PREVIEW);
        return FindViewPreview(view);
    }

    void CloseFlock(Way way, wxView* view) {
        switch (way) {
            case Way::FileClose:
                Command(ID_FILE_CLOSE);
                break;
            case Way::TabClose:
                view->GetFrame()->Close();
                break;
            case Way::FileOpenOverUntitled:
                EXPECT_NE(App().OpenDocumentFile(otherFile.string()), nullptr);
                break;
            case Way::BusClose: {
                CBusReply reply;
                EXPECT_EQ(Invoke(Documents(), "Item", kMethod, BusArgs({g_variant_new_int16(0)}), reply), "")
                    << reply.message;
                const std::string flock = reply.value ? g_variant_get_string(reply.value, nullptr) : "";
                CBusReply closed;
                EXPECT_EQ(Invoke(flock, "Close", kMethod, nullptr, closed), "") << closed.message;
                break;
            }
            case Way::BusQuit: {
                CBusReply reply;
                EXPECT_EQ(Invoke(CDBusAutomationServer::kRootPath, "Quit", kMethod, nullptr, reply), "");
                break;
            }
        }
        Pump();
    }

    // The window's buttons pressed as a user would.
    void PressButtons(wxWindow* window) {
        static const int previewButtons[] = {wxID_PREVIEW_NEXT,     wxID_PREVIEW_LAST,     wxID_PREVIEW_PREVIOUS,
                                             wxID_PREVIEW_ZOOM_IN,  wxID_PREVIEW_ZOOM_OUT, wxID_PREVIEW_FIRST,
                                             wxID_PREVIEW_CLOSE};
        static const int reportButtons[] = {ID_REPORT_CLOSE};
        const bool report = dynamic_cast<CSheepHtmlView*>(window) != nullptr;
        wxWeakRef<wxWindow> alive(window);
        for (int id : report ? std::vector<int>(std::begin(reportButtons), std::end(reportButtons))
                             : std::vector<int>(std::begin(previewButtons), std::end(previewButtons))) {
            if (!alive) break;
            wxWindow* button = alive->FindWindow(id);
            if (!button) continue;
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
            Pump();
        }
    }

    // InvokeByName on the program's object at path; the error's name, empty on success.
    std::string Invoke(const std::string& path, const char* member, guint16 flags, GVariant* args,
                       CBusReply& reply) {
        InvokeOnBus(script, CDBusAutomationServer::kBusName, path, member, flags, args, reply);
        return reply.error;
    }
    std::string Documents() {
        CBusReply reply;
        EXPECT_EQ(Invoke(CDBusAutomationServer::kRootPath, "Documents", kGet, nullptr, reply), "");
        return reply.value ? g_variant_get_string(reply.value, nullptr) : "";
    }
    std::string FirstDocument() {
        CBusReply reply;
        EXPECT_EQ(Invoke(Documents(), "Item", kMethod, BusArgs({g_variant_new_int16(0)}), reply), "")
            << reply.message;
        return reply.value ? g_variant_get_string(reply.value, nullptr) : "";
    }
    // The object a member answers with: its path, empty when it failed.
    std::string Object(const std::string& path, const char* member, guint16 flags, GVariant* args = nullptr) {
        CBusReply reply;
        EXPECT_EQ(Invoke(path, member, flags, args, reply), "") << member << ": " << reply.message;
        return reply.value ? g_variant_get_string(reply.value, nullptr) : "";
    }

    // Under a modal loop: every call of a script that would change the flock (its animals, their
    // events, its addresses, its own properties), save, close or open a flock or end the program is
    // refused at once as busy; reads answer.
    void ExpectChangesRefused(const std::string& flock) {
        const std::string other = otherFile.string();
        const std::string records = Object(flock, "Records", kGet);
        const std::string ewe = Object(records, "Item", kMethod, BusArgs({g_variant_new_string("EWE1")}));
        const std::string events = Object(ewe, "Events", kGet);
        const std::string addresses = Object(flock, "Addresses", kGet);
        // Refused: the busy reply at once. Reads: an answer.
        struct Call {
            std::string path;
            const char* member;
            guint16 flags;
            GVariant* args;
            const char* error;
        };
        std::vector<Call> calls = {
            {flock, "Close", kMethod, nullptr, kBusy},
            // A method asked for as a read runs all the same.
            {flock, "Close", kGet, nullptr, kBusy},
            {CDBusAutomationServer::kRootPath, "Quit", kMethod, nullptr, kBusy},
            {Documents(), "Open", kMethod, BusArgs({g_variant_new_string(other.c_str())}), kBusy},
            {Documents(), "Add", kMethod, BusArgs({g_variant_new_string("General Sheep")}), kBusy},
            {Documents(), "Close", kMethod, nullptr, kBusy},
            {flock, "XML", kPut, BusArgs({g_variant_new_string("<Corvalen/>")}), kBusy},
            {flock, "Comments", kPut, BusArgs({g_variant_new_string("changed")}), kBusy},
            {flock, "Save", kMethod, nullptr, kBusy},
            {records, "Add", kMethod, BusArgs({g_variant_new_string("NEW1"), g_variant_new_int16(SEX_EWE)}),
             kBusy},
            {records, "Delete", kMethod, BusArgs({g_variant_new_string("EWE1")}), kBusy},
            {ewe, "Name", kPut, BusArgs({g_variant_new_string("Daisy")}), kBusy},
            {events, "Add", kMethod,
             BusArgs({g_variant_new_double(COleDateTime(2024, 5, 1, 0, 0, 0).m_dt),
                      g_variant_new_string("Shorn")}),
             kBusy},
            {events, "Delete", kMethod, BusArgs({g_variant_new_int32(1)}), kBusy},
            {addresses, "Add", kMethod, BusArgs({g_variant_new_string("FAIR"), g_variant_new_int16(0)}),
             kBusy},
            {addresses, "Delete", kMethod, BusArgs({g_variant_new_string("MARKET")}), kBusy},
            // The browser edits and deletes addresses; an activated window is the user's to work in.
            {addresses, "BrowseDialog", kMethod, BusArgs({g_variant_new_int32(0), g_variant_new_string("MARKET")}),
             kBusy},
            {flock, "Activate", kMethod, nullptr, kBusy},
            {flock, "Name", kGet, nullptr, ""},
            {flock, "Comments", kGet, nullptr, ""},
            {records, "Count", kGet, nullptr, ""},
            {records, "Item", kMethod, BusArgs({g_variant_new_string("HOME")}), ""},
            {ewe, "Name", kGet, nullptr, ""},
            {events, "Count", kGet, nullptr, ""},
            {addresses, "Item", kMethod, BusArgs({g_variant_new_string("MARKET")}), ""},
        };
        // A record window, where one is open.
        const std::string windows = Object(flock, "Windows", kGet);
        CBusReply count;
        EXPECT_EQ(Invoke(windows, "Count", kGet, nullptr, count), "") << count.message;
        ASSERT_TRUE(count.value && g_variant_is_of_type(count.value, G_VARIANT_TYPE_INT32));
        if (g_variant_get_int32(count.value) > 0)
            calls.push_back(
                {Object(windows, "Item", kMethod, BusArgs({g_variant_new_int32(1)})), "Activate", kMethod, nullptr, kBusy});
        for (const auto& call : calls) {
            CBusReply reply;
            EXPECT_EQ(Invoke(call.path, call.member, call.flags, call.args, reply), call.error)
                << call.member << ": " << reply.message;
            if (*call.error) {
                EXPECT_NE(reply.message.find("again later"), std::string::npos) << reply.message;
            }
        }
    }
    // Nothing of what the refused calls would have changed moved.
    static void ExpectUnchanged(CSheepDoc& core, int events) {
        EXPECT_EQ(core.GetSheepCount(), 3);
        const CSheep* ewe = core.FindSheep(u"EWE1");
        ASSERT_NE(ewe, nullptr);
        EXPECT_EQ(ewe->GetName(), u"");
        EXPECT_EQ(ewe->GetEventCount(), events);
        EXPECT_EQ(core.FindSheep(u"NEW1"), nullptr);
        EXPECT_NE(core.LookupAddress(u"MARKET"), nullptr);
        EXPECT_EQ(core.LookupAddress(u"FAIR"), nullptr);
        EXPECT_NE(core.GetSummaryInfo().m_comments, "changed");
    }

    // Every member of a held event object, read and written, answers disconnected.
    void ExpectEveryMemberDisconnected(const std::string& event) {
        const struct {
            const char* member;
            guint16 flags;
            GVariant* args;
        } calls[] = {
            {"Value", kGet, nullptr},
            {"Date", kGet, nullptr},
            {"Application", kGet, nullptr},
            {"Parent", kGet, nullptr},
            {"Parameters", kGet, nullptr},
            {"Text", kMethod, nullptr},
            {"Value", kPut, BusArgs({g_variant_new_string("Weighed")})},
            {"Date", kPut, BusArgs({g_variant_new_double(40000)})},
        };
        for (const auto& call : calls) {
            CBusReply reply;
            EXPECT_EQ(Invoke(event, call.member, call.flags, call.args, reply), kDisconnected)
                << call.member << " (" << call.flags << "): " << reply.message;
        }
    }

    CPrivateBus bus;
    GDBusConnection* script = nullptr;
    std::filesystem::path flockFile, otherFile;
};

// Each window in a test of its own: every way of closing starts the program afresh.
class ClosingUnderAWindowTest : public ClosingFlockTest, public testing::WithParamInterface<Window> {};

TEST_P(ClosingUnderAWindowTest, TheWindowGoesWithItsFlockWhicheverWayItCloses) {
    const Window window = GetParam();
    for (Way way : {Way::FileClose, Way::TabClose, Way::FileOpenOverUntitled, Way::BusClose, Way::BusQuit}) {
        SCOPED_TRACE(std::string(Name(window)) + ", closed by " + Name(way));
        if (!m_running) {
            ASSERT_TRUE(Start());
        }
        const bool untitled = way == Way::FileOpenOverUntitled;
        CSheepDocument* doc = OpenFlock(untitled);
        ASSERT_NE(doc, nullptr);
        const std::string before = FileBytes(flockFile);
        wxView* view = nullptr;
        wxWeakRef<wxWindow> shown(OpenWindow(window, doc, view));
        ASSERT_TRUE(shown) << "the window did not open";

        CloseFlock(way, view);
        if (untitled) {
            // The untitled flock stays, and its window works on it as before.
            ASSERT_TRUE(shown);
            PressButtons(shown);
        } else {
            EXPECT_FALSE(shown) << "the window outlived its view";
            if (shown) PressButtons(shown);
        }
        if (Frame()) {
            EXPECT_EQ(Frame()->GetPreviewPane(), nullptr);
        }
        EXPECT_EQ(FileBytes(flockFile), before) << "written into the closed flock";
        for (const CvlMessage& message : host.Messages()) ADD_FAILURE() << WToUtf8(message.text);
        host.Clear();
        if (m_running) {
            ForgetChanges();
            Stop();
        }
    }
}

// Named in the test's title.
void PrintTo(Window window, std::ostream* out) {
    *out << Name(window);
}

std::string WindowName(const testing::TestParamInfo<Window>& info) {
    static const char* const names[] = {"ReportPane", "FlockListPreview", "MovementBookPreview", "PedigreePreview"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, ClosingUnderAWindowTest,
                         testing::Values(Window::ReportPane, Window::FlockListPreview, Window::MovementBookPreview,
                                         Window::PedigreePreview),
                         WindowName);

// A modal dialog, sheet or wizard over the flock: a script's calls that would change, close, replace
// or open a flock or end the program are refused at once as busy; the dialog's own buttons then work
// on the flock, and once it is gone the same call goes through.
TEST_F(ClosingFlockTest, UnderAModalDialogAScriptCannotCloseOrOpenAFlock) {
    // OK writes what the sheet holds into the flock.
    const auto pressOk = [](wxDialog& dialog) {
        dynamic_cast<CCvlPropertySheet&>(dialog).PressOk();
        return int(wxID_OK);
    };
    const struct {
        const char* name;
        int command;
        std::function<int(wxDialog&)> finish;
        std::function<bool(CSheepDoc&)> applied;
        std::function<void(CSheepDocument*)> open;  // where no command opens it
    } dialogs[] = {
        {"File|Properties", ID_FILE_PROPERTIES, pressOk, [](CSheepDoc&) { return true; }},
        // OK writes into the address a refused Delete would have freed.
        {"Address Details", 0, pressOk,
         [](CSheepDoc& core) { return core.LookupAddress(u"MARKET") != nullptr; },
         [&](CSheepDocument* doc) {
             auto* browser = ShowView<CAddressBrowserView>(doc);
             ASSERT_NE(browser, nullptr);
             wxListCtrl* list = browser->GetList();
             ASSERT_EQ(list->GetItemCount(), 1);
             list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
             browser->OnProperties();
         }},
        {"View Options", ID_VIEW_OPTIONS, pressOk, [](CSheepDoc&) { return true; }},
        {"the tupping wizard", ID_OPERATIONS_TUPPING,
         [](wxDialog& dialog) {
             auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
             sheet.PressNext();
             sheet.PressCancel();
             return int(wxID_CANCEL);
         },
         [](CSheepDoc&) { return true; }},
        {"the lambing wizard", ID_OPERATIONS_LAMBING,
         [](wxDialog& dialog) {
             dynamic_cast<CCvlPropertySheet&>(dialog).PressCancel();
             return int(wxID_CANCEL);
         },
         [](CSheepDoc&) { return true; }},
        {"Signet averages", ID_SHEEP_SIGNET,
         [](wxDialog& dialog) {
             auto* awt = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_SIGNET_AWT));
             EXPECT_NE(awt, nullptr);
             if (awt) awt->ChangeValue("12.5");
             return dialog.Validate() && dialog.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
         },
         [](CSheepDoc& core) {
             const CSignetData* averages = core.GetSignetAverages(core.FindSheep(u"HOME"));
             return averages && averages->m_dblAWT == 12.5;
         }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        if (!m_running) {
            ASSERT_TRUE(Start());
        }
        CSheepDocument* doc = OpenFlock(false);
        ASSERT_NE(doc, nullptr);
        if (d.command == ID_SHEEP_SIGNET) doc->GetCore().SelectSheep(u"HOME", false, false, nullptr);
        const std::string flock = FirstDocument();
        ASSERT_FALSE(flock.empty());
        const int events = doc->GetCore().FindSheep(u"EWE1")->GetEventCount();
        bool ran = false;
        {
            ModalScript modal({[&](wxDialog& dialog) {
                ran = true;
                EXPECT_TRUE(CvlIsModalRunning());
                ExpectChangesRefused(flock);
                Pump();
                EXPECT_EQ(OpenDocument(), doc);
                return d.finish(dialog);
            }});
            if (d.open)
                d.open(doc);
            else
                Command(d.command);
        }
        EXPECT_TRUE(ran) << "the dialog did not open";
        ASSERT_NE(Frame(), nullptr) << "a refused Quit ended the program";
        EXPECT_EQ(OpenDocument(), doc);
        EXPECT_TRUE(d.applied(doc->GetCore()));
        ExpectUnchanged(doc->GetCore(), events);
        EXPECT_FALSE(CvlIsModalRunning());

        CBusReply closed;
        EXPECT_EQ(Invoke(flock, "Close", kMethod, nullptr, closed), "") << closed.message;
        Pump();
        EXPECT_EQ(OpenDocument(), nullptr);
        for (const CvlMessage& message : host.Messages()) ADD_FAILURE() << WToUtf8(message.text);
        host.Clear();
        Stop();
    }
}

// A script holds an animal's events; the user deletes one of them on the History page, which is
// written as the view moves on; then the flock closes. The deleted one and the one kept answer
// disconnected to every member, and neither reads the animal once it is freed.
TEST_F(ClosingFlockTest, EventsAScriptHoldsGoWithTheHistoryPagesDeleteAndTheClosedFlock) {
    CSheepDocument* doc = OpenFlock(false);
    ASSERT_NE(doc, nullptr);
    CSheepDoc& core = doc->GetCore();
    core.FindSheep(u"HOME")->AddEvent(new CEvent(COleDateTime(2021, 6, 1, 0, 0, 0), EVENT_WEIGHED, u"30"),
                                      false);
    const std::string flock = FirstDocument();
    const std::string events = Object(
        Object(Object(flock, "Records", kGet), "Item", kMethod, BusArgs({g_variant_new_string("HOME")})),
        "Events", kGet);
    const std::string born = Object(events, "Item", kMethod, BusArgs({g_variant_new_int32(0)}));
    const std::string weighed = Object(events, "Item", kMethod, BusArgs({g_variant_new_int32(1)}));
    CBusReply text;
    ASSERT_EQ(Invoke(weighed, "Text", kMethod, nullptr, text), "") << text.message;

    auto* record = ShowView<CSheepView>(doc);
    ASSERT_NE(record, nullptr);
    core.SelectSheep(u"HOME", true, false, nullptr);
    Pump();
    ASSERT_TRUE(record->ActivatePage(PAGE_HISTORY));
    auto* page = static_cast<CSheepViewEventTab*>(record->GetPage(PAGE_HISTORY));
    page->OnPageActivated();
    Pump();
    CEventListBox* list = page->GetEventList();
    const CEventHistoryList& listed = list->GetList();
    int item = 0;
    while (item < listed.GetCount() && listed.GetAt(item)->GetCode() != EVENT_WEIGHED) ++item;
    ASSERT_LT(item, listed.GetCount());
    list->SelectOnly(item);
    host.Reply(IDS_DELETE_EVENT, IDYES);
    list->OnDelete();
    host.Clear();  // the question asked
    core.SelectSheep(u"EWE1", true, true, nullptr);
    Pump();
    ASSERT_EQ(core.FindSheep(u"HOME")->GetEventCount(), 1);

    ExpectEveryMemberDisconnected(weighed);
    core.SetModifiedFlag(false);
    doc->Modify(false);
    CBusReply closed;
    ASSERT_EQ(Invoke(flock, "Close", kMethod, nullptr, closed), "") << closed.message;
    Pump();
    ASSERT_EQ(OpenDocument(), nullptr);
    for (const std::string& event : {weighed, born}) ExpectEveryMemberDisconnected(event);
    for (const CvlMessage& message : host.Messages()) ADD_FAILURE() << WToUtf8(message.text);
}

// A script deletes an animal while it holds the animal, its Events and one of its events: each
// answers disconnected, as a closed flock's objects do, and Add is refused the same way.
TEST_F(ClosingFlockTest, ADeletedAnimalsObjectsAnswerDisconnected) {
    ASSERT_NE(OpenFlock(false), nullptr);
    const std::string records = Object(FirstDocument(), "Records", kGet);
    const std::string home = Object(records, "Item", kMethod, BusArgs({g_variant_new_string("HOME")}));
    const std::string events = Object(home, "Events", kGet);
    const std::string born = Object(events, "Item", kMethod, BusArgs({g_variant_new_int32(0)}));
    CBusReply deleted;
    ASSERT_EQ(Invoke(records, "Delete", kMethod, BusArgs({g_variant_new_string("HOME")}), deleted), "")
        << deleted.message;
    Pump();
    ExpectEveryMemberDisconnected(born);
    CBusReply count, added, tattoo;
    EXPECT_EQ(Invoke(events, "Count", kGet, nullptr, count), kDisconnected) << count.message;
    EXPECT_EQ(Invoke(events, "Add", kMethod,
                     BusArgs({g_variant_new_double(40000), g_variant_new_string("Weighed"),
                              g_variant_new_string("12")}),
                     added),
              kDisconnected)
        << added.message;
    EXPECT_EQ(Invoke(home, "Tattoo", kGet, nullptr, tattoo), kDisconnected) << tattoo.message;
    for (const CvlMessage& message : host.Messages()) ADD_FAILURE() << WToUtf8(message.text);
}

// The toolkit's own file chooser and print dialog, run for real: File|Open's (through the toolkit's
// hook), and others past every hook of ours: the report's Print... (WebKit's print dialog), a file
// chooser that GTK's own loop runs, a loop that holds the input with a grab, and one that shows
// nothing. The script's changes are refused while one runs, and go through once it is gone.
TEST_F(ClosingFlockTest, UnderAFileChooserOrPrintDialogAScriptCannotChangeTheFlock) {
    // A loop that shows nothing at all, as GTK's while it draws a print job's pages.
    static GMainLoop* bareLoop = nullptr;
    // Each dialog: what leads up to it, then what runs it (and returns once it is gone), and whether
    // the toolkit's hook tells us of it.
    const struct {
        const char* name;
        std::function<std::function<void()>(CSheepDocument*)> prepare;
        bool hooked;
    } dialogs[] = {
        {"File|Open's file chooser",
         [&](CSheepDocument*) -> std::function<void()> { return [&] { Command(ID_FILE_OPEN); }; }, true},
        {"the report's Print...",
         [&](CSheepDocument* doc) -> std::function<void()> {
             wxView* view = nullptr;
             auto* report = dynamic_cast<CSheepHtmlView*>(OpenWindow(Window::ReportPane, doc, view));
             EXPECT_NE(report, nullptr);
             wxWindow* print = report ? report->FindWindow(ID_REPORT_PRINT) : nullptr;
             EXPECT_NE(print, nullptr);
             if (!print) return {};
             return [print] {
                 wxCommandEvent click(wxEVT_BUTTON, ID_REPORT_PRINT);
                 click.SetEventObject(print);
                 print->GetEventHandler()->ProcessEvent(click);
             };
         },
         false},
        {"a file chooser GTK runs",
         [](CSheepDocument*) -> std::function<void()> {
             return [] {
                 GtkWidget* chooser = gtk_file_chooser_dialog_new(
                     "Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
                 gtk_dialog_run(GTK_DIALOG(chooser));
                 gtk_widget_destroy(chooser);
             };
         },
         false},
        // No modal window: a plain one that holds the input with a grab while a loop of its own runs.
        {"a nested loop holding a grab",
         [](CSheepDocument*) -> std::function<void()> {
             return [] {
                 GtkWidget* popup = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                 GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
                 g_object_set_data(G_OBJECT(popup), "loop", loop);
                 gtk_widget_show(popup);
                 gtk_grab_add(popup);
                 g_main_loop_run(loop);
                 gtk_grab_remove(popup);
                 gtk_widget_destroy(popup);
                 g_main_loop_unref(loop);
             };
         },
         false},
        {"a nested loop with no window and no grab",
         [](CSheepDocument*) -> std::function<void()> {
             return [] {
                 bareLoop = g_main_loop_new(nullptr, FALSE);
                 g_main_loop_run(bareLoop);
                 g_main_loop_unref(bareLoop);
                 bareLoop = nullptr;
             };
         },
         false},
    };
    // Inside the dialog's own loop, once its window is on screen: the script's calls, then Cancel (or
    // the loop ended).
    struct CWatch {
        std::function<void()> whileShown;
        bool ran = false;
        bool hooked = false;
    };
    const auto onShown = [](gpointer data) -> gboolean {
        auto* watch = static_cast<CWatch*>(data);
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* shown = nullptr;
        for (GList* at = windows; at && !shown; at = at->next) {
            const bool dialog = GTK_IS_DIALOG(at->data) && gtk_window_get_modal(GTK_WINDOW(at->data));
            if ((dialog || g_object_get_data(G_OBJECT(at->data), "loop")) &&
                gtk_widget_get_mapped(GTK_WIDGET(at->data)))
                shown = GTK_WIDGET(at->data);
        }
        g_list_free(windows);
        if (!shown && !(bareLoop && g_main_loop_is_running(bareLoop))) return G_SOURCE_CONTINUE;
        watch->ran = true;
        EXPECT_EQ(CvlIsModalRunning(), watch->hooked);
        watch->whileShown();
        if (!shown)
            g_main_loop_quit(bareLoop);
        else if (auto* loop = static_cast<GMainLoop*>(g_object_get_data(G_OBJECT(shown), "loop")))
            g_main_loop_quit(loop);
        else
            gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        if (!m_running) {
            ASSERT_TRUE(Start());
        }
        CSheepDocument* doc = OpenFlock(false);
        ASSERT_NE(doc, nullptr);
        const std::string flock = FirstDocument();
        ASSERT_FALSE(flock.empty());
        CWatch watch{[&] { ExpectChangesRefused(flock); }, false, d.hooked};
        const int events = doc->GetCore().FindSheep(u"EWE1")->GetEventCount();
        const std::function<void()> run = d.prepare(doc);
        ASSERT_TRUE(run);
        // Armed only now: an idle that is always due would hold every pump before it.
        const guint source = g_idle_add(onShown, &watch);
        run();
        if (!watch.ran) g_source_remove(source);
        EXPECT_TRUE(watch.ran) << "the dialog did not show";
        Pump();
        ASSERT_NE(Frame(), nullptr) << "a refused Quit ended the program";
        EXPECT_EQ(OpenDocument(), doc);
        ExpectUnchanged(doc->GetCore(), events);

        CBusReply named, closed;
        EXPECT_EQ(Invoke(flock, "Comments", kPut, BusArgs({g_variant_new_string("after")}), named), "")
            << named.message;
        EXPECT_EQ(doc->GetCore().GetSummaryInfo().m_comments, "after");
        ForgetChanges();
        EXPECT_EQ(Invoke(flock, "Close", kMethod, nullptr, closed), "") << closed.message;
        Pump();
        EXPECT_EQ(OpenDocument(), nullptr);
        for (const CvlMessage& message : host.Messages()) ADD_FAILURE() << WToUtf8(message.text);
        host.Clear();
        Stop();
    }
}

// The record view's Window object by name, as a script reaches it, and a closed flock's objects
// cut off from the script that still holds them.
TEST_F(ClosingFlockTest, TheWindowObjectAnswersByNameAndAClosedFlockIsCutOff) {
    CSheepDocument* doc = OpenFlock(false);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(ShowView<CSheepView>(doc), nullptr);
    const std::string flock = FirstDocument();
    CBusReply windows, item;
    ASSERT_EQ(Invoke(flock, "Windows", kGet, nullptr, windows), "") << windows.message;
    ASSERT_EQ(Invoke(g_variant_get_string(windows.value, nullptr), "Item", kMethod,
                     BusArgs({g_variant_new_int32(1)}), item),
              "")
        << item.message;
    const std::string window = g_variant_get_string(item.value, nullptr);
    const auto get = [&](const char* member, CBusReply& reply) {
        return Invoke(window, member, kGet, nullptr, reply);
    };
    const auto put = [&](const char* member, GVariant* value) {
        CBusReply reply;
        return Invoke(window, member, kPut, BusArgs({value}), reply);
    };

    EXPECT_EQ(put("Caption", g_variant_new_string("Ewes")), "");
    CBusReply caption, state, visible, height, index;
    EXPECT_EQ(get("Caption", caption), "");
    EXPECT_STREQ(caption.value ? g_variant_get_string(caption.value, nullptr) : "", "Ewes");
    // A tab is a maximized window: state 2 reads back 2, its normal geometry is refused.
    EXPECT_EQ(put("WindowState", g_variant_new_int32(2)), "");
    EXPECT_EQ(get("WindowState", state), "");
    EXPECT_EQ(state.value ? g_variant_get_int32(state.value) : 0, 2);
    EXPECT_EQ(put("WindowState", g_variant_new_int32(1)), "net.velmora.Dedov.Error.E80004005");
    for (const char* member : {"Top", "Left", "Width"}) {
        CBusReply refused;
        EXPECT_EQ(get(member, refused), "net.velmora.Dedov.Error.E80004005") << member;
    }
    EXPECT_EQ(put("Width", g_variant_new_int32(300)), "net.velmora.Dedov.Error.E80004005");
    EXPECT_EQ(put("Top", g_variant_new_int32(3)), "net.velmora.Dedov.Error.E80004005");
    EXPECT_EQ(get("Height", height), "");
    EXPECT_EQ(get("Index", index), "");
    EXPECT_EQ(index.value ? g_variant_get_int32(index.value) : 0, 1);
    EXPECT_EQ(get("Visible", visible), "");
    EXPECT_TRUE(visible.value && g_variant_get_boolean(visible.value));
    CBusReply activated;
    EXPECT_EQ(Invoke(window, "Activate", kMethod, nullptr, activated), "") << activated.message;
    for (const char* member : {"PageSetup", "View", "Application", "Parent"}) {
        CBusReply object;
        EXPECT_EQ(get(member, object), "") << member << object.message;
        const std::string path = object.value ? g_variant_get_string(object.value, nullptr) : "/";
        EXPECT_NE(path, "/") << member;
    }
    CBusReply application, name;
    get("Application", application);
    ASSERT_NE(application.value, nullptr);
    EXPECT_EQ(Invoke(g_variant_get_string(application.value, nullptr), "Name", kGet, nullptr, name), "");
    EXPECT_STREQ(name.value ? g_variant_get_string(name.value, nullptr) : "", "Corvalen");

    CBusReply closed;
    ASSERT_EQ(Invoke(flock, "Close", kMethod, nullptr, closed), "") << closed.message;
    Pump();
    ASSERT_EQ(OpenDocument(), nullptr);
    for (const auto& [path, member] : {std::pair{flock, "Name"}, {flock, "Saved"}, {flock, "Records"},
                                      {window, "Caption"}, {window, "WindowState"}}) {
        CBusReply gone;
        EXPECT_EQ(Invoke(path, member, kGet, nullptr, gone), "net.velmora.Dedov.Error.E80010108") << member;
    }
    CBusReply gone;
    EXPECT_EQ(Invoke(flock, "Save", kMethod, nullptr, gone), "net.velmora.Dedov.Error.E80010108");
    EXPECT_TRUE(host.Messages().empty());
}

// What is not a flock does not open, and a save that fails, fails: the script's error reply says
// why, as the box would have told the user, and no box waits for anybody.
TEST_F(ClosingFlockTest, AScriptsFailedOpenOrSaveIsAnErrorReplyThatSaysWhy) {
    const auto root = folders.Root();
    std::filesystem::create_directories(root / "folder");
    std::filesystem::create_directories(root / "folder.cvl");
    ASSERT_EQ(mkfifo((root / "pipe.cvl").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22);
    std::ofstream(root / "photo.jpg", std::ios::binary) << jpeg;
    std::ofstream(root / "photo.cvl", std::ios::binary) << jpeg;
    {
        ModalScript noBox({});
        for (const std::filesystem::path& path :
             {root / "folder", root / "folder.cvl", root / "pipe", root / "pipe.cvl", std::filesystem::path("/dev/zero"),
              root / "photo.jpg", root / "photo.cvl", root / "missing.cvl"}) {
            SCOPED_TRACE(path.string());
            CBusReply reply;
            EXPECT_EQ(Invoke(Documents(), "Open", kMethod, BusArgs({g_variant_new_string(path.c_str())}), reply),
                      "net.velmora.Dedov.Error.E80004005");
            EXPECT_EQ(reply.message.find("Description=\n"), std::string::npos) << reply.message;
            Pump();
            EXPECT_EQ(OpenDocument(), nullptr);
        }
    }
    EXPECT_TRUE(host.Messages().empty());

    CSheepDocument* doc = OpenFlock(false);
    ASSERT_NE(doc, nullptr);
    const std::string before = FileBytes(flockFile);
    doc->GetCore().SetModifiedFlag(true);
    FullDiskOps full;
    doc->GetCore().SetFileOps(&full);
    CBusReply reply;
    EXPECT_EQ(Invoke(FirstDocument(), "Save", kMethod, nullptr, reply), "net.velmora.Dedov.Error.E80004005");
    EXPECT_NE(reply.message.find(std::strerror(ENOSPC)), std::string::npos) << reply.message;
    EXPECT_NE(reply.message.find("has not been changed"), std::string::npos) << reply.message;
    doc->GetCore().SetFileOps(nullptr);
    EXPECT_EQ(FileBytes(flockFile), before);
    EXPECT_TRUE(host.Messages().empty());
}

}  // namespace
