// The report specification file: reading with its codes and details, the
// list of ignored entries, and writing that reads back the same.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/TestScratch.h"
#include "reports/spec/RaziVarozuSpec.h"

namespace {

// Field numbers in the file start at 1 and the members hold indexes from 0, so with these fields
// DpidField=2 is read as index 1 and BspField=3 as index 2.
const std::string kFields = "Fields=3\nField1Name=Name\nField1Size=20\nField2Name=DPID\nField2Size=8\n"
                            "Field3Name=BSP\nField3Size=3\n";

// Reads a specification from text in memory and hands back the code of Read. The buffer starts
// empty and is copied whatever the code, so a successful read can be checked for leaving "" as its
// detail.
int ReadText(RaziVarozuSpec& spec, const std::string& text, std::string* error = nullptr,
             std::ostream* messages = nullptr) {
    std::istringstream in(text);
    char buffer[256] = "";
    int rc = spec.Read(in, buffer, messages);
    if (error) *error = buffer;
    return rc;
}

// Each case stops at the first thing wrong in its text, and the detail puts the offending entry on
// a second line. With Fields=2000000000 and only one field described, the expected complaint is
// the absent Field2Name, so the huge count alone is not refused. A path of 249 characters passes,
// and the error is then the missing DPID field.
TEST(ReportSpecFile, CodesAndDetailsOfWrongValues) {
    struct Case {
        std::string text;
        // 0 is a successful read; 1997 comes from the ini reader underneath and is passed on
        // unchanged.
        int code;
        // nullptr leaves the detail unchecked, for the case where only the code matters.
        const char* error;
    } cases[] = {
        {"[Output]\n", ERR_RAZIVAROZUSPEC_MISSING_FILESECTION, "ERR_RAZIVAROZUSPEC_MISSING_FILESECTION"},
        {"[File]\nDelimiter=256\n", ERR_RAZIVAROZUSPEC_INVALID_DELIMITER,
         "ERR_RAZIVAROZUSPEC_INVALID_DELIMITER\nDelimiter=256"},
        {"[File]\nDelimiter=ab\n", ERR_RAZIVAROZUSPEC_DELIMITER_TOOLONG,
         "ERR_RAZIVAROZUSPEC_DELIMITER_TOOLONG\nDelimiter=ab"},
        {"[File]\nQualifier=-3\n", ERR_RAZIVAROZUSPEC_INVALID_QUALIFIER,
         "ERR_RAZIVAROZUSPEC_INVALID_QUALIFIER\nQualifier=-3"},
        {"[File]\nPath=" + std::string(249, 'p') + "\n", ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD,
         "ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD"},
        {"[File]\nFields=0\n", ERR_RAZIVAROZUSPEC_INVALID_NUM_FIELDS, "ERR_RAZIVAROZUSPEC_INVALID_NUM_FIELDS\nFields=0"},
        {"[File]\nFields=2\nField1Name=A\nField1Size=1\nField2Name=B\n", ERR_RAZIVAROZUSPEC_MISSING_FIELD_SIZE,
         "ERR_RAZIVAROZUSPEC_MISSING_FIELD_SIZE\nField2Size"},
        {"[File]\nFields=2000000000\nField1Name=A\nField1Size=1\n", ERR_RAZIVAROZUSPEC_MISSING_FIELD_NAME,
         "ERR_RAZIVAROZUSPEC_MISSING_FIELD_NAME\nField2Name"},
        {"[File]\nFields=1\nField1Name=" + std::string(51, 'n') + "\nField1Size=1\n",
         ERR_RAZIVAROZUSPEC_FIELDNAME_TOOLONG, nullptr},
        {"[File]\nFields=1\nField1Name=A\nField1Size=0\n", ERR_RAZIVAROZUSPEC_INVALID_FIELD_SIZE,
         "ERR_RAZIVAROZUSPEC_INVALID_FIELD_SIZE\nField1Size=0"},
        {"[File]\nDpidField=1\n", ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD, "ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD\nDpidField=1"},
        {"[File]\n" + kFields + "DpidField=DPID\n", 0, ""},
        {"[File]\n" + kFields + "DpidField=2\n[ManifestReport]\n", ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD,
         "ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD"},
        {"[File]\n" + kFields + "DpidField=2\nBspField=3\n[ManifestReport]\nState=XX\n",
         ERR_RAZIVAROZUSPEC_UNKNOWN_STATE, "ERR_RAZIVAROZUSPEC_UNKNOWN_STATE\nState=XX"},
        {"[File]\n" + kFields + "DpidField=2\nBspField=3\n[ManifestReport]\nLettersPerTray=0\n",
         ERR_RAZIVAROZUSPEC_INVALID_LETTERS_PER_TRAY, "ERR_RAZIVAROZUSPEC_INVALID_LETTERS_PER_TRAY\nLettersPerTray=0"},
        {"[File]\n" + kFields + "DpidField=2\n[FileProcessing]\nRemoveField=Name, 9\n",
         ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD, "ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD\nRemoveField=Name, 9"},
        {"[File]\nx\n", 1997, "ERR_INIFILE_INVALID_LINE\nx"},  // the reader's detail alone
    };
    for (const Case& c : cases) {
        // A fresh specification for each case, so that fields or switches read by one case cannot
        // satisfy the next.
        RaziVarozuSpec spec;
        std::string error;
        EXPECT_EQ(ReadText(spec, c.text, &error), c.code) << c.text;
        // Comparing a std::string with a null pointer is undefined, so the null entry has to be
        // skipped here.
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
    // The overload that takes a file name reports a file it cannot open with the name on the
    // second line of the detail.
    RaziVarozuSpec spec;
    char error[256];
    spec.Read("/nonexistent/spec.isr", error);
    EXPECT_STREQ(error, "ERR_RAZIVAROZUSPEC_SPECFILE_OPEN\n/nonexistent/spec.isr");
}

TEST(ReportSpecFile, ReadsValuesAndListsWhatItIgnored) {
    // Names on the first line need the data file.
    RaziVarozuSpec spec;
    std::string error;
    // No Fields entry is given, so the names have to come from the data file and the missing file
    // ends the read. The delimiter is given as a code here: 44 is the comma.
    EXPECT_EQ(ReadText(spec, "[File]\nPath=/nonexistent/mail.txt\nDelimiter=44\nFieldNamesOnFirstLine=true\n", &error),
              ERR_RAZIVAROZUSPEC_TEXTFILE_OPEN);
    // The detail joins the path and the system's own text for the failure.
    EXPECT_EQ(error, "ERR_RAZIVAROZUSPEC_TEXTFILE_OPEN\n/nonexistent/mail.txt. No such file or directory");

    std::ostringstream messages;

    RaziVarozuSpec read;
    // Mixes the accepted spellings: a delimiter as a character, a qualifier as a code, one role by
    // name in another case and one by number. Foo and the section Extra are unknown and must not
    // make the read fail.
    ASSERT_EQ(ReadText(read,
                       "[File]\nDelimiter=,\nQualifier=39\nFieldNamesOnFirstLine=Yes\n" + kFields +
                           "DpidField=dpid\nBspField=3\nFoo=bar\n[ManifestReport]\nState=vic\nWeightOfLetter=0.02\n"
                           "CustomerName=" + std::string(60, 'c') + "\n[Extra]\nA=1\n",
                       nullptr, &messages),
              0);
    EXPECT_EQ(read.Delimiter, ',');
    EXPECT_EQ(read.Qualifier, '\'');
    // "Yes" does not count as true. If it did, this read would need a data file, as the one above
    // does.
    EXPECT_FALSE(read.FieldNamesOnFirstLine);
    EXPECT_EQ(read.DpidField, 1);
    EXPECT_EQ(read.BspField, 2);
    EXPECT_TRUE(read.Manifest.ManifestReport);
    // LettersPerTray is absent from the text, so 300 is the default.
    EXPECT_EQ(read.Manifest.LettersPerTray, 300u);
    // "vic" is matched without regard to case and becomes index 2 of s_States.
    EXPECT_EQ(read.Manifest.State, 2);
    EXPECT_DOUBLE_EQ(read.Manifest.WeightOfLetter, 0.02);
    // A customer name of 60 characters is cut to 50 without an error, whereas a field name of 51
    // is refused in the cases above.
    EXPECT_EQ(std::string(read.Manifest.CustomerName), std::string(50, 'c'));
    // Ignored entries are grouped under their section in the order of the file. ManifestReport
    // does not appear because its entries were all used.
    EXPECT_EQ(messages.str(), "The following entries were ignored:\n[File]\nFoo=bar\n[Extra]\nA=1\n");

    RaziVarozuSpec empty;
    // The read fails for want of a DPID field, but the delimiter and qualifier are stored before
    // that and can still be checked.
    ASSERT_EQ(ReadText(empty, "[File]\nDelimiter=\nQualifier=0\n"), ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD);
    EXPECT_EQ(empty.Delimiter, 0);
    // A single character stands for itself, so 0 gives the digit '0' and not code 0.
    EXPECT_EQ(empty.Qualifier, '0');
}

TEST(ReportSpecFile, WriteReadsBackTheSame) {
    TestScratch scratch;
    RaziVarozuSpec spec;
    SetText(spec.Path, 255, "/data/mail.txt");
    // Where char is signed this is negative, -90, yet the file must hold 166.
    spec.Delimiter = (char)0xA6;  // a code above 127
    spec.Qualifier = '"';
    spec.FieldList.resize(3);
    const char* names[] = {"Name", "DPID", "BSP"};
    for (int i = 0; i < 3; ++i) {
        SetText(spec.FieldList[i].Name, 50, names[i]);
        // Sizes 10, 11 and 12 differ so that the offsets below show which field each came from.
        spec.FieldList[i].Size = 10 + i;
    }
    spec.DpidField = 1;
    spec.BspField = 2;
    SetText(spec.OutputDirectory, 255, "/out");
    spec.Manifest.ManifestReport = true;
    spec.Manifest.LettersPerTray = 250;
    spec.Manifest.WeightOfLetter = 0.0375;
    spec.Manifest.State = 7;
    // Written as it stands, the line breaks would start a second File section with another Path.
    // They must come back as spaces.
    SetText(spec.Manifest.CustomerName, 50, "Acme\n[File]\nPath=/etc/passwd");  // stays on its line
    spec.FileProcessing.SortIntoBdt = true;
    // The list holds field indexes and ends with -1. The file gets the names of fields 0 and 2,
    // and nothing for the -1, which reading adds again.
    spec.FileProcessing.RemoveField = std::vector<int>{0, 2, -1};
    spec.LabelPlan.LabelPlanFile = true;
    spec.LabelPlan.Prefix = 'N';
    spec.LabelPlan.State = 2;
    SetText(spec.LabelPlan.Service, 50, "R");
    std::string path = scratch.Path("spec.isr");
    ASSERT_EQ(spec.Write(path.c_str()), 0);
    std::string text = TestScratch::ReadAll(path);
    EXPECT_NE(text.find("Delimiter=166\nQualifier=34\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RemoveField=Name,BSP\n[LabelPlanFile]\n"), std::string::npos) << text;

    RaziVarozuSpec back;
    char error[256];
    ASSERT_EQ(back.Read(path.c_str(), error), 0) << error;
    EXPECT_STREQ(back.Path, "/data/mail.txt");
    EXPECT_STREQ(back.ExpandedPath, "/data/mail.txt");
    EXPECT_EQ(back.Delimiter, (char)0xA6);
    EXPECT_EQ(back.Qualifier, '"');
    ASSERT_EQ(back.FieldCount(), 3);
    // Each field takes one more than its size: 10 + 1 and 11 + 1 put the third field at 23, and
    // its 12 + 1 makes the record 36 long.
    EXPECT_EQ(back.FieldList[2].Offset, 11 + 12);
    EXPECT_EQ(back.RecordLength, 11 + 12 + 13);
    EXPECT_EQ(back.DpidField, 1);
    EXPECT_EQ(back.BspField, 2);
    // No state field was set, and -1 for none survives the round trip.
    EXPECT_EQ(back.StateField, -1);
    EXPECT_STREQ(back.OutputDirectory, "/out");
    EXPECT_EQ(back.Manifest.LettersPerTray, 250u);
    EXPECT_DOUBLE_EQ(back.Manifest.WeightOfLetter, 0.0375);
    EXPECT_EQ(back.Manifest.State, 7);
    EXPECT_STREQ(back.Manifest.CustomerName, "Acme [File] Path=/etc/passwd");
    EXPECT_TRUE(back.FileProcessing.SortIntoBdt);
    EXPECT_FALSE(back.FileProcessing.SortByBsp);
    EXPECT_EQ(*back.FileProcessing.RemoveField, (std::vector<int>{0, 2, -1}));
    EXPECT_EQ(back.LabelPlan.Prefix, 'N');
    EXPECT_EQ(back.LabelPlan.State, 2);
    EXPECT_STREQ(back.LabelPlan.Service, "R");
    EXPECT_FALSE(back.Matching.MatchingReport);

    // A fixed-width specification writes no delimiter and reads back as one.
    RaziVarozuSpec fixed;
    fixed.FieldList.resize(1);
    SetText(fixed.FieldList[0].Name, 50, "DPID");
    fixed.FieldList[0].Size = 8;
    fixed.DpidField = 0;
    ASSERT_EQ(fixed.Write(path.c_str()), 0);
    // The same path held Delimiter=166 a moment ago, so this also shows that Write replaces the
    // old content.
    EXPECT_EQ(TestScratch::ReadAll(path).find("Delimiter"), std::string::npos);
    RaziVarozuSpec fixedBack;
    // Read accepts a null error buffer.
    ASSERT_EQ(fixedBack.Read(path.c_str(), nullptr), 0);
    EXPECT_EQ(fixedBack.Delimiter, 0);

    // A file that cannot be written whole is reported.
    EXPECT_EQ(spec.Write("/dev/full"), ERR_RAZIVAROZUSPEC_SPECFILE_OPEN);
    // Here the file cannot even be opened, since its directory is missing, while /dev/full opens
    // and then refuses the data. Both give the same code.
    EXPECT_EQ(spec.Write(scratch.Path("no/such/dir/spec.isr").c_str()), ERR_RAZIVAROZUSPEC_SPECFILE_OPEN);
}

}  // namespace
