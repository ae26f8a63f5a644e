// Writing the native mesh file "ms12". Everything that would make the file
// unreadable is checked before the file is created, so a refused mesh leaves
// no file behind.
#include <cmath>

#include "core/File.h"
#include "core/Log.h"
#include "geometry/Mesh.h"
#include "geometry/MeshFileArrays.h"
#include "geometry/MeshFileCodec.h"

namespace Orvanel {

using namespace MeshFileCodec;
using namespace MeshFileArrays;

namespace {

// Lists that hold nothing but zeros are stored as omitted (count 0).
bool storedTexcoords(const Vector<Math::vec2> &texcoords) {
    for (const Math::vec2 &t : texcoords)
        if (std::fabs(t.x) >= 1e-6f || std::fabs(t.y) >= 1e-6f) return true;
    return false;
}

bool storedColors(const Vector<Mesh::Color> &colors) {
    for (const Mesh::Color &c : colors)
        if (c.r || c.g || c.b || c.a) return true;
    return false;
}

// The counts as this file stores them decide the index widths, so that the
// reader, which knows only those counts, picks the same widths.
struct SurfacePlan {
    const Mesh::Surface *surface = nullptr;
    bool texcoords0 = false, texcoords1 = false, colors = false;
    int cwidth = 1, twidth = 1;
};

SurfacePlan planSurface(const Mesh::Surface &surface) {
    SurfacePlan plan;
    plan.surface = &surface;
    plan.texcoords0 = storedTexcoords(surface.texcoords_0);
    plan.texcoords1 = storedTexcoords(surface.texcoords_1);
    plan.colors = storedColors(surface.colors);
    const Mesh::Target &base = surface.targets[0];
    int64_t cvertex = base.vertices.size();
    if (surface.weights.size() > cvertex) cvertex = surface.weights.size();
    const int64_t stored[] = {base.vertices.size(), base.tangents.size(),
                              plan.texcoords0 ? surface.texcoords_0.size() : 0,
                              plan.texcoords1 ? surface.texcoords_1.size() : 0, plan.colors ? surface.colors.size() : 0};
    int64_t tvertex = 0;
    for (int64_t count : stored)
        if (count > tvertex) tvertex = count;
    plan.cwidth = indexWidth(cvertex);
    plan.twidth = indexWidth(tvertex);
    return plan;
}

bool inside(const Vector<int> &indices, int count) {
    for (int index : indices)
        if (index < 0 || index >= count) return false;
    return true;
}

// createTangents would refuse (with a message) a surface whose index lists
// differ in length or leave any non-empty array; such a surface is written
// as it is.
bool tangentsPossible(const Mesh::Surface &surface) {
    const Vector<int> &ci = surface.cindices, &ti = surface.tindices;
    if (!ci.size() || ti.size() != ci.size()) return false;
    for (const Mesh::Target &target : surface.targets) {
        if (!inside(ci, target.vertices.size())) return false;
        for (int count : {target.normals.size(), target.tangents.size()})
            if (count && !inside(ti, count)) return false;
    }
    if (surface.weights.size() && !inside(ci, surface.weights.size())) return false;
    for (int count : {surface.texcoords_0.size(), surface.texcoords_1.size(), surface.colors.size()})
        if (count && !inside(ti, count)) return false;
    return true;
}

// Normals are not stored, but they can number the TVertex: a surface read
// from OBJ without texture coordinates has more normals than positions. Its
// targets with normals and no tangents are written with tangents made on a
// copy (their frames carry the normals), so the stored counts cover every
// tindex. Each copy is a mesh of its own in prepared (it never moves once
// made); answers the surface to write.
const Mesh::Surface &surfaceToWrite(const Mesh::Surface &surface, Vector<Mesh *> &prepared) {
    const Mesh::Target &base = surface.targets[0];
    if (!base.normals.size() || base.tangents.size() || !tangentsPossible(surface)) return surface;
    Mesh *scratch = new Mesh();
    prepared.append(scratch);
    scratch->surfaces.append(surface);
    Mesh::Surface &copy = scratch->surfaces[0];
    for (int t = 0; t < copy.targets.size(); t++)
        if (copy.targets[t].normals.size() && !copy.targets[t].tangents.size()) scratch->createTangents(0, t);
    return copy;
}

// A weight count outside 0..MESH_NUM_WEIGHTS (setWeightCount stores any)
// would make the file unreadable: only the slots that exist are written.
void writeWeights(File &file, const Vector<Mesh::Weight> &weights) {
    file.writeInt2(weights.size());
    for (const Mesh::Weight &weight : weights) {
        int count = weight.count;
        if (count < 0) count = 0;
        if (count > Mesh::MESH_NUM_WEIGHTS) count = Mesh::MESH_NUM_WEIGHTS;
        file.writeUChar(count);
        for (int i = 0; i < count; i++) {
            file.writeShort(weight.bones[i]);
            file.writeUShort(quantiseUnit(weight.weights[i]));
        }
    }
}

void writeSurface(File &file, const SurfacePlan &plan) {
    const Mesh::Surface &surface = *plan.surface;
    for (const Mesh::Target &target : surface.targets) {
        file.writeInt2(target.vertices.size());
        writeVec3s(file, target.vertices);
        file.writeInt2(target.tangents.size());
        writeQQuats(file, target.tangents);
    }
    writeWeights(file, surface.weights);
    file.writeInt2(plan.texcoords0 ? surface.texcoords_0.size() : 0);
    if (plan.texcoords0) writeVec2s(file, surface.texcoords_0);
    file.writeInt2(plan.texcoords1 ? surface.texcoords_1.size() : 0);
    if (plan.texcoords1) writeVec2s(file, surface.texcoords_1);
    file.writeInt2(plan.colors ? surface.colors.size() : 0);
    if (plan.colors) writeBytes(file, surface.colors.get(), 4 * static_cast<int64_t>(surface.colors.size()));
    file.writeInt2(surface.cindices.size());
    writeIndices(file, surface.cindices, plan.cwidth);
    file.writeInt2(surface.tindices.size());
    writeIndices(file, surface.tindices, plan.twidth);
}

void writeHeader(File &file, const Mesh &mesh) {
    file.writeInt(MAGIC_MS12);
    writeSkeletonHeader(file, mesh);
    file.writeInt2(mesh.surfaces.size());
    for (const Mesh::Surface &surface : mesh.surfaces) {
        file.writeString2(surface.name);
        file.writeUChar(static_cast<uint8_t>(surface.lightmap_uv_channel));
        file.writeUChar(static_cast<uint8_t>(surface.lightmap_resolution));
        writeBounds(file, surface.bound_box, surface.bound_sphere);
        file.writeInt2(surface.targets.size());
        for (const Mesh::Target &target : surface.targets) file.writeString2(target.name);
    }
    file.writeInt(MAGIC_MS12);
}

}  // namespace

int Mesh::save_mesh(const char *name) const {
    for (int s = 0; s < surfaces.size(); s++) {
        if (surfaces[s].targets.size() == 0) {
            Log::error("Mesh::save_mesh(): surface %d has no targets\n", s);
            return 0;
        }
    }
    for (int a = 0; a < animations.size(); a++) {
        if (!framesWritable(animations[a])) {
            Log::error("Mesh::save_mesh(): bad frames in animation %d\n", a);
            return 0;
        }
    }
    Vector<SurfacePlan> plans;
    plans.resize(surfaces.size());
    Vector<Mesh *> prepared;
    struct Release {
        Vector<Mesh *> &meshes;
        ~Release() {
            for (Mesh *mesh : meshes) delete mesh;
        }
    } release{prepared};
    for (int s = 0; s < surfaces.size(); s++) {
        plans[s] = planSurface(surfaceToWrite(surfaces[s], prepared));
        if (!indicesFit(plans[s].surface->cindices, plans[s].cwidth) ||
            !indicesFit(plans[s].surface->tindices, plans[s].twidth)) {
            Log::error("Mesh::save_mesh(): bad indices in surface %d\n", s);
            return 0;
        }
    }

    File file;
    if (!file.openForSave(name)) {
        Log::error("Mesh::save_mesh(): can't create \"%s\" file\n", name);
        return 0;
    }
    writeHeader(file, *this);
    writeBoneTransforms(file, *this);
    const FloatCoder coder{};
    for (const Animation &animation : animations) {
        writeAnimationBones(file, animation);
        writeFrames(file, animation, animationFlags(animation), coder);
    }
    for (const SurfacePlan &plan : plans) writeSurface(file, plan);
    file.writeInt(MAGIC_MS12);
    if (!file.commit()) {
        Log::error("Mesh::save_mesh(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

}  // namespace Orvanel
