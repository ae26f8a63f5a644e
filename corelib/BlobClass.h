#pragma once
// The script class Blob: its constructor and 26 rows in registration order
// (the base link to Stream is added by the registration).
#include "core/Blob.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace BlobClass {

void add(ExternClass<Blob> *record);

}  // namespace BlobClass
}  // namespace Orvanel
