// Plain-format readers: loads of 4096 x 4096 images from a binary PPM, a
// run-length SGI, a run-length Radiance HDR and an 8-bit PSD file, each
// reported in decoded bytes per second (the aim: 200 MB/s or more), and one
// IES light profile (the aim: 20 ms or less).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/File.h"
#include "image/Image.h"
#include "image/files/ImageLoaderHDR.h"
#include "image/files/ImageLoaderIES.h"
#include "image/files/ImageLoaderPPM.h"
#include "image/files/ImageLoaderPSD.h"
#include "image/files/ImageLoaderSGI.h"

namespace {

// The PPM, SGI and HDR headers below spell this size out as literals (4096, or the bytes 0x10
// 0x00), so a new value has to be changed there as well.
constexpr int SIDE = 4096;

// Owns a path unique to this process and extension, and deletes the file at the end of the
// benchmark. Two live objects with the same extension would share one file.
struct Scratch {
    std::string name;
    explicit Scratch(const char *extension)
        : name("/tmp/orvanel-bench-" + std::to_string(getpid()) + "." + extension) {}
    ~Scratch() { unlink(name.c_str()); }
};

void writeFile(const std::string &name, const std::vector<uint8_t> &bytes) {
    // Binary mode with truncation, so the file holds exactly the given bytes.
    FILE *out = fopen(name.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
}

// Smooth content with short runs, as photographs and renders have.
uint8_t sample(int x, int y, int c) {
    // Integer division repeats a value for three neighbouring x, the shortest run encodeRow packs:
    // x = 0 to 8 at y = 0, c = 0 gives 0 0 0 1 1 1 2 2 2. Different c shift the ramp by 40, and
    // sums above 255 wrap.
    return uint8_t((x / 3 + y / 5 + c * 40) & 0xff);
}

// Writes the highest byte first, the order SGI tables use: 131584 becomes 00 02 02 00.
void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Runs where samples repeat, literal packets of up to `most` elsewhere;
// `literal` and `run` give the control byte of each packet kind.
template <typename Literal, typename Run>
void encodeRow(std::vector<uint8_t> &out, const std::vector<uint8_t> &row, int most, Literal literal, Run run) {
    size_t i = 0;
    while (i < row.size()) {
        size_t same = 1;
        while (i + same < row.size() && row[i + same] == row[i] && same < size_t(most)) same++;
        // Shorter repeats go into a literal packet, which takes up to `most` samples without
        // looking for runs inside it. Either branch advances i by at least one, so the loop ends.
        // A 4096-sample row from sample() becomes 1365 runs of three plus one literal of one
        // sample, 2732 bytes.
        if (same >= 3) {
            out.push_back(run(int(same)));
            out.push_back(row[i]);
            i += same;
            continue;
        }
        size_t count = std::min(row.size() - i, size_t(most));
        out.push_back(literal(int(count)));
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + count));
        i += count;
    }
}

// perLoad is the decoded size, not the size of the file, so compressed and raw formats can be
// compared by rate.
void setBytes(benchmark::State &state, int64_t perLoad) {
    state.SetBytesProcessed(int64_t(state.iterations()) * perLoad);
}

void BM_PpmBinaryLoad(benchmark::State &state) {
    Scratch file("ppm");
    std::string header = "P6\n4096 4096\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // Rows from the top, pixels left to right, the three samples of a pixel together, as binary
    // PPM stores them.
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++)
            for (int c = 0; c < 3; c++) bytes.push_back(sample(x, y, c));
    writeFile(file.name, bytes);
    Image image;
    for (auto _ : state) {
        Orvanel::File stream;
        stream.setByteOrder(Orvanel::Stream::STREAM_MSB);
        benchmark::DoNotOptimize(ImageLoaderPPM::load(stream, image, file.name.c_str()));
    }
    setBytes(state, int64_t(SIDE) * SIDE * 3);
}

void BM_SgiRunLengthLoad(benchmark::State &state) {
    Scratch file("rgba");
    // Big-endian SGI header: magic number, run-length storage, one byte per sample, three
    // dimensions, then 4096 by 4096 by 4 channels. The resize pads it with zeros to the fixed 512
    // bytes.
    std::vector<uint8_t> bytes = {0x01, 0xda, 1, 1, 0, 3, 0x10, 0x00, 0x10, 0x00, 0, 4};
    bytes.resize(512);
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets, lengths;
    // Two tables of 32-bit entries, one per row and channel, sit between header and data, so the
    // first row starts at 512 + 4096 * 4 * 8 = 131584. Rows are collected in data first because
    // their offsets and lengths must be written ahead of them.
    size_t start = 512 + size_t(SIDE) * 4 * 8;
    std::vector<uint8_t> row(SIDE);
    for (int z = 0; z < 4; z++) {
        for (int y = 0; y < SIDE; y++) {
            for (int x = 0; x < SIDE; x++) row[size_t(x)] = sample(x, y, z);
            size_t before = data.size();
            // In SGI the high bit marks a literal packet; HDR below uses it for runs, hence the
            // swapped lambdas. The limit of 127 keeps 128 + n within a byte.
            encodeRow(data, row, 127, [](int n) { return uint8_t(128 + n); }, [](int n) { return uint8_t(n); });
            // A zero control byte ends the row and is counted in its length: 2733 bytes, so the
            // second row begins at 134317.
            data.push_back(0);
            offsets.push_back(uint32_t(start + before));
            lengths.push_back(uint32_t(data.size() - before));
        }
    }
    for (uint32_t v : offsets) put32(bytes, v);
    for (uint32_t v : lengths) put32(bytes, v);
    bytes.insert(bytes.end(), data.begin(), data.end());
    writeFile(file.name, bytes);
    Image image;
    for (auto _ : state) benchmark::DoNotOptimize(ImageLoaderSGI::load(image, file.name.c_str()));
    setBytes(state, int64_t(SIDE) * SIDE * 4);
}

void BM_HdrRunLengthLoad(benchmark::State &state) {
    Scratch file("hdr");
    std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4096 +X 4096\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    std::vector<uint8_t> component(SIDE);
    for (int y = 0; y < SIDE; y++) {
        // Marks a run-length scanline: two bytes of 2, then the width as 16 and 0, high byte
        // first.
        bytes.insert(bytes.end(), {2, 2, SIDE >> 8, SIDE & 0xff});
        for (int c = 0; c < 4; c++) {
            // The four components are stored one after another for each scanline. The fourth is
            // the shared exponent; a constant 128 keeps colours between 0 and 1 and packs into 33
            // runs.
            for (int x = 0; x < SIDE; x++) component[size_t(x)] = c == 3 ? 128 : sample(x, y, c);
            encodeRow(bytes, component, 127, [](int n) { return uint8_t(n); }, [](int n) { return uint8_t(128 + n); });
        }
    }
    writeFile(file.name, bytes);
    Image image;
    for (auto _ : state) {
        Orvanel::File stream;
        benchmark::DoNotOptimize(ImageLoaderHDR::load(stream, image, file.name.c_str()));
    }
    // Twelve bytes a pixel, the size of three 32-bit floats.
    setBytes(state, int64_t(SIDE) * SIDE * 12);
}

void BM_PsdLoad(benchmark::State &state) {
    Scratch file("psd");
    Image source;
    source.create2D(SIDE, SIDE, Image::IMAGE_FORMAT_RGBA8);
    // Turns the byte index back into coordinates: i = 16389 is pixel 4097, so x = 1, y = 1,
    // channel 1.
    for (int64_t i = 0; i < source.getSize(); i++) source.data[i] = sample(int(i / 4 % SIDE), int(i / 4 / SIDE), int(i % 4));
    Orvanel::File out;
    ImageLoaderPSD::save(out, source, file.name.c_str());
    Image image;
    for (auto _ : state) {
        Orvanel::File stream;
        benchmark::DoNotOptimize(ImageLoaderPSD::load(stream, image, file.name.c_str()));
    }
    setBytes(state, int64_t(SIDE) * SIDE * 4);
}

void BM_IesProfile(benchmark::State &state) {
    Scratch file("ies");
    // The counts 37 and 73 must match the loops below: vertical angles 0 to 180 and horizontal
    // angles 0 to 360 in steps of 5, then 37 * 73 = 2701 intensities.
    std::string text = "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 37 73 1 1 0 0 0 1 1 100\n";
    for (int v = 0; v < 37; v++) text += std::to_string(v * 5) + " ";
    text += "\n";
    for (int h = 0; h < 73; h++) text += std::to_string(h * 5) + " ";
    text += "\n";
    for (int i = 0; i < 37 * 73; i++) text += std::to_string((i * 37) % 1000) + " ";
    writeFile(file.name, std::vector<uint8_t>(text.begin(), text.end()));
    Image image;
    for (auto _ : state) benchmark::DoNotOptimize(ImageLoaderIES::load(image, file.name.c_str()));
}

}  // namespace

BENCHMARK(BM_PpmBinaryLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SgiRunLengthLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdrRunLengthLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsdLoad)->Unit(benchmark::kMillisecond);
// Reports time alone, as it sets no byte count.
BENCHMARK(BM_IesProfile)->Unit(benchmark::kMillisecond);
