// The text writer: formatted and compact layouts, subtree texts, files and
// streams, and the report of what nobody read.
#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "documents/Xml.h"

namespace Orvanel {

namespace {

// Markup characters and their entities in written text.
struct Escape {
    char c;
    const char *entity;
};
constexpr Escape MARKUP_ESCAPES[] = {
    {'"', "&quot;"}, {'&', "&amp;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"},
};
constexpr Escape DATA_ESCAPES[] = {{'&', "&amp;"}};

// Appends the text with each listed character replaced; runs between them go in one piece.
template <size_t N>
void appendEscaped(String &out, const char *text, int length, const Escape (&escapes)[N]) {
    int start = 0;
    for (int i = 0; i < length; i++) {
        for (const Escape &escape : escapes) {
            if (text[i] != escape.c) continue;
            out.append(text + start, i - start);
            out.append(escape.entity);
            start = i + 1;
            break;
        }
    }
    out.append(text + start, length - start);
}

void appendEncoded(String &out, const String &text) {
    appendEscaped(out, text.get(), text.size(), MARKUP_ESCAPES);
}

void appendIndent(String &out, int depth, const char *indent) {
    if (!indent) return;
    for (int i = 0; i < depth; i++) out.append(indent);
}

}  // namespace

StringStack<256> Xml::encode(const char *text) {
    StringStack<256> out;
    if (text) appendEscaped(out, text, static_cast<int>(strlen(text)), MARKUP_ESCAPES);
    return out;
}

StringStack<256> Xml::encodeData(const char *text) {
    StringStack<256> out;
    if (text) appendEscaped(out, text, static_cast<int>(strlen(text)), DATA_ESCAPES);
    return out;
}

// '<', the name and the arguments. Argument names holding a space are quoted
// so that they read back whole; element names never are.
void Xml::printTag(String &out) {
    out.append('<');
    appendEncoded(out, name);
    for (Arg &arg : args) {
        out.append(' ');
        if (memchr(arg.name.get(), ' ', static_cast<size_t>(arg.name.size()))) {
            out.append('"');
            appendEncoded(out, arg.name);
            out.append('"');
        } else {
            appendEncoded(out, arg.name);
        }
        out.append("=\"");
        appendEncoded(out, arg.value);
        out.append('"');
        arg.used = 1;
    }
}

// The data of a node without children and its close tag.
void Xml::printData(String &out) {
    if (flags & RAW_DATA) {
        out.append("><![CDATA[");
        out.append(*data);
        out.append("]]></");
    } else if (flags & XML_DATA) {
        out.append('>');
        out.append(*data);
        out.append("</");
    } else {
        out.append('>');
        appendEncoded(out, *data);
        out.append("</");
    }
    appendEncoded(out, name);
    out.append('>');
}

void Xml::printCompact(String &out) {
    flags |= DATA_USED;
    printTag(out);
    if (children.size()) {
        out.append('>');
        for (Xml *child : children) child->printCompact(out);
        out.append("</");
        appendEncoded(out, name);
        out.append('>');
    } else if (data && data->size()) {
        printData(out);
    } else {
        out.append(name[0] == '!' ? ">" : "/>");
    }
}

void Xml::printFormatted(String &out, int depth, const char *indent) {
    flags |= DATA_USED;
    appendIndent(out, depth, indent);
    printTag(out);
    if (children.size()) {
        out.append(">\n");
        for (Xml *child : children) child->printFormatted(out, depth + 1, indent);
        appendIndent(out, depth, indent);
        out.append("</");
        appendEncoded(out, name);
        out.append(">\n");
    } else if (data && data->size()) {
        printData(out);
        out.append('\n');
    } else {
        out.append(name[0] == '!' ? ">\n" : "/>\n");
    }
}

// The inside of a node: its children, then its data with only '&' escaped,
// also beside children.
void Xml::printInside(String &out, int formatted, const char *indent) {
    for (Xml *child : children) {
        if (formatted)
            child->printFormatted(out, 0, indent);
        else
            child->printCompact(out);
    }
    if (data && data->size()) {
        appendEscaped(out, data->get(), data->size(), DATA_ESCAPES);
        flags |= DATA_USED;
    }
}

StringStack<256> Xml::subTree(const char *path, const char *indent, int formatted, const char *function) {
    StringStack<256> out;
    if (!path) {
        if (formatted)
            printFormatted(out, 0, indent);
        else
            printCompact(out);
        return out;
    }
    Xml *node = find(path);
    if (!node)
        printError("Xml::%s(): can't find \"%s\" xml path\n", function, path);
    else
        node->printInside(out, formatted, indent);
    return out;
}

StringStack<256> Xml::getSubTree(const char *path) {
    return subTree(path, nullptr, 0, "getSubTree");
}

StringStack<256> Xml::getFormattedSubTree(const char *path, const char *indent) {
    return subTree(path, indent, 1, "getFormattedSubTree");
}

// The text goes out by its length. A zero byte (which only the binary form
// can bring into a tree) would end the text for the reader, so such a tree
// is refused before anything is written rather than saved as a cut file.
int Xml::saveToStream(Stream *stream, int binary, const char *indent) {
    if (!stream) return 0;
    if (binary) return saveBinary(stream);
    StringStack<256> text = getFormattedSubTree(nullptr, indent);
    const size_t length = static_cast<size_t>(text.size());
    if (memchr(text.get(), 0, length)) {
        Log::error("Xml::saveToStream(): a text of the tree holds a zero byte, which the text form can't keep\n");
        return 0;
    }
    if (!stream->puts("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n")) return 0;
    return stream->write(text.get(), 1, length) == length ? 1 : 0;
}

// A write or close that fails is reported: a full disk must not look like a saved file.
int Xml::save(const char *path, int binary, const char *indent) {
    File file;
    if (!path || !file.openForSave(path)) {
        Log::error("Xml::save(): can't create \"%s\" file\n", path);
        return 0;
    }
    int written = saveToStream(&file, binary, indent);
    if (!file.commit()) written = 0;
    if (!written) {
        Log::error("Xml::save(): can't write \"%s\" file\n", path);
        return 0;
    }
    return 1;
}

// Two passes over the subtree, data first, so that every unused data line
// comes before every unused argument line.
void Xml::printUnusedData(const char *path, int arguments, int &printed) {
    auto header = [&] {
        if (!printed) Log::error("\nXml::printUnusedData(): Unused in file:\"%s\"\n", path);
        printed = 1;
    };
    if (!arguments && data && data->size() && !(flags & DATA_USED)) {
        header();
        const char *text = data->get();
        while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') text++;
        Log::error("\tUnused in node:\"%s\"\tdata:\"%s\"\n", name.get(), text);
    }
    if (arguments) {
        for (const Arg &arg : args) {
            if (arg.used) continue;
            header();
            if (arg.value.size())
                Log::error("\tUnused in node:\"%s\"\targ:\"%s\"\tvalue:\"%s\"\n", name.get(), arg.name.get(),
                           arg.value.get());
            else
                Log::error("\tUnused in node:\"%s\"\targ:\"%s\"\n", name.get(), arg.name.get());
        }
    }
    for (Xml *child : children) child->printUnusedData(path, arguments, printed);
}

void Xml::printUnusedData(const char *path) {
    int printed = 0;
    printUnusedData(path, 0, printed);
    printUnusedData(path, 1, printed);
    if (printed) Log::error("\n");
}

}  // namespace Orvanel
