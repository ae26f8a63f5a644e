#include "script/binding/ExternWatch.h"

namespace Orvanel {
namespace ExternWatch {

void retain(OrvanelWeakHolder *holder) {
    if (!holder) return;
    SpinLockGuard guard(&holder->lock);
    holder->refCount++;
}

// The object's destructor deletes a holder nobody counts; after its death
// the last counted reference does.
void release(OrvanelWeakHolder *holder) {
    if (!holder) return;
    holder->lock.lock();
    const bool last = --holder->refCount == 0 && holder->object == nullptr;
    holder->lock.unlock();
    if (last) delete holder;
}

bool isGone(OrvanelWeakHolder *holder) {
    if (!holder) return false;
    SpinLockGuard guard(&holder->lock);
    return holder->object == nullptr;
}

bool mustNotDelete(OrvanelWeakHolder *holder) {
    if (!holder) return false;
    SpinLockGuard guard(&holder->lock);
    return holder->object == nullptr || !holder->owned;
}

}  // namespace ExternWatch
}  // namespace Orvanel
