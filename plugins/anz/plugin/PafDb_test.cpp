/*
 * Builds small address sets in scratch folders, opens them with PafDb and checks what comes back.
 * Most tests go through OpenSet, which writes a set and then opens it, or call arfset::Write and
 * Open themselves when files must be changed in between. AllRecords turns a whole set into one
 * string, so open types, kept and plain decoding, and threads can be compared in a single step.
 * The expected literals rest on the sample sets, so a change to those sets shifts record numbers,
 * counts and names here.
 */
#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/records/testlib/RecordDump.h"

#include "common/TestScratch.h"
#include "datafiles/testlib/Db3Writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using recorddump::Dump;

namespace {

// A set written into a scratch folder and opened.
struct OpenSet {
    // Declared before db, so on destruction db goes first, while the folder object still exists.
    TestScratch scratch;
    arfset::Counts counts;
    PafDb db;
    char error[256] = {};
    // Starts as a failure. The constructor cannot use a fatal gtest assertion, so each test has to
    // check rc itself before it uses db.
    int rc = -1;

    explicit OpenSet(const arfset::Set& set, int type = OpenPafType_Disk) {
        counts = arfset::Write(set, scratch.Dir());
        // Open is told of 255 of the 256 bytes, so the last byte keeps its initial zero.
        rc = db.Open(scratch.Dir().c_str(), type, error, sizeof(error) - 1);
    }
};

// Every record of the set, read one by one, as text.
std::string AllRecords(PafDb& db) {
    std::string out;
    // One record serves the locality, group, synonym and alternate loops, so a field that a read
    // leaves alone carries over into the next dump. Two results are comparable because both come
    // from the same order of reads.
    PafRec rec;
    // Record numbers run from 1 up to and including the count. A failed read is reported and the
    // loop goes on, since a fatal assertion is not possible in a function that returns a string.
    for (long n = 1; n <= db.LocalityRecCount(); ++n) {
        EXPECT_EQ(0, db.ReadLocalityRec(n, rec));
        out += "L" + std::to_string(n) + " " + Dump(rec.Locality) + "\n";
    }
    for (long n = 1; n <= db.GroupRecCount(); ++n) {
        EXPECT_EQ(0, db.ReadGroupRec(n, rec));
        out += "G" + std::to_string(n) + " " + Dump(rec.Group) + "\n";
    }
    for (long n = 1; n <= db.PointRecCount(); ++n) {
        // A fresh record for each point, so the group and locality printed can only come from this
        // read.
        PafRec full;
        EXPECT_EQ(0, db.ReadFullRec(n, full));
        out += "P" + std::to_string(n) + " " + Dump(full.Point) + " | " + full.Group.StreetName + " " +
               full.Group.PostalType + " | " + full.Locality.LocalityName + full.Locality.LobbyName + "\n";
    }
    for (long n = 1; n <= db.SynonymRecCount(); ++n) {
        // Called with true, the read fills in the synonym's locality too: S1 prints SUNNYVALE,
        // record 3, although the locality loop left the last locality in rec.
        EXPECT_EQ(0, db.ReadSynonymRec(n, rec, true));
        out += "S" + std::to_string(n) + " " + Dump(rec.Synonym) + " " + rec.Locality.LocalityName + "\n";
    }
    for (long n = 1; n <= db.AlternRecCount(); ++n) {
        // As with synonyms, true brings in the main record: A1 prints SMITH, group 2, although the
        // group loop ended at the last group.
        EXPECT_EQ(0, db.ReadAlternRec(n, rec, true));
        out += "A" + std::to_string(n) + " " + Dump(rec.AlternStreet) + " " + rec.Group.StreetName + "\n";
    }
    return out;
}

}  // namespace

// Type 1 is the reference for the other types, and literal fragments then pin its text, since
// types that misread alike would still agree. The other two sets are opened in one type each.
TEST(PafDb, OpensEverySetInEveryOpenType) {
    std::string disk;
    for (int type : {1, 2, 3, 4, 7}) {
        OpenSet s(samplesets::Australian(), type);
        ASSERT_EQ(0, s.rc) << type << " " << s.error;
        // Type 7 is accepted but reported as 1; the others report themselves.
        EXPECT_EQ(type == 7 ? 1 : type, s.db.GetOpenType());
        EXPECT_STREQ("AU", s.db.CountryCode());
        EXPECT_EQ(s.scratch.Dir(), s.db.ArfPath());
        EXPECT_EQ(5, s.db.LocalityRecCount());
        EXPECT_EQ(9, s.db.GroupRecCount());
        EXPECT_EQ(14, s.db.PointRecCount());
        EXPECT_EQ(1, s.db.SynonymRecCount());
        EXPECT_EQ(1, s.db.AlternRecCount());
        // Of the 14 points, 13 and 14 lie from this number on; RangeSearches expects both in the
        // last group, 9.
        EXPECT_EQ(13, s.db.FirstFictitiousPoint());
        EXPECT_TRUE(s.db.HaveBldgIndex());
        EXPECT_TRUE(s.db.HaveStreetList());
        const std::string all = AllRecords(s.db);
        // Type 1 has to stay first in the list, because the later passes compare with the text
        // stored here.
        if (type == 1)
            disk = all;
        else
            EXPECT_EQ(disk, all) << type;
    }
    // The two spaces after BENJAMIN are right: the street name, a space, an empty postal type,
    // then the separator with its own leading space.
    EXPECT_NE(std::string::npos, disk.find("P4 Dpid=30000004 StreetNumber1=5 FlatType=U FlatNumber=2 "
                                           "BuildingName1=CENTRAL PLAZA PointRecno=4 | BENJAMIN  | BELCONNEN"));
    EXPECT_NE(std::string::npos, disk.find("S1 Synonym=NORTH BEACH SynonymPostcode=2000 SynonymValid "
                                           "LocalityRecno=3 SUNNYVALE"));
    EXPECT_NE(std::string::npos, disk.find("A1 AlternateStreetName=OLD SMITH AlternateStreetType=RD GroupRecno=2 SMITH"));

    OpenSet nz(samplesets::NewZealand(), OpenPafType_Memory);
    ASSERT_EQ(0, nz.rc) << nz.error;
    EXPECT_STREQ("NZ", nz.db.CountryCode());
    EXPECT_TRUE(nz.db.IsNz());
    EXPECT_TRUE(nz.db.HaveLobbyIndex());
    EXPECT_EQ(0, nz.db.SynonymRecCount());
    EXPECT_EQ(0, nz.db.AlternRecCount());
    const std::string nzAll = AllRecords(nz.db);
    EXPECT_NE(std::string::npos, nzAll.find("L1 FirstGroupRecno=1 EndGroupRecno=2 Postcode=1140 State=AUCKLAND "
                                            "LobbyName=SHORTLAND STREET LocalityRecno=1"));
    EXPECT_NE(std::string::npos, nzAll.find("Postcode=7671 State=CHRISTCHURCH RdNumber=7"));

    OpenSet gnaf(samplesets::Gnaf(), OpenPafType_SharedMemory);
    ASSERT_EQ(0, gnaf.rc) << gnaf.error;
    EXPECT_TRUE(gnaf.db.IsGnaf());
    EXPECT_EQ(3, gnaf.db.LocRecnoBytes());
    EXPECT_EQ(4, gnaf.db.GroupPointBytes());
    // End numbers are one past the last: 1 to 3 means points 1 and 2. An equal first and end
    // number means an empty range.
    EXPECT_NE(std::string::npos, AllRecords(gnaf.db).find("G1 FirstPointRecno=1 EndPointRecno=3 StreetName=LYGON "
                                                          "StreetType=ST GroupDID=VIC1234567 GroupRecno=1"));
}

// Two objects open the same folder, one keeping decoded records and one decoding at each read. The
// plain one is the reference, so keeping records must change neither results nor return codes.
TEST(PafDb, KeptLocalitiesAndSynonymsReadAsTheirRecords) {
    TestScratch scratch;
    struct Case {
        const char* name;
        arfset::Set set;
        int type;
    };
    const Case cases[] = {{"au", samplesets::Australian(), OpenPafType_Disk},
                          {"nz", samplesets::NewZealand(), OpenPafType_Mapped},
                          {"gnaf", samplesets::Gnaf(), OpenPafType_Memory}};
    for (const Case& c : cases) {
        const std::string dir = scratch.Dir() + "/" + c.name;
        std::filesystem::create_directories(dir);
        arfset::Write(c.set, dir);
        char error[256] = "";
        PafDb kept, plain;
        // Set before Open; kept stays at the default, which is to keep decoded records.
        plain.KeepDecodedRecords(false);
        ASSERT_EQ(0, kept.Open(dir.c_str(), c.type, error, sizeof(error) - 1)) << error;
        ASSERT_EQ(0, plain.Open(dir.c_str(), c.type, error, sizeof(error) - 1)) << error;
        EXPECT_EQ(AllRecords(plain), AllRecords(kept)) << c.name;
        // Read again, the groups come as kept at their first read.
        EXPECT_EQ(AllRecords(plain), AllRecords(kept)) << c.name << " again";
        // A part read over keeps what its layout does not carry, as a
        // decoded record does; numbers outside the file fail alike.
        for (long n : {0L, 1L, kept.LocalityRecCount(), kept.LocalityRecCount() + 1}) {
            PafRec a, b;
            // Both records start with the same old values, so the dumps differ if one path clears
            // a field that the other leaves alone.
            for (PafRec* r : {&a, &b}) {
                CopyField(r->Locality.LobbyName, "OLD LOBBY");
                CopyField(r->Locality.RdNumber, "9");
            }
            // The two codes are compared with each other, not with a fixed error. The dumps are
            // compared after failed reads as well, so a failure must leave the same contents on
            // both sides.
            EXPECT_EQ(plain.ReadLocalityRec(n, a), kept.ReadLocalityRec(n, b)) << c.name << " " << n;
            EXPECT_EQ(Dump(a.Locality), Dump(b.Locality)) << c.name << " " << n;
        }
        // Skipped for a set that counts no synonyms, such as the New Zealand one.
        if (kept.SynonymRecCount()) {
            PafRec a, b;
            EXPECT_EQ(plain.ReadSynonymRec(kept.SynonymRecCount() + 1, a, true),
                      kept.ReadSynonymRec(kept.SynonymRecCount() + 1, b, true));
        }
        // Group numbers outside the file fail alike.
        for (long n : {0L, kept.GroupRecCount() + 1}) {
            PafRec a, b;
            EXPECT_EQ(plain.ReadGroupRec(n, a), kept.ReadGroupRec(n, b)) << c.name << " " << n;
            EXPECT_EQ(Dump(a.Group), Dump(b.Group)) << c.name << " " << n;
        }
        // The decoded names and states are those the reads give; the plain
        // set has none to give.
        const char* name = nullptr;
        const char* state = nullptr;
        EXPECT_FALSE(plain.DecodedNameAndState(1, name, state));
        EXPECT_FALSE(kept.DecodedNameAndState(kept.LocalityRecCount() + 1, name, state));
        // Negative numbers stand for synonyms. The Australian set has one, so -1 is valid there
        // and this asks for -2; a set without synonyms is asked for -1.
        EXPECT_FALSE(kept.DecodedNameAndState(-(kept.SynonymRecCount() + 1), name, state));
        for (long n = 1; n <= kept.LocalityRecCount(); ++n) {
            PafRec r;
            ASSERT_EQ(0, plain.ReadLocalityRec(n, r));
            ASSERT_TRUE(kept.DecodedNameAndState(n, name, state)) << c.name << " " << n;
            EXPECT_STREQ(r.Locality.LocalityName, name);
            EXPECT_STREQ(r.Locality.State, state);
        }
        for (long n = 1; n <= kept.SynonymRecCount(); ++n) {
            PafRec r;
            // Read with true because the state compared below belongs to the synonym's locality,
            // not to the synonym itself.
            ASSERT_EQ(0, plain.ReadSynonymRec(n, r, true));
            ASSERT_TRUE(kept.DecodedNameAndState(-n, name, state)) << c.name << " " << n;
            EXPECT_STREQ(r.Synonym.Synonym, name);
            EXPECT_STREQ(r.Locality.State, state);
        }
    }
    // A set opened anew in the same object reads its own records.
    PafDb db, nz;
    char error[256] = "";
    ASSERT_EQ(0, db.Open((scratch.Dir() + "/au").c_str(), OpenPafType_Mapped, error, sizeof(error) - 1)) << error;
    PafRec rec;
    // These reads make db decode records of the Australian set first, so that any of them
    // surviving the Close and the second Open would show in the final comparison.
    ASSERT_EQ(0, db.ReadLocalityRec(1, rec));
    for (long n = 1; n <= db.GroupRecCount(); ++n)
        ASSERT_EQ(0, db.ReadGroupRec(n, rec));
    db.Close();
    ASSERT_EQ(0, db.Open((scratch.Dir() + "/nz").c_str(), OpenPafType_Mapped, error, sizeof(error) - 1)) << error;
    nz.KeepDecodedRecords(false);
    ASSERT_EQ(0, nz.Open((scratch.Dir() + "/nz").c_str(), OpenPafType_Mapped, error, sizeof(error) - 1)) << error;
    EXPECT_EQ(AllRecords(nz), AllRecords(db));
}

// No expansion is written down here: the database's own look-up and the code records must agree
// word by word, including on the empty word and on the lower-case "st".
TEST(PafDb, StreetWordsWrittenOutAsTheCodeRecordsDo) {
    OpenSet s(samplesets::Australian(), OpenPafType_Mapped);
    ASSERT_EQ(0, s.rc) << s.error;
    // A reference into the database, so it must not be used after s is gone.
    const CodeRecs& codes = s.db.Codes();
    for (const bool suffix : {false, true}) {
        const int section = suffix ? CodeRecs::StreetSuffixes : CodeRecs::StreetTypes;
        // Besides every abbreviation: unknown words of up to eight letters
        // and longer, and an abbreviation's first letter alone.
        std::vector<std::string> words = {"", "XYZZY", "st", "N", "C", "CRESCENT", "BOULEVARDE", "PARKWAYS"};
        for (int i = 1; i <= codes.Count(section); ++i)
            words.push_back(codes.Abbreviated(section, static_cast<unsigned>(i)));
        // Eight words are fixed, so more than ten means that at least three abbreviations came
        // from the section. Without this an empty section would pass on the fixed words alone.
        ASSERT_GT(words.size(), 10u);
        for (const std::string& word : words)
            EXPECT_EQ(suffix ? codes.ExpandStreetSuffix(word.c_str()) : codes.ExpandStreetType(word.c_str()),
                      s.db.ExpandedStreetWord(suffix, word))
                << suffix << " " << word;
    }
}

// Each case writes an intact set, damages it through a function that gets the folder, and only
// then opens it, so the expected code can be put down to that one change.
TEST(PafDb, OpenFailures) {
    struct Case {
        const char* label;
        int type;
        std::function<void(const std::string&)> damage;
        int expected;
    };
    using arfset::Path;
    // The one-byte contents for Code.cpr are built with an explicit length, because a string made
    // from the literal alone would end at the zero and be empty.
    const Case cases[] = {
        {"no PAF.ver", 1, [](const std::string& d) { std::filesystem::remove(Path(d, "PAF.ver")); }, ERR_PAF_NOT_FOUND},
        {"no PAF.ver, image", 4, [](const std::string& d) { std::filesystem::remove(Path(d, "PAF.ver")); }, ERR_PAF_NOT_FOUND},
        {"border count", 1,
         [](const std::string& d) {
             std::string b = arfset::ReadFile(Path(d, "Border.cdb"));
             b[1] = 6;
             arfset::WriteFile(Path(d, "Border.cdb"), b);
         },
         ERR_PAF_BORDER_CORRUPT},
        {"too many localities", 1, [](const std::string& d) { arfset::SetVersionKey(d, "Localities", "40000"); },
         ERR_PAF_TOO_MANY_LOCALITIES},
        {"no postcode file", 1, [](const std::string& d) { std::filesystem::remove(Path(d, "Postcode.idx")); },
         ERR_FILEREADING_OPEN},
        {"no group file", 2, [](const std::string& d) { std::filesystem::remove(Path(d, "Group.db")); },
         ERR_VBASE_OPEN_PAF},
        {"no street index", 3, [](const std::string& d) { std::filesystem::remove(Path(d, "Group.in2")); },
         ERR_DBINDEX_OPEN},
        {"damaged Code.cpr", 1, [](const std::string& d) { arfset::WriteFile(Path(d, "Code.cpr"), std::string("\0", 1)); },
         ERR_PAF_CODE_CORRUPT},
        {"image without Group.db size", 4, [](const std::string& d) { arfset::SetVersionKey(d, "Group.db", "0"); },
         ERR_PAF_ZERO_FILE_SIZE},
        {"image with a wrong size", 4, [](const std::string& d) { arfset::SetVersionKey(d, "Locality.db", "3"); },
         ERR_PAF_OPEN_SIZEOUT},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that one case's damage does not reach the next.
        TestScratch scratch;
        arfset::Set set = samplesets::Australian();
        set.codeFile = true;
        arfset::Write(set, scratch.Dir());
        c.damage(scratch.Dir());
        PafDb db;
        // Starts with text that is no message, so the checks below fail if Open leaves the buffer
        // untouched.
        char error[256] = "x";
        EXPECT_EQ(c.expected, db.Open(scratch.Dir().c_str(), c.type, error, 255)) << c.label;
        if (c.expected == ERR_PAF_NOT_FOUND || c.expected == ERR_FILEREADING_OPEN) {
            EXPECT_NE(std::string::npos, std::string(error).find(scratch.Dir())) << c.label << ": " << error;
        }
        if (c.expected == ERR_PAF_NOT_FOUND) {
            EXPECT_EQ("cannot read the version file " + Path(scratch.Dir(), "PAF.ver"), error) << c.label;
        }
        // A failed Open must not leave the object half open, whichever step failed.
        EXPECT_FALSE(db.IsOpen());
    }
}

// Record counts that differ from PAF.ver: 627 and one line on standard
// error, once until a set opens again.
TEST(PafDb, VersionMismatchIsLoggedOnce) {
    TestScratch scratch;
    const std::string bad = scratch.Path("bad"), good = scratch.Path("good");
    arfset::Write(samplesets::Australian(), bad);
    arfset::Write(samplesets::Australian(), good);
    // The set holds 14 points, so 15 disagrees with the files while the rest of the version file
    // still fits.
    arfset::SetVersionKey(bad, "Points", "15");
    LogArfError(0, nullptr, nullptr);  // a failure an earlier test logged is forgotten
    testing::internal::CaptureStderr();
    // Each turn uses a new PafDb, yet one line is expected in all, so the memory of having logged
    // cannot live in the object.
    for (int i = 0; i < 2; ++i) {
        PafDb db;
        // Without an error buffer the call passes null and length 0 and still gets its code.
        EXPECT_EQ(ERR_PAF_VERSION_MISMATCH, db.Open(bad.c_str(), 1, nullptr, 0));
    }
    EXPECT_EQ("ARF error 627: version doesn't match. " + bad + "\n", testing::internal::GetCapturedStderr());

    PafDb ok;
    // This success, in a different object from the failing ones, is what allows the next mismatch
    // to be logged again.
    ASSERT_EQ(0, ok.Open(good.c_str(), 1, nullptr, 0));
    // Gtest allows one capture of standard error at a time; the first one ended when its text was
    // fetched above.
    testing::internal::CaptureStderr();
    PafDb again;
    EXPECT_EQ(ERR_PAF_VERSION_MISMATCH, again.Open(bad.c_str(), 1, nullptr, 0));
    EXPECT_EQ("ARF error 627: version doesn't match. " + bad + "\n", testing::internal::GetCapturedStderr());
}

TEST(PafDb, RangeSearches) {
    OpenSet s(samplesets::Australian());
    ASSERT_EQ(0, s.rc) << s.error;
    PafDb& db = s.db;
    PafRec rec;
    // 0 and 15 are the numbers just outside the 14 points.
    EXPECT_EQ(ERR_READPOINT_INVALID_RECNO, db.ReadPointRec(0, rec));
    EXPECT_EQ(ERR_READPOINT_INVALID_RECNO, db.ReadPointRec(15, rec));
    // Point -> group: the group whose range holds it; points after the last
    // range go to the last group; the last groups have no points.
    const long expectedGroup[] = {0, 1, 1, 1, 1, 2, 2, 2, 4, 4, 5, 6, 7, 9, 9};
    // Entry 0 of the table is only a filler, so that the point number can be the index. Points 5
    // to 7 lie in group 2 and point 8 in group 4: group 3 has no points and is never the answer.
    for (long point = 1; point <= 14; ++point) {
        long group = 0;
        ASSERT_EQ(0, db.GroupFromPoint(point, group));
        EXPECT_EQ(expectedGroup[point], group) << point;
        // Asked twice in a row, so that an answer cannot depend on what the first search left
        // behind.
        long again = 0;
        ASSERT_EQ(0, db.GroupFromPoint(point, again));
        EXPECT_EQ(group, again);
    }
    // Locality 2 is missing from the table because its range is empty, as the end of this test
    // shows; group 2 therefore leads to locality 3.
    const long expectedLocality[] = {0, 1, 3, 3, 3, 4, 4, 5, 5, 5};
    for (long group = 1; group <= 9; ++group) {
        long locality = 0;
        ASSERT_EQ(0, db.LocalityFromGroup(group, locality));
        EXPECT_EQ(expectedLocality[group], locality) << group;
    }
    ASSERT_EQ(0, db.ReadGroupRec(9, rec));
    EXPECT_EQ(rec.Group.FirstPointRecno, rec.Group.EndPointRecno);  // no points

    // Every group starts at point 1 (the first ones have none): nothing to
    // interpolate over, and the points belong to the last group.
    arfset::Set flat;
    arfset::Locality only = samplesets::Place("FLATLAND", "SA", 5000);
    arfset::Group last = samplesets::Street("LAST", "ST");
    last.points = {samplesets::House(30000100, 1), samplesets::House(30000101, 2)};
    only.groups = {samplesets::Street("FIRST", "ST"), samplesets::Street("SECOND", "ST"), last};
    flat.localities = {only};
    OpenSet f(flat);
    ASSERT_EQ(0, f.rc) << f.error;
    // All three groups have 1 as their first point, so stopping at the first match would give
    // group 1. The points belong to the last group with that start, 3.
    for (long point : {1L, 2L}) {
        long group = 0;
        ASSERT_EQ(0, f.db.GroupFromPoint(point, group));
        EXPECT_EQ(3, group);
    }
    ASSERT_EQ(0, db.ReadLocalityRec(2, rec));
    EXPECT_EQ(rec.Locality.FirstGroupRecno, rec.Locality.EndGroupRecno);  // no groups
}

TEST(PafDb, Finders) {
    OpenSet s(samplesets::Australian());
    ASSERT_EQ(0, s.rc) << s.error;
    PafDb& db = s.db;
    PafRec rec;

    struct LocalityCase {
        const char* name;
        bool prefix;
        const char* found;
    };
    const LocalityCase localities[] = {{"SUNNYVALE", false, "SUNNYVALE"}, {"SUNNY", false, ""}, {"SUNNY", true, "SUNNYVALE"},
                                       {"AARDVARK", false, ""},         {"ZZZ", true, ""},     {"WESTON", false, "WESTON"},
                                       {"BELCONNEN", false, "BELCONNEN"}};
    // A search that finds nothing still returns 0, and the empty name is the sign of it. The
    // record is shared by the cases, so SUNNY after SUNNYVALE also shows that the earlier find is
    // cleared.
    for (const LocalityCase& c : localities) {
        ASSERT_EQ(0, db.FindLocality(c.name, c.prefix, rec));
        EXPECT_STREQ(c.found, rec.Locality.LocalityName) << c.name;
    }

    // Street names (and alternate names) by the street name index.
    auto streets = [&](const char* name, bool prefix) {
        std::string found;
        int position = 0;
        // The caller moves on by raising position by one until an empty name comes back; the guard
        // ends the loop should that never happen.
        for (int guard = 0; guard < 50; ++guard, ++position) {
            EXPECT_EQ(0, db.FindByStreet(name, prefix, position, rec));
            // A hit on an alternate name also leads to its main street, so the alternate is looked
            // at first. Otherwise OLD SMITH would be listed as SMITH.
            const char* street = rec.AlternStreet.AlternateStreetName[0] ? rec.AlternStreet.AlternateStreetName
                                                                         : rec.Group.StreetName;
            if (!street[0])
                break;
            found += std::string(street) + ";";
        }
        return found;
    };
    EXPECT_EQ("SMITH;", streets("SMITH", false));
    EXPECT_EQ("OLD SMITH;", streets("OLD SMITH", false));
    EXPECT_EQ("", streets("SMIT", false));
    EXPECT_EQ("GAMMA;", streets("GA", true));
    // An empty name as a prefix matches every street, in sorted order and with alternate names in
    // their place; as an exact name it matches none.
    EXPECT_EQ("ALPHA;BENJAMIN;BETA;GAMMA;JONES;KING;LANE;OLD SMITH;SMITH;", streets("", true));
    EXPECT_EQ("", streets("", false));

    char name[40];
    int position = 0;
    ASSERT_EQ(0, db.FindStreetNames("JO", name, position));
    EXPECT_STREQ("JONES", name);
    position = 0;
    // The buffer still holds JONES here, so the empty result shows that a name this long clears it
    // instead of leaving the old answer.
    ASSERT_EQ(0, db.FindStreetNames(std::string(33, 'J').c_str(), name, position));
    EXPECT_STREQ("", name);

    // Both numbers go in and come out: postcode 0 does not restrict the search, and the postcode
    // of the building found is handed back.
    int buildingPosition = 0, postcode = 0;
    ASSERT_EQ(0, db.FindBuilding("CENTRAL", buildingPosition, postcode, rec));
    EXPECT_EQ(30000004u, rec.Point.Dpid);
    EXPECT_EQ(2617, postcode);
    // One step past the hit asks for the next building; there is none, and the position comes back
    // as 0.
    ++buildingPosition;
    ASSERT_EQ(0, db.FindBuilding("CENTRAL", buildingPosition, postcode, rec));
    EXPECT_EQ(0, buildingPosition);
    // Given a postcode, the search is limited to it. The only CENTRAL building is in 2617, so
    // nothing is found in 2000.
    postcode = 2000;
    ASSERT_EQ(0, db.FindBuilding("CENTRAL", buildingPosition, postcode, rec));
    EXPECT_EQ(0u, rec.Point.Dpid);

    // Delivery point identifiers; in the Australian set also street and locality ones.
    struct DpidCase {
        long dpid;
        const char* expected;
    };
    // The text shows how far each identifier reaches: a point gives number, street and locality, a
    // street gives number 0, and a locality gives an empty street between two spaces. The last two
    // identifiers match nothing and give only the 0 and the spaces.
    const DpidCase dpids[] = {
        {30000012, "12 SMITH SUNNYVALE"}, {26000100, "0 BENJAMIN BELCONNEN"}, {28000010, "0  BELCONNEN"},
        {25999999, "0  "},                {30000099, "0  "},
    };
    for (const DpidCase& c : dpids) {
        ASSERT_EQ(0, db.SearchDpidIndex(c.dpid, rec));
        EXPECT_EQ(c.expected, std::to_string(rec.Point.StreetNumber1) + " " + rec.Group.StreetName + " " +
                                  rec.Locality.LocalityName)
            << c.dpid;
    }
    // Address identifiers through AddrId.hin: points, streets and localities.
    ASSERT_EQ(0, db.FindByAddressId("30000014", rec));
    EXPECT_EQ(16u, rec.Point.StreetNumber2);
    EXPECT_STREQ("SUNNYVALE", rec.Locality.LocalityName);
    // An identifier can be passed as a number or as text; this one is a street, found here with
    // its locality.
    ASSERT_EQ(0, db.FindByAddressId(26000100L, rec));
    EXPECT_STREQ("BENJAMIN", rec.Group.StreetName);
    EXPECT_STREQ("BELCONNEN", rec.Locality.LocalityName);
    ASSERT_EQ(0, db.FindByAddressId("28000010", rec));
    EXPECT_STREQ("BELCONNEN", rec.Locality.LocalityName);
    ASSERT_EQ(0, db.FindByAddressId("NOSUCHID", rec));
    EXPECT_STREQ("", rec.Locality.LocalityName);

    long first = 0, end = 0, neighbour = 0;
    // Gives a range of positions counted from 0, with the end not included. Locality 1 has the
    // single position 0, which leads to neighbour 5; locality 2 has an equal first and end, so no
    // neighbours.
    ASSERT_EQ(0, db.GetBorderLocalityRange(1, first, end));
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, end);
    ASSERT_EQ(0, db.GetBorderLocality(first, neighbour));
    EXPECT_EQ(5, neighbour);
    ASSERT_EQ(0, db.GetBorderLocalityRange(2, first, end));
    EXPECT_EQ(first, end);

    EXPECT_TRUE(db.IsInvalidSuburbAlias("NORTH BEACH", "SUNNYVALE", "NSW"));
    // The same words in one argument are no match: alias and locality are compared separately.
    EXPECT_FALSE(db.IsInvalidSuburbAlias("NORTH BEACH SUNNYVALE", "", "NSW"));
}

// ARF/DpidIndexInMemory: a mapped set reads its DPID index into memory (and
// keeps no file of it open) unless the setting says "No"; look-ups answer
// the same either way.
TEST(PafDb, DpidIndexInMemoryUnlessTheSettingSaysNo) {
    // Counts this process's open descriptors by following the links under /proc/self/fd. The
    // comparison takes the last nine characters, slash included. A descriptor that cannot be
    // resolved is skipped through the error code instead of throwing.
    auto openIndexFiles = [] {
        int n = 0;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
            if (!ec && target.size() >= 9 && target.compare(target.size() - 9, 9, "/Dpid.in1") == 0) ++n;
        }
        return n;
    };
    const char* saved = std::getenv("CORVANE_CONFIG_FILE");
    // Copied because setenv may change the storage that getenv pointed to; afterwards saved only
    // tells whether the variable existed.
    const std::string previous = saved ? saved : "";
    // Beside the set's scratch folder, which a second one of this test would share.
    const std::string config = std::string(CORVANE_TEST_TMP) + "/dpid_index_" + std::to_string(getpid()) + ".cfg";
    for (const char* setting : {"", "ARF/DpidIndexInMemory=No\n", "ARF/DpidIndexInMemory=yes\n"}) {
        // The same path is rewritten for each setting, so every Open has to pick up the new
        // contents rather than those of the turn before.
        WriteBytes(config, setting);
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        OpenSet s(samplesets::Australian(), OpenPafType_Mapped);
        ASSERT_EQ(0, s.rc) << s.error;
        // Without this check, a count of 0 below could simply mean that the set has no such file.
        ASSERT_TRUE(std::filesystem::exists(s.scratch.Path("Dpid.in1")));
        // One open descriptor is expected for "No" alone; an empty configuration and "yes" both
        // expect none.
        EXPECT_EQ(openIndexFiles(), *setting && std::strstr(setting, "No") ? 1 : 0) << setting;
        PafRec rec;
        ASSERT_EQ(0, s.db.SearchDpidIndex(30000012, rec)) << setting;
        EXPECT_STREQ("SMITH", rec.Group.StreetName);
    }
    std::filesystem::remove(config);
    // A variable that was not set before is removed again, not left behind as an empty one.
    if (saved)
        setenv("CORVANE_CONFIG_FILE", previous.c_str(), 1);
    else
        unsetenv("CORVANE_CONFIG_FILE");
}

TEST(PafDb, IdentifiersOfOtherSets) {
    OpenSet nz(samplesets::NewZealand());
    ASSERT_EQ(0, nz.rc) << nz.error;
    PafRec rec;
    ASSERT_EQ(0, nz.db.SearchDpidIndex(28000000, rec));  // a point in a named set
    EXPECT_EQ(12u, rec.Point.StreetNumber1);
    EXPECT_STREQ("PONSONBY", rec.Locality.LocalityName);
    // A file that the set does not have is an error, unlike a search without a match, which
    // returns 0 and an empty record.
    EXPECT_EQ(ERR_PAF_NO_SYNONYM_FILE, nz.db.ReadSynonymRec(1, rec, false));
    long neighbour = 0;
    EXPECT_EQ(ERR_PAF_NO_BORDER_FILE, nz.db.GetBorderLocality(0, neighbour));

    arfset::Set gnafSet = samplesets::Gnaf();
    gnafSet.extraAddressIds = {{"GAVIC000000001", 2 * 2}};  // leads to a point of another identifier
    OpenSet gnaf(gnafSet);
    ASSERT_EQ(0, gnaf.rc) << gnaf.error;
    ASSERT_EQ(0, gnaf.db.FindByAddressId("GAVIC411711442", rec));
    EXPECT_STREQ("3", rec.Point.FlatNumber);
    EXPECT_STREQ("CARLTON", rec.Locality.LocalityName);
    // The index entry alone is not enough: the point it leads to carries a different identifier,
    // so the result is empty, as for an unknown one.
    ASSERT_EQ(0, gnaf.db.FindByAddressId("GAVIC000000001", rec));
    EXPECT_STREQ("", rec.Point.AddressId);
    EXPECT_STREQ("", rec.Locality.LocalityName);
    // This is the identifier of the street itself, the GroupDID of group 1.
    ASSERT_EQ(0, gnaf.db.FindByAddressId("VIC1234567", rec));
    EXPECT_STREQ("LYGON", rec.Group.StreetName);
    ASSERT_EQ(0, gnaf.db.ReadPointRec(1, rec));
    EXPECT_EQ('R', rec.Point.PrimaryPointFlag);
    EXPECT_NEAR(-37.7990013, rec.Point.Latitude, 1e-7);

    TestScratch bare;
    arfset::Set plain = samplesets::Australian();
    plain.addrIdIndex = plain.dpidIndex = false;
    arfset::Write(plain, bare.Dir());
    PafDb db;
    ASSERT_EQ(0, db.Open(bare.Dir().c_str(), 1, nullptr, 0));
    // The full sample set does hold point 30000012, so the error comes from the missing index and
    // not from an unknown identifier.
    EXPECT_EQ(ERR_PAF_NO_ADDRESSID_INDEX, db.FindByAddressId(30000012L, rec));
}

TEST(PafDb, PostcodesAndSortPlans) {
    // The set is written with and without the .hin postcode index, and both must give the same
    // records.
    for (bool hin : {false, true}) {
        arfset::Set set = samplesets::Australian();
        set.postcodeHin = hin;
        OpenSet s(set);
        ASSERT_EQ(0, s.rc) << s.error;
        struct Case {
            int postcode;
            std::vector<int> records;
        };
        // Results are signed like the numbers in DecodedNameAndState: 2000 gives -1, the synonym
        // NORTH BEACH, and 3, the locality SUNNYVALE. Unused and out-of-range postcodes give an
        // empty list, not an error.
        const Case cases[] = {{2000, {-1, 3}}, {800, {2}}, {2001, {}}, {2617, {1}}, {0, {}}, {10000, {}}};
        for (const Case& c : cases) {
            PafDbPostcodeSearcher searcher;
            ASSERT_EQ(0, searcher.BeginLookup(s.db, c.postcode));
            std::vector<int> found;
            int record = 0;
            for (int guard = 0; guard < 20; ++guard) {
                ASSERT_EQ(0, searcher.GetNext(record));
                // Record 0 ends the list, which works because record numbers start at 1.
                if (!record)
                    break;
                found.push_back(record);
            }
            // The order in which the searcher delivers records is not part of the check.
            std::sort(found.begin(), found.end());
            EXPECT_EQ(c.records, found) << c.postcode << (hin ? " hin" : " idx");
        }
    }

    OpenSet s(samplesets::Australian());
    ASSERT_EQ(0, s.rc);
    // For 2000 the sample plans give 0 + 1 = 1 and 300 + 5 = 305. A result of 0 means no plan, as
    // for postcodes out of range or a set without plans.
    EXPECT_EQ(2000 % 100 + 1, s.db.PostcodeToSortPlan(2000, false));
    EXPECT_EQ(300 + 2000 % 7, s.db.PostcodeToSortPlan(2000, true));
    EXPECT_EQ(0, s.db.PostcodeToSortPlan(0, false));
    EXPECT_EQ(0, s.db.PostcodeToSortPlan(10000, true));
    int month = 0, year = 0;
    ASSERT_EQ(0, s.db.GetSortPlanDates("", month, year));
    EXPECT_EQ(3, month);
    EXPECT_EQ(2024, year);

    OpenSet none(samplesets::NewZealand());
    ASSERT_EQ(0, none.rc);
    EXPECT_EQ(0, none.db.PostcodeToSortPlan(1011, false));
    EXPECT_EQ(0, none.db.PostcodeToSortPlan(1011, true));
}

TEST(PafDb, PointsOfInterestFiles) {
    OpenSet s(samplesets::Australian());
    ASSERT_EQ(0, s.rc);
    Db3TestField name = Db3Field_("PoiName", 5, 8, 0, 0, 0, 8);
    Db3TestField locality = Db3Field_("LocalityRecno", 5, 4, 0, 0, 0, 4);
    Db3TestField kind = Db3Field_("Kind", 5, 4, 0, 0, 0, 4);
    // The explicit length of 8 keeps the three zeros that pad OPERA; a plain literal would stop
    // after five characters.
    std::vector<std::vector<Db3Cell>> cells = {{std::string("OPERA\0\0\0", 8), std::string("0003"), std::string("ARTS")}};
    Db3TestOptions options;
    options.metaData = {"ByStateCount=1"};
    // These files are added after the set was opened, so GetPoiFile has to look for them when it
    // is called.
    s.scratch.Write("Sights_Poi.qzdb", Db3Build({name, locality, kind}, cells, options));
    s.scratch.Write("Sights_Poi.tin", TinBuild({{"OPERA", {1}}}));
    s.scratch.Write("Broken_Poi.qzdb", Db3Build({locality, kind}, {{std::string("0003"), std::string("ARTS")}}, options));
    s.scratch.Write("Broken_Poi.tin", TinBuild({{"OPERA", {1}}}));

    PoiFileInfo first, second, broken;
    std::string error;
    ASSERT_EQ(0, s.db.GetPoiFile("Sights", first, error)) << error;
    // Field numbers count from 1 in the order given to the builder, and 0 marks a field that the
    // file lacks.
    EXPECT_EQ(1, first.PoiNameField);
    EXPECT_EQ(2, first.LocalityRecnoField);
    EXPECT_EQ(0, first.LatitudeField);
    EXPECT_TRUE(first.byState);
    EXPECT_EQ(nullptr, first.hashIndex);
    EXPECT_EQ(nullptr, first.words);
    ASSERT_EQ(0, s.db.GetPoiFile("Sights", second, error));
    // The second request gets the same database object, not a second opening of the file.
    EXPECT_EQ(first.database, second.database);
    // This file was built without PoiName; the error text names the table and the missing field.
    EXPECT_EQ(ERR_PAF_FIELD_NOT_IN_FILE, s.db.GetPoiFile("Broken", broken, error));
    EXPECT_EQ("TestDb.PoiName", error);
}

// Eight threads read every point of one database at once and agree with one thread.
TEST(PafDb, ConcurrentReaders) {
    OpenSet s(samplesets::Australian(), OpenPafType_Disk);
    ASSERT_EQ(0, s.rc);
    const std::string expected = AllRecords(s.db);
    // Sized before the threads start, so each one writes its own element and the vector never
    // moves; no lock is needed.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own records inside AllRecords and shares only the database. The
            // text of the last round is what gets compared, while return codes are checked in
            // every round.
            for (int round = 0; round < 20; ++round)
                results[static_cast<size_t>(t)] = AllRecords(s.db);
        });
    // All threads must have ended before the results are read, and before s and the vectors they
    // refer to go away.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& r : results)
        EXPECT_EQ(expected, r);
}
