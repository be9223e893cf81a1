// Free text validated through libwendle by the plug-in's address grammars,
// installed with the tables of the release of the reference file and, for
// comparison, with the sample tables: lines typed as one line from the
// points of a generated release, each checked for its point's DPID.

#include "plugins/anz/testlib/TypedLines.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using validatetest::Lib;
using validatetest::RawGroup;
using validatetest::RawHouse;
using validatetest::RawLocality;

// A generated release of 10,000 points with localities that the sample
// release does not have, each with a street of four houses (DPIDs from
// 83000001).
const anztest::BuiltSet& ReleaseSet() {
    const struct {
        const char* name;
        int postcode;
        const char* state;
        const char* street;
        const char* type;
    } places[] = {
        {"KILLARNEY HEIGHTS", 2087, "NSW", "TALLAWONG", "AVE"}, {"MOUNT COTTON", 4165, "QLD", "BAYVIEW", "RD"},
        {"GLEN OSMOND", 5064, "SA", "PORTRUSH", "RD"},         {"TEA TREE GULLY", 5091, "SA", "HANCOCK", "RD"},
        {"FOREST GLEN", 4556, "QLD", "BRUCE", "PDE"},           {"KALAMUNDA", 6076, "WA", "CANNING", "RD"},
    };
    anztest::RawLines extra;
    long dpid = 83000000, place = 0;
    for (const auto& p : places) {
        ++place;
        extra["LOCALITY.DAT"].push_back(RawLocality(93000 + place, p.name, p.postcode, p.state, 28993000 + place));
        extra["GROUP.DAT"].push_back(RawGroup(9300000 + place, 93000 + place, p.street, p.type, "", "", 26993000 + place));
        for (long house = 1; house <= 4; ++house)
            extra["POINT.DAT"].push_back(RawHouse(++dpid, 9300000 + place, 2 * house + 1));
    }
    return anztest::AmbrecAustralianSet(10000, 17, "validate_release_tables", extra);
}

struct Rates {
    size_t complete = 0, completeFound = 0, others = 0, othersFound = 0;
    double Complete() const { return complete ? 100.0 * static_cast<double>(completeFound) / static_cast<double>(complete) : 0; }
    double Others() const { return others ? 100.0 * static_cast<double>(othersFound) / static_cast<double>(others) : 0; }
};

// The lines validated (flags 2 and 4) with the grammars installed into a
// folder of the test, with the release's tables or the sample ones.
Rates Validate(const std::string& arf, const std::vector<anztest::TypedLine>& lines, bool releaseTables,
               std::vector<std::string>* missed = nullptr) {
    TestScratch scratch;
    anztest::InstallAnzGrammars(scratch.Dir(), releaseTables ? arf : "");
    char error[256] = "";
    EXPECT_EQ(0, Lib().Load(error)) << error;
    // The address grammar read again from the folder installed: the
    // standardiser keeps compiled grammars by name while they are in use.
    StanRtWrapper binding;
    EXPECT_EQ(0, binding.Load(error)) << error;
    int read = 0, switched = 0;
    if (SharedStanLib().stanUpdateGrammars)
        SharedStanLib().stanUpdateGrammars("_ArfGeocode.grm", &read, &switched);
    int id = 0;
    EXPECT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + arf).c_str()));
    Rates rates;
    for (const anztest::TypedLine& line : lines) {
        char out[4096] = "";
        error[0] = 0;
        const int rc = Lib().pafValidateFullAddressId(id, line.text.c_str(), out, sizeof out, 2 | 4, error);
        const std::vector<std::string> fields = SplitNoTrim(std::string(out), '\t');
        const bool found = rc == 0 && fields.size() > 7 && fields[7] == line.dpid;
        (line.complete ? rates.complete : rates.others) += 1;
        (line.complete ? rates.completeFound : rates.othersFound) += found;
        if (!found && missed)
            missed->push_back(line.text + " -> " + std::to_string(rc) + " " + out);
    }
    EXPECT_EQ(0, Lib().pafClosePafId(id));
    return rates;
}

}  // namespace

// Lines of points spread over the release and of its localities that the
// sample release lacks: the release's tables give the point of at least 98%
// of the complete lines and 90% of the others, more than the sample tables.
TEST(TypedLinesThroughWendle, ReleaseTablesAgainstSampleTables) {
    const anztest::BuiltSet& set = ReleaseSet();
    auto db = validatetest::OpenDb(set.arf);
    std::vector<anztest::TypedLine> lines = anztest::TypedLines(*db, 600, false);
    ASSERT_EQ(600u, lines.size());
    for (long p = 1; p <= db->PointRecCount(); ++p) {
        PafRec r;
        if (db->ReadFullRec(p, r) == 0 && r.Point.Dpid > 83000000 && r.Point.Dpid <= 83000024)
            anztest::AddTypedLines(r, lines, lines.size() + 6);
    }
    ASSERT_EQ(600u + 24 * 6, lines.size());
    std::vector<std::string> missed;
    const Rates sample = Validate(set.arf, lines, false);
    const Rates release = Validate(set.arf, lines, true, &missed);
    std::printf("points found: release tables %.1f%% of %zu complete lines, %.1f%% of %zu others; "
                "sample tables %.1f%%, %.1f%%\n",
                release.Complete(), release.complete, release.Others(), release.others, sample.Complete(),
                sample.Others());
    for (size_t i = 0; i < missed.size() && i < 40; ++i)
        std::printf("  missed: %s\n", missed[i].substr(0, 160).c_str());
    EXPECT_GE(release.Complete(), 98.0);
    EXPECT_GE(release.Others(), 90.0);
    EXPECT_GT(release.completeFound + release.othersFound, sample.completeFound + sample.othersFound);
}
