// Hostile value records: the first byte picks the byte order and whether the
// rest is read record by record, as a vector array or as a map array. Any
// bytes must end in values or in the readers' messages, never in a crash,
// an endless loop or a large allocation.
#include <cstddef>
#include <cstdint>

#include "core/Blob.h"
#include "corelib/ValueRecords.h"
#include "script/values/Variable.h"

using namespace Orvanel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    Blob blob;
    blob.write(data + 1, 1, size - 1);
    blob.seekSet(0);
    blob.setByteOrder(data[0] & 1);
    try {
        switch ((data[0] >> 1) % 3) {
            case 0: {
                Variable value;
                while (blob.isAvailable() && ValueRecords::read(&blob, value)) {
                }
                break;
            }
            case 1: {
                Vector<Variable> elements;
                ValueRecords::readAll(&blob, elements);
                break;
            }
            default: {
                VariableMap entries;
                ValueRecords::readAll(&blob, entries);
                break;
            }
        }
    } catch (const char *) {
        // A damaged record ends the read with its message.
    }
    return 0;
}
