// Products of mul that involve a matrix or a quaternion. Every operand is
// seen as a 4x4 matrix A(row, column): a mat4 as stored, a dmat4 with its
// implied fourth row (0, 0, 0, 1), a quaternion as its rotation matrix R(q)
// taken from the formula as it is (not normalised). A vector is extended to
// (x, y, 0, 1) or (x, y, z, 1); on the left it is a row vector, on the right
// a column vector. Products are computed in float, or in double when either
// side is a double type, into temporaries before anything is stored.
#include "core/math/MatrixFormulas.h"
#include "script/values/VariableOperators.h"

namespace Orvanel {

using namespace VariableOperators;

namespace {

template <class T>
struct Matrix {
    T a[4][4];  // [row][column]
};

// A mat4 under a dmat4 keeps only its first three rows: the fourth is taken
// as (0, 0, 0, 1) whatever it holds.
template <class T>
Matrix<T> fromMat4(const float *m, bool affine) {
    Matrix<T> result;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) result.a[r][c] = static_cast<T>(m[4 * c + r]);
    if (affine)
        for (int c = 0; c < 4; c++) result.a[3][c] = c == 3 ? T(1) : T(0);
    return result;
}

template <class T>
Matrix<T> fromDMat4(const Math::dmat4 &m) {
    Matrix<T> result;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) result.a[r][c] = static_cast<T>(m(r, c));
    return result;
}

template <class T>
Matrix<T> fromQuat(const Math::quat &q) {
    T x = q.x, y = q.y, z = q.z, w = q.w;
    T one = 1, two = 2;
    Matrix<T> r = {{{one - two * (y * y + z * z), two * (x * y - z * w), two * (x * z + y * w), 0},
                    {two * (x * y + z * w), one - two * (x * x + z * z), two * (y * z - x * w), 0},
                    {two * (x * z - y * w), two * (y * z + x * w), one - two * (x * x + y * y), 0},
                    {0, 0, 0, one}}};
    return r;
}

// The matrix of a mat4, dmat4 or quat operand.
template <class T>
Matrix<T> matrixOf(const Variable &value, bool affine) {
    switch (value.type) {
        case Variable::MAT4: return fromMat4<T>(cellOf<float>(value), affine);
        case Variable::DMAT4: return fromDMat4<T>(*cellOf<Math::dmat4>(value));
        default: return fromQuat<T>(value.payload.q);
    }
}

bool isMatrixLike(int type) {
    return type == Variable::MAT4 || type == Variable::DMAT4 || type == Variable::QUAT;
}

// The vector's components, extended to four.
template <class T>
void extend(const Variable &value, T e[4]) {
    int n = vectorSize(value.type);
    e[0] = e[1] = e[2] = 0;
    e[3] = 1;
    if (isFloatVector(value.type))
        for (int i = 0; i < n; i++) e[i] = static_cast<T>(value.payload.v4.v[i]);
    else
        for (int i = 0; i < n; i++) e[i] = static_cast<T>(doubleComponents(value)[i]);
}

// Row vector times matrix, or matrix times column vector; the result has the
// vector's size and is stored in the left value.
template <class T>
void vectorProduct(Variable &left, const Variable &vector, const Matrix<T> &a, bool vectorOnLeft) {
    int n = vectorSize(vector.type);
    T e[4];
    extend(vector, e);
    T out[4];
    for (int i = 0; i < n; i++) {
        T sum = 0;
        for (int k = 0; k < 4; k++) sum += vectorOnLeft ? e[k] * a.a[k][i] : a.a[i][k] * e[k];
        out[i] = sum;
    }
    if constexpr (sizeof(T) == sizeof(double))
        setDoubleVector(left, n, out);
    else
        setFloatVector(left, n, out);
}

template <class T>
Matrix<T> product(const Matrix<T> &l, const Matrix<T> &r) {
    Matrix<T> p;
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++) {
            T sum = 0;
            for (int k = 0; k < 4; k++) sum += l.a[row][k] * r.a[k][column];
            p.a[row][column] = sum;
        }
    return p;
}

bool vectorTimesMatrix(Variable &left, const Variable &right) {
    int n = vectorSize(left.type);
    if (!isMatrixLike(right.type) || (right.type == Variable::QUAT && n != 3)) return false;
    if (isDoubleVector(left.type) || right.type == Variable::DMAT4)
        vectorProduct(left, left, matrixOf<double>(right, false), true);
    else
        vectorProduct(left, left, matrixOf<float>(right, false), true);
    return true;
}

bool matrixTimesVector(Variable &left, const Variable &right) {
    int n = vectorSize(right.type);
    if (left.type == Variable::QUAT && n == 2) return false;
    if (isDoubleVector(right.type) || left.type == Variable::DMAT4)
        vectorProduct(left, right, matrixOf<double>(left, false), false);
    else
        vectorProduct(left, right, matrixOf<float>(left, false), false);
    return true;
}

// A dmat4 on either side makes a dmat4, of which rows 0 to 2 are stored.
bool matrixTimesMatrix(Variable &left, const Variable &right) {
    if (left.type == Variable::QUAT && right.type == Variable::QUAT) {
        left.setQuat(MatrixFormulas::quatProduct(left.payload.q, right.payload.q));
        return true;
    }
    if (left.type == Variable::DMAT4 || right.type == Variable::DMAT4) {
        bool affineRight = left.type == Variable::DMAT4;
        Matrix<double> p = product(matrixOf<double>(left, false), matrixOf<double>(right, affineRight));
        Math::dmat4 result;
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 3; r++) result(r, c) = p.a[r][c];
        left.setDMat4(result);
        return true;
    }
    Matrix<float> p = product(matrixOf<float>(left, false), matrixOf<float>(right, false));
    Math::mat4 result;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) result(r, c) = p.a[r][c];
    left.setMat4(result);
    return true;
}

}  // namespace

namespace VariableOperators {

bool multiplyProduct(Variable &left, const Variable &right) {
    if (isFloatVector(left.type) || isDoubleVector(left.type)) return vectorTimesMatrix(left, right);
    if (!isMatrixLike(left.type)) return false;
    if (isFloatVector(right.type) || isDoubleVector(right.type)) return matrixTimesVector(left, right);
    if (isMatrixLike(right.type)) return matrixTimesMatrix(left, right);
    return false;
}

}  // namespace VariableOperators

}  // namespace Orvanel
