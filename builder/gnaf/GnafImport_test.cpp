// The G-NAF import: the PID index, the code translations, the generic spec it
// writes, a generated release built end to end and read back through
// libwendle with the Australian plug-in and by the ARF export, and a bad
// release refused with its lines named.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "builder/arfexport/ExportArf.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/testlib/BuilderPrograms.h"
#include "builder/gen/RawGnafGenerator.h"
#include "builder/gnaf/GnafImport.h"
#include "builder/gnaf/PidTable.h"
#include "common/strings/StringTemplates.h"

namespace {

// Runs the given code with gtest's capture of standard error switched on and returns what was
// written there. gtest allows one such capture at a time, so run must not itself call Quiet or
// ReadSpec, which goes through Quiet too.
std::string Quiet(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// The EXPECT inside the lambda does not stop the caller: when reading fails, the test is marked as
// failed and goes on with whatever the specification holds by then.
GnafSpec ReadSpec(const char* path = kGnafSpecFile) {
    GnafSpec spec;
    Quiet([&] { EXPECT_EQ(0, spec.Read(path)); });
    return spec;
}

// Each record of a table of every state directory, by field name.
using Record = std::map<std::string, std::string>;
// Collects the records in the order of the specification's SubDirectories, and within a state in
// file order. A directory whose table does not open fails the test through the EXPECT.
std::vector<Record> ReadTable(const GnafSpec& spec, const GnafTableSpec& table) {
    std::vector<Record> records;
    for (const std::string& state : spec.SubDirectories) {
        DataSourceReader reader(table, state + "/");
        EXPECT_EQ(0, reader.Open());
        // ReadRecord has to run before AtEnd is asked, as it is the read that meets the end of the
        // table. A code other than 0 ends the loop as well, without an expectation of its own, so
        // callers that need every record check the count afterwards.
        while (reader.ReadRecord() == 0 && !reader.AtEnd()) {
            Record r;
            for (int f = 0; f < table.FieldCount; ++f) r[table.FieldNames[static_cast<size_t>(f)]] = reader.GetField(f);
            records.push_back(r);
        }
    }
    return records;
}

}  // namespace

TEST(GnafPidTable, FindsLinesByTheirWholePidText) {
    BuilderScratch dir;
    std::string text = "PID|VALUE\n";
    // These include PIDs that are the beginning of another (GAACT100 and GAACT1000), PIDs that
    // differ in their last letter, one of digits alone and one repeated. Each value is the PID's
    // position in the list, so a lookup shows which line it found.
    const char* const pids[] = {"GAACT100", "GANSW100", "GAACT1000", "loc1a", "loc1b", "100", "loc1a"};
    for (size_t i = 0; i < std::size(pids); ++i) text += std::string(pids[i]) + "|" + std::to_string(i) + "\n";
    text += std::string(100000, 'x') + "\n";  // no PID field: refused
    text += "ACT7|" + std::string(100000, 'y') + "\n";
    text += " loc2 |9|extra\n";  // the PID trimmed; a field more than named
    text += "  |10\n";           // a blank PID: refused
    dir.Write("ACT/T.psv", text);
    // Unquoted tables find the PID field alone, quoted ones split the line;
    // a table may keep its lines split.
    struct Mode {
        char quote;
        bool keepSplit;
    } modes[] = {{0, false}, {0, true}, {'"', false}, {'"', true}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(testing::Message() << "quote " << static_cast<int>(m.quote) << " kept " << m.keepSplit);
        DataSourceSpec table;
        // The path is relative to the state directory: Open gets "ACT/" separately, and the
        // messages in "Errors.txt" name the two apart.
        snprintf(table.Path, sizeof table.Path, "T.psv");
        table.Delimiter = '|';
        table.QuoteChar = m.quote;
        table.FieldNamesOnFirstLine = true;
        table.FieldNames = {"PID", "VALUE"};
        table.FieldCount = 2;
        // Mode "w" empties the file for each mode; otherwise the messages of the mode before would
        // still be there and the exact comparison below would fail.
        FILE* errors = fopen("Errors.txt", "w");
        PidTable t;
        ASSERT_EQ(0, t.Open(table, 1, "ACT/", errors, m.keepSplit));
        // Closing writes out what the stream still buffers, so it has to come before "Errors.txt"
        // is read back.
        fclose(errors);
        EXPECT_EQ(11, t.Lines());
        EXPECT_EQ(2, t.BadLines());
        EXPECT_EQ("Line 9 of file T.psv in directory ACT/ badly formatted\n"
                  "Line 12 of file T.psv in directory ACT/ badly formatted\n",
                  TestScratch::ReadAll("Errors.txt"));
        // The repeated loc1a gives "3", not "6": the first line of a PID wins. GAACT10 and loc1
        // merely begin stored PIDs and must not be found. The PID is trimmed when the table is
        // indexed but not when it is looked up, so "loc2" is found and " loc2 " is not.
        struct Case {
            const char* pid;
            const char* value;  // null: not found
        } cases[] = {{"GAACT100", "0"}, {"GANSW100", "1"},     {"GAACT1000", "2"}, {"loc1a", "3"},
                     {"loc1b", "4"},    {"100", "5"},          {"loc2", "9"},      {"GAACT10", nullptr},
                     {"loc1", nullptr}, {" loc2 ", nullptr},   {"", nullptr}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pid);
            char* const* fields = t.Find(c.pid);
            if (!c.value) {
                EXPECT_EQ(nullptr, fields);
                continue;
            }
            ASSERT_NE(nullptr, fields);
            // The fields of a found line count from 1, so [1] is the PID and [2] is VALUE.
            // DataSourceReader::GetField, used in ReadTable, counts from 0.
            EXPECT_STREQ(c.value, fields[2]);
        }
        char* const* longLine = t.Find("ACT7");
        ASSERT_NE(nullptr, longLine);
        EXPECT_EQ(100000u, strlen(longLine[2]));
    }
}

TEST(GnafCodes, TranslationRenamesACodeAndKeepsAnExistingReplacement) {
    CodeMap codes = {{"ST", "STREET SHORT"}, {"STREET", "STREET OWN"}, {"AVENUE", "AVENUE"}};
    // Three cases: ST becomes STREET, which exists already, so the existing text stays and the ST
    // entry disappears; AVENUE becomes AV and takes its text along; RD is not among the codes, so
    // no ROAD is added.
    ApplyCodeTranslations({{"ST", "STREET"}, {"AVENUE", "AV"}, {"RD", "ROAD"}}, codes);
    EXPECT_EQ((CodeMap{{"AV", "AVENUE"}, {"STREET", "STREET OWN"}}), codes);
}

TEST(GnafAllInOneSpec, OptionalSectionsFollowTheSpec) {
    GnafSpec spec;
    // With a default specification the [Gnaf] section is left out even though the ArfId is asked
    // for: the flag alone does not bring the section in.
    std::string text = GnafAllInOneSpecText(spec, true);
    EXPECT_EQ(std::string::npos, text.find("[Gnaf]"));
    EXPECT_EQ(std::string::npos, text.find("[GroupInOneFile]"));
    EXPECT_EQ(std::string::npos, text.find("[BorderInOneFile]"));
    // The all-in-one fields are named by their positions 1 to 28, and the section then points to
    // them by number. The street name as field 4 is what the bad-release test below reads as f[3].
    EXPECT_NE(std::string::npos, text.find("FieldNames=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,"
                                           "25,26,27,28\n\nStateField=\t\t1\nPostcodeField=\t\t2\nLocalityNameField=\t3\n\n"
                                           "StreetNameField=\t4\n"));
    spec.PostcodeARF = "AU.PAF";
    spec.ArfId = 7;
    snprintf(spec.StreetLocalityGeocode.Path, sizeof spec.StreetLocalityGeocode.Path, "S.psv");
    // ArfId is 7 here but the flag is false. The search text has PostcodeARF directly after the
    // heading, so an ArfId line between them would make it fail.
    text = GnafAllInOneSpecText(spec, false);
    EXPECT_NE(std::string::npos, text.find("[Gnaf]\nPostcodeARF=AU.PAF\n\n"));
    EXPECT_NE(std::string::npos, text.find("[GroupInOneFile]\nPath=StreetGeocodeInOne.txt\n"));
    EXPECT_NE(std::string::npos, GnafAllInOneSpecText(spec, true).find("[Gnaf]\nArfId=7\nPostcodeARF=AU.PAF\n\n"));
}

// Three states imported and built by ambrec -d, then read back.
TEST(GnafImport, GeneratedReleaseReadsBackThroughTheAustralianPluginAndTheExport) {
    BuilderScratch dir;
    ASSERT_EQ(0, RunProgram(CORVANE_RAWGNAFGEN_PATH, "-n 20000 -s 9 --states ACT,NSW,VIC ."));
    ASSERT_EQ(0, RunProgram(CORVANE_AMBREC_PATH, "-d Gnaf.ini")) << TestScratch::ReadAll("err.txt");
    const GnafSpec spec = ReadSpec();

    long lines = 0;
    ForEachFileLine("GnafAllInOne.txt", [&](const std::string& line) {
        ++lines;
        // 28 fields on a line are parted by 27 bars.
        EXPECT_EQ(27, std::count(line.begin(), line.end(), '|')) << line;
    });
    EXPECT_EQ(20000, lines);
    EXPECT_EQ(GnafAllInOneSpecText(spec, true), TestScratch::ReadAll("GnafAllInOne.ini"));
    std::vector<std::string> kinds;
    ForEachFileLine("CodesInOne.txt", [&](const std::string& line) {
        std::string kind = line.substr(0, 3);
        // Notes a kind only when it differs from the one before, so the list holds one entry per
        // run of lines. A kind that came back further down the file would appear twice and fail
        // the comparison, which thus checks both grouping and order.
        if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    });
    EXPECT_EQ((std::vector<std::string>{"STA", "STT", "STS", "FUT", "FLT"}), kinds);

    // What each address should read back as.
    std::map<std::string, Record> localities, streets;
    for (const Record& r : ReadTable(spec, spec.Locality)) localities[r.at("LOCALITY_PID")] = r;
    for (const Record& r : ReadTable(spec, spec.Group)) streets[r.at("STREET_LOCALITY_PID")] = r;
    std::map<std::string, std::pair<double, double>> coordinates;
    for (const Record& r : ReadTable(spec, spec.Geocode))
        coordinates[r.at("ADDRESS_DETAIL_PID")] = {atof(r.at("LATITUDE").c_str()), atof(r.at("LONGITUDE").c_str())};
    const std::vector<Record> addresses = ReadTable(spec, spec.Point);
    ASSERT_EQ(20000u, addresses.size());
    // The generated tables hold the street types as released, while the built set holds them after
    // the specification's translation. A type without a translation stays as it is.
    auto translated = [&](const std::string& type) {
        auto found = spec.StreetTypeTranslation.find(type);
        return found == spec.StreetTypeTranslation.end() ? type : found->second;
    };

    // Points the library at an empty configuration file, replacing any value the environment
    // already has. It must be set before Load, and it stays set for the rest of the process.
    setenv("CORVANE_CONFIG_FILE", dir.Write("corvane.cfg", "").c_str(), 1);
    char error[256] = "";
    ASSERT_EQ(0, WendleLib().Load(error)) << error;
    int id = 0;
    ASSERT_EQ(0, WendleLib().pafOpenArfId(&id, 1, ("AU." + dir.Dir()).c_str()));
    char record[4096];
    std::set<std::string> expectedExport;
    for (const Record& a : addresses) {
        const std::string& pid = a.at("ADDRESS_DETAIL_PID");
        SCOPED_TRACE(pid);
        const Record& l = localities.at(a.at("LOCALITY_PID"));
        const Record& s = streets.at(a.at("STREET_LOCALITY_PID"));
        // The seven tabs leave the first seven fields of the request empty, which puts the PID in
        // field 8, the same place it has in the record that comes back (expected[7]).
        ASSERT_EQ(0, WendleLib().pafGetAddressId(id, ("\t\t\t\t\t\t\t" + pid).c_str(), record, sizeof record));
        std::vector<std::string> f = SplitNoTrim(std::string(record), '\t');
        // The loop below compares 19 fields, f[0] to f[18], so this check also keeps its indexing
        // within the vector.
        ASSERT_GE(f.size(), 20u) << record;
        const std::string house = a.at("NUMBER_FIRST"), lot = a.at("LOT_NUMBER");
        const std::string expected[] = {l.at("STATE_PID"), l.at("PRIMARY_POSTCODE"), l.at("LOCALITY_NAME"),
                                        s.at("STREET_NAME"), translated(s.at("STREET_TYPE_CODE")),
                                        s.at("STREET_SUFFIX_CODE"), "", pid, house, a.at("NUMBER_FIRST_SUFFIX"),
                                        a.at("NUMBER_LAST"), "", a.at("FLAT_TYPE_CODE"),
                                        a.at("FLAT_NUMBER") + a.at("FLAT_NUMBER_SUFFIX"), a.at("LEVEL_TYPE_CODE"),
                                        a.at("LEVEL_NUMBER"), a.at("BUILDING_NAME"), "", lot};
        for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(expected[i], f[i]) << "field " << i + 1;
        // Builds the line the export should write for this address. The order of the parts has to
        // match the field list given to ParseExportFieldList further down.
        expectedExport.insert(pid + "|" + house + "|" + lot + "|" + l.at("LOCALITY_NAME") + "|" + l.at("PRIMARY_POSTCODE") +
                              "|" + s.at("STREET_NAME"));
    }
    EXPECT_EQ(0, WendleLib().pafClosePafId(id));

    // The coordinates of every point.
    int width = 0;
    unsigned char nz = 0;
    // The format of the set in the working directory has to be known first, since ArfDatabases is
    // constructed with the width and the flag read here.
    GetArfCompressionFormat(width, nz, ".");
    ASSERT_EQ(0, gCodeRecs.Load("Code.cpr", error, sizeof error)) << error;
    ArfDatabases arf(width, nz != 0);
    ASSERT_EQ(0, arf.Open(ArfDatabases::Points));
    ASSERT_EQ(20000, arf.PointCount());
    // Points are numbered from 1, so the last one is PointCount itself.
    for (long p = 1; p <= arf.PointCount(); ++p) {
        PointRec point;
        ASSERT_EQ(0, arf.Point(p, point));
        auto c = coordinates.find(point.AddressId);
        ASSERT_NE(coordinates.end(), c) << point.AddressId;
        // A tolerance of a millionth of a degree is about 11 cm of latitude.
        EXPECT_NEAR(c->second.first, point.Latitude, 1e-6) << point.AddressId;
        EXPECT_NEAR(c->second.second, point.Longitude, 1e-6) << point.AddressId;
    }

    // The export's point lines, against the generated tables.
    ExportArfSpec out;
    out.SetDefaults();
    out.ARF = dir.Dir();
    out.LocalityFile = out.GroupFile = out.SynonymFile = out.BorderFile = out.AlternFile = "";
    // A line of field names would be read into the exported set as one more member and break the
    // comparison.
    out.FieldNamesOnFirstLine = false;
    ASSERT_TRUE(ParseExportFieldList(out.PointFields, kExportFieldCapacity,
                                     "AddressId,HouseNum1,LotNum,LocalityName,Postcode,StreetName"));
    Quiet([&] { EXPECT_EQ(0, ExportArf(out)); });
    std::set<std::string> exported;
    ForEachFileLine("ExportPoint.txt", [&](const std::string& line) { exported.insert(line); });
    // Comparing sets ignores the order in which the export writes its points. Each expected line
    // begins with the address PID, so different addresses cannot fall together.
    EXPECT_EQ(expectedExport, exported);
}

// A release with a state directory the spec file names but that is missing, then
// with bad lines, refused before any set is built.
TEST(GnafImport, BadReleaseFailsNamingItsLines) {
    BuilderScratch dir;
    RawGnafGenOptions options;
    options.Addresses = 600;
    options.Seed = 4;
    options.States = {"ACT", "NSW"};
    options.Bad = true;
    std::string error;
    ASSERT_EQ(0, GenerateRawGnaf(options, nullptr, &error)) << error;
    std::string err;
    int rc = 0;
    err = Quiet([&] { rc = FormatGnaf(false, kGnafSpecFile, ""); });
    EXPECT_EQ(ERR_GNAF_NO_STATE_DIRECTORY, rc);
    EXPECT_NE(std::string::npos, err.find("The following sub-directories don't exist in\n\tparent directory :\n\tVIC\n"))
        << err;
    EXPECT_FALSE(std::filesystem::exists("GnafAllInOne.txt"));

    std::string spec = TestScratch::ReadAll(kGnafSpecFile);
    // The 26 is the length of the text searched for. If the specification no longer held that
    // text, find would give npos and replace would throw.
    spec.replace(spec.find("SubDirectories=ACT,NSW,VIC"), 26, "SubDirectories=ACT,NSW");
    dir.Write(kGnafSpecFile, spec);
    std::string codes = TestScratch::ReadAll("ACT/Authority_Code_STREET_TYPE_AUT_psv.psv");
    // The appended line has an empty code. It is reported in the log, as checked below, and not
    // looked for in "Errors.txt".
    dir.Write("ACT/Authority_Code_STREET_TYPE_AUT_psv.psv", codes + "|EMPTY|EMPTY\n");
    err = Quiet([&] { rc = FormatGnaf(false, kGnafSpecFile, ""); });
    EXPECT_EQ(ERR_GNAF_BAD_LINES, rc);
    const std::string errors = TestScratch::ReadAll("Errors.txt");
    EXPECT_NE(std::string::npos, errors.find("Line 3 of file LOCALITY_psv.psv in directory ACT/ badly formatted\n"))
        << errors;
    EXPECT_NE(std::string::npos, errors.find("of file ADDRESS_DETAIL_psv.psv in directory ACT/ name an unknown street PID "
                                             "(the first: ACT9999999)"))
        << errors;
    const std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(std::string::npos, log.find("Invalid line in Authority_Code_STREET_TYPE_AUT_psv.psv: |EMPTY|EMPTY"));
    EXPECT_NE(std::string::npos, log.find("Duplicate address PID GAACT"));
    // The joins ran whole: the long line is there, the unknown street reads as a blank.
    long lines = 0, blankStreets = 0, longLines = 0;
    ForEachFileLine("GnafAllInOne.txt", [&](const std::string& line) {
        ++lines;
        std::vector<std::string> f = SplitNoTrim(line, '|');
        // This ASSERT leaves the lambda, not the test: a line with a wrong field count fails the
        // test, but the remaining lines are still read. It also guards f[3].
        ASSERT_EQ(28u, f.size());
        // An address whose street PID was not found has a single blank as its street name, not an
        // empty field.
        if (f[3] == " ") ++blankStreets;
        if (line.size() > 2000) ++longLines;
    });
    EXPECT_EQ(600, lines);  // one duplicate left out, the long line kept
    EXPECT_EQ(1, blankStreets);
    EXPECT_EQ(0, longLines);  // its long field is not one the all-in-one file takes
    EXPECT_FALSE(std::filesystem::exists("PAF.ver"));
}

// In a fresh release folder (no "tmp" yet) the import's lines reach the log; a
// state whose address table holds only its line of names is built without,
// with a warning on the screen and in the log.
TEST(GnafImport, FreshFolderLogsAndAStateWithoutAddressesIsWarnedOf) {
    BuilderScratch dir(false);
    RawGnafGenOptions options;
    options.Addresses = 600;
    options.Seed = 6;
    options.States = {"ACT", "NSW"};
    std::string error;
    ASSERT_EQ(0, GenerateRawGnaf(options, nullptr, &error)) << error;
    const std::string addresses = "NSW/" + std::string(ReadSpec().Point.Path);
    const std::string table = TestScratch::ReadAll(addresses);
    // Keeps the text up to and including the first line end, which leaves the line of names alone.
    dir.Write(addresses, table.substr(0, table.find('\n') + 1));
    ASSERT_FALSE(std::filesystem::exists("tmp"));

    ASSERT_EQ(0, RunProgram(CORVANE_AMBREC_PATH, "-d Gnaf.ini")) << TestScratch::ReadAll("err.txt");
    const std::string warning = "WARNING. No addresses in " + addresses + ": the set holds none of that state";
    const std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    for (const std::string& line : {std::string("Begin exporting GNAF into a single file"), warning,
                                    std::string("Format Generic files Batch - finished.")})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("err.txt").find(warning));
    EXPECT_EQ(std::string::npos, TestScratch::ReadAll("err.txt").find("FormatArf.log"));
}

// States imported side by side write every file and the log as an import of
// one state after another does: with bad lines, and when a state fails (the
// states before it written, none after it, no part file left).
TEST(GnafImport, StatesSideBySideWriteAsOneAfterAnother) {
    BuilderScratch dir;
    RawGnafGenOptions options;
    options.Addresses = 3000;
    options.Seed = 5;
    options.States = {"ACT", "NSW", "VIC", "QLD", "SA"};
    options.Bad = true;
    std::string error;
    ASSERT_EQ(0, GenerateRawGnaf(options, nullptr, &error)) << error;
    const GnafSpec spec = ReadSpec();
    std::vector<std::pair<std::string, std::string>> states;
    // The specification can name a state directory that the bad release does not have, so the list
    // takes the directories that exist, in the specification's order.
    for (const std::string& name : spec.SubDirectories)
        if (std::filesystem::is_directory(name)) states.emplace_back(name, name + "/");
    // Three workers then have more states than threads, and states[2], used further down, has at
    // least one state after it.
    ASSERT_GE(states.size(), 4u);

    // The checks below use positions in this list: 0 is "Errors.txt", 1 "GnafAllInOne.txt" and 6
    // the log.
    const char* const files[] = {"Errors.txt",          "GnafAllInOne.txt",       "LocalityAliasInOne.txt",
                                 "LocalityGeocodeInOne.txt", "StreetGeocodeInOne.txt", "BordersInOne.txt",
                                 "tmp/FormatArf.log"};
    // Log lines differ between two runs in their date and time. With multiline, ^ matches at the
    // start of each line, so the replacement strips the prefix from all of them.
    const std::regex timestamp("^[0-9]+/[0-9]+/[0-9]+ [0-9:]+ - ", std::regex::multiline);
    auto import = [&](int workers, int& rc, long long& badLines) {
        // The joins append to their files, so what an earlier run wrote has to go first.
        for (const char* f : files) std::filesystem::remove(f);
        badLines = 0;
        Quiet([&] { rc = ImportGnafStates(spec, states, "", workers, badLines); });
        std::vector<std::string> written;
        for (const char* f : files) written.push_back(std::regex_replace(TestScratch::ReadAll(f), timestamp, ""));
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(std::string::npos, entry.path().string().find(".part")) << entry.path();
        return written;
    };
    int rc1 = 0, rc3 = 0;
    long long bad1 = 0, bad3 = 0;
    std::vector<std::string> one = import(1, rc1, bad1);
    std::vector<std::string> three = import(3, rc3, bad3);
    EXPECT_EQ(0, rc1);
    EXPECT_EQ(0, rc3);
    // Without refused lines the comparison of the two counts would hold trivially.
    EXPECT_GT(bad1, 0);
    EXPECT_EQ(bad1, bad3);
    EXPECT_NE(std::string::npos, one[0].find("badly formatted"));
    EXPECT_NE(std::string::npos, one[6].find("Duplicate address PID"));
    EXPECT_EQ(one, three);

    // The third state cannot be imported: its geocode table is missing.
    std::filesystem::remove(states[2].second + spec.Geocode.Path);
    one = import(1, rc1, bad1);
    three = import(3, rc3, bad3);
    EXPECT_NE(0, rc1);
    EXPECT_EQ(rc1, rc3);
    EXPECT_EQ(one, three);
    // Address PIDs begin with GA and the state's name, as in GAACT, so these two searches tell
    // whether a state's addresses were written: those of the second state are there, those of the
    // failed third are not.
    EXPECT_NE(std::string::npos, one[1].find("|GA" + states[1].first));
    EXPECT_EQ(std::string::npos, one[1].find("|GA" + states[2].first));
}
