// The second stage of the COLLADA reader: surfaces from the records alone,
// one per primitive of every instantiated geometry, with morph targets and
// skin weights; then bones, frames, indices and bounds.
#include <cstring>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/MeshFrame.h"
#include "geometry/files/MeshFileDAE.h"

namespace Orvanel {

using namespace MatrixFormulas;

// The order matters: build_node and create_bones read the world matrices, and create_bones needs
// the surfaces and the bones gathered from the skins of all nodes. Indices and bounds come last,
// over the finished surfaces.
void MeshFileDAE::assemble(Mesh &mesh, const char *name) {
    update_world_transforms();
    Assembly state;
    state.bone_of_node.resize(nodes.size());
    // -1 marks a node that is not a bone yet; add_bone and create_bones both test for it.
    for (int &bone : state.bone_of_node) bone = -1;
    for (int i = 0; i < nodes.size(); i++) build_node(mesh, state, i);
    create_bones(mesh, state);
    create_frames(mesh, state, name);
    mesh.createIndices(-1);
    mesh.createBounds(-1);
}

namespace {

// Applies the upper three rows with the translation in column 3; there is no division by w, so the
// matrix has to be affine.
Math::vec3 transformPoint(const Math::mat4 &m, const Math::vec3 &p) {
    Math::vec3 out;
    for (int r = 0; r < 3; r++) out.v[r] = m(r, 0) * p.x + m(r, 1) * p.y + m(r, 2) * p.z + m(r, 3);
    return out;
}

// Leaves out column 3, as a translation must not move a direction. The length may change, so
// add_target normalizes the result.
Math::vec3 transformDirection(const Math::mat4 &m, const Math::vec3 &d) {
    Math::vec3 out;
    for (int r = 0; r < 3; r++) out.v[r] = m(r, 0) * d.x + m(r, 1) * d.y + m(r, 2) * d.z;
    return out;
}

// The stored tangent of a corner from its converted normal, tangent and
// binormal: the tangent made orthogonal to the normal, the handedness from
// the binormal's side.
Math::quat tangentQuat(const Math::vec3 &n, const Math::vec3 &t, const Math::vec3 &b) {
    const Math::vec3 N = normalized(n);
    // h is positive when b lies on the side of N x t. For N = (0,0,1) and t = (1,0,0), b = (0,1,0)
    // gives h = 1 and the flag false, while b = (0,-1,0) gives -1 and true. An h of zero also sets
    // the flag.
    const float h = dot3(N, cross3(t, b));
    const Math::vec3 B = normalized(cross3(N, t));
    // Crossing back removes the part of t along N: with N = (0,0,1), t = (1,0,1) gives B = (0,1,0)
    // and T = (1,0,0).
    const Math::vec3 T = normalized(cross3(B, N));
    return MeshFrame::storedTangent(MeshFrame::frameQuat(T, B, N), !(h > 0.0f));
}

}  // namespace

// Positions, normals and tangents of one target's primitive, one entry per corner.
void MeshFileDAE::add_target(Mesh::Target &target, const Primitive &primitive, const mat4 &m) const {
    for (const Corner &corner : primitive.corners) {
        if (corner.position != -1 && primitive.positions.size())
            target.vertices.append(convert_point(transformPoint(m, primitive.positions[corner.position])));
        // A missing attribute adds no entry at all, not a placeholder. Without a normal there is
        // no tangent either, since the tangent frame is built on it.
        if (corner.normal == -1 || !primitive.normals.size()) continue;
        auto direction = [&](const Math::vec3 &d) { return convert_direction(normalized(transformDirection(m, d))); };
        const Math::vec3 n = direction(primitive.normals[corner.normal]);
        if (primitive.tangents.size() && primitive.binormals.size() && corner.tangent != -1 && corner.binormal != -1)
            target.tangents.append(tangentQuat(n, direction(primitive.tangents[corner.tangent]), direction(primitive.binormals[corner.binormal])));
        target.normals.append(n);
    }
}

void MeshFileDAE::build_node(Mesh &mesh, Assembly &state, int index) {
    // Once the corner limit was hit, later nodes add nothing, even ones that would still fit.
    if (state.corners_full) return;
    const int g = find_geometry(nodes[index].geometry_url.get());
    if (g == -1) return;
    const Geometry &geometry = geometries[g];
    const int s = nodes[index].skin_url.size() ? find_skin(nodes[index].skin_url.get()) : -1;
    const Skin *skin = s == -1 ? nullptr : &skins[s];
    // A skinned geometry ignores its node's world matrix: the bind shape matrix brings it into the
    // space the inverse bind matrices start from. This also holds when the skin is rejected below
    // and only the weights are dropped.
    const mat4 m = skin ? skin->bind_shape_matrix : nodes[index].world;
    bool skinned = skin && check_skin(*skin, geometry);
    Vector<int> targets;
    // The base geometry is always target 0, so the target loop below handles it like the morphs.
    targets.append(g);
    if (nodes[index].morph_url.size()) morph_targets(find_morph(nodes[index].morph_url.get()), g, targets);
    Vector<int> joints;
    if (skinned) skinned = map_joints(state, *skin, joints);
    for (int p = 0; p < geometry.primitives.size(); p++) {
        const Primitive &base = geometry.primitives[p];
        // Each target stores its own copy of the corners, so 1000 corners with a base and two
        // morphs count as 3000. The product is taken in 64 bits so that it can't overflow before
        // the comparison.
        const int64_t corners = static_cast<int64_t>(base.corners.size()) * targets.size();
        // Tested before anything is allocated for this primitive; surfaces appended earlier stay
        // in the mesh.
        if (state.corners + corners > limits.corners) {
            Log::error("MeshFileDAE::load(): too many vertices\n");
            state.corners_full = true;
            return;
        }
        state.corners += corners;
        Mesh::Surface surface;
        // The geometry's name is used only when it has a single primitive, as several surfaces
        // would otherwise share it. Next comes the primitive's own name, then its material.
        const String &name = geometry.primitives.size() == 1 && geometry.name.size() ? geometry.name
                             : base.name.size()                                       ? base.name
                                                                                      : base.material;
        surface.name = name;
        surface.targets.resize(targets.size());
        for (int t = 0; t < targets.size(); t++) {
            if (targets.size() > 1) surface.targets[t].name = geometries[targets[t]].name;
            add_target(surface.targets[t], geometries[targets[t]].primitives[p], m);
        }
        for (const Corner &corner : base.corners) {
            if (skinned && corner.position != -1) {
                const SkinWeight &w = skin->weights[corner.position];
                Mesh::Weight weight;
                weight.count = w.count;
                for (int k = 0; k < w.count; k++) {
                    // w.joints counts within this skin's joint list, and joints maps that to the
                    // mesh-wide bone index.
                    weight.bones[k] = static_cast<int16_t>(joints[w.joints[k]]);
                    weight.weights[k] = w.weights[k];
                }
                surface.weights.append(weight);
            }
            if (base.texcoords0.size() && corner.texcoord0 != -1) {
                const vec2 &uv = base.texcoords0[corner.texcoord0];
                // Flips v, so 0.25 becomes 0.75; the second set below is treated the same way.
                surface.texcoords_0.append(vec2{{{uv.x, 1.0f - uv.y}}});
            }
            if (base.texcoords1.size() && corner.texcoord1 != -1) {
                const vec2 &uv = base.texcoords1[corner.texcoord1];
                surface.texcoords_1.append(vec2{{{uv.x, 1.0f - uv.y}}});
            }
            if (base.colors.size() && corner.color != -1) {
                const vec4 &c = base.colors[corner.color];
                Mesh::Color color;
                color.r = Mesh::toColorByte(c.x), color.g = Mesh::toColorByte(c.y);
                color.b = Mesh::toColorByte(c.z), color.a = Mesh::toColorByte(c.w);
                surface.colors.append(color);
            }
        }
        mesh.surfaces.append(std::move(surface));
    }
}

}  // namespace Orvanel
