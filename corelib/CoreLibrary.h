#pragma once
// The core class library: 23 script classes (class indices 3 to 25 after
// the built-in library's three), their 118 constants and their global
// functions, registered in one fixed order.
namespace Orvanel {

class Interpreter;

namespace CoreLibrary {

// Classes and named constants the library registers.
constexpr int NUM_CLASSES = 23;
constexpr int NUM_CONSTANTS = 118;

void add(Interpreter *interpreter);

}  // namespace CoreLibrary
}  // namespace Orvanel
