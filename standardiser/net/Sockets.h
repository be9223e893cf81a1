#pragma once

// TCP/IPv4 socket primitives of the line protocol: listening and connecting
// sockets, address resolution, exact and line-framed receives with an optional
// time-out, and socket error texts.
//
// A line is the bytes up to a terminator byte chosen by the caller (the line
// protocol uses 10, line feed); the terminator is not stored, nor a carriage
// return directly before it. The line's bytes, the carriage return and the
// terminator must fit in the caller's buffer size, else the line overflows.
// Bytes that arrive after a terminator stay with their connection for the next
// read: the readers keep no state of their own, so any socket may be read by
// any thread (each socket by one thread at a time).
//
// Error buffers hold 256 bytes. Receive functions report failures by -1 and a
// text; connection functions return one of the codes below.

#include <cstddef>
#include <netinet/in.h>

extern "C" {

extern const int ERR_SOCKET_SOCKET;         // 4200 "Socket call"
extern const int ERR_SOCKET_SETSOCKOPT;     // 4201 "set socket option"
extern const int ERR_SOCKET_BIND;           // 4202 "socket bind"
extern const int ERR_SOCKET_LISTEN;         // 4203 "socket listen"
extern const int ERR_SOCKET_CONNECT;        // 4204 "socket connect"
extern const int ERR_SOCKET_GETHOSTNAME;    // 4205 "unknown socket host"
extern const int ERR_SOCKET_GETSERVBYNAME;  // 4206 "unknown socket service"
extern const int ERR_SOCKET_TIMEDOUT;       // 4207 "socket timed out"
extern const int ERR_SOCKET_SELECT;         // 4208 "socket select"

// Nothing to start or stop on this platform.
int InitSockets();
void FiniSockets();
bool SocketsInitialised();

// Waits until the socket is readable (or has an exceptional condition): 0;
// ERR_SOCKET_TIMEDOUT (errno ETIMEDOUT) after the time in seconds, or
// ERR_SOCKET_SELECT. No wait at all for 0 seconds.
int SocketWaitForInput(int sock, size_t seconds);

// Writes text, name, blank and detail, and the system error number and text
// into the 256-byte buffer as far as each fits; returns code.
int FormatSocketError(char* buffer, int code, const char* text, const char* name, const char* detail);

// Fills an IPv4 address from a host (null: any local address; a dotted
// address is taken directly) and a port (a number in C notation, else a
// service name of the protocol). 0, 4205 or 4206.
int set_address(const char* host, const char* port, struct sockaddr_in* address, const char* protocol,
                char* error);

// A listening socket bound to the host and port (address reuse on, backlog
// 128). The socket is stored in *sock as soon as it exists; after a failure
// it stays there for the caller to close. 0 or 4200-4206.
int tcp_server(int* sock, const char* host, const char* port, char* error);

// A socket connected to the host and port. 0, 4200, 4204, 4205 or 4206.
int tcp_client(int* sock, const char* host, const char* port, char* error);

// Sends all the bytes, finishing partial sends: 0, or -1 when the socket
// fails (errno tells why). Never raises SIGPIPE.
int SocketSendAll(int sock, const void* data, size_t length);

// Sends the bytes and closes the socket: 0, or -1 when not all were sent.
int SocketSendOnce(int sock, const void* data, size_t length);

// Receives exactly n bytes: n; fewer when the peer closes first; -1 on error.
int readn(int sock, char* buffer, unsigned n, char* error);

// One line read byte by byte: the line's length; 0 when the peer closes or
// resets; -1 on error, time-out (seconds, 0 for none) or overflow (errno
// EMSGSIZE, the rest of the line read and dropped).
int readcrlf1(int sock, char* buffer, size_t size, char* error, int terminator, size_t seconds);

// One line, received in blocks: as readcrlf1; an overflow gives the text
// "socket recv buffer too small".
int readcrlf(int sock, char* buffer, int size, char* error, int terminator, size_t seconds);

// One line ended by a line feed, the line feed stored: the number of bytes
// stored; 0 when the peer closes; -1 on error or when the line does not fit in
// size - 1 bytes (errno EMSGSIZE; the rest of the line stays for the next read).
int readline(int sock, char* buffer, size_t size, char* error);

// readline that waits at most the given seconds (0: without limit) for each
// block of data: -1 with errno ETIMEDOUT and the text "socket timed out" when
// none comes in time.
int readline_wait(int sock, char* buffer, size_t size, char* error, size_t seconds);

}  // extern "C"
