// OGUID rows bind its members directly; Palette has no members beyond its
// twelve floats, so each of its rows is a one-line accessor generated from
// a table of hue names and member pointers.
#include "corelib/GuidPaletteClass.h"

namespace Orvanel {
namespace GuidPaletteClass {

namespace {

// The copy sources arrive converted: anything that is not a guid/palette
// value or an object of exactly this class stands for the empty value.
OGUID *copyGuid(const OGUID &source) { return new OGUID(source); }
Palette *copyPalette(const Palette &source) { return new Palette(source); }

void clearPalette(Palette *palette) { *palette = Palette(); }
void fillPalette(Palette *palette, float value) {
    for (float &v : palette->v) v = value;
}
void copyPaletteFrom(Palette *palette, const Palette &source) { *palette = source; }

// One getter/setter pair per hue; member pointers as template arguments
// give each row its own plain function.
template <float Palette::*Hue>
float getHue(Palette *palette) {
    return palette->*Hue;
}
template <float Palette::*Hue>
void setHue(Palette *palette, float value) {
    palette->*Hue = value;
}

template <float Palette::*Hue>
void addHue(ExternClass<Palette> *record, const char *getter, const char *setter) {
    record->addFunction(getter, &getHue<Hue>);
    record->addFunction(setter, &setHue<Hue>);
}

}  // namespace

void addGuid(ExternClass<OGUID> *record) {
    record->addConstructor();
    record->addConstructor(&copyGuid);
    record->addFunction("generate", static_cast<void (OGUID::*)()>(&OGUID::generate));
    // A null text (int 0) hashes the empty text.
    record->addFunction("generate", static_cast<void (OGUID::*)(const char *)>(&OGUID::generate));
    record->addFunction("getFileSystemString", &OGUID::getFileSystemString);
    record->addFunction("setFileSystemString", &OGUID::setFileSystemString);
    record->addFunction("getString", &OGUID::getString);
    record->addFunction("setString", &OGUID::setString);
    record->addFunction("clear", &OGUID::clear);
    record->addFunction("isEmpty", &OGUID::isEmpty);
    record->addFunction("isValid", &OGUID::isValid);
}

void addPalette(ExternClass<Palette> *record) {
    record->addConstructor();
    record->addConstructor(&copyPalette);
    record->addFunction("clear", &clearPalette);
    record->addFunction("clear", &fillPalette);
    record->addFunction("copy", &copyPaletteFrom);
    addHue<&Palette::red>(record, "getRed", "setRed");
    addHue<&Palette::orange>(record, "getOrange", "setOrange");
    addHue<&Palette::yellow>(record, "getYellow", "setYellow");
    addHue<&Palette::chartreuse>(record, "getChartreuse", "setChartreuse");
    addHue<&Palette::green>(record, "getGreen", "setGreen");
    addHue<&Palette::springGreen>(record, "getSpringGreen", "setSpringGreen");
    addHue<&Palette::cyan>(record, "getCyan", "setCyan");
    addHue<&Palette::azure>(record, "getAzure", "setAzure");
    addHue<&Palette::blue>(record, "getBlue", "setBlue");
    addHue<&Palette::violet>(record, "getViolet", "setViolet");
    addHue<&Palette::magenta>(record, "getMagenta", "setMagenta");
    addHue<&Palette::rose>(record, "getRose", "setRose");
}

}  // namespace GuidPaletteClass
}  // namespace Orvanel
