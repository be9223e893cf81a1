// gnaf_bench: the time of a whole G-NAF import (-d, the generic build
// included) of a generated release against the floor that any importer
// pays: one pass that reads every line of every table with the data-source
// reader, and one sort of the address keys (locality, street and number
// fields of each address).
//
//   gnaf_bench [ADDRESSES] [DIR]
//
// ADDRESSES defaults to 1000000; DIR (default: a new folder under $TMPDIR or
// /tmp) receives the release and the reference-file set.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/bench/BenchSupport.h"
#include "common/HelpOption.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/gen/RawGnafGenerator.h"
#include "builder/gnaf/GnafImport.h"
#include "datafiles/Huffman.h"

namespace {

// The floor, in the folder: every line of every table of every state
// through the reader, one key an address, the keys sorted.
int Floor(long& addresses) {
    GnafSpec spec;
    if (spec.Read(kGnafSpecFile) != 0) return 1;
    const PointFileSpec& p = spec.Point;
    const int fields[] = {p.LocalityIdField, p.GroupIdField,   p.HouseNum1Field, p.HouseSuffix1Field,
                          p.HouseNum2Field,  p.FlatNumField,   p.LevelNumField,  p.LotNumField};
    std::vector<std::string> keys;
    std::string key;
    for (const std::string& state : spec.SubDirectories) {
        for (const GnafTableSpec* table :
             {static_cast<const GnafTableSpec*>(&spec.Point), static_cast<const GnafTableSpec*>(&spec.Group),
              static_cast<const GnafTableSpec*>(&spec.Locality), static_cast<const GnafTableSpec*>(&spec.Geocode),
              static_cast<const GnafTableSpec*>(&spec.LocalityAlias),
              static_cast<const GnafTableSpec*>(&spec.LocalityGeocode),
              static_cast<const GnafTableSpec*>(&spec.StreetLocalityGeocode),
              static_cast<const GnafTableSpec*>(&spec.SuburbNeighbour)}) {
            DataSourceReader reader(*table, state + "/");
            if (reader.Open() != 0) return 1;
            const bool points = table == &spec.Point;
            while (reader.ReadRecord() == 0 && !reader.AtEnd()) {
                if (!points || !reader.HasRecord()) continue;
                key.clear();
                for (int f : fields) {
                    key += TableField(reader, f);
                    key += '\t';
                }
                keys.push_back(key);
            }
        }
    }
    std::sort(keys.begin(), keys.end());
    addresses = static_cast<long>(keys.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Addresses] [WorkDir]\n"
        "The time of a whole G-NAF import (ambrec -d) of a generated release beside the floor\n"
        "any such import pays: every table line read and the address keys sorted once.\n"
        "Addresses: the size of the release (1000000); WorkDir: where the release and the set\n"
        "go (a new folder under $TMPDIR or /tmp).\n");
    long count = argc > 1 ? WholeNumberArgument(argv[0], "Addresses", argv[1]) : 1000000;
    std::string folder = bench::WorkFolder(argc > 2 ? argv[2] : nullptr, "gnaf_bench");
    printf("Generating %ld G-NAF addresses in %s ...\n", count, folder.c_str());
    fflush(stdout);
    RawGnafGenOptions options;
    options.Addresses = count;
    options.Seed = 1;
    options.Directory = folder;
    std::string error;
    if (GenerateRawGnaf(options, nullptr, &error) != 0) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    return bench::FloorAndBuild(
        folder, count, Floor,
        [&] {
            std::filesystem::remove_all(folder + "/tmp");
            std::filesystem::remove(folder + "/Errors.txt");
        },
        [] {
            HuffmanInitialiseCompress();
            return FormatGnaf(false, kGnafSpecFile, "");
        },
        {"Addresses:                   ", "Floor (read every table line, sort the address keys)",
         "Whole -d import and build:   ", "tmp/FormatArf.log and Errors.txt", "Reference-file set in "});
}
