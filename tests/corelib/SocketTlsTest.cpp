// TLS from scripts against the openssl command and against each other. The
// certificates are made here, in a fresh folder, by the openssl command;
// the scripts beside this file (tls/) take the folder and a port as their
// arguments and run in a forked copy of this process. Everything talks on
// 127.0.0.1; every child is ended by its own id and every wait is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "script/runtime/Program.h"
#include "tests/corelib/support/ChildProcesses.h"
#include "tests/script/runtime/support/ScriptFiles.h"

using ChildProcessesTest::Child;
using ChildProcessesTest::readFile;

namespace {

// A port the system has just handed out and taken back: free for the next
// listener, which asks for address reuse.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// True once a TCP socket listens on the port (the kernel's table shows it),
// waiting at most limitMs.
bool waitListening(int port, int limitMs) {
    char wanted[8];
    snprintf(wanted, sizeof(wanted), ":%04X", port);
    for (int waited = 0; waited < limitMs; waited += 20) {
        std::istringstream table(readFile("/proc/net/tcp"));
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted) return true;
        }
        usleep(20000);
    }
    return false;
}

class SocketTls : public testing::Test {
protected:
    // The server's certificate and key, and a key of another certificate.
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);  // a child's input pipe may close under a write
        folder = new ScriptFilesTest::ScriptFiles();
        for (const char *name : {"", "other_"}) {
            Child openssl;
            const std::string prefix = folder->path(name);
            ASSERT_TRUE(openssl.spawn({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                                       "/CN=localhost", "-days", "2", "-keyout", prefix + "key.pem", "-out",
                                       prefix + "cert.pem"},
                                      "/dev/null", folder->path("req.err")))
                << "the openssl command is needed";
            ASSERT_EQ(openssl.wait(30000), 0) << readFile(folder->path("req.err"));
        }
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // Starts the script tls/<name>.ovs with the folder and port.
    static void startScript(Child &child, const std::string &name, int port) {
        const std::string data = getenv("ORVANEL_TEST_DATA") ? getenv("ORVANEL_TEST_DATA") : "";
        const std::string script = data + "/../corelib/tls/" + name + ".ovs";
        const std::string portText = std::to_string(port);
        const std::string dir = folder->dir;
        ASSERT_TRUE(child.fork(
            [&] {
                char *argv[] = {const_cast<char *>("orvanel"), const_cast<char *>(script.c_str()),
                                const_cast<char *>(dir.c_str()), const_cast<char *>(portText.c_str()), nullptr};
                return Orvanel::runProgram(4, argv);
            },
            folder->path(name + ".out"), folder->path(name + ".err")));
    }
    // Runs the script to its end (20 s at most) and answers its exit code.
    static int runScript(const std::string &name, int port) {
        Child child;
        startScript(child, name, port);
        return child.wait(20000);
    }
    static std::string out(const std::string &name) { return readFile(folder->path(name + ".out")); }
    static std::string err(const std::string &name) { return readFile(folder->path(name + ".err")); }

    static ScriptFilesTest::ScriptFiles *folder;
};

ScriptFilesTest::ScriptFiles *SocketTls::folder = nullptr;

// An HTTP/1.0 request to openssl's web server, verified by the certificate
// loaded as an authority; a TLS 1.0-only context fails its handshake with
// the library's error code, as the system's defaults refuse that version.
TEST_F(SocketTls, ScriptClientFetchesAPageFromOpensslServer) {
    const int port = freePort();
    Child server;
    ASSERT_TRUE(server.spawn({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-www", "-cert",
                              folder->path("cert.pem"), "-key", folder->path("key.pem")},
                             folder->path("s_server.out"), folder->path("s_server.err")));
    ASSERT_TRUE(waitListening(port, 10000)) << readFile(folder->path("s_server.err"));
    EXPECT_EQ(runScript("https_client", port), 0) << err("https_client");
    EXPECT_EQ(out("https_client"), "1 1 1 100 1\n1 HTTP/1.0 200 ok\n1 1 0\n");
    EXPECT_EQ(err("https_client"), "");
    server.stop();
}

// openssl's client connects to a script server, reads its greeting and
// sends a line back; the client sends no certificate, so the server's
// connection is not verified.
TEST_F(SocketTls, ScriptServerServesOpensslClient) {
    const int port = freePort();
    Child script;
    startScript(script, "tls_server", port);
    ASSERT_TRUE(waitListening(port, 10000)) << out("tls_server") << err("tls_server");
    Child client;
    ASSERT_TRUE(client.spawn({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port)},
                             folder->path("s_client.out"), folder->path("s_client.err"), true));
    EXPECT_TRUE(client.write("hello from s_client\n"));
    EXPECT_EQ(script.wait(20000), 0) << err("tls_server");
    EXPECT_EQ(out("tls_server"), "1 1 1 1\n1 100 0\nhello from s_client\n");
    EXPECT_EQ(err("tls_server"), "");
    client.closeInput();
    client.wait(5000);
    client.stop();
    EXPECT_NE(readFile(folder->path("s_client.out")).find("hello from the script\n"), std::string::npos)
        << readFile(folder->path("s_client.out"));
}

TEST_F(SocketTls, ScriptToScriptHandshakesDataAndAClosedPeer) {
    EXPECT_EQ(runScript("tls_pair", freePort()), 3) << err("tls_pair");
    EXPECT_EQ(out("tls_pair"),
              "listen 1 1 1 1\n"
              "connect 1 1 2\nhandshake 100 100\nverified 0 0\n"
              "connect 1 1 2\nhandshake 100 100\nverified 1 1 3\n"
              "reads 5 2 2 g\n"
              "values 1020304 sealed\n"
              "closed 1 0 0 0 0\n"
              "connect 1 1 2\nhandshake 100 100\nwrites 1 0\n");
    EXPECT_EQ(err("tls_pair"), "");
}

TEST_F(SocketTls, LoadAndParseEachTypeAndTheirFailures) {
    EXPECT_EQ(runScript("tls_files", 0), 0) << err("tls_files");
    EXPECT_EQ(out("tls_files"), "load 1 1 1\nparse 1 1 1\ndtls 1 1\nbad files 0 0 0 0 0 0\nbad texts 0 0 0 0 0 0\n");
    EXPECT_EQ(err("tls_files"),
              "SSLSocket::load(): Couldn't load certificate\n"
              "SSLSocket::load(): Couldn't load CA certificate\n"
              "SSLSocket::load(): Couldn't load key\n"
              "SSLSocket::load(): Couldn't check key\n"
              "SSLSocket::load(): Invalid loader type\n"
              "SSLSocket::load(): Couldn't load certificate\n"
              "SSLSocket::parse(): Couldn't load certificate\n"
              "SSLSocket::parse(): Couldn't load CA certificate\n"
              "SSLSocket::parse(): Couldn't load key\n"
              "SSLSocket::parse(): Couldn't check key\n"
              "SSLSocket::parse(): Invalid loader type\n"
              "SSLSocket::parse(): Couldn't load certificate\n");
}

}  // namespace
