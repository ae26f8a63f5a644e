#pragma once
// The source records that run-time expressions may keep for error reports:
// two texts, the preprocessor tables they were compiled with and the code
// range they produced. The compiled-state cache stores and restores them;
// the compiler of this system makes none. The list owns its records.
#include "core/String.h"
#include "core/Vector.h"
#include "script/compiler/Parser.h"

namespace Orvanel {

struct ExpressionSource {
    String name;
    String text;
    Parser parser;
    int begin = 0;
    int end = 0;
};

class ExpressionSources {
public:
    ExpressionSources() = default;
    ~ExpressionSources() { clear(); }
    ExpressionSources(const ExpressionSources &) = delete;
    ExpressionSources &operator=(const ExpressionSources &) = delete;

    int size() const { return records.size(); }
    ExpressionSource &operator[](int index) { return *records[index]; }
    const ExpressionSource &operator[](int index) const { return *records[index]; }
    // A new empty record at the end; throws when no memory can be had.
    ExpressionSource &append() {
        ExpressionSource *record = new ExpressionSource();
        if (!record) throw "ExpressionSources::append(): can't allocate memory\n";
        try {
            records.append(record);
        } catch (const char *) {
            delete record;
            throw;
        }
        return *record;
    }
    void clear() {
        for (ExpressionSource *record : records) delete record;
        records.clear();
    }

private:
    Vector<ExpressionSource *> records;
};

}  // namespace Orvanel
