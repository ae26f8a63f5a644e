#include "core/BaseObject.h"

#include <new>

#include "core/Vector.h"

namespace Orvanel {

namespace {

struct ObjectTable {
    Vector<OrvanelBaseObject *> objects;
    RecursiveSpinLock lock;
};

// The table is built in static storage on first use and never destroyed:
// objects that die during static destruction still clear their entry.
ObjectTable &objectTable() {
    alignas(ObjectTable) static unsigned char storage[sizeof(ObjectTable)];
    static ObjectTable *table = new (storage) ObjectTable();
    return *table;
}

// Holds the table lock for one scope, also when leaving by an exception
// (a failed append throws).
struct TableLock {
    TableLock() : table(objectTable()), guard(&table.lock) {}

    ObjectTable &table;
    RecursiveSpinLockGuard guard;
};

}  // namespace

OrvanelBaseObject::~OrvanelBaseObject() {
    destroy();
}

void OrvanelBaseObject::release() {
    getID();
}

// The first check runs without the lock; it is repeated under it so that two
// threads asking at once get the same id.
int OrvanelBaseObject::getID() {
    int current = id.load(std::memory_order_acquire);
    if (current != -1) return current;
    TableLock guard;
    current = id.load(std::memory_order_relaxed);
    if (current == -1) {
        Vector<OrvanelBaseObject *> &objects = guard.table.objects;
        current = objects.size();
        objects.append(this);
        id.store(current, std::memory_order_release);
    }
    return current;
}

// With a holder the registered flag is set once under the holder's lock, and
// an object whose holder no longer points at it is not given an id.
int OrvanelBaseObject::requestID() {
    OrvanelWeakHolder *holder = weakHolder.load(std::memory_order_acquire);
    if (!holder) return getID();
    holder->lock.lock();
    bool alive = holder->object == this;
    holder->registered = 1;
    holder->lock.unlock();
    return alive ? getID() : -1;
}

// Installation is lock-free: the loser of a race deletes its own holder.
OrvanelWeakHolder *OrvanelBaseObject::getWeakHolder() {
    OrvanelWeakHolder *holder = weakHolder.load(std::memory_order_acquire);
    if (holder) return holder;
    OrvanelWeakHolder *created = createWeakHolder();
    if (!created) return nullptr;
    created->object = this;
    created->registered = id.load(std::memory_order_acquire) != -1;
    OrvanelWeakHolder *expected = nullptr;
    if (weakHolder.compare_exchange_strong(expected, created, std::memory_order_acq_rel)) return created;
    delete created;
    return expected;
}

void OrvanelBaseObject::destroy() {
    OrvanelWeakHolder *holder = weakHolder.exchange(nullptr, std::memory_order_acq_rel);
    if (holder) {
        holder->lock.lock();
        holder->registered = 1;
        holder->object = nullptr;
        bool unreferenced = holder->refCount == 0;
        holder->lock.unlock();
        if (unreferenced) delete holder;
    }
    int current = id.exchange(-1, std::memory_order_acq_rel);
    if (current == -1) return;
    TableLock guard;
    guard.table.objects[current] = nullptr;
}

OrvanelBaseObject *OrvanelBaseObject::getObject(int id) {
    TableLock guard;
    Vector<OrvanelBaseObject *> &objects = guard.table.objects;
    if (id < 0 || id >= objects.size()) return nullptr;
    return objects[id];
}

int OrvanelBaseObject::getNumObjects() {
    TableLock guard;
    return guard.table.objects.size();
}

}  // namespace Orvanel
