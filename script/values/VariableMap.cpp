#include "script/values/VariableMap.h"

#include <utility>

#include "core/MemoryPool.h"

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

void *MapNodeHeap<Variable, Variable>::allocate(size_t size) {
    if (size <= NODE_BLOCK) return nodePool().allocate();
    return ::operator new(size);
}

void MapNodeHeap<Variable, Variable>::deallocate(void *node) {
    if (node && nodePool().deallocate(node)) return;
    ::operator delete(node);
}

#else

// With the malloc allocator every node is its own block, for the sanitizers.
void *MapNodeHeap<Variable, Variable>::allocate(size_t size) { return ::operator new(size); }
void MapNodeHeap<Variable, Variable>::deallocate(void *node) { ::operator delete(node); }

#endif

// A copy is indexed again by its own first search.
VariableMap::VariableMap(const VariableMap &other) : Tree(other), textKeys(other.textKeys), intKeys(other.intKeys) {}

VariableMap::VariableMap(VariableMap &&other) noexcept
    : Tree(std::move(other)),
      index(std::move(other.index)),
      indexRefused(other.indexRefused),
      textKeys(other.textKeys),
      intKeys(other.intKeys) {
    other.indexRefused = false;
    other.textKeys = other.intKeys = 0;
}

VariableMap &VariableMap::operator=(const VariableMap &other) {
    if (this == &other) return *this;
    index.clear();
    indexRefused = false;
    textKeys = intKeys = 0;
    Tree::operator=(other);
    textKeys = other.textKeys;
    intKeys = other.intKeys;
    return *this;
}

VariableMap &VariableMap::operator=(VariableMap &&other) noexcept {
    if (this == &other) return *this;
    Tree::operator=(std::move(other));
    index = std::move(other.index);
    indexRefused = other.indexRefused;
    textKeys = other.textKeys;
    intKeys = other.intKeys;
    other.indexRefused = false;
    other.textKeys = other.intKeys = 0;
    return *this;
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
    if (index.isBuilt() && allKeysLike(key)) {
        if (Node *node = index.find(key)) return node;
    }
    const int before = size();
    Node *node = Tree::append(key);
    if (size() != before) noteAdded(node);
    return node;
}

bool VariableMap::remove(const Variable &key) {
    Node *node = find(key);
    if (!node) return false;
    delete removeNode(node);
    return true;
}

VariableMap::Node *VariableMap::removeNode(Node *node) {
    countKey(node->key, -1);
    if (KeyIndex::isIndexed(node->key) && index.isBuilt()) index.erase(node);
    return Tree::removeNode(node);
}

void VariableMap::clear() {
    Tree::clear();
    index.clear();
    indexRefused = false;
    textKeys = intKeys = 0;
}

}  // namespace Orvanel
