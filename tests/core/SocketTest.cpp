/*
 * Exercises the Socket class against real kernel sockets on the loopback address: refused calls,
 * options, accept, typed streams, datagrams, readiness waits and connect time-outs. The small
 * structs build a listener, or a connected pair, in their constructors, so a test body starts with
 * working sockets. Ports are chosen by the system and read back after binding, which keeps tests
 * from colliding with other programs. Many checks pair the return value with isError() and with
 * the exact text captured from stdout or stderr, so changing a message in Socket breaks them. A
 * few tests measure time and allow some slack around the expected wait.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/Socket.h"
#include "core/Thread.h"
#include "core/Time.h"
#include "tests/core/SocketTestSupport.h"

using namespace Orvanel;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

using OrvanelTest::TCP;
constexpr int UDP = Socket::SOCKET_SOCKET_TYPE_DGRAM;

using OrvanelTest::boundPort;

// Asks the kernel through the descriptor instead of trusting what the Socket object remembers. The
// value starts at -1, which is what comes back when getsockopt fails.
int intOption(const Socket &socket, int level, int option) {
    int value = -1;
    socklen_t length = sizeof(value);
    getsockopt(socket.getFD(), level, option, &value, &length);
    return value;
}

// A listener on 127.0.0.1 with a system-chosen port.
struct Listener {
    Socket socket{TCP};
    int port = -1;
    explicit Listener(int backlog = 8) {
        // Port 0 lets the system pick a free port, which exists only after bind, so the port is
        // looked up last. The checks are EXPECT_ because gtest's fatal ASSERT_ macros cannot be
        // used in a constructor.
        EXPECT_TRUE(socket.open("127.0.0.1", 0));
        EXPECT_TRUE(socket.bind());
        EXPECT_TRUE(socket.listen(backlog));
        port = boundPort(socket);
    }
};

// A connected client and the server side accepted for it.
struct Connection {
    // Declared first, so it is already listening when the constructor body connects to its port.
    Listener listener;
    Socket client{TCP};
    Socket server{TCP};
    Connection() {
        EXPECT_TRUE(client.open("127.0.0.1", listener.port));
        // Connecting before accepting works on a single thread because the kernel finishes the
        // handshake and queues the connection until accept takes it.
        EXPECT_TRUE(client.connect());
        EXPECT_TRUE(listener.socket.accept(&server));
    }
};

// Takes an explicit length, so zero bytes in the data are kept.
std::string bytesOf(const void *data, size_t size) { return std::string((const char *)data, size); }

}  // namespace

// Each lambda turns its call's result into a bool where false means refused. For that, getHost()
// has to give an empty string, getPort() -1, and read() and write() 0. The last four cases are
// refused without a message.
TEST(Socket, ClosedSocketMisuse) {
    struct Case {
        const char *message;
        std::function<bool(Socket &)> call;
    };
    Socket other(TCP);
    char buffer[4] = {};
    const Case cases[] = {
        {"Socket::bind(): socket is not opened\n", [](Socket &s) { return s.bind(); }},
        {"Socket::listen(): socket is not opened\n", [](Socket &s) { return s.listen(1); }},
        {"Socket::accept(): socket is not opened\n", [&](Socket &s) { return s.accept(&other); }},
        {"Socket::connect(): socket is not opened\n", [](Socket &s) { return s.connect(); }},
        {"Socket::broadcast(): socket is not opened\n", [](Socket &s) { return s.broadcast(); }},
        {"Socket::multicast(): socket is not opened\n", [](Socket &s) { return s.multicast(); }},
        {"Socket::block(): socket is not opened\n", [](Socket &s) { return s.block(); }},
        {"Socket::send(): socket is not opened\n", [](Socket &s) { return s.send(1024); }},
        {"Socket::recv(): socket is not opened\n", [](Socket &s) { return s.recv(1024); }},
        {"Socket::getHost(): socket is not opened\n", [](Socket &s) { return s.getHost()[0] != 0; }},
        {"Socket::getPort(): socket is not opened\n", [](Socket &s) { return s.getPort() != -1; }},
        {"Socket::read(): socket is not opened\n", [&](Socket &s) { return s.read(buffer, 1, 4) != 0; }},
        {"Socket::write(): socket is not opened\n", [&](Socket &s) { return s.write(buffer, 1, 4) != 0; }},
        {"", [](Socket &s) { return s.nonblock(); }},
        {"", [](Socket &s) { return s.nodelay(); }},
        {"", [](Socket &s) { return s.isReadyToRead(0); }},
        {"", [](Socket &s) { return s.isReadyToWrite(0); }},
    };
    // Running both types shows that the open check comes before the type check: listen() on a
    // closed UDP socket reports "not opened", not "bad socket type".
    for (int type : {TCP, UDP}) {
        for (const Case &c : cases) {
            // A fresh socket per case keeps state left by one call, such as the error flag, out of
            // the next.
            Socket socket(type);
            CaptureStderr();
            EXPECT_FALSE(c.call(socket)) << c.message;
            EXPECT_EQ(GetCapturedStderr(), c.message);
        }
    }
    // Reading or writing a closed socket also raises the error flag, in addition to the message
    // checked above.
    Socket reader(TCP);
    reader.read(buffer, 1, 4);
    EXPECT_EQ(reader.isError(), 1);
    Socket writer(TCP);
    writer.write(buffer, 1, 4);
    EXPECT_EQ(writer.isError(), 1);
}

// The sockets here are open, so the calls get past the open check and reach the checks on type and
// argument.
TEST(Socket, WrongTypeMisuse) {
    Listener listener;
    Socket udp(UDP, "127.0.0.1", 0);
    Socket tcp(TCP, "127.0.0.1", 0);
    Socket other(TCP);
    struct Case {
        const char *message;
        std::function<bool()> call;
    };
    const Case cases[] = {
        {"Socket::listen(): bad socket type\n", [&] { return udp.listen(1); }},
        {"Socket::accept(): bad socket type\n", [&] { return udp.accept(&other); }},
        {"Socket::connect(): bad socket type\n", [&] { return udp.connect(); }},
        {"Socket::broadcast(): bad socket type\n", [&] { return tcp.broadcast(); }},
        {"Socket::multicast(): bad socket type\n", [&] { return tcp.multicast(); }},
        {"Socket::accept(): bad socket\n", [&] { return listener.socket.accept(&listener.socket); }},
        {"", [&] { return udp.nodelay(); }},
        {"", [&] { return listener.socket.accept(nullptr); }},
    };
    for (const Case &c : cases) {
        CaptureStderr();
        EXPECT_FALSE(c.call()) << c.message;
        EXPECT_EQ(GetCapturedStderr(), c.message);
    }
    // Accept closes a used target before filling it, so accepting into the listener itself has to
    // be refused before that step, or the listener would be lost.
    EXPECT_TRUE(listener.socket.isOpened()) << "a refused accept leaves the listener alone";
}

// The constructor takes any type number; open() is what rejects it. An unknown type is reported on
// stdout and a bad port on stderr, and both streams are compared, so a message on the wrong one
// fails. Ports -1 and 65536 lie just outside the range 0 to 65535.
TEST(Socket, OpenRefusesBadTypeAndPort) {
    struct Case {
        int type;
        int port;
        const char *out;
        const char *err;
    };
    const Case cases[] = {
        {7, 1000, "Socket::open(): unknown socket type\n", ""},
        {-1, 1000, "Socket::open(): unknown socket type\n", ""},
        {TCP, -1, "", "Socket::open(): bad port -1\n"},
        {UDP, 65536, "", "Socket::open(): bad port 65536\n"},
    };
    for (const Case &c : cases) {
        // Both overloads of open(), with and without a host, must refuse in the same way.
        for (bool byHost : {false, true}) {
            Socket socket(c.type);
            CaptureStdout();
            CaptureStderr();
            EXPECT_FALSE(byHost ? socket.open("127.0.0.1", c.port) : socket.open(c.port));
            EXPECT_EQ(GetCapturedStderr(), c.err) << c.type << " " << c.port;
            EXPECT_EQ(GetCapturedStdout(), c.out) << c.type << " " << c.port;
            EXPECT_FALSE(socket.isOpened());
        }
    }
    Socket unnamed(TCP);
    EXPECT_FALSE(unnamed.open(nullptr, 80));
    EXPECT_FALSE(unnamed.isOpened());
}

// Multicast set-up failures, found without joining any group: a port held
// by a socket that does not share it, and an address that is no group.
TEST(Socket, MulticastSetupFailures) {
    Socket holder(UDP, 0);
    // Binds through SocketOs directly because Socket::bind() turns on address reuse, and the port
    // must be held by a socket that does not share it.
    ASSERT_TRUE(SocketOs::bind(holder.getFD(), SocketOs::anyAddress(0)));
    int held = boundPort(holder);
    struct Case {
        const char *host;
        int port;
        const char *message;
    };
    const Case cases[] = {
        {"239.1.2.3", held, "Can't bind to INADDR_ANY\n"},
        {"127.0.0.1", 0, "Can't enable multicast\n"},
    };
    for (const Case &c : cases) {
        Socket socket(UDP, c.host, c.port);
        ASSERT_TRUE(socket.isOpened());
        CaptureStderr();
        EXPECT_FALSE(socket.multicast()) << c.message;
        EXPECT_EQ(GetCapturedStderr(), c.message);
        // The option is set even though the call failed, which shows it is switched on before the
        // bind that depends on it.
        EXPECT_NE(intOption(socket, SOL_SOCKET, SO_REUSEADDR), 0) << "address reuse comes first";
    }
}

TEST(Socket, BrokenPipeIsIgnoredOnceASocketExists) {
    // Creating the object is enough to have SIGPIPE ignored; the socket is not opened here.
    Socket first(TCP);
    struct sigaction current = {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    // A plain write(2), as the TLS library does it, to a peer that is gone:
    // the call fails instead of ending the process.
    Connection c;
    c.server.close();
    // The closed peer makes the client readable, so this wait ensures the close has arrived before
    // writing starts.
    ASSERT_TRUE(c.client.isReadyToRead(1000000));
    std::vector<char> block(65536, 'w');
    ssize_t result = 0;
    // The first writes may still succeed, since the kernel accepts data until the peer's reset
    // comes back. The loop therefore repeats until one fails, with 100 rounds as a bound.
    for (int i = 0; i < 100 && result >= 0; i++) result = ::write(c.client.getFD(), block.data(), block.size());
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << errno;
}

TEST(Socket, StateAfterOpenAndClose) {
    Socket socket(UDP, 0);
    ASSERT_TRUE(socket.isOpened());
    EXPECT_EQ(socket.getType(), Stream::STREAM_SOCKET);
    EXPECT_EQ(socket.isAvailable(), 0);
    EXPECT_STREQ(socket.getHost(), "0.0.0.0");
    EXPECT_EQ(socket.getPort(), 0);
    EXPECT_TRUE(socket.nonblock());
    EXPECT_EQ(socket.isNonBlocking(), 1);
    char byte;
    // Without nonblock() above, this read would wait for a datagram that never comes. An empty
    // result counts as a short read and sets the error flag.
    EXPECT_EQ(socket.read(&byte, 1, 1), 0u) << "nothing waiting, non-blocking";
    EXPECT_EQ(socket.isError(), 1);
    int fd = socket.getFD();
    EXPECT_GE(fd, 0);
    // The non-blocking mode and the error flag were both set above, so the zeros checked below
    // prove that close() resets them.
    socket.close();
    EXPECT_FALSE(socket.isOpened());
    EXPECT_EQ(socket.getFD(), -1);
    EXPECT_EQ(socket.isNonBlocking(), 0);
    EXPECT_EQ(socket.isError(), 0);
    // Opening again, also over an open socket, which is closed first.
    EXPECT_TRUE(socket.open("127.0.0.1", 4242));
    EXPECT_TRUE(socket.open("localhost", 4243));
    // getHost() gives the numeric address that the name resolved to, not the name passed to
    // open().
    EXPECT_STREQ(socket.getHost(), "127.0.0.1");
    EXPECT_EQ(socket.getPort(), 4243);
}

TEST(Socket, Options) {
    Connection c;
    EXPECT_NE(intOption(c.listener.socket, SOL_SOCKET, SO_REUSEADDR), 0) << "bind allows address reuse";
    EXPECT_TRUE(c.client.nodelay());
    EXPECT_NE(intOption(c.client, IPPROTO_TCP, TCP_NODELAY), 0);
    EXPECT_TRUE(c.client.send(65536));
    // At least, not exactly: the kernel may grant more than was asked for, and Linux doubles the
    // requested size.
    EXPECT_GE(intOption(c.client, SOL_SOCKET, SO_SNDBUF), 65536);
    EXPECT_TRUE(c.client.recv(65536));
    EXPECT_GE(intOption(c.client, SOL_SOCKET, SO_RCVBUF), 65536);
    Socket udp(UDP, 0);
    EXPECT_TRUE(udp.broadcast());
    EXPECT_NE(intOption(udp, SOL_SOCKET, SO_BROADCAST), 0);
    EXPECT_TRUE(udp.nonblock());
    EXPECT_TRUE(udp.block());
    EXPECT_EQ(udp.isNonBlocking(), 0);
}

TEST(Socket, AcceptedConnection) {
    Connection c;
    EXPECT_TRUE(c.server.isOpened());
    EXPECT_STREQ(c.server.getHost(), "127.0.0.1");
    // The accepted socket reports the listener's port, not the temporary port the client connected
    // from.
    EXPECT_EQ(c.server.getPort(), c.listener.socket.getPort());
    linger value = {};
    socklen_t length = sizeof(value);
    ASSERT_EQ(getsockopt(c.server.getFD(), SOL_SOCKET, SO_LINGER, &value, &length), 0);
    // Lingering is on with 3 seconds, so closing an accepted connection may wait that long for
    // unsent data to be delivered.
    EXPECT_EQ(value.l_onoff, 1);
    EXPECT_EQ(value.l_linger, 3);
    // Accepting again into a used socket closes its old connection first.
    Socket second(TCP, "127.0.0.1", c.listener.port);
    ASSERT_TRUE(second.connect());
    ASSERT_TRUE(c.listener.socket.accept(&c.server));
    EXPECT_TRUE(c.client.isReadyToRead(1000000)) << "the first connection was closed";
    char byte;
    // Readable with nothing to read is how the end of the stream shows, so this read returns 0 at
    // once.
    EXPECT_EQ(c.client.read(&byte, 1, 1), 0u);
    // A non-blocking listener with nobody waiting accepts nothing.
    Socket nobody(TCP);
    // On a blocking listener the accept below would wait forever, as no client is left in the
    // queue.
    ASSERT_TRUE(c.listener.socket.nonblock());
    EXPECT_FALSE(c.listener.socket.accept(&nobody));
}

// Both ends get the same order, since the byte order is a setting of the stream object and is not
// sent along. Values must be read in the sequence in which they were written, because the bytes
// carry no type.
TEST(Socket, TypedStreamInBothByteOrders) {
    for (int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        Connection c;
        c.client.setByteOrder(order);
        c.server.setByteOrder(order);
        ASSERT_TRUE(c.client.writeInt(0x01020304));
        unsigned char raw[4];
        // Reads the first integer as raw bytes to check the order on the wire; a matching writeInt
        // and readInt would hide an error made by both.
        ASSERT_EQ(c.server.read(raw, 1, 4), 4u);
        EXPECT_EQ(bytesOf(raw, 4), order ? std::string("\x01\x02\x03\x04", 4) : std::string("\x04\x03\x02\x01", 4));
        EXPECT_TRUE(c.client.writeShort(-2));
        EXPECT_TRUE(c.client.writeLong(-1234567890123LL));
        EXPECT_TRUE(c.client.writeDouble(2.5));
        EXPECT_TRUE(c.client.writeString("hello"));
        EXPECT_TRUE(c.client.writeInt2(-8191));
        // readShort() returns the value unsigned, so the -2 written comes back as 0xFFFE, which is
        // 65534.
        EXPECT_EQ(c.server.readShort(), 0xFFFE);
        EXPECT_EQ(c.server.readLong(), -1234567890123LL);
        EXPECT_EQ(c.server.readDouble(), 2.5);
        EXPECT_STREQ(c.server.readString().get(), "hello");
        EXPECT_EQ(c.server.readInt2(), -8191);
        EXPECT_EQ(c.server.isError(), 0);
    }
}

TEST(Socket, ReadEndsWhenPeerCloses) {
    struct Case {
        size_t size;
        size_t nmemb;
        size_t result;
    };
    // Against 40 bytes sent, the result counts whole elements: size 8 gives 40 / 8 = 5, 3 x 10
    // needs just 30 bytes and gets all 10, and one element of 50 is never completed, so it gives
    // 0.
    const Case cases[] = {{1, 100, 40}, {8, 100, 5}, {3, 10, 10}, {40, 1, 1}, {50, 1, 0}};
    for (const Case &c : cases) {
        Connection pair;
        char data[40];
        for (int i = 0; i < 40; i++) data[i] = (char)i;
        ASSERT_EQ(pair.client.write(data, 1, 40), 40u);
        // The close ends reads that ask for more than 40 bytes; with the peer still open they
        // would block.
        pair.client.close();
        char buffer[800] = {};
        EXPECT_EQ(pair.server.read(buffer, c.size, c.nmemb), c.result) << c.size << "x" << c.nmemb;
        // The error flag follows the bytes requested: 3 x 10 = 30 can be met and leaves it clear,
        // while 8 x 100 = 800 cannot and sets it.
        bool whole = c.size * c.nmemb <= 40;
        EXPECT_EQ(pair.server.isError(), whole ? 0 : 1) << c.size << "x" << c.nmemb;
        EXPECT_EQ(memcmp(buffer, data, c.result * c.size), 0);
    }
}

TEST(Socket, LargeTransferArrivesWhole) {
    Connection c;
    std::vector<unsigned char> sent(3 << 20);
    // i * 7 alone repeats every 256 bytes. Adding i >> 12 shifts the pattern by one every 4096
    // bytes, so swapped or repeated neighbouring blocks show up in the comparison.
    for (size_t i = 0; i < sent.size(); i++) sent[i] = (unsigned char)(i * 7 + (i >> 12));
    size_t written = 0;
    // The 3 MiB can exceed what the socket buffers hold, so a blocking write on the same thread
    // could wait forever for a reader. The two sides use different element sizes, 3072 x 1024 and
    // 768 x 4096, as the stream keeps no element borders.
    std::thread writer([&] { written = c.client.write(sent.data(), 1024, sent.size() / 1024); });
    std::vector<unsigned char> received(sent.size());
    EXPECT_EQ(c.server.read(received.data(), 4096, received.size() / 4096), received.size() / 4096);
    // The join must come before written is read, as the other thread sets it.
    writer.join();
    EXPECT_EQ(written, sent.size() / 1024);
    EXPECT_TRUE(received == sent);
}

TEST(Socket, ElementSizeZeroAndOverflow) {
    Connection c;
    char buffer[8] = {};
    // Nothing was sent, yet a zero-sized read returns at once on this blocking socket and is not
    // an error.
    EXPECT_EQ(c.server.read(buffer, 0, 8), 0u);
    EXPECT_EQ(c.client.write(buffer, 0, 8), 0u);
    EXPECT_EQ(c.server.isError(), 0);
    // SIZE_MAX / 2 times 3 does not fit in size_t. The request has to be refused by checking for
    // the overflow, not by using the wrapped product.
    EXPECT_EQ(c.server.read(buffer, SIZE_MAX / 2, 3), 0u);
    EXPECT_EQ(c.server.isError(), 1);
    EXPECT_EQ(c.client.write(buffer, SIZE_MAX / 2, 3), 0u);
    EXPECT_EQ(c.client.isError(), 1);
    CaptureStderr();
    EXPECT_EQ(c.server.read(nullptr, 1, 8), 0u);
    EXPECT_EQ(GetCapturedStderr(), "Socket::read(): ptr is NULL\n");
}

TEST(Socket, UnknownTypeAfterAccept) {
    Listener listener;
    Socket client(TCP, "127.0.0.1", listener.port);
    ASSERT_TRUE(client.connect());
    // open() would refuse type 9, but accept() fills the object without changing its type, which
    // gives an open socket that read() and write() do not know how to handle.
    Socket odd(9);
    ASSERT_TRUE(listener.socket.accept(&odd));
    EXPECT_EQ(odd.getSocketType(), 9) << "the accepted socket keeps its type";
    char buffer[4] = {};
    CaptureStdout();
    EXPECT_EQ(odd.read(buffer, 1, 4), 0u);
    EXPECT_EQ(odd.write(buffer, 1, 4), 0u);
    EXPECT_EQ(GetCapturedStdout(), "Socket::read(): unknown socket type\nSocket::write(): unknown socket type\n");
}

TEST(Socket, UdpRepliesToTheSender) {
    Socket server(UDP, "127.0.0.1", 0);
    ASSERT_TRUE(server.bind());
    int port = boundPort(server);
    Socket client(UDP, "127.0.0.1", port);
    // The client is neither bound nor connected: write() sends to the host and port given at
    // opening, and the system assigns it a local port on this first send.
    ASSERT_EQ(client.write("ping", 1, 4), 4u);
    char buffer[100] = {};
    // One datagram per read: asking for more gives what came, as a short read.
    EXPECT_EQ(server.read(buffer, 1, 100), 4u);
    // Four of the 100 requested elements arrived, so the error flag is set although the datagram
    // itself is complete.
    EXPECT_EQ(server.isError(), 1);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_STREQ(server.getHost(), "127.0.0.1");
    // The server was never told the client's port. Reading the datagram stored the sender's
    // address, and this write goes there, so a read must come before the reply.
    ASSERT_EQ(server.write("pong!", 1, 5), 5u);
    memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(client.read(buffer, 1, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "pong!");
    EXPECT_EQ(client.isError(), 0);
    // Typed values travel in datagrams too, one element each.
    client.setByteOrder(Stream::STREAM_MSB);
    server.setByteOrder(Stream::STREAM_MSB);
    ASSERT_TRUE(client.writeInt(-77));
    EXPECT_EQ(server.readInt(), -77);
}

// Limits are in microseconds: 0 checks and returns at once, a positive value waits up to that
// long, and a negative one waits until something happens.
TEST(Socket, ReadinessWithAndWithoutLimit) {
    Connection c;
    EXPECT_FALSE(c.server.isReadyToRead(0));
    EXPECT_TRUE(c.client.isReadyToWrite(0));
    uint64_t before = Time::getMicroseconds();
    EXPECT_FALSE(c.server.isReadyToRead(120000));
    // Asks for 120 ms but checks for 100 ms, leaving room for timer inaccuracy.
    EXPECT_GE(Time::getMicroseconds() - before, 100000u);
    // A limit above one second is taken whole; data arriving after 300 ms ends it.
    std::thread late([&] {
        Thread::sleep(300);
        c.client.write("x", 1, 1);
    });
    before = Time::getMicroseconds();
    EXPECT_TRUE(c.server.isReadyToRead(1500000));
    uint64_t waited = Time::getMicroseconds() - before;
    EXPECT_GE(waited, 250000u);
    // Staying below 1.4 s shows that the data ended the wait, not the 1.5 s limit.
    EXPECT_LT(waited, 1400000u);
    late.join();
    char byte;
    // Takes the byte out, or the next wait would return at once without testing anything.
    ASSERT_EQ(c.server.read(&byte, 1, 1), 1u);
    // Without a limit.
    std::thread later([&] {
        Thread::sleep(50);
        c.client.write("y", 1, 1);
    });
    EXPECT_TRUE(c.server.isReadyToRead(-1));
    later.join();
    ASSERT_EQ(c.server.read(&byte, 1, 1), 1u);
    // A peer that hung up counts as readable.
    c.client.close();
    EXPECT_TRUE(c.server.isReadyToRead(1000000));
}

TEST(Socket, NonBlockingReadTakesWhatArrived) {
    Connection c;
    ASSERT_TRUE(c.server.nonblock());
    char buffer[100];
    EXPECT_EQ(c.server.read(buffer, 1, 100), 0u);
    EXPECT_EQ(c.server.isError(), 1);
    ASSERT_EQ(c.client.write("0123456789", 1, 10), 10u);
    // Waits for the data to arrive, because a non-blocking read does not wait and could otherwise
    // find nothing.
    ASSERT_TRUE(c.server.isReadyToRead(1000000));
    EXPECT_EQ(c.server.read(buffer, 1, 100), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

TEST(Socket, NonBlockingConnect) {
    Listener listener;
    Socket client(TCP, "127.0.0.1", listener.port);
    ASSERT_TRUE(client.nonblock());
    // Even on a non-blocking socket, connect() waits for the outcome, so true means connected and
    // not merely started.
    EXPECT_TRUE(client.connect());
    // Nobody listens on a port just released: refused, at once.
    int freePort;
    {
        Socket probe(TCP, "127.0.0.1", 0);
        // Bound but never listening; the port number is used after this scope has ended.
        ASSERT_TRUE(probe.bind());
        freePort = boundPort(probe);
    }
    Socket refused(TCP, "127.0.0.1", freePort);
    ASSERT_TRUE(refused.nonblock());
    uint64_t before = Time::getMicroseconds();
    EXPECT_FALSE(refused.connect());
    // Two seconds is far below the 10 s that connect() waits for a silent peer, so passing shows
    // the refusal itself was noticed.
    EXPECT_LT(Time::getMicroseconds() - before, 2000000u);
    // Blocking, refused at once too.
    Socket blocking(TCP, "127.0.0.1", freePort);
    EXPECT_FALSE(blocking.connect());
}

// A listener whose accept queue is full drops new requests: the peer never
// answers, and the connect gives up after its 10 s wait.
TEST(Socket, NonBlockingConnectToSilentPeerGivesUp) {
    // A backlog of 0 asks for the smallest queue, so a few connections fill it.
    Listener listener(0);
    SocketAddress address;
    ASSERT_TRUE(SocketOs::resolve("127.0.0.1", listener.port, &address));
    // Fill the queue: connect until one request stays unanswered.
    std::vector<Socket *> fillers;
    bool full = false;
    for (int i = 0; i < 8 && !full; i++) {
        auto *filler = new Socket(TCP, "127.0.0.1", listener.port);
        fillers.push_back(filler);
        ASSERT_TRUE(filler->nonblock());
        // Goes through SocketOs to use a short wait; Socket::connect() would spend its full 10 s
        // on the filler that gets no answer. The queue counts as full once a started request is
        // still unconnected after the wait.
        int started = SocketOs::connect(filler->getFD(), address);
        full = started == 0 && !SocketOs::waitConnected(filler->getFD(), 300);
    }
    ASSERT_TRUE(full);
    Socket client(TCP, "127.0.0.1", listener.port);
    ASSERT_TRUE(client.nonblock());
    uint64_t before = Time::getMicroseconds();
    EXPECT_FALSE(client.connect());
    uint64_t waited = Time::getMicroseconds() - before;
    // The window of 9 to 11 s surrounds the 10 s wait, so giving up early fails as well as hanging
    // on.
    EXPECT_GE(waited, 9000000u);
    EXPECT_LT(waited, 11000000u);
    for (Socket *filler : fillers) delete filler;
}

TEST(Socket, WriteToClosedPeerFails) {
    Connection c;
    c.server.close();
    std::vector<char> block(65536, 'z');
    size_t result = 1;
    // The block is written as a single element, so the result is 1 for a complete write and 0 once
    // it fails. Early writes can succeed before the peer's reset arrives, hence the loop.
    for (int i = 0; i < 100 && result == 1; i++) result = c.client.write(block.data(), block.size(), 1);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(c.client.isError(), 1);
}
