// mailgen: writes a generated processed mail file (see MailFileGen.h).
// Usage: mailgen [-n Lines] [-s Seed] File

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/HelpOption.h"
#include "reports/gen/MailFileGen.h"

const char kUsage[] = "Usage: mailgen [-n Lines] [-s Seed] File\n";

int main(int argc, char** argv) {
    AnswerStandardOptions(argc, argv, kUsage, {"-n", "-s"});
    int lines = 2500;
    unsigned seed = 1;
    const char* path = nullptr;
    bool wrong = false;  // a second file, or an option without its value
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            lines = static_cast<int>(WholeNumberArgument(argv[0], "Lines (-n)", argv[++i], 1, INT_MAX));
        else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc)
            seed = static_cast<unsigned>(WholeNumberArgument(argv[0], "Seed (-s)", argv[++i], 0, UINT_MAX));
        else if (path || LooksLikeOption(argv[i]))
            wrong = true;
        else
            path = argv[i];
    }
    if (!path || wrong || lines < 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!GenerateMailFile(path, lines, seed)) {
        std::perror(path);
        return 1;
    }
    std::printf("%d records written to %s\n", lines, path);
    return 0;
}
