#pragma once
// Name index of one scope: from a name to the first entry of each table with
// that name, and from each entry to the next one of the same name in its
// table. It keeps lookups and declarations constant-time in large scopes
// while every answer stays "the first in index order".
//
// The index follows the tables lazily: sync() takes in the entries appended
// since the last call, so code that appends entries directly (a restoring
// cache) needs nothing special. Unnamed entries are never indexed: an empty
// name is no name.
#include <cstdint>

#include "core/Vector.h"

namespace Orvanel {

class NameSpace;

class NameIndex {
public:
    enum Table { CONSTANTS, VARIABLES, ARRAYS, FUNCTIONS, CLASSES, TEMPLATES, NUM_TABLES };

    // Forgets everything; the next sync() indexes the tables from the start.
    void clear();
    // Indexes the entries that the scope's tables gained since the last call.
    void sync(const NameSpace &scope);

    // After sync(): the first entry of the table named name, -1 when none.
    int first(const NameSpace &scope, Table table, const char *name) const;
    // The next entry of the same table with the same name as entry index, -1 when none.
    int next(Table table, int index) const { return nextSame[table][index]; }
    // Whether any table has an entry named name.
    bool contains(const NameSpace &scope, const char *name) const;

private:
    struct Slot {
        uint32_t hash = 0;
        uint8_t used = 0;
        int16_t first[NUM_TABLES] = {-1, -1, -1, -1, -1, -1};
        int16_t last[NUM_TABLES] = {-1, -1, -1, -1, -1, -1};
    };

    static uint32_t hashOf(const char *name);
    // The slot holding name, or the free slot where it belongs.
    int probe(const NameSpace &scope, const char *name, uint32_t hash) const;
    const char *slotName(const NameSpace &scope, const Slot &slot) const;
    void add(const NameSpace &scope, Table table, int index);
    void grow();

    Vector<Slot> slots;  // open addressing, a power of two, at most half full
    int used = 0;
    int indexed[NUM_TABLES] = {0, 0, 0, 0, 0, 0};
    Vector<int16_t> nextSame[NUM_TABLES];
};

}  // namespace Orvanel
