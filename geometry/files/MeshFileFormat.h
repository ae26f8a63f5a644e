#pragma once
// The extension that picks a mesh file format: String::extension of the name
// with only 'A' to 'Z' lowered, other bytes as they are.
#include "core/String.h"

namespace Orvanel {

StringStack<256> meshFileExtension(const char *name);

}  // namespace Orvanel
