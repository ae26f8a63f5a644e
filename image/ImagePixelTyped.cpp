// The typed pixel accessors of each image type: integer coordinates read and
// write one raw pixel, normalised ones read bilinearly (trilinearly in 3D),
// and a direction picks a cube face first. Unlike the raw layer they check
// the address against the image, since scripts hand them any numbers.
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;
using Orvanel::Math::vec3;

namespace {

// floor(value) as an int; NaN and values outside the int range give the int
// minimum explicitly rather than through an undefined conversion.
int floorToInt(float value) {
    const float f = std::floor(value);
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int>(f);
}

uint32_t word(const Image::Pixel &p, int c) {
    return c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a;
}

// The nearest integer, ties to even, of a blend of integer words. Sane
// weights keep it inside the class's range; NaN or huge coordinates make
// garbage weights, which clamp to the range (NaN to 0).
uint32_t roundWord(float sum, float top) {
    const float rounded = std::nearbyint(sum);
    if (!(rounded >= 0.0f)) return 0;
    return rounded >= top ? static_cast<uint32_t>(top) : static_cast<uint32_t>(rounded);
}

// The weighted sum of n pixels per channel, in single precision and in the
// given order. Float formats blend their values; every other format blends
// the words as signed integers (so half channels blend as bit patterns) and
// rounds the result.
Image::Pixel blend(int format, const Image::Pixel *pixels, const float *weights, int n) {
    const bool isFloat = Image::isFloatFormat(format);
    const float top = Image::isUCharFormat(format) ? 255.0f : 65535.0f;
    uint32_t out[4];
    auto term = [&](int i, int c) {
        const uint32_t w = word(pixels[i], c);
        return (isFloat ? std::bit_cast<float>(w) : static_cast<float>(static_cast<int32_t>(w))) * weights[i];
    };
    for (int c = 0; c < 4; c++) {
        // The first term starts the sum, so a lone -0 stays -0.
        float sum = term(0, c);
        for (int i = 1; i < n; i++) sum += term(i, c);
        out[c] = isFloat ? std::bit_cast<uint32_t>(sum) : roundWord(sum, top);
    }
    return Image::Pixel{out[0], out[1], out[2], out[3]};
}

// Byte offset of a layer's chains; -1 for a layer the image hasn't.
int64_t layerChain(const Image &image, int layer) {
    if (layer < 0 || layer >= image.layers) return -1;
    return layer * (image.getSize() / image.layers);
}

// Byte offset of a cube face's chain inside a layer's; -1 outside 0..5.
int64_t faceChain(const Image &image, int face, int layer) {
    const int64_t chain = layerChain(image, layer);
    if (face < 0 || face > 5 || chain < 0) return -1;
    return chain + face * (image.getSize() / image.layers / 6);
}

}  // namespace

int64_t Image::level_offset(int64_t chain, int mip, bool write) const {
    const char *what = write ? "set" : "get";
    if (write ? static_cast<unsigned>(format) > IMAGE_FORMAT_RGBA32F
              : static_cast<unsigned>(format) >= NUM_IMAGE_FORMATS || isCombinedFormat()) {
        if (write)
            Log::error("Image::set(): can't set pixel to %s image\n", getFormatNameOrUnknown(format));
        else
            Log::error("Image::get(): can't get pixel from %s image\n", getFormatNameOrUnknown(format));
        return -1;
    }
    // The level must lie wholly inside the block: every reduced coordinate
    // then stays inside it too.
    if (!data || chain < 0 || mip < 0 || mip >= mipmaps || chain + getOffset(mip) + getSize(mip) > getSize()) {
        Log::error("Image::%s(): bad pixel address\n", what);
        return -1;
    }
    const int64_t bytes = chain + getOffset(mip);
    return isCompressedFormat() ? bytes : bytes / getPixelSize();
}

Image::Pixel Image::bilinear(float X, float Y, int64_t offset, int mip) const {
    const int x0 = floorToInt(X), y0 = floorToInt(Y);
    const float fx = X - static_cast<float>(x0), fy = Y - static_cast<float>(y0);
    Pixel p[4] = {};
    get(x0, y0, offset, mip, p[0], p[1], p[2], p[3]);
    const float weights[4] = {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy};
    return ::blend(format, p, weights, 4);
}

int Image::getCubeFace(const vec3 &direction, float &u, float &v) {
    const float x = direction.x, y = direction.y, z = direction.z;
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    int face;
    float ru, rv;
    // Ties fall to the later axis.
    if (ax > ay && ax > az) {
        face = x > 0.0f ? 0 : 1;
        ru = (x > 0.0f ? -z : z) / ax;
        rv = -y / ax;
    } else if (ay > az) {
        face = y > 0.0f ? 2 : 3;
        ru = x / ay;
        rv = (y > 0.0f ? z : -z) / ay;
    } else {
        face = z > 0.0f ? 4 : 5;
        ru = (z > 0.0f ? x : -x) / az;
        rv = -y / az;
    }
    u = (ru + 1.0f) * 0.5f;
    v = (rv + 1.0f) * 0.5f;
    return face;
}

// Integer reads --------------------------------------------------------------

Image::Pixel Image::get2DPixel(int x, int y) const {
    return get2DArrayPixel(x, y, 0);
}

Image::Pixel Image::get2DArrayPixel(int x, int y, int layer) const {
    Pixel pixel = {};
    const int64_t offset = level_offset(layerChain(*this, layer), 0, false);
    if (offset >= 0) get(x, y, offset, 0, pixel);
    return pixel;
}

Image::Pixel Image::get3DPixel(int x, int y, int z) const {
    Pixel pixel = {};
    const int64_t offset = level_offset(0, 0, false);
    if (offset >= 0) get(x, y, z, offset, 0, pixel);
    return pixel;
}

Image::Pixel Image::getCubePixel(int x, int y, int face, int mip) const {
    Pixel pixel = {};
    const int64_t offset = level_offset(faceChain(*this, face, 0), mip, false);
    if (offset >= 0) get(x, y, offset, mip, pixel);
    return pixel;
}

Image::Pixel Image::getCubeArrayPixel(int x, int y, int face, int layer) const {
    Pixel pixel = {};
    const int64_t offset = level_offset(faceChain(*this, face, layer), 0, false);
    if (offset >= 0) get(x, y, offset, 0, pixel);
    return pixel;
}

// Filtered reads ---------------------------------------------------------------

Image::Pixel Image::get2DPixel(float u, float v) const {
    return get2DArrayPixel(u, v, 0);
}

Image::Pixel Image::get2DArrayPixel(float u, float v, int layer) const {
    const int64_t offset = level_offset(layerChain(*this, layer), 0, false);
    if (offset < 0) return Pixel{};
    return bilinear(u * static_cast<float>(getWidth() - 1), v * static_cast<float>(getHeight() - 1), offset, 0);
}

// Each slice's blend is rounded, then the two are blended and rounded again.
Image::Pixel Image::get3DPixel(float u, float v, float s) const {
    const int64_t offset = level_offset(0, 0, false);
    if (offset < 0) return Pixel{};
    const float X = u * static_cast<float>(getWidth() - 1), Y = v * static_cast<float>(getHeight() - 1);
    const float Z = s * static_cast<float>(getDepth() - 1);
    const int z0 = floorToInt(Z);
    const float fz = Z - static_cast<float>(z0);
    // z0 is at most the largest float below 2^31, so z0 + 1 can't overflow.
    const Pixel slices[2] = {bilinear(X, Y, slice_offset(z0, offset, 0), 0),
                             bilinear(X, Y, slice_offset(z0 + 1, offset, 0), 0)};
    const float weights[2] = {1.0f - fz, fz};
    return ::blend(format, slices, weights, 2);
}

// The cube form scales by the asked level's size.
Image::Pixel Image::getCubePixel(float u, float v, int face, int mip) const {
    const int64_t offset = level_offset(faceChain(*this, face, 0), mip, false);
    if (offset < 0) return Pixel{};
    return bilinear(u * static_cast<float>(getWidth(mip) - 1), v * static_cast<float>(getHeight(mip) - 1), offset,
                    mip);
}

Image::Pixel Image::getCubeArrayPixel(float u, float v, int face, int layer) const {
    const int64_t offset = level_offset(faceChain(*this, face, layer), 0, false);
    if (offset < 0) return Pixel{};
    return bilinear(u * static_cast<float>(getWidth() - 1), v * static_cast<float>(getHeight() - 1), offset, 0);
}

Image::Pixel Image::getCubePixel(const vec3 &direction, int mip) const {
    float u, v;
    const int face = getCubeFace(direction, u, v);
    return getCubePixel(u, v, face, mip);
}

Image::Pixel Image::getCubeArrayPixel(const vec3 &direction, int layer) const {
    float u, v;
    const int face = getCubeFace(direction, u, v);
    return getCubeArrayPixel(u, v, face, layer);
}

// Writes ---------------------------------------------------------------------------

void Image::set2DPixel(int x, int y, const Pixel &pixel) {
    set2DArrayPixel(x, y, 0, pixel);
}

void Image::set2DArrayPixel(int x, int y, int layer, const Pixel &pixel) {
    const int64_t offset = level_offset(layerChain(*this, layer), 0, true);
    if (offset >= 0) set(x, y, offset, 0, pixel);
}

void Image::set3DPixel(int x, int y, int z, const Pixel &pixel) {
    const int64_t offset = level_offset(0, 0, true);
    if (offset >= 0) set(x, y, z, offset, 0, pixel);
}

void Image::setCubePixel(int x, int y, int face, int mip, const Pixel &pixel) {
    const int64_t offset = level_offset(faceChain(*this, face, 0), mip, true);
    if (offset >= 0) set(x, y, offset, mip, pixel);
}

void Image::setCubeArrayPixel(int x, int y, int face, int layer, const Pixel &pixel) {
    const int64_t offset = level_offset(faceChain(*this, face, layer), 0, true);
    if (offset >= 0) set(x, y, offset, 0, pixel);
}
