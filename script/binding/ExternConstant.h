#pragma once
// Extern constants: named values that native code supplies and scripts read
// by name but never assign. The compiler folds them into constant
// expressions and `case` labels; any other read asks the constant to push
// its value, an element of it or a swizzle of it.
//
// The one kind is ExternConstant<int>, a signed 32-bit constant fixed at
// construction; it needs no lock and may be read by several threads.
#include "script/binding/ExternAdapters.h"

namespace Orvanel {

template <class T>
class ExternConstant;

template <>
class ExternConstant<int> : public ExternVariableBase {
public:
    explicit ExternConstant(int value) : value(value) {}

    // Null when memory runs out.
    ExternVariableBase *clone() const override;
    int is_constant() const override { return 1; }
    // The Interpreter is not used.
    Variable get_value(Interpreter *interpreter) const override;
    void push_value(Interpreter *interpreter, VariableStack &stack) override;
    // An int has no elements: this always throws the element getter's
    // message and leaves the stack as it was.
    void push_element(Interpreter *interpreter, VariableStack &stack) override;
    // Raises the top first; only the single constant components 0 and 1
    // succeed, any other code throws with the top left raised.
    void push_swizzle(Interpreter *interpreter, VariableStack &stack, int swizzle) override;

    int getValue() const { return value; }

private:
    const int value;
};

}  // namespace Orvanel
