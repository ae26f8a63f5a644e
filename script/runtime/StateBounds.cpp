// Bounds of compiled-state records (see StateBounds.h).
#include "script/runtime/StateBounds.h"

#include "core/Blob.h"
#include "core/File.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

void throwStateError(const char *message) { throwError("%s", message); }

int64_t StateBounds::remaining(Stream *stream) {
    if (auto *blob = dynamic_cast<Blob *>(stream)) {
        // Widened before subtracting, so a position past the end goes negative and becomes 0
        // below.
        const int64_t left = static_cast<int64_t>(blob->getSize()) - blob->tell();
        return left > 0 ? left : 0;
    }
    if (auto *file = dynamic_cast<File *>(stream)) {
        const int64_t position = file->tell();
        // Subtracting a negative position would report more bytes than the file has.
        if (position < 0) return 0;
        const int64_t left = file->getSize() - position;
        return left > 0 ? left : 0;
    }
    // No int product exceeds this, so only limit bounds the count here.
    return INT64_MAX;
}

int StateBounds::count(Stream *stream, int count, int minBytes, int limit, const char *message) {
    if (count < 0 || count > limit) throwStateError(message);
    // Multiplied in 64 bits, since the int product could overflow: 5 entries of 4 bytes pass with
    // 20 left and throw with 19.
    if (count > 0 && static_cast<int64_t>(count) * minBytes > remaining(stream)) throwStateError(message);
    return count;
}

}  // namespace Orvanel
