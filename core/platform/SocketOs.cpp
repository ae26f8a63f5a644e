#include "core/platform/SocketOs.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/InterpreterLock.h"
#include "core/Set.h"

namespace Orvanel {
namespace SocketOs {

namespace {

sockaddr_in toSystem(const SocketAddress &address) {
    sockaddr_in result;
    memset(&result, 0, sizeof(result));
    result.sin_family = AF_INET;
    result.sin_port = address.port;
    result.sin_addr.s_addr = address.address;
    return result;
}

SocketAddress fromSystem(const sockaddr_in &address) {
    SocketAddress result;
    result.family = address.sin_family;
    result.port = address.sin_port;
    result.address = address.sin_addr.s_addr;
    return result;
}

bool setInt(int fd, int level, int option, int value) {
    return setsockopt(fd, level, option, &value, sizeof(value)) == 0;
}

long transferResult(long result) {
    if (result >= 0) return result;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? WOULD_BLOCK : -1;
}

// The descriptors of the sockets opened here and not closed yet. Built in
// static storage and never destroyed: sockets closed during static
// destruction still find it. Closing takes the lock too, so a shutdown
// never reaches a number that was closed and handed to a file meanwhile.
struct OpenSockets {
    std::mutex lock;
    Set<int> descriptors;
    bool ending = false;
};

OpenSockets &openSockets() {
    alignas(OpenSockets) static unsigned char storage[sizeof(OpenSockets)];
    static OpenSockets *sockets = new (storage) OpenSockets();
    return *sockets;
}

// A socket made after the shutdown of all of them (a job that goes on, an
// accept that returned just before) is shut down at once, so it cannot
// block either. A descriptor that cannot be recorded is closed again.
int remember(int fd) {
    if (fd < 0) return fd;
    OpenSockets &sockets = openSockets();
    std::lock_guard<std::mutex> guard(sockets.lock);
    try {
        sockets.descriptors.append(fd);
    } catch (const char *) {
        ::close(fd);
        return -1;
    }
    if (sockets.ending) shutdown(fd, SHUT_RDWR);
    return fd;
}

}  // namespace

void ignoreBrokenPipe() {
    static std::once_flag once;
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

int open(bool datagram) {
    return remember(socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, datagram ? IPPROTO_UDP : IPPROTO_TCP));
}

void close(int fd) {
    OpenSockets &sockets = openSockets();
    std::lock_guard<std::mutex> guard(sockets.lock);
    sockets.descriptors.remove(fd);
    shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Shutting a socket down wakes every call blocked on it (accept, connect,
// a read, a wait for readiness) with its usual failure; the descriptor
// stays open for its owner to close.
void shutdownAll() {
    OpenSockets &sockets = openSockets();
    std::lock_guard<std::mutex> guard(sockets.lock);
    sockets.ending = true;
    for (const auto &node : sockets.descriptors) shutdown(node.key, SHUT_RDWR);
}

void shutdownOpen() {
    OpenSockets &sockets = openSockets();
    std::lock_guard<std::mutex> guard(sockets.lock);
    for (const auto &node : sockets.descriptors) shutdown(node.key, SHUT_RDWR);
}

SocketAddress anyAddress(int port) {
    SocketAddress result;
    result.family = AF_INET;
    result.port = htons((uint16_t)port);
    result.address = htonl(INADDR_ANY);
    return result;
}

bool resolve(const char *host, int port, SocketAddress *address) {
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    addrinfo *list = nullptr;
    if (host == nullptr || getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
    sockaddr_in found;
    memcpy(&found, list->ai_addr, sizeof(found));
    freeaddrinfo(list);
    found.sin_port = htons((uint16_t)port);
    *address = fromSystem(found);
    return true;
}

const char *format(const SocketAddress &address) {
    static thread_local char buffer[INET_ADDRSTRLEN];
    in_addr value;
    value.s_addr = address.address;
    if (inet_ntop(AF_INET, &value, buffer, sizeof(buffer)) == nullptr) buffer[0] = 0;
    return buffer;
}

bool setReuseAddress(int fd) { return setInt(fd, SOL_SOCKET, SO_REUSEADDR, 1); }
bool setBroadcast(int fd) { return setInt(fd, SOL_SOCKET, SO_BROADCAST, 1); }
bool setNoDelay(int fd) { return setInt(fd, IPPROTO_TCP, TCP_NODELAY, 1); }
bool setSendBuffer(int fd, int size) { return setInt(fd, SOL_SOCKET, SO_SNDBUF, size); }
bool setReceiveBuffer(int fd, int size) { return setInt(fd, SOL_SOCKET, SO_RCVBUF, size); }

bool setBlocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

bool setLinger(int fd, int seconds) {
    linger value;
    value.l_onoff = 1;
    value.l_linger = seconds;
    return setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof(value)) == 0;
}

bool joinMulticast(int fd, const SocketAddress &group) {
    ip_mreq request;
    memset(&request, 0, sizeof(request));
    request.imr_multiaddr.s_addr = group.address;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) == 0;
}

bool bind(int fd, const SocketAddress &address) {
    sockaddr_in value = toSystem(address);
    return ::bind(fd, (const sockaddr *)&value, sizeof(value)) == 0;
}

bool listen(int fd, int backlog) { return ::listen(fd, backlog) == 0; }

// Every call that can wait lets script code on other threads run meanwhile.
bool accept(int fd, int *connection, SocketAddress *peer) {
    InterpreterLock::Released released;
    sockaddr_in value;
    int result;
    do {
        socklen_t length = sizeof(value);
        memset(&value, 0, sizeof(value));
        result = ::accept(fd, (sockaddr *)&value, &length);
    } while (result < 0 && errno == EINTR);
    if (remember(result) < 0) return false;
    *connection = result;
    *peer = fromSystem(value);
    return true;
}

int connect(int fd, const SocketAddress &address) {
    InterpreterLock::Released released;
    sockaddr_in value = toSystem(address);
    if (::connect(fd, (const sockaddr *)&value, sizeof(value)) == 0) return 1;
    if (errno == EINPROGRESS) return 0;
    // An interrupted connect goes on in the background: wait for its end.
    if (errno == EINTR) return waitConnected(fd, -1) ? 1 : -1;
    return -1;
}

// A failed connect shows as writable with the error pending, so the pending
// error decides.
bool waitConnected(int fd, int timeoutMs) {
    if (!waitReady(fd, true, timeoutMs < 0 ? -1 : (int64_t)timeoutMs * 1000)) return false;
    int pending = 0;
    socklen_t length = sizeof(pending);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return false;
    return pending == 0;
}

// ppoll takes the full span (select refuses a microsecond part of a second
// or more, and poll has no descriptor-number limit). An interrupted wait
// resumes with the time that is left.
bool waitReady(int fd, bool forWrite, int64_t usec) {
    InterpreterLock::Released released;
    pollfd entry;
    entry.fd = fd;
    entry.events = forWrite ? POLLOUT : POLLIN;
    entry.revents = 0;
    timespec deadline;
    if (usec >= 0) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        int64_t end = (int64_t)deadline.tv_sec * 1000000000 + deadline.tv_nsec + usec * 1000;
        deadline.tv_sec = (time_t)(end / 1000000000);
        deadline.tv_nsec = (long)(end % 1000000000);
    }
    for (;;) {
        timespec left;
        timespec *limit = nullptr;
        if (usec >= 0) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            int64_t rest = ((int64_t)deadline.tv_sec - now.tv_sec) * 1000000000 + (deadline.tv_nsec - now.tv_nsec);
            if (rest < 0) rest = 0;
            left.tv_sec = (time_t)(rest / 1000000000);
            left.tv_nsec = (long)(rest % 1000000000);
            limit = &left;
        }
        int result = ppoll(&entry, 1, limit, nullptr);
        if (result > 0) {
            short ready = forWrite ? (POLLOUT | POLLERR | POLLHUP) : (POLLIN | POLLERR | POLLHUP);
            return (entry.revents & ready) != 0;
        }
        if (result == 0 || errno != EINTR) return false;
    }
}

long send(int fd, const void *data, size_t size) {
    InterpreterLock::Released released;
    long result;
    do {
        result = ::send(fd, data, size, MSG_NOSIGNAL);
    } while (result < 0 && errno == EINTR);
    return transferResult(result);
}

long receive(int fd, void *data, size_t size) {
    InterpreterLock::Released released;
    long result;
    do {
        result = ::recv(fd, data, size, 0);
    } while (result < 0 && errno == EINTR);
    return transferResult(result);
}

long sendTo(int fd, const void *data, size_t size, const SocketAddress &to) {
    InterpreterLock::Released released;
    sockaddr_in value = toSystem(to);
    long result;
    do {
        result = ::sendto(fd, data, size, MSG_NOSIGNAL, (const sockaddr *)&value, sizeof(value));
    } while (result < 0 && errno == EINTR);
    return transferResult(result);
}

long receiveFrom(int fd, void *data, size_t size, SocketAddress *from) {
    InterpreterLock::Released released;
    sockaddr_in value;
    long result;
    do {
        socklen_t length = sizeof(value);
        memset(&value, 0, sizeof(value));
        result = ::recvfrom(fd, data, size, 0, (sockaddr *)&value, &length);
    } while (result < 0 && errno == EINTR);
    if (result >= 0) *from = fromSystem(value);
    return transferResult(result);
}

}  // namespace SocketOs
}  // namespace Orvanel
