// The Async class: every refused run, job ids and results, the running
// job's queue entry, priorities, parallel objects, jobs bound to the
// worker's context, jobs whose target went away, and teardown with jobs in
// flight. Workers are held by a native that waits for the test to open a
// gate, so no case depends on timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "core/InterpreterLock.h"
#include "script/binding/ExternFunction.h"
#include "script/library/Async.h"
#include "script/compiler/NameSpace.h"
#include "script/library/Expression.h"
#include "tests/script/library/support/LibraryFixture.h"
#include "tests/script/runtime/support/ScriptFiles.h"

namespace Orvanel::LibraryTest {
namespace {

// A gate the natives below wait at; bounded so that a fault fails the test
// instead of hanging it.
std::atomic<int> gateOpen{1};
std::atomic<int> arrived{0};

// The natives wait for other threads, so they let the interpreter lock go
// while they wait, as every native that blocks must.
bool waitFor(const std::function<bool()> &condition) {
    const InterpreterLock::Released released;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

// hold(): counts its arrival, waits for the gate, answers the arrivals.
void hold(Interpreter *, VariableStack &stack) {
    const int seen = ++arrived;
    waitFor([] { return gateOpen.load() != 0; });
    stack.push().setInt(seen);
}

// meet(n): arrives and waits until n callers arrived; 1 when they all did.
void meet(Interpreter *, VariableStack &stack) {
    Variable &count = stack.top();
    const int n = count.getIntSafe();
    ++arrived;
    count.setInt(waitFor([n] { return arrived.load() >= n; }) ? 1 : 0);
}

// whoami(...): the Interpreter the worker is bound to, and the values the
// call was given, as a text.
void whoami(Interpreter *interpreter, VariableStack &stack) {
    ExecutionContext *context = Interpreter::get_context();
    const int numArgs = context ? context->numArgs : -1;
    stack.drop(numArgs > 0 ? numArgs : 0);
    const bool bound = Interpreter::current() == interpreter && context && context->stack == &stack;
    stack.push().setString((std::string(bound ? "bound " : "unbound ") + std::to_string(numArgs)).c_str());
}

Async *selfAsync = nullptr;
// waitSelf(): a job that waits for its own object.
void waitSelf(Interpreter *, VariableStack &stack) {
    selfAsync->wait();
    selfAsync->wait(0);
    stack.push().setInt(5);
}

const char *const ASYNC_PROGRAM = R"(
int one(int a) { return a + 1; }
int none() { return 0; }
int sum3(int a, int b, int c) { return a + b + c; }
Reflection r = new Reflection();
int numbers[0];
int table[] = ("a": 1);
)";

class AsyncTest : public LibraryTest {
protected:
    AsyncTest() {
        gateOpen = 1;
        arrived = 0;
        world.addExternFunction("hold", createExternStackFunction(&hold, 0));
        world.addExternFunction("meet", createExternStackFunction(&meet, 1));
        world.addExternFunction("whoami", createExternStackFunction(&whoami, 1, ",..."));
        world.addExternFunction("waitSelf", createExternStackFunction(&waitSelf, 0));
        const std::string path = files.write("async.ovs", ASYNC_PROGRAM);
        loaded = world.load(path.c_str());
    }
    Variable global(const char *name) { return world.getVariable(name); }
    int arrayId(const char *name) {
        const int symbol = world.globalNameSpace->getArrayID(name);
        return world.nameSpaceArrays[NameSpace::scopeOf(symbol)][NameSpace::indexOf(symbol)];
    }
    int functionId(const char *name, int count) { return world.getFunctionID(name, count); }
    // Runs with the values, answers the id and what was printed.
    std::pair<int, std::string> queue(Async &async, const Variable &function, const std::vector<Variable> &args) {
        int id = 0;
        std::string printed = ScriptTest::stderrOf([&] { id = async.run(function, args.data(), int(args.size())); });
        return {id, printed};
    }

    ScriptFilesTest::ScriptFiles files;
    int loaded = 0;
};

TEST_F(AsyncTest, EveryRefusedRunAnswersMinusOneAndUsesNoId) {
    ASSERT_EQ(loaded, 1);
    Async async;
    const Variable object = global("r");
    struct Case {
        Variable function;
        std::vector<Variable> args;
        std::string printed;
    };
    const int strlenId = functionId("strlen", 1);
    const std::string bigId = std::to_string(0x7fffffff);
    const std::vector<Case> cases = {
        {I(0), {}, "Async::run(): bad function id 0\n"},
        {I(~9999), {}, "Interpreter::getExternFunction(): bad function id -10000\nAsync::run(): bad function id -10000\n"},
        {I(strlenId), {S("a"), S("b")}, "Async::run(): bad number of arguments\n"},
        {I(0x7fffffff), {}, "Async::run(): bad function id " + bigId + "\n"},
        {I(functionId("one", 1)), {}, "Async::run(): bad number of arguments\n"},
        {S("one"), {}, "Async::run(): can't find \"one\" function with 0 arguments\n"},
        {S("sum3"), {I(1)}, "Async::run(): can't find \"sum3\" function with 1 arguments\n"},
        {S("strlen"), {},
         "Interpreter::getExternFunction(): can't find \"strlen\" extern function with 0 arguments\n"
         "Async::run(): can't find \"strlen\" function with 0 arguments\n"},
        {S("nothing"), {I(1)}, "Async::run(): can't find \"nothing\" function with 1 arguments\n"},
        {object, {}, "Async::run(): can't get function\n"},
        {object, {I(999)}, "Async::run(): bad function id 999\n"},
        {object, {I(-1)}, "Async::run(): bad function id -1\n"},
        {object, {I(0)}, "Async::run(): bad number of arguments\n"},
        {object, {V3(1, 2, 3)}, "Async::run(): unknown type of argument (vec3)\n"},
        {V3(1, 2, 3), {}, "Async::run(): unknown type of argument (vec3)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(queue(async, c.function, c.args), std::make_pair(-1, c.printed));
    }
    // A method name with no entry of that count throws to the caller.
    EXPECT_EQ(ScriptTest::messageOf([&] { async.run(object, S("getName"), I(1)); }).rfind("ExternClass::", 0), 0u);
    // More values than the worker's stack holds, and a map array.
    const int numbers = arrayId("numbers");
    for (int i = 0; i < VariableStack::CAPACITY + 1; i++) world.getArrayVector(numbers).append(I(i));
    EXPECT_EQ(ScriptTest::stderrOf([&] { EXPECT_EQ(async.runv(S("whoami"), numbers), -1); }),
              "Async::run(): bad number of arguments\n");
    EXPECT_NE(ScriptTest::messageOf([&] { async.runv(S("whoami"), arrayId("table")); }), "(no error)");
    EXPECT_EQ(async.getQueue(), 0);

    EXPECT_EQ(async.run(S("one"), I(4)), 0);
    EXPECT_EQ(async.run(I(functionId("sum3", 3)), I(1), I(2), I(3)), 1);
    EXPECT_EQ(async.run(object, S("getName")), 2);
    async.wait();
    EXPECT_EQ(describe(async.getResult(0)), "5");
    EXPECT_EQ(describe(async.getResult(1)), "6");
    EXPECT_EQ(describe(async.getResult(2)), "''");
}

TEST_F(AsyncTest, TheRunningJobKeepsItsEntryAndClearQueueDropsOnlyTheWaitingOnes) {
    ASSERT_EQ(loaded, 1);
    Async async;
    gateOpen = 0;
    const int running = async.run(S("hold"));
    const int waiting = async.run(S("one"), I(1));
    ASSERT_TRUE(waitFor([] { return arrived.load() == 1; }));
    EXPECT_EQ(async.getQueue(), 2);
    EXPECT_EQ(async.isRunning(), 1);
    EXPECT_EQ(async.isRunning(running), 1);
    EXPECT_EQ(ScriptTest::stderrOf([&] { EXPECT_EQ(describe(async.getResult(running)), "0"); }),
              "Async::getResult(): bad function id 0\n");
    async.clearQueue();
    EXPECT_EQ(async.getQueue(), 0);
    EXPECT_EQ(ScriptTest::stderrOf([&] { EXPECT_EQ(async.isRunning(waiting), 0); }),
              "Async::isRunning(): bad function id 1\n");
    EXPECT_EQ(ScriptTest::stderrOf([&] { async.wait(waiting); }), "Async::isRunning(): bad function id 1\n");
    gateOpen = 1;
    const int later = async.run(S("one"), I(9));
    EXPECT_EQ(later, 2);
    async.wait(later);
    EXPECT_EQ(describe(async.getResult(running)), "1");
    EXPECT_EQ(describe(async.getResult(later)), "10");
    async.clearResult();
    EXPECT_EQ(ScriptTest::stderrOf([&] { async.getResult(later); }), "Async::getResult(): bad function id 2\n");
}

// Lowering is always allowed; raising needs privilege, so it may answer 0.
// A new worker stands at 0 whatever the nice value of the thread that made
// it (a program run under `nice` included), and can go back there.
TEST_F(AsyncTest, PrioritiesReachTheWorkerThread) {
    const auto check = [] {
        Async async;
        EXPECT_EQ(async.getPriority(), 0);
        EXPECT_EQ(async.setPriority(-1), 1);
        EXPECT_EQ(async.getPriority(), -1);
        EXPECT_EQ(async.setPriority(-9), 1);
        EXPECT_EQ(async.getPriority(), -3);
        EXPECT_EQ(async.setPriority(0), 1);
        EXPECT_EQ(async.getPriority(), 0);
        const int raised = async.setPriority(2);
        EXPECT_EQ(async.getPriority(), raised ? 2 : 0);
    };
    check();
    std::thread niced([&] {
        errno = 0;
        const int own = getpriority(PRIO_PROCESS, 0);
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, std::min(19, own + 5)), 0);
        world.enterContext();
        check();
        world.leaveContext();
    });
    niced.join();
}

TEST_F(AsyncTest, TwoObjectsRunTheirJobsInParallel) {
    Async first, second;
    const int a = first.run(S("meet"), I(2));
    const int b = second.run(S("meet"), I(2));
    first.wait();
    second.wait();
    EXPECT_EQ(describe(first.getResult(a)), "1");
    EXPECT_EQ(describe(second.getResult(b)), "1");
}

// Every kind of job runs bound to the worker's own context, with the count
// of values it was given; a job that waits for its own object is refused.
TEST_F(AsyncTest, JobsRunBoundAndCannotWaitForTheirOwnObject) {
    ASSERT_EQ(loaded, 1);
    Async async;
    const int few = async.run(S("whoami"), I(1));
    const int more = async.run(I(functionId("whoami", -1)), I(1), I(2), I(3));
    async.wait();
    EXPECT_EQ(describe(async.getResult(few)), "'bound 1'");
    EXPECT_EQ(describe(async.getResult(more)), "'bound 3'");

    selfAsync = &async;
    std::string printed = ScriptTest::stderrOf([&] {
        const int self = async.run(S("waitSelf"));
        async.wait(self);
        EXPECT_EQ(describe(async.getResult(self)), "5");
    });
    EXPECT_EQ(printed, "Async::wait(): can't wait from its own thread\nAsync::wait(): can't wait from its own thread\n");
    selfAsync = nullptr;
}

// A script job looks its function up when it starts: a block removed after
// the job was queued gives a message and int 0, and the next job runs.
TEST_F(AsyncTest, AJobWhoseFunctionWentAwayFailsAndTheNextRuns) {
    ASSERT_EQ(loaded, 1);
    Async async;
    auto block = std::make_unique<Expression>("{ int twice(int v) { return v * 2; } }", 0);
    const int twice = block->getFunction("twice", 1);
    gateOpen = 0;
    async.run(S("hold"));
    const int gone = async.run(I(twice), I(4));
    const int next = async.run(S("one"), I(1));
    ASSERT_TRUE(waitFor([] { return arrived.load() == 1; }));
    block.reset();
    std::string printed = ScriptTest::stderrOf([&] {
        gateOpen = 1;
        async.wait();
    });
    EXPECT_EQ(printed, "Async::process(): can't find function " + std::to_string(twice) + "\n");
    EXPECT_EQ(describe(async.getResult(gone)), "0");
    EXPECT_EQ(describe(async.getResult(next)), "2");
}

// A load stops every worker first; an object the host keeps across it
// starts its worker again with the next run. A leading "::" names a native.
TEST_F(AsyncTest, AnObjectHeldAcrossALoadRunsAgain) {
    ASSERT_EQ(loaded, 1);
    Async async;
    const int before = async.run(S("::strlen"), S("abc"));
    async.wait(before);
    ASSERT_EQ(world.load(files.path("async.ovs").c_str()), 1);
    const int after = async.run(S("one"), I(2));
    async.wait(after);
    EXPECT_EQ(describe(async.getResult(before)), "3");
    EXPECT_EQ(describe(async.getResult(after)), "3");
}

// Jobs in flight, jobs waiting and live blocks that declare classes: the
// Interpreter goes without a hang, its workers joined first.
TEST(AsyncTeardownTest, DestroyingTheInterpreterJoinsRunningWorkers) {
    ScriptFilesTest::ScriptFiles files;
    const std::string path = files.write("teardown.ovs", R"(
// One function per worker: a script function's locals are shared by
// every call of it, so two workers never run the same one at once.
int nap(int us) { usleep(us); return us; }
int doze(int us) { usleep(us); return us; }
Async first = new Async();
Async second = new Async();
Expression block = new Expression("{ class K { int v; }; K k = new K(); }");
int a = first.run("nap", 20000);
int b = first.run("nap", 20000);
int c = second.run("doze", 30000);
)");
    for (int round = 0; round < 2; round++) {
        auto interpreter = std::make_unique<Interpreter>();
        ASSERT_EQ(interpreter->load(path.c_str()), 1);
        if (round == 1) {
            // A second load clears the first program while its jobs run.
            ASSERT_EQ(interpreter->load(path.c_str()), 1);
        }
        interpreter.reset();
    }
}

}  // namespace
}  // namespace Orvanel::LibraryTest
