// Both builds of the plug-in, loaded by the address-file library by name:
// libnorrow for the Australian set, libfenwa for the New Zealand set.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/plugin/testlib/TestGrammars.h"

#include "addressfile/WendleTestSupport.h"
#include "bindings/paflib/PafLibWrapper.h"
#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using wendletest::Lib;

// The sets written, the configuration named, the library loaded.
struct Wendle {
    TestScratch scratch;
    std::string au, nz, gnaf;

    // With grammars: the grammar path is the folder "grammars" of the scratch folder.
    explicit Wendle(bool grammars = false) {
        const std::string config = scratch.Write(
            "corvane.cfg", grammars ? "StanRt/GrammarPath=" + scratch.Path("grammars") + "\nStanRt/LogFile=" +
                                          scratch.Path("marrel.log") + "\n"
                                    : "");
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        au = Set("au", samplesets::Australian());
        nz = Set("nz", samplesets::NewZealand());
        gnaf = Set("gnaf", samplesets::Gnaf());
        wendletest::LoadLib();
    }
    std::string Set(const char* name, const arfset::Set& set) {
        const std::string dir = scratch.Path(name);
        arfset::Write(set, dir);
        return dir;
    }
    int Open(const std::string& arf, int type = 1) {
        int id = 0;
        EXPECT_EQ(0, Lib().pafOpenArfId(&id, type, arf.c_str())) << arf;
        return id;
    }
};

std::vector<std::string> Fields(const std::string& record) {
    return SplitNoTrim(record, '\t');
}

int PluginCanUnload(const char* library) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return -1;  // not loaded any more
    auto* canUnload = reinterpret_cast<int (*)()>(dlsym(handle, "CanUnloadNow"));
    const int answer = canUnload ? canUnload() : -2;
    dlclose(handle);
    return answer;
}

}  // namespace

TEST(PluginThroughWendle, LooksUpAddressesInBothBuilds) {
    Wendle w;
    const int au = w.Open("AU." + w.au), nz = w.Open("NZ." + w.nz, 2), gnaf = w.Open("AU." + w.gnaf, 3);
    char record[2048];

    ASSERT_EQ(0, Lib().pafDpidToAddressId(au, 30000012, record, sizeof(record)));
    std::vector<std::string> f = Fields(record);
    ASSERT_EQ(42u, f.size());
    EXPECT_EQ("NSW", f[0]);
    EXPECT_EQ("SMITH", f[3]);
    EXPECT_EQ("30000012", f[7]);
    EXPECT_EQ("12", f[8]);
    EXPECT_EQ("F", f[25]);

    // A postcode alone lists its localities and synonyms, then the end record.
    ASSERT_EQ(0, Lib().pafGetAddressId(au, "\t2000", record, sizeof(record)));
    std::string listed = record;
    ASSERT_EQ(0, Lib().pafGetNextAddressId(au, record, sizeof(record)));
    listed += record;
    EXPECT_NE(std::string::npos, listed.find("\tSUNNYVALE\t"));
    EXPECT_NE(std::string::npos, listed.find("\tNORTH BEACH\t"));
    ASSERT_EQ(0, Lib().pafGetNextAddressId(au, record, sizeof(record)));
    EXPECT_EQ('\t', record[0]);

    // New Zealand: the rural delivery locality in field 3, from libfenwa.
    ASSERT_EQ(0, Lib().pafGetAddressId(nz, "\t7671", record, sizeof(record)));
    f = Fields(record);
    EXPECT_EQ("CHRISTCHURCH", f[0]);
    EXPECT_EQ("RD 7", f[2]);
    char country[8];
    ASSERT_EQ(0, Lib().pafGetPropertiesId(nz, "CountryCode", country, sizeof(country)));
    EXPECT_STREQ("NZ", country);

    // G-NAF: by address identifier.
    ASSERT_EQ(0, Lib().pafGetAddressId(gnaf, "\t\t\t\t\t\t\tGAVIC411711442", record, sizeof(record)));
    f = Fields(record);
    EXPECT_EQ("GAVIC411711442", f[7]);
    EXPECT_EQ("3", f[13]);
    EXPECT_EQ("CARLTON", f[2]);

    // The plug-in's own properties and codes through the library.
    char value[64];
    ASSERT_EQ(0, Lib().pafGetPropertiesId(au, "PafVersionStatus", value, sizeof(value)));
    EXPECT_STREQ("Valid", value);
    EXPECT_EQ(ERR_PAF_PROPERTY_READ_ONLY, Lib().pafSetPropertiesId(au, "PafCycle", "1"));

    for (int id : {au, nz, gnaf})
        EXPECT_EQ(0, Lib().pafClosePafId(id));
    for (const char* plugin : {"libnorrow.so", "libfenwa.so"}) {
        const int answer = PluginCanUnload(plugin);
        EXPECT_TRUE(answer == 1 || answer == -1) << plugin << " " << answer;
    }
}

TEST(PluginThroughWendle, OpenFailuresReachTheCaller) {
    Wendle w;
    std::filesystem::remove(arfset::Path(w.au, "PAF.ver"));
    int id = 0;
    EXPECT_NE(0, Lib().pafOpenArfId(&id, 1, ("AU." + w.au).c_str()));
    arfset::Write(samplesets::Australian(), w.au);
    arfset::SetVersionKey(w.au, "Groups", "10");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_PAF_VERSION_MISMATCH, Lib().pafOpenArfId(&id, 1, ("AU." + w.au).c_str()));
    EXPECT_EQ("ARF error 627: version doesn't match. " + w.au + "\n", testing::internal::GetCapturedStderr());
}

// Eight threads on eight ids over one database agree with one thread.
TEST(PluginThroughWendle, EightIdsOnOneDatabase) {
    Wendle w;
    const long dpids[] = {30000001, 30000002, 30000003, 30000004, 30000010, 30000012, 30000014, 30000020,
                          30000021, 30000030, 30000031, 30000040};
    const int first = w.Open("AU." + w.au);
    std::vector<std::string> expected;
    for (long dpid : dpids) {
        char record[2048];
        ASSERT_EQ(0, Lib().pafDpidToAddressId(first, dpid, record, sizeof(record)));
        expected.emplace_back(record);
    }
    std::vector<int> ids;
    for (int t = 0; t < 8; ++t)
        ids.push_back(w.Open("AU." + w.au));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
                for (size_t i = 0; i < std::size(dpids); ++i) {
                    char record[2048];
                    if (Lib().pafDpidToAddressId(ids[static_cast<size_t>(t)], dpids[i], record, sizeof(record)) != 0 ||
                        expected[i] != record)
                        ++failures;
                }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
    for (int id : ids)
        EXPECT_EQ(0, Lib().pafClosePafId(id));
    EXPECT_EQ(0, Lib().pafClosePafId(first));
}

// Each build validates with its own address grammar.
TEST(PluginThroughWendle, AddressGrammarOfEachBuild) {
    Wendle w(true);
    w.scratch.Write("grammars/_NzAddress.grm", AddressGrammar("NZ"));
    w.scratch.Write("grammars/_ArfGeocode.grm", AddressGrammar("AU"));
    const int au = w.Open("AU." + w.au), nz = w.Open("NZ." + w.nz);
    char out[4096], error[256] = "";
    ASSERT_EQ(0, Lib().pafValidateFullAddressId(nz, "PONSONBY", out, sizeof(out), 0, error)) << error;
    EXPECT_EQ("NZ", Fields(out)[33]);
    ASSERT_EQ(0, Lib().pafValidateFullAddressId(au, "SMITH", out, sizeof(out), 0, error)) << error;
    EXPECT_EQ("AU", Fields(out)[33]);
    EXPECT_EQ(w.au + ";;", Fields(out)[35]);
    for (int id : {au, nz})
        EXPECT_EQ(0, Lib().pafClosePafId(id));
}
