#include "builder/frame/VersionFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <zlib.h>

#include "builder/frame/BuilderTestSupport.h"
#include "datafiles/VBase.h"

namespace {

void MakeDatabase(const char* name, int records) {
    VBase db;
    ASSERT_EQ(0, db.Open(name, VBase::create));
    for (int i = 0; i < records; ++i) ASSERT_EQ(0, db.AddRec("rec", 3));
    db.Close();
}

// An ARF of 3 localities, 4 groups, 2 synonyms and 5 points.
void MakeSmallArf(TestScratch& scratch) {
    MakeDatabase("Locality", 3);
    MakeDatabase("Group", 4);
    MakeDatabase("Synonym", 2);
    scratch.Write("Point.cdb", std::string("\x05\0\0\0", 4) + std::string(35, 'p'));
    scratch.Write("Code.cpr", std::string(12, '\0'));
    scratch.Write("Altern.db", "");
}

std::string Crc32Line(const char* name) {
    std::string bytes = TestScratch::ReadAll(name);
    unsigned long crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char line[64];
    snprintf(line, sizeof line, "CRC-%s=%lx\n", name, crc);
    return line;
}

TEST(VersionFileTest, PafBuildWritesHeadingCountsSizesAndCrcs) {
    BuilderScratch scratch;
    MakeSmallArf(scratch);
    VersionFileSettings settings;
    settings.PafBuild = true;
    settings.Cycle = 2009;
    settings.Release = 3;
    settings.ArfId = 1;
    settings.ArfFormat = 2;
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, settings.Write());
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("CRC-Altern.db - Skipping Zero Length File\n"));

    std::string text = TestScratch::ReadAll("PAF.ver");
    EXPECT_EQ(0u, text.find("PAF Version 2009.3\n\nPafCycle=2009\nPafRelease=3\nLocalities=3\nSynonyms=2\nGroups=4\n"
                            "Points=5\nArfId=1\nArfFormat=2\n\n# File sizes:\n"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("DatabaseName"));
    EXPECT_NE(std::string::npos, text.find("Point.cdb=39\n"));
    EXPECT_EQ(std::string::npos, text.find("Altern.db="));  // size 0 is left out
    EXPECT_NE(std::string::npos, text.find("\n\n# CRC-32:\n"));
    for (const char* name : {"Code.cpr", "Group.db", "Group.p", "Locality.db", "Point.cdb", "Synonym.p"})
        EXPECT_NE(std::string::npos, text.find(Crc32Line(name))) << name;
    EXPECT_EQ(std::string::npos, text.find("CRC-Altern.db"));
    EXPECT_NE(std::string::npos,
              TestScratch::ReadAll("tmp/FormatArf.log").find("Version file 'PAF.ver' created: PAF Version 2009.3\n"));

    VersionFileInfo info;
    EXPECT_EQ("", ReadArfVersionFile(info, "."));
    EXPECT_EQ(2009, info.PafCycle);
    EXPECT_EQ(5, info.Points);
    EXPECT_EQ(2, info.ArfFormat);
    EXPECT_EQ(Crc32Line("Group.db"), "CRC-Group.db=" + info.CrcGroupDb + "\n");
}

TEST(VersionFileTest, WritingFailures) {
    BuilderScratch scratch;
    VersionFileSettings generic;
    generic.ArfId = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, generic.Write());  // no database name
    generic.DatabaseName = "AU Test";
    EXPECT_NE(0, generic.Write());  // no databases to count
    MakeSmallArf(scratch);
    generic.VersionFilePath = "/dev/full";
    EXPECT_EQ(517, generic.Write());
    generic.VersionFilePath.clear();
    EXPECT_EQ(0, generic.Write());
    testing::internal::GetCapturedStderr();
    std::string text = TestScratch::ReadAll("PAF.ver");
    EXPECT_EQ(0u, text.find("AU Test Version File\n\nLocalities=3\n"));
    EXPECT_EQ(std::string::npos, text.find("ArfId="));
    EXPECT_EQ(std::string::npos, text.find("ArfFormat="));
    EXPECT_NE(std::string::npos, text.find("DatabaseName=AU Test\n"));
    std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(std::string::npos, log.find("ERROR: Cannot create a non-PAF version file without an ARF File Type\n"));
    EXPECT_NE(std::string::npos, log.find("ERROR: file write failed\n"));
}

TEST(VersionFileTest, ArfFormatDecisions) {
    BuilderScratch scratch;
    struct {
        const char* previous;
        int option;
        bool nz;
        int expected;
    } cases[] = {{"ArfFormat=6\n", 2, false, 0}, {"ArfFormat=6\n", 2, true, 4}, {"ArfFormat=4\n", 1, true, 6},
                 {"ArfFormat=4\n", 1, false, 2}, {"arfformat=3\n", 0, false, 3}, {"", 0, false, 0},
                 {"ArfFormat=9\n", 0, false, 9}};
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous);
        scratch.Write("PAF.ver", std::string("PAF Version 1.1\n\n") + c.previous);
        VersionFileSettings settings;
        settings.SetArfFormat(c.option, c.nz);
        EXPECT_EQ(c.expected, settings.ArfFormat);
    }
    remove("PAF.ver");
    MakeDatabase("Locality", 32767);
    VersionFileSettings settings;
    settings.SetArfFormat(0, false);
    EXPECT_EQ(0, settings.ArfFormat);
    MakeDatabase("Synonym", 32768);
    settings.SetArfFormat(0, false);
    EXPECT_EQ(2, settings.ArfFormat);
    testing::internal::GetCapturedStderr();
    std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(std::string::npos, log.find("WARNING. Previous version file had MoreLocalities option"));
    EXPECT_NE(std::string::npos, log.find("Assuming MoreLocalities option, in creating version file"));
    EXPECT_NE(std::string::npos, log.find("Using MoreLocalities option from previous version file"));
}

TEST(VersionFileTest, ReaderTakesTheLastOfARepeatedKey) {
    BuilderScratch scratch;
    scratch.Write("arf/PAF.ver", "Heading\n\nPoints=12\npoints=15\nARFFORMAT=3\nDatabaseName=Nz Post\nnoise\n");
    VersionFileInfo info;
    EXPECT_EQ("", ReadArfVersionFile(info, "arf"));
    EXPECT_EQ(15, info.Points);
    EXPECT_EQ(3, info.ArfFormat);
    EXPECT_TRUE(info.NewZealand);
    EXPECT_EQ("Nz Post", info.DatabaseName);
    testing::internal::CaptureStderr();
    EXPECT_EQ("Error in opening ARF version file", ReadArfVersionFile(info, "none"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, info.Points);
    EXPECT_EQ("ARF version file name too long", ReadArfVersionFile(info, std::string(PATH_MAX, 'd').c_str()));

    VersionFileSettings settings;
    settings.SetFromInfo(VersionFileInfo{2010, 1, 0, 0, 0, 0, 7, 2, "", "", false});
    EXPECT_FALSE(settings.PafBuild);
    EXPECT_FALSE(settings.IncludeFileSizes);
    EXPECT_EQ(7, settings.ArfId);
}

}  // namespace
