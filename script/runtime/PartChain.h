#pragma once
// The primary base chain of a class as the walks over one object's parts
// need it: every class of the chain with its body scope, in the order the
// parts of a shared block lie, so that entering, leaving and freeing an
// object of a deep class is one flat loop instead of a lookup per level.
#include <cstdint>
#include <type_traits>

#include "core/Vector.h"

namespace Orvanel {

class NameSpace;
class UserClass;

struct PartChain {
    struct Level {
        UserClass *record;
        NameSpace *scope;  // the body scope a part is installed into, null for none
        int slot;          // the scope's id, its entry in the Interpreter's storage tables
    };
    // The class first, then its bases nearest first; a chain longer than
    // MAX_LEVELS is cut after MAX_LEVELS + 1 levels, more than any flat walk
    // takes, so that the walks leave it to the class tables.
    Vector<Level> levels;
    // What the chain was read from: the scope trees and the class records
    // with their base links, both counted by ClassStamp. 0 is never current.
    uint32_t stamp = 0;
    // Every class of the chain belongs to the first one's Interpreter, so
    // that a walk reads that Interpreter's storage tables once for all.
    bool oneInterpreter = false;
    // The number of levels where oneInterpreter holds, else 0, which no
    // block of a live part counts: the flat walks' one test of both.
    int flatCount = 0;
    // What an entry's flat walk finds at the head of a whole block of the
    // chain's class (SharedBlock::liveAndCount): flatCount live parts of
    // flatCount, where every level also has a body scope whose slot the
    // Interpreter's storage tables hold; 0, which no block of a live part
    // holds, otherwise. One compare then tells the walk that
    // every part is there and every level installs without a test.
    uint64_t enterKey = 0;
    // Where the first part of such a block lies in it (the block's header
    // before it), 0 where enterKey is 0: every other part of any block lies
    // further on and no part lies at 0, so that one compare of a part's
    // offset tells the first part of a block of this length.
    int32_t firstOffset = 0;
    // One past the highest slot of the chain's scopes: a walk that finds
    // the storage tables at least that long installs without a check per
    // level. The tables only shrink with a change of the scope trees, which
    // makes the chain stale, so that a flat walk (enterKey not 0) finds them
    // as long as the rebuild did.
    int slotEnd = 0;
    // What the flat walks (enterKey not 0) unroll: the depths 2 and 3, each
    // with a bit per bare level, one whose class declares no members and no
    // member arrays, so that the walks install only its function table.
    // One switch over these close numbers picks the depth and the levels'
    // installs; ANY takes the loop over any depth, every level installed.
    struct Shape {
        static constexpr int ANY = 0;
        // Depth 2 with the bits 0 to 3 as 1 to 4, depth 3 with 0 to 7 as 5
        // to 12; ANY for any other depth.
        static constexpr int of(int levels, unsigned bare) {
            return levels == 2 ? 1 + static_cast<int>(bare & 3) : levels == 3 ? 5 + static_cast<int>(bare & 7) : ANY;
        }
        template <unsigned BITS>
        using Bare = std::integral_constant<unsigned, BITS>;
    };
    int shape = Shape::ANY;

    // Deeper chains than any instance stack holds are never walked flat.
    static constexpr int MAX_LEVELS = 130;
};

}  // namespace Orvanel
