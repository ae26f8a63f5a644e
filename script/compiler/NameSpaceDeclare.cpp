// Declarations: every name a script declares enters its scope here and gets
// its symbol id. Each operation tests the name, then the kind's limit, and
// only then changes anything, so a refused declaration leaves the scope, the
// constant pool and the array and class tables as they were.
#include <cstring>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// Unnamed entries (compiler temporaries) are stored with the empty name.
const char *storedName(const char *name) { return name ? name : ""; }

// Declared types of variables and array elements.
bool isDeclaredType(int type) { return type >= Variable::INT && type <= Variable::EXTERN_CLASS; }

void testLimit(int count, int limit, const char *operation, const char *kind) {
    if (count >= limit) throwError("NameSpace::%s(): maximum %s count per namespace is %d\n", operation, kind, limit);
}

// Appends the entry of a declared name to table, marked private while the
// scope's private section lasts; answers the entry's index.
template <class Entry, class Count>
int appendEntry(Vector<Entry, Count> &table, const char *name, uint8_t privateFlag) {
    Entry entry;
    entry.name = storedName(name);
    entry.privateFlag = privateFlag;
    table.append(std::move(entry));
    return table.size() - 1;
}

}  // namespace

// The reserved words are a set ordered as the set orders texts; walking its
// tree with the bytes of name needs no String to be made.
int NameSpace::isReservedWord(const char *name) const {
    for (auto *node = interpreter->reservedWords.getRoot(); node;) {
        int order = strcmp(name, node->key.get());
        if (order == 0) return 1;
        node = order < 0 ? node->smaller : node->greater;
    }
    return 0;
}

int NameSpace::firstEntry(NameIndex::Table table, const char *name) {
    index.sync(*this);
    return index.first(*this, table, name);
}

// An empty name is no name: it passes like null.
int NameSpace::checkName(const char *name) {
    if (!name || !*name) return 0;
    if (strstr(name, "::")) throwError("NameSpace::checkName(): bad name \"%s\"\n", name);
    if (interpreter && isReservedWord(name)) return 1;
    index.sync(*this);
    return index.contains(*this, name) ? 1 : 0;
}

void NameSpace::testName(const char *name, const char *operation) {
    if (checkName(name)) throwError("NameSpace::%s(): name \"%s\" is already defined\n", operation, name);
}

// Overloads differ by argument count; only the first entry of the name is
// compared. A name taken by another kind or a reserved word is refused.
void NameSpace::testOverload(NameIndex::Table table, const char *name, int arguments, const char *operation,
                             const char *kind) {
    if (!checkName(name)) return;
    int first = firstEntry(table, name);
    if (first == -1) throwError("NameSpace::%s(): name \"%s\" is already defined\n", operation, name);
    int count = table == NameIndex::FUNCTIONS ? functions[first].arguments.size() : templates[first].arguments.size();
    if (count == arguments)
        throwError("NameSpace::%s(): \"%s\" %s with %d arguments is already defined\n", operation, name, kind,
                   arguments);
}

int NameSpace::addConstant(const char *name, const Variable &value) {
    testName(name, "addConstant");
    testLimit(constants.size(), MAX_ENTRIES, "addConstant", "constant");
    ConstantEntry entry;
    entry.name = storedName(name);
    entry.index = interpreter->internConstant(value);
    constants.append(std::move(entry));
    return constants[constants.size() - 1].index;
}

// The value starts as the type's default; an object type holds a null
// reference that names its class.
int NameSpace::addVariable(int type, int classID, const char *name) {
    testName(name, "addVariable");
    testLimit(variables.size(), MAX_ENTRIES, "addVariable", "variable");
    if (!isDeclaredType(type)) throwError("NameSpace::addVariable(): unknown type %d\n", type);
    Variable value;
    value.setType(type);
    value.setClassID(classID);
    const int index = appendEntry(variables, name, privateFlag);
    values.append(std::move(value));
    publishTables();
    return makeID(index, id);
}

// The array stays unconstructed until its declaration runs. Its id is the
// next slot of the array table: ids freed at run time are not reused here.
int NameSpace::addArray(int type, int classID, const char *name) {
    testName(name, "addArray");
    testLimit(arrays.size(), MAX_ENTRIES, "addArray", "array");
    if (!isDeclaredType(type)) throwError("NameSpace::addArray(): unknown type %d\n", type);
    UserArray *array = new UserArray();
    if (!array) throwError("NameSpace::addArray(): can't allocate memory\n");
    array->elementType = static_cast<uint8_t>(type);
    array->classID = classID;
    const int index = appendEntry(arrays, name, privateFlag);
    SpinLockGuard guard(&interpreter->registryLock);
    arrayIDs.append(interpreter->userArrays.size());
    publishTables();
    interpreter->userArrays.append(array);
    return makeID(index, id);
}

int NameSpace::addFunction(const char *name, int arguments) {
    testOverload(NameIndex::FUNCTIONS, name, arguments, "addFunction", "function");
    testLimit(functions.size(), MAX_FUNCTIONS, "addFunction", "function");
    const int index = appendEntry(functions, name, privateFlag);
    UserClass::classesChanged();
    functionAddresses.append(-1);
    functionAddressData = functionAddresses.get();
    return makeID(index, id);
}

// The record goes to the end of the user class table; the entry keeps its index.
int NameSpace::addClass(const char *name) {
    testName(name, "addClass");
    testLimit(classes.size(), MAX_CLASSES, "addClass", "class");
    UserClass *userClass = new UserClass();
    if (!userClass) throwError("NameSpace::addClass(): can't allocate memory\n");
    ClassEntry entry;
    entry.name = storedName(name);
    entry.userClass = interpreter->userClasses.size();
    classes.append(std::move(entry));
    int symbol = makeID(classes.size() - 1, id);
    userClass->classID = symbol;
    interpreter->userClasses.append(userClass);
    return symbol;
}

int NameSpace::addTemplate(const char *name, int arguments) {
    testOverload(NameIndex::TEMPLATES, name, arguments, "addTemplate", "template");
    testLimit(templates.size(), MAX_ENTRIES, "addTemplate", "template");
    return makeID(appendEntry(templates, name, privateFlag), id);
}

// Each text is kept once per scope.
int NameSpace::addAttribute(const char *text) {
    if (!text || !*text) return -1;
    for (int i = 0; i < attributes.size(); i++)
        if (strcmp(attributes[i].get(), text) == 0) return i;
    if (attributes.size() >= MAX_ATTRIBUTES)
        throwError("NameSpace::addAttribute(): maximum attributes count per namespace is %d\n", MAX_ATTRIBUTES);
    attributes.append(String(text));
    return attributes.size() - 1;
}

void NameSpace::addUsing(NameSpace *scope) {
    if (!scope) return;
    for (NameSpace *known : usings)
        if (known == scope) return;
    usings.append(scope);
}

// The entry keeps its symbol id, value, flags and used mark.
int NameSpace::rename(NameIndex::Table table, const char *name, const char *newName, const char *operation,
                      const char *kind) {
    if (checkName(newName)) throwError("NameSpace::%s(): name \"%s\" is already defined\n", operation, newName);
    int entry = firstEntry(table, name);
    if (entry == -1) throwError("NameSpace::%s(): can't find \"%s\" %s\n", operation, storedName(name), kind);
    String &entryName = table == NameIndex::VARIABLES ? variables[entry].name : arrays[entry].name;
    entryName = storedName(newName);
    index.clear();
    return 1;
}

int NameSpace::renameVariable(const char *name, const char *newName) {
    return rename(NameIndex::VARIABLES, name, newName, "renameVariable", "variable");
}

int NameSpace::renameArray(const char *name, const char *newName) {
    return rename(NameIndex::ARRAYS, name, newName, "renameArray", "array");
}

}  // namespace Orvanel
