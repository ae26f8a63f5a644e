// The formatter behind format, printf, throw, the log functions and the
// Stream method printf. It walks the format itself and renders each field
// through the system's printf engine; the values come from the calling
// thread's VM stack.
#include <cstdint>
#include <cstring>

#include "core/DecimalText.h"
#include "core/FormatField.h"
#include "script/library/FormatFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

// The values of one formatting call. A call that the compiler matched may
// take every value of the stack; a call made at run time takes no more than
// it pushed after its format, and what it leaves over is dropped at the end,
// so a format that does not fit its values never unbalances the stack.
class FormatValues {
public:
    FormatValues(Interpreter *interpreter, const char *format) : interpreter(interpreter), format(format) {}

    Variable &next() {
        if (!started) start();
        if (taken >= available) throwError("InterpreterFormatFunction(): bad arguments for \"%s\" string\n", format);
        taken++;
        return *interpreter->popStack();
    }

    // Drops the values of a run-time call that no conversion took. A thread
    // without a binding has no values to drop.
    void finish() {
        if (!started) {
            if (!Interpreter::current()) return;
            start();
        }
        if (!context || context->numArgs < 0) return;
        if (context->stack) context->stack->drop(available - taken);
        taken = available;
        context->numArgs = -1;
    }

private:
    void start() {
        if (!interpreter) interpreter = Interpreter::current();
        if (!interpreter) throwError("Interpreter::getStack(): unknown thread\n");
        available = interpreter->getStack();
        context = Interpreter::get_context();
        started = true;
        if (context && context->numArgs >= 0) {
            // The format itself was one of the values pushed.
            const int pushed = context->numArgs > 0 ? context->numArgs - 1 : 0;
            if (pushed < available) available = pushed;
        }
    }

    Interpreter *interpreter;
    const char *format;
    ExecutionContext *context = nullptr;
    bool started = false;
    int available = 0;
    int taken = 0;
};

// Renders one specification with its value into out; the specification
// ends with its conversion character.
// bare: the field has no flag, width or precision (only 'l' or 'L' marks).
void appendField(String &out, const String &spec, bool wide, bool bare, char conversion, FormatValues &values,
                 const char *format) {
    switch (fieldKind(conversion)) {
        case FieldKind::INTEGER: {
            const Variable &value = values.next();
            // A bare decimal field is the number's own text: written without
            // handing a format to the engine, which would parse it again.
            if (bare && (conversion == 'd' || conversion == 'i')) {
                char digits[DECIMAL_TEXT_BYTES];
                const int64_t number = wide ? value.getLongSafe() : static_cast<int64_t>(value.getIntSafe());
                out.append(digits, decimalText(number, digits));
                return;
            }
            // The engine takes a 64-bit integer exactly when the run has 'l' or 'L'.
            if (wide) out.append(String::format(spec.get(), static_cast<int64_t>(value.getLongSafe())));
            else out.append(String::format(spec.get(), value.getIntSafe()));
            return;
        }
        case FieldKind::REAL:
            out.append(String::format(spec.get(), values.next().getDoubleSafe()));
            return;
        case FieldKind::TEXT: {
            const char *text = values.next().getStringSafe();
            // A bare "%s" is copied whole, never through the engine's fields.
            if (spec.size() == 2) out.append(text);
            else out.append(String::format(spec.get(), text ? text : ""));
            return;
        }
        case FieldKind::PERCENT:
            out.append('%');
            return;
        case FieldKind::POINTER:
        case FieldKind::UNKNOWN:
            throwError("InterpreterFormatFunction(): unknown format \"%s\" in \"%s\" string\n", spec.get(), format);
    }
}

}  // namespace

StringStack<256> InterpreterFormatFunction(Interpreter *interpreter, const char *format) {
    StringStack<256> out;
    if (!format) return out;
    FormatValues values(interpreter, format);
    StringStack<256> spec;
    try {
        const char *p = format;
        while (*(p = appendPlainText(out, p))) {
            spec = "%";
            bool wide = false;
            bool bare = true;
            // A run of at most four digits never passes MAX_FIELD_NUMBER:
            // only a longer one needs the exact test below.
            int digits = 0;
            bool longRun = false;
            for (p++; isFieldByte(*p); p++) {
                if (*p == 'l' || *p == 'L') wide = true;
                else bare = false;
                digits = *p >= '0' && *p <= '9' ? digits + 1 : 0;
                if (digits > 4) longRun = true;
                spec.append(*p);
            }
            const char conversion = *p;
            if (!conversion)
                throwError("InterpreterFormatFunction(): bad format \"%s\" in \"%s\" string\n", spec.get(), format);
            spec.append(conversion);
            p++;
            const FieldKind kind = fieldKind(conversion);
            if (longRun && (kind == FieldKind::INTEGER || kind == FieldKind::REAL || kind == FieldKind::TEXT) &&
                isTooWide(spec))
                throwError("InterpreterFormatFunction(): bad format \"%s\" in \"%s\" string\n", spec.get(), format);
            appendField(out, spec, wide, bare, conversion, values, format);
        }
    } catch (const char *) {
        // The first error is the one reported.
        try {
            values.finish();
        } catch (const char *) {
        }
        throw;
    }
    values.finish();
    return out;
}

}  // namespace Orvanel
