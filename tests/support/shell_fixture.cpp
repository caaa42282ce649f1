/*
 * Starts the program's application object once for the whole test process and gives each shell
 * test its own settings folders and install prefix. A global environment sets the toolkit's
 * environment variables, installs a CSheepApp and runs wxEntryStart before any test. Each
 * ShellTest then starts and stops the program on that one object, sends its message boxes to the
 * scripted host, and pumps events after every step that posts work. FlockListTest adds an untitled
 * flock shown in the flock list, and the free helpers write flock files, add animals, read files
 * and lay out printouts.
 */
#include "support/shell_fixture.h"

#include <wx/init.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "document/core/command_ids.h"
#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/criteria.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/display.h"
#include "views/flock_view.h"
#include "views/sheep_document.h"

namespace {

// One application object for the test process; each test starts and stops the program on it.
class CWxEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test; every variable must be set here because the toolkit and
    // SANE read them when the program starts.
    void SetUp() override {
        // No accessibility bus: the tests run on a bare virtual display.
        setenv("NO_AT_BRIDGE", "1", 1);
        // The toolkit's own dialogs (print, file chooser) keep their settings in memory: never in the
        // user's store, and no settings service started on a test's private bus, whose end would end
        // the process with it.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        // SANE sees only its `test` backend, never the machine's scanners (it reads this once).
        m_sane = std::filesystem::temp_directory_path() / ("cvl_sane_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_sane);
        // The config lists only the `test` backend, one name per line.
        std::ofstream(m_sane / "dll.conf") << "test\n";
        setenv("SANE_CONFIG_DIR", m_sane.c_str(), 1);
        // Set before wxEntryStart, so that the start-up runs on this CSheepApp rather than on an
        // application object of its own.
        wxApp::SetInstance(new CSheepApp);
        // Static so that the argument storage stays valid after SetUp returns.
        static int argc = 1;
        static char name[] = "test_shell";
        static char* argv[] = {name, nullptr};
        // Without a display, wxEntryStart is never tried and m_started stays false.
        m_started = HasDisplay() && wxEntryStart(argc, argv);
        RequireDisplay(m_started);
    }
    void TearDown() override {
        // Cleans up only a start that succeeded.
        if (m_started) wxEntryCleanup();
        std::error_code ec;
        std::filesystem::remove_all(m_sane, ec);
    }

private:
    bool m_started = false;
    std::filesystem::path m_sane;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CWxEnvironment);

}  // namespace

CTestFolders::CTestFolders(bool installed) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep the folders apart across test programs and tests;
    // "x" is used outside a test.
    m_root = std::filesystem::temp_directory_path() / ("cvl_shell_" + std::to_string(getpid()) + "_" +
                                                       (info ? std::string(info->name()) : std::string("x")));
    // Clears what an earlier run with the same name left; unlike the destructor, this call throws
    // on failure.
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root / "user");
    std::filesystem::create_directories(m_root / "machine");
    std::filesystem::create_directories(m_root / "prefix");
    setenv("CVL_USER_CONFIG_DIR", (m_root / "user").c_str(), 1);
    setenv("CVL_MACHINE_CONFIG_DIR", (m_root / "machine").c_str(), 1);
    setenv("CVL_INSTALL_PREFIX", (m_root / "prefix").c_str(), 1);
    SetInstalled(installed);
}

CTestFolders::~CTestFolders() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

void CTestFolders::SetInstalled(bool installed) {
    // With installed true, the prefix gets a component list holding the single line
    // "Dedov=bin/Dedov"; with false, the list is removed.
    const auto list = m_root / "prefix" / kCvlComponentList;
    if (installed) {
        std::filesystem::create_directories(list.parent_path());
        std::ofstream(list) << "Dedov=bin/Dedov\n";
    } else {
        std::filesystem::remove(list);
    }
}

void ShellTest::UseBreed(const char16_t* view, const char16_t* breed, const char* plugIn) {
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"View", view);
    CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", breed, Utf8ToW(plugIn));
}

void ShellTest::InstallSchema(const char* schemaFile) {
    const auto prefix = folders.Root() / "prefix";
    const auto share = prefix / "share" / "corvalen";
    std::filesystem::create_directories(share);
    std::filesystem::copy_file(schemaFile, share / "corvalen.xsd",
                               std::filesystem::copy_options::overwrite_existing);
    // Appends, so a Dedov line already written by SetInstalled stays in the list next to the
    // Schema line.
    std::ofstream(prefix / kCvlComponentList, std::ios::app) << "Schema=share/corvalen/corvalen.xsd\n";
}

void ShellTest::WriteFlock(const std::filesystem::path& path, const char16_t* breed,
                           const std::function<void(CSheepDoc&)>& fill) {
    CRefPtr<CSheepDoc> doc = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
    doc->SetAttribute(FARM_BREED, breed);
    // On failure the ASSERT returns here, so fill never runs on a flock whose plug-in did not
    // load.
    ASSERT_EQ(doc->LoadBreedPlugIn(breed, true), BREED_LOADED);
    fill(*doc);
    // An ASSERT inside fill returns only from fill, so its fatal failure is checked here to skip
    // the save.
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    doc->OnCloseDocument();
}

CSheep* ShellTest::AddBought(CSheepDoc& doc, const char16_t* tattoo, int32_t sex) {
    // Bought 365 days before the current time.
    const COleDateTime bought = COleDateTime::GetCurrentTime() - COleDateTimeSpan(365, 0, 0, 0);
    auto* sheep = new CSheep(tattoo, sex, &doc);
    sheep->AddEvent(new CEvent(bought, EVENT_PURCHASED, u"Market"), false);
    EXPECT_GE(doc.AddSheep(sheep, false), 0) << WToUtf8(tattoo);
    // The animal is looked up by its tattoo, so the result is null when AddSheep refused it.
    return doc.FindSheep(tattoo);
}

CSheepDocument* ShellTest::OpenDocument() {
    auto& docs = App().GetDocManager()->GetDocuments();
    return docs.empty() ? nullptr : dynamic_cast<CSheepDocument*>(docs.GetFirst()->GetData());
}

void ShellTest::Command(int id) {
    wxCommandEvent command(wxEVT_MENU, WxCommandId(id));
    command.SetEventObject(Frame());
    // Pump then runs whatever the command's handlers posted.
    Frame()->ProcessWindowEvent(command);
    Pump();
}

void ShellTest::SetUp() {
    // The splash and the start-up dialog would interrupt any test that runs for long.
    CSheepApp::EnableStartupScreens(false);
    // Every message box the program raises goes to the scripted host.
    App().GetHost().SetAnswerer([this](const CvlMessage& msg) { return host.DoMessageBox(msg); });
}

void ShellTest::TearDown() {
    if (m_running) Stop();
    App().GetHost().SetAnswerer(nullptr);
}

bool ShellTest::Start(const wxArrayString& args) {
    // m_running follows InitInstance, so TearDown stops only a program that started.
    m_running = App().InitInstance(args);
    Pump();
    return m_running;
}

void ShellTest::Stop() {
    // Forces the close, then pumps so the frame's deletion happens before ExitInstance.
    if (CMainFrame* frame = Frame()) frame->Close(true);
    Pump();
    App().ExitInstance();
    Pump();
    m_running = false;
}

void ShellTest::ForgetChanges() {
    for (wxObject* open : App().GetDocManager()->GetDocuments())
        static_cast<wxDocument*>(open)->Modify(false);
}

void ShellTest::Pump() {
    // Yield first, then queued events, then idle processing, where deferred window deletions
    // happen.
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

void FlockListTest::SetUp() {
    ShellTest::SetUp();
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"View", u"Flock");
    ASSERT_TRUE(Start());
    doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
    ASSERT_NE(doc, nullptr);
    view = dynamic_cast<CFlockView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
}

void FlockListTest::TearDown() {
    // Documents left modified would otherwise make Stop ask about saving.
    if (m_running) {
        for (wxObject* open : App().GetDocManager()->GetDocuments())
            static_cast<wxDocument*>(open)->Modify(false);
    }
    ShellTest::TearDown();
}

CSheepDocument* ShellTest::OpenEwes(std::initializer_list<const char16_t*> tattoos) {
    auto* doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
    if (!doc) return nullptr;
    for (const char16_t* tattoo : tattoos)
        if (doc->GetCore().AddSheep(new CSheep(tattoo, SEX_EWE, &doc->GetCore()), false) < 0) return nullptr;
    doc->GetCore().SelectSheepAt(0, true, false, nullptr);
    // Fails and returns null when the view cannot switch to the flock list.
    if (!Frame()->SwitchView(wxCLASSINFO(CFlockView))) return nullptr;
    Pump();
    return doc;
}

void FlockListTest::ShowWholeFlock() {
    core().GetExtractionCriteria().m_nType = CRITERIA_ALL;
    // Cleared after the criteria change, so the flock reads as just opened.
    core().SetModifiedFlag(false);
    core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
    Pump();
}

CSheepDoc& FlockListTest::core() {
    return doc->GetCore();
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file leaves the stream failed, and the iterator pair then yields an empty
    // string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PrepareLetterPrintout(wxPrintout& printout, wxDC& dc) {
    printout.SetDC(&dc);
    printout.SetPPIScreen(100, 100);
    printout.SetPPIPrinter(100, 100);
    // 850 by 1100 pixels at 100 dots per inch is 8.5 by 11 inches, which matches the 216 by 279 mm
    // page.
    printout.SetPageSizePixels(850, 1100);
    printout.SetPageSizeMM(216, 279);
    printout.SetPaperRectPixels(wxRect(0, 0, 850, 1100));
    // Called last, once the DC, resolutions and sizes it may read are all set.
    printout.OnPreparePrinting();
}
