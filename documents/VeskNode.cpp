// The Vesk node: ownership, typed argument access and usage reports.
#include "documents/VeskNode.h"

#include "core/Log.h"

namespace Orvanel {

VeskNode::VeskNode() = default;

VeskNode::~VeskNode() {
    clear();
    VeskCondition::release(conditions);
}

OrvanelWeakHolder *VeskNode::createWeakHolder() {
    return nullptr;
}

void VeskNode::clear() {
    for (VeskNode *child : children) delete child;
    children.clear();
    for (VeskArg *arg : args) delete arg;
    args.clear();
    argMap.clear();
}

void VeskNode::setConditions(VeskCondition *chain) {
    VeskCondition::retain(chain);
    VeskCondition::release(conditions);
    conditions = chain;
}

const char *VeskNode::getCondition() const {
    if (!conditions) return nullptr;
    const String &joined = conditions->getJoined();
    return joined.size() ? joined.get() : nullptr;
}

void VeskNode::addArg(VeskArg *arg) {
    args.append(arg);
    argMap.append(String(arg->getName()))->value = arg;
}

const VeskValue *VeskNode::findArg(const char *argName) const {
    auto *node = argMap.find(String(argName));
    return node ? node->value->getValue() : nullptr;
}

bool VeskNode::isArg(const char *argName) const {
    return argMap.find(String(argName)) != nullptr;
}

const char *VeskNode::getArgStr(const char *argName, const char *def) const {
    const VeskValue *arg = findArg(argName);
    return arg ? arg->getStr() : def;
}

int VeskNode::getArgInt(const char *argName, int def) const {
    const VeskValue *arg = findArg(argName);
    return arg ? arg->getInt() : def;
}

int64_t VeskNode::getArgLong(const char *argName, int64_t def) const {
    const VeskValue *arg = findArg(argName);
    return arg ? arg->getLong() : def;
}

float VeskNode::getArgFloat(const char *argName, float def) const {
    const VeskValue *arg = findArg(argName);
    return arg ? arg->getFloat() : def;
}

char VeskNode::getArgChar(const char *argName, char def) const {
    const VeskValue *arg = findArg(argName);
    return arg ? arg->getChar() : def;
}

bool VeskNode::getArgBool(const char *argName, bool def) const {
    const VeskValue *arg = findArg(argName);
    return arg ? arg->getBool() : def;
}

const Vector<String> &VeskNode::getArgArray(const char *argName) const {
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

void VeskNode::clearUnusedData() {
    for (VeskArg *arg : args) arg->getValue()->setUsage(true);
    value.setUsage(true);
    for (VeskNode *child : children) child->clearUnusedData();
}

}  // namespace Orvanel
