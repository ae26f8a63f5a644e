// Script class objects at run time, on hand-assembled code run by the real
// machine: the instance stack and the most-derived links, member access
// through object values, construction and destruction order over a base
// chain, deferred destruction, operator functions, recursion of
// constructors and operators on the same function's locals, method calls
// through object values with their virtual dispatch, and delete.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// The object-method calls and delete are the real ones here.
#define ORVANEL_TEST_REAL_USER_CALLS
#include "tests/script/runtime/support/MachineFixture.h"

namespace MachineTest {
namespace {

class UserClassRuntime : public MachineFixture {
protected:
    UserClassRuntime() {
        TestDouble::RecordingFunction &recorder = interpreter.addFunction(1, 0, noteID);
        (void)recorder;
        note = ~noteID;
    }

    int declareClass(const char *name, int base = -1) {
        const int id = global->addClass(name);
        NameSpace::ClassEntry &entry = global->classes[NameSpace::indexOf(id)];
        entry.space = new NameSpace(global, name);
        entry.space->classID = id;
        if (base != -1) record(id)->setBaseClassID(base);
        return id;
    }
    UserClass *record(int classID) { return interpreter.get_user_class(classID); }
    NameSpace *scopeOf(int classID) { return global->classes[NameSpace::indexOf(classID)].space; }
    NameSpace::ClassEntry &entryOf(int classID) { return global->classes[NameSpace::indexOf(classID)]; }
    int member(int classID, const char *name) { return scopeOf(classID)->addVariable(Variable::INT, -1, name); }

    // A method of the class with one parameter variable per argument and the
    // given locals in its own scope; its body starts here, after the
    // prologue that pops the parameters. Answers its symbol id.
    int method(int classID, const char *name, int numArgs, std::vector<int> *variables = nullptr, int numLocals = 0) {
        NameSpace *scope = scopeOf(classID);
        const int id = scope->addFunction(name, numArgs);
        NameSpace::FunctionEntry &entry = functionOf(id);
        entry.space = new NameSpace(scope, nullptr);
        entry.space->functionID = id;
        for (int i = 0; i < numArgs; i++) {
            NameSpace::Argument argument;
            argument.id = variable(Variable(), entry.space);
            if (variables) variables->push_back(argument.id);
            entry.arguments.append(std::move(argument));
        }
        for (int i = 0; i < numLocals; i++) variables->push_back(variable(Variable(), entry.space));
        body(id);
        return id;
    }
    // Code that notes the value on top (and drops it).
    void noteTop() { emit({OP_CALLEFP, note}); }
    void noteConstant(int value) { emit({OP_PUSHCONST, k(value), OP_CALLEFP, note}); }
    int k(int value) { return constant(intValue(value)); }
    // The notes in order, as their values' descriptions.
    std::vector<std::string> notes() {
        std::vector<std::string> values;
        for (const std::string &entry : interpreter.log)
            if (entry.rfind("extern ", 0) == 0) values.push_back(entry.substr(7));
        return values;
    }
    std::vector<std::string> ints(std::initializer_list<int> values) {
        std::vector<std::string> out;
        for (int value : values) out.push_back("int: " + std::to_string(value));
        return out;
    }
    std::string name(int classID) { return interpreter.get_user_class_name(classID).get(); }
    Variable handle(int classID, std::pair<int, int> object) {
        Variable value;
        value.setUserClass(classID, object.first, object.second);
        return value;
    }
    InstanceStack &instances() { return *context->instanceStack; }
    // An object value's description without its storage address: the class
    // name and the handle.
    static std::string handleText(const std::string &info) {
        const size_t space = info.find(' '), handleStart = info.rfind(" (");
        return info.substr(0, space) + info.substr(handleStart);
    }

    int noteID = 0;
    int note = 0;
};

TEST_F(UserClassRuntime, EnteringPushesOnePartPerClassAndLeavingIsTheMirror) {
    const int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    const int x = member(a, "x");
    for (int id : {a, b, c}) record(id)->finish();
    // An A object is current first: C's entry must give it back.
    const auto outer = record(a)->createObject();
    record(a)->enterObject(outer.first, outer.second, context);
    const auto object = record(c)->createObject();
    const int before = instances().top;

    record(c)->enterObject(object.first, object.second, context);
    ASSERT_EQ(instances().top, before + 3);
    // C's part first, then B's, then A's, each with what was current before.
    const InstanceStack::Entry *entries = &instances().entries[before + 1];
    EXPECT_EQ(entries[0].switched, 1);
    EXPECT_EQ(entries[0].object, -1);
    EXPECT_EQ(entries[1].object, -1);
    EXPECT_EQ(entries[2].object, outer.first);
    EXPECT_EQ(entries[2].generation, outer.second);
    // The most-derived links lead every base to C; A's member now is the object's.
    EXPECT_EQ(record(c)->mostDerivedClass, -1);
    EXPECT_EQ(record(b)->mostDerivedClass, c);
    EXPECT_EQ(record(a)->mostDerivedClass, c);
    UserClass::Object *aPart = record(c)->getObjectPointer(a, object.first, object.second);
    EXPECT_EQ(&valueOf(x), &aPart->members()[0]);

    record(c)->get_object(object.first, object.second, context);
    EXPECT_EQ(instances().top, before);
    EXPECT_EQ(record(a)->currentObject, outer.first);
    EXPECT_EQ(record(a)->mostDerivedClass, -1);
    EXPECT_EQ(record(b)->currentObject, -1);
    EXPECT_EQ(&valueOf(x), &record(a)->getObjectPointer(a, outer.first, outer.second)->members()[0]);
    record(a)->get_object(outer.first, outer.second, context);
    EXPECT_EQ(&valueOf(x), scopeOf(a)->values.get()) << "no object: the class scope's own values";
}

// A base whose body scope is made anew (as a recompile or a restore makes
// it) between two entries of a derived object: the next entry installs the
// base part into the scope the class has now, the old scope keeps its own
// storage, and leaving gives the new scope its own storage back.
TEST_F(UserClassRuntime, EnteringADerivedObjectFollowsABaseScopeMadeAnew) {
    const int a = declareClass("A"), b = declareClass("B", a);
    member(a, "x");
    for (int id : {a, b}) record(id)->finish();
    const auto first = record(b)->createObject();
    record(b)->enterObject(first.first, first.second, context);
    record(b)->get_object(first.first, first.second, context);

    NameSpace *old = scopeOf(a);
    NameSpace *fresh = new NameSpace(global, "A");
    fresh->classID = a;
    entryOf(a).space = fresh;
    const int freshX = member(a, "x");
    record(a)->finish();
    const auto second = record(b)->createObject();
    record(b)->enterObject(second.first, second.second, context);
    EXPECT_EQ(&valueOf(freshX), &record(b)->getObjectPointer(a, second.first, second.second)->members()[0]);
    EXPECT_EQ(interpreter.nameSpaceVariables[old->id], old->values.get());
    record(b)->get_object(second.first, second.second, context);
    EXPECT_EQ(&valueOf(freshX), fresh->values.get());
    EXPECT_EQ(instances().top, -1);
}

TEST_F(UserClassRuntime, EnteringTheCurrentObjectAgainChangesNothing) {
    const int a = declareClass("A");
    member(a, "x");
    record(a)->finish();
    const auto object = record(a)->createObject();
    record(a)->enterObject(object.first, object.second, context);
    Variable *storage = interpreter.nameSpaceVariables[scopeOf(a)->id];
    record(a)->enterObject(object.first, object.second, context);
    EXPECT_EQ(instances().entries[instances().top].switched, 0);
    record(a)->get_object(object.first, object.second, context);
    EXPECT_EQ(interpreter.nameSpaceVariables[scopeOf(a)->id], storage);
    EXPECT_EQ(record(a)->currentObject, object.first);
    record(a)->get_object(object.first, object.second, context);
    EXPECT_EQ(record(a)->currentObject, -1);
    EXPECT_EQ(instances().top, -1);
}

// Leaving an object restores an outer object that was freed meanwhile: by
// its generation when the index was reused, as an error when it is empty.
TEST_F(UserClassRuntime, LeavingRecognisesAFreedOuterObject) {
    const int a = declareClass("A");
    member(a, "x");
    record(a)->finish();
    UserClass &cls = *record(a);
    const auto first = cls.createObject(), second = cls.createObject();
    cls.enterObject(first.first, first.second, context);
    cls.enterObject(second.first, second.second, context);
    cls.destructor(first.first, first.second);
    const auto reused = cls.createObject();
    ASSERT_EQ(reused.first, first.first);
    cls.get_object(second.first, second.second, context);
    EXPECT_EQ(interpreter.nameSpaceVariables[scopeOf(a)->id], scopeOf(a)->values.get());
    EXPECT_EQ(thrown([&] { cls.set_object(first.first, first.second, context); }),
              "UserClass::set_object(): object is NULL in \"" + name(a) + "\" class\n");

    instances().top = -1;
    cls.currentObject = -1;
    cls.enterObject(reused.first, reused.second, context);
    cls.enterObject(second.first, second.second, context);
    cls.destructor(reused.first, reused.second);
    EXPECT_EQ(thrown([&] { cls.get_object(second.first, second.second, context); }),
              "UserClass::get_object(): object is NULL in \"" + name(a) + "\" class\n");
    EXPECT_EQ(thrown([&] { cls.get_object(99, 0, context); }), "UserClass::get_object(): bad object 99\n");
    instances().top = -1;
}

// The instance stack holds 128 entries: the entry that does not fit fails
// whole, before anything is written.
TEST_F(UserClassRuntime, TheEntryThatDoesNotFitFailsAndWritesNothing) {
    const int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    for (int id : {a, b, c}) record(id)->finish();
    std::vector<std::pair<int, int>> objects;
    for (int i = 0; i < InstanceStack::CAPACITY + 1; i++) objects.push_back(record(a)->createObject());
    for (int i = 0; i < InstanceStack::CAPACITY; i++)
        record(a)->enterObject(objects[i].first, objects[i].second, context);
    EXPECT_EQ(instances().top, InstanceStack::CAPACITY - 1);
    const auto last = objects.back();
    EXPECT_EQ(thrown([&] { record(a)->enterObject(last.first, last.second, context); }),
              "UserClass::set_object(): instance stack overflow\n");
    EXPECT_EQ(instances().top, InstanceStack::CAPACITY - 1);
    EXPECT_EQ(record(a)->currentObject, objects[InstanceStack::CAPACITY - 1].first);

    // Three parts with room for two.
    instances().top = InstanceStack::CAPACITY - 3;
    const auto whole = record(c)->createObject();
    EXPECT_EQ(thrown([&] { record(c)->enterObject(whole.first, whole.second, context); }),
              "UserClass::set_object(): instance stack overflow\n");
    EXPECT_EQ(instances().top, InstanceStack::CAPACITY - 3);
    EXPECT_EQ(record(c)->currentObject, -1);
    EXPECT_EQ(record(b)->currentObject, -1);
    instances().top = -1;
}

// The parts of one object share a block, and entering and leaving walk its
// links; a base part freed on its own (its index reused since) stops both
// before anything is written, with the message of the part's class.
TEST_F(UserClassRuntime, EnteringOrLeavingAnObjectWhoseBasePartWentFailsAtThatPart) {
    const int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    for (int id : {a, b, c}) record(id)->finish();
    const auto object = record(c)->createObject();
    UserClass::Object *top = record(c)->getObjectPointer(c, object.first, object.second);
    record(c)->enterObject(object.first, object.second, context);
    ASSERT_EQ(instances().top, 2);
    EXPECT_EQ(top->entered, 1);
    record(b)->destructor(top->baseIndex, top->baseGeneration);
    const auto reused = record(b)->createObject();
    EXPECT_EQ(reused.first, top->baseIndex);

    const std::string gone = "object is NULL in \"" + name(b) + "\" class\n";
    EXPECT_EQ(thrown([&] { record(c)->get_object(object.first, object.second, context); }),
              "UserClass::get_object(): " + gone);
    EXPECT_EQ(instances().top, 2) << "nothing popped";
    EXPECT_EQ(record(c)->currentObject, object.first);
    EXPECT_EQ(thrown([&] { record(c)->set_object(object.first, object.second, context); }),
              "UserClass::set_object(): " + gone);
    EXPECT_EQ(instances().top, 2) << "nothing pushed";
    instances().top = -1;
}

// Entries of one object over many threads can pass its 16-bit entry count:
// the count then sticks, and the object's release waits for the pending
// pass instead of freeing it under an entry.
TEST_F(UserClassRuntime, AnEntryCountPastItsRangeSticksAndTheReleaseWaits) {
    const int a = declareClass("A");
    record(a)->finish();
    const auto object = record(a)->createObject();
    UserClass::Object *part = record(a)->getObjectPointer(a, object.first, object.second);
    part->entered = std::numeric_limits<int16_t>::max() - 1;
    record(a)->enterObject(object.first, object.second, context);
    record(a)->enterObject(object.first, object.second, context);
    EXPECT_EQ(part->entered, std::numeric_limits<int16_t>::max());
    record(a)->get_object(object.first, object.second, context);
    record(a)->get_object(object.first, object.second, context);
    EXPECT_EQ(part->entered, std::numeric_limits<int16_t>::max());
    EXPECT_EQ(instances().top, -1);
    {
        Variable value;
        value.setUserClass(a, object.first, object.second);
    }
    EXPECT_EQ(record(a)->getNumObjects(), 1);
    ASSERT_EQ(record(a)->getPendingReleases().size(), 1);
    EXPECT_EQ(record(a)->getPendingReleases()[0], object.first);
}

TEST_F(UserClassRuntime, MemberAccessWalksTheChainToTheNamedClass) {
    const int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b), other = declareClass("O");
    member(a, "x");
    member(a, "y");
    for (int id : {a, b, c, other}) record(id)->finish();
    const auto object = record(c)->createObject();
    record(c)->getObjectPointer(a, object.first, object.second)->members()[1].set(vec3Value(1, 2, 3));

    VariableStack &s = stack();
    record(c)->pushVariable(a, 1, object.first, object.second, s);
    EXPECT_EQ(std::string(popValue().getTypeInfo().get()), "vec3: 1 2 3");
    record(c)->pushVariableElement(a, 1, object.first, object.second, intValue(2), s);
    EXPECT_EQ(std::string(popValue().getTypeInfo().get()), "float: 3");
    record(c)->pushVariableSwizzle(a, 1, object.first, object.second, 1 | (0 << 6), s);
    EXPECT_EQ(std::string(popValue().getTypeInfo().get()), "float: 1");
    EXPECT_EQ(instances().top, -1) << "nothing is entered";

    struct Case {
        int classID, index, generation;
        std::string message;
    };
    const Case cases[] = {
        {other, object.first, object.second, "UserClass::pushVariable(): is not a suitable user class\n"},
        {a, object.first, object.second + 1, "UserClass::pushVariable(): object is NULL in \"" + name(c) + "\" class\n"},
        {a, 40, 0, "UserClass::pushVariable(): bad object 40\n"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(thrown([&] { record(c)->pushVariable(k.classID, 0, k.index, k.generation, s); }), k.message);
    EXPECT_EQ(thrown([&] { record(c)->pushArrayVariable(other, 0, object.first, object.second, intValue(0), s); }),
              "UserClass::pushArrayVariable(): is not a suitable user class\n");
}

// C(B(A)) built with two arguments: initialisers deepest first, then the
// bases' parameterless constructors, then C's own; B's only constructor
// takes a parameter and is not run. Every level writes the new object.
TEST_F(UserClassRuntime, ConstructionRunsInitialisersThenBaseConstructorsThenTheConstructor) {
    const int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    const int ax = member(a, "ax"), bx = member(b, "bx"), cx = member(c, "cx");
    const int xs[] = {ax, bx, cx};
    const int classes[] = {a, b, c};
    for (int level = 0; level < 3; level++) {
        entryOf(classes[level]).start = here();
        noteConstant(10 * (level + 1) + 1);
        emit({OP_PUSHCONST, k(level + 1), OP_POPVAR, xs[level], OP_RET});
    }
    method(a, "__A__", 0);
    noteConstant(12);
    emit({OP_PUSHCONST, k(100), OP_POPVAR, ax, OP_RET0});
    method(b, "__B__", 1);
    noteConstant(22);
    emit({OP_RET0});
    std::vector<int> parameters;
    method(c, "__C__", 2, &parameters);
    emit({OP_PUSHVAR, parameters[0], OP_CALLEFP, note, OP_PUSHVAR, parameters[1], OP_CALLEFP, note});
    emit({OP_PUSHVAR, ax, OP_ADDV, cx, OP_POPVAR, cx, OP_RET0});
    for (int id : classes) record(id)->finish();

    const int before = top();
    run(emit({OP_PUSHCONST, k(2), OP_PUSHCONST, k(1), OP_CALLUCC, c, 2, OP_RET}));
    ASSERT_EQ(top(), before + 1);
    const Variable built = popValue();
    EXPECT_EQ(notes(), ints({11, 21, 31, 12, 1, 2}));
    const int index = built.payload.handle.object, generation = built.payload.handle.instance;
    EXPECT_EQ(std::string(record(c)->getObjectPointer(a, index, generation)->members()[0].getTypeInfo().get()), "int: 100");
    EXPECT_EQ(std::string(record(c)->getObjectPointer(b, index, generation)->members()[0].getTypeInfo().get()), "int: 2");
    EXPECT_EQ(std::string(record(c)->getObjectPointer(c, index, generation)->members()[0].getTypeInfo().get()), "int: 103");
    EXPECT_EQ(instances().top, -1);
    EXPECT_EQ(&valueOf(ax), scopeOf(a)->values.get()) << "the scopes' own storage is back";

    // Without a constructor of that count; a class without any constructor
    // is built with none.
    EXPECT_EQ(thrown([&] {
                  stack().push(intValue(1));
                  Variable result;
                  interpreter.user_class_constructor(result, a, 1, context);
              }),
              "Interpreter::user_class_constructor(): can't find \"" + name(a) + "\" constructor with 1 arguments\n");
    stack().setTop(before);
    const int plain = declareClass("P");
    record(plain)->finish();
    Variable result;
    interpreter.user_class_constructor(result, plain, 0, context);
    EXPECT_EQ(result.getType(), Variable::USER_CLASS);
    EXPECT_EQ(top(), before);
}

// The class record keeps the constructor of each argument count and its
// body scope between objects. A constructor added after a `new` of that
// count failed, and a body scope made anew (as a recompile or a restore of
// the compiled state makes it, a new scope the class entry then names) are
// found by the next `new` and the next entry.
TEST_F(UserClassRuntime, ClassCachesFollowNewConstructorsAndNewScopes) {
    const int a = declareClass("A");
    const int ax = member(a, "ax");
    method(a, "__A__", 0);
    noteConstant(1);
    emit({OP_RET0});
    record(a)->finish();
    const int before = top();
    auto build = [&](int numArgs) {
        for (int i = 0; i < numArgs; i++) stack().push(intValue(40 + i));
        Variable result;
        interpreter.user_class_constructor(result, a, numArgs, context);
        return result;
    };
    build(0);
    EXPECT_EQ(thrown([&] { build(1); }),
              "Interpreter::user_class_constructor(): can't find \"" + name(a) + "\" constructor with 1 arguments\n");
    stack().setTop(before);

    std::vector<int> parameters;
    method(a, "__A__", 1, &parameters);
    emit({OP_PUSHVAR, parameters[0], OP_CALLEFP, note, OP_RET0});
    record(a)->finish();
    build(1);
    EXPECT_EQ(notes(), ints({1, 40}));

    NameSpace *old = scopeOf(a);
    NameSpace *fresh = new NameSpace(global, "A");
    fresh->classID = a;
    entryOf(a).space = fresh;
    const int freshX = member(a, "ax");
    method(a, "__A__", 0);
    noteConstant(2);
    emit({OP_RET0});
    record(a)->finish();
    const Variable object = build(0);
    EXPECT_EQ(notes(), ints({1, 40, 2}));
    const Variable::Handle &h = object.payload.handle;
    record(a)->enterObject(h.object, h.instance, context);
    EXPECT_EQ(&valueOf(freshX), &record(a)->getObjectPointer(a, h.object, h.instance)->members()[0]);
    EXPECT_EQ(interpreter.nameSpaceVariables[old->id], old->values.get()) << "the old scope keeps its own storage";
    record(a)->get_object(h.object, h.instance, context);
    EXPECT_EQ(&valueOf(freshX), fresh->values.get());
    (void)ax;
    EXPECT_EQ(top(), before);
}

// What a `new` runs at each level of the chain is worked out once per class
// and kept; every change of what it was read from shows in the next `new`:
// a base's initialiser given new code (only the code grew), a base
// constructor declared, a base link set anew.
TEST_F(UserClassRuntime, ConstructionFollowsNewCodeNewConstructorsAndNewBaseLinks) {
    const int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    entryOf(a).start = here();
    noteConstant(1);
    emit({OP_RET});
    entryOf(b).start = here();
    emit({OP_RET});
    for (int id : {a, b, c}) record(id)->finish();
    const int before = top();
    auto build = [&] {
        Variable result;
        interpreter.user_class_constructor(result, c, 0, context);
    };
    build();
    EXPECT_EQ(notes(), ints({1}));

    entryOf(b).start = here();
    noteConstant(2);
    emit({OP_RET});
    build();
    EXPECT_EQ(notes(), ints({1, 1, 2}));

    method(b, "__B__", 0);
    noteConstant(3);
    emit({OP_RET0});
    record(b)->finish();
    build();
    EXPECT_EQ(notes(), ints({1, 1, 2, 1, 2, 3}));

    record(c)->setBaseClassID(a);
    record(c)->finish();
    build();
    EXPECT_EQ(notes(), ints({1, 1, 2, 1, 2, 3, 1}));
    EXPECT_EQ(top(), before);
    EXPECT_EQ(instances().top, -1);
}

// A constructor that builds its own class keeps its locals: n, x = n,
// new R(n - 1) while n > 0, then note(x).
TEST_F(UserClassRuntime, AConstructorThatBuildsItsOwnClassKeepsItsLocals) {
    const int r = declareClass("R");
    std::vector<int> vars;
    const int constructor = method(r, "__R__", 1, &vars, 1);
    const int n = vars[0], x = vars[1];
    emit({OP_PUSHVAR, n, OP_POPVAR, x});
    const int jump = emit({OP_JLEVC, n, k(0), 0});
    emit({OP_PUSHVAR, n, OP_SUBC, k(1), OP_CALLUCC, r, 1, OP_POP});
    code()[jump + 3] = here();
    emit({OP_PUSHVAR, x, OP_CALLEFP, note, OP_RET0});
    record(r)->finish();

    run(emit({OP_PUSHCONST, k(2), OP_CALLUCC, r, 1, OP_RET}));
    popValue();
    EXPECT_EQ(notes(), ints({0, 1, 2}));
    EXPECT_EQ(functionOf(constructor).depth, 0);
    EXPECT_EQ(top(), -1);
}

// The parameterless base constructor that a derived construction runs is
// an active call too: A() sets x = g--, builds another A while x > 1, then
// notes x; the outer x survives the inner construction.
TEST_F(UserClassRuntime, ABaseConstructorThatBuildsItsOwnClassKeepsItsLocals) {
    const int a = declareClass("A"), b = declareClass("B", a);
    const int g = variable(intValue(2));
    std::vector<int> vars;
    const int constructor = method(a, "__A__", 0, &vars, 1);
    const int x = vars[0];
    emit({OP_PUSHVAR, g, OP_POPVAR, x, OP_PUSHVAR, g, OP_SUBC, k(1), OP_POPVAR, g});
    const int jump = emit({OP_JLEVC, x, k(1), 0});
    emit({OP_CALLUCC, a, 0, OP_POP});
    code()[jump + 3] = here();
    emit({OP_PUSHVAR, x, OP_CALLEFP, note, OP_RET0});
    for (int id : {a, b}) record(id)->finish();

    run(emit({OP_CALLUCC, b, 0, OP_RET}));
    popValue();
    EXPECT_EQ(notes(), ints({1, 2}));
    EXPECT_EQ(functionOf(constructor).depth, 0);
    EXPECT_EQ(top(), -1);
}

// N's operator+ adds recursively: a + b is (b > 0 ? a + (b - 1) : 0), then
// notes b. Each level keeps its own b.
TEST_F(UserClassRuntime, AnOperatorThatUsesItselfKeepsItsLocals) {
    const int cls = declareClass("N");
    std::vector<int> params;
    const int plus = method(cls, "__operator+__", 2, &params);
    const int left = params[0], right = params[1];
    const int jump = emit({OP_JLEVC, right, k(0), 0});
    emit({OP_PUSHVAR, left, OP_PUSHVAR, right, OP_SUBC, k(1), OP_ADD, OP_POP});
    code()[jump + 3] = here();
    emit({OP_PUSHVAR, right, OP_CALLEFP, note, OP_PUSHVAR, right, OP_RET});
    record(cls)->finish();
    ASSERT_NE(record(cls)->operators[3], -1);

    Variable object = handle(cls, record(cls)->createObject());
    Variable sum = object + intValue(2);
    EXPECT_EQ(std::string(sum.getTypeInfo().get()), "int: 2");
    EXPECT_EQ(notes(), ints({0, 1, 2}));
    EXPECT_EQ(functionOf(plus).depth, 0);
}

// The left operand (or the object) is the first parameter; "set" takes
// (object, index, value), "get" (object, index).
TEST_F(UserClassRuntime, OperatorsReceiveTheLeftOperandFirst) {
    const int cls = declareClass("V");
    std::vector<int> p;
    method(cls, "__operator-__", 2, &p);
    emit({OP_PUSHVAR, p[1], OP_RET});  // answers the right operand
    p.clear();
    method(cls, "__operator*__", 2, &p);
    emit({OP_PUSHVAR, p[0], OP_RET});  // answers the left operand
    p.clear();
    method(cls, "__set__", 3, &p);
    emit({OP_PUSHVAR, p[1], OP_CALLEFP, note, OP_PUSHVAR, p[2], OP_CALLEFP, note, OP_RET0});
    p.clear();
    method(cls, "__get__", 2, &p);
    emit({OP_PUSHVAR, p[1], OP_MULC, k(10), OP_RET});
    p.clear();
    method(cls, "__operator==__", 2, &p);
    emit({OP_PUSHCONST, k(1), OP_RET});
    record(cls)->finish();

    Variable object = handle(cls, record(cls)->createObject());
    EXPECT_EQ(std::string((object - intValue(7)).getTypeInfo().get()), "int: 7");
    Variable product = object * intValue(7);
    EXPECT_EQ(product.getType(), Variable::USER_CLASS);
    EXPECT_EQ(product.payload.handle.object, object.payload.handle.object);
    object.setElement(intValue(4), intValue(9));
    EXPECT_EQ(notes(), ints({4, 9}));
    Variable element;
    object.getElement(element, intValue(3));
    EXPECT_EQ(std::string(element.getTypeInfo().get()), "int: 30");
    EXPECT_EQ(object == intValue(0), 1);
    EXPECT_EQ(thrown([&] { (void)(object / intValue(2)); }),
              "Interpreter::user_class_operator(): can't find operator \"operator/\" in \"" + name(cls) +
                  "\" class\n");
    EXPECT_EQ(top(), -1);
    // The slots the operator calls used above the top hold no copy of the
    // object any more (the parameter variables still do, as locals do).
    for (int i = 1; i <= 3; i++) EXPECT_NE(stack()[top() + i].getType(), Variable::USER_CLASS) << i;
}

// C's destructor, then B's, then A's, each with the whole object current
// (pushthis in A's code gives the C object); the parts are freed after.
TEST_F(UserClassRuntime, DestructionRunsFromTheMostDerivedClassWithTheWholeObjectCurrent) {
    const int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    method(a, "__~A__", 0);
    noteConstant(1);
    emit({OP_PUSHTHIS, a, OP_CALLEFP, note, OP_RET0});
    method(b, "__~B__", 0);
    noteConstant(2);
    emit({OP_RET0});
    method(c, "__~C__", 0);
    noteConstant(3);
    emit({OP_RET0});
    for (int id : {a, b, c}) record(id)->finish();
    EXPECT_EQ(record(c)->operators[UserClass::DESTRUCTOR], record(c)->functionAddresses[0]);

    const auto object = record(c)->createObject();
    Variable first = handle(c, object), second(first);
    record(c)->runDestructor(object.first, object.second, context);
    ASSERT_EQ(notes().size(), 4u);
    EXPECT_EQ(notes()[0], "int: 3");
    EXPECT_EQ(notes()[1], "int: 2");
    EXPECT_EQ(notes()[2], "int: 1");
    EXPECT_EQ(handleText(notes()[3]), handleText(first.getTypeInfo().get())) << "A's code sees the whole C object";
    for (int id : {a, b, c}) EXPECT_EQ(record(id)->getNumObjects(), 0);
    EXPECT_EQ(instances().top, -1);
    // Both handles are stale now.
    for (const Variable *value : {&first, &second})
        EXPECT_EQ(thrown([&] {
                      record(c)->set_object(value->payload.handle.object, value->payload.handle.instance, context);
                  }),
                  "UserClass::set_object(): object is NULL in \"" + name(c) + "\" class\n");
    // A stale handle and index -1 do nothing; an index outside the table fails.
    record(c)->runDestructor(object.first, object.second, context);
    record(c)->runDestructor(-1, 0, context);
    EXPECT_EQ(notes().size(), 4u);
    EXPECT_EQ(thrown([&] { record(c)->runDestructor(7, 0, context); }), "UserClass::runDestructor(): bad object 7\n");
}

// A release to 0 only queues the object; one stored again before the
// destructors run survives and leaves the list.
TEST_F(UserClassRuntime, PendingDestructorsSkipObjectsReferencedAgain) {
    const int a = declareClass("A");
    method(a, "__~A__", 0);
    emit({OP_PUSHTHIS, a, OP_CALLEFP, note, OP_RET0});
    record(a)->finish();
    const auto dropped = record(a)->createObject(), kept = record(a)->createObject();
    Variable keeper;
    {
        Variable first = handle(a, dropped), second = handle(a, kept);
    }
    EXPECT_EQ(record(a)->getPendingReleases().size(), 2);
    EXPECT_TRUE(notes().empty());
    keeper = handle(a, kept);
    interpreter.runDestructors(context);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(handleText(notes()[0]), handleText(handle(a, dropped).getTypeInfo().get()));
    EXPECT_EQ(record(a)->getPendingReleases().size(), 0);
    EXPECT_EQ(record(a)->getNumObjects(), 1);
    EXPECT_NE(record(a)->getObjectPointer(a, kept.first, kept.second), nullptr);

    // Clearing the program destroys the rest, whatever their counts.
    record(a)->runAllDestructors(context);
    EXPECT_EQ(record(a)->getNumObjects(), 0);
    EXPECT_EQ(notes().size(), 2u);
}

// A method call through an object value: point.get(p) answers x + p with the
// object's own x, the object current meanwhile; the handle stays below the
// result until the code after the call leaves the object.
TEST_F(UserClassRuntime, AMethodCallRunsWithItsObjectCurrentAndLeavesOneResult) {
    const int a = declareClass("A");
    const int x = member(a, "x");
    std::vector<int> params;
    const int get = method(a, "get", 1, &params);
    emit({OP_PUSHTHIS, a, OP_CALLEFP, note, OP_PUSHVAR, x, OP_ADDV, params[0], OP_RET});
    record(a)->finish();
    const auto first = record(a)->createObject(), second = record(a)->createObject();
    record(a)->getObjectPointer(a, first.first, first.second)->members()[0].setInt(10);
    record(a)->getObjectPointer(a, second.first, second.second)->members()[0].setInt(20);
    const int firstVar = variable(handle(a, first)), secondVar = variable(handle(a, second));

    const int before = top();
    run(emit({OP_PUSHVAR, firstVar, OP_PUSHCONST, k(1), OP_CALLUCF, a, get, 1, OP_LEAVEOBJECTKEEP, a,
              OP_PUSHVAR, secondVar, OP_PUSHCONST, k(2), OP_CALLUCF, a, get, 1, OP_LEAVEOBJECTKEEP, a, OP_ADD,
              OP_RET}));
    ASSERT_EQ(top(), before + 1);
    EXPECT_EQ(std::string(popValue().getTypeInfo().get()), "int: 33");
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(handleText(notes()[0]), handleText(valueOf(firstVar).getTypeInfo().get()));
    EXPECT_EQ(handleText(notes()[1]), handleText(valueOf(secondVar).getTypeInfo().get()));
    EXPECT_EQ(instances().top, -1);
    EXPECT_EQ(record(a)->currentObject, -1);
    EXPECT_EQ(&valueOf(x), scopeOf(a)->values.get()) << "the scope's own storage is back";
    EXPECT_EQ(functionOf(get).depth, 0);
}

// Both object calls refuse what is no object of the class they were compiled
// for, each with its own name; a stale handle is named as a NULL object.
TEST_F(UserClassRuntime, MethodCallsRefuseValuesThatAreNoSuitableObject) {
    const int a = declareClass("A"), other = declareClass("O");
    const int f = method(a, "f", 0);
    emit({OP_RET0});
    for (int id : {a, other}) record(id)->finish();
    const auto gone = record(a)->createObject();
    const Variable stale = handle(a, gone);
    record(a)->destructor(gone.first, gone.second);
    const Variable unrelated = handle(other, record(other)->createObject());
    struct Case {
        Variable value;
        int numArgs;
        std::string message;  // after "Machine::<handler>(): ", or whole when it starts with "User"
    };
    const Case cases[] = {
        {intValue(7), 0, "\"int: 7\" is not a user class\n"},
        {unrelated, 0, "\"" + std::string(unrelated.getTypeInfo().get()) + "\" is not a suitable user class\n"},
        {stale, 0, "UserClass::set_object(): object is NULL in \"" + name(a) + "\" class\n"},
        {handle(a, {gone.first + 5, 0}), 0,
         "UserClass::getObjectPointer(): bad object " + std::to_string(gone.first + 5) + "\n"},
        {stale, 50, "bad number of arguments\n"},
    };
    const std::pair<int, std::string> handlers[] = {{OP_CALLUCF, "do_callucf"}, {OP_CALLUCFV, "do_callucfv"}};
    for (const auto &[opcode, handler] : handlers) {
        for (const Case &c : cases) {
            const int value = variable(c.value);
            const int before = top();
            const std::string message =
                thrown([&] { run(emit({OP_PUSHVAR, value, opcode, a, f, c.numArgs, OP_LEAVEOBJECTKEEP, a, OP_RET})); });
            const std::string expected =
                c.message.rfind("User", 0) == 0 ? c.message : "Machine::" + handler + "(): " + c.message;
            EXPECT_EQ(message, expected) << handler;
            EXPECT_EQ(instances().top, -1) << handler << ": nothing stays entered";
            EXPECT_EQ(functionOf(f).depth, 0);
            stack().setTop(before);
        }
    }
}

// A's f answers 1, B's override answers 2, A's g answers this.f() through
// callthisv. Virtual calls follow the object's own class; the plain call
// keeps the compiled method; code of A run for a B object reaches B's f.
TEST_F(UserClassRuntime, VirtualCallsRunTheOverrideOfTheWholeObject) {
    const int a = declareClass("A"), b = declareClass("B");
    const int fa = method(a, "f", 0);
    emit({OP_PUSHCONST, k(1), OP_RET});
    const int g = method(a, "g", 0);
    emit({OP_CALLTHISV, a, fa, OP_RET});
    const int fb = method(b, "f", 0);
    emit({OP_PUSHCONST, k(2), OP_RET});
    record(b)->setBaseClassID(a);
    for (int id : {a, b}) record(id)->finish();
    ASSERT_NE(record(b)->overrides.find(fa), nullptr);
    ASSERT_EQ(record(b)->overrides.find(fa)->value, fb);
    const int aObject = variable(handle(a, record(a)->createObject()));
    const int bObject = variable(handle(b, record(b)->createObject()));

    struct Case {
        int object, opcode, function;
        const char *result;
    };
    const Case cases[] = {
        {bObject, OP_CALLUCFV, fa, "int: 2"}, {aObject, OP_CALLUCFV, fa, "int: 1"},
        {bObject, OP_CALLUCF, fa, "int: 1"},  {bObject, OP_CALLUCF, g, "int: 2"},
        {aObject, OP_CALLUCF, g, "int: 1"},   {bObject, OP_CALLUCFV, g, "int: 2"},
    };
    for (const Case &c : cases) {
        const int before = top();
        run(emit({OP_PUSHVAR, c.object, c.opcode, a, c.function, 0, OP_LEAVEOBJECTKEEP, a, OP_RET}));
        ASSERT_EQ(top(), before + 1) << c.result;
        EXPECT_EQ(std::string(popValue().getTypeInfo().get()), c.result)
            << (c.object == bObject ? "B object, " : "A object, ") << "opcode " << c.opcode;
        EXPECT_EQ(instances().top, -1);
        EXPECT_EQ(record(a)->mostDerivedClass, -1) << "leaving undoes the link";
        for (int function : {fa, fb, g}) EXPECT_EQ(functionOf(function).depth, 0);
    }
}

// delete of an object that two values hold: B's destructor then A's run,
// every part is freed, and both values turn stale. Deleting nothing (int 0,
// a null handle, the stale handle again) does nothing; other values are
// refused.
// Freeing an object frees its parts deepest first, also over a chain longer
// than one loop frees at once: each part's member lets go of its own
// witness, and the witnesses (with a destructor, so they wait) queue up in
// that order.
TEST_F(UserClassRuntime, FreeingAnObjectFreesItsPartsDeepestFirst) {
    const int witness = declareClass("W");
    record(witness)->finish();
    record(witness)->operators[UserClass::DESTRUCTOR] = 0;
    for (int levels : {3, 70, 140}) {
        std::vector<int> chain;
        for (int i = 0; i < levels; i++) {
            const std::string className = "L" + std::to_string(levels) + "_" + std::to_string(i);
            chain.push_back(declareClass(className.c_str(), i ? chain.back() : -1));
            scopeOf(chain.back())->addVariable(Variable::USER_CLASS, witness, "held");
        }
        for (int id : chain) record(id)->finish();
        const auto object = record(chain.back())->createObject();
        std::vector<int> witnesses;
        for (int i = 0; i < levels; i++) {
            const auto held = record(witness)->createObject();
            witnesses.push_back(held.first);
            UserClass::Object *part = record(chain.back())->getObjectPointer(chain[i], object.first, object.second);
            part->members()[0].setUserClass(witness, held.first, held.second);
        }
        record(witness)->clearPendingReleases();
        record(chain.back())->destructor(object.first, object.second);
        for (int id : chain) EXPECT_EQ(record(id)->getNumObjects(), 0) << levels;
        const Vector<int> &queued = record(witness)->getPendingReleases();
        ASSERT_EQ(queued.size(), levels);
        for (int i = 0; i < levels; i++) EXPECT_EQ(queued[i], witnesses[i]) << levels << " " << i;
        record(witness)->clearPendingReleases();
    }
    record(witness)->operators[UserClass::DESTRUCTOR] = -1;  // the witnesses left go without code
}

TEST_F(UserClassRuntime, DeleteDestroysAScriptObjectAtOnceWhateverItsCount) {
    const int a = declareClass("A"), b = declareClass("B", a);
    const int f = method(a, "f", 0);
    emit({OP_RET0});
    method(a, "__~A__", 0);
    noteConstant(1);
    emit({OP_RET0});
    method(b, "__~B__", 0);
    noteConstant(2);
    emit({OP_RET0});
    for (int id : {a, b}) record(id)->finish();
    const int first = variable(handle(b, record(b)->createObject()));
    const int second = variable(valueOf(first));

    const int before = top();
    run(emit({OP_PUSHVAR, first, OP_CALLCD, OP_RET0}));
    popValue();
    EXPECT_EQ(top(), before);
    EXPECT_EQ(notes(), ints({2, 1}));
    for (int id : {a, b}) EXPECT_EQ(record(id)->getNumObjects(), 0);
    EXPECT_EQ(instances().top, -1);
    for (int value : {first, second}) {
        EXPECT_EQ(thrown([&] { run(emit({OP_PUSHVAR, value, OP_CALLUCF, a, f, 0, OP_LEAVEOBJECTDROP, a, OP_RET0})); }),
                  "UserClass::set_object(): object is NULL in \"" + name(b) + "\" class\n");
        stack().setTop(before);
    }

    Variable nullMember, noClass;
    nullMember.setType(Variable::USER_CLASS);
    nullMember.setClassID(a);
    noClass.setType(Variable::USER_CLASS);
    noClass.setClassID(-1);
    for (const Variable &nothing : {intValue(0), nullMember, noClass, Variable(valueOf(second))}) {
        const int value = variable(nothing);
        run(emit({OP_PUSHVAR, value, OP_CALLCD, OP_RET0}));
        popValue();
        EXPECT_EQ(top(), before) << nothing.getTypeInfo().get();
    }
    EXPECT_EQ(notes().size(), 2u);
    for (const Variable &refused : {intValue(5), stringValue("B"), floatValue(0)}) {
        const int value = variable(refused);
        EXPECT_EQ(thrown([&] { run(emit({OP_PUSHVAR, value, OP_CALLCD, OP_RET0})); }),
                  "Machine::do_callcd(): \"" + std::string(refused.getTypeInfo().get()) +
                      "\" is not a suitable class\n");
        stack().setTop(before);
    }
}

// An extern object goes through its class, which deletes what the script
// made and refuses anything else.
TEST_F(UserClassRuntime, DeleteHandsAnExternObjectToItsClass) {
    auto &made = interpreter.adopt(new TestDouble::TestExternClass("Made", {ExternTypeId{9301, "Made*"}}));
    made.constructorArgs = {0};
    const int index = interpreter.findExternClass("Made");
    const int object = variable(Variable());
    run(emit({OP_CALLECC, index, 0, OP_POPVAR, object, OP_PUSHVAR, object, OP_CALLCD, OP_RET0}));
    popValue();
    const Variable::Handle deleted = valueOf(object).payload.handle;
    ASSERT_EQ(made.destructorCalls, std::vector<int>{deleted.object});
    ASSERT_EQ(made.destroyed.size(), 1u);
    EXPECT_EQ(made.destroyed[0], made.ownedObjects[0].get());

    Variable foreign;
    foreign.setExternClass(index, deleted.object + 7, 0);
    const int value = variable(foreign);
    EXPECT_EQ(thrown([&] { run(emit({OP_PUSHVAR, value, OP_CALLCD, OP_RET0})); }),
              "ExternClass::destructor(): object is not constructed in \"Made\" class\n");
    stack().setTop(-1);
}

}  // namespace
}  // namespace MachineTest
