// ImageConverter rows are the converter's own members: its setters clamp,
// its getters return the stored field, and its operations report their own
// failures. Only clone is written here: its result belongs to the script.
#include "corelib/ImageConverterClass.h"

#include "image/Image.h"
#include "script/binding/ExternResults.h"

namespace Orvanel {
namespace ImageConverterClass {

namespace {

// A new converter with this one's parameters, owned by the script and
// deleted with its last reference.
ExternNewObject<ImageConverter> clone(const ImageConverter *converter) { return {converter->clone()}; }

}  // namespace

// The empty template argument list registers the constructor that takes no arguments. It stands
// apart from addRows because the class constants are registered after it and before the rows.
void addConstructor(ExternClass<ImageConverter> *record) { record->addConstructor(); }

// The order of the calls is the registration order, so a new row changes the position of every row
// after it. Each member is named without a cast, which compiles only while that member has a
// single overload. If a second one is added to the class, its row needs a static_cast to the
// wanted signature. The text and the member pointer are not checked against each other, so a wrong
// pairing would still compile.
void addRows(ExternClass<ImageConverter> *r) {
    using C = ImageConverter;
    r->addFunction("setType", &C::setType);
    r->addFunction("getType", &C::getType);
    r->addFunction("setFormat", &C::setFormat);
    r->addFunction("getFormat", &C::getFormat);
    r->addFunction("setResolutionMode", &C::setResolutionMode);
    r->addFunction("getResolutionMode", &C::getResolutionMode);
    r->addFunction("setResizeFilter", &C::setResizeFilter);
    r->addFunction("getResizeFilter", &C::getResizeFilter);
    r->addFunction("setWidth", &C::setWidth);
    r->addFunction("getWidth", &C::getWidth);
    r->addFunction("setHeight", &C::setHeight);
    r->addFunction("getHeight", &C::getHeight);
    r->addFunction("setDepth", &C::setDepth);
    r->addFunction("getDepth", &C::getDepth);
    r->addFunction("setFileCompression", &C::setFileCompression);
    r->addFunction("getFileCompression", &C::getFileCompression);
    r->addFunction("setCompressionQuality", &C::setCompressionQuality);
    r->addFunction("getCompressionQuality", &C::getCompressionQuality);
    r->addFunction("setGPUCompression", &C::setGPUCompression);
    // Getters of flags are registered under an is name, here and for the lightness and flip rows,
    // so a script that looks for a get form will not find one.
    r->addFunction("isGPUCompression", &C::isGPUCompression);
    r->addFunction("setMipmapsMode", &C::setMipmapsMode);
    r->addFunction("getMipmapsMode", &C::getMipmapsMode);
    r->addFunction("setMipmapsGamma", &C::setMipmapsGamma);
    r->addFunction("getMipmapsGamma", &C::getMipmapsGamma);
    r->addFunction("setMipmapsFilterIntensity", &C::setMipmapsFilterIntensity);
    r->addFunction("getMipmapsFilterIntensity", &C::getMipmapsFilterIntensity);
    r->addFunction("setMipmapsFilterRadius", &C::setMipmapsFilterRadius);
    r->addFunction("getMipmapsFilterRadius", &C::getMipmapsFilterRadius);
    r->addFunction("setMipmapsSharpOnlyLightness", &C::setMipmapsSharpOnlyLightness);
    r->addFunction("isMipmapsSharpOnlyLightness", &C::isMipmapsSharpOnlyLightness);
    r->addFunction("setGGXMipmapsQuality", &C::setGGXMipmapsQuality);
    r->addFunction("getGGXMipmapsQuality", &C::getGGXMipmapsQuality);
    r->addFunction("setRangeMode", &C::setRangeMode);
    r->addFunction("getRangeMode", &C::getRangeMode);
    // The getter comes before the setter here and in the invert channel pair, the reverse of the
    // other pairs. Sorting them would change the registration order.
    r->addFunction("getRange", &C::getRange);
    r->addFunction("setRange", &C::setRange);
    r->addFunction("setFlipX", &C::setFlipX);
    r->addFunction("isFlipX", &C::isFlipX);
    r->addFunction("setFlipY", &C::setFlipY);
    r->addFunction("isFlipY", &C::isFlipY);
    r->addFunction("setBlur", &C::setBlur);
    r->addFunction("getBlur", &C::getBlur);
    r->addFunction("setRotate", &C::setRotate);
    r->addFunction("getRotate", &C::getRotate);
    r->addFunction("getInvertChannel", &C::getInvertChannel);
    r->addFunction("setInvertChannel", &C::setInvertChannel);
    r->addFunction("reset", &C::reset);
    r->addFunction("copy", &C::copy);
    // The unqualified name means the wrapper above, not C::clone. Binding the member directly
    // would pass on its plain pointer without the ExternNewObject wrapper, which is what makes the
    // script the owner of the new converter.
    r->addFunction("clone", &clone);
    r->addFunction("load", &C::load);
    r->addFunction("save", &C::save);
    r->addFunction("updateParameters", &C::updateParameters);
    r->addFunction("runCpu", &C::runCpu);
}

}  // namespace ImageConverterClass
}  // namespace Orvanel
