/*
 * Tests the breed plug-in bridge: reading a library's version note from the file without loading
 * it, and the load rules that compare that version with the stored one. It also covers the refusal
 * messages, the calls into the plug-in's exports and the two-call text fetch they share. Further
 * tests build the Reports menu from the plug-in's report list and look up exports while another
 * thread loads and unloads. The test libraries export a call log, which the helpers read through
 * dlopen with RTLD_NOLOAD; the same helpers tell whether a library is still mapped after the
 * bridge lets it go.
 */
#include "document/core/breed_plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>
#include <thread>

#include "document/core/command_ids.h"
#include "document/core/menu_model.h"
#include "support/scripted_host_fixture.h"

namespace {

std::string PlugIn(const char* name) {
    return std::string(CVL_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

// The call log of a loaded test plug-in (the same library image as the one the bridge holds).
std::string Log(const char* name) {
    // RTLD_NOLOAD returns a handle only when the library is already mapped, so reading the log
    // never loads it; dlclose then drops the reference this dlopen added, leaving the bridge's
    // count as it was.
    void* h = dlopen(PlugIn(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return "(not loaded)";
    auto fn = reinterpret_cast<const char* (*)()>(dlsym(h, "TestBreedLog"));
    std::string log = fn ? fn() : "(no log)";
    dlclose(h);
    return log;
}

// Does nothing when the library is not mapped.
void ClearLog(const char* name) {
    void* h = dlopen(PlugIn(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return;
    if (auto fn = reinterpret_cast<void (*)()>(dlsym(h, "TestBreedClearLog"))) fn();
    dlclose(h);
}

// Tells whether the library is mapped without mapping it; the unload checks rely on this helper
// keeping no reference of its own.
bool IsMapped(const char* name) {
    void* h = dlopen(PlugIn(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// Stand-ins for interfaces: the plug-in only tells null from non-null.
template <typename T>
T* Fake(int n) {
    // Each n of one or more gives a distinct non-null address.
    return reinterpret_cast<T*>(uintptr_t(0x1000 * n));
}

}  // namespace

TEST(ModuleVersion, ReadFromTheNoteWithoutLoading) {
    CModuleVersion v;
    ASSERT_TRUE(ReadModuleVersion(PlugIn("breed_older"), v));
    EXPECT_EQ(v.parts[0], 1);
    EXPECT_EQ(v.parts[1], 9);
    EXPECT_EQ(v.parts[2], 9);
    EXPECT_EQ(v.parts[3], 9);
    EXPECT_EQ(v.MostSignificant(), 0x00010009u);
    EXPECT_EQ(v.LeastSignificant(), 0x00090009u);
    EXPECT_EQ(v.productVersion, u"1.9.9.9");
    // Reading the version must not map the library.
    EXPECT_FALSE(IsMapped("breed_older"));

    // A library without a note, a missing file and a folder all give false.
    EXPECT_FALSE(ReadModuleVersion(PlugIn("breed_no_note"), v));
    EXPECT_FALSE(ReadModuleVersion(PlugIn("no_such_library"), v));
    EXPECT_FALSE(ReadModuleVersion(std::string(CVL_TEST_PLUGIN_DIR), v));  // a folder
}

TEST(ModuleVersion, TruncatedOrDamagedFilesHaveNoVersion) {
    // Reads the whole breed_full library as bytes; each check rewrites a copy with one kind of
    // damage and asks for its version, and the intact copy must still read.
    std::ifstream in(PlugIn("breed_full"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4096u);
    std::string path = std::string(CVL_BINARY_DIR) + "/damaged_plugin.so";
    auto check = [&](const std::string& content) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        CModuleVersion v;
        return ReadModuleVersion(path, v);
    };
    EXPECT_TRUE(check(bytes));
    // Cut anywhere before the section headers (at the end of the file): never a version, never a crash.
    for (size_t n : {size_t(0), size_t(3), size_t(16), size_t(63), size_t(64), bytes.size() / 2})
        EXPECT_FALSE(check(bytes.substr(0, n))) << n;
    // Section header offset pointing past the end.
    std::string bad = bytes;
    // Sets all eight bytes of the section header offset field at 0x28 to 0x7f, pointing far beyond
    // the file.
    for (int i = 0; i < 8; ++i) bad[0x28 + i] = char(0x7f);
    EXPECT_FALSE(check(bad));
    // Every section claiming a huge size.
    bad = bytes;
    uint64_t shoff = 0;
    // Rebuilds the section header offset from its eight little-endian bytes at 0x28 and the
    // section count from the two bytes at 0x3C, then fills the eight size bytes at offset 32 of
    // each 64-byte header with 0xff.
    for (int i = 7; i >= 0; --i) shoff = (shoff << 8) | uint8_t(bytes[0x28 + i]);
    unsigned shnum = uint8_t(bytes[0x3C]) | (uint8_t(bytes[0x3D]) << 8);
    for (unsigned s = 0; s < shnum; ++s)
        for (int i = 0; i < 8; ++i) bad[shoff + s * 64 + 32 + i] = char(0xff);
    EXPECT_FALSE(check(bad));
    // Removes the damaged copy.
    std::remove(path.c_str());
}

// One load attempt: the library, whether the document takes the library's version, the expected
// result, and the stored version and loaded state afterwards.
struct LoadCase {
    const char* library;
    bool takeVersion;
    int expected;
    uint32_t ms, ls;  // version stored afterwards
    bool loaded;
};

TEST(BreedPlugIn, LoaderResultsAndTheVersionRule) {
    // Stored 2.0.0.0 (a file saved with that plug-in) against each library.
    const LoadCase cases[] = {
        {"breed_full", false, BREED_LOADED, 0x20000, 0x0, true},
        {"breed_newer", false, BREED_LOADED, 0x20000, 0x10000, true},  // takes the newer version
        {"breed_older", false, BREED_FILE_NEWER, 0x20000, 0x0, false},
        {"breed_older", true, BREED_LOADED, 0x10009, 0x90009, true},  // a new document takes any
        {"breed_lean", false, BREED_LOADED, 0x20000, 0x0, true},
        {"breed_no_note", false, BREED_NOT_REGISTERED, 0x20000, 0x0, false},
        {"no_such_library", true, BREED_NOT_REGISTERED, 0x20000, 0x0, false},
        {"breed_no_unicode", false, BREED_NOT_A_PLUGIN, 0x20000, 0x0, false},
        {"breed_unicode_zero", false, BREED_NOT_A_PLUGIN, 0x20000, 0x0, false},
        {"breed_unloadable", false, BREED_NOT_A_PLUGIN, 0x20000, 0x0, false},
        {"breed_no_gettype", false, BREED_NOT_A_PLUGIN, 0x20000, 0x0, false},
    };
    for (const LoadCase& c : cases) {
        CBreedPlugIn plugin;
        plugin.SetVersion(0x20000, 0);
        EXPECT_EQ(plugin.LoadFile(PlugIn(c.library), c.takeVersion), c.expected) << c.library;
        EXPECT_EQ(plugin.GetVersionMS(), c.ms) << c.library;
        EXPECT_EQ(plugin.GetVersionLS(), c.ls) << c.library;
        EXPECT_EQ(plugin.IsLoaded(), c.loaded) << c.library;
        // After Unload no library may stay mapped, including those the load refused.
        plugin.Unload();
        EXPECT_FALSE(plugin.IsLoaded());
        EXPECT_FALSE(IsMapped(c.library)) << c.library;
    }
}

TEST(BreedPlugIn, RefusalsLeaveTheHeldPlugInAloneOrReplaceIt) {
    CBreedPlugIn plugin;
    ASSERT_EQ(plugin.LoadFile(PlugIn("breed_full"), true), BREED_LOADED);
    // Older than the stored version, or without a note: nothing changes.
    EXPECT_EQ(plugin.LoadFile(PlugIn("breed_older"), false), BREED_FILE_NEWER);
    EXPECT_EQ(plugin.LoadFile(PlugIn("breed_no_note"), false), BREED_NOT_REGISTERED);
    EXPECT_TRUE(plugin.IsLoaded());
    EXPECT_TRUE(IsMapped("breed_full"));
    // Loading another unloads the held one first.
    EXPECT_EQ(plugin.LoadFile(PlugIn("breed_newer"), false), BREED_LOADED);
    EXPECT_FALSE(IsMapped("breed_full"));
    EXPECT_TRUE(IsMapped("breed_newer"));
    // A refused library is not kept, and no other one either.
    EXPECT_EQ(plugin.LoadFile(PlugIn("breed_unicode_zero"), true), BREED_NOT_A_PLUGIN);
    EXPECT_FALSE(plugin.IsLoaded());
    EXPECT_FALSE(IsMapped("breed_newer"));
    EXPECT_EQ(plugin.GetProc("CVLGetType"), nullptr);
}

TEST(BreedPlugIn, RefusalMessagesByResult) {
    CScopedScriptedHost host;
    // A successful result shows nothing and returns 0; each refusal shows one message, here in
    // call order 112, 182, 113.
    EXPECT_EQ(ReportBreedPlugInResult(BREED_LOADED, u"Texel"), 0);
    ReportBreedPlugInResult(BREED_NOT_REGISTERED, u"Texel");
    ReportBreedPlugInResult(BREED_NOT_A_PLUGIN, u"Texel");
    ReportBreedPlugInResult(BREED_FILE_NEWER, u"Texel");
    ASSERT_EQ(host.MessageIds(), (std::vector<unsigned>{112, 182, 113}));
    const auto& m = host.Messages();
    EXPECT_EQ(m[0].args, std::vector<WString>{u"Texel"});
    EXPECT_EQ(m[0].type, MB_OK | MB_HELP);
    // The help id is 0x30000 plus the message id, as in 0x30000 + 112; only the file-newer refusal
    // adds MB_ICONSTOP.
    EXPECT_EQ(m[0].helpId, 0x30000u + 112);
    EXPECT_EQ(m[1].args, std::vector<WString>{u"Texel"});
    EXPECT_EQ(m[1].type, MB_OK | MB_HELP);
    EXPECT_EQ(m[1].helpId, 0x30000u + 182);
    EXPECT_EQ(m[2].type, MB_OK | MB_HELP | MB_ICONSTOP);
    EXPECT_EQ(m[2].helpId, 0x30000u + 113);
    // The texts are compared only when the string table is available, judged by message 112
    // loading as non-empty.
    if (!LoadCvlString(112).empty()) {
        EXPECT_EQ(m[0].text, u"Failed to initialize the Texel plugin. Please reinstall the Corvalen.");
        EXPECT_EQ(m[1].text,
                  u"The Texel plug-in is designed for a different operating system. Please reinstall the "
                  u"Corvalen and your plug-in");
        EXPECT_EQ(m[2].text,
                  u"The File you are loading was created with a more recent breed plug-in. Please upgrade to "
                  u"view the file.");
    }
}

TEST(BreedPlugIn, CallsPassTheirArgumentsAndFetchTextInTwoCalls) {
    CScopedScriptedHost host;
    CBreedPlugIn plugin;
    ASSERT_EQ(plugin.LoadFile(PlugIn("breed_full"), true), BREED_LOADED);
    // The product version comes from the library's note; the log is cleared afterwards so only the
    // calls below appear in it.
    EXPECT_EQ(plugin.GetProductVersion(), u"2.0.0.0");
    ClearLog("breed_full");

    EXPECT_EQ(plugin.IsTattooValid(u"UK01"), 1);
    EXPECT_EQ(plugin.IsTattooValid(u"U"), 0);
    EXPECT_EQ(plugin.GetGestationPeriod(), 147);
    EXPECT_EQ(plugin.GetLambIndex(u"UK01-7"), 7);
    EXPECT_EQ(plugin.UpdateReportToolbar(3, 4), 7);
    // The expected log lists both IsTattooValid calls and UpdateReportToolbar, with no entry for
    // the gestation period or lamb index calls.
    EXPECT_EQ(Log("breed_full"), "IsTattooValid(UK01);IsTattooValid(U);UpdateReportToolbar(3,4);");

    ClearLog("breed_full");
    WString text;
    EXPECT_TRUE(plugin.GetReportDefinition(5, text));
    EXPECT_EQ(text, u"<report id=\"5\"/>");
    EXPECT_TRUE(plugin.GetReportTitle(2, u"Ewes", 2003, text));
    EXPECT_EQ(text, u"Report 2 of Ewes in 2003");
    // Each text export is called twice, first with a null buffer to learn the length and then with
    // a buffer.
    EXPECT_EQ(Log("breed_full"),
              "ReportDefinition(5,null,ptr);ReportDefinition(5,buf,ptr);ReportTitle(null);ReportTitle(buf);");

    ClearLog("breed_full");
    // The result LAMB1-2 has 7 characters, which gives the capacity of 8 in the second logged
    // call.
    EXPECT_EQ(plugin.BuildTattoo(Fake<ISheep>(1), Fake<ISheep>(2), Fake<IDocument>(3), 1, 2), u"LAMB1-2");
    // The caller's second value goes before its first; the second call has room for length + 1.
    EXPECT_EQ(Log("breed_full"), "BuildTattoo(A,B,2,1,doc,null,0);BuildTattoo(A,B,2,1,doc,buf,8);");

    ClearLog("breed_full");
    int waitBefore = host.WaitCursorShows();
    EXPECT_EQ(plugin.GetNextIndex(Fake<IDocument>(3), 41), 42);
    plugin.PrepareReportToolbar(Fake<IDocument>(3), 2, Fake<void>(4), nullptr);
    // GetNextIndex and PrepareReportToolbar each show the wait cursor once, adding two shows, and
    // the depth is back to 0 after both.
    EXPECT_EQ(host.WaitCursorShows(), waitBefore + 2);
    EXPECT_EQ(host.GetWaitCursorDepth(), 0);
    plugin.BuildReportColumns(Fake<IDispatch>(5), 1, u"Rams");
    std::string xsl;
    // The validator comes back as narrow text, and its call leaves no entry in the log.
    EXPECT_TRUE(plugin.GetXMLValidator(xsl));
    EXPECT_EQ(xsl, "<xsl:stylesheet/>");
    EXPECT_EQ(Log("breed_full"),
              "GetNextIndex(doc,41);PrepareReportToolbar(doc,2,w1,null);BuildReportColumns(itf,1,Rams);");
}

// Every text of a plug-in's exports is fetched under one rule, whatever the plug-in does wrong.
TEST(PlugInText, OneRuleForEveryTwoCallFetch) {
    // A negative answer from either call counts as a refusal.
    constexpr int32_t kNone = -1;
    const struct {
        const char* name;
        int32_t length;        // the first call's answer
        int32_t second;        // the second call's answer
        std::u16string wrote;  // what the second call writes, up to the capacity
        bool terminates;       // and a NUL after it where there is room
        std::optional<std::u16string> expected;
    } cases[] = {
        {"a text", 3, 3, u"abc", true, u"abc"},
        {"a code the plug-in does not know", kNone, kNone, u"", true, std::nullopt},
        {"an empty text", 0, 0, u"", true, std::nullopt},
        {"a length beyond reason", (1 << 20) + 1, 0, u"", true, std::nullopt},
        {"the second call refuses", 3, kNone, u"abc", true, std::nullopt},
        {"shorter than the length said", 5, 3, u"abc", true, u"abc"},
        {"no terminator in the whole buffer", 3, 3, u"abcd", false, u"abc"},
    };
    // Worked cases: a length of 5 with only abc written gives abc, stopping at the NUL; a length
    // of 3 with abcd and no NUL gives abc, cut at the length; a refused second call gives nothing
    // although text was written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> capacities;
        const auto text = FetchPlugInText([&](char16_t* buffer, int32_t capacity) {
            // A call without a buffer is recorded as -capacity - 1, so the expected length query
            // with capacity 0 shows as -1 and cannot be mistaken for a buffer call.
            capacities.push_back(buffer ? capacity : -capacity - 1);
            if (!buffer) return c.length;
            // Writes at most capacity characters and a NUL only if room remains, so abcd in a
            // buffer of 4 leaves no terminator.
            const size_t n = std::min(c.wrote.size(), size_t(capacity));
            std::copy_n(c.wrote.data(), n, buffer);
            if (c.terminates && n < size_t(capacity)) buffer[n] = 0;
            return c.second;
        });
        EXPECT_EQ(text, c.expected);
        // The length is asked with no buffer and no room; a buffer has room for length + 1.
        ASSERT_FALSE(capacities.empty());
        EXPECT_EQ(capacities[0], -1);
        if (capacities.size() > 1) EXPECT_EQ(capacities[1], c.length + 1);
        // A second call is allowed only for a length from 1 to 1 << 20; zero, negative and larger
        // lengths stop after the length query.
        EXPECT_LE(capacities.size(), size_t(c.length > 0 && c.length <= (1 << 20) ? 2 : 1));
    }
}

TEST(BreedPlugIn, FlagNamesBelowFourNeverReachThePlugIn) {
    CBreedPlugIn plugin;
    ASSERT_EQ(plugin.LoadFile(PlugIn("breed_full"), true), BREED_LOADED);
    ClearLog("breed_full");
    // Flags 0 to 3 return empty without reaching the plug-in and leave readOnly at 9; flag 5 sets
    // it to 1, and flag 4 accepts a null readOnly.
    for (int flag = 0; flag < 4; ++flag) {
        int32_t readOnly = 9;
        EXPECT_EQ(plugin.GetBreedFlag(flag, &readOnly), u"") << flag;
        EXPECT_EQ(readOnly, 9);
    }
    EXPECT_EQ(Log("breed_full"), "");
    int32_t readOnly = 0;
    EXPECT_EQ(plugin.GetBreedFlag(5, &readOnly), u"Flag 5");
    EXPECT_EQ(readOnly, 1);
    EXPECT_EQ(plugin.GetBreedFlag(4, nullptr), u"Flag 4");
    EXPECT_EQ(Log("breed_full"), "GetBreedFlag(5);GetBreedFlag(4);");
}

TEST(BreedPlugIn, OptionalExportsAbsentGiveTheDefaults) {
    // breed_lean lacks the optional exports, so these calls return the defaults and leave the
    // caller's text untouched.
    CBreedPlugIn plugin;
    ASSERT_EQ(plugin.LoadFile(PlugIn("breed_lean"), true), BREED_LOADED);
    ClearLog("breed_lean");
    int32_t readOnly = 0;
    EXPECT_EQ(plugin.GetBreedFlag(5, &readOnly), u"");
    WString text = u"untouched";
    EXPECT_FALSE(plugin.GetReportDefinition(1, text));
    EXPECT_FALSE(plugin.GetReportTitle(1, u"Rams", 2001, text));
    EXPECT_EQ(text, u"untouched");
    plugin.BuildReportColumns(nullptr, 1, u"Rams");
    std::string xsl;
    EXPECT_FALSE(plugin.GetXMLValidator(xsl));
    // Enumeration still works: three reports come back, while the log shows four EnumReports calls
    // after InitEnumReports.
    auto reports = plugin.EnumReports();
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(Log("breed_lean"),
              "InitEnumReports;EnumReports(32);EnumReports(32);EnumReports(32);EnumReports(32);");
}

TEST(BreedPlugIn, WithoutAPlugInEveryCallAnswersEmpty) {
    // With nothing loaded every call returns zero, empty text, false or an empty list.
    CBreedPlugIn plugin;
    WString text;
    EXPECT_EQ(plugin.IsTattooValid(u"UK01"), 0);
    EXPECT_EQ(plugin.GetGestationPeriod(), 0);
    EXPECT_EQ(plugin.GetBreedFlag(6, nullptr), u"");
    EXPECT_FALSE(plugin.GetReportDefinition(1, text));
    EXPECT_EQ(plugin.BuildTattoo(nullptr, nullptr, nullptr, 1, 2), u"");
    EXPECT_TRUE(plugin.EnumReports().empty());
}

namespace {

// The toolbar starts with a stale entry so a test can tell whether ResetReportList cleared it;
// resets counts those calls.
class FakeSite : public IReportsMenuSite {
public:
    CMenuModel bar;
    std::vector<std::pair<WString, int>> toolbar{{u"stale", 99}};
    int resets = 0;
    CMenuModel* GetMenuBar() override { return &bar; }
    void ResetReportList() override {
        ++resets;
        toolbar.clear();
    }
    void AddReport(const WString& name, int id) override { toolbar.emplace_back(name, id); }
};

// File | Records (first item 40001, with a Reports submenu ending in 40111) | Help.
std::shared_ptr<CMenuModel> BuildBar(CMenuModel& bar) {
    bar.AppendSubmenu(u"&File")->AppendItem(57600, u"&New");
    auto decoy = bar.AppendSubmenu(u"&Old");
    decoy->AppendItem(ID_VIEW_FLOCK, u"First");
    decoy->AppendSubmenu(u"Reports")->AppendItem(ID_REPORTS_MENU_LAST, u"Customise");
    auto records = bar.AppendSubmenu(u"&Records");
    records->AppendItem(ID_VIEW_FLOCK, u"First");
    auto reports = records->AppendSubmenu(u"&Reports");
    reports->AppendItem(ID_REPORT_BASE + 9, u"Old report");
    reports->AppendItem(0, u"");
    reports->AppendItem(ID_REPORTS_MENU_LAST, u"Customise");
    records->AppendSubmenu(u"Other")->AppendItem(1, u"x");
    bar.AppendSubmenu(u"&Help")->AppendItem(57664, u"About");
    return reports;
}

// Lists a menu's item commands in order.
std::vector<uint32_t> Commands(const CMenuModel& m) {
    std::vector<uint32_t> out;
    for (const auto& item : m.items) out.push_back(item.command);
    return out;
}

}  // namespace

TEST(BreedPlugIn, ReportsMenuTakesTheReportsInReverseOrder) {
    CBreedPlugIn plugin;
    ASSERT_EQ(plugin.LoadFile(PlugIn("breed_full"), true), BREED_LOADED);
    FakeSite site;
    auto reports = BuildBar(site.bar);
    // FindReportsMenu must pick the submenu under Records, not the look-alike under Old.
    ASSERT_EQ(CBreedPlugIn::FindReportsMenu(site.bar), reports.get());

    plugin.BuildReportsMenu(site, false);
    // The old report goes, and the three reports are inserted above the command-0 item in reverse
    // enumeration order: ids 5, 2 and 1 give 40108, 40105 and 40104, with Sales first and Flock
    // Book third.
    EXPECT_EQ(Commands(*reports), (std::vector<uint32_t>{40108, 40105, 40104, 0, ID_REPORTS_MENU_LAST}));
    EXPECT_EQ(reports->items[0].text, u"Sales");
    EXPECT_EQ(reports->items[2].text, u"Flock Book");
    // Without the toolbar flag the site is not reset and the stale toolbar entry remains.
    EXPECT_EQ(site.resets, 0);
    EXPECT_EQ(site.toolbar.size(), 1u);

    // Again, with the toolbar: the old reports go, the toolbar list is refilled in enumeration order.
    ClearLog("breed_full");
    plugin.BuildReportsMenu(site, true);
    EXPECT_EQ(Commands(*reports), (std::vector<uint32_t>{40108, 40105, 40104, 0, ID_REPORTS_MENU_LAST}));
    EXPECT_EQ(site.toolbar, (std::vector<std::pair<WString, int>>{
                                {u"Flock Book", 1}, {u"Lambing Sheet", 2}, {u"Sales", 5}}));
    // The log must show the enumeration closed with the count of three reports.
    EXPECT_NE(Log("breed_full").find("EndEnumReports(3)"), std::string::npos);
}

TEST(BreedPlugIn, NoReportsLeavesTheLastTwoItems) {
    CBreedPlugIn plugin;
    ASSERT_EQ(plugin.LoadFile(PlugIn("breed_full"), true), BREED_LOADED);
    FakeSite site;
    auto reports = BuildBar(site.bar);
    // Set only around this call so other tests still get the plug-in's reports; with none, only
    // the command-0 item and the last item stay, and the toolbar is reset to empty.
    setenv("CVL_TEST_BREED_NO_REPORTS", "1", 1);
    plugin.BuildReportsMenu(site, true);
    unsetenv("CVL_TEST_BREED_NO_REPORTS");
    EXPECT_EQ(Commands(*reports), (std::vector<uint32_t>{0, ID_REPORTS_MENU_LAST}));
    EXPECT_TRUE(site.toolbar.empty());
}

TEST(ModuleVersion, AMinimalHandWrittenLibraryFile) {
    // An ELF header, one note section and the section-name table (tools/make_version_notes.py).
    CModuleVersion v;
    ASSERT_TRUE(ReadModuleVersion(std::string(CVL_VERSION_NOTES_DIR) + "/version_note.so", v));
    EXPECT_EQ(v.Value(), 0x0002000100000007ull);
    EXPECT_EQ(v.productVersion, u"2.1.0.7");
    // The 32-bit class, and big-endian byte order, each with another note in front of ours.
    for (const char* name : {"/version_note32.so", "/version_note_be.so"}) {
        CModuleVersion other;
        ASSERT_TRUE(ReadModuleVersion(std::string(CVL_VERSION_NOTES_DIR) + name, other)) << name;
        EXPECT_EQ(other.Value(), 0x0003000400050006ull) << name;
        EXPECT_EQ(other.productVersion, u"3.4.5.6") << name;
    }
}

TEST(BreedPlugIn, LookupsOnOneThreadWhileAnotherLoadsAndUnloads) {
    CBreedPlugIn plugin;
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    // Calls GetProc and IsLoaded without pause until the main thread finishes; seen is counted but
    // not checked.
    std::thread reader([&] {
        while (!done) {
            // An export is either there (the library is held) or not; never a stale handle.
            if (plugin.GetProc("CVLGetGestationPeriod")) ++seen;
            plugin.IsLoaded();
        }
    });
    // Forty loads alternate between the two libraries, and every third iteration, starting with
    // the first, unloads right after loading.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(plugin.LoadFile(PlugIn(i % 2 ? "breed_full" : "breed_newer"), true), BREED_LOADED);
        if (i % 3 == 0) plugin.Unload();
    }
    done = true;
    reader.join();
    // The final Unload must leave neither library mapped.
    plugin.Unload();
    EXPECT_FALSE(IsMapped("breed_full"));
    EXPECT_FALSE(IsMapped("breed_newer"));
}
