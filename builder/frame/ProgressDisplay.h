#pragma once

// Progress of a long builder loop on standard error. On a terminal the count
// (or percentage) is rewritten in place after back-spaces, throttled by
// TimeToShowProgress; otherwise plain lines only: the heading and the value
// at most once every few seconds, and the final value.

#include <chrono>
#include <string>

class ProgressDisplay {
  public:
    enum Kind {
        Count,   // "%8d" after eight back-spaces
        Percent  // "%3d%%" after four back-spaces
    };

    // every: values are looked at only when they are a multiple of it.
    ProgressDisplay(const char* heading, Kind kind = Count, long every = 1000);
    void Show(long value);
    void Final(long value);

    static bool OnTerminal();

  private:
    void PlainLine(long value);

    std::string sHeading;
    Kind eKind;
    long iEvery;
    bool bTerminal;
    std::chrono::steady_clock::time_point tLastLine;
};
