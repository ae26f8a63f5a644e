// Array expressions (names, object members, vector and map literals) and the
// argument lists of native calls checked against their default texts.
#include <string>
#include "tests/script/compiler/ExpressionTestSupport.h"

namespace ExpressionTest {
namespace {

// Compiles array expressions and native call arguments, then compares the instruction listing or
// the thrown message with an exact expected text. The Arrays fixture declares the names that the
// texts use, and CallArguments adds native functions on top of them, because an argument may
// itself be an array expression. Array literals create unnamed arrays in the global scope, so a
// test has to name the next one before compiling if its listing is to be readable.
struct Golden {
    const char *text;
    std::string listing;
};

class Arrays : public ExpressionFixture {
protected:
    Arrays() {
        for (const char *name : {"a", "b", "i", "k", "n", "x"}) variable(name);
        array("arr");
        NameSpace *body = declareClass("Foo");
        array("list", body);
        const int foo = classID("Foo");
        variable("obj", nullptr, Variable::USER_CLASS);
        // Turns the value just added for obj into an instance of Foo, so this has to follow
        // variable("obj") directly: it addresses the last slot.
        global->values[global->values.size() - 1].setUserClass(foo, -1, 0);
        array("objs", nullptr, Variable::USER_CLASS, foo);
        // Gives the literals a qualified constant, A::B = 4, to tell "::" from the ':' after a
        // key.
        NameSpace *scope = new NameSpace(global, "A");
        Variable four;
        four.setInt(4);
        scope->addConstant("B", four);
    }
    // Registers "h" under the id that the next global array will get. With two arrays present the
    // next index is 2, so the name must be set before the literal is compiled, and again for each
    // further literal.
    void nameHiddenArray() { names.arrays[NameSpace::makeID(global->arrays.size(), global->id)] = "h"; }
    std::string arrayExpression(const char *text) {
        nameHiddenArray();
        return listing([&] { interpreter.parse_expression_array(text, global); });
    }
    std::string arrayError(const char *text) {
        // No hidden name is set here, since only the message is compared and no listing is made.
        return thrown([&] { interpreter.parse_expression_array(text, global); });
    }
};

TEST_F(Arrays, NamesAndMembers) {
    // For a member, the object is pushed and entered first, so that the array id is pushed inside
    // its class. With objs[i + 1] the index is computed first and arrayget then supplies the
    // object to enter.
    const Golden goldens[] = {
        {"arr", "\tpusharrayid arr\n"},
        {" arr ", "\tpusharrayid arr\n"},
        {"obj.list", "\tpushvar obj\n\tenterobject Foo\n\tpusharrayid list\n\tleaveobjectkeep Foo\n"},
        {"objs[i + 1].list",
         "\tpushvar i\n\taddc int: 1\n\tarrayget objs\n\tenterobject Foo\n\tpusharrayid list\n\tleaveobjectkeep Foo\n"},
    };
    for (const Golden &golden : goldens) EXPECT_EQ(arrayExpression(golden.text), golden.listing) << golden.text;
}

TEST_F(Arrays, Literals) {
    // A vector pushes its item count for newarray, then stores each value under its position: (1,
    // 2, 3) pushes 3, then the pairs 1 and 0, 2 and 1, 3 and 2. A map pushes -1 in place of a
    // count. Both end by pushing the array id, which is the value of the expression. A trailing
    // comma adds no item, so (1, 2,) still has the count 2.
    const Golden goldens[] = {
        {"(1, 2, 3)",
         "\tpushconst int: 3\n\tnewarray h\n\tpushconst int: 1\n\tpushconst int: 0\n\tarrayset h\n"
         "\tpushconst int: 2\n\tpushconst int: 1\n\tarrayset h\n\tpushconst int: 3\n\tpushconst int: 2\n"
         "\tarrayset h\n\tpusharrayid h\n"},
        // Values before their keys: the store takes the key from the top.
        {"(\"a\": 1, \"b\": x + 1)",
         "\tpushconst int: -1\n\tnewarray h\n\tpushconst int: 1\n\tpushconst string: \"a\"\n\tarrayset h\n"
         "\tpushvar x\n\taddc int: 1\n\tpushconst string: \"b\"\n\tarrayset h\n\tpusharrayid h\n"},
        {"()", "\tpushconst int: 0\n\tnewarray h\n\tpusharrayid h\n"},
        {"(1, 2,)",
         "\tpushconst int: 2\n\tnewarray h\n\tpushconst int: 1\n\tpushconst int: 0\n\tarrayset h\n"
         "\tpushconst int: 2\n\tpushconst int: 1\n\tarrayset h\n\tpusharrayid h\n"},
        // The list ends at the first empty item.
        {"(7, , 3)", "\tpushconst int: 1\n\tnewarray h\n\tpushconst int: 7\n\tpushconst int: 0\n\tarrayset h\n"
                     "\tpusharrayid h\n"},
        // "::" is no key separator.
        {"(A::B, 2)",
         "\tpushconst int: 2\n\tnewarray h\n\tpushconst int: 4\n\tpushconst int: 0\n\tarrayset h\n"
         "\tpushconst int: 2\n\tpushconst int: 1\n\tarrayset h\n\tpusharrayid h\n"},
    };
    for (const Golden &golden : goldens) EXPECT_EQ(arrayExpression(golden.text), golden.listing) << golden.text;
    // Every literal has a hidden slot of its own.
    const int slots = global->arrays.size();
    arrayExpression("(1)");
    arrayExpression("(1)");
    // The same text compiled twice adds two arrays, so equal literals are not merged.
    EXPECT_EQ(global->arrays.size(), slots + 2);
}

TEST_F(Arrays, Errors) {
    struct Case {
        const char *text;
        const char *message;
    };
    // Messages quote the path without its index, so objs[0].nothing is reported as "objs.nothing".
    // If the name before the '.' is no object, only that name is reported, as for n.list. Keys are
    // quoted as written, which doubles the quotes around "b": its list began with a keyed item, so
    // each later item needs a key as well.
    const Case cases[] = {
        {"1", "Interpreter::parse_expression_array(): unknown token '1' in \"1\" expression\n"},
        {"nothing", "Interpreter::parse_expression_array(): \"nothing\" is not a user array\n"},
        {"n.list", "Interpreter::parse_expression_array(): \"n\" is not a user array\n"},
        {"obj.nothing", "Interpreter::parse_expression_array(): \"obj.nothing\" is not a user array\n"},
        {"objs[0].nothing", "Interpreter::parse_expression_array(): \"objs.nothing\" is not a user array\n"},
        {"arr[0].list", "Interpreter::parse_expression_array(): \"arr\" is not a user array\n"},
        {"(k:)", "Interpreter::parse_expression_array(): bad value for \"k\" key\n"},
        {"(\"a\": 1, \"b\")", "Interpreter::parse_expression_array(): bad value for \"\"b\"\" key\n"},
        // Only the first item decides: this is a vector whose second item is no expression.
        {"(x, k: 1)", "Interpreter::parse_expression(): unknown token \"k:\" in \"k: 1\" expression\n"},
        {"(1, 2) x", "Parser::expectSymbol(): bad 'x' symbol expecting end of string\n"},
        {"arr x", "Parser::expectSymbol(): bad 'x' symbol expecting end of string\n"},
        {"obj list", "Parser::expectSymbol(): bad 'l' symbol expecting '.'\n"},
        {"(1, 2", "Parser::expectSymbol(): end of string expecting ')'\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(arrayError(c.text), c.message) << c.text;
}

class CallArguments : public Arrays {
protected:
    CallArguments() {
        // The default text holds one entry per parameter, separated by commas and empty where the
        // caller must pass a value. ",,1e-6" therefore makes only the third argument of blend
        // optional, and "[]" marks a parameter that takes an array.
        externFunction("blend", 3, ",,1e-6");
        externFunction("take", 2, ",[]");
        // One fixed parameter, the format, followed by a variable number of values.
        externFunction("fmt", 1, ",...");
        externFunction("opt", 2, ",1");
        externFunction("arrdef", 2, ",[]");
        // These two are malformed on purpose: extra has two default entries for one parameter, and
        // anything has no fixed argument before its "...".
        externFunction("extra", 1, "1,2");
        externFunction("anything", 1, "...");
        externFunction("f0", 0);
    }
};

TEST_F(CallArguments, DefaultsArraysAndFormats) {
    // The run-time call pushes fmt's function id, the complement of its index.
    const std::string fmtId = "\tpushconst int: " + std::to_string(~interpreter.get_extern_function("fmt", 1, 0)) + "\n";
    // Arguments are compiled from last to first, which leaves the first on top of the stack; for
    // blend(a, b) the default goes in first, then b, then a. Adjacent format literals are joined
    // before their conversions are counted, and "%%" takes no value, so "%d" "%%" needs exactly
    // one. The count of callfd includes the format: fmt(x, a, b) gives 3.
    const Golden goldens[] = {
        // Missing arguments come from the default text, compiled at the call.
        {"blend(a, b)", "\tpushconst double: 1e-06\n\tpushvar b\n\tpushvar a\n\tcallef blend\n"},
        {"blend(a, b, x)", "\tpushvar x\n\tpushvar b\n\tpushvar a\n\tcallef blend\n"},
        {"opt(a)", "\tpushconst int: 1\n\tpushvar a\n\tcallef opt\n"},
        {"take(1, arr)", "\tpusharrayid arr\n\tpushconst int: 1\n\tcallef take\n"},
        {"fmt(\"%d %s\", a, b)", "\tpushvar b\n\tpushvar a\n\tpushconst string: \"%d %s\"\n\tcallef fmt\n"},
        {"fmt(\"%d\" \"%%\", a)", "\tpushvar a\n\tpushconst string: \"%d%%\"\n\tcallef fmt\n"},
        {"fmt(\"none\")", "\tpushconst string: \"none\"\n\tcallef fmt\n"},
        // A format that is no literal is not checked: the call goes by the
        // function's id with its count, so the formatter takes no more
        // values than the call pushed.
        {"fmt(x, a, b)", "\tpushvar b\n\tpushvar a\n\tpushvar x\n" + fmtId + "\tcallfd global, 3\n"},
        {"fmt(x)", "\tpushvar x\n" + fmtId + "\tcallfd global, 1\n"},
        {"f0()", "\tcallef f0\n"},
    };
    for (const Golden &golden : goldens) EXPECT_EQ(expression(golden.text), golden.listing) << golden.text;

    // The number given to listing() matches the values that the code leaves on the stack, here two
    // arguments. The default is a full expression and finds x in the scope passed in.
    EXPECT_EQ(listing([&] { interpreter.parse_args(2, "a", ",x + 1", global); }, 2),
              "\tpushvar x\n\taddc int: 1\n\tpushvar a\n");
    EXPECT_EQ(listing([&] { interpreter.parse_args(0, " ", nullptr, global); }, 0), "");
    EXPECT_EQ(listing([&] { interpreter.parse_extern_function("::f0", 56, "", global); }, 0), "\tcallefp f0\n");
    // As a statement the run-time call's result is dropped like callefp's.
    EXPECT_EQ(listing([&] { interpreter.parse_extern_function("fmt", 56, "x, a", global); }, 0),
              "\tpushvar a\n\tpushvar x\n" + fmtId + "\tcallfd global, 2\n\tpop\n");
    // The second argument below is a literal, so its hidden array needs a name. It is built before
    // the 1 is pushed, because arguments go in from the last.
    nameHiddenArray();
    EXPECT_EQ(listing([&] { interpreter.parse_args(2, "1, (x)", ",[]", global); }, 2),
              "\tpushconst int: 1\n\tnewarray h\n\tpushvar x\n\tpushconst int: 0\n\tarrayset h\n\tpusharrayid h\n"
              "\tpushconst int: 1\n");
}

TEST_F(CallArguments, Errors) {
    struct Case {
        const char *text;
        const char *message;
    };
    // A missing argument fails when its default entry is empty, as the first of opt is. f0(1)
    // already fails in the function lookup, whereas opt(1, 2, 3) gets as far as parse_args().
    // "100%%" has no conversion, so a single value is one too many.
    const Case cases[] = {
        {"opt()", "Interpreter::parse_args(): too few arguments\n"},
        {"opt(1, 2, 3)", "Interpreter::parse_args(): too many arguments for function with 2 arguments\n"},
        {"arrdef(1)", "Interpreter::parse_args(): arrays can't be used in default arguments\n"},
        {"extra()", "Interpreter::parse_args(): too many default arguments\n"},
        {"anything(1)", "Interpreter::parse_args(): bad variable-length argument\n"},
        {"fmt(\"%d %s\", a)", "Interpreter::parse_args(): too few arguments for format \"%d %s\"\n"},
        {"fmt(\"100%%\", a)", "Interpreter::parse_args(): too many arguments for format \"100%%\"\n"},
        {"take(1, x)", "Interpreter::parse_expression_array(): \"x\" is not a user array\n"},
        {"blend()", "Interpreter::parse_args(): too few arguments\n"},
        {"f0(1)", "Interpreter::get_extern_function(): can't find \"f0\" function with 1 arguments\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(error(c.text), c.message) << c.text;
    // A null default text counts as having no defaults, so the missing argument is reported.
    EXPECT_EQ(thrown([&] { interpreter.parse_args(1, "", nullptr, global); }),
              "Interpreter::parse_args(): too few arguments\n");
}

}  // namespace
}  // namespace ExpressionTest
