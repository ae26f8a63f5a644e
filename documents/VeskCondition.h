#pragma once
// The conditions in effect while a Vesk text is read, as a chain from the
// innermost outward. Every node read under the same conditions shares one
// chain entry, and the joined text "(a)&&(b)" is made once per entry when it
// is first asked for: a long condition over many nodes is stored once, not
// once per node.
#include "core/String.h"

namespace Orvanel {

class VeskCondition {
public:
    // A new innermost condition (one reference, held by the caller), which
    // takes over the caller's reference to outer.
    static VeskCondition *push(VeskCondition *outer, const char *text, int length);
    static void retain(VeskCondition *condition);
    // Drops one reference; entries left without one go, outward, without recursion.
    static void release(VeskCondition *condition);

    VeskCondition *getOuter() const { return outer; }
    // The chain's texts outermost first, joined by "&&".
    const String &getJoined();

private:
    VeskCondition(VeskCondition *outer, const char *text, int length);

    VeskCondition *outer;
    int references = 1;
    bool joinedReady = false;
    String text;
    String joined;
};

}  // namespace Orvanel
