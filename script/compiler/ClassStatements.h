#pragma once
// The statement rows of classes and templates, the cast call and member
// chains on a call's result, and the class and template rules of the
// declaration pre-pass. The statement loop and the pre-pass call these.
#include "core/String.h"

namespace Orvanel {

class Interpreter;
class NameSpace;

namespace ClassStatements {

// ⟨class ...;⟩ (taking the pending attribute), ⟨Name<args>;⟩ for a template
// of the scope and ⟨template ...⟩ (already recorded, skipped). s stands after
// the first word; it moves past the statement when one is taken.
bool statement(Interpreter *interpreter, const char *word, const char *&s, NameSpace *scope, String &attribute,
               bool &hasAttribute);
// ⟨Type(x).member...;⟩ with s at the '(' (a user or extern class type).
void castCall(Interpreter *interpreter, const char *type, const char *&s, NameSpace *scope);
// ⟨f(args).member...;⟩ after the call was compiled: s at the '.', type the
// function's declared return type.
void resultMember(Interpreter *interpreter, const char *type, const char *&s, NameSpace *scope);

// Pre-pass keyword rules "class" and "template" with s after the word (at
// offset position of the preprocessed text); characters consumed, -1 when
// the word is neither.
int prototypeRule(Interpreter *interpreter, int pass, const char *word, const char *s, NameSpace *scope,
                  int position);
// Pre-pass 1: ⟨Name<args>;⟩ for a template of the scope with s after the
// word; characters consumed, -1 when it is no instantiation.
int prototypeInstance(Interpreter *interpreter, const char *word, const char *s, NameSpace *scope);

}  // namespace ClassStatements
}  // namespace Orvanel
