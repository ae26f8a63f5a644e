// Script threads on hand-assembled code run by the real machine: creation by
// name, id or array with the arguments in written order, a step with its own
// locals swapped in and out, the start at the compiled entry, waiting,
// killing (also from inside the thread's own step), errors inside a step,
// and the messages of bad thread starts.
#include "tests/script/runtime/support/DynamicCallFixture.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace MachineTest {
namespace {

// A native function that kills the script thread that calls it.
class KillCaller : public ExternFunctionBase {
public:
    ExternFunctionBase *clone() const override { return new KillCaller(); }
    ExternTypeId get_result_type() const override { return ExternTypeId{0, "int"}; }
    int get_num_args() const override { return 0; }
    const String &get_defaults() const override { return defaults; }
    void run(Interpreter *interpreter, VariableStack &stack) override {
        stack.push().setInt(interpreter->killThread(Interpreter::get_context()->thread));
    }
    String defaults;
};

class Threads : public DynamicCallFixture {
protected:
    Threads() {
        result = variable(intValue(0));
        // record(a, b): local = local + a - b; result = local.
        recorder = function({0, 0});
        global->functions[NameSpace::indexOf(recorder)].name = "record";
        global->invalidateIndex();
        local = variable(intValue(0), functionOf(recorder).space);
        body(recorder);
        emit({OP_PUSHVAR, local, OP_ADDV, parameter(recorder, 0), OP_SUBV, parameter(recorder, 1), OP_POPVAR, local,
              OP_PUSHVAR, local, OP_POPVAR, result, OP_RET0});
    }
    // Starts a thread with operation callft and answers its index.
    int start(int calleeConstant, std::initializer_list<int> argumentConstants, int numArgs = -2) {
        const int before = top();
        std::vector<int> args(argumentConstants);
        const int address = here();
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; i--) emit({OP_PUSHCONST, args[i]});
        emit({OP_PUSHCONST, calleeConstant, OP_CALLFT, global->id,
              numArgs == -2 ? static_cast<int>(args.size()) : numArgs, OP_RET});
        run(address);
        EXPECT_EQ(top(), before + 1);
        return popValue().getIntSafe();
    }
    UserThread *thread(int index) { return interpreter.userThreads[index]; }
    // One step of thread index; the stack must be as before.
    int step(int index) {
        const int before = top();
        const int answer = thread(index)->run(index, context);
        EXPECT_EQ(top(), before) << "the step's value and the swapped values are gone";
        EXPECT_EQ(context->thread, -1);
        return answer;
    }
    int resultValue() { return valueOf(result).getIntSafe(); }

    int result = 0;
    int recorder = 0;
    int local = 0;
};

TEST_F(Threads, AThreadReceivesItsArgumentsInWrittenOrderAndRunsOnlyWhenStepped) {
    const int pair = intArray({9, 4});
    const int byName = start(k("record"), {k(9), k(4)});
    const int byId = start(k(recorder + 1), {k(9), k(4)});
    const int byArray = emit({OP_PUSHARRAYID, pair, OP_PUSHCONST, k(recorder + 1), OP_CALLFT, global->id, -1, OP_RET});
    run(byArray);
    const int fromArray = popValue().getIntSafe();
    const int byNameArray = emit({OP_PUSHARRAYID, pair, OP_PUSHCONST, k("record"), OP_CALLFT, global->id, -1, OP_RET});
    run(byNameArray);
    const int fromNameArray = popValue().getIntSafe();
    EXPECT_EQ(resultValue(), 0) << "starting runs no script code";
    const int indices[] = {byName, byId, fromArray, fromNameArray};
    for (int i = 0; i < 4; i++) EXPECT_EQ(indices[i], i) << "each thread takes the next index";

    for (int index : indices) {
        EXPECT_EQ(step(index), 0) << "a step that returns finishes the thread";
        EXPECT_EQ(resultValue(), 5) << "9 - 4 from the thread's own local 0";
        EXPECT_EQ(valueOf(local).getIntSafe(), 0) << "the function's own value is back";
        EXPECT_EQ(thread(index)->address, -1);
        EXPECT_TRUE(thread(index)->arguments.size() == 0) << "the arguments are consumed";
    }
}

// Each thread starts from the values the function's variables had when it
// was made, keeps its own values across steps, and a normal call between
// steps finds the function's values from before them.
TEST_F(Threads, TwoThreadsOfOneFunctionKeepSeparateLocals) {
    valueOf(local).setInt(100);
    const int first = start(k("record"), {k(1), k(0)});
    const int second = start(k("record"), {k(10), k(0)});
    valueOf(local).setInt(7);

    EXPECT_EQ(step(first), 0);
    EXPECT_EQ(resultValue(), 101);
    EXPECT_EQ(valueOf(local).getIntSafe(), 7);
    const int normal = emit({OP_PUSHCONST, k(0), OP_PUSHCONST, k(1000), OP_CALLF, recorder, OP_RET});
    run(normal);
    popValue();
    EXPECT_EQ(resultValue(), 1007) << "the normal call sees the value from before the steps";
    EXPECT_EQ(step(second), 0);
    EXPECT_EQ(resultValue(), 110);
    EXPECT_EQ(valueOf(local).getIntSafe(), 1007);
    ASSERT_EQ(thread(first)->locals.size(), 3) << "two parameters and the local";
}

TEST_F(Threads, AThreadStartsAtTheCompiledEntryEvenAfterTheFunctionYielded) {
    // stages(): result = 1; yield; result = 2;
    const int stages = function();
    body(stages);
    emit({OP_PUSHCONST, k(1), OP_POPVAR, result, OP_PUSHCONST, k(0), OP_YIELD, stages, OP_PUSHCONST, k(2),
          OP_POPVAR, result, OP_RET0});
    run(emit({OP_CALLF, stages, OP_RET}));
    popValue();
    ASSERT_EQ(resultValue(), 1);
    valueOf(result).setInt(0);
    const int index = start(k(stages + 1), {});
    EXPECT_EQ(step(index), 0) << "a yield at the outermost level finishes the thread";
    EXPECT_EQ(resultValue(), 1) << "the thread ran from the function's first instruction";
}

TEST_F(Threads, AWaitingThreadStaysAliveAndClosesItsChain) {
    // waiter(): local = 5; wait 9; result = local;
    const int waiter = function();
    const int own = variable(intValue(3), functionOf(waiter).space);
    body(waiter);
    const int resume = emit({OP_PUSHCONST, k(5), OP_POPVAR, own, OP_PUSHCONST, k(9), OP_WAIT}) + 7;
    emit({OP_PUSHVAR, own, OP_POPVAR, result, OP_RET0});
    const int index = start(k(waiter + 1), {});
    context->waits->clear();

    EXPECT_EQ(step(index), 1);
    EXPECT_EQ(valueOf(own).getIntSafe(), 3) << "the function's own value is back";
    ASSERT_EQ(thread(index)->locals.size(), 1);
    EXPECT_EQ(thread(index)->locals[0].getIntSafe(), 5);
    ASSERT_EQ(context->waits->size(), 3);
    EXPECT_EQ((*context->waits)[0], resume);
    EXPECT_EQ((*context->waits)[1], index);
    EXPECT_EQ((*context->waits)[2], -1);
    EXPECT_EQ(step(index), 1) << "a waiting thread is kept without running";
    EXPECT_EQ(context->waits->size(), 3);
    context->waits->clear();
}

// The runtime's pass steps every live thread once: one that does not wait
// is freed in that same pass; one that waits is resumed with its own locals
// when the waits are run, and freed when its chain completes.
TEST_F(Threads, ThePassFreesFinishedThreadsAndTheWaitsResumeWaitingOnes) {
    // counter(): own = own + 1; result = own; wait 0; own = own + 10; result = own;
    const int counter = function();
    const int own = variable(intValue(0), functionOf(counter).space);
    body(counter);
    emit({OP_INCVAR, own, OP_PUSHVAR, own, OP_POPVAR, result, OP_PUSHCONST, k(0), OP_WAIT, OP_PUSHVAR, own,
          OP_ADDC, k(10), OP_POPVAR, own, OP_PUSHVAR, own, OP_POPVAR, result, OP_RET0});
    const int finished = start(k("record"), {k(3), k(1)});
    const int waiting = start(k(counter + 1), {});
    context->waits->clear();

    interpreter.runThreads(context);
    EXPECT_EQ(interpreter.userThreads[finished], nullptr) << "freed in the same pass";
    ASSERT_NE(interpreter.userThreads[waiting], nullptr);
    EXPECT_EQ(resultValue(), 1);
    EXPECT_EQ(valueOf(own).getIntSafe(), 0);
    interpreter.runThreads(context);
    EXPECT_EQ(resultValue(), 1) << "a waiting thread does not run again";

    EXPECT_EQ(interpreter.runWaits(), 1);
    EXPECT_EQ(resultValue(), 11) << "resumed with its own locals";
    EXPECT_EQ(valueOf(own).getIntSafe(), 0);
    EXPECT_EQ(interpreter.userThreads[waiting], nullptr) << "its chain completed";
    EXPECT_EQ(top(), -1);
}

TEST_F(Threads, KillingFreesTheIndexOnceAndRefusesIndicesOutsideTheTable) {
    const int first = start(k("record"), {k(1), k(2)});
    const int second = start(k("record"), {k(1), k(2)});
    EXPECT_EQ(interpreter.killThread(first), 1);
    EXPECT_EQ(thread(first), nullptr);
    EXPECT_EQ(interpreter.killThread(first), 0) << "already gone";
    EXPECT_EQ(interpreter.freeThreadIds.size(), 1);
    EXPECT_EQ(start(k("record"), {k(1), k(2)}), first) << "the freed index is reused";
    for (int bad : {-1, interpreter.userThreads.size(), 1 << 20})
        EXPECT_EQ(thrown([&] { interpreter.killThread(bad); }),
                  "Interpreter::killThread(): bad thread id " + std::to_string(bad) + "\n");
    EXPECT_EQ(thread(second)->function, recorder);
}

// A thread that kills itself in its step leaves the table at once and is
// deleted when its step ends; the step answers "keep", so nothing frees
// the index a second time.
TEST_F(Threads, AThreadThatKillsItselfEndsItsStepSafely) {
    interpreter.addExternFunction("killSelf", new KillCaller());
    const int killer = function();
    body(killer);
    emit({OP_CALLEF, interpreter.externFunctions.size() - 1, OP_POPVAR, result, OP_RET0});
    const int index = start(k(killer + 1), {});
    EXPECT_EQ(step(index), 1);
    EXPECT_EQ(resultValue(), 1) << "the kill found the thread";
    EXPECT_EQ(interpreter.userThreads[index], nullptr);
    EXPECT_EQ(interpreter.freeThreadIds.size(), 1);
}

// An error ends the step: the thread is spent, the context names no thread
// and the function's own values are back.
TEST_F(Threads, AnErrorInsideAStepRestoresTheFunctionsValues) {
    const int failing = function();
    const int own = variable(intValue(3), functionOf(failing).space);
    body(failing);
    emit({OP_PUSHCONST, k(8), OP_POPVAR, own, OP_PUSHCONST, k("missing"), OP_GOTOD, OP_RET0});
    const int index = start(k(failing + 1), {});
    const int before = top();
    EXPECT_EQ(thrown([&] { thread(index)->run(index, context); }), "Machine::do_gotod(): can't find \"missing\" label\n");
    EXPECT_EQ(top(), before);
    EXPECT_EQ(context->thread, -1);
    EXPECT_EQ(valueOf(own).getIntSafe(), 3);
    EXPECT_EQ(step(index), 1) << "a spent thread does not run again";
}

// The function of a thread can go with a removed expression before the
// thread's step: the step fails with a message instead of reaching freed
// scope tables.
TEST_F(Threads, AThreadWhoseFunctionWasRemovedFailsItsStep) {
    int expression = -1;
    ScriptTest::stderrOf([&] { expression = interpreter.addExpression("{ int job() { return 1; } }", 0); });
    ASSERT_NE(expression, -1);
    const int value = interpreter.getExpressionFunction(expression, "job", 0);
    const int index = start(k(value), {});
    interpreter.removeExpression(expression);
    EXPECT_EQ(thrown([&] { thread(index)->run(index, context); }),
              "UserThread::run(): bad function id " + std::to_string(value) + "\n");
    EXPECT_EQ(top(), -1);
    EXPECT_EQ(interpreter.killThread(index), 1);
}

TEST_F(Threads, BadThreadStartsGiveTheirMessagesAndMakeNoThread) {
    const int triple = intArray({1, 2, 3});
    const int map = array(-1);
    auto failure = [&](std::initializer_list<int> words) {
        const int before = top();
        std::string message = thrown([&] { run(emit(words)); });
        stack().setTop(before);
        return message;
    };
    const int s = global->id;
    struct Case {
        std::initializer_list<int> code;
        std::string message;
    };
    const Case cases[] = {
        {{OP_PUSHCONST, k(0), OP_CALLFT, s, 0, OP_RET}, "Machine::do_callft(): bad function id 0\n"},
        {{OP_PUSHCONST, k(-3), OP_CALLFT, s, 0, OP_RET}, "Machine::do_callft(): bad function id -3\n"},
        {{OP_PUSHCONST, k(40 << 18), OP_CALLFT, s, 0, OP_RET},
         "Machine::do_callft(): bad function id " + std::to_string(40 << 18) + "\n"},
        {{OP_PUSHCONST, k(1), OP_PUSHCONST, k(recorder + 1), OP_CALLFT, s, 1, OP_RET},
         "Machine::do_callft(): bad number of arguments\n"},
        {{OP_PUSHARRAYID, triple, OP_PUSHCONST, k(recorder + 1), OP_CALLFT, s, -1, OP_RET},
         "Machine::do_callft(): bad number of arguments\n"},
        {{OP_PUSHCONST, k(1), OP_PUSHCONST, k("record"), OP_CALLFT, s, 1, OP_RET},
         "Machine::do_callft(): can't find \"record\" function with 1 arguments\n"},
        {{OP_PUSHARRAYID, triple, OP_PUSHCONST, k("record"), OP_CALLFT, s, -1, OP_RET},
         "Machine::do_callft(): can't find \"record\" function with 3 arguments\n"},
        {{OP_PUSHARRAYID, triple, OP_PUSHCONST, k("nothing"), OP_CALLFT, s, -1, OP_RET},
         "Machine::do_callft(): can't find \"nothing\" function with -1 arguments\n"},
        {{OP_PUSHARRAYID, map, OP_PUSHCONST, k("record"), OP_CALLFT, s, -1, OP_RET},
         "UserArray::getVector(): is not a vector array\n"},
        {{OP_PUSHCONST, k("record"), OP_CALLFT, s, 2, OP_RET}, "Machine::do_callft(): bad number of arguments\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(failure(c.code), c.message);
    EXPECT_EQ(interpreter.userThreads.size(), 0);
}

}  // namespace
}  // namespace MachineTest
