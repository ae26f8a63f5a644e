// The COLLADA reader's entry and its visual scene: the node tree with its
// transformation elements and its geometry and controller instances.
#include "geometry/files/MeshFileDAE.h"

#include <climits>
#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "core/math/MatrixFormulas.h"

namespace Orvanel {

namespace {

// A file that can't be opened or reports a size of 0 or less gives 0, so the budget made from it
// is never negative.
int64_t file_bytes(const char *name) {
    File file;
    if (!file.open(name, "rb")) return 0;
    const int64_t size = file.getSize();
    return size > 0 ? size : 0;
}

}  // namespace

// Runs both stages. The XML tree lives just long enough to fill the record tables, and assemble
// then works without it. The fields set below are reset here, but node_visits, nodes_stopped and
// the tables other than nodes are not, so an object is meant for one load.
int MeshFileDAE::load(Mesh &mesh, const char *name) {
    if (!Xml::load(name)) {
        Log::error("MeshFileDAE::load(): can't open \"%s\" file\n", name ? name : "");
        Xml::clear();
        return 0;
    }
    if (getName() != String("COLLADA")) {
        Log::error("MeshFileDAE::load(): bad COLLADA file \"%s\"\n", name);
        Xml::clear();
        return 0;
    }
    fill_budget = file_bytes(name) / 2;
    up_axis = Y_UP;
    unit_scale = 1.0f;
    // The range starts inverted, so the first time key found replaces both ends. If it is still
    // inverted after parsing, no record carried time keys.
    time_min = 1e9f;
    time_max = -1e9f;
    nodes.clear();
    // Record 0 is the root that parse_scene passes as parent. It must exist before parsing,
    // because add_node indexes the parent without a check.
    nodes.append(Node());
    ids.build(this);
    parse_document(this);
    // The ids were built from the tree, so they are dropped before the tree is freed.
    ids.clear();
    Xml::clear();
    assemble(mesh, name);
    return 1;
}

// The top-level nodes of each instanced visual scene are hung below record 0. An instance whose
// url resolves to nothing is skipped, and the others are still read.
void MeshFileDAE::parse_scene(Xml *scene) {
    for (int i = 0; i < scene->getNumChildren(); i++) {
        Xml *instance = scene->getChild(i);
        if (!is_named(instance, "instance_visual_scene")) continue;
        Xml *visual = get_node_id(scene, instance->getArg("url").get());
        if (!visual) continue;
        for (int k = 0; k < visual->getNumChildren(); k++)
            if (is_named(visual->getChild(k), "node")) parse_node(visual->getChild(k), 0);
    }
}

// One message for every node cap; past the node count or the walk budget
// the rest of the scene is skipped, past the level cap only that subtree.
bool MeshFileDAE::node_cap(int level) {
    if (nodes_stopped) return true;
    // Asked before a record is appended, hence >= for the table size: with a cap of 10 the tenth
    // node still fits and the eleventh is refused.
    const bool full = nodes.size() >= limits.nodes || node_visits > limits.node_visits;
    if (!full && level <= limits.node_levels) return false;
    nodes_stopped = full;
    if (!node_cap_printed) Log::error("MeshFileDAE::parse_node(): too many nodes\n");
    node_cap_printed = true;
    return true;
}

// Links parent and child both ways. Appending may move the table, so the code indexes nodes again
// afterwards, and callers keep the returned index instead of a reference.
int MeshFileDAE::add_node(int parent) {
    const int index = nodes.size();
    nodes.append(Node());
    nodes[index].parent = parent;
    nodes[parent].children.append(index);
    return index;
}

// A further geometry on the same node goes to a child that shares its place.
void MeshFileDAE::add_geometry_url(int node, const char *url) {
    if (!nodes[node].geometry_url.size()) {
        nodes[node].geometry_url = url;
        return;
    }
    // node_path already ends with the element of this node, so its size plus 1 is the level of the
    // child: with three elements open, the child is on level 4. When the cap refuses it, this
    // geometry is dropped.
    if (node_cap(static_cast<int>(node_path.size()) + 1)) return;
    const int further = add_node(node);
    nodes[further].geometry_url = url;
}

// Skin, then morph, then geometry. A controller met twice on one chain
// (a skin naming itself, two naming each other) ends the chain.
void MeshFileDAE::follow_controller(Xml *element, int node, const char *url) {
    chain.clear();
    String current(url);
    for (Xml *found = get_node_id(element, current.get()); found; found = get_node_id(element, current.get())) {
        // Chain steps draw on the same budget as the node walk, so many long controller chains
        // can't get round the visit cap.
        if (++node_visits > limits.node_visits) break;
        for (Xml *seen : chain) {
            if (seen != found) continue;
            Log::error("MeshFileDAE::parse_node(): recursive reference \"%s\"\n", current.get());
            return;
        }
        chain.append(found);
        if (is_named(found, "geometry")) {
            add_geometry_url(node, current.get());
            return;
        }
        // An element with both children is treated as a skin. One with neither ends the chain, and
        // the urls stored so far stay on the node.
        Xml *skin = found->getChild("skin");
        Xml *morph = skin ? nullptr : found->getChild("morph");
        if (!skin && !morph) return;
        (skin ? nodes[node].skin_url : nodes[node].morph_url) = current;
        // The source names the next link. A skin over a morph over a geometry takes three rounds
        // and leaves skin_url, morph_url and geometry_url on the same node.
        current = (skin ? skin : morph)->getArg("source");
    }
}

namespace {

struct TransformKind {
    const char *name;
    int kind;
    int count;  // numbers in the element
};
// No count may exceed 16, the size of the buffer parse_node reads the numbers into.
const TransformKind TRANSFORM_KINDS[] = {
    {"matrix", MeshFileDAE::TRANSFORM_MATRIX, 16},
    {"translate", MeshFileDAE::TRANSFORM_TRANSLATE, 3},
    {"rotate", MeshFileDAE::TRANSFORM_ROTATE, 4},
    {"scale", MeshFileDAE::TRANSFORM_SCALE, 3},
};

}  // namespace

// Recursive along the node elements and the instances they follow; the
// level cap bounds the depth and the path check stops instance cycles.
void MeshFileDAE::parse_node(Xml *element, int parent) {
    if (node_cap(static_cast<int>(node_path.size()) + 1)) return;
    // Kept as an index because the nested calls below append to nodes and may move the records.
    const int index = add_node(parent);
    static const char *const ATTRIBUTES[] = {"id", "sid", "name", "type"};
    // Paired with ATTRIBUTES by position, so both lists must keep the same order.
    String Node::*const FIELDS[] = {&Node::id, &Node::sid, &Node::name, &Node::type};
    for (int i = 0; i < 4; i++)
        if (element->isArg(ATTRIBUTES[i])) nodes[index].*FIELDS[i] = element->getArg(ATTRIBUTES[i]);
    // Pushed for the cycle check and the level count. Every way out of the loop below must reach
    // the pop at the end, or later levels would be counted too deep.
    node_path.append(element);
    for (int i = 0; i < element->getNumChildren() && !nodes_stopped; i++) {
        if (++node_visits > limits.node_visits) {
            // Level 0 can't exceed the level cap, so this call reports the spent visit budget and
            // sets nodes_stopped, which also ends the loops of the enclosing calls.
            node_cap(0);
            break;
        }
        Xml *child = element->getChild(i);
        const char *name = child->getName().get();
        if (strcmp(name, "node") == 0) {
            parse_node(child, index);
        } else if (strcmp(name, "instance_node") == 0) {
            const String &url = child->getArg("url");
            Xml *found = get_node_id(element, url.get());
            if (!found) continue;
            bool recursive = false;
            // Just the elements still open count as recursion. A node instanced by two siblings is
            // expanded twice, with separate records.
            for (Xml *open : node_path) recursive |= open == found;
            if (recursive) Log::error("MeshFileDAE::parse_node(): recursive reference \"%s\"\n", url.get());
            else parse_node(found, index);
        } else if (strcmp(name, "instance_geometry") == 0) {
            add_geometry_url(index, child->getArg("url").get());
        } else if (strcmp(name, "instance_controller") == 0) {
            follow_controller(element, index, child->getArg("url").get());
        } else {
            // Elements not in the table are ignored. Matches are appended in document order, which
            // matters because transformations do not commute.
            for (const TransformKind &kind : TRANSFORM_KINDS) {
                if (strcmp(name, kind.name) != 0) continue;
                Transform transform;
                transform.kind = kind.kind;
                if (child->isArg("sid")) transform.sid = child->getArg("sid");
                float values[16];
                child->getFloatArrayData(values, kind.count);
                if (kind.kind == TRANSFORM_MATRIX) {
                    transform.matrix = transposed_matrix(values);
                } else {
                    for (int k = 0; k < kind.count; k++) transform.values.v[k] = values[k];
                    transform.matrix = transform_matrix(kind.kind, transform.values);
                }
                nodes[index].transforms.append(transform);
            }
        }
    }
    node_path.pop();
}

}  // namespace Orvanel
