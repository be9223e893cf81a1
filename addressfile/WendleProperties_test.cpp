// Library settings, library properties and id properties of libwendle.

#include <filesystem>
#include <string>

#include "addressfile/WendleTestSupport.h"

using namespace wendletest;

namespace {

// The fixture gives each test a scratch directory with two reference files and a configuration
// that names them directly, by country and through a wildcard. Tests compare what the exports
// return with that layout, so a change to the configuration also changes the expected ARFs and
// DefaultArf values.
class PropertiesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nz = MakeArf(scratch, "nz", "New Zealand PAF");
        MakeArf(scratch, "arfs/a", "Australia");
        std::filesystem::create_directories(scratch.Path("arfs/.hidden"));
        // Besides the real directory a, the wildcard folder holds a hidden directory and a plain
        // file. Both must be left out, so All.a is the one match expected in ARFs.
        scratch.Write("arfs/b", "a file");
        WriteConfig(scratch, "PafDir=" + nz + "\n" +
                                 "ARF/NZ=" + nz + "\n" +
                                 "ARF/NZ/default=" + nz + "\n" +
                                 "ARF/All=" + scratch.Dir() + "/arfs/*\n" +
                                 "ARF/UK/=" + scratch.Dir() + "/uk\n" +
                                 "ARF/UK/main=" + scratch.Dir() + "/uk\n");
        LoadLib();
    }
    std::string Get(int id, const std::string& name, int size = 512, int* code = nullptr) {
        // The "?" shows up in the result if a call returns 0 without touching the buffer, so an
        // expected "" proves that it was emptied. On failure the buffer's text follows the code,
        // so "<6406>" also proves an empty buffer. The size passed must not exceed 512.
        char value[512] = "?";
        int rc = Lib().pafGetPropertiesId(id, name.c_str(), value, size);
        if (code) *code = rc;
        return rc ? "<" + std::to_string(rc) + ">" + value : value;
    }

    TestScratch scratch;
    std::string nz;
};

TEST_F(PropertiesTest, LibraryPropertiesWithoutAnId) {
    // NZ and NZ.default share the directory in PafDir, and DefaultArf gives the first of them.
    // PropertyName12 is the first plug-in name because eleven library names come before it.
    const std::pair<const char*, std::string> cases[] = {
        {"UseSockets", "False"},
        {"TcpHost", ""},
        {"TestProperty", "Test Property Value"},
        {"ClientCount", "0"},
        {"ArfLibVersion", "5.10.246.2"},
        {"ArfLibVersionNz", "5.10.1.1"},  // asked of libfenwa for this one call
        {"ArfLibVersionAu", "5.10.1.1"},
        {"ARFs", "All.a;NZ;NZ.default;UK;UK.main"},
        {"DefaultArf", "NZ"},
        {"OpenARF", ""},
        {"PafLibVersion", "5.10.1.1"},  // plug-in-wide, from the Australian plug-in
        {"NoSuchProperty", ""},
        {"Properties",
         "OpenARF;ClientCount;PafMachine;CountryCode;ArfLibVersion;ArfLibVersionAu;ArfLibVersionNz;"
         "ArfLibVersionUs;ArfLibVersionUk;ARFs;DefaultArf;OutputFields;PafEngineVersion;PafLibVersion;"
         "PafVersionInfo;SortPlanDate"},
        {"PropertyName1", "OpenARF"},
        {"propertyname3", "PafMachine"},
        {"PropertyName11", "DefaultArf"},
        {"PropertyName12", "OutputFields"},
        {"PropertyName16", "SortPlanDate"},
        {"PropertyName0", ""},
        {"PropertyName", ""},
        {"PropertyName99", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(0, c.first), c.second) << c.first;
    EXPECT_FALSE(Get(0, "PafMachine").empty());
    EXPECT_EQ(Lib().pafSetPropertiesId(0, "TcpHost", "server.example"), 0);
    EXPECT_EQ(Get(0, "TcpHost"), "server.example");
    // A value the library makes itself is whole or refused with an empty buffer.
    EXPECT_EQ(Get(0, "TcpHost", 15), "server.example");
    // "server.example" has 14 characters and needs 15 bytes with its terminator.
    EXPECT_EQ(Get(0, "TcpHost", 14), "<6406>");
    EXPECT_EQ(Get(0, "ArfLibVersion", 10), "<6406>");
    char value[4] = "x";
    // A size of 0 or a null buffer is refused before anything is written or the name is looked at.
    EXPECT_EQ(Lib().pafGetPropertiesId(0, "UseSockets", value, 0), 6406);
    EXPECT_EQ(Lib().pafGetPropertiesId(0, "UseSockets", nullptr, 10), 6406);
    // Library settings need no id; other names on a bad id fail for setting.
    EXPECT_EQ(Lib().pafSetPropertiesId(77, "Delimiter", "|"), 6405);
}

TEST_F(PropertiesTest, UseSocketsIsReadAsTrueOrFalse) {
    EXPECT_EQ(Get(0, "UseSockets"), "False");
    // The value is matched without regard to letter case and reads back in its fixed spelling.
    EXPECT_EQ(Lib().pafSetPropertiesId(0, "UseSockets", "TRUE"), 0);
    EXPECT_EQ(Get(0, "UseSockets"), "True");
    EXPECT_EQ(Lib().pafSetPropertiesId(0, "UseSockets", "yes"), 0);
    EXPECT_EQ(Get(0, "UseSockets"), "False");
}

TEST_F(PropertiesTest, IdPropertiesGoToTheSearcher) {
    int a = 0, b = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&a, 0, "NZ.default"), 0);
    std::string a2 = scratch.Dir() + "/arfs/a";
    ASSERT_EQ(Lib().pafOpenArfId(&b, 0, a2.c_str()), 0);
    EXPECT_EQ(Get(a, "OpenARF"), "NZ.default");
    EXPECT_EQ(Get(a, "CountryCode"), "NZ");
    EXPECT_EQ(Get(b, "CountryCode"), "AU");
    EXPECT_EQ(Get(0, "ClientCount"), "2");
    EXPECT_EQ(Get(0, "ClientCount2"), "2");
    // OpenArfs ends in ";" while OpenArfPaths on the next line does not. The first gives the names
    // as they were passed to open, the second the directories.
    EXPECT_EQ(Get(0, "OpenArfs"), "NZ.default;" + a2 + ";");
    EXPECT_EQ(Get(0, "OpenArfPaths"), nz + ";" + a2);
    EXPECT_EQ(Get(a, "Properties"),
              "OpenARF;ClientCount;PafMachine;CountryCode;ArfLibVersion;ArfLibVersionAu;ArfLibVersionNz;"
              "ArfLibVersionUs;ArfLibVersionUk;ARFs;DefaultArf;Delimiter;LatLongSearchRange;GeographicalCodes");
    // Number 12 is past the eleven library names, so the searcher is asked for its own
    // PropertyName1.
    EXPECT_EQ(Get(a, "PropertyName12"), "Delimiter");
    EXPECT_EQ(Get(a, "LatLongSearchRange"), "50");
    ASSERT_EQ(Lib().pafSetPropertiesId(a, "LatLongSearchRange", "75"), 0);
    EXPECT_EQ(Get(a, "LatLongSearchRange"), "75");
    // The two ids have separate searchers, so the value set on a must not show on b.
    EXPECT_EQ(Get(b, "LatLongSearchRange"), "50");
    EXPECT_EQ(Get(a, "ArfVersion:NZ"), "");  // the searcher's own answer for that directory
    EXPECT_EQ(Get(a, "ArfVersion:nothing"), "");
    // An unresolved name is answered with an empty value before the searcher is asked.
    EXPECT_EQ(Get(a, "ArfStatus:nothing"), "");  // a name the registry cannot resolve
    // A searcher's failure is stored with its text.
    EXPECT_EQ(Lib().pafSetPropertiesId(a, "Delimiter", "#fail"), 7002);
    EXPECT_EQ(ErrorText(7002), "cannot set Delimiter");
    // PafLibVersion comes from the searcher here, so a short buffer gives the searcher's own code
    // 601 and not the library's 6406.
    EXPECT_EQ(Get(a, "PafLibVersion", 3), "<601>");
    // A busy or bad id answers as an id without searcher.
    EXPECT_EQ(Get(99, "PafLibVersion"), "5.10.1.1");
    EXPECT_EQ(Lib().pafClosePafId(a), 0);
    EXPECT_EQ(Lib().pafClosePafId(b), 0);
}

// OpenARF switches an id to another reference file; a name that cannot be
// opened leaves the id where it was.
TEST_F(PropertiesTest, OpenArfSwitchesTheReferenceFile) {
    int id = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, "NZ.default"), 0);
    ASSERT_EQ(Lib().pafSetPropertiesId(id, "LatLongSearchRange", "75"), 0);
    EXPECT_EQ(Lib().pafSetPropertiesId(id, "OpenARF", "NZ.default"), 0);  // the same name: nothing reopened
    // A reopened file would have a new searcher with the default of 50, so 75 proves that the old
    // one was kept.
    EXPECT_EQ(Get(id, "LatLongSearchRange"), "75");
    // The open fails before the old searcher is released, so the id keeps both its name and its
    // plug-in.
    EXPECT_EQ(Lib().pafSetPropertiesId(id, "OpenARF", "NZ.nothing"), 6499);
    EXPECT_EQ(Get(id, "OpenARF"), "NZ.default");
    EXPECT_EQ(Describe(id).substr(0, 12), "libfenwa.so|");
    std::string a2 = scratch.Dir() + "/arfs/a";
    ASSERT_EQ(Lib().pafSetPropertiesId(id, "OpenARF", a2.c_str()), 0);
    EXPECT_EQ(Get(id, "OpenARF"), a2);
    EXPECT_EQ(Describe(id), "libnorrow.so|" + scratch.Dir() + "/arfs/a|1|AU|count=1");
    EXPECT_EQ(Get(id, "LatLongSearchRange"), "50");  // a new searcher
    // The former database must be closed by the switch itself, while the id is still open.
    EXPECT_EQ(PluginCount("libfenwa.so", "liveDbs"), 0);
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

}  // namespace
