// Member access on script objects: every form of the member table in
// expressions (mode 49) and statements (mode 50), members declared in base
// classes, objects held by members and array elements, method chains on
// returned objects (script and native), the dynamic call member, private
// members and the messages of the member compiler.
#include "tests/script/compiler/ClassTestSupport.h"

namespace ClassTest {
namespace {

class Members : public ClassFixture {
protected:
    Members() {
        compileText("class Base { int inherited = 1; int baseFn() { return 1; } };"
                    "class Node : Base { int v; vec3 p; int a[0]; vec3 m[0]; Node self() { return this; } "
                    "Node sub; Node kids[0]; Picture img; int f(int x) { return x; } void g() { } };"
                    "Node o; int x; int y; Node nodes[0]; int list[0];");
    }
};

TEST_F(Members, Expressions) {
    expectListings({
        {"x = o.v;", "\tpushvar o\n\tpushmember Node, member0\n\tpopvar x\n"},
        {"x = o.p.y;", "\tpushvar o\n\tpushmemberswizzle Node, member1, .y\n\tpopvar x\n"},
        {"x = o.p[1];", "\tpushvar o\n\tpushconst int: 1\n\tpushmemberelement Node, member1\n\tpopvar x\n"},
        {"x = o.a[2];", "\tpushvar o\n\tpushconst int: 2\n\tpushmemberarray Node, member0\n\tpopvar x\n"},
        {"x = o.m[1][2];", "\tpushvar o\n\tenterobject Node\n\tpushconst int: 1\n\tpushconst int: 2\n"
                           "\tpusharrayelement m\n\tleaveobjectkeep Node\n\tpopvar x\n"},
        {"x = o.m[1].z;", "\tpushvar o\n\tenterobject Node\n\tpushconst int: 1\n\tpusharrayswizzle m, .z\n"
                          "\tleaveobjectkeep Node\n\tpopvar x\n"},
        {"x = o.a.size();", "\tpushvar o\n\tenterobject Node\n\tcallaf a, 1\n\tleaveobjectkeep Node\n\tpopvar x\n"},
        {"x = o.f(1);", "\tpushvar o\n\tpushconst int: 1\n\tcallucfv Node, f, 1\n\tleaveobjectkeep Node\n\tpopvar x\n"},
        // The declaring class travels in every operation.
        {"x = o.inherited + o.baseFn();", "\tpushvar o\n\tpushmember Base, member0\n\tpushvar o\n"
                                          "\tcallucfv Base, baseFn, 0\n\tleaveobjectkeep Base\n\tadd\n\tpopvar x\n"},
        // Chains: on a returned object, on a member object, on an element object.
        {"x = o.self().v;", "\tpushvar o\n\tcallucfv Node, self, 0\n\tpushmember Node, member0\n"
                            "\tleaveobjectkeep Node\n\tpopvar x\n"},
        {"x = o.sub.v;", "\tpushvar o\n\tpushmember Node, member2\n\tpushmember Node, member0\n\tpopvar x\n"},
        {"x = o.kids[1].v;", "\tpushvar o\n\tenterobject Node\n\tpushconst int: 1\n\tarrayget kids\n"
                             "\tpushmember Node, member0\n\tleaveobjectkeep Node\n\tpopvar x\n"},
        {"x = nodes[x].self().v;", "\tpushvar x\n\tarrayget nodes\n\tcallucfv Node, self, 0\n"
                                   "\tpushmember Node, member0\n\tleaveobjectkeep Node\n\tpopvar x\n"},
        // Native objects: the member object waits in a hidden variable.
        {"x = o.img.getWidth();", "\tpushvar o\n\tpushmember Node, member3\n\tpopvar $3\n\tpushvar $3\n"
                                  "\tcallecf Picture, 2\n\tpopvar x\n"},
        {"x = o.self().img.getWidth();", "\tpushvar o\n\tcallucfv Node, self, 0\n\tpushmember Node, member3\n"
                                         "\tpopvar $4\n\tpushvar $4\n\tcallecf Picture, 2\n\tleaveobjectkeep Node\n"
                                         "\tpopvar x\n"},
        // An update reached from an expression yields int 0 above the object.
        {"o.self().v = 3;", "\tpushvar o\n\tcallucfv Node, self, 0\n\tstorebegin Node\n\tpushconst int: 3\n"
                            "\tstoremember Node, v\n\tpushconst int: 0\n\tleaveobjectdrop Node\n"},
    });
}

// Objects returned by script functions, and members of this.
TEST_F(Members, CallResultsAndThis) {
    compileText("Node mkNode() { return o; }");
    expectListings({
        {"x = mkNode().self().v;", "\tcallf mkNode\n\tcallucfv Node, self, 0\n\tpushmember Node, member0\n"
                                   "\tleaveobjectkeep Node\n\tpopvar x\n"},
        {"mkNode().v = 2;", "\tcallf mkNode\n\tstorebegin Node\n\tpushconst int: 2\n\tstoremember Node, v\n"},
        {"mkNode().g();", "\tcallf mkNode\n\tcallucfv Node, g, 0\n\tleaveobjectdrop Node\n"},
    });
    // Inside a method, this.sub is a member holding an object.
    NameSpace *node = global->classes[NameSpace::indexOf(global->getClassID("Node"))].space;
    EXPECT_EQ(compileText("x = this.sub.v;", node), "\tpushvar sub\n\tpushmember Node, member0\n\tpopvar x\n");
}

TEST_F(Members, Statements) {
    expectListings({
        {"o.v = 3;", "\tpushvar o\n\tstorebegin Node\n\tpushconst int: 3\n\tstoremember Node, v\n"},
        // A compound store reads the member before its value.
        {"o.v -= x * 2;", "\tpushvar o\n\tstorebegin Node\n\tstoreread Node, v\n\tpushvar x\n"
                          "\tmulc int: 2\n\tsub\n\tstoremember Node, v\n"},
        // A step of the member is a compound store in the member's own type.
        {"o.v++;", "\tpushvar o\n\tstorebegin Node\n\tstoreread Node, v\n\tinc\n\tstoremember Node, v\n"},
        {"for (x = 0; x < 2; x++, o.v--) y++;",
         "\tpushconst int: 0\n\tpopvar x\nL0:\n\tpushvar x\n\tltc int: 2\n\tjz L1\n\tincvar y\n\tincvar x\n"
         "\tpushvar o\n\tstorebegin Node\n\tstoreread Node, v\n\tdec\n\tstoremember Node, v\n\tjmp L0\nL1:\n"},
        {"o.sub.v++;", "\tpushvar o\n\tenterobject Node\n\tpushvar sub\n\tstorebegin Node\n\tstoreread Node, v\n"
                       "\tinc\n\tstoremember Node, v\n\tleaveobject Node\n"},
        {"o.p.x += 2;", "\tpushvar o\n\tenterobject Node\n\tpushvarswizzle p, .x\n\tpushconst int: 2\n\tadd\n"
                        "\tpopvarswizzle p, .x\n\tleaveobject Node\n"},
        {"o.p[0]++;", "\tpushvar o\n\tenterobject Node\n\tpushconst int: 0\n\tsetscratch0\n\tvarelement p\n\tinc\n"
                      "\tpushscratch0\n\tpopvarelement p\n\tleaveobject Node\n"},
        {"o.a[1] = 5;", "\tpushvar o\n\tenterobject Node\n\tpushconst int: 5\n\tpushconst int: 1\n\tarrayset a\n"
                        "\tleaveobject Node\n"},
        {"o.m[0].x = 1;", "\tpushvar o\n\tenterobject Node\n\tpushconst int: 1\n\tpushconst int: 0\n"
                          "\tpoparrayswizzle m, .x\n\tleaveobject Node\n"},
        {"o.a.append(4);", "\tpushvar o\n\tenterobject Node\n\tpushconst int: 4\n\tcallaf a, 7\n\tleaveobjectdrop Node\n"},
        {"o.a = list;", "\tpushvar o\n\tenterobject Node\n\tpusharrayid list\n\tpoparrayid a\n\tleaveobject Node\n"},
        {"o.g();", "\tpushvar o\n\tcallucfv Node, g, 0\n\tleaveobjectdrop Node\n"},
        {"o.sub.v = 2;", "\tpushvar o\n\tenterobject Node\n\tpushvar sub\n\tstorebegin Node\n\tpushconst int: 2\n"
                         "\tstoremember Node, v\n\tleaveobject Node\n"},
        {"nodes[0].v = 1;", "\tpushconst int: 0\n\tarrayget nodes\n\tstorebegin Node\n\tpushconst int: 1\n"
                            "\tstoremember Node, v\n"},
        {"o.img.resize(2);", "\tpushvar o\n\tenterobject Node\n\tpushconst int: 2\n\tpushvar img\n"
                             "\tcallecfp Picture, 3\n\tleaveobject Node\n"},
        // Casts of a variable push it; of any other expression, its value.
        {"Node(x).v = 1;", "\tpushvar x\n\tstorebegin Node\n\tpushconst int: 1\n\tstoremember Node, v\n"},
        {"Node(x + 1).g();", "\tpushvar x\n\taddc int: 1\n\tcallucfv Node, g, 0\n\tleaveobjectdrop Node\n"},
    });
}

// Inside a method, a store through an object whose entry would hide the
// method's own names computes the texts naming them before the entry; a
// chain reads its member object through the handle instead.
TEST_F(Members, OwnNamesOutsideTheEntry) {
    NameSpace *node = global->classes[NameSpace::indexOf(global->getClassID("Node"))].space;
    EXPECT_EQ(compileText("o.v = v + 1;", node),
              "\tpushvar o\n\tpushvar v\n\taddc int: 1\n\tpopscratch2\n\tenterobject Node\n\tpushscratch2\n"
              "\tpopvar v\n\tleaveobject Node\n");
    EXPECT_EQ(compileText("o.p[v] += x;", node),
              "\tpushvar o\n\tpushvar v\n\tpushvar x\n\tpopscratch2\n\tpopscratch1\n\tenterobject Node\n"
              "\tpushscratch1\n\tpushscratch2\n\tpopscratch1\n\tsetscratch0\n\tvarelement p\n\tpushscratch1\n"
              "\tadd\n\tpushscratch0\n\tpopvarelement p\n\tleaveobject Node\n");
    EXPECT_EQ(compileText("o.sub.v = v;", node),
              "\tpushvar o\n\tpushmember Node, member2\n\tpushvar v\n\tpopscratch2\n\tenterobject Node\n"
              "\tpushscratch2\n\tpopvar v\n\tleaveobject Node\n");
    // Names of no class, and stores at the top level, need no entry.
    EXPECT_EQ(compileText("o.v = x;", node), "\tpushvar o\n\tstorebegin Node\n\tpushvar x\n\tstoremember Node, v\n");
}

TEST_F(Members, DynamicCalls) {
    expectListings({
        // A lone variable push moves behind the arguments.
        {"x = o.call(\"f\", 1);", "\tpushconst int: 1\n\tpushconst string: \"f\"\n\tpushvar o\n\tcallcfd 1\n\tpopvar x\n"},
        {"o.call(\"g\");", "\tpushconst string: \"g\"\n\tpushvar o\n\tcallcfd 0\n\tpop\n"},
        // call on a member value: its result is kept in expressions, dropped in statements.
        {"x = o.v.call(\"f\");", "\tpushvar o\n\tenterobject Node\n\tpushconst string: \"f\"\n\tpushvar v\n"
                                "\tcallcfd 0\n\tleaveobjectkeep Node\n\tpopvar x\n"},
        {"o.v.call(\"f\");", "\tpushvar o\n\tenterobject Node\n\tpushconst string: \"f\"\n\tpushvar v\n\tcallcfd 0\n"
                            "\tpop\n\tleaveobject Node\n"},
        // Any other object travels in register C.
        {"x = o.self().call(\"f\", 1);", "\tpushvar o\n\tcallucfv Node, self, 0\n\tpopscratch2\n\tpushconst int: 1\n"
                                         "\tpushconst string: \"f\"\n\tpushscratch2\n\tcallcfd 1\n"
                                         "\tleaveobjectkeep Node\n\tpopvar x\n"},
    });
    // The object push may end in words that read "14 v": here a call of the
    // method with symbol id 14 and no parameters. Those operands stay.
    while (interpreter.nameSpaces.size() < 14) new NameSpace(global, nullptr);
    compileText("class Fourteen { Fourteen same() { return this; } };");
    ASSERT_EQ(global->getFunctionID("Fourteen::same", 0), 14);
    ASSERT_EQ(OP_PUSHVAR, 14);
    compileText("Fourteen q;");
    EXPECT_EQ(compileText("q.same().call(\"g\");"),
              "\tpushvar q\n\tcallucfv Fourteen, same, 0\n\tpopscratch2\n\tpushconst string: \"g\"\n\tpushscratch2\n"
              "\tcallcfd 0\n\tleaveobjectdrop Fourteen\n");
}

TEST_F(Members, Access) {
    compileText("class Vault { int open; private: int secret; int hide() { return 1; } public: int hide(int a) { return a; } };"
                "class Heir : Vault { int peek(Vault v) { return v.secret + v.hide(); } };"
                "Vault vault;");
    EXPECT_EQ(compileText("x = vault.hide(2) + vault.open;"),
              "\tpushvar vault\n\tpushconst int: 2\n\tcallucfv Vault, hide, 1\n\tleaveobjectkeep Vault\n\tpushvar vault\n"
              "\tpushmember Vault, member0\n\tadd\n\tpopvar x\n");
    expectFailures({
        {"x = vault.secret;", "Interpreter::parse_user_class(): \"secret\" class member is not accessible from this scope\n"},
        {"x = vault.hide();", "Interpreter::parse_user_class(): \"hide\" class member is not accessible from this scope\n"},
        {"class Stranger { int peek(Vault v) { return v.secret; } };",
         "Interpreter::parse_user_class(): \"secret\" class member is not accessible from this scope\n"},
    });
}

TEST_F(Members, Failures) {
    expectFailures({
        // The read-only forms as statements.
        {"o.v;", "Interpreter::parse_user_class(): unknown operation for \"v\" variable\n"},
        {"o.p.x;", "Interpreter::parse_user_class(): unknown operation for \"p\" variable\n"},
        {"o.p[1];", "Interpreter::parse_user_class(): unknown operation for \"p\" variable\n"},
        {"o.a[1];", "Interpreter::parse_user_class(): unknown operation for \"a\" array\n"},
        {"o.m[1][2];", "Interpreter::parse_user_class(): unknown operation for \"m\" array\n"},
        {"o.m[1].x;", "Interpreter::parse_user_class(): unknown operation for \"m\" array\n"},
        {"x = o.a;", "Interpreter::parse_user_class(): arrays can't be used in expressions\n"},
        {"x = o.nothing;", "Interpreter::parse_user_class(): unknown \"Node\" class member \"nothing\"\n"},
        {"o.nothing = 1;", "Interpreter::parse_user_class(): unknown \"Node\" class member \"nothing\"\n"},
        {"x = o.f(1).v;", "Interpreter::parse_user_class(): unknown function type \"int\"\n"},
        {"x = o.f(1, 2);", "NameSpace::getFunctionID(): can't find \"f\" function with 2 arguments\n"},
        {"o.f(1) 2;", "Parser::expectSymbol(): bad '2' symbol expecting end of string\n"},
        {"o.img.noSuch();", "Interpreter::parse_extern_class_begin(): unknown \"Picture\" class member \"noSuch\"\n"},
    });
    // A method found outside any class scope is no member.
    compileText("int outside(int q) { return q; } class Bare { int outside() { return 0; } };");
    EXPECT_EQ(failure("Bare b; x = b.outside(1);"),
              "Interpreter::parse_user_class(): unknown \"Bare\" class function \"outside\" with 1 arguments\n");
}

}  // namespace
}  // namespace ClassTest
