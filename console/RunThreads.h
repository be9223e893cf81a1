#pragma once
// The batch run of a prepared project: input, process preparation, the
// single-thread loop or reader, worker and writer threads, closing and the
// after-run steps.

#include <functional>
#include <string>
#include <vector>

#include "console/ProjectSettings.h"
#include "console/RunBuffer.h"
#include "console/RunInput.h"
#include "console/RunOutput.h"
#include "console/RunProcess.h"

constexpr int ERR_RUN_NO_LIBRARY = -27;
constexpr int ERR_RUN_OUT_OF_MEMORY = -10;
constexpr int ERR_RUN_OUTPUT_TABLE_FIELD = -18;

// Records that failed to read, standardise or write in the current run.
extern int gErrorCount;
extern std::string gStopReason;
// One record of a threaded run as it passes the ring: read into input,
// standardised into output, and when the output is a single text file also
// formatted into text by the worker, so the writer only writes. A slot keeps
// the buffers of all three, and the next record reuses them.
struct RunRecord {
    std::vector<std::wstring> input, output;
    std::string text;
    int recordNumber = 0;
};
extern ReaderWorkerWriterBuffer<RunRecord> gRecordBuffer;

// What a processing loop reports back: records read, and whether the input
// stopped early (a read error or an aborted buffer), so that records were lost.
struct RunOutcome {
    int read = 0;
    bool stopped = false;
};

struct RunContext {
    ProjectSettings* project = nullptr;
    BatchInput input;
    BatchOutput output;
    ProcessLayouts layouts;
    std::vector<std::vector<int>> handles;  // grammar handles of each instance
    std::vector<std::wstring> outputNames;
};

int RunThreads(RunContext& run, RunOutcome& outcome);
int RunSingleLocal(RunContext& run, RunOutcome& outcome);
int RunSingleSoap(RunContext& run, RunOutcome& outcome);

// Shared by the loops of a run: the progress header and counts line, a
// failed record counted, and a read failure logged (true when reading goes on).
void RunProgressHeader();
void RunProgress(int handled, bool final);
void RunAddError();
bool RunReadError(const ProjectSettings& project, int code, const std::string& text, int recordNumber);
// Starts the reader, the workers and the writer (a thread that cannot be
// started ends the process with its error number), then joins the writer, the
// reader and the workers.
void RunAndJoinThreads(const std::function<void()>& reader, const std::vector<std::function<void()>>& workers,
                       const std::function<void()>& writer);
