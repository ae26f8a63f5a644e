#pragma once
// The surface rule of the mesh operations: a surface number runs that
// surface, -1 runs every surface in order and stops at the first that fails
// (the earlier ones stay changed), and a mesh without surfaces succeeds.
#include "geometry/Mesh.h"

namespace Orvanel {

// run(surface) answers 1 or 0; any other number prints the member's
// "bad surface" message and answers 0.
template <class Run>
int eachSurface(const Mesh &mesh, const char *member, int surface, Run run) {
    if (!mesh.checkSurface(member, surface, true)) return 0;
    if (surface != -1) return run(surface);
    for (int i = 0; i < mesh.surfaces.size(); i++) {
        if (!run(i)) return 0;
    }
    return 1;
}

// A surface without targets, or whose base shape has no position, prints
// "Mesh::<member>(): surface is empty\n" and answers false.
bool checkSurfaceNotEmpty(const char *member, const Mesh::Surface &surface);

}  // namespace Orvanel
