// The closest-point sphere tree of a Path: built on the first query after an
// edit, walked by both closest searches. Building and copying run on explicit
// work stacks, since a hostile path can make the tree as deep as it is long.
#include <climits>
#include <cmath>

#include "core/math/MatrixFormulas.h"
#include "geometry/Path.h"

namespace Orvanel {

using namespace MatrixFormulas;

namespace {

// A node still to be built and its segments, a range of the work list.
struct BuildTask {
    int node;
    int begin;
    int end;
};

// A tree node still to be copied and the copied parent that points to it.
struct CopyTask {
    int source;
    int parent;
    bool right;
};

Path::TreeNode emptyNode() {
    return Path::TreeNode{{0.0f, 0.0f, 0.0f}, -1.0f, -1, -1, 0, 0};
}

float distance(const float center[3], const Math::vec3 &point) {
    const Math::vec3 d = makeVec3(center[0] - point.x, center[1] - point.y, center[2] - point.z);
    return std::sqrt(dot3(d, d));
}

}  // namespace

// The lock is held from the emptiness test to the end of the copy, so two
// searches on a fresh path build it once.
void Path::update_tree() {
    SpinLockGuard guard(&lock);
    if (nodes.size() != 0) return;
    node_segments.clear();
    VectorStack<int, 1024> list;
    for (int i = 0; i + 1 < frames.size(); i++) list.append(i);
    VectorStack<TreeNode, 128> tree;
    tree.append(emptyNode());
    create_tree(tree, list);
    if (nodes.getCapacity() < tree.size()) {
        nodes.resize(tree.size());
        nodes.clear();
    }
    copy_tree(tree);
}

// Pre-order: each node's left child is built (and appended) before its
// right sibling's subtree, and leaves take their segments in that order,
// exactly as the recursive form would.
void Path::create_tree(Vector<TreeNode> &tree, Vector<int> &list) {
    VectorStack<BuildTask, 128> tasks;
    VectorStack<int, 128> rightSide;
    tasks.append({0, 0, list.size()});
    while (tasks.size() != 0) {
        const BuildTask task = tasks.pop();
        const int count = task.end - task.begin;
        TreeNode node = emptyNode();

        // Limit: the box starts 0.0001 around the first point, so a single
        // point still has a non-empty box.
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        bool first = true;
        for (int i = task.begin; i < task.end; i++) {
            for (int end = 0; end < 2; end++) {
                const Math::vec3 &p = frames[list[i] + end].position;
                for (int k = 0; k < 3; k++) {
                    if (first) {
                        low[k] = p[k] - 0.0001f;
                        high[k] = p[k] + 0.0001f;
                    } else {
                        if (p[k] < low[k]) low[k] = p[k];
                        if (p[k] > high[k]) high[k] = p[k];
                    }
                }
                first = false;
            }
        }
        for (int k = 0; k < 3; k++) node.center[k] = (low[k] + high[k]) / 2.0f;
        float farthest = 0.0f;
        for (int i = task.begin; i < task.end; i++)
            for (int end = 0; end < 2; end++) {
                const float d = distance(node.center, frames[list[i] + end].position);
                if (d > farthest) farthest = d;
            }
        node.radius = farthest;

        // The axis whose split is most even; ties keep the earlier axis.
        // Limit: the best starts above every possible difference, so a
        // split that leaves one side empty on every axis, however many
        // segments share it, makes a leaf instead of an endless split.
        int axis = -1;
        int best = INT_MAX;
        if (count >= 2) {
            for (int k = 0; k < 3; k++) {
                const float twice = 2.0f * node.center[k];
                int right = 0;
                for (int i = task.begin; i < task.end; i++)
                    if (frames[list[i]].position[k] + frames[list[i] + 1].position[k] >= twice) right++;
                const int difference = std::abs(count - 2 * right);
                if (difference < best) best = difference, axis = k;
            }
        }
        if (count < 2 || best == count) {
            node.begin = node_segments.size();
            for (int i = task.begin; i < task.end; i++) node_segments.append(list[i]);
            node.end = node_segments.size();
            tree[task.node] = node;
            continue;
        }

        // Stable split of the range: the left side moves down in place, the
        // right side follows it from the scratch list.
        const float twice = 2.0f * node.center[axis];
        int left = task.begin;
        rightSide.clear();
        for (int i = task.begin; i < task.end; i++) {
            const int s = list[i];
            if (frames[s].position[axis] + frames[s + 1].position[axis] >= twice)
                rightSide.append(s);
            else
                list[left++] = s;
        }
        for (int i = 0; i < rightSide.size(); i++) list[left + i] = rightSide[i];
        node.left = tree.size();
        node.right = tree.size() + 1;
        tree.append(emptyNode());
        tree.append(emptyNode());
        tree[task.node] = node;
        tasks.append({node.right, left, task.end});
        tasks.append({node.left, task.begin, left});
    }
}

void Path::copy_tree(const Vector<TreeNode> &tree) {
    VectorStack<CopyTask, 128> tasks;
    tasks.append({0, -1, false});
    while (tasks.size() != 0) {
        const CopyTask task = tasks.pop();
        const TreeNode &source = tree[task.source];
        const int index = nodes.size();
        TreeNode copy = source;
        copy.left = copy.right = -1;
        nodes.append(copy);
        if (task.parent >= 0) (task.right ? nodes[task.parent].right : nodes[task.parent].left) = index;
        if (source.left == -1) continue;
        tasks.append({source.right, index, true});
        tasks.append({source.left, index, false});
    }
}

// Segments are examined leaf by leaf and only a strictly nearer one replaces
// the best, so among equally near segments the first examined wins. The
// parameter stays -1 when no segment was examined.
int Path::closestSegment(const Math::vec3 &point, float &parameter) {
    update_tree();
    float best = 1e9f;
    int result = 0;
    parameter = -1.0f;
    VectorStack<int, 128> pending;
    int current = 0;
    for (;;) {
        const TreeNode &node = nodes[current];
        for (int i = node.begin; i < node.end; i++) {
            const int s = node_segments[i];
            const Math::vec3 &a = frames[s].position;
            const Math::vec3 d = difference(frames[s + 1].position, a);
            const float l = dot3(d, d);
            float t = 0.0f;
            // Limit: a segment shorter than 0.001 counts as its start point.
            if (l >= 1e-6f) {
                t = dot3(difference(point, a), d) / l;
                if (t < 0.0f) t = 0.0f;
                if (t > 1.0f) t = 1.0f;
            }
            const Math::vec3 c = makeVec3(a.x + d.x * t, a.y + d.y * t, a.z + d.z * t);
            const Math::vec3 e = difference(c, point);
            const float distance2 = dot3(e, e);
            if (distance2 < best) {
                best = distance2;
                result = s;
                parameter = t;
            }
        }
        if (node.left == -1) {
            if (pending.size() == 0) break;
            current = pending.pop();
            continue;
        }
        const TreeNode &l = nodes[node.left];
        const TreeNode &r = nodes[node.right];
        const float dl = distance(l.center, point) - l.radius;
        const float dr = distance(r.center, point) - r.radius;
        const float reach = std::sqrt(best);
        const int nearer = dl < dr ? node.left : node.right;
        if (!(dl >= reach || dr >= reach)) pending.append(dl < dr ? node.right : node.left);
        current = nearer;
    }
    return result;
}

}  // namespace Orvanel
