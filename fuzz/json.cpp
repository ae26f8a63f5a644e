// Hostile Json texts: the bytes up to the first NUL are the document, the
// bytes after it a find path. Parse, find, both writers; after a successful
// parse whose numbers are all finite, the compact text must read back to the
// same types, names, strings and shape.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "documents/Json.h"

using Orvanel::Json;

namespace {

bool finiteNumbers(const Json &node) {
    if (node.isNumber() && !std::isfinite(node.getNumber())) return false;
    for (int i = 0; i < node.getNumChildren(); i++)
        if (!finiteNumbers(*node.getChild(i))) return false;
    return true;
}

bool sameShape(const Json &a, const Json &b) {
    if (a.getType() != b.getType() || a.getNumChildren() != b.getNumChildren()) return false;
    if (strcmp(a.getName().get(), b.getName().get()) != 0) return false;
    if (a.isString() && strcmp(a.getString(), b.getString()) != 0) return false;
    if (a.isBool() && a.getBool() != b.getBool()) return false;
    // Only containers write their children.
    if (!a.isArray() && !a.isObject()) return true;
    for (int i = 0; i < a.getNumChildren(); i++)
        if (!sameShape(*a.getChild(i), *b.getChild(i))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find('\0');
    const std::string path = split == std::string::npos ? "/*" : input.substr(split + 1);
    Json json;
    const int parsed = json.parse(input.c_str());
    json.find(path.c_str());
    json.getFormattedSubTree(path.c_str());
    const Orvanel::StringStack<256> compact = json.getSubTree();
    if (parsed && finiteNumbers(json)) {
        Json again;
        // Containers' scalar leftovers are not written: compare what is.
        if (!again.parse(compact.get()) || !sameShape(json, again)) abort();
    }
    return 0;
}
