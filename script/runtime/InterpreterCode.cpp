// The code vector and the constant pool that the compiler fills.
#include <cstring>

#include "script/runtime/Interpreter.h"

namespace Orvanel {

namespace {

// What makes a constant itself: its tag and the bytes of its value. Unlike
// the value comparison, NaN, -0.0 and nearly equal vectors each keep their
// own entry, so folding and sharing never change what a literal means.
struct ConstantKey {
    int type;
    const void *bytes;
    int size;
};

ConstantKey keyOf(const Variable &value) {
    const void *payload = &value.payload;
    const void *cell = value.data ? value.data->bytes : nullptr;
    switch (value.type) {
        case Variable::INT:
        case Variable::FLOAT: return {value.type, &value.scalar, 4};
        case Variable::LONG:
        case Variable::DOUBLE:
        case Variable::VEC2:
        case Variable::IVEC2: return {value.type, payload, 8};
        // The fourth word of a three-component vector is padding.
        case Variable::VEC3:
        case Variable::IVEC3: return {value.type, payload, 12};
        case Variable::VEC4:
        case Variable::IVEC4:
        case Variable::QUAT: return {value.type, payload, 16};
        case Variable::DVEC2: return {value.type, cell, 2 * sizeof(double)};
        case Variable::DVEC3: return {value.type, cell, 3 * sizeof(double)};
        case Variable::DVEC4: return {value.type, cell, 4 * sizeof(double)};
        case Variable::MAT4: return {value.type, cell, sizeof(Math::mat4)};
        case Variable::DMAT4: return {value.type, cell, sizeof(Math::dmat4)};
        case Variable::GUID: return {value.type, value.getGUIDSafe().getWords(), OGUID::WORDS * 4};
        case Variable::PALETTE: return {value.type, cell, sizeof(Palette)};
        case Variable::STRING:
        case Variable::ERROR_STRING: return {value.type, value.string->get(), value.string->size()};
        // Class, object and instance.
        case Variable::USER_CLASS:
        case Variable::EXTERN_CLASS: return {value.type, payload, 12};
    }
    return {value.type, nullptr, 0};
}

bool sameKey(const ConstantKey &a, const ConstantKey &b) {
    return a.type == b.type && a.size == b.size && memcmp(a.bytes, b.bytes, a.size) == 0;
}

// FNV-1a over the tag and the bytes.
uint64_t hashOf(const ConstantKey &key) {
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&](const unsigned char *bytes, int size) {
        for (int i = 0; i < size; i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    mix(reinterpret_cast<const unsigned char *>(&key.type), sizeof(key.type));
    mix(static_cast<const unsigned char *>(key.bytes), key.size);
    return hash;
}

}  // namespace

void Interpreter::emitWords(const int *words, int count) {
    for (int i = 0; i < count; i++) code.append(words[i]);
}

void Interpreter::emit(int word) { code.append(word); }

void Interpreter::emit(int word0, int word1) {
    const int words[] = {word0, word1};
    emitWords(words, 2);
}

void Interpreter::emit(int word0, int word1, int word2) {
    const int words[] = {word0, word1, word2};
    emitWords(words, 3);
}

void Interpreter::emit(int word0, int word1, int word2, int word3) {
    const int words[] = {word0, word1, word2, word3};
    emitWords(words, 4);
}

void Interpreter::emit(int word0, int word1, int word2, int word3, int word4) {
    const int words[] = {word0, word1, word2, word3, word4};
    emitWords(words, 5);
}

// Every literal of a script comes through here, so the pool keeps an index
// from hash to the first constant with that hash instead of comparing with
// every entry. Entries that others appended (a restored cache) are indexed
// on the next call; a pool that shrank is indexed anew. A hash that leads to
// another constant falls back to the scan, so the answer is always the first
// identical entry.
int Interpreter::internConstant(const Variable &value) {
    if (indexedConstants > constants.size()) {
        constantIndex.clear();
        indexedConstants = 0;
    }
    for (; indexedConstants < constants.size(); indexedConstants++) {
        auto *node = constantIndex.append(hashOf(keyOf(constants[indexedConstants])));
        if (node->value == 0) node->value = indexedConstants + 1;
    }
    const ConstantKey key = keyOf(value);
    const uint64_t hash = hashOf(key);
    if (const auto *node = constantIndex.find(hash)) {
        if (sameKey(keyOf(constants[node->value - 1]), key)) return node->value - 1;
        for (int i = 0; i < constants.size(); i++)
            if (sameKey(keyOf(constants[i]), key)) return i;
    }
    constants.append(value);
    auto *node = constantIndex.append(hash);
    if (node->value == 0) node->value = constants.size();
    indexedConstants = constants.size();
    return constants.size() - 1;
}

}  // namespace Orvanel
