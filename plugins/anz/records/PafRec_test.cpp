#include "plugins/anz/records/AnzRecordErrors.h"
#include "plugins/anz/records/PafRec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(PafRec, ClearSecondaryInfo) {
    PointRec building;
    building.Dpid = 5;
    std::strcpy(building.BuildingName1, "TOWER");
    PointRec kept = building;
    EXPECT_FALSE(kept.ClearSecondaryInfo(false));
    EXPECT_EQ(5u, kept.Dpid);
    EXPECT_STREQ("TOWER", kept.BuildingName1);
    EXPECT_TRUE(building.ClearSecondaryInfo(true));
    EXPECT_EQ(0u, building.Dpid);
    EXPECT_STREQ("", building.BuildingName1);

    PointRec flat;
    flat.Dpid = 6;
    flat.StreetNumber1 = 12;
    flat.PrimaryPointFlag = 'P';
    std::strcpy(flat.FlatNumber, "3");
    std::strcpy(flat.StreetNumberSuffix1, "A");
    EXPECT_TRUE(flat.HasFlatOrLevel());
    EXPECT_TRUE(flat.ClearSecondaryInfo(false));
    EXPECT_STREQ("A", flat.StreetNumberSuffix1);
    EXPECT_STREQ("", flat.FlatNumber);
    EXPECT_EQ(0u, flat.Dpid);
    EXPECT_EQ(0, flat.PrimaryPointFlag);
    EXPECT_EQ(12u, flat.StreetNumber1);
    EXPECT_TRUE(flat.HasPointInfo());

    PointRec postal;
    postal.PostalNumber = 9;
    postal.Dpid = 7;
    EXPECT_FALSE(postal.HasPointInfo());
}

TEST(PafRec, Comparisons) {
    GroupRec a, b;
    std::strcpy(a.StreetName, "SMITH");
    std::strcpy(b.StreetName, "SMITH");
    std::strcpy(a.GroupDID, "26000001");
    EXPECT_TRUE(a == b);
    std::strcpy(b.PostalType, "PO BOX");
    EXPECT_FALSE(a == b);

    LocalityRec l1, l2;
    l1.Postcode = l2.Postcode = 2000;
    l1.FirstGroupRecno = 4;
    EXPECT_TRUE(l1 == l2);
    std::strcpy(l2.RdNumber, "7");
    EXPECT_FALSE(l1 == l2);

    SynonymRec s1, s2;
    s1.SynonymBit5 = true;
    EXPECT_FALSE(s1 == s2);
}

TEST(PafRec, AustralianPostcodeStates) {
    struct Case {
        unsigned postcode;
        const char* state;
    };
    const Case cases[] = {{2610, "ACT"}, {2600, "ACT"}, {2619, "NSW"}, {2899, "NSW"}, {2900, "ACT"}, {800, "NT"},
                          {200, "ACT"},  {300, ""},     {8001, "VIC"}, {9999, "QLD"}, {0, ""},       {10000, ""}};
    for (const Case& c : cases) {
        char state[8] = "x";
        AuPostcodeToState(state, c.postcode);
        EXPECT_STREQ(c.state, state) << c.postcode;
    }
    EXPECT_FALSE(AuPostcodeInState("NSW", 2610));
    EXPECT_TRUE(AuPostcodeInState("ACT", 2610));
    EXPECT_FALSE(AuPostcodeInState("act", 2610));
}

TEST(PafRec, CopiesAndClears) {
    PafRec a;
    std::strcpy(a.Group.StreetName, "SMITH");
    a.GifValues = {"1", "2"};
    a.PreAddress = "ATTN";
    PafRec b(a);
    a = a;  // assignment to itself changes nothing
    EXPECT_STREQ("SMITH", a.Group.StreetName);
    EXPECT_EQ(a.GifValues, b.GifValues);
    b.Clear();
    EXPECT_STREQ("", b.Group.StreetName);
    EXPECT_TRUE(b.GifValues.empty());
    EXPECT_TRUE(b.PreAddress.empty());
    EXPECT_FALSE(b.HasGifValue());
}

TEST(TestPafRec, ReadDelimited) {
    // 25 fields: strict refuses and keeps the record, lenient fills the rest.
    std::string fields25 = "NSW";
    for (int i = 2; i <= 25; ++i)
        fields25 += "|F" + std::to_string(i);
    TestPafRec rec;
    std::strcpy(rec.State, "OLD");
    EXPECT_EQ(ERR_PAF_INVALID_DELIMITED_REC, rec.ReadDelimited(fields25.c_str(), '|', true));
    EXPECT_STREQ("OLD", rec.State);
    EXPECT_EQ(0, rec.ReadDelimited(fields25.c_str(), '|', false));
    EXPECT_STREQ("NSW", rec.State);
    EXPECT_STREQ("F25", rec.TestField25);
    EXPECT_STREQ("", rec.TestField26);
    EXPECT_TRUE(rec.TestField33.empty());
    EXPECT_EQ(0, rec.ReadDelimited((fields25 + "|F26").c_str(), '|', true));

    struct Case {
        const char* field9;
        const char* field23;
        const char* prefix;
        unsigned long number;
        uint32_t flags;
    };
    const Case cases[] = {
        {"UNIT12", "0x10", "UNIT", 12, 16},
        {"12", "010", "", 12, 8},
        {"ABCDEFGHIJKLMNO7", "-1", "ABCDEFGHIJK", 7, 0xFFFFFFFFu},
        {" 5", "abc", "", 5, 0},
    };
    for (const Case& c : cases) {
        std::string line = "VIC|3000|MELBOURNE|COLLINS|ST|||x|" + std::string(c.field9) + "||||||||||||||" + c.field23;
        ASSERT_EQ(0, rec.ReadDelimited(line.c_str(), '|', false));
        EXPECT_STREQ(c.prefix, rec.StreetNumberPrefix1) << c.field9;
        EXPECT_EQ(c.number, rec.StreetNumber1) << c.field9;
        EXPECT_EQ(c.flags, rec.InputFlags) << c.field23;
        EXPECT_EQ(3000, rec.Postcode);
    }
    // The short form of 9 fields carries the flags in field 8; text after
    // field 33 is ignored.
    ASSERT_EQ(0, rec.ReadDelimited("VIC|3000|MELBOURNE|COLLINS|ST|||0x21|7", '|', false));
    EXPECT_EQ(0x21u, rec.InputFlags);
    EXPECT_EQ(7u, rec.StreetNumber1);
    std::string line33 = "A";
    for (int i = 2; i <= 33; ++i)
        line33 += "|" + std::to_string(i);
    ASSERT_EQ(0, rec.ReadDelimited((line33 + "|34|35").c_str(), '|', true));
    EXPECT_EQ("33", rec.TestField33);
    // Over-long texts are cut to their widths.
    const std::string longName(70, 'B');
    ASSERT_EQ(0, rec.ReadDelimited(("NSW|2000|X|" + longName).c_str(), '|', false));
    EXPECT_EQ(std::string(40, 'B'), rec.StreetName);
}
