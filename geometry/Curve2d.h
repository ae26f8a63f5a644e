#pragma once
// An editable curve y = f(x) made of keys joined by cubic Bezier segments.
// Every edit fires the changed event after the change, so native code can
// follow the curve; a CRC-32 of the content is kept and recomputed only after
// a change. The curve is stored as an Xml node or as a binary state record.
#include "core/BaseObject.h"
#include "core/Event.h"
#include "core/Vector.h"
#include "core/math/Math.h"

namespace Orvanel {

class Stream;
class Xml;

class Curve2d : public OrvanelBaseObject {
public:
    // What evaluate does outside the key range. Other values are stored as
    // given and leave x as it is.
    enum {
        CURVE2D_REPEAT_MODE_CLAMP = 0,  // the y of the boundary key
        CURVE2D_REPEAT_MODE_LOOP,       // x wraps around into the key range
        CURVE2D_REPEAT_MODE_PING_PONG,  // x runs back and forth through it
        CURVE2D_NUM_REPEAT_MODES,
    };

    // Deepest nesting of changed firings: a callback that edits its curve
    // fires again from inside the firing, and an endless chain of those
    // would run the stack out.
    static constexpr int MAX_FIRING_DEPTH = 127;

    struct Key {
        Math::vec2 point;          // x is the curve parameter, y the value
        Math::vec2 left_tangent;   // offset to the incoming control point
        Math::vec2 right_tangent;  // offset to the outgoing control point
    };

    Curve2d() = default;
    ~Curve2d() override;

    // Curves carry no weak holder.
    OrvanelWeakHolder *createWeakHolder() override;

    void clear();
    void copy(const Curve2d &src);

    // Keys. Indices outside [0, getNumKeys()) are reported and change nothing.
    int getNumKeys() const { return keys.size(); }
    int addKey(const Math::vec2 &point);
    int addKey(const Math::vec2 &point, const Math::vec2 &left_tangent, const Math::vec2 &right_tangent);
    void removeKey(int num);
    // Answers the key's new index, or -1 for a bad index.
    int moveKey(int num, const Math::vec2 &point);
    void sortKeys();

    void setKeyPoint(int num, const Math::vec2 &point);
    void setKeyLeftTangent(int num, const Math::vec2 &v);
    void setKeyRightTangent(int num, const Math::vec2 &v);
    // A bad index answers a shared zero vector.
    const Math::vec2 &getKeyPoint(int num) const;
    const Math::vec2 &getKeyLeftTangent(int num) const;
    const Math::vec2 &getKeyRightTangent(int num) const;

    void setRepeatModeStart(int mode);
    void setRepeatModeEnd(int mode);
    int getRepeatModeStart() const { return repeat_mode_start; }
    int getRepeatModeEnd() const { return repeat_mode_end; }

    float evaluate(float x) const;
    int getHash();

    // The Xml form; both answer 0 for a null node. Reading marks the node's
    // arguments as used, so load takes the node writable.
    int save(Xml *xml) const;
    int load(Xml *xml);
    // The binary state, in the stream's byte order: 12 + 24 bytes per key.
    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

    EventInvoker<> &getEventChanged() { return changed; }

protected:
    Vector<Key> keys;
    int repeat_mode_start = CURVE2D_REPEAT_MODE_CLAMP;
    int repeat_mode_end = CURVE2D_REPEAT_MODE_CLAMP;
    int hash_dirty = 0;
    int hash = 0;
    EventInvoker<> changed;

private:
    // Firings of changed in progress on this curve.
    int firing_depth = 0;

    // Marks the hash dirty and fires.
    void touch();
    void fireChanged();
    // Index at which a key with this x goes: after every key whose x is below it.
    int findInsertIndex(float x) const;
    // Whether num names a key; reports the bad index under the member's name.
    bool checkIndex(int num, const char *function) const;
    const Math::vec2 &keyVector(int num, Math::vec2 Key::*member, const char *function) const;
    void setKeyVector(int num, Math::vec2 Key::*member, const Math::vec2 &value, const char *function);
};

}  // namespace Orvanel
