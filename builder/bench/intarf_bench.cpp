// intarf_bench: the time of a whole international reference-file build
// (--international) against the floor that any builder pays: one pass that
// reads every raw line with the data-source reader, and one sort of the point
// keys (locality, street and point fields of each record).
//
//   intarf_bench [RECORDS] [DIR]
//
// RECORDS defaults to 1000000; DIR (default: a new folder under $TMPDIR or
// /tmp) receives the raw source and the reference file.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/bench/BenchSupport.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/gen/RawIntlGenerator.h"
#include "builder/intl/InternationalArfSpec.h"
#include "builder/intl/IntlBuild.h"
#include "common/HelpOption.h"
#include "datafiles/Huffman.h"

namespace {

// The floor, in the folder: every raw line through the reader, one key a
// point, the keys sorted.
int Floor(long& records) {
    InternationalArfSpec spec;
    if (spec.Read(kIntlSpecFile) != 0) return 1;
    DataSourceReader reader(spec.Raw, spec.RawDirectory);
    if (reader.Open() != 0) return 1;
    std::vector<int> fields = spec.LocalityKeyFields;
    fields.insert(fields.end(), spec.GroupKeyFields.begin(), spec.GroupKeyFields.end());
    fields.insert(fields.end(), spec.PointFields.begin(), spec.PointFields.end());
    std::vector<std::string> keys;
    std::string key;
    while (reader.ReadRecord() == 0 && !reader.AtEnd()) {
        if (!reader.HasRecord()) continue;
        key.clear();
        for (int f : fields) {
            key += reader.GetField(f);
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
        "Usage: %s [Records] [WorkDir]\n"
        "The time of a whole international reference-file build (--international) beside the floor\n"
        "any builder pays: one pass reading every raw line and one sort of the point keys.\n"
        "Records: the size of the generated source (1000000); WorkDir: where the source and the\n"
        "reference file go (a new folder under $TMPDIR or /tmp).\n");
    long count = argc > 1 ? WholeNumberArgument(argv[0], "Records", argv[1]) : 1000000;
    std::string folder = bench::WorkFolder(argc > 2 ? argv[2] : nullptr, "intarf_bench");
    printf("Generating %ld address records in %s ...\n", count, folder.c_str());
    fflush(stdout);
    RawIntlGenOptions options;
    options.Records = count;
    options.Seed = 1;
    options.Synonyms = true;
    options.Directory = folder;
    std::string error;
    if (GenerateRawIntl(options, nullptr, &error) != 0) {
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
            return BuildInternationalArf(kIntlSpecFile);
        },
        {"Records:                     ", "Floor (read every line, sort the point keys)",
         "Whole --international build: ", "tmp/FormatArf.log", "Reference file in "});
}
