#pragma once
// The one lock of script code while background jobs run.
//
// Script data (values and their reference counts, arrays, objects, the
// class and array tables, a class's current object) has no lock of its own.
// While any background worker exists, a thread runs script code only while
// it holds this lock, and lets it go where it waits (sockets, sleeps, joins,
// the waits for a job or for a script's own lock), around long native work
// that touches no script data, and now and then at a call or a jump back,
// so that every thread gets its turn. With no worker nothing is taken: each
// entry point is a flag test, and a single-threaded program never locks.
//
// The lock goes round in arrival order (a ticket lock): a thread that gives
// it up for a turn gets it back after every thread already waiting.
//
// The state that script code keeps outside its thread's own stacks while it
// runs (the current object of each class) is saved by hooks when a thread
// lets the lock go and put back when it takes it again.
#include <atomic>
#include <cstddef>

namespace Orvanel {

class InterpreterLock {
public:
    // Whether the lock is in use: some background worker exists.
    static bool isActive() { return users.load(std::memory_order_relaxed) != 0; }

    // A background worker comes or goes. With the first one the calling
    // thread, which runs script code, takes the lock; with the last one it
    // lets it go, and no thread holds it any more.
    static void addUser();
    static void removeUser();

    // Whether the calling thread holds the lock.
    static bool isHeld();
    // Takes the lock for the calling thread where it is in use and not yet
    // held; answers whether it took it. A thread that let it go puts back
    // what it saved then (restore); one that starts afresh (a job, the
    // first worker) finds the state as the last holder left it.
    static bool acquire(bool restore = true);
    // Lets go of it where the calling thread holds it.
    static void release();

    // A point of the machine where a thread may give its turn away (calls,
    // jumps back): every TURN_STEPS steps, where another thread waits, the
    // lock goes round. Answers whether it went round, so that the caller
    // reads again what another thread may have moved.
    static bool step() {
        if (!isActive()) [[likely]]
            return false;
        return stepActive();
    }

    using Hook = void (*)();
    // save runs in the releasing thread while it still holds the lock,
    // restore in the acquiring thread once it holds it.
    static void setHooks(Hook save, Hook restore);

    // Lets the lock go for a wait or native work that touches no script
    // data, and takes it again at the end; nothing where the calling thread
    // holds it not.
    class Released {
    public:
        Released() : released(isHeld()) {
            if (released) release();
        }
        ~Released() {
            if (released) acquire();
        }
        Released(const Released &) = delete;
        Released &operator=(const Released &) = delete;

    private:
        bool released;
    };

    // Released for native work over size bytes, where the work is long
    // enough that letting others run pays for the two hand-overs.
    class ReleasedFor {
    public:
        explicit ReleasedFor(size_t size) : released(size >= LONG_WORK && isHeld()) {
            if (released) release();
        }
        ~ReleasedFor() {
            if (released) acquire();
        }
        ReleasedFor(const ReleasedFor &) = delete;
        ReleasedFor &operator=(const ReleasedFor &) = delete;

    private:
        bool released;
    };

    // Holds the lock over a worker's job: taken where it is not yet held,
    // let go again at the end.
    class Held {
    public:
        Held() : taken(acquire(false)) {}
        ~Held() {
            if (taken) release();
        }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        bool taken;
    };

    // Steps between two looks at the waiting threads: a look is one atomic
    // read, a hand-over two lock round trips and the hooks.
    static constexpr int TURN_STEPS = 1024;
    // Native work below this many bytes keeps the lock: less takes about as
    // long as the hand-over itself.
    static constexpr size_t LONG_WORK = 64 * 1024;

private:
    static bool stepActive();

    static std::atomic<int> users;
};

}  // namespace Orvanel
