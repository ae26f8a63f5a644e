#pragma once
// Ordered set: a Map whose nodes carry no value. append inserts (a present key
// is left as it is), find looks up, remove erases one key, and the in-order
// walk, clear, deep copy and assignment are the Map's.
#include "core/Map.h"

namespace Orvanel {

template <class K, class Compare = MapCompare<K>>
using Set = Map<K, void, Compare>;

}  // namespace Orvanel
