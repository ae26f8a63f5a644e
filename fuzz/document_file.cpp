// Hostile document files through the file entry points: the first byte
// picks Xml::load, Json::load or VeskNode::load, the rest is the file (UTF-8,
// UTF-8 with its mark, or UTF-16 of either byte order after its mark). A
// file loads or fails with a message; what loaded is written back out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "documents/Json.h"
#include "documents/VeskNode.h"
#include "documents/Xml.h"

namespace {

struct ScratchFile {
    std::string name = "/tmp/orvanel-fuzz-document-" + std::to_string(getpid());
    ~ScratchFile() { unlink(name.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const ScratchFile file;
    if (size == 0) return 0;
    FILE *out = fopen(file.name.c_str(), "wb");
    if (!out) return 0;
    bool written = fwrite(data + 1, 1, size - 1, out) == size - 1;
    if (fclose(out) != 0 || !written) return 0;
    switch (data[0] % 3) {
        case 0: {
            Orvanel::Xml xml;
            if (xml.load(file.name.c_str(), 1)) xml.getSubTree();
            break;
        }
        case 1: {
            Orvanel::Json json;
            if (json.load(file.name.c_str())) json.getSubTree();
            break;
        }
        default: {
            auto *node = new Orvanel::VeskNode();
            node->load(file.name.c_str());
            node->printUnusedData("fuzz");
            delete node;
            break;
        }
    }
    return 0;
}
