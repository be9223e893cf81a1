// The shape-file-to-GIF spec read, checked, refused and written back, over a
// small shape file and its correlation files.

#include "builder/shapes/ShapeFileToGifSpec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

namespace {

// "lga.shp" with LGA_CODE, LGA_NAME and POP; "codes.csv" with CODE, NAME, POP.
void WriteInputs(const TestScratch& scratch) {
    using namespace shapewriter;
    // Two one-degree squares side by side, touching along longitude 151, with one attribute row
    // each. ASSERT_TRUE only leaves this helper when the write fails; the calling test runs on and
    // fails later at its read.
    ASSERT_TRUE(WritePolygons(scratch.Path("lga"), {{{Rectangle(150, -34, 151, -33)}}, {{Rectangle(151, -34, 152, -33)}}},
                              {{"LGA_CODE", 8}, {"LGA_NAME", 20}, {"POP", 8}},
                              {{"100", "Sydney", "5000"}, {"200", "Parramatta", "300"}}));
    // CODE holds the same values as LGA_CODE, so every shape finds its row in the join. NAME and
    // POP become the correlation fields, and POP exists on both sides, so a test can tell a shape
    // file's POP from CorrelationFile1.POP.
    scratch.Write("codes.csv", "CODE,NAME,POP\n100,Sydney City,5000\n200,Parramatta City,300\n");
}

// The valid base that the tests vary by text replacement. FieldNames of [GeographicalCodeFile]
// must list AddressId, then the shape file's FieldNames, then the correlation fields in use, here
// NAME and POP. "name" and "lga_code" are in lower case on purpose: both must be found without
// regard to case.
const char kSpec[] =
    "[GeographicalCodeFile]\nPath=tmp/LatLongAttributes.txt\nDelimiter=9\nFieldNamesOnFirstLine=False\n"
    "FieldNames=AddressId,LGA_CODE,LGA_NAME,NAME,POP\nPrimaryKeyField=AddressId\nOutputFile=Lga\n"
    "FieldTypes=Int,Char,Char,Char,Char\nFieldWidthParams=10,,,,\nFieldGroupings=0,1,1,2,2\n"
    "[ShapeFile]\nFieldNames=LGA_CODE, LGA_NAME\nPath=lga.shp\nOverlapResolution=max(POP)\n"
    "Filter1=CorrelationFile1.POP>=100\nFilter2=LGA_NAME<>Nowhere\nFilter3=LGA_CODE=today\n"
    "[ShapeFileToGif]\nCountField=name\nDumpCodeLatLong=true\n"
    "[CorrelationFile1]\nPath=codes.csv\nDelimiter=,\nFieldNamesOnFirstLine=True\nJoinField=CODE\n"
    "ShapeFileJoinField=lga_code\n";

// Only the first occurrence changes, so the text to replace must be long enough to hit the right
// key: "[ShapeFile]" with its closing bracket doesn't match "[ShapeFileToGif]". If the text isn't
// found, the test is marked as failed and the spec is returned unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// What one read gave: the code of Read and all it printed on standard error.
struct Outcome {
    int code = 0;
    std::string messages;
};

// Writes the text to spec.ini and reads it. The paths here and in the specs are relative, so a
// BuilderScratch must be alive for them to lead to the input files.
Outcome ReadSpec(ShapeFileToGifSpec& spec, const std::string& text) {
    {
        // The inner block closes the stream, and so flushes the text to disk, before Read opens
        // the file.
        std::ofstream out("spec.ini", std::ios::binary);
        out << text;
    }
    Outcome outcome;
    // Googletest allows one stderr capture at a time, so each one must be ended by
    // GetCapturedStderr before the next begins.
    testing::internal::CaptureStderr();
    outcome.code = spec.Read("spec.ini");
    outcome.messages = testing::internal::GetCapturedStderr();
    return outcome;
}

void ExpectSameFilters(const std::vector<AttributeFilter>& a, const std::vector<AttributeFilter>& b) {
    // Stops the helper when the sizes differ, since the loop indexes both lists by the length of
    // the first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].FileNumber, b[i].FileNumber) << i;
        EXPECT_EQ(a[i].FieldNumber, b[i].FieldNumber) << i;
        EXPECT_EQ(a[i].Value, b[i].Value) << i;
        EXPECT_EQ(a[i].Operator, b[i].Operator) << i;
    }
}

}  // namespace

// A whole spec: join numbers, the correlation fields taken by default, the
// parsed filters (today's date), the overlap and count fields; written and
// read again it is the same spec, in numbered sections.
TEST(ShapeFileToGifSpec, ReadCheckAndWriteBack) {
    BuilderScratch scratch;
    WriteInputs(scratch);
    ShapeFileToGifSpec spec;
    const Outcome read = ReadSpec(spec, kSpec);
    ASSERT_EQ(read.code, 0) << read.messages;
    ASSERT_EQ(spec.ShapeFiles.size(), 1u);
    const ShapeFileSpec& s = spec.ShapeFiles[0];
    EXPECT_EQ(s.FieldNames, (std::vector<std::string>{"LGA_CODE", "LGA_NAME"}));
    // Only the name inside "max(POP)" is kept. POP isn't among the selected FieldNames; being an
    // attribute of lga.shp is enough.
    EXPECT_EQ(s.OverlapField, "POP");
    EXPECT_FALSE(s.HashIndex);
    EXPECT_EQ(s.IndexCreationPrecision, 3u);
    ASSERT_EQ(spec.CorrelationFiles.size(), 1u);
    const CorrelationFileSpec& c = spec.CorrelationFiles[0];
    // CODE is the first of CODE, NAME, POP, and lga_code matches LGA_CODE, the first selected
    // field of the first shape file. All three numbers count from 0 and have -1 as their unset
    // value.
    EXPECT_EQ(c.JoinFieldNumber, 0);
    EXPECT_EQ(c.JoinShapeFileNumber, 0);
    EXPECT_EQ(c.ShapeJoinFieldNumber, 0);
    // The spec has no FieldsToUse key, so every correlation field but the join field CODE is
    // taken: NAME and POP, numbers 1 and 2 in the file.
    EXPECT_EQ(c.FieldsToUse, (std::vector<std::string>{"NAME", "POP"}));
    EXPECT_EQ(c.FieldNumbersToUse, (std::vector<int>{1, 2}));
    // Counted from 1, unlike the join numbers: AddressId 1, LGA_CODE 2, LGA_NAME 3, NAME 4.
    EXPECT_EQ(spec.CountFieldNumber, 4);
    EXPECT_TRUE(spec.DumpCodeLatLong);
    // The expected date comes from the function itself, because a literal would hold for one day
    // only.
    std::string today = "Today";
    ASSERT_TRUE(ExpandTodayValue(today));
    // File 1 is [CorrelationFile1], where POP has index 2; file 0 is the shape file, where
    // LGA_NAME is attribute 1 and LGA_CODE attribute 0. The order is that of Filter1 to Filter3.
    ExpectSameFilters(s.Filters, {{1, 2, "100", FilterOperator_GreaterOrEqual},
                                  {0, 1, "Nowhere", FilterOperator_NotEqual},
                                  {0, 0, today, FilterOperator_Equal}});

    ASSERT_EQ(spec.Write("again.ini"), 0);
    const std::string written = TestScratch::ReadAll("again.ini");
    // Writing brings the keys to one form: [ShapeFile] becomes [ShapeFile1], Path becomes Path1
    // and "max" becomes "Max".
    EXPECT_NE(written.find("[ShapeFile1]"), std::string::npos) << written;
    EXPECT_NE(written.find("Path1=lga.shp"), std::string::npos) << written;
    EXPECT_NE(written.find("OverlapResolution=Max(POP)"), std::string::npos) << written;
    ShapeFileToGifSpec again;
    testing::internal::CaptureStderr();
    // The streamed message is evaluated only when the assertion fails, and it then ends the
    // capture. On success the next line has to end it.
    ASSERT_EQ(again.Read("again.ini"), 0) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.ShapeFiles[0].FieldNames, s.FieldNames);
    EXPECT_EQ(again.ShapeFiles[0].Paths, s.Paths);
    EXPECT_EQ(again.ShapeFiles[0].FilterTexts, s.FilterTexts);
    ExpectSameFilters(again.ShapeFiles[0].Filters, s.Filters);
    EXPECT_EQ(again.CorrelationFiles[0].FieldsToUse, c.FieldsToUse);
    EXPECT_EQ(again.CountFieldNumber, 4);
    EXPECT_EQ(again.Gif.FieldNames, spec.Gif.FieldNames);
}

// Each refusal with its code and message.
TEST(ShapeFileToGifSpec, Refusals) {
    BuilderScratch scratch;
    WriteInputs(scratch);
    // Each row breaks the base spec in one place. The message is the expected start of the output,
    // so a row may stop before a variable tail. The rows for -66 and -67 use the plain Filter key,
    // which takes neither a correlation file's field nor the "<" operator; the numbered keys
    // Filter1, Filter2 and so on take both.
    const struct {
        const char* from;
        const char* to;
        int code;
        const char* message;
    } cases[] = {
        {"[ShapeFileToGif]", "[ShapeFile1]\nFieldNames=X\nPath=lga.shp\n[ShapeFileToGif]", -1,
         "\nCannot have [ShapeFile] & [ShapeFile1] sections\n"},
        {"Path=lga.shp\n", "Path=lga.shp\nIndexType=hin\n", -61, "Filter doesn't work with IndexType=hin\n"},
        {"max(POP)", "max(POP", -62, "OverlapResolution function must be Max()\n"},
        {"max(POP)", "Max(AREA)", -63, "\nField 'AREA' doesn't exist in shape file 'lga.shp'\n"},
        {"LGA_NAME<>Nowhere", "LGA_NAME", -65, "\nInvalid filter: 'LGA_NAME'\n"},
        {"CorrelationFile1.POP", "CorrelationFile3.POP", -64, "\nInvalid filter file: 'CorrelationFile3'\n"},
        {"CorrelationFile1.POP", "Correlation1.POP", -64, "\nInvalid filter file: 'Correlation1'\n"},
        {"CorrelationFile1.POP", "CorrelationFile1.", -63, "\nNo field name after dot: 'CorrelationFile1.'\n"},
        {"CorrelationFile1.POP", "CorrelationFile1.AREA", -63, "\nField 'AREA' doesn't exist in correlation file 1\n"},
        {"LGA_NAME<>", "AREA<>", -63, "\nField 'AREA' doesn't exist in shape file"},
        {"Path=lga.shp\n", "Path=lga.shp\nFilter=CorrelationFile1.POP=1\n", -66,
         "\nFor correlation file filters, use Filter1=, Filter2=, etc.\n"},
        {"Path=lga.shp\n", "Path=lga.shp\nFilter=POP<5\n", -67, "\nOperator not supported in filter: POP<5\n"},
        {"NAME,POP\nPrimaryKeyField", "POP,NAME\nPrimaryKeyField", -1,
         "Spec Error. FieldNames in [GeographicalCodeFile] section:\n         : AddressId,LGA_CODE,LGA_NAME,POP,NAME\n"
         "expecting: AddressId,LGA_CODE,LGA_NAME,NAME,POP\n"},
        {"OutputFile=Lga\n", "OutputFile=Lga\nArfFileLevel=Group\nLocalityField=LGA_NAME\nStateField=NAME\n"
                             "PostcodeField=POP\n", -1, "Spec Error. ArfFileLevel must be Point\n"},
        {"CountField=name", "CountField=Area", -1, "Spec Error. CountField 'Area' not found\n"},
        {"JoinField=CODE", "JoinField=KEY", -1, "JoinField 'KEY' not in list of field names\n"},
        {"ShapeFileJoinField=lga_code", "ShapeFileJoinField=POP", -1,
         "ShapeFileJoinField 'POP' not in shape file field names\n"},
        {"JoinField=CODE", "JoinField=CODE\nFieldsToUse=NAME,AREA", -1,
         "FieldsToUse field 'AREA' not in list of field names\n"},
        {"Path=codes.csv", "Path=codes.csv\nDbfFile1=lga.dbf", -1,
         "\nDbfFile1 incompatible with Path, FieldNames and ConnectionString in [CorrelationFile1] section\n"},
        {"Path=codes.csv\nDelimiter=,\nFieldNamesOnFirstLine=True\n", "FieldNames=CODE,NAME,POP\n", -1,
         "\nMissing Path in [CorrelationFile1] section\n"},
        {"ShapeFileJoinField=lga_code\n", "", -1, "\nMissing ShapeFileJoinField in [CorrelationFile1] section\n"},
        {"FieldNames=LGA_CODE, LGA_NAME\n", "", -1, "\nNo FieldNames defined in [ShapeFile] section\n"},
        {"Path=lga.shp\n", "", -1, "\nNo Paths defined in [ShapeFile] section\n"},
    };
    for (const auto& c : cases) {
        ShapeFileToGifSpec spec;
        const Outcome outcome = ReadSpec(spec, Replaced(kSpec, c.from, c.to));
        // EXPECT rather than ASSERT lets the remaining rows run after a failure; the replacement
        // text in the message tells which row it was.
        EXPECT_EQ(outcome.code, c.code) << c.to << "\n" << outcome.messages;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(outcome.messages.rfind(c.message, 0), 0u) << c.to << "\n" << outcome.messages;
    }
}

// Section and key forms: numbered sections up to the first gap, the index
// type in any case, the precision 0-4 (else 3), "Max()" an empty overlap
// field, and the filter splitting and "Today".
TEST(ShapeFileToGifSpec, KeysAndFilters) {
    BuilderScratch scratch;
    WriteInputs(scratch);
    // IndexType=hin together with filters is refused with -61, so the filters must go before the
    // index forms can be tried. The overlap line goes too, because a case below adds its own.
    const std::string plain = Replaced(Replaced(kSpec, "OverlapResolution=max(POP)\n", ""),
                                       "Filter1=CorrelationFile1.POP>=100\nFilter2=LGA_NAME<>Nowhere\nFilter3=LGA_CODE=today\n", "");
    // 7 is outside 0 to 4 and "x" is no number, so both give 3. In " 4th" the leading blank and
    // the trailing letters are passed over, which gives 4.
    const struct {
        const char* keys;
        bool hash;
        unsigned precision;
    } forms[] = {{"IndexType=HIN\nIndexCreationPrecision=2\n", true, 2}, {"IndexType=grid\nIndexCreationPrecision=7\n", false, 3},
                 {"IndexCreationPrecision=x\n", false, 3}, {"IndexCreationPrecision= 4th\n", false, 4}};
    for (const auto& f : forms) {
        ShapeFileToGifSpec spec;
        const Outcome outcome = ReadSpec(spec, Replaced(plain, "Path=lga.shp\n", std::string("Path=lga.shp\n") + f.keys));
        ASSERT_EQ(outcome.code, 0) << outcome.messages;
        EXPECT_EQ(spec.ShapeFiles[0].HashIndex, f.hash) << f.keys;
        EXPECT_EQ(spec.ShapeFiles[0].IndexCreationPrecision, f.precision) << f.keys;
    }
    ShapeFileToGifSpec spec;
    // OverlapResolution=Max() lands at the end of [ShapeFile1], the section just before
    // [ShapeFileToGif]. With no [ShapeFile2] the scan stops there, so [ShapeFile3] is ignored
    // although its field X isn't in lga.shp.
    Outcome outcome = ReadSpec(spec, Replaced(Replaced(plain, "[ShapeFile]", "[ShapeFile1]"), "[ShapeFileToGif]",
                                              "OverlapResolution=Max()\n[ShapeFile3]\nFieldNames=X\nPath=lga.shp\n[ShapeFileToGif]"));
    ASSERT_EQ(outcome.code, 0) << outcome.messages;
    EXPECT_EQ(spec.ShapeFiles.size(), 1u);
    EXPECT_EQ(spec.ShapeFiles[0].OverlapField, "");

    // An operator ends as soon as the next character can't extend it: "A=<B" splits at "=" and
    // leaves "<B" as the value, while "<>", ">=" and "<=" are taken whole.
    const struct {
        const char* text;
        const char* field;
        int op;
        const char* value;
    } filters[] = {{"A<>B", "A", FilterOperator_NotEqual, "B"},
                   {"A=<B", "A", FilterOperator_Equal, "<B"},
                   {" X >= 5 ", "X", FilterOperator_GreaterOrEqual, "5"},
                   {"X<5", "X", FilterOperator_Less, "5"},
                   {"X>5", "X", FilterOperator_Greater, "5"},
                   {"X<=5", "X", FilterOperator_LessOrEqual, "5"}};
    for (const auto& f : filters) {
        std::string field, value;
        int op = 0;
        ASSERT_EQ(SplitFilter(f.text, field, value, op), 0) << f.text;
        EXPECT_EQ(field, f.field) << f.text;
        EXPECT_EQ(op, f.op) << f.text;
        EXPECT_EQ(value, f.value) << f.text;
    }
    std::string value = "tODAY";
    EXPECT_TRUE(ExpandTodayValue(value));
    EXPECT_EQ(value.size(), 8u);
    EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos);
    // The whole value has to be the word; otherwise it stays as it was.
    value = "Today1";
    EXPECT_FALSE(ExpandTodayValue(value));
    EXPECT_EQ(value, "Today1");
}

// dBASE correlation files: described as tab-delimited text in tmp; a second
// file whose names differ only in case is taken with the larger sizes, one
// with other fields is refused.
TEST(ShapeFileToGifSpec, DbfCorrelationFiles) {
    BuilderScratch scratch;
    WriteInputs(scratch);
    using namespace shapewriter;
    // One shape is enough, as only the .dbf file written beside it is used here.
    const std::vector<Polygon> one = {{{Rectangle(0, 0, 1, 1)}}};
    std::filesystem::create_directories(scratch.Path("data"));
    ASSERT_TRUE(WritePolygons(scratch.Path("data/codes"), one, {{"CODE", 4}, {"NAME", 10}, {"POP", 6}}, {{"100", "A", "1"}}));
    ASSERT_TRUE(WritePolygons(scratch.Path("data/more"), one, {{"code", 6}, {"name", 8}, {"pop", 6}}, {{"200", "B", "2"}}));
    ASSERT_TRUE(WritePolygons(scratch.Path("data/other"), one, {{"CODE", 4}, {"NAME", 10}}, {{"300", "C"}}));
    // The text file keys are taken out because DbfFile1 is refused next to Path.
    const std::string dbf = Replaced(kSpec, "Path=codes.csv\nDelimiter=,\nFieldNamesOnFirstLine=True\n",
                                     "DbfFile1=data/codes.dbf\nDbfFile2=data/more.dbf\n");
    ShapeFileToGifSpec spec;
    Outcome outcome = ReadSpec(spec, dbf);
    ASSERT_EQ(outcome.code, 0) << outcome.messages;
    const CorrelationFileSpec& c = spec.CorrelationFiles[0];
    // The extract is named after the first dBASE file without its directory, with ".txt" added.
    EXPECT_STREQ(c.Path, "tmp/codes.dbf.txt");
    EXPECT_EQ(c.Delimiter, '\t');
    EXPECT_TRUE(c.FieldNamesOnFirstLine);
    // The names keep the case of the first file.
    EXPECT_EQ(c.FieldNames, (std::vector<std::string>{"CODE", "NAME", "POP"}));
    // The larger size of codes.dbf and more.dbf for each field: 4 and 6 give 6, 10 and 8 give 10,
    // 6 and 6 give 6.
    EXPECT_EQ(c.FieldSizes, (std::vector<int>{6, 10, 6}));
    EXPECT_EQ(c.DbfFiles, (std::vector<std::string>{"data/codes.dbf", "data/more.dbf"}));

    // The dBASE names must come back as DbfFile keys without the derived Path, or reading the file
    // again would be refused.
    ASSERT_EQ(spec.Write("again.ini"), 0);
    ShapeFileToGifSpec again;
    outcome = ReadSpec(again, TestScratch::ReadAll("again.ini"));
    ASSERT_EQ(outcome.code, 0) << outcome.messages;
    EXPECT_EQ(again.CorrelationFiles[0].DbfFiles, c.DbfFiles);

    // Reading into spec again rebuilds its correlation files, so the reference c must not be used
    // from here on.
    outcome = ReadSpec(spec, Replaced(dbf, "DbfFile2=data/more.dbf", "DbfFile2=data/other.dbf"));
    EXPECT_EQ(outcome.code, -1);
    EXPECT_EQ(outcome.messages, "Field count not the same in the 2 DBF files:\n'data/other.dbf' has 2 fields\n"
                                "'data/codes.dbf' has 3 fields\n");
    outcome = ReadSpec(spec, Replaced(dbf, "DbfFile2=data/more.dbf", "DbfFile2=data/none.dbf"));
    // The code comes from the layer that opens the file, so the test asks only for a failure and
    // the start of its message.
    EXPECT_NE(outcome.code, 0);
    EXPECT_EQ(outcome.messages.rfind("Error ", 0), 0u) << outcome.messages;
}
