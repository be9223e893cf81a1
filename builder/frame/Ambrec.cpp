/*
 * Runs the builder from its command line or from a menu on the console. AmbrecMain answers version
 * requests, prepares the current folder and the compressor, then passes control to
 * ProcessCommandLine, which runs one job or, with no job option given, opens MainMenu. The jobs
 * are function pointers kept in one table shared by both ways in, and must be registered before
 * they are asked for; a missing one is reported as not available.
 */
#include "builder/frame/Ambrec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "builder/frame/BuildStaging.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "common/HelpOption.h"
#include "datafiles/Huffman.h"

namespace {

struct RegisteredJobs {
    // Indexed by the number shown in the menu, so its size must exceed the highest number in
    // kMainMenu, now 14. A null entry means no job is registered.
    AmbrecMenuJob menus[15] = {};
    std::vector<std::pair<std::string, AmbrecCommandLineJob>> options;
};

// The table is created on the first call, so jobs can be registered from static initialisers
// elsewhere whatever order those run in.
RegisteredJobs& Jobs() {
    static RegisteredJobs jobs;
    return jobs;
}

AmbrecCommandLineJob FindCommandLineJob(const char* option) {
    for (const auto& [name, job] : Jobs().options)
        if (name == option) return job;
    return nullptr;
}

constexpr int kVersion[4] = {5, 10, 150, 2};

// Jobs that belong to parts of the builder not in this version.
int NotAvailable(const char* what) {
    fprintf(stderr, "\n%s is not available in this version of ambrec\n", what);
    return 1;
}

// Describes the syntax of a long option, so that RunLongOption can check the arguments before a
// job sees them. The second usage line may be null.
struct LongOption {
    const char* name;
    int minArgs;  // arguments after the option
    int maxArgs;  // -1: any number
    const char* usage[2];
    int misuseResult;  // the status of a command line that misuses the option
};

const LongOption kLongOptions[] = {
    {"--extract-gif", 3, 3, {"USAGE: ambrec --extract-gif GifFile FieldGroup OutputFile", nullptr}, -1},
    {"--extract-gif-binary", 3, 3, {"USAGE: ambrec --extract-gif-binary GifFile FieldGroup OutputFile", nullptr}, -1},
    {"--extract-latlong-binary", 1, 1,
     {"USAGE: ambrec --extract-latlong-binary ARF", "USAGE: ambrec --extract-latlong-binary-merge ARF"}, -1},
    {"--extract-latlong-binary-merge", 1, 1,
     {"USAGE: ambrec --extract-latlong-binary ARF", "USAGE: ambrec --extract-latlong-binary-merge ARF"}, -1},
    {"--shapefiles-to-gif", 1, 1, {"USAGE: ambrec  --shapefiles-to-gif  Spec", nullptr}, -1},
    {"--index-gif", 1, 2, {"USAGE: ambrec  --index-gif  Spec", "USAGE: ambrec  --index-gif  Spec  IndexNumber"}, -1},
    {"--poi", 1, 1, {"USAGE: ambrec --poi SpecFile", nullptr}, -1},
    {"--street-intersections", 1, 1, {"USAGE: ambrec --street-intersections SpecFile", nullptr}, -1},
    {"--international", 1, 1, {"USAGE: ambrec --international SpecFile", nullptr}, -1},
    {"--format-db3", 1, 1, {"USAGE: ambrec --format-db3 SpecFile", nullptr}, -1},
    {"--add-fictitious-points", 1, 1, {"USAGE: ambrec --add-fictitious-points GifFromShapeSpecFile", nullptr}, -1},
    {"--derive-gif", 2, -1,
     {"USAGE: ambrec --derive-gif GifFile OPTIONS", " OPTIONS: LocalityFromPoint, LocalityFromStreet or StreetFromPoint"},
     -1},
};

int RunLongOption(const LongOption& option, int position, int argc, char** argv) {
    // Counts the arguments after the option on the assumption that it stands first, which the
    // position test then enforces. "ambrec --index-gif Spec 3" has argc 4 and so 2 arguments, the
    // first in argv[2].
    int args = argc - 2;
    bool ok = position == 1 && args >= option.minArgs && (option.maxArgs < 0 || args <= option.maxArgs);
    // The index number must be a number other than 0; atoi gives 0 for text that doesn't start
    // with one.
    if (ok && strcmp(option.name, "--index-gif") == 0 && args == 2) ok = atoi(argv[3]) != 0;
    // The argument count was checked first, so argv[3] exists here. Case is ignored in the three
    // names.
    if (ok && strcmp(option.name, "--derive-gif") == 0)
        ok = strcasecmp(argv[3], "LocalityFromPoint") == 0 || strcasecmp(argv[3], "LocalityFromStreet") == 0 ||
             strcasecmp(argv[3], "StreetFromPoint") == 0;
    if (!ok) {
        for (const char* line : option.usage)
            if (line) puts(line);
        return option.misuseResult;
    }
    // The job is looked up after the syntax check, so a misused option shows its usage even when
    // no job is registered for it.
    AmbrecCommandLineJob job = FindCommandLineJob(option.name);
    if (!job) return NotAvailable(option.name);
    int code = job(args, argv + 2);
    // A failure of these two options is also logged with the name of the spec; the code is
    // returned either way.
    if (code && strcmp(option.name, "--shapefiles-to-gif") == 0)
        WriteLog(StringPrintf("Error %d in creating GIF from shapefile. %s", code, argv[2]));
    else if (code && strcmp(option.name, "--index-gif") == 0)
        WriteLog(StringPrintf("Error %d in indexing GIF. %s", code, argv[2]));
    return code;
}

struct MenuItem {
    int number;
    const char* text;
};

// The number, not the position, identifies an item, so gaps such as 6 and 10 are harmless: a
// number not listed just brings the menu up again.
const MenuItem kMainMenu[] = {{1, "Find records in Address Reference File..."},
                              {2, "Test Address Reference Files..."},
                              {3, "Format PAF Menu"},
                              {4, "Extract ARF Menu"},
                              {5, "International ARF menu"},
                              {7, "Geographical Index File (GIF) menu"},
                              {8, "Format Generic ARF menu"},
                              {9, "Format G-NAF menu"},
                              {11, "Show command line options"},
                              {12, "Other utilities"},
                              {14, "Shape file menu"},
                              {0, "Quit"}};

}  // namespace

void RegisterMenuJob(int item, AmbrecMenuJob job) {
    // Numbers outside the table are ignored. 0 is refused because it means quit in the menu.
    if (item > 0 && item < 15) Jobs().menus[item] = job;
}

void RegisterCommandLineJob(const char* option, AmbrecCommandLineJob job) {
    for (auto& entry : Jobs().options)
        if (entry.first == option) {
            // Registering an option again replaces its job, so each option has at most one entry
            // and the search order in FindCommandLineJob doesn't matter.
            entry.second = job;
            return;
        }
    Jobs().options.emplace_back(option, job);
}

void ClearAmbrecJobs() { Jobs() = RegisteredJobs(); }

// Hands back the result it was given, so that a caller can print the usage and return its status
// in one statement; misuse passes -1.
int ShowUsage(bool longOptions, int result) {
    puts("USAGE: ambrec");
    puts("       ambrec Dir");
    puts("       ambrec -a ArfSpec");
    puts("       ambrec -d GnafSpec");
    puts("       ambrec -g GifSpec1 [GifSpec2 [GifSpec3 ...]]");
    puts("       ambrec -e ExtractSpec");
    puts("       ambrec [-v|-V|-h]");
    if (longOptions)
        puts("       ambrec [--extract-gif | --extract-gif-binary | --extract-latlong-binary | --shapefiles-to-gif | "
             "--index-gif | --poi | --street-intersections | --international | --add-fictitious-points | "
             "--derive-gif]");
    puts("");
    puts(" Dir  is the directory containing the raw Address Files");
    puts(" -a  will batch format the ARF according to the spec");
    puts(" -d  will batch format the GNAF files from multiple directories");
    puts(" -g  will batch format the GIF, according to list of spec files");
    puts(" -v  will just show the header");
    puts(" -V  will just output the version number");
    puts(" -h  will just show this help message");
    return result;
}

int MainMenu(const char* rawDirectory) {
    // Once a job fails the status stays 1, even if later jobs succeed, and is returned on
    // quitting.
    int status = 0;
    for (;;) {
        fprintf(stderr, "\nMain menu:\n");
        for (const MenuItem& item : kMainMenu) fprintf(stderr, "\t%2d-%s\n", item.number, item.text);
        fprintf(stderr, "Choice: ");
        char answer[PATH_MAX];
        // The end of input quits as well as 0. The first character alone decides, so "07" also
        // quits.
        if (!ReadAnswer(answer) || answer[0] == '0') return status;
        int choice = atoi(answer);
        const MenuItem* chosen = nullptr;
        // Text that isn't a number gives choice 0, which must not match the Quit item; the menu is
        // then shown again.
        for (const MenuItem& item : kMainMenu)
            if (item.number == choice && choice != 0) chosen = &item;
        if (!chosen) continue;
        if (choice == 11) return ShowUsage(true);
        // choice is one of the listed numbers by now, which keeps it within the bounds of the
        // table.
        if (AmbrecMenuJob job = Jobs().menus[choice]) {
            if (job(rawDirectory)) status = 1;
        } else
            NotAvailable(chosen->text);
    }
}

// Goes through the arguments from left to right, and the first one that settles the outcome
// returns. The menu is reached when none did, with the raw directory if one was named and an empty
// string otherwise.
int ProcessCommandLine(int argc, char** argv) {
    std::string rawDirectory;
    bool haveRawDirectory = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] == '-' && a[1] != '-') {
            char letter = a[1];
            if (letter == '?' || letter == 'h') return ShowUsage(true);
            // Nothing is left to do for -v, as AmbrecMain has already printed the header line.
            if (letter == 'v') return 0;
            if (letter == 'a' || letter == 'd' || letter == 'e') {
                // These options take exactly one spec and must come first: "ambrec -a Spec" has
                // argc 3.
                if (strlen(a) != 2 || i != 1 || argc != 3) return ShowUsage(false, -1);
                if (AmbrecCommandLineJob job = FindCommandLineJob(a)) return job(1, argv + 2);
                return NotAvailable(letter == 'a' ? "Batch formatting of a generic ARF (-a)"
                                    : letter == 'd' ? "Batch formatting of G-NAF (-d)"
                                                    : "ARF export (-e)");
            }
            if (letter == 'g') {
                if (strcmp(a, "-g") != 0 || i != 1 || argc < 3) return ShowUsage(false, -1);
                // Everything after -g is passed as a list of specs: "ambrec -g A B" has argc 4 and
                // passes 2.
                if (AmbrecCommandLineJob job = FindCommandLineJob(a)) return job(argc - 2, argv + 2);
                return NotAvailable("Batch building of GIF files (-g)");
            }
            if (letter == 'V' || letter == '\0') continue;  // -V with further arguments, and "-", are skipped
            ReportUnknownOption(argv[0], a);
            return -1;
        }
        if (strcmp(a, "--help") == 0) return ShowUsage(true);  // as -h
        for (const LongOption& option : kLongOptions)
            if (strcmp(a, option.name) == 0) return RunLongOption(option, i, argc, argv);
        if (a[0] == '-' && a[1] == '-') {
            ReportUnknownOption(argv[0], a);
            return -1;
        }
        if (haveRawDirectory) return ShowUsage(true, -1);  // two raw-data directories
        rawDirectory = a;
        haveRawDirectory = true;
    }
    if (rawDirectory.size() > 255) rawDirectory.resize(255);
    return MainMenu(rawDirectory.c_str());
}

int AmbrecMain(int argc, char** argv) {
    // Version requests are answered before the current folder is prepared, so asking for the
    // version leaves the folder alone. A lone -V prints without a line break.
    if (argc == 2 && strcmp(argv[1], "-V") == 0) {
        printf("%d.%d.%d.%d", kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
        return 0;
    }
    if (AsksForVersion(argc, argv)) {
        printf("%d.%d.%d.%d\n", kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
        return 0;
    }
    printf("Ambrec - Version %d.%d.%d.%d\n", kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
    // The menu is written to stderr; flushing here makes the header appear ahead of it even when
    // stdout is buffered.
    fflush(stdout);
    // A build stopped by a signal removes its staging; a commit that a killed
    // build left here is completed, and the staging of builds no longer
    // running is removed, before anything else is built here.
    WatchForStopSignals(".");
    if (int rc = PrepareBuildFolder(".")) return rc;
    // Has to come before any job runs, since writing an index compresses its names.
    HuffmanInitialiseCompress();
    // The database client of this platform is a stub: nothing to start or stop.
    return ProcessCommandLine(argc, argv);
}
