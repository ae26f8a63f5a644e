// Loopback TCP in 64 KiB elements through Socket against raw send/recv, and
// the same through SSLSocket; then both again from a script, which writes a
// 64 KiB Blob per call through the checking wrapper and the call adapter.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <type_traits>
#include <vector>

#include "bench/support/ScriptFile.h"
#include "core/Memory.h"
#include "core/SSLSocket.h"
#include "script/binding/ExternTypeId.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"
#include "tests/core/TlsIdentity.h"

using namespace Orvanel;

namespace {

// Sends fixed-size blocks over a loopback connection and measures throughput, with a second thread
// draining the far end. Pair sets up the three sockets on one thread; the TLS benchmarks then run
// shake before any data flows. Each writer loop ends in the same order: close the client, which
// lets the reader finish, then join the reader, and only then let the pair go.
constexpr size_t BLOCK = 64 * 1024;
constexpr int TCP = Socket::SOCKET_SOCKET_TYPE_STREAM;

// The listener is opened on port 0, which lets the system choose a free port; this reads the
// choice back in host byte order.
int boundPort(const Socket &socket) {
    sockaddr_in address;
    socklen_t length = sizeof(address);
    getsockname(socket.getFD(), (sockaddr *)&address, &length);
    return ntohs(address.sin_port);
}

// Listener, client and accepted server on 127.0.0.1, built from the same
// constructor arguments.
template <class S>
struct Pair {
    S listener;
    S client;
    S server;
    bool ready = false;

    // The arguments are taken by value because they are used three times. identity is read only
    // for SSLSocket, so plain pairs pass nullptr.
    template <class... A>
    explicit Pair(const OrvanelTest::TlsIdentity *identity, A... args) : listener(args...), client(args...), server(args...) {
        if constexpr (std::is_same_v<S, SSLSocket>) {
            listener.parse(SSLSocket::SSL_SOCKET_LOADER_TYPE_X509_CERT, identity->certificate.c_str());
            listener.parse(SSLSocket::SSL_SOCKET_LOADER_TYPE_RSA_KEY, identity->key.c_str());
        }
        // The order matters: the port is known only after bind, and the client can connect before
        // accept is called because the listening socket queues it. The first failure skips the
        // rest and leaves ready false.
        ready = listener.open("127.0.0.1", 0) && listener.bind() && listener.listen(2) &&
                client.open("127.0.0.1", boundPort(listener)) && client.connect() && listener.accept(&server);
    }
};

template <class S>
bool connected(benchmark::State &state, const Pair<S> &pair) {
    if (!pair.ready) state.SkipWithError("no loopback connection");
    return pair.ready;
}

// The reader drains until the writer's side is closed.
void drainSocket(Socket *server) {
    // Reads one element of BLOCK bytes at a time; any result other than 1 ends the loop.
    std::vector<char> buffer(BLOCK);
    while (server->read(buffer.data(), BLOCK, 1) == 1) {
    }
}

// Here the element is one byte and the count is BLOCK, the reverse of drainSocket, and isAvailable
// decides when to stop.
void drainTls(SSLSocket *server) {
    std::vector<char> buffer(BLOCK);
    while (server->isAvailable()) server->read(buffer.data(), 1, BLOCK);
}

void socketWrite(benchmark::State &state) {
    Pair<Socket> pair(nullptr, TCP);
    if (!connected(state, pair)) return;
    // The reader has to run before the first write, or the socket buffers would fill up and the
    // writer would block.
    std::thread reader(drainSocket, &pair.server);
    std::vector<char> block(BLOCK, 'x');
    for (auto _ : state) {
        // There is no return here, so the close and join below still run; destroying a thread that
        // was not joined would end the program.
        if (pair.client.write(block.data(), BLOCK, 1) != 1) state.SkipWithError("write failed");
    }
    pair.client.close();
    reader.join();
    state.SetBytesProcessed(state.iterations() * (int64_t)BLOCK);
}

void rawSendRecv(benchmark::State &state) {
    Pair<Socket> pair(nullptr, TCP);
    if (!connected(state, pair)) return;
    int in = pair.server.getFD();
    std::thread reader([in] {
        std::vector<char> buffer(BLOCK);
        for (;;) {
            size_t done = 0;
            // recv may deliver part of a block: after 40000 bytes the next call asks for the
            // remaining 25536. Zero means the peer closed, a negative value an error, and both end
            // the thread.
            while (done < BLOCK) {
                ssize_t got = recv(in, buffer.data() + done, BLOCK - done, 0);
                if (got <= 0) return;
                done += (size_t)got;
            }
        }
    });
    int out = pair.client.getFD();
    std::vector<char> block(BLOCK, 'x');
    for (auto _ : state) {
        size_t done = 0;
        while (done < BLOCK) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
            // SIGPIPE that would kill the process.
            ssize_t sent = send(out, block.data() + done, BLOCK - done, MSG_NOSIGNAL);
            if (sent <= 0) break;
            done += (size_t)sent;
        }
    }
    pair.client.close();
    reader.join();
    state.SetBytesProcessed(state.iterations() * (int64_t)BLOCK);
}

// A TLS pair whose handshake has completed, or an error on the state.
bool shake(benchmark::State &state, Pair<SSLSocket> &pair) {
    if (!connected(state, pair)) return false;
    // Both ends must take part in the handshake at once, so the server's half runs on its own
    // thread. It is joined before the result is examined, since it holds a reference to pair.
    std::thread peer([&] { pair.server.handshake(); });
    int shaken = pair.client.handshake();
    peer.join();
    if (shaken != SSLSocket::SSL_SOCKET_SSL_HANDSHAKE_OK) {
        state.SkipWithError("handshake failed");
        return false;
    }
    return true;
}

// Made on first use and shared by both TLS benchmarks.
const OrvanelTest::TlsIdentity &identity() {
    static OrvanelTest::TlsIdentity made;
    return made;
}

void tlsWrite(benchmark::State &state) {
    Pair<SSLSocket> pair(&identity(), TCP, (int)SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS);
    if (!shake(state, pair)) return;
    std::thread reader(drainTls, &pair.server);
    std::vector<char> block(BLOCK, 'x');
    for (auto _ : state) {
        if (pair.client.write(block.data(), BLOCK, 1) != 1) state.SkipWithError("write failed");
    }
    pair.client.close();
    reader.join();
    state.SetBytesProcessed(state.iterations() * (int64_t)BLOCK);
}

// The script writes its 64 KiB Blob to the client it is handed (a handle
// the script does not own); a native thread drains the server side.
template <class S>
void scriptWrite(benchmark::State &state, S &client, void (*drain)(S *), S *server) {
    // The Blob is a global, so one serves every call, and it is rewound before each write. The
    // 65536 in the text must stay equal to BLOCK, which the result is checked against.
    OrvanelBench::ScriptFile script(
        "Blob block = new Blob(65536);\n"
        "int send(Socket s) { block.seekSet(0); return s.writeStream(block, 65536); }\n");
    Interpreter interpreter;
    // Loading comes before the reader thread starts, so this early return leaves no thread to
    // join.
    if (script.path.empty() || !interpreter.load(script.path.c_str())) {
        state.SkipWithError("the script did not load");
        return;
    }
    Variable handle;
    // The handle refers to the caller's client, which must outlive the calls below.
    handle.setExternClassObject(&interpreter, ExternTypeId::get<S *>(), &client, 0, 0);
    std::thread reader(drain, server);
    Variable result;
    for (auto _ : state) {
        interpreter.runFunctionByName(result, "send", 1, &handle);
        if (result.getIntSafe() != (int)BLOCK) state.SkipWithError("write failed");
    }
    client.close();
    reader.join();
    state.SetBytesProcessed(state.iterations() * (int64_t)BLOCK);
}

void scriptSocketWrite(benchmark::State &state) {
    Pair<Socket> pair(nullptr, TCP);
    if (!connected(state, pair)) return;
    scriptWrite<Socket>(state, pair.client, drainSocket, &pair.server);
}

void scriptTlsWrite(benchmark::State &state) {
    Pair<SSLSocket> pair(&identity(), TCP, (int)SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS);
    if (!shake(state, pair)) return;
    scriptWrite<SSLSocket>(state, pair.client, drainTls, &pair.server);
}

}  // namespace

// Wall-clock time is used because part of the work happens on the reader thread and waiting on the
// socket takes no CPU time.
BENCHMARK(socketWrite)->UseRealTime();
BENCHMARK(rawSendRecv)->UseRealTime();
BENCHMARK(tlsWrite)->UseRealTime();
BENCHMARK(scriptSocketWrite)->UseRealTime();
BENCHMARK(scriptTlsWrite)->UseRealTime();
