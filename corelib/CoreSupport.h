#pragma once
// Small pieces the core-class wrappers share: the Interpreter of the calling
// thread (for script arrays) and a byte buffer that keeps small transfers
// off the heap.
#include <cstddef>
#include <cstdint>
#include <new>

#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace CoreSupport {

// The calling thread's Interpreter; throws when the thread has none.
Interpreter *interpreter();

// Throws "<message>" unless the object answers isOpened (a null object
// never does); message is a fixed text.
template <class T>
void checkOpened(const T *object, const char *message) {
    if (!object || !object->isOpened()) throw message;
}

// A text result as a script string value.
template <class Text>
Variable textOf(const Text &text) {
    Variable value;
    value.setString(text.get());
    return value;
}

// INLINE bytes in place, a heap block of exactly the size above that. A
// block that cannot be had leaves get() null, which callers answer with 0.
template <size_t INLINE>
class ByteBuffer {
public:
    explicit ByteBuffer(size_t size) : bytes(size <= INLINE ? local : new (std::nothrow) uint8_t[size]) {}
    ~ByteBuffer() {
        if (bytes != local) delete[] bytes;
    }
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    uint8_t *get() { return bytes; }

private:
    uint8_t local[INLINE];
    uint8_t *bytes;
};

}  // namespace CoreSupport
}  // namespace Orvanel
