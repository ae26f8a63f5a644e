/*
 * Moves vectors between script values and the plain arrays of four that the component-wise math
 * code works on. The first argument of a built-in is unpacked by its own tag; the component count
 * of that tag then decides how further arguments are read and how the result is stored. Float and
 * int vectors sit in the payload, double vectors in the cell behind the data pointer, so a reader
 * must match the tag's family.
 */
#include "script/library/MathArguments.h"

#include "script/runtime/ThrowError.h"

namespace Orvanel::Builtin::MathArguments {

namespace {

// Reinterprets the cell without looking at the tag, so the caller must know that it holds a double
// vector. A T shorter than the stored vector reads its leading components.
template <class T>
const T &cellOf(const Variable &value) {
    return *reinterpret_cast<const T *>(value.data);
}

}  // namespace

// A failed or converting read goes through the getter on a copy: the copy
// takes the conversion (or throws the getter's own message) in its place.
Math::vec2 vec2Of(const Variable &value) {
    // Any float vector serves, since the sizes share their leading payload components: a vec4 of
    // (1,2,3,4) gives (1,2). The three- and four-component readers take only their exact type
    // directly.
    if (isFloatVector(value.getType())) return value.payload.v2;
    Variable copy(value);
    return copy.getVec2Safe();
}

Math::vec3 vec3Of(const Variable &value) {
    if (value.getType() == Variable::VEC3) return value.payload.v3;
    Variable copy(value);
    return copy.getVec3Safe();
}

Math::vec4 vec4Of(const Variable &value) {
    if (value.getType() == Variable::VEC4) return value.payload.v4;
    Variable copy(value);
    return copy.getVec4Safe();
}

// Widened here rather than by the getter, which can only write into a side
// cell and so fails for a float or int vector that never had one.
Math::dvec2 dvec2Of(const Variable &value) {
    const Variable::Type type = value.getType();
    Math::dvec2 result;
    // A longer vector is cut to its first two components, here and in the float and int cases
    // below.
    if (isDoubleVector(type)) return cellOf<Math::dvec2>(value);
    if (isFloatVector(type)) {
        result.x = value.payload.v2.x;
        result.y = value.payload.v2.y;
        return result;
    }
    if (isIntVector(type)) {
        result.x = value.payload.iv2.x;
        result.y = value.payload.iv2.y;
        return result;
    }
    Variable copy(value);
    return copy.getDVec2Safe();
}

Math::ivec2 ivec2Of(const Variable &value) {
    if (isIntVector(value.getType())) return value.payload.iv2;
    Variable copy(value);
    return copy.getIVec2Safe();
}

void unknownType(const char *name, const Variable &value) {
    throwError("%s(): unknown type of argument (%s)\n", name, value.getTypeName().get());
}

void unknownTypes(const char *name, const Variable &a, const Variable &b) {
    throwError("%s(): unknown type of arguments (%s,%s)\n", name, a.getTypeName().get(), b.getTypeName().get());
}

// The 0 for other types makes the component readers below fill all four places with zeros.
int componentCount(Variable::Type type) {
    switch (type) {
        case Variable::VEC2:
        case Variable::DVEC2:
        case Variable::IVEC2: return 2;
        case Variable::VEC3:
        case Variable::DVEC3:
        case Variable::IVEC3: return 3;
        case Variable::VEC4:
        case Variable::DVEC4:
        case Variable::IVEC4: return 4;
        default: return 0;
    }
}

bool isFloatVector(Variable::Type type) {
    return type == Variable::VEC2 || type == Variable::VEC3 || type == Variable::VEC4;
}
bool isDoubleVector(Variable::Type type) {
    return type == Variable::DVEC2 || type == Variable::DVEC3 || type == Variable::DVEC4;
}
bool isIntVector(Variable::Type type) {
    return type == Variable::IVEC2 || type == Variable::IVEC3 || type == Variable::IVEC4;
}

// Reads through the widest member whatever the size: a vec2 of (3,4) gives {3,4,0,0}. The count
// does not tell families apart, as an ivec2 also has 2, so the caller must have checked the tag or
// int bits would be read as floats.
void floatComponents(const Variable &value, float out[4]) {
    const int n = componentCount(value.getType());
    for (int i = 0; i < 4; i++) out[i] = i < n ? value.payload.v4.v[i] : 0.0f;
}

void doubleComponents(const Variable &value, double out[4]) {
    const int n = componentCount(value.getType());
    const Math::dvec4 &cell = cellOf<Math::dvec4>(value);
    // The test on n comes before the read, so nothing past the stored vector's own components is
    // touched.
    for (int i = 0; i < 4; i++) out[i] = i < n ? cell.v[i] : 0.0;
}

void intComponents(const Variable &value, int out[4]) {
    const int n = componentCount(value.getType());
    for (int i = 0; i < 4; i++) out[i] = i < n ? value.payload.iv4.v[i] : 0;
}

// Any count other than 2 or 3 is taken as 4, so a scalar's count of 0 must be handled before the
// call. The same holds for the double and int forms.
void storeFloats(Variable &result, int count, const float c[4]) {
    if (count == 2) {
        Math::vec2 v;
        v.x = c[0], v.y = c[1];
        result.setVec2(v);
    } else if (count == 3) {
        Math::vec3 v;
        v.x = c[0], v.y = c[1], v.z = c[2];
        result.setVec3(v);
    } else {
        Math::vec4 v;
        v.x = c[0], v.y = c[1], v.z = c[2], v.w = c[3];
        result.setVec4(v);
    }
}

void storeDoubles(Variable &result, int count, const double c[4]) {
    if (count == 2) {
        Math::dvec2 v;
        v.x = c[0], v.y = c[1];
        result.setDVec2(v);
    } else if (count == 3) {
        Math::dvec3 v;
        v.x = c[0], v.y = c[1], v.z = c[2];
        result.setDVec3(v);
    } else {
        Math::dvec4 v;
        v.x = c[0], v.y = c[1], v.z = c[2], v.w = c[3];
        result.setDVec4(v);
    }
}

void storeInts(Variable &result, int count, const int c[4]) {
    if (count == 2) {
        Math::ivec2 v;
        v.x = c[0], v.y = c[1];
        result.setIVec2(v);
    } else if (count == 3) {
        Math::ivec3 v;
        v.x = c[0], v.y = c[1], v.z = c[2];
        result.setIVec3(v);
    } else {
        Math::ivec4 v;
        v.x = c[0], v.y = c[1], v.z = c[2], v.w = c[3];
        result.setIVec4(v);
    }
}

// The count comes from the first argument, not from value: with a vec2 first and a vec4 second,
// only x and y of the second are used. Places past count stay 0.
void floatPartner(const Variable &value, int count, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (count == 2) {
        const Math::vec2 v = vec2Of(value);
        out[0] = v.x, out[1] = v.y;
    } else if (count == 3) {
        const Math::vec3 v = vec3Of(value);
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
    } else {
        const Math::vec4 v = vec4Of(value);
        for (int i = 0; i < 4; i++) out[i] = v.v[i];
    }
}

// Two components go through dvec2Of and so get its widening from float and int vectors; larger
// counts depend on the getter alone.
void doublePartner(const Variable &value, int count, double out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0.0;
    if (count == 2) {
        const Math::dvec2 v = dvec2Of(value);
        out[0] = v.x, out[1] = v.y;
    } else if (count == 3) {
        const Math::dvec3 &v = value.getDVec3Safe();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
    } else {
        const Math::dvec4 &v = value.getDVec4Safe();
        for (int i = 0; i < 4; i++) out[i] = v.v[i];
    }
}

void intPartner(const Variable &value, int count, int out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (count == 2) {
        const Math::ivec2 v = ivec2Of(value);
        out[0] = v.x, out[1] = v.y;
    } else if (count == 3) {
        const Math::ivec3 &v = value.getIVec3Safe();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
    } else {
        const Math::ivec4 &v = value.getIVec4Safe();
        for (int i = 0; i < 4; i++) out[i] = v.v[i];
    }
}

}  // namespace Orvanel::Builtin::MathArguments
