#include "core/SubObjectHolder.h"

namespace Orvanel {

// The owner keeps one counted reference; handles add theirs.
OrvanelWeakHolder *SubObjectHolder::get() {
    SpinLockGuard guard(&lock);
    if (!current) {
        current = new OrvanelWeakHolder();
        current->object = owner;
        current->refCount = 1;
        current->owned = 0;
        current->registered = 1;
    }
    return current;
}

// The holder outlives this call while handles still count it; the last of
// them deletes it.
void SubObjectHolder::renew() {
    OrvanelWeakHolder *old;
    {
        SpinLockGuard guard(&lock);
        old = current;
        current = nullptr;
    }
    if (!old) return;
    old->lock.lock();
    old->object = nullptr;
    const bool last = --old->refCount == 0;
    old->lock.unlock();
    if (last) delete old;
}

bool SubObjectHolder::isCurrent() const {
    SpinLockGuard guard(&lock);
    return current != nullptr;
}

}  // namespace Orvanel
