#include "documents/VeskArg.h"

#include "documents/VeskNode.h"

namespace Orvanel {

VeskArg::VeskArg() = default;

VeskArg::~VeskArg() = default;

// Every node is watched: handles to a node its tree freed read as deleted.
OrvanelWeakHolder *VeskArg::createWeakHolder() {
    return new OrvanelWeakHolder();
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
