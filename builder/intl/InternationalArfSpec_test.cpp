/*
 * Checks the spec reader from whole files down to single index sections and key texts. Whole specs
 * go through ReadSpec, which writes small files and captures stderr, while IndexCode feeds one
 * section to ArfIndexSpec::Read from memory. Most refusals are table rows pairing an input with
 * its code, and for whole specs with part of its message. The last test replaces console input to
 * follow the search for a raw file that is not where the spec says.
 */
#include "builder/intl/InternationalArfSpec.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/IniFile.h"

namespace {

// A valid raw section that the tests extend. It holds no other section, so text appended to it
// still belongs to [RawArfFile] until a new header appears. The mixed case and the blanks around
// Town exercise name matching and trimming.
const char* const kRaw =
    "[RawArfFile]\nPath=raw.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\n"
    "LocalityFields=country, Town ,PC\nLocalityKeyFields=Country,Town\nGroupFields=Street,Kind\n"
    "GroupKeyFields=Street\nPointFields=Number,Unit\nDatabaseName=XX\n";

// Keeps the return code together with the messages, so that a failed check can show what the
// reader printed.
struct Read {
    int code;
    std::string err;
    InternationalArfSpec spec;
};

// The header line of raw.txt fixes the numbers expected in the tests: Country is 0, Town 1, PC 2,
// Street 3, Kind 4, Number 5 and Unit 6. File names are relative, and each test that calls this
// creates a BuilderScratch first.
Read ReadSpec(const std::string& text) {
    WriteBytes("raw.txt", "Country|Town|PC|Street|Kind|Number|Unit\n");
    WriteBytes("syn.txt", "Country|Town|Name\n");
    WriteBytes("spec.ini", text);
    Read r;
    // Googletest allows one stderr capture at a time, so each one is closed by GetCapturedStderr
    // before another can start.
    testing::internal::CaptureStderr();
    r.code = r.spec.Read("spec.ini");
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// Reads one index section without touching the disk. The caller passes the entry, so its fields
// can be examined afterwards.
int IndexCode(const std::string& keys, ArfIndexSpec& entry, std::string* err = nullptr) {
    IniFile ini;
    EXPECT_EQ(0, ini.ReadFromText("[Index1]\n" + keys));
    testing::internal::CaptureStderr();
    int code = entry.Read(ini.FindSection("Index1"));
    std::string text = testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return code;
}

}  // namespace

TEST(InternationalArfSpec, ReadsFieldListsIntoNumbersAndDataFields) {
    BuilderScratch dir;
    // The added lines land in [RawArfFile]. FieldTypes has six commas and so seven pieces, one for
    // each field, with int at position 5.
    Read r = ReadSpec(std::string(kRaw) + "FieldTypes=,,,,,int,\nRemoveDuplicates=true\nArfId=12\n");
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ((std::vector<int>{0, 1, 2}), r.spec.LocalityFields);
    // PC is the one locality field that is not a key; in the same way Kind, number 4, is left over
    // from the group fields.
    EXPECT_EQ((std::vector<int>{2}), r.spec.LocalityDataFields);
    EXPECT_EQ((std::vector<int>{4}), r.spec.GroupDataFields);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 1, 0}), r.spec.FieldTypes);
    EXPECT_TRUE(r.spec.RemoveDuplicates);
    EXPECT_EQ(12, r.spec.ArfId);
    EXPECT_FALSE(r.spec.HasSynonyms());
}

TEST(InternationalArfSpec, RefusesBadEntriesWithTheirMessages) {
    BuilderScratch dir;
    // Starts with a line break and a header, so the rows that use it add entries to the synonym
    // section instead of the raw one.
    const std::string synonym = "\n[SynonymFile]\nPath=syn.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\n";
    // Each row breaks one rule on top of an otherwise valid spec. The message is searched for as a
    // part of stderr, so other output around it does no harm.
    struct Case {
        std::string extra;
        int code;
        const char* message;
    } cases[] = {
        {"LocalityFields=Country,Town,\n", 6204, "Blank field in\n LocalityFields=Country,Town,\n"},
        {"GroupFields=Street,Nope\n", 6205, "Field 'Nope' not found in list of fields\n"},
        {"FieldTypes=,int\n", 6204, "The number of FieldTypes (2) is not the same as the number of FieldNames (7)."},
        {"FieldTypes=,,,,,float,\n", 6204, "Unknown field type (float)in\n FieldTypes=,,,,,float,\n"},
        {"RemoveDuplicates=Yes\n", 6204, "Invalid Boolean Value:\nRemoveDuplicates=Yes\n"},
        {synonym + "SynonymFields=Name\n", 6203, "'LocalityFields=' entry missing from [SynonymFile] section"},
        {synonym + "LocalityFields=Town\nSynonymFields=Name\n", 6204, "Number of LocalityFields differs between"},
        {"\n[Index1]\nIndexType=HIN\nKey=Locality.Town\nOutputName=x.tin\n", 6204,
         "Expecting index file extension of .hin but found .tin\n"},
    };
    for (const Case& c : cases) {
        // Later keys of the same name replace earlier ones.
        std::string text = std::string(kRaw);
        size_t key = c.extra.find('=');
        // A row that opens a new section begins with a line break and has nothing to replace in
        // the raw section. The others name a key, whose line is cut from the base text so that
        // only the bad value remains.
        if (c.extra[0] != '\n') {
            std::string name = c.extra.substr(0, key);
            size_t at = text.find(name + "=");
            // The + 1 takes the line break along, so no blank line is left behind.
            if (at != std::string::npos) text.erase(at, text.find('\n', at) - at + 1);
        }
        Read r = ReadSpec(text + c.extra);
        EXPECT_EQ(c.code, r.code) << c.extra;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.extra << " gave " << r.err;
    }
    // A file without [RawArfFile] and a file that does not exist must give different codes, 6203
    // and 6202.
    Read missing = ReadSpec("[Other]\n");
    EXPECT_EQ(6203, missing.code);
    Read none;
    testing::internal::CaptureStderr();
    EXPECT_EQ(6202, none.spec.Read("none.ini"));
    EXPECT_EQ("File doesn't exist: none.ini\n", testing::internal::GetCapturedStderr());
}

TEST(InternationalArfSpec, ReadsIndexesUntilTheFirstGapAndReportsTheRest) {
    BuilderScratch dir;
    Read r = ReadSpec(std::string(kRaw) +
                      "\n[SynonymFile]\nPath=syn.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\n"
                      "LocalityFields=Country,Town\nSynonymFields=Name\n"
                      "\n[Index1]\nIndexType=\nKey=Locality.Town\nOutputName=out.d/Streets\n"
                      "\n[Index3]\nIndexType=TIN\nKey=Locality.Town\nOutputName=Town\n");
    ASSERT_EQ(0, r.code) << r.err;
    // Index2 is absent, so reading stops after one index, and Index3 must appear in the warning
    // although the return code is 0.
    ASSERT_EQ(1u, r.spec.Indexes.size());
    // An empty IndexType= counts as General.
    EXPECT_EQ(kGeneral, r.spec.Indexes[0].IndexType);
    // The dot in the folder name out.d must not be taken for an extension, so .hin is still added.
    EXPECT_EQ("out.d/Streets.hin", r.spec.Indexes[0].OutputName);
    EXPECT_NE(std::string::npos, r.err.find("Warning. The following entries were not used"));
    EXPECT_NE(std::string::npos, r.err.find("[Index3]"));
    EXPECT_TRUE(r.spec.HasSynonyms());
    EXPECT_EQ((std::vector<int>{0, 1}), r.spec.SynonymLocalityFields);
}

TEST(InternationalArfSpec, ChecksEachIndexEntry) {
    // Type and output matter only in rows with code 0; refused rows leave them blank. Several rows
    // differ from a valid one in a single point, such as the reversed pair Group.Y,Locality.X or
    // the lower-case point.B next to Point.A.
    struct Case {
        std::string keys;
        int code;
        int type;
        const char* output;
    } cases[] = {
        {"IndexType=HIN\nKey=Locality.Name\nOutputName=A.HIN\n", 0, kGeneral, "A.HIN"},
        {"IndexType=general\nKey=Locality.Name\nOutputName=A\n", 0, kGeneral, "A.hin"},
        {"IndexType=FCI\nKey=Group.Name\nOutputName=A\n", 0, kFirstChar, "A.fci"},
        {"IndexType=IDX\nKey=Locality.Code\nKey2=Synonym.Code\nOutputName=A\n", 0, kIntegerLookup, "A.idx"},
        {"IndexType=TolerantWords\nKeys=Group.A, Group.B\nSkipNumericWords=yes\nOutputName=W\n", 0, kTolerantWords,
         "W.tin"},
        {"IndexType=General\nKey=Locality.X,Group.Y\nOutputName=P\n", 0, kGeneral, "P.hin"},
        {"IndexType=General\nKey=Group.Y,Locality.X\nOutputName=P\n", 6204, 0, ""},
        {"IndexType=TIN\nKey=Locality.X,Group.Y\nOutputName=P\n", 6204, 0, ""},
        {"IndexType=TolerantWords\nKeys=Point.A,point.B\nOutputName=W\n", 6204, 0, ""},
        {"IndexType=TolerantWords\nKey=Point.A\nOutputName=W\n", 6204, 0, ""},
        {"IndexType=FirstChar\nKey=Locality.Name\nOutputName=F\n", 6204, 0, ""},
        {"IndexType=General\nKey=Locality.N\nKey2=Synonym.N\nOnlyIndexFirstOccurrence=True\nOutputName=F\n", 6204, 0, ""},
        {"IndexType=General\nKey=Locality\nOutputName=F\n", 6204, 0, ""},
        {"IndexType=Other\nKey=Locality.N\nOutputName=F\n", 6204, 0, ""},
        {"Key=Locality.N\nOutputName=F\n", 6203, 0, ""},
        {"IndexType=TIN\nOutputName=F\n", 6203, 0, ""},
        {"IndexType=TIN\nKey=Locality.N\nOutputName=\n", 6204, 0, ""},
    };
    for (const Case& c : cases) {
        ArfIndexSpec entry;
        EXPECT_EQ(c.code, IndexCode(c.keys, entry)) << c.keys;
        // A refused entry may be partly filled, so its fields are not compared.
        if (c.code) continue;
        EXPECT_EQ(c.type, entry.IndexType) << c.keys;
        EXPECT_EQ(c.output, entry.OutputName) << c.keys;
    }
    // Shows three lenient readings: the blank after Group's comma is trimmed, the empty skip word
    // is dropped, and the value yes leaves the flag at false without an error.
    ArfIndexSpec words;
    IndexCode("IndexType=TolerantWords\nKeys=Group.A, Group.B\nSkipWords=the, ,Old\nSkipNumericWords=yes\nOutputName=W\n",
              words);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), words.Keys);
    EXPECT_EQ((std::vector<std::string>{"the", "Old"}), words.SkipWords);
    EXPECT_FALSE(words.SkipNumericWords);
    ArfIndexSpec pair;
    IndexCode("IndexType=General\nKey=Locality.X, Group.Y\nOutputName=P\n", pair);
    EXPECT_EQ("Group", pair.SecondFile);
    EXPECT_EQ("Y", pair.SecondField);
    EXPECT_EQ("P.hin", IndexFileName(pair));
}

TEST(InternationalArfSpec, NormalisesIndexKeys) {
    // The rows cover plain ASCII, UTF-8 and single-byte 1252 text. In "Gen\xE8ve" the byte E8 is
    // followed by a plain v, which cannot be UTF-8, so the 1252 branch is taken. Two hyphens
    // become one blank, outer blanks vanish, and & stays.
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {{"St. Mary's", "ST MARY S"},
                 {"Zürich", "ZURICH"},
                 {"Gen\xE8ve", "GENEVE"},
                 {"  A & B--C ", "A & B C"},
                 {"Rue du 8 Mai 1945", "RUE DU 8 MAI 1945"}};
    for (const Case& c : cases) {
        std::string text = c.text;
        NormaliseIndexKey(text);
        EXPECT_EQ(c.key, text) << c.text;
    }
}

TEST(InternationalArfSpec, AsksForTheDirectoryOfAMissingRawFile) {
    BuilderScratch dir;
    std::string spec = kRaw;
    // The raw file will not be found at its path, so its field names are given in the spec instead
    // of being taken from a first line. The counts 26 and 12 are the lengths of the texts being
    // replaced.
    spec.replace(spec.find("FieldNamesOnFirstLine=True"), 26, "FieldNamesOnFirstLine=False");
    spec.replace(spec.find("Path=raw.txt"), 12, "Path=r.txt");
    spec += "FieldNames=Country,Town,PC,Street,Kind,Number,Unit\n";
    WriteBytes("spec.ini", spec);
    dir.Write("raws/r.txt", "x\n");
    {
        // The first answer names a folder without the file, so the reader reports it and asks
        // again; the second leads to raws/r.txt. The expected "raws/" shows that the slash was
        // added.
        ConsoleAnswers answers("nowhere\nraws\n");
        InternationalArfSpec s;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, s.Read("spec.ini"));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ("raws/", s.RawDirectory);
        EXPECT_NE(std::string::npos, err.find("r.txt not found on: nowhere/"));
    }
    {
        // An empty line chooses nothing, yet the read succeeds with no directory set.
        ConsoleAnswers answers("\n");
        InternationalArfSpec s;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, s.Read("spec.ini"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ("", s.RawDirectory);
    }
    // No input at all is different from an empty line: the prompt cannot be answered and the read
    // fails with 6206.
    ConsoleAnswers none("");
    InternationalArfSpec s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(6206, s.Read("spec.ini"));
    testing::internal::GetCapturedStderr();
}
