// Bound volumes leave the mesh as watched handles: they carry the mesh's
// volume holder, which the mesh renews before its surface records are
// freed, moved or reordered and when it dies, so a handle kept past that
// reads as deleted instead of reaching the old memory. Index arguments of
// this file's accessors go through the mesh's checker under the row's name
// and answer a neutral result.
#include "corelib/MeshClass.h"

#include "corelib/CoreSupport.h"
#include "corelib/MeshArrays.h"
#include "corelib/OrthoTangent.h"
#include "script/binding/ExternArguments.h"
#include "script/binding/ExternFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace MeshClass {

namespace {

using Math::BoundBox;
using Math::BoundSphere;
using Math::mat4;
using Math::quat;
using Math::vec2;
using Math::vec3;
using Math::vec4;

// A file name loads (the mesh exists whatever the load reports); a Mesh
// object is copied; anything else, the int 0 included, is refused before
// anything is allocated.
Mesh *makeMesh(const Variable &value) {
    // The shared template picks the path from the value's type; what this class adds is the type
    // to build and the message for a refused value.
    return CoreSupport::makeFrom<Mesh>(value, "Mesh::Mesh(): unknown type of argument (%s)\n");
}

// createNormals: an int first value is the smooth form's surface, a float
// the crease form's angle; the tag decides, no conversion.
[[noreturn]] void unknownNormalsArgument(const Variable &value) {
    // The call does not return, which the [[noreturn]] mark passes on: the value-returning callers
    // can end with it and need no dummy result after it.
    throwError("Mesh::createNormals(): unknown type of argument (%s)\n", value.getTypeName().get());
}
// With no value there is no tag to look at, so this is the smooth form with -1 for both surface
// and target. The member overloads differ in argument count: two ints are the smooth form, while
// the crease form takes an angle and two more.
int createNormals(Mesh *mesh) { return mesh->createNormals(-1, -1); }
// How the number is written in the script picks the algorithm: createNormals(2) becomes the smooth
// call (2, -1), while createNormals(2.0) becomes the crease call with angle 2.0 and (-1, -1)
// behind it.
int createNormals(Mesh *mesh, const Variable &first) {
    if (first.getType() == Variable::INT) return mesh->createNormals(first.getIntSafe(), -1);
    if (first.getType() == Variable::FLOAT) return mesh->createNormals(first.getFloatSafe(), -1, -1);
    unknownNormalsArgument(first);
}
// The meaning of the second value follows from the first. (1, 0) is surface 1, target 0 of the
// smooth form; (45.0, 1) is angle 45 on surface 1, with the target filled in as -1. Keep the two
// branches in step with the one-value overload, which applies the same tag test.
int createNormals(Mesh *mesh, const Variable &first, int second) {
    if (first.getType() == Variable::INT) return mesh->createNormals(first.getIntSafe(), second);
    if (first.getType() == Variable::FLOAT) return mesh->createNormals(first.getFloatSafe(), second, -1);
    // Reached for a tag that is neither INT nor FLOAT, a string for example, before the mesh has
    // been touched.
    unknownNormalsArgument(first);
}
// Three values can only mean the crease form, as the smooth one has no third argument. The angle
// is therefore a plain float parameter and no tag is tested here. The separate name also lets the
// row take its address without a cast.
int createCreaseNormals(Mesh *mesh, float angle, int surface, int target) {
    return mesh->createNormals(angle, surface, target);
}

// An int merges into that existing surface, a string adds a new one.
int addMeshSurface(Mesh *mesh, const Variable &surface, const Mesh &source, int sourceSurface, int target) {
    // The tag decides, not the content: the int 2 addresses surface 2, but the string "2" goes to
    // the overload that takes a name. The source mesh is passed by const reference, and the
    // member's result goes back to the script unchanged.
    if (surface.getType() == Variable::INT) return mesh->addMeshSurface(surface.getIntSafe(), source, sourceSurface, target);
    if (surface.getType() == Variable::STRING)
        return mesh->addMeshSurface(surface.getStringSafe(), source, sourceSurface, target);
    // Other types end here with nothing added to the mesh; since the throw does not return, no
    // result is needed after it.
    throwError("Mesh::addMeshSurface(): unknown type of argument (%s)\n", surface.getTypeName().get());
}

// Unlike the element getters, which print and go on, a bad vertex number
// ends the script call.
vec3 getVertex(const Mesh *mesh, int num, int surface, int target) {
    // This check has to stay ahead of the indexing below, which uses both surface and target
    // unguarded. A failure here answers a default vec3 and the script runs on, unlike the vertex
    // check that follows.
    if (!mesh->checkTarget("getVertex", surface, target)) return vec3();
    const Vector<vec3> &vertices = mesh->surfaces[surface].targets[target].vertices;
    // With 3 vertices, 0 to 2 pass and 3 or -1 throws; with an empty target no number passes. The
    // negative test is needed because num is signed and would otherwise index before the start.
    if (num < 0 || num >= vertices.size()) throwError("Mesh::getVertex(): bad index\n");
    return vertices[num];
}

// Point, normal and index are written back; the int 0 leaves one out.
int getIntersection(Mesh *mesh, const vec3 &p0, const vec3 &p1, vec3 *point, vec3 *normal, int *index, int surface,
                    int target) {
    // The three output pointers are handed on as they come, so an output left out arrives at the
    // member as a null pointer and it is the member that must cope with it.
    return mesh->getIntersection(p0, p1, point, normal, index, surface, target);
}

// Names, counts and lightmap fields ------------------------------------------

int getNumAnimations(const Mesh *mesh) { return mesh->animations.size(); }
int getNumSurfaces(const Mesh *mesh) { return mesh->surfaces.size(); }
// The script-facing name is passed to the checker so that its message matches the call the script
// made. The good result points into the mesh's own name and the other is a literal, so the caller
// has nothing to free.
const char *getAnimationName(const Mesh *mesh, int animation) {
    return mesh->checkAnimation("getAnimationName", animation) ? mesh->animations[animation].name.get() : "";
}
// Same pattern as getAnimationName: the check runs first in the conditional, so a bad surface
// number never reaches the indexing.
const char *getSurfaceName(const Mesh *mesh, int surface) {
    return mesh->checkSurface("getSurfaceName", surface) ? mesh->surfaces[surface].name.get() : "";
}

// Both fields are int8: set keeps the low 8 bits, get sign-extends.
void setSurfaceLightmapUVChannel(Mesh *mesh, int surface, int channel) {
    // Narrowing example: 257 is stored as 1, and 200 (0xC8) is stored as a byte that the getter
    // reads back as -56.
    if (mesh->checkSurface("setSurfaceLightmapUVChannel", surface))
        mesh->surfaces[surface].lightmap_uv_channel = static_cast<char>(channel);
}
int getSurfaceLightmapUVChannel(const Mesh *mesh, int surface) {
    // The 0 for a bad surface looks the same as a stored channel 0; the checker's message is what
    // tells them apart.
    if (!mesh->checkSurface("getSurfaceLightmapUVChannel", surface)) return 0;
    // Whether plain char is signed depends on the platform. The cast settles it, so a stored 0xFF
    // reads as -1 everywhere rather than as 255 on some targets.
    return static_cast<signed char>(mesh->surfaces[surface].lightmap_uv_channel);
}
// No check against the resolution modes: any byte is stored.
void setSurfaceLightmapResolution(Mesh *mesh, int surface, int mode) {
    // The same narrowing applies: 127 comes back as 127, but 128 comes back as -128.
    if (mesh->checkSurface("setSurfaceLightmapResolution", surface))
        mesh->surfaces[surface].lightmap_resolution = static_cast<int8_t>(mode);
}
int getSurfaceLightmapResolution(const Mesh *mesh, int surface) {
    if (!mesh->checkSurface("getSurfaceLightmapResolution", surface)) return 0;
    // No cast is needed here, unlike the channel getter: int8_t is signed by definition and widens
    // to int with its sign.
    return mesh->surfaces[surface].lightmap_resolution;
}

// Bound volumes ------------------------------------------------------------------
// A bad surface gives a null reference of the class.

ExternSubObject<BoundBox> getBoundBox(Mesh *mesh) { return {&mesh->bound_box, mesh->getVolumeHolder()}; }
// The row is called getBoundBox in the script, so that is the name given to the checker, not this
// function's own. The same holds for the other surface forms below.
ExternSubObject<BoundBox> getSurfaceBoundBox(Mesh *mesh, int surface) {
    // Both halves are null, so a refused surface yields no address and ties the result to no
    // holder. Testing first also keeps the address from being formed out of a bad index.
    if (!mesh->checkSurface("getBoundBox", surface)) return {nullptr, nullptr};
    // The address is that of the box inside the surface record, not of a copy, so a change made
    // through the handle lands in the mesh. The holder belongs to the mesh as a whole: renewing it
    // also ends handles to other surfaces' volumes and to the mesh's own.
    return {&mesh->surfaces[surface].bound_box, mesh->getVolumeHolder()};
}
ExternSubObject<BoundSphere> getBoundSphere(Mesh *mesh) { return {&mesh->bound_sphere, mesh->getVolumeHolder()}; }
// Works as getSurfaceBoundBox does, with the sphere's address paired with the same mesh-wide
// holder.
ExternSubObject<BoundSphere> getSurfaceBoundSphere(Mesh *mesh, int surface) {
    if (!mesh->checkSurface("getBoundSphere", surface)) return {nullptr, nullptr};
    return {&mesh->surfaces[surface].bound_sphere, mesh->getVolumeHolder()};
}

// The setters copy and recompute nothing.
void setSurfaceBoundBox(Mesh *mesh, const BoundBox &box, int surface) {
    // The assignment overwrites the box in place, so the record does not move and a handle taken
    // earlier stays on the same box and sees the new values. The mesh's own box is left alone.
    if (mesh->checkSurface("setBoundBox", surface)) mesh->surfaces[surface].bound_box = box;
}
// The surfaces' boxes keep their values, so after this call the whole-mesh box need not enclose
// them.
void setBoundBox(Mesh *mesh, const BoundBox &box) { mesh->bound_box = box; }
void setSurfaceBoundSphere(Mesh *mesh, const BoundSphere &sphere, int surface) {
    if (mesh->checkSurface("setBoundSphere", surface)) mesh->surfaces[surface].bound_sphere = sphere;
}
void setBoundSphere(Mesh *mesh, const BoundSphere &sphere) { mesh->bound_sphere = sphere; }

// Declared early so that add can stand before the long lists. The definitions sit in a second
// unnamed namespace further down, which within one source file is the same namespace as this one;
// moving them out of it would leave these declarations undefined.
void addBuildRows(ExternClass<Mesh> *record);
void addElementRows(ExternClass<Mesh> *record);

}  // namespace

// Constructors come first, then the two row groups in the order that the row numbers on their
// definitions count: 70 build rows, then 64 element rows. Swapping the calls would make those
// numbers wrong.
void add(ExternClass<Mesh> *record) {
    record->addConstructor();
    record->addConstructor(&makeMesh);
    addBuildRows(record);
    addElementRows(record);
}

// Both functions are registered under one script name and differ in their inputs: a vec4 and a
// vec3, or three vec3 values. The casts are required because OrthoTangent::run is overloaded and
// its bare address would be ambiguous.
void addFunctions(Interpreter *interpreter) {
    interpreter->addExternFunction(
        "orthoTangent",
        createExternRetFunction(static_cast<void (*)(Variable &, const vec4 &, const vec3 &)>(&OrthoTangent::run)));
    interpreter->addExternFunction(
        "orthoTangent", createExternRetFunction(
                            static_cast<void (*)(Variable &, const vec3 &, const vec3 &, const vec3 &)>(&OrthoTangent::run)));
}

namespace {

// Rows 1 to 70: files, whole-mesh operations, bones, animations, surfaces,
// intersection, transforms and primitives.
void addBuildRows(ExternClass<Mesh> *record) {
    record->addFunction("assignFrom", &Mesh::assignFrom);
    record->addFunction("info", &Mesh::info);
    record->addFunction("load", &Mesh::load);
    record->addFunction("save", &Mesh::save);
    record->addFunction("clear", &Mesh::clear);
    // The string lists defaults by argument position, not counting the mesh; an empty position has
    // none. Here the single argument may be left out and becomes -1, while ",-1" on
    // optimizeIndices keeps the first argument required and defaults the second.
    record->addFunction("flipYZ", &Mesh::flipYZ, "-1");
    record->addFunction("flipTangent", &Mesh::flipTangent, "-1");
    record->addFunction("createBounds", &Mesh::createBounds, "-1");
    record->addFunction("removeIndices", &Mesh::removeIndices, "-1");
    record->addFunction("createIndices", &Mesh::createIndices, "-1");
    record->addFunction("optimizeIndices", &Mesh::optimizeIndices, ",-1");
    record->addFunction("createTangents", &Mesh::createTangents, "-1,-1");
    // The four createNormals rows take 0, 1, 2 and 3 values after the mesh. They carry no default
    // strings, because a default would let two rows fit the same call. The casts pick among the
    // overloads of the local helper.
    record->addFunction("createNormals", static_cast<int (*)(Mesh *)>(&createNormals));
    record->addFunction("createNormals", static_cast<int (*)(Mesh *, const Variable &)>(&createNormals));
    record->addFunction("createNormals", static_cast<int (*)(Mesh *, const Variable &, int)>(&createNormals));
    record->addFunction("createNormals", &createCreaseNormals);
    record->addFunction("getNumBones", &Mesh::getNumBones);
    record->addFunction("findBone", &Mesh::findBone);
    record->addFunction("addBone", &Mesh::addBone, "0,-1");
    record->addFunction("setBoneName", &Mesh::setBoneName);
    record->addFunction("getBoneName", &Mesh::getBoneName);
    record->addFunction("setBoneParent", &Mesh::setBoneParent);
    record->addFunction("getBoneParent", &Mesh::getBoneParent);
    record->addFunction("setBoneTransform", &Mesh::setBoneTransform);
    record->addFunction("getBoneTransform", &Mesh::getBoneTransform);
    // A [] stands at each position where the function takes a script array. With the other two
    // defaults, a call with just the array works on animation -1, the bind pose, and frame 0.
    record->addFunction("setBoneTransforms", &MeshArrays::setBoneTransforms, "[],-1,0");
    record->addFunction("getBoneTransforms", &MeshArrays::getBoneTransforms, "[],-1,0");
    record->addFunction("getNumAnimations", &getNumAnimations);
    record->addFunction("findAnimation", &Mesh::findAnimation);
    record->addFunction("sortAnimations", &Mesh::sortAnimations);
    record->addFunction("addAnimation", &Mesh::addAnimation, "0");
    record->addFunction("setAnimationName", &Mesh::setAnimationName);
    record->addFunction("getAnimationName", &getAnimationName);
    // The order is animation first, then array, the reverse of the bone transform rows, so the []
    // sits in the second position. The strings must follow the parameter order of the C++
    // functions.
    record->addFunction("setAnimationBones", &MeshArrays::setAnimationBones, ",[]");
    record->addFunction("getAnimationBones", &MeshArrays::getAnimationBones, ",[]");
    record->addFunction("setNumAnimationFrames", &Mesh::setNumAnimationFrames);
    record->addFunction("getNumAnimationFrames", &Mesh::getNumAnimationFrames);
    // Each frame name has two rows told apart by count: animation, frame and one matrix array make
    // three values, while animation, frame and separate position, rotation and scale arrays make
    // five. The different C++ names of the two forms make casts unnecessary.
    record->addFunction("setAnimationFrame", &MeshArrays::setAnimationFrame, ",,[]");
    record->addFunction("getAnimationFrame", &MeshArrays::getAnimationFrame, ",,[]");
    record->addFunction("setAnimationFrame", &MeshArrays::setAnimationFrameParts, ",,[],[],[]");
    record->addFunction("getAnimationFrame", &MeshArrays::getAnimationFrameParts, ",,[],[],[]");
    record->addFunction("getNumSurfaces", &getNumSurfaces);
    record->addFunction("findSurface", &Mesh::findSurface);
    record->addFunction("sortSurfaces", &Mesh::sortSurfaces);
    record->addFunction("addSurface", &Mesh::addSurface, "0");
    record->addFunction("setSurfaceName", &Mesh::setSurfaceName);
    record->addFunction("getSurfaceName", &getSurfaceName);
    record->addFunction("setSurfaceLightmapUVChannel", &setSurfaceLightmapUVChannel);
    record->addFunction("getSurfaceLightmapUVChannel", &getSurfaceLightmapUVChannel);
    record->addFunction("setSurfaceLightmapResolution", &setSurfaceLightmapResolution);
    record->addFunction("getSurfaceLightmapResolution", &getSurfaceLightmapResolution);
    record->addFunction("setNumSurfaceTargets", &Mesh::setNumSurfaceTargets);
    record->addFunction("getNumSurfaceTargets", &Mesh::getNumSurfaceTargets);
    record->addFunction("setSurfaceTargetName", &Mesh::setSurfaceTargetName);
    record->addFunction("getSurfaceTargetName", &Mesh::getSurfaceTargetName);
    record->addFunction("findSurfaceTarget", &Mesh::findSurfaceTarget);
    record->addFunction("createIntersection", &Mesh::createIntersection, "-1");
    // Six commas put the 0 in the seventh position, the target. The three outputs have no default,
    // so a script that does not want one has to write its 0 explicitly.
    record->addFunction("getIntersection", &getIntersection, ",,,,,,0");
    record->addFunction("setSurfaceTransform", &Mesh::setSurfaceTransform, ",-1,-1");
    // Three required values, then target -1. The surface has no default because its type selects
    // between merging and adding.
    record->addFunction("addMeshSurface", &addMeshSurface, ",,,-1");
    record->addFunction("addEmptySurface", &Mesh::addEmptySurface);
    record->addFunction("addSurfaceTarget", &Mesh::addSurfaceTarget, ",0");
    record->addFunction("addBoxSurface", &Mesh::addBoxSurface);
    record->addFunction("addPlaneSurface", &Mesh::addPlaneSurface);
    record->addFunction("addSphereSurface", &Mesh::addSphereSurface);
    record->addFunction("addCapsuleSurface", &Mesh::addCapsuleSurface);
    record->addFunction("addCylinderSurface", &Mesh::addCylinderSurface);
    record->addFunction("addPrismSurface", &Mesh::addPrismSurface);
    record->addFunction("addIcosahedronSurface", &Mesh::addIcosahedronSurface);
    record->addFunction("addDodecahedronSurface", &Mesh::addDodecahedronSurface);
}

// Rows 71 to 134: vertex spaces, weights, the per-element arrays, the index
// lists and the bound volumes.
void addElementRows(ExternClass<Mesh> *record) {
    record->addFunction("getNumCVertex", &Mesh::getNumCVertex);
    record->addFunction("getNumTVertex", &Mesh::getNumTVertex);
    record->addFunction("remapCVertex", &Mesh::remapCVertex);
    record->addFunction("setNumWeights", &Mesh::setNumWeights);
    record->addFunction("getNumWeights", &Mesh::getNumWeights);
    record->addFunction("setWeightCount", &Mesh::setWeightCount);
    record->addFunction("getWeightCount", &Mesh::getWeightCount);
    record->addFunction("setWeightBones", &Mesh::setWeightBones);
    record->addFunction("getWeightBones", &Mesh::getWeightBones);
    record->addFunction("setWeightWeights", &Mesh::setWeightWeights);
    record->addFunction("getWeightWeights", &Mesh::getWeightWeights);
    // In the vertex, normal and tangent rows the 0 in last place is the target, so scripts that
    // ignore targets can omit it. Its position moves with the argument count: ",,0" here, ",0" for
    // the count getter and ",,,0" for setVertex.
    record->addFunction("setNumVertex", &Mesh::setNumVertex, ",,0");
    record->addFunction("getNumVertex", &Mesh::getNumVertex, ",0");
    record->addFunction("addVertex", &Mesh::addVertex, ",,0");
    record->addFunction("setVertex", &Mesh::setVertex, ",,,0");
    // Bound to the local function rather than to a member, which is what gives this row its
    // throwing index check.
    record->addFunction("getVertex", &getVertex, ",,0");
    // Texture coordinate rows have no target argument to default, so each value must be given; the
    // colour and index rows further down are the same in this.
    record->addFunction("setNumTexCoords0", &Mesh::setNumTexCoords0);
    record->addFunction("getNumTexCoords0", &Mesh::getNumTexCoords0);
    record->addFunction("addTexCoord0", &Mesh::addTexCoord0);
    record->addFunction("setTexCoord0", &Mesh::setTexCoord0);
    record->addFunction("getTexCoord0", &Mesh::getTexCoord0);
    record->addFunction("setNumTexCoords1", &Mesh::setNumTexCoords1);
    record->addFunction("getNumTexCoords1", &Mesh::getNumTexCoords1);
    record->addFunction("addTexCoord1", &Mesh::addTexCoord1);
    record->addFunction("setTexCoord1", &Mesh::setTexCoord1);
    record->addFunction("getTexCoord1", &Mesh::getTexCoord1);
    record->addFunction("setNumNormals", &Mesh::setNumNormals, ",,0");
    record->addFunction("getNumNormals", &Mesh::getNumNormals, ",0");
    record->addFunction("addNormal", &Mesh::addNormal, ",,0");
    record->addFunction("setNormal", &Mesh::setNormal, ",,,0");
    record->addFunction("getNormal", &Mesh::getNormal, ",,0");
    record->addFunction("setNumTangents", &Mesh::setNumTangents, ",,0");
    record->addFunction("getNumTangents", &Mesh::getNumTangents, ",0");
    record->addFunction("addTangent", &Mesh::addTangent, ",,0");
    record->addFunction("setTangent", &Mesh::setTangent, ",,,0");
    record->addFunction("getTangent", &Mesh::getTangent, ",,0");
    record->addFunction("setNumColors", &Mesh::setNumColors);
    record->addFunction("getNumColors", &Mesh::getNumColors);
    record->addFunction("addColor", &Mesh::addColor);
    record->addFunction("setColor", &Mesh::setColor);
    record->addFunction("getColor", &Mesh::getColor);
    record->addFunction("setNumCIndices", &Mesh::setNumCIndices);
    record->addFunction("getNumCIndices", &Mesh::getNumCIndices);
    record->addFunction("addCIndex", &Mesh::addCIndex);
    record->addFunction("setCIndex", &Mesh::setCIndex);
    record->addFunction("getCIndex", &Mesh::getCIndex);
    record->addFunction("setNumTIndices", &Mesh::setNumTIndices);
    record->addFunction("getNumTIndices", &Mesh::getNumTIndices);
    record->addFunction("addTIndex", &Mesh::addTIndex);
    record->addFunction("setTIndex", &Mesh::setTIndex);
    record->addFunction("getTIndex", &Mesh::getTIndex);
    record->addFunction("setNumIndices", &Mesh::setNumIndices);
    record->addFunction("getNumIndices", &Mesh::getNumIndices);
    record->addFunction("addIndex", &Mesh::addIndex);
    record->addFunction("setIndex", &Mesh::setIndex);
    record->addFunction("getIndex", &Mesh::getIndex);
    // No argument selects the mesh's own volume, one argument a surface's. They are separate rows
    // rather than one with a default, so an explicit -1 goes through the surface check instead of
    // standing for the whole mesh.
    record->addFunction("getBoundBox", &getBoundBox);
    record->addFunction("getBoundBox", &getSurfaceBoundBox);
    record->addFunction("getBoundSphere", &getBoundSphere);
    record->addFunction("getBoundSphere", &getSurfaceBoundSphere);
    // The volume comes first and the surface second, so the one-value call setBoundBox(box)
    // reaches the whole-mesh setter and setBoundBox(box, 2) writes surface 2.
    record->addFunction("setBoundBox", &setSurfaceBoundBox);
    record->addFunction("setBoundBox", &setBoundBox);
    record->addFunction("setBoundSphere", &setSurfaceBoundSphere);
    record->addFunction("setBoundSphere", &setBoundSphere);
}

}  // namespace

}  // namespace MeshClass
}  // namespace Orvanel
