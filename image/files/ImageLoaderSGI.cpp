// A 512-byte header, then planes of scanlines: verbatim at fixed offsets,
// or run-length coded through a table of scanline offsets and lengths.
#include "image/files/ImageLoaderSGI.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::Log;
using Orvanel::Stream;

namespace {

constexpr int SGI_MAGIC = 474;
constexpr int HEADER_SIZE = 512;

struct Header {
    int magic = 0;
    int storage = 0;
    int bytes = 0;
    int width = 0;
    int height = 0;
    int channels = 0;
    int colormap = 0;
};

// Fields up to the colour map id; the rest of the 512 bytes is not needed.
Header readHeader(File &file) {
    Header header;
    header.magic = static_cast<int16_t>(file.readShort());
    header.storage = file.readUChar();
    header.bytes = file.readUChar();
    file.readUShort();  // dimension
    header.width = file.readUShort();
    header.height = file.readUShort();
    header.channels = file.readUShort();
    char unused[92];  // minimum, maximum, dummy and the image name
    file.read(unused, 1, sizeof(unused));
    header.colormap = file.readInt();
    return header;
}

class Reader {
public:
    Reader(File &file, Image &image, const Header &header, const char *name)
        : file(file), image(image), header(header), name(name) {}

    int verbatim();
    int runLength();

private:
    // Sample x of file scanline y (counted from the bottom) of channel z.
    int64_t sampleIndex(int x, int y, int z) const {
        return (int64_t(header.height - 1 - y) * header.width + x) * header.channels + z;
    }
    int unexpectedEnd() {
        Log::error("ImageLoaderSGI::load(): unexpected end of \"%s\" file\n", name);
        ImageFileCheck::dropPixels(image);
        return 0;
    }
    bool decodeRow(const uint8_t *packed, int64_t length, int y, int z);

    File &file;
    Image &image;
    const Header &header;
    const char *name;
};

int Reader::verbatim() {
    int size = header.bytes;
    std::vector<uint8_t> row(size_t(header.width) * size);
    uint8_t *data = image.getMipData(0);
    for (int z = 0; z < header.channels; z++) {
        for (int y = 0; y < header.height; y++) {
            int64_t offset = HEADER_SIZE + (int64_t(z) * header.height + y) * header.width * size;
            if (file.tell() != offset) file.seekSet(offset);
            if (file.read(row.data(), 1, row.size()) != row.size()) return unexpectedEnd();
            if (size == 1) {
                for (int x = 0; x < header.width; x++) data[sampleIndex(x, y, z)] = row[x];
            } else {
                for (int x = 0; x < header.width; x++) {
                    uint8_t *out = data + sampleIndex(x, y, z) * 2;
                    out[0] = row[x * 2 + 1];
                    out[1] = row[x * 2];
                }
            }
        }
    }
    return 1;
}

// c > 128 copies the next c - 128 bytes, 1..128 repeats the next byte c
// times, 0 ends the scanline (the rest of it is 0). Samples past the width
// are dropped; a packet that needs more than the scanline's bytes is the
// unexpected end.
bool Reader::decodeRow(const uint8_t *packed, int64_t length, int y, int z) {
    uint8_t *data = image.getMipData(0);
    int64_t at = 0;
    int x = 0;
    while (x < header.width) {
        if (at >= length) return false;
        int c = packed[at++];
        if (c == 0) break;
        if (c > 128) {
            int count = c - 128;
            if (at + count > length) return false;
            for (int i = 0; i < count && x < header.width; i++) data[sampleIndex(x++, y, z)] = packed[at + i];
            at += count;
        } else {
            if (at >= length) return false;
            uint8_t value = packed[at++];
            for (int i = 0; i < c && x < header.width; i++) data[sampleIndex(x++, y, z)] = value;
        }
    }
    for (; x < header.width; x++) data[sampleIndex(x, y, z)] = 0;
    return true;
}

int Reader::runLength() {
    size_t entries = size_t(header.channels) * header.height;
    std::vector<int32_t> offsets(entries), lengths(entries);
    file.seekSet(HEADER_SIZE);
    for (int32_t &offset : offsets) offset = file.readInt();
    for (int32_t &length : lengths) length = file.readInt();
    if (file.isError()) return unexpectedEnd();
    int64_t limit = int64_t(2) * header.width;
    std::vector<uint8_t> packed(static_cast<size_t>(limit));
    // Every entry is checked, in scanline order, before any is decoded.
    for (int y = 0; y < header.height; y++) {
        for (int z = 0; z < header.channels; z++) {
            size_t entry = size_t(z) * header.height + y;
            int32_t offset = offsets[entry], length = lengths[entry];
            if (offset < 0 || length < 0 || length > limit) {
                Log::error("ImageLoaderSGI::load(): invalid pixel data (length: %d, offset: %d) in \"%s\" file\n",
                           length, offset, name);
                image.clear();
                return 0;
            }
        }
    }
    // Plane by plane, the order writers store the scanlines in, so that
    // most need no seek, which would drop the stream's buffer.
    for (int z = 0; z < header.channels; z++) {
        for (int y = 0; y < header.height; y++) {
            size_t entry = size_t(z) * header.height + y;
            int32_t offset = offsets[entry], length = lengths[entry];
            if (file.tell() != offset) file.seekSet(offset);
            if (file.read(packed.data(), 1, size_t(length)) != size_t(length) ||
                !decodeRow(packed.data(), length, y, z))
                return unexpectedEnd();
        }
    }
    return 1;
}

}  // namespace

int ImageLoaderSGI::load(Image &image, const char *name) {
    File file;
    file.setByteOrder(Stream::STREAM_MSB);
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderSGI::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    Header header = readHeader(file);
    if (header.magic != SGI_MAGIC) {
        Log::error("ImageLoaderSGI::load(): wrong magic %d in \"%s\" file\n", header.magic, name);
        return 0;
    }
    if (file.isError()) {
        Log::error("ImageLoaderSGI::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    if (header.colormap != 0) {
        Log::error("ImageLoaderSGI::load(): unsupported colormap %d in \"%s\" file\n", header.colormap, name);
        return 0;
    }
    if ((header.bytes == 1 || header.bytes == 2) && (header.channels < 1 || header.channels > 4)) {
        Log::error("ImageLoaderSGI::load(): unsupported number of channels %d in \"%s\" file\n", header.channels,
                   name);
        return 0;
    }
    if (header.bytes != 1 && header.bytes != 2) {
        Log::error("ImageLoaderSGI::load(): unsupported depth %d in \"%s\" file\n", header.bytes, name);
        return 0;
    }
    // Refused before the block is allocated for nothing.
    if (header.storage == 1 && header.bytes != 1) {
        Log::error("ImageLoaderSGI::load(): unsupported compression depth %d in \"%s\" file\n", header.bytes, name);
        return 0;
    }
    int format = (header.bytes == 1 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_R16) + header.channels - 1;
    int64_t capacity = ImageFileCheck::fileCapacity(file.getSize());
    if (!ImageFileCheck::size("ImageLoaderSGI::load()", header.width, header.height, 1, format, capacity, name))
        return 0;
    image.create2D(header.width, header.height, format, 1, 0, 1);
    if (!image.isLoaded()) return 0;
    Reader reader(file, image, header, name);
    return header.storage == 1 ? reader.runLength() : reader.verbatim();
}
