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
#include "script/runtime/ClassRecordTable.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/ExpressionSources.h"
#include "script/runtime/ExpressionTable.h"
#include "script/runtime/Stack.h"
#include "script/runtime/UserClass.h"
#include "script/values/Variable.h"

namespace Orvanel {

class ClassCurrents;
class ExternClassBase;
class ExternFunctionBase;
class ExternVariableBase;
class Machine;
class NameSpace;
class Optimizer;
class Stream;
class UserArray;
class UserThread;
class VariableMap;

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
    using ExpressionEntry = Orvanel::ExpressionEntry;

    static constexpr int NUM_RESERVED_WORDS = 98;

    Interpreter();
    virtual ~Interpreter();

    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    // Drops the compiled program and every script-created object; the
    // registrations, include directories, pragmas and defines stay. Script
    // destructors of live objects run first unless the program is not fit to
    // run (a restore that failed part-way leaves unchecked code behind).
    void clear(bool runScriptDestructors = true);

    // Registries of scope ids, array ids and thread indices. A freed id is
    // reused: the first free entry is taken and the last one moves into its place.
    int addNameSpace(NameSpace *nameSpace);
    // Frees the scope's id and clears its entries; 0 when the slot holds no scope.
    int removeNameSpace(int id);
    int addUserArray(UserArray *array);
    // Frees the id and deletes the array; 0 when the id holds no array.
    int removeUserArray(int id);
    // Binds an array variable's slot to array id (see UserArray::pins),
    // freeing the orphan the slot named when it was the last to name it.
    void bindArray(int &slot, int id);
    // The array of a variable that no longer names it: the orphan goes with
    // its last variable.
    void unpinArray(int id);
    // A member array whose object goes: freed, or left to the variables
    // that still name it.
    void dropMemberArray(int id);
    int addUserThread(UserThread *thread);
    // Frees a thread index and deletes its thread (a thread in the middle of
    // a step is deleted when that step ends); 0 when the index holds no
    // thread. killThread first refuses an index outside the table.
    int removeUserThread(int id);
    int killThread(int id);
    // Drops the complete call chains of the own waits list that name thread
    // index id: a chain saved by a thread that is gone must never resume on
    // a new thread that took its index.
    void dropThreadWaits(int id);

    // The containers of the array with that id. An id that names no live
    // array gives the message of an array of the other kind.
    Vector<Variable> &getArrayVector(int id);
    VariableMap &getArrayMap(int id);
    // The array with that id, null when the id names no live array. Ids
    // come from scripts: one outside the table reads as no array. Inline:
    // the member array walks, foreach and the array methods ask it for
    // every array they reach.
    UserArray *getUserArray(int id) {
        return static_cast<unsigned>(id) < static_cast<unsigned>(userArrays.size()) ? userArrays[id] : nullptr;
    }
    // Tests of an array's kind; an id that names no array is neither.
    int isArrayMap(int id);
    int isArrayVector(int id);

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
    // int-stack size that the catching entry noted when it began. The
    // objects the unwound code had entered stop being current: where the
    // entry found objects entered below it, currents (noted by the entry)
    // makes them current again.
    void reportError(const char *message, ExecutionContext *context, int stackTop = -1, int instanceTop = -1,
                     int intStackSize = 0, const ClassCurrents *currents = nullptr);
    StringStack<256> getAnalyze();
    StringStack<256> getCallStack();

    // Loads a script: drops the previous program, preprocesses and compiles
    // the file, checks and optimises the code and runs the global code once.
    // 1 on success, else 0 after the error was printed. The include
    // directories, pragmas and defines in place before the call are in
    // place after it again.
    int load(const char *path);
    // The same with a compiled-state cache (null for none): a cache that
    // matches the preprocessed text replaces the compile, and a compile
    // writes the cache. Without a script text the cache is required.
    int load(const char *path, const char *cache);
    // The compiled-state cache body: 1 after writing or reading every
    // section, else 0 after printing the error. A failed restore leaves the
    // Interpreter cleared.
    int save_state(Stream *stream);
    int restore_state(Stream *stream);
    // Forward to the preprocessor; they last across loads.
    void setDefine(const char *name, const char *value = nullptr, const char *args = nullptr);
    void addIncludePath(const char *directory);

    // Running loaded code from native code. Each binds the calling thread,
    // leaves the VM stack and the instance stack as it found them and prints
    // errors instead of raising them. The result is preset to int -1.
    Variable &runFunction(Variable &result, int id, int numArgs = 0, const Variable *args = nullptr);
    Variable &runFunctionByName(Variable &result, const char *name, int numArgs = 0, const Variable *args = nullptr);
    // Resumes every call chain stopped at wait; 1, or 0 after an error.
    int runWaits();
    // One step of every live script thread.
    void runThreads(ExecutionContext *context);
    // Run-time expressions: text compiled into the running program. Ids
    // come from `expressions` and are never reused; a removed id stays
    // "removed" and one never given is "bad". Compile errors
    // are printed and give -1, run errors are printed and give int 0; the
    // name queries throw for a removed id.
    int addExpression(const char *text, int flag);
    Variable runExpression(int id);
    void removeExpression(int id);
    const char *getExpressionName(int id);
    void setExpressionName(int id, const char *name);
    int isExpressionFunction(int id, const char *name, int numArgs);
    int getExpressionFunction(int id, const char *name, int numArgs);
    int isExpressionVariable(int id, const char *name);
    Variable getExpressionVariable(int id, const char *name);
    void setExpressionVariable(int id, const char *name, const Variable &value);
    // Fill count of each thread slot, raised whenever a thread takes the
    // slot, so that a step can tell a killed thread from a new one there.
    Vector<unsigned> userThreadStarts;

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
    // A null scope means the global scope. Script names first, then extern
    // ones; getFunctionID also reads "Class::method" of an extern class.
    int getClassID(const char *name, NameSpace *scope = nullptr);
    int getFunctionID(const char *name, int numArgs, NameSpace *scope = nullptr);

    // Entries that bind the calling thread, catch and print: 0 on failure.
    // Only successful lookups are cached.
    int getFunction(const char *name, int numArgs);
    int isFunction(const char *name, int numArgs);

    // Lookups that print and answer null.
    ExternClassBase *getExternClass(int index);
    const char *getExternClassName(int index);
    // The adapter of function id (negative: the complement of its index).
    ExternFunctionBase *getExternFunction(int id);
    ExternFunctionBase *getExternFunction(const char *name, int numArgs);
    // The calling thread's context; prints a message and gives null when the
    // thread has none.
    static ExecutionContext *get_context();
    // Argument count of a function id; 0 after a message for id 0.
    int getNumFunctionArgs(int id);
    // Global variables, or elements "name[index]" of global vector arrays.
    // A miss prints and reads int 0 or stores nothing; isVariable prints only
    // when nothing is loaded.
    Variable getVariable(const char *name);
    void setVariable(const char *name, const Variable &value);
    int isVariable(const char *name);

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

    // Served by the user-class and scope runtime. Ids that name no script
    // class give null (and an empty name).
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
    // Builds an object of user class classID with the numArgs arguments on
    // the VM stack (first on top, popped here) into result: member
    // initialisers, parameterless base constructors, then the constructor.
    void user_class_constructor(Variable &result, int classID, int numArgs, ExecutionContext *context);
    // The pending script destructors of every user class, the last class first.
    void runDestructors(ExecutionContext *context);
    // Runs the script destructors of every live object; an error is printed
    // and ends the pass.
    void runAllDestructors(ExecutionContext *context);
    // The entry code address of the script function with that symbol id.
    int getFunctionAddress(int symbolID);
    // The symbol id of the method of that name and argument count in the
    // scope of a user class (the scope's lookup and its message).
    int getUserClassFunctionID(int classID, const char *name, int numArgs);

    // Expression compiler. Each appends code that leaves one value (an array
    // id for parse_expression_array) on the stack, or throws.
    void parse_expression(const char *text, NameSpace *scope);
    // The value of a compile-time constant text; emits nothing.
    Variable &parse_expression_constant(Variable &result, const char *text, NameSpace *scope);
    // Declares the enumerators of one enum body as constants of scope.
    void parse_enum(const char *body, NameSpace *scope);
    void parse_expression_array(const char *text, NameSpace *scope);
    // Native call arguments checked against the callee's parameter count and
    // default-argument text (null for none), compiled last to first.
    void parse_args(int numArgs, const char *arguments, const char *defaults, NameSpace *scope);
    // call / thread (operation 53 or 54), new(...) and the halves of obj.call(...).
    void parse_dynamic_function(int op, const char *arguments, NameSpace *scope);
    void parse_class_constructor(const char *arguments, NameSpace *scope);
    void parse_class_dynamic_function_begin(const char *arguments, NameSpace *scope);
    void parse_class_dynamic_function_end(const char *arguments, NameSpace *scope);
    // A call of a free extern function (operation 55 keeps, 56 drops its result).
    void parse_extern_function(const char *name, int op, const char *arguments, NameSpace *scope);
    // Text readers of the compiler: bytes consumed, leading blanks included.
    static int read_case_label(const char *text, String &label);
    static int read_class_name(const char *text, String &name);
    static int read_string_literal(const char *text, String &literal);
    static int read_member_name(const char *text, String &name);

    // Statement compiler: each returns the characters of text it consumed.
    // parse compiles statements until the text ends or a '}' closes the block.
    int parse(const char *text, NameSpace *scope);
    int parse_do(const char *text, NameSpace *scope);
    int parse_case(const char *text, NameSpace *scope);
    int parse_if(const char *text, NameSpace *scope);
    int parse_while(const char *text, NameSpace *scope);
    int parse_for(const char *text, NameSpace *scope);
    int parse_forloop(const char *text, NameSpace *scope);
    int parse_for_each(const char *text, NameSpace *scope, int key);
    int parse_switch(const char *text, NameSpace *scope);
    void parse_goto(const char *text, NameSpace *scope);
    // Declaration pre-pass (pass 0, then 1) over a text about to be compiled.
    void parse_prototype(int pass, const char *text, NameSpace *scope);
    // Script functions: declaration or definition (body null for a
    // prototype), calls with argument pushes and reference copy-back, yield.
    int parse_user_function_prototype(const char *name, const char *type, const char *parameters, const char *body,
                                      const char *attribute, NameSpace *scope);
    int parse_user_function_call(int id, const char *name, int op, const char *arguments, NameSpace *scope);
    void parse_user_function_begin(int id, const char *arguments, NameSpace *scope);
    void parse_user_function_end(int id, const char *arguments, NameSpace *scope);
    void parse_yield_function(const char *text, NameSpace *scope);
    // Declarations and statements on variables and arrays.
    void parse_variable_constructor(const char *type, const char *text, const char *attribute, NameSpace *scope);
    void parse_variable(int id, const char *text, NameSpace *scope);
    void parse_user_array_variable(int id, const char *index, const char *text, NameSpace *scope);
    void parse_user_array_function(int id, const char *name, const char *arguments, NameSpace *scope);
    // User classes: declaration and definition (name null for the class of
    // "new C(args) { members }"), the class statement after its keyword
    // (characters consumed), "new C(args)" and member access on the object
    // on top of the stack (mode 49 keeps the value, 50 drops it). pushStart
    // is the code index of a lone "14 v" that pushed the object, else -1.
    int parse_user_class_prototype(const char *name, const char *base, const char *body, const char *attribute,
                                   NameSpace *scope);
    int parse_class_statement(const char *text, const char *attribute, NameSpace *scope);
    void parse_user_class_constructor(int classID, const char *arguments, NameSpace *scope);
    void parse_user_class(int classID, int mode, const char *text, NameSpace *scope, int pushStart = -1);
    // Native method calls in two halves around the object push, and "new E(args)".
    void parse_extern_class_begin(int classIndex, const char *text, NameSpace *scope);
    int parse_extern_class_end(int classIndex, int op, const char *text, NameSpace *scope);
    void parse_extern_class_constructor(int classIndex, const char *arguments, NameSpace *scope);
    // Templates: recorded, instantiated and compiled, or pre-declared (pass 1).
    void parse_template_definition(const char *name, const char *parameters, const char *text, NameSpace *scope);
    void parse_template(const char *name, const char *arguments, NameSpace *scope);
    void parse_template_prototype(const char *name, const char *arguments, NameSpace *scope);
    // Nested template expansions; bounded so that a template that expands
    // itself fails with a message.
    int templateDepth = 0;
    // Nesting of sub-texts being compiled; bounded so that deep texts fail
    // with a message instead of exhausting the native stack.
    int compileDepth = 0;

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
    // Whether a class of userClasses has had a script destructor since they
    // were last cleared: a release without one to run takes shorter ways
    // (see UserClass::releaseNow). It stays set where a class loses its
    // destructor again, which only costs those shorter ways.
    bool destructorsSeen = false;
    // The records the machine looked up by class id (MachineClassCache).
    ClassRecordTable classRecords;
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
    ExpressionTable expressions;
    ExpressionSources expressionSources;
    Optimizer *optimizer = nullptr;
    Machine *machine = nullptr;

private:
    // Hash of a constant -> 1 + index of the first constant with that hash,
    // covering the first indexedConstants entries of constants.
    Map<uint64_t, int> constantIndex;
    int indexedConstants = 0;

    void emitWords(const int *words, int count);
    // Writes each label's address into the gotos that named it; throws for
    // a missing label.
    void patchGotos();
    // Deletes every user array, then every user class.
    void deleteUserObjects();
    // Why one helper: every public entry point begins the same way. Enters
    // the context; when that fails the message is printed and null returned,
    // so the caller only returns its own failure value.
    ExecutionContext *tryEnterContext();
    // Why one helper: a failed compile, from a load or an expression, is
    // printed alike: the source line and "file:line: message" when the
    // failing position is known in the text, else the bare message.
    void reportCompileError(const char *message, ExecutionContext *context, const char *text);
    // The global variable or array element a name stands for; null after a
    // message with the operation's prefix (none when operation is null).
    Variable *findGlobalValue(const char *name, const char *operation);
    // Every value of the VM stack back to int 0, the top at -1.
    void resetStack();
    // The calling thread's save stack here, made on first use; null when
    // none can be had. The thread-map lock is held.
    ContextSaveStack *saveStackOf(uint32_t thread, bool create);
};

}  // namespace Orvanel
