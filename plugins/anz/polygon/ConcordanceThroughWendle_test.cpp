// Geography concordances through libwendle with the plug-in, against brute
// force over the seeded geocode files.

#include "plugins/anz/polygon/testlib/PolygonFixture.h"
#include "plugins/anz/testlib/WendleHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using anztest::Lib;
using anztest::Wendle;
using polygonfixture::PointValues;

// Compares the concordance entries read from the library with shares counted directly from the
// fixture's points and mesh blocks. A successful pafBeginGifConcordance starts a result, and
// ReadAll then fetches it entry by entry until both texts come back empty. Expected builds the
// same list in the same order and ExpectEntries compares the two one by one. A second test runs
// through refused parameters, checking the code and the description that follows it.
const polygonfixture::TestSet& Set() {
    return polygonfixture::PolygonTestSet();
}

using Entry = std::tuple<std::string, std::string, double>;  // field, value, share

std::vector<Entry> ReadAll(int id) {
    std::vector<Entry> out;
    char field[128], value[128];
    // The bound keeps the test from running forever should the empty entry that ends the list not
    // come.
    for (int i = 0; i < 100000; ++i) {
        // A share that the call does not fill in stays negative and shows up in the comparison.
        double share = -1;
        EXPECT_EQ(0, Lib().pafGetNextGifConcordance(id, field, sizeof field, value, sizeof value, &share));
        // Both texts must be empty to end the list; an entry with a field name and an empty value
        // is still an entry.
        if (!field[0] && !value[0])
            break;
        out.emplace_back(field, value, share);
    }
    return out;
}

// Brute force by the rules of the count: each point of the input values adds
// 1 (addresses) or, weighted, its mesh block's figure once for each output
// value it meets; with overlapping mesh blocks a block keeps of its figure
// the share of its points counted under each value.
std::vector<Entry> Expected(const std::set<std::string>& inputs, const std::string& name,
                            std::string PointValues::*output, int weighting, bool overlap) {
    // The map also sorts the values in byte order, which is the order the entries are expected in.
    std::map<std::string, long long> counts;
    // How many of the counted points each pair of mesh block and output value has.
    std::map<std::pair<std::string, std::string>, int> pairs;
    long long total = 0;
    const auto& blocks = Set().fixture.meshBlocks;
    for (const PointValues& p : Set().fixture.points) {
        if (!inputs.count(p.region1))
            continue;
        const std::string& v = p.*output;
        long long weight = 1;
        if (weighting) {
            const polygonfixture::MeshBlock& b = blocks.at(p.mb);
            // A block's figure is added with its first point under a value, and further points
            // there add 0. A population of 50 with three points under one value adds 50; with
            // points under two values it adds 50 to each.
            weight = pairs[{p.mb, v}]++ == 0 ? (weighting == 1 ? b.population : b.area) : 0;
        }
        counts[v] += weight;
        total += weight;
    }
    if (weighting && overlap)
        for (const auto& [key, c] : pairs) {
            const polygonfixture::MeshBlock& b = blocks.at(key.first);
            const long long w = weighting == 1 ? b.population : b.area;
            if (c < b.points) {
                // Takes away the part belonging to points not counted under this value. With 4
                // points, 1 of them counted, and a figure of 100, d is 75 and 25 remain. The cast
                // drops the fraction of d, so the remainder is rounded up: 1 of 3 points keeps 34.
                const long long d = static_cast<long long>(static_cast<double>(b.points - c) * static_cast<double>(w) /
                                                           b.points);
                counts[key.second] -= d;
                // The total shrinks along with the count, so that the shares still add up to 1.
                total -= d;
            }
        }
    std::vector<Entry> out;
    // Values whose weight came to 0 are still listed, and a total of 0 gives shares of 0 instead
    // of a division by zero.
    for (const auto& [v, n] : counts)
        out.emplace_back(name, v, total ? static_cast<double>(n) / static_cast<double>(total) : 0.0);
    return out;
}

void ExpectEntries(const std::vector<Entry>& expected, const std::vector<Entry>& seen) {
    // Stops this helper when the sizes differ, since the loop below indexes both lists.
    ASSERT_EQ(expected.size(), seen.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::get<0>(expected[i]), std::get<0>(seen[i]));
        EXPECT_EQ(std::get<1>(expected[i]), std::get<1>(seen[i]));
        EXPECT_DOUBLE_EQ(std::get<2>(expected[i]), std::get<2>(seen[i])) << std::get<1>(seen[i]);
    }
}

// Three regions of the fixture, the first with most points.
std::vector<std::string> SomeRegions() {
    std::map<std::string, int> n;
    for (const PointValues& p : Set().fixture.points)
        ++n[p.region1];
    std::vector<std::pair<int, std::string>> byCount;
    for (const auto& [r, c] : n)
        byCount.emplace_back(-c, r);
    std::sort(byCount.begin(), byCount.end());
    // Needs at least six regions in the fixture.
    return {byCount[0].second, byCount[1].second, byCount[5].second};
}

TEST(ConcordanceThroughWendle, SharesInAddressesPopulationAndArea) {
    Wendle w;
    const int id = w.Open("AU." + Set().arf);
    const std::vector<std::string> regions = SomeRegions();
    const std::set<std::string> inputs(regions.begin(), regions.end());
    // Mixes a leading blank, two unknown values and an empty one between two tabs. Only the
    // unknown ones may be reported back, joined by a tab in the order given.
    const std::string values = " " + regions[0] + "\tNOPE1\t\t" + regions[1] + "\t" + regions[2] + "\tNOPE2";
    char missing[64] = "x";
    ASSERT_EQ(0, Lib().pafBeginGifConcordance(id, "G.REGION1", values.c_str(), "G.REGION2,G.MB_CODE", "address",
                                              missing, sizeof missing));
    EXPECT_STREQ("NOPE1\tNOPE2", missing);
    std::vector<Entry> expected = Expected(inputs, "G.REGION2", &PointValues::region2, 0, false);
    const std::vector<Entry> blocks = Expected(inputs, "G.MB_CODE", &PointValues::mb, 0, false);
    // With a single output value its share would be 1 however the points were counted.
    ASSERT_GT(expected.size(), 1u);
    // The entries of the first output field come before those of the second, and each field's
    // shares are taken from its own total.
    expected.insert(expected.end(), blocks.begin(), blocks.end());
    ExpectEntries(expected, ReadAll(id));
    // After the last entry: empty texts, code 0.
    char field[16] = "x", value[16] = "x";
    // Preset, like the two texts, so that the checks see what the call writes after the end of the
    // list.
    double share = 7;
    EXPECT_EQ(0, Lib().pafGetNextGifConcordance(id, field, sizeof field, value, sizeof value, &share));
    EXPECT_STREQ("", field);
    EXPECT_STREQ("", value);

    // The weighted runs below need these properties; without them the begin call is refused with
    // 684, as the next test shows.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PopulationGeocodes", "POP.MB_CODE,POP.Population,POP.MB_CODE_Count"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "AreaGeocodes", "AREA.MB_CODE,AREA.AREA"));
    for (bool overlap : {false, true}) {
        ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "MeshBlockMayOverlapTwoRegions", overlap ? "True" : "False"));
        // 1 stands for population and 2 for area, as in Expected.
        for (int weighting : {1, 2}) {
            SCOPED_TRACE(std::to_string(overlap) + " " + std::to_string(weighting));
            ASSERT_EQ(0, Lib().pafBeginGifConcordance(id, "G.REGION1", values.c_str(), "G.REGION2",
                                                      weighting == 1 ? "Population" : "AREA", missing,
                                                      sizeof missing));
            ExpectEntries(Expected(inputs, "G.REGION2", &PointValues::region2, weighting, overlap), ReadAll(id));
        }
    }
    // A weighted concordance and then one in addresses.
    ASSERT_EQ(0, Lib().pafBeginGifConcordance(id, "G.REGION1", values.c_str(), "G.REGION2", "", missing,
                                              sizeof missing));
    // Neither the weighting nor the overlap setting of the runs before may influence a count in
    // addresses.
    ExpectEntries(Expected(inputs, "G.REGION2", &PointValues::region2, 0, false), ReadAll(id));
    // Not-found values that do not fit: 601, the results still readable.
    EXPECT_EQ(601, Lib().pafBeginGifConcordance(id, "G.REGION1", values.c_str(), "G.REGION2", "", missing, 5));
    // The list "NOPE1", tab, "NOPE2" needs 12 bytes with its end and got 5. The code concerns only
    // that area, so the full result must still be there.
    ExpectEntries(Expected(inputs, "G.REGION2", &PointValues::region2, 0, false), ReadAll(id));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

struct CodeCase {
    const char* input;
    const char* output;
    const char* proportion;
    const char* population;
    int code;
    // Where it is null, the test asks only that the description is not empty.
    const char* text;  // the error description, null: not compared
};

TEST(ConcordanceThroughWendle, CodesAndTheirTexts) {
    Wendle w;
    const int id = w.Open("AU." + Set().arf);
    // The four 685 cases put a path or a leading dot in a field name, in the input, the output and
    // the population geocodes in turn. The names behind those prefixes are otherwise used
    // normally, so the prefix alone makes the difference.
    const CodeCase cases[] = {
        {"G.REGION1,G.MB_CODE", "G.REGION2", "", "", 684, "Expecting one GIF field as input geocode: G.REGION1,G.MB_CODE"},
        {"G.REGION1", "G.REGION2", "Weight", "", 688, "Invalid ProportionBy Parameter"},
        {"G.REGION1", "G.REGION2", "population", "", 684, "Population or Area geocodes not specified"},
        {"G.REGION1", "G.REGION2", "Population", "POP.MB_CODE", 684,
         "Expecting at least two fields in Population or Area geocodes: POP.MB_CODE"},
        {"G.REGION1", "G.NOSUCH", "", "", 691, nullptr},
        {"G.REGION1", "../G.REGION2", "", "", 685, nullptr},
        {"G.REGION1", "sub/G.REGION2", "", "", 685, nullptr},
        {".G.REGION1", "G.REGION2", "", "", 685, nullptr},
        {"G.REGION1", "G.REGION2", "Population", "../POP.MB_CODE,POP.Population", 685, nullptr},
    };
    // All cases share one id, so a refused call must leave it usable for the next.
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.output + " " + c.proportion);
        // Set anew for each case, since the property belongs to the id and a value from an earlier
        // case would otherwise remain. The case that expects "not specified" depends on the empty
        // text.
        ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PopulationGeocodes", c.population));
        char missing[64] = "";
        EXPECT_EQ(c.code, Lib().pafBeginGifConcordance(id, c.input, "x", c.output, c.proportion, missing,
                                                       sizeof missing));
        char text[256] = "";
        // Fetched right after the refused call, because the description carries details of that
        // call, such as the field list it was given.
        Lib().pafGetErrorDescription(text, c.code, sizeof text);
        if (c.text)
            EXPECT_STREQ(c.text, text);
        else
            EXPECT_STRNE("", text);
    }
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

}  // namespace
