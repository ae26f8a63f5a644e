#pragma once
// Checks of code that did not come from this process's compiler (a
// compiled-state cache): the walk with the operand-count table, and the
// operands and stored code addresses against the Interpreter's tables. A
// program that passes cannot make the machine index outside its tables or
// run off its code.
#include <cstdint>

#include "core/String.h"
#include "core/Vector.h"

namespace Orvanel {

class Interpreter;

class CodeCheck {
public:
    // Walks the code from word 0: every word met as an operation must be
    // one, every instruction must fit. On success starts[i] is 1 exactly at
    // the instruction starts and the result is empty; else it describes the
    // first problem.
    static StringStack<256> walk(const Vector<int> &code, Vector<uint8_t> &starts);

    // The walk, then every operand, the loop test and exit jump that each
    // fused loop step runs, every code address the Interpreter keeps
    // (scopes, user classes, threads, labels, expressions), the functions
    // that user classes override with and the ids of the function cache.
    // Empty when the program is sound.
    static StringStack<256> check(Interpreter *interpreter);
};

}  // namespace Orvanel
