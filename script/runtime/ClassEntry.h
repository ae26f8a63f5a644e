#pragma once
// Where a script class id leads: the class entry in its declaring scope.
#include "script/compiler/NameSpace.h"

namespace Orvanel {

class Interpreter;

// The entry of the class with that symbol id; null for a negative id or one
// whose scope or entry does not exist (ids may come from stale handles).
NameSpace::ClassEntry *findClassEntry(Interpreter *interpreter, int classID);

}  // namespace Orvanel
