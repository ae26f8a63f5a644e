#pragma once
// Console diagnostics: one printf-style message per call, written with the C
// runtime's formatter straight onto stdout or stderr and flushed at once. The
// caller supplies the whole text, prefix and trailing newline included.
#include <cstdarg>

namespace Orvanel {

class Log {
public:
    // To stdout.
    static void message(const char *format, ...) __attribute__((format(printf, 1, 2)));
    // To stderr; warnings and errors look the same.
    static void warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void errorv(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
    // To stderr, then the process aborts.
    [[noreturn]] static void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
};

}  // namespace Orvanel
