// The reader in the running program: the Auto Scan command, notifications of scanned tags and what
// their click does, reader errors, and the scan ending with the documents and the window.
#include "shell/reader_tray.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstring>

#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/doc_views.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "document/settings/ui/reader_options_page.h"
#include "platform/settings.h"
#include "records/app_services.h"
#include "records/event.h"
#include "records/sheep.h"
#include "shell/main_menus.h"
#include "support/keystrokes.h"
#include "support/modal_script.h"
#include "support/notification_service.h"
#include "support/private_bus.h"
#include "support/reader_plugin.h"
#include "support/reader_simulator.h"
#include "support/scripted_ports.h"
#include "support/shell_fixture.h"
#include "document/breeding/ui/new_event_dlg.h"
#include "views/event_list_box.h"
#include "views/record_pages.h"
#include "views/record_view.h"
#include "views/sheep_document.h"

#if defined(CVL_GENERAL_BREED) && defined(CVL_WYNDRACE_PLUGIN)

namespace {

constexpr const char16_t* kBreed = u"General Sheep";
constexpr uint64_t kKnownEid = 826000000000001ull;

struct Notice {
    WString title;
    WString text;
    std::function<void()> click;
};

class RecordingNotifier : public IReaderNotifier {
public:
    explicit RecordingNotifier(std::vector<Notice>& notices) : m_notices(notices) {}
    void Show(const WString& title, const WString& text, std::function<void()> onClick) override {
        m_notices.push_back({title, text, std::move(onClick)});
    }

private:
    std::vector<Notice>& m_notices;
};

class ReaderTrayTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        KeepReaderPluginLoaded(CVL_WYNDRACE_PLUGIN);
        RegisterReaderPlugin(CVL_WYNDRACE_PLUGIN);
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"View", u"Flock");
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", kBreed, Utf8ToW(CVL_GENERAL_BREED));
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings\\EID Configuration\\Default",
                                     u"EID Device", Utf8ToW(reader.Path()) + u";Wyndrace;2S");

        fixture = folders.Root() / "flock.cvl";
        WriteFixture();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Start(wxArrayString(1, fixture.string())));
        auto ports = std::make_unique<CScriptedPortWatcher>();
        watcher = ports.get();
        watcher->ports = {{reader.Path(), u"Reader"}};
        Manager().SetPortWatcher(std::move(ports));
        ASSERT_NE(Tray(), nullptr);
        Tray()->SetNotifier(std::make_unique<RecordingNotifier>(notices));
    }

    // Written without the program's windows (and closed before the program opens it).
    void WriteFixture() {
        WriteFlock(fixture, kBreed, [](CSheepDoc& doc) {
            if (CSheep* known = AddBought(doc, u"AB001", SEX_EWE)) known->SetElectronicID(kKnownEid);
            AddBought(doc, u"AB002", SEX_RAM);
        });
    }

    CEIDReaderManager& Manager() { return App().GetReaderManager(); }
    CReaderTray* Tray() { return Frame() ? Frame()->GetReaderTray() : nullptr; }
    // The tag is sent again now and then until one is noticed (the scan may not have its port open yet).
    bool Scan(uint64_t eid) {
        const size_t before = notices.size();
        int looks = 0;
        return PumpUntil(
            [&] {
                if (looks++ % 10 == 0) reader.Send(CReaderSimulator::TagMessage(eid));
                return notices.size() > before;
            },
            Pump);
    }

    CReaderSimulator reader;
    std::filesystem::path fixture;
    CScriptedPortWatcher* watcher = nullptr;
    std::vector<Notice> notices;
};

TEST_F(ReaderTrayTest, AutoScanNotifiesEveryTagAndAClickBringsUpTheAnimal) {
    EXPECT_TRUE(Tray()->IsIconShown());
    EXPECT_FALSE(Tray()->IsIconScanning());
    Command(ID_EID_AUTOSCAN);
    ASSERT_TRUE(Manager().IsScanning());
    EXPECT_TRUE(Tray()->IsIconScanning());
    EXPECT_TRUE(CEIDReaderManager::GetAutoScanSetting());

    ASSERT_TRUE(Scan(kKnownEid));
    EXPECT_EQ(notices.back().title, u"AB001 scanned");
    EXPECT_EQ(notices.back().text, u"Click here to navigate to the scanned sheep");
    EXPECT_EQ(Tray()->GetLastIdentity(), u"AB001");
    CSheepDoc& core = OpenDocument()->GetCore();
    core.SelectSheep(u"AB002", true, true, nullptr);
    notices.back().click();
    Pump();
    EXPECT_EQ(core.GetCurrentKey(), u"AB001");

    ASSERT_TRUE(Scan(42));
    EXPECT_EQ(notices.back().title, u"Please click here to set it up");
    EXPECT_EQ(notices.back().text, u"The EID 0000000000000042 is not setup in this file.");
    EXPECT_EQ(Tray()->GetLastIdentity(), u"");
    EXPECT_EQ(Tray()->GetLastScannedEid(), 42u);
    {
        bool shown = false;
        ModalScript script({[&](wxDialog&) {
            shown = true;
            return int(wxID_CANCEL);
        }});
        notices.back().click();
        Pump();
        EXPECT_TRUE(shown) << "the new-animal dialog";
    }
    // The tag was set up meanwhile: the click looks it up again.
    const auto stale = notices.back().click;
    core.FindSheep(u"AB002")->SetElectronicID(42);
    stale();
    Pump();
    EXPECT_EQ(core.GetCurrentKey(), u"AB002");

    Command(ID_EID_AUTOSCAN);
    EXPECT_FALSE(Manager().IsScanning());
    EXPECT_FALSE(Tray()->IsIconScanning());
    EXPECT_FALSE(CEIDReaderManager::GetAutoScanSetting());
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(ReaderTrayTest, ATagWithNoDocumentIsKeptButNotShown) {
    Command(ID_EID_AUTOSCAN);
    ASSERT_TRUE(Manager().IsScanning());
    // Closing the last document ends the scan.
    Command(ID_FILE_CLOSE);
    ASSERT_EQ(OpenDocument(), nullptr);
    EXPECT_FALSE(Manager().IsScanning());
    Tray()->OnTagScanned(77);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(Tray()->GetLastScannedEid(), 77u);
}

TEST_F(ReaderTrayTest, UnpluggingPausesAndAMissingPortOffersTheOptions) {
    Command(ID_EID_AUTOSCAN);
    ASSERT_TRUE(Manager().IsScanning());
    watcher->Remove(reader.Path());
    EXPECT_FALSE(Manager().IsScanning());
    EXPECT_FALSE(Tray()->IsIconScanning());
    watcher->Add(reader.Path());
    EXPECT_TRUE(Manager().IsScanning());
    EXPECT_TRUE(host.Messages().empty());

    host.Reply(16, IDYES);
    WString caption;
    {
        ModalScript script({[&](wxDialog& sheet) {
            caption = FromWx(sheet.GetTitle());
            return int(wxID_CANCEL);
        }});
        Manager().OnReaderError(EIDN_ERROR, EID_PORT_NOT_FOUND);
        Pump();
    }
    EXPECT_EQ(caption, u"View Options");
    EXPECT_FALSE(Manager().IsScanning());
}

TEST_F(ReaderTrayTest, TheOptionsPageShowsTheStoredReaderAndConfigureWritesThePortRecord) {
    COMMCONFIG before = Manager().GetCommConfig();
    ModalScript script({[&](wxDialog& dialog) {
                            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
                            auto* page = dynamic_cast<CEIDReaderOptions*>(sheet.GetFlow().GetPage(0));
                            EXPECT_NE(page, nullptr);
                            if (!page || !page->GetMakerList()) return int(wxID_CANCEL);
                            EXPECT_EQ(page->GetMakerList()->GetStringSelection(), "Wyndrace");
                            EXPECT_EQ(page->GetModelList()->GetStringSelection(), "2S");
                            EXPECT_EQ(page->GetPortList()->GetStringSelection(), "Reader");
                            EXPECT_TRUE(page->GetTestButton()->IsEnabled());
                            EXPECT_TRUE(page->GetConfigureButton()->IsEnabled());
                            page->OnConfigure();
                            const DCB& dcb = page->GetModel().GetCommConfig().dcb;
                            EXPECT_EQ(dcb.BaudRate, 19200u);
                            EXPECT_EQ(dcb.StopBits, 2);
                            EXPECT_NE(dcb.flags & DCB_fOutxCtsFlow, 0u);
                            EXPECT_FALSE(page->GetModel().IsVerified());
                            return int(wxID_CANCEL);
                        },
                        [&](wxDialog& dialog) {
                            auto& settings = dynamic_cast<CPortSettingsDlg&>(dialog);
                            EXPECT_EQ(settings.GetBaudBox()->GetValue(), "9600");
                            EXPECT_EQ(settings.GetDataBitsBox()->GetStringSelection(), "8");
                            // A speed that is not a number is refused.
                            settings.GetBaudBox()->SetValue("fast");
                            EXPECT_FALSE(settings.TransferDataFromWindow());
                            settings.GetBaudBox()->SetValue("19200");
                            settings.GetStopBitsBox()->SetSelection(2);
                            settings.GetFlowBox()->SetSelection(2);
                            EXPECT_TRUE(settings.TransferDataFromWindow());
                            return int(wxID_OK);
                        }});
    RunReaderOptionsSheet(Frame(), Manager());
    EXPECT_EQ(host.Messages().size(), 1u) << "the refusal of the speed";
    // Cancelled: the manager keeps its record.
    EXPECT_EQ(std::memcmp(&before, &Manager().GetCommConfig(), sizeof before), 0);
}

TEST_F(ReaderTrayTest, DatabaseOptionsHoldsTheReaderPageAndTheScanRestsWhileItIsOpen) {
    Command(ID_EID_AUTOSCAN);
    ASSERT_TRUE(Manager().IsScanning());
    // The sheet runs, with the scan off, and how it ends decides whether the scan comes back.
    auto runOptions = [&](const std::function<void(CCvlPropertySheet&, CEIDReaderOptions&)>& step) {
        ModalScript script({[&](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            EXPECT_FALSE(Manager().IsScanning());
            CSheetFlow& flow = sheet.GetFlow();
            int images = -1, readerAt = -1;
            for (int i = 0; i < flow.GetPageCount(); ++i) {
                if (flow.GetPage(i)->GetCaption() == u"Images") images = i;
                if (dynamic_cast<CEIDReaderOptions*>(flow.GetPage(i))) readerAt = i;
            }
            EXPECT_NE(images, -1);
            EXPECT_EQ(readerAt, images + 1) << "the reader page follows Images";
            if (readerAt < 0) return int(wxID_CANCEL);
            auto* page = dynamic_cast<CEIDReaderOptions*>(flow.GetPage(readerAt));
            flow.SetActivePage(readerAt);
            step(sheet, *page);
            return int(flow.GetResult() == SHEET_OK ? wxID_OK : wxID_CANCEL);
        }});
        Command(WxCommandId(ID_OPTIONS_FARM));
    };
    runOptions([](CCvlPropertySheet& sheet, CEIDReaderOptions&) { sheet.PressOk(); });
    EXPECT_TRUE(Manager().IsScanning()) << "the same reader: scanning again";
    runOptions([](CCvlPropertySheet& sheet, CEIDReaderOptions&) { sheet.PressCancel(); });
    EXPECT_TRUE(Manager().IsScanning());
    // The reader forgotten on the page: nothing left to scan with.
    runOptions([](CCvlPropertySheet& sheet, CEIDReaderOptions& page) {
        page.GetModel().SelectMaker(0);
        sheet.PressOk();
    });
    EXPECT_FALSE(Manager().IsScanning());
    EXPECT_FALSE(Manager().CanScan());
    OpenDocument()->Modify(false);  // OK stored the General page
}

TEST_F(ReaderTrayTest, ClosingTheWindowEndsTheScan) {
    Command(ID_EID_AUTOSCAN);
    ASSERT_TRUE(Manager().IsScanning());
    Stop();
    EXPECT_FALSE(Manager().IsScanning());
}

// Works a wizard of the plug-in as a user does, from a timer inside its modal loop: Next while it is
// offered, then Finish, keeping the text of the finish page.
class WizardClicker : public wxTimer {
public:
    explicit WizardClicker(wxString title) : m_title(std::move(title)) { Start(20); }
    ~WizardClicker() override { Stop(); }
    wxString finishText;
    bool finished = false;

    void Notify() override {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(top);
            if (!dialog || !dialog->IsShown() || dialog->GetTitle() != m_title) continue;
            for (wxWindow* child : dialog->GetChildren()) {
                auto* button = dynamic_cast<wxButton*>(child);
                if (!button || !button->IsShown() || !button->IsEnabled()) continue;
                const bool finish = button->GetLabel() == "Finish";
                if (!finish && button->GetId() != wxID_FORWARD) continue;
                if (finish) {
                    if (wxWindow* text = dialog->FindWindow(2009)) finishText = text->GetLabel();
                    finished = true;
                }
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->ProcessWindowEvent(click);
                return;
            }
        }
    }

private:
    wxString m_title;
};

TEST_F(ReaderTrayTest, UploadFromTheFlockListWritesTheAnimalsWithAnEidIntoTheReader) {
    wxUpdateUIEvent update(WxCommandId(ID_EID_UPLOAD));
    Frame()->ProcessWindowEvent(update);
    EXPECT_TRUE(update.GetEnabled());
    Command(ID_EID_AUTOSCAN);
    ASSERT_TRUE(Manager().IsScanning());
    reader.ClearReceived();
    {
        WizardClicker clicker("Wyndrace 2S Upload Wizard");
        Command(WxCommandId(ID_EID_UPLOAD));
        EXPECT_TRUE(clicker.finished);
        EXPECT_EQ(clicker.finishText, "1 records were uploaded to the reader.");
    }
    // The scan let go of the port for the wizard and has it again.
    EXPECT_EQ(reader.Received(), "[CSS][CSS][CEE]\r\n[EA0000000826000000000001|AB001]");
    EXPECT_TRUE(Manager().IsScanning());
    EXPECT_TRUE(host.Messages().empty());
}

// Operations | Electronic ID Management offers the upload too. An animal whose tattoo the reader's
// request cannot carry is named before anything is sent; the others go.
TEST_F(ReaderTrayTest, UploadFromTheMenuNamesTheAnimalsLeftOutBeforeSending) {
    CSheepDoc& core = OpenDocument()->GetCore();
    const WString longTattoo = u"LONG" + WString(36, u'7');
    auto* sheep = new CSheep(longTattoo.c_str(), SEX_EWE, &core);
    sheep->SetElectronicID(826000000000077ull);
    sheep->AddEvent(new CEvent(COleDateTime::GetCurrentTime() - COleDateTimeSpan(365, 0, 0, 0),
                               EVENT_PURCHASED, u"Market"),
                    false);
    ASSERT_GE(core.AddSheep(sheep, false), 0);
    core.UpdateAllViews(nullptr, HINT_SHEEP_SET);
    Pump();

    wxMenu* operations = Frame()->GetMenuBar()->GetMenu(MENU_OPERATIONS);
    wxMenu* eid = nullptr;
    for (const wxMenuItem* item : operations->GetMenuItems())
        if (item->IsSubMenu() && item->GetItemLabelText() == "Electronic ID Management")
            eid = item->GetSubMenu();
    ASSERT_NE(eid, nullptr);
    std::vector<wxString> labels;
    for (const wxMenuItem* item : eid->GetMenuItems()) labels.push_back(item->GetItemLabelText());
    EXPECT_EQ(labels, (std::vector<wxString>{"Auto Scan IDs", "Download", "Upload"}));
    wxMenuItem* upload = eid->FindItemByPosition(2);
    EXPECT_EQ(upload->GetId(), WxCommandId(ID_EID_UPLOAD));
    Frame()->GetMenuBar()->UpdateMenus();
    EXPECT_TRUE(upload->IsEnabled());

    reader.ClearReceived();
    {
        WizardClicker clicker("Wyndrace 2S Upload Wizard");
        // What the toolkit does when the item is chosen.
        eid->SendEvent(upload->GetId());
        EXPECT_TRUE(clicker.finished);
        EXPECT_EQ(clicker.finishText, "1 records were uploaded to the reader.");
    }
    EXPECT_EQ(reader.Received(), "[CSS][CSS][CEE]\r\n[EA0000000826000000000001|AB001]");
    ASSERT_EQ(host.Messages().size(), 1u);
    const std::string said = WToUtf8(host.Messages()[0].text);
    EXPECT_NE(said.find("left out of the upload: their tattoos are longer than the 31 characters"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(WToUtf8(longTattoo)), std::string::npos) << said;
    host.Reply(IDNO);  // the added animal is not kept
}

// The program's own notices on the screen.
std::vector<wxWindow*> ShownNotices(wxWindow* frame) {
    std::vector<wxWindow*> shown;
    for (wxWindow* top : wxTopLevelWindows)
        if (top != frame && top->IsShown() && !wxPendingDelete.Member(top)) shown.push_back(top);
    return shown;
}

// The desktop's notification service on a bus of the test's own, the tray's notices going to it.
class ServiceNoticeTest : public ReaderTrayTest {
protected:
    void SetUp() override {
        ReaderTrayTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(bus.Address().empty());
        service = std::make_unique<CNotificationService>(bus.Address());
        ASSERT_TRUE(PumpUntil([&] { return service->Ready(); }, Pump));
        GDBusConnection* program = ConnectToBus(bus.Address());
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(CBusReaderNotifier::ServiceOn(program));
        Tray()->SetNotifier(std::make_unique<CBusReaderNotifier>(program));
        g_object_unref(program);
    }
    void TearDown() override {
        if (Tray()) Tray()->SetNotifier(nullptr);
        ReaderTrayTest::TearDown();
    }
    // The tag read, its notice on the service, and the user's click on it there.
    void ScanAndClick(uint64_t eid) {
        const size_t before = service->Notices().size();
        Tray()->OnTagScanned(eid);
        ASSERT_TRUE(PumpUntil([&] { return service->Notices().size() > before; }, Pump));
        service->Click(service->Notices().back().id);
    }
    CSheepView* RecordView(CSheepDocument* doc) {
        EXPECT_TRUE(Frame()->SwitchView(wxCLASSINFO(CSheepView)));
        Pump();
        for (wxView* v : doc->GetViewsVector())
            if (auto* view = dynamic_cast<CSheepView*>(v)) return view;
        return nullptr;
    }

    CPrivateBus bus;
    std::unique_ptr<CNotificationService> service;
};

// History, Add..., New Event for AB002; a tag of AB001 is read and its notice clicked on the
// desktop while the dialog is up: the record view stays on AB002 until OK, AB002 gets the event,
// and only then does the click bring up AB001.
TEST_F(ServiceNoticeTest, AClickWhileNewEventIsUpWaitsAndTheEventGoesToItsAnimal) {
    CSheepDocument* doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    CSheepDoc& core = doc->GetCore();
    CSheepView* record = RecordView(doc);
    ASSERT_NE(record, nullptr);
    core.SelectSheep(u"AB002", true, true, nullptr);
    Pump();
    ASSERT_TRUE(record->ActivatePage(PAGE_HISTORY));
    auto* page = static_cast<CSheepViewEventTab*>(record->GetPage(PAGE_HISTORY));
    page->OnPageActivated();
    Pump();
    const int before = core.FindSheep(u"AB002")->GetEventCount();
    {
        ModalScript script({[&](wxDialog& dialog) {
            auto& events = dynamic_cast<CNewEventDlg&>(dialog);
            const auto& items = events.GetModel().GetEvents();
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].second == EVENT_WEIGHED) events.ChooseEvent(int(i));
            events.GetParameterEdit(0)->SetValue("61.5");
            ScanAndClick(kKnownEid);
            EXPECT_TRUE(PumpUntil([&] { return Tray()->HasWaitingClick(); }, Pump));
            EXPECT_EQ(core.GetCurrentKey(), u"AB002");
            events.PressOk();
            return events.GetReturnCode() == wxID_OK ? int(wxID_OK) : int(wxID_CANCEL);
        }});
        page->GetEventList()->OnAdd();
    }
    // The dialog gone, the click is done: the view moves on and writes AB002's list.
    EXPECT_TRUE(PumpUntil([&] { return !Tray()->HasWaitingClick(); }, Pump));
    EXPECT_EQ(core.GetCurrentKey(), u"AB001");
    CSheep* edited = core.FindSheep(u"AB002");
    ASSERT_EQ(edited->GetEventCount(), before + 1);
    bool found = false;
    for (int i = 0; i < edited->GetEventCount(); ++i)
        found = found || (edited->GetEventAt(i)->GetCode() == EVENT_WEIGHED &&
                          ShownWeightWithUnit(edited->GetEventAt(i)->GetParameter(0)) == u"61.50 lb");
    EXPECT_TRUE(found);
    EXPECT_TRUE(host.Messages().empty());
    core.SetModifiedFlag(false);
    doc->Modify(false);
}

// An unknown tag's notice clicked while the Add Dedov dialog of another is up: no second dialog on
// top; the click's own dialog comes once the first is closed.
TEST_F(ServiceNoticeTest, AnUnknownTagsClickUnderAddDedovOpensNoSecondDialogOnTop) {
    ASSERT_NE(OpenDocument(), nullptr);
    int open = 0, opened = 0;
    {
        ModalScript script({
            [&](wxDialog&) {
                ++open, ++opened;
                ScanAndClick(43);
                EXPECT_TRUE(PumpUntil([&] { return Tray()->HasWaitingClick(); }, Pump));
                --open;
                return int(wxID_CANCEL);
            },
            [&](wxDialog&) {
                EXPECT_EQ(open, 0) << "a dialog on top of another";
                ++opened;
                return int(wxID_CANCEL);
            },
        });
        ScanAndClick(42);
        EXPECT_TRUE(PumpUntil([&] { return opened == 2 && !Tray()->HasWaitingClick(); }, Pump));
    }
    EXPECT_EQ(Tray()->GetLastScannedEid(), 43u);
}

// A service that is slow to answer: every tag's notice is sent without waiting for it, and once it
// answers only the newest stays up, and its click works.
TEST_F(ServiceNoticeTest, ASlowServiceNeverHoldsTheWindow) {
    CSheepDoc& core = OpenDocument()->GetCore();
    core.SelectSheep(u"AB002", true, true, nullptr);
    service->HoldReplies(true);
    for (int tag = 0; tag < 3; ++tag) Tray()->OnTagScanned(kKnownEid);
    // All three went out at once; none is answered yet.
    ASSERT_TRUE(PumpUntil([&] { return service->Held() == 3; }, Pump));
    service->Release();
    const auto& notices = service->Notices();
    ASSERT_TRUE(PumpUntil([&] { return notices[0].closed && notices[1].closed; }, Pump));
    EXPECT_FALSE(notices[2].closed);
    service->Click(notices[2].id);
    EXPECT_TRUE(PumpUntil([&] { return core.GetCurrentKey() == u"AB001"; }, Pump));
}

// Without a notification service the program shows its own notices, each up until it is clicked, the
// next tag's comes or about ten seconds have passed: time to reach the mouse from the reader, where
// wx's own notice goes after two or three.
TEST_F(ReaderTrayTest, OwnNoticeStaysUpUntilTheNextTagsOrItsTime) {
    ASSERT_TRUE(ShownNotices(Frame()).empty());
    CGenericReaderNotifier notifier(Frame());
    wxTimer& dismissal = notifier.GetDismissal();
    EXPECT_FALSE(dismissal.IsRunning());
    for (const char16_t* tag : {u"AB001 scanned", u"AB002 scanned"}) {
        SCOPED_TRACE(WToUtf8(tag));
        notifier.Show(tag, u"", {});
        Pump();
        EXPECT_EQ(ShownNotices(Frame()).size(), 1u);
        EXPECT_TRUE(dismissal.IsRunning());
        EXPECT_TRUE(dismissal.IsOneShot());
        EXPECT_GE(dismissal.GetInterval(), 9500);
        EXPECT_LE(dismissal.GetInterval(), 10500);
    }
    // Its time is up.
    dismissal.Stop();
    dismissal.Notify();
    Pump();
    EXPECT_TRUE(ShownNotices(Frame()).empty());
}

// Only the newest notice stays on the screen, and a click on it is the newest's and takes it down.
// The click is the display's own pointer: on a display of its own.
class ReaderTrayByHand : public ReaderTrayTest {};

TEST_F(ReaderTrayByHand, OwnNoticesShowOnlyTheNewestAndItsClickWorks) {
    auto shownNotices = [&] { return ShownNotices(Frame()); };
    ASSERT_TRUE(shownNotices().empty());
    auto notifier = std::make_unique<CGenericReaderNotifier>(Frame());
    int clicked = 0;
    notifier->Show(u"AB001 scanned", u"first", [&] { clicked = 1; });
    Pump();
    notifier->Show(u"AB002 scanned", u"second", [&] { clicked = 2; });
    Pump();
    const std::vector<wxWindow*> shown = shownNotices();
    ASSERT_EQ(shown.size(), 1u);
    ClickOn(shown[0]);
    EXPECT_TRUE(PumpUntil([&] { return clicked != 0; }, Pump));
    EXPECT_EQ(clicked, 2);
    EXPECT_TRUE(shownNotices().empty());
    EXPECT_FALSE(notifier->GetDismissal().IsRunning());
}

TEST_F(ReaderTrayTest, UploadIsGreyForAReaderThatTakesNoUpload) {
    RegisterReaderPlugin(CVL_WYNDRACE_PLUGIN, EID_MODE_DOWNLOAD | EID_MODE_SCAN);
    Manager().ReadSupportedModes();
    wxUpdateUIEvent update(WxCommandId(ID_EID_UPLOAD));
    Frame()->ProcessWindowEvent(update);
    EXPECT_FALSE(update.GetEnabled());
}

}  // namespace

#endif
