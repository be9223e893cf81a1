// A reference-file set built by the PAF formatter from a generated raw
// release with sort plans, opened by name through libwendle with the real
// plug-in (libnorrow): every DPID, street and locality identifier (through
// AddrId.hin), postcode (through Postcode.idx and through Postcode.hin) and
// sort plan answers what the raw release holds.

#include "addressfile/WendleTestSupport.h"
#include "bindings/paflib/PafLibWrapper.h"
#include "bindings/varley/VarleyWrapper.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/gen/RawGifGenerator.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/columndb/ArfHashIndexes.h"
#include "builder/paf/FormatPafDriver.h"
#include "builder/paf/RawPafRecords.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/Huffman.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Field numbers (from 0) of the 42-field record.
enum Field {
    // Values are positions in the tab-separated record, so the order must stay the record's: State
    // is 0, Dpid 7, StreetNumber1 8, FinalAddressFlag 25. Positions 26 to 30 and 33 to 41 have no
    // name here, which is why the two DIDs carry explicit values.
    State, Postcode, LocalityName, StreetName, StreetType, StreetSuffix, PostalType, Dpid, StreetNumber1,
    StreetNumberSuffix1, StreetNumber2, StreetNumberSuffix2, FlatType, FlatNumber, Level, LevelNumber,
    BuildingName1, BuildingName2, LotNumber, PostalNumber, PostalNumberPrefix, PostalNumberSuffix,
    PrimaryPointFlag, SynonymFlag, Synonym, FinalAddressFlag, LocalityDID = 31, GroupDID = 32, FieldCount = 42
};

// A file that cannot be opened gives no lines and no error, so callers check afterwards that they
// got something. The line break is already off when take sees the line, and the string is reused,
// so take must copy what it keeps.
void ForEachLine(const std::string& path, const std::function<void(const std::string&)>& take) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        take(line);
}

// Zero stands for "no number" in the raw records and shows as an empty field: 12 gives "12", 0
// gives "".
std::string Number(unsigned long long value) {
    return value ? std::to_string(value) : "";
}

// Records carry postcodes with four digits, so 800 must become "0800" to compare equal.
std::string Code(int postcode) {
    char text[8];
    std::snprintf(text, sizeof(text), "%04d", postcode);
    return text;
}

// The raw release, read back with the builder's raw readers.
struct RawRelease {
    // Localities, streets and buildings are keyed for the joins: a point finds its street by
    // GroupId, the street its locality by LocalityId, and a building name is found by the point's
    // DPID.
    std::map<int, RawLocalityRec> localities;
    std::map<int, RawGroupRec> groups;
    std::vector<RawPointRec> points;
    std::vector<RawSynonymRec> synonyms;
    std::map<int64_t, RawBuildingRec> buildings;

    // The prefix is a folder and the common start of the file names, completed here with
    // "LOCALITY.DAT" and so on. ASSERT_EQ needs a function that returns void, which a constructor
    // is not but each lambda is; a failed line therefore leaves only its lambda, is not stored,
    // and reading goes on with the next.
    explicit RawRelease(const std::string& prefix) {
        ForEachLine(prefix + "LOCALITY.DAT", [&](const std::string& line) {
            RawLocalityRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            localities[r.LocalityId] = r;
        });
        ForEachLine(prefix + "GROUP.DAT", [&](const std::string& line) {
            RawGroupRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            groups[r.GroupId] = r;
        });
        ForEachLine(prefix + "POINT.DAT", [&](const std::string& line) {
            RawPointRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            points.push_back(r);
        });
        ForEachLine(prefix + "SYNONYM.DAT", [&](const std::string& line) {
            RawSynonymRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            synonyms.push_back(r);
        });
        ForEachLine(prefix + "BLDG_PROP_NAME.DAT", [&](const std::string& line) {
            RawBuildingRec r;
            // Only this reader is handed the line break again that getline took off.
            ASSERT_EQ(0, r.ReadRaw((line + "\n").c_str()));
            buildings[r.Dpid] = r;
        });
    }
};

using wendletest::Lib;

// The generated release built into "arf" of the scratch folder by the batch,
// with its sort plans; "arf-hin" is a copy with Postcode.hin.
struct BuiltSet {
    BuilderScratch scratch{false};
    std::string arf, arfHin;

    // Checks here are EXPECTs because a constructor cannot leave through ASSERT; a test that makes
    // a BuiltSet must look at HasFailure() before it uses the set.
    BuiltSet() {
        RawPafGenOptions options;
        options.Points = 2000;
        options.Seed = 11;
        options.SortPlans = "AUG-2010";
        options.Directory = scratch.Path("raw");
        std::filesystem::create_directories(options.Directory);
        EXPECT_EQ(0, GenerateRawPaf(options, nullptr, nullptr));
        arf = scratch.Path("arf");
        arfHin = scratch.Path("arf-hin");
        // Makes arf as well, which the child changes into, and the tmp folder in which the
        // formatter's log is looked for below. The arf-hin folder comes from the copy.
        std::filesystem::create_directories(arf + "/tmp");
        // The build runs in a child process: a menu that cancels the program
        // (answers it does not take) ends the child and fails the test, never
        // the test program. Its console output goes to a file of the scratch.
        const std::string console = scratch.Path("build-console.txt");
        // The changed working folder and the redirected stream stay in the child. It leaves only
        // through _exit, so it never runs on into the parent's checks or the test program's exit
        // handlers.
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // The exit codes tell the steps apart in the failure message: 126 for the redirection
            // or the first chdir, 125 for the copy or the second chdir, 124 for the postcode
            // index.
            if (out < 0 || dup2(out, 2) < 0 || chdir(arf.c_str()) != 0) _exit(126);
            HuffmanInitialiseCompress();
            {
                // One answer per line, in the order the batch asks; a change to its prompts needs
                // the same change here. The inner block ends the life of answers before the copy,
                // as _exit would not run its destructor.
                ConsoleAnswers answers("2010\n1\ny\n3\n" + options.Directory + "/BSP AUG 2010.txt\nn\n3\n" +
                                       options.Directory + "/NSP AUG 2010.txt\nn\ny\ny\n");
                FormatPafBatch(options.Directory.c_str());
            }
            std::error_code copied;
            // The copy is taken before the index is made, so that arf itself stays without
            // Postcode.hin and the two sets differ in that index.
            std::filesystem::copy(arf, arfHin, std::filesystem::copy_options::recursive, copied);
            if (copied || chdir(arfHin.c_str()) != 0) _exit(125);
            _exit(CreatePostcodeIndex(2, false) == 0 ? 0 : 124);
        }
        // A status of -1 does not read as a normal exit, so the check below also fails when fork
        // or waitpid failed.
        int status = -1;
        EXPECT_NE(-1, child);
        // After a failed fork child is -1, and waitpid(-1) would wait for any child process; the
        // guard skips the call, and the line above has reported the failure.
        EXPECT_EQ(child, child > 0 ? waitpid(child, &status, 0) : -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "build status " << status << ":\n" << TestScratch::ReadAll(console);
        // The exit code does not reflect how the batch ended, since the child takes no result from
        // it; this log line shows that it ran to its end.
        EXPECT_NE(std::string::npos,
                  TestScratch::ReadAll(arf + "/tmp/FormatArf.log").find("Format PAF files Batch - finished."));
        // These files decide which look-ups the tests reach: identifiers through AddrId.hin, and
        // postcodes through Postcode.hin in arf-hin alone.
        EXPECT_TRUE(std::filesystem::exists(arf + "/AddrId.hin"));
        EXPECT_FALSE(std::filesystem::exists(arf + "/Dpid.in1"));
        EXPECT_FALSE(std::filesystem::exists(arf + "/Postcode.hin"));
        EXPECT_TRUE(std::filesystem::exists(arfHin + "/Postcode.hin"));

        // Set before the library is loaded, so that it is in place from then on; the 1 replaces a
        // value inherited from the environment.
        setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", "").c_str(), 1);
        wendletest::LoadLib();
    }
};

// The codes of a raw sort-plan file: the later line of a postcode holds.
std::map<int, int> RawSortPlan(const std::string& path, int highest) {
    // A line begins "code,postcode": "12,3000" gives codes[3000] = 12. Lines with a code outside 1
    // to highest, or without a positive postcode, are dropped before the assignment, so they do
    // not replace an earlier good one.
    std::map<int, int> codes;
    ForEachLine(path, [&](const std::string& line) {
        const int code = std::atoi(line.c_str()), postcode = std::atoi(line.c_str() + line.find(',') + 1);
        if (postcode > 0 && code >= 1 && code <= highest)
            codes[postcode] = code;
    });
    return codes;
}

// Empty fields are kept, so 41 tabs give 42 fields and the positions of the enum hold.
std::vector<std::string> Fields(const char* record) {
    return SplitNoTrim(std::string(record), '\t');
}

// The fields of a record that belong to a locality and to a street.
void ExpectLocality(const std::vector<std::string>& f, const RawLocalityRec& l) {
    // Reads up to position 31, so callers first assert that the record has all its fields.
    EXPECT_EQ(l.State, f[State]);
    EXPECT_EQ(Code(l.Postcode), f[Postcode]);
    EXPECT_EQ(l.LocalityName, f[LocalityName]);
    EXPECT_EQ(l.LocalityDID, f[LocalityDID]);
}

// Serves points and bare streets alike. Street and postal types are both compared, so a field that
// the raw street leaves empty must be empty in the record too.
void ExpectGroup(const std::vector<std::string>& f, const RawGroupRec& g) {
    EXPECT_EQ(g.StreetName, f[StreetName]);
    EXPECT_EQ(g.StreetType, f[StreetType]);
    EXPECT_EQ(g.StreetSuffix, f[StreetSuffix]);
    EXPECT_EQ(g.PostalType, f[PostalType]);
    EXPECT_EQ(g.GroupDID, f[GroupDID]);
}

}  // namespace

TEST(ArfBuildThroughWendle, EveryIdentifierAndPostcodeAnswersItsRawRecord) {
    BuiltSet set;
    ASSERT_FALSE(HasFailure()) << "the set was not built";
    const RawRelease raw(set.scratch.Path("raw/PAF_V2010-1_"));
    ASSERT_FALSE(raw.points.empty());
    char record[4096];

    // Every point on disk and mapped: its own fields, its street's and its locality's.
    for (int openType : {1, 3}) {
        SCOPED_TRACE(openType);
        int id = 0;
        ASSERT_EQ(0, Lib().pafOpenArfId(&id, openType, ("AU." + set.arf).c_str()));
        // Counts what the release really contains; without it, a release lacking lots, say, would
        // pass with that field only ever compared as empty.
        int kinds[5] = {};  // house numbers, flats or levels, lots, postal numbers, building names
        for (const RawPointRec& p : raw.points) {
            SCOPED_TRACE(p.Dpid);
            ASSERT_EQ(0, Lib().pafDpidToAddressId(id, static_cast<long>(p.Dpid), record, sizeof(record)));
            const std::vector<std::string> f = Fields(record);
            ASSERT_EQ(static_cast<size_t>(FieldCount), f.size()) << record;
            EXPECT_EQ(std::to_string(p.Dpid), f[Dpid]);
            EXPECT_EQ(Number(p.StreetNumber1), f[StreetNumber1]);
            EXPECT_EQ(p.StreetNumberSuffix1, f[StreetNumberSuffix1]);
            EXPECT_EQ(Number(p.StreetNumber2), f[StreetNumber2]);
            EXPECT_EQ(p.StreetNumberSuffix2, f[StreetNumberSuffix2]);
            EXPECT_EQ(p.FlatType, f[FlatType]);
            EXPECT_EQ(p.FlatNumber, f[FlatNumber]);
            EXPECT_EQ(p.Level, f[Level]);
            EXPECT_EQ(p.LevelNumber, f[LevelNumber]);
            EXPECT_EQ(p.LotNumber, f[LotNumber]);
            EXPECT_EQ(Number(p.PostalNumber), f[PostalNumber]);
            EXPECT_EQ(p.PostalNumberPrefix, f[PostalNumberPrefix]);
            EXPECT_EQ(p.PostalNumberSuffix, f[PostalNumberSuffix]);
            // The raw flag is a single character, with 0 for none; a string made of that 0 would
            // have length 1 and not equal the empty field.
            EXPECT_EQ(p.PrimaryPointFlag ? std::string(1, p.PrimaryPointFlag) : "", f[PrimaryPointFlag]);
            // Most fields come from the point itself, but building names sit in their own file; a
            // point without an entry there must show both names empty.
            const auto building = raw.buildings.find(static_cast<int64_t>(p.Dpid));
            EXPECT_EQ(building == raw.buildings.end() ? "" : building->second.BuildingName1, f[BuildingName1]);
            EXPECT_EQ(building == raw.buildings.end() ? "" : building->second.BuildingName2, f[BuildingName2]);
            EXPECT_EQ("F", f[FinalAddressFlag]);
            const RawGroupRec& group = raw.groups.at(p.GroupId);
            ExpectGroup(f, group);
            ExpectLocality(f, raw.localities.at(group.LocalityId));
            // Exactly one of three: a house number wins over a lot, and a point with neither
            // counts as postal. The next two lines count on top, so a flat at number 12 raises
            // kinds[0] and kinds[1].
            ++kinds[p.StreetNumber1 ? 0 : p.LotNumber[0] ? 2 : 3];
            kinds[1] += p.FlatNumber[0] || p.Level[0];
            kinds[4] += building != raw.buildings.end();
        }
        for (int n : kinds)
            EXPECT_GT(n, 0);
        EXPECT_EQ(0, Lib().pafClosePafId(id));
    }

    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + set.arf).c_str()));

    // Street and locality identifiers give the street with its locality, or the locality.
    for (const auto& [groupId, g] : raw.groups) {
        SCOPED_TRACE(g.GroupDID);
        // The same call that takes a point's DPID takes a street's identifier, held as text in the
        // raw record. The answer is the street alone, hence the empty house number below.
        ASSERT_EQ(0, Lib().pafDpidToAddressId(id, std::atol(g.GroupDID), record, sizeof(record)));
        const std::vector<std::string> f = Fields(record);
        ASSERT_EQ(static_cast<size_t>(FieldCount), f.size()) << record;
        ExpectGroup(f, g);
        ExpectLocality(f, raw.localities.at(g.LocalityId));
        EXPECT_EQ("", f[StreetNumber1]);
    }
    for (const auto& [localityId, l] : raw.localities) {
        SCOPED_TRACE(l.LocalityDID);
        // Seven tabs put the identifier in position 7, the Dpid field of a search record whose
        // other fields are empty.
        ASSERT_EQ(0, Lib().pafGetAddressId(id, ("\t\t\t\t\t\t\t" + std::string(l.LocalityDID)).c_str(), record,
                                           sizeof(record)));
        const std::vector<std::string> f = Fields(record);
        ASSERT_EQ(static_cast<size_t>(FieldCount), f.size()) << record;
        ExpectLocality(f, l);
        EXPECT_EQ("", f[StreetName]);
    }

    // Identifiers that name nothing: code 0 and the end record, every field empty.
    std::set<unsigned long long> known;
    for (const RawPointRec& p : raw.points)
        known.insert(p.Dpid);
    // Takes the first number from here up that no point has: with 30000000 and 30000001 in use it
    // would be 30000002.
    unsigned long long unknown = 30000000;
    while (known.count(unknown))
        ++unknown;
    for (long dpid : {static_cast<long>(unknown), 134217727L, 29999999L, 27999999L, 12345678L}) {
        SCOPED_TRACE(dpid);
        ASSERT_EQ(0, Lib().pafDpidToAddressId(id, dpid, record, sizeof(record)));
        EXPECT_EQ(std::string(FieldCount - 1, '\t'), record);
    }

    // Each postcode's sort plans, as the raw files give them.
    for (const auto& [prefix, file, highest] :
         {std::tuple{"BSP:", "BSP AUG 2010.txt", 127}, std::tuple{"NPSP:", "NSP AUG 2010.txt", 32767}}) {
        const std::map<int, int> codes = RawSortPlan(set.scratch.Path("raw/") + file, highest);
        // A raw file that could not be read would give an empty map, and the loop below would then
        // check nothing.
        ASSERT_GT(codes.size(), 10u);
        for (const auto& [postcode, code] : codes) {
            char value[64] = "";
            // The property name carries the postcode without leading zeros, as in "BSP:800". Codes
            // are at least 1, so an answer that is empty or no number reads as 0 and fails.
            ASSERT_EQ(0, Lib().pafGetPropertiesId(id, (prefix + std::to_string(postcode)).c_str(), value,
                                                  sizeof(value)));
            EXPECT_EQ(code, std::atoi(value)) << prefix << postcode;
        }
    }
    EXPECT_EQ(0, Lib().pafClosePafId(id));

    // A postcode alone lists its localities and synonyms, then the end record,
    // through Postcode.idx and through Postcode.hin.
    std::map<std::string, std::multiset<std::string>> byPostcode;
    // A multiset, because a name that occurs twice under a postcode must be listed twice; the
    // order of the listing is not checked. The "=" put before synonyms keeps them apart from a
    // locality of the same name.
    for (const auto& [localityId, l] : raw.localities)
        byPostcode[Code(l.Postcode)].insert(l.LocalityName);
    for (const RawSynonymRec& s : raw.synonyms)
        byPostcode[Code(s.SynonymPostcode)].insert("=" + std::string(s.Synonym));
    for (const std::string& directory : {set.arf, set.arfHin})
    for (const auto& [postcode, names] : byPostcode) {
        SCOPED_TRACE(directory + " " + postcode);
        // Opened anew for each postcode, so a listing cannot depend on the one before it.
        ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + directory).c_str()));
        std::multiset<std::string> listed;
        int rc = Lib().pafGetAddressId(id, ("\t" + postcode).c_str(), record, sizeof(record));
        // An empty State, thus a leading tab, marks the end record. The bound lets one record more
        // than expected through: with 3 names up to 4 are taken, enough for a surplus to show in
        // the comparison, while a listing without an end still stops.
        for (size_t n = 0; rc == 0 && record[0] != '\t' && n <= names.size(); ++n) {
            const std::vector<std::string> f = Fields(record);
            ASSERT_EQ(static_cast<size_t>(FieldCount), f.size()) << record;
            EXPECT_EQ(postcode, f[Postcode]);
            listed.insert(f[Synonym].empty() ? f[LocalityName] : "=" + f[Synonym]);
            rc = Lib().pafGetNextAddressId(id, record, sizeof(record));
        }
        ASSERT_EQ(0, rc);
        EXPECT_EQ('\t', record[0]);
        EXPECT_EQ(names, listed);
        EXPECT_EQ(0, Lib().pafClosePafId(id));
    }
}

// A geocode file built by the GIF builder for the set: libwendle accepts it
// for the set (record count and the set's CRC), and libvarley gives every
// point its generated coordinates.
TEST(ArfBuildThroughWendle, GeocodeFileOfTheSetAnswers) {
    BuiltSet set;
    ASSERT_FALSE(HasFailure()) << "the set was not built";
    // The generator's "." and "latlong.txt", BuildGif's "Spec.ini" and the later reading of
    // latlong.txt are all relative to the set's folder, so this must come first and stay in force.
    ASSERT_EQ(0, chdir(set.arf.c_str()));
    RawGifGenOptions options;
    options.Seed = 4;
    options.ArfDirectory = ".";
    options.Output = "latlong.txt";
    RawGifValues counts;
    ASSERT_EQ(0, GenerateRawGif(options, &counts, nullptr));
    testing::internal::CaptureStderr();
    const int built = BuildGif("Spec.ini");
    // Fetched before the result is asserted, so that the capture has ended and the builder's
    // messages can go into the failure text.
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, built) << messages;

    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + set.arf).c_str()));
    ASSERT_EQ(0, Lib().pafSetGeographicalCodesId(id, "LatLong.Latitude+Longitude"));
    char value[256];
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "GIFStatus:LatLong", value, sizeof(value)));
    EXPECT_STREQ("Ok", value);
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "GIFFields:LatLong", value, sizeof(value)));
    EXPECT_EQ(0u, std::string(value).find("Latitude+Longitude+Reliability,"));
    EXPECT_EQ(0, Lib().pafClosePafId(id));

    // The lines of the raw file by DPID; the points in the set's order.
    std::map<std::string, std::string> coordinates;
    // The first line holds the column names and is skipped.
    bool names = true;
    ForEachLine("latlong.txt", [&](const std::string& line) {
        if (names) {
            names = false;
            return;
        }
        const std::vector<std::string> f = SplitNoTrim(line, ',');
        // Joined with a tab, as the search returns the two fields, so that the texts can be
        // compared whole.
        coordinates.emplace(f[0], f[1] + "\t" + f[2]);
    });
    VarleyWrapper varley;
    ASSERT_EQ(0, varley.Load(nullptr, 0));
    ArfSet arf;
    ASSERT_EQ(0, arf.Open(set.arf.c_str()));
    const std::string file = set.arf + "/LatLong";
    long found = 0;
    for (int r = 1; r <= arf.PointCount(); ++r) {
        PointRec point;
        ASSERT_EQ(0, arf.ReadPointRec(r, point));
        const auto line = coordinates.find(std::to_string(point.Dpid));
        // Record numbers count from 1, and a 0 ends the list; this one asks for a single point.
        const int list[2] = {r, 0};
        char out[64];
        ASSERT_EQ(0, varley.qzgSearchGeocodeFile(file.c_str(), "Latitude+Longitude", list, out));
        // A point without a line in the raw file must answer with two empty fields, which is a
        // lone tab.
        EXPECT_EQ(line == coordinates.end() ? "\t" : line->second, out) << point.Dpid;
        found += line != coordinates.end();
    }
    // Ties the comparison to the generator's own count; if DPIDs of the raw file and the set did
    // not match up, points would merely be expected empty above.
    EXPECT_EQ(found, counts.Records - counts.Missing);
    varley.Unload();
}
