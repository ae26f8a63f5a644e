#pragma once
// Checks for the counts and indices that a compiled-state reader takes from
// a stream. A count is only used after it is known to fit both the table it
// sizes and the bytes the stream still holds (each entry needs at least a
// few bytes), so a damaged record can neither index outside a table nor make
// an allocation larger than a small multiple of the data itself.
#include <cstdint>

namespace Orvanel {

class Stream;

namespace StateBounds {

// Bytes left in the stream; streams whose length is unknown give INT64_MAX.
int64_t remaining(Stream *stream);

// count itself when 0 <= count <= limit and count entries of at least
// minBytes each fit into what the stream still holds; else throws message
// (a complete message text).
int count(Stream *stream, int count, int minBytes, int limit, const char *message);

// index itself when first <= index < end; else throws message.
inline int index(int index, int first, int end, const char *message);

}  // namespace StateBounds

[[noreturn]] void throwStateError(const char *message);

inline int StateBounds::index(int index, int first, int end, const char *message) {
    if (index < first || index >= end) throwStateError(message);
    return index;
}

}  // namespace Orvanel
