// The index checks of every mesh member that takes a surface, target, bone,
// animation or frame number: scripts pass these numbers straight through.
#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

// With allowAll, -1 passes as the number for all elements, so a caller must not subscript with it
// unhandled. A count of 0 refuses every other index.
bool Mesh::checkIndex(const char *member, const char *what, int index, int count, bool allowAll) {
    if ((index >= 0 && index < count) || (allowAll && index == -1)) return true;
    Log::error("Mesh::%s(): bad %s %d\n", member, what, index);
    return false;
}

bool Mesh::checkSurface(const char *member, int surface, bool allowAll) const {
    return checkIndex(member, "surface", surface, surfaces.size(), allowAll);
}

// The surface is checked first because it subscripts surfaces to reach the target count; allowAll
// applies to the target alone.
bool Mesh::checkTarget(const char *member, int surface, int target, bool allowAll) const {
    if (!checkSurface(member, surface)) return false;
    return checkIndex(member, "target", target, surfaces[surface].targets.size(), allowAll);
}

bool Mesh::checkBone(const char *member, int bone, bool allowAll) const {
    return checkIndex(member, "bone", bone, bones.size(), allowAll);
}

bool Mesh::checkAnimation(const char *member, int animation, bool allowAll) const {
    return checkIndex(member, "animation", animation, animations.size(), allowAll);
}

// Frames are counted per animation, so the animation number must pass before its frame list is
// read. A bad animation logs only that error, and the frame is not looked at.
bool Mesh::checkFrame(const char *member, int animation, int frame, bool allowAll) const {
    if (!checkAnimation(member, animation)) return false;
    return checkIndex(member, "frame", frame, animations[animation].frames.size(), allowAll);
}

}  // namespace Orvanel
