// The batch ring of the simple pipeline: batches reach the writer in input
// order whatever the number of workers, and an exception in any part of a
// pipeline ends every part, so that the run can report it.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/PipelineBatches.h"

namespace {

enum class Part { None, Reader, Worker, Writer };

struct Outcome {
    std::string written;
    bool failed;
};

// Runs a reader of 200 batches of 3 lines, the workers and a writer over a
// ring of `slots`; the part named throws at its fifth batch.
Outcome RunParts(unsigned slots, int workers, Part throwing) {
    BatchRing ring(slots);
    std::atomic<bool> failed{false};
    Outcome outcome;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        RunPipelinePart(ring, failed, [&] {
            LineBatch batch;
            for (int b = 0; b < 200; ++b) {
                if (throwing == Part::Reader && b == 5) throw std::runtime_error("reader failed");
                for (int n = 0; n < 3; ++n) {
                    std::string line = std::to_string(b * 3 + n);
                    batch.Add(line.c_str(), line.size());
                }
                if (!ring.Put(batch)) return;
            }
            ring.EndOfInput();
        });
    });
    std::atomic<int> taken{0};
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            RunPipelinePart(ring, failed, [&] {
                LineBatch batch;
                unsigned slot = 0;
                for (bool returning = false; ring.Take(batch, slot, returning); returning = true) {
                    if (throwing == Part::Worker && ++taken == 5) throw std::runtime_error("worker failed");
                    // Workers finish out of order.
                    if (slot % 3 == 0) std::this_thread::yield();
                    for (size_t n = 0; n < batch.Count(); ++n)
                        batch.sResults += std::string(batch.Line(n), batch.Length(n)) + "\n";
                }
            });
        });
    threads.emplace_back([&] {
        RunPipelinePart(ring, failed, [&] {
            LineBatch batch;
            for (int b = 0; ring.TakeResults(batch); ++b) {
                if (throwing == Part::Writer && b == 5) throw std::runtime_error("writer failed");
                outcome.written += batch.sResults;
            }
        });
    });
    for (std::thread& t : threads) t.join();
    outcome.failed = failed.load();
    return outcome;
}

TEST(PipelineBatchesTest, BatchesKeepInputOrder) {
    std::string expected;
    for (int i = 0; i < 600; ++i) expected += std::to_string(i) + "\n";
    for (int workers : {1, 4}) {
        for (unsigned slots : {2u, 12u}) {
            Outcome o = RunParts(slots, workers, Part::None);
            EXPECT_FALSE(o.failed);
            EXPECT_TRUE(o.written == expected) << workers << " workers, " << slots << " slots";
        }
    }
}

TEST(PipelineBatchesTest, AnExceptionInAnyPartEndsEveryPart) {
    const struct {
        Part part;
        const char* message;
    } cases[] = {{Part::Reader, "reader failed"}, {Part::Worker, "worker failed"}, {Part::Writer, "writer failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        for (int workers : {1, 4}) {
            testing::internal::CaptureStderr();
            Outcome o = RunParts(4, workers, c.part);  // returns: every thread ended
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(o.failed);
            EXPECT_NE(err.find(std::string("\n") + c.message + "\n"), std::string::npos) << err;
            EXPECT_LT(o.written.size(), 600u * 4);
        }
    }
}

}  // namespace
