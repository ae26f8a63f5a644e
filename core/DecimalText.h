#pragma once
// Integers to decimal text without a format string or a result object: the
// shortcut for texts built from numbers piece by piece (`text + 42`, string(i)).
#include <cstdint>

namespace Orvanel {

// Room for a '-' and the 19 digits of any int64_t.
inline constexpr int DECIMAL_TEXT_BYTES = 20;

// Writes the decimal text of value to out (no NUL) and answers its length.
int decimalText(int64_t value, char *out);

}  // namespace Orvanel
