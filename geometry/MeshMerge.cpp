// Copying a surface of one mesh into another (or into the same mesh): as a
// new surface, or merged into an existing surface with its indices shifted
// past the existing vertices. Skin weights are re-bound to this mesh's bones
// by name when the two skeletons differ.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/Log.h"
#include "core/Set.h"
#include "geometry/Mesh.h"

namespace Orvanel {

namespace {

const char *const MEMBER = "addMeshSurface";

// Skeletons match when the bone counts are equal and, at each position, the
// names are equal or else the parents are. Two meshes without bones match.
bool sameSkeleton(const Mesh &a, const Mesh &b) {
    if (a.bones.size() != b.bones.size()) return false;
    for (int i = 0; i < a.bones.size(); i++) {
        const Mesh::Bone &x = a.bones[i], &y = b.bones[i];
        if (x.name != y.name && x.parent != y.parent) return false;
    }
    return true;
}

// Replaces weights' bone entries (the source mesh's numbers) by this mesh's
// bones of the same name. Each source bone is looked up once per call and a
// missing or bad one is printed once; both bind bone 0.
class BoneRebinder {
public:
    BoneRebinder(const Mesh &destination, const Mesh &source)
        : destination(destination), source(source), bound(source.bones.size()) {
        for (int &bone : bound) bone = -1;
    }

    void rebind(Vector<Mesh::Weight> &weights, int from) {
        for (int i = from; i < weights.size(); i++) {
            Mesh::Weight &weight = weights[i];
            // The count comes from files and scripts: never beyond the four entries.
            int used = std::clamp(weight.count, 0, static_cast<int>(Mesh::MESH_NUM_WEIGHTS));
            for (int j = 0; j < used; j++) weight.bones[j] = static_cast<int16_t>(bind(weight.bones[j]));
        }
    }

private:
    int bind(int bone) {
        if (reported.find(bone)) return 0;
        if (!source.checkBone(MEMBER, bone)) {
            reported.append(bone);
            return 0;
        }
        if (bound[bone] == -1) bound[bone] = lookUp(source.bones[bone].name);
        return bound[bone];
    }

    // The first bone of that name in index order.
    int lookUp(const String &name) const {
        for (int i = 0; i < destination.bones.size(); i++) {
            if (destination.bones[i].name == name) return i;
        }
        Log::error("Mesh::addMeshSurface(): can't find \"%s\" bone\n", name.get());
        return 0;
    }

    const Mesh &destination;
    const Mesh &source;
    Vector<int> bound;  // per source bone: this mesh's bone, -1 until looked up
    Set<int> reported;  // bad source bone numbers already printed
};

// The source targets that target selects: every one for -1, else that one,
// none when the source lacks it.
struct TargetRange {
    int begin, end;
};

TargetRange selectTargets(const Mesh::Surface &source, int target) {
    int count = source.targets.size();
    if (target == -1) return {0, count};
    if (target < count) return {target, target + 1};
    return {0, 0};
}

template <class T>
void padTo(Vector<T> &vector, int count) {
    const T zero{};
    while (vector.size() < count) vector.append(zero);
}

// The count an array reaches when the merge pads it to the padded count
// (only when the source has entries) and appends the source's.
int64_t mergedCount(int count, int padded, int appended) {
    if (appended > 0 && count < padded) count = padded;
    return static_cast<int64_t>(count) + appended;
}

int largest(const Vector<int> &values) {
    int result = INT_MIN;
    for (int value : values) result = value > result ? value : result;
    return result;
}

// Whether every merged count and every shifted index stays within int.
bool mergeFits(const Mesh::Surface &d, const Mesh::Surface &s, TargetRange range, int c0, int t0) {
    int64_t counts[] = {
        mergedCount(d.weights.size(), c0, s.weights.size()),
        mergedCount(d.texcoords_0.size(), t0, s.texcoords_0.size()),
        mergedCount(d.texcoords_1.size(), t0, s.texcoords_1.size()),
        mergedCount(d.colors.size(), t0, s.colors.size()),
        mergedCount(d.cindices.size(), 0, s.cindices.size()),
        mergedCount(d.tindices.size(), 0, s.tindices.size()),
        static_cast<int64_t>(largest(s.cindices)) + c0,
        static_cast<int64_t>(largest(s.tindices)) + t0,
    };
    for (int64_t count : counts) {
        if (count > INT_MAX) return false;
    }
    for (int k = range.begin; k < range.end; k++) {
        const Mesh::Target &a = d.targets[k], &b = s.targets[k];
        if (mergedCount(a.vertices.size(), 0, b.vertices.size()) > INT_MAX ||
            mergedCount(a.normals.size(), 0, b.normals.size()) > INT_MAX ||
            mergedCount(a.tangents.size(), 0, b.tangents.size()) > INT_MAX) {
            return false;
        }
    }
    return true;
}

void shift(Vector<int> &indices, int from, int offset) {
    for (int i = from; i < indices.size(); i++) indices[i] += offset;
}

}  // namespace

int Mesh::addMeshSurface(int surface, const Mesh &mesh, int mesh_surface, int target) {
    if (!checkSurface(MEMBER, surface) || !mesh.checkSurface(MEMBER, mesh_surface)) return -1;
    // Any target from -1 up: one that the source lacks selects none.
    if (!checkIndex(MEMBER, "target", target, INT_MAX, true)) return -1;
    Surface &d = surfaces[surface];
    const Surface *source = &mesh.surfaces[mesh_surface];
    TargetRange range = selectTargets(*source, target);
    if (range.end > range.begin && !checkTarget(MEMBER, surface, range.end - 1)) return -1;
    int c0 = d.getNumCVertex(), t0 = d.getNumTVertex(), i0 = d.cindices.size(), j0 = d.tindices.size();
    if (!mergeFits(d, *source, range, c0, t0)) {
        Log::error("Mesh::addMeshSurface(): surface is too big\n");
        return -1;
    }
    // A surface merged into itself grows while it is read: work from a copy.
    Surface held;
    if (source == &d) {
        held = *source;
        source = &held;
    }
    const Surface &s = *source;

    for (int k = range.begin; k < range.end; k++) {
        d.targets[k].vertices.appendVector(s.targets[k].vertices);
        d.targets[k].normals.appendVector(s.targets[k].normals);
        d.targets[k].tangents.appendVector(s.targets[k].tangents);
    }
    // Empty weights up to c0 first, so that the source's land on its own
    // CVertices (shifted by c0) and the re-binding starts at the first of them.
    if (s.weights.size() != 0) padTo(d.weights, c0);
    d.weights.appendVector(s.weights);
    if (!sameSkeleton(*this, mesh)) BoneRebinder(*this, mesh).rebind(d.weights, c0);

    if (s.texcoords_0.size() != 0) padTo(d.texcoords_0, t0);
    if (s.texcoords_1.size() != 0) padTo(d.texcoords_1, t0);
    if (s.colors.size() != 0) padTo(d.colors, t0);
    d.texcoords_0.appendVector(s.texcoords_0);
    d.texcoords_1.appendVector(s.texcoords_1);
    d.colors.appendVector(s.colors);
    d.cindices.appendVector(s.cindices);
    d.tindices.appendVector(s.tindices);
    // Each list from its own old end: on an inconsistent surface the two differ.
    shift(d.cindices, i0, c0);
    shift(d.tindices, j0, t0);

    int t1 = d.getNumTVertex();
    if (d.texcoords_0.size() != 0) padTo(d.texcoords_0, t1);
    if (d.texcoords_1.size() != 0) padTo(d.texcoords_1, t1);
    if (d.colors.size() != 0) padTo(d.colors, t1);
    return surface;
}

int Mesh::addMeshSurface(const char *name, const Mesh &mesh, int mesh_surface, int target) {
    if (!mesh.checkSurface(MEMBER, mesh_surface)) return -1;
    if (!checkIndex(MEMBER, "target", target, INT_MAX, true)) return -1;
    appendSurface(name);
    // Both fetched after the append: when mesh is this mesh, its growth has
    // moved the source record.
    const Surface &s = mesh.surfaces[mesh_surface];
    Surface &d = surfaces[surfaces.size() - 1];
    d.lightmap_uv_channel = s.lightmap_uv_channel;
    d.lightmap_resolution = s.lightmap_resolution;
    d.bound_box = s.bound_box;
    d.bound_sphere = s.bound_sphere;
    TargetRange range = selectTargets(s, target);
    for (int k = range.begin; k < range.end; k++) d.targets.append(s.targets[k]);
    d.weights = s.weights;
    if (!sameSkeleton(*this, mesh)) BoneRebinder(*this, mesh).rebind(d.weights, 0);
    d.texcoords_0 = s.texcoords_0;
    d.texcoords_1 = s.texcoords_1;
    d.colors = s.colors;
    d.cindices = s.cindices;
    d.tindices = s.tindices;
    return surfaces.size() - 1;
}

}  // namespace Orvanel
