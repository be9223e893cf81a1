// Full validation through the address grammars: test grammars on the
// grammar path stand in for the grammars of the reference files. Each
// writes the 42-field record with a mark of its own in ErrorFlag, the
// record's head (directory and options) in PreAddress and the address as the
// street name.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/plugin/testlib/TestGrammars.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct Validation {
    TestScratch scratch;
    std::string dir;
    PafDb db;

    explicit Validation(const arfset::Set& set, bool withGnafGrammar = false) {
        const std::string grammars = scratch.Path("grammars");
        std::filesystem::create_directories(grammars);
        scratch.Write("grammars/_ArfGeocode.grm", AddressGrammar("GEOCODE"));
        scratch.Write("grammars/_ArfAddress.grm", AddressGrammar("ARF"));
        if (withGnafGrammar)
            scratch.Write("grammars/_GnafAddress.grm", AddressGrammar("GNAF"));
        // The formatting grammar: the locality (field 3) and the street (field 4) of its record.
        scratch.Write("grammars/_TavroFormat.grm",
                      "\\OUTPUT_FIELDS DELIMITED \"|\"\n100 LINE\n\\VARIABLES\ns\nt\n\\NUMERIC_VARIABLES\nn\n"
                      "\\POST_PARSE {\n"
                      "  n = INSTR(INPUT, \"\\t\")\n  s = MID(INPUT, n + 1, 1000)\n"
                      "  n = INSTR(s, \"\\t\")\n  s = MID(s, n + 1, 1000)\n"
                      "  n = INSTR(s, \"\\t\")\n  t = LEFT(s, n - 1)\n  s = MID(s, n + 1, 1000)\n"
                      "  n = INSTR(s, \"\\t\")\n  LINE = \"FORMATTED \" + LEFT(s, n - 1) + \" IN \" + t\n}\n");
        const std::string config = scratch.Write(
            "corvane.cfg", "StanRt/GrammarPath=" + grammars + "\nStanRt/LogFile=" + scratch.Path("marrel.log") + "\n");
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        dir = scratch.Path("arf");
        arfset::Write(set, dir);
        EXPECT_EQ(0, db.Open(dir.c_str(), 1, nullptr, 0));
    }
};

std::vector<std::string> Fields(const char* record) {
    return SplitNoTrim(std::string(record), '\t');
}

}  // namespace

TEST(ValidateFullAddress, InputRecordAndRebuiltAddressLines) {
    Validation v(samplesets::Australian());
    FindPaf2 searcher(v.db);
    char error[256] = "";
    char out[4096];
    ASSERT_EQ(0, searcher.PutProperties("GeographicalCodes", "Census.SA1", error, sizeof(error))) << error;
    ASSERT_EQ(0, searcher.ValidateFullAddress("SMITH", out, sizeof(out), 0, error)) << error;
    ASSERT_EQ(0, searcher.ValidateFullAddress("SMITH", out, sizeof(out), 2, error)) << error;
    std::vector<std::string> f = Fields(out);
    ASSERT_EQ(42u, f.size()) << out;
    EXPECT_EQ("GEOCODE", f[33]);
    EXPECT_EQ(v.dir + ";Lenient;GIF=Census.SA1;;", f[35]);
    EXPECT_EQ("SMITH", f[3]);
    // Fields 40 and 41 are the plug-in's own lines, field 42 passes through.
    EXPECT_EQ("Unit 3  12 Smith Street", f[39]);
    EXPECT_EQ("", f[40]);
    EXPECT_EQ("G", f[41]);

    // With the street types kept abbreviated the lines keep them too.
    ASSERT_EQ(0, searcher.PutProperties("AbbreviateStreet", "True", error, sizeof(error)));
    ASSERT_EQ(0, searcher.ValidateFullAddress("SMITH", out, sizeof(out), 0, error)) << error;
    f = Fields(out);
    EXPECT_EQ("Unit 3  12 Smith St", f[39]);
    EXPECT_EQ(v.dir + ";GIF=Census.SA1;;", f[35]);

    // A rebuilt record that does not fit leaves the grammar's output.
    const size_t rebuiltSize = std::strlen(out);
    ASSERT_EQ(0, searcher.ValidateFullAddress("SMITH", out, static_cast<int>(rebuiltSize), 0, error));
    EXPECT_EQ("G1", Fields(out)[39]);
    EXPECT_EQ("G2", Fields(out)[40]);

    // Only points of interest: no grammar; with no points-of-interest file
    // and no location nothing is found.
    ASSERT_EQ(0, searcher.PutProperties("AddressFilter", "PointsOfInterest", error, sizeof(error)));
    ASSERT_EQ(0, searcher.ValidateFullAddress("SMITH", out, sizeof(out), 0, error));
    EXPECT_EQ("A", Fields(out)[33]);
    EXPECT_EQ("insufficient locality info", Fields(out)[38]);
}

// Lenient validation searches a line that the grammar left without a point
// once more as free text; a line of more words than an address has is not
// searched, so that its cost stays bounded however long it is.
TEST(ValidateFullAddress, SecondReadingOnlyForLinesOfAnAddressLength) {
    Validation v(samplesets::Australian());
    FindPaf2 searcher(v.db);
    char error[256] = "";
    char out[4096];
    ASSERT_EQ(0, searcher.ValidateFullAddress("12 SMITH ST", out, sizeof(out), 2, error)) << error;
    EXPECT_EQ(1u, searcher.SecondReadingSearches());
    ASSERT_EQ(0, searcher.ValidateFullAddress("12 SMITH ST", out, sizeof(out), 0, error)) << error;
    EXPECT_EQ(1u, searcher.SecondReadingSearches());
    std::string sixteen = "12 SMITH ST";
    for (int i = 0; i < 13; ++i)
        sixteen += " HILL";
    ASSERT_EQ(0, searcher.ValidateFullAddress(sixteen.c_str(), out, sizeof(out), 2, error)) << error;
    EXPECT_EQ(2u, searcher.SecondReadingSearches());
    std::string text = "12 SMITH ST";
    while (text.size() < 4000)
        text += " PARK 1701 HILL NSW";
    ASSERT_EQ(0, searcher.ValidateFullAddress(text.c_str(), out, sizeof(out), 2, error)) << error;
    EXPECT_EQ(2u, searcher.SecondReadingSearches());
}

TEST(ValidateFullAddress, GnafFallsBackToTheAddressGrammar) {
    {
        Validation v(samplesets::Gnaf());
        FindPaf2 searcher(v.db);
        char out[4096], error[256] = "";
        ASSERT_EQ(0, searcher.ValidateFullAddress("LYGON", out, sizeof(out), 0, error)) << error;
        EXPECT_EQ("ARF", Fields(out)[33]);
    }
    Validation v(samplesets::Gnaf(), true);
    FindPaf2 searcher(v.db);
    char out[4096], error[256] = "";
    ASSERT_EQ(0, searcher.ValidateFullAddress("LYGON", out, sizeof(out), 0, error)) << error;
    EXPECT_EQ("GNAF", Fields(out)[33]);
}

// The address grammar stays compiled after its searcher is gone, so that the
// next searcher does not read it again, until the database closes.
TEST(ValidateFullAddress, AddressGrammarStaysLoadedWhileTheDatabaseIsOpen) {
    auto loaded = [] {
        char names[4096] = "";
        SharedStanLib().stanGet_Properties("LoadedGrammars", names, sizeof(names));
        return std::string(names);
    };
    Validation v(samplesets::Australian());
    for (int i = 0; i < 2; ++i) {
        FindPaf2 searcher(v.db);
        char out[4096], error[256] = "";
        ASSERT_EQ(0, searcher.ValidateFullAddress("SMITH", out, sizeof(out), 0, error)) << error;
    }
    EXPECT_NE(std::string::npos, loaded().find("_ArfGeocode.grm")) << loaded();
    v.db.Close();
    EXPECT_EQ(std::string::npos, loaded().find("_ArfGeocode.grm")) << loaded();
}

// Formatting by the formatting grammar, which also tells HaveTavroFormat.
TEST(ValidateFullAddress, FormattingGrammar) {
    Validation v(samplesets::Australian());
    FindPaf2 searcher(v.db);
    char out[256];
    ASSERT_EQ(0, searcher.GetProperties("HaveTavroFormat", out, sizeof(out)));
    EXPECT_STREQ("True", out);
    ASSERT_EQ(0, searcher.FormatAddress("NSW\t2000\tSUNNYVALE\tSMITH\tST", out, 0x8000 | LineOptions::StreetTypeFullWords,
                                        sizeof(out)));
    EXPECT_STREQ("FORMATTED Smith IN SUNNYVALE", out);
}

// A grammar that cannot be opened: 1507, and the description of the code
// names the file as the standardiser tried to open it: its whole path when
// the 255 characters of the text hold it, else its name after a shortened folder.
TEST(ValidateFullAddress, MissingGrammarIsNamed) {
    Validation v(samplesets::Australian());
    std::filesystem::remove(v.scratch.Path("grammars/_ArfGeocode.grm"));
    FindPaf2 searcher(v.db);
    char out[4096], error[256] = "";
    ASSERT_EQ(ERR_STANRTWRAPPER_OPEN_GRAMMAR, searcher.ValidateFullAddress("SMITH", out, sizeof(out), 0, error));
    const std::string opened = v.scratch.Path("grammars/_ArfGeocode.grm");
    auto names = [&opened](const std::string& text) {
        return text.find("/_ArfGeocode.grm") != std::string::npos &&
               (text.size() >= 255 || text.find(opened) != std::string::npos);
    };
    EXPECT_TRUE(names(error)) << error;
    char text[256] = "";
    ASSERT_EQ(0, searcher.GetErrorDescription(text, ERR_STANRTWRAPPER_OPEN_GRAMMAR, sizeof(text)));
    EXPECT_TRUE(names(text)) << text;

    // The custom format grammar of option 0x800.
    ASSERT_EQ(ERR_STANRTWRAPPER_OPEN_GRAMMAR, searcher.FormatAddress("NSW\t2000\tSUNNYVALE", out, 0x800, sizeof(out)));
    ASSERT_EQ(0, searcher.GetErrorDescription(text, ERR_STANRTWRAPPER_OPEN_GRAMMAR, sizeof(text)));
    EXPECT_NE(std::string::npos, std::string(text).find("/_FormatAddress.grm")) << text;
}

// A formatting grammar whose included table is missing: 1507, and the
// description of the code names the file.
TEST(ValidateFullAddress, FormattingGrammarWithoutItsTable) {
    Validation v(samplesets::Australian());
    v.scratch.Write("grammars/_TavroFormat.grm", "\\INCLUDE NoSuchTable.txt\n\\OUTPUT_FIELDS DELIMITED \"|\"\n100 LINE\n");
    FindPaf2 searcher(v.db);
    char out[256];
    ASSERT_EQ(ERR_STANRTWRAPPER_OPEN_GRAMMAR, searcher.FormatAddress("NSW\t2000\tSUNNYVALE", out, 0x8000, sizeof(out)));
    ASSERT_EQ(0, searcher.GetErrorDescription(out, ERR_STANRTWRAPPER_OPEN_GRAMMAR, sizeof(out)));
    EXPECT_NE(nullptr, std::strstr(out, "NoSuchTable.txt")) << out;
}
