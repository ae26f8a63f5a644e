#pragma once
// The script class ImageConverter: one constructor, then (after its 19
// constants, which CoreLibrary registers between the two calls) 53 rows in
// registration order.
#include "image/ImageConverter.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace ImageConverterClass {

void addConstructor(ExternClass<ImageConverter> *record);
void addRows(ExternClass<ImageConverter> *record);

}  // namespace ImageConverterClass
}  // namespace Orvanel
