// Branches and loops as golden listings: if / else chains, while, do, for,
// forloop in both forms, foreach and foreachkey over every array form,
// switch with its case map, break / continue patching and goto.
#include "tests/script/compiler/StatementTestSupport.h"

namespace StatementTest {
namespace {

class Control : public StatementFixture {
protected:
    Control() {
        for (const char *name : {"x", "y", "n", "elsewhere", "iffy"}) variable(name);
        externFunction("f2", 2);
        variable("s", nullptr, Variable::STRING);
        array("list");
    }
};

TEST_F(Control, Branches) {
    expectGoldens({
        {"if (x) y = 1;", "\tpushvar x\n\tjz L0\n\tpushconst int: 1\n\tpopvar y\nL0:\n"},
        {"if (x) y = 1; else y = 2;",
         "\tpushvar x\n\tjz L0\n\tpushconst int: 1\n\tpopvar y\n\tjmp L1\nL0:\n\tpushconst int: 2\n\tpopvar y\nL1:\n"},
        // An else-if chain: every arm's exit jumps to the one end.
        {"if (x) y = 1; else if (n) y = 2; else y = 3;",
         "\tpushvar x\n\tjz L0\n\tpushconst int: 1\n\tpopvar y\n\tjmp L2\nL0:\n\tpushvar n\n\tjz L1\n"
         "\tpushconst int: 2\n\tpopvar y\n\tjmp L2\nL1:\n\tpushconst int: 3\n\tpopvar y\nL2:\n"},
        {"if (x) { y = 1; } else { if (n) y = 2; }",
         "\tpushvar x\n\tjz L0\n\tpushconst int: 1\n\tpopvar y\n\tjmp L1\nL0:\n\tpushvar n\n\tjz L1\n"
         "\tpushconst int: 2\n\tpopvar y\nL1:\n"},
        // "else" only as a whole word: elsewhere is the next statement, not the else branch.
        {"if (x) y = 1; elsewhere = 2;",
         "\tpushvar x\n\tjz L0\n\tpushconst int: 1\n\tpopvar y\nL0:\n\tpushconst int: 2\n\tpopvar elsewhere\n"},
        // "if" after else only as a whole word too.
        {"if (x) y = 1; else iffy = 3;",
         "\tpushvar x\n\tjz L0\n\tpushconst int: 1\n\tpopvar y\n\tjmp L1\nL0:\n\tpushconst int: 3\n\tpopvar iffy\nL1:\n"},
    });
}

TEST_F(Control, Loops) {
    expectGoldens({
        {"while (x < 3) x++;", "L0:\n\tpushvar x\n\tltc int: 3\n\tjz L1\n\tincvar x\n\tjmp L0\nL1:\n"},
        // do: the back jump goes to the body's first word, continue to the condition.
        {"do { if (x) continue; x++; } while (x < 10);",
         "L0:\n\tpushvar x\n\tjz L1\n\tjmp L2\nL1:\n\tincvar x\nL2:\n\tpushvar x\n\tltc int: 10\n\tjnz L0\n"},
        // An empty condition pushes int 1.
        {"for (;;) x++;", "L0:\n\tpushconst int: 1\n\tjz L1\n\tincvar x\n\tjmp L0\nL1:\n"},
        // Steps split at top-level commas and compile after the body; continue goes to them.
        {"for (int i = 0; i < 3; i++, y += f2(1, 2)) { if (x) continue; }",
         "\tpushconst int: 0\n\tpopvar i\nL0:\n\tpushvar i\n\tltc int: 3\n\tjz L2\n\tpushvar x\n\tjz L1\n"
         "\tjmp L1\nL1:\n\tincvar i\n\tpushvar y\n\tpushconst int: 2\n\tpushconst int: 1\n\tcallef f2\n"
         "\tadd\n\tpopvar y\n\tjmp L0\nL2:\n"},
        // An init that declares nothing is split at its commas like the steps.
        {"for (x = 0, y = 1; x < 3; x++, y++) n += y;",
         "\tpushconst int: 0\n\tpopvar x\n\tpushconst int: 1\n\tpopvar y\nL0:\n\tpushvar x\n\tltc int: 3\n"
         "\tjz L1\n\tpushvar n\n\tpushvar y\n\tadd\n\tpopvar n\n\tincvar x\n\tincvar y\n\tjmp L0\nL1:\n"},
        {"for (int i = 0, j = i; i < j; i++) ;",
         "\tpushconst int: 0\n\tpopvar i\n\tpushvar i\n\tpopvar j\nL0:\n\tpushvar i\n\tltv j\n\tjz L1\n"
         "\tincvar i\n\tjmp L0\nL1:\n"},
        {"forloop (x = 0, y = 2; 3; ) n++;",
         "\tpushconst int: 0\n\tpopvar x\n\tpushconst int: 2\n\tpopvar y\n\tnop\n\tnop\n\tjgevc x, int: 3, L1\n"
         "L0:\n\tincvar n\n\tforloopc x, int: 3, 1, L0\nL1:\n"},
        // forloop, constant form: the limit's push becomes two nops.
        {"forloop (int i = 0; 10; 2) y += i;",
         "\tpushconst int: 0\n\tpopvar i\n\tnop\n\tnop\n\tpushconst int: 2\n\tpopvar $1\n"
         "\tjgevc i, int: 10, L1\nL0:\n\tpushvar y\n\tpushvar i\n\tadd\n\tpopvar y\n"
         "\tforloopc i, int: 10, $1, L0\nL1:\n"},
        // Variable form: any limit but one int constant goes to a hidden variable; no step is -1.
        {"forloop (x = 0; n; ) y++;",
         "\tpushconst int: 0\n\tpopvar x\n\tpushvar n\n\tpopvar $0\n\tjgevv x, $0, L1\nL0:\n\tincvar y\n"
         "\tforloopv x, $0, 1, L0\nL1:\n"},
        {"forloop (x = 0; 10.0; ) y++;",
         "\tpushconst int: 0\n\tpopvar x\n\tpushconst double: 10\n\tpopvar $0\n\tjgevv x, $0, L1\nL0:\n"
         "\tincvar y\n\tforloopv x, $0, 1, L0\nL1:\n"},
        {"forloop (x = 0; n + 1; 1) { if (y) break; continue; }",
         "\tpushconst int: 0\n\tpopvar x\n\tpushvar n\n\taddc int: 1\n\tpopvar $0\n\tpushconst int: 1\n"
         "\tpopvar $1\n\tjgevv x, $0, L3\nL0:\n\tpushvar y\n\tjz L1\n\tjmp L3\nL1:\n\tjmp L2\nL2:\n"
         "\tforloopv x, $0, $1, L0\nL3:\n"},
    });
}

TEST_F(Control, ForEach) {
    // Arrays that are members of objects: name.member and name[...].member.
    NameSpace *node = declareClass("Node");
    node->addArray(Variable::INT, -1, "items");
    global->addVariable(Variable::USER_CLASS, classID("Node"), "one");
    global->addArray(Variable::USER_CLASS, classID("Node"), "many");
    expectGoldens({
        {"foreach (int e; list) y += e;",
         "\tforeach list, e, L1\nL0:\n\tpushvar y\n\tpushvar e\n\tadd\n\tpopvar y\n\tforeachnext list, e, L0\nL1:\n"},
        {"foreachkey (x; list; y++) n++;",
         "\tforeachkey list, x, L1\nL0:\n\tincvar n\n\tincvar y\n\tforeachkeynext list, x, L0\nL1:\n"},
        // A literal, an element and name.member go through a hidden array,
        // unbound where the loop ends.
        {"foreach (x; (7)) y++;",
         "\tpushconst int: 1\n\tnewarray $0\n\tpushconst int: 7\n\tpushconst int: 0\n\tarrayset $0\n"
         "\tpusharrayid $0\n\tpoparrayid $1\n\tforeach $1, x, L1\nL0:\n\tincvar y\n\tforeachnext $1, x, L0\nL1:\n"
         "\tpushconst int: -1\n\tpoparrayid $1\n"},
        {"foreach (x; many[y].items) n++;",
         "\tpushvar y\n\tarrayget many\n\tenterobject Node\n\tpusharrayid items\n\tleaveobjectkeep Node\n"
         "\tpoparrayid $0\n\tforeach $0, x, L1\nL0:\n\tincvar n\n\tforeachnext $0, x, L0\nL1:\n"
         "\tpushconst int: -1\n\tpoparrayid $0\n"},
        {"foreach (x; one.items) y++;",
         "\tpushvar one\n\tenterobject Node\n\tpusharrayid items\n\tleaveobjectkeep Node\n\tpoparrayid $0\n"
         "\tforeach $0, x, L1\nL0:\n\tincvar y\n\tforeachnext $0, x, L0\nL1:\n"
         "\tpushconst int: -1\n\tpoparrayid $0\n"},
        // continue goes to the steps, break past the next step.
        {"foreach (x; list; n++) { if (y) continue; break; }",
         "\tforeach list, x, L3\nL0:\n\tpushvar y\n\tjz L1\n\tjmp L2\nL1:\n\tjmp L3\nL2:\n\tincvar n\n"
         "\tforeachnext list, x, L0\nL3:\n"},
    });
}

TEST_F(Control, SwitchCasesAndJumps) {
    constant("K", 7);
    externVariable("EV", false, 9);
    NameSpace *scope = childScope();
    const int begin = interpreter.code.size();
    const std::string listing = compileText(
        "switch (x) { case 1: y = 1; break; case K: case EV: case 1<<4: y = 2; case 1: default: y = 0; }", scope);
    NameSpace *cases = scope->children[0]->children[0];
    EXPECT_EQ(listing, "\tpushvar x\n\tpopvar $0\n\tswitch " + scopeNames.scope(cases->id) +
                           ", $0, L0\n\tpushconst int: 1\n\tpopvar y\n\tjmp L1\n\tpushconst int: 2\n\tpopvar y\n"
                           "L0:\n\tpushconst int: 0\n\tpopvar y\nL1:\n");
    EXPECT_EQ(scopeNames.scope(cases->id), "scope:/" + std::to_string(global->children.size() - 1) + "/0/0");
    // The case map: named constants, extern variables and constant
    // expressions; a repeated value keeps the later address.
    std::map<int, int> map;
    for (auto &node : cases->cases) map[node.key] = node.value;
    EXPECT_EQ(map, (std::map<int, int>{{1, begin + 18}, {7, begin + 14}, {9, begin + 14}, {16, begin + 14}}));
    EXPECT_EQ(cases->defaultAddress, begin + 18);
    EXPECT_EQ(cases->breaks.size(), 0);
    EXPECT_EQ(cases->switchFlag, 0);

    // No default: every value goes to the end.
    scope = childScope();
    const std::string empty = compileText("switch (x) { }", scope);
    EXPECT_EQ(empty,
              "\tpushvar x\n\tpopvar $0\n\tswitch " + scopeNames.scope(scope->children[0]->children[0]->id) +
                  ", $0, L0\nL0:\n");
    // Break leaves the switch, continue goes to the loop around it.
    scope = childScope();
    const std::string nested = compileText("while (1) { switch (x) { case 2: break; case 3: continue; } }", scope);
    NameSpace *inner = scope->children[0]->children[0]->children[0]->children[0]->children[0];
    EXPECT_EQ(nested, "L0:\n\tpushconst int: 1\n\tjz L2\n\tpushvar x\n\tpopvar $0\n\tswitch " +
                          scopeNames.scope(inner->id) + ", $0, L1\n\tjmp L1\n\tjmp L0\nL1:\n\tjmp L0\nL2:\n");
}

TEST_F(Control, Goto) {
    // Static gotos wait in the goto table with operand 0; labels take the
    // address of the next word, anywhere in the program.
    const int begin = interpreter.code.size();
    EXPECT_EQ(compileText("goto done; x = 1; done: y = 2; void f() { inner: goto done; }", nullptr, false),
              "\tjmp @0\n\tpushconst int: 1\n\tpopvar x\n\tpushconst int: 2\n\tpopvar y\n\tjmp L0\n"
              "\tjmp @0\n\tret0\nL0:\n");
    ASSERT_EQ(interpreter.gotoFixups.size(), 2);
    EXPECT_EQ(std::string(interpreter.gotoFixups.find(begin + 1)->value.get()), "done");
    EXPECT_EQ(std::string(interpreter.gotoFixups.find(begin + 13)->value.get()), "done");
    EXPECT_EQ(interpreter.labels.find(String("done"))->value, begin + 6);
    EXPECT_EQ(interpreter.labels.find(String("inner"))->value, begin + 12);
    // A name that is a variable, anything after the name, or a first
    // character that is no ASCII letter ('_' included) jumps by value.
    expectGoldens({
        {"goto s;", "\tpushvar s\n\tgotod\n"},
        {"goto \"done\";", "\tpushconst string: \"done\"\n\tgotod\n"},
        {"goto s + \"x\";", "\tpushvar s\n\taddc string: \"x\"\n\tgotod\n"},
    });
    EXPECT_EQ(failure("goto _end;"), "Interpreter::parse_expression(): unknown token \"_end\" in \"_end\" expression\n");
    EXPECT_EQ(interpreter.gotoFixups.size(), 2);
    EXPECT_EQ(failure("done: x = 1;"), "Interpreter::parse(): label \"done\" is already defined\n");
}

TEST_F(Control, PatchListsAreEmptied) {
    NameSpace *scope = childScope();
    compileText("while (x) { for (;;) { break; continue; } do { break; } while (0); foreach (y; list) continue; }",
                scope);
    Vector<NameSpace *> all;
    scope->getChildren(all);
    EXPECT_GT(all.size(), 8);
    for (NameSpace *each : all) {
        EXPECT_EQ(each->breaks.size(), 0);
        EXPECT_EQ(each->continues.size(), 0);
        EXPECT_EQ(each->loopFlag, 0);
        EXPECT_EQ(each->switchFlag, 0);
    }
}

TEST_F(Control, Failures) {
    expectFailures({
        {"break;", "Interpreter::parse(): break statement not within loop or switch\n"},
        {"continue;", "Interpreter::parse(): continue statement not within loop\n"},
        {"switch (x) { case 1: continue; }", "Interpreter::parse(): continue statement not within loop\n"},
        {"case 1: x = 1;", "Interpreter::parse_case(): case statement not within switch\n"},
        {"default: x = 1;", "Interpreter::parse(): default statement not within switch\n"},
        {"switch (x) { case 1 << 4: }", "Parser::expectSymbol(): bad '<' symbol expecting ':'\n"},
        {"switch (x) x = 1;", "Parser::expectSymbol(): bad 'x' symbol expecting '{'\n"},
        {"while x < 1) x++;", "Parser::expectSymbol(): bad 'x' symbol expecting '('\n"},
        {"if (x y = 1;", "Parser::expectSymbol(): end of string expecting ')'\n"},
        {"do x++; until (x);", "Parser::expectName(): expecting \"while\" but have \"until\" name\n"},
        {"do x++; while (x)", "Parser::expectSymbol(): end of string expecting ';'\n"},
        {"foreach (x; 5) y++;", "Parser::readName(): bad name \"5\"\n"},
        {"foreach (x; y) n++;", "Parser::expectSymbol(): end of string expecting '.'\n"},
        {"foreach (x; nothing) y++;", "Interpreter::parse_for_each(): \"nothing\" is not a user array\n"},
        {"foreach (x y; list) n++;", "Parser::expectSymbol(): bad 'y' symbol expecting end of string\n"},
        {"foreach (int; list) n++;", "Parser::readName(): bad name \"\"\n"},
        {"forloop (; 10; ) x++;", "NameSpace::getVariableID(): can't find \"\" variable\n"},
        {"forloop (q = 0; 10; ) x++;", "Interpreter::parse(): unknown token \"q\"\n"},
        {"for (x = 0; x < 3; x++) ) y++;", "Parser::readArea(): some errors with count of '(' and ')' symbols\n"},
        {"for (;; x++, ) y++;", ""},
        {"else x = 1;", "Interpreter::parse(): unknown token \"else\"\n"},
        {"if (x) y = 1; else y = 2; else y = 3;", "Interpreter::parse(): unknown token \"else\"\n"},
    });
}

}  // namespace
}  // namespace StatementTest
