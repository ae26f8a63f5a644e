#pragma once
// A Socket whose reads and writes go through a TLS or DTLS connection. Each
// object has its own library context for one protocol method; accepted
// connections use the listening socket's context.
#include <cstddef>

#include "core/Socket.h"

struct ssl_ctx_st;
struct ssl_st;

namespace Orvanel {

class SSLSocket : public Socket {
public:
    // Context methods.
    enum {
        SSL_SOCKET_SSL_CTX_METHOD_TLS = 0,
        SSL_SOCKET_SSL_CTX_METHOD_TLS_1_0 = 1,
        SSL_SOCKET_SSL_CTX_METHOD_TLS_1_1 = 2,
        SSL_SOCKET_SSL_CTX_METHOD_TLS_1_2 = 3,
        SSL_SOCKET_SSL_CTX_METHOD_DTLS = 4,
        SSL_SOCKET_SSL_CTX_METHOD_DTLS_1 = 5,
        SSL_SOCKET_SSL_CTX_METHOD_DTLS_1_2 = 6,
    };
    // Handshake results: the library's error codes, then success and failure.
    enum {
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_NONE = 0,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_SSL = 1,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_READ = 2,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_WRITE = 3,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_X509_LOOKUP = 4,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_SYSCALL = 5,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_ZERO_RETURN = 6,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_CONNECT = 7,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_ACCEPT = 8,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_ASYNC = 9,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_ASYNC_JOB = 10,
        SSL_SOCKET_SSL_HANDSHAKE_ERROR_WANT_CLIENT_HELLO_CB = 11,
        SSL_SOCKET_SSL_HANDSHAKE_OK = 100,
        SSL_SOCKET_SSL_HANDSHAKE_FAILED = 101,
    };
    // What load and parse read.
    enum {
        SSL_SOCKET_LOADER_TYPE_X509_CERT = 1,
        SSL_SOCKET_LOADER_TYPE_X509_CACERT = 2,
        SSL_SOCKET_LOADER_TYPE_RSA_KEY = 3,
    };

    SSLSocket();
    SSLSocket(int socketType, int method);
    ~SSLSocket() override;

    int getType() const override { return STREAM_SSL_SOCKET; }
    // True while a TLS connection exists, the peer's close notification has
    // not been received and no read has failed for good.
    int isAvailable() const override;
    // Gathers size * nmemb bytes across as many TLS records as they take, as
    // a TCP Socket waits for all of them: a value sent in several records
    // arrives whole. Ends early only when the connection ends or fails, or a
    // wait would block (non-blocking mode, or a receive timeout on the
    // handle). Every typed read comes here.
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    // The raw single read: delivers what one TLS read gives; after a read
    // that got data and left nothing decrypted, the next one answers 0 at
    // once, so loops that read until 0 end with what has arrived.
    size_t readRaw(void *ptr, size_t size, size_t nmemb);
    // A read here answers what one record held: text goes byte by byte.
    size_t readUpTo(char *buffer, size_t count, int stop) override { return Stream::readUpTo(buffer, count, stop); }
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

    // Sends the close notification first.
    void close() override;
    // other must be an SSLSocket. Neither runs the handshake.
    bool accept(Socket *other) override;
    bool connect() override;

    // Replaces the connection and the context with a new context for method;
    // a method outside 0..6 leaves no context.
    void initContext(int method);
    int handshake();
    bool isCertificateVerified() const;
    // From a PEM file or PEM text; 1 on success, else a message and 0.
    int load(int type, const char *path);
    int parse(int type, const char *text);
    int pending() const;
    // Answers bytes, not elements.
    size_t peek(void *ptr, size_t size, size_t nmemb);

    bool hasContext() const { return context != nullptr; }
    bool hasConnection() const { return ssl != nullptr; }

private:
    void freeConnection();
    // A new TLS connection from context on this socket's handle.
    bool attach(ssl_ctx_st *from, bool server);
    // Reads a certificate or key from a BIO (freed here) into the context.
    int useFromBio(int type, void *bio, const char *const *messages);
    static int fail(const char *const *messages, int index);
    // One TLS read of up to bytes bytes; 0 when it gave nothing, after
    // noting a failure that ends the connection's data.
    size_t readOnce(void *ptr, size_t bytes);
    size_t readRequest(const void *ptr, size_t size, size_t nmemb);

    ssl_ctx_st *context = nullptr;
    ssl_st *ssl = nullptr;
    bool lastReadGotData = false;
    // Set when a read failed with a fatal error: no more data will come.
    bool readFailed = false;
};

}  // namespace Orvanel
