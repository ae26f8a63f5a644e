#pragma once
// Pieces shared by the walkers of '%' formats (the printf engine, the script
// formatter and the date renderer): the plain-text runs between fields and
// the grouping of conversion characters by the argument they take.
#include "core/String.h"

namespace Orvanel {

// What one printf conversion character renders.
enum class FieldKind { INTEGER, REAL, TEXT, POINTER, PERCENT, UNKNOWN };

FieldKind fieldKind(char conversion);

// Flags, width, precision and the 'l'/'L' width mark of a printf field.
bool isFieldByte(char c);

// Widths and precisions above this would make one field ask for an
// unbounded buffer: the script formatter refuses them, date lowers them.
constexpr int MAX_FIELD_NUMBER = 65535;

// The field specification with every run of digits (a width or a
// precision) above MAX_FIELD_NUMBER lowered to it; the leading zeros of a
// run (the zero flag) stay.
StringStack<256> boundedField(const String &spec);
// Whether boundedField would lower anything.
bool isTooWide(const String &spec);

// Copies the text from p up to the next '%' or the end into out and returns
// where it stopped, so a walker only ever meets fields: a walk is
// `while (*(p = appendPlainText(out, p))) { render the field at p }`.
const char *appendPlainText(String &out, const char *p);

}  // namespace Orvanel
