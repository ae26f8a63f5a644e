// Text for people: the name of a value's type (the class name for objects)
// and a one-line description of type and content.
#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

// Text up to the first NUL (not the stored length), with control characters,
// quotes and backslashes escaped.
void appendEscaped(String &out, const char *text) {
    // The walk ends at the first NUL, so the caller must hand in terminated text, and an empty
    // text adds nothing.
    for (const char *p = text; *p; p++) {
        // Zero can stand for "no escape" because the loop never reaches the switch with a NUL
        // byte.
        char letter = 0;
        switch (*p) {
            case '\a': letter = 'a'; break;
            case '\b': letter = 'b'; break;
            case '\t': letter = 't'; break;
            case '\n': letter = 'n'; break;
            case '\v': letter = 'v'; break;
            case '\f': letter = 'f'; break;
            case '\r': letter = 'r'; break;
            case '"': letter = '"'; break;
            case '\\': letter = '\\'; break;
            default: break;
        }
        if (letter) {
            // The backslash goes out before its letter: a tab, one byte in the text, becomes the
            // two characters \t, and a quote becomes \".
            out.append('\\');
            out.append(letter);
        } else {
            // Bytes without a case above, other control codes such as 0x01 included, are copied
            // unchanged.
            out.append(*p);
        }
    }
}

// Builds label, colon and quoted text, as in string: "hi"; a null text gives an empty pair of
// quotes.
StringStack<256> quotedText(const char *label, VariableText *text) {
    StringStack<256> info(label);
    info.append(": \"");
    // The escape loop stops only at a NUL, and a prefix of a shared block may have another value's
    // bytes right after it. terminated() ends the text first; that can move it to a block of its
    // own, which is why the parameter is not const.
    if (text) appendEscaped(info, text->terminated());
    info.append('"');
    return info;
}

// %f prints six decimals, so a weight of 1 reads 1.000000; the twelve values run from red to rose.
StringStack<256> paletteText(const Palette &p) {
    StringStack<256> text;
    text.printf("%f %f %f %f %f %f %f %f %f %f %f %f", p.red, p.orange, p.yellow, p.chartreuse, p.green,
                p.springGreen, p.cyan, p.azure, p.blue, p.violet, p.magenta, p.rose);
    return text;
}

// "internal" when a record of the Interpreter, asked in index order, holds
// the object among those the scripts constructed.
const char *ownership(Interpreter *interpreter, void *object) {
    int count = interpreter->getNumExternClasses();
    for (int i = 0; i < count; i++) {
        ExternClassBase *record = interpreter->getExternClass(i);
        // An answer of -1 means this record did not construct the object; null records are passed
        // over, and the first hit ends the search.
        if (record && record->find_constructed_object(object) != -1) return "internal";
    }
    return "external";
}

}  // namespace

// Object values need the thread's Interpreter; without one the fixed table
// name stands in for the class name.
StringStack<256> Variable::getTypeName() const {
    if (type == USER_CLASS || type == EXTERN_CLASS) {
        Interpreter *interpreter = Interpreter::current();
        // Both kinds of object take their class name from the Interpreter, so this test must come
        // before either lookup.
        if (!interpreter) return StringStack<256>(typeNameOf(type));
        if (type == USER_CLASS) {
            // A null reference of no class names no class.
            if (payload.handle.classID < 0) return StringStack<256>(typeNameOf(type));
            return interpreter->get_user_class_name(payload.handle.classID);
        }
        // A null reference of no class (a fresh extern-class variable) names none.
        if (payload.handle.classID == -1) return StringStack<256>();
        const char *name = interpreter->getExternClassName(payload.handle.classID);
        // A class the Interpreter has no name for gives the empty text, since the lookup may
        // answer null.
        return StringStack<256>(name ? name : "");
    }
    return StringStack<256>(typeNameOf(type));
}

// Most cases fill info and fall out to the return at the end; the two string cases return their
// quoted text directly, and a tag without a case ends in throwError.
StringStack<256> Variable::getTypeInfo() const {
    StringStack<256> info;
    // The shorter vectors are read through the four-component views too, so each case may print
    // only the components its own type has: VEC2 stops at y, VEC3 at z.
    const Math::vec4 &v = payload.v4;
    const Math::ivec4 &iv = payload.iv4;
    switch (type) {
        case INT: info.printf("int: %d", scalar.i); break;
        // The cast makes the argument match %lld whatever integer type the payload uses.
        case LONG: info.printf("long: %lld", static_cast<long long>(payload.l)); break;
        // %g keeps six significant digits, so the text is no exact copy of the value: 1234567
        // prints as 1.23457e+06.
        case FLOAT: info.printf("float: %g", scalar.f); break;
        case DOUBLE: info.printf("double: %g", payload.d); break;
        case VEC2: info.printf("vec2: %g %g", v.x, v.y); break;
        case VEC3: info.printf("vec3: %g %g %g", v.x, v.y, v.z); break;
        case VEC4: info.printf("vec4: %g %g %g %g", v.x, v.y, v.z, v.w); break;
        case DVEC2: {
            const Math::dvec4 &d = *reinterpret_cast<const Math::dvec4 *>(data);
            info.printf("dvec2: %lg %lg", d.x, d.y);
            break;
        }
        case DVEC3: {
            const Math::dvec4 &d = *reinterpret_cast<const Math::dvec4 *>(data);
            info.printf("dvec3: %lg %lg %lg", d.x, d.y, d.z);
            break;
        }
        case DVEC4: {
            const Math::dvec4 &d = *reinterpret_cast<const Math::dvec4 *>(data);
            info.printf("dvec4: %lg %lg %lg %lg", d.x, d.y, d.z, d.w);
            break;
        }
        case IVEC2: info.printf("ivec2: %d %d", iv.x, iv.y); break;
        case IVEC3: info.printf("ivec3: %d %d %d", iv.x, iv.y, iv.z); break;
        case IVEC4: info.printf("ivec4: %d %d %d %d", iv.x, iv.y, iv.z, iv.w); break;
        case MAT4: {
            // The sixteen elements are printed in storage order, four to a bracket.
            const float *m = reinterpret_cast<const Math::mat4 *>(data)->m;
            info.printf("mat4: (%g %g %g %g) (%g %g %g %g) (%g %g %g %g) (%g %g %g %g)", m[0], m[1], m[2], m[3], m[4],
                        m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]);
            break;
        }
        case DMAT4: {
            // Each column's three stored rows, then the implied fourth row.
            const double *m = reinterpret_cast<const Math::dmat4 *>(data)->m;
            // Only twelve elements are stored, so the fourth number of each bracket is a constant:
            // 0, 0, 0 and 1. The identity, with ones at m[0], m[4] and m[8], prints as (1 0 0 0)
            // (0 1 0 0) (0 0 1 0) (0 0 0 1).
            info.printf("dmat4: (%lg %lg %lg %g) (%lg %lg %lg %g) (%lg %lg %lg %g) (%lg %lg %lg %g)", m[0], m[1], m[2],
                        0.0, m[3], m[4], m[5], 0.0, m[6], m[7], m[8], 0.0, m[9], m[10], m[11], 1.0);
            break;
        }
        case QUAT: info.printf("quat: %g %g %g %g", payload.q.x, payload.q.y, payload.q.z, payload.q.w); break;
        case STRING: return quotedText("string", string);
        case ERROR_STRING: return quotedText("error_string", string);
        case GUID: info.printf("guid: %s", reinterpret_cast<const OGUID *>(data)->getString()); break;
        case PALETTE:
            // The temporary text lives until the end of this statement, long enough for printf to
            // read it through get().
            info.printf("palette: %s", paletteText(*reinterpret_cast<const Palette *>(data)).get());
            break;
        case USER_CLASS: {
            const Handle &h = payload.handle;
            Interpreter *interpreter = Interpreter::current();
            // Without an Interpreter, or with a negative class id, no lookup is made and the
            // address prints as null; the three handle numbers are still shown.
            void *object = interpreter && h.classID >= 0
                               ? interpreter->get_user_class_object(h.classID, h.object, h.instance)
                               : nullptr;
            info.printf("%s %p (%d:%d:%d)", getTypeName().get(), object, h.classID, h.object, h.instance);
            break;
        }
        case EXTERN_CLASS: {
            const Handle &h = payload.handle;
            Interpreter *interpreter = Interpreter::current();
            // The object is reached in two steps, class record and then handle, and a failure of
            // the first leaves the object null instead of calling through a null record.
            ExternClassBase *record =
                interpreter && h.classID != -1 ? interpreter->getExternClass(h.classID) : nullptr;
            void *object = record ? record->get_object(h.object, h.instance) : nullptr;
            // ownership() needs an Interpreter to ask, so a thread without one reports "external".
            const char *owner = interpreter ? ownership(interpreter, object) : "external";
            info.printf("%s %p %s (%d:%d:%d)", getTypeName().get(), object, owner, h.classID, h.object, h.instance);
            break;
        }
        default: throwError("Variable::getTypeInfo(): unknown type of Variable\n");
    }
    return info;
}

}  // namespace Orvanel
