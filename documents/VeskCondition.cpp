/*
 * Keeps a reference-counted chain of condition texts. Each entry owns one reference to its outer
 * neighbour, so holding the innermost keeps the whole chain alive.
 */
#include "documents/VeskCondition.h"

#include "core/Vector.h"

namespace Orvanel {

VeskCondition::VeskCondition(VeskCondition *outer, const char *text, int length) : outer(outer), text(text, length) {}

VeskCondition *VeskCondition::push(VeskCondition *outer, const char *text, int length) {
    return new VeskCondition(outer, text, length);
}

void VeskCondition::retain(VeskCondition *condition) {
    if (condition) condition->references++;
}

void VeskCondition::release(VeskCondition *condition) {
    while (condition && --condition->references == 0) {
        // The outer pointer is saved before the delete; the walk stops at the first entry still
        // referenced elsewhere.
        VeskCondition *outer = condition->outer;
        delete condition;
        condition = outer;
    }
}

const String &VeskCondition::getJoined() {
    if (joinedReady) return joined;
    Vector<const VeskCondition *> chain;
    // Collected innermost first, so the loop below runs backwards: "(b)" inside "(a)" gives
    // "(a)&&(b)".
    for (const VeskCondition *c = this; c; c = c->outer) chain.append(c);
    for (int i = chain.size() - 1; i >= 0; i--) {
        joined.append(chain[i]->text);
        if (i) joined.append("&&", 2);
    }
    joinedReady = true;
    return joined;
}

}  // namespace Orvanel
