// Block compression (DXT1, DXT3, DXT5, ATI1, ATI2): encoding plain 8-bit
// pixels into 4x4 blocks and decoding them again.
#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

int Image::compress(int) {
    Log::error("Image::compress(): not built yet\n");
    return 0;
}

int Image::decompress() {
    if (!isCompressedFormat()) return 1;
    Log::error("Image::decompress(): not built yet\n");
    return 0;
}
