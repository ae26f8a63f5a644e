#include "core/SpinLock.h"

#include "core/platform/Os.h"

namespace Orvanel {

// Passes of three tries each, every failed try followed by a pause; the first
// try of pass 0 already failed inline in lock(). A try reads before it swaps,
// so waiters spin on a shared cache line instead of bouncing it.
void SpinLock::lockContended() {
    int pass = 0;
    int attempt = 1;
    Os::cpuPause();
    for (;;) {
        for (; attempt < 3; attempt++) {
            if (tryAcquire()) return;
            Os::cpuPause();
        }
        attempt = 0;
        int pauses = backoffPauses(pass);
        if (pauses < 0) {
            Os::yieldThread();
        } else {
            for (int i = 0; i < pauses; i++) Os::cpuPause();
        }
        pass = nextPass(pass);
    }
}

void RecursiveSpinLock::lock() {
    int64_t self = Os::getThreadId();
    // Only the owner itself can find its own id here, so the unlocked read is safe.
    if (__atomic_load_n(&owner, __ATOMIC_RELAXED) == self) {
        depth++;
        return;
    }
    spin.lock();
    __atomic_exchange_n(&owner, self, __ATOMIC_RELAXED);
}

void RecursiveSpinLock::unlock() {
    if (depth > 0) {
        depth--;
        return;
    }
    __atomic_exchange_n(&owner, NO_OWNER, __ATOMIC_RELAXED);
    spin.unlock();
}

}  // namespace Orvanel
