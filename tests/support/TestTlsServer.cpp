#include "TestTlsServer.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <stdexcept>

struct TestTlsServer::Identity
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = nullptr;
    std::atomic<int> handshakes { 0 };

    Identity()
    {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        context = SSL_CTX_new(TLS_server_method());
        if (key == nullptr || certificate == nullptr || context == nullptr || !makeCertificate()
            || SSL_CTX_use_certificate(context, certificate) != 1 || SSL_CTX_use_PrivateKey(context, key) != 1)
        {
            release();
            throw std::runtime_error("TestTlsServer: cannot make a certificate");
        }
    }

    ~Identity() { release(); }

    bool makeCertificate()
    {
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 60 * 60);
        X509_set_pubkey(certificate, key);
        auto* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        return X509_sign(certificate, key, EVP_sha256()) > 0;
    }

    void release()
    {
        SSL_CTX_free(context);
        X509_free(certificate);
        EVP_PKEY_free(key);
        context = nullptr;
        certificate = nullptr;
        key = nullptr;
    }

    void handshake(int socket)
    {
        SSL* connection = SSL_new(context);
        if (connection == nullptr)
            return;
        SSL_set_fd(connection, socket);
        // The client gives up on the certificate, so the handshake fails on this side too.
        SSL_accept(connection);
        ++handshakes;
        SSL_free(connection);
    }
};

TestTlsServer::TestTlsServer() : identity(std::make_unique<Identity>())
{
    server = std::make_unique<TestSocketServer>([this](int socket) { identity->handshake(socket); });
}

TestTlsServer::~TestTlsServer()
{
    server.reset();
}

std::string TestTlsServer::url(const std::string& path) const
{
    return server->url("https") + path;
}

int TestTlsServer::getHandshakeCount() const
{
    return identity->handshakes;
}
