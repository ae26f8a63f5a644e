// The Socket wrappers check that the socket is open before anything else
// and throw the method's fixed message when it is not; the calls they make
// are virtual, so an SSLSocket object runs its own close and accept. The
// SSLSocket rows are the native members, bound directly: they check
// nothing, since the native class answers every state itself.
#include "corelib/SocketClass.h"

#include "core/Log.h"
#include "corelib/CoreSupport.h"

namespace Orvanel {
namespace SocketClass {

namespace {

using CoreSupport::checkOpened;

int openPort(Socket *socket, int port) {
    if (socket->isOpened()) throw "Socket::open(): socket is already opened\n";
    return socket->open(port);
}
int openHost(Socket *socket, const char *host, int port) {
    if (socket->isOpened()) throw "Socket::open(): socket is already opened\n";
    return socket->open(host, port);
}
void close(Socket *socket) {
    checkOpened(socket, "Socket::close(): socket is not opened\n");
    socket->close();
}
int send(Socket *socket, int size) {
    checkOpened(socket, "Socket::send(): socket is not opened\n");
    return socket->send(size);
}
int recv(Socket *socket, int size) {
    checkOpened(socket, "Socket::recv(): socket is not opened\n");
    return socket->recv(size);
}
int bind(Socket *socket) {
    checkOpened(socket, "Socket::bind(): socket is not opened\n");
    return socket->bind();
}
int listen(Socket *socket, int backlog) {
    checkOpened(socket, "Socket::listen(): socket is not opened\n");
    return socket->listen(backlog);
}

// A null other (the script passed int 0) is refused like the socket
// itself: it could never receive the connection. The checks run before
// the accept of the object's own class.
int accept(Socket *socket, Socket *other) {
    if (other == nullptr || other == socket) throw "Socket::accept(): bad socket\n";
    checkOpened(socket, "Socket::accept(): socket is not opened\n");
    if (other->isOpened()) throw "Socket::accept(): socket is not closed\n";
    return socket->accept(other);
}
int connect(Socket *socket) {
    checkOpened(socket, "Socket::connect(): socket is not opened\n");
    return socket->connect();
}
int broadcast(Socket *socket) {
    checkOpened(socket, "Socket::broadcast(): socket is not opened\n");
    return socket->broadcast();
}
int block(Socket *socket) {
    checkOpened(socket, "Socket::block(): socket is not opened\n");
    return socket->block();
}
int nonblock(Socket *socket) {
    checkOpened(socket, "Socket::nonblock(): socket is not opened\n");
    return socket->nonblock();
}
// The native call refuses a datagram socket silently; scripts are told,
// with the text connect uses for the same refusal.
int nodelay(Socket *socket) {
    checkOpened(socket, "Socket::nodelay(): socket is not opened\n");
    if (socket->getSocketType() != Socket::SOCKET_SOCKET_TYPE_STREAM) {
        Log::error("Socket::connect(): bad socket type\n");
        return 0;
    }
    return socket->nodelay();
}
const char *getHost(Socket *socket) {
    checkOpened(socket, "Socket::getName(): socket is not opened\n");
    return socket->getHost();
}
int getPort(Socket *socket) {
    checkOpened(socket, "Socket::getPort(): socket is not opened\n");
    return socket->getPort();
}
int isReadyToRead(Socket *socket, int usec) {
    checkOpened(socket, "Socket::isReadyToRead(): socket is not opened\n");
    return socket->isReadyToRead(usec);
}
int isReadyToWrite(Socket *socket, int usec) {
    checkOpened(socket, "Socket::isReadyToWrite(): socket is not opened\n");
    return socket->isReadyToWrite(usec);
}

}  // namespace

void addSocket(ExternClass<Socket> *record) {
    record->addConstructor<int>();
    record->addConstructor<int, int>();
    record->addConstructor<int, const char *, int>();
    record->addFunction("open", &openPort);
    record->addFunction("open", &openHost);
    record->addFunction("close", &close);
    record->addFunction("send", &send);
    record->addFunction("recv", &recv);
    record->addFunction("bind", &bind);
    record->addFunction("listen", &listen);
    record->addFunction("listenMulticastGroup", &Socket::multicast);
    record->addFunction("accept", &accept);
    record->addFunction("connect", &connect);
    record->addFunction("broadcast", &broadcast);
    record->addFunction("block", &block);
    record->addFunction("nonblock", &nonblock);
    record->addFunction("nodelay", &nodelay);
    record->addFunction("getHost", &getHost);
    record->addFunction("getPort", &getPort);
    record->addFunction("getFD", &Socket::getFD);
    record->addFunction("isReadyToRead", &isReadyToRead);
    record->addFunction("isReadyToWrite", &isReadyToWrite);
}

// read, write and peek take a pointer that only int 0 (no buffer) converts
// to: they answer 0 without reaching the connection. They stand beside the
// two-argument Stream read and write, which scripts move data with.
void addSSLSocket(ExternClass<SSLSocket> *record) {
    record->addConstructor<>();
    record->addConstructor<int, int>();
    record->addFunction("close", &SSLSocket::close);
    record->addFunction("accept", &SSLSocket::accept);
    record->addFunction("connect", &SSLSocket::connect);
    record->addFunction("handshake", &SSLSocket::handshake);
    record->addFunction("isCertificateVerified", &SSLSocket::isCertificateVerified);
    record->addFunction("load", &SSLSocket::load);
    record->addFunction("parse", &SSLSocket::parse);
    record->addFunction("isAvailable", &SSLSocket::isAvailable);
    record->addFunction("pending", &SSLSocket::pending);
    record->addFunction("read", &SSLSocket::readRaw);
    record->addFunction("write", &SSLSocket::write);
    record->addFunction("peek", &SSLSocket::peek);
}

}  // namespace SocketClass
}  // namespace Orvanel
