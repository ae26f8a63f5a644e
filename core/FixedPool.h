#pragma once
// Class-wide pool of fixed-size slots, N per block, used as the allocation
// operators of heavily created classes: deriving from FixedPool<T> gives T an
// operator new and delete that pop and push slots of its own pool.
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/SpinLock.h"

namespace Orvanel {

template <class T, int N = 128>
class FixedPool {
    // Slot indices and free counts are bytes.
    static_assert(N > 0 && N <= 255, "FixedPool blocks hold at most 255 slots");

public:
    // A free slot, or null when no block could be had.
    static void *allocate() {
        SpinLockGuard guard(&pool.lock);
        Entry *entry = pool.current;
        if (!entry || !entry->freeCount) {
            entry = nullptr;
            // The walk only runs where some block has a free slot: a pool
            // that only grows would walk every block again for each new one.
            for (int i = 0; pool.live < pool.count * N && i < pool.count; i++) {
                if (pool.table[i].freeCount) {
                    entry = &pool.table[i];
                    break;
                }
            }
            if (!entry && !(entry = addBlock())) return nullptr;
            pool.current = entry;
        }
        unsigned char *slot = reinterpret_cast<unsigned char *>(entry->first + entry->firstFree);
        entry->firstFree = *slot;
        entry->freeCount--;
        pool.live++;
        return slot;
    }

    static void deallocate(void *ptr) {
        if (!ptr) return;
        SpinLockGuard guard(&pool.lock);
        T *slot = static_cast<T *>(ptr);
        Entry *entry = pool.cached;
        if (!entry || !contains(*entry, slot)) {
            if (!(entry = findEntry(slot))) return;  // not a slot of this pool
            pool.cached = entry;
        }
        *reinterpret_cast<unsigned char *>(slot) = entry->firstFree;
        entry->firstFree = static_cast<uint8_t>(slot - entry->first);
        entry->freeCount++;
        // A class whose last object goes gives all its memory back.
        if (--pool.live == 0) releaseAll();
    }

    // A derived class of another size (a subclass without its own pool) goes to the global heap.
    static void *operator new(size_t size) { return size == sizeof(T) ? allocate() : ::operator new(size); }
    static void operator delete(void *ptr, size_t size) {
        if (size == sizeof(T))
            deallocate(ptr);
        else
            ::operator delete(ptr);
    }

    static int getNumBlocks() { return pool.count; }
    static int getNumObjects() { return pool.live; }
    static int getTableCapacity() { return pool.capacity; }

private:
    struct Entry {
        T *first;
        T *end;  // first + N
        uint8_t firstFree;
        uint8_t freeCount;
    };

    // Constant-initialised with no destructor: objects may be created and
    // deleted during static initialisation and destruction.
    struct State {
        SpinLock lock;
        Entry *table;
        int count;
        int capacity;
        Entry *current;
        Entry *cached;
        int live;
    };
    static inline constinit State pool{};

    // Appends a fresh block, growing the table to capacity + capacity/2 + 1
    // entries when it is full; null when memory runs out.
    static Entry *addBlock() {
        if (pool.count == pool.capacity) {
            int capacity = pool.capacity + pool.capacity / 2 + 1;
            Entry *table = static_cast<Entry *>(::operator new(sizeof(Entry) * capacity));
            if (!table) return nullptr;
            for (int i = 0; i < pool.count; i++) table[i] = pool.table[i];
            ::operator delete(pool.table);
            pool.table = table;
            pool.capacity = capacity;
        }
        T *block = static_cast<T *>(::operator new(sizeof(T) * N));
        if (!block) return nullptr;
        // Each free slot's first byte holds the index of the next free slot.
        for (int i = 0; i + 1 < N; i++) *reinterpret_cast<unsigned char *>(block + i) = static_cast<unsigned char>(i + 1);
        // The table stays in address order, so that a release finds its
        // block by bisection: a large tree freed in another order than it
        // was made (a document with nodes added later) otherwise searched
        // the table for each node.
        const int at = firstAbove(block);
        for (int i = pool.count; i > at; i--) pool.table[i] = pool.table[i - 1];
        pool.count++;
        Entry *entry = &pool.table[at];
        *entry = Entry{block, block + N, 0, N};
        // Entries may have moved: the cached release entry is stale.
        pool.cached = nullptr;
        return entry;
    }

    // The index of the first entry whose block starts above slot's address.
    static int firstAbove(const T *slot) {
        auto address = reinterpret_cast<uintptr_t>(slot);
        int low = 0, high = pool.count;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (reinterpret_cast<uintptr_t>(pool.table[middle].first) <= address)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // The entry whose block holds slot, null for a slot of no block.
    static Entry *findEntry(const T *slot) {
        const int above = firstAbove(slot);
        return above > 0 && contains(pool.table[above - 1], slot) ? &pool.table[above - 1] : nullptr;
    }

    // Compared as addresses: slot may belong to another block.
    static bool contains(const Entry &entry, const T *slot) {
        auto address = reinterpret_cast<uintptr_t>(slot);
        return reinterpret_cast<uintptr_t>(entry.first) <= address && address < reinterpret_cast<uintptr_t>(entry.end);
    }

    static void releaseAll() {
        for (int i = 0; i < pool.count; i++) ::operator delete(pool.table[i].first);
        ::operator delete(pool.table);
        pool.table = nullptr;
        pool.count = pool.capacity = 0;
        pool.current = pool.cached = nullptr;
    }
};

}  // namespace Orvanel
