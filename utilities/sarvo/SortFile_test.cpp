// qzuSortFile: the specification, a stable sort by columns with directions,
// empty values and a header, and a file left whole when the sort fails.

#include "utilities/sarvo/SortFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <string>

#include "common/TestScratch.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoTestSupport.h"

namespace {

// The same spec and error objects serve the accepted text and every refused one, so the fields of
// spec are checked before the first refusal.
TEST(SortSpec, ParsesAndRefuses) {
    SortSpec spec;
    std::string error;
    // Delimiter is a character code in decimal, so 124 becomes '|'. Order lists the keys by
    // weight, each a column from 1 with an optional letter: 3:D is column 3 descending, a bare 1
    // is ascending text, and 2:N compares as numbers.
    ASSERT_TRUE(ParseSortSpec("File=/d/out.txt;Delimiter=124;NullsLast=True;HeaderLine=True;Order=3:D,1,2:N", spec,
                              error))
        << error;
    EXPECT_EQ(spec.file, "/d/out.txt");
    EXPECT_EQ(spec.delimiter, '|');
    EXPECT_TRUE(spec.nullsLast && spec.headerLine);
    ASSERT_EQ(spec.keys.size(), 3u);
    EXPECT_TRUE(spec.keys[0].column == 3 && spec.keys[0].descending && !spec.keys[0].numeric);
    EXPECT_TRUE(spec.keys[1].column == 1 && !spec.keys[1].descending);
    EXPECT_TRUE(spec.keys[2].column == 2 && spec.keys[2].numeric);
    // Each text breaks one rule, so that the message can be tied to it. 0 and 256 stand just
    // outside the delimiter codes that fit a non-zero byte, and the empty item in 1,,2 is refused
    // like column 0 rather than skipped.
    const std::pair<const char*, const char*> bad[] = {
        {"Delimiter=9;Order=1", "no File"},
        {"File=f;Order=1", "no Delimiter"},
        {"File=f;Delimiter=9", "no Order"},
        {"File=f;Delimiter=0;Order=1", "Delimiter must be"},
        {"File=f;Delimiter=256;Order=1", "Delimiter must be"},
        {"File=f;Delimiter=9;Order=0", "not a column number"},
        {"File=f;Delimiter=9;Order=1,,2", "not a column number"},
        {"File=f;Delimiter=9;Order=1:X", "unknown option 'X'"},
        {"File=f;Delimiter=9;Order=1;NullsLast=maybe", "NullsLast must be"},
        {"File=f;Delimiter=9;Order=1;Colour=red", "unknown name 'Colour'"},
        {"File=f;Delimiter=9;Order", "is not Name=Value"},
    };
    for (const auto& [text, message] : bad) {
        EXPECT_FALSE(ParseSortSpec(text, spec, error)) << text;
        // Only a part of the message is compared, so the wording around it may change without
        // breaking the test.
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
    }
}

// Each case sorts a fresh copy of the same six lines in place, then checks the answer, the whole
// file, its mode and its folder.
TEST(SortFile, StableByColumnsDirectionsNullsAndHeader) {
    TestScratch scratch;
    // Name, Street, City, Postcode.
    const std::string header = "Name\tStreet\tCity\tPostcode\n";
    // The lines carry the edge cases: one ends in CR LF and must keep it, one has an empty City,
    // and the last has neither a Postcode nor a line feed. The sort gives that last line a line
    // feed, since it may land in the middle of the file.
    const std::string input = "Cole\t1 Main\tAuckland\t1010\n"
                              "Abel\t2 High\tWellington\t6011\r\n"
                              "Bell\t3 Low\tAuckland\t1021\n"
                              "Abel\t4 Side\t\t9\n"
                              "Dunn\t5 Road\tWellington\t600\n"
                              "Abel\t6 Lane\tAuckland";  // no line feed at the end
    // NullsLast alone places the empty City: last with True and first with False, although column
    // 3 is descending in both cases. Column 4 shows the two comparisons: as numbers 9, 600, 1010,
    // 1021, 6011, and as text 1010, 1021, 600, 6011, 9. The line without a fourth column counts as
    // empty there and comes last.
    const struct {
        std::string spec;
        bool header;
        std::string expected;
    } cases[] = {
        {"Order=3:D,1;NullsLast=True", true,
         "Abel\t2 High\tWellington\t6011\r\nDunn\t5 Road\tWellington\t600\nAbel\t6 Lane\tAuckland\n"
         "Bell\t3 Low\tAuckland\t1021\nCole\t1 Main\tAuckland\t1010\nAbel\t4 Side\t\t9\n"},
        {"Order=3:D,1;NullsLast=False", true,
         "Abel\t4 Side\t\t9\nAbel\t2 High\tWellington\t6011\r\nDunn\t5 Road\tWellington\t600\n"
         "Abel\t6 Lane\tAuckland\nBell\t3 Low\tAuckland\t1021\nCole\t1 Main\tAuckland\t1010\n"},
        // Equal names keep their input order.
        {"Order=1;NullsLast=True", false,
         "Abel\t2 High\tWellington\t6011\r\nAbel\t4 Side\t\t9\nAbel\t6 Lane\tAuckland\n"
         "Bell\t3 Low\tAuckland\t1021\nCole\t1 Main\tAuckland\t1010\nDunn\t5 Road\tWellington\t600\n"},
        {"Order=4:N;NullsLast=True", false,
         "Abel\t4 Side\t\t9\nDunn\t5 Road\tWellington\t600\nCole\t1 Main\tAuckland\t1010\n"
         "Bell\t3 Low\tAuckland\t1021\nAbel\t2 High\tWellington\t6011\r\nAbel\t6 Lane\tAuckland\n"},
        {"Order=4;NullsLast=True", false,
         "Cole\t1 Main\tAuckland\t1010\nBell\t3 Low\tAuckland\t1021\nDunn\t5 Road\tWellington\t600\n"
         "Abel\t2 High\tWellington\t6011\r\nAbel\t4 Side\t\t9\nAbel\t6 Lane\tAuckland\n"},
    };
    for (const auto& c : cases) {
        std::string path = scratch.Write("out.txt", (c.header ? header : "") + input);
        // A mode that differs from the usual default, so that a sorted file put in place with
        // fresh permissions would fail the check of st_mode below.
        chmod(path.c_str(), 0640);
        std::string request = "File=" + path + ";Delimiter=9;" + (c.header ? "HeaderLine=True;" : "") + c.spec;
        // A buffer of 255 characters, or of the request when that is longer.
        SarvoAnswer a = CallSarvo(qzuSortFile, request, std::max(255, static_cast<int>(request.size()) + 1));
        ASSERT_EQ(a.code, 0) << a.text;
        // Success leaves no text in the buffer, not even the request that was passed in it.
        EXPECT_EQ(a.text, "");
        EXPECT_EQ(TestScratch::ReadAll(path), (c.header ? header : "") + c.expected) << c.spec;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // The sorted file must be the only name left in the folder; a temporary file left behind
        // would show up here.
        EXPECT_EQ(FolderNames(scratch.Dir()), (std::vector<std::string>{"out.txt"}));
    }
}

TEST(SortFile, ErrorsAreTextInTheBuffer) {
    TestScratch scratch;
    SarvoAnswer missing = CallSarvo(qzuSortFile, "File=" + scratch.Path("none.txt") + ";Delimiter=44;Order=1", 255);
    EXPECT_EQ(missing.code, ERR_SORT_OPEN_INPUT);
    EXPECT_NE(missing.text.find("none.txt"), std::string::npos);
    SarvoAnswer bad = CallSarvo(qzuSortFile, "Delimiter=44;Order=1", 255);
    EXPECT_EQ(bad.code, ERR_SORT_SPECIFICATION);
    // The export puts its own prefix before the parser's message, here "no File".
    EXPECT_EQ(bad.text, "Sort specification: no File");
    // A file in a folder that cannot take the temporary file stays as it was.
    scratch.Write("ro/out.txt", "b\na\n");
    chmod(scratch.Path("ro").c_str(), 0555);
    // A user such as root can write in the folder in spite of mode 0555. The sort would then
    // succeed, so the check is skipped.
    if (access(scratch.Path("ro").c_str(), W_OK) != 0) {
        SarvoAnswer ro = CallSarvo(qzuSortFile, "File=" + scratch.Path("ro/out.txt") + ";Delimiter=44;Order=1", 40);
        EXPECT_EQ(ro.code, ERR_SORT_WRITE_OUTPUT);
        EXPECT_EQ(ro.text.size(), 39u);  // cut to the buffer
        // The lines are still unsorted, b before a, which shows that the failed sort did not touch
        // the input.
        EXPECT_EQ(TestScratch::ReadAll(scratch.Path("ro/out.txt")), "b\na\n");
    }
    // Write permission is given back because the names in a folder cannot be deleted without it.
    chmod(scratch.Path("ro").c_str(), 0755);
}

}  // namespace
