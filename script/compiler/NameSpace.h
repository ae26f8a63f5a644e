#pragma once
#include <atomic>
// One scope of a compiled script: the global scope, a namespace, a class
// body, a function body or a statement block. Scopes form a tree owned from
// the root; each is registered in its Interpreter's scope table, whose index
// is the scope id. Every name declared in a scope is known by a symbol id:
// (index of the entry in its table << 18) | scope id.
//
// The tables live as long as the compiled program: the machine reaches
// variable values, array ids and function addresses through them by id.
// Lookups cut and restore parent links while they search, so only one thread
// may compile in or look names up in one scope tree at a time.
#include <cstdint>

#include "core/FixedPool.h"
#include "core/Map.h"
#include "core/String.h"
#include "core/Vector.h"
#include "script/compiler/NameSpaceIndex.h"
#include "script/runtime/ClassStamp.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;
class Stream;

class NameSpace : public FixedPool<NameSpace, 128> {
public:
    // Symbol ids: the scope id in the low 18 bits, the entry index above.
    static constexpr int SCOPE_BITS = 18;
    static constexpr int SCOPE_MASK = 0x3FFFF;
    // The scope table holds at most this many slots (ids 0 to 0x3FFFE).
    static constexpr int MAX_SCOPES = 0x3FFFF;
    // Entries per kind and scope. Functions and classes stop at 8192: an
    // index of 8192 sets bit 31 of the id, and a negative class id (or
    // function id + 1) is read as an extern class (or extern function).
    static constexpr int MAX_ENTRIES = 0x3FFF;
    static constexpr int MAX_FUNCTIONS = 8192;
    static constexpr int MAX_CLASSES = 8192;
    // Attribute indices are stored in signed bytes, -1 meaning none.
    static constexpr int MAX_ATTRIBUTES = 127;

    static int makeID(int index, int scope) {
        return static_cast<int>((static_cast<uint32_t>(index) << SCOPE_BITS) | (static_cast<uint32_t>(scope) & SCOPE_MASK));
    }
    static int indexOf(int id) { return static_cast<int>(static_cast<uint32_t>(id) >> SCOPE_BITS); }
    static int scopeOf(int id) { return id & SCOPE_MASK; }

    struct ConstantEntry {
        String name;
        int index = 0;  // position of the value in the Interpreter's constant pool
    };
    struct VariableEntry {
        String name;
        int8_t attribute = -1;
        uint8_t privateFlag = 0;
        uint8_t reserved = 0;
        uint8_t used = 0;  // set when isVariable resolves the name
    };
    struct ArrayEntry {
        String name;
        int8_t attribute = -1;
        uint8_t privateFlag = 0;
        uint8_t used = 0;  // set when isArray resolves the name
    };
    // One parameter of a script function.
    struct Argument {
        Variable value;  // where the machine parks the argument while it spills a recursive call
        String name;
        String type;
        String defaultText;  // empty: the argument is required
        uint8_t reference = 0;
        uint8_t array = 0;
        int id = -1;  // symbol id of the variable or array holding it in the body
    };
    // What a nested call of a script function moves, worked out once from
    // its scope's spill plan and its entry code (MachineActivation::fillLayout)
    // and kept while both hold: the scope trees as they were (the plan's
    // version) and the same entry address (a function compiled again or
    // resumed after a yield has another). A copied record starts without
    // one, so that no record answers for another's storage.
    struct FunctionEntry;
    struct CallLayout {
        CallLayout() = default;
        CallLayout(const CallLayout &) {}
        CallLayout &operator=(const CallLayout &) {
            generation = 0;
            return *this;
        }
        uint32_t generation = 0;  // the tree version it holds for; 0: never worked out
        int entry = -1;           // the entry address it describes, -1: none
        // Where the callee goes on after the entry's pops of every argument
        // into its first parked values, in order; -1 for any other entry.
        int body = -1;
        int numValues = 0;
        int numArrays = 0;
        uint8_t keepsLast = 0;     // the body's binding keeps the last argument on top (`setvar`)
        uint8_t copiesBack = 0;    // a by-reference parameter gets its value back on return
        uint8_t parksNothing = 0;  // no parameter, value or array id to park
        // The values the function writes before it reads them, one bit each
        // (FreshValues): a nested call moves their objects out rather than
        // counting them again. 0 for a layout worked out without an entry.
        uint32_t fresh = 0;
        Variable *const *values = nullptr;  // the spill plan's, in push order
        int *const *arrayIDs = nullptr;
        // The fast forms a nested call and its return take, picked by the
        // layout's shape when it is worked out, so that neither asks the
        // shape again: the spill that binds the arguments too (where body is
        // set; it answers the body, or -1 having changed nothing) and the
        // restore without and with a kept result (false: the general form
        // runs instead), which a spill or a restore may change for the
        // values it finds.
        mutable int (*spill)(FunctionEntry &, const CallLayout &, Interpreter *, VariableStack &) = nullptr;
        mutable bool (*restore[2])(const CallLayout &, Interpreter *, VariableStack &) = {};
    };
    struct FunctionEntry {
        String name;
        String type;  // declared return type, empty for none
        int8_t attribute = -1;
        uint8_t privateFlag = 0;
        int start = -1;  // first word of the body, -1 while only declared
        int end = -1;
        int depth = 0;  // active calls
        // The stack of the thread whose call made depth 1: the locals belong
        // to the function, so another thread may not enter it meanwhile.
        const void *runner = nullptr;
        Vector<Argument, int8_t> arguments;
        NameSpace *space = nullptr;  // the body scope
        CallLayout layout;
    };
    struct ClassEntry {
        String name;
        int8_t attribute = -1;
        int start = -1;  // first word of the class code, -1 while only declared
        int end = -1;
        int userClass = -1;  // index in the Interpreter's user class table
        NameSpace *space = nullptr;  // the body scope, null until created
    };
    struct TemplateEntry {
        String name;
        String body;  // empty while only declared
        uint8_t privateFlag = 0;
        Vector<String, int8_t> arguments;
    };

    // Lookups in one scope alone: the parent link is cut for the guard's life
    // and put back on every path, a lookup that throws included.
    class ParentCut {
    public:
        explicit ParentCut(NameSpace *scope) : scope(scope), saved(scope->parent) { scope->parent = nullptr; }
        ~ParentCut() { scope->parent = saved; }
        ParentCut(const ParentCut &) = delete;
        ParentCut &operator=(const ParentCut &) = delete;

    private:
        NameSpace *scope;
        NameSpace *saved;
    };

    // Creates and registers a scope; throws for a name with ':' or a full scope table.
    NameSpace(NameSpace *parent, const char *name);
    // An empty, unregistered scope that a restoring cache fills itself.
    NameSpace();
    // Releases the id, leaves the parent and deletes the whole subtree. The
    // arrays and user classes stay in the Interpreter's tables.
    virtual ~NameSpace();

    NameSpace(const NameSpace &) = delete;
    NameSpace &operator=(const NameSpace &) = delete;

    void setPrivate(int flag) { privateFlag = static_cast<uint8_t>(flag); }
    // The scope's name, "" for an unnamed scope.
    const char *getName() const { return name ? name->get() : ""; }

    // Declarations. Each returns the new entry's symbol id (addConstant the
    // constant-pool index) and throws, leaving everything unchanged, for a
    // name already taken here or a full table.
    int checkName(const char *name);
    int addConstant(const char *name, const Variable &value);
    // The language's predefined constants, added in their fixed order to a
    // freshly created global scope.
    void addBuiltinConstants();
    int addVariable(int type, int classID, const char *name);
    int addArray(int type, int classID, const char *name);
    int addFunction(const char *name, int arguments);
    int addClass(const char *name);
    int addTemplate(const char *name, int arguments);
    int addAttribute(const char *text);
    void addUsing(NameSpace *scope);
    int renameVariable(const char *name, const char *newName);
    int renameArray(const char *name, const char *newName);

    // Get family: a symbol id (getConstant: a constant-pool index), -1 for a
    // qualifier that names no scope, else the operation's message.
    int getVariableID(const char *name);
    int getArrayID(const char *name);
    int getClassID(const char *name);
    int getConstant(const char *name);
    int getFunctionID(const char *name);
    int getFunctionID(const char *name, int arguments);
    int getTemplateID(const char *name, int arguments);

    // Is family: 1 or 0, never a message; a name of another kind in a nearer
    // scope hides the searched kind further out. Variables and arrays found
    // are marked used.
    int isVariable(const char *name);
    int isArray(const char *name);
    int isClass(const char *name);
    int isConstant(const char *name);
    int isFunction(const char *name);
    int isFunction(const char *name, int arguments);
    // The function of this scope's own table with exactly that many
    // arguments, -1 when none: what isFunction and getFunctionID agree on
    // when the answer must lie in this scope.
    int findOwnFunction(const char *name, int arguments);
    int isTemplate(const char *name);
    int isTemplate(const char *name, int arguments);

    // Qualified names and scope walks.
    NameSpace *resolveScope(const char *name, String &rest);
    NameSpace *findScope(const char *name);
    NameSpace *findNameSpace(const char *name);
    StringStack<256> getFullName() const;
    void getUsingList(Vector<NameSpace *> &list);
    void getChildren(Vector<NameSpace *> &list);
    const char *getAttributeName(int index) const;
    int findFunctionID() const;
    int findClassID() const;
    NameSpace *findLoop();
    NameSpace *findSwitch();
    int isInLoop() const;
    int isInSwitch() const;
    int isPrivate(const char *name);

    // End-of-compile check: warns about unused variables and arrays, throws
    // for the first function, class or template without a body.
    void check(int recursive);
    // Spill of a function's locals for a nested activation: values of this
    // scope and its block scopes, array ids of the whole subtree. A push
    // that does not fit on the stack throws with nothing pushed.
    // Every change of a scope tree (a scope made, filled, restored or
    // deleted) calls this: it invalidates the spill plans.
    static void treeChanged() {
        treeGeneration.fetch_add(1, std::memory_order_relaxed);
        ClassStamp::changed();
    }
    // The count of those changes so far: a cache of what a scope tree
    // answers is current while this stays the same.
    static uint32_t treeVersion() { return treeGeneration.load(std::memory_order_relaxed); }
    // The spill of a recursive call, flattened: the values of this scope and
    // its nested blocks, and the array ids of this scope and every nested
    // scope, in push order. Rebuilt when any scope tree of the process has
    // changed since (a scope made, filled, restored or deleted), so that a
    // call walks no tree. The machine's call path reads it directly.
    struct SpillPlan {
        Vector<Variable *> values;
        Vector<int *> arrayIDs;
        uint32_t generation = 0;
    };
    const SpillPlan &spillPlan() {
        if (__builtin_expect(spill.generation != treeVersion(), 0)) rebuildSpill();
        return spill;
    }
    void pushVariables(VariableStack &stack);
    void popVariables(VariableStack &stack);
    void pushArrays(VariableStack &stack);
    void popArrays(VariableStack &stack);
    // Gives an array variable back the array id it held before a call.
    static void restoreArrayID(int &slot, int id);
    // Values (and parked arguments) of the subtree that refer to objects of
    // the class, or all of them, become int 0.
    void removeUserClass(int classID);
    void clearVariables();

    // The compiled-state cache record. The reader fills a scope made with
    // the restore constructor and already placed in the scope table; it
    // throws its message for a damaged record.
    void saveState(Stream *stream) const;
    void restoreState(Stream *stream);

    // The name of entry index of a table, for the name index.
    const String &getEntryName(NameIndex::Table table, int index) const;
    // Code that renames entries other than through renameVariable or
    // renameArray calls this before the next lookup.
    void invalidateIndex() { index.clear(); }

    // Fields, in this order; the compiler and the machine use them directly.
    Interpreter *interpreter = nullptr;
    int id = 0;
    NameSpace *parent = nullptr;
    Vector<NameSpace *> children;  // owned, in creation order
    Vector<NameSpace *> usings;    // not owned, each at most once
    String *name = nullptr;        // null for an unnamed scope
    int functionID = -1;  // symbol id of the function whose body this is
    int classID = -1;     // symbol id of the class whose body this is
    int8_t attribute = -1;
    uint8_t privateFlag = 0;
    uint8_t loopFlag = 0;
    uint8_t switchFlag = 0;
    // The hidden array a foreach of this statement scope walks, -1 for none:
    // the loop's end, break and return unbind it (see
    // StatementSupport::releaseWalked); a goto or an error out of the loop
    // leaves it bound until the loop runs again.
    int walkedArray = -1;
    Vector<int, int16_t> breaks;     // jump operands waiting for the end address
    Vector<int, int16_t> continues;
    Map<int, int> cases;  // case value -> code address
    int defaultAddress = 0;
    Vector<String, int16_t> attributes;
    Vector<ConstantEntry, int16_t> constants;
    Vector<VariableEntry, int16_t> variables;
    Vector<ArrayEntry, int16_t> arrays;
    Vector<FunctionEntry, int16_t> functions;
    Vector<ClassEntry, int16_t> classes;
    Vector<TemplateEntry, int16_t> templates;
    Vector<Variable, int16_t> values;  // one per variable
    Vector<int, int16_t> arrayIDs;     // one per array
    Vector<int, int16_t> functionAddresses;  // one per function, -1 until compiled
    int *functionAddressData = nullptr;

private:
    // Lookups of both families share one search; Lookup names the operation.
    struct Lookup;
    static const Lookup LOOKUPS[];
    int find(const Lookup &lookup, const char *name, int arguments);
    int findOwn(const Lookup &lookup, const char *name, int arguments);
    [[gnu::noinline]] int findQualified(const Lookup &lookup, const char *name, int arguments);
    [[gnu::noinline]] int findInUsings(const Lookup &lookup, const char *name, int arguments);
    // The body scope of this class's base class, null when none.
    NameSpace *findBaseSpace() const;
    // The first entry of a table with that name, -1 when none.
    int firstEntry(NameIndex::Table table, const char *name);
    int isReservedWord(const char *name) const;
    // The name test of a declaration: checkName with the kind's message.
    void testName(const char *name, const char *operation);
    // Overload test of functions and templates against the first entry of the name.
    void testOverload(NameIndex::Table table, const char *name, int arguments, const char *operation,
                      const char *kind);
    int rename(NameIndex::Table table, const char *name, const char *newName, const char *operation,
               const char *kind);
    void appendFullName(String &out) const;
    [[gnu::noinline]] void checkOwn();
    void rebuildSpill();
    void collectSpill(SpillPlan &plan, bool values);
    // Bumped by every change of any scope tree; 0 is never current.
    static std::atomic<uint32_t> treeGeneration;
    // Refreshes the Interpreter's value and array-id pointers of this scope.
    void publishTables();

    NameIndex index;
    SpillPlan spill;
};

}  // namespace Orvanel
