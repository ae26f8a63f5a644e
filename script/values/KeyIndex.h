#pragma once
// A hash index over the text-keyed, int-keyed and long-keyed nodes of a script map. The
// map itself is an ordered tree, and a walk down it compares the searched key
// with the key of a node at every level: a cache miss a level for an int key,
// two for a text held in an object of its own. The index finds the node of a
// key in about one probe instead. It never decides anything about order: the
// tree does. A text, an int and a long are never one key here; the map asks
// the index only while every key it holds is of the searched key's type.
//
// Open addressing with linear probing. A slot holds the node's address in its
// low 48 bits (the user half of the address space) and 16 bits of the hash
// above, so that most probes that do not match are told apart without
// touching the node. Removal shifts the following run back instead of leaving
// markers, so that a map with many removals keeps short probes.
#include <cstdint>

#include "core/Map.h"
#include "script/values/Variable.h"

namespace Orvanel {

struct VariableKeyOrder;

class KeyIndex {
public:
    using Node = MapNode<Variable, Variable>;

    KeyIndex() = default;
    ~KeyIndex() { clear(); }
    KeyIndex(const KeyIndex &) = delete;
    KeyIndex &operator=(const KeyIndex &) = delete;
    KeyIndex(KeyIndex &&other) noexcept { take(other); }
    KeyIndex &operator=(KeyIndex &&other) noexcept;

    // The keys the index holds.
    static bool isIndexed(const Variable &key) {
        return key.getType() == Variable::STRING || key.getType() == Variable::INT || key.getType() == Variable::LONG;
    }
    // The hash of count bytes, of an int and of a long, seeded once per process.
    static uint64_t hashOf(const char *bytes, int64_t count);
    static uint64_t hashOf(int32_t value);
    static uint64_t hashOf(int64_t value);
    // Whether count bytes at a and b are the same: how a probe matches a text
    // key, without a library call for the short names most text keys are.
    static bool sameBytes(const char *a, const char *b, int64_t count);
    // The hash of a key that isIndexed.
    static uint64_t hashOf(const Variable &key) {
        if (key.getType() == Variable::INT) return hashOf(key.scalar.i);
        if (key.getType() == Variable::LONG) return hashOf(static_cast<int64_t>(key.payload.l));
        return hashOf(key.string->get(), key.string->size());
    }

    // Whether the index holds every node of its map with a key that isIndexed.
    bool isBuilt() const { return slots != nullptr; }
    // The node whose key is a text of these bytes, null when none.
    Node *find(const char *bytes, int64_t count, uint64_t hash) const;
    // The node whose key is this int, null when none.
    Node *find(int32_t value, uint64_t hash) const;
    // The node whose key is this long, null when none.
    Node *find(int64_t value, uint64_t hash) const;
    // The node whose key is a text of these bytes: the hash and the probe in
    // one call, as every search of a map by a text makes them.
    Node *find(const char *bytes, int64_t count) const;
    // The node of a key that isIndexed.
    Node *find(const Variable &key) const {
        if (key.getType() == Variable::INT) return find(key.scalar.i, hashOf(key.scalar.i));
        if (key.getType() == Variable::LONG) {
            const int64_t value = key.payload.l;
            return find(value, hashOf(value));
        }
        return find(key.string->get(), key.string->size());
    }
    // Adds a node with a key that isIndexed and is not yet indexed. False
    // when the index can't take it (no memory for growth, an address wider
    // than 48 bits): the caller then drops the index and searches the tree.
    bool insert(Node *node);
    // Takes out a node that is indexed.
    void erase(Node *node);
    // Frees the slots: not built.
    void clear();
    // Takes out every node and keeps the slots: built, and empty.
    void empty();

private:
    static constexpr uint64_t ADDRESS_MASK = (uint64_t(1) << 48) - 1;
    // The first capacity, and growth when three quarters of the slots are used.
    static constexpr uint32_t FIRST_CAPACITY = 16;

    static uint64_t tagOf(uint64_t hash) { return hash & ~ADDRESS_MASK; }
    static Node *nodeOf(uint64_t slot) { return reinterpret_cast<Node *>(slot & ADDRESS_MASK); }
    template <class Matches>
    Node *probe(uint64_t hash, Matches matches) const;
    // Stores a slot at the first free place of its probe run.
    void place(uint64_t slot, uint64_t hash);
    bool grow();
    void take(KeyIndex &other);

    uint64_t *slots = nullptr;  // 0: free
    uint32_t mask = 0;          // capacity - 1
    uint32_t used = 0;
};

}  // namespace Orvanel
