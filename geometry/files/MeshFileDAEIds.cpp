/*
 * Answers id lookups below a scope element from an index built once over the tree. build numbers
 * the elements in document order, which makes a subtree one contiguous range, then ranks them in
 * search order and prepares a range-minimum table per id. find turns the scope into such a range
 * and takes the lowest rank in it. The index holds plain pointers into the tree, so it must be
 * rebuilt when the tree changes.
 */
#include "geometry/files/MeshFileDAEIds.h"

#include <algorithm>

#include "documents/Xml.h"

namespace Orvanel {

void MeshFileDAEIds::clear() {
    elements.clear();
    order.clear();
    position.clear();
    groups.clear();
    next_rank = 0;
    root = nullptr;
}

// Recursion follows the tree, which the document reader keeps within
// Xml::MAX_DEPTH levels.
void MeshFileDAEIds::number(Xml *node) {
    for (int i = 0; i < node->getNumChildren(); i++) {
        Xml *child = node->getChild(i);
        // Kept as an index because the recursion grows elements and may move its storage.
        const int32_t at = static_cast<int32_t>(elements.size());
        elements.push_back({child, 0});
        position[child] = at;
        number(child);
        elements[at].end = static_cast<int32_t>(elements.size());
    }
}

// find looks at all direct children before it descends into any of them.
void MeshFileDAEIds::rank(Xml *node) {
    const int count = node->getNumChildren();
    // With children A and B, and A1 below A, document order is A, A1, B but the ranks are A 0, B
    // 1, A1 2.
    for (int i = 0; i < count; i++) order[position[node->getChild(i)]] = next_rank++;
    for (int i = 0; i < count; i++) rank(node->getChild(i));
}

void MeshFileDAEIds::build(Xml *tree) {
    clear();
    root = tree;
    number(tree);
    order.assign(elements.size(), 0);
    rank(tree);
    for (int32_t at = 0; at < static_cast<int32_t>(elements.size()); at++) {
        Xml *node = elements[at].node;
        const int arg = node->findArg("id");
        if (arg == -1) continue;
        const String &id = node->getArgValue(arg);
        // Positions arrive in ascending order, which the binary searches in find rely on.
        groups[std::string(id.get(), static_cast<size_t>(id.size()))].positions.push_back(at);
    }
    for (auto &entry : groups) {
        Group &group = entry.second;
        const int32_t n = static_cast<int32_t>(group.positions.size());
        std::vector<int32_t> level(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; i++) level[i] = i;
        group.best.push_back(level);
        // Five elements give levels of 5, 4 and 2 entries; the next would need windows of 8.
        for (int32_t span = 1; 2 * span <= n; span *= 2) {
            const std::vector<int32_t> &below = group.best.back();
            std::vector<int32_t> next(static_cast<size_t>(n - 2 * span + 1));
            for (int32_t i = 0; i + 2 * span <= n; i++) next[i] = better(group, below[i], below[i + span]);
            group.best.push_back(std::move(next));
        }
    }
}

int32_t MeshFileDAEIds::better(const Group &group, int32_t a, int32_t b) const {
    return order[group.positions[a]] <= order[group.positions[b]] ? a : b;
}

Xml *MeshFileDAEIds::find(Xml *scope, const char *id, int length) const {
    int32_t from = 0, to = static_cast<int32_t>(elements.size());
    if (scope != root) {
        const auto it = position.find(scope);
        if (it == position.end()) return nullptr;
        from = it->second + 1;
        to = elements[it->second].end;
    }
    const auto found = groups.find(std::string(id, static_cast<size_t>(length)));
    if (found == groups.end()) return nullptr;
    const Group &group = found->second;
    const auto first = std::lower_bound(group.positions.begin(), group.positions.end(), from);
    const auto last = std::lower_bound(group.positions.begin(), group.positions.end(), to);
    const int32_t i = static_cast<int32_t>(first - group.positions.begin());
    const int32_t j = static_cast<int32_t>(last - group.positions.begin());
    if (i >= j) return nullptr;
    // The largest power of two that fits is used twice, from each end. For i = 1 and j = 6, span
    // is 4 and the windows 1 to 4 and 2 to 5 overlap harmlessly.
    int k = 0;
    while ((int32_t(2) << k) <= j - i) k++;
    const int32_t span = int32_t(1) << k;
    const int32_t best = better(group, group.best[k][i], group.best[k][j - span]);
    return elements[group.positions[best]].node;
}

}  // namespace Orvanel
