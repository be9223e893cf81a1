// The built library lib/libtansy.so through its exports, loaded afresh for
// every test (its one specification starts cleared).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "common/TestScratch.h"
#include "reports/gen/MailFileGen.h"

namespace {

// The tests open the shared library at run time and call it only through symbols looked up by
// name, as an outside program would. The fixture loads it before each test, then clears and closes
// it afterwards, so settings don't leak between tests. The cases go from the export list through
// texts, fields and switches to a full run with load, report, save and reload. Error numbers are
// written as literals, which pins the values that callers see.
const std::string kLibrary = std::string(CORVANE_LIB_DIR) + "/libtansy.so";

class TansyLibrary : public testing::Test {
  protected:
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
    // not in the middle of a test.
    void SetUp() override {
        handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    // Cleared as well, should the library stay loaded.
    void TearDown() override {
        // TearDown runs even after the assertion in SetUp has failed, and then there is nothing to
        // clear or close.
        if (!handle) return;
        reinterpret_cast<int (*)()>(dlsym(handle, "reportClearSpec"))();
        dlclose(handle);
    }
    // F is the plain function type, such as int(char*, int). A symbol carries no type, so F must
    // match the exported signature exactly; neither the compiler nor dlsym can notice a
    // difference.
    template <class F>
    F* Fn(const char* name) {
        void* f = dlsym(handle, name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<F*>(f);
    }
    void* handle = nullptr;
};

using GetText = int(char*, int);
using PutText = int(const char*);

TEST_F(TansyLibrary, ExportsOnlyReportFunctionsAndStartsCleared) {
    std::set<std::string> exported = ExportedFunctions(kLibrary);
    // Thirty get and put pairs make 60: 12 texts, 2 characters, 6 switches, 2 numbers, 3 for the
    // field list, 1 state and 4 roles. The four actions bring it to 64, so a new export must
    // change this number.
    EXPECT_EQ(exported.size(), 64u);
    for (const std::string& n : exported) EXPECT_EQ(n.rfind("report", 0), 0u) << n;

    unsigned letters = 0;
    Fn<int(unsigned*)>("reportGetLettersPerTray")(&letters);
    EXPECT_EQ(letters, 300u);
    // The buffer starts as "x" so that the empty result shows the getter wrote to it.
    char buffer[64] = "x";
    EXPECT_EQ(Fn<int(char*)>("reportGetBspField")(buffer), 0);
    EXPECT_STREQ(buffer, "");
    char error[256];
    // A cleared specification has no DPID field, so the run stops in validation and returns its
    // number and text.
    EXPECT_EQ(Fn<int(char*, int (*)(int))>("reportReport")(error, nullptr), 11013);
    EXPECT_STREQ(error, "ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD");
}

TEST_F(TansyLibrary, TextGettersCopySizePlusATerminator) {
    struct Text {
        const char* name;
        int limit;
    } texts[] = {{"CustomerName", 50},   {"OutputDirectory", PATH_MAX - 1}, {"JobNumber", 30},
                 {"PafVersion", 40},     {"ProcessDate", 30},               {"CertifiedDate", 30},
                 {"SoftwareName", 50},   {"SoftwareVersion", 10},           {"ListProcessor", 50},
                 {"ListName", 50},       {"ListOwner", 50},                 {"FileName", PATH_MAX - 1}};
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        GetText* get = Fn<GetText>(("reportGet" + std::string(t.name)).c_str());
        PutText* put = Fn<PutText>(("reportPut" + std::string(t.name)).c_str());
        // Ten characters over the limit, so the put has to cut; kept is what should remain.
        std::string full(t.limit + 10, 'a');
        std::string kept(t.limit, 'a');
        if (std::string(t.name) == "FileName") {
            // A whole PATH_MAX path is taken; a longer one is refused, never cut.
            EXPECT_EQ(put(std::string(PATH_MAX, 'a').c_str()), 11003);
            ASSERT_EQ(put(kept.c_str()), 0);
        } else {
            ASSERT_EQ(put(full.c_str()), 0);  // cut to its length
        }
        // One byte less than the rule asks: nothing is copied, the length comes back.
        std::unique_ptr<char[]> small(new char[t.limit]);
        // The fill of 'z' shows that a getter that refuses leaves the buffer untouched.
        std::memset(small.get(), 'z', t.limit);
        EXPECT_EQ(get(small.get(), t.limit - 1), t.limit);
        EXPECT_EQ(small[0], 'z');
        // Exactly size + 1 bytes (the sanitizer sees a byte written past them).
        std::unique_ptr<char[]> exact(new char[t.limit + 1]);
        EXPECT_EQ(get(exact.get(), t.limit), 0);
        EXPECT_EQ(std::string(exact.get()), kept);
        EXPECT_EQ(get(nullptr, 0), t.limit);
    }
    // An empty text needs only its terminator, so one byte and a size of 0 are enough.
    char one[1];
    EXPECT_EQ(Fn<PutText>("reportPutJobNumber")(""), 0);
    EXPECT_EQ(Fn<GetText>("reportGetJobNumber")(one, 0), 0);
    EXPECT_EQ(one[0], 0);
}

TEST_F(TansyLibrary, FieldListRolesAndState) {
    auto putCount = Fn<int(int)>("reportPutFieldCount");
    auto putName = Fn<int(int, const char*)>("reportPutFieldNames");
    auto getName = Fn<int(int, char*)>("reportGetFieldNames");
    auto putSize = Fn<int(int, int)>("reportPutFieldSizes");
    auto getSize = Fn<int(int, int*)>("reportGetFieldSizes");
    auto putDpid = Fn<PutText>("reportPutDpidField");
    auto getDpid = Fn<int(char*)>("reportGetDpidField");
    EXPECT_EQ(putCount(-1), 11008);
    ASSERT_EQ(putCount(3), 0);
    const char* names[] = {"Name", "DPID", "BSP"};
    // Field numbers start at 1 while the array starts at 0; the sizes become 10, 20 and 30.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(putName(i, names[i - 1]), 0);
        ASSERT_EQ(putSize(i, 10 * i), 0);
    }
    // The lower-case name finds the field "DPID", so the lookup ignores case; the getter below
    // returns the field's own spelling.
    ASSERT_EQ(putDpid("dpid"), 0);
    EXPECT_EQ(putDpid("2"), 11015);  // by name only
    ASSERT_EQ(Fn<PutText>("reportPutBspField")("BSP"), 0);
    // This drops the third field, "BSP", which holds a role at this point.
    ASSERT_EQ(putCount(2), 0);
    // Fifty characters and the terminator, the longest name a field can be given.
    char name[51];
    getName(1, name);
    EXPECT_STREQ(name, "Name");
    getName(3, name);
    EXPECT_STREQ(name, "");
    int size = -1;
    getSize(2, &size);
    EXPECT_EQ(size, 20);
    getSize(3, &size);
    EXPECT_EQ(size, 0);
    // Number 3 went with the shrink and 0 is below the first field, so both puts are refused where
    // the getters gave empty values.
    EXPECT_EQ(putName(3, "x"), 11025);
    EXPECT_EQ(putSize(0, 1), 11025);
    // The role still names "DPID", so neither the refused "2" nor the shorter list disturbed it.
    getDpid(name);
    EXPECT_STREQ(name, "DPID");
    Fn<int(char*)>("reportGetBspField")(name);
    EXPECT_STREQ(name, "");  // its field is gone
    ASSERT_EQ(putName(1, std::string(60, 'n').c_str()), 0);
    getName(1, name);
    EXPECT_EQ(std::string(name), std::string(50, 'n'));

    auto putState = Fn<PutText>("reportPutLodgementState");
    auto getState = Fn<int(char*)>("reportGetLodgementState");
    char state[4];
    getState(state);
    EXPECT_STREQ(state, "");
    ASSERT_EQ(putState("qld"), 0);
    // The refused state must leave "QLD" in place, which the next get checks.
    EXPECT_EQ(putState("XX"), 11017);
    getState(state);
    EXPECT_STREQ(state, "QLD");

    Fn<int(char)>("reportPutDelimiter")('\t');
    char delimiter = 0;
    Fn<int(char*)>("reportGetDelimiter")(&delimiter);
    EXPECT_EQ(delimiter, '\t');
    Fn<int(int)>("reportPutSortIntoLevel")(5);
    int on = 0;
    Fn<int(int*)>("reportGetSortIntoLevel")(&on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(Fn<int()>("reportClearSpec")(), 0);
    Fn<int(int*)>("reportGetSortIntoLevel")(&on);
    EXPECT_EQ(on, 0);
}

// The callback is a plain function pointer with no argument for caller data, so the count has to
// live outside the test.
int gProgressCalls = 0;
int CountProgress(int) {
    ++gProgressCalls;
    return 0;
}

TEST_F(TansyLibrary, RunsReportsFromALoadedSpecification) {
    TestScratch scratch;
    std::string data = scratch.Path("mail.txt");
    ASSERT_TRUE(GenerateMailFile(data, 1500, 5));
    // Codes 44 and 34 are the comma and the double quote that the generated file uses, and the
    // role names come from its header line. Without a [MatchingReport] section no address matching
    // summary is expected among the output files.
    std::string spec = scratch.Write("mail.isr", "[File]\nPath=" + data +
                                                     "\nDelimiter=44\nQualifier=34\nFieldNamesOnFirstLine=True\n"
                                                     "DpidField=DPID\nBspField=BSP\nStateField=State\nAmendedField=Amend\n"
                                                     "[Output]\nOutputDirectory=" + scratch.Path("out") +
                                                     "\n[ManifestReport]\nState=NSW\n[LabelPlanFile]\n");
    char error[256];
    ASSERT_EQ(Fn<int(const char*, char*)>("reportLoadSpec")(spec.c_str(), error), 0) << error;
    // Zero letters per tray passes the put but fails the report run with 11021; the value 250 then
    // lets the same specification through.
    Fn<int(unsigned)>("reportPutLettersPerTray")(0);
    EXPECT_EQ(Fn<int(char*, int (*)(int))>("reportReport")(error, CountProgress), 11021);
    Fn<int(unsigned)>("reportPutLettersPerTray")(250);
    // Reset here so that only the successful run is counted.
    gProgressCalls = 0;
    ASSERT_EQ(Fn<int(char*, int (*)(int))>("reportReport")(error, CountProgress), 0) << error;
    EXPECT_EQ(gProgressCalls, 1);
    EXPECT_EQ(FolderNames(scratch.Path("out")),
              (std::vector<std::string>{"LabelPlanFile.lpf", "LodgementInfo.htm", "LodgementInfo.txt",
                                        "ManifestReport.csv", "ManifestReport.htm", "ManifestReport.txt"}));

    std::string saved = scratch.Path("saved.isr");
    ASSERT_EQ(Fn<PutText>("reportSaveSpec")(saved.c_str()), 0);
    // The loaded file gave no tray size, so 250 can only come from the value put through the
    // export.
    EXPECT_NE(TestScratch::ReadAll(saved).find("LettersPerTray=250\n"), std::string::npos);
    EXPECT_EQ(Fn<PutText>("reportSaveSpec")("/nonexistent/dir/x.isr"), 11024);
    // Clearing brings back the default of 300, so the 250 read below must come from the saved file
    // and not from memory.
    Fn<int()>("reportClearSpec")();
    ASSERT_EQ(Fn<int(const char*, char*)>("reportLoadSpec")(saved.c_str(), nullptr), 0);
    unsigned letters = 0;
    Fn<int(unsigned*)>("reportGetLettersPerTray")(&letters);
    EXPECT_EQ(letters, 250u);
    EXPECT_EQ(Fn<int(const char*, char*)>("reportLoadSpec")(nullptr, error), 11024);
}

}  // namespace
