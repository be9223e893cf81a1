// The points-of-interest build over a small set written by the record
// encoders and a geocode file of its points: the spec file's errors, POIs placed
// by name, postcode and nearest point, the database and its indexes.

#include "builder/columndb/PointsOfInterest.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "bindings/varley/VarleyWrapper.h"
#include "builder/columndb/NzmgGrid.h"
#include "builder/columndb/PoiIndexes.h"
#include "builder/columndb/TinIndexBuilders.h"
#include "builder/columndb/testlib/IndexedSet.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "common/files/MTFile.h"
#include "datafiles/Db3File.h"
#include "datafiles/HashIndex.h"
#include "datafiles/Huffman.h"
#include "datafiles/TstIndexFile.h"
#include "datafiles/VBase.h"
#include "datafiles/geocode/testlib/GifTestWriter.h"
#include "plugins/anz/testlib/SampleSets.h"

namespace {

// 1 SUNNYVALE NSW 2000: MAIN ST, points 1, 2.  2 WATERLOO NSW 2017: KING ST, 3, 4.
// 3 WATERLOO VIC 3000: HIGH ST, 5.  4 EASTWOOD NSW 2122: 6.  5 DENISTONE NSW 2122: 7.
const char* const kPoints[][2] = {{"-33.8000", "151.2000"}, {"-33.8010", "151.2000"}, {"-33.9000", "151.2000"},
                                  {"-33.9010", "151.2000"}, {"-37.8000", "144.9000"}, {"-33.7800", "151.0800"},
                                  {"-33.7700", "151.0800"}};

// Record numbers follow the order used here: set.localities makes SUNNYVALE locality 1 and
// DENISTONE 5, and the tests expect these numbers in LocalityRecno. The geocode file must carry
// the name LatLong, the one the nearest-point lookup reads.
void WriteSet() {
    using samplesets::House;
    using samplesets::Place;
    using samplesets::Street;
    // WATERLOO is in two states and postcode 2122 belongs to two localities, so neither that name
    // nor that postcode alone settles a locality. Postcode 2017 belongs to one, so it does.
    arfset::Locality sunnyvale = Place("SUNNYVALE", "NSW", 2000), waterloo = Place("WATERLOO", "NSW", 2017),
                     waterlooVic = Place("WATERLOO", "VIC", 3000), eastwood = Place("EASTWOOD", "NSW", 2122),
                     denistone = Place("DENISTONE", "NSW", 2122);
    sunnyvale.groups = {Street("MAIN", "ST")};
    sunnyvale.groups[0].points = {House(1, 1), House(2, 3)};
    waterloo.groups = {Street("KING", "ST")};
    waterloo.groups[0].points = {House(3, 1), House(4, 3)};
    waterlooVic.groups = {Street("HIGH", "ST")};
    waterlooVic.groups[0].points = {House(5, 1)};
    eastwood.groups = {Street("RAIL", "ST")};
    eastwood.groups[0].points = {House(6, 1)};
    denistone.groups = {Street("HILL", "RD")};
    denistone.groups[0].points = {House(7, 1)};
    arfset::Set set;
    set.localities = {sunnyvale, waterloo, waterlooVic, eastwood, denistone};
    WriteIndexedSet(set);
    GifTestSpec gif;
    GifTestField latitude, longitude;
    latitude.name = "Latitude";
    latitude.type = GifFieldType_SignedFixedFloat;
    latitude.precision = 4;
    longitude = latitude;
    longitude.name = "Longitude";
    gif.Field(latitude).Field(longitude);
    // One record per point, in point order: record 4 has to hold the position of House(4, 3), a
    // point of WATERLOO in NSW. Reordering the rows of kPoints would tie the POIs to other
    // localities.
    for (const auto& p : kPoints) gif.Record({p[0], p[1]});
    WriteGifTestFile("LatLong", gif);
}

// The empty ARF key stands for the current folder. The text closes with a line end so that a test
// can append keys, which then replace those given here. RangeInMetres is left out, so the search
// goes by the default of 500.
const char kSpec[] =
    "[PointsOfInterestFile]\nPath=pois.csv\nDelimiter=,\nQuoteChar=\"\nFieldNamesOnFirstLine=True\n"
    "FieldNames=Name,Kind,Locality,State,Postcode,Lat,Long\nNameField=Name\nLocalityField=Locality\n"
    "StateField=State\nPostcodeField=Postcode\nLatitudeField=Lat\nLongitudeField=Long\nOtherFields=Kind\n"
    "IndexOtherFields=Yes\nARF=\nOutputName=Places\n";

// Distances decide two of these lines. City Park lies about 14 metres from point 4, inside the
// first radius tried. The bus stop is 0.004 degrees of latitude, about 444 metres, from point 7
// and 0.006 degrees, about 665 metres, from point 6. A radius of 240 therefore finds nothing, and
// 480 finds only DENISTONE.
const char kPois[] =
    "Name,Kind,Locality,State,Postcode,Lat,Long\n"
    "Sunnyvale Public School,School,SUNNYVALE,NSW,2000,-33.80012345,151.2001\n"  // by name
    "City Park & Gardens (East),Park,Waterloo,,,-33.9011,151.2001\n"            // name alone: by the nearest point
    "Smith Market Road,Shop,,,2017,,\n"                                         // by postcode
    "The Old Mill Bus Stop,Stop,,,2122,-33.7740,151.0800\n"                     // 2122 twice: at 480 metres
    "Hyde-Park Cafe | Bar,Cafe,WATERLOO,VIC,,,\n"                               // by name and state
    "Lonely Hut,Hut,,,,-40.0,150.0\n"                                           // nowhere
    "Smith Market Road,Shop,,,2017,,\n";                                       // again

// Runs the job with stderr captured, returns the captured text and hands the job's result back
// through code. googletest allows one stderr capture at a time, so a job must not start another.
std::string Quietly(const std::function<int()>& job, int& code) {
    testing::internal::CaptureStderr();
    code = job();
    return testing::internal::GetCapturedStderr();
}

// Asks the geocode library for a property without naming a file. A failed load comes back as a
// text that matches no expected value, so the test fails with a readable reason.
std::string Property(const char* name) {
    VarleyWrapper varley;
    char error[256], out[256] = "";
    if (varley.Load(error, sizeof error) != 0) return "not loaded";
    varley.qzgGetGeocodeFileProperties("", name, out, sizeof out);
    return out;
}

// The values of a hash index for a key, and its field name and flags.
std::vector<uint64_t> HinValues(const char* path, const char* key, std::string* field = nullptr,
                                uint64_t* flags = nullptr) {
    // iNoHandle is both the start value of the cursor and the sign that no further entry follows,
    // hence the test at the end of the loop. Zero values are left out, so a key without entries
    // gives an empty list. An index that cannot be opened gives 99999, which no test expects.
    std::vector<uint64_t> values;
    MTFile file;
    HashIndex index;
    if (file.Open(path, OpenPafType_Disk) != 0 || index.BeginRead(file, 1) != 0) return {99999};
    if (field) *field = index.GetFieldName();
    if (flags) *flags = index.GetFlags();
    uint32_t position = HashIndex::iNoHandle;
    uint64_t value = 0;
    do {
        if (index.Search(key, position, value) != 0) break;
        if (value) values.push_back(value);
    } while (position != HashIndex::iNoHandle);
    return values;
}

// Record numbers filed under a name, up to the 16 the buffer holds. An unreadable index gives -1,
// to tell it from a name with no records; a negative search result is taken as none, since it
// would put the end of the range before its start.
std::vector<int> TinRecords(const char* path, const char* name) {
    TstIndexFile tin;
    char error[256];
    if (tin.Read(path, error, sizeof error) != 0) return {-1};
    int records[16];
    const int n = tin.Search(name, records, 16);
    return std::vector<int>(records, records + std::max(n, 0));
}

// Each case appends its keys to the working spec, so one change accounts for the error. The
// numbers are chosen against that spec: it names seven fields, so 9 and 12 match none, and its
// single OtherFields entry makes any list of two too long.
TEST(PointsOfInterestTest, SpecErrorsAndTheWrittenSpec) {
    BuilderScratch scratch;
    scratch.Write("pois.csv", "Name,Kind,Locality,State,Postcode,Lat,Long\n");
    // The message is looked for as a fragment of what was written to stderr, so it has to match
    // the program's wording letter for letter but need not be complete.
    const struct {
        const char* extra;
        int code;
        const char* message;
    } cases[] = {
        {"OtherFields=\n", ERR_POI_EMPTY_FIELD, "Empty field in OtherFields=\n"},
        {"OtherFields=Kind,,Lat\n", ERR_POI_EMPTY_FIELD, "Empty field in OtherFields=Kind,,Lat\n"},
        {"OtherFields=Kind,Colour\n", ERR_POI_NO_SUCH_FIELD, "No such field 'Colour'\n"},
        {"OtherFields=9\n", ERR_POI_NO_SUCH_FIELD, "No such field '9'\n"},
        {"OtherFieldsNames=A,B\n", ERR_POI_TOO_MANY, "Too many OtherFieldsNames: A,B\n"},
        {"OtherFieldsNames=A,\n", ERR_POI_EMPTY_FIELD, "Empty field in OtherFieldsNames=A,\n"},
        {"PoiIn=City\n", ERR_POI_IN, "Invalid PoiIn value: CITY\nValid values are one or more of Locality"},
        {"PoiIn=\n", ERR_POI_IN, "Invalid PoiIn value: \n"},
        {"IndexOtherFields=Yes,No\n", ERR_POI_LIST_LONGER,
         "Number of IndexOtherFields (2) more than number of OtherFields (1)\n"},
        {"CorrespondingGifFields=A,B\n", ERR_POI_LIST_LONGER,
         "Number of CorrepsondingGifFields (2) more than number of OtherFields (1)\n"},
        {"GIFID=64\n", ERR_POI_GIF_ID, "GIF ID out of range: 64\n"},
        {"NameField=\n", ERR_POI_FIELD_MISSING, "\nNameField missing\n"},
        {"NameField=12\n", ERR_POI_FIELD_MISSING, "\nNameField missing\n"},
        {"NzmgNField=Lat\nNzmgEField=Long\n", ERR_POI_FIELD_MISSING, "\nBoth Lat/Long and Nzmg specified\n"},
        {"LongitudeField=\n", ERR_POI_FIELD_MISSING, "\nLongitudeField missing\n"},
    };
    const std::string base = std::string(kSpec) + "";
    for (const auto& c : cases) {
        // Later keys of a section replace earlier ones: the case's keys go last.
        scratch.Write("spec.ini", base + c.extra);
        // A new spec for each case, so that nothing read for an earlier case can hide a missing
        // field.
        PoiSpec spec;
        int code = 0;
        const std::string err = Quietly([&] { return spec.Read("spec.ini"); }, code);
        EXPECT_EQ(c.code, code) << c.extra;
        EXPECT_NE(std::string::npos, err.find(c.message)) << c.extra << err;
    }
    // Neither FieldNames nor FieldNamesOnFirstLine is given, so there is nowhere to take the
    // fields from.
    scratch.Write("spec.ini", "[PointsOfInterestFile]\nPath=pois.csv\nDelimiter=,\n");
    PoiSpec spec;
    int code = 0;
    Quietly([&] { return spec.Read("spec.ini"); }, code);
    EXPECT_EQ(ERR_POI_NO_FIELDS_IN_FILE, code);

    // A spec reads back as it was written.
    scratch.Write("spec.ini", std::string(kSpec) +
                                  "OtherFieldsNames=PlaceKind\nCorrespondingGifFields=Kind\nPoiIn=locality Or country\n"
                                  "RangeInMetres=1000\nGIFID=7\nPreserveCase=true\nConnectionString=pw=secret\n");
    ASSERT_EQ(0, spec.Read("spec.ini"));
    // The words of PoiIn are read in any case and order: "locality Or country" gives 4 | 1 = 5.
    EXPECT_EQ(PoiSpec::InLocality | PoiSpec::InCountry, spec.PoiIn);
    EXPECT_EQ(std::vector<std::string>{"PlaceKind"}, spec.OtherFieldsNames);
    ASSERT_TRUE(spec.Write("again.ini", true));
    const std::string written = TestScratch::ReadAll("again.ini");
    // The connection string was read with the spec but must not reach the written file.
    EXPECT_EQ(std::string::npos, written.find("secret"));
    EXPECT_NE(std::string::npos, written.find("OtherFields=Kind\nOtherFieldsNames=PlaceKind\n")) << written;
    // Write uses its own order and spelling: Country comes before Locality although the input had
    // them the other way round, and "true" becomes "Yes". GIFID appears because Write was called
    // with writeGifId set.
    EXPECT_NE(std::string::npos, written.find("PoiIn=Country or Locality\nGIFID=7\nPreserveCase=Yes\n")) << written;
    PoiSpec again;
    ASSERT_EQ(0, again.Read("again.ini"));
    EXPECT_EQ(spec.PoiIn, again.PoiIn);
    EXPECT_EQ(spec.OtherFields, again.OtherFields);
    EXPECT_EQ(spec.IndexOtherFields, again.IndexOtherFields);
    EXPECT_EQ(1000, again.RangeInMetres);

    // The database name: "_Poi" added unless the name ends so in any case.
    for (const auto& [output, name] : std::vector<std::pair<std::string, std::string>>{
             {"abc_POI", "abc_POI"}, {"abc", "abc_Poi"}, {"", "pois_Poi"}}) {
        spec.OutputName = output;
        std::string database;
        // No POIs tied to a state only and two tied to nothing narrower than the country. The zero
        // count gets no metadata entry, so the country count follows directly as MetaData2.
        ASSERT_EQ(0, WritePoiDb3Spec(spec, "db3.ini", "data.txt", database, 0, 2));
        EXPECT_EQ(name, database);
    }
    // db3.ini is left from the last pass, where the empty OutputName falls back to pois.csv and
    // gives pois_Poi. The extra field appears under its new name PlaceKind, and StateRecno is
    // absent because PoiIn does not include State.
    EXPECT_NE(std::string::npos,
              TestScratch::ReadAll("db3.ini").find("FieldNames=LocalityRecno,Latitude,Longitude,PoiName,PlaceKind\n"
                                                   "OutputFields=LocalityRecno,Latitude,Longitude,PoiName,PlaceKind\n"
                                                   "DatabaseId=7\nDatabaseName=pois_Poi\n"
                                                   "MetaData1=CorrespondingGifField/PlaceKind=Kind\n"
                                                   "MetaData2=ByCountryCount=2\n"));
}

// The cases fix which words of a name are indexed. The first word is left out, so ALONE gives
// nothing. ROAD is dropped at the end of a name but kept inside it, as SMITH ROAD MARKET shows. A
// repeated word counts once, hyphens and full stops divide words, and the result is in capitals.
TEST(PointsOfInterestTest, IndexWords) {
    const struct {
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"CITY PARK & GARDENS (EAST)", {"PARK", "GARDENS"}},
        {"THE OLD MILL BUS STOP", {"OLD", "MILL"}},
        {"MARKET ROAD", {}},
        {"SMITH MARKET ROAD", {"MARKET"}},
        {"SMITH ROAD MARKET", {"ROAD", "MARKET"}},
        {"Stop 12 near Bus Bay-North, 3rd", {"NORTH"}},
        {"ALONE", {}},
        {"A-B-B.C", {"B", "C"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.words, PoiIndexWords(c.name)) << c.name;
    // The key keeps at most three decimals by cutting, not rounding: -36.84856 gives -36.848,
    // where rounding would give -36.849. Shorter numbers are not padded.
    EXPECT_EQ("-36.848,174.763", PoiPositionKey("-36.84856", "174.7633"));
    EXPECT_EQ("-36,174.7", PoiPositionKey("-36", "174.7"));
}

TEST(PointsOfInterestTest, PlacedIndexedAndWritten) {
    BuilderScratch scratch;
    WriteSet();
    scratch.Write("pois.ini", kSpec);
    scratch.Write("pois.csv", kPois);
    Property("Library:PositionRadii");  // starts the list afresh
    int code = 0;
    // The log of radii must have been restarted before this call, as it is compared in full
    // afterwards: 60 for City Park, then 60 to 480 for the bus stop and again for the hut. The
    // next doubling, 960, would pass the limit of 500.
    const std::string err = Quietly([] { return CreatePoiFile("pois.ini"); }, code);
    ASSERT_EQ(0, code) << err;
    // The hut: every radius up to 500 metres, none found; the stop found at 480.
    EXPECT_EQ("60,60,120,240,480,60,120,240,480", Property("Library:PositionRadii"));

    Db3File db;
    char error[256] = "";
    ASSERT_EQ(0, db.Open("Places_Poi", OpenPafType_Disk, error, sizeof error)) << error;
    const std::vector<std::string> names = {"LocalityRecno", "Latitude", "Longitude", "PoiName", "Kind"};
    EXPECT_EQ(names, db.FieldNames());
    // Six rows from seven lines, as the hut has no locality, in the order of the locality numbers.
    // The repeated shop is reported yet stays in twice. Latitude -33.80012345 is stored with six
    // decimals, and the "|" in the cafe's name has become a space, which leaves three in a row.
    const std::vector<std::vector<std::string>> rows = {
        {"1", "-33.800123", "151.2001", "SUNNYVALE PUBLIC SCHOOL", "SCHOOL"},
        {"2", "-33.9011", "151.2001", "CITY PARK & GARDENS (EAST)", "PARK"},
        {"2", "", "", "SMITH MARKET ROAD", "SHOP"},
        {"2", "", "", "SMITH MARKET ROAD", "SHOP"},
        {"3", "", "", "HYDE-PARK CAFE   BAR", "CAFE"},
        {"5", "-33.774", "151.08", "THE OLD MILL BUS STOP", "STOP"}};
    ASSERT_EQ(rows.size(), db.RecordCount());
    Db3RecordHolder record;
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(0, db.ReadRecord(static_cast<int>(r) + 1, record));
        for (size_t f = 0; f < names.size(); ++f) {
            // Positions are compared as numbers, because trailing zeros may differ between the
            // texts. An empty one is compared as text: atof would turn it into 0 and hide a
            // wrongly filled field. Record fields count from 1, hence f + 1.
            if ((f == 1 || f == 2) && rows[r][f][0])
                EXPECT_DOUBLE_EQ(atof(rows[r][f].c_str()), atof(record[static_cast<int>(f) + 1])) << r << names[f];
            else
                EXPECT_EQ(rows[r][f], record[static_cast<int>(f) + 1]) << r << " " << names[f];
        }
    }
    db.Close();
    // Smith Market Road is not listed as doubtful for lacking a locality name, since its postcode
    // settles the place. The duplicate is quoted in the build's own form, divided by "|": locality
    // 2, two empty coordinates, name and kind.
    EXPECT_EQ("Locality found by geocode not by name. City Park & Gardens (East),Park,Waterloo,,,-33.9011,151.2001\n"
              "Locality found by geocode not by name. The Old Mill Bus Stop,Stop,,,2122,-33.7740,151.0800\n"
              "Locality not found. Lonely Hut,Hut,,,,-40.0,150.0\n"
              "Duplicate POI: 2|||SMITH MARKET ROAD|SHOP\n",
              TestScratch::ReadAll("tmp/PoiError.txt"));

    // The indexes.
    EXPECT_EQ(std::vector<int>{5}, TinRecords("Places_Poi.tin", "HYDE PARK CAFE BAR"));
    // Both copies of the shop are found under MARKET, while ROAD, the last word of their name, is
    // not indexed. PARK finds City Park and also Hyde-Park, since the hyphen divides words.
    EXPECT_EQ((std::vector<int>{3, 4}), TinRecords("Places_Poi_Words.tin", "MARKET"));
    EXPECT_EQ(std::vector<int>{}, TinRecords("Places_Poi_Words.tin", "ROAD"));
    EXPECT_EQ((std::vector<int>{2, 5}), TinRecords("Places_Poi_Words.tin", "PARK"));
    std::string field;
    uint64_t flags = 0;
    // The position -33.800123, 151.2001 is filed under its three-decimal key, so a search needs
    // the coordinates cut in the same way.
    EXPECT_EQ(std::vector<uint64_t>{1}, HinValues("Places_Poi.hin", "-33.800,151.200", &field, &flags));
    EXPECT_EQ("Latitude+Longitude", field);
    EXPECT_EQ(3u, flags);
    EXPECT_EQ(std::vector<uint64_t>{6}, HinValues("Places_Poi_Kind.hin", "STOP", &field));
    EXPECT_EQ("Kind", field);

    // The command-line job builds the same database; a bad line leaves it as it was.
    const std::string built = TestScratch::ReadAll("Places_Poi.qzdb");
    std::filesystem::remove("Places_Poi.qzdb");
    // Input comes from /dev/null so that an unexpected question meets the end of input instead of
    // waiting. WIFEXITED is tested first because WEXITSTATUS has a meaning only after a normal
    // exit.
    int status = system((std::string(CORVANE_AMBREC_PATH) + " --poi pois.ini </dev/null >out.txt 2>err.txt").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TestScratch::ReadAll("err.txt");
    EXPECT_EQ(built, TestScratch::ReadAll("Places_Poi.qzdb"));
    // So does the GIF menu's item, with the spec file chosen from the folder.
    std::filesystem::remove("Places_Poi.qzdb");
    // The here-document answers one question per line, starting with the menu choices 7 and 20.
    // Renumbering the menus or adding a question means changing this list.
    status = system((std::string(CORVANE_AMBREC_PATH) + " >out.txt 2>err.txt <<EOF\n7\n20\nn\npois.ini\ny\n0\n0\nEOF").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TestScratch::ReadAll("err.txt");
    EXPECT_EQ(built, TestScratch::ReadAll("Places_Poi.qzdb")) << TestScratch::ReadAll("err.txt");

    // A field index added from the console; choices outside the lists are refused.
    const std::string kindIndex = TestScratch::ReadAll("Places_Poi_Kind.hin");
    std::filesystem::remove("Places_Poi_Kind.hin");
    // There is one database to choose, so 2 is refused; in it only field 5, Kind, is offered, so 4
    // is refused as well. The last case picks the database by name instead of by number.
    for (const auto& [answers, expected] : std::vector<std::pair<std::string, int>>{
             {"2\n", ERR_POI_BAD_CHOICE}, {"1\n4\n", ERR_POI_BAD_CHOICE}, {"\n", ERR_POI_NO_ANSWER},
             {"Places\n5\n", 0}}) {
        // The list of databases goes to stderr and the list of fields to stdout, so the two are
        // captured separately.
        testing::internal::CaptureStdout();
        ConsoleAnswers console(answers);
        const std::string dialogue = Quietly([] { return IndexPoiFile(); }, code);
        const std::string listed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(expected, code) << answers;
        EXPECT_NE(std::string::npos, dialogue.find(" 1. Places\n")) << dialogue;
        if (expected == 0) {
            // The 6 is the length of SCHOOL, the longest kind in the database.
            EXPECT_EQ("  5.  Kind  (VarChar-6)\n", listed);
        }
    }
    // An index added later has to equal the one the build itself wrote, byte for byte.
    EXPECT_EQ(kindIndex, TestScratch::ReadAll("Places_Poi_Kind.hin"));
    const std::string index = TestScratch::ReadAll("Places_Poi_Words.tin");
    const std::string header = "Name,Kind,Locality,State,Postcode,Lat,Long\nA Place,X,SUNNYVALE,NSW,2000,,\n";
    // A stray quote inside a quoted field, and a stray delimiter, are refused as well.
    const char* bad[] = {"B \"Place,X,SUNNYVALE,NSW,2000,,", ",X,SUNNYVALE,NSW,2000,,",
                         "B Place,X,SUNNYVALE,NSW,2000,-91,151", "B Place,X,SUNNYVALE,NSW,2000,east,151",
                         "\"B \"Place\" Inn\",X,SUNNYVALE,NSW,2000,,", "B Place,X,,SUNNYVALE,NSW,2000,,"};
    for (const char* line : bad) {
        scratch.Write("pois.csv", header + line + "\n");
        const std::string out = Quietly([] { return CreatePoiFile("pois.ini"); }, code);
        EXPECT_EQ(ERR_POI_BAD_LINE, code) << line;
        EXPECT_NE(std::string::npos, out.find("pois.csv:3: ")) << line << out;
        EXPECT_NE(std::string::npos, out.find("1 lines of pois.csv refused")) << line << out;
        EXPECT_EQ(built, TestScratch::ReadAll("Places_Poi.qzdb"));
        EXPECT_EQ(index, TestScratch::ReadAll("Places_Poi_Words.tin"));
        // The error file holds this run's lines only.
        const std::string errors = TestScratch::ReadAll("tmp/PoiError.txt");
        EXPECT_EQ(0u, errors.find("Invalid")) << errors;
        EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
    }
    // Every bad line is refused and counted, not only the first.
    scratch.Write("pois.csv", header + bad[0] + "\nC Place,X,SUNNYVALE,NSW,2000,,\n" + bad[4] + "\n" + bad[5] + "\n");
    std::string out = Quietly([] { return CreatePoiFile("pois.ini"); }, code);
    EXPECT_EQ(ERR_POI_BAD_LINE, code);
    for (const char* at : {"pois.csv:3: ", "pois.csv:5: ", "pois.csv:6: ", "3 lines of pois.csv refused"})
        EXPECT_NE(std::string::npos, out.find(at)) << at << out;
    EXPECT_EQ(built, TestScratch::ReadAll("Places_Poi.qzdb"));

    // No POI placed: an empty database and indexes.
    scratch.Write("pois.csv", "Name,Kind,Locality,State,Postcode,Lat,Long\nX,Y,,,9999,,\n");
    Quietly([] { return CreatePoiFile("pois.ini"); }, code);
    ASSERT_EQ(0, code);
    ASSERT_EQ(0, db.Open("Places_Poi", OpenPafType_Disk));
    EXPECT_EQ(0u, db.RecordCount());
    EXPECT_EQ(std::vector<int>{}, TinRecords("Places_Poi_Words.tin", "MARKET"));
}

// A spec typed at the prompts is checked as one read from a file, and saved with its GIF ID.
TEST(PointsOfInterestTest, TypedSpec) {
    BuilderScratch scratch;
    WriteSet();
    scratch.Write("pois.csv", kPois);
    // The answers are read one line each in the order of the questions, and an empty line is an
    // answer too, so a question added or moved shifts all that follow. Only the GIF ID varies
    // between the two runs.
    auto answers = [](const char* gifId) {
        return std::string("y\npois.csv\ny\n,\n34\ny\nTyped\n\nName\n\n\nLat\nLong\nLocality\nState\nPostcode\n"
                           "Kind\n\n\ny\n0\nn\n") +
               gifId + "\nn\nn\ntyped.ini\ny\n";
    };
    int code = 0;
    {
        // The block ends this set of answers before the next one is put in place.
        ConsoleAnswers console(answers("64"));
        const std::string err = Quietly([] { return CreatePoiFile(""); }, code);
        // The out-of-range ID gives the same message as in a spec file, but the code is that of a
        // cancelled dialogue, and no database is built.
        EXPECT_EQ(ERR_POI_CANCELLED, code);
        EXPECT_NE(std::string::npos, err.find("GIF ID out of range: 64\n")) << err;
    }
    EXPECT_FALSE(std::filesystem::exists("Typed_Poi.qzdb"));
    {
        ConsoleAnswers console(answers("7"));
        const std::string err = Quietly([] { return CreatePoiFile(""); }, code);
        ASSERT_EQ(0, code) << err;
    }
    Db3File db;
    ASSERT_EQ(0, db.Open("Typed_Poi", OpenPafType_Disk));
    EXPECT_EQ(7u, db.DatabaseId());
    // Six records, as when the same POIs are built from a spec file.
    EXPECT_EQ(6u, db.RecordCount());
    PoiSpec saved;
    ASSERT_EQ(0, saved.Read("typed.ini"));
    EXPECT_EQ(7, saved.GifId);
    EXPECT_EQ(std::vector<bool>{true}, saved.IndexOtherFields);
    EXPECT_TRUE(std::filesystem::exists("Typed_Poi_Kind.hin"));
}

TEST(PointsOfInterestTest, NzmgPositionsStatesAndCountry) {
    BuilderScratch scratch;
    WriteSet();
    // NZMG (one pair of columns swapped); POIs tied to a state or to nothing.
    const double nzmg[][2] = {{6023150, 2510000}, {5900000, 2600000}, {6500000, 2500000}};
    // Tower has its northing and easting exchanged. In this grid a northing is larger than an
    // easting, so the order can be told from the values. Its empty state leaves it tied to the
    // country only.
    scratch.Write("nz.csv", "Name|North|East|State\n"
                            "Beacon|6023150|2510000|NSW\n"
                            "Tower|2600000|5900000|\n"
                            "Mast|6500000|2500000|VIC\n");
    scratch.Write("nz.ini", "[PointsOfInterestFile]\nPath=nz.csv\nDelimiter=|\nFieldNamesOnFirstLine=True\n"
                            "FieldNames=Name,North,East,State\nNameField=Name\nNzmgNField=North\nNzmgEField=East\n"
                            "StateField=State\nPoiIn=State or Country\nARF=\n");
    int code = 0;
    const std::string err = Quietly([] { return CreatePoiFile("nz.ini"); }, code);
    ASSERT_EQ(0, code) << err;
    Db3File db;
    char error[256] = "";
    ASSERT_EQ(0, db.Open("nz_Poi", OpenPafType_Disk, error, sizeof error)) << error;
    // LocalityRecno stays in the layout although no POI here has a locality. StateRecno comes
    // second, which puts latitude, longitude and name in fields 3, 4 and 5.
    EXPECT_EQ((std::vector<std::string>{"LocalityRecno", "StateRecno", "Latitude", "Longitude", "PoiName"}),
              db.FieldNames());
    EXPECT_EQ((std::vector<std::string>{"ByStateCount=2", "ByCountryCount=1"}), db.MetaData());
    // Country-only first, then the states in their order.
    ArfSet arf;
    ASSERT_EQ(0, arf.Open(""));
    const std::vector<std::pair<std::string, int>> order = {
        {"TOWER", 0}, {"BEACON", arf.GetStateNumber("NSW")}, {"MAST", arf.GetStateNumber("VIC")}};
    // The expected order rests on NSW having a lower state number than VIC, so this is checked
    // before the rows are.
    ASSERT_LT(order[1].second, order[2].second);
    // Row of nzmg for each database record: Tower, the second row, is sorted first because its
    // state number is 0.
    const int point[] = {1, 0, 2};
    std::string input;
    // cs2cs takes the easting first for this grid, so each pair is turned round. The pairs are in
    // their proper order here, also for Tower, which makes the result a check on the build's
    // handling of the exchange.
    for (const auto& p : nzmg) input += std::to_string(p[1]) + " " + std::to_string(p[0]) + "\n";
    scratch.Write("cs2cs_in.txt", input);
    FILE* pipe = popen("cs2cs -f %.9f EPSG:27200 EPSG:4167 < cs2cs_in.txt", "r");
    ASSERT_TRUE(pipe);
    double proj[3][2];
    // cs2cs prints a height as third value; %*f skips it without counting it, hence 2.
    for (auto& p : proj) ASSERT_EQ(2, fscanf(pipe, "%lf %lf %*f", &p[0], &p[1])) << "cs2cs of proj-bin is needed";
    pclose(pipe);
    ASSERT_EQ(3u, db.RecordCount());
    Db3RecordHolder record;
    for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(0, db.ReadRecord(r + 1, record));
        EXPECT_EQ(order[static_cast<size_t>(r)].first, record[5]);
        EXPECT_EQ(std::to_string(order[static_cast<size_t>(r)].second), record[2]);
        // Stored with 6 decimals; the built-in grid agrees with PROJ's within 1e-7 degrees.
        EXPECT_NEAR(proj[point[r]][0], atof(record[3]), 2e-6) << r;
        EXPECT_NEAR(proj[point[r]][1], atof(record[4]), 2e-6) << r;
    }
}

}  // namespace
