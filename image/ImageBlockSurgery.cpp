// Six pairs of block formats convert without decoding: each new block keeps
// one 8-byte half of the old block (a colour block or a channel) untouched
// and fills the other half, if any, with a constant. Exact, and no multiple
// of 4 is needed.
#include <cstring>

#include "image/Image.h"

namespace {

struct Surgery {
    int from;
    int to;
    int keepFrom;  // where the kept 8 bytes lie in the old block
    int keepTo;    // and in the new one
    unsigned char fill[8];  // the other half of a 16-byte new block
};

constexpr Surgery surgeries[] = {
    // Explicit alpha 15 for every texel: opaque.
    {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_DXT3, 0, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    // Alpha endpoints 255 and 255, every index 0: opaque.
    {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_DXT5, 0, 8, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_DXT3, Image::IMAGE_FORMAT_DXT1, 8, 0, {}},
    {Image::IMAGE_FORMAT_DXT5, Image::IMAGE_FORMAT_DXT1, 8, 0, {}},
    // A second channel of endpoints 0 and 0: value 0.
    {Image::IMAGE_FORMAT_ATI1, Image::IMAGE_FORMAT_ATI2, 0, 0, {}},
    {Image::IMAGE_FORMAT_ATI2, Image::IMAGE_FORMAT_ATI1, 0, 0, {}},
};

constexpr int HALF_BLOCK = 8;

}  // namespace

// -1 when (format, target) is not one of the pairs; else 1, or 0 when the new
// block can't be allocated (the image stays as it was).
int Image::convert_blocks(int target) {
    const Surgery *surgery = nullptr;
    for (const Surgery &candidate : surgeries)
        if (candidate.from == format && candidate.to == target) surgery = &candidate;
    if (!surgery) return -1;

    int oldBlock = getFormatPixelSize(format);
    int newBlock = getFormatPixelSize(target);
    size_t blocks = static_cast<size_t>(getSize()) / oldBlock;
    size_t newSize = blocks * newBlock;
    auto *block = static_cast<unsigned char *>(::operator new(newSize ? newSize : 1));
    if (!block) return 0;
    int fillAt = surgery->keepTo == 0 ? HALF_BLOCK : 0;
    const unsigned char *in = data;
    unsigned char *out = block;
    for (size_t i = 0; i < blocks; i++, in += oldBlock, out += newBlock) {
        memcpy(out + surgery->keepTo, in + surgery->keepFrom, HALF_BLOCK);
        if (newBlock > HALF_BLOCK) memcpy(out + fillAt, surgery->fill, HALF_BLOCK);
    }
    ::operator delete(data);
    data = block;
    format = target;
    return 1;
}
