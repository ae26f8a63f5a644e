#pragma once
// The shared steps of the primitive builders: argument checks, appending
// vertices and triangles to target 0 of the new surface, and the grid
// numbering of the swept shapes.
#include <cstdint>

#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

class MeshPrimitiveBuilder {
public:
    using vec2 = Math::vec2;
    using vec3 = Math::vec3;
    using quat = Math::quat;

    // The most vertices a builder makes: sizes that would need more are
    // refused before anything is allocated.
    static constexpr int64_t MAX_VERTICES = int64_t(1) << 26;

    // "Mesh::<member>(): bad number of <what> %d\n" below the minimum.
    static bool checkCount(const char *member, const char *what, int count, int minimum) {
        if (count >= minimum) return true;
        Log::error("Mesh::%s(): bad number of %s %d\n", member, what, count);
        return false;
    }
    // Counted in double, so no product of counts can overflow.
    static bool checkVertices(const char *member, double count) {
        if (count <= static_cast<double>(MAX_VERTICES)) return true;
        Log::error("Mesh::%s(): bad number of vertices %g\n", member, count);
        return false;
    }

    MeshPrimitiveBuilder(Mesh &mesh, const char *name)
        : number(mesh.addSurface(name)), surface(mesh.surfaces[number]), target(surface.targets[0]) {}

    int count() const { return target.vertices.size(); }
    void vertex(const vec3 &position, const vec3 &normal, const vec2 &texcoord) {
        target.vertices.append(position);
        target.normals.append(normal);
        surface.texcoords_0.append(texcoord);
    }
    void vertex(const vec3 &position, const vec2 &texcoord) {
        target.vertices.append(position);
        surface.texcoords_0.append(texcoord);
    }
    void vertex(const vec3 &position, const vec2 &texcoord, const quat &tangent) {
        target.vertices.append(position);
        target.tangents.append(tangent);
        surface.texcoords_0.append(texcoord);
    }
    void triangle(int a, int b, int c) {
        surface.cindices.append(a);
        surface.cindices.append(b);
        surface.cindices.append(c);
    }
    // Grid triangles over rows + 1 by columns + 1 vertices numbered from
    // base: (v(i, j), v(i+1, j), v(i, j+1)) and (v(i+1, j+1), v(i, j+1), v(i+1, j)).
    void gridTriangles(int base, int rows, int columns) {
        for (int i = 0; i < rows; i++) {
            for (int j = 0; j < columns; j++) {
                const int a = base + i * (columns + 1) + j, below = a + columns + 1;
                triangle(a, below, a + 1);
                triangle(below + 1, a + 1, below);
            }
        }
    }
    // The builders that index for themselves use one list for both spaces.
    void shareIndices() { surface.tindices = surface.cindices; }

    const int number;
    Mesh::Surface &surface;
    Mesh::Target &target;
};

}  // namespace Orvanel
