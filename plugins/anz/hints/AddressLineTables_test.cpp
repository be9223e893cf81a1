// The street-line grammar "_AddressLine.grm" on the tables of the release it
// reads: those that a PAF build writes into its reference file's "Grammars"
// folder, installed beside the plug-in's grammars as ./run.sh does, read
// through libmarrel. The street line of every point of a generated release
// gives that point's fields; the tables tell a locality after the street
// from the street, and a street name with digits from a house number; a
// missing table fails the open with its name, and a new release's tables
// take effect through stanUpdateGrammars.

#include "plugins/anz/hints/AddressLineParse.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using validatetest::RawGroup;
using validatetest::RawHouse;
using validatetest::RawLocality;
using validatetest::RawPoint;

// A generated release of 10,000 points with places that the sample tables
// do not know: FOREST GLEN QLD 4556, a locality that ends in a street type,
// with BROADWAY 3 (a street without a type) and SMITH ST 5, and streets whose
// names hold digits: 1ST AVE 1 and LOT 3, 10 MILE RD 5.
const anztest::BuiltSet& ReleaseSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(92001, "FOREST GLEN", 4556, "QLD", 28992001)};
    extra["GROUP.DAT"] = {RawGroup(9200001, 92001, "BROADWAY", "", "", "", 26992001),
                          RawGroup(9200002, 92001, "SMITH", "ST", "", "", 26992002),
                          RawGroup(9200003, 92001, "1ST", "AVE", "", "", 26992003),
                          RawGroup(9200004, 92001, "10 MILE", "RD", "", "", 26992004)};
    RawPoint lot;
    lot.dpid = 82000004;
    lot.group = 9200003;
    lot.lot = "3";
    extra["POINT.DAT"] = {RawHouse(82000001, 9200001, 3), RawHouse(82000002, 9200002, 5),
                          RawHouse(82000003, 9200003, 1), lot.Line(), RawHouse(82000005, 9200004, 5)};
    return anztest::AmbrecAustralianSet(10000, 13, "address_line_tables", extra);
}

// The grammar read again from the folder that the configuration names: the
// standardiser keeps compiled grammars by name while they are in use, also
// by other tests of the process. The number of grammars read.
int Update() {
    StanRtWrapper binding;
    char text[256] = "";
    if (binding.Load(text) != 0 || !SharedStanLib().stanUpdateGrammars)
        return -1;
    int read = 0, switched = 0;
    SharedStanLib().stanUpdateGrammars("_AddressLine.grm", &read, &switched);
    return read;
}

// The plug-in's grammars installed into a folder of the test with the
// tables of a release (none: the sample tables).
struct Installed {
    TestScratch scratch;
    std::string folder;
    explicit Installed(const std::string& arf) : folder(anztest::InstallAnzGrammars(scratch.Dir(), arf)) { Update(); }
    void CopyTables(const std::string& arf) { anztest::CopyReleaseTables(folder, arf); }
};

// The 20 fields of a street line, or the code and the error text.
std::string Read(StanRtWrapper& client, const std::string& line) {
    char text[256] = "", out[1024] = "";
    int rc = client.Load(text);
    if (rc == 0)
        rc = client.OpenGrammar("_AddressLine.grm", text);
    if (rc == 0)
        rc = client.Stan(line.c_str(), out, sizeof(out), text);
    return rc ? std::to_string(rc) + ": " + text : out;
}

// The output fields with the values a point types.
struct Fields {
    std::string name, type, suffix, postalType, house1, suffix1, house2, suffix2, flatType, flatNumber, level,
        levelNumber, lot, postal, prefix, postalSuffix, locality, building;
    std::string Line() const {
        return name + "\t" + type + "\t" + suffix + "\t" + postalType + "\t" + house1 + "\t" + suffix1 + "\t" + house2 +
               "\t" + suffix2 + "\t" + flatType + "\t" + flatNumber + "\t" + level + "\t" + levelNumber + "\t" + lot +
               "\t" + postal + "\t" + prefix + "\t" + postalSuffix + "\t" + locality + "\t" + building + "\t\t";
    }
};

std::string Number(unsigned long long n) {
    return n ? std::to_string(n) : std::string();
}

// The street line of a point as one types it, and the fields it should give.
std::string StreetLine(const PafRec& rec, Fields& f) {
    const PointRec& p = rec.Point;
    const GroupRec& g = rec.Group;
    std::vector<std::string> words;
    if (p.BuildingName1[0]) {
        f.building = p.BuildingName1;
        words.push_back("\"" + f.building + "\"");
    }
    // A flat number without a type goes before the house with a slash (2/15).
    std::string flatSlash;
    if (p.FlatType[0]) {
        f.flatType = p.FlatType;
        f.flatNumber = p.FlatNumber;
        words.push_back(f.flatType + " " + f.flatNumber);
    } else if (p.FlatNumber[0]) {
        f.flatNumber = p.FlatNumber;
        flatSlash = f.flatNumber + "/";
    }
    if (p.Level[0]) {
        f.level = p.Level;
        f.levelNumber = p.LevelNumber;
        words.push_back(f.level + (f.levelNumber.empty() ? "" : " " + f.levelNumber));
    }
    if (p.LotNumber[0]) {
        f.lot = p.LotNumber;
        words.push_back("LOT " + f.lot);
    }
    if (g.PostalType[0]) {
        f.postalType = g.PostalType;
        f.postal = Number(p.PostalNumber);
        f.prefix = p.PostalNumberPrefix;
        f.postalSuffix = p.PostalNumberSuffix;
        words.push_back(f.postalType + " " + f.prefix + f.postal + f.postalSuffix);
    }
    if (p.StreetNumber1) {
        f.house1 = Number(p.StreetNumber1);
        f.suffix1 = p.StreetNumberSuffix1;
        f.house2 = Number(p.StreetNumber2);
        f.suffix2 = p.StreetNumberSuffix2;
        words.push_back(flatSlash + f.house1 + f.suffix1 + (f.house2.empty() ? "" : "-" + f.house2 + f.suffix2));
    }
    if (g.StreetName[0]) {
        f.name = g.StreetName;
        f.type = g.StreetType;
        f.suffix = g.StreetSuffix;
        words.push_back(f.name);
        if (!f.type.empty())
            words.push_back(f.type);
        if (!f.suffix.empty())
            words.push_back(f.suffix);
    }
    return Join(words, ' ');
}

}  // namespace

// Every point of the release: its street line gives its fields.
TEST(AddressLineTables, StreetLineOfEveryPointGivesItsFields) {
    const anztest::BuiltSet& set = ReleaseSet();
    Installed installed(set.arf);
    StanRtWrapper client;
    PafDb db;
    ASSERT_EQ(0, db.Open(set.arf.c_str(), 1, nullptr, 0));
    long read = 0, wrong = 0;
    for (long p = 1; p < db.FirstFictitiousPoint(); ++p) {
        PafRec rec;
        ASSERT_EQ(0, db.ReadFullRec(p, rec));
        Fields f;
        const std::string line = StreetLine(rec, f);
        const std::string got = Read(client, line);
        ++read;
        if (got != f.Line() && ++wrong <= 400)
            ADD_FAILURE() << line << "\n got: " << got << "\n not: " << f.Line();
    }
    EXPECT_EQ(0, wrong) << "of " << read;
    EXPECT_GE(read, 10000);
}

// What the sample grammar's tables read wrong: a street followed by a
// locality that begins with ST or ends in a street type, a street name with
// digits. With the sample tables (which know neither FOREST GLEN nor 10 MILE
// RD) the lines read as before; the release's tables, copied in, take effect
// through stanUpdateGrammars without a restart.
TEST(AddressLineTables, LocalitiesAndStreetNamesOfTheRelease) {
    const anztest::BuiltSet& set = ReleaseSet();
    Installed installed("");
    StanRtWrapper client;
    struct Case {
        const char* line;
        const char* sample;   // read with the sample tables
        const char* release;  // with the release's
    };
    const Case cases[] = {
        {"12 ESPLANADE ST KILDA", "ESPLANADE\t\t\t\t12\t\t\t\t\t\t\t\t\t\t\t\tST KILDA\t\t\t",
         "ESPLANADE\t\t\t\t12\t\t\t\t\t\t\t\t\t\t\t\tST KILDA\t\t\t"},
        {"3 BROADWAY FOREST GLEN", "BROADWAY FOREST\tGLEN\t\t\t3\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t",
         "BROADWAY\t\t\t\t3\t\t\t\t\t\t\t\t\t\t\t\tFOREST GLEN\t\t\t"},
        {"5 SMITH ST FOREST GLEN QLD 4556", "SMITH\tST\t\t\t5\t\t\t\t\t\t\t\t\t\t\t\tFOREST GLEN QLD 4556\t\t\t",
         "SMITH\tST\t\t\t5\t\t\t\t\t\t\t\t\t\t\t\tFOREST GLEN QLD 4556\t\t\t"},
        {"5 10 MILE RD", "MILE\tRD\t\t\t5\t\t10\t\t\t\t\t\t\t\t\t\t\t\t\t",
         "10 MILE\tRD\t\t\t5\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"},
        {"LOT 3 1ST AVE", "AVE\t\t\t\t1\tST\t\t\t\t\t\t\t3\t\t\t\t\t\t\t",
         "1ST\tAVE\t\t\t\t\t\t\t\t\t\t\t3\t\t\t\t\t\t\t"},
        {"U 2 1 1ST AVE FOREST GLEN", "1ST\tAVE\t\t\t1\t\t\t\tU\t2\t\t\t\t\t\t\tFOREST GLEN\t\t\t",
         "1ST\tAVE\t\t\t1\t\t\t\tU\t2\t\t\t\t\t\t\tFOREST GLEN\t\t\t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sample, Read(client, c.line)) << c.line;
    installed.CopyTables(set.arf);
    EXPECT_EQ(1, Update());
    for (const Case& c : cases)
        EXPECT_EQ(c.release, Read(client, c.line)) << c.line;
}

// A table that the grammar includes and that is missing fails its open:
// 1507 through the plug-in's street-line reader, its text naming the file.
TEST(AddressLineTables, MissingTableFailsTheOpenWithItsName) {
    for (const char* table : {"Localities.txt", "NumericStreetNames.txt"}) {
        Installed installed("");
        fs::remove(fs::path(installed.folder) / table);
        StanRtWrapper client;
        FindPafOptions options;
        GroupInfo info;
        std::string error;
        EXPECT_EQ(ERR_STANRTWRAPPER_OPEN_GRAMMAR, ParseGroupLine(client, options, "12 SMITH ST", false, info, nullptr, error));
        // The table's name is in the text; its folder too, or the middle of the folder
        // gave way to "..." where the text would not fit its 255 characters.
        EXPECT_NE(std::string::npos, error.find("/" + std::string(table) + ".")) << error;
        EXPECT_TRUE(error.find(installed.folder) != std::string::npos || error.find("...") != std::string::npos)
            << error;
        EXPECT_STREQ("", info.streetName);
    }
}
