// Helpers shared by the image tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/math/Math.h"

namespace ImageTest {

// What one call prints to stderr, for checking the exact message lines.
inline std::string errorsOf(const std::function<void()> &run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

inline Orvanel::Math::dvec4 d4(double x, double y, double z, double w) {
    Orvanel::Math::dvec4 v;
    v.x = x, v.y = y, v.z = z, v.w = w;
    return v;
}

}  // namespace ImageTest
