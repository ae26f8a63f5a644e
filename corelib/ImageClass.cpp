// Image rows bind the image's members directly; the members check their own
// arguments and report failures with a message and a 0 result. Written here:
// the constructor from a script value, the save quality, the byte counts as
// unsigned 64-bit results, and (in ImagePixels) the pixel wrappers.
//
// The rows whose native parameters are math out-parameters (calcRange,
// get(index, dvec4), the two-argument get8F/get16F/get32F) write their
// values back into what the script named.
#include "corelib/ImageClass.h"

#include <cstdint>

#include "corelib/CoreSupport.h"
#include "corelib/ImagePixels.h"

namespace Orvanel {
namespace ImageClass {

namespace {

using Math::dvec2;
using Math::dvec4;
using Math::ivec2;
using Math::vec3;
using Math::vec4;

Image *makeImage(const Variable &value) {
    // The %s receives the type name of the refused value, so Image(5) throws with the name of the
    // int type and leaves no object behind.
    return CoreSupport::makeFrom<Image>(value, "Image::Image(): unknown type of argument (%s)\n");
}

int saveWithQuality(const Image *image, const char *name, float quality) { return image->saveAs(name, quality); }
// Gives save(name) the same result as save(name, 0.85f), since both wrappers end in the one saveAs
// member.
int saveDefault(const Image *image, const char *name) { return image->saveAs(name, 0.85f); }

// Byte and pixel counts reach scripts as unsigned 64-bit numbers.
uint64_t pixelsSize(const Image *image) { return image->getPixelsSize(); }
uint64_t numPixels(const Image *image) { return image->getNumPixels(); }
uint64_t offset(const Image *image, int mip) { return image->getOffset(mip); }
// The two getSize overloads get wrappers with different names, so addRows can take their addresses
// without a cast.
uint64_t wholeSize(const Image *image) { return image->getSize(); }
uint64_t levelSize(const Image *image, int mip) { return image->getSize(mip); }
// The level has no default here: a C++ default argument is not part of a function pointer's type,
// so the row has to supply it as text.
uint64_t stride(const Image *image, int mip) { return image->getStride(mip); }
uint64_t depthStride(const Image *image, int mip) { return image->getDepthStride(mip); }

// The members that share their names with static table lookups or with
// other overloads, picked by signature.
using Test = bool (Image::*)() const;
using Name = const char *(Image::*)() const;
using Level = int (Image::*)(int) const;
using Field = int (Image::*)() const;
using Load = int (Image::*)(const char *);
using LoadFrom = int (Image::*)(const char *, int);
using CopyLayer = int (Image::*)(const Image &, int);
using CopyChannel = int (Image::*)(const Image &, int, int);
using CopyRect = int (Image::*)(const Image &, int, int, int, int, int, int, int);
using Range = void (Image::*)(dvec2 &) const;
using Ranges = void (Image::*)(dvec2 &, dvec2 &, dvec2 &, dvec2 &) const;
using Remap = void (Image::*)(const dvec4 &);
using Remaps = void (Image::*)(const dvec4 &, const dvec4 &, const dvec4 &, const dvec4 &);
using Read = void (Image::*)(int, dvec4 &) const;
using Write = void (Image::*)(int, const dvec4 &);
using View = float (Image::*)(const ivec2 &) const;
using ViewAll = void (Image::*)(const ivec2 &, vec4 &) const;

using ValueSet2D = void (*)(Image *, int, int, const Variable &);
using FloatSet2D = void (*)(Image *, int, int, float, float, float, float);
using ValueSet = void (*)(Image *, int, int, int, const Variable &);
using FloatSet = void (*)(Image *, int, int, int, float, float, float, float);
using ValueSetCubeArray = void (*)(Image *, int, int, int, int, const Variable &);
using FloatSetCubeArray = void (*)(Image *, int, int, int, int, float, float, float, float);
using GetCube = vec4 (*)(const Image *, const Variable &, const Variable &, int);
using GetCubeDirection = vec4 (*)(const Image *, const vec3 &);
using GetCubeArray = vec4 (*)(const Image *, const Variable &, const Variable &, int, int);
using GetCubeArrayDirection = vec4 (*)(const Image *, const vec3 &, int);

}  // namespace

void addConstructors(ExternClass<Image> *record) {
    record->addConstructor();
    // makeImage takes a plain script value, so the type is judged inside makeFrom, and an
    // unsuitable argument gets the Image::Image message.
    record->addConstructor(&makeImage);
}

void addRows(ExternClass<Image> *r) {
    // The text holds one slot per script argument, parted by commas; the image itself is not
    // counted, and an empty slot marks a required argument. Here three empty slots come before 1,
    // true and true, so create2D takes three to six arguments. The text has to be kept in step
    // with the parameter list by hand, as the C++ compiler does not look into it.
    r->addFunction("create2D", &Image::create2D, ",,,1,true,true");
    // One more required argument than create2D, hence one more leading comma: four to seven
    // arguments.
    r->addFunction("create3D", &Image::create3D, ",,,,1,true,true");
    r->addFunction("createCube", &Image::createCube, ",,,1,true,true");
    r->addFunction("create2DArray", &Image::create2DArray, ",,,,1,true,true");
    r->addFunction("createCubeArray", &Image::createCubeArray, ",,,,1,true,true");
    r->addFunction("create3DTurbulence", &Image::create3DTurbulence);
    r->addFunction("allocData", &Image::allocData, "true");
    r->addFunction("clearData", &Image::clearData);
    r->addFunction("info", &Image::info);
    // The cast is needed because load is overloaded: without it the template cannot tell which
    // member is meant and the line does not compile.
    r->addFunction("load", static_cast<Load>(&Image::load));
    r->addFunction("load", static_cast<LoadFrom>(&Image::load));
    r->addFunction("save", &saveWithQuality);
    r->addFunction("save", &saveDefault);
    r->addFunction("clear", &Image::clear);
    r->addFunction("isLoaded", &Image::isLoaded);
    r->addFunction("getType", &Image::getType);
    // The cast picks the const member without arguments, which answers for this image, and not the
    // static lookup of the same name.
    r->addFunction("getTypeName", static_cast<Name>(&Image::getTypeName));
    r->addFunction("is2DType", &Image::is2DType);
    r->addFunction("is3DType", &Image::is3DType);
    r->addFunction("isCubeType", &Image::isCubeType);
    r->addFunction("isArrayType", &Image::isArrayType);
    r->addFunction("getFormat", &Image::getFormat);
    r->addFunction("getFormatName", static_cast<Name>(&Image::getFormatName));
    r->addFunction("isRawFormat", static_cast<Test>(&Image::isRawFormat));
    r->addFunction("isUCharFormat", static_cast<Test>(&Image::isUCharFormat));
    r->addFunction("isUShortFormat", static_cast<Test>(&Image::isUShortFormat));
    r->addFunction("isHalfFormat", static_cast<Test>(&Image::isHalfFormat));
    r->addFunction("isFloatFormat", static_cast<Test>(&Image::isFloatFormat));
    r->addFunction("isCombinedFormat", static_cast<Test>(&Image::isCombinedFormat));
    r->addFunction("isCompressedFormat", static_cast<Test>(&Image::isCompressedFormat));
    r->addFunction("getNumChannels", &Image::getNumChannels);
    r->addFunction("getPixelSize", &Image::getPixelSize);
    r->addFunction("getPixelsSize", &pixelsSize);
    r->addFunction("getBlockSize", &Image::getPixelSize);
    r->addFunction("setFileCompression", &Image::setFileCompression);
    r->addFunction("getFileCompression", &Image::getFileCompression);
    r->addFunction("getWidth", static_cast<Field>(&Image::getWidth));
    // A second row under the same name: getWidth() reads the image's own width, getWidth(mip) that
    // of one level. Height and depth follow the same pattern.
    r->addFunction("getWidth", static_cast<Level>(&Image::getWidth));
    r->addFunction("getHeight", static_cast<Field>(&Image::getHeight));
    r->addFunction("getHeight", static_cast<Level>(&Image::getHeight));
    r->addFunction("getDepth", static_cast<Field>(&Image::getDepth));
    r->addFunction("getDepth", static_cast<Level>(&Image::getDepth));
    r->addFunction("hasMipmaps", &Image::hasMipmaps);
    r->addFunction("getNumMipmaps", &Image::getNumMipmaps);
    r->addFunction("getNumLayers", &Image::getNumLayers);
    r->addFunction("getNumFaces", &Image::getNumFaces);
    r->addFunction("getNumPixels", &numPixels);
    r->addFunction("getOffset", &offset);
    r->addFunction("getSize", &wholeSize);
    r->addFunction("getSize", &levelSize);
    // The default makes getStride() mean getStride(0). getOffset has no such text, so a script
    // must name the level there.
    r->addFunction("getStride", &stride, "0");
    r->addFunction("getDepthStride", &depthStride, "0");
    r->addFunction("setChannelInt", &Image::setChannelInt);
    r->addFunction("setChannelFloat", &Image::setChannelFloat);
    r->addFunction("swapChannels", &Image::swapChannels);
    r->addFunction("assignFrom", &Image::assignFrom);
    // The default is written as a constant's name, not a number, so a renamed constant would not
    // be noticed when this file is compiled.
    r->addFunction("resizeFrom", &Image::resizeFrom, ",IMAGE_FILTER_LINEAR");
    r->addFunction("copy", static_cast<CopyLayer>(&Image::copy));
    r->addFunction("copy", static_cast<CopyChannel>(&Image::copy));
    // Argument counts keep the three copy rows apart: two for the first, three for the second,
    // seven or eight for this one. The trailing false fills the last int parameter, as 0, when a
    // script leaves it out.
    r->addFunction("copy", static_cast<CopyRect>(&Image::copy), ",,,,,,,false");
    r->addFunction("copyFast", &Image::copyFast);
    // Seven required arguments, then 1.0f and false. Defaults fill from the right, so a script
    // that wants to change the last one has to write the 1.0f as well.
    r->addFunction("blend", &Image::blend, ",,,,,,,1.0f,false");
    r->addFunction("compare", &Image::compare, ",,,,,,,0");
    r->addFunction("resize", &Image::resize, ",,IMAGE_FILTER_LINEAR");
    r->addFunction("rotate", &Image::rotate);
    r->addFunction("blur", &Image::blur, ",1.0f,0");
    r->addFunction("sharpen", &Image::sharpen, ",,1.0f,true,0");
    r->addFunction("extrude", &Image::extrude);
    r->addFunction("normalize", &Image::normalize);
    r->addFunction("flipX", &Image::flipX);
    r->addFunction("flipY", &Image::flipY);
    r->addFunction("flipCubemapX", &Image::flipCubemapX);
    r->addFunction("flipCubemapY", &Image::flipCubemapY);
    r->addFunction("flipCubemapZ", &Image::flipCubemapZ);
    r->addFunction("sign", &Image::sign);
    r->addFunction("invert", &Image::invert);
    r->addFunction("invertChannel", &Image::invertChannel);
    r->addFunction("calcRange", static_cast<Range>(&Image::calcRange));
    // Fills four separate ranges where the row above fills one, so a call takes either one
    // argument or four; changeRange below is split the same way, but reads its vectors instead of
    // writing them.
    r->addFunction("calcRange", static_cast<Ranges>(&Image::calcRange));
    r->addFunction("changeRange", static_cast<Remap>(&Image::changeRange));
    r->addFunction("changeRange", static_cast<Remaps>(&Image::changeRange));
    r->addFunction("normalizeRange", &Image::normalizeRange);
    // Both arguments have defaults, so createMipmaps() works with none.
    r->addFunction("createMipmaps", &Image::createMipmaps, "IMAGE_FILTER_LINEAR,1.0f");
    r->addFunction("createMipmapsCubeGGX", &Image::createMipmapsCubeGGX);
    r->addFunction("removeMipmaps", &Image::removeMipmaps);
    r->addFunction("combineMipmaps", &Image::combineMipmaps);
    r->addFunction("decombineMipmaps", &Image::decombineMipmaps);
    r->addFunction("convertToType", &Image::convertToType);
    r->addFunction("convertToFormat", &Image::convertToFormat);
    r->addFunction("decombine", &Image::decombine);
    r->addFunction("combine", &Image::combine, "-1");
    r->addFunction("decompress", &Image::decompress);
    r->addFunction("compress", &Image::compress, "-1");
    r->addFunction("swap", &Image::swap);
    // get hands its pixel back through the second argument and returns nothing, while set takes
    // the same pair and reads the vector through a const reference.
    r->addFunction("get", static_cast<Read>(&Image::get));
    r->addFunction("set", static_cast<Write>(&Image::set));
    // With two arguments the vec4 is filled and the row returns nothing; with the position alone,
    // the next row returns a single float. The 16F and 32F pairs work alike.
    r->addFunction("get8F", static_cast<ViewAll>(&Image::get8F));
    r->addFunction("get8F", static_cast<View>(&Image::get8F));
    r->addFunction("get16F", static_cast<ViewAll>(&Image::get16F));
    r->addFunction("get16F", static_cast<View>(&Image::get16F));
    r->addFunction("get32F", static_cast<ViewAll>(&Image::get32F));
    r->addFunction("get32F", static_cast<View>(&Image::get32F));
    // The free functions in ImagePixels are overloaded too, so the cast names the version that
    // takes the colour as one script value. Three arguments fit this row and the next by count, so
    // the count alone does not separate them.
    r->addFunction("set2D", static_cast<ValueSet2D>(&ImagePixels::set2D));
    // Only the first float is required: set2D(4, 5, 0.5f) through this row passes 0.5, 0, 0 and 1
    // as the four floats.
    r->addFunction("set2D", static_cast<FloatSet2D>(&ImagePixels::set2D), ",,,0.0f,0.0f,1.0f");
    r->addFunction("get2D", &ImagePixels::get2D);
    r->addFunction("set3D", static_cast<ValueSet>(&ImagePixels::set3D));
    // Three ints come before the floats here, so the text has four empty slots instead of three;
    // setCube and set2DArray share this signature and this text.
    r->addFunction("set3D", static_cast<FloatSet>(&ImagePixels::set3D), ",,,,0.0f,0.0f,1.0f");
    r->addFunction("get3D", &ImagePixels::get3D);
    r->addFunction("setCube", static_cast<ValueSet>(&ImagePixels::setCube));
    r->addFunction("setCube", static_cast<FloatSet>(&ImagePixels::setCube), ",,,,0.0f,0.0f,1.0f");
    r->addFunction("getCube", static_cast<GetCube>(&ImagePixels::getCube));
    // One vec3 direction takes the place of the two values and the int of the row above, so a call
    // has either one argument or three.
    r->addFunction("getCube", static_cast<GetCubeDirection>(&ImagePixels::getCube));
    r->addFunction("set2DArray", static_cast<ValueSet>(&ImagePixels::set2DArray));
    r->addFunction("set2DArray", static_cast<FloatSet>(&ImagePixels::set2DArray), ",,,,0.0f,0.0f,1.0f");
    // No cast, because the plain name must stand for a single function; a second get2DArray in
    // ImagePixels would make this line ambiguous.
    r->addFunction("get2DArray", &ImagePixels::get2DArray);
    r->addFunction("setCubeArray", static_cast<ValueSetCubeArray>(&ImagePixels::setCubeArray));
    // Four ints and the first float are required, so five slots stay empty and a call takes five
    // to eight arguments.
    r->addFunction("setCubeArray", static_cast<FloatSetCubeArray>(&ImagePixels::setCubeArray),
                   ",,,,,0.0f,0.0f,1.0f");
    r->addFunction("getCubeArray", static_cast<GetCubeArray>(&ImagePixels::getCubeArray));
    // The direction form still needs its int: two arguments here, four in the row above.
    r->addFunction("getCubeArray", static_cast<GetCubeArrayDirection>(&ImagePixels::getCubeArray));
    r->addFunction("getPixels", &ImagePixels::getPixels);
    r->addFunction("setPixels", &ImagePixels::setPixels);
}

}  // namespace ImageClass
}  // namespace Orvanel
