/*
 * Declares the calls through which scripts reach the clock, the process environment and the
 * filesystem. Functions that take a result slot hand their answer back through it; time and both
 * date forms return theirs directly, and usleep gives none.
 */
#pragma once
// System, time and file built-ins.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include <cstdint>

#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

// The same 64-bit type that date_2 and set_mtime take, so a value can pass between them without
// narrowing.
int64_t time();
// The digit in the name is the argument count, which gives the overloads distinct C++ names.
StringStack<256> date_1(const char *);
StringStack<256> date_2(const char *, int64_t);
void clock(Variable &result);
void usleep(int);
void system(Variable &result, const char *, int);
void getenv(Variable &result, const char *);
void chdir(Variable &result, const char *);
void mkdir(Variable &result, const char *, int);
void rmdir(Variable &result, const char *, int);
void remove(Variable &result, const char *);
void rename(Variable &result, const char *, const char *);
void copy(Variable &result, const char *, const char *);
void chmod(Variable &result, const char *, int);
void getmod(Variable &result, const char *);
void is_dir(Variable &result, const char *);
void is_file(Variable &result, const char *);
void set_mtime(Variable &result, const char *, int64_t);
void get_mtime(Variable &result, const char *);
void set_hidden(Variable &result, const char *, int);
void is_hidden(Variable &result, const char *);
void is_absolute(Variable &result, const char *);
void preprocessor(Variable &result, const char *, const char *);

}  // namespace Builtin
}  // namespace Orvanel
