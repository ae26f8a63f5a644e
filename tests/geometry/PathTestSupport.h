#pragma once
// Helpers of the path and spline graph tests: the messages a call prints,
// quaternions from components and a vector compared component by component.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/math/Math.h"

namespace OrvanelTest {

// What one call prints to stderr, for checking the exact message lines.
inline std::string captureErrors(const std::function<void()> &action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

inline Orvanel::Math::quat makeQuat(float x, float y, float z, float w) {
    Orvanel::Math::quat q;
    q.x = x, q.y = y, q.z = z, q.w = w;
    return q;
}

inline void expectVec(const Orvanel::Math::vec3 &v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

}  // namespace OrvanelTest
