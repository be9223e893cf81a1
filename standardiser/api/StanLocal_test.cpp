// The standardiser library in local mode, loaded by name as other programs load it.

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/testlib/ChildProcess.h"
#include "standardiser/api/MarrelTestSupport.h"

using namespace marreltest;

namespace {

class StanLocalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = ScratchDir();
        WriteConfig(dir);
        LoadLib();
        ASSERT_EQ(Lib().stanPut_Properties("UseSockets", "False"), 0);
    }
    void TearDown() override {
        for (int h : open) Lib().stanClose(h);
        std::filesystem::remove_all(dir);
    }
    int Open(const std::string& grammar = kGrammar) {
        int h = 0;
        int code = Lib().stanOpen(grammar.c_str(), 0, &h);
        EXPECT_EQ(code, 0);
        if (code == 0) open.push_back(h);
        return h;
    }
    std::string dir;
    std::vector<int> open;
};

// A log file under a folder far longer than 255 characters is used whole.
TEST_F(StanLocalTest, LogFileOfALongPath) {
    const std::string folder = dir + "/" + std::string(200, 'l') + "/" + std::string(200, 'm');
    std::filesystem::create_directories(folder);
    WriteConfig(folder);
    LoadLib();
    ASSERT_EQ(Lib().stanPut_Properties("UseSockets", "False"), 0);
    std::vector<char> value(PATH_MAX);
    ASSERT_EQ(Lib().stanGet_Properties("LogFile", value.data(), PATH_MAX), 0);
    EXPECT_EQ(std::string(value.data()), folder + "/marrel.log");
}

TEST_F(StanLocalTest, StandardisesTheSampleCasesFromManyThreads) {
    std::vector<Case> cases = ReadCases();
    ASSERT_GT(cases.size(), 50u);
    constexpr int kThreads = 6;
    std::vector<int> handles;
    for (int i = 0; i < kThreads; ++i) handles.push_back(Open());
    std::vector<std::string> names = FieldNames(handles[0]);
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names.front(), "FLAT_TYPE");
    EXPECT_EQ(names.back(), "REMAINDER");

    std::atomic<int> failures{0};
    std::vector<std::string> firsts(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { failures += RunCases(handles[i], cases, names, firsts[i]); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0) << firsts[0] << firsts[1];

    char value[256];
    ASSERT_EQ(Lib().stanGet_Properties("ClientCount", value, sizeof value), 0);
    EXPECT_STREQ(value, "6");
    ASSERT_EQ(Lib().stanGet_Properties("LoadedGrammars", value, sizeof value), 0);
    EXPECT_EQ(std::string(value), kGrammar + "<06>");
    ASSERT_EQ(Lib().stanGet_Properties("LocalActiveClientCount", value, sizeof value), 0);
    EXPECT_STREQ(value, "6");
}

TEST_F(StanLocalTest, GettersSettersAndHandleProperties) {
    int h = Open();
    char text[256];
    ASSERT_EQ(Lib().stanGet_Description(h, text), 0);
    EXPECT_EQ(std::string(text).rfind("Australian address line", 0), 0u) << text;
    ASSERT_EQ(Lib().stanGet_GrammarName(h, text), 0);
    EXPECT_EQ(text, kGrammar);
    char c = 0;
    ASSERT_EQ(Lib().stanGet_SuggestedDivider(h, &c), 0);
    EXPECT_EQ(c, ',');
    int size = -1;
    EXPECT_EQ(Lib().stanGet_OutputFieldSizes(h, 5, &size), 0);
    EXPECT_EQ(size, 60);
    for (int field : {0, 20}) {  // outside the fields: empty and 0, no error
        std::strcpy(text, "x");
        EXPECT_EQ(Lib().stanGet_OutputFieldNames(h, field, text), 0);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(Lib().stanGet_OutputFieldSizes(h, field, &size), 0);
        EXPECT_EQ(size, 0);
    }

    // Delimiter and qualifier of the delimited format; a type out of range
    // and a NUL delimiter are refused before the handle is looked at.
    ASSERT_EQ(Lib().stanGet_OutputDelimiter(h, &c), 0);
    EXPECT_EQ(c, '\t');
    EXPECT_EQ(Lib().stanPut_OutputFormatType(999, 4), 1101);
    EXPECT_EQ(Lib().stanPut_OutputFormatType(999, -1), 1101);
    EXPECT_EQ(Lib().stanPut_OutputDelimiter(999, 0), 1101);
    ASSERT_EQ(Lib().stanPut_OutputDelimiter(h, '|'), 0);
    ASSERT_EQ(Lib().stanPut_OutputQualifier(h, '"'), 0);
    char out[512];
    ASSERT_EQ(Lib().stanStan(h, "2/15 SMITH ST SURRY HILLS NSW 2010", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 12), "|\"2\"||||\"15\"") << out;
    ASSERT_EQ(Lib().stanPut_OutputFormatType(h, 0), 0);
    ASSERT_EQ(Lib().stanGet_OutputDelimiter(h, &c), 0);
    EXPECT_EQ(c, 0);

    // Handle properties: the grammar's own, the engine's and the checksum.
    ASSERT_EQ(Lib().stanGetProperty(h, "Country", text, sizeof text), 0);
    EXPECT_STREQ(text, "AU");
    ASSERT_EQ(Lib().stanGetProperty(h, "FixedLengthOutputSize", text, sizeof text), 0);
    EXPECT_STREQ(text, "334");
    EXPECT_EQ(Lib().stanGetProperty(h, "CheckSum", text, 12), 1115);  // 12 characters need 13 bytes
    ASSERT_EQ(Lib().stanGetProperty(h, "CheckSum", text, 13), 0);
    EXPECT_EQ(std::strlen(text), 12u);
    ASSERT_EQ(Lib().stanGetProperty(h, "CheckSumHex", text, sizeof text), 0);
    std::string hex = text;
    std::string name = std::to_string(h) + ":CheckSumHex";
    ASSERT_EQ(Lib().stanGet_Properties(name.c_str(), text, sizeof text), 0);
    EXPECT_EQ(text, hex);
    EXPECT_EQ(Lib().stanGet_Properties("0:CheckSumHex", text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(Lib().stanPutProperty(h, "Unknown", "x"), 1106);
    EXPECT_EQ(Lib().stanPutProperty(h, "PARAMETERS", ";a=b"), 0);

    // A grammar read only as far as its output fields has no checksum.
    std::string source = std::string(CORVANE_SOURCE_DIR) + "/grammars/";
    std::filesystem::copy_file(source + "au_address.grm", dir + "/r.grm");
    int reduced = 0;
    ASSERT_EQ(Lib().stanOpen((dir + "/r.grm").c_str(), 1, &reduced), 0);
    open.push_back(reduced);
    EXPECT_EQ(Lib().stanGetProperty(reduced, "CheckSumDec", text, sizeof text), 110);

    char** dump = nullptr;
    auto dumpTable = Extra<int(int, char**, const char*)>("stanDumpGrammarTable");
    ASSERT_NE(dumpTable, nullptr);
    EXPECT_EQ(dumpTable(h, reinterpret_cast<char**>(&dump), "NoSuchTable"), 0);
    EXPECT_EQ(dump, nullptr);
}

TEST_F(StanLocalTest, LibraryProperties) {
    char value[256];
    ASSERT_EQ(Lib().stanGet_Properties("Properties", value, sizeof value), 0);
    EXPECT_STREQ(
        value,
        "ClientCount;LoadedGrammars;PafVersionInfo;PafVersionCycle;PafVersionRelease;AmasCertifiedDate;"
        "StanVersion;StanMachine");
    EXPECT_EQ(Lib().stanGet_Properties("StanVersion", nullptr, 0), 10);
    EXPECT_EQ(Lib().stanGet_Properties("StanVersion", value, 10), 10);  // needs 11 bytes: cut, length given
    EXPECT_STREQ(value, "5.10.113.");
    ASSERT_EQ(Lib().stanGet_Properties("stanversion", value, 11), 0);
    EXPECT_STREQ(value, "5.10.113.1");
    ASSERT_EQ(Lib().stanGet_Properties("LogFile", value, sizeof value), 0);
    EXPECT_EQ(std::string(value), dir + "/marrel.log");
    ASSERT_EQ(Lib().stanGet_Properties("MervishIdPrefix", value, sizeof value), 0);
    EXPECT_STREQ(value, "INT18_");
    ASSERT_EQ(Lib().stanPut_Properties("TcpPort", "50000"), 0);
    ASSERT_EQ(Lib().stanGet_Properties("TcpPort", value, 3), 0);
    EXPECT_STREQ(value, "50");
    // AutoLoad takes "True" and "False" in any case; other values change nothing.
    struct {
        const char* set;
        const char* read;
    } autoLoad[] = {
        {"False", "False"}, {"yes", "False"}, {"TRUE", "True"}, {"No", "True"}, {"false", "False"}};
    for (const auto& row : autoLoad) {
        EXPECT_EQ(Lib().stanPut_Properties("AutoLoad", row.set), 0);
        ASSERT_EQ(Lib().stanGet_Properties("AutoLoad", value, sizeof value), 0);
        EXPECT_STREQ(value, row.read) << row.set;
    }
    EXPECT_EQ(Lib().stanPut_Properties("NoSuchProperty", "x"), 1106);
    ASSERT_EQ(Lib().stanGet_Properties("NoSuchProperty", value, sizeof value), 0);
    EXPECT_STREQ(value, "");
}

// Handles: the table's limit, unknown and busy handles, failed opens.
TEST_F(StanLocalTest, HandleTable) {
    std::vector<int> handles;
    for (int i = 0; i < 100; ++i) handles.push_back(Open());
    EXPECT_EQ(handles.back(), 100);
    int h = -7;
    EXPECT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &h), 1100);
    EXPECT_EQ(h, -7);
    ASSERT_EQ(Lib().stanClose(handles[41]), 0);
    ASSERT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &h), 0);
    EXPECT_EQ(h, 42);

    char out[64];
    for (int bad : {0, -1, 101, 5000}) EXPECT_EQ(Lib().stanStan(bad, "x", out, sizeof out), 1102) << bad;
    ASSERT_EQ(Lib().stanClose(5), 0);
    EXPECT_EQ(Lib().stanStan(5, "x", out, sizeof out), 1102);
    EXPECT_EQ(Lib().stanClose(5), 1102);
    EXPECT_EQ(Lib().stanStan(1, nullptr, out, sizeof out), 1101);
    EXPECT_EQ(Lib().stanStan(1, "x", out, 0), 1101);
    EXPECT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, nullptr), 1101);

    // Two threads on one handle: the one that finds it busy gets 1112 at once.
    std::atomic<int> busy{0}, other{0};
    auto work = [&] {
        char buffer[512];
        for (int i = 0; i < 3000 && busy.load() == 0; ++i) {
            int code = Lib().stanStan(1, "UNIT 3 15 BRIDGE RD RICHMOND VIC 3121", buffer, sizeof buffer);
            if (code == 1112)
                ++busy;
            else if (code != 0)
                ++other;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_GT(busy.load(), 0);
    EXPECT_EQ(other.load(), 0);
    open.clear();
    for (int i = 1; i <= 100; ++i) Lib().stanClose(i);
}

TEST_F(StanLocalTest, ErrorMessagesAndDetails) {
    struct {
        int code;
        const char* text;
    } table[] = {{1102, "ERR_STAN32_INVALID_ID"},
                 {1108, "Functionality not available via sockets"},
                 {74, "ERR_OPEN_GRAMMAR_FILE"},
                 {169, "Assigning value to global variable"},
                 {1004, "ERR_OPENGRAMMAR"},
                 {4204, "socket connect"},
                 {4556, "ERR_SOC_BROKEN"},
                 {11203, "ERR_LZW_BUFFER_TOO_SMALL"},
                 {11317, "ERR_CRYPT_INVALID_7"},
                 {1613, "ERR_TLS_SET_VALUE"},
                 {4707, "ERR_CICS_NOT_SUPPORTED"},
                 {5, ""},
                 {113, ""},
                 {2000, ""}};
    char message[256];
    for (const auto& row : table) {
        EXPECT_EQ(Lib().stanGetErrorMessage(row.code, message), 0);
        EXPECT_STREQ(message, row.text) << row.code;
    }

    // The detail of the thread's last failure comes once, with its code only.
    std::string missing = dir + "/missing.grm";
    int h = 0;
    ASSERT_EQ(Lib().stanOpen(missing.c_str(), 0, &h), 74);
    EXPECT_EQ(Lib().stanGetErrorMessage(74, message), 0);
    EXPECT_EQ(std::string(message).rfind("ERR_OPEN_GRAMMAR_FILE. ", 0), 0u) << message;
    EXPECT_NE(std::string(message).find("missing.grm"), std::string::npos) << message;
    EXPECT_EQ(Lib().stanGetErrorMessage(74, message), 0);
    EXPECT_STREQ(message, "ERR_OPEN_GRAMMAR_FILE");
    ASSERT_EQ(Lib().stanOpen(missing.c_str(), 0, &h), 74);
    Lib().stanGetErrorMessage(1102, message);  // another code uses the detail up
    Lib().stanGetErrorMessage(74, message);
    EXPECT_STREQ(message, "ERR_OPEN_GRAMMAR_FILE");

    auto openGrammar = Extra<int(const char*, int, int*, char*, int)>("stanOpenGrammar");
    ASSERT_NE(openGrammar, nullptr);
    char small[8] = "xxxxxxx";
    EXPECT_EQ(openGrammar(missing.c_str(), 0, &h, small, 8), 74);
    EXPECT_STREQ(small, "ERR_OPE");
    EXPECT_EQ(openGrammar(missing.c_str(), 0, &h, small, 1), 74);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(openGrammar(missing.c_str(), 0, &h, nullptr, 8), 74);  // no text: the detail stays
    Lib().stanGetErrorMessage(74, message);
    EXPECT_NE(std::string(message).find("missing.grm"), std::string::npos) << message;
    EXPECT_EQ(openGrammar(kGrammar.c_str(), 0, &h, small, 8), 0);
    open.push_back(h);
    EXPECT_STREQ(small, "");

    // An output that does not fit: 61, the whole record readable afterwards.
    char out[10] = "untouched";
    EXPECT_EQ(Lib().stanStan(h, "2/15 SMITH ST SURRY HILLS NSW 2010", out, sizeof out), 61);
    EXPECT_STREQ(out, "untouched");
    char length[16];
    ASSERT_EQ(Lib().stanGetProperty(h, "LastOutputLength", length, sizeof length), 0);
    EXPECT_GT(std::atoi(length), 10);
}

// No export writes past the size its caller gives.
TEST_F(StanLocalTest, CallerBuffersAreNeverOverrun) {
    int h = Open();
    std::vector<char> guard(80, '#');
    char* buffer = guard.data();
    EXPECT_EQ(Lib().stanGetOutputFieldDescription(h, 1, buffer, 10), 0);
    EXPECT_STREQ(buffer, "Flat or u");
    EXPECT_EQ(guard[10], '#');
    EXPECT_EQ(Lib().stanGet_OutputFieldDescriptions(h, 11, buffer), 0);  // 50 bytes at most
    EXPECT_EQ(std::strlen(buffer), 49u);
    EXPECT_EQ(guard[50], '#');
    EXPECT_EQ(Lib().stanGetOutputFieldDescription(h, 1, buffer, 0), 0);
    EXPECT_EQ(guard[0], 'P');  // size 0: nothing written
    char value[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(Lib().stanGetProperty(h, "Country", value, 2), 1115);
    EXPECT_EQ(value[2], '#');
    EXPECT_EQ(Lib().stanGet_Properties("Name", value, 4), 4);
    EXPECT_STREQ(value, "Nam");
    // A grammar folder that holds one grammar.
    std::string grammarDir = dir + "/onegrammar";
    std::filesystem::create_directories(grammarDir);
    std::filesystem::copy_file(kGrammar, grammarDir + "/au_address.grm",
                               std::filesystem::copy_options::overwrite_existing);
    WriteConfig(dir, "StanRt/GrammarPath=" + grammarDir + "\n");
    char name[16];
    EXPECT_EQ(Lib().stanGet_DefaultDirectory(name, 4), static_cast<int>(grammarDir.size()) + 1);
    EXPECT_EQ(Lib().stanGet_DefaultProcesses(1, name, 14), 14);  // "au_address.grm" needs 15 bytes
    ASSERT_EQ(Lib().stanGet_DefaultProcesses(1, name, 15), 0);
    EXPECT_STREQ(name, "au_address.grm");
    ASSERT_EQ(Lib().stanGet_DefaultProcesses(2, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
}

// Expiry moves idle handles to the fresh copy of their grammar, keeping their
// settings; a grammar whose output fields changed leaves them on the old copy.
TEST_F(StanLocalTest, UpdateGrammarsSwitchesHandles) {
    std::string source = std::string(CORVANE_SOURCE_DIR) + "/grammars/";
    std::filesystem::copy_file(source + "au_address.grm", dir + "/g.grm");
    std::filesystem::copy_file(source + "au_address_tables.txt", dir + "/au_address_tables.txt");
    std::string grammar = dir + "/g.grm";
    int a = Open(grammar), b = Open(grammar);
    ASSERT_EQ(Lib().stanPut_OutputDelimiter(a, ';'), 0);
    int read = -1, switched = -1;
    ASSERT_EQ(Lib().stanUpdateGrammars(grammar.c_str(), &read, &switched), 0);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(switched, 2);
    char out[512];
    ASSERT_EQ(Lib().stanStan(a, "2/15 SMITH ST SURRY HILLS NSW 2010", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 4), ";2;;") << out;
    char value[256];
    ASSERT_EQ(Lib().stanGet_Properties("LoadedGrammars", value, sizeof value), 0);
    EXPECT_EQ(std::string(value), grammar + "<02>");
    EXPECT_EQ(Lib().stanUpdate("not-loaded.grm"), 0);
    EXPECT_EQ(Lib().stanUpdate(grammar.c_str()), 1);  // open handles keep their copy
    ASSERT_EQ(Lib().stanStan(a, "2/15 SMITH ST SURRY HILLS NSW 2010", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 4), ";2;;") << out;

    // One more output field.
    std::ifstream in(grammar);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    size_t at = text.find("4\tPOSTCODE");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "4\tEXTRA\tAn added field\n");
    std::ofstream(grammar) << text;
    EXPECT_EQ(Lib().stanUpdateGrammars(nullptr, &read, &switched), 1109);
    EXPECT_EQ(switched, 0);
    char message[256];
    Lib().stanGetErrorMessage(1109, message);
    EXPECT_STREQ(message, "ERR_STAN32_OUTPUT_FIELDS_CHANGED. Output field count changed from 19 to 20");
    int count = 0;
    ASSERT_EQ(Lib().stanGet_OutputFieldCount(b, &count), 0);
    EXPECT_EQ(count, 19);
}

// Handles opened and closed while the grammar is updated: the switch looks at
// a handle only once it holds it, never while an open is still filling it in
// (scripts/tsan.sh runs this under ThreadSanitizer).
TEST_F(StanLocalTest, UpdateWhileHandlesOpenAndClose) {
    std::string source = std::string(CORVANE_SOURCE_DIR) + "/grammars/";
    std::filesystem::copy_file(source + "au_address.grm", dir + "/g.grm");
    std::filesystem::copy_file(source + "au_address_tables.txt", dir + "/au_address_tables.txt");
    const std::string grammar = dir + "/g.grm";
    int kept = Open(grammar);
    std::atomic<int> failures{0};
    std::thread opener([&] {
        for (int i = 0; i < 12; ++i) {
            int h = 0;
            if (Lib().stanOpen(grammar.c_str(), 0, &h) != 0) {
                ++failures;
                continue;
            }
            char out[512];
            if (Lib().stanStan(h, "2/15 SMITH ST SURRY HILLS NSW 2010", out, sizeof out) != 0) ++failures;
            if (Lib().stanClose(h) != 0) ++failures;
        }
    });
    for (int i = 0; i < 6; ++i) {
        int read = 0, switched = 0;
        int code = Lib().stanUpdateGrammars(grammar.c_str(), &read, &switched);
        if (code != 0 && code != 1111) ++failures;
    }
    opener.join();
    EXPECT_EQ(failures.load(), 0);
    char out[512];
    ASSERT_EQ(Lib().stanStan(kept, "2/15 SMITH ST SURRY HILLS NSW 2010", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 3), "\t2\t");
}

// A handle kept busy by another thread (of any grammar) makes the switch wait;
// after 15 seconds it gives up with 1111 and the busy call still completes.
TEST_F(StanLocalTest, UpdateGrammarsTimesOutOnABusyHandle) {
    const std::string slow = dir + "/slow.grm";
    std::ofstream(slow) << "\\OUTPUT_FIELDS DELIMITED \"|\"\n10 A\n"
                           "\\POST_PARSE {\n  SLEEP(16000)\n  A = INPUT\n}\n";
    int busy = Open(slow);
    std::atomic<int> result{-1};
    std::string output;
    std::thread worker([&] {
        char out[64] = "";
        // The probe below may hold the handle for a moment: the call is tried
        // again until it has the handle.
        do result = Lib().stanStan(busy, "slow", out, sizeof out);
        while (result == 1112);
        output = out;
    });
    // The handle is busy once another call on it is refused.
    EXPECT_TRUE(WaitUntil([&] {
        int count = 0;
        return Lib().stanGet_OutputFieldCount(busy, &count) == 1112;
    })) << "the slow call never took the handle";
    int read = -1, switched = -1;
    EXPECT_EQ(Lib().stanUpdateGrammars(slow.c_str(), &read, &switched), 1111);
    EXPECT_EQ(switched, 0);
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(output, "slow");
}

// Grammar parameters set through the handle: one by name, or a list of
// name=value pairs in order, which stops at the first pair without "=".
TEST_F(StanLocalTest, ParametersReachTheGrammar) {
    const std::string grammar = dir + "/params.grm";
    std::ofstream(grammar) << "\\OUTPUT_FIELDS DELIMITED \"|\"\n10 X\n10 Y\n10 Z\n"
                              "\\PARAMETERS\nPA\nPB\nPC\n"
                              "\\POST_PARSE {\n  X = PA\n  Y = PB\n  Z = PC\n}\n";
    struct {
        const char* name;
        const char* value;
        const char* output;
    } cases[] = {
        {"PARAMETERS", "PA=1;PB=2;PC=3", "1|2|3"},
        {"parameters", "PA=1;PB;PC=3", "1||"},
        {"PARAMETERS", ";PA=1", "||"},
        {"PARAMETERS", "PA=1;pa=2", "2||"},
        {"Parameter:pb", "x", "|x|"},
        {"PARAMETER:NoSuch", "x", "||"},
    };
    for (const auto& c : cases) {
        int h = Open(grammar);
        EXPECT_EQ(Lib().stanPutProperty(h, c.name, c.value), 0) << c.value;
        char out[64] = "";
        ASSERT_EQ(Lib().stanStan(h, "input", out, sizeof out), 0);
        EXPECT_STREQ(out, c.output) << c.name << " " << c.value;
    }
}

// With MaxStans 0 exactly one handle can be open.
TEST(StanMaxStansTest, ZeroAllowsOneHandle) {
    std::string dir = ScratchDir();
    WriteConfig(dir, "StanRt/MaxStans=0\n");
    LoadLib();
    ASSERT_EQ(Lib().stanPut_Properties("UseSockets", "False"), 0);
    int a = 0, b = -1;
    ASSERT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &a), 0);
    EXPECT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &b), 1100);
    EXPECT_EQ(b, -1);
    ASSERT_EQ(Lib().stanClose(a), 0);
    ASSERT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &b), 0);
    EXPECT_EQ(b, a);
    Lib().stanClose(b);
    std::filesystem::remove_all(dir);
}

// A host and port set as properties do not choose remote mode by themselves,
// nor does UseSockets with a value other than "True".
TEST(StanModeTest, PropertiesAloneLeaveTheLibraryLocal) {
    std::string dir = ScratchDir();
    WriteConfig(dir);
    LoadLib();
    ASSERT_EQ(Lib().stanPut_Properties("TcpHost", "127.0.0.1"), 0);
    ASSERT_EQ(Lib().stanPut_Properties("TcpPort", "1"), 0);
    int h = 0;
    ASSERT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &h), 0);
    char value[16];
    ASSERT_EQ(Lib().stanGet_Properties("UseSockets", value, sizeof value), 0);
    EXPECT_STREQ(value, "False");
    Lib().stanClose(h);
    ASSERT_EQ(Lib().stanPut_Properties("UseSockets", "Yes"), 0);
    ASSERT_EQ(Lib().stanGet_Properties("UseSockets", value, sizeof value), 0);
    EXPECT_STREQ(value, "False");
    ASSERT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &h), 0);
    Lib().stanClose(h);
    std::filesystem::remove_all(dir);
}

}  // namespace
