/*
 * Tests for saving an archive, with an optional summary, into a data file and reading it back,
 * plus the failure causes the reader reports for files it refuses. A save that fails anywhere must
 * leave the old file whole, which is checked by failing each file call in turn through an
 * injectable IFileOps. Helpers build archives with a chosen embedded-item count and turn a failed
 * read into its cause. The last test covers how a chosen name gets the data file extension.
 */
#include "document/core/data_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "document/core/summary_info.h"
#include "platform/archive.h"
#include "platform/compound_file.h"

namespace {

// The smallest archive the document writes starts with a zero count of embedded items.
std::vector<uint8_t> Archive(uint32_t embeddedItems) {
    // The count is stored little-endian in the first four bytes, followed by 5000 filler bytes.
    // Archive(1) therefore gives a count of 1, which the reader refuses with embeddedItems.
    std::vector<uint8_t> a = {uint8_t(embeddedItems), uint8_t(embeddedItems >> 8),
                              uint8_t(embeddedItems >> 16), uint8_t(embeddedItems >> 24)};
    for (int i = 0; i < 5000; ++i) a.push_back(uint8_t(i));
    return a;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CDataFileException::Cause Failure(std::vector<uint8_t> bytes) {
    try {
        ReadDataFileBytes(std::move(bytes), nullptr);
    } catch (const CDataFileException& e) {
        return e.m_cause;
    }
    // Reaching here means the bytes opened, which the test marks as failed. ioError is returned
    // only so the function has a value.
    ADD_FAILURE() << "opened";
    return CDataFileException::ioError;
}

}  // namespace

TEST(DataFile, SavedFileOpensWithItsSummary) {
    CSummaryInfo summary;
    summary.m_title = "Home flock";
    summary.m_revNum = "7";
    const std::string path = testing::TempDir() + "/" + std::to_string(getpid()) + "_datafile_roundtrip.cvl";
    SaveDataFile(path, Archive(0), &summary);
    CSummaryInfo back;
    EXPECT_EQ(ReadDataFile(path, &back), Archive(0));
    EXPECT_EQ(back.m_title, "Home flock");
    EXPECT_EQ(back.m_revNum, "7");
    unlink(path.c_str());
}

TEST(DataFile, RefusedFiles) {
    using C = CDataFileException;
    EXPECT_EQ(Failure({}), C::notDataFile);
    EXPECT_EQ(Failure({'T', 'a', 't', 't', 'o', 'o'}), C::notDataFile);
    // A compound file of another program.
    CCompoundFileWriter other;
    other.SetStream("WordDocument", {1, 2, 3});
    EXPECT_EQ(Failure(other.Build()), C::notDataFile);
    auto good = BuildDataFile(Archive(0), nullptr);
    // Half of a valid file is reported as damaged, not notDataFile, so the reader tells a broken
    // data file apart from a foreign one.
    EXPECT_EQ(Failure(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)), C::damaged);
    EXPECT_EQ(Failure(BuildDataFile(Archive(1), nullptr)), C::embeddedItems);
    EXPECT_THROW(ReadDataFile(testing::TempDir() + "/missing.cvl", nullptr), CDataFileException);
}

TEST(DataFile, FileWithEmbeddedItemsIsLeftUntouched) {
    const std::string path = testing::TempDir() + "/" + std::to_string(getpid()) + "_datafile_embedded.cvl";
    auto bytes = BuildDataFile(Archive(2), nullptr);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    CSummaryInfo summary;
    summary.m_title = "kept";
    // The refusal comes before the summary is filled in, and the file's bytes on disk are
    // unchanged.
    EXPECT_THROW(ReadDataFile(path, &summary), CDataFileException);
    EXPECT_EQ(summary.m_title, "kept");
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), std::string(bytes.begin(), bytes.end()));
    unlink(path.c_str());
}

namespace {

// Fails the system call numbered failAt (counting every call) with EIO.
struct FailingOps : IFileOps {
    // failAt -1 never matches, since calls counts up from 0, so an unset FailingOps passes every
    // call through.
    int failAt = -1, calls = 0;
    bool Fail() {
        // Every call increments calls, so exactly the call numbered failAt fails, setting errno to
        // EIO the way a real failed call would.
        if (calls++ != failAt) return false;
        errno = EIO;
        return true;
    }
    int Open(const char* p, int f, mode_t m) override { return Fail() ? -1 : IFileOps::Open(p, f, m); }
    ssize_t Write(int fd, const void* d, size_t n) override {
        return Fail() ? -1 : IFileOps::Write(fd, d, n);
    }
    ssize_t PWrite(int fd, const void* d, size_t n, off_t at) override {
        return Fail() ? -1 : IFileOps::PWrite(fd, d, n, at);
    }
    int Fsync(int fd) override { return Fail() ? -1 : IFileOps::Fsync(fd); }
    int Rename(const char* a, const char* b) override { return Fail() ? -1 : IFileOps::Rename(a, b); }
};

std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
}

}  // namespace

// The archive goes into the file while it is made (by a thread of the save's own, at this size): a
// failure at any call, including the header written last, or an archive that stops half-way, leaves
// the old file and nothing beside it.
TEST(DataFile, StreamedSaveFailingAnywhereLeavesTheOldFile) {
    const std::string dir = testing::TempDir() + "/" + std::to_string(getpid()) + "_datafile_streamed";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/flock.cvl";
    SaveDataFile(path, Archive(0), nullptr);
    const std::vector<uint8_t> old = ReadFileBytes(path);

    std::vector<uint8_t> contents = Archive(0);
    // The contents grow to 2,500,000 bytes so the save takes its streamed path.
    for (size_t i = 0; contents.size() < 2500000; ++i) contents.push_back(uint8_t(i * 31));
    CSummaryInfo summary;
    summary.m_title = "Streamed";
    bool saved = false;
    int failures = 0;
    // Each pass fails one later call; the loop ends at the first failAt past the save's last call,
    // when SaveDataFile succeeds. When the error says the new file is already in place, the
    // old-bytes check is skipped, but the folder must still hold only flock.cvl.
    for (int failAt = 0; !saved; ++failAt) {
        FailingOps ops;
        ops.failAt = failAt;
        try {
            SaveDataFile(path, contents, &summary, ops);
            saved = true;
        } catch (const CFileException& e) {
            ++failures;
            if (e.NewFileInPlace()) continue;
            EXPECT_EQ(ReadFileBytes(path), old) << "failing call " << failAt;
        }
        EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"flock.cvl"}) << "failing call " << failAt;
    }
    // More than six failing passes means the save made at least seven calls through the ops.
    EXPECT_GT(failures, 6);
    EXPECT_EQ(ReadFileBytes(path), BuildDataFile(contents, &summary));

    struct Stop {};
    // This overload takes a writer callback. Throwing after every byte was written shows the
    // exception reaches the caller and the file from the last successful save stays as it was.
    EXPECT_THROW(SaveDataFile(
                     path,
                     [&](CArchive& ar) {
                         ar.Write(contents.data(), contents.size());
                         throw Stop();
                     },
                     &summary),
                 Stop);
    EXPECT_EQ(ReadFileBytes(path), BuildDataFile(contents, &summary));
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"flock.cvl"});
    std::filesystem::remove_all(dir);
}

TEST(DataFileName, AChosenNameWithoutExtensionGetsTheDataFileOne) {
    // An extension is added only when the final path component has none. A trailing dot counts as
    // none, as does a single leading dot, and any existing extension stays in whatever case it is
    // written.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/jo/flock", "/home/jo/flock.cvl"},
        {"/home/jo/flock.cvl", "/home/jo/flock.cvl"},
        {"/home/jo/flock.CVL", "/home/jo/flock.CVL"},
        {"/home/jo/flock.bak", "/home/jo/flock.bak"},  // the farmer's own choice stays
        {"/home/jo/flock.", "/home/jo/flock.cvl"},
        {"/home/jo.d/flock", "/home/jo.d/flock.cvl"},  // a dot in a folder is no extension
        {"/home/jo/.flock", "/home/jo/.flock.cvl"},
        {"flock", "flock.cvl"},
    };
    for (const auto& [chosen, saved] : cases) EXPECT_EQ(WithDataFileExtension(chosen), saved) << chosen;
}
