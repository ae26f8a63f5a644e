// Operators of the expression compiler: precedence, folding of a constant or
// variable right operand, short-circuit && and ||, the conditional, prefix
// operators, increments and type tests, as golden listings.
#include "tests/script/compiler/ExpressionTestSupport.h"

namespace ExpressionTest {
namespace {

// Fixture with plain variables as operands, so the listings differ by operator alone. The vec3,
// the array and the class Foo serve the swizzle, element and type test cases.
class Operators : public ExpressionFixture {
protected:
    Operators() {
        for (const char *name : {"a", "b", "c", "x", "y", "i", "j"}) variable(name);
        variable("v", nullptr, Variable::VEC3);
        array("arr");
        declareClass("Foo");
    }
};

// One row of a table: the source text and the full listing expected for it.
struct Golden {
    const char *text;
    const char *listing;
};

// Compiles each row and compares it. The compile step comes in as a callback because expression()
// belongs to the fixture, which a free function can't reach; the tests pass a lambda that captures
// it.
void expectGoldens(std::initializer_list<Golden> goldens,
                   const std::function<std::string(const char *)> &compile) {
    for (const Golden &golden : goldens) EXPECT_EQ(compile(golden.text), golden.listing) << golden.text;
}

// A suffix c or v means that the right operand, a single constant or variable, is part of the
// instruction. Anything longer is computed on the stack first and takes the plain form: in a - b *
// c the product is pushed and then sub combines both values. The left operand is pushed even when
// it is a constant, so 2 * x becomes a push and mulv x. Operators of equal rank group to the left:
// a - b - c subtracts b, then c, while the parentheses in a - (b - c) force a plain sub.
TEST_F(Operators, PrecedenceAndFolding) {
    expectGoldens(
                  {
                      // A constant or variable right operand fuses into its operator.
                      {"x + 1", "\tpushvar x\n\taddc int: 1\n"},
                      {"x * 2", "\tpushvar x\n\tmulc int: 2\n"},
                      {"2 * x", "\tpushconst int: 2\n\tmulv x\n"},
                      {"a - b * c", "\tpushvar a\n\tpushvar b\n\tmulv c\n\tsub\n"},
                      {"a - b - c", "\tpushvar a\n\tsubv b\n\tsubv c\n"},
                      {"a - (b - c)", "\tpushvar a\n\tpushvar b\n\tsubv c\n\tsub\n"},
                      {"a < b == c", "\tpushvar a\n\tltv b\n\teqv c\n"},
                      {"a & b == c", "\tpushvar a\n\tpushvar b\n\teqv c\n\tband\n"},
                      {"a | b ^ c & x", "\tpushvar a\n\tpushvar b\n\tpushvar c\n\tbandv x\n\tbxor\n\tbor\n"},
                      {"a << 2 >> b", "\tpushvar a\n\tshlc int: 2\n\tshrv b\n"},
                      {"a + b << c", "\tpushvar a\n\taddv b\n\tshlv c\n"},
                      {"a % b / c", "\tpushvar a\n\tmodv b\n\tdivv c\n"},
                      {"a != 1", "\tpushvar a\n\tnec int: 1\n"},
                      {"a <= b", "\tpushvar a\n\tlev b\n"},
                      {"a >= 1.5", "\tpushvar a\n\tgec double: 1.5\n"},
                      {"a > b", "\tpushvar a\n\tgtv b\n"},
                      {"a ^ 3", "\tpushvar a\n\tbxorc int: 3\n"},
                      {"a | b", "\tpushvar a\n\tborv b\n"},
                      {"((a))", "\tpushvar a\n"},
                      // Prefix operators bind to the operand that follows.
                      {"!!x", "\tpushvar x\n\tnot\n\tnot\n"},
                      {"- -x", "\tpushvar x\n\tneg\n\tneg\n"},
                      {"-x * y", "\tpushvar x\n\tneg\n\tmulv y\n"},
                      {"+x", "\tpushvar x\n"},
                      {"~x & 1", "\tpushvar x\n\tbnot\n\tbandc int: 1\n"},
                      {"y * -x", "\tpushvar y\n\tpushvar x\n\tneg\n\tmul\n"},
                      {"\"ab\" \"cd\"", "\tpushconst string: \"abcd\"\n"},
                  },
                  [&](const char *text) { return expression(text); });
}

// The conditional jump takes the left value off the stack, so each path has to push one value of
// its own before the paths meet. For a && b with a = 0 the jump goes to L0 and pushes 0; with a =
// 2 and b = 5 the result is 5, since b is not turned into 0 or 1. For a || b a nonzero a gives 1,
// whatever its value. In nested cases the inner operator has the lower labels: a || b && c uses L0
// and L1 for the && and L2 and L3 for the ||, though the outer jump is listed first.
TEST_F(Operators, ShortCircuitAndConditional) {
    expectGoldens(
                  {
                      {"a && b", "\tpushvar a\n\tjz L0\n\tpushvar b\n\tjmp L1\nL0:\n\tpushconst int: 0\nL1:\n"},
                      {"a || b", "\tpushvar a\n\tjnz L0\n\tpushvar b\n\tjmp L1\nL0:\n\tpushconst int: 1\nL1:\n"},
                      // The && ends with a constant at a jump target: the * must not fuse with it.
                      {"x * (a && b)",
                       "\tpushvar x\n\tpushvar a\n\tjz L0\n\tpushvar b\n\tjmp L1\nL0:\n\tpushconst int: 0\nL1:\n"
                       "\tmul\n"},
                      // The left operand of || is the whole product.
                      {"a * 2 || b",
                       "\tpushvar a\n\tmulc int: 2\n\tjnz L0\n\tpushvar b\n\tjmp L1\nL0:\n\tpushconst int: 1\nL1:\n"},
                      {"a || b && c",
                       "\tpushvar a\n\tjnz L2\n\tpushvar b\n\tjz L0\n\tpushvar c\n\tjmp L1\nL0:\n\tpushconst int: 0\n"
                       "L1:\n\tjmp L3\nL2:\n\tpushconst int: 1\nL3:\n"},
                      {"c ? 1 : 2", "\tpushvar c\n\tjz L0\n\tpushconst int: 1\n\tjmp L1\nL0:\n\tpushconst int: 2\nL1:\n"},
                      {"(c ? a : b) * 2",
                       "\tpushvar c\n\tjz L0\n\tpushvar a\n\tjmp L1\nL0:\n\tpushvar b\nL1:\n\tmulc int: 2\n"},
                      // The whole left side is the condition.
                      {"a + b ? x : y", "\tpushvar a\n\taddv b\n\tjz L0\n\tpushvar x\n\tjmp L1\nL0:\n\tpushvar y\nL1:\n"},
                      {"c ? (a) : b - 1",
                       "\tpushvar c\n\tjz L0\n\tpushvar a\n\tjmp L1\nL0:\n\tpushvar b\n\tsubc int: 1\nL1:\n"},
                      // A conditional in parentheses stays the right operand of the && before it.
                      {"a && (c ? x : y) * 2",
                       "\tpushvar a\n\tjz L2\n\tpushvar c\n\tjz L0\n\tpushvar x\n\tjmp L1\nL0:\n\tpushvar y\nL1:\n"
                       "\tmulc int: 2\n\tjmp L3\nL2:\n\tpushconst int: 0\nL3:\n"},
                  },
                  [&](const char *text) { return expression(text); });
}

// Prefix steps are emitted before the expression and postfix steps after it, which fixes the value
// that repeated reads see. With i = 3, ++i + i gives 4 + 4 = 8, and i++ + i gives 3 + 3 = 6 and
// leaves i at 4. For elements, a postfix step leaves the old value on the stack as the result and
// works above it. In x[i]++ the index is pushed again, kept in scratch 0 while the element is read
// and raised, then pushed back for the store. Two indices need both scratch slots: popscratch1
// takes j off so that setscratch0 can copy i, and j is pushed again before the read. Swizzles of a
// plain variable have no index and need no scratch.
TEST_F(Operators, Increments) {
    expectGoldens(
                  {
                      {"x++", "\tpushvar x\n\tincvar x\n"},
                      {"++x", "\tincvar x\n\tpushvar x\n"},
                      {"--x + 1", "\tdecvar x\n\tpushvar x\n\taddc int: 1\n"},
                      // Both reads see the same value: before or after the whole expression.
                      {"++i + i", "\tincvar i\n\tpushvar i\n\taddv i\n"},
                      {"i++ + i", "\tpushvar i\n\taddv i\n\tincvar i\n"},
                      {"y - x--", "\tpushvar y\n\tpushvar x\n\tsub\n\tdecvar x\n"},
                      {"++(x)", "\tincvar x\n\tpushvar x\n"},
                      {"x[i]++",
                       "\tpushvar i\n\tvarelement x\n\tpushvar i\n\tsetscratch0\n\tvarelement x\n\tinc\n"
                       "\tpushscratch0\n\tpopvarelement x\n"},
                      {"v.x++", "\tpushvarswizzle v, .x\n\tpushvarswizzle v, .x\n\tinc\n\tpopvarswizzle v, .x\n"},
                      {"--v.y", "\tpushvarswizzle v, .y\n\tdec\n\tpopvarswizzle v, .y\n\tpushvarswizzle v, .y\n"},
                      {"arr[i]++",
                       "\tpushvar i\n\tarrayget arr\n\tpushvar i\n\tsetscratch0\n\tarrayget arr\n\tinc\n"
                       "\tpushscratch0\n\tarrayset arr\n"},
                      {"arr[i][j]--",
                       "\tpushvar i\n\tpushvar j\n\tpusharrayelement arr\n\tpushvar i\n\tpushvar j\n\tpopscratch1\n"
                       "\tsetscratch0\n\tpushscratch1\n\tpusharrayelement arr\n\tdec\n\tpushscratch0\n"
                       "\tpushscratch1\n\tpoparrayelement arr\n"},
                      {"arr[i].y++",
                       "\tpushvar i\n\tpusharrayswizzle arr, .y\n\tpushvar i\n\tsetscratch0\n"
                       "\tpusharrayswizzle arr, .y\n\tinc\n\tpushscratch0\n\tpoparrayswizzle arr, .y\n"},
                  },
                  [&](const char *text) { return expression(text); });
}

// The test binds tighter than the operators around it: !x is float negates the result of the test,
// and x is vec3 == 0 compares that result with 0. A built-in type is listed with a 0 after it, a
// user class with its name.
TEST_F(Operators, TypeTests) {
    // Asked from the fixture instead of written as a number, so the test doesn't depend on how
    // class ids are handed out.
    const std::string foo = std::to_string(classID("Foo"));
    expectGoldens(
                  {
                      {"x is int", "\tpushvar x\n\tis int, 0\n"},
                      {"x is vec3 == 0", "\tpushvar x\n\tis vec3, 0\n\teqc int: 0\n"},
                      {"x is Foo", "\tpushvar x\n\tis user class, Foo\n"},
                      {"!x is float", "\tpushvar x\n\tis float, 0\n\tnot\n"},
                      {"typeid(int)", "\tpushconst int: 0\n"},
                      {"typeid(float) + x", "\tpushconst int: 2\n\taddv x\n"},
                  },
                  [&](const char *text) { return expression(text); });
    // A class id folds to an int constant, so no call is left at run time.
    EXPECT_EQ(expression("classid(Foo)"), "\tpushconst int: " + foo + "\n");
    // Being a constant, the folded id fuses into the comparison as eqc like a literal would.
    EXPECT_EQ(expression("x == classid(Foo)"), "\tpushvar x\n\teqc int: " + foo + "\n");
}

// Most of the messages quote the whole text, not just the part that failed, so rows with
// parentheses show the outer expression. Messages from the helpers for swizzles, numbers and
// expected symbols have their own prefix and name only the piece at fault.
TEST_F(Operators, Errors) {
    struct Case {
        const char *text;
        const char *message;
    };
    // The wording depends on what the parser had already read. An operand straight after an
    // operand, as in a b, gives "error before" with the second one. A symbol that can't join two
    // operands, such as ! or a single =, is an unknown token. An operator with nothing after it,
    // or an increment on something that can't be stored to, as in 1++ or (x + 1)++, makes the
    // whole text unparsable. The unbalanced (a and a) are reported by their count of parentheses.
    const Case cases[] = {
        {"x ! y", "Interpreter::parse_expression(): unknown token '!' in \"x ! y\" expression\n"},
        {"x ~ y", "Interpreter::parse_expression(): unknown token '~' in \"x ~ y\" expression\n"},
        {"a = b", "Interpreter::parse_expression(): unknown token '=' in \"a = b\" expression\n"},
        {"a # b", "Interpreter::parse_expression(): unknown token '#' in \"a # b\" expression\n"},
        {"* y", "Interpreter::parse_expression(): bad unary operator '*' in \"* y\" expression\n"},
        {"<< y", "Interpreter::parse_expression(): bad unary operator '<' in \"<< y\" expression\n"},
        {"== y", "Interpreter::parse_expression(): error before '=' in \"== y\" expression\n"},
        {"a + && b", "Interpreter::parse_expression(): error before '&' in \"a + && b\" expression\n"},
        {"(< b)", "Interpreter::parse_expression(): error before '<' in \"(< b)\" expression\n"},
        {"++-x", "Interpreter::parse_expression(): error before '-' in \"++-x\" expression\n"},
        {"a b", "Interpreter::parse_expression(): error before \"b\" in \"a b\" expression\n"},
        {"1 2", "Interpreter::parse_expression(): error before \"2\" in \"1 2\" expression\n"},
        {"x \"s\"", "Interpreter::parse_expression(): error before \"s\" in \"x \"s\"\" expression\n"},
        {"x isnt int", "Interpreter::parse_expression(): error before \"isnt\" in \"x isnt int\" expression\n"},
        {"1 [](int a) { return a; }",
         "Interpreter::parse_expression(): error before \"[]\" in \"1 [](int a) { return a; }\" expression\n"},
        {"a (b)", "Interpreter::parse_expression(): error before '(' in \"a (b)\" expression\n"},
        {"(a + )", "Interpreter::parse_expression(): error before ')' in \"(a + )\" expression\n"},
        {"(a", "Interpreter::parse_expression(): some errors with count of '(' and ')' symbols in \"(a\" expression\n"},
        {"a)", "Interpreter::parse_expression(): some errors with count of '(' and ')' symbols in \"a)\" expression\n"},
        {"", "Interpreter::parse_expression(): can't parse \"\" expression\n"},
        {"  ", "Interpreter::parse_expression(): can't parse \"  \" expression\n"},
        {"()", "Interpreter::parse_expression(): can't parse \"()\" expression\n"},
        {"() + 1", "Interpreter::parse_expression(): can't parse \"() + 1\" expression\n"},
        {"(-)", "Interpreter::parse_expression(): can't parse \"(-)\" expression\n"},
        {"a +", "Interpreter::parse_expression(): can't parse \"a +\" expression\n"},
        {"-", "Interpreter::parse_expression(): can't parse \"-\" expression\n"},
        {"++(x + 1)", "Interpreter::parse_expression(): can't parse \"++(x + 1)\" expression\n"},
        {"(x + 1)++", "Interpreter::parse_expression(): can't parse \"(x + 1)++\" expression\n"},
        {"1++", "Interpreter::parse_expression(): can't parse \"1++\" expression\n"},
        {"c ? : 2", "Interpreter::parse_expression(): can't parse ternary operator in \"c ? : 2\" expression\n"},
        {"c ? 1 :  ", "Interpreter::parse_expression(): can't parse ternary operator in \"c ? 1 :  \" expression\n"},
        // A '?' without a condition would pop a value the expression never pushed.
        {"? a : b", "Interpreter::parse_expression(): error before '?' in \"? a : b\" expression\n"},
        {"x + ? a : b", "Interpreter::parse_expression(): error before '?' in \"x + ? a : b\" expression\n"},
        {"arr", "Interpreter::parse_expression(): arrays can't be used in expressions\n"},
        {"arr + 1", "Interpreter::parse_expression(): arrays can't be used in expressions\n"},
        {"nothing + 1", "Interpreter::parse_expression(): unknown token \"nothing\" in \"nothing + 1\" expression\n"},
        {"this", "Interpreter::parse_expression(): can't apply \"this\" statement\n"},
        {"super", "Interpreter::parse_expression(): can't apply \"super\" statement\n"},
        {"x is nothing", "Interpreter::parse_expression(): bad type name \"nothing\"\n"},
        {"v.q", "Interpreter::get_swizzle(): unknown component \"q\"\n"},
        {"c ? 1 2", "Parser::expectSymbol(): end of string expecting ':'\n"},
        {"1.2.3", "Interpreter::parse_expression_constant(): bad float constant \"1.2.3\" too many '.'\n"},
    };
    // The rows share one interpreter, so a depth count or leftover state from one failure would
    // show up in the rows after it and in the plain x at the end.
    for (const Case &c : cases) EXPECT_EQ(error(c.text), c.message) << c.text;
    // After every failure the next expression compiles as usual.
    EXPECT_EQ(expression("x"), "\tpushvar x\n");
}

// The compiler recurses for each index, so the depth has to be bounded before the native stack
// runs out. The test fixes that 200 levels are too many and that 3 are fine, but not where the
// limit lies.
TEST_F(Operators, DeepNestingFailsWithAMessage) {
    std::string text = "x";
    // Each pass wraps the text so far as an index: x, x[x], x[x[x]] and so on, up to 200 brackets
    // around the innermost x.
    for (int i = 0; i < 200; i++) text = "x[" + text + "]";
    const std::string message = error(text.c_str());
    // rfind() with position 0 can match only at the start, which makes this a prefix test. The
    // text quoted after the prefix is left open.
    EXPECT_EQ(message.rfind("Interpreter::parse_expression(): expression is nested too deeply in \"", 0), 0u)
        << message;
    // The throw starts many levels down, and each level must take back its own step. A count left
    // above 0 would bring later expressions closer to the limit.
    EXPECT_EQ(interpreter.compileDepth, 0);
    // Shallow nesting compiles.
    EXPECT_EQ(expression("x[x[x[1]]]"), "\tpushconst int: 1\n\tvarelement x\n\tvarelement x\n\tvarelement x\n");
}

// Length without depth: the terms stand side by side on one level, with just one level of
// parentheses in each, so the nesting limit plays no part and the number of tokens is what grows.
TEST_F(Operators, LongExpressionsOutgrowTheInlineTokens) {
    std::string text = "x";
    std::string expected = "\tpushvar x\n";
    // The listing can be built by appending, because addition groups to the left and each round
    // ends with its own add. Round 0 adds " + a * (b - 0)": a and b are pushed, subc takes 0, mul
    // joins the group with a, and add joins the product with the sum so far. Both mul and add are
    // the plain forms, as their right operands are computed values.
    for (int i = 0; i < 100; i++) {
        text += " + a * (b - " + std::to_string(i) + ")";
        expected += "\tpushvar a\n\tpushvar b\n\tsubc int: " + std::to_string(i) + "\n\tmul\n\tadd\n";
    }
    // One comparison covers all 100 rounds, so a token lost or swapped while the storage grows
    // shows up as a difference in the listing.
    EXPECT_EQ(expression(text.c_str()), expected);
}

}  // namespace
}  // namespace ExpressionTest
