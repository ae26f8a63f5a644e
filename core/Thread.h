#pragma once
// One worker thread: a subclass implements process(), start() runs it on a
// new thread, and an auto-reset signal lets the owner wake the worker.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Orvanel {

class Thread {
public:
    Thread();
    virtual ~Thread();

    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // Answers 0 when already running or when no thread could be made.
    virtual int start(uint64_t stackSize = 0);
    // Clears running, wakes the worker and waits for it; answers whether
    // process() returned.
    int stop();

    // Auto-reset signal: signals before a wait count as one, and one given
    // while nobody waits is kept for the next wait.
    void signal();
    void wait();

    // Priorities -3 (idle) .. 3 (time critical).
    int setPriority(int priority);
    int getPriority();

    // CPUs the worker runs on, applied when it starts; 0 leaves them alone.
    void setAffinityMask(uint64_t mask) { affinityMask = mask; }
    uint64_t getAffinityMask() const { return affinityMask; }

    int isRunning() const { return running.load(); }
    int isWaiting() const { return waiting.load(); }
    int isFinished() const { return finished.load(); }
    // Kernel id of the worker while it runs, else 0.
    int getID() const { return threadId.load(); }

    static int getCurrentID();
    static void sleep(uint32_t milliseconds);
    // The yield step of every spin loop.
    static void pause();

protected:
    virtual void process() = 0;

private:
    static void *threadProc(void *self);
    void join();

    uint64_t handle = 0;
    bool hasHandle = false;
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> waiting{0};
    std::atomic<uint8_t> finished{0};
    std::atomic<uint8_t> blocked{0};
    uint64_t affinityMask = 0;
    int priority = 0;
    // The nice value of the thread that started the worker: priorities are offsets from it.
    int baseNice = 0;
    std::atomic<int> threadId{0};
    std::mutex mutex;
    std::condition_variable condition;
};

// Process-wide counter for the static type records made at start-up:
// 0x7F000000 on the first call, one more on each following call.
int nextTypeId();

}  // namespace Orvanel
