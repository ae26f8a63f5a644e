#pragma once
// Shared by the image file tests: a scratch directory per test, Debian's
// tools run by absolute path, whole-file bytes, PNM files for the tools to
// encode, and a pattern that fills an image's block.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/Image.h"
#include "image/ImageReadLimit.h"

using Bytes = std::vector<uint8_t>;

class ImageFileTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvanel-imagefile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        Orvanel::ImageReadLimit::setDecodedSize(Orvanel::ImageReadLimit::DEFAULT_DECODED_SIZE);
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }

    // Runs a shell command line; its standard output, and the exit status.
    static std::string run(const std::string &command, int *status = nullptr) {
        std::string output;
        FILE *pipe = popen(command.c_str(), "r");
        if (!pipe) return output;
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, count);
        int result = pclose(pipe);
        if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        return output;
    }
    // Runs a command that must succeed.
    static std::string runOk(const std::string &command) {
        int status = -1;
        std::string output = run(command, &status);
        EXPECT_EQ(status, 0) << command;
        return output;
    }

    static Bytes readBytes(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeBytes(const std::string &name, const Bytes &bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Binary PGM (1 channel) or PPM (3 channels) of 8-bit samples.
    static void writePnm(const std::string &name, int width, int height, int channels, const Bytes &samples) {
        std::string header = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                             std::to_string(height) + "\n255\n";
        Bytes bytes(header.begin(), header.end());
        bytes.insert(bytes.end(), samples.begin(), samples.end());
        writeBytes(name, bytes);
    }

    static void fillPattern(Image &image, uint32_t seed) {
        for (int64_t i = 0; i < image.getSize(); i++) {
            seed = seed * 1664525u + 1013904223u;
            image.data[i] = static_cast<uint8_t>(seed >> 24);
        }
    }
    // Level 0's elements as unsigned values (bytes, 16-bit or 32-bit words).
    static std::vector<uint32_t> elements(const Image &image) {
        int size = image.getPixelSize() / image.getNumChannels();
        std::vector<uint32_t> out;
        for (int64_t i = 0; i < image.getSize(0) / size; i++) {
            uint32_t v = 0;
            memcpy(&v, image.data + i * size, size_t(size));
            out.push_back(v);
        }
        return out;
    }
    static Bytes level0(const Image &image) {
        const uint8_t *data = image.getMipData(0);
        return Bytes(data, data + image.getSize(0));
    }

    std::string dir;
};

// Captures what a call prints on stderr.
#define CAPTURE_ERRORS(expression, result, errors) \
    do {                                             \
        testing::internal::CaptureStderr();          \
        result = (expression);                       \
        errors = testing::internal::GetCapturedStderr(); \
    } while (0)
