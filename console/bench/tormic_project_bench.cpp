// Records per second of a whole project run (tormic -b) on 1, 2, 4 and all
// online processors, each beside a baseline measured in the same run: the
// standardiser library called in process (stanStanW) on as many threads over
// the same lines held in memory, with no reading, mapping or writing. The
// ratio is what the project run keeps of the library's own speed. Each figure
// is the median of three rounds taken in turn with its baseline.
//
//   tormic_project_bench GrammarFile [Records] [WorkDir]
//
// It writes a project (an id and an address line per record, one grammar
// process, seven output fields, tab-delimited output) and its generated input
// of Records records (200,000 by default) into WorkDir. The last line of the
// output is the summary.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/HelpOption.h"
#include "common/text/CharSets.h"
#include "console/RunStart.h"
#include "console/Tormic.h"
#include "console/bench/BenchAddresses.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The library alone: each thread its own handle and its share of the lines.
double LibraryRate(const std::string& grammar, const std::vector<std::wstring>& lines, int threads) {
    std::vector<int> handles(threads, 0);
    for (int& h : handles)
        if (gTormi_StanLib.stanOpen(grammar.c_str(), 0, &h)) return 0;
    for (int h : handles) gTormi_StanLib.stanPut_OutputFormatType(h, 3);
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            std::vector<wchar_t> out(4096);
            for (size_t i = t; i < lines.size(); i += threads)
                gTormi_StanLib.stanStanW(handles[t], lines[i].c_str(), out.data(), 4095);
        });
    for (auto& th : pool) th.join();
    double seconds = Seconds(start);
    for (int h : handles) gTormi_StanLib.stanClose(h);
    return lines.size() / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "Usage: %s GrammarFile [Records] [WorkDir]\n"
                        "Records per second of a project run on 1, 2, 4 and all processors, beside the\n"
                        "standardiser library called in process on as many threads, and the ratio.\n";
    AnswerStandardOptions(argc, argv, usage);
    if (argc < 2) {
        fprintf(stderr, usage, argv[0]);
        return 2;
    }
    std::string grammar = argv[1];
    if (grammar.size() > 4 && grammar.compare(grammar.size() - 4, 4, ".grm") == 0) grammar.resize(grammar.size() - 4);
    long records = argc > 2 ? std::max(1000L, WholeNumberArgument(argv[0], "Records", argv[2])) : 200000;
    std::string dir = argc > 3 ? argv[3] : ".";

    char error[256] = "";
    int code = gTormi_StanLib.Load(error);
    if (code) {
        fprintf(stderr, "Error %d: %s\n", code, error);
        return 1;
    }
    const std::string input = dir + "/tormic_project_bench_input.txt";
    const std::string project = dir + "/tormic_project_bench.ist";
    const std::string output = dir + "/tormic_project_bench_output.txt";
    std::vector<std::wstring> lines;
    {
        FILE* f = fopen(input.c_str(), "w");
        if (!f) {
            perror(input.c_str());
            return 1;
        }
        benchaddresses::Random r;
        for (long i = 1; i <= records; ++i) {
            std::string line = benchaddresses::AddressLine(r);
            fprintf(f, "%ld\t%s\n", i, line.c_str());
            lines.push_back(Utf8ToWide(line));
        }
        fclose(f);
        f = fopen(project.c_str(), "w");
        if (!f) {
            perror(project.c_str());
            return 1;
        }
        fprintf(f,
                "[QZStandardiser]\nInputTextFile=%s\nInputFields=Id,Address\nInputSizes=10,200\nInputDelimiter=9\n"
                "OutputTextFile=%s\nOutputTextDelimiter=9\n[Process1]\nInputField1=Id,10\nOutputField1=Id,10,Id\n"
                "[Process2]\nName=%s\nInputField1=Address,200\nOutputField1=Flat,6,FLAT_NUMBER\n"
                "OutputField2=Number,5,HOUSE_NUMBER_1\nOutputField3=Street,60,STREET_NAME\n"
                "OutputField4=Type,4,STREET_TYPE\nOutputField5=Locality,46,LOCALITY\nOutputField6=State,3,STATE\n"
                "OutputField7=Postcode,4,POSTCODE\n",
                input.c_str(), output.c_str(), grammar.c_str());
        fclose(f);
    }
    const std::string grammarFile = grammar + ".grm";
    printf("%ld generated records, grammar %s\n", records, grammarFile.c_str());
    fflush(stdout);

    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 1) cores = 1;
    std::vector<long> counts;
    for (long n : {1L, 2L, 4L, cores})
        if (n <= cores && std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
    // Three rounds per thread count, the library and the project run taking
    // turns, so both meet the same moments of a busy machine; medians compared.
    constexpr int kRounds = 3;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::string summary;
    for (long threads : counts) {
        std::vector<double> baselines, rates;
        for (int round = 0; round < kRounds; ++round) {
            baselines.push_back(LibraryRate(grammarFile, lines, static_cast<int>(threads)));
            ProjectRunOptions options;
            options.threads = static_cast<int>(threads);
            fflush(stderr);
            int savedStderr = dup(2);
            int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) dup2(devNull, 2);
            auto start = std::chrono::steady_clock::now();
            code = RunProjectFile(project, options);
            rates.push_back(records / Seconds(start));
            fflush(stderr);
            if (savedStderr >= 0) dup2(savedStderr, 2), close(savedStderr);
            if (devNull >= 0) close(devNull);
            if (code) {
                printf("project run failed with %d\n", code);
                return 1;
            }
        }
        double baseline = median(baselines);
        double rate = median(rates);
        double ratio = baseline > 0 ? 100.0 * rate / baseline : 0;
        printf("%2ld thread%s: project %.0f records per second, library alone %.0f, %.1f%%\n", threads,
               threads == 1 ? " " : "s", rate, baseline, ratio);
        fflush(stdout);
        char part[128];
        snprintf(part, sizeof part, "%s%ld: %.0f / %.0f rec/s (%.1f%%)", summary.empty() ? "" : "; ", threads, rate,
                 baseline, ratio);
        summary += part;
    }
    printf("tormic_project_bench: %ld records, threads project / library: %s; goal 85%%\n", records,
           summary.c_str());
    remove(input.c_str());
    remove(output.c_str());
    remove(project.c_str());
    remove((project + ".log").c_str());
    return 0;
}
