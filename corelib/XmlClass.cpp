// Xml rows in registration order. Overloaded members are picked by their
// signature; rows whose script result is none drop the member's result.
#include "corelib/XmlClass.h"

#include "corelib/DroppedResult.h"
#include "corelib/XmlWrappers.h"

namespace Orvanel {
namespace XmlClass {

namespace {

using namespace XmlWrappers;

Xml *newXml(const char *name, const char *args) { return new Xml(name, args); }

// The rows that write text indent by default with a string literal holding
// one tab.
const char SAVE_DEFAULTS[] = ",0,\"\\t\"";
// Both parameters have a default here, so the row can be called with no arguments; in the save
// string the empty first entry leaves the path required.
const char FORMATTED_DEFAULTS[] = "0,\"\\t\"";
// The data's string arrays are split and joined at a comma by default.
const char SEPARATOR_DEFAULTS[] = "[],\",\"";

// Setter and getter have separate template types because their signatures differ. Both are deduced
// from the pointer passed, which works for a member with a single signature; an overloaded name
// gives the compiler nothing to choose by, so such rows are cast and added directly. No defaults
// string is passed, so callers must give every argument.
template <class Set, class Get>
void addPair(ExternClass<Xml> *record, const char *setName, Set setter, const char *getName, Get getter) {
    record->addFunction(setName, setter);
    record->addFunction(getName, getter);
}

// One typed argument row pair and its data twin: (name, value) / (name) and
// (value) / ().
void addTypedArgs(ExternClass<Xml> *record) {
    // The thirteen pairs make 26 rows, in the same type order as addTypedData; keeping the two
    // lists in step makes a missing type easy to spot.
    addPair(record, "setVec2Arg", &Xml::setVec2Arg, "getVec2Arg", &Xml::getVec2Arg);
    addPair(record, "setVec3Arg", &Xml::setVec3Arg, "getVec3Arg", &Xml::getVec3Arg);
    addPair(record, "setVec4Arg", &Xml::setVec4Arg, "getVec4Arg", &Xml::getVec4Arg);
    addPair(record, "setDVec2Arg", &Xml::setDVec2Arg, "getDVec2Arg", &Xml::getDVec2Arg);
    addPair(record, "setDVec3Arg", &Xml::setDVec3Arg, "getDVec3Arg", &Xml::getDVec3Arg);
    addPair(record, "setDVec4Arg", &Xml::setDVec4Arg, "getDVec4Arg", &Xml::getDVec4Arg);
    addPair(record, "setIVec2Arg", &Xml::setIVec2Arg, "getIVec2Arg", &Xml::getIVec2Arg);
    addPair(record, "setIVec3Arg", &Xml::setIVec3Arg, "getIVec3Arg", &Xml::getIVec3Arg);
    addPair(record, "setIVec4Arg", &Xml::setIVec4Arg, "getIVec4Arg", &Xml::getIVec4Arg);
    addPair(record, "setMat4Arg", &Xml::setMat4Arg, "getMat4Arg", &Xml::getMat4Arg);
    addPair(record, "setDMat4Arg", &Xml::setDMat4Arg, "getDMat4Arg", &Xml::getDMat4Arg);
    // Four floats either way: the quaternion writer is the vec4 one.
    addPair(record, "setQuatArg", &Xml::setVec4Arg, "getQuatArg", &Xml::getQuatArg);
    addPair(record, "setPaletteArg", &Xml::setPaletteArg, "getPaletteArg", &Xml::getPaletteArg);
}

// Same thirteen types as the arguments, but these members work on the node's own data and so take
// no name.
void addTypedData(ExternClass<Xml> *record) {
    addPair(record, "setVec2Data", &Xml::setVec2Data, "getVec2Data", &Xml::getVec2Data);
    addPair(record, "setVec3Data", &Xml::setVec3Data, "getVec3Data", &Xml::getVec3Data);
    addPair(record, "setVec4Data", &Xml::setVec4Data, "getVec4Data", &Xml::getVec4Data);
    addPair(record, "setDVec2Data", &Xml::setDVec2Data, "getDVec2Data", &Xml::getDVec2Data);
    addPair(record, "setDVec3Data", &Xml::setDVec3Data, "getDVec3Data", &Xml::getDVec3Data);
    addPair(record, "setDVec4Data", &Xml::setDVec4Data, "getDVec4Data", &Xml::getDVec4Data);
    addPair(record, "setIVec2Data", &Xml::setIVec2Data, "getIVec2Data", &Xml::getIVec2Data);
    addPair(record, "setIVec3Data", &Xml::setIVec3Data, "getIVec3Data", &Xml::getIVec3Data);
    addPair(record, "setIVec4Data", &Xml::setIVec4Data, "getIVec4Data", &Xml::getIVec4Data);
    addPair(record, "setMat4Data", &Xml::setMat4Data, "getMat4Data", &Xml::getMat4Data);
    addPair(record, "setDMat4Data", &Xml::setDMat4Data, "getDMat4Data", &Xml::getDMat4Data);
    addPair(record, "setQuatData", &Xml::setVec4Data, "getQuatData", &Xml::getQuatData);
    addPair(record, "setPaletteData", &Xml::setPaletteData, "getPaletteData", &Xml::getPaletteData);
}

// Scalar arguments: setter (name, value[, radix]), getter (name), getter
// (name, default), then the array setter and getter.
void addScalarArgs(ExternClass<Xml> *record) {
    using IntGet = int (Xml::*)(const char *);
    using IntGetOr = int (Xml::*)(const char *, int);
    using LongGet = long long (Xml::*)(const char *);
    using LongGetOr = long long (Xml::*)(const char *, long long);
    using FloatGet = float (Xml::*)(const char *);
    using FloatGetOr = float (Xml::*)(const char *, float);
    using DoubleGet = double (Xml::*)(const char *);
    using DoubleGetOr = double (Xml::*)(const char *, double);

    // Booleans travel as int here, which is why both bool getters are cast with the int aliases.
    record->addFunction("setBoolArg", &Xml::setBoolArg);
    record->addFunction("getBoolArg", static_cast<IntGet>(&Xml::getBoolArg));
    record->addFunction("getBoolArg", static_cast<IntGetOr>(&Xml::getBoolArg));
    // A defaults string has one entry per parameter, split by commas, and an empty entry means the
    // argument is required. Here name and value are required and the radix is 10 when left out, so
    // a value of 255 is then written in decimal.
    record->addFunction("setIntArg", &Xml::setIntArg, ",,10");
    // Two rows share one script name and differ in argument count: the first takes the name alone,
    // the second also takes the value to fall back on. The cast is needed because the bare member
    // name stands for both.
    record->addFunction("getIntArg", static_cast<IntGet>(&Xml::getIntArg));
    record->addFunction("getIntArg", static_cast<IntGetOr>(&Xml::getIntArg));
    // Element type and member are template arguments, so each array row gets a plain function of
    // its own. The [] entry sits at the array's place and 10 at the radix; the getter on the next
    // row has no radix entry.
    record->addFunction("setIntArrayArg", &setArrayArgRadix<int, &Xml::setIntArrayArg>, ",[],10");
    record->addFunction("getIntArrayArg", &getArrayArg<int, &Xml::getIntArrayArg>, ",[]");
    record->addFunction("setLongArg", &Xml::setLongArg, ",,10");
    record->addFunction("getLongArg", static_cast<LongGet>(&Xml::getLongArg));
    record->addFunction("getLongArg", static_cast<LongGetOr>(&Xml::getLongArg));
    record->addFunction("setLongArrayArg", &setArrayArgRadix<long long, &Xml::setLongArrayArg>, ",[],10");
    record->addFunction("getLongArrayArg", &getArrayArg<long long, &Xml::getLongArrayArg>, ",[]");
    record->addFunction("setFloatArg", &Xml::setFloatArg);
    record->addFunction("getFloatArg", static_cast<FloatGet>(&Xml::getFloatArg));
    record->addFunction("getFloatArg", static_cast<FloatGetOr>(&Xml::getFloatArg));
    record->addFunction("setFloatArrayArg", &setArrayArg<float, &Xml::setFloatArrayArg>, ",[]");
    record->addFunction("getFloatArrayArg", &getArrayArg<float, &Xml::getFloatArrayArg>, ",[]");
    record->addFunction("setDoubleArg", &Xml::setDoubleArg);
    record->addFunction("getDoubleArg", static_cast<DoubleGet>(&Xml::getDoubleArg));
    record->addFunction("getDoubleArg", static_cast<DoubleGetOr>(&Xml::getDoubleArg));
    record->addFunction("setDoubleArrayArg", &setArrayArg<double, &Xml::setDoubleArrayArg>, ",[]");
    record->addFunction("getDoubleArrayArg", &getArrayArg<double, &Xml::getDoubleArrayArg>, ",[]");
}

void addScalarData(ExternClass<Xml> *record) {
    record->addFunction("setBoolData", &Xml::setBoolData);
    // Data getters have no form with a default, so each has a single row and needs no cast. A
    // script that wants a fallback uses getData with a value, which answers that value when the
    // data is empty.
    record->addFunction("getBoolData", &Xml::getBoolData);
    record->addFunction("setIntData", &Xml::setIntData, ",10");
    record->addFunction("getIntData", &Xml::getIntData);
    // This setter has a wrapper of its own because it must pass a radix on; the float and double
    // rows below share one template.
    record->addFunction("setIntArrayData", &setIntArrayData, "[],10");
    record->addFunction("getIntArrayData", &getArrayData<int, &Xml::getIntArrayData>, "[]");
    // Unlike setLongArg, this row has no radix default, and there are no long array rows for data.
    record->addFunction("setLongData", &Xml::setLongData);
    record->addFunction("getLongData", &Xml::getLongData);
    record->addFunction("setFloatData", &Xml::setFloatData);
    record->addFunction("getFloatData", &Xml::getFloatData);
    record->addFunction("setFloatArrayData", &setArrayData<float, &Xml::setFloatArrayData>, "[]");
    record->addFunction("getFloatArrayData", &getArrayData<float, &Xml::getFloatArrayData>, "[]");
    record->addFunction("setDoubleData", &Xml::setDoubleData);
    record->addFunction("getDoubleData", &Xml::getDoubleData);
    record->addFunction("setDoubleArrayData", &setArrayData<double, &Xml::setDoubleArrayData>, "[]");
    record->addFunction("getDoubleArrayData", &getArrayData<double, &Xml::getDoubleArrayData>, "[]");
}

}  // namespace

// Fills the record in a fixed sequence: constructors, document and tree, arguments, then data,
// with the helpers called at the point where their rows belong. Moving a helper call or a row
// changes the registration order. The aliases at the top name one signature of an overloaded
// member for the casts below. Functions from XmlWrappers take the node as their first parameter
// and stand in where a row needs more than the plain member, such as a Variable argument or an
// ownership step.
void add(ExternClass<Xml> *record) {
    using TextGet = const String &(Xml::*)(const char *);
    using IndexGet = const String &(Xml::*)(int);
    using IndexGetConst = const String &(Xml::*)(int) const;
    using DataGet = const String &(Xml::*)();
    using NameFind = int (Xml::*)(const char *) const;
    using Print = void (Xml::*)(const char *);

    record->addConstructor();
    record->addConstructor(&newXml, ",0");

    // Document, names and children.
    record->addFunction("parse", &parse);
    record->addFunction("load", &load, ",0");
    record->addFunction("save", &save, SAVE_DEFAULTS);
    record->addFunction("getLoadPath", &Xml::getLoadPath);
    record->addFunction("clear", &clear);
    record->addFunction("setName", &DroppedResult<&Xml::setName>::run);
    record->addFunction("getName", &Xml::getName);
    record->addFunction("getParent", &Xml::getParent);
    record->addFunction("clearChildren", &Xml::clearChildren);
    record->addFunction("isChild", &Xml::isChild);
    record->addFunction("findChild", &Xml::findChild);
    record->addFunction("getNumChildren", &Xml::getNumChildren);
    // Takes an int index or a name in the same argument, so one row serves both lookups.
    record->addFunction("getChild", &getChild);
    record->addFunction("addChild", &addChild, ",0");
    record->addFunction("removeChild", &removeChild, ",0");
    record->addFunction("find", &Xml::find);
    record->addFunction("getSubTree", &Xml::getSubTree, "0");
    record->addFunction("getFormattedSubTree", &getFormattedSubTree, FORMATTED_DEFAULTS);
    record->addFunction("printUnusedData", static_cast<Print>(&Xml::printUnusedData));
    record->addFunction("clearUnusedData", &Xml::clearUnusedData);

    // Arguments.
    record->addFunction("isArg", &Xml::isArg);
    record->addFunction("getNumArgs", &Xml::getNumArgs);
    record->addFunction("findArg", static_cast<NameFind>(&Xml::findArg));
    record->addFunction("setArgName", &DroppedResult<&Xml::setArgName>::run);
    // const is part of a member pointer's type, so this cast needs the const alias, while
    // getArgValue below is reached through the plain one.
    record->addFunction("getArgName", static_cast<IndexGetConst>(&Xml::getArgName));
    record->addFunction("setArgValue", &DroppedResult<&Xml::setArgValue>::run);
    record->addFunction("getArgValue", static_cast<IndexGet>(&Xml::getArgValue));
    record->addFunction("setArg", &setArg);
    // The two getArg rows return different things: this one a Variable of the default's type, the
    // next one the argument's text.
    record->addFunction("getArg", &getArg);
    record->addFunction("getArg", static_cast<TextGet>(&Xml::getArg));
    record->addFunction("removeArg", &Xml::removeArg);
    addScalarArgs(record);
    addTypedArgs(record);
    // String arrays fit the same templates as the numbers because no separator is passed; the data
    // twins further down need wrappers that carry one.
    record->addFunction("setStringArrayArg", &setArrayArg<String, &Xml::setStringArrayArg>, ",[]");
    record->addFunction("getStringArrayArg", &getArrayArg<String, &Xml::getStringArrayArg>, ",[]");

    // Data.
    record->addFunction("getData", static_cast<DataGet>(&Xml::getData));
    record->addFunction("setData", &setData);
    record->addFunction("getData", &getData);
    record->addFunction("setRawData", &Xml::setRawData);
    record->addFunction("setXmlData", &Xml::setXmlData);
    // These two take a child's name and work on that child's data, so a script need not fetch the
    // node first.
    record->addFunction("getChildData", &getChildData);
    record->addFunction("setChildData", &setChildData);
    addScalarData(record);
    addTypedData(record);
    // The defaults string holds two commas, but the quoted one is the separator text and not a
    // border between entries, which leaves two entries for two parameters.
    record->addFunction("setStringArrayData", &setStringArrayData, SEPARATOR_DEFAULTS);
    record->addFunction("getStringArrayData", &getStringArrayData, SEPARATOR_DEFAULTS);
    record->addFunction("copy", &DroppedResult<&Xml::copy>::run);
}

}  // namespace XmlClass
}  // namespace Orvanel
