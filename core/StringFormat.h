#pragma once
// Date rendering behind the built-in date: '%' conversions over the local time.
#include <cstdint>

#include "core/String.h"

namespace Orvanel {

// Clears out, then renders the local time of the given seconds since 1970;
// a null format or a time the local-time conversion refuses leaves out empty.
void date(const char *format, int64_t time, String &out);
StringStack<256> date(const char *format, int64_t time);
// The same for the current time.
StringStack<256> date(const char *format);

}  // namespace Orvanel
