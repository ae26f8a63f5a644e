#pragma once
// Watched handles: a native class opts in when its createWeakHolder gives a
// holder, which learns when the object dies. A record keeps one counted
// reference to the holder in each object-table entry of such an object, so
// a handle to an object that its owner freed reads as no object, and an
// object born later at the same address never revives an old entry. Classes
// without holders are not watched and behave as before.
#include <type_traits>

#include "core/BaseObject.h"

namespace Orvanel {
namespace ExternWatch {

// The holder of an object of a class that opts in; null for any other
// (classes not derived from OrvanelBaseObject included). The object must
// be alive.
template <class T>
OrvanelWeakHolder *holderOf(T *object) {
    if constexpr (std::is_base_of_v<OrvanelBaseObject, T>) {
        return object ? static_cast<OrvanelBaseObject *>(object)->getWeakHolder() : nullptr;
    } else {
        (void)object;
        return nullptr;
    }
}

// One counted reference more; null is ignored.
void retain(OrvanelWeakHolder *holder);
// One counted reference less; the holder of a dead object goes with its
// last reference. Null is ignored.
void release(OrvanelWeakHolder *holder);
// The watched object is gone (false for null: an unwatched object).
bool isGone(OrvanelWeakHolder *holder);
// A script-side delete must leave the object alone: it is gone already, or
// its owner keeps it (the owned flag is clear). False for null.
bool mustNotDelete(OrvanelWeakHolder *holder);

}  // namespace ExternWatch
}  // namespace Orvanel
