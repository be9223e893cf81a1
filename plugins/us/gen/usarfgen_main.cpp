// usarfgen: writes a synthetic raw US source and builds the US reference-file
// set from it, with the damaged copies of the set that tests open.

#include "plugins/us/gen/UsSetGenerator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    int points = 2000;
    unsigned long long seed = 1;
    bool copies = true;
    bool usage = false;
    int option;
    while ((option = getopt(argc, argv, "n:s:B")) != -1) {
        switch (option) {
            case 'n': points = std::atoi(optarg); break;
            case 's': seed = std::strtoull(optarg, nullptr, 10); break;
            case 'B': copies = false; break;
            default: usage = true; break;
        }
    }
    if (usage || optind != argc - 1 || points < 1) {
        std::fprintf(stderr,
                     "usage: usarfgen [-n Points] [-s Seed] [-B] OutDir\n"
                     "  writes OutDir/us_source.txt (raw US source of about Points delivery ranges, 2000 by\n"
                     "  default, seed 1), builds the US reference-file set in OutDir and, unless -B, its\n"
                     "  damaged copies in OutDir/broken/ (listed in OutDir/broken/README.txt)\n");
        return 2;
    }
    // The set is built from inside its folder, where the builder keeps its log (tmp/FormatArf.log).
    const std::string dir = argv[optind];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot use %s: %s\n", argv[0], dir.c_str(), ec ? ec.message().c_str() : std::strerror(errno));
        return 1;
    }
    mkdir("tmp", 0777);
    std::string error;
    UsSetSummary summary;
    if (GenerateUsSet(".", points, seed, copies, error, &summary) != 0) {
        std::fprintf(stderr, "usarfgen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d localities, %d groups, %d delivery ranges, %d city aliases\n", dir.c_str(),
                summary.Localities, summary.Groups, summary.Points, summary.Synonyms);
    return 0;
}
