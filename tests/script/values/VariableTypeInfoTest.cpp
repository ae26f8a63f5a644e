// Type names and the one-line type info text.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "script/values/Variable.h"
#include "support/RuntimeDouble.h"
#include "tests/script/support/ObjectProbe.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

// Native classes of the object tests.
struct Photo {
    int value = 1;
};
struct Gadget {
    int value = 2;
};

namespace {

// Addresses differ from run to run, so the expected text is built when the test runs. The
// library's own formatting is used, also for how it spells a null pointer.
std::string pointerText(const void *pointer) {
    return String::format("%p", pointer).get();
}

TEST(VariableTypeInfoTest, EveryTagHasItsText) {
    // One row of the table: a function that brings a fresh value into the wanted state, and the
    // exact text it must then report.
    struct Case {
        std::function<void(Variable &)> make;
        const char *info;
    };
    // Scalars and vectors print in a short form without trailing zeros, such as 0.5 or 3e+20,
    // while a palette always has six decimals. Three-component vectors leave out the fourth number
    // they are given: the 99 of the vec3 does not appear.
    const Case cases[] = {
        {[](Variable &v) { v.setInt(-5); }, "int: -5"},
        {[](Variable &v) { v.setLong(int64_t(1) << 40); }, "long: 1099511627776"},
        {[](Variable &v) { v.setFloat(0.5f); }, "float: 0.5"},
        {[](Variable &v) { v.setDouble(-1e-7); }, "double: -1e-07"},
        {[](Variable &v) { v.setVec2({{{1, -2}}}); }, "vec2: 1 -2"},
        {[](Variable &v) { v.setVec3({{{1, 2, 3, 99}}}); }, "vec3: 1 2 3"},
        {[](Variable &v) { v.setVec4({{{0.25f, 2, 3, 4}}}); }, "vec4: 0.25 2 3 4"},
        {[](Variable &v) { v.setDVec2({{{1.5, 2}}}); }, "dvec2: 1.5 2"},
        {[](Variable &v) { v.setDVec3({{{1, 2, 3e20, 0}}}); }, "dvec3: 1 2 3e+20"},
        {[](Variable &v) { v.setDVec4({{{1, 2, 3, 4}}}); }, "dvec4: 1 2 3 4"},
        {[](Variable &v) { v.setIVec2({{{-1, 2}}}); }, "ivec2: -1 2"},
        {[](Variable &v) { v.setIVec3({{{1, 2, 3, 4}}}); }, "ivec3: 1 2 3"},
        {[](Variable &v) { v.setIVec4({{{1, 2, 3, -4}}}); }, "ivec4: 1 2 3 -4"},
        {[](Variable &v) {
             Math::mat4 m;
             // Each element holds its own index, so the text shows the order of printing: four
             // groups of four in storage order.
             for (int i = 0; i < 16; i++) m[i] = static_cast<float>(i);
             v.setMat4(m);
         },
         "mat4: (0 1 2 3) (4 5 6 7) (8 9 10 11) (12 13 14 15)"},
        {[](Variable &v) { v.setType(Variable::DMAT4); }, "dmat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {[](Variable &v) {
             Math::dmat4 m;
             // Only twelve numbers are set, three for each group. The fourth of each group is
             // filled in when printing: 0, 0, 0 and 1.
             for (int i = 0; i < 12; i++) m[i] = i + 1;
             v.setDMat4(m);
         },
         "dmat4: (1 2 3 0) (4 5 6 0) (7 8 9 0) (10 11 12 1)"},
        {[](Variable &v) { v.setType(Variable::QUAT); }, "quat: 0 0 0 1"},
        {[](Variable &v) { v.setString("plain"); }, "string: \"plain\""},
        {[](Variable &v) {
             // The text goes in and must come out unchanged. The row after this one covers a value
             // that only has the type set, which prints nothing after the label.
             OGUID guid;
             guid.setString("00112233445566778899aabbccddeeff01234567");
             v.setGUID(guid);
         },
         "guid: 00112233445566778899aabbccddeeff01234567"},
        {[](Variable &v) { v.setType(Variable::GUID); }, "guid: "},
        {[](Variable &v) { v.setType(Variable::PALETTE); },
         "palette: 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 "
         "0.000000 0.000000"},
        {[](Variable &v) {
             Palette p;
             // Quarters are exact in binary, so the six printed decimals show no rounding.
             for (int i = 0; i < 12; i++) p[i] = static_cast<float>(i) / 4.0f;
             v.setPalette(p);
         },
         "palette: 0.000000 0.250000 0.500000 0.750000 1.000000 1.250000 1.500000 1.750000 2.000000 2.250000 "
         "2.500000 2.750000"},
        {[](Variable &v) {
             // The tag is written directly over a string value, which keeps the text object in
             // place for the error text to be read from.
             v.setString("broken");
             v.type = Variable::ERROR_STRING;
         },
         "error_string: \"broken\""},
    };
    for (const Case &c : cases) {
        Variable v;
        c.make(v);
        EXPECT_EQ(std::string(v.getTypeInfo().get()), c.info);
    }
}

TEST(VariableTypeInfoTest, TextIsEscapedUpToTheFirstNul) {
    // The values are String objects so that one can be built with an explicit length: 8 covers the
    // x, the zero byte and the six letters behind it. Control characters with a short escape are
    // escaped, while bytes such as 0x01, 0x7f and those above them pass through unchanged.
    const std::pair<String, const char *> cases[] = {
        {String("a\"b\n"), "string: \"a\\\"b\\n\""},
        {String("\a\b\t\n\v\f\r\"\\"), "string: \"\\a\\b\\t\\n\\v\\f\\r\\\"\\\\\""},
        {String("x\0hidden", 8), "string: \"x\""},
        {String("\x01\x7f\xc3\xa9"), "string: \"\x01\x7f\xc3\xa9\""},
        {String(""), "string: \"\""},
    };
    for (const auto &[value, info] : cases) {
        Variable v;
        v.setString(value);
        EXPECT_EQ(std::string(v.getTypeInfo().get()), info);
    }
    Variable longText;
    // Each backslash doubles, so 303 characters become 603 between the quotes. The text must not
    // be cut at some fixed buffer size.
    longText.setString((std::string(300, '\\') + "end").c_str());
    EXPECT_EQ(std::string(longText.getTypeInfo().get()), "string: \"" + std::string(600, '\\') + "end\"");
}

TEST(VariableTypeInfoTest, UnknownTagsThrowAndNamesComeFromTheTable) {
    // The valid tags run from -1 to 20, so -2 and 21 are the nearest values outside on either
    // side.
    for (int type : {-2, 21, 1000}) {
        Variable v;
        v.type = static_cast<Variable::Type>(type);
        try {
            v.getTypeInfo();
            ADD_FAILURE() << type;
        } catch (const char *message) {
            EXPECT_STREQ(message, "Variable::getTypeInfo(): unknown type of Variable\n");
        }
        // The tag is made valid again before the value goes out of scope, so its destructor
        // doesn't meet an unknown type.
        v.type = Variable::INT;
    }
    // The table starts with the tag -1, so the name of a tag stands at index tag + 1: int is 0 and
    // found at index 1.
    const char *names[] = {"error_string", "int",   "long",  "float", "double", "vec2",    "vec3",
                           "vec4",         "dvec2", "dvec3", "dvec4", "ivec2",  "ivec3",   "ivec4",
                           "mat4",         "dmat4", "quat",  "string", "guid",  "palette", "user class",
                           "extern class"};
    // The loop ends at 18, the palette. For the two object tags a value's name comes from its
    // class, so they are checked below through the static table alone.
    for (int type = -1; type <= 18; type++) {
        Variable v;
        // The tag -1 can't be reached through the setter here, so the value is made a string first
        // and then relabelled, which gives it a text object as a real error string would have.
        v.setType(type < 0 ? Variable::STRING : type);
        v.type = static_cast<Variable::Type>(type);
        EXPECT_STREQ(Variable::typeNameOf(type), names[type + 1]);
        EXPECT_STREQ(v.getTypeName().get(), names[type + 1]);
    }
    EXPECT_STREQ(Variable::typeNameOf(19), "user class");
    EXPECT_STREQ(Variable::typeNameOf(20), "extern class");
}

// Provides an interpreter bound to the thread, with one script class and two native classes
// registered in a known order, so that the handle numbers in the texts can be computed.
class VariableObjectInfoTest : public testing::Test {
protected:
    // The body runs after all members are built, so the script class exists by the time it is
    // registered, although it is declared last.
    VariableObjectInfoTest() : binding(&interpreter) {
        interpreter.addUserClass(&node, "Outer::Inner::", "Node");
    }

    // The interpreter is declared before the binding because members are built in order of
    // declaration and the binding takes its address.
    TestInterpreter interpreter;
    Binding binding;
    template <class R>
    R &adopt(R *made, const char *name) {
        // Registration order decides the index, so the order in which the members below call this
        // function matters.
        interpreter.addExternClass(name, made);
        return *made;
    }
    // Other and Photo after the library's classes.
    const int first = interpreter.getNumExternClasses();
    // The class count is read into first before either registration, so Gadget gets the index
    // first and Photo first + 1. Reordering these members would break the expected handles.
    ObjectProbe<Gadget> &other = adopt(new ObjectProbe<Gadget>(), "Other");
    ObjectProbe<Photo> &record = adopt(new ObjectProbe<Photo>(), "Photo");
    // The handle numbers "class:object:instance" of a Photo value.
    std::string handleText(int object, int instance) const {
        return "(" + std::to_string(first + 1) + ":" + std::to_string(object) + ":" + std::to_string(instance) + ")";
    }
    TestUserClass node{(4 << 18) | 2};
};

TEST_F(VariableObjectInfoTest, ObjectsAreNamedByTheirClass) {
    auto [index, generation] = node.createObject();
    Variable user;
    user.setUserClass(node.classID, index, generation);
    EXPECT_STREQ(user.getTypeName().get(), "Outer::Inner::Node");
    // A script object prints its qualified name, its address and the three handle numbers. It is
    // the first object of its class, hence 0 and 0 at the end.
    EXPECT_EQ(std::string(user.getTypeInfo().get()),
              "Outer::Inner::Node " + pointerText(node.objects[index]) + " (" + std::to_string(node.classID) +
                  ":0:0)");

    Photo native;
    Variable external;
    // The class is not named here: it is found through the type id of a Photo pointer, and the
    // name then comes from the registration.
    external.setExternClassObject(&interpreter, ExternTypeId::get<Photo *>(), &native, 0, 0);
    EXPECT_STREQ(external.getTypeName().get(), "Photo");

    testing::internal::CaptureStderr();
    {
        Variable broken;
        // Only first and first + 1 were added, so this index lies beyond the known classes. The
        // lookup yields an empty name and a message on stderr, and does not throw.
        broken.setExternClass(first + 7, 0, 0);
        EXPECT_STREQ(broken.getTypeName().get(), "");
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Interpreter::getExternClassName(): bad type " +
                                                          std::to_string(first + 7) + "\n"),
              std::string::npos);
}

// A fresh extern-class variable names no class and is not looked up.
TEST_F(VariableObjectInfoTest, NullReferencesOfNoClassPrintQuietly) {
    Variable external;
    external.setType(Variable::EXTERN_CLASS);
    Variable user;
    user.setType(Variable::USER_CLASS);
    testing::internal::CaptureStderr();
    EXPECT_STREQ(external.getTypeName().get(), "");
    // The name is empty but the space after it is still printed, so the text begins with a blank.
    // A script class reference falls back to "user class" and has no word for internal or
    // external.
    EXPECT_EQ(std::string(external.getTypeInfo().get()), std::string(" ").append(pointerText(nullptr)).append(" external (-1:-1:-1)"));
    EXPECT_STREQ(user.getTypeName().get(), "user class");
    EXPECT_EQ(std::string(user.getTypeInfo().get()), "user class " + pointerText(nullptr) + " (-1:-1:-1)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// "internal" when any record, asked in index order, holds the object among
// the script-constructed ones; the owning record need not be the value's.
TEST_F(VariableObjectInfoTest, ExternObjectsReadInternalOrExternal) {
    Photo created;
    Photo handedIn;
    Variable scriptOwned;
    // The fourth argument is 1 here and 0 for the other object. With 1 the object is entered among
    // the script-constructed ones and reads as internal.
    scriptOwned.setExternClassObject(&interpreter, ExternTypeId::get<Photo *>(), &created, 1, 0);
    Variable nativeOwned;
    nativeOwned.setExternClassObject(&interpreter, ExternTypeId::get<Photo *>(), &handedIn, 0, 0);
    EXPECT_EQ(std::string(scriptOwned.getTypeInfo().get()), "Photo " + pointerText(&created) + " internal " + handleText(0, 0));
    // The second object registered gets object number 1 and instance number 1, where the first has
    // 0 and 0.
    EXPECT_EQ(std::string(nativeOwned.getTypeInfo().get()), "Photo " + pointerText(&handedIn) + " external " + handleText(1, 1));

    // The object is a Photo, yet entering it in the Gadget record is enough to turn its text to
    // internal. Its class name and handle stay the same.
    other.add_constructed_object(&handedIn);
    EXPECT_EQ(std::string(nativeOwned.getTypeInfo().get()), "Photo " + pointerText(&handedIn) + " internal " + handleText(1, 1));

    // A stale handle prints a null object.
    record.remove_object(0);
    // The value still carries its old numbers, but they no longer lead to an object. The null
    // pointer is in no record's list, so the word changes from internal to external.
    EXPECT_EQ(std::string(scriptOwned.getTypeInfo().get()), "Photo " + pointerText(nullptr) + " external " + handleText(0, 0));
    // The objects are the test's own: they leave both records' care.
    record.remove_constructed_object(record.find_constructed_object(&created));
    // This one was entered in the Gadget record and must be removed there. Both objects live on
    // the stack of the test, so no record may keep a pointer to them past its end.
    other.remove_constructed_object(other.find_constructed_object(&handedIn));
}

}  // namespace
