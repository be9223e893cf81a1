// Field indexes of geocode files over a set built by the PAF formatter: every
// value found through the index at the records that hold it, the street and
// locality files standing in for their points, name indexes, the option
// checks and the tools around them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifIndexTools.h"
#include "builder/gif/GifIndexer.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "common/files/MTFile.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"
#include "datafiles/geocode/GifFile.h"

namespace {

// "Geo.qzg" with a text field (Name), a list field (Tags, "|" delimited), a
// number (Code) and Latitude and Longitude; values by record r from 1.
std::vector<std::vector<std::string>> BuildIndexedGif(const std::string& extraSpec = "") {
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    std::vector<std::vector<std::string>> values(dpids.size() + 1);
    std::string raw = "Dpid\tName\tTags\tCode\tLatitude\tLongitude\n";
    for (size_t i = 0; i < dpids.size(); ++i) {
        const long r = static_cast<long>(i) + 1;
        char lat[32], lon[32];
        snprintf(lat, sizeof lat, "-33.%06ld", (r * 7919) % 1000000);
        snprintf(lon, sizeof lon, "151.%06ld", (r * 104729) % 1000000);
        values[i + 1] = {r % 10 == 0 ? "" : "Na-me " + std::to_string(r % 37) + " (old)", "T" + std::to_string(r % 5) + "|X",
                         std::to_string(r % 3), lat, lon};
        raw += std::to_string(dpids[i]);
        for (const std::string& v : values[i + 1]) raw += "\t" + v;
        raw += "\n";
    }
    WriteTextFile("raw.txt", raw);
    WriteTextFile("geo.ini",
                  "[GeographicalCodeFile]\nPath=raw.txt\nDelimiter=9\nFieldNamesOnFirstLine=True\n"
                  "FieldNames=Dpid,Name,Tags,Code,Latitude,Longitude\nPrimaryKeyField=Dpid\nOutputFile=Geo\n"
                  "FieldTypes=Int,Char,VarChar,Int,SignedFixedFloat,FixedFloat\nFieldWidthParams=10,,,2,8,9\n"
                  "FieldPrecisions=,,,,6,6\nFieldGroupings=0,1,2,3,4,4\nListDelimiter=|\nPutCrcInMetaData=False\n" +
                      extraSpec);
    char spec[] = "geo.ini";
    char* specs[] = {spec};
    testing::internal::CaptureStderr();
    const int rc = GifBatchJob(1, specs);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0) << messages;
    return values;
}

struct IndexRun {
    int code = 0;
    std::string messages;
};

IndexRun Index(const GifIndexSpec& spec, const std::string& arf = "") {
    IndexRun run;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    run.code = CreateGifFieldIndex(spec, arf);
    testing::internal::GetCapturedStdout();
    run.messages = testing::internal::GetCapturedStderr();
    return run;
}

GifIndexSpec On(const std::string& field) {
    GifIndexSpec spec;
    spec.File = "Geo";
    spec.Field = field;
    return spec;
}

// The values that a search of key yields and that its check accepts.
std::set<uint64_t> Search(const std::string& path, const std::string& key,
                          const std::function<std::string(uint64_t)>& keyOf, uint64_t* flags = nullptr) {
    MTFile file;
    EXPECT_EQ(file.Open(path.c_str(), OpenPafType_Disk), 0) << path;
    HashIndex index;
    EXPECT_EQ(index.BeginRead(file, 2), 0);
    if (flags) *flags = index.GetFlags();
    HashIndexSearcher searcher;
    searcher.BeginSearch(&index, key.c_str());
    std::set<uint64_t> found;
    for (;;) {
        EXPECT_EQ(searcher.SearchNext(), 0);
        const uint64_t v = searcher.ValueFound();
        if (v == 0) break;
        if (searcher.NeedToCheck()) searcher.SetMatched(keyOf(v) == key);
        if (searcher.Matched()) found.insert(v);
    }
    return found;
}

}  // namespace

// A plain index, a Latitude+Longitude pair cut to 3 decimals, a list of
// unique values and a name index: each key leads to exactly the records that
// hold it; the work files go.
TEST(GifIndexer, KeysLeadToTheirRecords) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const auto values = BuildIndexedGif();
    const size_t n = values.size() - 1;
    GifIndexSpec name = On("Name");
    name.CaseInsensitive = true;
    name.IgnoreInBrackets = true;
    name.IgnorePunctuation = true;
    ASSERT_EQ(Index(name).code, 0);
    GifIndexSpec pair = On("Latitude+Longitude");
    pair.Precision = 3;
    pair.CaseInsensitive = pair.IgnorePunctuation = false;
    ASSERT_EQ(Index(pair).code, 0);
    GifIndexSpec tags = On("Tags");
    tags.UniqueValues = true;
    tags.ListOfValuesDelimiter = '|';
    tags.CaseInsensitive = tags.IgnorePunctuation = false;
    ASSERT_EQ(Index(tags).code, 0);
    EXPECT_FALSE(std::filesystem::exists("Geo_Name.in9"));
    EXPECT_FALSE(std::filesystem::exists("Geo_Tags.tmpvalues"));

    const uint64_t nameFlags = kGifIndexCaseInsensitive | kGifIndexIgnoreInBrackets | kGifIndexIgnorePunctuation;
    std::map<std::string, std::set<uint64_t>> byName, byPair, byTag;
    for (size_t r = 1; r <= n; ++r) {
        const auto& v = values[r];
        std::string key = v[0];
        NormaliseIndexValue(key, nameFlags, 0);
        if (!key.empty()) byName[key].insert(r);
        auto cut = [](std::string s) { return s.substr(0, s.find('.') + 4); };
        byPair[cut(v[3]) + "," + cut(v[4])].insert(r);
        byTag[v[1].substr(0, 2)].insert(r);
        byTag["X"].insert(r);
    }
    GifFile gif;
    ASSERT_EQ(gif.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
    auto normalised = [&](uint64_t r) {
        std::string s = gif.Value(static_cast<unsigned>(r), gif.GetField("Name"));
        NormaliseIndexValue(s, nameFlags, 0);
        return s;
    };
    uint64_t flags = 0;
    ASSERT_GT(byName.size(), 30u);
    for (const auto& [key, records] : byName) EXPECT_EQ(Search("Geo_Name.hin", key, normalised, &flags), records) << key;
    EXPECT_EQ(flags, nameFlags);
    for (const auto& [key, records] : byPair) {
        auto pairOf = [&](uint64_t r) {
            std::string s;
            EXPECT_EQ(ReadGifValuePair(gif, static_cast<unsigned>(r), gif.GetField("Latitude"), gif.GetField("Longitude"), 3,
                                       s),
                      0);
            return s;
        };
        ASSERT_EQ(Search("Geo_Latitude+Longitude.hin", key, pairOf, &flags), records) << key;
    }
    EXPECT_EQ(flags, uint64_t{3} << 8);  // the precision
    for (const auto& [key, records] : byTag) {
        auto holds = [&](uint64_t r) {
            const std::string list = gif.Value(static_cast<unsigned>(r), gif.GetField("Tags"));
            return ("|" + list + "|").find("|" + key + "|") != std::string::npos ? key : std::string();
        };
        EXPECT_EQ(Search("Geo_Tags.hin", key, holds), records) << key;
    }

    // A name index of the same field; nothing to index refuses it.
    name.IndexType = true;
    ASSERT_EQ(Index(name).code, 0);
    TstIndexFile tin;
    char error[256] = "";
    ASSERT_EQ(tin.Read("Geo_Name.tin", error, sizeof error), 0) << error;
    std::vector<int> found(n);
    for (const auto& [key, records] : byName) {
        const int count = tin.Search(key.c_str(), found.data(), static_cast<int>(n));
        EXPECT_EQ(std::set<uint64_t>(found.begin(), found.begin() + count), records) << key;
    }
    EXPECT_EQ(tin.GetFlags(), nameFlags);
    // Every record without a Name (a field without values builds and reads back empty).
    std::string empty = "Dpid\tName\tTags\tCode\tLatitude\tLongitude\n";
    for (size_t i = 0; i < 5; ++i) empty += std::to_string(SampleGifDpids()[i]) + "\t\tT|X\t1\t-33.5\t151.5\n";
    WriteTextFile("raw.txt", empty);
    char spec[] = "geo.ini";
    char* specs[] = {spec};
    testing::internal::CaptureStderr();
    ASSERT_EQ(GifBatchJob(1, specs), 0);
    testing::internal::GetCapturedStderr();
    {
        GifFile nameless;
        ASSERT_EQ(nameless.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
        for (unsigned r = 1; r <= 5; ++r) {
            int rc = -1;
            EXPECT_EQ(nameless.Value(r, nameless.GetField("Name"), &rc), "");
            EXPECT_EQ(rc, 0);
        }
    }
    const IndexRun none = Index(name);
    EXPECT_EQ(none.code, -1);
    EXPECT_NE(none.messages.find("No values to index"), std::string::npos) << none.messages;
}

// Street and locality files stand in for their records: a locality with a
// value is one entry with the locality bits; a street with one, one entry
// with the group bit; other points are indexed as they are.
TEST(GifIndexer, StreetAndLocalityValuesReplaceTheirPoints) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const auto values = BuildIndexedGif();
    ArfSet arf;
    ASSERT_EQ(arf.Open("."), 0);
    // Street and locality files of the same fields: the first locality and
    // every fifth street carry a code of their own.
    auto level = [&](const char* output, const char* levelName, long count, auto carries) {
        std::string raw = "Recno\tName\tTags\tCode\tLatitude\tLongitude\n";
        for (long r = 1; r <= count; ++r)
            raw += std::to_string(r) + "\t\t\t" + (carries(r) ? "7" : "") + "\t\t\n";
        WriteTextFile("level.txt", raw);
        WriteTextFile("level.ini",
                      std::string("[GeographicalCodeFile]\nPath=level.txt\nDelimiter=9\nFieldNamesOnFirstLine=True\n"
                                  "FieldNames=Recno,Name,Tags,Code,Latitude,Longitude\nFileAlreadySorted=True\n"
                                  "ArfFileLevel=") +
                          levelName + "\nOutputFile=Geo\nFieldTypes=,Char,VarChar,Int,SignedFixedFloat,FixedFloat\n"
                                      "FieldWidthParams=,,,2,8,9\nFieldPrecisions=,,,,6,6\nFieldGroupings=0,1,2,3,4,4\n"
                                      "ListDelimiter=|\nPutCrcInMetaData=False\n");
        char spec[] = "level.ini";
        char* specs[] = {spec};
        testing::internal::CaptureStderr();
        ASSERT_EQ(GifBatchJob(1, specs), 0) << testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStderr();
        (void)output;
    };
    GifIndexSpec code = On("Code");
    code.GroupAndLocality = true;
    code.CaseInsensitive = code.IgnorePunctuation = false;
    const IndexRun missing = Index(code, "./");
    EXPECT_EQ(missing.code, -1);
    EXPECT_NE(missing.messages.find("\nERROR: Neither Group nor Locality GIF files exist\n"), std::string::npos);
    level("Geo_G", "Group", arf.GroupCount(), [](long g) { return g % 5 == 0; });
    level("Geo_L", "Locality", arf.LocalityCount(), [](long l) { return l == 1; });
    ASSERT_EQ(Index(code, "./").code, 0);

    const uint64_t points = static_cast<uint64_t>(arf.PointCount());
    const uint64_t levels = static_cast<uint64_t>(std::max(arf.GroupCount(), arf.LocalityCount()));
    const uint64_t g = NextPowerOfTwo(std::max(2 * points, 4 * levels) + 1);
    std::map<std::string, std::set<uint64_t>> expected;
    for (long l = 1; l <= arf.LocalityCount(); ++l) {
        LocalityRec locality;
        ASSERT_EQ(arf.ReadLocalityRec(l, locality), 0);
        if (l == 1) {
            expected["7"].insert(static_cast<uint64_t>(l) | g | g / 2);
            continue;
        }
        for (uint32_t s = locality.FirstGroupRecno; s < locality.EndGroupRecno; ++s) {
            GroupRec street;
            ASSERT_EQ(arf.ReadGroupRec(s, street), 0);
            if (s % 5 == 0) {
                expected["7"].insert(s | g);
                continue;
            }
            for (uint32_t p = street.FirstPointRecno; p < street.EndPointRecno; ++p) expected[values[p][2]].insert(p);
        }
    }
    GifFile points_, streets, localities;
    ASSERT_EQ(points_.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
    ASSERT_EQ(streets.Open("Geo_G", nullptr, 0, OpenPafType_Disk, false), 0);
    ASSERT_EQ(localities.Open("Geo_L", nullptr, 0, OpenPafType_Disk, false), 0);
    auto codeOf = [&](uint64_t v) {
        GifFile& f = (v & g) ? ((v & (g / 2)) ? localities : streets) : points_;
        return f.Value(static_cast<unsigned>(v & ~(g | g / 2)), f.GetField("Code"));
    };
    uint64_t flags = 0;
    for (const auto& [key, records] : expected) EXPECT_EQ(Search("Geo_Code.hin", key, codeOf, &flags), records) << key;
    EXPECT_EQ(GifIndexGroupFlag(flags), g);
}

// The option checks, the field checks and the tools around an index.
TEST(GifIndexer, RefusalsAndTools) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    BuildIndexedGif("\n[CreateGifIndex1]\nFile=Geo\nField=Code\nCaseInsensitive=False\nIgnorePunctuation=False\n");
    struct Case {
        const char* field;
        void (*set)(GifIndexSpec&);
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Tags", [](GifIndexSpec& s) { s.ListOfValuesDelimiter = '|'; }, -1, "Currently can only index a list if unique values"},
        {"Name+Code", [](GifIndexSpec& s) { s.ListOfValuesDelimiter = '|', s.UniqueValues = true; }, -1,
         "Currently cannot index a list with 2 fields"},
        {"Code", [](GifIndexSpec& s) { s.UniqueValues = true, s.IndexType = true; }, -1,
         "TST index currently incompatible with a unique-value index"},
        {"Name+", [](GifIndexSpec&) {}, -1, "\nERROR. Plus sign, but no second field: Name+\n"},
        {"Name+Code+Tags", [](GifIndexSpec&) {}, -1, "\nERROR. Cannot index on more than two fields: Name+Code+Tags\n"},
        {"Nothing", [](GifIndexSpec&) {}, ERR_GIF_COLUMN_RANGE, "Field 'Nothing' doesn't exist in file 'Geo'\n"},
        {"Latitude+Longitude", [](GifIndexSpec&) {}, -1, "ERROR: Precision not set for float Latitude+Longitude\n"},
    };
    for (const Case& c : cases) {
        GifIndexSpec spec = On(c.field);
        c.set(spec);
        const IndexRun run = Index(spec);
        EXPECT_EQ(run.code, c.code) << c.field;
        EXPECT_NE(run.messages.find(c.message), std::string::npos) << c.field << ": " << run.messages;
    }

    // ExcludeZeros drops the key "0" only.
    GifIndexSpec code = On("Code");
    code.ExcludeZeros = true;
    ASSERT_EQ(Index(code).code, 0);
    GifFile gif;
    ASSERT_EQ(gif.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
    auto codeOf = [&](uint64_t r) { return gif.Value(static_cast<unsigned>(r), gif.GetField("Code")); };
    EXPECT_TRUE(Search("Geo_Code.hin", "0", codeOf).empty());
    EXPECT_FALSE(Search("Geo_Code.hin", "1", codeOf).empty());

    // "--index-gif": the one definition, and a number it does not have.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(IndexGifFromSpec("geo.ini", -1), 0);
    EXPECT_EQ(IndexGifFromSpec("geo.ini", 2), -90);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid index spec number: 2\n"), std::string::npos);
    EXPECT_FALSE(Search("Geo_Code.hin", "0", codeOf).empty());

    // Re-created from a name index only: a hash index with its options; the
    // name index stays. Without any index nothing is made.
    std::filesystem::remove("Geo_Code.hin");
    GifIndexSpec name = On("Name");
    name.IndexType = true;
    name.CaseInsensitive = true;
    name.IgnorePunctuation = false;
    ASSERT_EQ(Index(name).code, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RecreateGifIndex("Geo", "Name"), 0);
    EXPECT_EQ(RecreateGifIndex("Geo", "Code"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::exists("Geo_Name.tin"));
    EXPECT_FALSE(std::filesystem::exists("Geo_Code.hin"));
    uint64_t flags = 0;
    auto nameOf = [&](uint64_t r) {
        std::string s = gif.Value(static_cast<unsigned>(r), gif.GetField("Name"));
        NormaliseIndexValue(s, kGifIndexCaseInsensitive, 0);
        return s;
    };
    EXPECT_FALSE(Search("Geo_Name.hin", "NA-ME 1 (OLD)", nameOf, &flags).empty());
    EXPECT_EQ(flags, kGifIndexCaseInsensitive);
}

TEST(GifIndexer, SmallFunctions) {
    struct Cut {
        const char* in;
        int n;
        const char* out;
    };
    for (const Cut& c : {Cut{"-33.123456", 3, "-33.123"}, Cut{"151.1", 3, "151.1"}, Cut{"12", 0, "12"}, Cut{"1.5", 0, "1."}}) {
        std::string s = c.in;
        TruncateDecimals(s, c.n);
        EXPECT_EQ(s, c.out) << c.in;
    }
    EXPECT_EQ(NextPowerOfTwo(0), 0u);
    EXPECT_EQ(NextPowerOfTwo(1), 1u);
    EXPECT_EQ(NextPowerOfTwo(4001), 4096u);
    std::string v = "St. Mary's (old)";
    NormaliseIndexValue(v, kGifIndexCaseInsensitive | kGifIndexIgnoreInBrackets | kGifIndexIgnorePunctuation, 0);
    EXPECT_EQ(v.find_first_of("().'"), std::string::npos) << v;
    EXPECT_EQ(v.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << v;
}
