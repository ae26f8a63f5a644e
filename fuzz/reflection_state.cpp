// Hostile Reflection records: any bytes go to Reflection::restoreState. A
// damaged record must be refused (answer 0) or throw the stream's text,
// never allocate by an unchecked count or read past the data.
#include <cstddef>
#include <cstdint>

#include "core/Blob.h"
#include "script/library/Reflection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Orvanel::Blob source;
    if (size) source.write(data + 1, 1, size - 1);
    source.seekSet(0);
    // The first byte picks the byte order of the ids.
    source.setByteOrder(size && (data[0] & 1) ? Orvanel::Stream::STREAM_MSB : Orvanel::Stream::STREAM_LSB);
    Orvanel::Reflection record;
    try {
        record.restoreState(&source);
    } catch (const char *) {
    }
    return 0;
}
