#include "plugins/anz/search/AnzSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "bindings/stanlib/StanRtWrapper.h"
#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

namespace {

class Engine {
public:
    Engine(PafDb& db) : db(db), list(NewListObject(db, options, client)), search(db, options, list, client, false) {}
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
    long point;
    std::string text;
    PafRec rec;
};

std::vector<Line> CompleteLines(PafDb& db, size_t wanted) {
    std::vector<Line> lines;
    for (long point = 1; point <= db.PointRecCount() && lines.size() < wanted; point += 37) {
        PafRec rec;
        EXPECT_EQ(0, db.ReadFullRec(point, rec));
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
    const std::string names = std::string(";") + sAddressFieldNames + ";";
    const size_t name = names.find(";ErrorFlag;");
    const long index = std::count(names.begin(), names.begin() + static_cast<long>(name), ';') + 1;  // from 1
    size_t at = 0;
    for (long field = 1; field < index; ++field) {
        at = record.find(delimiter, at);
        if (at == std::string::npos)
            return "";
        ++at;
    }
    return record.substr(at, record.find(delimiter, at) - at);
}

class BuiltSetSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db = new PafDb;
        ASSERT_EQ(0, db->Open(anztest::AmbrecAustralianSet(5000, 7).arf.c_str(), 1, nullptr, 0));
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }
    // The place of the point among the results (from 0), or -1.
    static int Place(const AnzSearch& search, long point) {
        const auto& results = search.Results();
        for (size_t k = 0; k < results.size(); ++k)
            if (static_cast<long>(results[k].rec.Point.PointRecno) == point)
                return static_cast<int>(k);
        return -1;
    }
    static PafDb* db;
};
PafDb* BuiltSetSearch::db = nullptr;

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

TEST_F(BuiltSetSearch, LinesTypedAsPeopleTypeThem) {
    Engine engine(*db);
    const std::vector<Line> lines = CompleteLines(*db, 8);
    ASSERT_GE(lines.size(), 5u);
    int found = 0, tried = 0;
    for (const Line& line : lines) {
        const PafRec& r = line.rec;
        const std::string number = std::to_string(r.Point.StreetNumber1);
        std::string lower = line.text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string wrong = r.Group.StreetName;
        wrong[wrong.size() / 2] = wrong[wrong.size() / 2] == 'E' ? 'A' : 'E';
        const std::string locality = r.Locality.LocalityName;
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

TEST_F(BuiltSetSearch, BoundsEndTheSearchWith608) {
    Engine engine(*db);
    const std::vector<Line> lines = CompleteLines(*db, 1);
    ASSERT_EQ(lines.size(), 1u);
    std::string error;
    engine.search.SetMaxTokenCombinations(1);
    EXPECT_EQ(ERR_PAF_SEARCH_TIMED_OUT, engine.search.BeginAddressSearch_(lines[0].text.c_str(), error));
    EXPECT_NE(error.find("readings"), std::string::npos) << error;
    EXPECT_TRUE(engine.search.Results().empty());
    engine.search.SetMaxTokenCombinations(AnzSearch::kDefaultMaxTokenCombinations);
    double now = 0;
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
    EXPECT_EQ(0, engine.search.BeginAddressSearch_(lines[0].text.c_str(), error));
    EXPECT_FALSE(engine.search.Results().empty());
}

TEST_F(BuiltSetSearch, LongLinesEndInTime) {
    Engine engine(*db);
    engine.options.iTimeLimit = 20;
    std::string numbers, words;
    for (int i = 1; i <= 40; ++i)
        numbers += std::to_string(i * 7) + " ";
    const char* vocabulary[] = {"SMITH", "ST", "UNIT", "LEVEL", "NORTH", "PARK", "RD", "LOT", "PO", "BOX", "KEW", "A"};
    for (int i = 0; i < 300; ++i)
        words += std::string(vocabulary[(i * 7) % 12]) + " ";
    for (const std::string& line : {numbers, words}) {
        std::string error;
        const int rc = engine.search.BeginAddressSearch_(line.c_str(), error);
        EXPECT_TRUE(rc == 0 || rc == ERR_PAF_SEARCH_TIMED_OUT) << rc;
    }
}

TEST(SearchErrors, ClosedFilesBadPrioritiesAndMissingIndexes) {
    PafDb closed;
    {
        Engine engine(closed);
        std::string error;
        EXPECT_EQ(ERR_PAF_NOT_OPEN, engine.search.BeginAddressSearch_("", error));
    }
    PafDb written;
    ASSERT_EQ(0, written.Open(anztest::WrittenSet("australian", samplesets::Australian).c_str(), 1, nullptr, 0));
    Engine engine(written);
    std::string error;
    EXPECT_EQ(0, engine.search.BeginAddressSearch_("", error));  // no words: nothing to look for
    EXPECT_EQ(7001, engine.search.BeginAddressSearch_("12 SMITH ST", error));
    engine.options.sResultPriority = "NoSuchField=1";
    EXPECT_EQ(ERR_PAF_INVALID_RESULT_PRIORITY, engine.search.BeginAddressSearch_("12 SMITH ST", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
