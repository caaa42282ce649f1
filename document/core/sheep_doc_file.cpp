// The document and its data file: the archive, opening, saving and closing.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "document/core/data_file.h"
#include "document/core/sheep_doc.h"
#include "platform/host.h"
#include "platform/settings.h"

namespace {

constexpr unsigned IDS_SAVING = 1024;

// In these templates %1 is the file path and %2 the detail that ShowFileMessage passes.
const char16_t kReadFailed[] = u"%1 could not be read: %2";
const char16_t kNotDataFile[] = u"%1 is not a Corvalen data file, or it is damaged. It has not been opened.";
const char16_t kNoMemoryToOpen[] = u"There is not enough memory to open %1. It has not been opened.";
const char16_t kNoMemoryToSave[] =
    u"There is not enough memory to save %1.\nThe file on disk has not been changed.";
const char16_t kEmbeddedItems[] =
    u"%1 holds embedded objects, which Corvalen cannot keep on this system. The file has not been "
    u"opened and has not been changed.";
const char16_t kOpenElsewhere[] =
    u"%1 is open in another program (%2). It is opened read-only: save it under another name to keep "
    u"your changes.";
const char16_t kSaveLocked[] =
    u"%1 is open in another program (%2) and cannot be replaced. Save the flock under another name.";
const char16_t kChangedElsewhere[] =
    u"%1 has been changed by another program since it was opened, and has not been replaced. Save the "
    u"flock under another name.";
const char16_t kOwnerNotKept[] =
    u"%1 was saved, but it could not keep its owner and group: it now belongs to %2. Others who shared "
    u"it may no longer be able to open it.";
const char16_t kSaveFailed[] = u"%1 could not be saved: %2\nThe file on disk has not been changed.";
const char16_t kValueTooLarge[] = u"a page setup holds a distance larger than the file can store.";
const char16_t kSaveNotConfirmed[] =
    u"%1 was saved, but the system could not confirm that the change reached the disk: %2";

// Both path and detail are converted from UTF-8. Detail defaults to empty for templates that have
// no %2.
void ShowFileMessage(const char16_t* text, const std::string& path, const std::string& detail = {}) {
    CvlMessageBoxText(FormatPlaceholders(text, {Utf8ToW(path), Utf8ToW(detail)}), MB_OK | MB_ICONEXCLAMATION);
}

// The login name of the user running the program.
std::string UserName() {
    // The reentrant lookup uses a 4096-byte buffer. If it fails or finds no entry, the USER
    // environment variable is used, and if that is unset the result is an empty string.
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

template <class Map>
void WriteObjectMap(CArchive& ar, const Map& map) {
    // Writes a count, then each key followed by its object, in the map's iteration order.
    ar.WriteCount(uint32_t(map.size()));
    for (const auto& [key, object] : map) {
        ar << key;
        ar.WriteObject(object.Get());
    }
}

constexpr unsigned IDS_ADDRESS_LOST = 61;
constexpr int32_t PARAMETER_ADDRESS = 2;

bool AutoscanIsOn() {
    // A missing setting reads as 0, so autoscan is off unless it is set to a nonzero value.
    return CRegistrySettings::GetDWord(HKEY_LOCAL_MACHINE, u"Settings", u"EID Autoscan", 0) != 0;
}

}  // namespace

// ---- archive ----------------------------------------------------------------------------------------

void CSheepDoc::PrefetchForWriting(int index) const {
    PrefetchForStoring(m_flock, size_t(index));
}

// Loading reads into a separate CDocumentArchive and hands it to TakeArchive. Storing writes the
// fields in a fixed order, and that order is the stored layout, so reordering any write changes
// the file format.
void CSheepDoc::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        CDocumentArchive loaded;
        loaded.Read(ar);
        TakeArchive(std::move(loaded));
        return;
    }
    // The embedded-item count is always written as zero, because this code stores none.
    ar << uint32_t(0);  // no embedded items
    ar.WriteCount(uint32_t(m_farmDetails.size()));
    for (const auto& [key, text] : m_farmDetails) ar << key << text;
    // The low version part is written before the high one. TakeArchive passes them to SetVersion
    // as high, then low.
    ar << m_file.m_dwFormat << m_plugIn.GetVersionLS() << m_plugIn.GetVersionMS();

    ar.WriteCount(uint32_t(m_flock.size()));
    {
        // The progress scope is sized by GetSheepCount and stepped once per flock entry. It ends
        // with the block, before the remaining tables are written.
        CProgressScope progress(IDS_SAVING, GetSheepCount());
        for (size_t i = 0; i < m_flock.size(); ++i) {
            PrefetchForWriting(int(i));
            ar.WriteObject(m_flock[i].Get());
            progress.Step();
        }
    }

    const auto& entries = m_earTags.Entries();
    ar.WriteCount(uint32_t(entries.size()));
    // Each ear-tag entry stores three fields: ear tag, tattoo and run offset.
    for (const CEarTagHashEntry& e : entries) ar << e.m_strEarTag << e.m_strTattoo << e.m_nRunOffset;

    const auto& colours = m_stores.YearColours();
    ar.WriteCount(uint32_t(colours.size()));
    for (const auto& [year, colour] : colours) ar << year << colour;

    WriteObjectMap(ar, m_stores.ColumnLayouts());
    SerializeObjectArray(ar, m_stores.PageSetups(), true);
    WriteObjectMap(ar, m_stores.Addresses());
    WriteObjectMap(ar, m_stores.SignetAverages());

    // The current index is stored as a 32-bit signed value.
    ar << int32_t(m_nCurrent) << m_file.m_crHeader << m_file.m_crBody;
    m_file.m_headerFont.Serialize(ar);
    m_file.m_bodyFont.Serialize(ar);
    ar << m_file.m_date;
}

void CSheepDoc::TakeArchive(CDocumentArchive&& loaded) {
    // Map items go on top of what the emptied document holds, as the framework's maps read them.
    for (auto& [key, text] : loaded.farmDetails) m_farmDetails[key] = std::move(text);
    m_file.m_dwFormat = loaded.format;
    m_plugIn.SetVersion(loaded.versionMS, loaded.versionLS);
    for (auto& [year, colour] : loaded.yearColours) m_stores.YearColours()[year] = std::move(colour);
    for (auto& [kind, columns] : loaded.columns) m_stores.ColumnLayouts()[kind] = std::move(columns);
    // Page setups replace the document's list outright, unlike the merged maps around them.
    m_stores.PageSetups() = std::move(loaded.pageSetups);
    for (auto& [name, address] : loaded.addresses) m_stores.SetAddressAt(name, std::move(address));
    for (auto& [key, averages] : loaded.signet) m_stores.SignetAverages()[key] = std::move(averages);
    m_file.m_crHeader = loaded.headerColour;
    m_file.m_crBody = loaded.bodyColour;
    m_file.m_headerFont = loaded.headerFont;
    m_file.m_bodyFont = loaded.bodyFont;
    m_file.m_date = loaded.date;
    // The flock comes last, together with its ear-tag entries and current index.
    AttachLoadedFlock(std::move(loaded.flock), std::move(loaded.earTags), loaded.currentIndex);
}

// ---- addresses checked against the address book --------------------------------------------------

void CSheepDoc::VerifyAddresses() {
    // Runs only with an address book and at least one MAPI address. The first loop only collects
    // results from RefreshName. The second loop changes the store, so a decision on one entry
    // cannot disturb the walk.
    if (!GetAddressBook()) return;
    // The map changes below: walk a copy.
    const std::map<WString, CRefPtr<CAddress>> addresses = m_stores.Addresses();
    if (std::none_of(addresses.begin(), addresses.end(),
                     [](const auto& entry) { return entry.second->GetType() == CAddress::typeMAPI; }))
        return;

    IDocumentShell* shell = m_file.m_pShell;
    std::map<WString, WString> renames;
    std::vector<std::pair<WString, CRefPtr<CAddress>>> moves;  // map name -> object under its new name
    for (const auto& [name, address] : addresses) {
        if (address->GetType() != CAddress::typeMAPI) continue;
        WString newName;
        switch (address->RefreshName(name, &newName)) {
            case 1:
                // Result 1 gives the entry a new name. The same object is queued to move there.
                renames[name] = newName;
                moves.emplace_back(name, address);
                break;
            case 2: {
                CRefPtr<CAddress> replacement;
                // Yes looks the same name up in the book. No lets the user make a local address of
                // that name instead. If the shell is missing or the step fails, the entry stays as
                // it was.
                if (CvlMessageBox(IDS_ADDRESS_LOST, {name}, MB_YESNO | MB_ICONQUESTION) == IDYES) {
                    auto mapi = MakeRef<CMAPIAddress>(name);
                    if (shell && shell->FindAddressInBook(*mapi)) replacement = mapi;
                } else {
                    auto local = MakeRef<CLocalAddress>(name);
                    if (shell && shell->EditNewLocalAddress(*local)) replacement = local;
                }
                if (!replacement) break;
                const WString display = replacement->GetDisplayName();
                // A rename is recorded only when the replacement's display name differs from the
                // filed one.
                if (display != name) renames[name] = display;
                moves.emplace_back(name, replacement);
                break;
            }
            default:
                break;
        }
    }

    for (auto& [oldName, address] : moves) {
        const WString newName = address->GetDisplayName();
        // This is true for a result-1 object still filed at its old name. It is false for a new
        // replacement object.
        const bool renamed = m_stores.LookupAddress(oldName) == address.Get();
        // A name that another address holds is not taken from it: the entry keeps its old name.
        const bool taken = newName != oldName && m_stores.LookupAddress(newName) != nullptr;
        if (taken) renames.erase(oldName);
        if (renamed) {
            // Renamed in the book: it moves to its new name too, where the events' new name finds it.
            if (!taken) m_stores.RenameAddress(oldName, newName);
            continue;
        }
        // A replacement takes the place of the old object, under the new name if free, or else the
        // old one.
        m_stores.DeleteAddress(oldName);
        m_stores.SetAddressAt(taken ? oldName : newName, address);
    }
    if (!renames.empty()) {
        CCvlWaitCursor wait;
        // The wait cursor lasts for the rewrite of the -1 parameter set.
        ReplaceParameterValues(renames, PARAMETER_ADDRESS, -1);
    }
}

// ---- lifecycle --------------------------------------------------------------------------------------

bool CSheepDoc::OnOpenDocument(const std::string& path) {
    // The lock is taken and the file read into separate holders before the document is touched.
    // Any failure in reading therefore leaves the current contents as they were. Only a successful
    // read empties the document and takes the data.
    CSummaryInfo summary;
    summary.StartEditTimeCount();

    // Lock first, so that no other program replaces the file between reading and locking.
    // Opening again the file this document holds keeps the lock it has.
    const bool ownLock = m_file.m_lock.Covers(path);
    CFileLock lock;
    std::string holder;
    // Only a lock held by another program opens read-only. Any other result from Lock opens
    // writable.
    bool readOnly = !ownLock && lock.Lock(path, &holder) == CFileLock::heldByOther;
    RemoveDeadSaveTempFiles(path);
    // The stamp is taken after locking and before reading. Saving compares against it to see
    // whether another program changed the file.
    const CFileStamp stamp = CFileStamp::Of(path);

    CDocumentArchive loaded;
    CDataFileStreams kept;
    try {
        // The contents are parsed inside the callback, where the span is given to it.
        ReadDataFileInPlace(path, &summary, &kept, [&](std::span<const uint8_t> contents) {
            CArchive ar{contents};
            loaded.Read(ar);
        });
    } catch (const CDataFileException& e) {
        switch (e.m_cause) {
            case CDataFileException::ioError:
                ShowFileMessage(kReadFailed, path, e.what());
                break;
            case CDataFileException::embeddedItems:
                ShowFileMessage(kEmbeddedItems, path);
                break;
            default:
                ShowFileMessage(kNotDataFile, path);
                break;
        }
        return false;
    } catch (const std::bad_alloc&) {
        ShowFileMessage(kNoMemoryToOpen, path);
        return false;
    } catch (const std::exception&) {
        // The archive's own exceptions, and anything a damaged record could still raise.
        ShowFileMessage(kNotDataFile, path);
        return false;
    }

    // What was taken goes again when the opening fails from here: the document is left empty.
    const auto emptied = [this] {
        DeleteContents();
        GetSummaryInfo() = CSummaryInfo();
        return false;
    };
    // TakeArchive merges maps into what the document holds, so it must start empty.
    DeleteContents();
    try {
        GetSummaryInfo() = std::move(summary);
        TakeArchive(std::move(loaded));
        const WString breed = GetDocString(FARM_BREED);
        const int result = LoadBreedPlugIn(breed, false);
        if (result != BREED_LOADED) {
            ReportBreedPlugInResult(result, breed);
            return emptied();
        }
        VerifyAddresses();
    } catch (const std::bad_alloc&) {
        ShowFileMessage(kNoMemoryToOpen, path);
        return emptied();
    }

    if (readOnly) ShowFileMessage(kOpenElsewhere, path, holder);
    // A lock from the earlier opening is kept. The new one replaces it only when it was not
    // covered.
    if (!ownLock) m_file.m_lock = std::move(lock);
    m_file.m_bReadOnly = readOnly;
    m_file.m_path = path;
    m_file.m_readStamp = stamp;
    m_file.m_kept = std::move(kept);

    IDocumentShell* shell = m_file.m_pShell;
    // Scanning starts only if the setting is on and the reader is not already scanning.
    if (shell && AutoscanIsOn() && !shell->IsReaderScanning()) shell->StartReaderScan();
    SetModifiedFlag(false);
    return true;
}

bool CSheepDoc::OnSaveDocument(const std::string& path) {
    // Commits a pending edit so that it is part of what is written.
    if (m_file.m_pShell) m_file.m_pShell->CommitPendingEdit();

    // Another program's file is never replaced; ours stays locked through the save. A document
    // without the lock of its own file (opened read-only, or its lock lost) replaces it only once it
    // has the lock and the file is still as it was read: the holder may have saved in between.
    CFileLock newLock;
    // The existing lock is kept only when it covers this path and is still held. Save As to
    // another path always takes a new lock.
    const bool keepLock = m_file.m_lock.Covers(path) && m_file.m_lock.StillHeld();
    if (!keepLock) {
        std::string holder;
        if (newLock.Lock(path, &holder) == CFileLock::heldByOther) {
            ShowFileMessage(kSaveLocked, path, holder);
            return false;
        }
        // The stamp is checked only when saving over the file this document was read from. A
        // changed stamp refuses the save.
        if (!m_file.m_path.empty() && IsSameFile(path, m_file.m_path) &&
            CFileStamp::Of(path) != m_file.m_readStamp) {
            ShowFileMessage(kChangedElsewhere, path);
            return false;
        }
    }

    CSummaryInfo& summary = GetSummaryInfo();
    // Copied so every failed save can restore the summary that StampSave changed.
    CSummaryInfo before = summary;
    summary.StampSave(GetSheepCount(), UserName());
    bool ownershipKept = true;
    try {
        // The result tells whether the file kept its owner and group. Kept streams are passed on
        // only when the opening stored them.
        ownershipKept = SaveDataFile(
            path, [this](CArchive& ar) { Serialize(ar); }, &summary, GetFileOps(),
            m_file.m_kept ? &*m_file.m_kept : nullptr);
    } catch (const CFileException& e) {
        // If the new file is already in place, the save stands. Only a warning is shown, and the
        // code falls through to the success steps.
        if (!e.NewFileInPlace()) {
            summary = before;
            ShowFileMessage(kSaveFailed, path, e.what());
            return false;
        }
        ShowFileMessage(kSaveNotConfirmed, path, e.what());
    } catch (const CArchiveException&) {
        // Storing refuses only values that the stored form would cut.
        summary = before;
        ShowFileMessage(kSaveFailed, path, WToUtf8(kValueTooLarge));
        return false;
    } catch (const std::bad_alloc&) {
        // The half-written copy went with the safe save.
        summary = before;
        ShowFileMessage(kNoMemoryToSave, path);
        return false;
    }

    // After a save under a new lock, the document follows the saved path and is writable.
    if (!keepLock) {
        m_file.m_lock = std::move(newLock);
        m_file.m_path = path;
        m_file.m_bReadOnly = false;
    }
    m_file.m_lock.FollowReplacedFile();
    // Refreshed after the replacement, so the next save compares against what this save wrote.
    m_file.m_readStamp = CFileStamp::Of(path);
    if (!ownershipKept) ShowFileMessage(kOwnerNotKept, path, UserName());
    SetModifiedFlag(false);
    return true;
}

void CSheepDoc::OnCloseDocument() {
    IDocumentShell* shell = m_file.m_pShell;
    if (shell) {
        shell->ClearRecordPane();
        // Scanning stops only when this is the last open document, because the count includes this
        // one.
        if (shell->GetOpenDocumentCount() <= 1 && shell->IsReaderScanning()) shell->StopReaderScan();
    }
    DeleteContents();
    GetSummaryInfo() = CSummaryInfo();
    // The file state is cleared, so a later opening starts without lock, stamp or kept streams.
    m_file.m_lock.Unlock();
    m_file.m_path.clear();
    m_file.m_bReadOnly = false;
    m_file.m_readStamp = CFileStamp();
    m_file.m_kept.reset();
    SetModifiedFlag(false);
}
