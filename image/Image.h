#pragma once
// The raster record: a texture of one of five types (2D, 3D, cube, 2D array,
// cube array) in one of 26 pixel formats with an optional mip chain, all of
// whose pixels live in one owned block. The layout rules below are how every
// image operation finds a level, a face or a layer in that block; each
// operation family lives in its own source file beside this one.
#include <cstddef>
#include <cstdint>

#include "core/BaseObject.h"
#include "core/math/Math.h"

namespace Orvanel {
class File;
}

class Image : public Orvanel::OrvanelBaseObject {
public:
    // ImageType.
    enum {
        AUTO_IMAGE_TYPE = -1,
        IMAGE_2D = 0,
        IMAGE_3D,
        IMAGE_CUBE,
        IMAGE_2D_ARRAY,
        IMAGE_CUBE_ARRAY,
        NUM_IMAGE_TYPES,
    };
    // ImageFormat. The packed formats exist only between the DDS reader and
    // unpackFileCompression; they have no name.
    enum {
        IMAGE_AUTO_FORMAT = -1,
        IMAGE_FORMAT_R8 = 0,
        IMAGE_FORMAT_RG8,
        IMAGE_FORMAT_RGB8,
        IMAGE_FORMAT_RGBA8,
        IMAGE_FORMAT_R16,
        IMAGE_FORMAT_RG16,
        IMAGE_FORMAT_RGB16,
        IMAGE_FORMAT_RGBA16,
        IMAGE_FORMAT_R16F,
        IMAGE_FORMAT_RG16F,
        IMAGE_FORMAT_RGB16F,
        IMAGE_FORMAT_RGBA16F,
        IMAGE_FORMAT_R32F,
        IMAGE_FORMAT_RG32F,
        IMAGE_FORMAT_RGB32F,
        IMAGE_FORMAT_RGBA32F,
        IMAGE_FORMAT_RGB565,
        IMAGE_FORMAT_RGBA4,
        IMAGE_FORMAT_RGB5A1,
        IMAGE_FORMAT_RGB10A2,
        IMAGE_FORMAT_RG11B10F,
        IMAGE_FORMAT_DXT1,
        IMAGE_FORMAT_DXT3,
        IMAGE_FORMAT_DXT5,
        IMAGE_FORMAT_ATI1,
        IMAGE_FORMAT_ATI2,
        NUM_IMAGE_FORMATS,
        IMAGE_FORMAT_PACKED_ZLC1 = NUM_IMAGE_FORMATS,
        IMAGE_FORMAT_PACKED_ZLC2,
        IMAGE_FORMAT_PACKED_LZ4,
    };
    // ImageFileCompression: how the texture file packs each level.
    enum {
        IMAGE_FILE_COMPRESSION_DISABLE = 0,
        IMAGE_FILE_COMPRESSION_ZLC_LOW,
        IMAGE_FILE_COMPRESSION_ZLC_HIGH,
        IMAGE_FILE_COMPRESSION_LZ4_LOW,
        IMAGE_FILE_COMPRESSION_LZ4_HIGH,
        NUM_IMAGE_FILE_COMPRESSIONS,
    };

    // What `data` points to while the format is one of the packed ones. Read
    // byte for byte from files, so the layout is fixed: the packed bytes
    // follow the three ints.
    struct PackedData {
        int32_t format;       // the real format, 0..25
        int32_t size;         // unpacked byte size
        int32_t packed_size;  // bytes that follow
        const unsigned char *getBytes() const { return reinterpret_cast<const unsigned char *>(this + 1); }
    };

    Image();
    // Zeroes every field (reserved_a -1, file_compression 4), then assignFrom.
    Image(const Image &src);
    // Zeroes every field (format 0 too, reserved_a -1, file_compression 4),
    // then load(name); a failed load leaves the cleared image.
    explicit Image(const char *name);
    Image &operator=(const Image &) = delete;
    ~Image() override;

    // Scripts hold images by id; one that never got an id is deleted here.
    void release() override;
    Orvanel::OrvanelWeakHolder *createWeakHolder() override;

    // Record ---------------------------------------------------------------
    void clear();
    void assignFrom(const Image &src);
    void swap(Image &other);

    // Each answers 1, or 0 when the block can't be allocated (image cleared).
    int create2D(int width, int height, int format, int mipmaps = 1, int clear = 1, int allocate = 1);
    int create3D(int width, int height, int depth, int format, int mipmaps = 1, int clear = 1, int allocate = 1);
    int createCube(int width, int height, int format, int mipmaps = 1, int clear = 1, int allocate = 1);
    int create2DArray(int width, int height, int layers, int format, int mipmaps = 1, int clear = 1,
                      int allocate = 1);
    int createCubeArray(int width, int height, int layers, int format, int mipmaps = 1, int clear = 1,
                        int allocate = 1);

    int allocData(int clear = 1);
    int alloc_data(int allocate, int clear);
    void clearData();

    int getType() const { return type; }
    int getFormat() const { return format; }
    int getNumMipmaps() const { return mipmaps; }
    int getNumLayers() const { return layers; }
    int getNumFaces() const { return faces; }
    int getFileCompression() const { return file_compression; }
    void setFileCompression(int compression) { file_compression = compression; }

    // Format and type tables. Lookups outside the tables answer 0 or null.
    static const char *getTypeName(int type);
    static const char *getFormatName(int format);
    // The name, or "unknown" for a value without one: for messages.
    static const char *getFormatNameOrUnknown(int format);
    const char *getTypeName() const { return getTypeName(type); }
    const char *getFormatName() const { return getFormatName(format); }
    static int getFormatChannels(int format);
    static int getFormatPixelSize(int format);
    static int getFormatWithChannels(int channels, int format);
    int getNumChannels() const { return getFormatChannels(format); }
    int getPixelSize() const { return getFormatPixelSize(format); }

    static bool isUCharFormat(int format) { return (format >= 0 && format <= 3) || isCompressedFormat(format); }
    static bool isUShortFormat(int format) { return format >= IMAGE_FORMAT_R16 && format <= IMAGE_FORMAT_RGBA16; }
    static bool isHalfFormat(int format) { return format >= IMAGE_FORMAT_R16F && format <= IMAGE_FORMAT_RGBA16F; }
    static bool isFloatFormat(int format) { return format >= IMAGE_FORMAT_R32F && format <= IMAGE_FORMAT_RGBA32F; }
    static bool isCombinedFormat(int format) {
        return format >= IMAGE_FORMAT_RGB565 && format <= IMAGE_FORMAT_RG11B10F;
    }
    static bool isCompressedFormat(int format) { return format >= IMAGE_FORMAT_DXT1 && format <= IMAGE_FORMAT_ATI2; }
    static bool isRawFormat(int format) { return static_cast<unsigned>(format) <= IMAGE_FORMAT_RG11B10F; }
    static bool isPackedFormat(int format) {
        return format >= IMAGE_FORMAT_PACKED_ZLC1 && format <= IMAGE_FORMAT_PACKED_LZ4;
    }
    bool isUCharFormat() const { return isUCharFormat(format); }
    bool isUShortFormat() const { return isUShortFormat(format); }
    bool isHalfFormat() const { return isHalfFormat(format); }
    bool isFloatFormat() const { return isFloatFormat(format); }
    bool isCombinedFormat() const { return isCombinedFormat(format); }
    bool isCompressedFormat() const { return isCompressedFormat(format); }
    bool isRawFormat() const { return isRawFormat(format); }

    bool is2DType() const { return type == IMAGE_2D || type == IMAGE_2D_ARRAY; }
    bool is3DType() const { return type == IMAGE_3D; }
    bool isCubeType() const { return type == IMAGE_CUBE || type == IMAGE_CUBE_ARRAY; }
    bool isArrayType() const { return type == IMAGE_2D_ARRAY || type == IMAGE_CUBE_ARRAY; }
    bool hasMipmaps() const { return mipmaps > 1; }
    bool isLoaded() const { return data != nullptr; }

    // Layout ---------------------------------------------------------------
    int getWidth() const;
    int getHeight() const;
    int getDepth() const;
    int getWidth(int mip) const;
    int getHeight(int mip) const;
    int getDepth(int mip) const;
    // One level of one face of one layer.
    int64_t getSize(int mip) const;
    // Where level mip starts inside one face's chain.
    int64_t getOffset(int mip) const;
    // The whole block.
    int64_t getSize() const;
    // getSize() computed without overflow: -1 when it overflows or the format
    // has no size. Readers check a stored shape with it before allocating.
    int64_t getCheckedSize() const;
    int64_t getStride(int mip = 0) const;
    int64_t getDepthStride(int mip = 0) const;
    int64_t getNumPixels() const;
    static int64_t getFormatPixelsSize(int format, int width, int height);
    int64_t getPixelsSize() const { return getFormatPixelsSize(format, width, height); }

    unsigned char *getMipData(int mip) { return data + getOffset(mip); }
    const unsigned char *getMipData(int mip) const { return data + getOffset(mip); }
    unsigned char *getLayerMipData(int layer, int mip) { return data + getLayerOffset(layer, mip); }
    const unsigned char *getLayerMipData(int layer, int mip) const { return data + getLayerOffset(layer, mip); }
    unsigned char *getFaceMipData(int face, int mip) { return data + getFaceOffset(face, mip); }
    const unsigned char *getFaceMipData(int face, int mip) const { return data + getFaceOffset(face, mip); }
    unsigned char *getFaceMipData(int face, int layer, int mip) { return data + getFaceOffset(face, layer, mip); }
    const unsigned char *getFaceMipData(int face, int layer, int mip) const {
        return data + getFaceOffset(face, layer, mip);
    }
    int64_t getLayerOffset(int layer, int mip) const;
    int64_t getFaceOffset(int face, int mip) const;
    int64_t getFaceOffset(int face, int layer, int mip) const;

    // Native texture file --------------------------------------------------
    int save_file(const char *name) const;
    int load_file(const char *name, int min_mip);
    int info_stream(const char *name);
    int unpackFileCompression();

    // Image files by extension ---------------------------------------------
    // Each starts from the cleared image; 1, or 0 after the reader's message.
    int info(const char *name);
    int load(const char *name);
    // Keeps the file's levels from mip on: texture and dds files only.
    int load(const char *name, int mip);
    // quality 0..1 reaches the JPEG writer only.
    int saveAs(const char *name, float quality = 0.85f) const;

    // Pixel format conversion ----------------------------------------------
    int convertToFormat(int format);

    // Value and range operations -------------------------------------------
    // Flips every value within its component range (uchar 255 - v, ushort
    // 65535 - v, float 1 - v); half images are refused. 1, or 0 after a message.
    int invert();
    // Complements one channel (taken modulo 256) of every pixel of every
    // level; half and float images are refused.
    int invertChannel(unsigned char channel);
    // Turns unsigned 8-bit and 16-bit data (and ATI endpoints) into signed
    // data once; signed_flag makes every later call a no-op.
    int sign();
    // Treats the image as a tangent-space normal map; RG becomes RGB.
    int normalize();
    // Smallest and largest normalised value over level 0 of every face and
    // layer: over all channels, or per channel ((0, 0) for a missing one).
    // An image without data, or one that can't be decoded, reports (0, 0).
    void calcRange(Orvanel::Math::dvec2 &range) const;
    void calcRange(Orvanel::Math::dvec2 &r, Orvanel::Math::dvec2 &g, Orvanel::Math::dvec2 &b,
                   Orvanel::Math::dvec2 &a) const;
    // v' = z + (v - x) (w - z) / (y - x) per channel, v unchanged when y = x;
    // stored through set(index), which clamps the integer classes.
    void changeRange(const Orvanel::Math::dvec4 &range);
    void changeRange(const Orvanel::Math::dvec4 &r, const Orvanel::Math::dvec4 &g, const Orvanel::Math::dvec4 &b,
                     const Orvanel::Math::dvec4 &a);
    // Maps the measured range (overall or per channel) onto 0..1.
    void normalizeRange(int per_channel);
    // Grows the colour of the most opaque pixels into fully transparent
    // neighbours, one pixel per pass; RGBA8 and RGBA16 2D images.
    int extrude(int passes);

    // Image type conversion ----------------------------------------------------
    // Stacks or splits slices, layers and faces, lays cube faces out as a
    // cross, reads either cross back, or projects a panorama onto a cube.
    // Block and combined images end in their plain format. 1, or 0 after a
    // message (none for a type outside 0..4).
    int convertToType(int type);

    // Blend and compare ------------------------------------------------------
    // Mixes a rectangle of src into this image's first level: added, composited
    // by alpha, or mixed by the source's extra channel.
    int blend(const Image &src, int x, int y, int src_x, int src_y, int width, int height, float weight = 1.0f,
              int safe = 0);
    // 1 when every channel of the rectangle differs by at most threshold.
    int compare(const Image &src, int x, int y, int src_x, int src_y, int width, int height,
                int threshold = 0) const;

    // Combined pixel formats -----------------------------------------------
    int combine(int format = -1);
    int decombine();

    // Block compression codec ----------------------------------------------
    int compress(int format = -1);
    int decompress();

    // Image filter constants; resampling treats every value other than
    // point and min as linear.
    enum {
        IMAGE_FILTER_POINT = 0,
        IMAGE_FILTER_LINEAR,
        IMAGE_FILTER_MIN,
        IMAGE_FILTER_BLUR,
        IMAGE_FILTER_SHARPEN,
    };

    // One pixel in its stored encoding, channel order R, G, B, A.
    struct Pixel {
        uint32_t r;
        uint32_t g;
        uint32_t b;
        uint32_t a;
    };

    // Mip levels side by side in one row <-> a mipmapped 2D image.
    int combineMipmaps();
    int decombineMipmaps();

    // Decodes the block of level mip (starting `offset` bytes into data)
    // that holds texel (x, y) and stores that texel as 0..255 channels.
    void getDecompressBlock(int x, int y, int64_t offset, int mip, Pixel &pixel) const;

    // One 4x4 block each: width and height in texels (1..4), the byte step
    // from texel to texel and from row to row. The colour weights are red,
    // green and blue of the colour error.
    struct ColourWeights {
        uint32_t r;
        uint32_t g;
        uint32_t b;
    };
    static void compressBlockDXT1(unsigned char *block, const unsigned char *source, int width, int height,
                                  size_t step, size_t row_step, const ColourWeights &weights);
    static void compressBlockAlpha4(unsigned char *block, const unsigned char *source, int width, int height,
                                    size_t step, size_t row_step);
    static void compressBlockAlpha8(unsigned char *block, const unsigned char *source, int width, int height,
                                    size_t step, size_t row_step);
    static void decompressBlockDXT1(unsigned char *destination, const unsigned char *block, int width, int height,
                                    size_t step, size_t row_step);
    static void decompressBlockAlpha4(unsigned char *destination, const unsigned char *block, int width,
                                      int height, size_t step, size_t row_step);
    static void decompressBlockAlpha8(unsigned char *destination, const unsigned char *block, int width,
                                      int height, size_t step, size_t row_step);

    // Pixel conversions ------------------------------------------------------
    // Normalised channels <-> the stored encoding of the format's class; all
    // four words are written whatever the channel count. Stores clamp in
    // floating point first, NaN to the lower bound.
    static Pixel pack_pixel(int format, const Orvanel::Math::vec4 &value);
    static Orvanel::Math::vec4 unpack_pixel(int format, const Pixel &pixel);

    // Pixel access -----------------------------------------------------------
    // The raw layer: x reduced modulo the level width and y modulo its height
    // as unsigned 64-bit numbers (an int is sign-extended first, so -1 is
    // 2^64 - 1). `offset` is where the level starts: an element index for the
    // plain formats, a byte offset for the block formats. Nothing is checked
    // beyond the format: internal loops keep inside the image.
    void get(int x, int y, int64_t offset, int mip, Pixel &out) const;
    // (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1), each reduced as above.
    void get(int x, int y, int64_t offset, int mip, Pixel &p00, Pixel &p10, Pixel &p01, Pixel &p11) const;
    void get(int x, int y, int z, int64_t offset, int mip, Pixel &out) const;
    void set(int x, int y, int64_t offset, int mip, const Pixel &pixel);
    void set(int x, int y, int z, int64_t offset, int mip, const Pixel &pixel);

    // Typed accessors. The image must hold data and the face (0..5), layer
    // and mip must exist: else a message, the zero Pixel or nothing written.
    // Float forms take coordinates in 0..1 and read bilinearly (3D:
    // trilinearly); direction forms pick the cube face by the major axis.
    Pixel get2DPixel(int x, int y) const;
    Pixel get2DPixel(float u, float v) const;
    Pixel get2DArrayPixel(int x, int y, int layer) const;
    Pixel get2DArrayPixel(float u, float v, int layer) const;
    Pixel get3DPixel(int x, int y, int z) const;
    Pixel get3DPixel(float u, float v, float s) const;
    Pixel getCubePixel(int x, int y, int face, int mip) const;
    Pixel getCubePixel(float u, float v, int face, int mip) const;
    Pixel getCubePixel(const Orvanel::Math::vec3 &direction, int mip) const;
    Pixel getCubeArrayPixel(int x, int y, int face, int layer) const;
    Pixel getCubeArrayPixel(float u, float v, int face, int layer) const;
    Pixel getCubeArrayPixel(const Orvanel::Math::vec3 &direction, int layer) const;
    void set2DPixel(int x, int y, const Pixel &pixel);
    void set2DArrayPixel(int x, int y, int layer, const Pixel &pixel);
    void set3DPixel(int x, int y, int z, const Pixel &pixel);
    void setCubePixel(int x, int y, int face, int mip, const Pixel &pixel);
    void setCubeArrayPixel(int x, int y, int face, int layer, const Pixel &pixel);

    // The face (0..5) a direction falls on and its coordinates in 0..1.
    static int getCubeFace(const Orvanel::Math::vec3 &direction, float &u, float &v);

    // By linear pixel index from the start of the block, values in 0..1.
    // Formats 0..15 only; an index outside 0..getNumPixels() - 1 is refused.
    // `get` leaves the components of channels the format lacks alone.
    void get(int index, Orvanel::Math::dvec4 &out) const;
    void set(int index, const Orvanel::Math::dvec4 &value);

    // Level 0 of the first layer seen as one 8-bit, 16-bit or float value per
    // pixel, whatever the format. Coordinates wrap (negative ones too); a
    // value outside the block, or of an image without data, reads 0.
    float get8F(const Orvanel::Math::ivec2 &p) const;
    void get8F(const Orvanel::Math::ivec2 &p, Orvanel::Math::vec4 &out) const;
    float get16F(const Orvanel::Math::ivec2 &p) const;
    void get16F(const Orvanel::Math::ivec2 &p, Orvanel::Math::vec4 &out) const;
    float get32F(const Orvanel::Math::ivec2 &p) const;
    void get32F(const Orvanel::Math::ivec2 &p, Orvanel::Math::vec4 &out) const;

    // Layers, channels and rectangles ----------------------------------------
    // A whole layer or cube face (every level) between images of different
    // types and the same format and shape; `index` picks the face or layer.
    int copy(const Image &src, int index);
    // Channel src_channel of every pixel of src into dest_channel of this
    // image; block, combined, shorter or other-class sources go through
    // converted copies.
    int copy(const Image &src, int dest_channel, int src_channel);
    // A rectangle of level 0, converted to this image's format; with `safe`
    // it is first clipped to both images, else it must lie inside both.
    int copy(const Image &src, int x, int y, int src_x, int src_y, int width, int height, int safe = 0);
    // The raw rectangle copy between images of the same pixel size.
    int copyFast(const Image &src, uint64_t x, uint64_t y, uint64_t src_x, uint64_t src_y, uint64_t width,
                 uint64_t height);

    // Channel operations -----------------------------------------------------
    // One value into one channel of every pixel, or two channels exchanged.
    // Block and combined images are decoded and encoded back; the result is
    // that of the conversion back. 0 after a message, image unchanged.
    int setChannelInt(int channel, int value);
    int setChannelFloat(int channel, float value);
    int swapChannels(int a, int b);

    // Rotation and mirroring -------------------------------------------------
    // 2D images and 2D arrays, every level of every layer.
    int flipX();
    int flipY();
    // In place on one level of C interleaved elements, w x h pixels.
    static void flip_x(uint8_t *pixels, int w, int h, int C);
    static void flip_x(uint16_t *pixels, int w, int h, int C);
    static void flip_x(float *pixels, int w, int h, int C);
    static void flip_y(uint8_t *pixels, int w, int h, int C);
    static void flip_y(uint16_t *pixels, int w, int h, int C);
    static void flip_y(float *pixels, int w, int h, int C);
    static void flip_xy(float *pixels, int w, int h, int C, int x, int y);
    // Cube maps only: a mirror of every face, then whole face chains exchanged.
    int flipCubemapX();
    int flipCubemapY();
    int flipCubemapZ();
    // Quarter turns of 2D images (mips dropped unless the turns cancel) and
    // axis cycles of cube maps.
    int rotate(int turns);
    // destination (x, y) = source (y, source_height - 1 - x).
    static void rotate_cw(uint8_t *destination, const uint8_t *source, int source_height, int source_width, int C);
    static void rotate_cw(uint16_t *destination, const uint16_t *source, int source_height, int source_width, int C);
    static void rotate_cw(float *destination, const float *source, int source_height, int source_width, int C);
    // destination (x, y) = source (source_width - 1 - y, x), source_width = height.
    static void rotate_ccw(uint8_t *destination, const uint8_t *source, int width, int height, int C);
    static void rotate_ccw(uint16_t *destination, const uint16_t *source, int width, int height, int C);
    static void rotate_ccw(float *destination, const float *source, int width, int height, int C);
    // One axis-cycle step of the six level-0 faces, face_size bytes apart.
    static void rotate_cube_cw(uint8_t *destination, const uint8_t *source, int width, int height, int64_t face_size,
                               int C);
    static void rotate_cube_cw(uint16_t *destination, const uint16_t *source, int width, int height,
                               int64_t face_size, int C);
    static void rotate_cube_cw(float *destination, const float *source, int width, int height, int64_t face_size,
                               int C);
    static void rotate_cube_ccw(uint8_t *destination, const uint8_t *source, int width, int height,
                                int64_t face_size, int C);
    static void rotate_cube_ccw(uint16_t *destination, const uint16_t *source, int width, int height,
                                int64_t face_size, int C);
    static void rotate_cube_ccw(float *destination, const float *source, int width, int height, int64_t face_size,
                                int C);

    // Mipmaps ----------------------------------------------------------------
    // A full chain computed from level 0 of every face of every layer, with
    // the point filter or a 2x2 (3D: 2x2x2) average and an optional gamma.
    // 0 after a message when there is no data or a conversion fails (image
    // unchanged).
    int createMipmaps(int filter = IMAGE_FILTER_LINEAR, float gamma = 1.0f);
    // Keeps level 0 only; 1 at once for an image of one level.
    int removeMipmaps();
    // One level from the level above: width x height[ x depth] pixels of
    // `channels` elements. Odd last columns, rows and slices are skipped; a
    // side of 1 pairs each pixel with itself.
    static void downsample(uint16_t *destination, const uint16_t *source, int width, int height, int channels,
                           int filter, float gamma);
    static void downsample(float *destination, const float *source, int width, int height, int channels, int filter,
                           float gamma);
    static void downsample(uint16_t *destination, const uint16_t *source, int width, int height, int depth,
                           int channels, int filter, float gamma);
    static void downsample(float *destination, const float *source, int width, int height, int depth, int channels,
                           int filter, float gamma);

    // Filters --------------------------------------------------------------------
    // One mip level of every layer (of a cube: level 0 of every face, blurred
    // across the face edges; the smaller levels are dropped), in place. 1 when
    // filtered or nothing had to be done, 0 after a message with the image as
    // it was (block and combined images pass through their plain format).
    int blur(int radius, float gamma = 1.0f, int mipmap = 0);
    int sharpen(float radius, float intensity, float gamma = 1.0f, int only_lightness = 1, int mipmap = 0);
    // mode 0 blurs with the box passes, any other mode sharpens.
    int apply_filter(int mode, float radius, float intensity, float gamma, int mipmap, int only_lightness);
    // The convolution of apply_kernel: the centre tap weighs strength + 1,
    // each of the other taps - 1 weighs -strength / (taps - 1).
    struct KernelDescription {
        float strength;
        int taps;
        int centre;
    };
    // Level mipmap of one layer, k x k taps `radius` / (k / 2) pixels apart,
    // read bilinearly from the image into dst (that level's size); optionally
    // only the HSL lightness of the result is kept. Always 1.
    int apply_kernel(uint8_t *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                     float gamma, int only_lightness) const;
    int apply_kernel(uint16_t *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                     float gamma, int only_lightness) const;
    int apply_kernel(float *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                     float gamma, int only_lightness) const;
    // One box pass of radius `radius` over a width x height level of `channels`
    // interleaved elements, src into a distinct dst, clamped to the edges:
    // _y along columns, _x along rows; averaged in a gamma domain unless gamma
    // is 1.0f. A negative radius or empty level writes nothing.
    static void box_blur_y(uint8_t *dst, const uint8_t *src, int width, int height, int radius, int channels,
                           float gamma);
    static void box_blur_y(uint16_t *dst, const uint16_t *src, int width, int height, int radius, int channels,
                           float gamma);
    static void box_blur_y(float *dst, const float *src, int width, int height, int radius, int channels, float gamma);
    static void box_blur_x(uint8_t *dst, const uint8_t *src, int width, int height, int radius, int channels,
                           float gamma);
    static void box_blur_x(uint16_t *dst, const uint16_t *src, int width, int height, int radius, int channels,
                           float gamma);
    static void box_blur_x(float *dst, const float *src, int width, int height, int radius, int channels, float gamma);

    // GGX cube prefiltering ------------------------------------------------------
    enum {
        IMAGE_GGX_MIPMAPS_QUALITY_LOW = 0,
        IMAGE_GGX_MIPMAPS_QUALITY_MEDIUM,
        IMAGE_GGX_MIPMAPS_QUALITY_HIGH,
        IMAGE_GGX_MIPMAPS_QUALITY_ULTRA,
    };
    // Levels 1 and below of a half-float colour cube (or cube array) become
    // the environment seen through GGX lobes of growing roughness; a cube of
    // one level gets its chain first. 1, or 0 after a message.
    int createMipmapsCubeGGX(int quality);
    // The unnormalised direction through (u, v) in 0..1 of a cube face (w 0);
    // zero for a face outside 0..5.
    static Orvanel::Math::vec4 getCubeDirection(float u, float v, int face);

    // Procedural ---------------------------------------------------------------
    // A size^3 RGBA8 volume of tileable turbulence: red, green and blue each sum
    // octaves of gradient noise seeded with seed, seed + 113, seed + 49344.
    void create3DTurbulence(int size, float scale, int frequency, int seed);

    // Resampling -------------------------------------------------------------
    int resize(int width, int height, int filter = IMAGE_FILTER_LINEAR);
    int resizeFrom(const Image &source, int filter = IMAGE_FILTER_LINEAR);
    // One level of C interleaved channels, W x H into w x h.
    static void resample(uint8_t *destination, const uint8_t *source, uint64_t W, uint64_t H, uint64_t w, uint64_t h,
                         uint64_t C, int filter);
    static void resample(uint16_t *destination, const uint16_t *source, uint64_t W, uint64_t H, uint64_t w,
                         uint64_t h, uint64_t C, int filter);
    static void resample(float *destination, const float *source, uint64_t W, uint64_t H, uint64_t w, uint64_t h,
                         uint64_t C, int filter);

    // The record's fields, in file order.
    int type;
    int format;
    int width;
    int height;
    int depth;
    int mipmaps;
    int layers;
    int faces;
    int signed_flag;
    int reserved_a;
    int reserved_b;
    int file_compression;
    unsigned char *data;

private:
    // Every field zero but reserved_a -1 and file_compression 4, no data:
    // where the copy and the by-name constructors start.
    struct Zeroed {};
    explicit Image(Zeroed);
    // Shared step of the five create functions.
    int create(int type, int width, int height, int depth, int layers, int faces, int format, int mipmaps, int clear,
               int allocate);
    // Reads the header that follows the magic; 0 after a message.
    int read_header(Orvanel::File &file, const char *function);
    // convertToFormat's steps that change the block: plain to plain (1, or 0
    // when the new block can't be had), and the block pairs rebuilt without
    // decoding (-1 for any other pair).
    int convert_plain(int format);
    int convert_blocks(int format);
    // Where the typed accessors find a level: the raw offset of level `mip`
    // of the chain `chain` bytes into the block (-1 for none). -1 after a
    // message when the format can't be read (or written), there is no data
    // or the level doesn't lie inside the block.
    int64_t level_offset(int64_t chain, int mip, bool write) const;
    // Bilinear read of level `mip` at X, Y in pixel units.
    Pixel bilinear(float X, float Y, int64_t offset, int mip) const;
    // convertToType's 2D to cube step into `result`.
    int crossOrPanoramaToCube(Image &result) const;
    // apply_filter's work once the format is a plain one: every layer of a
    // 2D image or array, or the cube crosses.
    int filter_layers(int mode, int radius, float radius_f, float intensity, float gamma, int mipmap,
                      int only_lightness);
    int blur_cube(int radius, float gamma);
    // Raw offset of slice z (reduced modulo the level depth) of a level.
    int64_t slice_offset(int z, int64_t offset, int mip) const;
};
