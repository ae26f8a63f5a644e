#include "script/binding/ExternClassFunctionInfo.h"

#include <cstring>

#include "core/Log.h"
#include "script/binding/ExternDefaults.h"

namespace Orvanel {

namespace {

// An exact-size copy of a non-empty text; null for an empty one or when
// memory runs out (operator new answers null and new builds nothing). A
// relocation must not stop half-way, so a failed character buffer loses
// the text with a message instead of throwing.
String *copyText(const char *text, int length) {
    if (!text || length <= 0) return nullptr;
    try {
        return new String(text, length);
    } catch (const char *message) {
        Log::error("%s", message);
        return nullptr;
    }
}

String *copyText(const String *text) { return text ? copyText(text->get(), text->size()) : nullptr; }

}  // namespace

ExternClassFunctionInfo::ExternClassFunctionInfo()
    : type{0, nullptr}, defaults(nullptr), function(nullptr), num_args(0), base_index(0), function_index(0) {}

ExternClassFunctionInfo::ExternClassFunctionInfo(ExternClassFunctionInfo &&other)
    : name(static_cast<String &&>(other.name)),
      type(other.type),
      defaults(copyText(other.defaults)),
      function(other.function),
      num_args(other.num_args),
      base_index(other.base_index),
      function_index(other.function_index) {}

ExternClassFunctionInfo::ExternClassFunctionInfo(const ExternClassFunctionInfo &other) : ExternClassFunctionInfo() {
    *this = other;
}

ExternClassFunctionInfo &ExternClassFunctionInfo::operator=(const ExternClassFunctionInfo &other) {
    if (this == &other) return *this;
    // String assignment does nothing when both share one buffer.
    name = other.name;
    type = other.type;
    if (defaults != other.defaults) {
        if (!other.defaults || other.defaults->size() == 0) {
            delete defaults;
            defaults = nullptr;
        } else if (!defaults) {
            defaults = copyText(other.defaults);
        } else {
            *defaults = *other.defaults;
        }
    }
    function = other.function;
    num_args = other.num_args;
    base_index = other.base_index;
    function_index = other.function_index;
    return *this;
}

ExternClassFunctionInfo::~ExternClassFunctionInfo() { delete defaults; }

const String &ExternClassFunctionInfo::getDefaults() const { return defaults ? *defaults : ExternDefaults::empty(); }

void ExternClassFunctionInfo::setDefaults(const char *text) {
    delete defaults;
    defaults = nullptr;
    if (text) defaults = copyText(text, static_cast<int>(strlen(text)));
}

}  // namespace Orvanel
