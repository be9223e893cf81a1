// Whole generic builds of generated releases, opened by name through
// libwendle with the real plug-ins (libfenwa for New Zealand, libnorrow for
// Australia): every point, street and locality reads back as generated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/testlib/BuilderPrograms.h"
#include "builder/gen/RawNzGenerator.h"
#include "builder/generic/GenericSteps.h"
#include "builder/paf/ArfIndexes.h"
#include "common/strings/StringTemplates.h"

namespace {

// Field numbers (from 0) of the 42-field record.
enum Field {
    // Unnumbered entries count up from State = 0, so Dpid is 7 and PostalNumber is 19.
    // PrimaryPointFlag and GroupDID jump ahead over fields without a name here. An entry added in
    // the middle would shift the ones after it and make the checks compare the wrong columns.
    State, Postcode, LocalityName, StreetName, StreetType, StreetSuffix, PostalType, Dpid, StreetNumber1,
    StreetNumberSuffix1, StreetNumber2, StreetNumberSuffix2, FlatType, FlatNumber, Level, LevelNumber,
    BuildingName1, BuildingName2, LotNumber, PostalNumber, PrimaryPointFlag = 22, GroupDID = 32, FieldCount = 42
};

// The set files of the current directory with their bytes.
std::map<std::string, std::string> SetFiles() {
    // The listing does not go into subfolders, so tmp and Grammars are not compared. Names with
    // .txt or .ini in them are skipped because the inputs, the specs and err.txt change between
    // runs while the built set has to stay equal byte for byte.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.find(".txt") == std::string::npos && name.find(".ini") == std::string::npos)
            files[name] = TestScratch::ReadAll(name);
    }
    return files;
}

// The all-in-one records as the builder reads them (upper case, trimmed).
std::vector<std::map<std::string, std::string>> ReadPoints(bool australian) {
    GnafSpec spec;
    testing::internal::CaptureStderr();
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. A failed
    // read therefore marks the test as failed but still returns the records collected so far.
    EXPECT_EQ(0, spec.Read(RawNzSpecName(australian).c_str()));
    testing::internal::GetCapturedStderr();
    std::vector<std::map<std::string, std::string>> records;
    DataSourceReader reader(spec.AllInOne);
    reader.Normalise(true);
    EXPECT_EQ(0, reader.Open());
    while (reader.ReadRecord() == 0 && !reader.AtEnd()) {
        // Keyed by the column names of the spec, so a column the spec does not name is absent from
        // the map: at() throws for it, and operator[] inserts an empty value.
        std::map<std::string, std::string> r;
        for (int f = 0; f < spec.AllInOne.FieldCount; ++f)
            r[spec.AllInOne.FieldNames[static_cast<size_t>(f)]] = reader.GetField(f);
        records.push_back(r);
    }
    return records;
}

// The input spells these words out and the built set returns the short form, so expected values
// pass through the tables first. A word without an entry is expected back unchanged; a newly
// generated type that the builder abbreviates needs a row here.
const std::map<std::string, std::string> kTypes = {
    {"ROAD", "RD"}, {"STREET", "ST"}, {"AVENUE", "AVE"}, {"DRIVE", "DR"}, {"CRESCENT", "CRES"}, {"PLACE", "PL"},
    {"TERRACE", "TCE"}, {"GROVE", "GR"}, {"CLOSE", "CL"}, {"PARADE", "PDE"}, {"HIGHWAY", "HWY"}};
const std::map<std::string, std::string> kSuffixes = {{"NORTH", "N"}, {"SOUTH", "S"}, {"EAST", "E"},
                                                      {"WEST", "W"},  {"UPPER", "UPR"}, {"LOWER", "LWR"}};
const std::map<std::string, std::string> kUnits = {{"APARTMENT", "APT"}};
const std::map<std::string, std::string> kLevels = {{"LEVEL", "L"}, {"FLOOR", "FL"}};

std::string Translated(const std::map<std::string, std::string>& table, const std::string& value) {
    // STREET gives ST through kTypes, while a value not in the table, the empty one included,
    // comes back as it is.
    auto found = table.find(value);
    return found == table.end() ? value : found->second;
}

// One line of an address as a user writes it: flat, house number, street,
// locality, town (state) and postcode.
std::string AddressLine(const std::map<std::string, std::string>& r) {
    // Types stay in the long form of the input. Flat APARTMENT 3, numbers 12 and 14 with suffix A,
    // street HIGH STREET give "APARTMENT 3, 12A-14 HIGH STREET, " followed by suburb, town and
    // postcode. Level, building, lobby and rural delivery are not written, so callers must leave
    // such points out.
    std::string line;
    if (!r.at("FlatNum").empty()) line += r.at("FlatType") + " " + r.at("FlatNum") + ", ";
    line += r.at("HouseNum1") + r.at("HouseSuffix1");
    if (!r.at("HouseNum2").empty()) line += "-" + r.at("HouseNum2");
    line += " " + r.at("StreetName") + " " + r.at("StreetType");
    if (!r.at("StreetSuffix").empty()) line += " " + r.at("StreetSuffix");
    return line + ", " + r.at("Suburb") + ", " + r.at("Town") + " " + r.at("Postcode");
}

// Fifty street addresses spread over the input, each written as one line,
// are found by the free-text search with their own point first.
void FindSample(int id, bool australian) {
    std::vector<std::map<std::string, std::string>> sample;
    for (auto& r : ReadPoints(australian)) {
        // Keeps points that AddressLine can write in full. operator[] is used because a release
        // may lack some of these columns; a missing one then reads as empty and does not exclude
        // the point.
        if (r["Primary"] == "D" || r["Suburb"].empty() || r["Postcode"].empty() || !r["Lobby"].empty() ||
            !r["RdNumber"].empty() || !r["LevelNum"].empty() || !r["Building"].empty())
            continue;
        sample.push_back(r);
    }
    // Guards the step below: with fewer than 50 records it would be 0 and the same point would be
    // searched fifty times. With 5000 records the step is 100 and the last index is 49 * 100 =
    // 4900, still inside the sample.
    ASSERT_GT(sample.size(), 1000u);
    const size_t step = sample.size() / 50;
    for (size_t i = 0; i < 50; ++i) {
        const auto& r = sample[i * step];
        const std::string line = AddressLine(r);
        SCOPED_TRACE(line);
        ASSERT_EQ(0, WendleLib().pafBeginAddressSearch(id, line.c_str()));
        char out[4096] = "";
        // Just the first result is fetched, so a point that is found but ranked lower fails the
        // test.
        ASSERT_EQ(0, WendleLib().pafGetNextAddressSearch(id, out, sizeof out));
        std::vector<std::string> f = SplitNoTrim(std::string(out), '\t');
        // Checked before f[Dpid] is read, as indexing past the end of the vector is undefined.
        ASSERT_GT(f.size(), static_cast<size_t>(Dpid)) << out;
        EXPECT_EQ(r.at("Id"), f[Dpid]) << out;
    }
}

// Builds the release in the scratch folder and checks every point through libwendle.
void BuildAndReadBack(bool australian) {
    BuilderScratch dir;
    std::string options = std::string("-n 10000 -s 3") + (australian ? " --au" : "");
    // The fixed count and seed arguments are the same for both countries; the --au switch and the
    // spec name are what differ.
    ASSERT_EQ(0, RunProgram(CORVANE_RAWNZGEN_PATH, options + " ."));
    ASSERT_EQ(0, RunProgram(CORVANE_AMBREC_PATH, "-a " + RawNzSpecName(australian))) << TestScratch::ReadAll("err.txt");
    std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(std::string::npos, log.find("Format Generic files Batch - beginning."));
    EXPECT_NE(std::string::npos, log.find("Format Generic files Batch - finished."));
    std::string version = TestScratch::ReadAll("PAF.ver");
    EXPECT_EQ(0u, version.find(australian ? "AU Sample Version File" : "NZ Sample Version File"));
    int format = 0;
    size_t at = version.find("ArfFormat=");
    // "ArfFormat=" is 10 characters long, so atoi starts at the value. Without the entry format
    // stays 0, which the New Zealand check below rejects, since it wants the bit of value 4 set;
    // the Australian one wants it clear.
    if (at != std::string::npos) format = atoi(version.c_str() + at + 10);
    EXPECT_EQ(australian ? 0 : 4, format & 4);

    // The index of the numeric identifiers, by which points are looked up.
    char error[256] = "";
    // The build ran as a program of its own, so the code tables it wrote have to be loaded into
    // this process as well.
    ASSERT_EQ(0, gCodeRecs.Load("Code.cpr", error, sizeof error)) << error;
    testing::internal::CaptureStderr();
    const int indexed = CreateGnafIdIndex();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, indexed);

    // Address lines are read by the address grammars of the project.
    setenv("CORVANE_CONFIG_FILE",
           dir.Write("corvane.cfg", "StanRt/GrammarPath=" + std::string(CORVANE_SOURCE_DIR) +
                                        "/grammars/anz\nStanRt/LogFile=" + dir.Path("marrel.log") + "\n")
               .c_str(),
           1);
    // The setenv call above overwrites an existing value (its last argument is 1), so a second
    // build in the same process gets its own scratch configuration and not the path left by the
    // first. It stands before the load so that the library starts with the variable in place.
    ASSERT_EQ(0, WendleLib().Load(error)) << error;
    int id = 0;
    // The name to open is a country prefix, a dot and the folder of the set. The id filled in here
    // is used by the later calls, including those in FindSample.
    ASSERT_EQ(0, WendleLib().pafOpenArfId(&id, 1, ((australian ? "AU." : "NZ.") + dir.Dir()).c_str()));
    char record[4096];
    int checked = 0;
    std::set<std::string> localities, streets;
    for (const auto& r : ReadPoints(australian)) {
        // Points marked D are neither looked up nor counted, which is why the total checked may
        // stay below the 10000 asked for.
        if (r.at("Primary") == "D") continue;
        SCOPED_TRACE(r.at("Id"));
        ASSERT_EQ(0, WendleLib().pafDpidToAddressId(id, atol(r.at("Id").c_str()), record, sizeof record));
        std::vector<std::string> f = SplitNoTrim(std::string(record), '\t');
        // Fatal, because the comparisons below index the vector up to PostalNumber without a check
        // of their own.
        ASSERT_EQ(static_cast<size_t>(FieldCount), f.size()) << record;
        EXPECT_EQ(r.at("Id"), f[Dpid]);
        EXPECT_EQ(r.at("HouseNum1"), f[StreetNumber1]);
        EXPECT_EQ(r.at("HouseSuffix1"), f[StreetNumberSuffix1]);
        EXPECT_EQ(r.at("HouseNum2"), f[StreetNumber2]);
        // Flat and level types are abbreviated by the build: APARTMENT is expected as APT, and
        // LEVEL as L.
        EXPECT_EQ(Translated(kUnits, r.at("FlatType")), f[FlatType]);
        EXPECT_EQ(r.at("FlatNum"), f[FlatNumber]);
        EXPECT_EQ(Translated(kLevels, r.at("LevelType")), f[Level]);
        EXPECT_EQ(r.at("LevelNum"), f[LevelNumber]);
        EXPECT_EQ(r.at("PostalNum"), f[PostalNumber]);
        EXPECT_EQ(r.at("PostalType"), f[PostalType]);
        EXPECT_EQ(r.at("StreetName"), f[StreetName]);
        EXPECT_EQ(Translated(kTypes, r.at("StreetType")), f[StreetType]);
        EXPECT_EQ(Translated(kSuffixes, r.at("StreetSuffix")), f[StreetSuffix]);
        // A lobby or rural-delivery point shows its lobby or RD in the locality
        // field; its locality is listed under the lobby without the post-outlet word.
        auto value = [&r](const char* name) {
            // find rather than at(), since Lobby and RdNumber need not be columns of both
            // releases; a missing column counts as empty.
            auto found = r.find(name);
            return found == r.end() ? std::string() : found->second;
        };
        // Two names are kept because the record and the postcode listing can differ: shown is
        // compared with the record here, listedName with the listing further down. They differ for
        // lobby points alone.
        std::string shown = r.at("Suburb"), listedName = r.at("Suburb");
        const bool delivery = !value("Lobby").empty() || !value("RdNumber").empty();
        // A lobby takes precedence over a rural-delivery number. Without a lobby, RdNumber 4 is
        // expected as "RD 4" in both places.
        if (!value("Lobby").empty()) {
            shown = value("Lobby");
            listedName = StripPostCentre(shown);
        } else if (!value("RdNumber").empty()) {
            shown = listedName = "RD " + value("RdNumber");
        }
        // A point with no suburb, lobby or delivery number has no expected locality, so its
        // locality and town are not compared.
        if (!shown.empty()) {
            EXPECT_EQ(shown, f[LocalityName]);
            EXPECT_EQ(r.at("Town"), f[State]);
        }
        if (!r.at("Postcode").empty()) {
            EXPECT_EQ(r.at("Postcode"), f[Postcode]);
        }
        // For lobby and rural-delivery points the building field is left unchecked.
        if (!delivery) {
            EXPECT_EQ(r.at("Building"), f[BuildingName1]);
        }
        // State and postcode come from the record and the name from the input. The key is thus in
        // the form the listing gives, such as "TOWN/1234/SUBURB", and the two sets can be compared
        // directly.
        localities.insert(f[State] + "/" + f[Postcode] + "/" + listedName);
        streets.insert(f[LocalityName] + "/" + f[StreetName] + "/" + f[StreetType]);
        ++checked;
    }
    // Lower bounds that keep the loop from passing on a handful of records, for example when
    // reading the input stopped early.
    EXPECT_GT(checked, 9000);
    EXPECT_GT(localities.size(), 15u);
    EXPECT_GT(streets.size(), 100u);

    // Every postcode lists its localities.
    std::set<std::string> listed;
    for (const std::string& l : localities) {
        std::string postcode = SplitNoTrim(l, '/')[1];
        // The query follows the field order of a record: an empty state, a tab, then the postcode.
        // Localities that share a postcode repeat the query, and the set absorbs the duplicates.
        int rc = WendleLib().pafGetAddressId(id, ("\t" + postcode).c_str(), record, sizeof record);
        // A record that begins with a tab has an empty state and ends the list. The limit of 200
        // keeps a listing that never ends from hanging the test, and the check after the loop
        // tells a normal end from an error.
        for (int n = 0; rc == 0 && record[0] != '\t' && n < 200; ++n) {
            std::vector<std::string> f = SplitNoTrim(std::string(record), '\t');
            listed.insert(f[State] + "/" + f[Postcode] + "/" + f[LocalityName]);
            rc = WendleLib().pafGetNextAddressId(id, record, sizeof record);
        }
        ASSERT_EQ(0, rc);
    }
    // One direction only: each locality met in the points must be listed, while further names in
    // the listing are accepted.
    for (const std::string& l : localities) {
        EXPECT_TRUE(listed.count(l)) << l;
    }
    FindSample(id, australian);
    EXPECT_EQ(0, WendleLib().pafClosePafId(id));
}

}  // namespace

TEST(GenericBuild, NewZealandReleaseReadsBackThroughTheNewZealandPlugin) { BuildAndReadBack(false); }

TEST(GenericBuild, AustralianReleaseReadsBackThroughTheAustralianPlugin) { BuildAndReadBack(true); }

TEST(GenericBuild, ABadReleaseFailsAndLeavesTheSetBuiltBefore) {
    BuilderScratch dir;
    ASSERT_EQ(0, RunProgram(CORVANE_RAWNZGEN_PATH, "-n 3000 -s 2 ."));
    ASSERT_EQ(0, RunProgram(CORVANE_AMBREC_PATH, "-a Nz.ini")) << TestScratch::ReadAll("err.txt");
    std::map<std::string, std::string> before = SetFiles();
    // Makes sure there is a real set to protect; two nearly empty maps would compare equal and
    // prove nothing.
    ASSERT_GE(before.size(), 20u);
    // The new input replaces the old one in the same folder. SetFiles skips .txt files, so this
    // alone does not upset the final comparison.
    ASSERT_EQ(0, RunProgram(CORVANE_RAWNZGEN_PATH, "-n 3000 -s 5 --bad ."));
    EXPECT_NE(0, RunProgram(CORVANE_AMBREC_PATH, "-a Nz.ini"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("err.txt").find("Line 1001 of file"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find(". Format Generic files failed."));
    EXPECT_EQ(before, SetFiles());
}

// A spec whose tables have absolute paths builds with every table it names; a
// named table that cannot be read fails the build, and so does a line with a
// field more than the spec names.
TEST(GenericBuild, AbsolutePathsAndTablesOrLinesThatCannotBeRead) {
    BuilderScratch dir;
    ASSERT_EQ(0, RunProgram(CORVANE_RAWNZGEN_PATH, "-n 3000 -s 2 ."));
    const std::string here = std::filesystem::current_path().string() + "/";
    std::string spec = TestScratch::ReadAll("Nz.ini");
    // "\nPath=" is 6 characters, so the folder goes in right before the file name. The search
    // resumes one past the match, which finds the next entry and not the same one again.
    for (size_t at = spec.find("\nPath="); at != std::string::npos; at = spec.find("\nPath=", at + 1))
        spec.insert(at + 6, here);
    dir.Write("Abs.ini", spec);
    ASSERT_EQ(0, RunProgram(CORVANE_AMBREC_PATH, "-a Abs.ini")) << TestScratch::ReadAll("err.txt");
    std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    // These three messages would show a table that was skipped or came out empty. The blank before
    // "0 records" keeps a count such as 10 from matching.
    EXPECT_EQ(std::string::npos, log.find("not provided")) << log;
    EXPECT_EQ(std::string::npos, log.find("created with 0 borders")) << log;
    EXPECT_EQ(std::string::npos, log.find(" 0 records exported to Altern database")) << log;
    const std::map<std::string, std::string> built = SetFiles();

    // A table named without a line of names (so not opened when the spec is
    // read) that is missing.
    std::string names = TestScratch::ReadAll("NzAlternStreets.txt");
    names = names.substr(0, names.find('\n'));
    std::replace(names.begin(), names.end(), '|', ',');
    const std::string path = "Path=" + here + "NzAlternStreets.txt\n";
    // The newline in path makes the whole entry match. If the spec did not hold it, find would
    // return npos and replace would throw, so the test cannot go on with an unchanged spec.
    spec.replace(spec.find(path), path.size(),
                 "Path=" + here + "Missing.txt\nFieldNamesOnFirstLine=False\nFieldNames=" + names + "\n");
    dir.Write("Missing.ini", spec);
    EXPECT_NE(0, RunProgram(CORVANE_AMBREC_PATH, "-a Missing.ini"));
    log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(std::string::npos, log.find("ERROR: Cannot read " + here + "Missing.txt")) << log;
    EXPECT_NE(std::string::npos, log.find(". Format Generic files failed."));
    EXPECT_EQ(built, SetFiles());

    const std::string points = RawNzPointFileName(false);
    std::string lines = TestScratch::ReadAll(points);
    const size_t third = lines.find('\n', lines.find('\n', lines.find('\n') + 1) + 1) + 1;
    // A second bar beside the first one of that line adds an empty field: "a|b" becomes "a||b",
    // and 23 fields become 24.
    lines.insert(lines.find('|', third), "|");
    dir.Write(points, lines);
    EXPECT_NE(0, RunProgram(CORVANE_AMBREC_PATH, "-a Nz.ini"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("err.txt").find("Line 4 of file '")) << TestScratch::ReadAll("err.txt");
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("err.txt").find("has 24 fields, not its 23"));
    EXPECT_EQ(built, SetFiles());
}

// The build walks the points once for the building, identifier and unit-level
// indexes: the same files as each index's own walk writes.
TEST(GenericBuild, PointIndexesBuiltInOneWalkEqualTheirOwnWalks) {
    BuilderScratch dir;
    ASSERT_EQ(0, RunProgram(CORVANE_RAWNZGEN_PATH, "-n 3000 -s 3 ."));
    ASSERT_EQ(0, RunProgram(CORVANE_AMBREC_PATH, "-a Nz.ini")) << TestScratch::ReadAll("err.txt");
    const std::map<std::string, std::string> together = SetFiles();
    // An empty Point.in5 could match another empty one and hide an index that was never filled.
    ASSERT_GT(together.at("Point.in5").size(), 0u);
    // The files are deleted first, so that an index the second run fails to write shows up as
    // missing instead of being matched by the old copy.
    for (const char* name : {"Point.in3", "Point.in4", "AddrId.hin", "Point.in5", "Point.in6"})
        ASSERT_TRUE(std::filesystem::remove(name)) << name;
    int width = 0;
    unsigned char nz = 0;
    // Width and layout are read from the built set, so the indexes are rebuilt with the values it
    // was made with.
    GetArfCompressionFormat(width, nz, ".");
    // The third argument of CreateArfIndexes below is the interactive flag, so it asks what to
    // build; these lines are the answers it reads, one choice at a time.
    ConsoleAnswers answers("4\n8\n9\n0\n");
    testing::internal::CaptureStderr();
    const int rc = CreateArfIndexes(width, nz != 0, true, false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, rc);
    EXPECT_EQ(together, SetFiles());
}
