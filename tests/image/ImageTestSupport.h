// Helpers shared by the image tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "image/Image.h"

namespace ImageTest {

// What one call prints to stderr, for checking the exact message lines.
inline std::string errorsOf(const std::function<void()> &run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

inline Orvanel::Math::vec3 d3(float x, float y, float z) {
    Orvanel::Math::vec3 v;
    v.x = x, v.y = y, v.z = z;
    return v;
}

inline Orvanel::Math::dvec4 d4(double x, double y, double z, double w) {
    Orvanel::Math::dvec4 v;
    v.x = x, v.y = y, v.z = z, v.w = w;
    return v;
}

// Every pixel of the image set to the same bytes.
inline void fillPixels(Image &image, const std::vector<uint8_t> &pixel) {
    for (int64_t i = 0; i + int64_t(pixel.size()) <= image.getSize(); i += int64_t(pixel.size()))
        memcpy(image.data + i, pixel.data(), pixel.size());
}

// Seeded random bytes in every element.
inline void fillRandom(Image &image, uint32_t seed) {
    std::mt19937 random(seed);
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(random());
}

}  // namespace ImageTest
