#pragma once
// A node of a read-only Vesk document: type, name, value, named arguments,
// the conditions in effect and children. The root holds the whole document.
// Getters flag the values they read as used, so that printUnusedData can
// report what a document's reader never looked at.
#include <cstdint>

#include "core/BaseObject.h"
#include "core/FixedPool.h"
#include "core/Map.h"
#include "core/String.h"
#include "core/Vector.h"
#include "documents/DocumentLimits.h"
#include "documents/VeskArg.h"
#include "documents/VeskCondition.h"
#include "documents/VeskValue.h"

namespace Orvanel {

// What a reading of a text left open: the outermost construct (block, quoted
// or raw text, list, argument list, condition, comment) inside which the text
// ended, and the byte that opened it. parse warns about it once.
struct VeskCut {
    const char *what = nullptr;
    const char *opening = nullptr;

    // Keeps the construct opened first, the one around any other; a null cut
    // notes nothing.
    static void note(VeskCut *cut, const char *what, const char *opening) {
        if (!cut || (cut->opening && cut->opening <= opening)) return;
        cut->what = what;
        cut->opening = opening;
    }
};

class VeskNode : public FixedPool<VeskNode, 128>, public OrvanelBaseObject {
public:
    // Levels of nodes a document may hold, the root being the first.
    static constexpr int MAX_DEPTH = DOCUMENT_MAX_DEPTH;

    VeskNode();
    VeskNode(const VeskNode &) = delete;
    VeskNode &operator=(const VeskNode &) = delete;
    ~VeskNode() override;

    // A holder per node, so script handles learn when the document frees it.
    OrvanelWeakHolder *createWeakHolder() override;

    // Destroys children and arguments; type, name, value and condition stay.
    void clear();

    // Text form (VeskReader.cpp). load clears the node first; parse adds to
    // what it holds. Both answer 0 when the text nests deeper than MAX_DEPTH
    // (what was read stays); load also on a file that cannot be read or that
    // starts with '<' or '>'. A text that ends inside a construct reads as if
    // it closed there, with one warning naming the outermost such construct
    // and the line where it opened.
    int load(const char *path);
    int parse(const char *text);

    const char *getType() const { return type.get(); }
    const char *getName() const { return name.get(); }
    // Null when no condition applies.
    const char *getCondition() const;
    VeskValue *getValue() { return &value; }
    const VeskValue *getValue() const { return &value; }
    const Vector<VeskArg *> &getArgs() const { return args; }
    const Vector<VeskNode *> &getChildren() const { return children; }

    // Appends the argument (the node owns it); the name's latest argument wins.
    void addArg(VeskArg *arg);
    bool isArg(const char *argName) const;
    // The default itself when the name is missing; else the value, flagged used.
    const char *getArgStr(const char *argName, const char *def) const;
    int getArgInt(const char *argName, int def) const;
    int64_t getArgLong(const char *argName, int64_t def) const;
    float getArgFloat(const char *argName, float def) const;
    char getArgChar(const char *argName, char def) const;
    bool getArgBool(const char *argName, bool def) const;
    // A shared empty list when the name is missing.
    const Vector<String> &getArgArray(const char *argName) const;

    // Reports every value not yet used (list arguments on every call, the
    // others once) with Log::error; file names the document in the lines.
    void printUnusedData(const char *file) const;
    void clearUnusedData();

    // The reader's token rules, shared with VeskValue and VeskArg; each answers
    // the bytes consumed, leading blanks and comments included, and notes in
    // cut a comment or text that the text ends inside.
    static int skip_spaces(const char *text, VeskCut *cut = nullptr);
    static bool is_separator(char c);
    static int read_string(const char *text, String &out, VeskCut *cut = nullptr);
    static int read_token(const char *text, String &out);

private:
    friend class VeskReader;

    // The argument of that name, or null.
    const VeskValue *findArg(const char *argName) const;
    // The getter's result for the named argument, else the default untouched.
    template <class T>
    T getArg(const char *argName, T def, T (VeskValue::*getter)() const) const;
    void setConditions(VeskCondition *conditions);

    String type;
    String name;
    VeskValue value;
    Vector<VeskArg *> args;
    Map<String, VeskArg *> argMap;
    // The chain in effect when the node was read; its joined text is the condition.
    VeskCondition *conditions = nullptr;
    Vector<VeskNode *> children;
    // Level in its document, the root's being 1: parse into a child keeps the
    // whole document within MAX_DEPTH.
    int level = 1;
};

}  // namespace Orvanel
