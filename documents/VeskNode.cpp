// The Vesk node: ownership, typed argument access and usage reports.
#include "documents/VeskNode.h"

#include "core/Log.h"

namespace Orvanel {

VeskNode::VeskNode() = default;

VeskNode::~VeskNode() {
    clear();
    VeskCondition::release(conditions);
}

// Every node is watched: handles to a node its tree freed read as deleted.
OrvanelWeakHolder *VeskNode::createWeakHolder() {
    return new OrvanelWeakHolder();
}

// Deleting a child runs its destructor, which clears its own subtree in turn. The map holds the
// same pointers as args, so it is only emptied, never deleted through. The node's conditions stay.
void VeskNode::clear() {
    for (VeskNode *child : children) delete child;
    children.clear();
    for (VeskArg *arg : args) delete arg;
    args.clear();
    argMap.clear();
}

// Retaining first matters when the same chain is set again: releasing its last reference first
// would free it before it is stored.
void VeskNode::setConditions(VeskCondition *chain) {
    VeskCondition::retain(chain);
    VeskCondition::release(conditions);
    conditions = chain;
}

// Null means either no chain or an empty joined text. The returned pointer belongs to the chain
// entry, so it must not be used after that entry is released.
const char *VeskNode::getCondition() const {
    if (!conditions) return nullptr;
    const String &joined = conditions->getJoined();
    return joined.size() ? joined.get() : nullptr;
}

// The node takes ownership: clear() deletes the argument. The name must already be read, because
// the map key is made from it here.
void VeskNode::addArg(VeskArg *arg) {
    args.append(arg);
    argMap.append(String(arg->getName()))->value = arg;
}

// The result points into the argument itself, so it dangles once clear() has run.
const VeskValue *VeskNode::findArg(const char *argName) const {
    auto *node = argMap.find(String(argName));
    return node ? node->value->getValue() : nullptr;
}

bool VeskNode::isArg(const char *argName) const {
    return argMap.find(String(argName)) != nullptr;
}

// The default is used only when the argument is missing; one that is present goes through the
// getter whatever it holds. T is deduced from both def and the getter's return type, so the two
// must match exactly.
template <class T>
T VeskNode::getArg(const char *argName, T def, T (VeskValue::*getter)() const) const {
    const VeskValue *arg = findArg(argName);
    return arg ? (arg->*getter)() : def;
}

const char *VeskNode::getArgStr(const char *argName, const char *def) const {
    return getArg(argName, def, &VeskValue::getStr);
}

int VeskNode::getArgInt(const char *argName, int def) const {
    return getArg(argName, def, &VeskValue::getInt);
}

int64_t VeskNode::getArgLong(const char *argName, int64_t def) const {
    return getArg(argName, def, &VeskValue::getLong);
}

float VeskNode::getArgFloat(const char *argName, float def) const {
    return getArg(argName, def, &VeskValue::getFloat);
}

char VeskNode::getArgChar(const char *argName, char def) const {
    return getArg(argName, def, &VeskValue::getChar);
}

bool VeskNode::getArgBool(const char *argName, bool def) const {
    return getArg(argName, def, &VeskValue::getBool);
}

const Vector<String> &VeskNode::getArgArray(const char *argName) const {
    // One shared empty list lets a missing argument still return a valid reference.
    static const Vector<String> empty;
    const VeskValue *arg = findArg(argName);
    return arg ? arg->getArray() : empty;
}

// A list argument stays unflagged, so it is reported on every call.
void VeskNode::printUnusedData(const char *file) const {
    for (const VeskArg *arg : args) {
        const VeskValue *argValue = arg->getValue();
        if (argValue->isUsage()) continue;
        if (argValue->isArray()) {
            Log::error("Vesk::printUnusedData(): unused argument \"%s\" in \"%s\" node in \"%s\" file\n", arg->getName(),
                       name.get(), file);
        } else {
            Log::error("Vesk::printUnusedData(): unused argument \"%s=%s\" in \"%s\" node in \"%s\" file\n",
                       arg->getName(), argValue->getStr(), name.get(), file);
        }
    }
    if (!value.isUsage()) {
        Log::error("Vesk::printUnusedData(): unused data \"%s\" in \"%s %s\" node in \"%s\" file\n", value.getStr(),
                   type.get(), name.get(), file);
    }
    for (const VeskNode *child : children) child->printUnusedData(file);
}

// Marks the whole subtree as used, lists included, so printUnusedData() skips it.
void VeskNode::clearUnusedData() {
    for (VeskArg *arg : args) arg->getValue()->setUsage(true);
    value.setUsage(true);
    for (VeskNode *child : children) child->clearUnusedData();
}

}  // namespace Orvanel
