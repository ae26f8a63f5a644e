#pragma once
// One count of every change that can move what a class id leads to: each
// change of a scope tree (NameSpace::treeChanged) and of the class records
// (UserClass::classesChanged) moves it as well as its own count, so that a
// kept class record is checked against one number.
#include <atomic>
#include <cstdint>

namespace Orvanel::ClassStamp {

inline constinit std::atomic<uint32_t> count{1};  // 0 is never current

inline void changed() { count.fetch_add(1, std::memory_order_relaxed); }
inline uint32_t current() { return count.load(std::memory_order_relaxed); }

}  // namespace Orvanel::ClassStamp
