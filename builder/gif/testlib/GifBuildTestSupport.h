#pragma once

// Test support of the geocode-file build: a reference-file set built once per
// test program by the PAF formatter from a generated release, copied into a
// test's working folder; raw input written from values; files read back;
// console tools run with their answers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/paf/FormatPafDriver.h"
#include "datafiles/Huffman.h"

// The folder of the set (2000 points), built on first use.
inline const std::string& SampleGifArf() {
    static const std::string dir = [] {
        HuffmanInitialiseCompress();
        const std::string root = std::string(CORVANE_TEST_TMP) + "/gif_arf_" + std::to_string(getpid());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/raw");
        std::filesystem::create_directories(root + "/arf/tmp");
        RawPafGenOptions options;
        options.Points = 2000;
        options.Seed = 7;
        options.Directory = root + "/raw";
        EXPECT_EQ(0, GenerateRawPaf(options, nullptr, nullptr));
        char here[4096];
        const std::string old = getcwd(here, sizeof here) ? here : ".";
        EXPECT_EQ(0, chdir((root + "/arf").c_str()));
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        {
            ConsoleAnswers console("2010\n1\nn\ny\ny\n");
            EXPECT_EQ(0, FormatPafBatch(options.Directory.c_str()));
        }
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(0, chdir(old.c_str()));
        return root + "/arf";
    }();
    return dir;
}

// The set's files (not its work folder) copied into a folder.
inline void CopySampleGifArf(const std::string& to) {
    std::filesystem::create_directories(to + "/tmp");
    for (const auto& e : std::filesystem::directory_iterator(SampleGifArf()))
        if (e.is_regular_file())
            std::filesystem::copy_file(e.path(), to + "/" + e.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// The DPIDs of the set's points, in point order.
inline std::vector<unsigned long long> SampleGifDpids() {
    static const std::vector<unsigned long long> dpids = [] {
        std::vector<unsigned long long> list;
        ArfSet arf;
        EXPECT_EQ(0, arf.Open(SampleGifArf().c_str()));
        for (long p = 1; p <= arf.PointCount(); ++p) {
            PointRec point;
            EXPECT_EQ(0, arf.ReadPointRec(p, point));
            list.push_back(point.Dpid);
        }
        return list;
    }();
    return dpids;
}

// Writes a text file.
inline void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct ToolRun {
    int code = 0;
    std::string out, err;
};

// Runs a console tool with its answers, capturing both streams.
template <class F>
ToolRun WithAnswers(const std::string& answers, F f) {
    ToolRun run;
    ConsoleAnswers console(answers);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.code = f();
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}
