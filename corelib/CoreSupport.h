#pragma once
// Small pieces the core-class wrappers share: the Interpreter of the calling
// thread (for script arrays) and a byte buffer that keeps small transfers
// off the heap.
#include <cstddef>
#include <cstdint>
#include <new>

#include "script/binding/ExternArguments.h"
#include "script/runtime/ThrowError.h"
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

// The object a one-value constructor makes: a file name loads (a missing
// file still gives an object, after the load's message); an object of the
// class is copied; anything else, the int 0 included, is refused with
// message (one %s: the value's type name) before anything is allocated. A
// handle of another class or a deleted one throws from the conversion.
template <class C>
C *makeFrom(const Variable &value, const char *message) {
    if (value.getType() == Variable::STRING) return new C(value.getStringSafe());
    if (value.getType() == Variable::EXTERN_CLASS) {
        const C &source = *static_cast<const C *>(
            ExternConvert::objectRef(interpreter(), value, ExternConvert::pointerType<C>()));
        return new C(source);
    }
    throwError(message, value.getTypeName().get());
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
