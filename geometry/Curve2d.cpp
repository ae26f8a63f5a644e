#include "geometry/Curve2d.h"

#include <cstdint>
#include <cstring>

#include "core/Crc32.h"
#include "core/Log.h"
#include "geometry/QuickSort.h"

namespace Orvanel {

// The callbacks see the emptied curve; the event dies after this body,
// deleting its callbacks.
Curve2d::~Curve2d() {
    keys.clear();
    hash = 0;
    hash_dirty = 0;
    fireChanged();
}

OrvanelWeakHolder *Curve2d::createWeakHolder() {
    return nullptr;
}

void Curve2d::touch() {
    hash_dirty = 1;
    fireChanged();
}

// The depth count bounds the recursion of callbacks that edit the curve: the
// event's own cursor list grows with every nested firing.
void Curve2d::fireChanged() {
    if (firing_depth >= MAX_FIRING_DEPTH) {
        Log::error("Curve2d::changed(): too deep recursion\n");
        return;
    }
    struct Depth {
        explicit Depth(int &counter) : counter(counter) { counter++; }
        ~Depth() { counter--; }
        int &counter;
    } nested(firing_depth);
    changed.invoke();
}

// An empty curve needs no hash computed: it is 0 until the next edit.
void Curve2d::clear() {
    keys.clear();
    hash = 0;
    hash_dirty = 0;
    fireChanged();
}

// Emptying first would lose the keys of a copy from the curve itself, so that
// copy keeps them and only fires as a copy does.
void Curve2d::copy(const Curve2d &src) {
    if (&src == this) {
        touch();
        touch();
        return;
    }
    clear();
    keys = src.keys;
    repeat_mode_start = src.repeat_mode_start;
    repeat_mode_end = src.repeat_mode_end;
    touch();
}

// Searched over the whole list, which need not be sorted: the last key below
// x decides, and a NaN x (below nothing) goes first.
int Curve2d::findInsertIndex(float x) const {
    for (int i = keys.size() - 1; i >= 0; i--) {
        if (keys[i].point.x < x) return i + 1;
    }
    return 0;
}

int Curve2d::addKey(const Math::vec2 &point) {
    return addKey(point, Math::vec2{}, Math::vec2{});
}

int Curve2d::addKey(const Math::vec2 &point, const Math::vec2 &left_tangent, const Math::vec2 &right_tangent) {
    // Built before the insertion moves the keys the arguments may point into.
    const Key key = {point, left_tangent, right_tangent};
    const int index = findInsertIndex(key.point.x);
    keys.insert(index, key);
    touch();
    return index;
}

bool Curve2d::checkIndex(int num, const char *function) const {
    if (num >= 0 && num < keys.size()) return true;
    Log::error("Curve2d::%s(): bad key index %d\n", function, num);
    return false;
}

void Curve2d::removeKey(int num) {
    if (!checkIndex(num, "removeKey")) return;
    keys.remove(num);
    touch();
}

// The first callback sees the curve without the key, the second with it at
// its new place.
int Curve2d::moveKey(int num, const Math::vec2 &point) {
    if (!checkIndex(num, "moveKey")) return -1;
    const Math::vec2 target = point;
    const Key moved = keys[num];
    removeKey(num);
    const int index = addKey(target, moved.left_tangent, moved.right_tangent);
    touch();
    return index;
}

void Curve2d::sortKeys() {
    quickSort(keys.get(), keys.size(), [](const Key &a, const Key &b) { return a.point.x < b.point.x ? -1 : 1; });
    touch();
}

void Curve2d::setKeyVector(int num, Math::vec2 Key::*member, const Math::vec2 &value, const char *function) {
    if (!checkIndex(num, function)) return;
    keys[num].*member = value;
    touch();
}

void Curve2d::setKeyPoint(int num, const Math::vec2 &point) {
    setKeyVector(num, &Key::point, point, "setKeyPoint");
}

void Curve2d::setKeyLeftTangent(int num, const Math::vec2 &v) {
    setKeyVector(num, &Key::left_tangent, v, "setKeyLeftTangent");
}

void Curve2d::setKeyRightTangent(int num, const Math::vec2 &v) {
    setKeyVector(num, &Key::right_tangent, v, "setKeyRightTangent");
}

const Math::vec2 &Curve2d::keyVector(int num, Math::vec2 Key::*member, const char *function) const {
    static const Math::vec2 zero{};
    if (!checkIndex(num, function)) return zero;
    return keys[num].*member;
}

const Math::vec2 &Curve2d::getKeyPoint(int num) const {
    return keyVector(num, &Key::point, "getKeyPoint");
}

const Math::vec2 &Curve2d::getKeyLeftTangent(int num) const {
    return keyVector(num, &Key::left_tangent, "getKeyLeftTangent");
}

const Math::vec2 &Curve2d::getKeyRightTangent(int num) const {
    return keyVector(num, &Key::right_tangent, "getKeyRightTangent");
}

void Curve2d::setRepeatModeStart(int mode) {
    repeat_mode_start = mode;
    touch();
}

void Curve2d::setRepeatModeEnd(int mode) {
    repeat_mode_end = mode;
    touch();
}

namespace {

// Little-endian bytes of a 32-bit word, whatever the host's order, so that
// a curve hashes alike everywhere.
uint8_t *putWord(uint8_t *out, uint32_t word) {
    out[0] = uint8_t(word);
    out[1] = uint8_t(word >> 8);
    out[2] = uint8_t(word >> 16);
    out[3] = uint8_t(word >> 24);
    return out + 4;
}

uint8_t *putFloat(uint8_t *out, float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return putWord(out, word);
}

}  // namespace

// The two modes, then per key point, left and right tangent.
int Curve2d::getHash() {
    if (!hash_dirty) return hash;
    CRC32 crc;
    uint8_t bytes[24];
    putWord(putWord(bytes, uint32_t(repeat_mode_start)), uint32_t(repeat_mode_end));
    crc.update(bytes, 8);
    for (const Key &key : keys) {
        uint8_t *out = bytes;
        for (const Math::vec2 *v : {&key.point, &key.left_tangent, &key.right_tangent}) {
            out = putFloat(putFloat(out, v->x), v->y);
        }
        crc.update(bytes, sizeof(bytes));
    }
    hash = int(crc.finish());
    hash_dirty = 0;
    return hash;
}

}  // namespace Orvanel
