#include "script/values/VariableMap.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "core/MemoryPool.h"
#include "script/values/MapSpares.h"

namespace Orvanel {

#ifndef ORVANEL_MALLOC_ALLOCATOR

namespace {

constexpr int NODE_BLOCK = 128;
static_assert(sizeof(VariableMap::Node) <= NODE_BLOCK);

// Made at the first node; never destroyed, as maps may outlive static
// destructors.
MemoryPool &nodePool() {
    static constinit MemoryPool pool(NODE_BLOCK);
    static const bool ready = (pool.init(), true);
    (void)ready;
    return pool;
}

}  // namespace

// Every node is a pool block: a block kept by the thread (MapSpares) is one.
void *MapNodeHeap<Variable, Variable>::allocate(size_t size) {
    if (size <= NODE_BLOCK) {
        if (void *block = MapSpares::takeNode()) return block;
        return nodePool().allocate();
    }
    return ::operator new(size);
}

void MapNodeHeap<Variable, Variable>::deallocate(void *node) {
    if (!node) return;
    if (MapSpares::giveNode(node) || nodePool().deallocate(node)) return;
    ::operator delete(node);
}

#else

// With the malloc allocator every node is its own block, for the sanitizers.
void *MapNodeHeap<Variable, Variable>::allocate(size_t size) { return ::operator new(size); }
void MapNodeHeap<Variable, Variable>::deallocate(void *node) { ::operator delete(node); }

#endif

// A copy is of the settled tree, and indexed again by its own first search.
VariableMap::VariableMap(const VariableMap &other)
    : Tree((other.settle(), other)), textKeys(other.textKeys), intKeys(other.intKeys),
      longKeys(other.longKeys) {}

VariableMap::VariableMap(VariableMap &&other) noexcept
    : Tree(std::move(other)),
      index(std::move(other.index)),
      indexRefused(other.indexRefused),
      textKeys(other.textKeys),
      intKeys(other.intKeys),
      longKeys(other.longKeys),
      pendingHead(other.pendingHead),
      pendingCount(other.pendingCount),
      recent(other.recent) {
    other.recent = nullptr;
    other.indexRefused = false;
    other.textKeys = other.intKeys = other.longKeys = 0;
    other.pendingHead = nullptr;
    other.pendingCount = 0;
}

VariableMap &VariableMap::operator=(const VariableMap &other) {
    if (this == &other) return *this;
    other.settle();
    dropPending();
    index.clear();
    indexRefused = false;
    textKeys = intKeys = longKeys = 0;
    Tree::operator=(other);
    textKeys = other.textKeys;
    intKeys = other.intKeys;
    longKeys = other.longKeys;
    return *this;
}

VariableMap &VariableMap::operator=(VariableMap &&other) noexcept {
    if (this == &other) return *this;
    dropPending();
    Tree::operator=(std::move(other));
    index = std::move(other.index);
    indexRefused = other.indexRefused;
    textKeys = other.textKeys;
    intKeys = other.intKeys;
    longKeys = other.longKeys;
    pendingHead = other.pendingHead;
    pendingCount = other.pendingCount;
    recent = other.recent;
    other.recent = nullptr;
    other.indexRefused = false;
    other.textKeys = other.intKeys = other.longKeys = 0;
    other.pendingHead = nullptr;
    other.pendingCount = 0;
    return *this;
}

namespace {

bool keyBefore(const VariableMap::Node *a, const VariableMap::Node *b) {
    return VariableKeyOrder::compare(a->key, b->key) < 0;
}

// An int key beside its node: the sort then reads no node.
struct IntKeyed {
    int32_t key;
    VariableMap::Node *node;
    bool operator<(const IntKeyed &other) const { return key < other.key; }
};

// Sorts count nodes by key, all ints, all longs or all texts. False when out of memory.
bool sortNodes(VariableMap::Node **nodes, int count) {
    if (count == 0 || nodes[0]->key.getType() != Variable::INT) {
        std::sort(nodes, nodes + count, keyBefore);
        return true;
    }
    std::unique_ptr<IntKeyed[]> keyed(new (std::nothrow) IntKeyed[count]);
    if (!keyed) return false;
    for (int i = 0; i < count; i++) keyed[i] = {nodes[i]->key.scalar.i, nodes[i]};
    std::sort(keyed.get(), keyed.get() + count);
    for (int i = 0; i < count; i++) nodes[i] = keyed[i].node;
    return true;
}

}  // namespace

// Few pending nodes are linked by a walk each. Many (a quarter of the tree's
// count or more, which pays for the pass over the whole tree) are sorted and
// merged with the tree's nodes in order, and the tree is rebuilt from the
// merged list. Memory for the lists is taken before anything moves: without
// it the nodes are linked one by one.
void VariableMap::linkPending() {
    const int linked = Tree::size();
    const int total = linked + pendingCount;
    std::unique_ptr<Node *[]> lists;
    if (pendingCount >= linked / 4) lists.reset(new (std::nothrow) Node *[total + pendingCount]);
    Node **pending = nullptr;
    bool sorted = false;
    if (lists) {
        pending = lists.get() + total;
        int i = 0;
        for (Node *node = pendingHead; node; node = node->greater) pending[i++] = node;
        sorted = sortNodes(pending, pendingCount);
    }
    if (!sorted) {
        for (Node *node = pendingHead; node;) {
            Node *after = node->greater;
            link(node);
            node = after;
        }
    } else {
        Node **merged = lists.get();
        Node *tree = Tree::first();
        int taken = 0;
        for (int out = 0; out < total; out++) {
            if (taken < pendingCount && (!tree || keyBefore(pending[taken], tree))) {
                merged[out] = pending[taken++];
            } else {
                merged[out] = tree;
                tree = Tree::next(tree);
            }
        }
        rebuild(merged, total);
    }
    pendingHead = nullptr;
    pendingCount = 0;
}

void VariableMap::build() const {
    index.clear();
    for (Node *node = first(); node; node = next(node)) {
        if (KeyIndex::isIndexed(node->key) && !index.insert(node)) {
            index.clear();
            indexRefused = true;
            return;
        }
    }
}

void VariableMap::countKey(const Variable &key, int change) {
    if (key.getType() == Variable::STRING)
        textKeys += change;
    else if (key.getType() == Variable::INT)
        intKeys += change;
    else if (key.getType() == Variable::LONG)
        longKeys += change;
}

void VariableMap::noteAdded(Node *node) {
    countKey(node->key, 1);
    if (KeyIndex::isIndexed(node->key) && index.isBuilt() && !index.insert(node)) {
        index.clear();
        indexRefused = true;
    }
}

// A text or int found in the index needs no walk; any other key takes the
// tree's one walk, which finds a present key or links a new one. The counts
// are read before the new key is: a key of another type makes the answer the
// tree's.
VariableMap::Node *VariableMap::append(const Variable &key) {
    const bool alike = allKeysLike(key);
    if (alike && recent && sameKey(recent->key, key)) return recent;
    Node *node = nullptr;
    if (index.isBuilt() && alike) {
        node = index.find(key);
        if (!node) node = appendPending(key);
    }
    if (!node) {
        settle();
        const int before = size();
        node = Tree::append(key);
        if (size() != before) noteAdded(node);
    }
    recent = node;
    return node;
}

bool VariableMap::remove(const Variable &key) {
    Node *node = find(key);
    if (!node) return false;
    delete removeNode(node);
    return true;
}

VariableMap::Node *VariableMap::removeNode(Node *node) {
    if (node == recent) recent = nullptr;
    countKey(node->key, -1);
    if (KeyIndex::isIndexed(node->key) && index.isBuilt()) index.erase(node);
    if (node->count == 0) {
        unlinkPending(node);
        return node;
    }
    return Tree::removeNode(node);
}

// Null when the index can't take the node: it is then dropped, the map
// settled, and the key goes down the tree as in a map without an index.
VariableMap::Node *VariableMap::appendPending(const Variable &key) {
    Node *node = new Node(nullptr, key);
    if (!node) throw "VariableMap::append(): can't allocate memory\n";
    if (!index.insert(node)) {
        delete node;
        index.clear();
        indexRefused = true;
        return nullptr;
    }
    node->count = 0;
    node->greater = pendingHead;
    if (pendingHead) pendingHead->smaller = node;
    pendingHead = node;
    pendingCount++;
    countKey(key, 1);
    forgetCursor();
    return node;
}

void VariableMap::unlinkPending(Node *node) {
    if (node->smaller)
        node->smaller->greater = node->greater;
    else
        pendingHead = node->greater;
    if (node->greater) node->greater->smaller = node->smaller;
    node->smaller = node->greater = nullptr;
    node->count = 1;
    pendingCount--;
    forgetCursor();
}

// Only where every node goes (clear, assignment, the end), so the recent
// node is forgotten here too.
void VariableMap::dropPending() {
    recent = nullptr;
    for (Node *node = pendingHead; node;) {
        Node *after = node->greater;
        delete node;
        node = after;
    }
    pendingHead = nullptr;
    pendingCount = 0;
}

// A built index keeps its slots, as a cleared vector keeps its capacity:
// a map cleared and filled again (the commonest reuse) then neither grows
// the index step by step nor faults its pages in again.
void VariableMap::clear() {
    dropPending();
    Tree::clear();
    index.empty();
    indexRefused = false;
    textKeys = intKeys = longKeys = 0;
}

void VariableMap::reset() {
    clear();
    index.clear();
}

void VariableMap::keysRewritten() {
    settle();
    recent = nullptr;
    index.clear();
    indexRefused = false;
    textKeys = intKeys = longKeys = 0;
    for (Node *node = first(); node; node = next(node)) countKey(node->key, 1);
}

}  // namespace Orvanel
