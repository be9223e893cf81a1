#pragma once
// The simple multi-threaded pipeline: one reader, N workers with a grammar handle
// each, and one writer that writes the results in input order.

#include <string>

struct SimplePipelineOptions {
    int skipLines = 0;            // lines dropped at the start of the input
    bool skipEmptyLines = false;  // empty lines are not records
};

// Grammar, input path ("" standard input), output path ("" standard output),
// number of workers, progress count (0: no counts, only the total at the end). Returns 0, a
// negative code of the mode or the library's code for a grammar that cannot be opened.
int RunSimplePipeline(const std::string& grammar, const std::string& input, const std::string& output,
                      int workers, int progressCount, const SimplePipelineOptions& options = {});
