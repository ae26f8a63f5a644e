#pragma once
// What the operating system tells a process about itself.
#include "core/String.h"

namespace Orvanel {

class ProcessOs {
public:
    // Longest program path read, in bytes; a longer one is not taken.
    static constexpr int MAX_PATH_BYTES = 4096;

    // The file the running program was started from, as the kernel names it.
    // False (path untouched) when it cannot be read.
    static bool getExecutablePath(String &path);
};

}  // namespace Orvanel
