#pragma once

#include "TestSocketServer.h"

#include <memory>
#include <string>

// A TLS peer for tests on 127.0.0.1: it answers each connection's handshake with a certificate it
// made for itself when it started (self-signed, for "127.0.0.1", valid from now for a day), and
// then closes. No client trusts that certificate, so a client that checks certificates ends its
// transfer at the handshake; nothing needs to be stored or fetched for it.
class TestTlsServer
{
public:
    // Throws std::runtime_error when the key, the certificate or the listener cannot be made.
    TestTlsServer();
    ~TestTlsServer();

    // "https://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;
    int getHandshakeCount() const;

private:
    struct Identity;
    std::unique_ptr<Identity> identity;
    std::unique_ptr<TestSocketServer> server;
};
