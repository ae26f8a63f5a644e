// Mesh::load, save and info: the native "mesh" and "anim" files here, every
// other extension (and a native file the native reader refuses, for load and
// save) through the format dispatch.
#include <cstring>

#include "core/Log.h"
#include "geometry/Mesh.h"
#include "geometry/files/MeshFileFormat.h"

namespace Orvanel {

namespace {

enum class Native { None, Mesh, Anim };

Native nativeFormat(const char *name) {
    const StringStack<256> extension = meshFileExtension(name);
    if (strcmp(extension.get(), "mesh") == 0) return Native::Mesh;
    if (strcmp(extension.get(), "anim") == 0) return Native::Anim;
    return Native::None;
}

}  // namespace

Mesh::Mesh(const char *name) {
    load(name);
}

int Mesh::load(const char *name) {
    clear();
    const Native format = nativeFormat(name);
    if (format == Native::Mesh && load_mesh(name)) return 1;
    if (format == Native::Anim && load_anim(name)) return 1;
    if (load_file_format(name)) return 1;
    Log::error("Mesh::load(): unknown format of \"%s\" file\n", name);
    return 0;
}

int Mesh::save(const char *name) const {
    const Native format = nativeFormat(name);
    if (format == Native::Mesh && save_mesh(name)) return 1;
    if (format == Native::Anim && save_anim(name)) return 1;
    if (save_file_format(name)) return 1;
    Log::error("Mesh::save(): unknown format of \"%s\" file\n", name);
    return 0;
}

int Mesh::info(const char *name) {
    clear();
    const Native format = nativeFormat(name);
    if (format == Native::Mesh && info_mesh(name)) return 1;
    if (format == Native::Anim && info_anim(name)) return 1;
    Log::error("Mesh::info(): unknown format of \"%s\" file\n", name);
    return 0;
}

}  // namespace Orvanel
