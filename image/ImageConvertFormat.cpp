// convertToFormat: the hub through which every image operation reaches the
// component type it works in. Combined and block formats are left through
// their plain relatives and reached through them; plain formats convert in
// one pass (ImageConvertPixels.cpp); six block pairs are rebuilt block by
// block without decoding (ImageBlockSurgery.cpp).
#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

// The plain format a combined or block target is packed or encoded from,
// and the argument its packer takes.
struct PackedTarget {
    int format;
    int relative;
    int argument;
};

constexpr PackedTarget packedTargets[] = {
    {Image::IMAGE_FORMAT_RGB565, Image::IMAGE_FORMAT_RGB8, Image::IMAGE_AUTO_FORMAT},
    {Image::IMAGE_FORMAT_RGBA4, Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGBA4},
    {Image::IMAGE_FORMAT_RGB5A1, Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGB5A1},
    {Image::IMAGE_FORMAT_RGB10A2, Image::IMAGE_FORMAT_RGBA16, Image::IMAGE_FORMAT_RGB10A2},
    {Image::IMAGE_FORMAT_RG11B10F, Image::IMAGE_FORMAT_RGB32F, Image::IMAGE_FORMAT_RG11B10F},
    {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_DXT1},
    {Image::IMAGE_FORMAT_DXT3, Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_DXT3},
    {Image::IMAGE_FORMAT_DXT5, Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_DXT5},
    {Image::IMAGE_FORMAT_ATI1, Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_ATI1},
    {Image::IMAGE_FORMAT_ATI2, Image::IMAGE_FORMAT_RG8, Image::IMAGE_FORMAT_ATI2},
};

const PackedTarget &packedTarget(int format) {
    for (const PackedTarget &target : packedTargets)
        if (target.format == format) return target;
    return packedTargets[0];  // not reached: callers pass a combined or block format
}

}  // namespace

// The order matters: a combined target is handled before a block source, so
// a block image bound for a combined format is decoded inside the recursive
// conversion to the plain relative; decombining and decoding hand a new
// current format back to the top.
int Image::convertToFormat(int target) {
    if (static_cast<unsigned>(target) >= NUM_IMAGE_FORMATS) return 0;
    for (;;) {
        if (target == format) return 1;
        if (!data) {
            Log::error("Image::convertToFormat(): image is not loaded\n");
            return 0;
        }
        if (isCombinedFormat()) {
            if (!decombine()) return 0;
            continue;
        }
        if (isCombinedFormat(target)) {
            const PackedTarget &packed = packedTarget(target);
            if (!convertToFormat(packed.relative)) return 0;
            return combine(packed.argument);
        }
        if (isCompressedFormat()) {
            int result = convert_blocks(target);
            if (result >= 0) return result;
            if (!decompress()) return 0;
            continue;
        }
        if (isCompressedFormat(target)) {
            const PackedTarget &packed = packedTarget(target);
            if (!convertToFormat(packed.relative)) return 0;
            return compress(packed.argument);
        }
        // Unsigned, so that a negative stored format is refused here too.
        if (static_cast<unsigned>(format) > IMAGE_FORMAT_RG11B10F) {
            Log::error("Image::convertToFormat(): can't convert %s to %s\n", getFormatNameOrUnknown(format),
                       getFormatNameOrUnknown(target));
            return 0;
        }
        return convert_plain(target);
    }
}
