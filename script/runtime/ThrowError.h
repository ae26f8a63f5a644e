#pragma once
// The one way script-facing failures leave: the message is formatted into the
// calling thread's own buffer and its characters are thrown. Catch sites
// catch const char*; the text stays valid until the thread throws again.

namespace Orvanel {

[[noreturn]] void throwError(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Orvanel
