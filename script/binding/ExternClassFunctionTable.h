#pragma once
// The parts of a class record's function table that do not depend on the
// native class: appending own and inherited entries, and the lookups by
// name. Every record's template uses these, so the work is compiled once.
#include "core/Vector.h"
#include "script/binding/ExternClassFunctionInfo.h"
#include "script/binding/ExternTypeId.h"

namespace Orvanel {

class ExternClassBase;

using ExternClassFunctionVector = Vector<ExternClassFunctionInfo>;

namespace ExternClassTable {

// Inherited entries carry 16-bit function indices, so a table never grows
// past the largest one.
constexpr int MAX_FUNCTIONS = 0x7FFF;

// Names match when they are the same pointer or both non-null and equal
// byte for byte up to the NUL; letter case counts.
bool sameName(const char *left, const char *right);

// Appends an own entry unless one of that name already takes that many
// arguments (own and inherited entries alike), which prints the duplicate
// message. A table that cannot grow prints a line and drops the entry.
// Answers whether the entry was stored; the caller then owns nothing more,
// else it still owns the adapter.
bool addOwn(ExternClassFunctionVector &functions, const char *name, void *adapter, const ExternTypeId &type,
            int numArgs, const String &defaults);

// Appends a snapshot of every entry of base as an inherited entry with
// base index baseIndex; later registrations on base do not reach it.
void inherit(ExternClassFunctionVector &functions, ExternClassBase &base, int baseIndex);

// The entry of that name taking exactly numArgs arguments; else the first
// of that name with a default-argument text, whatever its count; else
// throws the get_function message naming className.
int find(const ExternClassFunctionVector &functions, const char *name, int numArgs, const char *className);

// 1 when some entry has that name, whatever its count.
int has(const ExternClassFunctionVector &functions, const char *name);

// Held while a record registers what it deferred: one lock for all records,
// taken again by the same thread when a derived record fills its base.
class FillGuard {
public:
    FillGuard();
    ~FillGuard();
    FillGuard(const FillGuard &) = delete;
    FillGuard &operator=(const FillGuard &) = delete;
};

}  // namespace ExternClassTable

}  // namespace Orvanel
