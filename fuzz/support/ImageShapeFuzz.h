#pragma once
// Shared by the image fuzz targets that build their own image: one create
// call per type, the extent being the depth of a 3D image or the layer
// count of an array, the block left uncleared for the input's bytes.
#include "image/Image.h"

namespace ImageShapeFuzz {

inline void create(Image &image, int type, int format, int width, int height, int extent, int mipmaps) {
    switch (type) {
        case Image::IMAGE_3D: image.create3D(width, height, extent, format, mipmaps, 0); break;
        case Image::IMAGE_CUBE: image.createCube(width, height, format, mipmaps, 0); break;
        case Image::IMAGE_2D_ARRAY: image.create2DArray(width, height, extent, format, mipmaps, 0); break;
        case Image::IMAGE_CUBE_ARRAY: image.createCubeArray(width, height, extent, format, mipmaps, 0); break;
        default: image.create2D(width, height, format, mipmaps, 0); break;
    }
}

}  // namespace ImageShapeFuzz
