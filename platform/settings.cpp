/*
 * Keeps settings as a tree of keys holding named text, number and binary values, with one text
 * file per root folder, cached in g_stores by the file's path. Every access takes g_mutex and goes
 * through LoadStore, which reads the file again only when a stat shows it changed since the last
 * read or write. Writes go through ModifyStore: it changes a copy of the store while holding an
 * flock on the folder's lock file, writes the whole file atomically, and only then puts the copy
 * in the cache. A file that cannot be read is renamed aside, and a notice is queued; CNoticeReport
 * shows it on the UI thread once g_mutex is released. CSettingsKey, CRegistrySettings and the
 * profile functions are built on these helpers, the last two with paths under AppKeyPath.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "platform/host.h"
#include "platform/outside_file.h"

#ifndef CVL_MACHINE_CONFIG_DIR_DEFAULT
#define CVL_MACHINE_CONFIG_DIR_DEFAULT "/usr/local/etc/Velmora/Corvalen/1.0"
#endif

// File layout (UTF-8, one item a line):
//   [Software\Velmora\Corvalen\1.0\Settings]    a key
//   sz:Unit=lb                                   a text value
//   dword:Search Mode=0                          a number value (decimal)
//   hex:EID CommConfig=3400000001000000          a binary value (two hex digits a byte)
// In key paths, names and texts the bytes '%', '=', '[', ']' and every control byte are written as
// "%XX". Lines that do not parse are skipped.

namespace {

// LoadStore, ModifyStore and SettingsFilePath all join this name to the store folder.
constexpr const char* kFileName = "settings.ini";

// The name keeps the case it first had; every lookup ignores case.
struct StoredValue {
    WString name;
    SettingsValue value;
};

// Only keys listed here are stored; a parent of one is implied by its path (see KeyExists), and it
// has no values of its own.
struct StoredKey {
    WString path;
    std::vector<StoredValue> values;
};

// The cached contents of one file. When loaded is false, the next LoadStore reads the file again.
// present and identity record whether the file existed and its stat at the last read or write.
struct Store {
    std::vector<StoredKey> keys;
    bool loaded = false;
    bool present = false;
    struct stat identity {};
};

// Guards g_stores, every Store in it, and g_notices. A std::map keeps the Store references that
// are handed out valid while other stores are added.
std::mutex g_mutex;
std::map<std::string, Store> g_stores;  // by file path

// ---- Paths ----

WString NormalisePath(WStringView path) {
    // Empty parts are dropped, so leading, trailing and doubled backslashes vanish: "\\A\\\\B\\"
    // becomes "A\\B", and an empty path stays empty, which is the root.
    WString out;
    for (const auto& part : Split(path, u'\\')) {
        if (part.empty()) continue;
        if (!out.empty()) out += u'\\';
        out += part;
    }
    return out;
}

WString JoinPath(WStringView a, WStringView b) {
    // Normalising after the join means an empty side adds no separator: JoinPath("", "X") gives
    // "X", and JoinPath("A", "") gives "A".
    WString joined(a);
    joined += u'\\';
    joined += b;
    return NormalisePath(joined);
}

// True when key is path itself or lies below it.
bool IsAtOrBelow(WStringView key, WStringView path) {
    // The empty path is the root, and every key lies below it.
    if (path.empty()) return true;
    if (key.size() < path.size() || !EqualsNoCase(key.substr(0, path.size()), path)) return false;
    // The backslash test keeps "A\\BC" from counting as below "A\\B".
    return key.size() == path.size() || key[path.size()] == u'\\';
}

std::string HomeDirectory() {
    // HOME comes first, then the password database, then /tmp, so a folder is always returned.
    if (const char* home = getenv("HOME"); home && *home) return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

// ---- Escaping ----

std::string Escape(WStringView text) {
    // The text is escaped byte by byte in UTF-8, so non-ASCII characters pass through unchanged.
    // "a=b" becomes "a%3Db" and a newline becomes "%0A", which keeps each item on one line and
    // stops a name from looking like a key header.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : WToUtf8(text)) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Returns -1 for a character that is not a hex digit; the callers then treat the text as plain
// text or drop the hex value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

WString Unescape(std::string_view text) {
    // A '%' that is not followed by two hex digits is kept as it is. Escapes are decoded to bytes
    // first and the result is read as UTF-8, so "%5Bx" gives "[x".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return Utf8ToW(out);
}

// ---- Reading and writing the file ----

StoredKey* FindKey(Store& store, WStringView path) {
    // A linear search that ignores case. It finds only keys that are stored, not keys implied by
    // deeper paths.
    for (auto& key : store.keys)
        if (EqualsNoCase(key.path, path)) return &key;
    return nullptr;
}

StoredKey& EnsureKey(Store& store, WStringView path) {
    // A new key goes to the end, so the file lists keys in the order they were made. A later
    // push_back may invalidate the returned reference.
    if (StoredKey* key = FindKey(store, path)) return *key;
    store.keys.push_back(StoredKey{WString(path), {}});
    return store.keys.back();
}

StoredValue* FindValue(StoredKey& key, WStringView name) {
    for (auto& v : key.values)
        if (EqualsNoCase(v.name, name)) return &v;
    return nullptr;
}

// A value that already exists keeps its place and the case of its name; only its data is replaced.
void PutValue(StoredKey& key, WStringView name, const SettingsValue& value) {
    if (StoredValue* v = FindValue(key, name))
        v->value = value;
    else
        key.values.push_back(StoredValue{WString(name), value});
}

// Linear in the file's size: keys and values are found by their upper-case names while the file is read.
std::vector<StoredKey> Parse(std::string_view bytes) {
    // keyIndex maps an upper-cased path to its position in keys, and valueIndex runs parallel to
    // keys. A repeated header reopens the earlier key, and a repeated value name overwrites the
    // earlier one, so the last line wins.
    std::vector<StoredKey> keys;
    std::unordered_map<WString, size_t> keyIndex;
    std::vector<std::unordered_map<WString, size_t>> valueIndex;
    // Lines before the first header belong to no key and are skipped.
    size_t current = SIZE_MAX;
    for (size_t start = 0; start < bytes.size();) {
        // Clamping npos handles a last line without a newline: start becomes size + 1, which ends
        // the loop.
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        // Removes the CR of CRLF line endings.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // The path is normalised, so "[A\\\\B]" and "[A\\B]" name the same key.
            WString path = NormalisePath(Unescape(line.substr(1, line.size() - 2)));
            const auto [at, added] = keyIndex.try_emplace(ToUpper(path), keys.size());
            if (added) {
                keys.push_back(StoredKey{std::move(path), {}});
                valueIndex.emplace_back();
            }
            current = at->second;
            continue;
        }
        if (current == SIZE_MAX) continue;
        const size_t colon = line.find(':');
        const size_t eq = line.find('=');
        // The type ends at the first ':' and the name at the first '='. A '=' inside a name is
        // written as %3D, so it cannot end the name early.
        if (colon == std::string_view::npos || eq == std::string_view::npos || eq < colon) continue;
        const std::string_view type = line.substr(0, colon);
        WString name = Unescape(line.substr(colon + 1, eq - colon - 1));
        const std::string_view data = line.substr(eq + 1);
        SettingsValue value;
        if (type == "sz") {
            value.type = REG_SZ;
            value.text = Unescape(data);
        } else if (type == "dword") {
            // Only decimal digits, at most ten of them, so stoull cannot throw. 4294967295 is
            // kept, while 4294967296 is dropped at the next check.
            if (data.empty() || data.size() > 10 || data.find_first_not_of("0123456789") != std::string_view::npos)
                continue;
            const unsigned long long n = std::stoull(std::string(data));
            if (n > 0xFFFFFFFFull) continue;
            value.type = REG_DWORD;
            value.number = static_cast<uint32_t>(n);
        } else if (type == "hex") {
            // An odd length or any non-hex digit drops the whole line; an empty data part gives an
            // empty binary value.
            if (data.size() % 2 != 0) continue;
            bool good = true;
            value.bytes.reserve(data.size() / 2);
            for (size_t i = 0; i < data.size() && good; i += 2) {
                const int hi = HexDigit(data[i]), lo = HexDigit(data[i + 1]);
                good = hi >= 0 && lo >= 0;
                if (good) value.bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
            if (!good) continue;
            value.type = REG_BINARY;
        } else {
            continue;
        }
        StoredKey& key = keys[current];
        const auto [at, added] = valueIndex[current].try_emplace(ToUpper(name), key.values.size());
        if (added)
            key.values.push_back(StoredValue{std::move(name), std::move(value)});
        else
            key.values[at->second].value = std::move(value);
    }
    return keys;
}

std::string Serialise(const std::vector<StoredKey>& keys) {
    // The first line comes before any key header, so Parse skips it.
    std::string out = "# Corvalen settings\n";
    for (const auto& key : keys) {
        out += "\n[" + Escape(key.path) + "]\n";
        for (const auto& v : key.values) {
            // Any type other than DWORD and BINARY is written as text.
            if (v.value.type == REG_DWORD) {
                out += "dword:" + Escape(v.name) + "=" + std::to_string(v.value.number) + "\n";
            } else if (v.value.type == REG_BINARY) {
                static const char hex[] = "0123456789ABCDEF";
                out += "hex:" + Escape(v.name) + "=";
                for (uint8_t b : v.value.bytes) {
                    out += hex[b >> 4];
                    out += hex[b & 0xF];
                }
                out += "\n";
            } else
                out += "sz:" + Escape(v.name) + "=" + Escape(v.value.text) + "\n";
        }
    }
    return out;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    // Compares device, inode, size and nanosecond modification time. A file replaced by rename
    // gets a new inode; an edit in place normally changes the size or the time.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::atomic<DefaultSettingsFolderHook> g_defaultFolderHook{nullptr};

// The folder of a store about to be read or written.
std::string StoreFolder(HKEY root) {
    std::string dir = SettingsDirectory(root);
    // The hook runs only when the folder is the default one, that is, when no environment variable
    // points elsewhere. It receives the folder before it is used.
    if (DefaultSettingsFolderHook hook = g_defaultFolderHook; hook && dir == DefaultSettingsDirectory(root)) hook(dir);
    return dir;
}

// Far above anything the program writes; a larger file is not read at all.
constexpr off_t kMaxFileBytes = off_t(4) << 20;

// Messages about files set aside, shown once the store's lock is let go. Guarded by g_mutex.
std::vector<WString> g_notices;

// Shows the notices queued meanwhile when it goes, after the lock taken after it is released; on
// another thread they wait for the next reading on the UI thread.
class CNoticeReport {
public:
    CNoticeReport() = default;
    // Each caller declares the report before its lock_guard, so this destructor runs after the
    // lock is released and can take g_mutex itself. No other thread is held while a message box is
    // open. Off the UI thread, the notices stay queued.
    ~CNoticeReport() {
        if (!CvlGetHost().IsUiThread()) return;
        std::vector<WString> notices;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            notices.swap(g_notices);
        }
        for (const WString& text : notices) CvlMessageBoxText(text, MB_OK | MB_ICONWARNING);
    }
    CNoticeReport(const CNoticeReport&) = delete;
    CNoticeReport& operator=(const CNoticeReport&) = delete;
};

// The file's bytes, or why it is not read: a FIFO or device must not hold the start, and a huge file
// not the memory. A file that cannot be opened reads as empty, as ever.
const char* ReadStoreFile(const std::string& path, const struct stat& st, std::string& bytes) {
    // These checks use LoadStore's stat before the file is opened; the size is checked again on
    // the open file, because the file may have changed in between.
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_size > kMaxFileBytes) return "it is larger than 4 MB";
    COutsideFile file;
    // Any other open failure leaves bytes empty and returns no reason, so the store reads as empty
    // and the file is not renamed.
    if (!file.Open(path)) return errno == EINVAL || errno == EISDIR ? "it is not a regular file" : nullptr;
    if (file.Size() > uint64_t(kMaxFileBytes)) return "it is larger than 4 MB";
    bytes.resize(size_t(file.Size()));
    size_t got = 0;
    ssize_t n = 0;
    while (got < bytes.size() && (n = file.Read(bytes.data() + got, bytes.size() - got)) > 0) got += size_t(n);
    // Half a store parsed as the whole would lose the keys past the fault at the next write.
    if (n < 0) return "it could not be read";
    bytes.resize(got);
    return nullptr;
}

// The store of a root, read again when its file changed. Call with g_mutex held. A file that is not
// read is renamed aside where it can be, so that the next start does not meet it again; the
// defaults are used meanwhile.
Store& LoadStore(HKEY root) {
    // Stores are cached by the full file path, so a folder set through the environment gets a
    // cache of its own.
    const std::string path = StoreFolder(root) + "/" + kFileName;
    Store& store = g_stores[path];
    struct stat st {};
    const bool present = stat(path.c_str(), &st) == 0;
    // A missing file that is still missing stays a valid empty store without being read.
    if (store.loaded && present == store.present && (!present || SameFile(st, store.identity))) return store;
    // The state is recorded before the read, so a refused file is not tried again until its stat
    // changes.
    store.keys.clear();
    store.present = present;
    store.identity = st;
    store.loaded = true;
    if (!present) return store;
    std::string bytes;
    const char* refused = ReadStoreFile(path, st, bytes);
    if (!refused) {
        store.keys = Parse(bytes);
        return store;
    }
    const std::string aside = path + ".bad";
    // After a successful rename, the next stat finds no file and the cached empty store is kept,
    // so the notice is queued once. If the rename fails, the old identity is kept and the file is
    // likewise not read again until it changes.
    if (rename(path.c_str(), aside.c_str()) == 0) {
        store.present = false;
        store.identity = {};
        g_notices.push_back(FormatW("The settings file %s could not be read (%s). It was moved to %s, and the "
                                    "default settings are used.",
                                    path.c_str(), refused, aside.c_str()));
    } else {
        g_notices.push_back(FormatW("The settings file %s could not be read (%s). The default settings are used.",
                                    path.c_str(), refused));
    }
    return store;
}

// Runs change on a fresh copy of the store and writes it; the store is unchanged on failure.
// Holds a lock on the folder's lock file so that another process's write is not lost.
bool ModifyStore(HKEY root, const std::function<bool(Store&)>& change) {
    // The report is declared before the lock, so notices from LoadStore are shown after the lock
    // is released.
    CNoticeReport report;
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::string dir = StoreFolder(root);
    // The user's folder is private (0700); the machine folder can be read by all (0755).
    if (!MakeDirectories(dir, root == HKEY_CURRENT_USER ? 0700 : 0755)) return false;
    const int lockFd = open((dir + "/.settings.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd >= 0) flock(lockFd, LOCK_EX);
    bool ok = false;
    // The store is loaded only after the flock is taken, so a write that another process made just
    // before is read in and kept, not overwritten.
    Store& store = LoadStore(root);
    // Changing a copy leaves the cache as it was when the change returns false or the write fails.
    Store copy = store;
    // A change that returns false writes nothing, and ModifyStore returns false; DeleteValue
    // relies on this for a name that is missing.
    if (change(copy)) {
        const std::string path = dir + "/" + kFileName;
        if (WriteFileAtomically(path, Serialise(copy.keys), root == HKEY_CURRENT_USER ? 0600 : 0644)) {
            store.keys = std::move(copy.keys);
            // The identity is taken from the file just written, so the next LoadStore does not
            // read this write back as an outside change.
            store.present = stat(path.c_str(), &store.identity) == 0;
            ok = true;
        } else {
            store.loaded = false;  // read it again next time
        }
    }
    if (lockFd >= 0) {
        flock(lockFd, LOCK_UN);
        close(lockFd);
    }
    return ok;
}

bool KeyExists(const Store& store, WStringView path) {
    // The root always exists. Any other path exists when a stored key is that path or lies below
    // it, so storing "A\\B" makes "A" openable.
    if (path.empty()) return true;
    for (const auto& key : store.keys)
        if (IsAtOrBelow(key.path, path)) return true;
    return false;
}

}  // namespace

// ---- Locations ----

DefaultSettingsFolderHook SetDefaultSettingsFolderHook(DefaultSettingsFolderHook hook) {
    return g_defaultFolderHook.exchange(hook);
}

std::string SettingsDirectory(HKEY root) {
    // An empty variable counts as unset.
    const char* dir = getenv(root == HKEY_LOCAL_MACHINE ? "CVL_MACHINE_CONFIG_DIR" : "CVL_USER_CONFIG_DIR");
    return dir && *dir ? dir : DefaultSettingsDirectory(root);
}

std::string DefaultSettingsDirectory(HKEY root) {
    // For the user, XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the folder
    // is ~/.config.
    if (root == HKEY_LOCAL_MACHINE) return CVL_MACHINE_CONFIG_DIR_DEFAULT;
    std::string base;
    if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else
        base = HomeDirectory() + "/.config";
    return base + "/Velmora/Corvalen/1.0";
}

std::string SettingsFilePath(HKEY root) {
    return SettingsDirectory(root) + "/" + kFileName;
}

// ---- CSettingsKey ----

std::optional<CSettingsKey> CSettingsKey::Open(HKEY root, WStringView path) {
    // Normalising first makes "A\\B\\" and "A\\B" open the same key. The result is nullopt when
    // the path is neither stored nor implied.
    WString normal = NormalisePath(path);
    CNoticeReport report;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!KeyExists(LoadStore(root), normal)) return std::nullopt;
    return CSettingsKey(root, std::move(normal));
}

std::optional<CSettingsKey> CSettingsKey::Create(HKEY root, WStringView path) {
    WString normal = NormalisePath(path);
    {
        CNoticeReport report;
        std::lock_guard<std::mutex> lock(g_mutex);
        // The check under the lock avoids a write when the key already exists. ModifyStore checks
        // again, because another thread or process may create the key in between.
        if (KeyExists(LoadStore(root), normal)) return CSettingsKey(root, std::move(normal));
    }
    const bool ok = ModifyStore(root, [&](Store& store) {
        if (!KeyExists(store, normal)) EnsureKey(store, normal);
        return true;
    });
    // nullopt here means only that the folder could not be made or the file could not be written.
    if (!ok) return std::nullopt;
    return CSettingsKey(root, std::move(normal));
}

std::optional<CSettingsKey> CSettingsKey::OpenSubkey(WStringView subkey) const {
    // An empty subkey opens this same key again.
    return Open(m_root, JoinPath(m_path, subkey));
}

std::optional<CSettingsKey> CSettingsKey::CreateSubkey(WStringView subkey) const {
    return Create(m_root, JoinPath(m_path, subkey));
}

std::optional<SettingsValue> CSettingsKey::QueryValue(WStringView name) const {
    CNoticeReport report;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Values live only on stored keys, so an implied key yields nullopt. The value is returned by
    // copy, so the caller holds nothing inside the cache.
    StoredKey* key = FindKey(LoadStore(m_root), m_path);
    if (!key) return std::nullopt;
    const StoredValue* v = FindValue(*key, name);
    if (!v) return std::nullopt;
    return v->value;
}

bool CSettingsKey::QueryString(WStringView name, WString& out) const {
    const auto v = QueryValue(name);
    // When the value is missing or has another type, the result is false and out is left
    // untouched.
    if (!v || v->type != REG_SZ) return false;
    out = v->text;
    return true;
}

bool CSettingsKey::QueryDWord(WStringView name, uint32_t& out) const {
    const auto v = QueryValue(name);
    if (!v || v->type != REG_DWORD) return false;
    out = v->number;
    return true;
}

bool CSettingsKey::QueryBinary(WStringView name, std::vector<uint8_t>& out) const {
    const auto v = QueryValue(name);
    if (!v || v->type != REG_BINARY) return false;
    out = v->bytes;
    return true;
}

std::vector<std::pair<WString, SettingsValue>> CSettingsKey::Values() const {
    std::vector<std::pair<WString, SettingsValue>> out;
    CNoticeReport report;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (StoredKey* key = FindKey(LoadStore(m_root), m_path))
        for (const auto& v : key->values) out.emplace_back(v.name, v.value);
    return out;
}

std::vector<WString> CSettingsKey::SubkeyNames() const {
    std::vector<WString> names;
    CNoticeReport report;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& key : LoadStore(m_root).keys) {
        // Skips this key itself (a key at or below it with the same length is the same path) and
        // keys outside it. For m_path "A" and key "A\\B\\C", start is 2 and end is 3, which gives
        // "B".
        if (key.path.size() == m_path.size() || !IsAtOrBelow(key.path, m_path)) continue;
        const size_t start = m_path.empty() ? 0 : m_path.size() + 1;
        const size_t end = key.path.find(u'\\', start);
        WString name = key.path.substr(start, end == WString::npos ? WString::npos : end - start);
        bool seen = false;
        // "A\\B\\C" and "A\\b" both give one name, kept in the case first seen.
        for (const auto& n : names) seen = seen || EqualsNoCase(n, name);
        if (!seen) names.push_back(std::move(name));
    }
    return names;
}

bool CSettingsKey::SetString(WStringView name, WStringView text) {
    SettingsValue value;
    value.type = REG_SZ;
    value.text = WString(text);
    return ModifyStore(m_root, [&](Store& store) {
        // EnsureKey makes the key a stored one, even when it was only implied or another writer
        // removed it meanwhile.
        PutValue(EnsureKey(store, m_path), name, value);
        return true;
    });
}

bool CSettingsKey::SetDWord(WStringView name, uint32_t number) {
    SettingsValue value;
    value.type = REG_DWORD;
    value.number = number;
    return ModifyStore(m_root, [&](Store& store) {
        PutValue(EnsureKey(store, m_path), name, value);
        return true;
    });
}

bool CSettingsKey::SetBinary(WStringView name, const std::vector<uint8_t>& bytes) {
    SettingsValue value;
    value.type = REG_BINARY;
    value.bytes = bytes;
    return ModifyStore(m_root, [&](Store& store) {
        PutValue(EnsureKey(store, m_path), name, value);
        return true;
    });
}

bool CSettingsKey::DeleteValue(WStringView name) {
    return ModifyStore(m_root, [&](Store& store) {
        StoredKey* key = FindKey(store, m_path);
        // The result is false, and nothing is written, when the key is not stored or has no value
        // of that name; an emptied key stays.
        if (!key) return false;
        for (auto it = key->values.begin(); it != key->values.end(); ++it) {
            if (EqualsNoCase(it->name, name)) {
                key->values.erase(it);
                return true;
            }
        }
        return false;
    });
}

bool CSettingsKey::DeleteSubkey(WStringView subkey) {
    const WString path = JoinPath(m_path, subkey);
    // An empty subkey joins back to this key's own path, so this refuses to delete the key itself.
    if (path.size() <= m_path.size()) return false;
    return ModifyStore(m_root, [&](Store& store) {
        if (!KeyExists(store, path)) return false;
        // This key stays even when it existed only through the subkey.
        if (!m_path.empty()) EnsureKey(store, m_path);
        // Removes the subkey and every key below it.
        std::erase_if(store.keys, [&](const StoredKey& key) { return IsAtOrBelow(key.path, path); });
        return true;
    });
}

// ---- CRegistrySettings ----

const char16_t* const CRegistrySettings::AppKeyPath = u"Software\\Velmora\\Corvalen\\1.0\\";

std::optional<CSettingsKey> CRegistrySettings::OpenAppKey(HKEY root) {
    return CSettingsKey::Open(root, AppKeyPath);
}

WString CRegistrySettings::GetString(HKEY root, WStringView subkey, WStringView name,
                                     WStringView defaultText) {
    // The key is opened afresh on each call. defaultText is returned when the key, the value or
    // the text type is missing.
    const auto key = CSettingsKey::Open(root, JoinPath(AppKeyPath, subkey));
    WString text;
    if (!key || !key->QueryString(name, text)) return WString(defaultText);
    // The registry hands back the text up to its terminator.
    const size_t nul = text.find(u'\0');
    if (nul != WString::npos) text.resize(nul);
    return text;
}

uint32_t CRegistrySettings::GetDWord(HKEY root, WStringView subkey, WStringView name,
                                     uint32_t defaultNumber) {
    // defaultNumber is returned when the key or the value is missing, or the value is not a
    // number.
    const auto key = CSettingsKey::Open(root, JoinPath(AppKeyPath, subkey));
    uint32_t number = 0;
    if (!key || !key->QueryDWord(name, number)) return defaultNumber;
    return number;
}

bool CRegistrySettings::SetString(HKEY root, WStringView subkey, WStringView name, WStringView text) {
    // Create also makes the key when it is missing, so a first write needs no earlier setup.
    auto key = CSettingsKey::Create(root, JoinPath(AppKeyPath, subkey));
    return key && key->SetString(name, text);
}

bool CRegistrySettings::SetDWord(HKEY root, WStringView subkey, WStringView name, uint32_t number) {
    auto key = CSettingsKey::Create(root, JoinPath(AppKeyPath, subkey));
    return key && key->SetDWord(name, number);
}

// ---- Profile entries ----

namespace {
WString ProfileSection(WStringView section) {
    // Each section is a subkey of one fixed key under AppKeyPath.
    return JoinPath(JoinPath(CRegistrySettings::AppKeyPath, u"Corvalen"), section);
}
}  // namespace

WString GetProfileString(WStringView section, WStringView entry, WStringView defaultText) {
    const auto key = CSettingsKey::Open(HKEY_CURRENT_USER, ProfileSection(section));
    WString text;
    if (!key || !key->QueryString(entry, text)) return WString(defaultText);
    return text;
}

int GetProfileInt(WStringView section, WStringView entry, int defaultNumber) {
    const auto key = CSettingsKey::Open(HKEY_CURRENT_USER, ProfileSection(section));
    uint32_t number = 0;
    if (!key || !key->QueryDWord(entry, number)) return defaultNumber;
    // The conversion is the reverse of WriteProfileInt's, so 4294967295 reads back as -1.
    return static_cast<int>(number);
}

bool WriteProfileString(WStringView section, WStringView entry, WStringView text) {
    auto key = CSettingsKey::Create(HKEY_CURRENT_USER, ProfileSection(section));
    return key && key->SetString(entry, text);
}

bool WriteProfileInt(WStringView section, WStringView entry, int number) {
    auto key = CSettingsKey::Create(HKEY_CURRENT_USER, ProfileSection(section));
    // A negative number is stored modulo 2^32; -1 is stored as 4294967295.
    return key && key->SetDWord(entry, static_cast<uint32_t>(number));
}

bool DeleteProfileEntry(WStringView section, WStringView entry) {
    // An empty entry deletes the whole section. The result is false when the parent key or the
    // section does not exist.
    if (entry.empty()) {
        auto app =
            CSettingsKey::Open(HKEY_CURRENT_USER, JoinPath(CRegistrySettings::AppKeyPath, u"Corvalen"));
        return app && app->DeleteSubkey(section);
    }
    auto key = CSettingsKey::Open(HKEY_CURRENT_USER, ProfileSection(section));
    return key && key->DeleteValue(entry);
}
