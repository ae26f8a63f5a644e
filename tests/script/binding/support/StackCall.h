#pragma once
// Drives an adapter's run on a raw VM stack the way the machine does: the
// arguments are pushed last to first above a guard value, so argument 1 is
// on top, and the whole stack is checked against the call contract after.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternAdapters.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel::BindingTest {

// Writes one script value into a slot.
using Setter = std::function<void(Variable &)>;

inline std::string info(const Variable &value) { return value.getTypeInfo().get(); }

// A stack of its own on the heap (4096 slots are too large for a frame).
struct CallStack {
    std::unique_ptr<VariableStack> stack = std::make_unique<VariableStack>();

    // A guard value below the arguments, then the arguments last to first.
    // Answers the top at entry.
    int pushArguments(const std::vector<Setter> &arguments) {
        stack->push().setString("guard");
        for (size_t i = arguments.size(); i-- > 0;) arguments[i](stack->push());
        return stack->getTop();
    }
    VariableStack &operator*() { return *stack; }
    VariableStack *operator->() { return stack.get(); }
};

// Runs the adapter with the given arguments and checks the contract: the top
// ends n - 1 lower (one higher for n = 0), the guard is untouched and the
// popped slots above the result slot keep their values. Answers the result.
inline std::string callAndCheck(ExternFunctionBase &adapter, const std::vector<Setter> &arguments,
                                Interpreter *interpreter = nullptr) {
    CallStack stack;
    const int entry = stack.pushArguments(arguments);
    const int n = static_cast<int>(arguments.size());
    std::vector<std::string> before;
    for (int slot = entry - n + 2; slot <= entry; slot++) before.push_back(info((*stack)[slot]));

    adapter.run(interpreter, *stack);

    EXPECT_EQ(stack->getTop(), entry - n + 1);
    EXPECT_EQ(info((*stack)[0]), "string: \"guard\"");
    for (int slot = entry - n + 2, k = 0; slot <= entry; slot++, k++)
        EXPECT_EQ(info((*stack)[slot]), before[k]) << "popped slot " << slot << " changed";
    return info(stack->top());
}

}  // namespace Orvanel::BindingTest
