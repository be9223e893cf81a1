// Typed line pairs: the first byte picks the popup's request flags (one
// byte shifted into the flag word), the rest is the locality line, a line
// break and the street line. Both lines go through the parsers (both
// countries' rules and grammars) and the popup is followed to its end.

#include "plugins/anz/hints/AddressLineParse.h"
#include "plugins/anz/hints/FindPaf2Popup.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// Weak: the fuzz targets of a folder may be linked into one seed runner.
extern "C" __attribute__((weak)) const unsigned char gbNz = 0;

namespace {

struct Fixture {
    PafDb db;
    FindPafOptions options;
    StanRtWrapper au, nz;
    std::unique_ptr<FindPaf2Popup> popup;
    Fixture() {
        const std::string config = FuzzScratchPath("typedlines_fuzz", ".cfg");
        const std::string text = "StanRt/GrammarPath=" + std::string(CORVANE_SOURCE_DIR) + "/grammars/anz\n";
        FuzzWriteFile(config, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        const std::string& dir = anztest::WrittenSet("typedlines_fuzz", [] { return samplesets::Australian(); });
        db.Open(dir.c_str(), 1, nullptr, 0);
        popup = std::make_unique<FindPaf2Popup>(db, options);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept to the end of the process: the standardiser library's own state
    // goes before function statics are destroyed.
    static Fixture& f = *new Fixture;
    FuzzInput in{data, size};
    const uint8_t pick = in.Byte();
    const std::string rest = in.Rest();
    const size_t cut = rest.find('\n');
    const std::string locality = rest.substr(0, cut);
    const std::string street = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

    for (bool nz : {false, true}) {
        LocalityInfo l;
        ParseLocalityLine(f.db, locality.c_str(), l, pick & 1, nz);
        GroupInfo g;
        char remainder[56];
        std::string error;
        if (ParseGroupLine(nz ? f.nz : f.au, f.options, street.c_str(), nz, g, remainder, error) == 0) {
            g.PopulateAlternateStreetNames(f.db);
            PafRec rec;
            AddressInfoToPafRec(l, g, rec);
        }
    }
    const int flags = (pick & 0x80) ? (pick & 0x7F) : (pick & 0x7F) << 8;
    std::string line, error;
    if (f.popup->GetPopupHint_(f.au, locality.c_str(), street.c_str(), flags | 0x8000 * (pick & 1), line, error) == 0)
        for (int i = 0; i < 64 && !line.empty(); ++i)
            if (f.popup->GetNextPopupHint_(line) != 0)
                break;
    return 0;
}
