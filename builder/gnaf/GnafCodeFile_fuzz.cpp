// Fuzz target of the code-table reader: the input as a whole code table,
// read for every kind by its flag and whole, then translated.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/generic/GenericSteps.h"
#include "builder/gnaf/GnafImport.h"
#include "common/testlib/FuzzSupport.h"

// Writes the input to "Codes.psv" in a scratch folder and runs the code-table reader on it three
// times, each time with a fresh map that is then translated. The work is done inside that folder
// with the error stream sent to "/dev/null"; both are put back before the folder is removed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder = FuzzScratchPath("GnafCodeFile_fuzz");
    std::filesystem::create_directories(folder + "/tmp");
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0) return 0;
    FILE* saved = stderr;
    stderr = fopen("/dev/null", "w");
    if (FuzzWriteFile("Codes.psv", data, size)) {
        CodeFileSpec table;
        snprintf(table.Path, sizeof table.Path, "Codes.psv");
        table.Delimiter = '|';
        table.QuoteChar = '"';
        table.FieldNamesOnFirstLine = true;
        table.AbbrField = 2;
        table.DescriptionField = 3;
        table.FlagField = 1;
        // "sta" is in lower case to try the flag in another case; the empty flag is the run over
        // the whole table.
        for (const char* flag : {"STT", "sta", ""}) {
            CodeMap codes;
            ReadCodeFile("", table, codes, "", flag);
            // Each pair's replacement is the other pair's code, so an entry renamed by the first
            // pair is found again by the second.
            ApplyCodeTranslations({{"STREET", "ST"}, {"ST", "STREET"}}, codes);
        }
    }
    fclose(stderr);
    stderr = saved;
    (void)!chdir(here);
    std::filesystem::remove_all(folder);
    return 0;
}
