#pragma once
// The block of a new object of one class, built once: part records, member
// defaults and function tables as every new object of the class starts,
// so that making an object copies one block and fills in only what
// differs per object (its table entries, generations and member arrays).
// Kept in the class record while the class records, their base links and
// their member and function tables stay as they were (classVersion counts
// every change of them).
#include <cstddef>
#include <cstdint>

#include "core/Vector.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

struct PartImage {
    // One part: its class and its byte offset in the block; and its members
    // that a byte copy cannot give their default (texts and values with
    // storage of their own), which are made one by one.
    struct Part {
        UserClass *record;
        uint32_t offset;
        int firstFix;
        int numFixes;
    };

    // The class first, then its bases nearest first, as the parts lie in
    // the block's list.
    Vector<Part> parts;
    Vector<int16_t> fixes;  // member numbers, each part's run after the last
    // The block with the parts' pointers into itself; a copy places them
    // anew (Object::place).
    char *bytes = nullptr;
    size_t size = 0;
    uint32_t classVersion = 0;  // 0 is never current

    PartImage() = default;
    ~PartImage();
    PartImage(const PartImage &) = delete;
    PartImage &operator=(const PartImage &) = delete;

    // Inline: every `new` asks it.
    bool fits(const UserClass *record, UserClass *const *bases, int numBases) const {
        if (classVersion != UserClass::classVersion() || parts.size() != numBases + 1 || parts[0].record != record)
            return false;
        for (int i = 0; i < numBases; i++)
            if (parts[i + 1].record != bases[i]) return false;
        return true;
    }
    // The image of an object of record with the given bases, nearest first;
    // a chain of one part makes a block of its own, a longer one a shared
    // block (see SharedBlock).
    void build(UserClass *record, UserClass *const *bases, int numBases);
};

}  // namespace Orvanel
