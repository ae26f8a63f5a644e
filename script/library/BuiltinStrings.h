/*
 * Text functions for scripts that search, compare, cut and convert strings. strsplit,
 * unicodeToUtf8 and utf8ToUnicode take an array id and reach that array through the calling
 * thread's Interpreter, so they throw on a thread without one.
 */
#pragma once
// String, path and UTF-8 built-ins.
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

// The array loses its old elements, and the result is the number of parts.
void strsplit(Variable &result, const char *, const char *, int);
void strlen(Variable &result, const String &);
void strchr(Variable &result, const String &, char, int);
void strrchr(Variable &result, const String &, char, int);
void strstr(Variable &result, const String &, const char *, int);
void strrstr(Variable &result, const String &, const char *, int);
void strcmp(Variable &result, const char *, const char *);
void strncmp(Variable &result, const char *, const char *, int);
void memory(Variable &result, uint64_t);
void lower(Variable &result, const String &);
void upper(Variable &result, const String &);
void trim(Variable &result, const char *, const char *);
void replace(Variable &result, const char *, const char *, const char *, int);
// A count of -1 takes the rest: start 2 of "hello" gives "llo".
void substr(Variable &result, const Variable &, int, int);
void addslashes(Variable &result, const char *);
void stripslashes(Variable &result, const char *);
void dirname(Variable &result, const char *);
void basename(Variable &result, const char *);
StringStack<256> currdir();
void pathname(Variable &result, const char *);
void extension_1(Variable &result, const char *);
void absname(Variable &result, const char *, const char *);
void relname(Variable &result, const char *, const char *);
void extension_2(Variable &result, const char *, const char *);
void unicodeToUtf8(Variable &result, int);
// The result is the bytes read, not the code points: "é" fills the array with 233, 0 and gives 2.
void utf8ToUnicode(Variable &result, const char *, int);
void utf8strlen(Variable &result, const char *);
void utf8substr(Variable &result, const char *, int, int);
// The order of alternatives matters: "ab|x" matches "abc" by prefix, while "x|ab" does not.
void match(Variable &result, const char *, const char *);
void crc32(Variable &result, const String &);

}  // namespace Builtin
}  // namespace Orvanel
