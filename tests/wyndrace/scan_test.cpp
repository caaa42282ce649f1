#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "reader_fixture.h"
#include "wyndrace/scan.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Notice {
    uint32_t code;
    uint64_t value;
    bool operator==(const Notice&) const = default;
};

class Scan : public ReaderTest {
protected:
    void TearDown() override {
        EIDStopScan();
        EXPECT_EQ(LiveScanThreads(), 0);
        ReaderTest::TearDown();
    }

    static void OnNotice(void* context, uint32_t code, uint64_t value) {
        auto* self = static_cast<Scan*>(context);
        std::lock_guard lock(self->mutex);
        self->notices.push_back({code, value});
        self->changed.notify_all();
    }

    bool WaitForNotices(size_t count, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return notices.size() >= count; });
    }
    std::vector<Notice> Notices() {
        std::lock_guard lock(mutex);
        return notices;
    }

    // True while somebody holds the port's lock: the scan has opened it. Read from the kernel's
    // table of locks: opening the port or taking its lock here would make the scan's own open
    // fail whenever the two met.
    bool PortHeld() const {
        struct stat st{};
        if (::stat(reader.Path().c_str(), &st) != 0) return false;
        char key[64];
        std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream fields(line);
            std::string id, kind, mode, access, pid, file;
            fields >> id >> kind >> mode >> access >> pid >> file;
            // "->" lines are waiters, not holders.
            if (kind == "FLOCK" && access == "WRITE" && file == key) return true;
        }
        return false;
    }
    void StartAndWaitForPort() {
        EIDStartScan(&sink, Port().c_str(), &config);
        const auto limit = Clock::now() + 5s;
        while (!PortHeld() && Clock::now() < limit) std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(PortHeld());
        // The open purges the line once more after it took the lock.
        std::this_thread::sleep_for(100ms);
    }

    EIDNotifySink sink{this, &OnNotice};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Notice> notices;
};

TEST_F(Scan, EveryTagReadGivesOneNoticeWithItsEid) {
    StartAndWaitForPort();
    reader.Send(CReaderSimulator::TagMessage(826000000123456ull));
    ASSERT_TRUE(WaitForNotices(1));
    // Two 25-byte messages straight after each other stay two reads.
    reader.Send(CReaderSimulator::TagMessage(1) + CReaderSimulator::TagMessage(2));
    ASSERT_TRUE(WaitForNotices(3));
    // A short message with its line end, and one with no number, which is ignored.
    reader.Send("[STATUS]\r\n[EA00000042\r\n");
    ASSERT_TRUE(WaitForNotices(4));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDeadlineMs));
    EXPECT_EQ(Notices(), std::vector<Notice>({{EIDN_TAGREAD, 826000000123456ull},
                                              {EIDN_TAGREAD, 1},
                                              {EIDN_TAGREAD, 2},
                                              {EIDN_TAGREAD, 42}}));
    // Nothing is ever sent to the reader while scanning.
    EXPECT_EQ(reader.Received(), "");
}

TEST_F(Scan, ATagCutByAPauseIsReportedWholeAndAPieceThatNeverEndsIsDropped) {
    StartAndWaitForPort();
    const std::string tag = CReaderSimulator::TagMessage(826000000012345ull);
    // The pause is longer than a read's deadline: the two pieces are still one tag.
    reader.Send(tag.substr(0, 15));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kDeadlineMs));
    reader.Send(tag.substr(15));
    ASSERT_TRUE(WaitForNotices(1));
    // A short message without its line end is no tag either.
    reader.Send("[EA00000042");
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDeadlineMs));
    reader.Send("\r\n");
    ASSERT_TRUE(WaitForNotices(2));
    // A piece whose rest never comes is given up once the line stays silent, and the next tag
    // is read as it came.
    reader.Send(tag.substr(0, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * kDeadlineMs));
    reader.Send(CReaderSimulator::TagMessage(7));
    ASSERT_TRUE(WaitForNotices(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDeadlineMs));
    EXPECT_EQ(Notices(), std::vector<Notice>(
                             {{EIDN_TAGREAD, 826000000012345ull}, {EIDN_TAGREAD, 42}, {EIDN_TAGREAD, 7}}));
}

// A stray piece (line noise, or the tail of a message the port's open purge cut) is never joined
// to a message that starts afresh, whether the message comes straight behind it or after a silent
// read; a tag cut by a pause is still joined and reported whole.
TEST_F(Scan, AStrayPieceIsNeverJoinedToTheMessagesAfterIt) {
    const std::string tag = CReaderSimulator::TagMessage(826000000012345ull);
    struct Piece {
        std::string bytes;
        int silentReads;  // the pause after the bytes, in read deadlines
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<uint64_t> eids;
    };
    const Case cases[] = {
        {"a tail straight before three tags",
         {{"82600" + CReaderSimulator::TagMessage(826000000099999ull) + tag + CReaderSimulator::TagMessage(7), 0}},
         {826000000099999ull, 826000000012345ull, 7}},
        {"a tail, a silent read, a tag", {{"0000826062", 2}, {tag, 0}}, {826000000012345ull}},
        {"a cut message start straight before a tag", {{"[EA00000008", 0}, {tag, 0}}, {826000000012345ull}},
        {"a cut message start, a silent read, a tag", {{"[EA00000008", 2}, {tag, 0}}, {826000000012345ull}},
        {"noise with a line end before a short message", {{"\x7f\x03\r\n", 0}, {"[EA00000042\r\n", 0}}, {42}},
        {"a tag cut by a pause", {{tag.substr(0, 15), 3}, {tag.substr(15), 0}}, {826000000012345ull}},
        {"a tag cut by a pause behind a tail", {{"9999", 0}, {tag.substr(0, 9), 3}, {tag.substr(9), 0}},
         {826000000012345ull}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            notices.clear();
        }
        StartAndWaitForPort();
        for (const Piece& piece : c.pieces) {
            reader.Send(piece.bytes);
            std::this_thread::sleep_for(std::chrono::milliseconds(piece.silentReads * kDeadlineMs + 20));
        }
        EXPECT_TRUE(WaitForNotices(c.eids.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDeadlineMs));
        std::vector<Notice> expected;
        for (uint64_t eid : c.eids) expected.push_back({EIDN_TAGREAD, eid});
        EXPECT_EQ(Notices(), expected);
        EIDStopScan();
    }
}

// Tags about every 100 ms, each coming over the line in pieces as a serial line gives them, while
// the scan is paused and resumed: a pause cuts messages anywhere and the open's purge leaves their
// tails on the line. Only EIDs that were sent are ever reported.
TEST_F(Scan, PausingAndResumingWhileTagsArriveReportsOnlyTagsThatWereSent) {
    constexpr int kTags = 60;
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        for (int i = 0; i < kTags; ++i) {
            const std::string tag = CReaderSimulator::TagMessage(826000000000000ull + uint64_t(i) * 1000003ull);
            for (size_t at = 0; at < tag.size(); at += 5) {
                reader.Send(tag.substr(at, 5));
                std::this_thread::sleep_for(4ms);
            }
            std::this_thread::sleep_for(80ms);
        }
        fed.store(true);
    });
    std::mt19937 random(51);
    while (!fed.load()) {
        EIDStartScan(&sink, Port().c_str(), &config);
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 250));
        EIDStopScan();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
    }
    feeder.join();
    const std::vector<Notice> seen = Notices();
    EXPECT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), size_t(kTags));
    for (const Notice& notice : seen) {
        EXPECT_EQ(notice.code, EIDN_TAGREAD);
        const uint64_t offset = notice.value - 826000000000000ull;
        EXPECT_TRUE(notice.value >= 826000000000000ull && offset % 1000003ull == 0 && offset / 1000003ull < kTags)
            << "never sent: " << notice.value;
    }
}

TEST_F(Scan, AMissingPortGivesOneErrorNoticeAndThenSilence) {
    const WString missing = u"/dev/no-such-reader";
    EIDStartScan(&sink, missing.c_str(), &config);
    ASSERT_TRUE(WaitForNotices(1));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Notices(), std::vector<Notice>({{EIDN_ERROR, EID_PORT_NOT_FOUND}}));
    const auto before = Clock::now();
    EXPECT_EQ(EIDStopScan(), &sink);
    EXPECT_LT(Clock::now() - before, 1s);
    EXPECT_EQ(LiveScanThreads(), 0);
}

TEST_F(Scan, StoppingWhileWaitingForATagReturnsPromptlyAndReleasesThePort) {
    StartAndWaitForPort();
    const auto before = Clock::now();
    EXPECT_EQ(EIDStopScan(), &sink);
    EXPECT_LT(Clock::now() - before, 500ms);
    EXPECT_FALSE(PortHeld());
    EXPECT_EQ(LiveScanThreads(), 0);
    EXPECT_TRUE(Notices().empty());
    // Stopping again without a scan only gives the last sink.
    EXPECT_EQ(EIDStopScan(), &sink);
}

TEST_F(Scan, AReaderThatGoesAwayIsReportedAsThePortGone) {
    StartAndWaitForPort();
    reader.HangUp();
    ASSERT_TRUE(WaitForNotices(1));
    const Notice notice = Notices()[0];
    EXPECT_EQ(notice.code, EIDN_ERROR);
    EXPECT_TRUE(EIDIsPortGone(uint32_t(notice.value))) << notice.value;
}

TEST_F(Scan, AStartOverARunningScanLeavesOneThread) {
    EIDStartScan(&sink, Port().c_str(), &config);
    EIDStartScan(&sink, Port().c_str(), &config);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(LiveScanThreads(), 1);
    // An error leaves its thread waiting for the stop; a new start ends it.
    const WString missing = u"/dev/no-such-reader";
    EIDStartScan(&sink, missing.c_str(), &config);
    ASSERT_TRUE(WaitForNotices(1));
    EIDStartScan(&sink, missing.c_str(), &config);
    ASSERT_TRUE(WaitForNotices(2));
    EXPECT_EQ(LiveScanThreads(), 1);
}

TEST_F(Scan, SwitchingTheScanOnAndOffWhileTagsArriveNeverDeliversALateNotice) {
    std::atomic<bool> active{false};
    std::atomic<int> late{0};
    std::atomic<int> delivered{0};
    struct Context {
        std::atomic<bool>* active;
        std::atomic<int>* late;
        std::atomic<int>* delivered;
    } context{&active, &late, &delivered};
    EIDNotifySink stressSink{&context, [](void* c, uint32_t code, uint64_t) {
                                 auto* ctx = static_cast<Context*>(c);
                                 if (!ctx->active->load()) ctx->late->fetch_add(1);
                                 if (code == EIDN_TAGREAD) ctx->delivered->fetch_add(1);
                             }};
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        uint64_t eid = 1;
        while (feeding.load()) {
            reader.Send(CReaderSimulator::TagMessage(eid++));
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        active.store(true);
        EIDStartScan(&stressSink, Port().c_str(), &config);
        if (i % 50 == 0) std::this_thread::sleep_for(20ms);
        EIDStopScan();
        active.store(false);
        EXPECT_LE(LiveScanThreads(), 0);
    }
    feeding.store(false);
    feeder.join();
    EXPECT_EQ(late.load(), 0);
    EXPECT_GT(delivered.load(), 0);
    EXPECT_EQ(LiveScanThreads(), 0);
}

}  // namespace
