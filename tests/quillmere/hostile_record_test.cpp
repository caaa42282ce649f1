// A briefcase record is a file on a stick that anybody may have written. Whatever it names, the
// host reads and writes only the pairs that this account made, through plain paths, between flocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "briefcase_support.h"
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
        b.ui.problems.clear();
        EXPECT_FALSE(b.Update());
        EXPECT_EQ(Snapshot(b.dir.Path("")), before);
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
