#pragma once
// Ordered map as an AVL tree with parent links: lookups without recursion,
// iteration and removal without a stack. Each node also counts the nodes of
// its subtree, so that the n-th node in key order is found in O(log n), and
// the map keeps the last node found by position: stepping to the position
// next to it costs what a step of an in-order walk costs.
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "core/String.h"

namespace Orvanel {

// Key comparison of Map: 0 for equal keys, else below 0 when a orders
// before b. std::less gives pointer keys a total order by address. Testing
// the order first lets integer keys compile to one compare per tree level.
template <class K>
struct MapCompare {
    static int compare(const K &a, const K &b) {
        if (std::less<K>()(a, b)) return -1;
        return a == b ? 0 : 1;
    }
};

// Text keys: one unsigned byte comparison per node instead of an equality
// test followed by an order test. Texts are equal when their lengths match and
// their bytes up to the first NUL do. Texts whose bytes match up to a NUL but
// whose lengths differ order by length, shorter first: sending them to the
// greater side both ways round would let a rotation hide a key from lookups.
template <>
struct MapCompare<String> {
    static int compare(const String &a, const String &b) {
        int order = a.get() == b.get() ? 0 : strcmp(a.get(), b.get());
        if (order != 0 || a.size() == b.size()) return order;
        return a.size() < b.size() ? -1 : 1;
    }
};

// Where the nodes of a map with these key and value types live: the global
// heap, unless a specialisation with the same two functions names another.
template <class K, class V>
struct MapNodeHeap {
    static void *allocate(size_t size) { return ::operator new(size); }
    static void deallocate(void *node) { ::operator delete(node); }
};

// Node fields in this order: parent, greater-key subtree, smaller-key subtree,
// balance (height of greater side minus height of smaller side), the node
// count of the subtree (the node itself included), key, value. Balance and
// count share the word that the key's alignment leaves after the links.
template <class K, class V>
struct MapNode {
    MapNode *parent;
    MapNode *greater = nullptr;
    MapNode *smaller = nullptr;
    int balance = 0;
    int count = 1;
    K key;
    V value;

    static void *operator new(size_t size) { return MapNodeHeap<K, V>::allocate(size); }
    static void operator delete(void *node) { MapNodeHeap<K, V>::deallocate(node); }

    template <class Key>
    MapNode(MapNode *parent, Key &&key) : parent(parent), key(std::forward<Key>(key)), value() {}
    MapNode(MapNode *parent, const MapNode &other)
        : parent(parent), balance(other.balance), count(other.count), key(other.key), value(other.value) {}
};

// A set's node: no value.
template <class K>
struct MapNode<K, void> {
    MapNode *parent;
    MapNode *greater = nullptr;
    MapNode *smaller = nullptr;
    int balance = 0;
    int count = 1;
    K key;

    template <class Key>
    MapNode(MapNode *parent, Key &&key) : parent(parent), key(std::forward<Key>(key)) {}
    MapNode(MapNode *parent, const MapNode &other)
        : parent(parent), balance(other.balance), count(other.count), key(other.key) {}
};

template <class K, class V, class Compare = MapCompare<K>>
class Map {
public:
    using Node = MapNode<K, V>;

    // In-order walk; dereferencing gives the node.
    class Iterator {
    public:
        explicit Iterator(Node *node) : node(node) {}
        Node &operator*() const { return *node; }
        Node *operator->() const { return node; }
        Iterator &operator++() {
            node = next(node);
            return *this;
        }
        bool operator==(const Iterator &other) const { return node == other.node; }
        bool operator!=(const Iterator &other) const { return node != other.node; }

    private:
        Node *node;
    };

    Map() = default;
    Map(const Map &other) { copyFrom(other); }
    Map(Map &&other) : count(other.count), root(other.root), cursor(other.cursor), cursorPosition(other.cursorPosition) {
        other.count = 0;
        other.root = nullptr;
        other.cursor = nullptr;
    }
    ~Map() { clear(); }

    Map &operator=(const Map &other) {
        if (this == &other) return *this;
        clear();
        copyFrom(other);
        return *this;
    }
    Map &operator=(Map &&other) {
        if (this == &other) return *this;
        clear();
        std::swap(count, other.count);
        std::swap(root, other.root);
        std::swap(cursor, other.cursor);
        std::swap(cursorPosition, other.cursorPosition);
        return *this;
    }

    int size() const { return count; }
    Node *getRoot() const { return root; }

    Node *find(const K &key) const {
        Node *parent;
        int order;
        return walk(key, parent, order);
    }

    // The node of key; a new one (value-initialised, int 0) when key is absent.
    // A present key's node comes back untouched.
    Node *append(const K &key) { return insert(key); }
    Node *append(K &&key) { return insert(std::move(key)); }

    // Removes key's node; false when key is absent.
    bool remove(const K &key) {
        Node *node = find(key);
        if (!node) return false;
        delete removeNode(node);
        return true;
    }

    // Unlinks node and gives it back with its links cleared; the caller frees it.
    Node *removeNode(Node *node) {
        count--;
        cursor = nullptr;
        Node *parent = node->parent;
        Node *start;
        bool greaterShorter;
        if (node->smaller && node->greater) {
            // The in-order successor takes the node's place, links and balance.
            Node *successor = node->greater;
            while (successor->smaller) successor = successor->smaller;
            if (successor == node->greater) {
                start = successor;
                greaterShorter = true;
            } else {
                start = successor->parent;
                greaterShorter = false;
                start->smaller = successor->greater;
                if (successor->greater) successor->greater->parent = start;
                successor->greater = node->greater;
                node->greater->parent = successor;
            }
            successor->smaller = node->smaller;
            node->smaller->parent = successor;
            successor->balance = node->balance;
            // The walk up from start below takes the node itself off this count.
            successor->count = node->count;
            successor->parent = parent;
            relink(parent, node, successor);
        } else {
            Node *child = node->smaller ? node->smaller : node->greater;
            if (child) child->parent = parent;
            greaterShorter = parent && parent->greater == node;
            relink(parent, node, child);
            start = parent;
        }
        node->parent = node->smaller = node->greater = nullptr;
        node->count = 1;
        for (Node *above = start; above; above = above->parent) above->count--;
        if (start) removeRebalance(start, greaterShorter);
        return node;
    }

    // Destroys every node; size 0.
    void clear() {
        destroy(root);
        root = nullptr;
        count = 0;
        cursor = nullptr;
    }

    // The node at position (0 = first in key order), null outside 0..size-1.
    // The position next to the last one asked for, or the same one, is one
    // step from the node kept; any other takes one walk down from the root.
    // Every change of the tree's shape drops the kept node.
    Node *at(int position) const {
        if (position < 0 || position >= count) return nullptr;
        Node *node;
        if (cursor && position == cursorPosition + 1) {
            node = next(cursor);
        } else if (cursor && position == cursorPosition) {
            node = cursor;
        } else if (cursor && position == cursorPosition - 1) {
            node = previous(cursor);
        } else {
            node = root;
            for (int skip = position;;) {
                int smaller = node->smaller ? node->smaller->count : 0;
                if (skip == smaller) break;
                if (skip < smaller) {
                    node = node->smaller;
                } else {
                    skip -= smaller + 1;
                    node = node->greater;
                }
            }
        }
        cursor = node;
        cursorPosition = position;
        return node;
    }

    static Node *first(Node *node) {
        if (node)
            while (node->smaller) node = node->smaller;
        return node;
    }
    Node *first() const { return first(root); }
    // Successor in key order, null after the last node.
    static Node *next(Node *node) {
        if (node->greater) return first(node->greater);
        while (node->parent && node->parent->greater == node) node = node->parent;
        return node->parent;
    }

    // Predecessor in key order, null before the first node.
    static Node *previous(Node *node) {
        if (node->smaller) {
            node = node->smaller;
            while (node->greater) node = node->greater;
            return node;
        }
        while (node->parent && node->parent->smaller == node) node = node->parent;
        return node->parent;
    }

    Iterator begin() const { return Iterator(first()); }
    Iterator end() const { return Iterator(nullptr); }

protected:
    // Links node, made outside the map with a key it doesn't hold yet, where
    // a walk puts that key.
    void link(Node *node) {
        Node *parent;
        int order;
        walk(node->key, parent, order);
        node->parent = parent;
        node->smaller = node->greater = nullptr;
        node->balance = 0;
        node->count = 1;
        hang(node, parent, order);
    }

    // Makes the map the count nodes of sorted, in that order, which must be
    // the order of their keys: every node the map held before must be among
    // them. O(count), and the tree comes out of the least height.
    void rebuild(Node *const *sorted, int nodes) {
        hangBalanced(sorted, 0, nodes, nullptr, root);
        count = nodes;
        cursor = nullptr;
    }

    // Drops the node kept by at(): positions changed outside the tree.
    void forgetCursor() const { cursor = nullptr; }

private:
    static Node *&child(Node *node, bool greater) { return greater ? node->greater : node->smaller; }

    // Walks from the root: an equal key stops the walk, a smaller one goes
    // left, a greater one right. Answers key's node or null; parent is the last
    // node left behind and order the comparison that left it, which tells the
    // slot where key's node would hang. The walk keeps node pointers and
    // branches on the comparison: integer keys then cost one compare per level.
    Node *walk(const K &key, Node *&parent, int &order) const {
        Node *node = root;
        parent = nullptr;
        order = 0;
        while (node) {
            order = Compare::compare(key, node->key);
            if (order < 0) {
                parent = node;
                node = node->smaller;
            } else if (order > 0) {
                parent = node;
                node = node->greater;
            } else {
                break;
            }
        }
        return node;
    }

    template <class Key>
    Node *insert(Key &&key) {
        Node *parent;
        int order;
        if (Node *node = walk(key, parent, order)) return node;
        Node *node = new Node(parent, std::forward<Key>(key));
        if (!node) throw "Map::append(): can't allocate memory\n";
        hang(node, parent, order);
        return node;
    }

    // Links a new node in the slot that walk() left: under parent, on the
    // side of order (or at the root).
    void hang(Node *node, Node *parent, int order) {
        if (!parent)
            root = node;
        else
            child(parent, order > 0) = node;
        count++;
        cursor = nullptr;
        for (Node *above = parent; above; above = above->parent) above->count++;
        if (parent) insertRebalance(node);
    }

    // Hangs sorted[low..high) as a subtree of the least height under parent,
    // in slot; answers its height. Both sides of each node differ by at most
    // one node, so their heights differ by at most one.
    static int hangBalanced(Node *const *sorted, int low, int high, Node *parent, Node *&slot) {
        if (low >= high) {
            slot = nullptr;
            return 0;
        }
        int middle = low + (high - low) / 2;
        Node *node = sorted[middle];
        slot = node;
        node->parent = parent;
        int smallerHeight = hangBalanced(sorted, low, middle, node, node->smaller);
        int greaterHeight = hangBalanced(sorted, middle + 1, high, node, node->greater);
        node->balance = greaterHeight - smallerHeight;
        node->count = high - low;
        return 1 + (smallerHeight > greaterHeight ? smallerHeight : greaterHeight);
    }

    // Puts replacement where node hung under parent (or at the root).
    void relink(Node *parent, Node *node, Node *replacement) {
        if (!parent)
            root = replacement;
        else
            child(parent, parent->greater == node) = replacement;
    }

    // Lifts node above its parent, fixing every parent link, the slot of the
    // subtree's former parent (or the root) and the two subtree counts that
    // change. Balances are the caller's.
    void rotateUp(Node *node) {
        Node *parent = node->parent;
        bool greater = parent->greater == node;
        Node *inner = child(node, !greater);
        child(parent, greater) = inner;
        if (inner) inner->parent = parent;
        child(node, !greater) = parent;
        node->parent = parent->parent;
        relink(parent->parent, parent, node);
        parent->parent = node;
        node->count = parent->count;
        parent->count = 1 + (parent->smaller ? parent->smaller->count : 0) + (parent->greater ? parent->greater->count : 0);
    }

    // Rotates the ±2 node whose heavy child (on the side of sign) is heavy;
    // returns the subtree's new top. A child leaning the other way takes a
    // double rotation through its inner grandchild.
    Node *rotateHeavy(Node *node, Node *heavy, int sign) {
        if (heavy->balance == sign) {
            rotateUp(heavy);
            heavy->balance = node->balance = 0;
            return heavy;
        }
        Node *inner = child(heavy, sign < 0);
        int innerBalance = inner->balance;
        rotateUp(inner);
        rotateUp(inner);
        node->balance = innerBalance == sign ? -sign : 0;
        heavy->balance = innerBalance == -sign ? sign : 0;
        inner->balance = 0;
        return inner;
    }

    // Walks up from a new node until a subtree's height stops changing.
    void insertRebalance(Node *node) {
        for (Node *parent = node->parent; parent; node = parent, parent = parent->parent) {
            int sign = parent->greater == node ? 1 : -1;
            parent->balance += sign;
            if (parent->balance == 0) return;
            if (parent->balance == 2 * sign) {
                rotateHeavy(parent, node, sign);
                return;
            }
        }
    }

    // Walks up from node, whose greater (or smaller) side became one shorter,
    // while subtree heights keep shrinking.
    void removeRebalance(Node *node, bool greaterShorter) {
        while (node) {
            int sign = greaterShorter ? -1 : 1;
            node->balance += sign;
            if (node->balance == sign) return;
            Node *top = node;
            if (node->balance != 0) {
                Node *heavy = child(node, sign > 0);
                if (heavy->balance == 0) {
                    // Height unchanged: the child now leans back, the node stays heavy.
                    rotateUp(heavy);
                    heavy->balance = -sign;
                    node->balance = sign;
                    return;
                }
                top = rotateHeavy(node, heavy, sign);
            }
            node = top->parent;
            if (node) greaterShorter = node->greater == top;
        }
    }

    // Copies other into this empty map; a failure frees the part copied so far.
    void copyFrom(const Map &other) {
        try {
            copyTree(other.root, nullptr, root);
        } catch (...) {
            clear();
            throw;
        }
        count = other.count;
        cursor = nullptr;
    }

    // Copies the shape and balances as they are. Each node is linked before its
    // children are copied, so a failure leaves a tree that clear() can free.
    static void copyTree(const Node *source, Node *parent, Node *&slot) {
        if (!source) return;
        slot = new Node(parent, *source);
        if (!slot) throw "Map::operator=(): can't allocate memory\n";
        copyTree(source->smaller, slot, slot->smaller);
        copyTree(source->greater, slot, slot->greater);
    }

    static void destroy(Node *node) {
        if (!node) return;
        destroy(node->smaller);
        destroy(node->greater);
        delete node;
    }

    int count = 0;
    Node *root = nullptr;
    // The node that at() found last and its position; null when none or
    // after a change of shape.
    mutable Node *cursor = nullptr;
    mutable int cursorPosition = 0;
};

}  // namespace Orvanel
