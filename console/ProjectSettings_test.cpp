// Reading project files (sectioned and flat layouts) and keyword files.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/sealing/Tea.h"
#include "console/ProjectSettings.h"
#include "console/ProjectTestSupport.h"

namespace {

using namespace std::string_literals;

// The tests write small project files into a scratch folder, read them through ReadProject or
// ReadProjectFile, and compare the filled ProjectSettings, the return code and the captured
// standard error text. ReadProject leaves that text in err, so err belongs to the latest read.
// Many tests run a local table of cases, with a new ProjectSettings for each read so that nothing
// carries over between them. Settings from the configuration file have to be written with Config
// before the read.
class ProjectFileTest : public ProjectFileTestBase {
  protected:
    // With sta left null no p.sta is written, so the project text itself must have a [Process1]
    // section or the read fails, as MissingKeywordFileFailsTheRead shows.
    int Read(ProjectSettings& p, const std::string& ist, const char* sta = nullptr) { return ReadProject(p, ist, sta); }
};

// The [Process1] header is needed although it is empty: it makes the processes come from the
// project, so the read succeeds without a keyword file.
const char kSectioned[] = "[QZStandardiser]\nInputTextFile=in.txt\n[Process1]\n";

// The third case has its dot in the folder name, which does not count as an extension, so
// "old.jobs/weekly" still gets ".ist".
TEST_F(ProjectFileTest, PathGetsTheProjectExtensionOnlyWithoutOne) {
    struct Case {
        const char* given;
        const char* read;
    } cases[] = {{"jobs/weekly", "jobs/weekly.ist"},
                 {"jobs/weekly.txt", "jobs/weekly.txt"},
                 {"old.jobs/weekly", "old.jobs/weekly.ist"}};
    for (const Case& c : cases) {
        // The file is written under the expected name and opened under the given one, so the read
        // succeeds only when the path is completed as expected.
        scratch.Write(c.read, kSectioned);
        ProjectSettings p;
        testing::internal::CaptureStderr();
        int code = ReadProjectFile(p, scratch.Path(c.given));
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0) << c.given << message;
        EXPECT_EQ(p.projectPath.String(), scratch.Path(c.read));
        EXPECT_EQ(p.InputTextFile, "in.txt");
    }
}

// A flat file starts with keys instead of a section header. Its leading keys end up in the
// QZStandardiser section, where the lookups below find them.
TEST_F(ProjectFileTest, FlatLayoutIsConvertedToTheSectionedOne) {
    ProjectSettings p;
    // A delimiter may be given as the character itself or as its decimal code: "," and "44" both
    // give 44. The qualifier byte 0xE9 is 233, and 233 - 256 = -23 as a signed char.
    ASSERT_EQ(Read(p, "OutputTextDelimiter=,\nOutputTextQualifier=\xE9\nInputDelimiter=44\n"
                      "ViewFilter=a\nViewFilter= b \nOutputTextFile=out.txt  \n[Process1] \n"),
              0)
        << err;
    EXPECT_EQ(p.OutputTextDelimiter, 44);
    EXPECT_EQ(p.OutputTextQualifier, -23);  // the byte as a signed number
    EXPECT_EQ(p.InputDelimiter, 44);
    EXPECT_EQ(p.OutputTextFile, "out.txt  ");  // the flat layout keeps trailing blanks
    IniSection* s = p.projectIni.FindSection(std::string("QZStandardiser"));
    ASSERT_NE(s, nullptr);
    // A repeated key is joined with line ends and its blanks are kept, while the numbered copies
    // ViewFilter1 and ViewFilter2 hold the trimmed values.
    EXPECT_EQ(s->GetString(std::string("ViewFilter")), "a\n b ");
    EXPECT_EQ(s->GetString(std::string("ViewFilter1")), "a");
    EXPECT_EQ(s->GetString(std::string("ViewFilter2")), "b");
    // The blank after "[Process1]" does not stop the header from being recognised.
    EXPECT_TRUE(p.processesFromProject);
}

// Here a section comes first, so the file is not taken as flat, and without [QZStandardiser] even
// the [Process1] section is left unread.
TEST_F(ProjectFileTest, SectionsWithoutTheProjectSectionReadWithDefaults) {
    ProjectSettings p;
    ASSERT_EQ(Read(p, "[Other]\nOutputPrependN=False\n[Process1]\nName=Au\n"), 0) << err;
    EXPECT_TRUE(p.processes.empty());  // nothing else is read, no keyword file looked for
    EXPECT_FALSE(p.OutputPrependN);    // the member's own default, not the table's
    EXPECT_TRUE(p.projectIni.HasSection(std::string("Other")));
}

TEST_F(ProjectFileTest, KeyTableKindsAndDefaults) {
    ProjectSettings p;
    // The values cover each conversion with a valid entry and with gaps or unusable text; sections
    // 2 of ReportSpec and key 2 of the address are missing or empty on purpose to end their lists.
    ASSERT_EQ(Read(p, "[QZStandardiser]\nInputEncoding=utf8bom\nOutputEncoding=UTF-8\nInputFields= a , , b \n"
                      "InputSizes=10,x,5\nInputDelimiter=abc\nInputQualifier=34\nOutputNamesFirst=yes\n"
                      "SortByFields=a,,b\nSortByOptions=DESC,,ASC\nMervishCustomerAddress1=a\n"
                      "MervishCustomerAddress2=\nMervishCustomerAddress3=c\nReportAuWeightOfLetter=2.5\n"
                      "InputPassword=plain\nInputTextFile=data\\in.txt\nInputTextFileRelative=1\n"
                      "[ReportSpec1]\nReportName=r1\n[ReportSpec3]\nReportName=r3\n"
                      "[Process1]\n[Process2]\nName=grammars\\Au\n"),
              0)
        << err;
    EXPECT_EQ(p.InputEncoding, 2);
    EXPECT_EQ(p.OutputEncoding, 0);
    // Entries are trimmed but empty ones stay. The size "x" likewise becomes 0 instead of
    // vanishing, so names and sizes still match by position.
    EXPECT_EQ(p.InputFields, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(p.InputSizes, (std::vector<int>{10, 0, 5}));
    // Text that is neither a number nor a single character gives 0, while "34" is taken as a code.
    EXPECT_EQ(p.InputDelimiter, 0);
    EXPECT_EQ(p.InputQualifier, 34);
    EXPECT_TRUE(p.OutputNamesFirst);
    // Empty sort fields are dropped, but empty sort options are kept as entries of their own.
    EXPECT_EQ(p.SortByFields, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p.SortByOptions, (std::vector<std::string>{"DESC", "", "ASC"}));
    // The empty second address line ends the list, so "c" is never reached.
    EXPECT_EQ(p.MervishCustomerAddress, std::vector<std::string>{"a"});
    EXPECT_DOUBLE_EQ(p.ReportAuWeightOfLetter, 2.5);
    EXPECT_EQ(p.InputPassword, "plain");
    // The key is absent but its section is present, so the table's default applies; compare the
    // false in the test without the section.
    EXPECT_TRUE(p.OutputPrependN);
    EXPECT_EQ(p.OutputValueQuotes, "'");
    ASSERT_EQ(p.customReports.size(), 1u);
    EXPECT_EQ(p.customReports[0].name, "r1");
    ASSERT_EQ(p.processes.size(), 2u);
    // An absent name stays empty and gets no ".grm"; a given one gets the extension and forward
    // slashes.
    EXPECT_EQ(p.processes[0].name, "");
    EXPECT_EQ(p.processes[1].name, "grammars/Au.grm");
    // InputTextFileRelative joins the input path to the project's folder, here the scratch folder.
    EXPECT_EQ(InputTextFilePath(p), scratch.Dir() + "/data/in.txt");
    EXPECT_EQ(OutputFilePath(p, "o\\x.txt"), "o/x.txt");  // output paths are not relative here

    ProjectSettings empty;
    ASSERT_EQ(Read(empty, "[QZStandardiser]\nSortByOptions=\n[Process1]\n"), 0) << err;
    // An empty value gives one empty option, not an empty list.
    EXPECT_EQ(empty.SortByOptions, std::vector<std::string>{""});
}

TEST_F(ProjectFileTest, NumberedKeysAreReadUntilTheFirstMissing) {
    ProjectSettings p;
    // Field3, InputField2 and Process3 are the gaps; the entries marked Late stand behind them and
    // must not show up.
    ASSERT_EQ(Read(p, "[QZStandardiser]\nOutputTextDelimiter=9\n"
                      "[OutputFile1]\nName=a.txt\nField1=Street\nField2=Lines,Address1 , Address2\nField4=Late\n"
                      "[Process1]\nInputField1=\nInputField3=Late\n"
                      "[Process2]\nName=Au\nInputField1=Street{comma}Suburb,40\nInputDelimiter=300\n"
                      "OutputField1=Town,30\nOutputField2=Street, 20 ,STREET{comma}NAME,extra\nReplaceNewlineWith=124\n"
                      "[Process4]\nName=Late\n"),
              0)
        << err;
    ASSERT_EQ(p.outputFiles.size(), 1u);
    const OutputFileSpec& f = p.outputFiles[0];
    ASSERT_EQ(f.fields.size(), 2u);
    EXPECT_EQ(f.fields[0].name, "Street");
    // A field without a source list uses its own name as the only source.
    EXPECT_EQ(f.fields[0].sources, std::vector<std::string>{"Street"});
    EXPECT_EQ(f.fields[1].name, "Lines");
    EXPECT_EQ(f.fields[1].sources, (std::vector<std::string>{"Address1", "Address2"}));
    EXPECT_EQ(f.conditionField, "");
    ASSERT_EQ(p.processes.size(), 2u);
    ASSERT_EQ(p.processes[0].inputFields.size(), 1u);
    // A key with an empty value still counts as present; only a missing key ends the list.
    EXPECT_EQ(p.processes[0].inputFields[0].name, "");
    const ProcessSpec& au = p.processes[1];
    ASSERT_EQ(au.inputFields.size(), 1u);
    // A plain comma separates name and size, so {comma} stands for one inside the name.
    EXPECT_EQ(au.inputFields[0].name, "Street,Suburb");
    EXPECT_EQ(au.inputFields[0].size, 40);
    // 300 - 256 = 44, the code of the comma.
    EXPECT_EQ(au.inputDelimiter, ',');  // 300 keeps its low eight bits
    EXPECT_EQ(au.replaceNewlineWith, '|');
    // "Town,30" has no third part and gives no output field, so Street comes first although its
    // key is OutputField2. The fourth part, "extra", is ignored.
    ASSERT_EQ(au.outputFields.size(), 1u);
    EXPECT_EQ(au.outputFields[0].name, "Street");
    EXPECT_EQ(au.outputFields[0].size, 20);
    EXPECT_EQ(au.outputFields[0].originalName, "STREET,NAME");
    EXPECT_EQ(au.outputFields[0].index, -1);
    EXPECT_EQ(OutputFieldIndex(p, "Street"), 0);
    EXPECT_EQ(OutputFieldCount(p), 1u);
    // The lookup compares the original name without regard to case and returns the field's own
    // name.
    EXPECT_EQ(FindOutputColumn(p, "street,name"), "Street");
}

TEST_F(ProjectFileTest, ConditionRule) {
    // Operator 0 is "=" and 1 is "<>". One pair of enclosing quotes is removed, but a value with a
    // further quote inside, or a lone quote, stays as written. The field name ends at the
    // underscore in "Valid_Flag", so the rest is reported as the operator. Blank text means no
    // condition and is no error.
    struct Case {
        const char* text;
        int code;
        const char* field;
        int op;
        const wchar_t* value;
        const char* message;
    } cases[] = {
        {"Status = \"VALID\"", 0, "Status", 0, L"VALID", ""},
        {"  Status<>X  ", 0, "Status", 1, L"X", ""},
        {"Status=\"a\"b\"", 0, "Status", 0, L"\"a\"b\"", ""},
        {"Status=\"", 0, "Status", 0, L"\"", ""},
        {"Status=", 0, "Status", 0, L"", ""},
        {"   ", 0, "", 0, L"", ""},
        {"Valid_Flag = 1", -40, "", 0, L"", "Invalid condition operator: _Flag = 1\n"},
        {"=X", -40, "", 0, L"", "Invalid condition: =X\n"},
        {"Status", -40, "", 0, L"", "Invalid condition operator: \n"},
    };
    ProjectSettings p;
    for (const Case& c : cases) {
        // A new spec for each case keeps a field set by an earlier case from hiding a missing
        // assignment.
        OutputFileSpec spec;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseOutputCondition(p, c.text, spec), c.code) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.text;
        // After a failure only the code and the message are checked, not what the spec holds.
        if (c.code) continue;
        EXPECT_EQ(spec.conditionField, c.field) << c.text;
        EXPECT_EQ(spec.conditionOperator, c.op) << c.text;
        EXPECT_EQ(spec.conditionValue, c.value) << c.text;
    }
}

// The separate keys need an operator once ConditionField has a value, while an empty field name
// means no condition even with the operator key present.
TEST_F(ProjectFileTest, OutputFileConditionKeys) {
    struct Case {
        const char* keys;
        int code;
        const char* message;
    } cases[] = {
        {"Condition=Valid_Flag = 1\n", -40, "Invalid condition operator: _Flag = 1\n"},
        {"ConditionField=Status\nConditionValue=V\n", -40, "Missing ConditionOperator for output file 2\n"},
        {"ConditionField=Status\nConditionOperator=!=\n", -40, "Invalid ConditionOperator: !=\n"},
        {"ConditionField=\nConditionOperator=\n", 0, ""},
        {"ConditionField=Status\nConditionOperator=<>\nConditionValue=caf\xC3\xA9\n", 0, ""},
    };
    for (const Case& c : cases) {
        ProjectSettings p;
        EXPECT_EQ(Read(p, std::string("\xEF\xBB\xBF[QZStandardiser]\nCharSet=ANSI\n[OutputFile1]\nField1=a\n"
                                      "[OutputFile2]\n") +
                              c.keys + "[Process1]\n"),
                  c.code)
            << c.keys;
        EXPECT_EQ(err, c.message);
        // The condition under test belongs to the second output file; when it fails, that file is
        // not added and only the first remains.
        EXPECT_EQ(p.outputFiles.size(), c.code ? 1u : 2u);
        EXPECT_TRUE(p.projectUtf8);  // the byte-order mark wins over CharSet
        // The case with the empty ConditionField succeeds without a condition, so it has no
        // operator or value to check.
        if (c.code == 0 && p.outputFiles.size() == 2 && !p.outputFiles[1].conditionField.empty()) {
            EXPECT_EQ(p.outputFiles[1].conditionOperator, 1);
            // The bytes C3 A9 become the single character U+00E9 only when the value is read as
            // UTF-8.
            EXPECT_EQ(p.outputFiles[1].conditionValue, L"caf\u00e9");
        }
    }
}

TEST_F(ProjectFileTest, SoapServerKeys) {
    unsigned int key[4];
    // The 32 hexadecimal digits fill the four words of the key.
    ASSERT_TRUE(ParseSealKey("0123456789abcdefFEDCBA9876543210", key));
    // The password is sealed here with the same key that the configuration passes to the reader,
    // so the reader can open it again.
    const std::string sealed = TeaEncryptText(key, "sealed-pw");
    const std::string keys = "QZStandardiser/SoapSealKey=0123456789abcdefFEDCBA9876543210\n";
    struct Case {
        // The config text goes into the configuration file and keys into the [QZStandardiser]
        // section of the project.
        std::string config, keys;
        int code;
        const char* message;
        std::function<void(const ProjectSettings&)> check;
    } cases[] = {
        {"", "SoapServerUrl=http://127.0.0.1:8080/svc\nSoapServerPassword=pw\n", 0, "",
         [](const ProjectSettings& p) {
             EXPECT_EQ(p.SoapServerUrl, "127.0.0.1:8080/svc");
             EXPECT_EQ(p.SoapServerPassword, "pw");
         }},
        {"", "SoapServerUrl=https://host/svc\n", 0, "",
         [](const ProjectSettings& p) { EXPECT_EQ(p.SoapServerUrl, "https://host/svc"); }},
        {keys + "QZStandardiser/IgnoreCertificateErrors=TRUE\nQZStandardiser/SoapTimeOut=0x3C\n",
         "SoapServerUrl=host:1/x\nSoapServerPassword=pw\nSoapServerPwd=" + sealed + "\n", 0, "",
         [](const ProjectSettings& p) {
             EXPECT_EQ(p.SoapServerUrl, "host:1/x");
             // The sealed SoapServerPwd wins over the plain SoapServerPassword when both are
             // given.
             EXPECT_EQ(p.SoapServerPassword, "sealed-pw");
             EXPECT_TRUE(p.IgnoreCertificateErrors);
             // The time-out may be hexadecimal: 0x3C is 3 * 16 + 12 = 60.
             EXPECT_EQ(p.SoapTimeout, 60);
             SoapServerSettings s = ProjectSoapServer(p, "");
             EXPECT_EQ(s.url, "http://host:1/x");
             EXPECT_EQ(s.password, "sealed-pw");
             EXPECT_EQ(ProjectSoapServer(p, "https://other:2").url, "https://other:2");
         }},
        {"", "SoapServerUrl=http://mine\nSoapServerUseDefault=True\n", -33, "Error. Default SOAP server not set.\n",
         nullptr},
        {keys + "QZStandardiser/DefaultSoapServerUrl=http://default:9/s\nQZStandardiser/DefaultSoapServerUserId=u\n",
         "SoapServerUrl=http://mine\nSoapServerPassword=pw\nSoapServerUseDefault=yes\n", 0, "",
         [](const ProjectSettings& p) {
             // The default server replaces the project's URL and user, and the project's own
             // password is cleared rather than combined with it.
             EXPECT_EQ(p.SoapServerUrl, "default:9/s");
             EXPECT_EQ(p.SoapServerUserId, "u");
             EXPECT_EQ(p.SoapServerPassword, "");
         }},
    };
    for (const Case& c : cases) {
        // Each case rewrites the configuration before reading, so keys of the case before are
        // gone.
        Config(c.config);
        ProjectSettings p;
        EXPECT_EQ(Read(p, "[QZStandardiser]\n" + c.keys + "[Process1]\n"), c.code) << c.keys;
        EXPECT_EQ(err, c.message) << c.keys;
        // A failing case has no check, and calling an empty std::function would throw.
        if (c.check && c.code == 0) c.check(p);
    }
}

TEST_F(ProjectFileTest, MalformedFilesFailWithTheReadersCode) {
    struct Case {
        // The text is a std::string because the UTF-16 case contains zero bytes, which would end a
        // C string early.
        std::string text;
        int code;
    } cases[] = {
        {"[QZStandardiser]\nno equals sign\n", ERR_INIFILE_INVALID_LINE},
        {"\xFF\xFE[\0Q\0]\0\n"s, ERR_INIFILE_INVALID_LINE},
        {"key=1\n[]\n", ERR_INIFILE_INVALID_LINE},
    };
    for (const Case& c : cases) {
        ProjectSettings p;
        EXPECT_EQ(Read(p, c.text), c.code);
        EXPECT_NE(err.find("ERR_INIFILE"), std::string::npos) << err;
    }
    ProjectSettings p;
    testing::internal::CaptureStderr();
    // The message must name the completed path, ending in ".ist", and not the path as given.
    EXPECT_EQ(ReadProjectFile(p, scratch.Path("missing")), ERR_INIFILE_OPEN);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(scratch.Path("missing.ist")), std::string::npos);
}

TEST_F(ProjectFileTest, KeywordFile) {
    ProjectSettings p;
    // A single blank separates keyword and value. The second blank in "PROCESS  Au" therefore
    // belongs to the name, and "IN" followed by a tab is not taken as a keyword. Lower-case
    // "process" is ignored too. A bare PROCESS returns to the first process, which is where "OUT 1
    // 2 back" lands.
    ASSERT_EQ(Read(p, "[QZStandardiser]\n",
                   "IN 0 30 Street  Line\nIN 0 30\nDATE_FORMAT x\n"
                   "PROCESS  Au\nOUT 3 40 Street Name\nOUT\nTEXT_OUTPUT_FORMAT 9\nPAD\nIN\t0 5 ignored\n"
                   "REMOVE_CR\nREPLACE_NEWLINE_WITH 124\nDELIMITER\n"
                   "PROCESS Nz\nTEXT_OUTPUT_FORMAT ,\nprocess Xx\n"
                   "PROCESS\nOUT 1 2 back\n"),
              0)
        << err;
    EXPECT_FALSE(p.processesFromProject);
    ASSERT_EQ(p.processes.size(), 3u);
    // The first process exists before any PROCESS line and has no name.
    const ProcessSpec& zero = p.processes[0];
    EXPECT_EQ(zero.name, "");
    ASSERT_EQ(zero.inputFields.size(), 2u);
    EXPECT_EQ(zero.inputFields[0].name, "Street  Line");
    EXPECT_EQ(zero.inputFields[0].size, 30);
    EXPECT_EQ(zero.inputFields[1].name, "");
    EXPECT_EQ(zero.inputFields[1].size, 30);
    ASSERT_EQ(zero.outputFields.size(), 1u);
    EXPECT_EQ(zero.outputFields[0].name, "back");
    const ProcessSpec& au = p.processes[1];
    EXPECT_EQ(au.name, " Au.grm");
    ASSERT_EQ(au.outputFields.size(), 2u);
    EXPECT_EQ(au.outputFields[0].index, 3);
    EXPECT_EQ(au.outputFields[0].size, 40);
    EXPECT_EQ(au.outputFields[0].name, "Street Name");
    EXPECT_EQ(au.outputFields[0].originalName, "");
    // An OUT without values still adds a field, with index -1.
    EXPECT_EQ(au.outputFields[1].index, -1);
    // Code 9 is the tab; the later DELIMITER without a value leaves it unchanged.
    EXPECT_EQ(au.inputDelimiter, '\t');
    EXPECT_TRUE(au.pad);
    EXPECT_TRUE(au.inputFields.empty());
    EXPECT_EQ(au.replaceNewlineWith, '|');
    EXPECT_EQ(p.processes[2].name, "Nz.grm");
    EXPECT_EQ(p.processes[2].inputDelimiter, ',');
}

// Without a [Process1] section the reader needs the keyword file next to the project, with the
// same name and the extension ".sta".
TEST_F(ProjectFileTest, MissingKeywordFileFailsTheRead) {
    ProjectSettings p;
    EXPECT_EQ(Read(p, "[QZStandardiser]\n"), -8);
    EXPECT_EQ(err, "Cannot open project file: '" + scratch.Path("p.sta") + "'\n");
}

}  // namespace
