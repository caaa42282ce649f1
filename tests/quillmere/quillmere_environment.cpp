/*
 * Registers two global test environments: one from CTempSettingsEnvironment, and one that, before
 * any test runs, creates a per-process state folder under the system temp directory, points
 * XDG_STATE_HOME at it, and deletes it once all tests finish.
 */
#include <cstdlib>
#include <filesystem>

#include "support/settings_environment.h"

namespace {

// The pairs the host remembers go to a state folder of the test program's own.
class CStateFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_dir =
            std::filesystem::temp_directory_path() / ("cvl_quillmere_state_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        // The final 1 overwrites any XDG_STATE_HOME the test run inherited.
        setenv("XDG_STATE_HOME", m_dir.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

private:
    std::filesystem::path m_dir;
};

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CTempSettingsEnvironment("cvl_quillmere_test"));
const auto* const kStateEnvironment = ::testing::AddGlobalTestEnvironment(new CStateFolderEnvironment);

}  // namespace
