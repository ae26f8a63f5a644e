// DDS reader: a 128-byte header (148 with DX10), then the image block as it
// lies in memory, read in one piece straight into the image. Every size the
// header implies is checked before anything is allocated.
#include "image/files/ImageLoaderDDS.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/ImageReadLimit.h"
#include "image/files/DDSElements.h"
#include "image/files/DDSFormats.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::ImageReadLimit;
using Orvanel::Log;
using Orvanel::Stream;
namespace DDSFormats = Orvanel::DDSFormats;
namespace DDSElements = Orvanel::DDSElements;

namespace {

// The characters "DDS " read as a little-endian integer.
constexpr uint32_t DDS_MAGIC = 0x20534444;
// FLAG_ bits are tested in the header's flags, PF_ in pf_flags, CAPS2_ in caps2 and the DX10_
// values in the extra header. The same number can mean different things in two of them.
constexpr uint32_t FLAG_MIPMAPS = 0x20000;
constexpr uint32_t FLAG_DEPTH = 0x800000;
constexpr uint32_t PF_FOURCC = 0x4;
constexpr uint32_t CAPS2_VOLUME = 0x200000;
constexpr uint32_t CAPS2_CUBE = 0x200;
constexpr uint32_t DX10_TEXTURE2D = 3;
constexpr uint32_t DX10_MISC_CUBE = 0x4;
// Levels of a 2^32 side; a larger count only describes 1x1 levels again.
constexpr uint32_t MAX_MIPMAPS = 32;
// The three ints of Image::PackedData before its bytes.
constexpr int64_t PACKED_RECORD_HEADER = 12;
// The worst case is DXT1: a block of 4x4 pixels takes 8 bytes and becomes 64 bytes of RGBA8.
constexpr int64_t BLOCK_EXPANSION = 8;
// Older files number the block formats from 20, without RG11B10F.
constexpr int OLD_BLOCK_FIRST = 20;
// Old indices 20..24 are today's 21..25; packedFormatOf adds the one.
constexpr int OLD_BLOCK_LAST = 24;

// Never negative, so a position past the end counts as nothing left.
int64_t bytesLeft(File &file) { return std::max<int64_t>(0, file.getSize() - file.tell()); }

// Volumes count as well as cubes: it picks out the shapes that the mip-skipping load refuses.
bool isCubeFile(const ImageLoaderDDS::Header &header, const ImageLoaderDDS::HeaderDX10 &dx10) {
    return (header.caps2 & (CAPS2_VOLUME | CAPS2_CUBE)) || (dx10.misc_flag & DX10_MISC_CUBE);
}

// What only the legacy header asks of a loaded block: channel orders by
// mask, and the red mask 0x3FF of 10:10:10:2 files, whose bits 0-9 and
// 20-29 are exchanged.
void rearrange(Image &image, const ImageLoaderDDS::Header &header, const ImageLoaderDDS::HeaderDX10 &dx10) {
    // A DX10 file names its order by the code, and its masks are not consulted.
    if (dx10.dxgi_format) return;
    size_t size = static_cast<size_t>(image.getSize());
    int format = image.getFormat();
    // No FourCC row gives RGB8, RGBA8 or RGB10A2, so without a DX10 header the masks are what
    // chose these formats and can be relied on below.
    if (format == Image::IMAGE_FORMAT_RGB8 || format == Image::IMAGE_FORMAT_RGBA8) {
        ImageLoaderDDS::get_offset(image.data, size, header, image.getPixelSize());
    } else if (format == Image::IMAGE_FORMAT_RGB10A2 && header.masks[0] == 0x3FF) {
        // memcpy avoids any demand on the alignment of the data. The first constant keeps bits
        // 10-19 and the two alpha bits, and the shifts exchange the rest: 0x000003FF becomes
        // 0x3FF00000.
        for (size_t i = 0; i + 4 <= size; i += 4) {
            uint32_t w;
            memcpy(&w, image.data + i, 4);
            w = (w & 0xC00FFC00u) | ((w & 0x3FFu) << 20) | ((w >> 20) & 0x3FFu);
            memcpy(image.data + i, &w, 4);
        }
    }
}

// The record's format index, checked against the header's shape; an index
// whose size does not fit is tried in the old numbering. -1 when neither
// gives the record's unpacked size or the record contradicts its pitch.
int packedFormatOf(const Image::PackedData &record, const ImageLoaderDDS::Header &header,
                   const ImageLoaderDDS::HeaderDX10 &dx10) {
    // The sum is made in 64 bits, so a packed_size near the int limit can't wrap past the test.
    if (record.size < 0 || record.packed_size < 0 || PACKED_RECORD_HEADER + record.packed_size > header.pitch)
        return -1;
    auto sizeAs = [&](int format) {
        Image scratch;
        scratch.clear();
        // The unsigned cast also catches negative indices. The answer -1 can't equal record.size,
        // which was found to be at least 0 above.
        if (static_cast<unsigned>(format) >= Image::NUM_IMAGE_FORMATS) return int64_t(-1);
        ImageLoaderDDS::createImage(header, dx10, scratch, format);
        return scratch.getCheckedSize();
    };
    int format = record.format;
    // The current numbering is tried first; the old one counts only when this size differs.
    if (sizeAs(format) == record.size) return format;
    if (format >= OLD_BLOCK_FIRST && format <= OLD_BLOCK_LAST && sizeAs(format + 1) == record.size) return format + 1;
    return -1;
}

}  // namespace

int ImageLoaderDDS::read_header(Stream &stream, Header &header, HeaderDX10 &dx10, int &format) {
    // Set before anything can fail, so an early return never leaves an undefined format with the
    // caller.
    format = -1;
    memset(&header, 0, sizeof(header));
    memset(&dx10, 0, sizeof(dx10));
    // Fills the struct as a run of 32-bit values from magic on. Header must therefore hold nothing
    // but 32-bit fields in file order, and the same goes for HeaderDX10 from dxgi_format on.
    uint32_t *values = &header.magic;
    for (size_t i = 0; i < sizeof(header) / sizeof(uint32_t); i++) values[i] = static_cast<uint32_t>(stream.readInt());
    // A short read returns without a message; the callers recognise it by the stream's error state
    // and report the file name.
    if (stream.isError()) return 0;
    if (header.magic != DDS_MAGIC) {
        Log::error("ImageLoaderDDS::read_header(): wrong magic 0x%x\n", header.magic);
        return 0;
    }
    memset(header.reserved, 0, sizeof(header.reserved));
    if (header.pf_flags & PF_FOURCC) {
        if (header.fourcc == DDSFormats::FOURCC_DX10) {
            uint32_t *fields = &dx10.dxgi_format;
            for (size_t i = 0; i < sizeof(dx10) / sizeof(uint32_t); i++)
                fields[i] = static_cast<uint32_t>(stream.readInt());
            if (stream.isError()) return 0;
            // Of the DX10 resource dimensions only 2D textures are read, which includes arrays and
            // cubes.
            if (dx10.dimension != DX10_TEXTURE2D) {
                Log::error("ImageLoaderDDS::read_header(): unsupported resource dimension %d\n",
                           static_cast<int>(dx10.dimension));
                return 0;
            }
            format = DDSFormats::formatOfDXGI(dx10.dxgi_format);
            if (format < 0) {
                Log::error("ImageLoaderDDS::read_header(): unsupported format %d\n",
                           static_cast<int>(dx10.dxgi_format));
                return 0;
            }
        } else {
            // May give -1, as the mask lookup may; both meet in the test below, which prints the
            // whole pixel format.
            format = DDSFormats::formatOfFourCC(header.fourcc);
        }
    } else {
        format = DDSFormats::formatOfMasks(header.bit_count, header.masks);
    }
    if (format < 0) {
        Log::error(
            "ImageLoaderDDS::read_header(): unsupported format\ndwFlags %d\ndwFourCC %d\ndwRGBBitCount %d\n"
            "dwRBitMask 0x%08x\ndwGBitMask 0x%08x\ndwBBitMask 0x%08x\ndwABitMask 0x%08x\n",
            static_cast<int>(header.pf_flags), static_cast<int>(header.fourcc), static_cast<int>(header.bit_count),
            header.masks[0], header.masks[1], header.masks[2], header.masks[3]);
        return 0;
    }
    // Without its flag a field is ignored whatever it holds, so a stale depth of 64 in a flat file
    // becomes 1.
    if (!(header.flags & FLAG_DEPTH)) header.depth = 1;
    if (!(header.flags & FLAG_MIPMAPS)) header.mipmaps = 1;
    // A count of 0 would make an empty image; it means one.
    header.depth = std::max<uint32_t>(header.depth, 1);
    header.mipmaps = std::max<uint32_t>(header.mipmaps, 1);
    // createImage casts these values to int, so they must fit. array_size is tested only with a
    // DX10 header, because otherwise it is still 0 from the memset.
    bool valid = header.width >= 1 && header.width <= INT32_MAX && header.height >= 1 && header.height <= INT32_MAX &&
                 header.depth <= INT32_MAX && header.mipmaps <= MAX_MIPMAPS &&
                 (!dx10.dxgi_format || (dx10.array_size >= 1 && dx10.array_size <= INT32_MAX));
    if (!valid) {
        Log::error("ImageLoaderDDS::read_header(): bad header\n");
        // The lookup had already succeeded, so the format is withdrawn along with the header.
        format = -1;
        return 0;
    }
    return 1;
}

// Needs a header that read_header accepted. The last argument is 0 in each call, unlike in the
// calls whose pixels are written straight afterwards; readWhole installs its own block in the
// image instead.
int ImageLoaderDDS::createImage(const Header &header, const HeaderDX10 &dx10, Image &image, int format) {
    int width = static_cast<int>(header.width), height = static_cast<int>(header.height);
    int mipmaps = static_cast<int>(header.mipmaps);
    int layers = static_cast<int>(dx10.array_size);
    // The first test that holds decides the shape. A DX10 file that is no volume or cube becomes
    // an array even with one layer; a legacy file becomes a plain 2D image.
    if (header.caps2 & CAPS2_VOLUME)
        return image.create3D(width, height, static_cast<int>(header.depth), format, mipmaps, 0, 0);
    if (header.caps2 & CAPS2_CUBE) return image.createCube(width, height, format, mipmaps, 0, 0);
    if (dx10.misc_flag & DX10_MISC_CUBE) return image.createCubeArray(width, height, layers, format, mipmaps, 0, 0);
    if (dx10.dxgi_format) return image.create2DArray(width, height, layers, format, mipmaps, 0, 0);
    return image.create2D(width, height, format, mipmaps, 0, 0);
}

// Brings 3- or 4-byte pixels into red, green, blue, alpha order in place.
void ImageLoaderDDS::get_offset(unsigned char *data, size_t size, const Header &header, int pixel_size) {
    // Byte of the stored pixel each channel comes from; 4 names the constant 255.
    int from[4] = {4, 4, 4, 4};
    // Looks for the byte each mask covers: 0xFF gives 0 and 0xFF0000 gives 2. A zero mask fits no
    // byte and keeps the 4.
    for (int c = 0; c < pixel_size; c++) {
        for (int b = 0; b < 4; b++)
            if (header.masks[c] == 0xFFu << (8 * b)) from[c] = b;
    }
    size_t step = static_cast<size_t>(pixel_size);
    // Three-byte pixels have no alpha to lose. With four bytes, a missing alpha mask forces the
    // general loop, which writes 255.
    bool keepAlpha = step == 3 || from[3] == 3;
    if (from[0] == 0 && from[1] == 1 && from[2] == 2 && keepAlpha) return;
    // Blue first with alpha in place: the usual file, one exchange a pixel.
    if (from[0] == 2 && from[1] == 1 && from[2] == 0 && keepAlpha) {
        for (size_t i = 0; i + step <= size; i += step) std::swap(data[i], data[i + 2]);
        return;
    }
    for (size_t i = 0; i + step <= size; i += step) {
        // The pixel is copied out first, since writing one channel would overwrite the source of
        // another. With masks {0xFF0000, 0xFF00, 0xFF, 0} the bytes 10 20 30 0 become 30 20 10
        // 255.
        unsigned char in[5] = {data[i], data[i + 1], data[i + 2], step == 4 ? data[i + 3] : uint8_t(0), 255};
        for (size_t c = 0; c < step; c++) data[i + c] = in[from[c]];
    }
}

int ImageLoaderDDS::info(File &file, Image &image, const char *name) {
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderDDS::info(): can't open \"%s\" file\n", name);
        return 0;
    }
    Header header;
    HeaderDX10 dx10;
    int format;
    int result = read_header(file, header, dx10, format);
    // read_header explains the other failures itself, so only the early end is reported here.
    if (!result && file.isError()) Log::error("ImageLoaderDDS::info(): unexpected end of \"%s\" file\n", name);
    if (result) result = createImage(header, dx10, image, format);
    // Closed before a packed file goes on to load, which opens the same File again.
    file.close();
    // The real format of a packed file is inside its record.
    if (result && Image::isPackedFormat(format)) return load(file, image, name);
    return result;
}

namespace {

// READ_SHORT means that the file ended too early, and the caller still has to print that.
enum ReadResult { READ_OK, READ_FAILED, READ_SHORT };

// The load's steps after the file is open; the caller closes it and prints
// what a failure needs.
ReadResult readWhole(File &file, Image &image, const char *name) {
    ImageLoaderDDS::Header header;
    ImageLoaderDDS::HeaderDX10 dx10;
    int format;
    if (!ImageLoaderDDS::read_header(file, header, dx10, format)) return file.isError() ? READ_SHORT : READ_FAILED;
    ImageLoaderDDS::createImage(header, dx10, image, format);
    bool packed = Image::isPackedFormat(format);
    // A packed file stores its record's byte count in pitch; for the others the shape gives the
    // size.
    int64_t size = packed ? int64_t(header.pitch) : image.getCheckedSize();
    int64_t least = packed ? PACKED_RECORD_HEADER : 0;
    // Also stops a packed record too small to hold its three leading ints, which are read further
    // down.
    if (size < least || !ImageReadLimit::allows(size, INT64_MAX)) {
        Log::error("ImageLoaderDDS::read_header(): bad header\n");
        return READ_FAILED;
    }
    // Tested before the allocation, so a short file with a large header costs no memory.
    if (size > bytesLeft(file)) return READ_SHORT;
    // Allocated with ::operator new because the image takes the block over and
    // ImageFileCheck::dropPixels releases it with ::operator delete. Until then each failing path
    // has to free it here.
    auto *block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(size), std::nothrow));
    if (!block) {
        Log::error("ImageLoaderDDS::load(): could not allocate %lld bytes\n", static_cast<long long>(size));
        return READ_FAILED;
    }
    if (file.read(block, 1, static_cast<size_t>(size)) != static_cast<size_t>(size)) {
        ::operator delete(block);
        return READ_SHORT;
    }
    if (packed) {
        // Printed for each packed file, even one that then loads.
        Log::error(
            "ImageLoaderDDS::load(): \"%s\". Use 'texture' file format instead of 'dds' for compressed images "
            "(ZLC1, ZLC2, LZ4). If you're using such a compressed dds source file, try reimporting it in the "
            "Editor with the 'unchanged' option disabled.\n",
            name);
        auto *record = reinterpret_cast<Image::PackedData *>(block);
        int real = packedFormatOf(*record, header, dx10);
        if (real < 0) {
            Log::error("ImageLoaderDDS::load(): unsupported format index '%d' in \"%s\" file.\n", record->format, name);
            ::operator delete(block);
            return READ_FAILED;
        }
        // Stored before unpacking, so that an index in the old numbering is replaced by the
        // current one.
        record->format = real;
        // The image holds the block from here on, so a failed unpack must not delete it here.
        image.data = block;
        return image.unpackFileCompression() ? READ_OK : READ_FAILED;
    }
    image.data = block;
    // Goes before rearrange, whose 10:10:10:2 exchange works on 32-bit words in the machine's own
    // order.
    DDSElements::toNative(file, image.data, static_cast<size_t>(size), format);
    rearrange(image, header, dx10);
    return READ_OK;
}

}  // namespace

int ImageLoaderDDS::load(File &file, Image &image, const char *name) {
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderDDS::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    ReadResult result = readWhole(file, image, name);
    // The single close for all the ways out of readWhole.
    file.close();
    // A short file gets two lines, the reason and then the general failure; other failures get
    // only the second here.
    if (result == READ_SHORT) Log::error("ImageLoaderDDS::load(): unexpected end of \"%s\" file\n", name);
    if (result != READ_OK) Log::error("ImageLoaderDDS::load(): can't load \"%s\" file\n", name);
    return result == READ_OK ? 1 : 0;
}

namespace {

// A packed file goes through the whole load; its levels from min_mip on
// become a new plain 2D image.
int loadPackedLevels(File &file, Image &image, const char *name, int min_mip, int levels) {
    // load opens the File again, so the caller must have closed it. It prints its own failures.
    if (!ImageLoaderDDS::load(file, image, name)) return 0;
    // Decoded blocks take up to 8 times their bytes (DXT1 to RGBA8): the
    // limit holds for what they become too.
    bool plain = !image.isCompressedFormat() ||
                 (ImageReadLimit::allows(image.getSize() * BLOCK_EXPANSION, INT64_MAX) && image.decompress());
    if (!plain) {
        Log::error("ImageLoaderDDS::load(): can't load \"%s\" file\n", name);
        ImageFileCheck::dropPixels(image);
        return 0;
    }
    Image kept;
    // A plain 2D image is enough: packed formats come only from a FourCC, so there is no DX10
    // array, and cubes and volumes were refused before.
    if (!kept.create2D(image.getWidth(min_mip), image.getHeight(min_mip), image.getFormat(), levels, 0, 1)) return 0;
    // One copy suffices because the levels from min_mip to the last lie one after another.
    memcpy(kept.data, image.getMipData(min_mip), static_cast<size_t>(kept.getSize()));
    // The full image leaves with kept and is released at the end of the function.
    image.swap(kept);
    return 1;
}

// Each layer's levels below min_mip are skipped, the kept ones read into
// the new block, and the rest of the layer's chain skipped.
ReadResult readLevels(File &file, Image &image, const ImageLoaderDDS::Header &header,
                      const ImageLoaderDDS::HeaderDX10 &dx10, int format, int min_mip, int levels) {
    int layers = dx10.dxgi_format ? static_cast<int>(dx10.array_size) : 1;
    // Takes the shape of the whole file first, only to learn its sizes and offsets; the image is
    // created again below with the kept levels.
    ImageLoaderDDS::createImage(header, dx10, image, format);
    int64_t whole = image.getCheckedSize();
    if (!ImageReadLimit::allows(whole, INT64_MAX)) {
        Log::error("ImageLoaderDDS::read_header(): bad header\n");
        return READ_FAILED;
    }
    if (whole > bytesLeft(file)) return READ_SHORT;
    int64_t skip = image.getOffset(min_mip);
    int64_t full = whole / layers;
    // Must be read before the image is created again, when level 0 becomes the smaller one.
    int width = image.getWidth(min_mip), height = image.getHeight(min_mip);
    int created = dx10.dxgi_format ? image.create2DArray(width, height, layers, format, levels, 0, 1)
                                   : image.create2D(width, height, format, levels, 0, 1);
    if (!created) return READ_FAILED;
    int64_t part = image.getSize() / layers;
    // A 4x4 RGBA8 layer with three levels takes 64 + 16 + 4 = 84 bytes. From min_mip 1 on, skip is
    // 64 and part 20, so tail is 0. The max keeps the seek from going backwards.
    int64_t tail = std::max<int64_t>(0, full - part - skip);
    for (int layer = 0; layer < layers; layer++) {
        unsigned char *dst = image.data + layer * part;
        // Each round starts at a layer's first byte and must end at the next one's, so the three
        // steps belong together. On failure the partly filled pixels are dropped.
        if (!file.seekCur(skip) || file.read(dst, 1, static_cast<size_t>(part)) != static_cast<size_t>(part) ||
            !file.seekCur(tail)) {
            ImageFileCheck::dropPixels(image);
            return READ_SHORT;
        }
    }
    Orvanel::DDSElements::toNative(file, image.data, static_cast<size_t>(image.getSize()), format);
    rearrange(image, header, dx10);
    return READ_OK;
}

}  // namespace

int ImageLoaderDDS::load(File &file, Image &image, const char *name, int min_mip) {
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderDDS::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    Header header;
    HeaderDX10 dx10;
    int format;
    ReadResult result = read_header(file, header, dx10, format) ? READ_OK : file.isError() ? READ_SHORT : READ_FAILED;
    // Only a checked header's count (1..32) is looked at.
    int count = result == READ_OK ? static_cast<int>(header.mipmaps) : 1;
    int max_mip = std::max(count - 1, 0);
    // A negative level is taken as 0, which reads the whole chain.
    min_mip = std::max(min_mip, 0);
    if (result == READ_OK && isCubeFile(header, dx10)) {
        Log::error(
            "ImageLoaderDDS::load(): can't load \"%s\". skip mipmaps is not supported yet for 3d, volume or "
            "cube textures\n",
            name);
        result = READ_FAILED;
    } else if (result == READ_OK && min_mip >= count) {
        Log::error(
            "ImageLoaderDDS::load(): can't load mipmaps in \"%s\" file. invalid arguments min_mip=%d "
            "max_mip=%d, but max mip is %u\n",
            name, min_mip, max_mip, static_cast<unsigned>(count - 1));
        result = READ_FAILED;
    }
    // From min_mip to the last level: 10 levels with min_mip 3 leave 7.
    int levels = max_mip - min_mip + 1;
    if (result == READ_OK && Image::isPackedFormat(format)) {
        // Closed here because the packed path starts over through load, which opens the file by
        // name.
        file.close();
        return loadPackedLevels(file, image, name, min_mip, levels);
    }
    if (result == READ_OK) result = readLevels(file, image, header, dx10, format, min_mip, levels);
    file.close();
    // READ_FAILED adds no line here, unlike in the whole load.
    if (result == READ_SHORT) Log::error("ImageLoaderDDS::load(): unexpected end of \"%s\" file\n", name);
    if (result == READ_SHORT) Log::error("ImageLoaderDDS::load(): can't load \"%s\" file\n", name);
    return result == READ_OK ? 1 : 0;
}
