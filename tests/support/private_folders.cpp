// Linked into every test program: its settings and state live in folders of its own, removed at its
// end, and the program fails when a settings store was read or written in the machine's or the
// user's own folder. Fixtures that point the settings elsewhere and then unset the variables get the
// program's folders back before the next test and before the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

std::mutex g_mutex;
std::set<std::string> g_guarded;  // the machine's and the user's own settings folders
std::set<std::string> g_touched;  // "folder (test)"

void OnDefaultFolder(const std::string& folder) {
    std::lock_guard lock(g_mutex);
    if (!g_guarded.count(folder)) return;  // a test's own HOME or XDG_CONFIG_HOME
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    g_touched.insert(folder + " (" + (test ? std::string(test->test_suite_name()) + "." + test->name() : "outside a test") +
                     ")");
}

class CPrivateFolders : public ::testing::Environment {
public:
    CPrivateFolders() {
        // Taken before the variables below move where the user's folder would be.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) g_guarded.insert(DefaultSettingsDirectory(root));
        SetDefaultSettingsFolderHook(&OnDefaultFolder);
        m_dir = fs::temp_directory_path() / ("cvl_test_folders_" + std::to_string(::getpid()));
        for (const char* sub : {"user", "machine", "state", "config"}) fs::create_directories(m_dir / sub);
        Point();
    }
    void TearDown() override {
        std::lock_guard lock(g_mutex);
        for (const std::string& touched : g_touched)
            ADD_FAILURE() << "a settings store was used in the machine's or the user's own folder: " << touched;
    }
    void Point() const {
        setenv("CVL_USER_CONFIG_DIR", (m_dir / "user").c_str(), 1);
        setenv("CVL_MACHINE_CONFIG_DIR", (m_dir / "machine").c_str(), 1);
        // What programs remember between runs (the briefcase's pairs), and where the user's folder
        // would be with the variable above unset.
        setenv("XDG_STATE_HOME", (m_dir / "state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    const fs::path& Dir() const { return m_dir; }

private:
    fs::path m_dir;
};

// Points the variables back after each test's fixture is gone, and removes the folders at the end.
class CRepoint : public ::testing::EmptyTestEventListener {
public:
    explicit CRepoint(CPrivateFolders* folders) : m_folders(folders) {}
    void OnTestStart(const ::testing::TestInfo&) override { m_folders->Point(); }
    void OnTestEnd(const ::testing::TestInfo&) override { m_folders->Point(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        std::error_code ec;
        fs::remove_all(m_folders->Dir(), ec);
    }

private:
    CPrivateFolders* m_folders;
};

CPrivateFolders* Install() {
    auto* folders = new CPrivateFolders;
    ::testing::AddGlobalTestEnvironment(folders);  // owned by gtest
    ::testing::UnitTest::GetInstance()->listeners().Append(new CRepoint(folders));
    return folders;
}

[[maybe_unused]] CPrivateFolders* const g_folders = Install();

}  // namespace
