// Json and Vesk rows in registration order. Overloaded members are picked by
// their signature. The Vesk list results (getArray, getChildren, getArgs,
// getArgArray) have no script class, so their calls fail in the result
// conversion naming the list type.
#include "corelib/JsonClass.h"

#include "corelib/JsonWrappers.h"

namespace Orvanel {
namespace JsonClass {

namespace {

// Registers the getter and then the setter, so one call takes two consecutive places in the order.
// Get and Set are separate template parameters because the two member pointers have different
// types. Both are deduced from the arguments, so an overloaded member would need a cast at the
// call.
template <class Get, class Set>
void addPair(ExternClass<Json> *record, const char *getName, Get getter, const char *setName, Set setter) {
    record->addFunction(getName, getter);
    record->addFunction(setName, setter);
}

// Nine pairs give 18 rows: float, double and int vectors, each with two, three and four
// components. Each pair names its getter and setter twice, as text and as pointer, and the two
// must be kept in step by hand.
void addVectors(ExternClass<Json> *record) {
    addPair(record, "getVec2", &Json::getVec2, "setVec2", &Json::setVec2);
    addPair(record, "getVec3", &Json::getVec3, "setVec3", &Json::setVec3);
    addPair(record, "getVec4", &Json::getVec4, "setVec4", &Json::setVec4);
    addPair(record, "getDVec2", &Json::getDVec2, "setDVec2", &Json::setDVec2);
    addPair(record, "getDVec3", &Json::getDVec3, "setDVec3", &Json::setDVec3);
    addPair(record, "getDVec4", &Json::getDVec4, "setDVec4", &Json::setDVec4);
    addPair(record, "getIVec2", &Json::getIVec2, "setIVec2", &Json::setIVec2);
    addPair(record, "getIVec3", &Json::getIVec3, "setIVec3", &Json::setIVec3);
    addPair(record, "getIVec4", &Json::getIVec4, "setIVec4", &Json::setIVec4);
}

}  // namespace

// Binds a Json member directly where its signature suits scripts, and a JsonWrappers function
// where the argument is a Variable, an array id or a node whose owner matters. The using directive
// makes the plain names such as clear and setBool mean the wrappers. The aliases spell out exact
// member signatures, including const, because a cast to a type that matches no overload does not
// compile.
void addJson(ExternClass<Json> *record) {
    using namespace JsonWrappers;
    using TypeOnly = void (Json::*)();
    using IntGet = int (Json::*)() const;
    using NamedIntGet = int (Json::*)(const char *) const;
    using IntSet = void (Json::*)(int);
    using NamedIntSet = void (Json::*)(const char *, int);
    using SubTree = StringStack<256> (Json::*)(const char *) const;

    record->addConstructor();
    record->addConstructor<const char *>();
    // Both rows share one script name and differ in their argument count: a value alone, or a name
    // and a value.
    record->addFunction("addChild", &addChild);
    record->addFunction("addChild", &addNamedChild);
    record->addFunction("clearChildren", &Json::clearChildren);
    // Goes through the wrapper, which runs the member under keepingOwner, while clearChildren
    // above is bound directly.
    record->addFunction("clear", &clear);
    record->addFunction("copy", &Json::copy);
    record->addFunction("find", &Json::find);
    record->addFunction("getTypeName", &Json::getTypeName);
    record->addFunction("isArray", &Json::isArray);
    // The cast picks the member without parameters, which setArray in JsonWrappers also calls
    // before it appends elements. The next row adds the form that takes a script array.
    record->addFunction("setArray", static_cast<TypeOnly>(&Json::setArray));
    // The "[]" text goes with the four rows whose int parameter is an array id, which the wrapper
    // looks up in the interpreter as a vector or a map.
    record->addFunction("setArray", &setArray, "[]");
    record->addFunction("getArray", &getArray, "[]");
    record->addFunction("isBool", &Json::isBool);
    record->addFunction("setBool", &setBool);
    record->addFunction("getBool", &getBool);
    record->addFunction("isChild", &Json::isChild);
    record->addFunction("getChild", &getChild);
    record->addFunction("isNull", &Json::isNull);
    record->addFunction("setNull", &Json::setNull);
    record->addFunction("isObject", &Json::isObject);
    record->addFunction("setObject", static_cast<TypeOnly>(&Json::setObject));
    record->addFunction("setObject", &setObject, "[]");
    record->addFunction("getObject", &getObject, "[]");
    record->addFunction("isString", &Json::isString);
    record->addFunction("setString", &setString);
    record->addFunction("getString", &getString);
    record->addFunction("isNumber", &Json::isNumber);
    record->addFunction("setNumber", &setNumber);
    record->addFunction("getNumber", &getNumber);
    // The forms without a name and those with one are overloads of the same members, so each row
    // needs its cast. The getter and setter alternate within each form, and that order is part of
    // the registration order.
    record->addFunction("getInt", static_cast<IntGet>(&Json::getInt));
    record->addFunction("setInt", static_cast<IntSet>(&Json::setInt));
    record->addFunction("getInt", static_cast<NamedIntGet>(&Json::getInt));
    record->addFunction("setInt", static_cast<NamedIntSet>(&Json::setInt));
    // The 18 vector rows land here, between the int rows and the subtree rows. Moving this call
    // moves all of them.
    addVectors(record);
    // The cast selects the overload that takes a const char pointer and returns a
    // StringStack<256>, here and in the next row.
    record->addFunction("getSubTree", static_cast<SubTree>(&Json::getSubTree), "0");
    record->addFunction("getFormattedSubTree", static_cast<SubTree>(&Json::getFormattedSubTree), "0");
    record->addFunction("getName", &Json::getName);
    record->addFunction("setName", &Json::setName);
    record->addFunction("getNumChildren", &Json::getNumChildren);
    record->addFunction("getParent", &Json::getParent);
    record->addFunction("load", &load);
    record->addFunction("parse", &parse);
    record->addFunction("removeChild", &removeChild);
    record->addFunction("save", &Json::save);
}

// All rows bind members directly, with no wrapper in between. Only read is cast, to choose its
// overload that takes text.
void addVeskValue(ExternClass<VeskValue> *record) {
    using Value = VeskValue;
    record->addConstructor();
    record->addConstructor<const char *>();
    record->addFunction("isArray", &Value::isArray);
    record->addFunction("getStr", &Value::getStr);
    record->addFunction("getDouble", &Value::getDouble);
    record->addFunction("getFloat", &Value::getFloat);
    record->addFunction("getInt", &Value::getInt);
    record->addFunction("getLong", &Value::getLong);
    record->addFunction("getChar", &Value::getChar);
    record->addFunction("getBool", &Value::getBool);
    record->addFunction("getArray", &Value::getArray);
    record->addFunction("getDVec4", &Value::getDVec4);
    record->addFunction("getVec4", &Value::getVec4);
    record->addFunction("getIVec4", &Value::getIVec4);
    record->addFunction("setUsage", &Value::setUsage);
    record->addFunction("isUsage", &Value::isUsage);
    record->addFunction("read", static_cast<int (Value::*)(const char *)>(&Value::read));
}

void addVeskArg(ExternClass<VeskArg> *record) {
    record->addConstructor();
    record->addFunction("getName", &VeskArg::getName);
    // The cast names the signature without const, so a script receives a pointer to a VeskValue it
    // can also call non-const members on, such as setUsage.
    record->addFunction("getValue", static_cast<VeskValue *(VeskArg::*)()>(&VeskArg::getValue));
}

// Every row is a direct member. As in VeskArg, getValue is cast to its non-const form, while the
// other members are named without a cast and so must stay free of overloads.
void addVeskNode(ExternClass<VeskNode> *record) {
    using Node = VeskNode;
    record->addConstructor();
    record->addFunction("load", &Node::load);
    record->addFunction("parse", &Node::parse);
    record->addFunction("getChildren", &Node::getChildren);
    record->addFunction("getType", &Node::getType);
    record->addFunction("getName", &Node::getName);
    record->addFunction("getCondition", &Node::getCondition);
    record->addFunction("getValue", static_cast<VeskValue *(Node::*)()>(&Node::getValue));
    record->addFunction("getArgs", &Node::getArgs);
    record->addFunction("isArg", &Node::isArg);
    record->addFunction("getArgFloat", &Node::getArgFloat, ",0");
    record->addFunction("getArgInt", &Node::getArgInt, ",0");
    record->addFunction("getArgLong", &Node::getArgLong, ",0");
    record->addFunction("getArgBool", &Node::getArgBool, ",false");
    record->addFunction("getArgChar", &Node::getArgChar, ",0");
    record->addFunction("getArgStr", &Node::getArgStr, ",");
    record->addFunction("getArgArray", &Node::getArgArray);
    record->addFunction("printUnusedData", &Node::printUnusedData);
    record->addFunction("clearUnusedData", &Node::clearUnusedData);
}

}  // namespace JsonClass
}  // namespace Orvanel
