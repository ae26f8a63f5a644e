#pragma once
// Shared by the operator tests: one sample value per tag (-1 to 20), a
// rendering of any value as "type c1 c2 ...", a fixture with script classes
// whose operators answer chosen values, and a driver that runs a binary
// operator over every pair of tags against a table of expected cells.
//
// Includes the runtime double: include this header in exactly one source of
// a test program, instead of RuntimeDouble.h.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "script/values/Variable.h"
#include "RuntimeDouble.h"
#include "script/binding/ExternClassRecord.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel::TestDouble {

// The native class of the object samples.
struct NativeNode {
    int value = 0;
};

using ScriptTest::messageOf;

inline std::string number(double value) {
    char text[64];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

inline std::string integer(long long value) {
    return std::to_string(value);
}

// "type" then the components with %g; strings with their text, objects by handle.
inline std::string describe(const Variable &v) {
    std::string out = Variable::typeNameOf(v.type);
    // Appended bit by bit: "a" + std::string trips a false -Wrestrict in GCC 12.
    auto addText = [&](const std::string &text) {
        out += ' ';
        out += text;
    };
    auto add = [&](double x) { addText(number(x)); };
    auto addInteger = [&](long long x) { addText(integer(x)); };
    const double *d = v.data ? reinterpret_cast<const double *>(v.data->bytes) : nullptr;
    const float *m = v.data ? reinterpret_cast<const float *>(v.data->bytes) : nullptr;
    switch (v.type) {
        case Variable::INT: addInteger(v.scalar.i); break;
        case Variable::LONG: addInteger(v.payload.l); break;
        case Variable::FLOAT: add(v.scalar.f); break;
        case Variable::DOUBLE: add(v.payload.d); break;
        case Variable::VEC2:
        case Variable::VEC3:
        case Variable::VEC4:
            for (int i = 0; i < v.type - Variable::VEC2 + 2; i++) add(v.payload.v4.v[i]);
            break;
        case Variable::DVEC2:
        case Variable::DVEC3:
        case Variable::DVEC4:
            for (int i = 0; i < v.type - Variable::DVEC2 + 2; i++) add(d[i]);
            break;
        case Variable::IVEC2:
        case Variable::IVEC3:
        case Variable::IVEC4:
            for (int i = 0; i < v.type - Variable::IVEC2 + 2; i++) addInteger(v.payload.iv4.v[i]);
            break;
        case Variable::MAT4:
            for (int i = 0; i < 16; i++) add(m[i]);
            break;
        case Variable::DMAT4:
            for (int i = 0; i < 12; i++) add(d[i]);
            break;
        case Variable::QUAT:
            for (int i = 0; i < 4; i++) add(v.payload.q.q[i]);
            break;
        case Variable::STRING:
        case Variable::ERROR_STRING: addText(std::string(v.string->get(), v.string->size())); break;
        case Variable::GUID: addText(v.getGUIDSafe().getString()); break;
        case Variable::USER_CLASS:
        case Variable::EXTERN_CLASS:
            addInteger(v.payload.handle.classID);
            addInteger(v.payload.handle.object);
            addInteger(v.payload.handle.instance);
            break;
        default: break;
    }
    return out;
}

inline Math::mat4 scaledMat4(float s) {
    Math::mat4 m;
    for (int i = 0; i < 16; i++) m.m[i] = i % 5 == 0 ? s : 0.0f;
    return m;
}

inline Math::dmat4 scaledDMat4(double s) {
    Math::dmat4 m;
    for (int i = 0; i < 12; i++) m.m[i] = i % 4 == 0 ? s : 0.0;
    return m;
}

// Script classes: Counter answers every arithmetic operator with int 100 +
// its number, == with 5 and != with 7, "get" with float 2.5 and records what
// "set" receives; Thrower's operators all throw; Plain defines none.
class OperatorFixture : public testing::Test {
public:
    using Binary = std::function<void(Variable &left, const Variable &right)>;
    // Expected cells by (left tag, right tag): the rendered result. Every pair
    // not listed must fail with "Variable::<method>(): bad operands L and R\n"
    // and leave the left value as it was.
    using Table = std::map<std::pair<int, int>, std::string>;

protected:
    OperatorFixture() : binding(&interpreter) {
        interpreter.addUserClass(&counter, "", "Counter");
        interpreter.addUserClass(&thrower, "", "Thrower");
        interpreter.addUserClass(&plain, "Outer::", "Plain");
        for (int op = 0; op <= 4; op++)
            counter.defineOperator(op,
                                   [op](Variable &r, const std::vector<const Variable *> &) { r.setInt(100 + op); });
        counter.defineOperator(7, [](Variable &r, const std::vector<const Variable *> &) { r.setInt(5); });
        counter.defineOperator(8, [](Variable &r, const std::vector<const Variable *> &) { r.setInt(7); });
        counter.defineOperator(14, [](Variable &r, const std::vector<const Variable *> &) { r.setFloat(2.5f); });
        counter.defineOperator(13, [this](Variable &r, const std::vector<const Variable *> &operands) {
            lastSet = describe(*operands[1]) + " = " + describe(*operands[2]);
            r.setInt(99);
        });
        for (int op = 0; op <= 14; op++)
            thrower.defineOperator(op, [](Variable &, const std::vector<const Variable *> &) {
                throwError("Thrower::operator(): refused\n");
            });
        auto [c, cg] = counter.createObject();
        counterObject.setUserClass(counter.classID, c, cg);
        auto [t, tg] = thrower.createObject();
        throwerObject.setUserClass(thrower.classID, t, tg);
        auto [p0, g0] = plain.createObject();
        auto [p1, g1] = plain.createObject();
        plainFirst.setUserClass(plain.classID, p0, g0);
        plainSecond.setUserClass(plain.classID, p1, g1);
        nodeFirst.setExternClassObject(&interpreter, NODE_PTR, &nodes[0], 0, 0);
        nodeSecond.setExternClassObject(&interpreter, NODE_PTR, &nodes[1], 0, 0);
    }

    // The sample of each tag; every sample of an object tag is the first
    // object of its class.
    Variable sample(int tag) {
        Variable v;
        switch (tag) {
            case Variable::ERROR_STRING:
                v.setString("oops");
                v.type = Variable::ERROR_STRING;
                break;
            case Variable::INT: v.setInt(6); break;
            case Variable::LONG: v.setLong(3); break;
            case Variable::FLOAT: v.setFloat(0.5f); break;
            case Variable::DOUBLE: v.setDouble(0.25); break;
            case Variable::VEC2: v.setVec2(Math::vec2{{{1, 2}}}); break;
            case Variable::VEC3: v.setVec3(Math::vec3{{{1, 2, 3, 0}}}); break;
            case Variable::VEC4: v.setVec4(Math::vec4{{{1, 2, 3, 4}}}); break;
            case Variable::DVEC2: v.setDVec2(Math::dvec2{{{0.5, 1.5}}}); break;
            case Variable::DVEC3: v.setDVec3(Math::dvec3{{{0.5, 1.5, 2.5, 0}}}); break;
            case Variable::DVEC4: v.setDVec4(Math::dvec4{{{0.5, 1.5, 2.5, 3.5}}}); break;
            case Variable::IVEC2: v.setIVec2(Math::ivec2{{{8, -4}}}); break;
            case Variable::IVEC3: v.setIVec3(Math::ivec3{{{8, -4, 2, 0}}}); break;
            case Variable::IVEC4: v.setIVec4(Math::ivec4{{{8, -4, 2, 6}}}); break;
            case Variable::MAT4: v.setMat4(scaledMat4(2)); break;
            case Variable::DMAT4: v.setDMat4(scaledDMat4(3)); break;
            case Variable::QUAT: v.setQuat(Math::quat{{{0, 0, 0, 2}}}); break;
            case Variable::STRING: v.setString("ab"); break;
            case Variable::GUID: {
                OGUID guid;
                guid.generate("sample");
                v.setGUID(guid);
                break;
            }
            case Variable::PALETTE: v.setPalette(Palette()); break;
            case Variable::USER_CLASS: v.set(counterObject); break;
            case Variable::EXTERN_CLASS: v.set(nodeFirst); break;
        }
        return v;
    }

    void checkAllPairs(const char *method, const Binary &operation, const Table &expected) {
        for (int l = -1; l <= 20; l++)
            for (int r = -1; r <= 20; r++) {
                Variable left = sample(l);
                Variable right = sample(r);
                std::string before = describe(left);
                auto cell = expected.find({l, r});
                std::string message = messageOf([&] { operation(left, right); });
                SCOPED_TRACE(std::string(method) + " " + Variable::typeNameOf(l) + ", " + Variable::typeNameOf(r));
                if (cell != expected.end()) {
                    EXPECT_EQ(message, "(no error)");
                    EXPECT_EQ(describe(left), cell->second);
                } else {
                    EXPECT_EQ(message, std::string("Variable::") + method + "(): bad operands " +
                                           Variable::typeNameOf(l) + " and " + Variable::typeNameOf(r) + "\n");
                    EXPECT_EQ(describe(left), before);
                }
                EXPECT_EQ(describe(right), describe(sample(r))) << "the right value must not change";
            }
    }

    // The in-place operator and its value-returning form agree on every pair,
    // and the value-returning form leaves its left operand alone.
    using ValueForm = std::function<Variable(const Variable &, const Variable &)>;
    void checkValueForm(const Binary &inPlace, const ValueForm &form) {
        for (int l = -1; l <= 20; l++)
            for (int r = -1; r <= 20; r++) {
                SCOPED_TRACE(std::string(Variable::typeNameOf(l)) + ", " + Variable::typeNameOf(r));
                Variable left = sample(l);
                Variable right = sample(r);
                std::string resultInPlace;
                std::string messageInPlace = messageOf([&] {
                    Variable copy = sample(l);
                    inPlace(copy, right);
                    resultInPlace = describe(copy);
                });
                std::string resultForm;
                std::string messageForm = messageOf([&] { resultForm = describe(form(left, right)); });
                EXPECT_EQ(messageForm, messageInPlace);
                EXPECT_EQ(resultForm, resultInPlace);
                EXPECT_EQ(describe(left), describe(sample(l)));
            }
    }

    // The record of the native class "Node", registered as class 0.
    ExternClass<NativeNode> &adoptNode(ExternClass<NativeNode> *record) {
        interpreter.addExternClass("Node", record);
        return *record;
    }
    const ExternTypeId NODE_PTR = ExternTypeId::get<NativeNode *>();
    TestInterpreter interpreter;
    Binding binding;
    ExternClass<NativeNode> &node = adoptNode(new ExternClass<NativeNode>());
    TestUserClass counter{5 << 18};
    TestUserClass thrower{6 << 18};
    TestUserClass plain{7 << 18};
    NativeNode nodes[2];  // two native objects at known, ordered addresses
    Variable counterObject;
    Variable throwerObject;
    Variable plainFirst;
    Variable plainSecond;
    Variable nodeFirst;
    Variable nodeSecond;
    std::string lastSet;
};

}  // namespace Orvanel::TestDouble
