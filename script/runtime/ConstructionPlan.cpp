// The construction plan of a class: its primary base chain with what `new`
// asks of each level, read once and kept while the tables stay as they were.
#include "script/runtime/ConstructionPlan.h"

#include "core/String.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// Jumps followed from a member initialiser's entry before it counts as code
// that does something.
constexpr int MAX_INITIALISER_JUMPS = 8;
// Member arrays an initialiser sizes before it counts as code to run.
constexpr int MAX_SIZED_ARRAYS = 64;
// Stores of a member's literal taken into the plan; a longer literal's
// code runs.
constexpr int MAX_STORES = 64;

}  // namespace

// Only an exact match in the class's own table can be one: a search that
// went on to bases or outer scopes would find nothing of this scope.
int ConstructionPlan::findOwnConstructor(NameSpace::ClassEntry *entry, int numArgs) {
    String name("__");
    name += entry->name.get();
    name += "__";
    return entry->space->findOwnFunction(name.get(), numArgs);
}

// Whether the code at address, run at depth 0, would only return: a class
// body of methods alone compiles to a jump over them to its `ret`.
bool ConstructionPlan::onlyReturns(const Vector<int> &code, int address) {
    for (int jumps = 0; jumps <= MAX_INITIALISER_JUMPS; jumps++) {
        if (address < 0 || address >= code.size()) return false;
        const int op = opcodeOf(code[address]);
        if (op == OP_RET) return true;
        if (op != OP_JMP || address + 1 >= code.size()) return false;
        address = code[address + 1];
    }
    return false;
}

// A class whose members include arrays compiles each declaration to its
// size pushed and `newarray`: most classes' initialisers are only that.
// Sizes that the array constructor refuses leave the code to run, for its
// message.
void ConstructionPlan::readSizes(const Interpreter *interpreter, const Level &level, int address) {
    const Vector<int> &code = interpreter->code;
    const NameSpace *scope = level.entry->space;
    const int first = arraySizes.size();
    for (int jumps = 0; scope && address >= 0 && address < code.size();) {
        const int op = opcodeOf(code[address]);
        if (op == OP_RET) {
            sizings.append(Sizing{first, arraySizes.size() - first});
            return;
        }
        if (op == OP_JMP && address + 1 < code.size() && jumps++ < MAX_INITIALISER_JUMPS) {
            address = code[address + 1];
            continue;
        }
        if (op != OP_PUSHCONST || address + 3 >= code.size() || opcodeOf(code[address + 2]) != OP_NEWARRAY ||
            arraySizes.size() - first >= MAX_SIZED_ARRAYS)
            break;
        const int constant = code[address + 1], array = code[address + 3];
        if (constant < 0 || constant >= interpreter->constants.size() ||
            interpreter->constants[constant].getType() != Variable::INT ||
            interpreter->constants[constant].getIntSafe() < -2)
            break;
        if (NameSpace::scopeOf(array) != scope->id || NameSpace::indexOf(array) >= level.record->memberArrays.size())
            break;
        const int firstStore = stores.size() / 2;
        address = readStores(interpreter, array, interpreter->constants[constant].getIntSafe(), address + 4);
        arraySizes.append(ArraySize{array, constant, firstStore, stores.size() / 2 - firstStore});
    }
    stores.resize(first < arraySizes.size() ? 2 * arraySizes[first].firstStore : stores.size());
    arraySizes.resize(first);
    sizings.append(Sizing{first, -1});
}

// A literal member's stores, in any form the optimiser leaves them: pushed
// value and key, both pushed at once, the key folded into the store, or both.
// Only stores that cannot fail are taken: a vector's int index within its
// size, any constant key of a map; and values that hold no object.
int ConstructionPlan::readStores(const Interpreter *interpreter, int array, int size, int address) {
    const Vector<int> &code = interpreter->code;
    const Vector<Variable> &constants = interpreter->constants;
    const auto plain = [&](int constant) {
        return constant >= 0 && constant < constants.size() && constants[constant].getType() >= Variable::INT &&
               constants[constant].getType() <= Variable::STRING;
    };
    const auto word = [&](int at) { return at < code.size() ? code[at] : -1; };
    for (int store = 0; store < MAX_STORES; store++) {
        int value = -1, key = -1, next = -1;
        const int op = opcodeOf(word(address));
        if (op == OP_PUSHCONST && opcodeOf(word(address + 2)) == OP_PUSHCONST &&
            opcodeOf(word(address + 4)) == OP_ARRAYSET && word(address + 5) == array) {
            value = word(address + 1), key = word(address + 3), next = address + 6;
        } else if (op == OP_PUSHCONSTCONST && opcodeOf(word(address + 3)) == OP_ARRAYSET && word(address + 4) == array) {
            value = word(address + 1), key = word(address + 2), next = address + 5;
        } else if (op == OP_PUSHCONST && opcodeOf(word(address + 2)) == OP_POPARRAYCONST && word(address + 3) == array) {
            value = word(address + 1), key = word(address + 4), next = address + 5;
        } else if (op == OP_SETARRAYCONSTCONST && word(address + 1) == array) {
            key = word(address + 2), value = word(address + 3), next = address + 4;
        }
        if (next < 0 || !plain(key) || !plain(value)) return address;
        if (size >= 0 && (constants[key].getType() != Variable::INT || constants[key].getIntSafe() < 0 ||
                          constants[key].getIntSafe() >= size))
            return address;
        stores.append(key);
        stores.append(value);
        address = next;
    }
    return address;
}

// The arrays are found as the code finds them, through the tables the
// entered object installed.
bool ConstructionPlan::applySizes(Interpreter *interpreter, int k) const {
    const Sizing sizing = sizings[k];
    if (sizing.count < 0) return false;
    for (int i = sizing.first; i < sizing.first + sizing.count; i++) {
        const ArraySize &size = arraySizes[i];
        UserArray *array = interpreter->getUserArray(
            interpreter->nameSpaceArrays[NameSpace::scopeOf(size.array)][NameSpace::indexOf(size.array)]);
        if (!array) return false;
        UserClass::makeSized(interpreter, array, interpreter->constants[size.constant].getIntSafe(),
                             stores.get() + 2 * size.firstStore, size.numStores);
    }
    return true;
}

// The code of each level sizes the arrays its entry installed: those of the
// new object's part when the part's class belongs to this Interpreter and
// its scope's storage is one of the tables, else the scope's own ones, which
// only a run of the code may size.
void ConstructionPlan::readPartSizings(const Interpreter *interpreter) {
    for (int k = 0; k < busyInitialisers.size(); k++) {
        const int level = busyInitialisers[k];
        const Sizing sizing = sizings[k];
        if (sizing.count < 0 || levels[level].record->interpreter != interpreter ||
            !UserClassScopes::installable(levels[level].entry->space, interpreter)) {
            partSizings.clear();
            return;
        }
        for (int i = sizing.first; i < sizing.first + sizing.count; i++)
            partSizings.append(UserClass::ArraySizing{levels.size() - 1 - level, NameSpace::indexOf(arraySizes[i].array),
                                                      interpreter->constants[arraySizes[i].constant].getIntSafe(),
                                                      stores.get() + 2 * arraySizes[i].firstStore,
                                                      arraySizes[i].numStores});
    }
    presized = true;
}

void ConstructionPlan::build(Interpreter *interpreter, UserClass *record, NameSpace::ClassEntry *entry, int maxChain) {
    treeVersion = 0;
    bases.clear();
    levels.clear();
    initialisers.clear();
    busyInitialisers.clear();
    sizings.clear();
    arraySizes.clear();
    stores.clear();
    presized = false;
    partSizings.clear();
    baseConstructors.clear();
    plain = false;
    own = OwnConstructor{};
    ownBody.clear();
    ownSizings = &partSizings;
    // Read first: the lookups below may fill caches but change nothing.
    const uint32_t tree = NameSpace::treeVersion(), classes = UserClass::classVersion();
    for (UserClass *base = record->getBase(); base; base = base->getBase()) {
        if (bases.size() == maxChain) throwError("Interpreter::user_class_constructor(): bad base class chain\n");
        bases.append(base);
    }
    for (int i = bases.size() - 1; i >= 0; i--)
        levels.append(Level{bases[i], findClassEntry(interpreter, bases[i]->classID)});
    levels.append(Level{record, entry});
    for (int i = 0; i < levels.size(); i++) {
        NameSpace::ClassEntry *levelEntry = levels[i].entry;
        if (!levelEntry || levelEntry->start == -1) continue;
        initialisers.append(i);
        if (onlyReturns(interpreter->code, levelEntry->start)) continue;
        busyInitialisers.append(i);
        readSizes(interpreter, levels[i], levelEntry->start);
    }
    readPartSizings(interpreter);
    for (int i = 0; i + 1 < levels.size(); i++) {
        int functionID = 0;
        if (levels[i].entry && ownConstructor(levels[i].record, levels[i].entry, 0, functionID))
            baseConstructors.append(BaseConstructor{i, functionID});
    }
    plain = presized && !baseConstructors.size();
    treeVersion = tree;
    classVersion = classes;
    codeSize = interpreter->code.size();
}

}  // namespace Orvanel
