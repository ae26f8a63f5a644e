#pragma once
// Engine strings and blobs as standard strings and byte vectors: the core
// tests compare through these, so a failed expectation prints the contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "core/String.h"

namespace OrvanelTest {

inline std::string text(const Orvanel::String &s) { return std::string(s.get(), static_cast<size_t>(s.size())); }

inline std::vector<uint8_t> bytesOf(const Orvanel::Blob &blob) {
    return std::vector<uint8_t>(blob.getData(), blob.getData() + blob.getSize());
}

inline std::vector<uint8_t> bytesOf(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace OrvanelTest
