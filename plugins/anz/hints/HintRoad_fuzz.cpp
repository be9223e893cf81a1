// Typed line pairs through the type-ahead hint road: the first byte picks
// options, the second the size of the candidate lists, the rest is the
// locality line, a line break and the street line. The listing is followed
// to its end (or the single-line search when the first byte says so).

#include "plugins/anz/hints/FindPaf2Hint.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/HintHarness.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// Weak: the fuzz targets of a folder may be linked into one seed runner.
extern "C" __attribute__((weak)) const unsigned char gbNz = 0;

namespace {

struct Fixture {
    std::unique_ptr<anztest::HintEngine> engine;
    Fixture() {
        const std::string folder = FuzzScratchPath("hintroad_fuzz", "");
        std::filesystem::create_directories(folder);
        anztest::UseAnzGrammars(folder);
        engine = std::make_unique<anztest::HintEngine>(
            anztest::WrittenSet("hintroad_fuzz", [] { return samplesets::Australian(); }));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept to the end of the process: the standardiser library's own state
    // goes before function statics are destroyed.
    static Fixture& f = *new Fixture;
    anztest::HintEngine& e = *f.engine;
    FuzzInput in{data, size};
    const uint8_t pick = in.Byte();
    const uint8_t most = in.Byte();
    const std::string rest = in.Rest();
    const size_t cut = rest.find('\n');
    const std::string locality = rest.substr(0, cut);
    const std::string street = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

    FindPafOptions& o = e.options;
    o.SetDefaultOptions();
    o.bXmlOutput = pick & 0x01;
    o.bUseFindStatus = pick & 0x02;
    o.bListDeeperIfOnly1Found = pick & 0x04;
    o.bReturnMultipleLevels = pick & 0x08;
    o.bSearchHouseNumAsOther = pick & 0x10;
    o.bReturnPreAddress = pick & 0x20;
    o.bHintAllPoints = o.bFinalAddressesOnly = o.bTrustInputHouseNumber = pick & 0x40;
    if (most & 0x80)
        o.AmasCompliant(true);
    o.iMaxAddressesReturned = (most & 0x7F) % 16 == 0 ? 200 : (most & 0x7F) % 16;

    std::string line, error;
    int rc;
    if (pick & 0x80)
        rc = DoBeginAddressSearch(e.hint.get(), e.client, (street + " " + locality).c_str(), line);
    else
        rc = e.Search(locality, street, line);
    for (int i = 0; rc == 0 && i < 600; ++i) {
        rc = (pick & 0x80) ? DoGetNextAddressSearch(e.hint.get(), line) : e.Next(line);
        if (!line.empty() && anztest::IsEndRecord(line, o.cDelimiter))
            break;
    }
    return 0;
}
