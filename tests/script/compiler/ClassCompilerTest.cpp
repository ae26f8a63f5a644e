// Script classes: the class code layout, base classes, forward declarations,
// the members generated for a native base class, "new C(args)" with and
// without constructor, the anonymous subclass, the class-only statements
// (constructors, destructors, this / super, access labels) and the
// messages of declarations and constructions.
#include "tests/script/compiler/ClassTestSupport.h"

namespace ClassTest {
namespace {

class Classes : public ClassFixture {
protected:
    NameSpace::ClassEntry &entryOf(const char *name) {
        return global->classes[NameSpace::indexOf(global->getClassID(name))];
    }
    UserClass *recordOf(const char *name) { return interpreter.userClasses[entryOf(name).userClass]; }
};

TEST_F(Classes, ClassCode) {
    expectListings({
        // 146 over the class code; initialisers run from start to the 182.
        {"class A { int a = 1; }; class B : A { int b = 2; };",
         "\tjmp L0\n\tpushconst int: 1\n\tpopvar a\n\tret\nL0:\n\tjmp L1\n\tpushconst int: 2\n\tpopvar b\n\tret\nL1:\n"},
        // Methods are skipped by their own 146 inside the class code.
        {"class Q { Q() { } private: Q(int a) { } Q make() { return new Q(1); } }; Q q0 = new Q();",
         "\tjmp L3\n\tjmp L0\n\tret0\nL0:\n\tjmp L1\n\tpopvar a\n\tret0\nL1:\n\tjmp L2\n\tpushconst int: 1\n"
         "\tcallucc Q, 1\n\tret\n\tret0\nL2:\n\tret\nL3:\n\tcallucc Q, 0\n\tpopvar q0\n"},
    });
    // start is the first word of the class code, end the 182.
    NameSpace::ClassEntry &a = entryOf("A");
    EXPECT_EQ(interpreter.code[a.start - 2], OP_JMP);
    EXPECT_EQ(interpreter.code[a.end], OP_RET);
    EXPECT_EQ(interpreter.code[a.start - 1], a.end + 1);
    EXPECT_EQ(a.space->classID, global->getClassID("A"));
    EXPECT_STREQ(a.space->getName(), "A");
    EXPECT_EQ(recordOf("B")->baseClassID, global->getClassID("A"));
    EXPECT_EQ(recordOf("A")->baseClassID, -1);
}

TEST_F(Classes, BasesAndForwardDeclarations) {
    compileText("class Fwd; class M1 { }; class M2 { }; class Root { }; class D : Root, M1, M2 { }; class Fwd { int z; };"
                "class Later : Root;");
    UserClass *d = recordOf("D");
    EXPECT_EQ(d->baseClassID, global->getClassID("Root"));
    ASSERT_EQ(d->baseClassIDs.size(), 3);
    EXPECT_EQ(d->baseClassIDs[0], global->getClassID("Root"));
    EXPECT_EQ(d->baseClassIDs[1], global->getClassID("M1"));
    EXPECT_EQ(d->baseClassIDs[2], global->getClassID("M2"));
    EXPECT_NE(entryOf("Fwd").start, -1);
    // A forward declaration with a base records the base; the class stays undefined.
    EXPECT_EQ(recordOf("Later")->baseClassID, global->getClassID("Root"));
    EXPECT_EQ(entryOf("Later").start, -1);
    // An attribute before the class is kept in the declaring scope.
    compileText("[serial] class Tagged { };");
    ASSERT_NE(entryOf("Tagged").attribute, -1);
    EXPECT_STREQ(global->getAttributeName(entryOf("Tagged").attribute), "serial");
}

TEST_F(Classes, Construction) {
    compileText("class Plain { int p = 1; }; class Made { Made(int a, int b = 2) { } };");
    EXPECT_EQ(compileText("Plain o1 = new Plain(); new Plain();"),
              "\tcallucc Plain, 0\n\tpopvar o1\n\tcallucc Plain, 0\n\tpop\n");
    // Arguments last to first, the default text of a missing one, then 60 C k.
    EXPECT_EQ(compileText("Made o2 = new Made(7);"),
              "\tpushconst int: 2\n\tpushconst int: 7\n\tcallucc Made, 2\n\tpopvar o2\n");
    // The anonymous subclass is defined where it is created, then constructed.
    EXPECT_EQ(compileText("Plain o3 = new Plain() { int more = 4; };"),
              "\tjmp L0\n\tpushconst int: 4\n\tpopvar more\n\tret\nL0:\n\tcallucc , 0\n\tpopvar o3\n");
    const int anonymous = global->classes.size() - 1;
    EXPECT_STREQ(global->classes[anonymous].name.get(), "");
    EXPECT_EQ(interpreter.userClasses[global->classes[anonymous].userClass]->baseClassID, global->getClassID("Plain"));
}

// A member literal of constants fills the member's own array; one that
// computes an item (or reads a constant only known at run time) fills a
// hidden array the member is bound to, as outside a class.
TEST_F(Classes, LiteralMembers) {
    expectListings({
        {"class Lm { int m[] = (\"a\": 1, 2: 7); string v[] = (\"x\", 'y'); };",
         "\tjmp L0\n\tpushconst int: -1\n\tnewarray m\n\tpushconst int: 1\n\tpushconst string: \"a\"\n"
         "\tarrayset m\n\tpushconst int: 7\n\tpushconst int: 2\n\tarrayset m\n\tpushconst int: 2\n\tnewarray v\n"
         "\tpushconst string: \"x\"\n\tpushconst int: 0\n\tarrayset v\n\tpushconst int: 121\n\tpushconst int: 1\n"
         "\tarrayset v\n\tret\nL0:\n"},
        {"int w = 3; class Lc { int m[] = (\"a\": w); };",
         "\tpushconst int: 3\n\tpopvar w\n\tjmp L0\n\tpushconst int: -1\n\tnewarray $1\n\tpushvar w\n"
         "\tpushconst string: \"a\"\n\tarrayset $1\n\tpusharrayid $1\n\tpoparrayid m\n\tret\nL0:\n"},
    });
    // Only the computed literal declares a hidden array.
    EXPECT_EQ(entryOf("Lm").space->arrays.size(), 2);
    EXPECT_EQ(entryOf("Lc").space->arrays.size(), 2);
}

TEST_F(Classes, ClassStatements) {
    // Constructor with a base initialiser, destructor, this and super members.
    compileText("class Base { int a; Base(int v) { a = v; } void g() { } };");
    EXPECT_EQ(compileText("class G : Base { int b2; G(int v) : Base(v) { b2 = v; } ~G() { } "
                          "void f() { this.b2 = 2; super.a = 3; super.g(); } };"),
              "\tjmp L3\n\tjmp L0\n\tpopvar v\n\tpushvar v\n\tcallthisv G, __Base__\n\tpop\n\tpushvar v\n"
              "\tpopvar b2\n\tret0\nL0:\n\tjmp L1\n\tret0\nL1:\n\tjmp L2\n\tpushconst int: 2\n\tpopvar b2\n"
              "\tpushconst int: 3\n\tpopvar a\n\tcallf g\n\tpop\n\tret0\nL2:\n\tret\nL3:\n");
    NameSpace *g = entryOf("G").space;
    EXPECT_TRUE(g->isFunction("__G__", 1));
    EXPECT_TRUE(g->isFunction("__~G__", 0));
    // Access labels set the flag of what follows; the body starts public.
    compileText("class Acc { int open; private: int shut; void hid() { } public: int again; };");
    NameSpace *acc = entryOf("Acc").space;
    EXPECT_EQ(acc->isPrivate("open"), 0);
    EXPECT_EQ(acc->isPrivate("shut"), 1);
    EXPECT_EQ(acc->isPrivate("hid"), 1);
    EXPECT_EQ(acc->isPrivate("again"), 0);
}

TEST_F(Classes, NativeBase) {
    EXPECT_EQ(compileText("class E : Picture { int getWidth() { return 3; } };"),
              "\tjmp L9\n\tpushconst int: -2\n\tnewarray $0\n"
              // cast(native): map.check(native, 0)
              "\tjmp L0\n\tpopvar $0\n\tpushconst int: 0\n\tpushvar $0\n\tcallaf $0, 21\n\tret\nL0:\n"
              // set_extern and the two constructor wrappers fall through into the class code.
              "\tjmp L1\n\tpopvar extern\n\tpushthis E\n\tpushvar extern\n\tcallaf $0, 8\n\tpop\n\tpushvar extern\nL1:\n"
              "\tjmp L2\n\tcallecc Picture, 0\n\tpopvar extern\n\tpushthis E\n\tpushvar extern\n\tcallaf $0, 8\n\tpop\n"
              "\tpushvar extern\nL2:\n"
              "\tjmp L3\n\tcallecc Picture, 1\n\tpopvar extern\n\tpushthis E\n\tpushvar extern\n\tcallaf $0, 8\n\tpop\n"
              "\tpushvar extern\nL3:\n"
              // Forwarders for every native method but the class's own getWidth().
              "\tjmp L4\n\tpushvar extern\n\tcallecf Picture, 0\n\tret\nL4:\n"
              "\tjmp L5\n\tpushvar extern\n\tcallecf Picture, 1\n\tret\nL5:\n"
              "\tjmp L6\n\tpushvar extern\n\tcallecf Picture, 3\n\tret\nL6:\n"
              "\tjmp L7\n\tpushvar extern\n\tcallecf Picture, 4\n\tret\nL7:\n"
              "\tjmp L8\n\tpushconst int: 3\n\tret\n\tret0\nL8:\n\tret\nL9:\n");
    NameSpace *e = entryOf("E").space;
    EXPECT_EQ(recordOf("E")->baseClassID, -1);
    const Variable &native = e->values[NameSpace::indexOf(e->getVariableID("extern"))];
    EXPECT_EQ(native.getType(), Variable::EXTERN_CLASS);
    EXPECT_EQ(native.payload.handle.classID, image);
    // The hidden map lives in the declaring scope and holds objects of E.
    const NameSpace::ArrayEntry &map = global->arrays[global->arrays.size() - 1];
    EXPECT_STREQ(map.name.get(), "");
    EXPECT_EQ(map.used, 1);
    // Parameter records come from the default texts; the result class names the forwarder's type.
    NameSpace::FunctionEntry &wide = functionNamed("__Picture__", 2, e);
    ASSERT_EQ(wide.arguments.size(), 2);
    EXPECT_STREQ(wide.arguments[0].defaultText.get(), "");
    EXPECT_STREQ(wide.arguments[1].defaultText.get(), "8");
    EXPECT_STREQ(functionNamed("resize", 2, e).arguments[1].defaultText.get(), "1");
    EXPECT_STREQ(functionNamed("getMesh", 0, e).type.get(), "Model");
    for (const char *name : {"cast", "set_extern"}) EXPECT_EQ(functionNamed(name, 1, e).arguments.size(), 1) << name;
    EXPECT_EQ(functionNamed("getWidth", 0, e).type, "int");
    // Calls of generated members compile like any method (the exact count first).
    EXPECT_EQ(compileText("E e1 = new E(); int w = e1.resize(5); e1.resize(5, 6);"),
              "\tcallucc E, 0\n\tpopvar e1\n\tpushvar e1\n\tpushconst int: 5\n\tcallucfv E, resize, 1\n"
              "\tleaveobjectkeep E\n\tpopvar w\n\tpushvar e1\n\tpushconst int: 6\n\tpushconst int: 5\n"
              "\tcallucfv E, resize, 2\n\tleaveobjectdrop E\n");
}

TEST_F(Classes, Failures) {
    compileText("class Done { }; class Base2 { }; class Other { }; class Secret { private: Secret(int a) { } };");
    expectFailures({
        {"class Done { };", "Interpreter::parse_user_class_prototype(): user class \"Done\" is already defined\n"},
        {"class Self : Self { };", "Interpreter::parse_user_class_prototype(): bad base class \"Self\" for \"Self\" class\n"},
        {"class Lost : NoSuchClass { };", "Interpreter::parse_user_class_prototype(): can't find \"NoSuchClass\" base class\n"},
        {"class Two : Base2 { }; class Two : Other;",
         "Interpreter::parse_user_class_prototype(): bad base class \"Other\" for \"Two\" class\n"},
        // A base that derives from the class itself, through a class named before its base was given.
        {"class Ring0; class Ring1 : Ring0 { }; class Ring0 : Ring1;",
         "Interpreter::parse_user_class_prototype(): bad base class \"Ring1\" for \"Ring0\" class\n"},
        {"class Far0 { }; class Far1 : Far0 { int m() { return 1; } }; class Far0 : Far1 { int e; };",
         "Interpreter::parse_user_class_prototype(): bad base class \"Far1\" for \"Far0\" class\n"},
        {"class More : Base2, Missing { };", "Interpreter::parse(): can't find \"Missing\" base class\n"},
        {"class Loop2 : Base2, Loop2 { };", "Interpreter::parse(): bad base class \"Loop2\" for \"Loop2\" class\n"},
        {"class Once : Base2, Other, Other { };", "UserClass::addBaseClassID(): \"Other\" base class is already defined\n"},
        {"new Done(1);", "Interpreter::parse_user_class_constructor(): too many arguments\n"},
        {"new Secret(1);", "parse_user_class_constructor(): \"__Secret__\" constructor is not accessible from this scope\n"},
        {"class NoSemi { }", "Parser::expectSymbol(): end of string expecting ';'\n"},
        {"class { };", "Parser::readName(): bad name \"{ };\"\n"},
        {"class Bad : Picture, Model { };", "Interpreter::parse(): can't find \"Model\" base class\n"},
    });
    // The class itself may call its private constructor.
    EXPECT_EQ(failure("class Own { private: Own(int a) { } Own copy() { return new Own(1); } };"), "");
}

}  // namespace
}  // namespace ClassTest
