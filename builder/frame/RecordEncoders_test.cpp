/*
 * Checks the record encoders against exact bytes, against the matching readers and against the
 * start of the message text. Each test fills a record, encodes it, and then compares a hex dump of
 * the buffer or reads the bytes back and compares the fields. The tests look mainly at the limits
 * where a value stops fitting: where a point changes from its seven fixed bytes to a variable
 * part, and where a number outgrows its byte width. Code bytes depend on the global gCodeRecs, so
 * the last two tests load their own lists into it before they encode.
 */
#include "builder/frame/RecordEncoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/testlib/EncoderTestSupport.h"
#include "common/ByteOrder.h"
#include "datafiles/Huffman.h"

namespace {

// Bytes come out as uppercase pairs with single blanks between them, so 0x0C 0xFF gives "0C FF"; n
// of 0 gives an empty string.
std::string Hex(const unsigned char* bytes, int n) {
    std::string out;
    // Room for two digits, the blank and the terminator.
    char b[4];
    for (int i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02X ", bytes[i]);
        out += b;
    }
    // The guard matters for n of 0, since pop_back on an empty string is undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

// A Code.cpr whose lists are given (expanded texts empty).
std::string CodeCpr(const std::vector<std::vector<std::string>>& lists) {
    std::string out;
    for (const auto& list : lists) {
        // Each list starts with its entry count in two bytes, high byte first: 600 entries give 02
        // 58. The terminated names follow, then one terminator per entry as its empty expanded
        // text.
        out += static_cast<char>(list.size() >> 8);
        out += static_cast<char>(list.size() & 255);
        for (const std::string& s : list) out += s + '\0';
        for (size_t i = 0; i < list.size(); ++i) out += '\0';
    }
    return out;
}

using RecordEncodersTest = EncoderTest;

// The texts are copied without a length check, so callers must pass ones that fit the fields. The
// fixed Dpid lets the tests expect the same head bytes, 1 C9 C3 81, for every house.
PointRec House(unsigned long long number, const char* flatType = "", const char* flatNumber = "") {
    PointRec p;
    p.Dpid = 30000001;
    p.StreetNumber1 = number;
    strcpy(p.FlatType, flatType);
    strcpy(p.FlatNumber, flatNumber);
    return p;
}

TEST_F(RecordEncodersTest, PointEdgeCases) {
    unsigned char fixed[7];
    std::string message;

    // A plain number with flat type U fits the fixed part: byte 4 holds flat number 3 and the last
    // two bytes hold house number 12 (00 0C).
    PointRec unit = House(12, "U", "3");
    PointRec back = RoundTrip(unit, message, fixed);
    EXPECT_EQ("51 C9 C3 81 03 00 0C", Hex(fixed, 7));  // 0x50 | DPID bits 24-26 (30000001 = 0x1C9C381)
    EXPECT_STREQ("3", back.FlatNumber);
    EXPECT_STREQ("U", back.FlatType);

    // The letter in 3A does not fit byte 4, so the point moves to the variable part, and the last
    // three fixed bytes carry the offset passed in instead of the numbers.
    PointRec unit3A = House(12, "U", "3A");
    unsigned char variable[kEncoderBufferSize];
    int length = 0;
    CompressPointRecFixed(unit3A, variable, length, message, fixed, 0x123456);
    EXPECT_EQ(0xD1, fixed[0]);  // 0x80 | 0x40 | 0x10 kept from the "U" test
    EXPECT_EQ("12 34 56", Hex(fixed + 4, 3));
    // The text 3A ends the record as 33 C1: the last byte is 'A' (41) with its top bit set, which
    // marks the end without a length.
    EXPECT_EQ("30 00 00 0C 14 33 C1", Hex(variable, length));  // U is flat type 20

    PointRec primary = House(2);
    primary.StreetNumber2 = 10;
    primary.PrimaryPointFlag = 'R';
    back = RoundTrip(primary, message, fixed, &length);
    EXPECT_EQ(0x79, fixed[0]);
    // The fixed part stores the end of the range as a distance from the first number: 10 - 2 = 8.
    EXPECT_EQ(8, fixed[4]);
    EXPECT_EQ(0, length);
    EXPECT_EQ(10u, back.StreetNumber2);

    struct {
        PointRec point;
        bool compact;
    } forms[] = {
        {House(5, "", "254"), true},
        {House(5, "", "255"), false},
        {House(5, "SHOP", "7"), true},
        {House(5, "APT", "7"), false},
        {House(5, "", "03"), false},  // would read back as "3"
        {House(5), true},             // byte 4 = 0: no flat number
        {House(5, "U", ""), true},
        {House(5, "", "0"), false},   // would read back as no flat number
        {House(70000), false},
    };
    // A variable length of 0 is the sign that the compact form was chosen. The fields must survive
    // in either form, and choosing the longer one is no problem to report, so the message stays
    // empty.
    for (auto& f : forms) {
        SCOPED_TRACE(f.point.FlatNumber);
        back = RoundTrip(f.point, message, fixed, &length);
        EXPECT_EQ(f.compact, length == 0);
        EXPECT_STREQ(f.point.FlatNumber, back.FlatNumber);
        EXPECT_STREQ(f.point.FlatType, back.FlatType);
        EXPECT_EQ(f.point.StreetNumber1, back.StreetNumber1);
        EXPECT_EQ("", message);
    }
    // The distance has one byte, so 100 to 355 is still compact and 100 to 356 needs the variable
    // part.
    for (unsigned long long range : {255ull, 256ull}) {
        PointRec p = House(100);
        p.PrimaryPointFlag = 'P';
        p.StreetNumber2 = 100 + range;
        back = RoundTrip(p, message, fixed, &length);
        EXPECT_EQ(range == 255, length == 0);
        EXPECT_EQ(p.StreetNumber2, back.StreetNumber2);
    }

    PointRec lot;
    lot.Dpid = 30000001;
    // The compact lot form holds one number and one letter. 12AB has a letter too many, 012 would
    // lose its leading zero, and A has no number.
    for (const char* text : {"12A", "12AB", "012", "A"}) {
        strcpy(lot.LotNumber, text);
        back = RoundTrip(lot, message, fixed, &length);
        EXPECT_EQ(strcmp(text, "12A") == 0, length == 0) << text;
        EXPECT_STREQ(text, back.LotNumber);
    }
    // The loop left "A" in the record. With 12A again, the bytes are the letter (41) followed by
    // the number 12 (00 0C).
    strcpy(lot.LotNumber, "12A");
    RoundTrip(lot, message, fixed);
    EXPECT_EQ("41 00 0C", Hex(fixed + 4, 3));

    struct {
        // The compact form takes numbers up to 262143, which is 2^18 - 1, and a single letter as
        // either prefix or suffix, not both.
        unsigned long long number;
        const char* prefix;
        const char* suffix;
        bool compact;
    } postal[] = {{262143, "", "B", true}, {262144, "", "B", false}, {5, "A", "", true}, {5, "1", "", false},
                  {5, "@", "", false},     {5, "", "AB", false},     {5, "A", "B", false}, {0, "", "", true}};
    for (const auto& c : postal) {
        PointRec p;
        p.PostalNumber = c.number;
        strcpy(p.PostalNumberPrefix, c.prefix);
        strcpy(p.PostalNumberSuffix, c.suffix);
        back = RoundTrip(p, message, fixed, &length);
        EXPECT_EQ(c.compact, length == 0) << c.number << c.prefix << c.suffix;
        EXPECT_EQ(c.number, back.PostalNumber);
        EXPECT_STREQ(c.prefix, back.PostalNumberPrefix);
        EXPECT_STREQ(c.suffix, back.PostalNumberSuffix);
    }
}

TEST_F(RecordEncodersTest, PointMessagesAndTheHeadOnlyForm) {
    unsigned char fixed[7], variable[kEncoderBufferSize];
    int length = 0;
    std::string message;
    PointRec big = House(12, "U", "3");
    // 134217728 is 2^27, one more than the 27 DPID bits can hold. The head then shows only the
    // flag bits, 50, with every DPID bit zero.
    big.Dpid = 134217728;
    EXPECT_TRUE(CompressPointRecFixed(big, variable, length, message, fixed, 0));
    EXPECT_EQ(0u, message.find("Dpid too big: 134217728. "));
    // The sentence itself is 25 characters long, so a longer message proves that the record text
    // follows it.
    EXPECT_GT(message.size(), 25u);  // followed by the point, delimited
    EXPECT_EQ("50 00 00 00", Hex(fixed, 4));

    struct {
        PointRec point;
        const char* sentence;
    } cases[] = {
        {[] { PointRec p = House(5); strcpy(p.LotNumber, "9"); return p; }(), "Lot or Postal info in House number address. "},
        {[] { PointRec p = House(5, "U", "1"); p.PrimaryPointFlag = 'P'; return p; }(), "Flat info in Primary Point. "},
        {[] { PointRec p = House(5); p.PrimaryPointFlag = 'X'; return p; }(), "Invalid Prmary Point: X. "},
        {[] { PointRec p; strcpy(p.LotNumber, "9"); p.PostalNumber = 3; return p; }(), "Postal info in Lot address. "},
        {[] { PointRec p; p.PostalNumber = 3; strcpy(p.FlatNumber, "1"); return p; }(), "House info in Postal address. "},
        {[] { PointRec p = House(5, "ZZ", "1"); return p; }(), "Unknown Flat type: ZZ. "},
        {[] { PointRec p = House(5, "U", "1\xE9"); return p; }(), "Unusual character in FlatNumber: 1\xE9. "},
    };
    for (auto& c : cases) {
        // The same message string is passed each time without being cleared. Finding the sentence
        // at position 0 therefore also shows that the encoder starts the text afresh on each call.
        EXPECT_TRUE(CompressPointRecFixed(c.point, variable, length, message, fixed, 0));
        EXPECT_EQ(0u, message.find(c.sentence)) << message;
    }
    // The unusual byte is stored as a blank.
    PointRec back;
    // fixed, variable and length still hold the result of the last table entry, so the case with
    // the unusual byte must stay last.
    bool hasVariable;
    unsigned offset;
    back.ReadFixedCompressed(fixed, hasVariable, offset);
    back.ReadVariableCompressed(variable, length, gCodeRecs, fixed);
    EXPECT_STREQ("1 ", back.FlatNumber);

    // Without a fixed output: the general form behind the 4 head bytes.
    PointRec unit = House(12, "U", "3");
    EXPECT_FALSE(CompressPointRecFixed(unit, variable, length, message, nullptr, 0));
    EXPECT_EQ("C1 C9 C3 81 30 00 00 0C 14 B3", Hex(variable, length));  // general from the start
    // A null fixed part makes the reader take the head from the start of the buffer, matching how
    // it was just written.
    back.ReadVariableCompressed(variable, length, gCodeRecs, nullptr);
    EXPECT_STREQ("3", back.FlatNumber);
    EXPECT_EQ(30000001u, back.Dpid);

    // Building names that would not fit the reader's 116 bytes are cut
    // (escaped characters, not replaced by blanks, take two bytes each).
    gbReplaceUnusualCharactersWithSpace = false;
    // Two names of 45 characters at two bytes each would need 180 bytes, well over the limit of
    // 116.
    PointRec named = House(3);
    strcpy(named.BuildingName1, std::string(45, '\x7F').c_str());
    strcpy(named.BuildingName2, std::string(45, '\x7F').c_str());
    EXPECT_TRUE(CompressPointRecFixed(named, variable, length, message, fixed, 0));
    EXPECT_LE(length, kMaxPointVariablePart);
    EXPECT_NE(std::string::npos, message.find("Building name cut to fit the point record: "));
}

TEST_F(RecordEncodersTest, GnafPointAndCoordinates) {
    unsigned char out[kEncoderBufferSize];
    int length = 0;
    std::string message;
    PointRec p;
    strcpy(p.AddressId, "GAVIC123");
    p.StreetNumber1 = 7;
    p.PrimaryPointFlag = 'F';
    // Both coordinates are whole numbers of ten-millionths (-335000000 and 1512500000), so
    // truncation loses nothing and the values read back exactly.
    p.Latitude = -33.5;
    p.Longitude = 151.25;
    p.Reliability = 2;
    EXPECT_FALSE(CompressPointRecVariable(p, out, length, message));
    EXPECT_EQ(0x10C0, (out[0] << 8) | out[1]);
    PointRec back;
    back.ReadGnafCompressed(out, length, gCodeRecs);
    EXPECT_STREQ("GAVIC123", back.AddressId);
    EXPECT_EQ('F', back.PrimaryPointFlag);
    EXPECT_DOUBLE_EQ(-33.5, back.Latitude);
    EXPECT_DOUBLE_EQ(151.25, back.Longitude);

    unsigned char coordinate[8], *cursor = coordinate;
    CopyLatLong(cursor, -33.5);
    EXPECT_EQ(coordinate + 4, cursor);
    // -335000000 as a four-byte two's complement number, high byte first.
    EXPECT_EQ("EC 08 4E 40", Hex(coordinate, 4));
    // Four signed bytes of ten-millionths: beyond them, or no number, is written as no coordinate.
    for (double degrees : {214.7483647, -214.7483648, 179.9999999}) {
        EXPECT_TRUE(LatLongFits(degrees)) << degrees;
        // CopyLatLong moves the cursor on by four bytes. Without this reset, the second value of
        // the loop would be written past the eight-byte buffer.
        cursor = coordinate;
        CopyLatLong(cursor, degrees);
        // The expected value repeats the multiplication in double, so a product that lands just
        // below a whole number truncates the same way on both sides. The cast to int32_t is
        // defined only because these values are in range.
        EXPECT_EQ(static_cast<int32_t>(std::trunc(degrees * 10000000.0)),
                  static_cast<int32_t>(ReadBigEndian32(coordinate))) << degrees;
    }
    for (double degrees : {214.7483648, -214.7483649, 300.0, -8.9e129, 1e300, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(LatLongFits(degrees)) << degrees;
        cursor = coordinate;
        CopyLatLong(cursor, degrees);
        EXPECT_EQ("00 00 00 00", Hex(coordinate, 4)) << degrees;
    }

    unsigned char text[4], *end = CopyNegTerm(text, "");
    EXPECT_EQ("80", Hex(text, static_cast<int>(end - text)));
}

TEST_F(RecordEncodersTest, GroupsLocalitiesSynonymsAndAlternates) {
    // 600 street types: positions 300 and 512 exist.
    std::vector<std::string> types;
    // The name gives the position away: entry i is T followed by 1000 + i, so T1300 is position
    // 300 and T1512 is position 512.
    for (int i = 1; i <= 600; ++i) types.push_back("T" + std::to_string(1000 + i));
    std::string cpr = CodeCpr({{"NSW"}, types, {"N"}, {"PO BOX"}, {"U"}, {"L"}});
    ASSERT_EQ(0, gCodeRecs.LoadFromMemory(reinterpret_cast<const unsigned char*>(cpr.data()), cpr.size(), false));

    unsigned char out[kEncoderBufferSize];
    int length = 0;
    std::string message;
    GroupRec g;
    g.FirstPointRecno = 1;
    strcpy(g.StreetType, "T1300");
    strcpy(g.GroupDID, "26000000");
    EXPECT_FALSE(CompressGroupRec(g, out, 3, length, message));
    // At width 3 the delivery ID is stored as its distance from 26000000, hence the three zero
    // bytes at the end.
    EXPECT_EQ("00 00 01 4A 2C 00 00 00", Hex(out, length));  // 300 - 256 = 0x2C, flags 0x40 | 0x08 | 0x02
    EXPECT_FALSE(CompressGroupRec(g, out, 4, length, message));
    // At width 4 the position takes two bytes (01 2C = 300) and the delivery ID is stored whole:
    // 018CBA80 is 26000000.
    EXPECT_EQ("00 00 00 01 4A 01 2C 01 8C BA 80", Hex(out, length));
    GroupRec back;
    back.ReadCompressed(out, length, 4, gCodeRecs);
    EXPECT_STREQ("T1300", back.StreetType);
    strcpy(g.StreetType, "T1512");
    strcpy(g.GroupDID, "25999999");
    // T1512 is in the list, but one code byte plus the flag for 256 reaches only 511, so it counts
    // as unknown. The ID is one below the base of 26000000. Both problems are reported, and the
    // record is still written, with code 0 and no ID.
    EXPECT_TRUE(CompressGroupRec(g, out, 3, length, message));
    EXPECT_EQ(0u, message.find("Unknown Street type: T1512. Group Delivery ID too small: 25999999. "));
    EXPECT_EQ("00 00 01 40 00", Hex(out, length));

    LocalityRec l;
    strcpy(l.LocalityName, "X");
    strcpy(l.State, "NSW");
    strcpy(l.LocalityDID, "29000000");
    // Two bytes end at 65535, so 70000 is reported at width 2 and reads back as 0; three bytes
    // hold it.
    l.FirstSynonymRecno = 70000;
    EXPECT_TRUE(CompressLocalityRec(l, out, length, 2, false, message));
    EXPECT_EQ(0u, message.find("Synonym rec no too high: 70000. "));
    LocalityRec lb;
    lb.ReadCompressed(out, length, gCodeRecs, 2, false);
    EXPECT_STREQ("29000000", lb.LocalityDID);  // kept as the geocode identifier
    EXPECT_EQ(0u, lb.FirstSynonymRecno);
    // With DidNumber set, the same LocalityDID is no longer accepted quietly but reported as too
    // big.
    l.DidNumber = 5;
    EXPECT_TRUE(CompressLocalityRec(l, out, length, 3, false, message));
    EXPECT_NE(std::string::npos, message.find("Locality Delivery ID too big: 29000000. "));
    l.FirstSynonymRecno = 70000;
    EXPECT_TRUE(CompressLocalityRec(l, out, length, 2, true, message));
    EXPECT_EQ(0, out[3] & 0x20);

    SynonymRec s;
    strcpy(s.Synonym, "Y");
    s.LocalityRecno = 70000;
    EXPECT_TRUE(CompressSynonymRec(s, out, length, 2, message));
    EXPECT_EQ(0u, message.find("Locality record number too big: 70000. "));
    EXPECT_FALSE(CompressSynonymRec(s, out, length, 3, message));

    AlternStreetRec a;
    strcpy(a.AlternateStreetName, "Z");
    strcpy(a.AlternateStreetSuffix, "Q");
    EXPECT_TRUE(CompressAlternStreetRec(a, out, length, message));
    EXPECT_EQ(0u, message.find("Unknown Street suffix: Q. "));
}

TEST_F(RecordEncodersTest, StatePositionsAndEmptyLists) {
    std::vector<std::string> states;
    for (int i = 1; i <= 20; ++i) states.push_back("S" + std::to_string(10 + i));
    std::string cpr = CodeCpr({states, {}, {}, {}, {}, {}});
    ASSERT_EQ(0, gCodeRecs.LoadFromMemory(reinterpret_cast<const unsigned char*>(cpr.data()), cpr.size(), false));
    unsigned char out[kEncoderBufferSize];
    int length = 0;
    std::string message;
    LocalityRec l;
    strcpy(l.LocalityName, "A");
    // S25 is position 15, the largest that four bits can hold, and S30 is position 20, beyond it.
    // S30 must come last because the byte checks after the loop read what it left in out.
    for (const char* state : {"S25", "S30"}) {
        strcpy(l.State, state);
        EXPECT_FALSE(CompressLocalityRec(l, out, length, 2, false, message));
        LocalityRec back;
        back.ReadCompressed(out, length, gCodeRecs, 2, false);
        EXPECT_STREQ(state, back.State);
    }
    EXPECT_EQ(0x10, out[length - 2]);  // position 20: high nibble, then the low byte
    EXPECT_EQ(20, out[length - 1]);

    // An empty list makes every code unknown.
    GroupRec g;
    strcpy(g.StreetType, "ST");
    strcpy(g.PostalType, "PO BOX");
    EXPECT_TRUE(CompressGroupRec(g, out, 3, length, message));
    EXPECT_EQ(0u, message.find("Unknown Street type: ST. Unknown Postal type: PO BOX. "));
}

}  // namespace
