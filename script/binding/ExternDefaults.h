#pragma once
// The default-argument text that an adapter owns: a private copy of the text
// given at registration, or none for a null or empty text. Every holder
// without a text answers one shared empty String, so the answer is never
// null and an adapter never depends on the caller's buffer.
#include "core/String.h"

namespace Orvanel {

class ExternDefaults {
public:
    // A failed allocation leaves the holder without text.
    explicit ExternDefaults(const char *text);
    ~ExternDefaults();
    ExternDefaults(const ExternDefaults &) = delete;
    ExternDefaults &operator=(const ExternDefaults &) = delete;

    const String &get() const { return text ? *text : empty(); }
    // The characters, for building an independent copy.
    const char *chars() const { return get().get(); }

    // The one process-wide empty text: length 0, never written, never freed.
    static const String &empty();

private:
    String *text;
};

}  // namespace Orvanel
