/*
 * Carries stream and datagram traffic over one operating system handle, with handle == -1 meaning
 * closed. Opening creates the handle and fills address, which bind, connect and datagram writes
 * then use; accept and datagram reads replace an address with the peer's. Transfers share one
 * pattern: check the arguments, move bytes, then convert the byte count to whole elements and set
 * error on a shortfall. The nonblocking flag decides whether a would-block answer is waited out or
 * ends the transfer.
 */
#include "core/Socket.h"

#include "core/Log.h"

namespace Orvanel {

Socket::Socket(int type) : type(type) { SocketOs::ignoreBrokenPipe(); }

// A failed open does not surface from the constructor; the caller has to test isOpened afterwards.
Socket::Socket(int type, int port) : Socket(type) { open(port); }

Socket::Socket(int type, const char *host, int port) : Socket(type) { open(host, port); }

// Calls this class's close: a derived part is already gone here.
Socket::~Socket() { Socket::close(); }

// The overflow check keeps a wrapped product from passing as a small valid byte count.
bool Socket::elementBytes(size_t size, size_t nmemb, size_t *bytes) {
    return !__builtin_mul_overflow(size, nmemb, bytes);
}

bool Socket::openHandle(int newPort) {
    // The old socket goes before the new arguments are checked, so a rejected port still leaves
    // the object closed.
    if (isOpened()) close();
    // Like read and write, an unknown type is reported on the standard output.
    if (type != SOCKET_SOCKET_TYPE_STREAM && type != SOCKET_SOCKET_TYPE_DGRAM) {
        Log::message("Socket::open(): unknown socket type\n");
        return false;
    }
    // A port outside 16 bits would silently name another one.
    if (newPort < 0 || newPort > 65535) {
        Log::error("Socket::open(): bad port %d\n", newPort);
        return false;
    }
    int fd = SocketOs::open(type == SOCKET_SOCKET_TYPE_DGRAM);
    if (fd == -1) return false;
    handle = fd;
    port = newPort;
    address = SocketOs::anyAddress(newPort);
    return true;
}

bool Socket::open(int newPort) { return openHandle(newPort); }

bool Socket::open(const char *host, int newPort) {
    if (!openHandle(newPort)) return false;
    if (!SocketOs::resolve(host, newPort, &address)) {
        // The handle already exists when the host fails to resolve, so it is released here and the
        // object returns to its closed state.
        close();
        return false;
    }
    return true;
}

void Socket::close() {
    // A closed object is left untouched, including an error flag set by an earlier read or write
    // on it.
    if (!isOpened()) return;
    SocketOs::close(handle);
    handle = -1;
    port = -1;
    // The flag describes the handle, so it must not carry over to the next one, which starts out
    // blocking.
    nonblocking = 0;
    address = SocketAddress();
    error = 0;
}

bool Socket::bind() {
    if (!isOpened()) {
        Log::error("Socket::bind(): socket is not opened\n");
        return false;
    }
    SocketOs::setReuseAddress(handle);
    // Binds to what open stored: any interface after open(port), the host's address after
    // open(host, port).
    return SocketOs::bind(handle, address);
}

bool Socket::listen(int backlog) {
    if (!isOpened()) {
        Log::error("Socket::listen(): socket is not opened\n");
        return false;
    }
    if (type != SOCKET_SOCKET_TYPE_STREAM) {
        Log::error("Socket::listen(): bad socket type\n");
        return false;
    }
    return SocketOs::listen(handle, backlog);
}

// The accepted connection goes to other, which keeps its own type; closing
// it first through the virtual close also drops a TLS state.
bool Socket::accept(Socket *other) {
    // This test must precede other->close(), which would otherwise close the listening socket
    // itself.
    if (other == this) {
        Log::error("Socket::accept(): bad socket\n");
        return false;
    }
    if (!isOpened()) {
        Log::error("Socket::accept(): socket is not opened\n");
        return false;
    }
    if (type != SOCKET_SOCKET_TYPE_STREAM) {
        Log::error("Socket::accept(): bad socket type\n");
        return false;
    }
    if (other == nullptr) return false;
    other->close();
    int connection = -1;
    SocketAddress peer;
    if (!SocketOs::accept(handle, &connection, &peer)) return false;
    other->handle = connection;
    other->address = peer;
    // This is the listening socket's port, while address holds the peer, so getHost and getPort on
    // the accepted socket describe different ends.
    other->port = port;
    SocketOs::setLinger(connection, 3);
    return true;
}

// A non-blocking connect waits up to 10 s for the connection.
bool Socket::connect() {
    if (!isOpened()) {
        Log::error("Socket::connect(): socket is not opened\n");
        return false;
    }
    if (type != SOCKET_SOCKET_TYPE_STREAM) {
        Log::error("Socket::connect(): bad socket type\n");
        return false;
    }
    int result = SocketOs::connect(handle, address);
    if (result == 1) return true;
    // A result of 0 is worth waiting for only in non-blocking mode; on a blocking socket it counts
    // as failure.
    if (result == 0 && nonblocking) return SocketOs::waitConnected(handle, 10000);
    return false;
}

bool Socket::multicast() {
    if (!isOpened()) {
        Log::error("Socket::multicast(): socket is not opened\n");
        return false;
    }
    if (type != SOCKET_SOCKET_TYPE_DGRAM) {
        Log::error("Socket::multicast(): bad socket type\n");
        return false;
    }
    if (!SocketOs::setReuseAddress(handle)) {
        Log::error("Can't reuse address\n");
        return false;
    }
    // Binding takes any interface with the port given to open, because address holds the group to
    // join rather than a local address. A failure here or in the join leaves the socket open.
    if (!SocketOs::bind(handle, SocketOs::anyAddress(port))) {
        Log::error("Can't bind to INADDR_ANY\n");
        return false;
    }
    if (!SocketOs::joinMulticast(handle, address)) {
        Log::error("Can't enable multicast\n");
        return false;
    }
    return true;
}

bool Socket::broadcast() {
    if (!isOpened()) {
        Log::error("Socket::broadcast(): socket is not opened\n");
        return false;
    }
    if (type != SOCKET_SOCKET_TYPE_DGRAM) {
        Log::error("Socket::broadcast(): bad socket type\n");
        return false;
    }
    return SocketOs::setBroadcast(handle);
}

bool Socket::block() {
    if (!isOpened()) {
        Log::error("Socket::block(): socket is not opened\n");
        return false;
    }
    if (!SocketOs::setBlocking(handle, true)) return false;
    // The flag changes only after the handle's mode did, so the transfer loops never act on a mode
    // that was not set.
    nonblocking = 0;
    return true;
}

bool Socket::nonblock() {
    if (!isOpened() || !SocketOs::setBlocking(handle, false)) return false;
    nonblocking = 1;
    return true;
}

bool Socket::nodelay() {
    if (!isOpened() || type != SOCKET_SOCKET_TYPE_STREAM) return false;
    return SocketOs::setNoDelay(handle);
}

bool Socket::send(int size) {
    if (!isOpened()) {
        Log::error("Socket::send(): socket is not opened\n");
        return false;
    }
    return SocketOs::setSendBuffer(handle, size);
}

bool Socket::recv(int size) {
    if (!isOpened()) {
        Log::error("Socket::recv(): socket is not opened\n");
        return false;
    }
    return SocketOs::setReceiveBuffer(handle, size);
}

const char *Socket::getHost() const {
    if (!isOpened()) {
        Log::error("Socket::getHost(): socket is not opened\n");
        return "";
    }
    return SocketOs::format(address);
}

int Socket::getPort() const {
    if (!isOpened()) {
        Log::error("Socket::getPort(): socket is not opened\n");
        return -1;
    }
    return port;
}

bool Socket::isReadyToRead(int usec) const {
    // Values below -1 become 0 so that they do not wait: -5 polls once, while -1 still waits
    // without limit.
    return isOpened() && SocketOs::waitReady(handle, false, usec < -1 ? 0 : usec);
}

bool Socket::isReadyToWrite(int usec) const {
    return isOpened() && SocketOs::waitReady(handle, true, usec < -1 ? 0 : usec);
}

// TCP moves the whole span: the loop ends when the peer closes or on a
// failure. A would-block answer is waited out on a blocking socket and ends
// the transfer on a non-blocking one.
size_t Socket::streamTransfer(char *data, size_t bytes, bool reading) {
    size_t done = 0;
    while (done < bytes) {
        // One call may move only part of the span: with bytes 10 and a first result of 4, the next
        // call starts at data + 4 and asks for 6.
        long result = reading ? SocketOs::receive(handle, data + done, bytes - done)
                              : SocketOs::send(handle, data + done, bytes - done);
        if (result > 0) {
            done += (size_t)result;
        } else if (result == SocketOs::WOULD_BLOCK && !nonblocking) {
            SocketOs::waitReady(handle, !reading, -1);
        } else {
            // Bytes moved before the stop still count, so the caller gets a partial total rather
            // than a failure.
            break;
        }
    }
    return done;
}

size_t Socket::finishTransfer(size_t bytes, size_t size, size_t nmemb) {
    // Only whole elements count: 10 bytes with size 4 and nmemb 3 give 2 and set error, although
    // the last 2 bytes were moved too. size must not be 0, so callers return before reaching this
    // division.
    size_t elements = bytes / size;
    if (elements != nmemb) error = 1;
    return elements;
}

size_t Socket::read(void *ptr, size_t size, size_t nmemb) {
    if (!isOpened()) {
        Log::error("Socket::read(): socket is not opened\n");
        error = 1;
        return 0;
    }
    if (ptr == nullptr) {
        Log::error("Socket::read(): ptr is NULL\n");
        error = 1;
        return 0;
    }
    size_t bytes = 0;
    if (!elementBytes(size, nmemb, &bytes)) {
        error = 1;
        return 0;
    }
    if (size == 0) return 0;
    if (type == SOCKET_SOCKET_TYPE_STREAM) return finishTransfer(streamTransfer((char *)ptr, bytes, true), size, nmemb);
    if (type != SOCKET_SOCKET_TYPE_DGRAM) {
        Log::message("Socket::read(): unknown socket type\n");
        return 0;
    }
    // One datagram; its sender becomes the address a following write answers.
    long result;
    while ((result = SocketOs::receiveFrom(handle, ptr, bytes, &address)) == SocketOs::WOULD_BLOCK && !nonblocking) {
        SocketOs::waitReady(handle, false, -1);
    }
    // A datagram shorter than the request sets error even though it arrived complete: 5 bytes read
    // as 8 elements of size 1 return 5.
    return finishTransfer(result > 0 ? (size_t)result : 0, size, nmemb);
}

// A stream socket read to its end (gets) takes whole blocks; a datagram is
// one message per read and a line must not read past its end, so those go
// byte by byte.
size_t Socket::readUpTo(char *buffer, size_t count, int stop) {
    if (stop >= 0 || type != SOCKET_SOCKET_TYPE_STREAM || !isOpened()) return Stream::readUpTo(buffer, count, stop);
    const size_t got = streamTransfer(buffer, count, true);
    // Reaching the end of the stream before count bytes also sets error, as in read.
    if (got != count) error = 1;
    return got;
}

size_t Socket::write(const void *ptr, size_t size, size_t nmemb) {
    if (!isOpened()) {
        Log::error("Socket::write(): socket is not opened\n");
        error = 1;
        return 0;
    }
    size_t bytes = 0;
    // Unlike read, a null pointer is accepted when there are no bytes to move: on a stream, size 4
    // with nmemb 0 returns 0 and leaves error alone.
    if (!elementBytes(size, nmemb, &bytes) || (ptr == nullptr && bytes != 0)) {
        error = 1;
        return 0;
    }
    if (size == 0) return 0;
    if (type == SOCKET_SOCKET_TYPE_STREAM) {
        // Dropping const is needed only because streamTransfer serves both directions; with
        // reading false it just passes the data to send.
        return finishTransfer(streamTransfer((char *)ptr, bytes, false), size, nmemb);
    }
    if (type != SOCKET_SOCKET_TYPE_DGRAM) {
        Log::message("Socket::write(): unknown socket type\n");
        return 0;
    }
    long result;
    // The destination is the address from open, or the sender of the last datagram read.
    while ((result = SocketOs::sendTo(handle, ptr, bytes, address)) == SocketOs::WOULD_BLOCK && !nonblocking) {
        SocketOs::waitReady(handle, true, -1);
    }
    return finishTransfer(result > 0 ? (size_t)result : 0, size, nmemb);
}

}  // namespace Orvanel
