// One delivery point against the input, as a table of the written forms that
// people use (ranges on the sides of a street, flat at number, slash as range,
// moved flat letters, floors), and the amendment letters of a chosen
// candidate.

#include "plugins/anz/validate/AnzValidate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A second number of 0 stands for input without a range. The other fields keep their initial
// values, so a row shows just what it tests.
TestPafRec Number(unsigned long first, unsigned long second = 0) {
    TestPafRec in;
    in.StreetNumber1 = first;
    in.StreetNumber2 = second;
    return in;
}

// The point is made primary so that PEN_NOT_PRIMARY_POINT stays out of the expected words. The row
// that clears the flag shows that bit joining PEN_LEVEL_WRONG.
PafRec Point(unsigned long long first, unsigned long long second = 0, const char* flat = "") {
    PafRec r;
    r.Point.StreetNumber1 = first;
    r.Point.StreetNumber2 = second;
    CopyField(r.Point.FlatNumber, flat);
    r.Point.PrimaryPointFlag = 'P';
    return r;
}

// The record comes in by value and goes back changed, so calls can nest and a row can add a level
// and a flat to one number.
template <typename Set>
TestPafRec With(TestPafRec in, Set set) {
    set(in);
    return in;
}
// For a database record the setter gets r.Point, not the whole record. One generic setter can then
// serve both overloads, since the input and the point share the field names it writes.
template <typename Set>
PafRec With(PafRec r, Set set) {
    set(r.Point);
    return r;
}

// The loop over the table turns a mode into three switches: loose matching, New Zealand and G-NAF.
// Strict leaves all three off.
enum Mode { Strict, Loose, NewZealand, NewZealandLoose, Gnaf };

}  // namespace

TEST(PointComparison, WrittenFormsOfNumbersFlatsAndLevels) {
    PafDb db;
    FindPafOptions options;
    // The loop changes options after v is built and expects Strict and Loose rows to differ, so
    // the test needs v to read this object and not a copy taken at construction.
    options.iConvertHouseNumRange = 0;
    AnzValidate v(db, options);
    // C is no fault: it records that house numbers were compared, and an agreeing numbered point
    // returns it alone.
    const uint64_t C = PEN_NUMBER_COMPARED;
    // Stands for any rejected word. The loop asks IsRejected for such rows and does not compare
    // the value.
    const uint64_t NO = PEN_NO_MATCH;
    struct Case {
        const char* what;
        TestPafRec input;
        PafRec point;
        Mode mode;
        uint64_t expected;
        // From here on the members have defaults, so a row may stop after its expected word. A
        // blank means that the comparison must raise no error letter.
        char letter = ' ';
        // Flags of the street that the point lies under, handed to ComparePoints as its third
        // argument.
        uint64_t groupWord = 0;
        int convertRange = 0;
    };
    // The setters capture the pointer and not the text, which is enough for the string literals
    // used here. The auto& parameter takes a TestPafRec or a PointRec.
    auto flat = [](const char* number) { return [=](auto& x) { CopyField(x.FlatNumber, number); }; };
    auto level = [](const char* type, const char* number) {
        return [=](auto& x) {
            CopyField(x.Level, type);
            CopyField(x.LevelNumber, number);
        };
    };
    // PostalType stays untouched, so these rows test number, prefix and suffix alone.
    auto box = [](unsigned long n, const char* prefix, const char* suffix) {
        return [=](auto& x) {
            x.PostalNumber = n;
            CopyField(x.PostalNumberPrefix, prefix);
            CopyField(x.PostalNumberSuffix, suffix);
        };
    };
    auto suffix = [](const char* s) { return [=](auto& x) { CopyField(x.StreetNumberSuffix1, s); }; };
    // A range whose ends are both even or both odd covers one side of the street: 10-14 takes 12
    // and rejects 13. Mixed ends cover both sides, so 11-14 takes 12. An input range may lie
    // inside a wider point, as 12-14 in 12-18, but 10-20 does not take the narrower point 12-14. A
    // dash may also join flat and house: 5-12 becomes flat 5 at 12, and 4-6 does the same with
    // convertRange 0 but stays a range with 2.
    const Case cases[] = {
        {"12 inside 10-14", Number(12), Point(10, 14), Strict, C | PEN_NUMBER_RANGE | PEN_NUMBER_IN_RANGE},
        {"12 inside 10-14, loose and within-range matches allowed", Number(12), Point(10, 14), Loose,
         C | PEN_NUMBER_RANGE},
        {"13 on the other side of 10-14", Number(13), Point(10, 14), Strict, NO},
        {"13 inside 11-15", Number(13), Point(11, 15), Strict, C | PEN_NUMBER_RANGE | PEN_NUMBER_IN_RANGE},
        {"12 at the end of 10-12", Number(12), Point(10, 12), Strict, C | PEN_NUMBER_RANGE},
        {"10-14 against 11 across the street", Number(10, 14), Point(11), Strict, NO},
        {"11-14 holds both sides", Number(11, 14), Point(12), Strict, C | PEN_NUMBER_RANGE | PEN_NUMBER_IN_RANGE},
        {"11-14 holds both sides, loose", Number(11, 14), Point(12), Loose, C | PEN_NUMBER_RANGE},
        {"11-14 holds both sides, New Zealand", Number(11, 14), Point(12), NewZealandLoose,
         C | PEN_NUMBER_RANGE | PEN_NUMBER_IN_RANGE},
        {"12-14 against 12-14", Number(12, 14), Point(12, 14), Strict, C},
        {"10-20 around 12-14", Number(10, 20), Point(12, 14), Strict, NO},
        {"12-14 inside 12-18, same side", Number(12, 14), Point(12, 18), Strict, C | PEN_NUMBER_RANGE},
        {"14-12 backwards", Number(14, 12), Point(12), Strict, NO, 'K'},
        {"5-12 as flat 5 at 12", Number(5, 12), Point(12, 0, "5"), Strict, PEN_DASH_TO_SLASH},
        {"4-6 stays a range", Number(4, 6), Point(6, 0, "4"), Strict, C | PEN_NUMBER_RANGE | PEN_FLAT_NUMBER_WRONG, ' ',
         0, 2},
        {"4-6 without ConvertHouseNumRange", Number(4, 6), Point(6, 0, "4"), Strict, PEN_DASH_TO_SLASH},
        {"10/12 as the range 10-12", With(Number(12), flat("10")), Point(10, 12), Strict, C | PEN_SLASH_TO_RANGE},
        {"PO Box 12 without its suffix", With(TestPafRec(), box(12, "", "")), With(PafRec(), box(12, "", "A")), Strict,
         PEN_POSTAL_SUFFIX_MISSING},
        {"PO Box prefix A against B", With(TestPafRec(), box(12, "A", "")), With(PafRec(), box(12, "B", "")), Strict, NO,
         'J'},
        {"PO Box of another number", With(TestPafRec(), box(12, "", "")), With(PafRec(), box(13, "", "")), Strict, NO},
        {"flat 12A against A12", With(Number(5), flat("12A")), Point(5, 0, "A12"), Strict, C | PEN_FLAT_NUMBER_FORM},
        {"flat 12A against 12B", With(Number(5), flat("12A")), Point(5, 0, "12B"), Strict, C | PEN_FLAT_NUMBER_WRONG},
        {"FL 3 against L 3", With(Number(5), level("FL", "3")), With(Point(5), level("L", "3")), Strict, C},
        {"FL 3 against L 3, New Zealand", With(Number(5), level("FL", "3")), With(Point(5), level("L", "3")), NewZealand,
         C | PEN_FLAT_TYPE},
        {"bare L with the point's flat", With(With(Number(5), level("L", "")), flat("1")),
         With(Point(5, 0, "1"), level("L", "3")), Strict, C | PEN_LEVEL_MISSING},
        {"bare L without a flat", With(Number(5), level("L", "")), With(Point(5), level("L", "3")), Strict,
         C | PEN_LEVEL_WRONG},
        {"level B against flat B", With(Number(5), level("B", "")), Point(5, 0, "B"), Strict, C | PEN_FLAT_NUMBER_FORM},
        {"level of another point, not primary", With(Number(5), level("L", "2")),
         With(With(Point(5), level("L", "3")), [](PointRec& p) { p.PrimaryPointFlag = 0; }), Strict,
         C | PEN_LEVEL_WRONG | PEN_NOT_PRIMARY_POINT},
        {"unnumbered point", TestPafRec(), PafRec(), Strict, 0},
        {"unnumbered point against a box", With(TestPafRec(), box(3, "", "")), PafRec(), Strict, NO},
        {"unnumbered point, G-NAF, house number given", Number(7), PafRec(), Gnaf, NO},
        {"suffix from the street name, New Zealand", With(Number(12), [](TestPafRec& in) {
             // PEN_SUFFIX_IN_STREET_NAME in the group word makes the comparison read the street
             // name as the number suffix, so this is 12A against 12B. New Zealand rejects the
             // point.
             CopyField(in.StreetName, "A");
         }),
         With(Point(12), suffix("B")), NewZealand, NO, ' ', PEN_SUFFIX_IN_STREET_NAME},
        {"suffix from the street name, Australia", With(Number(12), [](TestPafRec& in) {
             // The same 12A against 12B is kept under Australian rules, at the cost of
             // PEN_NUMBER_SUFFIX.
             CopyField(in.StreetName, "A");
         }),
         With(Point(12), suffix("B")), Strict, C | PEN_NUMBER_SUFFIX, ' ', PEN_SUFFIX_IN_STREET_NAME},
        {"suffix from the street name matches", With(Number(12), [](TestPafRec& in) {
             // Here the suffix agrees, and the expected word is C alone: the group's bit is not
             // copied into the point's word.
             CopyField(in.StreetName, "B");
         }),
         With(Point(12), suffix("B")), NewZealand, C, ' ', PEN_SUFFIX_IN_STREET_NAME},
    };
    for (const Case& c : cases) {
        // All settings are written for each row, since v and options are shared and a row must not
        // inherit the mode of the one before.
        options.bLooseMatching = c.mode == Loose || c.mode == NewZealandLoose;
        options.iConvertHouseNumRange = c.convertRange;
        v.SetNzMode(c.mode == NewZealand || c.mode == NewZealandLoose);
        v.SetGnafMode(c.mode == Gnaf);
        // Without this reset the K raised by 14-12 would still stand when the next row expects a
        // blank.
        v.SetErrorLetter(' ');
        const uint64_t word = v.ComparePoints(c.input, c.point, c.groupWord);
        if (c.expected == NO)
            EXPECT_TRUE(IsRejected(word)) << c.what << ": " << word;
        else
            EXPECT_EQ(c.expected, word) << c.what;
        // Rejected rows are checked too, because a rejection may come with a letter (K, J) or
        // without one.
        EXPECT_EQ(c.letter, v.ErrorLetter()) << c.what;
    }
}

// The unit cases call CompareFlatAndLevel directly, where full agreement is 0, while ComparePoints
// adds PEN_NUMBER_COMPARED. The option letters stay set in v until the next SetOptionLetters call,
// so the order of the steps matters.
TEST(PointComparison, FlatAndLevelOptionLetters) {
    PafDb db;
    FindPafOptions options;
    AnzValidate v(db, options);
    TestPafRec shop = Number(5);
    CopyField(shop.FlatType, "SHOP");
    CopyField(shop.FlatNumber, "12");
    PafRec s12 = Point(5, 0, "S12");
    // Option U reads SHOP 12 as the flat S12.
    v.SetOptionLetters(false, false);
    // With both letters off, SHOP has no counterpart in the point and 12 differs from S12, which
    // gives two separate faults.
    EXPECT_EQ(PEN_FLAT_TYPE | PEN_FLAT_NUMBER_WRONG, v.CompareFlatAndLevel(shop, s12.Point, false, false));
    v.SetOptionLetters(true, false);
    EXPECT_EQ(0u, v.CompareFlatAndLevel(shop, s12.Point, false, false));
    // Option V reads level G 2 as the flat G2, and level L 5 as the house L5.
    TestPafRec ground = Number(5);
    CopyField(ground.Level, "G");
    CopyField(ground.LevelNumber, "2");
    PafRec g2 = Point(5, 0, "G2");
    v.SetOptionLetters(false, true);
    EXPECT_EQ(0u, v.CompareFlatAndLevel(ground, g2.Point, false, false));
    TestPafRec onLevel;
    CopyField(onLevel.Level, "L");
    CopyField(onLevel.LevelNumber, "5");
    PafRec l5 = Point(5);
    CopyField(l5.Point.StreetNumberPrefix1, "L");
    // The input has no house number, so the match rests on L and 5 being compared with the point's
    // prefix and number. With the letter off, the same pair is rejected.
    EXPECT_EQ(PEN_NUMBER_COMPARED, v.ComparePoints(onLevel, l5, 0));
    v.SetOptionLetters(false, false);
    EXPECT_TRUE(IsRejected(v.ComparePoints(onLevel, l5, 0)));
    // A flat prefix given with the input.
    TestPafRec prefixed = Number(5);
    CopyField(prefixed.FlatNumber, "12");
    // The prefix S and the number 12 join to S12 even though both option letters are off.
    CopyField(prefixed.TestField31, "S");
    EXPECT_EQ(0u, v.CompareFlatAndLevel(prefixed, s12.Point, false, false));
}

TEST(AmendFlag, LettersOfThePenaltyBits) {
    PafDb db;
    FindPafOptions options;
    AnzValidate v(db, options);
    // The chosen candidate decides the range letter: 12-14 onto the single 12 gives s, 12 onto the
    // range 12-14 gives q, and a range without a candidate gives r.
    PafRec single = Point(12), range = Point(12, 14);
    struct Case {
        const char* what;
        uint64_t bits;
        bool nz;
        unsigned long inputNumber2;
        // Null stands for an address for which no candidate was chosen.
        const PafRec* result;
        const char* expected;
    };
    // Locality wrong and missing together give c alone, not two letters. The last row sets eight
    // bits and gets eight letters in the writer's own order, so z for the building comes near the
    // end although its bit is named first.
    const Case cases[] = {
        {"nothing", 0, false, 0, &single, ""},
        {"locality wrong and missing", PEN_LOCALITY_WRONG | PEN_LOCALITY_MISSING, false, 0, &single, "c"},
        {"locality missing", PEN_LOCALITY_MISSING, false, 0, &single, "a"},
        {"abbreviation", PEN_LOCALITY_ABBREVIATION, false, 0, &single, "b"},
        {"abbreviation, New Zealand", PEN_LOCALITY_ABBREVIATION, true, 0, &single, "a"},
        {"abbreviation and wrong, New Zealand", PEN_LOCALITY_ABBREVIATION | PEN_LOCALITY_WRONG, true, 0, &single, "c"},
        {"region given, no result", PEN_NZ_REGION_GIVEN, true, 0, nullptr, "i"},
        {"range to single", PEN_NUMBER_RANGE, false, 14, &single, "s"},
        {"range, no result", PEN_NUMBER_RANGE, false, 14, nullptr, "r"},
        {"single to range", PEN_NUMBER_RANGE, false, 0, &range, "q"},
        {"dash to slash onto a range", PEN_DASH_TO_SLASH, false, 0, &range, "vq"},
        {"flat bits, no result", PEN_FLAT_NUMBER_WRONG | PEN_LEVEL_MISSING, false, 0, nullptr, "y"},
        {"flat bits with a result", PEN_FLAT_NUMBER_WRONG, false, 0, &single, ""},
        {"level missing with a result", PEN_LEVEL_MISSING, false, 0, &single, "Y"},
        {"order of the rows", PEN_BUILDING_MATCH | PEN_LOCALITY_SPELLING | PEN_POSTCODE_MISSING | PEN_TYPE_WRONG |
                                  PEN_TYPE_IN_STREET_NAME | PEN_SUFFIX_EXTRA | PEN_STATE_MISSING | PEN_LOT_NUMBER,
         false, 0, &single, "fbhlmpz2"},
    };
    for (const Case& c : cases) {
        v.SetNzMode(c.nz);
        TestPafRec in = Number(12, c.inputNumber2);
        char out[40];
        char* end = v.WriteAmendFlag(out, c.bits, in, c.result);
        EXPECT_STREQ(c.expected, out) << c.what;
        // The returned pointer must stand on the terminator, so that a caller can go on writing
        // there.
        EXPECT_EQ(out + std::strlen(out), end) << c.what;
    }
    // The markers come last.
    v.SetNzMode(false);
    v.SetMarkers(true, true);
    char out[40];
    v.WriteAmendFlag(out, PEN_BUILDING_MATCH, Number(1), &single);
    EXPECT_STREQ("z%-", out);
}

TEST(AmendFlag, ExplanationInWords) {
    EXPECT_EQ("matched to point of interest", DescribeValidationFlags("0", "z"));
    // z adds no phrase to the amendments, although the letters are bz.
    EXPECT_EQ("matched to point of interest; amended Locality spelling", DescribeValidationFlags("4", "bz"));
    EXPECT_EQ("matches to more than one address", DescribeValidationFlags("S", ""));
    EXPECT_EQ("point of interest not found missing Postcode", DescribeValidationFlags("C", "f7.8"));
    // v and q give one phrase each, in the order of the letters, separated by a space.
    EXPECT_EQ("matched to point of interest; amended Dash changed to Slash Single number to Range",
              DescribeValidationFlags("4", "vq"));
}
