/*
 * Runs whole searches through BeginAddressSearch_ and GetNextAddressSearch_ and checks which
 * records come back, in what order and with which return code. The BuiltSetSearch tests share one
 * generated set: CompleteLines reads points from it and turns them into typed lines, so the record
 * to be found is known before the search. Engine holds together the objects a search refers to,
 * and tests change its options between searches. The spelling test writes a tiny set of its own,
 * whose streets and houses can be read off the code. The last test covers return codes for a
 * closed database, a bad priority and a set that ends in 7001.
 */
#include "plugins/anz/search/AnzSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <thread>

#include "bindings/stanlib/StanRtWrapper.h"
#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/SuiteDb.h"
#include "datafiles/testlib/TinWriter.h"

namespace {

// AnzSearch keeps references to options and client, so an Engine must stay where it was made and
// outlive its searches. For the same reason a changed option counts from the next search on,
// without a new Engine. Members are initialised in the order declared: options and client must
// come before list, and list before search.
class Engine {
public:
    Engine(PafDb& db) : db(db), list(NewListObject(db, options, client)), search(db, options, list, client, false) {}
    // The list object is freed here by hand, while options and client still exist. A copied Engine
    // would free the same list twice.
    ~Engine() { DeleteListObject(list); }
    PafDb& db;
    FindPafOptions options;
    StanRtWrapper client;
    void* list;
    AnzSearch search;
};

// Points of a built set with a plain house on a street with a type, as lines
// typed in full.
struct Line {
    // The record number that a result must carry as its PointRecno; rec keeps the parts from which
    // tests build other spellings of the same address.
    long point;
    std::string text;
    PafRec rec;
};

// Looks at points 1, 38, 75 and so on, so that the lines come from different places in the set and
// not from neighbours on one street. A set that runs out gives fewer lines than wanted, which is
// why callers check the size first.
std::vector<Line> CompleteLines(PafDb& db, size_t wanted) {
    std::vector<Line> lines;
    for (long point = 1; point <= db.PointRecCount() && lines.size() < wanted; point += 37) {
        PafRec rec;
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return and this function has
        // to return a value.
        EXPECT_EQ(0, db.ReadFullRec(point, rec));
        // Keeps only points that the typed line describes in full. A flat, level, lot, building,
        // number range or suffix would be missing from the text, and another record could then fit
        // the line as well or better.
        if (!rec.Point.StreetNumber1 || !rec.Group.StreetName[0] || !rec.Group.StreetType[0] ||
            rec.Group.StreetSuffix[0] || rec.Point.FlatNumber[0] || rec.Point.LevelNumber[0] || rec.Point.Level[0] ||
            rec.Point.BuildingName1[0] || rec.Point.LotNumber[0] || rec.Point.StreetNumberSuffix1[0] ||
            rec.Point.StreetNumber2 || rec.Point.StreetNumberPrefix1[0])
            continue;
        const std::string text = std::to_string(rec.Point.StreetNumber1) + " " + rec.Group.StreetName + " " +
                                 rec.Group.StreetType + " " + rec.Locality.LocalityName + " " + rec.Locality.State +
                                 " " + std::to_string(rec.Locality.Postcode);
        lines.push_back({point, text, rec});
    }
    return lines;
}

// The ErrorFlag field of a delimited result.
std::string ErrorFlagOf(const std::string& record, char delimiter) {
    // The added semicolons let the first and last names be found by the same pattern as those
    // between.
    const std::string names = std::string(";") + sAddressFieldNames + ";";
    const size_t name = names.find(";ErrorFlag;");
    // Counts the separators before the name. In ";A;B;ErrorFlag;" the name is found at 4, two
    // semicolons stand before it, and so ErrorFlag is field 3.
    const long index = std::count(names.begin(), names.begin() + static_cast<long>(name), ';') + 1;  // from 1
    size_t at = 0;
    for (long field = 1; field < index; ++field) {
        at = record.find(delimiter, at);
        if (at == std::string::npos)
            return "";
        ++at;
    }
    // Without a further delimiter find gives npos, and the huge length that results makes substr
    // take the rest, so a last field works too.
    return record.substr(at, record.find(delimiter, at) - at);
}

// The set is opened once for the suite and only read by the tests. A test that needs extra files
// beside the set, like the geocode one, must work on a copy.
class BuiltSetSearch : public anztest::SuiteDb<BuiltSetSearch> {
protected:
    static void SetUpTestSuite() { OpenSuiteDb(anztest::AmbrecAustralianSet(5000, 7).arf); }
    // The place of the point among the results (from 0), or -1.
    static int Place(const AnzSearch& search, long point) {
        const auto& results = search.Results();
        for (size_t k = 0; k < results.size(); ++k)
            if (static_cast<long>(results[k].rec.Point.PointRecno) == point)
                return static_cast<int>(k);
        return -1;
    }
};

// The strictest case: with each part typed in full, the point must be the first result and its
// record must carry 100%. Place reads the kept results, while the flag is read from the formatted
// record, so both ways out of a search are covered.
TEST_F(BuiltSetSearch, CompleteLinesFindTheirPointFirstAtAHundredPercent) {
    Engine engine(*db);
    const std::vector<Line> lines = CompleteLines(*db, 12);
    ASSERT_GE(lines.size(), 5u);
    for (const Line& line : lines) {
        std::string error;
        ASSERT_EQ(0, engine.search.BeginAddressSearch_(line.text.c_str(), error)) << line.text << ": " << error;
        ASSERT_FALSE(engine.search.Results().empty()) << line.text;
        EXPECT_EQ(Place(engine.search, line.point), 0) << line.text;
        std::string out;
        ASSERT_EQ(0, engine.search.GetNextAddressSearch_(out, error));
        EXPECT_EQ(ErrorFlagOf(out, engine.options.cDelimiter), "100%") << line.text << "\n" << out;
    }
}

// Changes each line in five ways and asks only for a place among the first five, since a line with
// less in it can fit several addresses. A miss is reported and the loop goes on, so one run shows
// all variants that fail.
TEST_F(BuiltSetSearch, LinesTypedAsPeopleTypeThem) {
    Engine engine(*db);
    const std::vector<Line> lines = CompleteLines(*db, 8);
    ASSERT_GE(lines.size(), 5u);
    int found = 0, tried = 0;
    for (const Line& line : lines) {
        const PafRec& r = line.rec;
        const std::string number = std::to_string(r.Point.StreetNumber1);
        std::string lower = line.text;
        // The lambda takes an unsigned char because tolower is undefined for negative values other
        // than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string wrong = r.Group.StreetName;
        // Replaces the middle letter with E, or with A where it is E already, so the name really
        // changes: SMITH has its middle at 2 and becomes SMETH.
        wrong[wrong.size() / 2] = wrong[wrong.size() / 2] == 'E' ? 'A' : 'E';
        const std::string locality = r.Locality.LocalityName;
        // The last variant drops two letters but keeps at least four: RICHMOND becomes RICHMO, a
        // name of five letters loses one, and shorter names stay whole.
        const std::vector<std::string> variants{
            lower,
            number + " " + r.Group.StreetName + " " + r.Group.StreetType + " " + locality,  // no state or postcode
            locality + " " + number + " " + r.Group.StreetName + " " + r.Group.StreetType,  // locality first
            number + " " + wrong + " " + r.Group.StreetType + " " + locality + " " + r.Locality.State,
            number + " " + r.Group.StreetName + " " + r.Group.StreetType + " " +
                locality.substr(0, std::max<size_t>(4, locality.size() - 2)),  // the last word cut short
        };
        for (const std::string& text : variants) {
            std::string error;
            ASSERT_EQ(0, engine.search.BeginAddressSearch_(text.c_str(), error)) << text;
            const int place = Place(engine.search, line.point);
            ++tried;
            if (place >= 0 && place < 5)
                ++found;
            else
                ADD_FAILURE() << text << ": place " << place << " of " << engine.search.Results().size();
        }
    }
    EXPECT_EQ(found, tried);
}

// Both bounds return the same code, so the error text is what tells them apart. After either one
// no results may be left, neither in Results nor for GetNextAddressSearch_, which then returns 0
// with an empty record.
TEST_F(BuiltSetSearch, BoundsEndTheSearchWith608) {
    Engine engine(*db);
    const std::vector<Line> lines = CompleteLines(*db, 1);
    ASSERT_EQ(lines.size(), 1u);
    std::string error;
    engine.search.SetMaxTokenCombinations(1);
    EXPECT_EQ(ERR_PAF_SEARCH_TIMED_OUT, engine.search.BeginAddressSearch_(lines[0].text.c_str(), error));
    EXPECT_NE(error.find("readings"), std::string::npos) << error;
    EXPECT_TRUE(engine.search.Results().empty());
    // The reading bound must be lifted again, or it could end the next search before the time
    // limit does.
    engine.search.SetMaxTokenCombinations(AnzSearch::kDefaultMaxTokenCombinations);
    double now = 0;
    // This clock moves half a second each time it is read. The one-second limit is therefore
    // reached after a few checks, however fast the machine is.
    engine.search.SetClock([&now] { return now += 0.5; });
    engine.options.iTimeLimit = 1;
    EXPECT_EQ(ERR_PAF_SEARCH_TIMED_OUT, engine.search.BeginAddressSearch_(lines[0].text.c_str(), error));
    EXPECT_NE(error.find("time limit"), std::string::npos) << error;
    EXPECT_TRUE(engine.search.Results().empty());
    std::string out;
    EXPECT_EQ(0, engine.search.GetNextAddressSearch_(out, error));
    EXPECT_TRUE(out.empty());
    // Without a limit the same line is found.
    engine.options.iTimeLimit = 0;
    // The stepping clock is still set, so this also shows that a limit of 0 switches the time
    // check off.
    EXPECT_EQ(0, engine.search.BeginAddressSearch_(lines[0].text.c_str(), error));
    EXPECT_FALSE(engine.search.Results().empty());
}

// Lines with very many possible readings must end with an answer or with 608; which of the two is
// left open, as it depends on the bounds and the speed of the machine.
TEST_F(BuiltSetSearch, LongLinesEndInTime) {
    Engine engine(*db);
    engine.options.iTimeLimit = 20;
    // The numbers run from 7 to 280. Those from 105 on have three digits, so LookForPostcodes
    // marks each of them as a possible postcode as well.
    std::string numbers, words;
    for (int i = 1; i <= 40; ++i)
        numbers += std::to_string(i * 7) + " ";
    // Stepping by 7 through 12 words reaches all of them before repeating, as 7 and 12 share no
    // factor: SMITH, LOT, UNIT, BOX and so on. The 300 words are 25 such rounds.
    const char* vocabulary[] = {"SMITH", "ST", "UNIT", "LEVEL", "NORTH", "PARK", "RD", "LOT", "PO", "BOX", "KEW", "A"};
    for (int i = 0; i < 300; ++i)
        words += std::string(vocabulary[(i * 7) % 12]) + " ";
    for (const std::string& line : {numbers, words}) {
        std::string error;
        const int rc = engine.search.BeginAddressSearch_(line.c_str(), error);
        EXPECT_TRUE(rc == 0 || rc == ERR_PAF_SEARCH_TIMED_OUT) << rc;
    }
}

// The points and penalties of every result of each line.
std::vector<std::string> Answers(PafDb& db, const std::vector<Line>& lines) {
    // Each call makes its own Engine, so callers on several threads share nothing but the PafDb.
    Engine engine(db);
    std::vector<std::string> answers;
    for (const Line& line : lines) {
        // An answer is the return code followed by record:penalty pairs in result order, so
        // comparing two strings compares code, records, penalties and order at once.
        std::string error, answer = std::to_string(engine.search.BeginAddressSearch_(line.text.c_str(), error));
        for (const SearchResult& r : engine.search.Results())
            answer += " " + std::to_string(r.rec.Point.PointRecno) + ":" + std::to_string(r.penalty);
        answers.push_back(answer);
    }
    return answers;
}

// Checks that one open PafDb can serve several searches at the same time. The answers of a single
// thread are worked out first and serve as the measure.
TEST_F(BuiltSetSearch, EightThreadsOnOneSetGiveTheAnswersOfOne) {
    const std::vector<Line> lines = CompleteLines(*db, 10);
    const std::vector<std::string> expected = Answers(*db, lines);
    // Sized before the threads start: each thread writes only its own element, which needs no lock
    // as long as the outer vector does not grow.
    std::vector<std::vector<std::string>> got(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] { got[t] = Answers(*db, lines); });
    // The threads use lines and got by reference, so all must have ended before the results are
    // compared or the test returns.
    for (std::thread& t : threads)
        t.join();
    for (const std::vector<std::string>& answers : got)
        EXPECT_EQ(answers, expected);
}

// The locality of each result, in the order GetNextAddressSearch_ gives them.
std::vector<std::string> LocalitiesReturned(AnzSearch& search, char delimiter) {
    // Takes the results one by one until an empty record or an error, which uses them up; a
    // further call needs a new search.
    std::vector<std::string> out;
    std::string line, error;
    while (search.GetNextAddressSearch_(line, error) == 0 && !line.empty()) {
        size_t at = 0;
        // Skips two delimiters to reach the third field, which holds the locality.
        for (int field = 1; field < 3; ++field)
            at = line.find(delimiter, at) + 1;
        out.push_back(line.substr(at, line.find(delimiter, at) - at));
    }
    return out;
}

// Searches for the same four letters under different options. The locality that comes second by
// name is the one favoured each time, so a priority that had no effect would show as the unchanged
// order.
TEST_F(BuiltSetSearch, PrioritiesAndTheGeocodeFilter) {
    // A copy of the set with geocode files: a locality l has SA1 "S<l>".
    const std::string dir = anztest::ProcessFolder("search_gif");
    // The geocode files are written into the folder, so the shared set is copied first.
    // Overwriting lets a folder left from an earlier run be used again.
    std::filesystem::copy(anztest::AmbrecAustralianSet(5000, 7).arf, dir,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    const anztest::SetPositions positions = anztest::WriteSetGifs(dir, "Census");
    PafDb copy;
    ASSERT_EQ(0, copy.Open(dir.c_str(), 1, nullptr, 0));
    // Two localities whose names begin with the same four letters: those
    // letters typed find both, the first by name first.
    std::map<std::string, std::map<std::string, long>> byBeginning;
    // Groups names by their first four letters. The inner map sorts by name, and emplace keeps the
    // first record number when a name occurs again.
    for (long l = 1; l <= copy.LocalityRecCount(); ++l) {
        PafRec rec;
        ASSERT_EQ(0, copy.ReadLocalityRec(l, rec));
        const std::string n = rec.Locality.LocalityName;
        if (n.size() >= 6 && n.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string::npos)
            byBeginning[n.substr(0, 4)].emplace(n, l);
    }
    std::string name, firstName, lastName;
    long east = 0;
    for (const auto& [beginning, names] : byBeginning)
        if (names.size() == 2 && !byBeginning.count(beginning + " ")) {
            name = beginning;
            firstName = names.begin()->first;
            lastName = names.rbegin()->first;
            east = names.rbegin()->second;
            break;
        }
    // Record numbers start at 1, so 0 means that no pair was found. The generated data decides
    // that, hence a skip and not a failure.
    if (!east)
        GTEST_SKIP() << "no two localities that begin alike in this set";
    Engine engine(copy);
    std::string error;
    ASSERT_EQ(0, SetGeographicalCodes_(copy, engine.options.vGeographicalCodes, "Census.SA1", error)) << error;
    ASSERT_EQ(0, engine.search.BeginAddressSearch_(name.c_str(), error)) << error;
    std::vector<std::string> found = LocalitiesReturned(engine.search, engine.options.cDelimiter);
    ASSERT_EQ(found.size(), 2u);
    // The order without a priority, against which the later searches are measured.
    EXPECT_EQ(found[0], firstName);

    // A geocode value first.
    const std::string eastArea = "S" + std::to_string(east);
    engine.options.sResultPriority = "SA1=" + eastArea;
    ASSERT_EQ(0, engine.search.BeginAddressSearch_(name.c_str(), error)) << error;
    found = LocalitiesReturned(engine.search, engine.options.cDelimiter);
    // A priority reorders the results but drops none, so both localities must still be there.
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], lastName);

    // The filter skips the other results.
    engine.options.sResultPriority.clear();
    engine.options.sGeographicalCodesFilter = "SA1=" + eastArea;
    ASSERT_EQ(0, engine.search.BeginAddressSearch_(name.c_str(), error)) << error;
    // Unlike the priority, the filter leaves out results with another SA1 value, so one locality
    // remains.
    EXPECT_EQ(LocalitiesReturned(engine.search, engine.options.cDelimiter), std::vector<std::string>{lastName});

    // Nearest to a point first.
    engine.options.sGeographicalCodesFilter.clear();
    // The distance priority works on coordinates, so these fields are requested in place of SA1.
    ASSERT_EQ(0, SetGeographicalCodes_(copy, engine.options.vGeographicalCodes, "Census.Latitude+Longitude+Reliability",
                                       error))
        << error;
    // The point given is the position of the favoured locality itself, so no other can be nearer.
    const auto& [latitude, longitude] = positions.localities.at(static_cast<int>(east));
    engine.options.sResultPriority = "Latitude+Longitude=" + anztest::Coordinate(latitude) + "," +
                                     anztest::Coordinate(longitude);
    ASSERT_EQ(0, engine.search.BeginAddressSearch_(name.c_str(), error)) << error;
    found = LocalitiesReturned(engine.search, engine.options.cDelimiter);
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], lastName);
}

// SAINT KILDA VIC 3182 with TWENTY FIRST AVE (5) and SMITH ST (7), and
// the name indexes of the search.
std::string VariantSet() {
    using namespace samplesets;
    const std::string dir = anztest::ProcessFolder("search_variants");
    arfset::Set set;
    arfset::Locality kilda = Place("SAINT KILDA", "VIC", 3182);
    arfset::Group avenue = Street("TWENTY FIRST", "AVE");
    avenue.points = {House(50000001, 5)};
    arfset::Group smith = Street("SMITH", "ST");
    smith.points = {House(50000002, 7)};
    // The order matters: SMITH is street record 1 and TWENTY FIRST record 2, and the index written
    // to Street.tin below names them by these numbers.
    kilda.groups = {smith, avenue};
    set.localities = {kilda};
    arfset::Write(set, dir);
    arfset::WriteFile(arfset::Path(dir, "Locality.tin"), TinBuild({{"SAINT KILDA", {1}}}));
    arfset::WriteFile(arfset::Path(dir, "Street.tin"), TinBuild({{"SMITH", {1}}, {"TWENTY FIRST", {2}}}));
    return dir;
}

// Follows ST in its different roles: after SMITH it is the street type, before KILDA it stands for
// SAINT, and in 21ST it belongs to the ordinal. In "7 SMITH ST ST KILDA" it takes two of these
// roles in one line.
TEST(SearchVariants, SpelledOrdinalsAndSaintAbbreviations) {
    PafDb db;
    ASSERT_EQ(0, db.Open(VariantSet().c_str(), 1, nullptr, 0));
    Engine engine(db);
    const struct {
        const char* line;
        unsigned long long house;  // 0: no result
        const char* street;
    } cases[] = {
        {"5 21ST AVE ST KILDA VIC 3182", 5, "TWENTY FIRST"},
        {"5 TWENTY FIRST AVE SAINT KILDA", 5, "TWENTY FIRST"},
        {"7 SMITH ST ST KILDA", 7, "SMITH"},
        {"7 SMITH ST, ST KILDA", 7, "SMITH"},
        {"5 21 ST AVE ST KILDA", 0, ""},  // the suffix typed apart is no ordinal
        {"7 SMITH, ST KILDA", 7, "SMITH"},  // the comma keeps ST with KILDA
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_EQ(0, engine.search.BeginAddressSearch_(c.line, error)) << c.line << ": " << error;
        const auto& results = engine.search.Results();
        if (c.house == 0) {
            // Results without a house number are allowed here; what must not appear is a house,
            // which would mean that 21 and ST had been joined.
            for (const SearchResult& r : results)
                EXPECT_EQ(r.rec.Point.StreetNumber1, 0u) << c.line << ": " << r.rec.Group.StreetName;
            continue;
        }
        ASSERT_FALSE(results.empty()) << c.line;
        EXPECT_EQ(results[0].rec.Point.StreetNumber1, c.house) << c.line;
        EXPECT_STREQ(results[0].rec.Group.StreetName, c.street) << c.line;
        EXPECT_STREQ(results[0].rec.Locality.LocalityName, "SAINT KILDA") << c.line;
    }
}

TEST(SearchErrors, ClosedFilesBadPrioritiesAndMissingIndexes) {
    PafDb closed;
    {
        Engine engine(closed);
        std::string error;
        // Even an empty line gives this code, so the open check comes before the check for words.
        EXPECT_EQ(ERR_PAF_NOT_OPEN, engine.search.BeginAddressSearch_("", error));
    }
    PafDb written;
    ASSERT_EQ(0, written.Open(anztest::WrittenSet("australian", samplesets::Australian).c_str(), 1, nullptr, 0));
    Engine engine(written);
    std::string error;
    EXPECT_EQ(0, engine.search.BeginAddressSearch_("", error));  // no words: nothing to look for
    // With words to look for, the search goes on to the lookups and ends in 7001 on this set.
    EXPECT_EQ(7001, engine.search.BeginAddressSearch_("12 SMITH ST", error));
    engine.options.sResultPriority = "NoSuchField=1";
    // The same line on the same set gave 7001 just before, so the priority is checked before the
    // lookups.
    EXPECT_EQ(ERR_PAF_INVALID_RESULT_PRIORITY, engine.search.BeginAddressSearch_("12 SMITH ST", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
