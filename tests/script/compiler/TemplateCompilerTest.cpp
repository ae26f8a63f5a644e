// Templates: the recorded text with and without outer braces, parameter
// names, instantiation by statements and by the pre-pass (declarations used
// above the instantiation), pasted names, duplicates by name and count,
// wrong counts, empty parameter lists and self-instantiation.
#include "tests/script/compiler/ClassTestSupport.h"

namespace ClassTest {
namespace {

class Templates : public ClassFixture {
protected:
    NameSpace::TemplateEntry &templateNamed(const char *name, int count) {
        const int id = global->getTemplateID(name, count);
        return interpreter.nameSpaces[NameSpace::scopeOf(id)]->templates[NameSpace::indexOf(id)];
    }
};

TEST_F(Templates, RecordedTexts) {
    compileText("template Stack<T> { class Stack_##T { T items[]; }; }"
                "template Max<T> T max_##T(T a, T b) { return a > b ? a : b; }"
                "template Pair<A, B> { class Pair_##A##_##B { A first; B second; }; }"
                "template Pair<A> { int A; }");
    struct Case {
        const char *name;
        int count;
        const char *body;
        std::vector<std::string> parameters;
    };
    for (const Case &c : std::vector<Case>{
             {"Stack", 1, " class Stack_##T { T items[]; }; ", {"T"}},
             {"Max", 1, "T max_##T(T a, T b) { return a > b ? a : b; }", {"T"}},
             {"Pair", 2, " class Pair_##A##_##B { A first; B second; }; ", {"A", "B"}},
             {"Pair", 1, " int A; ", {"A"}},
         }) {
        NameSpace::TemplateEntry &entry = templateNamed(c.name, c.count);
        EXPECT_STREQ(entry.body.get(), c.body) << c.name;
        ASSERT_EQ(entry.arguments.size(), static_cast<int>(c.parameters.size())) << c.name;
        for (int i = 0; i < entry.arguments.size(); i++) EXPECT_EQ(entry.arguments[i].get(), c.parameters[i]) << c.name;
    }
}

TEST_F(Templates, Instantiation) {
    // Statements instantiate in their own scope; the pre-pass declares
    // functions of instantiations below their use.
    EXPECT_EQ(compileText("template Block<X> { int X = 4; } Block<counter>;"),
              "\tpushconst int: 4\n\tpopvar counter\n");
    EXPECT_TRUE(global->isVariable("counter"));
    EXPECT_EQ(compileText("int r = max_int(3, 9); template Max<T> T max_##T(T a, T b) { return a > b ? a : b; } Max<int>;"),
              "\tpushconst int: 9\n\tpushconst int: 3\n\tcallf max_int\n\tpopvar r\n\tjmp L2\n\tpopvar a\n\tpopvar b\n"
              "\tpushvar a\n\tgtv b\n\tjz L0\n\tpushvar a\n\tjmp L1\nL0:\n\tpushvar b\nL1:\n\tret\n\tret0\nL2:\n");
    compileText("template Pair<A, B> { class Pair_##A##_##B { A first; B second; }; } Pair<int, float>;");
    EXPECT_TRUE(global->isClass("Pair_int_float"));
    // Blocks record their templates again when they compile.
    EXPECT_EQ(failure("namespace inner { template Twice<T> { T twice_##T; } Twice<int>; }"), "");
    EXPECT_EQ(failure("class Holder { template Field<T> { T field_##T; } Field<int>; };"), "");
}

TEST_F(Templates, Failures) {
    compileText("template One<X> { int X = 1; }");
    expectFailures({
        {"template One<Y> { }", "Interpreter::parse_user_class_prototype(): template \"One\" is already defined\n"},
        {"One<a, b>;", "NameSpace::getTemplateID(): can't find \"One\" template with 2 arguments\n"},
        {"template Empty<> { int x; }", "Parser::readName(): bad name \"\"\n"},
        {"template Bad<A,> { }", "Parser::readName(): bad name \"\"\n"},
        // Without outer braces the class text lacks its ';'.
        {"template Open<A> class Open_##A { A first; } Open<int>;", "Parser::expectSymbol(): end of string expecting ';'\n"},
        {"template Loop<X> { Loop<X>; } Loop<int>;",
         "Interpreter::parse_template_prototype(): template \"Loop\" is nested too deeply\n"},
        {"template Ping<X> { Pong<X>; } template Pong<X> { Ping<X>; } Ping<int>;",
         "Interpreter::parse_template_prototype(): template \"Ping\" is nested too deeply\n"},
        {"template NoBody<T> int f_##T();", "Parser::expectSymbol(): end of string expecting '{'\n"},
    });
    // Within the depth limit the work still has to stay bounded: an argument
    // used twice doubles the text at each level, and a body instantiating
    // the next template twice doubles the instances (one name, arities 1..12).
    EXPECT_EQ(failure("template Grow<X> { Grow<X X>; } Grow<int>;"),
              "Interpreter::parse_template_prototype(): template \"Grow\" is too large\n");
    std::string fork;
    for (int arity = 1; arity <= 12; arity++) {
        std::string params = "A1", next = "A1, A1";
        for (int i = 2; i <= arity; i++) params += ", A" + std::to_string(i), next += ", A" + std::to_string(i);
        fork += "template Fork<" + params + "> { " + (arity < 12 ? "Fork<" + next + ">; Fork<" + next + ">; " : "") + "} ";
    }
    fork += "Fork<int>;";
    EXPECT_EQ(failure(fork.c_str()), "Interpreter::parse_template_prototype(): template \"Fork\" makes too many instances\n");
    EXPECT_EQ(interpreter.templateDepth, 0);
    // Different parameter counts live side by side.
    EXPECT_EQ(failure("template Two<A> { } template Two<A, B> { }"), "");
    EXPECT_EQ(interpreter.templateDepth, 0);
}

}  // namespace
}  // namespace ClassTest
