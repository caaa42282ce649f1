// GUI test programs take the Picture page's decoder from the build tree: their install prefix holds
// no programs.
#include <cstdlib>

namespace {

const bool g_decoderSet = [] {
#ifdef CVL_PICTURE_DECODER_BUILT
    setenv("CVL_PICTURE_DECODER", CVL_PICTURE_DECODER_BUILT, 0);
#endif
    return true;
}();

}  // namespace
