#pragma once
// The script classes BoundSphere, BoundBox and BoundFrustum (three
// constructors each; 10, 10 and 8 rows) in registration order. Most rows
// take plain script values and pick the step by what a value holds, strictly:
// a point is a vec3 value, a radius a float value, a volume an object of
// exactly that class.
#include "core/math/Bounds.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace BoundVolumeClass {

void addSphere(ExternClass<Math::BoundSphere> *record);
void addBox(ExternClass<Math::BoundBox> *record);
void addFrustum(ExternClass<Math::BoundFrustum> *record);

}  // namespace BoundVolumeClass
}  // namespace Orvanel
