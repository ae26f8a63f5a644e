#pragma once
// The table of the built-in functions that every Interpreter registers.
namespace Orvanel {

class Interpreter;

namespace Builtin {

// How many functions the built-in table registers; their indices come first.
constexpr int NUM_FUNCTIONS = 228;

// Registers the 228 built-in functions (196 names) in their fixed order.
void addFunctions(Interpreter *interpreter);

// Registers the classes Expression, Reflection and Async (class indices 0,
// 1 and 2 when nothing was registered before).
void addClasses(Interpreter *interpreter);

// Stops and joins every Async worker of the Interpreter, detached ones too,
// and frees the detached ones; a worker never joins itself. Clearing an
// Interpreter calls it first, before stacks and records go.
void stopAsyncWorkers(Interpreter *interpreter);

}  // namespace Builtin
}  // namespace Orvanel
