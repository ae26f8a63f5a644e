/*
 * Converts between script values and Json nodes, and keeps track of who owns a node when it moves
 * between a script and a tree. Setters choose the conversion by the type tag of the value and
 * getters by the type of the node; the scalar ones throw for a type they do not handle. Nodes held
 * by scripts enter a tree through attachNode and leave it through handOver, while clear, load and
 * parse run under keepingOwner. The array and map functions receive an id and look up the
 * container in the current interpreter.
 */
#include "corelib/JsonWrappers.h"

#include <cstring>

#include "corelib/NodeOwnership.h"
#include "script/runtime/ThrowError.h"
#include "script/values/VariableMap.h"

namespace Orvanel {
namespace JsonWrappers {

namespace {

// Unordered compares: a NaN is neither, so it reads as false.
bool nonZero(double value) { return value < 0.0 || value > 0.0; }

// The match is exact, so "True" and "1" read as false. The null test comes first because strcmp
// must not be given a null pointer.
bool isTrueText(const char *text) { return text && strcmp(text, "true") == 0; }

// The function name is passed in so that the message names the method the script called. The text
// behind get() is needed only until throwError leaves, within the same statement.
[[noreturn]] void unknownArgument(const char *function, const Variable &value) {
    throwError("Json::%s(): unknown type of argument (%s)\n", function, value.getTypeName().get());
}

// A child as a script value: containers as the node itself, which the tree
// keeps owning.
void childValue(Interpreter *interpreter, Variable &slot, Json *child) {
    // Null and bool both become ints, so their Json type does not survive a round trip: a true
    // member read by getObject arrives as 1, and setObject then adds it as a number. Objects and
    // arrays reach the default branch.
    switch (child->getType()) {
        case Json::JSON_NULL:
            slot.setInt(0);
            break;
        case Json::JSON_BOOL:
            slot.setInt(child->getBool() ? 1 : 0);
            break;
        case Json::JSON_NUMBER:
            slot.setDouble(child->getNumber());
            break;
        case Json::JSON_STRING:
            slot.setString(child->getString());
            break;
        default:
            slot.setExternClassObject(interpreter, NodeOwnership::typeOf<Json>(), child, 0, 0);
    }
}

// Attaches a node a script value holds; a refused one keeps its owner.
Json *attachNode(Interpreter *interpreter, Json *node, const Variable &value) {
    // addChild returns null for a refused node, and that null is passed on to attached and to the
    // caller, so callers must test the result before using it.
    Json *added = node->addChild(NodeOwnership::nodeOf<Json>(interpreter, value));
    NodeOwnership::attached(added);
    return added;
}

// Tells numbers from the values that setArray and setObject treat as a node or as text.
bool isNumberValue(const Variable &value) {
    const int type = value.getType();
    return type == Variable::INT || type == Variable::FLOAT || type == Variable::DOUBLE;
}

}  // namespace

// The member runs inside the callback so that keepingOwner surrounds the whole change. load and
// parse do the same and return the result of the callback.
void clear(Json *node) {
    NodeOwnership::keepingOwner(node, [&] { node->clear(); });
}

int load(Json *node, const char *path) {
    return NodeOwnership::keepingOwner(node, [&] { return node->load(path); });
}

int parse(Json *node, const char *text) {
    return NodeOwnership::keepingOwner(node, [&] { return node->parse(text); });
}

// A value that holds a node attaches that very node; any other value is read as text for a new
// Json. The node test must come first, or a held node would be read as text.
Json *addChild(Json *node, const Variable &value) {
    Interpreter *interpreter = CoreSupport::interpreter();
    if (NodeOwnership::holdsNode<Json>(interpreter, value)) return attachNode(interpreter, node, value);
    Json *child = new Json(value.getStringSafe());
    // Once accepted, the new child belongs to the tree. A refused one still belongs to this
    // function and would leak without the delete.
    if (node->addChild(child)) return child;
    delete child;
    return nullptr;
}

// Only a string value is stored as text. Every other type goes through getDoubleSafe, so this form
// has no branch that attaches a node.
Json *addNamedChild(Json *node, const char *name, const Variable &value) {
    if (value.getType() == Variable::STRING) return node->addChild(name, value.getStringSafe());
    return node->addChild(name, value.getDoubleSafe());
}

// Only an int is an index; any other value names the child.
Json *getChild(Json *node, const Variable &value) {
    if (value.getType() != Variable::INT) return node->getChild(value.getStringSafe());
    const int index = value.getIntSafe();
    // With three children, 0 to 2 pass and -1 and 3 throw. The test precedes getChild so that the
    // member sees only valid indices.
    if (index < 0 || index >= node->getNumChildren()) throw "Json::getChild(): bad child number\n";
    return node->getChild(index);
}

// A held node is removed by its pointer, any other value by name. The tree gives the node up, so
// the result goes through handOver rather than out as a plain pointer.
Variable removeChild(Json *node, const Variable &value) {
    Interpreter *interpreter = CoreSupport::interpreter();
    Json *removed = NodeOwnership::holdsNode<Json>(interpreter, value)
                        ? node->removeChild(NodeOwnership::nodeOf<Json>(interpreter, value))
                        : node->removeChild(value.getStringSafe());
    return NodeOwnership::handOver(removed);
}

// Numbers are true unless zero or NaN, so 0.5 and -1 give true. Strings follow isTrueText, and
// other types throw before the node is changed.
void setBool(Json *node, const Variable &value) {
    switch (value.getType()) {
        case Variable::INT:
            return node->setBool(value.getIntSafe() != 0);
        case Variable::FLOAT:
        case Variable::DOUBLE:
            return node->setBool(nonZero(value.getDoubleSafe()));
        case Variable::STRING:
            return node->setBool(isTrueText(value.getStringSafe()));
        default:
            unknownArgument("setBool", value);
    }
}

void setNumber(Json *node, const Variable &value) {
    switch (value.getType()) {
        case Variable::INT:
        case Variable::FLOAT:
        case Variable::DOUBLE:
            return node->setNumber(value.getDoubleSafe());
        case Variable::STRING:
            return node->setNumber(String::atod(value.getStringSafe()));
        default:
            unknownArgument("setNumber", value);
    }
}

void setString(Json *node, const Variable &value) {
    switch (value.getType()) {
        case Variable::INT:
            return node->setString(String::format("%d", value.getIntSafe()).get());
        case Variable::FLOAT:
            return node->setString(String::format("%.9g", static_cast<double>(value.getFloatSafe())).get());
        case Variable::DOUBLE:
            return node->setString(String::format("%.17g", value.getDoubleSafe()).get());
        case Variable::STRING:
            return node->setString(value.getStringSafe());
        default:
            unknownArgument("setString", value);
    }
}

// Uses the same truth rules as setBool, applied to the stored type. Null, object and array nodes
// throw instead of reading as false.
int getBool(Json *node) {
    switch (node->getType()) {
        case Json::JSON_BOOL:
            return node->getBool() ? 1 : 0;
        case Json::JSON_NUMBER:
            return nonZero(node->getNumber()) ? 1 : 0;
        case Json::JSON_STRING:
            return isTrueText(node->getString()) ? 1 : 0;
        default:
            throw "Json::getBool(): unknown json type\n";
    }
}

// A string node is parsed on each call and is not turned into a number node. Null throws here,
// although getArray and getObject deliver it as 0.
double getNumber(Json *node) {
    switch (node->getType()) {
        case Json::JSON_BOOL:
            return node->getBool() ? 1.0 : 0.0;
        case Json::JSON_NUMBER:
            return node->getNumber();
        case Json::JSON_STRING:
            return String::atod(node->getString());
        default:
            throw "Json::getNumber(): unknown json type\n";
    }
}

// Unlike getBool and getNumber, this accepts a null node and returns the word "null", the same
// text as a string node holding that word. Objects and arrays throw.
StringStack<256> getString(Json *node) {
    switch (node->getType()) {
        case Json::JSON_NULL:
            return StringStack<256>("null");
        case Json::JSON_BOOL:
            return StringStack<256>(node->getBool() ? "true" : "false");
        case Json::JSON_NUMBER:
            return String::format("%.17g", node->getNumber());
        case Json::JSON_STRING:
            return StringStack<256>(node->getString());
        default:
            throw "Json::getString(): unknown json type\n";
    }
}

// The type is set first and existing children stay; a failing element
// leaves what was appended before it.
void setArray(Json *node, int array) {
    Interpreter *interpreter = CoreSupport::interpreter();
    const Vector<Variable> &values = interpreter->getArrayVector(array);
    node->setArray();
    for (const Variable &value : values) {
        // Numbers are tested first, then nodes, and what remains is read as text. The null name
        // leaves new number and text elements unnamed, while an attached node is not renamed here.
        if (isNumberValue(value))
            node->addChild(nullptr, value.getDoubleSafe());
        else if (NodeOwnership::holdsNode<Json>(interpreter, value))
            attachNode(interpreter, node, value);
        else
            node->addChild(nullptr, value.getStringSafe());
    }
}

void getArray(Json *node, int array) {
    Interpreter *interpreter = CoreSupport::interpreter();
    Vector<Variable> &values = interpreter->getArrayVector(array);
    // The resize drops surplus elements of the old array, and the loop overwrites every slot that
    // remains. A node without children therefore leaves the array empty.
    values.resize(node->getNumChildren());
    for (int i = 0; i < values.size(); i++) childValue(interpreter, values[i], node->getChild(i));
}

// Keys in the map's ascending order; an attached node takes its key as name.
void setObject(Json *node, int map) {
    Interpreter *interpreter = CoreSupport::interpreter();
    const VariableMap &entries = interpreter->getArrayMap(map);
    node->setObject();
    for (const auto &entry : entries) {
        const char *key = entry.key.getStringSafe();
        const Variable &value = entry.value;
        if (isNumberValue(value)) {
            node->addChild(key, value.getDoubleSafe());
        } else if (NodeOwnership::holdsNode<Json>(interpreter, value)) {
            // The name can be set only after attaching, because attachNode takes no key. A refused
            // node returns null and keeps its old name, and the loop goes on with the next entry.
            if (Json *added = attachNode(interpreter, node, value)) added->setName(key);
        } else {
            node->addChild(key, value.getStringSafe());
        }
    }
}

// Of several children with one name the last one stays.
void getObject(Json *node, int map) {
    Interpreter *interpreter = CoreSupport::interpreter();
    VariableMap &entries = interpreter->getArrayMap(map);
    // Without this, keys from an earlier use of the map would remain beside the members of this
    // node.
    entries.clear();
    for (int i = 0; i < node->getNumChildren(); i++) {
        Json *child = node->getChild(i);
        Variable key;
        key.setString(child->getName());
        // append returns the entry for the key and its value is then overwritten, so children a=1
        // and a=2 leave a single a with 2. The key is moved away here, which is why each pass
        // builds a new one.
        childValue(interpreter, entries.append(std::move(key))->value, child);
    }
}

}  // namespace JsonWrappers
}  // namespace Orvanel
