#pragma once

// The client end of one connection of the socket line protocol. A request is
// one line (the call name and its TAB-separated arguments, ended by a line
// feed); the server answers each request with exactly one line. One object is
// shared by every thread of a process: the lock makes a request and its reply
// one exchange, so threads take turns on the connection.
//
// A send or receive failure, a connection that ends before a whole reply
// line came, a reply that does not come within the reply time-out, or bytes
// that arrive before a request is sent (a reply to no request: every later
// reply would belong to the request before it), and a reply line holding a
// NUL byte (no reply of the protocol does) break the link: the socket is
// closed and every request fails with ERR_SOC_BROKEN until AllowReConnect;
// the next request then connects anew. A request or reply that does not fit
// its limit fails that call only and leaves the link as it was. A reply
// whose code (or number, where one is expected) is not a whole number in
// range answers no request of ours: TakeReplyCode and TakeReplyNumber break
// the link for it as well.

#include <atomic>

#include "common/threads/QZMutex.h"
#include "common/threads/QZNonCopyable.h"

inline constexpr int ERR_SOC_READLINE = 4550;           // receive failed or the link ended mid-reply
inline constexpr int ERR_SOC_SEND = 4551;               // send failed
inline constexpr int ERR_SOC_RESPONSE_TOO_LONG = 4555;  // the reply does not fit the caller's buffer
inline constexpr int ERR_SOC_BROKEN = 4556;             // the link is marked broken
inline constexpr int ERR_SOCSVR_INPUT_TOO_LONG = 4502;  // a request line the server would refuse

class SocketClient : private QZNonCopyable {
  public:
    static constexpr int kHostSize = 256;
    static constexpr int kPortSize = 32;
    // The server reads at most this many characters before the line feed.
    static constexpr int kMaxRequest = 1023;
    // The reply time-out, in seconds, when the setting does not give one.
    static constexpr unsigned kDefaultReplyTimeout = 300;

    // timeoutSection: the configuration section whose setting ReplyTimeout
    // (seconds; 0 waits without limit) is read once, before the first
    // exchange; kDefaultReplyTimeout when it is missing. Without a section
    // replies are awaited without limit unless SetReplyTimeout says otherwise.
    explicit SocketClient(const char* timeoutSection = nullptr);
    ~SocketClient();

    // One exchange: sends the request (its line feeds sent as TABs) and reads
    // the reply line into reply (at most replySize - 1 characters and a NUL;
    // the line feed and a carriage return before it are dropped). 0 or a
    // code; the failure's text goes into error (256 bytes) when given. A
    // request longer than kMaxRequest is not sent.
    int CallSocSvr(const char* request, char* reply, int replySize, char* error);

    void BreakConnection();
    bool IsBroken() const { return bBroken.load(); }
    void AllowReConnect() { bBroken.store(false); }
    // How long to wait for reply data, in seconds; 0 waits without limit.
    // Takes the place of the setting.
    void SetReplyTimeout(unsigned long seconds) {
        iReplyTimeout.store(seconds);
        bTimeoutSettled.store(true);
    }
    unsigned long ReplyTimeout() const { return iReplyTimeout.load(); }

    // The code at the start of a reply line of this link: true with code set.
    // A line that does not begin with one (ParseReplyCode) breaks the link:
    // code is ERR_SOC_READLINE and error (256 bytes, when given) gets
    // "socket reply without a code: " and the start of the line.
    bool TakeReplyCode(const char* reply, int* code, char* error);
    // A reply "code" TAB "number": as TakeReplyCode; when the code is 0 the
    // field after the TAB must be a whole number in range as well (else the
    // link breaks with "socket reply without a number: ..."). number is the
    // number when the code is 0, else 0; unchanged when false.
    bool TakeReplyNumber(const char* reply, int* code, int* number, char* error);

    // Host and port buffers (kHostSize and kPortSize bytes). An empty host
    // means this machine.
    char* Host() { return sHost; }
    char* Port() { return sPort; }

  private:
    int ReadReply(char* reply, int replySize);
    bool NothingWaiting();
    void CloseSocket();
    void SettleReplyTimeout();
    bool Refuse(const char* what, const char* reply, int* code, char* error);

    int iSocket;
    bool bConnected;
    bool bSocketsReady;
    std::atomic<bool> bBroken;
    QZMutex oClientLock;
    char sHost[kHostSize];
    char sPort[kPortSize];
    char sLastSocketError[256];
    std::atomic<unsigned long> iReplyTimeout;
    std::atomic<bool> bTimeoutSettled;
    char sTimeoutSection[32];
};

// The code at the start of a reply line: the text before its first TAB (or
// the whole line) must be a decimal number, with an optional minus sign, that
// fits an int. False, leaving code alone, for anything else.
bool ParseReplyCode(const char* line, int* code);
