#include "script/binding/ExternDefaults.h"

#include <new>

namespace Orvanel {

ExternDefaults::ExternDefaults(const char *source) : text(nullptr) {
    // operator new answers null on failure; new then builds nothing.
    if (source && source[0]) text = new String(source);
}

ExternDefaults::~ExternDefaults() { delete text; }

const String &ExternDefaults::empty() {
    // Built in place on first use and never destroyed, so adapters that are
    // deleted by static destructors still find it.
    alignas(String) static unsigned char storage[sizeof(String)];
    static const String *const shared = new (storage) String();
    return *shared;
}

}  // namespace Orvanel
