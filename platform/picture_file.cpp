/*
 * Checks picture files of five kinds by their bytes and decodes them in a separate decoder
 * process. Each Screen function walks its format's structure with CBytes reads. It checks the
 * signature, checks the sides against kPictureMaxSide and kPictureMaxPixels, checks that the data
 * the file points to lies inside it, and gives a reason through Refuse. DecodePictureFile opens
 * the file as a COutsideFile and takes the kind from the name. It spawns the decoder with the file
 * as its standard input and a pipe as its standard output, reads the reply under a deadline, a
 * size limit and a cancel, reaps or kills the child, then parses the reply header and pixels. A
 * CNoPictureFiles, when given, records failed files by path, size and modification time, so the
 * next call on an unchanged file returns at once.
 */
#include "platform/picture_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/install.h"
#include "platform/outside_file.h"

extern char** environ;

#ifndef CVL_PICTURE_DECODER_DEFAULT
#define CVL_PICTURE_DECODER_DEFAULT "libexec/corvalen/cvl-picture-decoder"
#endif

namespace {

// The table maps each kind to the word used both as the file extension and as the decoder's
// argument; PictureKindWord and PictureKindOfWord both scan it.
const struct {
    PictureKind kind;
    const char* word;
} kKinds[] = {{PictureKind::Bmp, "bmp"}, {PictureKind::Gif, "gif"}, {PictureKind::Jpeg, "jpg"},
              {PictureKind::Pcx, "pcx"}, {PictureKind::Tiff, "tif"}};

// Bounds-checked reads: every offset comes from the file.
class CBytes {
public:
    CBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Size() const { return m_size; }
    // Written as count <= size - offset after offset <= size, so neither side can wrap; Has(size,
    // 0) is true, an offset at the very end with nothing to read.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= m_size && count <= m_size - offset; }
    // U8 and the wider reads check nothing; callers first call Has for every byte they touch.
    uint8_t U8(uint64_t at) const { return m_data[at]; }
    uint32_t Le16(uint64_t at) const { return uint32_t(m_data[at]) | uint32_t(m_data[at + 1]) << 8; }
    uint32_t Be16(uint64_t at) const { return uint32_t(m_data[at]) << 8 | uint32_t(m_data[at + 1]); }
    uint32_t Le32(uint64_t at) const { return Le16(at) | Le16(at + 2) << 16; }
    uint32_t Be32(uint64_t at) const { return Be16(at) << 16 | Be16(at + 2); }

private:
    const uint8_t* m_data;
    size_t m_size;
};

bool Refuse(std::string& why, const char* reason) {
    why = reason;
    return false;
}

// A zero side is refused first; each side is then tested against kPictureMaxSide before their
// product is compared with kPictureMaxPixels.
bool SidesWithinLimits(uint64_t width, uint64_t height, std::string& why) {
    if (width == 0 || height == 0) return Refuse(why, "a side of no pixels");
    if (width > kPictureMaxSide || height > kPictureMaxSide || width * height > kPictureMaxPixels)
        return Refuse(why, "larger than the largest picture shown");
    return true;
}

bool ScreenBmp(const CBytes& b, std::string& why) {
    // 26 bytes cover the file header, the header-size field and the 16-bit fields of the 12-byte
    // core header: width at 18, height at 20, bits per pixel at 24.
    if (!b.Has(0, 26) || b.U8(0) != 'B' || b.U8(1) != 'M') return Refuse(why, "no BMP signature");
    const uint64_t bits = b.Le32(10);
    const uint32_t header = b.Le32(14);
    uint64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = 0;
    if (header == 12) {
        width = b.Le16(18);
        height = b.Le16(20);
        bpp = b.Le16(24);
    } else if (header >= 40 && b.Has(14, header)) {
        const auto signedWidth = int32_t(b.Le32(18));
        const auto signedHeight = int32_t(b.Le32(22));
        if (signedWidth <= 0 || signedHeight == INT32_MIN) return Refuse(why, "BMP sides out of range");
        width = uint64_t(signedWidth);
        height = uint64_t(signedHeight < 0 ? -int64_t(signedHeight) : signedHeight);
        bpp = b.Le16(28);
        compression = b.Le32(30);
    } else {
        return Refuse(why, "BMP header cut short or of unknown size");
    }
    if (!SidesWithinLimits(width, height, why)) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Refuse(why, "BMP bits per pixel out of range");
    // The pixel offset may equal the file size only when no pixels are needed; an offset past it
    // is refused here.
    if (!b.Has(bits, 0)) return Refuse(why, "BMP pixels past the end");
    if (compression == 0 || compression == 3) {
        // Rows are padded to whole four-byte words: 10 pixels at 24 bits are 240 bits, (240 + 31)
        // / 32 * 4 = 32 bytes, so a 10 by 5 picture needs 160 bytes from the pixel offset on.
        const uint64_t row = (width * bpp + 31) / 32 * 4;
        if (!b.Has(bits, row * height)) return Refuse(why, "BMP cut short");
        return true;
    }
    // Run-length data is accepted only as 8-bit runs with 8 bits per pixel or 4-bit runs with 4;
    // any other compression is refused below.
    if ((compression == 1 && bpp == 8) || (compression == 2 && bpp == 4)) {
        // Walk the runs to the end-of-bitmap code.
        for (uint64_t at = bits; b.Has(at, 2);) {
            const uint32_t count = b.U8(at), code = b.U8(at + 1);
            // A nonzero count is a two-byte run, and code 0 ends a line. Code 1 ends the bitmap,
            // and code 2 is a delta with two more bytes. Any other code starts an absolute run,
            // padded to an even number of bytes: with 4-bit runs, code 5 covers 3 bytes, padded to
            // 4, so at moves by 6.
            if (count != 0 || code == 0) {
                at += 2;
            } else if (code == 1) {
                return true;
            } else if (code == 2) {
                at += 4;
            } else {
                const uint64_t bytes = compression == 1 ? code : (code + 1) / 2;
                at += 2 + (bytes + 1) / 2 * 2;
            }
        }
        // Running out of bytes before code 1 counts as cut short.
        return Refuse(why, "BMP runs cut short");
    }
    return Refuse(why, "BMP compression not shown");
}

// Skips a GIF's data sub-blocks from `at`; false when they run past the end.
bool SkipGifSubBlocks(const CBytes& b, uint64_t& at) {
    // Each sub-block is a length byte and that many bytes, and a zero length ends the chain. at
    // may land past the end, which the caller's next Has test catches.
    while (b.Has(at, 1)) {
        const uint32_t length = b.U8(at);
        at += 1 + length;
        if (length == 0) return true;
    }
    return false;
}

bool ScreenGif(const CBytes& b, std::string& why) {
    if (!b.Has(0, 13) || b.U8(0) != 'G' || b.U8(1) != 'I' || b.U8(2) != 'F' || b.U8(3) != '8' ||
        (b.U8(4) != '7' && b.U8(4) != '9') || b.U8(5) != 'a')
        return Refuse(why, "no GIF signature");
    // Only the logical screen's sides are bounded here; a zero side is allowed, and each image's
    // own sides are checked in full below.
    const uint64_t screenWidth = b.Le16(6), screenHeight = b.Le16(8);
    if (screenWidth > kPictureMaxSide || screenHeight > kPictureMaxSide)
        return Refuse(why, "larger than the largest picture shown");
    uint64_t at = 13;
    // A global colour table follows when bit 7 of the flags is set; it holds 2^(n+1) entries of
    // three bytes, n being the low three bits, so n = 7 gives 3 << 8 = 768 bytes.
    if (b.U8(10) & 0x80) at += 3u << ((b.U8(10) & 7) + 1);
    bool image = false;
    while (b.Has(at, 1)) {
        const uint32_t block = b.U8(at);
        // The trailer is accepted only after at least one image has been seen.
        if (block == 0x3B) return image ? true : Refuse(why, "GIF without an image");
        if (block == 0x21) {
            // An extension is its introducer and a label byte, then sub-blocks.
            at += 2;
            if (!SkipGifSubBlocks(b, at)) break;
        } else if (block == 0x2C) {
            // The descriptor takes 10 bytes and its sides sit at offsets 5 and 7; the eleventh
            // byte is checked here too, though a local table may come between.
            if (!b.Has(at, 11)) break;
            if (!SidesWithinLimits(b.Le16(at + 5), b.Le16(at + 7), why)) return false;
            const uint32_t flags = b.U8(at + 9);
            at += 10;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            if (!b.Has(at, 1)) break;
            // Codes are at most 12 bits: a larger start overruns the decoder's table.
            const uint32_t codeSize = b.U8(at);
            if (codeSize < 1 || codeSize > 8) return Refuse(why, "GIF LZW code size out of range");
            ++at;
            if (!SkipGifSubBlocks(b, at)) break;
            image = true;
        } else {
            return Refuse(why, "GIF block of unknown kind");
        }
    }
    return Refuse(why, "GIF cut short");
}

bool IsJpegStartOfFrame(uint32_t marker) {
    // Frame headers are C0..CF, except C4, C8 and CC, which use those codes for other segments.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool ScreenJpeg(const CBytes& b, std::string& why) {
    if (!b.Has(0, 4) || b.U8(0) != 0xFF || b.U8(1) != 0xD8) return Refuse(why, "no JPEG signature");
    uint64_t at = 2;
    bool frame = false;
    while (b.Has(at, 2)) {
        if (b.U8(at) != 0xFF) return Refuse(why, "JPEG segment without its marker");
        const uint32_t marker = b.U8(at + 1);
        // Stepping one byte leaves the next loop at the FF that comes before the real marker.
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9) return frame ? true : Refuse(why, "JPEG without a frame");
        // These markers stand alone and carry no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (!b.Has(at, 2)) break;
        // The length counts its own two bytes but not the marker, so at + length is the next
        // marker.
        const uint32_t length = b.Be16(at);
        if (length < 2) return Refuse(why, "JPEG segment of a wrong length");
        if (!b.Has(at, length)) break;
        if (IsJpegStartOfFrame(marker)) {
            if (length < 8) return Refuse(why, "JPEG frame header cut short");
            // After the length and a precision byte come the height at 3 and the width at 5, so
            // the width is read from the later offset and passed first; 8 bytes also cover the
            // component count.
            if (!SidesWithinLimits(b.Be16(at + 5), b.Be16(at + 3), why)) return false;
            frame = true;
        }
        at += length;
        // After the start-of-scan header the scan below skips entropy-coded data up to the first
        // FF that begins a real marker.
        if (marker == 0xDA) {
            if (!frame) return Refuse(why, "JPEG scan before its frame");
            // Entropy-coded data: FF is followed by 00 (a stuffed byte) or a restart marker.
            while (b.Has(at, 2) && !(b.U8(at) == 0xFF && b.U8(at + 1) != 0 &&
                                     !(b.U8(at + 1) >= 0xD0 && b.U8(at + 1) <= 0xD7)))
                ++at;
        }
    }
    // Reached when the bytes run out before the end-of-image marker.
    return Refuse(why, "JPEG cut short");
}

bool ScreenPcx(const CBytes& b, std::string& why) {
    // A header is 128 bytes; byte 2 must be 1, the run-length encoding that the loop below
    // decodes.
    if (!b.Has(0, 128) || b.U8(0) != 0x0A || b.U8(2) != 1) return Refuse(why, "no PCX signature");
    const uint32_t bpp = b.U8(3), planes = b.U8(65);
    const uint32_t xMin = b.Le16(4), yMin = b.Le16(6), xMax = b.Le16(8), yMax = b.Le16(10);
    const uint64_t bytesPerLine = b.Le16(66);
    if (xMax < xMin || yMax < yMin) return Refuse(why, "PCX sides out of range");
    // Bounds are inclusive: xMin 0 and xMax 639 give a width of 640.
    const uint64_t width = xMax - xMin + 1, height = yMax - yMin + 1;
    if (!SidesWithinLimits(width, height, why)) return false;
    if ((bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) || planes < 1 || planes > 4)
        return Refuse(why, "PCX bits per pixel out of range");
    // A line shorter than the picture is wide makes the decoder read past it.
    if (bytesPerLine * 8 < width * bpp) return Refuse(why, "PCX lines shorter than the picture");
    uint64_t end = b.Size();
    if (bpp == 8 && planes == 1) {  // its palette: 12, then 256 colours at the end
        // Has(128, 769) places the palette after the header, so Size() - 769 cannot wrap below
        // zero.
        if (!b.Has(128, 769) || b.U8(b.Size() - 769) != 12) return Refuse(why, "PCX palette missing");
        end -= 769;
    }
    // Every decoded line of every plane: 80 bytes a line, 4 planes and 480 rows make 153600 bytes.
    const uint64_t total = bytesPerLine * planes * height;
    uint64_t made = 0, at = 128;
    while (made < total && at < end) {
        const uint32_t c = b.U8(at++);
        // A byte with both top bits set starts a run whose low six bits are its length, and whose
        // value is the next byte, which must lie before end; any other byte stands for itself.
        if ((c & 0xC0) == 0xC0) {
            if (at++ >= end) break;
            made += c & 0x3F;
        } else {
            ++made;
        }
    }
    // A run that overshoots total, or bytes left after it, are not refused.
    return made >= total ? true : Refuse(why, "PCX cut short");
}

bool ScreenTiff(const CBytes& b, std::string& why) {
    if (!b.Has(0, 8)) return Refuse(why, "no TIFF signature");
    // II marks little-endian values and MM big-endian; u16 and u32 below read in that order.
    const bool little = b.U8(0) == 'I' && b.U8(1) == 'I';
    if (!little && !(b.U8(0) == 'M' && b.U8(1) == 'M')) return Refuse(why, "no TIFF signature");
    auto u16 = [&](uint64_t at) { return little ? b.Le16(at) : b.Be16(at); };
    auto u32 = [&](uint64_t at) { return little ? b.Le32(at) : b.Be32(at); };
    if (u16(2) != 42) return Refuse(why, "no TIFF signature");
    const uint64_t ifd = u32(4);
    // The first directory cannot start inside the 8-byte header.
    if (ifd < 8 || !b.Has(ifd, 2)) return Refuse(why, "TIFF directory past the end");
    const uint64_t entries = u16(ifd);
    // Each directory entry is 12 bytes: tag, type, count and then the value or an offset to it.
    if (!b.Has(ifd + 2, entries * 12)) return Refuse(why, "TIFF directory cut short");
    // A tag's values (SHORT or LONG); false when it is absent, of another type or past the end.
    auto values = [&](uint32_t tag, std::vector<uint64_t>& out) {
        for (uint64_t i = 0; i < entries; ++i) {
            const uint64_t entry = ifd + 2 + i * 12;
            if (u16(entry) != tag) continue;
            const uint32_t type = u16(entry + 2);
            const uint64_t count = u32(entry + 4);
            // Only SHORT (type 3, 2 bytes) and LONG (type 4, 4 bytes) are read. Values of at most
            // 4 bytes sit in the entry itself, so two SHORTs are inline but three lie at the
            // offset it holds.
            if ((type != 3 && type != 4) || count == 0) return false;
            const uint64_t unit = type == 3 ? 2 : 4;
            const uint64_t at = count * unit <= 4 ? entry + 8 : u32(entry + 8);
            // count is at most 2^32 - 1, so count * unit fits 64 bits; the reserve below is made
            // only once the values are known to lie in the file.
            if (!b.Has(at, count * unit)) return false;
            out.clear();
            out.reserve(size_t(count));
            for (uint64_t k = 0; k < count; ++k) out.push_back(type == 3 ? u16(at + k * 2) : u32(at + k * 4));
            return true;
        }
        return false;
    };
    std::vector<uint64_t> width, height, offsets, counts;
    // Width and height must each be a single value.
    if (!values(256, width) || !values(257, height) || width.size() != 1 || height.size() != 1)
        return Refuse(why, "TIFF sides missing");
    if (!SidesWithinLimits(width[0], height[0], why)) return false;
    // Tile offsets (324) win when present; otherwise strip offsets (273) are used, with the byte
    // counts of 325 or 279 matched to them one for one.
    const bool tiled = values(324, offsets);
    if (!tiled && !values(273, offsets)) return Refuse(why, "TIFF data missing");
    if (!values(tiled ? 325 : 279, counts) || counts.size() != offsets.size())
        return Refuse(why, "TIFF data sizes missing");
    // Every strip or tile must lie wholly inside the file.
    for (size_t i = 0; i < offsets.size(); ++i)
        if (!b.Has(offsets[i], counts[i])) return Refuse(why, "TIFF cut short");
    return true;
}

enum class ReplyEnd { Whole, Failed, Cancelled };

// Reads the child's reply until it closes its end, up to `limit` bytes and until `deadline`, or until
// the decode is cancelled.
ReplyEnd ReadReply(int fd, const CPictureDecodeCancel* cancel, std::chrono::steady_clock::time_point deadline,
                   uint64_t limit, std::vector<uint8_t>& out) {
    uint8_t buffer[65536];
    // The cancel's descriptor is polled too, so Cancel wakes the wait at once.
    const int wake = cancel ? cancel->Fd() : -1;
    for (;;) {
        if (cancel && cancel->IsCancelled()) return ReplyEnd::Cancelled;
        // Each poll waits for what is left before the deadline, but at most a second, so
        // IsCancelled is also checked at least once a second.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return ReplyEnd::Failed;
        pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(p, wake >= 0 ? 2 : 1, int(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ReplyEnd::Failed;
        // When only the wake descriptor is ready, control loops back to the IsCancelled test. A
        // closed pipe reports POLLHUP, reaches read and returns 0, which is Whole.
        if (ready == 0 || !p[0].revents) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return ReplyEnd::Failed;
        if (n == 0) return ReplyEnd::Whole;
        // A reply that would pass limit fails at once, and nothing more is read.
        if (out.size() + size_t(n) > limit) return ReplyEnd::Failed;
        out.insert(out.end(), buffer, buffer + n);
    }
}

// Closes its descriptor at scope exit, so every early return of DecodePictureFile releases both
// pipe ends.
class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() { Reset(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    void Reset() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

}  // namespace

PictureKind PictureKindOfName(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A dot followed by a slash lies in a directory part: "dir.x/file" has no kind.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return PictureKind::None;
    std::string extension(name.substr(dot + 1));
    // Only ASCII letters are lowered, the same in every locale.
    for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return PictureKindOfWord(extension);
}

const char* PictureKindWord(PictureKind kind) {
    for (const auto& entry : kKinds)
        if (entry.kind == kind) return entry.word;
    // PictureKind::None gives an empty word.
    return "";
}

PictureKind PictureKindOfWord(std::string_view word) {
    for (const auto& entry : kKinds)
        if (word == entry.word) return entry.kind;
    return PictureKind::None;
}

bool ScreenPictureBytes(PictureKind kind, const uint8_t* data, size_t size, std::string& why) {
    // The file size is capped before any format is walked.
    if (size > kPictureMaxFileBytes) return Refuse(why, "larger than the largest picture file shown");
    const CBytes bytes(data, size);
    switch (kind) {
        case PictureKind::Bmp: return ScreenBmp(bytes, why);
        case PictureKind::Gif: return ScreenGif(bytes, why);
        case PictureKind::Jpeg: return ScreenJpeg(bytes, why);
        case PictureKind::Pcx: return ScreenPcx(bytes, why);
        case PictureKind::Tiff: return ScreenTiff(bytes, why);
        case PictureKind::None: break;
    }
    return Refuse(why, "no picture kind");
}

namespace {
constexpr char kReplyMagic[8] = {'C', 'V', 'L', 'P', 'I', 'X', '1', '\n'};
// The header is the eight-byte mark, then width and height as little-endian 32-bit values and one
// alpha byte: 17 bytes.
constexpr size_t kReplyHeaderBytes = sizeof kReplyMagic + 9;
}  // namespace

std::string PictureReplyHeader(uint32_t width, uint32_t height, bool alpha) {
    std::string header(kReplyMagic, sizeof kReplyMagic);
    for (const uint32_t value : {width, height})
        for (int shift = 0; shift < 32; shift += 8) header.push_back(char(uint8_t(value >> shift)));
    header.push_back(alpha ? 1 : 0);
    return header;
}

uint64_t PictureReplyMaxBytes() {
    // The largest reply allowed: the header plus four bytes for each pixel at the most pixels
    // allowed.
    return kReplyHeaderBytes + kPictureMaxPixels * 4;
}

bool ParsePictureReply(const uint8_t* data, size_t size, DecodedPicture& picture) {
    const CBytes b(data, size);
    if (!b.Has(0, kReplyHeaderBytes) || std::memcmp(data, kReplyMagic, sizeof kReplyMagic) != 0) return false;
    const uint32_t width = b.Le32(8), height = b.Le32(12), alpha = b.U8(16);
    std::string why;
    if (alpha > 1 || !SidesWithinLimits(width, height, why)) return false;
    const uint64_t pixels = uint64_t(width) * height;
    // The first test ensures size holds a whole header. The body must be exactly three bytes a
    // pixel, or four with alpha: a 2 by 3 picture with alpha has 24 bytes, 18 of RGB followed by 6
    // of alpha.
    if (size - kReplyHeaderBytes != pixels * (alpha ? 4 : 3)) return false;
    const uint8_t* rgb = data + kReplyHeaderBytes;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(rgb, rgb + pixels * 3);
    if (alpha)
        picture.alpha.assign(rgb + pixels * 3, rgb + pixels * 4);
    else
        picture.alpha.clear();
    return true;
}

std::string CvlPictureDecoderPath() {
    // A nonempty CVL_PICTURE_DECODER wins; otherwise the path is taken under the install prefix.
    if (const char* path = getenv("CVL_PICTURE_DECODER"); path && *path) return path;
    return CvlInstallPrefix() + "/" + CVL_PICTURE_DECODER_DEFAULT;
}

// If eventfd fails m_fd is -1: Cancel then only sets the flag, which ReadReply notices within a
// second.
CPictureDecodeCancel::CPictureDecodeCancel() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CPictureDecodeCancel::~CPictureDecodeCancel() {
    if (m_fd >= 0) close(m_fd);
}

void CPictureDecodeCancel::Cancel() {
    // The flag is set before the write, so a poll woken by the write finds it set.
    m_cancelled = true;
    if (m_fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
    }
}

bool CPictureDecodeCancel::IsCancelled() const {
    return m_cancelled;
}

void CPictureDecodeCancel::Reset() {
    m_cancelled = false;
    uint64_t count = 0;
    // Reading drains the eventfd counter so a later poll does not wake at once; on an empty
    // counter the nonblocking read fails and is ignored.
    if (m_fd >= 0 && read(m_fd, &count, sizeof count) < 0) count = 0;  // nothing to take back
}

bool CNoPictureFiles::Has(const std::string& path, const Stamp& stamp) const {
    std::lock_guard lock(m_mutex);
    // A path matches only with the same size and modification time, so a changed file is tried
    // again.
    const auto found = m_files.find(path);
    return found != m_files.end() && found->second == stamp;
}

void CNoPictureFiles::Add(const std::string& path, const Stamp& stamp) {
    std::lock_guard lock(m_mutex);
    // A later failure of the same path replaces the stamp.
    m_files[path] = stamp;
}

PictureDecodeResult DecodePictureFile(const std::string& path, DecodedPicture& picture,
                                      const PictureDecodeOptions& options) {
    COutsideFile file(path);
    if (!file.IsOpen()) return PictureDecodeResult::CannotOpen;
    const struct stat& info = file.Info();
    const PictureKind kind = PictureKindOfName(path);
    // The kind comes from the file name, not from its bytes.
    if (kind == PictureKind::None || uint64_t(info.st_size) > kPictureMaxFileBytes) return PictureDecodeResult::NoPicture;
    const CNoPictureFiles::Stamp stamp{uint64_t(info.st_size),
                                       int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    if (options.noPicture && options.noPicture->Has(path, stamp)) return PictureDecodeResult::NoPicture;
    // A maximum of 0 becomes 1, and a larger one becomes kPictureMaxSide.
    const uint32_t maxWidth = std::clamp<uint32_t>(options.maxWidth, 1, kPictureMaxSide);
    const uint32_t maxHeight = std::clamp<uint32_t>(options.maxHeight, 1, kPictureMaxSide);
    if (options.cancel && options.cancel->IsCancelled()) return PictureDecodeResult::Cancelled;

    int ends[2];
    // Both ends are close-on-exec; the child's copy of the write end is made by dup2 below, which
    // does not carry that flag.
    if (pipe2(ends, O_CLOEXEC) != 0) return PictureDecodeResult::NoPicture;
    CFd replyRead(ends[0]), replyWrite(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, file.Fd(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, replyWrite.Get(), STDOUT_FILENO);
    // Signals the program ignores or blocks (a closed pipe, say) are not passed on.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Neither the mask nor the defaults apply unless its flag is set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string decoder = CvlPictureDecoderPath();
    std::string word = PictureKindWord(kind);
    std::string width = std::to_string(maxWidth), height = std::to_string(maxHeight);
    // The decoder gets the kind's word and the largest width and height it may return.
    char* argv[] = {const_cast<char*>(decoder.c_str()), word.data(), width.data(), height.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, decoder.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return PictureDecodeResult::NoPicture;
    // The parent's write end is closed so that the child's exit closes the last writer and
    // ReadReply sees end of file; the file is closed too, as the child holds its own copy.
    replyWrite.Reset();
    file.Close();

    std::vector<uint8_t> reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPictureDecodeSeconds);
    // The limit is the smaller of the absolute maximum and four bytes a pixel of the asked sides
    // plus the header.
    const uint64_t limit = std::min(PictureReplyMaxBytes(), kReplyHeaderBytes + uint64_t(maxWidth) * maxHeight * 4);
    const ReplyEnd end = ReadReply(replyRead.Get(), options.cancel, deadline, limit, reply);
    replyRead.Reset();
    // A decoder that closed its output may still not end: it gets what is left of its time.
    int status = -1;
    bool ended = false;
    // The child is polled every 2 ms until it is reaped, the deadline passes or a cancel comes;
    // this runs only after a whole reply.
    while (end == ReplyEnd::Whole && !ended && std::chrono::steady_clock::now() < deadline &&
           !(options.cancel && options.cancel->IsCancelled())) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        // An error other than EINTR: its status is lost, and the status stays a failure.
        ended = done == child || (done < 0 && errno != EINTR);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Any child not reaped by now is killed and reaped, after a failed or cancelled read, the
    // deadline or a cancel, so none is left behind; its status then counts as failure.
    if (!ended) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        status = -1;
    }
    // A cancel, whether seen during the read or during the wait, gives Cancelled and records
    // nothing.
    if (end == ReplyEnd::Cancelled || (!ended && options.cancel && options.cancel->IsCancelled()))
        return PictureDecodeResult::Cancelled;
    // Success needs a whole reply, an exit status of 0, a valid reply and sides no larger than the
    // ones asked.
    if (end == ReplyEnd::Whole && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        ParsePictureReply(reply.data(), reply.size(), picture) && picture.width <= maxWidth &&
        picture.height <= maxHeight)
        return PictureDecodeResult::Decoded;
    // picture is emptied, since ParsePictureReply may have filled it before the sides test failed.
    // The file's stamp is then recorded so it is not tried again until it changes.
    picture = DecodedPicture();
    if (options.noPicture) options.noPicture->Add(path, stamp);
    return PictureDecodeResult::NoPicture;
}
