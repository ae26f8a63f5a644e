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

// A word of a text read from any byte on: the loads below stay inside it.
template <class Word>
Word wordAt(const char *at) {
    Word word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

}  // namespace

uint64_t KeyIndex::hashOf(const char *bytes, int64_t count) {
    uint64_t hash = SEED ^ static_cast<uint64_t>(count);
    int64_t at = 0;
    for (; at + 8 <= count; at += 8) {
        hash = (hash ^ wordAt<uint64_t>(bytes + at)) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 32;
    }
    // The last bytes by fixed-size loads that stay inside the text: the last
    // word where the text has one (it overlaps bytes hashed already), else
    // two half words that may overlap, else the first, middle and last byte.
    // The count, in the seed, tells texts apart that these loads mix alike.
    if (at < count) {
        uint64_t word;
        if (count >= 8) {
            word = wordAt<uint64_t>(bytes + count - 8);
        } else if (count >= 4) {
            word = wordAt<uint32_t>(bytes) | static_cast<uint64_t>(wordAt<uint32_t>(bytes + count - 4)) << 32;
        } else {
            const auto byte = [bytes](int64_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])); };
            word = byte(0) | byte(count / 2) << 8 | byte(count - 1) << 16;
        }
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    }
    return mix(hash);
}

// Up to 16 bytes as two words per side (two half words under 8 bytes),
// overlapping where the count is not a whole number of words, so that
// every byte read lies inside the text.
bool KeyIndex::sameBytes(const char *a, const char *b, int64_t count) {
    if (count > 16) return std::memcmp(a, b, static_cast<size_t>(count)) == 0;
    if (count >= 8)
        return ((wordAt<uint64_t>(a) ^ wordAt<uint64_t>(b)) |
                (wordAt<uint64_t>(a + count - 8) ^ wordAt<uint64_t>(b + count - 8))) == 0;
    if (count >= 4)
        return ((wordAt<uint32_t>(a) ^ wordAt<uint32_t>(b)) |
                (wordAt<uint32_t>(a + count - 4) ^ wordAt<uint32_t>(b + count - 4))) == 0;
    // Up to three bytes: the first, the middle and the last are all of them.
    return count == 0 || (a[0] == b[0] && a[count / 2] == b[count / 2] && a[count - 1] == b[count - 1]);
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
               sameBytes(key.string->get(), bytes, count);
    });
}

KeyIndex::Node *KeyIndex::find(int32_t value, uint64_t hash) const {
    return probe(hash, [value](const Variable &key) { return key.getType() == Variable::INT && key.scalar.i == value; });
}

KeyIndex::Node *KeyIndex::find(int64_t value, uint64_t hash) const {
    return probe(hash, [value](const Variable &key) { return key.getType() == Variable::LONG && key.payload.l == value; });
}

KeyIndex::Node *KeyIndex::find(const char *bytes, int64_t count) const {
    return find(bytes, count, hashOf(bytes, count));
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
