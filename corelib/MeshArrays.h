#pragma once
// The Mesh rows that pass script arrays: bone matrices, an animation's bone
// list and the entries of one animation frame. Arrays are vector arrays (a
// map throws the array accessor's message); a filled array is resized once
// to what it receives, its elements replaced whatever type they held.
#include "geometry/Mesh.h"

namespace Orvanel {
namespace MeshArrays {

// World matrices of every bone, in the bind pose (animation -1) or a frame.
int getBoneTransforms(Mesh *mesh, int array, int animation, int frame);
// Every element is converted before the member runs, so a refused element
// changes nothing; the member's result (0 after its count message).
int setBoneTransforms(Mesh *mesh, int array, int animation, int frame);

// The bone list as ints, sign-extended; stored as the low 16 bits of each
// element's int value.
void getAnimationBones(Mesh *mesh, int animation, int array);
void setAnimationBones(Mesh *mesh, int animation, int array);

// A frame as T R S matrices (as many as its longest entry vector), or as
// three arrays of positions, rotations and scales. The setters write while
// they convert: a refused element leaves what came before it written.
void getAnimationFrame(Mesh *mesh, int animation, int frame, int transforms);
void setAnimationFrame(Mesh *mesh, int animation, int frame, int transforms);
void getAnimationFrameParts(Mesh *mesh, int animation, int frame, int positions, int rotations, int scales);
void setAnimationFrameParts(Mesh *mesh, int animation, int frame, int positions, int rotations, int scales);

}  // namespace MeshArrays
}  // namespace Orvanel
