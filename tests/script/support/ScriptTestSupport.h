#pragma once
// Helpers every script test area shares: builders of values of each tag and
// capture of what a call throws or prints. Header-only, so any test source
// may include it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/OGUID.h"
#include "script/values/Variable.h"

namespace Orvanel::ScriptTest {

inline Variable I(int value) {
    Variable v;
    v.setInt(value);
    return v;
}
inline Variable L(int64_t value) {
    Variable v;
    v.setLong(value);
    return v;
}
inline Variable F(float value) {
    Variable v;
    v.setFloat(value);
    return v;
}
inline Variable D(double value) {
    Variable v;
    v.setDouble(value);
    return v;
}
inline Variable S(const char *value) {
    Variable v;
    v.setString(value);
    return v;
}
inline Variable V2(float x, float y) {
    Variable v;
    Math::vec2 value;
    value.x = x, value.y = y;
    v.setVec2(value);
    return v;
}
inline Variable V3(float x, float y, float z) {
    Variable v;
    Math::vec3 value;
    value.x = x, value.y = y, value.z = z;
    v.setVec3(value);
    return v;
}
inline Variable V4(float x, float y, float z, float w) {
    Variable v;
    Math::vec4 value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    v.setVec4(value);
    return v;
}
inline Variable DV2(double x, double y) {
    Variable v;
    Math::dvec2 value;
    value.x = x, value.y = y;
    v.setDVec2(value);
    return v;
}
inline Variable DV3(double x, double y, double z) {
    Variable v;
    Math::dvec3 value;
    value.x = x, value.y = y, value.z = z;
    v.setDVec3(value);
    return v;
}
inline Variable DV4(double x, double y, double z, double w) {
    Variable v;
    Math::dvec4 value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    v.setDVec4(value);
    return v;
}
inline Variable IV2(int x, int y) {
    Variable v;
    Math::ivec2 value;
    value.x = x, value.y = y;
    v.setIVec2(value);
    return v;
}
inline Variable IV3(int x, int y, int z) {
    Variable v;
    Math::ivec3 value;
    value.x = x, value.y = y, value.z = z;
    v.setIVec3(value);
    return v;
}
inline Variable IV4(int x, int y, int z, int w) {
    Variable v;
    Math::ivec4 value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    v.setIVec4(value);
    return v;
}
inline Variable Q(float x, float y, float z, float w) {
    Variable v;
    Math::quat value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    v.setQuat(value);
    return v;
}
inline Variable M4(const Math::mat4 &value) {
    Variable v;
    v.setMat4(value);
    return v;
}
inline Variable DM4(const Math::dmat4 &value) {
    Variable v;
    v.setDMat4(value);
    return v;
}
inline Variable G() {
    Variable v;
    v.setGUID(OGUID());
    return v;
}

// "5", "5L", "2.5f", "2.5d", "'text'" for the number and string tags; ""
// for every other tag, which each test area renders its own way.
inline std::string describeScalar(const Variable &v) {
    char text[64];
    switch (v.getType()) {
        case Variable::INT: snprintf(text, sizeof(text), "%d", v.scalar.i); break;
        case Variable::LONG: snprintf(text, sizeof(text), "%lldL", static_cast<long long>(v.payload.l)); break;
        case Variable::FLOAT: snprintf(text, sizeof(text), "%gf", v.scalar.f); break;
        case Variable::DOUBLE: snprintf(text, sizeof(text), "%gd", v.payload.d); break;
        case Variable::STRING: return std::string("'") + v.getStringSafe() + "'";
        default: return "";
    }
    return text;
}

// The text a call throws; none when it returns, so a test can tell "no
// error" apart from any message.
inline std::string thrown(const std::function<void()> &call, const char *none = "") {
    try {
        call();
    } catch (const char *message) {
        return message;
    }
    return none;
}
inline std::string messageOf(const std::function<void()> &call) { return thrown(call, "(no error)"); }

// Everything the call writes to standard output; what was buffered before
// the call is flushed first so it never counts.
inline std::string stdoutOf(const std::function<void()> &call) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Everything the call writes to standard error.
inline std::string stderrOf(const std::function<void()> &call) {
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

// Every end-to-end script (tests/scripts/**/*.ovs) in path order; empty when
// the test data directory is unknown.
inline std::vector<std::string> endToEndScripts() {
    std::vector<std::string> scripts;
    const char *data = getenv("ORVANEL_TEST_DATA");
    if (!data) return scripts;
    const std::filesystem::path root = std::filesystem::path(data).parent_path() / "scripts";
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".ovs") scripts.push_back(it->path().string());
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

}  // namespace Orvanel::ScriptTest
