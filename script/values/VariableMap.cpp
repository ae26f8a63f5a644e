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
VariableMap::VariableMap(const VariableMap &other) : Tree(other), otherKeys(other.otherKeys) {}

VariableMap::VariableMap(VariableMap &&other) noexcept
    : Tree(std::move(other)), index(std::move(other.index)), indexRefused(other.indexRefused), otherKeys(other.otherKeys) {
    other.indexRefused = false;
    other.otherKeys = 0;
}

VariableMap &VariableMap::operator=(const VariableMap &other) {
    if (this == &other) return *this;
    index.clear();
    indexRefused = false;
    otherKeys = 0;
    Tree::operator=(other);
    otherKeys = other.otherKeys;
    return *this;
}

VariableMap &VariableMap::operator=(VariableMap &&other) noexcept {
    if (this == &other) return *this;
    Tree::operator=(std::move(other));
    index = std::move(other.index);
    indexRefused = other.indexRefused;
    otherKeys = other.otherKeys;
    other.indexRefused = false;
    other.otherKeys = 0;
    return *this;
}

void VariableMap::build() const {
    index.clear();
    for (Node *node = first(); node; node = next(node)) {
        if (node->key.getType() == Variable::STRING && !index.insert(node)) {
            index.clear();
            indexRefused = true;
            return;
        }
    }
}

void VariableMap::noteAdded(Node *node) {
    if (node->key.getType() != Variable::STRING) {
        otherKeys++;
    } else if (index.isBuilt() && !index.insert(node)) {
        index.clear();
        indexRefused = true;
    }
}

// A text found in the index needs no walk; any other key takes the tree's
// one walk, which finds a present key or links a new one.
VariableMap::Node *VariableMap::append(const Variable &key) {
    if (key.getType() == Variable::STRING && otherKeys == 0 && index.isBuilt()) {
        if (Node *node = index.find(key.string->get(), key.string->size(), TextKeyIndex::hashOf(key))) return node;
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
    if (node->key.getType() != Variable::STRING)
        otherKeys--;
    else if (index.isBuilt())
        index.erase(node);
    return Tree::removeNode(node);
}

void VariableMap::clear() {
    Tree::clear();
    index.clear();
    indexRefused = false;
    otherKeys = 0;
}

}  // namespace Orvanel
