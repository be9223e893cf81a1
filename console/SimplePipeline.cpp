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

#include "console/QZCondition.h"
#include "console/Tormic.h"

namespace {

// Slot states shared with the batch run's buffer.
enum SlotState : int {
    SlotEmpty = 0,
    SlotRead = 1,
    SlotProcessing = 2,
    SlotProcessed = 3,
    SlotEndOfInput = 4
};

constexpr unsigned int kSlotCount = 100;
constexpr size_t kSlotCapacity = 2048;
constexpr int kResultSize = 2047;
constexpr unsigned int kReaderWakeSlots = kSlotCount / 4;

// Fixed ring of text slots between the reader, the workers and the writer. A
// slot holds one whole line: lines are moved in and out by swapping strings, so
// a slot keeps its storage and a line of any length stays one record.
class StringsBuffer {
  public:
    StringsBuffer() : slotStates(kSlotCount, SlotEmpty), slots(kSlotCount) {
        for (std::string& slot : slots) slot.reserve(kSlotCapacity);
    }

    // Reader: moves `line` into the next slot (the caller gets back an empty string).
    void PutLine(std::string& line) {
        QZScopedLock lock(mutex, true);
        WaitFor(slotFree, lock, readerWaiting, [this] { return slotStates[readIndex] == SlotEmpty; });
        slots[readIndex].swap(line);
        line.clear();
        slotStates[readIndex] = SlotRead;
        readIndex = (readIndex + 1) % kSlotCount;
        if (workersWaiting) slotFilled.Signal();
    }

    void EndOfLines() {
        QZScopedLock lock(mutex, true);
        WaitFor(slotFree, lock, readerWaiting, [this] { return slotStates[readIndex] == SlotEmpty; });
        slotStates[readIndex] = SlotEndOfInput;
        slotFilled.Broadcast();
        // The writer may already wait at this slot, having written every line before it.
        slotProcessed.Signal();
        readerFinished = true;
    }

    // Worker: takes the next line into `line`; false at the end marker, which stays
    // in place for the other workers.
    bool TakeLine(std::string& line, unsigned int& slot) {
        QZScopedLock lock(mutex, true);
        return TakeLineLocked(lock, line, slot);
    }

    // Worker: returns the result of its slot and takes the next line under one
    // hold of the lock. The slot is this worker's alone while it is being
    // processed, so the result is stored before the lock is taken.
    bool ReturnAndTakeLine(const char* result, size_t length, unsigned int& slot, std::string& line) {
        slots[slot].assign(result, length);
        QZScopedLock lock(mutex, true);
        MarkProcessed(slot);
        return TakeLineLocked(lock, line, slot);
    }

    // Writer: takes the results strictly in ring order; false at the end marker.
    bool TakeResult(std::string& result) {
        QZScopedLock lock(mutex, true);
        WaitFor(slotProcessed, lock, writerWaiting, [this] {
            return slotStates[writeIndex] == SlotProcessed || slotStates[writeIndex] == SlotEndOfInput;
        });
        if (slotStates[writeIndex] != SlotProcessed) return false;
        slots[writeIndex].swap(result);
        slotStates[writeIndex] = SlotEmpty;
        writeIndex = (writeIndex + 1) % kSlotCount;
        // A waiting reader found the ring full (writeIndex was readIndex then); it is
        // woken once a quarter of the ring is free, so that it fills several slots a turn.
        if (readerWaiting && writeIndex == (readIndex + kReaderWakeSlots) % kSlotCount) slotFree.Signal();
        return true;
    }

  private:
    bool TakeLineLocked(QZScopedLock& lock, std::string& line, unsigned int& slot) {
        WaitFor(slotFilled, lock, workersWaiting, [this] {
            return slotStates[workIndex] == SlotRead || slotStates[workIndex] == SlotEndOfInput;
        });
        slot = workIndex;
        if (slotStates[workIndex] != SlotRead) return false;
        slots[workIndex].swap(line);
        slotStates[workIndex] = SlotProcessing;
        workIndex = (workIndex + 1) % kSlotCount;
        return true;
    }

    void MarkProcessed(unsigned int slot) {
        slotStates[slot] = SlotProcessed;
        if (writerWaiting && slot == writeIndex) slotProcessed.Signal();
    }

    // Waits on the condition until the predicate holds, counting the waiters so
    // that the other side wakes them only when someone waits.
    template <class Predicate>
    void WaitFor(QZCondition& condition, QZScopedLock& lock, int& waiting, Predicate ready) {
        while (!ready()) {
            ++waiting;
            condition.Wait(lock);
            --waiting;
        }
    }

    unsigned int readIndex = 0;
    unsigned int workIndex = 0;
    unsigned int writeIndex = 0;
    bool readerFinished = false;
    int readerWaiting = 0;
    int workersWaiting = 0;
    int writerWaiting = 0;
    std::vector<int> slotStates;
    std::vector<std::string> slots;
    QZCondition slotFree;
    QZCondition slotFilled;
    QZCondition slotProcessed;
    QZMutex mutex{0};
};

struct PipelineRun {
    StringsBuffer buffer;
    FILE* in = nullptr;
    FILE* out = nullptr;
    int progressCount = 0;
    SimplePipelineOptions options;
    long linesRead = 0;
    long linesWritten = 0;
    bool readFailed = false;
    bool writeFailed = false;
    int readErrno = 0;
    int writeErrno = 0;
};

struct WorkerArgument {
    PipelineRun* run;
    int handle;
};

// Reads whole lines (the line feed and a carriage return before it removed).
extern "C" void* ReaderProc(void* argument) {
    PipelineRun& run = *static_cast<PipelineRun*>(argument);
    char* raw = nullptr;
    size_t capacity = 0;
    ssize_t length;
    std::string line;
    line.reserve(kSlotCapacity);
    int toSkip = run.options.skipLines;
    try {
        errno = 0;
        while ((length = getline(&raw, &capacity, run.in)) >= 0) {
            if (length > 0 && raw[length - 1] == '\n') --length;
            if (length > 0 && raw[length - 1] == '\r') --length;
            if (toSkip > 0) {
                --toSkip;
                continue;
            }
            if (length == 0 && run.options.skipEmptyLines) continue;
            line.assign(raw, static_cast<size_t>(length));
            ++run.linesRead;
            run.buffer.PutLine(line);
            errno = 0;
        }
        // Stopping before the end of the input (a read error, or no memory for a
        // line) must not pass for the end of the records.
        if (!feof(run.in)) {
            run.readFailed = true;
            run.readErrno = errno;
        }
    } catch (const std::bad_alloc&) {
        run.readFailed = true;
        run.readErrno = ENOMEM;
    }
    free(raw);
    run.buffer.EndOfLines();
    return nullptr;
}

extern "C" void* ProcessingProc(void* argument) {
    WorkerArgument& worker = *static_cast<WorkerArgument*>(argument);
    StringsBuffer& buffer = worker.run->buffer;
    std::string line;
    line.reserve(kSlotCapacity);
    char result[kResultSize + 1];
    unsigned int slot = 0;
    bool more = buffer.TakeLine(line, slot);
    while (more) {
        int code;
        if (memchr(line.data(), '\0', line.size())) {
            // The library reads text up to a NUL: the line would be cut unseen.
            fprintf(stderr, "%s\nError: the line holds a NUL byte\n", line.c_str());
            code = -1;
        } else {
            code = gTormi_StanLib.stanStan(worker.handle, line.c_str(), result, kResultSize);
            if (code) fprintf(stderr, "%s\nError %d: %s\n", line.c_str(), code, TormicErrorText(code).c_str());
        }
        if (code) result[0] = '\0';
        result[kResultSize] = '\0';
        more = buffer.ReturnAndTakeLine(result, strlen(result), slot, line);
    }
    return nullptr;
}

extern "C" void* WriterProc(void* argument) {
    PipelineRun& run = *static_cast<PipelineRun*>(argument);
    int every = run.progressCount > 0 ? run.progressCount : 100;
    std::string result;
    result.reserve(kSlotCapacity);
    while (run.buffer.TakeResult(result)) {
        if (!run.writeFailed && (fwrite(result.data(), 1, result.size(), run.out) != result.size() ||
                                 putc_unlocked('\n', run.out) == EOF)) {
            run.writeFailed = true;
            run.writeErrno = errno;
        }
        ++run.linesWritten;
        if (run.linesWritten % every == 0) fprintf(stderr, "Record #%ld\n", run.linesWritten);
    }
    if (fflush(run.out) != 0 && !run.writeFailed) {
        run.writeFailed = true;
        run.writeErrno = errno;
    }
    fprintf(stderr, "Records %ld\n", run.linesWritten);
    return nullptr;
}

}  // namespace

int RunSimplePipeline(const std::string& grammar, const std::string& input, const std::string& output,
                      int workers, int progressCount, const SimplePipelineOptions& options) {
    if (static_cast<unsigned int>(workers) >= kSlotCount) {
        fprintf(stderr, "Too many threads\n");
        return -3;
    }
    std::vector<int> handles;
    std::vector<pthread_t> threads;
    std::vector<WorkerArgument> arguments;
    PipelineRun* runPointer = nullptr;
    try {
        handles.assign(static_cast<size_t>(workers), 0);
        threads.resize(static_cast<size_t>(workers));
        arguments.resize(static_cast<size_t>(workers));
        runPointer = new PipelineRun;
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of Memory\n");
        return -2;
    }
    std::unique_ptr<PipelineRun> runHolder(runPointer);
    PipelineRun& run = *runPointer;
    run.progressCount = progressCount;
    run.options = options;

    run.in = input.empty() ? stdin : TormicOpenFile(input, "rb");
    if (!run.in) return -1;
    run.out = output.empty() ? stdout : TormicOpenFile(output, "wb");
    if (!run.out) {
        if (run.in != stdin) fclose(run.in);
        return -1;
    }
    std::vector<char> outputBuffer;
    if (run.out != stdout) {
        outputBuffer.resize(1 << 20);
        setvbuf(run.out, outputBuffer.data(), _IOFBF, outputBuffer.size());
    }

    auto closeAll = [&]() {
        for (int handle : handles)
            if (handle) gTormi_StanLib.stanClose(handle);
        if (run.in != stdin) fclose(run.in);
        if (run.out != stdout && fclose(run.out) != 0 && !run.writeFailed) {
            run.writeFailed = true;
            run.writeErrno = errno;
        }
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

    if (run.out == stdout && fflush(stdout) != 0 && !run.writeFailed) {
        run.writeFailed = true;
        run.writeErrno = errno;
    }
    closeAll();
    int result = 0;
    if (run.readFailed) {
        fprintf(stderr, "\nError in reading the input: %s\n", strerror(run.readErrno));
        result = TORMIC_FAILED;
    }
    if (run.writeFailed) {
        fprintf(stderr, "\nError in writing the output: %s\n", strerror(run.writeErrno));
        result = TORMIC_FAILED;
    }
    if (run.linesWritten != run.linesRead) {
        fprintf(stderr, "\n%ld records read but %ld written\n", run.linesRead, run.linesWritten);
        result = TORMIC_FAILED;
    }
    return result;
}
