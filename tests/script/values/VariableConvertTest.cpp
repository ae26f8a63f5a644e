// Conversion getters: what each accepts, what it gives, its in-place writes
// and its exact messages.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "script/values/Variable.h"
#include "support/RuntimeDouble.h"

using namespace Orvanel;

namespace {

// The attribute lets the compiler check the arguments against the printf format, where 1 is the
// position of the format and 2 that of the first argument after it. GCC takes it on a declaration
// but not in this place on a definition, hence the separate prototype.
std::string text(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char *format, ...) {
    // vsnprintf cuts longer output to 511 characters and a terminator. The return builds a
    // std::string from the buffer before the buffer goes out of scope.
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// One value of every tag, with distinct contents.
void makeValue(Variable &v, int type) {
    // The expected strings in getters() are worked out from these contents, so a value changed
    // here must be changed there too.
    switch (type) {
        case Variable::ERROR_STRING:
            // The text is set as an ordinary string and then only the tag is replaced, so the
            // error value still owns readable characters. getStringSafe is expected to give them
            // back as "err!".
            v.setString("err!");
            v.type = Variable::ERROR_STRING;
            break;
        case Variable::INT: v.setInt(-7); break;
        // The value is 4294967301, above the int range. Its low 32 bits are 5, which is what the
        // int getter must return, while the long getter must return the whole number.
        case Variable::LONG: v.setLong((int64_t(1) << 32) + 5); break;
        case Variable::FLOAT: v.setFloat(-2.5f); break;
        case Variable::DOUBLE: v.setDouble(-2.7); break;
        case Variable::VEC2: v.setVec2({{{1.9f, -1.9f}}}); break;
        // The fourth number lies outside the three components. It is set to 9 so that the vec3
        // read can show whether the fourth word is passed through.
        case Variable::VEC3: v.setVec3({{{1.5f, 2.5f, 3.5f, 9.0f}}}); break;
        case Variable::VEC4: v.setVec4({{{1, 2, 3, 4}}}); break;
        case Variable::DVEC2: v.setDVec2({{{1.25, -2.75}}}); break;
        case Variable::DVEC3: v.setDVec3({{{1.5, 2.5, 3.5, 0}}}); break;
        case Variable::DVEC4: v.setDVec4({{{0.5, 1.5, 2.5, 3.5}}}); break;
        case Variable::IVEC2: v.setIVec2({{{3, -4}}}); break;
        case Variable::IVEC3: v.setIVec3({{{5, 6, 7, 0}}}); break;
        case Variable::IVEC4: v.setIVec4({{{8, 9, 10, 11}}}); break;
        case Variable::MAT4: {
            Math::mat4 m;
            // Element 0 is -3 and element 15 is 12, the two that the mat4 row prints.
            for (int i = 0; i < 16; i++) m[i] = static_cast<float>(i) - 3.0f;
            v.setMat4(m);
            break;
        }
        case Variable::DMAT4: {
            Math::dmat4 m;
            // Twelve doubles fill the matrix. Element 1 is 0.25 and element 11 is 2.75, the two
            // that the dmat4 row prints.
            for (int i = 0; i < 12; i++) m[i] = i * 0.25;
            v.setDMat4(m);
            break;
        }
        case Variable::QUAT: v.setQuat({{{0.125f, 0.25f, 0.375f, 0.5f}}}); break;
        case Variable::STRING: v.setString("abc"); break;
        case Variable::GUID: {
            OGUID guid;
            guid.setString("00112233445566778899aabbccddeeff01234567");
            v.setGUID(guid);
            break;
        }
        case Variable::PALETTE: {
            Palette p;
            // The entries run from 0.5 to 11.5, so the first and the last, read back as red and
            // rose, can't be mistaken for each other.
            for (int i = 0; i < 12; i++) p[i] = 0.5f + static_cast<float>(i);
            v.setPalette(p);
            break;
        }
        default: v.setType(type); break;  // the object types: null references
    }
}

// One row of the conversion table. A tag that is missing from the accepted map is itself an
// expectation: reading such a value must throw.
struct Getter {
    const char *name;
    // Serves twice: as the last word of the expected error message, and compared with typeNameOf()
    // to tell an exact read from a converting one.
    const char *target;
    // Results are turned into text so that getters of different return types fit one table.
    std::function<std::string(Variable &)> read;
    std::map<int, std::string> accepted;  // tag -> the result as text
};

std::vector<Getter> getters() {
    using V = Variable;
    // Numbers truncate toward zero, so -2.5 and -2.7 both give -2, and a string gives its length,
    // 3 for "abc". The formats %.9g and %.17g print enough digits to identify a float and a double
    // exactly, which is why -2.7 shows up as -2.70000005 once narrowed.
    return {
        {"getIntSafe", "int", [](V &v) { return std::to_string(v.getIntSafe()); },
         {{V::INT, "-7"}, {V::LONG, "5"}, {V::FLOAT, "-2"}, {V::DOUBLE, "-2"}, {V::STRING, "3"}}},
        {"getLongSafe", "long", [](V &v) { return std::to_string(v.getLongSafe()); },
         {{V::INT, "-7"}, {V::LONG, "4294967301"}, {V::FLOAT, "-2"}, {V::DOUBLE, "-2"}, {V::STRING, "3"}}},
        {"getFloatSafe", "float", [](V &v) { return text("%.9g", v.getFloatSafe()); },
         {{V::INT, "-7"}, {V::LONG, "4.2949673e+09"}, {V::FLOAT, "-2.5"}, {V::DOUBLE, "-2.70000005"}}},
        {"getDoubleSafe", "double", [](V &v) { return text("%.17g", v.getDoubleSafe()); },
         {{V::INT, "-7"}, {V::LONG, "4294967301"}, {V::FLOAT, "-2.5"}, {V::DOUBLE, "-2.7000000000000002"}}},
        {"getVec2Safe", "vec2",
         [](V &v) {
             const Math::vec2 &r = v.getVec2Safe();
             return text("%g %g", r.x, r.y);
         },
         {{V::VEC2, "1.9 -1.9"},
          {V::VEC3, "1.5 2.5"},
          {V::VEC4, "1 2"},
          {V::DVEC2, "1.25 -2.75"},
          {V::DVEC3, "1.5 2.5"},
          {V::DVEC4, "0.5 1.5"},
          {V::IVEC2, "3 -4"},
          {V::IVEC3, "5 6"},
          {V::IVEC4, "8 9"}}},
        {"getVec3Safe", "vec3",
         [](V &v) {
             // The fourth word is printed as well: a vec3 shows its own 9, while a dvec3 must
             // deliver 0 there.
             const Math::vec3 &r = v.getVec3Safe();
             return text("%g %g %g %g", r.x, r.y, r.z, r.w);
         },
         {{V::VEC3, "1.5 2.5 3.5 9"}, {V::DVEC3, "1.5 2.5 3.5 0"}}},
        {"getVec4Safe", "vec4",
         [](V &v) {
             const Math::vec4 &r = v.getVec4Safe();
             return text("%g %g %g %g", r.x, r.y, r.z, r.w);
         },
         {{V::VEC4, "1 2 3 4"}, {V::DVEC4, "0.5 1.5 2.5 3.5"}}},
        // Fresh float and int vectors have no cell, so they fail here.
        {"getDVec2Safe", "dvec2",
         [](V &v) {
             // A longer double vector is accepted and gives its first two components, so (0.5 1.5
             // 2.5 3.5) reads as 0.5 1.5.
             const Math::dvec2 &r = v.getDVec2Safe();
             return text("%g %g", r.x, r.y);
         },
         {{V::DVEC2, "1.25 -2.75"}, {V::DVEC3, "1.5 2.5"}, {V::DVEC4, "0.5 1.5"}}},
        {"getDVec3Safe", "dvec3",
         [](V &v) {
             const Math::dvec3 &r = v.getDVec3Safe();
             return text("%g %g %g", r.x, r.y, r.z);
         },
         {{V::DVEC3, "1.5 2.5 3.5"}}},
        {"getDVec4Safe", "dvec4",
         [](V &v) {
             const Math::dvec4 &r = v.getDVec4Safe();
             return text("%g %g %g %g", r.x, r.y, r.z, r.w);
         },
         {{V::DVEC4, "0.5 1.5 2.5 3.5"}}},
        {"getIVec2Safe", "ivec2",
         [](V &v) {
             // Float and double sources truncate toward zero in each component: (1.9 -1.9) gives 1
             // -1, and (1.25 -2.75) gives 1 -2.
             const Math::ivec2 &r = v.getIVec2Safe();
             return text("%d %d", r.x, r.y);
         },
         {{V::IVEC2, "3 -4"},
          {V::IVEC3, "5 6"},
          {V::IVEC4, "8 9"},
          {V::VEC2, "1 -1"},
          {V::VEC3, "1 2"},
          {V::VEC4, "1 2"},
          {V::DVEC2, "1 -2"},
          {V::DVEC3, "1 2"},
          {V::DVEC4, "0 1"}}},
        {"getIVec3Safe", "ivec3",
         [](V &v) {
             const Math::ivec3 &r = v.getIVec3Safe();
             return text("%d %d %d", r.x, r.y, r.z);
         },
         {{V::IVEC3, "5 6 7"}}},
        {"getIVec4Safe", "ivec4",
         [](V &v) {
             const Math::ivec4 &r = v.getIVec4Safe();
             return text("%d %d %d %d", r.x, r.y, r.z, r.w);
         },
         {{V::IVEC4, "8 9 10 11"}}},
        {"getMat4Safe", "mat4",
         [](V &v) {
             const Math::mat4 &r = v.getMat4Safe();
             return text("%g %g", r[0], r[15]);
         },
         {{V::MAT4, "-3 12"}}},
        {"getDMat4Safe", "dmat4",
         [](V &v) {
             const Math::dmat4 &r = v.getDMat4Safe();
             return text("%g %g", r[1], r[11]);
         },
         {{V::DMAT4, "0.25 2.75"}}},
        {"getQuatSafe", "quat",
         [](V &v) {
             const Math::quat &r = v.getQuatSafe();
             return text("%g %g %g %g", r.x, r.y, r.z, r.w);
         },
         {{V::QUAT, "0.125 0.25 0.375 0.5"}}},
        {"getStringSafe", "string",
         [](V &v) {
             // The getter can return a null pointer, as it does for the int 0, and a std::string
             // must not be built from null. The sample int is -7, so in this table an int is
             // expected to throw instead.
             const char *r = v.getStringSafe();
             return std::string(r ? r : "(null)");
         },
         {{V::STRING, "abc"}, {V::ERROR_STRING, "err!"}}},
        {"getGUIDSafe", "guid", [](V &v) { return std::string(v.getGUIDSafe().getFileSystemString()); },
         {{V::GUID, "guid://00112233445566778899aabbccddeeff01234567"}}},
        {"getPaletteSafe", "palette",
         [](V &v) {
             const Palette &r = v.getPaletteSafe();
             return text("%g %g", r.red, r.rose);
         },
         {{V::PALETTE, "0.5 11.5"}}},
    };
}

// Everything a failed read must leave as it was.
struct Snapshot {
    int type;
    // Only the first 20 bytes are filled: 4 from the object itself and 16 of payload.
    unsigned char inline_[32];
    // 96 bytes is the size of twelve doubles, the contents of a dmat4.
    unsigned char cell[96];
    std::string characters;

    explicit Snapshot(const Variable &v) : type(v.type) {
        // This word is taken by its offset in the object, not by name, so reordering the fields of
        // Variable changes what is compared here.
        memcpy(inline_, reinterpret_cast<const unsigned char *>(&v) + 4, 4);
        memcpy(inline_ + 4, &v.payload, 16);
        // Without a cell the array would stay indeterminate, and two snapshots of the same value
        // could differ.
        memset(cell, 0, sizeof(cell));
        // The full 96 bytes are copied whatever the tag is, so a cell must be at least that large.
        if (v.data) memcpy(cell, v.data, sizeof(cell));
        // The length is passed explicitly, so characters after an embedded NUL are compared too.
        if (v.string) characters.assign(v.string->get(), static_cast<size_t>(v.string->size()));
    }
    bool operator==(const Snapshot &o) const {
        // The comparison stops at 20 bytes because the rest of inline_ is never written.
        return type == o.type && memcmp(inline_, o.inline_, 20) == 0 && memcmp(cell, o.cell, 96) == 0 &&
               characters == o.characters;
    }
};

// Crosses each getter with each tag from -1 to 20. The table decides which of two outcomes is due:
// the listed text with the tag kept, or the exact message with the value left as it was.
TEST(VariableConvertTest, EveryGetterOnEveryTagGivesItsValueOrItsExactMessage) {
    for (const Getter &getter : getters()) {
        for (int type = -1; type <= 20; type++) {
            SCOPED_TRACE(std::string(getter.name) + " of " + Variable::typeNameOf(type));
            // A new value is made for each pair because a converting read may overwrite the
            // payload and would spoil the next getter's input.
            Variable v;
            makeValue(v, type);
            // The table is looked up by tag, so a sample with another tag would be judged by the
            // wrong row. A mismatch ends the whole test.
            ASSERT_EQ(v.type, type);
            Snapshot before(v);
            auto accepted = getter.accepted.find(type);
            if (accepted != getter.accepted.end()) {
                EXPECT_EQ(getter.read(v), accepted->second);
                EXPECT_EQ(v.type, type);  // a converting read keeps the tag
                // A value of exactly the requested type is never changed.
                if (std::string(Variable::typeNameOf(type)) == getter.target) {
                    // Converting reads are left out of this check since they may write into the
                    // value. A vec2 read as ivec2, for example, ends up with ints in its payload.
                    EXPECT_TRUE(Snapshot(v) == before) << "an exact read changed the value";
                }
            } else {
                // For an int read by getVec3Safe this builds "Variable::getVec3Safe(): can't
                // convert int to vec3" and a newline.
                std::string expected = std::string("Variable::") + getter.name + "(): can't convert " +
                                       Variable::typeNameOf(type) + " to " + getter.target + "\n";
                try {
                    getter.read(v);
                    ADD_FAILURE() << "no error";
                } catch (const char *message) {
                    // Errors are thrown as plain C strings. Wrapping one in std::string compares
                    // the characters and not the pointers.
                    EXPECT_EQ(std::string(message), expected);
                }
                EXPECT_TRUE(Snapshot(v) == before) << "a failed read changed the value";
            }
        }
    }
}

// The names are spelled out here because the test above takes them from typeNameOf() itself, so a
// wrong name in that table would appear on both sides and go unnoticed.
TEST(VariableConvertTest, ObjectAndErrorValuesAreNamedByTheTypeTable) {
    const std::pair<int, const char *> cases[] = {
        {Variable::USER_CLASS, "user class"}, {Variable::EXTERN_CLASS, "extern class"}, {-1, "error_string"}};
    for (auto [type, name] : cases) {
        Variable v;
        makeValue(v, type);
        try {
            v.getFloatSafe();
            ADD_FAILURE();
        } catch (const char *message) {
            EXPECT_EQ(std::string(message), std::string("Variable::getFloatSafe(): can't convert ") + name + " to float\n");
        }
    }
}

TEST(VariableConvertTest, ConvertingReadsLeaveTheOldTagOverTheNewBits) {
    Variable v;
    v.setVec2({{{1.9f, -1.9f}}});
    // The ints replace the floats in the payload under an unchanged vec2 tag. Reading again would
    // take the bits of the int 1 for a tiny float, about 1.4e-45, and truncate it to 0, so the
    // result is read through the reference.
    const Math::ivec2 &ints = v.getIVec2Safe();
    EXPECT_EQ(ints.x, 1);
    EXPECT_EQ(ints.y, -1);
    EXPECT_EQ(v.type, Variable::VEC2);
    EXPECT_EQ(v.payload.iv2.x, 1);  // the payload now holds ints
    EXPECT_EQ(v.payload.iv2.y, -1);

    // Only the first two words are written.
    Variable i3;
    i3.setIVec3({{{5, 6, 7, 0}}});
    i3.getVec2Safe();
    EXPECT_EQ(i3.type, Variable::IVEC3);
    EXPECT_EQ(i3.payload.v2.x, 5.0f);
    EXPECT_EQ(i3.payload.v2.y, 6.0f);
    // The third word still holds the int 7, although the two before it are floats by now.
    EXPECT_EQ(i3.payload.iv3.z, 7);

    // From dvec3 all four words, the fourth 0.0.
    Variable d3;
    // Fills the payload with nines first, so that the 0 expected in w below is not just what a new
    // value started with.
    d3.setVec4({{{9, 9, 9, 9}}});
    d3.setDVec3({{{1.5, 2.5, 3.5, 0}}});
    d3.getVec3Safe();
    EXPECT_EQ(d3.type, Variable::DVEC3);
    EXPECT_EQ(d3.payload.v4.x, 1.5f);
    EXPECT_EQ(d3.payload.v4.z, 3.5f);
    EXPECT_EQ(d3.payload.v4.w, 0.0f);
    EXPECT_EQ(d3.getDVec3Safe().z, 3.5);  // the cell is untouched
}

TEST(VariableConvertTest, DVec2ReadNeedsACellAndWritesIntoIt) {
    Variable v;
    // This value has never held a type that takes a cell, so there is nowhere to put the two
    // doubles and the read must throw.
    v.setVec2({{{1.5f, -2.5f}}});
    EXPECT_THROW(v.getDVec2Safe(), const char *);

    v.setDMat4(Math::dmat4());  // takes a cell
    // Going back to vec2 keeps the cell that the matrix took, and that alone makes the same read
    // succeed now.
    v.setVec2({{{1.5f, -2.5f}}});
    const Math::dvec2 &wide = v.getDVec2Safe();
    // The returned reference points into the cell itself, so its contents change with the next
    // write there.
    EXPECT_EQ(static_cast<const void *>(&wide), static_cast<const void *>(v.data));
    EXPECT_EQ(wide.x, 1.5);
    EXPECT_EQ(wide.y, -2.5);
    EXPECT_EQ(v.type, Variable::VEC2);

    v.setIVec4({{{-3, 4, 5, 6}}});
    // Unlike the ivec2 read, this one can be repeated: the doubles go to the cell, and the ints in
    // the payload stay intact as the source for the second call.
    EXPECT_EQ(v.getDVec2Safe().x, -3.0);
    EXPECT_EQ(v.getDVec2Safe().y, 4.0);
    const double *cell = reinterpret_cast<const double *>(v.data);
    EXPECT_EQ(cell[2], 0.0);  // the dmat4's third element was 0 and stays so
    EXPECT_EQ(cell[4], 1.0);  // the rest of the old dmat4 is untouched
}

// In C++ a plain cast of NaN or of an out-of-range floating value to an integer is undefined.
// These getters promise a fixed answer instead, the smallest value of the target type.
TEST(VariableConvertTest, OutOfRangeAndNaNTruncateToTheMostNegativeInteger) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int asInt;
        int64_t asLong;
    };
    // The fraction is dropped before the range matters: 2147483647.9 still gives INT_MAX, while
    // 2147483648.0 is one too many for an int but fits a long. 9223372036854774784 is the largest
    // double below 2^63, so it is the last one that converts to a long unchanged.
    const Case cases[] = {
        {-2.7, -2, -2},
        {2147483647.9, INT_MAX, 2147483647},
        {-2147483648.9, INT_MIN, -2147483648LL},
        {2147483648.0, INT_MIN, 2147483648LL},
        {-2147483649.0, INT_MIN, -2147483649LL},
        {3e10, INT_MIN, 30000000000LL},
        {9.3e18, INT_MIN, INT64_MIN},
        {-9223372036854775808.0, INT_MIN, INT64_MIN},
        {9223372036854774784.0, INT_MIN, 9223372036854774784LL},
        {nan, INT_MIN, INT64_MIN},
        {inf, INT_MIN, INT64_MIN},
        {-inf, INT_MIN, INT64_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        Variable d;
        d.setDouble(c.value);
        // Both reads use the same variable, so the int read must leave the double as it was for
        // the long read.
        EXPECT_EQ(d.getIntSafe(), c.asInt);
        EXPECT_EQ(d.getLongSafe(), c.asLong);
    }
    Variable f;
    f.setFloat(3e10f);
    EXPECT_EQ(f.getIntSafe(), INT_MIN);
    f.setFloat(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f.getLongSafe(), INT64_MIN);
    Variable vec;
    // One component is NaN and the other lies far below the int range. Both must end as INT_MIN,
    // so the rule holds for each component of a vector too.
    vec.setVec2({{{std::numeric_limits<float>::quiet_NaN(), -1e20f}}});
    Math::ivec2 ints = vec.getIVec2Safe();  // read once: a second read would convert the ints again
    EXPECT_EQ(ints.x, INT_MIN);
    EXPECT_EQ(ints.y, INT_MIN);
}

TEST(VariableConvertTest, DoublesBeyondTheFloatRangeBecomeInfinities) {
    // 1e39 exceeds FLT_MAX, about 3.4e38, and becomes infinite, while FLT_MAX itself survives.
    // 1e-50 is below the smallest float above zero and becomes 0. The comparisons are exact, so
    // 0.1 must round to the very float 0.1f.
    const std::pair<double, float> cases[] = {
        {1e39, std::numeric_limits<float>::infinity()},
        {-1e39, -std::numeric_limits<float>::infinity()},
        {static_cast<double>(FLT_MAX), FLT_MAX},
        {0.1, 0.1f},
        {1e-50, 0.0f},
    };
    for (auto [value, expected] : cases) {
        Variable d;
        d.setDouble(value);
        EXPECT_EQ(d.getFloatSafe(), expected) << value;
        Variable wide;
        // The same values go through a vector conversion, which must narrow a component just as
        // the scalar getter does.
        wide.setDVec4({{{value, 0, 0, 0}}});
        EXPECT_EQ(wide.getVec4Safe().x, expected) << value;
    }
}

TEST(VariableConvertTest, TextReadsAsItsLengthAndIntZeroAsNoText) {
    Variable v;
    v.setString("");
    EXPECT_EQ(v.getIntSafe(), 0);
    // The length 4 is given explicitly, and the getter must report it. Counting up to the first
    // NUL would give 1.
    v.setString(String("a\0bc", 4));
    EXPECT_EQ(v.getLongSafe(), 4);

    Variable zero;
    zero.setInt(0);
    // The int 0 is accepted as a null pointer, not as an empty text, so callers of getStringSafe
    // must be ready for null.
    EXPECT_EQ(zero.getStringSafe(), nullptr);
    Variable one;
    one.setInt(1);
    try {
        one.getStringSafe();
        ADD_FAILURE();
    } catch (const char *message) {
        EXPECT_STREQ(message, "Variable::getStringSafe(): can't convert int to string\n");
    }
    Variable longZero;
    // The exception is tied to the int tag: a long 0 throws like other numbers.
    longZero.setLong(0);
    EXPECT_THROW(longZero.getStringSafe(), const char *);
}

}  // namespace
