#pragma once

// Reads the request lines of one connection. A request line is at most
// kMaxLine bytes before its line feed (a carriage return before the line feed
// counts and is dropped). Bytes are received in blocks and kept, so several
// lines that arrive in one piece are handed out one after another, each once.

#include <sys/types.h>

#include <cstddef>

class RequestReader {
  public:
    static constexpr size_t kMaxLine = 1023;

    enum Result {
        kLine,     // a line; an empty one too
        kTooLong,  // a line over kMaxLine bytes, read and dropped up to its line feed
        kClosed,   // the peer closed or reset the connection (a partial line is dropped)
        kError,    // a receive failed or timed out; see ErrorText
    };

    // idleSeconds bounds every wait for data (0: wait for ever).
    RequestReader(int socket, size_t idleSeconds);
    virtual ~RequestReader() = default;
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    // The next line, NUL-terminated in place without its line end; valid
    // until the next call.
    Result Next(char*& line, size_t& length);
    // True when a whole line is waiting, so that Next will not receive.
    bool HasWholeLine() const;
    const char* ErrorText() const { return sError; }

  protected:
    // Waits for data within the idle time: 0, or -1 on time-out or error
    // (errno set). A connection under test may override both.
    virtual int WaitForData();
    // recv: the bytes received, 0 at the end, -1 on error (errno set).
    virtual ssize_t Receive(char* buffer, size_t size);

  private:
    Result Fail(const char* text);

    static constexpr size_t kBufferSize = 16384;
    int iSocket;
    size_t iIdleSeconds;
    size_t iBegin;    // first byte not handed out
    size_t iEnd;      // end of the bytes received
    size_t iScanned;  // bytes from iBegin known to hold no line feed
    bool bDropping;   // inside an overlong line
    char sError[256];
    char sBuffer[kBufferSize + 1];
};
