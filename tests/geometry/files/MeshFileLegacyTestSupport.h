#pragma once
// Shared by the legacy binary mesh reader tests: the forms of those files
// that the native byte writer does not have.
#include "tests/geometry/MeshFileTestSupport.h"

namespace MeshTest {

// The int32-length string form: length counting the NUL, then the bytes.
inline Bytes &lengthString(Bytes &out, const std::string &text) {
    out.i32(static_cast<int32_t>(text.size() + 1));
    return out.raw(text.c_str(), text.size() + 1);
}

// A name in 128 bytes, padded with NULs (a longer text is cut to 128).
inline Bytes &name128(Bytes &out, const std::string &text) {
    std::string field = text.substr(0, 128);
    field.resize(128, '\0');
    return out.raw(field.data(), 128);
}

inline Bytes &u16(Bytes &out, int v) {
    const uint16_t s = static_cast<uint16_t>(v);
    return out.raw(&s, 2);
}

}  // namespace MeshTest
