// The export specification (its file, field lists, dated names) and the
// export of a small hand-made set: rendering of numbers, postcodes and quoted
// text, locality types, and geocode-file columns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "builder/arfexport/ExportArf.h"
#include "builder/columndb/StreetIntersections.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/generic/GenericSteps.h"
#include "datafiles/geocode/testlib/GifTestWriter.h"

namespace {

// Covers three levels: a specification written to a file and read back, the parsing of field lists
// and dated names from tables of cases, and whole exports of sets built on the spot. The whole
// exports write small delimited texts into a scratch directory, run the builder's own formatting
// step on them and compare the exported lines. Messages go to standard error, so such calls run
// inside Quiet, which hands back their text, and Lines fetches an output file for comparison.
std::string Quiet(const std::function<void()>& run) {
    // googletest allows one capture of standard error at a time, so run must not call Quiet again.
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    ForEachFileLine(path, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

}  // namespace

TEST(ExportArfSpec, WrittenSpecReadsBackEqual) {
    // Must outlive the steps below, which write and open files by bare name.
    BuilderScratch dir;
    ExportArfSpec spec;
    spec.SetDefaults();
    spec.ARF = "AU.Test";
    spec.PostcodeARF = "AU.Postcodes";
    spec.GIFs = {"Mesh", "Roads"};
    spec.GroupFile = "";
    spec.Delimiter = '\t';
    spec.QuoteChar = '"';
    spec.Reverse = true;
    spec.DateInFileName = DateFormatIndex("yyyymmdd");
    spec.NumberOfLocalities = 10;
    spec.State = "VIC";
    spec.Locality = "CARLTON";
    spec.Postcode = 53;
    spec.StreetTypeTranslation = {{"ST", "STREET"}};
    spec.LevelTypeTranslation = {{"L", "LEVEL"}};
    // Names and numbers may be mixed: this stores 10, 36, 42 and the ending 0.
    ASSERT_TRUE(ParseExportFieldList(spec.PointFields, kExportFieldCapacity, "AddressId,36,LocalityType"));
    ASSERT_EQ(0, WriteExportSpec("Spec.ini", spec));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("Spec.ini").find("Delimiter=9\nQuoteChar=34\n"));
    // 53 is padded to four digits in the file and must come back as the number 53.
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("Spec.ini").find("Postcode=0053\n"));
    ExportArfSpec back;
    // back has had no SetDefaults, so what the defaults put into spec must reach it through
    // ReadExportSpec.
    ASSERT_EQ(0, ReadExportSpec("Spec.ini", back));
    EXPECT_TRUE(back == spec);
}

TEST(ExportArfSpec, FieldListsTakeNamesAndNumbersAndRefuseTheRest) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> fields;
        const char* message;
    } cases[] = {
        {"2,postcode,LOCALITYNAME", true, {2, 3, 4}, ""},
        {"43", false, {}, "\nUnknown field: '43'\n"},
        {"State,,Postcode", false, {2}, "\nUnknown field: ''\n"},
        {"", false, {}, "\nMissing field: \n"},
        {" 42 , AlternRecno", true, {42, 41}, ""},
    };
    // Parsing stops at the first bad item: "State,,Postcode" keeps 2 and does not get as far as
    // Postcode. Spaces around an item and the case of a name do not matter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int list[kExportFieldCapacity];
        bool ok = false;
        EXPECT_EQ(c.message, Quiet([&] { ok = ParseExportFieldList(list, kExportFieldCapacity, c.text); }));
        EXPECT_EQ(c.ok, ok);
        std::vector<int> got;
        // Relies on the ending 0, which must be there even after a refusal.
        for (int i = 0; list[i]; ++i) got.push_back(list[i]);
        EXPECT_EQ(c.fields, got);
    }
    std::string many;
    // 35 valid numbers, 1 to 35, for 29 places: the surplus is dropped and the result is still
    // true.
    for (int i = 0; i < 35; ++i) many += (i ? "," : "") + std::to_string(i % 42 + 1);
    int list[kExportFieldCapacity];
    EXPECT_TRUE(ParseExportFieldList(list, kExportFieldCapacity, many.c_str()));
    // Without a 0 the search would give 30, so 29 shows both the cut and the ending 0.
    EXPECT_EQ(29, static_cast<int>(std::find(list, list + kExportFieldCapacity, 0) - list));

    BuilderScratch dir;
    // An empty list in the file counts as bad and is refused like an empty text, here with code
    // -92.
    dir.Write("Bad.ini", "[ExportArf]\nDelimiter=|\nLocalityFields=\n");
    ExportArfSpec spec;
    int rc = 0;
    EXPECT_EQ("\nMissing field: \n", Quiet([&] { rc = ReadExportSpec("Bad.ini", spec); }));
    EXPECT_EQ(ERR_EXPORT_FIELD_LIST, rc);
    // A lone 0 is taken as the character '0', code 48, whereas the 9 written by the first test
    // came back as a tab.
    dir.Write("Chars.ini", "[ExportArf]\nDelimiter=0\nQuoteChar=|\n");
    Quiet([&] { EXPECT_EQ(0, ReadExportSpec("Chars.ini", spec)); });
    EXPECT_EQ('0', spec.Delimiter);
    EXPECT_EQ('|', spec.QuoteChar);
}

TEST(ExportArfSpec, DatedNamesPutTheDateBeforeTheExtensionOfTheFileName) {
    std::tm date{};
    // std::tm counts years from 1900 and months from 0, so this is 5 March 2021.
    date.tm_year = 2021 - 1900;
    date.tm_mon = 2;
    date.tm_mday = 5;
    // A dot in a directory name starts no extension, so "data.v2/Export" gets its date at the end.
    // An empty format has index 0 and leaves the name as it is.
    struct Case {
        const char* name;
        const char* format;
        const char* dated;
    } cases[] = {{"ExportPoint.txt", "yyyymmdd", "ExportPoint_20210305.txt"},
                 {"./out/ExportPoint", "yyyymmdd", "./out/ExportPoint_20210305"},
                 {"Export", "ddmm", "Export_0503"},
                 {"data.v2/Export", "mmyy", "data.v2/Export_0321"},
                 {"a.b.c", "ddmmyy", "a.b_050321.c"},
                 {"Export.txt", "", "Export.txt"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.dated, MakeDatedFileName(c.name, DateFormatIndex(c.format), &date)) << c.name;
}

// A set of four localities: one with streets, one with only a PO Box group,
// one without groups or postcode; its points export with a geocode file.
TEST(ExportArf, RendersValuesTypesAndGeocodeColumns) {
    BuilderScratch dir;
    dir.Write("G.ini",
              "[DefaultFile]\nDelimiter=124\nFieldNamesOnFirstLine=True\n[AllInOneFile]\nPath=Points.txt\nIdField=Id\n"
              "PostcodeField=Postcode\nLocalityNameField=Locality\nStateField=State\nStreetNameField=Street\n"
              "StreetTypeField=Type\nPostalTypeField=PostalType\nHouseNum1Field=House1\nLotNumField=Lot\n"
              "PostalNumField=Box\nPrimaryPointField=Primary\n");
    // Each record brings its own case: a name with an apostrophe, a lot number without a house
    // number, a PO Box beside streets, a locality with neither street nor postcode, and one with
    // only a PO Box.
    dir.Write("Points.txt",
              "Id|Postcode|Locality|State|Street|Type|PostalType|House1|Lot|Box|Primary\n"
              "1|3053|CARLTON|VIC|O'CONNELL|ST||5|||P\n"
              "2|3053|CARLTON|VIC|HIGH|ST|||12||P\n"
              "3|3053|CARLTON|VIC|||PO BOX|||7|P\n"
              "4||NOWHERE|VIC|||||||P\n"
              "5|3999|BOXVILLE|VIC|||PO BOX|||9|P\n");
    std::string err = Quiet([] { EXPECT_EQ(0, FormatGenericBatch("G.ini")); });
    ASSERT_TRUE(std::filesystem::exists("PAF.ver")) << err;
    GifTestSpec gif;
    GifTestField mesh;
    mesh.name = "Mesh";
    gif.Field(mesh);
    // One record for each of the four exported points; NOWHERE has no point.
    for (const char* value : {"11", "22", "33", "44"}) gif.Record({value});
    WriteGifTestFile("Geo", gif);

    ExportArfSpec spec;
    spec.SetDefaults();
    spec.ARF = dir.Dir();
    // An empty name switches that output off.
    spec.GroupFile = spec.SynonymFile = spec.BorderFile = spec.AlternFile = "";
    spec.QuoteChar = '\'';
    spec.GIFs = {"Geo"};
    ASSERT_TRUE(ParseExportFieldList(spec.LocalityFields, kExportFieldCapacity, "LocalityName,Postcode,LocalityType"));
    ASSERT_TRUE(ParseExportFieldList(spec.PointFields, kExportFieldCapacity, "StreetName,HouseNum1,LotNum,PostalNum"));
    err = Quiet([&] { EXPECT_EQ(0, ExportArf(spec)); });
    // The missing locality counterpart of Geo is reported but does not fail the export, which
    // returned 0 above.
    EXPECT_NE(std::string::npos, err.find("in opening Locality GIF")) << err;

    // CARLTON has streets as well as a PO Box and is typed S, BOXVILLE has only the box and is P,
    // NOWHERE has neither and gets a blank. The missing postcode becomes 0000.
    EXPECT_EQ((std::vector<std::string>{"'LocalityName'|'Postcode'|'LocalityType'", "'BOXVILLE'|'3999'|'P'",
                                        "'CARLTON'|'3053'|'S'", "'NOWHERE'|'0000'|' '"}),
              Lines("ExportLocality.txt"));
    std::vector<std::string> points = Lines("ExportPoint.txt");
    // ASSERT, since points[0] and the range after it need these lines to exist.
    ASSERT_EQ(5u, points.size());
    EXPECT_EQ("'StreetName'|'HouseNum1'|'LotNum'|'PostalNum'|'Mesh'", points[0]);
    std::vector<std::string> values(points.begin() + 1, points.end());
    // Sorting frees the comparison from row order; the last value of each row still ties it to its
    // point.
    std::sort(values.begin(), values.end());
    // Points are numbered by locality, then street (PO Boxes first): so are the geocode values.
    EXPECT_EQ((std::vector<std::string>{"'HIGH'||'12'||33", "'O''CONNELL'|5|||44", "|||7|22", "|||9|11"}), values);
}

// The street intersections of a set, listed one a line with their streets,
// locality and coordinates; a set without them says so.
TEST(ExportArf, StreetIntersectionsListTheirStreetsAndLocality) {
    BuilderScratch dir;
    dir.Write("G.ini",
              "[DefaultFile]\nDelimiter=124\nFieldNamesOnFirstLine=True\n[AllInOneFile]\nPath=Points.txt\nIdField=Id\n"
              "PostcodeField=Postcode\nLocalityNameField=Locality\nStateField=State\nStreetNameField=Street\n"
              "StreetTypeField=Type\nHouseNum1Field=House1\nPrimaryPointField=Primary\n");
    dir.Write("Points.txt",
              "Id|Postcode|Locality|State|Street|Type|House1|Primary\n"
              "1|3053|CARLTON|VIC|HIGH|ST|5|P\n"
              "2|3053|CARLTON|VIC|LYGON|ST|12|P\n");
    std::string err = Quiet([] { EXPECT_EQ(0, FormatGenericBatch("G.ini")); });
    ASSERT_TRUE(std::filesystem::exists("PAF.ver")) << err;
    int rc = 0;
    // The set exists but its intersections do not yet, so this call must fail with a message.
    err = Quiet([&] { rc = ExportStreetIntersections(); });
    EXPECT_NE(0, rc);
    EXPECT_NE(std::string::npos, err.find("No Street Intersection file (StreetIntersections)")) << err;

    dir.Write("roads.ini",
              "[RoadIntersectionFile]\nPath=roads.csv\nDelimiter=,\nFieldNamesOnFirstLine=True\n"
              "FieldNames=Road1,Road2,Suburb,City,Postcode,Lat,Long\nRoadName1Field=Road1\nRoadName2Field=Road2\n"
              "SuburbField=Suburb\nCityField=City\nPostcodeField=Postcode\nLatitudeField=Lat\nLongitudeField=Long\nARF=\n");
    dir.Write("roads.csv", "Road1,Road2,Suburb,City,Postcode,Lat,Long\nLYGON ST,HIGH ST,CARLTON,VIC,3053,-37.8,144.96\n");
    err = Quiet([&] { EXPECT_EQ(0, CreateStreetIntersections("roads.ini")); });
    // Rows go to standard output and messages to standard error; the two captures keep them apart.
    testing::internal::CaptureStdout();
    err = Quiet([&] { rc = ExportStreetIntersections(); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, rc) << err;
    EXPECT_EQ("LYGON,ST,,HIGH,ST,,CARLTON,VIC,3053,-37.8,144.96\n", out);
}
