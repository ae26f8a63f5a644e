#pragma once
// The script class Image: two constructors, then (after its 47 constants,
// which CoreLibrary registers between the two calls) 121 rows in
// registration order. Most rows are the image's own members; the pixel
// wrappers live in ImagePixels.
#include "image/Image.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace ImageClass {

void addConstructors(ExternClass<Image> *record);
void addRows(ExternClass<Image> *record);

}  // namespace ImageClass
}  // namespace Orvanel
