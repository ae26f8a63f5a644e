#include "core/OGUID.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <random>

#include "core/Sha1.h"
#include "core/SpinLock.h"

namespace Orvanel {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// A value from a fresh random device, after one discarded draw. Without an
// entropy source the device throws during start-up, where nothing could catch
// it: the clock's nanoseconds, which still differ between runs, stand in.
uint32_t drawSeed() {
    try {
        std::random_device device;
        device();
        return uint32_t(device());
    } catch (...) {
        return uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
}

// The value of a hex digit in either case, -1 for any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint64_t seedTime() { return uint64_t(int64_t(time(nullptr))); }

uint64_t seedS1() { return uint64_t(drawSeed()); }

uint32_t seedS3() {
    uint32_t a = drawSeed();
    uint64_t t = seedTime();
    uint32_t x = (a >> 12) + 0x9E3779B9u + ((a ^ 0xFFFFCA6Bu) << 16) + (a ^ 0xC2B2AE35u);
    return ((x ^ uint32_t(t % 0xFFFFFFFFu)) ^ 0x85EBCA6Bu) * 1664525u + 1013904223u;
}

uint64_t seedS2() {
    uint64_t a = drawSeed();
    uint64_t t = seedTime();
    uint64_t y = ((a ^ 0x599BF4325C37ull) << 16) + (a ^ 0xFF51AFD7ED558CCDull) + 0x9DDFEA08EB382D69ull + (a >> 12);
    return ((y ^ t) ^ 0xC4CEB9FE1A85EC53ull) * 1664525u + 1013904223u;
}

uint64_t s1 = seedS1();
uint64_t s2 = seedS2();
uint32_t s3 = seedS3();
SpinLock generatorLock;

}  // namespace

constinit const OGUID OGUID::empty;

void OGUID::clear() {
    memset(w, 0, sizeof(w));
    text[PREFIX] = 0;
}

// Two 64-bit linear congruential steps give four words; a 32-bit step, repeated
// until bits 4-19 are not all zero, gives w4 and decides which half goes where.
void OGUID::generate() {
    uint64_t a, b;
    uint32_t c;
    generatorLock.lock();
    s1 = s1 * 0x5851F42D4C957F2Dull + 0x14057B7EF767814Full;
    s2 = s2 * 0x5851F42D4C957F2Dull + 0x1205DB5EF767894Full;
    do {
        s3 = s3 * 1664525u + 1013904223u;
    } while ((s3 & 0xFFFF0u) == 0);
    a = s1;
    b = s2;
    c = s3;
    generatorLock.unlock();
    uint64_t low = (c & 1) ? b : a, high = (c & 1) ? a : b;
    w[0] = uint32_t(low);
    w[1] = uint32_t(low >> 32);
    w[2] = uint32_t(high);
    w[3] = uint32_t(high >> 32);
    w[4] = c;
    render();
}

void OGUID::generate(const char *source) {
    SHA1 sha;
    if (source) sha.append(source, strlen(source));
    sha.finish(w, true);
    render();
}

void OGUID::setString(const char *source) {
    if (source && strnlen(source, DIGITS + 1) == DIGITS)
        setHex(source);
    else
        clear();
}

void OGUID::setFileSystemString(const char *source) {
    if (source && strnlen(source, PREFIX + DIGITS + 1) == PREFIX + DIGITS && memcmp(source, "guid://", PREFIX) == 0)
        setHex(source + PREFIX);
    else
        clear();
}

// Eight characters per word; non-hex characters are skipped silently. The
// words are not cleared: eight digits shift every earlier bit out.
void OGUID::setHex(const char *digits) {
    for (int i = 0; i < WORDS; i++) {
        for (int j = 0; j < 8; j++) {
            int v = hexValue(digits[i * 8 + j]);
            if (v >= 0) w[i] = w[i] << 4 | uint32_t(v);
        }
    }
    render();
}

void OGUID::render() {
    char *out = text + PREFIX;
    for (int i = 0; i < WORDS; i++)
        for (int shift = 28; shift >= 0; shift -= 4) *out++ = hexDigits[(w[i] >> shift) & 15];
    *out = 0;
}

OGUID::GeneratorState OGUID::getGeneratorState() {
    SpinLockGuard guard(&generatorLock);
    return {s1, s2, s3};
}

void OGUID::setGeneratorState(const GeneratorState &state) {
    SpinLockGuard guard(&generatorLock);
    s1 = state.s1;
    s2 = state.s2;
    s3 = state.s3;
}

}  // namespace Orvanel
