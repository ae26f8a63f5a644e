#pragma once
// The mesh record: a skeleton of named bones, skeletal animations and named
// surfaces, each with its shapes (target 0 the base shape, the others morph
// targets), skin weights, two texture-coordinate sets, colours, two parallel
// index lists and an optional intersection tree, plus the bounds of every
// surface and of the whole mesh. Each family of mesh operations lives in its
// own source file beside this one; this header is the one record.
//
// A surface numbers its vertices twice. CVertex indexes the positions of
// every target and the weights; TVertex indexes the normals and tangents of
// every target, both texture-coordinate sets and the colours. Corner k of
// triangle t uses CVertex cindices[3t + k] and TVertex tindices[3t + k].
// Triangles are wound counter-clockwise seen from the outside.
//
// Records refer to one another by index only, so copying a record copies
// everything and growth of a record vector moves strings and arrays over
// without duplicating them. A mesh has no lock: one thread at a time.
#include <cstdint>

#include "core/BaseObject.h"
#include "core/String.h"
#include "core/SubObjectHolder.h"
#include "core/Vector.h"
#include "core/math/Bounds.h"
#include "core/math/Math.h"

namespace Orvanel {

class File;

class Mesh : public OrvanelBaseObject {
public:
    using vec2 = Math::vec2;
    using vec3 = Math::vec3;
    using vec4 = Math::vec4;
    using quat = Math::quat;
    using BoundBox = Math::BoundBox;
    using BoundSphere = Math::BoundSphere;

    // Lightmap resolution modes of a surface.
    enum {
        MESH_LIGHTMAP_RESOLUTION_MODE_32 = 0,
        MESH_LIGHTMAP_RESOLUTION_MODE_64,
        MESH_LIGHTMAP_RESOLUTION_MODE_128,
        MESH_LIGHTMAP_RESOLUTION_MODE_256,
        MESH_LIGHTMAP_RESOLUTION_MODE_512,
        MESH_LIGHTMAP_RESOLUTION_MODE_1024,
        MESH_LIGHTMAP_RESOLUTION_MODE_2048,
        MESH_LIGHTMAP_RESOLUTION_MODE_4096,
    };
    // Option flags of optimizeIndices.
    enum {
        MESH_VERTEX_CACHE = 1,
        MESH_BACK_TO_FRONT = 2,
    };
    // Entries of a Weight.
    enum {
        MESH_NUM_WEIGHTS = 4,
    };

    // A new bone has position 0, the identity rotation and scale 0 (not 1)
    // until its transform is set.
    struct Bone {
        String name;
        int16_t parent = -1;  // index in bones, -1 for a root
        vec3 position;
        quat rotation;
        vec3 scale;
    };

    // Entry k of each vector belongs to the animation's bones[k]; an empty
    // vector means the frame does not store that component.
    struct AnimationFrame {
        Vector<vec3> positions;
        Vector<quat> rotations;
        Vector<vec3> scales;
    };

    struct Animation {
        String name;
        Vector<short> bones;  // indices in the mesh's bones, in the frames' order
        Vector<AnimationFrame> frames;
    };

    // A target's positions follow the CVertex numbering, its normals and
    // tangents the TVertex one. A tangent is the quaternion of the frame
    // (T, cross(N, T), N); the sign of w is the handedness, |w| >= 0.001.
    struct Target {
        String name;
        Vector<vec3> vertices;
        Vector<vec3> normals;
        Vector<quat> tangents;
    };

    // Plain values, copied bytewise. New weights are zero.
    struct Weight {
        int16_t bones[MESH_NUM_WEIGHTS] = {};
        float weights[MESH_NUM_WEIGHTS] = {};
        int32_t count = 0;  // entries in use, 0 to MESH_NUM_WEIGHTS
    };

    struct Color {
        uint8_t r = 0, g = 0, b = 0, a = 0;
    };

    // A node of a surface's intersection tree; node 0 is the root.
    struct IntersectionNode {
        BoundBox bound_box;
        int32_t left = -1;   // first child, -1 in a leaf
        int32_t right = -1;  // second child, -1 in a leaf
        int32_t begin = 0;   // a leaf's range in intersection_triangles, end exclusive;
        int32_t end = 0;     // 0 and 0 in an inner node
    };

    struct Surface {
        char lightmap_uv_channel = 0;
        int8_t lightmap_resolution = MESH_LIGHTMAP_RESOLUTION_MODE_32;
        String name;
        BoundBox bound_box;
        BoundSphere bound_sphere;
        Vector<Target> targets;
        Vector<Weight> weights;    // one per CVertex
        Vector<vec2> texcoords_0;  // one per TVertex
        Vector<vec2> texcoords_1;  // one per TVertex
        Vector<Color> colors;      // one per TVertex
        Vector<int> cindices;      // three per triangle, into the CVertex space
        Vector<int> tindices;      // three per triangle, into the TVertex space
        Vector<IntersectionNode> intersection_nodes;
        Vector<int> intersection_triangles;  // position in cindices of each triangle's first corner

        // The larger of target 0's vertex count and the weight count (0 without targets).
        int getNumCVertex() const;
        // The largest of target 0's vertex, normal and tangent counts and the
        // texture-coordinate and colour counts.
        int getNumTVertex() const;
    };

    Mesh();
    // An empty mesh, then load(name); the mesh exists whatever the load reports.
    explicit Mesh(const char *name);
    // A deep copy of the records and both bounds; the copy starts without a hook.
    Mesh(const Mesh &mesh);
    Mesh &operator=(const Mesh &) = delete;
    ~Mesh() override;

    // Scripts hold meshes by id; one that never got an id is deleted here.
    // Never call it on a mesh that lives on the stack or inside another object.
    void release() override;
    OrvanelWeakHolder *createWeakHolder() override;

    // Record ---------------------------------------------------------------
    // Becomes a deep copy of mesh; assigning a mesh to itself changes nothing.
    void assignFrom(const Mesh &mesh);
    // Destroys every record (the vectors keep their storage) and makes the bounds invalid.
    void clear();

    // Index of the first element within 1e-6 of v on every axis, or -1.
    static int findNearVec3(const Vector<vec3> &list, const vec3 &v);
    // A colour component as a byte: v * 255 truncated, NaN and below 0 give 0, above 255 gives 255.
    static uint8_t toColorByte(float value);

    // Script handles that point into surface records (their bound volumes)
    // hook here: the hook runs before surface records are freed, moved or
    // reordered and before the mesh goes away. Copies never take the hook.
    using SurfacesHook = void (*)(Mesh *mesh, void *data);
    void setSurfacesHook(SurfacesHook hook, void *data);
    // The holder that script handles to the mesh's and its surfaces' bound
    // volumes carry. It is renewed at the same moments the hook runs, so a
    // handle taken before then reads as deleted instead of reaching a moved
    // or freed volume.
    OrvanelWeakHolder *getVolumeHolder() { return volume_holder.get(); }

    // Index checks -----------------------------------------------------------
    // Every member that takes a surface, target, bone, animation or frame
    // number checks it here. A bad number prints "Mesh::<member>(): bad
    // <what> %d\n" and answers false; the member then returns its neutral
    // result and changes nothing. With allowAll, -1 ("every one") passes.
    static bool checkIndex(const char *member, const char *what, int index, int count, bool allowAll = false);
    bool checkSurface(const char *member, int surface, bool allowAll = false) const;
    // Checks the surface (never -1), then the target.
    bool checkTarget(const char *member, int surface, int target, bool allowAll = false) const;
    bool checkBone(const char *member, int bone, bool allowAll = false) const;
    bool checkAnimation(const char *member, int animation, bool allowAll = false) const;
    // Checks the animation (never -1), then the frame.
    bool checkFrame(const char *member, int animation, int frame, bool allowAll = false) const;

    // Building -------------------------------------------------------------
    // Each adder returns the new element's number. A new surface has target 0.
    int addSurface(const char *name = nullptr);
    int addEmptySurface(const char *name, int num_vertex, int num_indices);
    int addSurfaceTarget(int surface, const char *name = nullptr);
    void addVertex(const vec3 &vertex, int surface, int target = 0);
    void addNormal(const vec3 &normal, int surface, int target = 0);
    void addTangent(const quat &tangent, int surface, int target = 0);
    void addTexCoord0(const vec2 &texcoord, int surface);
    void addTexCoord1(const vec2 &texcoord, int surface);
    void addColor(const vec4 &color, int surface);
    void addIndex(int index, int surface);
    void addCIndex(int index, int surface);
    void addTIndex(int index, int surface);
    int addBone(const char *name = nullptr, int parent = -1);
    int addAnimation(const char *name = nullptr);

    // Surface copies between meshes (or within one). target -1 takes every
    // target of the source surface. The merge form appends mesh_surface to
    // surface with its indices shifted and returns surface; the copy form
    // adds a new surface and returns its number. Weights are re-bound to
    // this mesh's bones by name when the skeletons differ. -1 on failure.
    int addMeshSurface(int surface, const Mesh &mesh, int mesh_surface, int target = -1);
    int addMeshSurface(const char *name, const Mesh &mesh, int mesh_surface, int target = -1);

    // Bounds ---------------------------------------------------------------
    // One surface's box and sphere from all its targets, grown into the mesh
    // bounds; -1 first resets the mesh bounds and runs every surface, stopping
    // at the first empty one. 1, or 0 for an empty surface.
    int createBounds(int surface = -1);

    // Element access -----------------------------------------------------------
    // Every member checks its surface, target, bone and animation numbers
    // (see Index checks) and the element number it names: a bad element
    // prints "Mesh::<member>(): bad index\n", after which a getter answers
    // zero values and a setter stores nothing. Nothing here rebuilds
    // indices, bounds, normals or intersection trees.
    using ivec4 = Math::ivec4;

    // Counts. getNumIndices reports cindices, printing first when tindices
    // has another length.
    int getNumBones() const;
    int getNumAnimationFrames(int animation) const;
    int getNumSurfaceTargets(int surface) const;
    int getNumVertex(int surface, int target = 0) const;
    int getNumNormals(int surface, int target = 0) const;
    int getNumTangents(int surface, int target = 0) const;
    int getNumWeights(int surface) const;
    int getNumTexCoords0(int surface) const;
    int getNumTexCoords1(int surface) const;
    int getNumColors(int surface) const;
    int getNumCIndices(int surface) const;
    int getNumTIndices(int surface) const;
    int getNumIndices(int surface) const;

    // Element getters. getIndex reads cindices and reports a tindices entry
    // that differs; getColor answers the bytes times 0.003921569; weight
    // bones come back sign-extended. getWeightCount prints nothing for a bad
    // element and answers 0.
    int getCIndex(int num, int surface) const;
    int getTIndex(int num, int surface) const;
    int getIndex(int num, int surface) const;
    vec3 getNormal(int num, int surface, int target = 0) const;
    quat getTangent(int num, int surface, int target = 0) const;
    vec2 getTexCoord0(int num, int surface) const;
    vec2 getTexCoord1(int num, int surface) const;
    vec4 getColor(int num, int surface) const;
    ivec4 getWeightBones(int num, int surface) const;
    vec4 getWeightWeights(int num, int surface) const;
    int getWeightCount(int num, int surface) const;

    // Element setters, storing values as given: setIndex writes both lists,
    // setColor stores each component times 255 truncated and clamped to a
    // byte, setWeightBones the low 16 bits of each bone. setWeightCount
    // stores any count and prints nothing for a bad element.
    void setCIndex(int num, int index, int surface);
    void setTIndex(int num, int index, int surface);
    void setIndex(int num, int index, int surface);
    void setVertex(int num, const vec3 &vertex, int surface, int target = 0);
    void setNormal(int num, const vec3 &normal, int surface, int target = 0);
    void setTangent(int num, const quat &tangent, int surface, int target = 0);
    void setTexCoord0(int num, const vec2 &texcoord, int surface);
    void setTexCoord1(int num, const vec2 &texcoord, int surface);
    void setColor(int num, const vec4 &color, int surface);
    void setWeightBones(int num, const ivec4 &bones, int surface);
    void setWeightWeights(int num, const vec4 &weights, int surface);
    void setWeightCount(int num, int count, int surface);

    // Resizers: growing past the capacity makes it exactly num, shrinking
    // keeps it. New entries are zero, tangents the identity; new targets and
    // frames are empty. A negative num prints "Mesh::<member>(): bad number
    // %d\n" and changes nothing.
    void setNumVertex(int num, int surface, int target = 0);
    void setNumNormals(int num, int surface, int target = 0);
    void setNumTangents(int num, int surface, int target = 0);
    void setNumTexCoords0(int num, int surface);
    void setNumTexCoords1(int num, int surface);
    void setNumColors(int num, int surface);
    void setNumWeights(int num, int surface);
    void setNumCIndices(int num, int surface);
    void setNumTIndices(int num, int surface);
    void setNumIndices(int num, int surface);
    void setNumSurfaceTargets(int surface, int num);
    void setNumAnimationFrames(int animation, int num);

    // Names: the finders answer the first exact (byte for byte) match or -1;
    // a null name is the empty name.
    int findBone(const char *name) const;
    int findAnimation(const char *name) const;
    int findSurface(const char *name) const;
    int findSurfaceTarget(int surface, const char *name) const;
    const char *getBoneName(int bone) const;
    const char *getSurfaceTargetName(int surface, int target) const;
    void setBoneName(int bone, const char *name);
    void setAnimationName(int animation, const char *name);
    void setSurfaceName(int surface, const char *name);
    void setSurfaceTargetName(int surface, int target, const char *name);

    // Bone parents are int16: stored cut to 16 bits, read sign-extended (-1
    // for a root, and for a bad bone). Neither index nor cycle is checked.
    int getBoneParent(int bone) const;
    void setBoneParent(int bone, int parent);
    // The animated bones of an animation, copied out or in; the frames keep
    // their lengths.
    void getAnimationBones(int animation, Vector<short> &bones) const;
    void setAnimationBones(int animation, const Vector<short> &bones);

    // Index spaces -----------------------------------------------------------
    // The two vertex counts of a surface (Surface::getNumCVertex and
    // getNumTVertex); 0 for a bad surface number.
    int getNumCVertex(int surface) const;
    int getNumTVertex(int surface) const;
    // One entry per TVertex: the CVertex of the last corner that uses it, 0
    // for a TVertex no corner uses. Corners whose TVertex is out of range are
    // skipped; callers check the index values first.
    void getTVertexToCVertex(Vector<int> &map, int surface) const;
    // Every cindices entry must lie inside every non-empty CVertex array of
    // the surface (each target's positions, the weights) and every tindices
    // entry inside every non-empty TVertex array (each target's normals and
    // tangents, both texture-coordinate sets, the colours; target 0's
    // positions when none is present). The first one outside prints
    // "Mesh::<member>(): bad cindex (or tindex) <value> <count>\n" and fails.
    static bool checkIndexValues(const char *member, const Surface &surface);

    // Welding ----------------------------------------------------------------
    // Working records of createIndices: one per corner, and one per corner
    // and morph target. tangent_direction is the unit tangent axis with the
    // handedness (+1 or -1) in w. A copy shares the target records.
    struct CornerTarget {
        vec3 position;
        vec3 normal;
        quat tangent;
        vec4 tangent_direction;
    };
    struct CornerVertex {
        vec3 position;
        vec3 normal;
        quat tangent;
        vec4 tangent_direction;
        vec2 texcoord_0;
        vec2 texcoord_1;
        Color color;
        Weight weight;
        int32_t num_targets = 0;
        CornerTarget *targets = nullptr;
    };
    // Three-way comparisons (-1, 0, +1) with a 1e-6 tolerance on floats; the
    // tangent test of compareTVertex only ever answers +1 ("different").
    static int compareCVertex(const CornerVertex &a, const CornerVertex &b);
    static int compareTVertex(const CornerVertex &a, const CornerVertex &b);
    // Welds per-corner (or indexed) data into shared CVertices and TVertices,
    // rewriting cindices, tindices and the attribute arrays. -1 welds every
    // surface, stopping at the first failure. 1, or 0 after a message.
    int createIndices(int surface = -1);

    // Index removal ------------------------------------------------------------
    // Expands the indexed arrays back to one entry per corner and empties
    // both index lists. -1 runs every surface. 1, or 0 after a message.
    int removeIndices(int surface = -1);

    // Gives every TVertex its own copy of the CVertex data (positions of every
    // target, weights), so that cindices equals tindices afterwards. -1 runs
    // every surface. 1, or 0 after a message.
    int remapCVertex(int surface);

    // Index optimisation -------------------------------------------------------
    // Reorders the triangles of a welded surface: grouped for a 24-entry
    // vertex cache with MESH_VERTEX_CACHE (else one group per triangle), the
    // groups ordered by their distance from the surface centre, farthest
    // first, or with MESH_BACK_TO_FRONT by their offset along their own
    // normal. Corners past the last whole triangle stay at the end. -1 runs
    // every surface. 1, or 0 after a message.
    int optimizeIndices(int flags, int surface = -1);

    // Normals and tangents ---------------------------------------------------
    // Surface -1 runs every surface and target -1 every target, stopping at
    // the first failure. 1, or 0 after a message. Index values are checked
    // before anything reads through them.
    // Smooth normals: each position averages the distinct face directions
    // around it. The crease form (angle in degrees) only takes faces within
    // the angle of the corner's own. Both rewrite the normals per corner and
    // weld again; target 0 sets the normals of every target.
    int createNormals(int surface = -1, int target = -1);
    int createNormals(float angle, int surface, int target);
    // Tangent quaternions for every normal of the target from the texture
    // mapping of texcoords_0 (or a default frame); a target without normals
    // gets smooth ones first, one per TVertex.
    int createTangents(int surface = -1, int target = -1);
    // Negates every tangent: the frame stays, the handedness flips.
    int flipTangent(int surface = -1);
    // A quarter turn about x, (x, y, z) -> (x, -z, y), of positions, normals
    // and tangents; -1 also turns the root bones and their animation entries.
    int flipYZ(int surface = -1);

    // Bone and surface transforms ----------------------------------------------
    using mat4 = Math::mat4;
    // A bone's local bind matrix T R S, and its split back into the record.
    mat4 getBoneTransform(int bone) const;
    void setBoneTransform(int bone, const mat4 &transform);
    // A bone whose parent is outside the bones (-1, or a number no bone has)
    // is a root: the bone transforms and flipYZ treat it alike.
    bool isRootBone(int bone) const;
    // World matrices of every bone, in the bind pose (animation -1) or in a
    // frame. A parent outside the bones counts as a root; a bone in a parent
    // cycle keeps its local matrix. 1, or 0 after a bad animation or frame.
    int getBoneTransforms(Vector<mat4> &transforms, int animation = -1, int frame = 0) const;
    // The inverse: world matrices (one per bone) split into local bind
    // transforms, or into the frame entries of the animation's bones.
    int setBoneTransforms(const Vector<mat4> &transforms, int animation = -1, int frame = 0);
    // Applies the matrix to positions, normals (plain 3x3, renormalised) and
    // tangents. Surface -1 also moves the skeleton and every animation frame.
    int setSurfaceTransform(const mat4 &transform, int surface = -1, int target = -1);

    // Intersection tree ----------------------------------------------------------
    // Builds the box tree over a surface's triangles (preorder, fewer than
    // four triangles per leaf, boxes over every target). 1, or 0 after a message.
    int createIntersection(int surface = -1);
    // The hit of the segment p0 -> p1 with the surface's triangles in the
    // target nearest p0; a missing tree is built first. Null outputs are not
    // asked for; without point the first hit found answers 1. texcoord gets
    // texcoords_0 in x, y and texcoords_1 in z, w. 1 on a hit, else 0.
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 *point, vec3 *normal, int *index, int surface,
                        int target = 0, vec4 *texcoord = nullptr);

    // Primitives -------------------------------------------------------------------
    // Each appends a surface holding a generated shape centred at the origin
    // and returns its number. Bad counts print one line naming the argument
    // and return -1 without adding a surface.
    int addBoxSurface(const char *name, const vec3 &size);
    int addPlaneSurface(const char *name, float width, float height, float step);
    int addSphereSurface(const char *name, float radius, int stacks, int slices);
    int addCapsuleSurface(const char *name, float radius, float height, int stacks, int slices);
    int addCylinderSurface(const char *name, float radius, float height, int stacks, int slices);
    int addPrismSurface(const char *name, float size_0, float size_1, float height, int sides);
    int addIcosahedronSurface(const char *name, float radius);
    int addDodecahedronSurface(const char *name, float radius);

    // Sorting ------------------------------------------------------------------
    // Puts the animations, or the surfaces, in ascending byte order of their
    // names. Records move whole: their arrays change hands, nothing is copied
    // or renumbered.
    void sortAnimations();
    void sortSurfaces();

    // Files -------------------------------------------------------------------
    // The entry points pick a format by the lower-cased extension: "mesh" and
    // "anim" are native, everything else (and a native file the native reader
    // refuses, for load and save) goes to the dispatch. load and info clear
    // the mesh first; save never changes it. 1, or 0 after a message.
    int load(const char *name);
    int save(const char *name) const;
    int info(const char *name);

    // The native mesh file ("ms12"; "ms11" is read too). The open-file form of
    // info_mesh reads the header section, stores the first magic and leaves
    // the file open; an unknown first magic answers 0 silently so that the
    // legacy reader can try the file.
    int save_mesh(const char *name) const;
    int load_mesh(const char *name);
    int info_mesh(const char *name);
    int info_mesh(File &file, int &magic);

    // The native animation file ("an10"): bones and animations, no surfaces.
    int save_anim(const char *name) const;
    int load_anim(const char *name);
    int info_anim(const char *name);
    int info_anim(File &file, int &magic);

    // The door to the legacy and foreign formats: load clears the mesh, then
    // runs the reader of the extension; save writes only "obj".
    int load_file_format(const char *name);
    int save_file_format(const char *name) const;

    Vector<Bone> bones;
    Vector<Animation> animations;
    Vector<Surface> surfaces;
    BoundBox bound_box;
    BoundSphere bound_sphere;

private:
    // The one step every path passes before surface records are freed, moved
    // or reordered, or the mesh goes away.
    void surfacesChanging();
    // Appends a surface record with its defaults and the name (null: empty).
    Surface &appendSurface(const char *name);
    // The single-surface form of createBounds.
    int createSurfaceBounds(int surface);

    SurfacesHook surfaces_hook = nullptr;
    void *surfaces_hook_data = nullptr;
    SubObjectHolder volume_holder{this};
};

}  // namespace Orvanel
