#include "plugins/us/shared/PafVersionFile.h"

#include "plugins/us/shared/ArfErrors.h"

#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Points the process at a configuration of these lines while it lives.
class Config {
  public:
    Config(const TestScratch& scratch, const std::string& lines) {
        const char* old = std::getenv("CORVANE_CONFIG_FILE");
        bHad = old != nullptr;
        if (old) sOld = old;
        setenv("CORVANE_CONFIG_FILE", scratch.Write("test.cfg", lines).c_str(), 1);
    }
    ~Config() {
        if (bHad)
            setenv("CORVANE_CONFIG_FILE", sOld.c_str(), 1);
        else
            unsetenv("CORVANE_CONFIG_FILE");
    }

  private:
    bool bHad = false;
    std::string sOld;
};

}  // namespace

TEST(PafVersionFile, CheckValueIsKeyedHmacOfTheValues) {
    TestScratch scratch;
    Config config(scratch, "");
    // The low 24 bits of HMAC-SHA-1 under the default key, and under a key
    // longer than a block (hashed first).
    EXPECT_EQ(1685408u, ArfCheckSum("US", 17, 1, 3, 5, 2, 9, "US Test"));
    Config longKey(scratch, "ARF/UK/CheckSumKey=" + std::string(100, 'k') + "\n");
    EXPECT_EQ(9501524u, ArfCheckSum("UK", 0, 0, 0, 0, 0, 0, ""));
    EXPECT_EQ(1685408u, ArfCheckSum("US", 17, 1, 3, 5, 2, 9, "US Test"));
}

TEST(PafVersionFile, ReadsItsLinesAsTheBuilderWritesThem) {
    TestScratch scratch;
    Config config(scratch, "");
    PafVersionFile expected;
    expected.ArfId = 17;
    expected.ArfFormat = 1;
    expected.Localities = 3;
    expected.Groups = 5;
    expected.Synonyms = 2;
    expected.Points = 9;
    expected.DatabaseName = "US Test = One ";
    const std::string checkSum = std::to_string(expected.CheckValue());
    // Keys in any case, a line without "=", a repeated key, digits before
    // letters and an empty value, and a line longer than the reader's buffer.
    scratch.Write("set/PAF.ver", "localities=3\nGROUPS=9\nGroups=5\nSynonyms=2\nPoints=9abc\nArfFormat=\n"
                                 "ArfFormat=1\nArfId= +17\nDatabaseName=US Test = One \nPoints\nCheckSum=" +
                                     checkSum + "\nComment=" + std::string(300, 'x') + "\n");
    PafVersionFile version;
    version.ReadVersionFile(scratch.Path("set"));
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(3, version.Localities);
    EXPECT_EQ(5, version.Groups);
    EXPECT_EQ(2, version.Synonyms);
    EXPECT_EQ(9, version.Points);
    EXPECT_EQ(17, version.ArfId);
    EXPECT_EQ("US Test = One ", version.DatabaseName);
    EXPECT_EQ("US Test = One ", version.VersionInfoText());
    EXPECT_STREQ("Valid", version.VersionStatusWord());

    // Written back, with a trailing delimiter on the directory, it reads the same.
    scratch.Write("copy/other", "");
    ASSERT_EQ(0, version.WriteVersionFile(scratch.Path("copy/")));
    PafVersionFile copy;
    copy.ReadVersionFile(scratch.Path("copy/"));
    EXPECT_EQ(0, copy.status);
    EXPECT_EQ(version.CheckValue(), copy.CheckValue());
}

TEST(PafVersionFile, StatusAndItsTexts) {
    TestScratch scratch;
    Config config(scratch, "");
    PafVersionFile version;
    version.ReadVersionFile(scratch.Path("none"));
    EXPECT_EQ(ERR_ARF_VERSION_OPEN, version.status);
    EXPECT_EQ("No ARF Version", version.VersionInfoText());
    EXPECT_STREQ("Not Found", version.VersionStatusWord());

    // A file of no usable line: all zeros and a check value that differs.
    scratch.Write("empty/PAF.ver", "nothing here\n");
    version.ReadVersionFile(scratch.Path("empty"));
    EXPECT_EQ(ERR_ARF_VERSION_INVALID, version.status);
    EXPECT_EQ(0, version.Points);
    EXPECT_EQ("Invalid ARF Version File", version.VersionInfoText());
    EXPECT_STREQ("Invalid", version.VersionStatusWord());

    // The same values with another key, or a check value one off, are not genuine.
    PafVersionFile written;
    written.Points = 4;
    scratch.Write("keyed/other", "");
    ASSERT_EQ(0, written.WriteVersionFile(scratch.Path("keyed")));
    version.ReadVersionFile(scratch.Path("keyed"));
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("PAF", version.VersionInfoText());
    {
        Config other(scratch, "ARF/US/CheckSumKey=another key\nARF/UK/CheckSumKey=corvane-arf-1\n");
        version.ReadVersionFile(scratch.Path("keyed"));
        EXPECT_EQ(ERR_ARF_VERSION_INVALID, version.status);
        PafVersionFile uk("UK");
        uk.ReadVersionFile(scratch.Path("keyed"));
        EXPECT_EQ(0, uk.status);
    }
    scratch.Write("off/PAF.ver", "Points=4\nCheckSum=" + std::to_string(written.CheckValue() ^ 1) + "\n");
    version.ReadVersionFile(scratch.Path("off"));
    EXPECT_EQ(ERR_ARF_VERSION_INVALID, version.status);

    version.status = ERR_ARF_VERSION_COUNTS;
    EXPECT_STREQ("Invalid", version.VersionStatusWord());
    EXPECT_EQ("Invalid ARF Version File", version.VersionInfoText());
    version.status = ERR_ARF_NOT_OPEN;
    EXPECT_STREQ("ARF Not Open", version.VersionStatusWord());
}
