/*
 * Declares the functions behind the script calls that raise errors, describe values, look up names
 * and handle objects and threads. Two calling styles appear: most functions fill a result Variable
 * from typed arguments, while the stack functions pop their own arguments from a VariableStack.
 * The style decides which adapter addFunctions in BuiltinLibrary.cpp must use, so a changed
 * signature means checking its row there, including the default arguments, which are kept only in
 * that table.
 */
#pragma once
// Language, object and thread built-ins.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

// Pops the format first and leaves the further values to the formatter; control does not return to
// the caller.
void throwText(Interpreter *interpreter, VariableStack &stack);
void typeID(Variable &result, const Variable &);
void typeOf(Variable &result, const Variable &);
void typeinfo(Variable &result, const Variable &);
void classid(Variable &result, const Variable &);
void functionid(Variable &result, const Variable &, int);
void instanceid(Variable &result, const Variable &);
void instanceinfo(Variable &result, const Variable &);
void class_cast(Interpreter *interpreter, VariableStack &stack);
void class_append(Interpreter *interpreter, VariableStack &stack);
void class_manage(Interpreter *interpreter, VariableStack &stack);
void class_remove(Interpreter *interpreter, VariableStack &stack);
void class_release(Interpreter *interpreter, VariableStack &stack);
void is_deleted(Variable &result, const Variable &);
void get_thread(Interpreter *interpreter, VariableStack &stack);
void is_thread(Interpreter *interpreter, VariableStack &stack);
void kill_thread(Interpreter *interpreter, VariableStack &stack);
void run_threads(Interpreter *interpreter, VariableStack &stack);
void is_variable(Variable &result, const char *);
// Without an Interpreter on the calling thread this logs an error and changes nothing.
void set_variable(const char *, const Variable &);
void get_variable(Variable &result, const char *);
void is_function(Variable &result, const Variable &, int);
void get_function(Variable &result, const char *, int);
void is_base_class(Variable &result, const Variable &, const Variable &);
void is_vector(Variable &result, int);
void is_map(Variable &result, int);
// The int is ignored, but it is part of the signature that the table adapts.
void get_extern_info(Variable &result, int);
void get_stack_dump(Variable &result);
void get_call_stack(Variable &result);
void get_analyze(Variable &result);
void get_disassemble(Variable &result);
void get_memory_usage(Variable &result);

}  // namespace Builtin
}  // namespace Orvanel
