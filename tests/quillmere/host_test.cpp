#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "briefcase_support.h"
#include "platform/file_lock.h"
#include "platform/settings.h"
#include "quillmere/replica_host.h"
#include "records/lambing.h"

namespace {

constexpr double kMinute = 1.0 / 24 / 60;

void Base(CSheepDoc& d) {
    AddAnimal(d, u"A1", kBefore, u"Ann");
    AddAnimal(d, u"A2", kBefore, u"Bea");
}

void Delete(CSheepDoc& d, const char16_t* tattoo) {
    int index = -1;
    ASSERT_TRUE(d.FindSheepIndex(tattoo, &index));
    d.DeleteSheep(index);
}

// A ewe and her lamb as the lambing wizard leaves them: three events made in the same second.
void LambedEwe(CSheepDoc& d) {
    Base(d);
    CSheep* lamb = AddAnimal(d, u"L1");
    for (auto [code, text] : {std::pair{EVENT_BORN, u"born"}, {EVENT_WEIGHED, u"weighed"}, {7u, u"tagged"}})
        AddEvent(*lamb, code, kBefore, kBefore, text);
    AddTuppedLambing(*AddAnimal(d, u"E1"), kBefore);
    AddAddress(d, u"MART", kBefore);
}

// A ewe weighed and lambed as an old file holds her: the records carry no stamps at all.
void OldFileEwe(CSheepDoc& d) {
    Base(d);
    CSheep* ewe = AddAnimal(d, u"E1");
    CEvent* weighing = AddEvent(*ewe, EVENT_WEIGHED, kBefore, kBefore, u"55.0");
    weighing->SetCreated(COleDateTime::Null());
    weighing->SetEdited(COleDateTime::Null());
    auto lambing = MakeRef<CEweLambingData>();
    lambing->StoreMethod(LAMBING_NORMAL);
    lambing->StoreDate(COleDateTime(kBefore));
    lambing->AddLamb(MakeRef<CLambData>(WString(u"LAMB1")));
    lambing->SetCreated(COleDateTime::Null());
    lambing->SetEdited(COleDateTime::Null());
    ewe->AddLambingRecord(lambing);
}

void EditLamb(CSheepDoc& d, const char16_t* tattoo, double edited) {
    CSheep* ewe = d.FindSheep(u"E1");
    ASSERT_TRUE(ewe && ewe->GetLambingCount() == 1);
    ewe->GetLambingAt(0)->GetLambAt(0)->SetTattoo(tattoo);
    ewe->GetLambingAt(0)->SetEdited(COleDateTime(edited));
    ewe->SetEdited(COleDateTime(edited));
}

// The tattoos of the ewe's lambs, in her records' order.
std::vector<WString> Lambs(const CSheepDoc& d) {
    std::vector<WString> lambs;
    if (CSheep* ewe = d.FindSheep(u"E1"))
        for (int i = 0; i < ewe->GetLambingCount(); ++i)
            for (int k = 0; k < ewe->GetLambingAt(i)->GetLambCount(); ++k)
                lambs.push_back(ewe->GetLambingAt(i)->GetLambAt(k)->GetTattoo());
    return lambs;
}

// An event entered after the replica was made: the animal is stamped with it.
void NewEvent(CSheepDoc& d, const char16_t* tattoo, uint32_t code, double stamp, const char16_t* text) {
    CSheep* s = d.FindSheep(tattoo);
    ASSERT_NE(s, nullptr);
    AddEvent(*s, code, stamp, stamp, text);
    s->SetEdited(COleDateTime(stamp));
}

void EditEvent(CSheepDoc& d, const char16_t* tattoo, uint32_t code, const char16_t* text, double edited) {
    CSheep* s = d.FindSheep(tattoo);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < s->GetEventCount(); ++i)
        if (CRefPtr<CEvent> e = s->GetEventAt(i); e->GetCode() == code) {
            e->SetParameters({text});
            e->SetEdited(COleDateTime(edited));
        }
    s->SetEdited(COleDateTime(edited));
}

// The pair as if made a day ago: the replica and the user's record carry a date a day earlier, so
// that edits stamped a minute after it come before the next update's own date.
void MadeADayAgo(CBriefcase& b) {
    const double dayAgo = b.Reference() - 1;
    b.Change(b.replica, [&](CSheepDoc& d, double) { d.GetFile().m_date = COleDateTime(dayAgo); });
    CFingerprint print;
    std::string error;
    ASSERT_TRUE(CFingerprint::OfFile(b.replica, print, error)) << error;
    CKnownPairs known;
    ASSERT_TRUE(known.Load(error)) << error;
    const CSyncPair* recorded = known.Find(std::filesystem::canonical(b.original).string(),
                                           std::filesystem::canonical(b.replica).string());
    ASSERT_NE(recorded, nullptr);
    CSyncPair pair = *recorded;
    pair.reconciled = dayAgo;
    pair.replicaPrint = print;
    known.Put(pair);
    known.Save();
    CSyncRecord record(b.stick);
    ASSERT_TRUE(record.Load(error)) << error;
    record.pairs.at(0).replicaPrint = print;
    record.Save();
}

// Ends the process at the given system call of the saves, as a power cut would.
struct CCrashingOps : IFileOps {
    int crashAt, calls = 0;
    explicit CCrashingOps(int n) : crashAt(n) {}
    void Step() {
        if (calls++ == crashAt) _exit(77);
    }
    int Open(const char* p, int f, mode_t m) override { return Step(), IFileOps::Open(p, f, m); }
    ssize_t Write(int fd, const void* d, size_t n) override { return Step(), IFileOps::Write(fd, d, n); }
    ssize_t PWrite(int fd, const void* d, size_t n, off_t o) override {
        return Step(), IFileOps::PWrite(fd, d, n, o);
    }
    int Fsync(int fd) override { return Step(), IFileOps::Fsync(fd); }
    int Close(int fd) override { return Step(), IFileOps::Close(fd); }
    int Rename(const char* a, const char* b) override { return Step(), IFileOps::Rename(a, b); }
    int OpenAt(int d, const char* p, int f, mode_t m) override {
        return Step(), IFileOps::OpenAt(d, p, f, m);
    }
    int RenameAt(int fd, const char* a, int td, const char* b) override {
        return Step(), IFileOps::RenameAt(fd, a, td, b);
    }
};

// Updates the pair in a child process that dies at system call crashAt of its saves; its exit code
// (77: it died there, 0: in step, 1: not), or -1 when it could not be run. Its clock is half a day
// behind: an edit stamped a minute after the date it wrote is made well before the next update's,
// and well after a day-old one.
int UpdateDyingAt(const CBriefcase& b, int crashAt, UINT decisions) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        const std::string behind = "<CVL>" + std::to_string(12 - local.tm_gmtoff / 3600);
        setenv("TZ", behind.c_str(), 1);
        tzset();
        CCrashingOps ops(crashAt);
        CTestUI ui(decisions);
        CReplicaHost host(CVL_QUILLMERE_LIBRARY, ui, ops);
        _exit(host.UpdateFolder(b.stick) ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

// Each case changes the replica ("mine") and the original ("theirs") after pairing, updates once
// headless and checks both files; a second update then finds them in step and writes nothing.
TEST(ReplicaHost, ChangeCases) {
    using Check = std::function<void(const CSheepDoc& mine, const CSheepDoc& theirs)>;
    struct Case {
        const char* name;
        Fill base;
        Edit mine, theirs;
        CReplicaHost::Outcome outcome;
        Check check;
    };
    const Case cases[] = {
        {"neither changed", Base, nullptr, nullptr, CReplicaHost::upToDate,
         [](const CSheepDoc& m, const CSheepDoc&) { EXPECT_EQ(NameOf(m, u"A1"), u"Ann"); }},
        {"added on the replica", Base, [](CSheepDoc& d, double ref) { AddAnimal(d, u"NEW", ref + kMinute); },
         nullptr, CReplicaHost::copiedToOriginal,
         [](const CSheepDoc&, const CSheepDoc& t) { EXPECT_NE(t.FindSheep(u"NEW"), nullptr); }},
        {"added on the original", Base, nullptr,
         [](CSheepDoc& d, double ref) { AddAnimal(d, u"NEW", ref + kMinute); }, CReplicaHost::copiedToReplica,
         [](const CSheepDoc& m, const CSheepDoc&) { EXPECT_NE(m.FindSheep(u"NEW"), nullptr); }},
        {"deleted on the replica alone", Base, [](CSheepDoc& d, double) { Delete(d, u"A2"); }, nullptr,
         CReplicaHost::copiedToOriginal,
         [](const CSheepDoc&, const CSheepDoc& t) { EXPECT_EQ(t.FindSheep(u"A2"), nullptr); }},
        {"added on both", Base, [](CSheepDoc& d, double ref) { AddAnimal(d, u"MINE", ref + kMinute); },
         [](CSheepDoc& d, double ref) { AddAnimal(d, u"THEIRS", ref + kMinute); }, CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             EXPECT_EQ(Tattoos(m), (std::vector<WString>{u"A1", u"A2", u"MINE", u"THEIRS"}));
         }},
        {"changed on both, each side later for its own animal", Base,
         [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); },
         [](CSheepDoc& d, double ref) { Rename(d, u"A2", u"Bel", ref + 2 * kMinute); },
         CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             EXPECT_EQ(NameOf(m, u"A1"), u"Ada");
             EXPECT_EQ(NameOf(m, u"A2"), u"Bel");
         }},
        {"deleted on one side, the other changed: the animal comes back", Base,
         [](CSheepDoc& d, double) { Delete(d, u"A2"); },
         [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); }, CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             EXPECT_EQ(NameOf(m, u"A1"), u"Ada");
             EXPECT_EQ(NameOf(m, u"A2"), u"Bea");
         }},
        {"an event added on both", LambedEwe,
         [](CSheepDoc& d, double ref) { NewEvent(d, u"L1", EVENT_WEIGHED, ref + kMinute, u"mine"); },
         [](CSheepDoc& d, double ref) { NewEvent(d, u"L1", EVENT_WEIGHED, ref + 2 * kMinute, u"theirs"); },
         CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             EXPECT_EQ(EventTexts(m, u"L1"),
                       (std::vector<WString>{u"born", u"mine", u"tagged", u"theirs", u"weighed"}));
         }},
        {"the lamb's wizard events edited on both sides", LambedEwe,
         [](CSheepDoc& d, double ref) { EditEvent(d, u"L1", EVENT_BORN, u"born twin", ref + kMinute); },
         [](CSheepDoc& d, double ref) { EditEvent(d, u"L1", 7, u"tagged 2", ref + 2 * kMinute); },
         CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             EXPECT_EQ(EventTexts(m, u"L1"), (std::vector<WString>{u"born twin", u"tagged 2", u"weighed"}));
         }},
        {"a lambing changed on one side", LambedEwe,
         [](CSheepDoc& d, double ref) {
             CSheep* ewe = d.FindSheep(u"E1");
             ewe->GetLambingAt(0)->StoreMethod(LAMBING_NORMAL);
             ewe->GetLambingAt(0)->SetEdited(COleDateTime(ref + kMinute));
             ewe->SetEdited(COleDateTime(ref + kMinute));
         },
         [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); }, CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             ASSERT_EQ(m.FindSheep(u"E1")->GetLambingCount(), 1);
             EXPECT_EQ(m.FindSheep(u"E1")->GetLambingAt(0)->GetMethod(), LAMBING_NORMAL);
             EXPECT_EQ(NameOf(m, u"A1"), u"Ada");
         }},
        {"an address renamed", LambedEwe,
         [](CSheepDoc& d, double ref) {
             CAddress* a = d.GetStores().LookupAddress(u"MART");
             a->SetAddress(u"New Market Road");
             a->SetEdited(COleDateTime(ref + kMinute));
             AddAddress(d, u"MART 2", ref + kMinute);
         },
         [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); }, CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             CAddress* a = m.GetStores().LookupAddress(u"MART");
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->GetAddress(), u"New Market Road");
             EXPECT_NE(m.GetStores().LookupAddress(u"MART 2"), nullptr);
         }},
        {"a weighing never edited since it was made, corrected on one side while the other records a "
         "treatment",
         [](CSheepDoc& d) {
             LambedEwe(d);
             CSheep* lamb = d.FindSheep(u"L1");
             for (int i = 0; i < lamb->GetEventCount(); ++i)
                 if (CRefPtr<CEvent> e = lamb->GetEventAt(i); e->GetCode() == EVENT_WEIGHED)
                     e->SetEdited(COleDateTime::Null());
         },
         [](CSheepDoc& d, double ref) {
             EditEvent(d, u"L1", EVENT_WEIGHED, u"weighed again", ref + kMinute);
         },
         [](CSheepDoc& d, double ref) { NewEvent(d, u"L1", 20, ref + 2 * kMinute, u"dosed"); },
         CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             EXPECT_EQ(EventTexts(m, u"L1"),
                       (std::vector<WString>{u"born", u"dosed", u"tagged", u"weighed again"}));
         }},
        {"an old file's weighing and lambing corrected on one side while the other renames the ewe",
         OldFileEwe,
         [](CSheepDoc& d, double ref) {
             EditEvent(d, u"E1", EVENT_WEIGHED, u"57.5", ref + kMinute);
             EditLamb(d, u"LAMB2", ref + kMinute);
         },
         [](CSheepDoc& d, double ref) { Rename(d, u"E1", u"Eve", ref + 2 * kMinute); },
         CReplicaHost::reconciled,
         [](const CSheepDoc& m, const CSheepDoc&) {
             EXPECT_EQ(EventTexts(m, u"E1"), (std::vector<WString>{u"57.5"}));
             EXPECT_EQ(Lambs(m), (std::vector<WString>{u"LAMB2"}));
             EXPECT_EQ(NameOf(m, u"E1"), u"Eve");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CBriefcase b(k.base);
        const double ref = b.Reference();
        b.Change(b.replica, k.mine);
        b.Change(b.original, k.theirs);
        CSyncRecord record(b.stick);
        std::string error;
        ASSERT_TRUE(record.Load(error)) << error;
        ASSERT_EQ(record.pairs.size(), 1u);
        EXPECT_EQ(b.host.UpdatePair(record, record.pairs[0]), k.outcome) << b.Problems();
        record.Save();
        EXPECT_EQ(b.Problems(), "");

        auto mine = ReadFlock(b.replica), theirs = ReadFlock(b.original);
        k.check(*mine, *theirs);
        k.check(*theirs, *mine);
        EXPECT_EQ(Tattoos(*mine), Tattoos(*theirs));
        if (k.outcome == CReplicaHost::reconciled) {
            EXPECT_GE(mine->GetFile().m_date.m_dt, ref);
            EXPECT_EQ(mine->GetFile().m_date.m_dt, theirs->GetFile().m_date.m_dt);
        }
        const auto mineBytes = FileBytes(b.replica), theirBytes = FileBytes(b.original);
        EXPECT_TRUE(b.Update()) << b.Problems();
        EXPECT_EQ(FileBytes(b.replica), mineBytes);
        EXPECT_EQ(FileBytes(b.original), theirBytes);
    }
}

TEST(ReplicaHost, ConflictStopsOrIsLeftInEachCopy) {
    auto conflict = [](CBriefcase& b) {
        b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
        b.Change(b.original, [](CSheepDoc& d, double ref) {
            Rename(d, u"A1", u"Amy", ref + 2 * kMinute);
            AddAnimal(d, u"THEIRS", ref + kMinute);
        });
    };
    {
        CBriefcase b(Base);
        conflict(b);
        const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
        EXPECT_FALSE(b.Update());
        EXPECT_EQ(FileBytes(b.replica), mine);
        EXPECT_EQ(FileBytes(b.original), theirs);
        ASSERT_EQ(b.ui.problems.size(), 1u);
        EXPECT_NE(b.ui.problems[0].find("need your decision"), std::string::npos);
        // Still both changed: the next update asks again.
        EXPECT_FALSE(b.Update());
    }
    {
        CBriefcase b(Base, IReconcileOwner::acceptAssessed);
        conflict(b);
        EXPECT_FALSE(b.Update());
        ASSERT_EQ(b.ui.problems.size(), 1u);
        EXPECT_NE(b.ui.problems[0].find("undecided"), std::string::npos);
        auto mine = ReadFlock(b.replica), theirs = ReadFlock(b.original);
        EXPECT_EQ(NameOf(*mine, u"A1"), u"Ada");
        EXPECT_EQ(NameOf(*theirs, u"A1"), u"Amy");
        EXPECT_NE(mine->FindSheep(u"THEIRS"), nullptr);
    }
}

// Differences skipped in the dialog or left undecided headless are not forgotten: the pair is not in
// step, and each later update offers them again until the farmer decides; then it is in step. What
// crossed in the update that left them is no change made since: edited on one copy before the next
// update, it goes across as one record.
TEST(ReplicaHost, ADifferenceLeftUndecidedIsOfferedAgainUntilDecided) {
    for (bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "--accept-assessed" : "Skip in the dialog");
        CConflictingEdits b(headless ? IReconcileOwner::acceptAssessed : IReconcileOwner::decideInDialogs);
        MadeADayAgo(b);
        // A2 renamed on both copies in the same second, before the update: only what the copies hold
        // tells them apart, then and after the update.
        for (const std::string& path : {b.replica, b.original})
            b.Change(path, [](CSheepDoc& d, double ref) {
                d.FindSheep(u"A2")->SetEdited(COleDateTime(ref + kMinute));
            });
        b.Change(b.original,
                 [](CSheepDoc& d, double ref) { AddAnimal(d, u"THEIRS", ref + kMinute, u"Theo"); });
        b.Change(b.replica, [](CSheepDoc& d, double ref) {
            AddAnimal(d, u"MINE", ref + kMinute);
            NewEvent(d, u"MINE", EVENT_WEIGHED, ref + kMinute, u"55.0");
        });
        // Every undecided row gets the choice; the undecided rows offered are counted per dialog.
        LONG choice = STATE_UP_TO_DATE;
        std::vector<int> offered;
        b.ui.mergeDialog = [&](IMergeList& list) {
            int undecided = 0;
            for (int row = 0; row < list.GetCount(); ++row)
                if (list.GetState(row) == STATE_UNDECIDED) {
                    ++undecided;
                    list.Choose(row, choice);
                }
            offered.push_back(undecided);
            return IDOK;
        };
        auto judge = [&] {
            CSyncRecord record(b.stick);
            std::string error;
            EXPECT_TRUE(record.Load(error));
            return CReplicaHost::JudgePair(record, record.pairs.at(0), error);
        };
        auto names = [](const std::string& path) {
            auto doc = ReadFlock(path);
            return std::vector<WString>{NameOf(*doc, u"A1"), NameOf(*doc, u"A2")};
        };
        for (int update = 0; update < 2; ++update) {
            SCOPED_TRACE(update ? "the next update" : "the first update");
            b.ui.infos.clear();
            b.ui.problems.clear();
            EXPECT_FALSE(b.Update());
            ASSERT_EQ(b.ui.problems.size(), 1u);
            EXPECT_NE(b.ui.problems[0].find("left undecided"), std::string::npos) << b.ui.problems[0];
            EXPECT_EQ(b.ui.infos, std::vector<std::string>());
            EXPECT_EQ(names(b.replica), (std::vector<WString>{u"Ada", u"Bel"}));
            EXPECT_EQ(names(b.original), (std::vector<WString>{u"Amy", u"Bo"}));
            EXPECT_NE(ReadFlock(b.replica)->FindSheep(u"THEIRS"), nullptr);
            EXPECT_EQ(judge(), CReplicaHost::undecidedLeft);
            if (!headless) EXPECT_EQ(offered.back(), 2);
            // The edits made between the updates have gone across, each as one record.
            const char16_t* name = update ? u"Tess" : u"Theo";
            const std::vector<WString> weighings = {update ? u"57.5" : u"55.0"};
            for (const std::string& path : {b.replica, b.original}) {
                EXPECT_EQ(NameOf(*ReadFlock(path), u"THEIRS"), name) << path;
                EXPECT_EQ(EventTexts(*ReadFlock(path), u"MINE"), weighings) << path;
            }
            if (update) continue;
            // Each copy edits a record the other gave it in this update.
            b.Change(b.original, [](CSheepDoc& d, double ref) {
                EditEvent(d, u"MINE", EVENT_WEIGHED, u"57.5", ref + kMinute);
            });
            b.Change(b.replica,
                     [](CSheepDoc& d, double ref) { Rename(d, u"THEIRS", u"Tess", ref + kMinute); });
        }

        // Decided: the briefcase's names, then in step.
        b.ui.decisions = IReconcileOwner::decideInDialogs;
        choice = STATE_OVERWRITE_THERE;
        b.ui.problems.clear();
        EXPECT_TRUE(b.Update()) << b.Problems();
        EXPECT_EQ(offered.back(), 2);
        for (const std::string& path : {b.replica, b.original})
            EXPECT_EQ(names(path), (std::vector<WString>{u"Ada", u"Bel"})) << path;
        const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
        const size_t dialogs = offered.size();
        b.ui.infos.clear();
        EXPECT_TRUE(b.Update());
        ASSERT_EQ(b.ui.infos.size(), 1u);
        EXPECT_NE(b.ui.infos[0].find("are in step"), std::string::npos) << b.ui.infos[0];
        EXPECT_EQ(offered.size(), dialogs);
        EXPECT_EQ(FileBytes(b.replica), mine);
        EXPECT_EQ(FileBytes(b.original), theirs);
        EXPECT_EQ(judge(), CReplicaHost::inStep);
    }
}

// Stamps are partly local time and partly UTC while the reference is local: east of Greenwich a UTC
// stamp runs behind, so one shortly before the reference may be an edit made after it; west of it a
// UTC stamp runs ahead, and no stamp before the reference is taken for a later one.
TEST(ReplicaHost, StampsShortlyBeforeTheLastUpdateCountAsLaterOnlyEastOfGreenwich) {
    struct Zone {
        const char* tz;
        bool east;
    } zones[] = {{"UTC0", false}, {"<-07>7", false}, {"<+05>-5", true}};
    struct Case {
        const char* what;
        Edit mine, theirs;
        // East of Greenwich, and elsewhere.
        CReplicaHost::Outcome east, elsewhere;
        const char16_t* name;  // A1's name in both copies once reconciled
    } cases[] = {
        {"an edit the last update crossed, made an hour before it, edited again on the stick",
         [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); },
         [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Amy", ref - 60 * kMinute); },
         CReplicaHost::stopped, CReplicaHost::reconciled, u"Ada"},
        {"a UTC stamp half an hour behind the reference, the other copy adding an animal",
         [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref - 30 * kMinute); },
         [](CSheepDoc& d, double ref) { AddAnimal(d, u"THEIRS", ref + kMinute); }, CReplicaHost::reconciled,
         CReplicaHost::stopped, u"Ada"},
    };
    const char* const old = std::getenv("TZ");
    const std::string was = old ? old : "";
    for (const Zone& zone : zones) {
        setenv("TZ", zone.tz, 1);
        tzset();
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << zone.tz << ": " << k.what);
            CBriefcase b(Base);
            b.Change(b.replica, k.mine);
            b.Change(b.original, k.theirs);
            const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
            CSyncRecord record(b.stick);
            std::string error;
            ASSERT_TRUE(record.Load(error)) << error;
            const CReplicaHost::Outcome expected = zone.east ? k.east : k.elsewhere;
            EXPECT_EQ(b.host.UpdatePair(record, record.pairs[0]), expected) << b.Problems();
            if (expected == CReplicaHost::stopped) {
                // A question, and nothing written meanwhile.
                EXPECT_EQ(FileBytes(b.replica), mine);
                EXPECT_EQ(FileBytes(b.original), theirs);
                continue;
            }
            for (const std::string& path : {b.replica, b.original})
                EXPECT_EQ(NameOf(*ReadFlock(path), u"A1"), k.name) << path;
        }
    }
    if (old)
        setenv("TZ", was.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A difference left undecided (a name, a weighing) is no less so when the animal holding it is
// edited again: an event or a lambing record added, or another field edited, on either copy. The
// animal is merged piece by piece: the new edit goes across, the difference stays as each copy has
// it and is offered again (never as an Overwrite of the animal), until the farmer decides it.
TEST(ReplicaHost, AnEditOfTheAnimalHoldingAnUndecidedDifferenceDecidesNothing) {
    // The weighing made with the flock, whatever was added since.
    auto firstWeighing = [](const CSheepDoc& d) {
        const CSheep* s = d.FindSheep(u"A1");
        for (int i = 0; i < s->GetEventCount(); ++i)
            if (CRefPtr<CEvent> e = s->GetEventAt(i); e->GetCreated().m_dt == kBefore) return e->GetParameter(0);
        return WString(u"<none>");
    };
    struct Difference {
        const char* what;
        Edit mine, theirs;
        std::function<WString(const CSheepDoc&)> value;
        const char16_t *mineValue, *theirValue;
    } differences[] = {
        {"a name", [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); },
         [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Amy", ref + 2 * kMinute); },
         [](const CSheepDoc& d) { return NameOf(d, u"A1"); }, u"Ada", u"Amy"},
        {"a weighing",
         [](CSheepDoc& d, double ref) { EditEvent(d, u"A1", EVENT_WEIGHED, u"51.0", ref + kMinute); },
         [](CSheepDoc& d, double ref) { EditEvent(d, u"A1", EVENT_WEIGHED, u"52.0", ref + 2 * kMinute); },
         firstWeighing, u"51.0", u"52.0"},
    };
    struct Kind {
        const char* what;
        Edit edit;
        std::function<bool(const CSheepDoc&)> holds;  // whether a copy holds the edit
    } kinds[] = {
        {"an event added",
         [](CSheepDoc& d, double ref) { NewEvent(d, u"A1", EVENT_WEIGHED, ref + kMinute, u"61.0"); },
         [](const CSheepDoc& d) {
             const std::vector<WString> texts = EventTexts(d, u"A1");
             return std::find(texts.begin(), texts.end(), u"61.0") != texts.end();
         }},
        {"another field edited",
         [](CSheepDoc& d, double ref) {
             CSheep* s = d.FindSheep(u"A1");
             const WString text = u"lame";
             s->SetFieldValue(SF_COMMENTS, &text);
             s->SetEdited(COleDateTime(ref + kMinute));
         },
         [](const CSheepDoc& d) { return d.FindSheep(u"A1")->GetFieldText(SF_COMMENTS) == u"lame"; }},
        {"a record of another kind added",
         [](CSheepDoc& d, double ref) { AddTuppedLambing(*d.FindSheep(u"A1"), ref + kMinute); },
         [](const CSheepDoc& d) { return d.FindSheep(u"A1")->GetLambingCount() == 1; }},
    };
    const auto base = [](CSheepDoc& d) {
        Base(d);
        AddEvent(*d.FindSheep(u"A1"), EVENT_WEIGHED, kBefore, kBefore, u"50.0");
    };
    for (const Difference& difference : differences)
        for (const Kind& kind : kinds)
            for (bool onStick : {false, true})
                for (bool headless : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << difference.what << " left, then " << kind.what << " on "
                                 << (onStick ? "the stick" : "the original")
                                 << (headless ? ", --accept-assessed" : ", in the window"));
                    CBriefcase b(base,
                                 headless ? IReconcileOwner::acceptAssessed : IReconcileOwner::decideInDialogs);
                    MadeADayAgo(b);
                    b.Change(b.replica, difference.mine);
                    b.Change(b.original, difference.theirs);
                    // In the window every undecided row is skipped, and what each row was offered as
                    // is noted.
                    std::vector<LONG> offered;
                    b.ui.mergeDialog = [&](IMergeList& list) {
                        for (int row = 0; row < list.GetCount(); ++row) {
                            offered.push_back(list.GetState(row));
                            if (list.GetState(row) == STATE_UNDECIDED) list.Choose(row, STATE_UP_TO_DATE);
                        }
                        return IDOK;
                    };
                    auto bothKept = [&] {
                        EXPECT_EQ(difference.value(*ReadFlock(b.replica)), difference.mineValue);
                        EXPECT_EQ(difference.value(*ReadFlock(b.original)), difference.theirValue);
                    };
                    auto leftUndecided = [&] {
                        b.ui.infos.clear();
                        b.ui.problems.clear();
                        EXPECT_FALSE(b.Update());
                        EXPECT_EQ(b.ui.infos, std::vector<std::string>());
                        ASSERT_EQ(b.ui.problems.size(), 1u);
                        EXPECT_NE(b.ui.problems[0].find("left undecided"), std::string::npos) << b.ui.problems[0];
                        bothKept();
                        CSyncRecord record(b.stick);
                        std::string error;
                        ASSERT_TRUE(record.Load(error));
                        EXPECT_EQ(CReplicaHost::JudgePair(record, record.pairs.at(0), error),
                                  CReplicaHost::undecidedLeft);
                    };
                    leftUndecided();
                    const std::string& edited = onStick ? b.replica : b.original;
                    const std::string& other = onStick ? b.original : b.replica;
                    b.Change(edited, kind.edit);

                    // Nobody to decide: nothing written.
                    const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
                    b.ui.decisions = IReconcileOwner::stopWhenUndecided;
                    b.ui.problems.clear();
                    EXPECT_FALSE(b.Update());
                    EXPECT_TRUE(FileBytes(b.replica) == mine);
                    EXPECT_TRUE(FileBytes(b.original) == theirs);

                    b.ui.decisions = headless ? IReconcileOwner::acceptAssessed : IReconcileOwner::decideInDialogs;
                    offered.clear();
                    leftUndecided();
                    if (headless) {
                        // The edit went across; the difference is still open, update after update.
                        EXPECT_TRUE(kind.holds(*ReadFlock(other)));
                        leftUndecided();
                        EXPECT_TRUE(kind.holds(*ReadFlock(other)));
                    } else {
                        EXPECT_EQ(offered, std::vector<LONG>{STATE_UNDECIDED});
                    }
                    EXPECT_TRUE(kind.holds(*ReadFlock(edited)));

                    // Decided in the window, at last: the stick's animal, which holds the edit where it
                    // went across or was made there.
                    b.ui.decisions = IReconcileOwner::decideInDialogs;
                    b.ui.problems.clear();
                    bool decided = false;
                    b.ui.mergeDialog = [&](IMergeList& list) {
                        for (int row = 0; row < list.GetCount(); ++row)
                            if (list.GetState(row) == STATE_UNDECIDED) {
                                list.Choose(row, STATE_OVERWRITE_THERE);
                                decided = true;
                            }
                        return IDOK;
                    };
                    EXPECT_TRUE(b.Update()) << b.Problems();
                    EXPECT_TRUE(decided);
                    for (const std::string& path : {b.replica, b.original}) {
                        EXPECT_EQ(difference.value(*ReadFlock(path)), difference.mineValue) << path;
                        if (headless || onStick) EXPECT_TRUE(kind.holds(*ReadFlock(path))) << path;
                    }
                }
}

// Another update holds the user's record of pairs: the update waits a while for it, then says it is
// busy; the copies are in step all the same, and the next update records them.
TEST(ReplicaHost, TheUsersRecordBusyWithAnotherUpdateIsSaidToBe) {
    CBriefcase b(Base);
    b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
    {
        CFileLock other;
        ASSERT_EQ(other.Lock(CKnownPairs::Path()), CFileLock::acquired);
        EXPECT_TRUE(b.Update()) << b.Problems();
    }
    ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
    EXPECT_NE(b.ui.problems[0].find("is busy: another update is using it."), std::string::npos)
        << b.ui.problems[0];
    EXPECT_EQ(NameOf(*ReadFlock(b.original), u"A1"), u"Ada");
    b.ui.problems.clear();
    const auto known = FileBytes(CKnownPairs::Path());
    EXPECT_TRUE(b.Update()) << b.Problems();
    EXPECT_NE(FileBytes(CKnownPairs::Path()), known);
    EXPECT_EQ(b.Problems(), "");

    // A pair confirmed in the window meanwhile is refused as busy, and stays unknown.
    std::filesystem::remove(CKnownPairs::Path());
    CSyncRecord record(b.stick);
    std::string error;
    ASSERT_TRUE(record.Load(error)) << error;
    {
        CFileLock other;
        ASSERT_EQ(other.Lock(CKnownPairs::Path()), CFileLock::acquired);
        EXPECT_FALSE(b.host.ConfirmPair(record, record.pairs.at(0)));
    }
    ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
    EXPECT_NE(b.ui.problems[0].find("is busy: another update is using it."), std::string::npos)
        << b.ui.problems[0];
    EXPECT_EQ(CReplicaHost::JudgePair(record, record.pairs.at(0), error), CReplicaHost::unknownPair);
}

TEST(ReplicaHost, MakingAReplica) {
    CBriefcase b(Base);
    auto replica = ReadFlock(b.replica);
    EXPECT_EQ(Tattoos(*replica), (std::vector<WString>{u"A1", u"A2"}));
    EXPECT_GT(replica->GetFile().m_date.m_dt, kReference);  // stamped as a replica
    EXPECT_EQ(ReadFlock(b.original)->GetFile().m_date.m_dt, kReference);
    EXPECT_TRUE(b.Update());

    // Refusals leave no file behind and change no record.
    const auto record = FileBytes(b.stick + "/" + CSyncRecord::kFileName);
    EXPECT_FALSE(b.host.MakeReplica(b.original, b.replica));  // taken
    std::filesystem::create_directories(b.dir.Path("other"));
    const std::string notAFlock = b.dir.Path("notes.txt");
    std::ofstream(notAFlock) << "not a flock";
    EXPECT_FALSE(b.host.MakeReplica(notAFlock, b.stick + "/notes.cvl"));
    EXPECT_FALSE(std::filesystem::exists(b.stick + "/notes.cvl"));
    EXPECT_FALSE(b.host.MakeReplica(b.dir.Path("missing.cvl"), b.stick + "/missing.cvl"));
    EXPECT_FALSE(std::filesystem::exists(b.stick + "/missing.cvl"));
    EXPECT_EQ(FileBytes(b.stick + "/" + CSyncRecord::kFileName), record);
    EXPECT_EQ(b.ui.problems.size(), 3u);
}

TEST(ReplicaHost, ACopyOpenInTheProgramIsNotTouched) {
    for (bool lockReplica : {false, true}) {
        CBriefcase b(Base);
        b.Change(b.replica, [](CSheepDoc& d, double ref) { AddAnimal(d, u"MINE", ref + kMinute); });
        b.Change(b.original, [](CSheepDoc& d, double ref) { AddAnimal(d, u"THEIRS", ref + kMinute); });
        const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
        {
            CFileLock lock;
            ASSERT_EQ(lock.Lock(lockReplica ? b.replica : b.original), CFileLock::acquired);
            EXPECT_FALSE(b.Update());
        }
        EXPECT_EQ(FileBytes(b.replica), mine);
        EXPECT_EQ(FileBytes(b.original), theirs);
        ASSERT_EQ(b.ui.problems.size(), 1u);
        EXPECT_NE(b.ui.problems[0].find("Access Denied"), std::string::npos);
        EXPECT_TRUE(b.Update()) << b.Problems();  // once the program lets go
        EXPECT_EQ(Tattoos(*ReadFlock(b.original)), (std::vector<WString>{u"A1", u"A2", u"MINE", u"THEIRS"}));
    }
}

TEST(ReplicaHost, MissingCopiesAndDamagedRecordsAreReported) {
    {
        CBriefcase b(Base);
        std::filesystem::remove(b.original);
        const auto replica = FileBytes(b.replica);
        EXPECT_FALSE(b.Update());
        ASSERT_EQ(b.ui.problems.size(), 1u);
        EXPECT_NE(b.ui.problems[0].find("missing"), std::string::npos);
        EXPECT_EQ(FileBytes(b.replica), replica);
    }
    {
        CBriefcase b(Base);
        const std::string path = b.stick + "/" + CSyncRecord::kFileName;
        std::ofstream(path, std::ios::app) << "garbage line\n";
        const auto record = FileBytes(path);
        EXPECT_FALSE(b.Update());
        EXPECT_EQ(FileBytes(path), record);
        ASSERT_EQ(b.ui.problems.size(), 1u);
        EXPECT_NE(b.ui.problems[0].find("damaged"), std::string::npos);
    }
}

// What the window lists for a pair before an update: judged like the update judges it, nothing written.
TEST(ReplicaHost, ThePairsStateBeforeAnUpdate) {
    using S = CReplicaHost;
    const Edit renameA1 = [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); };
    struct Case {
        const char* what;
        Edit mine, theirs;
        bool removeOriginal;
        CReplicaHost::PairState state;
    } cases[] = {
        {"neither changed", {}, {}, false, S::inStep},
        {"the briefcase copy changed", renameA1, {}, false, S::replicaChanged},
        {"the file changed", {}, renameA1, false, S::originalChanged},
        {"both changed", renameA1, [](CSheepDoc& d, double ref) { Rename(d, u"A2", u"Bo", ref + kMinute); },
         false, S::bothChanged},
        {"the file is gone", {}, {}, true, S::copyMissing},
    };
    for (const Case& k : cases) {
        CBriefcase b(Base);
        b.Change(b.replica, k.mine);
        b.Change(b.original, k.theirs);
        if (k.removeOriginal) std::filesystem::remove(b.original);
        const auto mine = FileBytes(b.replica);
        CSyncRecord record(b.stick);
        std::string error;
        ASSERT_TRUE(record.Load(error));
        ASSERT_EQ(record.pairs.size(), 1u);
        EXPECT_EQ(CReplicaHost::JudgePair(record, record.pairs[0], error), k.state) << k.what;
        EXPECT_EQ(error.empty(), k.state != S::copyMissing) << k.what << ": " << error;
        EXPECT_EQ(FileBytes(b.replica), mine) << k.what;
    }
}

// The update dies at each system call of its saves in turn (the process ends there, as in a power
// cut), the copies' and the user's record's among them: every file is then the old one or a whole
// new one, and the next update brings both in step. A difference the merge left undecided is still
// in each copy after it, and the pair's date is the one the copies carry, so that an edit made after
// it is no conflict: neither one made before the next update (to what the dead update gave a copy)
// nor one made after it.
TEST(ReplicaHost, ACrashAtAnyPointLeavesNoTornCopy) {
    const std::vector<WString> merged = {u"A1", u"A2", u"MINE", u"THEIRS"};
    struct Case {
        const char* what;
        UINT decisions;
        Edit mine, theirs;
        std::vector<WString> tattoos;
        const char16_t* cameAcross;  // an animal the update gave the other copy
        std::string CBriefcase::*cameTo;  // that copy
    } cases[] = {
        {"the replica changed alone",
         IReconcileOwner::stopWhenUndecided,
         [](CSheepDoc& d, double ref) { AddAnimal(d, u"MINE", ref + kMinute, u"Min"); },
         nullptr,
         {u"A1", u"A2", u"MINE"},
         u"MINE",
         &CBriefcase::original},
        {"every change decided", IReconcileOwner::stopWhenUndecided,
         [](CSheepDoc& d, double ref) { AddAnimal(d, u"MINE", ref + kMinute, u"Min"); },
         [](CSheepDoc& d, double ref) { AddAnimal(d, u"THEIRS", ref + kMinute, u"Theo"); }, merged, u"THEIRS",
         &CBriefcase::replica},
        {"a name left undecided", IReconcileOwner::acceptAssessed,
         [](CSheepDoc& d, double ref) {
             AddAnimal(d, u"MINE", ref + kMinute, u"Min");
             Rename(d, u"A1", u"Ada", ref + kMinute);
         },
         [](CSheepDoc& d, double ref) {
             AddAnimal(d, u"THEIRS", ref + kMinute, u"Theo");
             Rename(d, u"A1", u"Amy", ref + 2 * kMinute);
         },
         merged, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        const bool undecided = k.decisions == IReconcileOwner::acceptAssessed;
        bool ranThrough = false;
        for (int crashAt = 0; !ranThrough && crashAt < 200; ++crashAt) {
            SCOPED_TRACE(testing::Message() << k.what << ", crash at call " << crashAt);
            CBriefcase b(Base, k.decisions);
            MadeADayAgo(b);
            b.Change(b.replica, k.mine);
            b.Change(b.original, k.theirs);
            const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
            const int code = UpdateDyingAt(b, crashAt, k.decisions);
            ASSERT_GE(code, 0);
            ranThrough = code != 77;
            if (ranThrough) {
                EXPECT_EQ(code, undecided ? 1 : 0);
            }
            for (auto [path, before] : {std::pair{&b.replica, &mine}, {&b.original, &theirs}}) {
                if (FileBytes(*path) == *before) continue;
                EXPECT_EQ(Tattoos(*ReadFlock(*path)), k.tattoos) << *path;
            }
            // Where the dead update gave the animal across, the copy it came to edits it before the
            // next update.
            const bool editedBefore = k.cameAcross && ReadFlock(b.*k.cameTo)->FindSheep(k.cameAcross);
            // A minute after the date the update wrote into that copy.
            if (editedBefore)
                b.Change(b.*k.cameTo, [&](CSheepDoc& d, double) {
                    Rename(d, k.cameAcross, u"Tara", d.GetFile().m_date.m_dt + kMinute);
                });
            for (int again = 0; again < 2; ++again) {
                EXPECT_EQ(b.Update(), !undecided) << b.Problems();
                EXPECT_EQ(Tattoos(*ReadFlock(b.replica)), k.tattoos);
                EXPECT_EQ(Tattoos(*ReadFlock(b.original)), k.tattoos);
            }
            if (editedBefore)
                for (const std::string& path : {b.replica, b.original})
                    EXPECT_EQ(NameOf(*ReadFlock(path), k.cameAcross), u"Tara") << path;
            if (undecided) {
                EXPECT_EQ(NameOf(*ReadFlock(b.replica), u"A1"), u"Ada");
                EXPECT_EQ(NameOf(*ReadFlock(b.original), u"A1"), u"Amy");
                continue;
            }
            // Each copy edits an animal: the replica one the update gave the other copy, and the edit
            // goes across.
            b.Change(b.replica,
                     [&](CSheepDoc& d, double ref) { Rename(d, k.cameAcross, u"Tess", ref + kMinute); });
            b.Change(b.original, [](CSheepDoc& d, double ref) { Rename(d, u"A2", u"Bel", ref + kMinute); });
            EXPECT_TRUE(b.Update()) << b.Problems();
            for (const std::string& path : {b.replica, b.original}) {
                EXPECT_EQ(NameOf(*ReadFlock(path), k.cameAcross), u"Tess") << path;
                EXPECT_EQ(NameOf(*ReadFlock(path), u"A2"), u"Bel") << path;
            }
        }
        EXPECT_TRUE(ranThrough) << k.what;
    }
}

// An update copying the one changed copy over the other dies at each system call in turn. Once it
// has written either copy, the copy that was to take the change edits the same animal (another of
// its fields): the next update takes that edit for the only change since, as it would have after
// an update that ran through, and asks nothing.
TEST(ReplicaHost, ACopyStoppedHalfWayLeavesNoQuestionForTheOtherCopysEdit) {
    for (bool stickChanged : {true, false}) {
        bool ranThrough = false;
        for (int crashAt = 0; !ranThrough && crashAt < 200; ++crashAt) {
            SCOPED_TRACE(testing::Message() << (stickChanged ? "the stick" : "the original")
                                            << " changed alone, stopped at call " << crashAt);
            CBriefcase b(Base);
            MadeADayAgo(b);
            const std::string& changed = stickChanged ? b.replica : b.original;
            const std::string& other = stickChanged ? b.original : b.replica;
            b.Change(changed, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
            const auto before = FileBytes(other), changedBefore = FileBytes(changed);
            const int code = UpdateDyingAt(b, crashAt, IReconcileOwner::stopWhenUndecided);
            ASSERT_GE(code, 0);
            ranThrough = code != 77;
            if (ranThrough) EXPECT_EQ(code, 0);
            // Stopped before either copy was written, the update might as well not have run.
            if (FileBytes(other) == before && FileBytes(changed) == changedBefore) continue;
            b.Change(other, [](CSheepDoc& d, double) {
                CSheep* s = d.FindSheep(u"A1");
                const WString text = u"lame";
                s->SetFieldValue(SF_COMMENTS, &text);
                s->SetEdited(COleDateTime(d.GetFile().m_date.m_dt + kMinute));
            });
            b.ui.problems.clear();
            b.ui.boxes.clear();
            EXPECT_TRUE(b.Update()) << b.Problems();
            for (const std::string& path : {b.replica, b.original}) {
                const auto doc = ReadFlock(path);
                EXPECT_EQ(NameOf(*doc, u"A1"), u"Ada") << path;
                EXPECT_EQ(doc->FindSheep(u"A1")->GetFieldText(SF_COMMENTS), u"lame") << path;
            }
            // In step after it.
            b.ui.infos.clear();
            EXPECT_TRUE(b.Update()) << b.Problems();
            ASSERT_EQ(b.ui.infos.size(), 1u);
            EXPECT_NE(b.ui.infos[0].find("are in step"), std::string::npos) << b.ui.infos[0];
        }
        EXPECT_TRUE(ranThrough);
    }
}

// A breed whose plug-in is not registered, or cannot be loaded, does not stop a merge.
TEST(ReplicaHost, ABreedThatCannotBeLoadedDoesNotStopTheMerge) {
    const std::string broken = std::string(CVL_BINARY_DIR) + "/no-such-breed.so";
    ASSERT_TRUE(
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"Broken Breed", Utf8ToW(broken)));
    for (const char16_t* breed : {u"Broken Breed", u"Unregistered Breed"}) {
        CBriefcase b([breed](CSheepDoc& d) {
            d.SetAttribute(FARM_BREED, breed);
            CSheep* s = AddAnimal(d, u"A1");
            AddEvent(*s, 7, kBefore, kBefore, u"old");
        });
        b.Change(b.replica, [](CSheepDoc& d, double ref) { NewEvent(d, u"A1", 7, ref + kMinute, u"mine"); });
        b.Change(b.original,
                 [](CSheepDoc& d, double ref) { NewEvent(d, u"A1", 8, ref + 2 * kMinute, u"theirs"); });
        EXPECT_TRUE(b.Update()) << b.Problems();
        for (const std::string& path : {b.replica, b.original}) {
            auto doc = ReadFlock(path);
            EXPECT_EQ(doc->GetDocString(FARM_BREED), breed);
            EXPECT_EQ(EventTexts(*doc, u"A1"), (std::vector<WString>{u"mine", u"old", u"theirs"}));
        }
    }
}

// A file's print, read a piece at a time, is the print of its bytes, whatever their number against
// the pieces; a missing file has none and a folder cannot be read.
TEST(ReplicaHost, AFilesPrintIsThePrintOfItsBytes) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cvl_print_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const size_t size : {size_t(0), size_t(1), size_t(1) << 20, (size_t(3) << 20) + 7}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7919 >> 3);
        const std::string path = (dir / "copy.cvl").string();
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
        }
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        CFingerprint print;
        std::string error;
        ASSERT_TRUE(CFingerprint::OfFile(path, print, error)) << error;
        const CFingerprint expected = CFingerprint::OfBytes(bytes, st);
        EXPECT_TRUE(print.SameContent(expected)) << size;
        EXPECT_EQ(print.sha256, expected.sha256) << size;
        EXPECT_EQ(print.mtime, expected.mtime) << size;
    }
    // The digest is SHA-256's own, as records written before hold it.
    const struct stat none {};
    const std::string abc = "abc";
    EXPECT_EQ(CFingerprint::OfBytes({reinterpret_cast<const uint8_t*>(abc.data()), abc.size()}, none).sha256,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(CFingerprint::OfBytes({}, none).sha256,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    CFingerprint print;
    std::string error;
    EXPECT_TRUE(CFingerprint::OfFile((dir / "missing.cvl").string(), print, error));
    EXPECT_FALSE(print.exists);
    EXPECT_FALSE(CFingerprint::OfFile(dir.string(), print, error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(dir);
}

// The merge's reference is the last reconciliation the user's record holds, whatever the stick's
// copy says; after the merge the record holds the date the replica on disk carries. A replica whose
// flock does not read whole is refused with the reconciler's words, and nothing, the record included,
// is written.
TEST(ReplicaHost, TheLastReconciledDateIsTheUsersRecords) {
    CBriefcase b(Base);
    auto recorded = [&] {
        CKnownPairs known;
        std::string error;
        EXPECT_TRUE(known.Load(error)) << error;
        const CSyncPair* pair = known.Find(std::filesystem::canonical(b.original).string(),
                                           std::filesystem::canonical(b.replica).string());
        return pair ? pair->reconciled : -1.0;
    };
    EXPECT_EQ(recorded(), b.Reference());
    b.Change(b.original, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
    b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A2", u"Bel", ref + kMinute); });
    // From the stick's date on, the file's rename would be no change made since: undecided.
    const double stick = b.Reference() + 3;
    b.Change(b.replica, [&](CSheepDoc& d, double) { d.GetFile().m_date = COleDateTime(stick); });
    ASSERT_EQ(b.Reference(), stick);
    EXPECT_TRUE(b.Update()) << b.Problems();
    for (const std::string& path : {b.original, b.replica}) {
        auto doc = ReadFlock(path);
        EXPECT_EQ(NameOf(*doc, u"A1"), u"Ada") << path;
        EXPECT_EQ(NameOf(*doc, u"A2"), u"Bel") << path;
        EXPECT_EQ(doc->GetFile().m_date.m_dt, recorded()) << path;
    }

    b.Change(b.original, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Eve", ref + 2 * kMinute); });
    b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A2", u"Fay", ref + 2 * kMinute); });
    {
        CDataFileStreams file = ReadDataFileStreams(b.replica);
        std::vector<uint8_t>* contents = file.Find("Contents");
        ASSERT_NE(contents, nullptr);
        contents->resize(contents->size() - 20);
        SaveDataFileStreams(b.replica, file);
    }
    const auto mineBytes = FileBytes(b.replica), theirBytes = FileBytes(b.original);
    const auto known = FileBytes(CKnownPairs::Path());
    b.ui.problems.clear();
    EXPECT_FALSE(b.Update());
    EXPECT_EQ(b.ui.boxes,
              (std::vector<std::string>{
                  "Error: The flock in this copy is damaged and cannot be read. Nothing was written."}));
    EXPECT_EQ(
        b.ui.problems,
        (std::vector<std::string>{"Reconciling \"" + b.replica + "\" and \"" + b.original +
                                  "\" failed: a copy could not be opened or read as a flock. Neither copy "
                                  "was written. The next update tries again."}));
    EXPECT_EQ(FileBytes(b.replica), mineBytes);
    EXPECT_EQ(FileBytes(b.original), theirBytes);
    EXPECT_EQ(FileBytes(CKnownPairs::Path()), known);
}
