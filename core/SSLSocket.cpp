#include "core/SSLSocket.h"

#include <mutex>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/InterpreterLock.h"
#include "core/Log.h"

namespace Orvanel {

namespace {

// Once per process, in this order.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        OPENSSL_init_ssl(0, nullptr);
        OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
        OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS, nullptr);
    });
}

// The fixed-version methods are deprecated but still offered.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
const SSL_METHOD *methodOf(int method) {
    switch (method) {
    case SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS: return TLS_method();
    case SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_0: return TLSv1_method();
    case SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_1: return TLSv1_1_method();
    case SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_TLS_1_2: return TLSv1_2_method();
    case SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_DTLS: return DTLS_method();
    case SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_DTLS_1: return DTLSv1_method();
    case SSLSocket::SSL_SOCKET_SSL_CTX_METHOD_DTLS_1_2: return DTLSv1_2_method();
    default: return nullptr;
    }
}
#pragma GCC diagnostic pop

// An encrypted key is refused instead of asking the terminal for a pass phrase.
int noPassPhrase(char *, int, int, void *) { return 0; }

const char *const LOAD_MESSAGES[] = {
    "SSLSocket::load(): Invalid loader type\n",
    "SSLSocket::load(): Couldn't load certificate\n",
    "SSLSocket::load(): Couldn't load CA certificate\n",
    "SSLSocket::load(): Couldn't load key\n",
    "SSLSocket::load(): Couldn't check key\n",
};
const char *const PARSE_MESSAGES[] = {
    "SSLSocket::parse(): Invalid loader type\n",
    "SSLSocket::parse(): Couldn't load certificate\n",
    "SSLSocket::parse(): Couldn't load CA certificate\n",
    "SSLSocket::parse(): Couldn't load key\n",
    "SSLSocket::parse(): Couldn't check key\n",
};
constexpr int CHECK_KEY = 4;

bool validLoaderType(int type) {
    return type >= SSLSocket::SSL_SOCKET_LOADER_TYPE_X509_CERT && type <= SSLSocket::SSL_SOCKET_LOADER_TYPE_RSA_KEY;
}

}  // namespace

// Prints the message of a loader type (0: invalid type, 4: key check) and answers 0.
int SSLSocket::fail(const char *const *messages, int index) {
    Log::error("%s", messages[index]);
    return 0;
}

SSLSocket::SSLSocket() : SSLSocket(SOCKET_SOCKET_TYPE_STREAM, SSL_SOCKET_SSL_CTX_METHOD_TLS) {}

SSLSocket::SSLSocket(int socketType, int method) : Socket(socketType) { initContext(method); }

// The Socket part closes the handle afterwards.
SSLSocket::~SSLSocket() {
    freeConnection();
    SSL_CTX_free(context);
}

void SSLSocket::initContext(int method) {
    initLibrary();
    freeConnection();
    SSL_CTX_free(context);
    context = nullptr;
    lastReadGotData = false;
    const SSL_METHOD *chosen = methodOf(method);
    if (chosen == nullptr) return;
    context = SSL_CTX_new(chosen);
    if (context != nullptr) SSL_CTX_set_default_passwd_cb(context, noPassPhrase);
}

// Sends the close notification (only a finished handshake has one to send),
// then frees the connection. The error queue is cleared around library calls
// so that each result is read on its own.
void SSLSocket::freeConnection() {
    if (ssl == nullptr) return;
    ERR_clear_error();
    if (SSL_is_init_finished(ssl)) SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
    ssl = nullptr;
    lastReadGotData = false;
    readFailed = false;
}

void SSLSocket::close() {
    freeConnection();
    Socket::close();
}

bool SSLSocket::attach(ssl_ctx_st *from, bool server) {
    SSL *created = SSL_new(from);
    if (created == nullptr || SSL_set_fd(created, handle) != 1) {
        SSL_free(created);
        close();
        return false;
    }
    if (server) {
        SSL_set_accept_state(created);
    } else {
        SSL_set_connect_state(created);
    }
    ssl = created;
    lastReadGotData = false;
    readFailed = false;
    return true;
}

// The connection is made from this listener's context, so its certificate
// and key serve every accepted connection.
bool SSLSocket::accept(Socket *other) {
    SSLSocket *peer = dynamic_cast<SSLSocket *>(other);
    if (peer == nullptr || !Socket::accept(peer)) return false;
    peer->freeConnection();
    if (context == nullptr) {
        peer->close();
        return false;
    }
    return peer->attach(context, true);
}

bool SSLSocket::connect() {
    if (!Socket::connect()) return false;
    freeConnection();
    if (context == nullptr) {
        close();
        return false;
    }
    return attach(context, false);
}

int SSLSocket::handshake() {
    if (!isOpened() || ssl == nullptr) return 1;
    ERR_clear_error();
    int result;
    {
        // The handshake waits for the peer: script code elsewhere runs meanwhile.
        InterpreterLock::Released released;
        result = SSL_is_server(ssl) ? SSL_accept(ssl) : SSL_connect(ssl);
    }
    if (result == 1) return SSL_SOCKET_SSL_HANDSHAKE_OK;
    if (result == 0) return SSL_SOCKET_SSL_HANDSHAKE_FAILED;
    return SSL_get_error(ssl, result);
}

// A peer that sent no certificate is not verified, although the library
// reports success for it.
bool SSLSocket::isCertificateVerified() const {
    if (!isOpened() || ssl == nullptr) return true;
    if (SSL_get0_peer_certificate(ssl) == nullptr) return false;
    return SSL_get_verify_result(ssl) == X509_V_OK;
}

// A connection whose reads failed for good (reset, or closed without the
// close notification) has nothing more to give either: loops on this test
// would otherwise never end.
int SSLSocket::isAvailable() const {
    return ssl != nullptr && !readFailed && SSL_get_shutdown(ssl) != SSL_RECEIVED_SHUTDOWN;
}

int SSLSocket::pending() const {
    if (!isOpened() || ssl == nullptr) return 0;
    int count = SSL_pending(ssl);
    return count < 0 ? 0 : count;
}

// Certificate and key arrive through a BIO, from a file or from memory, so
// that both paths share one set of checks.
int SSLSocket::useFromBio(int type, void *source, const char *const *messages) {
    BIO *bio = static_cast<BIO *>(source);
    if (bio == nullptr) return fail(messages, type);
    int message = 0;
    if (type == SSL_SOCKET_LOADER_TYPE_RSA_KEY) {
        EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, noPassPhrase, nullptr);
        // A key that does not belong to the certificate already in use is
        // told apart from one that cannot be read at all.
        X509 *certificate = SSL_CTX_get0_certificate(context);
        if (key == nullptr) {
            message = type;
        } else if (certificate != nullptr && X509_check_private_key(certificate, key) != 1) {
            message = CHECK_KEY;
        } else if (SSL_CTX_use_PrivateKey(context, key) != 1) {
            message = type;
        } else if (SSL_CTX_check_private_key(context) != 1) {
            message = CHECK_KEY;
        }
        EVP_PKEY_free(key);
    } else {
        X509 *certificate = PEM_read_bio_X509(bio, nullptr, noPassPhrase, nullptr);
        bool used = certificate != nullptr &&
                    (type == SSL_SOCKET_LOADER_TYPE_X509_CERT
                         ? SSL_CTX_use_certificate(context, certificate) == 1
                         : X509_STORE_add_cert(SSL_CTX_get_cert_store(context), certificate) == 1);
        if (!used) message = type;
        X509_free(certificate);
    }
    BIO_free(bio);
    ERR_clear_error();
    return message == 0 ? 1 : fail(messages, message);
}

int SSLSocket::load(int type, const char *path) {
    if (!validLoaderType(type)) return fail(LOAD_MESSAGES, 0);
    if (context == nullptr || path == nullptr) return fail(LOAD_MESSAGES, type);
    ERR_clear_error();
    // A CA file may hold several certificates.
    if (type == SSL_SOCKET_LOADER_TYPE_X509_CACERT) {
        int loaded = SSL_CTX_load_verify_locations(context, path, nullptr);
        ERR_clear_error();
        return loaded == 1 ? 1 : fail(LOAD_MESSAGES, type);
    }
    return useFromBio(type, BIO_new_file(path, "r"), LOAD_MESSAGES);
}

int SSLSocket::parse(int type, const char *text) {
    if (!validLoaderType(type)) return fail(PARSE_MESSAGES, 0);
    if (context == nullptr || text == nullptr) return fail(PARSE_MESSAGES, type);
    ERR_clear_error();
    BIO *bio = BIO_new(BIO_s_mem());
    if (bio != nullptr && BIO_puts(bio, text) < 0) {
        BIO_free(bio);
        bio = nullptr;
    }
    return useFromBio(type, bio, PARSE_MESSAGES);
}

size_t SSLSocket::peek(void *ptr, size_t size, size_t nmemb) {
    size_t bytes = 0;
    if (!isOpened() || ssl == nullptr || ptr == nullptr || !elementBytes(size, nmemb, &bytes)) return 0;
    ERR_clear_error();
    size_t peeked = 0;
    if (SSL_peek_ex(ssl, ptr, bytes, &peeked) != 1) return 0;
    return peeked;
}

// The bytes a read asks for; 0 when it has nothing to read into or from,
// with the error flag set when the count overflows.
size_t SSLSocket::readRequest(const void *ptr, size_t size, size_t nmemb) {
    if (!isOpened() || ssl == nullptr || ptr == nullptr || size == 0) return 0;
    size_t bytes = 0;
    if (elementBytes(size, nmemb, &bytes)) return bytes;
    error = 1;
    return 0;
}

size_t SSLSocket::readOnce(void *ptr, size_t bytes) {
    ERR_clear_error();
    size_t got = 0;
    int result;
    {
        InterpreterLock::Released released;
        result = SSL_read_ex(ssl, ptr, bytes, &got);
    }
    if (result == 1) return got;
    int reason = SSL_get_error(ssl, result);
    if (reason == SSL_ERROR_SSL || reason == SSL_ERROR_SYSCALL) readFailed = true;
    return 0;
}

// One TLS read answers at most one record, and a peer may cut a value into
// as many records as it likes: the bytes are gathered until all are there.
// A closed, reset or failed connection gives 0 from the library at once, and
// a would-block answer (non-blocking mode or a receive timeout) ends the
// read as well, so the loop never waits longer than one blocking read does.
// As every TLS read, it leaves the error flag alone.
size_t SSLSocket::read(void *ptr, size_t size, size_t nmemb) {
    const size_t bytes = readRequest(ptr, size, nmemb);
    if (bytes == 0) return 0;
    char *data = static_cast<char *>(ptr);
    size_t done = 0;
    while (done < bytes) {
        size_t got = readOnce(data + done, bytes - done);
        if (got == 0) break;
        done += got;
    }
    lastReadGotData = done > 0;
    return done / size;
}

// A read that got data and left nothing decrypted makes the next raw read
// answer 0 without waiting: loops that read until 0 end with the data
// received so far. The read after that waits for new data again.
size_t SSLSocket::readRaw(void *ptr, size_t size, size_t nmemb) {
    const size_t bytes = readRequest(ptr, size, nmemb);
    if (bytes == 0) return 0;
    if (lastReadGotData && SSL_pending(ssl) <= 0) {
        lastReadGotData = false;
        return 0;
    }
    size_t got = readOnce(ptr, bytes);
    if (got > 0) lastReadGotData = true;
    return got / size;
}

size_t SSLSocket::write(const void *ptr, size_t size, size_t nmemb) {
    if (!isOpened() || ssl == nullptr || ptr == nullptr || size == 0) return 0;
    size_t bytes = 0;
    if (!elementBytes(size, nmemb, &bytes)) {
        error = 1;
        return 0;
    }
    ERR_clear_error();
    size_t written = 0;
    int result;
    {
        InterpreterLock::Released released;
        result = SSL_write_ex(ssl, ptr, bytes, &written);
    }
    if (result != 1) written = 0;
    return written / size;
}

}  // namespace Orvanel
