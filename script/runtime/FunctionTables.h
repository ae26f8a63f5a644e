#pragma once
// The function address tables of a class's objects. Entering an object
// installs its table as its class scope's, and calls through the scope read
// it; nothing but a yield writes it. So the objects of a class share one
// snapshot of the class's addresses, and an object gets a table of its own
// only when a method that yields stores its resume address while the object
// is entered: a derived object's part costs no bytes per function.
#include "core/Vector.h"

namespace Orvanel {

class NameSpace;

class FunctionTables {
public:
    FunctionTables() = default;
    // Frees every snapshot: the class's objects, which point at them, go
    // with the class record first.
    ~FunctionTables();
    FunctionTables(const FunctionTables &) = delete;
    FunctionTables &operator=(const FunctionTables &) = delete;

    // The table a new object starts with: the snapshot of addresses taken
    // at the first call since they changed; null for no functions. Inline:
    // every object made outside the class's image asks it.
    int *shared(const Vector<int, int16_t> &addresses) {
        if (!current && addresses.size()) current = snapshot(addresses);
        return current;
    }
    // The class's addresses changed: objects made from now on take a new
    // snapshot, while those made before keep exactly the one they have.
    void changed() { current = nullptr; }

    // A table of an object's own, with the count addresses of table.
    static int *ownCopy(const int *table, int count);
    static void freeOwn(int *table) { delete[] table; }

    // A yield's store of the address its function resumes at, into the
    // table installed in the function's scope. An object's shared snapshot
    // is first replaced by a copy of its own, so that the other objects of
    // the class keep their place. A part deleted while its code runs is
    // found among the class's retired parts: that code may call it again.
    static void storeResume(NameSpace *scope, int index, int address);

private:
    int *snapshot(const Vector<int, int16_t> &addresses);

    int *current = nullptr;
    Vector<int *> snapshots;  // every one taken, for objects made from it
    int lastCount = 0;        // the addresses in the last snapshot
};

}  // namespace Orvanel
