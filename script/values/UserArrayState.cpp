// The array record of the compiled-state cache: kind, element type and
// class, the elements (map entries in key order) and both foreach positions.
#include "core/Stream.h"
#include "script/runtime/StateBounds.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

constexpr const char *BAD_DATA = "UserArray::restoreState(): bad data\n";
// The smallest value record: a tag byte and an empty text's length byte.
constexpr int MIN_VALUE_BYTES = 2;

}  // namespace

void UserArray::saveState(Stream *stream) const {
    stream->writeUChar(type);
    stream->writeUChar(elementType);
    stream->writeInt(classID);
    int mapPosition = map().size();
    if (type == VECTOR) {
        // Packed numbers are written as the Variables they stand for.
        stream->writeInt(vectorSize());
        Variable scratch;
        for (int i = 0; i < vectorSize(); i++) elementView(i, scratch).saveState(stream);
    } else if (type == MAP) {
        stream->writeInt(map().size());
        int position = 0;
        for (VariableMap::Node *node = map().first(); node; node = map().next(node), position++) {
            if (node == cursorNode) mapPosition = position;
            node->key.saveState(stream);
            node->value.saveState(stream);
        }
    }
    stream->writeInt(cursorIndex);
    stream->writeInt(mapPosition);
}

// Map entries come in key order: placeholder keys 0 .. n-1 are inserted
// first and then overwritten in order, so the tree is built without a
// single comparison of the stored keys (which could run script operators).
void UserArray::restoreState(Stream *stream) {
    const int kind = stream->readUChar();
    if (kind > MAP) throwStateError(BAD_DATA);
    type = static_cast<uint8_t>(kind);
    elementType = static_cast<uint8_t>(stream->readUChar());
    classID = stream->readInt();
    if (type == VECTOR) {
        const int n = StateBounds::count(stream, stream->readInt(), MIN_VALUE_BYTES, Vector<Variable>::MAX_SIZE,
                                         BAD_DATA);
        // A new array: nothing refers to its Variables yet.
        values.resize(n);
        for (Variable &value : values) value.restoreState(stream);
    } else if (type == MAP) {
        const int n = StateBounds::count(stream, stream->readInt(), 2 * MIN_VALUE_BYTES, INT32_MAX, BAD_DATA);
        cursorNode = nullptr;
        map().clear();
        for (int i = 0; i < n; i++) {
            Variable key;
            key.setInt(i);
            map().append(key);
        }
        // The counts and the index are made again even when the record
        // breaks off: the map keeps the keys restored so far.
        try {
            for (VariableMap::Node *node = map().first(); node; node = map().next(node)) {
                node->key.restoreState(stream);
                node->value.restoreState(stream);
            }
        } catch (...) {
            map().keysRewritten();
            throw;
        }
        map().keysRewritten();
    }
    cursorIndex = stream->readInt();
    const int mapPosition = stream->readInt();
    cursorNode = nullptr;
    if (!mapStore) return;
    int position = 0;
    for (VariableMap::Node *node = mapStore->first(); node && position <= mapPosition;
         node = mapStore->next(node), position++) {
        if (position == mapPosition) cursorNode = node;
    }
}

}  // namespace Orvanel
