/*
 * Drives SSLSocket over loopback TCP with real handshakes. TlsPair does the common setup in the
 * order the sockets need: load certificate and key, open, bind, listen, connect, accept. The
 * handshake is left to the test, so trust, blocking mode or the peer's behaviour can be changed
 * first. A blocking handshake waits for the other side, so the client's half then runs on a second
 * thread. Tests of loading, contexts and result codes use single sockets or a plain TCP peer, and
 * compare return values and, for loading, the exact text on standard error.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/SSLSocket.h"
#include "core/Time.h"
#include "tests/core/SocketTestSupport.h"
#include "tests/core/TlsIdentity.h"

using namespace Orvanel;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using OrvanelTest::TCP;
constexpr int OK = SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_OK;

using Identity = OrvanelTest::TlsIdentity;

// Built on the first call and shared by all tests of the process, so the certificate a client
// trusts is the one the listener shows.
const Identity &serverIdentity() {
    static Identity identity;
    return identity;
}
// A second, separate identity. Its key is well formed but does not belong to the server's
// certificate.
const Identity &stranger() {
    static Identity identity;
    return identity;
}

// Files in a fresh directory, removed at the end.
struct TempFiles {
    std::string dir;
    std::vector<std::string> files;
    TempFiles() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvanel-tls-XXXXXX";
        dir = mkdtemp(pattern);
    }
    // The files go first because rmdir removes a directory only when it is empty.
    ~TempFiles() {
        for (const std::string &file : files) unlink(file.c_str());
        rmdir(dir.c_str());
    }
    // Remembers the path for removal. Adding a name twice would overwrite the first file, so
    // callers with many files number them.
    std::string add(const std::string &name, const std::string &text) {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        files.push_back(path);
        return path;
    }
};

using OrvanelTest::boundPort;

// No read in these tests may wait more than two seconds.
void boundReads(const Socket &socket) {
    // The limit belongs to the file descriptor, so it can be set only once the socket is connected
    // or accepted. A blocking read that runs into it fails instead of hanging the test run.
    timeval limit = {2, 0};
    setsockopt(socket.getFD(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
}

// A listener with the server identity, a client and an accepted server side,
// both with their TLS connection set up but no handshake yet.
struct TlsPair {
    SSLSocket listener;
    SSLSocket client;
    // Starts with a default context and no certificate; accept fills it in from the listener.
    SSLSocket server;
    int port = -1;

    explicit TlsPair(int clientMethod = SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS,
                     int serverMethod = SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS)
        : listener(TCP, serverMethod), client(TCP, clientMethod) {
        // The certificate has to be loaded before the key, because loading a key checks it against
        // the certificate already present.
        EXPECT_EQ(listener.parse(SSLSocket::SSL_SOCKET_LOADER_TYPE_X509_CERT, serverIdentity().certificate.c_str()), 1);
        EXPECT_EQ(listener.parse(SSLSocket::SSL_SOCKET_LOADER_TYPE_RSA_KEY, serverIdentity().key.c_str()), 1);
        // Port 0 lets the system pick a free port, so tests cannot collide on a number. The real
        // one is known only after bind.
        EXPECT_TRUE(listener.open("127.0.0.1", 0));
        EXPECT_TRUE(listener.bind());
        EXPECT_TRUE(listener.listen(4));
        port = boundPort(listener);
        EXPECT_TRUE(client.open("127.0.0.1", port));
        // The kernel completes the TCP connection from the listen queue, so connect returns before
        // accept is called and one thread is enough here.
        EXPECT_TRUE(client.connect());
        EXPECT_TRUE(listener.accept(&server));
        boundReads(client);
        boundReads(server);
    }

    // Both handshakes on blocking sockets: the client's on a second thread.
    void handshake(int *clientResult, int *serverResult) {
        // The client's result is written on the other thread and may be read only after the join.
        // Run one after the other on a single thread, the first blocking handshake would wait for
        // a peer that has not started.
        std::thread peer([&] { *clientResult = client.handshake(); });
        *serverResult = server.handshake();
        peer.join();
    }
    // For tests that need a working connection. A failed ASSERT returns from this method, not from
    // the test.
    void handshake() {
        int c = 0, s = 0;
        handshake(&c, &s);
        ASSERT_EQ(c, OK);
        ASSERT_EQ(s, OK);
    }
};

}  // namespace

TEST(SSLSocket, LoadAndParseEveryTypeAndMessage) {
    TempFiles files;
    const Identity &id = serverIdentity();
    struct Case {
        const char *what;
        // Steps that bring the socket into the state the case needs, such as a certificate in
        // place before its key is tried.
        std::vector<std::pair<int, std::string>> before;  // loaded first, must succeed
        int type;
        std::string text;
        int result;
        // Text after the method's prefix. It is looked at only when the expected result is 0,
        // since success must print nothing.
        const char *message;  // after "SSLSocket::load(): " or "SSLSocket::parse(): "
    };
    const Case cases[] = {
        {"certificate", {}, 1, id.certificate, 1, ""},
        {"CA certificate", {}, 2, id.certificate, 1, ""},
        {"matching key", {{1, id.certificate}}, 3, id.key, 1, ""},
        {"bad certificate", {}, 1, "not a certificate", 0, "Couldn't load certificate\n"},
        {"key as certificate", {}, 1, id.key, 0, "Couldn't load certificate\n"},
        {"bad CA certificate", {}, 2, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", 0,
         "Couldn't load CA certificate\n"},
        {"bad key", {{1, id.certificate}}, 3, "garbage", 0, "Couldn't load key\n"},
        {"encrypted key", {{1, id.certificate}}, 3, id.encryptedKey, 0, "Couldn't load key\n"},
        {"foreign key", {{1, id.certificate}}, 3, stranger().key, 0, "Couldn't check key\n"},
        {"key without certificate", {}, 3, id.key, 0, "Couldn't check key\n"},
        {"type 4", {}, 4, id.certificate, 0, "Invalid loader type\n"},
        {"type 0", {}, 0, id.certificate, 0, "Invalid loader type\n"},
    };
    // Runs on through all cases so that each temporary file gets its own name.
    int index = 0;
    for (const Case &c : cases) {
        // Each case runs once from memory and once through a file; the results must agree, and the
        // messages differ just in the method they name.
        for (bool fromFile : {false, true}) {
            SSLSocket socket;
            for (const auto &step : c.before) {
                std::string path = files.add("before" + std::to_string(index++), step.second);
                ASSERT_EQ(fromFile ? socket.load(step.first, path.c_str()) : socket.parse(step.first, step.second.c_str()), 1);
            }
            std::string path = files.add("case" + std::to_string(index++), c.text);
            // Capturing starts after the preparing steps, so the comparison sees the output of the
            // tested call alone.
            CaptureStderr();
            int result = fromFile ? socket.load(c.type, path.c_str()) : socket.parse(c.type, c.text.c_str());
            std::string expected = c.result ? "" : std::string(fromFile ? "SSLSocket::load(): " : "SSLSocket::parse(): ") + c.message;
            EXPECT_EQ(result, c.result) << c.what << (fromFile ? " (file)" : " (text)");
            EXPECT_EQ(GetCapturedStderr(), expected) << c.what;
        }
    }
    // A missing file, a null path and a null text must end in the ordinary load errors, not in a
    // crash.
    SSLSocket socket;
    CaptureStderr();
    EXPECT_EQ(socket.load(1, (files.dir + "/missing.pem").c_str()), 0);
    EXPECT_EQ(socket.load(2, nullptr), 0);
    EXPECT_EQ(socket.parse(3, nullptr), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "SSLSocket::load(): Couldn't load certificate\nSSLSocket::load(): Couldn't load CA certificate\n"
              "SSLSocket::parse(): Couldn't load key\n");
}

TEST(SSLSocket, ContextPerMethod) {
    // Goes one step past both ends: -1 and 7 must leave the socket without a context, 0 to 6 must
    // give one that accepts a certificate.
    for (int method = -1; method <= 7; method++) {
        SSLSocket socket(TCP, method);
        bool valid = method >= 0 && method <= 6;
        EXPECT_EQ(socket.hasContext(), valid) << method;
        EXPECT_EQ(socket.getType(), Stream::STREAM_SSL_SOCKET);
        if (valid) {
            EXPECT_EQ(socket.parse(1, serverIdentity().certificate.c_str()), 1) << method;
        }
    }
}

TEST(SSLSocket, NullContextRefusesEverything) {
    // 9 is no known method, so there is no context. The object still exists, and each call has to
    // cope with that.
    SSLSocket broken(TCP, 9);
    ASSERT_FALSE(broken.hasContext());
    CaptureStderr();
    EXPECT_EQ(broken.load(1, "/nonexistent"), 0);
    EXPECT_EQ(broken.load(3, "/nonexistent"), 0);
    EXPECT_EQ(broken.parse(2, serverIdentity().certificate.c_str()), 0);
    EXPECT_EQ(broken.parse(3, serverIdentity().key.c_str()), 0);
    // An unknown loader type is reported as such even without a context, unlike the known types,
    // which report that loading failed.
    EXPECT_EQ(broken.parse(4, ""), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "SSLSocket::load(): Couldn't load certificate\nSSLSocket::load(): Couldn't load key\n"
              "SSLSocket::parse(): Couldn't load CA certificate\nSSLSocket::parse(): Couldn't load key\n"
              "SSLSocket::parse(): Invalid loader type\n");
    // As a listener and as a client.
    ASSERT_TRUE(broken.open("127.0.0.1", 0));
    ASSERT_TRUE(broken.bind());
    // Open, bind and listen are plain TCP steps and work without a context. The refusal comes at
    // accept, where a TLS connection would have to be created.
    ASSERT_TRUE(broken.listen(2));
    int port = boundPort(broken);
    SSLSocket client;
    ASSERT_TRUE(client.open("127.0.0.1", port));
    ASSERT_TRUE(client.connect());
    SSLSocket accepted;
    // The TCP connection is waiting in the queue, yet accept must fail and leave the target socket
    // closed.
    EXPECT_FALSE(broken.accept(&accepted));
    EXPECT_FALSE(accepted.isOpened());
    SSLSocket brokenClient(TCP, -1);
    ASSERT_TRUE(brokenClient.open("127.0.0.1", port));
    EXPECT_FALSE(brokenClient.connect());
    // A plain socket cannot take a TLS connection.
    Socket plain(TCP);
    EXPECT_FALSE(broken.accept(&plain));
    EXPECT_FALSE(broken.accept(nullptr));
}

// Without a TLS connection there is nothing to negotiate or check, so handshake answers 1 and the
// certificate counts as verified, while data calls move nothing and raise no error. The same holds
// after open(0), which sets up no TLS either.
TEST(SSLSocket, WithoutConnection) {
    SSLSocket socket;
    char buffer[8];
    EXPECT_EQ(socket.handshake(), 1);
    EXPECT_TRUE(socket.isCertificateVerified());
    EXPECT_EQ(socket.pending(), 0);
    EXPECT_EQ(socket.peek(buffer, 1, 8), 0u);
    EXPECT_EQ(socket.read(buffer, 1, 8), 0u);
    EXPECT_EQ(socket.write(buffer, 1, 8), 0u);
    EXPECT_EQ(socket.isAvailable(), 0);
    EXPECT_EQ(socket.isError(), 0);
    ASSERT_TRUE(socket.open(0));
    EXPECT_EQ(socket.handshake(), 1);
    EXPECT_TRUE(socket.isCertificateVerified());
    EXPECT_EQ(socket.read(buffer, 1, 8), 0u);
}

TEST(SSLSocket, BlockingHandshakeAndTraffic) {
    TlsPair pair;
    EXPECT_TRUE(pair.client.hasConnection());
    EXPECT_TRUE(pair.server.hasConnection());
    pair.handshake();
    EXPECT_EQ(pair.client.isAvailable(), 1);
    // Typed values in both byte orders; each drained read is followed by
    // the one raw read that answers 0.
    char none[8];
    for (int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        pair.client.setByteOrder(order);
        pair.server.setByteOrder(order);
        // Four different bytes make a wrong byte order visible: it would arrive as 0x04030201.
        ASSERT_TRUE(pair.client.writeInt(0x01020304));
        EXPECT_EQ(pair.server.readInt(), 0x01020304);
        EXPECT_EQ(pair.server.readRaw(none, 1, 8), 0u);
        ASSERT_TRUE(pair.client.writeDouble(-0.25));
        EXPECT_EQ(pair.server.readDouble(), -0.25);
        EXPECT_EQ(pair.server.readRaw(none, 1, 8), 0u);
    }
    // Whole elements written and read.
    const char text[] = "abcdefghijkl";
    // Write and read count elements, not bytes: three elements of 4 bytes carry the twelve
    // letters, without the terminating zero.
    EXPECT_EQ(pair.server.write(text, 4, 3), 3u);
    char buffer[16] = {};
    EXPECT_EQ(pair.client.read(buffer, 4, 3), 3u);
    EXPECT_EQ(std::string(buffer, 12), "abcdefghijkl");
    EXPECT_EQ(pair.client.isError(), 0);
    EXPECT_EQ(pair.server.isError(), 0);
}

TEST(SSLSocket, NonBlockingHandshake) {
    TlsPair pair;
    ASSERT_TRUE(pair.client.nonblock());
    ASSERT_TRUE(pair.server.nonblock());
    int clientResult = -1, serverResult = -1;
    bool sawWant = false;
    // Both sides take turns on one thread, which works because no call blocks. The limit of 200
    // rounds turns a stuck handshake into a failure instead of an endless loop.
    for (int round = 0; round < 200 && (clientResult != OK || serverResult != OK); round++) {
        if (clientResult != OK) clientResult = pair.client.handshake();
        if (serverResult != OK) serverResult = pair.server.handshake();
        // The starting value -1 is gone by now, since both sides have run at least once. Anything
        // but success or a wish to wait is a real error.
        for (int r : {clientResult, serverResult}) {
            if (r == SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_READ ||
                r == SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_WRITE) {
                sawWant = true;
            } else {
                ASSERT_EQ(r, OK);
            }
        }
        // Waits for the server's next bytes so the rounds are not used up by spinning.
        if (clientResult != OK) pair.client.isReadyToRead(10000);
    }
    EXPECT_EQ(clientResult, OK);
    EXPECT_EQ(serverResult, OK);
    // Shows that the handshake really went through the waiting state and did not finish in the
    // first calls.
    EXPECT_TRUE(sawWant);
}

TEST(SSLSocket, RawReadRuleAndPeek) {
    TlsPair pair;
    pair.handshake();
    char buffer[64] = {};
    // One record: read it, then 0 at once, then the next read waits for data.
    ASSERT_EQ(pair.client.write("abc", 1, 3), 3u);
    EXPECT_EQ(pair.server.readRaw(buffer, 1, 64), 3u);
    // The receive limit is two seconds, so a read that waited would take far longer than the half
    // second allowed here.
    uint64_t before = Time::getMicroseconds();
    EXPECT_EQ(pair.server.readRaw(buffer, 1, 64), 0u);
    EXPECT_LT(Time::getMicroseconds() - before, 500000u) << "the drained read must not wait";
    ASSERT_EQ(pair.client.write("de", 1, 2), 2u);
    EXPECT_EQ(pair.server.readRaw(buffer, 1, 64), 2u);
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_EQ(pair.server.readRaw(buffer, 1, 64), 0u);
    // A record read in pieces: pending bytes are read on, then the 0.
    ASSERT_EQ(pair.client.write("0123456789", 1, 10), 10u);
    // Two elements of 4 bytes answer 8, not 2. Peeking leaves the data in place, so all 10 bytes
    // are still pending afterwards.
    EXPECT_EQ(pair.server.peek(buffer, 4, 2), 8u) << "peek answers bytes";
    EXPECT_EQ(pair.server.pending(), 10);
    // One element takes 4 of the 10 bytes, which leaves the 6 that the next read returns.
    EXPECT_EQ(pair.server.readRaw(buffer, 4, 1), 1u);
    EXPECT_EQ(pair.server.pending(), 6);
    EXPECT_EQ(pair.server.readRaw(buffer, 1, 64), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(pair.server.readRaw(buffer, 1, 64), 0u);
    EXPECT_EQ(pair.server.isError(), 0) << "raw reads never set the error flag";
    EXPECT_EQ(pair.server.readRaw(buffer, 0, 4), 0u);
    EXPECT_EQ(pair.server.read(buffer, 0, 4), 0u);
    // SIZE_MAX / 2 times 4 does not fit in size_t. The request must be refused before anything is
    // read, because the wrapped product says nothing about the size of the buffer.
    EXPECT_EQ(pair.server.readRaw(buffer, SIZE_MAX / 2, 4), 0u);
    EXPECT_EQ(pair.server.isError(), 1) << "an overflowing request is refused";
    pair.server.close();
    EXPECT_EQ(pair.server.read(buffer, SIZE_MAX / 2, 4), 0u);
}

// A value cut into records, one byte each as a slow peer sends it: every
// read that asks for a size gathers the records until it is whole. The
// gathering read drains like any other: the raw read after it answers 0.
TEST(SSLSocket, ReadsGatherAValueAcrossRecords) {
    TlsPair pair;
    pair.handshake();
    // One write call per byte puts each byte in its own record. An ASSERT in here ends the lambda,
    // not the test.
    auto sendEach = [&](const std::string &bytes) {
        for (char c : bytes) ASSERT_EQ(pair.client.write(&c, 1, 1), 1u);
    };
    // In least-significant-first order the byte 0x11 sent first is the lowest, which gives
    // 0x44332211.
    sendEach("\x11\x22\x33\x44");
    EXPECT_EQ(pair.server.readInt(), 0x44332211);
    char none[8];
    EXPECT_EQ(pair.server.readRaw(none, 1, 8), 0u);
    pair.server.setByteOrder(Stream::STREAM_MSB);
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. Most significant byte first, these eight bytes are the double 1.0.
    sendEach(std::string("\x3f\xf0\0\0\0\0\0\0", 8));
    EXPECT_EQ(pair.server.readDouble(), 1.0);
    pair.server.setByteOrder(Stream::STREAM_LSB);
    sendEach("abcdefghijkl");
    char buffer[16] = {};
    EXPECT_EQ(pair.server.read(buffer, 4, 3), 3u);
    EXPECT_EQ(std::string(buffer, 12), "abcdefghijkl");
    ASSERT_TRUE(pair.client.writeString("whole"));
    EXPECT_STREQ(pair.server.readString().get(), "whole");
    EXPECT_EQ(pair.server.isError(), 0);
}

// A gathering read ends with what came when the peer closes, resets, or a
// wait would block: the receive timeout of the handle and non-blocking mode
// still bound it.
TEST(SSLSocket, GatheringEndsAtCloseTimeoutAndWouldBlock) {
    struct Case {
        const char *name;
        // Brings about the event that must end the read, on a pair whose server has received two
        // of the four bytes of an int.
        std::function<void(TlsPair &)> after;  // run once half a value has been sent
    };
    const std::vector<Case> cases = {
        {"close notification", [](TlsPair &pair) { pair.client.close(); }},
        {"reset", [](TlsPair &pair) { shutdown(pair.client.getFD(), SHUT_RDWR); }},
        {"receive timeout",
         [](TlsPair &pair) {
             // 200000 microseconds replace the two-second limit, so the case ends after a fifth of
             // a second.
             timeval limit = {0, 200000};
             setsockopt(pair.server.getFD(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
         }},
        {"non-blocking", [](TlsPair &pair) { ASSERT_TRUE(pair.server.nonblock()); }},
    };
    for (const Case &c : cases) {
        TlsPair pair;
        pair.handshake();
        ASSERT_EQ(pair.client.write("\x55", 1, 1), 1u);
        ASSERT_EQ(pair.client.write("\x66", 1, 1), 1u);
        ASSERT_TRUE(pair.server.isReadyToRead(2000000));
        c.after(pair);
        // The two bytes that came fill the low half, 0x55 first, and the two that did not come
        // stay zero: 0x00006655.
        EXPECT_EQ(pair.server.readInt(), 0x6655) << c.name;
    }
}

TEST(SSLSocket, CertificateVerificationFollowsTheResult) {
    {
        // The client does not trust the self-signed certificate.
        TlsPair pair;
        pair.handshake();
        EXPECT_FALSE(pair.client.isCertificateVerified());
        // The client sent no certificate.
        EXPECT_FALSE(pair.server.isCertificateVerified());
    }
    // Trusted from PEM text or from a file: the store is consulted during the
    // handshake.
    TempFiles files;
    std::string trusted = files.add("trusted.pem", serverIdentity().certificate);
    for (bool fromFile : {false, true}) {
        TlsPair pair;
        const int type = SSLSocket::SSL_SOCKET_LOADER_TYPE_X509_CACERT;
        // The client's TLS connection already exists at this point, so this also shows that a CA
        // certificate added between connect and handshake still counts.
        ASSERT_EQ(fromFile ? pair.client.load(type, trusted.c_str())
                           : pair.client.parse(type, serverIdentity().certificate.c_str()),
                  1);
        pair.handshake();
        EXPECT_TRUE(pair.client.isCertificateVerified()) << fromFile;
        pair.client.close();
        // The verdict outlasts the connection it came from.
        EXPECT_TRUE(pair.client.isCertificateVerified()) << "closed";
    }
}

TEST(SSLSocket, CloseSendsShutdown) {
    TlsPair pair;
    pair.handshake();
    EXPECT_EQ(pair.server.isAvailable(), 1);
    pair.client.close();
    EXPECT_FALSE(pair.client.hasConnection());
    EXPECT_FALSE(pair.client.isOpened());
    char buffer[8];
    // The read meets the close notification instead of data and answers 0; the availability check
    // is made after it.
    EXPECT_EQ(pair.server.read(buffer, 1, 8), 0u);
    EXPECT_EQ(pair.server.isAvailable(), 0) << "the close notification arrived";
}

TEST(SSLSocket, AbruptPeerCloseEndsAvailability) {
    TlsPair pair;
    pair.handshake();
    // The peer's TCP side ends without a close notification.
    ASSERT_EQ(shutdown(pair.client.getFD(), SHUT_RDWR), 0);
    char buffer[8];
    // The shutdown bypassed SSLSocket, so the server sees the bare end of the stream. That must
    // end the read as well, and without the error flag.
    EXPECT_EQ(pair.server.read(buffer, 1, 8), 0u);
    EXPECT_EQ(pair.server.isAvailable(), 0);
    EXPECT_EQ(pair.server.isError(), 0);
}

TEST(SSLSocket, WriteToClosedPeerDoesNotEndTheProcess) {
    TlsPair pair;
    pair.handshake();
    pair.client.close();
    std::vector<char> block(65536, 'q');
    size_t result = 1;
    // The first writes may succeed, as they just fill kernel buffers before the peer's refusal
    // arrives, so up to 100 blocks of 64 KB are sent until one fails. By default, writing to a
    // closed connection raises SIGPIPE, which would end the process.
    for (int i = 0; i < 100 && result == 1; i++) result = pair.server.write(block.data(), block.size(), 1);
    EXPECT_EQ(result, 0u);
}

TEST(SSLSocket, AcceptedConnectionsUseTheListenersContext) {
    TlsPair pair;
    pair.handshake();
    // The accepted sockets have their own contexts without any certificate,
    // or none at all; the listener's serves them.
    SSLSocket secondClient;
    // 42 is not a known method, so this socket has no context of its own and can work only through
    // the listener's.
    SSLSocket secondServer(TCP, 42);
    ASSERT_TRUE(secondClient.open("127.0.0.1", pair.port));
    ASSERT_TRUE(secondClient.connect());
    ASSERT_TRUE(pair.listener.accept(&secondServer));
    boundReads(secondClient);
    boundReads(secondServer);
    int clientResult = 0;
    std::thread peer([&] { clientResult = secondClient.handshake(); });
    EXPECT_EQ(secondServer.handshake(), OK);
    peer.join();
    EXPECT_EQ(clientResult, OK);
    ASSERT_EQ(secondServer.write("hi", 1, 2), 2u);
    char buffer[4] = {};
    EXPECT_EQ(secondClient.read(buffer, 1, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "hi");
}

// The client's handshake against a plain peer that does not speak TLS
// properly: the library's error codes come through as they are.
TEST(SSLSocket, HandshakeResultCodes) {
    // The data contains zero bytes, so the string built from it below takes an explicit length.
    const unsigned char closeNotify[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x01, 0x00};
    struct Case {
        const char *what;
        std::string reply;  // sent by the peer before it closes
        bool closeAfter;
        bool nonblocking;
        int result;
    };
    const Case cases[] = {
        {"peer closes at once", "", true, false, SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_ERROR_SSL},
        {"peer answers garbage", "HTTP/1.0 400 Bad Request\r\n\r\n", true, false,
         SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_ERROR_SSL},
        {"peer sends a close notification", std::string((const char *)closeNotify, sizeof(closeNotify)), false, false,
         SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_ERROR_ZERO_RETURN},
        {"silent peer, non-blocking", "", false, true, SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_READ},
    };
    for (const Case &c : cases) {
        // The peer is a plain socket, which lets the test decide each byte the client gets to see.
        Socket listener(TCP, "127.0.0.1", 0);
        ASSERT_TRUE(listener.bind());
        ASSERT_TRUE(listener.listen(2));
        SSLSocket client;
        ASSERT_TRUE(client.open("127.0.0.1", boundPort(listener)));
        ASSERT_TRUE(client.connect());
        Socket peer(TCP);
        ASSERT_TRUE(listener.accept(&peer));
        boundReads(client);
        // The reply is sent before the client begins, and waits in its receive buffer. That is why
        // this handshake needs no second thread.
        if (!c.reply.empty()) {
            ASSERT_EQ(peer.write(c.reply.data(), 1, c.reply.size()), c.reply.size());
        }
        if (c.closeAfter) peer.close();
        if (c.nonblocking) {
            // Set after connect, so that the TCP connection is complete and only the handshake
            // runs without blocking.
            ASSERT_TRUE(client.nonblock());
        }
        EXPECT_EQ(client.handshake(), c.result) << c.what;
        EXPECT_FALSE(client.isCertificateVerified()) << c.what;
    }
}

// The listener gets no certificate, and setup still succeeds up to accept; the lack shows in the
// handshake. The client's exact code is left open, it just must not be success. Closing both sides
// after the failure has to work too.
TEST(SSLSocket, ServerWithoutCertificateFailsTheHandshake) {
    SSLSocket listener;
    ASSERT_TRUE(listener.open("127.0.0.1", 0));
    ASSERT_TRUE(listener.bind());
    ASSERT_TRUE(listener.listen(2));
    SSLSocket client;
    SSLSocket server;
    ASSERT_TRUE(client.open("127.0.0.1", boundPort(listener)));
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(listener.accept(&server));
    boundReads(client);
    boundReads(server);
    int clientResult = 0;
    std::thread peer([&] { clientResult = client.handshake(); });
    int serverResult = server.handshake();
    peer.join();
    EXPECT_EQ(serverResult, SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_ERROR_SSL);
    EXPECT_NE(clientResult, OK);
    server.close();
    client.close();
}

TEST(SSLSocket, OldProtocolVersions) {
    struct Case {
        int clientMethod;
        int serverMethod;
    };
    const Case cases[] = {
        {SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_2, SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS},
        {SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS, SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_2},
        {SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_0, SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS},
        {SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_1, SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_1},
    };
    for (const Case &c : cases) {
        TlsPair pair(c.clientMethod, c.serverMethod);
        int clientResult = 0, serverResult = 0;
        // The two-result form is needed because some rows must fail, which the other form would
        // report as an error.
        pair.handshake(&clientResult, &serverResult);
        // Looking at the client's method is enough, since both rows with an old version have it on
        // the client side. In the first two rows one side is fixed to 1.2 and the other is
        // flexible, so they can agree.
        bool modern = c.clientMethod != SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_0 &&
                      c.clientMethod != SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_1;
        if (modern) {
            EXPECT_EQ(clientResult, OK) << c.clientMethod;
            EXPECT_EQ(serverResult, OK) << c.clientMethod;
        } else {
            // Refused by the library's default security level: a failure code.
            EXPECT_NE(clientResult, OK) << c.clientMethod;
            EXPECT_NE(serverResult, OK) << c.clientMethod;
        }
    }
}
