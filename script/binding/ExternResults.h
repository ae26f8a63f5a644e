#pragma once
// Conversion of a native result to the one script value that a call leaves
// on the stack. ExternResult<R> takes R exactly as declared and stores the
// value into the result slot with the Variable setters.
#include <cstdint>
#include <type_traits>

#include "core/BaseObject.h"
#include "core/String.h"
#include "script/binding/ExternArguments.h"
#include "script/binding/ExternTypeId.h"
#include "script/binding/ExternValues.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace ExternConvert {

// A native object as the result: a handle to that very object, which the
// class record neither owns nor manages (append 0, manage 0).
void storeObject(Interpreter *interpreter, Variable &slot, const ExternTypeId &pointerType, const void *object);
// A part that an owner keeps inside itself, watched through the owner's
// sub-object holder (core/SubObjectHolder.h). A null part gives a null
// reference of the class.
void storeSubObject(Interpreter *interpreter, Variable &slot, const ExternTypeId &pointerType, void *object,
                    OrvanelWeakHolder *holder);

// A new object that the script owns from now on: the record keeps it with
// the objects scripts construct (append) and deletes it with its last
// reference (manage). A null object gives a null reference of the class.
void storeNewObject(Interpreter *interpreter, Variable &slot, const ExternTypeId &pointerType, void *object);

}  // namespace ExternConvert

// The result form of a row that makes an object for the script (a clone).
// Scripts see it as a handle of X's class, as they see an X * result.
template <class X>
struct ExternNewObject {
    X *object;
};

// The result form of a row that hands out a part of its object (a mesh's
// volume): the part and the owner's current sub-object holder. Scripts see
// it as a handle of X's class; once the owner renews the holder the handle
// reads as deleted.
template <class X>
struct ExternSubObject {
    X *object;
    OrvanelWeakHolder *holder;
};

// The identity under which the compiler learns a result's class: a part is
// a pointer to X.
template <class R>
struct ExternResultIdentity {
    using Type = R;
};
template <class X>
struct ExternResultIdentity<ExternSubObject<X>> {
    using Type = X *;
};
template <class X>
struct ExternResultIdentity<ExternNewObject<X>> {
    using Type = X *;
};
template <class R>
using ExternResultType = typename ExternResultIdentity<R>::Type;

template <class R>
struct ExternResult {
    static_assert(EXTERN_UNSUPPORTED<R>, "no conversion from this result type to a script value");
};

// char and short sign-extend, their unsigned forms zero-extend; an unsigned
// int keeps its 32 bits.
template <ExternSmallInteger R>
struct ExternResult<R> {
    static void store(Interpreter *, Variable &slot, R value) {
        if constexpr (std::is_same_v<R, char>)
            slot.setInt(static_cast<signed char>(value));
        else
            slot.setInt(static_cast<int>(value));
    }
};

template <ExternWideInteger R>
struct ExternResult<R> {
    static void store(Interpreter *, Variable &slot, R value) { slot.setLong(static_cast<int64_t>(value)); }
};

template <class R>
requires std::is_enum_v<R>
struct ExternResult<R> {
    static void store(Interpreter *, Variable &slot, R value) { slot.setInt(static_cast<int>(value)); }
};

template <>
struct ExternResult<bool> {
    static void store(Interpreter *, Variable &slot, bool value) { slot.setInt(value ? 1 : 0); }
};

template <>
struct ExternResult<float> {
    static void store(Interpreter *, Variable &slot, float value) { slot.setFloat(value); }
};

template <>
struct ExternResult<double> {
    static void store(Interpreter *, Variable &slot, double value) { slot.setDouble(value); }
};

template <ExternMathValue V>
struct ExternResult<V> {
    static void store(Interpreter *, Variable &slot, const V &value) { ExternValue<V>::set(slot, value); }
};
template <ExternMathValue V>
struct ExternResult<const V &> : ExternResult<V> {};

template <>
struct ExternResult<Palette> {
    static void store(Interpreter *, Variable &slot, const Palette &value) { slot.setPalette(value); }
};

// A null text stores the empty string.
template <>
struct ExternResult<const char *> {
    static void store(Interpreter *, Variable &slot, const char *value) { slot.setString(value); }
};

template <class S>
requires std::is_base_of_v<String, S>
struct ExternResult<S> {
    static void store(Interpreter *, Variable &slot, const String &value) { slot.setString(value); }
};
template <>
struct ExternResult<const String &> : ExternResult<String> {};

// A counted copy; a result that already is the slot stays as it is.
template <>
struct ExternResult<Variable> {
    static void store(Interpreter *, Variable &slot, const Variable &value) {
        if (&value != &slot) slot.set(value);
    }
};
template <>
struct ExternResult<const Variable &> : ExternResult<Variable> {};

template <class X>
struct ExternResult<X *> {
    static void store(Interpreter *interpreter, Variable &slot, X *value) {
        ExternConvert::storeObject(interpreter, slot, ExternConvert::pointerType<X>(), value);
    }
};

template <class X>
struct ExternResult<ExternSubObject<X>> {
    static void store(Interpreter *interpreter, Variable &slot, const ExternSubObject<X> &value) {
        ExternConvert::storeSubObject(interpreter, slot, ExternConvert::pointerType<X>(), value.object, value.holder);
    }
};

template <class X>
struct ExternResult<ExternNewObject<X>> {
    static void store(Interpreter *interpreter, Variable &slot, const ExternNewObject<X> &value) {
        ExternConvert::storeNewObject(interpreter, slot, ExternConvert::pointerType<X>(), value.object);
    }
};

template <class X>
struct ExternResult<X &> {
    static void store(Interpreter *interpreter, Variable &slot, X &value) {
        ExternConvert::storeObject(interpreter, slot, ExternConvert::pointerType<X>(), &value);
    }
};

}  // namespace Orvanel
