// Name lookups. Both families run one search:
//   1. a qualified name is searched in the scope its qualifier names, with
//      that scope's parent cut, at the same depth;
//   2. the scope's own table (the is family stops here at a name of another
//      kind, or at a reserved word);
//   3. the base class body with its parent cut, then the parent, then the
//      base class again with its parents, each one level deeper;
//   4. at the outermost level only, the using lists of the scope and its
//      ancestors, each scope with its parent cut one level deep, so using
//      is not transitive;
//   5. the get family's message, at the outermost level.
// Parent links are cut and the depth raised only for the duration of a
// nested search, and restored on every path, throws included.
//
// Step 3 reaches each base twice (cut, then whole), so a class n levels
// below its root would be searched 2^n times. A nested search that failed
// fails again for the same scope with the same parent link, since the
// name, the operation and the tables stay the same within one outermost
// lookup: each such failure is remembered for the rest of that lookup, and
// the cost stays linear in the depth with the same order and result.
#include <cstring>
#include <vector>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

enum LookupNumber {
    GET_VARIABLE,
    GET_ARRAY,
    GET_CLASS,
    GET_CONSTANT,
    GET_FUNCTION,
    GET_FUNCTION_COUNTED,
    GET_TEMPLATE_COUNTED,
    IS_VARIABLE,
    IS_ARRAY,
    IS_CLASS,
    IS_CONSTANT,
    IS_FUNCTION,
    IS_FUNCTION_COUNTED,
    IS_TEMPLATE,
    IS_TEMPLATE_COUNTED,
    NUM_LOOKUPS
};

// Nesting depth of each operation on this thread; 0 at the outermost call.
thread_local int lookupDepth[NUM_LOOKUPS];

// The nested searches of the current outermost lookup of each operation
// that found nothing: the scope and the parent link it had.
struct FailedSearch {
    const void *scope;
    const void *parent;
};
thread_local std::vector<FailedSearch> failedSearches[NUM_LOOKUPS];

bool failedBefore(const std::vector<FailedSearch> &failed, const void *scope, const void *parent) {
    for (const FailedSearch &entry : failed)
        if (entry.scope == scope && entry.parent == parent) return true;
    return false;
}

// One level deeper for the duration of a nested search.
class DepthRaise {
public:
    explicit DepthRaise(int &depth) : depth(depth) { depth++; }
    ~DepthRaise() { depth--; }
    DepthRaise(const DepthRaise &) = delete;
    DepthRaise &operator=(const DepthRaise &) = delete;

private:
    int &depth;
};

}  // namespace

struct NameSpace::Lookup {
    int number;
    NameIndex::Table table;
    uint8_t is;        // the is family: 1 or 0, shadowing, no message
    uint8_t counted;   // the argument count must match
    uint8_t defaults;  // then a pass that lets trailing default arguments out
    const char *message;
};

const NameSpace::Lookup NameSpace::LOOKUPS[] = {
    {GET_VARIABLE, NameIndex::VARIABLES, 0, 0, 0, "NameSpace::getVariableID(): can't find \"%s\" variable\n"},
    {GET_ARRAY, NameIndex::ARRAYS, 0, 0, 0, "NameSpace::getArrayID(): can't find \"%s\" array\n"},
    {GET_CLASS, NameIndex::CLASSES, 0, 0, 0, "NameSpace::getClassID(): can't find \"%s\" class\n"},
    {GET_CONSTANT, NameIndex::CONSTANTS, 0, 0, 0, "NameSpace::getConstant(): can't find \"%s\" constant\n"},
    {GET_FUNCTION, NameIndex::FUNCTIONS, 0, 0, 0, "NameSpace::getFunctionID(): can't find \"%s\" function\n"},
    {GET_FUNCTION_COUNTED, NameIndex::FUNCTIONS, 0, 1, 1,
     "NameSpace::getFunctionID(): can't find \"%s\" function with %d arguments\n"},
    {GET_TEMPLATE_COUNTED, NameIndex::TEMPLATES, 0, 1, 0,
     "NameSpace::getTemplateID(): can't find \"%s\" template with %d arguments\n"},
    {IS_VARIABLE, NameIndex::VARIABLES, 1, 0, 0, nullptr},
    {IS_ARRAY, NameIndex::ARRAYS, 1, 0, 0, nullptr},
    {IS_CLASS, NameIndex::CLASSES, 1, 0, 0, nullptr},
    {IS_CONSTANT, NameIndex::CONSTANTS, 1, 0, 0, nullptr},
    {IS_FUNCTION, NameIndex::FUNCTIONS, 1, 0, 0, nullptr},
    {IS_FUNCTION_COUNTED, NameIndex::FUNCTIONS, 1, 1, 0, nullptr},
    {IS_TEMPLATE, NameIndex::TEMPLATES, 1, 0, 0, nullptr},
    {IS_TEMPLATE_COUNTED, NameIndex::TEMPLATES, 1, 1, 0, nullptr},
};

int NameSpace::getVariableID(const char *name) { return find(LOOKUPS[GET_VARIABLE], name, 0); }
int NameSpace::getArrayID(const char *name) { return find(LOOKUPS[GET_ARRAY], name, 0); }
int NameSpace::getClassID(const char *name) { return find(LOOKUPS[GET_CLASS], name, 0); }
int NameSpace::getConstant(const char *name) { return find(LOOKUPS[GET_CONSTANT], name, 0); }
int NameSpace::getFunctionID(const char *name) { return find(LOOKUPS[GET_FUNCTION], name, 0); }
int NameSpace::getFunctionID(const char *name, int arguments) {
    return find(LOOKUPS[GET_FUNCTION_COUNTED], name, arguments);
}
int NameSpace::getTemplateID(const char *name, int arguments) {
    return find(LOOKUPS[GET_TEMPLATE_COUNTED], name, arguments);
}

int NameSpace::isVariable(const char *name) { return find(LOOKUPS[IS_VARIABLE], name, 0) != -1; }
int NameSpace::isArray(const char *name) { return find(LOOKUPS[IS_ARRAY], name, 0) != -1; }
int NameSpace::isClass(const char *name) { return find(LOOKUPS[IS_CLASS], name, 0) != -1; }
int NameSpace::isConstant(const char *name) { return find(LOOKUPS[IS_CONSTANT], name, 0) != -1; }
int NameSpace::isFunction(const char *name) { return find(LOOKUPS[IS_FUNCTION], name, 0) != -1; }
int NameSpace::isFunction(const char *name, int arguments) {
    return find(LOOKUPS[IS_FUNCTION_COUNTED], name, arguments) != -1;
}
int NameSpace::findOwnFunction(const char *name, int arguments) {
    if (!name || !*name || strstr(name, "::")) return -1;
    return findOwn(LOOKUPS[IS_FUNCTION_COUNTED], name, arguments);
}
int NameSpace::isTemplate(const char *name) { return find(LOOKUPS[IS_TEMPLATE], name, 0) != -1; }
int NameSpace::isTemplate(const char *name, int arguments) {
    return find(LOOKUPS[IS_TEMPLATE_COUNTED], name, arguments) != -1;
}

// Symbol ids never equal -1 (the index stays below 0x3FFF), so -1 means
// "not found" for every operation; constants answer their pool index.
int NameSpace::find(const Lookup &lookup, const char *name, int arguments) {
    // An empty name is no name: unnamed entries are not reachable by name.
    if (!name || !*name) return -1;
    if (strstr(name, "::")) return findQualified(lookup, name, arguments);

    int &depth = lookupDepth[lookup.number];
    std::vector<FailedSearch> &failed = failedSearches[lookup.number];
    if (depth == 0) failed.clear();

    int found = findOwn(lookup, name, arguments);
    if (found != -1) return found;
    if (lookup.is && checkName(name)) return -1;
    if (depth != 0 && failedBefore(failed, this, parent)) return -1;

    NameSpace *base = findBaseSpace();
    if (base) {
        DepthRaise raise(depth);
        NameSpace::ParentCut cut(base);
        if ((found = base->find(lookup, name, arguments)) != -1) return found;
    }
    if (parent) {
        DepthRaise raise(depth);
        if ((found = parent->find(lookup, name, arguments)) != -1) return found;
    }
    if (base) {
        DepthRaise raise(depth);
        if ((found = base->find(lookup, name, arguments)) != -1) return found;
    }
    if (depth != 0) {
        failed.push_back({this, parent});
        return -1;
    }

    if ((found = findInUsings(lookup, name, arguments)) != -1) return found;
    if (!lookup.is) throwError(lookup.message, name, arguments);
    return -1;
}

// The rest of the name is searched in the qualifier's scope at the same
// depth: that search may use the scope's using list and gives the message
// with the rest of the name. Kept out of find() so that the frames of deep
// scope chains stay small.
int NameSpace::findQualified(const Lookup &lookup, const char *name, int arguments) {
    String rest;
    NameSpace *scope = resolveScope(name, rest);
    if (!scope) return -1;
    NameSpace::ParentCut cut(scope);
    return scope->find(lookup, rest.get(), arguments);
}

int NameSpace::findInUsings(const Lookup &lookup, const char *name, int arguments) {
    VectorStack<NameSpace *, 16> list;
    getUsingList(list);
    int &depth = lookupDepth[lookup.number];
    for (NameSpace *scope : list) {
        DepthRaise raise(depth);
        NameSpace::ParentCut cut(scope);
        int found = scope->find(lookup, name, arguments);
        if (found != -1) return found;
    }
    return -1;
}

int NameSpace::findOwn(const Lookup &lookup, const char *name, int arguments) {
    const NameIndex::Table table = lookup.table;
    int match = firstEntry(table, name);
    if (match == -1) return -1;
    if (lookup.counted) {
        auto countOf = [&](int entry) {
            return table == NameIndex::FUNCTIONS ? functions[entry].arguments.size() : templates[entry].arguments.size();
        };
        int first = match;
        match = -1;
        for (int entry = first; entry != -1 && match == -1; entry = index.next(table, entry))
            if (countOf(entry) == arguments) match = entry;
        // Only after the whole exact pass: an exact match anywhere wins.
        for (int entry = first; entry != -1 && match == -1 && lookup.defaults && arguments >= 0;
             entry = index.next(table, entry)) {
            const Vector<Argument, int8_t> &records = functions[entry].arguments;
            if (records.size() <= arguments) continue;
            bool optional = true;
            for (int i = arguments; i < records.size() && optional; i++) optional = records[i].defaultText.size() != 0;
            if (optional) match = entry;
        }
        if (match == -1) return -1;
    }
    if (lookup.is && table == NameIndex::VARIABLES) variables[match].used = 1;
    if (lookup.is && table == NameIndex::ARRAYS) arrays[match].used = 1;
    if (table == NameIndex::CONSTANTS) return constants[match].index;
    return makeID(match, id);
}

// Ids that name no entry (a record restored wrongly, a class declared but
// not yet given a body) give no base rather than a wild read. A class whose
// base is itself is not searched twice.
NameSpace *NameSpace::findBaseSpace() const {
    if (classID == -1 || !interpreter) return nullptr;
    auto classEntry = [this](int symbol) -> const ClassEntry * {
        if (symbol < 0) return nullptr;
        int scope = scopeOf(symbol), entry = indexOf(symbol);
        if (scope >= interpreter->nameSpaces.size() || !interpreter->nameSpaces[scope]) return nullptr;
        const NameSpace *declaring = interpreter->nameSpaces[scope];
        return entry < declaring->classes.size() ? &declaring->classes[entry] : nullptr;
    };
    const ClassEntry *own = classEntry(classID);
    if (!own || own->userClass < 0 || own->userClass >= interpreter->userClasses.size()) return nullptr;
    const UserClass *record = interpreter->userClasses[own->userClass];
    const ClassEntry *base = record ? classEntry(record->baseClassID) : nullptr;
    return base && base->space != this ? base->space : nullptr;
}

}  // namespace Orvanel
