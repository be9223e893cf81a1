// Reference-file names, the choice of plug-in and the plug-in loader, through
// the exports of libwendle over the test plug-ins.

#include <cstring>
#include <filesystem>
#include <string>

#include "addressfile/WendleTestSupport.h"

using namespace wendletest;

namespace {

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nz = MakeArf(scratch, "nz", "New Zealand PAF");
        uk = MakeArf(scratch, "uk", "UK Royal Mail");
        plain = MakeArf(scratch, "plain", "Australia PAF");
        MakeArf(scratch, "arfs/2023", "New Zealand PAF");
        MakeArf(scratch, "rel", "US Postal");
        WriteConfig(scratch, "ARF/NZ/default=" + nz + "\n" +
                                 "ARF/NZ/=" + nz + "\n" +
                                 "ARF/UK/main=" + uk + "\n" +
                                 "ARF/XYZW.test=" + plain + "\n" +
                                 "ARF/NZ=" + scratch.Dir() + "/arfs/*\n" +
                                 "ARF/AU/mapped=" + plain + ";OpenArf=Map\n" +
                                 "ArfBaseDir=" + scratch.Dir() + "\n");
        LoadLib();
    }

    // The description of a new id on the name, or its code.
    std::string Open(const std::string& name, int openType = 0) {
        int id = 0;
        int rc = Lib().pafOpenArfId(&id, openType, name.c_str());
        if (rc) return "<" + std::to_string(rc) + ">";
        std::string text = Describe(id);
        EXPECT_EQ(Lib().pafClosePafId(id), 0);
        return text;
    }

    TestScratch scratch;
    std::string nz, uk, plain;
};

TEST_F(RegistryTest, NamesResolveToDirectoriesAndPlugins) {
    std::string arfs = scratch.Dir() + "/arfs/2023";
    const std::pair<std::string, std::string> cases[] = {
        {"nzl.default", "libfenwa.so|" + nz + "|1|NZ|count=1"},
        {"NZ.default", "libfenwa.so|" + nz + "|1|NZ|count=1"},
        {"NZ", "libfenwa.so|" + nz + "|1|NZ|count=1"},
        {"NZ.", "libfenwa.so|" + nz + "|1|NZ|count=1"},
        {"GB.main", "libhestrel.so|" + uk + "|1|UK|count=1"},
        {"GBR.main", "libhestrel.so|" + uk + "|1|UK|count=1"},
        {"UK.main", "libhestrel.so|" + uk + "|1|UK|count=1"},
        {"XY.test", "<6497>"},
        {"XYZW.test", "libnorrow.so|" + plain + "|1|AU|count=1"},
        {"NZ.2023", "libfenwa.so|" + arfs + "|1|NZ|count=1"},
        {"NZ.2024", "<7001>"},     // resolved through the wildcard; the plug-in finds no files
        {"NZ..hidden", "<6499>"},  // names beginning "." are not taken from the wildcard
        {"/a.b/arf", "<6497>"},
        {"unconfigured", "<6499>"},
        {"rel/", "libdovick.so|" + scratch.Dir() + "/rel/|1|US|count=1"},
        {plain, "libnorrow.so|" + plain + "|1|AU|count=1"},
        // A country prefix picks the plug-in whatever the version file says.
        {"NZ." + plain, "libfenwa.so|" + plain + "|1|AU|count=1"},
        {"AU.mapped", "libnorrow.so|" + plain + "|3|AU|count=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Open(c.first), c.second) << c.first;
    // A caller's open type wins over the configured option.
    EXPECT_EQ(Open("AU.mapped", 2), "libnorrow.so|" + plain + "|2|AU|count=1");
}

TEST_F(RegistryTest, VersionFileChoosesThePluginOfAPlainDirectory) {
    const std::pair<const char*, const char*> cases[] = {
        {"New Zealand PAF", "libfenwa.so"}, {"NZ Post", "libfenwa.so"},  {"NEWZEALAND", "libfenwa.so"},
        {"US Postal", "libdovick.so"},      {"USA 2020", "libdovick.so"}, {"US", "libnorrow.so"},
        {"GB Royal Mail", "libhestrel.so"}, {"Australia", "libnorrow.so"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string dir = MakeArf(scratch, "v" + std::to_string(n++), c.first);
        std::string text = Open(dir);
        EXPECT_EQ(text.substr(0, text.find('|')), c.second) << c.first;
    }
    // No DatabaseName line: Australian.
    scratch.Write("none/PAF.ver", "Version=1\n");
    EXPECT_EQ(Open(scratch.Path("none")).substr(0, 13), "libnorrow.so|");
}

// A folder that the configuration names relative to the working directory
// is known by its absolute path: the set opened by that name is the one its
// address grammars open again by the folder's name, from wherever they run.
TEST_F(RegistryTest, RelativeFoldersAreTakenAsAbsolute) {
    WriteConfig(scratch, "ARF/AU/here=plain\nPafDir=nz\n");
    LoadLib();
    const std::string back = std::filesystem::current_path().string();
    std::filesystem::current_path(scratch.Dir());
    const std::string here = std::filesystem::current_path().string();  // as the system names it
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(Lib().pafOpenArfId(&a, 0, "AU.here"), 0);
    EXPECT_EQ(Lib().pafOpenArfId(&b, 0, (here + "/plain").c_str()), 0);
    EXPECT_EQ(Lib().pafOpenArfId(&c, 0, ""), 0);
    std::filesystem::current_path(back);
    EXPECT_EQ(Describe(b), "libnorrow.so|" + here + "/plain|1|AU|count=2");
    EXPECT_EQ(Describe(c), "libfenwa.so|" + here + "/nz|1|NZ|count=1");
    for (int id : {a, b, c}) EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

// Two ids on one directory share one database; the second open shares it in
// its first open type; the last close closes it.
TEST_F(RegistryTest, IdsOnOneDirectoryShareOneDatabase) {
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&a, 3, "NZ.default"), 0);
    ASSERT_EQ(Lib().pafOpenArfId(&b, 1, nz.c_str()), 0);
    EXPECT_EQ(Describe(b), "libfenwa.so|" + nz + "|3|NZ|count=2");
    EXPECT_EQ(PluginCount("libfenwa.so", "opens"), 1);
    // The same directory written with a trailing "/" is another database.
    ASSERT_EQ(Lib().pafOpenArfId(&c, 0, (nz + "/").c_str()), 0);
    EXPECT_EQ(PluginCount("libfenwa.so", "opens"), 2);
    EXPECT_EQ(Lib().pafClosePafId(a), 0);
    EXPECT_EQ(Describe(b), "libfenwa.so|" + nz + "|3|NZ|count=1");
    EXPECT_EQ(PluginCount("libfenwa.so", "closes"), 0);
    EXPECT_EQ(Lib().pafClosePafId(b), 0);
    EXPECT_EQ(Lib().pafClosePafId(c), 0);
    EXPECT_EQ(PluginCount("libfenwa.so", "closes"), 2);
    EXPECT_EQ(PluginCount("libfenwa.so", "liveDbs"), 0);
    EXPECT_EQ(PluginCount("libfenwa.so", "liveSearchers"), 0);
}

TEST_F(RegistryTest, MissingVersionFileAndPluginFailuresAreDescribed) {
    int id = 0;
    std::string dir = scratch.Path("empty");
    scratch.Write("empty/readme", "");
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, dir.c_str()), 6495);
    EXPECT_EQ(ErrorText(6495), "ERR_QZARF_OPEN_FILE. " + dir + "/PAF.ver");
    EXPECT_EQ(ErrorText(6495), "ERR_QZARF_OPEN_FILE");  // read once
    // A buffer too small for both gives the table's text alone.
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, dir.c_str()), 6495);
    EXPECT_EQ(ErrorText(6495, 30), "ERR_QZARF_OPEN_FILE");
    // A folder written relative to the working directory is no name of the
    // configuration: the description says which name and why.
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, "AU.build/paf_arf"), 1321);
    EXPECT_EQ(
        ErrorText(1321),
        "Name holds \"/\" or \"=\". reference file \"AU.build/paf_arf\": a folder is given as an absolute "
        "path (or one ending in \"/\" below ArfBaseDir)");
    // The plug-in's own reason for a failed open is the whole description.
    std::string bad = MakeArf(scratch, "bad", "Australia", "Open=7001\tno data here\n");
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, bad.c_str()), 7001);
    EXPECT_EQ(ErrorText(7001), "no data here");
    EXPECT_EQ(ErrorText(7001), "");
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 0);
}

TEST(RegistryNoConfigTest, NoConfigurationGives6498) {
    TestScratch scratch;
    unsetenv("CORVANE_CONFIG_FILE");
    setenv("HOME", scratch.Dir().c_str(), 1);
    LoadLib();
    int id = 0;
    EXPECT_EQ(Lib().pafOpenArfId(&id, 0, "NZ.default"), 6498);
    EXPECT_EQ(Lib().pafOpenArfId(&id, 0, ""), 6498);
    // A directory needs no configuration.
    std::string dir = MakeArf(scratch, "nz", "NZ");
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, dir.c_str()), 0);
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

TEST_F(RegistryTest, PluginWithoutGetSearcherIsRefusedAndTriedAgain) {
    std::string dir = MakeArf(scratch, "dll", "Australia");
    std::string name = "DLL:TestNoSearcher;" + dir;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int id = 0;
        ASSERT_EQ(Lib().pafOpenArfId(&id, 0, name.c_str()), 991);
        EXPECT_EQ(ErrorText(991), "GetSearcher function doesn't exist in libtestnosearcher.so");
        EXPECT_FALSE(PluginLoaded("libtestnosearcher.so"));
    }
    // Without GetOtherProperties a plug-in still serves reference files.
    int id = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, ("dll:testNoProps;" + dir).c_str()), 0);
    char address[64] = "1 Main St";
    EXPECT_EQ(Lib().pafGetDpidId(id, address, sizeof address), 0);
    EXPECT_STREQ(address, "AMAS:1 Main St");
    EXPECT_EQ(Describe(id).substr(0, 18), "libtestnoprops.so|");
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

TEST_F(RegistryTest, DllNamesMayOnlyNameALibraryByItsBaseName) {
    std::string dir = MakeArf(scratch, "dll", "Australia");
    for (const std::string& base : {std::string("../wendleplugins/libtestplugin"), std::string("test plugin"),
                                    std::string(""), std::string(58, 'a')}) {
        int id = 0;
        EXPECT_EQ(Lib().pafOpenArfId(&id, 0, ("DLL:" + base + ";" + dir).c_str()), 990) << base;
    }
    EXPECT_FALSE(PluginLoaded("libtestplugin.so"));
    int id = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, ("DLL:TestPlugin;" + dir).c_str()), 0);
    EXPECT_EQ(Describe(id), "libtestplugin.so|" + dir + "|1|AU|count=1");
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

// Unloading keeps a plug-in that has live objects and unloads idle ones; the
// next open loads a plug-in afresh.
TEST_F(RegistryTest, UnloadPluginsKeepsPluginsWithLiveObjects) {
    auto unload = Export<int()>("pafUnloadPlugins");
    ASSERT_NE(unload, nullptr);
    int a = 0, b = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&a, 0, "NZ.default"), 0);
    ASSERT_EQ(Lib().pafOpenArfId(&b, 0, "UK.main"), 0);
    ASSERT_EQ(Lib().pafClosePafId(b), 0);
    EXPECT_EQ(unload(), 0);
    EXPECT_TRUE(PluginLoaded("libfenwa.so"));
    EXPECT_FALSE(PluginLoaded("libhestrel.so"));
    EXPECT_EQ(Lib().pafClosePafId(a), 0);
    EXPECT_EQ(unload(), 0);
    EXPECT_FALSE(PluginLoaded("libfenwa.so"));
    ASSERT_EQ(Lib().pafOpenArfId(&a, 0, "NZ.default"), 0);
    EXPECT_EQ(PluginCount("libfenwa.so", "opens"), 1);  // a fresh copy of the plug-in
    EXPECT_EQ(Lib().pafClosePafId(a), 0);
}

}  // namespace
