// GIF spec files: reading, checking, writing back.

#include "builder/gif/GifSpec.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/columndb/Db3WriterField.h"
#include "builder/frame/BuilderTestSupport.h"

namespace {

// The text ends inside its section and with a newline, so a test can append further keys of the
// same section straight after it. The lists hold one place per field, empty places included: Lat
// and Lon share group 1, and the key Id has group 0.
const char kBase[] =
    "[GeographicalCodeFile]\n"
    "FieldNames=Id,Lat,Lon,Name,Code\n"
    "PrimaryKeyField=Id\n"
    "OutputFile=Geo\n"
    "FieldTypes=Int,SignedFixedFloat,SignedFixedFloat,VarChar,Int\n"
    "FieldPrecisions=,6,6,,\n"
    "FieldWidthParams=10,9,9,,\n"
    "FieldGroupings=0,1,1,2,3\n";

// Result of one read: the return code, what the reader printed on stderr, and the spec it filled.
struct Read {
    int code = 0;
    std::string messages;
    GifSpec spec;
};

// Only the reader call runs under the stderr capture, and the capture ends before returning,
// because gtest allows one capture at a time. Each call rewrites the same spec.ini.
Read ReadSpec(const TestScratch& scratch, const std::string& text) {
    const std::string path = scratch.Write("spec.ini", text);
    Read r;
    testing::internal::CaptureStderr();
    r.code = r.spec.Read(path.c_str());
    r.messages = testing::internal::GetCapturedStderr();
    return r;
}

}  // namespace

// Each case spoils one rule of a valid spec and expects both the return code and the message,
// since several causes share a code: -42 stands for an unknown level as well as an unknown
// function.
TEST(GifSpec, ErrorsAndTheirTexts) {
    BuilderScratch scratch;
    struct Case {
        const char* extra;
        int code;
        const char* text;
    };
    // Two cases need working out. An empty output name falls back to the input name, so naming
    // field 3 "Lat" collides with field 2. A Code width of 20 digits needs 9 bytes, which is the 9
    // in the message.
    const Case cases[] = {
        {"ArfFileLevel=point\n", -42, "\nUnknown ArfFileLevel: point\n"},
        {"AggregateFunctions=,unique,,,\n", -42, "\nUnknown AggregateFunctions: unique\n"},
        {"GifId=64\n", -43, "\nInvalid GIF ID: 64\n"},
        {"GifId=-1\n", -43, "\nInvalid GIF ID: -1\n"},
        {"DistinguishNullFromZero=False\n", -86, "DistinguishNullFromZero cannot be set to False"},
        {"FieldTypes=Int,Float,SignedFixedFloat,VarChar,Int\n", -56, "\nField type Float not yet supported\n"},
        {"AllowDuplicates=False\nKeepInputOrder=True\n", -85, "\nKeepInputOrder requires AllowDuplicates\n"},
        {"OutputFieldNames=,,Lat,,\n", -87, "\nDuplicate output field name 'Lat'. Field 2 & 3\n"},
        {"FieldGroupings=0,1,1,2,3,4\n", -41, "Too many values in FieldGroupings: 6\n"},
        {"FieldPrecisions=,13,6,,\n", -57, "\nPrecision for field Lat (2) too high: 13\n"},
        {"FieldPrecisions=,0,6,,\n", -51, "\nNo FieldPrecision defined for field 2 (Lat)\n"},
        {"FieldWidthParams=10,9,9,,20\n", -55, "\nNumeric field Code defined too big: 9\n"},
        {"AggregateFunctions=,,,,NearlyUnique\nAggregateParameters=,,,,\n", -58,
         "\nAggregateParameter required for field 4 (Code)\n"},
        {"FileAlreadySorted=True\nAllowDuplicates=True\n", -83, "\nFileAlreadySorted and AllowDuplicates are incompatible\n"},
        {"PrimaryKeyField=7\n", -46, "\nField number 7 of PrimaryKeyField is not one of the 5 input fields\n"},
        {"AllowDumpLevels=,Group,Locality,,\n", -60, "\nAllowDumpLevel must be the same for fields in the same group\n"},
    };
    for (const Case& c : cases) {
        // A later key of the same name replaces the base's.
        Read r = ReadSpec(scratch, std::string(kBase) + c.extra);
        EXPECT_EQ(r.code, c.code) << c.extra;
        // A substring search, so the reader may print other text around the expected message.
        EXPECT_NE(r.messages.find(c.text), std::string::npos) << c.extra << " gave: " << r.messages;
    }
    // Groupings 1,2,1 become 1,2,3 with a warning; 1,,1 stays one group.
    Read r = ReadSpec(scratch, std::string(kBase) + "FieldGroupings=0,1,2,1\n");
    // A failed read must stop the test here, as the lines below index Fields.
    ASSERT_EQ(r.code, 0) << r.messages;
    EXPECT_NE(r.messages.find("\nWARNING: Field Grouping not in consecutive order\n"), std::string::npos);
    EXPECT_EQ(r.spec.Fields[1].Grouping, 1);
    EXPECT_EQ(r.spec.Fields[2].Grouping, 2);
    EXPECT_EQ(r.spec.Fields[3].Grouping, 3);
    // Lon now has group 0 and Code has no value at all, so only Lat and Name count as grouped. An
    // ungrouped field between two members does not split their group, hence no warning.
    r = ReadSpec(scratch, std::string(kBase) + "FieldGroupings=0,1,0,1\nFieldTypes=Int,SignedFixedFloat,,VarChar,\n");
    ASSERT_EQ(r.code, 0) << r.messages;
    EXPECT_EQ(r.messages.find("consecutive"), std::string::npos);
    EXPECT_EQ(r.spec.GroupedFieldCount, 2);
    // Parameters, delimiters, defaults.
    r = ReadSpec(scratch, std::string(kBase) +
                              "AggregateFunctions=,,,Common,NearlyUnique\nAggregateParameters=,,,5%,3\n"
                              "ListDelimiter=|\nPutCrcInMetaData=Yes\nMetaData2=A=1\nMetaData7=B=<today>\n");
    ASSERT_EQ(r.code, 0) << r.messages;
    // A percentage is stored as a fraction, 5% as 0.05, while a plain number such as 3 stays as it
    // is.
    EXPECT_DOUBLE_EQ(r.spec.Fields[3].AggregateParameter, 0.05);
    EXPECT_DOUBLE_EQ(r.spec.Fields[4].AggregateParameter, 3);
    EXPECT_EQ(r.spec.ListDelimiter, '|');
    // The delimiter's character code sits in bits 8 to 15 of the flags: '|' is 124, giving 0x7C00.
    // Comparing the whole value also shows that no other flag is set.
    EXPECT_EQ(r.spec.GifFlags, 124u << 8);
    // "Yes" does not switch the option on.
    EXPECT_FALSE(r.spec.PutCrcInMetaData);
    // Gaps in the MetaData numbers are allowed, and the values are kept in order without their
    // numbers. Only the first '=' separates key from value, and "<today>" is not expanded while
    // reading.
    EXPECT_EQ(r.spec.MetaData, (std::vector<std::string>{"A=1", "B=<today>"}));
    EXPECT_TRUE(r.spec.DistinguishNullFromZero);
    // NearlyUnique took 3 above; zero, fractions below one and the broken number 2.5 are all
    // refused with the same code.
    for (const char* parameter : {"0", "0.5", "0.75", "2.5"}) {
        r = ReadSpec(scratch, std::string(kBase) + "AggregateFunctions=,,,,NearlyUnique\nAggregateParameters=,,,," +
                                  parameter + "\n");
        EXPECT_EQ(r.code, -58) << parameter;
    }
    // A file without the section reads with every default.
    r = ReadSpec(scratch, "[Other]\nA=1\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.spec.ArfFileLevel, ArfFileLevel_Point);
    EXPECT_TRUE(r.spec.Fields.empty());
}

// Reads a spec, writes it, reads the written text and compares the two results field by field. A
// new spec key that is stored but not written would only be noticed here if it is set in the text
// and compared below.
TEST(GifSpec, WrittenSpecsReadBackTheSame) {
    BuilderScratch scratch;
    Read r = ReadSpec(scratch, std::string(kBase) +
                                   "AggregateFunctions=,,,List,Common\nAggregateParameters=,,,,0.25\n"
                                   "AllowDumpLevels=,Locality,Locality,,\nListDelimiter=124\nGifId=63\n"
                                   "OutputFieldNames=,Latitude,Longitude,,\nAllowDuplicates=True\nKeepInputOrder=True\n"
                                   "CreateList=,,,True,\nMetaData1=Source=test\nConnectionString=secret\n"
                                   "[StreetTypeTranslation]\nSTREET=ST\n"
                                   "[CreateGifIndex1]\nField=Code\nIndexType=tst\nListOfValuesDelimiter=|\n"
                                   "[CreateGifIndex3]\nField=Name\n");
    ASSERT_EQ(r.code, 0) << r.messages;
    ASSERT_EQ(r.spec.Indexes.size(), 1u);  // the first missing number ends them
    // The index section names no file, so it takes the OutputFile of the spec.
    EXPECT_EQ(r.spec.Indexes[0].File, "Geo");
    EXPECT_TRUE(r.spec.Indexes[0].IndexType);
    EXPECT_EQ(r.spec.Indexes[0].ListOfValuesDelimiter, 0);  // a character as itself reads as 0
    EXPECT_TRUE(r.spec.Indexes[0].CaseInsensitive);
    ASSERT_EQ(r.spec.StreetTypeTranslation.size(), 1u);
    ASSERT_TRUE(r.spec.WriteFile("written.ini"));
    const std::string text = TestScratch::ReadAll("written.ini");
    EXPECT_EQ(text.find("secret"), std::string::npos);  // never in clear
    // This overwrites spec.ini with the written text; the first result lives on in r.
    Read back = ReadSpec(scratch, text);
    ASSERT_EQ(back.code, 0) << back.messages;
    const GifSpec& a = r.spec;
    const GifSpec& b = back.spec;
    EXPECT_EQ(a.FieldNames, b.FieldNames);
    EXPECT_EQ(a.PrimaryKeyField, b.PrimaryKeyField);
    EXPECT_EQ(a.OutputFile, b.OutputFile);
    EXPECT_EQ(a.GifFlags, b.GifFlags);
    EXPECT_EQ(a.GifId, b.GifId);
    EXPECT_EQ(a.AllowDuplicates, b.AllowDuplicates);
    EXPECT_EQ(a.KeepInputOrder, b.KeepInputOrder);
    EXPECT_EQ(a.MetaData, b.MetaData);
    // Equal sizes are required before the loop, which indexes both vectors with the same i.
    ASSERT_EQ(a.Fields.size(), b.Fields.size());
    for (size_t i = 0; i < a.Fields.size(); ++i) {
        EXPECT_EQ(a.Fields[i].Grouping, b.Fields[i].Grouping) << i;
        EXPECT_EQ(a.Fields[i].Type, b.Fields[i].Type) << i;
        EXPECT_EQ(a.Fields[i].Aggregate, b.Fields[i].Aggregate) << i;
        EXPECT_EQ(a.Fields[i].DumpLevel, b.Fields[i].DumpLevel) << i;
        EXPECT_DOUBLE_EQ(a.Fields[i].AggregateParameter, b.Fields[i].AggregateParameter) << i;
        EXPECT_EQ(a.Fields[i].Precision, b.Fields[i].Precision) << i;
        EXPECT_EQ(a.Fields[i].WidthParam, b.Fields[i].WidthParam) << i;
        EXPECT_EQ(a.Fields[i].CreateList, b.Fields[i].CreateList) << i;
        EXPECT_EQ(a.Fields[i].OutputName, b.Fields[i].OutputName) << i;
    }
    ASSERT_EQ(b.Indexes.size(), 1u);
    EXPECT_EQ(b.Indexes[0].Field, "Code");
    EXPECT_TRUE(b.Indexes[0].IndexType);
    EXPECT_TRUE(b.StreetTypeTranslation.empty());  // not written back
    // The INI form says the same.
    ASSERT_EQ(r.spec.WriteIniFile("ini.ini"), 0);
    Read ini = ReadSpec(scratch, TestScratch::ReadAll("ini.ini"));
    ASSERT_EQ(ini.code, 0) << ini.messages;
    EXPECT_EQ(ini.spec.Fields[1].OutputName, "Latitude");
    EXPECT_EQ(ini.spec.GifId, 63);
}

TEST(GifSpec, SharedHelpers) {
    // The byte count must hold the largest number of that many digits. 99 fits one byte and 999
    // needs two; nineteen nines fit 8 bytes unsigned but exceed the signed maximum of about
    // 9.22e18, so the signed case needs 9.
    const struct {
        int digits;
        bool isSigned;
        int bytes;
    } widths[] = {{0, false, 0}, {0, true, 1}, {2, false, 1}, {3, false, 2}, {9, false, 4},
                  {18, false, 8}, {19, false, 8}, {19, true, 9}, {20, false, 9}};
    for (const auto& w : widths) EXPECT_EQ(BytesForDigits(w.digits, w.isSigned), w.bytes) << w.digits;
    EXPECT_DOUBLE_EQ(ParseNumberOrPercent("5%"), 0.05);
    EXPECT_DOUBLE_EQ(ParseNumberOrPercent("0.25"), 0.25);
    // Text that is no number gives -1, which keeps it apart from a real 0.
    EXPECT_DOUBLE_EQ(ParseNumberOrPercent("x"), -1);
    EXPECT_EQ(GifFieldTypeCode("VarChar"), 13);
    // Type names are matched with their exact case; 0 means unknown.
    EXPECT_EQ(GifFieldTypeCode("varchar"), 0);
    TestScratch scratch;
    const std::string config = scratch.Write("corvane.cfg", "Paths/Data=/srv/data/\n");
    // The variable must point to the scratch config before the first expansion, and is removed at
    // the end so that later tests in this process do not see it.
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    EXPECT_EQ(ExpandPathVariable("$Data$file.shp"), "/srv/data/file.shp");
    // Text between two dollars that holds a slash is not taken as a variable name, and a dollar
    // without a partner is left alone too.
    EXPECT_EQ(ExpandPathVariable("$Data/x$file.shp"), "$Data/x$file.shp");
    EXPECT_EQ(ExpandPathVariable("$Data"), "$Data");
    unsetenv("CORVANE_CONFIG_FILE");
}
