#include "console/PipelineBatches.h"

#include "console/Tormic.h"

BatchRing::BatchRing(unsigned slots)
    : iSlots(slots < 2 ? 2 : slots), vStates(iSlots, SlotEmpty), vBatches(iSlots) {}

// Waits on the condition until the slot is ready or the run is aborted
// (false), counting the waiters so that the other side signals only when
// someone waits.
template <class Ready>
bool BatchRing::WaitFor(QZCondition& condition, QZScopedLock& lock, int& waiting, Ready ready) {
    while (!bAborted.load() && !ready()) {
        ++waiting;
        condition.Wait(lock);
        --waiting;
    }
    return !bAborted.load();
}

bool BatchRing::Put(LineBatch& batch) {
    QZScopedLock lock(oMutex, true);
    if (!WaitFor(oSlotFree, lock, iReaderWaiting, [this] { return vStates[iReadIndex] == SlotEmpty; }))
        return false;
    vBatches[iReadIndex].swap(batch);
    batch.Clear();
    vStates[iReadIndex] = SlotRead;
    iReadIndex = Next(iReadIndex);
    if (iWorkersWaiting) oSlotFilled.Signal();
    return true;
}

void BatchRing::EndOfInput() {
    QZScopedLock lock(oMutex, true);
    if (!WaitFor(oSlotFree, lock, iReaderWaiting, [this] { return vStates[iReadIndex] == SlotEmpty; })) return;
    // The marker stays in its slot, so that every worker and the writer see it.
    vStates[iReadIndex] = SlotEndOfInput;
    oSlotFilled.Broadcast();
    oSlotProcessed.Signal();
}

bool BatchRing::Take(LineBatch& batch, unsigned& slot, bool returning) {
    if (returning) {
        // The slot is this worker's alone while it is being processed.
        vBatches[slot].swap(batch);
    }
    QZScopedLock lock(oMutex, true);
    if (returning) {
        vStates[slot] = SlotProcessed;
        if (iWriterWaiting && slot == iWriteIndex) oSlotProcessed.Signal();
    }
    if (!WaitFor(oSlotFilled, lock, iWorkersWaiting, [this] {
            return vStates[iWorkIndex] == SlotRead || vStates[iWorkIndex] == SlotEndOfInput;
        }))
        return false;
    if (vStates[iWorkIndex] != SlotRead) return false;
    slot = iWorkIndex;
    vBatches[slot].swap(batch);
    vStates[slot] = SlotProcessing;
    iWorkIndex = Next(iWorkIndex);
    return true;
}

bool BatchRing::TakeResults(LineBatch& batch) {
    batch.Clear();
    QZScopedLock lock(oMutex, true);
    if (!WaitFor(oSlotProcessed, lock, iWriterWaiting, [this] {
            return vStates[iWriteIndex] == SlotProcessed || vStates[iWriteIndex] == SlotEndOfInput;
        }))
        return false;
    if (vStates[iWriteIndex] != SlotProcessed) return false;
    vBatches[iWriteIndex].swap(batch);
    vStates[iWriteIndex] = SlotEmpty;
    iWriteIndex = Next(iWriteIndex);
    if (iReaderWaiting) oSlotFree.Signal();
    return true;
}

void BatchRing::Abort() {
    bAborted.store(true);
    // The waiters look at the flag under the lock; taking it here makes sure
    // that none is between its look and its wait when the wake-up comes.
    try {
        QZScopedLock lock(oMutex, true);
    } catch (...) {
    }
    oSlotFree.Broadcast();
    oSlotFilled.Broadcast();
    oSlotProcessed.Broadcast();
}

void RunPipelinePart(BatchRing& ring, std::atomic<bool>& failed, const std::function<void()>& part) {
    int result = RunCatchingExceptions([&part] {
        part();
        return 0;
    });
    if (result != 0) {
        failed.store(true);
        ring.Abort();
    }
}
