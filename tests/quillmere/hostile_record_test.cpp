// A briefcase record is a file on a stick that anybody may have written. Whatever it names, the
// host reads and writes only the pairs that this account made, through plain paths, between flocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "briefcase_support.h"
#include "document/core/data_file.h"
#include "platform/file_lock.h"
#include "quillmere/replica_host.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMinute = 1.0 / 24 / 60;

void Base(CSheepDoc& d) {
    AddAnimal(d, u"A1", kBefore, u"Ann");
}

// Every file and link under a folder and the user's record of pairs, as they are now.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        // Held only while an update runs.
        if (path.ends_with(".lock")) continue;
        if (entry.is_symlink())
            all[path] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) {
            const auto bytes = FileBytes(path);
            all[path] = std::string(bytes.begin(), bytes.end());
        } else {
            all[path] = "folder";
        }
    }
    const auto known = FileBytes(CKnownPairs::Path());
    all["known pairs"] = std::string(known.begin(), known.end());
    return all;
}

CFingerprint PrintOf(const std::string& path) {
    CFingerprint print;
    std::string error;
    EXPECT_TRUE(CFingerprint::OfFile(path, print, error)) << error;
    return print;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

TEST(HostileRecord, NothingIsReadOrWrittenThroughARecordThatIsNotTheUsers) {
    struct Setting {
        CBriefcase& b;
        std::string secret, shell, otherFlock;
        CSyncPair& pair;  // the stick's pair, as the record will name it
    };
    struct Case {
        const char* what;
        std::function<void(Setting&)> craft;
        const char* said;  // what the refusal says
    };
    const Case cases[] = {
        {"a file of the user's with no print, to be copied onto the stick",
         [](Setting& s) {
             s.pair.original = s.secret;
             s.pair.originalPrint = {};
         },
         "not made by you"},
        {"the known print of a file that holds no flock, to be written over",
         [](Setting& s) {
             s.pair.original = s.shell;
             s.pair.originalPrint = PrintOf(s.shell);
             s.pair.replicaPrint = {};
         },
         "not made by you"},
        {"a flock of the user's that this stick is not paired with",
         [](Setting& s) {
             s.pair.original = s.otherFlock;
             s.pair.originalPrint = PrintOf(s.otherFlock);
             s.pair.replicaPrint = {};
         },
         "not made by you"},
        {"the user's own file reached through a link",
         [](Setting& s) {
             const fs::path real = fs::path(s.b.original).parent_path();
             const fs::path link = real / "loop";
             fs::create_directory_symlink(real, link);
             s.pair.original = (link / "flock.cvl").string();
             s.pair.replicaPrint = {};
         },
         "leads through the link"},
        {"the user's own file named with \"..\"",
         [](Setting& s) {
             s.pair.original = s.b.stick + "/../flock.cvl";
             s.pair.replicaPrint = {};
         },
         "climbs out"},
        {"a file named without its folder",
         [](Setting& s) {
             s.pair.original = "flock.cvl";
             s.pair.replicaPrint = {};
         },
         "not an absolute path"},
        {"the paired briefcase copy swapped for a link to a file of the user's",
         [](Setting& s) {
             fs::remove(s.b.replica);
             fs::create_symlink(s.shell, s.b.replica);
         },
         "not a plain file"},
        {"the paired file swapped for one that holds no flock, the stick's copy changed",
         [](Setting& s) {
             WriteText(s.b.original, "export PATH=/usr/bin\n");
             s.pair.originalPrint = PrintOf(s.b.original);
             s.pair.replicaPrint = {};
         },
         "is not a Corvalen flock"},
        {"the paired file swapped for one that holds no flock, to be copied onto the stick",
         [](Setting& s) {
             WriteText(s.b.original, "secret words\n");
             s.pair.replicaPrint = PrintOf(s.b.replica);
         },
         "is not a Corvalen flock"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CBriefcase b(Base);
        const std::string secret = b.dir.Path("secret.txt"), shell = b.dir.Path("bashrc");
        WriteText(secret, "secret words\n");
        WriteText(shell, "export PATH=/usr/bin\n");
        const std::string otherFlock = b.dir.Path("other.cvl");
        SaveFlock(otherFlock, [](CSheepDoc& d) { AddAnimal(d, u"OTHER"); });
        // The stick's copy has changed since the pair was made: a trusting host would copy it.
        b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });

        CSyncRecord record(b.stick);
        std::string error;
        ASSERT_TRUE(record.Load(error)) << error;
        ASSERT_EQ(record.pairs.size(), 1u);
        Setting setting{b, secret, shell, otherFlock, record.pairs[0]};
        k.craft(setting);
        record.Save();

        const auto before = Snapshot(b.dir.Path(""));
        const CFileStamp recordBefore = CFileStamp::Of(record.Path());
        b.ui.problems.clear();
        EXPECT_FALSE(b.Update());
        EXPECT_EQ(Snapshot(b.dir.Path("")), before);
        // Not even written again as it was.
        EXPECT_EQ(CFileStamp::Of(record.Path()), recordBefore);
        ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
        EXPECT_NE(b.ui.problems[0].find(k.said), std::string::npos) << b.ui.problems[0];
        EXPECT_TRUE(b.ui.infos.size() == 1 && b.ui.infos[0].starts_with("Made ")) << b.ui.infos.back();

        // The window judges the pair without reading it, and says the same.
        error.clear();
        const CReplicaHost::PairState state = CReplicaHost::JudgePair(record, record.pairs[0], error);
        if (std::string(k.said) == "is not a Corvalen flock") {
            EXPECT_NE(state, CReplicaHost::unknownPair);
        } else {
            EXPECT_TRUE(state == CReplicaHost::unknownPair || state == CReplicaHost::unsafePair);
            EXPECT_NE(error.find(k.said), std::string::npos) << error;
        }
    }
}

// A pair that only the stick names becomes the user's when confirmed in the window; a pair whose
// paths lead elsewhere cannot be confirmed.
TEST(HostileRecord, AConfirmedPairIsUpdated) {
    CBriefcase b(Base);
    // The stick comes from another computer: this account never made its pair.
    std::filesystem::remove(CKnownPairs::Path());
    b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
    const auto original = FileBytes(b.original);
    EXPECT_FALSE(b.Update());
    ASSERT_EQ(b.ui.problems.size(), 1u);
    EXPECT_NE(b.ui.problems[0].find("confirm it in the briefcase window"), std::string::npos);
    EXPECT_EQ(FileBytes(b.original), original);

    CSyncRecord record(b.stick);
    std::string error;
    ASSERT_TRUE(record.Load(error));
    EXPECT_EQ(CReplicaHost::JudgePair(record, record.pairs[0], error), CReplicaHost::unknownPair);
    EXPECT_TRUE(b.host.ConfirmPair(record, record.pairs[0])) << b.Problems();
    EXPECT_EQ(CReplicaHost::JudgePair(record, record.pairs[0], error), CReplicaHost::replicaChanged);
    b.ui.problems.clear();
    EXPECT_TRUE(b.Update()) << b.Problems();
    EXPECT_EQ(NameOf(*ReadFlock(b.original), u"A1"), u"Ada");

    CSyncPair climbing = record.pairs[0];
    climbing.original = b.stick + "/../flock.cvl";
    const auto known = FileBytes(CKnownPairs::Path());
    EXPECT_FALSE(b.host.ConfirmPair(record, climbing));
    EXPECT_EQ(FileBytes(CKnownPairs::Path()), known);
}

namespace {

// What the race's hook swaps, and for what.
std::string g_swapped, g_linkTo;
std::map<std::string, std::string> g_afterSwap;
std::string g_watched;

void SwapForLink(const std::string&, const std::string&) {
    fs::rename(g_swapped, g_swapped + ".aside");
    fs::create_symlink(g_linkTo, g_swapped);
    g_afterSwap = Snapshot(g_watched);
}

}  // namespace

// Between the check of the copies and the first write, one copy is swapped for a link to a file of
// the user's outside the pair: the update stops and says why, and nothing is written anywhere, nor
// read through the link.
TEST(HostileRecord, ACopySwappedForALinkDuringTheUpdateIsNotWritten) {
    enum Changed { replicaChanged, originalChanged, bothChanged };
    for (bool swapReplica : {true, false})
        for (bool toFlock : {false, true})
            for (Changed changed : {replicaChanged, originalChanged, bothChanged}) {
                SCOPED_TRACE(std::string(swapReplica ? "the stick's copy" : "the user's file") +
                             " swapped for a link to " +
                             (toFlock ? "another flock" : "a file that is no flock") +
                             (changed == replicaChanged    ? ", the stick's copy changed"
                              : changed == originalChanged ? ", the user's file changed"
                                                           : ", both changed"));
                CBriefcase b(Base);
                const std::string secret = b.dir.Path("secret.txt"), otherFlock = b.dir.Path("other.cvl");
                WriteText(secret, "secret words\n");
                SaveFlock(otherFlock, [](CSheepDoc& d) { AddAnimal(d, u"OTHER"); });
                if (changed != originalChanged)
                    b.Change(b.replica,
                             [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
                if (changed != replicaChanged)
                    b.Change(b.original,
                             [](CSheepDoc& d, double ref) { AddAnimal(d, u"NEW", ref + kMinute); });

                g_swapped = swapReplica ? b.replica : b.original;
                g_linkTo = toFlock ? otherFlock : secret;
                g_watched = b.dir.Path("");
                g_afterSwap.clear();
                CReplicaHost::beforeWriteHook = SwapForLink;
                b.ui.problems.clear();
                const bool inStep = b.Update();
                CReplicaHost::beforeWriteHook = nullptr;

                EXPECT_FALSE(inStep);
                ASSERT_FALSE(g_afterSwap.empty()) << "the hook was not called: " << b.Problems();
                EXPECT_EQ(Snapshot(b.dir.Path("")), g_afterSwap);
                ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
                EXPECT_NE(
                    b.ui.problems[0].find("\"" + g_swapped + "\" was replaced by another file or a link"),
                    std::string::npos)
                    << b.ui.problems[0];

                // The pair's file back in its place, the next update brings the two into step.
                fs::remove(g_swapped);
                fs::rename(g_swapped + ".aside", g_swapped);
                b.ui.problems.clear();
                EXPECT_TRUE(b.Update()) << b.Problems();
                EXPECT_EQ(FileBytes(secret), std::vector<uint8_t>({'s', 'e', 'c', 'r', 'e', 't', ' ', 'w',
                                                                   'o', 'r', 'd', 's', '\n'}));
                EXPECT_EQ(Tattoos(*ReadFlock(otherFlock)), std::vector<WString>{u"OTHER"});
            }
}

// Sticks share labels, and so mount paths: a stick at the pair's path whose record names the same
// file and copy is the user's only when it carries the pair's identity, which the user's record
// keeps. Any other is an unknown pair until it is confirmed in the window.
TEST(HostileRecord, AStickIsKnownByThePairsIdentity) {
    enum Stick { sameLabelNoIdentity, sameLabelOtherIdentity, ownStick, ownStickOlderUserRecord };
    struct Case {
        const char* what;
        Stick stick;
        const char* said;  // empty: the stick is taken for the user's
    };
    const Case cases[] = {
        {"another stick of the same label and file name, its record without an identity", sameLabelNoIdentity,
         "its record carries no identity"},
        {"another stick of the same label and file name, its record with an identity of its own",
         sameLabelOtherIdentity, "its record carries another identity"},
        {"the stick the pair was made with", ownStick, ""},
        {"the stick the pair was made with, the user's record of an older version without identities",
         ownStickOlderUserRecord, "holds without an identity"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CBriefcase b(Base);
        const std::string replica = fs::canonical(b.replica).string();
        if (k.stick == sameLabelNoIdentity || k.stick == sameLabelOtherIdentity) {
            // Another farmer's stick of the same name, mounted where the user's was: its own flock
            // under the same file name, and a record naming the user's file, its copy changed since.
            fs::rename(b.stick, b.dir.Path("the user's stick"));
            fs::create_directories(b.stick);
            SaveFlock(b.replica, [](CSheepDoc& d) {
                AddAnimal(d, u"A1", kBefore, u"Renamed");
                AddAnimal(d, u"PLANTED");
            });
            CSyncRecord planted(b.stick);
            CSyncPair pair;
            pair.original = b.original;
            pair.replica = "flock.cvl";
            pair.originalPrint = PrintOf(b.original);
            pair.id = k.stick == sameLabelOtherIdentity ? NewPairIdentity() : "";
            planted.pairs.push_back(pair);
            planted.Save();
        } else {
            b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
        }
        if (k.stick == ownStickOlderUserRecord) {
            // The record as an older version wrote it: the two paths alone.
            WriteText(CKnownPairs::Path(), "[pair]\noriginal=" + b.original + "\nreplica=" + replica + "\n");
        }
        CSyncRecord record(b.stick);
        std::string error;
        ASSERT_TRUE(record.Load(error)) << error;
        ASSERT_EQ(record.pairs.size(), 1u);

        const auto before = Snapshot(b.dir.Path(""));
        b.ui.problems.clear();
        const bool inStep = b.Update();
        error.clear();
        const CReplicaHost::PairState state = CReplicaHost::JudgePair(record, record.pairs[0], error);
        if (!*k.said) {
            EXPECT_TRUE(inStep) << b.Problems();
            EXPECT_EQ(NameOf(*ReadFlock(b.original), u"A1"), u"Ada");
            continue;
        }
        EXPECT_FALSE(inStep);
        EXPECT_EQ(Snapshot(b.dir.Path("")), before);
        ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
        for (const std::string& said :
             {std::string(k.said), std::string("confirm it in the briefcase window")}) {
            EXPECT_NE(b.ui.problems[0].find(said), std::string::npos) << b.ui.problems[0];
        }
        EXPECT_EQ(state, CReplicaHost::unknownPair);
        EXPECT_EQ(error, b.ui.problems[0]);

        // Confirmed, both records carry one identity: the stick's, or a new one where it had none.
        ASSERT_TRUE(b.host.ConfirmPair(record, record.pairs[0])) << b.Problems();
        CSyncRecord confirmed(b.stick);
        ASSERT_TRUE(confirmed.Load(error)) << error;
        CKnownPairs known;
        ASSERT_TRUE(known.Load(error)) << error;
        const CSyncPair* mine = known.Find(b.original, replica);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->id.size(), 32u);
        EXPECT_EQ(confirmed.pairs[0].id, mine->id);
        if (!record.pairs[0].id.empty()) {
            EXPECT_EQ(mine->id, record.pairs[0].id);
        }
        EXPECT_TRUE(b.Update()) << b.Problems();
    }
}

// A copy larger than any flock can be, a sparse file of little disk, is refused by name before any
// of it is read; the other copy stays as it was.
TEST(HostileRecord, ACopyLargerThanAnyFlockIsRefused) {
    for (bool replicaHuge : {true, false})
        for (uint64_t size : {kMaxDataFileSize + 1, uint64_t(4) << 40}) {
            SCOPED_TRACE(std::string(replicaHuge ? "the stick's copy " : "the user's file ") +
                         std::to_string(size));
            CBriefcase b(Base);
            const std::string huge = replicaHuge ? b.replica : b.original;
            const std::string other = replicaHuge ? b.original : b.replica;
            std::error_code ec;
            fs::resize_file(huge, size, ec);
            if (ec) GTEST_SKIP() << "this file system takes no sparse file of " << size << " bytes";
            const auto otherBytes = FileBytes(other);
            b.ui.problems.clear();
            EXPECT_FALSE(b.Update());
            ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
            EXPECT_EQ(b.ui.problems[0],
                      "The file \"" + huge + "\" is larger than any Corvalen flock can be; it was not read.");
            EXPECT_EQ(FileBytes(other), otherBytes);
            EXPECT_EQ(fs::file_size(huge), size);

            CSyncRecord record(b.stick);
            std::string error;
            ASSERT_TRUE(record.Load(error)) << error;
            EXPECT_EQ(CReplicaHost::JudgePair(record, record.pairs[0], error), CReplicaHost::tooLarge);
            EXPECT_EQ(error, b.ui.problems[0]);
            fs::remove(huge);
        }
}

namespace {

std::string g_stickSwapped, g_stickLinkTo;

void SwapStickForLink(const std::string&) {
    fs::rename(g_stickSwapped, g_stickSwapped + ".aside");
    fs::create_symlink(g_stickLinkTo, g_stickSwapped);
}

// Another briefcase folder of the user's, with its record, for the briefcase's stick to be swapped
// for; what it holds but the user's record of pairs, which takes what the host notes.
std::function<std::map<std::string, std::string>()> OtherBriefcase(CBriefcase& b) {
    const std::string other = b.dir.Path("other stick");
    fs::create_directories(other);
    WriteText(other + "/" + CSyncRecord::kFileName, "# another briefcase\n");
    g_stickSwapped = b.stick;
    g_stickLinkTo = other;
    return [other] {
        auto all = Snapshot(other);
        all.erase("known pairs");
        return all;
    };
}

}  // namespace

// The stick's folder is swapped for a link to a folder of the user's between the making of a new
// replica's file and its writing: nothing is written through the link, and taking the new replica
// away again removes the file that was made, not the user's file of that name where the link leads.
TEST(HostileRecord, AStickSwappedForALinkWhileAReplicaIsMadeLosesNothingOfTheUsers) {
    CBriefcase b(Base);
    const std::string mine = b.dir.Path("mine");
    fs::create_directories(mine);
    WriteText(mine + "/second.cvl", "the user's own file\n");
    const std::string replica = b.stick + "/second.cvl";
    const auto before = Snapshot(mine);
    g_stickSwapped = b.stick;
    g_stickLinkTo = mine;
    CReplicaHost::replicaMadeHook = SwapStickForLink;
    b.ui.problems.clear();
    const bool made = b.host.MakeReplica(b.original, replica);
    CReplicaHost::replicaMadeHook = nullptr;

    EXPECT_FALSE(made);
    ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
    EXPECT_NE(b.ui.problems[0].find("No replica was made"), std::string::npos) << b.ui.problems[0];
    EXPECT_EQ(Snapshot(mine), before);
    // The half-made replica went from the folder it was made in.
    EXPECT_FALSE(fs::exists(fs::symlink_status(b.stick + ".aside/second.cvl")));
    EXPECT_TRUE(fs::exists(b.stick + ".aside/flock.cvl"));
}

// The stick's folder is swapped for a link to another briefcase folder of the user's during an
// update: the pair's record is written in the folder its copy was opened in, and the other
// briefcase's record stays as it was.
TEST(HostileRecord, AStickSwappedForALinkDuringAnUpdateLeavesAnotherBriefcasesRecordAlone) {
    CBriefcase b(Base);
    const auto otherFolder = OtherBriefcase(b);
    const auto before = otherFolder();
    b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
    CReplicaHost::beforeWriteHook = [](const std::string&, const std::string&) { SwapStickForLink({}); };
    b.Update();
    CReplicaHost::beforeWriteHook = nullptr;

    EXPECT_EQ(otherFolder(), before);
    // The copy went across, and the record where the copy is holds it.
    EXPECT_EQ(NameOf(*ReadFlock(b.original), u"A1"), u"Ada") << b.Problems();
    CSyncRecord record(b.stick + ".aside");
    std::string error;
    ASSERT_TRUE(record.Load(error)) << error;
    ASSERT_EQ(record.pairs.size(), 1u);
    EXPECT_TRUE(record.pairs[0].replicaPrint.SameContent(PrintOf(b.stick + ".aside/flock.cvl")));
    EXPECT_TRUE(record.pairs[0].originalPrint.SameContent(PrintOf(b.original)));
}

// The stick's folder is swapped for a link to another briefcase folder of the user's just as the
// user's record of pairs takes a new replica or a confirmed pair: the stick's record is written in the
// folder it was opened in, and the other briefcase's record stays as it was.
TEST(HostileRecord, AStickSwappedForALinkBeforeItsRecordIsSavedLeavesAnotherBriefcasesRecordAlone) {
    // Swaps the stick once the user's record of pairs is in its place.
    struct CSwappingOps : IFileOps {
        int Rename(const char* from, const char* to) override {
            const int done = IFileOps::Rename(from, to);
            if (done == 0 && to == CKnownPairs::Path() && !fs::is_symlink(g_stickSwapped))
                SwapStickForLink({});
            return done;
        }
    };
    struct Case {
        const char* what;
        // Prepares the briefcase; then the step whose record is saved, through the host given.
        std::function<void(CBriefcase&)> prepare;
        std::function<bool(CBriefcase&, CReplicaHost&)> step;
        size_t pairs;  // in the stick's record afterwards
    } cases[] = {
        {"a replica made", [](CBriefcase&) {},
         [](CBriefcase& b, CReplicaHost& host) {
             return host.MakeReplica(b.original, b.stick + "/second.cvl");
         },
         2},
        {"a pair confirmed that the stick holds without an identity",
         [](CBriefcase& b) {
             fs::remove(CKnownPairs::Path());
             CSyncRecord record(b.stick);
             std::string error;
             ASSERT_TRUE(record.Load(error)) << error;
             record.pairs.at(0).id.clear();
             record.Save();
         },
         [](CBriefcase& b, CReplicaHost& host) {
             CSyncRecord record(b.stick);
             std::string error;
             EXPECT_TRUE(record.Load(error)) << error;
             return host.ConfirmPair(record, record.pairs.at(0));
         },
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CBriefcase b(Base);
        k.prepare(b);
        const auto otherFolder = OtherBriefcase(b);
        const auto before = otherFolder();
        CSwappingOps ops;
        CTestUI ui;
        CReplicaHost host(CVL_QUILLMERE_LIBRARY, ui, ops);
        const bool done = k.step(b, host);
        EXPECT_TRUE(fs::is_symlink(b.stick));
        EXPECT_TRUE(done) << b.Problems();
        EXPECT_EQ(otherFolder(), before);
        CSyncRecord record(b.stick + ".aside");
        std::string error;
        ASSERT_TRUE(record.Load(error)) << error;
        ASSERT_EQ(record.pairs.size(), k.pairs);
        for (const CSyncPair& pair : record.pairs) EXPECT_FALSE(pair.id.empty()) << pair.replica;
    }
}

// Another save replaces the stick's record between its opening and its lock: the update locks and
// reads the record the name holds, and saves it in its place.
TEST(HostileRecord, ARecordReplacedBeforeItIsLockedIsOpenedAgain) {
    CBriefcase b(Base);
    b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
    CReplicaHost::recordOpenedHook = [](const std::string& path) {
        CReplicaHost::recordOpenedHook = nullptr;
        fs::copy_file(path, path + ".new");
        fs::rename(path + ".new", path);
    };
    const bool updated = b.Update();
    CReplicaHost::recordOpenedHook = nullptr;
    EXPECT_TRUE(updated) << b.Problems();
    EXPECT_EQ(NameOf(*ReadFlock(b.original), u"A1"), u"Ada");
    CSyncRecord record(b.stick);
    std::string error;
    ASSERT_TRUE(record.Load(error)) << error;
    ASSERT_EQ(record.pairs.size(), 1u);
    EXPECT_TRUE(record.pairs[0].replicaPrint.SameContent(PrintOf(b.replica)));
    EXPECT_TRUE(record.pairs[0].originalPrint.SameContent(PrintOf(b.original)));
}

// A copy is swapped for a link to a file of the user's while the farmer decides in the merge
// dialog: the file the link leads to is not written, and the failure says the copy was replaced.
TEST(HostileRecord, ACopySwappedForALinkDuringAMergeIsNamedSo) {
    for (bool swapReplica : {true, false}) {
        SCOPED_TRACE(swapReplica ? "the stick's copy swapped" : "the user's file swapped");
        CConflictingEdits b(IReconcileOwner::decideInDialogs);
        const std::string secret = b.dir.Path("secret.txt");
        WriteText(secret, "secret words\n");
        const auto before = FileBytes(secret);
        const std::string swapped = swapReplica ? b.replica : b.original;
        b.ui.mergeDialog = [&](IMergeList& list) {
            fs::rename(swapped, swapped + ".aside");
            fs::create_symlink(secret, swapped);
            for (int row = 0; row < list.GetCount(); ++row) list.Choose(row, STATE_OVERWRITE_THERE);
            return IDOK;
        };
        EXPECT_FALSE(b.Update());
        EXPECT_EQ(FileBytes(secret), before);
        EXPECT_TRUE(fs::is_symlink(swapped));
        ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
        EXPECT_NE(b.ui.problems[0].find("\"" + swapped + "\" was replaced by another file or a link"),
                  std::string::npos)
            << b.ui.problems[0];
        EXPECT_EQ(b.ui.problems[0].find("may not write"), std::string::npos) << b.ui.problems[0];
    }
}
