#pragma once

// Reads the records of a raw input table that a DataSourceSpec describes,
// one line at a time, whatever the length of the line (a last line without a
// line end is a record too), and hands out the fields of the current record.
// Database sources cannot be read on this platform: Open refuses them.
//
// A line that does not split, or that holds fewer or more fields than the
// spec file names (a cut line, or a stray delimiter), is refused: ReadRecord reports it with the file and
// line number and returns ERR_DATASOURCE_BAD_LINE. A reader that is told to
// skip bad lines marks such a record as not valid and reads on. Wholly empty
// lines of a source of several fields are passed over.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builder/frame/DataSourceSpec.h"

inline constexpr int ERR_DATASOURCE_OUT_OF_MEMORY = 6301;  // "\nOut of memory\n"
inline constexpr int ERR_DATASOURCE_DATABASE = 6302;       // database sources are not available here
inline constexpr int ERR_DATASOURCE_OPEN = 6303;           // the text file cannot be opened
inline constexpr int ERR_DATASOURCE_NO_SOURCE = 6304;      // "No input file in spec\n"
inline constexpr int ERR_DATASOURCE_BAD_LINE = 6305;       // a line that does not split or is cut short
inline constexpr int ERR_DATASOURCE_READ = 6306;           // the file cannot be read

class LineReader;
class DataSourceReader;

// Reads the records of an opened reader in a second thread, a few thousand
// records ahead, and calls each with every record in turn, as ReadRecord
// leaves the reader (a record refused by a reader that skips bad lines too),
// until the end of the source or a code from each. Returns 0, the code of
// ReadRecord (a refused line is reported here, in its turn) or each's code.
int ReadRecordsAhead(DataSourceReader& reader, const std::function<int(const DataSourceReader&)>& each);

class DataSourceReader {
  public:
    // The spec file must outlive the reader. A relative Path is read below
    // directory when one is given.
    explicit DataSourceReader(const DataSourceSpec& spec, const std::string& directory = std::string());
    ~DataSourceReader();
    DataSourceReader(const DataSourceReader&) = delete;
    DataSourceReader& operator=(const DataSourceReader&) = delete;

    // The file path; for a database source its table name, or its command.
    std::string SourceName() const;
    // 0, 6301, 6302, 6303 or 6304. Skips the line of field names.
    int Open();
    // 0 (see HasRecord and AtEnd), 6305 for a refused line, 6306 on a read error.
    int ReadRecord();
    bool HasRecord() const { return bRecord; }
    bool AtEnd() const { return bAtEnd; }
    // The text of field n (0-based), empty outside the record.
    const char* GetField(int n) const;
    // The number of the line last read, from 1 (the line of names counts).
    int64_t LineNumber() const { return iLine; }
    // The byte offset in the file of the line last read.
    uint64_t LineOffset() const;
    // The reason the last line was refused, with its file and line number.
    const std::string& LineError() const { return sLineError; }
    // Bad lines are marked not valid and passed over instead of refused.
    void SkipBadLines(bool skip) { bSkipBadLines = skip; }
    bool SkippingBadLines() const { return bSkipBadLines; }
    const DataSourceSpec& Spec() const { return oSpec; }
    // Lines are split in the spec file's normalising mode (upper case, backquotes
    // and backslashes replaced) instead of as they are.
    void Normalise(bool normalise) { bNormalise = normalise; }
    // The line last read as it was before it was split (a refused line too).
    const std::string& RawLine() const { return sRawLine; }
    int Close();

    // Appends the split text of the record to text, and to offsets the
    // position in text of each of its FieldCount + 1 field pointers.
    void CopyRecord(std::string& text, std::vector<size_t>& offsets) const;
    // Makes this (unopened) reader show a record that another reader of the
    // same spec read: its line number, raw line, and fields (FieldCount + 1
    // pointers as the split leaves them, which must outlive the record), or
    // the reason it was refused when fields is null.
    void ShowRecord(int64_t line, std::string_view raw, char* const* fields, const std::string& error);

  private:
    const DataSourceSpec& oSpec;
    std::string sPath;
    bool bTextSource;
    bool bDatabaseSource;
    bool bAtEnd = false;
    bool bRecord = false;
    bool bSkipBadLines = false;
    bool bNormalise = false;
    std::string sRawLine;
    FILE* pFile = nullptr;
    std::unique_ptr<LineReader> pLines;
    std::vector<char> vLine;     // the current line of a fixed-width source
    std::vector<char*> vFields;  // FieldCount + 1 pointers into the line
    const char* pSplitText = nullptr;  // the line as split, holding every field
    size_t iSplitSize = 0;
    int64_t iLine = 0;
    std::string sLineError;
};
