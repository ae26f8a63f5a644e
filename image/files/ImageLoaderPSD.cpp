// The reader skips the three length-prefixed sections and decodes the
// planes of the merged image, raw or PackBits; the writer stores level 0 as
// raw planes behind empty sections.
#include "image/files/ImageLoaderPSD.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/ImageReadLimit.h"
#include "image/files/ImageFileBytes.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::ImageReadLimit;
using Orvanel::Log;
using Orvanel::Stream;

namespace {

constexpr uint32_t SIGNATURE = 0x38425053;  // "8BPS"
constexpr int MODE_GREY = 1;
constexpr int MODE_RGB = 3;
// In this mode the planes become the layers of a 3D image, one per channel. In the two modes above
// they are the components of a 2D pixel.
constexpr int MODE_MULTICHANNEL = 7;
// A PackBits packet of two bytes gives at most 128 samples.
constexpr int64_t PACKBITS_RATIO = 64;

// One image type and format the writer accepts, with the header values stored for it. A 3D row
// leaves channels at 0 because the count varies with the volume.
struct WriterRow {
    int type;
    int format;
    int channels;  // 0: the image's depth
    int depth;
    int mode;
};

// Two and four component formats keep the grey or RGB mode and only raise the channel count. The
// reader derives the format from that count, so RG8, stored as grey with 2 channels, comes back as
// RG8.
constexpr WriterRow WRITER_ROWS[] = {
    {Image::IMAGE_2D, Image::IMAGE_FORMAT_R8, 1, 8, MODE_GREY},
    {Image::IMAGE_2D, Image::IMAGE_FORMAT_RG8, 2, 8, MODE_GREY},
    {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGB8, 3, 8, MODE_RGB},
    {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA8, 4, 8, MODE_RGB},
    {Image::IMAGE_2D, Image::IMAGE_FORMAT_R16, 1, 16, MODE_GREY},
    {Image::IMAGE_2D, Image::IMAGE_FORMAT_RG16, 2, 16, MODE_GREY},
    {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGB16, 3, 16, MODE_RGB},
    {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA16, 4, 16, MODE_RGB},
    {Image::IMAGE_3D, Image::IMAGE_FORMAT_R8, 0, 8, MODE_MULTICHANNEL},
    {Image::IMAGE_3D, Image::IMAGE_FORMAT_R16, 0, 16, MODE_MULTICHANNEL},
};

// Type and format must both match, so an RGB8 volume finds no row although RGB8 is writable in 2D.
// The pointer refers to the constant table and stays valid.
const WriterRow *writerRow(const Image &image) {
    for (const WriterRow &row : WRITER_ROWS)
        if (row.type == image.getType() && row.format == image.getFormat()) return &row;
    return nullptr;
}

// Clamped at zero, so a position beyond the end counts as nothing left when lengths are compared
// with it.
int64_t bytesLeft(File &file) {
    return std::max<int64_t>(0, file.getSize() - file.tell());
}

// PackBits over a whole plane, row boundaries ignored: a control byte n of
// 0..127 is followed by n + 1 literals, -127..-1 by one byte repeated
// 1 - n times, -128 by nothing. A packet reaching past the plane is read
// whole and clipped, so the plane is never overrun. False when the file
// ends first.
bool unpackBits(ImageFileBytes &in, uint8_t *dst, int64_t size) {
    int64_t filled = 0;
    while (filled < size) {
        int n = in.next();
        if (n < 0) return false;
        if (n < 128) {
            int64_t count = n + 1;
            int64_t keep = std::min(count, size - filled);
            // The null read consumes the literals that don't fit. With size 10, filled 8 and
            // control byte 4, count is 5: two bytes are stored and three discarded, leaving the
            // stream at the next packet.
            if (!in.read(dst + filled, size_t(keep)) || !in.read(nullptr, size_t(count - keep))) return false;
            filled += keep;
        } else if (n > 128) {
            int value = in.next();
            if (value < 0) return false;
            // The control byte arrives unsigned, so -127..-1 appear as 129..255 and 1 - n becomes
            // 257 - n: byte 254 stands for -2 and gives 3 copies. 128 matches neither branch and
            // costs only its own byte.
            int64_t keep = std::min<int64_t>(257 - n, size - filled);
            memset(dst + filled, value, size_t(keep));
            filled += keep;
        }
    }
    return true;
}

void psdUnexpectedEnd(const char *name) {
    Log::error("ImageLoaderPSD::load(): unexpected end of \"%s\" file\n", name);
}

}  // namespace

// Expects an open file already set to most significant byte first, and reads the fields in their
// stored order before judging them. Width, height and a multichannel count are not range-checked
// here; both callers pass them to ImageFileCheck::size before creating an image.
int ImageLoaderPSD::read_header(File &file, Header &header, int &format, bool &multichannel, const char *name) {
    header.signature = file.readUInt();
    header.version = file.readShort();
    for (int &value : header.reserved) value = file.readShort();
    header.channels = file.readShort();
    header.height = file.readInt();
    header.width = file.readInt();
    header.depth = file.readShort();
    header.mode = file.readShort();
    // Tested ahead of the error flag, so a short file of another kind is reported by its signature
    // and not as a truncated PSD.
    if (header.signature != SIGNATURE) {
        Log::error("ImageLoaderPSD::read_header(): wrong signature in \"%s\" file\n", name);
        return 0;
    }
    // A cut header would otherwise show its zero fill as a wrong value.
    if (file.isError()) {
        Log::error("ImageLoaderPSD::read_header(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    if (header.version != 1) {
        Log::error("ImageLoaderPSD::read_header(): wrong version %d in \"%s\" file\n", header.version, name);
        return 0;
    }
    if (header.depth != 8 && header.depth != 16) {
        Log::error("ImageLoaderPSD::read_header(): unsupported depth %d in \"%s\" file\n", header.depth, name);
        return 0;
    }
    if (header.mode != MODE_GREY && header.mode != MODE_RGB && header.mode != MODE_MULTICHANNEL) {
        Log::error("ImageLoaderPSD::read_header(): unsupported color mode %d in \"%s\" file\n", header.mode, name);
        return 0;
    }
    multichannel = header.mode == MODE_MULTICHANNEL;
    if (!multichannel && (header.channels < 1 || header.channels > 4)) {
        Log::error("ImageLoaderPSD::read_header(): unsupported number of channels %d in \"%s\" file\n",
                   header.channels, name);
        return 0;
    }
    // Relies on the one to four component formats having consecutive values: depth 16 with 3
    // channels gives R16 + 2, which is RGB16. A multichannel file stays single-component, since
    // its channels become depth.
    int base = header.depth == 8 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_R16;
    format = multichannel ? base : base + header.channels - 1;
    return 1;
}

// Reads nothing past the header. The capacity is therefore INT64_MAX, as no pixel data is measured
// against the file, and the create calls get 0 as last argument where load passes 1.
int ImageLoaderPSD::info(File &file, Image &image, const char *name) {
    file.setByteOrder(Stream::STREAM_MSB);
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderPSD::info(): can't open \"%s\" file\n", name);
        return 0;
    }
    Header header;
    int format = 0;
    bool multichannel = false;
    int result = 0;
    if (read_header(file, header, format, multichannel, name) &&
        ImageFileCheck::size("ImageLoaderPSD::info()", header.width, header.height,
                             multichannel ? header.channels : 1, format, INT64_MAX, name)) {
        result = multichannel ? image.create3D(header.width, header.height, header.channels, format, 1, 0, 0)
                              : image.create2D(header.width, header.height, format, 1, 0, 0);
    }
    file.close();
    return result;
}

// Every exit of read_pixels, failed or not, comes back through the single close here.
int ImageLoaderPSD::load(File &file, Image &image, const char *name) {
    file.setByteOrder(Stream::STREAM_MSB);
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderPSD::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    int result = read_pixels(file, image, name);
    file.close();
    return result;
}

// Everything of load between opening and closing the file.
int ImageLoaderPSD::read_pixels(File &file, Image &image, const char *name) {
    Header header;
    int format = 0;
    bool multichannel = false;
    if (!read_header(file, header, format, multichannel, name)) return 0;
    // Section lengths are unsigned and only ever skip forward.
    for (int section = 0; section < 3; section++) {
        // Held in 64 bits, so a length of 0xFFFFFFFF stays positive and fails the comparison
        // instead of seeking backwards.
        int64_t length = file.readUInt();
        if (file.isError() || length > bytesLeft(file)) {
            psdUnexpectedEnd(name);
            return 0;
        }
        file.seekCur(length);
    }
    int compression = file.readUShort();
    if (file.isError()) {
        psdUnexpectedEnd(name);
        return 0;
    }
    // ZIP planes (2 and 3) are not PackBits: decoding them as such would
    // report garbage as success.
    if (compression != 0 && compression != 1) {
        Log::error("ImageLoaderPSD::load(): unsupported compression %d in \"%s\" file\n", compression, name);
        return 0;
    }
    if (compression == 1) {
        // PackBits data is preceded by a 16-bit byte count for each row of each channel: 3
        // channels of 100 rows make 600 bytes. They are skipped because unpackBits treats a plane
        // as one run. The dimensions are not yet checked at this point, hence the clamps to zero
        // and the 64-bit product.
        int64_t counts = int64_t(2) * std::max(header.channels, 0) * std::max(header.height, 0);
        if (counts > bytesLeft(file)) {
            psdUnexpectedEnd(name);
            return 0;
        }
        file.seekCur(counts);
    }
    if (header.depth == 16 && compression != 0) {
        Log::error("ImageLoaderPSD::load(): unsupported 16 bits compression in \"%s\" file\n", name);
        return 0;
    }
    int64_t left = bytesLeft(file);
    // Upper bound on the pixel bytes the rest of the file can yield, needed before the image is
    // created: raw data gives one byte per byte, PackBits up to 64.
    int64_t capacity = compression == 0 ? left : ImageReadLimit::capacity(left, PACKBITS_RATIO);
    int64_t layers = multichannel ? header.channels : 1;
    if (!ImageFileCheck::size("ImageLoaderPSD::load()", header.width, header.height, layers, format, capacity, name))
        return 0;
    if (multichannel) image.create3D(header.width, header.height, header.channels, format, 1, 0, 1);
    else image.create2D(header.width, header.height, format, 1, 0, 1);
    // Stands in for the return values of both create calls above.
    if (!image.isLoaded()) return 0;

    int bytes = header.depth / 8;
    int64_t samples = int64_t(header.width) * header.height;
    int64_t planeSize = samples * bytes;
    // Scratch space for one channel, reused for all of them: the file stores whole planes while a
    // 2D image interleaves its components.
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[size_t(planeSize)]);
    if (!plane) {
        Log::error("ImageLoaderPSD::load(): could not allocate %lld bytes\n", static_cast<long long>(planeSize));
        return 0;
    }
    // One reader serves all planes, as each starts where the previous one ended. The file is not
    // read directly after this.
    ImageFileBytes in(file);
    int channels = header.channels;
    for (int c = 0; c < channels; c++) {
        bool read = compression == 0 ? in.read(plane.get(), size_t(planeSize))
                                     : unpackBits(in, plane.get(), planeSize);
        if (!read) {
            psdUnexpectedEnd(name);
            ImageFileCheck::dropPixels(image);
            return 0;
        }
        // Samples are stored high byte first and the image takes them low byte first, so bytes 12
        // 34 become 34 12.
        if (bytes == 2)
            for (int64_t i = 0; i < planeSize; i += 2) std::swap(plane[i], plane[i + 1]);
        uint8_t *data = image.getMipData(0);
        if (multichannel) {
            // Channel c is layer c, and layers lie one after another, so the plane is copied in
            // one piece.
            memcpy(data + c * planeSize, plane.get(), size_t(planeSize));
        } else if (bytes == 1) {
            // Spreads the plane over the interleaved pixels: in RGB8, channel 1 of pixel 5 lands
            // at 5 * 3 + 1 = 16.
            for (int64_t i = 0; i < samples; i++) data[i * channels + c] = plane[i];
        } else {
            // Same placement in two-byte steps: in RGB16, channel 1 of pixel 5 goes from plane
            // byte 10 to image byte 32.
            for (int64_t i = 0; i < samples; i++) memcpy(data + (i * channels + c) * 2, &plane[i * 2], 2);
        }
    }
    return 1;
}

namespace {

// The writer row of the image and its channel count, or null after the
// message when the image has no PSD form.
const WriterRow *writableRow(const Image &image, const char *name, int &channels) {
    const WriterRow *row = writerRow(image);
    // A row with channels 0 takes the depth of level 0, so an R8 volume of 64 layers is written as
    // 64 channels.
    channels = row ? (row->channels ? row->channels : image.getDepth(0)) : 0;
    // The channel count is a 16-bit field; a deeper volume has no PSD form.
    if (row && channels <= 0xffff) return row;
    Log::error("ImageLoaderPSD::save(): can't save %s format into the \"%s\" file\n", image.getFormatName(), name);
    return nullptr;
}

}  // namespace

// The new file counts as saved only after commit succeeds; each earlier failure returns 0 without
// reaching it.
int ImageLoaderPSD::save(File &file, const Image &image, const char *name) {
    if (image.getType() != Image::IMAGE_2D && image.getType() != Image::IMAGE_3D) {
        Log::error("ImageLoaderPSD::save(): bad image type %s\n", image.getTypeName());
        return 0;
    }
    // What has no PSD form is refused before anything is created.
    int channels;
    // Only the verdict matters here; write_pixels looks up the row and the count again for itself.
    if (!writableRow(image, name, channels)) return 0;
    file.setByteOrder(Stream::STREAM_MSB);
    if (!file.openForSave(name)) {
        Log::error("ImageLoaderPSD::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    // A refused or failed write drops the new file before the caller's stream lives on.
    if (!write_pixels(file, image, name)) {
        file.close();
        return 0;
    }
    if (!file.commit()) {
        Log::error("ImageLoaderPSD::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

// Header, empty sections and raw planes of level 0; 0 for a format outside
// the writer table or a failed write.
int ImageLoaderPSD::write_pixels(File &file, const Image &image, const char *name) {
    int channels;
    const WriterRow *row = writableRow(image, name, channels);
    if (!row) return 0;
    // The fields follow the order read_header expects. Their writes are not tested one by one: a
    // failure shows in the file's error flag, checked at the end.
    file.writeUInt(SIGNATURE);
    file.writeShort(1);
    for (int i = 0; i < 3; i++) file.writeShort(0);
    file.writeShort(channels);
    file.writeInt(image.getHeight(0));
    file.writeInt(image.getWidth(0));
    file.writeShort(row->depth);
    file.writeShort(row->mode);
    // Three zero lengths, which the reader skips as empty sections. The short after them is
    // compression 0, raw planes.
    for (int i = 0; i < 3; i++) file.writeInt(0);
    file.writeShort(0);

    int bytes = row->depth / 8;
    int64_t samples = int64_t(image.getWidth(0)) * image.getHeight(0);
    int64_t planeSize = samples * bytes;
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[size_t(planeSize)]);
    // A failed allocation skips the loop and ends in the same message as a failed write.
    bool good = plane != nullptr;
    const uint8_t *data = image.getMipData(0);
    for (int c = 0; good && c < channels; c++) {
        // Reverses the placement done in read_pixels: a volume layer is copied whole, a 2D channel
        // is gathered from every pixel.
        if (row->mode == MODE_MULTICHANNEL) memcpy(plane.get(), data + c * planeSize, size_t(planeSize));
        else
            for (int64_t i = 0; i < samples; i++) memcpy(&plane[i * bytes], data + (i * channels + c) * bytes, bytes);
        // Swapping happens in the scratch plane, so the caller's image keeps its byte order.
        if (bytes == 2)
            for (int64_t i = 0; i < planeSize; i += 2) std::swap(plane[i], plane[i + 1]);
        good = file.write(plane.get(), 1, size_t(planeSize)) == size_t(planeSize);
    }
    if (!good || file.isError()) {
        Log::error("ImageLoaderPSD::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
