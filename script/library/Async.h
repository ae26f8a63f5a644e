#pragma once
// The script class Async: calls queued on a worker thread of their own. A
// script queues a script function, a native function or a method of a
// native object with run or runv and gets a job id back; the worker runs
// the jobs one at a time, oldest first, on the same Interpreter with its
// own stacks, and keeps each result until the script takes it.
//
// Script data is shared with the worker without locks: scripts coordinate
// through lock, unlock and wait. The lock is not re-entrant.
#include "core/Vector.h"
#include "script/values/Variable.h"

namespace Orvanel {

class AsyncWorker;
class Interpreter;

class Async {
public:
    Async();
    ~Async();

    Async(const Async &) = delete;
    Async &operator=(const Async &) = delete;

    void lock();
    void unlock();
    int getQueue();
    void clearQueue();
    int setPriority(int priority);
    int getPriority();
    int isRunning();
    int isRunning(int id);
    Variable getResult(int id);
    void clearResult();

    // The fixed-arity forms: the function value and 0 to 7 arguments.
    int run(const Variable &function);
    int run(const Variable &function, const Variable &a0);
    int run(const Variable &function, const Variable &a0, const Variable &a1);
    int run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2);
    int run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2,
            const Variable &a3);
    int run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2,
            const Variable &a3, const Variable &a4);
    int run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2,
            const Variable &a3, const Variable &a4, const Variable &a5);
    int run(const Variable &function, const Variable &a0, const Variable &a1, const Variable &a2,
            const Variable &a3, const Variable &a4, const Variable &a5, const Variable &a6);
    // The elements of a vector array as the arguments.
    int runv(const Variable &function, int array);
    // The general form: -1 after a message when the call cannot be queued.
    int run(const Variable &function, const Variable *arguments, int numArgs);

    void wait();
    void wait(int id);

    Interpreter *getInterpreter() const { return interpreter; }

private:
    Interpreter *interpreter;
    AsyncWorker *worker;
};

}  // namespace Orvanel
