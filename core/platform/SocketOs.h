#pragma once
// Linux side of sockets: BSD calls over IPv4. Interrupted calls are retried
// here; callers see only success, failure or would-block.
#include <cstddef>
#include <cstdint>

namespace Orvanel {

// IPv4 socket address; port and address in network byte order.
struct SocketAddress {
    uint16_t family = 0;
    uint16_t port = 0;
    uint32_t address = 0;
};

namespace SocketOs {

constexpr long WOULD_BLOCK = -2;

// Ignores SIGPIPE for the whole process (once): a write to a closed peer
// must fail, not end the program. TLS writes go through write(2) and
// cannot pass MSG_NOSIGNAL.
void ignoreBrokenPipe();

// New IPv4 socket: stream when datagram is false. -1 on failure.
int open(bool datagram);
// Shuts down both directions and closes.
void close(int fd);
// For the end of the program: shuts down both directions of every socket
// opened here and not closed, and of every one opened from now on, so that
// no thread stays blocked on one. Closes nothing; other descriptors
// (standard streams, files) are never touched.
void shutdownAll();
// The same for the sockets open now only: for a host that ends one script's
// run and goes on to run others in the same process.
void shutdownOpen();

// Any interface with the port, or the first IPv4 address of host.
SocketAddress anyAddress(int port);
bool resolve(const char *host, int port, SocketAddress *address);
// Dotted decimal, in a per-thread buffer.
const char *format(const SocketAddress &address);

bool setReuseAddress(int fd);
bool setBroadcast(int fd);
bool setNoDelay(int fd);
bool setBlocking(int fd, bool blocking);
bool setSendBuffer(int fd, int size);
bool setReceiveBuffer(int fd, int size);
bool setLinger(int fd, int seconds);
bool joinMulticast(int fd, const SocketAddress &group);

bool bind(int fd, const SocketAddress &address);
bool listen(int fd, int backlog);
// New connection's handle and peer; false when nothing was accepted.
bool accept(int fd, int *connection, SocketAddress *peer);
// 1 connected, 0 still in progress (non-blocking), -1 failed.
int connect(int fd, const SocketAddress &address);
// After an in-progress connect: waits up to timeoutMs for writability and
// answers whether the connection was made (no pending socket error).
bool waitConnected(int fd, int timeoutMs);

// Waits until readable (a hang-up or error counts) or writable; usec -1
// waits without limit.
bool waitReady(int fd, bool forWrite, int64_t usec);

// Bytes moved, 0 for an orderly close (receive), -1 on failure or
// WOULD_BLOCK.
long send(int fd, const void *data, size_t size);
long receive(int fd, void *data, size_t size);
long sendTo(int fd, const void *data, size_t size, const SocketAddress &to);
long receiveFrom(int fd, void *data, size_t size, SocketAddress *from);

}  // namespace SocketOs
}  // namespace Orvanel
