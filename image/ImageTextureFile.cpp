// The native "texture" file: a 48-byte header repeating the record's shape,
// then the block as it lies in memory or one packed chunk per level, face
// and layer (layer, face, mip order), each behind its int64 length.
#include <algorithm>

#include "core/Compression.h"
#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/ImageChunkScratch.h"
#include "image/ImageReadLimit.h"

using Orvanel::File;
using Orvanel::ImageChunkScratch;
using Orvanel::ImageReadLimit;
using Orvanel::Log;

namespace {

constexpr int TEXTURE_MAGIC = 0x30317874;  // "tx10"
constexpr int MAX_MIPMAPS = 32;
// Most bytes one packed byte can give: zlib's deflate tops out just above
// 1032:1; an LZ4 byte gives at most 255 plus a few per block.
constexpr int64_t ZLIB_RATIO = 1032;
constexpr int64_t LZ4_RATIO = 255;
constexpr int64_t LZ4_CHUNK_EXTRA = 16;
constexpr int64_t CHUNK_LENGTH_SIZE = 8;

bool isZlib(int compression) {
    return compression == Image::IMAGE_FILE_COMPRESSION_ZLC_LOW || compression == Image::IMAGE_FILE_COMPRESSION_ZLC_HIGH;
}

bool isHighQuality(int compression) {
    return compression == Image::IMAGE_FILE_COMPRESSION_ZLC_HIGH ||
           compression == Image::IMAGE_FILE_COMPRESSION_LZ4_HIGH;
}

// Packs one level into the thread's scratch buffer; false when the buffer
// can't be had or the packer fails.
bool packLevel(int compression, const unsigned char *level, size_t size, const unsigned char **packed,
               size_t *packedSize) {
    size_t bound = isZlib(compression) ? Orvanel::zlibCompressBound(size) : Orvanel::lz4CompressBound(size);
    unsigned char *scratch = ImageChunkScratch::reserve(bound);
    if (!scratch) return false;
    *packed = scratch;
    *packedSize = bound;
    if (isZlib(compression)) return Orvanel::zlibCompress(scratch, packedSize, level, size, isHighQuality(compression));
    // LZ4 answers false for a level it stored raw; only no bytes at all fail.
    Orvanel::lz4Compress(scratch, packedSize, level, size, isHighQuality(compression));
    return *packedSize != 0 || size == 0;
}

bool unpackLevel(int compression, unsigned char *level, size_t size, const unsigned char *packed, size_t packedSize) {
    if (isZlib(compression)) return Orvanel::zlibDecompress(level, size, packed, packedSize);
    return Orvanel::lz4Decompress(level, size, packed, packedSize);
}

// Bytes between the read position and the end of the file.
int64_t bytesLeft(File &file) {
    return std::max<int64_t>(0, file.getSize() - file.tell());
}

}  // namespace

int Image::save_file(const char *name) const {
    // An unknown packing would write empty chunks that no reader can use.
    if (static_cast<unsigned>(file_compression) >= NUM_IMAGE_FILE_COMPRESSIONS) {
        Log::error("Image::save_file(): unknown file compression %d\n", file_compression);
        return 0;
    }
    // Also a format the file can't name: its block has no layout to write.
    if (!data || static_cast<unsigned>(format) >= NUM_IMAGE_FORMATS) {
        Log::error("Image::save_file(): image is not loaded\n");
        return 0;
    }
    File file;
    if (!file.openForSave(name)) {
        Log::error("Image::save_file(): can't create \"%s\" file\n", name);
        return 0;
    }
    const int header[] = {TEXTURE_MAGIC, type,      format,     width,      height,     depth,
                          mipmaps,       layers,    faces,      reserved_a, reserved_b, file_compression};
    for (int value : header) file.writeInt(value);

    bool ok = true;
    if (file_compression == IMAGE_FILE_COMPRESSION_DISABLE) {
        size_t size = static_cast<size_t>(getSize());
        if (size) ok = file.write(data, 1, size) == size;
    } else {
        for (int layer = 0; ok && layer < layers; layer++) {
            for (int face = 0; ok && face < faces; face++) {
                for (int mip = 0; ok && mip < mipmaps; mip++) {
                    const unsigned char *packed;
                    size_t packedSize;
                    ok = packLevel(file_compression, data + getFaceOffset(face, layer, mip),
                                   static_cast<size_t>(getSize(mip)), &packed, &packedSize) &&
                         file.writeLong(static_cast<int64_t>(packedSize)) &&
                         (packedSize == 0 || file.write(packed, 1, packedSize) == packedSize);
                }
            }
        }
    }
    ok = ok && file.commit();
    if (!ok) {
        Log::error("Image::save_file(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

// The eleven header ints after the magic, checked before anything is sized
// from them: a file may contradict itself or claim more than it can hold.
int Image::read_header(File &file, const char *function) {
    int *fields[] = {&type,   &format, &width,      &height,     &depth,
                     &mipmaps, &layers, &faces, &reserved_a, &reserved_b, &file_compression};
    for (int *field : fields) *field = file.readInt();
    if (file.isError()) {
        Log::error("Image::%s(): can't read \"%s\" file\n", function, file.getName());
        return 0;
    }
    bool valid = static_cast<unsigned>(type) < NUM_IMAGE_TYPES && static_cast<unsigned>(format) < NUM_IMAGE_FORMATS &&
                 mipmaps >= 1 && mipmaps <= MAX_MIPMAPS && layers >= 1 && (isArrayType() || layers == 1) &&
                 faces == (isCubeType() ? 6 : 1) &&
                 static_cast<unsigned>(file_compression) < NUM_IMAGE_FILE_COMPRESSIONS;
    if (valid) {
        int64_t left = bytesLeft(file);
        int64_t capacity = left;
        int64_t chunks = static_cast<int64_t>(layers) * faces * mipmaps;
        if (isZlib(file_compression)) {
            capacity = ImageReadLimit::capacity(left, ZLIB_RATIO);
        } else if (file_compression != IMAGE_FILE_COMPRESSION_DISABLE) {
            capacity = ImageReadLimit::capacity(left, LZ4_RATIO, LZ4_CHUNK_EXTRA * chunks);
        }
        // Every chunk brings its 8-byte length: a file too short for those
        // can't hold the levels whatever they pack to.
        if (file_compression != IMAGE_FILE_COMPRESSION_DISABLE && left / CHUNK_LENGTH_SIZE < chunks) capacity = -1;
        valid = ImageReadLimit::allows(getCheckedSize(), capacity);
    }
    if (!valid) {
        Log::error("Image::%s(): bad header in \"%s\" file\n", function, file.getName());
        return 0;
    }
    return 1;
}

int Image::info_stream(const char *name) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Image::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    clear();
    int magic = file.readInt();
    if (magic != TEXTURE_MAGIC) {
        Log::error("Image::info_stream(): wrong first magic 0x%x in \"%s\" file\n", magic, name);
        return 0;
    }
    if (!read_header(file, "info_stream")) {
        clear();
        return 0;
    }
    return 1;
}

// Levels below min_mip are skipped: raw files by the sizes the header gives,
// chunked files by each chunk's length. Any failure leaves the cleared image,
// so no unread byte is ever visible.
int Image::load_file(const char *name, int min_mip) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Image::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    clear();
    int magic = file.readInt();
    if (magic != TEXTURE_MAGIC) {
        Log::error("Image::load_file(): wrong first magic 0x%x in \"%s\" file\n", magic, name);
        return 0;
    }
    if (!read_header(file, "load_file")) {
        clear();
        return 0;
    }
    // The stored shape sizes the skipped levels; this image gets the kept ones.
    Image stored;
    stored.type = type, stored.format = format, stored.width = width, stored.height = height;
    stored.depth = depth, stored.mipmaps = mipmaps, stored.layers = layers, stored.faces = faces;
    int first = std::clamp(min_mip, 0, mipmaps - 1);
    width = std::max(1, width >> first);
    height = std::max(1, height >> first);
    depth = std::max(1, depth >> first);
    mipmaps -= first;
    if (!alloc_data(1, 0)) return 0;

    enum { LOADED, SHORT, BAD } result = LOADED;
    // A raw file read whole needs no walk over its levels.
    bool whole = file_compression == IMAGE_FILE_COMPRESSION_DISABLE && first == 0;
    if (whole) {
        size_t size = static_cast<size_t>(getSize());
        if (file.read(data, 1, size) != size) result = SHORT;
    }
    for (int layer = 0; !whole && result == LOADED && layer < layers; layer++) {
        for (int face = 0; result == LOADED && face < faces; face++) {
            for (int mip = 0; result == LOADED && mip < stored.mipmaps; mip++) {
                int64_t length = stored.getSize(mip);
                if (file_compression != IMAGE_FILE_COMPRESSION_DISABLE) {
                    length = file.readLong();
                    if (file.isError()) result = SHORT;
                    else if (length < 0) result = BAD;
                    else if (length > bytesLeft(file)) result = SHORT;
                    if (result != LOADED) break;
                }
                if (mip < first) {
                    if (!file.seekCur(length)) result = SHORT;
                    continue;
                }
                // The cube-array offset holds for every type: face is 0 where faces is 1.
                unsigned char *level = data + getFaceOffset(face, layer, mip - first);
                size_t size = static_cast<size_t>(getSize(mip - first));
                if (file_compression == IMAGE_FILE_COMPRESSION_DISABLE) {
                    if (file.read(level, 1, size) != size) result = SHORT;
                    continue;
                }
                unsigned char *scratch = ImageChunkScratch::reserve(static_cast<size_t>(length));
                if (!scratch) {
                    clear();
                    return 0;
                }
                if (length && file.read(scratch, 1, static_cast<size_t>(length)) != static_cast<size_t>(length))
                    result = SHORT;
                else if (!unpackLevel(file_compression, level, size, scratch, static_cast<size_t>(length)))
                    result = SHORT;
            }
        }
    }
    if (result != LOADED) {
        if (result == BAD)
            Log::error("Image::load_file(): bad header in \"%s\" file\n", name);
        else
            Log::error("Image::load_file(): can't read \"%s\" file\n", name);
        clear();
        return 0;
    }
    return 1;
}
