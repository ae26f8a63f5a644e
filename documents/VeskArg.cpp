#include "documents/VeskArg.h"

#include "documents/VeskNode.h"

namespace Orvanel {

VeskArg::VeskArg() = default;

VeskArg::~VeskArg() = default;

// Every node is watched: handles to a node its tree freed read as deleted.
OrvanelWeakHolder *VeskArg::createWeakHolder() {
    return new OrvanelWeakHolder();
}

int VeskArg::read(const char *source, VeskCut *cut) {
    const char *p = source + VeskNode::skip_spaces(source, cut);
    if (*p == ',') p++;
    p += VeskNode::skip_spaces(p, cut);
    if (!*p) return static_cast<int>(p - source);
    p += VeskNode::read_string(p, name, cut);
    p += VeskNode::skip_spaces(p, cut);
    if (*p == '=') {
        p++;
        p += value.read(p, cut);
    }
    return static_cast<int>(p - source);
}

}  // namespace Orvanel
