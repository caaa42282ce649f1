/*
 * Presents a data file as a storage of named streams held in memory, for the reconciler to read
 * and write through COM-style interfaces. A storage is opened by path, taking the file's lock when
 * it is writable or exclusive, or through an already pinned file. In either case the whole file is
 * parsed into a CDataFileStreams that the storage and every stream opened from it share through
 * one CStorageState. Stream writes change those vectors directly and mark the state dirty. Commit,
 * or the storage's destructor when dirty, saves every stream through the file ops last set by
 * SetStorageFileOps, and IFlockDate is answered only when the caller passed dates.
 */
#include "quillmere/storage.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "document/core/data_file.h"
#include "platform/file_lock.h"
#include "platform/safe_save.h"
#include "platform/text.h"
#include "quillmere/com_object.h"

namespace {

// Read at each Commit; null means SystemFileOps(). The pointer is not owned.
std::atomic<IFileOps*> g_fileOps{nullptr};

// Only the errno values named here get their own result; anything else, EACCES or EIO for example,
// becomes STG_E_ACCESSDENIED.
HRESULT FromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return STG_E_FILENOTFOUND;
        case ENOSPC:
        case EDQUOT:
            return STG_E_MEDIUMFULL;
        case ENOMEM:
            return E_OUTOFMEMORY;
        default:
            return STG_E_ACCESSDENIED;
    }
}

struct CStreamData {
    std::vector<uint8_t>* bytes = nullptr;  // in the storage's file
    bool open = false;
};

// What a storage and the streams opened from it share.
struct CStorageState {
    std::string path;
    CPinnedFile* pinned = nullptr;  // read and written through it when set
    bool writable = false;
    // Set by CreateStream, Write and SetSize; cleared only by a Commit that is not reported as
    // failed, or by a Revert that reads the file.
    bool dirty = false;
    CFlockDates* dates = nullptr;  // answered as IFlockDate when set
    bool committed = false;        // the file holds what the storage holds, by its last commit
    CDataFileStreams file;
    CFileLock lock;
    // Names of the streams open now, at most one per name: a second open or create of an open name
    // is refused with STG_E_ACCESSDENIED.
    std::vector<std::string> openStreams;

    bool IsOpen(const std::string& name) const {
        return std::find(openStreams.begin(), openStreams.end(), name) != openStreams.end();
    }
    void Close(const std::string& name) {
        auto it = std::find(openStreams.begin(), openStreams.end(), name);
        if (it != openStreams.end()) openStreams.erase(it);
    }
};

// Has no bytes or length of its own; each call reads and changes the shared state's vector for its
// name, with only the position kept here. The shared pointer keeps that state alive while the
// stream is held.
class CMemoryStream : public CSingleInterfaceObject<IStream>, public IStreamBytes {
public:
    CMemoryStream(std::shared_ptr<CStorageState> state, std::string name, bool writable)
        : m_state(std::move(state)), m_name(std::move(name)), m_writable(writable) {
        m_state->openStreams.push_back(m_name);
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv && riid == IID_IStreamBytes) {
            *ppv = static_cast<IStreamBytes*>(this);
            AddRef();
            return S_OK;
        }
        return CSingleInterfaceObject<IStream>::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CSingleInterfaceObject<IStream>::AddRef(); }
    ULONG Release() override { return CSingleInterfaceObject<IStream>::Release(); }

    // The pointer is into the shared vector and holds only until that vector is resized or
    // replaced.
    HRESULT GetBytes(const uint8_t** ppData, uint64_t* pcbSize) override {
        if (!ppData || !pcbSize) return E_POINTER;
        const std::vector<uint8_t>& data = Data();
        *ppData = data.data();
        *pcbSize = data.size();
        return S_OK;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (!pv && cb) return E_POINTER;
        const std::vector<uint8_t>& data = Data();
        // A position at or past the end reads nothing and still succeeds. With 10 bytes at
        // position 8, a read of 5 gives n = 2 and leaves the position at 10.
        const uint64_t n = m_pos >= data.size() ? 0 : std::min<uint64_t>(cb, data.size() - m_pos);
        if (n) std::memcpy(pv, data.data() + m_pos, size_t(n));
        m_pos += n;
        if (pcbRead) *pcbRead = ULONG(n);
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!m_writable) return STG_E_ACCESSDENIED;
        if (!pv && cb) return E_POINTER;
        std::vector<uint8_t>& data = Data();
        const auto* bytes = static_cast<const uint8_t*>(pv);
        // A seek past the end followed by a write leaves a zero-filled gap. With 4 bytes at
        // position 6, a write of 3 resizes to 6, overwrites nothing and appends 3, giving 9 bytes.
        if (m_pos > data.size()) data.resize(size_t(m_pos));
        // Over what is there, then on past the end without clearing the room first.
        const size_t over = std::min<size_t>(cb, data.size() - size_t(m_pos));
        // With 10 bytes at position 8, a write of 5 overwrites 2 bytes and appends 3, giving 13
        // bytes and position 13.
        if (over) std::memcpy(data.data() + m_pos, bytes, over);
        data.insert(data.end(), bytes + over, bytes + cb);
        m_pos += cb;
        m_state->dirty = true;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    // The position may be set past the end; only a negative result is refused. STREAM_SEEK_END
    // with move -3 on 10 bytes gives 7.
    HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPos) override {
        int64_t base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                break;
            case STREAM_SEEK_CUR:
                base = int64_t(m_pos);
                break;
            case STREAM_SEEK_END:
                base = int64_t(Data().size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        if (base + move < 0) return STG_E_INVALIDFUNCTION;
        m_pos = uint64_t(base + move);
        if (newPos) *newPos = m_pos;
        return S_OK;
    }
    HRESULT SetSize(uint64_t size) override {
        if (!m_writable) return STG_E_ACCESSDENIED;
        // Does not move the position, so shrinking below it leaves later reads empty until the
        // next seek.
        Data().resize(size_t(size));
        m_state->dirty = true;
        return S_OK;
    }
    HRESULT Commit(DWORD) override { return S_OK; }  // direct mode: the bytes are the storage's

protected:
    ~CMemoryStream() override { m_state->Close(m_name); }
    const IID& InterfaceId() const override { return IID_IStream; }

private:
    // Assumes the name is still in the file. Revert refuses while any stream is open, so the
    // vectors cannot be replaced under one.
    std::vector<uint8_t>& Data() { return *m_state->file.Find(m_name); }

    std::shared_ptr<CStorageState> m_state;
    std::string m_name;
    bool m_writable;
    uint64_t m_pos = 0;
};

// Takes the bytes from `read` when it is given, moving them out and clearing it so they are parsed
// only once. Otherwise it reads the pinned file through its descriptor, up to kMaxDataFileSize. A
// file over that size is reported as a format error and a failed allocation as a read fault.
HRESULT ReadPinned(const CPinnedFile& pinned, CDataFileStreams& file, std::vector<uint8_t>* read) {
    std::vector<uint8_t> bytes;
    struct stat st {};
    const int err = read ? 0 : pinned.Read(bytes, st, kMaxDataFileSize, CCompoundFileReader::kSpareRoom);
    switch (err) {
        case 0:
            break;
        case EFBIG:
            return STG_E_FILEFORMAT;
        case ENOMEM:
            return STG_E_READFAULT;
        default:
            return FromErrno(err);
    }
    if (read) {
        bytes = std::move(*read);
        read->clear();
    }
    try {
        file = ReadDataFileStreamsFromBytes(std::move(bytes));
    } catch (const CDataFileException& e) {
        // Only an I/O failure while parsing counts as a read fault; any other parse failure means
        // the bytes are not a data file.
        return e.m_cause == CDataFileException::ioError ? STG_E_READFAULT : STG_E_FILEFORMAT;
    } catch (const std::bad_alloc&) {
        return STG_E_READFAULT;
    }
    return S_OK;
}

bool CanWrite(DWORD mode) {
    // The low two bits hold the access mode, so STGM_READ (0) never allows writing.
    return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE;
}

class CDataFileStorage : public CSingleInterfaceObject<IStorage>, public IFlockDate {
public:
    explicit CDataFileStorage(std::shared_ptr<CStorageState> state) : m_state(std::move(state)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // A storage opened without dates answers as though it had no IFlockDate at all.
        if (ppv && riid == IID_IFlockDate && m_state->dates) {
            *ppv = static_cast<IFlockDate*>(this);
            AddRef();
            return S_OK;
        }
        return CSingleInterfaceObject<IStorage>::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CSingleInterfaceObject<IStorage>::AddRef(); }
    ULONG Release() override { return CSingleInterfaceObject<IStorage>::Release(); }

    HRESULT GetReadDate(double* pDate) override {
        if (!pDate) return E_POINTER;
        *pDate = m_state->dates->readAs;
        // A read date of 0 means none is known, and is returned with S_FALSE.
        return *pDate != 0 ? S_OK : S_FALSE;
    }
    HRESULT DifferencesLeft() override { return m_state->dates->differencesLeft ? S_OK : S_FALSE; }
    HRESULT GetPiecesLeft(const char** pText) override {
        if (!pText) return E_POINTER;
        *pText = m_state->dates->pieces.c_str();
        return m_state->dates->piecesKnown ? S_OK : S_FALSE;
    }
    HRESULT SetPiecesLeft(const char* text) override {
        if (!text) return E_POINTER;
        m_state->dates->piecesSaid = true;
        m_state->dates->piecesLeft = text;
        return S_OK;
    }
    HRESULT SetWrittenDate(double date) override {
        // Accepted only after a Commit whose fstat succeeded and with nothing written since. That
        // needs both a pinned file and dates; otherwise the call returns E_UNEXPECTED.
        if (!m_state->committed || m_state->dirty) return E_UNEXPECTED;
        m_state->dates->written = date;
        return S_OK;
    }

    HRESULT CreateStream(LPCOLESTR name, DWORD mode, IStream** ppstm) override {
        if (!ppstm) return E_POINTER;
        *ppstm = nullptr;
        if (!name || !*name) return STG_E_INVALIDNAME;
        if (!m_state->writable || !CanWrite(mode)) return STG_E_ACCESSDENIED;
        const std::string key = WToUtf8(name);
        std::vector<uint8_t>* data = m_state->file.Find(key);
        // An existing stream is truncated only under STGM_CREATE. The existence check comes before
        // the open check, so an open stream without that flag reports STG_E_FILEALREADYEXISTS.
        if (data && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
        if (m_state->IsOpen(key)) return STG_E_ACCESSDENIED;
        if (data)
            data->clear();
        else
            m_state->file.streams.emplace_back(key, std::vector<uint8_t>());
        // Marked dirty even if nothing is written, so an empty new or truncated stream still
        // reaches the file.
        m_state->dirty = true;
        *ppstm = new CMemoryStream(m_state, key, true);
        return S_OK;
    }
    HRESULT OpenStream(LPCOLESTR name, DWORD mode, IStream** ppstm) override {
        if (!ppstm) return E_POINTER;
        *ppstm = nullptr;
        if (!name || !*name) return STG_E_INVALIDNAME;
        const std::string key = WToUtf8(name);
        if (!m_state->file.Find(key)) return STG_E_FILENOTFOUND;
        const bool write = CanWrite(mode);
        // A read-only open is allowed on a read-only storage; only a write open is refused there.
        if (write && !m_state->writable) return STG_E_ACCESSDENIED;
        if (m_state->IsOpen(key)) return STG_E_ACCESSDENIED;
        *ppstm = new CMemoryStream(m_state, key, write);
        return S_OK;
    }
    HRESULT Commit(DWORD) override {
        if (!m_state->writable) return STG_E_ACCESSDENIED;
        // Cleared before saving so that neither flag nor date claims a file this commit may not
        // have written.
        m_state->committed = false;
        if (m_state->dates) m_state->dates->written = 0;
        try {
            IFileOps* ops = g_fileOps.load();
            if (m_state->pinned)
                SaveDataFileStreams(*m_state->pinned, m_state->file, ops ? *ops : SystemFileOps());
            else
                SaveDataFileStreams(m_state->path, m_state->file, ops ? *ops : SystemFileOps());
        } catch (const CFileException& e) {
            // When the exception reports the new file already in place, it is taken as written and
            // falls through to the success path.
            if (!e.NewFileInPlace()) {
                // A full disk or a want of memory is named as such at whichever step it shows.
                const HRESULT named = FromErrno(e.m_lOsError);
                // ENOSPC at any step gives STG_E_MEDIUMFULL. EIO at the write step maps to access
                // denied and so becomes STG_E_WRITEFAULT, while at other steps it stays
                // STG_E_ACCESSDENIED.
                return e.m_step == CFileException::write && named == STG_E_ACCESSDENIED ? STG_E_WRITEFAULT
                                                                                        : named;
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception&) {
            return STG_E_WRITEFAULT;
        }
        m_state->dirty = false;
        // The file written, as the host finds it again when it asks what the reconciler wrote.
        if (m_state->dates && m_state->pinned)
            m_state->committed = fstat(m_state->pinned->Fd(), &m_state->dates->writtenFile) == 0;
        return S_OK;
    }
    HRESULT Revert() override {
        // Refused while streams are open, because they point into the vectors about to be
        // replaced.
        if (!m_state->openStreams.empty()) return STG_E_ACCESSDENIED;
        m_state->committed = false;
        if (m_state->pinned) {
            const HRESULT hr = ReadPinned(*m_state->pinned, m_state->file, nullptr);
            if (FAILED(hr)) return hr;
        } else {
            try {
                m_state->file = ReadDataFileStreams(m_state->path);
            } catch (const std::exception&) {
                return STG_E_READFAULT;
            }
        }
        m_state->dirty = false;
        return S_OK;
    }

protected:
    // Direct mode: what was written goes to the file when the storage goes.
    ~CDataFileStorage() override {
        if (m_state->writable && m_state->dirty) Commit(STGC_DEFAULT);
    }
    const IID& InterfaceId() const override { return IID_IStorage; }

private:
    std::shared_ptr<CStorageState> m_state;
};

class CFileMoniker : public CSingleInterfaceObject<IMoniker> {
public:
    // The pinned file and the pre-read bytes are borrowed and must outlive the moniker.
    explicit CFileMoniker(std::string path, CPinnedFile* pinned = nullptr, std::vector<uint8_t>* read = nullptr)
        : m_path(std::move(path)), m_pinned(pinned), m_read(read) {}
    HRESULT BindToStorage(const BIND_OPTS* opts, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IStorage) return MK_E_NOSTORAGE;
        const DWORD mode = opts ? opts->grfMode : STGM_READ;
        IStorage* stg = nullptr;
        // The pre-read bytes go to the first bind only; std::exchange leaves null behind, so a
        // later bind reads the file again.
        const HRESULT hr = m_pinned ? OpenPinnedDataFileStorage(*m_pinned, mode, &stg, nullptr,
                                                                std::exchange(m_read, nullptr))
                                    : OpenDataFileStorage(m_path, mode, &stg);
        *ppv = stg;
        return hr;
    }
    ULONG GetDisplayName(OLECHAR* name, ULONG cch) override {
        const WString text = Utf8ToW(m_path);
        if (name && cch) {
            // Returns the full length without the terminator, and copies as much as fits, always
            // terminated when cch is nonzero. For a 10-character path and cch 5, it copies 4
            // characters and returns 10.
            const size_t n = std::min<size_t>(text.size(), cch - 1);
            std::copy_n(text.data(), n, name);
            name[n] = 0;
        }
        return ULONG(text.size());
    }

protected:
    const IID& InterfaceId() const override { return IID_IMoniker; }

private:
    std::string m_path;
    CPinnedFile* m_pinned;
    std::vector<uint8_t>* m_read;
};

}  // namespace

HRESULT OpenDataFileStorage(const std::string& path, DWORD mode, IStorage** ppStg) {
    if (!ppStg) return E_POINTER;
    *ppStg = nullptr;
    auto state = std::make_shared<CStorageState>();
    state->path = path;
    state->writable = CanWrite(mode);
    struct stat st {};
    // Done first, so a missing path gives STG_E_FILENOTFOUND before any lock is tried.
    if (stat(path.c_str(), &st) != 0) return FromErrno(errno);
    // A shared read-only open takes no lock. Otherwise the lock lives in the state for as long as
    // the storage or any of its streams does.
    if (state->writable || (mode & STGM_SHARE_EXCLUSIVE)) {
        int err = 0;
        switch (state->lock.Lock(path, nullptr, &err)) {
            case CFileLock::acquired:
                break;
            case CFileLock::heldByOther:
                return STG_E_ACCESSDENIED;
            case CFileLock::unavailable:
                return FromErrno(err);
        }
    }
    try {
        state->file = ReadDataFileStreams(path);
    } catch (const CDataFileException& e) {
        return e.m_cause == CDataFileException::ioError ? STG_E_READFAULT : STG_E_FILEFORMAT;
    }
    *ppStg = new CDataFileStorage(std::move(state));
    return S_OK;
}

// Takes no lock; file and dates stay the caller's and must outlive the storage and its streams.
HRESULT OpenPinnedDataFileStorage(CPinnedFile& file, DWORD mode, IStorage** ppStg, CFlockDates* dates,
                                  std::vector<uint8_t>* read) {
    if (!ppStg) return E_POINTER;
    *ppStg = nullptr;
    auto state = std::make_shared<CStorageState>();
    state->path = file.Path();
    state->pinned = &file;
    state->writable = CanWrite(mode);
    state->dates = dates;
    const HRESULT hr = ReadPinned(file, state->file, read);
    if (FAILED(hr)) return hr;
    *ppStg = new CDataFileStorage(std::move(state));
    return S_OK;
}

IMoniker* NewFileMoniker(const std::string& path) {
    return new CFileMoniker(path);
}

IMoniker* NewPinnedFileMoniker(CPinnedFile& file, std::vector<uint8_t>* read) {
    return new CFileMoniker(file.Path(), &file, read);
}

// Affects each commit made from then on; null goes back to the system's file operations.
void SetStorageFileOps(IFileOps* ops) {
    g_fileOps.store(ops);
}
