// Reading smesh and sanim files: skeleton, surfaces and the filling of the
// mesh. The whole file goes into the reader's own records first; the mesh is
// touched only once everything was read, so a refused file leaves it empty.
#include "geometry/files/MeshFileSMESH.h"

#include "core/Log.h"
#include "geometry/files/MeshFileLegacyInput.h"

namespace Orvanel {

namespace {

constexpr int MAGIC_MS02 = 0x3230736D;
constexpr int MAGIC_MS04 = 0x3430736D;
constexpr int MAGIC_MS08 = 0x3830736D;
constexpr int MAGIC_AS02 = 0x32307361;
constexpr int MAGIC_AS04 = 0x34307361;
constexpr int MAGIC_AS08 = 0x38307361;

// Mesh bones are numbered in int16: a skeleton beyond that cannot be held.
constexpr int MAX_BONES = 32767;
// The smallest string record: its length and a lone NUL.
constexpr int64_t LEAST_STRING = 5;

// Slots past the stored pairs name no bone.
void clearSlots(Mesh::Weight &weight, int from) {
    for (int j = from; j < Mesh::MESH_NUM_WEIGHTS; j++) {
        weight.bones[j] = -1;
        weight.weights[j] = 0.0f;
    }
}

// n pairs of int32 bone and float weight: the first four are kept, the rest
// read and dropped (a weight has four slots).
bool readWeight(MeshFileLegacyInput &in, Mesh::Weight &weight) {
    int pairs;
    if (!in.count(pairs, 8)) return false;
    const int kept = pairs < Mesh::MESH_NUM_WEIGHTS ? pairs : Mesh::MESH_NUM_WEIGHTS;
    weight.count = kept;
    for (int j = 0; j < pairs; j++) {
        const int bone = in.i32();
        const float value = in.f32();
        if (j >= kept) continue;
        weight.bones[j] = static_cast<int16_t>(bone);
        weight.weights[j] = value;
    }
    clearSlots(weight, kept);
    return true;
}

// uint8 count, then pairs of uint16 bone and uint8 weight in 1/255 steps;
// the kept weights are scaled to sum 1 unless they are all about 0.
void readWeight08(MeshFileLegacyInput &in, Mesh::Weight &weight) {
    const int pairs = in.u8();
    const int kept = pairs < Mesh::MESH_NUM_WEIGHTS ? pairs : Mesh::MESH_NUM_WEIGHTS;
    weight.count = kept;
    float sum = 0.0f;
    for (int j = 0; j < pairs; j++) {
        const int bone = in.u16();
        const float value = static_cast<float>(in.u8()) * 0.003921569f;
        if (j >= kept) continue;
        weight.bones[j] = static_cast<int16_t>(bone);
        weight.weights[j] = value;
        sum += value;
    }
    if (sum > 1e-6f) {
        const float scale = 1.0f / sum;
        for (int j = 0; j < kept; j++) weight.weights[j] *= scale;
    }
    clearSlots(weight, kept);
}

}  // namespace

bool MeshFileSMESH::readSkeleton(MeshFileLegacyInput &in, bool name128) {
    int count;
    if (!in.count(count, (name128 ? 128 : LEAST_STRING) + 4) || count > MAX_BONES) return false;
    bones.resize(count);
    for (Bone &bone : bones) {
        bone.name = name128 ? in.name128() : String(file.readString().get());
        bone.parent = in.i32();
    }
    // Children in increasing order, grouped by parent; a parent outside the
    // bones links nothing, so that bone is never reached from a root.
    child_start.resize(count + 1);
    for (int &start : child_start) start = 0;
    for (const Bone &bone : bones) {
        if (bone.parent >= 0 && bone.parent < count) child_start[bone.parent + 1]++;
    }
    for (int b = 0; b < count; b++) child_start[b + 1] += child_start[b];
    Vector<int> fill(child_start);
    children.resize(child_start[count]);
    for (int b = 0; b < count; b++) {
        const int parent = bones[b].parent;
        if (parent >= 0 && parent < count) children[fill[parent]++] = b;
    }
    return true;
}

bool MeshFileSMESH::readFrameCount(MeshFileLegacyInput &in, int64_t recordSize) {
    // A frame always costs the file at least a byte, also without bones, so
    // that an empty skeleton cannot ask for billions of frames. Limit: a
    // quantised record of one flag byte still stands for a whole pose, so
    // those frames take up to 48 bytes per byte of the file here, and as
    // much again in the mesh's animation.
    const int64_t frameSize = recordSize * bones.size() > 0 ? recordSize * bones.size() : 1;
    if (!in.count(num_frames, frameSize)) return false;
    if (static_cast<int64_t>(num_frames) * bones.size() > Vector<BoneFrame>::MAX_SIZE) return false;
    frames.resize(num_frames * bones.size());
    return true;
}

bool MeshFileSMESH::readSurfaces(MeshFileLegacyInput &in) {
    int count;
    // A name, a vertex count and a triangle count at least.
    if (!in.count(count, 128 + 8)) return false;
    surfaces.resize(count);
    for (Surface &surface : surfaces) {
        surface.name = in.name128();
        int vertices;
        if (!in.count(vertices, 44)) return false;
        surface.vertices.resize(vertices);
        surface.normals.resize(vertices);
        surface.texcoords_0.resize(vertices);
        surface.texcoords_1.resize(vertices);
        surface.weights.resize(vertices);
        for (int i = 0; i < vertices; i++) {
            surface.vertices[i] = in.vec3();
            surface.normals[i] = in.vec3();
            surface.texcoords_0[i] = in.vec2();
            surface.texcoords_1[i] = in.vec2();
            if (!readWeight(in, surface.weights[i])) return false;
        }
        if (!in.indices(surface.indices, false)) return false;
    }
    return true;
}

bool MeshFileSMESH::readSurfaces08(MeshFileLegacyInput &in) {
    int count;
    // A name and four counts at least.
    if (!in.count(count, LEAST_STRING + 16)) return false;
    surfaces.resize(count);
    for (Surface &surface : surfaces) surface.name = file.readString().get();
    for (Surface &surface : surfaces) {
        int vertices;
        if (!in.count(vertices, 12 + 6 + 1)) return false;
        surface.vertices.resize(vertices);
        surface.normals.resize(vertices);
        surface.weights.resize(vertices);
        for (int i = 0; i < vertices; i++) {
            surface.vertices[i] = in.vec3();
            surface.normals[i] = in.nvec();
            readWeight08(in, surface.weights[i]);
        }
        if (!in.texcoords(surface.texcoords_0) || !in.texcoords(surface.texcoords_1)) return false;
        if (!in.indices(surface.indices, vertices <= 65535)) return false;
    }
    return true;
}

bool MeshFileSMESH::load_ms02(MeshFileLegacyInput &in) {
    return readSkeleton(in, true) && readFrames(in, false) && readSurfaces(in);
}

bool MeshFileSMESH::load_ms04(MeshFileLegacyInput &in) {
    return readSkeleton(in, true) && readFrames(in, true) && readSurfaces(in);
}

bool MeshFileSMESH::load_ms08(MeshFileLegacyInput &in) {
    return readSkeleton(in, false) && readFrames(in, true) && readSurfaces08(in);
}

void MeshFileSMESH::fill(Mesh &mesh, const char *name) {
    const int count = bones.size();
    mesh.bones.resize(count);
    for (int b = 0; b < count; b++) {
        Mesh::Bone &bone = mesh.bones[b];
        bone.name = bones[b].name;
        bone.parent = static_cast<int16_t>(bones[b].parent);
        if (num_frames == 0) continue;
        const BoneFrame &pose = record(0, b);
        for (int k = 0; k < 3; k++) bone.position[k] = pose.position[k];
        bone.rotation = pose.rotation;
        bone.scale = pose.scale;
    }
    if (num_frames > 1) {
        Mesh::Animation &animation = mesh.animations[mesh.addAnimation(String::basename(name).get())];
        animation.bones.resize(count);
        for (int b = 0; b < count; b++) animation.bones[b] = static_cast<short>(b);
        animation.frames.resize(num_frames);
        for (int f = 0; f < num_frames; f++) {
            Mesh::AnimationFrame &frame = animation.frames[f];
            frame.positions.resize(count);
            frame.rotations.resize(count);
            frame.scales.resize(count);
            for (int b = 0; b < count; b++) {
                const BoneFrame &pose = record(f, b);
                for (int k = 0; k < 3; k++) frame.positions[b][k] = pose.position[k];
                frame.rotations[b] = pose.rotation;
                frame.scales[b] = pose.scale;
            }
        }
    }
    frames = Vector<BoneFrame>();
    for (Surface &record : surfaces) {
        if (record.vertices.size() == 0) continue;
        Mesh::Surface &surface = mesh.surfaces[mesh.addSurface(record.name.get())];
        surface.targets[0].vertices = std::move(record.vertices);
        surface.targets[0].normals = std::move(record.normals);
        surface.texcoords_0 = std::move(record.texcoords_0);
        surface.texcoords_1 = std::move(record.texcoords_1);
        surface.weights = std::move(record.weights);
        surface.cindices = record.indices;
        surface.tindices = std::move(record.indices);
    }
    mesh.createIndices(-1);
    mesh.createBounds(-1);
}

int MeshFileSMESH::load(Mesh &mesh, const char *name) {
    if (!file.open(name, "rb")) {
        Log::error("MeshFileSMESH::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    MeshFileLegacyInput in(file);
    const int magic = in.i32();
    bool read;
    switch (magic) {
        case MAGIC_MS02: read = load_ms02(in); break;
        case MAGIC_MS04: read = load_ms04(in); break;
        case MAGIC_MS08: read = load_ms08(in); break;
        case MAGIC_AS02: read = load_as02(in); break;
        case MAGIC_AS04:
        case MAGIC_AS08: read = load_as04(in); break;
        default:
            // The message of the mesh reader, word for word.
            Log::error("MeshFileMESH::load(): unknown magic 0x%04x in \"%s\" file\n", magic, name);
            file.close();
            return 0;
    }
    file.close();
    if (!read) {
        Log::error("MeshFileSMESH::load(): bad data in \"%s\" file\n", name);
        return 0;
    }
    fill(mesh, name);
    return 1;
}

}  // namespace Orvanel
