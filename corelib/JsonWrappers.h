#pragma once
// The Json script wrappers: script values to and from JSON types, script
// arrays and maps to and from a node's children, children by index or name,
// and nodes moved between a tree and the script.
#include "core/String.h"
#include "documents/Json.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace JsonWrappers {

// Whole-document operations; clear, load and parse hand a node they take out
// of its tree to the script.
void clear(Json *node);
int load(Json *node, const char *path);
int parse(Json *node, const char *text);

// Children.
Json *addChild(Json *node, const Variable &value);
Json *addNamedChild(Json *node, const char *name, const Variable &value);
Json *getChild(Json *node, const Variable &value);
Variable removeChild(Json *node, const Variable &value);

// Values by type.
void setBool(Json *node, const Variable &value);
void setNumber(Json *node, const Variable &value);
void setString(Json *node, const Variable &value);
int getBool(Json *node);
double getNumber(Json *node);
StringStack<256> getString(Json *node);

// Children to and from script vector arrays (array) and map arrays (object).
void setArray(Json *node, int array);
void getArray(Json *node, int array);
void setObject(Json *node, int map);
void getObject(Json *node, int map);

}  // namespace JsonWrappers
}  // namespace Orvanel
