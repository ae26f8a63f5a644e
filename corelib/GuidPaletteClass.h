#pragma once
// The script classes OGUID and Palette: two constructors each (empty, and
// a copy of any source the copy-source converters accept) and their rows
// in registration order.
#include "core/OGUID.h"
#include "core/math/Math.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace GuidPaletteClass {

void addGuid(ExternClass<OGUID> *record);
void addPalette(ExternClass<Palette> *record);

}  // namespace GuidPaletteClass
}  // namespace Orvanel
