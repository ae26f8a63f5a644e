#pragma once
// The element ids of a COLLADA document, indexed once, so that resolving a
// reference costs no walk of the tree. A lookup gives exactly the element
// Xml::find with the path `* id="..."` gives below a scope element: the
// search order of find (the direct children of a node, then the subtrees of
// those children in order) is numbered once, and among the elements with
// the id inside the scope's subtree the one first in that order wins.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orvanel {

class Xml;

class MeshFileDAEIds {
public:
    // Indexes every element below root (root itself is never a result).
    void build(Xml *root);
    void clear();
    // The element with the id (the bytes as written, not entity-encoded)
    // first in find's order below scope, or null. A scope that is not in the
    // indexed tree finds nothing.
    Xml *find(Xml *scope, const char *id, int length) const;

private:
    struct Element {
        Xml *node;
        int32_t end;  // one past the last element of its subtree, in document order
    };
    // One id's elements in document order, and a sparse table over their
    // ranks in find's order: level k holds the best of 2^k consecutive ones.
    struct Group {
        std::vector<int32_t> positions;
        std::vector<std::vector<int32_t>> best;
    };

    void number(Xml *node);
    void rank(Xml *node);
    int32_t better(const Group &group, int32_t a, int32_t b) const;

    std::vector<Element> elements;                 // document order (preorder)
    std::vector<int32_t> order;                    // rank in find's order per element
    std::unordered_map<const Xml *, int32_t> position;  // element -> document position
    std::unordered_map<std::string, Group> groups;
    int32_t next_rank = 0;
    Xml *root = nullptr;
};

}  // namespace Orvanel
