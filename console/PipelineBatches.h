#pragma once
// The simple pipeline moves lines between its reader, its workers and its
// writer in batches: a ring of slots, each holding a batch of lines that the
// reader filled, one worker standardises and the writer writes, strictly in
// ring order. One lock and one wake-up serve a whole batch, and the batches
// keep their storage as they go round, so a run allocates nothing once the
// ring is full.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "console/QZCondition.h"

// Lines of the input in a row, and their results.
struct LineBatch {
    std::string sLines;           // the lines, each followed by a NUL
    std::vector<size_t> vStarts;  // where each line begins in sLines
    std::string sResults;         // the results, each followed by a line feed

    size_t Count() const { return vStarts.size(); }
    char* Line(size_t n) { return &sLines[vStarts[n]]; }
    size_t Length(size_t n) const {
        return (n + 1 < vStarts.size() ? vStarts[n + 1] : sLines.size()) - vStarts[n] - 1;
    }
    void Add(const char* line, size_t length) {
        vStarts.push_back(sLines.size());
        sLines.append(line, length);
        sLines.push_back('\0');
    }
    void Clear() {
        sLines.clear();
        vStarts.clear();
        sResults.clear();
    }
    void swap(LineBatch& other) {
        sLines.swap(other.sLines);
        vStarts.swap(other.vStarts);
        sResults.swap(other.sResults);
    }
};

class BatchRing {
  public:
    explicit BatchRing(unsigned slots);

    // Reader: hands over a full batch and gets back an empty one to fill;
    // false when the run was aborted.
    bool Put(LineBatch& batch);
    // Reader: no more batches follow.
    void EndOfInput();
    // Worker: gives back the batch of its slot with the results (when
    // `returning`) and takes the next one; false at the end of the input or
    // when the run was aborted.
    bool Take(LineBatch& batch, unsigned& slot, bool returning);
    // Writer: the next batch with its results, in input order (the writer's
    // previous batch goes back into the ring empty); false at the end of the
    // input or when the run was aborted.
    bool TakeResults(LineBatch& batch);
    // Ends the run: every wait, now or later, returns false at once.
    void Abort();
    bool Aborted() const { return bAborted.load(); }

  private:
    enum SlotState : int { SlotEmpty = 0, SlotRead = 1, SlotProcessing = 2, SlotProcessed = 3, SlotEndOfInput = 4 };

    template <class Ready>
    bool WaitFor(QZCondition& condition, QZScopedLock& lock, int& waiting, Ready ready);
    unsigned Next(unsigned index) const { return index + 1 == iSlots ? 0 : index + 1; }

    const unsigned iSlots;
    unsigned iReadIndex = 0;
    unsigned iWorkIndex = 0;
    unsigned iWriteIndex = 0;
    int iReaderWaiting = 0;
    int iWorkersWaiting = 0;
    int iWriterWaiting = 0;
    std::atomic<bool> bAborted{false};
    std::vector<int> vStates;
    std::vector<LineBatch> vBatches;
    QZCondition oSlotFree;
    QZCondition oSlotFilled;
    QZCondition oSlotProcessed;
    QZMutex oMutex{0};
};

// Runs one thread's part of a pipeline. An exception that ends it is reported
// as the single-thread mode reports one, marks the run failed and aborts the
// ring, so that the other threads end too.
void RunPipelinePart(BatchRing& ring, std::atomic<bool>& failed, const std::function<void()>& part);
