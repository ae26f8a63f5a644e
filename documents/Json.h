#pragma once
// A JSON value tree. Every node is also a whole document: a type, the scalar
// of that type, a name (its key in a parent object) and ordered children. A
// node owns its children; changing the type keeps the stored value and
// children, which the new type simply does not use.
#include <cstdint>

#include "core/BaseObject.h"
#include "core/FixedPool.h"
#include "core/String.h"
#include "core/Vector.h"
#include "core/math/Math.h"
#include "documents/DocumentLimits.h"

namespace Orvanel {

class Json : public FixedPool<Json, 128>, public OrvanelBaseObject {
public:
    enum Type : uint8_t {
        JSON_NULL = 0,
        JSON_BOOL,
        JSON_NUMBER,
        JSON_STRING,
        JSON_ARRAY,
        JSON_OBJECT,
    };

    // Levels of nodes a tree may hold, the root being the first.
    static constexpr int MAX_DEPTH = DOCUMENT_MAX_DEPTH;

    // An empty object.
    Json();
    explicit Json(const char *name);
    // Deep copy.
    Json(const Json &source);
    Json &operator=(const Json &) = delete;
    // Takes the node out of its parent's list and destroys its children.
    ~Json() override;

    // A holder per node, so script handles learn when the tree frees it.
    OrvanelWeakHolder *createWeakHolder() override;

    // Null, no name, no value; detached from the parent; children destroyed.
    void clear();
    void clearChildren();
    // Copies name, type and values, and appends deep copies of the source's
    // children after this node's own. The copies are made before anything
    // changes, so the source may be this node or lie in its tree; a result
    // deeper than MAX_DEPTH is refused with a message and changes nothing.
    void copy(const Json &source);

    const String &getName() const { return name; }
    void setName(const char *text);
    Json *getParent() const { return parent; }
    int getNumChildren() const { return children.size(); }
    Json *getChild(int index) const { return index >= 0 && index < children.size() ? children[index] : nullptr; }

    // Attaches child at the end, taking it out of a former parent first. Null,
    // with a message, for this node or one of its ancestors and for a tree
    // that would grow deeper than MAX_DEPTH.
    Json *addChild(Json *child);
    Json *addChild(const char *name, const char *text);
    Json *addChild(const char *name, int value);
    Json *addChild(const char *name, double value);
    Json *getChild(const char *name) const;
    int findChild(const char *name) const;
    int isChild(const char *name) const { return findChild(name) != -1; }
    // The node taken out (not destroyed; the caller owns it) or null.
    Json *removeChild(Json *child);
    Json *removeChild(const char *path);
    // Path search: components split by '/', array elements by index, names
    // matched as patterns ('*', '?', alternatives split by '|'); a leading '/'
    // also searches every subtree.
    Json *find(const char *path) const;

    int isNull() const { return type == JSON_NULL; }
    int isBool() const { return type == JSON_BOOL; }
    int isNumber() const { return type == JSON_NUMBER; }
    int isString() const { return type == JSON_STRING; }
    int isArray() const { return type == JSON_ARRAY; }
    int isObject() const { return type == JSON_OBJECT; }
    Type getType() const { return type; }
    const char *getTypeName() const { return typeName(type); }
    static const char *typeName(int type);

    void setNull() { type = JSON_NULL; }
    void setArray() { type = JSON_ARRAY; }
    void setObject() { type = JSON_OBJECT; }
    void setBool(bool value);
    bool getBool() const { return boolValue != 0; }
    void setNumber(double value);
    double getNumber() const { return number; }
    // A null or empty text stores none.
    void setString(const char *text);
    // The empty text when none is stored.
    const char *getString() const { return string ? string->get() : ""; }

    void setInt(int value) { setNumber(value); }
    void setInt(const char *name, int value);
    // The number truncated toward zero whatever the type; INT_MIN when it does not fit.
    int getInt() const;
    int getInt(const char *name) const;

    // Arrays of numbers. Elements that are not numbers, and missing ones, read
    // as 0; a node that is not an array prints a message and reads as zero.
    Math::vec2 getVec2() const;
    Math::vec3 getVec3() const;
    Math::vec4 getVec4() const;
    Math::dvec2 getDVec2() const;
    Math::dvec3 getDVec3() const;
    Math::dvec4 getDVec4() const;
    Math::ivec2 getIVec2() const;
    Math::ivec3 getIVec3() const;
    Math::ivec4 getIVec4() const;
    // The node becomes an array of exactly as many numbers; surplus last
    // children are destroyed, missing ones appended; names are kept.
    void setVec2(const Math::vec2 &value);
    void setVec3(const Math::vec3 &value);
    void setVec4(const Math::vec4 &value);
    void setDVec2(const Math::dvec2 &value);
    void setDVec3(const Math::dvec3 &value);
    void setDVec4(const Math::dvec4 &value);
    void setIVec2(const Math::ivec2 &value);
    void setIVec3(const Math::ivec3 &value);
    void setIVec4(const Math::ivec4 &value);

    // Text form (JsonText.cpp). load and parse clear the node first and answer
    // 1 on success; errors are printed. save writes the formatted text.
    int load(const char *path);
    int parse(const char *text);
    int save(const char *path) const;
    // The text of find(path), or of this node for a null path.
    StringStack<256> getFormattedSubTree(const char *path = nullptr) const;
    StringStack<256> getSubTree(const char *path = nullptr) const;

    // Reads one value at the start of text into this node; answers the bytes
    // consumed, leading blanks included. Throws the error text.
    int do_parse(const char *text);
    // Token readers: clear out, skip blanks, read one token; bytes consumed.
    static int read_number(const char *text, String &out);
    static int read_string(const char *text, String &out);
    // The quoted text whose opening quote is at p, appended to out; answers
    // the position past the closing quote, or of the NUL that ends an open
    // text. Six escapes, and when strict also \b, \f and \uXXXX (a bad or
    // unpaired one throws); another one (a final backslash too) throws the
    // read_string error when strict, else is dropped with its backslash.
    // closed, when given, tells whether the closing quote came.
    static const char *readQuoted(const char *p, String &out, bool strict, bool *closed = nullptr);
    // Leading blanks (" \t\n\r").
    static int skipSpaces(const char *text);
    static void write_string(const char *text, String &out);
    void write_formatted(String &out, int level) const;
    void write_compact(String &out) const;
    // Formats into this thread's error buffer and throws its text.
    [[noreturn]] static void throw_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

private:
    friend class JsonReader;

    // Appends without checks: the caller knows child is a root that fits.
    void attach(Json *child);
    // Takes this node out of its parent's list.
    void detach();
    // Levels above and including this node, and levels of this subtree.
    int getDepth() const;
    int getHeight() const;
    // Whether a child of the given height fits below this node; prints the
    // function's depth message when not.
    bool fitsBelow(int height, const char *function) const;
    // The child appended by the named setters and vector setters.
    Json *addNamedChild(const char *name);
    // find(path) for the writers, with the function's message when it fails.
    const Json *findSubTree(const char *path, const char *function) const;
    // Writes a null, bool, number or string node; false for the containers.
    bool writeScalar(String &out) const;
    template <class V, int N>
    V getVector(const char *function) const;
    template <class V, int N>
    void setVector(const V &value);

    String name;
    Type type = JSON_OBJECT;
    uint8_t boolValue = 0;
    double number = 0.0;
    String *string = nullptr;
    Json *parent = nullptr;
    Vector<Json *> children;
};

}  // namespace Orvanel
