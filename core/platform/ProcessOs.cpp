#include "core/platform/ProcessOs.h"

#include <unistd.h>

namespace Orvanel {

// readlink does not terminate the text and silently cuts a longer one: a
// result that fills the whole buffer may be cut, so it is refused.
bool ProcessOs::getExecutablePath(String &path) {
    char buffer[MAX_PATH_BYTES];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(buffer))) return false;
    path = String(static_cast<const char *>(buffer), static_cast<int>(length));
    return true;
}

}  // namespace Orvanel
