// A pixel crosses between a script and the image as four 32-bit channel
// slots in the encoding of the format's class (Image::Pixel). The readers
// and the four-float setters use the image's own normalised conversions
// (Image::unpack_pixel, Image::pack_pixel), so scripts and native code agree
// on every value; only the combined formats have no such conversion.
#include "corelib/ImagePixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace ImagePixels {

namespace {

using Math::ivec4;
using Math::vec3;
using Math::vec4;
using Pixel = Image::Pixel;

// The formats with a normalised conversion: the 8-bit, 16-bit, half, float
// and block classes.
bool convertible(int format) {
    return format >= 0 && format < Image::NUM_IMAGE_FORMATS && !Image::isCombinedFormat(format);
}

const char *formatName(const Image *image) { return Image::getFormatNameOrUnknown(image->getFormat()); }

// A combined image has already printed the accessor's message; the
// conversion then refuses its (empty) pixel.
vec4 toVec4(const Image *image, const Pixel &pixel) {
    if (!convertible(image->getFormat()))
        throwError("Image::pixel_to_vec4(): unknown image format \"%s\"\n", formatName(image));
    return Image::unpack_pixel(image->getFormat(), pixel);
}

Pixel fromFloats(const Image *image, float r, float g, float b, float a) {
    if (!convertible(image->getFormat()))
        throwError("Image::vec4_to_pixel(): unknown image format \"%s\"\n", formatName(image));
    vec4 value;
    value.x = r;
    value.y = g;
    value.z = b;
    value.w = a;
    return Image::pack_pixel(image->getFormat(), value);
}

uint32_t clampTo(int value, int top) { return static_cast<uint32_t>(std::clamp(value, 0, top)); }

Pixel clampEach(const ivec4 &value, int top) {
    return Pixel{clampTo(value.x, top), clampTo(value.y, top), clampTo(value.z, top), clampTo(value.w, top)};
}

// The value's type tag and the format choose the conversion exactly: a
// single number only for the one-channel formats that hold it, a vec4 for
// every convertible format, an ivec4 for the integer classes.
Pixel fromValue(const Image *image, const Variable &value) {
    const int format = image->getFormat();
    switch (value.getType()) {
        case Variable::INT:
            if (format == Image::IMAGE_FORMAT_R8) return Pixel{clampTo(value.getIntSafe(), 255), 0, 0, 0};
            if (format == Image::IMAGE_FORMAT_R16) return Pixel{clampTo(value.getIntSafe(), 65535), 0, 0, 0};
            break;
        case Variable::FLOAT: {
            const float f = value.getFloatSafe();
            constexpr uint32_t HALF_ONE = 0x3C00;
            if (format == Image::IMAGE_FORMAT_R16F) return Pixel{Math::half::fromFloat(f), HALF_ONE, HALF_ONE, HALF_ONE};
            if (format == Image::IMAGE_FORMAT_R32F) return Pixel{std::bit_cast<uint32_t>(f), 0, 0, 0};
            break;
        }
        case Variable::VEC4:
            if (convertible(format)) return Image::pack_pixel(format, value.payload.v4);
            break;
        case Variable::IVEC4:
            if (Image::isUCharFormat(format)) return clampEach(value.payload.iv4, 255);
            if (Image::isUShortFormat(format)) return clampEach(value.payload.iv4, 65535);
            break;
        default:
            break;
    }
    throwError("Image::variable_to_pixel(): unknown image format \"%s\" for \"%s\" variable\n", formatName(image),
               value.getTypeName().get());
}

// Coordinates pick the accessor by their tags alone: an int and a float
// together, or a double, match neither.
template <class... Values>
bool all(Variable::Type type, const Values &...values) {
    return ((values.getType() == type) && ...);
}

// read(u, v) with both ints or both floats, else the method's message.
template <class Read>
vec4 readAt(const Image *image, const char *method, const Variable &x, const Variable &y, Read read) {
    if (all(Variable::INT, x, y)) return toVec4(image, read(x.getIntSafe(), y.getIntSafe()));
    if (all(Variable::FLOAT, x, y)) return toVec4(image, read(x.getFloatSafe(), y.getFloatSafe()));
    throwError("Image::%s(): unknown type of arguments (%s,%s)\n", method, x.getTypeName().get(),
               y.getTypeName().get());
}

}  // namespace

// Readers -----------------------------------------------------------------------

vec4 get2D(const Image *image, const Variable &x, const Variable &y) {
    return readAt(image, "get2D", x, y, [image](auto u, auto v) { return image->get2DPixel(u, v); });
}

vec4 get3D(const Image *image, const Variable &x, const Variable &y, const Variable &z) {
    if (all(Variable::INT, x, y, z))
        return toVec4(image, image->get3DPixel(x.getIntSafe(), y.getIntSafe(), z.getIntSafe()));
    if (all(Variable::FLOAT, x, y, z))
        return toVec4(image, image->get3DPixel(x.getFloatSafe(), y.getFloatSafe(), z.getFloatSafe()));
    throwError("Image::get3D(): unknown type of arguments (%s,%s,%s)\n", x.getTypeName().get(),
               y.getTypeName().get(), z.getTypeName().get());
}

vec4 get2DArray(const Image *image, const Variable &x, const Variable &y, int layer) {
    return readAt(image, "get2DArray", x, y,
                  [image, layer](auto u, auto v) { return image->get2DArrayPixel(u, v, layer); });
}

vec4 getCube(const Image *image, const Variable &x, const Variable &y, int face) {
    return readAt(image, "getCube", x, y, [image, face](auto u, auto v) { return image->getCubePixel(u, v, face, 0); });
}

vec4 getCube(const Image *image, const vec3 &direction) { return toVec4(image, image->getCubePixel(direction, 0)); }

vec4 getCubeArray(const Image *image, const Variable &x, const Variable &y, int face, int layer) {
    return readAt(image, "getCubeArray", x, y,
                  [image, face, layer](auto u, auto v) { return image->getCubeArrayPixel(u, v, face, layer); });
}

vec4 getCubeArray(const Image *image, const vec3 &direction, int layer) {
    return toVec4(image, image->getCubeArrayPixel(direction, layer));
}

// Setters -----------------------------------------------------------------------

void set2D(Image *image, int x, int y, const Variable &value) { image->set2DPixel(x, y, fromValue(image, value)); }
void set2D(Image *image, int x, int y, float r, float g, float b, float a) {
    image->set2DPixel(x, y, fromFloats(image, r, g, b, a));
}

void set3D(Image *image, int x, int y, int z, const Variable &value) {
    image->set3DPixel(x, y, z, fromValue(image, value));
}
void set3D(Image *image, int x, int y, int z, float r, float g, float b, float a) {
    image->set3DPixel(x, y, z, fromFloats(image, r, g, b, a));
}

void setCube(Image *image, int x, int y, int face, const Variable &value) {
    image->setCubePixel(x, y, face, 0, fromValue(image, value));
}
void setCube(Image *image, int x, int y, int face, float r, float g, float b, float a) {
    image->setCubePixel(x, y, face, 0, fromFloats(image, r, g, b, a));
}

void set2DArray(Image *image, int x, int y, int layer, const Variable &value) {
    image->set2DArrayPixel(x, y, layer, fromValue(image, value));
}
void set2DArray(Image *image, int x, int y, int layer, float r, float g, float b, float a) {
    image->set2DArrayPixel(x, y, layer, fromFloats(image, r, g, b, a));
}

void setCubeArray(Image *image, int x, int y, int face, int layer, const Variable &value) {
    image->setCubeArrayPixel(x, y, face, layer, fromValue(image, value));
}
void setCubeArray(Image *image, int x, int y, int face, int layer, float r, float g, float b, float a) {
    image->setCubeArrayPixel(x, y, face, layer, fromFloats(image, r, g, b, a));
}

// The whole block ---------------------------------------------------------------

// An image without data has sizes from its fields but nothing to copy from
// or to: refused rather than read or written through a null block.
void getPixels(const Image *image, Blob &blob) {
    if (!image->isLoaded()) throwError("Image::getPixels(): image is not loaded\n");
    const int64_t size = image->getSize();
    if (!blob.resize(static_cast<size_t>(size)))
        throwError("Image::getPixels(): can't resize Blob to %lld bytes\n", static_cast<long long>(size));
    memcpy(blob.getData(), image->data, static_cast<size_t>(size));
}

void setPixels(Image *image, const Blob &blob) {
    if (!image->isLoaded()) throwError("Image::setPixels(): image is not loaded\n");
    if (blob.getSize() != static_cast<uint64_t>(image->getSize())) throwError("Image::setPixels(): bad Blob size\n");
    memcpy(image->data, blob.getData(), static_cast<size_t>(blob.getSize()));
}

}  // namespace ImagePixels
}  // namespace Orvanel
