#include "console/SimplePipeline.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/text/CharSets.h"
#include "console/ConsoleLineIO.h"
#include "console/PipelineBatches.h"
#include "console/PipelineInput.h"
#include "console/Tormic.h"
#include "console/TormicOutput.h"

namespace {

// Most workers a run may have (the ring's old slot count).
constexpr unsigned int kMaxWorkers = 100;
constexpr int kResultSize = 2047;
// A batch ends after this many lines or bytes, or where the input has no more
// bytes at hand (so that lines that come slowly through a pipe are not held back).
constexpr size_t kBatchLines = 64;
constexpr size_t kBatchBytes = 64 * 1024;

struct PipelineRun {
    explicit PipelineRun(unsigned slots) : ring(slots) {}
    BatchRing ring;
    FILE* in = nullptr;
    FILE* out = nullptr;
    int progressCount = 0;
    SimplePipelineOptions options;
    // The encoding read: the reader settles it before it hands over its first
    // batch, and the workers and the writer read it only after taking one.
    ConsoleEncoding encoding = ConsoleEncoding_Ansi;
    long linesRead = 0;
    long linesWritten = 0;
    std::atomic<long> linesWithNul{0};
    bool readFailed = false;
    bool writeFailed = false;
    int readErrno = 0;
    int writeErrno = 0;
    std::atomic<bool> failed{false};  // a thread ended on an exception
};

struct WorkerArgument {
    PipelineRun* run;
    int handle;
};

// Whether the stream still holds read bytes, so that the next line needs no
// read from the system.
bool InputAtHand(FILE* f) {
#ifdef __GLIBC__
    return f->_IO_read_ptr < f->_IO_read_end;
#else
    (void)f;
    return true;
#endif
}

// Reads whole lines into batches.
void ReadLines(PipelineRun& run) {
    LineBatch batch;
    int toSkip = run.options.skipLines;
    errno = 0;
    PipelineInput lines(run.in, run.options.encoding);
    run.encoding = lines.Encoding();
    const char* line;
    size_t length;
    while (lines.Next(line, length)) {
        if (toSkip > 0) {
            --toSkip;
            continue;
        }
        if (length == 0 && run.options.skipEmptyLines) continue;
        batch.Add(line, length);
        ++run.linesRead;
        if (batch.Count() >= kBatchLines || batch.sLines.size() >= kBatchBytes || !InputAtHand(run.in)) {
            if (!run.ring.Put(batch)) return;
        }
        errno = 0;
    }
    // Stopping before the end of the input (a read error, or no memory for a
    // line) must not pass for the end of the records.
    if (!feof(run.in)) {
        run.readFailed = true;
        run.readErrno = errno;
    }
    if (batch.Count() && !run.ring.Put(batch)) return;
    run.ring.EndOfInput();
}

extern "C" void* ReaderProc(void* argument) {
    PipelineRun& run = *static_cast<PipelineRun*>(argument);
    RunPipelinePart(run.ring, run.failed, [&run] {
        try {
            ReadLines(run);
        } catch (const std::bad_alloc&) {
            // No memory for a line: the input is cut, which the end of the run reports.
            run.readFailed = true;
            run.readErrno = ENOMEM;
            run.ring.EndOfInput();
        }
    });
    return nullptr;
}

// The text in the output's encoding, the same as the single-thread mode writes.
void AppendEncoded(std::string& out, const std::wstring& text, ConsoleEncoding encoding) {
    switch (encoding) {
        case ConsoleEncoding_Ucs2Le:
            out += UnicodeToUCS2LE(text);
            break;
        case ConsoleEncoding_Ucs2Be:
            out += UnicodeToUCS2BE(text);
            break;
        default:
            out += WideToUtf8(text);
            break;
    }
}

extern "C" void* ProcessingProc(void* argument) {
    WorkerArgument& worker = *static_cast<WorkerArgument*>(argument);
    PipelineRun& run = *worker.run;
    RunPipelinePart(run.ring, run.failed, [&] {
        LineBatch batch;
        char result[kResultSize + 1];
        std::vector<wchar_t> wideResult(kResultSize + 1);
        std::wstring wide;
        unsigned int slot = 0;
        long withNul = 0;
        for (bool returning = false; run.ring.Take(batch, slot, returning); returning = true) {
            const ConsoleEncoding encoding = run.encoding;
            batch.sResults.clear();
            for (size_t n = 0; n < batch.Count(); ++n) {
                char* line = batch.Line(n);
                size_t length = batch.Length(n);
                // The library reads text up to a NUL: a NUL is read as a blank,
                // as -r reads it, so that the whole line is standardised.
                if (encoding == ConsoleEncoding_Ansi) {
                    // Windows-1252 goes to the library as it is.
                    if (memchr(line, '\0', length)) {
                        ++withNul;
                        for (char* p = line; (p = static_cast<char*>(memchr(p, '\0', line + length - p))); ++p)
                            *p = ' ';
                    }
                    int code = StanRetryingWhileBusy(
                        [&] { return gTormi_StanLib.stanStan(worker.handle, line, result, kResultSize); });
                    if (code) {
                        fprintf(stderr, "%s\nError %d: %s\n", line, code, TormicErrorText(code).c_str());
                    } else {
                        result[kResultSize] = '\0';
                        batch.sResults += result;
                    }
                    batch.sResults += '\n';
                    continue;
                }
                // Other text goes as wide text, and comes back in its encoding.
                if (PipelineWideLine(line, length, encoding, wide)) ++withNul;
                int code = StanRetryingWhileBusy([&] {
                    return gTormi_StanLib.stanStanW(worker.handle, wide.c_str(), wideResult.data(), kResultSize);
                });
                if (code) {
                    fprintf(stderr, "%s\nError %d: %s\n", WideToUtf8(wide).c_str(), code, TormicErrorText(code).c_str());
                    wide.assign(L"\n");
                } else {
                    wideResult[kResultSize] = L'\0';
                    wide.assign(wideResult.data());
                    wide.push_back(L'\n');
                }
                AppendEncoded(batch.sResults, wide, encoding);
            }
        }
        run.linesWithNul += withNul;
    });
    return nullptr;
}

extern "C" void* WriterProc(void* argument) {
    PipelineRun& run = *static_cast<PipelineRun*>(argument);
    RunPipelinePart(run.ring, run.failed, [&run] {
        // Counts only when -c asked for them; the total always.
        const long every = run.progressCount > 0 ? run.progressCount : 0;
        LineBatch batch;
        bool first = true;
        while (run.ring.TakeResults(batch)) {
            // The byte-order mark of the encoding read goes before the first line.
            if (first) WriteByteOrderMark(run.out, run.encoding);
            first = false;
            const std::string& results = batch.sResults;
            if (!run.writeFailed && fwrite(results.data(), 1, results.size(), run.out) != results.size()) {
                run.writeFailed = true;
                run.writeErrno = errno;
            }
            for (size_t n = batch.Count(); n > 0; --n) {
                ++run.linesWritten;
                if (every && run.linesWritten % every == 0)
                    fprintf(stderr, "Record #%ld\n", run.linesWritten);
            }
        }
        fprintf(stderr, "Records %ld\n", run.linesWritten);
    });
    return nullptr;
}

}  // namespace

int RunSimplePipeline(const std::string& grammar, const std::string& input, const std::string& output,
                      int workers, int progressCount, const SimplePipelineOptions& options) {
    if (static_cast<unsigned int>(workers) >= kMaxWorkers) {
        fprintf(stderr, "Too many threads\n");
        return -3;
    }
    std::vector<int> handles;
    std::vector<pthread_t> threads;
    std::vector<WorkerArgument> arguments;
    std::unique_ptr<PipelineRun> runHolder;
    try {
        handles.assign(static_cast<size_t>(workers), 0);
        threads.resize(static_cast<size_t>(workers));
        arguments.resize(static_cast<size_t>(workers));
        // Enough batches in the ring that every worker has one while the
        // reader fills and the writer empties others.
        runHolder = std::make_unique<PipelineRun>(2 * static_cast<unsigned>(workers) + 4);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of Memory\n");
        return -2;
    }
    // Text that is not Windows-1252 goes to the library as wide text.
    if (!gTormi_StanLib.stanStanW) {
        fprintf(stderr, "Function 'StanW' not found. Please update the Stan Library\n");
        return TORMIC_FAILED;
    }
    PipelineRun& run = *runHolder;
    run.progressCount = progressCount;
    run.options = options;

    // The streams' buffers outlive the streams, which the output file closes.
    std::vector<char> inputBuffer, outputBuffer;
    TormicOutput outputFile;
    run.in = input.empty() ? stdin : TormicOpenFile(input, "rb");
    if (!run.in) return -1;
    run.out = output.empty() ? stdout : outputFile.Open(output);
    if (!run.out) {
        if (run.in != stdin) fclose(run.in);
        return -1;
    }
    if (run.in != stdin) {
        inputBuffer.resize(1 << 16);
        setvbuf(run.in, inputBuffer.data(), _IOFBF, inputBuffer.size());
    }
    if (run.out != stdout) {
        outputBuffer.resize(1 << 20);
        setvbuf(run.out, outputBuffer.data(), _IOFBF, outputBuffer.size());
    }

    auto closeAll = [&]() {
        for (int handle : handles)
            if (handle) gTormi_StanLib.stanClose(handle);
        if (run.in != stdin) fclose(run.in);
        run.in = nullptr;
    };

    for (int i = 0; i < workers; ++i) {
        int code = gTormi_StanLib.stanOpen(grammar.c_str(), 0, &handles[i]);
        if (code) {
            handles[i] = 0;
            fprintf(stderr, "Error %d: %s\n", code, TormicErrorText(code).c_str());
            closeAll();
            return code;
        }
    }

    pthread_t reader, writer;
    int rc = pthread_create(&reader, nullptr, ReaderProc, &run);
    if (rc) {
        fprintf(stderr, "Error %d in creating thread\n", rc);
        exit(rc);
    }
    for (int i = 0; i < workers; ++i) {
        arguments[i] = WorkerArgument{&run, handles[i]};
        rc = pthread_create(&threads[i], nullptr, ProcessingProc, &arguments[i]);
        if (rc) {
            fprintf(stderr, "Error %d in creating thread %d\n", rc, i + 1);
            exit(rc);
        }
    }
    rc = pthread_create(&writer, nullptr, WriterProc, &run);
    if (rc) {
        fprintf(stderr, "Error %d in creating last thread\n", rc);
        exit(rc);
    }
    pthread_join(reader, nullptr);
    for (int i = 0; i < workers; ++i) pthread_join(threads[i], nullptr);
    pthread_join(writer, nullptr);
    closeAll();

    int result = 0;
    if (run.failed.load()) result = TORMIC_FAILED;
    if (run.linesWithNul.load() > 0)
        fprintf(stderr, "\n%ld records held NUL bytes, read as blanks\n", run.linesWithNul.load());
    if (run.readFailed) {
        fprintf(stderr, "\nError in reading the input: %s\n", strerror(run.readErrno));
        result = TORMIC_FAILED;
    }
    if (run.writeFailed) {
        fprintf(stderr, "\nError in writing the output: %s\n", strerror(run.writeErrno));
        result = TORMIC_FAILED;
    }
    if (result == 0 && run.linesWritten != run.linesRead) {
        fprintf(stderr, "\n%ld records read but %ld written\n", run.linesRead, run.linesWritten);
        result = TORMIC_FAILED;
    }
    if (run.out == stdout) {
        if (fflush(stdout) != 0 && result == 0) {
            fprintf(stderr, "\nError in writing the output: %s\n", strerror(errno));
            result = TORMIC_FAILED;
        }
    } else if (result == 0 && !outputFile.Commit()) {
        result = TORMIC_FAILED;
    }
    // A run that did not complete leaves no output under the final name.
    outputFile.Discard();
    return result;
}
