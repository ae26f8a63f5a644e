#pragma once
// Shared by the Xml tests: parsing with the printed messages captured.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "documents/Xml.h"

namespace XmlTest {

// What body printed on stderr.
inline std::string stderrOf(const std::function<void()> &body) {
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

// Parses text into node, expecting success and no message.
inline void parseClean(Orvanel::Xml &node, const char *text) {
    int result = 0;
    EXPECT_EQ(stderrOf([&] { result = node.parse(text); }), "") << text;
    EXPECT_EQ(result, 1) << text;
}

inline std::string str(const Orvanel::String &text) {
    return std::string(text.get(), static_cast<size_t>(text.size()));
}

// A chain of depth nested elements <n><n>...</n></n>.
inline std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; i++) text += "<n>";
    for (int i = 0; i < depth; i++) text += "</n>";
    return text;
}

}  // namespace XmlTest

namespace XmlTest {

// One line per tree: name, arguments as name=value, data in quotes (R marks
// raw data, X XML data), children in parentheses.
inline std::string dump(Orvanel::Xml &node) {
    std::string out = str(node.getName());
    for (int i = 0; i < node.getNumArgs(); i++) out += " " + str(node.getArgName(i)) + "=" + str(node.getArgValue(i));
    if (node.hasData()) {
        uint8_t flags = node.getFlags();
        out += std::string(" '") + str(node.getData()) + "'";
        if (flags & Orvanel::Xml::RAW_DATA) out += "R";
        if (flags & Orvanel::Xml::XML_DATA) out += "X";
    }
    if (node.getNumChildren()) {
        out += "(";
        for (int i = 0; i < node.getNumChildren(); i++) out += (i ? "," : "") + dump(*node.getChild(i));
        out += ")";
    }
    return out;
}

}  // namespace XmlTest
