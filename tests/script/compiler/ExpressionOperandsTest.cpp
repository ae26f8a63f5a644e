// Operands of the expression compiler: what a name means decides the code
// (constants, variables, elements, swizzles, extern variables and functions,
// this and super, folded ids, dynamic calls), as golden listings.
#include "tests/script/compiler/ExpressionTestSupport.h"

namespace ExpressionTest {
namespace {

// Fixture with one name for each kind of operand, so a listing shows which instruction a kind
// selects. The tests compare whole listings, so a change in the order of pushes fails as surely as
// a wrong opcode.
class Operands : public ExpressionFixture {
protected:
    // EK and EV differ in the flag: with true the value 7 is pooled as a constant, with false the
    // listing reads the variable by name. The library "lib" is registered before its function
    // lib.twice.
    Operands() {
        for (const char *name : {"a", "i", "j", "x"}) variable(name);
        variable("v", nullptr, Variable::VEC3);
        array("arr");
        constant("K", 5);
        externVariable("EK", true, 7);
        externVariable("EV", false, 0);
        externFunction("f0", 0);
        externFunction("f2", 2);
        interpreter.addExternLibrary("lib");
        externFunction("lib.twice", 1);
    }
    // Names the next hidden variable or array slot of the global scope "h".
    void nameHiddenVariable() { names.variables[NameSpace::makeID(global->variables.size(), global->id)] = "h"; }
    // The key is built from the array count at the time of the call, so this must run before the
    // compile that creates the slot. A call made afterwards would name the slot after it.
    void nameHiddenArray() { names.arrays[NameSpace::makeID(global->arrays.size(), global->id)] = "h"; }
};

// A source text and the exact listing it must compile to, tabs, labels and final newline included.
struct Golden {
    const char *text;
    const char *listing;
};

// The index is pushed before the instruction that reads the element, and function arguments are
// pushed last to first: f2(x, 1) pushes 1, then x, then calls. In arr[arr[1]] the inner read
// leaves its value on the stack as the index of the outer one.
TEST_F(Operands, NamesAndLiterals) {
    const Golden goldens[] = {
        {"K", "\tpushconst int: 5\n"},
        {"K * x", "\tpushconst int: 5\n\tmulv x\n"},
        {"x * K", "\tpushvar x\n\tmulc int: 5\n"},
        {"a", "\tpushvar a\n"},
        {"x[i + 1]", "\tpushvar i\n\taddc int: 1\n\tvarelement x\n"},
        {"v.xy", "\tpushvarswizzle v, .xy\n"},
        {"v . z", "\tpushvarswizzle v, .z\n"},
        // A constant extern variable is read once and pooled; the others are read at run time.
        {"EK", "\tpushconst int: 7\n"},
        {"EV", "\tpushextern EV\n"},
        {"EV[2]", "\tpushconst int: 2\n\tpushexternelement EV\n"},
        {"EV.x", "\tpushexternswizzle EV, .x\n"},
        {"arr[i]", "\tpushvar i\n\tarrayget arr\n"},
        {"arr[i][j]", "\tpushvar i\n\tpushvar j\n\tpusharrayelement arr\n"},
        {"arr[0].w", "\tpushconst int: 0\n\tpusharrayswizzle arr, .w\n"},
        {"arr[arr[1]]", "\tpushconst int: 1\n\tarrayget arr\n\tarrayget arr\n"},
        {"1.5f", "\tpushconst float: 1.5\n"},
        {"'a'", "\tpushconst int: 97\n"},
        {"0x10L", "\tpushconst long: 16\n"},
        {"f0()", "\tcallef f0\n"},
        {"::f0()", "\tcallef f0\n"},
        {"f2(x, 1)", "\tpushconst int: 1\n\tpushvar x\n\tcallef f2\n"},
        {"f2(x, 1) + 1", "\tpushconst int: 1\n\tpushvar x\n\tcallef f2\n\taddc int: 1\n"},
        // The right operand of || runs only when the left one is 0.
        {"1 || f0()", "\tpushconst int: 1\n\tjnz L0\n\tcallef f0\n\tjmp L1\nL0:\n\tpushconst int: 1\nL1:\n"},
        // A registered library joins its functions' names.
        {"lib.twice(2)", "\tpushconst int: 2\n\tcallef lib.twice\n"},
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports each wrong row, with its text as the
    // label.
    for (const Golden &golden : goldens) EXPECT_EQ(expression(golden.text), golden.listing) << golden.text;
}

// The listing writes escapes back in, so it can't show by itself that the stored string holds a
// real tab and quote. The pooled constant is read for that. The two adjacent literals also have to
// end up as one constant.
TEST_F(Operands, StringLiteralsLoseTheirEscapes) {
    EXPECT_EQ(expression("\"a\\tb\" \"\\\"c\""), "\tpushconst string: \"a\\tb\\\"c\"\n");
    // The last pool entry is the new string, as no equal constant was pooled before it.
    const Variable &pooled = interpreter.constants[interpreter.constants.size() - 1];
    ASSERT_EQ(pooled.getType(), Variable::STRING);
    EXPECT_STREQ(pooled.getStringSafe(), "a\tb\"c");
}

TEST_F(Operands, PooledConstantsAreShared) {
    expression("x + 1");
    // Taken once the first expression has pooled 1. The next text uses 1 twice and must add
    // nothing.
    const int size = interpreter.constants.size();
    expression("1 + x * 1");
    EXPECT_EQ(interpreter.constants.size(), size);
    // Exact comparison: 1 and 1.0 stay distinct.
    expression("1.0");
    // 1.0 is a double constant, so it takes one new entry although it equals the int 1 in value.
    EXPECT_EQ(interpreter.constants.size(), size + 1);
}

// Indexing and swizzles work on a named variable, not on the top of the stack, so a call's result
// is first popped into a hidden variable, listed here as h.
TEST_F(Operands, FunctionResultsThroughAHiddenVariable) {
    nameHiddenVariable();
    // The result is stored before i is pushed; varelement then finds just the index on the stack.
    EXPECT_EQ(expression("f2(1, 2)[i]"),
              "\tpushconst int: 2\n\tpushconst int: 1\n\tcallef f2\n\tpopvar h\n\tpushvar i\n\tvarelement h\n");
    // The first compile used up the named slot, so the next hidden variable needs its name set
    // again.
    nameHiddenVariable();
    EXPECT_EQ(expression("f0().y + 1"), "\tcallef f0\n\tpopvar h\n\tpushvarswizzle h, .y\n\taddc int: 1\n");
}

TEST_F(Operands, FoldedIdsAndTheirFallbackToCalls) {
    // The id of an extern function is the bitwise complement of its index, which makes it
    // negative: index 4 would give -5.
    const std::string f2 = std::to_string(~interpreter.get_extern_function("f2"));
    EXPECT_EQ(expression("functionid(f2)"), "\tpushconst int: " + f2 + "\n");
    // With one f2 registered, giving the argument count selects the same function as leaving it
    // out.
    EXPECT_EQ(expression("functionid(f2, 2)"), "\tpushconst int: " + f2 + "\n");
    // A name with "::" always folds; the lookup's message passes through.
    EXPECT_EQ(error("functionid(ns::g)"),
              "Interpreter::getFunctionID(): can't find \"ns::g\" function with -1 arguments\n");
    // Arguments that do not qualify compile as calls of the registered functions.
    for (const char *name : {"typeid", "classid"})
        if (!interpreter.is_extern_function(name)) externFunction(name, 1);
    // x is a variable and not a type name, so nothing can be folded and the text becomes an
    // ordinary call. That needs the extern functions registered just above.
    EXPECT_EQ(expression("typeid(x)"), "\tpushvar x\n\tcallef typeid\n");
    EXPECT_EQ(expression("classid(x)"), "\tpushvar x\n\tcallef classid\n");
    // Nothing is no class, so this also falls back to a call and then fails on its argument. The
    // message therefore quotes the argument, not the whole text.
    EXPECT_EQ(error("classid(Nothing)"),
              "Interpreter::parse_expression(): unknown token \"Nothing\" in \"Nothing\" expression\n");
    // Folding still comes first when an extern function typeid exists: the type gives the constant
    // 0 and no call.
    EXPECT_EQ(expression("typeid(int) + 1"), "\tpushconst int: 0\n\taddc int: 1\n");
}

TEST_F(Operands, ThisAndSuper) {
    NameSpace *base = declareClass("Base");
    NameSpace *derived = declareClass("Derived", classID("Base"));
    variable("m", base);
    variable("n", derived, Variable::VEC4);
    // A scope nested in Derived stands in for a method body, from which "this" resolves to the
    // enclosing class.
    NameSpace *method = new NameSpace(derived, nullptr);
    const Golden goldens[] = {
        {"this", "\tpushthis Derived\n"},
        {"super", "\tpushthis Base\n"},
        {"this.n.x", "\tpushvarswizzle n, .x\n"},
        {"this.n[1] * 2", "\tpushconst int: 1\n\tvarelement n\n\tmulc int: 2\n"},
        {"super.m + 1", "\tpushvar m\n\taddc int: 1\n"},
        {"this.m", "\tpushvar m\n"},
        {"this.m++", "\tpushvar m\n\tincvar m\n"},
        {"this.call(a, x)", "\tpushvar x\n\tpushvar a\n\tpushthis Derived\n\tcallcfd 1\n"},
    };
    for (const Golden &golden : goldens) EXPECT_EQ(expression(golden.text, method), golden.listing) << golden.text;
    // Base was declared without a base class, so there is nothing for "super" to name.
    EXPECT_EQ(error("super", base), "Interpreter::parse_expression(): can't apply \"super\" statement\n");
    // A global of that name is no member.
    EXPECT_EQ(error("this.x", method), "Interpreter::parse_expression(): unknown token \"this\" in \"this.x\" expression\n");
}

// Arguments are pushed last to first, then the function value, then the object if there is one.
// The operand at the end counts the arguments without the function: call(a, x) gives 1. It reads
// "array" when an array id carries the arguments.
TEST_F(Operands, DynamicCalls) {
    // The listing prints the scope of a dynamic call, so the global scope needs a name here.
    names.scopes[global->id] = "global";
    const Golden goldens[] = {
        {"call(a)", "\tpushvar a\n\tcallfd global, 0\n"},
        {"call(a, x)", "\tpushvar x\n\tpushvar a\n\tcallfd global, 1\n"},
        {"call(a, arr)", "\tpusharrayid arr\n\tpushvar a\n\tcallfd global, array\n"},
        {"thread(a, x, 2)", "\tpushconst int: 2\n\tpushvar x\n\tpushvar a\n\tcallft global, 2\n"},
        {"new(a, 1, 2)", "\tpushconst int: 2\n\tpushconst int: 1\n\tpushvar a\n\tcallccd global, 2\n"},
        {"new(a)", "\tpushvar a\n\tcallccd global, 0\n"},
        {"v.call(a, arr)", "\tpusharrayid arr\n\tpushvar a\n\tpushvar v\n\tcallcfd array\n"},
        {"v.call(a, x)", "\tpushvar x\n\tpushvar a\n\tpushvar v\n\tcallcfd 1\n"},
        {"v.call(a, (x))", "\tpushvar x\n\tpushvar a\n\tpushvar v\n\tcallcfd 1\n"},
        {"v.call(a)", "\tpushvar a\n\tpushvar v\n\tcallcfd 0\n"},
        {"v.call(a, 1, 2)", "\tpushconst int: 2\n\tpushconst int: 1\n\tpushvar a\n\tpushvar v\n\tcallcfd 2\n"},
    };
    for (const Golden &golden : goldens) EXPECT_EQ(expression(golden.text), golden.listing) << golden.text;

    // A literal passes its elements as the arguments.
    nameHiddenArray();
    // The literal (1, x) is built in the hidden array h: size 2, then value 1 at index 0 and x at
    // index 1. Its id is then passed like that of a named array. In contrast, (x) in the table
    // above is a plain group and counts as one argument.
    EXPECT_EQ(expression("call(a, (1, x))"),
              "\tpushconst int: 2\n\tnewarray h\n\tpushconst int: 1\n\tpushconst int: 0\n\tarrayset h\n"
              "\tpushvar x\n\tpushconst int: 1\n\tarrayset h\n\tpusharrayid h\n\tpushvar a\n\tcallfd global, array\n");
}

TEST_F(Operands, Errors) {
    struct Case {
        const char *text;
        const char *message;
    };
    // The prefix of a message shows which stage gave up: name lookup, argument parsing, the method
    // table or the search for a closing symbol. A wrong argument count for a known function is
    // reported by the function lookup, while f0 without parentheses is just an unknown name.
    const Case cases[] = {
        {"call()", "Interpreter::parse_dynamic_function(): too few arguments for function\n"},
        {"thread( )", "Interpreter::parse_dynamic_function(): too few arguments for function\n"},
        {"new()", "Interpreter::parse_class_constructor(): too few arguments for constructor\n"},
        {"v.call()", "Interpreter::parse_class_dynamic_function_begin(): too few arguments for function\n"},
        {"f0()++", "Interpreter::parse_expression(): can't parse \"f0()++\" expression\n"},
        {"f2(1)", "Interpreter::get_extern_function(): can't find \"f2\" function with 1 arguments\n"},
        {"f0", "Interpreter::parse_expression(): unknown token \"f0\" in \"f0\" expression\n"},
        {"lib.nothing(1)", "Interpreter::parse_expression(): unknown token \"lib.nothing\" in \"lib.nothing(1)\" "
                           "expression\n"},
        {"new Foo()", "Interpreter::parse_expression(): unknown token \"new\" in \"new Foo()\" expression\n"},
        // Array methods compile through the method table (golden listings with the statements).
        {"arr.nosuch()", "UserArray::getFunction(): can't find \"nosuch\" function with 0 arguments\n"},
        // An unclosed group is an error, not a group that runs to the end.
        {"x[1", "Parser::expectSymbol(): end of string expecting ']'\n"},
        {"x[[1]", "Parser::expectSymbol(): end of string expecting ']'\n"},
        {"f2(1, 2", "Parser::expectSymbol(): end of string expecting ')'\n"},
        {"a ? (1 : 2", "Parser::expectSymbol(): end of string expecting ')'\n"},
        {"typeid(int", "Parser::expectSymbol(): end of string expecting ')'\n"},
    };
    // The cases run on one interpreter, so each also shows that the failure before it left nothing
    // behind that changes the next message.
    for (const Case &c : cases) EXPECT_EQ(error(c.text), c.message) << c.text;
    // The second half is called by member compilers that push their own object.
    EXPECT_EQ(thrown([&] { interpreter.parse_class_dynamic_function_end(" ", global); }),
              "Interpreter::parse_class_dynamic_function_end(): too few arguments for function\n");
}

}  // namespace
}  // namespace ExpressionTest
