#pragma once
// 160-bit identifier carrying its own text form: "guid://" followed by 40
// lowercase hex digits (the words w0 .. w4, eight digits each), or "guid://"
// alone when empty.
#include <cstdint>

namespace Orvanel {

class OGUID {
public:
    static constexpr int WORDS = 5;
    static constexpr int PREFIX = 7;  // strlen("guid://")
    static constexpr int DIGITS = 40;

    constexpr OGUID() : w{0, 0, 0, 0, 0}, text{'g', 'u', 'i', 'd', ':', '/', '/', 0} {}

    // Words 0, text "guid://".
    void clear();
    // The next value of the shared generator.
    void generate();
    // The SHA-1 of the text's bytes: w0 .. w4 are the digest words h0 .. h4.
    void generate(const char *text);
    // Exactly 40 hex digits are read; anything else clears.
    void setString(const char *text);
    // Exactly "guid://" and 40 hex digits; anything else clears.
    void setFileSystemString(const char *text);

    // The 40 digits only, or the empty text.
    const char *getString() const { return text + PREFIX; }
    // The whole text with its prefix.
    const char *getFileSystemString() const { return text; }
    bool isEmpty() const { return text[PREFIX] == 0; }
    bool isValid() const { return text[PREFIX] != 0; }
    const uint32_t *getWords() const { return w; }

    // The default value of script guid values; constant-initialised, so it is
    // valid before any static constructor runs.
    static const OGUID empty;

    // Generator state, exposed so its stepping can be checked.
    struct GeneratorState {
        uint64_t s1, s2;
        uint32_t s3;
    };
    static GeneratorState getGeneratorState();
    static void setGeneratorState(const GeneratorState &state);

private:
    void setHex(const char *digits);
    void render();

    uint32_t w[WORDS];
    char text[PREFIX + DIGITS + 1];
};

}  // namespace Orvanel
