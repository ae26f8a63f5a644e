#pragma once
// The script class Mesh (two constructors, 134 rows in registration order)
// and the two orthoTangent globals that follow it. Most rows are the native
// members; the value constructor, the createNormals and addMeshSurface
// dispatch, getVertex, the name, count, lightmap and bound-volume accessors
// are this file's own, the array rows live in MeshArrays.
#include "geometry/Mesh.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {

class Interpreter;

namespace MeshClass {

void add(ExternClass<Mesh> *record);
// Registered right after the class record.
void addFunctions(Interpreter *interpreter);

}  // namespace MeshClass
}  // namespace Orvanel
