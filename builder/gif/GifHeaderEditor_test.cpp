// The header of geocode files read, re-encoded and written back in place,
// the version change, meta-data removal and the interactive editor.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/GifHeaderEditor.h"
#include "datafiles/geocode/GifFile.h"
#include "datafiles/geocode/testlib/GifTestWriter.h"

namespace {

// Reads the whole file in binary mode, so that 0xFF and line-end bytes compare exactly as they lie
// on disk. A file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds five records over fields that depend on the version: from version 8 on Suburb, Share and
// Code, below that Code alone. The other tests rely on this order, so in a version-10 header
// Fields[0] is Suburb and Fields[2] is Code.
GifTestSpec Sample(int version, std::vector<std::string> meta = {}) {
    GifTestSpec spec;
    spec.version = version;
    spec.metaData = std::move(meta);
    GifTestField common{"Suburb", GifFieldType_VarChar};
    common.aggregate = AggregateFunction_Common;
    common.parameter = 0.5;
    common.ownCode = true;
    common.grouping = 1;
    GifTestField share{"Share", GifFieldType_Int};
    share.aggregate = AggregateFunction_Calculated;
    share.grouping = 1;
    GifTestField code{"Code", GifFieldType_Int};
    code.grouping = 2;
    // These two go in before Code, and each record below must list its values in the same order:
    // record 3 is "PLACE 3", "80", "3" from version 8 on and only "3" before.
    if (version >= 8) spec.Field(common).Field(share);
    spec.Field(code);
    for (int r = 1; r <= 5; ++r)
        spec.Record(version >= 8 ? std::vector<std::string>{"PLACE " + std::to_string(r), "80", std::to_string(r)}
                                 : std::vector<std::string>{std::to_string(r)});
    return spec;
}

// Flattens the table record by record, both counters starting at 1. Comparing two such lists shows
// that the data behind a rewritten header is still found and read the same.
std::vector<std::string> Values(const std::string& name) {
    GifFile gif;
    EXPECT_EQ(gif.Open(name.c_str(), nullptr, 0, OpenPafType_Disk, false), 0);
    std::vector<std::string> out;
    for (unsigned r = 1; r <= gif.RecordCount(); ++r)
        for (unsigned f = 1; f <= gif.FieldCount(); ++f) out.push_back(gif.Value(r, gif.GetField(f)));
    return out;
}

}  // namespace

// Read and encoded again, a header is the same bytes, at every version.
TEST(GifHeaderEditor, EncodingRoundTrips) {
    BuilderScratch scratch;
    for (int version : {2, 4, 6, 8, 9, 10}) {
        // Only version 10 gets meta data, so the loop covers both a header with the block behind
        // it and headers without.
        WriteGifTestFile("G", Sample(version, version == 10 ? std::vector<std::string>{"A=1", "Bee=two"} : std::vector<std::string>{}));
        GifHeader header;
        std::string error;
        ASSERT_EQ(header.Read("G.qzg", error), 0) << version << " " << error;
        const std::vector<unsigned char> encoded = header.Encode();
        const std::string file = Bytes("G.qzg");
        // Encode gives only the front of the file, so the file is cut to that length before the
        // comparison; the tables behind it are not part of it.
        ASSERT_EQ(std::string(encoded.begin(), encoded.end()), file.substr(0, encoded.size())) << version;
        // HeaderLength does not count the meta data, so the end of the encoded bytes is the sum of
        // the two sizes.
        EXPECT_EQ(encoded.size(), header.HeaderLength + header.MetaDataSize) << version;
        EXPECT_EQ(header.MetaData.size(), version == 10 ? 2u : 0u);
    }
}

// A header that cannot grow is refused and the file stays; removing the last
// entry shrinks the file to version 9 (0xFF behind it), and a later entry
// grows back into those bytes.
TEST(GifHeaderEditor, GrowingAndShrinking) {
    BuilderScratch scratch;
    WriteGifTestFile("G", Sample(9));
    const std::string before = Bytes("G.qzg");
    GifHeader header;
    std::string error;
    ASSERT_EQ(header.Read("G.qzg", error), 0) << error;
    // The file was just written without meta data and has no 0xFF bytes to grow into, so a single
    // entry is already too much.
    header.MetaData.push_back("Name=Value");
    header.FormatVersion = 10;
    EXPECT_EQ(header.Save("G.qzg", error), ERR_GIFHEADER_SPACE);
    // Finding the text at position 0 checks only the start of the message and leaves the new size
    // open. HeaderLength is read after the refused Save and must still hold the old length then.
    EXPECT_EQ(error.rfind("Cannot save changes. Header size would increase from " + std::to_string(header.HeaderLength) +
                              " to ",
                          0),
              0u)
        << error;
    EXPECT_EQ(Bytes("G.qzg"), before);

    WriteGifTestFile("M", Sample(10, {"Only=one"}));
    const std::vector<std::string> values = Values("M");
    ASSERT_EQ(header.Read("M.qzg", error), 0) << error;
    // Taken before the members change, because both the note and the check of the freed bytes need
    // the old end.
    const uint32_t oldEnd = header.HeaderLength + header.MetaDataSize;
    header.MetaData.clear();
    header.FormatVersion = 9;
    testing::internal::CaptureStderr();
    ASSERT_EQ(header.Save("M.qzg", error), 0) << error;
    const std::string note = testing::internal::GetCapturedStderr();
    EXPECT_EQ(note.rfind("Note: Header sized shorted from " + std::to_string(oldEnd) + " to ", 0), 0u) << note;
    GifFile gif;
    ASSERT_EQ(gif.Open("M", nullptr, 0, OpenPafType_Disk, false), 0);
    EXPECT_EQ(gif.Version(), 9);
    // Closed before the same file is read and written again below; the object is then reused for
    // the second Open.
    gif.Close();
    EXPECT_EQ(Values("M"), values);
    const std::string shrunk = Bytes("M.qzg");
    // The freed bytes must all be there and all be 0xFF, since they are the room for later growth.
    // With an old end of 120 and a new length of 100, bytes 100 to 119 are compared; a shortened
    // file would fail too.
    EXPECT_EQ(shrunk.substr(header.HeaderLength, oldEnd - header.HeaderLength), std::string(oldEnd - header.HeaderLength, '\xFF'));

    ASSERT_EQ(header.Read("M.qzg", error), 0) << error;
    // Five characters go where the eight of "Only=one" were, so the entry fits into the gap.
    header.MetaData = {"New=1"};
    header.FormatVersion = 10;
    ASSERT_EQ(header.Save("M.qzg", error), 0) << error;
    ASSERT_EQ(gif.Open("M", nullptr, 0, OpenPafType_Disk, false), 0);
    EXPECT_EQ(gif.Version(), 10);
    EXPECT_EQ(gif.MetaData(), std::vector<std::string>{"New=1"});
    gif.Close();
    EXPECT_EQ(Values("M"), values);
}

// The spec file reader's rules before a save: the file is left as it was.
TEST(GifHeaderEditor, RulesOfTheSpecReader) {
    BuilderScratch scratch;
    WriteGifTestFile("G", Sample(10, {"A=1"}));
    const std::string before = Bytes("G.qzg");
    struct Case {
        void (*change)(GifHeader&);
    };
    // Each change breaks one rule just by its value: 64 is one above the highest GIF ID, 1.5 is
    // above the limit of 1 for Common, and group 0 is below the first group number 1.
    const Case cases[] = {{[](GifHeader& h) { h.GifId = 64; }},
                          {[](GifHeader& h) { h.Fields[0].AggregateParameter = 1.5; }},
                          {[](GifHeader& h) {
                               // The aggregate has to change along with the parameter, as 0.7
                               // would be allowed for Common; for NearlyUnique it is neither below
                               // 0.5 nor a whole number.
                               h.Fields[0].Aggregate = AggregateFunction_NearlyUnique;
                               h.Fields[0].AggregateParameter = 0.7;
                           }},
                          {[](GifHeader& h) { h.Fields[2].Grouping = 0; }}};
    for (const Case& c : cases) {
        // A fresh header for each case keeps the broken value of the case before out of this one.
        GifHeader header;
        std::string error;
        ASSERT_EQ(header.Read("G.qzg", error), 0);
        c.change(header);
        EXPECT_EQ(header.Save("G.qzg", error), ERR_GIFHEADER_RULE) << error;
        EXPECT_EQ(Bytes("G.qzg"), before);
    }
}

// Meta data removed: the lowest version the fields need, values unchanged.
TEST(GifHeaderEditor, MetaDataRemovalLowersTheVersion) {
    BuilderScratch scratch;
    struct Case {
        GifTestSpec spec;
        int version;
    };
    GifTestSpec plain;
    plain.metaData = {"A=1"};
    plain.Field({"Code", GifFieldType_Int}).Record({"1"}).Record({"2"});
    // Copied before the type changes, so the two specs differ only in Int against Char, which
    // alone moves the lowest version from 6 to 8.
    GifTestSpec text = plain;
    text.fields[0].type = GifFieldType_Char;
    for (const Case& c : {Case{Sample(10, {"A=1"}), 9}, Case{text, 8}, Case{plain, 6}}) {
        WriteGifTestFile("G", c.spec);
        const std::vector<std::string> values = Values("G");
        GifFile gif;
        ASSERT_EQ(gif.Open("G", nullptr, 0, OpenPafType_Disk, false), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RemoveGifMetaData(gif), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Converting to version " + std::to_string(c.version) + ". Done.\n");
        // The same object can be opened again at once because RemoveGifMetaData closes it.
        ASSERT_EQ(gif.Open("G", nullptr, 0, OpenPafType_Disk, false), 0);
        EXPECT_EQ(gif.Version(), c.version);
        EXPECT_TRUE(gif.MetaData().empty());
        gif.Close();
        EXPECT_EQ(Values("G"), values);
    }
    // G is still the file of the last case, now without meta data, so the call has nothing to
    // convert and still returns 0.
    GifFile gif;
    ASSERT_EQ(gif.Open("G", nullptr, 0, OpenPafType_Disk, false), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RemoveGifMetaData(gif), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No meta-data in this GIF. Nothing done.\n");
}

// Meta data removed by questions: one file or every file of the folder,
// each after a second yes; a no leaves the files as they were.
TEST(GifHeaderEditor, MetaDataRemovalByQuestions) {
    BuilderScratch scratch;
    WriteGifTestFile("G", Sample(10, {"A=1"}));
    WriteGifTestFile("H", Sample(10, {"B=2"}));
    const std::string g = Bytes("G.qzg"), h = Bytes("H.qzg");
    auto version = [](const char* name) {
        GifFile gif;
        EXPECT_EQ(gif.Open(name, nullptr, 0, OpenPafType_Disk, false), 0);
        return gif.Version();
    };
    struct Case {
        const char* answers;
        int g, h;  // the versions after
        const char* message;
    };
    // The cases run in order on the same two files. A first "y" takes the whole folder, "n" asks
    // for one name. The third case lowers G to 9, which is why the fourth reports nothing to do
    // for G and converts only H.
    const Case cases[] = {
        {"y\nn\n", 10, 10, "Please back up all .qzg files before continuing.\nContinue (y/n) ?Cancelled.\n"},
        {"n\nG\nn\n", 10, 10, "Please back up this .qzg file before continuing.\nContinue (y/n) ?Cancelled.\n"},
        {"n\nG\ny\n", 9, 10, "Converting to version 9. Done.\n"},
        {"y\ny\n", 9, 9, "G: No meta-data in this GIF. Nothing done.\nH: Converting to version 9. Done.\n"},
    };
    for (const Case& c : cases) {
        ConsoleAnswers answers(c.answers);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(RemoveGifMetaDataInteractive(), 0);
        // The captured standard output is dropped; the messages under test, including the
        // "Continue" question, come over standard error.
        testing::internal::GetCapturedStdout();
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.answers << messages;
        EXPECT_EQ(version("G"), c.g) << c.answers;
        EXPECT_EQ(version("H"), c.h) << c.answers;
        // Only a file still at version 10 can be compared with its first bytes, since a conversion
        // rewrites the header.
        if (c.g == 10) {
            EXPECT_EQ(Bytes("G.qzg"), g);
        }
        if (c.h == 10) {
            EXPECT_EQ(Bytes("H.qzg"), h);
        }
    }
    // Both files were built from the same records and differed only in meta data, so their values
    // must still agree after the conversions.
    EXPECT_EQ(Values("H"), Values("G"));
}

// The editor by its questions: the list delimiter forms, a GIF ID out of
// range, a field's parameters, then saved.
TEST(GifHeaderEditor, InteractiveEditor) {
    BuilderScratch scratch;
    WriteGifTestFile("G", Sample(10, {"A=1"}));
    struct Case {
        const char* answer;
        int delimiter;
    };
    // A number that fits a byte is taken as a character code, so "124" gives '|' and "0" gives no
    // delimiter. "256" is too large and counts by its first character, '2'; ";" stands for itself,
    // code 59. The file is written once, so each round edits the result of the one before.
    for (const Case& c : {Case{"256", '2'}, Case{";", 59}, Case{"0", 0}, Case{"124", '|'}}) {
        // The lines must follow the order of the questions. The ID 64 is refused and an empty line
        // follows, then "C" is chosen again with 12; "1" picks the first field, whose new
        // parameter 0.25 keeps the NearlyUnique rule.
        ConsoleAnswers answers(std::string("G\nB\n") + c.answer + "\nC\n64\n\nC\n12\n1\nNearlyUnique\n0.25\n\n-\nY\n\n");
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(EditGifHeader(), 0);
        testing::internal::GetCapturedStdout();
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find("Invalid GIF ID. Must be between 0 and 63\n"), std::string::npos);
        EXPECT_NE(messages.find("GIF file saved\n"), std::string::npos) << messages;
        GifFile gif;
        ASSERT_EQ(gif.Open("G", nullptr, 0, OpenPafType_Disk, false), 0);
        EXPECT_EQ(gif.ListDelimiter(), static_cast<char>(c.delimiter)) << c.answer;
        EXPECT_EQ(gif.GifId(), 12);
        EXPECT_EQ(gif.GetField(1u).Aggregate, AggregateFunction_NearlyUnique);
        EXPECT_DOUBLE_EQ(gif.GetField(1u).AggregateParameter, 0.25);
    }
}

TEST(GifHeaderEditor, Descriptions) {
    struct Case {
        int aggregate;
        double parameter;
        const char* text;
    };
    // A NearlyUnique parameter below 0.5 reads as a share, 0.25 as 25%, and a whole number as a
    // count. Common with 2 lies outside 0 to 1 and falls back to the general form with brackets,
    // as Sum does; the text is made even for values that a save would refuse.
    for (const Case& c : {Case{AggregateFunction_NearlyUnique, 2, "NearlyUnique <= 2"},
                          Case{AggregateFunction_NearlyUnique, 0.25, "NearlyUnique <= 25%"},
                          Case{AggregateFunction_Common, 0.6, "Common >= 60%"}, Case{AggregateFunction_Common, 2, "Common(2)"},
                          Case{AggregateFunction_Unique, 0, "Unique"}, Case{AggregateFunction_Sum, 3, "Sum(3)"}}) {
        GifFieldDef f;
        f.Aggregate = c.aggregate;
        f.AggregateParameter = c.parameter;
        EXPECT_EQ(AggregateDescription(f), c.text);
    }
    // Code 0 and the semi-colon have names of their own, another printable character is put in
    // quotes, and a control character such as 1 gives an empty string.
    EXPECT_EQ(ListDelimiterName(0), "nothing");
    EXPECT_EQ(ListDelimiterName(';'), "semi-colon");
    EXPECT_EQ(ListDelimiterName('|'), "\"|\"");
    EXPECT_EQ(ListDelimiterName(1), "");
}
