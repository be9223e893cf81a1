// Fuzz target of the generic build: the input as a whole all-in-one file
// (first line its field names) with a fixed spec, run through the four
// passes and the point merge in a scratch folder of its own.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/generic/GenericSteps.h"
#include "common/testlib/FuzzSupport.h"

// Each call makes a scratch folder and turns it into the working directory, because the passes
// open relative paths such as "tmp/Points". The input and the spec go in as files, and the steps
// then run in order, each needing what earlier ones left on disk. A run ends by restoring stderr
// and the directory and removing the folder, so that inputs do not affect each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder = FuzzScratchPath("GenericPasses_fuzz");
    std::filesystem::create_directories(folder + "/tmp");
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0) return 0;
    FILE* saved = stderr;
    stderr = fopen("/dev/null", "w");
    if (FuzzWriteFile("Points.txt", data, size)) {
        if (FILE* spec = fopen("G.ini", "w")) {
            // DerivePostcodes makes pass 4 load the derived postcodes too, and the one translation
            // lets the unit type lookup both hit and miss.
            fputs("[Gnaf]\nNullValue=-1\nDerivePostcodes=True\n[DefaultFile]\nDelimiter=124\nQuoteChar=34\n"
                  "FieldNamesOnFirstLine=True\n[AllInOneFile]\nPath=Points.txt\nIdField=Id\nPostcodeField=Postcode\n"
                  "LocalityNameField=Suburb\nStateField=Town\nLobbyField=Lobby\nRdNumberField=RdNumber\n"
                  "StreetNameField=StreetName\nStreetTypeField=StreetType\nStreetSuffixField=StreetSuffix\n"
                  "PostalTypeField=PostalType\nHouseNum1Field=HouseNum1\nHouseSuffix1Field=HouseSuffix1\n"
                  "HouseNum2Field=HouseNum2\nFlatTypeField=FlatType\nFlatNumField=FlatNum\nLevelTypeField=LevelType\n"
                  "LevelNumField=LevelNum\nBuilding1Field=Building\nPostalNumField=PostalNum\n"
                  "LatitudeField=Latitude\nLongitudeField=Longitude\nReliabilityField=Reliability\n"
                  "PrimaryPointField=Primary\n[UnitTypeTranslation]\nAPARTMENT=APT\n",
                  spec);
            fclose(spec);
        }
        GnafSpec spec;
        if (ReadGenericSpec(spec, "G.ini") == 0) {
            // The array type selects the one-argument overload of the name pass; the lambda fits
            // ExportPoints, which takes no spec, to the same type.
            int (*const steps[])(GnafSpec&) = {ExtractNamesAndAbbreviations, ExtractAndSortLocalities,
                                               ExtractAndSortGroups, ExtractAndSortPoints,
                                               [](GnafSpec&) { return ExportPoints(); }};
            // A failed step ends the run, since the next would lack its input files.
            for (auto step : steps)
                if (step(spec) != 0) break;
        }
    }
    fclose(stderr);
    stderr = saved;
    (void)!chdir(here);
    std::filesystem::remove_all(folder);
    return 0;
}
