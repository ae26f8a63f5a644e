// Image format operations on any shape and bytes: the input builds a small
// image (type, format, size, mip count, then its bytes) and picks a sequence
// of conversions, packings, block codings, resizes, mip strip changes, pixel
// reads and writes, mip chains, copies, channel operations, turns and flips,
// value and range operations, blends, compares, type conversions, filters,
// GGX chains and turbulence,
// with input-chosen coordinates, indices, faces, layers, mips and
// rectangles, negative and huge ones among them. None may crash, hang, read
// or write outside a block.
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzz/support/ImageShapeFuzz.h"
#include "image/Image.h"

namespace {

using ImageShapeFuzz::create;

constexpr size_t HEADER = 7;
constexpr size_t OPERATION = 3;
constexpr int MAX_SIZE = 24;
constexpr int MAX_RESIZE = 40;

struct Input {
    const uint8_t *data;
    size_t size;
    uint8_t at(size_t i) const { return i < size ? data[i] : 0; }
};

// The block takes the pixel bytes in a cycle (zeros when there are none).
void fillBlock(Image &image, const uint8_t *bytes, size_t count) {
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = count ? bytes[i % count] : 0;
}

// An int for a coordinate, index or size: mostly small, sometimes an
// extreme. Operations that need several draw them from a and b by position.
int number(uint8_t a, uint8_t b, int position) {
    static const int extremes[] = {INT32_MIN, INT32_MIN + 1, -65536, -4097, -1000, 1000, 4096, 65536,
                                   INT32_MAX - 1, INT32_MAX};
    const uint8_t v = static_cast<uint8_t>(a * 31 + b * 17 + position * 101 + (position * position) * 7);
    return v < 230 ? v % 40 - 12 : extremes[v % 10];
}

float coordinate(uint8_t a, uint8_t b, int position) {
    const int n = number(a, b, position);
    if (n == -12) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(n) / 8.0f;
}

Orvanel::Math::vec3 direction(uint8_t a, uint8_t b) {
    Orvanel::Math::vec3 d;
    d.x = coordinate(a, b, 7), d.y = coordinate(a, b, 8), d.z = coordinate(a, b, 9);
    return d;
}

void readPixels(const Image &image, uint8_t a, uint8_t b) {
    auto n = [&](int position) { return number(a, b, position); };
    auto f = [&](int position) { return coordinate(a, b, position); };
    image.get2DPixel(n(0), n(1));
    image.get2DPixel(f(0), f(1));
    image.get2DArrayPixel(n(0), n(1), n(2));
    image.get2DArrayPixel(f(0), f(1), n(2));
    image.get3DPixel(n(0), n(1), n(2));
    image.get3DPixel(f(0), f(1), f(2));
    image.getCubePixel(n(0), n(1), n(3), n(4));
    image.getCubePixel(f(0), f(1), n(3), n(4));
    image.getCubePixel(direction(a, b), n(4));
    image.getCubeArrayPixel(n(0), n(1), n(3), n(2));
    image.getCubeArrayPixel(f(0), f(1), n(3), n(2));
    image.getCubeArrayPixel(direction(a, b), n(2));
    Orvanel::Math::dvec4 values;
    image.get(n(5), values);
    Orvanel::Math::ivec2 p;
    p.x = n(0), p.y = n(1);
    Orvanel::Math::vec4 quad;
    image.get8F(p), image.get16F(p), image.get32F(p);
    image.get8F(p, quad), image.get16F(p, quad), image.get32F(p, quad);
}

void writePixels(Image &image, uint8_t a, uint8_t b) {
    auto n = [&](int position) { return number(a, b, position); };
    const Image::Pixel pixel = {uint32_t(n(6)), uint32_t(a), uint32_t(b), 0xFFFFFFFFu};
    image.set2DPixel(n(0), n(1), pixel);
    image.set2DArrayPixel(n(0), n(1), n(2), pixel);
    image.set3DPixel(n(0), n(1), n(2), pixel);
    image.setCubePixel(n(0), n(1), n(3), n(4), pixel);
    image.setCubeArrayPixel(n(0), n(1), n(3), n(2), pixel);
    Orvanel::Math::dvec4 values;
    values.x = coordinate(a, b, 6), values.y = 0.5, values.z = -1.0, values.w = 1e300;
    image.set(n(5), values);
}

// A second image for the copies: the same size, another type or format.
void copies(Image &image, uint8_t operation, uint8_t a, uint8_t b, const uint8_t *bytes, size_t count) {
    auto n = [&](int position) { return number(a, b, position); };
    Image source;
    create(source, b % Image::NUM_IMAGE_TYPES, a % 3 ? image.format : a % Image::NUM_IMAGE_FORMATS, image.width,
           a % 5 ? image.height : 1 + b % MAX_SIZE, image.layers > 1 ? image.layers : image.depth,
           a % 7 ? image.mipmaps : 1 + b % 4);
    if (source.data) fillBlock(source, bytes, count);
    switch (operation % 4) {
        case 0: image.copy(source, n(0)); break;
        case 1: image.copy(source, n(1), n(2)); break;
        case 2: image.copy(source, n(0), n(1), n(2), n(3), n(4), n(5), b & 1); break;
        default:
            image.copyFast(source, uint64_t(int64_t(n(0))), uint64_t(n(1)), uint64_t(n(2)), uint64_t(n(3)),
                           uint64_t(int64_t(n(4))), uint64_t(n(5)));
            break;
    }
}

void channelsAndTurns(Image &image, uint8_t operation, uint8_t a, uint8_t b) {
    auto n = [&](int position) { return number(a, b, position); };
    switch (operation % 8) {
        case 0: image.setChannelInt(n(0) % 5, n(1)); break;
        case 1: image.setChannelFloat(n(0) % 5, coordinate(a, b, 1)); break;
        case 2: image.swapChannels(n(0) % 5, n(1) % 5); break;
        case 3: image.rotate(n(2)); break;
        case 4: image.flipX(); break;
        case 5: image.flipY(); break;
        case 6: image.flipCubemapX(); break;
        default: a & 1 ? image.flipCubemapY() : image.flipCubemapZ(); break;
    }
}

float weight(uint8_t a, uint8_t b) {
    static const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 1e30f};
    return b < 32 ? specials[b % 4] : coordinate(a, b, 4);
}

// Value, range and blend operations; the second image of blend and compare
// has a size and format of its own.
void valuesAndBlends(Image &image, uint8_t operation, uint8_t a, uint8_t b, const uint8_t *bytes, size_t count) {
    auto n = [&](int position) { return number(a, b, position); };
    Orvanel::Math::dvec4 range;
    range.x = coordinate(a, b, 0), range.y = coordinate(a, b, 1), range.z = coordinate(a, b, 2),
    range.w = coordinate(a, b, 3);
    Orvanel::Math::dvec2 r, g, bl, al;
    switch (operation % 11) {
        case 0: image.invert(); break;
        case 10: image.convertToType(n(0) % 7 - 1); break;
        case 1: image.invertChannel(static_cast<unsigned char>(a)); break;
        case 2: image.sign(); break;
        case 3: image.normalize(); break;
        case 4: a & 1 ? image.calcRange(r) : image.calcRange(r, g, bl, al); break;
        case 5: a & 1 ? image.changeRange(range) : image.changeRange(range, range, range, range); break;
        case 6: image.normalizeRange(a & 1); break;
        case 7: image.extrude(n(0)); break;
        default: {
            Image source;
            create(source, Image::IMAGE_2D, a % 3 ? image.format : a % Image::NUM_IMAGE_FORMATS,
                   1 + b % MAX_SIZE, 1 + a % MAX_SIZE, 1, 1);
            if (source.data) fillBlock(source, bytes, count);
            if (operation % 11 == 8)
                image.blend(source, n(0), n(1), n(2), n(3), n(4), n(5), weight(a, b), b & 1);
            else
                image.compare(source, n(0), n(1), n(2), n(3), n(4), n(5), n(6));
            break;
        }
    }
}

// Blur, sharpen, GGX chains and turbulence with input-chosen radius,
// intensity, gamma, mip level, lightness flag and quality, NaN and huge
// values among them.
void filters(Image &image, uint8_t operation, uint8_t a, uint8_t b) {
    auto n = [&](int position) { return number(a, b, position); };
    const float gamma = a & 4 ? weight(b, a) : 1.0f;
    switch (operation % 8) {
        case 0: image.blur(n(0), gamma, n(1) % 4); break;
        case 1:
            image.apply_filter(0, b < 16 ? weight(a, b) : coordinate(a, b, 0) * 4.0f, 1.0f, gamma, n(1) % 4, 0);
            break;
        case 2: image.blur(1 + b % 8, gamma, 0); break;
        case 3: image.sharpen(coordinate(a, b, 0), weight(a, b), gamma, a & 1, n(1) % 4); break;
        case 4: image.sharpen(weight(b, a), coordinate(a, b, 2), gamma, b & 1, 0); break;
        case 5: image.createMipmapsCubeGGX(n(2) % 6 - 1); break;
        case 6:
            // Most cubes would be refused for their format: make some half ones.
            image.convertToFormat(Image::IMAGE_FORMAT_RGB16F + a % 2);
            image.createMipmapsCubeGGX(n(2) % 6 - 1);
            break;
        default: image.create3DTurbulence(n(0) % 12, weight(a, b), n(1), n(2)); break;
    }
}

int formatArgument(uint8_t value) {
    return value % (Image::NUM_IMAGE_FORMATS + 1) - 1;  // -1 for the automatic choice
}

void run(Image &image, uint8_t operation, uint8_t a, uint8_t b, const uint8_t *bytes, size_t count) {
    switch (operation % 16) {
        case 0: image.convertToFormat(a % Image::NUM_IMAGE_FORMATS); break;
        case 1: image.combine(formatArgument(a)); break;
        case 2: image.decombine(); break;
        case 3: image.compress(formatArgument(a)); break;
        case 4: image.decompress(); break;
        case 5: image.resize(a % MAX_RESIZE - 1, b % MAX_RESIZE - 1, b / MAX_RESIZE); break;
        case 6: {
            Image source;
            create(source, b % 2 ? Image::IMAGE_CUBE : Image::IMAGE_2D, a % Image::NUM_IMAGE_FORMATS,
                   1 + b % MAX_RESIZE, 1 + a / 8 % 16, 1, 1);
            if (source.data && a & 1) fillBlock(source, bytes, count);
            if (a & 2) source.clearData(), ::operator delete(source.data), source.data = nullptr;
            image.resizeFrom(source, b % 5);
            break;
        }
        case 7: image.combineMipmaps(); break;
        case 8: image.decombineMipmaps(); break;
        case 9: readPixels(image, a, b); break;
        case 10: writePixels(image, a, b); break;
        case 11: image.createMipmaps(a % 5, b < 128 ? 1.0f : coordinate(a, b, 3)); break;
        case 12: image.removeMipmaps(); break;
        case 13: copies(image, operation / 16, a, b, bytes, count); break;
        case 14: valuesAndBlends(image, operation / 16, a, b, bytes, count); break;
        default:
            if (operation / 16 < 8) channelsAndTurns(image, operation / 16, a, b);
            else filters(image, operation / 16 - 8, a, b);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input input = {data, size};
    Image image;
    create(image, input.at(0) % Image::NUM_IMAGE_TYPES, input.at(1) % Image::NUM_IMAGE_FORMATS,
           1 + input.at(2) % MAX_SIZE, 1 + input.at(3) % MAX_SIZE, 1 + input.at(4) % 3, 1 + input.at(5) % 6);
    const size_t operations = input.at(6) % 8;
    const size_t pixelsAt = HEADER + operations * OPERATION;
    const uint8_t *bytes = size > pixelsAt ? data + pixelsAt : nullptr;
    const size_t count = size > pixelsAt ? size - pixelsAt : 0;
    if (image.data) fillBlock(image, bytes, count);
    for (size_t i = 0; i < operations; i++) {
        const size_t at = HEADER + i * OPERATION;
        run(image, input.at(at), input.at(at + 1), input.at(at + 2), bytes, count);
    }
    return 0;
}
