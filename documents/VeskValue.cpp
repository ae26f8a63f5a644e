#include "documents/VeskValue.h"

#include <cstring>

#include "documents/VeskNode.h"

namespace Orvanel {

VeskValue::VeskValue() = default;

VeskValue::VeskValue(const char *text) {
    read(text);
}

VeskValue::~VeskValue() = default;

// Every node is watched: handles to a node its tree freed read as deleted.
OrvanelWeakHolder *VeskValue::createWeakHolder() {
    return new OrvanelWeakHolder();
}

int VeskValue::read(const char *source) {
    return read(source, nullptr);
}

// A list ends at ']' or at the end of the text; one ',' may stand before each
// item. An item position that holds only a separator (such as '=') yields an
// empty item and is passed over, so that every turn of the loop moves on.
int VeskValue::read(const char *source, VeskCut *cut) {
    usage = false;
    const char *p = source + VeskNode::skip_spaces(source, cut);
    if (!*p) {
        usage = true;
        return static_cast<int>(p - source);
    }
    if (*p != '[') {
        p += VeskNode::read_string(p, text, cut);
        if (!text.size()) usage = true;
        return static_cast<int>(p - source);
    }
    array = true;
    const char *bracket = p++;
    for (;;) {
        p += VeskNode::skip_spaces(p, cut);
        if (!*p) {
            if (!items.size()) usage = true;
            VeskCut::note(cut, "a list", bracket);
            break;
        }
        if (*p == ']') {
            p++;
            break;
        }
        if (*p == ',') {
            p++;
            p += VeskNode::skip_spaces(p, cut);
        }
        items.append(String());
        const int consumed = VeskNode::read_string(p, items[items.size() - 1], cut);
        p += consumed ? consumed : (*p && *p != ']' ? 1 : 0);
    }
    return static_cast<int>(p - source);
}

const char *VeskValue::getStr() const {
    usage = true;
    return text.get();
}

int VeskValue::getInt() const {
    usage = true;
    return String::atoi(text.get());
}

char VeskValue::getChar() const {
    return static_cast<char>(getInt() & 0xFF);
}

int64_t VeskValue::getLong() const {
    usage = true;
    return String::atol(text.get());
}

float VeskValue::getFloat() const {
    return static_cast<float>(getDouble());
}

double VeskValue::getDouble() const {
    usage = true;
    return String::atod(text.get());
}

bool VeskValue::getBool() const {
    usage = true;
    const char *t = text.get();
    if (!strcmp(t, "1") || !strcmp(t, "true") || !strcmp(t, "TRUE")) return true;
    if (!strcmp(t, "0") || !strcmp(t, "false") || !strcmp(t, "FALSE")) return false;
    return String::atoi(t) != 0;
}

const Vector<String> &VeskValue::getArray() const {
    usage = true;
    return items;
}

// Every component from the text, then component i from item i.
template <class V, class Convert>
V VeskValue::components(Convert convert) const {
    usage = true;
    V result;
    const auto base = convert(text.get());
    for (int i = 0; i < 4; i++) result.v[i] = i < items.size() ? convert(items[i].get()) : base;
    return result;
}

Math::dvec4 VeskValue::getDVec4() const {
    return components<Math::dvec4>(String::atod);
}

Math::vec4 VeskValue::getVec4() const {
    return components<Math::vec4>([](const char *t) { return static_cast<float>(String::atod(t)); });
}

Math::ivec4 VeskValue::getIVec4() const {
    return components<Math::ivec4>(String::atoi);
}

}  // namespace Orvanel
