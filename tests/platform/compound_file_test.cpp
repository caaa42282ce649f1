/*
 * Tests the compound file reader and both writers. A hand-built image, laid out sector by sector,
 * checks reading, streams given in place, storages, and a long list of damage that must be refused
 * as damaged. Written files must read back. The streamed writer, fed pieces of any size, must
 * produce the same bytes libgsf writes for the same streams, with unused directory entries linked
 * nowhere. Each refusal is checked for bytes in memory, from a file and lent. A failing or
 * abandoned target must stop the streamed writer without further writes.
 */
#include "platform/compound_file.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

// Each byte depends on the seed and its position. The i >> 8 term shifts the pattern every 256
// bytes, so it does not simply repeat with i * 7. With seed 1 the first bytes are 1, 8, 15.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
    return v;
}

// A small compound file laid out by hand: sector 0 the sector table, 1 the directory, 2..9 "Contents"
// (4096 bytes), 10 the small sector table, 11 the mini stream holding "\005SummaryInformation"
// (100 bytes in small sectors 0 and 1).
struct Image {
    std::vector<uint8_t> b;
    // The first 512 bytes are the header, followed by twelve 512-byte sectors numbered 0 to 11, so
    // the image is 6656 bytes.
    Image() : b(512 + 12 * 512, 0) {
        const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::copy(sig, sig + 8, b.begin());
        Put16(0x18, 0x3E);
        Put16(0x1A, 3);
        Put16(0x1C, 0xFFFE);
        // Offset 0x1E holds the sector size as a power of two, 9 for 512 bytes, as UnusedEntries
        // reads it. 0x20 likewise gives the 64-byte small sectors.
        Put16(0x1E, 9);
        Put16(0x20, 6);
        Put32(0x2C, 1);     // one sector-table sector
        Put32(0x30, 1);     // directory
        Put32(0x38, 4096);  // mini stream cutoff
        Put32(0x3C, 10);    // small sector table
        Put32(0x40, 1);
        Put32(0x44, 0xFFFFFFFE);  // no index sectors
        // Zero index sectors are counted.
        Put32(0x48, 0);
        // The header lists up to 109 sector-table sectors. All are marked unused except the first,
        // sector 0.
        for (int i = 0; i < 109; ++i) Put32(0x4C + 4 * i, 0xFFFFFFFF);
        Put32(0x4C, 0);
        // Every sector-table entry starts free (0xFFFFFFFF). The chains below then link Contents
        // through sectors 2..9 and end each chain with 0xFFFFFFFE.
        for (int i = 0; i < 128; ++i) Fat(i, 0xFFFFFFFF);
        Fat(0, 0xFFFFFFFD);
        Fat(1, 0xFFFFFFFE);
        for (int i = 2; i < 9; ++i) Fat(i, i + 1);
        Fat(9, 0xFFFFFFFE);
        Fat(10, 0xFFFFFFFE);
        Fat(11, 0xFFFFFFFE);
        for (int i = 0; i < 128; ++i) MiniFat(i, 0xFFFFFFFF);
        // SummaryInformation's small chain runs from small sector 0 to 1, which ends it. Its 100
        // bytes need two 64-byte small sectors.
        MiniFat(0, 1);
        MiniFat(1, 0xFFFFFFFE);
        // The root's start and size name the mini stream: sector 11, 128 bytes, the two small
        // sectors. Its child is entry 1, whose right sibling is entry 2, so both streams hang from
        // the root. Entry 3 stays zeroed, which makes it an unused entry.
        Entry(0, u"Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, 1, 11, 128);
        // Contents is exactly at the 4096-byte cutoff, so it lives in ordinary sectors rather than
        // in the mini stream.
        Entry(1, u"Contents", 2, 0xFFFFFFFF, 2, 0xFFFFFFFF, 2, 4096);
        Entry(2, u"\005SummaryInformation", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 100);
        auto contents = Bytes(4096, 1);
        std::copy(contents.begin(), contents.end(), b.begin() + Sector(2));
        auto summary = Bytes(100, 9);
        std::copy(summary.begin(), summary.end(), b.begin() + Sector(11));
    }
    static size_t Sector(size_t n) { return 512 + n * 512; }
    // Entries 4 to 7 live in sector 12 once the directory is extended (ExtendDirectory).
    static size_t EntryAt(size_t i) { return i < 4 ? Sector(1) + i * 128 : Sector(12) + (i - 4) * 128; }
    void ExtendDirectory() {
        // Appends sector 12 and chains it after the directory's sector 1, which makes room for
        // entries 4 to 7.
        b.resize(b.size() + 512, 0);
        Fat(1, 12);
        Fat(12, 0xFFFFFFFE);
    }
    // Every field is written little-endian.
    void Put16(size_t at, uint32_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    }
    void Put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    }
    void Fat(size_t i, uint32_t v) { Put32(Sector(0) + 4 * i, v); }
    void MiniFat(size_t i, uint32_t v) { Put32(Sector(10) + 4 * i, v); }
    void Entry(size_t i, std::u16string name, uint8_t type, uint32_t left, uint32_t right, uint32_t child,
               uint32_t start, uint32_t size) {
        size_t at = EntryAt(i);
        for (size_t k = 0; k < name.size(); ++k) Put16(at + 2 * k, name[k]);
        // The name length counts bytes including the terminator, so "Contents" gives 2 × 9 = 18.
        Put16(at + 0x40, uint32_t(2 * (name.size() + 1)));
        b[at + 0x42] = type;
        b[at + 0x43] = 1;  // black
        // The links are entry numbers, left and right sibling then child, with 0xFFFFFFFF for
        // none.
        Put32(at + 0x44, left);
        Put32(at + 0x48, right);
        Put32(at + 0x4C, child);
        Put32(at + 0x74, start);
        Put32(at + 0x78, size);
    }
};

uint32_t Le32(const std::vector<uint8_t>& b, uint64_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Offsets of the directory's entries of type 0 (unused), found through the sector table.
std::vector<uint64_t> UnusedEntries(const std::vector<uint8_t>& file) {
    // The sector size comes from the header's power of two. Sector s starts at (s + 1) *
    // sectorSize, just past the header.
    const uint64_t sectorSize = uint64_t(1) << (file[0x1E] | file[0x1F] << 8);
    std::vector<uint64_t> fatSectors;  // offsets of the sector table's entries, the header's then the index's
    for (uint64_t i = 0; i < 109; ++i) fatSectors.push_back(0x4C + 4 * i);
    // Each index sector lists sectorSize / 4 - 1 sector-table sectors and ends with the number of
    // the next index sector, read from its last four bytes. The walk stops at any value from
    // 0xFFFFFFFC up.
    for (uint32_t s = Le32(file, 0x44); s < 0xFFFFFFFC; s = Le32(file, (s + 2) * sectorSize - 4))
        for (uint64_t k = 0; k + 1 < sectorSize / 4; ++k) fatSectors.push_back((s + 1) * sectorSize + 4 * k);
    std::vector<uint32_t> fat;
    for (uint64_t at : fatSectors) {
        const uint32_t s = Le32(file, at);
        // The first listed value from 0xFFFFFFFC up ends the list of sector-table sectors.
        if (s >= 0xFFFFFFFC) break;
        for (uint64_t k = 0; k < sectorSize / 4; ++k) fat.push_back(Le32(file, (s + 1) * sectorSize + 4 * k));
    }
    std::vector<uint64_t> out;
    // Follows the directory chain from the header's first directory sector, four 128-byte entries
    // per 512-byte sector, stopping at a link outside the table. It keeps entries of type 0 that
    // lie wholly inside the file.
    for (uint32_t s = Le32(file, 0x30); s < 0xFFFFFFFC && s < fat.size(); s = fat[s])
        for (uint64_t e = 0; e < sectorSize / 128; ++e) {
            const uint64_t at = (s + 1) * sectorSize + e * 128;
            if (at + 128 <= file.size() && file[at + 0x42] == 0) out.push_back(at);
        }
    return out;
}

// libgsf's own file in memory, each stream written whole, its unused directory entries linked nowhere:
// what the streamed writer must match.
std::vector<uint8_t> LibgsfFile(std::span<const CompoundStream> streams) {
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    // Each stream is written whole and closed before the next is opened.
    for (const auto& s : streams) {
        GsfOutput* child = gsf_outfile_new_child(root, s.name.c_str(), FALSE);
        gsf_output_write(child, s.data.size(), s.data.data());
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    std::vector<uint8_t> bytes(data, data + gsf_output_size(sink));
    g_object_unref(sink);
    // Sets the three links of each unused entry, the 12 bytes from 0x44, to 0xFF. The reference
    // then has unused entries linked nowhere; every other byte is libgsf's own.
    for (uint64_t at : UnusedEntries(bytes)) std::fill_n(bytes.begin() + ptrdiff_t(at + 0x44), 12, 0xFF);
    return bytes;
}

// Keeps what is written, as a file would; Append fails once `failAfter` bytes would be passed.
struct RecordingTarget : ICompoundFileTarget {
    void Append(std::span<const uint8_t> b) override {
        // The check comes before the insert, so a failing call adds nothing and bytes never grows
        // past failAfter.
        if (bytes.size() + b.size() > failAfter) throw std::runtime_error("disk full");
        bytes.insert(bytes.end(), b.begin(), b.end());
        ++appends;
    }
    void Overwrite(uint64_t offset, std::span<const uint8_t> b) override {
        // The writer may only go back over bytes it has already appended.
        ASSERT_LE(offset + b.size(), bytes.size());
        std::copy(b.begin(), b.end(), bytes.begin() + ptrdiff_t(offset));
        ++overwrites;
    }
    std::vector<uint8_t> bytes;
    size_t failAfter = SIZE_MAX;
    int appends = 0, overwrites = 0;
};

// A path in the test folder holding the bytes; removed with the object.
struct TempFile {
    std::string path;
    explicit TempFile(const std::vector<uint8_t>& bytes)
        : path(testing::TempDir() + "/" + std::to_string(getpid()) + "_cf_file.cvl") {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    ~TempFile() { unlink(path.c_str()); }
};

CCompoundFileException::Cause OpenFailureOf(const std::function<CCompoundFileReader()>& open) {
    try {
        auto r = open();
        std::vector<uint8_t> out;
        // Every stream is read after opening, so damage found only while reading also counts as a
        // refusal.
        for (const auto& name : r.StreamNames()) r.ReadStream(name, out);
    } catch (const CCompoundFileException& e) {
        return e.GetCause();
    }
    // Nothing was refused. The test is marked failed, and ioError is returned only so the caller
    // has a value to compare.
    ADD_FAILURE() << "opened";
    return CCompoundFileException::ioError;
}

// The refusal of the bytes in memory; a file of them, and the bytes lent, are refused the same way,
// and lent bytes come back as they were.
CCompoundFileException::Cause OpenFailure(std::vector<uint8_t> bytes) {
    const TempFile file(bytes);
    const auto cause = OpenFailureOf([&] { return CCompoundFileReader::OpenMemory(bytes); });
    EXPECT_EQ(OpenFailureOf([&] { return CCompoundFileReader::OpenFile(file.path); }), cause) << "from a file";
    // The lent bytes are a separate copy. They are compared once the reader is gone, to show that
    // a refusal leaves them untouched.
    std::vector<uint8_t> lent = bytes;
    EXPECT_EQ(OpenFailureOf([&] { return CCompoundFileReader::OpenLent(lent); }), cause) << "lent";
    EXPECT_EQ(lent, bytes) << "lent";
    return cause;
}

}  // namespace

TEST(CompoundFile, HandBuiltFileReadsBothStreams) {
    Image img;
    auto r = CCompoundFileReader::OpenMemory(img.b);
    std::vector<uint8_t> out;
    ASSERT_TRUE(r.ReadStream(kContentsStream, out));
    EXPECT_EQ(out, Bytes(4096, 1));
    ASSERT_TRUE(r.ReadStream(kSummaryInformationStream, out));
    EXPECT_EQ(out, Bytes(100, 9));
    EXPECT_FALSE(r.ReadStream("contents", out));  // names are matched exactly
    // A name that is absent is answered with false.
    EXPECT_FALSE(r.HasStream("Other"));
}

// The stream in place is the stream's bytes where its sectors lie in a row, from a file, from memory
// and from lent bytes, whatever the file's length against the page size (libgsf scans past a
// stream's end). Taken, the stream is the same bytes; lent bytes come back whole.
TEST(CompoundFile, StreamInPlaceWhereItsSectorsLieInARow) {
    Image inRow;
    Image outOfOrder;  // "Contents" in sectors 2, 4, 3, 5..9
    // The chain runs 2 → 4 → 3 → 5, and sectors 4 and 3 hold each other's bytes. The stream still
    // reads as the same 4096 bytes, but its sectors no longer lie in a row.
    outOfOrder.Fat(2, 4);
    outOfOrder.Fat(4, 3);
    outOfOrder.Fat(3, 5);
    const auto contents = Bytes(4096, 1);
    std::copy(contents.begin() + 512, contents.begin() + 1024, outOfOrder.b.begin() + Image::Sector(4));
    std::copy(contents.begin() + 1024, contents.begin() + 1536, outOfOrder.b.begin() + Image::Sector(3));
    Image pageLong;  // free sectors up to two pages exactly
    // The 6656 bytes grow to 8192, exactly two 4096-byte pages, and the added sectors stay unused.
    pageLong.b.resize(8192, 0);
    const struct {
        const char* what;
        const Image& image;
        bool inPlace;
    } cases[] = {{"in a row", inRow, true}, {"out of order", outOfOrder, false}, {"a page long", pageLong, true}};
    for (const auto& c : cases) {
        const TempFile file(c.image.b);
        for (const char* from : {"from a file", "in memory", "lent"}) {
            const std::string what = c.what + std::string(" ") + from;
            std::vector<uint8_t> lent = c.image.b;
            {
                // The source is chosen by the first letter of from: f for file, i for memory,
                // anything else for lent.
                auto r = from[0] == 'f'   ? CCompoundFileReader::OpenFile(file.path)
                         : from[0] == 'i' ? CCompoundFileReader::OpenMemory(c.image.b)
                                          : CCompoundFileReader::OpenLent(lent);
                // The in-place span holds the stream's bytes only where its sectors follow one
                // another; otherwise it is empty.
                const auto inPlace = r.StreamInPlace(kContentsStream);
                EXPECT_EQ(std::vector<uint8_t>(inPlace.begin(), inPlace.end()),
                          c.inPlace ? contents : std::vector<uint8_t>())
                    << what;
                std::vector<uint8_t> out;
                ASSERT_TRUE(r.ReadStream(kContentsStream, out));
                EXPECT_EQ(out, contents) << what;
                // A small stream lives in the mini stream and is never given in place.
                EXPECT_TRUE(r.StreamInPlace(kSummaryInformationStream).empty()) << "a small stream";
                EXPECT_TRUE(r.StreamInPlace("Other").empty());
                // TakeStream consumes the reader, so it comes last in the block. The lent bytes
                // are compared after the reader is gone.
                EXPECT_EQ(std::move(r).TakeStream(kContentsStream), contents) << what;
            }
            EXPECT_EQ(lent, c.image.b) << what;
        }
    }
}

TEST(CompoundFile, StoragesAndTheirStreamsAreNotRootStreams) {
    Image img;
    img.ExtendDirectory();
    // Entry 2's right sibling becomes entry 3, a storage (type 1) whose child is entry 4, an empty
    // stream with no sectors. Neither entry belongs among the root's streams.
    img.Put32(Image::EntryAt(2) + 0x48, 3);
    img.Entry(3, u"ObjectPool", 1, 0xFFFFFFFF, 0xFFFFFFFF, 4, 0, 0);
    img.Entry(4, u"\001Ole", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 0);
    auto r = CCompoundFileReader::OpenMemory(img.b);
    // Only the streams directly under the root are listed.
    EXPECT_EQ(r.StreamNames(), (std::vector<std::string>{"Contents", "\005SummaryInformation"}));
    std::vector<uint8_t> out;
    EXPECT_FALSE(r.ReadStream("ObjectPool", out));
    EXPECT_FALSE(r.ReadStream("\001Ole", out));
    ASSERT_TRUE(r.ReadStream(kContentsStream, out));
    EXPECT_EQ(out, Bytes(4096, 1));

    img.Put32(Image::EntryAt(4) + 0x4C, 3);  // a stream whose child is its own storage
    // With entry 4's child pointing back at its parent storage, the tree loops, and the file must
    // be refused as damaged.
    EXPECT_EQ(OpenFailure(img.b), CCompoundFileException::damaged);
}

TEST(CompoundFile, WrittenFileReadsBack) {
    for (size_t contentsSize :
         {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(70000), size_t(9) << 20}) {
        auto contents = Bytes(contentsSize, 3);
        auto summary = Bytes(180, 5);
        CompoundStream streams[] = {{std::string(kContentsStream), contents},
                                    {std::string(kSummaryInformationStream), summary}};
        auto file = BuildCompoundFile(streams);
        // The 109 sector-table sectors listed in the header map 109 × 128 × 512 = 7,143,424 bytes.
        // A 9 MiB stream therefore needs index sectors, and the header's count of them at 0x48 is
        // above 0.
        if (contentsSize > (8u << 20)) {
            EXPECT_GT(file[0x48], 0) << "expected sector-table index sectors";
        }
        std::string path = testing::TempDir() + "/" + std::to_string(getpid()) + "_cf_roundtrip.cvl";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        auto r = CCompoundFileReader::OpenFile(path);
        // out starts non-empty to show that ReadStream replaces its contents rather than adding to
        // them.
        std::vector<uint8_t> out{1, 2};
        ASSERT_TRUE(r.ReadStream(kContentsStream, out)) << contentsSize;
        EXPECT_EQ(out, contents);
        ASSERT_TRUE(r.ReadStream(kSummaryInformationStream, out));
        EXPECT_EQ(out, summary);
        unlink(path.c_str());
    }
}

TEST(CompoundFile, StreamedFileHasLibgsfsBytesWhateverThePieces) {
    // Sizes around the small-stream cutoff, the writer's buffer (256 KiB) and past the 109 sector-table
    // sectors the header lists; pieces from single bytes to larger than the buffer.
    const size_t sizes[] = {0, 1, 4095, 4096, 4097, 262143, 262144, 262145, 600000, (size_t(7) << 20) + 3};
    // The last size, (7 << 20) + 3 = 7,340,035 bytes, passes the 7,143,424 bytes the header-listed
    // sector-table sectors can map. Pieces of 4093 and 300001 do not divide the 262144-byte
    // buffer, so writes straddle its edge.
    const size_t pieces[] = {1, 4093, 65536, 262144, 300001};
    for (size_t size : sizes) {
        const auto contents = Bytes(size, 11);
        const auto summary = Bytes(180, 5);
        const CompoundStream streams[] = {{std::string(kContentsStream), contents},
                                          {std::string(kSummaryInformationStream), summary}};
        // libgsf's file for the same streams is the reference that both BuildCompoundFile and the
        // streamed writer must match byte for byte.
        const std::vector<uint8_t> expected = LibgsfFile(streams);
        EXPECT_EQ(BuildCompoundFile(streams), expected) << size;
        for (size_t piece : pieces) {
            if (piece == 1 && size > 300000) continue;  // slow, and nothing new
            RecordingTarget target;
            CCompoundFileStreamWriter writer(target);
            writer.BeginStream(kContentsStream);
            // The last piece is cut short to what is left. A size of 0 writes nothing.
            for (size_t at = 0; at < size; at += piece)
                writer.Write(std::span(contents).subspan(at, std::min(piece, size - at)));
            writer.BeginStream(kSummaryInformationStream);
            writer.Write(summary);
            // Finish completes the file. The check below allows at most one overwrite, of the
            // header, besides the appends.
            writer.Finish();
            ASSERT_EQ(target.bytes, expected) << size << " in pieces of " << piece;
            EXPECT_LE(target.overwrites, 1) << "only the header is written again";
        }
    }
}

// A zero link names the root: stricter readers refuse a directory whose free entries hold one.
TEST(CompoundFile, UnusedDirectoryEntriesLinkNowhere) {
    for (size_t count : {1, 2, 3, 4, 5, 8, 9}) {
        std::vector<std::vector<uint8_t>> data;
        std::vector<CompoundStream> streams;
        // Odd-numbered streams hold 100 bytes, under the cutoff, and even-numbered ones 5000, so
        // small and ordinary streams are mixed in one directory.
        for (size_t i = 0; i < count; ++i) data.push_back(Bytes(i % 2 ? 100 : 5000, uint8_t(i)));
        for (size_t i = 0; i < count; ++i) streams.push_back({"S" + std::to_string(i), data[i]});
        const std::vector<uint8_t> file = BuildCompoundFile(streams);
        const std::vector<uint64_t> unused = UnusedEntries(file);
        // The count streams plus the root take count + 1 entries, four to a 512-byte sector, so
        // the last sector has (4 - (count + 1) % 4) % 4 unused entries. One stream leaves 2, three
        // leave none, and eight leave 3.
        EXPECT_EQ(unused.size(), (4 - (count + 1) % 4) % 4) << count << " streams";
        for (uint64_t at : unused)
            for (uint64_t link : {0x44, 0x48, 0x4C})
                EXPECT_EQ(Le32(file, at + link), 0xFFFFFFFFu) << count << " streams, entry at " << at;
        auto r = CCompoundFileReader::OpenMemory(file);
        EXPECT_EQ(r.StreamNames().size(), count);
    }
}

TEST(CompoundFile, StreamedFileStopsAtTheTargetsFailure) {
    const auto contents = Bytes(1 << 20, 2);
    // The failure points run from the first byte up to the stream's full size. In every case the
    // target's error must reach the caller, and no more than failAfter bytes may be kept.
    for (size_t failAfter : {size_t(0), size_t(512), size_t(300000), size_t(1 << 20)}) {
        RecordingTarget target;
        target.failAfter = failAfter;
        bool thrown = false;
        {
            CCompoundFileStreamWriter writer(target);
            try {
                writer.BeginStream(kContentsStream);
                for (size_t at = 0; at < contents.size(); at += 70000)
                    writer.Write(
                        std::span(contents).subspan(at, std::min<size_t>(70000, contents.size() - at)));
                writer.Finish();
            } catch (const std::runtime_error& e) {
                // thrown is true only when the target's own error comes through unchanged.
                thrown = std::string(e.what()) == "disk full";
            }
        }  // released unfinished: nothing more is written
        EXPECT_TRUE(thrown) << failAfter;
        EXPECT_LE(target.bytes.size(), failAfter);
    }
    // Abandoned half-way without a failure: what was passed stays, nothing is added.
    RecordingTarget target;
    {
        CCompoundFileStreamWriter writer(target);
        writer.BeginStream(kContentsStream);
        writer.Write(contents);
    }
    // Without Finish the header is never written again, and what was appended is at most a
    // 512-byte header beyond the data.
    EXPECT_EQ(target.overwrites, 0);
    EXPECT_LE(target.bytes.size(), 512 + contents.size());
}

TEST(CompoundFile, EmptyShortAndForeignFilesAreNotCompoundFiles) {
    Image img;
    using C = CCompoundFileException;
    // Empty input is refused as not a compound file rather than as damaged. So are the first 100
    // bytes of a real image, shorter than its 512-byte header, a text file, and 4096 zero bytes
    // without the signature.
    EXPECT_EQ(OpenFailure({}), C::notCompoundFile);
    EXPECT_EQ(OpenFailure(std::vector<uint8_t>(img.b.begin(), img.b.begin() + 100)), C::notCompoundFile);
    std::string text = "Tattoo,Name\nA1,Ewe\n";
    EXPECT_EQ(OpenFailure(std::vector<uint8_t>(text.begin(), text.end())), C::notCompoundFile);
    EXPECT_EQ(OpenFailure(std::vector<uint8_t>(4096, 0)), C::notCompoundFile);
    // A file that does not exist still throws the reader's exception.
    EXPECT_THROW(CCompoundFileReader::OpenFile(testing::TempDir() + "/no such file.cvl"),
                 CCompoundFileException);
}

TEST(CompoundFile, TruncatedFilesAreRefusedAtEveryLength) {
    Image img;
    // Every length from the full header upward in 64-byte steps, each short of the 6656-byte
    // image, must be refused as damaged.
    for (size_t len = 512; len < img.b.size(); len += 64)
        EXPECT_EQ(OpenFailure(std::vector<uint8_t>(img.b.begin(), img.b.begin() + len)),
                  CCompoundFileException::damaged)
            << len;
}

TEST(CompoundFile, DamagedStructuresAreRefusedWithoutHanging) {
    struct Case {
        const char* what;
        // Damages a fresh Image in one place; what names the kind of damage.
        std::function<void(Image&)> damage;
    };
    // Fat(9, 2) sends the end of Contents back to its start. Fat(5, 100) names a sector past the
    // file, and Fat(5, 5000) one beyond the 128-entry table. Fat(4, 0xFFFFFFFE) ends the chain
    // after three sectors, 1536 of 4096 bytes. Pointing entry 2's right link at entry 3 puts an
    // unused entry into the tree.
    const Case cases[] = {
        {"stream chain loops", [](Image& i) { i.Fat(9, 2); }},
        {"stream chain loops on itself", [](Image& i) { i.Fat(2, 2); }},
        {"sector past the end", [](Image& i) { i.Fat(5, 100); }},
        {"link beyond the table", [](Image& i) { i.Fat(5, 5000); }},
        {"chain ends in a free sector", [](Image& i) { i.Fat(9, 0xFFFFFFFF); }},
        {"chain shorter than the size", [](Image& i) { i.Fat(4, 0xFFFFFFFE); }},
        {"stream larger than the file", [](Image& i) { i.Put32(Image::EntryAt(1) + 0x78, 0x7FFFFFFF); }},
        {"directory chain loops", [](Image& i) { i.Fat(1, 1); }},
        {"directory tree loops", [](Image& i) { i.Put32(Image::EntryAt(2) + 0x44, 1); }},
        {"entry points at itself", [](Image& i) { i.Put32(Image::EntryAt(1) + 0x48, 1); }},
        {"root with a sibling", [](Image& i) { i.Put32(Image::EntryAt(0) + 0x48, 1); }},
        {"entry out of range", [](Image& i) { i.Put32(Image::EntryAt(1) + 0x48, 0x02000001); }},
        {"unused entry in the tree", [](Image& i) { i.Put32(Image::EntryAt(2) + 0x48, 3); }},
        {"name without terminator", [](Image& i) { i.Put16(Image::EntryAt(1) + 0x40, 16); }},
        {"name longer than its field", [](Image& i) { i.Put16(Image::EntryAt(1) + 0x40, 66); }},
        {"sector table count huge", [](Image& i) { i.Put32(0x2C, 0xFFFFFFFF); }},
        {"sector table sector past the end", [](Image& i) { i.Put32(0x4C, 50); }},
        {"index sector count without need", [](Image& i) { i.Put32(0x48, 3); }},
        {"small chain loops", [](Image& i) { i.MiniFat(1, 0); }},
        {"small sector past the mini stream", [](Image& i) { i.MiniFat(1, 5); }},
        {"mini stream larger than its chain", [](Image& i) { i.Put32(Image::EntryAt(0) + 0x78, 1024); }},
        {"small stream larger than its chain", [](Image& i) { i.Put32(Image::EntryAt(2) + 0x78, 200); }},
        {"small sector table loops", [](Image& i) { i.Fat(10, 10); }},
        {"foreign sector size", [](Image& i) { i.Put16(0x1E, 12); }},
    };
    // Further cases: a name length of 16 leaves no room for the terminator of "Contents", which
    // needs 18, and 66 exceeds the 64-byte name field. A root size of 1024 needs 16 small sectors
    // but has one 512-byte sector. 200 bytes need four small sectors where the chain has two.
    // Small sector 5 lies past the 128-byte mini stream.
    for (const auto& c : cases) {
        Image img;
        c.damage(img);
        EXPECT_EQ(OpenFailure(img.b), CCompoundFileException::damaged) << c.what;
    }
}

TEST(CompoundFile, DamagedIndexSectorsAreRefused) {
    // 9 MiB is more than the 109 header-listed sector-table sectors can map, so the good file has
    // at least one index sector to damage.
    auto contents = Bytes(size_t(9) << 20, 1);
    CompoundStream streams[] = {{std::string(kContentsStream), contents}};
    const auto good = BuildCompoundFile(streams);
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    // first is the header's first index sector, read from 0x44. firstAt is the offset of its first
    // entry, which lists a sector-table sector.
    const uint32_t first = uint32_t(good[0x44] | good[0x45] << 8 | good[0x46] << 16 | good[0x47] << 24);
    const size_t firstAt = 512 + size_t(first) * 512;
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"index sector past the end", 0x44, 0x00FFFFFF},
        {"index sector count too high", 0x48, 2},
        {"sector table sector listed in an index sector past the end", firstAt, 0x00FFFFFF},
        {"index entry holding no sector", firstAt, 0xFFFFFFFF},
    };
    // Each case changes one 32-bit field of a copy of the good file: the index chain's start, its
    // count at 0x48, or the first sector the index sector lists. Each copy must be refused as
    // damaged.
    for (const auto& c : cases) {
        auto bad = good;
        put32(bad, c.at, c.value);
        EXPECT_EQ(OpenFailure(bad), CCompoundFileException::damaged) << c.what;
    }
}
