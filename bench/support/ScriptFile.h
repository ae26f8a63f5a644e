// A script text in a temporary file of its own for a benchmark, removed
// again with the object. path is empty when the file could not be written.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace OrvanelBench {

class ScriptFile {
public:
    explicit ScriptFile(const std::string &text) {
        char name[] = "/tmp/orvanel-bench-XXXXXX.ovs";
        const int fd = mkstemps(name, 4);
        if (fd < 0) return;
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (written)
            path = name;
        else
            std::remove(name);
    }
    ~ScriptFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
    ScriptFile(const ScriptFile &) = delete;
    ScriptFile &operator=(const ScriptFile &) = delete;

    std::string path;
};

}  // namespace OrvanelBench
