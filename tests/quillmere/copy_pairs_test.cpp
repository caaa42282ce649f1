// Copy pairs made here: a base flock, its replica, each copy changed apart, then an update with and
// without --accept-assessed. Each copy is read back and its animal compared field by field with
// the base carrying the changes that copy must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "briefcase_support.h"
#include "document/core/data_file.h"
#include "quillmere/flock_reconciler.h"
#include "quillmere/replica_host.h"
#include "quillmere/storage.h"
#include "records/lambing.h"
#include "records/tupping.h"
#include "support/faulty_file_ops.h"

namespace {

constexpr double kMinute = 1.0 / 24 / 60;
constexpr double kSecond = kMinute / 60;

// Every field of the animal that a user can set.
std::vector<unsigned> AllFields() {
    std::vector<unsigned> ids;
    for (unsigned id = SF_EARTAG_NUMBER; id <= SF_NAME; ++id) ids.push_back(id);
    for (unsigned id = SF_COMMENTS; id <= SF_FLAG_LAST; ++id) ids.push_back(id);
    return ids;
}

// A value for a field, other than its default; `which` tells two values apart.
void SetField(CSheep& s, unsigned id, int which, double stamp) {
    const WString text = which == 1 ? u"one" : u"two";
    const COleDateTime date(45000.0 + which);
    const int32_t small = which;
    const double figure = 1.25 * which;
    const uint64_t eid = 900000000000000ull + unsigned(which);
    const int32_t scrapie = which == 1 ? (1 << 3) | 1 : (1 << 3) | 2;
    const int32_t depart = which == 1 ? DEPART_SOLD : DEPART_DIED;
    const int32_t sex = SEX_RAM;
    const void* value = nullptr;
    switch (id) {
        case SF_EARTAG_NUMBER:
        case SF_EARTAG_COLOUR:
        case SF_SIRE:
        case SF_DAM:
        case SF_NAME:
        case SF_COMMENTS:
            value = &text;
            break;
        case SF_DATE_OF_BIRTH:
        case SF_DATE_OF_PURCHASE:
        case SF_DATE_OF_DEPART:
            value = &date;
            break;
        case SF_DEPART_REASON:
            value = &depart;
            break;
        case SF_SEX:
            value = &sex;
            break;
        case SF_ONE_OF:
            value = &small;
            break;
        case SF_ELECTRONIC_ID:
            value = &eid;
            break;
        case SF_GENETIC_SCRAPIE:
            value = &scrapie;
            break;
        default:
            value = id >= SF_FLAG_FIRST ? static_cast<const void*>(&small) : &figure;
            break;
    }
    ASSERT_TRUE(s.SetFieldValue(id, value)) << id;
    s.SetEdited(COleDateTime(stamp));
}

// A field whose default shows as a value (a ewe, a flag that is off): a change of it on one copy
// cannot be told from a change on the other. It has no second value besides its default either.
bool ShowsADefault(unsigned id) {
    return id == SF_SEX || (id >= SF_FLAG_FIRST && id <= SF_FLAG_LAST);
}

void Base(CSheepDoc& d) {
    AddAnimal(d, u"A1");
    AddAnimal(d, u"A2");
}

struct CFieldEdit {
    unsigned id;
    int which;
};

// The base animal with the edits applied, as expected in one copy.
CRefPtr<CSheepDoc> Expected(const std::vector<CFieldEdit>& edits) {
    auto doc = NewFlock();
    Base(*doc);
    for (const CFieldEdit& e : edits) SetField(*doc->FindSheep(u"A1"), e.id, e.which, kAfter);
    return doc;
}

void ExpectSameFields(const CSheepDoc& actual, const CSheepDoc& expected, const char* copy) {
    const CSheep* a = actual.FindSheep(u"A1");
    const CSheep* e = expected.FindSheep(u"A1");
    ASSERT_TRUE(a && e) << copy;
    for (unsigned id : AllFields())
        EXPECT_TRUE(a->GetFieldText(id) == e->GetFieldText(id) && a->CompareField(e, id, true) == 0)
            << copy << ": field " << id << " holds \"" << WToUtf8(a->GetFieldText(id)) << "\", expected \""
            << WToUtf8(e->GetFieldText(id)) << "\"";
}

}  // namespace

// One row per field: changed on the replica while the original changed another field of the same
// animal, then changed differently on both.
TEST(CopyPairs, EveryFieldOfTheAnimal) {
    for (unsigned id : AllFields()) {
        for (bool bothSides : {false, true}) {
            if (bothSides && ShowsADefault(id)) continue;
            for (bool accept : {false, true}) {
                SCOPED_TRACE("field " + std::to_string(id) + (bothSides ? ", both sides" : ", one side") +
                             (accept ? ", --accept-assessed" : ""));
                CBriefcase b(Base,
                             accept ? IReconcileOwner::acceptAssessed : IReconcileOwner::stopWhenUndecided);
                const unsigned other = id == SF_NAME ? SF_COMMENTS : SF_NAME;
                const CFieldEdit mineEdit{id, 1};
                const CFieldEdit theirEdit = bothSides ? CFieldEdit{id, 2} : CFieldEdit{other, 2};
                b.Change(b.replica, [&](CSheepDoc& d, double ref) {
                    SetField(*d.FindSheep(u"A1"), mineEdit.id, mineEdit.which, ref + kMinute);
                });
                b.Change(b.original, [&](CSheepDoc& d, double ref) {
                    SetField(*d.FindSheep(u"A1"), theirEdit.id, theirEdit.which, ref + 2 * kMinute);
                });
                const auto mineBefore = FileBytes(b.replica), theirsBefore = FileBytes(b.original);
                const bool decided = !bothSides && !ShowsADefault(id);
                EXPECT_EQ(b.Update(), decided) << b.Problems();
                auto mine = ReadFlock(b.replica), theirs = ReadFlock(b.original);
                if (decided) {
                    // Each change survives in both copies.
                    auto both = Expected({mineEdit, theirEdit});
                    ExpectSameFields(*mine, *both, "replica");
                    ExpectSameFields(*theirs, *both, "original");
                } else if (!accept) {
                    // Offered for a decision nobody could take: nothing written.
                    EXPECT_EQ(FileBytes(b.replica), mineBefore);
                    EXPECT_EQ(FileBytes(b.original), theirsBefore);
                } else {
                    // What was decided reaches the other copy; the open field stays as each has it.
                    std::vector<CFieldEdit> inMine = {mineEdit}, inTheirs = {theirEdit};
                    if (!bothSides) inMine.push_back(theirEdit);
                    ExpectSameFields(*mine, *Expected(inMine), "replica");
                    ExpectSameFields(*theirs, *Expected(inTheirs), "original");
                }
            }
        }
    }
}

namespace {

void Weigh(CSheepDoc& d, const char16_t* tattoo, double stamp, const char16_t* weight) {
    CSheep* s = d.FindSheep(tattoo);
    ASSERT_NE(s, nullptr);
    AddEvent(*s, EVENT_WEIGHED, stamp, stamp, weight);
    s->SetEdited(COleDateTime(stamp));
}

// The base with records made before the pair was: a ewe weighed and tupped, and a ram's tupping.
void BaseWithRecords(CSheepDoc& d) {
    Base(d);
    CSheep* ewe = AddAnimal(d, u"E1");
    AddEvent(*ewe, EVENT_WEIGHED, kBefore, kBefore, u"50 kg");
    AddTuppedLambing(*ewe, kBefore);
    CSheep* ram = AddAnimal(d, u"R1");
    auto tupping = MakeRef<CRamLambingData>();
    tupping->StoreDateIn(COleDateTime(kBefore));
    tupping->SetCreated(COleDateTime(kBefore));
    tupping->SetEdited(COleDateTime(kBefore));
    ram->AddTuppingRecord(tupping);
    ram->SetEdited(COleDateTime(kBefore));
}

void EditWeighing(CSheepDoc& d, const char16_t* weight, double stamp) {
    CSheep* ewe = d.FindSheep(u"E1");
    ASSERT_TRUE(ewe && ewe->GetEventCount() == 1);
    ewe->GetEventAt(0)->SetParameters({weight});
    ewe->GetEventAt(0)->SetEdited(COleDateTime(stamp));
    ewe->SetEdited(COleDateTime(stamp));
}

void EditLambing(CSheepDoc& d, const char16_t* lamb, double stamp) {
    CSheep* ewe = d.FindSheep(u"E1");
    ASSERT_TRUE(ewe && ewe->GetLambingCount() == 1);
    CEweLambingData* lambing = ewe->GetLambingAt(0);
    lambing->StoreMethod(LAMBING_NORMAL);
    lambing->StoreDate(COleDateTime(stamp));
    lambing->AddLamb(MakeRef<CLambData>(WString(lamb)));
    lambing->SetEdited(COleDateTime(stamp));
    ewe->SetEdited(COleDateTime(stamp));
}

void EditTupping(CSheepDoc& d, double dateIn, double stamp) {
    CSheep* ram = d.FindSheep(u"R1");
    ASSERT_TRUE(ram && ram->GetTuppingCount() == 1);
    ram->GetTuppingAt(0)->StoreDateIn(COleDateTime(dateIn));
    ram->GetTuppingAt(0)->SetEdited(COleDateTime(stamp));
    ram->SetEdited(COleDateTime(stamp));
}

// The ewe's and the ram's records in one copy: her weighings, her lambing records (each as its
// lambs' tattoos) and his tuppings (each as its date in, in whole days).
std::vector<WString> RecordTexts(const CSheepDoc& d) {
    std::vector<WString> texts = EventTexts(d, u"E1");
    if (CSheep* ewe = d.FindSheep(u"E1"))
        for (int i = 0; i < ewe->GetLambingCount(); ++i) {
            WString lambs = u"lambing:";
            for (int k = 0; k < ewe->GetLambingAt(i)->GetLambCount(); ++k)
                lambs += ewe->GetLambingAt(i)->GetLambAt(k)->GetTattoo();
            texts.push_back(lambs);
        }
    if (CSheep* ram = d.FindSheep(u"R1"))
        for (int i = 0; i < ram->GetTuppingCount(); ++i)
            texts.push_back(u"tupping:" +
                            Utf8ToW(std::to_string(long(ram->GetTuppingAt(i)->GetDateIn().m_dt))));
    return texts;
}

}  // namespace

// Records and animals stamped in the same second on both copies are two changes, not one.
TEST(CopyPairs, ChangesOfTheSameSecond) {
    struct Case {
        const char* what;
        Edit mine, theirs;
        bool inStep;  // with --accept-assessed
        std::function<void(const CSheepDoc& mine, const CSheepDoc& theirs)> check;
    };
    const Case cases[] = {
        {"two weighings entered in the same second, one on each copy",
         [](CSheepDoc& d, double ref) { Weigh(d, u"A1", ref + kMinute, u"40 kg"); },
         [](CSheepDoc& d, double ref) { Weigh(d, u"A1", ref + kMinute, u"42 kg"); }, true,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             EXPECT_EQ(EventTexts(m, u"A1"), (std::vector<WString>{u"40 kg", u"42 kg"}));
             EXPECT_EQ(EventTexts(t, u"A1"), (std::vector<WString>{u"40 kg", u"42 kg"}));
         }},
        {"the same weighing on both copies",
         [](CSheepDoc& d, double ref) { Weigh(d, u"A1", ref + kMinute, u"40 kg"); },
         [](CSheepDoc& d, double ref) { Weigh(d, u"A1", ref + kMinute, u"40 kg"); }, true,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             EXPECT_EQ(EventTexts(m, u"A1"), (std::vector<WString>{u"40 kg"}));
             EXPECT_EQ(EventTexts(t, u"A1"), (std::vector<WString>{u"40 kg"}));
         }},
        {"an animal edited in the same second on both copies, in different fields",
         [](CSheepDoc& d, double ref) { SetField(*d.FindSheep(u"A1"), SF_NAME, 1, ref + kMinute); },
         [](CSheepDoc& d, double ref) { SetField(*d.FindSheep(u"A1"), SF_DATE_OF_DEPART, 1, ref + kMinute); },
         true,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             auto both = Expected({{SF_NAME, 1}, {SF_DATE_OF_DEPART, 1}});
             ExpectSameFields(m, *both, "replica");
             ExpectSameFields(t, *both, "original");
         }},
        {"an animal edited in the same second on both copies, in the same field",
         [](CSheepDoc& d, double ref) { SetField(*d.FindSheep(u"A1"), SF_NAME, 1, ref + kMinute); },
         [](CSheepDoc& d, double ref) { SetField(*d.FindSheep(u"A1"), SF_NAME, 2, ref + kMinute); }, false,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             ExpectSameFields(m, *Expected({{SF_NAME, 1}}), "replica");
             ExpectSameFields(t, *Expected({{SF_NAME, 2}}), "original");
         }},
        // One record edited on both copies in the same second: its Created stamp names it in both, so
        // it stays one record, and differing edits are left to the farmer in each copy.
        {"one weighing edited on both copies in the same second, differently",
         [](CSheepDoc& d, double ref) { EditWeighing(d, u"51 kg", ref + kMinute); },
         [](CSheepDoc& d, double ref) { EditWeighing(d, u"53 kg", ref + kMinute); }, false,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             EXPECT_EQ(RecordTexts(m), (std::vector<WString>{u"51 kg", u"lambing:", u"tupping:45990"}));
             EXPECT_EQ(RecordTexts(t), (std::vector<WString>{u"53 kg", u"lambing:", u"tupping:45990"}));
         }},
        {"one weighing edited on both copies in the same second, alike",
         [](CSheepDoc& d, double ref) { EditWeighing(d, u"51 kg", ref + kMinute); },
         [](CSheepDoc& d, double ref) { EditWeighing(d, u"51 kg", ref + kMinute); }, true,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             EXPECT_EQ(RecordTexts(m), (std::vector<WString>{u"51 kg", u"lambing:", u"tupping:45990"}));
             EXPECT_EQ(RecordTexts(t), (std::vector<WString>{u"51 kg", u"lambing:", u"tupping:45990"}));
         }},
        {"one lambing recorded on both copies in the same second, with different lambs",
         [](CSheepDoc& d, double ref) { EditLambing(d, u"LAMB1", ref + kMinute); },
         [](CSheepDoc& d, double ref) { EditLambing(d, u"LAMB2", ref + kMinute); }, false,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             EXPECT_EQ(RecordTexts(m), (std::vector<WString>{u"50 kg", u"lambing:LAMB1", u"tupping:45990"}));
             EXPECT_EQ(RecordTexts(t), (std::vector<WString>{u"50 kg", u"lambing:LAMB2", u"tupping:45990"}));
         }},
        {"one tupping edited on both copies in the same second, differently",
         [](CSheepDoc& d, double ref) { EditTupping(d, 45995, ref + kMinute); },
         [](CSheepDoc& d, double ref) { EditTupping(d, 45996, ref + kMinute); }, false,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             EXPECT_EQ(RecordTexts(m), (std::vector<WString>{u"50 kg", u"lambing:", u"tupping:45995"}));
             EXPECT_EQ(RecordTexts(t), (std::vector<WString>{u"50 kg", u"lambing:", u"tupping:45996"}));
         }},
        {"one weighing edited on one copy while the other records a lambing, in the same second",
         [](CSheepDoc& d, double ref) { EditWeighing(d, u"51 kg", ref + kMinute); },
         [](CSheepDoc& d, double ref) { EditLambing(d, u"LAMB1", ref + kMinute); }, true,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             const std::vector<WString> both = {u"51 kg", u"lambing:LAMB1", u"tupping:45990"};
             EXPECT_EQ(RecordTexts(m), both);
             EXPECT_EQ(RecordTexts(t), both);
         }},
        {"an address edited in the same second on both copies",
         [](CSheepDoc& d, double ref) { AddAddress(d, u"MART", ref + kMinute)->SetAddress(u"Market Road"); },
         [](CSheepDoc& d, double ref) { AddAddress(d, u"MART", ref + kMinute)->SetAddress(u"Mill Lane"); },
         false,
         [](const CSheepDoc& m, const CSheepDoc& t) {
             EXPECT_EQ(m.GetStores().LookupAddress(u"MART")->GetAddress(), u"Market Road");
             EXPECT_EQ(t.GetStores().LookupAddress(u"MART")->GetAddress(), u"Mill Lane");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CBriefcase b(BaseWithRecords, IReconcileOwner::acceptAssessed);
        b.Change(b.replica, k.mine);
        b.Change(b.original, k.theirs);
        EXPECT_EQ(b.Update(), k.inStep) << b.Problems();
        k.check(*ReadFlock(b.replica), *ReadFlock(b.original));
        if (k.inStep)
            EXPECT_EQ(b.ui.problems, std::vector<std::string>());
        else
            EXPECT_NE(b.Problems().find("left undecided"), std::string::npos) << b.Problems();
    }
}

// After a copy that changed alone was copied over the other, both carry this update's date, so the
// next merge tells edits made after it from what both already held.
TEST(CopyPairs, TheOneSidedCopyGivesBothTheBaseline) {
    for (bool replicaFirst : {true, false}) {
        SCOPED_TRACE(replicaFirst ? "the replica changed alone" : "the original changed alone");
        CBriefcase b(Base, IReconcileOwner::acceptAssessed);
        const double made = b.Reference();
        const std::string changed = replicaFirst ? b.replica : b.original;
        b.Change(changed, [](CSheepDoc& d, double ref) { AddAnimal(d, u"NEW", ref + kSecond); });
        const std::vector<uint8_t> before = ReadDataFile(changed, nullptr);
        EXPECT_TRUE(b.Update()) << b.Problems();
        // Of the flock's bytes only the date, its last field, was written over.
        for (const std::string& path : {b.replica, b.original}) {
            const std::vector<uint8_t> after = ReadDataFile(path, nullptr);
            ASSERT_EQ(after.size(), before.size()) << path;
            EXPECT_TRUE(std::equal(before.begin(), before.end() - 12, after.begin())) << path;
        }
        auto mine = ReadFlock(b.replica), theirs = ReadFlock(b.original);
        EXPECT_EQ(mine->GetFile().m_date.m_dt, theirs->GetFile().m_date.m_dt);
        EXPECT_GE(mine->GetFile().m_date.m_dt, made);
        EXPECT_NE(mine->FindSheep(u"NEW"), nullptr);
        EXPECT_NE(theirs->FindSheep(u"NEW"), nullptr);

        // Then each copy changes a different animal: both changes are exchanged.
        b.Change(b.replica, [](CSheepDoc& d, double ref) { Rename(d, u"A1", u"Ada", ref + kMinute); });
        b.Change(b.original, [](CSheepDoc& d, double ref) { Rename(d, u"A2", u"Bel", ref + kMinute); });
        EXPECT_TRUE(b.Update()) << b.Problems();
        for (const std::string& path : {b.replica, b.original}) {
            auto doc = ReadFlock(path);
            EXPECT_EQ(NameOf(*doc, u"A1"), u"Ada") << path;
            EXPECT_EQ(NameOf(*doc, u"A2"), u"Bel") << path;
        }
    }
}

namespace {

// The flock's archive cut short inside a sound data file.
void CutFlockShort(const std::string& path) {
    CDataFileStreams file = ReadDataFileStreams(path);
    std::vector<uint8_t>* contents = file.Find("Contents");
    ASSERT_NE(contents, nullptr);
    contents->resize(contents->size() / 2);
    SaveDataFileStreams(path, file);
}

}  // namespace

// A damaged copy on either side is refused, and neither copy is written.
TEST(CopyPairs, ADamagedCopyIsRefused) {
    for (bool damageReplica : {true, false}) {
        SCOPED_TRACE(damageReplica ? "the replica damaged" : "the original damaged");
        CBriefcase b(Base, IReconcileOwner::acceptAssessed);
        b.Change(b.replica, [](CSheepDoc& d, double ref) { AddAnimal(d, u"MINE", ref + kMinute); });
        b.Change(b.original, [](CSheepDoc& d, double ref) { AddAnimal(d, u"THEIRS", ref + kMinute); });
        const std::string& damaged = damageReplica ? b.replica : b.original;
        CutFlockShort(damaged);
        const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
        EXPECT_FALSE(b.Update());
        EXPECT_EQ(FileBytes(b.replica), mine);
        EXPECT_EQ(FileBytes(b.original), theirs);
        EXPECT_NE(b.Problems().find("damaged"), std::string::npos) << b.Problems();

        // Nor is a damaged flock given a replica: what could be read of it would be all it held.
        if (!damageReplica) {
            const std::string another = b.stick + "/another.cvl";
            EXPECT_FALSE(b.host.MakeReplica(b.original, another));
            EXPECT_FALSE(std::filesystem::exists(another));
            EXPECT_EQ(FileBytes(b.original), theirs);
        }
    }
}

// Flocks of different breeds are not merged.
TEST(CopyPairs, AnotherBreedsFlockIsRefused) {
    CBriefcase b(Base, IReconcileOwner::acceptAssessed);
    b.Change(b.replica, [](CSheepDoc& d, double ref) { AddAnimal(d, u"MINE", ref + kMinute); });
    b.Change(b.original, [](CSheepDoc& d, double ref) {
        d.SetAttribute(FARM_BREED, u"Another Breed");
        AddAnimal(d, u"THEIRS", ref + kMinute);
    });
    const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
    EXPECT_FALSE(b.Update());
    EXPECT_EQ(FileBytes(b.replica), mine);
    EXPECT_EQ(FileBytes(b.original), theirs);
    EXPECT_NE(b.Problems().find("different breeds"), std::string::npos) << b.Problems();
}

// Farm details carry no stamp: where the copies hold them differently the farmer decides, and
// nothing is taken from one copy for the other unasked.
TEST(CopyPairs, DifferingFarmDetailsAreLeftToTheFarmer) {
    struct Case {
        const char* what;
        const char16_t *mine, *theirs;
    } cases[] = {
        {"changed on both", u"Hill Farm", u"Dale Farm"},
        {"entered on one copy only", u"Hill Farm", u""},
    };
    for (const Case& k : cases) {
        for (bool accept : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (accept ? ", --accept-assessed" : ""));
            CBriefcase b(Base, accept ? IReconcileOwner::acceptAssessed : IReconcileOwner::stopWhenUndecided);
            b.Change(b.replica, [&](CSheepDoc& d, double ref) {
                d.SetAttribute(FARM_ADDRESS, k.mine);
                AddAnimal(d, u"MINE", ref + kMinute);
            });
            b.Change(b.original, [&](CSheepDoc& d, double ref) {
                d.SetAttribute(FARM_ADDRESS, k.theirs);
                AddAnimal(d, u"THEIRS", ref + kMinute);
            });
            const auto mineBefore = FileBytes(b.replica), theirsBefore = FileBytes(b.original);
            EXPECT_FALSE(b.Update());
            auto mine = ReadFlock(b.replica), theirs = ReadFlock(b.original);
            EXPECT_EQ(mine->GetDocString(FARM_ADDRESS), k.mine);
            EXPECT_EQ(theirs->GetDocString(FARM_ADDRESS), k.theirs);
            if (accept) {
                EXPECT_EQ(Tattoos(*mine), (std::vector<WString>{u"A1", u"A2", u"MINE", u"THEIRS"}));
                EXPECT_EQ(Tattoos(*theirs), Tattoos(*mine));
            } else {
                EXPECT_EQ(FileBytes(b.replica), mineBefore);
                EXPECT_EQ(FileBytes(b.original), theirsBefore);
            }
        }
    }
}

// A disk that fills up, memory that runs out or a disk that fails while the merged copies are
// written: neither copy changes, and the farmer reads the cause in words.
TEST(CopyPairs, AFailedWriteIsNamed) {
    struct Case {
        int err;
        const char* said;
    } cases[] = {
        {ENOSPC, "the disk is full"},
        {ENOMEM, "there was not enough memory"},
        {EIO, "the disk could not be written"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.said);
        FailedWriteOps failing(k.err);
        CBriefcase b(Base, IReconcileOwner::acceptAssessed);
        b.Change(b.replica, [](CSheepDoc& d, double ref) { AddAnimal(d, u"MINE", ref + kMinute); });
        b.Change(b.original, [](CSheepDoc& d, double ref) { AddAnimal(d, u"THEIRS", ref + kMinute); });
        const auto mine = FileBytes(b.replica), theirs = FileBytes(b.original);
        SetStorageFileOps(&failing);
        EXPECT_FALSE(b.Update());
        SetStorageFileOps(nullptr);
        EXPECT_EQ(FileBytes(b.replica), mine);
        EXPECT_EQ(FileBytes(b.original), theirs);
        ASSERT_EQ(b.ui.problems.size(), 1u) << b.Problems();
        EXPECT_NE(b.ui.problems[0].find(std::string("failed: ") + k.said + "."), std::string::npos)
            << b.ui.problems[0];
        EXPECT_EQ(b.Problems().find("0x"), std::string::npos) << b.Problems();
        EXPECT_TRUE(b.Update()) << b.Problems();
    }
}

// The reconciler object itself never stamps and rewrites a flock it could not read whole.
TEST(CopyPairs, ADamagedFlockIsNotStampedAsAReplica) {
    CTempFolder dir;
    const std::string path = dir.Path("damaged.cvl");
    SaveFlock(path, Base);
    CutFlockShort(path);
    const auto before = FileBytes(path);
    {
        void* raw = nullptr;
        ASSERT_EQ(CFlockReconciler::Create(IID_INotifyReplica, &raw), S_OK);
        auto notify = CComPtr<INotifyReplica>::Adopt(static_cast<INotifyReplica*>(raw));
        auto persist = CComPtr<IPersistStorage>::Adopt(
            QueryInterfaceAs<IPersistStorage>(notify.Get(), IID_IPersistStorage));
        CComPtr<IStorage> stg;
        ASSERT_EQ(OpenDataFileStorage(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.Out()), S_OK);
        EXPECT_EQ(persist->Load(stg.Get()), S_OK);
        EXPECT_EQ(notify->YouAreAReplica(0, nullptr), E_UNEXPECTED);
    }
    EXPECT_EQ(FileBytes(path), before);
}
