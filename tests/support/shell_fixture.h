// The program started in the test process: a fresh settings store and install prefix per test,
// the app's boxes answered by a script, and helpers to restart it.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/print.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/install.h"
#include "shell/main_frame.h"
#include "shell/sheep_app.h"
#include "support/scripted_host_fixture.h"

// Points the settings stores and the install prefix at folders of their own.
class CTestFolders {
public:
    explicit CTestFolders(bool installed = true);
    ~CTestFolders();
    const std::filesystem::path& Root() const { return m_root; }
    void SetInstalled(bool installed);

private:
    std::filesystem::path m_root;
};

class CSheep;
class CSheepDoc;
class CSheepDocument;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program with these arguments; the app's boxes go to `host`.
    bool Start(const wxArrayString& args = {});
    // Closes the main window as the user would and ends the program.
    void Stop();
    // Runs pending events and deletions.
    static void Pump();
    // Marks every open document unmodified, so that stopping asks nothing.
    void ForgetChanges();
    // A new flock of ewes with these tattoos shown in the flock list, the first of them current; null
    // when it cannot be made.
    CSheepDocument* OpenEwes(std::initializer_list<const char16_t*> tattoos);

    // The window a flock opens in ("Flock" or "Sheep"), and a breed registered at its plug-in.
    static void UseBreed(const char16_t* view, const char16_t* breed, const char* plugIn);
    // The program's schema installed at the test prefix, as File Import finds it.
    void InstallSchema(const char* schemaFile);
    // A flock of the breed, filled by fill, written and closed without the program's windows.
    static void WriteFlock(const std::filesystem::path& path, const char16_t* breed,
                           const std::function<void(CSheepDoc&)>& fill);
    // An animal bought at market a year ago, so that the flock list shows it; null when not added.
    static CSheep* AddBought(CSheepDoc& doc, const char16_t* tattoo, int32_t sex);
    // The first open document, or null.
    CSheepDocument* OpenDocument();
    // The menu item chosen: its command reaches the main window as the menu bar sends it.
    void Command(int id);

    CSheepApp& App() { return wxGetApp(); }
    CMainFrame* Frame() { return App().GetMainFrame(); }

    CTestFolders folders;
    CScopedScriptedHost host;
    bool m_running = false;
};

class CFlockView;

// The program started with a new untitled flock open in the flock list.
class FlockListTest : public ShellTest {
protected:
    void SetUp() override;
    // What a test left modified is thrown away when the program stops.
    void TearDown() override;
    // Shows every animal with the document unmodified, as a flock just opened would be.
    void ShowWholeFlock();
    CSheepDoc& core();

    CSheepDocument* doc = nullptr;
    CFlockView* view = nullptr;
};

// The file's bytes; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);

// Sets a printout up to draw on dc as on letter paper at 100 dots per inch on screen and paper, so
// that a hundredth of an inch is a logical unit, and prepares it.
void PrepareLetterPrintout(wxPrintout& printout, wxDC& dc);
