#include "script/runtime/Interpreter.h"

#include "core/Log.h"
#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternClass.h"
#include "script/compiler/NameSpace.h"
#include "script/library/BuiltinLibrary.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Optimizer.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// Names that no script may declare in any scope.
const char *const RESERVED_WORDS[Interpreter::NUM_RESERVED_WORDS] = {
    "void", "int", "long", "float", "double", "vec2", "vec3", "vec4", "dvec2", "dvec3", "dvec4", "ivec2", "ivec3",
    "ivec4", "mat4", "dmat4", "quat", "string", "breakpoint", "class", "template", "namespace", "using", "enum",
    "virtual", "this", "super", "new", "delete", "goto", "if", "else", "forloop", "foreach", "foreachkey", "for",
    "while", "do", "switch", "break", "is", "continue", "case", "yield", "wait", "return", "throw", "typeid",
    "typeof", "typeinfo", "classid", "functionid", "instanceid", "instanceinfo", "class_cast", "class_append",
    "class_remove", "class_manage", "call", "thread", "is_thread", "kill_thread", "run_threads", "as_int",
    "as_float", "is_null", "is_int", "is_long", "is_float", "is_double", "is_vec2", "is_vec3", "is_vec4",
    "is_dvec2", "is_dvec3", "is_dvec4", "is_ivec2", "is_ivec3", "is_ivec4", "is_mat4", "is_quat", "is_string",
    "is_variable", "set_variable", "get_variable", "is_function", "get_function", "is_base_class", "is_user_class",
    "is_extern_class", "is_vector", "is_map", "get_extern_info", "get_stack_dump", "get_call_stack", "get_analyze",
    "get_disassemble", "get_memory_usage",
};

// Defined for every build: scripts test them with #ifdef.
const char *const FEATURE_DEFINES[] = {
    "HAS_SOCKET", "HAS_BLOB", "HAS_XML",    "HAS_VESK",  "HAS_SPLINE_GRAPH",
    "HAS_PATH",   "HAS_MESH", "HAS_BOUNDS", "HAS_IMAGE", "HAS_REGEXP",
};

// Takes the first free id and moves the last one into its place, so after
// ids 3, 5 and 7 are freed in that order the next ids are 3, 7 and 5.
int takeFreeId(Vector<int> &freeIds) {
    int id = freeIds[0];
    freeIds[0] = freeIds[freeIds.size() - 1];
    freeIds.pop();
    return id;
}

}  // namespace

Interpreter::Interpreter() {
    for (const char *word : RESERVED_WORDS) reservedWords.append(String(word));
    for (const char *name : FEATURE_DEFINES) parser.setDefine(name, nullptr, nullptr);
    optimizer = new Optimizer(this);
    machine = new Machine(this);
    addBuiltinLibrary();
    addCoreLibrary();
}

Interpreter::~Interpreter() {
    clear();
    delete optimizer;
    delete machine;
    for (ExternVariableEntry &entry : externVariables) delete entry.variable;
    for (ExternFunctionEntry &entry : externFunctions) delete entry.function;
    for (ExternClassEntry &entry : externClasses) delete entry.record;
    for (auto &saved : contexts) delete saved.value;
}

// Async workers run jobs on this Interpreter's program: they are stopped
// and joined first, before anything they may touch goes. Script destructors
// of live objects run next, while every value they may read is still there.
// Then, in this order, with the thread bound: the VM stack and the scopes
// give their object references back before the native classes drop their
// objects, script objects go before the classes that own them, and the
// compiled program goes last.
void Interpreter::clear(bool runScriptDestructors) {
    Builtin::stopAsyncWorkers(this);
    ExecutionContext *context = tryEnterContext();
    if (!context) return;
    if (runScriptDestructors) runAllDestructors(context);
    resetStack();
    if (globalNameSpace) globalNameSpace->clearVariables();
    for (UserClass *userClass : userClasses)
        if (userClass) userClass->clearObjects();
    for (ExternClassEntry &entry : externClasses) {
        try {
            entry.record->clear();
        } catch (const char *message) {
            Log::error("%s", message);
        }
    }
    deleteUserObjects();
    parser.clearFiles();
    braceDepth = 0;
    compilePosition = -1;
    constants.clear();
    constantIndex.clear();
    indexedConstants = 0;
    userArrays.clear();
    userClasses.clear();
    destructorsSeen = false;
    userThreads.clear();
    gotoFixups.clear();
    freeArrayIds.clear();
    freeThreadIds.clear();
    // The scope tree gives its ids back as it goes: the free list is emptied
    // after it, or the next scope would take an id past the emptied table.
    if (globalNameSpace) {
        NameSpace *global = globalNameSpace;
        globalNameSpace = nullptr;
        delete global;
    }
    freeNameSpaceIds.clear();
    nameSpaces.clear();
    classRecords.clear();
    nameSpaceVariables.clear();
    nameSpaceArrays.clear();
    labels.clear();
    functionCache.clear();
    code.clear();
    sourceMap.clear();
    intStack.clear();
    instanceStack.top = -1;
    stack.clear();
    waits.clear();
    expressions.clear();
    leaveContext();
}

// Each entry is emptied before its object goes, so values released while it
// is deleted find no half-deleted array or class. Script threads go between
// the two: their saved values may hold objects of the classes.
void Interpreter::deleteUserObjects() {
    for (UserArray *&array : userArrays) {
        UserArray *deleted = array;
        array = nullptr;
        UserArray::destroy(deleted);
    }
    for (int i = 0; i < userThreads.size(); i++) removeUserThread(i);
    for (UserClass *&userClass : userClasses) {
        UserClass *deleted = userClass;
        userClass = nullptr;
        delete deleted;
    }
}

void Interpreter::resetStack() {
    stack.clear();
    for (int i = 0; i < VariableStack::CAPACITY; i++) stack[i].setInt(0);
}

// The scope fills its own entries of the value and array tables.
// Both change what a class id leads to: the class lookups of the thread
// hold only while the scope trees stay as they are.
int Interpreter::addNameSpace(NameSpace *nameSpace) {
    NameSpace::treeChanged();
    if (freeNameSpaceIds.size()) {
        int id = takeFreeId(freeNameSpaceIds);
        nameSpaces[id] = nameSpace;
        return id;
    }
    nameSpaces.append(nameSpace);
    nameSpaceVariables.append(nullptr);
    nameSpaceArrays.append(nullptr);
    return nameSpaces.size() - 1;
}

int Interpreter::removeNameSpace(int id) {
    if (id < 0 || id >= nameSpaces.size() || !nameSpaces[id]) return 0;
    NameSpace::treeChanged();
    freeNameSpaceIds.append(id);
    nameSpaces[id] = nullptr;
    nameSpaceVariables[id] = nullptr;
    nameSpaceArrays[id] = nullptr;
    return 1;
}

int Interpreter::addUserArray(UserArray *array) {
    SpinLockGuard guard(&registryLock);
    if (freeArrayIds.size()) {
        int id = takeFreeId(freeArrayIds);
        userArrays[id] = array;
        return id;
    }
    userArrays.append(array);
    return userArrays.size() - 1;
}

int Interpreter::addUserThread(UserThread *thread) {
    SpinLockGuard guard(&registryLock);
    int id;
    if (freeThreadIds.size()) {
        id = takeFreeId(freeThreadIds);
        userThreads[id] = thread;
        dropThreadWaits(id);
    } else {
        userThreads.append(thread);
        id = userThreads.size() - 1;
    }
    while (userThreadStarts.size() <= id) userThreadStarts.append(0);
    userThreadStarts[id]++;
    return id;
}

int Interpreter::isThread(int id) {
    if (id < 0 || id >= userThreads.size()) throwError("Interpreter::isThread(): bad thread id %d\n", id);
    return userThreads[id] != nullptr;
}

}  // namespace Orvanel
