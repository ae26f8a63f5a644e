#pragma once
// The value of a Vesk node or argument: one text, or a bracketed list of
// texts. The usage flag records whether a reader has looked at the value, so
// that a document can report what it never used.
#include <cstdint>

#include "core/BaseObject.h"
#include "core/FixedPool.h"
#include "core/String.h"
#include "core/Vector.h"
#include "core/math/Math.h"

namespace Orvanel {

struct VeskCut;

class VeskValue : public FixedPool<VeskValue, 128>, public OrvanelBaseObject {
public:
    // Empty and flagged used: an empty value never counts as unused.
    VeskValue();
    explicit VeskValue(const char *text);
    ~VeskValue() override;

    // A holder per value, so script handles learn when its node frees it.
    OrvanelWeakHolder *createWeakHolder() override;

    // Reads a value (a text, or a list whose items append to earlier ones);
    // answers the bytes consumed. Clears the usage flag, which an empty value
    // sets again.
    int read(const char *text);
    // The same, noting in cut what the text ends inside (VeskNode's reader).
    int read(const char *text, VeskCut *cut);

    bool isArray() const { return array; }
    bool isUsage() const { return usage; }
    void setUsage(bool flag) { usage = flag; }

    // Every getter flags the value used.
    const char *getStr() const;
    int getInt() const;
    char getChar() const;
    int64_t getLong() const;
    float getFloat() const;
    double getDouble() const;
    // "1", "true", "TRUE" and "0", "false", "FALSE"; any other text by its number.
    bool getBool() const;
    const Vector<String> &getArray() const;
    // All components from the text, then one per list item.
    Math::dvec4 getDVec4() const;
    Math::vec4 getVec4() const;
    Math::ivec4 getIVec4() const;

    // The text without touching the flag, for messages.
    const String &getText() const { return text; }

private:
    template <class V, class Convert>
    V components(Convert convert) const;

    bool array = false;
    String text;
    Vector<String> items;
    mutable bool usage = true;
};

}  // namespace Orvanel
