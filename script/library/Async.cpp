#include "script/library/Async.h"

#include <cstring>

#include "core/InterpreterLock.h"
#include "core/Log.h"
#include "core/Thread.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternFunction.h"
#include "script/compiler/NameSpace.h"
#include "script/library/AsyncWorker.h"
#include "script/runtime/Interpreter.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

constexpr const char *BAD_FUNCTION_ID = "Async::run(): bad function id %d\n";
constexpr const char *BAD_NUMBER_OF_ARGUMENTS = "Async::run(): bad number of arguments\n";
constexpr const char *CANT_FIND = "Async::run(): can't find \"%s\" function with %d arguments\n";
constexpr const char *UNKNOWN_TYPE = "Async::run(): unknown type of argument (%s)\n";

// What a queued call runs, before it is copied into a job record.
struct Target {
    ExternFunctionBase *function = nullptr;
    ExternClassBase *record = nullptr;
    int symbol = -1;
    int object = -1;
    int instance = -1;
    int method = -1;
    int firstArgument = 0;  // a method job leaves its selector out
};

// A native adapter pops exactly its count, or at least its count when its
// default-argument text ends in "...": any other count would take values
// that are not the call's.
bool takesCount(ExternFunctionBase *function, int numArgs) {
    const int count = function->get_num_args();
    if (strstr(function->get_defaults().get(), "...")) return numArgs >= count;
    return numArgs == count;
}

// The script function of a symbol id, null when its scope or entry is gone.
NameSpace::FunctionEntry *scriptFunction(Interpreter *interpreter, int symbol) {
    const int scopeID = NameSpace::scopeOf(symbol), index = NameSpace::indexOf(symbol);
    NameSpace *scope = symbol >= 0 && scopeID < interpreter->nameSpaces.size() ? interpreter->nameSpaces[scopeID] : nullptr;
    if (!scope || index >= scope->functions.size() || !scope->functionAddressData) return nullptr;
    return &scope->functions[index];
}

bool byFunctionId(Interpreter *interpreter, int id, int numArgs, Target &target) {
    if (id < 0) {
        target.function = interpreter->getExternFunction(id);
        if (!target.function) return Log::error(BAD_FUNCTION_ID, id), false;
        if (!takesCount(target.function, numArgs)) return Log::error(BAD_NUMBER_OF_ARGUMENTS), false;
        return true;
    }
    NameSpace::FunctionEntry *function = id > 0 ? scriptFunction(interpreter, id - 1) : nullptr;
    if (!function) return Log::error(BAD_FUNCTION_ID, id), false;
    if (function->arguments.size() != numArgs) return Log::error(BAD_NUMBER_OF_ARGUMENTS), false;
    target.symbol = id - 1;
    return true;
}

// A native name wins over a script function of the same name. Among the
// natives of that name an exact count comes first, then one that takes
// further arguments; only when neither exists does the lookup print.
bool byName(Interpreter *interpreter, const char *name, int numArgs, Target &target) {
    if (interpreter->is_extern_function(name)) {
        // The test above skips a leading "::"; the table holds bare names.
        const char *bare = strncmp(name, "::", 2) == 0 ? name + 2 : name;
        const int count = interpreter->get_num_extern_functions();
        for (int pass = 0; pass < 2 && !target.function; pass++) {
            for (int i = 0; i < count && !target.function; i++) {
                ExternFunctionBase *function = interpreter->externFunctions[i].function;
                if (strcmp(interpreter->get_extern_function_name(i).get(), bare) != 0) continue;
                if (pass == 0 ? function->get_num_args() == numArgs : takesCount(function, numArgs))
                    target.function = function;
            }
        }
        if (!target.function) target.function = interpreter->getExternFunction(bare, numArgs);
        if (!target.function) return Log::error(CANT_FIND, name, numArgs), false;
        return true;
    }
    NameSpace *global = interpreter->globalNameSpace;
    if (global && global->isFunction(name, numArgs)) {
        const int symbol = global->getFunctionID(name, numArgs);
        NameSpace::FunctionEntry *function = scriptFunction(interpreter, symbol);
        // Defaults are never applied: the call gives every argument.
        if (function && function->arguments.size() == numArgs) {
            target.symbol = symbol;
            return true;
        }
    }
    Log::error(CANT_FIND, name, numArgs);
    return false;
}

// The selector picks the method by index or by name; a name with no entry
// of that count (nor one with defaults) throws to the calling script.
bool byMethod(Interpreter *interpreter, const Variable &object, const Variable *arguments, int numArgs,
              Target &target) {
    if (numArgs == 0) return Log::error("Async::run(): can't get function\n"), false;
    const Variable::Handle &handle = object.payload.handle;
    ExternClassBase *record = interpreter->getExternClass(handle.classID);
    if (!record) return Log::error(BAD_FUNCTION_ID, handle.classID), false;
    const Variable &selector = arguments[0];
    const int n = numArgs - 1;
    int method;
    if (selector.getType() == Variable::INT) {
        method = selector.getIntSafe();
        if (method < 0 || method >= record->get_num_functions()) return Log::error(BAD_FUNCTION_ID, method), false;
        if (record->get_function_num_args(method) != n) return Log::error(BAD_NUMBER_OF_ARGUMENTS), false;
    } else if (selector.getType() == Variable::STRING) {
        const char *name = selector.getStringSafe();
        method = record->get_function(name, n);
        if (record->get_function_num_args(method) != n) return Log::error(CANT_FIND, name, n), false;
    } else {
        return Log::error(UNKNOWN_TYPE, selector.getTypeName().get()), false;
    }
    target.record = record;
    target.object = handle.object;
    target.instance = handle.instance;
    target.method = method;
    target.firstArgument = 1;
    return true;
}

}  // namespace

Async::Async() : interpreter(Interpreter::current()), worker(new AsyncWorker(interpreter)) {}

Async::~Async() { AsyncWorker::release(worker); }

void Async::lock() { worker->lockWaiting(); }

void Async::unlock() { worker->lock.unlock(); }

int Async::getQueue() {
    AsyncWorker::Guard guard(worker);
    return worker->queue.size();
}

// Waiting records go back to the pool in id order; the running job keeps
// no record in the queue and stores its result when it ends.
void Async::clearQueue() {
    AsyncWorker::Guard guard(worker);
    for (auto &entry : worker->queue) {
        if (!entry.value) continue;
        try {
            worker->pool.append(entry.value);
        } catch (const char *) {
            delete entry.value;
        }
    }
    worker->queue.clear();
}

int Async::setPriority(int priority) { return worker->thread.setPriority(priority); }

int Async::getPriority() { return worker->thread.getPriority(); }

int Async::isRunning() {
    AsyncWorker::Guard guard(worker);
    return worker->queue.size() != 0;
}

int Async::isRunning(int id) {
    AsyncWorker::Guard guard(worker);
    if (worker->queue.find(id)) return 1;
    if (!worker->results.find(id)) Log::error("Async::isRunning(): bad function id %d\n", id);
    return 0;
}

// The value leaves the map before the entry goes, so nothing it holds is
// released under the lock.
Variable Async::getResult(int id) {
    Variable result;
    {
        AsyncWorker::Guard guard(worker);
        auto *node = worker->results.find(id);
        if (node) {
            result = static_cast<Variable &&>(node->value);
            worker->results.remove(id);
            return result;
        }
    }
    Log::error("Async::getResult(): bad function id %d\n", id);
    return result;
}

void Async::clearResult() {
    Map<int, Variable> dropped;
    {
        AsyncWorker::Guard guard(worker);
        dropped = static_cast<Map<int, Variable> &&>(worker->results);
    }
}

int Async::run(const Variable &function) { return run(function, nullptr, 0); }

int Async::run(const Variable &function, const Variable &a0) {
    const Variable arguments[] = {a0};
    return run(function, arguments, 1);
}

int Async::run(const Variable &function, const Variable &a0, const Variable &a1) {
    const Variable arguments[] = {a0, a1};
    return run(function, arguments, 2);
}

int Async::run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2) {
    const Variable arguments[] = {a0, a1, a2};
    return run(function, arguments, 3);
}

int Async::run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2,
               const Variable &a3) {
    const Variable arguments[] = {a0, a1, a2, a3};
    return run(function, arguments, 4);
}

int Async::run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2,
               const Variable &a3, const Variable &a4) {
    const Variable arguments[] = {a0, a1, a2, a3, a4};
    return run(function, arguments, 5);
}

int Async::run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2,
               const Variable &a3, const Variable &a4, const Variable &a5) {
    const Variable arguments[] = {a0, a1, a2, a3, a4, a5};
    return run(function, arguments, 6);
}

int Async::run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2,
               const Variable &a3, const Variable &a4, const Variable &a5, const Variable &a6) {
    const Variable arguments[] = {a0, a1, a2, a3, a4, a5, a6};
    return run(function, arguments, 7);
}

// A map array throws its own message and queues nothing.
int Async::runv(const Variable &function, int array) {
    Vector<Variable> &values = interpreter->getArrayVector(array);
    return run(function, values.get(), values.size());
}

// The checks run without the lock; a failure prints and uses no id. The
// record's old arguments are released outside the lock too: dropping the
// last reference of an object may run code that needs it.
int Async::run(const Variable &function, const Variable *arguments, int numArgs) {
    if (numArgs > VariableStack::CAPACITY) return Log::error(BAD_NUMBER_OF_ARGUMENTS), -1;
    Target target;
    bool found;
    switch (function.getType()) {
        case Variable::INT:
            found = byFunctionId(interpreter, function.getIntSafe(), numArgs, target);
            break;
        case Variable::STRING:
            found = byName(interpreter, function.getStringSafe(), numArgs, target);
            break;
        case Variable::EXTERN_CLASS:
            found = byMethod(interpreter, function, arguments, numArgs, target);
            break;
        default:
            Log::error(UNKNOWN_TYPE, function.getTypeName().get());
            found = false;
    }
    if (!found) return -1;

    worker->lockWaiting();
    AsyncJob *job = worker->allocJob();
    worker->lock.unlock();
    job->arguments.clear();
    for (int i = target.firstArgument; i < numArgs; i++) job->arguments.append(arguments[i]);
    job->function = target.function;
    job->record = target.record;
    job->symbol = target.symbol;
    job->object = target.object;
    job->instance = target.instance;
    job->method = target.method;
    worker->lockWaiting();
    const int id = worker->queueJob(job);
    worker->lock.unlock();
    worker->resume();
    worker->thread.signal();
    return id;
}

// Both forms spin with a yield between rounds, without the interpreter
// lock, which the jobs need. A job of this object waiting for its own
// queue would spin for ever: it is refused.
void Async::wait() {
    if (worker->isOwnThread()) return Log::error("Async::wait(): can't wait from its own thread\n");
    InterpreterLock::Released released;
    for (;;) {
        worker->lock.lock();
        const int size = worker->queue.size();
        worker->lock.unlock();
        if (size == 0) return;
        Thread::pause();
    }
}

void Async::wait(int id) {
    if (worker->isOwnThread()) return Log::error("Async::wait(): can't wait from its own thread\n");
    bool known;
    {
        InterpreterLock::Released released;
        for (;;) {
            worker->lock.lock();
            const bool queued = worker->queue.find(id) != nullptr;
            known = queued || worker->results.find(id) != nullptr;
            worker->lock.unlock();
            if (!queued) break;
            Thread::pause();
        }
    }
    if (!known) Log::error("Async::isRunning(): bad function id %d\n", id);
}

}  // namespace Orvanel
