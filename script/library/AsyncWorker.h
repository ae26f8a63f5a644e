#pragma once
// The worker side of a script Async object: its thread, the stacks its jobs
// run on, the job queue, the results and the pool of job records. It lives
// apart from the Async object so that an object deleted from one of its own
// jobs can let go of it without freeing the stacks that job still runs on:
// such a block is detached, finishes the running job and is reaped by
// Builtin::stopAsyncWorkers (which Interpreter::clear calls first).
#include <atomic>
#include <mutex>

#include "core/Map.h"
#include "core/SpinLock.h"
#include "core/Thread.h"
#include "core/Vector.h"
#include "script/runtime/ExecutionContext.h"
#include "script/values/Variable.h"

namespace Orvanel {

class ExternClassBase;
class ExternFunctionBase;
class Interpreter;

// One queued call. Exactly one of function and record is set for a native
// or a method job; a script job has neither and names its function by
// symbol id, looked up again when it starts (its block may be gone).
struct AsyncJob {
    VectorStack<Variable, 16> arguments;  // script order, the method selector left out
    ExternFunctionBase *function = nullptr;
    ExternClassBase *record = nullptr;
    int symbol = -1;
    int object = -1;
    int instance = -1;
    int method = -1;
};

class AsyncWorker;

class AsyncThread : public Thread {
public:
    explicit AsyncThread(AsyncWorker *worker) : worker(worker) {}

protected:
    void process() override;

private:
    AsyncWorker *worker;
};

class AsyncWorker {
public:
    // Registers the block with its Interpreter and starts the thread (1 MB
    // stack); throws the constructor's message when no thread can be made.
    explicit AsyncWorker(Interpreter *interpreter);
    ~AsyncWorker();

    AsyncWorker(const AsyncWorker &) = delete;
    AsyncWorker &operator=(const AsyncWorker &) = delete;

    // The owner lets go of the block: from another thread the worker is
    // stopped and joined and the block freed; from the block's own job it
    // is detached (waiting jobs never run) and left to the reaper.
    static void release(AsyncWorker *worker);
    // Stops and joins every worker of the Interpreter (never the calling
    // thread's own), and frees the detached ones.
    static void stopAll(Interpreter *interpreter);

    // Takes the lock from a thread that runs script code: where another
    // thread holds it, the interpreter lock goes meanwhile, since that
    // thread may need it to get to its unlock (a script keeps the lock
    // across calls).
    void lockWaiting();
    class Guard {
    public:
        explicit Guard(AsyncWorker *worker) : worker(worker) { worker->lockWaiting(); }
        ~Guard() { worker->lock.unlock(); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        AsyncWorker *worker;
    };

    // Takes a pooled record or a new one; the lock is held.
    AsyncJob *allocJob();
    // Queues a filled record under the next id; answers the id.
    int queueJob(AsyncJob *job);
    // Whether the calling thread is this block's worker.
    bool isOwnThread() const;
    // Starts the worker again after stopAll stopped it while its owner
    // lived on (an Async held across a load); nothing for a running one.
    void resume();

    SpinLock lock;
    int nextId = 0;
    Interpreter *interpreter;
    AsyncThread thread;
    Map<int, AsyncJob *> queue;  // a running job keeps its entry with a null record
    Map<int, Variable> results;
    Vector<AsyncJob *> pool;

private:
    friend class AsyncThread;

    // Runs queued jobs, oldest first, until the queue is empty or the
    // worker is asked to stop.
    void runJobs();
    // Runs one job on the block's stacks, bound to the block's context and
    // inside the error handler; answers its result (int 0 after an error).
    void runJob(AsyncJob &job, Variable &result);
    void runScriptJob(AsyncJob &job, ExecutionContext *context);
    void resetStacks();
    // After a failed job: the functions it was running count as running no
    // more (the machine does not unwind), so that any thread may call them.
    void releaseFunctions();
    // Stops and joins the thread once, whoever asks first.
    void shutdown();
    void freeJobs();

    IntStack intStack;
    InstanceStack instanceStack;
    VariableStack stack;
    IntStack waits;

    std::atomic<bool> stopping{false};
    std::atomic<bool> detached{false};
    std::atomic<int> pins{0};  // stopAll calls joining the block right now
    std::mutex joinMutex;
    bool joined = false;
};

}  // namespace Orvanel
