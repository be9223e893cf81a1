#pragma once
// The bounded ring between the reader, the workers and the writer of a
// threaded project run. The reader fills slots in input order, any free worker
// takes the next filled slot, and the writer empties processed slots strictly
// in input order, so the output keeps the input's order however the workers
// overtake one another. One mutex guards the ring; the reader, the workers and
// the writer each wait on a condition of their own.

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>

#include <mutex>

// One record: its field values and its zero-based position in the input.
struct RecordForBuffer {
    std::vector<std::wstring> fields;
    int recordNumber = 0;
};

// A group of records (one BatchStan request) and the input position of its first.
struct RecordsForBuffer {
    std::vector<std::vector<std::wstring>> records;
    int firstRecordNumber = 0;
};

enum RunSlotState : int {
    SlotEmpty = 0,
    SlotRead = 1,
    SlotProcessing = 2,
    SlotProcessed = 3,
    SlotEndOfInput = 4,
};

// The ring's lock. It is held only for a copy and a state change, so a thread
// that finds it taken spins a moment before it sleeps (an adaptive mutex):
// with many workers this spares most thread switches.
class RunRingMutex {
  public:
    RunRingMutex() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~RunRingMutex() { pthread_mutex_destroy(&m); }
    RunRingMutex(const RunRingMutex&) = delete;
    RunRingMutex& operator=(const RunRingMutex&) = delete;
    void lock() { pthread_mutex_lock(&m); }
    void unlock() { pthread_mutex_unlock(&m); }
    pthread_mutex_t* native() { return &m; }

  private:
    pthread_mutex_t m;
};

// A condition waited on with the ring's lock itself.
class RunRingCondition {
  public:
    RunRingCondition() { pthread_cond_init(&c, nullptr); }
    ~RunRingCondition() { pthread_cond_destroy(&c); }
    RunRingCondition(const RunRingCondition&) = delete;
    RunRingCondition& operator=(const RunRingCondition&) = delete;
    void Wait(std::unique_lock<RunRingMutex>& lock) { pthread_cond_wait(&c, lock.mutex()->native()); }
    void Signal() { pthread_cond_signal(&c); }
    void Broadcast() { pthread_cond_broadcast(&c); }

  private:
    pthread_cond_t c;
};

template <class T>
class ReaderWorkerWriterBuffer {
    using Lock = std::unique_lock<RunRingMutex>;

  public:
    // The most slots a worker takes at once in the batched calls.
    static constexpr unsigned kWorkerBatch = 4;

    ReaderWorkerWriterBuffer() = default;
    ReaderWorkerWriterBuffer(const ReaderWorkerWriterBuffer&) = delete;
    ReaderWorkerWriterBuffer& operator=(const ReaderWorkerWriterBuffer&) = delete;

    // Frees the slots and makes n new empty ones; false (size 0) when they
    // cannot be allocated. 0 leaves the buffer without slots.
    bool SetSize(unsigned n) {
        Lock lock(mutex);
        slots.reset();
        slotStates.reset();
        size = 0;
        if (n == 0) {
            ResetLocked();
            return true;
        }
        slotStates.reset(new (std::nothrow) int[n]);
        if (!slotStates) return false;
        try {
            slots.reset(new T[n]);
        } catch (const std::bad_alloc&) {
            slotStates.reset();
            return false;
        }
        size = n;
        ResetLocked();
        return true;
    }

    void Reset() {
        Lock lock(mutex);
        ResetLocked();
    }

    // False when the buffer was aborted.
    bool PutFromReader(const T& record) {
        Lock lock(mutex);
        WaitForFreeSlot(lock);
        if (aborted) return false;
        slots[readIndex] = record;
        slotStates[readIndex] = SlotRead;
        readIndex = Next(readIndex);
        ++used;
        if (workersWaiting) slotFilled.Signal();
        return true;
    }

    // Places the end marker at the reader's slot; false when aborted.
    bool EndOfInput() {
        Lock lock(mutex);
        WaitForFreeSlot(lock);
        if (aborted) return false;
        slotStates[readIndex] = SlotEndOfInput;
        slotFilled.Broadcast();
        // A writer that has written everything waits on this very slot.
        slotProcessed.Signal();
        readerFinished = true;
        return true;
    }

    // The next filled slot, swapped into record (whose old content the slot
    // keeps until it is filled again); false at the end marker (left in place
    // for the other workers) or when aborted. slotIndex is set in both cases.
    bool GetForWorker(T& record, int& slotIndex) {
        Lock lock(mutex);
        while (!aborted && slotStates[workIndex] != SlotRead && slotStates[workIndex] != SlotEndOfInput) {
            ++workersWaiting;
            slotFilled.Wait(lock);
            --workersWaiting;
        }
        slotIndex = static_cast<int>(workIndex);
        if (aborted || slotStates[workIndex] != SlotRead) return false;
        // A swap, not a copy: the lock is held for a few pointer moves, and
        // the slot keeps the caller's old buffers for the next record.
        std::swap(record, slots[workIndex]);
        slotStates[workIndex] = SlotProcessing;
        workIndex = Next(workIndex);
        return true;
    }

    // Stores the worker's result in its slot (the slot is the worker's alone
    // while processing) and hands it to the writer.
    void PutFromWorker(const T& record, int slotIndex) {
        slots[slotIndex] = record;
        Lock lock(mutex);
        slotStates[slotIndex] = SlotProcessed;
        WakeWriter();
    }

    // The next slot in input order once processed, swapped into record like
    // GetForWorker; false at the end marker or when aborted.
    bool GetForWriter(T& record) { return GetManyForWriter(&record, 1) > 0; }

    // Batched forms of the calls above: one lock for several slots, so the
    // reader, the writer and many workers meet on the lock far less often.

    // Swaps records[0..n) into free slots in order (the caller gets the
    // slots' old buffers back to read into); false when aborted.
    bool PutManyFromReader(T* records, unsigned n) {
        Lock lock(mutex);
        unsigned done = 0;
        while (done < n) {
            WaitForFreeSlot(lock);
            if (aborted) return false;
            unsigned placed = 0;
            while (done < n && slotStates[readIndex] == SlotEmpty) {
                std::swap(slots[readIndex], records[done++]);
                slotStates[readIndex] = SlotRead;
                readIndex = Next(readIndex);
                ++used;
                ++placed;
            }
            WakeWorkers(placed);
        }
        return true;
    }

    // Up to max filled slots in a row, swapped into records with their slot
    // indexes; 0 at the end marker (left in place) or when aborted.
    unsigned GetManyForWorker(T* records, int* slotIndexes, unsigned max) {
        Lock lock(mutex);
        while (!aborted && slotStates[workIndex] != SlotRead && slotStates[workIndex] != SlotEndOfInput) {
            ++workersWaiting;
            slotFilled.Wait(lock);
            --workersWaiting;
        }
        if (aborted) return 0;
        unsigned n = 0;
        while (n < max && slotStates[workIndex] == SlotRead) {
            std::swap(records[n], slots[workIndex]);
            slotIndexes[n++] = static_cast<int>(workIndex);
            slotStates[workIndex] = SlotProcessing;
            workIndex = Next(workIndex);
        }
        // More filled slots left: a waiting worker takes them.
        if (n && workersWaiting && slotStates[workIndex] == SlotRead) slotFilled.Signal();
        return n;
    }

    // Swaps the workers' results into their slots and hands all n to the
    // writer under one lock.
    void PutManyFromWorker(T* records, const int* slotIndexes, unsigned n) {
        for (unsigned k = 0; k < n; ++k) std::swap(slots[slotIndexes[k]], records[k]);
        Lock lock(mutex);
        for (unsigned k = 0; k < n; ++k) slotStates[slotIndexes[k]] = SlotProcessed;
        WakeWriter();
    }

    // Up to max processed slots in input order, swapped into records; 0 at
    // the end marker or when aborted.
    unsigned GetManyForWriter(T* records, unsigned max) {
        Lock lock(mutex);
        while (!aborted && slotStates[writeIndex] != SlotProcessed && slotStates[writeIndex] != SlotEndOfInput) {
            // Before waiting, a waiting reader gets the slots already emptied.
            if (readerWaiting) slotFree.Signal();
            writerWaiting = true;
            slotProcessed.Wait(lock);
            writerWaiting = false;
        }
        if (aborted) return 0;
        if (slotStates[writeIndex] != SlotProcessed) {
            writerFinished = true;
            return 0;
        }
        unsigned n = 0;
        while (n < max && slotStates[writeIndex] == SlotProcessed) {
            std::swap(records[n++], slots[writeIndex]);
            slotStates[writeIndex] = SlotEmpty;
            writeIndex = Next(writeIndex);
            --used;
        }
        // A reader waiting on a full ring is woken once half of it is free
        // (or when the writer must wait itself), not for every slot: far
        // fewer thread switches for small records.
        if (readerWaiting && used <= size / 2) slotFree.Signal();
        return n;
    }

    // Frees every waiting thread; true for the call that aborted.
    bool Abort() {
        Lock lock(mutex);
        if (aborted) return false;
        aborted = true;
        slotFree.Signal();
        slotFilled.Broadcast();
        slotProcessed.Signal();
        return true;
    }

    // Read without the lock by polling workers; a late answer costs one poll.
    bool WriterFinished() const { return writerFinished; }
    bool Aborted() const { return aborted; }
    unsigned Size() const { return size; }

  private:
    unsigned Next(unsigned i) const { return i + 1 >= size ? 0 : i + 1; }
    // Processed slots in a row from the writer's index.
    unsigned ProcessedRun() const {
        unsigned n = 0;
        for (unsigned i = writeIndex; n < size && slotStates[i] == SlotProcessed; i = Next(i)) ++n;
        return n;
    }
    // The writer waits only for the slot at its index, and is woken once half
    // of the ring lies processed before it (or the input has ended), not for
    // every record.
    void WakeWriter() {
        if (writerWaiting && slotStates[writeIndex] == SlotProcessed &&
            (readerFinished || ProcessedRun() >= (size + 1) / 2))
            slotProcessed.Signal();
    }
    // Wakes one waiting worker per few slots filled.
    void WakeWorkers(unsigned filled) {
        for (unsigned w = 0; filled && static_cast<int>(w) < workersWaiting; ++w) {
            slotFilled.Signal();
            filled = filled > kWorkerBatch ? filled - kWorkerBatch : 0;
        }
    }
    void WaitForFreeSlot(Lock& lock) {
        while (!aborted && slotStates[readIndex] != SlotEmpty) {
            readerWaiting = true;
            slotFree.Wait(lock);
            readerWaiting = false;
        }
    }
    void ResetLocked() {
        readIndex = workIndex = writeIndex = used = 0;
        readerWaiting = writerWaiting = false;
        workersWaiting = 0;
        readerFinished = writerFinished = aborted = false;
        for (unsigned i = 0; i < size; ++i) slotStates[i] = SlotEmpty;
    }

    unsigned readIndex = 0, workIndex = 0, writeIndex = 0;
    bool readerFinished = false;
    unsigned used = 0;  // slots the reader filled and the writer has not yet emptied
    bool readerWaiting = false, writerWaiting = false;
    int workersWaiting = 0;
    std::atomic<bool> writerFinished{false}, aborted{false};
    unsigned size = 0;
    std::unique_ptr<int[]> slotStates;
    std::unique_ptr<T[]> slots;
    RunRingCondition slotFree, slotFilled, slotProcessed;
    RunRingMutex mutex;
};
