#pragma once
// Which of a function's parked values every run of it writes before it
// reads them: a nested call may move such a value out of its variable onto
// the stack rather than count its object once more, since the new
// activation never sees what the variable held when it started.
#include <cstdint>

namespace Orvanel {

class Interpreter;
class Variable;

namespace FreshValues {

// The most values the answer covers: one bit each, value i at bit i.
constexpr int MAX_VALUES = 32;

// The values among values[0 .. count) (the function's spill plan) that each
// path of the code from address writes (`popvar`, `popvarvar`, `setvar`)
// before any operation names them otherwise, and that no operation off
// those paths names at all. 0 where the code cannot be followed (a switch,
// a jump to a label by name, a breakpoint, an address outside the code).
uint32_t find(const Interpreter *interpreter, int address, Variable *const *values, int count);

}  // namespace FreshValues
}  // namespace Orvanel
