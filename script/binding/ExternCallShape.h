#pragma once
// What the compiler must know of a native callable beyond its argument
// count: which parameters are written back into what the script named
// (values into a variable, an element or a member; int lists into a script
// array), which of them take the int 0 as "not wanted", and whether the
// result is a list that becomes a script array. Most callables have none of
// these; their shape is empty and their calls compile as plain values.
#include <cstdint>

namespace Orvanel {

struct ExternCallShape {
    // Bit i stands for parameter i (0 = the first script argument). A
    // parameter is never both a value and a list.
    uint32_t values = 0;    // written back as one value of the parameter's type
    uint32_t lists = 0;     // an int list read from and written back into a script array
    uint32_t nullable = 0;  // the int 0 passes null ("not wanted")
    bool listResult = false;

    bool empty() const { return !values && !lists && !listResult; }
    bool isValue(int index) const { return index < 32 && (values >> index & 1u); }
    bool isList(int index) const { return index < 32 && (lists >> index & 1u); }
    bool isNullable(int index) const { return index < 32 && (nullable >> index & 1u); }
};

}  // namespace Orvanel
