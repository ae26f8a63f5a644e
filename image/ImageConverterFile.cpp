// The converter's JSON parameter file: one object with a number member for
// each of the twenty persistent fields, in the order of the table below.
#include <algorithm>
#include <cfloat>

#include "documents/Json.h"
#include "image/ImageConverter.h"

using Orvanel::Json;

namespace {

// One member of the file. Exactly one of the three field pointers is set;
// `lower` and `upper` bound what load stores into an int field (the format
// tables are indexed with type and format, so those two keep to the
// setters' ranges; every other int takes any value).
struct Member {
    const char *key;
    int32_t ImageConverter::*intField;
    float ImageConverter::*floatField;
    int8_t ImageConverter::*maskField;
    int lower;
    int upper;
};

constexpr int ANY_LOW = INT32_MIN;
constexpr int ANY_HIGH = INT32_MAX;

const Member members[] = {
    {"type", &ImageConverter::type, nullptr, nullptr, -1, 4},
    {"format", &ImageConverter::format, nullptr, nullptr, -1, 25},
    {"resolution_mode", &ImageConverter::resolution_mode, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"resize_filter", &ImageConverter::resize_filter, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"width", &ImageConverter::width, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"height", &ImageConverter::height, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"depth", &ImageConverter::depth, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"file_compression", &ImageConverter::file_compression, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"gpu_compression", &ImageConverter::gpu_compression, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"compression_quality", &ImageConverter::compression_quality, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"mipmaps_mode", &ImageConverter::mipmaps_mode, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"mipmaps_gamma", nullptr, &ImageConverter::mipmaps_gamma, nullptr, 0, 0},
    {"mipmaps_filter_intensity", nullptr, &ImageConverter::mipmaps_filter_intensity, nullptr, 0, 0},
    {"mipmaps_filter_radius", nullptr, &ImageConverter::mipmaps_filter_radius, nullptr, 0, 0},
    {"ggx_mipmaps_quality", &ImageConverter::ggx_mipmaps_quality, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"flip_x", &ImageConverter::flip_x, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"flip_y", &ImageConverter::flip_y, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"blur", &ImageConverter::blur, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"rotate", &ImageConverter::rotate, nullptr, nullptr, ANY_LOW, ANY_HIGH},
    {"invert_channels", nullptr, nullptr, &ImageConverter::invert_channels, 0, 0},
};

// Truncation toward zero of a number first brought into the int range: a
// plain conversion of a value outside it is undefined. NaN reads as 0.
int toInt(double value) {
    if (value != value) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(value);
}

// Rounded to the nearest float after saturating to the finite float range,
// for the same reason.
float toFloat(double value) {
    if (value != value) return static_cast<float>(value);
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

double valueOf(const ImageConverter &converter, const Member &member) {
    if (member.intField) return converter.*member.intField;
    if (member.floatField) return converter.*member.floatField;
    return converter.*member.maskField;
}

void store(ImageConverter &converter, const Member &member, double value) {
    if (member.floatField) {
        converter.*member.floatField = toFloat(value);
        return;
    }
    const int number = toInt(value);
    if (member.intField)
        converter.*member.intField = std::clamp(number, member.lower, member.upper);
    else
        converter.*member.maskField = static_cast<int8_t>(static_cast<uint8_t>(number & 0xFF));
}

}  // namespace

int ImageConverter::save(const char *name) const {
    Json root;
    for (const Member &member : members) {
        Json *child = root.getChild(member.key);
        if (!child) child = root.addChild(new Json(member.key));
        child->setNumber(valueOf(*this, member));
    }
    return root.save(name);
}

int ImageConverter::load(const char *name) {
    Json root;
    if (!root.load(name)) return 0;
    loadTree(root);
    return 1;
}

// A member that is not a number (bool, null, string, array, object) stores
// 0, as its number value would; a missing one leaves its field alone.
void ImageConverter::loadTree(const Json &root) {
    for (const Member &member : members) {
        const Json *child = root.getChild(member.key);
        if (child) store(*this, member, child->isNumber() ? child->getNumber() : 0.0);
    }
}
