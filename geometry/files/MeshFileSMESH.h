#pragma once
// The reader of "smesh" meshes and "sanim" animations (the file's
// magic tells which). The dispatch builds one object per load and
// destroys it when the load returns.
#include "core/File.h"
#include "core/math/Math.h"
#include "geometry/Mesh.h"

namespace Orvanel {

class MeshFileLegacyInput;

class MeshFileSMESH {
public:
    struct Bone {
        String name;
        int parent = -1;  // as stored; only -1 and 0 .. B-1 link bones
    };

    // One bone's pose in one frame; a new one has position 0, the identity
    // rotation and scale 0. The versions with a uniform scale carry it in
    // position.w until all frames are read.
    struct BoneFrame {
        Math::vec4 position;
        Math::quat rotation;
        Math::vec3 scale;
    };

    struct Surface {
        String name;
        Vector<Math::vec3> vertices;
        Vector<Math::vec3> normals;
        Vector<Math::vec2> texcoords_0;
        Vector<Math::vec2> texcoords_1;
        Vector<Mesh::Weight> weights;
        Vector<int> indices;
    };

    // Fills the mesh (emptied by the dispatch) from the file; 1, or 0.
    int load(Mesh &mesh, const char *name);

private:
    // Each reads everything after the magic into the reader's records;
    // false on a count the file cannot hold.
    bool load_ms02(MeshFileLegacyInput &in);
    bool load_ms04(MeshFileLegacyInput &in);
    bool load_ms08(MeshFileLegacyInput &in);
    bool load_as02(MeshFileLegacyInput &in);
    bool load_as04(MeshFileLegacyInput &in);

    bool readSkeleton(MeshFileLegacyInput &in, bool name128);
    // The frame count and room for every frame's records; false when the
    // file cannot hold them.
    bool readFrameCount(MeshFileLegacyInput &in, int64_t recordSize);
    bool readFrames(MeshFileLegacyInput &in, bool uniform_scale);
    bool readSurfaces(MeshFileLegacyInput &in);
    bool readSurfaces08(MeshFileLegacyInput &in);
    // Moves the uniform scale from position.w into scale (w becomes 1).
    void takeUniformScales();

    // Model space to parent-relative for the bones of frame f that a root
    // reaches, parents before children.
    void convertFrame(int f);
    void convert_bone(int bone, int f);
    void fill(Mesh &mesh, const char *name);

    BoneFrame &record(int f, int bone) { return frames[f * bones.size() + bone]; }

    File file;
    Vector<Bone> bones;
    // Children of bone b: children[child_start[b] .. child_start[b + 1]),
    // in increasing order; built by the versions that convert.
    Vector<int> child_start;
    Vector<int> children;
    int num_frames = 0;
    Vector<BoneFrame> frames;       // num_frames x bones, frame by frame
    Vector<Math::mat4> transforms;  // the model-space matrices of the frame being converted
    Vector<int> pending;            // bones still to convert in that frame
    Vector<Surface> surfaces;
};

}  // namespace Orvanel
