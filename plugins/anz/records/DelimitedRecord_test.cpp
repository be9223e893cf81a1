/*
 * Pins down the delimited text of address records and their parts by comparing exact strings,
 * single fields and field-by-field dumps. Most tests fill a record by hand or read one from a
 * literal, write it through a small helper and split the line again, so columns are checked by
 * zero-based index while the comments count fields from one: index 7 is field 8. One fully filled
 * sample record feeds the exact-text, round trip and part tests. The lookup codes are the built-in
 * ones except in the round trip, which loads its own set in order to add abbreviations.
 */
#include "plugins/anz/records/AnzRecordErrors.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/testlib/BuiltInCodes.h"
#include "plugins/anz/records/testlib/RecordDump.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using recorddump::Dump;
namespace fo = FormatOptions;

namespace {

const CodeRecs& Codes() {
    return BuiltInCodes();
}

// An Australian street point with every part filled.
PafRec Sample() {
    PafRec r;
    std::strcpy(r.Locality.State, "NSW");
    r.Locality.Postcode = 2000;
    std::strcpy(r.Locality.LocalityName, "SUNNYVALE");
    std::strcpy(r.Locality.LocalityDID, "28000045");
    std::strcpy(r.Group.StreetName, "SMITH");
    std::strcpy(r.Group.StreetType, "RD");
    std::strcpy(r.Group.StreetSuffix, "N");
    std::strcpy(r.Group.GroupDID, "26000123");
    // Dpid and AddressId hold the same number, once as a value and once as text. Reading field 8
    // fills both, so if they differed here the sample could not equal the record read back.
    r.Point.Dpid = 30000123;
    std::strcpy(r.Point.AddressId, "30000123");
    r.Point.StreetNumber1 = 12;
    // The prefix shares a field with its number, giving "A12", while the suffix B gets the field
    // after it.
    std::strcpy(r.Point.StreetNumberPrefix1, "A");
    std::strcpy(r.Point.StreetNumberSuffix1, "B");
    r.Point.StreetNumber2 = 14;
    std::strcpy(r.Point.StreetNumberSuffix2, "C");
    std::strcpy(r.Point.FlatType, "U");
    std::strcpy(r.Point.FlatNumber, "3");
    std::strcpy(r.Point.Level, "L");
    std::strcpy(r.Point.LevelNumber, "2");
    std::strcpy(r.Point.BuildingName1, "CENTRAL PLAZA");
    std::strcpy(r.Point.BuildingName2, "TOWER B");
    std::strcpy(r.Point.LotNumber, "5");
    r.Point.PrimaryPointFlag = 'R';
    std::strcpy(r.Synonym.Synonym, "NORTH SUNNYVALE");
    r.Synonym.SynonymValid = true;
    std::strcpy(r.BorderLocality.LocalityName, "BORDERTOWN");
    r.BorderLocality.Postcode = 5268;
    std::strcpy(r.AlternStreet.AlternateStreetName, "OLD SMITH");
    std::strcpy(r.AlternStreet.AlternateStreetType, "ST");
    std::strcpy(r.AlternStreet.AlternateStreetSuffix, "S");
    std::strcpy(r.ErrorFlag, "E1");
    std::strcpy(r.AmendedFlag, "A2");
    r.PreAddress = "ATTN JOHN";
    r.PostAddress = "ROOM 4";
    r.GifFlags = "G";
    return r;
}

// Empty fields and blanks must survive the split, otherwise every later index would shift and the
// checks on "" would look at the wrong column.
std::vector<std::string> Fields(const std::string& line, char d) {
    return SplitNoTrim(line, d);
}

// With full set the line has all 42 fields, otherwise it stops after field 23, the primary point
// flag. nz selects the New Zealand form, in which field 3 can hold "RD 7" or a city.
std::string Write(const PafRec& r, unsigned options, bool full = true, char d = '\t', bool nz = false,
                  const CodeRecs& codes = Codes()) {
    std::string out;
    r.WriteDelimited(out, d, full, codes, options, nz);
    return out;
}

// Flattens a record to one string so that a single comparison covers it and a failure shows the
// differing part. GifFlags, GifValues and the intersecting group are left out, so a difference
// there goes unnoticed.
std::string AllParts(const PafRec& r) {
    return Dump(r.Point) + "|" + Dump(r.Group) + "|" + Dump(r.Locality) + "|" + Dump(r.Synonym) + "|" +
           Dump(r.AlternStreet) + "|" + Dump(r.BorderLocality) + "|" + r.ErrorFlag + "|" + r.AmendedFlag + "|" +
           r.PreAddress + "|" + r.PostAddress;
}

}  // namespace

TEST(DelimitedRecord, FieldNames) {
    EXPECT_EQ(537u, std::strlen(sAddressFieldNames));
    const std::vector<std::string> names = Fields(sAddressFieldNames, ';');
    // This has to stop the test on failure, because the checks below index up to 41.
    ASSERT_EQ(42u, names.size());
    EXPECT_EQ("Dpid", names[7]);
    EXPECT_EQ("GifFlags", names[41]);
}

TEST(DelimitedRecord, WritesEveryField) {
    const PafRec r = Sample();
    const std::string full = Write(r, 0, true, ',');
    EXPECT_EQ("NSW,2000,SUNNYVALE,SMITH,RD,N,,30000123,A12,B,14,C,U,3,L,2,CENTRAL PLAZA,TOWER B,5,,,,R,"
              "V,NORTH SUNNYVALE,,BORDERTOWN,5268,OLD SMITH,ST,S,28000045,26000123,E1,A2,ATTN JOHN,ROOM 4,,,,,G",
              full);
    // ",V," first occurs at field 24, the synonym mark, so the cut leaves fields 1 to 23, which is
    // the whole short form.
    EXPECT_EQ(full.substr(0, full.find(",V,")), Write(r, 0, false, ','));

    // Expanded types in capitals; title case in mixed case, suffixes never.
    EXPECT_EQ("NSW,2000,Sunnyvale,Smith,Road,North,,30000123,A12,B,14,C,Unit,3,Level,2,Central Plaza,Tower B,5,,,,R",
              Write(r, fo::ExpandAbbreviations | fo::TitleCaseFields | fo::TitleCaseLocality, false, ','));
    EXPECT_EQ("NSW,2000,SUNNYVALE,SMITH,ROAD,NORTH,,30000123,A12,B,14,C,UNIT,3,LEVEL,2,CENTRAL PLAZA,TOWER B,5,,,,R",
              Write(r, fo::ExpandAbbreviations, false, ','));
    // Without TitleCaseLocality the locality keeps its capitals while street and building names
    // change. The state stays in capitals under either option.
    EXPECT_EQ("NSW,2000,SUNNYVALE,Smith,Rd,N,,30000123,A12,B,14,C,U,3,L,2,Central Plaza,Tower B,5,,,,R",
              Write(r, fo::TitleCaseFields, false, ','));
}

// Reading back what was written gives the record and the same text again,
// under each option bit and a few combinations.
TEST(DelimitedRecord, RoundTripUnderEachOption) {
    TestScratch scratch;
    // A separate object is needed because loading abbreviations changes it, and Codes() only hands
    // out a const reference.
    CodeRecs codes;
    ASSERT_EQ(0, codes.LoadWithDefault());
    // The abbreviations differ from the stored codes, such as "Nth" for N. Where an option writes
    // them, the reader has to turn them back into the code or the comparison of parts fails.
    codes.LoadAbbreviations(scratch
                                .Write("ARF.txt",
                                       "[StreetTypeAbbreviations]\nRD=Rd.\nST=St.\n[StreetSuffixAbbreviations]\nN=Nth\n"
                                       "[FlatTypeAbbreviations]\nU=Un.\n[LevelTypeAbbreviations]\nL=Lv.\n")
                                .c_str());
    std::vector<unsigned> options = {0, fo::ExpandAbbreviations | fo::TitleCaseFields | fo::TitleCaseLocality,
                                     fo::ReturnFormattedAddress | fo::FormattedOptionsGiven | 0x00B5};
    // Each bit from 16 to 31 is tried alone, which with the three entries above makes 19 option
    // values, each written in both forms. The literal is unsigned so that the shift by 31 is well
    // defined.
    for (int bit = 16; bit < 32; ++bit)
        options.push_back(1u << bit);
    PafRec sample = Sample();
    sample.GifFlags.clear();  // field 42 is written, not read
    for (unsigned o : options) {
        for (bool full : {true, false}) {
            const std::string first = Write(sample, o, full, '\t', false, codes);
            PafRec back;
            EXPECT_EQ(0, back.ReadDelimited(first.c_str(), '\t', o, codes));
            // Comparing the second text with the first also covers the short form, where the
            // records themselves cannot be compared.
            EXPECT_EQ(first, Write(back, o, full, '\t', false, codes)) << std::hex << o;
            // The short form drops everything after field 23, such as the synonym and the border
            // locality, so only the full form can restore all parts.
            if (full) {
                EXPECT_EQ(AllParts(sample), AllParts(back)) << std::hex << o;
            }
        }
    }
}

TEST(DelimitedRecord, LocalityFieldForms) {
    // Postcode 800 has four digits, 0 none.
    PafRec r;
    r.Locality.Postcode = 800;
    EXPECT_EQ("0800", Fields(Write(r, 0), '\t')[1]);
    r.Locality.Postcode = 0;
    EXPECT_EQ("", Fields(Write(r, 0), '\t')[1]);

    // Rural delivery.
    PafRec rd;
    // "RD 7" in field 3 is taken as a rural delivery number: the 7 goes to RdNumber and the
    // locality name stays empty. Writing with nz set builds the same text again.
    rd.ReadDelimited("CHRISTCHURCH\t7671\tRD 7\tSMITH", '\t', 0, Codes());
    EXPECT_STREQ("7", rd.Locality.RdNumber);
    EXPECT_STREQ("", rd.Locality.LocalityName);
    EXPECT_EQ("RD 7", Fields(Write(rd, 0, true, '\t', true), '\t')[2]);

    // A synonym embedded in field 3 keeps field 4 in its place.
    PafRec syn;
    syn.ReadDelimited("WA\t6019\tNORTH BEACH (SCARBOROUGH)\tSMITH\tST\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tV",
                      '\t', fo::EmbedSynonym, Codes());
    EXPECT_STREQ("SCARBOROUGH", syn.Locality.LocalityName);
    EXPECT_STREQ("NORTH BEACH", syn.Synonym.Synonym);
    EXPECT_STREQ("SMITH", syn.Group.StreetName);
    const std::vector<std::string> f = Fields(Write(syn, fo::EmbedSynonym), '\t');
    EXPECT_EQ("NORTH BEACH (SCARBOROUGH)", f[2]);
    EXPECT_EQ("SMITH", f[3]);
    EXPECT_EQ("V", f[23]);
    // The synonym already stands in field 3, so field 25 stays empty and only the V in field 24
    // remains.
    EXPECT_EQ("", f[24]);
    // The first 42 characters are exactly the first five fields. Title case also applies inside
    // the brackets.
    EXPECT_EQ("WA\t6019\tNorth Beach (Scarborough)\tSmith\tSt",
              Write(syn, fo::EmbedSynonym | fo::TitleCaseFields | fo::TitleCaseLocality).substr(0, 42));

    // A New Zealand address without a suburb carries its city in field 3.
    PafRec city;
    std::strcpy(city.Locality.State, "WELLINGTON");
    const std::string line = Write(city, fo::SuburbOverCity, true, '\t', true);
    // Two tabs, the ten letters of the city and one more tab make 13 characters, so fields 1 and 2
    // are empty.
    EXPECT_EQ("\t\tWELLINGTON\t", line.substr(0, 13));
    PafRec back;
    back.ReadDelimited(line.c_str(), '\t', fo::SuburbOverCity, Codes());
    // Under the same option the reader moves the city from field 3 back to State instead of taking
    // it for a locality name.
    EXPECT_STREQ("WELLINGTON", back.Locality.State);
    EXPECT_STREQ("", back.Locality.LocalityName);
}

TEST(DelimitedRecord, DeliveryIdentifiersInField8) {
    struct Case {
        const char* field8;
        const char* groupDid;
        const char* localityDid;
        unsigned long long dpid;
    };
    // Values from either end of the number ranges: 26 and 27 million go to the group, 28 and 29
    // million to the locality, and the neighbours 25999999 and 30000000 remain a plain Dpid.
    const Case cases[] = {
        {"26000001", "26000001", "", 0},
        {"27999999", "27999999", "", 0},
        {"28000001", "", "28000001", 0},
        {"29999999", "", "29999999", 0},
        {"30000000", "", "", 30000000},
        {"25999999", "", "", 25999999},
    };
    for (const Case& c : cases) {
        PafRec r;
        // Seven leading tabs put the value in field 8.
        r.ReadDelimited((std::string("\t\t\t\t\t\t\t") + c.field8).c_str(), '\t', fo::PutDidInDpid, Codes());
        EXPECT_STREQ(c.groupDid, r.Group.GroupDID) << c.field8;
        EXPECT_STREQ(c.localityDid, r.Locality.LocalityDID) << c.field8;
        EXPECT_EQ(c.dpid, r.Point.Dpid) << c.field8;
        // AddressId keeps the text of field 8 whichever identifier it turns out to be.
        EXPECT_STREQ(c.field8, r.Point.AddressId);
    }
    // A field 33 already given wins.
    PafRec r;
    r.ReadDelimited("\t\t\t\t\t\t\t26000001\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t26000555", '\t',
                    fo::PutDidInDpid, Codes());
    EXPECT_STREQ("26000555", r.Group.GroupDID);

    // Without a Dpid or AddressId the short form and PutDidInDpid carry GroupDID,
    // else LocalityDID.
    PafRec w;
    std::strcpy(w.Group.GroupDID, "26000009");
    std::strcpy(w.Locality.LocalityDID, "28000002");
    EXPECT_EQ("26000009", Fields(Write(w, 0, false), '\t')[7]);
    EXPECT_EQ("26000009", Fields(Write(w, fo::PutDidInDpid), '\t')[7]);
    // The full form has fields 32 and 33 for these identifiers, so without the option field 8
    // stays empty.
    EXPECT_EQ("", Fields(Write(w, 0), '\t')[7]);
    // Emptying the group identifier makes the writer fall back to the locality's.
    w.Group.GroupDID[0] = 0;
    EXPECT_EQ("28000002", Fields(Write(w, 0, false), '\t')[7]);
}

TEST(DelimitedRecord, FieldCountsAndDelimitersInText) {
    PafRec r;
    // A line may stop long before field 42. Here 12 is field 9, and the tab after it adds only an
    // empty field, not a GifValues entry.
    r.ReadDelimited("NSW\t2000\tSUNNYVALE\tSMITH\tST\t\t\t\t12\t", '\t', 0, Codes());
    EXPECT_EQ(12u, r.Point.StreetNumber1);
    EXPECT_TRUE(r.GifValues.empty());
    EXPECT_FALSE(r.HasGifValue());

    // Whatever follows field 42 is collected in GifValues in order. The empty entry between X and
    // Z is kept, so positions hold.
    std::string line = Write(Sample(), 0) + "\tX\t\tZ";
    r.ReadDelimited(line.c_str(), '\t', 0, Codes());
    EXPECT_EQ((std::vector<std::string>{"X", "", "Z"}), r.GifValues);
    EXPECT_TRUE(r.HasGifValue());

    PafRec t;
    std::strcpy(t.Group.StreetName, "A\tB C");
    // A delimiter inside a value would split the field, so it is replaced by a blank, or by an
    // underscore when the blank is itself the delimiter. In the second case the tab is harmless
    // and stays.
    EXPECT_EQ("A B C", Fields(Write(t, 0, true, '\t'), '\t')[3]);
    EXPECT_EQ("A\tB_C", Fields(Write(t, 0, true, ' '), ' ')[3]);
}

TEST(DelimitedRecord, PointOfInterestResult) {
    PafRec r;
    std::strcpy(r.Group.StreetName, "OPERA HOUSE");
    // A non-zero PoiRecno marks the street name as a point of interest. It is written in double
    // quotes and the result counts as final, shown by F in field 26.
    r.Group.PoiRecno = 4;
    const std::vector<std::string> f = Fields(Write(r, fo::TitleCaseFields), '\t');
    EXPECT_EQ("\"Opera House\"", f[3]);
    EXPECT_EQ("F", f[25]);
}

TEST(DelimitedRecord, FinalAddressFlag) {
    PafRec r;
    EXPECT_EQ("", Fields(Write(r, 0), '\t')[25]);
    // Equal first and end numbers describe an empty range, so there is nothing left to choose
    // below this group and the address is final.
    r.Group.FirstPointRecno = r.Group.EndPointRecno = 7;  // a group without points
    EXPECT_EQ("F", Fields(Write(r, 0), '\t')[25]);
    PafRec s;
    // The range from 3 up to 4 holds one group, so the search can still go further and no F is
    // written.
    s.Locality.FirstGroupRecno = 3;
    s.Locality.EndGroupRecno = 4;
    EXPECT_EQ("", Fields(Write(s, 0), '\t')[25]);
    // An intersection is final even though the locality still has groups.
    s.IntersectingGroup.GroupRecno = 2;
    std::strcpy(s.IntersectingGroup.StreetName, "JONES");
    std::strcpy(s.IntersectingGroup.StreetType, "AVE");
    std::strcpy(s.Group.StreetName, "SMITH");
    std::strcpy(s.Group.StreetType, "ST");
    const std::vector<std::string> f = Fields(Write(s, fo::ExpandStreetType), '\t');
    EXPECT_EQ("F", f[25]);
    // Both streets share field 4, so the first one's type is written inside it, and field 5 is
    // left for the type of the second.
    EXPECT_EQ("SMITH STREET && JONES", f[3]);
    EXPECT_EQ("AVENUE", f[4]);
}

TEST(DelimitedRecord, PartForms) {
    const PafRec r = Sample();
    std::string point;
    // A point alone has 16 fields and starts with the Dpid.
    r.Point.WriteDelimited(point, ',', 0, Codes());
    EXPECT_EQ("30000123,A12,B,14,C,U,3,L,2,CENTRAL PLAZA,TOWER B,5,,,,R", point);
    std::string quoted;
    PointRec q = r.Point;
    std::strcpy(q.BuildingName2, "THE \"OLD\" MILL");
    q.WriteDelimitedQuoted(quoted, ',', '"');
    // Text is quoted and inner quotes are doubled, but numbers and empty fields stay bare. Unlike
    // the plain form, this one writes 12 without its prefix A.
    EXPECT_EQ("30000123,12,\"B\",14,\"C\",\"U\",\"3\",\"L\",\"2\",\"CENTRAL PLAZA\",\"THE \"\"OLD\"\" MILL\",\"5\",,,,\"R\"",
              quoted);
    // The reader sets the fields of the form and clears the final mark; the
    // prefixes, the position and the record number stay.
    PointRec back;
    std::strcpy(back.StreetNumberPrefix2, "X");
    back.PointRecno = 9;
    back.FinalAddressFlag = true;
    EXPECT_EQ(0, back.ReadDelimited("30000123,12,B,14,C,U,3,L,2,CENTRAL PLAZA,TOWER B,5,,,,R", ','));
    EXPECT_EQ("Dpid=30000123 StreetNumber1=12 StreetNumber2=14 FlatType=U FlatNumber=3 Level=L LevelNumber=2 "
              "BuildingName1=CENTRAL PLAZA BuildingName2=TOWER B LotNumber=5 PrimaryPointFlag=R AddressId=30000123 "
              "StreetNumberPrefix2=X StreetNumberSuffix1=B StreetNumberSuffix2=C PointRecno=9",
              Dump(back));
    // Fifteen fields are one short of the form, which is an error here, whereas a whole PafRec may
    // be read from a shorter line.
    EXPECT_EQ(ERR_PAF_INVALID_DELIMITED_REC, back.ReadDelimited("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", ','));

    std::string group;
    r.Group.WriteDelimited(group, ',', fo::ExpandStreetType | fo::ExpandStreetSuffix, Codes());
    // The written group ends with an empty fourth field and carries no identifier. The reader
    // wants the identifier as a fifth field, so this output cannot be read back as it stands.
    EXPECT_EQ("SMITH,ROAD,NORTH,", group);
    GroupRec g;
    EXPECT_EQ(0, g.ReadDelimited("SMITH,RD,N,,26000123", ','));
    EXPECT_EQ("StreetName=SMITH StreetType=RD StreetSuffix=N GroupDID=26000123", Dump(g));
    EXPECT_EQ(ERR_PAF_INVALID_DELIMITED_REC, g.ReadDelimited("SMITH,RD,N,", ','));

    std::string locality;
    r.Locality.WriteDelimited(locality, ',');
    EXPECT_EQ("NSW,2000,SUNNYVALE", locality);
    LocalityRec zero;
    std::string quotedLocality;
    zero.WriteDelimitedQuoted(quotedLocality, ',', '"');
    // The quoted form writes postcode 0 as "0000", while field 2 of a whole record is left empty
    // for it.
    EXPECT_EQ(",0000,", quotedLocality);
    LocalityRec l;
    // The reader expects the locality first and the state third, the reverse of what
    // WriteDelimited puts out, and needs the identifier as a fourth field.
    EXPECT_EQ(0, l.ReadDelimited("SUNNYVALE,2000,NSW,28000045", ','));
    EXPECT_EQ("Postcode=2000 LocalityName=SUNNYVALE State=NSW LocalityDID=28000045", Dump(l));
    EXPECT_EQ(ERR_PAF_INVALID_DELIMITED_REC, l.ReadDelimited("SUNNYVALE,2000,NSW", ','));

    std::string synonym;
    r.Synonym.WriteDelimited(synonym, ',');
    EXPECT_EQ("NORTH SUNNYVALE,,V", synonym);
    SynonymRec s;
    // Set beforehand to show that reading clears it: the dump below lists SynonymValid as the only
    // mark.
    s.SynonymBit6 = true;
    EXPECT_EQ(0, s.ReadDelimited("NORTH BEACH,6019,V", ','));
    EXPECT_EQ("Synonym=NORTH BEACH SynonymPostcode=6019 SynonymValid", Dump(s));
    EXPECT_EQ(ERR_PAF_INVALID_DELIMITED_REC, s.ReadDelimited("NORTH BEACH,6019", ','));
}

TEST(DelimitedRecord, QuotingAndSynonymSplitting) {
    char out[32];
    // The return value points at the terminating zero. One quote becomes four characters: the
    // opening one, the doubled one and the closing one.
    EXPECT_EQ(out + 4, WriteQuoted(out, "\"", '"'));
    EXPECT_STREQ("\"\"\"\"", out);
    // Empty text gets no quotes at all, and a quote character of 0 turns quoting off.
    EXPECT_EQ(out, WriteQuoted(out, "", '"'));
    EXPECT_STREQ("", out);
    WriteQuoted(out, "A'B", 0);
    EXPECT_STREQ("A'B", out);

    struct Case {
        const char* text;
        const char* locality;
        const char* synonym;
    };
    // The split is at the first opening bracket and drops the final closing one, so "A (B (C))"
    // leaves "B (C)". Without an opening bracket the whole text is the locality, even if it ends
    // in ")".
    const Case cases[] = {
        {"A (B (C))", "B (C)", "A"}, {"ABC", "ABC", ""}, {"ABC)", "ABC)", ""}, {"(B)", "B", ""}, {"", "", ""},
        {"NORTH BEACH (SCARBOROUGH)", "SCARBOROUGH", "NORTH BEACH"},
    };
    for (const Case& c : cases) {
        // Room for 46 characters and the terminating zero.
        char locality[47], synonym[47];
        ExtractSynonymFromLocality(c.text, locality, synonym, '(', ')');
        EXPECT_STREQ(c.locality, locality) << c.text;
        EXPECT_STREQ(c.synonym, synonym) << c.text;
    }
    // Over-long names are cut to 46 characters.
    char locality[47], synonym[47];
    const std::string longName(60, 'L');
    // Both names are 60 characters long, so each has to be cut on its own. The brackets must still
    // be found beyond the 46th character.
    ExtractSynonymFromLocality((std::string(60, 'S') + " (" + longName + ")").c_str(), locality, synonym, '(', ')');
    EXPECT_EQ(std::string(46, 'L'), locality);
    EXPECT_EQ(std::string(46, 'S'), synonym);
}
