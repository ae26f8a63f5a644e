#pragma once
// tinyexr's entry points, bound on the first EXR read or write. The library
// and the shared C++ runtime it needs are loaded then, not at every start:
// mapping and relocating them cost more resident memory than a short
// script's whole run.
#include <tinyexr.h>

namespace Orvanel {

struct ExrLibrary {
    decltype(&InitEXRHeader) initHeader;
    decltype(&InitEXRImage) initImage;
    decltype(&FreeEXRHeader) freeHeader;
    decltype(&FreeEXRImage) freeImage;
    decltype(&FreeEXRErrorMessage) freeErrorMessage;
    decltype(&ParseEXRVersionFromMemory) parseVersion;
    decltype(&ParseEXRHeaderFromMemory) parseHeader;
    decltype(&LoadEXRImageFromMemory) loadImage;
    decltype(&SaveEXRImageToMemory) saveImage;

    // The bound entry points, loaded once for the process (concurrent first
    // callers wait for the one load). Null when the library or one of its
    // entry points is missing; the reason is printed then, under caller.
    static const ExrLibrary *get(const char *caller);
};

}  // namespace Orvanel
