// The batch run of a project.

#include "console/RunThreads.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "common/text/CharSets.h"
#include "console/AfterRun.h"
#include "console/ReportRuns.h"
#include "console/RunDatabase.h"
#include "console/RunDistributed.h"
#include "console/RunStart.h"
#include "console/SoapSettings.h"
#include "console/Tormic.h"

int gErrorCount = 0;
std::string gStopReason;
ReaderWorkerWriterBuffer<RunRecord> gRecordBuffer;

namespace {

constexpr unsigned kSlotsPerWorker = 64;
constexpr unsigned kReaderBatch = 16;
constexpr unsigned kWriterBatch = 32;

void AddError() {
    bool locked = gErrorCountMutex.IsInitialised();
    if (locked) gErrorCountMutex.Lock();
    ++gErrorCount;
    if (locked) gErrorCountMutex.Unlock();
}

int ErrorCount() {
    bool locked = gErrorCountMutex.IsInitialised();
    if (locked) gErrorCountMutex.Lock();
    int n = gErrorCount;
    if (locked) gErrorCountMutex.Unlock();
    return n;
}

std::string JoinedAnsi(const std::vector<std::wstring>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        out += WideToAnsi(fields[i], '?');
    }
    return out;
}

const char kBackspaces[] = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

// The counts line is rewritten in place on a terminal; elsewhere (a log
// file, a pipe) each count is a plain line of its own.
bool ProgressInPlace() {
    static const bool inPlace = isatty(STDERR_FILENO) != 0;
    return inPlace;
}

void ProgressHeader() {
    fprintf(stderr, "\n Processed,     Errors\n%*s", ProgressInPlace() ? 22 : 0, "");
}

void Progress(int handled, bool final) {
    if (ProgressInPlace())
        fprintf(stderr, final ? "%s%10d, %10d\n" : "%s%10d, %10d", kBackspaces, handled, ErrorCount());
    else
        fprintf(stderr, "%10d, %10d\n", handled, ErrorCount());
    fflush(stderr);
}

// Logs a read failure; true when reading goes on (a failure of one record).
bool HandleReadError(const ProjectSettings& project, int code, const std::string& text, int recordNumber) {
    LogRunError("Reading error " + std::to_string(code) + " on record number " + std::to_string(recordNumber) +
                    ". " + text,
                true, project);
    if (InputRecordError(code)) {
        AddError();
        return true;
    }
    return false;
}

struct ReaderArgs {
    RunContext* run;
    RunOutcome* outcome;
};

long ReaderProc3(ReaderArgs* args) {
    RunContext& run = *args->run;
    // Records go to the ring a few at a time, under one lock; the ring hands
    // back its slots' old buffers, which the next records are read into.
    std::vector<RunRecord> pending(kReaderBatch);
    unsigned count = 0;
    int rc = 0;
    int number = 0;  // records consumed, failed ones included
    bool aborted = false;
    for (;;) {
        RunRecord& record = pending[count];
        bool end = false;
        std::string error;
        gRunMonitor.Reading(true);
        rc = ReadInputRecord(*run.project, run.input, record.input, end, error);
        gRunMonitor.Reading(false);
        if (rc) {
            ++number;
            if (HandleReadError(*run.project, rc, error, number)) continue;
            args->outcome->stopped = true;
            break;
        }
        if (end) break;
        record.recordNumber = number++;
        ++args->outcome->read;
        if (++count == kReaderBatch) {
            count = 0;
            if (!gRecordBuffer.PutManyFromReader(pending.data(), kReaderBatch)) {
                args->outcome->stopped = true;
                aborted = true;
                break;
            }
        }
    }
    // Records read before the end (or a read failure that stops the run) are
    // still processed and written.
    if (!aborted && count && !gRecordBuffer.PutManyFromReader(pending.data(), count))
        args->outcome->stopped = true;
    gRecordBuffer.EndOfInput();
    return rc;
}

struct WorkerArgs {
    RunContext* run;
    const std::vector<int>* handles;
    bool formatText;  // the worker formats the output line (SingleTextOutput)
};

long ProcessingProc3(WorkerArgs* args) {
    RunContext& run = *args->run;
    // A few records taken and handed back per lock; each is standardised in
    // place, and the slot it came from gets the worker's spare buffers.
    constexpr unsigned batch = ReaderWorkerWriterBuffer<RunRecord>::kWorkerBatch;
    RunRecord records[batch];
    int slots[batch];
    unsigned n;
    while ((n = gRecordBuffer.GetManyForWorker(records, slots, batch)) > 0) {
        for (unsigned k = 0; k < n; ++k) {
            RunRecord& record = records[k];
            std::string error;
            int rc = StandardiseRecord(*run.project, run.layouts, *args->handles, record.input, record.output,
                                       record.recordNumber, error);
            if (rc) {
                LogRunError("Standardising error " + std::to_string(rc) + ". " + error + ". Input record " +
                                std::to_string(record.recordNumber + 1) + ": " + JoinedAnsi(record.input),
                            false, *run.project);
                AddError();
            }
            if (args->formatText) {
                record.text.clear();
                FormatTextRecord(*run.project, record.output, run.outputNames.size(), record.text);
            }
        }
        gRecordBuffer.PutManyFromWorker(records, slots, n);
    }
    return 0;
}

long WriterProc3(RunContext* run, bool formatted) {
    ProgressHeader();
    // Several records taken in input order per lock, then written; lines the
    // workers formatted go out in one write per batch.
    std::vector<RunRecord> records(kWriterBatch);
    std::string lines;
    int handled = 0;
    clock_t last = clock();
    const int interval = run->project->progressInterval;
    unsigned n;
    while ((n = gRecordBuffer.GetManyForWriter(records.data(), kWriterBatch)) > 0) {
        if (formatted) {
            lines.clear();
            for (unsigned k = 0; k < n; ++k) lines += records[k].text;
            gRunMonitor.Writing(true);
            fwrite(lines.data(), 1, lines.size(), run->output.streams[0]);
            gRunMonitor.Writing(false);
        }
        for (unsigned k = 0; k < n; ++k) {
            const RunRecord& record = records[k];
            if (formatted) {
                if (!gCustomReports.empty()) CountCustomReports(run->outputNames, record.output);
            } else {
                std::string error;
                gRunMonitor.Writing(true);
                int rc = WriteOutputRecord(*run->project, run->output, run->outputNames, record.output, error);
                gRunMonitor.Writing(false);
                if (rc) {
                    LogRunError("Writing error " + std::to_string(rc) + ". " + error +
                                    ". Output record: " + JoinedAnsi(record.output),
                                false, *run->project);
                    AddError();
                }
            }
            ++handled;
            if (interval > 0) {
                if (handled % interval == 0) Progress(handled, false);
            } else if (handled % 20 == 0 && clock() - last > 250000) {
                last = clock();
                Progress(handled, false);
            }
        }
    }
    Progress(handled, true);
    return 0;
}

}  // namespace

void RunAndJoinThreads(const std::function<void()>& reader, const std::vector<std::function<void()>>& workers,
                       const std::function<void()>& writer) {
    std::thread readerThread, writerThread;
    std::vector<std::thread> pool;
    try {
        readerThread = std::thread(reader);
    } catch (const std::system_error& e) {
        fprintf(stderr, "Error %d in creating thread\n", e.code().value());
        exit(e.code().value());
    }
    for (size_t k = 0; k < workers.size(); ++k) {
        try {
            pool.emplace_back(workers[k]);
        } catch (const std::system_error& e) {
            fprintf(stderr, "Error %d in creating thread %zu\n", e.code().value(), k + 1);
            exit(e.code().value());
        }
    }
    try {
        writerThread = std::thread(writer);
    } catch (const std::system_error& e) {
        fprintf(stderr, "Error %d in creating last thread\n", e.code().value());
        exit(e.code().value());
    }
    writerThread.join();
    readerThread.join();
    for (std::thread& t : pool) t.join();
}

void RunProgressHeader() { ProgressHeader(); }
void RunProgress(int handled, bool final) { Progress(handled, final); }
void RunAddError() { AddError(); }
bool RunReadError(const ProjectSettings& project, int code, const std::string& text, int recordNumber) {
    return HandleReadError(project, code, text, recordNumber);
}

int RunThreads(RunContext& run, RunOutcome& outcome) {
    const unsigned workers = static_cast<unsigned>(run.project->threadCount);
    gErrorCount = 0;
    gStopReason.clear();
    // 64 slots per worker: a ring this deep lets the reader and the writer
    // sleep through a whole batch of records on a loaded machine without the
    // workers running dry; a record's slot costs a few hundred bytes.
    if (!gRecordBuffer.SetSize(workers * kSlotsPerWorker)) {
        fprintf(stderr, "Out of memory\n");
        outcome.stopped = true;
        return ERR_RUN_OUT_OF_MEMORY;
    }
    ReaderArgs readerArgs{&run, &outcome};
    std::vector<WorkerArgs> workerArgs;
    // One worker leaves the writer's processor idle: the writer formats then,
    // beside the worker's library calls; several workers format their own.
    const bool formatText = workers > 1 && SingleTextOutput(*run.project, run.output);
    for (unsigned k = 0; k < workers; ++k) workerArgs.push_back({&run, &run.handles[k], formatText});
    std::vector<std::function<void()>> pool;
    for (unsigned k = 0; k < workers; ++k) pool.push_back([&workerArgs, k] { ProcessingProc3(&workerArgs[k]); });
    RunAndJoinThreads([&readerArgs] { ReaderProc3(&readerArgs); }, pool, [&run, formatText] { WriterProc3(&run, formatText); });
    if (gRecordBuffer.Aborted()) outcome.stopped = true;
    gRecordBuffer.SetSize(0);
    return 0;
}

int RunSingleLocal(RunContext& run, RunOutcome& outcome) {
    ProjectSettings& project = *run.project;
    gErrorCount = 0;
    ProgressHeader();
    std::vector<std::wstring> in, out;
    clock_t last = clock();
    int i = 0;
    for (;; ++i) {
        bool end = false;
        std::string error;
        gRunMonitor.Reading(true);
        int rc = ReadInputRecord(project, run.input, in, end, error);
        gRunMonitor.Reading(false);
        if (rc) {
            if (HandleReadError(project, rc, error, i + 1)) continue;
            outcome.stopped = true;
            break;
        }
        if (end) break;
        ++outcome.read;
        rc = StandardiseRecord(project, run.layouts, run.handles[0], in, out, i, error);
        if (rc) {
            LogRunError("Standardising error " + std::to_string(rc) + ". " + error + ". Input record " +
                            std::to_string(i + 1) + ": " + JoinedAnsi(in),
                        false, project);
            ++gErrorCount;
        } else {
            gRunMonitor.Writing(true);
            rc = WriteOutputRecord(project, run.output, run.outputNames, out, error);
            gRunMonitor.Writing(false);
            if (rc) {
                LogRunError("Writing error " + std::to_string(rc) + ". " + error + ". Input record " +
                                std::to_string(i + 1) + ": " + JoinedAnsi(in),
                            false, project);
                ++gErrorCount;
            }
        }
        if (project.progressInterval > 0) {
            if (i % project.progressInterval == 0) Progress(i, false);
        } else if (i % 10 == 0 && clock() - last > 250000) {
            last = clock();
            Progress(i, false);
        }
    }
    Progress(i, true);
    return 0;
}

int RunSingleSoap(RunContext& run, RunOutcome& outcome) {
    ProjectSettings& project = *run.project;
    const size_t groupSize =
        static_cast<size_t>(project.SoapBatchSize > 0 ? project.SoapBatchSize : GetSoapBatchSize());
    std::vector<std::vector<std::wstring>> in(groupSize), out(groupSize);
    gErrorCount = 0;
    ProgressHeader();
    int total = 0, shown = 0, consumed = 0;
    bool end = false;
    while (!end) {
        size_t n = 0;
        const int first = consumed;
        while (n < groupSize) {
            std::string error;
            gRunMonitor.Reading(true);
            int rc = ReadInputRecord(project, run.input, in[n], end, error);
            gRunMonitor.Reading(false);
            if (rc) {
                ++consumed;
                if (HandleReadError(project, rc, error, consumed)) continue;
                outcome.stopped = true;
                end = true;
                break;
            }
            if (end) break;
            ++consumed;
            ++n;
        }
        if (n == 0) continue;
        outcome.read += static_cast<int>(n);
        std::string error;
        int rc = StandardiseGroupViaSoap(project, run.layouts, in, out, first, n, error, "", nullptr);
        if (rc) {
            LogRunError("Standardising error " + std::to_string(rc) + ". " + error + ". Input records " +
                            std::to_string(first + 1) + " - " + std::to_string(first + static_cast<int>(n)),
                        false, project);
            outcome.stopped = true;
            break;
        }
        for (size_t i = 0; i < n; ++i) {
            gRunMonitor.Writing(true);
            rc = WriteOutputRecord(project, run.output, run.outputNames, out[i], error);
            gRunMonitor.Writing(false);
            if (rc) {
                LogRunError("Writing error " + std::to_string(rc) + ". " + error + ". Input Record " +
                                std::to_string(first + static_cast<int>(i) + 1) + ": " + JoinedAnsi(out[i]),
                            false, project);
                ++gErrorCount;
            }
        }
        total += static_cast<int>(n);
        if (project.progressInterval <= 0 || total - shown >= project.progressInterval) {
            Progress(total, false);
            shown = total;
        }
    }
    fprintf(stderr, "\n");
    return 0;
}

int RunProject(ProjectSettings& project) {
    const bool soap = !project.SoapServerUrl.empty();
    if (!soap && !gTormi_StanLib.IsLoaded()) {
        fprintf(stderr, "Stan Library not loaded\n");
        return ERR_RUN_NO_LIBRARY;
    }
    const std::string projectPath = project.projectPath.String();
    DeleteRunLogs(projectPath);
    const time_t start = time(nullptr);

    RunContext run;
    run.project = &project;
    std::vector<std::string> inputNames;
    std::vector<int> inputSizes;
    std::string error;
    int code = OpenBatchInput(project, run.input, inputNames, inputSizes, error);
    if (code == 0) code = OpenBatchOutput(project, run.output, error);
    const unsigned instances = project.threadCount > 0 ? static_cast<unsigned>(project.threadCount) : 1;
    run.handles.resize(instances);
    auto closeAll = [&](bool commit) {
        std::string closeError;
        bool ok = CloseBatchOutput(run.output, commit, closeError);
        if (!ok) fprintf(stderr, "%s\n", closeError.c_str());
        CloseBatchInput(run.input);
        for (std::vector<int>& handles : run.handles) CloseProcessGrammars(handles);
        return ok;
    };
    if (soap) {
        if (code == 0) code = GetSoapProcessLayouts(project, run.layouts, error);
        if (code == 0) code = MapInputFields(project, inputNames, run.layouts, error);
    }
    for (unsigned i = 0; !soap && code == 0 && i < instances; ++i) {
        ProcessLayouts layouts;
        code = OpenProcessGrammars(project, run.handles[i], layouts, error);
        if (code == 0) code = MapInputFields(project, inputNames, layouts, error);
        if (code == 0 && i == 0) run.layouts = layouts;
        if (code == 0 && i > 0 && !(layouts == run.layouts)) {
            code = ERR_PROCESS_INSTANCES_DIFFER;
            error = "Different instances of same Grammar differ";
        }
    }
    if (code) {
        LogRunError("Error " + std::to_string(code) + ": " + error, true, project);
        closeAll(false);
        return code;
    }
    bool hasDeliveryPoint = false;
    code = CheckProcessOutputs(project, run.layouts, project.soaMode, hasDeliveryPoint, error);
    if (code) {
        fprintf(stderr, "Error %d: %s\n", code, error.c_str());
        closeAll(false);
        return code;
    }
    CollectOutputFieldNames(project, run.outputNames);
    std::wstring missing;
    if (!run.output.columns.empty() && !FindFirstMissing(run.output.columns, run.outputNames, missing)) {
        fprintf(stderr, "Field '%s' not found in output table:\n %s\n", WideToUtf8(missing).c_str(),
                project.OutputSource.c_str());
        closeAll(false);
        return ERR_RUN_OUTPUT_TABLE_FIELD;
    }
    if (project.threadCount > 0 || project.soaMode) gErrorCountMutex.Init(0);
    gSoaProcessedCount = gSoaValidUniqueCount = gSoaValidBaseCount = 0;
    gCustomReports.clear();
    BuildCustomReports(project, run.outputNames, gCustomReports);
    gOutputRecordCounts.assign(run.output.files.size(), 0);

    RunOutcome outcome;
    // A SOAP project with workers sends groups on several connections, in a
    // distributed run to several servers. Database reads and writes are
    // watched when the project gives them a time-out.
    gRunMonitor.Start(project.InputServer.empty() ? 0 : project.InputCommandTimeout,
                      project.OutputServer.empty() ? 0 : project.OutputCommandTimeout);
    int processing = soap && project.threadCount > 0 ? RunSoapThreads(run, outcome)
                     : soap                          ? RunSingleSoap(run, outcome)
                     : project.threadCount > 0       ? RunThreads(run, outcome)
                                                     : RunSingleLocal(run, outcome);
    gRunMonitor.Stop();

    const long elapsed = static_cast<long>(time(nullptr) - start);
    fprintf(stderr, "\nTime taken: %d:%.2d:%.2d\n", static_cast<int>(elapsed / 3600),
            static_cast<int>(elapsed % 3600 / 60), static_cast<int>(elapsed % 60));
    const int errors = gErrorCount;
    gErrorCountMutex.Delete();
    // A run that stopped early keeps the earlier output files as they were.
    const bool complete = processing == 0 && !outcome.stopped;
    const bool written = closeAll(complete);

    if (project.soaMode)
        IssueSoaAfterRun(project, project.soaMode, gSoaProcessedCount, gSoaValidUniqueCount, gSoaValidBaseCount);
    bool changed = false;
    if (hasDeliveryPoint) {
        SaveReportAuValues(project);
        changed = true;
    }
    if (!gCustomReports.empty()) {
        StoreCustomReportSections(project, gCustomReports);
        WriteCustomReportCounts(project, gCustomReports);
        changed = true;
    }
    if (changed) {
        std::string writeError;
        int rc = WriteProjectFileBack(project, writeError);
        if (rc) {
            fprintf(stderr, "%s\n", writeError.c_str());
            return rc;
        }
    }
    if (complete && written) {
        if (project.ReportAuAutoCreate) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            CreateAusPostReports(projectPath);
        }
        if (project.SortAuto && !project.SortByFields.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            std::string sortError;
            if (SortOutputFile(project, sortError)) fprintf(stderr, "Error in sorting output file. %s\n", sortError.c_str());
        }
    }
    // Records lost or failed make the run fail after its counts.
    if (processing) return processing;
    if (!complete || !written || errors > 0) return TORMIC_FAILED;
    return 0;
}
