#include "script/binding/ExternClassFunctionTable.h"

#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "script/binding/ExternClass.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace ExternClassTable {

namespace {

// Recursive: filling a derived record reads, and so fills, its bases.
std::recursive_mutex fillLock;

// Appends an empty entry and answers it; null after a message when the
// table is at its limit or its storage cannot grow. The Vector raises its
// capacity only once the new storage exists, so a failure changes nothing.
ExternClassFunctionInfo *appendEntry(ExternClassFunctionVector &functions, const char *operation,
                                     const char *name) {
    if (functions.size() >= MAX_FUNCTIONS) {
        Log::error("ExternClass::%s(): can't add \"%s\" function, the table is full\n", operation, name);
        return nullptr;
    }
    try {
        functions.append(ExternClassFunctionInfo());
    } catch (const char *) {
        Log::error("ExternClass::%s(): can't allocate memory for \"%s\" function\n", operation, name);
        return nullptr;
    }
    return &functions[functions.size() - 1];
}

}  // namespace

bool sameName(const char *left, const char *right) {
    if (left == right) return true;
    return left && right && strcmp(left, right) == 0;
}

bool addOwn(ExternClassFunctionVector &functions, const char *name, void *adapter, const ExternTypeId &type,
            int numArgs, const String &defaults) {
    for (const ExternClassFunctionInfo &entry : functions) {
        if (entry.num_args == numArgs && sameName(entry.name.get(), name ? name : "")) {
            Log::error("ExternClass::add_function(): \"%s\" function with %d arguments is already defined\n",
                       name ? name : "", numArgs);
            return false;
        }
    }
    ExternClassFunctionInfo *entry = appendEntry(functions, "add_function", name ? name : "");
    if (!entry) return false;
    // A null name assigns as the empty one.
    entry->name = name;
    entry->type = type;
    entry->setDefaults(defaults.get());
    entry->function = adapter;
    entry->num_args = static_cast<int16_t>(numArgs);
    entry->base_index = -1;
    entry->function_index = -1;
    return true;
}

void inherit(ExternClassFunctionVector &functions, ExternClassBase &base, int baseIndex) {
    const int count = base.get_num_functions();
    for (int i = 0; i < count; i++) {
        const ExternClassFunctionInfo &source = base.get_function_info(i);
        ExternClassFunctionInfo *entry = appendEntry(functions, "addBaseClass", source.name.get());
        if (!entry) continue;
        entry->name = source.name;
        entry->type = base.get_function_type(i);
        entry->setDefaults(base.get_function_defaults(i).get());
        entry->function = nullptr;
        entry->num_args = static_cast<int16_t>(base.get_function_num_args(i));
        entry->base_index = static_cast<int16_t>(baseIndex);
        entry->function_index = static_cast<int16_t>(i);
    }
}

int find(const ExternClassFunctionVector &functions, const char *name, int numArgs, const char *className) {
    const int count = functions.size();
    for (int i = 0; i < count; i++)
        if (functions[i].num_args == numArgs && sameName(functions[i].name.get(), name)) return i;
    // The first entry of the name that has defaults, even when a later one
    // would fit the count: the caller checks the count against the text.
    for (int i = 0; i < count; i++)
        if (functions[i].defaults && functions[i].defaults->size() != 0 && sameName(functions[i].name.get(), name))
            return i;
    throwError("ExternClass::get_function(): can't find \"%s\" function with %d arguments in \"%s\" class\n",
               name ? name : "", numArgs, className);
}

int has(const ExternClassFunctionVector &functions, const char *name) {
    for (const ExternClassFunctionInfo &entry : functions)
        if (sameName(entry.name.get(), name)) return 1;
    return 0;
}

FillGuard::FillGuard() { fillLock.lock(); }

FillGuard::~FillGuard() { fillLock.unlock(); }

}  // namespace ExternClassTable
}  // namespace Orvanel
