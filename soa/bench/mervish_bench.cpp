// Lines per second of mervish's scan of a validated file, beside a floor
// measured in the same run: a loop that only reads the same file in blocks,
// finds its lines and splits each at the delimiter. Goal: the scan at least
// 70% of the floor.
//
// Usage: mervish_bench [Lines] [WorkDir]   (2,000,000 lines in the working directory)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/HelpOption.h"
#include "soa/Mervish.h"

namespace {

const char* const kStreets[] = {"Queen Street", "Lambton Quay", "Cuba Street", "Colombo Street", "George Street",
                                "Victoria Avenue", "High Street", "Ponsonby Road"};
const char* const kTowns[] = {"Auckland", "Wellington", "Christchurch", "Dunedin", "Hamilton", "Tauranga",
                              "Napier", "Nelson"};
const char* const kFlags[] = {"VALID_U", "VALID_U", "VALID_U", "VALID_B", "INVALID", "UNKNOWN"};

bool Generate(const std::string& path, long lines) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    fputs("Id,Name,Address,Suburb,Town,Postcode,ValidFlag\n", f);
    unsigned seed = 7;
    for (long i = 0; i < lines; ++i) {
        seed = seed * 1103515245u + 12345u;
        unsigned r = seed >> 8;
        const char* street = kStreets[r % 8];
        const char* town = kTowns[(r >> 3) % 8];
        // Every fourth address is quoted, holding the delimiter.
        if (r % 4 == 0)
            fprintf(f, "%ld,Customer %u,\"Flat %u, %u %s\",Central,%s,%04u,%s\n", i + 1, r % 100000, r % 20 + 1,
                    r % 400 + 1, street, town, r % 9000 + 1000, kFlags[(r >> 6) % 6]);
        else
            fprintf(f, "%ld,Customer %u,%u %s,Central,%s,%04u,%s\n", i + 1, r % 100000, r % 400 + 1, street, town,
                    r % 9000 + 1000, kFlags[(r >> 6) % 6]);
        if ((i + 1) % 200000 == 0) {
            fprintf(stderr, isatty(2) ? "\rGenerating: %ld lines" : "Generating: %ld lines\n", i + 1);
        }
    }
    if (isatty(2)) fputc('\n', stderr);
    return fclose(f) == 0;
}

// The floor: read in blocks, find the lines, split each at the delimiter.
long Floor(const std::string& path, long& fieldsSeen) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    std::vector<char> buffer(1 << 20);
    std::vector<std::string_view> fields;
    size_t have = 0;
    long lines = 0;
    fieldsSeen = 0;
    for (;;) {
        ssize_t got = read(fd, buffer.data() + have, buffer.size() - have);
        if (got <= 0) break;
        have += static_cast<size_t>(got);
        const char* p = buffer.data();
        const char* end = p + have;
        const char* lf;
        while ((lf = static_cast<const char*>(memchr(p, '\n', end - p))) != nullptr) {
            std::string_view line(p, lf - p);
            fields.clear();
            size_t s = 0, d;
            while ((d = line.find(',', s)) != std::string_view::npos) {
                fields.push_back(line.substr(s, d - s));
                s = d + 1;
            }
            fields.push_back(line.substr(s));
            fieldsSeen += static_cast<long>(fields.size());
            ++lines;
            p = lf + 1;
        }
        have = static_cast<size_t>(end - p);
        memmove(buffer.data(), p, have);
    }
    close(fd);
    return lines;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor time of this thread (user and system): steadier than the clock on a loaded machine.
double CpuSeconds() {
    struct timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Lines] [WorkDir]\n"
        "Times mervish's scan of a generated validated file (2,000,000 lines) against a floor of\n"
        "reading and splitting the same lines, in the same run.\n");
    long lines = argc > 1 ? WholeNumberArgument(argv[0], "Lines", argv[1]) : 2000000;
    std::string dir = argc > 2 ? argv[2] : ".";
    if (lines < 1) lines = 2000000;
    std::string path = dir + "/mervish_bench_" + std::to_string(getpid()) + ".csv";
    if (!Generate(path, lines)) {
        fprintf(stderr, "Cannot write %s\n", path.c_str());
        return 1;
    }
    ScanOptions o;
    o.file = path;
    o.delimiter = ',';
    o.quote = '"';
    o.namesFirst = true;
    o.fieldName = "ValidFlag";

    std::vector<double> floorRates, scanRates, floorCpuRates, scanCpuRates, ratios;
    ScanCounts counts;
    for (int run = 0; run < 7; ++run) {
        long fieldsSeen = 0;
        auto t0 = std::chrono::steady_clock::now();
        double c0 = CpuSeconds();
        long floorLines = Floor(path, fieldsSeen);
        floorCpuRates.push_back(floorLines / (CpuSeconds() - c0));
        floorRates.push_back(floorLines / Seconds(t0));

        // The scan's progress goes to standard error; kept out of the figure's way.
        fflush(stderr);
        int saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        auto t1 = std::chrono::steady_clock::now();
        double c1 = CpuSeconds();
        int result = ScanValidFlags(o, counts);
        double scanCpu = CpuSeconds() - c1;
        double scanSeconds = Seconds(t1);
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        close(null);
        if (result != 0) {
            fprintf(stderr, "Scan failed\n");
            unlink(path.c_str());
            return 1;
        }
        scanRates.push_back((counts.processed + 1) / scanSeconds);
        scanCpuRates.push_back((counts.processed + 1) / scanCpu);
        ratios.push_back(scanCpuRates.back() / floorCpuRates.back());
        printf("run %d: floor %.0f lines/s, scan %.0f lines/s (per processor second: floor %.0f, scan %.0f, %.0f%%)\n",
               run + 1, floorRates.back(), scanRates.back(), floorCpuRates.back(), scanCpuRates.back(),
               100 * ratios.back());
        fflush(stdout);
    }
    unlink(path.c_str());
    double floorRate = Median(floorRates), scanRate = Median(scanRates);
    printf("Scanned %d records (valid unique %d, valid base %d, invalid %d)\n", counts.processed, counts.validUnique,
           counts.validBase, counts.invalid);
    printf("mervish scan: %.0f lines/s; floor (read and split): %.0f lines/s; %.0f%% of the floor by the clock, "
           "%.0f%% per processor second (median of the runs; goal 70%%)\n",
           scanRate, floorRate, 100.0 * scanRate / floorRate, 100.0 * Median(ratios));
    return 0;
}
