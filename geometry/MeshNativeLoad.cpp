// Reading the native mesh file ("ms12", and "ms11" without the lightmap
// bytes). The counts come from a possibly hostile file: each is weighed
// against the bytes left before anything is sized by it.
#include "core/File.h"
#include "core/Log.h"
#include "geometry/Mesh.h"
#include "geometry/MeshFileArrays.h"
#include "geometry/MeshFileCodec.h"

namespace Orvanel {

using namespace MeshFileCodec;
using namespace MeshFileArrays;

namespace {

// Least bytes of a surface header: name, bounds and target count (plus the
// two lightmap bytes in "ms12"); of a target name; of a weight record.
constexpr int64_t LEAST_SURFACE = 2 + 40 + 1;
constexpr int64_t LEAST_NAME = 2;
// A record without bones is its count byte alone, so one byte is the most that can be demanded of
// each; every bone used adds four more, a short and an unsigned short.
constexpr int64_t LEAST_WEIGHT = 1;

enum class HeaderResult { Valid, Silent, Refused };

// Vectors sized from the file; false when the count cannot be in it.
template <class T>
bool sizeFromFile(File &file, Budget &budget, Vector<T> &list, int64_t leastBytes) {
    const int count = file.readInt2();
    // A refused count leaves the list at its old size, since the resize comes only after the
    // check.
    if (!budget.fits(count, leastBytes)) return false;
    list.resize(count);
    return true;
}

bool readWeights(File &file, Budget &budget, Vector<Mesh::Weight> &weights) {
    if (!sizeFromFile(file, budget, weights, LEAST_WEIGHT)) return false;
    for (Mesh::Weight &weight : weights) {
        const int count = file.readUChar();
        // The count indexes the fixed bone and weight arrays below, so a larger one would run past
        // their end.
        if (count > Mesh::MESH_NUM_WEIGHTS) return false;
        weight.count = count;
        float sum = 0.0f;
        for (int i = 0; i < Mesh::MESH_NUM_WEIGHTS; i++) {
            if (i < count) {
                weight.bones[i] = static_cast<int16_t>(file.readShort());
                // The stored range 0..65535 maps to 0..1.
                weight.weights[i] = static_cast<float>(file.readUShort()) * (1.0f / 65535.0f);
                sum += weight.weights[i];
            } else {
                // Unused slots get bone -1 and weight 0, so nothing from an earlier use of the
                // record remains in them.
                weight.bones[i] = -1;
                weight.weights[i] = 0.0f;
            }
        }
        // Rounding to 16 bits can move the sum off one: two weights stored as 32768 read as
        // 0.5000076 each, and dividing by their sum brings both back to 0.5. The smallest non-zero
        // stored weight is about 0.000015, so only a record whose weights are all zero fails this
        // test; it stays zero instead of being divided by zero.
        if (sum > 1e-6f) {
            const float k = 1.0f / sum;
            for (int i = 0; i < count; i++) weight.weights[i] *= k;
        }
    }
    return true;
}

// Widths follow the counts as read, exactly as the writer chose them.
bool readSurfaceBody(File &file, Budget &budget, Mesh::Surface &surface) {
    // The order mirrors writeSurface. Normals are not in the file, so only positions (12 bytes
    // each) and tangents (8 bytes each) are read per target.
    for (Mesh::Target &target : surface.targets) {
        if (!sizeFromFile(file, budget, target.vertices, 12)) return false;
        readVec3s(file, target.vertices);
        if (!sizeFromFile(file, budget, target.tangents, 8)) return false;
        readQQuats(file, target.tangents);
    }
    if (!readWeights(file, budget, surface.weights)) return false;
    if (!sizeFromFile(file, budget, surface.texcoords_0, 8)) return false;
    readVec2s(file, surface.texcoords_0);
    if (!sizeFromFile(file, budget, surface.texcoords_1, 8)) return false;
    readVec2s(file, surface.texcoords_1);
    if (!sizeFromFile(file, budget, surface.colors, 4)) return false;
    // The product is taken in 64 bits because four times a large colour count can exceed int.
    readBytes(file, surface.colors.get(), 4 * static_cast<int64_t>(surface.colors.size()));

    // Target 0 exists because info_mesh refuses a surface without targets.
    const Mesh::Target &base = surface.targets[0];
    int64_t cvertex = base.vertices.size() > surface.weights.size() ? base.vertices.size() : surface.weights.size();
    int64_t tvertex = 0;
    // A list the writer omitted counts as 0 here just as in planSurface. With 300 tangents and
    // all-zero texture coordinates, both sides choose the width for 300.
    for (int64_t count : {base.vertices.size(), base.tangents.size(), surface.texcoords_0.size(),
                          surface.texcoords_1.size(), surface.colors.size()})
        if (count > tvertex) tvertex = count;
    const int cwidth = indexWidth(cvertex), twidth = indexWidth(tvertex);
    if (!sizeFromFile(file, budget, surface.cindices, cwidth)) return false;
    readIndices(file, surface.cindices, cwidth);
    if (!sizeFromFile(file, budget, surface.tindices, twidth)) return false;
    readIndices(file, surface.tindices, twidth);
    return true;
}

// Only the header is known at this point, so lists left from a previous mesh must not survive
// beside the new names and bounds. Targets are cleared separately, as info_mesh names them.
void emptySurfaceLists(Mesh::Surface &surface) {
    surface.weights.clear();
    surface.texcoords_0.clear();
    surface.texcoords_1.clear();
    surface.colors.clear();
    surface.cindices.clear();
    surface.tindices.clear();
    surface.intersection_nodes.clear();
    surface.intersection_triangles.clear();
}

}  // namespace

int Mesh::info_mesh(const char *name) {
    return infoNativeFile(*this, name, "info_mesh", [this](File &file, int &magic) { return info_mesh(file, magic); });
}

int Mesh::info_mesh(File &file, int &magic) {
    magic = file.readInt();
    // An unknown magic returns 0 without a message and before the mesh is touched; the caller
    // still gets the value through magic.
    if (magic != MAGIC_MS11 && magic != MAGIC_MS12) return 0;
    Budget budget(file);
    bool valid = readSkeletonHeader(file, *this, budget);
    const int numSurfaces = valid ? file.readInt2() : 0;
    // The minimum is 43 bytes for "ms11" and 45 for "ms12".
    const int64_t leastSurface = LEAST_SURFACE + (magic == MAGIC_MS12 ? 2 : 0);
    if (valid && !budget.fits(numSurfaces, leastSurface)) valid = false;
    if (!valid) {
        Log::error("Mesh::info_mesh(): bad data in \"%s\" file\n", file.getName());
        return 0;
    }
    surfacesChanging();
    surfaces.resize(numSurfaces);
    for (Surface &surface : surfaces) {
        surface.name = file.readString2();
        // "ms11" has no lightmap bytes, so these zeros are what its surfaces end up with.
        surface.lightmap_uv_channel = 0;
        surface.lightmap_resolution = 0;
        if (magic == MAGIC_MS12) {
            surface.lightmap_uv_channel = static_cast<char>(file.readUChar());
            surface.lightmap_resolution = static_cast<int8_t>(file.readUChar());
        }
        readBounds(file, surface.bound_box, surface.bound_sphere);
        const int numTargets = file.readInt2();
        // Zero has its own message; readSurfaceBody relies on target 0 being there.
        if (numTargets == 0) {
            Log::error("Mesh::info_mesh(): wrong number of surface targets in \"%s\" file\n", file.getName());
            return 0;
        }
        if (!budget.fits(numTargets, LEAST_NAME)) {
            Log::error("Mesh::info_mesh(): bad data in \"%s\" file\n", file.getName());
            return 0;
        }
        surface.targets.resize(numTargets);
        for (Target &target : surface.targets) {
            target.name = file.readString2();
            target.vertices.clear();
            target.normals.clear();
            target.tangents.clear();
        }
        emptySurfaceLists(surface);
    }
    // The header ends with the same magic it began with, so a mismatch shows that the fields were
    // read out of step.
    if (file.readInt() != magic) {
        Log::error("Mesh::info_mesh(): wrong second magic in \"%s\" file\n", file.getName());
        return 0;
    }
    return 1;
}

int Mesh::load_mesh(const char *name) {
    auto header = [this](File &file, int &magic) { return info_mesh(file, magic); };
    return loadNativeFile(*this, name, "load_mesh", header, [this](File &file, Budget &budget) {
        const FloatCoder coder{};
        // The order is the one save_mesh writes: bones then frames for each animation, then the
        // surface bodies. The header pass has already sized animations, surfaces and targets, and
        // the first failure ends the read.
        for (Animation &animation : animations)
            if (!readAnimationBones(file, animation, budget) || !readFrames(file, animation, budget, coder)) return false;
        for (Surface &surface : surfaces)
            if (!readSurfaceBody(file, budget, surface)) return false;
        return true;
    });
}

}  // namespace Orvanel
