// Resolving output files against the processes' output fields, and the grammar
// field names of keyword projects from the real standardiser library and from
// the real service.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "console/OutputLayout.h"
#include "console/ProjectTestSupport.h"
#include "console/Tormic.h"
#include "service/testlib/SelvaneTestSupport.h"
#include "standardiser/api/MarrelTestSupport.h"

namespace {

const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

// Processes with the output fields named (process 0 gets the first list).
void Project(ProjectSettings& p, const std::vector<std::vector<std::string>>& outputs, int delimiter = 9) {
    for (const auto& names : outputs) {
        ProcessSpec process;
        // The one name fills both the first and the last member of the field.
        for (const std::string& n : names) process.outputFields.push_back({n, -1, 10, n});
        p.processes.push_back(process);
    }
    // A delimiter of 0 stands for fixed-length output here, which Failures expects to be refused
    // as soon as there are output files.
    p.OutputTextDelimiter = delimiter;
}

// Each inner list becomes one output field and its strings the sources of that field. The first
// source doubles as the field's name, so no inner list may be empty.
OutputFileSpec File(const std::vector<std::vector<std::string>>& fields, const std::string& condition = "") {
    OutputFileSpec f;
    for (const auto& sources : fields) {
        OutputFieldSpec field;
        field.name = sources[0];
        field.sources = sources;
        f.fields.push_back(field);
    }
    f.conditionField = condition;
    return f;
}

// Runs the resolver with standard error captured, so that a test can compare the message as well
// as the code. The settings are changed in place and `err` is replaced, not appended to.
int Resolve(ProjectSettings& p, std::string& err) {
    testing::internal::CaptureStderr();
    int code = ResolveOutputFiles(p);
    err = testing::internal::GetCapturedStderr();
    return code;
}

// Source names are looked up over the output fields of all processes in a row: In1 is 0, Street 1
// and Town 2, although Town is only the second field of its own process.
TEST(OutputLayoutTest, SourceForms) {
    ProjectSettings p;
    Project(p, {{"In1"}, {"Street", "Town"}});
    p.outputFiles.push_back(File({{"*AutoNum1000"}, {"*AutoNum"}, {"*UniqueId"}, {"\"\""}, {"\"x\""},
                                  {"Town"}, {"In1"}},
                                 "Street"));
    p.outputFiles.push_back(File({{"Street", "Town"}, {"In1"}, {"Town", "\"lit\""}}));
    std::string err;
    ASSERT_EQ(Resolve(p, err), 0) << err;
    const auto& f = p.outputFiles[0].fields;
    EXPECT_EQ(f[0].kind, 1);
    // The digits after *AutoNum are the starting number; without digits it is 0.
    EXPECT_EQ(f[0].autoNumStart, 1000);
    EXPECT_EQ(f[1].kind, 1);
    EXPECT_EQ(f[1].autoNumStart, 0);
    EXPECT_EQ(f[2].kind, 2);
    EXPECT_EQ(f[3].kind, 3);
    EXPECT_EQ(f[3].literal, L"");
    EXPECT_EQ(f[4].literal, L"x");
    EXPECT_EQ(f[5].kind, 0);
    EXPECT_EQ(f[5].sourceIndexes, std::vector<int>{2});
    EXPECT_EQ(f[6].sourceIndexes, std::vector<int>{0});
    EXPECT_EQ(p.outputFiles[0].recordsPerInput, 1u);
    EXPECT_EQ(p.outputFiles[0].conditionFieldIndex, 1);
    const auto& g = p.outputFiles[1].fields;
    // The indexes keep the order in which the sources are listed, as that order decides which
    // record gets which field.
    EXPECT_EQ(g[0].sourceIndexes, (std::vector<int>{1, 2}));
    EXPECT_EQ(g[2].kind, 3);  // a quoted source among several makes a literal, the others still resolve
    EXPECT_EQ(g[2].literal, L"lit");
    // The quoted source leaves 0 in its place, the same number that In1 has as an index, so the
    // list alone cannot tell a literal from the first field.
    EXPECT_EQ(g[2].sourceIndexes, (std::vector<int>{2, 0}));
    // Two sources give two records per input record; In1, with its single source, fits in beside
    // them.
    EXPECT_EQ(p.outputFiles[1].recordsPerInput, 2u);
}

TEST(OutputLayoutTest, Failures) {
    // The cases fix the limits of the special forms: *autonum in lower case is taken for a plain
    // field name, *UniqueId is special only as the sole source, and a lone quote is no literal. A
    // missing condition field is reported without a field number.
    struct Case {
        std::vector<std::vector<std::string>> fields;
        std::string condition;
        int delimiter;
        int code;
        std::string message;
    } cases[] = {
        {{{"Street", "Town"}, {"Street", "Town", "In1"}}, "", 9, -39,
         "Output file 2 has multiple output records per input record. Each output field must have the same number "
         "of original fields, or have one original field. "},
        {{{"Street"}}, "", 0, -15,
         "Fixed-length output not yet implemented with multiple output files. Please define an output delimiter\n"},
        {{{"*autonum"}}, "", 9, -31, "Field '*autonum' not found. Output file 2. Field 1\n"},
        {{{"Street"}, {"*UniqueId", "Street"}}, "", 9, -31, "Field '*UniqueId' not found. Output file 2. Field 2\n"},
        {{{"\""}}, "", 9, -31, "Field '\"' not found. Output file 2. Field 1\n"},
        {{{"Street"}}, "Flag", 9, -31, "Field 'Flag' not found. Output file 2\n"},
    };
    for (const Case& c : cases) {
        ProjectSettings p;
        Project(p, {{"In1"}, {"Street", "Town"}}, c.delimiter);
        // A valid file goes first, so that the faulty one is number 2 in the messages and the test
        // can see what became of the file before it.
        p.outputFiles.push_back(File({{"Town"}}));
        p.outputFiles.push_back(File(c.fields, c.condition));
        std::string err;
        EXPECT_EQ(Resolve(p, err), c.code) << c.message;
        EXPECT_EQ(err, c.message);
        // The case with delimiter 0 is left out, because its message concerns the output as a
        // whole and the test claims nothing about the first file there.
        if (c.delimiter != 0) {
            EXPECT_EQ(p.outputFiles[0].recordsPerInput, 1u);  // the file before stays resolved
        }
    }
    ProjectSettings none;
    Project(none, {{"In1"}}, 0);
    std::string err;
    EXPECT_EQ(Resolve(none, err), 0);  // no output files: the delimiter does not matter
}

// A field with one source between fields with two neither lowers the count nor clashes with it,
// whereas 2 sources against 3 give -39 in Failures.
TEST(OutputLayoutTest, RecordsPerInput) {
    ProjectSettings p;
    Project(p, {{"A", "B"}, {"C"}});
    p.outputFiles.push_back(File({{"A", "B"}, {"C"}, {"B", "A"}}));  // 2, 1 and 2 sources
    std::string err;
    ASSERT_EQ(Resolve(p, err), 0) << err;
    EXPECT_EQ(p.outputFiles[0].recordsPerInput, 2u);
}

// Keyword projects resolved against grammars: the real libmarrel in this
// process, loaded afresh by each test and let go again.
class GrammarNamesTest : public ProjectFileTestBase {
  protected:
    void SetUp() override {
        ProjectFileTestBase::SetUp();
        marreltest::WriteConfig(scratch.Dir());
        // Three named output fields.
        scratch.Write("g/three.grm",
                      "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n10 FIRST first\n20 SECOND second\n30 THIRD third\n"
                      "\\POST_PARSE {\n  FIRST = INPUT\n}\n");
    }
    // gTormi_StanLib is global, so a library left loaded here would still be there for the next
    // test.
    void TearDown() override {
        marreltest::UnloadMarrel(gTormi_StanLib);
        ProjectFileTestBase::TearDown();
    }
    void LoadLibrary() {
        marreltest::UnloadMarrel(gTormi_StanLib);
        // RTLD_NOLOAD loads nothing: it returns a handle only if the library is still in the
        // process. Such a handle counts as a reference and has to be closed again; afterwards the
        // pointer is only compared with null.
        void* left = dlopen("libmarrel.so", RTLD_LAZY | RTLD_NOLOAD);
        if (left) dlclose(left);
        ASSERT_EQ(left, nullptr) << "libmarrel stayed loaded";
        char error[256] = "";
        ASSERT_EQ(gTormi_StanLib.Load(error), 0) << error;
    }
    // Reads p.ist (with the given keys) and the keyword file p.sta.
    int Read(ProjectSettings& p, const std::string& sta, const std::string& keys = "") {
        return ReadProject(p, "[QZStandardiser]\n" + keys, sta.c_str());
    }
};

TEST_F(GrammarNamesTest, FromTheLibrary) {
    LoadLibrary();
    ProjectSettings p;
    // The first number after OUT is the field's position in the grammar, counted from 0: 2 gives
    // THIRD and 0 gives FIRST. Positions 3 and -1 lie outside the three fields; they leave the
    // original name empty and are no error.
    ASSERT_EQ(Read(p, "IN 0 40 Line\nPROCESS " + scratch.Path("g/three") + "\nOUT 2 30 Third\nOUT 0 10 First\n"
                          "OUT 3 5 Beyond\nOUT -1 5 Before\nPROCESS " + kGrammars + "/au_address\nOUT 0 4 Flat\n"),
              0)
        << err;
    std::string error;
    ASSERT_EQ(FillGrammarFieldNames(p, error), 0) << error;
    // Process 0 is the one that belongs to no PROCESS line, so the two grammars are processes 1
    // and 2.
    ASSERT_EQ(p.processes.size(), 3u);
    const auto& three = p.processes[1].outputFields;
    EXPECT_EQ(three[0].originalName, "THIRD");
    EXPECT_EQ(three[1].originalName, "FIRST");
    EXPECT_EQ(three[2].originalName, "");
    EXPECT_EQ(three[3].originalName, "");
    EXPECT_EQ(p.processes[2].outputFields[0].originalName, "FLAT_TYPE");
    // The lookup takes the grammar's own name in either case and returns the name that the project
    // gave the column.
    EXPECT_EQ(FindOutputColumn(p, "flat_type"), "Flat");

    // A grammar that cannot be opened: the library's code and text.
    ProjectSettings missing;
    // Reading the project succeeds although the grammar does not exist, since grammars are opened
    // only when the field names are filled in.
    ASSERT_EQ(Read(missing, "PROCESS " + scratch.Path("g/none") + "\nOUT 0 1 X\n"), 0) << err;
    error.clear();
    int code = FillGrammarFieldNames(missing, error);
    EXPECT_GT(code, 0);
    EXPECT_FALSE(error.empty());
}

TEST_F(GrammarNamesTest, NoGrammarIsOpenedWithoutGrammarProcesses) {
    // The library is not loaded: opening a grammar would fail loudly.
    marreltest::UnloadMarrel(gTormi_StanLib);
    ProjectSettings p;
    ASSERT_EQ(Read(p, "IN 0 40 Line\nOUT 0 10 X\n"), 0) << err;
    std::string error;
    EXPECT_EQ(FillGrammarFieldNames(p, error), 0);
    ProjectSettings fromProject;
    // Process2 names a grammar that does not exist, but its field already carries the original
    // name B as the third value. Status 0 and an unchanged B show that nothing had to be opened.
    scratch.Write("q.ist", "[QZStandardiser]\n[Process1]\n[Process2]\nName=nowhere\nOutputField1=A,1,B\n");
    ASSERT_EQ(ReadProjectFile(fromProject, scratch.Path("q")), 0);
    EXPECT_EQ(FillGrammarFieldNames(fromProject, error), 0);
    EXPECT_EQ(fromProject.processes[1].outputFields[0].originalName, "B");
}

// This test never calls LoadLibrary: the SoapServerUrl key in the project sends the lookup to the
// service instead. The expected names follow the same counting from 0, so OUT 1 of the three-field
// grammar is SECOND.
TEST_F(GrammarNamesTest, FromTheService) {
    selvanetest::Selvane service{scratch.Path("service")};
    for (const char* name : {"au_address.grm", "au_address_tables.txt"})
        scratch.Write(std::string("service/grammars/") + name, TestScratch::ReadAll(kGrammars + "/" + name));
    scratch.Write("service/grammars/three.grm", TestScratch::ReadAll(scratch.Path("g/three.grm")));
    // The grammar folder has to be in the configuration before the service starts; the projects
    // below then name their grammars without a folder or an extension.
    service.Config("StanRt/GrammarPath=" + scratch.Path("service/grammars") + "\n");
    ASSERT_TRUE(service.Start()) << service.Err();
    const std::string url = "SoapServerUrl=http://127.0.0.1:" + std::to_string(service.port) + "/\n";

    ProjectSettings p;
    ASSERT_EQ(Read(p, "PROCESS three\nOUT 1 10 Second\nPROCESS au_address\nOUT 2 9 Level\n", url), 0) << err;
    std::string error;
    ASSERT_EQ(FillGrammarFieldNames(p, error), 0) << error;
    EXPECT_EQ(p.processes[1].outputFields[0].originalName, "SECOND");
    EXPECT_EQ(p.processes[2].outputFields[0].originalName, "LEVEL_TYPE");

    ProjectSettings missing;
    ASSERT_EQ(Read(missing, "PROCESS nosuch\nOUT 1 10 X\n", url), 0) << err;
    // A grammar unknown to the service gives the fixed code -26, while the library's own failure
    // in FromTheLibrary is a positive code.
    EXPECT_EQ(FillGrammarFieldNames(missing, error), -26);
    EXPECT_FALSE(error.empty());
}

}  // namespace
