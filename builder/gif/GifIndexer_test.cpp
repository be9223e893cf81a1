// Field indexes of geocode files over a set built by the PAF formatter: every
// value found through the index at the records that hold it, the street and
// locality files standing in for their points, name indexes, the option
// checks and the tools around them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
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
    // Slot 0 stays empty so that values[r] belongs to record r. The tests compare these slots with
    // the record numbers found through an index, so dpids[i] has to be the point that becomes
    // record i + 1.
    std::vector<std::vector<std::string>> values(dpids.size() + 1);
    std::string raw = "Dpid\tName\tTags\tCode\tLatitude\tLongitude\n";
    for (size_t i = 0; i < dpids.size(); ++i) {
        const long r = static_cast<long>(i) + 1;
        char lat[32], lon[32];
        // The zero padding keeps exactly six decimals, which the cuts to three decimals rely on.
        // Record 1 gets -33.007919 and 151.104729, so its pair key at precision 3 is
        // "-33.007,151.104".
        snprintf(lat, sizeof lat, "-33.%06ld", (r * 7919) % 1000000);
        snprintf(lon, sizeof lon, "151.%06ld", (r * 104729) % 1000000);
        // Each column is there for a case. Every tenth Name is empty and must give no key. The
        // others repeat every 37 records, so records 5, 42 and 79 share "Na-me 5 (old)" while 190,
        // next but four in that run, is blank. Tags is a two-value list whose "X" is in every
        // record, and Code stays within 0 to 2, which leaves 7 free for the street and locality
        // files.
        values[i + 1] = {r % 10 == 0 ? "" : "Na-me " + std::to_string(r % 37) + " (old)", "T" + std::to_string(r % 5) + "|X",
                         std::to_string(r % 3), lat, lon};
        raw += std::to_string(dpids[i]);
        for (const std::string& v : values[i + 1]) raw += "\t" + v;
        raw += "\n";
    }
    WriteTextFile("raw.txt", raw);
    // Delimiter=9 is the tab character that raw.txt is written with. extraSpec goes after the last
    // setting, so it can open a section of its own, as RefusalsAndTools does with an index
    // definition.
    WriteTextFile("geo.ini",
                  "[GeographicalCodeFile]\nPath=raw.txt\nDelimiter=9\nFieldNamesOnFirstLine=True\n"
                  "FieldNames=Dpid,Name,Tags,Code,Latitude,Longitude\nPrimaryKeyField=Dpid\nOutputFile=Geo\n"
                  "FieldTypes=Int,Char,VarChar,Int,SignedFixedFloat,FixedFloat\nFieldWidthParams=10,,,2,8,9\n"
                  "FieldPrecisions=,,,,6,6\nFieldGroupings=0,1,2,3,4,4\nListDelimiter=|\nPutCrcInMetaData=False\n" +
                      extraSpec);
    // GifBatchJob takes an array of char*, which a string literal cannot initialise, so the name
    // is held in a writable array.
    char spec[] = "geo.ini";
    char* specs[] = {spec};
    testing::internal::CaptureStderr();
    const int rc = GifBatchJob(1, specs);
    const std::string messages = testing::internal::GetCapturedStderr();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns one. After a failed build the caller still gets the values and goes on.
    EXPECT_EQ(rc, 0) << messages;
    return values;
}

// What one index build gave back: its return code and the text it wrote to stderr.
struct IndexRun {
    int code = 0;
    std::string messages;
};

// Builds one index and keeps its stderr for the caller. Its stdout is captured only to keep it out
// of the test log. The default arf suits definitions without PPCheck or GroupAndLocality, since
// the directory is opened for those two only.
IndexRun Index(const GifIndexSpec& spec, const std::string& arf = "") {
    IndexRun run;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    run.code = CreateGifFieldIndex(spec, arf);
    testing::internal::GetCapturedStdout();
    run.messages = testing::internal::GetCapturedStderr();
    return run;
}

// A definition on "Geo" with nothing but the field set. Every other option keeps the default of
// GifIndexSpec, so a test that compares exact flag words sets the options it depends on itself.
GifIndexSpec On(const std::string& field) {
    GifIndexSpec spec;
    spec.File = "Geo";
    spec.Field = field;
    return spec;
}

// The values that a search of key yields and that its check accepts.
std::set<uint64_t> Search(const std::string& path, const std::string& key,
                          const std::function<std::string(uint64_t)>& keyOf, uint64_t* flags = nullptr) {
    // Walks all candidates of a key. A hash index can offer a record whose key merely hashes
    // alike, so keyOf has to return the record's real key, normalised in the same way as the key
    // searched for. The result is a set, so a record offered twice counts once.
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
        // Zero marks the end of the candidates. It cannot be confused with an entry, because
        // record numbers start at 1 and the flag bits only make a value larger.
        if (v == 0) break;
        // The verdict has to be given before Matched() is asked. When the index needs no check,
        // Matched() is taken as it stands and keyOf is not called.
        if (searcher.NeedToCheck()) searcher.SetMatched(keyOf(v) == key);
        if (searcher.Matched()) found.insert(v);
    }
    return found;
}

// Street and locality files of the fields of "Geo": the first locality and
// every fifth street carry a Code of their own (7).
void WriteLevelFiles(const ArfSet& arf) {
    // Builds one level file from a table in which only Code can hold a value. Both calls reuse
    // level.txt and level.ini, and the ArfFileLevel setting decides whether "Geo_G" or "Geo_L"
    // comes out. The lambda returns nothing, so ASSERT may be used in it, but a failure leaves
    // only the lambda and not the test.
    auto level = [](const char* levelName, long count, auto carries) {
        std::string raw = "Recno\tName\tTags\tCode\tLatitude\tLongitude\n";
        // Every street or locality needs its row, with or without a value, since rows are matched
        // to the address records by number. Row 5 of the street file reads 5, two empty columns,
        // 7, two empty columns; row 4 has no Code, so its points keep their own.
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
        // The text streamed into the ASSERT above is evaluated only on failure, so on success the
        // capture is still running here. It has to end before the next call, as gtest allows one
        // stderr capture at a time.
        testing::internal::GetCapturedStderr();
    };
    level("Group", arf.GroupCount(), [](long g) { return g % 5 == 0; });
    level("Locality", arf.LocalityCount(), [](long l) { return l == 1; });
}

}  // namespace

// The entries sorted in memory, on disk from the start, or moved to disk
// part way through: the same index files, byte for byte.
TEST(GifIndexer, MemoryAndDiskSortsWriteTheSameFiles) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    BuildIndexedGif();
    ArfSet arf;
    ASSERT_EQ(arf.Open("."), 0);
    WriteLevelFiles(arf);
    // The six definitions cover different entry shapes: text keys, a few keys with very many
    // records each (Code has three values), a number pair, a name index, entries with street and
    // locality bits, and a pair of a text and a number.
    std::vector<GifIndexSpec> specs = {On("Name"), On("Code"), On("Latitude+Longitude"), On("Name"), On("Code"),
                                       On("Name+Code")};
    specs[0].IgnoreInBrackets = true;
    specs[2].Precision = 3;
    specs[3].IndexType = true;
    specs[4].GroupAndLocality = specs[4].PPCheck = true;
    // The setter is the only way to read the setting, so it is called with 0 to learn the normal
    // size. Each build sets its own value afterwards.
    const size_t normal = SetGifIndexSortMemory(0);
    // The setting outlives the test, so the destructor puts it back on every way out, including a
    // failed ASSERT.
    struct Restore {
        size_t bytes;
        ~Restore() { SetGifIndexSortMemory(bytes); }
    } restore{normal};
    auto build = [&](size_t memory) {
        SetGifIndexSortMemory(memory);
        std::vector<std::string> files;
        for (const GifIndexSpec& spec : specs) {
            const IndexRun run = Index(spec, "./");
            EXPECT_EQ(run.code, 0) << spec.Field << run.messages;
            // Each file is read right after its build, because two of the definitions on Code
            // write the same "Geo_Code.hin" and the later one replaces the earlier.
            files.push_back(TestScratch::ReadAll("Geo_" + spec.Field + (spec.IndexType ? ".tin" : ".hin")));
        }
        EXPECT_FALSE(std::filesystem::exists("Geo_Name.in9"));
        return files;
    };
    // The in-memory result is the reference. A limit of 0 sorts on disk from the first entry,
    // while 5000 bytes is meant to run out during collection, so entries already held have to move
    // over without loss or change of order.
    const std::vector<std::string> inMemory = build(normal);
    EXPECT_EQ(build(0), inMemory);
    EXPECT_EQ(build(5000), inMemory);
}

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
    // With the text options off, the flag word holds the precision and nothing else, which the
    // comparison further down expects.
    pair.CaseInsensitive = pair.IgnorePunctuation = false;
    ASSERT_EQ(Index(pair).code, 0);
    GifIndexSpec tags = On("Tags");
    tags.UniqueValues = true;
    // A delimiter alone is refused, so the list index also needs UniqueValues. Each part of "T1|X"
    // then becomes a key of its own.
    tags.ListOfValuesDelimiter = '|';
    tags.CaseInsensitive = tags.IgnorePunctuation = false;
    ASSERT_EQ(Index(tags).code, 0);
    EXPECT_FALSE(std::filesystem::exists("Geo_Name.in9"));
    EXPECT_FALSE(std::filesystem::exists("Geo_Tags.tmpvalues"));

    const uint64_t nameFlags = kGifIndexCaseInsensitive | kGifIndexIgnoreInBrackets | kGifIndexIgnorePunctuation;
    // The expected records come from the generated values and not from the built geocode file, so
    // a mistake in reading that file cannot hide on both sides of the comparison.
    std::map<std::string, std::set<uint64_t>> byName, byPair, byTag;
    for (size_t r = 1; r <= n; ++r) {
        const auto& v = values[r];
        std::string key = v[0];
        NormaliseIndexValue(key, nameFlags, 0);
        // A value that is empty after normalising has no entry in the index, so it gets no
        // expected key either.
        if (!key.empty()) byName[key].insert(r);
        // Position of the point plus 4 keeps the point and three digits without rounding: in
        // "-33.007919" the point is at 3, so seven characters remain, "-33.007".
        auto cut = [](std::string s) { return s.substr(0, s.find('.') + 4); };
        byPair[cut(v[3]) + "," + cut(v[4])].insert(r);
        // The first two characters are the whole first tag, because r % 5 has a single digit.
        byTag[v[1].substr(0, 2)].insert(r);
        byTag["X"].insert(r);
    }
    GifFile gif;
    ASSERT_EQ(gif.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
    // Reads the stored value and normalises it with the flags of the index. Without that step
    // "Na-me 5 (old)" would never equal its key and every candidate would be turned down.
    auto normalised = [&](uint64_t r) {
        std::string s = gif.Value(static_cast<unsigned>(r), gif.GetField("Name"));
        NormaliseIndexValue(s, nameFlags, 0);
        return s;
    };
    uint64_t flags = 0;
    // Up to 37 distinct names are possible. The lower bound keeps the loops below from passing on
    // a nearly empty map.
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
    // 3 << 8 is 0x300, which lies inside kGifIndexPrecision (0x700).
    EXPECT_EQ(flags, uint64_t{3} << 8);  // the precision
    for (const auto& [key, records] : byTag) {
        // Search compares the returned text with the key, so this returns the key itself when the
        // list holds it and an empty text otherwise. The delimiters put around both sides make it
        // match whole tags only: "|T1|" is in "|T1|X|" but would not be in "|T10|X|".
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
    // Room for every record, the most that one key can lead to. Only the first count elements are
    // filled by a search, so only those are compared.
    std::vector<int> found(n);
    for (const auto& [key, records] : byName) {
        const int count = tin.Search(key.c_str(), found.data(), static_cast<int>(n));
        EXPECT_EQ(std::set<uint64_t>(found.begin(), found.begin() + count), records) << key;
    }
    EXPECT_EQ(tin.GetFlags(), nameFlags);
    // Every record without a Name (a field without values builds and reads back empty).
    std::string empty = "Dpid\tName\tTags\tCode\tLatitude\tLongitude\n";
    // geo.ini still names raw.txt, so running it again replaces "Geo" with these five records.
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
            // Starting from -1 shows that Value sets the code itself. An empty text with code 0 is
            // a real empty value and not a failed read.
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
    GifIndexSpec code = On("Code");
    code.GroupAndLocality = true;
    code.CaseInsensitive = code.IgnorePunctuation = false;
    // This has to run before WriteLevelFiles, while neither "Geo_G" nor "Geo_L" exists.
    const IndexRun missing = Index(code, "./");
    EXPECT_EQ(missing.code, -1);
    EXPECT_NE(missing.messages.find("\nERROR: Neither Group nor Locality GIF files exist\n"), std::string::npos);
    WriteLevelFiles(arf);
    ASSERT_EQ(Index(code, "./").code, 0);

    const uint64_t points = static_cast<uint64_t>(arf.PointCount());
    const uint64_t levels = static_cast<uint64_t>(std::max(arf.GroupCount(), arf.LocalityCount()));
    // G must exceed twice the points and four times the levels, so that neither G nor G/2 can be
    // part of a plain record number. With 2000 points and at most 1000 streets or localities it is
    // the power of two from 4001 up, 4096: point 5 stays 5, street 5 becomes 4101 and locality 1
    // becomes 1 + 4096 + 2048 = 6145.
    const uint64_t g = NextPowerOfTwo(std::max(2 * points, 4 * levels) + 1);
    std::map<std::string, std::set<uint64_t>> expected;
    // Works out the expected entries from the top down: the highest level with a value stands for
    // everything below it. The tests on l and s must follow the same rules as WriteLevelFiles.
    for (long l = 1; l <= arf.LocalityCount(); ++l) {
        LocalityRec locality;
        ASSERT_EQ(arf.ReadLocalityRec(l, locality), 0);
        if (l == 1) {
            expected["7"].insert(static_cast<uint64_t>(l) | g | g / 2);
            // Skips all streets and points of the locality, including every fifth street, whose
            // own value is not indexed here.
            continue;
        }
        // Both ranges are half open: the End record number belongs to the next street or point
        // range and is left out.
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
    // Undoes the coding of an entry. Without G it is a point, with G alone a street, with G and
    // G/2 a locality. Both bits are then cleared to get the record number in the chosen file.
    auto codeOf = [&](uint64_t v) {
        GifFile& f = (v & g) ? ((v & (g / 2)) ? localities : streets) : points_;
        return f.Value(static_cast<unsigned>(v & ~(g | g / 2)), f.GetField("Code"));
    };
    uint64_t flags = 0;
    for (const auto& [key, records] : expected) EXPECT_EQ(Search("Geo_Code.hin", key, codeOf, &flags), records) << key;
    // The flag word stores only the bit position of G, so this also checks that a reader gets back
    // the value the entries were written with.
    EXPECT_EQ(GifIndexGroupFlag(flags), g);
}

// The option checks, the field checks and the tools around an index.
TEST(GifIndexer, RefusalsAndTools) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    BuildIndexedGif("\n[CreateGifIndex1]\nFile=Geo\nField=Code\nCaseInsensitive=False\nIgnorePunctuation=False\n");
    struct Case {
        const char* field;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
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
    // The checks run on a good geocode file, so each refusal comes from the definition alone. The
    // message is looked for as a part of stderr, which may hold more text.
    for (const Case& c : cases) {
        GifIndexSpec spec = On(c.field);
        c.set(spec);
        const IndexRun run = Index(spec);
        EXPECT_EQ(run.code, c.code) << c.field;
        EXPECT_NE(run.messages.find(c.message), std::string::npos) << c.field << ": " << run.messages;
    }

    // ExcludeZeros drops the key "0" only.
    GifIndexSpec code = On("Code");
    // Every third record has Code 0, so the key would be well filled without this option.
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
    // The file has only the section CreateGifIndex1, so number 2 is refused, with a code of its
    // own.
    EXPECT_EQ(IndexGifFromSpec("geo.ini", 2), -90);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid index spec number: 2\n"), std::string::npos);
    // The index built before this left out zeros. Finding "0" now proves that the definition in
    // geo.ini really wrote the file anew.
    EXPECT_FALSE(Search("Geo_Code.hin", "0", codeOf).empty());

    // Re-created from a name index only: a hash index with its options; the
    // name index stays. Without any index nothing is made.
    std::filesystem::remove("Geo_Code.hin");
    // Case is the one option switched on here, and the re-created hash index must carry exactly
    // that flag.
    GifIndexSpec name = On("Name");
    name.IndexType = true;
    name.CaseInsensitive = true;
    name.IgnorePunctuation = false;
    ASSERT_EQ(Index(name).code, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RecreateGifIndex("Geo", "Name"), 0);
    // No index on Code is left at this point. That counts as success, and the check below makes
    // sure that no file appears.
    EXPECT_EQ(RecreateGifIndex("Geo", "Code"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::exists("Geo_Name.tin"));
    EXPECT_FALSE(std::filesystem::exists("Geo_Code.hin"));
    uint64_t flags = 0;
    // Only case is folded, so hyphen and brackets stay in the key: record 1 gives "NA-ME 1 (OLD)".
    auto nameOf = [&](uint64_t r) {
        std::string s = gif.Value(static_cast<unsigned>(r), gif.GetField("Name"));
        NormaliseIndexValue(s, kGifIndexCaseInsensitive, 0);
        return s;
    };
    EXPECT_FALSE(Search("Geo_Name.hin", "NA-ME 1 (OLD)", nameOf, &flags).empty());
    EXPECT_EQ(flags, kGifIndexCaseInsensitive);
}

// Covers the helpers at their edges: the number cut, the power of two and the text normalising.
TEST(GifIndexer, SmallFunctions) {
    struct Cut {
        const char* in;
        int n;
        const char* out;
    };
    // A text with fewer decimals is not padded, one without a point is left alone, and a cut to 0
    // decimals keeps the point, so "1.5" becomes "1.".
    for (const Cut& c : {Cut{"-33.123456", 3, "-33.123"}, Cut{"151.1", 3, "151.1"}, Cut{"12", 0, "12"}, Cut{"1.5", 0, "1."}}) {
        std::string s = c.in;
        TruncateDecimals(s, c.n);
        EXPECT_EQ(s, c.out) << c.in;
    }
    EXPECT_EQ(NextPowerOfTwo(0), 0u);
    EXPECT_EQ(NextPowerOfTwo(1), 1u);
    // 4001 lies between 2048 and 4096, so the upper one is taken; an exact power such as 1 is
    // returned unchanged.
    EXPECT_EQ(NextPowerOfTwo(4001), 4096u);
    std::string v = "St. Mary's (old)";
    NormaliseIndexValue(v, kGifIndexCaseInsensitive | kGifIndexIgnoreInBrackets | kGifIndexIgnorePunctuation, 0);
    EXPECT_EQ(v.find_first_of("().'"), std::string::npos) << v;
    EXPECT_EQ(v.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << v;
}

namespace {

// The record numbers of the lines "<kind>: n" (after a tab or not) of a search.
std::set<uint64_t> Listed(const std::string& out, const std::string& kind) {
    // A mark counts only at the start of the text, of a line or after a tab, so the same letters
    // at the end of a longer word are passed over. The number is read up to the first character
    // that is not a digit: "P: 42" and, after a tab, "P: 79" give 42 and 79.
    std::set<uint64_t> records;
    const std::string mark = kind + ": ";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
        if (at == 0 || out[at - 1] == '\n' || out[at - 1] == '\t') records.insert(std::stoull(out.substr(at + mark.size())));
    return records;
}

}  // namespace

// The index defined by questions is the file its definition builds; the
// index information shows its options; an out-of-range answer builds nothing.
TEST(GifIndexTools, IndexByQuestionsAndItsInformation) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    BuildIndexedGif();
    // Pairs the answers typed at the prompts with the definition they should amount to. The
    // answers are read in order, one line per question, so a new or moved question shifts all that
    // follow it.
    struct Case {
        const char* answers;  // after the file's name
        GifIndexSpec spec;    // what the answers define
        const char* info;     // in the index information
    };
    GifIndexSpec name = On("Name");
    name.IgnoreInBrackets = true;
    GifIndexSpec pair = On("Latitude+Longitude");
    pair.Precision = 3;
    pair.CaseInsensitive = pair.IgnorePunctuation = false;
    GifIndexSpec tags = On("Tags");
    tags.ListOfValuesDelimiter = '|';
    tags.UniqueValues = true;
    tags.IgnorePunctuation = false;
    // An empty line accepts the default of its question: precision 3 for the pair and unique
    // values for the list. The pair is not asked about case, brackets or punctuation, which is why
    // its definition has those off.
    const Case cases[] = {
        // tolerance, case, brackets, punctuation, primary points, unique, zeros, display, create
        {"1\nn\ny\ny\ny\nn\nn\nn\ny\ny\n", name, "Field name: Name\nPrecision: 0\nList: false\n"},
        // precision (default), primary points, unique, zeros, display, create
        {"4,5\n\nn\nn\nn\nn\ny\n", pair, "Field name: Latitude+Longitude\nPrecision: 3\n"},
        // a list, tolerance, case, brackets, punctuation, primary points, unique (default yes), zeros, display, create
        {"2\ny\nn\ny\nn\nn\nn\n\nn\nn\ny\n", tags, "List: true\n"},
    };
    for (const Case& c : cases) {
        const std::string file = "Geo_" + c.spec.Field + ".hin";
        ToolRun run = WithAnswers(std::string("Geo\n") + c.answers, CreateGifIndexInteractive);
        ASSERT_EQ(run.code, 0) << c.spec.Field << run.err;
        // Must be read before the next build, which writes to the same file name.
        const std::string asked = TestScratch::ReadAll(file);
        // Keeps two empty results from passing as equal files.
        ASSERT_FALSE(asked.empty()) << c.spec.Field << run.err;
        ASSERT_EQ(Index(c.spec).code, 0);
        EXPECT_EQ(TestScratch::ReadAll(file), asked) << c.spec.Field;
        run = WithAnswers(file + "\n", ShowHinIndexInfo);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find(c.info), std::string::npos) << run.out;
    }
    // The answers of the first case, except that the last one declines to create the index. The
    // definition is still displayed, in the form of settings lines.
    const ToolRun lines = WithAnswers("Geo\n1\nn\ny\ny\ny\nn\nn\nn\ny\nn\n", CreateGifIndexInteractive);
    EXPECT_NE(lines.out.find("File=Geo\nField=Name\nPrecision=0\n"), std::string::npos) << lines.out;
    EXPECT_NE(lines.out.find("IgnoreInBrackets=True\n"), std::string::npos) << lines.out;

    // The loop above built this file, so it has to go before its absence can show that no refusal
    // wrote one.
    std::filesystem::remove("Geo_Latitude+Longitude.hin");
    struct Refusal {
        const char* answers;
        const char* message;
    };
    // Precision has three bits in the flag word, which gives the limit of 7. The fields are
    // numbered from 1 to 5, so 9 is out of range as a first and as a second field. These refusals
    // end with code 0, so only the message tells them from success.
    for (const Refusal& r : {Refusal{"Geo\n4,5\n9\n", "Precision must be between 0 and 7\n"},
                             Refusal{"Geo\n9\n", "\nInvalid field number.\nAborting.\n"},
                             Refusal{"Geo\n4,9\n", "\nInvalid second field number.\nAborting.\n"}}) {
        const ToolRun run = WithAnswers(r.answers, CreateGifIndexInteractive);
        EXPECT_EQ(run.code, 0);
        EXPECT_NE(run.err.find(r.message), std::string::npos) << r.answers << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists("Geo_Latitude+Longitude.hin"));
    EXPECT_NE(WithAnswers("Nothing.hin\n", ShowHinIndexInfo).code, 0);
}

// A field searched through its hash index, through its name index (exact
// and near values) and, without either, by reading every record: each lists
// the records that hold the value.
TEST(GifIndexTools, SearchesListTheRecords) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const auto values = BuildIndexedGif();
    GifIndexSpec pair = On("Latitude+Longitude");
    pair.Precision = 3;
    ASSERT_EQ(Index(On("Name")).code, 0);
    ASSERT_EQ(Index(pair).code, 0);
    std::set<uint64_t> named, placed, coded;
    auto cut = [](const std::string& s) { return s.substr(0, s.find('.') + 4); };
    // The search text is the place of record 1 as the index holds it, "-33.007,151.104".
    const std::string place = cut(values[1][3]) + "," + cut(values[1][4]);
    for (size_t r = 1; r < values.size(); ++r) {
        if (values[r][0] == "Na-me 5 (old)") named.insert(r);
        if (cut(values[r][3]) + "," + cut(values[r][4]) == place) placed.insert(r);
        if (values[r][2] == "1") coded.insert(r);
    }
    // More than one record has to carry the name, or a search that stops at its first hit would
    // pass.
    ASSERT_GT(named.size(), 1u);

    // The value is typed in lower case to show that the search folds it as the index does. The
    // empty line at the end stops the questions.
    ToolRun run = WithAnswers("Geo\n1\nna-me 5 (old)\n\n", SearchGifField);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Using index file: Geo_Name.hin\n"), std::string::npos) << run.err;
    EXPECT_EQ(Listed(run.out, "P"), named) << run.out;
    // The pair index carries the default text options, which its keys cut
    // to a precision do not take.
    run = WithAnswers("Geo\n4\ny\n" + place + "\n\n", SearchGifField);
    EXPECT_EQ(Listed(run.out, "P"), placed) << run.out;

    // Without an index every record is read; printed are the record numbers
    // (after the file's details), one a line.
    run = WithAnswers("Geo\n3\n1\n", SearchGifField);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Searching without an index"), std::string::npos) << run.err;
    std::set<uint64_t> lines;
    // This search prints bare numbers without the "P: " mark, so Listed cannot be used. Only lines
    // made up wholly of digits are taken, which leaves out the details of the file printed before
    // them.
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) lines.insert(std::stoull(line));
    EXPECT_EQ(lines, coded);

    // A name index only: exact values, near values, none.
    GifIndexSpec tst = On("Name");
    tst.IndexType = true;
    ASSERT_EQ(Index(tst).code, 0);
    std::filesystem::remove("Geo_Name.hin");
    // Three values in one run: one that is present, one with a changed letter and no closing
    // bracket that has only near matches, and one that resembles nothing.
    run = WithAnswers("Geo\n1\nNa-me 5 (old)\nNA-ME 5 (OLX\nzzzzzzzzzzzz\n\n", SearchGifField);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Using index file: Geo_Name.tin\n"), std::string::npos) << run.err;
    // Splits the output at the first near-match heading. Records listed before it belong to the
    // exact value, those after it to the misspelt one.
    const size_t near = run.out.find("Near matches found:\n");
    ASSERT_NE(near, std::string::npos) << run.out;
    EXPECT_EQ(Listed(run.out.substr(0, near), "P"), named) << run.out;
    // Near matches may include other names as well, so only the presence of one expected record is
    // asked for.
    EXPECT_TRUE(Listed(run.out.substr(near), "P").count(*named.begin())) << run.out;
    EXPECT_NE(run.out.find("No matches found.\n", near), std::string::npos) << run.out;
    // The value is typed without its hyphenated name's brackets and in capitals, yet it has to
    // lead to the same records as the full spelling.
    run = WithAnswers("Geo_Name.tin\nNA-ME 5 OLD\n\n", [] { return SearchTinIndex(""); });
    EXPECT_NE(run.out.find("Record numbers with this value:\n"), std::string::npos) << run.out;
    EXPECT_EQ(Listed(run.out, "P"), named) << run.out;
}
