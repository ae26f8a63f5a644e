// The script thread table: killing a thread by index. The stepping loops
// share the same body once a step reports a thread finished.
#include "core/SpinLock.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserThread.h"

namespace Orvanel {

int Interpreter::killThread(int id) {
    if (id < 0 || id >= userThreads.size()) throwError("Interpreter::killThread(): bad thread id %d\n", id);
    return removeUserThread(id);
}

// A thread that is in the middle of a step (it killed itself, or a native
// call under its step killed it) leaves the table now and is deleted by that
// step when it ends: deleting it here would pull its storage from under the
// running step.
int Interpreter::removeUserThread(int id) {
    UserThread *thread;
    {
        SpinLockGuard guard(&registryLock);
        if (id < 0 || id >= userThreads.size() || !userThreads[id]) return 0;
        thread = userThreads[id];
        userThreads[id] = nullptr;
        freeThreadIds.append(id);
        if (thread->running > 0) {
            thread->killed = true;
            return 1;
        }
    }
    delete thread;
    return 1;
}

// Each chain is a run of (address, thread) pairs ended by -1. A run still
// missing its -1 belongs to a wait whose caller has not closed it yet and is
// left alone: dropping it would leave that caller's -1 on its own.
void Interpreter::dropThreadWaits(int id) {
    int kept = 0;
    int i = 0;
    while (i < waits.size()) {
        int end = i;
        bool names = false;
        while (end < waits.size() && waits[end] != -1) {
            if (end + 1 < waits.size() && waits[end + 1] == id) names = true;
            end += 2;
        }
        if (end >= waits.size()) break;  // an open chain: kept with the rest
        if (!names)
            for (int k = i; k <= end; k++) waits[kept++] = waits[k];
        i = end + 1;
    }
    while (i < waits.size()) waits[kept++] = waits[i++];
    waits.resize(kept);
}

}  // namespace Orvanel
