// The machine's calls on hand-assembled code: frames, the active-call
// counters with the spill and restore of a running function's locals,
// by-reference parameters, yield, wait, extern functions and classes, the
// refresh after code that moves the code vector, the limits, and the
// handing over to the handlers of run-time calls and user-class objects.
#include "core/OGUID.h"
#include "tests/script/runtime/support/MachineFixture.h"

namespace MachineTest {
namespace {

class MachineCalls : public MachineFixture {
protected:
    // Runs code that ends at depth 0 with one value and answers it.
    std::string result(int address) {
        const int before = top();
        run(address);
        EXPECT_EQ(top(), before + 1);
        return popValue().getTypeInfo().get();
    }
    int k(int value) { return constant(intValue(value)); }
    // The error a run raises; the stack goes back to where it was.
    std::string failure(int address) {
        const int before = top();
        std::string message = thrown([&] { run(address); });
        stack().setTop(before);
        return message;
    }
};

TEST_F(MachineCalls, ArgumentsArriveFirstOnTopAndEachReturnLeavesOneResult) {
    // f(a, b) = a - b
    const int f = function({0, 0});
    body(f);
    emit({OP_PUSHVAR, parameter(f, 0), OP_SUBV, parameter(f, 1), OP_RET});
    const int g = function();
    body(g);
    emit({OP_RET0});
    const int h = function();
    body(h);
    emit({OP_RETC, k(5)});

    struct Case {
        const char *name;
        std::vector<int> caller;
        const char *expected;
    };
    const Case cases[] = {
        {"ret", {OP_PUSHCONST, k(10), OP_PUSHCONST, k(3), OP_CALLF, f, OP_RET}, "int: -7"},
        {"ret0", {OP_CALLF, g, OP_RET}, "int: 0"},
        {"retc", {OP_CALLF, h, OP_RET}, "int: 5"},
        {"nested", {OP_PUSHCONST, k(1), OP_CALLF, h, OP_CALLF, f, OP_RET}, "int: 4"},
        // At depth 0 the returns end the run.
        {"ret0 at depth 0", {OP_PUSHCONST, k(8), OP_POP, OP_RET0}, "int: 0"},
        {"retc at depth 0", {OP_RETC, k(6)}, "int: 6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int address = here();
        for (int word : c.caller) emit({word});
        EXPECT_EQ(result(address), c.expected);
        for (int function : {f, g, h}) EXPECT_EQ(functionOf(function).depth, 0);
    }
}

TEST_F(MachineCalls, ARecursiveCallSpillsAndRestoresTheLocalsOfTheRunningActivation) {
    // fact(n): each level also keeps n in a local array slot and checks after
    // the inner call that its own n and array id came back.
    const int fact = function({0});
    const int n = parameter(fact, 0);
    const int slot = array(0, functionOf(fact).space);
    const int entry = body(fact);
    emit({OP_PUSHVAR, n, OP_POPARRAYID, slot, OP_PUSHVAR, n, OP_JGTC, k(1)});
    const int recurseOperand = here();
    emit({0, OP_PUSHCONST, k(1), OP_RET});
    code()[recurseOperand] = here();
    emit({OP_PUSHVAR, n, OP_SUBC, k(1), OP_CALLF, fact, OP_MULV, n, OP_PUSHARRAYID, slot, OP_JNEV, n});
    const int badOperand = here();
    emit({0, OP_RET});
    code()[badOperand] = here();
    emit({OP_POP, OP_PUSHCONST, k(-1), OP_RET});
    ASSERT_EQ(entry, functionOf(fact).start);

    EXPECT_EQ(result(emit({OP_PUSHCONST, k(5), OP_CALLF, fact, OP_RET})), "int: 120");
    EXPECT_EQ(functionOf(fact).depth, 0);
    EXPECT_EQ(valueOf(n).getTypeInfo().get(), std::string("int: 5"));
    EXPECT_EQ(arrayID(slot), 5);
}

TEST_F(MachineCalls, AByReferenceParameterKeepsTheValueTheInnerCallGaveIt) {
    // g(r, n): when n > 0 call g(r, n - 1); then r = r + 1 and return r.
    struct Case {
        int reference;
        const char *expected;
    };
    for (const Case &c : {Case{1, "int: 3"}, Case{0, "int: 1"}}) {
        SCOPED_TRACE(c.reference);
        const int g = function({c.reference, 0});
        const int r = parameter(g, 0), n = parameter(g, 1);
        body(g);
        emit({OP_PUSHVAR, n, OP_JEQC, k(0)});
        const int baseOperand = here();
        emit({0, OP_PUSHVAR, n, OP_SUBC, k(1), OP_PUSHVAR, r, OP_CALLF, g, OP_POP});
        code()[baseOperand] = here();
        emit({OP_INCVAR, r, OP_PUSHVAR, r, OP_RET});
        EXPECT_EQ(result(emit({OP_PUSHCONST, k(2), OP_PUSHCONST, k(0), OP_CALLF, g, OP_RET})), c.expected);
        EXPECT_EQ(functionOf(g).depth, 0);
    }
}

TEST_F(MachineCalls, PlainCodeCallsTouchNoCounter) {
    const int sub = here() + 6;
    EXPECT_EQ(result(emit({OP_CALLADDR, sub, OP_ADDC, k(1), OP_RET, OP_NOP, OP_PUSHCONST, k(41), OP_RET})),
              "int: 42");
    // Inside a function: the plain call's return leaves the function's counter alone.
    const int f = function();
    body(f);
    const int inner = here() + 3;
    emit({OP_CALLADDR, inner, OP_RET, OP_PUSHCONST, k(7), OP_RET});
    EXPECT_EQ(result(emit({OP_CALLF, f, OP_RET})), "int: 7");
    EXPECT_EQ(functionOf(f).depth, 0);
}

TEST_F(MachineCalls, YieldMakesTheNextCallResumeAfterItWithItsArgumentsDiscarded) {
    // g(a): yield a; then return a + 100. The compiled pop after the yield
    // discards the next call's argument.
    const int g = function({0});
    const int a = parameter(g, 0);
    const int entry = body(g);
    emit({OP_PUSHVAR, a, OP_YIELD, g});
    const int resume = emit({OP_POP, OP_PUSHVAR, a, OP_ADDC, k(100), OP_RET});
    NameSpace *scope = interpreter.nameSpaces[NameSpace::scopeOf(g)];

    EXPECT_EQ(result(emit({OP_PUSHCONST, k(5), OP_CALLF, g, OP_RET})), "int: 5");
    EXPECT_EQ(scope->functionAddressData[NameSpace::indexOf(g)], resume);
    EXPECT_EQ(functionOf(g).depth, 0);
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(7), OP_CALLF, g, OP_RET})), "int: 105");
    EXPECT_EQ(valueOf(a).getTypeInfo().get(), std::string("int: 5"));

    // A yield at depth 0 ends the run with its value.
    scope->functionAddressData[NameSpace::indexOf(g)] = entry;
    const int before = top();
    stack().push(intValue(9));  // the argument, which the body pops
    run(entry);
    EXPECT_EQ(top(), before + 1);
    EXPECT_EQ(popValue().getTypeInfo().get(), std::string("int: 9"));
    EXPECT_EQ(scope->functionAddressData[NameSpace::indexOf(g)], resume);
}

TEST_F(MachineCalls, WaitSavesEveryLevelInnermostFirstAndEndsTheRun) {
    const int f3 = function(), f2 = function(), f1 = function();
    body(f3);
    emit({OP_PUSHCONST, k(9), OP_WAIT});
    const int after3 = emit({OP_RET});
    body(f2);
    emit({OP_CALLF, f3});
    const int after2 = emit({OP_RET});
    body(f1);
    emit({OP_CALLF, f2});
    const int after1 = emit({OP_RET});
    const int main = emit({OP_CALLF, f1});
    const int after0 = emit({OP_RET});

    context->thread = 6;
    context->waits->clear();
    EXPECT_EQ(result(main), "int: 9");
    context->thread = -1;
    EXPECT_EQ(context->wait, 1);
    std::vector<int> waits(context->waits->get(), context->waits->get() + context->waits->size());
    EXPECT_EQ(waits, (std::vector<int>{after3, 6, after2, 6, after1, 6, after0, 6}));
    for (int function : {f1, f2, f3}) EXPECT_EQ(functionOf(function).depth, 0);
    context->wait = 0;
    context->waits->clear();
}

TEST_F(MachineCalls, WaitInsideRecursionRestoresTheSpilledLocalsOfEveryLevel) {
    // r(n): when n is 0 wait with 9, else call r(n - 1).
    const int r = function({0});
    const int n = parameter(r, 0);
    body(r);
    emit({OP_PUSHVAR, n, OP_JEQC, k(0)});
    const int waitOperand = here();
    emit({0, OP_PUSHVAR, n, OP_SUBC, k(1), OP_CALLF, r, OP_RET});
    code()[waitOperand] = here();
    emit({OP_PUSHCONST, k(9), OP_WAIT, OP_RET});

    context->waits->clear();
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(2), OP_CALLF, r, OP_RET})), "int: 9");
    EXPECT_EQ(context->waits->size(), 8);
    EXPECT_EQ(functionOf(r).depth, 0);
    EXPECT_EQ(valueOf(n).getTypeInfo().get(), std::string("int: 2"));
    context->wait = 0;
    context->waits->clear();
}

TEST_F(MachineCalls, ExternFunctionsPopTheirArgumentsAndLeaveOneResult) {
    int id = 0;
    TestDouble::RecordingFunction &function = interpreter.addFunction(2, 77, id);
    const int index = ~id;
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(2), OP_PUSHCONST, k(1), OP_CALLEF, index, OP_RET})), "int: 77");
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(4), OP_PUSHCONST, k(3), OP_CALLEFP, index, OP_PUSHCONST, k(5), OP_RET})),
              "int: 5");
    EXPECT_EQ(interpreter.log, (std::vector<std::string>{"extern int: 1 int: 2", "extern int: 3 int: 4"}));
    // An adapter's error ends the run.
    function.results = 5000;
    EXPECT_EQ(failure(emit({OP_PUSHCONST, k(2), OP_PUSHCONST, k(1), OP_CALLEF, index, OP_RET})),
              "Stack::push(): stack overflow\n");
}

// Appends to the code vector until it moves, then writes `value` at `patch`
// in the moved vector, and leaves int 0 as its result.
class GrowingFunction : public ExternFunctionBase {
public:
    GrowingFunction(int patch, int value) : patch(patch), value(value) {}
    ExternFunctionBase *clone() const override { return new GrowingFunction(patch, value); }
    ExternTypeId get_result_type() const override { return ExternTypeId{0, "int"}; }
    int get_num_args() const override { return 0; }
    const String &get_defaults() const override {
        static const String empty;
        return empty;
    }
    void run(Interpreter *interpreter, VariableStack &stack) override {
        grow(interpreter, patch, value);
        stack.push().setInt(0);
    }
    static void grow(Interpreter *interpreter, int patch, int value) {
        const int *before = interpreter->code.get();
        while (interpreter->code.get() == before) interpreter->emit(OP_NOP);
        interpreter->code[patch] = value;
    }
    int patch, value;
};

TEST_F(MachineCalls, CodeThatMovesTheCodeVectorLeavesTheRunOnTheMovedCode) {
    const int old = k(1), moved = k(2);
    struct Case {
        const char *name;
        int call;
    };
    for (const Case &c : {Case{"callef", OP_CALLEF}, Case{"callefp", OP_CALLEFP}}) {
        SCOPED_TRACE(c.name);
        // call; [pop;] push old; ret, where the adapter rewrites "old" to "moved".
        const int address = here();
        const int patch = address + (c.call == OP_CALLEF ? 4 : 3);
        interpreter.addExternFunction(("grow" + std::to_string(address)).c_str(), new GrowingFunction(patch, moved));
        const int index = interpreter.externFunctions.size() - 1;
        emit({c.call, index});
        if (c.call == OP_CALLEF) emit({OP_POP});
        emit({OP_PUSHCONST, old, OP_RET});
        ASSERT_EQ(code()[patch], old);
        EXPECT_EQ(result(address), "int: 2");
    }

    // An operator function of a user-class value is script code too.
    TestDouble::TestUserClass numbers(1);
    interpreter.addUserClass(&numbers, "", "Numbers");
    auto made = numbers.createObject();
    Variable object;
    object.setUserClass(numbers.classID, made.first, made.second);
    // The operator's own code goes first, then the code that uses it.
    int address = -1;
    numbers.defineOperator(3, [&](Variable &returned, const std::vector<const Variable *> &) {
        GrowingFunction::grow(&interpreter, address + 6, moved);
        returned.setInt(0);
    });
    address = here();
    emit({OP_PUSHCONST, constant(object), OP_ADDC, old, OP_POP, OP_PUSHCONST, old, OP_RET});
    EXPECT_EQ(result(address), "int: 2");
}

TEST_F(MachineCalls, RunsThatGoPastTheirLimitsStopWithAnErrorInsteadOfWritingPastThem) {
    // Endless recursion without locals: the frames run out.
    const int f = function();
    body(f);
    emit({OP_CALLF, f, OP_RET});
    EXPECT_EQ(failure(emit({OP_CALLF, f, OP_RET})), "Machine::run(): too many nested calls\n");
    EXPECT_EQ(functionOf(f).depth, Machine::MAX_FRAMES - 1);
    functionOf(f).depth = 0;

    // Endless recursion with locals: the spills fill the stack first.
    const int g = function({0});
    for (int i = 0; i < 6; i++) variable(intValue(i), functionOf(g).space);
    body(g);
    emit({OP_PUSHVAR, parameter(g, 0), OP_CALLF, g, OP_RET});
    const std::string message = failure(emit({OP_PUSHCONST, k(1), OP_CALLF, g, OP_RET}));
    EXPECT_NE(message.find("stack overflow"), std::string::npos) << message;
    functionOf(g).depth = 0;

    // Plain pushes in a loop, and a pop of an empty stack.
    const int loop = here();
    emit({OP_PUSHCONST, k(1), OP_JMP, loop});
    EXPECT_EQ(failure(loop), "Stack::push(): stack overflow\n");
    stack().setTop(-1);
    EXPECT_EQ(failure(emit({OP_POP, OP_RET0})), "Stack::pop(): stack underflow\n");
}

TEST_F(MachineCalls, RunsNestedWithoutEndStopWithAnError) {
    // An operator function whose code adds to its own class again: every
    // level is a new run from inside an operation.
    TestDouble::TestUserClass looping(1);
    interpreter.addUserClass(&looping, "", "Looping");
    auto made = looping.createObject();
    Variable object;
    object.setUserClass(looping.classID, made.first, made.second);
    const int address = emit({OP_PUSHCONST, constant(object), OP_ADDC, k(1), OP_RET});
    int levels = 0;
    looping.defineOperator(3, [&](Variable &returned, const std::vector<const Variable *> &) {
        levels++;
        run(address);
        returned.set(stack().pop());
    });
    EXPECT_EQ(failure(address), "Machine::run(): too many nested runs\n");
    // Each level is two runs: the operator's code, and the run it starts.
    EXPECT_EQ(levels, Machine::MAX_NESTED_RUNS / 2);
    // The count goes back down as the runs leave: a new run starts fine.
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(3), OP_RET})), "int: 3");
}

TEST_F(MachineCalls, AnErrorLeavesAtOnceWithoutUnwinding) {
    const int f = function();
    body(f);
    emit({OP_PUSHCONST, k(1), OP_PUSHCONST, k(0), OP_DIV, OP_RET});
    const int before = top();
    EXPECT_EQ(thrown([&] { run(emit({OP_PUSHCONST, k(5), OP_CALLF, f, OP_RET})); }),
              "Variable::div(): division by zero\n");
    // The counter stays raised and the values of both levels stay.
    EXPECT_EQ(functionOf(f).depth, 1);
    EXPECT_EQ(top(), before + 2);
    stack().setTop(before);
    functionOf(f).depth = 0;
}

TEST_F(MachineCalls, ExternClassesConstructAndRunMethodsOnHandlesAndGuids) {
    auto &base = interpreter.adopt(new TestDouble::TestExternClass("Base", {ExternTypeId{9001, "Base*"}}));
    auto &derived = interpreter.adopt(new TestDouble::TestExternClass("Derived", {ExternTypeId{9101, "Derived*"}}, &base));
    // The library's OGUID class keeps its place; a double takes over its record.
    const int guidIndex = interpreter.findExternClass("OGUID");
    auto &guids = *new TestDouble::TestExternClass("OGUID", {ExternTypeId::get<OGUID *>()});
    delete interpreter.externClasses[guidIndex].record;
    interpreter.externClasses[guidIndex].record = &guids;
    const int baseIndex = interpreter.findExternClass("Base"), derivedIndex = interpreter.findExternClass("Derived");
    base.constructorArgs = {0, 2};
    derived.constructorArgs = {0};
    base.methods = {{"m", 1}};
    derived.methods = base.methods;
    guids.methods = {{"text", 0}};
    base.result.setInt(33);
    derived.result.setInt(44);
    guids.result.setInt(55);

    // callecc: the constructor pops its arguments; the handle is pushed.
    const int object = variable(Variable()), derivedObject = variable(Variable());
    run(emit({OP_PUSHCONST, k(2), OP_PUSHCONST, k(1), OP_CALLECC, baseIndex, 1, OP_POPVAR, object, OP_CALLECC,
              derivedIndex, 0, OP_POPVAR, derivedObject, OP_RET0}));
    popValue();
    ASSERT_EQ(base.constructorCalls.size(), 1u);
    EXPECT_EQ(base.constructorCalls[0].arguments, (std::vector<std::string>{"int: 1", "int: 2"}));
    const Variable::Handle handle = valueOf(object).payload.handle;
    EXPECT_EQ(valueOf(object).getType(), Variable::EXTERN_CLASS);
    EXPECT_EQ(handle.classID, baseIndex);
    EXPECT_EQ(base.get_object(handle.object, handle.instance), base.ownedObjects[0].get());

    // callecf on the compiled class, on a derived class, and callecfp.
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(4), OP_PUSHVAR, object, OP_CALLECF, baseIndex, 0, OP_RET})), "int: 33");
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(6), OP_PUSHVAR, derivedObject, OP_CALLECF, baseIndex, 0, OP_RET})),
              "int: 44");
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(8), OP_PUSHVAR, object, OP_CALLECFP, baseIndex, 0, OP_PUSHCONST, k(1),
                           OP_RET})),
              "int: 1");
    ASSERT_EQ(base.methodCalls.size(), 2u);
    EXPECT_EQ(base.methodCalls[0].typeId, -1);
    EXPECT_EQ(base.methodCalls[0].id, handle.object);
    EXPECT_EQ(base.methodCalls[0].arguments, (std::vector<std::string>{"int: 4"}));
    ASSERT_EQ(derived.methodCalls.size(), 1u);
    EXPECT_EQ(derived.methodCalls[0].typeId, 9001);

    // A guid value runs the guid class's method on its own guid, whatever
    // class the call names; both 65 and 66 accept it.
    OGUID guid;
    guid.generate();
    Variable guidValue;
    guidValue.setGUID(guid);
    std::vector<std::string> seen;
    guids.onPointer = [&](void *pointer) { seen.push_back(static_cast<OGUID *>(pointer)->getString()); };
    EXPECT_EQ(result(emit({OP_PUSHCONST, constant(guidValue), OP_CALLECF, baseIndex, 0, OP_RET})), "int: 55");
    EXPECT_EQ(result(emit({OP_PUSHCONST, constant(guidValue), OP_CALLECFP, guidIndex, 0, OP_PUSHCONST, k(3),
                           OP_RET})),
              "int: 3");
    EXPECT_EQ(seen, (std::vector<std::string>{guid.getString(), guid.getString()}));

    EXPECT_EQ(failure(emit({OP_PUSHCONST, k(1), OP_CALLECF, baseIndex, 0, OP_RET})),
              "Machine::run(): \"int: 1\" is not an extern class\n");
}

TEST_F(MachineCalls, RunTimeCallHandlersGetTheirOperandsAndResumeWhereTheCurrentFrameSays) {
    struct Case {
        int op;
        std::vector<int> operands;
        const char *handler;
    };
    const Case cases[] = {
        {OP_CALLFD, {3, 1}, "do_callfd"},       {OP_CALLFT, {3, 2}, "do_callft"},
        {OP_CALLUCF, {5, 6, 1}, "do_callucf"},  {OP_CALLUCFV, {5, 6, 2}, "do_callucfv"},
        {OP_CALLTHISV, {5, 6}, "do_callthisv"}, {OP_CALLCCD, {3, 0}, "do_callccd"},
        {OP_CALLCFD, {4}, "do_callcfd"},        {OP_CALLCD, {}, "do_callcd"},
        {OP_GOTOD, {}, "do_gotod"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler);
        doubles = Doubles();
        const int address = emit({c.op});
        for (int operand : c.operands) emit({operand});
        const int next = emit({OP_PUSHCONST, k(12), OP_RET});
        int seenPosition = -1, seenAddress = -1;
        doubles.handler = [&](const char *, int position, Machine::CallStack &calls, ExecutionContext *) {
            seenPosition = position;
            seenAddress = calls.frames[calls.depth].address;
        };
        EXPECT_EQ(result(address), "int: 12");
        EXPECT_EQ(doubles.log, (std::vector<std::string>{std::string(c.handler) + " at depth 0"}));
        EXPECT_EQ(seenPosition, address + 1);
        EXPECT_EQ(seenAddress, next);
    }

    // A handler that jumps rewrites the current frame's address; one that
    // calls pushes a frame through the machine's own call.
    const int label = here() + 4;
    EXPECT_EQ(label, emit({OP_GOTOD, OP_PUSHCONST, k(1), OP_RET}) + 4);
    emit({OP_PUSHCONST, k(2), OP_RET});
    doubles.handler = [&](const char *, int, Machine::CallStack &calls, ExecutionContext *) {
        calls.frames[calls.depth].address = label;
    };
    EXPECT_EQ(result(label - 4), "int: 2");

    const int twice = function({0});
    body(twice);
    emit({OP_PUSHVAR, parameter(twice, 0), OP_MULC, k(2), OP_RET});
    doubles.handler = [&](const char *, int, Machine::CallStack &calls, ExecutionContext *context) {
        const int value = context->stack->pop().getIntSafe();
        interpreter.machine->callFunction(calls, value - 1, *context->stack);
    };
    EXPECT_EQ(result(emit({OP_PUSHCONST, k(21), OP_PUSHCONST, k(twice + 1), OP_CALLFD, 0, 1, OP_ADDC, k(1), OP_RET})),
              "int: 43");
    EXPECT_EQ(functionOf(twice).depth, 0);
}

TEST_F(MachineCalls, UserClassConstructionPushesTheBuiltObject) {
    TestDouble::TestUserClass point(1);
    interpreter.addUserClass(&point, "", "Point");
    NameSpace *body = interpreter.classBody(point);
    const int constructor = body->addFunction("__Point__", 2);
    NameSpace::FunctionEntry &entry = body->functions[NameSpace::indexOf(constructor)];
    entry.space = new NameSpace(body, nullptr);
    entry.space->functionID = constructor;
    int parameters[2];
    for (int &id : parameters) {
        NameSpace::Argument argument;
        argument.id = id = variable(Variable(), entry.space);
        entry.arguments.append(std::move(argument));
    }
    body->functionAddresses[NameSpace::indexOf(constructor)] = entry.start = here();
    emit({OP_POPVAR, parameters[0], OP_POPVAR, parameters[1], OP_RET0});
    point.finish();

    const int before = top();
    run(emit({OP_PUSHCONST, k(2), OP_PUSHCONST, k(1), OP_CALLUCC, point.classID, 2, OP_RET}));
    EXPECT_EQ(top(), before + 1);
    const Variable built = popValue();
    EXPECT_EQ(built.getType(), Variable::USER_CLASS);
    EXPECT_EQ(built.payload.handle.classID, point.classID);
    EXPECT_NE(point.getObjectPointer(point.classID, built.payload.handle.object, built.payload.handle.instance), nullptr);
    // The first argument was on top.
    EXPECT_EQ(std::string(valueOf(parameters[0]).getTypeInfo().get()), "int: 1");
    EXPECT_EQ(std::string(valueOf(parameters[1]).getTypeInfo().get()), "int: 2");
}

TEST_F(MachineCalls, ObjectOperationsCheckTheValueAndReachItsOwnClass) {
    TestDouble::TestUserClass base(1), derived(2, 1), other(3);
    interpreter.addUserClass(&base, "", "Base");
    interpreter.addUserClass(&derived, "", "Derived");
    interpreter.addUserClass(&other, "", "Other");
    // Base declares four members and four member arrays; the machine reads
    // number 3 of each through the object value.
    for (int i = 0; i < 4; i++) {
        base.memberVariables.append(UserClass::MemberDescriptor{Variable::VEC3, -1});
        base.memberArrays.append(UserClass::ArrayDescriptor{Variable::INT, -1});
    }
    auto made = derived.createObject();
    Variable objectValue;
    objectValue.setUserClass(derived.classID, made.first, made.second);
    const int object = variable(objectValue);
    const int member = NameSpace::makeID(3, 0);
    UserClass::Object *basePart = derived.getObjectPointer(base.classID, made.first, made.second);
    basePart->members()[3].set(vec3Value(300, 301, 302));
    UserArray *memberArray = interpreter.getUserArray(basePart->arrayIDs()[3]);
    memberArray->constructor(-1);
    memberArray->set(intValue(5), intValue(55));
    InstanceStack &instances = *context->instanceStack;

    struct Case {
        const char *name;
        std::vector<int> code;
        std::string top;
    };
    const int b = base.classID;
    const Case cases[] = {
        {"leaveobject", {OP_PUSHVAR, object, OP_ENTEROBJECT, b, OP_LEAVEOBJECT, b, OP_RET0}, "int: 0"},
        {"leaveobjectkeep keeps the result",
         {OP_PUSHVAR, object, OP_ENTEROBJECT, b, OP_PUSHCONST, k(4), OP_LEAVEOBJECTKEEP, b, OP_RET}, "int: 4"},
        {"leaveobjectdrop",
         {OP_PUSHCONST, k(8), OP_PUSHVAR, object, OP_ENTEROBJECT, b, OP_PUSHCONST, k(4), OP_LEAVEOBJECTDROP, b, OP_RET},
         "int: 8"},
        {"pushmember", {OP_PUSHVAR, object, OP_PUSHMEMBER, b, member, OP_RET}, "vec3: 300 301 302"},
        {"pushmemberelement", {OP_PUSHVAR, object, OP_PUSHCONST, k(2), OP_PUSHMEMBERELEMENT, b, member, OP_RET},
         "float: 302"},
        {"pushmemberswizzle", {OP_PUSHVAR, object, OP_PUSHMEMBERSWIZZLE, b, member, 65, OP_RET}, "float: 301"},
        {"pushmemberarray", {OP_PUSHVAR, object, OP_PUSHCONST, k(5), OP_PUSHMEMBERARRAY, b, member, OP_RET},
         "int: 55"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int address = here();
        for (int word : c.code) emit({word});
        EXPECT_EQ(result(address), c.top);
        // Entered and left again: nothing current, no entry left.
        EXPECT_EQ(derived.currentObject, -1);
        EXPECT_EQ(instances.top, -1);
    }

    // enterobject keeps the object and makes the whole object current, one
    // entry per class part.
    EXPECT_EQ(result(emit({OP_PUSHVAR, object, OP_ENTEROBJECT, b, OP_POP, OP_RET0})), "int: 0");
    EXPECT_EQ(instances.top, 1);
    EXPECT_EQ(derived.currentObject, made.first);
    EXPECT_EQ(base.currentObject, derived.objects[made.first]->baseIndex);
    EXPECT_EQ(base.mostDerivedClass, derived.classID);
    derived.get_object(made.first, made.second, context);
    EXPECT_EQ(instances.top, -1);
    EXPECT_EQ(base.currentObject, -1);

    // Values that are no object, or an object of an unrelated class.
    const std::string objectInfo = objectValue.getTypeInfo().get();
    for (int op : {OP_ENTEROBJECT, OP_LEAVEOBJECT}) {
        EXPECT_EQ(failure(emit({OP_PUSHCONST, k(1), op, b, OP_RET0})),
                  "Machine::run(): \"int: 1\" is not a user class\n");
        EXPECT_EQ(failure(emit({OP_PUSHVAR, object, op, other.classID, OP_RET0})),
                  "Machine::run(): \"" + objectInfo + "\" is not a suitable user class\n");
    }
    EXPECT_EQ(failure(emit({OP_PUSHCONST, k(1), OP_PUSHMEMBER, b, member, OP_RET})),
              "Machine::run(): \"int: 1\" is not a user class\n");

    // pushthis follows the most-derived links to the whole object.
    base.currentObject = made.first + 100;
    base.mostDerivedClass = derived.classID;
    derived.currentObject = made.first;
    derived.currentGeneration = made.second;
    derived.mostDerivedClass = -1;
    run(emit({OP_PUSHTHIS, b, OP_RET}));
    const Variable pushed = popValue();
    EXPECT_EQ(pushed.getType(), Variable::USER_CLASS);
    EXPECT_EQ(pushed.payload.handle.classID, derived.classID);
    EXPECT_EQ(pushed.payload.handle.object, made.first);
    base.currentObject = -1;
    base.mostDerivedClass = -1;
    derived.currentObject = -1;
}

}  // namespace
}  // namespace MachineTest
