// Script arrays: the element methods of the method table. Every method checks
// its arguments before it changes anything.
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "script/runtime/ThrowError.h"
#include "script/values/ArrayValueCopy.h"
#include "script/values/NumberArithmetic.h"
#include "script/values/UserArray.h"
#include "script/values/UserArrayCompare.h"

namespace Orvanel {

namespace {

void checkIndex(int index, int size, const char *method) {
    if (index < 0 || index >= size) throwError("UserArray::%s(): bad array index %d\n", method, index);
}

// Two ints, the commonest pair, are equal as plain ints.
bool equalElements(const Variable &element, const Variable &value) {
    return NumberArithmetic::bothInts(element, value) ? element.scalar.i == value.scalar.i
                                                      : arrayEqual(element, value);
}

}  // namespace

void UserArray::checkRange(int position, int count, int size, const char *method) {
    if (position < 0 || position >= size) throwError("UserArray::%s(): bad array position %d\n", method, position);
    if (count < 0 || static_cast<int64_t>(position) + count > size)
        throwError("UserArray::%s(): bad array size %d\n", method, count);
}

int UserArray::otherSize() {
    if (type == MAP) return map().size();
    unknownType("size");
}

void UserArray::resize(int count) {
    if (type != VECTOR) unknownType("resize");
    // A negative count would become a huge capacity.
    if (count < 0) throwError("UserArray::resize(): bad array size %d\n", count);
    // New elements are default Variables, int 0, whatever the element type:
    // an empty vector that grows becomes packed, packed doubles that grow
    // are unpacked.
    const int size = vectorSize();
    if (count > size && startPacked(Variable::INT)) {
        growPacked(count - size);
        return;
    }
    if (packed && count <= size) {
        withPacked([count](auto &store) { store.resize(count); });
        return;
    }
    Vector<Variable> &vector = unpacked();
    if (count != vector.size()) vector.resize(count);
}

void UserArray::allocate(int count) {
    if (type != VECTOR) unknownType("allocate");
    if (count < 0) throwError("UserArray::allocate(): bad array size %d\n", count);
    // Growing to count and back leaves the capacity at exactly count.
    const auto reserve = [count](auto &vector) {
        if (vector.getCapacity() >= count) return;
        int size = vector.size();
        vector.resize(count);
        vector.resize(size);
    };
    if (packed)
        withPacked(reserve);
    else
        reserve(values);
}

void UserArray::clear() {
    if (type == VECTOR) {
        clearPacked();
        values.clear();
        cursorIndex = 0;
    } else if (type == MAP) {
        // A map that never took a store stays without one, as the array's
        // constructor leaves it: a member map cleared as its object is made
        // costs no map to take and give back.
        cursorNode = nullptr;
        if (mapStore) mapStore->clear();
    } else {
        unknownType("clear");
    }
}

void UserArray::append_1(const Variable &value) {
    if (type == VECTOR) {
        const auto add = [](auto &store, auto number) { store.append(number); };
        if (!addPacked<int32_t>(value, add) && !addPacked<double>(value, add))
            ArrayValueCopy::append(interpreter, unpacked(), value);
    } else if (type == MAP) {
        map().append(value)->value.setInt(0);
        cursorNode = nullptr;
    } else {
        unknownType("append_1");
    }
}

void UserArray::append_2(const Variable &key, const Variable &value) {
    if (type == VECTOR) {
        int index = key.getIntSafe();
        if (index < 0 || index > vectorSize()) throwError("UserArray::append_2(): bad array index %d\n", index);
        const auto add = [index](auto &store, auto number) { store.insert(index, number); };
        if (!addPacked<int32_t>(value, add) && !addPacked<double>(value, add)) unpacked().insert(index, value);
    } else if (type == MAP) {
        map().append(key)->value.set(value);
        cursorNode = nullptr;
    } else {
        unknownType("append_2");
    }
}

void UserArray::append_3(int otherID, int position, int count) {
    if (type != VECTOR) unknownType("append_3");
    UserArray *source = otherVectorArray(otherID);
    checkRange(position, count, source->vectorSize(), "append_3");
    // The range as it stands now, also when other is this vector; appended
    // at once, so the vector grows once to (n + k) + (n + k) / 2 + 1.
    if (source->packed && startPacked(source->kind)) {
        withPacked([&](auto &store) {
            const auto &from = source->packedStore<NumberOf<decltype(store)>>();
            Vector<NumberOf<decltype(store)>> part(count);
            for (int i = 0; i < count; i++) part[i] = from[position + i];
            store.appendVector(part);
        });
        return;
    }
    Vector<Variable> &other = source->unpacked();
    Vector<Variable> part(count);
    for (int i = 0; i < count; i++) part[i].set(other[position + i]);
    unpacked().appendVector(part);
}

void UserArray::remove_0() {
    if (type != VECTOR) unknownType("remove_0");
    if (vectorSize() == 0) throwError("UserArray::remove_0(): bad array length %d\n", 0);
    if (packed) {
        withPacked([](auto &store) { store.resize(store.size() - 1); });
    } else {
        ArrayValueCopy::releaseShared(interpreter, values[values.size() - 1]);
        values.resize(values.size() - 1);
    }
}

void UserArray::remove_1(const Variable &key) {
    if (type == VECTOR) {
        int index = key.getIntSafe();
        checkIndex(index, vectorSize(), "remove_1");
        if (packed)
            withPacked([index](auto &store) { store.remove(index); });
        else
            removeOne(index);
    } else if (type == MAP) {
        VariableMap::Node *node = map().find(key);
        cursorNode = nullptr;
        if (node) delete map().removeNode(node);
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
    values[index].setInt(0);
    const int size = values.size();
    Variable *slots = &values[0];
    slots[index].~Variable();
    std::memmove(static_cast<void *>(slots + index), static_cast<const void *>(slots + index + 1),
                 sizeof(Variable) * static_cast<size_t>(size - index - 1));
    ::new (static_cast<void *>(slots + size - 1)) Variable();
    values.resize(size - 1);
}

// Later values move down by moves, which leave no copy behind to count and
// release again; each removed value is released as its place is taken.
void UserArray::eraseRange(int position, int count) {
    Vector<Variable> &vector = unpacked();
    int size = vector.size();
    for (int i = position; i + count < size; i++) vector[i] = std::move(vector[i + count]);
    vector.resize(size - count);
}

void UserArray::remove_2(int position, int count) {
    if (type != VECTOR) unknownType("remove_2");
    checkRange(position, count, vectorSize(), "remove_2");
    eraseRange(position, count);
}

void UserArray::removeFast(int position) {
    if (type != VECTOR) unknownType("removeFast");
    Vector<Variable> &vector = unpacked();
    int last = vector.size() - 1;
    if (position < 0 || position > last) throwError("UserArray::removeFast(): bad array position %d\n", position);
    if (position != last) vector[position] = std::move(vector[last]);
    vector.resize(last);
}

void UserArray::do_take(const Variable &key, Variable &out) {
    if (type == VECTOR) {
        Vector<Variable> &vector = unpacked();
        int index = key.getIntSafe();
        checkIndex(index, vector.size(), "do_take");
        Variable taken(std::move(vector[index]));
        removeOne(index);
        out = std::move(taken);
    } else if (type == MAP) {
        VariableMap::Node *node = map().find(key);
        cursorNode = nullptr;
        if (!node) {
            out.setInt(0);
            return;
        }
        Variable taken(std::move(node->value));
        delete map().removeNode(node);
        out = std::move(taken);
    } else {
        unknownType("do_take");
    }
}

void UserArray::setAt(int position, const Variable &value) {
    if (type == VECTOR) {
        checkIndex(position, vectorSize(), "set");
        if (storesPacked(value))
            putPacked(position, value);
        else
            ArrayValueCopy::copy(interpreter, unpacked()[position], value);
    } else if (type == MAP) {
        checkIndex(position, map().size(), "set");
        map().at(position)->value.set(value);
    } else {
        unknownType("set");
    }
}

void UserArray::getAt(int position, Variable &out) {
    if (type == VECTOR) {
        checkIndex(position, vectorSize(), "get");
        if (packed)
            readPacked(position, out);
        else
            out.set(values[position], interpreter);
    } else if (type == MAP) {
        checkIndex(position, map().size(), "get");
        out.set(map().at(position)->value, interpreter);
    } else {
        unknownType("get");
    }
}

void UserArray::key(int position, Variable &out) {
    if (type == VECTOR) {
        checkIndex(position, vectorSize(), "key");
        out.setInt(position);
    } else if (type == MAP) {
        checkIndex(position, map().size(), "key");
        out.set(map().at(position)->key);
    } else {
        unknownType("key");
    }
}

// The value is compared with each element (element on the left); a map is
// walked by key so that a script operator that changes it frees no node the
// walk still holds.
void UserArray::find(const Variable &value, const Variable *fallback, Variable &out) {
    if (type == VECTOR && packed && kind == Variable::INT && value.getType() == Variable::INT) {
        // Ints against an int compare as plain ints and run no script.
        const int wanted = value.scalar.i;
        for (int i = 0; i < ints.size(); i++) {
            if (ints[i] == wanted) {
                out.setInt(i);
                return;
            }
        }
    } else if (type == VECTOR) {
        // A packed number on the left runs no script: the packed vector is
        // read as it stands.
        if (!packed) unpacked();
        Variable scratch;
        for (int i = 0; i < vectorSize(); i++) {
            if (equalElements(elementView(i, scratch), value)) {
                out.setInt(i);
                return;
            }
        }
    } else if (type == MAP) {
        VariableMap::Node *node = map().first();
        while (node) {
            if (!runsScript(node->value) && !runsScript(value)) {
                if (node->value == value) {
                    out.set(node->key);
                    return;
                }
                node = map().next(node);
                continue;
            }
            Variable key(node->key);
            if (arrayEqual(node->value, value)) {
                out.set(key);
                return;
            }
            node = nodeAfter(map(), key);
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
        present = index >= 0 && index < vectorSize();
    } else if (type == MAP) {
        present = map().find(key) != nullptr;
    } else {
        unknownType("check_1");
    }
    out.setInt(present);
}

void UserArray::check_2(const Variable &key, const Variable &fallback, Variable &out) {
    const Variable *found = nullptr;
    if (type == VECTOR) {
        int index = key.getIntSafe();
        if (index >= 0 && index < vectorSize()) {
            if (packed) {
                readPacked(index, out);
                return;
            }
            found = &values[index];
        }
    } else if (type == MAP) {
        VariableMap::Node *node = map().find(key);
        if (node) found = &node->value;
    } else {
        unknownType("check_2");
    }
    if (!found) found = &fallback;
    if (found != &out) out.set(*found, interpreter);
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
    Vector<Variable> &vector = unpacked();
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
    Vector<Variable> &vector = unpacked();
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
        UserArray *source = otherVectorArray(otherID);
        // Two packed vectors hold numbers only, whose comparison runs no script.
        if (packed && source->packed) {
            if (vectorSize() != source->vectorSize()) return 0;
            Variable mine, theirs;
            for (int i = 0; i < vectorSize(); i++)
                if (!equalElements(elementView(i, mine), source->elementView(i, theirs))) return 0;
            return 1;
        }
        Vector<Variable> &other = source->unpacked();
        Vector<Variable> &vector = unpacked();
        if (vector.size() != other.size()) return 0;
        // Sizes re-read at each step: a script operator may change either array.
        for (int i = 0; i < vector.size() && i < other.size(); i++)
            if (!arrayEqual(vector[i], other[i])) return 0;
        return vector.size() == other.size();
    }
    if (type == MAP) {
        VariableMap &other = otherMap(otherID);
        if (map().size() != other.size()) return 0;
        VariableMap::Node *mine = map().first();
        VariableMap::Node *theirs = other.first();
        while (mine && theirs) {
            Variable myKey(mine->key), theirKey(theirs->key);
            if (arrayNotEqual(theirKey, myKey)) return 0;
            if (!runsScript(theirs->value) && !runsScript(mine->value)) {
                if (theirs->value != mine->value) return 0;
                mine = map().next(mine);
                theirs = other.next(theirs);
                continue;
            }
            if (arrayNotEqual(theirs->value, mine->value)) return 0;
            mine = nodeAfter(map(), myKey);
            theirs = nodeAfter(other, theirKey);
        }
        return !mine && !theirs;
    }
    unknownType("compare");
}

void UserArray::copy(int otherID) {
    if (type == VECTOR) {
        UserArray *source = otherVectorArray(otherID);
        // The elements of this array go first, as in the copy of Variables.
        if (source->packed && (packed || (packable && values.size() == 0))) {
            if (source != this) {
                clearPacked();
                startPacked(source->kind);
                withPacked([source](auto &store) { store.appendVector(source->packedStore<NumberOf<decltype(store)>>()); });
            }
            cursorIndex = vectorSize();
            return;
        }
        Vector<Variable> &other = source->unpacked();
        Vector<Variable> &vector = unpacked();
        // Copying onto itself leaves the data as it is.
        if (&other != &vector) vector = other;
        cursorIndex = vector.size();
    } else if (type == MAP) {
        VariableMap &other = otherMap(otherID);
        cursorNode = nullptr;
        if (&other != &map()) map() = other;
    } else {
        unknownType("copy");
    }
}

void UserArray::swap_1(int otherID) {
    if (type == VECTOR) {
        UserArray *other = otherVectorArray(otherID);
        if (packed && other->packed) {
            ints.swap(other->ints);
            doubles.swap(other->doubles);
            std::swap(kind, other->kind);
            cursorIndex = vectorSize();
            return;
        }
        Vector<Variable> &theirs = other->unpacked();
        Vector<Variable> &vector = unpacked();
        vector.swap(theirs);
        cursorIndex = vector.size();
    } else if (type == MAP) {
        UserArray *other = otherArray(otherID);
        VariableMap &theirs = otherMap(otherID);
        cursorNode = nullptr;
        if (&theirs == &map()) return;
        // The other array's cursor would name a node that now belongs to this
        // map, which this array may free: it restarts as well.
        other->cursorNode = nullptr;
        VariableMap held(std::move(map()));
        map() = std::move(theirs);
        theirs = std::move(held);
    } else {
        unknownType("swap_1");
    }
}

void UserArray::swap_2(const Variable &a, const Variable &b) {
    Variable *first;
    Variable *second;
    if (type == VECTOR) {
        int i = intOf(a);
        checkIndex(i, vectorSize(), "swap_2");
        int j = intOf(b);
        checkIndex(j, vectorSize(), "swap_2");
        if (packed) {
            withPacked([i, j](auto &store) { std::swap(store[i], store[j]); });
            return;
        }
        Vector<Variable> &vector = values;
        first = &vector[i];
        second = &vector[j];
    } else if (type == MAP) {
        VariableMap::Node *na = map().find(a);
        VariableMap::Node *nb = map().find(b);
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
        UserArray *source = otherVectorArray(otherID);
        if (source->packed && startPacked(source->kind)) {
            withPacked([source](auto &store) { store.appendVector(source->packedStore<NumberOf<decltype(store)>>()); });
            cursorIndex = vectorSize();
            return;
        }
        Vector<Variable> &other = source->unpacked();
        Vector<Variable> &vector = unpacked();
        vector.appendVector(other);
        cursorIndex = vector.size();
    } else if (type == MAP) {
        VariableMap &other = otherMap(otherID);
        cursorNode = nullptr;
        if (&other == &map()) return;
        for (VariableMap::Node *node = other.first(); node; node = other.next(node))
            map().append(node->key)->value.set(node->value);
    } else {
        unknownType("merge");
    }
}

void UserArray::step(int count) {
    if (type == VECTOR) {
        int size = vectorSize();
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
            for (int64_t i = 0; i < count && cursorNode; i++) cursorNode = map().next(cursorNode);
        } else if (count < 0 && cursorNode) {
            for (int64_t i = 0; i < -static_cast<int64_t>(count); i++) {
                VariableMap::Node *before = map().previous(cursorNode);
                if (!before) break;
                cursorNode = before;
            }
        }
    } else {
        unknownType("step");
    }
}

}  // namespace Orvanel
