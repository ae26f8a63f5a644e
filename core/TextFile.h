#pragma once
// Whole-file reading for the text loaders (script sources, Json, Vesk): the
// bytes of a regular file in one zero-terminated buffer, and the UTF-16 form
// that a byte-order mark announces turned into UTF-8.
#include <cstdint>

namespace Orvanel {

class TextFile {
public:
    enum Status {
        READ = 0,
        NOT_OPENED,  // missing, not a regular file, or refused by the system
        NOT_READ,    // larger than the caller's limit, short read, or out of memory
    };

    // The whole file into a new[] buffer of size + 1 bytes, the last one zero;
    // *buffer stays null unless READ. Only regular files: opening a FIFO would
    // wait for a writer forever.
    static Status read(const char *name, int64_t maxSize, char **buffer, int64_t *size);

    // Whether the text starts with FF FE or FE FF.
    static bool isUtf16(const char *buffer, int64_t size);
    // The UTF-16 text after the mark as new[] UTF-8, unit by unit (surrogate
    // halves are not combined; an odd trailing byte pairs with a zero byte);
    // null when the result would be longer than maxLength or memory runs out.
    static char *utf16ToUtf8(const char *buffer, int64_t size, int64_t maxLength, int64_t *length);
    // read, then the UTF-16 conversion when a mark is there: the text as UTF-8.
    static Status readUtf8(const char *name, int64_t maxSize, char **buffer, int64_t *size);
    // The number of bytes of a leading UTF-8 byte-order mark (EF BB BF): 3 or 0.
    // Editors on some systems start every UTF-8 file with one.
    static int64_t utf8MarkLength(const char *buffer, int64_t size);
    // readUtf8 for the document loaders, whose readers count positions in
    // int: texts of 2 GiB or more are refused. Null after printing
    // "<owner>::load(): can't open" or "can't load"; else the new[] buffer,
    // with *text after a leading EF BB BF.
    static char *loadDocument(const char *owner, const char *name, const char **text);
};

}  // namespace Orvanel
