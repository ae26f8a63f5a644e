#include "documents/VeskArg.h"

#include "documents/VeskNode.h"

namespace Orvanel {

VeskArg::VeskArg() = default;

VeskArg::~VeskArg() = default;

OrvanelWeakHolder *VeskArg::createWeakHolder() {
    return nullptr;
}

int VeskArg::read(const char *source) {
    const char *p = source + VeskNode::skip_spaces(source);
    if (*p == ',') p++;
    p += VeskNode::skip_spaces(p);
    if (!*p) return static_cast<int>(p - source);
    p += VeskNode::read_string(p, name);
    p += VeskNode::skip_spaces(p);
    if (*p == '=') {
        p++;
        p += value.read(p);
    }
    return static_cast<int>(p - source);
}

}  // namespace Orvanel
