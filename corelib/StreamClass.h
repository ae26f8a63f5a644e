#pragma once
// The script class Stream: its 73 rows in registration order. File, Blob,
// Socket and SSLSocket take them through their base link.
#include "core/Stream.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace StreamClass {

void addRows(ExternClass<Stream> *record);

}  // namespace StreamClass
}  // namespace Orvanel
