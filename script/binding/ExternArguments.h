#pragma once
// Conversion of popped script values to native parameters. Each parameter
// type has a holder that converts its slot when it is built and lends the
// native value while it lives; holders keep temporaries (the copy of a text
// for a const String & parameter) alive until the call returns or throws.
//
// ExternArgumentPack pops and converts the parameters strictly in order:
// parameter 1 is popped and fully converted, null check included, before
// parameter 2 is popped, so a failure at parameter k leaves the top k lower
// and calls nothing. The order comes from a braced list, never from the
// evaluation order of function arguments, which is unspecified.
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/OGUID.h"
#include "core/String.h"
#include "script/binding/ExternOutArguments.h"
#include "script/binding/ExternTypeId.h"
#include "script/binding/ExternValues.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace ExternConvert {

// The text a null object reference throws, as the text itself (like every
// message of the getters).
extern const char *const OBJECT_IS_NULL;

// The bool rule: an int or a float tests its raw 32-bit field (so a float
// -0.0 or 0.5 is true), a long or a double its value; anything else is
// getIntSafe() != 0 (a string is true when not empty, other types throw).
bool toBool(const Variable &slot);
// The object named by a script value for a pointer identity: null for the
// int 0 or a dead object, the conversion message for anything else.
void *object(Interpreter *interpreter, const Variable &slot, const ExternTypeId &pointerType);
// The same for a reference parameter: null throws the fixed
// "Variable::getExternClassObjectRef(): object is NULL\n" text.
void *objectRef(Interpreter *interpreter, const Variable &slot, const ExternTypeId &pointerType);
// A palette value's palette, a Palette object, else the shared default.
const Palette &palette(Interpreter *interpreter, Variable &slot);
// A guid value's identifier, an OGUID object, else the shared empty one.
const OGUID &guid(Interpreter *interpreter, Variable &slot);
// The shared all-zero palette; never written.
const Palette &defaultPalette();

// The identity under which a pointer or reference parameter asks for its
// object: always that of the non-const X *.
template <class X>
ExternTypeId pointerType() {
    return ExternTypeId::get<std::remove_cv_t<X> *>();
}

}  // namespace ExternConvert

// Parameter types without a conversion fail to compile here.
template <class P>
struct ExternArgument {
    static_assert(EXTERN_UNSUPPORTED<P>, "no conversion from a script value to this parameter type");
};

// int, unsigned int, char and short types: getIntSafe, cut to the width.
// Counts and positions arrive as ints almost always: those are read without
// the call that converts the other types.
template <ExternSmallInteger P>
struct ExternArgument<P> {
    ExternArgument(Interpreter *, Variable &slot)
        : value(static_cast<P>(slot.type == Variable::INT ? slot.scalar.i : slot.getIntSafe())) {}
    P get() const { return value; }
    P value;
};

// 64-bit integers: getLongSafe; an unsigned one takes the same bits.
template <ExternWideInteger P>
struct ExternArgument<P> {
    ExternArgument(Interpreter *, Variable &slot) : value(static_cast<P>(slot.getLongSafe())) {}
    P get() const { return value; }
    P value;
};

// An enumeration takes the int value.
template <class P>
requires std::is_enum_v<P>
struct ExternArgument<P> {
    ExternArgument(Interpreter *, Variable &slot) : value(static_cast<P>(slot.getIntSafe())) {}
    P get() const { return value; }
    P value;
};

template <>
struct ExternArgument<bool> {
    ExternArgument(Interpreter *, Variable &slot) : value(ExternConvert::toBool(slot)) {}
    bool get() const { return value; }
    bool value;
};

template <>
struct ExternArgument<float> {
    ExternArgument(Interpreter *, Variable &slot) : value(slot.getFloatSafe()) {}
    float get() const { return value; }
    float value;
};

template <>
struct ExternArgument<double> {
    ExternArgument(Interpreter *, Variable &slot) : value(slot.getDoubleSafe()) {}
    double get() const { return value; }
    double value;
};

// Vectors, matrices and quaternions are read in place (a converted one is
// written into the slot's own storage by the getter).
template <ExternMathValue V>
struct ExternArgument<const V &> {
    ExternArgument(Interpreter *, Variable &slot) : value(ExternValue<V>::get(slot)) {}
    const V &get() const { return value; }
    const V &value;
};
template <ExternMathValue V>
struct ExternArgument<V> : ExternArgument<const V &> {
    using ExternArgument<const V &>::ExternArgument;
};

// The characters of the slot's string, null for the int 0.
template <>
struct ExternArgument<const char *> {
    ExternArgument(Interpreter *, Variable &slot) : value(slot.getStringSafe()) {}
    const char *get() const { return value; }
    const char *value;
};

// Never aliases the result slot, which the result may be written into while
// the argument is still read: a text without a NUL is held as a counted
// share of the slot's own (a long one is not copied, so asking the length
// of a long text costs nothing); any other is copied up to its first NUL.
// The share lives here, not in a value of its own, so that a call costs no
// pooled string object. A shared text ends at its size, with no NUL after it
// when the slot's text is a prefix that others appended to: asking it as C
// text would copy all of it at every call. The copy's buffer is built only
// for a copy, so the common call builds and destroys one text object.
template <>
struct ExternArgument<const String &> {
    ExternArgument(Interpreter *, Variable &slot) {
        if (slot.type == Variable::STRING && slot.string->withoutNul()) {
            held.share(*slot.string);
            return;
        }
        const char *chars = slot.getStringSafe();
        value = &text.emplace(chars ? chars : "");
    }
    const String &get() const { return *value; }
    VariableText held;
    std::optional<StringStack<256>> text;
    const String *value = &held;
};

// The popped slot itself, unconverted.
template <>
struct ExternArgument<const Variable &> {
    ExternArgument(Interpreter *, Variable &slot) : value(slot) {}
    const Variable &get() const { return value; }
    const Variable &value;
};

template <>
struct ExternArgument<const Palette &> {
    ExternArgument(Interpreter *interpreter, Variable &slot) : value(ExternConvert::palette(interpreter, slot)) {}
    const Palette &get() const { return value; }
    const Palette &value;
};

template <>
struct ExternArgument<const OGUID &> {
    ExternArgument(Interpreter *interpreter, Variable &slot) : value(ExternConvert::guid(interpreter, slot)) {}
    const OGUID &get() const { return value; }
    const OGUID &value;
};

// Objects by pointer: null passes on.
template <class X>
struct ExternArgument<X *> {
    ExternArgument(Interpreter *interpreter, Variable &slot)
        : value(static_cast<X *>(ExternConvert::object(interpreter, slot, ExternConvert::pointerType<X>()))) {}
    X *get() const { return value; }
    X *value;
};

// Objects by reference: null throws before the next parameter is popped.
template <class X>
struct ExternArgument<X &> {
    ExternArgument(Interpreter *interpreter, Variable &slot)
        : value(*static_cast<X *>(ExternConvert::objectRef(interpreter, slot, ExternConvert::pointerType<X>()))) {}
    X &get() const { return value; }
    X &value;
};

namespace ExternDetail {

template <std::size_t I, class P>
struct ArgumentLeaf {
    ExternArgument<P> holder;
};

template <class Indices, class... P>
struct ArgumentPack;

// An aggregate of one holder per parameter, built from a braced list so
// that the pops run in parameter order; a holder is built in place and
// never copied.
template <std::size_t... I, class... P>
struct ArgumentPack<std::index_sequence<I...>, P...> : ArgumentLeaf<I, P>... {
    template <class Fn, class... Front>
    decltype(auto) call(Fn function, Front &&...front) {
        return function(std::forward<Front>(front)..., static_cast<ArgumentLeaf<I, P> &>(*this).holder.get()...);
    }
    // After the callable returned: the holders of written-back parameters
    // store their temporaries; the others have nothing to do.
    void finish([[maybe_unused]] Interpreter *interpreter) {
        (finishOne(static_cast<ArgumentLeaf<I, P> &>(*this).holder, interpreter), ...);
    }

private:
    template <class H>
    static void finishOne([[maybe_unused]] H &holder, [[maybe_unused]] Interpreter *interpreter) {
        if constexpr (requires { holder.finish(interpreter); }) holder.finish(interpreter);
    }
};

}  // namespace ExternDetail

template <class... P>
using ExternArgumentPack = ExternDetail::ArgumentPack<std::index_sequence_for<P...>, P...>;

// Pops and converts the parameters P... from the stack, argument 1 from the
// top. Use as: auto args = popExternArguments<P...>(interpreter, stack);
template <class... P>
ExternArgumentPack<P...> popExternArguments([[maybe_unused]] Interpreter *interpreter,
                                            [[maybe_unused]] VariableStack &stack) {
    return ExternArgumentPack<P...>{{ExternArgument<P>(interpreter, stack.pop())}...};
}

}  // namespace Orvanel
