#pragma once
// One entry of a class record's function table: a script method by name,
// result type, default-argument text and argument count, with the adapter
// that runs it (an own entry) or the base record and base entry that own the
// adapter (an inherited entry). The entry's position in the table is the
// function index that lookups answer and calls use.
//
// Ownership: the entry owns its name buffer and its text object; it never
// owns the adapter, which belongs to the record that registered it.
#include <cstdint>

#include "core/String.h"
#include "script/binding/ExternTypeId.h"

namespace Orvanel {

struct ExternClassFunctionInfo {
    // An empty entry: empty name, type id 0 without a name, no text, no
    // adapter and zero counts. The operations that append entries set every
    // field afterwards.
    ExternClassFunctionInfo();
    // Relocation, used when the table's storage moves: a heap name buffer
    // changes owner, an inline name is copied; the text becomes a fresh
    // exact-size copy (none for an empty one) while the old entry keeps its
    // own until it is destroyed; the adapter pointer is carried over.
    ExternClassFunctionInfo(ExternClassFunctionInfo &&other);
    // An empty entry that then takes other's contents by assignment.
    ExternClassFunctionInfo(const ExternClassFunctionInfo &other);
    // Assignment keeps the target's buffers where they are large enough
    // (String growth rule otherwise); the text is made equal to the source's
    // by reusing, creating or deleting the target's text object; the adapter
    // pointer is shared, so the caller decides who owns it.
    ExternClassFunctionInfo &operator=(const ExternClassFunctionInfo &other);
    ExternClassFunctionInfo &operator=(ExternClassFunctionInfo &&other) = delete;
    // Deletes the text and the name buffer; the adapter is left alone.
    ~ExternClassFunctionInfo();

    // The text, or the shared empty text when there is none.
    const String &getDefaults() const;
    // Replaces the text by an exact-size copy of text; none when it is null
    // or empty. A failed allocation leaves none.
    void setDefaults(const char *text);

    String name;
    // Identity of the native result type.
    ExternTypeId type;
    // Never an empty text: null stands for none.
    String *defaults;
    // The method adapter, an ExternClassFunctionBase<T> of the owning
    // record's class T; null for an entry inherited from a base class.
    // Untyped so that code which does not know T can read the entry.
    void *function;
    int16_t num_args;
    // -1 for an own entry; else the base's position in the base list and
    // the entry's position in that base's function table.
    int16_t base_index;
    int16_t function_index;
};

}  // namespace Orvanel
