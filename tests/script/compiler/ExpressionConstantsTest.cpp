// Compile-time constants under every pragma, and enums: each text gives a
// typed value or its exact message.
#include "tests/script/compiler/ExpressionTestSupport.h"

namespace ExpressionTest {
namespace {

class Constants : public ExpressionFixture {
protected:
    Constants() {
        constant("K", 5);
        externVariable("EK", true, 7);
        externVariable("EV", false, 0);
        externFunction("f2", 2);
        declareClass("Foo");
    }
    // The value as "type: value", or the message thrown.
    std::string evaluate(const char *text) {
        std::string result;
        const std::string message = thrown([&] {
            Variable value;
            result = interpreter.parse_expression_constant(value, text, global).getTypeInfo().get();
        });
        // An empty message means that nothing was thrown, so one string carries either outcome and
        // a table can mix values with errors.
        return message.empty() ? result : message;
    }
    std::string constantValue(const char *name) {
        // The namespace lookup yields an index into the interpreter's shared constant list, where
        // the value itself is kept.
        return interpreter.constants[global->getConstant(name)].getTypeInfo().get();
    }
};

struct Case {
    const char *text;
    const char *expected;
};

// The evaluator is passed in because this is a free function and cannot reach the fixture's
// evaluate().
void expectCases(std::initializer_list<Case> cases,
                 const std::function<std::string(const char *)> &evaluate) {
    for (const Case &c : cases) EXPECT_EQ(evaluate(c.text), c.expected) << c.text;
}

// Joins adjacent string literals at compile time, so both arguments must be literals and not
// variables.
#define BAD_FLOAT(text, what) \
    "Interpreter::parse_expression_constant(): bad float constant \"" text "\" " what "\n"

// One leading sign is taken off and the rest is evaluated without it, which is why "--5" complains
// about "-5" and -8 >> 1 is -(8 >> 1) = -4. The left operand sets the width of a shift: 1 << 33
// uses 33 modulo 32 = 1 and gives 2, while 1L << 33 is computed in 64 bits. In a chain the right
// part goes first, so 1 << 1 << 2 is 1 << 4 = 16, not 8.
TEST_F(Constants, Literals) {
    // Out-of-range values wrap to the signed type: 2147483648 becomes the lowest int and
    // 0xffffffff becomes -1. The byte 0xe9 is 233, and 233 - 256 = -23. An 'f' or 'F' suffix gives
    // a float and must end the number, so a digit, sign, '.' or 'e' after it has its own message.
    // An exponent needs something valid behind its 'e' and behind its sign.
    expectCases(
        {
            {"5", "int: 5"},
            {" -5", "int: -5"},
            {"- 5", "int: -5"},
            {"+5", "int: 5"},
            {"--5", "Interpreter::parse_expression_constant(): bad constant \"-5\"\n"},
            {"2147483648", "int: -2147483648"},
            {"5L", "long: 5"},
            {"5l ", "long: 5"},
            {"12abc", "Interpreter::parse_expression_constant(): bad integer constant \"12abc\"\n"},
            {"1 + 2", "Interpreter::parse_expression_constant(): bad integer constant \"1 + 2\"\n"},
            // Shifts: counts taken modulo the width, the sign applied last.
            {"1 << 4", "int: 16"},
            {"256 >> 4", "int: 16"},
            {"1 << 33", "int: 2"},
            {"1L << 33", "long: 8589934592"},
            {"-8 >> 1", "int: -4"},
            {"1 << K", "int: 32"},
            // The whole rest is the count: 1 << (1 << 2).
            {"1 << 1 << 2", "int: 16"},
            {"1 << nothing", "Interpreter::parse_expression_constant(): bad constant \"nothing\"\n"},
            // Characters, sign-extended from a byte.
            {"'a'", "int: 97"},
            {"-'a'", "int: -97"},
            {"'\\n'", "int: 10"},
            {"'\\0'", "int: 0"},
            {"'\\t'", "int: 9"},
            {"'\\''", "int: 39"},
            {"'\\\"'", "int: 34"},
            {"'\\\\'", "int: 92"},
            {"'\xe9'", "int: -23"},
            {"'a' junk", "int: 97"},
            {"'\\q'", "Interpreter::parse_expression_constant(): bad character constant \"'\\q'\"\n"},
            {"'ab'", "Interpreter::parse_expression_constant(): bad character constant \"'ab'\"\n"},
            {"'", "Interpreter::parse_expression_constant(): bad character constant \"'\"\n"},
            // Hexadecimal: no pragma applies; the message has no line feed.
            {"0x1F", "int: 31"},
            {"0XffL", "long: 255"},
            {"0xffffffff", "int: -1"},
            {"0x", "int: 0"},
            {"-0x10 ", "int: -16"},
            {"0x1G", "Interpreter::parse_expression_constant(): bad hex constant \"0x1G\""},
            {"0x1 2", "Interpreter::parse_expression_constant(): bad hex constant \"0x1 2\""},
            // Floating point.
            {"1.5", "double: 1.5"},
            {"1.5f", "float: 1.5"},
            {"1e-3", "double: 0.001"},
            {"2E+2", "double: 200"},
            {".5", "double: 0.5"},
            {"2.", "double: 2"},
            {"-2.5F", "float: -2.5"},
            {"1.5 ", "double: 1.5"},
            {"1e", BAD_FLOAT("1e", "error after 'e'")},
            {"1.2.3", BAD_FLOAT("1.2.3", "too many '.'")},
            {"1f.5", BAD_FLOAT("1f.5", "'.' after 'f'")},
            {"1-2.0", BAD_FLOAT("1-2.0", "error before '-'")},
            {"1e5.0", BAD_FLOAT("1e5.0", "'.' after 'e'")},
            {"1e5e2", BAD_FLOAT("1e5e2", "too many 'e'")},
            {"1.0fe2", BAD_FLOAT("1.0fe2", "'e' after 'f'")},
            {"1.0ff", BAD_FLOAT("1.0ff", "too many 'f'")},
            {"1.5f2", BAD_FLOAT("1.5f2", "digit after 'f'")},
            {"1.5f+", BAD_FLOAT("1.5f+", "'+' after 'f'")},
            {"1e-x", BAD_FLOAT("1e-x", "error after '-'")},
            {"1.5x", BAD_FLOAT("1.5x", "unknown symbol 'x'")},
            {"1.5 x", "Interpreter::parse_expression_constant(): bad float constant \"1.5 x\"\n"},
        },
        [&](const char *text) { return evaluate(text); });
}

TEST_F(Constants, NamesAndFoldedIds) {
    // Class and function ids depend on what was registered before, so they are looked up here and
    // not written into the table.
    const std::string foo = std::to_string(global->getClassID("Foo"));
    // A function's id is the complement of its index, so index 12 would give -13.
    const std::string f2 = std::to_string(~interpreter.get_extern_function("f2"));
    expectCases(
        {
            {"K", "int: 5"},
            {"-K", "int: -5"},
            {"EK", "int: 7"},
            {"EV", "Interpreter::parse_expression_constant(): bad extern constant \"EV\"\n"},
            {"nothing", "Interpreter::parse_expression_constant(): bad constant \"nothing\"\n"},
            {"", "Interpreter::parse_expression_constant(): bad constant \"\"\n"},
            {"typeid(int)", "int: 0"},
            {"typeid( vec3 )", "int: 5"},
            {"typeid (string)", "int: 16"},
            {"typeid(int) x", "Interpreter::parse_expression_constant(): bad typeid constant \"typeid(int) x\"\n"},
            {"typeid int", "Parser::expectSymbol(): bad 'i' symbol expecting '('\n"},
            {"typeid(nothing)", "Interpreter::get_builtin_type(): unknown type of Variable\n"},
            {"classid(Nothing)", "Interpreter::getClassID(): unknown class \"Nothing\"\n"},
            {"classid(Foo) 1", "Interpreter::parse_expression_constant(): bad classid constant \"classid(Foo) 1\"\n"},
            {"functionid(f2) x",
             "Interpreter::parse_expression_constant(): bad functionid constant \"functionid(f2) x\"\n"},
        },
        [&](const char *text) { return evaluate(text); });
    EXPECT_EQ(evaluate("classid(Foo)"), "int: " + foo);
    EXPECT_EQ(evaluate("functionid(f2)"), "int: " + f2);
    // The optional second part is the argument count and is itself a constant expression: 1 << 1 =
    // 2 matches the two parameters of f2.
    EXPECT_EQ(evaluate("functionid(f2, 1 << 1)"), "int: " + f2);
}

TEST_F(Constants, NoLong) {
    interpreter.parser.addPragma("no_long");
    interpreter.parser.addPragma("warn_long");
    expectCases({{"5L", "int: 5"}, {"1L << 33", "int: 2"}, {"0x10L", "long: 16"}},
                [&](const char *text) { return evaluate(text); });
}

TEST_F(Constants, WarnLong) {
    // The message for -5L quotes "5L" because the sign is already gone when the literal is
    // checked.
    interpreter.parser.addPragma("warn_long");
    expectCases(
                {{"5L", "Interpreter::parse_expression_constant(): long constant \"5L\"\n"},
                 {"-5L", "Interpreter::parse_expression_constant(): long constant \"5L\"\n"},
                 {"5", "int: 5"},
                 {"0x10L", "long: 16"},
                 {"1.5", "double: 1.5"}},
                [&](const char *text) { return evaluate(text); });
}

TEST_F(Constants, NoDouble) {
    interpreter.parser.addPragma("no_double");
    interpreter.parser.addPragma("warn_double");
    expectCases({{"1.5", "float: 1.5"}, {"1e2", "float: 100"}, {"1.5f", "float: 1.5"}, {"5L", "long: 5"}},
                [&](const char *text) { return evaluate(text); });
}

TEST_F(Constants, WarnDouble) {
    // Only literals that would be double are rejected; the 'f' suffix is enough to pass.
    interpreter.parser.addPragma("warn_double");
    expectCases(
                {{"1.5", "Interpreter::parse_expression_constant(): double constant \"1.5\"\n"},
                 {"-1.5", "Interpreter::parse_expression_constant(): double constant \"1.5\"\n"},
                 {"1.5f", "float: 1.5"},
                 {"3", "int: 3"}},
                [&](const char *text) { return evaluate(text); });
    // Literals of expressions go through the same evaluation.
    EXPECT_EQ(error("1.5 + 1"), "Interpreter::parse_expression_constant(): double constant \"1.5\"\n");
}

TEST_F(Constants, Enums) {
    // Counting starts at int 0, and a name without a value gets the previous one plus 1, so C is
    // 10 + 1 = 11.
    interpreter.parse_enum("A, B = 10, C", global);
    EXPECT_EQ(constantValue("A"), "int: 0");
    EXPECT_EQ(constantValue("B"), "int: 10");
    EXPECT_EQ(constantValue("C"), "int: 11");
    // Any constant type carries on to the next enumerator.
    interpreter.parse_enum(" D = 1.5, E, F = 'x', G, H = 0x10L, I, J = K, L, ", global);
    // The step keeps the type of the previous value: 1.5 gives the double 2.5, 'x' is 120 and
    // gives 121, and 0x10L is 16 and gives the long 17. J takes 5 from the constant K, so L is 6,
    // and the comma after L adds no further name.
    EXPECT_EQ(constantValue("D"), "double: 1.5");
    EXPECT_EQ(constantValue("E"), "double: 2.5");
    EXPECT_EQ(constantValue("G"), "int: 121");
    EXPECT_EQ(constantValue("I"), "long: 17");
    EXPECT_EQ(constantValue("J"), "int: 5");
    EXPECT_EQ(constantValue("L"), "int: 6");
    // Enumerators are constants of expressions.
    EXPECT_EQ(expression("C + 1"), "\tpushconst int: 11\n\taddc int: 1\n");

    // This and the next two failing enums begin with unused names, so a redefinition error cannot
    // hide the expected message. The last one repeats A on purpose.
    EXPECT_EQ(thrown([&] { interpreter.parse_enum("M N", global); }),
              "Interpreter::parse_enum(): unknown token 'N' in \"M N\" expression\n");
    EXPECT_EQ(thrown([&] { interpreter.parse_enum("O = , P", global); }),
              "Interpreter::parse_expression_constant(): bad constant \"\"\n");
    EXPECT_EQ(thrown([&] { interpreter.parse_enum("Q = nothing", global); }),
              "Interpreter::parse_expression_constant(): bad constant \"nothing\"\n");
    EXPECT_EQ(thrown([&] { interpreter.parse_enum("A", global); }),
              "NameSpace::addConstant(): name \"A\" is already defined\n");
}

TEST_F(Constants, DeepShiftChainsFailWithAMessage) {
    std::string text = "1";
    // Everything behind a "<<" is evaluated as its count by a nested call, so 200 shifts ask for
    // about 200 levels.
    for (int i = 0; i < 200; i++) text += " << 1";
    const std::string message = evaluate(text.c_str());
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message. The quoted remainder, which depends on the level where the limit
    // is met, is left open.
    EXPECT_EQ(message.rfind("Interpreter::parse_expression_constant(): expression is nested too deeply in \"", 0), 0u)
        << message;
    // The throw crosses many nested calls, and each must have lowered the count again on its way
    // out.
    EXPECT_EQ(interpreter.compileDepth, 0);
}

}  // namespace
}  // namespace ExpressionTest
