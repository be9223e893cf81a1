// genericarf_bench: the time of a whole generic build (-a) of a generated New
// Zealand release against the floor that any builder pays: one pass that
// reads every all-in-one line with the data-source reader, and one sort of
// the point keys (locality, street and point fields of each line).
//
//   genericarf_bench [POINTS] [DIR]
//
// POINTS defaults to 1000000; DIR (default: a new folder under $TMPDIR or
// /tmp) receives the release and the reference-file set.

#include "common/HelpOption.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/bench/BenchSupport.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/gen/RawNzGenerator.h"
#include "builder/generic/GenericSteps.h"
#include "datafiles/Huffman.h"

namespace {

// The floor, in the folder: every line through the reader, one key a point,
// the keys sorted.
int Floor(long& records) {
    GnafSpec spec;
    if (spec.Read(RawNzSpecName(false).c_str()) != 0) return 1;
    const AllInOneFileSpec& t = spec.AllInOne;
    DataSourceReader reader(t);
    reader.Normalise(true);
    if (reader.Open() != 0) return 1;
    const int fields[] = {t.LocalityNameField, t.StateField,      t.PostcodeField,  t.LobbyField,
                          t.RdNumberField,     t.StreetNameField, t.StreetTypeField, t.StreetSuffixField,
                          t.PostalTypeField,   t.PostalNumField,  t.HouseNum1Field, t.HouseSuffix1Field,
                          t.HouseNum2Field,    t.FlatNumField,    t.LevelNumField};
    std::vector<std::string> keys;
    std::string key;
    while (reader.ReadRecord() == 0 && !reader.AtEnd()) {
        if (!reader.HasRecord()) continue;
        key.clear();
        for (int f : fields) {
            key += TableField(reader, f);
            key += '\t';
        }
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    records = static_cast<long>(keys.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [WorkDir]\n"
        "The time of a whole generic build (ambrec -a) of a generated New Zealand release\n"
        "beside the floor any builder pays: every raw line read and the point keys sorted once.\n"
        "Points: the size of the release (1000000); WorkDir: where the release and the set go\n"
        "(a new folder under $TMPDIR or /tmp).\n");
    long count = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    std::string folder = bench::WorkFolder(argc > 2 ? argv[2] : nullptr, "genericarf_bench");
    printf("Generating %ld New Zealand points in %s ...\n", count, folder.c_str());
    fflush(stdout);
    RawNzGenOptions options;
    options.Points = count;
    options.Seed = 1;
    options.Directory = folder;
    std::string error;
    if (GenerateRawNz(options, nullptr, &error) != 0) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    return bench::FloorAndBuild(
        folder, count, Floor,
        [&] {
            std::filesystem::remove_all(folder + "/tmp");
        },
        [] {
            HuffmanInitialiseCompress();
            return FormatGenericBatch(RawNzSpecName(false).c_str());
        },
        {"Points:                      ", "Floor (read every line, sort the point keys)",
         "Whole -a build:              ", "tmp/FormatArf.log", "Reference-file set in "});
}
