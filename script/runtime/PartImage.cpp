// The image of a new object of one class: its block laid out once from the
// class tables of its chain.
#include "script/runtime/PartImage.h"

#include <cstring>
#include <new>

#include "script/runtime/SharedBlock.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

constexpr std::align_val_t IMAGE_ALIGNMENT{PartStorage::GRANULE};

}  // namespace

PartImage::~PartImage() {
    if (bytes) ::operator delete(bytes, IMAGE_ALIGNMENT);
}

// The members are given their defaults as a new part's are; one that then
// holds storage goes back to the plain int 0 in the image and is listed, so
// that no copy shares that storage.
void PartImage::build(UserClass *record, UserClass *const *bases, int numBases) {
    const uint32_t version = UserClass::classVersion();
    classVersion = 0;
    parts.clear();
    fixes.clear();
    const int count = numBases + 1;
    size_t total = count > 1 ? SharedBlock::headerBytes(count) : 0;
    for (int i = 0; i < count; i++) {
        UserClass *level = i > 0 ? bases[i - 1] : record;
        parts.append(Part{level, static_cast<uint32_t>(total), 0, 0});
        total += UserClass::Object::blockBytes(level->memberVariables.size(), level->memberArrays.size());
    }
    if (total > size || !bytes) {
        if (bytes) ::operator delete(bytes, IMAGE_ALIGNMENT);
        bytes = nullptr;
        bytes = static_cast<char *>(::operator new(total, IMAGE_ALIGNMENT, std::nothrow));
        if (!bytes) throwError("UserClass::createObject(): can't allocate memory\n");
    }
    size = total;
    std::memset(bytes, 0, size);
    UserClass::Object **list = nullptr;
    if (count > 1) list = (new (bytes) SharedBlock{count, count, static_cast<uint32_t>(size), 0})->parts();
    for (int i = count - 1; i >= 0; i--) {
        Part &part = parts[i];
        UserClass *level = part.record;
        UserClass::Object *object =
            UserClass::Object::build(bytes + part.offset, level->memberVariables.size(), level->memberArrays.size(),
                                     level->functionAddresses.size());
        object->basePart = i > 0;
        if (list) {
            object->groupOffset = static_cast<int32_t>(part.offset);
            object->base = i + 1 < count ? list[i + 1] : nullptr;
            list[i] = object;
        }
        part.firstFix = fixes.size();
        for (int m = 0; m < object->numMembers; m++) {
            Variable &member = object->members()[m];
            UserClass::setDefault(member, level->memberVariables[m]);
            if (!member.data && !member.string) continue;
            member.~Variable();
            new (&member) Variable();
            fixes.append(static_cast<int16_t>(m));
        }
        part.numFixes = fixes.size() - part.firstFix;
        object->table = level->functionTables.shared(level->functionAddresses);
    }
    classVersion = version;
}

}  // namespace Orvanel
