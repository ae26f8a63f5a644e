#pragma once
// The name of the machine's operand stack for headers that only pass it by
// reference (the stack holds values, whose header cannot include it back).
namespace Orvanel {

class Variable;
template <class T, int N, class Index, class ErrorHandler>
class Stack;
struct StackErrorHandlerThrow;

// The machine's operand stack of values, bounded on push and pop (Stack.h).
using VariableStack = Stack<Variable, 4096, short, StackErrorHandlerThrow>;

}  // namespace Orvanel
