// Script arrays: "lerp", element-wise interpolation between two vectors with
// one rule per element type: linear for numbers and vectors, 16.16 fixed
// point for int vectors, spherical for quaternions, and through translation,
// rotation and scale for matrices. The quaternion and matrix rules are the
// math built-ins' own, so an array blends exactly as lerp does.
#include "core/math/MatrixFormulas.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

const float UserArray::SLERP_LINEAR_LIMIT = MatrixFormulas::SLERP_LINEAR_LIMIT;

namespace {

template <class V>
V lerpComponents(const V &a, const V &b, auto k, int count) {
    V result;
    for (int i = 0; i < count; i++) result[i] = (b[i] - a[i]) * k + a[i];
    return result;
}

template <class V>
V lerpFixed(const V &a, const V &b, int k, int count) {
    V result;
    for (int i = 0; i < count; i++) result[i] = MatrixFormulas::fixedLerp(a[i], b[i], k);
    return result;
}

}  // namespace

// This array's elements become the blends of A's and B's; the rule is chosen
// once by A's first element. The sources are read through copies: the
// converting getters may leave their conversion in the value they read.
void UserArray::lerp(int idA, int idB, const Variable &factor) {
    if (type != VECTOR) unknownType("lerp");
    Vector<Variable> &A = otherVector(idA);
    Vector<Variable> &B = otherVector(idB);
    Vector<Variable> &vector = unpacked();
    if (vector.size() != A.size() || vector.size() != B.size())
        throwError("UserArray::lerp(): bad array sizes %d and %d\n", A.size(), B.size());
    if (vector.size() == 0) return;
    Variable::Type rule = A[0].getType();
    if (rule < 0 || rule > Variable::QUAT)
        throwError("UserArray::lerp(): unknown type of argument (%s)\n", A[0].getTypeName().get());
    for (int i = 0; i < vector.size(); i++) {
        Variable a(A[i]), b(B[i]);
        Variable &out = vector[i];
        switch (rule) {
            case Variable::INT:
            case Variable::LONG:
            case Variable::FLOAT: {
                float k = factor.getFloatSafe(), fa = a.getFloatSafe(), fb = b.getFloatSafe();
                out.setFloat((fb - fa) * k + fa);
                break;
            }
            case Variable::DOUBLE: {
                double k = factor.getDoubleSafe(), da = a.getDoubleSafe(), db = b.getDoubleSafe();
                out.setDouble((db - da) * k + da);
                break;
            }
            case Variable::VEC2: out.setVec2(lerpComponents(a.getVec2Safe(), b.getVec2Safe(), factor.getFloatSafe(), 2)); break;
            case Variable::VEC3: out.setVec3(lerpComponents(a.getVec3Safe(), b.getVec3Safe(), factor.getFloatSafe(), 3)); break;
            case Variable::VEC4: out.setVec4(lerpComponents(a.getVec4Safe(), b.getVec4Safe(), factor.getFloatSafe(), 4)); break;
            case Variable::DVEC2:
                out.setDVec2(lerpComponents(a.getDVec2Safe(), b.getDVec2Safe(), factor.getDoubleSafe(), 2));
                break;
            case Variable::DVEC3:
                out.setDVec3(lerpComponents(a.getDVec3Safe(), b.getDVec3Safe(), factor.getDoubleSafe(), 3));
                break;
            case Variable::DVEC4:
                out.setDVec4(lerpComponents(a.getDVec4Safe(), b.getDVec4Safe(), factor.getDoubleSafe(), 4));
                break;
            case Variable::IVEC2: out.setIVec2(lerpFixed(a.getIVec2Safe(), b.getIVec2Safe(), factor.getIntSafe(), 2)); break;
            case Variable::IVEC3: out.setIVec3(lerpFixed(a.getIVec3Safe(), b.getIVec3Safe(), factor.getIntSafe(), 3)); break;
            case Variable::IVEC4: out.setIVec4(lerpFixed(a.getIVec4Safe(), b.getIVec4Safe(), factor.getIntSafe(), 4)); break;
            case Variable::QUAT:
                out.setQuat(MatrixFormulas::boundedSlerp(a.getQuatSafe(), b.getQuatSafe(), factor.getFloatSafe()));
                break;
            case Variable::MAT4:
                out.setMat4(MatrixFormulas::lerpAffine(a.getMat4Safe(), b.getMat4Safe(), factor.getFloatSafe()));
                break;
            case Variable::DMAT4:
                out.setDMat4(MatrixFormulas::lerpAffine(a.getDMat4Safe(), b.getDMat4Safe(), factor.getDoubleSafe()));
                break;
            default: break;
        }
    }
}

}  // namespace Orvanel
