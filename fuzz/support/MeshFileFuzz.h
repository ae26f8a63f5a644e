#pragma once
// Shared by the mesh file fuzz targets: the input goes to a scratch file
// with the extension the reader expects, and a name that cannot be read
// (the Stream's thrown message) is an accepted outcome.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "geometry/Mesh.h"

namespace MeshFileFuzz {

inline std::string scratchName(const char *stem, const char *extension) {
    return "/tmp/orvanel-fuzz-" + std::string(stem) + "-" + std::to_string(getpid()) + extension;
}

inline bool writeInput(const std::string &name, const uint8_t *data, size_t size) {
    FILE *file = fopen(name.c_str(), "wb");
    if (!file) return false;
    fwrite(data, 1, size, file);
    fclose(file);
    return true;
}

// Runs a mesh operation; a thrown Stream message counts as a refusal.
template <class Call>
int guarded(Call call) {
    try {
        return call();
    } catch (const char *) {
        return 0;
    }
}

inline int numElements(const Orvanel::Mesh &mesh) {
    int count = mesh.bones.size() + mesh.animations.size() + mesh.surfaces.size();
    for (const Orvanel::Mesh::Animation &animation : mesh.animations) count += animation.frames.size();
    for (const Orvanel::Mesh::Surface &surface : mesh.surfaces) count += surface.cindices.size() + surface.targets.size();
    return count;
}

}  // namespace MeshFileFuzz
