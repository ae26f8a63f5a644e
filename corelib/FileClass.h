#pragma once
// The script classes File and Dir: their constructors and rows in
// registration order (File's base link is added by the registration).
#include "core/Dir.h"
#include "core/File.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace FileClass {

void addDir(ExternClass<Dir> *record);     // constructors, then rows: the constants lie between
void addDirRows(ExternClass<Dir> *record);
void addFile(ExternClass<File> *record);   // constructors and rows

}  // namespace FileClass
}  // namespace Orvanel
