// Calls whose callee a script names at run time, on hand-assembled code run
// by the real machine: functions by name and by id with separate arguments
// or one array, native functions before script ones with their count rule,
// construction by class name or id, method calls on native and script
// objects, the jump to a named label, and the messages of every bad name,
// id and count.
#include "tests/script/runtime/support/DynamicCallFixture.h"

namespace MachineTest {
namespace {

// Assembles short call sequences into the machine's code, runs them from their start address and
// checks the value left, the log or the error text. NamedCalls builds calls to functions and
// constructors, and ObjectCalls adds calls on an object. The table tests emit all their cases
// first and run them afterwards, so a case is just an address with the outcome expected of it. The
// global scope and the code buffer are shared: emitting appends to the code, so a branch target or
// an entry address has to be taken from here() or emit() at the right moment. Scope depth,
// instance stack and logs are checked after runs to show that a call, finished or refused, left
// nothing behind.
class NamedCalls : public DynamicCallFixture {
protected:
    NamedCalls() {
        // subtract(a, b) = a - b: the result tells the argument order.
        subtract = function({0, 0});
        // The name is written straight into the function table, so the name index is invalidated
        // afterwards; a call by name must not rely on an index built before the change.
        global->functions[NameSpace::indexOf(subtract)].name = "subtract";
        global->invalidateIndex();
        body(subtract);
        // Subtraction is not symmetric: subtract(9, 4) gives 5, while swapped arguments would give
        // -5.
        emit({OP_PUSHVAR, parameter(subtract, 0), OP_SUBV, parameter(subtract, 1), OP_RET});
    }
    // Code that pushes the arguments (the first last), the callee value and
    // calls it with operation op, operands (scope, count), then returns.
    int callCode(int op, int calleeConstant, std::initializer_list<int> argumentConstants, int numArgs = -2) {
        // The address is taken before anything is emitted, because the call sequence starts with
        // the argument pushes.
        const int address = here();
        std::vector<int> args(argumentConstants);
        // Pushing from the last to the first leaves the first argument nearest the top, directly
        // under the callee value pushed next. The signed index lets the loop end at once for an
        // empty list.
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; i--) emit({OP_PUSHCONST, args[i]});
        // A numArgs of -2 means "use the length of the list". Any other value goes into the code
        // as it is, so a test can state a count that disagrees with what was pushed, such as 5
        // with no arguments. The count -1 is taken by the array form.
        emit({OP_PUSHCONST, calleeConstant, op, global->id, numArgs == -2 ? static_cast<int>(args.size()) : numArgs,
              OP_RET});
        return address;
    }
    // The same with one array (count -1) in place of the arguments.
    int arrayCallCode(int op, int calleeConstant, int arraySymbol) {
        // The array lies where the arguments would, under the callee value, and the count -1 tells
        // the operation to take the arguments from its elements.
        return emit({OP_PUSHARRAYID, arraySymbol, OP_PUSHCONST, calleeConstant, op, global->id, -1, OP_RET});
    }

    // The function as the direct call operation and the fixture take it. As a run-time value it is
    // passed plus one, since the value 0 is refused as a function id.
    int subtract = 0;
};

TEST_F(NamedCalls, ScriptFunctionsByNameAndByIdTakeSeparateArgumentsOrOneArray) {
    const int pair = intArray({9, 4});
    // A script function's id is its number plus one when it is given as a value; the name and the
    // id must reach the same function.
    const int byName = k("subtract"), byId = k(subtract + 1);
    for (int callee : {byName, byId}) {
        SCOPED_TRACE(callee == byName ? "by name" : "by id");
        EXPECT_EQ(result(callCode(OP_CALLFD, callee, {k(9), k(4)})), "int: 5");
        EXPECT_EQ(result(arrayCallCode(OP_CALLFD, callee, pair)), "int: 5") << "element 0 is the first argument";
        // A depth of 0 means no activation of the function remains after the return.
        EXPECT_EQ(functionOf(subtract).depth, 0);
    }
}

// A function that calls itself with one array while it runs: its locals
// are spilled before the elements are pushed and come back after the call.
TEST_F(NamedCalls, AnArrayCallOfARunningFunctionKeepsItsLocals) {
    // self(y): if (y) self([0]); return y;
    const int self = function({0});
    // The nested call passes 0, so the recursion stops at the second activation: the inner y is 0,
    // the jump is taken and 0 is returned.
    body(self);
    const int y = parameter(self, 0);
    const int zero = intArray({0});
    // The jump target is not known yet, so 0 is emitted as a placeholder. It is the last word
    // emitted, hence its position here() - 1.
    emit({OP_PUSHVAR, y, OP_JZ, 0});
    const int patch = here() - 1;
    // The inner result is popped, so the value returned at the end can come only from the outer y.
    emit({OP_PUSHARRAYID, zero, OP_PUSHCONST, k(self + 1), OP_CALLFD, global->id, -1, OP_POP});
    // Patched once the nested call is emitted: the target is the push of y that both paths share.
    code()[patch] = here();
    emit({OP_PUSHVAR, y, OP_RET});
    // OP_CALLF takes the function number itself as an operand, without the plus one of a run-time
    // id. The outer call gets y = 42 and the inner one y = 0; if the inner call overwrote the
    // parameter for good, the result would be 0.
    const int call = emit({OP_PUSHCONST, k(42), OP_CALLF, self, OP_RET});
    EXPECT_EQ(result(call), "int: 42") << "the outer activation sees its own parameter again";
    EXPECT_EQ(functionOf(self).depth, 0);
}

// The same name now belongs to a native function and to the fixture's script function, both with
// two parameters, so the count cannot decide between them.
TEST_F(NamedCalls, NativeFunctionsByNameAndIdWinOverScriptFunctionsOfTheSameName) {
    const int id = native("subtract", 2);
    const int pair = intArray({7, 8});
    struct Case {
        int address;
        const char *log;
    };
    // The native adapter's result is the number of arguments it received, here 2. The script
    // function would give -1 for each of these pairs (1 - 2, 3 - 4, 7 - 8), so the result alone
    // shows which one ran, and the log shows the order.
    const Case cases[] = {
        {callCode(OP_CALLFD, k("subtract"), {k(1), k(2)}), "native int: 1 int: 2"},
        {callCode(OP_CALLFD, k("::subtract"), {k(1), k(2)}), "native int: 1 int: 2"},
        {callCode(OP_CALLFD, k(id), {k(3), k(4)}), "native int: 3 int: 4"},
        {arrayCallCode(OP_CALLFD, k("subtract"), pair), "native int: 7 int: 8"},
        {arrayCallCode(OP_CALLFD, k(id), pair), "native int: 7 int: 8"},
    };
    for (const Case &c : cases) {
        // Cleared per case, because exactly one line is expected from each run.
        interpreter.log.clear();
        EXPECT_EQ(result(c.address), "int: 2");
        ASSERT_EQ(interpreter.log.size(), 1u);
        EXPECT_EQ(interpreter.log[0], c.log);
        EXPECT_EQ(context->numArgs, -1) << "the caller's count comes back";
    }
}

// A native function takes exactly its count; a variadic one (default text
// ending in "...") at least its count, and learns how many were pushed.
TEST_F(NamedCalls, NativeCallsAtRunTimeTakeOnlyCountsTheFunctionAccepts) {
    // The default text covers the second parameter. The first case below calls it with one
    // argument and is refused: a call by value does not fill in the default.
    native("withDefault", 2, ",5");
    const int variadic = native("collect", 1, ",...");
    const int fixed = native("fixed", 2);
    interpreter.log.clear();
    // The result is the count the native function learned: 3 here, with one required argument and
    // two extra ones, and 1 in the next call.
    EXPECT_EQ(result(callCode(OP_CALLFD, k("collect"), {k(1), k(2), k(3)})), "int: 3");
    EXPECT_EQ(result(callCode(OP_CALLFD, k(variadic), {k(1)})), "int: 1");
    EXPECT_EQ(interpreter.log, (std::vector<std::string>{"native int: 1 int: 2 int: 3", "native int: 1"}));

    struct Case {
        int address;
        std::string message;
    };
    // The two ways of naming a callee fail differently. By name the count is part of the search,
    // so a wrong count reads as "can't find" with the name; by id the function is already settled
    // and only its count is refused.
    const Case cases[] = {
        {callCode(OP_CALLFD, k("withDefault"), {k(1)}),
         "Interpreter::get_extern_function(): can't find \"withDefault\" function with 1 arguments\n"},
        {callCode(OP_CALLFD, k("collect"), {}),
         "Interpreter::get_extern_function(): can't find \"collect\" function with 0 arguments\n"},
        {callCode(OP_CALLFD, k(fixed), {k(1)}), "Machine::do_callfd(): bad number of arguments\n"},
        {callCode(OP_CALLFD, k(fixed), {k(1), k(2), k(3)}), "Machine::do_callfd(): bad number of arguments\n"},
        {callCode(OP_CALLFD, k(variadic), {}), "Machine::do_callfd(): bad number of arguments\n"},
    };
    interpreter.log.clear();
    for (const Case &c : cases) EXPECT_EQ(failure(c.address), c.message);
    EXPECT_TRUE(interpreter.log.empty()) << "no refused call reaches the adapter";
}

TEST_F(NamedCalls, BadFunctionValuesAndCountsGiveTheirMessages) {
    // An array made with -1 is not a vector, so it cannot supply ordered arguments.
    const int map = array(-1);
    const int triple = intArray({1, 2, 3});
    // Ten elements more than the variable stack can hold, so pushing them all must overflow.
    const int large = array(VariableStack::CAPACITY + 10);
    const int other = function({0});
    body(other);
    emit({OP_RET0});
    // Declared but given no body; its id is refused just like one that names nothing.
    const int notCompiled = global->addFunction("declaredOnly", 0);
    native("anyCount", 1, ",...");
    struct Case {
        int address;
        std::string message;
    };
    // Adding 40 << 18 to an id that works alone gives one that is refused, and the message shows
    // the whole value. For arrays, an unknown name reports -1, since the elements are not counted
    // before the name is found, while the known name "subtract" reports the real count 3. The
    // large array shows the order of the checks: "subtract" refuses its 4106 elements by count,
    // while the variadic "anyCount" accepts the count and fails when they are pushed.
    const Case cases[] = {
        {callCode(OP_CALLFD, k(0), {}), "Machine::do_callfd(): bad function id 0\n"},
        {callCode(OP_CALLFD, k(subtract + 1 + (40 << 18)), {}),
         "Machine::do_callfd(): bad function id " + std::to_string(subtract + 1 + (40 << 18)) + "\n"},
        {callCode(OP_CALLFD, k(0x3ffff), {}), "Machine::do_callfd(): bad function id 262143\n"},
        {callCode(OP_CALLFD, k(notCompiled + 1), {}),
         "Machine::do_callfd(): bad function id " + std::to_string(notCompiled + 1) + "\n"},
        {callCode(OP_CALLFD, k(-100000), {}), "Machine::do_callfd(): bad function id -100000\n"},
        {callCode(OP_CALLFD, k(subtract + 1), {k(1)}), "Machine::do_callfd(): bad number of arguments\n"},
        {callCode(OP_CALLFD, k(other + 1), {k(1), k(2)}), "Machine::do_callfd(): bad number of arguments\n"},
        {arrayCallCode(OP_CALLFD, k(subtract + 1), triple), "Machine::do_callfd(): bad number of arguments\n"},
        {callCode(OP_CALLFD, k("nothing"), {k(1)}), "Machine::do_callfd(): can't find \"nothing\" function with 1 arguments\n"},
        {arrayCallCode(OP_CALLFD, k("nothing"), triple),
         "Machine::do_callfd(): can't find \"nothing\" function with -1 arguments\n"},
        {callCode(OP_CALLFD, k("subtract"), {k(1)}),
         "Machine::do_callfd(): can't find \"subtract\" function with 1 arguments\n"},
        {arrayCallCode(OP_CALLFD, k("subtract"), triple),
         "Machine::do_callfd(): can't find \"subtract\" function with 3 arguments\n"},
        {arrayCallCode(OP_CALLFD, k("subtract"), map), "UserArray::getVector(): is not a vector array\n"},
        {arrayCallCode(OP_CALLFD, k(subtract + 1), map), "UserArray::getVector(): is not a vector array\n"},
        {callCode(OP_CALLFD, k(subtract + 1), {}, 5), "Machine::do_callfd(): bad number of arguments\n"},
        {callCode(OP_CALLFD, k(subtract + 1), {}, -7), "Machine::do_callfd(): bad number of arguments\n"},
        {arrayCallCode(OP_CALLFD, k("subtract"), large), "Machine::do_callfd(): can't find \"subtract\" function with "
                                                          "4106 arguments\n"},
        {arrayCallCode(OP_CALLFD, k("anyCount"), large), "Stack::push(): stack overflow\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(failure(c.address), c.message);
        // A refused call must not leave the function entered, or later cases would run at a wrong
        // depth.
        EXPECT_EQ(functionOf(subtract).depth, 0);
    }
}

// The label may lie in another function's code: the jump takes no frame,
// so the return there ends the run.
TEST_F(NamedCalls, GotoByValueJumpsWithoutANewFrame) {
    const int elsewhere = function();
    body(elsewhere);
    // The label's value is the address of this push inside the other function's body.
    const int label = emit({OP_PUSHCONST, k(7), OP_RET});
    interpreter.labels.append(String("there"))->value = label;
    // The push of 99 after the jump must not be reached; a result of 99 would mean the jump fell
    // through.
    const int start = emit({OP_PUSHCONST, k("there"), OP_GOTOD, OP_PUSHCONST, k(99), OP_RET});
    EXPECT_EQ(result(start), "int: 7");
    EXPECT_EQ(failure(emit({OP_PUSHCONST, k("nowhere"), OP_GOTOD, OP_RET0})),
              "Machine::do_gotod(): can't find \"nowhere\" label\n");
}

TEST_F(NamedCalls, NewByNameOrIdBuildsNativeAndScriptObjects) {
    DynamicClass &thing = nativeClass("Thing");
    // The argument counts the constructor accepts: none or two, and not one.
    thing.constructorArgs = {0, 2};
    const int thingIndex = classIndex("Thing");
    declareClass("First");  // id 0, which names no class at run time
    const int plain = declareClass("Plain");
    record(plain)->finish();
    const int pair = intArray({5, 6});

    struct Case {
        int address;
        const char *type;
        std::vector<std::string> constructorArguments;
    };
    // A native class is given by the complement of its index, so index 0 becomes -1 and index 3
    // becomes -4. A script class is given by its id directly, without the plus one that script
    // functions need.
    const Case cases[] = {
        {callCode(OP_CALLCCD, k("Thing"), {}), "Thing", {}},
        {callCode(OP_CALLCCD, k("::Thing"), {k(1), k(2)}), "Thing", {"int: 1", "int: 2"}},
        {callCode(OP_CALLCCD, k(~thingIndex), {k(3), k(4)}), "Thing", {"int: 3", "int: 4"}},
        {arrayCallCode(OP_CALLCCD, k("Thing"), pair), "Thing", {"int: 5", "int: 6"}},
        {callCode(OP_CALLCCD, k("Plain"), {}), "Plain", {}},
        {callCode(OP_CALLCCD, k(plain), {}), "Plain", {}},
    };
    for (const Case &c : cases) {
        thing.constructorCalls.clear();
        const int before = top();
        // run() is used instead of result() because the value itself is inspected: its type, class
        // id and handle.
        run(c.address);
        ASSERT_EQ(top(), before + 1);
        const Variable value = popValue();
        if (std::string(c.type) == "Thing") {
            ASSERT_EQ(value.getType(), Variable::EXTERN_CLASS);
            // The handle holds the plain class index, even when the class was named by its
            // complement.
            EXPECT_EQ(value.payload.handle.classID, thingIndex);
            // The object must still exist while the popped value refers to it.
            EXPECT_TRUE(thing.isLive(value.payload.handle.object, value.payload.handle.instance));
            ASSERT_EQ(thing.constructorCalls.size(), 1u);
            EXPECT_EQ(thing.constructorCalls[0].arguments, c.constructorArguments);
        } else {
            ASSERT_EQ(value.getType(), Variable::USER_CLASS);
            EXPECT_EQ(value.payload.handle.classID, plain);
        }
    }
}

// Run-time construction never fills in defaults; ids name a class or fail.
TEST_F(NamedCalls, NewRefusesBadClassesAndCounts) {
    DynamicClass &thing = nativeClass("Thing");
    thing.constructorArgs = {0, 2};
    const int thingIndex = classIndex("Thing");
    const int first = declareClass("First");
    const int plain = declareClass("Plain");
    record(first)->finish();
    record(plain)->finish();
    // The first class has id 0, which names it like any other id.
    ASSERT_EQ(first, 0);
    const std::string made = result(callCode(OP_CALLCCD, k(first), {}));
    // Searching backwards from position 0 tests for a prefix. The text between the class name and
    // the (0:0:0) part is not compared.
    EXPECT_EQ(made.rfind("First ", 0), 0u) << made;
    EXPECT_NE(made.find(" (0:0:0)"), std::string::npos) << made;
    struct Case {
        int address;
        std::string message;
    };
    // By name the message repeats the class name; by id it gives only the count. The value plain +
    // 1 is one past the last declared class and therefore names none. Upper bits added to a good
    // id, as in plain + (50 << 18), are not ignored but make it bad.
    const Case cases[] = {
        {callCode(OP_CALLCCD, k("Thing"), {k(1)}), "Machine::do_callccd(): can't find \"Thing\" constructor with 1 arguments\n"},
        {callCode(OP_CALLCCD, k(~thingIndex), {k(1), k(2), k(3)}),
         "Machine::do_callccd(): can't find constructor with 3 arguments\n"},
        {callCode(OP_CALLCCD, k(plain + 1), {}), "Machine::do_callccd(): bad class id " + std::to_string(plain + 1) + "\n"},
        {callCode(OP_CALLCCD, k(-1000), {}), "Machine::do_callccd(): bad class id -1000\n"},
        {callCode(OP_CALLCCD, k(5 << 18), {}), "Machine::do_callccd(): bad class id " + std::to_string(5 << 18) + "\n"},
        {callCode(OP_CALLCCD, k(plain + (50 << 18)), {}),
         "Machine::do_callccd(): bad class id " + std::to_string(plain + (50 << 18)) + "\n"},
        {callCode(OP_CALLCCD, k("Nowhere"), {}), "Machine::do_callccd(): can't find \"Nowhere\" class\n"},
        {callCode(OP_CALLCCD, k("Plain"), {k(1)}),
         "Interpreter::user_class_constructor(): can't find \"Plain\" constructor with 1 arguments\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(failure(c.address), c.message);
    // Wrong counts are refused before the native class is asked to construct anything.
    EXPECT_TRUE(thing.constructorCalls.empty());
}

// Adds calls on an object to the inherited helpers. The global function subtract is inherited too,
// which lets a test show that a method call does not fall back to a global function of that name.
class ObjectCalls : public NamedCalls {
protected:
    // Code: arguments (first last), the method value, the object, callcfd.
    int methodCall(int objectVariable, int methodConstant, std::initializer_list<int> argumentConstants,
                   int numArgs = -2) {
        // Taken before the pushes, as the run has to start with them.
        const int address = here();
        std::vector<int> args(argumentConstants);
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; i--) emit({OP_PUSHCONST, args[i]});
        // The object is pushed last and so lies on top, with the method value and then the first
        // argument beneath it. Unlike the function call, this operation has no scope operand, only
        // the count.
        emit({OP_PUSHCONST, methodConstant, OP_PUSHVAR, objectVariable, OP_CALLCFD,
              numArgs == -2 ? static_cast<int>(args.size()) : numArgs, OP_RET});
        return address;
    }
    // The array form again uses the count -1, with the array under the method value and the
    // object.
    int arrayMethodCall(int objectVariable, int methodConstant, int arraySymbol) {
        return emit({OP_PUSHARRAYID, arraySymbol, OP_PUSHCONST, methodConstant, OP_PUSHVAR, objectVariable, OP_CALLCFD,
                     -1, OP_RET});
    }
};

TEST_F(ObjectCalls, NativeMethodsByNameAndIndex) {
    DynamicClass &thing = nativeClass("Thing");
    thing.constructorArgs = {0};
    // The position in this list is the method's index, so "size" is 0 and "move" is 1. The index
    // is used as the run-time value without adding one.
    thing.methods = {{"size", 0}, {"move", 2}};
    thing.result.setInt(11);
    run(callCode(OP_CALLCCD, k("Thing"), {}));
    // The new object is kept in a variable so that the code of all the cases can push the same
    // one.
    const int object = variable(popValue());
    // Kept for comparison: the native class must be called with the object and instance of exactly
    // this handle.
    const Variable::Handle handle = valueOf(object).payload.handle;
    const int pair = intArray({3, 4});
    struct Case {
        int address;
        int function;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {methodCall(object, k("size"), {}), 0, {}},
        {methodCall(object, k("move"), {k(1), k(2)}), 1, {"int: 1", "int: 2"}},
        {methodCall(object, k(1), {k(5), k(6)}), 1, {"int: 5", "int: 6"}},
        {arrayMethodCall(object, k("move"), pair), 1, {"int: 3", "int: 4"}},
        {arrayMethodCall(object, k(1), pair), 1, {"int: 3", "int: 4"}},
    };
    for (const Case &c : cases) {
        thing.methodCalls.clear();
        EXPECT_EQ(result(c.address), "int: 11");
        ASSERT_EQ(thing.methodCalls.size(), 1u);
        EXPECT_EQ(thing.methodCalls[0].id, handle.object);
        EXPECT_EQ(thing.methodCalls[0].instance, handle.instance);
        EXPECT_EQ(thing.methodCalls[0].function, c.function);
        EXPECT_EQ(thing.methodCalls[0].arguments, c.arguments);
    }

    const int triple = intArray({1, 2, 3});
    struct Failure {
        int address;
        std::string message;
    };
    // With two methods the valid indexes are 0 and 1, so 2 and -1 lie just outside. Index 0 with a
    // count of 9 passes the id check and is refused for its count.
    const Failure failures[] = {
        {methodCall(object, k("jump"), {k(1)}), "Machine::do_callcfd(): can't find \"jump\" function with 1 arguments\n"},
        {methodCall(object, k(2), {}), "Machine::do_callcfd(): bad function id 2\n"},
        {methodCall(object, k(-1), {}), "Machine::do_callcfd(): bad function id -1\n"},
        {methodCall(object, k(1), {k(1)}), "Machine::do_callcfd(): bad number of arguments\n"},
        {arrayMethodCall(object, k(1), triple), "Machine::do_callcfd(): bad number of arguments\n"},
        {methodCall(object, k(0), {}, 9), "Machine::do_callcfd(): bad number of arguments\n"},
    };
    thing.methodCalls.clear();
    for (const Failure &f : failures) EXPECT_EQ(failure(f.address), f.message);
    EXPECT_TRUE(thing.methodCalls.empty());
}

TEST_F(ObjectCalls, ScriptMethodsByNameAndIdRunVirtuallyInANestedRun) {
    const int a = declareClass("A"), b = declareClass("B");
    // The member belongs to A; the bodies of A::f and B::f both use it, though only A declares it.
    const int member = classScope(a)->addVariable(Variable::INT, -1, "m");
    // A::f(x) = x + m, B::f(x) = x - m, A::g() = 1
    const int fa = method(a, "f", 1);
    emit({OP_PUSHVAR, parameter(fa, 0), OP_ADDV, member, OP_RET});
    const int ga = method(a, "g", 0);
    emit({OP_PUSHCONST, k(1), OP_RET});
    const int fb = method(b, "f", 1);
    emit({OP_PUSHVAR, parameter(fb, 0), OP_SUBV, member, OP_RET});
    // The base is set before either class is finished.
    record(b)->setBaseClassID(a);
    for (int id : {a, b}) record(id)->finish();
    const int aObject = variable(object(a)), bObject = variable(object(b));
    for (int value : {aObject, bObject}) {
        const Variable::Handle &h = valueOf(value).payload.handle;
        // The object pointer is asked for as class A, so members()[0] is m for the B object as
        // well. Both objects then hold m = 10.
        record(h.classID)->getObjectPointer(a, h.object, h.instance)->members()[0].setInt(10);
    }
    const int single = intArray({30});
    struct Case {
        int address;
        const char *result;
    };
    // With m = 10, f(30) is 30 + 10 = 40 on the A object and 30 - 10 = 20 on the B object. The id
    // of A::f used on the B object still gives 20, so the id selects the method and the object's
    // class selects the body. B has no g of its own and finds A's.
    const Case cases[] = {
        {methodCall(aObject, k("f"), {k(30)}), "int: 40"},
        {methodCall(bObject, k("f"), {k(30)}), "int: 20"},
        {methodCall(bObject, k(fa + 1), {k(30)}), "int: 20"},
        {methodCall(aObject, k(fa + 1), {k(30)}), "int: 40"},
        {arrayMethodCall(bObject, k("f"), single), "int: 20"},
        {arrayMethodCall(bObject, k(fa + 1), single), "int: 20"},
        {methodCall(bObject, k("g"), {}), "int: 1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(result(c.address), c.result);
        // A top of -1 means the instance stack is empty.
        EXPECT_EQ(context->instanceStack->top, -1) << "the object is left again";
        for (int function : {fa, fb, ga}) EXPECT_EQ(functionOf(function).depth, 0);
    }

    const int triple = intArray({1, 2, 3});
    // A global function with a valid id, used below to show that a method call accepts only
    // functions belonging to the object's class or its base.
    const int plainFunction = function();
    body(plainFunction);
    emit({OP_RET0});
    struct Failure {
        int address;
        std::string message;
    };
    // B::f is refused on an A object, since A does not derive from B, whereas A::f was accepted on
    // a B object. As with functions, an array call reports the real count for the known name "f"
    // and -1 for the unknown "h".
    const Failure failures[] = {
        {methodCall(bObject, k("h"), {}), "Machine::do_callcfd(): can't find \"h\" function with 0 arguments\n"},
        {methodCall(bObject, k("subtract"), {k(1), k(2)}),
         "Machine::do_callcfd(): can't find \"subtract\" function with 2 arguments\n"},
        {arrayMethodCall(bObject, k("f"), triple), "Machine::do_callcfd(): can't find \"f\" function with 3 arguments\n"},
        {arrayMethodCall(bObject, k("h"), triple), "Machine::do_callcfd(): can't find \"h\" function with -1 arguments\n"},
        {methodCall(bObject, k(0), {}), "Machine::do_callcfd(): bad function id 0\n"},
        {methodCall(bObject, k(plainFunction + 1), {}),
         "Machine::do_callcfd(): bad function id " + std::to_string(plainFunction + 1) + "\n"},
        {methodCall(aObject, k(fb + 1), {k(1)}),
         "Machine::do_callcfd(): bad function id " + std::to_string(fb + 1) + "\n"},
        {methodCall(bObject, k(fa + 1), {}), "Machine::do_callcfd(): bad number of arguments\n"},
        {methodCall(variable(intValue(3)), k("f"), {k(1)}), "Machine::do_callcfd(): \"int: 3\" is not a suitable class\n"},
    };
    for (const Failure &f : failures) {
        EXPECT_EQ(failure(f.address), f.message);
        // Checked after failures too: a refused call must not leave its object entered.
        EXPECT_EQ(context->instanceStack->top, -1);
    }
}

// A wait inside the method ends the nested run only: its chain is closed,
// the calling code goes on with the waited value, and resuming the chain
// later finishes the method.
TEST_F(ObjectCalls, AWaitInsideAMethodEndsOnlyTheNestedRun) {
    const int a = declareClass("A");
    const int w = method(a, "w", 0);
    // The value 5 is what the wait hands out; 6 would be returned only if the method were resumed.
    emit({OP_PUSHCONST, k(5), OP_WAIT, OP_PUSHCONST, k(6), OP_RET});
    record(a)->finish();
    const int aObject = variable(object(a));
    const int start = here();
    // The addition after the call proves that the caller continues: 5 + 100 = 105. Had the method
    // run to its end, the result would be 106.
    emit({OP_PUSHCONST, k("w"), OP_PUSHVAR, aObject, OP_CALLCFD, 0, OP_ADDC, k(100), OP_RET});
    EXPECT_EQ(result(start), "int: 105");
    EXPECT_EQ(context->wait, 0);
    // The method is not finished, yet it no longer counts as active.
    EXPECT_EQ(functionOf(w).depth, 0);
    // One suspended method is stored as three words in the list.
    ASSERT_EQ(context->waits->size(), 3);
    EXPECT_EQ((*context->waits)[1], -1) << "no script thread";
    EXPECT_EQ((*context->waits)[2], -1) << "the chain is closed";
    // The method is not resumed in this test, so its stored entry is dropped at the end.
    context->waits->clear();
}

}  // namespace
}  // namespace MachineTest
