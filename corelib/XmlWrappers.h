#pragma once
// The Xml script wrappers: typed values chosen by the type of a script
// value, script arrays filled from a node and a node from script arrays,
// children by index or name, and nodes moved between a tree and the script.
#include "core/String.h"
#include "core/Vector.h"
#include "corelib/ScriptArrays.h"
#include "documents/Xml.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace XmlWrappers {

// Whole-document operations; clear, load and parse hand a node they take out
// of its tree to the script.
int parse(Xml *node, const char *text);
int load(Xml *node, const char *path, int quiet);
int save(Xml *node, const char *path, int binary, const char *indent);
void clear(Xml *node);
StringStack<256> getFormattedSubTree(Xml *node, const char *path, const char *indent);

// Children.
Xml *getChild(Xml *node, const Variable &value);
Xml *addChild(Xml *node, const Variable &value, const char *args);
Variable removeChild(Xml *node, const Variable &value);

// Values by type.
void setArg(Xml *node, const char *name, const Variable &value);
Variable getArg(Xml *node, const char *name, const Variable &value);
void setData(Xml *node, const Variable &value);
Variable getData(Xml *node, const Variable &value);
void setChildData(Xml *node, const char *name, const Variable &value);
Variable getChildData(Xml *node, const char *name, const Variable &value);

// Array getters: the member reads the whole list, then the array is looked
// up and filled; the member's result is returned.
template <class E, int (Xml::*Read)(const char *, Vector<E> &)>
int getArrayArg(Xml *node, const char *name, int array) {
    Vector<E> values;
    const int result = (node->*Read)(name, values);
    ScriptArrays::fill(array, values);
    return result;
}
template <class E, int (Xml::*Read)(Vector<E> &)>
int getArrayData(Xml *node, int array) {
    Vector<E> values;
    const int result = (node->*Read)(values);
    ScriptArrays::fill(array, values);
    return result;
}
int getStringArrayData(Xml *node, int array, const char *separator);

// Array setters: the array is looked up and converted first; nothing is
// written when an element fails.
template <class E, int (Xml::*Write)(const char *, const Vector<E> &, int)>
int setArrayArgRadix(Xml *node, const char *name, int array, int radix) {
    return (node->*Write)(name, ScriptArrays::collect<E>(array), radix);
}
template <class E, int (Xml::*Write)(const char *, const Vector<E> &)>
int setArrayArg(Xml *node, const char *name, int array) {
    return (node->*Write)(name, ScriptArrays::collect<E>(array));
}
int setIntArrayData(Xml *node, int array, int radix);
template <class E, int (Xml::*Write)(const Vector<E> &)>
int setArrayData(Xml *node, int array) {
    return (node->*Write)(ScriptArrays::collect<E>(array));
}
int setStringArrayData(Xml *node, int array, const char *separator);

}  // namespace XmlWrappers
}  // namespace Orvanel
