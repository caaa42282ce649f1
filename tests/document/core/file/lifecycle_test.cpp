// Opening, saving and closing data files: the same "Contents" after a round trip, the breed plug-in's
// refusals, unreadable files, the lock, a save that fails half-way, and the reader's tag scan.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "document/core/data_file.h"
#include "document/core/sheep_doc.h"
#include "file_fixtures.h"
#include "platform/compound_file.h"
#include "platform/module.h"
#include "records/sheep.h"
#include "support/faulty_file_ops.h"
#include "support/scripted_host_fixture.h"

using namespace serial;

namespace {

// The account name of the real user id, which a save is expected to stamp as the summary's last
// author; empty when the password database has no entry for that id.
std::string UserName() {
    struct passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "";
}

// A data file holding the archive, with a summary holding a title only.
void WriteDataFile(const std::string& path, const std::vector<uint8_t>& contents) {
    // Only the title is set, so the open tests can check that the title survives a round trip and
    // that the revision, page count and author seen after a save were stamped by the save itself.
    CSummaryInfo summary;
    summary.m_title = "Test flock";
    WriteBytes(path, BuildDataFile(contents, &summary));
}

// Returns the Contents stream's bytes and fills the summary when one is passed. Tests compare
// these bytes with the fixture to show that a save writes back exactly what was read.
std::vector<uint8_t> Contents(const std::string& path, CSummaryInfo* summary = nullptr) {
    return ReadDataFile(path, summary);
}

// The ids of the messages the scripted host was asked to show, in order. The refusal cases expect
// exactly one.
std::vector<unsigned> MessageIds(const CScriptedHost& host) {
    return host.MessageIds();
}

// Stands in for the document's shell and counts each call. Tests use the counts to see how often a
// save commits the pending edit, and when the reader scan starts and stops. documents is the
// open-document count the shell reports, and the test sets it before each close.
class FakeShell : public IDocumentShell {
public:
    void CommitPendingEdit() override {
        ++commits;
        // Lets a test change the document during the commit, to check that the save writes what
        // the commit left.
        if (onCommit) onCommit();
    }
    bool IsReaderScanning() const override { return scanning; }
    void StartReaderScan() override {
        scanning = true;
        ++starts;
    }
    void StopReaderScan() override {
        scanning = false;
        ++stops;
    }
    int GetOpenDocumentCount() const override { return documents; }
    void ClearRecordPane() override { ++cleared; }

    bool scanning = false;
    // documents starts at 1, so a document that is closed alone is reported as the last one open.
    int documents = 1, starts = 0, stops = 0, commits = 0, cleared = 0;
    std::function<void()> onCommit;
};

// Members are built in declaration order. The folder therefore points both settings stores at
// itself and registers the breeds before the scripted host starts collecting messages, and it is
// torn down after the host.
class DataFileLifecycle : public testing::Test {
protected:
    ScratchFolder folder;
    CScopedScriptedHost host;
};

}  // namespace

// Three fixtures: an empty Texel flock, the small flock, and an empty flock of the shipped breed.
// The shipped-breed flock carries the version read from that breed's library, so the plug-in
// version check passes for whatever library is built.
TEST_F(DataFileLifecycle, OpenedFilesSaveTheSameContents) {
    CModuleVersion general;
    ASSERT_TRUE(ReadModuleVersion(CVL_BREED_GENERAL, general));
    const std::vector<std::vector<uint8_t>> fixtures = {
        EmptyFlock(u"Texel", kBreedMS, kBreedLS),
        SmallFlock(),
        EmptyFlock(u"General Sheep", general.MostSignificant(), general.LeastSignificant()),
    };
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const std::string path = folder.Path("flock" + std::to_string(i) + ".cvl");
        WriteDataFile(path, fixtures[i]);
        CSheepDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << "fixture " << i;
        EXPECT_TRUE(doc.GetBreedPlugIn().IsLoaded());
        EXPECT_EQ(doc.GetPathName(), path);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetSummaryInfo().m_title, "Test flock");

        // Saving over the file it was read from must give back the fixture's archive byte for
        // byte. The summary then holds revision 1, the animal count as page count, this user as
        // last author and a nonzero save time.
        ASSERT_TRUE(doc.OnSaveDocument(path));
        CSummaryInfo summary;
        EXPECT_EQ(Contents(path, &summary), fixtures[i]) << "fixture " << i;
        EXPECT_EQ(summary.m_title, "Test flock");
        EXPECT_EQ(summary.m_revNum, "1");
        EXPECT_EQ(summary.m_pageCount, doc.GetSheepCount());
        EXPECT_EQ(summary.m_lastAuthor, UserName());
        EXPECT_NE(summary.m_lastSaved, 0u);

        // Saved again under another name: the same contents, the next revision.
        const std::string copy = folder.Path("copy" + std::to_string(i) + ".cvl");
        // Save-as from the same document writes the same contents, takes the revision to 2 and
        // moves the document's path to the copy.
        ASSERT_TRUE(doc.OnSaveDocument(copy));
        EXPECT_EQ(Contents(copy, &summary), fixtures[i]);
        EXPECT_EQ(summary.m_revNum, "2");
        EXPECT_EQ(doc.GetPathName(), copy);
    }
    // None of the three fixtures may be refused or warned about.
    EXPECT_TRUE(host.Messages().empty());
}

// Files written by other programs may carry a class id, streams and summary properties of their
// own: saving the flock must not strip them.
TEST_F(DataFileLifecycle, WhatOtherProgramsStoredBesideTheFlockIsKept) {
    const std::vector<uint8_t> contents = SmallFlock();
    CSummaryInfo summary;
    summary.m_title = "Test flock";
    CProperty thumbnail;
    thumbnail.id = 17;
    thumbnail.type = 71;  // clipboard data
    thumbnail.raw = {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 1, 2};
    CProperty custom;
    custom.id = 0x80000002;
    custom.type = VT_LPSTR;
    custom.text = "kept";
    summary.m_otherProperties = {thumbnail, custom};
    std::vector<uint8_t> summaryBytes = summary.Encode();
    const std::vector<uint8_t> notes = {'n', 'o', 't', 'e', 's'};
    const CompoundClassId otherClass = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::string path = folder.Path("foreign.cvl");
    // The file is built by hand with the compound writer rather than BuildDataFile. This lets it
    // carry a foreign class id and a third stream beside the contents and the summary.
    WriteBytes(path, BuildCompoundFile([&](CCompoundFileStreamWriter& w) {
                   w.SetClassId(otherClass);
                   w.BeginStream(kContentsStream);
                   w.Write(contents);
                   w.BeginStream("Farm Notes");
                   w.Write(notes);
                   w.BeginStream(kSummaryInformationStream);
                   w.Write(summaryBytes);
               }));

    CSheepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // An in-place save and a save-as must both carry over the class id, the extra stream and both
    // summary properties. Only the revision differs: the first save stamps 1 and the save-as
    // stamps 2.
    for (const std::string& target : {path, folder.Path("saved-as.cvl")}) {
        ASSERT_TRUE(doc.OnSaveDocument(target));
        const CDataFileStreams saved = ReadDataFileStreams(target);
        EXPECT_EQ(saved.classId, otherClass) << target;
        std::vector<std::string> names;
        for (const auto& [name, data] : saved.streams) names.push_back(name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{std::string(kSummaryInformationStream),
                                                   std::string(kContentsStream), "Farm Notes"}));
        // Find is not const, hence the cast on the local copy.
        const auto* kept = const_cast<CDataFileStreams&>(saved).Find("Farm Notes");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(*kept, notes);
        CSummaryInfo back;
        EXPECT_EQ(ReadDataFile(target, &back), contents);
        ASSERT_EQ(back.m_otherProperties.size(), 2u);
        EXPECT_EQ(back.m_otherProperties[0].id, 17u);
        EXPECT_EQ(back.m_otherProperties[0].type, 71);
        EXPECT_EQ(back.m_otherProperties[0].raw, thumbnail.raw);
        EXPECT_EQ(back.m_otherProperties[1].text, "kept");
        EXPECT_EQ(back.m_revNum, target == path ? "1" : "2");
    }
    doc.OnCloseDocument();

    // A new flock carries the program's own class id and nothing else.
    CSheepDoc fresh;
    const std::string made = folder.Path("new.cvl");
    ASSERT_TRUE(fresh.OnSaveDocument(made));
    const CDataFileStreams saved = ReadDataFileStreams(made);
    EXPECT_EQ(saved.classId, DocumentClassId());
    EXPECT_EQ(saved.streams.size(), 2u);
}

// After the open, each animal points back at its document. The EID index finds AB1 by its tag
// number, and the stored current index 1 selects AB2, the second animal.
TEST_F(DataFileLifecycle, OpenBindsTheAnimalsAndTheirIndexes) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    CSheepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    for (int i = 0; i < doc.GetSheepCount(); ++i) EXPECT_EQ(doc.GetSheepAt(i)->GetDocument(), &doc);
    WString key;
    EXPECT_TRUE(doc.LookupTattooByEID(826000000000123ull, &key));
    EXPECT_EQ(key, u"AB1");
    EXPECT_EQ(doc.GetCurrentKey(), u"AB2");
}

// Each case writes the small flock under a breed the plug-in check rejects. The open must give
// that one message id and leave the document empty: no animals, no addresses, no plug-in, no path.
// The file must be untouched and no lock file may be left.
TEST_F(DataFileLifecycle, RefusedPlugInsLeaveNoDocument) {
    struct Case {
        std::u16string breed;
        uint32_t ms;
        unsigned message;
    } cases[] = {
        {u"Nobody", kBreedMS, 112},     // not registered
        {u"Broken", kBreedMS, 182},     // not a plug-in for this system
        {u"Texel", kBreedMS + 1, 113},  // saved with a newer plug-in
    };
    for (const Case& c : cases) {
        const std::string path = folder.Path("flock.cvl");
        SmallFlockOptions o;
        o.breed = c.breed;
        o.ms = c.ms;
        WriteDataFile(path, SmallFlock(o));
        // Taken before the open, to show that a refused open neither rewrites nor changes the
        // file.
        const std::vector<uint8_t> before = ReadBytes(path);
        // Cleared so that only this case's messages are counted.
        host.Clear();
        CSheepDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(MessageIds(host), std::vector<unsigned>{c.message});
        EXPECT_EQ(doc.GetSheepCount(), 0);
        EXPECT_TRUE(doc.GetStores().Addresses().empty());
        EXPECT_FALSE(doc.GetBreedPlugIn().IsLoaded());
        EXPECT_TRUE(doc.GetPathName().empty());
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"flock.cvl"}) << "no lock left";
    }
}

TEST_F(DataFileLifecycle, UnreadableFilesGiveTheOpenErrorAndNoDocument) {
    // A whole container with no summary, so that half of it is cut inside the compound structure
    // itself.
    const std::vector<uint8_t> good = BuildDataFile(SmallFlock(), nullptr);
    const std::vector<uint8_t> goodContents = SmallFlock();
    // Cut at 200 bytes, the archive ends inside AB1's first date. The header and farm map take 96
    // bytes and the animal count takes 2. AB1's class and fields up to that date take 96 more, so
    // the date's 12 bytes start at byte 194.
    std::vector<uint8_t> shortArchive(goodContents.begin(), goodContents.begin() + 200);
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> bytes;  // none: no file at all
    } cases[] = {
        {"zero length", std::vector<uint8_t>{}},
        {"foreign", std::vector<uint8_t>{'h', 'e', 'r', 'd', '\n'}},
        {"truncated file",
         std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
        {"truncated archive", BuildDataFile(shortArchive, nullptr)},
        {"missing", std::nullopt},
    };
    // Each case starts with the file removed, so that the missing case really has no file. The one
    // message must name the path, whatever the file held must be left byte for byte, and no lock
    // file may remain.
    for (const Case& c : cases) {
        const std::string path = folder.Path("flock.cvl");
        std::filesystem::remove(path);
        if (c.bytes) WriteBytes(path, *c.bytes);
        host.Clear();
        CSheepDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path)) << c.name;
        ASSERT_EQ(host.Messages().size(), 1u) << c.name;
        EXPECT_NE(host.Messages()[0].text.find(Utf8ToW(path)), WString::npos) << c.name;
        EXPECT_EQ(doc.GetSheepCount(), 0) << c.name;
        EXPECT_TRUE(doc.GetPathName().empty()) << c.name;
        if (c.bytes) {
            EXPECT_EQ(ReadBytes(path), *c.bytes) << c.name;
        }
        EXPECT_EQ(folder.Names(),
                  c.bytes ? std::vector<std::string>{"flock.cvl"} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(DataFileLifecycle, EmbeddedItemsAreRefusedAndTheFileLeftAlone) {
    const std::string path = folder.Path("flock.cvl");
    std::vector<uint8_t> contents = SmallFlock();
    // Byte 0 is the low byte of the leading 32-bit embedded-item count. Setting it to 2 claims two
    // items without changing the archive's length.
    contents[0] = 2;  // two embedded items
    WriteDataFile(path, contents);
    const std::vector<uint8_t> before = ReadBytes(path);
    // The modification time is compared down to nanoseconds. This shows the refused open did not
    // write the file at all, not even the same bytes.
    struct stat st1 {};
    ASSERT_EQ(stat(path.c_str(), &st1), 0);

    CSheepDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(host.Messages()[0].text.find(u"embedded objects"), WString::npos);
    EXPECT_EQ(doc.GetSheepCount(), 0);
    EXPECT_EQ(ReadBytes(path), before);
    struct stat st2 {};
    ASSERT_EQ(stat(path.c_str(), &st2), 0);
    EXPECT_EQ(st1.st_mtim.tv_sec, st2.st_mtim.tv_sec);
    EXPECT_EQ(st1.st_mtim.tv_nsec, st2.st_mtim.tv_nsec);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"flock.cvl"});
}

TEST_F(DataFileLifecycle, ASecondWriterIsKeptAway) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    CSheepDoc first;
    // The first opener takes the lock and stays writable.
    ASSERT_TRUE(first.OnOpenDocument(path));
    EXPECT_FALSE(first.IsReadOnly());
    const std::vector<uint8_t> before = ReadBytes(path);

    // The second opens read-only and cannot replace the file.
    CSheepDoc second;
    ASSERT_TRUE(second.OnOpenDocument(path));
    EXPECT_TRUE(second.IsReadOnly());
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(host.Messages()[0].text.find(u"read-only"), WString::npos);
    host.Clear();
    // Marked modified so the refused save has changes pending. IsModified after the refusal shows
    // that the changes were kept.
    second.SetModifiedFlag();
    EXPECT_FALSE(second.OnSaveDocument(path));
    EXPECT_EQ(host.Messages().size(), 1u);
    EXPECT_TRUE(second.IsModified());
    EXPECT_EQ(ReadBytes(path), before);

    // Under another name it saves, and that file is then its own.
    const std::string other = folder.Path("other.cvl");
    // After save-as, the second document is writable and holds the lock on other.cvl, which
    // IsHeldByOther reports.
    EXPECT_TRUE(second.OnSaveDocument(other));
    EXPECT_FALSE(second.IsReadOnly());
    EXPECT_TRUE(CFileLock::IsHeldByOther(other));

    // Opening its own file again keeps the document its writer.
    ASSERT_TRUE(first.OnOpenDocument(path));
    EXPECT_FALSE(first.IsReadOnly());
    EXPECT_TRUE(CFileLock::IsHeldByOther(path));

    first.OnCloseDocument();
    second.OnCloseDocument();
    // Closing both documents removes both lock files, leaving only the two data files.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"flock.cvl", "other.cvl"}));
}

TEST_F(DataFileLifecycle, AReadOnlyDocumentReplacesItsFileOnlyAsItWasRead) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    // The link lets the copy open the same file under another name. The checks below then cover
    // both the name it was opened by and the real path.
    ASSERT_EQ(symlink(path.c_str(), folder.Path("link.cvl").c_str()), 0);

    // The holder saves its changes and goes: the read-only copy, opened through a link, must not
    // write over them, by either name.
    CSheepDoc holder, copy;
    ASSERT_TRUE(holder.OnOpenDocument(path));
    ASSERT_TRUE(copy.OnOpenDocument(folder.Path("link.cvl")));
    EXPECT_TRUE(copy.IsReadOnly());
    holder.SetModifiedFlag();
    ASSERT_TRUE(holder.OnSaveDocument(path));
    holder.OnCloseDocument();
    const std::vector<uint8_t> holders = ReadBytes(path);
    // The holder replaced the file after the copy read it. A save under either name is therefore
    // refused with one message, the copy stays read-only and the holder's bytes stay.
    for (const std::string& name : {path, folder.Path("link.cvl")}) {
        host.Clear();
        copy.SetModifiedFlag();
        EXPECT_FALSE(copy.OnSaveDocument(name)) << name;
        ASSERT_EQ(host.Messages().size(), 1u) << name;
        EXPECT_NE(host.Messages()[0].text.find(u"changed by another program"), WString::npos) << name;
        EXPECT_TRUE(copy.IsReadOnly()) << name;
        EXPECT_EQ(ReadBytes(path), holders) << name;
    }
    // With the holder closed and the copy's saves refused, nobody holds the lock on the file.
    EXPECT_FALSE(CFileLock::IsHeldByOther(path));
    copy.OnCloseDocument();

    // A holder that goes without saving leaves the file as it was read: then the copy may take it.
    ASSERT_TRUE(holder.OnOpenDocument(path));
    ASSERT_TRUE(copy.OnOpenDocument(path));
    ASSERT_TRUE(copy.IsReadOnly());
    holder.OnCloseDocument();
    host.Clear();
    copy.SetModifiedFlag();
    // The file still matches what the copy read, so the copy's save goes ahead without a question.
    // The copy becomes the writer and takes the lock.
    EXPECT_TRUE(copy.OnSaveDocument(path));
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_FALSE(copy.IsReadOnly());
    EXPECT_TRUE(CFileLock::IsHeldByOther(path));
    EXPECT_EQ(Contents(path), SmallFlock());
    // Now the writer, it saves again without a question.
    EXPECT_TRUE(copy.OnSaveDocument(path));
    EXPECT_TRUE(host.Messages().empty());
    copy.OnCloseDocument();
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"flock.cvl", "link.cvl"}));
}

TEST_F(DataFileLifecycle, ALockLeftByACrashedProgramIsTakenOver) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    // The lock file is written by hand before any document opens the flock, so no live document in
    // this test holds it.
    WriteBytes(CFileLock::LockFilePath(path), {'9', '9', '9', '9', '9', ' ', 'g', 'o', 'n', 'e'});
    CSheepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_FALSE(doc.IsReadOnly());
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_TRUE(doc.OnSaveDocument(path));
}

TEST_F(DataFileLifecycle, ASaveThatFailsHalfWayKeepsTheFile) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    CSheepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const std::vector<uint8_t> before = ReadBytes(path);
    const std::vector<std::string> names = folder.Names();  // the file and its lock
    ASSERT_EQ(names.size(), 2u);

    bool saved = false;
    int failures = 0;
    // Each pass makes the failAt-th file call fail. Writes are split into 512-byte chunks so that
    // a save makes many calls. The loop stops at the first count that lets the save finish, so
    // each earlier step has been failed once.
    for (int failAt = 0; !saved && failAt < 100; ++failAt) {
        FaultyOps ops;
        ops.failAt = failAt;
        ops.chunk = 512;  // several writes
        doc.SetFileOps(&ops);
        doc.SetModifiedFlag();
        host.Clear();
        saved = doc.OnSaveDocument(path);
        if (saved) break;
        ++failures;
        // After each failure the file and the folder listing are unchanged, the document stays
        // modified, no revision is stamped and one message is shown.
        EXPECT_EQ(ReadBytes(path), before) << "failing call " << failAt;
        EXPECT_EQ(folder.Names(), names) << "failing call " << failAt;
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetSummaryInfo().m_revNum, "") << "a failed save stamps nothing";
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_NE(host.Messages()[0].text.find(u"has not been changed"), WString::npos);
    }
    // Restores the document's default file operations before the final save checks.
    doc.SetFileOps(nullptr);
    ASSERT_TRUE(saved);
    EXPECT_GT(failures, 10) << "every step of the save was made to fail once";
    EXPECT_EQ(Contents(path), SmallFlock());
}

// A save killed before its rename leaves its temporary file beside the flock; the next save of the
// flock removes it, and only what has that file's temporary name: a link named like one (and what it
// points at), another flock's, a folder and names that only look alike stay.
TEST_F(DataFileLifecycle, TheNextSaveRemovesWhatKilledSavesLeft) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    CSheepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const std::vector<std::string> alone = folder.Names();  // the file and its lock

    // The program killed at the rename, its bytes written.
    struct KilledAtRename : IFileOps {
        // Kills the process at the rename, after the temporary file has been fully written, as a
        // crash at that moment would.
        int Rename(const char*, const char*) override { return raise(SIGKILL); }
    };
    // Each save runs in a forked child, so the kill ends only the child and the parent's document
    // and lock remain. After each kill the folder holds exactly one extra name, because the second
    // child's save removed the first child's temporary file before leaving its own.
    for (int kill = 0; kill < 2; ++kill) {
        // Flushed before the fork so that buffered output is not written twice, once by each
        // process.
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            KilledAtRename ops;
            doc.SetFileOps(&ops);
            doc.SetModifiedFlag();
            doc.OnSaveDocument(path);
            // Skips the child's destructors and exit handlers, so the fixture's folder and
            // environment are not torn down from the child. It is reached only if the save
            // returns.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
        // The second killed save removed the first one's temporary file before it died.
        ASSERT_EQ(folder.Names().size(), alone.size() + 1) << "the killed save's temporary file";
    }

    WriteBytes(folder.Path("elsewhere"), {'k', 'e', 'p', 't'});
    // Names that the next save must leave alone, next to the real temporary file left by the
    // second killed save.
    const std::vector<std::string> planted = {".flock.cvl.Lk9aZ2.tmp",  // a link
                                              ".flock.cvl.Dir0ab.tmp",  // a folder
                                              ".flock.cvl.notes.tmp",    ".flock.cvl.a.b.cd.tmp",
                                              ".flock.cvl.Ab3xYz.tmp.1", ".other.cvl.Qw3rTy.tmp",
                                              "flock.cvl.Ab3xYz.tmp"};
    // The link target is relative, so it resolves to the elsewhere file in the same folder.
    ASSERT_EQ(symlink("elsewhere", folder.Path(planted[0]).c_str()), 0);
    ASSERT_EQ(mkdir(folder.Path(planted[1]).c_str(), 0700), 0);
    for (size_t i = 2; i < planted.size(); ++i) WriteBytes(folder.Path(planted[i]), {'x'});

    // The expected listing is the file and its lock, plus elsewhere and all seven planted names.
    // Only the killed save's temporary file may go.
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    std::vector<std::string> expected = alone;
    expected.push_back("elsewhere");
    expected.insert(expected.end(), planted.begin(), planted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected);
    // The link's target must keep its bytes, so removal did not follow the link.
    EXPECT_EQ(ReadBytes(folder.Path("elsewhere")), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_EQ(Contents(path), SmallFlock());
}

TEST_F(DataFileLifecycle, SavingCommitsTheEditInProgress) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    FakeShell shell;
    CSheepDoc doc;
    doc.SetShell(&shell);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The commit renames the first animal. The saved file holds Goliath only if the save commits
    // the edit before it writes.
    shell.onCommit = [&] { doc.GetSheepAt(0)->SetName(u"Goliath"); };
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(shell.commits, 1);

    CSheepDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(again.GetSheepAt(0)->GetName(), u"Goliath");
}

TEST_F(DataFileLifecycle, AutoscanStartsTheReaderAndTheLastCloseStopsIt) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());

    FakeShell shell;
    {
        CSheepDoc doc;
        doc.SetShell(&shell);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(shell.starts, 0) << "EID Autoscan is off by default";
        doc.OnCloseDocument();
    }

    // Turns on EID Autoscan in the scratch machine settings, which only this test's documents
    // read.
    ASSERT_TRUE(CRegistrySettings::SetDWord(HKEY_LOCAL_MACHINE, u"Settings", u"EID Autoscan", 1));
    CSheepDoc doc;
    doc.SetShell(&shell);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(shell.starts, 1);
    EXPECT_TRUE(shell.scanning);

    // Already scanning: left running.
    CSheepDoc second;
    second.SetShell(&shell);
    // The shell already reports scanning, so this open starts nothing.
    ASSERT_TRUE(second.OnOpenDocument(path));
    EXPECT_EQ(shell.starts, 1);
    EXPECT_EQ(shell.stops, 0);

    // The shell reports two open documents while the second closes, so the scan keeps running. At
    // the last close it reports one, and the scan stops.
    shell.documents = 2;
    second.OnCloseDocument();
    EXPECT_TRUE(shell.scanning);
    shell.documents = 1;
    doc.OnCloseDocument();
    EXPECT_FALSE(shell.scanning);
    EXPECT_EQ(shell.stops, 1);
    // Three closes in all, the first document's included, and each clears the record pane once.
    // The last close also empties the document, clears its path and unloads the plug-in.
    EXPECT_EQ(shell.cleared, 3);
    EXPECT_EQ(doc.GetSheepCount(), 0);
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_FALSE(doc.GetBreedPlugIn().IsLoaded());
}

TEST_F(DataFileLifecycle, ADistanceTheFileCannotHoldStopsTheSave) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    CSheepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const std::vector<uint8_t> before = ReadBytes(path);
    // The fixture packs two distances into each 32-bit word, 16 bits apiece, and 70000 is above
    // 65535. The save must refuse before touching the file, keep the document modified and stamp
    // no revision.
    doc.GetStores().GetPageSetup(2)->m_nTopMargin = 70000;
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetSummaryInfo().m_revNum, "");
    EXPECT_EQ(folder.Names().size(), 2u);  // the file and its lock
}

namespace {

// Answers only the display-name property; every other property is reported as absent.
class FakeEntry : public IAddressBookEntry {
public:
    explicit FakeEntry(WString name) : m_name(std::move(name)) {}
    bool GetStringProp(uint32_t propTag, WString* value) override {
        if (propTag != PR_DISPLAY_NAME) return false;
        *value = m_name;
        return true;
    }

private:
    WString m_name;
};

// An address book that knows entries by identifier; installed for its lifetime.
class FakeBook : public IAddressBook {
public:
    // Installs itself as the address book and restores the previous one when destroyed, so each
    // loop pass gets a fresh book.
    FakeBook() : m_previous(SetAddressBook(this)) {}
    ~FakeBook() { SetAddressBook(m_previous); }
    // An identifier the book does not know gives notOpened, which is how an entry lost from the
    // book is simulated.
    OpenResult OpenEntry(const std::vector<uint8_t>& id, std::unique_ptr<IAddressBookEntry>* entry) override {
        auto it = names.find(id);
        if (it == names.end()) return notOpened;
        *entry = std::make_unique<FakeEntry>(it->second);
        return opened;
    }
    std::map<std::vector<uint8_t>, WString> names;

private:
    IAddressBook* m_previous;
};

// The same four bytes SmallFlock stores as Smith's address-book entry identifier.
const std::vector<uint8_t> kSmithEntry = {0xDE, 0xAD, 0xBE, 0xEF};

}  // namespace

TEST_F(DataFileLifecycle, AddressesAreCheckedAgainstTheAddressBook) {
    const std::string path = folder.Path("flock.cvl");
    WriteDataFile(path, SmallFlock());
    struct Case {
        const char* name;
        std::optional<WString> bookName;  // the book's name for Smith's entry; none: lost
        int answer;                       // to question 61
        bool confirmed;                   // the search or the local address's dialog
        WString key;                      // where the address is filed afterwards
        int type;
        WString firstParameter;  // of AB1's event naming Smith
    } cases[] = {
        {"unchanged", WString(u"Smith"), 0, false, u"Smith", CAddress::typeMAPI, u"Smith"},
        {"renamed in the book", WString(u"Smith J"), 0, false, u"Smith J", CAddress::typeMAPI, u"Smith J"},
        {"lost, found again", std::nullopt, IDYES, true, u"Smith Jones", CAddress::typeMAPI, u"Smith Jones"},
        {"lost, search cancelled", std::nullopt, IDYES, false, u"Smith", CAddress::typeMAPI, u"Smith"},
        {"lost, made local", std::nullopt, IDNO, true, u"Smith", CAddress::typeLocal, u"Smith"},
        {"lost, local cancelled", std::nullopt, IDNO, false, u"Smith", CAddress::typeMAPI, u"Smith"},
    };
    for (const Case& c : cases) {
        FakeBook book;
        if (c.bookName) book.names[kSmithEntry] = *c.bookName;
        // The search attaches an entry named Smith Jones and returns the case's answer. The
        // local-address dialog only returns that answer.
        class Shell : public IDocumentShell {
        public:
            bool FindAddressInBook(CMAPIAddress& address) override {
                address.SetEntry(std::make_unique<FakeEntry>(u"Smith Jones"));
                return confirmed;
            }
            bool EditNewLocalAddress(CLocalAddress&) override { return confirmed; }
            bool confirmed = false;
        } shell;
        shell.confirmed = c.confirmed;
        // A reply to question 61 is queued only in the lost cases. No pending replies after the
        // open shows that the question was asked there.
        if (c.answer) host.Reply(61, c.answer);

        CSheepDoc doc;
        doc.SetShell(&shell);
        ASSERT_TRUE(doc.OnOpenDocument(path)) << c.name;
        EXPECT_EQ(host.PendingReplies(), 0u) << c.name;
        // Where the address is filed after the check: under the book's new name, or still under
        // Smith when the name is unchanged or a dialog was cancelled.
        CAddress* address = doc.LookupAddress(c.key);
        ASSERT_NE(address, nullptr) << c.name;
        EXPECT_EQ(address->GetType(), c.type) << c.name;
        if (c.key != u"Smith") {
            EXPECT_EQ(doc.LookupAddress(u"Smith"), nullptr) << c.name;
        }
        EXPECT_NE(doc.LookupAddress(u"Brown"), nullptr) << c.name;
        // AB1's second event names Smith first, so its first parameter follows the address's
        // renaming.
        EXPECT_EQ(doc.GetSheepAt(0)->GetEventAt(1)->GetParameters().at(0), c.firstParameter) << c.name;
        // Only the unchanged case saves. With nothing altered by the check, the archive must come
        // out as the fixture.
        if (c.bookName == u"Smith") {
            // Nothing changed: the file saves as it was.
            ASSERT_TRUE(doc.OnSaveDocument(path));
            EXPECT_EQ(Contents(path), SmallFlock());
        }
        doc.OnCloseDocument();
    }
}
