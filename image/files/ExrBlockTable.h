#pragma once
// The offset table of a scanline EXR file, walked before the library decodes
// anything. The library trusts a block's length when the block is stored
// uncompressed and reads the lines it covers past the end of the file; it
// also writes rows by the table's count and a block's own line number. Each
// entry must point after the table at a whole block inside the file, for the
// lines its place in the table covers, long enough for them when the file is
// uncompressed. Entries may point anywhere in that range, backwards or at
// the same block: each is checked on its own.
#include <tinyexr.h>

#include <cstddef>

namespace Orvanel {

class ExrBlockTable {
public:
    // True when every block passes, else false with the first fault written
    // into problem ("block 3 is shorter than its lines need").
    static bool check(const EXRHeader &header, const unsigned char *data, size_t size, char *problem,
                      size_t problemSize);
    // Lines one block holds, as the library counts them for the compression.
    static int linesPerBlock(int compression);
};

}  // namespace Orvanel
