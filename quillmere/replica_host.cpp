#include "quillmere/replica_host.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <thread>
#include <tuple>

#include "document/core/data_file.h"
#include "document/core/document_file.h"
#include "platform/archive.h"
#include "platform/archive_date.h"
#include "platform/file_lock.h"
#include "platform/install.h"
#include "platform/text.h"
#include "quillmere/com_object.h"
#include "quillmere/storage.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kReconcileFlags =
    RECONCILEF_MAYBOTHERUSER | RECONCILEF_FEEDBACKWINDOWVALID | RECONCILEF_YOUMAYDOTHEUPDATES;

std::string Quote(const std::string& path) {
    return "\"" + path + "\"";
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// Why a copy could not be opened or read (CPinnedFile's errno), for the user.
std::string OpenErrorText(const std::string& path, int err) {
    switch (err) {
        case ELOOP:
            return "The file " + Quote(path) + " is reached through a link; it was neither read nor written.";
        case EINVAL:
            return "The file " + Quote(path) + " is not a plain file; it was neither read nor written.";
        case EFBIG:
            return "The file " + Quote(path) + " is larger than any Corvalen flock can be; it was not read.";
        case ENOMEM:
            return "There is not enough memory to read " + Quote(path) + ".";
        default:
            return "The file " + Quote(path) + " could not be read: " + ErrnoText(err) + ".";
    }
}

std::string ReplacedText(const std::string& path) {
    return "The file " + Quote(path) +
           " was replaced by another file or a link while it was being updated; the update stopped "
           "before writing it, and nothing was read or written through the new name.";
}

// Reads a whole copy through one descriptor opened without following links, so the bytes and the
// status belong to the same file even when a save replaces it meanwhile. 0, or CPinnedFile's errno.
int ReadCopy(const std::string& path, std::vector<uint8_t>& bytes, struct stat& st) {
    CPinnedFile file;
    if (const int err = file.Open(path)) return err;
    return file.Read(bytes, st, kMaxDataFileSize, CCompoundFileReader::kSpareRoom);
}

bool IsIdentity(const std::string& id) {
    return id.size() >= 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A line of a pair as both records write it: the paths, the identity and the prints
// ("original.size=..."); false when the key is none of them. Throws for a number that does not read.
bool ReadPairField(CSyncPair& pair, const std::string& key, const std::string& value) {
    if (key == "original") {
        pair.original = value;
        return true;
    }
    if (key == "replica") {
        pair.replica = value;
        return true;
    }
    if (key == "id") {
        // One that is not an identity is no identity: the pair is then an unknown one.
        pair.id = IsIdentity(value) ? value : std::string();
        return true;
    }
    CFingerprint* print = key.starts_with("original.")  ? &pair.originalPrint
                          : key.starts_with("replica.") ? &pair.replicaPrint
                                                        : nullptr;
    if (!print) return false;
    const std::string field = key.substr(key.find('.') + 1);
    if (field == "size")
        print->size = std::stoull(value), print->exists = true;
    else if (field == "mtime")
        print->mtime = std::stoll(value);
    else if (field == "sha256")
        print->sha256 = value;
    else
        return false;
    return true;
}

void WritePrints(std::ostream& out, const CSyncPair& pair) {
    for (auto [name, print] : {std::pair{"original", &pair.originalPrint}, {"replica", &pair.replicaPrint}}) {
        if (!print->exists) continue;
        out << name << ".size=" << print->size << "\n"
            << name << ".mtime=" << print->mtime << "\n"
            << name << ".sha256=" << print->sha256 << "\n";
    }
}

// What the user reads for a storage that could not be opened.
std::string StorageErrorText(HRESULT hr, const std::string& path) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
    switch (hr) {
        case STG_E_ACCESSDENIED:
            return "Access Denied: " + Quote(path) +
                   " is open in Corvalen or in another update, or may not be written by you.";
        case STG_E_FILENOTFOUND:
            return "The file " + Quote(path) + " could not be found.";
        case STG_E_FILEFORMAT:
            return "The file " + Quote(path) + " is not a Corvalen flock, or it is damaged.";
        case STG_E_READFAULT:
            return "The file " + Quote(path) + " could not be read.";
        default:
            return "The file " + Quote(path) + " could not be opened (error " + code + ").";
    }
}

// Why a reconciliation failed, in words.
std::string FailureCause(HRESULT hr) {
    switch (hr) {
        case STG_E_MEDIUMFULL:
            return "the disk is full";
        case STG_E_WRITEFAULT:
            return "the disk could not be written";
        case E_OUTOFMEMORY:
            return "there was not enough memory";
        case STG_E_ACCESSDENIED:
            return "you may not write a copy, or it is open in Corvalen";
        case STG_E_READFAULT:
            return "a copy could not be read";
        case STG_E_FILENOTFOUND:
            return "a copy could not be found";
        case E_UNEXPECTED:
            return "a copy could not be opened or read as a flock";
        case REC_E_ABORTED:
            return "a copy could not be opened for writing";
        default: {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
            return std::string("error ") + code;
        }
    }
}

// A moniker of the host's that remembers why its last bind failed, so that the box the reconciler
// shows for an error it has no text for can say something.
class CHostMoniker : public CSingleInterfaceObject<IMoniker> {
public:
    CHostMoniker(CPinnedFile& file, std::vector<uint8_t>* read)
        : m_path(file.Path()), m_inner(CComPtr<IMoniker>::Adopt(NewPinnedFileMoniker(file, read))) {}
    HRESULT BindToStorage(const BIND_OPTS* opts, REFIID riid, void** ppv) override {
        m_lastError = m_inner->BindToStorage(opts, riid, ppv);
        return m_lastError;
    }
    ULONG GetDisplayName(OLECHAR* name, ULONG cch) override { return m_inner->GetDisplayName(name, cch); }
    HRESULT LastError() const { return m_lastError; }
    const std::string& GetPath() const { return m_path; }

protected:
    const IID& InterfaceId() const override { return IID_IMoniker; }

private:
    std::string m_path;
    CComPtr<IMoniker> m_inner;
    HRESULT m_lastError = S_OK;
};

class COwner : public IReconcileOwner {
public:
    COwner(IReplicaHostUI& ui, const CHostMoniker& other) : m_ui(ui), m_other(other) {}
    int ShowMessage(LPCOLESTR caption, LPCOLESTR text, UINT type) override {
        std::string shown = text ? WToUtf8(text) : std::string();
        if (shown.empty() && FAILED(m_other.LastError()))
            shown = StorageErrorText(m_other.LastError(), m_other.GetPath());
        return m_ui.ShowMessage(caption ? WToUtf8(caption) : std::string(), shown, type);
    }
    UINT GetDecisions() override { return m_ui.Decisions(); }
    int RunMergeDialog(IMergeList* list) override { return list ? m_ui.RunMergeDialog(*list) : IDCANCEL; }

private:
    IReplicaHostUI& m_ui;
    const CHostMoniker& m_other;
};

class CInitiator : public CSingleInterfaceObject<IReconcileInitiator> {
public:
    explicit CInitiator(IReplicaHostUI& ui) : m_ui(ui) {}
    HRESULT SetAbortCallback(IUnknown*) override { return S_OK; }
    HRESULT SetProgressFeedback(ULONG n, ULONG max) override {
        m_ui.Progress(n, max);
        return S_OK;
    }

protected:
    const IID& InterfaceId() const override { return IID_IReconcileInitiator; }

private:
    IReplicaHostUI& m_ui;
};

class CProgressLine : public IProgressText {
public:
    explicit CProgressLine(IReplicaHostUI& ui) : m_ui(ui) {}
    void SetText(LPCOLESTR text) override { m_ui.ProgressText(text ? WToUtf8(text) : std::string()); }

private:
    IReplicaHostUI& m_ui;
};

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

// The path with every link resolved; empty when it cannot be resolved.
std::string ResolvedPath(const std::string& path) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return ec ? std::string() : resolved.string();
}

// A file of the user's that a stick's record names may be used only as it stands: absolute, plain,
// and reached through no link. Empty when it may; else why not, for the user.
std::string WhyUnsafe(const std::string& path) {
    if (path.empty() || path[0] != '/') return "it is not an absolute path";
    std::string sofar;
    size_t start = 1;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") return "it climbs out of its folder with \"..\"";
        if (part.empty() || part == ".") return "it is not written plainly";
        sofar += "/" + part;
        struct stat st {};
        if (lstat(sofar.c_str(), &st) != 0) return {};  // missing: reported as such
        if (S_ISLNK(st.st_mode)) return "it leads through the link " + Quote(sofar);
        if (end == path.size() && !S_ISREG(st.st_mode)) return "it is not a plain file";
        start = end + 1;
    }
    return {};
}

// Whether a data file's bytes hold a flock that reads whole, read where they lie and into no
// document (none is needed to tell); `read` gets what was read when given.
bool HoldsFlock(std::vector<uint8_t>& fileBytes, CDocumentArchive* read = nullptr) {
    CDocumentArchive own;
    try {
        ReadDataFileBytesInPlace(fileBytes, nullptr, [&](std::span<const uint8_t> contents) {
            CArchive ar{contents};
            (read ? *read : own).Read(ar);
        });
    } catch (...) {
        return false;
    }
    return true;
}

// The last-reconciled date a flock's bytes carry; 0 when they hold no flock or no such date.
double ReconciledDate(std::vector<uint8_t>& fileBytes) {
    CDocumentArchive read;
    if (!HoldsFlock(fileBytes, &read)) return 0;
    return read.date.GetStatus() == COleDateTime::valid ? read.date.m_dt : 0;
}

// The date a flock's bytes carry in its last field, read there without reading the flock: 0 when
// they hold no data file, or no valid date there. Only the reconciler's read tells a whole flock.
double CarriedDate(std::vector<uint8_t>& fileBytes) {
    double date = 0;
    try {
        ReadDataFileBytesInPlace(fileBytes, nullptr, [&](std::span<const uint8_t> contents) {
            constexpr size_t kDateSize = sizeof(int32_t) + sizeof(double);
            if (contents.size() < kDateSize) return;
            CArchive ar{contents.subspan(contents.size() - kDateSize)};
            COleDateTime carried;
            ar >> carried;
            if (carried.GetStatus() == COleDateTime::valid) date = carried.m_dt;
        });
    } catch (...) {
        return 0;
    }
    return date;
}

// Whether a record holds the same print as before: what it says of the content and the time, or
// that it says nothing.
bool SamePrint(const CFingerprint& a, const CFingerprint& b) {
    if (!a.exists || !b.exists) return a.exists == b.exists;
    return a.SameContent(b) && a.mtime == b.mtime;
}

std::string NotAFlock(const std::string& path) {
    return "The file " + Quote(path) + " is not a Corvalen flock, or it is damaged.";
}

}  // namespace

// ---- the pairs this account made ------------------------------------------------------------------

std::string CKnownPairs::Path() {
    const char* state = getenv("XDG_STATE_HOME");
    std::string folder;
    if (state && state[0] == '/') {
        folder = state;
    } else {
        const char* home = getenv("HOME");
        folder = std::string(home && *home ? home : "/") + "/.local/state";
    }
    return folder + "/corvalen/briefcase-pairs";
}

bool CKnownPairs::Load(std::string& error) {
    m_pairs.clear();
    std::ifstream in(Path(), std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(Path(), ec))) return true;
        error = "The record of your briefcase pairs " + Quote(Path()) + " could not be read.";
        return false;
    }
    int number = 0;
    bool read = true;
    std::string line;
    while (read && std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (line == "[pair]") {
            m_pairs.emplace_back();
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || m_pairs.empty()) {
            read = false;
            break;
        }
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        CSyncPair& pair = m_pairs.back();
        try {
            if (key == "reconciled")
                pair.reconciled = std::stod(value);
            else if (key == "pending")
                pair.pending = std::stod(value);
            else if (key == "undecided")
                pair.undecided = value == "1";
            else if (key == "left") {
                pair.piecesKnown = true;
                pair.pieces = value;
            }
            else
                read = ReadPairField(pair, key, value);
        } catch (const std::exception&) {
            read = false;
        }
    }
    if (!read || std::any_of(m_pairs.begin(), m_pairs.end(),
                             [](const CSyncPair& p) { return p.original.empty() || p.replica.empty(); })) {
        error = "The record of your briefcase pairs " + Quote(Path()) + " is damaged at line " +
                std::to_string(number) + "; it was left as it is.";
        m_pairs.clear();
        return false;
    }
    return true;
}

void CKnownPairs::Save(IFileOps& ops) const {
    std::ostringstream out;
    out.precision(17);
    out << "# The Corvalen briefcase pairs made by this account: a data file, its replica, the pair's\n"
           "# identity, and what both copies held after the last update.\n";
    for (const CSyncPair& pair : m_pairs) {
        out << "\n[pair]\noriginal=" << pair.original << "\nreplica=" << pair.replica << "\n";
        if (!pair.id.empty()) out << "id=" << pair.id << "\n";
        WritePrints(out, pair);
        if (pair.reconciled != 0) out << "reconciled=" << pair.reconciled << "\n";
        if (pair.pending != 0) out << "pending=" << pair.pending << "\n";
        if (pair.undecided) out << "undecided=1\n";
        if (pair.undecided && pair.piecesKnown) out << "left=" << pair.pieces << "\n";
    }
    const std::string text = out.str();
    std::error_code ec;
    fs::create_directories(fs::path(Path()).parent_path(), ec);
    SafeSaveFile(Path(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), ops);
}

const CSyncPair* CKnownPairs::Find(const std::string& original, const std::string& replica) const {
    for (const CSyncPair& pair : m_pairs)
        if (pair.original == original && pair.replica == replica) return &pair;
    return nullptr;
}

void CKnownPairs::Put(const CSyncPair& pair) {
    for (CSyncPair& known : m_pairs)
        if (known.original == pair.original && known.replica == pair.replica) {
            known = pair;
            return;
        }
    m_pairs.push_back(pair);
}

bool CKnownPairs::Remember(const std::vector<CSyncPair>& pairs, IFileOps& ops, std::string& error,
                           bool wait) {
    std::error_code ec;
    fs::create_directories(fs::path(Path()).parent_path(), ec);
    CFileLock lock;
    // Another update holds it only while it notes its pairs: a few seconds see that done.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(wait ? 5 : 0);
    CFileLock::Result locked = lock.Lock(Path());
    while (locked == CFileLock::heldByOther && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        locked = lock.Lock(Path());
    }
    if (locked != CFileLock::acquired) {
        error = "The record of your briefcase pairs " + Quote(Path()) +
                (locked == CFileLock::heldByOther ? " is busy: another update is using it."
                                                  : " cannot be locked.");
        return false;
    }
    CKnownPairs known;
    if (!known.Load(error)) return false;
    for (const CSyncPair& pair : pairs) known.Put(pair);
    try {
        known.Save(ops);
    } catch (const CFileException& e) {
        if (!e.NewFileInPlace()) {
            error =
                "The record of your briefcase pairs " + Quote(Path()) + " could not be saved: " + e.what();
            return false;
        }
    }
    return true;
}

std::string NewPairIdentity() {
    uint8_t bits[16];
    size_t got = 0;
    while (got < sizeof bits) {
        const ssize_t n = getrandom(bits + got, sizeof bits - got, 0);
        if (n < 0 && errno == EINTR) continue;
        // The kernel's generator does not fail once it is ready; a pair is never made without one.
        if (n <= 0) throw std::runtime_error("no random numbers for a pair identity");
        got += size_t(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (uint8_t b : bits) id += {kHex[b >> 4], kHex[b & 15]};
    return id;
}

// ---- fingerprints --------------------------------------------------------------------------------

CFingerprint CFingerprint::Of(uint64_t size, const struct stat& st, std::string sha256) {
    CFingerprint print;
    print.exists = true;
    print.size = size;
    print.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    print.sha256 = std::move(sha256);
    return print;
}

namespace {

// SHA-256 through the system's crypto library, which uses the processor's SHA instructions where it
// has them: a flock's print is taken twice or more in each update.
class CSha256 {
public:
    CSha256() : m_ctx(EVP_MD_CTX_new()) {
        if (!m_ctx || EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) != 1) {
            EVP_MD_CTX_free(m_ctx);
            throw std::bad_alloc();
        }
    }
    ~CSha256() { EVP_MD_CTX_free(m_ctx); }
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void Update(const uint8_t* data, size_t size) {
        if (EVP_DigestUpdate(m_ctx, data, size) != 1) throw std::bad_alloc();
    }
    // Lower-case hex.
    std::string Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_ctx, digest, &length) != 1) throw std::bad_alloc();
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < length; ++i) {
            hex += kDigits[digest[i] >> 4];
            hex += kDigits[digest[i] & 15];
        }
        return hex;
    }

private:
    EVP_MD_CTX* m_ctx;
};

}  // namespace

CFingerprint CFingerprint::OfBytes(std::span<const uint8_t> bytes, const struct stat& st) {
    CSha256 sum;
    sum.Update(bytes.data(), bytes.size());
    return Of(bytes.size(), st, sum.Hex());
}

int CFingerprint::OfOpenFile(const CPinnedFile& file, CFingerprint& print) {
    struct stat st {};
    if (fstat(file.Fd(), &st) != 0) return errno;
    if (uint64_t(st.st_size) > kMaxDataFileSize) return EFBIG;
    CSha256 sum;
    std::vector<uint8_t> piece(size_t(1) << 20);
    uint64_t done = 0;
    while (done < uint64_t(st.st_size)) {
        const size_t want = size_t(std::min<uint64_t>(piece.size(), uint64_t(st.st_size) - done));
        const ssize_t n = pread(file.Fd(), piece.data(), want, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;  // shrank while it was read
        sum.Update(piece.data(), size_t(n));
        done += uint64_t(n);
    }
    print = Of(done, st, sum.Hex());
    return 0;
}

bool CFingerprint::OfFile(const std::string& path, CFingerprint& print, std::string& error, int* osError) {
    print = CFingerprint();
    CPinnedFile file;
    int err = file.Open(path);
    if (err == ENOENT) return true;
    if (!err) err = OfOpenFile(file, print);
    if (!err) return true;
    error = OpenErrorText(path, err);
    if (osError) *osError = err;
    return false;
}

// ---- the record ----------------------------------------------------------------------------------

bool CSyncRecord::Load(std::string& error) {
    pairs.clear();
    std::ifstream in(Path(), std::ios::binary);
    if (!in) {
        if (errno == ENOENT || !fs::exists(Path())) return true;
        error = "The briefcase record " + Quote(Path()) + " could not be read.";
        return false;
    }
    return Read(in, error);
}

bool CSyncRecord::Load(const CPinnedFile& file, std::string& error) {
    pairs.clear();
    std::vector<uint8_t> bytes;
    struct stat st {};
    // A record is a few lines a pair; one of a megabyte is none.
    if (const int err = file.Read(bytes, st, uint64_t(1) << 20)) {
        error = "The briefcase record " + Quote(Path()) + " could not be read: " + ErrnoText(err) + ".";
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return Read(in, error);
}

bool CSyncRecord::Read(std::istream& in, std::string& error) {
    std::string line;
    int number = 0;
    auto damaged = [&] {
        error = "The briefcase record " + Quote(Path()) + " is damaged at line " + std::to_string(number) +
                "; it was left as it is.";
        pairs.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (line == "[pair]") {
            pairs.emplace_back();
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || pairs.empty()) return damaged();
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        CSyncPair& pair = pairs.back();
        try {
            if (!ReadPairField(pair, key, value)) return damaged();
        } catch (const std::exception&) {
            return damaged();
        }
    }
    for (const CSyncPair& pair : pairs)
        if (pair.original.empty() || pair.replica.empty() || pair.replica.find('/') != std::string::npos) {
            number = 0;
            return damaged();
        }
    return true;
}

std::string CSyncRecord::Text() const {
    std::ostringstream out;
    out << "# Corvalen briefcase: each data file and its copy (replica) in this folder, with what both\n"
           "# held when they were last in step.\n";
    for (const CSyncPair& pair : pairs) {
        out << "\n[pair]\noriginal=" << pair.original << "\nreplica=" << pair.replica << "\n";
        if (!pair.id.empty()) out << "id=" << pair.id << "\n";
        WritePrints(out, pair);
    }
    return out.str();
}

void CSyncRecord::Save(IFileOps& ops) const {
    const std::string text = Text();
    SafeSaveFile(Path(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), ops);
}

void CSyncRecord::Save(CPinnedFile& file, IFileOps& ops) const {
    const std::string text = Text();
    CSafeSaveFile out(file, ops);
    out.Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    out.Commit();
}

CSyncPair* CSyncRecord::Find(const std::string& replicaName) {
    for (CSyncPair& pair : pairs)
        if (pair.replica == replicaName) return &pair;
    return nullptr;
}

// ---- the host ------------------------------------------------------------------------------------

CReplicaHost::CReplicaHost(std::string libraryPath, IReplicaHostUI& ui, IFileOps& ops)
    : m_library(std::move(libraryPath)), m_ui(ui), m_ops(ops) {
    SetStorageFileOps(&ops == &SystemFileOps() ? nullptr : &ops);
}

CReplicaHost::~CReplicaHost() {
    SetStorageFileOps(nullptr);
}

std::string CReplicaHost::DefaultLibraryPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / "libquillmere.so";
        if (fs::exists(beside, ec)) return beside.string();
    }
    return (fs::path(CvlInstallPrefix()) / CVL_QUILLMERE_LIBDIR / "libquillmere.so").string();
}

bool CReplicaHost::LoadLibrary() {
    if (m_module.IsLoaded()) return true;
    if (!m_module.Load(m_library) || !m_module.GetProc("DllGetClassObject")) {
        m_module.Free();
        m_ui.Report(IReplicaHostUI::error,
                    "The reconciler library " + Quote(m_library) + " cannot be loaded.");
        return false;
    }
    return true;
}

HRESULT CReplicaHost::CreateObject(REFCLSID clsid, REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (!LoadLibrary()) return E_FAIL;
    auto getClassObject = m_module.Get<PFN_DllGetClassObject>("DllGetClassObject");
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory) return FAILED(hr) ? hr : E_FAIL;
    hr = factory->CreateInstance(nullptr, riid, ppv);
    factory->Release();
    return hr;
}

bool CReplicaHost::MakeReplica(const std::string& originalArg, const std::string& replicaArg) {
    // Recorded as they resolve, as an update checks them.
    std::string original = ResolvedPath(originalArg);
    if (original.empty()) original = AbsolutePath(originalArg);
    const std::string asGiven = AbsolutePath(replicaArg);
    std::string folder = ResolvedPath(fs::path(asGiven).parent_path().string());
    if (folder.empty()) folder = fs::path(asGiven).parent_path().string();
    const std::string name = fs::path(asGiven).filename().string();
    const std::string replica = folder + "/" + name;
    auto fail = [&](const std::string& text) {
        m_ui.Report(IReplicaHostUI::error, text);
        return false;
    };
    if (original.find('\n') != std::string::npos || replica.find('\n') != std::string::npos)
        return fail("A file name with a line break cannot be recorded in a briefcase.");
    if (name.empty() || name == CSyncRecord::kFileName)
        return fail(Quote(replicaArg) + " is not a file name.");
    std::error_code ec;
    if (fs::exists(fs::symlink_status(replica, ec)))
        return fail("The replica " + Quote(replica) + " already exists; choose a name that is not taken.");
    if (!fs::is_directory(folder, ec)) return fail("The folder " + Quote(folder) + " does not exist.");
    // The replica and the stick's record are made, read and written inside the folder opened once,
    // never through a link planted at its name or the folder's.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) return fail("The replica could not be written: " + ErrnoText(errno) + ".");
    struct CloseFolder {
        int fd;
        ~CloseFolder() { close(fd); }
    } closeFolder{folderFd};

    CSyncRecord record(folder);
    CPinnedFile recordFile;
    CFileLock recordLock;
    // A record made for this replica goes again when no replica is made.
    struct CMadeRecord {
        bool made = false, kept = false;
        int folderFd;
        CPinnedFile& file;
        ~CMadeRecord() {
            struct stat named {
            }, ours{};
            if (made && !kept && file.IsOpen() && fstat(file.Fd(), &ours) == 0 && ours.st_size == 0 &&
                fstatat(folderFd, CSyncRecord::kFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_dev == ours.st_dev && named.st_ino == ours.st_ino)
                unlinkat(folderFd, CSyncRecord::kFileName, 0);
        }
    } madeRecord{false, false, folderFd, recordFile};
    if (!HoldRecord(record, recordFile, recordLock, folderFd, &madeRecord.made)) return false;
    std::string error;

    std::vector<uint8_t> bytes;
    struct stat st {};
    if (const int err = ReadCopy(original, bytes, st)) return fail(OpenErrorText(original, err));
    const CFingerprint originalPrint = CFingerprint::OfBytes(bytes, st);
    if (!HoldsFlock(bytes)) return fail(NotAFlock(original) + " No replica was made.");
    // Made where nothing stood; then written, stamped and read through what was made.
    struct stat madeSt {};
    if (const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        fd >= 0) {
        fstat(fd, &madeSt);
        close(fd);
    } else if (errno == EEXIST) {
        return fail("The replica " + Quote(replica) + " already exists; choose a name that is not taken.");
    } else {
        return fail("The replica could not be written: " + ErrnoText(errno) + ".");
    }
    // From here on a failure takes the new replica away again: the file made, in the folder it was
    // made in, whatever the path names by then.
    CPinnedFile made;
    auto undo = [&](const std::string& text) {
        struct stat named {}, ours = madeSt;
        // After a save, the pinned file is the replica.
        if (made.IsOpen()) fstat(made.Fd(), &ours);
        if (fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == ours.st_dev &&
            named.st_ino == ours.st_ino)
            unlinkat(folderFd, name.c_str(), 0);
        return fail(text + " No replica was made.");
    };
    if (replicaMadeHook) replicaMadeHook(replica);
    CFileLock madeLock;
    if (const int err = made.Open(replica)) return undo(OpenErrorText(replica, err));
    {
        struct stat opened {};
        if (fstat(made.Fd(), &opened) != 0 || opened.st_dev != madeSt.st_dev || opened.st_ino != madeSt.st_ino) {
            made.Close();
            return undo(ReplacedText(replica));
        }
    }
    if (madeLock.Lock(made) != CFileLock::acquired)
        return undo(StorageErrorText(STG_E_ACCESSDENIED, replica));
    try {
        CSafeSaveFile out(made, m_ops);
        out.Write(bytes);
        out.Commit();
    } catch (const CFileException& e) {
        if (!e.NewFileInPlace())
            return undo("The replica could not be written: " + std::string(e.what()) + ".");
    }
    madeLock.FollowReplacedFile();
    {
        void* raw = nullptr;
        HRESULT hr = CreateObject(CLSID_FlockReplicaNotify, IID_INotifyReplica, &raw);
        if (FAILED(hr)) return undo("The reconciler could not be started.");
        auto notify = CComPtr<INotifyReplica>::Adopt(static_cast<INotifyReplica*>(raw));
        auto persist = CComPtr<IPersistStorage>::Adopt(
            QueryInterfaceAs<IPersistStorage>(notify.Get(), IID_IPersistStorage));
        CComPtr<IStorage> stg;
        hr = OpenPinnedDataFileStorage(made, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.Out());
        if (FAILED(hr)) return undo(StorageErrorText(hr, replica));
        if (!persist || FAILED(persist->Load(stg.Get())))
            return undo("The file " + Quote(original) + " holds no flock.");
        auto moniker = CComPtr<IMoniker>::Adopt(NewFileMoniker(original));
        IMoniker* others[1] = {moniker.Get()};
        if (FAILED(notify->YouAreAReplica(1, others)) || FAILED(stg->Commit(STGC_DEFAULT)))
            return undo("The replica " + Quote(replica) + " could not be stamped.");
    }
    madeLock.FollowReplacedFile();
    CSyncPair pair;
    pair.original = original;
    pair.replica = name;
    pair.originalPrint = originalPrint;
    std::vector<uint8_t> replicaBytes;
    if (const int err = made.Read(replicaBytes, st, kMaxDataFileSize, CCompoundFileReader::kSpareRoom))
        return undo(OpenErrorText(replica, err));
    pair.replicaPrint = CFingerprint::OfBytes(replicaBytes, st);
    try {
        pair.id = NewPairIdentity();
    } catch (const std::exception&) {
        return undo("No identity could be made for the pair.");
    }
    CSyncPair known = pair;
    known.replica = replica;
    known.reconciled = ReconciledDate(replicaBytes);
    if (!CKnownPairs::Remember({known}, m_ops, error)) return undo(error);
    // A pair whose replica was deleted by hand gives way to the new one.
    if (CSyncPair* stale = record.Find(name))
        *stale = pair;
    else
        record.pairs.push_back(pair);
    try {
        record.Save(recordFile, m_ops);
    } catch (const CFileException& e) {
        if (!e.NewFileInPlace())
            return undo(e.m_lOsError == ESTALE
                            ? ReplacedText(record.Path())
                            : "The briefcase record could not be saved: " + std::string(e.what()) + ".");
    }
    madeRecord.kept = true;
    m_ui.Report(IReplicaHostUI::info, "Made " + Quote(replica) + " a replica of " + Quote(original) + ".");
    return true;
}

struct CReplicaHost::CHeldCopy {
    CPinnedFile file;
    CFileLock lock;
    std::vector<uint8_t> bytes;
    CFingerprint print;
    // The last-reconciled date of the flock in the file as it was written, where that is known
    // without the bytes; 0: read from the bytes.
    double writtenDate = 0;
    const std::string& Path() const { return file.Path(); }
    // The bytes and print of the file now open (after a save replaced it); 0, or the errno.
    int Reread() {
        struct stat st {};
        if (const int err = file.Read(bytes, st, kMaxDataFileSize, CCompoundFileReader::kSpareRoom)) return err;
        print = CFingerprint::OfBytes(bytes, st);
        writtenDate = 0;
        return 0;
    }
    // Only the print: a flock's worth of memory is not filled for it.
    int RereadPrint() {
        bytes.clear();
        writtenDate = 0;
        return CFingerprint::OfOpenFile(file, print);
    }
    // Its flock's last-reconciled date; 0 when it holds no flock or no such date.
    double Date() { return writtenDate ? writtenDate : ReconciledDate(bytes); }
    // The same where the flock is read whole later, by the merge.
    double Carried() { return writtenDate ? writtenDate : CarriedDate(bytes); }
};

bool CReplicaHost::Hold(const std::string& path, CHeldCopy& copy) {
    auto fail = [&](const std::string& text) {
        m_ui.Report(IReplicaHostUI::error, text);
        return false;
    };
    if (const int err = copy.file.Open(path))
        return fail(err == ENOENT ? "The copy " + Quote(path) + " is missing; the pair was not updated."
                                  : OpenErrorText(path, err));
    int err = 0;
    switch (copy.lock.Lock(copy.file, nullptr, &err)) {
        case CFileLock::acquired:
            break;
        case CFileLock::heldByOther:
            return fail(StorageErrorText(STG_E_ACCESSDENIED, path));
        case CFileLock::unavailable:
            return fail("The file " + Quote(path) + " cannot be locked: " + ErrnoText(err) + ".");
    }
    // The lock is on the file opened; the name must still hold it, or another file has it now.
    if (!copy.file.StillInPlace()) return fail(ReplacedText(path));
    if (const int readErr = copy.Reread()) return fail(OpenErrorText(path, readErr));
    return true;
}

bool CReplicaHost::HoldRecord(CSyncRecord& record, CPinnedFile& file, CFileLock& lock, int madeIn,
                              bool* made) {
    auto fail = [&](const std::string& text) {
        m_ui.Report(IReplicaHostUI::error, text);
        return false;
    };
    // A record swapped for another file between its opening and its lock is opened again: the lock
    // must be on the file the name holds.
    for (int attempt = 0; attempt < 3; ++attempt) {
        lock.Unlock();
        file.Close();
        int err = file.Open(record.Path());
        if (err == ENOENT && madeIn >= 0) {
            const int fd = openat(madeIn, CSyncRecord::kFileName,
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                close(fd);
                if (made) *made = true;
            } else if (const int why = errno; why != EEXIST) {
                return fail("The briefcase record " + Quote(record.Path()) +
                            " could not be made: " + ErrnoText(why) + ".");
            }
            err = file.Open(record.Path());
        }
        if (err) return fail(OpenErrorText(record.Path(), err));
        if (recordOpenedHook) recordOpenedHook(record.Path());
        if (lock.Lock(file) != CFileLock::acquired)
            return fail("Another update of the briefcase in " + Quote(record.Folder()) + " is running.");
        if (!file.StillInPlace()) continue;
        std::string error;
        if (!record.Load(file, error)) return fail(error);
        return true;
    }
    return fail(ReplacedText(record.Path()));
}

bool CReplicaHost::StillInPlace(const CHeldCopy& a, const CHeldCopy& b) {
    for (const CHeldCopy* copy : {&a, &b})
        if (!copy->file.StillInPlace()) {
            m_ui.Report(IReplicaHostUI::error, ReplacedText(copy->Path()) + " Nothing was copied.");
            return false;
        }
    return true;
}

bool CReplicaHost::TakePrints(CHeldCopy& original, CHeldCopy& replica, const CFlockDates* dates) {
    // The date the merge left in the replica is the reconciler's word while the replica is the file
    // that word was given for; another is read whole for it.
    auto isWritten = [&] {
        struct stat st {};
        const struct stat& was = dates->writtenFile;
        return dates->written != 0 && fstat(replica.file.Fd(), &st) == 0 && st.st_dev == was.st_dev &&
               st.st_ino == was.st_ino && st.st_size == was.st_size &&
               st.st_mtim.tv_sec == was.st_mtim.tv_sec && st.st_mtim.tv_nsec == was.st_mtim.tv_nsec &&
               st.st_ctim.tv_sec == was.st_ctim.tv_sec && st.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
    };
    for (CHeldCopy* copy : {&original, &replica}) {
        int err = copy->RereadPrint();
        if (!err && copy == &replica && dates) {
            if (isWritten())
                replica.writtenDate = dates->written;
            else
                err = replica.Reread();
        }
        if (err) {
            m_ui.Report(IReplicaHostUI::error, OpenErrorText(copy->Path(), err));
            return false;
        }
    }
    return true;
}

namespace {

// Gives the flock in a data file's streams another last-reconciled date; false when the streams
// hold no flock that reads whole.
bool SetReconciledDate(CDataFileStreams& file, const COleDateTime& date) {
    std::vector<uint8_t>* contents = file.Find("Contents");
    if (!contents) return false;
    size_t end = 0;
    std::vector<uint8_t> stored;
    try {
        CDocumentArchive read;
        CArchive ar{std::span<const uint8_t>(*contents)};
        read.Read(ar);
        end = ar.GetPosition();
        CArchive out(stored, CArchive::store);
        out << date;
    } catch (...) {
        return false;
    }
    // The date is the flock's last field: written where it lies, every other byte stays as it was.
    if (end < stored.size()) return false;
    std::copy(stored.begin(), stored.end(), contents->begin() + ptrdiff_t(end - stored.size()));
    return true;
}

}  // namespace

CReplicaHost::Outcome CReplicaHost::CopyChanged(CHeldCopy& from, CHeldCopy& to, CSyncPair& known) {
    auto fail = [&](const std::string& text) {
        m_ui.Report(IReplicaHostUI::error, text + " Nothing was copied.");
        return failed;
    };
    if (!StillInPlace(from, to)) return failed;
    if (!HoldsFlock(to.bytes)) return fail(NotAFlock(to.Path()));
    // Both copies leave with the same last reconciliation, as after a merge: edits made after it
    // are what the next merge takes for changes. Setting it reads the changed copy's flock whole,
    // which is the check that it holds one.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CDataFileStreams file;
    try {
        // The bytes are read again after the saves.
        file = ReadDataFileStreamsFromBytes(std::move(from.bytes));
        if (!SetReconciledDate(file, now)) return fail(NotAFlock(from.Path()));
    } catch (const std::exception&) {
        return fail(NotAFlock(from.Path()));
    }
    // The copy that takes the change is written first, the changed one's date last: stopped between
    // the two, both copies hold every change, and the user's record names the date the one written
    // carries, which the next update merges from. Unrecorded, the copy goes ahead all the same.
    known.pending = now.m_dt;
    if (std::string error; !CKnownPairs::Remember({known}, m_ops, error)) known.pending = 0;
    try {
        SaveDataFileStreams(to.file, file, m_ops);
    } catch (const CFileException& e) {
        if (!e.NewFileInPlace()) {
            m_ui.Report(IReplicaHostUI::error, e.m_lOsError == ESTALE
                                                   ? ReplacedText(to.Path())
                                                   : "Could not copy " + Quote(from.Path()) + " over " +
                                                         Quote(to.Path()) + ": " + e.what() + ". " +
                                                         Quote(to.Path()) + " is unchanged.");
            return failed;
        }
    }
    to.lock.FollowReplacedFile();
    if (const int err = to.Reread()) {
        m_ui.Report(IReplicaHostUI::error, OpenErrorText(to.Path(), err));
        return failed;
    }
    try {
        SaveDataFileStreams(from.file, file, m_ops);
    } catch (const CFileException& e) {
        if (!e.NewFileInPlace()) {
            m_ui.Report(IReplicaHostUI::error,
                        (e.m_lOsError == ESTALE ? ReplacedText(from.Path())
                                                : "The date of this update could not be written into " +
                                                      Quote(from.Path()) + ": " + e.what() + ".") +
                            " " + Quote(to.Path()) + " holds its changes; the next update brings the two "
                            "into step.");
            return failed;
        }
    }
    from.lock.FollowReplacedFile();
    if (const int err = from.Reread()) {
        m_ui.Report(IReplicaHostUI::error, OpenErrorText(from.Path(), err));
        return failed;
    }
    from.writtenDate = to.writtenDate = now.m_dt;
    return upToDate;
}

CReplicaHost::PairState CReplicaHost::CheckPair(const CSyncRecord& record, const CSyncPair& pair,
                                                std::string& why, CSyncPair* knownPair) {
    const std::string folder = ResolvedPath(record.Folder());
    const std::string replica = folder + "/" + pair.replica;
    const std::string named = "The briefcase record in " + Quote(record.Folder()) + " pairs " +
                              Quote(pair.replica) + " with " + Quote(pair.original);
    std::string reason = folder.empty() ? "its folder cannot be found" : WhyUnsafe(pair.original);
    if (reason.empty() &&
        (pair.replica == "." || pair.replica == ".." || pair.replica == CSyncRecord::kFileName))
        reason = Quote(pair.replica) + " is no file of the briefcase";
    if (reason.empty()) {
        reason = WhyUnsafe(replica);
        if (!reason.empty()) reason = "the briefcase copy " + Quote(replica) + " is not a plain file there";
    } else if (reason.starts_with("it ")) {
        reason = "the file " + reason.substr(3);
    }
    if (!reason.empty()) {
        why = named + ", but " + reason + ". Nothing was read or written.";
        return unsafePair;
    }
    CKnownPairs known;
    if (!known.Load(why)) return unknownPair;
    const CSyncPair* mine = known.Find(pair.original, replica);
    const std::string confirm =
        " Nothing was read or written. If it is yours, confirm it in the briefcase window "
        "(quillmere-host window " +
        Quote(record.Folder()) + ") and update again.";
    if (!mine) {
        why = named + ", a pair not made by you on this computer." + confirm;
        return unknownPair;
    }
    // An older record of the user's names the paths alone, which another stick mounted at the same
    // place would match as well.
    if (mine->id.empty()) {
        why = named +
              ", a pair that your record of pairs holds without an identity (it was made by an "
              "older version), so this stick cannot be told from another of the same name." +
              confirm;
        return unknownPair;
    }
    if (pair.id != mine->id) {
        why = named + ", but this stick is not the one you made that pair with: its record carries " +
              (pair.id.empty() ? std::string("no identity") : std::string("another identity")) +
              ". It may be another stick with the same name." + confirm;
        return unknownPair;
    }
    if (knownPair) *knownPair = *mine;
    return inStep;
}

bool CReplicaHost::ConfirmPair(const CSyncRecord& shown, const CSyncPair& pair) {
    auto fail = [&](const std::string& text) {
        m_ui.Report(IReplicaHostUI::error, text);
        return false;
    };
    std::string error;
    if (CheckPair(shown, pair, error) == unsafePair) return fail(error);
    // The stick's record as it is now, under its lock: the pair confirmed must still be the one shown.
    CSyncRecord record(ResolvedPath(shown.Folder()));
    CPinnedFile recordFile;
    CFileLock recordLock;
    if (!HoldRecord(record, recordFile, recordLock)) return false;
    CSyncPair* onStick = record.Find(pair.replica);
    if (!onStick || onStick->original != pair.original)
        return fail("The briefcase record in " + Quote(record.Folder()) + " has changed; look at it again.");
    // The stick's identity becomes the pair's; a stick without one gets a new one in both records.
    const bool newIdentity = onStick->id.empty();
    CSyncPair known = *onStick;
    if (newIdentity) {
        try {
            known.id = NewPairIdentity();
        } catch (const std::exception&) {
            return fail("No identity could be made for the pair.");
        }
    }
    known.replica = record.Folder() + "/" + pair.replica;
    // The user's word stands for the stick's prints; the last-reconciled date is taken at the next
    // update. The window confirms on its own thread, which must not stand still for another update.
    if (!CKnownPairs::Remember({known}, m_ops, error, false)) return fail(error);
    if (!newIdentity) return true;
    onStick->id = known.id;
    try {
        record.Save(recordFile, m_ops);
    } catch (const CFileException& e) {
        if (!e.NewFileInPlace())
            return fail((e.m_lOsError == ESTALE
                             ? ReplacedText(record.Path())
                             : "The briefcase record could not be saved: " + std::string(e.what()) + ".") +
                        " Confirm the pair again.");
    }
    return true;
}

CReplicaHost::PairState CReplicaHost::JudgePair(const CSyncRecord& record, const CSyncPair& pair,
                                                std::string& error) {
    CSyncPair known;
    if (const PairState allowed = CheckPair(record, pair, error, &known); allowed != inStep) return allowed;
    CFingerprint original, replica;
    const std::string replicaPath = record.ReplicaPath(pair);
    int err = 0;
    if (!CFingerprint::OfFile(pair.original, original, error, &err) ||
        !CFingerprint::OfFile(replicaPath, replica, error, &err))
        return err == EFBIG ? tooLarge : unreadable;
    for (auto [print, path] : {std::pair{&original, &pair.original}, {&replica, &replicaPath}})
        if (!print->exists) {
            error = "The copy " + Quote(*path) + " is missing.";
            return copyMissing;
        }
    if (known.undecided) {
        error = "The last update of " + Quote(replicaPath) + " and " + Quote(pair.original) +
                " left differences undecided; Update offers them again.";
        return undecidedLeft;
    }
    const bool recorded = known.originalPrint.exists || known.replicaPrint.exists;
    return ComparePrints(recorded ? known : pair, original, replica);
}

CReplicaHost::PairState CReplicaHost::ComparePrints(const CSyncPair& pair, const CFingerprint& original,
                                                    const CFingerprint& replica) {
    const bool originalMoved = !original.SameContent(pair.originalPrint);
    const bool replicaMoved = !replica.SameContent(pair.replicaPrint);
    if (original.SameContent(replica) || (!originalMoved && !replicaMoved)) return inStep;
    return originalMoved && replicaMoved ? bothChanged : originalMoved ? originalChanged : replicaChanged;
}

CReplicaHost::Outcome CReplicaHost::UpdatePair(const CSyncRecord& record, CSyncPair& pair) {
    const std::string replicaPath = record.ReplicaPath(pair);
    // Before anything of either file is read.
    CSyncPair known;
    {
        std::string why;
        switch (CheckPair(record, pair, why, &known)) {
            case inStep:
                break;
            case unknownPair:
                m_ui.Report(IReplicaHostUI::error, why);
                return unconfirmed;
            default:
                m_ui.Report(IReplicaHostUI::error, why);
                return failed;
        }
    }
    // What the copies held after the last update is the user's record's to say, not the stick's;
    // the stick's record is corrected only by an update that ends well.
    CSyncPair judged = pair;
    if (known.originalPrint.exists || known.replicaPrint.exists) {
        judged.originalPrint = known.originalPrint;
        judged.replicaPrint = known.replicaPrint;
    }
    // Each copy is opened once, without following links, and checked, locked, read and written
    // only through what was opened.
    const CSyncPair recorded = known;
    CHeldCopy original, replica;
    if (!Hold(pair.original, original) || !Hold(replicaPath, replica)) return failed;
    if (beforeWriteHook) beforeWriteHook(pair.original, replicaPath);
    Outcome outcome = upToDate;
    PairState state = ComparePrints(judged, original.print, replica.print);
    // Copies an update left differences in are merged, never copied over each other, until the
    // differences are decided.
    if (known.undecided) state = bothChanged;
    // Copies found the same as each other but not as recorded were written by an update that ended
    // before its record: the date they carry is the pair's.
    const bool unrecorded =
        !original.print.SameContent(judged.originalPrint) || !replica.print.SameContent(judged.replicaPrint);
    switch (state) {
        case inStep:
            pair.originalPrint = original.print;
            pair.replicaPrint = replica.print;
            break;
        case replicaChanged:
            if (CopyChanged(replica, original, known) == failed) return failed;
            outcome = copiedToOriginal;
            break;
        case originalChanged:
            if (CopyChanged(original, replica, known) == failed) return failed;
            outcome = copiedToReplica;
            break;
        default:
            if (!StillInPlace(original, replica)) return failed;
            outcome = Reconcile(pair, original, replica, MergeReference(known, original, replica), known);
            break;
    }
    if (outcome == copiedToOriginal || outcome == copiedToReplica) {
        pair.originalPrint = original.print;
        pair.replicaPrint = replica.print;
    }
    if (outcome != failed && outcome != stopped) {
        const CSyncPair& was = recorded;
        // A copy notes the date it is writing in the record meanwhile, which goes once it is written.
        const bool copied = outcome == copiedToOriginal || outcome == copiedToReplica || was.pending != 0;
        known.originalPrint = pair.originalPrint;
        known.replicaPrint = pair.replicaPrint;
        // Differences left undecided lie in both copies under stamps at or before the date this
        // merge wrote: the next merge reads from that date too, so that what crossed in this one is
        // no change made since, and finds them again by what the copies hold.
        known.undecided = outcome == reconciledIncomplete;
        known.pending = 0;
        if (!known.undecided) {
            known.piecesKnown = false;
            known.pieces.clear();
        }
        if (outcome != upToDate || was.reconciled == 0 || unrecorded) {
            if (const double date = replica.Date()) known.reconciled = date;
        }
        std::string error;
        if ((!SamePrint(known.originalPrint, was.originalPrint) || !SamePrint(known.replicaPrint, was.replicaPrint) ||
             known.reconciled != was.reconciled || known.undecided != was.undecided ||
             known.piecesKnown != was.piecesKnown || known.pieces != was.pieces || copied) &&
            !CKnownPairs::Remember({known}, m_ops, error))
            // The copies are in step; the next update finds them so again, by what they hold.
            m_ui.Report(IReplicaHostUI::warning, error.ends_with('.') ? error : error + ".");
    }
    return outcome;
}

double CReplicaHost::MergeReference(const CSyncPair& known, CHeldCopy& original, CHeldCopy& replica) {
    // Both copies carry one date only when one update wrote both; one that ended before its record
    // leaves a date newer than the record's in both. A merge stopped between its two writes leaves
    // them different, and the record's date stands.
    const double carried = replica.Carried();
    if (carried > known.reconciled && carried == original.Carried()) return carried;
    // A copy stopped between its two writes: the copy written first holds every change under the
    // date recorded for it, and so does the other under its older date.
    if (known.pending > known.reconciled && (carried == known.pending || original.Carried() == known.pending))
        return known.pending;
    return known.reconciled;
}

CReplicaHost::Outcome CReplicaHost::Reconcile(CSyncPair& pair, CHeldCopy& original, CHeldCopy& replica,
                                              double reference, CSyncPair& known) {
    const std::string replicaPath = replica.Path();
    const CFingerprint originalBefore = original.print, replicaBefore = replica.print;
    HRESULT hr = E_FAIL, bindError = S_OK;
    CFlockDates dates;  // outlives the storage, released with the reconciler
    {
        void* raw = nullptr;
        hr = CreateObject(CLSID_FlockReconciler, IID_IPersistStorage, &raw);
        if (FAILED(hr)) {
            m_ui.Report(IReplicaHostUI::error, "The reconciler could not be started.");
            return failed;
        }
        auto persist = CComPtr<IPersistStorage>::Adopt(static_cast<IPersistStorage*>(raw));
        {
            // The merge's reference is the last reconciliation the user's record holds; a stick's copy
            // that says otherwise is read as if it said that (nothing is written for it).
            dates.readAs = reference;
            dates.differencesLeft = known.undecided;
            dates.piecesKnown = known.piecesKnown;
            dates.pieces = known.pieces;
            CComPtr<IStorage> stg;
            // Both copies are merged from the bytes their prints were taken of, not read again.
            hr = OpenPinnedDataFileStorage(replica.file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.Out(),
                                           &dates, &replica.bytes);
            if (FAILED(hr)) {
                m_ui.Report(IReplicaHostUI::error, StorageErrorText(hr, replicaPath));
                return failed;
            }
            if (FAILED(persist->Load(stg.Get()))) {
                m_ui.Report(IReplicaHostUI::error, "The replica " + Quote(replicaPath) + " holds no flock.");
                return failed;
            }
        }
        auto recon = CComPtr<IReconcilableObject>::Adopt(
            QueryInterfaceAs<IReconcilableObject>(persist.Get(), IID_IReconcilableObject));
        auto moniker = CComPtr<CHostMoniker>::Adopt(new CHostMoniker(original.file, &original.bytes));
        auto initiator = CComPtr<CInitiator>::Adopt(new CInitiator(m_ui));
        COwner owner(m_ui, *moniker.Get());
        CProgressLine progress(m_ui);
        IMoniker* others[1] = {moniker.Get()};
        LONG index = 0;
        hr = recon ? recon->Reconcile(initiator.Get(), kReconcileFlags, &owner, &progress, 1, others, &index,
                                      nullptr, nullptr)
                   : E_NOINTERFACE;
        bindError = moniker->LastError();
    }
    original.lock.FollowReplacedFile();
    replica.lock.FollowReplacedFile();

    // A failed call may still have written a copy: what is on disk decides, not the code.
    const bool merged = hr == REC_S_IDIDTHEUPDATES || hr == REC_S_NOTCOMPLETE;
    if (!TakePrints(original, replica, merged ? &dates : nullptr)) return failed;
    if (merged) {
        pair.originalPrint = original.print;
        pair.replicaPrint = replica.print;
        if (hr == REC_S_NOTCOMPLETE) {
            known.piecesKnown = dates.piecesSaid;
            known.pieces = dates.piecesLeft;
            m_ui.Report(IReplicaHostUI::warning,
                        "Some differences between " + Quote(replicaPath) + " and " + Quote(pair.original) +
                            " were left undecided; each copy keeps its own version of them.");
            return reconciledIncomplete;
        }
        return reconciled;
    }
    const bool originalWritten = !original.print.SameContent(originalBefore);
    const bool replicaWritten = !replica.print.SameContent(replicaBefore);
    if (hr == REC_E_ABORTED && !originalWritten && !replicaWritten) {
        if (m_ui.Decisions() == IReconcileOwner::decideInDialogs) {
            m_ui.Report(IReplicaHostUI::warning, "The update of " + Quote(replicaPath) + " and " +
                                                     Quote(pair.original) +
                                                     " was cancelled; neither was written.");
            return stopped;
        }
        m_ui.Report(IReplicaHostUI::warning,
                    "Both " + Quote(replicaPath) + " and " + Quote(pair.original) +
                        " have changed in ways that need your decision; neither was written.");
        return stopped;
    }
    if (FAILED(bindError) && !originalWritten && !replicaWritten) {
        // The user's file could not be opened as a flock: that is the cause, in the storage's words.
        m_ui.Report(IReplicaHostUI::error,
                    StorageErrorText(bindError, pair.original) + " Neither copy was written.");
        return failed;
    }
    // A copy replaced meanwhile refuses the save whatever the code says of it.
    std::string cause = FailureCause(hr);
    for (const CHeldCopy* copy : {&original, &replica})
        if (!copy->file.StillInPlace())
            cause = Quote(copy->Path()) + " was replaced by another file or a link during the update";
    std::string text = "Reconciling " + Quote(replicaPath) + " and " + Quote(pair.original) + " failed: " + cause + ". ";
    if (originalWritten && replicaWritten)
        text += "Both copies were written.";
    else if (originalWritten || replicaWritten)
        text += Quote(originalWritten ? pair.original : replicaPath) + " was written, " +
                Quote(originalWritten ? replicaPath : pair.original) + " was not.";
    else
        text += "Neither copy was written.";
    // The record keeps the prints from before, so the next update reconciles the two again.
    m_ui.Report(IReplicaHostUI::error, text + " The next update tries again.");
    return failed;
}

bool CReplicaHost::UpdateFolder(const std::string& folderArg, const std::vector<std::string>& replicaNames) {
    std::string folder = ResolvedPath(folderArg);
    if (folder.empty()) folder = AbsolutePath(folderArg);
    CSyncRecord record(folder);
    // Opened once, and locked, read and replaced through what was opened, as the copies are: a
    // folder replaced by a link meanwhile leads the record's save nowhere else.
    CPinnedFile recordFile;
    CFileLock recordLock;
    if (!fs::exists(record.Path())) {
        m_ui.Report(IReplicaHostUI::error, "There is no briefcase in " + Quote(folder) + ".");
        return false;
    }
    if (!HoldRecord(record, recordFile, recordLock)) return false;
    bool allInStep = true;
    for (const std::string& name : replicaNames)
        if (!record.Find(name)) {
            m_ui.Report(IReplicaHostUI::error, Quote(name) + " is not a replica of this briefcase.");
            allInStep = false;
        }
    bool changed = false;
    for (CSyncPair& pair : record.pairs) {
        if (!replicaNames.empty() &&
            std::find(replicaNames.begin(), replicaNames.end(), pair.replica) == replicaNames.end())
            continue;
        const CSyncPair was = pair;
        Outcome outcome = failed;
        try {
            outcome = UpdatePair(record, pair);
        } catch (const std::bad_alloc&) {
            pair = was;
            m_ui.Report(IReplicaHostUI::error, "There was not enough memory to update " +
                                                   Quote(record.ReplicaPath(pair)) + "; it was not written.");
        }
        changed |= !SamePrint(pair.originalPrint, was.originalPrint) || !SamePrint(pair.replicaPrint, was.replicaPrint);
        const std::string replica = Quote(record.ReplicaPath(pair)), original = Quote(pair.original);
        switch (outcome) {
            case upToDate:
                m_ui.Report(IReplicaHostUI::info, replica + " and " + original + " are in step.");
                break;
            case copiedToReplica:
                m_ui.Report(IReplicaHostUI::info, "Copied " + original + " over " + replica + ".");
                break;
            case copiedToOriginal:
                m_ui.Report(IReplicaHostUI::info, "Copied " + replica + " over " + original + ".");
                break;
            case reconciled:
                m_ui.Report(IReplicaHostUI::info, "Reconciled " + replica + " and " + original + ".");
                break;
            case reconciledIncomplete:
            case stopped:
            case unconfirmed:
            case failed:
                allInStep = false;
                break;
        }
    }
    if (changed) {
        try {
            record.Save(recordFile, m_ops);
        } catch (const CFileException& e) {
            if (!e.NewFileInPlace()) {
                m_ui.Report(IReplicaHostUI::error,
                            (e.m_lOsError == ESTALE ? ReplacedText(record.Path())
                                                    : "The briefcase record could not be saved: " +
                                                          std::string(e.what()) + ".") +
                                " The next update compares the copies again.");
                return false;
            }
        }
    }
    return allInStep;
}
