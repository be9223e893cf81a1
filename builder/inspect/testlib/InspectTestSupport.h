#pragma once

// Helpers of the find and test tools' tests: an item run with scripted
// answers, and a small set written by the record encoders into the working
// directory with the databases and name indexes a built set has.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/columndb/TinIndexBuilders.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/paf/FormatPafDriver.h"
#include "datafiles/Huffman.h"
#include "plugins/anz/testlib/SampleSets.h"

struct ItemOutput {
    int code;
    std::string out, err;
};

// The item run with the answers: its result, standard output and standard error.
template <class Item>
ItemOutput RunItem(const std::string& answers, Item item) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = 0;
    {
        ConsoleAnswers console(answers);
        code = item();
    }
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    return {code, out, testing::internal::GetCapturedStderr()};
}

inline int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

inline bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline void WriteSampleSet(const arfset::Set& set) {
    HuffmanInitialiseCompress();
    arfset::Write(set, ".");
    for (const char* db : {"Synonym", "Altern"}) {
        if (std::filesystem::exists(std::string(db) + ".db")) continue;
        VBase empty;
        ASSERT_EQ(0, empty.Open(db, VBase::create));
        empty.Close();
    }
    testing::internal::CaptureStderr();
    const int width = (set.arfFormat & ArfFormatWideLocalityNumbers) ? 3 : 2;
    EXPECT_EQ(0, LoadArfCodeRecs(nullptr, gCodeRecs));
    EXPECT_EQ(0, CreateLocalityTinIndexes(width, (set.arfFormat & ArfFormatNzLayout) != 0));
    EXPECT_EQ(0, CreateStreetTinIndex());
    testing::internal::GetCapturedStderr();
}

// A generated release in "raw" built by the Format PAF batch into the working directory.
inline void BuildPafSample(long points, uint64_t seed) {
    RawPafGenOptions options;
    options.Points = points;
    options.Seed = seed;
    options.Directory = "raw";
    std::filesystem::create_directories("raw");
    ASSERT_EQ(0, GenerateRawPaf(options, nullptr, nullptr));
    testing::internal::CaptureStderr();
    {
        ConsoleAnswers answers("2010\n1\nn\ny\ny\n");
        FormatPafBatch("raw");
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Holds(TestScratch::ReadAll("tmp/FormatArf.log"), "Format PAF files Batch - finished."));
}
