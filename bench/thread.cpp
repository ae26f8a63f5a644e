// Signal/wait round trips between the owner and a Thread's worker.
#include <benchmark/benchmark.h>

#include <atomic>

#include "core/Memory.h"
#include "core/Thread.h"

using namespace Orvanel;

namespace {

// The worker answers each wake-up by signalling the owner's thread object.
class Echo : public Thread {
public:
    Thread *reply = nullptr;
    ~Echo() override { stop(); }

protected:
    void process() override {
        while (isRunning()) {
            wait();
            if (isRunning()) reply->signal();
        }
    }
};

// The owner's side: only its signal state is used.
class Owner : public Thread {
protected:
    void process() override {}
};

void signalWaitRoundTrip(benchmark::State &state) {
    Owner owner;
    Echo echo;
    echo.reply = &owner;
    owner.wait();  // the constructed signalled state
    echo.start();
    owner.wait();  // the reply to the signal given by start
    for (auto _ : state) {
        echo.signal();
        owner.wait();
    }
    state.SetItemsProcessed(state.iterations());
}

void signalWithoutWaiter(benchmark::State &state) {
    Owner owner;
    for (auto _ : state) owner.signal();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(signalWaitRoundTrip)->UseRealTime();
BENCHMARK(signalWithoutWaiter);
