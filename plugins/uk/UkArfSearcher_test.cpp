// The UK searcher: properties from the configuration, texts and slots, and
// the lists through libwendle on many threads.

#include "plugins/uk/UkArfSearcher.h"

#include "plugins/uk/UkErrors.h"
#include "plugins/uk/testlib/UkTestSets.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Property(UkArfSearcher& s, const char* name) {
    char value[1024] = "?";
    EXPECT_EQ(0, s.GetProperties(name, value, sizeof value)) << name;
    return value;
}

int Open() {
    int id = 0;
    EXPECT_EQ(0, uktest::Wendle().pafOpenArfId(&id, 0, "UK.Sample"));
    return id;
}

// Every entry of a list (UK layout), up to the empty record.
std::vector<std::vector<std::string>> List(int id, const std::string& request) {
    PafLibWrapper& lib = uktest::Wendle();
    const std::string empty = std::string(26, '\t') + "99";
    std::vector<std::vector<std::string>> entries;
    char out[2048];
    int rc = lib.pafGetAddressId(id, request.c_str(), out, sizeof out);
    while (rc == 0 && empty != out && entries.size() < 1000) {
        entries.push_back(SplitNoTrim(std::string(out), '\t'));
        rc = lib.pafGetNextAddressId(id, out, sizeof out);
    }
    EXPECT_EQ(0, rc) << request;
    return entries;
}

// One field of every entry.
std::vector<std::string> Column(const std::vector<std::vector<std::string>>& entries, size_t field) {
    std::vector<std::string> values;
    for (const auto& entry : entries) values.push_back(entry.at(field));
    return values;
}

}  // namespace

TEST(UkArfSearcher, PropertiesFromTheConfigurationAndTheCaller) {
    TestScratch scratch;
    const char* old = std::getenv("CORVANE_CONFIG_FILE");
    const std::string restore = old ? old : "";
    UkArfDb db;
    ASSERT_EQ(0, db.Open(uktest::Sample().Dir().c_str(), 1, nullptr, 0));

    // Without the section the defaults stay, and the section is not read again.
    setenv("CORVANE_CONFIG_FILE", scratch.Write("none.cfg", "Other/Key=1\n").c_str(), 1);
    UkArfSearcher::ForgetConfiguredProperties();
    UkArfSearcher plain(&db);
    EXPECT_EQ("\t", Property(plain, "Delimiter"));
    EXPECT_EQ("False", Property(plain, "AuRecordFormat"));
    setenv("CORVANE_CONFIG_FILE",
           scratch.Write("props.cfg", "TavroSvr/Properties/Delimiter=|\nTavroSvr/Properties/AuRecordFormat=true\n"
                                      "TavroSvr/Properties/Unknown=1\nTavroSvr/Properties/Delimiter=;\n")
               .c_str(),
           1);
    UkArfSearcher stillPlain(&db);
    EXPECT_EQ("\t", Property(stillPlain, "Delimiter"));
    UkArfSearcher::ForgetConfiguredProperties();
    UkArfSearcher configured(&db), another(&db);
    for (UkArfSearcher* s : {&configured, &another}) {
        EXPECT_EQ(";", Property(*s, "Delimiter"));
        EXPECT_EQ("True", Property(*s, "AuRecordFormat"));
    }
    char parsed[256];
    ASSERT_EQ(0, configured.GetParsedAddress(parsed, sizeof parsed));
    EXPECT_EQ(std::string(33, ';') + "99" + std::string(8, ';'), parsed);
    UkArfSearcher::ForgetConfiguredProperties();
    if (old)
        setenv("CORVANE_CONFIG_FILE", restore.c_str(), 1);
    else
        unsetenv("CORVANE_CONFIG_FILE");

    // The caller's properties.
    char error[8] = "x";
    struct Put {
        const char *name, *value, *readBack;
    } puts[] = {
        {"ReturnFormattedAddressOptions", "65", "65"},   {"ReturnFormattedAddressOptions", "x", ""},
        {"returnformattedaddressoptions", "-1", "65535"}, {"SuburbOverCity", "1", "True"},
        {"TitleCaseFields", "TRUE", "True"},             {"Delimiter", "", "\t"},
        {"AuRecordFormat", "no", "False"},
    };
    for (const Put& p : puts) {
        EXPECT_EQ(0, plain.PutProperties(p.name, p.value, error, sizeof error));
        EXPECT_STREQ("", error);
        EXPECT_EQ(p.readBack, Property(plain, p.name)) << p.name << "=" << p.value;
    }
    EXPECT_EQ("OutputFields", Property(plain, "PropertyName1"));
    EXPECT_EQ("ReturnFormattedAddressOptions", Property(plain, "PROPERTYNAME10"));
    EXPECT_EQ("", Property(plain, "PropertyName0"));
    EXPECT_EQ("", Property(plain, "PropertyName11"));
    EXPECT_EQ(10u, SplitNoTrim(Property(plain, "Properties"), ';').size());
    EXPECT_EQ(UkArfRec::GetAddressFieldNames(plain.Options()), Property(plain, "OutputFields"));
    EXPECT_EQ("5.10.1.2", Property(plain, "PafLibVersion"));
    EXPECT_EQ("UK Synthetic 5", Property(plain, "PafVersionInfo"));
    EXPECT_EQ("Valid", Property(plain, "PafVersionStatus"));

    // Another searcher takes over every option.
    another.CopyProperties(&plain);
    EXPECT_EQ("True", Property(another, "SuburbOverCity"));
    EXPECT_EQ("\t", Property(another, "Delimiter"));

    // Slots not served, and texts.
    char out[32] = "unchanged";
    EXPECT_EQ(ERR_ARF_NOT_YET_IMPLEMENTED, plain.LookupAddress("x", out, sizeof out, 0));
    EXPECT_STREQ("unchanged", out);
    char detail[256] = "x";
    EXPECT_EQ(0, plain.ValidateFullAddress("x", out, sizeof out, 0, detail));
    EXPECT_STREQ("", out);
    EXPECT_STREQ("", detail);
    char text[10];
    EXPECT_EQ(ERR_UKARF_SYSTEM2, plain.GetErrorDescription(text, ERR_UKARF_SYSTEM2, sizeof text));
    EXPECT_STREQ("ERR_UKARF", text);
    EXPECT_EQ(6804, plain.GetErrorDescription(text, 6804, sizeof text));
    EXPECT_STREQ("", text);

    // Formatting a delimited record of the searcher's layout.
    char line[128];
    ASSERT_EQ(0, plain.FormatAddress("BA1 1AA\tBATH\t\t\tHIGH\tSTREET\t\t\t\t\tROSE COURT\t2", line, 0x1, sizeof line));
    EXPECT_STREQ("2 Rose Court, High Street, BATH, BA1 1AA", line);
}

TEST(UkArfSearcher, ListsDownToDeliveryPoints) {
    const int id = Open();
    char country[8];
    ASSERT_EQ(0, uktest::Wendle().pafGetPropertiesId(id, "CountryCode", country, sizeof country));
    EXPECT_STREQ("UK", country);

    // Only a post town, or only an outward code: nothing.
    EXPECT_TRUE(List(id, "\tBATH").empty());
    EXPECT_TRUE(List(id, "BA1").empty());

    // The streets of a locality whose first group has no street, then that group's points.
    auto entries = List(id, "BA2\tBATH\tWIDCOMBE");
    EXPECT_EQ((std::vector<std::string>{"CHURCH", "PRIOR PARK", "", "", ""}), Column(entries, 4));
    EXPECT_EQ((std::vector<std::string>{"", "", "MILL HOUSE", "OLD BARN", "ROSE FARM"}), Column(entries, 10));

    // A street: one entry per building number (and per building name).
    entries = List(id, "BA1\tBATH\t\t\tHIGH\tSTREET");
    EXPECT_EQ((std::vector<std::string>{"", "1", "2", "3-5", "7", "12A", "24"}), Column(entries, 9));
    EXPECT_EQ("ROSE COURT", entries.at(0)[10]);
    EXPECT_EQ("", entries.at(0)[11]);
    EXPECT_EQ("", entries.at(6)[11]);
    EXPECT_EQ("BA1", entries.at(6)[0]);
    EXPECT_EQ("BATH ABBEY", entries.at(4)[15]);
    // With the building: its flats.
    entries = List(id, "BA1\tBATH\t\t\tHIGH\tSTREET\t\t\t\t24");
    EXPECT_EQ((std::vector<std::string>{"FLAT 1", "FLAT 2", "FLAT 3", "FLAT 4"}), Column(entries, 11));
    EXPECT_EQ("BA1 1AB", entries.at(0)[0]);
    EXPECT_EQ(10u, List(id, "BA1\tBATH\t\t\tHIGH\tSTREET\t\t\t\t\tROSE COURT").size());
    EXPECT_TRUE(List(id, "BA1\tBATH\t\t\tLOW\tSTREET").empty());
    EXPECT_TRUE(List(id, "BA1\tBATH\tWIDCOMBE\t\tHIGH\tSTREET").empty());

    // The PO box numbers of the locality's PO box group of that type.
    entries = List(id, "BA1\tBATH\t\t\t\t\t\t\tPO BOX");
    ASSERT_EQ(20u, entries.size());
    EXPECT_EQ("1", entries.front()[13]);
    EXPECT_EQ("20", entries.back()[13]);
    EXPECT_TRUE(List(id, "BA1\tBATH\t\t\t\t\t\t\tLOCKED BAG").empty());

    // A postcode: its points that agree with the request, case aside.
    EXPECT_EQ(4u, List(id, "BA1 1AB").size());
    EXPECT_EQ(1u, List(id, "BA1 1AB\tbath\t\t\t\t\t\t\t\t24\t\tflat 2").size());
    EXPECT_TRUE(List(id, "BA1 1AB\tLONDON").empty());

    // An entry that does not fit is kept for the next call.
    PafLibWrapper& lib = uktest::Wendle();
    char small[8], out[2048];
    ASSERT_EQ(ERR_ARF_BUFFER_TOO_SMALL, lib.pafGetAddressId(id, "BA1 1AB", small, sizeof small));
    ASSERT_EQ(0, lib.pafGetNextAddressId(id, out, sizeof out));
    EXPECT_EQ("FLAT 1", SplitNoTrim(std::string(out), '\t').at(11));
    ASSERT_EQ(0, lib.pafGetNextAddressId(id, out, sizeof out));
    EXPECT_EQ("FLAT 2", SplitNoTrim(std::string(out), '\t').at(11));
    ASSERT_EQ(0, lib.pafClosePafId(id));
}

TEST(UkArfSearcher, ManyIdsOnManyThreadsAndUnloading) {
    IArfDb* db = GetDb();
    IArfSearcher* searcher = GetSearcher(db);
    EXPECT_EQ(0, CanUnloadNow());
    searcher->Release();
    db->Release();
    EXPECT_EQ(1, CanUnloadNow());

    PafLibWrapper& lib = uktest::Wendle();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&lib, &failures] {
            int id = 0;
            if (lib.pafOpenArfId(&id, 0, "UK.Sample") != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < 10; ++i) {
                char out[2048];
                int n = 0;
                int rc = lib.pafGetAddressId(id, "BA1\tBATH\t\t\tHIGH\tSTREET\t\t\t\t24", out, sizeof out);
                while (rc == 0 && out[0] != '\t') {
                    ++n;
                    rc = lib.pafGetNextAddressId(id, out, sizeof out);
                }
                if (rc != 0 || n != 4) ++failures;
            }
            if (lib.pafClosePafId(id) != 0) ++failures;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(0, failures.load());
    void* handle = dlopen("libhestrel.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        auto* canUnload = reinterpret_cast<int (*)()>(dlsym(handle, "CanUnloadNow"));
        ASSERT_NE(nullptr, canUnload);
        EXPECT_EQ(1, canUnload());
        dlclose(handle);
    }
}
