// DDS writer: the legacy header for 2D, 3D and cube images, the DX10 one
// for both array types; the block as it lies in memory.
#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/files/DDSElements.h"
#include "image/files/DDSFormats.h"
#include "image/files/ImageLoaderDDS.h"

using Orvanel::File;
using Orvanel::Log;
namespace DDSFormats = Orvanel::DDSFormats;

namespace {

// Stored low byte first, this is 44 44 53 20, the text "DDS " that opens a DDS file.
constexpr uint32_t WRITTEN_MAGIC = 0x20534444;
// The header has 32 values of 4 bytes, 128 in all; the size field leaves out the magic, which
// gives 124.
constexpr uint32_t HEADER_SIZE = 124;
constexpr uint32_t PIXEL_FORMAT_SIZE = 32;
constexpr uint32_t FLAGS = 0x1007;  // caps, height, width, pixel format
constexpr uint32_t FLAG_PITCH = 0x8;
constexpr uint32_t FLAG_LINEAR_SIZE = 0x80000;
constexpr uint32_t WRITTEN_FLAG_MIPMAPS = 0x20000;
constexpr uint32_t WRITTEN_FLAG_DEPTH = 0x800000;
constexpr uint32_t CAPS_TEXTURE = 0x1000;
// Joins the mipmap bit 0x400000 with the complex bit 0x8, so a plain 2D image with mipmaps is
// marked complex too.
constexpr uint32_t CAPS_MIPMAPS = 0x400008;
constexpr uint32_t CAPS_COMPLEX = 0x8;
constexpr uint32_t WRITTEN_CAPS2_VOLUME = 0x200000;
// The cube map bit 0x200 plus the six face bits 0x400 to 0x8000.
constexpr uint32_t CAPS2_ALL_FACES = 0xFE00;
constexpr uint32_t WRITTEN_DX10_TEXTURE2D = 3;
constexpr uint32_t WRITTEN_DX10_MISC_CUBE = 0x4;
// The header stores sizes in 32 bits.
constexpr int64_t MAX_FILE_BLOCK = 0xFFFFFFFFLL;

// The header for the image, or false after the message naming why not.
bool buildHeader(const Image &image, ImageLoaderDDS::Header &header, ImageLoaderDDS::HeaderDX10 &dx10) {
    // Both structs start at zero because the reserved fields, caps3 and caps4 are not set below,
    // and a zero dxgi_format later tells save() that there is no DX10 header.
    memset(&header, 0, sizeof(header));
    memset(&dx10, 0, sizeof(dx10));
    int format = image.getFormat();
    int type = image.getType();
    // Checked for every format, though only compressed ones store the whole size; a block of
    // exactly 0xFFFFFFFF bytes still passes.
    if (image.getSize() > MAX_FILE_BLOCK) {
        Log::error("ImageLoaderDDS::save(): can't save %s format, unsupported file size\n",
                   Image::getFormatNameOrUnknown(format));
        return false;
    }
    bool legacy = type == Image::IMAGE_2D || type == Image::IMAGE_3D || type == Image::IMAGE_CUBE;
    if (legacy) {
        const DDSFormats::LegacyPixelFormat *pf = DDSFormats::legacyOfFormat(format);
        if (!pf) {
            Log::error("ImageLoaderDDS::save(): can't save %s format, format is not supported\n",
                       Image::getFormatNameOrUnknown(format));
            return false;
        }
        header.pf_flags = pf->flags;
        header.fourcc = pf->fourcc;
        header.bit_count = pf->bit_count;
        memcpy(header.masks, pf->masks, sizeof(header.masks));
    } else if (type == Image::IMAGE_2D_ARRAY || type == Image::IMAGE_CUBE_ARRAY) {
        // Zero stands for a format without a DXGI equivalent, so an array image that gets past
        // this check has a nonzero value here, which save() relies on.
        dx10.dxgi_format = DDSFormats::dxgiOfFormat(format);
        if (!dx10.dxgi_format) {
            Log::error("ImageLoaderDDS::save(): can't save %s format\n", Image::getFormatNameOrUnknown(format));
            return false;
        }
        dx10.dimension = WRITTEN_DX10_TEXTURE2D;
        dx10.misc_flag = type == Image::IMAGE_CUBE_ARRAY ? WRITTEN_DX10_MISC_CUBE : 0;
        dx10.array_size = static_cast<uint32_t>(image.getNumLayers());
        // 0x4 says that the FourCC is valid; the "DX10" code then announces the five extra values
        // after the legacy header. Bit count and masks stay zero.
        header.pf_flags = 0x4;
        header.fourcc = DDSFormats::FOURCC_DX10;
    } else {
        Log::error("ImageLoaderDDS::save(): can't save %s type\n",
                   image.getTypeName() ? image.getTypeName() : "unknown");
        return false;
    }
    bool mipmapped = image.getNumMipmaps() > 1;
    bool blocks = image.isCompressedFormat();
    header.magic = WRITTEN_MAGIC;
    header.size = HEADER_SIZE;
    // The pitch field has two meanings, and exactly one of these two flags says which one applies.
    header.flags = FLAGS | (blocks ? FLAG_LINEAR_SIZE : FLAG_PITCH) | (mipmapped ? WRITTEN_FLAG_MIPMAPS : 0) |
                   (type == Image::IMAGE_3D ? WRITTEN_FLAG_DEPTH : 0);
    header.height = static_cast<uint32_t>(image.getHeight(0));
    header.width = static_cast<uint32_t>(image.getWidth(0));
    // Compressed images store the size of the whole data block, others the bytes of one top-level
    // row: 256 pixels of 4 bytes give 1024. The product is taken in 64 bits before it is narrowed.
    header.pitch = static_cast<uint32_t>(blocks ? image.getSize() : int64_t(image.getWidth(0)) * image.getPixelSize());
    header.depth = type == Image::IMAGE_3D ? static_cast<uint32_t>(image.getDepth(0)) : 0;
    // A single level is written as 0, in step with the mipmap flag and caps, which are then left
    // out too.
    header.mipmaps = mipmapped ? static_cast<uint32_t>(image.getNumMipmaps()) : 0;
    header.pf_size = PIXEL_FORMAT_SIZE;
    header.caps = CAPS_TEXTURE | (mipmapped ? CAPS_MIPMAPS : 0) |
                  (type == Image::IMAGE_3D || type == Image::IMAGE_CUBE ? CAPS_COMPLEX : 0);
    header.caps2 = type == Image::IMAGE_3D ? WRITTEN_CAPS2_VOLUME : type == Image::IMAGE_CUBE ? CAPS2_ALL_FACES : 0;
    return true;
}

}  // namespace

int ImageLoaderDDS::save(File &file, const Image &image, const char *name) {
    if (!image.isLoaded() || (!image.isRawFormat() && !image.isCompressedFormat())) {
        Log::error("ImageLoaderDDS::save(): image is not loaded\n");
        return 0;
    }
    // The header is built first: what has no DDS form is refused before anything is created.
    Header header;
    HeaderDX10 dx10;
    // buildHeader has already logged the reason; this second message adds the file name, which it
    // doesn't know.
    if (!buildHeader(image, header, dx10)) {
        Log::error("ImageLoaderDDS::save(): can't save image into the \"%s\" file\n", name);
        return 0;
    }
    if (!file.openForSave(name)) {
        Log::error("ImageLoaderDDS::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    const uint32_t *values = &header.magic;
    // Walks the struct as a flat array, so Header must hold nothing but 32-bit values in file
    // order; a member added or moved there changes the file layout.
    for (size_t i = 0; i < sizeof(header) / sizeof(uint32_t); i++) file.writeInt(static_cast<int>(values[i]));
    const uint32_t *fields = &dx10.dxgi_format;
    // The dxgi_format test in the loop condition makes a legacy file write none of these values,
    // while an array file gets all five.
    for (size_t i = 0; dx10.dxgi_format && i < sizeof(dx10) / sizeof(uint32_t); i++)
        file.writeInt(static_cast<int>(fields[i]));
    // Set only for the two 8-bit formats under the legacy header; array files pass false whatever
    // their format.
    bool blue_first = !dx10.dxgi_format && (image.getFormat() == Image::IMAGE_FORMAT_RGB8 ||
                                            image.getFormat() == Image::IMAGE_FORMAT_RGBA8);
    // isError() is asked after the data is written, since the results of the header's writeInt
    // calls are not looked at one by one.
    bool ok = Orvanel::DDSElements::write(file, image.data, static_cast<size_t>(image.getSize()), image.getFormat(),
                                          blue_first) &&
              !file.isError();
    // A failed write drops the new file before the caller's stream lives on.
    ok = ok && file.commit();
    // Reached on success and failure alike; after a failed write, commit() has been skipped by the
    // short circuit above.
    file.close();
    if (!ok) Log::error("ImageLoaderDDS::save(): can't save image into the \"%s\" file\n", name);
    return ok ? 1 : 0;
}
