#include "script/binding/ExternConstant.h"

#include "script/values/Variable.h"

namespace Orvanel {

ExternVariableBase *ExternConstant<int>::clone() const { return new ExternConstant<int>(value); }

Variable ExternConstant<int>::get_value(Interpreter *) const {
    Variable result;
    result.setInt(value);
    return result;
}

void ExternConstant<int>::push_value(Interpreter *, VariableStack &stack) { stack.push().setInt(value); }

// The slot on top is both the index and the result; the temporary goes with
// the scope, also when the getter throws.
void ExternConstant<int>::push_element(Interpreter *, VariableStack &stack) {
    Variable constant;
    constant.setInt(value);
    Variable &slot = stack.top();
    constant.getElement(slot, slot);
}

void ExternConstant<int>::push_swizzle(Interpreter *, VariableStack &stack, int swizzle) {
    Variable constant;
    constant.setInt(value);
    constant.getSwizzle(stack.push(), swizzle);
}

}  // namespace Orvanel
