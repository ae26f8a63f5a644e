// The whole file is read into a Blob and checked before the library sees it:
// magic, version, the multipart flag, and then the header's data window and
// channels and the offset table's blocks, so the library never allocates for
// a refused image nor reads past the file.
#include "image/files/ImageLoaderExr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/Blob.h"
#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/files/ExrBlockTable.h"
#include "image/files/ExrLibrary.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::Blob;
using Orvanel::ExrBlockTable;
using Orvanel::ExrLibrary;
using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::Log;

namespace {

constexpr uint8_t MAGIC[4] = {0x76, 0x2F, 0x31, 0x01};
constexpr int VERSION = 2;
constexpr uint8_t FLAG_TILED = 0x02;
constexpr uint8_t FLAG_MULTIPART = 0x10;
constexpr int MAX_CHANNELS = 4;

// Writer channels by channel count: the EXR channel and its image channel.
struct WriterChannel {
    const char *name;
    int source;
};
const WriterChannel writerChannels[MAX_CHANNELS][MAX_CHANNELS] = {
    {{"A", 0}},
    {{"G", 1}, {"R", 0}},
    {{"B", 2}, {"G", 1}, {"R", 0}},
    {{"A", 3}, {"B", 2}, {"G", 1}, {"R", 0}},
};

int formatOf(int pixelType, int channels) {
    switch (pixelType) {
    case TINYEXR_PIXELTYPE_HALF: return Image::IMAGE_FORMAT_R16F + channels - 1;
    case TINYEXR_PIXELTYPE_FLOAT: return Image::IMAGE_FORMAT_R32F + channels - 1;
    case TINYEXR_PIXELTYPE_UINT: return Image::IMAGE_FORMAT_R16 + channels - 1;
    default: return -1;
    }
}

// Named R, G, B, A channels go to 0..3; any other name, or a name whose
// index the image doesn't have, keeps the file's order for every channel.
void channelMap(const EXRHeader &header, int map[MAX_CHANNELS]) {
    int channels = header.num_channels;
    for (int j = 0; j < MAX_CHANNELS; j++) map[j] = 0;
    if (channels == 1) return;
    for (int j = 0; j < channels; j++) {
        const char *name = header.channels[j].name;
        const char *found = name[0] && !name[1] ? strchr("RGBA", name[0] & ~0x20) : nullptr;
        int index = found ? int(found - "RGBA") : -1;
        if (index < 0 || index >= channels) {
            for (int i = 0; i < MAX_CHANNELS; i++) map[i] = i;
            return;
        }
        map[j] = index;
    }
}

// Unsigned-int planes hold 32-bit values: saturated into the image's 16 bits.
void loadChannels(const EXRImage &exr, int pixelType, const int map[MAX_CHANNELS], Image &image) {
    int channels = exr.num_channels;
    int64_t pixels = int64_t(exr.width) * exr.height;
    unsigned char *level = image.getMipData(0);
    for (int j = 0; j < channels; j++) {
        const unsigned char *plane = exr.images[j];
        for (int64_t i = 0; i < pixels; i++) {
            int64_t element = i * channels + map[j];
            if (pixelType == TINYEXR_PIXELTYPE_FLOAT) {
                memcpy(level + element * 4, plane + i * 4, 4);
            } else if (pixelType == TINYEXR_PIXELTYPE_HALF) {
                memcpy(level + element * 2, plane + i * 2, 2);
            } else {
                uint32_t wide;
                memcpy(&wide, plane + i * 4, 4);
                auto narrow = static_cast<uint16_t>(std::min<uint32_t>(wide, 65535));
                memcpy(level + element * 2, &narrow, 2);
            }
        }
    }
}

// Header and image of the library, freed together. A failed header parse
// may already hold the channel and attribute arrays it allocated, so the
// header (zeroed by InitEXRHeader, which FreeEXRHeader accepts) is always
// freed.
struct Parsed {
    const ExrLibrary &exr;
    EXRHeader header;
    EXRImage image;
    bool imageLoaded = false;
    explicit Parsed(const ExrLibrary &library) : exr(library) {
        exr.initHeader(&header);
        exr.initImage(&image);
    }
    ~Parsed() {
        if (imageLoaded) exr.freeImage(&image);
        exr.freeHeader(&header);
    }
};

// The library's error text printed in one of our messages, then freed.
void libraryError(const ExrLibrary &exr, const char *format, const char *name, const char *error) {
    Log::error(format, name, error ? error : "unknown error");
    if (error) exr.freeErrorMessage(error);
}

// The library asserts (and so aborts) on attributes it takes on trust:
// a "type" attribute that does not match what else it parsed (a scanline
// file, the one kind read here, may name no other type) and a "tiles"
// attribute that is not 9 bytes in a file flagged deep. A header that
// can't be walked is left to the library's own parse error.
constexpr size_t TILES_SIZE = 9;

bool attributesFit(const unsigned char *data, size_t size) {
    size_t p = 8;
    auto text = [&](std::string &out) {
        const void *end = p < size ? memchr(data + p, 0, size - p) : nullptr;
        if (!end) return false;
        out.assign(reinterpret_cast<const char *>(data + p));
        p = size_t(static_cast<const unsigned char *>(end) - data) + 1;
        return true;
    };
    std::string attribute, type;
    while (text(attribute) && !attribute.empty() && text(type) && p + 4 <= size) {
        int32_t length;
        memcpy(&length, data + p, 4);
        p += 4;
        if (length < 0 || size_t(length) > size - p) return true;
        if (attribute == "type") {
            std::string value(reinterpret_cast<const char *>(data + p), strnlen(reinterpret_cast<const char *>(data + p), size_t(length)));
            if (value != "scanlineimage") return false;
        } else if (attribute == "tiles" && size_t(length) != TILES_SIZE) {
            return false;
        }
        p += size_t(length);
    }
    return true;
}

int checkHeader(const EXRHeader &header, const char *name) {
    if (header.tiled) {
        Log::error("ImageLoaderExr::load(): not-supported tiled EXR file: %s\n", name);
        return -1;
    }
    int channels = header.num_channels;
    if (channels < 1 || channels > MAX_CHANNELS) {
        Log::error("ImageLoaderExr::load(): not-supported EXR file, invalid channel count (%d): %s\n", channels, name);
        return -1;
    }
    int pixelType = header.pixel_types[0];
    for (int j = 1; j < channels; j++) {
        if (header.pixel_types[j] != pixelType) {
            Log::error("ImageLoaderExr::load(): not-supported EXR file, different pixel type per channel: %s\n", name);
            return -1;
        }
    }
    int format = formatOf(pixelType, channels);
    if (format < 0) {
        Log::error("ImageLoaderExr::load(): not-supported EXR file, unknown pixel type (%d): %s\n", pixelType, name);
        return -1;
    }
    const EXRBox2i &window = header.data_window;
    int64_t width = int64_t(window.max_x) - window.min_x + 1;
    int64_t height = int64_t(window.max_y) - window.min_y + 1;
    if (!ImageFileCheck::size("ImageLoaderExr::load()", width, height, format, name)) return -1;
    return format;
}

}  // namespace

int ImageLoaderExr::load(Image &image, const char *name) {
    Blob blob(0);
    {
        File file;
        if (!file.open(name, "rb")) {
            Log::error("ImageLoaderExr::load(): can't open \"%s\" file\n", name);
            return 0;
        }
        int64_t size = file.getSize();
        if (size < 0 || !blob.resize(size_t(size)) || file.read(blob.getData(), 1, size_t(size)) != size_t(size)) {
            Log::error("ImageLoaderExr::load(): can't open \"%s\" file\n", name);
            return 0;
        }
    }
    const unsigned char *data = blob.getData();
    size_t size = size_t(blob.getSize());
    if (size < 8 || memcmp(data, MAGIC, 4) != 0 || data[4] != VERSION) {
        Log::error("ImageLoaderExr::load(): invalid EXR file: %s\n", name);
        return 0;
    }
    if (data[5] & FLAG_MULTIPART) {
        Log::error("ImageLoaderExr::load(): not-supported multipart EXR file: %s\n", name);
        return 0;
    }
    // Tiled files are refused here too, before the library parses them.
    if (data[5] & FLAG_TILED) {
        Log::error("ImageLoaderExr::load(): not-supported tiled EXR file: %s\n", name);
        return 0;
    }
    if (!attributesFit(data, size)) {
        Log::error("ImageLoaderExr::load(): invalid EXR file: %s\n", name);
        return 0;
    }
    const ExrLibrary *library = ExrLibrary::get("ImageLoaderExr::load()");
    if (!library) return 0;
    const ExrLibrary &exr = *library;
    EXRVersion version;
    if (exr.parseVersion(&version, data, size) != TINYEXR_SUCCESS) {
        Log::error("ImageLoaderExr::load(): invalid EXR file: %s\n", name);
        return 0;
    }
    auto parsed = std::make_unique<Parsed>(exr);
    const char *error = nullptr;
    if (exr.parseHeader(&parsed->header, &version, data, size, &error) != TINYEXR_SUCCESS) {
        libraryError(exr, "ImageLoaderExr::load(): EXR file \"%s\" parsing error: %s\n", name, error);
        return 0;
    }
    int format = checkHeader(parsed->header, name);
    if (format < 0) return 0;
    char problem[96];
    if (!ExrBlockTable::check(parsed->header, data, size, problem, sizeof(problem))) {
        Log::error("ImageLoaderExr::load(): EXR file \"%s\" loading error: %s\n", name, problem);
        return 0;
    }
    // A failed load frees the image's planes only for the channels the image
    // counts, a count the library sets on success: preset, its own clean-up
    // frees them all. It leaves the freed plane array in place.
    parsed->image.num_channels = parsed->header.num_channels;
    if (exr.loadImage(&parsed->image, &parsed->header, data, size, &error) != TINYEXR_SUCCESS) {
        parsed->image.images = nullptr;
        libraryError(exr, "ImageLoaderExr::load(): EXR file \"%s\" loading error: %s\n", name, error);
        return 0;
    }
    parsed->imageLoaded = true;
    const EXRImage &loaded = parsed->image;
    if (loaded.num_tiles != 0 || !loaded.images) {
        Log::error("ImageLoaderExr::load(): not-supported tiled EXR file: %s\n", name);
        return 0;
    }
    if (!ImageFileCheck::size("ImageLoaderExr::load()", loaded.width, loaded.height, format, name)) return 0;
    int map[MAX_CHANNELS];
    channelMap(parsed->header, map);
    if (!image.create2D(loaded.width, loaded.height, format, 1, 1, 1)) return 0;
    loadChannels(loaded, parsed->header.pixel_types[0], map, image);
    return 1;
}

int ImageLoaderExr::save(const Image &image, const char *name) {
    int format = image.getFormat();
    if (!(Image::isUShortFormat(format) || Image::isHalfFormat(format) || Image::isFloatFormat(format))) {
        Log::error("ImageLoaderExr::save(): format not supported\n");
        return 0;
    }
    if (!image.is2DType()) {
        Log::error("ImageLoaderExr::save(): Only IMAGE_2D images supported\n");
        return 0;
    }
    const ExrLibrary *library = ExrLibrary::get("ImageLoaderExr::save()");
    if (!library) return 0;
    int pixelType = Image::isFloatFormat(format)  ? TINYEXR_PIXELTYPE_FLOAT
                    : Image::isHalfFormat(format) ? TINYEXR_PIXELTYPE_HALF
                                                  : TINYEXR_PIXELTYPE_UINT;
    int channels = image.getNumChannels();
    int width = image.getWidth(0);
    int height = image.getHeight(0);
    int64_t pixels = int64_t(width) * height;
    // Half planes keep 2-byte elements; float and widened unsigned-int ones 4.
    int planeElement = pixelType == TINYEXR_PIXELTYPE_HALF ? 2 : 4;
    int imageElement = image.getPixelSize() / channels;
    std::unique_ptr<unsigned char[]> planes(new (std::nothrow) unsigned char[size_t(pixels * planeElement * channels)]);
    if (!planes) {
        Log::error("ImageLoaderExr::save(): failed to save EXR file \"%s\": %s\n", name, "out of memory");
        return 0;
    }
    EXRChannelInfo infos[MAX_CHANNELS];
    int types[MAX_CHANNELS];
    unsigned char *pointers[MAX_CHANNELS];
    const unsigned char *level = image.getMipData(0);
    for (int j = 0; j < channels; j++) {
        const WriterChannel &channel = writerChannels[channels - 1][j];
        memset(&infos[j], 0, sizeof(infos[j]));
        strcpy(infos[j].name, channel.name);
        types[j] = pixelType;
        pointers[j] = planes.get() + int64_t(j) * pixels * planeElement;
        for (int64_t i = 0; i < pixels; i++) {
            const unsigned char *src = level + (i * channels + channel.source) * imageElement;
            if (pixelType == TINYEXR_PIXELTYPE_UINT) {
                uint16_t narrow;
                memcpy(&narrow, src, 2);
                uint32_t wide = narrow;
                memcpy(pointers[j] + i * 4, &wide, 4);
            } else {
                memcpy(pointers[j] + i * planeElement, src, size_t(planeElement));
            }
        }
    }
    EXRHeader header;
    memset(&header, 0, sizeof(header));
    header.num_channels = channels;
    header.channels = infos;
    header.pixel_types = types;
    header.requested_pixel_types = types;
    EXRImage exr;
    memset(&exr, 0, sizeof(exr));
    exr.images = pointers;
    exr.width = width;
    exr.height = height;
    exr.num_channels = channels;
    unsigned char *memory = nullptr;
    const char *error = nullptr;
    size_t bytes = library->saveImage(&exr, &header, &memory, &error);
    if (bytes == 0) {
        libraryError(*library, "ImageLoaderExr::save(): failed to save EXR file \"%s\": %s\n", name, error);
        return 0;
    }
    File file;
    if (!file.openForSave(name)) {
        Log::error("ImageLoaderExr::save(): can't create \"%s\" file\n", name);
        free(memory);
        return 0;
    }
    file.write(memory, 1, bytes);
    free(memory);
    if (!file.commit()) {
        Log::error("ImageLoaderExr::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
