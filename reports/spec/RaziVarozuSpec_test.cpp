// The report specification: its defaults, field look-ups, the first-line
// check of the data file, record splitting, validation and the shared tables.

#include "reports/spec/RaziVarozuSpec.h"

#include <gtest/gtest.h>

#include "common/strings/PathText.h"

#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "reports/spec/ReportStates.h"

namespace {

// The offsets are computed here as well, since ReadRecord refuses a specification whose
// RecordLength is still 0.
void SetFields(RaziVarozuSpec& spec, std::vector<std::pair<const char*, int>> fields) {
    spec.FieldList.clear();
    for (auto& [name, size] : fields) {
        RaziVarozuSpec::FieldSpec f;
        SetText(f.Name, 50, name);
        f.Size = size;
        spec.FieldList.push_back(f);
    }
    spec.CalculateFieldOffsets();
}

// The fields of a record buffer as texts.
std::vector<std::string> Fields(const RaziVarozuSpec& spec, const std::vector<char>& record) {
    // A text runs from the field's Offset to its NUL, so ReadRecord must have filled the record
    // before; the tests start it with X bytes, which hold no NUL.
    std::vector<std::string> out;
    for (const auto& f : spec.FieldList) out.emplace_back(record.data() + f.Offset);
    return out;
}

TEST(RaziVarozuSpec, StartsClearedAndLooksUpFields) {
    RaziVarozuSpec spec;
    EXPECT_EQ(spec.Manifest.LettersPerTray, 300u);
    EXPECT_EQ(spec.BspField, -1);
    EXPECT_EQ(spec.DpidField, -1);
    EXPECT_EQ(spec.Manifest.State, -1);
    EXPECT_EQ(spec.LabelPlan.State, -1);
    EXPECT_EQ(spec.FieldCount(), 0);
    EXPECT_FALSE(spec.Manifest.ManifestReport || spec.FileProcessing.SortByBsp || spec.LabelPlan.LabelPlanFile);
    char error[256];
    // With no reports on, the missing DPID field is what gets refused. Validate has no detail for
    // it, so the text is the name alone.
    EXPECT_EQ(spec.Validate(error), ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD);
    EXPECT_STREQ(error, "ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD");

    SetFields(spec, {{"Name", 10}, {"DPID", 8}, {"BSP", 3}});
    EXPECT_EQ(spec.LookupField("dpid"), 1);
    EXPECT_EQ(spec.LookupField("3"), 2);
    // Numbers count from 1, so "0" and "4" both fall outside three fields.
    EXPECT_EQ(spec.LookupField("0"), -1);
    EXPECT_EQ(spec.LookupField("4"), -1);
    SetText(spec.FieldList[0].Name, 50, "2");
    EXPECT_EQ(spec.LookupField("2"), 0);  // a name wins over a number
    EXPECT_EQ(spec.FieldList[2].Offset, 11 + 9);
    EXPECT_EQ(spec.RecordLength, 11 + 9 + 4);
}

TEST(RaziVarozuSpec, TakesFieldNamesFromTheFirstLine) {
    TestScratch scratch;
    RaziVarozuSpec spec;
    spec.Delimiter = ',';
    spec.Qualifier = '\'';
    // 'Name' loses its qualifiers, 'DPID' does so in spite of the blanks around it, and the
    // carriage return is not part of BSP. The second line plays no role, as reading stops after
    // the first.
    spec.SetPath(scratch.Write("mail.txt", "'Name', 'DPID' ,BSP\r\nx,1,2\n").c_str());
    ASSERT_EQ(spec.GetAndCheckFieldNames(nullptr), 0);
    ASSERT_EQ(spec.FieldCount(), 3);
    EXPECT_STREQ(spec.FieldList[0].Name, "Name");
    EXPECT_STREQ(spec.FieldList[1].Name, "DPID");
    EXPECT_STREQ(spec.FieldList[2].Name, "BSP");
    EXPECT_EQ(spec.FieldList[1].Size, 30);

    RaziVarozuSpec longName;
    longName.Delimiter = ',';
    // One character more than a name may have; the detail is the offending name, not the whole
    // line.
    longName.SetPath(scratch.Write("long.txt", "A," + std::string(51, 'n') + "\n").c_str());
    char detail[256] = "";
    EXPECT_EQ(longName.GetAndCheckFieldNames(detail), ERR_RAZIVAROZUSPEC_FIELDNAME_TOOLONG);
    EXPECT_EQ(std::string(detail), std::string(51, 'n'));
}

TEST(RaziVarozuSpec, ChecksTheFirstLineAgainstTheFields) {
    TestScratch scratch;
    struct Case {
        const char* line;
        int code;
        const char* detail;
    } cases[] = {
        {"A,B,C", 0, ""},
        {"a , b", 0, ""},  // every field but the last
        {"A", ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT, "B"},
        {"A,B,C,D", ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT, "D"},
        {"A,X,C", ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT, "B, X"},
    };
    // In "a , b" neither the case nor the blanks count and only C is absent, so it passes. "A"
    // fails because two names are absent, and the detail gives the first of them.
    for (const Case& c : cases) {
        RaziVarozuSpec spec;
        spec.Delimiter = ',';
        SetFields(spec, {{"A", 5}, {"B", 5}, {"C", 5}});
        spec.SetPath(scratch.Write("data.txt", std::string(c.line) + "\n").c_str());
        char detail[256] = "";
        EXPECT_EQ(spec.GetAndCheckFieldNames(detail), c.code) << c.line;
        EXPECT_STREQ(detail, c.detail) << c.line;
    }

    // Fixed-width: slices of the fields' widths, trailing blanks removed.
    RaziVarozuSpec fixed;
    SetFields(fixed, {{"ID", 4}, {"NAME", 6}});
    fixed.SetPath(scratch.Write("fixed.txt", "ID  NAME  \n").c_str());
    EXPECT_EQ(fixed.GetAndCheckFieldNames(nullptr), 0);
    fixed.SetPath(scratch.Write("fixed2.txt", "ID  NAM\n").c_str());
    char detail[256] = "";
    EXPECT_EQ(fixed.GetAndCheckFieldNames(detail), ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT);
    EXPECT_STREQ(detail, "NAME, NAM");
    // Without a delimiter the names can be cut out only by known widths, so an empty field list is
    // refused even though the file can be read.
    RaziVarozuSpec noFields;
    noFields.SetPath(fixed.ExpandedPath);
    EXPECT_EQ(noFields.GetAndCheckFieldNames(nullptr), ERR_RAZIVAROZUSPEC_MISSING_FIELD_SIZE);
}

TEST(RaziVarozuSpec, FirstLineThatCannotBeRead) {
    TestScratch scratch;
    struct Case {
        std::string content;
        int code;
    } cases[] = {
        {"", ERR_RAZIVAROZUSPEC_READ},
        {std::string(2999, 'a') + "\n", ERR_RAZIVAROZUSPEC_LINE_TOOLONG},
        {std::string(3000, 'a') + "\n", ERR_RAZIVAROZUSPEC_READ},
        {std::string(2998, 'a') + "\n", ERR_RAZIVAROZUSPEC_FIELDNAME_TOOLONG},
    };
    // The lengths surround the limit of 2999: 3000 characters give the read error, 2999 fill the
    // room exactly and count as cut off, and 2998 get through and fail only as a single name
    // longer than 50.
    for (const Case& c : cases) {
        RaziVarozuSpec spec;
        spec.Delimiter = ',';
        spec.SetPath(scratch.Write("data.txt", c.content).c_str());
        EXPECT_EQ(spec.GetAndCheckFieldNames(nullptr), c.code) << c.content.size();
    }
    RaziVarozuSpec missing;
    missing.SetPath(scratch.Path("none.txt").c_str());
    char detail[256];
    EXPECT_EQ(missing.GetAndCheckFieldNames(detail), ERR_RAZIVAROZUSPEC_TEXTFILE_OPEN);
    // The expected text is fitted to 255 characters like the detail itself, so the length of the
    // scratch directory's path does not matter. The next check makes sure that the file's name and
    // the reason survive.
    EXPECT_EQ(std::string(detail), FitPathsInText(scratch.Path("none.txt") + ". No such file or directory", 255));
    EXPECT_NE(std::string(detail).find("/none.txt. No such file or directory"), std::string::npos) << detail;
}

TEST(RaziVarozuSpec, SplitsDelimitedRecords) {
    struct Case {
        const char* line;
        int code;
        std::vector<std::string> fields;
    } cases[] = {
        {"'a ''b''' , c", 0, {"a 'b'", "c", ""}},
        {"x,y,z,extra", 0, {"x", "y", "z"}},
        {"x,", 0, {"x", "", ""}},
        {"", 0, {"", "", ""}},
        {"  padded  ,'q'", 0, {"padded", "q", ""}},
        {"abcdefghij,'0123456789'", 0, {"abcdef", "012345", ""}},  // cut to the field size
        {"'never closed", ERR_READRECORD_INVALID_RECORD, {}},
        {"ab'c,d", ERR_READRECORD_INVALID_RECORD, {}},
        {"'abc' x,d", ERR_READRECORD_INVALID_RECORD, {}},
    };
    RaziVarozuSpec spec;
    spec.Delimiter = ',';
    spec.Qualifier = '\'';
    SetFields(spec, {{"A", 6}, {"B", 6}, {"C", 6}});
    for (const Case& c : cases) {
        // The X bytes would show up in a field that was not cleared or not ended by a NUL.
        std::vector<char> record((size_t)spec.RecordLength, 'X');
        EXPECT_EQ(spec.ReadRecord(record.data(), c.line), c.code) << c.line;
        if (c.code == 0) {
            EXPECT_EQ(Fields(spec, record), c.fields) << c.line;
        }
    }
    RaziVarozuSpec empty;
    char record[4];
    // The refusal comes before the buffer is touched, so four bytes are enough.
    EXPECT_EQ(empty.ReadRecord(record, "a"), ERR_READRECORD_NO_FIELDS);
}

TEST(RaziVarozuSpec, SplitsFixedWidthRecords) {
    RaziVarozuSpec spec;
    SetFields(spec, {{"ID", 4}, {"NAME", 6}, {"STATE", 3}});
    std::vector<char> record((size_t)spec.RecordLength, 'X');
    // Widths 4, 6 and 3 use the first 13 characters; "tail" lies behind them and is ignored.
    ASSERT_EQ(spec.ReadRecord(record.data(), "12  SMITH NSWtail"), 0);
    EXPECT_EQ(Fields(spec, record), (std::vector<std::string>{"12", "SMITH", "NSW"}));
    // The same buffer is used again: the line ends inside NAME, and STATE must come out empty
    // instead of keeping NSW.
    ASSERT_EQ(spec.ReadRecord(record.data(), "7   JO"), 0);
    EXPECT_EQ(Fields(spec, record), (std::vector<std::string>{"7", "JO", ""}));
}

TEST(RaziVarozuSpec, ValidationNeedsTheFieldsItsReportsUse) {
    RaziVarozuSpec spec;
    SetFields(spec, {{"DPID", 8}, {"BSP", 3}, {"Amend", 3}});
    spec.DpidField = 0;
    char error[256];
    // FieldNamesOnFirstLine is off, so no data file is needed. The settings are repaired step by
    // step, and each error shows the next check in Validate_ that still fails.
    spec.Manifest.ManifestReport = true;
    EXPECT_EQ(spec.Validate(error), ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD);
    EXPECT_STREQ(error, "ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD");
    spec.BspField = 1;
    spec.Matching.MatchingReport = true;
    EXPECT_EQ(spec.Validate(error), ERR_RAZIVAROZUSPEC_MISSING_FLAGFIELD);
    spec.AmendedField = 2;
    spec.Manifest.LettersPerTray = 0;  // no tray could ever be counted
    EXPECT_EQ(spec.Validate(error), ERR_RAZIVAROZUSPEC_INVALID_LETTERS_PER_TRAY);
    spec.Manifest.LettersPerTray = 300;
    EXPECT_EQ(spec.Validate(error), 0);
    EXPECT_EQ(spec.Manifest.State, 0);  // no state: lodged in NT
}

TEST(ReportStates, TablesAndNames) {
    EXPECT_STREQ(NumberToState(8), "");
    EXPECT_STREQ(NumberToState(-1), "");
    EXPECT_STREQ(NumberToState(3), "QLD");
    EXPECT_EQ(StateToNumber("Act"), 7);
    EXPECT_EQ(StateToNumber(""), -1);
    // Case does not count in a state's name, but a leading blank does.
    EXPECT_EQ(StateToNumber(" NSW"), -1);
    char name[64];
    // The number is padded to two digits, so 7 gives 07.
    EXPECT_STREQ(MakeTempFileName(name, 7, "out/"), "out/07.tmp");
    EXPECT_STREQ(MakeTempFileName(name, 63, ""), "63.tmp");
    // 11001 is one of the specification's own codes, which this lookup answers with an empty name.
    LookupReportError(11001, name);
    EXPECT_STREQ(name, "");
    LookupReportError(11112, name);
    EXPECT_STREQ(name, "ERR_RAZIVAROZU_USER_CANCELLED");
    // Each BSP of a state's range belongs to it.
    EXPECT_EQ(s_BspState[1], 0);
    EXPECT_EQ(s_BspState[2], 3);
    EXPECT_EQ(s_BspState[18], 1);
    // BSP 19 stands apart from its surroundings: 18 and 21 belong to state 1, while 19 gives 7,
    // the number of ACT.
    EXPECT_EQ(s_BspState[19], 7);
    EXPECT_EQ(s_BspState[21], 1);
    EXPECT_EQ(s_BspState[34], 2);
    EXPECT_EQ(s_BspState[44], 3);
    EXPECT_EQ(s_BspState[48], 4);
    EXPECT_EQ(s_BspState[53], 5);
    EXPECT_EQ(s_BspState[54], 6);
}

}  // namespace
