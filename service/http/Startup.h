#pragma once

// The life of selvane: its command line, start-up (settings, libraries,
// daemon mode, contexts and TLS, hooks, autoloaded reference files, bound
// ports), the accept loops that hand each connection to a connection thread,
// and the orderly shutdown.

#include <string>

#include "common/threads/QZMutex.h"
#include "service/core/QZSemaphore.h"

struct soap;

// The concurrency bound and the active-request count (Connection.cpp).
extern QZMutex gRequestMutex;
extern QZSemaphore gRequestSemaphore;
extern QZMutex gActiveRequestsMutex;

// The program's entry: the command line, then StartDaemon; the exit status.
int SelvaneMain(int argc, char** argv);
// The whole life of the service on the given ports (0 for none).
int StartDaemon(int port, int tlsPort);

// "major.minor.patch" of the OpenSSL library in use, and of the headers built against.
std::string OpenSslRuntimeVersion();
std::string OpenSslBuildVersion();
// The protocol flags of a MinTLS value; false with the message when it is refused.
bool TlsFlagsOf(const std::string& minTls, int& flags, std::string& message);

// Reloads the matching library after its error 1993 (ReloadOnError1993 only),
// once no other request is active: true when this call reloaded it (the
// caller's match id then belongs to the library that went), false when
// reloading is off or another request is reloading.
bool ReloadMatchLibrary();

// The OpenSSL locking callbacks of the 1.0.2 interface.
int ssl_thread_setup();
void ssl_thread_cleanup();
