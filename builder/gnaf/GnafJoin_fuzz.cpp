// Fuzz target of the G-NAF joins: the input, cut at its first blank line, is
// a state's address table and its locality table (both with a line of
// names); fixed street and geocode tables complete the state. The tables are
// indexed by PID and the addresses joined, in a scratch folder of its own.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/gnaf/GnafImport.h"
#include "builder/gnaf/PidTable.h"
#include "common/testlib/FuzzSupport.h"

namespace {

void Put(const char* path, const std::string& text) {
    if (FILE* f = fopen(path, "wb")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
}

DataSourceSpec& Table(DataSourceSpec& table, const char* path, std::initializer_list<const char*> names) {
    snprintf(table.Path, sizeof table.Path, "%s", path);
    table.Delimiter = '|';
    table.QuoteChar = '"';
    table.FieldNamesOnFirstLine = true;
    table.FieldNames.assign(names.begin(), names.end());
    table.FieldCount = static_cast<int>(table.FieldNames.size());
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder = FuzzScratchPath("GnafJoin_fuzz");
    std::filesystem::create_directories(folder + "/S");
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0) return 0;
    FILE* saved = stderr;
    stderr = fopen("/dev/null", "w");
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find("\n\n");
    Put("S/A.psv", input.substr(0, cut));
    Put("S/L.psv", cut == std::string::npos ? std::string("PID|NAME|POSTCODE|STATE\n") : input.substr(cut + 2));
    Put("S/T.psv", "PID|NAME|TYPE\nS1|HIGH|STREET\nS2|\"LOW\"|ROAD\n");
    Put("S/G.psv", "PID|LAT|LON\nA1|-35.1|149.1\nA2|-35.2|149.2\n");

    GnafSpec spec;
    Table(spec.Point, "A.psv", {"PID", "STREET", "LOCALITY", "NUMBER", "FLAT"});
    spec.Point.PointIdField = spec.Point.GeocodeIdField = 1;
    spec.Point.GroupIdField = 2;
    spec.Point.LocalityIdField = 3;
    spec.Point.HouseNum1Field = 4;
    spec.Point.FlatNumField = 5;
    Table(spec.Locality, "L.psv", {"PID", "NAME", "POSTCODE", "STATE"});
    spec.Locality.LocalityIdField = 1;
    spec.Locality.LocalityNameField = 2;
    spec.Locality.PostcodeField = 3;
    spec.Locality.StateField = 4;
    Table(spec.Group, "T.psv", {"PID", "NAME", "TYPE"});
    spec.Group.GroupIdField = 1;
    spec.Group.StreetNameField = 2;
    spec.Group.StreetTypeField = 3;
    Table(spec.Geocode, "G.psv", {"PID", "LAT", "LON"});
    spec.Geocode.GeocodeIdField = 1;
    spec.Geocode.LatitudeField = 2;
    spec.Geocode.LongitudeField = 3;

    PidTable localities, streets, geocodes;
    FILE* errors = fopen("Errors.txt", "a");
    // Localities and streets keep their lines split, as in the import.
    if (localities.Open(spec.Locality, 1, "S/", errors, true) == 0 && streets.Open(spec.Group, 1, "S/", errors, true) == 0 &&
        geocodes.Open(spec.Geocode, 1, "S/", errors) == 0) {
        GnafStateTables tables;
        tables.Directory = "S/";
        tables.Localities = &localities;
        tables.Streets = &streets;
        tables.Geocodes = &geocodes;
        ExportGnafAddresses(spec, tables);
    }
    if (errors) fclose(errors);
    fclose(stderr);
    stderr = saved;
    (void)!chdir(here);
    std::filesystem::remove_all(folder);
    return 0;
}
