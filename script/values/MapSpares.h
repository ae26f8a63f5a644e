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

}  // namespace MapSpares

}  // namespace Orvanel
