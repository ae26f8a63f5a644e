#pragma once
// The parameters of the image conversion pipeline: target type, format and
// size, how the mip chain is built, and the optional flips, rotation, blur,
// channel inversion and range remapping on the way. A converter is a plain
// value; the setters are the only clamps on what it holds. The pipeline
// itself is ImageConverterRun.cpp, the JSON parameter file
// ImageConverterFile.cpp.
#include <cstdint>

#include "core/BaseObject.h"
#include "core/math/Math.h"

class Image;
namespace Orvanel {
class Json;
}

class ImageConverter : public Orvanel::OrvanelBaseObject {
public:
    // ImageConverterMipmapsMode.
    enum {
        IMAGE_CONVERTER_MIPMAPS_MODE_DISABLE = 0,
        IMAGE_CONVERTER_MIPMAPS_MODE_POINT,
        IMAGE_CONVERTER_MIPMAPS_MODE_LINEAR,
        IMAGE_CONVERTER_MIPMAPS_MODE_BLUR,
        IMAGE_CONVERTER_MIPMAPS_MODE_SHARPEN,
        IMAGE_CONVERTER_MIPMAPS_MODE_COMBINED,
        IMAGE_CONVERTER_MIPMAPS_MODE_GGX,
    };
    // ImageConverterResolutionMode.
    enum {
        IMAGE_CONVERTER_RESOLUTION_MODE_AUTO = 0,
        IMAGE_CONVERTER_RESOLUTION_MODE_ORIGINAL,
        IMAGE_CONVERTER_RESOLUTION_MODE_MANUAL,
    };
    // ImageConverterCompressionQuality.
    enum {
        IMAGE_CONVERTER_COMPRESSION_QUALITY_LOW = 0,
        IMAGE_CONVERTER_COMPRESSION_QUALITY_HIGH,
    };
    // ImageConverterResizeFilter.
    enum {
        IMAGE_CONVERTER_RESIZE_FILTER_POINT = 0,
        IMAGE_CONVERTER_RESIZE_FILTER_LINEAR,
        IMAGE_CONVERTER_RESIZE_FILTER_MIN,
    };
    // ImageConverterRangeMode.
    enum {
        IMAGE_CONVERTER_RANGE_MODE_DISABLE = 0,
        IMAGE_CONVERTER_RANGE_MODE_NORMALIZE,
        IMAGE_CONVERTER_RANGE_MODE_NORMALIZE_PER_CHANNEL,
        IMAGE_CONVERTER_RANGE_MODE_MANUAL,
    };

    // What run hands the finished image to. run owns the object and deletes
    // it on every way out.
    class Completion {
    public:
        virtual ~Completion() = default;
        virtual void finished(Image &image) = 0;
    };

    // Every field at its default, then reset.
    ImageConverter();
    // Every field, those outside the persistent set included: what runCpu
    // runs on.
    ImageConverter(const ImageConverter &source);
    ImageConverter &operator=(const ImageConverter &) = delete;
    ~ImageConverter() override;

    // Scripts hold converters by id; one that never got an id is deleted here.
    void release() override;
    Orvanel::OrvanelWeakHolder *createWeakHolder() override;

    // Parameter set ----------------------------------------------------------
    // The persistent fields back to their defaults; the filter intensity and
    // radius, the lightness flag, the range mode and the ranges stay.
    void reset();
    // This converter's persistent fields into `converter`, which keeps its own
    // lightness flag, range mode and ranges.
    void copy(ImageConverter &converter) const;
    // A new default converter with this one's persistent fields.
    ImageConverter *clone() const;

    // Setters clamp as the field comments below say; a NaN float stores the
    // low end. Getters return the field.
    void setType(int value);
    int getType() const { return type; }
    void setFormat(int value);
    int getFormat() const { return format; }
    void setResolutionMode(int value);
    int getResolutionMode() const { return resolution_mode; }
    void setResizeFilter(int value);
    int getResizeFilter() const { return resize_filter; }
    void setWidth(int value);
    int getWidth() const { return width; }
    void setHeight(int value);
    int getHeight() const { return height; }
    void setDepth(int value);
    int getDepth() const { return depth; }
    void setFileCompression(int value) { file_compression = value; }
    int getFileCompression() const { return file_compression; }
    void setCompressionQuality(int value);
    int getCompressionQuality() const { return compression_quality; }
    void setGPUCompression(int value) { gpu_compression = value != 0; }
    int isGPUCompression() const { return gpu_compression; }
    void setMipmapsMode(int value);
    int getMipmapsMode() const { return mipmaps_mode; }
    void setMipmapsGamma(float value);
    float getMipmapsGamma() const { return mipmaps_gamma; }
    void setMipmapsFilterIntensity(float value);
    float getMipmapsFilterIntensity() const { return mipmaps_filter_intensity; }
    void setMipmapsFilterRadius(float value);
    float getMipmapsFilterRadius() const { return mipmaps_filter_radius; }
    void setMipmapsSharpOnlyLightness(int value) { mipmaps_sharp_only_lightness = value; }
    int isMipmapsSharpOnlyLightness() const { return mipmaps_sharp_only_lightness; }
    void setGGXMipmapsQuality(int value);
    int getGGXMipmapsQuality() const { return ggx_mipmaps_quality; }
    void setRangeMode(int value);
    int getRangeMode() const { return range_mode; }
    // Entry clamp(index, 0, 3): red, green, blue, alpha.
    const Orvanel::Math::dvec4 &getRange(int index) const;
    void setRange(int index, const Orvanel::Math::dvec4 &range);
    void setFlipX(int value) { flip_x = value != 0; }
    int isFlipX() const { return flip_x; }
    void setFlipY(int value) { flip_y = value != 0; }
    int isFlipY() const { return flip_y; }
    void setBlur(int value) { blur = value; }
    int getBlur() const { return blur; }
    void setRotate(int value) { rotate = value; }
    int getRotate() const { return rotate; }
    // Bit clamp(channel, 0, 3) of the inversion mask.
    int getInvertChannel(int channel) const;
    void setInvertChannel(int channel, int enable);

    // JSON parameter file (ImageConverterFile.cpp) -----------------------------
    // The twenty persistent fields as numbers; 1, or 0 after Json's message.
    int save(const char *name) const;
    // Stores the members it finds (type and format clamped to their ranges,
    // out-of-range numbers saturated); 1, or 0 with nothing changed.
    int load(const char *name);
    // The members of an already parsed tree, as load stores them.
    void loadTree(const Orvanel::Json &root);

    // Pipeline (ImageConverterRun.cpp) ---------------------------------------
    // Resolves the automatic and out-of-range fields for this image.
    void updateParameters(const Image &image);
    // run on a copy of this converter without a completion object.
    int runCpu(Image &image) const;
    // Converts the image in place; 1, or 0 when it has no data or the type or
    // format step fails. Deletes completion (may be null) before returning.
    static int run(Completion *completion, Image &image, ImageConverter parameters);

    // The record's fields, in order. Setter clamps in brackets.
    int32_t type;                          // [-1, 4] target ImageType, -1 keeps the image's
    int32_t format;                        // [-1, 25] target ImageFormat, -1 keeps the image's
    int32_t resolution_mode;               // [0, 2]
    int32_t resize_filter;                 // [0, 2] kept only: the pipeline resizes linearly
    int32_t width;                         // [1, 16384] in MANUAL mode
    int32_t height;                        // [1, 16384]
    int32_t depth;                         // [1, 2048] depth of a 3D target, layers of an array
    int32_t file_compression;              // unclamped, handed to the image
    int32_t gpu_compression;               // 0 or 1, kept only
    int32_t compression_quality;           // [0, 1], kept only
    int32_t mipmaps_mode;                  // [0, 6]
    float mipmaps_gamma;                   // [0.1, 10]
    float mipmaps_filter_intensity;        // [-1, 1] sharpen mip mode
    float mipmaps_filter_radius;           // [-1, 1] blur and sharpen mip modes
    int32_t mipmaps_sharp_only_lightness;  // unclamped
    int32_t ggx_mipmaps_quality;           // [0, 3], kept only
    int32_t range_mode;                    // [0, 3]
    Orvanel::Math::dvec4 ranges[4];        // MANUAL range per channel
    int32_t flip_x;                        // 0 or 1
    int32_t flip_y;                        // 0 or 1
    int32_t blur;                          // unclamped radius, 0 none
    int32_t rotate;                        // unclamped quarter turns
    int8_t invert_channels;                // bit c inverts channel c
};
