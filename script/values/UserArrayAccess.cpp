// Script arrays: the machine's element access, component and swizzle access
// on elements, the foreach loops and the clean-up of removed user classes.
#include "script/runtime/ThrowError.h"
#include "script/values/ArrayValueCopy.h"
#include "script/values/UserArray.h"
#include "script/values/UserArrayCompare.h"

namespace Orvanel {

namespace {

void checkIndices(const Math::ivec4 &indices, int size, const char *method) {
    for (int c = 0; c < 4; c++)
        if (indices[c] < 0 || indices[c] >= size)
            throwError("UserArray::%s(): bad array index %d\n", method, indices[c]);
}

}  // namespace

VariableMap::Node *UserArray::findKey(const Variable &key, const char *method) {
    VariableMap::Node *node = map().find(key);
    if (!node) throwError("UserArray::%s(): uninitialized key\n", method);
    return node;
}

int UserArray::indexOf(const Variable &key, const char *method) {
    int index = key.getIntSafe();
    if (index < 0 || index >= vectorSize()) throwError("UserArray::%s(): bad array index %d\n", method, index);
    return index;
}

Variable &UserArray::elementAt(const Variable &key, const char *method) {
    int index = indexOf(key, method);
    return unpacked()[index];
}

Variable &UserArray::elementOf(const Variable &key, const char *method) {
    if (type == VECTOR) return elementAt(key, method);
    if (type == MAP) return findKey(key, method)->value;
    unknownType(method);
}

// The key is used up before out is written: both may be one stack entry.
void UserArray::get(const Variable &key, Variable &out) {
    if (type == MAP) {
        out.set(findKey(key, "get")->value);
        return;
    }
    if (type != VECTOR) unknownType("get");
    if (key.getType() != Variable::IVEC4) {
        if (packed)
            readPacked(indexOf(key, "get"), out);
        else
            out.set(elementAt(key, "get"));
        return;
    }
    // A gather of four elements, typed by the array's first element.
    Vector<Variable> &vector = unpacked();
    Math::ivec4 indices = key.payload.iv4;
    checkIndices(indices, vector.size(), "get");
    switch (vector[0].getType()) {
        case Variable::INT:
        case Variable::LONG: {
            Math::ivec4 result;
            for (int c = 0; c < 4; c++) result[c] = vector[indices[c]].getIntSafe();
            out.setIVec4(result);
            return;
        }
        case Variable::FLOAT: {
            Math::vec4 result;
            for (int c = 0; c < 4; c++) result[c] = vector[indices[c]].getFloatSafe();
            out.setVec4(result);
            return;
        }
        case Variable::DOUBLE: {
            Math::dvec4 result;
            for (int c = 0; c < 4; c++) result[c] = vector[indices[c]].getDoubleSafe();
            out.setDVec4(result);
            return;
        }
        default: throwError("UserArray::get(): unknown type of variable %d\n", elementType);
    }
}

void UserArray::set(const Variable &key, const Variable &value) {
    if (type == MAP) {
        map().append(key)->value.set(value);
        return;
    }
    if (type != VECTOR) unknownType("set");
    if (key.getType() != Variable::IVEC4) {
        // A vector never grows by assignment. Assignment keeps the value's
        // type: only a number of the packed type stays packed.
        if (storesPacked(value))
            putPacked(indexOf(key, "set"), value);
        else
            elementAt(key, "set").set(value);
        return;
    }
    // A scatter into four elements, in the order x, y, z, w: the last of
    // repeated indices wins.
    Vector<Variable> &vector = unpacked();
    Math::ivec4 indices = key.payload.iv4;
    checkIndices(indices, vector.size(), "set");
    Variable source(value);
    switch (vector[0].getType()) {
        case Variable::INT: {
            Math::ivec4 v = source.getIVec4Safe();
            for (int c = 0; c < 4; c++) vector[indices[c]].setInt(v[c]);
            return;
        }
        case Variable::LONG: {
            Math::ivec4 v = source.getIVec4Safe();
            for (int c = 0; c < 4; c++) vector[indices[c]].setLong(v[c]);
            return;
        }
        case Variable::FLOAT: {
            Math::vec4 v = source.getVec4Safe();
            for (int c = 0; c < 4; c++) vector[indices[c]].setFloat(v[c]);
            return;
        }
        case Variable::DOUBLE: {
            Math::dvec4 v = source.getDVec4Safe();
            for (int c = 0; c < 4; c++) vector[indices[c]].setDouble(v[c]);
            return;
        }
        default: throwError("UserArray::set(): unknown type of variable %d\n", elementType);
    }
}

void UserArray::push(VariableStack &stack) { get(stack.top(), stack.top()); }

void UserArray::push(VariableStack &stack, const Variable &key) {
    Variable element;
    get(key, element);
    stack.push() = std::move(element);
}

void UserArray::pop(VariableStack &stack) {
    set(stack.get(0), stack.get(1));
    stack.drop(2);
}

void UserArray::pop(VariableStack &stack, const Variable &key) {
    set(key, stack.top());
    stack.drop(1);
}

// A user-class element runs its class's "get" or "set" operator, script code
// that may resize this array: the operator works on a copy of the handle.
void UserArray::pushElement(VariableStack &stack) {
    Variable &element = elementOf(stack.get(1), "pushElement");
    if (runsScript(element)) {
        Variable held(element);
        held.getElement(stack.get(1), stack.get(0));
    } else {
        element.getElement(stack.get(1), stack.get(0));
    }
    stack.drop(1);
}

void UserArray::popElement(VariableStack &stack) {
    Variable &element = elementOf(stack.get(1), "popElement");
    if (runsScript(element)) {
        Variable held(element);
        held.setElement(stack.get(0), stack.get(2));
    } else {
        element.setElement(stack.get(0), stack.get(2));
    }
    stack.drop(3);
}

void UserArray::pushSwizzle(VariableStack &stack, int mask) {
    Variable &element = elementOf(stack.top(), "pushSwizzle");
    if (runsScript(element)) {
        Variable held(element);
        held.getSwizzle(stack.top(), mask);
    } else {
        element.getSwizzle(stack.top(), mask);
    }
}

void UserArray::popSwizzle(VariableStack &stack, int mask) {
    Variable &element = elementOf(stack.top(), "popSwizzle");
    if (runsScript(element)) {
        Variable held(element);
        held.setSwizzle(mask, stack.get(1));
    } else {
        element.setSwizzle(mask, stack.get(1));
    }
    stack.drop(2);
}

int UserArray::forEachInit(Variable &variable) {
    if (type == VECTOR) {
        cursorIndex = 0;
        if (vectorSize() == 0) return 0;
        if (packed)
            readPacked(0, variable);
        else
            ArrayValueCopy::copy(interpreter, variable, values[0]);
        return 1;
    }
    if (type == MAP) {
        cursorNode = map().first();
        if (!cursorNode) return 0;
        variable.set(cursorNode->value);
        return 1;
    }
    unknownType("forEachInit");
}

// The loop variable is written back where it came from, then the cursor moves.
// A loop over objects most often leaves its variable naming the element's
// object: that write-back would only release and retain it again.
int UserArray::forEachStep(Variable &variable) {
    if (type == VECTOR) {
        if (cursorIndex < 0 || cursorIndex >= vectorSize()) return 0;
        // A number of the packed type written back keeps the array packed;
        // any other value unpacks it.
        if (storesPacked(variable)) {
            putPacked(cursorIndex, variable);
        } else {
            Variable &element = unpacked()[cursorIndex];
            if (!sameHandle(element, variable)) ArrayValueCopy::copy(interpreter, element, variable);
        }
        if (++cursorIndex >= vectorSize()) return 0;
        if (packed)
            readPacked(cursorIndex, variable);
        else
            ArrayValueCopy::copy(interpreter, variable, values[cursorIndex]);
        return 1;
    }
    if (type == MAP) {
        if (!cursorNode) return 0;
        cursorNode->value.set(variable);
        cursorNode = map().next(cursorNode);
        if (!cursorNode) return 0;
        variable.set(cursorNode->value);
        return 1;
    }
    unknownType("forEachStep");
}

int UserArray::forEachKeyInit(Variable &variable) {
    if (type == VECTOR) {
        cursorIndex = 0;
        if (vectorSize() == 0) return 0;
        variable.setInt(0);
        return 1;
    }
    if (type == MAP) {
        cursorNode = map().first();
        if (!cursorNode) return 0;
        variable.set(cursorNode->key);
        return 1;
    }
    unknownType("forEachKeyInit");
}

int UserArray::forEachKeyStep(Variable &variable) {
    if (type == VECTOR) {
        int c = cursorIndex;
        if (c < 0 || c >= vectorSize()) return 0;
        cursorIndex = c + 1;
        if (c + 1 == vectorSize()) return 0;
        variable.setInt(c + 1);
        return 1;
    }
    if (type == MAP) {
        if (!cursorNode) return 0;
        cursorNode = map().next(cursorNode);
        if (!cursorNode) return 0;
        variable.set(cursorNode->key);
        return 1;
    }
    unknownType("forEachKeyStep");
}

// Entries keyed by an object of the class are unlinked by node, without key
// comparisons (which could run the class's own operators); unlinking keeps
// the other nodes where they are. A cursor on an erased node becomes null,
// so a foreach over the map ends at its next step.
void UserArray::removeUserClass(int removedClassID) {
    auto ofClass = [removedClassID](const Variable &value) {
        return value.getType() == Variable::USER_CLASS && value.payload.handle.classID == removedClassID;
    };
    // Packed numbers hold no object.
    for (int i = 0; i < values.size(); i++)
        if (ofClass(values[i])) values[i].setInt(0);
    if (!mapStore) return;
    Vector<VariableMap::Node *> erased;
    for (VariableMap::Node *node = mapStore->first(); node; node = mapStore->next(node)) {
        if (ofClass(node->key)) erased.append(node);
        if (ofClass(node->value)) node->value.setInt(0);
    }
    for (VariableMap::Node *node : erased) {
        if (node == cursorNode) cursorNode = nullptr;
        delete mapStore->removeNode(node);
    }
}

}  // namespace Orvanel
