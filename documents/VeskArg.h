#pragma once
// A named argument of a Vesk node, "<name=value>", with its value embedded.
#include "core/BaseObject.h"
#include "core/FixedPool.h"
#include "core/String.h"
#include "documents/VeskValue.h"

namespace Orvanel {

class VeskArg : public FixedPool<VeskArg, 128>, public OrvanelBaseObject {
public:
    VeskArg();
    ~VeskArg() override;

    // A holder per argument, so script handles learn when its node frees it.
    OrvanelWeakHolder *createWeakHolder() override;

    // Reads one argument: an optional ',', the name, then '=' and a value when
    // '=' follows. Answers the bytes consumed; cut notes what the text ends
    // inside (VeskNode's reader).
    int read(const char *text, VeskCut *cut = nullptr);

    const char *getName() const { return name.get(); }
    VeskValue *getValue() { return &value; }
    const VeskValue *getValue() const { return &value; }

private:
    String name;
    VeskValue value;
};

}  // namespace Orvanel
