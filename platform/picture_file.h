// Pictures from files of the animals' picture folders: outside bytes. A file's kind is taken from
// its name alone, its bytes are screened here, and only a program of our own, in a process of its
// own with limits on time and memory, runs a decoder over them: a hostile file costs its picture,
// never the program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum class PictureKind { None, Bmp, Gif, Jpeg, Pcx, Tiff };

// By the name's extension, without regard to case: .bmp .gif .jpg .pcx .tif; anything else is None.
PictureKind PictureKindOfName(std::string_view name);
// The word the decoder program is given a kind by ("bmp" ...), and back (None for an unknown one).
const char* PictureKindWord(PictureKind kind);
PictureKind PictureKindOfWord(std::string_view word);

// The largest picture shown: each side, all pixels, and the file.
constexpr uint32_t kPictureMaxSide = 16384;
constexpr uint64_t kPictureMaxPixels = uint64_t(64) << 20;
constexpr uint64_t kPictureMaxFileBytes = uint64_t(256) << 20;
// How long the decoder program may take over one file.
constexpr int kPictureDecodeSeconds = 10;

// Checks a file's bytes before a decoder sees them: the kind's signature, sides within the limits,
// the fields decoders trust (GIF's LZW code size, PCX's bytes per line, BMP's row sizes), and that
// the file is whole. False, with the reason, for any file that fails.
bool ScreenPictureBytes(PictureKind kind, const uint8_t* data, size_t size, std::string& why);

struct DecodedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;    // width * height * 3, row by row from the top
    std::vector<uint8_t> alpha;  // empty, or width * height
};

// The decoder program is run as `cvl-picture-decoder KIND [WIDTH HEIGHT]`, the file on its standard
// input; with WIDTH and HEIGHT it replies only the picture's top-left corner of at most that size.
// What it writes to its standard output: "CVLPIX1\n", width and height (32 bits,
// little-endian), 1 when alpha follows (else 0), the RGB bytes, the alpha bytes.
std::string PictureReplyHeader(uint32_t width, uint32_t height, bool alpha);
// The longest reply a picture within the limits gives.
uint64_t PictureReplyMaxBytes();
// False unless the bytes are exactly one reply of a picture within the limits.
bool ParsePictureReply(const uint8_t* data, size_t size, DecodedPicture& picture);

enum class PictureDecodeResult {
    Decoded,
    CannotOpen,  // the file cannot be opened for reading, or is no regular file
    NoPicture,   // no picture kind by its name, refused, or the decoder failed, crashed or ran out of time
    Cancelled,   // ended by its CPictureDecodeCancel
};

// Ends a decode from another thread: its decoder program is killed and the decode returns Cancelled.
class CPictureDecodeCancel {
public:
    CPictureDecodeCancel();
    ~CPictureDecodeCancel();
    CPictureDecodeCancel(const CPictureDecodeCancel&) = delete;
    CPictureDecodeCancel& operator=(const CPictureDecodeCancel&) = delete;

    void Cancel();  // any thread
    bool IsCancelled() const;
    // Ready for the next decode; only while no decode uses it.
    void Reset();
    // Readable once cancelled, for poll.
    int Fd() const { return m_fd; }

private:
    int m_fd;
    std::atomic<bool> m_cancelled{false};
};

// Files whose decoder gave no picture, by path, size and modification time, so that a hostile
// file costs its decoder's time once. Any thread.
class CNoPictureFiles {
public:
    struct Stamp {
        uint64_t size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    bool Has(const std::string& path, const Stamp& stamp) const;
    void Add(const std::string& path, const Stamp& stamp);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Stamp> m_files;
};

struct PictureDecodeOptions {
    // The part of the picture wanted: its top-left corner, no wider or higher than these.
    uint32_t maxWidth = kPictureMaxSide;
    uint32_t maxHeight = kPictureMaxSide;
    const CPictureDecodeCancel* cancel = nullptr;
    // Skips a file known to give no picture, and learns each one the decoder fails on.
    CNoPictureFiles* noPicture = nullptr;
};

// Opens the file here, without waiting on it (a regular file only), and has the decoder program
// decode it.
PictureDecodeResult DecodePictureFile(const std::string& path, DecodedPicture& picture,
                                      const PictureDecodeOptions& options = {});
// $CVL_PICTURE_DECODER when set, else the one installed under the install prefix.
std::string CvlPictureDecoderPath();
