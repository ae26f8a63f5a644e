#pragma once
// The system's monotonic clock.
#include <cstdint>

namespace Orvanel {

class Time {
public:
    // Microseconds since the first call in the process; never decreases.
    static uint64_t getMicroseconds();
};

}  // namespace Orvanel
