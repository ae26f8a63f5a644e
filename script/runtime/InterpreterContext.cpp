// Execution contexts: which Interpreter and which stacks each operating-system
// thread is running, the nesting of Interpreter entries, and the one path of
// errors out of script code.
#include "core/Log.h"
#include "core/Thread.h"
#include "script/runtime/ClassCurrents.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClassEntry.h"

namespace Orvanel {

namespace {

using ThreadMap = Map<uint32_t, ExecutionContext>;

// The process-wide thread map and its lock. The map is made on first use and
// never destroyed: values that outlive main may still ask for their
// Interpreter, and pointers to its nodes are cached per thread.
SpinLock threadContextsLock;

ThreadMap &threadContexts() {
    static ThreadMap *map = new ThreadMap;
    return *map;
}

// The calling thread's entry, once it has one. Nodes never move and only
// their own thread writes them, so the thread reads its entry without the lock.
struct ThreadState {
    ExecutionContext *entry = nullptr;
    unsigned lookups = 0;
};
thread_local ThreadState threadState;

uint32_t currentThread() { return static_cast<uint32_t>(Thread::getCurrentID()); }

// With the lock held.
ExecutionContext *findEntry(uint32_t thread) {
    ThreadMap::Node *node = threadContexts().find(thread);
    return node ? &node->value : nullptr;
}

// With the lock held; the caller is the thread itself.
ExecutionContext *findOrInsertEntry(uint32_t thread) {
    ExecutionContext *entry = &threadContexts().append(thread)->value;
    threadState.entry = entry;
    return entry;
}

bool namesOwnContext(const ExecutionContext &context, Interpreter *interpreter, VariableStack *stack) {
    return context.interpreter == interpreter && context.stack == stack;
}

}  // namespace

Interpreter *Interpreter::current() {
    ThreadState &state = threadState;
    state.lookups++;
    ExecutionContext *entry = state.entry;
    if (!entry) {
        threadContextsLock.lock();
        entry = findEntry(currentThread());
        threadContextsLock.unlock();
        if (!entry) return nullptr;
        state.entry = entry;
    }
    return entry->interpreter;
}

unsigned Interpreter::getCurrentLookups() { return threadState.lookups; }

ExecutionContext Interpreter::getOwnContext() {
    ExecutionContext context;
    context.interpreter = this;
    context.intStack = &intStack;
    context.instanceStack = &instanceStack;
    context.stack = &stack;
    context.waits = &waits;
    return context;
}

ContextSaveStack *Interpreter::saveStackOf(uint32_t thread, bool create) {
    auto *node = contexts.find(thread);
    if (node) return node->value;
    if (!create) return nullptr;
    ContextSaveStack *saves = new ContextSaveStack;
    if (saves) contexts.append(thread)->value = saves;
    return saves;
}

// A second entry into the same Interpreter right above its own binding
// keeps the binding, so a call from native code back into the script that
// called it keeps its address and script thread. An entry beyond the save
// stack is refused before anything changes: the caller's error path reports it.
ExecutionContext *Interpreter::enterContext() {
    const uint32_t thread = currentThread();
    threadContextsLock.lock();
    ContextSaveStack *saves = saveStackOf(thread, true);
    if (!saves || saves->top >= ContextSaveStack::CAPACITY - 1) {
        threadContextsLock.unlock();
        throwError("Interpreter::enterContext(): too many nested contexts\n");
    }
    ExecutionContext *entry = findEntry(thread);
    if (saves->top != -1 && entry && namesOwnContext(saves->records[saves->top], this, &stack) &&
        namesOwnContext(*entry, this, &stack)) {
        saves->records[saves->top + 1] = saves->records[saves->top];
        saves->top++;
        threadContextsLock.unlock();
        return entry;
    }
    saves->top++;
    saves->records[saves->top] = entry ? *entry : ExecutionContext();
    entry = findOrInsertEntry(thread);
    *entry = getOwnContext();
    threadContextsLock.unlock();
    return entry;
}

ExecutionContext *Interpreter::tryEnterContext() {
    try {
        return enterContext();
    } catch (const char *message) {
        Log::error("%s", message);
        return nullptr;
    }
}

// A leave without a matching entry changes nothing.
void Interpreter::leaveContext() {
    const uint32_t thread = currentThread();
    threadContextsLock.lock();
    ContextSaveStack *saves = saveStackOf(thread, false);
    if (!saves || saves->top < 0) {
        threadContextsLock.unlock();
        Log::error("Interpreter::leaveContext(): no saved context\n");
        return;
    }
    const ExecutionContext record = saves->records[saves->top--];
    *findOrInsertEntry(thread) = record;
    threadContextsLock.unlock();
}

int Interpreter::getContextTop() {
    threadContextsLock.lock();
    ContextSaveStack *saves = saveStackOf(currentThread(), false);
    const int top = saves ? saves->top : -1;
    threadContextsLock.unlock();
    return top;
}

ExecutionContext *Interpreter::bindThread(const ExecutionContext &context) {
    threadContextsLock.lock();
    ExecutionContext *entry = findOrInsertEntry(currentThread());
    *entry = context;
    threadContextsLock.unlock();
    return entry;
}

// A thread whose record is null has no stack either: it is as unknown as a
// thread without an entry.
Variable *Interpreter::popStack() {
    threadContextsLock.lock();
    ExecutionContext *entry = findEntry(currentThread());
    if (!entry || !entry->stack) {
        threadContextsLock.unlock();
        throwError("Interpreter::popStack(): unknown thread\n");
    }
    VariableStack *vmStack = entry->stack;
    if (vmStack->getTop() < 0) {
        threadContextsLock.unlock();
        throwError("Interpreter::popStack(): stack underflow\n");
    }
    Variable *slot = &vmStack->pop();
    threadContextsLock.unlock();
    return slot;
}

// Only the stacks above what the catching entry found are dropped: an entry
// nested in a running script leaves the outer run its operands.
void Interpreter::reportError(const char *message, ExecutionContext *context, int stackTop, int instanceTop,
                              int intStackSize, const ClassCurrents *currents) {
    Log::error("%s", message);
    if (!context) return;
    if (context->intStack && context->intStack->size() > intStackSize) context->intStack->resize(intStackSize);
    if (context->instanceStack) {
        // The machine does not unwind: entries above the noted top belong to
        // methods the error left, whose objects would otherwise stay
        // current, and a later leave would restore one of them after it was
        // gone (the teardown's destructor pass then stopped at it). Their
        // entry counts come down as their leaves would have lowered them.
        if (context->instanceStack->top > instanceTop) {
            if (instanceTop < 0)
                ClassCurrents::clear(this);
            else if (currents)
                currents->restore(this);
        }
        UserClassEntry::unwind(context->instanceStack, instanceTop);
    }
    if (context->stack) context->stack->setTop(stackTop);
    if (context->waits && context->waits != &waits) context->waits->clear();
    context->address = -1;
    context->thread = -1;
    context->wait = 0;
}

// An operator of a script class asks this per call: the thread's own entry,
// once it has one, is read without the lock, as current() reads it.
ExecutionContext *Interpreter::get_context() {
    if (ExecutionContext *known = threadState.entry) return known;
    threadContextsLock.lock();
    ExecutionContext *entry = findEntry(currentThread());
    if (!entry) Log::error("Interpreter::get_context(): unknown thread\n");
    threadContextsLock.unlock();
    if (entry) threadState.entry = entry;
    return entry;
}

int Interpreter::getStack() {
    threadContextsLock.lock();
    ExecutionContext *entry = findEntry(currentThread());
    const int depth = entry && entry->stack ? entry->stack->getTop() + 1 : -1;
    threadContextsLock.unlock();
    if (depth < 0) throwError("Interpreter::getStack(): unknown thread\n");
    return depth;
}

int Interpreter::getThread() {
    ExecutionContext *entry = get_context();
    return entry ? entry->thread : -1;
}

StringStack<256> Interpreter::getAnalyze() { return StringStack<256>("this binary is built without debugging support\n"); }

StringStack<256> Interpreter::getCallStack() {
    return StringStack<256>("this binary is built without debugging support\n");
}

}  // namespace Orvanel
