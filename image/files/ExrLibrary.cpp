#include "image/files/ExrLibrary.h"

#include <dlfcn.h>

#include "core/Log.h"

namespace Orvanel {

namespace {

// Binds one entry point; false leaves the table unusable.
template <class F>
bool bind(void *library, const char *name, F &entry) {
    entry = reinterpret_cast<F>(dlsym(library, name));
    return entry != nullptr;
}

// The table, or null with the loader's reason kept in failure. The library
// stays loaded for the process: its entry points are kept.
const ExrLibrary *load(const char *&failure) {
    static ExrLibrary table;
    void *library = dlopen(ORVANEL_TINYEXR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        failure = dlerror();
        return nullptr;
    }
    bool bound = bind(library, "InitEXRHeader", table.initHeader) && bind(library, "InitEXRImage", table.initImage) &&
                 bind(library, "FreeEXRHeader", table.freeHeader) && bind(library, "FreeEXRImage", table.freeImage) &&
                 bind(library, "FreeEXRErrorMessage", table.freeErrorMessage) &&
                 bind(library, "ParseEXRVersionFromMemory", table.parseVersion) &&
                 bind(library, "ParseEXRHeaderFromMemory", table.parseHeader) &&
                 bind(library, "LoadEXRImageFromMemory", table.loadImage) &&
                 bind(library, "SaveEXRImageToMemory", table.saveImage);
    if (!bound) {
        failure = dlerror();
        return nullptr;
    }
    return &table;
}

}  // namespace

const ExrLibrary *ExrLibrary::get(const char *caller) {
    static const char *failure = nullptr;
    static const ExrLibrary *const table = load(failure);
    if (!table) Log::error("%s: can't load the EXR library: %s\n", caller, failure ? failure : "unknown error");
    return table;
}

}  // namespace Orvanel
