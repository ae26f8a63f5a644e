// Qualified names and the walks over the scope tree: which scope a
// qualifier names, nested namespaces by path, a scope's printable prefix,
// its using list and its subtree.
#include <cstring>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {

namespace {

// Qualified names are split in a bounded copy: a longer name is cut to its
// first NAME_BUFFER - 1 bytes.
constexpr int NAME_BUFFER = 1024;

void copyName(char (&buffer)[NAME_BUFFER], const char *name) {
    size_t length = strnlen(name, NAME_BUFFER - 1);
    memcpy(buffer, name, length);
    buffer[length] = 0;
}

}  // namespace

// rest is left alone for a name without "::"; callers ask only for
// qualified names.
NameSpace *NameSpace::resolveScope(const char *name, String &rest) {
    if (!name) return this;
    char buffer[NAME_BUFFER];
    copyName(buffer, name);
    char *split = strstr(buffer, "::");
    if (!split) return this;
    if (split == buffer) {
        NameSpace *root = this;
        while (root->parent) root = root->parent;
        rest = split + 2;
        return root;
    }
    *split = 0;
    NameSpace *scope = findScope(buffer);
    rest = scope ? split + 2 : "";
    return scope;
}

// Children by name, then class bodies by class name, then the scope's own
// name, then the same from the parent outward.
NameSpace *NameSpace::findScope(const char *name) {
    if (!name) return nullptr;
    for (NameSpace *scope = this; scope; scope = scope->parent) {
        for (NameSpace *child : scope->children)
            if (strcmp(child->getName(), name) == 0) return child;
        int entry = scope->firstEntry(NameIndex::CLASSES, name);
        if (entry != -1) return scope->classes[entry].space;
        if (strcmp(scope->getName(), name) == 0) return scope;
    }
    return nullptr;
}

// Nested namespaces only: each part names a child of the scope before it.
NameSpace *NameSpace::findNameSpace(const char *name) {
    if (!name) return nullptr;
    char buffer[NAME_BUFFER];
    copyName(buffer, name);
    NameSpace *scope = this;
    for (char *part = buffer;;) {
        char *split = strstr(part, "::");
        if (split) *split = 0;
        NameSpace *found = nullptr;
        for (NameSpace *child : scope->children) {
            if (strcmp(child->getName(), part) == 0) {
                found = child;
                break;
            }
        }
        if (!found || !split) return found;
        scope = found;
        part = split + 2;
    }
}

// Outermost first, each named scope followed by "::"; unnamed scopes and
// the root add nothing.
void NameSpace::appendFullName(String &out) const {
    if (parent) parent->appendFullName(out);
    if (name && name->size()) {
        out.append(*name);
        out.append("::");
    }
}

StringStack<256> NameSpace::getFullName() const {
    StringStack<256> result;
    appendFullName(result);
    return result;
}

void NameSpace::getUsingList(Vector<NameSpace *> &list) {
    list.clear();
    for (NameSpace *scope = this; scope; scope = scope->parent) list.appendVector(scope->usings);
}

// Pre-order, depth first; the list is not emptied first.
void NameSpace::getChildren(Vector<NameSpace *> &list) {
    list.append(this);
    for (NameSpace *child : children) child->getChildren(list);
}

// Constants and classes carry no access flag; parents are not searched.
int NameSpace::isPrivate(const char *name) {
    int entry;
    if ((entry = firstEntry(NameIndex::VARIABLES, name)) != -1) return variables[entry].privateFlag;
    if ((entry = firstEntry(NameIndex::ARRAYS, name)) != -1) return arrays[entry].privateFlag;
    if ((entry = firstEntry(NameIndex::FUNCTIONS, name)) != -1) return functions[entry].privateFlag;
    if ((entry = firstEntry(NameIndex::TEMPLATES, name)) != -1) return templates[entry].privateFlag;
    return 0;
}

}  // namespace Orvanel
