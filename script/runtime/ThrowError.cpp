#include "script/runtime/ThrowError.h"

#include <cstdarg>

#include "core/String.h"

namespace Orvanel {

void throwError(const char *format, ...) {
    // Built on the thread's first error and destroyed when the thread ends.
    thread_local StringStack<256> message;
    // Formatted aside first: an argument may be the previous message itself.
    StringStack<256> text;
    va_list args;
    va_start(args, format);
    text.vprintf(format, args);
    va_end(args);
    message = text;
    throw message.get();
}

}  // namespace Orvanel
