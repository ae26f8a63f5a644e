// Script functions: definition layout, calls with argument pushes, default
// texts and every reference copy-back form, yield, anonymous functions,
// calls inside expressions and classes, prototypes met again, and the
// messages of declarations and calls.
#include "tests/script/compiler/StatementTestSupport.h"

namespace StatementTest {
namespace {

// gtest builds a new fixture for each test, so script functions do not carry over: add takes two
// values in DefinitionsAndCalls and one in ReferenceCopyBack. Within a test, definitions stay in
// global, and later checks call them by name, so the order of the statements in a test matters.
class Functions : public StatementFixture {
protected:
    Functions() {
        // a2 serves as the default text of a parameter, which needs a variable that the caller's
        // scope can see.
        for (const char *name : {"x", "y", "a2"}) variable(name);
        array("list");
        // Node has to be declared before classID("Node") is asked for below. one and many then
        // give the tests an object held in a variable and objects held in an array.
        node = declareClass("Node");
        node->addVariable(Variable::INT, -1, "value");
        global->addVariable(Variable::USER_CLASS, classID("Node"), "one");
        global->addArray(Variable::USER_CLASS, classID("Node"), "many");
    }
    // What parse_user_function_end appends for the argument text.
    std::string copyBack(const char *function, const char *arguments) {
        // The size is taken before the call, so the listing starts at the first appended word and
        // leaves out the code of earlier snippets.
        const int begin = interpreter.code.size();
        // The argument text is used twice: its count selects the function, then the text itself is
        // compiled. The function must already exist in global with that count. No argument pushes
        // and no call are emitted here, so the result is the copy-back alone.
        interpreter.parse_user_function_end(global->getFunctionID(function, Interpreter::get_num_args(arguments)),
                                            arguments, global);
        return Disassembly::disassemble(interpreter.code.get(), interpreter.code.size(), scopeNames, begin).text;
    }
    // The initialiser runs before the constructor's body, so the pointer assigned there is the one
    // the tests see.
    NameSpace *node = nullptr;
};

// Each definition is wrapped in a jump over its body, so code running straight through does not
// fall into it. Arguments are pushed last to first because the parameters pop first to last: for
// add(1, 2) the stack receives 2 then 1, a takes 1 and b takes 2. The returned 3 is doubled to 6
// and stored in x.
TEST_F(Functions, DefinitionsAndCalls) {
    // The pop after a callf drops the result of a call that stands as a statement. It follows void
    // functions too, and it is absent where an expression or an assignment takes the value.
    expectGoldens({
        // 146 End, the parameters bound first to last, the body, 183, End.
        {"int add(int a, int b) { return a + b; } x = add(1, 2) * 2;",
         "\tjmp L0\n\tpopvar a\n\tpopvar b\n\tpushvar a\n\taddv b\n\tret\n\tret0\nL0:\n\tpushconst int: 2\n"
         "\tpushconst int: 1\n\tcallf add\n\tmulc int: 2\n\tpopvar x\n"},
        // Array parameters take array ids; arguments are pushed last to first.
        {"void h(int list2[], int z) { } h(list, 1); h((4), x);",
         "\tjmp L0\n\tpoparrayid list2\n\tpopvar z\n\tret0\nL0:\n\tpushconst int: 1\n\tpusharrayid list\n\tcallf h\n"
         "\tpop\n\tpushvar x\n\tpushconst int: 1\n\tnewarray $2\n\tpushconst int: 4\n\tpushconst int: 0\n"
         "\tarrayset $2\n\tpusharrayid $2\n\tcallf h\n\tpop\n"},
        // Default texts compile at the call in the caller's scope; an empty
        // item between commas takes its default.
        {"int f(int a, int b = a2) { return b; } f(1);",
         "\tjmp L0\n\tpopvar a\n\tpopvar b\n\tpushvar b\n\tret\n\tret0\nL0:\n\tpushvar a2\n\tpushconst int: 1\n"
         "\tcallf f\n\tpop\n"},
        {"int f3(int a, int b = 2, int c) { return c; } x = f3(1, , 3);",
         "\tjmp L0\n\tpopvar a\n\tpopvar b\n\tpopvar c\n\tpushvar c\n\tret\n\tret0\nL0:\n\tpushconst int: 3\n"
         "\tpushconst int: 2\n\tpushconst int: 1\n\tcallf f3\n\tpopvar x\n"},
        // yield: 180 f, then one 35 per parameter.
        {"void y2(int a, int b) { yield; yield a + b; }",
         "\tjmp L0\n\tpopvar a\n\tpopvar b\n\tpushconst int: 0\n\tyield y2\n\tpop\n\tpop\n\tpushvar a\n\taddv b\n"
         "\tyield y2\n\tpop\n\tpop\n\tret0\nL0:\n"},
        // A script function's result indexed or swizzled goes through a hidden variable.
        {"vec3 vecf() { return 1; } x = vecf()[1]; y = vecf().y;",
         "\tjmp L0\n\tpushconst int: 1\n\tret\n\tret0\nL0:\n\tcallf vecf\n\tpopvar $4\n\tpushconst int: 1\n"
         "\tvarelement $4\n\tpopvar x\n\tcallf vecf\n\tpopvar $5\n\tpushvarswizzle $5, .y\n\tpopvar y\n"},
        // The pre-pass declares functions before any body compiles.
        {"void main2() { later(); } void later() { }",
         "\tjmp L0\n\tcallf later\n\tpop\n\tret0\nL0:\n\tjmp L1\n\tret0\nL1:\n"},
    });
}

// A reference parameter is passed by value and written back after the call. With x at 4, g(x)
// pushes 4, r becomes 5, and pushvar r, popvar x store 5 in x. The call's own result stays beneath
// on the stack meanwhile, which is why its pop comes after the copy-back. For list[x] the index is
// compiled twice, once to read the element and again to store it, so the store uses the value x
// has after the call.
TEST_F(Functions, ReferenceCopyBack) {
    // These rows also define add and g in global, which the checks below rely on.
    expectGoldens({
        {"int add(int v) { return v; } void g(int &r) { r++; } g(x); g(list[x]); g(add(x));",
         "\tjmp L0\n\tpopvar v\n\tpushvar v\n\tret\n\tret0\nL0:\n\tjmp L1\n\tpopvar r\n\tincvar r\n\tret0\nL1:\n\tpushvar x\n\tcallf g\n\tpushvar r\n\tpopvar x\n\tpop\n"
         "\tpushvar x\n\tarrayget list\n\tcallf g\n\tpushvar r\n\tpushvar x\n\tarrayset list\n\tpop\n"
         "\tpushvar x\n\tcallf add\n\tcallf g\n\tpop\n"},
        {"void ga(int &arr2[]) { } ga(list);",
         "\tjmp L0\n\tpoparrayid arr2\n\tret0\nL0:\n\tpusharrayid list\n\tcallf ga\n\tpusharrayid arr2\n"
         "\tpoparrayid list\n\tpop\n"},
    });
    // Members of objects (their argument pushes compile with the classes).
    EXPECT_EQ(copyBack("g", "one.value"),
              "\tpushvar one\n\tenterobject Node\n\tpushvar r\n\tpopvar value\n\tleaveobject Node\n");
    // The index is pushed and the element fetched before enterobject, so the index expression is
    // evaluated outside the object's scope, while value is stored inside it.
    EXPECT_EQ(copyBack("g", "many[2].value"), "\tpushconst int: 2\n\tarrayget many\n\tenterobject Node\n"
                                              "\tpushvar r\n\tpopvar value\n\tleaveobject Node\n");
    // The result of a call has no place to be written back to, so nothing is appended.
    EXPECT_EQ(copyBack("g", "add(x)"), "");
    // These are rejected while the arguments are being pushed, before the call is emitted. A
    // reference has to begin with a name, so 5 already fails in readName, while x + 1 starts well
    // and fails on what follows the name.
    expectFailures({
        {"g(x + 1);", "Interpreter::parse_user_function_begin(): bad reference \"x + 1\"\n"},
        {"g(5);", "Parser::readName(): bad name \"5\"\n"},
        {"g(list[1] + 1);", "Interpreter::parse_user_function_begin(): bad reference \"list[1] + 1\"\n"},
        {"g(one.nothing);", "Interpreter::parse_user_function_begin(): bad reference \"one.nothing\"\n"},
        {"g(x.y);", "Interpreter::parse_user_function_begin(): bad reference \"x.y\"\n"},
        {"g(list[0].value);", "Interpreter::parse_user_function_begin(): bad reference \"list[0].value\"\n"},
    });
    // In a normal call the first step would reject such an expression, as it does x + 1 above.
    // Calling the end step directly reaches its own check.
    EXPECT_EQ(ScriptTest::thrown([&] { copyBack("g", "x * 2"); }), "Interpreter::parse_user_function_end(): bad reference \"x * 2\"\n");
}

// A call written in script looks its function up by argument count, so a surplus argument fails in
// that lookup. Fixing the id first and calling both steps directly reaches the count checks inside
// them.
TEST_F(Functions, ArgumentCounts) {
    compileText("void two(int a, int &b) { }");
    const int id = global->getFunctionID("two", 2);
    // thrown gives the message of the error, or an empty string when the step completes, as in the
    // last check of this test.
    auto begin = [&](const char *arguments) {
        return ScriptTest::thrown([&] { interpreter.parse_user_function_begin(id, arguments, global); });
    };
    auto end = [&](const char *arguments) {
        return ScriptTest::thrown([&] { interpreter.parse_user_function_end(id, arguments, global); });
    };
    EXPECT_EQ(begin("1, x, 3"), "Interpreter::parse_user_function_begin(): too many arguments\n");
    EXPECT_EQ(begin("1"), "Interpreter::parse_user_function_begin(): too few arguments\n");
    EXPECT_EQ(end("1, x, 3"), "Interpreter::parse_user_function_end(): too many arguments\n");
    // The empty first item stands for a, which has no default text, so the count is too few
    // although a comma is present.
    EXPECT_EQ(end(", x"), "Interpreter::parse_user_function_end(): too few arguments\n");
    // A trailing comma is accepted once both parameters have their arguments. With a parameter
    // still open, as in e6(1, ) of PrototypesMetAgain, the same comma leads to a too few arguments
    // error.
    EXPECT_EQ(begin("1, x,"), "");
}

TEST_F(Functions, AnonymousFunctions) {
    // This has to be computed before compiling: the current size is the index the new function
    // will take. The constant pushed for the function is this id plus one, not the id itself.
    const int id = NameSpace::makeID(global->functions.size(), global->id);
    expectGoldens({
        {"x = [](int a) { return a; };", "\tjmp L0\n\tpopvar a\n\tpushvar a\n\tret\n\tret0\nL0:\n\tpushconst int: " +
                                             std::to_string(id + 1) + "\n\tpopvar x\n"},
    });
    // The slot predicted above holds the function with its one parameter a.
    EXPECT_EQ(global->functions[NameSpace::indexOf(id)].arguments.size(), 1);
    // An anonymous function has to start its expression, so a value in front of it is an error.
    EXPECT_EQ(failure("x = 1 [](int a) { };"),
              "Interpreter::parse_expression(): error before \"[]\" in \" 1 [](int a) { }\" expression\n");
    EXPECT_EQ(failure("x = [](int a);"), "Parser::expectSymbol(): end of string expecting '{'\n");
}

// A member written as this.value compiles to the same plain popvar as the bare name. For functions
// the two spellings differ, as the next listing shows with get.
TEST_F(Functions, InsideClasses) {
    // this.f calls directly (52); an unqualified call dispatches on the
    // current object (63); constructors, destructors and pure functions.
    EXPECT_EQ(compileText("int get() { return 1; } int use() { return this.get() + get(); } "
                          "void set(int v) { this.value = v; this.get(); }",
                          node),
              "\tjmp L0\n\tpushconst int: 1\n\tret\n\tret0\nL0:\n\tjmp L1\n\tcallf get\n\tcallthisv Node, get\n"
              "\tadd\n\tret\n\tret0\nL1:\n\tjmp L2\n\tpopvar v\n\tpushvar v\n\tpopvar value\n\tcallf get\n\tpop\n"
              "\tret0\nL2:\n");
    // A pure function still gets a body: it throws a message naming the class and the function, so
    // a call that reaches it reports itself.
    EXPECT_EQ(compileText("Node(int w) { value = w; } ~Node() { } int area() = 0; virtual int vf() { return 2; }", node),
              "\tjmp L0\n\tpopvar w\n\tpushvar w\n\tpopvar value\n\tret0\nL0:\n\tjmp L1\n\tret0\nL1:\n\tjmp L2\n"
              "\tpushconst string: \"Node::area(): pure virtual function called\\n\"\n\tcallefp throw\n\tret0\nL2:\n"
              "\tjmp L3\n\tpushconst int: 2\n\tret\n\tret0\nL3:\n");
    // A constructor is stored as an ordinary function under the class name between double
    // underscores, with type void. The destructor keeps its tilde inside the same pattern.
    EXPECT_EQ(functionNamed("__Node__", 1, node).type.get(), std::string("void"));
    // A start of -1 marks a function that has no compiled body yet.
    EXPECT_NE(functionNamed("__~Node__", 0, node).start, -1);
    // Virtual marks are kept in the user class and looked up by function id. get is not marked,
    // although an unqualified call to it from a method compiles to callthisv all the same.
    EXPECT_TRUE(interpreter.get_user_class(classID("Node"))->isVirtualFunction(node->getFunctionID("vf", 0)));
    EXPECT_FALSE(interpreter.get_user_class(classID("Node"))->isVirtualFunction(node->getFunctionID("get", 0)));

    // A constructor initialiser calls the base constructor first.
    NameSpace *square = declareClass("Square", classID("Node"));
    // The parameter is bound before the base call, so the initialiser can use w. The base
    // constructor's result is popped before the body starts.
    EXPECT_EQ(compileText("Square(int w) : Node(w) { value = w; }", square),
              "\tjmp L0\n\tpopvar w\n\tpushvar w\n\tcallthisv Square, __Node__\n\tpop\n\tpushvar w\n\tpopvar value\n"
              "\tret0\nL0:\n");
    // In a derived class a function of the base is overridden, not redefined.
    compileText("int get() { return 2; }", square);
    // Square gets an entry of its own for get, so the lookup there no longer yields Node's id.
    EXPECT_NE(square->getFunctionID("get", 0), node->getFunctionID("get", 0));

    // These compile outside any class, where the abstract, virtual and this forms have nothing to
    // apply to.
    expectFailures({
        {"int area2() = 1;", "Interpreter::parse(): can't declare abstract function from this statement\n"},
        {"virtual int v2() { }", "Interpreter::parse(): can't declare virtual function from this statement\n"},
        {"virtual x = 1;", "Interpreter::parse(): can't apply \"virtual\" statement\n"},
        {"this.value = 1;", "Interpreter::parse(): can't apply \"this\" statement\n"},
    });
    EXPECT_EQ(failure("int area3() = 1;", node), "Interpreter::parse(): invalid pure specifier (only '= 0' is allowed)\n");
    EXPECT_EQ(failure("this.nothing = 1;", node), "Interpreter::parse(): unknown \"Node\" class member \"nothing\"\n");
    // Node was declared without a base, so super has no class to refer to.
    EXPECT_EQ(failure("super.value = 1;", node), "Interpreter::parse(): can't apply \"super\" statement\n");
}

TEST_F(Functions, PrototypesMetAgain) {
    // A new parameter name renames the body variable; the record gets its body.
    compileText("int p(int x); int p(int yy) { return yy; }");
    // The prototype and the definition share one record, found by name and argument count.
    NameSpace::FunctionEntry &p = functionNamed("p", 1);
    EXPECT_EQ(std::string(p.arguments[0].name.get()), "yy");
    EXPECT_NE(p.start, -1);
    EXPECT_EQ(std::string(p.type.get()), "int");
    // The renamed variable and the argument must carry the same id. Otherwise the value bound at
    // entry and the yy read in the body would be two different variables.
    EXPECT_EQ(p.space->getVariableID("yy"), p.arguments[0].id);
    // The display name of every body.
    compileText("namespace ns { void inner() { } }");
    NameSpace *ns = global->findNameSpace("ns");
    // getConstant gives an index into the interpreter's constants, not the value, hence the second
    // lookup on the next line.
    const int func = functionNamed("inner", 0, ns).space->getConstant("__FUNC__");
    EXPECT_EQ(std::string(interpreter.constants[func].getStringSafe()), "ns::inner()");

    // A definition has to agree with its prototype in return type, in reference marks and in
    // default text. Parameter names may change unless the new name is still in use: in p4,
    // renaming x to y collides with the second parameter, which is called y until its own turn
    // comes.
    expectFailures({
        {"int d1() { } int d1() { }", "Interpreter::parse_user_function_prototype(): function \"d1\" is already defined\n"},
        {"int p2(int x); float p2(int y) { return y; }",
         "Interpreter::parse_user_function_prototype(): different function type \"float\" in \"p2\" function\n"},
        {"int p3(int x); int p3(int &y) { }",
         "Interpreter::parse_user_function_prototype(): different argument prototype \"x\" in \"p3\" function\n"},
        {"int p4(int x, int y); int p4(int y, int z) { }",
         "Interpreter::parse_user_function_prototype(): bad argument name \"y\" in \"p4\" function\n"},
        {"int p5(int x = 1); int p5(int x = 2) { }",
         "Interpreter::parse_user_function_prototype(): different argument prototype \"x\" in \"p5\" function\n"},
        {"void e1(&a) { }", "Interpreter::parse_user_function_prototype(): can't read argument type in \"e1\" function\n"},
        {"void e2(int) { }", "Interpreter::parse_user_function_prototype(): can't read argument name in \"e2\" function\n"},
        {"void e3(foo a) { }",
         "Interpreter::parse_user_function_prototype(): unknown type of argument \"foo\" in \"e3\" function\n"},
        {"void e4(int a[5]) { }", "Parser::expectSymbol(): bad '5' symbol expecting ']'\n"},
        {"void e5(int a b) { }", "Parser::expectSymbol(): bad 'b' symbol expecting end of string\n"},
        {"void e6(int a, int b) { } e6(1, );", "Interpreter::parse_user_function_begin(): too few arguments\n"},
        {"void e7(int a, int b) { } e7(1, 2, 3);",
         "NameSpace::getFunctionID(): can't find \"e7\" function with 3 arguments\n"},
        {"yield 1;", "Interpreter::parse_yield_function(): can't yield from this statement\n"},
        {"int e8() { return 1; } e8().x;", "Interpreter::parse(): unknown function type \"int\"\n"},
        {"int e9() { return 1; } e9()", "Parser::expectSymbol(): end of string expecting ';'\n"},
    });
}

TEST_F(Functions, NameSpacesAndUsing) {
    // a::b is created part by part; qualified calls are direct.
    const int begin = interpreter.code.size();
    const std::string listing = compileText("namespace a::b { int f() { return 1; } } int gg() { return a::b::f(); }");
    EXPECT_EQ(listing, "\tjmp L0\n\tpushconst int: 1\n\tret\n\tret0\nL0:\n\tjmp L1\n\tcallf f\n\tret\n\tret0\nL1:\n");
    NameSpace *b = global->findNameSpace("a::b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent, global->findNameSpace("a"));
    // The jump over the body takes two words, its opcode and its target, so the body starts two
    // words after the snippet does.
    EXPECT_EQ(functionNamed("f", 0, b).start, begin + 2);

    // using searches the parent first, then the ancestors, the scope itself last.
    compileText("namespace x { int which() { return 1; } } "
                "namespace n { namespace x { int which() { return 2; } } using x; int t() { return which(); } "
                "namespace m { using x; int u() { return which(); } } }");
    // Two namespaces are called x, one in global and one in n. For n the parent is global, so its
    // using picks the outer x, whose which returns 1, even though n has an x itself. For m the
    // parent is n, so the inner x, whose which returns 2, is chosen.
    NameSpace *n = global->findNameSpace("n");
    NameSpace *m = n->findNameSpace("m");
    ASSERT_EQ(n->usings.size(), 1);
    EXPECT_EQ(n->usings[0], global->findNameSpace("x"));
    ASSERT_EQ(m->usings.size(), 1);
    EXPECT_EQ(m->usings[0], n->findNameSpace("x"));
    compileText("namespace solo { namespace only { } using only; }");
    // No ancestor of solo has a namespace called only, so the search ends in solo itself.
    EXPECT_EQ(global->findNameSpace("solo")->usings[0], global->findNameSpace("solo::only"));

    // An empty part is refused at the front, at the end and in the middle of a qualified name.
    expectFailures({
        {"namespace ::c { }", "Interpreter::parse_prototype(): bad namespace name \"::c\"\n"},
        {"namespace c:: { }", "Interpreter::parse_prototype(): bad namespace name \"c::\"\n"},
        {"namespace c::::d { }", "Interpreter::parse_prototype(): bad namespace name \"c::::d\"\n"},
        {"using nowhere;", "Interpreter::parse_prototype(): can't find \"nowhere\" namespace\n"},
        {"private: int q;", "Interpreter::parse_prototype(): can't apply \"private:\" statement\n"},
        {"namespace d x = 1;", "Parser::expectSymbol(): bad 'x' symbol expecting '{'\n"},
    });
    // A namespace block followed by ';' compiles and warns once, with file and line.
    char *text = interpreter.parser.preprocessor("namespace w {\n int q;\n};\nint after;\n", "space.ovs");
    ASSERT_NE(text, nullptr);
    interpreter.compilePosition = -1;
    const std::string warning = ScriptTest::stderrOf([&] { interpreter.parse(text, global); });
    EXPECT_EQ(warning, "space.ovs:3: redundant ';' symbol after namespace w { }\n");
    // The preprocessor returns an array the caller owns. It is released after parse has finished
    // reading it.
    delete[] text;
    // after is declared behind the redundant semicolon, so finding it shows that compilation went
    // on past the warning.
    EXPECT_TRUE(global->isVariable("after"));
}

TEST_F(Functions, PrePassDeclaresPrototypes) {
    // Constructor prototypes in a class body, typed prototypes of a later
    // class name, and nothing for declarations, operators or qualified names.
    interpreter.parse_prototype(1, "Node(int w); Node(int w, int h) { } int v; int operator+(Node a); "
                                   "int x::y(); Node make(); void later(int a[]) { }",
                                node);
    // The four are the constructors with one and two arguments, make and later.
    EXPECT_EQ(node->functions.size(), 4);
    // The two-argument constructor has a body in the text, yet its start stays -1, because the
    // pre-pass records the declaration without compiling the block.
    EXPECT_EQ(functionNamed("__Node__", 2, node).start, -1);
    EXPECT_EQ(std::string(functionNamed("make", 0, node).type.get()), "Node");
    EXPECT_EQ(functionNamed("later", 1, node).arguments[0].array, 1);
    // The one variable is value from the fixture; int v in the text adds none.
    EXPECT_EQ(node->variables.size(), 1);
    // Pass 0 declares no prototypes; both passes leave the compile position alone.
    interpreter.compilePosition = 17;
    // Pass 0 does create namespaces, so q exists afterwards although zz has not been declared.
    interpreter.parse_prototype(0, "int zz(); namespace q { int r(); }", global);
    EXPECT_FALSE(global->isFunction("zz"));
    EXPECT_NE(global->findNameSpace("q"), nullptr);
    // 17 is an arbitrary marker that shows whether the pass has changed the position.
    EXPECT_EQ(interpreter.compilePosition, 17);
    // Character constants are skipped whole: a quoted brace opens no block.
    compileText("int c = '{'; int later2() { return early(); } int early() { return '}'; }");
    // later2 calls early before its definition, so the pre-pass must have found early at the top
    // level. Counting the quoted '{' as a block would have put both functions inside it.
    EXPECT_NE(functionNamed("early", 0).start, -1);
}

}  // namespace
}  // namespace StatementTest
