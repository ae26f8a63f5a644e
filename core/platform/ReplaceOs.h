#pragma once
// Replacing a file whole: a new file is written beside the target under a
// name of its own and renamed over the target only when it is complete, so
// the target holds either its old bytes or all of the new ones, never a part.
#include "core/String.h"
#include "core/platform/FileOs.h"

namespace Orvanel::Platform {

// Whether a save to this name may go through a file beside it: a missing
// target, or a regular file (through symbolic links). Devices, FIFOs and the
// like are written in place: renaming over them would replace the node.
bool canReplace(const char *target);

// The name the rename must replace: the file a symbolic link leads to, so
// the link stays a link; the target itself otherwise.
void replaceTarget(const char *target, String &resolved);

// A new empty file in the target's folder, opened for writing, with its name
// in `temporary`. It takes the mode of an existing target; a new one gets the
// default mode (0666 through the umask). Null when the folder refuses it.
OsFile *fileCreateBeside(const char *target, String &temporary);

// Flushes stdio's buffer and the system's cache to the disk. 1 on success.
int fileSync(OsFile *file);

// Renames the finished file over the target in one step. 1 on success.
int replaceWith(const char *temporary, const char *target);

}  // namespace Orvanel::Platform
