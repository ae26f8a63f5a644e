#pragma once
// Native lists to and from script vector arrays, one element type at a
// time: ints, longs, floats, doubles and texts.
#include "core/String.h"
#include "core/Vector.h"
#include "corelib/CoreSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace ScriptArrays {

inline void store(Variable &slot, int value) { slot.setInt(value); }
inline void store(Variable &slot, long long value) { slot.setLong(value); }
inline void store(Variable &slot, float value) { slot.setFloat(value); }
inline void store(Variable &slot, double value) { slot.setDouble(value); }
inline void store(Variable &slot, const String &value) { slot.setString(value); }

template <class E>
E convert(const Variable &value);
template <>
inline int convert<int>(const Variable &value) {
    return value.getIntSafe();
}
template <>
inline long long convert<long long>(const Variable &value) {
    return value.getLongSafe();
}
template <>
inline float convert<float>(const Variable &value) {
    return value.getFloatSafe();
}
template <>
inline double convert<double>(const Variable &value) {
    return value.getDoubleSafe();
}
template <>
inline String convert<String>(const Variable &value) {
    return String(value.getStringSafe());
}

// The script vector array becomes the values: resized once (elements past
// the end destroyed, new ones int 0), then each element set. A map array
// throws the accessor's message.
template <class E>
void fill(int array, const Vector<E> &values) {
    Vector<Variable> &out = CoreSupport::interpreter()->getArrayVector(array);
    out.resize(values.size());
    for (int i = 0; i < values.size(); i++) store(out[i], values[i]);
}

// Every element converted, in order, before anything is written; the first
// failing conversion throws its getter's message.
template <class E>
Vector<E> collect(int array) {
    const Vector<Variable> &in = CoreSupport::interpreter()->getArrayVector(array);
    Vector<E> values;
    for (const Variable &value : in) values.append(convert<E>(value));
    return values;
}

}  // namespace ScriptArrays
}  // namespace Orvanel
