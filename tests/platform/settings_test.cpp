/*
 * Tests the settings store, which keeps registry-style keys and typed values in one settings.ini
 * file per store (user and machine), along with the profile helpers and UrlFormEncode. The fixture
 * points both stores at a fresh temporary folder through CVL_USER_CONFIG_DIR and
 * CVL_MACHINE_CONFIG_DIR, and puts back every variable it or a test touches. Most tests write
 * through CRegistrySettings or CSettingsKey and then read the values back. Several copy the file
 * into a new folder and repoint the variable, so the reads come from disk rather than from
 * anything the process still holds.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/urlencode.h"
#include "support/scripted_host_fixture.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, because nothing is inserted from its
// buffer.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points both stores at a fresh temporary folder and restores the environment afterwards.
class Settings : public ::testing::Test {
protected:
    // All four variables are recorded before any is changed, so TearDown can restore the exact
    // prior state. XDG_CONFIG_HOME and HOME are recorded even though SetUp leaves them alone,
    // because LocationsFollowTheEnvironment and AStoreUsedInTheDefaultFolderIsReported change
    // them.
    void SetUp() override {
        char tmpl[] = "/tmp/cvl-settings-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        for (const char* name :
             {"CVL_USER_CONFIG_DIR", "CVL_MACHINE_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"}) {
            const char* v = getenv(name);
            // nullopt marks a variable that was unset, so TearDown calls unsetenv for it instead
            // of setting it to an empty string.
            m_saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        // Neither folder is created here; ReadsFallBackToTheDefaultExactlyAsDocumented expects the
        // machine folder to be absent after only a read.
        setenv("CVL_USER_CONFIG_DIR", (m_root + "/user").c_str(), 1);
        setenv("CVL_MACHINE_CONFIG_DIR", (m_root + "/machine").c_str(), 1);
    }
    void TearDown() override {
        for (auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Environment first, then the folder, so no later test sees paths into a removed
        // directory.
        fs::remove_all(m_root);
    }
    std::string m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace

TEST_F(Settings, ReadsFallBackToTheDefaultExactlyAsDocumented) {
    // Nothing stored at all: no program key, every read gives its default.
    EXPECT_FALSE(CRegistrySettings::OpenAppKey(HKEY_CURRENT_USER));
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb"), u"lb");
    EXPECT_EQ(CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Import Filter", 1), 1u);

    // Writing under a subkey that does not exist yet creates it (and the program key).
    ASSERT_TRUE(CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Search Mode", 2));
    // An empty text is stored on purpose; the case table shows it reads back as empty rather than
    // as the default.
    ASSERT_TRUE(CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"MAPI Profile", u""));
    ASSERT_TRUE(CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg"));
    auto app = CRegistrySettings::OpenAppKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(app);
    // Three writes under one subkey create exactly one "Settings" subkey, and the earlier reads
    // created nothing.
    EXPECT_EQ(app->SubkeyNames(), std::vector<WString>{u"Settings"});

    struct Case {
        const char16_t* subkey;
        const char16_t* name;
        const char16_t* asText;  // GetString with default "dflt"
        // Each row is checked twice. For example, "Search Mode" holds the DWORD 2, so GetString
        // gives "dflt" while GetDWord gives 2.
        uint32_t asNumber;       // GetDWord with default 77
    } cases[] = {
        {u"Settings", u"Search Mode", u"dflt", 2},  // a number read as text gives the default
        {u"Settings", u"MAPI Profile", u"", 77},    // an empty text is empty, not the default
        {u"Settings", u"Unit", u"kg", 77},          // a text read as a number gives the default
        {u"Settings", u"Missing", u"dflt", 77},     // no such value
        {u"No Such Key", u"Unit", u"dflt", 77},     // no such subkey
        {u"sETTINGS\\", u"uNIT", u"kg", 77},        // names without regard to case
    };
    // The last row shows that subkey and value names match regardless of case, and that a trailing
    // backslash on the subkey is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(WToUtf8(c.subkey) + "/" + WToUtf8(c.name));
        EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, c.subkey, c.name, u"dflt"), c.asText);
        EXPECT_EQ(CRegistrySettings::GetDWord(HKEY_CURRENT_USER, c.subkey, c.name, 77), c.asNumber);
    }
    // The machine-wide store is another file altogether.
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_LOCAL_MACHINE, u"Settings", u"Unit", u"dflt"), u"dflt");
    // Only the user file exists; the read from the machine store created no folder.
    EXPECT_TRUE(fs::exists(m_root + "/user/settings.ini"));
    EXPECT_FALSE(fs::exists(m_root + "/machine"));
}

TEST_F(Settings, NamesIgnoreCaseAndTypesStayApart) {
    // The full key path reaches the same key that CRegistrySettings reaches with just "Settings".
    auto key = CSettingsKey::Create(HKEY_CURRENT_USER, u"Software\\Velmora\\Corvalen\\1.0\\Settings");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetString(u"Unit", u"kg"));
    // "UNIT" matches "Unit", so the count stays 2, the name keeps its first spelling and the text
    // becomes "lb". Values come back in the order they were first written.
    ASSERT_TRUE(key->SetString(u"UNIT", u"lb"));  // the same value; the first spelling stays
    ASSERT_TRUE(key->SetDWord(u"Tooltips", 1));
    auto values = key->Values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first, u"Unit");
    EXPECT_EQ(values[0].second.text, u"lb");
    EXPECT_EQ(values[1].second.type, REG_DWORD);

    // Writing the other type replaces the value: the text is gone.
    ASSERT_TRUE(key->SetDWord(u"unit", 5));
    // After SetDWord on "unit", the value is a number, so QueryString fails and GetString returns
    // the default it was given.
    WString text;
    EXPECT_FALSE(key->QueryString(u"Unit", text));
    uint32_t n = 0;
    EXPECT_TRUE(key->QueryDWord(u"Unit", n));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb"), u"lb");

    // Deleting also ignores case; the second delete returns false because the value is already
    // gone.
    ASSERT_TRUE(key->DeleteValue(u"UNIT"));
    EXPECT_FALSE(key->QueryValue(u"Unit"));
    EXPECT_FALSE(key->DeleteValue(u"Unit"));
}

// Values keep their insertion order, so Texel stays before Suffolk, not in alphabetical order.
TEST_F(Settings, BreedsAndReadersEnumerateAndDelete) {
    const WString app = CRegistrySettings::AppKeyPath;
    auto breeds = CSettingsKey::Create(HKEY_LOCAL_MACHINE, app + u"Breeds");
    ASSERT_TRUE(breeds);
    ASSERT_TRUE(breeds->SetString(u"Texel", u"/usr/lib/corvalen/libtexel.so"));
    ASSERT_TRUE(breeds->SetString(u"Suffolk", u"/opt/b/libsuffolk.so"));
    auto values = breeds->Values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first, u"Texel");
    EXPECT_EQ(values[1].second.text, u"/opt/b/libsuffolk.so");

    // "Maker A" and "MAKER A" name one subkey, so readers ends up with two makers, shown with the
    // first spelling used.
    for (const char16_t* path :
         {u"Readers\\Maker A\\Model 1", u"Readers\\MAKER A\\Model 2", u"Readers\\maker b\\X"})
        ASSERT_TRUE(CSettingsKey::Create(HKEY_LOCAL_MACHINE, app + path));
    auto readers = CSettingsKey::Open(HKEY_LOCAL_MACHINE, app + u"readers");
    ASSERT_TRUE(readers);
    EXPECT_EQ(readers->SubkeyNames(), (std::vector<WString>{u"Maker A", u"maker b"}));
    auto makerA = readers->OpenSubkey(u"maker a");
    ASSERT_TRUE(makerA);
    EXPECT_EQ(makerA->SubkeyNames(), (std::vector<WString>{u"Model 1", u"Model 2"}));

    // Deleting "Maker A" drops it from the list of subkey names.
    ASSERT_TRUE(readers->DeleteSubkey(u"Maker A"));
    EXPECT_EQ(readers->SubkeyNames(), std::vector<WString>{u"maker b"});
    ASSERT_TRUE(readers->DeleteSubkey(u"maker b"));
    // Deleting the last subkey leaves the key itself.
    EXPECT_TRUE(CSettingsKey::Open(HKEY_LOCAL_MACHINE, app + u"Readers"));
    // Deleting a subkey that is already gone returns false. Breeds was written only to the machine
    // store, so the user store does not have it.
    EXPECT_FALSE(readers->DeleteSubkey(u"maker b"));
    EXPECT_FALSE(CSettingsKey::Open(HKEY_CURRENT_USER, app + u"Breeds"));
}

// Names and texts include '=', brackets, line breaks, tabs, spaces at both ends, percent
// sequences, an empty name, an embedded NUL and a character beyond 16 bits. All of them must come
// back unchanged from the file.
TEST_F(Settings, AnyCharactersSurviveTheFileAndBadLinesAreSkipped) {
    const WString key = u"Software\\Velmora\\Corvalen\\1.0\\Odd [key] = %41";
    // The NUL entry passes its length, 10, explicitly; a plain literal would end at the NUL.
    const std::vector<std::pair<WString, WString>> odd = {
        {u"a=b", u"x=y"},
        {u"[not a key]", u"line\nbreak\r\ttab"},
        {u" spaced ", u" both ends "},
        {u"%41", u"%41 stays as typed"},
        {u"", u"the unnamed value"},
        {u"sz:dword:", WString(u"nul\0inside", 10)},
        {u"\u00e9\u4e2d", u"\U0001F411 \\ back\\slash"},
    };
    {
        auto k = CSettingsKey::Create(HKEY_CURRENT_USER, key);
        ASSERT_TRUE(k);
        for (const auto& [name, text] : odd) ASSERT_TRUE(k->SetString(name, text));
        // 0xFFFFFFFF checks that the largest 32-bit value survives the trip through the file.
        ASSERT_TRUE(k->SetDWord(u"max", 0xFFFFFFFFu));
    }
    // A copy of the file in a fresh folder is read from disk, not from what this process remembers.
    const std::string copyDir = m_root + "/copy";
    fs::create_directories(copyDir);
    std::string bytes = ReadAll(m_root + "/user/settings.ini");
    // Appended junk: a line outside any key, a header missing its bracket, a non-numeric DWORD,
    // 4294967296 (one past the 32-bit range), an unknown type prefix, and an sz line without '='.
    // A valid Settings section with CRLF endings follows, and a value line comes before any
    // header.
    bytes += "stray line\n[Software\\Broken\ndword:bad=12x\ndword:big=4294967296\nqq:x=1\nsz:noequals\n";
    bytes += "[Software\\Velmora\\Corvalen\\1.0\\Settings]\r\nsz:Unit=kg\r\nsz:Esc=%G1%4\r\n";
    std::ofstream(copyDir + "/settings.ini", std::ios::binary) << "sz:before=any key\n" << bytes;
    // Repointing the variable makes the store read the copied file.
    setenv("CVL_USER_CONFIG_DIR", copyDir.c_str(), 1);

    auto k = CSettingsKey::Open(HKEY_CURRENT_USER, key);
    ASSERT_TRUE(k);
    for (const auto& [name, text] : odd) {
        WString got;
        EXPECT_TRUE(k->QueryString(name, got)) << WToUtf8(name);
        EXPECT_EQ(got, text) << WToUtf8(name);
    }
    uint32_t n = 0;
    // "MAX" finds "max", since value names ignore case.
    EXPECT_TRUE(k->QueryDWord(u"MAX", n));
    EXPECT_EQ(n, 0xFFFFFFFFu);
    // The odd key has exactly what was written plus "max", so none of the junk lines added a value
    // to it.
    EXPECT_EQ(k->Values().size(), odd.size() + 1);
    // The registry routine stops at the terminator.
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Odd [key] = %41", u"sz:dword:", u""), u"nul");

    // CRLF endings are accepted, and "%G1%4", which has no valid hex pairs, reads back as typed.
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u""), u"kg");
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Esc", u""), u"%G1%4");
    // The header without its closing bracket makes no key.
    EXPECT_FALSE(CSettingsKey::Open(HKEY_CURRENT_USER, u"Software\\Broken"));
    auto settings = CSettingsKey::Open(HKEY_CURRENT_USER, u"Software\\Velmora\\Corvalen\\1.0\\Settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Values().size(), 2u);
    // A later write keeps what was good and drops the rest.
    ASSERT_TRUE(CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Purchase", 1));
    // Saving after a write rewrites the file, so the stray line disappears while valid values such
    // as Unit remain.
    const std::string rewritten = ReadAll(copyDir + "/settings.ini");
    EXPECT_EQ(rewritten.find("stray"), std::string::npos);
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u""), u"kg");
}

// The file is read in one pass however many keys and values it holds; a file that is not a regular
// one (a FIFO would hold the start for ever) or larger than the limit is renamed aside with a message,
// and the defaults are used. A link to a good file is read through.
TEST_F(Settings, LargeHostileOrOddSettingsFilesNeverHoldTheStart) {
    // manyValues has 100,000 values plus "v99999", which matches "V99999" and so leaves the count
    // at 100,000. manyKeys has 100,000 one-value keys and then a Settings key with Unit=kg.
    const std::string dir = m_root + "/user";
    const std::string file = dir + "/settings.ini";
    const std::string head = "[Software\\Velmora\\Corvalen\\1.0\\Settings]\n";
    std::string manyValues = head, manyKeys;
    for (int i = 0; i < 100000; ++i) {
        manyValues += "sz:V" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        manyKeys += "[K" + std::to_string(i) + "]\ndword:N=" + std::to_string(i) + "\n";
    }
    manyValues += "sz:v99999=last\n";  // the same name in another case: the later one counts
    manyKeys += head + "sz:Unit=kg\n";
    std::string tooLarge = head + "sz:Unit=";
    // The file totals exactly 4 MiB + 1 bytes. The filler is 4194305 − L − 1 bytes, where L is the
    // length of head plus "sz:Unit=". L + (4194304 − L) + 1 for the newline gives 4194305.
    tooLarge += std::string((size_t(4) << 20) + 1 - tooLarge.size() - 1, 'a') + "\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* unit;         // the Unit value read
        // Where said is set, exactly one message is expected and it must contain this reason.
        const char* said;         // the reason shown; null: nothing
        size_t values;            // the Settings key's values
    } cases[] = {
        {"100,000 values", [&] { std::ofstream(file, std::ios::binary) << manyValues; }, "dflt", nullptr, 100000},
        {"100,000 keys", [&] { std::ofstream(file, std::ios::binary) << manyKeys; }, "kg", nullptr, 1},
        {"one byte past the limit", [&] { std::ofstream(file, std::ios::binary) << tooLarge; }, "dflt",
         "it is larger than 4 MB", 0},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "dflt", "it is not a regular file", 0},
        {"a folder", [&] { fs::create_directories(file); }, "dflt", "it is not a regular file", 0},
        {"a link to a good file",
         [&] {
             std::ofstream(dir + "/real.ini", std::ios::binary) << head << "sz:Unit=lb\n";
             fs::create_symlink("real.ini", file);
         },
         "lb", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty user folder, so nothing from the previous case is read.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make();
        // The scripted host collects the messages shown while it exists; the checks below read
        // them through Messages().
        CScopedScriptedHost host;
        EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"dflt"), W(c.unit));
        auto key = CSettingsKey::Open(HKEY_CURRENT_USER, u"Software\\Velmora\\Corvalen\\1.0\\Settings");
        EXPECT_EQ(key ? key->Values().size() : 0u, c.values);
        if (!c.said) {
            EXPECT_TRUE(host.Messages().empty());
            continue;
        }
        ASSERT_EQ(host.Messages().size(), 1u);
        const std::string said = WToUtf8(host.Messages()[0].text);
        // The message must name the file, the reason, the ".bad" path it was moved to, and that
        // default settings are used.
        for (const std::string& part : {file, std::string(c.said), file + ".bad", std::string("default settings")})
            EXPECT_NE(said.find(part), std::string::npos) << said;
        // Set aside as it was; the next write makes a new file, and the message is not shown again.
        EXPECT_TRUE(fs::exists(fs::symlink_status(file + ".bad")));
        // symlink_status checks the entry itself, so a moved link, FIFO or folder counts without
        // being followed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        // The next write creates a new regular file, and the message count stays at 1.
        ASSERT_TRUE(CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg"));
        EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u""), u"kg");
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(host.Messages().size(), 1u);
    }
    // The many values were all read, the later of two names that differ in case counting.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Run again outside the cases to read individual values: V99999 gives "last" from the later
    // line, and a value from the middle still reads correctly.
    std::ofstream(file, std::ios::binary) << manyValues;
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"V99999", u""), u"last");
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"V12345", u""), u"12345");
}

// The old file and the read results must both survive a save that fails partway through.
TEST_F(Settings, AFailedWriteLeavesTheOldFileAsItWas) {
    ASSERT_TRUE(CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg"));
    const std::string path = m_root + "/user/settings.ini";
    const std::string before = ReadAll(path);

    // The file-size limit makes the write itself fail half-way, even for root.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of killing the test
    // process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The limit is 100 bytes above the current file size, and the 4000-character value pushes the
    // new file past it.
    small.rlim_cur = before.size() + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written =
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", WString(4000, u'x'));
    // The limit and the handler are restored before any checks run, so later file writes are not
    // affected.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u""), u"kg");
    int files = 0;
    // rfind(prefix, 0) == 0 is a prefix test: it counts the entries whose names begin with
    // "settings.ini".
    for (const auto& entry : fs::directory_iterator(m_root + "/user"))
        if (entry.path().filename().string().rfind("settings.ini", 0) == 0) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";

    // A store whose folder cannot exist refuses writes and reads defaults.
    std::ofstream(m_root + "/plain-file") << "x";
    // A folder cannot be created under a regular file, so the machine store can neither be written
    // nor read.
    setenv("CVL_MACHINE_CONFIG_DIR", (m_root + "/plain-file/sub").c_str(), 1);
    EXPECT_FALSE(CRegistrySettings::SetDWord(HKEY_LOCAL_MACHINE, u"Settings", u"EID Autoscan", 1));
    EXPECT_EQ(CRegistrySettings::GetDWord(HKEY_LOCAL_MACHINE, u"Settings", u"EID Autoscan", 0), 0u);
}

TEST_F(Settings, LocationsFollowTheEnvironment) {
    // The order of precedence is the explicit variable, then XDG_CONFIG_HOME plus
    // Velmora/Corvalen/1.0, then HOME/.config plus the same path.
    EXPECT_EQ(SettingsFilePath(HKEY_CURRENT_USER), m_root + "/user/settings.ini");
    EXPECT_EQ(SettingsDirectory(HKEY_LOCAL_MACHINE), m_root + "/machine");
    unsetenv("CVL_USER_CONFIG_DIR");
    unsetenv("CVL_MACHINE_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", (m_root + "/xdg").c_str(), 1);
    EXPECT_EQ(SettingsDirectory(HKEY_CURRENT_USER), m_root + "/xdg/Velmora/Corvalen/1.0");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (m_root + "/home").c_str(), 1);
    EXPECT_EQ(SettingsDirectory(HKEY_CURRENT_USER), m_root + "/home/.config/Velmora/Corvalen/1.0");
    const std::string machine = SettingsDirectory(HKEY_LOCAL_MACHINE);
    // Only the ending of the machine path is checked.
    EXPECT_TRUE(machine.ends_with("etc/Velmora/Corvalen/1.0")) << machine;
}

// What lets every test program fail when a test reaches the machine's or the user's own settings:
// a store used in the folder that no variable chose is reported, a folder the variables chose is not.
static std::vector<std::string> g_defaultFolders;
TEST_F(Settings, AStoreUsedInTheDefaultFolderIsReported) {
    // The first two calls use folders chosen by variables and must not be reported. Once the user
    // variable is unset, the XDG folder is the default one, and each report must name it.
    const DefaultSettingsFolderHook previous =
        SetDefaultSettingsFolderHook([](const std::string& folder) { g_defaultFolders.push_back(folder); });
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Unit", 1);
    CRegistrySettings::GetDWord(HKEY_LOCAL_MACHINE, u"Settings", u"EID Autoscan", 0);
    EXPECT_TRUE(g_defaultFolders.empty());
    unsetenv("CVL_USER_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", (m_root + "/xdg").c_str(), 1);
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Unit", 1);
    CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Unit", 0);
    // The previous hook is restored before the ASSERT, whose early return would otherwise leave
    // this hook installed.
    SetDefaultSettingsFolderHook(previous);
    ASSERT_FALSE(g_defaultFolders.empty());
    for (const std::string& folder : g_defaultFolders) EXPECT_EQ(folder, m_root + "/xdg/Velmora/Corvalen/1.0");
}

TEST_F(Settings, ProfileEntriesLiveUnderTheApplicationTitle) {
    // Profile entries live under the program key. Ints read back signed, here -2, and section and
    // entry names ignore case.
    EXPECT_EQ(GetProfileInt(u"Settings", u"PreviewPages", 1), 1);
    ASSERT_TRUE(WriteProfileInt(u"Settings", u"PreviewPages", -2));
    ASSERT_TRUE(WriteProfileString(u"Recent File List", u"File1", u"/home/a/flock.cvl"));
    EXPECT_EQ(GetProfileInt(u"settings", u"previewpages", 1), -2);
    EXPECT_EQ(GetProfileString(u"Recent File List", u"File1"), u"/home/a/flock.cvl");
    // "Recent File List" is stored under the subkey "Corvalen\\Recent File List".
    EXPECT_EQ(CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Corvalen\\Recent File List", u"File1", u""),
              u"/home/a/flock.cvl");
    // File1 holds text, so GetProfileInt returns the default 9.
    EXPECT_EQ(GetProfileInt(u"Recent File List", u"File1", 9), 9);
    // After deleting with an empty entry name, File1 reads as its default, while the Settings
    // section keeps its value.
    ASSERT_TRUE(DeleteProfileEntry(u"Recent File List", u""));
    EXPECT_EQ(GetProfileString(u"Recent File List", u"File1", u"none"), u"none");
    EXPECT_EQ(GetProfileInt(u"Settings", u"PreviewPages", 1), -2);
}

TEST_F(Settings, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    // Four threads each write 8 values with distinct names, t*100+i, and read each one back at
    // once. The final count of 32 shows no write overwrote another.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 8; ++i) {
                const WString name = u"v" + Utf8ToW(std::to_string(t * 100 + i));
                EXPECT_TRUE(CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", name, t * 100 + i));
                EXPECT_EQ(CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", name, 0xFFFF),
                          static_cast<uint32_t>(t * 100 + i));
            }
        });
    }
    for (auto& th : threads) th.join();
    auto key = CSettingsKey::Open(HKEY_CURRENT_USER, u"Software\\Velmora\\Corvalen\\1.0\\Settings");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Values().size(), 32u);
}

TEST(UrlFormEncode, EncodesEveryByteButLettersAndDigits) {
    // The 9 input bytes become 20 characters. The space becomes '+', letters stay as they are, and
    // '&', '=', '/' and both bytes of the two-byte UTF-8 sequence each become a three-character
    // escape: 5 + 5×3 = 20.
    std::string s = "a b&c=d/\xC3\xA9";
    EXPECT_EQ(UrlFormEncode(s), 20u);
    EXPECT_EQ(s, "a+b%26c%3dd%2f%c3%a9");
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    UrlFormEncode(all);
    std::string expected;
    char buf[4];
    for (int c = 0; c < 256; ++c) {
        // The expected string is built byte by byte; isascii makes sure bytes above 127 are
        // escaped whatever the locale.
        if (c == ' ')
            expected += '+';
        else if (isascii(c) && isalnum(c))
            expected += static_cast<char>(c);
        else {
            // "%%%02x" gives '%' followed by two lowercase hex digits, matching "%c3" above.
            snprintf(buf, sizeof buf, "%%%02x", c);
            expected += buf;
        }
    }
    EXPECT_EQ(all, expected);
    std::string empty;
    // An empty input stays empty, and the returned length is 0.
    EXPECT_EQ(UrlFormEncode(empty), 0u);
}

TEST_F(Settings, BinaryValuesKeepEveryByteAndStayApartFromText) {
    const WString path = u"Software\\Velmora\\Corvalen\\1.0\\Settings\\EID Configuration\\Default";
    std::vector<uint8_t> record(52);
    // The record mixes zero and 0xFF bytes, with a 0 inside and 0xFF at the end, so no byte value
    // is lost or taken as an end marker.
    for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 37 + (i % 2 ? 0xFF : 0));
    record[3] = 0;
    record[51] = 0xFF;
    {
        auto k = CSettingsKey::Create(HKEY_CURRENT_USER, path);
        ASSERT_TRUE(k);
        ASSERT_TRUE(k->SetBinary(u"EID CommConfig", record));
        // An empty byte list is stored too, and reads back as present but empty.
        ASSERT_TRUE(k->SetBinary(u"Empty", {}));
        ASSERT_TRUE(k->SetString(u"EID Device", u"/dev/ttyUSB0;Maker;Model"));
    }
    // Read back from a copy on disk, with lines that are not bytes.
    const std::string copyDir = m_root + "/copy";
    fs::create_directories(copyDir);
    std::string bytes = ReadAll(m_root + "/user/settings.ini");
    // Appended lines: an odd number of hex digits, a non-hex digit, and lowercase hex. Only the
    // lowercase line reads back as bytes.
    bytes += "hex:odd=ABC\nhex:bad=0G\nhex:lower=0aff\n";
    std::ofstream(copyDir + "/settings.ini", std::ios::binary) << bytes;
    setenv("CVL_USER_CONFIG_DIR", copyDir.c_str(), 1);

    auto k = CSettingsKey::Open(HKEY_CURRENT_USER, path);
    ASSERT_TRUE(k);
    std::vector<uint8_t> got;
    ASSERT_TRUE(k->QueryBinary(u"eid commconfig", got));
    EXPECT_EQ(got, record);
    ASSERT_TRUE(k->QueryBinary(u"Empty", got));
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(k->QueryBinary(u"lower", got));
    EXPECT_EQ(got, (std::vector<uint8_t>{0x0A, 0xFF}));
    EXPECT_FALSE(k->QueryBinary(u"odd", got));
    EXPECT_FALSE(k->QueryBinary(u"bad", got));
    // Text is not bytes, and bytes are not text or a number.
    EXPECT_FALSE(k->QueryBinary(u"EID Device", got));
    WString text;
    uint32_t n = 0;
    EXPECT_FALSE(k->QueryString(u"EID CommConfig", text));
    EXPECT_FALSE(k->QueryDWord(u"EID CommConfig", n));
}
