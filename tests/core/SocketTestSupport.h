#pragma once
// What the socket tests share: the stream type and the port a listener got.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/Socket.h"

namespace OrvanelTest {

constexpr int TCP = Orvanel::Socket::SOCKET_SOCKET_TYPE_STREAM;

// The port the system gave a socket bound to port 0, -1 if it has none.
inline int boundPort(const Orvanel::Socket &socket) {
    sockaddr_in address;
    socklen_t length = sizeof(address);
    if (getsockname(socket.getFD(), (sockaddr *)&address, &length) != 0) return -1;
    return ntohs(address.sin_port);
}

}  // namespace OrvanelTest
