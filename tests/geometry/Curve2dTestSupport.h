#pragma once
// Curve2d test helpers: curves from key lists, a callback that counts and
// records, a view of the cached hash, and the stored bytes of a curve built
// independently of the class, with zlib's crc32 as the hash oracle.
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "core/Event.h"
#include "geometry/Curve2d.h"
#include "tests/core/Zlib.h"
#include "tests/geometry/MathValues.h"

namespace OrvanelTest {

using Orvanel::Curve2d;
using Bytes = std::vector<uint8_t>;

struct KeySpec {
    float x, y;
    float lx = 0, ly = 0, rx = 0, ry = 0;
};

// Keys in exactly the given order, sorted or not: each is appended at a
// placeholder x above the earlier ones, then given its point.
inline void setKeys(Curve2d &curve, std::initializer_list<KeySpec> keys) {
    curve.clear();
    for (const KeySpec &k : keys) {
        const int index = curve.getNumKeys();
        curve.addKey(v2(float(index), 0), v2(k.lx, k.ly), v2(k.rx, k.ry));
    }
    int index = 0;
    for (const KeySpec &k : keys) curve.setKeyPoint(index++, v2(k.x, k.y));
}

// Counts its calls and runs an optional action on each.
class Spy : public Orvanel::EventCallback<> {
public:
    explicit Spy(int *calls, std::function<void()> action = nullptr) : calls(calls), action(std::move(action)) {}
    void invoke() override {
        ++*calls;
        if (action) action();
    }

    int *calls;
    std::function<void()> action;
};

// Opens the cached hash fields to the tests.
class CurveProbe : public Curve2d {
public:
    using Curve2d::hash;
    using Curve2d::hash_dirty;
};

inline void putWord(Bytes &out, uint32_t word, bool msb) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(word >> (msb ? 24 - 8 * i : 8 * i)));
}

inline void putFloat(Bytes &out, float value, bool msb) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    putWord(out, word, msb);
}

// The two modes, then per key point, left and right tangent; with the key
// count between them for the binary state.
inline Bytes curveBytes(int start, int end, std::initializer_list<KeySpec> keys, bool withCount, bool msb = false) {
    Bytes out;
    putWord(out, uint32_t(start), msb);
    putWord(out, uint32_t(end), msb);
    if (withCount) putWord(out, uint32_t(keys.size()), msb);
    for (const KeySpec &k : keys) {
        for (float f : {k.x, k.y, k.lx, k.ly, k.rx, k.ry}) putFloat(out, f, msb);
    }
    return out;
}

inline int zlibCrc(const Bytes &bytes) {
    return int(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size())));
}

}  // namespace OrvanelTest
