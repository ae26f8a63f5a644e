// Hostile texts for the base64 and z-base-32 decoders (the first byte picks
// one): the decoder writes at most strlen(text) bytes, and what it decodes
// encodes and decodes back to the same bytes. The input's bytes also round
// trip through the encoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Encoding.h"

using Orvanel::Base64;
using Orvanel::ZBase32;

namespace {

// Decoded bytes, or false when the decoder refuses the text; the buffer is
// exactly strlen(text) bytes, so the sanitizer sees any write past it.
bool decode(bool base64, const std::string &text, std::vector<uint8_t> &out) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[text.size() ? text.size() : 1]);
    size_t produced = 0;
    bool decoded = true;
    if (base64) produced = Base64::decode(exact.get(), text.c_str());
    else decoded = ZBase32::decode(exact.get(), text.c_str(), &produced);
    if (produced > text.size()) abort();
    out.assign(exact.get(), exact.get() + produced);
    return decoded;
}

std::string encode(bool base64, const std::vector<uint8_t> &bytes) {
    std::string text(base64 ? Base64::encodedLength(bytes.size()) : ZBase32::encodedLength(bytes.size()), '\0');
    if (base64) Base64::encode(text.data(), bytes.data(), bytes.size());
    else ZBase32::encode(text.data(), bytes.data(), bytes.size());
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const bool base64 = (data[0] & 1) == 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text.resize(strlen(text.c_str()));
    std::vector<uint8_t> bytes;
    if (decode(base64, text, bytes)) {
        std::vector<uint8_t> again;
        if (!decode(base64, encode(base64, bytes), again) || again != bytes) abort();
    }
    std::vector<uint8_t> raw(data + 1, data + size), back;
    if (!decode(base64, encode(base64, raw), back) || back != raw) abort();
    return 0;
}
