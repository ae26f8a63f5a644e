// Whole-scope services: the end-of-compile check's warnings and failures,
// the spill of locals to the machine's stack and back, and the resets of
// values by class and of everything.
#include "NameSpaceTestSupport.h"

using namespace Orvanel;
using namespace NameSpaceTest;

namespace {

using NameSpaceCheckTest = ScopeFixture;

// A function entry with a body, so that the check accepts it.
NameSpace *definedFunction(NameSpace *owner, const char *name, NameSpace *body) {
    int id = owner->addFunction(name, 0);
    NameSpace::FunctionEntry &entry = owner->functions[NameSpace::indexOf(id)];
    entry.start = 10;
    entry.space = body;
    body->functionID = id;
    return body;
}

TEST_F(NameSpaceCheckTest, UnusedVariablesAndArraysAreWarnedWithTheirContext) {
    global->addVariable(Variable::INT, -1, "x");
    global->addArray(Variable::INT, -1, "list");
    global->addVariable(Variable::INT, -1, nullptr);  // a temporary: never reported
    global->addVariable(Variable::INT, -1, "seen");
    global->isVariable("seen");
    NameSpace *ns = scope(global, "ns");
    ns->addVariable(Variable::INT, -1, "x");
    NameSpace *a = declareClass(ns, "A");
    ns->classes[0].start = 0;
    NameSpace *run = definedFunction(a, "run", scope(a));
    run->addVariable(Variable::INT, -1, "y");
    run->addArray(Variable::INT, -1, "cells");
    NameSpace *sw = scope(run);
    sw->switchFlag = 1;
    sw->addVariable(Variable::INT, -1, "inSwitch");
    NameSpace *unnamed = scope(global);
    unnamed->addVariable(Variable::INT, -1, "local");

    struct Case {
        NameSpace *scope;
        const char *log;
    } cases[] = {
        {global, "NameSpace::check(): unused variable \"x\"\n"
                 "NameSpace::check(): unused array \"list\"\n"},
        {ns, "NameSpace::check(): unused variable \"ns::x\"\n"},
        {run, "NameSpace::check(): unused variable \"y\" in \"ns::A::run\" function\n"
              "NameSpace::check(): unused array \"cells\" in \"ns::A::run\" function\n"},
        {sw, "NameSpace::check(): unused variable \"inSwitch\" in \"ns::A::run\" function\n"},
        {unnamed, "NameSpace::check(): unused variable \"local\"\n"},
        {a, ""},
    };
    for (const Case &c : cases) {
        std::string message;
        EXPECT_EQ(printed([&] { message = thrown([&] { c.scope->check(0); }); }), c.log);
        EXPECT_EQ(message, "");
    }
    // Recursive: the scope, then each child depth first in order.
    std::string expected = std::string(cases[0].log) + cases[1].log + cases[2].log + cases[3].log + cases[4].log;
    EXPECT_EQ(printed([&] { global->check(1); }), expected);
}

// The first function, class or template without a body ends the check, in
// that order of kinds; unnamed entries are never reported.
TEST_F(NameSpaceCheckTest, UndefinedEntriesFailInKindOrder) {
    NameSpace *ns = scope(global, "ns");
    ns->addFunction(nullptr, 0);
    ns->addClass(nullptr);
    ns->addTemplate(nullptr, 0);
    EXPECT_EQ(thrown([&] { ns->check(0); }), "");

    ns->addTemplate("Pair", 2);
    ns->templates[1].arguments.append(String("K"));
    ns->templates[1].arguments.append(String("V"));
    EXPECT_EQ(thrown([&] { ns->check(0); }),
              "NameSpace::check(): template \"ns::Pair\" with 2 arguments is not defined\n");
    ns->addClass("Shape");
    EXPECT_EQ(thrown([&] { ns->check(0); }), "NameSpace::check(): class \"ns::Shape\" is not defined\n");
    declareFunction(ns, "area", {"", "", ""});
    EXPECT_EQ(thrown([&] { ns->check(0); }),
              "NameSpace::check(): function \"ns::area\" with 3 arguments is not defined\n");
    ns->functions[1].start = 5;
    ns->classes[1].start = 9;
    ns->templates[1].body = "{ }";
    EXPECT_EQ(thrown([&] { ns->check(0); }), "");

    // Only a recursive check reaches a child's failure.
    NameSpace *child = scope(ns, "child");
    child->addFunction("todo", 0);
    EXPECT_EQ(thrown([&] { ns->check(0); }), "");
    EXPECT_EQ(thrown([&] { global->check(1); }),
              "NameSpace::check(): function \"ns::child::todo\" with 0 arguments is not defined\n");
}

// Distinct values everywhere, so that a value restored to the wrong place shows.
void fill(NameSpace *s, int base) {
    for (int i = 0; i < s->values.size(); i++) {
        if (i % 2)
            s->values[i].setString(std::to_string(base + i).c_str());
        else
            s->values[i].setInt(base + i);
    }
    for (int i = 0; i < s->arrayIDs.size(); i++) s->arrayIDs[i] = base + i;
}

std::vector<std::string> values(NameSpace *s) {
    std::vector<std::string> all;
    for (Variable &value : s->values) all.push_back(value.getTypeInfo().get());
    return all;
}

std::vector<std::string> snapshot(NameSpace *s) {
    std::vector<std::string> all = values(s);
    for (int id : s->arrayIDs) all.push_back(std::to_string(id));
    return all;
}

class NameSpaceSpillTest : public ScopeFixture {
protected:
    NameSpaceSpillTest() {
        body = definedFunction(global, "f", scope(global));
        for (const char *n : {"a", "b", "c"}) body->addVariable(Variable::INT, -1, n);
        body->addArray(Variable::INT, -1, "list");
        block = scope(body);
        block->addVariable(Variable::INT, -1, "d");
        block->addVariable(Variable::INT, -1, "e");
        block->addArray(Variable::INT, -1, "blockList");
        nestedBlock = scope(block);
        nestedBlock->addVariable(Variable::INT, -1, "n");
        nested = definedFunction(body, "inner", scope(body));
        nested->addVariable(Variable::INT, -1, "own");
        nested->addArray(Variable::INT, -1, "nestedList");
        classBody = declareClass(body, "Local");
        classBody->addVariable(Variable::INT, -1, "field");
        int base = 100;
        for (NameSpace *s : {body, block, nestedBlock, nested, classBody}) fill(s, base += 100);
    }

    NameSpace *body, *block, *nestedBlock, *nested, *classBody;
    VariableStack &stack = interpreter.stack;
};

// The values of the body and its block scopes go on the stack; those of
// nested function and class bodies stay where they are.
TEST_F(NameSpaceSpillTest, VariablesSpillFromBlockScopesOnly) {
    stack.push().setInt(-7);
    const int top = stack.getTop();
    const auto before = values(body), beforeBlock = values(block), beforeNested = values(nestedBlock);
    body->pushVariables(stack);
    EXPECT_EQ(stack.getTop(), top + 6);
    EXPECT_STREQ(stack.get(0).getTypeInfo().get(), "int: 400");  // nestedBlock's n is last
    EXPECT_EQ(stack.get(5).scalar.i, 200);                      // body's a is first

    for (NameSpace *s : {body, block, nestedBlock, nested, classBody}) fill(s, 9000);
    nested->values[0].setInt(77);
    body->popVariables(stack);

    EXPECT_EQ(stack.getTop(), top);
    EXPECT_EQ(stack.top().scalar.i, -7);
    EXPECT_EQ(values(body), before);
    EXPECT_EQ(values(block), beforeBlock);
    EXPECT_EQ(values(nestedBlock), beforeNested);
    EXPECT_EQ(nested->values[0].scalar.i, 77);
    EXPECT_EQ(classBody->values[0].scalar.i, 9000);
}

// Array ids spill from every scope below the body, function and class bodies included.
TEST_F(NameSpaceSpillTest, ArrayIdsSpillFromAllChildren) {
    const int top = stack.getTop();
    body->pushArrays(stack);
    EXPECT_EQ(stack.getTop(), top + 3);
    EXPECT_EQ(stack.get(2).scalar.i, 200);
    EXPECT_EQ(stack.get(1).scalar.i, 300);
    EXPECT_EQ(stack.get(0).scalar.i, 500);
    body->arrayIDs[0] = block->arrayIDs[0] = nested->arrayIDs[0] = -1;
    body->popArrays(stack);
    EXPECT_EQ(stack.getTop(), top);
    EXPECT_EQ(body->arrayIDs[0], 200);
    EXPECT_EQ(block->arrayIDs[0], 300);
    EXPECT_EQ(nested->arrayIDs[0], 500);
}

// The machine's order: variables, then arrays; back in reverse.
TEST_F(NameSpaceSpillTest, NestedActivationRoundTrip) {
    const auto before = snapshot(body), beforeBlock = snapshot(block);
    body->pushVariables(stack);
    body->pushArrays(stack);
    fill(body, 1);
    fill(block, 1);
    body->popArrays(stack);
    body->popVariables(stack);
    EXPECT_EQ(stack.getTop(), -1);
    EXPECT_EQ(snapshot(body), before);
    EXPECT_EQ(snapshot(block), beforeBlock);
}

// The flattened spill follows every change of the tree after it was first
// used: a variable added to the body (its values move), a new block, a
// deleted block and a variable of a scope that was not a block yet.
TEST_F(NameSpaceSpillTest, TheSpillFollowsChangesOfTheTreeAfterItsFirstUse) {
    const auto spillCount = [&] {
        const int top = stack.getTop();
        body->pushVariables(stack);
        const int count = stack.getTop() - top;
        body->popVariables(stack);
        return count;
    };
    const auto arrayCount = [&] {
        const int top = stack.getTop();
        body->pushArrays(stack);
        const int count = stack.getTop() - top;
        body->popArrays(stack);
        return count;
    };
    EXPECT_EQ(spillCount(), 6);
    EXPECT_EQ(arrayCount(), 3);

    for (int i = 0; i < 40; i++) body->addVariable(Variable::INT, -1, ("grown" + std::to_string(i)).c_str());
    body->values[body->values.size() - 1].setInt(4242);
    EXPECT_EQ(spillCount(), 46);
    body->pushVariables(stack);
    body->values[body->values.size() - 1].setInt(0);
    body->popVariables(stack);
    EXPECT_EQ(body->values[body->values.size() - 1].scalar.i, 4242);

    NameSpace *late = scope(block);
    late->addVariable(Variable::INT, -1, "late");
    late->addArray(Variable::INT, -1, "lateList");
    EXPECT_EQ(spillCount(), 47);
    EXPECT_EQ(arrayCount(), 4);

    delete late;
    EXPECT_EQ(spillCount(), 46);
    EXPECT_EQ(arrayCount(), 3);
    EXPECT_EQ(stack.getTop(), -1);
}

// A spill that does not fit pushes nothing.
TEST_F(NameSpaceSpillTest, OverflowPushesNothing) {
    stack.setTop(VariableStack::CAPACITY - 7);  // room for exactly the 6 values
    body->pushVariables(stack);
    EXPECT_EQ(stack.getTop(), VariableStack::CAPACITY - 1);
    body->popVariables(stack);

    stack.setTop(VariableStack::CAPACITY - 3);
    stack[VariableStack::CAPACITY - 2].setInt(123);
    EXPECT_EQ(thrown([&] { body->pushVariables(stack); }), "NameSpace::pushVariables(): stack overflow\n");
    EXPECT_EQ(thrown([&] { body->pushArrays(stack); }), "NameSpace::pushArrays(): stack overflow\n");
    EXPECT_EQ(stack.getTop(), VariableStack::CAPACITY - 3);
    EXPECT_EQ(stack[VariableStack::CAPACITY - 2].scalar.i, 123);
    stack.setTop(-1);
}

// Popping more than the stack holds would read below its first slot.
TEST_F(NameSpaceSpillTest, UnderflowTakesNothing) {
    stack.push().setInt(1);
    const auto before = snapshot(body);
    EXPECT_EQ(thrown([&] { body->popVariables(stack); }), "NameSpace::popVariables(): stack underflow\n");
    EXPECT_EQ(thrown([&] { body->popArrays(stack); }), "NameSpace::popArrays(): stack underflow\n");
    EXPECT_EQ(stack.getTop(), 0);
    EXPECT_EQ(snapshot(body), before);
}

// Values that refer to objects of the class drop their references and
// become int 0, parked arguments and nested scopes included; other classes
// and native objects stay.
TEST_F(NameSpaceCheckTest, RemoveUserClassResetsItsObjectsOnly) {
    TestDouble::TestUserClass shape(5 << 18), other(6 << 18);
    interpreter.addUserClass(&shape, "", "Shape");
    interpreter.addUserClass(&other, "", "Other");
    // Destructors keep the released objects until the pending pass.
    shape.operators[UserClass::DESTRUCTOR] = 100;
    other.operators[UserClass::DESTRUCTOR] = 100;
    auto object = shape.createObject();
    auto kept = other.createObject();

    NameSpace *body = definedFunction(global, "f", scope(global));
    NameSpace *block = scope(body);
    global->addVariable(Variable::USER_CLASS, shape.classID, "s");
    global->addVariable(Variable::USER_CLASS, other.classID, "o");
    global->addVariable(Variable::EXTERN_CLASS, shape.classID, "native");
    block->addVariable(Variable::USER_CLASS, shape.classID, "inBlock");
    global->values[0].setUserClass(shape.classID, object.first, object.second);
    global->values[1].setUserClass(other.classID, kept.first, kept.second);
    global->values[2].setExternClass(shape.classID, 0, 0);
    block->values[0].setUserClass(shape.classID, object.first, object.second);
    NameSpace::Argument argument;
    global->functions[0].arguments.append(std::move(argument));
    global->functions[0].arguments[0].value.setUserClass(shape.classID, object.first, object.second);
    ASSERT_EQ(shape.objects[object.first]->references, 3);

    global->removeUserClass(shape.classID);

    EXPECT_EQ(shape.objects[object.first]->references, 0);
    EXPECT_EQ(global->values[0].type, Variable::INT);
    EXPECT_EQ(global->values[0].scalar.i, 0);
    EXPECT_EQ(block->values[0].type, Variable::INT);
    EXPECT_EQ(global->functions[0].arguments[0].value.type, Variable::INT);
    EXPECT_EQ(global->values[1].type, Variable::USER_CLASS);
    EXPECT_EQ(other.objects[kept.first]->references, 1);
    EXPECT_EQ(global->values[2].type, Variable::EXTERN_CLASS);
    global->clearVariables();
    EXPECT_EQ(other.objects[kept.first]->references, 0);
}

TEST_F(NameSpaceCheckTest, ClearVariablesResetsTheWholeSubtree) {
    NameSpace *body = definedFunction(global, "f", scope(global));
    NameSpace *classBody = declareClass(body, "Local");
    global->addVariable(Variable::STRING, -1, "text");
    global->values[0].setString("hello");
    body->addVariable(Variable::VEC4, -1, "v");
    classBody->addVariable(Variable::DOUBLE, -1, "d");
    classBody->values[0].setDouble(2.5);
    NameSpace::Argument argument;
    argument.value.setString("parked");
    global->functions[0].arguments.append(std::move(argument));

    global->clearVariables();

    for (Variable *value : {&global->values[0], &body->values[0], &classBody->values[0],
                            &global->functions[0].arguments[0].value}) {
        EXPECT_EQ(value->type, Variable::INT);
        EXPECT_EQ(value->scalar.i, 0);
    }
}

}  // namespace
