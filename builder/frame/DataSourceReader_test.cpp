/*
 * Checks the reader on small files written through BuilderScratch and then read by the same
 * relative names. ReadAllRecords flattens a whole read into strings, so that one comparison covers
 * the values, their order and the refused lines. The last test uses that plain loop as the measure
 * for ReadRecordsAhead.
 */
#include "builder/frame/DataSourceReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"

namespace {

// FieldCount is set by hand and no names are given, so with namesFirst the reader merely skips the
// first line and does not check it.
DataSourceSpec Spec(const char* path, int fields, bool namesFirst) {
    DataSourceSpec spec;
    snprintf(spec.Path, sizeof spec.Path, "%s", path);
    spec.Delimiter = ',';
    spec.QuoteChar = '"';
    spec.FieldCount = fields;
    spec.FieldNamesOnFirstLine = namesFirst;
    return spec;
}

// Every record as "f1|f2|...", bad lines as "!<line number>".
std::vector<std::string> ReadAllRecords(DataSourceReader& reader, int fields, int* code = nullptr) {
    std::vector<std::string> out;
    EXPECT_EQ(0, reader.Open());
    for (;;) {
        int c = reader.ReadRecord();
        // Stored on each turn, so the caller ends up with the code that stopped the loop: 0 at the
        // end of the file.
        if (code) *code = c;
        if (c) break;
        if (reader.AtEnd()) break;
        if (!reader.HasRecord()) {
            out.push_back("!" + std::to_string(reader.LineNumber()));
            continue;
        }
        std::string r;
        // An empty field leaves nothing between the bars, so a record with an empty third field
        // reads "abc|def|".
        for (int i = 0; i < fields; ++i) r += std::string(i ? "|" : "") + reader.GetField(i);
        out.push_back(r);
    }
    reader.Close();
    return out;
}

}  // namespace

TEST(DataSourceReader, ReadsWholeLinesOfAnyLengthAndTheLastWithoutLineEnd) {
    BuilderScratch dir;
    std::string longValue(5000, 'x');
    // The names, a quoted value with blanks before a CR LF, an empty line, a line of over 5000
    // characters and a last line without its end. The blanks in " one " go because ReadRecord
    // splits with trimming on.
    dir.Write("in.txt", "A,B\n1,\" one \"\r\n\n2," + longValue + "\n3,three");
    DataSourceSpec spec = Spec("in.txt", 2, true);
    DataSourceReader reader(spec);
    EXPECT_EQ("in.txt", reader.SourceName());
    std::vector<std::string> records = ReadAllRecords(reader, 2);
    EXPECT_EQ((std::vector<std::string>{"1|one", "2|" + longValue, "3|three"}), records);

    // Field numbers outside the record give empty texts.
    reader.Open();
    reader.ReadRecord();
    EXPECT_STREQ("", reader.GetField(-1));
    // Two fields make three slots, so n = 2 would need a fourth; -1 would reach slot 0, the end of
    // the line.
    EXPECT_STREQ("", reader.GetField(2));
    EXPECT_STREQ("1", reader.GetField(0));
}

TEST(DataSourceReader, RefusesALineThatDoesNotSplitOrHasAnotherFieldCount) {
    BuilderScratch dir;
    dir.Write("in.txt", "1,a\n2,\"open\n3\n4,d\n5,e,\n6,\"f\",g,h\n7,\"g\"\n");
    DataSourceSpec spec = Spec("in.txt", 2, false);
    DataSourceReader reader(spec);
    int code = 0;
    testing::internal::CaptureStderr();
    std::vector<std::string> records = ReadAllRecords(reader, 2, &code);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ERR_DATASOURCE_BAD_LINE, code);
    EXPECT_EQ((std::vector<std::string>{"1|a"}), records);
    // The reason is still there although ReadAllRecords has closed the reader.
    EXPECT_EQ("Line 2 of file 'in.txt' badly formatted", reader.LineError());
    EXPECT_NE(std::string::npos, err.find("Line 2 of file 'in.txt'"));

    reader.SkipBadLines(true);
    records = ReadAllRecords(reader, 2, &code);
    EXPECT_EQ(0, code);
    EXPECT_EQ((std::vector<std::string>{"1|a", "!2", "!3", "4|d", "!5", "!6", "7|g"}), records);

    // The reason of each refused line, with its file and line number.
    reader.Open();
    // An empty reason marks a good line. HasRecord is what tells the two apart, as LineError keeps
    // the text of an earlier refusal.
    const char* const reasons[] = {"", "Line 2 of file 'in.txt' badly formatted",
                                   "Line 3 of file 'in.txt' has 1 of its 2 fields", "",
                                   "Line 5 of file 'in.txt' has 3 fields, not its 2",
                                   "Line 6 of file 'in.txt' has 4 fields, not its 2", ""};
    for (const char* reason : reasons) {
        ASSERT_EQ(0, reader.ReadRecord());
        EXPECT_EQ(!*reason, reader.HasRecord()) << reason;
        if (*reason) {
            EXPECT_EQ(reason, reader.LineError());
        }
    }
}

TEST(DataSourceReader, ReadsBelowADirectoryAndRefusesSourcesItCannotRead) {
    BuilderScratch dir;
    dir.Write("raw/in.txt", "1,a\n");
    DataSourceSpec spec = Spec("in.txt", 2, false);
    DataSourceReader below(spec, "raw");
    EXPECT_EQ("raw/in.txt", below.SourceName());
    EXPECT_EQ((std::vector<std::string>{"1|a"}), ReadAllRecords(below, 2));

    DataSourceSpec missing = Spec("none.txt", 2, false);
    DataSourceSpec database;
    database.ConnectionString = "Provider=x";
    database.TableName = "T";
    DataSourceSpec nothing;
    // A connection without a table or a command is no database source, so Open answers with the
    // code for no source.
    nothing.ConnectionString = "Provider=x";
    struct Case {
        const DataSourceSpec* spec;
        int code;
    } cases[] = {{&missing, ERR_DATASOURCE_OPEN}, {&database, ERR_DATASOURCE_DATABASE}, {&nothing, ERR_DATASOURCE_NO_SOURCE}};
    for (const Case& c : cases) {
        DataSourceReader reader(*c.spec);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.code, reader.Open());
        testing::internal::GetCapturedStderr();
    }
    DataSourceReader table(database);
    EXPECT_EQ("T", table.SourceName());
}

TEST(DataSourceReader, SplitsFixedWidthLines) {
    BuilderScratch dir;
    // Widths of 3, 3 and 3 ask for nine characters. The first line has six and gives an empty
    // third field without being refused; in the second, the blank closing "ab " is dropped.
    dir.Write("fixed.txt", "abcdef\nab defghi\n");
    DataSourceSpec spec;
    snprintf(spec.Path, sizeof spec.Path, "fixed.txt");
    spec.FieldSizes = {3, 3, 3};
    spec.FieldCount = 3;
    DataSourceReader reader(spec);
    EXPECT_EQ((std::vector<std::string>{"abc|def|", "ab|def|ghi"}), ReadAllRecords(reader, 3));
}

TEST(DataSourceReader, ReadAheadGivesWhatReadRecordGivesInTurn) {
    // Several batches of records, a line that does not split near the end,
    // and a reader that refuses it or passes over it.
    BuilderScratch dir;
    std::string text;
    const int kLines = 10000, kBad = 9001;
    for (int i = 1; i <= kLines; ++i) text += i == kBad ? "x,\"open\n" : std::to_string(i) + ",a" + std::to_string(i) + "\n";
    dir.Write("in.txt", text);
    DataSourceSpec spec = Spec("in.txt", 2, false);
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        DataSourceReader reader(spec);
        reader.SkipBadLines(skip);
        ASSERT_EQ(0, reader.Open());
        std::vector<std::string> expected = ReadAllRecords(reader, 2);
        // The plain loop has used the source up, so it is opened again for the read ahead.
        ASSERT_EQ(0, reader.Open());
        std::vector<std::string> records;
        testing::internal::CaptureStderr();
        int rc = ReadRecordsAhead(reader, [&](const DataSourceReader& r) {
            // Reached only in the skipping round; otherwise the bad line ends the read and shows
            // up in the returned code and the log.
            if (!r.HasRecord()) {
                EXPECT_EQ("Line 9001 of file 'in.txt' badly formatted", r.LineError());
                records.push_back("!" + std::to_string(r.LineNumber()));
                return 0;
            }
            // The lines have no quotes or blanks, so the fields joined by a comma must equal the
            // raw line. This shows that the raw text was taken before the split cut it.
            EXPECT_EQ(std::string(r.GetField(0)) + "," + r.GetField(1), r.RawLine());
            records.push_back(std::string(r.GetField(0)) + "|" + r.GetField(1));
            return 0;
        });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(skip ? 0 : ERR_DATASOURCE_BAD_LINE, rc);
        EXPECT_EQ(!skip, err.find("Line 9001 of file 'in.txt' badly formatted") != std::string::npos);
        // The read ahead switches skipping on for its own use and has to put the caller's setting
        // back.
        EXPECT_EQ(skip, reader.SkippingBadLines());
        // The skipping reader gives 10000 entries, one of them "!9001"; the other stops after the
        // 9000 records before the bad line.
        ASSERT_EQ(static_cast<size_t>(skip ? kLines : kBad - 1), records.size());
        EXPECT_EQ(expected, records);
        reader.Close();
    }

    // A code from the caller stops the read at once.
    DataSourceReader reader(spec);
    reader.Normalise(true);
    ASSERT_EQ(0, reader.Open());
    int seen = 0;
    EXPECT_EQ(42, ReadRecordsAhead(reader, [&](const DataSourceReader& r) {
                  EXPECT_STREQ(("A" + std::to_string(seen + 1)).c_str(), r.GetField(1));
                  return ++seen == 5000 ? 42 : 0;
              }));
    EXPECT_EQ(5000, seen);
}
