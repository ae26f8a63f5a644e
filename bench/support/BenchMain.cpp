// The one entry of every benchmark program: the allocator is set up before
// any benchmark allocates, as the interpreter's own entry does.
#include <benchmark/benchmark.h>

#include "core/Memory.h"

int main(int argc, char **argv) {
    Orvanel::Memory::init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
