// The host that stands in for a briefcase: it pairs a data file (the original) with a copy of it (the
// replica, "the briefcase" copy), remembers what both looked like when they were last in step, and
// brings them back into step: a copy changed alone is copied over the other, copies changed on both
// sides go to the reconciler library.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/module.h"
#include "platform/safe_save.h"
#include "quillmere/reconciler_abi.h"

class CFileLock;
struct CFlockDates;

// What a copy looked like: size, modification time and a hash of its bytes.
struct CFingerprint {
    bool exists = false;
    uint64_t size = 0;
    int64_t mtime = 0;   // nanoseconds
    std::string sha256;  // lower-case hex

    static CFingerprint OfBytes(std::span<const uint8_t> bytes, const struct stat& st);
    // Of a file of `size` bytes whose SHA-256 (lower-case hex) is given.
    static CFingerprint Of(uint64_t size, const struct stat& st, std::string sha256);
    // Of the file opened, read through its descriptor a piece at a time; 0, or the errno (EFBIG,
    // before anything is read, for a file larger than any flock can be).
    static int OfOpenFile(const CPinnedFile& file, CFingerprint& print);
    // The file at path now, opened without following links; a missing file has exists false. False
    // (error set, and osError the errno when given) when it cannot be read, is larger than any flock
    // can be (EFBIG: nothing of it is read), or is not a plain file.
    static bool OfFile(const std::string& path, CFingerprint& print, std::string& error,
                       int* osError = nullptr);
    bool SameContent(const CFingerprint& other) const {
        return exists && other.exists && size == other.size && sha256 == other.sha256;
    }
};

struct CSyncPair {
    std::string original;                      // absolute path
    std::string replica;                       // file name in the record's folder
    CFingerprint originalPrint, replicaPrint;  // when the two were last in step
    // Made with the pair (128 random bits in hex) and kept in both records: a stick is the pair's
    // by this, not by where it is mounted. Empty in records written before pairs had one.
    std::string id;
    // In the user's record only: the last-reconciled date both copies carried after the last update
    // (0 when not known), which the merge takes as its reference.
    double reconciled = 0;
    // In the user's record only: the last update left differences undecided (skipped, or no decision
    // taken). Each update merges the pair again, from `reconciled`, until they are decided.
    bool undecided = false;
    // In the user's record only: the date an update that copies one copy over the other is writing
    // into both (0: none under way); the copy written first carries it if that update was stopped.
    double pending = 0;
    // With undecided: which pieces of which animals were left (the reconciler's text), when known.
    bool piecesKnown = false;
    std::string pieces;
};

// A new pair identity.
std::string NewPairIdentity();

// The pairs whose replicas lie in one folder, kept in a small text file there, so that the folder
// (a memory stick) still knows its pairs wherever it is mounted.
class CSyncRecord {
public:
    static constexpr const char* kFileName = ".corvalen-briefcase";

    explicit CSyncRecord(std::string folder) : m_folder(std::move(folder)) {}
    // A missing file is an empty record. False (error set) when the file cannot be read or is damaged.
    bool Load(std::string& error);
    // Throws CFileException; the record on disk is the old one then.
    void Save(IFileOps& ops = SystemFileOps()) const;
    // The same through the record's file as it was opened.
    bool Load(const CPinnedFile& file, std::string& error);
    // The same in place of the record's file as it was opened, in the folder it was opened in,
    // whatever the folder's path leads to by then (a replaced file: CFileException with ESTALE).
    void Save(CPinnedFile& file, IFileOps& ops = SystemFileOps()) const;

    const std::string& Folder() const { return m_folder; }
    std::string Path() const { return m_folder + "/" + kFileName; }
    std::string ReplicaPath(const CSyncPair& pair) const { return m_folder + "/" + pair.replica; }
    CSyncPair* Find(const std::string& replicaName);

    std::vector<CSyncPair> pairs;

private:
    bool Read(std::istream& in, std::string& error);
    std::string Text() const;

    std::string m_folder;
};

// The pairs this account made here (a replica it made, or a pair the user confirmed in the window),
// kept in the user's state folder ($XDG_STATE_HOME/corvalen, ~/.local/state/corvalen by default):
// both paths, the pair's identity, and what the merge would otherwise take from the stick (the
// prints of the last update, the last-reconciled date). A stick travels, and many share a label and
// so a mount path: what its record names is only acted on when this record names the same paths
// with the same identity, so a record written elsewhere cannot make the host read or overwrite a
// file of the user's.
class CKnownPairs {
public:
    static std::string Path();
    // A missing file is an empty record. False (error set) when it cannot be read or is damaged.
    bool Load(std::string& error);
    // Throws CFileException; the record on disk is the old one then.
    void Save(IFileOps& ops = SystemFileOps()) const;
    // The pair recorded for these paths (as the host resolves them: absolute, without links; the
    // replica's whole path in `replica`); null when there is none.
    const CSyncPair* Find(const std::string& original, const std::string& replica) const;
    // Adds the pair, or replaces the one recorded for the same paths.
    void Put(const CSyncPair& pair);
    // Loads, puts each and saves under the record's lock; false (error set) when that fails. With
    // wait, a lock another update holds is waited for a few seconds; without, it is busy at once.
    static bool Remember(const std::vector<CSyncPair>& pairs, IFileOps& ops, std::string& error,
                         bool wait = true);

private:
    std::vector<CSyncPair> m_pairs;
};

// What the host tells the user, and how merge decisions are taken.
class IReplicaHostUI {
public:
    enum Severity { info, warning, error };
    virtual ~IReplicaHostUI() = default;
    virtual void Report(Severity severity, const std::string& text) = 0;
    // A box the reconciler shows (MB_ styles); the button chosen.
    virtual int ShowMessage(const std::string& caption, const std::string& text, UINT type) = 0;
    // IReconcileOwner::Decisions.
    virtual UINT Decisions() = 0;
    // With decideInDialogs: the list's merge dialog, modal; IDOK or IDCANCEL.
    virtual int RunMergeDialog(IMergeList& /*list*/) { return IDCANCEL; }
    virtual void Progress(unsigned long /*done*/, unsigned long /*total*/) {}
    virtual void ProgressText(const std::string& /*text*/) {}
};

class CReplicaHost {
public:
    enum Outcome {
        upToDate,
        copiedToReplica,       // the original alone had changed
        copiedToOriginal,      // the replica alone had changed
        reconciled,            // both had changed; both written
        reconciledIncomplete,  // both written, undecided differences left in each copy
        stopped,               // a decision was needed and nobody could take it; nothing written
        unconfirmed,           // only the stick's record names the pair: nothing read or written
        failed,                // reported; the pair stays as it was recorded
    };

    CReplicaHost(std::string libraryPath, IReplicaHostUI& ui, IFileOps& ops = SystemFileOps());
    ~CReplicaHost();

    // The reconciler library beside the running program (a build tree), else under the install prefix.
    static std::string DefaultLibraryPath();

    // Copies original to replica (which must not exist yet), tells the copy it is a replica and
    // records the pair in the replica's folder. False (reported) when anything fails; no replica is
    // left behind then.
    bool MakeReplica(const std::string& original, const std::string& replica);

    // Updates the pairs recorded in folder: those whose replica is named in replicaNames, or all of
    // them. True when every pair named ended in step.
    bool UpdateFolder(const std::string& folder, const std::vector<std::string>& replicaNames = {});

    enum PairState {
        inStep,
        originalChanged,
        replicaChanged,
        bothChanged,
        undecidedLeft,  // the last update left differences undecided: the next one offers them again
        copyMissing,
        unreadable,
        unknownPair,  // not among the pairs this account made: the user may confirm it
        unsafePair,   // a path that leads elsewhere (a link, "..", not absolute): never used
        tooLarge,     // a copy larger than any flock can be: refused, nothing of it read
    };
    // What an update of the pair would find now; nothing is written or reported (error says why
    // for copyMissing, unreadable, unknownPair and unsafePair). An unknown or unsafe pair's files
    // are not read.
    static PairState JudgePair(const CSyncRecord& record, const CSyncPair& pair, std::string& error);
    // Whether the host may touch the pair's files: inStep when it may (known gets the user's record
    // of the pair), else unknownPair (no pair of the user's with these paths and this identity) or
    // unsafePair with why (the user's message).
    static PairState CheckPair(const CSyncRecord& record, const CSyncPair& pair, std::string& why,
                               CSyncPair* known = nullptr);
    // The user confirmed in the window that the stick's pair is theirs: the user's record takes the
    // pair with the stick's identity, or with a new one written into both records where the stick has
    // none. False (reported) when it cannot be recorded or its paths are unsafe.
    bool ConfirmPair(const CSyncRecord& record, const CSyncPair& pair);

    // For tests: called in each update once both copies are opened, checked, locked and read, and
    // before anything is written.
    static inline void (*beforeWriteHook)(const std::string& original, const std::string& replica) = nullptr;
    // For tests: called once a new replica's empty file is made, before it is opened to be written.
    static inline void (*replicaMadeHook)(const std::string& replica) = nullptr;
    // For tests: called once the stick's record is opened, before it is locked.
    static inline void (*recordOpenedHook)(const std::string& record) = nullptr;

    // One pair (the record is saved by the caller); what happened.
    Outcome UpdatePair(const CSyncRecord& record, CSyncPair& pair);

    // One copy of a pair as an update holds it: opened once, locked and read through that one
    // descriptor.
    struct CHeldCopy;

private:
    static PairState ComparePrints(const CSyncPair& pair, const CFingerprint& original,
                                   const CFingerprint& replica);
    bool LoadLibrary();
    // Opens, locks and reads a copy; false (reported) when that fails.
    bool Hold(const std::string& path, CHeldCopy& copy);
    // Opens the stick's record without following links, locks it and reads it through what was
    // opened; false (reported) when that fails. madeIn: a folder opened without following links, in
    // which a missing record is made empty (made tells so); else a missing record fails.
    bool HoldRecord(CSyncRecord& record, CPinnedFile& file, CFileLock& lock, int madeIn = -1,
                    bool* made = nullptr);
    // Whether both copies are still where they were checked; false (reported) when one is not.
    bool StillInPlace(const CHeldCopy& a, const CHeldCopy& b);
    // The one copy that changed over the other: both flocks given the date of this update as their
    // last reconciliation, so that the two carry the baseline the next merge reads; the other copy
    // first, and the date it carries noted in known (the user's record of the pair) meanwhile.
    Outcome CopyChanged(CHeldCopy& from, CHeldCopy& to, CSyncPair& known);
    // The last reconciliation the merge reads from: the user's record's, or the newer one both
    // copies carry after an update that ended before its record.
    static double MergeReference(const CSyncPair& known, CHeldCopy& original, CHeldCopy& replica);
    // The copies as they were judged; reference: the merge's (0: the replica's own).
    // known: the user's record of the pair, which takes the pieces a merge leaves undecided.
    Outcome Reconcile(CSyncPair& pair, CHeldCopy& original, CHeldCopy& replica, double reference,
                      CSyncPair& known);
    HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** ppv);
    // The copies' current prints, and with dates the replica's date (CHeldCopy::Date); false
    // (reported) when one cannot be read.
    bool TakePrints(CHeldCopy& original, CHeldCopy& replica, const CFlockDates* dates);

    std::string m_library;
    IReplicaHostUI& m_ui;
    IFileOps& m_ops;
    CModule m_module;
};
