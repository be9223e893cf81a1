#pragma once

// A test TDS server on loopback for the FreeTDS wrapper's tests: it answers
// what the real FreeTDS library sends (pre-login without encryption, TDS 7.x
// logins that check the password, TDS 4.2 logins refused with a server
// message, "use" with the 5701 notice, SQL batches answered from a script,
// RPC with VARCHAR in and out parameters and a return status) and records
// what it saw. One thread accepts, one thread serves each connection; every
// loop is bounded by the time-outs below and by Stop.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "freetds/testlib/TdsScript.h"

struct TdsRpcCall {
    std::string name;
    std::vector<std::string> inputs;
    int outputSlots = 0;
};

class TdsResponder {
  public:
    explicit TdsResponder(TdsScript script);
    ~TdsResponder();
    TdsResponder(const TdsResponder&) = delete;
    TdsResponder& operator=(const TdsResponder&) = delete;

    // Listens on host:port (port 0: a free one); false with the reason in error.
    bool Start(const std::string& host, int port, std::string& error);
    int Port() const { return iPort; }
    const std::string& Host() const { return sHost; }
    // "host:port", the server name a client gives.
    std::string Address() const { return sHost + ":" + std::to_string(iPort); }
    // Closes the listener and every connection, and waits for their threads.
    void Stop();

    // What clients did, in order.
    std::vector<std::string> LoginVersions() const;  // "7.4", "7.2", "4.2", ...
    std::vector<std::string> LoginUsers() const;
    int PreloginCount() const;
    int Login7Count() const;
    std::vector<std::string> Statements() const;
    std::vector<TdsRpcCall> Calls() const;
    int Connections() const;

  private:
    void AcceptLoop();
    void Serve(int socket);

    TdsScript oScript;
    std::string sHost;
    int iPort = 0;
    int iListener = -1;
    std::atomic<bool> bStopping{false};
    std::thread oAcceptThread;

    mutable std::mutex oMutex;  // guards what follows
    std::vector<std::thread> vThreads;
    std::vector<int> vSockets;
    std::vector<std::string> vVersions, vUsers, vStatements;
    std::vector<TdsRpcCall> vCalls;
    int iPrelogins = 0, iLogin7s = 0, iConnections = 0;
};
