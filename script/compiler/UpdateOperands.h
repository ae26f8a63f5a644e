#pragma once
// The statements that change a variable or an array element compile the
// texts they compute (an index, the value) through an operand, which leaves
// the text's value on top where the statement needs it: in place for the
// statements themselves, or taken from where a store through an object put
// it before entering the object (see EnteredStores).
#include <functional>

namespace Orvanel {

class Interpreter;
class NameSpace;

// Compiles text (an array expression when array is set) as one value on top.
using UpdateOperand = std::function<void(const char *text, bool array)>;

namespace VariableUpdates {

// The operand that compiles each text where it stands.
UpdateOperand inPlace(Interpreter *interpreter, NameSpace *scope);

// The statement text after variable id ("= v", "[j] += v", ".x++", ...).
void variable(Interpreter *interpreter, int id, const char *text, NameSpace *scope, const UpdateOperand &operand);
// The statement text after element index of array id.
void arrayElement(Interpreter *interpreter, int id, const char *index, const char *text, NameSpace *scope,
                  const UpdateOperand &operand);

}  // namespace VariableUpdates
}  // namespace Orvanel
