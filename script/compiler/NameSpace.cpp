// Scopes: construction, registration, destruction and the walks to the
// enclosing function, class, loop and switch.
#include "script/compiler/NameSpace.h"

#include <cstring>

#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

// Both tests come before anything is registered: a refused scope leaves the
// scope table and the parent as they were.
NameSpace::NameSpace(NameSpace *parent, const char *name) : interpreter(Interpreter::current()) {
    if (name && strchr(name, ':')) throwError("NameSpace::NameSpace(): bad namespace name \"%s\"\n", name);
    if (!interpreter) throwError("NameSpace::NameSpace(): unknown thread\n");
    // Released slots still count: the table never shrinks.
    if (interpreter->nameSpaces.size() >= MAX_SCOPES)
        throwError("NameSpace::NameSpace(): maximum namespace is %d\n", MAX_SCOPES);
    id = interpreter->addNameSpace(this);
    publishTables();
    this->parent = parent;
    if (parent) parent->children.append(this);
    if (name && *name) this->name = new String(name);
}

NameSpace::NameSpace() : interpreter(Interpreter::current()) {}

// A scope releases only the slot that holds it: an unregistered scope (the
// plain constructor's id 0) must not free another scope's id.
NameSpace::~NameSpace() {
    treeChanged();
    if (interpreter && id >= 0 && id < interpreter->nameSpaces.size() && interpreter->nameSpaces[id] == this)
        interpreter->removeNameSpace(id);
    if (parent) {
        Vector<NameSpace *> &siblings = parent->children;
        for (int i = 0; i < siblings.size(); i++) {
            if (siblings[i] == this) {
                siblings.remove(i);
                break;
            }
        }
    }
    // A child with no parent does not try to leave our list while we walk it.
    for (NameSpace *child : children) {
        child->parent = nullptr;
        delete child;
    }
    delete name;
}

void NameSpace::publishTables() {
    treeChanged();
    if (!interpreter || id < 0 || id >= interpreter->nameSpaces.size() || interpreter->nameSpaces[id] != this) return;
    interpreter->nameSpaceVariables[id] = values.get();
    interpreter->nameSpaceArrays[id] = arrayIDs.get();
}

const String &NameSpace::getEntryName(NameIndex::Table table, int index) const {
    switch (table) {
        case NameIndex::CONSTANTS: return constants[index].name;
        case NameIndex::VARIABLES: return variables[index].name;
        case NameIndex::ARRAYS: return arrays[index].name;
        case NameIndex::FUNCTIONS: return functions[index].name;
        case NameIndex::CLASSES: return classes[index].name;
        default: return templates[index].name;
    }
}

const char *NameSpace::getAttributeName(int index) const {
    if (index < 0 || index >= attributes.size()) return nullptr;
    return attributes[index].get();
}

int NameSpace::findFunctionID() const {
    for (const NameSpace *scope = this; scope; scope = scope->parent)
        if (scope->functionID != -1) return scope->functionID;
    return -1;
}

int NameSpace::findClassID() const {
    for (const NameSpace *scope = this; scope; scope = scope->parent)
        if (scope->classID != -1) return scope->classID;
    return -1;
}

NameSpace *NameSpace::findLoop() {
    for (NameSpace *scope = this; scope; scope = scope->parent)
        if (scope->loopFlag) return scope;
    return nullptr;
}

NameSpace *NameSpace::findSwitch() {
    for (NameSpace *scope = this; scope; scope = scope->parent)
        if (scope->switchFlag) return scope;
    return nullptr;
}

// A scope with both flags counts as a loop.
int NameSpace::isInLoop() const {
    for (const NameSpace *scope = this; scope; scope = scope->parent) {
        if (scope->loopFlag) return 1;
        if (scope->switchFlag) return 0;
    }
    return 0;
}

int NameSpace::isInSwitch() const {
    for (const NameSpace *scope = this; scope; scope = scope->parent) {
        if (scope->loopFlag) return 0;
        if (scope->switchFlag) return 1;
    }
    return 0;
}

}  // namespace Orvanel
