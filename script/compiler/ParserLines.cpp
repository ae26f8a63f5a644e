// The line map: each offset of the last preprocessed text maps back to the
// innermost source file that produced it, to its line and to the line text.
#include "script/compiler/Parser.h"

namespace Orvanel {

void Parser::clearFiles() { files.clear(); }

int Parser::findRecord(int position, int &line) const {
    // Included files come after their includer and lie inside its range, so
    // the last record whose range holds the position is the innermost one.
    for (int i = files.size() - 1; i >= 0; i--) {
        const Vector<int> &lines = files[i].lines;
        const int count = lines.size();
        if (count < 2 || position < lines[0] || position >= lines[count - 1]) continue;
        // The smallest k >= 1 with position < lines[k]: a line feed belongs to
        // the line it begins, and after a run of equal entries to the last one.
        int low = 1, high = count - 1;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (position < lines[middle]) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        line = low;
        return i;
    }
    line = -1;
    return -1;
}

int Parser::getLineNumber(int position) const {
    int line;
    findRecord(position, line);
    return line;
}

const char *Parser::getFileName(int position) const {
    int line;
    const int record = findRecord(position, line);
    return record < 0 ? nullptr : files[record].name.get();
}

StringStack<256> Parser::getLineText(const char *text, int position) const {
    StringStack<256> result;
    int line;
    const int record = findRecord(position, line);
    if (record < 0 || !text) return result;
    // Read from the line feed that begins the line (or the start of the file);
    // a start past the position means a record that does not fit this text.
    const int start = files[record].lines[line - 1];
    if (start < 0 || start > position) return result;
    readLine(text + start, result);
    return result;
}

}  // namespace Orvanel
