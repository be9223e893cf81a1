#pragma once
// The input of the simple pipeline, read as the single-thread mode reads it:
// a byte-order mark at the start settles the encoding, and each line is kept
// in the input's own bytes, for a worker to decode.

#include <cstddef>
#include <cstdio>
#include <string>

#include "console/ConsoleOptions.h"

class PipelineInput {
  public:
    // `requested` is the encoding of the command line: Auto reads a mark of
    // UTF-8 or of UCS-2 either way (and is Windows-1252 without one), Utf8 a
    // UTF-8 mark, Ucs2Le and Ucs2Be a UCS-2 mark; the first bytes that are no
    // mark begin the first line.
    PipelineInput(FILE* in, ConsoleEncoding requested);
    ~PipelineInput();
    PipelineInput(const PipelineInput&) = delete;
    PipelineInput& operator=(const PipelineInput&) = delete;

    // What the mark (or its absence) settled: Ansi, Utf8, Utf8Bom, Ucs2Le or Ucs2Be.
    ConsoleEncoding Encoding() const { return encoding; }

    // The next line without its line feed and a carriage return before it
    // (also at the end of the input); UCS-2: its two-byte units up to the
    // unit 10, without a carriage-return unit just before that, an odd last
    // byte being no unit. Valid until the next call. False at the end of the
    // input, or where a read failed.
    bool Next(const char*& data, size_t& length);

  private:
    int Get();
    ConsoleEncoding ReadByteOrderMark(ConsoleEncoding requested);
    bool NextBytes();
    bool NextUnits();

    FILE* in;
    ConsoleEncoding encoding;
    std::string ahead;  // the first bytes, read to look for a byte-order mark
    size_t aheadAt = 0;
    bool markAloneEnds = false;  // an empty first line at the end of the input is none
    char* raw = nullptr;  // getline's buffer
    size_t capacity = 0;
    std::string joined;
    const char* line = nullptr;
    size_t lineLength = 0;
};

bool IsUcs2Encoding(ConsoleEncoding encoding);

// A line of UTF-8 (decoded tolerantly: a byte that starts no valid sequence
// stands for the code point of its value) or of UCS-2 units as wide text, each
// NUL read as a blank; returns whether the line held a NUL.
bool PipelineWideLine(const char* line, size_t length, ConsoleEncoding encoding, std::wstring& wide);
