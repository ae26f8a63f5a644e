#pragma once
// The math value types that cross the boundary by value: for each, the
// Variable getter that lends it out of a script value and the setter that
// stores it into one. Parameters and results use the same table.
#include <type_traits>

#include "core/math/Math.h"
#include "script/values/Variable.h"

namespace Orvanel {

template <class V>
struct ExternValue {
    static constexpr bool KNOWN = false;
};

#define ORVANEL_EXTERN_VALUE(TYPE, TAG, GETTER, SETTER)                            \
    template <>                                                                    \
    struct ExternValue<TYPE> {                                                     \
        static constexpr bool KNOWN = true;                                        \
        static constexpr int TYPE_TAG = Variable::TAG;                             \
        static const TYPE &get(Variable &slot) { return slot.GETTER(); }           \
        static void set(Variable &slot, const TYPE &value) { slot.SETTER(value); } \
    };

ORVANEL_EXTERN_VALUE(Math::vec2, VEC2, getVec2Safe, setVec2)
ORVANEL_EXTERN_VALUE(Math::vec3, VEC3, getVec3Safe, setVec3)
ORVANEL_EXTERN_VALUE(Math::vec4, VEC4, getVec4Safe, setVec4)
ORVANEL_EXTERN_VALUE(Math::dvec2, DVEC2, getDVec2Safe, setDVec2)
ORVANEL_EXTERN_VALUE(Math::dvec3, DVEC3, getDVec3Safe, setDVec3)
ORVANEL_EXTERN_VALUE(Math::dvec4, DVEC4, getDVec4Safe, setDVec4)
ORVANEL_EXTERN_VALUE(Math::ivec2, IVEC2, getIVec2Safe, setIVec2)
ORVANEL_EXTERN_VALUE(Math::ivec3, IVEC3, getIVec3Safe, setIVec3)
ORVANEL_EXTERN_VALUE(Math::ivec4, IVEC4, getIVec4Safe, setIVec4)
ORVANEL_EXTERN_VALUE(Math::mat4, MAT4, getMat4Safe, setMat4)
ORVANEL_EXTERN_VALUE(Math::dmat4, DMAT4, getDMat4Safe, setDMat4)
ORVANEL_EXTERN_VALUE(Math::quat, QUAT, getQuatSafe, setQuat)

#undef ORVANEL_EXTERN_VALUE

template <class V>
concept ExternMathValue = ExternValue<V>::KNOWN;

// Integers that travel as a script int, and those that travel as a long.
template <class P>
concept ExternSmallInteger = std::is_integral_v<P> && !std::is_same_v<P, bool> && sizeof(P) <= 4;
template <class P>
concept ExternWideInteger = std::is_integral_v<P> && sizeof(P) == 8;

template <class>
inline constexpr bool EXTERN_UNSUPPORTED = false;

}  // namespace Orvanel
