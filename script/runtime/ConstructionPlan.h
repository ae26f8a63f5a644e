#pragma once
// What `new` of one class needs from its primary base chain, worked out
// once: every `new` of a class deep in a hierarchy would otherwise look up
// each level's class entry, member-initialiser code and parameterless
// constructor again. Kept in the class record while nothing it was read from
// changed (see isCurrent).
#include <cstdint>

#include "core/Vector.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/ConstructorBody.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

struct ConstructionPlan {
    // What every `new` of a plain plan reads, together at the front: whether
    // the plan is plain, what it was read from (see isCurrent), and the
    // class's own constructor for the count of arguments the last `new`
    // passed (null for none), with its start. The constructor is kept with
    // the other answers: a function added to any scope moves classVersion,
    // a scope tree changed moves treeVersion, and a body compiled or
    // rewritten moves the code size or classVersion.
    bool plain = false;
    uint32_t treeVersion = 0;  // 0 is never current
    uint32_t classVersion = 0;
    int codeSize = -1;
    struct OwnConstructor {
        int numArgs = -1;  // -1 while none is kept
        int address = -1;
        NameSpace::FunctionEntry *function = nullptr;
    };
    OwnConstructor own;
    // own's body as steps where it only copies into members (see
    // ConstructorBody); read with own, not usable otherwise.
    ConstructorBody ownBody;
    // The sizings a `new` with own makes the arrays with: partSizings, or
    // ownBody's trimmed copy of them. Set by build and with own; the plan
    // is never copied.
    const Vector<UserClass::ArraySizing> *ownSizings = &partSizings;

    // One class of the chain with its class entry (null when its scope has
    // none).
    struct Level {
        UserClass *record;
        NameSpace::ClassEntry *entry;
    };
    // A base whose own parameterless constructor runs, and its function id.
    struct BaseConstructor {
        int level;
        int functionID;
    };

    // The bases, nearest first, as createObject takes them.
    Vector<UserClass *> bases;
    // The whole chain, deepest base first, the class itself last.
    Vector<Level> levels;
    // Levels whose member initialisers start somewhere, deepest first; and
    // of those the ones whose code does more than return.
    Vector<int> initialisers;
    Vector<int> busyInitialisers;
    // A member array that an initialiser only sizes and fills with
    // constants: its array operand, the constant pool index of its size, and
    // its stores (firstStore, numStores of the pairs in stores).
    struct ArraySize {
        int array;
        int constant;
        int firstStore;
        int numStores;
    };
    // One per busy initialiser: the range of arraySizes its code comes down
    // to (constant sizes for member arrays of its own class, then the
    // return), or count -1 when the code does more and runs.
    struct Sizing {
        int first;
        int count;
    };
    Vector<Sizing> sizings;
    Vector<ArraySize> arraySizes;
    // Constant pool indices of every store's key and value, pair by pair.
    Vector<int> stores;
    // Whether every busy initialiser only sizes arrays of the object's own
    // parts, through the storage an entry installs: its arrays can then be
    // made sized (partSizings, as createObject takes them), with no
    // initialiser left to apply or run.
    bool presized = false;
    Vector<UserClass::ArraySizing> partSizings;
    // Bases with their own parameterless constructor, deepest first.
    Vector<BaseConstructor> baseConstructors;
    // plain: whether `new` runs no code of the chain before the class's own
    // constructor: every initialiser comes down to the sizes the parts are
    // made with, and no base has a parameterless constructor of its own.
    // treeVersion, classVersion, codeSize: what the answers were read from:
    // the scope trees, the class records and their links (classVersion), and
    // the code, which only grows or is rewritten by the optimiser (that
    // moves classVersion).
    // Constructions using the plan now; one replaced (orphaned) meanwhile
    // goes with the last of them.
    int holders = 0;
    bool orphaned = false;

    ConstructionPlan() = default;
    ConstructionPlan(const ConstructionPlan &) = delete;
    ConstructionPlan &operator=(const ConstructionPlan &) = delete;

    // Inline, with ownConstructor: every `new` asks them.
    bool isCurrent(const Interpreter *interpreter) const {
        return treeVersion == NameSpace::treeVersion() && classVersion == UserClass::classVersion() &&
               codeSize == interpreter->code.size();
    }
    // Reads the chain of record (whose entry is entry) from the tables;
    // throws the bad-chain message for a chain longer than maxChain, with
    // the plan left not current.
    void build(Interpreter *interpreter, UserClass *record, NameSpace::ClassEntry *entry, int maxChain);

    // The per-level answers the plan keeps, asked of the tables as they
    // stand; construction asks them directly once the plan went stale.
    static bool onlyReturns(const Vector<int> &code, int address);
    // Sizes the member arrays of busy initialiser k of the entered object as
    // its code would, without a run of the machine: false (and a run is
    // needed) when its count is -1 or an array it names is gone.
    bool applySizes(Interpreter *interpreter, int k) const;
    [[gnu::always_inline]] static inline NameSpace::FunctionEntry *ownConstructor(UserClass *record,
                                                                                   NameSpace::ClassEntry *entry,
                                                                                   int numArgs, int &functionID);

private:
    // The sizing of the initialiser of level at address, appended to sizings.
    void readSizes(const Interpreter *interpreter, const Level &level, int address);
    // The stores of constants into array of size that follow its `newarray`
    // at address, appended to stores: the address past them.
    int readStores(const Interpreter *interpreter, int array, int size, int address);
    // presized and partSizings, from the sizings read.
    void readPartSizings(const Interpreter *interpreter);
    // The method "__" + name + "__" of numArgs parameters declared in the
    // class scope itself; -1 when none.
    static int findOwnConstructor(NameSpace::ClassEntry *entry, int numArgs);
};

// findOwnConstructor through the class record's cache (see UserClass).
inline NameSpace::FunctionEntry *ConstructionPlan::ownConstructor(UserClass *record, NameSpace::ClassEntry *entry,
                                                                  int numArgs, int &functionID) {
    NameSpace *scope = entry->space;
    if (!scope) return nullptr;
    if (numArgs < 0 || numArgs >= UserClass::CONSTRUCTOR_CACHE) {
        functionID = findOwnConstructor(entry, numArgs);
    } else {
        UserClass::ConstructorCache &cache = record->constructors;
        const uint32_t version = NameSpace::treeVersion();
        if (cache.treeVersion != version || cache.scope != scope || cache.numFunctions != scope->functions.size()) {
            cache = UserClass::ConstructorCache{};
            cache.treeVersion = version;
            cache.scope = scope;
            cache.numFunctions = scope->functions.size();
        }
        int &cached = cache.functionIDs[numArgs];
        if (cached == -2) cached = findOwnConstructor(entry, numArgs);
        functionID = cached;
    }
    if (functionID == -1) return nullptr;
    return &scope->functions[NameSpace::indexOf(functionID)];
}

}  // namespace Orvanel
