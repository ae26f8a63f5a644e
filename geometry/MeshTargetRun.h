#pragma once
// The target rule of the normal and tangent operations: target -1 runs every
// target of the surface from 0 upward and stops at the first that fails;
// one target is checked for positions and for usable index lists first.
#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

// Checks of one target before anything reads through the index lists:
// "surface is empty" without targets or positions, "bad target" outside the
// targets, "surface indices are empty" for missing or unequal lists, then
// every index value against its arrays.
inline bool checkTargetIndices(const char *member, const Mesh::Surface &surface, int target) {
    if (surface.targets.size() == 0) {
        Log::error("Mesh::%s(): surface is empty\n", member);
        return false;
    }
    if (!Mesh::checkIndex(member, "target", target, surface.targets.size())) return false;
    if (surface.targets[target].vertices.size() == 0) {
        Log::error("Mesh::%s(): surface is empty\n", member);
        return false;
    }
    if (surface.cindices.size() == 0 || surface.cindices.size() != surface.tindices.size()) {
        Log::error("Mesh::%s(): surface indices are empty\n", member);
        return false;
    }
    return Mesh::checkIndexValues(member, surface);
}

// run(target) answers 1 or 0 and does its own checkTargetIndices.
template <class Run>
int eachTarget(const char *member, const Mesh::Surface &surface, int target, Run run) {
    if (target != -1) return run(target);
    if (surface.targets.size() == 0 || surface.targets[0].vertices.size() == 0) {
        Log::error("Mesh::%s(): surface is empty\n", member);
        return 0;
    }
    for (int t = 0; t < surface.targets.size(); t++) {
        if (!run(t)) return 0;
    }
    return 1;
}

}  // namespace Orvanel
