// The statement loop: blocks and empty statements, the keyword rows, labels,
// pending attributes and the virtual flag, access labels, the failure table
// with the source line of every failure, and the nesting bound.
#include <string>

#include "tests/script/compiler/StatementTestSupport.h"

namespace StatementTest {
namespace {

class Loop : public StatementFixture {
protected:
    Loop() {
        for (const char *name : {"x", "y"}) variable(name);
        array("list");
        externFunction("f2", 2);
        externVariable("EV", false, 1);
        interpreter.addExternLibrary("log");
        externFunction("log.message", 1);
    }
    std::string repeat(const char *piece, int count) {
        std::string text;
        for (int i = 0; i < count; i++) text += piece;
        return text;
    }
};

TEST_F(Loop, KeywordRows) {
    expectGoldens({
        // Extra ';' are empty statements; each block has its own scope.
        {"x = 1;;;", "\tpushconst int: 1\n\tpopvar x\n"},
        {"{ int a; } { int a; a = 1; } ;", "\tpushconst int: 1\n\tpopvar a\n"},
        {"delete x;", "\tpushvar x\n\tcallcd\n"},
        {"new(\"C\", 1);", "\tpushconst int: 1\n\tpushconst string: \"C\"\n\tcallccd scope:, 1\n\tpop\n"},
        {"call(x, 1);", "\tpushconst int: 1\n\tpushvar x\n\tcallfd scope:, 1\n\tpop\n"},
        {"thread(x, list);", "\tpusharrayid list\n\tpushvar x\n\tcallft scope:, array\n\tpop\n"},
        // An empty return or wait pushes int 0.
        {"return;", "\tpushconst int: 0\n\tret\n"},
        {"return x + 1;", "\tpushvar x\n\taddc int: 1\n\tret\n"},
        {"breakpoint;", "\tbreakpoint scope:\n"},
        {"enum { A, B = 5 }; x = B;", "\tpushconst int: 5\n\tpopvar x\n"},
        {"namespace ns { } using ns;", ""},
        // A registered library joins its functions' names.
        {"log.message(\"x\");", "\tpushconst string: \"x\"\n\tcallefp log.message\n"},
        {"f2(1, 2); ::f2(x, y);",
         "\tpushconst int: 2\n\tpushconst int: 1\n\tcallefp f2\n\tpushvar y\n\tpushvar x\n\tcallefp f2\n"},
    });
}

TEST_F(Loop, Wait) {
    // wait leaves the machine with its value; the machine decides what stays.
    EXPECT_EQ(compileText("wait;", nullptr, false), "\tpushconst int: 0\n\twait\n");
    EXPECT_EQ(compileText("wait x;", nullptr, false), "\tpushvar x\n\twait\n");
}

// The rows are tried in order: a label before a variable of the same name,
// a variable before an array of an outer scope, a script function before an
// extern function of the same name.
TEST_F(Loop, DispatchOrder) {
    NameSpace *inner = childScope();
    inner->addVariable(Variable::INT, -1, "list");
    EXPECT_EQ(compileText("list = 2;", inner), "\tpushconst int: 2\n\tpopvar list\n");
    EXPECT_EQ(compileText("void f2(int a) { } f2(1);", inner),
              "\tjmp L0\n\tpopvar a\n\tret0\nL0:\n\tpushconst int: 1\n\tcallf f2\n\tpop\n");
    const int begin = interpreter.code.size();
    EXPECT_EQ(compileText("x: x = 1;"), "\tpushconst int: 1\n\tpopvar x\n");
    EXPECT_EQ(interpreter.labels.find(String("x"))->value, begin);
}

TEST_F(Loop, LabelsAttributesAndAccess) {
    const int begin = interpreter.code.size();
    compileText("x = 1; again: x++; goto again;", nullptr, false);
    EXPECT_EQ(interpreter.labels.find(String("again"))->value, begin + 4);
    EXPECT_EQ(std::string(interpreter.gotoFixups.find(begin + 7)->value.get()), "again");

    // Attributes are taken by declarations, functions and namespace blocks.
    compileText("[first] int a1; [second] void f() { } [first] namespace ns { [inner] int a2; }");
    EXPECT_EQ(global->variables[NameSpace::indexOf(global->getVariableID("a1"))].attribute, 0);
    EXPECT_EQ(functionNamed("f", 0).attribute, 1);
    NameSpace *ns = global->findNameSpace("ns");
    EXPECT_EQ(ns->attribute, 0);
    EXPECT_EQ(std::string(ns->getAttributeName(0)), "first");
    EXPECT_EQ(ns->variables[NameSpace::indexOf(ns->getVariableID("a2"))].attribute, 1);

    // Access labels set the flag of the scope they stand in; members before
    // the first label are public.
    NameSpace *node = declareClass("Node");
    compileText("int p1; private: int p2; public: int p3; private: void p4() { }", node);
    auto flag = [&](const char *name) { return node->variables[NameSpace::indexOf(node->getVariableID(name))].privateFlag; };
    EXPECT_EQ(flag("p1"), 0);
    EXPECT_EQ(flag("p2"), 1);
    EXPECT_EQ(flag("p3"), 0);
    EXPECT_EQ(functionNamed("p4", 0, node).privateFlag, 1);

    expectFailures({
        {"[attr] x = 1;", "Interpreter::parse(): unknown attribute [attr]\n"},
        {"[attr] if (x) y = 1;", "Interpreter::parse(): unknown attribute [attr]\n"},
        {"x = 1; [attr]", "Interpreter::parse(): unknown attribute [attr]\n"},
        {"virtual x = 1;", "Interpreter::parse(): can't apply \"virtual\" statement\n"},
        {"again: y = 1;", "Interpreter::parse(): label \"again\" is already defined\n"},
        {"public:", "Interpreter::parse_prototype(): can't apply \"public:\" statement\n"},
    });
}

TEST_F(Loop, FailureTable) {
    expectFailures({
        {"}", "Interpreter::parse(): some errors with count of '{' and '}' symbols\n"},
        {"{ x = 1;", "Interpreter::parse(): some errors with count of '{' and '}' symbols\n"},
        {"{ x = 1; }}", "Interpreter::parse(): some errors with count of '{' and '}' symbols\n"},
        {"whlie (x) x++;", "Interpreter::parse(): unknown token \"whlie\"\n"},
        {"else x = 1;", "Interpreter::parse(): unknown token \"else\"\n"},
        {"switch (x) { default : }", "Interpreter::parse(): unknown token \"default\"\n"},
        {"class Twice { }; class Twice { };", "Interpreter::parse_user_class_prototype(): user class \"Twice\" is already defined\n"},
        {"++x;", "Parser::readName(): bad name \"++x;\"\n"},
        {"(x);", "Parser::readName(): bad name \"(x);\"\n"},
        {"EV = 2;", "Interpreter::parse(): extern variables is readonly\n"},
        {"int(x).y;", "Interpreter::parse(): unknown token 'int'\n"},
        {"int operator=(int a) { }", "Interpreter::parse(): unknown token '='\n"},
        {"int operator!(int a) { }", "Interpreter::parse(): unknown token '!'\n"},
        {"int operator^(int a) { }", "Interpreter::parse_variable_constructor(): unknown token '^' after \"operator\"\n"},
        {"f2(1, 2)", "Parser::expectSymbol(): end of string expecting ';'\n"},
        {"enum { C }", "Parser::expectSymbol(): end of string expecting ';'\n"},
        {"breakpoint", "Parser::expectSymbol(): end of string expecting ';'\n"},
        {"call x;", "Parser::expectSymbol(): bad 'x' symbol expecting '('\n"},
    });
}

// Every failure leaves the compile position on the line of the statement
// (or, inside a body, of the body's statement).
TEST_F(Loop, FailureLines) {
    const Failure cases[] = {
        {"int a;\nint b;\n  x = ;\n", "3: Interpreter::parse_expression(): can't parse \" \" expression\n"},
        {"void f() {\n  int a;\n  a = ;\n}\n", "3: Interpreter::parse_expression(): can't parse \" \" expression\n"},
        {"if (1) {\n\n  nothing = 1;\n}\n", "3: Interpreter::parse(): unknown token \"nothing\"\n"},
        {"while (x)\n{\n  y++;\n  brake;\n}\n", "4: Interpreter::parse(): unknown token \"brake\"\n"},
        {"int q;\nfor (;; q++,\n z++)\n q = 1;\n", "2: Interpreter::parse(): unknown token \"z\"\n"},
        {"if (x)\n y = 1;\nelse\n y = nothing;\n", "4: Interpreter::parse_expression(): unknown token \"nothing\" in "
                                                     "\" nothing\" expression\n"},
        {"if (x) y = 1;\nelse if (y)\n  y = 2;\nelse if (y) {\n  qq;\n}\n",
         "5: Interpreter::parse(): unknown token \"qq\"\n"},
        {"namespace n {\n int a;\n a = ;\n}\n", "3: Interpreter::parse_expression(): can't parse \" \" expression\n"},
        {"switch (x) {\n case 1:\n   y = 1;\n case 1 << 4:\n}\n",
         "4: Parser::expectSymbol(): bad '<' symbol expecting ':'\n"},
        {"do {\n x++;\n} while (x)\n", "3: Parser::expectSymbol(): end of string expecting ';'\n"},
    };
    for (const Failure &c : cases) EXPECT_EQ(failureAt(c.text), c.message) << c.text;
}

// Deep nesting fails with a message instead of exhausting the native
// stack; long else-if chains compile arm by arm.
TEST_F(Loop, NestingBound) {
    const char *deep = "Interpreter::parse(): statements are nested too deeply\n";
    EXPECT_EQ(failure((repeat("{", 5000) + repeat("}", 5000)).c_str()), deep);
    EXPECT_EQ(failure((repeat("if (x) ", 3000) + "y = 1;").c_str()), deep);
    EXPECT_EQ(failure((repeat("while (x) ", 3000) + "y = 1;").c_str()), deep);
    EXPECT_EQ(failure((repeat("namespace a { ", 2000) + repeat("}", 2000)).c_str()),
              "Interpreter::parse_prototype(): statements are nested too deeply\n");
    // Within the bound nesting compiles.
    compileText((repeat("{", 100) + "x++;" + repeat("}", 100)).c_str());
    compileText((repeat("if (x) ", 100) + "y = 1;").c_str());

    std::string chain = "if (x == 0) y = 0;";
    for (int i = 1; i < 5000; i++) chain += " else if (x == " + std::to_string(i) + ") y = " + std::to_string(i) + ";";
    chain += " else y = -1;";
    const std::string listing = compileText(chain.c_str());
    const std::string tail = "\tjmp L5000\nL4999:\n\tpushconst int: 1\n\tneg\n\tpopvar y\nL5000:\n";
    ASSERT_GT(listing.size(), tail.size());
    EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
}

}  // namespace
}  // namespace StatementTest
