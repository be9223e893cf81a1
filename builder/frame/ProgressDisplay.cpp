/*
 * Reports a loop's value by one of two routes, chosen once at construction by whether standard
 * error is a terminal. Show filters values by iEvery and then by time, while Final skips both
 * filters so that the end value appears.
 */
#include "builder/frame/ProgressDisplay.h"

#include <unistd.h>

#include <cstdio>

#include "utilities/Progress.h"

namespace {
constexpr auto kPlainInterval = std::chrono::seconds(5);
}

bool ProgressDisplay::OnTerminal() { return isatty(fileno(stderr)) != 0; }

// An interval of 0 or less becomes 1, as Show divides by it.
ProgressDisplay::ProgressDisplay(const char* heading, Kind kind, long every)
    : sHeading(heading ? heading : ""), eKind(kind), iEvery(every > 0 ? every : 1), bTerminal(OnTerminal()),
      tLastLine(std::chrono::steady_clock::now()) {
    if (bTerminal) fputs(sHeading.c_str(), stderr);
}

void ProgressDisplay::PlainLine(long value) {
    if (eKind == Count)
        fprintf(stderr, "%s%8ld\n", sHeading.c_str(), value);
    else
        fprintf(stderr, "%s%3ld%%\n", sHeading.c_str(), value);
}

void ProgressDisplay::Show(long value) {
    if (value % iEvery != 0) return;
    if (bTerminal) {
        if (!TimeToShowProgress()) return;
        if (eKind == Count)
            fprintf(stderr, "\b\b\b\b\b\b\b\b%8ld", value);
        else
            fprintf(stderr, "\b\b\b\b%3ld%%", value);
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - tLastLine < kPlainInterval) return;
    // The clock starts at construction, so a loop shorter than five seconds prints just its final
    // line.
    tLastLine = now;
    PlainLine(value);
}

void ProgressDisplay::Final(long value) {
    if (bTerminal) {
        if (eKind == Count)
            fprintf(stderr, "\b\b\b\b\b\b\b\b%8ld\n", value);
        else
            fprintf(stderr, "\b\b\b\b%3ld%%\n", value);
        return;
    }
    PlainLine(value);
}
