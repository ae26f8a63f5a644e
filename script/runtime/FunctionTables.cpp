#include "script/runtime/FunctionTables.h"

#include <cstring>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"

namespace Orvanel {

FunctionTables::~FunctionTables() {
    for (int *table : snapshots) delete[] table;
}

// A change that left the addresses as they were (every optimised compile
// reports one for every class) takes the last snapshot again: a script that
// compiles expressions in a loop must not grow a snapshot a round.
int *FunctionTables::snapshot(const Vector<int, int16_t> &addresses) {
    const int count = addresses.size();
    if (snapshots.size() && lastCount == count &&
        std::memcmp(snapshots[snapshots.size() - 1], addresses.get(), sizeof(int) * static_cast<size_t>(count)) == 0)
        return snapshots[snapshots.size() - 1];
    int *table = ownCopy(addresses.get(), count);
    snapshots.append(table);
    lastCount = count;
    return table;
}

int *FunctionTables::ownCopy(const int *table, int count) {
    int *copy = new int[count];
    std::memcpy(copy, table, sizeof(int) * static_cast<size_t>(count));
    return copy;
}

// The part behind an installed object table is the current object of the
// scope's class: every install of a part records it there.
void FunctionTables::storeResume(NameSpace *scope, int index, int address) {
    int *table = scope->functionAddressData;
    if (table != scope->functionAddresses.get() && scope->classID != -1) {
        UserClass *record = scope->interpreter ? scope->interpreter->get_user_class(scope->classID) : nullptr;
        UserClass::Object *part =
            record ? UserClassScopes::restoredPart(record, record->currentObject, record->currentGeneration) : nullptr;
        if (!part && record) part = record->retiredPart(record->currentObject, record->currentGeneration);
        if (!part || part->functions() != table) return;
        if (!part->ownTable) {
            part->table = ownCopy(table, part->numFunctions);
            part->ownTable = 1;
            scope->functionAddressData = table = part->table;
        }
    }
    table[index] = address;
}

}  // namespace Orvanel
