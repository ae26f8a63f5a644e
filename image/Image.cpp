#include "image/Image.h"

#include <cstring>
#include <utility>

#include "core/Log.h"

using Orvanel::Log;

Image::Image() : data(nullptr) {
    clear();
}

Image::Image(Zeroed)
    : type(0),
      format(0),
      width(0),
      height(0),
      depth(0),
      mipmaps(0),
      layers(0),
      faces(0),
      signed_flag(0),
      reserved_a(-1),
      reserved_b(0),
      file_compression(IMAGE_FILE_COMPRESSION_LZ4_HIGH),
      data(nullptr) {}

Image::Image(const Image &src) : Image(Zeroed{}) {
    assignFrom(src);
}

Image::~Image() {
    clear();
    destroy();
}

void Image::release() {
    if (!hasID()) delete this;
}

Orvanel::OrvanelWeakHolder *Image::createWeakHolder() {
    return nullptr;
}

void Image::clear() {
    ::operator delete(data);
    data = nullptr;
    type = IMAGE_2D;
    format = IMAGE_FORMAT_RGBA8;
    width = 1;
    height = 1;
    depth = 1;
    mipmaps = 1;
    layers = 1;
    faces = 1;
    signed_flag = 0;
    reserved_a = -1;
    reserved_b = 0;
    file_compression = IMAGE_FILE_COMPRESSION_LZ4_HIGH;
}

// Equal shapes copy the pixels alone, so the destination keeps how it is
// saved and whether it was signed; anything else becomes a full copy.
void Image::assignFrom(const Image &src) {
    if (&src == this) return;
    if (data && src.data && type == src.type && format == src.format && width == src.width &&
        height == src.height && depth == src.depth && mipmaps == src.mipmaps && layers == src.layers &&
        faces == src.faces) {
        memcpy(data, src.data, static_cast<size_t>(getSize()));
        return;
    }
    clear();
    type = src.type;
    format = src.format;
    width = src.width;
    height = src.height;
    depth = src.depth;
    mipmaps = src.mipmaps;
    layers = src.layers;
    faces = src.faces;
    signed_flag = src.signed_flag;
    reserved_a = src.reserved_a;
    reserved_b = src.reserved_b;
    file_compression = src.file_compression;
    if (!src.data) return;
    int64_t size = src.getSize();
    data = static_cast<unsigned char *>(::operator new(static_cast<size_t>(size)));
    if (!data) {
        Log::error("Image::alloc_data(): could not allocate %lld bytes\n", static_cast<long long>(size));
        clear();
        return;
    }
    memcpy(data, src.data, static_cast<size_t>(size));
}

// signed_flag describes the bytes each image had, yet stays with the image.
void Image::swap(Image &other) {
    std::swap(type, other.type);
    std::swap(format, other.format);
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(depth, other.depth);
    std::swap(mipmaps, other.mipmaps);
    std::swap(layers, other.layers);
    std::swap(faces, other.faces);
    std::swap(reserved_a, other.reserved_a);
    std::swap(reserved_b, other.reserved_b);
    std::swap(file_compression, other.file_compression);
    std::swap(data, other.data);
}

// A loaded image of the same type and creation arguments keeps its block
// (and the fields that say how it is saved); anything else starts cleared.
int Image::create(int new_type, int new_width, int new_height, int new_depth, int new_layers, int new_faces,
                  int new_format, int new_mipmaps, int clear_data, int allocate) {
    if (data && type == new_type && width == new_width && height == new_height && depth == new_depth &&
        layers == new_layers && faces == new_faces && format == new_format && mipmaps == new_mipmaps) {
        if (clear_data) clearData();
        return 1;
    }
    clear();
    type = new_type;
    width = new_width;
    height = new_height;
    depth = new_depth;
    layers = new_layers;
    faces = new_faces;
    format = new_format;
    mipmaps = new_mipmaps;
    return alloc_data(allocate, clear_data);
}

// The fields a create function does not name are compared at their cleared
// values: after a create of the same type they hold exactly those.
int Image::create2D(int w, int h, int f, int m, int c, int a) {
    return create(IMAGE_2D, w, h, 1, 1, 1, f, m, c, a);
}

int Image::create3D(int w, int h, int d, int f, int m, int c, int a) {
    return create(IMAGE_3D, w, h, d, 1, 1, f, m, c, a);
}

int Image::createCube(int w, int h, int f, int m, int c, int a) {
    return create(IMAGE_CUBE, w, h, 1, 1, 6, f, m, c, a);
}

// The one create that lifts a mip count below 1.
int Image::create2DArray(int w, int h, int l, int f, int m, int c, int a) {
    return create(IMAGE_2D_ARRAY, w, h, 1, l, 1, f, m < 1 ? 1 : m, c, a);
}

int Image::createCubeArray(int w, int h, int l, int f, int m, int c, int a) {
    return create(IMAGE_CUBE_ARRAY, w, h, 1, l, 6, f, m, c, a);
}

int Image::allocData(int clear_data) {
    if (data) {
        if (clear_data) clearData();
        return 1;
    }
    return alloc_data(1, clear_data);
}

// A failed allocation leaves the cleared image: the shape without its block
// would promise pixels that are not there.
int Image::alloc_data(int allocate, int clear_data) {
    if (!allocate) return 1;
    int64_t size = getSize();
    ::operator delete(data);
    data = size < 0 ? nullptr : static_cast<unsigned char *>(::operator new(static_cast<size_t>(size)));
    if (!data) {
        Log::error("Image::alloc_data(): could not allocate %lld bytes\n", static_cast<long long>(size));
        clear();
        return 0;
    }
    if (clear_data) memset(data, 0, static_cast<size_t>(size));
    return 1;
}

void Image::clearData() {
    if (data) memset(data, 0, static_cast<size_t>(getSize()));
}
