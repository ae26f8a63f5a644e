// The resident size of this process, from /proc/self/statm, for the
// benchmarks that watch memory over many rounds of work. 0 when it cannot be
// read.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace OrvanelBench {

inline double residentMegabytes() {
    FILE *file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    long long size = 0, resident = 0;
    const bool read = std::fscanf(file, "%lld %lld", &size, &resident) == 2;
    std::fclose(file);
    return read ? static_cast<double>(resident) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

}  // namespace OrvanelBench
