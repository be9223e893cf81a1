#pragma once
// The simple multi-threaded pipeline: one reader, N workers with a grammar handle
// each, and one writer that writes the results in input order.

#include <string>

#include "console/ConsoleOptions.h"

struct SimplePipelineOptions {
    int skipLines = 0;            // lines dropped at the start of the input
    bool skipEmptyLines = false;  // empty lines are not records
    // The input's encoding as the single-thread mode takes it: Auto reads a
    // byte-order mark (UTF-8, UCS-2 either way) and else Windows-1252; Utf8
    // (--utf8) and Ucs2Le (--ucs2) still read a mark of their kind. The output
    // is written in the encoding read, with the mark of the input or of --ucs2.
    ConsoleEncoding encoding = ConsoleEncoding_Auto;
};

// Grammar, input path ("" standard input), output path ("" standard output),
// number of workers, progress count (0: no counts, only the total at the end). Returns 0, a
// negative code of the mode or the library's code for a grammar that cannot be opened.
int RunSimplePipeline(const std::string& grammar, const std::string& input, const std::string& output,
                      int workers, int progressCount, const SimplePipelineOptions& options = {});
