#pragma once

// The e-mail result cache: a text file with one line per validated domain,
// the status digit of its last validation and the minute it was made:
//   byte 0: a newline; then per domain: domain, TAB, status digit, time stamp
//   (minutes since 2010-01-01 00:00 UTC in base 64, digits
//   "0-9a-zA-Z+/", padded with blanks to at least 4 characters), newline.
// Lines are appended and rewritten in place with a line of the same length;
// nothing is removed. Every operation holds a lock per path within the
// process and an fcntl lock on the file between processes.

#include <string>

#include "common/files/QZFile.h"
#include "common/threads/QZMutex.h"

// Codes of the cache operations.
enum EmailCacheError {
    EMAILCACHE_OK = 0,
    EMAILCACHE_OPEN = 1,           // the file could neither be opened for update nor created
    EMAILCACHE_SHORT_WRITE = 2,    // fewer bytes written than the line holds
    EMAILCACHE_NO_OFFSET = 3,      // Update of a record not from a successful Search
    EMAILCACHE_NOT_OPEN = 4,       // Search of a closed cache
    EMAILCACHE_READ = 5,           // the stream reported a read error
    EMAILCACHE_SEEK = 6,           // seeking to the end (Add) or back to the line (Update) failed
    EMAILCACHE_SEEK_LINE = 7,      // seeking to the line failed
    EMAILCACHE_SHORT_READ = 8,     // fewer bytes than the new line could be read at the line
    EMAILCACHE_NO_BUFFER = 9,      // no buffer for the line
    EMAILCACHE_NOT_DOMAIN = 10,    // the bytes at the offset do not begin with the domain
    EMAILCACHE_NO_TAB = 11,        // the domain is not followed by a TAB
    EMAILCACHE_LENGTH = 12         // the old line does not end where the new one would
};

struct EmailServerRecord {
    long iOffset = 0;  // of the first character of the domain in its line
    std::string sDomain;
    char cStatus = 0;
    int iAge = 0;  // minutes from the line's time stamp to now

    void Clear() { *this = EmailServerRecord(); }
    bool Empty() const { return sDomain.empty(); }
    int Age() const { return iAge; }
    char Status() const { return cStatus; }
};

class EmailServerCache : private QZNonCopyable {
  public:
    EmailServerCache() = default;
    ~EmailServerCache() { Close(); }

    // Opens the file for update, creating it with one newline when it does
    // not exist: 0 or 1.
    int Open(const char* path);
    void Close();
    bool IsOpen() const { return oFile.IsOpen(); }

    // The domain's first line: 0 with the record filled, or with it empty
    // when there is none; 4 or 5. Lines too long to be a domain's and lines
    // without a status and a time stamp are passed over.
    int Search(const char* domain, EmailServerRecord& record);
    int Add(const char* domain, char status);
    int Update(const EmailServerRecord& record, char status);

  private:
    std::string sPath;
    SelfClosingFILE oFile;
    QZMutex oMutex;
};

// Digits of value in base 2-64 ("" for another base or a negative value).
std::string IntToBase(int value, int base);
// The value of the leading digits of text in base 2-64 (0 for another base).
int BaseToInt(const char* text, int base);
int MinutesSince2010();
std::string MakeEmailCacheLine(const char* domain, char status);
// For tests: the minute MinutesSince2010 answers (0 goes back to the clock).
void SetMinutesSince2010ForTests(int minutes);
