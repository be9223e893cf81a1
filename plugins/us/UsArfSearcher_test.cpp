// The US searcher: its properties and texts, validation through the tests'
// address grammar, lists, and the plug-in through libwendle on many threads.

#include "plugins/us/UsArfSearcher.h"

#include "plugins/us/UsErrors.h"
#include "plugins/us/testlib/UsTestSets.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/strings/StringTemplates.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the US searcher from both sides: the first test drives a UsArfSearcher directly on the
// sample set, the next two go through ids of the library wrapper, and the last starts with the
// plug-in's own entry points and then opens ids on eight threads. Answers are tab-separated
// records, split here so that the tests can check a field by its index from zero. Each id is
// closed by the test that opened it, because the last test ends by asking whether the plug-in can
// be unloaded.
std::vector<std::string> Fields(const std::string& record) {
    return SplitNoTrim(record, '\t');
}

// The 13 search fields of 150 N MAIN ST SPRINGFIELD IL 62701.
const char* const kMain150 = "\t150\tN\tMAIN\tST\t\t\t\t\t\tSPRINGFIELD\tIL\t62701";

std::string Property(UsArfSearcher& s, const char* name) {
    // The "?" makes a call that returns 0 without writing differ from one that gives the empty
    // text.
    char value[1024] = "?";
    EXPECT_EQ(0, s.GetProperties(name, value, sizeof value)) << name;
    return value;
}

// The caller owns the id and has to close it with pafClosePafId.
int Open() {
    int id = 0;
    EXPECT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Sample"));
    return id;
}

// Every entry of a list, up to the empty record.
std::vector<std::vector<std::string>> List(int id, const std::string& request) {
    PafLibWrapper& lib = ustest::Wendle();
    std::vector<std::vector<std::string>> entries;
    char out[2048];
    int rc = lib.pafGetAddressId(id, request.c_str(), out, sizeof out);
    // 41 tabs are a record of 42 empty fields, the mark of the list's end. The cap of 1000 entries
    // stops the loop if that record never comes; an error ends it too and shows in the check after
    // it.
    while (rc == 0 && std::string(out) != std::string(41, '\t') && entries.size() < 1000) {
        entries.push_back(Fields(out));
        rc = lib.pafGetNextAddressId(id, out, sizeof out);
    }
    EXPECT_EQ(0, rc) << request;
    return entries;
}

}  // namespace

TEST(UsArfSearcher, PropertiesAndTexts) {
    UsArfDb db;
    ASSERT_EQ(0, db.Open(ustest::Sample().Dir().c_str(), 1, nullptr, 0));
    // The searcher keeps the pointer to db, so db is declared first and destroyed last.
    UsArfSearcher s(&db);
    char error[16] = "x";
    struct Put {
        const char* name;
        const char* value;
        const char* readBack;
    } puts[] = {
        {"ReturnFormattedAddressOptions", "16", "16"},
        {"ReturnFormattedAddressOptions", "x", ""},
        {"returnformattedaddressoptions", " 65552", "16"},
        {"Delimiter", "|x", "|"},
        {"delimiter", "", "|"},
        {"ExpandStreetType", "uncommon", "Uncommon"},
        {"ExpandStreetType", "Perhaps", "Uncommon"},
        {"ExpandStreetType", "True", "True"},
        {"ExpandStreetType", "false", "False"},
        {"TitleCaseFields", "1", "True"},
        {"TitleCaseFields", "yes", "False"},
        {"OutputFields", "x", nullptr},
    };
    // The rows share one searcher and their order counts: "Perhaps" reads back as the "Uncommon"
    // of the row before, and an empty delimiter leaves the "|". TitleCaseFields differs, as "yes"
    // turns the earlier True to False. 65552 is 65536 + 16 and reads back as 16.
    for (const Put& p : puts) {
        // A value that is not taken still returns 0 and empties the error text, which starts as
        // "x".
        EXPECT_EQ(0, s.PutProperties(p.name, p.value, error, sizeof error));
        EXPECT_STREQ("", error);
        if (p.readBack) {
            EXPECT_EQ(p.readBack, Property(s, p.name)) << p.name << "=" << p.value;
        }
    }
    // The "x" put in the last row has changed nothing: the property still gives the full list of
    // field names.
    EXPECT_EQ(UsArfRec::GetAddressFieldNames(), Property(s, "OutputFields"));
    EXPECT_EQ("OutputFields", Property(s, "PropertyName1"));
    EXPECT_EQ("ExpandStreetType", Property(s, "propertyname10"));
    EXPECT_EQ("", Property(s, "PropertyName11"));
    // Ten names agree with PropertyName10 being the last one filled and PropertyName11 being
    // empty.
    EXPECT_EQ(10u, SplitNoTrim(Property(s, "Properties"), ';').size());
    EXPECT_EQ("5.10.9.2", Property(s, "PafLibVersion"));
    // Position 0 means that the text begins with the version; more may follow it.
    EXPECT_EQ(0u, Property(s, "PafEngineVersion").find("5.10.9.2"));
    EXPECT_EQ("US Synthetic 7", Property(s, "PafDatabaseName"));
    EXPECT_EQ("US Synthetic 7", Property(s, "PafVersionInfo"));
    EXPECT_EQ("Valid", Property(s, "PafVersionStatus"));
    EXPECT_EQ("", Property(s, "NoSuchProperty"));

    char text[10];
    // Ten bytes hold nine characters and the terminator, so the name is cut to "ERR_USARF" while
    // the full code is still returned.
    EXPECT_EQ(ERR_USARFDB_OLD_INDEX, s.GetErrorDescription(text, ERR_USARFDB_OLD_INDEX, sizeof text));
    EXPECT_STREQ("ERR_USARF", text);
    // 6703 lies in the gap between the plug-in's 6702 and 6704, so it has no text.
    EXPECT_EQ(6703, s.GetErrorDescription(text, 6703, sizeof text));
    EXPECT_STREQ("", text);

    char version[9];
    EXPECT_EQ(0, GetOtherProperties("paflibversion", version, sizeof version));
    EXPECT_STREQ("5.10.9.2", version);
    // The version needs 8 characters and a terminator. With size 8 it is not cut as an error text
    // is, but left empty, and the result is still 0.
    EXPECT_EQ(0, GetOtherProperties("PafLibVersion", version, 8));
    EXPECT_STREQ("", version);
    EXPECT_EQ(0, GetOtherProperties("Other", version, sizeof version));
    EXPECT_STREQ("", version);

    // Results that do not fit leave the buffer; slots not served leave theirs.
    char small[10] = "unchanged";
    EXPECT_EQ(ERR_ARF_BUFFER_TOO_SMALL, s.LookupAddress(kMain150, small, sizeof small, 0));
    EXPECT_STREQ("unchanged", small);
    EXPECT_EQ(ERR_ARF_NOT_YET_IMPLEMENTED, s.FixLastLine("x", small, sizeof small));
    EXPECT_EQ(ERR_ARF_NOT_YET_IMPLEMENTED, s.BeginPolygonSearch("x", "y"));
    EXPECT_STREQ("unchanged", small);
    char hint[4] = "x";
    EXPECT_EQ(ERR_ARF_BUFFER_TOO_SMALL, s.GetAddressHint("SPRING", "", hint, sizeof hint));
    EXPECT_STREQ("x", hint);

    // Formatting a delimited record with the searcher's delimiter.
    char line[128];
    // The "|" is the delimiter left by the property rows above. The house number 12 is field 8
    // from zero, and the fields after it may be missing.
    ASSERT_EQ(0, s.FormatAddress("IL|62701|SPRINGFIELD|N MAIN|ST||||12", line, 0x1, sizeof line));
    EXPECT_STREQ("12 N Main St, SPRINGFIELD IL 62701", line);
}

TEST(UsArfSearcher, ValidatesThroughTheAddressGrammar) {
    PafLibWrapper& lib = ustest::Wendle();
    const int id = Open();
    const std::string dir = ustest::Sample().Dir();
    char out[4096], error[256] = "";
    ASSERT_EQ(0, lib.pafValidateFullAddressId(id, kMain150, out, sizeof out, 2, error)) << error;
    std::vector<std::string> f = Fields(out);
    ASSERT_EQ(42u, f.size()) << out;
    // Flag 2 adds "Lenient;" after the set's directory; the calls below with flags 0 show the
    // directory alone.
    EXPECT_EQ("ARF=" + dir + ";Lenient;", f[35]);
    EXPECT_EQ("0", f[38]);
    EXPECT_EQ("q", f[34]);
    EXPECT_EQ("1250", f[36]);
    EXPECT_EQ("N MAIN", f[3]);
    EXPECT_EQ("SPRINGFIELD", f[2]);
    // Fields 40 and 41 are the plug-in's own lines; field 42 passes through.
    EXPECT_EQ("150 N Main St", f[39]);
    EXPECT_EQ("", f[40]);
    EXPECT_EQ("G", f[41]);
    // The length leaves out the terminator, so using it as a buffer size below is exactly one byte
    // too little.
    const size_t rebuilt = std::strlen(out);

    // An address that itself begins with a prefix reaches the grammar after a blank.
    for (const char* prefix : {"ARF=/elsewhere;", "lenient;"}) {
        ASSERT_EQ(0, lib.pafValidateFullAddressId(id, (prefix + std::string(kMain150)).c_str(), out, sizeof out, 0,
                                                  error))
            << error;
        f = Fields(out);
        // Had the typed prefix been obeyed, this field would name /elsewhere or show Lenient.
        EXPECT_EQ("ARF=" + dir + ";", f[35]) << prefix;
        EXPECT_EQ("0", f[38]) << prefix;
    }

    // A rebuilt record that does not fit leaves the grammar's output.
    ASSERT_EQ(0, lib.pafValidateFullAddressId(id, kMain150, out, static_cast<int>(rebuilt), 2, error)) << error;
    f = Fields(out);
    EXPECT_EQ("G1", f[39]);
    EXPECT_EQ("G2", f[40]);
    ASSERT_EQ(0, lib.pafClosePafId(id));
}

TEST(UsArfSearcher, ListsDownFromPlaces) {
    const int id = Open();
    // A State alone names nothing to list; a City that begins with SPRING in IL
    // lists those localities in the index's order, the alias SPRINGDALE left out.
    EXPECT_TRUE(List(id, "IL").empty());
    std::vector<std::string> places;
    // A city comes once for each of its ZIP codes, so SPRINGFIELD appears four times.
    for (const auto& entry : List(id, "IL\t\tSPRING")) places.push_back(entry[2] + " " + entry[1]);
    EXPECT_EQ((std::vector<std::string>{"SPRING GROVE 60081", "SPRING VALLEY 61362", "SPRINGERTON 62887",
                                        "SPRINGFIELD 62701", "SPRINGFIELD 62702", "SPRINGFIELD 62703",
                                        "SPRINGFIELD 62704"}),
              places);
    places.clear();
    for (const auto& entry : List(id, "\t62704")) places.push_back(entry[2]);
    // Sorted because this check is about which places share the ZIP code, not about their order.
    std::sort(places.begin(), places.end());
    EXPECT_EQ((std::vector<std::string>{"LELAND GROVE", "SPRINGFIELD"}), places);

    // The streets of one locality, each with the locality's fields.
    std::vector<std::string> streets;
    for (const auto& entry : List(id, "IL\t62701\tSPRINGFIELD")) {
        EXPECT_EQ("SPRINGFIELD", entry[2]);
        streets.push_back(entry[3] + "|" + entry[6]);
    }
    // Entries without a street name come first. N MAIN before MAPLE shows that the order goes by
    // the name without its direction.
    EXPECT_EQ((std::vector<std::string>{"|GENERAL DELIVERY", "|PO BOX", "5TH|", "ELM|", "N MAIN|", "MAPLE|", "OAK|",
                                        "W WASHINGTON|"}),
              streets);
    const auto one = List(id, "IL\t62701\tSPRINGFIELD\tN MAIN\tST");
    ASSERT_EQ(1u, one.size());
    EXPECT_EQ("ST", one[0][4]);
    EXPECT_TRUE(List(id, "IL\t62701\tSPRINGFIELD\tBROAD\tST").empty());
    // A state that contradicts the ZIP code gives an empty list, not an error.
    EXPECT_TRUE(List(id, "MO\t62701\tSPRINGFIELD").empty());

    // An entry that does not fit is kept for the next call.
    PafLibWrapper& lib = ustest::Wendle();
    char small[8], out[2048];
    ASSERT_EQ(ERR_ARF_BUFFER_TOO_SMALL, lib.pafGetAddressId(id, "IL\t62701\tSPRINGFIELD", small, sizeof small));
    // The first entry, GENERAL DELIVERY, did not fit 8 bytes, so this call gives it again instead
    // of moving on to PO BOX.
    ASSERT_EQ(0, lib.pafGetNextAddressId(id, out, sizeof out));
    EXPECT_EQ("GENERAL DELIVERY", Fields(out)[6]);
    ASSERT_EQ(0, lib.pafGetNextAddressId(id, out, sizeof out));
    EXPECT_EQ("PO BOX", Fields(out)[6]);
    ASSERT_EQ(0, lib.pafClosePafId(id));
}

TEST(UsArfSearcher, ManyIdsOnManyThreadsAndUnloading) {
    // The live object counts of the plug-in's frame.
    IArfDb* db = GetDb();
    EXPECT_EQ(0, CanUnloadNow());
    IArfSearcher* searcher = GetSearcher(db);
    EXPECT_EQ(nullptr, GetSearcher(nullptr));
    // The database may be released before its searcher; the searcher alone still keeps the plug-in
    // from unloading.
    db->Release();
    EXPECT_EQ(0, CanUnloadNow());
    searcher->Release();
    EXPECT_EQ(1, CanUnloadNow());

    PafLibWrapper& lib = ustest::Wendle();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&lib, &failures] {
            // Each thread opens its own id, so no id is used by two threads.
            int id = 0;
            if (lib.pafOpenArfId(&id, 0, "US.Sample") != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < 20; ++i) {
                char buffer[1024];
                // The call takes its input from the buffer and writes its answer there, so the
                // line is copied in again each round.
                std::strcpy(buffer, kMain150);
                if (lib.pafGetDpidNonAmasId(id, buffer, sizeof buffer) != 0 ||
                    std::strncmp(buffer, "0\tq\t1250\t", 9) != 0)
                    ++failures;
                // The list is left after its first entry, and the next round starts a new one on
                // the same id.
                if (lib.pafGetAddressId(id, "IL\t62701\tSPRINGFIELD", buffer, sizeof buffer) != 0) ++failures;
            }
            if (lib.pafClosePafId(id) != 0) ++failures;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(0, failures.load());

    // Every id closed: the plug-in may go (or is gone already).
    void* handle = dlopen("libdovick.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        auto* canUnload = reinterpret_cast<int (*)()>(dlsym(handle, "CanUnloadNow"));
        ASSERT_NE(nullptr, canUnload);
        EXPECT_EQ(1, canUnload());
        dlclose(handle);
    }
}
