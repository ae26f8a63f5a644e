#pragma once
// The script class Xml: two constructors and 134 rows in registration
// order, 30 of them script wrappers (XmlWrappers.h).
#include "documents/Xml.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace XmlClass {

void add(ExternClass<Xml> *record);

}  // namespace XmlClass
}  // namespace Orvanel
