#pragma once
// A Stream over an IPv4 TCP or UDP socket, blocking by default: enough for
// a script to be a client or a server.
#include <cstddef>

#include "core/Stream.h"
#include "core/platform/SocketOs.h"

namespace Orvanel {

class Socket : public Stream {
public:
    enum {
        SOCKET_SOCKET_TYPE_STREAM = 0,
        SOCKET_SOCKET_TYPE_DGRAM = 1,
    };

    explicit Socket(int type);
    Socket(int type, int port);
    Socket(int type, const char *host, int port);
    ~Socket() override;

    int getType() const override { return STREAM_SOCKET; }
    int isOpened() const override { return handle != -1; }
    // Stream loops that test for more data read nothing from a socket.
    int isAvailable() const override { return 0; }
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t readUpTo(char *buffer, size_t count, int stop) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

    virtual void close();
    virtual bool accept(Socket *other);
    virtual bool connect();

    // Opens a new socket of this object's type, closing an open one first;
    // the address is any interface, or the first IPv4 address of host.
    bool open(int port);
    bool open(const char *host, int port);

    bool bind();
    bool listen(int backlog);
    // UDP: binds to any interface and joins the group of the address.
    bool multicast();
    bool broadcast();
    bool block();
    bool nonblock();
    bool nodelay();
    // Send and receive buffer sizes in bytes.
    bool send(int size);
    bool recv(int size);

    int getFD() const { return handle; }
    const char *getHost() const;
    int getPort() const;
    int getSocketType() const { return type; }
    int isNonBlocking() const { return nonblocking; }

    // Waits at most usec microseconds (-1: without limit) until the socket
    // can be read (or has hung up) or written.
    bool isReadyToRead(int usec) const;
    bool isReadyToWrite(int usec) const;

protected:
    int handle = -1;
    int type;
    int port = -1;
    int nonblocking = 0;
    SocketAddress address;

    // Bytes of size * nmemb; false when the product overflows.
    static bool elementBytes(size_t size, size_t nmemb, size_t *bytes);

private:
    bool openHandle(int port);
    size_t streamTransfer(char *data, size_t bytes, bool reading);
    size_t finishTransfer(size_t bytes, size_t size, size_t nmemb);
};

}  // namespace Orvanel
