/*
 * Drives the flock reconciler end to end on real data files saved by the program. CCopies saves a
 * briefcase copy and a file copy, then for each Reconcile call makes a fresh reconciler, loads it
 * through IPersistStorage over the briefcase storage and points a file moniker at the file copy.
 * The tests check that refusals leave both files byte for byte unchanged, that a merge fills both
 * copies and gives them one shared date, that undecided items either abort or leave the
 * reconciliation incomplete, and that failures to reach the other copy show one message box. The
 * last two tests follow CFlockDates, through which a pinned storage carries the read date in and
 * the written date out.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/compound_file.h"
#include "platform/file_lock.h"
#include "platform/safe_save.h"
#include "quillmere/flock_reconciler.h"
#include "quillmere/storage.h"
#include "quillmere_support.h"

namespace {

// The full set of permissions; each refusal case below removes part of it or adds a flag or
// argument the reconciler turns down.
constexpr DWORD kFlags =
    RECONCILEF_MAYBOTHERUSER | RECONCILEF_FEEDBACKWINDOWVALID | RECONCILEF_YOUMAYDOTHEUPDATES;

// The briefcase copy held by a reconciler, and the file copy named by a moniker.
struct CCopies {
    CTempFolder dir;
    std::string mine = dir.Path("briefcase.cvl");
    std::string theirs = dir.Path("file.cvl");
    CRecordingOwner owner{IReconcileOwner::acceptAssessed};
    CRecordingText text;

    CCopies(const std::function<void(CSheepDoc&)>& fillMine,
            const std::function<void(CSheepDoc&)>& fillTheirs) {
        SaveFlock(mine, fillMine);
        SaveFlock(theirs, fillTheirs);
    }

    HRESULT Reconcile(DWORD flags = kFlags, ULONG copies = 1, IStorage* residues = nullptr,
                      LONG* out = nullptr) {
        void* raw = nullptr;
        // A new reconciler on every call, so repeated calls on one CCopies never share loaded
        // state.
        EXPECT_EQ(CFlockReconciler::Create(IID_IPersistStorage, &raw), S_OK);
        auto persist = CComPtr<IPersistStorage>::Adopt(static_cast<IPersistStorage*>(raw));
        CComPtr<IStorage> stg;
        EXPECT_EQ(OpenDataFileStorage(mine, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.Out()), S_OK);
        EXPECT_EQ(persist->Load(stg.Get()), S_OK);
        // Drops the test's own reference once Load has returned, so the storage stays open only
        // through the reconciler.
        stg.Reset();
        auto recon = CComPtr<IReconcilableObject>::Adopt(
            QueryInterfaceAs<IReconcilableObject>(persist.Get(), IID_IReconcilableObject));
        auto moniker = CComPtr<IMoniker>::Adopt(NewFileMoniker(theirs));
        // The same moniker fills both slots; copies decides how many are read, and 2 is rejected
        // with E_INVALIDARG below.
        IMoniker* monikers[2] = {moniker.Get(), moniker.Get()};
        LONG index = 0;
        // When the caller passes no out pointer, the index comes back into a local that is thrown
        // away.
        return recon->Reconcile(nullptr, flags, &owner, &text, copies, monikers, out ? out : &index, residues,
                                nullptr);
    }
};

// SHARED keeps the default kBefore stamp, before the reference, while the side's own animal is
// stamped kAfter, so each side shows one animal added since the last reconciliation.
void TwoAnimalsApart(CSheepDoc& d, const char16_t* own) {
    AddAnimal(d, u"SHARED");
    AddAnimal(d, own, kAfter);
}

}  // namespace

TEST(Reconcile, RefusalsWriteNothing) {
    CCopies c([](CSheepDoc& d) { TwoAnimalsApart(d, u"MINE"); },
              [](CSheepDoc& d) { TwoAnimalsApart(d, u"THEIRS"); });
    // Snapshots taken before any call; every case is compared against them, so a write by an
    // earlier case would also show up in later ones.
    const auto mineBefore = FileBytes(c.mine), theirsBefore = FileBytes(c.theirs);
    CTempFolder scratch;
    // The residue storage is a real, empty flock file, so the refusals below cannot come from a
    // bad storage pointer.
    SaveFlock(scratch.Path("residue.cvl"), [](CSheepDoc&) {});
    CComPtr<IStorage> residues;
    ASSERT_EQ(OpenDataFileStorage(scratch.Path("residue.cvl"), STGM_READWRITE, residues.Out()), S_OK);
    struct Case {
        DWORD flags;
        ULONG copies;
        IStorage* residues;
        HRESULT hr;
    } cases[] = {
        {RECONCILEF_FEEDBACKWINDOWVALID, 1, residues.Get(), REC_E_NORESIDUES},
        {kFlags, 1, residues.Get(), REC_E_NORESIDUES},
        {RECONCILEF_FEEDBACKWINDOWVALID, 1, nullptr, REC_E_INEEDTODOTHEUPDATES},
        {kFlags | RECONCILEF_ONLYYOUWERECHANGED, 1, nullptr, S_FALSE},
        {kFlags, 2, nullptr, E_INVALIDARG},
    };
    for (const Case& k : cases) {
        // The flags are streamed in hex so a failure names the case by its bit pattern.
        EXPECT_EQ(c.Reconcile(k.flags, k.copies, k.residues), k.hr) << std::hex << k.flags;
        EXPECT_EQ(FileBytes(c.mine), mineBefore);
        EXPECT_EQ(FileBytes(c.theirs), theirsBefore);
    }
    // No refusal reaches the user: the owner saw no box across all five cases.
    EXPECT_TRUE(c.owner.boxes.empty());
}

TEST(Reconcile, AnimalsAddedOnEachSideEndUpInBoth) {
    CCopies c(
        [](CSheepDoc& d) {
            TwoAnimalsApart(d, u"MINE");
            d.GetSummaryInfo().m_title = "Briefcase";
        },
        [](CSheepDoc& d) { TwoAnimalsApart(d, u"THEIRS"); });
    std::vector<uint8_t> summaryBefore;
    // The summary stream is read before the merge to show the merge writes only the flock's own
    // data.
    CCompoundFileReader::OpenFile(c.mine).ReadStream(kSummaryInformationStream, summaryBefore);
    LONG out = 0;
    EXPECT_EQ(c.Reconcile(kFlags, 1, nullptr, &out), REC_S_IDIDTHEUPDATES);
    // The index handed to the call comes back as -1 after the updates are done.
    EXPECT_EQ(out, -1);
    auto mine = ReadFlock(c.mine), theirs = ReadFlock(c.theirs);
    // Both documents, read back, list the tattoos in this order.
    const std::vector<WString> all = {u"MINE", u"SHARED", u"THEIRS"};
    EXPECT_EQ(Tattoos(*mine), all);
    EXPECT_EQ(Tattoos(*theirs), all);
    EXPECT_EQ(mine->GetFile().m_date.GetStatus(), COleDateTime::valid);
    // Both copies get the same new last-reconciled date, compared on the raw day value.
    EXPECT_EQ(mine->GetFile().m_date.m_dt, theirs->GetFile().m_date.m_dt);
    std::vector<uint8_t> summaryAfter;
    CCompoundFileReader::OpenFile(c.mine).ReadStream(kSummaryInformationStream, summaryAfter);
    EXPECT_EQ(summaryAfter, summaryBefore);
    // Writing the file copy keeps the document class id on its compound file.
    EXPECT_EQ(CCompoundFileReader::OpenFile(c.theirs).ClassId(), DocumentClassId());
    // At least one progress text was set during the merge.
    EXPECT_FALSE(c.text.texts.empty());
}

TEST(Reconcile, SameDataOrNoOtherCopyRewritesTheDate) {
    // With 0 copies the moniker is never used and the file copy must keep its bytes; with 1 copy
    // of identical data both copies must still get the new date.
    for (ULONG copies : {0u, 1u}) {
        CCopies c([](CSheepDoc& d) { AddAnimal(d, u"A1"); }, [](CSheepDoc& d) { AddAnimal(d, u"A1"); });
        const auto theirsBefore = FileBytes(c.theirs);
        EXPECT_EQ(c.Reconcile(kFlags, copies), REC_S_IDIDTHEUPDATES);
        auto mine = ReadFlock(c.mine);
        // The new date is later than the reference the flock was saved with (46000.5).
        EXPECT_GT(mine->GetFile().m_date.m_dt, kReference);
        if (copies == 0)
            EXPECT_EQ(FileBytes(c.theirs), theirsBefore);
        else
            EXPECT_EQ(ReadFlock(c.theirs)->GetFile().m_date.m_dt, mine->GetFile().m_date.m_dt);
    }
}

TEST(Reconcile, UndecidedItemsStopOrStayOpen) {
    // Renamed on both sides since the last reconciliation.
    auto named = [](const char16_t* name) {
        return [name](CSheepDoc& d) {
            CSheep* s = AddAnimal(d, u"A1", kBefore, name);
            s->SetEdited(COleDateTime(name[0] == u'D' ? kAfter : kAfter + 0.5));
        };
    };
    {
        CCopies c(named(u"Daisy"), named(u"Maisy"));
        // A new owner is copied over the default one, so this run stops at the first undecided
        // item.
        c.owner = CRecordingOwner(IReconcileOwner::stopWhenUndecided);
        const auto mineBefore = FileBytes(c.mine), theirsBefore = FileBytes(c.theirs);
        // Aborting writes neither file.
        EXPECT_EQ(c.Reconcile(), REC_E_ABORTED);
        EXPECT_EQ(FileBytes(c.mine), mineBefore);
        EXPECT_EQ(FileBytes(c.theirs), theirsBefore);
    }
    {
        CCopies c(named(u"Daisy"), named(u"Maisy"));
        // With assessed decisions accepted, the clash is left open: each copy keeps its own name,
        // but the date still moves forward.
        EXPECT_EQ(c.Reconcile(), REC_S_NOTCOMPLETE);
        EXPECT_EQ(ReadFlock(c.mine)->FindSheep(u"A1")->GetName(), u"Daisy");
        EXPECT_EQ(ReadFlock(c.theirs)->FindSheep(u"A1")->GetName(), u"Maisy");
        EXPECT_GT(ReadFlock(c.theirs)->GetFile().m_date.m_dt, kReference);
    }
}

TEST(Reconcile, UnreachableOtherCopyShowsTheBindErrorAndWritesNothing) {
    CCopies c([](CSheepDoc& d) { TwoAnimalsApart(d, u"MINE"); },
              [](CSheepDoc& d) { TwoAnimalsApart(d, u"THEIRS"); });
    const auto mineBefore = FileBytes(c.mine);
    {
        // The lock is held only inside this scope, so the second failure below comes from the
        // missing file alone.
        CFileLock lock;  // the program has the file copy open
        ASSERT_EQ(lock.Lock(c.theirs), CFileLock::acquired);
        EXPECT_EQ(c.Reconcile(), E_UNEXPECTED);
    }
    ASSERT_EQ(c.owner.boxes.size(), 1u);
    // The bind failure shows exactly one box, captioned "Error", with the system's access-denied
    // text.
    EXPECT_EQ(c.owner.boxes[0], std::make_pair(WString(u"Error"), WString(u"Access Denied")));
    EXPECT_EQ(FileBytes(c.mine), mineBefore);

    std::filesystem::remove(c.theirs);
    EXPECT_EQ(c.Reconcile(), E_UNEXPECTED);
    ASSERT_EQ(c.owner.boxes.size(), 2u);
    // With the file gone a second box appears, this time with empty text.
    EXPECT_EQ(c.owner.boxes[1].second, u"");
    EXPECT_EQ(FileBytes(c.mine), mineBefore);
}

// The host's storage over the briefcase copy carries the flock's last-reconciled date both ways: the
// date the user's record holds is the merge's reference in place of the copy's own, and the date the
// merge wrote comes back with the file it went into. A copy whose flock does not read whole is
// refused as it is, and no date comes back.
TEST(Reconcile, TheHostsStorageCarriesTheFlocksDates) {
    // 46002.5: later than the copy's own reference (46000.5) but earlier than the host's date in
    // the second case (46005.5).
    constexpr double kTheirEdit = kReference + 2;
    struct Case {
        const char* what;
        double readAs;
        bool damaged;
        HRESULT hr;
        const char16_t* name;  // A1's in the briefcase copy after
    } cases[] = {
        {"the copy's own date", 0, false, REC_S_IDIDTHEUPDATES, u"Amy"},
        // From this date on, the file's rename is no change made since: it is left undecided.
        {"the host's later date", kReference + 5, false, REC_S_NOTCOMPLETE, u"Ann"},
        {"a damaged copy", kReference + 5, true, E_UNEXPECTED, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CCopies c([](CSheepDoc& d) { AddAnimal(d, u"A1", kBefore, u"Ann"); },
                  [](CSheepDoc& d) { AddAnimal(d, u"A1", kTheirEdit, u"Amy"); });
        if (k.damaged) {
            CDataFileStreams file = ReadDataFileStreams(c.mine);
            std::vector<uint8_t>* contents = file.Find("Contents");
            ASSERT_NE(contents, nullptr);
            // Halving the Contents stream and saving the streams back leaves a file that still
            // opens as storage, but whose flock no longer reads whole.
            contents->resize(contents->size() / 2);
            SaveDataFileStreams(c.mine, file);
        }
        const auto mineBefore = FileBytes(c.mine), theirsBefore = FileBytes(c.theirs);
        CPinnedFile pinned;
        // The briefcase file is pinned, the writer lock is taken through that pin, and the storage
        // is then opened over the same pin with the dates record attached.
        ASSERT_EQ(pinned.Open(c.mine), 0);
        CFileLock lock;
        ASSERT_EQ(lock.Lock(pinned), CFileLock::acquired);
        CFlockDates dates;
        dates.readAs = k.readAs;
        HRESULT hr = E_FAIL;
        {
            void* raw = nullptr;
            ASSERT_EQ(CFlockReconciler::Create(IID_IPersistStorage, &raw), S_OK);
            auto persist = CComPtr<IPersistStorage>::Adopt(static_cast<IPersistStorage*>(raw));
            CComPtr<IStorage> stg;
            ASSERT_EQ(
                OpenPinnedDataFileStorage(pinned, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.Out(), &dates),
                S_OK);
            ASSERT_EQ(persist->Load(stg.Get()), S_OK);
            auto recon = CComPtr<IReconcilableObject>::Adopt(
                QueryInterfaceAs<IReconcilableObject>(persist.Get(), IID_IReconcilableObject));
            auto moniker = CComPtr<IMoniker>::Adopt(NewFileMoniker(c.theirs));
            IMoniker* monikers[1] = {moniker.Get()};
            LONG index = 0;
            hr = recon->Reconcile(nullptr, kFlags, &c.owner, &c.text, 1, monikers, &index, nullptr, nullptr);
        }
        EXPECT_EQ(hr, k.hr);
        if (k.damaged) {
            ASSERT_EQ(c.owner.boxes.size(), 1u);
            EXPECT_EQ(c.owner.boxes[0].second,
                      u"The flock in this copy is damaged and cannot be read. Nothing was written.");
            EXPECT_EQ(FileBytes(c.mine), mineBefore);
            EXPECT_EQ(FileBytes(c.theirs), theirsBefore);
            // A refused copy reports no written date: the field stays 0.
            EXPECT_EQ(dates.written, 0);
            continue;
        }
        auto mine = ReadFlock(c.mine), theirs = ReadFlock(c.theirs);
        ASSERT_NE(mine->FindSheep(u"A1"), nullptr);
        EXPECT_EQ(mine->FindSheep(u"A1")->GetName(), k.name);
        // The date written is the merge's, in both copies, whatever the reference was.
        EXPECT_GT(mine->GetFile().m_date.m_dt, kReference + 5);
        EXPECT_EQ(theirs->GetFile().m_date.m_dt, mine->GetFile().m_date.m_dt);
        EXPECT_EQ(dates.written, mine->GetFile().m_date.m_dt);
        // The file identity captured with the written date matches the file as it is now on inode,
        // size and mtime nanoseconds, which ties the date to the exact file the merge wrote.
        struct stat st {};
        ASSERT_EQ(stat(c.mine.c_str(), &st), 0);
        EXPECT_EQ(dates.writtenFile.st_ino, st.st_ino);
        EXPECT_EQ(dates.writtenFile.st_size, st.st_size);
        EXPECT_EQ(dates.writtenFile.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    }
}

// A date is said of the commit just made: one said before any, or after something was written since,
// is refused, and a later commit drops the date said before it. A storage without dates says none.
TEST(Reconcile, AWrittenDateBelongsToTheCommitJustMade) {
    CTempFolder dir;
    const std::string path = dir.Path("flock.cvl");
    SaveFlock(path, [](CSheepDoc& d) { AddAnimal(d, u"A1"); });
    CPinnedFile pinned;
    ASSERT_EQ(pinned.Open(path), 0);
    {
        CComPtr<IStorage> stg;
        ASSERT_EQ(OpenPinnedDataFileStorage(pinned, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.Out()), S_OK);
        // Opened without a dates record, the storage answers no to IFlockDate.
        EXPECT_EQ(QueryInterfaceAs<IFlockDate>(stg.Get(), IID_IFlockDate), nullptr);
    }
    CFlockDates dates;
    CComPtr<IStorage> stg;
    ASSERT_EQ(OpenPinnedDataFileStorage(pinned, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.Out(), &dates),
              S_OK);
    auto dated = CComPtr<IFlockDate>::Adopt(QueryInterfaceAs<IFlockDate>(stg.Get(), IID_IFlockDate));
    ASSERT_TRUE(dated);
    double read = -1;
    // With no read date set in the record, GetReadDate returns S_FALSE.
    EXPECT_EQ(dated->GetReadDate(&read), S_FALSE);
    // Refused before any commit, because there is not yet a commit for the date to belong to.
    EXPECT_EQ(dated->SetWrittenDate(kAfter), E_UNEXPECTED);
    ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(dated->SetWrittenDate(kAfter), S_OK);
    EXPECT_EQ(dates.written, kAfter);
    {
        CComPtr<IStream> stm;
        // Writing one byte to Contents after the commit makes the earlier commit no longer the
        // latest state of the storage.
        ASSERT_EQ(stg->OpenStream(u"Contents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stm.Out()), S_OK);
        ASSERT_EQ(stm->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
        ASSERT_EQ(stm->Write("x", 1, nullptr), S_OK);
    }
    // Refused now, and the date said earlier stays in the record until the next commit.
    EXPECT_EQ(dated->SetWrittenDate(kAfter + 1), E_UNEXPECTED);
    EXPECT_EQ(dates.written, kAfter);
    ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
    // The later commit clears the earlier date back to 0.
    EXPECT_EQ(dates.written, 0);
}
