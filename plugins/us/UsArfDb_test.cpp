// Opening US sets: the codes of the damaged copies through libwendle, and the
// database's readers and ranges on the generated set.

#include "plugins/us/UsArfDb.h"

#include "plugins/us/UsErrors.h"
#include "plugins/us/testlib/UsTestSets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Opens the generated US set and its damaged or variant copies and checks what comes back. The
// first test goes through the library wrapper and compares open codes and error texts; the other
// two drive UsArfDb directly, reading records, walking indexes and asking for street ranges. They
// share the directories of the generated set, with the copies below its "broken" directory, which
// this helper names.
std::string CopyDir(const char* name) {
    return ustest::SampleWithCopies().Dir() + "/broken/" + name;
}

}  // namespace

// Each copy carries its expected code: -1 accepts any failure, 0 or more must match exactly, and
// any other negative value leaves the code itself unchecked. A set that opens is then queried and
// closed; one that fails must give a fitting error text.
TEST(UsArfDb, OpenCodesOfDamagedAndVariantSets) {
    ustest::SampleWithCopies();
    ustest::UseConfig();
    PafLibWrapper& lib = ustest::Wendle();
    for (const SetCopy& copy : UsSetCopies()) {
        int id = 0;
        const int rc = lib.pafOpenArfId(&id, 0, (std::string("US.Copy-") + copy.name).c_str());
        if (copy.code == -1) {
            EXPECT_NE(0, rc) << copy.name;
        } else if (copy.code >= 0) {
            EXPECT_EQ(copy.code, rc) << copy.name;
        }
        if (rc == 0) {
            // A set that opens answers every look-up: a result or a code.
            char buffer[1024] = "\t150\tN\tMAIN\tST\t\t\t\t\t\tSPRINGFIELD\tIL\t62701";
            // The result must be 0 only for copies expected to open cleanly. For the other copies
            // that open, the call just has to come back, with whatever code.
            const int looked = lib.pafGetDpidNonAmasId(id, buffer, sizeof buffer);
            if (copy.code == 0) {
                EXPECT_EQ(0, looked) << copy.name;
            }
            EXPECT_EQ(0, lib.pafClosePafId(id));
            continue;
        }
        char text[256] = "";
        lib.pafGetErrorDescription(text, rc, sizeof text);
        // Codes outside this list give an empty expected text, which find locates at position 0,
        // so for them the check below always passes.
        const std::string expected = rc == ERR_ARF_VERSION_OPEN        ? "Cannot open PAF.ver"
                                     : rc == ERR_ARF_VERSION_INVALID   ? "Invalid Version File"
                                     : rc == ERR_ARF_VERSION_COUNTS    ? "Version File Invalid"
                                     : rc == ERR_USARFDB_OLD_INDEX     ? "ERR_USARFDB_OLD_INDEX"
                                     : rc == ERR_ARF_FIELD_NOT_FOUND   ? "Group.streetName"
                                                                       : "";
        EXPECT_NE(std::string::npos, std::string(text).find(expected)) << copy.name << ": " << text;
    }
}

TEST(UsArfDb, RecordsRangesAndOwners) {
    const std::string dir = ustest::Sample().Dir();
    UsArfDb db;
    ASSERT_EQ(0, db.Open(dir.c_str(), 3, nullptr, 0));
    EXPECT_EQ(dir, db.ArfPath());
    EXPECT_STREQ("US", db.CountryCode());
    EXPECT_EQ(3, db.GetOpenType());
    EXPECT_TRUE(db.HavePointFile() && db.HaveCityStreetIndex() && db.HaveStreetBeginIndex());
    EXPECT_EQ(ustest::Summary().Synonyms, db.SynonymRecCount());
    // The same set opened with a trailing slash must keep the path exactly as given, and a
    // successful open must empty the error buffer, which starts as "x" to show it.
    UsArfDb slash;
    char error[256] = "x";
    ASSERT_EQ(0, slash.Open((dir + "/").c_str(), 1, error, sizeof error));
    EXPECT_EQ(dir + "/", slash.ArfPath());
    EXPECT_STREQ("", error);

    // The last locality and the last group end after the last group and point.
    UsArfRec rec;
    // The last record has no successor to take its end from, so its exclusive end must be the
    // record count plus one.
    ASSERT_EQ(0, db.ReadLocalityRec(db.LocalityRecCount(), rec));
    EXPECT_EQ(db.GroupRecCount() + 1, rec.oLocality.iEndGroup);
    ASSERT_EQ(0, db.ReadGroupAndLocalityRec(db.GroupRecCount(), rec));
    EXPECT_EQ(db.PointRecCount() + 1, rec.oGroup.iEndPoint);
    EXPECT_EQ(db.LocalityRecCount(), rec.oLocality.iRecno);
    EXPECT_EQ(ERR_DB3_RECORD_RANGE, db.ReadGroupRec(db.GroupRecCount() + 1, rec));

    // SPRINGFIELD IL 62701 and its streets by first character.
    HashIndexSearcher searcher;
    db.ZipcodeLookupBegin("62701", searcher);
    int locality = 0;
    ASSERT_EQ(0, db.ZipcodeLookupNext(locality, searcher));
    // A return of 0 alone doesn't mean a hit: the walk also ends with 0 and reports that through
    // locality 0.
    ASSERT_NE(0, locality);
    ASSERT_EQ(0, db.ReadLocalityRec(locality, rec));
    EXPECT_EQ("SPRINGFIELD", rec.oLocality.City);
    // This is a copy because rec is reused for the group reads below.
    const UsLocalityRec springfield = rec.oLocality;
    struct Case {
        char first;
        std::vector<std::string> streets;  // empty: the whole locality
    } cases[] = {
        {'M', {"MAIN", "MAPLE"}}, {'W', {"WASHINGTON"}}, {'5', {"5TH"}}, {'Q', {}},
        {'0', {}},                {' ', {}},             {'m', {}},
    };
    for (const Case& c : cases) {
        int first = -1, end = -1;
        ASSERT_EQ(0, db.StreetRangeInCity(springfield, c.first, first, end));
        // 'Q' is a valid first letter that no street here has, so its range is empty, 0 to 0. It
        // must be handled before the empty-list check, which stands for the whole locality.
        if (c.first == 'Q') {
            EXPECT_EQ(0, first);
            EXPECT_EQ(0, end);
            continue;
        }
        if (c.streets.empty()) {
            EXPECT_EQ(springfield.iFirstGroup, first) << c.first;
            EXPECT_EQ(springfield.iEndGroup, end) << c.first;
            continue;
        }
        std::vector<std::string> names;
        for (int g = first; g < end; ++g) {
            ASSERT_EQ(0, db.ReadGroupRec(g, rec));
            // Several groups can share a street name. Comparing with the last name kept is enough
            // because groups of one street lie next to each other.
            if (names.empty() || names.back() != rec.oGroup.StreetName) names.push_back(rec.oGroup.StreetName);
        }
        EXPECT_EQ(c.streets, names) << c.first;
    }
    int first = 0, end = 0;
    // 'W' is the last first letter among these streets, so its range must stop at the locality's
    // own end.
    ASSERT_EQ(0, db.StreetRangeInCity(springfield, 'W', first, end));
    EXPECT_EQ(springfield.iEndGroup, end);
    int owner = 0;
    // The end is exclusive, so end - 1 is the locality's last group. This and the first group
    // below test both edges of the owner search.
    ASSERT_EQ(0, db.LocalityFromGroup(end - 1, owner));
    EXPECT_EQ(springfield.iRecno, owner);
    ASSERT_EQ(0, db.LocalityFromGroup(springfield.iFirstGroup, owner));
    EXPECT_EQ(springfield.iRecno, owner);
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_STREQ("", db.ArfPath());
}

TEST(UsArfDb, VariantsThatOpen) {
    // One object opens every copy in turn without a Close between them, so flags and counts must
    // always come from the latest Open.
    UsArfDb db;
    UsArfRec rec;
    // Without Point.qzdb and with Points=0: every group has an empty range of points.
    ASSERT_EQ(0, db.Open(CopyDir("no-point-database-zero-points").c_str(), 1, nullptr, 0));
    EXPECT_FALSE(db.HavePointFile());
    ASSERT_EQ(0, db.ReadGroupRec(1, rec));
    EXPECT_EQ(0, rec.oGroup.iFirstPoint);
    EXPECT_EQ(0, rec.oGroup.iEndPoint);

    // Without the optional files: no synonyms, and no ranges by first character.
    ASSERT_EQ(0, db.Open(CopyDir("no-optional-files").c_str(), 1, nullptr, 0));
    EXPECT_EQ(0, db.SynonymRecCount());
    EXPECT_FALSE(db.HaveCityStreetIndex());
    ASSERT_EQ(0, db.ReadLocalityRec(1, rec));
    int first, end;
    EXPECT_EQ(ERR_USARFDB_INDEX_NOT_OPEN, db.StreetRangeInCity(rec.oLocality, 'M', first, end));

    // The old city-street coding: codes divided by the group count.
    ASSERT_EQ(0, db.Open(CopyDir("old-citystreet-index").c_str(), 1, nullptr, 0));
    EXPECT_TRUE(db.OldCityStreetIndex());
    HashIndexSearcher searcher;
    db.CityStreetLookupBegin("SPRINGFIELD", "MAIN", searcher);
    // With 10 groups, Locality 3 and Group 4 are coded 34 in the old form (3 x 10 + 4) and 37 in
    // the new one (3 x 11 + 4). Decoding 34 with 11 would give Group 1, so a wrong multiplier
    // shows up as a wrong street.
    ASSERT_EQ(0, db.CityStreetLookupNext(rec, searcher));
    EXPECT_EQ("MAIN", rec.oGroup.StreetName);
    EXPECT_EQ("62701", rec.oLocality.ZipCode);
    // The second call succeeds but finds nothing more, which group number 0 signals.
    ASSERT_EQ(0, db.CityStreetLookupNext(rec, searcher));
    EXPECT_EQ(0, rec.oGroup.iRecno);

    ASSERT_EQ(0, db.Open(CopyDir("locality-without-firstsynonym").c_str(), 1, nullptr, 0));
    ASSERT_EQ(0, db.ReadLocalityRec(1, rec));
    EXPECT_EQ(0, rec.oLocality.iFirstSynonym);
}
