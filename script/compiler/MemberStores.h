#pragma once
// Member stores through an object that run without entering it.

namespace Orvanel {

class Interpreter;

namespace MemberStores {

// The update of member variable `member` of class `owner` just compiled from
// `start` on as `enterobject owner; ...; leaveobject owner`, with the
// object's handle below, pushed at `push` (-1 when unknown): made a store
// through the handle when the code in between cannot tell whether the
// object was entered. True when rewritten.
bool throughHandle(Interpreter *interpreter, int push, int start, int owner, int member);

}  // namespace MemberStores

}  // namespace Orvanel
