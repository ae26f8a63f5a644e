#include "core/Time.h"

#include "core/platform/ThreadOs.h"

namespace Orvanel {

// Ticks are scaled through a 128-bit product so that no realistic uptime
// overflows, whatever the counter's frequency.
uint64_t Time::getMicroseconds() {
    static const uint64_t frequency = ThreadOs::counterFrequency();
    static const uint64_t start = ThreadOs::counter();
    uint64_t ticks = ThreadOs::counter() - start;
    return (uint64_t)((unsigned __int128)ticks * 1000000u / frequency);
}

}  // namespace Orvanel
