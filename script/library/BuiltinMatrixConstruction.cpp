// The mat4, dmat4 and quat constructors. The first argument's type picks the
// form; every argument is read into locals before the result is written,
// since the result is the stack slot of the last argument.
#include "script/library/BuiltinMatrixConstruction.h"

#include <cmath>

#include "core/math/MatrixFormulas.h"
#include "script/library/MathArguments.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

using namespace MatrixFormulas;
using MathArguments::vec3Of;
using MathArguments::vec4Of;

namespace {

// Being noreturn, it lets the switch cases below end without a break, and a matrix or quaternion
// that was only partly filled never reaches the result. The name serves both as the built-in's
// name and as the target type in the message.
[[noreturn]] void cannotConvert(const char *name, const Variable &value) {
    throwError("%s(): can't convert %s to %s\n", name, value.getTypeName().get(), name);
}

// The text's sixteen numbers, column by column; false unless all sixteen
// were read (text after them is ignored).
bool scanMat4(const char *text, Math::mat4 &m) {
    // Elements lie column by column, so e[4] is the top of column 1 and e[12] to e[14] are the
    // translation.
    float *e = m.m;
    return String::sscanf(text, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &e[0], &e[1], &e[2], &e[3],
                          &e[4], &e[5], &e[6], &e[7], &e[8], &e[9], &e[10], &e[11], &e[12], &e[13], &e[14],
                          &e[15]) == 16;
}

// The same sixteen numbers for a dmat4: rows 0 to 2 of each column as
// doubles, the fourth number of each column read and dropped.
bool scanDMat4(const char *text, Math::dmat4 &m) {
    // Three doubles are stored per column, so the index skips the dropped numbers: for the text "1
    // 2 3 4 5 ..." e[0] to e[2] get 1, 2, 3, the 4 is dropped and e[3] gets 5.
    double *e = m.m;
    float dropped[4];
    return String::sscanf(text, "%lf %lf %lf %f %lf %lf %lf %f %lf %lf %lf %f %lf %lf %lf %f", &e[0], &e[1],
                          &e[2], &dropped[0], &e[3], &e[4], &e[5], &dropped[1], &e[6], &e[7], &e[8],
                          &dropped[2], &e[9], &e[10], &e[11], &dropped[3]) == 16;
}

Math::mat4 filled(float value) {
    Math::mat4 m;
    // Every element gets the value, not just the diagonal: mat4(1) is sixteen ones, not the
    // identity.
    for (float &e : m.m) e = value;
    return m;
}

// Only rows 0 to 2 are copied, since a dmat4 has no fourth row; row 3 keeps whatever a
// default-constructed mat4 holds.
Math::mat4 fromDMat4(const Math::dmat4 &d) {
    Math::mat4 m;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) m(r, c) = toFloat(d(r, c));
    return m;
}

// An axis of a vec3 or a dvec3 (rounded to float); false for other types.
bool axisOf(const Variable &value, Math::vec3 &axis) {
    // On false the axis is left untouched, so callers must not use it before testing the return
    // value.
    if (value.getType() != Variable::VEC3 && value.getType() != Variable::DVEC3) return false;
    axis = vec3Of(value);
    return true;
}

}  // namespace

// The result may be the same slot as v, so each case builds m completely and the single write
// comes after the switch.
void mat4_1(Variable &result, const Variable &v) {
    Math::mat4 m;
    switch (v.getType()) {
        case Variable::INT:
        case Variable::LONG:
        case Variable::FLOAT:
        case Variable::DOUBLE: m = filled(v.getFloatSafe()); break;
        case Variable::VEC3:
        case Variable::DVEC3: {
            const Math::vec3 t = vec3Of(v);
            m = translation(t.x, t.y, t.z);
            break;
        }
        case Variable::MAT4: m = v.getMat4Safe(); break;
        case Variable::DMAT4: m = fromDMat4(v.getDMat4Safe()); break;
        case Variable::QUAT: m = quatMatrix(v.getQuatSafe()); break;
        case Variable::STRING:
            // The break leaves the switch on success. A short text, say fifteen numbers, has
            // already overwritten part of m, but the throw on the next line discards it.
            if (scanMat4(v.getStringSafe(), m)) break;
            cannotConvert("mat4", v);
        default: cannotConvert("mat4", v);
    }
    result.setMat4(m);
}

// Two forms: an axis with an angle in degrees or a quaternion with a translation. Only the first
// argument's type is tested here; the second is left to its getter to convert.
void mat4_2(Variable &result, const Variable &a, const Variable &b) {
    Math::mat4 m;
    Math::vec3 axis;
    if (axisOf(a, axis)) {
        m = axisAngleMatrix(axis.x, axis.y, axis.z, b.getFloatSafe());
    } else if (a.getType() == Variable::QUAT) {
        const Math::vec3 t = vec3Of(b);
        m = quatMatrix(a.getQuatSafe());
        // The translation goes into column 3 after the rotation is assigned, because assigning
        // quatMatrix replaces the whole matrix.
        m[12] = t.x, m[13] = t.y, m[14] = t.z;
    } else {
        cannotConvert("mat4", a);
    }
    result.setMat4(m);
}

void mat4_3(Variable &result, float x, float y, float z) { result.setMat4(translation(x, y, z)); }

void mat4_4(Variable &result, const Variable &a, const Variable &b, const Variable &c, const Variable &d) {
    Math::mat4 m;
    // Only a vec4 selects the column form; any other first type, a dvec4 included, is read as the
    // x of an axis and angle.
    if (a.getType() == Variable::VEC4) {
        // Converted last to first: the first failure in that order reports.
        const Math::vec4 cd = vec4Of(d);
        const Math::vec4 cc = vec4Of(c);
        const Math::vec4 cb = vec4Of(b);
        // The first column can be read straight from the payload because its type was just tested;
        // the others went through vec4Of.
        const Math::vec4 columns[4] = {a.payload.v4, cb, cc, cd};
        for (int col = 0; col < 4; col++)
            for (int r = 0; r < 4; r++) m(r, col) = columns[col][r];
    } else {
        // The same last-to-first order as above, so a bad angle is reported before a bad axis
        // component.
        const float angle = d.getFloatSafe();
        const float z = c.getFloatSafe();
        const float y = b.getFloatSafe();
        const float x = a.getFloatSafe();
        m = axisAngleMatrix(x, y, z, angle);
    }
    result.setMat4(m);
}

void dmat4_1(Variable &result, const Variable &v) {
    Math::dmat4 m;
    switch (v.getType()) {
        case Variable::INT:
        case Variable::LONG:
        case Variable::FLOAT:
        case Variable::DOUBLE: {
            // Through float first: dmat4(0.1) holds the float nearest 0.1.
            const double value = v.getFloatSafe();
            // Fills all the elements, as mat4 does. The detour through float also costs large
            // integers their low bits: 16777217 is stored as 16777216.
            for (double &e : m.m) e = value;
            break;
        }
        case Variable::VEC3: {
            const Math::vec3 &t = v.payload.v3;
            // The casts select the double overload of translation, which yields a dmat4. The
            // reference t points into v, possibly the result slot, so it must be used up before
            // setDMat4.
            m = translation(static_cast<double>(t.x), static_cast<double>(t.y), static_cast<double>(t.z));
            break;
        }
        case Variable::DVEC3: {
            const Math::dvec3 &t = v.getDVec3Safe();
            m = translation(t.x, t.y, t.z);
            break;
        }
        case Variable::MAT4: m = widen(v.getMat4Safe()); break;
        case Variable::DMAT4: m = v.getDMat4Safe(); break;
        // The rotation is computed in float and then widened, so it carries float precision only.
        case Variable::QUAT: m = widen(quatMatrix(v.getQuatSafe())); break;
        case Variable::STRING:
            if (scanDMat4(v.getStringSafe(), m)) break;
            cannotConvert("dmat4", v);
        default: cannotConvert("dmat4", v);
    }
    result.setDMat4(m);
}

void dmat4_2(Variable &result, const Variable &a, const Variable &b) {
    Math::dmat4 m;
    Math::vec3 axis;
    if (axisOf(a, axis)) {
        m = widen(axisAngleMatrix(axis.x, axis.y, axis.z, b.getFloatSafe()));
    } else if (a.getType() == Variable::QUAT) {
        // Read as doubles, unlike the axis in the branch above, which axisOf rounds to float even
        // when it is a dvec3.
        const Math::dvec3 t = b.getDVec3Safe();
        m = widen(quatMatrix(a.getQuatSafe()));
        // With three rows per column, column 3 starts at element 9, not at 12 as in a mat4.
        m[9] = t.x, m[10] = t.y, m[11] = t.z;
    } else {
        cannotConvert("dmat4", a);
    }
    result.setDMat4(m);
}

void dmat4_3(Variable &result, double x, double y, double z) { result.setDMat4(translation(x, y, z)); }

void dmat4_4(Variable &result, const Variable &a, const Variable &b, const Variable &c, const Variable &d) {
    Math::dmat4 m;
    // Only a dvec3 selects the column form here; a vec3 falls through to the axis and angle
    // reading.
    if (a.getType() == Variable::DVEC3) {
        const Math::dvec3 cd = d.getDVec3Safe();
        const Math::dvec3 cc = c.getDVec3Safe();
        const Math::dvec3 cb = b.getDVec3Safe();
        const Math::dvec3 columns[4] = {a.getDVec3Safe(), cb, cc, cd};
        for (int col = 0; col < 4; col++)
            for (int r = 0; r < 3; r++) m(r, col) = columns[col][r];
    } else {
        const float angle = d.getFloatSafe();
        const float z = c.getFloatSafe();
        const float y = b.getFloatSafe();
        const float x = a.getFloatSafe();
        m = widen(axisAngleMatrix(x, y, z, angle));
    }
    result.setDMat4(m);
}

void quat_1(Variable &result, const Variable &v) {
    Math::quat q;
    switch (v.getType()) {
        case Variable::VEC4: {
            const Math::vec4 &e = v.payload.v4;
            // Components are copied as given, without normalising, so a vec4 that is not of unit
            // length gives a quaternion that is not either.
            q.x = e.x, q.y = e.y, q.z = e.z, q.w = e.w;
            break;
        }
        case Variable::QUAT: q = v.getQuatSafe(); break;
        case Variable::MAT4: q = blockQuat(blockOf(v.getMat4Safe())); break;
        case Variable::DMAT4: q = blockQuat(blockOf(v.getDMat4Safe())); break;
        case Variable::STRING:
            // The order in the text is x, y, z, w, with the scalar part last; fewer than four
            // numbers is an error.
            if (String::sscanf(v.getStringSafe(), "%f %f %f %f", &q.x, &q.y, &q.z, &q.w) == 4) break;
            cannotConvert("quat", v);
        default: cannotConvert("quat", v);
    }
    result.setQuat(q);
}

void quat_2(Variable &result, const Variable &axis, float angle) {
    Math::vec3 n;
    if (!axisOf(axis, n)) cannotConvert("quat", axis);
    result.setQuat(axisAngleQuat(n.x, n.y, n.z, angle));
}

void quat_3(Variable &result, const Variable &a, const Variable &b, const Variable &c) {
    Math::quat q;
    // Tests for vec3 alone, so a dvec3 as first argument goes to the Euler branch, although the
    // other two columns may be dvec3 values.
    if (a.getType() == Variable::VEC3) {
        const Math::vec3 z = vec3Of(c);
        const Math::vec3 y = vec3Of(b);
        q = blockQuat(blockOfColumns(a.payload.v3, y, z));
    } else {
        // Euler angles in degrees: the product of the rotations about X, Y
        // and Z, so a vector turns about Z first.
        const float hz = c.getFloatSafe() * HALF_DEG2RAD;
        // Quaternion components use the sine and cosine of half the angle, hence the halved
        // conversion factor.
        const float hy = b.getFloatSafe() * HALF_DEG2RAD;
        const float hx = a.getFloatSafe() * HALF_DEG2RAD;
        const float sx = std::sin(hx), cx = std::cos(hx);
        const float sy = std::sin(hy), cy = std::cos(hy);
        const float sz = std::sin(hz), cz = std::cos(hz);
        // Expanded product qx * qy * qz. For angles (0, 0, 90), sx and sy are 0, cx and cy are 1,
        // and sz and cz are about 0.7071, giving (0, 0, 0.7071, 0.7071), a quarter turn about Z.
        q.x = sy * cx * sz + cy * sx * cz;
        q.y = sy * cx * cz - cy * sx * sz;
        q.z = cy * cx * sz + sy * sx * cz;
        q.w = cy * cx * cz - sy * sx * sz;
    }
    result.setQuat(q);
}

void quat_4(Variable &result, float x, float y, float z, float angle) {
    result.setQuat(axisAngleQuat(x, y, z, angle));
}

}  // namespace Builtin
}  // namespace Orvanel
