#pragma once
// Identity of one exact native type: a number unique within the process and
// the type's printable name for messages. Equal when the numbers are equal.
//
// T, T *, T &, const T * and const T & are five identities. Numbers are given
// 0, 1, 2, ... in the order in which types are first asked for, and nothing
// outside the process ever sees them.
#include <typeinfo>

namespace Orvanel {

struct ExternTypeId {
    int id;
    // The printable name as given, when no demangling is needed.
    const char *givenName;
    // Answers the demangled name of a native type (get_name<X>), or null: the
    // registration of the library at every start asks for hundreds of types
    // and reads none of their names unless a message needs one.
    const char *(*demangledName)() = nullptr;
    const char *name() const { return demangledName ? demangledName() : givenName; }

    bool operator==(const ExternTypeId &other) const { return id == other.id; }
    bool operator!=(const ExternTypeId &other) const { return id != other.id; }
    // Identities order by their numbers.
    bool operator<(const ExternTypeId &other) const { return id < other.id; }

    // The number of X, taken from the shared counter on the first request.
    // The guarded static makes a concurrent first request wait and see the
    // same number; later requests are a flag check and a load.
    template <class X>
    static int get_id() {
        static const int value = take_next_id();
        return value;
    }
    // The name of X: the language's type name, demangled once and kept for
    // the process, so every call answers the same pointer. References and
    // top-level const are not part of it: X & and const X & name X.
    template <class X>
    static const char *get_name() {
        static const char *const value = demangle(typeid(X).name());
        return value;
    }
    // Both halves of X, the number asked for first.
    template <class X>
    static ExternTypeId get() {
        const int number = get_id<X>();
        return ExternTypeId{number, nullptr, &get_name<X>};
    }

    // The next free number; safe when several threads ask at once.
    static int take_next_id();
    // A readable form of a type name; the raw name when it cannot be made.
    // The text is never freed.
    static const char *demangle(const char *raw);
};

}  // namespace Orvanel
