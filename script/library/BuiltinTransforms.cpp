// Builders of transformation matrices and orientations: translations,
// rotations, scales, plane reflections, orientations from a direction,
// object placements and camera views, and the cube-face orientations.
#include "script/library/BuiltinTransforms.h"

#include <cmath>

#include "core/math/MatrixFormulas.h"
#include "image/CubeFaces.h"
#include "script/library/MathArguments.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

using namespace MatrixFormulas;
using MathArguments::unknownType;

namespace {

// Which local axis points along the eye-target line; the N forms point from
// the target back to the eye.
enum Axis { AXIS_X, AXIS_Y, AXIS_Z, AXIS_NX, AXIS_NY, AXIS_NZ };

struct Axes {
    Math::vec3 x, y, z;
};

// The three axes built from the direction d, each normalised as soon as it
// is formed; the up vector is used as it is. An unknown axis number leaves
// all three zero, and an up vector parallel to d makes the second and third
// zero: neither is an error.
Axes axesFor(const Math::vec3 &d, const Math::vec3 &up, int axis) {
    Axes a;
    switch (axis) {
        case AXIS_X:
        case AXIS_NX:
            a.x = normalized(d);
            a.y = normalized(cross3(up, a.x));
            a.z = normalized(cross3(a.x, a.y));
            break;
        case AXIS_Y:
        case AXIS_NY:
            a.y = normalized(d);
            a.x = normalized(cross3(a.y, up));
            a.z = normalized(cross3(a.x, a.y));
            break;
        case AXIS_Z:
        case AXIS_NZ:
            a.z = normalized(d);
            a.x = normalized(cross3(up, a.z));
            a.y = normalized(cross3(a.z, a.x));
            break;
        default: break;
    }
    return a;
}

bool pointsBack(int axis) { return axis == AXIS_NX || axis == AXIS_NY || axis == AXIS_NZ; }

// The eye-target placement as a float or double eye with the axes. A dvec3
// eye forms the difference in double, then rounds it, so large coordinates
// keep their precision in the translation only.
struct Placement {
    bool isDouble = false;
    Math::vec3 eye;
    Math::dvec3 deye;
    Axes axes;
};

Placement placementOf(const char *name, const Variable &eye, const Variable &target, const Math::vec3 &up,
                      int axis) {
    Placement p;
    Math::vec3 d;
    if (eye.getType() == Variable::VEC3) {
        p.eye = eye.payload.v3;
        const Math::vec3 t = MathArguments::vec3Of(target);
        d = pointsBack(axis) ? difference(p.eye, t) : difference(t, p.eye);
    } else if (eye.getType() == Variable::DVEC3) {
        p.isDouble = true;
        p.deye = eye.getDVec3Safe();
        const Math::dvec3 &t = target.getDVec3Safe();
        const Math::dvec3 &e = p.deye;
        if (pointsBack(axis))
            d = makeVec3(toFloat(e.x - t.x), toFloat(e.y - t.y), toFloat(e.z - t.z));
        else
            d = makeVec3(toFloat(t.x - e.x), toFloat(t.y - e.y), toFloat(t.z - e.z));
    } else {
        throwError("%s(): unknown type of arguments (%s,%s,vec3)\n", name, eye.getTypeName().get(),
                   target.getTypeName().get());
    }
    p.axes = axesFor(d, up, axis);
    return p;
}

void setColumns(Math::mat4 &m, const Axes &a) {
    const Math::vec3 *columns[3] = {&a.x, &a.y, &a.z};
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) m(r, c) = (*columns[c])[r];
        m(3, c) = 0.0f;
    }
}

}  // namespace

void translate_1(Variable &result, const Variable &v) {
    switch (v.getType()) {
        case Variable::VEC3: {
            const Math::vec3 t = v.payload.v3;
            result.setMat4(translation(t.x, t.y, t.z));
            break;
        }
        case Variable::DVEC3: {
            const Math::dvec3 t = v.getDVec3Safe();
            result.setDMat4(translation(t.x, t.y, t.z));
            break;
        }
        default: unknownType("translate", v);
    }
}

// The type of x decides; y and z are converted to it.
void translate_3(Variable &result, const Variable &x, const Variable &y, const Variable &z) {
    switch (x.getType()) {
        case Variable::INT:
        case Variable::FLOAT: {
            const float tz = z.getFloatSafe(), ty = y.getFloatSafe(), tx = x.getFloatSafe();
            result.setMat4(translation(tx, ty, tz));
            break;
        }
        case Variable::DOUBLE: {
            const double tz = z.getDoubleSafe(), ty = y.getDoubleSafe(), tx = x.payload.d;
            result.setDMat4(translation(tx, ty, tz));
            break;
        }
        default:
            throwError("translate(): unknown type of arguments (%s,%s,%s)\n", x.getTypeName().get(),
                       y.getTypeName().get(), z.getTypeName().get());
    }
}

void rotate_2(Variable &result, const Math::vec3 &axis, float angle) {
    result.setMat4(axisAngleMatrix(axis.x, axis.y, axis.z, angle));
}

void rotate_4(Variable &result, float x, float y, float z, float angle) {
    result.setMat4(axisAngleMatrix(x, y, z, angle));
}

void rotateX(Variable &result, float angle) {
    const float s = std::sin(angle * DEG2RAD), c = std::cos(angle * DEG2RAD);
    Math::mat4 m;
    m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    result.setMat4(m);
}

void rotateY(Variable &result, float angle) {
    const float s = std::sin(angle * DEG2RAD), c = std::cos(angle * DEG2RAD);
    Math::mat4 m;
    m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    result.setMat4(m);
}

void rotateZ(Variable &result, float angle) {
    const float s = std::sin(angle * DEG2RAD), c = std::cos(angle * DEG2RAD);
    Math::mat4 m;
    m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
    result.setMat4(m);
}

void scale_1(Variable &result, const Math::vec3 &s) {
    Math::mat4 m;
    m[0] = s.x, m[5] = s.y, m[10] = s.z;
    result.setMat4(m);
}

void scale_3(Variable &result, float x, float y, float z) {
    Math::mat4 m;
    m[0] = x, m[5] = y, m[10] = z;
    result.setMat4(m);
}

// The mirror I - 2 n n^T with the translation -2 d n for the plane
// (a, b, c, d); the normal is not normalised, so only a unit normal mirrors
// exactly.
void reflect_1(Variable &result, const Variable &plane) {
    switch (plane.getType()) {
        case Variable::VEC4: {
            const Math::vec4 p = plane.payload.v4;
            const float a2 = p.x + p.x, b2 = p.y + p.y, c2 = p.z + p.z;
            Math::mat4 m;
            m[0] = 1.0f - a2 * p.x, m[1] = -b2 * p.x, m[2] = -c2 * p.x;
            m[4] = -a2 * p.y, m[5] = 1.0f - b2 * p.y, m[6] = -c2 * p.y;
            m[8] = -a2 * p.z, m[9] = -b2 * p.z, m[10] = 1.0f - c2 * p.z;
            m[12] = -(p.w * a2), m[13] = -(p.w * b2), m[14] = -(p.w * c2);
            result.setMat4(m);
            break;
        }
        case Variable::DVEC4: {
            const Math::dvec4 p = plane.getDVec4Safe();
            const double a2 = p.x + p.x, b2 = p.y + p.y, c2 = p.z + p.z;
            Math::dmat4 m;
            m[0] = 1.0 - a2 * p.x, m[1] = -b2 * p.x, m[2] = -c2 * p.x;
            m[3] = -a2 * p.y, m[4] = 1.0 - b2 * p.y, m[5] = -c2 * p.y;
            m[6] = -a2 * p.z, m[7] = -b2 * p.z, m[8] = 1.0 - c2 * p.z;
            m[9] = -(p.w * a2), m[10] = -(p.w * b2), m[11] = -(p.w * c2);
            result.setDMat4(m);
            break;
        }
        default: unknownType("reflect", plane);
    }
}

void setTo(Variable &result, const Variable &eye, const Variable &target, const Math::vec3 &up, int axis) {
    const Placement p = placementOf("setTo", eye, target, up, axis);
    Math::mat4 m;
    setColumns(m, p.axes);
    if (!p.isDouble) {
        m[12] = p.eye.x, m[13] = p.eye.y, m[14] = p.eye.z;
        result.setMat4(m);
        return;
    }
    Math::dmat4 d = widen(m);
    d[9] = p.deye.x, d[10] = p.deye.y, d[11] = p.deye.z;
    result.setDMat4(d);
}

// The inverse of the placement: the axes as rows and the eye carried back
// to the origin.
void lookAt(Variable &result, const Variable &eye, const Variable &target, const Math::vec3 &up, int axis) {
    const Placement p = placementOf("lookAt", eye, target, up, axis);
    const Math::vec3 *rows[3] = {&p.axes.x, &p.axes.y, &p.axes.z};
    if (!p.isDouble) {
        Math::mat4 m;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) m(r, c) = (*rows[r])[c];
            m(r, 3) = -dot3(*rows[r], p.eye);
        }
        result.setMat4(m);
        return;
    }
    Math::dmat4 m;
    for (int r = 0; r < 3; r++) {
        const Math::vec3 &row = *rows[r];
        const double x = row.x, y = row.y, z = row.z;
        m(r, 0) = x, m(r, 1) = y, m(r, 2) = z;
        m(r, 3) = -(x * p.deye.x + y * p.deye.y + z * p.deye.z);
    }
    result.setDMat4(m);
}

// Y follows the direction; X and Z complete a right-handed basis around the
// up vector. A direction parallel to up leaves X and Z zero and the
// quaternion non-unit, which is no error.
void rotationFromDir_2(Variable &result, const Math::vec3 &dir, const Math::vec3 &up) {
    const Math::vec3 y = normalized(dir);
    const Math::vec3 x = normalized(cross3(y, up));
    const Math::vec3 z = normalized(cross3(x, y));
    result.setQuat(blockQuat(blockOfColumns(x, y, z)));
}

void rotationFromDir_1(Variable &result, const Math::vec3 &dir) {
    rotationFromDir_2(result, dir, makeVec3(0.0f, 0.0f, 1.0f));
}

// The orientations image conversion samples cube faces with: face f turns
// the view direction -Z toward its axis, in the order +X, -X, +Y, -Y, +Z, -Z.
void cubeTransform(Variable &result, int face) {
    if (face < 0 || face >= NUM_CUBE_FACES) throwError("cubeTransform(): bad face number %d\n", face);
    result.setMat4(cubeFaceTransforms[face]);
}

}  // namespace Builtin
}  // namespace Orvanel
