// Peephole rules on calls and the collapse of forwarding functions, on
// hand-built functions and classes run by the real machine: trivial bodies
// inlined at their callers, virtual calls made direct, trivial getters left
// as calls that check their object, and bodies that only pass their
// arguments on reduced to the call. Each rewrite is also run before and after.
#include <functional>

#define ORVANEL_TEST_REAL_USER_CALLS
#include "tests/script/runtime/support/OptimizerFixture.h"

namespace MachineTest {
namespace {

using Words = std::vector<int>;

// Fixture whose g and arr are variable ids, looked up through valueOf and arrayOf. The constructor
// gives the tests known data: g holds 40 and arr maps key 1 to 11, so a body that reads arr with 1
// on the stack returns 11.
class OptimizerCalls : public OptimizerFixture {
protected:
    OptimizerCalls() {
        g = variable(intValue(40));
        arr = array(4);
        arrayOf(arr).set(intValue(1), intValue(11));
    }

    // A script function of the global scope whose body is the given words
    // (they may name the parameters): its symbol id.
    int define(const std::vector<int> &references, const std::function<Words(const std::vector<int> &)> &body) {
        const int id = function();
        NameSpace::FunctionEntry &entry = functionOf(id);
        std::vector<int> parameters;
        for (int reference : references) {
            NameSpace::Argument argument;
            argument.reference = static_cast<uint8_t>(reference);
            // Each parameter gets its own variable in the function's space. The ids are collected
            // in declaration order, so p[0] in a body callback is the first parameter, which the
            // caller pushes last and the body pops first.
            argument.id = variable(Variable(), entry.space);
            parameters.push_back(argument.id);
            entry.arguments.append(std::move(argument));
        }
        const int start = here();
        functionOf(id).start = start;
        // The address is recorded twice, in the function entry and in the global scope's address
        // table, and the two must agree.
        global->functionAddressData[NameSpace::indexOf(id)] = start;
        for (int word : body(parameters)) interpreter.emit(word);
        // The end is one past the last word, so start up to end is exactly the body. Tests rely on
        // this to list a body and to find a caller emitted right behind it.
        functionOf(id).end = here();
        return id;
    }
    int zero() { return k(0); }

    // Words of a caller after one walk that starts at the caller.
    Words walkCaller(const Words &caller, int targetOffset = -1) {
        // Emits the caller at the end of the code and walks it there. With a targetOffset, a jump
        // placed behind the caller makes the word at that offset a jump target: offset 2 in callf,
        // id, pop marks the pop.
        const int start = here();
        for (int word : caller) interpreter.emit(word);
        const int end = here();
        if (targetOffset >= 0) emit({OP_JMP, start + targetOffset});
        peephole(start, 0);
        // The same number of words is read back as was put in, so a shorter replacement must be
        // filled up with nops, and the extra jump stays out of the result.
        return Words(code().begin() + start, code().begin() + end);
    }
    // A caller run before and after a whole optimize of it: the results and
    // the global variable must agree.
    void expectSameRun(const Words &caller) {
        // The caller runs in place, is optimised from its own start, then runs again from the same
        // address. Functions defined earlier lie in front of start.
        const int start = here();
        for (int word : caller) interpreter.emit(word);
        valueOf(g).setInt(40);
        const std::string expected = outcome(start) + " g=" + valueOf(g).getTypeInfo().get();

        // A setter in the first run can leave another value in g, such as 2 or 5. Putting 40 back
        // gives the second run the same starting state, so a store lost by the rewrite shows up as
        // g=40.
        valueOf(g).setInt(40);
        optimizer().optimize(start);
        EXPECT_EQ(outcome(start) + " g=" + valueOf(g).getTypeInfo().get(), expected) << listingFrom(start);
    }

    int g = 0, arr = 0;
};

// Walks each caller and compares its words, then runs a second copy of it before and after a whole
// optimize. A case with an empty run checks the words alone.
TEST_F(OptimizerCalls, TrivialFunctionsAreInlined) {
    struct Case {
        const char *name;
        std::vector<int> references;
        std::function<Words(const std::vector<int> &)> body;
        Words caller;     // CALLF 0 names the function
        Words expected;   // empty: unchanged
        Words run;        // a caller to run both ways (CALLF 0 names the function)
    };
    // The constant ids are made once, so the bodies, callers and expected words name the same
    // constants.
    const int five = k(5);
    const int two = k(2);
    // Inlining works because setvar stores the top value and leaves it on the stack. In the setter
    // returning a constant, the caller pushes 2, the body stores it in g and returns 5, and the
    // pop drops the 5; popvar g, nop has the same effect. Without that pop the returned value is
    // still wanted, so the call stays. An array setter becomes arrayset when its key is the first
    // value popped, p[0]; using p[1] as the key is refused.
    const std::vector<Case> cases = {
        {"a variable", {}, [&](auto &) { return Words{OP_PUSHVAR, g, OP_RET}; }, {OP_CALLF, 0}, {OP_PUSHVAR, g},
         {OP_CALLF, 0, OP_RET}},
        {"pushconst, ret", {}, [&](auto &) { return Words{OP_PUSHCONST, five, OP_RET}; }, {OP_CALLF, 0},
         {OP_PUSHCONST, five}, {OP_CALLF, 0, OP_RET}},
        {"ret0", {}, [&](auto &) { return Words{OP_RET0}; }, {OP_CALLF, 0}, {OP_PUSHCONST, zero()},
         {OP_CALLF, 0, OP_RET}},
        {"retc", {}, [&](auto &) { return Words{OP_RETC, five}; }, {OP_CALLF, 0}, {OP_PUSHCONST, five},
         {OP_CALLF, 0, OP_RET}},
        {"an array element", {0}, [&](auto &p) { return Words{OP_SETVAR, p[0], OP_ARRAYGET, arr, OP_RET}; },
         {OP_CALLF, 0}, {OP_ARRAYGET, arr}, {OP_PUSHCONST, k(1), OP_CALLF, 0, OP_RET}},
        {"a setter returning nothing", {0}, [&](auto &p) { return Words{OP_SETVAR, p[0], OP_POPVAR, g, OP_RET0}; },
         {OP_CALLF, 0, OP_POP}, {OP_POPVAR, g, OP_NOP}, {OP_PUSHCONST, five, OP_CALLF, 0, OP_POP, OP_PUSHVAR, g, OP_RET}},
        {"a setter returning a constant", {0},
         [&](auto &p) { return Words{OP_SETVAR, p[0], OP_POPVAR, g, OP_RETC, five}; }, {OP_CALLF, 0, OP_POP},
         {OP_POPVAR, g, OP_NOP}, {OP_PUSHCONST, two, OP_CALLF, 0, OP_POP, OP_PUSHVAR, g, OP_RET}},
        {"a setter with pushconst, ret", {0},
         [&](auto &p) { return Words{OP_SETVAR, p[0], OP_POPVAR, g, OP_PUSHCONST, five, OP_RET}; },
         {OP_CALLF, 0, OP_POP}, {OP_POPVAR, g, OP_NOP}, {OP_PUSHCONST, two, OP_CALLF, 0, OP_POP, OP_PUSHVAR, g, OP_RET}},
        {"needs the pop", {0}, [&](auto &p) { return Words{OP_SETVAR, p[0], OP_POPVAR, g, OP_RET0}; }, {OP_CALLF, 0},
         {}, {OP_PUSHCONST, two, OP_CALLF, 0, OP_RET}},
        {"an array setter", {0, 0},
         [&](auto &p) { return Words{OP_POPVAR, p[0], OP_SETVAR, p[1], OP_POPARRAYVAR, arr, p[0], OP_RET0}; },
         {OP_CALLF, 0, OP_POP}, {OP_ARRAYSET, arr, OP_NOP},
         {OP_PUSHCONST, five, OP_PUSHCONST, two, OP_CALLF, 0, OP_POP, OP_PUSHCONST, two, OP_ARRAYGET, arr, OP_RET}},
        {"needs the key variable", {0, 0},
         [&](auto &p) { return Words{OP_POPVAR, p[0], OP_SETVAR, p[1], OP_POPARRAYVAR, arr, p[1], OP_RET0}; },
         {OP_CALLF, 0, OP_POP}, {}, {}},
        {"no rule for a body that computes", {}, [&](auto &) { return Words{OP_PUSHVAR, g, OP_NEG, OP_RET}; },
         {OP_CALLF, 0}, {}, {OP_CALLF, 0, OP_RET}},
        {"not with a by-reference parameter", {1},
         [&](auto &p) { return Words{OP_SETVAR, p[0], OP_POPVAR, g, OP_RET0}; }, {OP_CALLF, 0, OP_POP}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The body is emitted before the caller, so its id and address exist when the walk meets
        // the call.
        const int id = define(c.references, c.body);
        // Puts the real function id in place of the 0 that directly follows a callf word. The
        // tables need this placeholder because the function is defined after they are built.
        auto named = [id](Words words) {
            for (size_t i = 0; i + 1 < words.size(); i++)
                if (words[i] == OP_CALLF && words[i + 1] == 0) words[i + 1] = id;
            return words;
        };
        const Words caller = named(c.caller);
        // An empty expected list stands for the unchanged caller, so the refused cases need no
        // copy of it.
        EXPECT_EQ(listing(walkCaller(caller)), listing(c.expected.empty() ? caller : c.expected));
        if (!c.run.empty()) expectSameRun(named(c.run));
    }
}

// A jump that lands on the pop brings its own value to drop. If callf, id, pop became popvar, g,
// nop, that path would reach a nop and leave the value on the stack, so both setter rules must
// leave the call alone.
TEST_F(OptimizerCalls, SetterRulesAreRefusedWhenThePopIsAJumpTarget) {
    const int setter = define({0}, [&](auto &p) { return Words{OP_SETVAR, p[0], OP_POPVAR, g, OP_RET0}; });
    const int arraySetter = define({0, 0}, [&](auto &p) {
        return Words{OP_POPVAR, p[0], OP_SETVAR, p[1], OP_POPARRAYVAR, arr, p[0], OP_RET0};
    });
    for (int id : {setter, arraySetter})
        EXPECT_EQ(listing(walkCaller({OP_CALLF, id, OP_POP}, 2)), listing({OP_CALLF, id, OP_POP}));
}

// Adds script classes to the fixture. The order matters: declare the classes, add their variables
// and methods, and create objects last, since object() finishes the class records.
class OptimizerMethods : public OptimizerCalls {
protected:
    // Creates the class with a scope of its own under the global one and links that scope back to
    // the class id. A base of -1 means there is no base class.
    int declareClass(const char *name, int base = -1) {
        const int id = global->addClass(name);
        NameSpace::ClassEntry &entry = global->classes[NameSpace::indexOf(id)];
        entry.space = new NameSpace(global, name);
        entry.space->classID = id;
        if (base != -1) interpreter.get_user_class(id)->setBaseClassID(base);
        return id;
    }
    NameSpace *scopeOf(int classID) { return global->classes[NameSpace::indexOf(classID)].space; }
    // A parameterless method whose body is the given words.
    int method(int classID, Words words) {
        // Unlike define, this registers the function and its address in the class scope. The
        // running counter in the name keeps methods of one class apart, and the function's own
        // space carries the function id.
        NameSpace *scope = scopeOf(classID);
        const int id = scope->addFunction(("m" + std::to_string(names++)).c_str(), 0);
        functionOf(id).space = new NameSpace(scope, nullptr);
        functionOf(id).space->functionID = id;
        const int start = here();
        functionOf(id).start = start;
        scope->functionAddressData[NameSpace::indexOf(id)] = start;
        for (int word : words) interpreter.emit(word);
        functionOf(id).end = here();
        return id;
    }
    // A global variable holding a new object of the class.
    int object(int classID) {
        // Every class record that exists is finished before the object is made, not just the
        // requested one, and null slots are skipped. A second call finishes the same records
        // again.
        for (UserClass *record : interpreter.userClasses)
            if (record) record->finish();
        // createObject returns a pair, the object and its instance; both go into the handle
        // together with the class id.
        const auto made = interpreter.get_user_class(classID)->createObject();
        Variable handle;
        handle.setUserClass(classID, made.first, made.second);
        return variable(handle);
    }
};

// A trivial getter could be replaced by its push, but the call is also where a bad object is
// noticed. The expected lists are all empty, so each call must come through the walk word for
// word.
TEST_F(OptimizerMethods, GetterCallsKeepTheirObjectCheck) {
    const int a = declareClass("A");
    const int b = declareClass("B", a);
    const int x = scopeOf(a)->addVariable(Variable::INT, -1, "x");
    const int y = scopeOf(b)->addVariable(Variable::INT, -1, "y");
    const int getX = method(a, {OP_PUSHVAR, x, OP_RET});
    const int getGlobal = method(a, {OP_PUSHVAR, g, OP_RET});
    const int getBaseMember = method(b, {OP_PUSHVAR, x, OP_RET});
    const int getY = method(b, {OP_PUSHVAR, y, OP_RET});
    const int five = k(5);
    const int getFive = method(a, {OP_RETC, five});
    const int getZero = method(a, {OP_RET0});
    const int getConstant = method(a, {OP_PUSHCONST, five, OP_RET});
    const int computes = method(a, {OP_PUSHVAR, x, OP_NEG, OP_RET});
    const int objectB = object(b);
    // The object of class B has one member part per class: x in the A part becomes 3 and, below, y
    // in the B part becomes 4. Both are member 0 of their part, so the different values show a
    // read from the wrong part.
    interpreter.get_user_class(b)->getObjectPointer(a, valueOf(objectB).payload.handle.object,
                                                    valueOf(objectB).payload.handle.instance)->members()[0].setInt(3);
    interpreter.get_user_class(b)->getObjectPointer(b, valueOf(objectB).payload.handle.object,
                                                    valueOf(objectB).payload.handle.instance)->members()[0].setInt(4);

    // This variable keeps the handle of an object whose destructor has run, so it names an object
    // that is gone.
    const int freed = object(b);
    const Variable::Handle freedHandle = valueOf(freed).payload.handle;
    interpreter.get_user_class(b)->destructor(freedHandle.object, freedHandle.instance);
    // A value typed as an object of class B that was given no object, as distinct from the plain
    // int below, which is no object at all.
    Variable nullHandle;
    nullHandle.setType(Variable::USER_CLASS);
    nullHandle.setClassID(b);
    const int nullB = variable(nullHandle);
    const int plainInt = variable(intValue(0));

    struct Case {
        const char *name;
        int classID, method, leave;
        Words expected;  // empty: unchanged
    };
    // Calls of trivial getters stay calls: only the call checks its object.
    const std::vector<Case> cases = {
        {"a member of the class", a, getX, OP_LEAVEOBJECTKEEP, {}},
        {"a member of the derived class", b, getY, OP_LEAVEOBJECTKEEP, {}},
        {"a global", a, getGlobal, OP_LEAVEOBJECTKEEP, {}},
        {"a base member", b, getBaseMember, OP_LEAVEOBJECTKEEP, {}},
        {"retc", a, getFive, OP_LEAVEOBJECTKEEP, {}},
        {"ret0", a, getZero, OP_LEAVEOBJECTKEEP, {}},
        {"pushconst, ret", a, getConstant, OP_LEAVEOBJECTKEEP, {}},
        {"a dropped result", a, getX, OP_LEAVEOBJECTDROP, {}},
        {"a dropped global", a, getGlobal, OP_LEAVEOBJECTDROP, {}},
        {"a body that computes", a, computes, OP_LEAVEOBJECTKEEP, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Words call = {OP_CALLUCF, c.classID, c.method, 0, c.leave, c.classID};
        EXPECT_EQ(listing(walkCaller(call)), listing(c.expected.empty() ? call : c.expected));
        // Offset 4 is the leave word, after callucf and its three operands. A jump there must not
        // change the outcome either.
        EXPECT_EQ(listing(walkCaller(call, 4)), listing(call)) << "the leave is a jump target";
        // With a kept result, ret returns what the getter gave. With a dropped result nothing of
        // the call remains, so a 5 is pushed beneath the object first and ret has that to return.
        const Words run = c.leave == OP_LEAVEOBJECTKEEP ? Words{OP_PUSHVAR, objectB, OP_CALLUCF, c.classID, c.method,
                                                                0, c.leave, c.classID, OP_RET}
                                                        : Words{OP_PUSHCONST, five, OP_PUSHVAR, objectB, OP_CALLUCF,
                                                                c.classID, c.method, 0, c.leave, c.classID, OP_RET};
        expectSameRun(run);
        // A freed object, a null handle of the class and a plain int fail
        // in optimised code exactly as the call fails.
        for (int bad : {freed, nullB, plainInt}) {
            SCOPED_TRACE(bad == freed ? "freed object" : bad == nullB ? "null handle" : "int value");
            Words failing = run;
            // The operand of pushvar is word 1 in the keep form and word 3 in the drop form, where
            // pushconst and its operand come first.
            failing[c.leave == OP_LEAVEOBJECTKEEP ? 1 : 3] = bad;
            expectSameRun(failing);
        }
    }
}

// A method listed as virtual in its class record must keep the virtual call; any other can be
// called directly. In the callthisv case the direct form is one word shorter, so a nop fills the
// gap.
TEST_F(OptimizerMethods, CallsOfMethodsNoClassOverridesBecomeDirect) {
    const int a = declareClass("A");
    // Both bodies negate a constant, which makes them too complex to inline. The walk therefore
    // shows the direct call itself and not an inlined body.
    const int plain = method(a, {OP_PUSHCONST, k(1), OP_NEG, OP_RET});
    const int overridden = method(a, {OP_PUSHCONST, k(2), OP_NEG, OP_RET});
    interpreter.get_user_class(a)->addVirtualFunction(overridden);
    struct Case {
        const char *name;
        Words call, expected;
    };
    const std::vector<Case> cases = {
        {"callucfv", {OP_CALLUCFV, a, plain, 0}, {OP_CALLUCF, a, plain, 0}},
        {"stays virtual", {OP_CALLUCFV, a, overridden, 0}, {OP_CALLUCFV, a, overridden, 0}},
        {"callthisv", {OP_CALLTHISV, a, plain}, {OP_CALLF, plain, OP_NOP}},
        {"stays virtual", {OP_CALLTHISV, a, overridden}, {OP_CALLTHISV, a, overridden}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listing(walkCaller(c.call)), listing(c.expected));
        // The jump lands on the first word of the call. The replacement starts at the same word
        // and does the same work, so the rewrite is still allowed.
        EXPECT_EQ(listing(walkCaller(c.call, 0)), listing(c.expected)) << "no target check";
    }
    const int objectA = object(a);
    expectSameRun({OP_PUSHVAR, objectA, OP_CALLUCFV, a, plain, 0, OP_LEAVEOBJECTKEEP, a, OP_RET});
}

class OptimizerForwarding : public OptimizerCalls {};

// Combines 16 call tails with four endings, the empty one included. The code is only rewritten and
// compared here, not run, so operands such as 77 need not name a real function.
TEST_F(OptimizerForwarding, EveryTailCollapsesWithOneDefaultReturn) {
    const int a = variable(intValue(0)), b = variable(intValue(0));
    const int kk = k(3);
    const std::vector<Words> tails = {
        {OP_CALLF, 77, OP_RET},
        {OP_CALLEF, 5, OP_RET},
        {OP_CALLAF, arr, 2, OP_RET},
        {OP_CALLTHISV, 9, 77, OP_RET},
        {OP_CALLEFP, 5, OP_RET0},
        {OP_CALLAFP, arr, 2, OP_RET0},
        {OP_CALLEFP, 5, OP_RETC, kk},
        {OP_CALLAFP, arr, 2, OP_RETC, kk},
        {OP_CALLF, 77, OP_POP, OP_RET0},
        {OP_CALLTHISV, 9, 77, OP_POP, OP_RET0},
        {OP_CALLF, 77, OP_POP, OP_RETC, kk},
        {OP_CALLTHISV, 9, 77, OP_POP, OP_RETC, kk},
        {OP_PUSHVAR, g, OP_CALLECF, 1, 2, OP_RET},
        {OP_PUSHVAR, g, OP_CALLECFP, 1, 2, OP_RET0},
        {OP_PUSHVAR, g, OP_CALLECFP, 1, 2, OP_RETC, kk},
        {OP_ARRAYGET, arr, OP_RET},
    };
    const std::vector<Words> defaultReturns = {{OP_PUSHCONST, kk, OP_RET}, {OP_RETC, kk}, {OP_RET0}, {}};
    for (const Words &tail : tails) {
        for (const Words &trailing : defaultReturns) {
            SCOPED_TRACE(listing(tail) + " then " + listing(trailing));
            // This prologue leaves the stack as it found it. With y below x, popvar a takes x,
            // setvar b copies y and leaves it, and pushvar a puts x back. Its sole effect is to
            // fill a and b, which the tails do not read.
            const Words prologue = {OP_POPVAR, a, OP_SETVAR, b, OP_PUSHVAR, a};
            Words body = prologue;
            body.insert(body.end(), tail.begin(), tail.end());
            body.insert(body.end(), trailing.begin(), trailing.end());
            const int begin = here();
            for (int word : body) interpreter.emit(word);
            // Called directly, optimize_function works in place and keeps the length: the six
            // prologue words and the unreachable default return turn into nops around the
            // untouched tail.
            optimizer().optimize_function(begin, here());
            Words expected(prologue.size(), OP_NOP);
            expected.insert(expected.end(), tail.begin(), tail.end());
            expected.insert(expected.end(), trailing.size(), OP_NOP);
            EXPECT_EQ(listingFrom(begin), listing(expected));
        }
    }
    // A body that does anything else stays.
    for (const Words &body : std::vector<Words>{
             {OP_POPVAR, a, OP_SETVAR, b, OP_PUSHVAR, b, OP_CALLF, 77, OP_RET},  // pushes not mirrored
             {OP_POPVAR, a, OP_POPVAR, b, OP_PUSHVAR, b, OP_PUSHVAR, a, OP_CALLF, 77, OP_RET},  // no setvar
             {OP_SETVAR, a, OP_CALLF, 77, OP_NEG, OP_RET},  // the result is not returned as it is
             {OP_POPVARVAR, a, b, OP_PUSHVARVAR, b, a, OP_CALLF, 77, OP_RET},
         }) {
        // In the first body, y below x becomes y below y, because b is pushed where a was popped.
        // Removing that prologue would change the arguments of the call.
        SCOPED_TRACE(listing(body));
        const int begin = here();
        for (int word : body) interpreter.emit(word);
        optimizer().optimize_function(begin, here());
        EXPECT_EQ(listingFrom(begin), listing(body));
    }
}

// The callees of two and three parameters treat each argument differently, so a mix-up changes the
// result: with the arguments 1 and 2, g(a, b) gives 12 and g(b, a) gives 21.
TEST_F(OptimizerForwarding, ForwardingFunctionsReduceToTheirCall) {
    // g(x, y) = x * 10 + y, compiled as the compiler does.
    const int target = define({0, 0}, [&](auto &p) {
        return Words{OP_POPVAR, p[0], OP_POPVAR, p[1], OP_PUSHVAR, p[0], OP_PUSHCONST, k(10), OP_MUL,
                     OP_PUSHVAR, p[1], OP_ADD, OP_RET, OP_PUSHCONST, k(0), OP_RET};
    });
    const int unary = define({0}, [&](auto &p) {
        return Words{OP_POPVAR, p[0], OP_PUSHVAR, p[0], OP_NEG, OP_RET, OP_PUSHCONST, k(0), OP_RET};
    });
    const int none = define({}, [&](auto &) { return Words{OP_PUSHVAR, g, OP_NEG, OP_RET}; });
    const int triple = define({0, 0, 0}, [&](auto &p) {
        return Words{OP_POPVAR, p[0], OP_POPVAR, p[1], OP_POPVAR, p[2], OP_PUSHVAR, p[0], OP_PUSHVAR, p[1],
                     OP_SUB, OP_PUSHVAR, p[2], OP_MUL, OP_RET};
    });
    struct Case {
        const char *name;
        std::vector<int> references;
        int callee;
        std::vector<int> order;  // parameters pushed, last pushed first argument
        bool collapses;
    };
    const std::vector<Case> cases = {
        {"f(a, b) returns g(a, b)", {0, 0}, target, {1, 0}, true},
        {"f(a) returns g(a)", {0}, unary, {0}, true},
        {"f() returns g()", {}, none, {}, true},
        {"f(a, b) returns g(b, a) keeps its prologue", {0, 0}, target, {0, 1}, false},
        {"f(a, b) with a by-reference parameter", {0, 1}, target, {1, 0}, false},
        {"f(a, b, c) merges its pops and pushes first", {0, 0, 0}, triple, {2, 1, 0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken after the callees and before f, so the optimize below covers f and its caller but
        // leaves the callees as they were defined.
        const int start = here();
        const int f = define(c.references, [&](auto &p) {
            Words body;
            for (int parameter : p) body.insert(body.end(), {OP_POPVAR, parameter});
            // The order {1, 0} pushes b and then a, which puts a on top as the first argument and
            // mirrors the pops. The order {0, 1} swaps the arguments, so the prologue does real
            // work.
            for (int index : c.order) body.insert(body.end(), {OP_PUSHVAR, p[index]});
            body.insert(body.end(), {OP_CALLF, c.callee, OP_RET, OP_PUSHCONST, k(0), OP_RET});
            return body;
        });
        Words caller;
        // Pushes the constants from the highest down to 1, so the first parameter receives 1, the
        // second 2 and the third 3.
        for (int i = static_cast<int>(c.references.size()); i > 0; i--) caller.insert(caller.end(), {OP_PUSHCONST, k(i)});
        caller.insert(caller.end(), {OP_CALLF, f, OP_RET});
        for (int word : caller) interpreter.emit(word);
        const int callerAt = here() - static_cast<int>(caller.size());
        const std::string expected = outcome(callerAt);
        optimizer().optimize(start);
        // The whole optimize also closes up the code, so the body's bounds are read again from the
        // entry; addresses noted earlier, such as callerAt, may no longer fit.
        const NameSpace::FunctionEntry &entry = functionOf(f);
        const std::string body = listing(Words(code().begin() + entry.start, code().begin() + entry.end));
        if (c.collapses) {
            EXPECT_EQ(body, "callf " + std::to_string(c.callee) + "; ret");
        } else {
            // A substring is enough here, since pops that stay may have been merged into a longer
            // instruction.
            EXPECT_NE(body.find("popvar"), std::string::npos) << body;
        }
        // The caller was emitted straight after f, so it now begins at the new end of the body.
        EXPECT_EQ(outcome(entry.end), expected) << "the caller follows the body";
    }
}

TEST_F(OptimizerForwarding, ByReferenceParametersStillReachTheCaller) {
    // The caller copies a by-reference argument back from the parameter
    // variable after the call; the forwarding body must still set it.
    const int callee = define({0, 0}, [&](auto &p) {
        return Words{OP_POPVAR, p[0], OP_POPVAR, p[1], OP_PUSHVAR, p[0], OP_PUSHVAR, p[1], OP_SUB, OP_RET};
    });
    const int start = here();
    const int f = define({0, 1}, [&](auto &p) {
        return Words{OP_POPVAR, p[0], OP_POPVAR, p[1], OP_PUSHVAR, p[1], OP_PUSHVAR, p[0], OP_CALLF, callee, OP_RET};
    });
    // The second parameter of f is the by-reference one. The caller pushes 2 and then 9, so the
    // first parameter takes 9 and this one takes 2.
    const int reference = parameter(f, 1);
    // The value -1 is a marker, set again before the second run. If the optimised body no longer
    // stored its parameter, the caller would read -1, or without the reset a 2 left over from the
    // first run.
    valueOf(reference).setInt(-1);
    const int caller = emit({OP_PUSHCONST, k(2), OP_PUSHCONST, k(9), OP_CALLF, f, OP_POP, OP_PUSHVAR, reference, OP_RET});
    const std::string expected = outcome(caller);
    // Fixes the result of the unoptimised run as well, so the comparison below cannot pass with
    // two equally wrong runs.
    EXPECT_EQ(expected, "int: 2");
    valueOf(reference).setInt(-1);
    optimizer().optimize(start);
    EXPECT_EQ(outcome(functionOf(f).end), expected);
}

}  // namespace
}  // namespace MachineTest
