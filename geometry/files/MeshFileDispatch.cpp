// The door from Mesh::load and Mesh::save to the legacy and foreign formats:
// one table row per extension, a reader object built for the one call.
#include <cstring>

#include "geometry/Mesh.h"
#include "geometry/files/MeshFileDAE.h"
#include "geometry/files/MeshFileFormat.h"
#include "geometry/files/MeshFileMESH.h"
#include "geometry/files/MeshFileOBJ.h"
#include "geometry/files/MeshFilePLY.h"
#include "geometry/files/MeshFileSMESH.h"

namespace Orvanel {

namespace {

template <class Reader>
int loadWith(Mesh &mesh, const char *name) {
    Reader reader;
    return reader.load(mesh, name);
}

template <class Writer>
int saveWith(const Mesh &mesh, const char *name) {
    Writer writer;
    return writer.save(mesh, name);
}

struct LoadFormat {
    const char *extension;
    int (*load)(Mesh &mesh, const char *name);
};

struct SaveFormat {
    const char *extension;
    int (*save)(const Mesh &mesh, const char *name);
};

// Compared in order, the whole extension; the first match decides. A native
// "mesh" file only gets here when the native reader refused it.
const LoadFormat LOAD_FORMATS[] = {
    {"mesh", loadWith<MeshFileMESH>}, {"smesh", loadWith<MeshFileSMESH>}, {"sanim", loadWith<MeshFileSMESH>},
    {"obj", loadWith<MeshFileOBJ>},   {"ply", loadWith<MeshFilePLY>},     {"dae", loadWith<MeshFileDAE>},
};

const SaveFormat SAVE_FORMATS[] = {
    {"obj", saveWith<MeshFileOBJ>},
};

}  // namespace

StringStack<256> meshFileExtension(const char *name) {
    StringStack<256> extension = String::extension(name);
    char *text = extension.get();
    for (int i = 0; i < extension.size(); i++)
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
    return extension;
}

// The mesh is emptied before the extension is looked at, so every path,
// success or not, starts from an empty mesh.
int Mesh::load_file_format(const char *name) {
    clear();
    const StringStack<256> extension = meshFileExtension(name);
    for (const LoadFormat &format : LOAD_FORMATS)
        if (strcmp(extension.get(), format.extension) == 0) return format.load(*this, name);
    return 0;
}

int Mesh::save_file_format(const char *name) const {
    const StringStack<256> extension = meshFileExtension(name);
    for (const SaveFormat &format : SAVE_FORMATS)
        if (strcmp(extension.get(), format.extension) == 0) return format.save(*this, name);
    return 0;
}

}  // namespace Orvanel
