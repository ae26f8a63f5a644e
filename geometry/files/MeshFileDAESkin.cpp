// COLLADA skins and morphs in the second stage: the checks against the
// geometry, the joints mapped onto the mesh's bones, and the bones made
// with their bind transforms.
#include <cstring>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/files/MeshFileDAE.h"

namespace Orvanel {

using namespace MatrixFormulas;

// Guards two later lookups: map_joints reads a matrix for each joint index, and build_node reads a
// weight for each corner's position index. On false the geometry is still built, only without
// weights.
bool MeshFileDAE::check_skin(const Skin &skin, const Geometry &geometry) const {
    if (skin.joints.size() != skin.inverse_bind_matrices.size()) {
        Log::error("MeshFileDAE::load(): bad number of transformations %d %d\n", skin.joints.size(), skin.inverse_bind_matrices.size());
        return false;
    }
    for (const Primitive &primitive : geometry.primitives) {
        if (primitive.positions.size() == skin.weights.size()) continue;
        Log::error("MeshFileDAE::load(): bad number of weights %d %d\n", skin.weights.size(), primitive.positions.size());
        return false;
    }
    return true;
}

// The morph's target geometries that match the base in every array size.
void MeshFileDAE::morph_targets(int morph, int base, Vector<int> &targets) {
    // The caller has already put the base in targets, so returning here leaves a plain, unmorphed
    // surface.
    if (morph == -1) return;
    const Geometry &geometry = geometries[base];
    for (const String &name : morphs[morph].targets) {
        const int g = find_geometry(name.get());
        if (g == -1) {
            Log::error("MeshFileDAE::load(): can't find \"%s\" geometry\n", name.get());
            continue;
        }
        const Geometry &target = geometries[g];
        if (target.primitives.size() != geometry.primitives.size()) {
            Log::error("MeshFileDAE::load(): bad number of \"%s\" morph target surfaces\n", name.get());
            continue;
        }
        bool same = true;
        for (int p = 0; p < geometry.primitives.size(); p++) {
            const Primitive &a = geometry.primitives[p], &b = target.primitives[p];
            // Texture coordinates and colors are not compared, since build_node takes them from
            // the base alone. Corner counts must agree because build_node charges the base's count
            // for each target.
            same &= a.positions.size() == b.positions.size() && a.normals.size() == b.normals.size() &&
                    a.tangents.size() == b.tangents.size() && a.binormals.size() == b.binormals.size() &&
                    a.corners.size() == b.corners.size();
        }
        if (!same) {
            Log::error("MeshFileDAE::load(): bad number of \"%s\" morph target arrays\n", name.get());
            continue;
        }
        targets.append(g);
    }
}

// Bones are numbered by first use; a bone keeps the bind matrix of the
// first skin that named it. Bones added before a failing joint stay.
bool MeshFileDAE::add_bone(Assembly &state, int node, const mat4 &bind) {
    // Checked before the limit, so a node that already is a bone can still be used by further
    // skins when the table is full.
    if (state.bone_of_node[node] != -1) return true;
    // Bone indices are later cast to int16_t, so the limit must not exceed 32768.
    if (state.bones.size() >= limits.bones) {
        if (!state.bones_printed) Log::error("MeshFileDAE::load(): too many bones\n");
        state.bones_printed = true;
        return false;
    }
    state.bone_of_node[node] = state.bones.size();
    state.bones.append(node);
    state.binds.append(bind);
    return true;
}

// Fills map so that map[j] is the mesh bone of the skin's joint j, which is how build_node
// translates weights. On false the map may be partly filled and must not be used.
bool MeshFileDAE::map_joints(Assembly &state, const Skin &skin, Vector<int> &map) {
    for (int j = 0; j < skin.joints.size(); j++) {
        const int node = find_node(skin.joints[j].get());
        if (node == -1) {
            Log::error("MeshFileDAE::load(): can't find \"%s\" joint\n", skin.joints[j].get());
            return false;
        }
        if (!add_bone(state, node, skin.inverse_bind_matrices[j])) return false;
        map.append(state.bone_of_node[node]);
    }
    return true;
}

void MeshFileDAE::create_bones(Mesh &mesh, Assembly &state) {
    // With neither surfaces nor skinned bones, as in a file that holds only a skeleton, the JOINT
    // nodes become the bones. Their inverse world matrices stand in for the bind matrices no skin
    // supplied.
    if (!mesh.surfaces.size() && !state.bones.size()) {
        for (int i = 0; i < nodes.size(); i++)
            if (nodes[i].type == String("JOINT") && !add_bone(state, i, inverse4x4(nodes[i].world))) break;
    }
    for (int k = 0; k < state.bones.size(); k++) {
        const Node &node = nodes[state.bones[k]];
        // Only the direct parent node counts: a bone below a node that is no bone becomes a root.
        // The parent may have a higher index than its child, which works because all binds are
        // complete before this loop.
        const int parent = node.parent >= 0 ? state.bone_of_node[node.parent] : -1;
        const mat4 inverse = inverse4x4(state.binds[k]);
        // The inverse bind takes bone space to mesh space, and the parent's bind takes that on to
        // parent space. With binds that shift x by -2 for the parent and -5 for the child, the
        // child sits at 5 - 2 = 3.
        const mat4 local = parent == -1 ? inverse : matrixProduct(state.binds[parent], inverse);
        const TransformParts parts = splitMatrix(convert_transform(local));
        Mesh::Bone bone;
        bone.name = node.id;
        bone.parent = static_cast<int16_t>(parent);
        bone.position = parts.position;
        bone.rotation = parts.rotation;
        bone.scale = parts.scale;
        mesh.bones.append(bone);
    }
}

}  // namespace Orvanel
