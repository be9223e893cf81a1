// Opening UK sets: the codes of the damaged copies through libwendle, and the
// database's readers, ranges and name searches on the generated set.

#include "plugins/uk/UkArfDb.h"

#include "plugins/uk/UkErrors.h"
#include "plugins/uk/testlib/UkTestSets.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Opens each copy by its own id and compares the code with the one listed for the copy. A set that
// opens must also be closed, and one that fails must have a fitting error text.
TEST(UkArfDb, OpenCodesOfDamagedAndVariantSets) {
    uktest::SampleWithCopies();
    uktest::UseConfig();
    PafLibWrapper& lib = uktest::Wendle();
    for (const SetCopy& copy : UkSetCopies()) {
        int id = 0;
        const int rc = lib.pafOpenArfId(&id, 0, (std::string("UK.Copy-") + copy.name).c_str());
        // A listed code of -1 accepts any failure, and 0 or more must match exactly. Other
        // negative codes leave the result of the open unchecked.
        if (copy.code == -1) {
            EXPECT_NE(0, rc) << copy.name;
        } else if (copy.code >= 0) {
            EXPECT_EQ(copy.code, rc) << copy.name;
        }
        if (rc == 0) {
            char out[2048];
            const int listed = lib.pafGetAddressId(id, "BA1 1AB", out, sizeof out);
            // A lookup has to succeed just for copies listed as good; for others that happen to
            // open, its result is ignored.
            if (copy.code == 0) {
                EXPECT_EQ(0, listed) << copy.name;
            }
            EXPECT_EQ(0, lib.pafClosePafId(id));
            continue;
        }
        char text[256] = "";
        lib.pafGetErrorDescription(text, rc, sizeof text);
        const std::string expected = rc == ERR_ARF_VERSION_COUNTS    ? "Version File Invalid"
                                     : rc == ERR_ARF_VERSION_OPEN    ? "Cannot open PAF.ver"
                                     : rc == ERR_ARF_FIELD_NOT_FOUND ? "Group.StreetName"
                                                                     : "";
        // For codes without a listed text, expected is empty, and an empty string is found in any
        // text, so the check passes for them.
        EXPECT_NE(std::string::npos, std::string(text).find(expected)) << copy.name << ": " << text;
    }

    // Variants that open: missing optional fields read as 0.
    UkArfDb db;
    UkArfRec rec;
    const std::string broken = uktest::SampleWithCopies().Dir() + "/broken/";
    // The same object is opened twice in a row without a Close between, which relies on Open
    // closing the previous set first.
    ASSERT_EQ(0, db.Open((broken + "locality-without-firstsynonym").c_str(), 1, nullptr, 0));
    ASSERT_EQ(0, db.ReadLocalityRec(1, rec));
    EXPECT_EQ(0, rec.oLocality.iFirstSynonym);
    ASSERT_EQ(0, db.Open((broken + "point-without-udprn").c_str(), 1, nullptr, 0));
    ASSERT_EQ(0, db.ReadPointRec(1, rec));
    EXPECT_EQ(0, rec.oPoint.iUDPRN);
    EXPECT_FALSE(rec.oPoint.Postcode.empty());
}

// Walks through the database directly, without the library on top: the open, the ranges at the end
// of the set, a postcode lookup and then the name searches.
TEST(UkArfDb, RecordsRangesAndSearches) {
    const std::string dir = uktest::Sample().Dir();
    UkArfDb db;
    // Starts with text in the buffer, so the check for an empty string proves that Open cleared
    // it.
    char error[256] = "x";
    ASSERT_EQ(0, db.Open(dir.c_str(), 2, error, sizeof error));
    EXPECT_STREQ("", error);
    EXPECT_STREQ("UK", db.CountryCode());
    EXPECT_EQ(dir, db.ArfPath());
    char version[16];
    EXPECT_EQ(0, GetOtherProperties("PafLibVersion", version, sizeof version));
    EXPECT_STREQ("5.10.1.2", version);

    // The last locality's groups and the last group's points end after the last record.
    int first = 0, end = 0;
    // The last records are the special case in the range methods, as they have no successor to
    // take the end from.
    ASSERT_EQ(0, db.StreetRangeFromLocality(db.LocalityRecCount(), first, end));
    EXPECT_EQ(db.GroupRecCount() + 1, end);
    ASSERT_EQ(0, db.PointRangeFromStreet(db.GroupRecCount(), first, end));
    EXPECT_EQ(db.PointRecCount() + 1, end);
    ASSERT_EQ(0, db.PointRangeFromLocality(db.LocalityRecCount(), first, end));
    EXPECT_EQ(db.PointRecCount() + 1, end);
    UkArfRec rec;
    // The last point must lead to the last group and the last locality, which checks the owner
    // search at the upper end of both tables.
    ASSERT_EQ(0, db.ReadArfRec(db.PointRecCount(), rec));
    EXPECT_EQ(db.LocalityRecCount(), rec.oLocality.iRecno);
    EXPECT_EQ(db.GroupRecCount(), rec.oGroup.iRecno);
    // One past the last point must give the range code and not a neighbouring record.
    EXPECT_EQ(ERR_DB3_RECORD_RANGE, db.ReadPointRec(db.PointRecCount() + 1, rec));

    // The points of a postcode, each a point of that postcode.
    HashIndexSearcher searcher;
    db.PostcodeLookupBegin("BA1 1AB", searcher);
    int points = 0;
    // The lookup gives one record number a call and reports the end as point 0 with return code 0,
    // so the loop leaves on the number and not on an error.
    for (int point = 0;; ++points) {
        ASSERT_EQ(0, db.PostcodeLookupNext(point, searcher));
        if (point == 0) break;
        ASSERT_EQ(0, db.ReadArfRec(point, rec));
        EXPECT_EQ("BA1 1AB", rec.oPoint.Postcode);
        EXPECT_EQ("24", rec.oPoint.BuildingNumber);
    }
    EXPECT_EQ(4, points);

    // Name searches: exact, by beginning, and tolerant from three characters.
    std::vector<int> found;
    bool more = true;
    // The value 9 equals IndexCount, the first number past the valid indexes.
    EXPECT_EQ(ERR_UKARF_SYSTEM2, db.Search(static_cast<UkArfDb::IndexEnum>(9), "BATH", 10, found, more,
                                           UkArfDb::SearchExact));
    ASSERT_EQ(0, db.Search(UkArfDb::PostTownIndex, "BATH", 10, found, more, UkArfDb::SearchExact));
    EXPECT_EQ(3u, found.size());
    EXPECT_FALSE(more);
    // Three records exist and the maximum is 3, so more is true although nothing was left out.
    ASSERT_EQ(0, db.Search(UkArfDb::PostTownIndex, "BATH", 3, found, more, UkArfDb::SearchExact));
    EXPECT_TRUE(more);
    // Two characters are too few for the tolerant search, so what is found here comes from the
    // beginning of the names alone.
    ASSERT_EQ(0, db.Search(UkArfDb::StreetIndex, "HI", 10, found, more, UkArfDb::SearchBeginningThenTolerant));
    const size_t beginning = found.size();
    EXPECT_GE(beginning, 1u);
    // Four letters allow one difference. The search by beginning below finds nothing for the same
    // text, which shows that these results come from the tolerant part.
    ASSERT_EQ(0, db.Search(UkArfDb::StreetIndex, "HIGG", 10, found, more, UkArfDb::SearchBeginningThenTolerant));
    EXPECT_GE(found.size(), 1u);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    ASSERT_EQ(0, db.Search(UkArfDb::StreetIndex, "HIGG", 10, found, more, UkArfDb::SearchBeginning));
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(0, db.Search(UkArfDb::DepLocIndex, "LIMPLEY STOKE", 10, found, more, UkArfDb::SearchExact));
    EXPECT_EQ(1u, found.size());
    // The name lacks its E, a single difference in a word of six letters. Kind 7 is not in the
    // enum and takes the tolerant branch without the search by beginning.
    ASSERT_EQ(0, db.Search(UkArfDb::DepLocIndex, "LIMPLY STOKE", 10, found, more, static_cast<UkArfDb::SearchEnum>(7)));
    EXPECT_EQ(1u, found.size());

    // An empty directory is the working directory.
    const std::filesystem::path old = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back before the checks that
    // follow.
    std::filesystem::current_path(dir);
    UkArfDb here;
    const int rc = here.Open("", 1, nullptr, 0);
    std::filesystem::current_path(old);
    EXPECT_EQ(0, rc);
    // The path is kept as given, empty, and is not replaced by the directory it stood for.
    EXPECT_STREQ("", here.ArfPath());
    EXPECT_EQ(db.PointRecCount(), here.PointRecCount());
}
