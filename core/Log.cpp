/*
 * Each variadic function packs its arguments into a va_list and hands it to one shared writer, all
 * but message going through errorv, which picks stderr.
 */
#include "core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace Orvanel {

namespace {
// Write and flush failures are ignored: there is nowhere left to report them.
void write(FILE *stream, const char *format, va_list args) {
    std::vfprintf(stream, format, args);
    // Redirected stdout is usually block-buffered: unflushed messages could appear after later
    // stderr output or be lost in an abort.
    std::fflush(stream);
}
}  // namespace

void Log::message(const char *format, ...) {
    va_list args;
    va_start(args, format);
    write(stdout, format, args);
    va_end(args);
}

void Log::warning(const char *format, ...) {
    va_list args;
    va_start(args, format);
    errorv(format, args);
    va_end(args);
}

void Log::error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    errorv(format, args);
    va_end(args);
}

void Log::errorv(const char *format, va_list args) { write(stderr, format, args); }

void Log::fatal(const char *format, ...) {
    va_list args;
    va_start(args, format);
    errorv(format, args);
    va_end(args);
    // Ends the process without running destructors or atexit handlers.
    std::abort();
}

}  // namespace Orvanel
