// The command line of the set generators.

#include "plugins/us/gen/GeneratorMain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/HelpOption.h"

// Turns the command line into one call of generate: options are read first, then OutDir is made
// and entered, and only then does generate run, so it can work with relative paths. The status is
// 0 for help, version and success, 2 for a wrong command line, and 1 when OutDir cannot be used or
// generate fails.
int SetGeneratorMain(int argc, char** argv, const char* program, const char* source, const char* unit,
                     const SetGenerator& generate) {
    if (AsksForVersion(argc, argv)) return PrintVersion();
    const bool help = AsksForHelp(argc, argv);
    int points = 2000;
    unsigned long long seed = 1;
    bool copies = true;
    bool usage = false;
    // An unknown option is named (getopt would name only its letters).
    for (int i = 1; i < argc && !help && !usage; ++i)
        if (std::strncmp(argv[i], "--", 2) == 0 && argv[i][2]) {
            ReportUnknownOption(argv[0], argv[i]);
            usage = true;
        }
    // Keeps getopt from printing messages of its own beside those written here.
    opterr = 0;
    int option;
    while (!help && !usage && (option = getopt(argc, argv, "n:s:B")) != -1) {
        switch (option) {
            // Text that is no number gives 0, so "-n abc" ends in the usage text through the
            // points < 1 test.
            case 'n': points = std::atoi(optarg); break;
            case 's': seed = std::strtoull(optarg, nullptr, 10); break;
            case 'B': copies = false; break;
            default: {
                const char letter[] = {'-', static_cast<char>(optopt), '\0'};
                // For n or s the letter is known and only its value is missing, so the usage text
                // alone is shown.
                if (optopt != 'n' && optopt != 's') ReportUnknownOption(argv[0], letter);
                usage = true;
                break;
            }
        }
    }
    // Exactly one argument must be left after the options.
    if (help || usage || optind != argc - 1 || points < 1) {
        std::fprintf(help ? stdout : stderr,
                     "usage: %s [-n Points] [-s Seed] [-B] OutDir\n"
                     "  writes OutDir/%s (a synthetic raw source of about Points %s, 2000 by default,\n"
                     "  seed 1), builds the reference-file set in OutDir and, unless -B, its damaged\n"
                     "  copies in OutDir/broken/ (listed in OutDir/broken/README.txt)\n",
                     program, source, unit);
        return help ? 0 : 2;
    }
    const std::string dir = argv[optind];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories reports through ec and chdir through errno, hence the two sources of the
    // message.
    if (ec || chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot use %s: %s\n", program, dir.c_str(),
                     ec ? ec.message().c_str() : std::strerror(errno));
        return 1;
    }
    mkdir("tmp", 0777);
    std::string error, summary;
    if (generate(points, seed, copies, error, summary) != 0) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    std::printf("%s: %s\n", dir.c_str(), summary.c_str());
    return 0;
}
