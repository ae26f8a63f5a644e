#pragma once
// Array literals: `(1, 2, 3)` makes a vector, `("a": 1, "b": 2)` a map. Where
// an expression needs an array, the literal fills a hidden array of its
// scope; a class member declared with a literal of constants is filled in
// place instead, so that `new` makes no extra array and the member keeps the
// array its part owns.
namespace Orvanel {

class Interpreter;
class NameSpace;

namespace ArrayLiterals {

// Code that makes target the literal whose body (between the parentheses)
// is given: a `newarray` of its size (-1 for a map), then one store per item.
void emit(Interpreter *interpreter, const char *body, NameSpace *scope, int target);

// For a member declaration `T name[] = initialiser;` of a class body: when
// the initialiser is a literal whose every key and value is one constant,
// emits the literal into target and answers true; otherwise emits nothing
// and answers false (the caller binds the member to a hidden array).
bool fillInPlace(Interpreter *interpreter, const char *initialiser, NameSpace *scope, int target);

}  // namespace ArrayLiterals

}  // namespace Orvanel
