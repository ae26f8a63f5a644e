// Script arrays: the packed form of an all-int vector (4 bytes an element
// instead of a Variable), entered only from an empty vector and left by
// unpacking into int Variables.
#include <cstring>

#include "core/Memory.h"
#include "script/values/UserArray.h"

namespace Orvanel {

// The Variables are built in place and the ints given back at once, so the
// conversion holds both forms only while it runs.
void UserArray::unpack() {
    const int n = ints.size();
    values.resize(n);
    Variable *out = values.get();
    const int32_t *in = ints.get();
    for (int i = 0; i < n; i++) out[i].scalar.i = in[i];
    ints = Vector<int32_t>();
    packed = false;
}

// The buffer the Variables kept is given back.
bool UserArray::beginPacked() {
    values.trim();
    packed = true;
    return true;
}

// New elements are int 0, as a default Variable reads; they are written at
// once, so their pages are backed in one go.
void UserArray::growPacked(int count) {
    if (count <= 0) return;
    const int size = ints.size();
    if (count > Vector<int32_t>::MAX_SIZE - size) throw "Vector::resize(): bad vector size\n";
    ints.resize(size + count);
    Memory::prefault(ints.get() + size, static_cast<uint64_t>(count) * sizeof(int32_t));
    std::memset(ints.get() + size, 0, static_cast<size_t>(count) * sizeof(int32_t));
}

// An int copied onto a value that holds no object keeps the other words,
// which nothing reads under the int tag (as Variable::copyInline leaves
// them); any other value takes the copy of an int Variable.
void UserArray::copyInt(Variable &out, int value) {
    if (out.getType() <= Variable::PALETTE) {
        out.type = Variable::INT;
        out.scalar.i = value;
        return;
    }
    Variable element;
    element.scalar.i = value;
    out.set(element);
}

}  // namespace Orvanel
