#include "core/Event.h"

namespace Orvanel {

EventBase::~EventBase() {
    // The count drops before each delete, so a destructor that looks at the
    // event sees only the callbacks still to go.
    while (callbacks.size() > 0) {
        int last = callbacks.size() - 1;
        EventCallbackBase *callback = callbacks[last];
        callbacks.remove(last);
        delete callback;
    }
}

// A null callback is not added: a firing would call through it.
EventCallbackBase *EventBase::appendCallback(EventCallbackBase *callback) {
    if (callback == nullptr) return nullptr;
    RecursiveSpinLockGuard guard(&lock);
    callbacks.append(callback);
    return callback;
}

// Cursors before or at the removed position step back with the list; an end
// drops only for a callback that was present when its firing began, so one
// added during the firing does not cut the firing short.
template <class Match>
int EventBase::removeFirst(Match match) {
    RecursiveSpinLockGuard guard(&lock);
    for (int i = 0; i < callbacks.size(); i++) {
        if (!match(callbacks[i])) continue;
        for (Cursor *cursor : cursors) {
            if (i <= cursor->index) cursor->index--;
            if (i < cursor->end) cursor->end--;
        }
        EventCallbackBase *callback = callbacks[i];
        callbacks.remove(i);
        delete callback;
        return 1;
    }
    return 0;
}

int EventBase::removeCallback(int id) {
    return removeFirst([id](EventCallbackBase *c) { return c->getFunction() == nullptr && c->getId() == id; });
}

int EventBase::removeCallback(EventCallbackBase::Function function) {
    // A null key would match every callback that has no function.
    if (function == nullptr) return 0;
    return removeFirst([function](EventCallbackBase *c) { return c->getFunction() == function; });
}

int EventBase::removeCallback(EventCallbackBase *callback) {
    return removeFirst([callback](EventCallbackBase *c) { return c == callback; });
}

EventBase::Firing::Firing(EventBase *event) : event(event) {
    event->lock.lock();
    cursor.index = 0;
    cursor.end = (short)event->callbacks.size();
    try {
        event->cursors.append(&cursor);
    } catch (...) {
        event->lock.unlock();
        throw;
    }
}

// Firings on one thread nest, and other threads wait for the lock, so this
// firing's cursor is the last one.
EventBase::Firing::~Firing() {
    event->cursors.remove(event->cursors.size() - 1);
    event->lock.unlock();
}

}  // namespace Orvanel
