// Execution contexts: binding threads to Interpreters, nesting entries,
// popping the bound VM stack, and reporting errors.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "script/runtime/ThrowError.h"
#include "support/RuntimeTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::RuntimeTest;

namespace {

// Runs body on a new thread, which starts unbound.
void onNewThread(const std::function<void()> &body) {
    // The join before returning lets body capture the caller's locals by reference. An exception
    // that escapes body would end the whole process, so each call expected to throw is wrapped in
    // messageOf inside it.
    std::thread thread(body);
    thread.join();
}

// Two kinds of answer are pinned for a thread with no binding: get_context and getThread print the
// message and return null or -1, while getStack and popStack throw theirs. getContextTop and
// current answer without any report.
TEST(ContextTest, AThreadIsUnboundUntilItsFirstEntry) {
    auto interpreter = std::make_unique<Interpreter>();
    onNewThread([&] {
        EXPECT_EQ(Interpreter::current(), nullptr);
        // A non-null start value, never dereferenced, so that the null check below proves the call
        // returned null. The 0 given to thread serves the same end against -1.
        ExecutionContext *context = reinterpret_cast<ExecutionContext *>(1);
        EXPECT_EQ(stderrOf([&] { context = Interpreter::get_context(); }), "Interpreter::get_context(): unknown thread\n");
        EXPECT_EQ(context, nullptr);
        int thread = 0;
        EXPECT_EQ(stderrOf([&] { thread = interpreter->getThread(); }), "Interpreter::get_context(): unknown thread\n");
        EXPECT_EQ(thread, -1);
        EXPECT_EQ(messageOf([&] { interpreter->getStack(); }), "Interpreter::getStack(): unknown thread\n");
        EXPECT_EQ(messageOf([&] { interpreter->popStack(); }), "Interpreter::popStack(): unknown thread\n");
        EXPECT_EQ(interpreter->getContextTop(), -1);
    });
}

// Entering fills the thread's record with pointers to the Interpreter's own stacks and an idle run
// state (address -1, thread -1, wait 0). The matching leave puts back what was bound before, here
// nothing.
TEST(ContextTest, AnEntryBindsTheInterpretersOwnStacksAndLeavingUnbinds) {
    auto interpreter = std::make_unique<Interpreter>();
    onNewThread([&] {
        ExecutionContext *entry = interpreter->enterContext();
        EXPECT_EQ(Interpreter::current(), interpreter.get());
        EXPECT_EQ(Interpreter::get_context(), entry);
        EXPECT_EQ(entry->interpreter, interpreter.get());
        EXPECT_EQ(entry->intStack, &interpreter->intStack);
        EXPECT_EQ(entry->instanceStack, &interpreter->instanceStack);
        EXPECT_EQ(entry->stack, &interpreter->stack);
        EXPECT_EQ(entry->waits, &interpreter->waits);
        EXPECT_EQ(entry->address, -1);
        EXPECT_EQ(entry->thread, -1);
        EXPECT_EQ(entry->wait, 0);
        EXPECT_EQ(interpreter->getContextTop(), 0);
        // getThread reads the bound record, so a write through entry shows up at once. The value 4
        // cannot be confused with the -1 an unbound thread gets.
        entry->thread = 4;
        EXPECT_EQ(interpreter->getThread(), 4);
        interpreter->leaveContext();
        EXPECT_EQ(Interpreter::current(), nullptr);
        EXPECT_EQ(interpreter->getContextTop(), -1);
        // The thread keeps its entry, now a null record.
        ExecutionContext *record = Interpreter::get_context();
        // Once a thread has entered, get_context keeps returning its record even while nothing is
        // bound, so a non-null result does not prove a binding. The stack pointer inside tells the
        // two apart, and popStack still refuses this thread.
        ASSERT_EQ(record, entry);
        EXPECT_EQ(record->stack, nullptr);
        EXPECT_EQ(record->thread, -1);
        EXPECT_EQ(messageOf([&] { interpreter->popStack(); }), "Interpreter::popStack(): unknown thread\n");
    });
}

// The second nested entry starts a fresh run state; deeper ones keep the
// state they find; each leave restores the record saved at its level.
TEST(ContextTest, NestedEntriesResetTheRunStateOnlyAtTheSecondLevel) {
    auto interpreter = std::make_unique<Interpreter>();
    onNewThread([&] {
        ExecutionContext *entry = interpreter->enterContext();
        entry->address = 10;
        entry->thread = 2;
        entry->wait = 1;

        // Nested entries return the same pointer, because the thread has one record that is
        // rewritten in place. That is why entry can be read at each level below, and why values
        // needed across a nested entry must not be expected to stay in it.
        EXPECT_EQ(interpreter->enterContext(), entry);
        EXPECT_EQ(entry->address, -1);
        EXPECT_EQ(entry->thread, -1);
        EXPECT_EQ(entry->wait, 0);
        entry->address = 20;

        EXPECT_EQ(interpreter->enterContext(), entry);
        // The third entry leaves the 20 in place, unlike the second, which had turned 10, 2 and 1
        // into -1, -1 and 0. The top is an index, so three entries give 2.
        EXPECT_EQ(entry->address, 20);
        EXPECT_EQ(interpreter->getContextTop(), 2);
        entry->address = 30;

        // This leave does not bring back the 20 written at the second level: address goes from 30
        // to 10 and thread from -1 to 2, the values set after the first entry.
        interpreter->leaveContext();
        EXPECT_EQ(entry->address, 10);  // level 2 holds a copy of level 1's record
        EXPECT_EQ(entry->thread, 2);
        // Overwrites the restored 10, so that the next check can pass only if the second leave
        // restores the record again.
        entry->address = 40;
        interpreter->leaveContext();
        EXPECT_EQ(entry->address, 10);
        EXPECT_EQ(entry->wait, 1);
        EXPECT_EQ(Interpreter::current(), interpreter.get());
        interpreter->leaveContext();
        EXPECT_EQ(Interpreter::current(), nullptr);
        EXPECT_EQ(interpreter->getContextTop(), -1);
    });
}

// Leaves must run in the reverse order of the entries, each on the Interpreter that was entered.
// The binding here goes first, second, first, then back to second, first and null.
TEST(ContextTest, EntriesIntoTwoInterpretersNestAndUnwind) {
    auto first = std::make_unique<Interpreter>();
    auto second = std::make_unique<Interpreter>();
    onNewThread([&] {
        first->enterContext();
        ExecutionContext *entry = second->enterContext();
        EXPECT_EQ(Interpreter::current(), second.get());
        EXPECT_EQ(entry->stack, &second->stack);
        // Re-entering an Interpreter that is already further out is allowed, and it rebinds the
        // record to that Interpreter's stacks until the matching leave.
        EXPECT_EQ(first->enterContext()->stack, &first->stack);
        first->leaveContext();
        EXPECT_EQ(Interpreter::current(), second.get());
        second->leaveContext();
        EXPECT_EQ(Interpreter::current(), first.get());
        first->leaveContext();
        EXPECT_EQ(Interpreter::current(), nullptr);
        EXPECT_EQ(first->getContextTop(), -1);
        EXPECT_EQ(second->getContextTop(), -1);
    });
}

TEST(ContextTest, AnEntryBeyondTheSaveStackIsRefusedWithoutWritingAnything) {
    auto interpreter = std::make_unique<Interpreter>();
    onNewThread([&] {
        // Fills every save slot. The top is the index of the last one used, hence CAPACITY - 1
        // both before and after the refused entry.
        for (int i = 0; i < ContextSaveStack::CAPACITY; i++) interpreter->enterContext();
        EXPECT_EQ(interpreter->getContextTop(), ContextSaveStack::CAPACITY - 1);
        EXPECT_EQ(messageOf([&] { interpreter->enterContext(); }),
                  "Interpreter::enterContext(): too many nested contexts\n");
        EXPECT_EQ(interpreter->getContextTop(), ContextSaveStack::CAPACITY - 1);
        // An entry point reports it through its own error path.
        interpreter->emit(1);
        // The one emitted word gives clear something to erase. As clear cannot enter, it prints
        // the message instead of throwing and stops before touching the code, so the size stays 1.
        EXPECT_EQ(stderrOf([&] { interpreter->clear(); }), "Interpreter::enterContext(): too many nested contexts\n");
        EXPECT_EQ(interpreter->code.size(), 1);
        // Only entries that succeeded are matched by a leave. The refused ones took no slot, so a
        // leave for them would be one too many, which is printed and changes nothing, as the last
        // lines check.
        for (int i = 0; i < ContextSaveStack::CAPACITY; i++) interpreter->leaveContext();
        EXPECT_EQ(interpreter->getContextTop(), -1);
        EXPECT_EQ(Interpreter::current(), nullptr);
        EXPECT_EQ(stderrOf([&] { interpreter->leaveContext(); }), "Interpreter::leaveContext(): no saved context\n");
        EXPECT_EQ(interpreter->getContextTop(), -1);
    });
}

// Entries on two threads at once each restore their own binding: the saved
// records of one thread are never those of the other.
TEST(ContextTest, ConcurrentEntriesOnTwoThreadsKeepTheirOwnSavedBindings) {
    auto interpreter = std::make_unique<Interpreter>();
    auto other = std::make_unique<Interpreter>();
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    // The argument is the Interpreter bound around the loop, or null for a thread that starts
    // unbound. It is also the binding that must be back after each round.
    auto body = [&](Interpreter *outer) {
        if (outer) outer->enterContext();
        // Both threads start together, so their entries interleave.
        ready++;
        // Spins until both threads have counted themselves in; without it, one could finish its
        // rounds before the other starts.
        while (ready.load() < 2) {
        }
        for (int i = 0; i < 50000; i++) {
            interpreter->enterContext();
            // The second entry gives two restores to check per round: the inner leave must return
            // to interpreter, the outer one to outer. A record saved by the other thread would
            // show up as the wrong binding.
            interpreter->enterContext();
            interpreter->leaveContext();
            if (Interpreter::current() != interpreter.get()) failures++;
            interpreter->leaveContext();
            if (Interpreter::current() != outer) failures++;
        }
        if (outer) outer->leaveContext();
    };
    std::thread bound(body, other.get());
    std::thread unbound(body, nullptr);
    bound.join();
    unbound.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(ContextTest, PopStackPopsTheBoundStackAndRefusesAnEmptyOne) {
    auto interpreter = std::make_unique<Interpreter>();
    onNewThread([&] {
        interpreter->enterContext();
        interpreter->stack.push().setInt(5);
        interpreter->stack.push().setString("top");
        // getStack answers a count, while getTop is an index: two values give 2 here, and an empty
        // stack gives 0 and -1.
        EXPECT_EQ(interpreter->getStack(), 2);
        // popStack returns a pointer to the slot itself and only lowers the top, so the value can
        // still be read afterwards. It must be used before a later push takes the slot again.
        Variable *slot = interpreter->popStack();
        EXPECT_EQ(slot, &interpreter->stack[1]);
        EXPECT_STREQ(slot->getStringSafe(), "top");
        EXPECT_EQ(interpreter->popStack()->getIntSafe(), 5);
        EXPECT_EQ(interpreter->getStack(), 0);
        // The refused pop leaves the top at -1 rather than lowering it further, so the stack can
        // still be used.
        EXPECT_EQ(messageOf([&] { interpreter->popStack(); }), "Interpreter::popStack(): stack underflow\n");
        EXPECT_EQ(interpreter->stack.getTop(), -1);
        // The lock was given back before the error left.
        EXPECT_NE(Interpreter::get_context(), nullptr);
        interpreter->leaveContext();
    });
}

// A worker thread binds a context with stacks of its own.
TEST(ContextTest, AWorkerBindsItsOwnStacksBesideTheMainThread) {
    auto interpreter = std::make_unique<Interpreter>();
    interpreter->enterContext();
    auto stack = std::make_unique<VariableStack>();
    IntStack intStack, waits;
    InstanceStack instances;
    onNewThread([&] {
        // The last three values are address, thread and wait. The pointers refer to locals of the
        // test, which outlive the worker because onNewThread joins it.
        ExecutionContext context{interpreter.get(), &intStack, &instances, stack.get(), &waits, -1, 3, 0};
        ExecutionContext *entry = Interpreter::bindThread(context);
        EXPECT_EQ(Interpreter::current(), interpreter.get());
        EXPECT_EQ(interpreter->getThread(), 3);
        stack->push().setInt(9);
        // The call goes through the shared Interpreter but counts the calling thread's bound
        // stack, which holds one value; the Interpreter's own stack is not involved.
        EXPECT_EQ(interpreter->getStack(), 1);
        EXPECT_EQ(interpreter->popStack()->getIntSafe(), 9);
        // A worker has no saved entry to leave, so it unbinds by binding a default record, whose
        // pointers are null. This must happen before its stacks are destroyed.
        Interpreter::bindThread(ExecutionContext());
        EXPECT_EQ(Interpreter::current(), nullptr);
        EXPECT_EQ(entry->stack, nullptr);
    });
    EXPECT_EQ(Interpreter::current(), interpreter.get());
    EXPECT_EQ(Interpreter::get_context()->stack, &interpreter->stack);
    interpreter->leaveContext();
}

// Each thread's message stays its own while both raise errors at once.
TEST(ContextTest, TwoThreadsRaisingAtOnceEachGetTheirOwnText) {
    auto interpreter = std::make_unique<Interpreter>();
    std::atomic<int> failures{0};
    auto body = [&](int number) {
        interpreter->enterContext();
        for (int i = 0; i < 5000; i++) {
            try {
                // The two threads use separate ranges, 100000 to 104999 and 200000 to 204999, so
                // text taken from the other thread can never match by chance.
                throwError("Interpreter::runFunction(): bad function id %d\n", number * 100000 + i);
            } catch (const char *message) {
                if (std::string(message) != "Interpreter::runFunction(): bad function id " +
                                                std::to_string(number * 100000 + i) + "\n")
                    failures++;
            }
        }
        interpreter->leaveContext();
    };
    std::thread first(body, 1), second(body, 2);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

// A worker's stacks with a context over them, every part set to something other than its idle
// value so that a reset is visible. The context points into this object, so a Filled must stay
// where it was built.
struct Filled {
    IntStack intStack, waits;
    InstanceStack instances;
    std::unique_ptr<VariableStack> stack = std::make_unique<VariableStack>();
    ExecutionContext context;

    explicit Filled(Interpreter *interpreter) {
        // Each value equals its index, so a check after a cut can tell which entries were kept.
        // Six pushes leave the stack's top at 5.
        for (int i = 0; i < 6; i++) {
            intStack.append(i);
            stack->push().setInt(i);
        }
        waits.append(12);
        waits.append(-1);
        instances.top = 4;
        context = ExecutionContext{interpreter, &intStack, &instances, stack.get(), &waits, 77, 2, 1};
    }
};

TEST(ContextTest, ReportErrorPrintsAndResetsTheContextToTheCatchersMarks) {
    Interpreter interpreter;
    Filled worker(&interpreter);
    // With no marks given, everything is emptied. The percent sign in the text shows that the
    // message is printed as it is and not used as a format.
    EXPECT_EQ(stderrOf([&] { interpreter.reportError("Async::run(): failed 100%\n", &worker.context); }),
              "Async::run(): failed 100%\n");
    EXPECT_EQ(worker.intStack.size(), 0);
    EXPECT_EQ(worker.instances.top, -1);
    EXPECT_EQ(worker.stack->getTop(), -1);
    EXPECT_EQ(worker.waits.size(), 0);
    EXPECT_EQ(worker.context.address, -1);
    EXPECT_EQ(worker.context.thread, -1);
    EXPECT_EQ(worker.context.wait, 0);

    // An entry nested in a running script noted where the outer run stood.
    Filled nested(&interpreter);
    // The marks are the stack top, the instance top and the size of the int stack. The first two
    // are indexes and the third a count, so 2 and 3 both keep the entries 0, 1 and 2.
    stderrOf([&] { interpreter.reportError("inner\n", &nested.context, 2, 1, 3); });
    EXPECT_EQ(nested.stack->getTop(), 2);
    EXPECT_EQ(nested.instances.top, 1);
    ASSERT_EQ(nested.intStack.size(), 3);
    EXPECT_EQ(nested.intStack[2], 2);
    // get(0) reads from the top, so the 2 pushed at index 2 is the highest value left.
    EXPECT_EQ(nested.stack->get(0).getIntSafe(), 2);
}

// The waits of the Interpreter's own context survive an error, while those of a worker's context
// are emptied. The variable stack and the address are reset in both cases.
TEST(ContextTest, ReportErrorOnTheInterpretersOwnContextKeepsItsWaits) {
    Interpreter interpreter;
    ExecutionContext *context = interpreter.enterContext();
    interpreter.waits.append(30);
    interpreter.waits.append(-1);
    interpreter.stack.push().setInt(1);
    context->address = 5;
    stderrOf([&] { interpreter.reportError("x\n", context); });
    EXPECT_EQ(interpreter.waits.size(), 2);
    EXPECT_EQ(interpreter.stack.getTop(), -1);
    EXPECT_EQ(context->address, -1);
    interpreter.leaveContext();
}

// These calls need no entered context. Five of them share one text, and getExternInfo has its own.
TEST(ContextTest, TheDiagnosticTextsAreFixed) {
    Interpreter interpreter;
    EXPECT_STREQ(interpreter.getAnalyze().get(), "this binary is built without debugging support\n");
    EXPECT_STREQ(interpreter.getCallStack().get(), "this binary is built without debugging support\n");
    EXPECT_STREQ(interpreter.getStackDump().get(), "this binary is built without debugging support\n");
    EXPECT_STREQ(interpreter.getDisassemble().get(), "this binary is built without debugging support\n");
    EXPECT_STREQ(interpreter.getMemoryUsage().get(), "this binary is built without debugging support\n");
    EXPECT_STREQ(interpreter.getExternInfo().get(), "this binary is built without extern info\n");
}

}  // namespace
