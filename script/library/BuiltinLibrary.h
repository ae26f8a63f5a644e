#pragma once
// The table of the built-in functions that every Interpreter registers.
namespace Orvanel {

class Interpreter;

namespace Builtin {

// How many functions the built-in table registers; their indices come first.
constexpr int NUM_FUNCTIONS = 228;

// Registers the 228 built-in functions (196 names) in their fixed order.
void addFunctions(Interpreter *interpreter);

}  // namespace Builtin
}  // namespace Orvanel
