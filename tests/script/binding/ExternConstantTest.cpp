// Int constants that native code supplies: their value, the three ways the
// machine reads them, and the six axis constants every Interpreter has.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/binding/ExternConstant.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/binding/support/StackCall.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;
using ScriptTest::messageOf;
using ScriptTest::stderrOf;

namespace {

// A swizzle code: the count in bits 0-5, then one 6-bit component each.
int swizzle(std::initializer_list<int> components) {
    int code = static_cast<int>(components.size());
    int shift = 6;
    for (int component : components) {
        code |= component << shift;
        shift += 6;
    }
    return code;
}

TEST(ExternConstant, ValueIsAnIntConstant) {
    ExternConstant<int> constant(-7);
    EXPECT_EQ(constant.is_constant(), 1);
    EXPECT_EQ(info(constant.get_value(nullptr)), "int: -7");
    std::unique_ptr<ExternVariableBase> copy(constant.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(info(copy->get_value(nullptr)), "int: -7");

    CallStack stack;
    EXPECT_EQ(stack->getTop(), -1);
    constant.push_value(nullptr, *stack);
    EXPECT_EQ(stack->getTop(), 0);
    EXPECT_EQ(info((*stack)[0]), "int: -7");
}

// An int has no elements: the index stays on top and the getter's message
// leaves. Only the constant components 0 and 1 make a swizzle, and a failed
// one leaves the top raised.
TEST(ExternConstant, ElementsFailAndOnlyConstantComponentsSwizzle) {
    ExternConstant<int> constant(5);
    CallStack stack;
    stack->push().setInt(0);
    EXPECT_EQ(messageOf([&] { constant.push_element(nullptr, *stack); }),
              "Variable::getElement(): can't get int element from int variable\n");
    EXPECT_EQ(stack->getTop(), 0);
    EXPECT_EQ(info(stack->top()), "int: 0");

    const struct {
        int code;
        std::string outcome;
    } rows[] = {
        {swizzle({16}), "float: 0"},
        {swizzle({32}), "float: 1"},
        {swizzle({0}), "Variable::getSwizzle(): bad component 0 for int variable\n"},
        {swizzle({0, 1}), "Variable::getSwizzle(): bad components 0 1 for int variable\n"},
    };
    for (const auto &row : rows) {
        const int before = stack->getTop();
        const std::string message = messageOf([&] { constant.push_swizzle(nullptr, *stack, row.code); });
        EXPECT_EQ(stack->getTop(), before + 1) << row.code;
        EXPECT_EQ(message == "(no error)" ? info(stack->top()) : message, row.outcome) << row.code;
    }
}

// Every Interpreter has AXIS_X to AXIS_NZ as 0 to 5; a second registration
// of a name is refused with its message and the first stays.
TEST(ExternConstant, AxisConstantsAreRegisteredOnce) {
    Interpreter interpreter;
    const char *names[] = {"AXIS_X", "AXIS_Y", "AXIS_Z", "AXIS_NX", "AXIS_NY", "AXIS_NZ"};
    for (int axis = 0; axis < 6; axis++) {
        const int index = interpreter.get_extern_variable(names[axis]);
        ExternVariableBase *variable = interpreter.externVariables[index].variable;
        EXPECT_EQ(variable->is_constant(), 1);
        EXPECT_EQ(info(variable->get_value(&interpreter)), "int: " + std::to_string(axis)) << names[axis];
    }
    EXPECT_EQ(stderrOf([&] { interpreter.addExternVariable("AXIS_Y", new ExternConstant<int>(9)); }),
              "Interpreter::addExternVariable(): \"AXIS_Y\" variable is already defined\n");
    const int index = interpreter.get_extern_variable("AXIS_Y");
    EXPECT_EQ(info(interpreter.externVariables[index].variable->get_value(&interpreter)), "int: 1");
}

}  // namespace
