// Combined pixel formats (RGB565, RGBA4, RGB5A1, RGB10A2, RG11B10F): packing
// plain pixels into them and unpacking them again.
#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

int Image::combine(int) {
    Log::error("Image::combine(): not built yet\n");
    return 0;
}

int Image::decombine() {
    if (!isCombinedFormat()) return 1;
    Log::error("Image::decombine(): not built yet\n");
    return 0;
}
