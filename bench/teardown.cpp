// The end of a program with many live objects: a script leaves `count`
// objects of several classes alive (native objects made with new and never
// deleted, document roots with an attached child that their root frees,
// bound volumes the record manages, script objects with an array member and
// a pending destructor, arrays), then the Interpreter is destroyed, or
// cleared by loading another script. The work grows with the objects, so
// ten times the objects should take about ten times as long: each run
// reports the processor seconds for 1e5 and for 1e6 objects and their
// ratio.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "bench/support/ScriptFile.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

using namespace Orvanel;

namespace {

// Nine objects per step, one of each kind (the ninth a map entry).
const char *const SCRIPT = R"(
int dropped = 0;
class Holder {
    int values[0];
    Holder(int i) { values.append(i); }
    ~Holder() { dropped++; }
};
int kept[0];
int table[] = ("first": 0);
void fill(int count) {
    for (int i = 0; i < count; i += 9) {
        kept.append(new Palette());
        kept.append(new OGUID());
        kept.append(new Blob());
        Json json = new Json();
        json.addChild(new Json("child"));
        kept.append(json);
        Xml xml = new Xml("root");
        xml.addChild(new Xml("child"));
        kept.append(xml);
        kept.append(new VeskNode());
        kept.append(new BoundBox());
        kept.append(new Holder(i));
        table["key" + i] = i;
    }
}
)";

enum class Ending { DESTROY, LOAD };

// Processor seconds of this process: on a shared machine the wall clock
// also counts the time others had the processor.
double processSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor seconds the ending takes with `count` objects alive; negative
// when the script failed.
double endingSeconds(const OrvanelBench::ScriptFile &script, const OrvanelBench::ScriptFile &empty, int count,
                     Ending ending) {
    auto interpreter = std::make_unique<Interpreter>();
    if (!interpreter->load(script.path.c_str())) return -1;
    Variable argument, result;
    argument.setInt(count);
    interpreter->runFunctionByName(result, "fill", 1, &argument);
    const double start = processSeconds();
    if (ending == Ending::DESTROY)
        interpreter.reset();
    else if (!interpreter->load(empty.path.c_str()))
        return -1;
    return processSeconds() - start;
}

void endingRatio(benchmark::State &state, Ending ending) {
    OrvanelBench::ScriptFile script(SCRIPT);
    OrvanelBench::ScriptFile empty("int main() { return 0; }\n");
    double small = 0, large = 0;
    for (auto _ : state) {
        small = endingSeconds(script, empty, 100000, ending);
        large = endingSeconds(script, empty, 1000000, ending);
        if (small < 0 || large < 0) return state.SkipWithError("the script failed");
        state.SetIterationTime(small + large);
    }
    state.counters["seconds_1e5"] = small;
    state.counters["seconds_1e6"] = large;
    state.counters["ratio"] = small > 0 ? large / small : 0;
}

void destroyWithLiveObjects(benchmark::State &state) { endingRatio(state, Ending::DESTROY); }
void loadWithLiveObjects(benchmark::State &state) { endingRatio(state, Ending::LOAD); }

}  // namespace

BENCHMARK(destroyWithLiveObjects)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(loadWithLiveObjects)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
