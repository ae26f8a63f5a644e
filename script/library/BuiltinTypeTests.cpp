// Type tests and bit casts. A test never fails; a bit cast accepts exactly
// one type and converts nothing before it checks it.
#include "script/library/BuiltinTypeTests.h"

#include <cstdint>
#include <cstring>

#include "core/math/Math.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

namespace {

void isType(Variable &result, const Variable &value, Variable::Type type) { result.setInt(value.getType() == type); }

// The argument is the result slot: its type name is taken before the throw
// formats it, and nothing is written.
[[noreturn]] void unknownType(const char *name, const Variable &value) {
    throwError("%s(): unknown type of argument (%s)\n", name, value.getTypeName().get());
}

template <class To, class From>
To bitsOf(From value) {
    static_assert(sizeof(To) == sizeof(From));
    To bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

}  // namespace

void as_int(Variable &result, const Variable &value) {
    if (value.getType() != Variable::FLOAT) unknownType("as_int", value);
    result.setInt(bitsOf<int32_t>(value.getFloatSafe()));
}

void as_float(Variable &result, const Variable &value) {
    if (value.getType() != Variable::INT) unknownType("as_float", value);
    result.setFloat(bitsOf<float>(value.getIntSafe()));
}

void as_long(Variable &result, const Variable &value) {
    if (value.getType() != Variable::DOUBLE) unknownType("as_long", value);
    result.setLong(bitsOf<int64_t>(value.getDoubleSafe()));
}

void as_double(Variable &result, const Variable &value) {
    if (value.getType() != Variable::LONG) unknownType("as_double", value);
    result.setDouble(bitsOf<double>(value.getLongSafe()));
}

// The half-float bits, truncated and without range checks (the image
// formats store halves by the same rules).
void as_short(Variable &result, const Variable &value) {
    if (value.getType() != Variable::FLOAT) unknownType("as_short", value);
    result.setInt(Math::half::fromFloat(value.getFloatSafe()));
}

// Only the low 16 bits of the int count.
void as_half(Variable &result, const Variable &value) {
    if (value.getType() != Variable::INT) unknownType("as_half", value);
    result.setFloat(Math::half::toFloat(static_cast<uint16_t>(value.getIntSafe() & 0xFFFF)));
}

// A null reference: the int 0, or an object value whose object is gone.
// Every other value, the long 0 and the empty string included, is not null.
void is_null(Variable &result, const Variable &value) {
    int null = 0;
    switch (value.getType()) {
        case Variable::INT:
            null = value.getIntSafe() == 0;
            break;
        case Variable::USER_CLASS:
            null = value.getUserClassObject(Interpreter::current()) == nullptr;
            break;
        case Variable::EXTERN_CLASS:
            null = value.getExternClassObject(Interpreter::current()) == nullptr;
            break;
        default:
            break;
    }
    result.setInt(null);
}

void is_int(Variable &result, const Variable &value) { isType(result, value, Variable::INT); }
void is_long(Variable &result, const Variable &value) { isType(result, value, Variable::LONG); }
void is_float(Variable &result, const Variable &value) { isType(result, value, Variable::FLOAT); }
void is_double(Variable &result, const Variable &value) { isType(result, value, Variable::DOUBLE); }
void is_vec2(Variable &result, const Variable &value) { isType(result, value, Variable::VEC2); }
void is_vec3(Variable &result, const Variable &value) { isType(result, value, Variable::VEC3); }
void is_vec4(Variable &result, const Variable &value) { isType(result, value, Variable::VEC4); }
void is_dvec2(Variable &result, const Variable &value) { isType(result, value, Variable::DVEC2); }
void is_dvec3(Variable &result, const Variable &value) { isType(result, value, Variable::DVEC3); }
void is_dvec4(Variable &result, const Variable &value) { isType(result, value, Variable::DVEC4); }
void is_ivec2(Variable &result, const Variable &value) { isType(result, value, Variable::IVEC2); }
void is_ivec3(Variable &result, const Variable &value) { isType(result, value, Variable::IVEC3); }
void is_ivec4(Variable &result, const Variable &value) { isType(result, value, Variable::IVEC4); }
void is_mat4(Variable &result, const Variable &value) { isType(result, value, Variable::MAT4); }
void is_dmat4(Variable &result, const Variable &value) { isType(result, value, Variable::DMAT4); }
void is_quat(Variable &result, const Variable &value) { isType(result, value, Variable::QUAT); }
void is_string(Variable &result, const Variable &value) { isType(result, value, Variable::STRING); }
void is_user_class(Variable &result, const Variable &value) { isType(result, value, Variable::USER_CLASS); }
void is_extern_class(Variable &result, const Variable &value) { isType(result, value, Variable::EXTERN_CLASS); }

}  // namespace Builtin
}  // namespace Orvanel
