#pragma once
// The one printf-like formatter over script values, and the built-ins that
// format and scan texts: format, printf and sscanf.
#include "core/String.h"
#include "script/runtime/Stack.h"

namespace Orvanel {

class Interpreter;
class Variable;

// Formats the text, popping one value of the calling thread's VM stack per
// value conversion, the first conversion taking the top. A null format gives
// the empty text. Errors are thrown with throwError; values popped before an
// error stay popped.
StringStack<256> InterpreterFormatFunction(Interpreter *interpreter, const char *format);

namespace Builtin {

// format(format, ...): pushes the formatted text.
void format(Interpreter *interpreter, VariableStack &stack);
// printf(format, ...): writes the formatted text to standard output and
// pushes the int 0.
void printf(Interpreter *interpreter, VariableStack &stack);
// sscanf(text, format, values): empties the vector array `values`, appends
// one value per conversion read and answers the array's size.
void sscanf(Variable &result, const char *text, const char *format, int values);

}  // namespace Builtin
}  // namespace Orvanel
