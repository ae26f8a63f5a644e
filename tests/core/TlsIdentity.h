#pragma once
// A private key and a self-signed certificate for it, made in memory through
// the library for TLS tests and benchmarks (no key files are kept).
#include <functional>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace OrvanelTest {

struct TlsIdentity {
    std::string key;
    std::string certificate;
    std::string encryptedKey;  // the key under the pass phrase "secret"

    TlsIdentity() {
        EVP_PKEY *pkey = EVP_EC_gen("P-256");
        X509 *cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 365);
        X509_set_pubkey(cert, pkey);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)"localhost", -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, pkey, EVP_sha256());
        key = pem([&](BIO *b) { return PEM_write_bio_PrivateKey(b, pkey, nullptr, nullptr, 0, nullptr, nullptr); });
        certificate = pem([&](BIO *b) { return PEM_write_bio_X509(b, cert); });
        encryptedKey = pem([&](BIO *b) {
            return PEM_write_bio_PrivateKey(b, pkey, EVP_aes_128_cbc(), (unsigned char *)"secret", 6, nullptr, nullptr);
        });
        X509_free(cert);
        EVP_PKEY_free(pkey);
    }

private:
    static std::string pem(const std::function<int(BIO *)> &write) {
        BIO *bio = BIO_new(BIO_s_mem());
        write(bio);
        char *data = nullptr;
        long length = BIO_get_mem_data(bio, &data);
        std::string text(data, (size_t)length);
        BIO_free(bio);
        return text;
    }
};

}  // namespace OrvanelTest
