#pragma once
// What an argument names when the call writes a value back into it (a
// script function's reference parameter, a native parameter that native
// code fills): a variable, a member of a script object held in a variable,
// an array, an array element, or a member of an object held in an element.
// Anything else is a plain value, into which nothing can be written.
#include <functional>

#include "core/String.h"

namespace Orvanel {

class Interpreter;
class NameSpace;

struct ReferenceTarget {
    enum Kind { VALUE, VARIABLE, MEMBER, ARRAY, ELEMENT, ELEMENT_MEMBER } kind = VALUE;
    int id = -1;       // the variable or array
    int member = -1;   // the member variable
    int classID = -1;  // the class of the object holding the member
    String index;      // the element's index expression

    // Classifies argument as seen from scope. A name that starts like a
    // target but does not end as one fails with
    // "Interpreter::<operation>(): bad reference \"%s\"\n".
    static ReferenceTarget classify(Interpreter *interpreter, const char *argument, NameSpace *scope,
                                    const char *operation);

    // Emits the store of one value into a VARIABLE, ELEMENT, MEMBER or
    // ELEMENT_MEMBER target; pushValue emits the push of that value, at
    // the point where the store needs it on top.
    void emitStore(Interpreter *interpreter, NameSpace *scope, const std::function<void()> &pushValue) const;
};

}  // namespace Orvanel
