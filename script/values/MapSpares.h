#pragma once
// Emptied maps kept for the next map array of the same thread. An object
// with a map member makes one map and frees it again each time it is made
// and dropped; the map's own block costs an allocation and a free (the free
// asks every pool of the allocator whether the block is its own) that a
// kept map skips. A kept map holds no node and no index: nothing but its
// own block.
//
// Freed node blocks are kept the same way: a node's return to the node pool
// takes its lock and a search of the pool's chunks, where a kept block is
// one store.
//
// So are the element buffers of vectors: an object with a member array of
// handles or texts (a plan's order, a node's children) fills it from empty
// each time it is made and dropped, through a dozen reallocations to a size
// the next object of the kind grows to again; a kept buffer gives the next
// empty vector that room at once.
#include "core/Vector.h"
#include "script/values/Variable.h"

namespace Orvanel {

class VariableMap;

namespace MapSpares {

// A new, empty map: a kept one where there is one.
VariableMap *take();
// Frees map's nodes and index, as its destructor would and in the same
// order, and keeps the emptied map for take(), or frees it where enough
// are kept already. Null is ignored.
void give(VariableMap *map);
// A node block of the node pool: a kept one where there is one, else null.
void *takeNode();
// Keeps a freed block of the node pool; false where enough are kept
// already, and the caller gives it back to the pool.
bool giveNode(void *block);
// Ends values' elements, first to last as its destructor would, and keeps
// its buffer for takeBuffer() where it is of a size worth keeping and room
// is left; values is left empty, without a buffer when kept.
void giveBuffer(Vector<Variable> &values);
// A kept buffer for values, an empty vector without one; nothing where none
// is kept.
void takeBuffer(Vector<Variable> &values);

}  // namespace MapSpares

}  // namespace Orvanel
