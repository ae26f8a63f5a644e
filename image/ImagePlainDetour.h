#pragma once
// The detour of the pixel operations that only work on plain components:
// a block or combined image is decoded, the operation runs on the plain
// image, and the image is converted back to the format it had.
#include "image/Image.h"

namespace Orvanel {

// A plain image runs the operation directly. A block image that can't be
// decoded (sides not multiples of 4) answers 0 and stays as it was, so no
// operation ever mistakes its blocks for pixels. A failed conversion back
// answers 0: the image is then left in its plain form.
template <class Operation>
int runOnPlainFormat(Image &image, Operation operation) {
    const int entry = image.format;
    if (!Image::isCompressedFormat(entry) && !Image::isCombinedFormat(entry)) return operation();
    if (!image.decompress() || !image.decombine()) return 0;
    const int result = operation();
    return image.convertToFormat(entry) ? result : 0;
}

// Element size of a plain format's class: 1, 2 (ushort and half) or 4; 0
// for the combined and block formats.
inline int plainElementSize(int format) {
    if (format >= Image::IMAGE_FORMAT_R8 && format <= Image::IMAGE_FORMAT_RGBA8) return 1;
    if (Image::isUShortFormat(format) || Image::isHalfFormat(format)) return 2;
    if (Image::isFloatFormat(format)) return 4;
    return 0;
}

}  // namespace Orvanel
