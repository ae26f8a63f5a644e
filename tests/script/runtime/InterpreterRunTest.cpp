// Running loaded code from native code: runFunction on extern and script
// functions, nested calls from native code back into a running script,
// errors that must leave the caller's stack as it was, and runWaits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserThread.h"
#include "script/values/UserArray.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

using ScriptFilesTest::ScriptFiles;
using ScriptTest::describeScalar;
using ScriptTest::I;
using ScriptTest::S;
using ScriptTest::stderrOf;
using ScriptTest::stdoutOf;

// Native functions that misbehave on the stack in the ways a faulty adapter
// can, and one that calls back into the script.
void pushesTwo(Interpreter *, VariableStack &stack) {
    stack.pop();
    stack.push().setInt(1);
    stack.push().setInt(2);
}
void popsBelowItsArgument(Interpreter *, VariableStack &stack) {
    stack.pop();
    stack.pop();
}
void raises(Interpreter *, VariableStack &stack) {
    stack.pop();
    throwError("raises(): failed on purpose\n");
}
// reenter(n): the script function probe(n) through runFunctionByName.
void reenter(Interpreter *interpreter, VariableStack &stack) {
    const Variable argument(stack.pop());
    Variable result;
    interpreter->runFunctionByName(result, "probe", 1, &argument);
    stack.push(result);
}

// killSlot(k): kills script thread k. spawnVictim(): starts a thread of the
// script function victim(int) with its argument 7; answers its index.
void killSlot(Interpreter *interpreter, VariableStack &stack) {
    const int slot = stack.pop().getIntSafe();
    stack.push().setInt(interpreter->killThread(slot));
}
void spawnVictim(Interpreter *interpreter, VariableStack &stack) {
    const int id = interpreter->getFunction("victim", 1);
    stack.push().setInt(7);
    const int index = interpreter->addUserThread(new UserThread(id - 1, stack));
    stack.push().setInt(index);
}

class InterpreterRunTest : public ::testing::Test {
protected:
    using Fn = void (*)(Interpreter *, VariableStack &);

    InterpreterRunTest() {
        registerStandaloneLibrary(&interpreter);
        interpreter.addExternFunction("pushesTwo", createExternStackFunction<Fn>(&pushesTwo, 1));
        interpreter.addExternFunction("popsBelowItsArgument", createExternStackFunction<Fn>(&popsBelowItsArgument, 1));
        interpreter.addExternFunction("raises", createExternStackFunction<Fn>(&raises, 1));
        interpreter.addExternFunction("reenter", createExternStackFunction<Fn>(&reenter, 1));
        interpreter.addExternFunction("killSlot", createExternStackFunction<Fn>(&killSlot, 1));
        interpreter.addExternFunction("spawnVictim", createExternStackFunction<Fn>(&spawnVictim, 0));
    }

    // A thread of the script function name with one int argument: its index.
    int startThread(const char *name, int argument) {
        ExecutionContext *context = interpreter.enterContext();
        const int id = interpreter.getFunction(name, 1);
        context->stack->push().setInt(argument);
        const int index = interpreter.addUserThread(new UserThread(id - 1, *context->stack));
        interpreter.leaveContext();
        return index;
    }
    // One runThreads pass on the Interpreter's own context; what it printed.
    std::string stepThreads() {
        ExecutionContext *context = interpreter.enterContext();
        std::string out = stdoutOf([&] { interpreter.runThreads(context); });
        interpreter.leaveContext();
        return out;
    }

    void loadText(const char *text) {
        std::string err;
        int result = 0;
        err = stderrOf([&] { result = interpreter.load(files.write("run.ovs", text).c_str()); });
        ASSERT_EQ(result, 1) << err;
    }
    int externID(const char *name) { return ~interpreter.get_extern_function(name); }

    ScriptFiles files;
    Interpreter interpreter;
};

TEST_F(InterpreterRunTest, WithoutAProgramEveryCallFailsWithMinusOne) {
    Variable result;
    std::string err = stderrOf([&] { interpreter.runFunction(result, externID("getNumArgs")); });
    EXPECT_EQ(err, "Interpreter::runFunction(): global namespace is NULL\n");
    EXPECT_EQ(describeScalar(result), "-1");
    EXPECT_EQ(Interpreter::current(), nullptr);
}

TEST_F(InterpreterRunTest, BadIdsNamesAndCountsAreReported) {
    loadText("int twice(int x) { return x * 2; }\n");
    struct Row {
        std::string what;
        std::function<void(Variable &)> call;
        std::string err;
    };
    const Variable one[] = {I(21)};
    const Row rows[] = {
        {"missing main", [&](Variable &r) { interpreter.runFunctionByName(r, "main"); },
         "Interpreter::getFunctionID(): can't find \"main\" function with 0 arguments\n"
         "Interpreter::runFunction(): bad function id 0\n"},
        {"id 0", [&](Variable &r) { interpreter.runFunction(r, 0); }, "Interpreter::runFunction(): bad function id 0\n"},
        {"unknown scope", [&](Variable &r) { interpreter.runFunction(r, 1 + 0x3FFF0); },
         "Interpreter::runFunction(): bad function id 262129\n"},
        {"unknown extern", [&](Variable &r) { interpreter.runFunction(r, ~100000); },
         "Interpreter::runFunction(): bad function id -100001\n"},
        {"too few arguments",
         [&](Variable &r) { interpreter.runFunction(r, interpreter.getFunction("twice", 1), 0, nullptr); },
         "Interpreter::runFunction(): bad number of arguments 0 for \"twice\" function\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Variable result;
        EXPECT_EQ(stderrOf([&] { row.call(result); }), row.err);
        EXPECT_EQ(describeScalar(result), "-1");
        EXPECT_EQ(interpreter.stack.getTop(), -1);
    }
    Variable result;
    interpreter.runFunctionByName(result, "twice", 1, one);
    EXPECT_EQ(describeScalar(result), "42");
}

// A call made while the stack holds a running script's operands leaves every
// one of them in place, whatever the callee did wrong.
TEST_F(InterpreterRunTest, AFailingCallLeavesTheCallersStackExactlyAsItWas) {
    loadText("int main() { return 0; }\n");
    struct Row {
        const char *name;
        const char *err;
        const char *result;
    };
    const Row rows[] = {
        {"pushesTwo", "Interpreter::runFunction(): depth of stack is not zero\n", "2"},
        {"popsBelowItsArgument", "Interpreter::runFunction(): depth of stack is not zero\n", "-1"},
        {"raises", "raises(): failed on purpose\n", "-1"},
        {"getArg", "get_arg(): bad argument number\n", "-1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ExecutionContext *context = interpreter.enterContext();
        VariableStack &stack = *context->stack;
        stack.push(I(10));
        stack.push(S("kept"));
        stack.push(I(30));
        const int instanceTop = context->instanceStack->top;
        Variable result;
        const Variable args[] = {I(99)};
        EXPECT_EQ(stderrOf([&] { interpreter.runFunction(result, externID(row.name), 1, args); }), row.err);
        EXPECT_EQ(describeScalar(result), row.result);
        ASSERT_EQ(stack.getTop(), 2);
        EXPECT_EQ(describeScalar(stack[0]), "10");
        EXPECT_EQ(describeScalar(stack[1]), "'kept'");
        EXPECT_EQ(describeScalar(stack[2]), "30");
        EXPECT_EQ(context->instanceStack->top, instanceTop);
        EXPECT_EQ(context->numArgs, -1);
        stack.clear();
        interpreter.leaveContext();
        EXPECT_EQ(interpreter.getContextTop(), -1);
    }
}

// probe runs, calls native code, which calls probe again while the first
// call is active: each call keeps its own locals.
TEST_F(InterpreterRunTest, ANestedCallOfARunningFunctionKeepsEachCallsLocals) {
    loadText(
        "int probe(int n) {\n"
        "    int local = n * 10;\n"
        "    int inner = 0;\n"
        "    if (n > 0) inner = reenter(n - 1);\n"
        "    log.message(\"%d: local %d inner %d\\n\", n, local, inner);\n"
        "    return local + inner;\n"
        "}\n");
    Variable result;
    const Variable args[] = {I(3)};
    std::string err;
    std::string out = stdoutOf([&] { err = stderrOf([&] { interpreter.runFunctionByName(result, "probe", 1, args); }); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(out,
              "0: local 0 inner 0\n"
              "1: local 10 inner 0\n"
              "2: local 20 inner 10\n"
              "3: local 30 inner 30\n");
    EXPECT_EQ(describeScalar(result), "60");
    EXPECT_EQ(interpreter.stack.getTop(), -1);
}

// The innermost call fails: it alone ends, with -1; the calls around it go
// on with their operands and locals, and the function counts as idle after.
TEST_F(InterpreterRunTest, AnErrorInANestedCallEndsOnlyThatCall) {
    loadText(
        "int probe(int n) {\n"
        "    int local = n + 100;\n"
        "    if (n == 0) log.message(\"%s\", getArg(n - 5));\n"
        "    int sum = local + reenter(n - 1) * 1000;\n"
        "    log.message(\"%d: local %d sum %d\\n\", n, local, sum);\n"
        "    return n;\n"
        "}\n");
    Variable result;
    const Variable args[] = {I(2)};
    std::string err;
    std::string out = stdoutOf([&] { err = stderrOf([&] { interpreter.runFunctionByName(result, "probe", 1, args); }); });
    EXPECT_EQ(err, "get_arg(): bad argument number\n");
    EXPECT_EQ(out,
              "1: local 101 sum -899\n"
              "2: local 102 sum 1102\n");
    EXPECT_EQ(describeScalar(result), "2");
    EXPECT_EQ(interpreter.stack.getTop(), -1);
    EXPECT_EQ(interpreter.instanceStack.top, -1);
    EXPECT_EQ(interpreter.intStack.size(), 0);
    // The failed call's counter came down: the next call starts idle and
    // spills nothing.
    const int id = interpreter.getFunction("probe", 1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(interpreter.nameSpaces[NameSpace::scopeOf(id - 1)]->functions[NameSpace::indexOf(id - 1)].depth, 0);
}

// The nested call fails inside a method of another object of the caller's
// class: the error leaves that object entered, and the caller's method,
// which goes on after the native call, must read its own object again.
TEST_F(InterpreterRunTest, AnErrorInANestedCallLeavesTheCallersObjectCurrent) {
    loadText(
        "class Box {\n"
        "    int v;\n"
        "    Box(int x) { v = x; }\n"
        "    int fail(int d) { return v / d; }\n"
        "    int outer(int n) { int r = reenter(n); return v * 1000 + r; }\n"
        "};\n"
        "Box inner;\n"
        "int probe(int n) { return inner.fail(n - 1); }\n"
        "int main() { inner = new Box(7); Box b = new Box(3); return b.outer(1); }\n");
    Variable result;
    const std::string err = stderrOf([&] { interpreter.runFunctionByName(result, "main"); });
    EXPECT_EQ(err, "Variable::div(): division by zero\n");
    EXPECT_EQ(describeScalar(result), "2999");
    EXPECT_EQ(interpreter.instanceStack.top, -1);
}

// Endless re-entry from native code ends in a limit error, never a crash.
TEST_F(InterpreterRunTest, EndlessReentryEndsInALimitError) {
    loadText("int probe(int n) { return reenter(n + 1); }\n");
    Variable result;
    const Variable args[] = {I(0)};
    std::string err = stderrOf([&] { interpreter.runFunctionByName(result, "probe", 1, args); });
    EXPECT_NE(err.find("too many nested"), std::string::npos) << err;
    EXPECT_EQ(describeScalar(result), "-1");
    EXPECT_EQ(interpreter.stack.getTop(), -1);
    EXPECT_EQ(interpreter.getContextTop(), -1);
}


// A function that waits returns the waited value at once; runWaits later
// resumes it where it stopped, with its locals, and drops its final value.
TEST_F(InterpreterRunTest, AWaitReturnsTheValueAndRunWaitsResumesTheCall) {
    loadText(
        "int waiter(int x) {\n"
        "    int local = x * 2;\n"
        "    wait local + 1;\n"
        "    log.message(\"resumed %d\\n\", local);\n"
        "    return 5;\n"
        "}\n");
    Variable result;
    const Variable args[] = {I(4)};
    EXPECT_EQ(stdoutOf([&] { interpreter.runFunctionByName(result, "waiter", 1, args); }), "");
    EXPECT_EQ(describeScalar(result), "9");
    EXPECT_EQ(interpreter.stack.getTop(), -1);
    ASSERT_EQ(interpreter.waits.size(), 3);
    EXPECT_EQ(interpreter.waits[1], -1);
    EXPECT_EQ(interpreter.waits[2], -1);

    int resumed = 0;
    EXPECT_EQ(stdoutOf([&] { resumed = interpreter.runWaits(); }), "resumed 8\n");
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(interpreter.waits.size(), 0);
    EXPECT_EQ(interpreter.stack.getTop(), -1);
    // Nothing is left to resume.
    EXPECT_EQ(stdoutOf([&] { resumed = interpreter.runWaits(); }), "");
    EXPECT_EQ(resumed, 1);
}

// A chain whose thread slot was freed is passed over whole: the values of
// the caller below stay where they are.
TEST_F(InterpreterRunTest, AChainOfAFreedThreadIsSkippedWithoutTouchingTheStack) {
    loadText("int main() { return 0; }\n");
    ExecutionContext *context = interpreter.enterContext();
    VariableStack &stack = *context->stack;
    stack.push(I(1));
    stack.push(I(2));
    // Two levels of thread 3 (never started here), then the chain's end.
    const int chain[] = {0, 3, 0, 3, -1};
    for (int word : chain) interpreter.waits.append(word);
    EXPECT_EQ(interpreter.runWaits(), 1);
    ASSERT_EQ(stack.getTop(), 1);
    EXPECT_EQ(describeScalar(stack[0]), "1");
    EXPECT_EQ(describeScalar(stack[1]), "2");
    EXPECT_EQ(interpreter.waits.size(), 0);
    stack.clear();
    interpreter.leaveContext();
}

// Two threads of one function: a step runs each to its wait, with its own
// locals; runWaits resumes each chain, the inner level's value reaching the
// level outside it, and frees each thread when its outermost level returns.
// (Only the thread function's locals are the thread's own: inner's are
// shared by both threads, so inner uses none after its wait.)
TEST_F(InterpreterRunTest, ThreadsStepToTheirWaitAndRunWaitsFinishesThem) {
    loadText(
        "int inner(int n) {\n"
        "    wait n;\n"
        "    log.message(\"inner resumed\\n\");\n"
        "    return 100;\n"
        "}\n"
        "int worker(int n) {\n"
        "    int local = n * 3;\n"
        "    log.message(\"start %d local %d\\n\", n, local);\n"
        "    int got = inner(n) + n;\n"
        "    log.message(\"back %d got %d local %d\\n\", n, got, local);\n"
        "    return 0;\n"
        "}\n");
    EXPECT_EQ(startThread("worker", 1), 0);
    EXPECT_EQ(startThread("worker", 2), 1);
    EXPECT_EQ(stepThreads(), "start 1 local 3\nstart 2 local 6\n");
    EXPECT_EQ(interpreter.stack.getTop(), -1);
    ASSERT_EQ(interpreter.userThreads.size(), 2);
    EXPECT_NE(interpreter.userThreads[0], nullptr);
    EXPECT_NE(interpreter.userThreads[1], nullptr);
    // Nothing starts twice: a waiting thread is resumed only through its chain.
    EXPECT_EQ(stepThreads(), "");

    int resumed = 0;
    std::string err;
    std::string out = stdoutOf([&] { err = stderrOf([&] { resumed = interpreter.runWaits(); }); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(out,
              "inner resumed\nback 1 got 101 local 3\n"
              "inner resumed\nback 2 got 102 local 6\n");
    EXPECT_EQ(interpreter.userThreads[0], nullptr);
    EXPECT_EQ(interpreter.userThreads[1], nullptr);
    EXPECT_EQ(interpreter.freeThreadIds.size(), 2);
    EXPECT_EQ(interpreter.waits.size(), 0);
    EXPECT_EQ(interpreter.stack.getTop(), -1);
}

// A thread killed by an earlier step of the same pass is not stepped, nor is
// the new thread that took its slot meanwhile: that one starts next pass.
TEST_F(InterpreterRunTest, AStepNeverRunsAThreadKilledOrReplacedEarlierInTheSamePass) {
    const char *script =
        "int victim(int n) {\n"
        "    log.message(\"victim %d\\n\", n);\n"
        "    return 0;\n"
        "}\n"
        "int killer(int slot) {\n"
        "    log.message(\"kill %d: %d\\n\", slot, killSlot(slot));\n"
        "    return 0;\n"
        "}\n"
        "int replacer(int slot) {\n"
        "    killSlot(slot);\n"
        "    log.message(\"new thread in slot %d\\n\", spawnVictim());\n"
        "    return 0;\n"
        "}\n";
    struct Row {
        const char *first;
        const char *firstPass;
        const char *secondPass;
    };
    const Row rows[] = {
        {"killer", "kill 1: 1\n", ""},
        {"replacer", "new thread in slot 1\n", "victim 7\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.first);
        loadText(script);
        ASSERT_EQ(startThread(row.first, 1), 0);
        ASSERT_EQ(startThread("victim", 1), 1);
        EXPECT_EQ(stepThreads(), row.firstPass);
        EXPECT_EQ(interpreter.userThreads[0], nullptr);
        EXPECT_EQ(stepThreads(), row.secondPass);
        EXPECT_EQ(interpreter.userThreads[1], nullptr);
        EXPECT_EQ(interpreter.stack.getTop(), -1);
    }
}

// A foreach over an array expression binds a hidden array variable to the
// array it walks; leaving the loop (its end, break, return from it or from
// an inner loop, a foreachkey) unbinds it, so no array stays bound to the
// loop after the call. A member array still bound to one is kept when its
// object is dropped, and the object waits for the pending pass.
TEST_F(InterpreterRunTest, EveryWayOutOfAForeachUnbindsTheWalkedArray) {
    loadText(
        "class Bag {\n"
        "    int items[0];\n"
        "    Bag() { items.append(3); items.append(4); }\n"
        "};\n"
        "Bag keep;\n"
        "int walk(Bag b, int how) {\n"
        "    int s = 0;\n"
        "    if (how == 4) {\n"
        "        foreachkey (int k; b.items) s += k + 1;\n"
        "        return s;\n"
        "    }\n"
        "    foreach (int v; b.items) {\n"
        "        s += v;\n"
        "        if (how == 1) break;\n"
        "        if (how == 2) return s * 10;\n"
        "        if (how == 3) foreach (int w; b.items) return s * 100 + w;\n"
        "    }\n"
        "    return s;\n"
        "}\n"
        "int probe(int how) {\n"
        "    keep = new Bag();\n"
        "    return walk(keep, how);\n"
        "}\n");
    const struct {
        int how;
        const char *result;
    } cases[] = {{0, "7"}, {1, "3"}, {2, "30"}, {3, "303"}, {4, "3"}};
    for (const auto &c : cases) {
        Variable result;
        const Variable args[] = {I(c.how)};
        const std::string err = stderrOf([&] { interpreter.runFunctionByName(result, "probe", 1, args); });
        EXPECT_EQ(err, "") << c.how;
        EXPECT_EQ(describeScalar(result), c.result) << c.how;
        for (int id = 0; id < interpreter.userArrays.size(); id++)
            if (UserArray *array = interpreter.userArrays[id]) EXPECT_EQ(array->pins, 0) << c.how << " array " << id;
    }
}

}  // namespace
}  // namespace Orvanel
