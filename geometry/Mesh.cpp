#include "geometry/Mesh.h"

#include <cmath>

namespace Orvanel {

int Mesh::Surface::getNumCVertex() const {
    if (targets.size() == 0) return 0;
    int vertices = targets[0].vertices.size();
    return vertices > weights.size() ? vertices : weights.size();
}

int Mesh::Surface::getNumTVertex() const {
    int count = texcoords_0.size();
    for (int other : {texcoords_1.size(), colors.size()}) count = other > count ? other : count;
    if (targets.size() != 0) {
        const Target &target = targets[0];
        for (int other : {target.vertices.size(), target.normals.size(), target.tangents.size()}) {
            count = other > count ? other : count;
        }
    }
    return count;
}

Mesh::Mesh() = default;

Mesh::Mesh(const Mesh &mesh) : Mesh() {
    assignFrom(mesh);
}

Mesh::~Mesh() {
    clear();
    destroy();
}

void Mesh::release() {
    if (!hasID()) delete this;
}

OrvanelWeakHolder *Mesh::createWeakHolder() {
    return nullptr;
}

void Mesh::setSurfacesHook(SurfacesHook hook, void *data) {
    surfaces_hook = hook;
    surfaces_hook_data = data;
}

void Mesh::surfacesChanging() {
    volume_holder.renew();
    if (surfaces_hook) surfaces_hook(this, surfaces_hook_data);
}

// Vector assignment destroys the old records first and reuses storage that
// is large enough, so a mesh assigned again and again stops allocating.
void Mesh::assignFrom(const Mesh &mesh) {
    if (&mesh == this) return;
    surfacesChanging();
    bones = mesh.bones;
    animations = mesh.animations;
    surfaces = mesh.surfaces;
    bound_box = mesh.bound_box;
    bound_sphere = mesh.bound_sphere;
}

void Mesh::clear() {
    surfacesChanging();
    bones.clear();
    animations.clear();
    surfaces.clear();
    bound_box = BoundBox();
    bound_sphere = BoundSphere();
}

Mesh::Surface &Mesh::appendSurface(const char *name) {
    if (surfaces.size() == surfaces.getCapacity()) surfacesChanging();
    surfaces.append(Surface());
    Surface &surface = surfaces[surfaces.size() - 1];
    surface.name = name;
    return surface;
}

// Single precision on purpose: the tangent builder compares float positions,
// and a difference of exactly 1e-6 must count as different.
int Mesh::findNearVec3(const Vector<vec3> &list, const vec3 &v) {
    for (int i = 0; i < list.size(); i++) {
        const vec3 &p = list[i];
        if (std::fabs(p.x - v.x) < 1e-6f && std::fabs(p.y - v.y) < 1e-6f && std::fabs(p.z - v.z) < 1e-6f) return i;
    }
    return -1;
}

}  // namespace Orvanel
