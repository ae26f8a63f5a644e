#pragma once
// Events: a list of callback objects that an owner fires. Removing callbacks
// while the event fires is safe: each firing keeps a cursor in the event,
// and every removal moves the cursors with the list.
#include "core/SpinLock.h"
#include "core/Vector.h"

namespace Orvanel {

// A subscriber's callback, owned by the event once added. Its pointer field
// holds the target of a function callback and is null for the others, which
// can be removed by their id.
class EventCallbackBase {
public:
    using Function = void (*)();

    explicit EventCallbackBase(Function function = nullptr) : function(function) {}
    virtual ~EventCallbackBase() = default;
    EventCallbackBase(const EventCallbackBase &) = delete;
    EventCallbackBase &operator=(const EventCallbackBase &) = delete;

    virtual int getId() const { return -1; }
    Function getFunction() const { return function; }

protected:
    Function function;
};

template <class... Args>
class EventCallback : public EventCallbackBase {
public:
    using EventCallbackBase::EventCallbackBase;
    virtual void invoke(Args... args) = 0;
};

// Calls a plain function; removed by giving that function.
template <class... Args>
class EventFunctionCallback : public EventCallback<Args...> {
public:
    using Target = void (*)(Args...);
    explicit EventFunctionCallback(Target target)
        : EventCallback<Args...>(reinterpret_cast<EventCallbackBase::Function>(target)) {}
    void invoke(Args... args) override { reinterpret_cast<Target>(this->function)(args...); }
};

class EventBase {
public:
    EventBase() = default;
    // Deletes the callbacks still held, last first.
    virtual ~EventBase();
    EventBase(const EventBase &) = delete;
    EventBase &operator=(const EventBase &) = delete;

    virtual bool isEmpty() const { return callbacks.size() == 0; }
    virtual void setFlag(int value) { flag = value; }
    virtual int getFlag() const { return flag; }
    int getNumCallbacks() const { return callbacks.size(); }

    // Each removes and deletes the first match and answers 1, or answers 0.
    // By id: only callbacks without a function pointer match.
    virtual int removeCallback(int id);
    virtual int removeCallback(EventCallbackBase::Function function);
    virtual int removeCallback(EventCallbackBase *callback);

protected:
    // Position of one firing in the list: the callback being called and the
    // count when the firing began. The index may drop to -1.
    struct Cursor {
        short index;
        short end;
    };

    // One firing: holds the lock and keeps its cursor registered while it lives.
    class Firing {
    public:
        explicit Firing(EventBase *event);
        ~Firing();
        Firing(const Firing &) = delete;
        Firing &operator=(const Firing &) = delete;

        Cursor cursor;

    private:
        EventBase *event;
    };

    // Appends under the lock; throws when the list is at its largest size.
    EventCallbackBase *appendCallback(EventCallbackBase *callback);

    int flag = 1;
    RecursiveSpinLock lock;
    Vector<EventCallbackBase *, short> callbacks;
    // Grows with the nesting depth of firings on the firing thread.
    Vector<Cursor *> cursors;

private:
    template <class Match>
    int removeFirst(Match match);
};

// Subscription side of an event with the argument types Args.
template <class... Args>
class EventHelper : public EventBase {
public:
    using Callback = EventCallback<Args...>;

    Callback *addCallback(Callback *callback) { return static_cast<Callback *>(appendCallback(callback)); }
    // Null for a null function: such a callback could not be called.
    Callback *addCallback(void (*function)(Args...)) {
        if (function == nullptr) return nullptr;
        auto *callback = new EventFunctionCallback<Args...>(function);
        if (callback == nullptr) throw "EventBase::addCallback(): can't allocate memory\n";
        return addCallback(callback);
    }

    using EventBase::removeCallback;
    int removeCallback(void (*function)(Args...)) {
        return EventBase::removeCallback(reinterpret_cast<EventCallbackBase::Function>(function));
    }
};

// What users hold to subscribe.
template <class... Args>
class Event : public EventHelper<Args...> {};

// An event its owner can also fire.
template <class... Args>
class EventInvoker : public Event<Args...> {
public:
    // Calls the callbacks present when the firing began, in order; ones added
    // meanwhile wait for the next firing. The cursor is re-read after each
    // call, because callbacks may remove others or themselves.
    void invoke(Args... args) {
        if (this->flag == 0 || this->callbacks.size() == 0) return;
        typename EventBase::Firing firing(this);
        while (firing.cursor.index < firing.cursor.end) {
            static_cast<EventCallback<Args...> *>(this->callbacks[firing.cursor.index])->invoke(args...);
            firing.cursor.index = (short)(firing.cursor.index + 1);
        }
    }
};

}  // namespace Orvanel
