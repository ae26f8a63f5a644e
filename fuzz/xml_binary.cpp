// Hostile binary Xml: the input is the file after its magic. The same bytes,
// read as XML text, build a tree whose binary round trip must give the tree
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Blob.h"
#include "documents/Xml.h"

using Orvanel::Blob;
using Orvanel::Xml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    {
        Blob file;
        file.writeInt(Xml::BINARY_MAGIC);
        if (size) file.write(data, 1, size);
        file.seekSet(0);
        Xml root;
        root.loadFromStream(&file, file.getSize(), 1);
        root.getSubTree();
    }

    Xml tree;
    tree.parse(std::string(reinterpret_cast<const char *>(data), size).c_str());
    for (int order : {Orvanel::Stream::STREAM_LSB, Orvanel::Stream::STREAM_MSB}) {
        Blob stored;
        stored.setByteOrder(order);
        if (!tree.saveToStream(&stored, 1, nullptr)) __builtin_trap();
        stored.seekSet(0);
        Xml back;
        if (!back.loadFromStream(&stored, stored.getSize(), 1)) __builtin_trap();
        // The text reader sets no XML-data bit, so the compact texts must agree.
        if (!(back.getSubTree() == tree.getSubTree())) __builtin_trap();
    }
    return 0;
}
