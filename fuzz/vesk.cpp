// Hostile Vesk texts: parse, every getter on every node and argument (with
// each argument's own name and a missing one), the usage report, destruction.
#include <cstdint>
#include <string>

#include "documents/VeskNode.h"

using Orvanel::VeskNode;
using Orvanel::VeskValue;

namespace {

// Each conversion runs on the same value whatever its text looks like, and the results are
// dropped: only the calls themselves matter here.
void readValue(const VeskValue &value) {
    value.getStr();
    value.getInt();
    value.getChar();
    value.getLong();
    value.getFloat();
    value.getDouble();
    value.getBool();
    value.getArray();
    value.getDVec4();
    value.getVec4();
    value.getIVec4();
}

// Visits the node before its children, recursing once per level, so stack use grows with the
// nesting depth that the parser accepted.
void readNode(VeskNode &node) {
    node.getType();
    node.getName();
    node.getCondition();
    readValue(*node.getValue());
    for (const char *name : {"", "missing"}) {
        node.isArg(name);
        node.getArgStr(name, "default");
        node.getArgArray(name);
    }
    for (const Orvanel::VeskArg *arg : node.getArgs()) {
        const char *name = arg->getName();
        node.isArg(name);
        // The null default differs from the "default" passed above, so both kinds of fallback go
        // through the getter.
        node.getArgStr(name, nullptr);
        node.getArgInt(name, 0);
        node.getArgLong(name, 0);
        node.getArgFloat(name, 0);
        node.getArgChar(name, 0);
        node.getArgBool(name, false);
        node.getArgArray(name);
        readValue(*arg->getValue());
    }
    for (VeskNode *child : node.getChildren()) readNode(*child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input has no terminator, so the copy supplies one for c_str(). A zero byte inside the
    // input ends the text early: the bytes a, 0, b parse as "a".
    const std::string text(reinterpret_cast<const char *>(data), size);
    VeskNode *node = new VeskNode();
    node->parse(text.c_str());
    // Runs before readNode has called any getter; the second report below runs after all of them.
    node->printUnusedData("fuzz");
    readNode(*node);
    node->printUnusedData("fuzz");
    node->clearUnusedData();
    delete node;
    return 0;
}
