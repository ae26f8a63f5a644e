#pragma once
// Base of every native object that scripts can hold: a process-wide id,
// assigned on request and never reused, and an optional weak holder.
#include <atomic>
#include <cstdint>

#include "core/SpinLock.h"

namespace Orvanel {

class OrvanelBaseObject;

// Lets other parties learn that an object is gone. Created by an object's
// factory, installed once; it outlives the object while references remain.
class OrvanelWeakHolder {
public:
    virtual ~OrvanelWeakHolder() = default;

    OrvanelBaseObject *object = nullptr;  // null once the object is gone
    int refCount = 0;
    SpinLock lock;
    uint8_t owned = 1;       // set while scripts own the object
    uint8_t registered = 0;  // set once the object has, or is given, an id; set at death
};

class OrvanelBaseObject {
public:
    OrvanelBaseObject() = default;
    OrvanelBaseObject(const OrvanelBaseObject &) = delete;
    OrvanelBaseObject &operator=(const OrvanelBaseObject &) = delete;
    virtual ~OrvanelBaseObject();

    // Release hook: the base assigns the id; most derived classes delete an
    // object that never got one.
    virtual void release();
    // Weak-holder factory; may give null.
    virtual OrvanelWeakHolder *createWeakHolder() = 0;

    // The id, assigned on first request (index in the object table).
    int getID();
    // The binding layer's entry: asks through the weak holder when there is one,
    // so that an object that is already dying is not given an id. -1 then.
    int requestID();
    // Whether an id was assigned, without assigning one.
    bool hasID() const { return id.load(std::memory_order_acquire) != -1; }
    // The holder, made on first request; null when the factory gives none.
    OrvanelWeakHolder *getWeakHolder();
    // The holder when one was made, never making one.
    OrvanelWeakHolder *findWeakHolder() const { return weakHolder.load(std::memory_order_acquire); }

    // Table entry of an id: null for a dead object or an id never handed out.
    static OrvanelBaseObject *getObject(int id);
    // Number of ids handed out so far.
    static int getNumObjects();

protected:
    // Body of the destructor: detaches the holder and clears the table entry.
    // Safe to run twice.
    void destroy();

private:
    std::atomic<OrvanelWeakHolder *> weakHolder{nullptr};
    std::atomic<int> id{-1};
};

}  // namespace Orvanel
