// The binary form: string tables of names, argument names and repeated
// values and data, then the node records with table indices as narrow as the
// tables allow. The reader trusts nothing: every count, length and index is
// checked against what the stream still holds before it is used.
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/Log.h"
#include "core/Stream.h"
#include "documents/Xml.h"

namespace Orvanel {

// One table: texts in first-occurrence order, an occurrence count each and a
// hash index beside them, so that collecting a large tree stays linear.
struct XmlStringTable {
    Vector<String> texts;
    Vector<int> counts;
    std::unordered_map<std::string, int> index;

    static std::string key(const String &text) { return std::string(text.get(), static_cast<size_t>(text.size())); }

    void add(const String &text) {
        auto [found, inserted] = index.emplace(key(text), texts.size());
        if (inserted) {
            texts.append(text);
            counts.append(1);
        } else {
            counts[found->second]++;
        }
    }
    int find(const String &text) const {
        auto found = index.find(key(text));
        return found == index.end() ? -1 : found->second;
    }
    // Texts that occur once are stored in place: each is replaced by the
    // table's last entry, which is then examined in its turn.
    void dropSingles() {
        for (int i = 0; i < texts.size();) {
            if (counts[i] > 1) {
                i++;
                continue;
            }
            texts[i] = static_cast<String &&>(texts[texts.size() - 1]);
            counts[i] = counts[counts.size() - 1];
            texts.pop();
            counts.pop();
        }
        index.clear();
        for (int i = 0; i < texts.size(); i++) index.emplace(key(texts[i]), i);
    }
};

struct Xml::BinaryTables {
    XmlStringTable names;
    XmlStringTable argNames;
    XmlStringTable values;
    XmlStringTable dataTexts;
};

namespace {

constexpr const char *BAD_STRINGS = "Xml::read_binary_strings(): bad data\n";
constexpr const char *BAD_NODE = "Xml::read_binary_node(): bad data\n";

// Strings of 255 bytes or more announce themselves with this byte and an int32 length.
constexpr int LONG_FORM = 255;
// Child counts from this one on follow the flags byte as a varint.
constexpr int MANY_CHILDREN = 63;
constexpr int FLAG_DATA = 64;
constexpr int FLAG_RAW_DATA = 128;

// Smallest record: name index, argument count and flags, a byte each.
constexpr uint64_t MIN_NODE_BYTES = 3;
// Smallest argument: name index, value form and a one-byte value.
constexpr uint64_t MIN_ARG_BYTES = 3;

}  // namespace

// Checked reads over the bytes the caller said the stream holds.
class Xml::BinaryReader {
public:
    BinaryReader(Stream *stream, uint64_t left) : stream(stream), left(left) {}

    const char *message = BAD_STRINGS;

    uint64_t remaining() const { return left; }
    void fail() const { throw message; }

    void bytes(void *target, uint64_t count) {
        if (count > left) fail();
        if (count && stream->read(target, 1, static_cast<size_t>(count)) != count) fail();
        left -= count;
    }
    int byte() {
        unsigned char value;
        bytes(&value, 1);
        return value;
    }
    // Multi-byte items in the stream's byte order.
    uint32_t word(int size) {
        unsigned char raw[4];
        bytes(raw, static_cast<uint64_t>(size));
        uint32_t value = 0;
        const bool msb = stream->getByteOrder() != Stream::STREAM_LSB;
        for (int i = 0; i < size; i++) value |= static_cast<uint32_t>(raw[msb ? size - 1 - i : i]) << (8 * i);
        return value;
    }
    int int32() { return static_cast<int>(word(4)); }
    // The varint of Stream::writeInt2: six bits, then groups of seven, five at the end.
    int varint() {
        static constexpr int SHIFTS[] = {6, 13, 20, 27};
        uint32_t current = static_cast<uint32_t>(byte());
        const bool negative = (current & 0x40u) != 0;
        uint32_t magnitude = current & 0x3Fu;
        for (int i = 0; i < 4 && (current & 0x80u); i++) {
            current = static_cast<uint32_t>(byte());
            magnitude |= (current & (i < 3 ? 0x7Fu : 0x1Fu)) << SHIFTS[i];
        }
        return static_cast<int>(negative ? 0u - magnitude : magnitude);
    }
    // A count of items that each take at least minBytes.
    int count(int value, uint64_t minBytes) const {
        if (value < 0 || static_cast<uint64_t>(value) * minBytes > left) fail();
        return value;
    }
    int index(int tableSize) {
        int value = tableSize <= 255 ? byte() : tableSize <= 65535 ? static_cast<int>(word(2)) : int32();
        if (value < 0 || value >= tableSize) fail();
        return value;
    }
    // Not inlined: its buffer would sit in every frame of the node recursion.
    __attribute__((noinline)) void string(String &out) {
        int length = byte();
        if (length == LONG_FORM) length = int32();
        if (length < 0 || static_cast<uint64_t>(length) > left) fail();
        char small[256];
        char *buffer = length <= 256 ? small : static_cast<char *>(::operator new(static_cast<size_t>(length)));
        if (!buffer) fail();
        try {
            bytes(buffer, static_cast<uint64_t>(length));
        } catch (const char *) {
            if (buffer != small) ::operator delete(buffer);
            throw;
        }
        out = String(static_cast<const char *>(buffer), length);
        if (buffer != small) ::operator delete(buffer);
    }

private:
    Stream *stream;
    uint64_t left;
};

int Xml::collect_binary_strings(BinaryTables &tables) const {
    tables.names.add(name);
    for (const Arg &arg : args) {
        tables.argNames.add(arg.name);
        tables.values.add(arg.value);
    }
    if (data && data->size()) tables.dataTexts.add(*data);
    for (const Xml *child : children) child->collect_binary_strings(tables);
    return 1;
}

int Xml::write_binary_string(Stream *stream, const String &text) {
    bool ok = text.size() < LONG_FORM ? stream->writeUChar(text.size())
                                      : stream->writeUChar(LONG_FORM) && stream->writeInt(text.size());
    if (text.size()) ok = ok && stream->write(text.get(), 1, static_cast<size_t>(text.size())) == static_cast<size_t>(text.size());
    return ok;
}

int Xml::write_binary_index(Stream *stream, int index, int tableSize) {
    if (tableSize <= 255) return stream->writeUChar(index);
    if (tableSize <= 65535) return stream->writeUShort(index);
    return stream->writeInt(index);
}

int Xml::write_binary_strings(Stream *stream, BinaryTables &tables) const {
    tables.values.dropSingles();
    tables.dataTexts.dropSingles();
    bool ok = true;
    for (const XmlStringTable *table : {&tables.names, &tables.argNames, &tables.values, &tables.dataTexts}) {
        ok = ok && stream->writeInt2(table->texts.size());
        for (const String &text : table->texts) ok = ok && write_binary_string(stream, text);
    }
    return ok;
}

int Xml::write_binary_node(Stream *stream, const BinaryTables &tables) const {
    bool ok = write_binary_index(stream, tables.names.find(name), tables.names.texts.size());
    const int numArgs = args.size();
    ok = ok && (numArgs < LONG_FORM ? stream->writeUChar(numArgs)
                                    : stream->writeUChar(LONG_FORM) && stream->writeInt(numArgs));
    for (const Arg &arg : args) {
        ok = ok && write_binary_index(stream, tables.argNames.find(arg.name), tables.argNames.texts.size());
        int value = tables.values.find(arg.value);
        if (value != -1)
            ok = ok && stream->writeUChar(1) && write_binary_index(stream, value, tables.values.texts.size());
        else
            ok = ok && stream->writeUChar(0) && write_binary_string(stream, arg.value);
    }
    const int numChildren = children.size();
    const bool hasText = data && data->size();
    int flagsByte = numChildren < MANY_CHILDREN ? numChildren : MANY_CHILDREN;
    if (hasText) flagsByte |= (flags & RAW_DATA) ? FLAG_RAW_DATA : FLAG_DATA;
    ok = ok && stream->writeUChar(flagsByte);
    if (numChildren >= MANY_CHILDREN) ok = ok && stream->writeInt2(numChildren);
    if (hasText) {
        int index = tables.dataTexts.find(*data);
        if (index != -1)
            ok = ok && stream->writeUChar(1) && write_binary_index(stream, index, tables.dataTexts.texts.size());
        else
            ok = ok && stream->writeUChar(0) && write_binary_string(stream, *data);
    }
    for (const Xml *child : children) ok = ok && child->write_binary_node(stream, tables);
    return ok;
}

int Xml::saveBinary(Stream *stream) {
    BinaryTables tables;
    collect_binary_strings(tables);
    bool ok = stream->writeInt(BINARY_MAGIC);
    ok = ok && write_binary_strings(stream, tables);
    return ok && write_binary_node(stream, tables);
}

int Xml::read_binary_strings(BinaryReader &reader, BinaryTables &tables) {
    reader.message = BAD_STRINGS;
    for (XmlStringTable *table : {&tables.names, &tables.argNames, &tables.values, &tables.dataTexts}) {
        // Every string item takes at least its length byte.
        const int count = reader.count(reader.varint(), 1);
        for (int i = 0; i < count; i++) {
            String text;
            reader.string(text);
            table->texts.append(static_cast<String &&>(text));
        }
    }
    return 1;
}

int Xml::read_binary_node(BinaryReader &reader, const BinaryTables &tables, int depth) {
    reader.message = BAD_NODE;
    name = tables.names.texts[reader.index(tables.names.texts.size())];
    int numArgs = reader.byte();
    if (numArgs == LONG_FORM) numArgs = reader.int32();
    if (numArgs > MAX_ARGS) reader.fail();
    args.resize(reader.count(numArgs, MIN_ARG_BYTES));
    for (Arg &arg : args) {
        arg.name = tables.argNames.texts[reader.index(tables.argNames.texts.size())];
        if (reader.byte())
            arg.value = tables.values.texts[reader.index(tables.values.texts.size())];
        else
            reader.string(arg.value);
        arg.used = 0;
    }
    const int flagsByte = reader.byte();
    int numChildren = flagsByte & MANY_CHILDREN;
    if (numChildren == MANY_CHILDREN) numChildren = reader.varint();
    reader.count(numChildren, MIN_NODE_BYTES);
    if (flagsByte & (FLAG_DATA | FLAG_RAW_DATA)) {
        String text;
        if (reader.byte())
            text = tables.dataTexts.texts[reader.index(tables.dataTexts.texts.size())];
        else
            reader.string(text);
        storeData(text.get(), text.size());
        if (flagsByte & FLAG_RAW_DATA) flags |= RAW_DATA;
    }
    if (numChildren && depth >= MAX_DEPTH) reader.fail();
    for (int i = 0; i < numChildren; i++) {
        // Only complete children are attached.
        PendingChild child;
        child.node->read_binary_node(reader, tables, depth + 1);
        attach(child.node);
        child.node = nullptr;
    }
    return 1;
}

int Xml::loadBinary(Stream *stream, uint64_t size) {
    BinaryReader reader(stream, size);
    try {
        if (reader.int32() != BINARY_MAGIC) return 0;
        BinaryTables tables;
        read_binary_strings(reader, tables);
        read_binary_node(reader, tables, 1);
    } catch (const char *message) {
        Log::error("%sXml::loadFromStream(): can't load\n", message);
        return 0;
    }
    return 1;
}

}  // namespace Orvanel
