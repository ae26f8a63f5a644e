#pragma once
// The argument list of one call of a native function, method or constructor,
// checked and completed against the callee's parameter count and
// default-argument text before any code is compiled for it.
//
// Default-argument text: one item per parameter, split at top-level commas
// (parentheses, braces and quoted literals protect commas; brackets do not).
// An empty item marks a required parameter, "[]" a parameter that takes a
// script array, "..." as the whole rest of the text any number of further
// arguments, and anything else the source of a default expression that the
// call site compiles in its own scope.
//
// The result lists the call's own arguments, then the defaults that complete
// it, first to last; the compiler compiles them last to first, so that the
// first argument ends on top of the stack.
#include "core/String.h"
#include "core/Vector.h"

namespace Orvanel {

class ExternCallArguments {
public:
    struct Argument {
        String text;  // source text, leading blanks skipped
        int array;    // 1 when compiled as an array reference
    };

    // Throws the "Interpreter::parse_args()" messages, and readBlock's
    // messages for unbalanced parentheses or braces.
    ExternCallArguments(int numArgs, const char *arguments, const char *defaults);

    int size() const { return list.size(); }
    const Argument &operator[](int index) const { return list[index]; }
    // Number of arguments written in the call; the rest are defaults.
    int getNumGiven() const { return numGiven; }
    // The last fixed argument of a variadic call (its format), -1 when none.
    int getFormatIndex() const { return formatIndex; }
    // A variadic call whose format is not a literal: nothing matched its
    // conversions with its values, so the callee must learn at run time
    // how many values were pushed.
    bool isFormatUnchecked() const { return formatIndex >= 0 && !formatLiteral; }

    // Conversions of a printf-style format text, counted as written: "%%"
    // counts none and a '%' at the very end stops the count.
    static int countConversions(const char *format);

private:
    // Checks the arguments after a format literal against its conversions;
    // false when the format is no literal and so was not checked.
    bool checkFormat() const;

    Vector<Argument> list;
    int numGiven = 0;
    int formatIndex = -1;
    bool formatLiteral = false;
};

}  // namespace Orvanel
