// Curve2d's stored forms: an Xml node and the binary state record.
#include <cstring>

#include "core/Log.h"
#include "core/Stream.h"
#include "documents/Xml.h"
#include "geometry/Curve2d.h"

namespace Orvanel {

namespace {

// Names of a key's vectors in the Xml form, in stored order.
struct KeyField {
    const char *name;
    Math::vec2 Curve2d::Key::*member;
};
constexpr KeyField KEY_FIELDS[] = {
    {"point", &Curve2d::Key::point},
    {"left_tangent", &Curve2d::Key::left_tangent},
    {"right_tangent", &Curve2d::Key::right_tangent},
};

}  // namespace

// A curve without keys writes nothing at all, not even its modes. Only a
// node too deep to take the "keys" children fails (the node reports it).
int Curve2d::save(Xml *xml) const {
    if (xml == nullptr) {
        Log::error("Curve2d::save(): node is NULL\n");
        return 0;
    }
    if (keys.size() == 0) return 1;
    if (repeat_mode_start != 0) xml->setIntArg("repeat_mode_start", repeat_mode_start, 10);
    if (repeat_mode_end != 0) xml->setIntArg("repeat_mode_end", repeat_mode_end, 10);
    Xml *list = xml->addChild("keys");
    if (list == nullptr) return 0;
    for (const Key &key : keys) {
        Xml *child = list->addChild("key");
        if (child == nullptr) return 0;
        for (const KeyField &field : KEY_FIELDS) child->setFloatArrayArg(field.name, (key.*field.member).v, 2);
    }
    return 1;
}

// Only the first "keys" child is read; other children of it are skipped, and
// a missing vector stays zero.
int Curve2d::load(Xml *xml) {
    if (xml == nullptr) {
        Log::error("Curve2d::load(): node is NULL\n");
        return 0;
    }
    clear();
    repeat_mode_start = xml->getIntArg("repeat_mode_start", 0);
    repeat_mode_end = xml->getIntArg("repeat_mode_end", 0);
    const int index = xml->findChild("keys");
    if (index != -1) {
        const Xml *list = xml->getChild(index);
        for (int i = 0; i < list->getNumChildren(); i++) {
            Xml *child = list->getChild(i);
            if (std::strcmp(child->getName().get(), "key") != 0) continue;
            Key key = {};
            for (const KeyField &field : KEY_FIELDS) {
                if (child->isArg(field.name)) child->getFloatArrayArg(field.name, (key.*field.member).v, 2);
            }
            keys.append(key);
        }
        sortKeys();
    }
    touch();
    return 1;
}

namespace {

// A key's six floats in stored order.
void keyToFloats(const Curve2d::Key &key, float *out) {
    for (const KeyField &field : KEY_FIELDS) {
        *out++ = (key.*field.member).x;
        *out++ = (key.*field.member).y;
    }
}

Curve2d::Key keyFromFloats(const float *in) {
    Curve2d::Key key;
    for (const KeyField &field : KEY_FIELDS) {
        (key.*field.member).x = *in++;
        (key.*field.member).y = *in++;
    }
    return key;
}

}  // namespace

int Curve2d::saveState(Stream &stream) const {
    stream.writeInt(repeat_mode_start);
    stream.writeInt(repeat_mode_end);
    stream.writeInt(keys.size());
    for (const Key &key : keys) {
        float values[6];
        keyToFloats(key, values);
        stream.writeFloatArray(values, 6);
    }
    return 1;
}

// The stored count is not trusted for an allocation: keys are appended as
// they arrive, so the list never outgrows the bytes that were there. A short
// stream keeps the whole keys read so far (its error flag tells), a negative
// count reads none; the keys are taken in stored order, unsorted.
int Curve2d::restoreState(Stream &stream) {
    repeat_mode_start = stream.readInt();
    repeat_mode_end = stream.readInt();
    keys.clear();
    const int count = stream.readInt();
    for (int i = 0; i < count; i++) {
        float values[6];
        if (!stream.readFloatArray(values, 6)) break;
        keys.append(keyFromFloats(values));
    }
    touch();
    return 1;
}

}  // namespace Orvanel
