#pragma once

// Result codes that the United States and United Kingdom plug-ins share, and
// the helpers both use to hand texts back to their callers.

#include <string>

enum UsUkArfError {
    ERR_ARF_FIELD_NOT_FOUND = 6505,      // a required field is missing from a database
    ERR_ARF_NOT_IMPLEMENTED = 6506,
    ERR_ARF_NOT_YET_IMPLEMENTED = 6507,  // a call the plug-in does not serve
    ERR_ARF_NOT_OPEN = 6508,
    ERR_ARF_BUFFER_TOO_SMALL = 6509,     // a result does not fit the caller's buffer
    ERR_ARF_OUT_OF_MEMORY = 6510,
    ERR_ARF_VERSION_OPEN = 6511,         // no PAF.ver
    ERR_ARF_VERSION_INVALID = 6512,      // PAF.ver does not carry its check value
    ERR_ARF_VERSION_COUNTS = 6515,       // PAF.ver's record counts differ from the files
    ERR_ARF_INDEX_MISSING = 6516,
};

// The text of a shared code, or null when the code is not one of them.
const char* SharedArfErrorText(int code);

// Copies text into a caller's buffer, cut to size - 1 characters (nothing is
// written when size is below 1); returns code.
int CopyErrorText(const char* text, char* output, int size, int code);

// Copies a whole result into a caller's buffer: 0, or ERR_ARF_BUFFER_TOO_SMALL
// with the buffer left as it was when the text does not fit with its NUL.
int CopyResultString(const std::string& text, char* output, int size);

// A result of a walk (a list entry or a hint) that did not fit the caller's
// buffer: it is kept, and the next call of the walk gives it again instead of
// the entry after it, so a caller that retries with a larger buffer loses nothing.
class PendingResult {
  public:
    // Copies the text; on ERR_ARF_BUFFER_TOO_SMALL it is kept for the next call.
    int Deliver(const std::string& text, char* output, int size);
    // Copies the kept text when there is one: true with the copy's code in rc.
    bool DeliverKept(char* output, int size, int& rc);
    void Forget() { bHeld = false; }

  private:
    std::string sText;
    bool bHeld = false;
};
