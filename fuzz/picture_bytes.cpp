// What the picture decoder program is given and what it hands back: the first byte picks the
// kind (as the file's name would), the rest is screened as that kind's file; all of it is read as
// a decoder's reply. A picture that passes either one lies within the limits.
#include <cstdint>
#include <string>

#include "platform/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const PictureKind kinds[] = {PictureKind::None, PictureKind::Bmp, PictureKind::Gif,
                                        PictureKind::Jpeg, PictureKind::Pcx, PictureKind::Tiff};
    std::string why;
    if (!ScreenPictureBytes(kinds[data[0] % 6], data + 1, size - 1, why) && why.empty()) __builtin_trap();
    DecodedPicture picture;
    if (ParsePictureReply(data, size, picture)) {
        const uint64_t pixels = uint64_t(picture.width) * picture.height;
        if (picture.width == 0 || picture.width > kPictureMaxSide || picture.height > kPictureMaxSide ||
            pixels > kPictureMaxPixels || picture.rgb.size() != pixels * 3 ||
            (!picture.alpha.empty() && picture.alpha.size() != pixels))
            __builtin_trap();
    }
    return 0;
}
