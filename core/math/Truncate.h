#pragma once
// Floating point to integer by truncation toward zero. NaN and values outside
// the target range give the most negative integer explicitly: a plain cast
// would be undefined there.
#include <cstdint>

namespace Orvanel {
namespace Math {

inline int truncateToInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int>(value);
}

inline int64_t truncateToLong(double value) {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(value);
}

}  // namespace Math
}  // namespace Orvanel
