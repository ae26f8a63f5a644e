// The converter's parameter record: defaults, the clamping setters, reset,
// copy and clone.
#include "image/ImageConverter.h"

#include <algorithm>

namespace {

// Stores an out-of-range value as the nearest bound instead of rejecting it, so setWidth(0) leaves
// 1 and setType(9) leaves 4. `lower` must not exceed `upper`, as std::clamp requires.
int clampSetting(int value, int lower, int upper) {
    return std::clamp(value, lower, upper);
}

// A NaN fails both comparisons and would pass std::clamp unchanged: it
// stores the low end instead, so no setter leaves a NaN behind.
float clampFloatSetting(float value, float lower, float upper) {
    if (!(value >= lower)) return lower;
    return value > upper ? upper : value;
}

// Clamping first keeps the shift between 0 and 3: channel 2 gives 4, and channel 7 gives 8, the
// same bit as channel 3.
int channelBit(int channel) {
    return 1 << std::clamp(channel, 0, 3);
}

}  // namespace

// The list must also cover the filter intensity and radius, the lightness flag, the range mode and
// the ranges, because reset() never writes them. The other defaults appear in both places, and the
// values in reset() win.
ImageConverter::ImageConverter()
    : type(-1),
      format(-1),
      resolution_mode(IMAGE_CONVERTER_RESOLUTION_MODE_AUTO),
      resize_filter(IMAGE_CONVERTER_RESIZE_FILTER_POINT),
      width(1),
      height(1),
      depth(1),
      file_compression(4),
      gpu_compression(1),
      compression_quality(IMAGE_CONVERTER_COMPRESSION_QUALITY_HIGH),
      mipmaps_mode(IMAGE_CONVERTER_MIPMAPS_MODE_LINEAR),
      mipmaps_gamma(1.0f),
      mipmaps_filter_intensity(1.0f),
      mipmaps_filter_radius(1.0f),
      mipmaps_sharp_only_lightness(1),
      ggx_mipmaps_quality(1),
      range_mode(IMAGE_CONVERTER_RANGE_MODE_DISABLE),
      ranges{},
      flip_x(0),
      flip_y(0),
      blur(0),
      rotate(0),
      invert_channels(0) {
    reset();
}

// The base is not copyable (ids are per object): only the fields are.
ImageConverter::ImageConverter(const ImageConverter &source)
    : OrvanelBaseObject(),
      type(source.type),
      format(source.format),
      resolution_mode(source.resolution_mode),
      resize_filter(source.resize_filter),
      width(source.width),
      height(source.height),
      depth(source.depth),
      file_compression(source.file_compression),
      gpu_compression(source.gpu_compression),
      compression_quality(source.compression_quality),
      mipmaps_mode(source.mipmaps_mode),
      mipmaps_gamma(source.mipmaps_gamma),
      mipmaps_filter_intensity(source.mipmaps_filter_intensity),
      mipmaps_filter_radius(source.mipmaps_filter_radius),
      mipmaps_sharp_only_lightness(source.mipmaps_sharp_only_lightness),
      ggx_mipmaps_quality(source.ggx_mipmaps_quality),
      range_mode(source.range_mode),
      ranges{source.ranges[0], source.ranges[1], source.ranges[2], source.ranges[3]},
      flip_x(source.flip_x),
      flip_y(source.flip_y),
      blur(source.blur),
      rotate(source.rotate),
      invert_channels(source.invert_channels) {
}

ImageConverter::~ImageConverter() {
    destroy();
}

// Needs an object made with new, and the caller must not touch it afterwards. With an id the call
// does nothing.
void ImageConverter::release() {
    if (!hasID()) delete this;
}

Orvanel::OrvanelWeakHolder *ImageConverter::createWeakHolder() {
    return nullptr;
}

// The -1 in type and format lasts until updateParameters swaps in the image's own values. The
// 1x1x1 size is likewise replaced there, since AUTO mode takes the size from the image.
void ImageConverter::reset() {
    type = -1;
    format = -1;
    resolution_mode = IMAGE_CONVERTER_RESOLUTION_MODE_AUTO;
    resize_filter = IMAGE_CONVERTER_RESIZE_FILTER_POINT;
    width = 1;
    height = 1;
    depth = 1;
    file_compression = 4;
    gpu_compression = 1;
    compression_quality = IMAGE_CONVERTER_COMPRESSION_QUALITY_HIGH;
    mipmaps_mode = IMAGE_CONVERTER_MIPMAPS_MODE_LINEAR;
    mipmaps_gamma = 1.0f;
    ggx_mipmaps_quality = 1;
    flip_x = 0;
    flip_y = 0;
    blur = 0;
    rotate = 0;
    invert_channels = 0;
}

// Values go across as they are, so a number that loadTree stored outside a setter's range stays
// so. A new persistent field belongs here, in the copy constructor and in the member table of the
// JSON file.
void ImageConverter::copy(ImageConverter &converter) const {
    converter.type = type;
    converter.format = format;
    converter.resolution_mode = resolution_mode;
    converter.resize_filter = resize_filter;
    converter.width = width;
    converter.height = height;
    converter.depth = depth;
    converter.file_compression = file_compression;
    converter.gpu_compression = gpu_compression;
    converter.compression_quality = compression_quality;
    converter.mipmaps_mode = mipmaps_mode;
    converter.mipmaps_gamma = mipmaps_gamma;
    converter.mipmaps_filter_intensity = mipmaps_filter_intensity;
    converter.mipmaps_filter_radius = mipmaps_filter_radius;
    converter.ggx_mipmaps_quality = ggx_mipmaps_quality;
    converter.flip_x = flip_x;
    converter.flip_y = flip_y;
    converter.blur = blur;
    converter.rotate = rotate;
    converter.invert_channels = invert_channels;
}

// The caller owns the result. Its lightness flag is 1 and its range mode DISABLE whatever this
// converter holds; the copy constructor carries those over too.
ImageConverter *ImageConverter::clone() const {
    ImageConverter *converter = new ImageConverter();
    copy(*converter);
    return converter;
}

void ImageConverter::setType(int value) {
    // The JSON member table repeats these bounds, and those of the format, so change them
    // together.
    type = clampSetting(value, -1, 4);
}

void ImageConverter::setFormat(int value) {
    format = clampSetting(value, -1, 25);
}

void ImageConverter::setResolutionMode(int value) {
    resolution_mode = clampSetting(value, 0, 2);
}

void ImageConverter::setResizeFilter(int value) {
    resize_filter = clampSetting(value, 0, 2);
}

void ImageConverter::setWidth(int value) {
    // updateParameters narrows this again: to 2048 for a 3D target, and down to a multiple of 4
    // for a block format, where 1023 becomes 1020 and 3 becomes 4.
    width = clampSetting(value, 1, 16384);
}

void ImageConverter::setHeight(int value) {
    height = clampSetting(value, 1, 16384);
}

void ImageConverter::setDepth(int value) {
    // For 3D and array targets run recuts the rows into this many pieces: 4 slices of 256 rows
    // with a depth of 8 become 8 slices of 128, which the resize then brings to the target height.
    depth = clampSetting(value, 1, 2048);
}

void ImageConverter::setCompressionQuality(int value) {
    compression_quality = clampSetting(value, 0, 1);
}

void ImageConverter::setMipmapsMode(int value) {
    // GGX, the top value, is stored here, but updateParameters turns it into LINEAR before a run.
    mipmaps_mode = clampSetting(value, 0, 6);
}

void ImageConverter::setMipmapsGamma(float value) {
    mipmaps_gamma = clampFloatSetting(value, 0.1f, 10.0f);
}

void ImageConverter::setMipmapsFilterIntensity(float value) {
    mipmaps_filter_intensity = clampFloatSetting(value, -1.0f, 1.0f);
}

void ImageConverter::setMipmapsFilterRadius(float value) {
    // The blur mip mode truncates this to an int, so 0.9 acts as 0; the sharpen mode uses the
    // fraction.
    mipmaps_filter_radius = clampFloatSetting(value, -1.0f, 1.0f);
}

void ImageConverter::setGGXMipmapsQuality(int value) {
    ggx_mipmaps_quality = clampSetting(value, 0, 3);
}

void ImageConverter::setRangeMode(int value) {
    range_mode = clampSetting(value, 0, 3);
}

// The reference points into this converter: it follows later setRange calls on the same entry and
// must not outlive the object.
const Orvanel::Math::dvec4 &ImageConverter::getRange(int index) const {
    return ranges[std::clamp(index, 0, 3)];
}

void ImageConverter::setRange(int index, const Orvanel::Math::dvec4 &range) {
    ranges[std::clamp(index, 0, 3)] = range;
}

int ImageConverter::getInvertChannel(int channel) const {
    // The comparison turns the bit into 0 or 1; channel 3 would otherwise return 8.
    return (invert_channels & channelBit(channel)) != 0;
}

void ImageConverter::setInvertChannel(int channel, int enable) {
    // The other channels keep their bits: with mask 5, enabling channel 1 gives 7, and disabling
    // channel 0 gives 4.
    const int mask = enable ? (invert_channels | channelBit(channel)) : (invert_channels & ~channelBit(channel));
    invert_channels = static_cast<int8_t>(mask);
}
