// Images whose data is a PackedData record (formats 26..28, made by the DDS
// reader from packed payloads) become plain pixel data here.
#include <cstring>

#include "core/Compression.h"
#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

// The record is checked before anything is allocated: its real format, its
// sizes and that it unpacks into exactly the block the real format needs.
// Any failure leaves the packed format and the record in place.
int Image::unpackFileCompression() {
    int packedFormat = format;
    auto *record = reinterpret_cast<PackedData *>(data);
    bool valid = isPackedFormat(packedFormat) && record && static_cast<unsigned>(record->format) < NUM_IMAGE_FORMATS &&
                 record->size >= 0 && record->packed_size >= 0;
    unsigned char *block = nullptr;
    if (valid) {
        format = record->format;
        valid = getSize() == record->size;
        if (valid) block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(record->size)));
    }
    if (block) {
        bool unpacked = packedFormat == IMAGE_FORMAT_PACKED_LZ4
                            ? Orvanel::lz4Decompress(block, record->size, record->getBytes(), record->packed_size)
                            : Orvanel::zlibDecompress(block, record->size, record->getBytes(), record->packed_size);
        if (unpacked) {
            ::operator delete(record);
            data = block;
            return 1;
        }
        ::operator delete(block);
    }
    format = packedFormat;
    Log::error("Image::decompress(): can't decompress %dx%d %s image\n", width, height,
               getFormatNameOrUnknown(packedFormat));
    return 0;
}
