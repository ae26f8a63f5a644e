#pragma once
// Identity of one exact native type: a number unique within the process and
// the type's printable name for messages. Equal when the numbers are equal.

namespace Orvanel {

struct ExternTypeId {
    int id;
    const char *name;

    bool operator==(const ExternTypeId &other) const { return id == other.id; }
    bool operator!=(const ExternTypeId &other) const { return id != other.id; }
};

}  // namespace Orvanel
