// Whole geocode-file builds over a set built by the PAF formatter, read back
// through GifFile.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/gen/RawGifGenerator.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifBuilder.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "datafiles/geocode/GifFile.h"

namespace {

// Outcome of one in-process build: the code GifBatchJob returned, what it wrote to standard error,
// and the text of "tmp/FormatArf.log". The two texts are kept apart because some tests look for a
// line in the messages and others for one in the log.
struct BuildRun {
    int code = 0;
    std::string messages;
    std::string log;
};

// Builds the specs (in the working folder) with "ambrec -g" in this process.
BuildRun Build(std::vector<std::string> specs) {
    // The old log goes first, so that run.log holds only lines of this build. A test that builds
    // several times would otherwise find a message of an earlier build and pass on it.
    remove("tmp/FormatArf.log");
    std::vector<char*> args;
    // The job takes writable char pointers like main's argv. They point into the strings of the
    // by-value parameter, which live until Build returns, so the vector must not grow or change
    // while args is in use.
    for (std::string& s : specs) args.push_back(s.data());
    BuildRun run;
    // Only one capture of standard error can be open at a time in the process, so a caller must
    // not hold its own capture while it calls Build or BuildSpec.
    testing::internal::CaptureStderr();
    run.code = GifBatchJob(static_cast<int>(args.size()), args.data());
    run.messages = testing::internal::GetCapturedStderr();
    run.log = TestScratch::ReadAll("tmp/FormatArf.log");
    return run;
}

// Writes the text as a spec file in the working folder, replacing one of the same name, and builds
// just that spec. A second call in a test therefore starts from the new text alone.
BuildRun BuildSpec(const std::string& text, const std::string& name = "spec.ini") {
    WriteTextFile(name, text);
    return Build({name});
}

// The fields of each line of a delimited file (comma, with quotes dropped).
std::vector<std::vector<std::string>> CsvLines(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    ForEachFileLine(path, [&](const std::string& line) {
        // Starting with one empty field makes the count one more than the commas outside quotes:
        // "a,,b" gives three fields, "a," gives two with the last empty, and an empty line gives
        // one empty field.
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (char c : line) {
            if (c == '"') {
                // A quote only switches the state and is not kept, so the line "x,y",z gives the
                // fields x,y and z. A doubled quote switches twice and leaves no character behind.
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        lines.push_back(fields);
    });
    return lines;
}

// Runs the command through the shell and gives "<exit status>:<standard error>". Comparing the
// whole result with "0:" thus asks for success without any message, while comparing its first two
// characters asks for success alone.
std::string RunProgram(const std::string& command) {
    const std::string full = command + " >run_out.txt 2>run_err.txt";
    // An exit status keeps only the low 8 bits of a program's code, so a negative build code
    // arrives as another positive number. Callers test for zero or not zero and never for the code
    // itself.
    const int status = system(full.c_str());
    return std::to_string(WEXITSTATUS(status)) + ":" + TestScratch::ReadAll("run_err.txt");
}

// Runs "ambrec -g spec" in a child where no thread can start (the system
// refuses every new thread, as when a process reaches its limit): its exit
// status.
int BuildWithoutThreads(const char* spec) {
    const pid_t child = fork();
    if (child == 0) {
        // The jump counts are relative to the next instruction, so a line added or removed here
        // changes them. Any call other than clone3 and clone ends at ALLOW. For clone, the flags
        // in args[0] replace the call number in the accumulator, so both comparisons of the number
        // must come before that load. A clone without CLONE_THREAD, which starts a process, is
        // still allowed.
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            // clone3 "unknown", so that threads are asked for by clone.
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        // Standard output and error both go to a file that the caller can show on failure. The
        // set-up failures have statuses of their own: 126 for the redirection, 125 for the filter,
        // 127 for a program that cannot be started.
        const int out = open("nothreads_out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
        // The kernel takes a filter from an unprivileged process only after PR_SET_NO_NEW_PRIVS,
        // so that call comes first. The filter stays in force across execl and so governs the
        // program started next.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(125);
        execl(CORVANE_AMBREC_PATH, "ambrec", "-g", spec, static_cast<char*>(nullptr));
        // _exit, not exit: the child is a copy of the test process and must not run its exit
        // handlers or write its buffered output a second time.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal gives 128 plus the signal's number, as a shell does: signal 11
    // gives 139. -1 means that the child could not be started or waited for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Names in "tmp" that start with "TempGif": the sort index, the value indexes and the stored line
// values share this start. The folder must exist, since the directory iterator throws when it does
// not.
std::set<std::string> TempGifFiles() {
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator("tmp"))
        if (e.path().filename().string().rfind("TempGif", 0) == 0) left.insert(e.path().filename().string());
    return left;
}

// The scores' winner ("Compression method scores: a, b, ...": 1 to 8).
int ChosenMethod(const std::string& messages) {
    // The last score line counts when the messages hold several builds. Without such a line the
    // result is 0, which is no method's number. The 27 below is the length of the searched text,
    // so the two must change together.
    size_t at = messages.rfind("Compression method scores: ");
    if (at == std::string::npos) return 0;
    std::istringstream in(messages.substr(at + 27));
    unsigned long long best = 0;
    int method = 0;
    for (int m = 1; m <= 8; ++m) {
        unsigned long long score = 0;
        char comma;
        in >> score;
        if (m < 8) in >> comma;
        // Only a strictly smaller score replaces the best one, so of equal scores the lower method
        // number stays: 900, 400, 400 followed by larger scores gives 2.
        if (m == 1 || score < best) {
            best = score;
            method = m;
        }
    }
    return method;
}

// Dpid is the key and has grouping 0; A and B are stored in groups of their own. The text ends
// with a line end and has a single section, so tests add settings by appending lines. A setting
// given again further down takes the place of the one here, as the appended OutputFile and
// FieldGroupings lines rely on.
const char kPointSpec[] =
    "[GeographicalCodeFile]\nPath=raw.txt\nDelimiter=,\nFieldNamesOnFirstLine=True\nFieldNames=Dpid,A,B\n"
    "PrimaryKeyField=Dpid\nOutputFile=Geo\nFieldTypes=Int,AlphaNum,AlphaNum\nFieldWidthParams=10,,\n"
    "FieldGroupings=0,1,2\nPutCrcInMetaData=False\n";

// In the scratch folder: the sample set, rawgifgen's input for it (seed) and
// "ambrec -g Spec.ini" run on it: its exit status and messages.
std::string GenerateAndBuild(const BuilderScratch& scratch, int seed) {
    CopySampleGifArf(scratch.Dir());
    const std::string generated =
        RunProgram(std::string(CORVANE_RAWGIFGEN_PATH) + " -s " + std::to_string(seed) + " --arf . raw.txt");
    // The word in front keeps this result from starting with "0:", so a generator that succeeds
    // but prints something also fails the caller's check.
    if (generated != "0:") return "rawgifgen " + generated;
    return RunProgram(std::string(CORVANE_AMBREC_PATH) + " -g Spec.ini");
}

}  // namespace

// rawgifgen and "ambrec -g" as programs: every value of the input reads back
// at its point; points without a line read empty; no work file stays.
TEST(GifBuild, GeneratedInputBuildsAndReadsBack) {
    BuilderScratch scratch;
    const std::string result = GenerateAndBuild(scratch, 5);
    ASSERT_EQ(result.substr(0, 2), "0:") << result;
    const std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(log.find("Geographical Index File (GIF) 'LatLong.qzg' created."), std::string::npos) << log;
    EXPECT_NE(log.find("Geographical Index File 'LatLong.qzg' further compressed."), std::string::npos) << log;
    EXPECT_TRUE(TempGifFiles().empty());
    EXPECT_TRUE(std::filesystem::exists("LatLong.grm"));

    const std::vector<std::vector<std::string>> lines = CsvLines("raw.txt");
    const std::vector<std::string> names = RawGifFieldNames(1);
    ASSERT_EQ(lines[0], names);
    // emplace keeps the first line of a Dpid and ignores later ones, which is also what a build
    // without AllowDuplicates stores.
    std::map<std::string, std::vector<std::string>> byDpid;
    for (size_t i = 1; i < lines.size(); ++i) byDpid.emplace(lines[i][0], lines[i]);
    GifFile gif;
    char error[256];
    ASSERT_EQ(gif.Open("LatLong", error, sizeof error, OpenPafType_Mapped, false), 0) << error;
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    ASSERT_EQ(gif.RecordCount(), dpids.size());
    EXPECT_EQ(gif.Version(), 10);  // the ARF's CRC in the meta data
    EXPECT_EQ(gif.MetaData().size(), 1u);
    EXPECT_EQ(gif.GetFieldGroup(1u).Name, "Latitude+Longitude+Reliability");
    long withValues = 0;
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) {
        // Records are numbered from 1 in the order of the set's points, so record r belongs to
        // dpids[r - 1]. A point without a line is expected to have a record too, with each of its
        // fields empty.
        auto found = byDpid.find(std::to_string(dpids[r - 1]));
        if (found != byDpid.end()) ++withValues;
        for (size_t f = 1; f < names.size(); ++f) {
            const std::string expected = found == byDpid.end() ? "" : found->second[f];
            // The code tells a failed read from a stored empty value, since both can show as empty
            // text.
            int rc = 0;
            ASSERT_EQ(gif.Value(r, gif.GetField(names[f].c_str()), &rc), expected) << "record " << r << " " << names[f];
            ASSERT_EQ(rc, 0);
        }
    }
    // Guards the loop above: had no line matched a point, every expected value would be empty and
    // a file without any values would pass.
    EXPECT_GT(withValues, 1700);
    EXPECT_LT(withValues, 2000);
}

// Every pass works on threads of its own: where none can start, each does
// its work on the calling thread, and the file is the same.
TEST(GifBuild, NoThreadCanStartSameFile) {
    BuilderScratch scratch;
    const std::string result = GenerateAndBuild(scratch, 7);
    ASSERT_EQ(result.substr(0, 2), "0:") << result;
    const std::string threaded = TestScratch::ReadAll("LatLong.qzg");
    ASSERT_FALSE(threaded.empty());
    // Removed so that the comparison below cannot be met by the file of the first build if the
    // second one writes nothing.
    remove("LatLong.qzg");
    EXPECT_EQ(BuildWithoutThreads("Spec.ini"), 0) << TestScratch::ReadAll("nothreads_out.txt");
    // Compared inside EXPECT_TRUE, so a difference is reported without printing two binary files.
    EXPECT_TRUE(TestScratch::ReadAll("LatLong.qzg") == threaded);
    EXPECT_TRUE(TempGifFiles().empty());
}

// Inputs shaped so that each storage method wins; all read back the same,
// and the format version follows what the file uses.
TEST(GifBuild, EveryStorageMethodReadsBack) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    const size_t n = dpids.size();
    // Makes values of 13 or more characters in which k alone sets the distinct value. Long values
    // that repeat favour methods that store a value once and refer to it, while short distinct
    // ones such as "R12" gain nothing from that.
    auto wide = [](const std::string& stem, long k) { return stem + "WIDEVALUEQX" + std::to_string(k); };
    using Values = std::pair<std::string, std::string>;
    struct Design {
        int method;
        // A plain function pointer, so the designs below cannot capture anything; the wide helper
        // is handed in as an argument for that reason. r is the record number from 0.
        Values (*value)(size_t r, const std::function<std::string(const std::string&, long)>& wide);
        // False leaves B out of the stored fields, so the method is chosen for A alone.
        bool twoFields;
    };
    // The designs vary three things: how many distinct values there are, how long a value lasts,
    // and whether A and B change together. Dividing r by 10 makes runs of ten records, and the
    // remainder by 2 leaves two distinct values. In 7 and 8 the runs of 100 and 37 end at
    // different records: at r = 111, design 7 gives A number 1 and B number 3, and design 8 gives
    // 1 and 1.
    const Design designs[] = {
        {1, [](size_t r, const auto&) { return Values{"R" + std::to_string(r), ""}; }, false},
        {2, [](size_t r, const auto& w) { return Values{w("A", long(r % 2)), w("B", long(r % 2))}; }, true},
        {3, [](size_t r, const auto& w) { return Values{w("A", long(r % 2)), std::to_string(r)}; }, true},
        {4, [](size_t r, const auto& w) { return Values{w("RUN", long(r / 10)), ""}; }, false},
        {5, [](size_t r, const auto& w) { return Values{w("A", long(r / 10 % 2)), w("B", long(r / 10 % 2))}; }, true},
        {6, [](size_t r, const auto& w) { return Values{w("A", long(r / 10 % 2)), "B" + std::to_string(r / 10)}; }, true},
        {7, [](size_t r, const auto& w) { return Values{w("A", long(r / 100)), w("B", long(r / 37))}; }, true},
        {8, [](size_t r, const auto& w) { return Values{w("A", long(r / 100 % 2)), w("B", long(r / 37 % 2))}; }, true},
    };
    for (const Design& d : designs) {
        std::string raw = "Dpid,A,B\n";
        std::vector<Values> expected(n);
        for (size_t r = 0; r < n; ++r) {
            expected[r] = d.value(r, wide);
            raw += std::to_string(dpids[r]) + "," + expected[r].first + "," + expected[r].second + "\n";
        }
        WriteTextFile("raw.txt", raw);
        std::string spec = kPointSpec;
        // The appended lines replace those of kPointSpec: B gets grouping 0 and no type, although
        // the input still has its column.
        if (!d.twoFields) spec += "FieldGroupings=0,1,0\nFieldTypes=Int,AlphaNum,\n";
        BuildRun run = BuildSpec(spec);
        ASSERT_EQ(run.code, 0) << run.messages;
        EXPECT_EQ(ChosenMethod(run.messages), d.method) << run.messages.substr(run.messages.rfind("Compression"), 80);
        GifFile gif;
        char error[256];
        ASSERT_EQ(gif.Open("Geo", error, sizeof error, OpenPafType_Disk, false), 0) << error;
        // Neither a GIF ID nor meta data is used here, and the version is 4 whichever storage
        // method won.
        EXPECT_EQ(gif.Version(), 4);
        for (unsigned r = 1; r <= n; ++r) {
            ASSERT_EQ(gif.Value(r, gif.GetField("A")), expected[r - 1].first) << d.method << " record " << r;
            if (d.twoFields) {
                ASSERT_EQ(gif.Value(r, gif.GetField("B")), expected[r - 1].second) << d.method << " " << r;
            }
        }
    }
    // Version 5 with a GIF ID, 10 with meta data.
    BuildRun run = BuildSpec(std::string(kPointSpec) + "GifId=3\n");
    ASSERT_EQ(run.code, 0) << run.messages;
    // The version is a single byte at offset 12 of the file, read here without GifFile.
    EXPECT_EQ(TestScratch::ReadAll("Geo.qzg")[12], 5);
    run = BuildSpec(std::string(kPointSpec) + "GifId=3\nPutCrcInMetaData=True\n");
    ASSERT_EQ(run.code, 0) << run.messages;
    GifFile gif;
    ASSERT_EQ(gif.Open("Geo", nullptr, 0, OpenPafType_Disk, true), 0);
    // Meta data decides the version even when a GIF ID is also set: 10, not 5.
    EXPECT_EQ(gif.Version(), 10);
    EXPECT_EQ(gif.GifId(), 3);
    ASSERT_EQ(gif.MetaData().size(), 1u);
    EXPECT_EQ(gif.MetaData()[0].rfind("_CrcGroupDb_=", 0), 0u);
}

TEST(GifBuild, DuplicatesSortedInputDiscrepanciesAndBatches) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    const std::string d1 = std::to_string(dpids[0]), d2 = std::to_string(dpids[1]);
    // Two lines of one point: the first non-empty value stays, the other is logged.
    WriteTextFile("raw.txt", "Dpid,A,B\n" + d1 + ",X,P\n" + d1 + ",Y,\n0" + d2 + ",Z,Q\n");
    BuildRun run = BuildSpec(std::string(kPointSpec) + "AllowDuplicates=True\n");
    ASSERT_EQ(run.code, 0) << run.messages;
    // The message gives the value kept and then the one refused. The second line's empty B neither
    // replaces P nor counts as a value of its own.
    EXPECT_NE(run.log.find("Different values for field: X Y"), std::string::npos) << run.log;
    GifFile gif;
    ASSERT_EQ(gif.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
    EXPECT_EQ(gif.Value(1, gif.GetField("A")), "X");
    EXPECT_EQ(gif.Value(1, gif.GetField("B")), "P");
    EXPECT_EQ(gif.Value(2, gif.GetField("A")), "Z");  // "0<dpid>" is the same number
    // The same object is opened again on the output of the next build, so it is closed before that
    // build replaces the file.
    gif.Close();
    // The key 0<dpid> decodes without its 0: a line of the report.
    const std::string report = TestScratch::ReadAll("tmp/GifCompressionDiscrepancies.txt");
    // The columns are the data line, the field, the input text and the decoded text. The 3 does
    // not count the line of field names: the key with the 0 is on the fourth line of the file.
    EXPECT_NE(report.find("3\tDpid\t0" + d2 + "\t" + d2 + "\n"), std::string::npos) << report;
    EXPECT_NE(run.log.find("WARNING: 1 compression discrepancies."), std::string::npos);

    // Without AllowDuplicates a point's first line is taken, however many follow.
    std::string raw = "Dpid,A,B\n";
    // All twelve lines share one key, so the sort by key must keep lines of equal keys in input
    // order for V1 to be the value stored.
    for (int k = 1; k <= 12; ++k) raw += d1 + ",V" + std::to_string(k) + ",P\n";
    WriteTextFile("raw.txt", raw + d2 + ",Z,Q\n");
    run = BuildSpec(kPointSpec);
    ASSERT_EQ(run.code, 0) << run.messages;
    ASSERT_EQ(gif.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
    EXPECT_EQ(gif.Value(1, gif.GetField("A")), "V1");
    EXPECT_EQ(gif.Value(2, gif.GetField("A")), "Z");
    gif.Close();

    // A sorted input with fewer lines than the set has points.
    WriteTextFile("raw.txt", "Dpid,A,B\n" + d1 + ",X,P\n");
    run = BuildSpec(std::string(kPointSpec) + "FileAlreadySorted=True\n");
    // A sorted input is read in step with the points, one line for each. The only data line serves
    // the first point, and the read for the second finds the end of the file, hence "record 2" in
    // the message.
    EXPECT_EQ(run.code, -56);
    EXPECT_NE(run.log.find("fgets error at record 2 in file raw.txt"), std::string::npos) << run.log;

    // Three specs, the second failing: the third is not built.
    WriteTextFile("raw.txt", "Dpid,A,B\n" + d1 + ",X,P\n");
    WriteTextFile("one.ini", std::string(kPointSpec) + "OutputFile=One\n");
    // The GIF ID 99 is refused with -43, which ends the batch and becomes its result.
    WriteTextFile("two.ini", std::string(kPointSpec) + "OutputFile=Two\nGifId=99\n");
    WriteTextFile("three.ini", std::string(kPointSpec) + "OutputFile=Three\n");
    run = Build({"one.ini", "two.ini", "three.ini"});
    EXPECT_EQ(run.code, -43);
    EXPECT_NE(run.messages.find("Error -43 in processing two.ini\n"), std::string::npos) << run.messages;
    // A failure does not undo the builds before it: the first spec's file stays in place.
    EXPECT_TRUE(std::filesystem::exists("One.qzg"));
    EXPECT_FALSE(std::filesystem::exists("Three.qzg"));
    EXPECT_TRUE(TempGifFiles().empty());
}

// A bad input fails naming its file and line; the file built before stays
// byte for byte.
TEST(GifBuild, BadInputKeepsTheCurrentFile) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    ASSERT_EQ(RunProgram(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 9 --arf . raw.txt"), "0:");
    ASSERT_EQ(RunProgram(std::string(CORVANE_AMBREC_PATH) + " -g Spec.ini").substr(0, 2), "0:");
    // Read before the failing build, as the reference for the comparison at the end. It must not
    // be empty, or a missing file would equal it.
    const std::string before = TestScratch::ReadAll("LatLong.qzg");
    ASSERT_FALSE(before.empty());
    // The same seed with --bad gives an input in which a line is cut to 2 of its 10 fields.
    ASSERT_EQ(RunProgram(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 9 --bad --arf . raw.txt"), "0:");
    const std::string result = RunProgram(std::string(CORVANE_AMBREC_PATH) + " -g Spec.ini");
    EXPECT_NE(result.substr(0, 2), "0:");
    const std::string raw = std::filesystem::absolute("raw.txt").string();
    EXPECT_NE(result.find("of file '" + std::filesystem::path(TestScratch::ReadAll("Spec.ini")).string().substr(0, 0)),
              std::string::npos);
    EXPECT_NE(result.find("has 2 of its 10 fields"), std::string::npos) << result;
    EXPECT_NE(result.find("raw.txt"), std::string::npos) << result;
    EXPECT_EQ(TestScratch::ReadAll("LatLong.qzg"), before);
    EXPECT_TRUE(TempGifFiles().empty());
}

// Street and locality files, keyed by names, and a merge with the current file.
TEST(GifBuild, StreetLocalityAndMerge) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    ArfSet arf;
    ASSERT_EQ(arf.Open("."), 0);
    for (const char* level : {"street", "locality"}) {
        ASSERT_EQ(RunProgram(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 3 --level " + level + " --arf . raw.txt"), "0:");
        BuildRun run = Build({"Spec.ini"});
        ASSERT_EQ(run.code, 0) << run.messages;
        const bool streets = level[0] == 's';
        GifFile gif;
        ASSERT_EQ(gif.Open(streets ? "LatLong_G" : "LatLong_L", nullptr, 0, OpenPafType_Disk, false), 0);
        // The file has a record for each street group or each locality of the set, whether or not
        // the input has a line for it.
        ASSERT_EQ(static_cast<long>(gif.RecordCount()), streets ? arf.GroupCount() : arf.LocalityCount());
        // The first line of each key; a record of that key reads its values.
        std::map<std::string, std::vector<std::string>> byKey;
        const auto lines = CsvLines("raw.txt");
        for (size_t i = 1; i < lines.size(); ++i) {
            const auto& l = lines[i];
            // Columns 0 to 2 hold locality, state and postcode, and for streets columns 3 to 5 add
            // the name, type and suffix. The key built from the set further down must join the
            // same parts in the same order, or no record would find its line.
            std::string key = l[0] + "|" + l[1] + "|" + l[2] + (streets ? "|" + l[3] + "|" + l[4] + "|" + l[5] : "");
            byKey.emplace(key, l);
        }
        long found = 0;
        for (unsigned r = 1; r <= gif.RecordCount(); ++r) {
            LocalityRec locality;
            GroupRec group;
            // At locality level the record number is the locality number itself. At street level
            // it is a group number, and LocalityFromGroup puts the locality of that group in its
            // place.
            int number = static_cast<int>(r);
            if (streets) {
                ASSERT_EQ(arf.ReadGroupRec(r, group), 0);
                ASSERT_EQ(arf.LocalityFromGroup(r, number), 0);
            }
            ASSERT_EQ(arf.ReadLocalityRec(number, locality), 0);
            std::string key = std::string(locality.LocalityName) + "|" + locality.State + "|" +
                              std::to_string(locality.Postcode) +
                              (streets ? "|" + std::string(group.StreetName) + "|" + group.StreetType + "|" +
                                             group.StreetSuffix
                                       : "");
            auto line = byKey.find(key);
            // The values start after the key columns: Latitude is column 6 for streets and 3 for
            // localities, and Boundary lies three columns further, at 9 or 6.
            const size_t first = streets ? 6 : 3;
            const std::string latitude = gif.Value(r, gif.GetField("Latitude"));
            if (line == byKey.end()) {
                EXPECT_EQ(latitude, "") << key;
                continue;
            }
            ++found;
            EXPECT_EQ(latitude, line->second[first]) << key;
            EXPECT_EQ(gif.Value(r, gif.GetField("Boundary")), line->second[first + 3]) << key;
        }
        // Without a single match the loop would only have compared empty values.
        EXPECT_GT(found, 0);
    }

    // Merge: points the new input covers take its values (empty ones too),
    // the others keep the current file's.
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    std::string raw = "Dpid,A,B\n";
    // The current file covers points 0 to 9 and the new input points 5 to 14, so 5 to 9 are in
    // both and 15 onwards in neither.
    for (size_t i = 0; i < 10; ++i) raw += std::to_string(dpids[i]) + ",OLD" + std::to_string(i) + ",K\n";
    WriteTextFile("raw.txt", raw);
    ASSERT_EQ(BuildSpec(kPointSpec).code, 0);
    raw = "Dpid,A,B\n";
    for (size_t i = 5; i < 15; ++i) raw += std::to_string(dpids[i]) + ",NEW" + std::to_string(i) + ",\n";
    WriteTextFile("raw.txt", raw);
    BuildRun run = BuildSpec(std::string(kPointSpec) + "MergeWithCurrentGif=True\n");
    ASSERT_EQ(run.code, 0) << run.messages;
    GifFile gif;
    ASSERT_EQ(gif.Open("Geo", nullptr, 0, OpenPafType_Disk, false), 0);
    for (unsigned r = 1; r <= 20; ++r) {
        const size_t i = r - 1;
        // Point 7 shows the rule: it had OLD7 and K, and the new line has NEW7 and an empty B, so
        // it reads NEW7 and empty. The K is not carried over, because a line replaces all the
        // values of its point.
        const std::string a = i < 5 ? "OLD" + std::to_string(i) : i < 15 ? "NEW" + std::to_string(i) : "";
        EXPECT_EQ(gif.Value(r, gif.GetField("A")), a) << r;
        EXPECT_EQ(gif.Value(r, gif.GetField("B")), i < 5 ? "K" : "") << r;
    }
    // The copy of the current file that the merge reads from must be gone after a successful
    // build.
    EXPECT_FALSE(std::filesystem::exists("Geo~Temp_Current.qzg"));
}

// The spec is filled in by hand and no geocode file is built: the grammar is written from the
// names, sizes and groupings alone.
TEST(GifBuild, LookupGrammar) {
    BuilderScratch scratch;
    GifSpec spec;
    spec.OutputFile = "AdminNames";
    spec.FieldNames = {"Id", "LGA_NAME", "Skipped", "SE_NAME"};
    spec.FieldCount = 4;
    spec.FieldSizes = {8, 40, 3, 50};
    spec.PrimaryKeyField = 1;
    // Fields runs parallel to FieldNames and FieldSizes. The entries left with the default
    // grouping, Id and Skipped, are not output fields, so their sizes 8 and 3 do not appear in the
    // grammar.
    spec.Fields.resize(4);
    spec.Fields[0].OutputName = "Id";
    spec.Fields[1] = {.Grouping = 1, .OutputName = "LGA_NAME"};
    spec.Fields[2].OutputName = "Skipped";
    spec.Fields[3] = {.Grouping = 2, .OutputName = "SE_NAME"};
    ASSERT_EQ(WriteLookupGrammar(spec, "/specs/admin.ini"), 0);
    const std::string grammar = TestScratch::ReadAll("AdminNames.grm");
    // The widths 40 and 50 come from FieldSizes. SE_NAME is the fourth input field but GIField2,
    // since fields without a group take no number.
    for (const char* part :
         {"\tLooks up LGA_NAME, SE_NAME\n", "\tbased on AdminNames process built on ", "\\DEFINE STOP_INPUT_ARF_CHANGE\n",
          "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n40\tLGA_NAME\n50\tSE_NAME\n\n20\tgifFlags\n",
          "\tsGIFields = \"AdminNames.LGA_NAME,AdminNames.SE_NAME\"\n",
          "#continuing post parse section:\n\n\tLGA_NAME = GIField1\n\tSE_NAME = GIField2\n\n\tgifFlags = GIFlags_\n"})
        EXPECT_NE(grammar.find(part), std::string::npos) << part;
    EXPECT_EQ(grammar.find("#<eg>"), std::string::npos);
    EXPECT_EQ(grammar.find("Skipped"), std::string::npos);
    EXPECT_EQ(grammar.substr(grammar.size() - 3), "}\n\n");
    // A template file is used only when named; names outside [A-Za-z0-9_] are refused.
    WriteTextFile("t.txt", "A <Fields>\r\nB <GifFile>\r\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(WriteLookupGrammar(spec, "admin.ini", "t.txt"), 0);
    // Field names stand inside a quoted string of the grammar (the sGIFields line), which a quote
    // in a name would end too early.
    spec.Fields[3].OutputName = "SE\"NAME";
    EXPECT_EQ(WriteLookupGrammar(spec, "admin.ini"), ERR_GIFGRAMMAR_NAME);
    testing::internal::GetCapturedStderr();
    // Read after the refused call on purpose: the file still holds the output of the template, so
    // a bad name is found before the old grammar is touched. The template's carriage returns are
    // gone, and one more line end follows its last line.
    EXPECT_EQ(TestScratch::ReadAll("AdminNames.grm"), "A LGA_NAME, SE_NAME\nB AdminNames\n\n");
    const std::string date = DateText();
    // Eleven characters with a dash at index 2 mean that the day always has two digits, as in 05.
    EXPECT_EQ(date.size(), 11u);
    EXPECT_EQ(date[2], '-');
}

// Lists of several lines keep their empty members; a one-digit phone number
// is kept whatever the field order.
TEST(GifBuild, ListsAndShortPhoneNumbers) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    const std::string d1 = std::to_string(dpids[0]), d2 = std::to_string(dpids[1]);
    // Three lines for the first point and one for the second. ListDelimiter=124 is the code of
    // '|', and CreateList is set for Names only, so Phones takes its first non-empty value while
    // Names collects one member per line.
    WriteTextFile("raw.txt", "Dpid,Phones,Names\n" + d1 + ",5,A\n" + d1 + ",,\n" + d1 + ",,B\n" + d2 + ",0298765432|5,C\n");
    BuildRun run = BuildSpec(
        "[GeographicalCodeFile]\nPath=raw.txt\nDelimiter=,\nFieldNamesOnFirstLine=True\nFieldNames=Dpid,Phones,Names\n"
        "PrimaryKeyField=Dpid\nOutputFile=Lists\nFieldTypes=Int,PhoneNumList,VarChar\nFieldWidthParams=10,,\n"
        "FieldGroupings=0,1,2\nAllowDuplicates=True\nKeepInputOrder=True\nListDelimiter=124\nCreateList=,,True\n"
        "PutCrcInMetaData=False\n");
    ASSERT_EQ(run.code, 0) << run.messages;
    GifFile gif;
    ASSERT_EQ(gif.Open("Lists", nullptr, 0, OpenPafType_Disk, false), 0);
    EXPECT_EQ(gif.Version(), 8);
    // A phone number of one digit reads back with a 0 in front, alone as here or as a member of a
    // list as in the second record.
    EXPECT_EQ(gif.Value(1, gif.GetField("Phones")), "05");
    // The empty name of the middle line keeps its place between the two delimiters; dropping it
    // would give "A|B" and lose which line a member came from.
    EXPECT_EQ(gif.Value(1, gif.GetField("Names")), "A||B");
    EXPECT_EQ(gif.Value(2, gif.GetField("Phones")), "0298765432|05");
    EXPECT_EQ(gif.Value(2, gif.GetField("Names")), "C");
    EXPECT_EQ(gif.Value(3, gif.GetField("Names")), "");
}

// Line ends of either kind, empty lines and a last line without an end give
// the same file as plain lines: each line is found again at its offset.
TEST(GifBuild, LineEndsAndEmptyLinesGiveTheSameFile) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    ASSERT_EQ(RunProgram(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 3 --arf . raw.txt"), "0:");
    BuildRun run = Build({"Spec.ini"});
    ASSERT_EQ(run.code, 0) << run.messages;
    const std::string plain = TestScratch::ReadAll("LatLong.qzg");
    ASSERT_FALSE(plain.empty());
    std::string mixed;
    int n = 0;
    ForEachFileLine("raw.txt", [&](const std::string& line) {
        if (n > 0 && n % 7 == 0) mixed += n % 2 ? "\r\n" : "\n";
        // Every third line, counted from 0, ends in "\\n" and the others in "\\r\\n", so both
        // kinds alternate throughout the file.
        mixed += line + (n % 3 ? "\r\n" : "\n");
        ++n;
    });
    ASSERT_GT(n, 100);
    // Cuts exactly the end of the last line, two characters or one depending on its kind, so that
    // the file stops right after the last field.
    mixed.resize(mixed.size() - (mixed.compare(mixed.size() - 2, 2, "\r\n") == 0 ? 2 : 1));
    WriteTextFile("raw.txt", mixed);
    run = Build({"Spec.ini"});
    ASSERT_EQ(run.code, 0) << run.messages;
    EXPECT_EQ(TestScratch::ReadAll("LatLong.qzg"), plain);
    EXPECT_TRUE(TempGifFiles().empty());
}

// Lines are worked on side by side but reported in their order: a refused
// number's message comes before that of a cut line after it, and the build
// fails at the cut line.
TEST(GifBuild, MessagesKeepTheOrderOfTheLines) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    std::string raw = "Dpid,A,B\n";
    // The points are used again from the start when there are fewer than 3000, hence
    // AllowDuplicates in the spec.
    for (size_t i = 0; i < 3000; ++i) raw += std::to_string(dpids[i % dpids.size()]) + ",X,P\n";
    raw += "-5,Y,Q\n" + std::to_string(dpids[1]) + ",Z\n";
    WriteTextFile("raw.txt", raw);
    BuildRun run = BuildSpec(std::string(kPointSpec) + "AllowDuplicates=True\n");
    // The negative number is only reported and the build goes on past it; the cut line is what
    // gives the code.
    EXPECT_EQ(run.code, ERR_DATASOURCE_BAD_LINE) << run.messages;
    const size_t negative = run.log.find("Negative number in 'Dpid' Field: -5");
    const size_t cut = run.log.find("Line 3003 of file 'raw.txt' has 2 of its 3 fields");
    ASSERT_NE(negative, std::string::npos) << run.log;
    ASSERT_NE(cut, std::string::npos) << run.log;
    EXPECT_LT(negative, cut);
    EXPECT_TRUE(TempGifFiles().empty());
}

// The records are further compressed in parts side by side: a build file cut
// short fails at its first missing record, logged as the only error, and
// leaves no finished file.
TEST(GifBuild, CutBuildFileFailsAtItsFirstMissingRecord) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    std::string raw = "Dpid,A,B\n";
    for (size_t r = 0; r < dpids.size(); ++r) raw += std::to_string(dpids[r]) + ",V" + std::to_string(r / 7) + ",W\n";
    WriteTextFile("raw.txt", raw);
    WriteTextFile("spec.ini", kPointSpec);
    remove("tmp/FormatArf.log");
    GifSpec spec;
    ASSERT_EQ(spec.Read("spec.ini"), 0);
    // Create needs to know whether the points are compressed, the locality width and the layout
    // flag, so these are read from the set first.
    bool compressed = false;
    ASSERT_TRUE(ProbeArfPointFile(compressed, spec.Arf, true));
    int localityWidth = 2;
    unsigned char nzLayout = 0;
    GetArfCompressionFormat(localityWidth, nzLayout, spec.Arf.c_str());
    // BuildGif is not run here, so the names of the build file and the final file are set by hand
    // before the passes, and the build file is removed at the end.
    spec.BuildFile = "tmp/Geo.qzg.build";
    spec.FinalFile = "Geo.qzg";
    testing::internal::CaptureStderr();
    // The passes run in their fixed order, each on what the one before left in spec or in the work
    // files, up to the one under test.
    ASSERT_EQ(GifBuilder::ScanHuffmanFrequencies(spec), 0);
    ASSERT_EQ(GifBuilder::ComputeFieldSizes(spec), 0);
    ASSERT_EQ(GifBuilder::IndexRawInput(spec), 0);
    ASSERT_EQ(GifBuilder::Create(spec, compressed, localityWidth, nzLayout != 0), 0);
    ASSERT_EQ(GifBuilder::TrimRecords(spec), 0);
    ASSERT_EQ(GifBuilder::ChooseCompressionMethod(spec), 0);
    const uintmax_t size = std::filesystem::file_size(spec.BuildFile);
    // UntrimmedLength, when not 0, is the length of the records as they stand in the build file,
    // so it goes before RecordLength in working out the cut.
    const int records = spec.ArfRecordCount, length = spec.UntrimmedLength ? spec.UntrimmedLength : spec.RecordLength;
    ASSERT_GT(records, 1500);
    // The header, then the records of RecordLength bytes: keep 1500 and a part of the next.
    std::filesystem::resize_file(spec.BuildFile, size - static_cast<uintmax_t>(records - 1500) * length + 1);
    const int rc = GifBuilder::FurtherCompress(spec);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, -95);
    const std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(log.find("ERROR: There were only 1500 records in tmp/Geo.qzg.build\n"), std::string::npos) << log;
    // First and last occurrence are the same, so there is one error line only, although other
    // parts also lie beyond the cut and lack their records.
    EXPECT_EQ(log.find("ERROR:"), log.rfind("ERROR:")) << log;
    EXPECT_FALSE(std::filesystem::exists("Geo.qzg"));
    remove(spec.BuildFile.c_str());
}
