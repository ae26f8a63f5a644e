#pragma once
// The ordered map of script values that map arrays are made of. Keys are
// matched with == (the node's key on the left) and ordered with < (the
// searched key on the left): the value operators' own tolerances decide, so
// int 1 and float 1.0 are one key. A comparison that throws leaves the map
// as it was, because a search always ends before anything is linked.
//
// A map that is searched for texts, ints or longs also keeps a hash index of
// its nodes with such keys (see KeyIndex); one that is only filled never
// pays for it. A text is searched there only while every key of the map is
// a text, an int only while every key is an int, a long only while every
// key is a long: then the tree's answer is the node whose bytes (or number)
// equal the searched ones, which is what the index answers. A map that mixes key types searches its tree, and
// keeps the index up to date for the time its other keys are gone again.
//
// Hash first, order later: while the index serves a map, a key it finds
// absent gets a node that is only indexed and kept on a list of pending
// nodes, without the walk down the tree (a cache miss a level). Every reader
// of order or positions settles the map first: the pending nodes are linked
// one by one when they are few, else sorted and merged with the tree, which
// is rebuilt balanced in one pass. Ints, longs and texts order without running
// script code, so the deferred comparisons can neither throw nor be seen.
// Nodes keep their addresses when settled: node pointers held by walks and
// by the index stay good.
#include <cstring>

#include "core/Map.h"
#include "script/values/KeyIndex.h"
#include "script/values/Variable.h"

namespace Orvanel {

// The nodes of every map of values (128 bytes) come from a pool of their
// own: one block each, without the heap's header and rounding, which made a
// node cost 160 bytes.
template <>
struct MapNodeHeap<Variable, Variable> {
    static void *allocate(size_t size);
    static void deallocate(void *node);
};

struct VariableKeyOrder {
    static int compare(const Variable &key, const Variable &nodeKey) {
        // Two ints compare as plain ints under both operators.
        if (key.getType() == Variable::INT && nodeKey.getType() == Variable::INT)
            return key.scalar.i == nodeKey.scalar.i ? 0 : key.scalar.i < nodeKey.scalar.i ? -1 : 1;
        if (key.getType() == Variable::LONG && nodeKey.getType() == Variable::LONG)
            return key.payload.l == nodeKey.payload.l ? 0 : key.payload.l < nodeKey.payload.l ? -1 : 1;
        // Two texts: one byte comparison gives what == and < would give.
        if (key.getType() == Variable::STRING && nodeKey.getType() == Variable::STRING)
            return Variable::textOrder(*key.string, *nodeKey.string);
        if (nodeKey == key) return 0;
        return key < nodeKey ? -1 : 1;
    }
};

class VariableMap : private Map<Variable, Variable, VariableKeyOrder> {
    using Tree = Map<Variable, Variable, VariableKeyOrder>;

public:
    using Tree::Iterator;
    using Tree::Node;

    VariableMap() = default;
    VariableMap(const VariableMap &other);
    VariableMap(VariableMap &&other) noexcept;
    VariableMap &operator=(const VariableMap &other);
    VariableMap &operator=(VariableMap &&other) noexcept;
    ~VariableMap() { dropPending(); }

    // Reading and walking: the tree's own, once settled. A walk by next()
    // sees the keys added since its last step, as a walk of the tree would;
    // the Iterator's steps don't settle: a range loop adds no keys to its map.
    Node *at(int position) const {
        settle();
        return Tree::at(position);
    }
    Iterator begin() const {
        settle();
        return Tree::begin();
    }
    using Tree::end;
    Node *first() const {
        settle();
        return Tree::first();
    }
    Node *getRoot() const {
        settle();
        return Tree::getRoot();
    }
    Node *next(Node *node) const {
        settle();
        return Tree::next(node);
    }
    Node *previous(Node *node) const {
        settle();
        return Tree::previous(node);
    }
    int size() const { return Tree::size() + pendingCount; }
    // Whether test holds for a node, pending ones included, asked in no
    // particular order and without settling: for a map about to go.
    template <class Test>
    bool anyNode(Test test) const {
        for (Node *node = Tree::first(); node; node = Tree::next(node))
            if (test(*node)) return true;
        for (Node *node = pendingHead; node; node = node->greater)
            if (test(*node)) return true;
        return false;
    }

    // A text or an int is looked up in the index, made at the first such
    // search of a map that has reached INDEX_FROM keys, all of the searched
    // key's type.
    Node *find(const Variable &key) const {
        if (allKeysLike(key)) return findAlike(key);
        settle();
        return Tree::find(key);
    }
    // Whether a search for key can neither run script code nor throw: key
    // is a text, an int or a long and so is every key of the map, so that
    // no operator of a script class is asked.
    bool searchesPlainly(const Variable &key) const { return allKeysLike(key); }
    // find() for a key that searchesPlainly.
    Node *findAlike(const Variable &key) const {
        if (recent && sameKey(recent->key, key)) return recent;
        Node *node;
        if (size() >= INDEX_FROM && (index.isBuilt() || (!indexRefused && (build(), index.isBuilt())))) {
            node = index.find(key);
        } else {
            settle();
            node = Tree::find(key);
        }
        if (node) recent = node;
        return node;
    }
    // The node of key; a new one (value int 0) when key is absent.
    Node *append(const Variable &key);
    // Removes key's node; false when key is absent.
    bool remove(const Variable &key);
    // Unlinks node and gives it back with its links cleared; the caller frees it.
    Node *removeNode(Node *node);
    void clear();
    // As clear(), and the index's slots freed too: the map is as a new one,
    // holding no memory beyond itself. The values go in the order the
    // destructor lets them go.
    void reset();
    // After the keys of linked nodes were overwritten in place (a restored
    // state fills placeholder keys in order): the counts of key types are
    // made again and the index and the remembered node forgotten, since they
    // describe the keys that were there before.
    void keysRewritten();

private:
    // A map smaller than this searches its tree alone.
    static constexpr int INDEX_FROM = 8;

    // Whether key is a text, an int or a long and every key of the map is of its type.
    bool allKeysLike(const Variable &key) const {
        return (key.getType() == Variable::STRING && textKeys == size()) ||
               (key.getType() == Variable::INT && intKeys == size()) ||
               (key.getType() == Variable::LONG && longKeys == size());
    }
    // Indexes every text-keyed and int-keyed node; on failure the index is
    // left unbuilt and refused until the map is cleared.
    void build() const;
    // Links the pending nodes into the tree. Maps are never made const:
    // a const reader settles the map it reads as any reader would.
    void settle() const {
        if (pendingCount) const_cast<VariableMap *>(this)->linkPending();
    }
    void linkPending();
    // A new node for key, which the index has found absent, on the pending list.
    Node *appendPending(const Variable &key);
    // Takes a pending node off the list.
    void unlinkPending(Node *node);
    // Frees the pending nodes: none left.
    void dropPending();
    // Counts and indexes a node that append() has just linked.
    void noteAdded(Node *node);
    // The count of the key's type, changed by one.
    void countKey(const Variable &key, int change);
    // Whether nodeKey is key as the index matches keys: of one type and
    // equal bytes or number. For keys of a map whose keys are all alike,
    // that is the tree's own answer.
    static bool sameKey(const Variable &nodeKey, const Variable &key) {
        if (nodeKey.getType() != key.getType()) return false;
        if (key.getType() == Variable::STRING)
            return nodeKey.string->size() == key.string->size() &&
                   std::memcmp(nodeKey.string->get(), key.string->get(), static_cast<size_t>(key.string->size())) == 0;
        if (key.getType() == Variable::INT) return nodeKey.scalar.i == key.scalar.i;
        return key.getType() == Variable::LONG && nodeKey.payload.l == key.payload.l;
    }

    // Built by the first search that can use it (searches are const).
    mutable KeyIndex index;
    mutable bool indexRefused = false;
    // Keys that are texts, ints and longs.
    int textKeys = 0;
    int intKeys = 0;
    int longKeys = 0;
    // The pending nodes, a list through their smaller (the one before) and
    // greater (the one after) links; a pending node's parent is null and its
    // count 0, where a linked node counts at least itself. Only a map whose
    // index is built has any.
    Node *pendingHead = nullptr;
    int pendingCount = 0;
    // The node the last search by a key alike the others found or the last
    // append gave: a map is most often asked for one key several times in a
    // row (check, then read or store). Forgotten when its node goes.
    mutable Node *recent = nullptr;
};

}  // namespace Orvanel
