// The script's pseudo-random numbers and two integer helpers.
//
// One linear congruential generator serves the whole process: every
// Interpreter and every thread draws from the same 31-bit state, so a seed
// reproduces a sequence only while nothing else draws in between.
#include "script/library/BuiltinRandom.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

namespace {

// Seeded once at start-up with the low 32 bits of the calendar time.
std::atomic<uint32_t> randomState{static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)))};

constexpr uint32_t MULTIPLIER = 1664525u;
constexpr uint32_t INCREMENT = 1013904223u;
// The double nearest to 1 / (2^31 - 1): the largest state reads as 1.0.
constexpr double STATE_SCALE = 1.0 / 2147483647.0;

// One step of the generator; answers the new state. Script threads and
// Async workers may draw at the same time, so the update is one atomic
// exchange: no two draws see the same state and none is lost.
uint32_t step() {
    uint32_t current = randomState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = (current * MULTIPLIER + INCREMENT) & 0x7FFFFFFFu;
    } while (!randomState.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

// The low 23 bits of a state as the fraction of a float in [1, 2), minus
// one: a multiple of 2^-23 in [0, 1).
float unitFloat(uint32_t state) {
    const uint32_t bits = (state & 0x7FFFFFu) | 0x3F800000u;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value - 1.0f;
}

float drawFloat(float from, float to) { return (to - from) * unitFloat(step()) + from; }

// Unlike the float draw this one reaches its upper bound.
double drawDouble(double from, double to) { return ((to - from) * static_cast<double>(step())) * STATE_SCALE + from; }

// An int in [from, to); from itself, without stepping, when the span is
// at most one. Small spans take the top 15 bits of the state, larger ones
// all 31; rejection keeps the draw within a multiple of the span (plus one).
// A span of 2^31 or more would leave 0 as the only accepted 31-bit value,
// which the generator may never produce: those take 62 bits from two steps.
int drawInt(int from, int to) {
    const uint32_t span = to > from ? static_cast<uint32_t>(static_cast<int64_t>(to) - from) : 0u;
    if (span <= 1) return from;
    uint32_t offset;
    if (span < 32767u) {
        const uint32_t limit = 32767u - (32767u % span);
        uint32_t d = step() >> 16;
        while (d > limit) d = step() >> 16;
        offset = d % span;
    } else if (span <= 2147483647u) {
        const uint32_t limit = 2147483647u - (2147483647u % span);
        uint32_t d = step();
        while (d > limit) d = step();
        offset = d % span;
    } else {
        constexpr uint64_t TOP = (uint64_t(1) << 62) - 1;
        const uint64_t limit = TOP - (TOP % span);
        uint64_t d;
        do {
            const uint64_t high = step();
            d = (high << 31) | step();
        } while (d > limit);
        offset = static_cast<uint32_t>(d % span);
    }
    return static_cast<int>(static_cast<uint32_t>(from) + offset);
}

}  // namespace

void srand(int seed) { randomState.store(static_cast<uint32_t>(seed), std::memory_order_relaxed); }

void rand_0(Variable &result) { result.setFloat(unitFloat(step())); }

// The first bound's type decides; the second is converted to it. Vector
// components are drawn in the order x, y, z, w. Copies are converted, since
// the vector getters write their conversion into the value.
void rand_2(Variable &result, const Variable &a, const Variable &b) {
    Variable low(a), high(b);
    switch (a.getType()) {
        case Variable::INT: {
            const int value = drawInt(low.getIntSafe(), high.getIntSafe());
            result.setInt(value);
            return;
        }
        case Variable::FLOAT: {
            const float value = drawFloat(low.getFloatSafe(), high.getFloatSafe());
            result.setFloat(value);
            return;
        }
        case Variable::DOUBLE: {
            const double value = drawDouble(low.getDoubleSafe(), high.getDoubleSafe());
            result.setDouble(value);
            return;
        }
        case Variable::VEC2: {
            const Math::vec2 from = low.getVec2Safe(), to = high.getVec2Safe();
            Math::vec2 value;
            for (int i = 0; i < 2; i++) value[i] = drawFloat(from[i], to[i]);
            result.setVec2(value);
            return;
        }
        case Variable::VEC3: {
            const Math::vec3 from = low.getVec3Safe(), to = high.getVec3Safe();
            Math::vec3 value;
            for (int i = 0; i < 3; i++) value[i] = drawFloat(from[i], to[i]);
            result.setVec3(value);
            return;
        }
        case Variable::VEC4: {
            const Math::vec4 from = low.getVec4Safe(), to = high.getVec4Safe();
            Math::vec4 value;
            for (int i = 0; i < 4; i++) value[i] = drawFloat(from[i], to[i]);
            result.setVec4(value);
            return;
        }
        case Variable::DVEC2: {
            const Math::dvec2 from = low.getDVec2Safe(), to = high.getDVec2Safe();
            Math::dvec2 value;
            for (int i = 0; i < 2; i++) value[i] = drawDouble(from[i], to[i]);
            result.setDVec2(value);
            return;
        }
        case Variable::DVEC3: {
            const Math::dvec3 from = low.getDVec3Safe(), to = high.getDVec3Safe();
            Math::dvec3 value;
            for (int i = 0; i < 3; i++) value[i] = drawDouble(from[i], to[i]);
            result.setDVec3(value);
            return;
        }
        case Variable::DVEC4: {
            const Math::dvec4 from = low.getDVec4Safe(), to = high.getDVec4Safe();
            Math::dvec4 value;
            for (int i = 0; i < 4; i++) value[i] = drawDouble(from[i], to[i]);
            result.setDVec4(value);
            return;
        }
        case Variable::IVEC2: {
            const Math::ivec2 from = low.getIVec2Safe(), to = high.getIVec2Safe();
            Math::ivec2 value;
            for (int i = 0; i < 2; i++) value[i] = drawInt(from[i], to[i]);
            result.setIVec2(value);
            return;
        }
        case Variable::IVEC3: {
            const Math::ivec3 from = low.getIVec3Safe(), to = high.getIVec3Safe();
            Math::ivec3 value;
            for (int i = 0; i < 3; i++) value[i] = drawInt(from[i], to[i]);
            result.setIVec3(value);
            return;
        }
        case Variable::IVEC4: {
            const Math::ivec4 from = low.getIVec4Safe(), to = high.getIVec4Safe();
            Math::ivec4 value;
            for (int i = 0; i < 4; i++) value[i] = drawInt(from[i], to[i]);
            result.setIVec4(value);
            return;
        }
        default:
            throwError("rand(): unknown type of argument (%s)\n", a.getTypeName().get());
    }
}

// No power of two in the int range reaches a value above 2^30: such a
// value is refused rather than answered with an overflowed number.
void npot(Variable &result, int value) {
    if (value > (1 << 30)) throwError("npot(): no int power of two is >= %d\n", value);
    int power = 1;
    while (power < value) power <<= 1;
    result.setInt(power);
}

// The quotient truncated toward zero, plus one when a remainder is left.
// The most negative value divided by -1 wraps to itself, as the int
// division of the language does.
void udiv(Variable &result, int a, int b) {
    if (b == 0) throwError("udiv(): division by zero\n");
    int quotient, remainder;
    if (b == -1) {
        quotient = static_cast<int>(0u - static_cast<uint32_t>(a));
        remainder = 0;
    } else {
        quotient = a / b;
        remainder = a % b;
    }
    result.setInt(remainder != 0 ? quotient + 1 : quotient);
}

}  // namespace Builtin
}  // namespace Orvanel
