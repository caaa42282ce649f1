// A flock large enough that its animals are formatted on worker threads: the file is the one the
// calling thread alone writes, and a failure of the sink part-way ends the workers and is reported
// as before.
#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "records/address.h"
#include "records/app_services.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/tupping.h"
#include "support/faulty_file_ops.h"

using namespace exchange;

namespace {

constexpr int kAnimals = 1500;  // some blocks of 256 for each of several workers

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The threads of this process.
int Threads() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

class ThreadedExport : public ExchangeTest {
protected:
    void SetUp() override {
        BindBreed(doc, kGeneral);
        for (int k = 0; k < 10; ++k) {
            const WString key = u"K" + Utf8ToW(std::to_string(k));
            auto address = MakeRef<CLocalAddress>(key);
            address->SetAddress(u"Farm " + key + u" <Dale>");
            doc.ReplaceAddress(key, address);
        }
        std::filesystem::create_directories(folder.Path("pictures"));
        CSheepAppServices::Get().SetImageSearchPath({Utf8ToW(folder.Path("pictures"))});
        const COleDateTime day(2020, 3, 1, 0, 0, 0);
        for (int a = 0; a < kAnimals; ++a) {
            const std::string tattoo = "T" + std::to_string(10000 + a);
            auto* sheep = new CSheep(Utf8ToW(tattoo).c_str(), a % 2 ? SEX_EWE : SEX_RAM, &doc);
            sheep->SetComments(u"Lamb ]]> of \u00e9t\u00e9 #" + Utf8ToW(std::to_string(a)));
            // Every third one came from an address the file then lists; some were born here, which
            // the criteria ask the plug-in about while the workers ask it for names.
            if (a % 3 != 2)
                sheep->AddEvent(new CEvent(day, EVENT_PURCHASED, (u"K" + Utf8ToW(std::to_string(a % 10))).c_str(),
                                           u"AML"),
                                false);
            else
                sheep->AddEvent(new CEvent(day, EVENT_BORN), false);
            for (int e = 0; e < 6; ++e) {
                auto* event = new CEvent(day + COleDateTimeSpan(e * 30, 0, 0, 0), e % 2 ? EVENT_WEIGHED : 30 + e,
                                         Utf8ToW(std::to_string(a * 10 + e)).c_str());
                event->SetCreated(COleDateTime(2020, 3, 1 + e, a % 24, a % 60, e));
                if (e == 3) event->SetEdited(COleDateTime(2021, 12, 31, 22, a % 60, 0));
                sheep->AddEvent(event, false);
            }
            sheep->AddEvent(new CEvent(day, 777, u"no name"), false);
            // One in seven died: out of the selection.
            if (a % 7 == 0) sheep->AddEvent(new CEvent(day + COleDateTimeSpan(400, 0, 0, 0), EVENT_DIED), false);
            if (a % 2) {
                auto lambing = MakeRef<CEweLambingData>();
                lambing->SetComments(u"twins");
                sheep->AddLambingRecord(lambing);
            } else {
                sheep->AddTuppingRecord(MakeRef<CRamLambingData>());
            }
            if (a % 50 == 3) std::ofstream(folder.Path("pictures/" + tattoo + "_1.jpg")) << "p";
            ASSERT_GE(doc.AddSheep(sheep, false), 0);
        }
        doc.GetExtractionCriteria().m_nType = CRITERIA_ON_FARM;
        doc.GetExtractionCriteria().m_dtDate = COleDateTime(2025, 1, 1, 0, 0, 0);
    }
    void TearDown() override { CSheepAppServices::Get().SetImageSearchPath({}); }

    struct Written {
        std::string text;
        std::map<WString, WString> pictures;
        CAddressKeySet addressKeys;
        int animals = 0;
    };
    Written Write(int threads) {
        Written w;
        CXmlFlockWriter writer(
            doc, [&](std::string_view block) { w.text.append(block); }, &w.pictures);
        writer.SetWorkerThreads(threads);
        writer.Begin();
        writer.WriteMatching(*doc.GetCriteria(), false);
        writer.End();
        w.addressKeys = writer.GetAddressKeys();
        w.animals = writer.GetSheepCount();
        return w;
    }

    CSheepDoc doc;
};

}  // namespace

TEST_F(ThreadedExport, TheWorkersWriteWhatTheCallingThreadAloneWrites) {
    const Written alone = Write(1);
    // What the flock holds is in the file: not a test of an empty selection.
    EXPECT_GT(alone.animals, kAnimals / 2);
    EXPECT_LT(alone.animals, kAnimals);
    EXPECT_EQ(Count(alone.text, "<Dedov "), size_t(alone.animals));
    EXPECT_EQ(Count(alone.text, "<Address "), 10u);
    EXPECT_EQ(alone.addressKeys.size(), 10u);
    EXPECT_FALSE(alone.pictures.empty());
    EXPECT_EQ(Count(alone.text, "<Image ID="), alone.pictures.size());
    EXPECT_EQ(Count(alone.text, "<Event Type=\"777\""), size_t(alone.animals));

    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        const Written many = Write(threads);
        EXPECT_TRUE(many.text == alone.text) << "the files differ from byte "
                                             << std::mismatch(many.text.begin(), many.text.end(),
                                                              alone.text.begin(), alone.text.end())
                                                        .first -
                                                    many.text.begin();
        EXPECT_EQ(many.animals, alone.animals);
        EXPECT_EQ(many.pictures, alone.pictures);
        EXPECT_EQ(many.addressKeys, alone.addressKeys);
    }

    // File Export, with as many workers as the machine gives, writes the same and copies the pictures.
    const std::string path = folder.Path("out/flock.xml");
    std::filesystem::create_directories(folder.Path("out"));
    EXPECT_EQ(ExportXMLFile(doc, path, false), alone.animals);
    EXPECT_TRUE(ExchangeFolder::Read(path) == alone.text);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_TRUE(std::filesystem::exists(folder.Path("out/Images/T10003_1.jpg")));
}

TEST_F(ThreadedExport, ASinkThatFailsPartWayEndsTheWorkers) {
    const int before = Threads();
    // The calling thread's sink throws while the workers have blocks in hand.
    for (int failAt : {0, 1, 3}) {
        SCOPED_TRACE(failAt);
        int calls = 0, threadsWhileWriting = 0;
        CXmlFlockWriter writer(doc, [&](std::string_view) {
            threadsWhileWriting = std::max(threadsWhileWriting, Threads());
            if (calls++ == failAt) throw CFileException(CFileException::write, EIO, "flock.xml", "disk gone");
        });
        writer.SetWorkerThreads(4);
        writer.Begin();
        EXPECT_THROW(writer.WriteMatching(*doc.GetCriteria(), false), CFileException);
        // What Begin wrote goes before the workers start; the blocks come while they run.
        EXPECT_EQ(threadsWhileWriting, failAt == 0 ? before : before + 4);
        EXPECT_EQ(Threads(), before);
    }

    // File Export over a disk that fails a write in the middle of the animals: the old file stays,
    // the farmer is told why, and no thread is left.
    std::filesystem::create_directories(folder.Path("out"));
    const std::string path = folder.Write("out/flock.xml", "<old export/>\n");
    FaultyOps ops;
    ops.failAt = 4;  // the opening, then some writes of the animals
    ops.chunk = 64 * 1024;
    doc.SetFileOps(&ops);
    const int written = ExportXMLFile(doc, path, false);
    doc.SetFileOps(nullptr);
    EXPECT_EQ(written, -1);
    EXPECT_EQ(ExchangeFolder::Read(path), "<old export/>\n");
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(host.Messages()[0].text.find(Utf8ToW(strerror(EIO))), WString::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out/Images")));
    EXPECT_EQ(Threads(), before);
}
