// The TLS port of selvane: a key file made by the test, clients of several
// protocol versions, and the MinTLS setting.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <signal.h>

#include <poll.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::Selvane;

// A self-signed certificate and its key (EC P-256, or RSA), both in one PEM file.
std::string WriteKeyFile(const TestScratch& scratch, bool rsa = false) {
    EVP_PKEY* key = rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    std::string path = scratch.Path(rsa ? "rsa.pem" : "server.pem");
    FILE* f = fopen(path.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_X509(f, cert);
    fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
    return path;
}

// Connects with the protocol versions given; the reply to a WSDL request, or
// "" when the hand-shake failed (or took longer than the seconds, when given).
std::string TlsGet(int port, int minVersion, int maxVersion, const char* ciphers = "DEFAULT", int seconds = 0) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, (std::string(ciphers) + ":@SECLEVEL=0").c_str());
    SSL_CTX_set_min_proto_version(ctx, minVersion);
    SSL_CTX_set_max_proto_version(ctx, maxVersion);
    int s = selvanetest::ConnectTcp(port);
    std::string reply;
    if (s >= 0 && seconds > 0) {
        timeval t{seconds, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    }
    if (s >= 0) {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, s);
        if (SSL_connect(ssl) == 1) {
            std::string request = "GET /ostrel.wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
            SSL_write(ssl, request.data(), static_cast<int>(request.size()));
            char block[4096];
            int n;
            while ((n = SSL_read(ssl, block, sizeof block)) > 0) reply.append(block, static_cast<size_t>(n));
        }
        SSL_free(ssl);
        close(s);
    }
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return reply;
}

TEST(SelvaneTlsTest, ServesTls12AndRefusesOlderClients) {
    TestScratch scratch;
    std::string key = WriteKeyFile(scratch);
    Selvane server(scratch.Dir());
    server.Config("Selvane/SSL/KeyFile=" + key + "\n");
    ASSERT_TRUE(server.Start({}, true)) << server.Err();
    std::string reply = TlsGet(server.tlsPort, TLS1_2_VERSION, TLS1_2_VERSION);
    EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK") << reply.substr(0, 200);
    // The address of the document is the secure one.
    EXPECT_NE(reply.find("location=\"https://127.0.0.1/\""), std::string::npos);
    EXPECT_EQ(TlsGet(server.tlsPort, TLS1_1_VERSION, TLS1_1_VERSION), "");
    EXPECT_EQ(TlsGet(server.tlsPort, TLS1_3_VERSION, TLS1_3_VERSION).substr(0, 15), "HTTP/1.1 200 OK");
    // The plain port is served beside it.
    selvanetest::HttpClient plain(server.port);
    EXPECT_EQ(plain.Get("/ostrel.wsdl").status, 200);
}

// Whether this machine's OpenSSL has the TLS 1.2 suite at all: some builds
// leave out whole families (DHE-RSA among them).
bool LocalSuite(const char* cipher) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(ctx, 0);
    bool has = SSL_CTX_set_cipher_list(ctx, (std::string(cipher) + ":@SECLEVEL=0").c_str()) == 1;
    if (has) {
        has = false;
        STACK_OF(SSL_CIPHER)* list = SSL_CTX_get_ciphers(ctx);
        for (int i = 0; i < sk_SSL_CIPHER_num(list); ++i)
            if (std::string(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(list, i))) == cipher) has = true;
    }
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return has;
}

// The TLS 1.2 suite the server picks from every suite this OpenSSL offers, or
// "" when the hand-shake failed.
std::string ChosenTls12Suite(int port) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, "ALL:COMPLEMENTOFALL:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    std::string chosen;
    int s = selvanetest::ConnectTcp(port);
    if (s >= 0) {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, s);
        if (SSL_connect(ssl) == 1) chosen = SSL_get_cipher_name(ssl);
        SSL_free(ssl);
        close(s);
    }
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return chosen;
}

// TLS 1.2 offers only forward-secret key exchange with AEAD ciphers; DHE
// with the DH parameters of DHFile, ECDHE always; TLS 1.3 as before. A row
// whose suite this machine's OpenSSL does not have cannot be tried and is
// passed over (the server's own library cannot offer it either).
TEST(SelvaneTlsTest, Tls12OffersOnlyForwardSecretSuites) {
    TestScratch scratch;
    std::string key = WriteKeyFile(scratch, true);
    std::string dh = scratch.Path("dh.pem");
    ASSERT_EQ(system(("openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out " + dh).c_str()), 0);
    Selvane server(scratch.Dir());
    server.Config("Selvane/SSL/KeyFile=" + key + "\nSelvane/SSL/DHFile=" + dh + "\n");
    ASSERT_TRUE(server.Start({}, true)) << server.Err();
    struct Case {
        const char* ciphers;
        bool served;
    } cases[] = {
        {"AES128-GCM-SHA256", false},  {"AES256-SHA256", false},      {"ECDHE-RSA-AES128-SHA256", false},
        {"DHE-RSA-AES256-SHA", false}, {"ECDHE-RSA-AES128-GCM-SHA256", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true}, {"DHE-RSA-AES256-GCM-SHA384", true},
    };
    int tried = 0;
    for (const Case& c : cases) {
        if (!LocalSuite(c.ciphers)) {
            std::printf("  %s: not in this OpenSSL, not tried\n", c.ciphers);
            continue;
        }
        ++tried;
        std::string reply = TlsGet(server.tlsPort, TLS1_2_VERSION, TLS1_2_VERSION, c.ciphers);
        EXPECT_EQ(reply.substr(0, 15) == "HTTP/1.1 200 OK", c.served) << c.ciphers;
    }
    // ECDHE with AES-GCM is in every OpenSSL 3 build.
    EXPECT_GE(tried, 2);
    // Offered everything the library has, the server still picks a
    // forward-secret AEAD suite.
    std::string chosen = ChosenTls12Suite(server.tlsPort);
    ASSERT_NE(chosen, "") << server.Err();
    EXPECT_TRUE(chosen.rfind("ECDHE-", 0) == 0 || chosen.rfind("DHE-", 0) == 0) << chosen;
    EXPECT_TRUE(chosen.find("GCM") != std::string::npos || chosen.find("CHACHA20") != std::string::npos) << chosen;
    EXPECT_EQ(TlsGet(server.tlsPort, TLS1_3_VERSION, TLS1_3_VERSION).substr(0, 15), "HTTP/1.1 200 OK");
}

// A secure connection that waits for its first request does not hold a stop.
TEST(SelvaneTlsTest, AnIdleSecureConnectionDoesNotHoldTheStop) {
    TestScratch scratch;
    std::string key = WriteKeyFile(scratch);
    Selvane server(scratch.Dir());
    server.Config("Selvane/SSL/KeyFile=" + key + "\n");
    ASSERT_TRUE(server.Start({}, true)) << server.Err();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    int s = selvanetest::ConnectTcp(server.tlsPort);
    ASSERT_GE(s, 0);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, s);
    EXPECT_EQ(SSL_connect(ssl), 1);
    auto stopped = std::chrono::steady_clock::now();
    server.process.Signal(SIGTERM);
    EXPECT_EQ(server.process.Wait(), 0) << server.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    SSL_free(ssl);
    close(s);
    SSL_CTX_free(ctx);
    ERR_clear_error();
}

// The hand-shake runs on the connection's own thread, within the header
// time-out: connections that never begin one hold up nobody, and end.
TEST(SelvaneTlsTest, IdleConnectionsDoNotHoldUpOtherHandshakes) {
    TestScratch scratch;
    std::string key = WriteKeyFile(scratch);
    Selvane server(scratch.Dir());
    server.Config("Selvane/SSL/KeyFile=" + key + "\nSelvane/HeaderTimeout=2\n");
    ASSERT_TRUE(server.Start({}, true)) << server.Err();
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(selvanetest::ConnectTcp(server.tlsPort));
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        std::string reply = TlsGet(server.tlsPort, TLS1_2_VERSION, TLS1_3_VERSION, "DEFAULT", 5);
        EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK") << i;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    for (int s : idle) {
        pollfd p = {s, POLLIN, 0};
        char c;
        EXPECT_TRUE(poll(&p, 1, 4000) == 1 && recv(s, &c, 1, 0) <= 0);
        close(s);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Out of descriptors, both ports go on accepting once connections end.
TEST(SelvaneTlsTest, BothPortsServeAgainAfterDescriptorsRunOut) {
    TestScratch scratch;
    std::string key = WriteKeyFile(scratch);
    Selvane server(scratch.Dir());
    server.Config("Selvane/SSL/KeyFile=" + key + "\nSelvane/MaxConnections=1000\n");
    server.descriptorLimit = "40:40";
    ASSERT_TRUE(server.Start({}, true)) << server.Err();
    std::vector<int> sockets;
    for (int i = 0; i < 40; ++i) {
        sockets.push_back(selvanetest::ConnectTcp(server.port));
        sockets.push_back(selvanetest::ConnectTcp(server.tlsPort));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int s : sockets)
        if (s >= 0) close(s);
    EXPECT_TRUE(WaitUntil([&] {
        selvanetest::HttpClient plain(server.port);
        return plain.Request("GET", "/ostrel.wsdl", "", "", {}, 2).status == 200;
    })) << server.Err();
    EXPECT_TRUE(WaitUntil([&] {
        return TlsGet(server.tlsPort, TLS1_2_VERSION, TLS1_3_VERSION, "DEFAULT", 2).substr(0, 15) == "HTTP/1.1 200 OK";
    })) << server.Err();
    EXPECT_FALSE(server.process.Exited());
}

TEST(SelvaneTlsTest, MinTlsValuesThatStopStartUp) {
    TestScratch scratch;
    std::string key = WriteKeyFile(scratch);
    const std::pair<const char*, const char*> cases[] = {
        {"tls1.2", "Unknown MinTLS: 'tls1.2'"},
        {"1.1", "selvane doesn't yet support TLS version 1.1"},
        {"SSLv3", "selvane doesn't yet support TLS version SSLv3"},
        {"1", "selvane doesn't yet support TLS version 1"},
    };
    for (const auto& c : cases) {
        Selvane server(scratch.Dir());
        server.Config("Selvane/SSL/KeyFile=" + key + "\nSelvane/SSL/MinTLS=" + c.first + "\n");
        EXPECT_EQ(server.Run({"-e", std::to_string(selvanetest::FreePort())}), 255) << c.first;
        EXPECT_NE(server.Err().find(c.second), std::string::npos) << server.Err();
    }
    // A TLS port without a certificate is refused at start.
    Selvane keyless(scratch.Dir());
    keyless.Config("");
    EXPECT_EQ(keyless.Run({"-e", std::to_string(selvanetest::FreePort())}), 255);
    EXPECT_NE(keyless.Err().find("A TLS port needs Selvane/SSL/KeyFile"), std::string::npos) << keyless.Err();
    // Without a TLS port the setting is not looked at.
    Selvane plain(scratch.Dir());
    plain.Config("Selvane/SSL/MinTLS=tls1.2\n");
    EXPECT_TRUE(plain.Start()) << plain.Err();
}

}  // namespace
