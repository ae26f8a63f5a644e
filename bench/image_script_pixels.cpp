// set2D and get2D pairs on a 64 x 64 RGBA8 image, 1000 pairs a pass: from a
// script, and from C++ through the Image record's adapters as the machine
// calls them (arguments written into the stack slots, the entry run, the
// result dropped). Neither path allocates per call.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/ScriptFile.h"
#include "image/Image.h"
#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

using namespace Orvanel;

namespace {

constexpr int PAIRS = 1000;

void scriptPairs(benchmark::State &state) {
    OrvanelBench::ScriptFile file(
        "Image img = new Image();\n"
        "int setup() { return img.create2D(64, 64, IMAGE_FORMAT_RGBA8); }\n"
        "float cycle() {\n"
        "    float sum = 0.0f;\n"
        "    for (int i = 0; i < 1000; i++) {\n"
        "        img.set2D(i & 63, i >> 6, 0.5f, 0.25f, 1.0f, 1.0f);\n"
        "        vec4 pixel = img.get2D(i & 63, i >> 6);\n"
        "        sum += pixel.y;\n"
        "    }\n"
        "    return sum;\n"
        "}\n");
    Interpreter interpreter;
    if (file.path.empty() || !interpreter.load(file.path.c_str())) {
        state.SkipWithError("the script did not load");
        return;
    }
    Variable result;
    interpreter.runFunctionByName(result, "setup");
    for (auto _ : state) interpreter.runFunctionByName(result, "cycle");
    state.SetItemsProcessed(state.iterations() * PAIRS);
}
BENCHMARK(scriptPairs);

void adapterPairs(benchmark::State &state) {
    Interpreter interpreter;
    ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass("Image"));
    const int set = record->get_function("set2D", 6);
    const int get = record->get_function("get2D", 2);
    Image image;
    image.create2D(64, 64, Image::IMAGE_FORMAT_RGBA8);
    std::unique_ptr<VariableStack> stack(new VariableStack);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < PAIRS; i++) {
            // Last argument first: argument 1 ends on top.
            stack->push().setFloat(1.0f);
            stack->push().setFloat(1.0f);
            stack->push().setFloat(0.25f);
            stack->push().setFloat(0.5f);
            stack->push().setInt(i >> 6);
            stack->push().setInt(i & 63);
            record->run_function(&image, set, &interpreter, *stack);
            stack->drop();
            stack->push().setInt(i >> 6);
            stack->push().setInt(i & 63);
            record->run_function(&image, get, &interpreter, *stack);
            sum += stack->top().payload.v4.y;
            stack->drop();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
}
BENCHMARK(adapterPairs);

}  // namespace
