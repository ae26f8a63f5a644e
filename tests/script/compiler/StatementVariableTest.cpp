// Declarations and the statements that change variables and arrays: every
// row of the two code tables with its register sequence, array statements
// and array methods, and their messages.
#include "script/values/UserArray.h"
#include "tests/script/compiler/StatementTestSupport.h"

namespace StatementTest {
namespace {

// Names shared by the tests below, all declared in the global scope. The framework builds a fresh
// fixture for each test, so names do not pass between tests, but within one test the declarations
// of each row pile up.
class Variables : public StatementFixture {
protected:
    Variables() {
        for (const char *name : {"x", "i", "j", "e"}) variable(name);
        // Four components give the swizzle rows (.xy, .z, .w) and the element rows such as v[2]
        // something to address; .q in the failure table is none of them.
        variable("v", nullptr, Variable::VEC4);
        array("a");
        // Matrix elements let m[i][j] pick an element inside one array entry, which needs two
        // indices where a[i] needs one.
        array("m", nullptr, Variable::MAT4);
    }
};

// A compound assignment reads the target, then the value, and stores the result. With an index,
// both index and value are compiled once and kept in scratch registers. In v[i] *= e, popscratch1
// takes e off the stack and setscratch0 copies i but leaves it there for varelement; after mul,
// pushscratch0 brings i back for the store. Compiling the index again for the store would repeat
// any side effect it has.
TEST_F(Variables, VariableRows) {
    expectGoldens({
        {"x = e;", "\tpushvar e\n\tpopvar x\n"},
        {"x *= e;", "\tpushvar x\n\tpushvar e\n\tmul\n\tpopvar x\n"},
        {"x /= 2;", "\tpushvar x\n\tpushconst int: 2\n\tdiv\n\tpopvar x\n"},
        {"x %= e;", "\tpushvar x\n\tpushvar e\n\tmod\n\tpopvar x\n"},
        {"x += e;", "\tpushvar x\n\tpushvar e\n\tadd\n\tpopvar x\n"},
        {"x -= e;", "\tpushvar x\n\tpushvar e\n\tsub\n\tpopvar x\n"},
        {"x <<= e;", "\tpushvar x\n\tpushvar e\n\tshl\n\tpopvar x\n"},
        {"x >>= e;", "\tpushvar x\n\tpushvar e\n\tshr\n\tpopvar x\n"},
        {"x &= e;", "\tpushvar x\n\tpushvar e\n\tband\n\tpopvar x\n"},
        {"x ^= e;", "\tpushvar x\n\tpushvar e\n\tbxor\n\tpopvar x\n"},
        {"x |= e;", "\tpushvar x\n\tpushvar e\n\tbor\n\tpopvar x\n"},
        {"x++;", "\tincvar x\n"},
        {"x --;", "\tdecvar x\n"},
        {"v.xy = e;", "\tpushvar e\n\tpopvarswizzle v, .xy\n"},
        {"v.xy += e;", "\tpushvarswizzle v, .xy\n\tpushvar e\n\tadd\n\tpopvarswizzle v, .xy\n"},
        {"v.z++;", "\tpushvarswizzle v, .z\n\tinc\n\tpopvarswizzle v, .z\n"},
        {"v.w--;", "\tpushvarswizzle v, .w\n\tdec\n\tpopvarswizzle v, .w\n"},
        {"v[2] = 1.0;", "\tpushconst double: 1\n\tpushconst int: 2\n\tpopvarelement v\n"},
        {"v[i] *= e;", "\tpushvar i\n\tpushvar e\n\tpopscratch1\n\tsetscratch0\n\tvarelement v\n\tpushscratch1\n"
                       "\tmul\n\tpushscratch0\n\tpopvarelement v\n"},
        {"v[i]++;", "\tpushvar i\n\tsetscratch0\n\tvarelement v\n\tinc\n\tpushscratch0\n\tpopvarelement v\n"},
        {"v[i]--;", "\tpushvar i\n\tsetscratch0\n\tvarelement v\n\tdec\n\tpushscratch0\n\tpopvarelement v\n"},
        // A value that is not an object: call is a dynamic method call.
        {"x.call(\"f\", 1);", "\tpushconst int: 1\n\tpushconst string: \"f\"\n\tpushvar x\n\tcallcfd 1\n\tpop\n"},
    });
}

// The scratch scheme of the variable rows, with one more register when there are two indices. For
// m[i][j] *= 2 the stack holds i, j, 2: popscratch2 takes 2, popscratch1 takes j, and setscratch0
// copies i. The read uses i and j, mul uses 2, and the store gets i and j again in the same order.
// Plain assignment needs no registers, because the value is pushed first and the indices follow
// it.
TEST_F(Variables, ArrayRows) {
    expectGoldens({
        {"a[i] = e;", "\tpushvar e\n\tpushvar i\n\tarrayset a\n"},
        {"a[i] += 5;", "\tpushvar i\n\tpushconst int: 5\n\tpopscratch1\n\tsetscratch0\n\tarrayget a\n"
                       "\tpushscratch1\n\tadd\n\tpushscratch0\n\tarrayset a\n"},
        {"a[i]++;", "\tpushvar i\n\tsetscratch0\n\tarrayget a\n\tinc\n\tpushscratch0\n\tarrayset a\n"},
        {"a[i]--;", "\tpushvar i\n\tsetscratch0\n\tarrayget a\n\tdec\n\tpushscratch0\n\tarrayset a\n"},
        {"a[i].xy = e;", "\tpushvar e\n\tpushvar i\n\tpoparrayswizzle a, .xy\n"},
        {"a[i].x -= e;", "\tpushvar i\n\tpushvar e\n\tpopscratch1\n\tsetscratch0\n\tpusharrayswizzle a, .x\n"
                         "\tpushscratch1\n\tsub\n\tpushscratch0\n\tpoparrayswizzle a, .x\n"},
        {"a[i].x++;", "\tpushvar i\n\tsetscratch0\n\tpusharrayswizzle a, .x\n\tinc\n\tpushscratch0\n"
                      "\tpoparrayswizzle a, .x\n"},
        {"m[i][j] = e;", "\tpushvar e\n\tpushvar i\n\tpushvar j\n\tpoparrayelement m\n"},
        {"m[i][j] *= 2;", "\tpushvar i\n\tpushvar j\n\tpushconst int: 2\n\tpopscratch2\n\tpopscratch1\n"
                          "\tsetscratch0\n\tpushscratch1\n\tpusharrayelement m\n\tpushscratch2\n\tmul\n"
                          "\tpushscratch0\n\tpushscratch1\n\tpoparrayelement m\n"},
        {"m[i][j]++;", "\tpushvar i\n\tpushvar j\n\tpopscratch1\n\tsetscratch0\n\tpushscratch1\n"
                       "\tpusharrayelement m\n\tinc\n\tpushscratch0\n\tpushscratch1\n\tpoparrayelement m\n"},
        // a = array expression: the slot takes the array id the expression leaves.
        {"a = m;", "\tpusharrayid m\n\tpoparrayid a\n"},
        {"a[0].call(\"f\");", "\tpushconst string: \"f\"\n\tpushconst int: 0\n\tarrayget a\n\tcallcfd 0\n\tpop\n"},
        // Methods: the result is dropped; call carries element type, class and count.
        {"a.append(3);", "\tpushconst int: 3\n\tcallaf a, 7\n\tpop\n"},
        {"x = a.size() + 1;", "\tcallaf a, 1\n\taddc int: 1\n\tpopvar x\n"},
        {"a.call(\"f\", 2);", "\tpushconst int: 2\n\tpushconst string: \"f\"\n\tpushconst int: 0\n"
                              "\tpushconst int: -1\n\tpushconst int: 2\n\tcallaf a, 34\n\tpop\n"},
    });
}

// The rows depend on their order, since they all declare into the global scope. $6 is the index of
// a nameless array that holds the literal (1, 2); a, m, d3, d4, d5 and d6 account for 0 to 5, so
// another array declared earlier would change the expected listing.
TEST_F(Variables, Declarations) {
    const int begin = global->variables.size();
    expectGoldens({
        // Without an initialiser nothing runs: a local keeps its value.
        {"int d1, d2 = 2, d3[3], d4[];",
         "\tpushconst int: 2\n\tpopvar d2\n\tpushconst int: 3\n\tnewarray d3\n\tpushconst int: -1\n\tnewarray d4\n"},
        {"vec3 d5[] = a, d6[2] = (1, 2);",
         "\tpusharrayid a\n\tpoparrayid d5\n\tpushconst int: 2\n\tnewarray $6\n\tpushconst int: 1\n"
         "\tpushconst int: 0\n\tarrayset $6\n\tpushconst int: 2\n\tpushconst int: 1\n\tarrayset $6\n"
         "\tpusharrayid $6\n\tpoparrayid d6\n"},
        // The initialiser compiles before the name exists.
        {"{ int x = x + 1; }", "\tpushvar x\n\taddc int: 1\n\tpopvar x\n"},
        {"string s1 = \"a\", s2;", "\tpushconst string: \"a\"\n\tpopvar s1\n"},
    });
    // The listings are compiled but not run, so these types can only come from the declaration
    // itself: a variable without an initialiser has its type although no instruction was emitted
    // for it.
    EXPECT_EQ(global->values[NameSpace::indexOf(global->getVariableID("s2"))].getType(), Variable::STRING);
    EXPECT_EQ(global->values[NameSpace::indexOf(global->getVariableID("d1"))].getType(), Variable::INT);
    // The four are d1, d2, s1 and s2. Arrays have a table of their own, and the x declared inside
    // braces belongs to the scope of its block.
    EXPECT_EQ(global->variables.size(), begin + 4);
    const int d5 = global->getArrayID("d5");
    // The slot is followed through arrayIDs to the array object. As poparrayid has not run, this
    // is still the array made for d5 itself, with the element type of its declaration and not that
    // of a.
    EXPECT_EQ(interpreter.userArrays[global->arrayIDs[NameSpace::indexOf(d5)]]->elementType, Variable::VEC3);
    // Attributes go to the scope's attribute table, one index per text.
    compileText("[meta] int t1, t2[]; [meta] float t3;");
    EXPECT_EQ(global->variables[NameSpace::indexOf(global->getVariableID("t1"))].attribute, 0);
    EXPECT_EQ(global->arrays[NameSpace::indexOf(global->getArrayID("t2"))].attribute, 0);
    EXPECT_EQ(global->variables[NameSpace::indexOf(global->getVariableID("t3"))].attribute, 0);
    // One attribute covers every name in its declaration, here t1 and t2, and the second [meta]
    // finds the existing entry, so the table does not grow.
    EXPECT_EQ(global->attributes.size(), 1);
    // User-class and extern-class declarations carry their class.
    declareClass("Node");
    compileText("Node n1;");
    // This is a reference into the scope's value table, so no further text is compiled before the
    // last check on it.
    const Variable &n1 = global->values[NameSpace::indexOf(global->getVariableID("n1"))];
    EXPECT_EQ(n1.getType(), Variable::USER_CLASS);
    EXPECT_EQ(n1.payload.handle.classID, classID("Node"));
}

// The pushed count includes the function name: call("f") gives 1, while a.call("f", 2) in the
// array rows gives 2. The class is the real ID here and -1 for the array without a class. The ID
// is looked up and not written out, so the test does not depend on how classes are numbered.
TEST_F(Variables, ArraysOfObjects) {
    declareClass("Node");
    global->addArray(Variable::USER_CLASS, classID("Node"), "many");
    // call on objects: the arguments, then element type, class and count.
    EXPECT_EQ(compileText("many.call(\"f\");"),
              "\tpushconst string: \"f\"\n\tpushconst int: 19\n\tpushconst int: " + std::to_string(classID("Node")) +
                  "\n\tpushconst int: 1\n\tcallaf many, 34\n\tpop\n");
    // The name of the function to call is itself an argument, so an empty list is already one too
    // few.
    EXPECT_EQ(failure("many.call();"), "Interpreter::parse_user_array_function(): too few arguments for function\n");
    EXPECT_EQ(failure("many[0].value = 1;"), "Interpreter::parse_user_class(): unknown \"Node\" class member \"value\"\n");
    // Entries reached only by other compilers.
    EXPECT_EQ(ScriptTest::thrown([&] { interpreter.parse_variable_constructor("int", " ", "", global); }),
              "Interpreter::parse_variable_constructor(): empty string\n");
    // The type was valid in the call above and the name is valid here, so each call meets only the
    // check it is meant for.
    EXPECT_EQ(ScriptTest::thrown([&] { interpreter.parse_variable_constructor("foo", "a", "", global); }),
              "Interpreter::parse_variable_constructor(): unknown type \"foo\"\n");
}

// Rows share one scope and nothing is undone after a failure, so a new row should declare names no
// earlier row has used. Otherwise it could stop at the "already defined" message, as the row for x
// does on purpose.
TEST_F(Variables, Failures) {
    declareClass("Node");
    global->addVariable(Variable::USER_CLASS, classID("Node"), "obj");
    externVariable("EV", false, 1);
    // The message shows how far a statement got. In "x == 1;" the first '=' is taken as
    // assignment, so the expression parser receives "= 1" and rejects its '='. In "x + 1;" no
    // assignment matches and parse_variable quotes the whole rest, "+ 1". An indexed array fails
    // in its own parser, while a bare "a + 2;" is refused by the statement loop.
    expectFailures({
        {"int;", "Parser::readName(): bad name \";\"\n"},
        // The blank stays: two names are no one name.
        {"int a1 b1;", "Interpreter::parse_variable_constructor(): unknown token 'b' after \"a1\"\n"},
        {"int a2[2] b2;", "Interpreter::parse_variable_constructor(): unknown token 'b' after \"a2\"\n"},
        // Array literals take parentheses; braces are no array expression.
        {"int s[] = {1, 2};", "Interpreter::parse_expression_array(): unknown token '{' in \"{1, 2}\" expression\n"},
        {"int x = 1;", "NameSpace::addVariable(): name \"x\" is already defined\n"},
        {"int q = ;", "Interpreter::parse_expression(): can't parse \"\" expression\n"},
        {"x == 1;", "Interpreter::parse_expression(): unknown token '=' in \"= 1\" expression\n"},
        {"x + 1;", "Interpreter::parse_variable(): unknown operation \"+ 1\" for variable\n"},
        {"x;", "Interpreter::parse_variable(): unknown operation \"\" for variable\n"},
        {"x++ 1;", "Parser::expectSymbol(): bad '1' symbol expecting end of string\n"},
        {"v.q = 1;", "Interpreter::get_swizzle(): unknown component \"q\"\n"},
        {"a[1] + 2;", "Interpreter::parse_user_array_variable(): unknown operation \"+ 2\" for array variable\n"},
        {"a + 2;", "Interpreter::parse(): unknown operation '+'\n"},
        {"a.nothing(1);", "UserArray::getFunction(): can't find \"nothing\" function with 1 arguments\n"},
        {"a.size()", "Parser::expectSymbol(): end of string expecting ';'\n"},
        {"EV = 1;", "Interpreter::parse(): extern variables is readonly\n"},
        // Members of objects are looked up in their class.
        {"obj.value = 1;", "Interpreter::parse_user_class(): unknown \"Node\" class member \"value\"\n"},
    });
}

}  // namespace
}  // namespace StatementTest
