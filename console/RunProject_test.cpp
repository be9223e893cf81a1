// Project runs: text input and output in their encodings and layouts, the
// process chain, and whole runs of the program over the test double of the
// standardiser library and over the real one.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/ProjectTestSupport.h"
#include "console/RunThreads.h"

namespace {

// Binary mode keeps CR, NUL and byte order marks as they are on disk, which the byte comparisons
// below depend on. A file that can't be opened comes back as an empty string, the same as an empty
// file.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Two ways into the code under test: ReadRecords calls the input functions in this process, while
// Tormic starts the whole program through the shell and leaves its stderr text in err for the
// assertions and their failure messages. Both work in the scratch folder and write fixed names
// there, so a later call in the same test replaces the files of the earlier one.
class RunProjectTest : public ProjectFileTestBase {
  protected:
    // Reads every record of the file through the project's input.
    int ReadRecords(ProjectSettings& p, const std::string& bytes, std::vector<std::vector<std::wstring>>& records,
                    std::string& error) {
        p.InputTextFile = scratch.Write("in.txt", bytes);
        BatchInput input;
        std::vector<std::string> names;
        std::vector<int> sizes;
        int code = OpenBatchInput(p, input, names, sizes, error);
        // Stops at the first failing record and returns its code. Records read before it stay in
        // the vector, which is appended to and never cleared here.
        while (code == 0) {
            std::vector<std::wstring> record;
            bool end = false;
            code = ReadInputRecord(p, input, record, end, error);
            if (code || end) break;
            records.push_back(record);
        }
        CloseBatchInput(input);
        return code;
    }
    // Runs tormic -b on the project text in the scratch folder.
    int Tormic(const char* program, const std::string& project, const std::vector<std::string>& args = {}) {
        const std::string path = scratch.Write("p.ist", project);
        // HOME points into the scratch folder and the configuration variable is unset, so settings
        // of the user running the tests don't reach the program. The paths are in single quotes
        // but the extra arguments are not, so the shell splits an argument that holds a blank.
        std::string command = "cd '" + scratch.Dir() + "' && env -u CORVANE_CONFIG_FILE HOME='" + scratch.Dir() +
                              "' timeout 120 '" + program + "' -b '" + path + "'";
        for (const std::string& a : args) command += " " + a;
        // Input and both output streams are redirected, so the program sees no terminal; the test
        // for backspaces in the counts relies on that.
        command += " > out.log 2> err.log < /dev/null";
        int status = std::system(command.c_str());
        err = ReadAll(scratch.Dir() + "/err.log");
        // An exit status keeps only the low eight bits, so an error code of -32 is seen as 256 -
        // 32 = 224. A shell that did not exit normally gives -1000, which no real status can
        // equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }
};

TEST_F(RunProjectTest, TextInputLayoutsAndEncodings) {
    // Strings holding NUL bytes are built with an explicit length, since a plain literal would end
    // at the first NUL. The lone E9 byte after the UTF-8 mark is expected to arrive as U+00E9.
    struct Case {
        int encoding, delimiter, qualifier;
        std::string bytes;
        std::vector<std::vector<std::wstring>> expected;
    } cases[] = {
        // A qualified field over three lines arrives with two LF; CR before LF goes.
        {0, ',', '"', "a,\"x\r\ny\nz\"\r\n\xE9,b\n", {{L"a", L"x\ny\nz"}, {L"\u00e9", L"b"}}},
        // An empty line is one empty field; a last line without LF is a record.
        {1, '\t', 0, "\xEF\xBB\xBF\n1\t\xE9", {{L""}, {L"1", L"\u00e9"}}},
        {3, ';', 0, std::string("a\0;\0b\0\n\0", 8), {{L"a", L"b"}}},
        {4, ';', 0, std::string("\xFE\xFF\0a\0;\0b\0\r\0\n", 12), {{L"a", L"b"}}},
        // Fixed width: values cut at their sizes, trailing blanks removed.
        {0, 0, 0, "ab  cd\n", {{L"ab", L"cd"}}},
    };
    for (const Case& c : cases) {
        ProjectSettings p;
        p.InputFields = {"A", "B"};
        // The sizes cut values only in the fixed-width case, where "ab  cd" splits after four
        // characters. With a delimiter they don't: "x\ny\nz" has five characters against a size of
        // 4 and arrives whole.
        p.InputSizes = {4, 2};
        p.InputEncoding = c.encoding;
        p.InputDelimiter = c.delimiter;
        p.InputQualifier = c.qualifier;
        std::vector<std::vector<std::wstring>> records;
        std::string error;
        EXPECT_EQ(ReadRecords(p, c.bytes, records, error), 0) << error;
        EXPECT_EQ(records, c.expected) << c.encoding;
    }
}

TEST_F(RunProjectTest, TextInputFailures) {
    ProjectSettings p;
    p.InputFields = {"Name", "City"};
    p.InputSizes = {10, 10};
    // 300 does not fit in the single byte that a delimiter takes in a non-Unicode file.
    p.InputDelimiter = 300;
    std::vector<std::vector<std::wstring>> records;
    std::string error;
    EXPECT_EQ(ReadRecords(p, "a,b\n", records, error), -37);
    EXPECT_EQ(error, "Unicode delimiter incompatible with non-Unicode file");

    p.InputDelimiter = ',';
    p.InputNamesFirst = true;
    // Names are compared without regard to case, so NAME passes for Name and the error is about
    // field 2, counted from 1.
    EXPECT_EQ(ReadRecords(p, "NAME,town\n", records, error), -34);
    EXPECT_EQ(error, "Input file field 2 is 'town' but expecting 'City'");
    EXPECT_EQ(ReadRecords(p, "name,CITY\nx,y\n", records, error), 0) << error;
    // One record shows that the names line is not delivered as data, and also that the two failed
    // calls before it added nothing to the vector.
    ASSERT_EQ(records.size(), 1u);

    // A line beyond 4096 bytes and a line ending inside a qualified field are
    // errors of their own record; the next record still reads.
    p.InputNamesFirst = false;
    p.InputQualifier = '"';
    records.clear();
    BatchInput input;
    p.InputTextFile = scratch.Write("long.txt", std::string(5000, 'x') + "\nok,1\n\"open,2\n");
    std::vector<std::string> names;
    std::vector<int> sizes;
    // The input is opened here and not through ReadRecords, which would stop at the first bad
    // record and never show that reading can go on.
    ASSERT_EQ(OpenBatchInput(p, input, names, sizes, error), 0);
    std::vector<std::wstring> record;
    bool end = false;
    EXPECT_EQ(ReadInputRecord(p, input, record, end, error), ERR_INPUT_LINE_TOO_LONG);
    EXPECT_EQ(ReadInputRecord(p, input, record, end, error), 0);
    EXPECT_EQ(record, (std::vector<std::wstring>{L"ok", L"1"}));
    EXPECT_EQ(ReadInputRecord(p, input, record, end, error), ERR_INPUT_MALFORMED_LINE);
    // The end of the input is not an error: the code is 0 and only the end flag tells it from a
    // record.
    EXPECT_EQ(ReadInputRecord(p, input, record, end, error), 0);
    EXPECT_TRUE(end);
    CloseBatchInput(input);
}

TEST_F(RunProjectTest, ProcessInputValues) {
    EXPECT_EQ(DateFormatToStrftime("dd/mm/yyyy"), "%d/%m/%Y");
    EXPECT_EQ(DateFormatToStrftime("yyyymmdd"), "%Y%m%d");
    // Runs of letters are taken longest first: dddd is the weekday name, a single d is the day as
    // %d, and mmm is the short month name. Of yyy the first two letters become %y and the third
    // stays as text, as does a single y.
    EXPECT_EQ(DateFormatToStrftime("dddd d mmm yyy y"), "%A %d %b %yy y");

    ProjectSettings p;
    p.processes.resize(2);
    // One field for each kind of source: an input field, an automatic number starting at 1000, the
    // current date in a given format, and a literal in quotes.
    p.processes[0].inputFields = {{"Street", 0}, {"*AutoNum1000", 0}, {"*Date:yyyymmdd", 0}, {"\"lit\"", 0}};
    p.processes[0].outputFields = {{"Street", -1, 10, ""}, {"Num", -1, 4, ""}};
    p.processes[0].replaceNewlineWith = ' ';
    // A trailing asterisk asks for the output of an earlier process, not for a field of the input
    // file.
    p.processes[1].inputFields = {{"Street*", 0}, {"Num*", 0}};
    p.processes[1].inputDelimiter = ',';
    ProcessLayouts layouts;
    std::string error;
    ASSERT_EQ(MapInputFields(p, {"street"}, layouts, error), 0) << error;
    std::vector<std::wstring> out;
    // Record number 9 added to the start value 1000 gives the 1009 checked below. The CR LF pair
    // in the street becomes a single blank, not two.
    ASSERT_EQ(BuildPassThroughFields(p, layouts, {L"1 A\r\nB"}, out, 9, error), 0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], L"1 A B");
    EXPECT_EQ(out[1], L"1009");
    char today[16];
    struct tm now = CurrentLocalTime();
    strftime(today, sizeof today, "%Y%m%d", &now);
    EXPECT_EQ(out[2], std::wstring(today, today + 8));
    EXPECT_EQ(out[3], L"lit");
    // The input record is empty and only the first two outputs count as filled, so both values
    // must come from the earlier process. They are joined with this process's own delimiter.
    EXPECT_EQ(BuildProcessInput(p, p.processes[1], layouts.layouts[1].fieldSpecs, {}, out, 2, 0), L"1 A B,1009");

    // Without the asterisk the name is looked up among the input file's fields, so it fails with
    // ERR_PROCESS_FIELD_NOT_IN_INPUT.
    p.processes[1].inputFields.push_back({"Nowhere", 0});
    EXPECT_EQ(MapInputFields(p, {"street"}, layouts, error), -11);
    EXPECT_EQ(error, "Field not in input file: 'Nowhere'");

    // CR LF, a lone LF and a lone CR each count as one newline, so eight characters shrink to
    // seven.
    std::wstring text = L"a\r\nb\nc\rd";
    ReplaceNewlines(text, 0, L' ');
    EXPECT_EQ(text, L"a b c d");
}

TEST_F(RunProjectTest, OutputFilesNumbersConditionsAndEncodings) {
    ProjectSettings p;
    p.projectPath = scratch.Dir() + "/p.ist";
    p.OutputTextDelimiter = ',';
    p.outputFiles.resize(2);
    for (int i = 0; i < 2; ++i) {
        p.outputFiles[i].name = scratch.Dir() + "/f" + std::to_string(i + 1) + ".txt";
        OutputFieldSpec id, value;
        // Kind 2 is a line number that stays unique across the output files: lines already written
        // to this file, times the number of files, plus the file's position from 1. With two files
        // the first gets 1, 3, 5, 7 and the second 2, 4, 6; the third line of the second file is 2
        // * 2 + 2 = 6.
        id.kind = 2;
        value.sourceIndexes = {0};
        p.outputFiles[i].fields = {id, value};
    }
    p.outputFiles[1].conditionFieldIndex = 0;
    // Operator 1 lets a record through when the field differs from the value, ignoring case: SKIP
    // is held back from the second file and does not use up one of its numbers.
    p.outputFiles[1].conditionOperator = 1;
    p.outputFiles[1].conditionValue = L"skip";
    BatchOutput output;
    std::string error;
    ASSERT_EQ(OpenBatchOutput(p, output, error), 0) << error;
    // The counts are global, one per output file, and the line numbers are worked out from them,
    // so they are sized and set to zero before the first write.
    gOutputRecordCounts.assign(2, 0);
    for (const wchar_t* v : {L"a", L"SKIP", L"b", L"c"})
        ASSERT_EQ(WriteOutputRecord(p, output, {L"x"}, {v}, error), 0);
    // Nothing is in place until the run completes.
    EXPECT_FALSE(std::filesystem::exists(scratch.Dir() + "/f1.txt"));
    // Closing with true is what puts the finished files under their final names.
    ASSERT_TRUE(CloseBatchOutput(output, true, error));
    EXPECT_EQ(ReadAll(scratch.Dir() + "/f1.txt"), "1,a\n3,SKIP\n5,b\n7,c\n");
    EXPECT_EQ(ReadAll(scratch.Dir() + "/f2.txt"), "2,a\n4,b\n6,c\n");
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Dir()))
        leftovers += entry.path().extension() == ".tmp";
    EXPECT_EQ(leftovers, 0);

    // UCS-2 big-endian with a names line; appending under another header fails
    // and leaves the file as it was.
    ProjectSettings q;
    q.OutputTextFile = scratch.Dir() + "/u.txt";
    q.OutputTextDelimiter = ',';
    q.OutputEncoding = 4;
    q.OutputNamesFirst = true;
    q.processes.resize(1);
    q.processes[0].outputFields = {{"N", -1, 4, ""}};
    ASSERT_EQ(OpenBatchOutput(q, output, error), 0);
    ASSERT_EQ(WriteOutputRecord(q, output, {L"N"}, {L"\u00e9"}, error), 0);
    ASSERT_TRUE(CloseBatchOutput(output, true, error));
    const std::string ucs = ReadAll(q.OutputTextFile);
    // Ten bytes: the mark FE FF, then N, LF, U+00E9 and LF at two bytes each, high byte first. The
    // names line comes from the process's output field.
    EXPECT_EQ(ucs, std::string("\xFE\xFF\0N\0\n\0\xE9\0\n", 10));
    q.OutputAppend = true;
    q.processes[0].outputFields[0].name = "M";
    EXPECT_EQ(OpenBatchOutput(q, output, error), -36);
    EXPECT_EQ(error, "Header line not as expected. Remove 'Append to file' option and retry.");
    // Closing with false gives up the output, so the existing file must still hold the earlier
    // bytes.
    CloseBatchOutput(output, false, error);
    EXPECT_EQ(ReadAll(q.OutputTextFile), ucs);
    q.processes[0].outputFields[0].name = "N";
    ASSERT_EQ(OpenBatchOutput(q, output, error), 0) << error;
    ASSERT_EQ(WriteOutputRecord(q, output, {L"N"}, {L"z"}, error), 0);
    ASSERT_TRUE(CloseBatchOutput(output, true, error));
    // Appending under a matching header adds four bytes only: no second byte order mark and no
    // second names line.
    EXPECT_EQ(ReadAll(q.OutputTextFile), ucs + std::string("\0z\0\n", 4));
}

// A two-process project over the test double: the same output from the single
// loop and from four workers; a record the grammar rejects is logged and
// counted, and the exit status is non-zero; -c shows counts at its multiples.
TEST_F(RunProjectTest, WholeRunOverTheTestLibrary) {
    scratch.Write("g.grm", "fake grammar\nFormat=3\nSize=8\n");
    const std::string grammar = scratch.Dir() + "/g";  // the project adds ".grm"
    std::string input = "Id\tAddress\n";
    // Record 7 is the only one the fake grammar rejects. All the others become the word ROAD and
    // their own number.
    for (int i = 1; i <= 250; ++i)
        input += std::to_string(i) + "\t" + (i == 7 ? "fail here" : "road " + std::to_string(i)) + "\n";
    scratch.Write("in.txt", input);
    // Process2 splits the address into two words, and Process3 takes the second of them through
    // W2*, so Again repeats the number. A failure in Process2 therefore leaves Process3 without
    // input as well.
    const std::string project =
        "[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Id,Address\n"
        "InputSizes=5,40\nInputDelimiter=9\nInputNamesFirst=1\nOutputTextFile=out.txt\n"
        "OutputTextFileRelative=1\nOutputTextDelimiter=44\nOutputNamesFirst=1\n"
        "[Process1]\nInputField1=Id,5\nInputField2=*AutoNum1000,5\nOutputField1=Id,5,Id\nOutputField2=Seq,5,Seq\n"
        "[Process2]\nName=" + grammar + "\nInputField1=Address,40\nOutputField1=W1,8,Word1\nOutputField2=W2,8,Word2\n"
        "[Process3]\nName=" + grammar + "\nInputField1=W2*,8\nOutputField1=Again,8,Word1\n";
    EXPECT_EQ(Tormic(CORVANE_TORMIC_PATH, project, {"-c100"}), 255) << err;
    const std::string single = ReadAll(scratch.Dir() + "/out.txt");
    EXPECT_NE(err.find("       100,          1"), std::string::npos) << err;
    EXPECT_EQ(single.substr(0, 48), "Id,Seq,W1,W2,Again\n1,1000,ROAD    ,1       ,1   ");
    // One names line and 249 records.
    EXPECT_EQ(std::count(single.begin(), single.end(), '\n'), 250);  // the failed record is not written
    const std::string log = ReadAll(scratch.Dir() + "/p.ist.log");
    EXPECT_EQ(log.rfind("Standardising error 50. ", 0), 0u) << log;
    EXPECT_NE(log.find("Record rejected by the fake grammar. Input record 7: 7,fail here\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

    EXPECT_EQ(Tormic(CORVANE_TORMIC_PATH, project, {"-m4", "-c100"}), 255) << err;
    EXPECT_NE(err.find("       200,          1\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\b'), std::string::npos) << "counts are rewritten in place only on a terminal";
    const std::string threaded = ReadAll(scratch.Dir() + "/out.txt");
    // Threads write the failed record as the grammar left it.
    std::string withFailed = single;
    // Record 7 is missing from the single run's output, so its line belongs just before record 8;
    // the leading LF and the comma keep the search from matching 80 or 18. Its number is 1000 + 6
    // = 1006 because records count from 0, and the three grammar fields are empty.
    size_t at = withFailed.find("\n8,");
    withFailed.insert(at + 1, "7,1006,,,\n");
    EXPECT_EQ(threaded, withFailed);
    // Equality with the first run's single line also shows that a run starts its log afresh and
    // does not append to it.
    EXPECT_EQ(ReadAll(scratch.Dir() + "/p.ist.log"), log);

    // Without failures both ways give the same bytes and status 0.
    input.replace(input.find("fail here"), 9, "road 7");
    scratch.Write("in.txt", input);
    EXPECT_EQ(Tormic(CORVANE_TORMIC_PATH, project), 0) << err;
    const std::string clean = ReadAll(scratch.Dir() + "/out.txt");
    EXPECT_EQ(Tormic(CORVANE_TORMIC_PATH, project, {"-m4"}), 0) << err;
    EXPECT_EQ(ReadAll(scratch.Dir() + "/out.txt"), clean);

    // A statement of accuracy needs an NZ grammar; the output stays as it was.
    EXPECT_EQ(Tormic(CORVANE_TORMIC_PATH, project, {"--mervish"}), 224) << err;
    EXPECT_NE(err.find("Error -32: No NZ grammar in project. Cannot produce SOA"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(scratch.Dir() + "/out.txt"), clean);
}

// Threaded runs format their output lines on the workers: the same bytes as
// the single loop in each layout and encoding, for values holding the
// delimiter, the qualifier and characters Windows-1252 lacks.
TEST_F(RunProjectTest, ThreadedRunsWriteTheSingleLoopsBytes) {
    scratch.Write("g.grm", "fake grammar\nFormat=3\nSize=8\n");
    const std::string grammar = scratch.Dir() + "/g";
    // The values hold a comma, a quote, three non-ASCII characters of which the last has no
    // Windows-1252 code, a blank, and nothing at all. They repeat every five records.
    const char* ids[] = {"a,b", "q\"x", "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD", "x y", ""};
    std::string input;
    for (int i = 0; i < 300; ++i) input += std::string(ids[i % 5]) + "\troad " + std::to_string(i) + "\n";
    scratch.Write("in.txt", input);
    // Widens ASCII to two bytes a character, low byte first. It would be wrong for UTF-8 bytes
    // above 7F.
    auto ucs2le = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += std::string(1, c) + '\0';
        return out;
    };
    // Without a qualifier, a delimiter inside a value is replaced: a comma by a blank, and a blank
    // by an underscore, which also turns the padding of ROAD into ROAD____. With a qualifier the
    // value keeps its comma and an inner quote is doubled. Delimiter 0 means fixed width, so "a,b"
    // is padded to the five characters of Id.
    struct Case {
        const char* output;
        std::string firstLines;
    } cases[] = {
        {"OutputTextDelimiter=44\nOutputEncoding=ANSI\n",
         "a b,ROAD    \nq\"x,ROAD    \n\xE9\x80?,ROAD    \nx y,ROAD    \n,ROAD    \n"},
        {"OutputTextDelimiter=44\nOutputTextQualifier=34\nOutputEncoding=UTF8\n",
         "\"a,b\",\"ROAD    \"\n\"q\"\"x\",\"ROAD    \"\n\"\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\",\"ROAD    \"\n"},
        {"OutputTextDelimiter=32\nOutputEncoding=UTF8BOM\nOutputNamesFirst=1\n",
         "\xEF\xBB\xBFId W1\na,b ROAD____\nq\"x ROAD____\n"},
        {"OutputTextDelimiter=0\nOutputEncoding=UCS2LE\n", "\xFF\xFE" + ucs2le("a,b  ROAD    \nq\"x  ROAD    \n")},
    };
    for (const Case& c : cases) {
        const std::string project =
            "[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Id,Address\n"
            "InputSizes=20,40\nInputDelimiter=9\nInputEncoding=UTF8\nOutputTextFile=out.txt\n"
            "OutputTextFileRelative=1\n" + std::string(c.output) +
            "[Process1]\nInputField1=Id,5\nOutputField1=Id,5,Id\n"
            "[Process2]\nName=" + grammar + "\nInputField1=Address,40\nOutputField1=W1,8,Word1\n";
        SCOPED_TRACE(c.output);
        // A failed run must end the test here, because out.txt could still hold the previous
        // case's output.
        ASSERT_EQ(Tormic(CORVANE_TORMIC_PATH, project), 0) << err;
        const std::string single = ReadAll(scratch.Dir() + "/out.txt");
        // Checks the single loop against literal bytes first; comparing the two ways only with
        // each other would miss a mistake they share.
        EXPECT_EQ(single.substr(0, c.firstLines.size()), c.firstLines);
        // Three workers format their lines; one worker leaves them to the writer.
        for (const char* threads : {"-m3", "-m1"}) {
            // The file already holds the expected bytes from the single run, so the status is
            // needed to tell that this run went through.
            ASSERT_EQ(Tormic(CORVANE_TORMIC_PATH, project, {threads}), 0) << err;
            EXPECT_EQ(ReadAll(scratch.Dir() + "/out.txt"), single) << threads;
        }
    }
}

// The real standardiser library and the sample grammar: one thread and four
// give the same output.
TEST_F(RunProjectTest, WholeRunOverTheRealLibrary) {
    if (!std::filesystem::exists(std::string(CORVANE_LIB_DIR) + "/libmarrel.so"))
        GTEST_SKIP() << "libmarrel.so is not built";
    const std::string grammar = std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address";
    std::string input;
    std::ifstream sample(std::string(CORVANE_SOURCE_DIR) + "/data/sample/au_addresses.txt");
    std::string line;
    // Each line gets its number as the Id field, and at most 300 lines are used.
    for (int i = 1; std::getline(sample, line) && i <= 300; ++i) input += std::to_string(i) + "\t" + line + "\n";
    scratch.Write("in.txt", input);
    const std::string project =
        "[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Id,Address\n"
        "InputSizes=5,200\nInputDelimiter=9\nOutputTextFile=out.txt\nOutputTextFileRelative=1\n"
        "OutputTextDelimiter=9\n"
        "[Process1]\nInputField1=Id,5\nOutputField1=Id,5,Id\n"
        "[Process2]\nName=" + grammar + "\nInputField1=Address,200\nOutputField1=Street,60,STREET_NAME\n"
        "OutputField2=Type,4,STREET_TYPE\nOutputField3=Locality,46,LOCALITY\nOutputField4=Postcode,4,POSTCODE\n";
    ASSERT_EQ(Tormic(CORVANE_TORMIC_BUILD_PATH, project), 0) << err;
    const std::string single = ReadAll(scratch.Dir() + "/out.txt");
    // Record 2 ties the output to a known result: street name, type, locality and postcode each in
    // their own column, without padding.
    EXPECT_NE(single.find("2\tSMITH\tCL\tNEDLANDS\t6009\n"), std::string::npos) << single.substr(0, 400);
    ASSERT_EQ(Tormic(CORVANE_TORMIC_BUILD_PATH, project, {"-m4"}), 0) << err;
    EXPECT_EQ(ReadAll(scratch.Dir() + "/out.txt"), single);
}

}  // namespace
