// Expressions as the compiler writes them, run by the machine: the compiled
// code's operands, jumps and stack effects meet the loop's decoding, and
// stepping through the code with the operand-count table lands on the
// instructions the compiler wrote.
#include "tests/script/runtime/support/MachineFixture.h"

namespace MachineTest {
namespace {

class MachineExpressions : public MachineFixture {
protected:
    // Compiles the expression, ends it with ret and runs it: its value.
    std::string evaluate(const char *text) {
        const int address = here();
        interpreter.parse_expression(text, global);
        emit({OP_RET});
        // Every word the walk meets from the start is an operation, and the
        // walk ends exactly at the end of the code.
        int at = address;
        while (at < here()) {
            EXPECT_TRUE(isOpcode(opcodeOf(code()[at]))) << text << " at " << at;
            at = nextInstruction(code().get(), here(), at);
            if (at == -1) break;
        }
        EXPECT_EQ(at, here()) << text;
        const int before = top();
        run(address);
        EXPECT_EQ(top(), before + 1) << text;
        return popValue().getTypeInfo().get();
    }
};

TEST_F(MachineExpressions, CompiledExpressionsComputeTheirValues) {
    const int x = global->addVariable(Variable::INT, -1, "x");
    valueOf(x).setInt(6);
    const int y = global->addVariable(Variable::FLOAT, -1, "y");
    valueOf(y).setFloat(1.5f);
    struct Case {
        const char *text, *expected;
    };
    const Case cases[] = {
        {"1 + 2 * 3", "int: 7"},
        {"(x - 2) * (x + 2)", "int: 32"},
        {"x / 4 + x % 4", "int: 3"},
        {"y * 2", "float: 3"},
        {"x << 2 | 1", "int: 25"},
        {"x == 6", "int: 1"},
        {"x != 6 || y < 2", "int: 1"},
        {"x > 10 && y < 2", "int: 0"},
        {"!x", "int: 0"},
        {"-x + ~0", "int: -7"},
        {"x > 3 ? 10 : 20", "int: 10"},
        {"x < 3 ? 10 : 20", "int: 20"},
        {"\"ab\" + \"cd\"", "string: \"abcd\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(evaluate(c.text), c.expected);
    }
}

TEST_F(MachineExpressions, IncrementsAndNativeCallsReachTheirTargets) {
    const int x = global->addVariable(Variable::INT, -1, "x");
    valueOf(x).setInt(42);
    EXPECT_EQ(evaluate("x++"), "int: 42");
    EXPECT_EQ(valueOf(x).getTypeInfo().get(), std::string("int: 43"));
    EXPECT_EQ(evaluate("++x * 2"), "int: 88");
    EXPECT_EQ(valueOf(x).getTypeInfo().get(), std::string("int: 44"));

    // The compiled call pushes the arguments so that the first is on top.
    int id = 0;
    interpreter.addFunction(2, 77, id);
    const std::string call = interpreter.get_extern_function_name(~id).get() + std::string("(x, 5) + 1");
    EXPECT_EQ(evaluate(call.c_str()), "int: 78");
    EXPECT_EQ(interpreter.log, (std::vector<std::string>{"extern int: 44 int: 5"}));
}

}  // namespace
}  // namespace MachineTest
