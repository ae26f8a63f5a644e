// Hostile XML text. The first byte gives the length of a search path cut from
// the bytes after it; the rest is the document. The tree is searched, printed
// both ways, read through the typed getters, copied and destroyed: none of it
// may crash, hang or leak, whatever the reader accepted, and no text of the
// tree may hold a zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Vector.h"
#include "documents/Xml.h"

using Orvanel::Xml;

namespace {

void readTyped(Xml &node) {
    if (node.getNumArgs()) {
        const char *name = node.getArgName(0).get();
        node.getBoolArg(name);
        node.getIntArg(name, 1);
        node.getDoubleArg(name);
        node.getMat4Arg(name);
        node.getDMat4Arg(name);
        Orvanel::Vector<long long> longs;
        node.getLongArrayArg(name, longs);
        Orvanel::Vector<Orvanel::String> strings;
        node.getStringArrayArg(name, strings);
    }
    float floats[5];
    node.getFloatArrayData(floats, 5);
    Orvanel::Vector<int> ints;
    node.getIntArrayData(ints);
    node.getPaletteData();
    node.getBoolData();
    Orvanel::Vector<Orvanel::String> pieces;
    node.getStringArrayData(pieces, ";");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    size_t pathLength = data[0] % 32;
    if (pathLength > size - 1) pathLength = size - 1;
    const std::string path(reinterpret_cast<const char *>(data + 1), pathLength);
    const std::string text(reinterpret_cast<const char *>(data + 1 + pathLength), size - 1 - pathLength);

    Xml root;
    root.parse(text.c_str());
    Xml *found = nullptr;
    try {
        found = root.find(path.c_str());
        root.getSubTree(path.c_str());
    } catch (const char *) {
        // An unfinished quoted string in the path reaches the caller.
    }
    // No text that the reader makes holds a zero byte: the text form could
    // not keep it.
    const Orvanel::StringStack<256> written = root.getSubTree();
    if (std::memchr(written.get(), 0, static_cast<size_t>(written.size()))) std::abort();
    root.getFormattedSubTree(nullptr, "\t");
    readTyped(found ? *found : root);
    for (int i = 0; i < root.getNumChildren(); i++) readTyped(*root.getChild(i));
    Xml copy(root);
    copy.clearUnusedData();
    return 0;
}
