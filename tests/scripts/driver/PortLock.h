// The scripts of the sockets area listen and connect on fixed loopback ports.
// Two runs of such scripts at once (a script's own test beside the cache
// round trip, which runs every script in its process) would take each
// other's ports: a listener whose bind failed listens on a port the kernel
// picks and blocks in accept for ever. Every run of a sockets script holds
// this lock, an exclusive flock on one file in the temporary folder, so
// they take their ports in turn. The kernel lets go of the lock when its
// process ends, however it ends.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Orvanel {

class PortLock {
public:
    // Locks (waiting for another holder) only for a script of the sockets area.
    explicit PortLock(const std::string &scriptPath) {
        if (!usesFixedPorts(scriptPath))
            return;
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        const std::string file = (error ? std::filesystem::path("/tmp") : folder) / "orvanel-script-ports.lock";
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // Without the file the runs go on unlocked: a clash then shows as
        // the script's own failure, not as a test tool's.
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~PortLock() {
        if (fd >= 0)
            ::close(fd);
    }
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;

    static bool usesFixedPorts(const std::string &scriptPath) {
        return scriptPath.find("/sockets/") != std::string::npos || scriptPath.rfind("sockets/", 0) == 0;
    }

private:
    int fd = -1;
};

} // namespace Orvanel
