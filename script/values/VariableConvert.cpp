// Conversion getters. The scalar getters return a converted copy. The vector
// getters that convert write the result into this value's own storage (the
// payload, or the cell for dvec2) and return it: the tag stays as it was, so
// the value then carries its old tag over the new bits. A value of exactly
// the requested type is never changed, and a failure changes nothing.
#include <cfloat>
#include <cstdint>
#include <limits>

#include "core/math/Truncate.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

[[noreturn]] void cannotConvert(const char *getter, int type, const char *target) {
    throwError("Variable::%s(): can't convert %s to %s\n", getter, Variable::typeNameOf(type), target);
}

template <class T>
T &cell(Variable::Data *data) {
    return *reinterpret_cast<T *>(data);
}

using Math::truncateToInt;
using Math::truncateToLong;

// Nearest float; beyond the float range an infinity, explicitly, since a
// plain cast of such a double is undefined.
float roundToFloat(double value) {
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool isFloatVectorType(int type) {
    return type == Variable::VEC2 || type == Variable::VEC3 || type == Variable::VEC4;
}
bool isDoubleVectorType(int type) {
    return type == Variable::DVEC2 || type == Variable::DVEC3 || type == Variable::DVEC4;
}
bool isIntVectorType(int type) {
    return type == Variable::IVEC2 || type == Variable::IVEC3 || type == Variable::IVEC4;
}

}  // namespace

int Variable::getIntSafe() const {
    switch (type) {
        case INT: return scalar.i;
        case LONG: return static_cast<int>(static_cast<uint32_t>(payload.l));
        case FLOAT: return truncateToInt(scalar.f);
        case DOUBLE: return truncateToInt(payload.d);
        case STRING: return string->size();
        default: cannotConvert("getIntSafe", type, "int");
    }
}

int64_t Variable::getLongSafe() const {
    switch (type) {
        case LONG: return payload.l;
        case INT: return scalar.i;
        case FLOAT: return truncateToLong(scalar.f);
        case DOUBLE: return truncateToLong(payload.d);
        case STRING: return string->size();
        default: cannotConvert("getLongSafe", type, "long");
    }
}

float Variable::getFloatSafe() const {
    switch (type) {
        case FLOAT: return scalar.f;
        case INT: return static_cast<float>(scalar.i);
        case LONG: return static_cast<float>(payload.l);
        case DOUBLE: return roundToFloat(payload.d);
        default: cannotConvert("getFloatSafe", type, "float");
    }
}

double Variable::getDoubleSafe() const {
    switch (type) {
        case DOUBLE: return payload.d;
        case INT: return scalar.i;
        case LONG: return static_cast<double>(payload.l);
        case FLOAT: return scalar.f;
        default: cannotConvert("getDoubleSafe", type, "double");
    }
}

// vec3 and vec4 already hold x and y in the first two words.
const Math::vec2 &Variable::getVec2Safe() {
    if (isFloatVectorType(type)) return payload.v2;
    if (isDoubleVectorType(type)) {
        const Math::dvec2 &source = cell<Math::dvec2>(data);
        float x = roundToFloat(source.x);
        float y = roundToFloat(source.y);
        payload.v2.x = x;
        payload.v2.y = y;
        return payload.v2;
    }
    if (isIntVectorType(type)) {
        float x = static_cast<float>(payload.iv2.x);
        float y = static_cast<float>(payload.iv2.y);
        payload.v2.x = x;
        payload.v2.y = y;
        return payload.v2;
    }
    cannotConvert("getVec2Safe", type, "vec2");
}

// From dvec3 all four words are written, the fourth 0.0.
const Math::vec3 &Variable::getVec3Safe() {
    if (type == VEC3) return payload.v3;
    if (type == DVEC3) {
        const Math::dvec3 &source = cell<Math::dvec3>(data);
        Math::vec3 result;
        for (int i = 0; i < 3; i++) result.v[i] = roundToFloat(source.v[i]);
        result.w = 0.0f;
        payload.v3 = result;
        return payload.v3;
    }
    cannotConvert("getVec3Safe", type, "vec3");
}

const Math::vec4 &Variable::getVec4Safe() {
    if (type == VEC4) return payload.v4;
    if (type == DVEC4) {
        const Math::dvec4 &source = cell<Math::dvec4>(data);
        Math::vec4 result;
        for (int i = 0; i < 4; i++) result.v[i] = roundToFloat(source.v[i]);
        payload.v4 = result;
        return payload.v4;
    }
    cannotConvert("getVec4Safe", type, "vec4");
}

// Only a value with a cell can be read as a dvec2, whatever its tag: the
// result lives in the cell.
const Math::dvec2 &Variable::getDVec2Safe() {
    if (data) {
        Math::dvec2 &target = cell<Math::dvec2>(data);
        if (isDoubleVectorType(type)) return target;
        if (isFloatVectorType(type)) {
            double x = payload.v2.x;
            double y = payload.v2.y;
            target.x = x;
            target.y = y;
            return target;
        }
        if (isIntVectorType(type)) {
            double x = payload.iv2.x;
            double y = payload.iv2.y;
            target.x = x;
            target.y = y;
            return target;
        }
    }
    cannotConvert("getDVec2Safe", type, "dvec2");
}

const Math::dvec3 &Variable::getDVec3Safe() const {
    if (type == DVEC3) return cell<Math::dvec3>(data);
    cannotConvert("getDVec3Safe", type, "dvec3");
}

const Math::dvec4 &Variable::getDVec4Safe() const {
    if (type == DVEC4) return cell<Math::dvec4>(data);
    cannotConvert("getDVec4Safe", type, "dvec4");
}

const Math::ivec2 &Variable::getIVec2Safe() {
    if (isIntVectorType(type)) return payload.iv2;
    if (isFloatVectorType(type)) {
        int x = truncateToInt(payload.v2.x);
        int y = truncateToInt(payload.v2.y);
        payload.iv2.x = x;
        payload.iv2.y = y;
        return payload.iv2;
    }
    if (isDoubleVectorType(type)) {
        const Math::dvec2 &source = cell<Math::dvec2>(data);
        int x = truncateToInt(source.x);
        int y = truncateToInt(source.y);
        payload.iv2.x = x;
        payload.iv2.y = y;
        return payload.iv2;
    }
    cannotConvert("getIVec2Safe", type, "ivec2");
}

const Math::ivec3 &Variable::getIVec3Safe() const {
    if (type == IVEC3) return payload.iv3;
    cannotConvert("getIVec3Safe", type, "ivec3");
}

const Math::ivec4 &Variable::getIVec4Safe() const {
    if (type == IVEC4) return payload.iv4;
    cannotConvert("getIVec4Safe", type, "ivec4");
}

const Math::quat &Variable::getQuatSafe() const {
    if (type == QUAT) return payload.q;
    cannotConvert("getQuatSafe", type, "quat");
}

const Math::mat4 &Variable::getMat4Safe() const {
    if (type == MAT4) return cell<Math::mat4>(data);
    cannotConvert("getMat4Safe", type, "mat4");
}

const Math::dmat4 &Variable::getDMat4Safe() const {
    if (type == DMAT4) return cell<Math::dmat4>(data);
    cannotConvert("getDMat4Safe", type, "dmat4");
}

const OGUID &Variable::getGUIDSafe() const {
    if (type == GUID) return cell<OGUID>(data);
    cannotConvert("getGUIDSafe", type, "guid");
}

const Palette &Variable::getPaletteSafe() const {
    if (type == PALETTE) return cell<Palette>(data);
    cannotConvert("getPaletteSafe", type, "palette");
}

// The int 0 stands for no text.
const char *Variable::getStringSafe() const {
    if (type == STRING || type == ERROR_STRING) return string->terminated();
    if (type == INT && scalar.i == 0) return nullptr;
    cannotConvert("getStringSafe", type, "string");
}

}  // namespace Orvanel
