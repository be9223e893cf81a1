// Fuzz target of the international build: the input as a whole raw address
// file (with a fixed spec), run through the steps from the field profile to
// the export of localities, in a scratch folder of its own.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/intl/IntlBuild.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder = FuzzScratchPath("IntlSteps_fuzz");
    std::filesystem::create_directories(folder + "/tmp");
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0) return 0;
    FILE* saved = stderr;
    stderr = fopen("/dev/null", "w");
    if (FuzzWriteFile("raw.txt", data, size)) {
        FILE* spec = fopen("spec.ini", "w");
        fputs("[RawArfFile]\nPath=raw.txt\nDelimiter=124\nQuoteChar=34\n"
              "FieldNames=Country,Town,Code,Street,Kind,Number,Unit\n"
              "LocalityFields=Country,Town,Code\nLocalityKeyFields=Country,Town\nGroupFields=Street,Kind\n"
              "GroupKeyFields=Street\nPointFields=Number,Unit\nPointFieldsToSkip=Unit\nFieldTypes=,,,,,int,\n"
              "RemoveDuplicates=True\nDatabaseName=F\n",
              spec);
        fclose(spec);
        InternationalArfSpec s;
        if (s.Read("spec.ini") == 0) {
            int (*const steps[])(InternationalArfSpec&) = {ProfileFields,         ExtractAndIndexLocalities,
                                                           ExportLocalityDebug,   ExtractAndIndexSynonyms,
                                                           ExtractAndIndexGroups, ExportGroupDebug,
                                                           SortPoints,            ExportPoints,
                                                           ExportGroups,          ExportLocalities};
            for (auto step : steps)
                if (step(s) != 0) break;
        }
    }
    fclose(stderr);
    stderr = saved;
    (void)!chdir(here);
    std::filesystem::remove_all(folder);
    return 0;
}
