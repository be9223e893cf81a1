#pragma once

// Discovery of the layout of an uploaded address file: its encoding, line
// end, field delimiter, text qualifier, whether the first line names the
// fields, the field names and their greatest lengths (DiscoverFormat); then,
// by classifying sampled values with the standardiser grammar
// "AddressField.grm", which fields hold the address and which Australian
// state most records lie in (DiscoverAddressFields). Discovery works on bytes
// and reads every line up to 1023 bytes.
//
// Also the splitters of wide text lines into fields, by delimiter and
// qualifier (SplitDelimitedW) or by field sizes (SplitFixedWidthW).

#include <string>
#include <vector>

#include "common/files/TextFileReader.h"
#include "common/text/DelimitedSplit.h"

class StanLibWrapper;

inline constexpr int ERR_FILEFORMAT_OUTOFMEMORY = 21001;
inline constexpr int ERR_FILEFORMAT_SYSTEM = 21002;
inline constexpr int ERR_FILEFORMAT_NO_FIELDS = 21003;
inline constexpr int ERR_FILEFORMAT_INVALID_RECORD = 21004;
inline constexpr int ERR_FILEFORMAT_OPEN_FILE = 21005;
inline constexpr int ERR_FILEFORMAT_STAN = 21006;
inline constexpr int ERR_FILEFORMAT_NOT_SUPPORTED = 21007;

// Encodings of FileFormat: the TextEncoding values of TextFileReader.h.
inline constexpr int kEncodingWindows1252 = kTextAnsi;
inline constexpr int kEncodingUtf8NoBom = kTextUtf8;
inline constexpr int kEncodingUtf8 = kTextUtf8Bom;
inline constexpr int kEncodingUtf16LE = kTextUtf16LE;
inline constexpr int kEncodingUtf16BE = kTextUtf16BE;

// At most this many fields; field names hold at most kMaxFieldNameLength bytes.
inline constexpr int kMaxFormatFields = 50;
inline constexpr int kMaxFieldNameLength = 50;

class FileFormat {
  public:
    FileFormat() = default;
    virtual ~FileFormat() = default;

    const std::string& Path() const { return path; }
    int Encoding() const { return encoding; }
    char Delimiter() const { return delimiter; }
    char Qualifier() const { return qualifier; }
    bool HasHeader() const { return hasHeader != 0; }
    const std::vector<std::string>& FieldNames() const { return fieldNames; }
    const std::vector<int>& FieldSizes() const { return fieldSizes; }

    std::string path;
    int encoding = kEncodingWindows1252;
    char delimiter = 0;  // 0: not delimited
    char qualifier = 0;  // 0: none
    char hasHeader = 0;
    std::vector<std::string> fieldNames;
    std::vector<int> fieldSizes;
};

class DiscoveredFileFormat : public FileFormat {
  public:
    const std::vector<std::string>& AddressFields() const { return addressFields; }
    const std::string& State() const { return state; }

    // "\r\n", "\n" or "\r".
    char lineEnd[4] = "\r\n";
    // Percentage of the sampled lines that carry the chosen layout.
    int confidence = 0;
    // Lines of the file, counted, or estimated from the sampled lines.
    int lineCount = 0;
    // Names of the fields that hold the address, in feeding order.
    std::vector<std::string> addressFields;
    // Code of the state most records lie in, or "".
    std::string state;
};

// Settles the layout from up to maxLines lines (and as many more for the
// header). 0, or a code with error set to FileFormatErrorText of it: 21005
// the file cannot be opened, 21007 a UTF-16 file, 21002 more than 50 fields.
// A file without a delimiter succeeds with no fields.
int DiscoverFormat(DiscoveredFileFormat& format, const char* path, int maxLines, std::string& error);

// Picks the address fields and the state by the grammar "AddressField.grm",
// over up to maxLines lines; with group not 0 the lines are read in groups of
// that many spread evenly over the file. The grammar is opened through the
// given binding of the standardiser library (the service's own by default).
int DiscoverAddressFields(DiscoveredFileFormat& format, int maxLines, int group, std::string& error,
                          StanLibWrapper* stanLib = nullptr);

// Writes the text of a code into buffer (at least 256 bytes); answers the code.
int FileFormatErrorText(int code, char* buffer, StanLibWrapper* stanLib = nullptr);

// One field per size, trailing blanks removed; fields past the line are empty.
void SplitFixedWidthW(const wchar_t* line, const std::vector<int>& sizes, std::vector<std::wstring>& fields);

// The byte splitter of discovery: the field count (0 when the line is
// malformed); with fields, the fields too, and whether a qualified field was met.
int SplitLine(const std::string& line, char delimiter, char qualifier, std::vector<std::string>* fields,
              bool* qualified);
