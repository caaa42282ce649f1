// Picture files decoded apart: the kind from the name alone, the decoder program's reply read
// strictly, and whatever the decoder program does (crash, hang, wrong reply, failure) costing only
// that picture. Decoder programs here are small scripts standing in for the real one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/picture_file.h"
#include "platform/picture_worker.h"

namespace {

namespace fs = std::filesystem;

TEST(PictureFile, TheKindComesFromTheNameAloneWithoutRegardToCase) {
    const struct {
        const char* name;
        PictureKind kind;
    } rows[] = {
        {"/p/A1_0.jpg", PictureKind::Jpeg}, {"A1.JPG", PictureKind::Jpeg},  {"a.Gif", PictureKind::Gif},
        {"a.bmp", PictureKind::Bmp},        {"a.PCX", PictureKind::Pcx},    {"a.tif", PictureKind::Tiff},
        {"a.png", PictureKind::None},       {"a.jpeg", PictureKind::None},  {"a.pnm", PictureKind::None},
        {"jpg", PictureKind::None},         {"a.jpg/b", PictureKind::None}, {"a.", PictureKind::None},
        {"a.jpg.png", PictureKind::None},   {"a.J", PictureKind::None},
    };
    // Only the suffix after the last dot counts, and only these five, case aside: no dot, a dot
    // before a slash, or a suffix like jpeg all give None.
    for (const auto& row : rows) EXPECT_EQ(PictureKindOfName(row.name), row.kind) << row.name;
    // The word for each kind reads back as that kind, and the empty word is no kind.
    for (const PictureKind kind : {PictureKind::Bmp, PictureKind::Gif, PictureKind::Jpeg, PictureKind::Pcx, PictureKind::Tiff})
        EXPECT_EQ(PictureKindOfWord(PictureKindWord(kind)), kind);
    EXPECT_EQ(PictureKindOfWord(""), PictureKind::None);
}

// Builds a whole reply: the header, then width×height pixels of 3 bytes each, or 4 with alpha, all
// 0x11. Reply(3, 2, false) is the header plus 18 bytes. The cast to size_t comes before the
// multiply so the product is not taken in 32 bits.
std::string Reply(uint32_t width, uint32_t height, bool alpha) {
    return PictureReplyHeader(width, height, alpha) + std::string(size_t(width) * height * (alpha ? 4 : 3), '\x11');
}

// Hands a string's bytes to the parser.
bool Parses(const std::string& bytes, DecodedPicture& picture) {
    return ParsePictureReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture);
}

TEST(PictureFile, OnlyAWholeReplyOfAPictureWithinTheLimitsIsTaken) {
    DecodedPicture picture;
    // A 3x2 reply without alpha fills rgb with 18 bytes and leaves alpha empty; with alpha, a 2x2
    // reply has 4 alpha bytes, one per pixel.
    ASSERT_TRUE(Parses(Reply(3, 2, false), picture));
    EXPECT_EQ(picture.width, 3u);
    EXPECT_EQ(picture.height, 2u);
    EXPECT_EQ(picture.rgb.size(), 18u);
    EXPECT_TRUE(picture.alpha.empty());
    ASSERT_TRUE(Parses(Reply(2, 2, true), picture));
    EXPECT_EQ(picture.alpha.size(), 4u);

    std::string badFlag = Reply(1, 1, false);
    // Index 16 is the last of the 17 header bytes; setting it to 2 must make the parser refuse the
    // reply.
    badFlag[16] = 2;
    std::string badMagic = Reply(1, 1, false);
    badMagic[0] = 'X';
    // Each entry must fail. An alpha reply cut at 17 + 18 keeps the header and the 3x2 rgb bytes
    // but lacks the 6 alpha bytes, and a zero side fails even though no body is owed.
    const std::string refused[] = {
        "",
        Reply(3, 2, false).substr(0, 20),  // cut short
        Reply(3, 2, false) + "x",          // a byte too many
        Reply(3, 2, true).substr(0, 17 + 18),
        PictureReplyHeader(0, 5, false),
        PictureReplyHeader(kPictureMaxSide + 1, 1, false) + std::string((kPictureMaxSide + 1) * 3, '\0'),
        PictureReplyHeader(0x80000000u, 0x80000000u, false),  // its size wraps in 32 bits... and 64
        badFlag,
        badMagic,
    };
    for (const std::string& bytes : refused) EXPECT_FALSE(Parses(bytes, picture)) << bytes.size() << " bytes";
}

class PictureDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id, and each test's p.gif is written into it.
        dir = fs::temp_directory_path() / ("cvl-picture-file-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The decoder path from the environment is saved so TearDown can put it back.
        if (const char* before = getenv("CVL_PICTURE_DECODER")) saved = before;
        std::ofstream(dir / "p.gif") << "any bytes at all";
    }
    void TearDown() override {
        if (saved.empty())
            unsetenv("CVL_PICTURE_DECODER");
        else
            setenv("CVL_PICTURE_DECODER", saved.c_str(), 1);
        fs::remove_all(dir);
    }
    // A decoder program made of a shell script's body.
    void UseDecoder(const std::string& body) {
        // Each call writes a fresh numbered script and points the variable at the newest one.
        const fs::path script = dir / ("decoder" + std::to_string(++scripts));
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        // owner_all lets the owner read, write and run the script.
        fs::permissions(script, fs::perms::owner_all);
        setenv("CVL_PICTURE_DECODER", script.c_str(), 1);
    }
    PictureDecodeResult Decode(const fs::path& path, const PictureDecodeOptions& options = {}) {
        // The decode goes into the fixture's picture member, which the checks then read.
        return DecodePictureFile(path.string(), picture, options);
    }
    // The lines a decoder script appended to its log, one a run.
    size_t Runs() const {
        std::ifstream in(dir / "runs");
        size_t lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }
    // A shell line that appends the decoder's arguments to the runs file, one line per start; Runs
    // counts those lines.
    std::string RunLog() const { return "echo \"$*\" >> '" + (dir / "runs").string() + "'\n"; }
    // A decoder that writes its process id, then never ends; the pid once it is there.
    std::string HangingDecoder() const { return "echo $$ > '" + (dir / "pid").string() + "'\nexec sleep 600"; }
    // Polls every 5 ms until the pid file holds a positive number. There is no time limit, so a
    // decoder that never starts stalls the test.
    pid_t WaitForPid() const {
        for (;;) {
            std::ifstream in(dir / "pid");
            pid_t pid = 0;
            if (in >> pid && pid > 0) return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Signal 0 only checks the process. ESRCH means there is no such process, which for a child
    // holds only after it has been reaped, not while it is a zombie.
    static bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

    fs::path dir;
    std::string saved;
    int scripts = 0;
    DecodedPicture picture;
};

// A 1x1 reply of one red pixel, in printf's octal escapes.
const char kOneRedPixel[] = R"(printf 'CVLPIX1\n\001\000\000\000\001\000\000\000\000\377\000\000')";

TEST_F(PictureDecoderTest, TheDecoderIsGivenTheKindOfTheNameAndTheFileOnItsInput) {
    // The script exits 7 if its first argument is not gif and 8 if its input is not the file's
    // bytes; only then does it print the red pixel.
    UseDecoder(std::string("[ \"$1\" = gif ] || exit 7\n"
                           "[ \"$(cat)\" = 'any bytes at all' ] || exit 8\n") +
               kOneRedPixel);
    ASSERT_EQ(Decode(dir / "p.gif"), PictureDecodeResult::Decoded);
    EXPECT_EQ(picture.width, 1u);
    // One pixel: full red, no green, no blue.
    EXPECT_EQ(picture.rgb, (std::vector<uint8_t>{0xFF, 0, 0}));
}

TEST_F(PictureDecoderTest, WhatEverTheDecoderDoesWrongCostsThePictureAlone) {
    const struct {
        const char* what;
        std::string body;
    } rows[] = {
        {"crashes", "kill -SEGV $$"},
        {"is killed half-way through its reply", "printf 'CVLPIX1\\n\\001'; kill -KILL $$"},
        {"fails after a whole reply", std::string(kOneRedPixel) + "\nexit 3"},
        {"replies a byte short", R"(printf 'CVLPIX1\n\001\000\000\000\001\000\000\000\000\377\000')"},
        {"replies garbage", "head -c 100000 /dev/zero"},
        {"never ends", "exec sleep 600"},
        {"closes its output and never ends", "exec >&-; exec sleep 600"},
    };
    // The call returning NoPicture for the two endless decoders also shows they were ended rather
    // than waited for.
    for (const auto& row : rows) {
        UseDecoder(row.body);
        EXPECT_EQ(Decode(dir / "p.gif"), PictureDecodeResult::NoPicture) << row.what;
    }
    // A path with no file behind it: the decoder cannot start at all.
    setenv("CVL_PICTURE_DECODER", (dir / "no such decoder").c_str(), 1);
    EXPECT_EQ(Decode(dir / "p.gif"), PictureDecodeResult::NoPicture) << "missing";
}

TEST_F(PictureDecoderTest, AFileThatCannotBeOpenedOrHasNoPictureNameNeverReachesTheDecoder) {
    // The decoder creates ran whenever it starts, so ran missing at the end shows no case below
    // started it.
    UseDecoder(std::string("touch '") + (dir / "ran").string() + "'\n" + kOneRedPixel);
    EXPECT_EQ(Decode(dir / "missing.gif"), PictureDecodeResult::CannotOpen);
    fs::create_directories(dir / "folder.gif");
    // A folder with a picture's name is CannotOpen, like a missing file.
    EXPECT_EQ(Decode(dir / "folder.gif"), PictureDecodeResult::CannotOpen);
    // A pipe by a picture's name: no writer ever comes, and the open must not wait for one.
    ASSERT_EQ(mkfifo((dir / "pipe.gif").c_str(), 0600), 0);
    EXPECT_EQ(Decode(dir / "pipe.gif"), PictureDecodeResult::CannotOpen);
    std::ofstream(dir / "p.png") << "a picture by its bytes";
    // png is no known kind, so the result is NoPicture with no decoder run.
    EXPECT_EQ(Decode(dir / "p.png"), PictureDecodeResult::NoPicture);
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST_F(PictureDecoderTest, TheDecoderIsAskedForTheCornerShownAndMayReplyNoMore) {
    PictureDecodeOptions corner;
    corner.maxWidth = 1;
    corner.maxHeight = 1;
    // The logged arguments are the kind word, then maxWidth and maxHeight.
    UseDecoder(RunLog() + kOneRedPixel);
    EXPECT_EQ(Decode(dir / "p.gif", corner), PictureDecodeResult::Decoded);
    std::ifstream log(dir / "runs");
    std::string arguments;
    std::getline(log, arguments);
    EXPECT_EQ(arguments, "gif 1 1");
    // Two pixels where one was asked for.
    UseDecoder(R"(printf 'CVLPIX1\n\002\000\000\000\001\000\000\000\000\377\000\000\377\000\000')");
    // A 2x1 reply to a 1x1 request is over the limit and counts as no picture.
    EXPECT_EQ(Decode(dir / "p.gif", corner), PictureDecodeResult::NoPicture);
    corner.maxWidth = 2;
    // With maxWidth raised to 2, the same reply is taken.
    EXPECT_EQ(Decode(dir / "p.gif", corner), PictureDecodeResult::Decoded);
    EXPECT_EQ(picture.width, 2u);
}

TEST_F(PictureDecoderTest, ACancelEndsTheDecoderAtOnceAndIsNotTakenForAFileWithoutPicture) {
    UseDecoder(RunLog() + HangingDecoder());
    CNoPictureFiles noPicture;
    CPictureDecodeCancel cancel;
    PictureDecodeOptions options;
    options.cancel = &cancel;
    options.noPicture = &noPicture;
    PictureDecodeResult result = PictureDecodeResult::Decoded;
    // Decode runs on its own thread so this one can cancel it once the hanging decoder has written
    // its pid.
    std::thread decode([&] { result = Decode(dir / "p.gif", options); });
    const pid_t pid = WaitForPid();
    cancel.Cancel();
    decode.join();
    EXPECT_EQ(result, PictureDecodeResult::Cancelled);
    // The result is Cancelled, not NoPicture, and the process was ended and reaped before Decode
    // returned.
    EXPECT_TRUE(Gone(pid)) << "the decoder is killed and reaped";
    // Cancelled before it starts: no decoder at all.
    EXPECT_EQ(Decode(dir / "p.gif", options), PictureDecodeResult::Cancelled);
    EXPECT_EQ(Runs(), 1u);
    // Reset, the file is decoded: the cancelled decode taught nothing.
    cancel.Reset();
    UseDecoder(RunLog() + kOneRedPixel);
    // Decoding after Reset shows the cancelled run left nothing in noPicture; Runs of 2 shows this
    // decoder did start.
    EXPECT_EQ(Decode(dir / "p.gif", options), PictureDecodeResult::Decoded);
    EXPECT_EQ(Runs(), 2u);
}

TEST_F(PictureDecoderTest, AFileThatGaveNoPictureIsNotDecodedAgainUntilItChanges) {
    UseDecoder(RunLog() + "exit 3");
    CNoPictureFiles noPicture;
    PictureDecodeOptions options;
    options.noPicture = &noPicture;
    const fs::path file = dir / "p.gif";
    EXPECT_EQ(Decode(file, options), PictureDecodeResult::NoPicture);
    // The first failure is remembered, so the second call skips the decoder.
    EXPECT_EQ(Decode(file, options), PictureDecodeResult::NoPicture);
    EXPECT_EQ(Runs(), 1u);
    // Another time, another size, another name: decoded again, and each then remembered.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_EQ(Decode(file, options), PictureDecodeResult::NoPicture);
    EXPECT_EQ(Runs(), 2u);
    // Appending changes the size: the file is decoded once, then remembered for the repeat.
    std::ofstream(file, std::ios::app) << "more";
    EXPECT_EQ(Decode(file, options), PictureDecodeResult::NoPicture);
    EXPECT_EQ(Decode(file, options), PictureDecodeResult::NoPicture);
    EXPECT_EQ(Runs(), 3u);
    // A copy under another name starts the decoder again.
    fs::copy_file(file, dir / "q.gif");
    EXPECT_EQ(Decode(dir / "q.gif", options), PictureDecodeResult::NoPicture);
    EXPECT_EQ(Runs(), 4u);
    // A decoder that cannot be started is no fault of the file.
    std::ofstream(dir / "r.gif") << "bytes";
    setenv("CVL_PICTURE_DECODER", (dir / "no such decoder").c_str(), 1);
    // A decoder that cannot start gives NoPicture but is not remembered, so the next decoder runs
    // and decodes r.gif.
    EXPECT_EQ(Decode(dir / "r.gif", options), PictureDecodeResult::NoPicture);
    UseDecoder(RunLog() + kOneRedPixel);
    EXPECT_EQ(Decode(dir / "r.gif", options), PictureDecodeResult::Decoded);
}

// What the worker reported, as it reported it.
class CReports {
public:
    // Appends under the lock and wakes every waiter.
    void Add(uint64_t ticket, PictureDecodeResult result, uint32_t width) {
        std::lock_guard lock(m_mutex);
        m_reports.push_back({ticket, result, width});
        m_changed.notify_all();
    }
    struct Report {
        uint64_t ticket;
        PictureDecodeResult result;
        uint32_t width;
    };
    // Blocks until at least count reports exist, then returns a copy of all of them, which may be
    // more than count.
    std::vector<Report> WaitFor(size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_reports.size() >= count; });
        return m_reports;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

TEST_F(PictureDecoderTest, TheWorkerDecodesApartAndANewRequestEndsTheOneUnderWay) {
    // p.gif never ends; q.gif is one red pixel.
    std::ofstream(dir / "q.gif") << "q";
    // The script hangs unless its input is q, so p.gif hangs and q.gif prints the red pixel.
    UseDecoder("[ \"$(cat)\" = q ] || { " + HangingDecoder() + "; }\n" + kOneRedPixel);
    CReports reports;
    {
        CPictureDecodeWorker worker(
            [&](uint64_t ticket, PictureDecodeResult result, DecodedPicture decoded) {
                reports.Add(ticket, result, decoded.width);
            });
        // Decode returns a ticket at once; the decode goes on while this thread waits for the
        // hanging decoder's pid.
        const uint64_t hanging = worker.Decode((dir / "p.gif").string(), 10, 10);
        const pid_t pid = WaitForPid();  // the caller went on meanwhile
        const uint64_t good = worker.Decode((dir / "q.gif").string(), 10, 10);
        EXPECT_NE(good, hanging);
        // The first report is the good one, and the second is the missing file, so the hanging
        // decode ended by the newer request is never reported.
        const auto got = reports.WaitFor(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].ticket, good);
        EXPECT_EQ(got[0].result, PictureDecodeResult::Decoded);
        EXPECT_EQ(got[0].width, 1u);
        // By the time q.gif's result arrived, the hanging decoder had been killed and reaped.
        EXPECT_TRUE(Gone(pid));
        const uint64_t missing = worker.Decode((dir / "missing.gif").string(), 10, 10);
        const auto more = reports.WaitFor(2);
        EXPECT_EQ(more[1].ticket, missing);
        // Through the worker, a missing file gives CannotOpen just as a direct decode does.
        EXPECT_EQ(more[1].result, PictureDecodeResult::CannotOpen);
    }
    // Its owner going while a decode hangs: the decoder is ended and nothing more is reported.
    fs::remove(dir / "pid");
    // The old pid file was removed so WaitForPid waits for the new decoder instead of reading the
    // earlier pid.
    pid_t pid = 0;
    {
        CPictureDecodeWorker worker([&](uint64_t ticket, PictureDecodeResult result, DecodedPicture decoded) {
            reports.Add(ticket, result, decoded.width);
        });
        worker.Decode((dir / "p.gif").string(), 10, 10);
        pid = WaitForPid();
    }
    // Destroying the worker while a decode hangs ends that decoder and reaps it.
    EXPECT_TRUE(Gone(pid));
    // Still two reports: the ended decode added none.
    EXPECT_EQ(reports.WaitFor(2).size(), 2u);
}

}  // namespace
