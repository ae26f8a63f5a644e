// Compiles the benchmarks' precompiled header once; every benchmark program reuses it.
