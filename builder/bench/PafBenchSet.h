#pragma once

// A generated set of the builder's benchmarks: raw PAF files of the given
// number of points, formatted into dir/arf (in a child process, its messages in
// dir/paf.log).

#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/bench/BenchSupport.h"
#include "builder/frame/Console.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/paf/FormatPafDriver.h"

namespace bench {

// Raw PAF files of the given number of points (seed 1) into raw; false
// with the reason printed when they could not be written.
inline bool GenerateRawPafRelease(const std::string& raw, long points) {
    RawPafGenOptions options;
    options.Points = points;
    options.Seed = 1;
    options.Directory = raw;
    std::string error;
    if (GenerateRawPaf(options, nullptr, &error) != 0) {
        fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// Builds the set afresh; false (with the reason printed) when it failed.
inline bool BuildPafSet(const std::string& dir, long points, double& seconds) {
    const std::string raw = dir + "/raw", arf = dir + "/arf";
    printf("Building a set of %ld points in %s ...\n", points, arf.c_str());
    std::filesystem::remove_all(raw);
    std::filesystem::remove_all(arf);
    std::filesystem::create_directories(raw);
    std::filesystem::create_directories(arf + "/tmp");
    if (!GenerateRawPafRelease(raw, points)) return false;
    LoggedRun set = RunLogged(arf, dir + "/paf.log", [&] {
        std::string answers = "2010\n1\nn\ny\ny\n";
        SetConsoleInput(fmemopen(answers.data(), answers.size(), "r"));
        return FormatPafBatch(raw.c_str());
    });
    if (!set.ok || PointsOfSet(arf) != points) {
        fprintf(stderr, "The set was not built: see %s/paf.log\n", dir.c_str());
        return false;
    }
    seconds = set.seconds;
    return true;
}

}  // namespace bench
