#pragma once
// The script class Curve2d: one constructor and 25 rows in registration
// order; its four repeat-mode constants are registered before it.
#include "geometry/Curve2d.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace Curve2dClass {

void add(ExternClass<Curve2d> *record);

}  // namespace Curve2dClass
}  // namespace Orvanel
