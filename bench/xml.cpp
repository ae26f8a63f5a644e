// Xml: text parsing, both printers and the binary form over one generated
// document of about 20 MB, in bytes of document text per second.
#include <benchmark/benchmark.h>

#include <string>

#include "core/Blob.h"
#include "documents/Xml.h"

using namespace Orvanel;

namespace {

// Records of nested elements with repeated names and values, some unique
// values and data, as exported scene and mesh files look.
const std::string &documentText() {
    static std::string text = [] {
        std::string out = "<?xml version=\"1.0\"?>\n<scene version=\"3\">\n";
        // A fixed seed gives the same document on every run, which keeps results comparable.
        uint32_t seed = 11;
        for (int record = 0; out.size() < (size_t(20) << 20); record++) {
            // Unsigned arithmetic wraps modulo 2^32. The first step turns 11 into 3548745448, so
            // record 0 gets layer 0, transform value 448 and material m8.
            seed = seed * 1103515245u + 12345u;
            out += "\t<node id=\"" + std::to_string(record) + "\" type=\"mesh\" layer=\"" + std::to_string(seed % 8) +
                   "\">\n\t\t<transform>1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(seed % 1000) +
                   " 0 0 1</transform>\n\t\t<material name=\"m" + std::to_string(seed % 32) +
                   "\" two_sided=\"false\"/>\n\t\t<comment><![CDATA[<generated & kept>]]></comment>\n"
                   "\t\t<text>a &lt; b &amp;&amp; c</text>\n\t</node>\n";
        }
        return out + "</scene>\n";
    }();
    return text;
}

// Parses the document on the first call and shares that one tree between the printing and saving
// benchmarks. It is never deleted, so the reference stays valid until the process ends.
Xml &parsedDocument() {
    static Xml *root = [] {
        Xml *xml = new Xml();
        xml->parse(documentText().c_str());
        return xml;
    }();
    return *root;
}

// Counts the size of the text for the binary benchmarks too, so all rates share one base whatever
// the stored form's size. Call it after the loop.
void setBytes(benchmark::State &state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(documentText().size()));
}

void BM_XmlParse(benchmark::State &state) {
    const char *text = documentText().c_str();
    for (auto _ : state) {
        // A fresh root each pass puts building and destroying the tree inside the measured time.
        Xml root;
        if (!root.parse(text)) state.SkipWithError("parse failed");
    }
    setBytes(state);
}

void BM_XmlPrintFormatted(benchmark::State &state) {
    Xml &root = parsedDocument();
    // Using the size of the result keeps the compiler from dropping the printing as unused work.
    for (auto _ : state) benchmark::DoNotOptimize(root.getFormattedSubTree().size());
    setBytes(state);
}

void BM_XmlPrintCompact(benchmark::State &state) {
    Xml &root = parsedDocument();
    for (auto _ : state) benchmark::DoNotOptimize(root.getSubTree().size());
    setBytes(state);
}

void BM_XmlBinarySave(benchmark::State &state) {
    Xml &root = parsedDocument();
    for (auto _ : state) {
        // The Blob starts empty each pass, so the time includes growing its buffer and copying
        // what was already written.
        Blob blob;
        root.saveToStream(&blob, 1, nullptr);
        benchmark::DoNotOptimize(blob.getSize());
    }
    setBytes(state);
}

void BM_XmlBinaryLoad(benchmark::State &state) {
    Blob stored;
    parsedDocument().saveToStream(&stored, 1, nullptr);
    for (auto _ : state) {
        // Saving leaves the position behind the last byte written, so each load has to start by
        // rewinding.
        stored.seekSet(0);
        Xml root;
        if (!root.loadFromStream(&stored, stored.getSize(), 1)) state.SkipWithError("load failed");
    }
    setBytes(state);
}

}  // namespace

BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlPrintFormatted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlPrintCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlBinarySave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlBinaryLoad)->Unit(benchmark::kMillisecond);
