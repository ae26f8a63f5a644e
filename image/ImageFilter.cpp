// Image::blur and Image::sharpen and their driver apply_filter: the checks,
// the detours through plain and float formats, and the walk over the layers
// of one level. The box passes are in ImageBoxBlur.cpp, the sharpening
// kernel in ImageSharpen.cpp and the cube crosses in ImageCubeBlur.cpp.
#include <cmath>
#include <cstring>

#include "core/InterpreterLock.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "image/Image.h"
#include "image/ImagePlainDetour.h"

using Orvanel::Log;
using Orvanel::Memory;

namespace {

// The radius truncated toward zero, saturated to the int range for the
// message; `fits` tells whether it was representable at all (NaN is not).
int truncatedRadius(float radius, bool &fits) {
    const float t = std::trunc(radius);
    fits = t >= -2147483648.0f && t < 2147483648.0f;
    if (fits) return static_cast<int>(t);
    return t > 0.0f ? INT32_MAX : INT32_MIN;
}

template <class T>
void blurLevel(T *level, T *scratch, int w, int h, int r, int channels, float gamma) {
    Image::box_blur_y(scratch, level, w, h, r, channels, gamma);
    Image::box_blur_x(level, scratch, w, h, r, channels, gamma);
}

// The float format with the channels of a half one: R16F -> R32F and so on.
int floatOfHalf(int format) {
    return format - Image::IMAGE_FORMAT_R16F + Image::IMAGE_FORMAT_R32F;
}

}  // namespace

// Long work on the image's own pixels: script code elsewhere runs meanwhile.
int Image::blur(int radius, float gamma, int mipmap) {
    Orvanel::InterpreterLock::ReleasedFor released(data ? static_cast<size_t>(getSize() > 0 ? getSize() : 0) : 0);
    return apply_filter(0, static_cast<float>(radius), 1.0f, gamma, mipmap, 0);
}

int Image::sharpen(float radius, float intensity, float gamma, int only_lightness, int mipmap) {
    Orvanel::InterpreterLock::ReleasedFor released(data ? static_cast<size_t>(getSize() > 0 ? getSize() : 0) : 0);
    return apply_filter(1, radius, intensity, gamma, mipmap, only_lightness);
}

int Image::apply_filter(int mode, float radius, float intensity, float gamma, int mipmap, int only_lightness) {
    if (radius == 0.0f || intensity == 0.0f) return 1;
    if (!data) {
        Log::error("Image::apply_filter(): image is not loaded\n");
        return 0;
    }
    if (type == IMAGE_CUBE && (mipmap != 0 || mode != 0)) {
        Log::error("Image::apply_filter(): can't apply filter on %s image. IMAGE_CUBE supports only blur for mipmap 0",
                   getTypeName());
        return 0;
    }
    // The running sums need 0 <= r (for r <= -2 the window leaves the line);
    // the sharpening positions are clamped, so any sharpen radius is safe.
    bool fits = true;
    const int r = mode == 0 ? truncatedRadius(radius, fits) : 0;
    if (!fits || r < 0) {
        Log::error("Image::apply_filter(): bad radius %d\n", r);
        return 0;
    }
    if (mipmap < 0 || mipmap >= mipmaps) {
        Log::error("Image::apply_filter(): bad mipmap %d\n", mipmap);
        return 0;
    }
    // The cross lays the faces side by side: they must be square.
    if (type == IMAGE_CUBE && getWidth(0) != getHeight(0)) {
        Log::error("Image::apply_filter(): bad cube size %dx%d\n", width, height);
        return 0;
    }
    // Refused types are refused before the block detour: decoding and
    // encoding again would change a block image that is not filtered.
    if (type != IMAGE_2D && type != IMAGE_2D_ARRAY && type != IMAGE_CUBE) {
        const char *name = getTypeName();
        Log::error("Image::apply_filter(): can't apply filter on %s image\n", name ? name : "unknown");
        return 0;
    }
    if (isCompressedFormat() || isCombinedFormat())
        return Orvanel::runOnPlainFormat(
            *this, [&] { return apply_filter(mode, radius, intensity, gamma, mipmap, only_lightness); });
    // Only the plain formats reach here from a sound image; anything else
    // would have no element size to walk with.
    if (Orvanel::plainElementSize(format) == 0) {
        Log::error("Image::apply_filter(): can't apply filter on %s image\n", getFormatNameOrUnknown(format));
        return 0;
    }
    const int entry = format;
    if (isHalfFormat() && !convertToFormat(floatOfHalf(format))) return 0;
    const int result = filter_layers(mode, r, radius, intensity, gamma, mipmap, only_lightness);
    // Float back to half is exact for values that came from half, so a
    // failed filter leaves the image as it was.
    if (entry != format && !convertToFormat(entry)) return 0;
    return result;
}

int Image::filter_layers(int mode, int r, float radius, float intensity, float gamma, int mipmap,
                         int only_lightness) {
    if (type == IMAGE_CUBE) return blur_cube(r, gamma);
    const int w = getWidth(mipmap), h = getHeight(mipmap);
    const int64_t levelSize = getSize(mipmap);
    const int elementSize = Orvanel::plainElementSize(format);
    const int channels = getPixelSize() / elementSize;
    auto *scratch = static_cast<unsigned char *>(Memory::allocate(static_cast<uint64_t>(levelSize)));
    if (!scratch) return 0;
    const KernelDescription kernel = {8.0f * intensity, 25, 2};
    for (int l = 0; l < layers; l++) {
        unsigned char *level = getLayerMipData(l, mipmap);
        if (mode == 0) {
            if (elementSize == 1) blurLevel(level, scratch, w, h, r, channels, gamma);
            else if (elementSize == 2)
                blurLevel(reinterpret_cast<uint16_t *>(level), reinterpret_cast<uint16_t *>(scratch), w, h, r,
                          channels, gamma);
            else
                blurLevel(reinterpret_cast<float *>(level), reinterpret_cast<float *>(scratch), w, h, r, channels,
                          gamma);
        } else {
            if (elementSize == 1) apply_kernel(scratch, mipmap, l, kernel, 5, radius, gamma, only_lightness);
            else if (elementSize == 2)
                apply_kernel(reinterpret_cast<uint16_t *>(scratch), mipmap, l, kernel, 5, radius, gamma,
                             only_lightness);
            else
                apply_kernel(reinterpret_cast<float *>(scratch), mipmap, l, kernel, 5, radius, gamma,
                             only_lightness);
            memcpy(level, scratch, static_cast<size_t>(levelSize));
        }
    }
    Memory::deallocate(scratch);
    return 1;
}
