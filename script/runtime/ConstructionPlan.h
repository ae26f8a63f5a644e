#pragma once
// What `new` of one class needs from its primary base chain, worked out
// once: every `new` of a class deep in a hierarchy would otherwise look up
// each level's class entry, member-initialiser code and parameterless
// constructor again. Kept in the class record while nothing it was read from
// changed (see isCurrent).
#include <cstdint>

#include "core/Vector.h"
#include "script/compiler/NameSpace.h"

namespace Orvanel {

class Interpreter;
class UserClass;

struct ConstructionPlan {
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
    // Bases with their own parameterless constructor, deepest first.
    Vector<BaseConstructor> baseConstructors;

    // What the answers were read from: the scope trees, the class records
    // and their links (classVersion), and the code, which only grows or is
    // rewritten by the optimiser (that moves classVersion).
    uint32_t treeVersion = 0;  // 0 is never current
    uint32_t classVersion = 0;
    int codeSize = -1;
    // Constructions using the plan now; one replaced (orphaned) meanwhile
    // goes with the last of them.
    int holders = 0;
    bool orphaned = false;

    bool isCurrent(const Interpreter *interpreter) const;
    // Reads the chain of record (whose entry is entry) from the tables;
    // throws the bad-chain message for a chain longer than maxChain, with
    // the plan left not current.
    void build(Interpreter *interpreter, UserClass *record, NameSpace::ClassEntry *entry, int maxChain);

    // The per-level answers the plan keeps, asked of the tables as they
    // stand; construction asks them directly once the plan went stale.
    static bool onlyReturns(const Vector<int> &code, int address);
    static NameSpace::FunctionEntry *ownConstructor(UserClass *record, NameSpace::ClassEntry *entry, int numArgs,
                                                    int &functionID);
};

}  // namespace Orvanel
