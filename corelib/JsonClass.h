#pragma once
// The script classes of the structured-text trees: Json (two constructors,
// 60 rows, 14 of them wrappers) and the read-only Vesk tree, VeskValue (two
// constructors, 15 rows), VeskArg (one, 2) and VeskNode (one, 18), all in
// registration order.
#include "documents/Json.h"
#include "documents/VeskArg.h"
#include "documents/VeskNode.h"
#include "documents/VeskValue.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace JsonClass {

void addJson(ExternClass<Json> *record);
void addVeskValue(ExternClass<VeskValue> *record);
void addVeskArg(ExternClass<VeskArg> *record);
void addVeskNode(ExternClass<VeskNode> *record);

}  // namespace JsonClass
}  // namespace Orvanel
