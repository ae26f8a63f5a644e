// Script arrays: the packed form of an all-int or all-double vector (4 or 8
// bytes an element instead of a Variable), entered only from an empty vector
// and left by unpacking into the numbers' Variables.
#include <cstring>

#include "core/Memory.h"
#include "script/values/UserArray.h"

namespace Orvanel {

// The Variables are built in place and the numbers given back at once, so
// the conversion holds both forms only while it runs.
void UserArray::unpack() {
    withPacked([this](auto &store) {
        const int n = store.size();
        values.resize(n);
        Variable *out = values.get();
        for (int i = 0; i < n; i++) putNumber(out[i], store[i]);
        store = Vector<NumberOf<decltype(store)>>();
    });
    packed = false;
}

// The buffer the Variables kept is given back.
bool UserArray::beginPacked(int tag) {
    values.trim();
    packed = true;
    kind = static_cast<uint8_t>(tag);
    return true;
}

// New elements are 0, as a default Variable of the packed type reads; they
// are written at once, so their pages are backed in one go.
void UserArray::growPacked(int count) {
    if (count <= 0) return;
    withPacked([count](auto &store) {
        const int size = store.size();
        using Number = NumberOf<decltype(store)>;
        if (count > Vector<Number>::MAX_SIZE - size)
            throw "Vector::resize(): bad vector size\n";
        store.resize(size + count);
        Memory::prefault(store.get() + size, static_cast<uint64_t>(count) * sizeof(Number));
        std::memset(static_cast<void *>(store.get() + size), 0, static_cast<size_t>(count) * sizeof(Number));
    });
}

}  // namespace Orvanel
