#pragma once
// A hash index over the text-keyed nodes of a script map. The map itself is
// an ordered tree, and a walk down it compares the searched text with the
// text of a node at every level, each held in an object of its own: two
// cache misses a level. The index finds the node of a text in about one
// probe instead. It never decides anything about order: the tree does.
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

class TextKeyIndex {
public:
    using Node = MapNode<Variable, Variable>;

    TextKeyIndex() = default;
    ~TextKeyIndex() { clear(); }
    TextKeyIndex(const TextKeyIndex &) = delete;
    TextKeyIndex &operator=(const TextKeyIndex &) = delete;
    TextKeyIndex(TextKeyIndex &&other) noexcept { take(other); }
    TextKeyIndex &operator=(TextKeyIndex &&other) noexcept;

    // The hash of count bytes, seeded once per process.
    static uint64_t hashOf(const char *bytes, int64_t count);
    static uint64_t hashOf(const Variable &textKey) { return hashOf(textKey.string->get(), textKey.string->size()); }

    // Whether the index holds every text-keyed node of its map.
    bool isBuilt() const { return slots != nullptr; }
    // The node whose text key has these bytes, null when none.
    Node *find(const char *bytes, int64_t count, uint64_t hash) const;
    // Adds a node with a text key not yet indexed. False when the index can't
    // take it (no memory for growth, an address wider than 48 bits): the
    // caller then drops the index and searches the tree.
    bool insert(Node *node);
    // Takes out a node that is indexed.
    void erase(Node *node);
    // Frees the slots: not built.
    void clear();

private:
    static constexpr uint64_t ADDRESS_MASK = (uint64_t(1) << 48) - 1;
    // The first capacity, and growth when three quarters of the slots are used.
    static constexpr uint32_t FIRST_CAPACITY = 16;

    static uint64_t tagOf(uint64_t hash) { return hash & ~ADDRESS_MASK; }
    static Node *nodeOf(uint64_t slot) { return reinterpret_cast<Node *>(slot & ADDRESS_MASK); }
    // Stores a slot at the first free place of its probe run.
    void place(uint64_t slot, uint64_t hash);
    bool grow();
    void take(TextKeyIndex &other);

    uint64_t *slots = nullptr;  // 0: free
    uint32_t mask = 0;          // capacity - 1
    uint32_t used = 0;
};

}  // namespace Orvanel
