// cvl-picture-decoder KIND [WIDTH HEIGHT]: decodes the picture file on its standard input with the
// toolkit's decoder of that kind only, and writes its pixels, or those of its top-left corner of at
// most WIDTH x HEIGHT, to its standard output (see picture_file.h).
// The Picture page runs it for every file it shows, so that a decoder's fault ends this process
// and costs that picture alone. Exits 0 with a picture, else non-zero and writes nothing.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpcx.h>
#include <wx/imagtiff.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/picture_file.h"

namespace {

enum { kUsage = 2, kRefused = 3, kAssertion = 4 };

void Limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

// The largest picture's pixels several times over, the file, and the libraries: far less than a
// hostile size field asks for. The sanitizers reserve their shadow memory as address space.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr rlim_t kAddressSpace = rlim_t(3) << 30;
#endif

void LimitThisProcess() {
    Limit(RLIMIT_CORE, 0);
    // No file is ever written. Where the standard error stream is a file, its diagnostics are lost
    // rather than the decoder ended.
    Limit(RLIMIT_FSIZE, 0);
    signal(SIGXFSZ, SIG_IGN);
    Limit(RLIMIT_CPU, kPictureDecodeSeconds);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    Limit(RLIMIT_AS, kAddressSpace);
#endif
}

bool ReadAll(int fd, std::vector<uint8_t>& bytes) {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (bytes.size() + size_t(n) > kPictureMaxFileBytes) return false;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

wxImageHandler* HandlerOf(PictureKind kind, wxBitmapType& type) {
    switch (kind) {
        case PictureKind::Bmp: type = wxBITMAP_TYPE_BMP; return new wxBMPHandler;
        case PictureKind::Gif: type = wxBITMAP_TYPE_GIF; return new wxGIFHandler;
        case PictureKind::Jpeg: type = wxBITMAP_TYPE_JPEG; return new wxJPEGHandler;
        case PictureKind::Pcx: type = wxBITMAP_TYPE_PCX; return new wxPCXHandler;
        case PictureKind::Tiff: type = wxBITMAP_TYPE_TIFF; return new wxTIFFHandler;
        case PictureKind::None: break;
    }
    return nullptr;
}

// A decoder's assertion is a file it cannot read.
void RefuseOnAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&) {
    _exit(kAssertion);
}

// A side of the corner wanted: 1 to the largest side.
bool ParseSide(const char* text, uint32_t& side) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] < '0' || text[0] > '9' || value < 1 ||
        value > kPictureMaxSide)
        return false;
    side = uint32_t(value);
    return true;
}

int Decode(PictureKind kind, uint32_t maxWidth, uint32_t maxHeight) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(STDIN_FILENO, bytes)) return kRefused;
    std::string why;
    if (!ScreenPictureBytes(kind, bytes.data(), bytes.size(), why)) {
        std::fprintf(stderr, "cvl-picture-decoder: %s\n", why.c_str());
        return kRefused;
    }
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    wxImageHandler* handler = HandlerOf(kind, type);
    if (wxImage::FindHandler(type))  // the toolkit always has one, BMP's
        delete handler;
    else
        wxImage::AddHandler(handler);
    wxImage image;
    {
        wxLogNull quiet;
        wxMemoryInputStream in(bytes.data(), bytes.size());
        if (!image.LoadFile(in, type) || !image.IsOk()) return kRefused;
    }
    const auto width = uint32_t(image.GetWidth()), height = uint32_t(image.GetHeight());
    if (width == 0 || height == 0 || width > kPictureMaxSide || height > kPictureMaxSide ||
        uint64_t(width) * height > kPictureMaxPixels)
        return kRefused;
    if (image.HasMask()) image.InitAlpha();
    // Only the top-left corner that is shown: rows cut to its width.
    const uint32_t shownWidth = std::min(width, maxWidth), shownHeight = std::min(height, maxHeight);
    const std::string header = PictureReplyHeader(shownWidth, shownHeight, image.HasAlpha());
    if (!WriteAll(STDOUT_FILENO, header.data(), header.size())) return kRefused;
    for (uint32_t y = 0; y < shownHeight; ++y)
        if (!WriteAll(STDOUT_FILENO, image.GetData() + size_t(y) * width * 3, size_t(shownWidth) * 3)) return kRefused;
    for (uint32_t y = 0; image.HasAlpha() && y < shownHeight; ++y)
        if (!WriteAll(STDOUT_FILENO, image.GetAlpha() + size_t(y) * width, shownWidth)) return kRefused;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    LimitThisProcess();
    const PictureKind kind = argc == 2 || argc == 4 ? PictureKindOfWord(argv[1]) : PictureKind::None;
    uint32_t maxWidth = kPictureMaxSide, maxHeight = kPictureMaxSide;
    if (kind == PictureKind::None || (argc == 4 && (!ParseSide(argv[2], maxWidth) || !ParseSide(argv[3], maxHeight)))) {
        std::fputs("usage: cvl-picture-decoder bmp|gif|jpg|pcx|tif [WIDTH HEIGHT] < FILE\n", stderr);
        return kUsage;
    }
    wxSetAssertHandler(RefuseOnAssertion);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return kRefused;
    const int result = Decode(kind, maxWidth, maxHeight);
    wxImage::CleanUpHandlers();
    return result;
}
