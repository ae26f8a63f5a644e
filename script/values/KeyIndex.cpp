#include "script/values/KeyIndex.h"

#include <chrono>
#include <cstring>
#include <new>

namespace Orvanel {

namespace {

uint64_t mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A seed that differs from run to run, so that no fixed set of keys lands on
// one probe run every time. The index never shows in any result.
const uint64_t SEED = mix(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          reinterpret_cast<uintptr_t>(&SEED));

}  // namespace

uint64_t KeyIndex::hashOf(const char *bytes, int64_t count) {
    uint64_t hash = SEED ^ static_cast<uint64_t>(count);
    int64_t at = 0;
    for (; at + 8 <= count; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 32;
    }
    if (at < count) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, static_cast<size_t>(count - at));
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    }
    return mix(hash);
}

uint64_t KeyIndex::hashOf(int32_t value) { return mix(SEED ^ static_cast<uint32_t>(value)); }

uint64_t KeyIndex::hashOf(int64_t value) { return mix(SEED ^ static_cast<uint64_t>(value)); }

KeyIndex &KeyIndex::operator=(KeyIndex &&other) noexcept {
    if (this != &other) {
        clear();
        take(other);
    }
    return *this;
}

void KeyIndex::take(KeyIndex &other) {
    slots = other.slots;
    mask = other.mask;
    used = other.used;
    other.slots = nullptr;
    other.mask = other.used = 0;
}

void KeyIndex::clear() {
    delete[] slots;
    slots = nullptr;
    mask = used = 0;
}

void KeyIndex::empty() {
    if (slots) std::memset(slots, 0, (size_t(mask) + 1) * sizeof(uint64_t));
    used = 0;
}

// The probe run of hash, each node whose slot carries the hash's tag asked
// whether it holds the key.
template <class Matches>
KeyIndex::Node *KeyIndex::probe(uint64_t hash, Matches matches) const {
    const uint64_t tag = tagOf(hash);
    for (uint32_t at = static_cast<uint32_t>(hash) & mask;; at = (at + 1) & mask) {
        uint64_t slot = slots[at];
        if (!slot) return nullptr;
        if (tagOf(slot) == tag && matches(nodeOf(slot)->key)) return nodeOf(slot);
    }
}

KeyIndex::Node *KeyIndex::find(const char *bytes, int64_t count, uint64_t hash) const {
    return probe(hash, [bytes, count](const Variable &key) {
        return key.getType() == Variable::STRING && key.string->size() == count &&
               std::memcmp(key.string->get(), bytes, static_cast<size_t>(count)) == 0;
    });
}

KeyIndex::Node *KeyIndex::find(int32_t value, uint64_t hash) const {
    return probe(hash, [value](const Variable &key) { return key.getType() == Variable::INT && key.scalar.i == value; });
}

KeyIndex::Node *KeyIndex::find(int64_t value, uint64_t hash) const {
    return probe(hash, [value](const Variable &key) { return key.getType() == Variable::LONG && key.payload.l == value; });
}

void KeyIndex::place(uint64_t slot, uint64_t hash) {
    uint32_t at = static_cast<uint32_t>(hash) & mask;
    while (slots[at]) at = (at + 1) & mask;
    slots[at] = slot;
}

bool KeyIndex::insert(Node *node) {
    const auto address = reinterpret_cast<uintptr_t>(node);
    if (address & ~ADDRESS_MASK) return false;
    if (!slots || (used + 1) * 4 > (mask + 1) * 3) {
        if (!grow()) return false;
    }
    const uint64_t hash = hashOf(node->key);
    place(address | tagOf(hash), hash);
    used++;
    return true;
}

// Doubles the slots (or makes the first ones) and places every node again;
// the hashes come from the keys, which the old slots only hold 16 bits of.
bool KeyIndex::grow() {
    const uint32_t capacity = slots ? (mask + 1) * 2 : FIRST_CAPACITY;
    // Past 2^31 slots the map's own count would have run out first.
    if (capacity == 0 || capacity > (uint32_t(1) << 31)) return false;
    auto *fresh = new (std::nothrow) uint64_t[capacity]();
    if (!fresh) return false;
    uint64_t *old = slots;
    const uint32_t oldCapacity = slots ? mask + 1 : 0;
    slots = fresh;
    mask = capacity - 1;
    for (uint32_t i = 0; i < oldCapacity; i++)
        if (old[i]) place(old[i], hashOf(nodeOf(old[i])->key));
    delete[] old;
    return true;
}

// Finds the node's slot, then walks the run after it: an entry whose home
// lies at or before the hole (cyclically) moves into it, leaving a new hole.
void KeyIndex::erase(Node *node) {
    uint32_t hole = static_cast<uint32_t>(hashOf(node->key)) & mask;
    while (slots[hole] && nodeOf(slots[hole]) != node) hole = (hole + 1) & mask;
    if (!slots[hole]) return;
    for (uint32_t at = (hole + 1) & mask; slots[at]; at = (at + 1) & mask) {
        const uint32_t home = static_cast<uint32_t>(hashOf(nodeOf(slots[at])->key)) & mask;
        // Distance from home to at, and from hole to at, along the probe order.
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            slots[hole] = slots[at];
            hole = at;
        }
    }
    slots[hole] = 0;
    used--;
}

}  // namespace Orvanel
