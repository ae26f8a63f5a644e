#pragma once
// A member bound as a row whose script result is none (int 0): the
// member's own result, a reference into the object or a status, is dropped.
namespace Orvanel {

template <auto Member>
struct DroppedResult;

template <class C, class R, class... Args, R (C::*Member)(Args...)>
struct DroppedResult<Member> {
    static void run(C *object, Args... args) { (object->*Member)(args...); }
};

}  // namespace Orvanel
