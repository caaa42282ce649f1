// File Import where memory runs out: each import runs in a child process whose heap (ours and
// libxml2's) is limited, from a limit that stops the checks to one that lets the file in whole. At
// any limit the child lives on, the import ends with a message that says memory ran out, and the
// open flock is as it was; only a limit that lets the whole file in changes it.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "document/core/data_file.h"
#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "document/core/xml_heap.h"
#include "document/exchange/exchange_fixture.h"
#include "document/exchange/file_exchange.h"
#include "support/child_process.h"
#include "records/address.h"
#include "support/heap_hooks.h"
#include "tools/flock_generator.h"

using namespace exchange;

namespace {

// The heap left to the child; only counted once the limit is set.
std::atomic<bool> g_limited{false};
std::atomic<int64_t> g_left{0};
// While set, every thread but the one marked as the caller is refused the heap.
std::atomic<bool> g_othersRefused{false};
thread_local bool t_caller = false;

}  // namespace

bool HeapTake(void* p) {
    if (g_othersRefused.load(std::memory_order_relaxed) && !t_caller) return false;
    if (!g_limited.load(std::memory_order_relaxed)) return true;
    const auto size = int64_t(malloc_usable_size(p));
    if (g_left.fetch_sub(size, std::memory_order_relaxed) >= size) return true;
    g_left.fetch_add(size, std::memory_order_relaxed);
    return false;
}

void HeapGive(void* p) {
    if (g_limited.load(std::memory_order_relaxed))
        g_left.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

namespace {

// What the farmer would see of the flock.
std::vector<std::string> Picture(CSheepDoc& doc) {
    std::vector<std::string> lines;
    for (int i = 0; i < doc.GetSheepCount(); ++i) {
        CSheep* sheep = doc.GetSheepAt(i);
        lines.push_back(
            WToUtf8(sheep->GetTattoo() + u"|" + sheep->GetName() + u"|" + sheep->GetEartagNumber()) + "|" +
            std::to_string(sheep->GetEventCount()));
    }
    std::vector<WString> names;
    for (int i = 0; i < doc.GetSheepCount(); ++i)
        if (doc.GetEarTagNames(doc.GetSheepAt(i)->GetEartagColour(), doc.GetSheepAt(i)->GetEartagNumber(),
                               &names))
            lines.push_back("tag " + std::to_string(names.size()));
    lines.push_back("current " + WToUtf8(doc.GetCurrentKey()));
    lines.push_back(doc.IsModified() ? "modified" : "saved");
    for (const auto& [key, value] : doc.GetFarmDetails())
        lines.push_back(std::to_string(key) + "=" + WToUtf8(value));
    return lines;
}

enum Outcome { kImported = 10, kRefused = 20, kFault = 30 };
// Added to kRefused where the libraries' heap ran short and they drew on the reserve.
constexpr int kDrawnOnReserve = 4;

// A generated flock of that many animals, of the breed when one is named.
void LoadFlock(CSheepDoc& doc, int animals, uint64_t seed, const std::u16string& breed = {}) {
    CFlockGeneratorOptions options;
    options.animals = animals;
    options.seed = seed;
    LoadGeneratedFlock(GenerateFlock(options), doc);
    if (!breed.empty()) BindBreed(doc, breed);
}

// Its exchange file.
std::string FlockXml(int animals, uint64_t seed, const std::u16string& breed) {
    CSheepDoc source;
    LoadFlock(source, animals, seed, breed);
    return WriteFlockXML(source, false);
}

// Threads that each hold an allocator arena while the object lives. A forked child's new threads
// would take up the arenas that the test program's threads left free; held, they are not there, and a
// thread started under an address-space limit finds none, as in a program that never had them.
class CArenasHeld {
public:
    explicit CArenasHeld(int threads) {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] {
                void* volatile block = std::malloc(1);
                std::unique_lock lock(m_mutex);
                ++m_holding;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
                std::free(block);
            });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_holding == threads; });
    }
    ~CArenasHeld() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }
    CArenasHeld(const CArenasHeld&) = delete;
    CArenasHeld& operator=(const CArenasHeld&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_holding = 0;
    bool m_released = false;
    std::vector<std::thread> m_threads;
};

// Runs child in a process of its own, which lives on as the outcome it returns; the test fails when
// it did not live on. The child sets its own heap limit.
int InChild(const std::function<int()>& child) {
    return RunInChild(child, kFault);
}

}  // namespace

// The file, and the same file made large by a long comment, in tests of their own: each is imported
// under a rising heap limit until it fits.
class ImportOutOfMemoryTest : public ExchangeTest, public testing::WithParamInterface<bool> {};

TEST_P(ImportOutOfMemoryTest, LeavesTheFlockAndTheProgram) {
    // The large file is read while it is checked.
    const bool large = GetParam();
    const std::string file = folder.Path(large ? "large.xml" : "flock.xml");
    {
        const std::string small = FlockXml(600, 7, kGeneral);
        std::ofstream(file, std::ios::binary) << (large ? LargeExchangeFile(small) : small);
    }
    // The open flock: some of the file's animals under other names, and animals of its own.
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    {
        CSheepDoc source;
        LoadFlock(source, 600, 7);
        for (int i = 0; i < source.GetSheepCount(); i += 40) {
            auto* sheep = new CSheep(source.GetSheepAt(i)->GetTattoo().c_str(), SEX_EWE, &doc);
            sheep->SetName(u"kept");
            ASSERT_GE(doc.AddSheep(sheep, false), 0);
        }
    }
    ASSERT_GE(doc.AddSheep(new CSheep(u"ZZ-OWN", SEX_RAM, &doc), false), 0);
    doc.SelectSheep(u"ZZ-OWN", false, false, nullptr);
    doc.SetAttribute(FARM_TELEPHONE, u"01234");
    doc.SetModifiedFlag(false);
    const int shared = doc.GetSheepCount() - 1;
    const std::vector<std::string> before = Picture(doc);
    const int animalsBefore = doc.GetSheepCount();

    std::map<int, int> outcomes;
    bool stoppedWhileReading = false;
    // The libraries were refused blocks at some limits, and went on with the reserve's.
    bool drawnOnReserve = false;
    for (int64_t limit = 64 * 1024; limit <= (int64_t(1) << 30); limit += limit / 4) {
        SCOPED_TRACE(testing::Message() << "heap limit " << limit);
        int outcome = InChild([&] {
            // Each animal of the file takes the place of the one of its tattoo.
            for (int i = 0; i < shared; ++i) host.Reply(1040, IDYES);
            InstallXmlHeapHooks();
            g_left = limit;
            g_limited = true;
            const bool imported = ImportFile(doc, file);
            g_limited = false;
            const std::vector<std::string> after = Picture(doc);
            const auto& messages = host.Messages();
            const WString said = messages.empty() ? WString() : messages.back().text;
            if (imported && doc.GetSheepCount() > animalsBefore) return int(kImported);
            if (!imported && after == before && said.find(u"not enough memory") != WString::npos)
                return kRefused + (said.find(u"the reading stopped at line") != WString::npos ? 1 : 0) +
                       (XmlHeapRanShort() ? kDrawnOnReserve : 0);
            std::fprintf(stderr, "imported %d, %d animals, said: %s\n", int(imported),
                         doc.GetSheepCount(), WToUtf8(said).c_str());
            return int(kFault);
        });
        EXPECT_NE(outcome, kFault);
        if (outcome >= kRefused && outcome < kFault && (outcome - kRefused) & kDrawnOnReserve) {
            drawnOnReserve = true;
            outcome -= kDrawnOnReserve;
        }
        ++outcomes[outcome];
        if (outcome == kRefused + 1) stoppedWhileReading = true;
        if (outcome == kImported) break;
    }
    // The limits reach from one the checks refuse through the reading to one the file fits in. The
    // large file is read beside its checks: where that reading runs short, so do they, or it is read
    // again once they are done.
    EXPECT_GT(outcomes[kRefused], 0);
    if (!large) {
        EXPECT_TRUE(stoppedWhileReading);
    }
    EXPECT_TRUE(drawnOnReserve);
    EXPECT_EQ(outcomes[kImported], 1);
    EXPECT_EQ(Picture(doc), before);
}

INSTANTIATE_TEST_SUITE_P(AnImportThatRunsOutOfMemory, ImportOutOfMemoryTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "LargeFile" : "File");
                         });

// An animal added where memory runs out at each step of its filing: either it is in the flock, or
// the flock is as it was and the animal is the caller's alone, to keep or let go.
TEST_F(ExchangeTest, AnAnimalAddedWhereMemoryRunsOutIsTheFlocksOrStaysTheCallers) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    for (int i = 0; i < 40; ++i) {
        auto* sheep = new CSheep(Utf8ToW("A" + std::to_string(100 + i)).c_str(), SEX_EWE, &doc);
        sheep->SetEartagNumber(Utf8ToW(std::to_string(i)));
        sheep->SetElectronicID(826000000000100ull + uint64_t(i));
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
    }
    doc.SelectSheep(u"A120", false, false, nullptr);
    doc.SetModifiedFlag(false);
    const std::vector<std::string> before = Picture(doc);

    std::map<int, int> outcomes;
    for (int64_t limit = 0; limit <= (int64_t(1) << 20); limit += 8 + limit / 8) {
        SCOPED_TRACE(testing::Message() << "heap limit " << limit);
        const int outcome = InChild([&] {
            auto sheep = CRefPtr<CSheep>::Adopt(new CSheep(u"A115B", SEX_RAM, nullptr));
            sheep->SetEartagNumber(u"777");
            sheep->SetElectronicID(826000000000999ull);
            g_left = limit;
            g_limited = true;
            try {
                const int index = doc.AddSheep(sheep.Get(), false);
                g_limited = false;
                if (index < 0 || doc.GetSheepAt(index) != sheep.Get()) return int(kFault);
                sheep.Detach();
                return int(kImported);
            } catch (const std::bad_alloc&) {
                g_limited = false;
                const bool untouched = Picture(doc) == before && !doc.FindSheep(u"A115B");
                const bool callers = sheep->GetRefCount() == 1 && sheep->GetDocument() == nullptr;
                return int(untouched && callers ? kRefused : kFault);
            }
        });
        EXPECT_NE(outcome, kFault);
        ++outcomes[outcome];
        if (outcome == kImported) break;
    }
    EXPECT_GT(outcomes[kRefused], 0);
    EXPECT_EQ(outcomes[kImported], 1);
}

// An event added where memory runs out at each step is the animal's or stays the caller's, and the
// objects a script holds for the animal's other events keep to them either way.
TEST_F(ExchangeTest, AnEventAddedWhereMemoryRunsOutLeavesTheHeldEventsInPlace) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    auto* ewe = new CSheep(u"A100", SEX_EWE, &doc);
    ASSERT_GE(doc.AddSheep(ewe, false), 0);
    // Seven events fill the room the animal made for them: the next one needs more.
    for (int day = 2; day <= 8; ++day)
        ewe->AddEvent(CEventValue(COleDateTime(2024, 5, day, 0, 0, 0), EVENT_WEIGHED,
                                  Utf8ToW(std::to_string(day * 10)).c_str()),
                      false);
    const CRefPtr<CEvent> first = ewe->GetEventAt(0), last = ewe->GetEventAt(6);

    std::map<int, int> outcomes;
    for (int64_t limit = 0; limit <= (int64_t(1) << 16); limit += 8 + limit / 8) {
        SCOPED_TRACE(testing::Message() << "heap limit " << limit);
        const int outcome = InChild([&] {
            auto added = MakeRef<CEvent>(COleDateTime(2024, 5, 1, 0, 0, 0), EVENT_WEIGHED, u"five");
            const auto inPlace = [&](int count) {
                return ewe->GetEventCount() == count && ewe->GetEventAt(count - 7) == first &&
                       ewe->GetEventAt(count - 1) == last && first->GetParameter(0) == u"20" &&
                       last->GetParameter(0) == u"80";
            };
            g_left = limit;
            g_limited = true;
            try {
                ewe->AddEvent(added, false);
                g_limited = false;
                return int(inPlace(8) && ewe->GetEventAt(0) == added ? kImported : kFault);
            } catch (const std::bad_alloc&) {
                g_limited = false;
                const bool callers = added->GetRefCount() == 1 && ewe->IndexOfEvent(*added) < 0 &&
                                     added->GetParameter(0) == u"five";
                return int(inPlace(7) && callers ? kRefused : kFault);
            }
        });
        EXPECT_NE(outcome, kFault);
        ++outcomes[outcome];
        if (outcome == kImported) break;
    }
    EXPECT_GT(outcomes[kRefused], 0);
    EXPECT_EQ(outcomes[kImported], 1);
}

// Under an address-space limit that leaves no room for a thread's own allocator arena, File Import's
// checks, and the validator's workers of a large file, run on the program's heap and end as ever: a
// flock comes in, and a file with an element of 100,000 attributes is refused with its reason before
// the parser meets that element.
TEST_F(ExchangeTest, UnderAnAddressSpaceLimitTheChecksEndAsEver) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
#else
    const std::string flock = FlockXml(300, 11, kGeneral);
    std::string attributes;
    for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    std::string hostile = flock;
    hostile.replace(hostile.find("<Tattoo>"), 8, "<Tattoo" + attributes + ">");
    // Large enough that the validator hands its batches to worker threads.
    const std::string largeFlock = FlockXml(4000, 11, kGeneral);
    struct Case {
        const char* what;
        const std::string& file;
        int outcome;
    } cases[] = {
        {"a flock", flock, kImported},
        {"an element with 100,000 attributes", hostile, kRefused},
        {"a flock in a large file", largeFlock, kImported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("limited.xml", c.file);
        const int outcome = InChild([&] {
            // A pass that cannot end is a fault, not a wait.
            alarm(600);
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            const CArenasHeld held(24);
            // What the child maps already and room for the reading, but not for a second arena.
            long mapped = 0;
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmSize:", 0) == 0) mapped = std::atol(line.c_str() + 7);
            struct rlimit limit {};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(mapped) * 1024 + (rlim_t(96) << 20);
            if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return int(kFault);
            const bool imported = ImportFile(doc, path);
            const auto& messages = host.Messages();
            if (imported && doc.GetSheepCount() > 0) return int(kImported);
            if (!imported && messages.size() == 1 &&
                messages[0].text.find(u"more than 1000 attributes") != WString::npos && doc.GetSheepCount() == 0)
                return int(kRefused);
            std::fprintf(stderr, "imported %d, %d animals, said: %s\n", int(imported), doc.GetSheepCount(),
                         messages.empty() ? "" : WToUtf8(messages.back().text).c_str());
            return int(kFault);
        });
        EXPECT_EQ(outcome, c.outcome);
    }
#endif
}

// An import that memory stops is taken back whole at every limit: the flock saved afterwards is
// byte for byte the one saved before, the animals the import overwrote included, also where the
// file names an animal twice (the flock's own animal comes back, not the file's first copy) and
// where it names one twice that the flock did not have (neither copy stays).
TEST_F(ExchangeTest, AnImportTakenBackForWantOfMemoryLeavesTheSavedFlockByteForByte) {
    CSheepDoc doc;
    // A breed without a validator: the checks before the reading are the other test's matter.
    BindBreed(doc, kNoValidator);
    for (int i = 1; i <= 6; ++i) {
        auto* sheep = new CSheep(Utf8ToW("F00" + std::to_string(i)).c_str(), i % 2 ? SEX_EWE : SEX_RAM, &doc);
        sheep->SetName(u"kept");
        sheep->SetEartagNumber(Utf8ToW(std::to_string(40 + i)));
        sheep->SetElectronicID(999000000000000ull + uint64_t(i));
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
    }
    auto address = MakeRef<CLocalAddress>(u"Low Farm");
    address->SetAddress(u"Dale");
    doc.ReplaceAddress(address->GetID(), address);
    doc.SetAttribute(FARM_TELEPHONE, u"01234");
    doc.SelectSheep(u"F003", false, false, nullptr);
    const std::string beforePath = folder.Path("before.cvl");
    ASSERT_TRUE(doc.OnSaveDocument(beforePath));
    // The flock as the data file holds it (its summary tells the time and the count of saves).
    auto flockBytes = [](const std::string& path) { return ReadDataFile(path, nullptr); };
    const std::vector<uint8_t> before = flockBytes(beforePath);

    // The file's own animals, then (with overwrites) the animals it names twice or takes from the
    // flock ahead of them, so that memory runs out with them in.
    const std::string generatedXml = FlockXml(300, 11, kNoValidator);
    auto xmlAnimal = [](const std::string& tattoo, const std::string& name) {
        return "<Dedov Sex=\"Ewe\" Edited=\"2026-03-01T10:00:00\" Flags=\"0\">\r\n<Tattoo>" + tattoo +
               "</Tattoo>\r\n<Name>" + name + "</Name>\r\n<OneOf>0</OneOf>\r\n</Dedov>\r\n";
    };
    const std::vector<std::pair<std::string, std::string>> overwrites = {
        {"F002", "file copy 1"}, {"NEW-DUP", "file copy 1"}, {"F002", "file copy 2"},
        {"NEW-DUP", "file copy 2"}, {"F005", "file copy"}};
    struct Case {
        const char* name;
        bool text;
        bool overwriting;
    };
    for (const Case& c : {Case{"exchange file", false, false}, Case{"exchange file with overwrites", false, true},
                          Case{"text file", true, false}, Case{"text file with overwrites", true, true}}) {
        SCOPED_TRACE(c.name);
        std::string file;
        if (c.text) {
            file = "Tattoo\tNumber\tColour\tSex\tOneOf\tBorn\tBought\tLeft\tWhy\tDam\tSire\tName\r\n";
            if (c.overwriting)
                for (const auto& [tattoo, name] : overwrites) file += tattoo + "\t7\tRed\t\t\t\t\t\t\t\t\t" + name + "\r\n";
            for (int i = 0; i < 300; ++i)
                file += "T" + std::to_string(1000 + i) + "\t" + std::to_string(i) + "\tBlue\t\t\t\t\t\t\t\t\tfile\r\n";
        } else {
            file = generatedXml;
            std::string ahead;
            if (c.overwriting)
                for (const auto& [tattoo, name] : overwrites) ahead += xmlAnimal(tattoo, name);
            file.insert(file.find("<Dedov "), ahead);
        }
        const std::string path = folder.Write(c.text ? "import.txt" : "import.xml", file);

        std::map<int, int> outcomes;
        for (int64_t limit = 64 * 1024; limit <= (int64_t(1) << 30); limit += limit / 4) {
            SCOPED_TRACE(testing::Message() << "heap limit " << limit);
            const int outcome = InChild([&] {
                bool unscripted = false;
                host.SetFailureHandler([&](const std::string& what) {
                    std::fprintf(stderr, "%s\n", what.c_str());
                    unscripted = true;
                });
                if (c.overwriting)
                    for (size_t i = 0; i < 4; ++i) host.Reply(1040, IDYES);
                InstallXmlHeapHooks();
                g_left = limit;
                g_limited = true;
                const bool imported = ImportFile(doc, path);
                g_limited = false;
                if (unscripted) return int(kFault);
                // Success only for the whole file; a reading cut short is no import.
                if (imported) return doc.GetSheepCount() > 300 ? int(kImported) : int(kFault);
                const auto& messages = host.Messages();
                const WString said = messages.empty() ? WString() : messages.back().text;
                const std::string afterPath = folder.Path("after-" + std::to_string(limit) + ".cvl");
                const bool same = doc.OnSaveDocument(afterPath) && flockBytes(afterPath) == before;
                if (same && said.find(u"not enough memory") != WString::npos) return int(kRefused);
                std::fprintf(stderr, "%d animals, the same file: %d, said: %s\n", doc.GetSheepCount(), int(same),
                             WToUtf8(said).c_str());
                return int(kFault);
            });
            EXPECT_NE(outcome, kFault);
            ++outcomes[outcome];
            if (outcome == kImported) break;
        }
        EXPECT_GT(outcomes[kRefused], 0);
        EXPECT_EQ(outcomes[kImported], 1);
    }
}

// File Export, the opening of a data file and its saving where memory runs out, from a limit that
// stops them at once to one they fit in: each either ends whole, or says memory ran out and leaves
// the flock and the files as they were, never a refusal of the file as damaged.
TEST_F(ExchangeTest, AnExportOpenOrSaveThatRunsOutOfMemorySaysSoAndChangesNothing) {
    CSheepDoc doc;
    LoadFlock(doc, 2000, 5, kGeneral);
    doc.GetExtractionCriteria().m_nType = CRITERIA_ALL;
    const std::string flockPath = folder.Path("flock.cvl");
    ASSERT_TRUE(doc.OnSaveDocument(flockPath));
    const std::string flockFile = ExchangeFolder::Read(flockPath);
    const std::string old = "<old export/>\n", exportPath = folder.Write("flock.xml", old);
    const std::string savePath = folder.Path("saved.cvl");
    const std::vector<std::string> before = Picture(doc);
    const auto saidOnly = [&](const char16_t* start) {
        const auto& messages = host.Messages();
        return messages.size() == 1 && messages[0].text.starts_with(start);
    };
    const auto filesAsTheyWere = [&] {
        bool leftOver = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder.root))
            leftOver = leftOver || entry.path().filename().string().ends_with(".tmp");
        return !leftOver && ExchangeFolder::Read(flockPath) == flockFile &&
               ExchangeFolder::Read(exportPath) == old && !std::filesystem::exists(savePath);
    };
    struct Road {
        const char* what;
        // Under the limit: kImported when it ended whole, kRefused when it said memory ran out and
        // changed nothing, else kFault.
        std::function<int()> run;
    };
    const Road roads[] = {
        {"File Export",
         [&] {
             const int written = ExportXMLFile(doc, exportPath, false);
             g_limited = false;
             if (written == doc.GetSheepCount() && ExchangeFolder::Read(exportPath) != old)
                 return int(kImported);
             const bool same = Picture(doc) == before && filesAsTheyWere();
             return written == -1 && same && saidOnly(u"There is not enough memory to export") ? int(kRefused)
                                                                                               : int(kFault);
         }},
        {"opening the data file",
         [&] {
             CSheepDoc opened;
             const bool ok = opened.OnOpenDocument(flockPath);
             g_limited = false;
             if (ok) return Picture(opened) == before ? int(kImported) : int(kFault);
             const bool empty = opened.GetSheepCount() == 0 && opened.GetDocString(FARM_BREED).empty();
             return empty && filesAsTheyWere() && saidOnly(u"There is not enough memory to open")
                        ? int(kRefused)
                        : int(kFault);
         }},
        {"saving the flock under another name",
         [&] {
             const bool saved = doc.OnSaveDocument(savePath);
             g_limited = false;
             if (saved) return std::filesystem::exists(savePath) ? int(kImported) : int(kFault);
             const bool same = Picture(doc) == before && filesAsTheyWere();
             return same && saidOnly(u"There is not enough memory to save") ? int(kRefused) : int(kFault);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        folder.Write("flock.xml", old);
        std::map<int, int> outcomes;
        for (int64_t limit = 64 * 1024; limit <= (int64_t(1) << 30); limit += limit / 4) {
            SCOPED_TRACE(testing::Message() << "heap limit " << limit);
            const int outcome = InChild([&] {
                host.Clear();
                g_left = limit;
                g_limited = true;
                const int ended = road.run();
                if (ended == kFault) {
                    const auto& messages = host.Messages();
                    std::fprintf(stderr, "said: %s\n",
                                 messages.empty() ? "" : WToUtf8(messages.back().text).c_str());
                }
                return ended;
            });
            EXPECT_NE(outcome, kFault);
            ++outcomes[outcome];
            if (outcome == kImported) break;
        }
        EXPECT_GT(outcomes[kRefused], 0);
        EXPECT_EQ(outcomes[kImported], 1);
    }
}

// File Export whose workers run out of memory: the export says memory ran out, the file that was
// there stays, no worker is left, and the next export with memory to spare writes the file.
TEST_F(ExchangeTest, AnExportWhoseWorkersRunOutOfMemoryKeepsTheOldFileAndEndsThem) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "the export has no workers here";
    CSheepDoc doc;
    LoadFlock(doc, 2000, 5, kGeneral);
    doc.GetExtractionCriteria().m_nType = CRITERIA_ALL;
    const std::string old = "<old export/>\n", path = folder.Write("flock.xml", old);
    const auto threads = [] {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    const auto leftOvers = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.root))
            if (entry.path().filename().string().ends_with(".tmp")) ++n;
        return n;
    };
    const int outcome = InChild([&] {
        t_caller = true;
        // A first thread of the child, so that what a sanitizer starts with it is counted before.
        std::thread([] {}).join();
        const int before = threads();
        g_othersRefused = true;
        const int written = ExportXMLFile(doc, path, false);
        g_othersRefused = false;
        const bool ranOut = written == -1 && host.Messages().size() == 1 &&
                            host.Messages()[0].text.starts_with(u"There is not enough memory to export");
        if (!ranOut || ExchangeFolder::Read(path) != old || threads() != before || leftOvers() != 0) {
            std::fprintf(stderr, "ran out %d, %d threads of %d, %d left over\n", int(ranOut), threads(), before,
                         leftOvers());
            return int(kFault);
        }
        if (ExportXMLFile(doc, path, false) != doc.GetSheepCount() || ExchangeFolder::Read(path) == old)
            return int(kFault);
        return int(kRefused);
    });
    EXPECT_EQ(outcome, kRefused);
}
