// Conversions between the scalar, vector and string types.
#include "script/library/BuiltinConversions.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/DecimalText.h"
#include "core/math/Truncate.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

namespace {

using Math::truncateToInt;
using Math::truncateToLong;

// One element converted to the element type T of a target.
template <class T>
struct Element;
// Overload resolution on the source element picks the conversion, so copyLeading and componentsOf
// need no type switch of their own. Integers beyond 24 significant bits are rounded: 16777217
// becomes 16777216.
template <>
struct Element<float> {
    static float from(int value) { return static_cast<float>(value); }
    static float from(int64_t value) { return static_cast<float>(value); }
    static float from(float value) { return value; }
    static float from(double value) { return static_cast<float>(value); }
};
// Widening from int and float is exact, so a float 0.1 arrives as about 0.100000001490116, not as
// the double nearest to 0.1. Only the 64-bit source can lose digits: 9007199254740993 becomes
// 9007199254740992.
template <>
struct Element<double> {
    static double from(int value) { return value; }
    static double from(int64_t value) { return static_cast<double>(value); }
    static double from(float value) { return value; }
    static double from(double value) { return value; }
};
template <>
struct Element<int> {
    static int from(int value) { return value; }
    // Keeps the low 32 bits instead of clamping: 4294967297 becomes 1, and 2147483648 becomes
    // -2147483648.
    static int from(int64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }
    // Real sources go through the shared truncation helper rather than a plain cast, because
    // casting a real that does not fit an int is undefined in C++.
    static int from(float value) { return truncateToInt(value); }
    static int from(double value) { return truncateToInt(value); }
};

// The value type and setter of a vector of N elements of type T.
template <class T, int N>
struct VectorType;
// These specialisations let storeVector be written once for all vector types. The primary template
// is only declared, so a pair without a specialisation, such as five floats, fails to compile
// instead of failing at run time.
template <>
struct VectorType<float, 2> {
    using Type = Math::vec2;
    static void set(Variable &v, const Type &x) { v.setVec2(x); }
};
template <>
struct VectorType<float, 3> {
    using Type = Math::vec3;
    static void set(Variable &v, const Type &x) { v.setVec3(x); }
};
template <>
struct VectorType<float, 4> {
    using Type = Math::vec4;
    static void set(Variable &v, const Type &x) { v.setVec4(x); }
};
template <>
struct VectorType<double, 2> {
    using Type = Math::dvec2;
    static void set(Variable &v, const Type &x) { v.setDVec2(x); }
};
template <>
struct VectorType<double, 3> {
    using Type = Math::dvec3;
    static void set(Variable &v, const Type &x) { v.setDVec3(x); }
};
template <>
struct VectorType<double, 4> {
    using Type = Math::dvec4;
    static void set(Variable &v, const Type &x) { v.setDVec4(x); }
};
// The int targets complete the nine pairs; a new element type needs entries here, an Element
// specialisation and a row in parseFormat.
template <>
struct VectorType<int, 2> {
    using Type = Math::ivec2;
    static void set(Variable &v, const Type &x) { v.setIVec2(x); }
};
template <>
struct VectorType<int, 3> {
    using Type = Math::ivec3;
    static void set(Variable &v, const Type &x) { v.setIVec3(x); }
};
template <>
struct VectorType<int, 4> {
    using Type = Math::ivec4;
    static void set(Variable &v, const Type &x) { v.setIVec4(x); }
};

// Parse formats of a text by element type and component count.
template <class T>
const char *parseFormat(int count) {
    // Index 0 stands for two components, hence count - 2 below: a count of 3 picks "%f %f %f" at
    // index 1. A count outside 2 to 4 would read past the table.
    static const char *const floats[3] = {"%f %f", "%f %f %f", "%f %f %f %f"};
    static const char *const doubles[3] = {"%lf %lf", "%lf %lf %lf", "%lf %lf %lf %lf"};
    static const char *const ints[3] = {"%d %d", "%d %d %d", "%d %d %d %d"};
    // The choice is made at compile time, and it must agree with the pointers passed to sscanf: %f
    // writes a float, %lf a double and %d an int. Every type other than float and double falls to
    // the int formats.
    if constexpr (std::is_same_v<T, float>) return floats[count - 2];
    else if constexpr (std::is_same_v<T, double>) return doubles[count - 2];
    else return ints[count - 2];
}

// Copies the leading components of a source vector; the rest keep their
// defaults.
template <class T, class S>
void copyLeading(T out[4], const S *source, int count, int n) {
    // The shorter side ends the loop. A vec4 read for a two-component target gives its first two
    // elements, and a vec2 read for a four-component target leaves out[2] and out[3] untouched.
    for (int i = 0; i < count && i < n; i++) out[i] = Element<T>::from(source[i]);
}

// The N components of a target of element type T read from one value: a
// scalar fills every component, a vector gives its leading components (a
// missing third is 0, a missing fourth 1), a text must parse into all N.
// False for every other value (a quat too, unless allowed).
template <class T, int N>
bool componentsOf(const Variable &value, T out[4], bool quatAllowed) {
    // The defaults go in before the switch, so vector cases only overwrite what they have: a vec2
    // of (5, 6) read as a vec4 gives 5, 6, 0, 1. They are written even when the function then
    // returns false.
    out[0] = out[1] = out[2] = T(0);
    out[3] = T(1);
    auto fill = [&](T scalar) {
        // Only N elements are filled. For N = 3 a scalar 7 gives 7, 7, 7 and leaves out[3] at 1,
        // which the three-component store never reads.
        for (int i = 0; i < N; i++) out[i] = scalar;
        return true;
    };
    switch (value.getType()) {
        case Variable::INT: return fill(Element<T>::from(value.scalar.i));
        // The cast selects the int64_t overload exactly; on a platform where the payload's type is
        // another 64-bit integer type, the call could otherwise be ambiguous.
        case Variable::LONG: return fill(Element<T>::from(static_cast<int64_t>(value.payload.l)));
        case Variable::FLOAT: return fill(Element<T>::from(value.scalar.f));
        case Variable::DOUBLE: return fill(Element<T>::from(value.payload.d));
        case Variable::VEC2: copyLeading(out, value.payload.v2.v, 2, N); return true;
        case Variable::VEC3: copyLeading(out, value.payload.v3.v, 3, N); return true;
        case Variable::VEC4: copyLeading(out, value.payload.v4.v, 4, N); return true;
        // Here getDVec2Safe is called on a non-const reference, unlike the dvec3 and dvec4 getters
        // below. The value is only read through it.
        case Variable::DVEC2: copyLeading(out, const_cast<Variable &>(value).getDVec2Safe().v, 2, N); return true;
        case Variable::DVEC3: copyLeading(out, value.getDVec3Safe().v, 3, N); return true;
        case Variable::DVEC4: copyLeading(out, value.getDVec4Safe().v, 4, N); return true;
        case Variable::IVEC2: copyLeading(out, value.payload.iv2.v, 2, N); return true;
        case Variable::IVEC3: copyLeading(out, value.payload.iv3.v, 3, N); return true;
        case Variable::IVEC4: copyLeading(out, value.payload.iv4.v, 4, N); return true;
        case Variable::QUAT:
            // Only vec4Of allows a quat. For other targets this returns false and the caller
            // throws.
            if (!quatAllowed) return false;
            copyLeading(out, value.payload.q.q, 4, N);
            return true;
        case Variable::STRING:
            // A text has no default of 1 for the fourth component; whatever is not parsed would
            // stay 0, but a partial parse is refused on the next line.
            out[0] = out[1] = out[2] = out[3] = T(0);
            // All four addresses are passed whatever N is, and the format decides how many are
            // written. For N = 3, "1 2" gives a count of 2 and fails, while "1 2 3 4" gives 3 and
            // succeeds with the 4 ignored. A lone "5" fails too: a text does not fill the
            // components as a number does.
            return String::sscanf(value.getStringSafe(), parseFormat<T>(N), &out[0], &out[1], &out[2], &out[3]) == N;
        default: return false;
    }
}

// Being noreturn, it lets the scalar conversions leave their local number unset in the default
// case. The name appears twice in the message, as the function called and as the target type.
[[noreturn]] void cannotConvert(const char *name, const Variable &value) {
    throwError("%s(): can't convert %s to %s\n", name, value.getTypeName().get(), name);
}

template <class T, int N>
void storeVector(Variable &result, const T components[4]) {
    // Only the first N elements are assigned, so any storage the type has beyond them keeps its
    // initial value.
    typename VectorType<T, N>::Type vector{};
    for (int i = 0; i < N; i++) vector[i] = components[i];
    VectorType<T, N>::set(result, vector);
}

// The components are read into a local array before result is written, so result and value may be
// the same Variable. A refused value throws before result is touched.
template <class T, int N>
void vectorOf(Variable &result, const Variable &value, const char *name, bool quatAllowed = false) {
    T components[4];
    if (!componentsOf<T, N>(value, components, quatAllowed)) cannotConvert(name, value);
    storeVector<T, N>(result, components);
}

// vec4(v, w) and dvec4(v, w): only a vec3 or a dvec3 gives the first three.
template <class T>
void extendVector(Variable &result, const Variable &value, T w, const char *name) {
    // The type is checked first because componentsOf alone would also accept scalars, texts and
    // other vectors. Either precision is taken for either target, so a dvec3 is narrowed for vec4
    // and a vec3 widened for dvec4.
    const Variable::Type type = value.getType();
    if (type != Variable::VEC3 && type != Variable::DVEC3) cannotConvert(name, value);
    T components[4];
    componentsOf<T, 3>(value, components, false);
    // Replaces the default 1 that componentsOf left in the fourth place. Its return value can be
    // ignored, as both admitted types succeed.
    components[3] = w;
    storeVector<T, 4>(result, components);
}

// "inf" and "-inf", exactly, are the system's infinity; every other text is a number.
double parseReal(const char *text) {
    // The comparison is case-sensitive and takes the whole text, so "INF", "+inf" and " inf" go on
    // to atod. The result is the finite 1e9, the same size as the script constant INFINITY, not an
    // IEEE infinity.
    if (!std::strcmp(text, "inf")) return 1e9;
    if (!std::strcmp(text, "-inf")) return -1e9;
    return String::atod(text);
}

// Items are joined by single spaces, an empty item included.
void appendSeparated(String &out, int index, const String &item) {
    // Both tests are needed. The index covers an empty first item, after which out is still empty;
    // the size covers a second call on the same text, where index starts at 0 again, as with the
    // columns of a dmat4.
    if (index > 0 || out.size()) out.append(' ');
    out.append(item);
}

// The %g format keeps six significant digits, so the text may not convert back to the same number:
// 1234567.0 becomes 1.23457e+06. Trailing zeros are dropped, and 2.0 becomes 2.
template <class S>
void appendGeneral(String &out, const S *elements, int count) {
    for (int i = 0; i < count; i++) appendSeparated(out, i, String::format("%g", static_cast<double>(elements[i])));
}

// Used by stringWith only; the caller's n reaches ftoa unchecked.
template <class S>
void appendFixed(String &out, const S *elements, int count, int precision) {
    for (int i = 0; i < count; i++) appendSeparated(out, i, String::ftoa(static_cast<double>(elements[i]), precision));
}

// The radix is 10 from stringOf and the caller's n from stringWith.
template <class S>
void appendIntegers(String &out, const S *elements, int count, int radix) {
    for (int i = 0; i < count; i++) appendSeparated(out, i, String::itoa(elements[i], radix));
}

}  // namespace

// Accepts scalars and texts only; vectors, quats and matrices end in the error, even though a
// scalar converts to a vector.
void intOf(Variable &result, const Variable &value) {
    int number;
    switch (value.getType()) {
        case Variable::INT: number = value.scalar.i; break;
        // Shares the wrap to the low 32 bits with the ivec targets, so int and ivec2 agree on the
        // same long.
        case Variable::LONG: number = Element<int>::from(static_cast<int64_t>(value.payload.l)); break;
        case Variable::FLOAT: number = truncateToInt(value.scalar.f); break;
        case Variable::DOUBLE: number = truncateToInt(value.payload.d); break;
        // No parse failure is checked here, unlike a text converted to a vector, where a missing
        // component is an error.
        case Variable::STRING: number = String::atoi(value.getStringSafe()); break;
        default: cannotConvert("int", value);
    }
    result.setInt(number);
}

void longOf(Variable &result, const Variable &value) {
    int64_t number;
    switch (value.getType()) {
        case Variable::INT: number = value.scalar.i; break;
        case Variable::LONG: number = value.payload.l; break;
        // Truncates straight to 64 bits, so a float of 3e9 keeps its value here although it is
        // beyond the range of an int.
        case Variable::FLOAT: number = truncateToLong(value.scalar.f); break;
        case Variable::DOUBLE: number = truncateToLong(value.payload.d); break;
        case Variable::STRING: number = String::atol(value.getStringSafe()); break;
        default: cannotConvert("long", value);
    }
    result.setLong(number);
}

void floatOf(Variable &result, const Variable &value) {
    float number;
    switch (value.getType()) {
        case Variable::INT: number = static_cast<float>(value.scalar.i); break;
        case Variable::LONG: number = static_cast<float>(value.payload.l); break;
        case Variable::FLOAT: number = value.scalar.f; break;
        case Variable::DOUBLE: number = static_cast<float>(value.payload.d); break;
        // The text is parsed as a double and then narrowed. The "inf" value survives this exactly,
        // since 1e9 is representable as a float.
        case Variable::STRING: number = static_cast<float>(parseReal(value.getStringSafe())); break;
        default: cannotConvert("float", value);
    }
    result.setFloat(number);
}

// Every source but a large long arrives without rounding; a text keeps double precision because
// parseReal returns a double.
void doubleOf(Variable &result, const Variable &value) {
    double number;
    switch (value.getType()) {
        case Variable::INT: number = value.scalar.i; break;
        case Variable::LONG: number = static_cast<double>(value.payload.l); break;
        case Variable::FLOAT: number = value.scalar.f; break;
        case Variable::DOUBLE: number = value.payload.d; break;
        case Variable::STRING: number = parseReal(value.getStringSafe()); break;
        default: cannotConvert("double", value);
    }
    result.setDouble(number);
}

// The template arguments choose the target, while the name serves the error message alone and must
// be kept in step with them by hand.
void vec2Of(Variable &result, const Variable &value) { vectorOf<float, 2>(result, value, "vec2"); }
void vec3Of(Variable &result, const Variable &value) { vectorOf<float, 3>(result, value, "vec3"); }
// The extra true admits a quat, whose four elements are copied in stored order; dvec4Of has no
// such exception and throws for one.
void vec4Of(Variable &result, const Variable &value) { vectorOf<float, 4>(result, value, "vec4", true); }
void dvec2Of(Variable &result, const Variable &value) { vectorOf<double, 2>(result, value, "dvec2"); }
void dvec3Of(Variable &result, const Variable &value) { vectorOf<double, 3>(result, value, "dvec3"); }
void dvec4Of(Variable &result, const Variable &value) { vectorOf<double, 4>(result, value, "dvec4"); }
void ivec2Of(Variable &result, const Variable &value) { vectorOf<int, 2>(result, value, "ivec2"); }
void ivec3Of(Variable &result, const Variable &value) { vectorOf<int, 3>(result, value, "ivec3"); }
void ivec4Of(Variable &result, const Variable &value) { vectorOf<int, 4>(result, value, "ivec4"); }

// The arrays in these component builders have four elements because storeVector takes that shape;
// the padding zeros are not read for smaller N. The arguments arrive by value, so writing result
// cannot disturb them.
void vec2(Variable &result, float x, float y) {
    const float c[4] = {x, y, 0.0f, 0.0f};
    storeVector<float, 2>(result, c);
}
void vec3(Variable &result, float x, float y, float z) {
    const float c[4] = {x, y, z, 0.0f};
    storeVector<float, 3>(result, c);
}
void vec4(Variable &result, float x, float y, float z, float w) {
    const float c[4] = {x, y, z, w};
    storeVector<float, 4>(result, c);
}
void dvec2(Variable &result, double x, double y) {
    const double c[4] = {x, y, 0.0, 0.0};
    storeVector<double, 2>(result, c);
}
void dvec3(Variable &result, double x, double y, double z) {
    const double c[4] = {x, y, z, 0.0};
    storeVector<double, 3>(result, c);
}
void dvec4(Variable &result, double x, double y, double z, double w) {
    const double c[4] = {x, y, z, w};
    storeVector<double, 4>(result, c);
}
void ivec2(Variable &result, int x, int y) {
    const int c[4] = {x, y, 0, 0};
    storeVector<int, 2>(result, c);
}
void ivec3(Variable &result, int x, int y, int z) {
    const int c[4] = {x, y, z, 0};
    storeVector<int, 3>(result, c);
}
void ivec4(Variable &result, int x, int y, int z, int w) {
    const int c[4] = {x, y, z, w};
    storeVector<int, 4>(result, c);
}

// The explicit float fixes the element type of the target, whether value is a vec3 or a dvec3. A
// refused value is reported under the plain name vec4, as from vec4Of.
void vec4Extend(Variable &result, const Variable &value, float w) { extendVector<float>(result, value, w, "vec4"); }
void dvec4Extend(Variable &result, const Variable &value, double w) {
    extendVector<double>(result, value, w, "dvec4");
}

// The text is built in a local buffer and stored at the end, so value may be the same Variable as
// result throughout the reading.
void stringOf(Variable &result, const Variable &value) {
    StringStack<256> text;
    switch (value.getType()) {
        case Variable::INT:
        case Variable::LONG: {
            char digits[DECIMAL_TEXT_BYTES];
            // The conditional widens an int to the type of the long payload, so one call serves
            // both. The digits are appended by the length decimalText returns, not by a
            // terminator.
            text.append(digits, decimalText(value.getType() == Variable::INT ? value.scalar.i : value.payload.l, digits));
            break;
        }
        case Variable::FLOAT: appendGeneral(text, &value.scalar.f, 1); break;
        case Variable::DOUBLE: appendGeneral(text, &value.payload.d, 1); break;
        case Variable::VEC2: appendGeneral(text, value.payload.v2.v, 2); break;
        case Variable::VEC3: appendGeneral(text, value.payload.v3.v, 3); break;
        case Variable::VEC4: appendGeneral(text, value.payload.v4.v, 4); break;
        case Variable::DVEC2: appendGeneral(text, const_cast<Variable &>(value).getDVec2Safe().v, 2); break;
        case Variable::DVEC3: appendGeneral(text, value.getDVec3Safe().v, 3); break;
        case Variable::DVEC4: appendGeneral(text, value.getDVec4Safe().v, 4); break;
        case Variable::IVEC2: appendIntegers(text, value.payload.iv2.v, 2, 10); break;
        case Variable::IVEC3: appendIntegers(text, value.payload.iv3.v, 3, 10); break;
        case Variable::IVEC4: appendIntegers(text, value.payload.iv4.v, 4, 10); break;
        // Writes all sixteen stored elements in memory order, fourth row included, which the dmat4
        // case below has to add itself.
        case Variable::MAT4: appendGeneral(text, value.getMat4Safe().m, 16); break;
        case Variable::DMAT4: {
            // Each stored column followed by its fourth-row element.
            const Math::dmat4 &m = value.getDMat4Safe();
            // A dmat4 is read as twelve numbers, three per column: column 2 takes indices 6, 7 and
            // 8. The added fourth element is 0 for the first three columns and 1 for the last,
            // giving sixteen numbers as for a mat4.
            for (int column = 0; column < 4; column++) {
                const double elements[4] = {m[3 * column], m[3 * column + 1], m[3 * column + 2],
                                            column == 3 ? 1.0 : 0.0};
                appendGeneral(text, elements, 4);
            }
            break;
        }
        case Variable::QUAT: appendGeneral(text, value.payload.q.q, 4); break;
        case Variable::STRING:
            // A text is copied whole, without the formatting buffer; when both names refer to one
            // Variable it already holds the answer.
            if (&result != &value) result.set(value);
            return;
        default: cannotConvert("string", value);
    }
    result.setString(text);
}

// The meaning of n depends on the type: a radix for integers, so 5 with n = 2 gives 101, and a
// precision for reals. Matrices are not handled here and throw, although stringOf accepts them.
void stringWith(Variable &result, const Variable &value, int n) {
    StringStack<256> text;
    switch (value.getType()) {
        case Variable::INT: text = String::itoa(value.scalar.i, n); break;
        case Variable::LONG: text = String::itoa(static_cast<int64_t>(value.payload.l), n); break;
        case Variable::FLOAT: appendFixed(text, &value.scalar.f, 1, n); break;
        case Variable::DOUBLE: appendFixed(text, &value.payload.d, 1, n); break;
        case Variable::VEC2: appendFixed(text, value.payload.v2.v, 2, n); break;
        case Variable::VEC3: appendFixed(text, value.payload.v3.v, 3, n); break;
        case Variable::VEC4: appendFixed(text, value.payload.v4.v, 4, n); break;
        case Variable::QUAT: appendFixed(text, value.payload.q.q, 4, n); break;
        case Variable::DVEC2: appendFixed(text, const_cast<Variable &>(value).getDVec2Safe().v, 2, n); break;
        case Variable::DVEC3: appendFixed(text, value.getDVec3Safe().v, 3, n); break;
        case Variable::DVEC4: appendFixed(text, value.getDVec4Safe().v, 4, n); break;
        case Variable::IVEC2: appendIntegers(text, value.payload.iv2.v, 2, n); break;
        case Variable::IVEC3: appendIntegers(text, value.payload.iv3.v, 3, n); break;
        case Variable::IVEC4: appendIntegers(text, value.payload.iv4.v, 4, n); break;
        // A string ignores n and is passed on unchanged.
        case Variable::STRING:
            if (&result != &value) result.set(value);
            return;
        default: cannotConvert("string", value);
    }
    result.setString(text);
}

}  // namespace Builtin
}  // namespace Orvanel
