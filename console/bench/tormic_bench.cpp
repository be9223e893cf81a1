// Records per second of tormic's simple pipeline, on one worker and on all
// online processors, over a generated file of address lines.
//
//   tormic_bench GrammarFile [Records] [WorkDir]
//
// libmarrel.so is bound at run time as in tormic (the build's lib/ first, or the
// folders of LD_LIBRARY_PATH).

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/SimplePipeline.h"
#include "console/Tormic.h"

namespace {

const char* const kStreets[] = {"High",      "Main",   "Station", "Church", "Victoria", "Queen",
                                "King",      "George", "Albert",  "Park",   "Mill",     "Bridge",
                                "Elizabeth", "Anzac",  "Beach",   "Hill"};
const char* const kTypes[] = {"St", "Road", "Ave", "Pde", "Tce", "Crescent", "Lane", "Dr"};
const char* const kTowns[] = {"Wellington NZ 6011", "Sydney NSW 2000", "Melbourne VIC 3000", "Auckland 1010",
                              "Hobart TAS 7000",    "Perth WA 6000",   "Brisbane QLD 4000",  "Dunedin 9016"};

bool WriteAddresses(const std::string& path, long count) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    unsigned long seed = 12345;
    for (long i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005UL + 1442695040888963407UL;
        unsigned long r = seed >> 17;
        if (r % 5 == 0)
            fprintf(f, "Unit %lu/%lu %s %s %s\n", r % 40 + 1, (r >> 6) % 300 + 1, kStreets[(r >> 12) % 16],
                    kTypes[(r >> 16) % 8], kTowns[(r >> 20) % 8]);
        else
            fprintf(f, "%lu %s %s %s\n", (r >> 6) % 900 + 1, kStreets[(r >> 12) % 16], kTypes[(r >> 16) % 8],
                    kTowns[(r >> 20) % 8]);
    }
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "Usage: %s GrammarFile [Records] [WorkDir]\n", argv[0]);
        return 2;
    }
    std::string grammar = argv[1];
    long records = argc > 2 ? atol(argv[2]) : 100000;
    if (records < 100000) records = 100000;
    std::string dir = argc > 3 ? argv[3] : ".";
    std::string input = dir + "/tormic_bench_input.txt";
    std::string output = dir + "/tormic_bench_output.txt";

    char error[256] = "";
    int code = gTormi_StanLib.Load(error);
    if (code) {
        fprintf(stderr, "Error %d: %s\n", code, error);
        return 1;
    }
    if (!WriteAddresses(input, records)) {
        perror(input.c_str());
        return 1;
    }
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 1) cores = 1;
    if (cores > 99) cores = 99;
    for (long workers : {1L, cores}) {
        // The pipeline reports its progress on standard error; the figures go to standard output.
        fflush(stderr);
        int savedStderr = dup(2);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, 2);
        auto start = std::chrono::steady_clock::now();
        code = RunSimplePipeline(grammar, input, output, static_cast<int>(workers), 1000000000);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fflush(stderr);
        if (savedStderr >= 0) dup2(savedStderr, 2);
        if (devNull >= 0) close(devNull);
        if (savedStderr >= 0) close(savedStderr);
        if (code) {
            printf("pipeline failed with %d\n", code);
            return 1;
        }
        printf("%2ld worker(s): %ld records in %.3f s, %.0f records per second\n", workers, records, seconds,
               records / seconds);
    }
    remove(input.c_str());
    remove(output.c_str());
    return 0;
}
