// Curve2d rows are the native members; the key getters hand out copies of
// the key's vectors (the member checks the index and answers a zero vector
// outside the key range). getEventChanged stays a row although its result
// has no script class: the conversion of the result refuses it, so from a
// script the row always throws, after the member has run.
#include "corelib/Curve2dClass.h"

#include "core/Stream.h"
#include "documents/Xml.h"

namespace Orvanel {
namespace Curve2dClass {

namespace {

using Math::vec2;

vec2 keyPoint(const Curve2d *curve, int num) { return curve->getKeyPoint(num); }
vec2 keyLeftTangent(const Curve2d *curve, int num) { return curve->getKeyLeftTangent(num); }
vec2 keyRightTangent(const Curve2d *curve, int num) { return curve->getKeyRightTangent(num); }

}  // namespace

void add(ExternClass<Curve2d> *record) {
    record->addConstructor();
    record->addFunction("clear", &Curve2d::clear);
    record->addFunction("copy", &Curve2d::copy);
    record->addFunction("getHash", &Curve2d::getHash);
    record->addFunction("getNumKeys", &Curve2d::getNumKeys);
    record->addFunction("addKey", static_cast<int (Curve2d::*)(const vec2 &)>(&Curve2d::addKey));
    record->addFunction("addKey",
                        static_cast<int (Curve2d::*)(const vec2 &, const vec2 &, const vec2 &)>(&Curve2d::addKey));
    record->addFunction("removeKey", &Curve2d::removeKey);
    record->addFunction("moveKey", &Curve2d::moveKey);
    record->addFunction("sortKeys", &Curve2d::sortKeys);
    record->addFunction("setKeyPoint", &Curve2d::setKeyPoint);
    record->addFunction("setKeyLeftTangent", &Curve2d::setKeyLeftTangent);
    record->addFunction("setKeyRightTangent", &Curve2d::setKeyRightTangent);
    record->addFunction("getKeyPoint", &keyPoint);
    record->addFunction("getKeyLeftTangent", &keyLeftTangent);
    record->addFunction("getKeyRightTangent", &keyRightTangent);
    record->addFunction("saveState", &Curve2d::saveState);
    record->addFunction("restoreState", &Curve2d::restoreState);
    record->addFunction("evaluate", &Curve2d::evaluate);
    record->addFunction("save", &Curve2d::save);
    record->addFunction("load", &Curve2d::load);
    record->addFunction("setRepeatModeStart", &Curve2d::setRepeatModeStart);
    record->addFunction("getRepeatModeStart", &Curve2d::getRepeatModeStart);
    record->addFunction("setRepeatModeEnd", &Curve2d::setRepeatModeEnd);
    record->addFunction("getRepeatModeEnd", &Curve2d::getRepeatModeEnd);
    record->addFunction("getEventChanged", &Curve2d::getEventChanged);
}

}  // namespace Curve2dClass
}  // namespace Orvanel
