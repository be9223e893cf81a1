#pragma once

// Description of one raw input table of the builder: a text file (delimited,
// delimited and quoted, or fixed-width by field sizes) or a database source.
// Read from a section of a builder spec file, written back as key lines or
// into a section; splits record lines into fields and joins fields into
// lines. Field positions are 1-based everywhere.

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

class IniSection;

// Codes of ReadSection and ReadFieldNamesFromFile (the message is printed).
inline constexpr int ERR_DSSPEC_SIZES_COUNT = -21;     // FieldSizes and FieldNames differ in number
inline constexpr int ERR_DSSPEC_ZERO_SIZE = -24;       // a width that is not positive
inline constexpr int ERR_DSSPEC_OPEN = -25;            // first-line check: the file cannot be opened
inline constexpr int ERR_DSSPEC_READ = -26;            // first-line check: no first line
inline constexpr int ERR_DSSPEC_FIRST_LINE = -27;      // the first line does not split
inline constexpr int ERR_DSSPEC_NAME_COUNT = -28;      // another number of names on the first line
inline constexpr int ERR_DSSPEC_NAME_DIFFERS = -29;    // a name on the first line differs
inline constexpr int ERR_DSSPEC_NO_NAMES = -30;        // the first field of the first line is empty
inline constexpr int ERR_DSSPEC_OUT_OF_MEMORY = -999;

struct DataSourceSpec {
    char Path[PATH_MAX] = {};
    char Delimiter = 0;   // 0: fixed-width fields
    char QuoteChar = 0;   // 0: none
    bool FieldNamesOnFirstLine = false;
    int FieldCount = 0;
    std::vector<std::string> FieldNames;  // empty: none; else FieldCount names of at most 64 characters
    std::vector<int> FieldSizes;          // empty: none; else FieldCount widths
    std::string SpecName;                 // name of the table in messages ("Point", "Group" ...)
    std::string ConnectionString;
    std::string TableName;
    std::string CommandText;

    // Empties everything but SpecName.
    void Clear();

    // Reads the keys of one spec section over the current values (a key the
    // section lacks leaves its member), then checks the first line of the
    // file: 0 or a negative code.
    // A relative Path whose first line names the fields is read below
    // directory when one is given.
    int ReadSection(IniSection* section, const std::string& directory = std::string());
    int ReadFieldNamesFromFile(const std::string& directory = std::string());
    // The members as key lines; the database connection and command are
    // never written in clear ("***").
    void Write(FILE* file) const;
    void WriteSection(IniSection* section) const;

    // The position of a field given by name (any case) or by number; 0 for none.
    int FieldNumber(const char* text) const;
    // Reads the field key of a derived spec: sets field when the section has the key.
    void LookupFieldKey(IniSection* section, const char* key, int& field, bool allowEmpty) const;

    // Splits a record line in place: fields[1..FieldCount] point into the
    // line (fields[0] is empty); missing fields are empty. A fixed-width line
    // needs room for FieldCount more characters. present (when given)
    // receives the number of fields the line really held (more than
    // FieldCount when delimiters follow the last field). False when the line
    // does not split (an unbalanced or stray quote, or no way to split).
    bool SplitLine(char* line, char** fields, bool normalise, bool trim, int* present = nullptr) const;
    // The same into a list of FieldCount strings (field 1 first).
    bool SplitLineToList(const char* line, std::vector<std::string>& list, bool normalise, bool trim) const;
    // Copies field n of a line (at most max characters; out holds max + 1)
    // without changing the line: false when the line has no such field or it
    // is badly quoted.
    bool GetField(const char* line, int n, char* out, int max) const;
    // Builds a record line from values[1..FieldCount] into out (size bytes):
    // false when a value does not fit (out then holds the fields before it).
    bool JoinFields(char* out, int size, const char* const* values) const;

    // The characters that trimming takes from both ends of a field.
    static bool IsTrimmedCharacter(char c) { return c == ' ' || c == '\'' || c == '"'; }
    // "|" or 124; an empty text is 0.
    static char ParseCharValue(const char* text);
    // "true" in any case, or a non-zero number.
    static bool ParseBoolValue(const char* text);
};
