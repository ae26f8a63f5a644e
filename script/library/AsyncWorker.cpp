#include "script/library/AsyncWorker.h"

#include "core/InterpreterLock.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternFunction.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThreadHandOver.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

constexpr uint64_t WORKER_STACK_SIZE = 0x100000;

// Every live block of every Interpreter, so that clearing one can stop its
// workers. Made on first use and never destroyed, like the thread map.
SpinLock registryLock;

Vector<AsyncWorker *> &registry() {
    static Vector<AsyncWorker *> *workers = new Vector<AsyncWorker *>;
    return *workers;
}

// With the registry lock held.
void unregister(AsyncWorker *worker) {
    Vector<AsyncWorker *> &workers = registry();
    for (int i = 0; i < workers.size(); i++) {
        if (workers[i] == worker) {
            workers.remove(i);
            return;
        }
    }
}

}  // namespace

void AsyncThread::process() {
    while (isRunning() && !worker->stopping.load()) {
        worker->runJobs();
        if (worker->stopping.load()) break;
        wait();
    }
}

// From the first worker on, script code runs under the interpreter lock;
// the thread making the block holds it from here on.
AsyncWorker::AsyncWorker(Interpreter *interpreter) : interpreter(interpreter), thread(this) {
    ThreadHandOver::install();
    InterpreterLock::addUser();
    resetStacks();
    {
        SpinLockGuard guard(&registryLock);
        registry().append(this);
    }
    if (!interpreter || !thread.start(WORKER_STACK_SIZE)) {
        {
            SpinLockGuard guard(&registryLock);
            unregister(this);
        }
        InterpreterLock::removeUser();
        throwError("Async::Async(): can't run Async thread\n");
    }
}

AsyncWorker::~AsyncWorker() {
    shutdown();
    freeJobs();
    InterpreterLock::removeUser();
}

void AsyncWorker::lockWaiting() {
    if (lock.tryLock()) return;
    InterpreterLock::Released released;
    lock.lock();
}

void AsyncWorker::freeJobs() {
    lockWaiting();
    for (auto &entry : queue) delete entry.value;
    queue.clear();
    results.clear();
    for (AsyncJob *job : pool) delete job;
    pool.clear();
    lock.unlock();
}

bool AsyncWorker::isOwnThread() const { return thread.getID() != 0 && thread.getID() == Thread::getCurrentID(); }

// The running job may need the interpreter lock to end: it goes for the join.
void AsyncWorker::shutdown() {
    InterpreterLock::Released released;
    std::lock_guard<std::mutex> guard(joinMutex);
    if (joined) return;
    stopping.store(true);
    thread.stop();
    joined = true;
}

void AsyncWorker::resume() {
    std::lock_guard<std::mutex> guard(joinMutex);
    if (!joined || detached.load()) return;
    stopping.store(false);
    if (thread.start(WORKER_STACK_SIZE)) joined = false;
}

void AsyncWorker::release(AsyncWorker *worker) {
    if (worker->isOwnThread()) {
        worker->stopping.store(true);
        worker->detached.store(true);
        return;
    }
    {
        SpinLockGuard guard(&registryLock);
        unregister(worker);
    }
    worker->shutdown();
    // A reaper that pinned the block before it left the registry is still joining it.
    {
        InterpreterLock::Released released;
        while (worker->pins.load() != 0) Thread::pause();
    }
    delete worker;
}

// Blocks are pinned or taken out under the registry lock and joined outside
// it: a job that is being waited for may itself make or delete an Async.
void AsyncWorker::stopAll(Interpreter *interpreter) {
    Vector<AsyncWorker *> owned, orphans;
    {
        SpinLockGuard guard(&registryLock);
        Vector<AsyncWorker *> &workers = registry();
        for (int i = 0; i < workers.size(); i++) {
            AsyncWorker *worker = workers[i];
            if (worker->interpreter != interpreter || worker->isOwnThread()) continue;
            if (worker->detached.load()) {
                orphans.append(worker);
                workers.remove(i--);
            } else {
                worker->pins++;
                owned.append(worker);
            }
        }
    }
    for (AsyncWorker *worker : owned) {
        worker->shutdown();
        worker->pins--;
    }
    for (AsyncWorker *worker : orphans) delete worker;
}

AsyncJob *AsyncWorker::allocJob() {
    if (pool.size()) return pool.pop();
    return new AsyncJob;
}

int AsyncWorker::queueJob(AsyncJob *job) {
    const int id = nextId++;
    queue.append(id)->value = job;
    return id;
}

void AsyncWorker::resetStacks() {
    intStack.clear();
    instanceStack.top = -1;
    stack.clear();
    waits.clear();
}

// Dequeueing marks the entry running; storing the result, dropping the
// entry and pooling the record are one locked step, so an observer always
// finds the job queued or its result stored.
void AsyncWorker::runJobs() {
    while (thread.isRunning() && !stopping.load()) {
        lock.lock();
        auto next = queue.begin();
        if (next == queue.end()) {
            lock.unlock();
            return;
        }
        const int id = next->key;
        AsyncJob *job = next->value;
        next->value = nullptr;
        lock.unlock();

        // The job, its result and the values it leaves are script data.
        InterpreterLock::Held held;
        Variable result;
        runJob(*job, result);

        lockWaiting();
        queue.remove(id);
        results.append(id)->value.set(result);
        try {
            pool.append(job);
        } catch (const char *) {
            delete job;
        }
        lock.unlock();
    }
}

// Every kind of job runs bound to the block's context and inside the
// handler: a native that asks for its Interpreter finds it, and a thrown
// error is printed instead of ending the process.
void AsyncWorker::runJob(AsyncJob &job, Variable &result) {
    resetStacks();
    ExecutionContext context;
    context.interpreter = interpreter;
    context.intStack = &intStack;
    context.instanceStack = &instanceStack;
    context.stack = &stack;
    context.waits = &waits;
    ExecutionContext *entry = Interpreter::bindThread(context);
    const int numArgs = job.arguments.size();
    try {
        if (job.function || job.record) {
            for (int i = numArgs - 1; i >= 0; i--) stack.push(job.arguments[i]);
            entry->numArgs = numArgs;
            if (job.function)
                job.function->run(interpreter, stack);
            else
                job.record->run_function(job.object, job.instance, job.method, interpreter, stack);
        } else {
            runScriptJob(job, entry);
        }
        if (instanceStack.top != -1) throwError("Async::process(): depth of instance is not zero\n");
        if (stack.getTop() != 0) throwError("Async::process(): depth of stack is not zero\n");
        if (entry->wait) throwError("Async::process(): can't wait from this statement\n");
        result.set(stack.pop());
    } catch (const char *message) {
        interpreter->reportError(message, entry);
        releaseFunctions();
        result.setInt(0);
    }
    Interpreter::bindThread(ExecutionContext());
}

// Every function this worker entered has this block's stack as its
// runner; a job starts with none of them running, so after it each one
// still counted as running was cut off by the error.
void AsyncWorker::releaseFunctions() {
    const VariableStack *own = &stack;
    for (NameSpace *scope : interpreter->nameSpaces) {
        if (!scope) continue;
        for (NameSpace::FunctionEntry &function : scope->functions) {
            if (function.runner != own || function.depth <= 0) continue;
            function.depth = 0;
            function.runner = nullptr;
        }
    }
}

// The call the machine makes for a script function; its entry refuses a
// function that another thread runs. A function already running here has
// its locals spilled first and restored afterwards, also when the call
// fails.
void AsyncWorker::runScriptJob(AsyncJob &job, ExecutionContext *context) {
    const int scopeID = NameSpace::scopeOf(job.symbol), index = NameSpace::indexOf(job.symbol);
    NameSpace *scope = scopeID < interpreter->nameSpaces.size() ? interpreter->nameSpaces[scopeID] : nullptr;
    if (!scope || index >= scope->functions.size() || !scope->functionAddressData ||
        scope->functionAddressData[index] < 0)
        throwError("Async::process(): can't find function %d\n", job.symbol + 1);
    NameSpace::FunctionEntry &function = scope->functions[index];
    if (function.arguments.size() != job.arguments.size())
        throwError("Async::process(): bad number of arguments\n");
    const bool running = function.depth > 0;
    interpreter->machine->enterFunction(function, 0, stack);
    const int base = stack.getTop();
    try {
        if (!stack.hasRoom(job.arguments.size())) throwError("Stack::push(): stack overflow\n");
        for (int i = job.arguments.size() - 1; i >= 0; i--) stack.push(job.arguments[i]);
        interpreter->machine->run(scope->functionAddressData[index], context);
        if (instanceStack.top != -1) throwError("Async::process(): depth of instance is not zero\n");
        if (stack.getTop() != base + 1) throwError("Async::process(): depth of stack is not zero\n");
    } catch (const char *) {
        if (function.depth > 0) function.depth--;
        if (running) {
            stack.setTop(base);
            function.space->popArrays(stack);
            function.space->popVariables(stack);
        }
        throw;
    }
    interpreter->machine->leaveFunction(function, 1, stack);
}

}  // namespace Orvanel
