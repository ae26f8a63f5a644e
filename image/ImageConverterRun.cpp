// The conversion pipeline: updateParameters resolves a converter for one
// image, run converts the image in place through the Image operations.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "image/Image.h"
#include "image/ImageConverter.h"

namespace {

// Size limits of a resolved target. A block target is never narrower or
// lower than one block: a size of 0 would make the resize write past an
// empty level.
constexpr int MAX_DEPTH = 2048;
constexpr int MAX_3D_SIZE = 2048;
constexpr int MAX_SIZE = 16384;
constexpr int BLOCK = 4;

// Leaves only the bits of the channels a format of `channels` channels has.
int8_t maskFor(int8_t mask, int format) {
    if (Image::isUCharFormat(format)) return 0;
    const int channels = Image::getFormatChannels(format);
    return static_cast<int8_t>(mask & ((1 << channels) - 1));
}

// A vertical strip of square slices: 2D images turned into 3D images or 2D
// arrays are read that way when the strip holds more than one square.
void resolveAutoSize(ImageConverter &p, const Image &image) {
    const int layered = std::max(image.depth, image.layers);
    p.width = image.width;
    p.height = image.height;
    p.depth = layered;
    if (p.resolution_mode != ImageConverter::IMAGE_CONVERTER_RESOLUTION_MODE_AUTO) return;
    if (image.type != Image::IMAGE_2D || (p.type != Image::IMAGE_3D && p.type != Image::IMAGE_2D_ARRAY)) return;
    const int slices = image.width > 0 ? image.height / image.width : 0;
    if (slices > 1) {
        p.height = image.width;
        p.depth = slices;
    }
}

// Slices or layers stored one after the other, read as one tall column cut
// into `target` pieces: no pixel moves. A column of fewer rows than pieces is
// cut into one-row pieces instead, so that the new shape never claims more
// bytes than the block holds.
void regroup(int &height, int &count, int target) {
    const int64_t rows = static_cast<int64_t>(height) * count;
    const int64_t pieces = std::min<int64_t>(target, rows);
    if (pieces < 1) return;
    count = static_cast<int>(pieces);
    height = static_cast<int>(std::min<int64_t>(rows / pieces, INT32_MAX));
}

void buildMipmaps(Image &image, const ImageConverter &p) {
    const float gamma = p.mipmaps_gamma;
    switch (p.mipmaps_mode) {
        case ImageConverter::IMAGE_CONVERTER_MIPMAPS_MODE_POINT:
            image.createMipmaps(Image::IMAGE_FILTER_POINT, gamma);
            break;
        case ImageConverter::IMAGE_CONVERTER_MIPMAPS_MODE_LINEAR:
            image.createMipmaps(Image::IMAGE_FILTER_LINEAR, gamma);
            break;
        case ImageConverter::IMAGE_CONVERTER_MIPMAPS_MODE_BLUR: {
            image.createMipmaps(Image::IMAGE_FILTER_LINEAR, gamma);
            // Truncated, so a radius below 1 leaves every level as it is.
            const int radius = static_cast<int>(p.mipmaps_filter_radius);
            for (int i = 1; i < image.mipmaps; i++) image.blur(radius, gamma, i);
            break;
        }
        case ImageConverter::IMAGE_CONVERTER_MIPMAPS_MODE_SHARPEN:
            image.createMipmaps(Image::IMAGE_FILTER_LINEAR, gamma);
            for (int i = 1; i < image.mipmaps; i++)
                image.sharpen(p.mipmaps_filter_radius, p.mipmaps_filter_intensity, gamma,
                              p.mipmaps_sharp_only_lightness, i);
            break;
        case ImageConverter::IMAGE_CONVERTER_MIPMAPS_MODE_COMBINED:
            image.combineMipmaps();
            break;
        default:
            break;
    }
}

}  // namespace

// Each step reads what the steps before it resolved: the target format
// decides the mask and the block rounding, the target type the clamps.
void ImageConverter::updateParameters(const Image &image) {
    if (type == -1) type = image.type;
    if (format == -1) format = image.format;
    gpu_compression = 0;
    if (mipmaps_mode == IMAGE_CONVERTER_MIPMAPS_MODE_GGX) mipmaps_mode = IMAGE_CONVERTER_MIPMAPS_MODE_LINEAR;
    invert_channels = maskFor(invert_channels, format);
    ggx_mipmaps_quality = std::clamp(ggx_mipmaps_quality, 0, 3);
    if (!(mipmaps_gamma >= 0.1f)) mipmaps_gamma = 0.1f;
    if (type != Image::IMAGE_2D && type != Image::IMAGE_CUBE) {
        blur = 0;
        rotate = 0;
    }
    if (resolution_mode == IMAGE_CONVERTER_RESOLUTION_MODE_AUTO ||
        resolution_mode == IMAGE_CONVERTER_RESOLUTION_MODE_ORIGINAL)
        resolveAutoSize(*this, image);
    depth = std::clamp(depth, 1, MAX_DEPTH);
    const int limit = type == Image::IMAGE_3D ? MAX_3D_SIZE : MAX_SIZE;
    width = std::clamp(width, 1, limit);
    height = std::clamp(height, 1, limit);
    if (Image::isCompressedFormat(format)) {
        width = std::max(width & ~(BLOCK - 1), BLOCK);
        height = std::max(height & ~(BLOCK - 1), BLOCK);
    }
}

int ImageConverter::runCpu(Image &image) const {
    return run(nullptr, image, *this);
}

// The results of the unpacking steps, the resize, the filters and the final
// packing are not tested: each operation prints its own message and the
// image goes on as that operation left it. Only a failed type or format
// step ends the run.
int ImageConverter::run(Completion *completion, Image &image, ImageConverter p) {
    std::unique_ptr<Completion> owned(completion);
    if (!image.isLoaded()) return 0;
    p.updateParameters(image);
    image.setFileCompression(p.file_compression);
    image.decompress();
    image.decombine();
    image.removeMipmaps();
    if (!image.convertToType(p.type)) return 0;
    if (!image.convertToFormat(Image::getFormatWithChannels(Image::getFormatChannels(p.format), p.format))) return 0;
    if (p.type == Image::IMAGE_3D)
        regroup(image.height, image.depth, p.depth);
    else if (p.type == Image::IMAGE_2D_ARRAY)
        regroup(image.height, image.layers, p.depth);
    image.resize(p.width, p.height, Image::IMAGE_FILTER_LINEAR);
    if (p.flip_x) image.flipX();
    if (p.flip_y) image.flipY();
    switch (p.range_mode) {
        case IMAGE_CONVERTER_RANGE_MODE_NORMALIZE: image.normalizeRange(0); break;
        case IMAGE_CONVERTER_RANGE_MODE_NORMALIZE_PER_CHANNEL: image.normalizeRange(1); break;
        case IMAGE_CONVERTER_RANGE_MODE_MANUAL:
            image.changeRange(p.ranges[0], p.ranges[1], p.ranges[2], p.ranges[3]);
            break;
        default: break;
    }
    if (p.rotate != 0) image.rotate(p.rotate);
    if (p.blur != 0) image.blur(p.blur, 1.0f, 0);
    for (int c = 0; c < 4; c++)
        if (p.invert_channels & (1 << c)) image.invertChannel(static_cast<unsigned char>(c));
    buildMipmaps(image, p);
    if (Image::isCombinedFormat(p.format))
        image.combine(p.format);
    else if (Image::isCompressedFormat(p.format))
        image.compress(p.format);
    if (owned) owned->finished(image);
    return 1;
}
