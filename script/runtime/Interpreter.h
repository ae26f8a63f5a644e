#pragma once
// The script engine object. It owns every registration (extern libraries,
// variables, functions and classes), the preprocessor state, the compiled
// program (scopes, constants, the one code vector, labels), the objects that
// scripts create, the stacks its own thread runs on, the optimizer and the
// machine. Native code finds it through the calling thread's context.
#include <cstdint>

#include "core/Map.h"
#include "core/Set.h"
#include "core/SpinLock.h"
#include "core/String.h"
#include "core/Vector.h"
#include "script/binding/ExternTypeId.h"
#include "script/compiler/Parser.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Stack.h"
#include "script/runtime/UserClass.h"
#include "script/values/Variable.h"

namespace Orvanel {

class ExternClassBase;
class ExternFunctionBase;
class ExternVariableBase;
class Machine;
class NameSpace;
class Optimizer;
class UserArray;
class UserThread;
struct VariableKeyOrder;

class Interpreter {
public:
    struct ExternVariableEntry {
        ExternVariableBase *variable;
        String name;
    };
    struct ExternFunctionEntry {
        ExternFunctionBase *function;
        String name;
    };
    struct ExternClassEntry {
        ExternClassBase *record;
        String name;
    };
    // One run-time expression; an id is never reused while the table lives.
    struct ExpressionEntry {
        int removed;   // 1 after removal
        int constant;  // constant index of a value known at load time, else -1
        int begin;     // code address of the first word
        int end;       // code size after compiling it
        int scope;     // scope id of a block expression, else -1
    };

    static constexpr int NUM_RESERVED_WORDS = 98;

    Interpreter();
    virtual ~Interpreter();

    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    // Drops the compiled program and every script-created object; the
    // registrations, include directories, pragmas and defines stay.
    void clear();

    // Registries of scope ids, array ids and thread indices. A freed id is
    // reused: the first free entry is taken and the last one moves into its place.
    int addNameSpace(NameSpace *nameSpace);
    // Frees the scope's id and clears its entries; 0 when the slot holds no scope.
    int removeNameSpace(int id);
    int addUserArray(UserArray *array);
    int addUserThread(UserThread *thread);

    // The containers of the array with that id. An id that names no live
    // array gives the message of an array of the other kind.
    Vector<Variable> &getArrayVector(int id);
    Map<Variable, Variable, VariableKeyOrder> &getArrayMap(int id);
    // The array with that id, null when the id names no live array.
    UserArray *getUserArray(int id);

    // The libraries, registered by the constructor in this order.
    void addBuiltinLibrary();
    void addCoreLibrary();

    // Registration. A duplicate prints one line and is not taken: a rejected
    // function or variable adapter is deleted, a rejected class record stays
    // with its caller (another record may name it as a base).
    void addExternLibrary(const char *name);
    void addExternVariable(const char *name, ExternVariableBase *variable);
    void addExternFunction(const char *name, ExternFunctionBase *function);
    void addExternClass(const char *name, ExternClassBase *record);
    // Class index by any of a class's four identities, or by exact name; -1 when none.
    int findExternClass(const ExternTypeId &type);
    int findExternClass(const char *name);

    // Execution contexts. enterContext binds the calling thread to this
    // Interpreter's own context and returns the thread's entry; leaveContext
    // restores what the matching enterContext saved. Entries nest up to
    // ContextSaveStack::CAPACITY deep per thread.
    static Interpreter *current();
    ExecutionContext *enterContext();
    void leaveContext();
    // This Interpreter's own context record.
    ExecutionContext getOwnContext();
    // Index of the last binding the calling thread saved here; -1 when none.
    int getContextTop();
    // Binds the calling thread to a context of its own (a worker thread with
    // its own stacks); a null record unbinds it. Returns the thread's entry.
    static ExecutionContext *bindThread(const ExecutionContext &context);
    // How often the calling thread asked current() for its Interpreter.
    static unsigned getCurrentLookups();
    // Pops the VM stack of the calling thread's binding; the slot stays valid
    // until the next push.
    Variable *popStack();
    // Prints a caught error and resets the context to the stack tops and the
    // int-stack size that the catching entry noted when it began.
    void reportError(const char *message, ExecutionContext *context, int stackTop = -1, int instanceTop = -1,
                     int intStackSize = 0);
    StringStack<256> getAnalyze();
    StringStack<256> getCallStack();

    // Words appended to the code vector in argument order.
    void emit(int word);
    void emit(int word0, int word1);
    void emit(int word0, int word1, int word2);
    void emit(int word0, int word1, int word2, int word3);
    void emit(int word0, int word1, int word2, int word3, int word4);
    // Index of the constant identical to value (same tag, same bits), a new
    // one when none is.
    int internConstant(const Variable &value);

    // Lookups that throw.
    int get_extern_class(const char *name);
    int get_extern_variable(const char *name);
    int get_extern_function(const char *name);
    int get_extern_function(const char *name, int numArgs, int flag);
    static int get_builtin_type(const char *name);
    static int get_swizzle(const char *text);
    int getStack();
    int isThread(int id);

    // Lookups that print and answer null.
    ExternClassBase *getExternClass(int index);
    const char *getExternClassName(int index);
    // The adapter of function id (negative: the complement of its index).
    ExternFunctionBase *getExternFunction(int id);
    ExternFunctionBase *getExternFunction(const char *name, int numArgs);
    // The calling thread's context; prints a message and gives null when the
    // thread has none.
    static ExecutionContext *get_context();

    // Tests.
    int is_extern_class(const char *name);
    int is_extern_function(const char *name);
    int is_extern_variable(const char *name);
    int is_extern_library(const char *name);
    static int is_builtin_type(const char *name);
    static int is_label(const char *text);
    static int is_name(const char *text);

    // Counts, accessors and converters, for callers with valid indices.
    int getNumExternClasses();
    int get_num_extern_functions();
    int get_num_extern_function_args(int index);
    const String &get_extern_function_name(int index);
    int getThread();
    static int get_num_args(const char *text);
    static int get_priority(int token);
    static int get_stack_delta(int token);
    StringStack<256> getDisassemble();
    StringStack<256> getMemoryUsage();
    StringStack<256> getStackDump();
    StringStack<256> getExternInfo();

    // Served by the user-class and scope runtime.
    UserClass *get_user_class(int classID);
    // Null for object index -1 or an empty or stale slot.
    UserClass::Object *get_user_class_object(int classID, int index, int generation);
    // The declaring scope's full name followed by the class name.
    StringStack<256> get_user_class_name(int classID);
    // Runs the operator function number op of a user class on copies of the
    // operands (left, or object, on top) and pops its result into result;
    // a class without that operator throws. The second form is "set".
    void user_class_operator(Variable &result, int classID, int op, const Variable &left, const Variable &right,
                             ExecutionContext *context);
    void user_class_operator(Variable &result, int classID, int op, const Variable &object, const Variable &index,
                             const Variable &value, ExecutionContext *context);
    // The entry code address of the script function with that symbol id.
    int getFunctionAddress(int symbolID);
    // The symbol id of the method of that name and argument count in the
    // scope of a user class (the scope's lookup and its message).
    int getUserClassFunctionID(int classID, const char *name, int numArgs);

    // Members, in this order; other parts of the runtime use them by name.
    Set<String> externLibraries;
    Vector<ExternVariableEntry> externVariables;
    Map<String, int> externVariableNames;
    Vector<ExternFunctionEntry> externFunctions;
    Map<String, int> externFunctionNames;  // name -> first index of that name
    Vector<ExternClassEntry> externClasses;
    Map<String, int> externClassNames;
    Map<ExternTypeId, int> externClassTypes;  // four identities per class
    Set<String> reservedWords;
    Parser parser;
    int braceDepth = 0;         // open '{' while compiling
    int compilePosition = -1;   // offset in the preprocessed text; -1 when idle
    SpinLock registryLock;      // userArrays, userThreads and their free lists
    Vector<Variable> constants;
    Vector<UserArray *> userArrays;
    Vector<UserClass *> userClasses;
    Vector<UserThread *> userThreads;
    Map<int, String> gotoFixups;  // code position of a goto operand -> label
    Vector<int> freeArrayIds;
    Vector<int> freeThreadIds;
    Vector<int> freeNameSpaceIds;
    NameSpace *globalNameSpace = nullptr;
    Vector<NameSpace *> nameSpaces;
    Vector<Variable *> nameSpaceVariables;
    Vector<int *> nameSpaceArrays;
    Map<String, int> labels;
    Map<String, int> functionCache;  // "%s:%d" of name and count -> function id
    Vector<int> code;
    Vector<int> sourceMap;
    // Saved bindings by operating-system thread id: entries on different
    // threads never share a save stack. Guarded by the thread-map lock.
    Map<uint32_t, ContextSaveStack *> contexts;
    IntStack intStack;
    InstanceStack instanceStack;
    VariableStack stack;
    IntStack waits;
    Vector<ExpressionEntry> expressions;
    Optimizer *optimizer = nullptr;
    Machine *machine = nullptr;

private:
    // Hash of a constant -> 1 + index of the first constant with that hash,
    // covering the first indexedConstants entries of constants.
    Map<uint64_t, int> constantIndex;
    int indexedConstants = 0;

    void emitWords(const int *words, int count);
    // Every value of the VM stack back to int 0, the top at -1.
    void resetStack();
    // The calling thread's save stack here, made on first use; null when
    // none can be had. The thread-map lock is held.
    ContextSaveStack *saveStackOf(uint32_t thread, bool create);
};

}  // namespace Orvanel
