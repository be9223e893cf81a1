// The ring of a threaded project run: input order kept however workers
// overtake one another, the end marker ends every thread, and Abort frees
// blocked threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "console/RunBuffer.h"

namespace {

RecordForBuffer Rec(int n) {
    RecordForBuffer r;
    r.fields = {std::to_wstring(n)};
    r.recordNumber = n;
    return r;
}

// Runs a reader call and a writer call that block on the buffer, checks both
// still wait, then that Abort succeeds and both come back false.
template <class Buffer>
void ExpectAbortFrees(Buffer& buffer, const std::function<bool()>& read, const std::function<bool()>& write) {
    std::atomic<int> readerResult{-1}, writerResult{-1};
    std::thread reader([&] { readerResult = read() ? 1 : 0; });
    std::thread writer([&] { writerResult = write() ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readerResult, -1);
    EXPECT_EQ(writerResult, -1);
    EXPECT_TRUE(buffer.Abort());
    reader.join();
    writer.join();
    EXPECT_EQ(readerResult, 0);
    EXPECT_EQ(writerResult, 0);
}

TEST(RunBuffer, EmptyInputEndsEveryThread) {
    ReaderWorkerWriterBuffer<RecordForBuffer> buffer;
    ASSERT_TRUE(buffer.SetSize(20));
    // The writer already waits on the slot that gets the end marker.
    std::atomic<int> early{-1};
    std::thread writer([&] {
        RecordForBuffer out;
        early = buffer.GetForWriter(out) ? 1 : 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(buffer.EndOfInput());
    writer.join();
    EXPECT_EQ(early, 0);
    RecordForBuffer r;
    int slot = -1;
    EXPECT_FALSE(buffer.GetForWorker(r, slot));
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(buffer.GetForWorker(r, slot));  // the marker stays for the next worker
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(buffer.WriterFinished());
    EXPECT_FALSE(buffer.GetForWriter(r));
    // Sizing again serves a new run.
    ASSERT_TRUE(buffer.SetSize(0));
    ASSERT_TRUE(buffer.SetSize(3));
    EXPECT_FALSE(buffer.WriterFinished());
}

// Worker threads that finish out of order (slot 0's worker is slow), over an
// input longer than the ring: the writer still gets every record in order.
TEST(RunBuffer, SlowSlotIsWrittenFirstAndOrderHolds) {
    for (unsigned workers : {1u, 4u}) {
        ReaderWorkerWriterBuffer<RecordForBuffer> buffer;
        ASSERT_TRUE(buffer.SetSize(workers * 2));
        const int count = 200;
        std::thread reader([&] {
            for (int i = 0; i < count; ++i) ASSERT_TRUE(buffer.PutFromReader(Rec(i)));
            buffer.EndOfInput();
        });
        std::vector<std::thread> pool;
        for (unsigned w = 0; w < workers; ++w)
            pool.emplace_back([&] {
                RecordForBuffer r;
                int slot;
                while (buffer.GetForWorker(r, slot)) {
                    if (r.recordNumber == 0 || r.recordNumber % 37 == 5)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    r.fields.push_back(L"done");
                    buffer.PutFromWorker(r, slot);
                }
            });
        std::vector<int> written;
        RecordForBuffer r;
        while (buffer.GetForWriter(r)) {
            EXPECT_EQ(r.fields.size(), 2u);
            written.push_back(r.recordNumber);
        }
        reader.join();
        for (auto& t : pool) t.join();
        ASSERT_EQ(written.size(), static_cast<size_t>(count)) << workers;
        for (int i = 0; i < count; ++i) EXPECT_EQ(written[i], i);
        EXPECT_TRUE(buffer.WriterFinished());
    }
}

// The batched calls: reader batches larger than the ring and a short last
// batch, workers taking several slots at once and finishing out of order, a
// writer taking several: every record once, in input order, and the end
// marker ends every thread.
TEST(RunBuffer, BatchedCallsKeepOrder) {
    for (unsigned ringSize : {3u, 16u}) {
        ReaderWorkerWriterBuffer<RecordForBuffer> buffer;
        ASSERT_TRUE(buffer.SetSize(ringSize));
        const int count = 301;
        const unsigned readerBatch = 7;
        std::thread reader([&] {
            std::vector<RecordForBuffer> batch(readerBatch);
            unsigned n = 0;
            for (int i = 0; i < count; ++i) {
                batch[n++] = Rec(i);
                if (n == readerBatch) {
                    ASSERT_TRUE(buffer.PutManyFromReader(batch.data(), n));
                    n = 0;
                }
            }
            ASSERT_TRUE(buffer.PutManyFromReader(batch.data(), n));
            ASSERT_TRUE(buffer.EndOfInput());
        });
        std::vector<std::thread> pool;
        for (int w = 0; w < 3; ++w)
            pool.emplace_back([&] {
                constexpr unsigned max = ReaderWorkerWriterBuffer<RecordForBuffer>::kWorkerBatch;
                RecordForBuffer r[max];
                int slots[max];
                unsigned n;
                while ((n = buffer.GetManyForWorker(r, slots, max)) > 0) {
                    for (unsigned k = 0; k < n; ++k) {
                        if (r[k].recordNumber % 41 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        r[k].fields.push_back(L"done");
                    }
                    buffer.PutManyFromWorker(r, slots, n);
                }
            });
        std::vector<int> written;
        std::vector<RecordForBuffer> out(5);
        unsigned n;
        while ((n = buffer.GetManyForWriter(out.data(), 5)) > 0)
            for (unsigned k = 0; k < n; ++k) {
                EXPECT_EQ(out[k].fields.size(), 2u);
                written.push_back(out[k].recordNumber);
            }
        reader.join();
        for (auto& t : pool) t.join();
        ASSERT_EQ(written.size(), static_cast<size_t>(count)) << ringSize;
        for (int i = 0; i < count; ++i) ASSERT_EQ(written[i], i) << ringSize;
        EXPECT_TRUE(buffer.WriterFinished());
        RecordForBuffer r[2];
        int slots[2];
        EXPECT_EQ(buffer.GetManyForWorker(r, slots, 2), 0u);
    }
}

// A reader blocked on a full ring and a writer blocked on an unfinished slot
// both come back false after Abort; a second Abort is false.
TEST(RunBuffer, AbortFreesBlockedReaderAndWriter) {
    ReaderWorkerWriterBuffer<RecordsForBuffer> buffer;
    ASSERT_TRUE(buffer.SetSize(2));
    RecordsForBuffer group;
    group.records = {{L"a"}, {L"b"}};
    ASSERT_TRUE(buffer.PutFromReader(group));
    ASSERT_TRUE(buffer.PutFromReader(group));
    RecordsForBuffer taken;
    int slot;
    ASSERT_TRUE(buffer.GetForWorker(taken, slot));  // slot 0 stays in processing
    ExpectAbortFrees(
        buffer, [&] { return buffer.PutFromReader(group); },
        [&] {
            RecordsForBuffer out;
            return buffer.GetForWriter(out);
        });
    EXPECT_TRUE(buffer.Aborted());
    EXPECT_FALSE(buffer.Abort());
    EXPECT_FALSE(buffer.EndOfInput());
    EXPECT_FALSE(buffer.GetForWorker(taken, slot));
    buffer.PutFromWorker(taken, 0);  // still stored, never written
    RecordsForBuffer out;
    EXPECT_FALSE(buffer.GetForWriter(out));
    // The batched calls say the same.
    RecordsForBuffer many[2];
    int slots[2];
    EXPECT_FALSE(buffer.PutManyFromReader(many, 2));
    EXPECT_EQ(buffer.GetManyForWorker(many, slots, 2), 0u);
    EXPECT_EQ(buffer.GetManyForWriter(many, 2), 0u);
}

// A reader blocked in a batch larger than the free slots and a writer
// waiting for a batch both come back after Abort.
TEST(RunBuffer, AbortFreesBatchedReaderAndWriter) {
    ReaderWorkerWriterBuffer<RecordForBuffer> buffer;
    ASSERT_TRUE(buffer.SetSize(2));
    ExpectAbortFrees(
        buffer,
        [&] {
            RecordForBuffer batch[3] = {Rec(0), Rec(1), Rec(2)};
            return buffer.PutManyFromReader(batch, 3);
        },
        [&] {
            RecordForBuffer out[2];
            return buffer.GetManyForWriter(out, 2) != 0;
        });
}

}  // namespace
