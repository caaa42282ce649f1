/*
 * Reads and writes compound files, a sector-based container with a directory of named streams, on
 * top of libgsf. Reading loads the whole file into memory with zero bytes after its end. A Checker
 * then walks the header, the sector table, the directory tree and every stream chain, throwing on
 * any damage, before libgsf opens the same bytes. The checker also keeps the sector lists of large
 * streams, so ReadStream and StreamInPlace copy or expose those directly, while every other stream
 * is read through libgsf. Writing drives libgsf's writer into a GsfOutput subclass that forwards
 * the bytes, buffered, to an ICompoundFileTarget. Errors raised there are kept and rethrown once
 * libgsf has returned.
 */
#include "platform/compound_file.h"

#include <fcntl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/large_buffer.h"
#include "platform/outside_file.h"

namespace {

// The fixed header ahead of sector 0; the constants below fix the only sector geometry that
// ReadHeader accepts.
constexpr size_t kHeaderSize = 512;
constexpr unsigned kSectorShift = 9;
constexpr size_t kSectorSize = 512;
constexpr unsigned kMiniSectorShift = 6;
constexpr size_t kMiniSectorSize = 64;
// A stream shorter than this many bytes lives in the mini stream, in 64-byte sectors; one this
// size or larger uses the main table.
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr size_t kEntrySize = 128;
constexpr size_t kEntriesPerSector = kSectorSize / kEntrySize;
// Each table sector holds 128 four-byte sector ids.
constexpr size_t kIdsPerSector = kSectorSize / 4;
// The header itself lists the first 109 sectors of the sector table; any further ones are listed
// in chained index sectors.
constexpr size_t kHeaderDifatCount = 109;

// Table values from here up are markers, not sector numbers, so the range checks in ReadFat and
// ReadMiniFat let them pass.
constexpr uint32_t kDifSect = 0xFFFFFFFC;  // lowest of the special sector values
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

// The zero bytes kept after the data in every reader's buffer.
constexpr size_t kTailPadding = CCompoundFileReader::kSpareRoom;
// A tree deeper than this is refused: libgsf walks it recursively.
constexpr unsigned kMaxTreeDepth = 1000;
// Files beyond this cannot be addressed with 32-bit sector numbers of 512 bytes.
constexpr uint64_t kMaxFileSize = (uint64_t(1) << 32) * kSectorSize;

enum EntryType : uint8_t { typeStorage = 1, typeStream = 2, typeRoot = 5 };

// Little-endian reads, as every field of the format is stored.
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

[[noreturn]] void Damaged(const std::string& what) {
    throw CCompoundFileException(CCompoundFileException::damaged, "Damaged compound file: " + what);
}

template <class T>
struct GObjectDeleter {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// The fields of one 128-byte directory entry that the checks use; start is the first sector of the
// stream's chain and size its length in bytes.
struct Entry {
    std::string name;  // UTF-8
    uint8_t type = 0;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint32_t start = 0;
    uint32_t size = 0;
};

// The structure of a file, checked the way libgsf will use it.
class Checker {
public:
    Checker(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Copied from the root entry's bytes at 0x50 by Run.
    CompoundClassId m_rootClassId{};
    // The sectors of each large stream, in order, as checked.
    std::vector<CCompoundFileReader::CLargeStream> m_largeStreams;

    // The order matters: the header gives the table's size and place, the table gives the
    // directory's chain, and the directory gives the streams. Returns the names of the streams
    // directly under the root, in the order the tree walk met them; storages and what lies inside
    // them are checked but not listed. Any damage throws.
    std::vector<std::string> Run() {
        ReadHeader();
        ReadFat();
        auto dirChain = Chain(m_fat, m_firstDirSector, "directory");
        if (dirChain.empty()) Damaged("no directory");
        m_dirSectors = std::move(dirChain);
        // Four entries per directory sector: three directory sectors allow indices 0 to 11, so
        // index 12 is refused as out of range.
        m_entryCount = m_dirSectors.size() * kEntriesPerSector;

        Entry root = ReadEntry(0);
        if (root.type != typeRoot) Damaged("no root entry");
        if (root.left != kNoStream || root.right != kNoStream) Damaged("root with siblings");
        // The root's size is the length of the mini stream.
        if (root.size > m_size) Damaged("root size beyond the file");
        std::memcpy(m_rootClassId.data(), EntryBytes(0) + 0x50, m_rootClassId.size());
        // The root is marked in advance, so a link back to entry 0 is caught as a loop.
        m_visited.assign(m_entryCount, false);
        m_visited[0] = true;
        std::vector<uint32_t> rootChildren;
        // Only the root's own members are collected; storages below it are walked with no list.
        Walk(root.child, 1, &rootChildren);

        std::vector<std::string> streams;
        std::vector<std::string> names;
        // All names are gathered first, so that a duplicate can be counted below.
        for (uint32_t i : rootChildren) names.push_back(ReadEntry(i).name);
        bool needMini = false;
        for (uint32_t i : rootChildren) {
            Entry e = ReadEntry(i);
            if (e.type != typeStream) continue;
            if (e.size > m_size) Damaged("stream size beyond the file");
            // libgsf sets up the mini stream for any small stream, even an empty one.
            if (e.size < kMiniStreamCutoff) {
                needMini = true;
            } else {
                // For example, a size of 5000 needs at least 10 sectors (10 × 512 = 5120);
                // CheckLength refuses a chain of 9.
                std::vector<uint32_t> chain = Chain(m_fat, e.start, "stream");
                CheckLength(chain.size(), e.size, kSectorSize);
                // A name that two entries share, or one libgsf might spell its own way, is left to
                // libgsf.
                const bool plain = std::all_of(e.name.begin(), e.name.end(),
                                               [](char c) { return c >= 0x20 && c < 0x7F; });
                // Only such streams get direct copies and in-place views; every other stream is
                // read through libgsf.
                if (plain && std::count(names.begin(), names.end(), e.name) == 1)
                    m_largeStreams.push_back({e.name, e.size, std::move(chain)});
            }
            // Every stream is listed, whether or not it was kept as a large stream.
            streams.push_back(e.name);
        }
        // The mini stream is itself a chain in the main table, starting at the root's start and
        // root.size bytes long.
        if (needMini) {
            auto rootChain = Chain(m_fat, root.start, "mini stream");
            CheckLength(rootChain.size(), root.size, kSectorSize);
            ReadMiniFat();
            for (uint32_t i : rootChildren) {
                Entry e = ReadEntry(i);
                if (e.type != typeStream || e.size >= kMiniStreamCutoff) continue;
                auto chain = Chain(m_miniFat, e.start, "small stream");
                CheckLength(chain.size(), e.size, kMiniSectorSize);
                // A small stream is under 4096 bytes, so it needs at most 64 mini sectors; a
                // longer chain is damage.
                if (chain.size() > kMiniStreamCutoff / kMiniSectorSize)
                    Damaged("small stream chain too long");
                // Each mini sector must fit in the mini stream: mini sector 10 needs a root size
                // of at least 704 bytes (11 × 64).
                for (uint32_t s : chain)
                    if ((uint64_t(s) + 1) * kMiniSectorSize > root.size)
                        Damaged("small sector past the mini stream");
            }
        }
        return streams;
    }

private:
    // Sector 0 begins right after the header; callers check n against m_sectorCount first.
    const uint8_t* Sector(uint32_t n) const { return m_data + kHeaderSize + size_t(n) * kSectorSize; }

    void ReadHeader() {
        static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (m_size < kHeaderSize || memcmp(m_data, kSignature, 8) != 0)
            throw CCompoundFileException(CCompoundFileException::notCompoundFile, "Not a compound file");
        const uint8_t* h = m_data;
        if (Get16(h + 0x1C) != 0xFFFE) Damaged("byte order mark");
        if (Get16(h + 0x1E) != kSectorShift || Get16(h + 0x20) != kMiniSectorShift)
            Damaged("unsupported sector size");
        if (Get32(h + 0x38) != kMiniStreamCutoff) Damaged("unsupported mini stream cutoff");
        // A trailing partial sector is not counted, so no sector read can pass the end of the
        // data.
        m_sectorCount = (m_size - kHeaderSize) / kSectorSize;
        m_fatSectorCount = Get32(h + 0x2C);
        m_firstDirSector = Get32(h + 0x30);
        m_firstMiniFatSector = Get32(h + 0x3C);
        m_firstDifatSector = Get32(h + 0x44);
        m_difatSectorCount = Get32(h + 0x48);
        // The table needs at least one sector and must leave room for other sectors.
        if (m_fatSectorCount == 0 || m_fatSectorCount >= m_sectorCount) Damaged("sector table size");
        // Table sectors beyond the header's 109 are listed in index sectors holding 127 ids plus a
        // link. For 300 table sectors: extra = 191, needed = (191 + 126) / 127 = 2.
        uint64_t extra = m_fatSectorCount > kHeaderDifatCount ? m_fatSectorCount - kHeaderDifatCount : 0;
        uint64_t needed = (extra + kIdsPerSector - 2) / (kIdsPerSector - 1);
        if (m_difatSectorCount != needed) Damaged("sector table index size");
    }

    // Gathers the table's sector numbers from the header and then the index chain, visiting each
    // index sector at most once, and joins those sectors into m_fat, 128 entries each.
    void ReadFat() {
        std::vector<uint32_t> fatSectors;
        fatSectors.reserve(m_fatSectorCount);
        for (size_t i = 0; i < kHeaderDifatCount && fatSectors.size() < m_fatSectorCount; ++i)
            fatSectors.push_back(Get32(m_data + 0x4C + 4 * i));
        std::vector<bool> seen(m_sectorCount, false);
        uint32_t next = m_firstDifatSector;
        for (uint32_t n = 0; n < m_difatSectorCount; ++n) {
            if (next >= m_sectorCount || seen[next]) Damaged("sector table index chain");
            seen[next] = true;
            const uint8_t* s = Sector(next);
            for (size_t i = 0; i + 1 < kIdsPerSector && fatSectors.size() < m_fatSectorCount; ++i)
                fatSectors.push_back(Get32(s + 4 * i));
            // The last id of an index sector links to the next one.
            next = Get32(s + 4 * (kIdsPerSector - 1));
        }
        if (fatSectors.size() != m_fatSectorCount) Damaged("sector table index short");
        m_fat.resize(size_t(m_fatSectorCount) * kIdsPerSector);
        size_t k = 0;
        for (uint32_t sector : fatSectors) {
            if (sector >= m_sectorCount) Damaged("sector table past the end");
            const uint8_t* s = Sector(sector);
            for (size_t i = 0; i < kIdsPerSector; ++i) m_fat[k++] = Get32(s + 4 * i);
        }
        // With one table sector (128 entries), a link to 200 is refused, while end-of-chain and
        // the other markers pass.
        for (uint32_t v : m_fat)
            if (v >= m_fat.size() && v < kDifSect) Damaged("sector table entry out of range");
    }

    // The small sector table is a chain in the main table; its entries get the same range check,
    // against its own size.
    void ReadMiniFat() {
        auto chain = Chain(m_fat, m_firstMiniFatSector, "small sector table");
        m_miniFat.resize(chain.size() * kIdsPerSector);
        size_t k = 0;
        for (uint32_t sector : chain) {
            const uint8_t* s = Sector(sector);
            for (size_t i = 0; i < kIdsPerSector; ++i) m_miniFat[k++] = Get32(s + 4 * i);
        }
        for (uint32_t v : m_miniFat)
            if (v >= m_miniFat.size() && v < kDifSect) Damaged("small sector table entry out of range");
    }

    // The sectors of a chain; loops, links past the table and missing ends are damage. For the main
    // table every sector must also lie inside the file.
    std::vector<uint32_t> Chain(const std::vector<uint32_t>& table, uint32_t start, const char* what) const {
        // Follows links while they index the table and stops at the first value that does not;
        // only end-of-chain may end a chain, so a start of end-of-chain gives an empty chain. A
        // sector seen twice stops a loop after at most table.size() steps.
        std::vector<uint32_t> chain;
        std::vector<bool> seen(table.size(), false);
        uint32_t s = start;
        while (s < table.size()) {
            if (seen[s]) Damaged(std::string(what) + " chain loops");
            seen[s] = true;
            // The tables are told apart by address, since only main-table sectors are places in
            // the file.
            if (&table == &m_fat && s >= m_sectorCount) Damaged(std::string(what) + " sector past the end");
            chain.push_back(s);
            s = table[s];
        }
        if (s != kEndOfChain) Damaged(std::string(what) + " chain broken");
        return chain;
    }

    // Only too few sectors is damage; spare sectors are allowed. A size of 1000 over one 512-byte
    // sector is refused.
    static void CheckLength(size_t sectors, uint64_t size, size_t sectorSize) {
        if (uint64_t(sectors) * sectorSize < size) Damaged("stream shorter than its size");
    }

    // Index 6 is in the second directory sector (6 / 4 = 1), 256 bytes in (6 % 4 × 128).
    const uint8_t* EntryBytes(uint32_t index) const {
        if (index >= m_entryCount) Damaged("directory entry out of range");
        return Sector(m_dirSectors[index / kEntriesPerSector]) + (index % kEntriesPerSector) * kEntrySize;
    }

    // The name length is in bytes and counts the closing NUL, so at most 31 characters fit in its
    // 64 bytes.
    Entry ReadEntry(uint32_t index) const {
        const uint8_t* p = EntryBytes(index);
        Entry e;
        e.type = p[0x42];
        uint16_t nameLen = Get16(p + 0x40);
        // libgsf decodes the name up to a NUL it assumes is there.
        if (nameLen < 2 || nameLen > 64 || nameLen % 2 != 0 || Get16(p + nameLen - 2) != 0)
            Damaged("entry name");
        std::u16string name;
        // Stops before the NUL: a length of 10 gives 4 UTF-16 code units.
        for (unsigned i = 0; i + 2 < nameLen; i += 2) name.push_back(char16_t(Get16(p + i)));
        e.name = Utf16ToUtf8(name);
        e.left = Get32(p + 0x44);
        e.right = Get32(p + 0x48);
        e.child = Get32(p + 0x4C);
        e.start = Get32(p + 0x74);
        e.size = Get32(p + 0x78);
        return e;
    }

    // Visits a sibling tree; every entry once, depth bounded. Collects the entries of this storage.
    void Walk(uint32_t index, unsigned depth, std::vector<uint32_t>* members) {
        if (index == kNoStream) return;
        if (depth > kMaxTreeDepth) Damaged("directory too deep");
        if (index >= m_entryCount) Damaged("directory entry out of range");
        if (m_visited[index]) Damaged("directory tree loops");
        m_visited[index] = true;
        Entry e = ReadEntry(index);
        if (e.type != typeStorage && e.type != typeStream) Damaged("directory entry type");
        if (e.type == typeStream && e.size > m_size) Damaged("stream size beyond the file");
        if (members) members->push_back(index);
        Walk(e.left, depth + 1, members);
        Walk(e.right, depth + 1, members);
        if (e.type == typeStorage)
            Walk(e.child, depth + 1, nullptr);
        else if (e.child != kNoStream)
            Damaged("stream with children");
    }

    // GLib returns null on invalid UTF-16, such as an unpaired surrogate, which makes the name
    // damage.
    static std::string Utf16ToUtf8(const std::u16string& s) {
        gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(s.data()), glong(s.size()), nullptr,
                                      nullptr, nullptr);
        if (!utf8) Damaged("entry name");
        std::string out(utf8);
        g_free(utf8);
        return out;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_sectorCount = 0;
    uint32_t m_fatSectorCount = 0, m_firstDirSector = 0, m_firstMiniFatSector = 0;
    uint32_t m_firstDifatSector = 0, m_difatSectorCount = 0;
    std::vector<uint32_t> m_fat, m_miniFat, m_dirSectors;
    size_t m_entryCount = 0;
    std::vector<bool> m_visited;
};

// The message reads errno, so this must be called right after the failing call.
[[noreturn]] void IoError(const std::string& what, const std::string& path) {
    throw CCompoundFileException(CCompoundFileException::ioError, what + " " + path + ": " + strerror(errno));
}

// FALSE keeps the memory input from freeing the bytes, so they must outlive the returned file. A
// libgsf refusal becomes a damaged-file exception carrying libgsf's message.
GPtr<GsfInfile> OpenWithGsf(const uint8_t* bytes, size_t size) {
    GPtr<GsfInput> input(gsf_input_memory_new(bytes, gsf_off_t(size), FALSE));
    GError* err = nullptr;
    GPtr<GsfInfile> infile(gsf_infile_msole_new(input.get(), &err));
    if (!infile) {
        std::string msg = err ? err->message : "unknown error";
        if (err) g_error_free(err);
        Damaged(msg);
    }
    return infile;
}

}  // namespace

// Reads the whole file and checks it through OpenMemory. Opening a directory or anything else that
// is not a regular file reports EINVAL.
CCompoundFileReader CCompoundFileReader::OpenFile(const std::string& path) {
    COutsideFile file;
    if (!file.Open(path)) {
        if (errno == EINVAL || errno == EISDIR) {
            errno = EINVAL;
            IoError("Not a regular file:", path);
        }
        IoError("Cannot open", path);
    }
    if (file.Size() > kMaxFileSize)
        throw CCompoundFileException(CCompoundFileException::notCompoundFile, "File too large: " + path);
    // Read, not mapped: a mapped file that another program cut short under us would end this one
    // with a bus error, and bytes changed after the checks would reach libgsf unchecked.
    // Room for the zero bytes Check puts after the end, so that they cost no copy of the file.
    std::vector<uint8_t> bytes;
    // Reserving the padding now lets OpenMemory's resize fit in the same allocation.
    ReserveLargeBuffer(bytes, size_t(file.Size()) + kTailPadding);
    bytes.resize(size_t(file.Size()));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = file.Read(bytes.data() + done, bytes.size() - done);
        if (n < 0) IoError("Cannot read", path);
        // A file that shrank is kept at what was read, and the checks judge that; growth after the
        // size was taken is not read.
        if (n == 0) break;  // shrank while reading
        done += size_t(n);
    }
    bytes.resize(done);
    return OpenMemory(std::move(bytes));
}

// Takes the bytes. m_size keeps the real length, and m_data stays valid because moving a vector
// keeps its buffer. If Check throws, no reader is returned.
CCompoundFileReader CCompoundFileReader::OpenMemory(std::vector<uint8_t> bytes) {
    CCompoundFileReader r;
    r.m_size = bytes.size();
    // Zero bytes after the end, so that no scan for a terminator can run off the buffer.
    bytes.resize(r.m_size + kTailPadding, 0);
    r.m_bytes = std::move(bytes);
    r.m_data = r.m_bytes.data();
    r.Check();
    return r;
}

// Borrows the caller's vector and pads it in place; the destructor trims it back. The vector must
// outlive the reader and not be changed or reallocated while the reader lives.
CCompoundFileReader CCompoundFileReader::OpenLent(std::vector<uint8_t>& bytes) {
    CCompoundFileReader r;
    r.m_size = bytes.size();
    bytes.resize(r.m_size + kTailPadding, 0);
    r.m_lender = &bytes;
    r.m_data = bytes.data();
    r.Check();  // a refusal gives the vector back as it came
    return r;
}

// Clearing the source's lender means only one reader trims the lent vector; m_data stays valid,
// since the moved buffer is the same memory.
CCompoundFileReader::CCompoundFileReader(CCompoundFileReader&& other) noexcept
    : m_bytes(std::move(other.m_bytes)),
      m_lender(std::exchange(other.m_lender, nullptr)),
      m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_streams(std::move(other.m_streams)),
      m_largeStreams(std::move(other.m_largeStreams)),
      m_classId(other.m_classId) {}

CCompoundFileReader::~CCompoundFileReader() {
    if (m_lender) m_lender->resize(m_size);
}

// Called on an rvalue. When the named stream is a large one lying in consecutive sectors of an
// owned buffer, its bytes are moved to the front and the buffer itself is handed over, leaving the
// reader empty. Otherwise the stream is copied through ReadStream, and a missing stream gives an
// empty vector.
std::vector<uint8_t> CCompoundFileReader::TakeStream(std::string_view name) && {
    std::vector<uint8_t> out;
    const std::span<const uint8_t> in = StreamInPlace(name);
    if (in.empty() || m_lender) {
        ReadStream(name, out);
        return out;
    }
    // memmove, as source and destination lie in the same buffer and may overlap.
    std::memmove(m_bytes.data(), in.data(), in.size());
    m_bytes.resize(in.size());
    out = std::move(m_bytes);
    m_data = nullptr;
    m_size = 0;
    m_streams.clear();
    m_largeStreams.clear();
    return out;
}

// Both checks must pass: the Checker's walk first, then libgsf opening the same bytes; the libgsf
// file is released at once.
void CCompoundFileReader::Check() {
    Checker checker(m_data, m_size);
    m_streams = checker.Run();
    m_classId = checker.m_rootClassId;
    m_largeStreams = std::move(checker.m_largeStreams);
    OpenWithGsf(m_data, m_size);  // libgsf's own checks agree before anyone relies on it
}

bool CCompoundFileReader::HasStream(std::string_view name) const {
    for (const auto& s : m_streams)
        if (s == name) return true;
    return false;
}

std::vector<std::string> CCompoundFileReader::StreamNames() const {
    return m_streams;
}

// Finds only the plain, uniquely named large streams the Checker kept.
const CCompoundFileReader::CLargeStream* CCompoundFileReader::FindLargeStream(std::string_view name) const {
    for (const CLargeStream& stream : m_largeStreams)
        if (stream.name == name) return &stream;
    return nullptr;
}

// Returns a view into the reader's bytes only when every used sector follows the one before; used
// is the size rounded up to sectors, so 5000 bytes need 10. Otherwise, or for any other stream, it
// returns an empty span. The view lasts while the reader and its bytes do.
std::span<const uint8_t> CCompoundFileReader::StreamInPlace(std::string_view name) const {
    const CLargeStream* stream = FindLargeStream(name);
    if (!stream) return {};
    const size_t used = (size_t(stream->size) + kSectorSize - 1) / kSectorSize;
    for (size_t i = 1; i < used; ++i)
        if (stream->sectors[i] != stream->sectors[0] + i) return {};
    return {m_data + kHeaderSize + size_t(stream->sectors[0]) * kSectorSize, stream->size};
}

// False when no stream of that name sits directly under the root.
bool CCompoundFileReader::ReadStream(std::string_view name, std::vector<uint8_t>& out) const {
    if (!HasStream(name)) return false;
    // A large stream is copied straight from its checked sectors, a run of neighbouring sectors at a
    // time: through libgsf it would go a sector at a time, into a buffer zeroed first.
    if (const CLargeStream* stream = FindLargeStream(name)) {
        out.clear();
        out.reserve(stream->size);
        size_t left = stream->size;
        // Sectors 5, 6, 7, 20 give a run of three and a run of one; the last copy is cut to the
        // bytes left.
        for (size_t i = 0; i < stream->sectors.size() && left > 0;) {
            size_t run = 1;
            while (i + run < stream->sectors.size() && stream->sectors[i + run] == stream->sectors[i] + run)
                ++run;
            const size_t n = std::min(left, run * kSectorSize);
            const uint8_t* from = m_data + kHeaderSize + size_t(stream->sectors[i]) * kSectorSize;
            out.insert(out.end(), from, from + n);
            left -= n;
            i += run;
        }
        return true;
    }
    // Small streams, and large ones not kept, go through a fresh libgsf file on each call.
    auto infile = OpenWithGsf(m_data, m_size);
    GPtr<GsfInput> child(gsf_infile_child_by_name(infile.get(), std::string(name).c_str()));
    // A non-negative child count marks a storage, which is refused as a stream.
    if (!child || gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) Damaged("cannot open stream");
    gsf_off_t size = gsf_input_size(child.get());
    // The size is checked against the file before anything is allocated.
    if (size < 0 || uint64_t(size) > m_size) Damaged("stream size beyond the file");
    out.resize(size_t(size));
    if (size > 0 && !gsf_input_read(child.get(), size_t(size), out.data())) Damaged("cannot read stream");
    return true;
}

// ---- writing ----

namespace {

// The end of a libgsf output that libgsf writes the compound file into: the bytes go on to the
// target in order, gathered in a buffer; the header (written first and filled in last) is kept
// apart so that filling it in costs one write. libgsf sees a failure as a false return; the
// exception is kept for the writer to throw once libgsf has returned.
class CTargetOutput {
public:
    // Appends gather in a buffer of up to 256 KiB before going to the target.
    static constexpr size_t kBufferSize = 256 * 1024;
    static constexpr size_t kHeadSize = kHeaderSize;

    explicit CTargetOutput(ICompoundFileTarget& target) : m_target(target) { m_buf.reserve(kBufferSize); }

    // pos is libgsf's current offset. Take 1024 bytes flushed, 100 buffered and a 200-byte write
    // at 1000: 24 bytes overwrite the target at 1000, 100 replace the buffer, and the last 76 are
    // appended to it.
    bool Write(uint64_t pos, const uint8_t* data, size_t n) {
        if (m_error || m_bAbandoned) return false;
        try {
            const uint64_t end = m_nFlushed + m_buf.size();
            if (pos > end) return false;  // libgsf writes no holes
            // Any write touching the header also updates the kept copy.
            if (pos < kHeadSize)
                std::memcpy(m_head + pos, data, size_t(std::min<uint64_t>(n, kHeadSize - pos)));
            // Over bytes written before: in the target (the header's through the kept copy), or
            // still in the buffer.
            if (pos < m_nFlushed && n > 0) {
                const size_t k = size_t(std::min<uint64_t>(n, m_nFlushed - pos));
                // The header's part in the target is not rewritten now; it is marked and rewritten
                // once, in Close.
                if (pos < kHeadSize) m_bHeadChanged = true;
                // Only the part past the header goes to the target here.
                if (pos + k > kHeadSize) {
                    const uint64_t from = std::max<uint64_t>(pos, kHeadSize);
                    m_target.Overwrite(from, {data + (from - pos), size_t(pos + k - from)});
                }
                pos += k;
                data += k;
                n -= k;
            }
            if (pos < end && n > 0) {
                const size_t k = size_t(std::min<uint64_t>(n, end - pos));
                std::memcpy(m_buf.data() + (pos - m_nFlushed), data, k);
                pos += k;
                data += k;
                n -= k;
            }
            if (n == 0) return true;
            // Appended: gathered in the buffer, or passed straight on when that is as large.
            if (m_buf.size() + n > kBufferSize) FlushBuffer();
            if (n >= kBufferSize) {
                m_target.Append({data, n});
                m_nFlushed += n;
            } else {
                m_buf.insert(m_buf.end(), data, data + n);
            }
            return true;
        } catch (...) {
            m_error = std::current_exception();
            return false;
        }
    }

    // The unused entries are fixed while they may still be in the buffer, the buffer is flushed,
    // and only then is the header rewritten, once. A file shorter than the header rewrites only
    // the bytes written.
    bool Close() {
        if (m_error || m_bAbandoned) return false;
        try {
            LinkUnusedEntriesNowhere();
            FlushBuffer();
            if (m_bHeadChanged)
                m_target.Overwrite(0, {m_head, size_t(std::min<uint64_t>(m_nFlushed, kHeadSize))});
            m_bHeadChanged = false;
            return true;
        } catch (...) {
            m_error = std::current_exception();
            return false;
        }
    }

    // The directory entries libgsf will write: the root and each stream.
    void SetEntriesUsed(uint32_t n) { m_nEntriesUsed = n; }

    // After a libgsf call: its failure as the target's exception, or as `what`.
    void Check(bool ok, const std::string& what) {
        // The target's own exception comes before the general message.
        if (m_error) std::rethrow_exception(m_error);
        if (!ok) throw CCompoundFileException(CCompoundFileException::ioError, what);
    }
    // Nothing more reaches the target.
    void Abandon() { m_bAbandoned = true; }

private:
    // libgsf pads the directory's last sector with zeros, and a zero link points at the root:
    // stricter readers refuse that. Its entries lie in a row from the directory's first sector.
    void LinkUnusedEntriesNowhere() {
        // Without SetEntriesUsed nothing is patched.
        if (m_nEntriesUsed == 0) return;
        // The sector shift comes from the kept header; outside 7 to 16 nothing is patched.
        const unsigned shift = unsigned(m_head[0x1E] | m_head[0x1F] << 8);
        if (shift < 7 || shift > 16) return;
        const uint64_t sectorSize = uint64_t(1) << shift;
        const uint64_t dirStart = uint64_t(m_head[0x30]) | uint64_t(m_head[0x31]) << 8 |
                                  uint64_t(m_head[0x32]) << 16 | uint64_t(m_head[0x33]) << 24;
        const uint64_t perSector = sectorSize / kEntrySize;
        // Rounds up to whole sectors: 3 used entries, with 4 per sector, give 4 slots, and only
        // entry 3 is patched.
        const uint64_t slots = (m_nEntriesUsed + perSector - 1) / perSector * perSector;
        static const uint8_t kNowhere[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        for (uint64_t i = m_nEntriesUsed; i < slots; ++i) {
            // Offset 0x44 holds the left, right and child links, 12 bytes. The header fills one
            // sector before sector 0: with 512-byte sectors and the directory at sector 2, entry 3
            // sits at 3 × 512 + 384.
            const uint64_t at = (dirStart + 1) * sectorSize + i * kEntrySize + 0x44;
            // A slot not yet written is not patched.
            if (at + sizeof kNowhere > m_nFlushed + m_buf.size()) return;
            if (at >= m_nFlushed)
                std::memcpy(m_buf.data() + (at - m_nFlushed), kNowhere, sizeof kNowhere);
            else
                m_target.Overwrite(at, kNowhere);  // a directory written before a large sector table
        }
    }

    void FlushBuffer() {
        if (m_buf.empty()) return;
        m_target.Append(m_buf);
        m_nFlushed += m_buf.size();
        m_buf.clear();
    }

    ICompoundFileTarget& m_target;
    std::vector<uint8_t> m_buf;
    // Every byte below this offset has reached the target; the buffer holds the bytes just after
    // it.
    uint64_t m_nFlushed = 0;  // bytes appended to the target
    uint8_t m_head[kHeadSize] = {};
    bool m_bHeadChanged = false;  // m_head differs from what the target holds
    bool m_bAbandoned = false;
    // Set by SetEntriesUsed; zero leaves the directory as libgsf wrote it.
    uint32_t m_nEntriesUsed = 0;
    std::exception_ptr m_error;
};

// The GObject that carries a CTargetOutput into libgsf.
struct CvlTargetOutput {
    GsfOutput base;
    CTargetOutput* out;
};
struct CvlTargetOutputClass {
    GsfOutputClass base;
};

// Registers the type as a subclass of GsfOutput, with the class_init and init functions below.
G_DEFINE_TYPE(CvlTargetOutput, cvl_target_output, GSF_OUTPUT_TYPE)

CTargetOutput* Of(GsfOutput* output) {
    return reinterpret_cast<CvlTargetOutput*>(output)->out;
}

// libgsf passes the write's position as cur_offset.
gboolean TargetWrite(GsfOutput* output, size_t n, const guint8* data) {
    return Of(output)->Write(uint64_t(output->cur_offset), data, n);
}

// libgsf keeps the position; writing takes it from there.
gboolean TargetSeek(GsfOutput* output, gsf_off_t offset, GSeekType whence) {
    gsf_off_t pos = offset;
    if (whence == G_SEEK_CUR) pos += output->cur_offset;
    if (whence == G_SEEK_END) pos += output->cur_size;
    return pos >= 0 && pos <= output->cur_size;
}

gboolean TargetClose(GsfOutput* output) {
    return Of(output)->Close();
}

// The three calls libgsf makes on this output.
void cvl_target_output_class_init(CvlTargetOutputClass* cls) {
    cls->base.Write = TargetWrite;
    cls->base.Seek = TargetSeek;
    cls->base.Close = TargetClose;
}

void cvl_target_output_init(CvlTargetOutput* self) {
    self->out = nullptr;
}

}  // namespace

// Owns the libgsf writer and the output it writes through; at most one stream is open at a time.
struct CCompoundFileStreamWriter::Impl {
    explicit Impl(ICompoundFileTarget& target) : out(target) {
        sink.reset(GSF_OUTPUT(g_object_new(cvl_target_output_get_type(), nullptr)));
        // Linked before the outfile is created on the sink, so every write the sink receives can
        // reach out.
        reinterpret_cast<CvlTargetOutput*>(sink.get())->out = &out;
        root.reset(gsf_outfile_msole_new(sink.get()));
        // Throws the target's own exception if one was kept.
        out.Check(root != nullptr, "Cannot create compound file");
    }
    ~Impl() {
        // libgsf finishes an unclosed file when it is released: none of that reaches the target.
        out.Abandon();
    }
    // Closes the open stream, if any, and counts it for Finish's entry count.
    void EndStream() {
        if (!stream) return;
        ++streams;
        const bool ok = gsf_output_close(stream.get());
        stream.reset();
        out.Check(ok, "Cannot write stream " + name);
    }

    // Released in the reverse order: the stream, the file, the output.
    CTargetOutput out;
    GPtr<GsfOutput> sink;
    GPtr<GsfOutfile> root;
    GPtr<GsfOutput> stream;
    std::string name;
    // Streams ended so far.
    uint32_t streams = 0;
};

// Construction throws if libgsf cannot create the file.
CCompoundFileStreamWriter::CCompoundFileStreamWriter(ICompoundFileTarget& target)
    : m_impl(std::make_unique<Impl>(target)) {}

CCompoundFileStreamWriter::~CCompoundFileStreamWriter() = default;

// Sets the class id of the root entry.
void CCompoundFileStreamWriter::SetClassId(const CompoundClassId& classId) {
    const bool ok = gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(m_impl->root.get()), classId.data());
    m_impl->out.Check(ok, "Cannot set the class id");
}

// Any open stream is ended first; each stream becomes a child of the root, so all streams lie at
// the root level.
void CCompoundFileStreamWriter::BeginStream(std::string_view name) {
    m_impl->EndStream();
    m_impl->name = std::string(name);
    m_impl->stream.reset(gsf_outfile_new_child(m_impl->root.get(), m_impl->name.c_str(), FALSE));
    m_impl->out.Check(m_impl->stream != nullptr, "Cannot create stream " + m_impl->name);
}

// Writing before BeginStream is a logic error; empty spans are skipped.
void CCompoundFileStreamWriter::Write(std::span<const uint8_t> bytes) {
    if (!m_impl->stream) throw std::logic_error("compound file: no stream begun");
    if (bytes.empty()) return;
    const bool ok = gsf_output_write(m_impl->stream.get(), bytes.size(), bytes.data());
    m_impl->out.Check(ok, "Cannot write stream " + m_impl->name);
}

// Must follow the last stream; without it the destructor abandons the output and the target keeps
// an unfinished file. Entries used are the streams plus the root: 2 streams give 3.
void CCompoundFileStreamWriter::Finish() {
    m_impl->EndStream();
    m_impl->out.SetEntriesUsed(m_impl->streams + 1);
    const bool ok = gsf_output_close(GSF_OUTPUT(m_impl->root.get()));
    m_impl->out.Check(ok, "Cannot finish compound file");
}

namespace {

// Overwrite relies on the offset lying within bytes already appended, which is all CTargetOutput
// ever overwrites.
class CVectorTarget : public ICompoundFileTarget {
public:
    void Append(std::span<const uint8_t> b) override { bytes.insert(bytes.end(), b.begin(), b.end()); }
    void Overwrite(uint64_t offset, std::span<const uint8_t> b) override {
        std::copy(b.begin(), b.end(), bytes.begin() + ptrdiff_t(offset));
    }
    std::vector<uint8_t> bytes;
};

}  // namespace

// If write throws, the writer is destroyed, its output abandoned and the exception passes on.
std::vector<uint8_t> BuildCompoundFile(const std::function<void(CCompoundFileStreamWriter&)>& write) {
    CVectorTarget target;
    CCompoundFileStreamWriter writer(target);
    write(writer);
    writer.Finish();
    return std::move(target.bytes);
}

// Streams are written in the span's order, under the names given.
std::vector<uint8_t> BuildCompoundFile(std::span<const CompoundStream> streams) {
    return BuildCompoundFile([&](CCompoundFileStreamWriter& writer) {
        for (const auto& s : streams) {
            writer.BeginStream(s.name);
            writer.Write(s.data);
        }
    });
}

// A known name keeps its place and gets the new data; a new name goes last.
void CCompoundFileWriter::SetStream(std::string_view name, std::vector<uint8_t> data) {
    for (auto& [n, d] : m_streams)
        if (n == name) {
            d = std::move(data);
            return;
        }
    m_streams.emplace_back(std::string(name), std::move(data));
}

const std::vector<uint8_t>* CCompoundFileWriter::FindStream(std::string_view name) const {
    for (const auto& [n, d] : m_streams)
        if (n == name) return &d;
    return nullptr;
}

// Streams are written in the order their names were first set.
void CCompoundFileWriter::WriteTo(CCompoundFileStreamWriter& out) const {
    for (const auto& [n, d] : m_streams) {
        out.BeginStream(n);
        out.Write(d);
    }
}

// Builds a new file from the streams as they stand, leaving this writer unchanged.
std::vector<uint8_t> CCompoundFileWriter::Build() const {
    return BuildCompoundFile([this](CCompoundFileStreamWriter& writer) { WriteTo(writer); });
}
