// TGA files: an 18-byte little-endian header, the ID field, an optional
// colour map, then raw or run-length pixels stored blue, green, red (alpha)
// and bottom-up unless descriptor bit 5 says top-down.
#include "image/files/ImageLoaderTGA.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::Log;

namespace {

// Reads TGA files into 2D images and writes level 0 of an image back uncompressed. info and load
// share openHeader, where read_header checks the fields and takes the format from readTable. load
// then compares the claimed size with the bytes left, skips the ID field and hands over to
// readMapped or readDirect, which both draw on readPixels. Reading is sequential, so ID, map and
// pixels must be consumed in that order. True-colour channels are exchanged and bottom-up rows
// flipped once all pixels are in. save settles format and header values through writeTable before
// it creates the file.
enum {
    TYPE_MAPPED = 1,
    TYPE_TRUE_COLOUR = 2,
    TYPE_GREY = 3,
    TYPE_RLE = 8,  // added to the three raw types
    DESCRIPTOR_TOP_DOWN = 0x20,
};

// Reader: which header field decides the format, per image type family.
struct ReadRow {
    int image_type;  // raw type; its run-length twin is +8
    int bits;        // colour-map entry size for mapped files, else pixel depth
    int format;
};

// A pair missing here is refused by read_header: a 15-bit map entry is rejected while a 15-bit
// true-colour pixel is accepted. Each pair occurs once, so the order of the rows does not matter.
const ReadRow readTable[] = {
    {TYPE_MAPPED, 16, Image::IMAGE_FORMAT_RGB8},       {TYPE_MAPPED, 24, Image::IMAGE_FORMAT_RGB8},
    {TYPE_MAPPED, 32, Image::IMAGE_FORMAT_RGBA8},      {TYPE_TRUE_COLOUR, 15, Image::IMAGE_FORMAT_RGB8},
    {TYPE_TRUE_COLOUR, 16, Image::IMAGE_FORMAT_RGB8},  {TYPE_TRUE_COLOUR, 24, Image::IMAGE_FORMAT_RGB8},
    {TYPE_TRUE_COLOUR, 32, Image::IMAGE_FORMAT_RGBA8}, {TYPE_GREY, 8, Image::IMAGE_FORMAT_R8},
    {TYPE_GREY, 16, Image::IMAGE_FORMAT_RG8},
};

// Writer: one row per format it stores.
struct WriteRow {
    int format;
    int image_type;
    int pixel_size;
    // 0x20 is DESCRIPTOR_TOP_DOWN; 0x28 adds the count of 8 alpha bits in the low bits.
    int descriptor;
    bool swap_red_blue;
};

// pixel_size must equal the format's bytes per pixel times 8, since save writes whole image
// pixels. Each type and size used here also stands in readTable, so load can take the file back.
const WriteRow writeTable[] = {
    {Image::IMAGE_FORMAT_R8, TYPE_GREY, 8, 0x20, false},
    {Image::IMAGE_FORMAT_RG8, TYPE_GREY, 16, 0x20, false},
    {Image::IMAGE_FORMAT_RGB8, TYPE_TRUE_COLOUR, 24, 0x20, true},
    {Image::IMAGE_FORMAT_RGBA8, TYPE_TRUE_COLOUR, 32, 0x28, true},
};

// Pixels the writer converts at a time: its scratch never holds the image.
constexpr size_t WRITE_CHUNK_PIXELS = 1 << 18;
constexpr int MAX_SIDE = 0xFFFF;
// A run-length packet covers at most this many pixels.
constexpr int64_t MAX_PACKET_PIXELS = 128;

// Repeats the top three bits at the bottom to reach the full range: 31 gives 248 | 7 = 255, 16
// gives 128 | 4 = 132, 0 stays 0.
int widen5(int v) { return (v << 3) | (v >> 2); }

int64_t tgaBytesLeft(File &file) { return std::max<int64_t>(0, file.getSize() - file.tell()); }

// The colour map as pixels of the image's format (red, green, blue, alpha).
void expandMap(const unsigned char *entries, unsigned char *palette, int count, int entry_bits) {
    for (int i = 0; i < count; i++) {
        // Must match the pixel size of the format readTable gives for this entry size: 4 bytes
        // with alpha, else 3.
        unsigned char *out = palette + i * (entry_bits == 32 ? 4 : 3);
        if (entry_bits == 16) {
            // Red is in bits 10 to 14, green in 5 to 9, blue in 0 to 4, and bit 15 is ignored:
            // 0x7C00 gives 255, 0, 0.
            int w = entries[i * 2] | (entries[i * 2 + 1] << 8);
            out[0] = static_cast<unsigned char>(widen5((w >> 10) & 31));
            out[1] = static_cast<unsigned char>(widen5((w >> 5) & 31));
            out[2] = static_cast<unsigned char>(widen5(w & 31));
            continue;
        }
        const unsigned char *in = entries + i * (entry_bits / 8);
        // Entries are stored blue first. They are turned round here, which is why load must not
        // exchange the channels of mapped images again.
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
        if (entry_bits == 32) out[3] = in[3];
    }
}

// Colour map, then one index byte per pixel; indices past the map give
// all-zero pixels.
bool readMapped(File &file, const ImageLoaderTGA::Header &header, Image &image, bool rle) {
    const int entry_bits = header.colormap_size;
    const size_t pixel = static_cast<size_t>(image.getPixelSize());
    const size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight();
    const size_t length = static_cast<size_t>(header.colormap_length);
    const size_t entryBytes = length * static_cast<size_t>(entry_bits / 8);
    // Entries, their expanded pixels and the indices in one block.
    const size_t total = entryBytes + length * pixel + count;
    // For 256 entries of 24 bits and 100 pixels this is 768 entry bytes, 768 palette bytes and 100
    // indices, 1636 in all.
    auto *block = static_cast<unsigned char *>(::operator new(total, std::nothrow));
    if (!block) {
        Log::error("ImageLoaderTGA::load(): could not allocate %lld bytes\n", static_cast<long long>(total));
        return false;
    }
    unsigned char *palette = block + entryBytes;
    unsigned char *indices = palette + length * pixel;
    bool ok = file.read(block, 1, entryBytes) == entryBytes;
    if (ok) {
        expandMap(block, palette, header.colormap_length, entry_bits);
        ok = ImageLoaderTGA::readPixels(file, indices, count, 1, rle);
    }
    for (size_t i = 0; ok && i < count; i++) {
        unsigned char *out = image.data + i * pixel;
        // The map can be shorter than the range of a byte: with 16 entries, index 20 would
        // otherwise read beyond the palette.
        if (indices[i] < length)
            memcpy(out, palette + indices[i] * pixel, pixel);
        else
            memset(out, 0, pixel);
    }
    ::operator delete(block);
    return ok;
}

// True colour and grey straight into the block; 15/16-bit pixels are read
// into its tail and widened forwards, each word read before its 3 bytes
// reach it, so no scratch is needed.
bool readDirect(File &file, const ImageLoaderTGA::Header &header, Image &image, bool rle) {
    size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight();
    bool packed16 = (header.image_type & ~TYPE_RLE) == TYPE_TRUE_COLOUR && header.pixel_size <= 16;
    if (!packed16) return ImageLoaderTGA::readPixels(file, image.data, count, header.pixel_size / 8, rle);
    // The image has 3 * count bytes and the words need 2 * count, so they fill exactly its last
    // two thirds. With 4 pixels the words lie at bytes 4 to 11; the last one is read from 10 and
    // 11 and its pixel written to 9 to 11.
    unsigned char *words = image.data + count;
    if (!ImageLoaderTGA::readPixels(file, words, count, 2, rle)) return false;
    ImageLoaderTGA::expandRGB555(words, image.data, count);
    return true;
}

// The first steps of info and load: open, then the checked header; 0
// after the function's message.
int openHeader(File &file, const char *name, const char *function, ImageLoaderTGA::Header &header, int &format) {
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderTGA::%s(): can't open \"%s\" file\n", function, name);
        return 0;
    }
    if (ImageLoaderTGA::read_header(file, header, format)) return 1;
    // read_header has already reported a bad field but is silent when the file ends, so this
    // message covers just that case.
    if (file.isError()) Log::error("ImageLoaderTGA::%s(): unexpected end of \"%s\" file\n", function, name);
    return 0;
}

}  // namespace

int ImageLoaderTGA::read_header(File &file, Header &header, int &format) {
    format = -1;
    header.id_length = file.readUChar();
    header.colormap_type = file.readUChar();
    header.image_type = file.readUChar();
    header.colormap_index = file.readUShort();
    header.colormap_length = file.readUShort();
    header.colormap_size = file.readUChar();
    header.x_origin = file.readUShort();
    header.y_origin = file.readUShort();
    header.width = file.readUShort();
    header.height = file.readUShort();
    header.pixel_size = file.readUChar();
    header.descriptor = file.readUChar();
    // Tested before any field is judged, so that a short file is reported as ended and not as an
    // unsupported type.
    if (file.isError()) return 0;
    const char *name = file.getName();
    // Clearing the run-length bit turns 9, 10 and 11 into 1, 2 and 3. Type 0 or 4 falls outside
    // the range and is refused.
    int raw_type = header.image_type & ~TYPE_RLE;
    if (raw_type < TYPE_MAPPED || raw_type > TYPE_GREY) {
        Log::error("ImageLoaderTGA::read_header(): unsupported type %d in \"%s\" file\n", header.image_type, name);
        return 0;
    }
    // The colours of a mapped file come from its map, so the entry size selects the format and
    // pixel_size is just the width of an index.
    int bits = raw_type == TYPE_MAPPED ? header.colormap_size : header.pixel_size;
    for (const ReadRow &row : readTable)
        if (row.image_type == raw_type && row.bits == bits) format = row.format;
    if (format < 0) {
        if (raw_type == TYPE_MAPPED)
            Log::error("ImageLoaderTGA::read_header(): unsupported colormap size %d in \"%s\" file\n", bits, name);
        else
            Log::error("ImageLoaderTGA::read_header(): unsupported pixel size %d in \"%s\" file\n", bits, name);
        return 0;
    }
    // Indices are read as single bytes: any other depth would be misread.
    if (raw_type == TYPE_MAPPED && header.pixel_size != 8) {
        Log::error("ImageLoaderTGA::read_header(): unsupported pixel size %d in \"%s\" file\n", header.pixel_size,
                   name);
        // The table has already found a format; it is taken back so that a refusal leaves -1.
        format = -1;
        return 0;
    }
    if (header.width == 0 || header.height == 0) {
        Log::error("ImageLoaderTGA::read_header(): bad size %dx%d in \"%s\" file\n", header.width, header.height, name);
        format = -1;
        return 0;
    }
    return 1;
}

bool ImageLoaderTGA::readPixels(File &file, unsigned char *dst, size_t count, int bytes_per_pixel, bool rle) {
    const size_t bpp = static_cast<size_t>(bytes_per_pixel);
    if (!rle) return file.read(dst, bpp, count) == count;
    size_t done = 0;
    while (done < count) {
        unsigned char packet;
        if (file.read(&packet, 1, 1) != 1) return false;
        // The low seven bits hold the length minus one: 0x83 repeats one pixel 4 times, 0x02 is
        // followed by 3 separate pixels. The clipping keeps the last packet from writing past dst.
        size_t run = std::min<size_t>((packet & 0x7F) + 1, count - done);
        unsigned char *out = dst + done * bpp;
        if (packet & 0x80) {
            if (file.read(out, bpp, 1) != 1) return false;
            for (size_t i = 1; i < run; i++) memcpy(out + i * bpp, out, bpp);
        } else if (file.read(out, bpp, run) != run) {
            return false;
        }
        done += run;
    }
    return true;
}

// Runs forwards because readDirect passes overlapping buffers; a backward loop would overwrite
// words not yet read. Blue is written first, as 24-bit files have it, so load can treat all
// true-colour files alike.
void ImageLoaderTGA::expandRGB555(const unsigned char *src, unsigned char *dst, size_t count) {
    for (size_t i = 0; i < count; i++) {
        int w = src[i * 2] | (src[i * 2 + 1] << 8);
        dst[i * 3 + 0] = static_cast<unsigned char>(widen5(w & 31));
        dst[i * 3 + 1] = static_cast<unsigned char>(widen5((w >> 5) & 31));
        dst[i * 3 + 2] = static_cast<unsigned char>(widen5((w >> 10) & 31));
    }
}

int ImageLoaderTGA::info(Image &image, const char *name) {
    File file;
    Header header;
    int format;
    if (!openHeader(file, name, "info", header, format)) return 0;
    return image.create2D(header.width, header.height, format, 1, 0, 0);
}

int ImageLoaderTGA::load(Image &image, const char *name) {
    File file;
    Header header;
    int format;
    if (!openHeader(file, name, "load", header, format)) return 0;
    int raw_type = header.image_type & ~TYPE_RLE;
    bool rle = (header.image_type & TYPE_RLE) != 0;
    int64_t pixels = int64_t(header.width) * header.height;
    int64_t map = raw_type == TYPE_MAPPED ? int64_t(header.colormap_length) * (header.colormap_size / 8) : 0;
    // Rounded up, so that 15-bit pixels count as 2 bytes. A mapped pixel is one index byte.
    int64_t bpp = raw_type == TYPE_MAPPED ? 1 : (header.pixel_size + 7) / 8;
    // The fewest bytes that can hold the pixels: a file claiming more pixels
    // than its bytes can give gets no block.
    int64_t least = header.id_length + map +
                    (rle ? (pixels + MAX_PACKET_PIXELS - 1) / MAX_PACKET_PIXELS * (1 + bpp) : pixels * bpp);
    // 100x100 run-length pixels of 24 bits need at least 79 packets of 4 bytes, 316 in all; raw
    // they need 30000. The file still stands right behind the header here, so the ID field has to
    // be part of the sum.
    if (least > tgaBytesLeft(file)) {
        Log::error("ImageLoaderTGA::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    if (!ImageFileCheck::size("ImageLoaderTGA::load()", header.width, header.height, format, name)) return 0;
    file.seekCur(header.id_length);
    if (!image.create2D(header.width, header.height, format, 1, 0, 1)) return 0;
    bool ok = raw_type == TYPE_MAPPED ? readMapped(file, header, image, rle) : readDirect(file, header, image, rle);
    if (!ok) {
        // readMapped can also fail for want of memory, with its own message; the file has not
        // ended then.
        if (file.isError()) Log::error("ImageLoaderTGA::load(): unexpected end of \"%s\" file\n", name);
        ImageFileCheck::dropPixels(image);
        return 0;
    }
    if (raw_type == TYPE_TRUE_COLOUR) image.swapChannels(0, 2);
    if (!(header.descriptor & DESCRIPTOR_TOP_DOWN)) image.flipY();
    return 1;
}

int ImageLoaderTGA::save(const Image &image, const char *name) {
    if (image.getType() != Image::IMAGE_2D) {
        Log::error("ImageLoaderTGA::save(): bad image type %s\n", image.getTypeName());
        return 0;
    }
    if (!image.isLoaded()) {
        Log::error("ImageLoaderTGA::save(): image is not loaded\n");
        return 0;
    }
    // The header holds 16-bit sizes: a larger side would be stored cut.
    if (image.getWidth(0) > MAX_SIDE || image.getHeight(0) > MAX_SIDE) {
        Log::error("ImageLoaderTGA::save(): bad image size %dx%d\n", image.getWidth(0), image.getHeight(0));
        return 0;
    }
    // What has no TGA form is refused before anything is created.
    const WriteRow *row = nullptr;
    for (const WriteRow &candidate : writeTable)
        if (candidate.format == image.getFormat()) row = &candidate;
    if (!row) {
        Log::error("ImageLoaderTGA::save(): can't save %s format into the \"%s\" file\n",
                   Image::getFormatNameOrUnknown(image.getFormat()), name);
        return 0;
    }
    File file;
    if (!file.openForSave(name)) {
        Log::error("ImageLoaderTGA::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    // The fields go out in the order read_header takes them. There is no ID field and no colour
    // map, so their entries are 0.
    const int bytes[] = {0, 0, row->image_type};
    for (int value : bytes) file.writeUChar(value);
    const int shorts[] = {0, 0};
    for (int value : shorts) file.writeShort(value);
    file.writeUChar(0);
    const int place[] = {0, 0, image.getWidth(0), image.getHeight(0)};
    for (int value : place) file.writeShort(value);
    file.writeUChar(row->pixel_size);
    file.writeUChar(row->descriptor);

    const size_t pixel = static_cast<size_t>(image.getPixelSize());
    const size_t count = static_cast<size_t>(image.getWidth(0)) * image.getHeight(0);
    const unsigned char *src = image.getMipData(0);
    if (!row->swap_red_blue) {
        file.write(src, pixel, count);
    } else {
        // The image is const, so red and blue are exchanged in a copy. It takes at most 262144
        // pixels, 1 MiB for RGBA8, and less for a smaller image.
        size_t chunk = std::min(count, WRITE_CHUNK_PIXELS);
        auto *scratch = static_cast<unsigned char *>(::operator new(chunk *pixel, std::nothrow));
        if (!scratch) {
            Log::error("ImageLoaderTGA::save(): could not allocate %lld bytes\n",
                       static_cast<long long>(chunk * pixel));
            return 0;
        }
        // 600000 pixels go out as 262144, 262144 and 75712. A write error ends the loop early, and
        // commit below still decides the result.
        for (size_t done = 0; done < count && !file.isError(); done += chunk) {
            size_t n = std::min(chunk, count - done);
            memcpy(scratch, src + done * pixel, n * pixel);
            for (size_t i = 0; i < n; i++) std::swap(scratch[i * pixel], scratch[i * pixel + 2]);
            file.write(scratch, pixel, n);
        }
        ::operator delete(scratch);
    }
    const bool ok = file.commit();
    if (!ok) Log::error("ImageLoaderTGA::save(): can't save \"%s\" file\n", name);
    return ok ? 1 : 0;
}
