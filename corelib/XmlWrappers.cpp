/*
 * Adapts Xml members to what the script binding passes: a Variable whose type is known only at run
 * time, an array given as an int, or a value that holds either a node or just a name. Typed calls
 * go through readTyped and writeTyped, which switch on the Variable's type and use ArgAccess or
 * DataAccess to reach an argument or a node's data. Parsing, loading, clearing, adding and
 * removing nodes involve NodeOwnership, and array calls go through ScriptArrays. Nothing is stored
 * here between calls.
 */
#include "corelib/XmlWrappers.h"

#include "corelib/NodeOwnership.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace XmlWrappers {

namespace {

// The typed readers and writers of one argument; DataAccess below is the
// same for a node's data, so one chooser serves both.
struct ArgAccess {
    // Both pointers are borrowed and are used only during the one call that builds the struct.
    Xml *node;
    const char *name;

    int getInt() const { return node->getIntArg(name); }
    float getFloat() const { return node->getFloatArg(name); }
    // The element pointer's type picks the overload, so readInto can pass float, double or int
    // storage without knowing which reader it gets.
    void read(int *values, int count) const { node->getIntArrayArg(name, values, count); }
    void read(float *values, int count) const { node->getFloatArrayArg(name, values, count); }
    void read(double *values, int count) const { node->getDoubleArrayArg(name, values, count); }
    Math::dmat4 getDMat4() const { return node->getDMat4Arg(name); }
    const String &getText() const { return node->getArg(name); }

    // Radix 10 is fixed on the setArg path; a script that wants another base calls setIntArg
    // itself.
    void setInt(int value) const { node->setIntArg(name, value, 10); }
    void setFloat(float value) const { node->setFloatArg(name, value); }
    void write(const int *values, int count) const { node->setIntArrayArg(name, values, count, 10); }
    void write(const float *values, int count) const { node->setFloatArrayArg(name, values, count); }
    void write(const double *values, int count) const { node->setDoubleArrayArg(name, values, count); }
    void setDMat4(const Math::dmat4 &value) const { node->setDMat4Arg(name, value); }
    void setText(const char *text) const { node->setArg(name, text); }
};

struct DataAccess {
    Xml *node;

    int getInt() const { return node->getIntData(); }
    float getFloat() const { return node->getFloatData(); }
    void read(int *values, int count) const { node->getIntArrayData(values, count); }
    void read(float *values, int count) const { node->getFloatArrayData(values, count); }
    void read(double *values, int count) const { node->getDoubleArrayData(values, count); }
    Math::dmat4 getDMat4() const { return node->getDMat4Data(); }
    const String &getText() const { return node->getData(); }

    void setInt(int value) const { node->setIntData(value, 10); }
    void setFloat(float value) const { node->setFloatData(value); }
    void write(const int *values, int count) const { node->setIntArrayData(values, count, 10); }
    void write(const float *values, int count) const { node->setFloatArrayData(values, count); }
    void write(const double *values, int count) const { node->setDoubleArrayData(values, count); }
    void setDMat4(const Math::dmat4 &value) const { node->setDMat4Data(value); }
    void setText(const char *text) const { node->setData(text); }
};

// Being noreturn lets the switches end in this call without a return after it. For setArg the
// message begins with Xml::setArg() and ends with the type's name in brackets.
[[noreturn]] void unknownType(const char *function, const Variable &value) {
    throwError("Xml::%s(): unknown type of argument (%s)\n", function, value.getTypeName().get());
}

// A fixed-count array read into a value that starts as V's default (zeros;
// the identity for mat4 and quat), so missing elements keep the reader's zeros.
template <class V, class Access, class Element>
Variable readInto(const Access &access, Element *(*elements)(V &), int count, void (Variable::*set)(const V &)) {
    V value;
    // The count must fit V's storage: 3 for vec3, 16 for mat4. A larger count would let the reader
    // write past the value.
    access.read(elements(value), count);
    Variable result;
    (result.*set)(value);
    return result;
}

// Fits only types whose components are in an array named v; mat4 and quat name theirs m and q and
// use the lambdas in readTyped.
template <class V>
auto *elementsOf(V &value) {
    return value.v;
}

// The reader follows the type of the default, and the result takes that type.
template <class Access>
Variable readTyped(const Access &access, const Variable &def, const char *function) {
    Variable result;
    // Long and double have no case, so as defaults they end in the unknown-type message, as they
    // do as values in writeTyped.
    switch (def.getType()) {
        case Variable::INT:
            result.setInt(access.getInt());
            return result;
        case Variable::FLOAT:
            result.setFloat(access.getFloat());
            return result;
        case Variable::VEC2:
            return readInto<Math::vec2>(access, &elementsOf<Math::vec2>, 2, &Variable::setVec2);
        case Variable::VEC3:
            return readInto<Math::vec3>(access, &elementsOf<Math::vec3>, 3, &Variable::setVec3);
        case Variable::VEC4:
            return readInto<Math::vec4>(access, &elementsOf<Math::vec4>, 4, &Variable::setVec4);
        case Variable::DVEC2:
            return readInto<Math::dvec2>(access, &elementsOf<Math::dvec2>, 2, &Variable::setDVec2);
        case Variable::DVEC3:
            return readInto<Math::dvec3>(access, &elementsOf<Math::dvec3>, 3, &Variable::setDVec3);
        case Variable::DVEC4:
            return readInto<Math::dvec4>(access, &elementsOf<Math::dvec4>, 4, &Variable::setDVec4);
        case Variable::IVEC2:
            return readInto<Math::ivec2>(access, &elementsOf<Math::ivec2>, 2, &Variable::setIVec2);
        case Variable::IVEC3:
            return readInto<Math::ivec3>(access, &elementsOf<Math::ivec3>, 3, &Variable::setIVec3);
        case Variable::IVEC4:
            return readInto<Math::ivec4>(access, &elementsOf<Math::ivec4>, 4, &Variable::setIVec4);
        case Variable::MAT4:
            // The plus turns the lambda into a function pointer; without it the compiler could not
            // deduce Element from the closure type.
            return readInto<Math::mat4>(
                access, +[](Math::mat4 &m) { return m.m; }, 16, &Variable::setMat4);
        case Variable::QUAT:
            return readInto<Math::quat>(
                access, +[](Math::quat &q) { return q.q; }, 4, &Variable::setQuat);
        case Variable::DMAT4:
            result.setDMat4(access.getDMat4());
            return result;
        case Variable::STRING:
            result.setString(access.getText());
            return result;
        default:
            unknownType(function, def);
    }
}

// The writer follows the type of the value. The value is the call's stack
// slot; the converting getters of the wider kinds only read a slot of their
// own type.
template <class Access>
void writeTyped(const Access &access, const Variable &value, const char *function) {
    Variable &slot = const_cast<Variable &>(value);
    const Variable::Payload &p = value.payload;
    switch (value.getType()) {
        case Variable::INT:
            return access.setInt(value.getIntSafe());
        case Variable::FLOAT:
            return access.setFloat(value.getFloatSafe());
        case Variable::VEC2:
            return access.write(p.v2.v, 2);
        case Variable::VEC3:
            return access.write(p.v3.v, 3);
        case Variable::VEC4:
            return access.write(p.v4.v, 4);
        // Written exactly as a vec4 with the same four floats. The type is not passed along, so
        // the default given on reading decides: a quat default answers a quat, a vec4 default a
        // vec4.
        case Variable::QUAT:
            return access.write(p.q.q, 4);
        case Variable::MAT4:
            return access.write(value.getMat4Safe().m, 16);
        case Variable::DVEC2:
            return access.write(slot.getDVec2Safe().v, 2);
        case Variable::DVEC3:
            return access.write(value.getDVec3Safe().v, 3);
        case Variable::DVEC4:
            return access.write(value.getDVec4Safe().v, 4);
        case Variable::IVEC2:
            return access.write(p.iv2.v, 2);
        case Variable::IVEC3:
            return access.write(p.iv3.v, 3);
        case Variable::IVEC4:
            return access.write(p.iv4.v, 4);
        case Variable::DMAT4:
            return access.setDMat4(value.getDMat4Safe());
        case Variable::STRING:
            return access.setText(value.getStringSafe());
        default:
            unknownType(function, value);
    }
}

}  // namespace

// The member's int result comes back through keepingOwner; clear uses the same helper with a
// lambda that returns nothing.
int parse(Xml *node, const char *text) {
    return NodeOwnership::keepingOwner(node, [&] { return node->parse(text); });
}

int load(Xml *node, const char *path, int quiet) {
    return NodeOwnership::keepingOwner(node, [&] { return node->load(path, quiet); });
}

int save(Xml *node, const char *path, int binary, const char *indent) { return node->save(path, binary, indent); }

void clear(Xml *node) {
    NodeOwnership::keepingOwner(node, [&] { node->clear(); });
}

StringStack<256> getFormattedSubTree(Xml *node, const char *path, const char *indent) {
    return node->getFormattedSubTree(path, indent);
}

// Only an int is an index; any other value names the child.
Xml *getChild(Xml *node, const Variable &value) {
    // The text 3 therefore looks for a child named 3, and only the int 3 means the fourth child.
    if (value.getType() != Variable::INT) return node->getChild(value.getStringSafe());
    const int index = value.getIntSafe();
    // With two children 0 and 1 pass, while -1 and 2 throw; with no children every index does.
    if (index < 0 || index >= node->getNumChildren()) throw "Xml::getChild(): bad child number\n";
    return node->getChild(index);
}

// A node the tree refuses (its own subtree, too deep) comes back null and
// keeps its owner.
Xml *addChild(Xml *node, const Variable &value, const char *args) {
    Interpreter *interpreter = CoreSupport::interpreter();
    // args is used only on the name path; when the value holds a node it is ignored.
    if (!NodeOwnership::holdsNode<Xml>(interpreter, value)) return node->addChild(value.getStringSafe(), args);
    Xml *added = node->addChild(NodeOwnership::nodeOf<Xml>(interpreter, value));
    // attached receives what addChild returned and not the node passed in, so a refusal reaches it
    // as null.
    NodeOwnership::attached(added);
    return added;
}

Variable removeChild(Xml *node, const Variable &value) {
    Interpreter *interpreter = CoreSupport::interpreter();
    Xml *removed = NodeOwnership::holdsNode<Xml>(interpreter, value)
                       ? node->removeChild(NodeOwnership::nodeOf<Xml>(interpreter, value))
                       : node->removeChild(value.getStringSafe());
    // handOver runs only after removeChild has returned, and its Variable is what the script gets
    // back.
    return NodeOwnership::handOver(removed);
}

void setArg(Xml *node, const char *name, const Variable &value) { writeTyped(ArgAccess{node, name}, value, "setArg"); }

// A missing argument answers the default whatever its type.
Variable getArg(Xml *node, const char *name, const Variable &value) {
    // The test comes before readTyped, so an unsupported default type throws only when the
    // argument exists. With an ivec2 default and a present argument, two ints are read and the
    // answer is an ivec2.
    if (!node->isArg(name)) return value;
    return readTyped(ArgAccess{node, name}, value, "getArg");
}

void setData(Xml *node, const Variable &value) { writeTyped(DataAccess{node}, value, "setData"); }

Variable getData(Xml *node, const Variable &value) {
    // An argument is tested for presence, but data for length: empty data answers the default.
    if (node->getData().size() == 0) return value;
    return readTyped(DataAccess{node}, value, "getData");
}

// The child is appended first, every time, so a refused type leaves it
// there empty.
void setChildData(Xml *node, const char *name, const Variable &value) {
    Xml *child = node->addChild(name, nullptr);
    // When addChild answers null nothing is written, and the value's type is not checked either.
    if (child) writeTyped(DataAccess{child}, value, "setChildData");
}

Variable getChildData(Xml *node, const char *name, const Variable &value) {
    const int index = node->findChild(name);
    // Only a missing child answers the default. A child that is there but empty goes on to the
    // reader, unlike in getData.
    if (index == -1) return value;
    return readTyped(DataAccess{node->getChild(index)}, value, "getChildData");
}

int getStringArrayData(Xml *node, int array, const char *separator) {
    Vector<String> values;
    // The strings are gathered in a local vector first and then put into the script array; fill
    // runs whatever the result is.
    const int result = node->getStringArrayData(values, separator);
    ScriptArrays::fill(array, values);
    return result;
}

int setIntArrayData(Xml *node, int array, int radix) {
    // The collected elements are a temporary that lives until the member returns, so the member
    // must not keep a reference to them.
    return node->setIntArrayData(ScriptArrays::collect<int>(array), radix);
}

int setStringArrayData(Xml *node, int array, const char *separator) {
    return node->setStringArrayData(ScriptArrays::collect<String>(array), separator);
}

}  // namespace XmlWrappers
}  // namespace Orvanel
