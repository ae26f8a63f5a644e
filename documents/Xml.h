#pragma once
// An XML element tree: each node has a name, ordered text arguments, an
// optional data text and owned children. Nodes record which arguments and data
// were read, so a program can report what a document held that nobody asked
// for. The tree reads and writes XML text and a compact binary form of its own.
#include <cstdint>

#include "core/BaseObject.h"
#include "core/FixedPool.h"
#include "core/String.h"
#include "core/Vector.h"
#include "core/math/Math.h"
#include "documents/DocumentLimits.h"

namespace Orvanel {

class Stream;

class Xml : public FixedPool<Xml, 128>, public OrvanelBaseObject {
public:
    // Deepest tree, in levels (a root alone is one level). Every reader and
    // every operation that deepens a tree stops here, so the recursive walks
    // stay within a 1 MB worker stack.
    static constexpr int MAX_DEPTH = DOCUMENT_MAX_DEPTH;
    // Arguments of one node: the count is 16-bit signed.
    static constexpr int MAX_ARGS = 32767;
    // First four bytes of the binary form, read as an int32 in the stream's order.
    static constexpr int BINARY_MAGIC = 0x336C6D78;

    // Flag bits.
    enum {
        DATA_USED = 1,
        RAW_DATA = 2,  // written as a CDATA section
        XML_DATA = 4,  // written unchanged
    };

    struct Arg {
        String name;
        String value;
        uint8_t used = 0;
    };
    using ArgList = Vector<Arg, int16_t>;

    Xml();
    explicit Xml(const char *name, const char *args = nullptr);
    Xml(const Xml &other);
    ~Xml() override;
    Xml &operator=(const Xml &) = delete;

    // A holder per node, so script handles learn when the tree frees it.
    OrvanelWeakHolder *createWeakHolder() override;

    // Names and links.
    const String &getName() const { return name; }
    const String &setName(const char *text);
    Xml *getParent() const { return parent; }
    const char *getLoadPath() const;

    // Children.
    int getNumChildren() const { return children.size(); }
    Xml *getChild(int index) const;
    Xml *getChild(const char *childName) const;
    int findChild(const char *childName) const;
    int isChild(const char *childName) const { return findChild(childName) != -1; }
    Xml *addChild(Xml *child);
    Xml *addChild(const char *childName, const char *args = nullptr);
    Xml *removeChild(Xml *child);
    Xml *removeChild(const char *path);
    void clearChildren();
    void clear();
    int copy(const Xml &other);
    Xml *find(const char *path);

    // Arguments.
    int getNumArgs() const { return args.size(); }
    int findArg(const char *argName) const;
    int isArg(const char *argName) const { return findArg(argName) != -1; }
    const String &getArg(const char *argName);
    const String &getArgName(int index) const;
    const String &getArgValue(int index);
    const String &setArgName(int index, const char *text);
    const String &setArgValue(int index, const char *text);
    int setArg(const char *argName, const char *value);
    int removeArg(const char *argName);
    int getStringArrayArg(const char *argName, Vector<String> &out);
    int getStringArrayData(Vector<String> &out, const char *delimiter = nullptr);
    void clearUnusedData();

    // Text reading (XmlParser.cpp).
    int parse(const char *text);
    int load(const char *path, int quiet = 0);
    int loadFromStream(Stream *stream, uint64_t size, int binary);
    static StringStack<256> decode(const char *text);
    static int readArrayElement(const char *text, String &out);
    void printError(const char *format, ...) const __attribute__((format(printf, 2, 3)));
    [[noreturn]] void throwParseError(const char *format, ...) const __attribute__((format(printf, 2, 3)));

    // Text writing (XmlWriter.cpp).
    int save(const char *path, int binary = 0, const char *indent = "\t");
    int saveToStream(Stream *stream, int binary, const char *indent);
    StringStack<256> getSubTree(const char *path = nullptr);
    StringStack<256> getFormattedSubTree(const char *path = nullptr, const char *indent = "\t");
    void printFormatted(String &out, int depth, const char *indent);
    void printCompact(String &out);
    static StringStack<256> encode(const char *text);
    static StringStack<256> encodeData(const char *text);
    void printUnusedData(const char *path);

    // Typed access (XmlTyped.cpp).
    int getBoolArg(const char *argName);
    int getBoolArg(const char *argName, int value);
    int setBoolArg(const char *argName, int value);
    int getBoolData();
    int setBoolData(int value);
    int getIntArg(const char *argName);
    int getIntArg(const char *argName, int value);
    int setIntArg(const char *argName, int value, int radix = 10);
    int getIntData();
    int setIntData(int value, int radix = 10);
    long long getLongArg(const char *argName);
    long long getLongArg(const char *argName, long long value);
    int setLongArg(const char *argName, long long value, int radix = 10);
    long long getLongData();
    int setLongData(long long value);
    float getFloatArg(const char *argName);
    float getFloatArg(const char *argName, float value);
    int setFloatArg(const char *argName, float value);
    float getFloatData();
    int setFloatData(float value);
    double getDoubleArg(const char *argName);
    double getDoubleArg(const char *argName, double value);
    int setDoubleArg(const char *argName, double value);
    double getDoubleData();
    int setDoubleData(double value);

    int getIntArrayArg(const char *argName, int *values, int count);
    int getFloatArrayArg(const char *argName, float *values, int count);
    int getDoubleArrayArg(const char *argName, double *values, int count);
    int getIntArrayData(int *values, int count);
    int getFloatArrayData(float *values, int count);
    int getDoubleArrayData(double *values, int count);
    int getIntArrayArg(const char *argName, Vector<int> &values);
    int getFloatArrayArg(const char *argName, Vector<float> &values);
    int getDoubleArrayArg(const char *argName, Vector<double> &values);
    int getLongArrayArg(const char *argName, Vector<long long> &values);
    int getIntArrayData(Vector<int> &values);
    int getFloatArrayData(Vector<float> &values);
    int getDoubleArrayData(Vector<double> &values);

    int setIntArrayArg(const char *argName, const int *values, int count, int radix = 10);
    int setFloatArrayArg(const char *argName, const float *values, int count);
    int setDoubleArrayArg(const char *argName, const double *values, int count);
    int setIntArrayData(const int *values, int count, int radix = 10);
    int setFloatArrayData(const float *values, int count);
    int setDoubleArrayData(const double *values, int count);
    int setIntArrayArg(const char *argName, const Vector<int> &values, int radix = 10);
    int setFloatArrayArg(const char *argName, const Vector<float> &values);
    int setDoubleArrayArg(const char *argName, const Vector<double> &values);
    int setLongArrayArg(const char *argName, const Vector<long long> &values, int radix = 10);
    int setIntArrayData(const Vector<int> &values, int radix = 10);
    int setFloatArrayData(const Vector<float> &values);
    int setDoubleArrayData(const Vector<double> &values);

    int setStringArrayArg(const char *argName, const Vector<String> &values);
    int setStringArrayData(const Vector<String> &values, const char *separator = nullptr);

    Math::vec2 getVec2Arg(const char *argName);
    Math::vec3 getVec3Arg(const char *argName);
    Math::vec4 getVec4Arg(const char *argName);
    Math::dvec2 getDVec2Arg(const char *argName);
    Math::dvec3 getDVec3Arg(const char *argName);
    Math::dvec4 getDVec4Arg(const char *argName);
    Math::ivec2 getIVec2Arg(const char *argName);
    Math::ivec3 getIVec3Arg(const char *argName);
    Math::ivec4 getIVec4Arg(const char *argName);
    Math::mat4 getMat4Arg(const char *argName);
    Math::dmat4 getDMat4Arg(const char *argName);
    Math::vec2 getVec2Data();
    Math::vec3 getVec3Data();
    Math::vec4 getVec4Data();
    Math::dvec2 getDVec2Data();
    Math::dvec3 getDVec3Data();
    Math::dvec4 getDVec4Data();
    Math::ivec2 getIVec2Data();
    Math::ivec3 getIVec3Data();
    Math::ivec4 getIVec4Data();
    Math::mat4 getMat4Data();
    Math::dmat4 getDMat4Data();
    int setVec2Arg(const char *argName, const Math::vec2 &value);
    int setVec3Arg(const char *argName, const Math::vec3 &value);
    int setVec4Arg(const char *argName, const Math::vec4 &value);
    int setDVec2Arg(const char *argName, const Math::dvec2 &value);
    int setDVec3Arg(const char *argName, const Math::dvec3 &value);
    int setDVec4Arg(const char *argName, const Math::dvec4 &value);
    int setIVec2Arg(const char *argName, const Math::ivec2 &value);
    int setIVec3Arg(const char *argName, const Math::ivec3 &value);
    int setIVec4Arg(const char *argName, const Math::ivec4 &value);
    int setMat4Arg(const char *argName, const Math::mat4 &value);
    int setDMat4Arg(const char *argName, const Math::dmat4 &value);
    int setVec2Data(const Math::vec2 &value);
    int setVec3Data(const Math::vec3 &value);
    int setVec4Data(const Math::vec4 &value);
    int setDVec2Data(const Math::dvec2 &value);
    int setDVec3Data(const Math::dvec3 &value);
    int setDVec4Data(const Math::dvec4 &value);
    int setIVec2Data(const Math::ivec2 &value);
    int setIVec3Data(const Math::ivec3 &value);
    int setIVec4Data(const Math::ivec4 &value);
    int setMat4Data(const Math::mat4 &value);
    int setDMat4Data(const Math::dmat4 &value);

    // Quaternions and palettes are virtual, in this slot order, so scripts
    // reach them through the object's table.
    virtual int setQuatArg(const char *argName, const Math::quat &value);
    virtual Math::quat getQuatArg(const char *argName);
    virtual int setPaletteArg(const char *argName, const Palette &value);
    virtual Palette getPaletteArg(const char *argName);
    virtual int setQuatData(const Math::quat &value);
    virtual Math::quat getQuatData();
    virtual int setPaletteData(const Palette &value);
    virtual Palette getPaletteData();

    const String &getData();
    int setData(const char *text);
    int setRawData(const char *text);
    int setXmlData(const char *text);

    // Raw state, for readers that need it.
    uint8_t getFlags() const { return flags; }
    bool hasData() const { return data != nullptr; }
    int getLine() const { return line; }

private:
    // Handed out for missing arguments, bad indices and absent data; never written.
    static const String &emptyText();
    struct BinaryTables;
    class BinaryReader;
    // A child being read: it dies with the reader's error unless it was
    // attached complete, so a failed read keeps only complete children.
    struct PendingChild {
        PendingChild();
        ~PendingChild();
        Xml *node;
    };

    // Tree links without the checks of addChild: the readers count depth themselves.
    void attach(Xml *child);
    void detach(Xml *child);
    static void setScriptOwned(Xml *node, uint8_t owned);
    // Level of this node from its root (1 for a root) and levels of its subtree.
    int getLevel() const;
    int getHeight() const;
    void copyScalars(const Xml &other);
    void removeData();
    void storeData(const char *text, int length);
    int putData(const char *text, uint8_t bit, const char *function);
    int findArg(const char *argName, int length) const;
    // The value of an argument looked up without a message, its used flag set; null when missing.
    const String *readArg(const char *argName);
    const char *readData();

    // Tokenizers; each answers the bytes consumed and counts newlines into line.
    int readPathStep(const char *step, String &pattern, ArgList &filters);
    int do_parse(const char *text);
    int parseElement(const char *text, int depth);
    int parseHeader(const char *text);
    int parseCloseTag(const char *text);
    int parseContent(const char *text, int depth);
    int findDataEnd(const char *text);
    int read_args(const char *text, ArgList &list);
    // Values may also stand in single quotes; names and close tags only in double ones.
    int read_string(const char *text, String &out, bool singleQuotes = false);
    int skip_comments(const char *text);
    int skipBlanks(const char *text);

    void printTag(String &out);
    void printData(String &out);
    void printInside(String &out, int formatted, const char *indent);
    StringStack<256> subTree(const char *path, const char *indent, int formatted, const char *function);
    void printUnusedData(const char *path, int arguments, int &printed);

    int loadBinary(Stream *stream, uint64_t size);
    int saveBinary(Stream *stream);
    int collect_binary_strings(BinaryTables &tables) const;
    int write_binary_strings(Stream *stream, BinaryTables &tables) const;
    int write_binary_node(Stream *stream, const BinaryTables &tables) const;
    static int write_binary_string(Stream *stream, const String &text);
    static int write_binary_index(Stream *stream, int index, int tableSize);
    int read_binary_strings(BinaryReader &reader, BinaryTables &tables);
    int read_binary_node(BinaryReader &reader, const BinaryTables &tables, int depth);

    String loadPath;
    String name;
    ArgList args;
    String *data = nullptr;
    uint8_t flags = 0;
    Xml *parent = nullptr;
    Vector<Xml *> children;
    int line = 0;
};

}  // namespace Orvanel
