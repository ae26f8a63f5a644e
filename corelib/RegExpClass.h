#pragma once
// The script class RegExp (two constructors, 8 rows) and the three pattern
// functions re_match, re_search and re_replace registered after it.
#include "documents/RegExp.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {

class Interpreter;

namespace RegExpClass {

void add(ExternClass<RegExp> *record);
// The globals, in their registration order.
void addFunctions(Interpreter *interpreter);

}  // namespace RegExpClass
}  // namespace Orvanel
