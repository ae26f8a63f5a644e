#pragma once
// The weak holder for objects that an owner keeps inside itself (the
// volumes of a mesh and of its surfaces, say). Script handles to such a part
// carry this holder instead of one of the part's own: while it lives a
// handle reaches the owner's own part, not a copy. The owner renews the
// holder before it frees, moves or reorders its parts and when it dies;
// every handle given out before then reads as deleted and never reaches the
// old memory, and parts handed out afterwards get the fresh holder.
//
// The holder is made on the first request, so an owner pays nothing until a
// part is handed out. Its owned flag is clear: a script delete of a part
// leaves it to its owner.
#include "core/BaseObject.h"
#include "core/SpinLock.h"

namespace Orvanel {

class SubObjectHolder {
public:
    // The owner is what the holder names while it is current.
    explicit SubObjectHolder(OrvanelBaseObject *owner) : owner(owner) {}
    // Parts never outlive their owner.
    ~SubObjectHolder() { renew(); }
    // An owner's copy has parts of its own: it makes its own holder, naming
    // itself.
    SubObjectHolder(const SubObjectHolder &) = delete;
    SubObjectHolder &operator=(const SubObjectHolder &) = delete;

    // The current holder, made on first request.
    OrvanelWeakHolder *get();
    // Marks the current holder gone and drops the owner's reference; the
    // next get() starts a fresh one. Nothing happens before a first get().
    void renew();
    // Whether a holder is current (a part was handed out since the last renew).
    bool isCurrent() const;

private:
    OrvanelBaseObject *owner;
    OrvanelWeakHolder *current = nullptr;
    mutable SpinLock lock;
};

}  // namespace Orvanel
