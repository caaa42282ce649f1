// Storages, streams and monikers over data files, for the reconciler and its host.
//
// A storage holds the file's root streams in memory and writes the whole file on Commit (and on its
// final release when something was written): "Contents" and whatever else the file holds, the summary
// information among it, go back with the root class id, through the program's safe save, so the file
// on disk is either the old one or the new one. A storage opened for writing holds the data file's
// writer lock for as long as it lives, so a flock open in the program cannot be reconciled under it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quillmere/reconciler_abi.h"

class CPinnedFile;
class IFileOps;

// Opens the data file at path as a storage (STGM_ flags). Errors: STG_E_ACCESSDENIED (the lock is
// held, or the system refuses), STG_E_FILENOTFOUND, STG_E_FILEFORMAT (not a sound compound file),
// STG_E_READFAULT.
HRESULT OpenDataFileStorage(const std::string& path, DWORD grfMode, IStorage** ppStg);

// The last-reconciled date of a storage's flock as the host and the reconciler tell each other
// through it (IFlockDate).
struct CFlockDates {
    double readAs = 0;  // the date the flock read from the storage takes in place of its own; 0: its own
    bool differencesLeft = false;  // the last update left differences undecided
    // The pieces it left (CPiecesLeft's text), when known.
    bool piecesKnown = false;
    std::string pieces;
    // The pieces this merge leaves, as the reconciler said them.
    bool piecesSaid = false;
    std::string piecesLeft;
    // The date the reconciler said the storage's last commit wrote into the flock, and the file's
    // status right after that commit; 0 when it said none, or something was committed since.
    double written = 0;
    struct stat writtenFile {};
};

// The same over a file opened without following links (which must outlive the storage): read
// through its descriptor, committed in its folder; the caller holds its writer lock. A file larger
// than a flock can be is STG_E_FILEFORMAT before it is read, one there is no room for
// STG_E_READFAULT. `dates` (which must outlive the storage): the storage answers IFlockDate with
// them. `read`: the file's bytes as read through it already, taken (the vector is left empty) rather
// than read again.
HRESULT OpenPinnedDataFileStorage(CPinnedFile& file, DWORD grfMode, IStorage** ppStg,
                                  CFlockDates* dates = nullptr, std::vector<uint8_t>* read = nullptr);

// A moniker naming the data file at path; binding opens it with the bind options' mode.
IMoniker* NewFileMoniker(const std::string& path);
// A moniker over a pinned file (which must outlive it); binding opens it as above, the first bind
// from `read` when given.
IMoniker* NewPinnedFileMoniker(CPinnedFile& file, std::vector<uint8_t>* read = nullptr);

// The system calls every storage's commit makes (tests make one fail); null for the system's.
void SetStorageFileOps(IFileOps* ops);
