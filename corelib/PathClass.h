#pragma once
// The script classes SplineGraph (two constructors, 33 rows) and Path (two
// constructors, 25 rows) in registration order. Nearly every row is the
// native member itself; the value constructors are this file's own.
#include "geometry/Path.h"
#include "geometry/SplineGraph.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace PathClass {

void addSplineGraph(ExternClass<SplineGraph> *record);
void addPath(ExternClass<Path> *record);

}  // namespace PathClass
}  // namespace Orvanel
