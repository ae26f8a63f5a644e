/*
 * Keeps an open-addressing hash table whose slots hold a name's hash and, for each table, the
 * first and last entry index with that name. The name's text is not stored: it is read back from
 * the scope through one of those indices, so the calls must be given the scope that was indexed.
 * sync() hands new entries to add() in index order, and add() links entries of equal name into
 * chains kept in nextSame. first() and contains() reach a slot through probe() and see only what
 * the last sync() took in.
 */
#include "script/compiler/NameSpaceIndex.h"

#include <cstring>

#include "script/compiler/NameSpace.h"

namespace Orvanel {

namespace {

int tableSize(const NameSpace &scope, NameIndex::Table table) {
    switch (table) {
        case NameIndex::CONSTANTS: return scope.constants.size();
        case NameIndex::VARIABLES: return scope.variables.size();
        case NameIndex::ARRAYS: return scope.arrays.size();
        case NameIndex::FUNCTIONS: return scope.functions.size();
        case NameIndex::CLASSES: return scope.classes.size();
        case NameIndex::TEMPLATES: return scope.templates.size();
        default: return 0;
    }
}

}  // namespace

void NameIndex::clear() {
    slots.clear();
    used = 0;
    for (int table = 0; table < NUM_TABLES; table++) {
        indexed[table] = 0;
        nextSame[table].clear();
    }
}

// Tables only grow; one that is shorter than what was indexed has been
// replaced as a whole, and the index starts over.
void NameIndex::sync(const NameSpace &scope) {
    // A slot is shared by all tables, so one replaced table cannot be dropped alone. This pass
    // therefore finishes before anything is added.
    for (int table = 0; table < NUM_TABLES; table++) {
        if (tableSize(scope, static_cast<Table>(table)) < indexed[table]) {
            clear();
            break;
        }
    }
    // indexed[table] also equals the length of nextSame[table], since add() appends one link per
    // call. With 3 indexed and a size of 5, entries 3 and 4 are added.
    for (int table = 0; table < NUM_TABLES; table++) {
        int size = tableSize(scope, static_cast<Table>(table));
        while (indexed[table] < size) add(scope, static_cast<Table>(table), indexed[table]++);
    }
}

// FNV-1a over the bytes of the name.
uint32_t NameIndex::hashOf(const char *name) {
    uint32_t hash = 2166136261u;
    // Read as unsigned so that bytes above 127 are not sign-extended into the upper bits of the
    // hash.
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; c++) {
        hash ^= *c;
        hash *= 16777619u;
    }
    return hash;
}

// Any table's first entry will do, because all entries of a slot share one name.
const char *NameIndex::slotName(const NameSpace &scope, const Slot &slot) const {
    for (int table = 0; table < NUM_TABLES; table++)
        if (slot.first[table] != -1) return scope.getEntryName(static_cast<Table>(table), slot.first[table]).get();
    return "";
}

// Needs a non-empty table, which callers ensure. The loop ends because at least half the slots are
// free. With 16 slots, hash 0x2F starts at 15 and wraps to 0.
int NameIndex::probe(const NameSpace &scope, const char *name, uint32_t hash) const {
    const int mask = slots.size() - 1;
    int position = static_cast<int>(hash) & mask;
    while (slots[position].used) {
        const Slot &slot = slots[position];
        if (slot.hash == hash && strcmp(slotName(scope, slot), name) == 0) return position;
        position = (position + 1) & mask;
    }
    return position;
}

int NameIndex::first(const NameSpace &scope, Table table, const char *name) const {
    if (!name || !*name || !slots.size()) return -1;
    const Slot &slot = slots[probe(scope, name, hashOf(name))];
    // A used slot can still give -1 here, when the name exists only in other tables.
    return slot.used ? slot.first[table] : -1;
}

bool NameIndex::contains(const NameSpace &scope, const char *name) const {
    if (!name || !*name || !slots.size()) return false;
    return slots[probe(scope, name, hashOf(name))].used != 0;
}

void NameIndex::add(const NameSpace &scope, Table table, int index) {
    // Comes before the empty-name test: unnamed entries need a link too, or later indices would no
    // longer match their positions.
    nextSame[table].append(-1);
    const char *name = scope.getEntryName(table, index).get();
    if (!*name) return;
    // Must precede probe(), since growing moves the slots and changes positions. With 16 slots,
    // the ninth name gives 18 > 16 and doubles the table to 32.
    if ((used + 1) * 2 > slots.size()) grow();
    uint32_t hash = hashOf(name);
    Slot &slot = slots[probe(scope, name, hash)];
    if (!slot.used) {
        slot.used = 1;
        slot.hash = hash;
        used++;
    }
    // Appending at the tail keeps index order: entries 2, 5 and 9 of one name give first 2, links
    // 2 to 5 to 9, and last 9.
    if (slot.first[table] == -1)
        slot.first[table] = static_cast<int16_t>(index);
    else
        nextSame[table][slot.last[table]] = static_cast<int16_t>(index);
    slot.last[table] = static_cast<int16_t>(index);
}

// Doubles the slot table and places every slot again by its stored hash;
// names are all different, so no name comparison is needed.
void NameIndex::grow() {
    int capacity = slots.size() ? slots.size() * 2 : 16;
    Vector<Slot> old;
    old.swap(slots);
    slots.resize(capacity);
    const int mask = capacity - 1;
    for (const Slot &slot : old) {
        if (!slot.used) continue;
        int position = static_cast<int>(slot.hash) & mask;
        while (slots[position].used) position = (position + 1) & mask;
        // The chains hold entry indices, not slot positions, so they stay valid after the move,
        // and the used count does not change.
        slots[position] = slot;
    }
}

}  // namespace Orvanel
