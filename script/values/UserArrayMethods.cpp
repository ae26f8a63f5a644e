// Script arrays: the element methods of the method table. Every method checks
// its arguments before it changes anything.
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "script/runtime/ThrowError.h"
#include "script/values/NumberArithmetic.h"
#include "script/values/UserArray.h"
#include "script/values/UserArrayCompare.h"

namespace Orvanel {

namespace {

void checkIndex(int index, int size, const char *method) {
    if (index < 0 || index >= size) throwError("UserArray::%s(): bad array index %d\n", method, index);
}

}  // namespace

void UserArray::checkRange(int position, int count, int size, const char *method) {
    if (position < 0 || position >= size) throwError("UserArray::%s(): bad array position %d\n", method, position);
    if (count < 0 || static_cast<int64_t>(position) + count > size)
        throwError("UserArray::%s(): bad array size %d\n", method, count);
}

int UserArray::size() {
    if (type == VECTOR) return vector.size();
    if (type == MAP) return map.size();
    unknownType("size");
}

void UserArray::resize(int count) {
    if (type != VECTOR) unknownType("resize");
    // A negative count would become a huge capacity.
    if (count < 0) throwError("UserArray::resize(): bad array size %d\n", count);
    if (count != vector.size()) vector.resize(count);
}

void UserArray::allocate(int count) {
    if (type != VECTOR) unknownType("allocate");
    if (count < 0) throwError("UserArray::allocate(): bad array size %d\n", count);
    if (vector.getCapacity() >= count) return;
    // Growing to count and back leaves the capacity at exactly count.
    int size = vector.size();
    vector.resize(count);
    vector.resize(size);
}

void UserArray::clear() {
    if (type == VECTOR) {
        vector.clear();
        cursorIndex = 0;
    } else if (type == MAP) {
        cursorNode = nullptr;
        map.clear();
    } else {
        unknownType("clear");
    }
}

void UserArray::append_1(const Variable &value) {
    if (type == VECTOR) {
        vector.append(value);
    } else if (type == MAP) {
        map.append(value)->value.setInt(0);
        cursorNode = nullptr;
    } else {
        unknownType("append_1");
    }
}

void UserArray::append_2(const Variable &key, const Variable &value) {
    if (type == VECTOR) {
        int index = key.getIntSafe();
        if (index < 0 || index > vector.size()) throwError("UserArray::append_2(): bad array index %d\n", index);
        vector.insert(index, value);
    } else if (type == MAP) {
        map.append(key)->value.set(value);
        cursorNode = nullptr;
    } else {
        unknownType("append_2");
    }
}

void UserArray::append_3(int otherID, int position, int count) {
    if (type != VECTOR) unknownType("append_3");
    Vector<Variable> &other = otherVector(otherID);
    checkRange(position, count, other.size(), "append_3");
    // The range as it stands now, also when other is this vector; appended
    // at once, so the vector grows once to (n + k) + (n + k) / 2 + 1.
    Vector<Variable> part(count);
    for (int i = 0; i < count; i++) part[i].set(other[position + i]);
    vector.appendVector(part);
}

void UserArray::remove_0() {
    if (type != VECTOR) unknownType("remove_0");
    if (vector.size() == 0) throwError("UserArray::remove_0(): bad array length %d\n", 0);
    vector.resize(vector.size() - 1);
}

void UserArray::remove_1(const Variable &key) {
    if (type == VECTOR) {
        int index = key.getIntSafe();
        checkIndex(index, vector.size(), "remove_1");
        removeOne(index);
    } else if (type == MAP) {
        VariableMap::Node *node = map.find(key);
        cursorNode = nullptr;
        if (node) delete map.removeNode(node);
    } else {
        unknownType("remove_1");
    }
}

// The value goes first, as a move over it would let it go; the later
// values then slide down in one memmove, which leaves each where a chain of
// moves would (a value holds no pointer into itself, and its side storage
// travels with it). A move per element made remove(0) from a queue of n
// values cost n calls; the last slot, now a copy of its neighbour, is made
// an empty value again without being destroyed.
void UserArray::removeOne(int index) {
    vector[index].setInt(0);
    const int size = vector.size();
    Variable *slots = &vector[0];
    slots[index].~Variable();
    std::memmove(static_cast<void *>(slots + index), static_cast<const void *>(slots + index + 1),
                 sizeof(Variable) * static_cast<size_t>(size - index - 1));
    ::new (static_cast<void *>(slots + size - 1)) Variable();
    vector.resize(size - 1);
}

// Later values move down by moves, which leave no copy behind to count and
// release again; each removed value is released as its place is taken.
void UserArray::eraseRange(int position, int count) {
    int size = vector.size();
    for (int i = position; i + count < size; i++) vector[i] = std::move(vector[i + count]);
    vector.resize(size - count);
}

void UserArray::remove_2(int position, int count) {
    if (type != VECTOR) unknownType("remove_2");
    checkRange(position, count, vector.size(), "remove_2");
    eraseRange(position, count);
}

void UserArray::removeFast(int position) {
    if (type != VECTOR) unknownType("removeFast");
    int last = vector.size() - 1;
    if (position < 0 || position > last) throwError("UserArray::removeFast(): bad array position %d\n", position);
    if (position != last) vector[position] = std::move(vector[last]);
    vector.resize(last);
}

void UserArray::do_take(const Variable &key, Variable &out) {
    if (type == VECTOR) {
        int index = key.getIntSafe();
        checkIndex(index, vector.size(), "do_take");
        Variable taken(std::move(vector[index]));
        removeOne(index);
        out = std::move(taken);
    } else if (type == MAP) {
        VariableMap::Node *node = map.find(key);
        cursorNode = nullptr;
        if (!node) {
            out.setInt(0);
            return;
        }
        Variable taken(std::move(node->value));
        delete map.removeNode(node);
        out = std::move(taken);
    } else {
        unknownType("do_take");
    }
}

void UserArray::setAt(int position, const Variable &value) {
    if (type == VECTOR) {
        checkIndex(position, vector.size(), "set");
        vector[position].set(value);
    } else if (type == MAP) {
        checkIndex(position, map.size(), "set");
        map.at(position)->value.set(value);
    } else {
        unknownType("set");
    }
}

void UserArray::getAt(int position, Variable &out) {
    if (type == VECTOR) {
        checkIndex(position, vector.size(), "get");
        out.set(vector[position]);
    } else if (type == MAP) {
        checkIndex(position, map.size(), "get");
        out.set(map.at(position)->value);
    } else {
        unknownType("get");
    }
}

void UserArray::key(int position, Variable &out) {
    if (type == VECTOR) {
        checkIndex(position, vector.size(), "key");
        out.setInt(position);
    } else if (type == MAP) {
        checkIndex(position, map.size(), "key");
        out.set(map.at(position)->key);
    } else {
        unknownType("key");
    }
}

// The value is compared with each element (element on the left); a map is
// walked by key so that a script operator that changes it frees no node the
// walk still holds.
void UserArray::find(const Variable &value, const Variable *fallback, Variable &out) {
    if (type == VECTOR) {
        for (int i = 0; i < vector.size(); i++) {
            // Two ints, the commonest pair, are equal as plain ints.
            const Variable &element = vector[i];
            if (NumberArithmetic::bothInts(element, value) ? element.scalar.i == value.scalar.i
                                                           : arrayEqual(element, value)) {
                out.setInt(i);
                return;
            }
        }
    } else if (type == MAP) {
        VariableMap::Node *node = map.first();
        while (node) {
            if (!runsScript(node->value) && !runsScript(value)) {
                if (node->value == value) {
                    out.set(node->key);
                    return;
                }
                node = map.next(node);
                continue;
            }
            Variable key(node->key);
            if (arrayEqual(node->value, value)) {
                out.set(key);
                return;
            }
            node = nodeAfter(map, key);
        }
    } else {
        unknownType(fallback ? "find_2" : "find_1");
    }
    if (!fallback)
        out.setInt(-1);
    else if (fallback != &out)
        out.set(*fallback);
}

void UserArray::check_1(const Variable &key, Variable &out) {
    int present;
    if (type == VECTOR) {
        int index = key.getIntSafe();
        present = index >= 0 && index < vector.size();
    } else if (type == MAP) {
        present = map.find(key) != nullptr;
    } else {
        unknownType("check_1");
    }
    out.setInt(present);
}

void UserArray::check_2(const Variable &key, const Variable &fallback, Variable &out) {
    const Variable *found = nullptr;
    if (type == VECTOR) {
        int index = key.getIntSafe();
        if (index >= 0 && index < vector.size()) found = &vector[index];
    } else if (type == MAP) {
        VariableMap::Node *node = map.find(key);
        if (node) found = &node->value;
    } else {
        unknownType("check_2");
    }
    if (!found) found = &fallback;
    if (found != &out) out.set(*found);
}

namespace {

// Element i of a vector that script operators may have shortened meanwhile.
const Variable &elementFor(Vector<Variable> &vector, int index, const char *method) {
    checkIndex(index, vector.size(), method);
    return vector[index];
}

}  // namespace

int UserArray::left(const Variable &value) {
    if (type != VECTOR) unknownType("left");
    int n = vector.size();
    if (n == 0 || arrayLess(value, vector[0])) return -1;
    if (arrayLess(elementFor(vector, n - 1, "left"), value)) return n - 1;
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (arrayLess(elementFor(vector, mid, "left"), value))
            lo = mid + 1;
        else if (arrayLess(value, elementFor(vector, mid, "left")))
            hi = mid - 1;
        else
            return mid - 1;
    }
    return lo - 1;
}

int UserArray::right(const Variable &value) {
    if (type != VECTOR) unknownType("right");
    int n = vector.size();
    if (n == 0 || arrayLess(vector[n - 1], value)) return -1;
    if (arrayLess(value, elementFor(vector, 0, "right"))) return 0;
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (arrayLess(elementFor(vector, mid, "right"), value))
            lo = mid + 1;
        else if (arrayLess(value, elementFor(vector, mid, "right")))
            hi = mid - 1;
        else
            return mid;
    }
    return hi + 1;
}

int UserArray::compare(int otherID) {
    if (type == VECTOR) {
        Vector<Variable> &other = otherVector(otherID);
        if (vector.size() != other.size()) return 0;
        // Sizes re-read at each step: a script operator may change either array.
        for (int i = 0; i < vector.size() && i < other.size(); i++)
            if (!arrayEqual(vector[i], other[i])) return 0;
        return vector.size() == other.size();
    }
    if (type == MAP) {
        VariableMap &other = otherMap(otherID);
        if (map.size() != other.size()) return 0;
        VariableMap::Node *mine = map.first();
        VariableMap::Node *theirs = other.first();
        while (mine && theirs) {
            Variable myKey(mine->key), theirKey(theirs->key);
            if (arrayNotEqual(theirKey, myKey)) return 0;
            if (!runsScript(theirs->value) && !runsScript(mine->value)) {
                if (theirs->value != mine->value) return 0;
                mine = map.next(mine);
                theirs = other.next(theirs);
                continue;
            }
            if (arrayNotEqual(theirs->value, mine->value)) return 0;
            mine = nodeAfter(map, myKey);
            theirs = nodeAfter(other, theirKey);
        }
        return !mine && !theirs;
    }
    unknownType("compare");
}

void UserArray::copy(int otherID) {
    if (type == VECTOR) {
        Vector<Variable> &other = otherVector(otherID);
        // Copying onto itself leaves the data as it is.
        if (&other != &vector) vector = other;
        cursorIndex = vector.size();
    } else if (type == MAP) {
        VariableMap &other = otherMap(otherID);
        cursorNode = nullptr;
        if (&other != &map) map = other;
    } else {
        unknownType("copy");
    }
}

void UserArray::swap_1(int otherID) {
    if (type == VECTOR) {
        vector.swap(otherVector(otherID));
        cursorIndex = vector.size();
    } else if (type == MAP) {
        UserArray *other = otherArray(otherID);
        VariableMap &theirs = otherMap(otherID);
        cursorNode = nullptr;
        if (&theirs == &map) return;
        // The other array's cursor would name a node that now belongs to this
        // map, which this array may free: it restarts as well.
        other->cursorNode = nullptr;
        VariableMap held(std::move(map));
        map = std::move(theirs);
        theirs = std::move(held);
    } else {
        unknownType("swap_1");
    }
}

void UserArray::swap_2(const Variable &a, const Variable &b) {
    Variable *first;
    Variable *second;
    if (type == VECTOR) {
        int i = a.getIntSafe();
        checkIndex(i, vector.size(), "swap_2");
        int j = b.getIntSafe();
        checkIndex(j, vector.size(), "swap_2");
        first = &vector[i];
        second = &vector[j];
    } else if (type == MAP) {
        VariableMap::Node *na = map.find(a);
        VariableMap::Node *nb = map.find(b);
        if (!na || !nb) throwError("UserArray::swap_2(): uninitialized key\n");
        first = &na->value;
        second = &nb->value;
    } else {
        unknownType("swap_2");
    }
    exchange(*first, *second);
}

void UserArray::merge(int otherID) {
    if (type == VECTOR) {
        // Other's elements as they stand before the call: merging an array
        // into itself doubles it.
        vector.appendVector(otherVector(otherID));
        cursorIndex = vector.size();
    } else if (type == MAP) {
        VariableMap &other = otherMap(otherID);
        cursorNode = nullptr;
        if (&other == &map) return;
        for (VariableMap::Node *node = other.first(); node; node = other.next(node))
            map.append(node->key)->value.set(node->value);
    } else {
        unknownType("merge");
    }
}

void UserArray::step(int count) {
    if (type == VECTOR) {
        int size = vector.size();
        if (count > 0 && cursorIndex < size) {
            int64_t target = static_cast<int64_t>(cursorIndex) + count;
            cursorIndex = target > size ? size : static_cast<int>(target);
        } else if (count < 0 && cursorIndex > 0) {
            int64_t target = static_cast<int64_t>(cursorIndex) + count;
            cursorIndex = target < 0 ? 0 : static_cast<int>(target);
        }
    } else if (type == MAP) {
        // A null cursor has no place to step back from: nothing happens.
        if (count > 0) {
            for (int64_t i = 0; i < count && cursorNode; i++) cursorNode = map.next(cursorNode);
        } else if (count < 0 && cursorNode) {
            for (int64_t i = 0; i < -static_cast<int64_t>(count); i++) {
                VariableMap::Node *before = map.previous(cursorNode);
                if (!before) break;
                cursorNode = before;
            }
        }
    } else {
        unknownType("step");
    }
}

}  // namespace Orvanel
