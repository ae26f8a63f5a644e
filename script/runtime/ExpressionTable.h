#pragma once
// The records of run-time expressions by id. Ids count up and are never
// given twice while the table lives: a stale handle, also one restored from
// the compiled-state cache, must find its expression removed, never a newer
// one. Only the live records are kept (and those removed since the last
// append), so a program that makes and removes expressions forever stays
// flat; every id below the counter that has no record reads as removed.
#include "core/Vector.h"

namespace Orvanel {

// One run-time expression.
struct ExpressionEntry {
    int removed;   // 1 after removal
    int constant;  // constant index of a value known at load time, else -1
    int begin;     // code address of the first word
    int end;       // code size after compiling it
    int scope;     // scope id of a block expression, else -1
};

class ExpressionTable {
public:
    // What an id without a record reads as (addresses -1 pass every check
    // of stored addresses, and the cache writes it for such ids).
    static constexpr ExpressionEntry REMOVED{1, -1, -1, -1, -1};

    // The number of ids given: valid ids are 0 .. size() - 1.
    int size() const { return nextId; }
    // The record of an id below size(); REMOVED when none is kept.
    const ExpressionEntry &operator[](int id) const {
        const int index = indexOf(id);
        return index < 0 ? REMOVED : entries[index];
    }
    // Flags the kept record of an id; it goes at the next append.
    void markRemoved(int id) {
        const int index = indexOf(id);
        if (index < 0 || entries[index].removed) return;
        entries[index].removed = 1;
        numRemoved++;
    }
    // Gives the next id to the entry. The records removed so far go first:
    // removal reads its record after flagging it, and the last removal's
    // record stays readable until something new comes. A removed entry
    // (from a cache) takes its id and no memory. Throws when the ids ran out.
    int append(const ExpressionEntry &entry) {
        if (nextId == Vector<int>::MAX_SIZE) throw "Vector::append(): vector is full\n";
        if (numRemoved) dropRemoved();
        if (!entry.removed) {
            entries.append(entry);
            try {
                ids.append(nextId);
            } catch (...) {
                entries.resize(entries.size() - 1);
                throw;
            }
        }
        return nextId++;
    }
    void clear() {
        ids.clear();
        entries.clear();
        nextId = 0;
        numRemoved = 0;
    }
    // The number of records kept, live or removed since the last append.
    int getNumRecords() const { return entries.size(); }
    // The kept records, in id order.
    const ExpressionEntry *begin() const { return entries.begin(); }
    const ExpressionEntry *end() const { return entries.end(); }

private:
    // One pass over the kept records for all removals since the last append.
    void dropRemoved() {
        int kept = 0;
        for (int i = 0; i < entries.size(); i++) {
            if (entries[i].removed) continue;
            ids[kept] = ids[i];
            entries[kept++] = entries[i];
        }
        ids.resize(kept);
        entries.resize(kept);
        numRemoved = 0;
    }
    // Ids are appended in increasing order, so the kept ones are sorted.
    int indexOf(int id) const {
        int low = 0, high = ids.size();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (ids[middle] < id) low = middle + 1;
            else high = middle;
        }
        return low < ids.size() && ids[low] == id ? low : -1;
    }

    Vector<int> ids;
    Vector<ExpressionEntry> entries;
    int nextId = 0;
    int numRemoved = 0;  // kept records flagged removed
};

}  // namespace Orvanel
