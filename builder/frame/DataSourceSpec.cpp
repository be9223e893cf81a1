/*
 * Holds the layout of a raw table and applies it: it is filled from an ini section, checked
 * against the names on the first line of the file, written back, and used to cut lines into fields
 * or join fields into a line. A nonzero Delimiter means delimited lines, otherwise FieldSizes
 * gives the column widths. ReadSection sets these before it reads the names, because that step
 * splits the first line with SplitLine. Field numbers start at 1, and slot 0 of a pointer array is
 * not a field.
 */
#include "builder/frame/DataSourceSpec.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "builder/frame/IniFile.h"

namespace {

// Names from the spec and from the file are both cut to this length, so a name of 70 characters
// still matches itself when the two are compared.
constexpr size_t kNameLength = 64;
// Written in place of the connection string and the command, so a spec that is written and read
// back holds this text and not the real values.
constexpr const char* kHidden = "***";

bool IsTrimmed(char c) { return DataSourceSpec::IsTrimmedCharacter(c); }

// Moves the field's start past leading trim characters and cuts the trailing
// ones (the field ends at stop).
char* TrimField(char* field, char* stop) {
    while (field < stop && IsTrimmed(*field)) ++field;
    while (stop > field && IsTrimmed(stop[-1])) *--stop = 0;
    // The new start is returned, so the caller has to store it. A field of trim characters alone
    // ends with field equal to stop and reads as empty.
    return field;
}

char* TrimField(char* field) { return TrimField(field, field + strlen(field)); }

// The comma-separated pieces of a value, each trimmed of blanks and tabs,
// empty pieces kept.
std::vector<std::string> SplitList(const std::string& value) {
    // An empty value gives one empty piece, not none, so it counts as one field. "a, b,,c" gives
    // "a", "b", "" and "c".
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        std::string piece = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = piece.find_first_not_of(" \t");
        size_t b = piece.find_last_not_of(" \t");
        pieces.push_back(a == std::string::npos ? std::string() : piece.substr(a, b - a + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += items[i];
    }
    return out;
}

std::string JoinedSizes(const std::vector<int>& sizes, int count) {
    std::string out;
    // Stops at the shorter of count and the list, so a FieldCount above the number of sizes is
    // harmless here.
    for (int i = 0; i < count && i < static_cast<int>(sizes.size()); ++i) {
        if (i) out += ',';
        out += std::to_string(sizes[i]);
    }
    return out;
}

// Plain ASCII letters only, so bytes above 127 are left alone whatever the locale.
bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

void RTrimSpaces(char* text) {
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == ' ') text[--len] = 0;
}

}  // namespace

// SpecName is not reset here.
void DataSourceSpec::Clear() {
    Path[0] = 0;
    Delimiter = 0;
    QuoteChar = 0;
    FieldNamesOnFirstLine = false;
    FieldCount = 0;
    FieldNames.clear();
    FieldSizes.clear();
    ConnectionString.clear();
    TableName.clear();
    CommandText.clear();
}

// Takes a character code or the character itself: "44" and "," both give a comma, and "9" gives
// the tab, not the digit. A sign without a digit stands for itself, so "-" is a minus. An empty
// value gives 0, which means that there is no such character.
char DataSourceSpec::ParseCharValue(const char* text) {
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (isdigit(static_cast<unsigned char>(*p))) return static_cast<char>(strtol(text, nullptr, 10));
    return text[0];
}

// True for "true" in any case and for a number other than zero: "1" and "-1" are true, while "0",
// "yes" and an empty value are false.
bool DataSourceSpec::ParseBoolValue(const char* text) {
    if (strcasecmp(text, "true") == 0) return true;
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') ++p;
    return isdigit(static_cast<unsigned char>(*p)) && strtol(text, nullptr, 10) != 0;
}

// Keys that are absent leave their members as they were. A nonzero code may leave the spec partly
// filled, so it should not be used after one.
int DataSourceSpec::ReadSection(IniSection* section, const std::string& directory) {
    if (IniEntry* e = section->FindEntry("Path")) snprintf(Path, sizeof Path, "%s", e->Value().c_str());
    if (IniEntry* e = section->FindEntry("Delimiter")) Delimiter = ParseCharValue(e->Value().c_str());
    if (IniEntry* e = section->FindEntry("QuoteChar")) QuoteChar = ParseCharValue(e->Value().c_str());
    if (IniEntry* e = section->FindEntry("FieldNamesOnFirstLine"))
        FieldNamesOnFirstLine = ParseBoolValue(e->Value().c_str());
    if (IniEntry* e = section->FindEntry("ConnectionString")) ConnectionString = e->Value();
    if (IniEntry* e = section->FindEntry("TableName")) TableName = e->Value();
    if (IniEntry* e = section->FindEntry("CommandText")) CommandText = e->Value();
    if (IniEntry* e = section->FindEntry("FieldNames")) {
        FieldNames = SplitList(e->Value());
        for (std::string& name : FieldNames)
            if (name.size() > kNameLength) name.resize(kNameLength);
        // The count is taken from the names first, so that the sizes below can be checked against
        // it.
        FieldCount = static_cast<int>(FieldNames.size());
    }
    if (IniEntry* e = section->FindEntry("FieldSizes")) {
        std::vector<std::string> pieces = SplitList(e->Value());
        // A count of 0 means that no names were given, and then the sizes alone decide how many
        // fields there are.
        if (FieldCount != 0 && FieldCount != static_cast<int>(pieces.size())) {
            fprintf(stderr, "\nFor the file %s\n\tthere are %d field names, but %zd field sizes\n", Path, FieldCount,
                    pieces.size());
            return ERR_DSSPEC_SIZES_COUNT;
        }
        FieldSizes.clear();
        FieldCount = static_cast<int>(pieces.size());
        for (const std::string& piece : pieces) {
            long size = strtol(piece.c_str(), nullptr, 10);
            // Text that is not a number parses as 0 and is refused with the zero sizes. The upper
            // limit keeps the cast to int exact.
            if (size <= 0 || size > 0x7FFFFFFF) {
                fprintf(stderr, "\nFor the file %s\n\tthere are zero length field sizes:\n\t%s\n", Path,
                        e->Value().c_str());
                return ERR_DSSPEC_ZERO_SIZE;
            }
            FieldSizes.push_back(static_cast<int>(size));
        }
    }
    // Comes last because it needs the path, the delimiter or sizes, and any names to compare with.
    return ReadFieldNamesFromFile(directory);
}

int DataSourceSpec::ReadFieldNamesFromFile(const std::string& directory) {
    if (Path[0] == 0 || !FieldNamesOnFirstLine) return 0;
    // The directory is put before Path as it stands, so it has to end in '/': "raw/" and "in.txt"
    // give "raw/in.txt".
    const std::string path = directory.empty() || Path[0] == '/' ? std::string(Path) : directory + Path;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        fprintf(stderr, "\nCannot open data file: %s\n", path.c_str());
        return ERR_DSSPEC_OPEN;
    }
    // The whole first line, whatever its length.
    std::string line;
    // An int and not a char, so that a byte of 255 is not taken for EOF.
    int c;
    bool any = false;
    while ((c = fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    fclose(file);
    // Tells a file without a single byte from one whose first line is empty; the latter goes on
    // and fails further down for having no names.
    if (!any) {
        fprintf(stderr, "\nCannot read file: %s\n", Path);
        return ERR_DSSPEC_READ;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = line.c_str();  // a NUL byte ends the line

    // The line as a record of 64 fields (a fixed-width line as its own fields only).
    DataSourceSpec probe = *this;
    // The work is done on a copy, so the larger count does not disturb this spec. SplitLine points
    // the slots that the line does not fill at empty text.
    if (probe.Delimiter) probe.FieldCount = 64;
    int fields = probe.FieldCount;
    std::vector<char> buffer(line.begin(), line.end());
    // A fixed-width split may insert a terminator per field, so the buffer has that much room
    // beyond the line.
    buffer.resize(line.size() + static_cast<size_t>(fields) + 1, 0);
    std::vector<char*> pointers(static_cast<size_t>(fields) + 1);
    // Neither normalised nor trimmed: the names keep their case, and blanks around a delimited
    // name stay part of it.
    if (!probe.SplitLine(buffer.data(), pointers.data(), false, false)) {
        fprintf(stderr, "\nFirst line on file '%s' badly formatted\n", Path);
        return ERR_DSSPEC_FIRST_LINE;
    }
    std::vector<std::string> found;
    for (int i = 1; i <= fields && found.size() < 63; ++i) {
        // The first empty name ends the list: "A,B,,D" gives two names, and with a FieldCount of 4
        // the check below then refuses the file.
        if (pointers[i][0] == 0) break;
        found.push_back(std::string(pointers[i]).substr(0, kNameLength));
    }
    if (found.empty()) {
        fprintf(stderr, "\nNo field names on first line of file: %s\n", Path);
        return ERR_DSSPEC_NO_NAMES;
    }
    if (FieldCount != 0 && FieldCount != static_cast<int>(found.size())) {
        fprintf(stderr, "\nField count out for file '%s'\n Spec:%d, Actual:%d.\n", Path, FieldCount,
                static_cast<int>(found.size()));
        return ERR_DSSPEC_NAME_COUNT;
    }
    if (!FieldNames.empty()) {
        for (size_t i = 0; i < found.size(); ++i) {
            // FieldNames can be shorter than the count just checked; a missing name compares as
            // empty and so differs.
            const char* spec = i < FieldNames.size() ? FieldNames[i].c_str() : "";
            if (strcasecmp(spec, found[i].c_str()) != 0) {
                fprintf(stderr, "\nField name out for field %d in file '%s'\n Spec name: '%s', Actual name: '%s'\n",
                        static_cast<int>(i) + 1, Path, spec, found[i].c_str());
                return ERR_DSSPEC_NAME_DIFFERS;
            }
        }
    } else {
        // Taken only when the spec has no names. Otherwise the spec keeps its own spelling, since
        // the comparison ignores case.
        FieldNames = found;
    }
    FieldCount = static_cast<int>(found.size());
    return 0;
}

void DataSourceSpec::Write(FILE* file) const {
    fprintf(file, "Path=%s\n", Path);
    // Written as a number so that tabs, commas and other awkward characters survive: ',' becomes
    // 44 and byte 167 becomes -89, which ParseCharValue turns back into the same byte. No line is
    // written for 0.
    if (Delimiter) fprintf(file, "Delimiter=%d\n", static_cast<int>(static_cast<signed char>(Delimiter)));
    if (QuoteChar) fprintf(file, "QuoteChar=%d\n", static_cast<int>(static_cast<signed char>(QuoteChar)));
    fprintf(file, "FieldNamesOnFirstLine=%s\n", FieldNamesOnFirstLine ? "True" : "False");
    if (!ConnectionString.empty()) fprintf(file, "ConnectionString=%s\n", kHidden);
    if (!TableName.empty()) fprintf(file, "TableName=%s\n", TableName.c_str());
    if (!CommandText.empty()) fprintf(file, "CommandText=%s\n", kHidden);
    if (FieldCount && !FieldNames.empty()) fprintf(file, "FieldNames=%s\n", Joined(FieldNames).c_str());
    if (FieldCount && !FieldSizes.empty()) fprintf(file, "FieldSizes=%s\n", JoinedSizes(FieldSizes, FieldCount).c_str());
}

// Sets the same keys under the same conditions as Write, so the two have to be changed together. A
// key that is passed over here is not removed if the section already has it.
void DataSourceSpec::WriteSection(IniSection* section) const {
    section->SetString("Path", Path);
    if (Delimiter) section->SetInt("Delimiter", static_cast<signed char>(Delimiter));
    if (QuoteChar) section->SetInt("QuoteChar", static_cast<signed char>(QuoteChar));
    section->SetBool("FieldNamesOnFirstLine", FieldNamesOnFirstLine);
    if (!ConnectionString.empty()) section->SetString("ConnectionString", kHidden);
    if (!TableName.empty()) section->SetString("TableName", TableName);
    if (!CommandText.empty()) section->SetString("CommandText", kHidden);
    if (FieldCount && !FieldNames.empty()) section->SetString("FieldNames", Joined(FieldNames));
    if (FieldCount && !FieldSizes.empty()) section->SetString("FieldSizes", JoinedSizes(FieldSizes, FieldCount));
}

// Gives a field number from 1, or 0 for none. Names are tried first, so a field named "2" is found
// by its name before the text is read as a number. A number is not checked against FieldCount: "7"
// gives 7 in a spec of three fields, and "-1" gives -1.
int DataSourceSpec::FieldNumber(const char* text) const {
    for (size_t i = 0; i < FieldNames.size() && static_cast<int>(i) < FieldCount; ++i)
        if (strcasecmp(FieldNames[i].c_str(), text) == 0) return static_cast<int>(i) + 1;
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!isdigit(static_cast<unsigned char>(*p))) return 0;
    errno = 0;
    long n = strtol(text, nullptr, 10);
    // A number that overflows long or does not fit an int counts as no field.
    return errno || n > 0x7FFFFFFF || n < -0x7FFFFFFF ? 0 : static_cast<int>(n);
}

// An absent key leaves field untouched, while a present but unknown one sets it to 0 and prints a
// message without failing. allowEmpty just silences the message for an empty value; field still
// becomes 0.
void DataSourceSpec::LookupFieldKey(IniSection* section, const char* key, int& field, bool allowEmpty) const {
    IniEntry* e = section->FindEntry(key);
    if (!e) return;
    field = FieldNumber(e->Value().c_str());
    if (field == 0 && !(e->Value().empty() && allowEmpty))
        fprintf(stderr, "No field '%s' in %s file\n", e->Value().c_str(), SpecName.c_str());
}

// Cuts the line in place and points fields[1] to fields[FieldCount] at the pieces, so line must
// outlive them and fields needs FieldCount + 1 slots. For fixed widths the buffer needs up to
// FieldCount spare bytes. The result tells whether the line is well formed; a wrong number of
// delimited fields shows only in present, which the caller has to compare.
bool DataSourceSpec::SplitLine(char* line, char** fields, bool normalise, bool trim, int* present) const {
    if (normalise) {
        // A replacement must not destroy or create a delimiter or quote. With 'x' as delimiter,
        // upper case would hide it; with '/' as delimiter, turning backslashes into slashes would
        // add new ones. In such cases that one replacement is left out.
        bool keepCase = IsLowerLetter(Delimiter) || IsLowerLetter(QuoteChar);
        bool keepBackquote = Delimiter == '`' || QuoteChar == '`' || Delimiter == '\'' || QuoteChar == '\'';
        bool keepBackslash = Delimiter == '\\' || QuoteChar == '\\' || Delimiter == '/' || QuoteChar == '/';
        for (char* p = line; *p; ++p) {
            if (!keepCase && IsLowerLetter(*p)) *p = static_cast<char>(*p - 'a' + 'A');
            if (!keepBackquote && *p == '`') *p = '\'';
            if (!keepBackslash && *p == '\\') *p = '/';
        }
    }
    char* end = line + strlen(line);
    // All slots start at the terminator of the line, so fields that the line does not reach read
    // as empty text and not as stray pointers.
    fields[0] = end;
    for (int i = 1; i <= FieldCount; ++i) fields[i] = end;
    int found = 0;
    bool ok = true;

    // Delimited fields are trimmed as they are cut (their ends are known then).
    bool trimFields = (normalise || trim) && Delimiter;
    if (Delimiter) {
        // The start of the line, and every delimiter, begins a field.
        bool skipBlanks = QuoteChar && Delimiter != ' ' && QuoteChar != ' ';
        // Tells an empty last field from a missing one. With two fields, "a," ends just after a
        // delimiter and counts 2, while "a" counts 1, which ReadRecord reports as a cut line.
        bool fieldStarts = true;
        bool stopped = false;  // the line ended, or stopped splitting, before the last field was cut
        char* p = line;
        for (int i = 1; i <= FieldCount; ++i) {
            if (skipBlanks) {
                char* q = p;
                while (*q == ' ') ++q;
                // Blanks are skipped only when a quote follows them. Before a plain value they
                // stay, and go later if trimming is on.
                if (*q == QuoteChar) p = q;
            }
            if (*p == 0) {
                if (fieldStarts) ++found;
                stopped = true;
                break;
            }
            ++found;
            fieldStarts = false;
            if (QuoteChar && *p == QuoteChar) {
                char* start = ++p;
                // out trails p, so doubled quotes shrink in place: "a""b" becomes a"b. The loop
                // ends at a quote that is not followed by another.
                char* out = p;
                while (*p && !(*p == QuoteChar && p[1] != QuoteChar)) {
                    if (*p == QuoteChar) ++p;  // a doubled quote stands for one
                    *out++ = *p++;
                }
                fields[i] = start;
                if (*p == 0) {  // no closing quote: the field runs to the end of the line
                    *out = 0;
                    if (trimFields) fields[i] = TrimField(start, out);
                    ok = false;
                    stopped = true;
                    break;
                }
                *out = 0;
                if (trimFields) fields[i] = TrimField(start, out);
                ++p;  // past the closing quote
                if (skipBlanks)
                    while (*p == ' ') ++p;
                // After the closing quote, and blanks where they may be skipped, only a delimiter
                // or the end of the line is accepted.
                if (*p == Delimiter) {
                    ++p;
                    fieldStarts = true;
                } else if (*p) {
                    // Anything else after a closing quote is a stray quote: the
                    // line does not split (the rest would be lost unseen).
                    *p = 0;
                    ok = false;
                    stopped = true;
                    break;
                }
            } else {
                char* start = p;
                char* d = static_cast<char*>(memchr(p, Delimiter, static_cast<size_t>(end - p)));
                char* stop = d ? d : end;
                // A quote inside a plain value, as in a"b,c, marks the line as bad, but the
                // cutting goes on and the fields are still filled.
                if (QuoteChar && memchr(start, QuoteChar, static_cast<size_t>(stop - start))) ok = false;
                fields[i] = start;
                if (d) {
                    *d = 0;
                    p = d + 1;
                    fieldStarts = true;
                } else {
                    p = end;
                }
                // Trimmed with the known end, which saves measuring the field again.
                if (trimFields) fields[i] = TrimField(start, stop);
            }
        }
        // A delimiter after the last field: the line holds more fields than
        // the spec names, counted by the delimiters left.
        if (!stopped && fieldStarts && FieldCount > 0) {
            // With two fields, 6,f,g,h stops at "g,h": one more for g and one for the comma left
            // make 4.
            ++found;
            for (const char* q = p; q < end; ++q)
                if (*q == Delimiter) ++found;
        }
    } else if (!FieldSizes.empty()) {
        char* p = line;
        for (int i = 1; i <= FieldCount && p < end; ++i) {
            int width = i - 1 < static_cast<int>(FieldSizes.size()) ? FieldSizes[i - 1] : 0;
            ++found;
            fields[i] = p;
            // With widths of 3, 3 and 3, "abcdefgh" puts the remaining "gh" in the third field.
            // The line still counts as well formed.
            if (width <= 0 || width > end - p) {
                p = end;  // runs past the end of the line: the rest of it, untrimmed
                break;
            }
            char* last = p + width - 1;
            // A column ending in a blank has room for its terminator: "ab def" becomes "ab" and
            // "def" without moving the rest for the first field.
            if (isspace(static_cast<unsigned char>(*last))) {
                *last = 0;
                for (char* t = last; t > p && t[-1] == ' '; --t) t[-1] = 0;
                p = last + 1;
            } else {
                // A full column has no byte to spare, so the rest of the line, with its
                // terminator, moves right by one: "abcdef" becomes "abc", a NUL and "def", and end
                // goes from 6 to 7. This is what the spare bytes of the buffer are for.
                memmove(p + width + 1, p + width, static_cast<size_t>(end - (p + width)) + 1);
                p[width] = 0;
                ++end;
                p += width + 1;
            }
        }
        // The line may have grown, so the slots set at the start no longer point at its end and
        // are set again. Fields already cut lie to the left of each move and stay right.
        for (int i = found + 1; i <= FieldCount; ++i) fields[i] = end;
        fields[0] = end;
    } else {
        // With neither a delimiter nor sizes there is no way to split, so the line is refused with
        // no fields found.
        ok = false;
    }

    // Fixed-width fields are trimmed here, once they are all terminated; delimited ones were
    // trimmed as they were cut.
    if ((normalise || trim) && !trimFields)
        for (int i = 1; i <= FieldCount; ++i) fields[i] = TrimField(fields[i]);
    if (present) *present = found;
    return ok;
}

// Works on a copy with the spare room that SplitLine needs, so the caller's line is unchanged. The
// list gets FieldCount strings, with field 1 at index 0, and is filled even when the line is bad.
// A negative FieldCount fails and leaves the list alone.
bool DataSourceSpec::SplitLineToList(const char* line, std::vector<std::string>& list, bool normalise,
                                     bool trim) const {
    if (FieldCount < 0) return false;
    size_t length = strlen(line);
    std::vector<char> copy(length + static_cast<size_t>(FieldCount) + 1, 0);
    memcpy(copy.data(), line, length);
    std::vector<char*> fields(static_cast<size_t>(FieldCount) + 1);
    bool ok = SplitLine(copy.data(), fields.data(), normalise, trim);
    list.assign(static_cast<size_t>(FieldCount), std::string());
    for (int i = 1; i <= FieldCount; ++i) list[static_cast<size_t>(i) - 1] = fields[i];
    return ok;
}

// Finds field n of an unsplit line without changing it. out must hold max + 1 bytes; a longer
// value is cut to max and still returns true. Delimited values are not trimmed.
bool DataSourceSpec::GetField(const char* line, int n, char* out, int max) const {
    // Set first so that the early returns below leave a valid, empty text.
    out[0] = 0;
    if (n < 1 || max < 0) return false;
    auto copy = [&](const char* from, size_t length) {
        if (length > static_cast<size_t>(max)) length = static_cast<size_t>(max);
        memcpy(out, from, length);
        out[length] = 0;
    };
    if (Delimiter && QuoteChar) {
        const char* p = line;
        for (int i = 1; i < n; ++i) {
            if (*p == QuoteChar) {
                ++p;
                for (;;) {
                    if (*p == 0) return false;
                    if (*p == QuoteChar) {
                        if (p[1] == QuoteChar) {
                            p += 2;
                            continue;
                        }
                        break;
                    }
                    ++p;
                }
                ++p;
                // The delimiter must follow the closing quote at once. Blanks in between, which
                // SplitLine skips for most delimiters, make the lookup fail here.
                if (*p != Delimiter) return false;
                ++p;
            } else {
                while (*p && *p != Delimiter) {
                    if (*p == QuoteChar) return false;
                    ++p;
                }
                // The line ended before field n was reached.
                if (*p != Delimiter) return false;
                ++p;
            }
        }
        if (*p == QuoteChar) {
            // Copied up to the closing quote, doubled quotes taken once; a
            // missing closing quote copies the rest and fails.
            ++p;
            size_t length = 0;
            for (;;) {
                if (*p == 0) return false;
                if (*p == QuoteChar) {
                    if (p[1] != QuoteChar) return true;
                    ++p;
                }
                // Characters beyond max are dropped, but the scan runs on to the closing quote,
                // because the result depends on finding it.
                if (length < static_cast<size_t>(max)) {
                    out[length++] = *p;
                    out[length] = 0;
                }
                ++p;
            }
        }
        const char* d = strchr(p, Delimiter);
        size_t length = d ? static_cast<size_t>(d - p) : strlen(p);
        copy(p, length);
        // The value has been copied even when a stray quote in it makes the result false.
        return memchr(p, QuoteChar, length) == nullptr;
    }
    if (Delimiter) {
        // Without a quote character, delimiters alone are counted. In "a," field 2 exists and is
        // empty, while field 3 fails.
        const char* p = line;
        for (int i = 1; i < n; ++i) {
            p = strchr(p, Delimiter);
            if (!p) return false;
            ++p;
        }
        const char* d = strchr(p, Delimiter);
        copy(p, d ? static_cast<size_t>(d - p) : strlen(p));
        return true;
    }
    if (FieldSizes.empty() || n > FieldCount || n > static_cast<int>(FieldSizes.size())) return false;
    size_t start = 0;
    for (int i = 1; i < n; ++i) start += static_cast<size_t>(FieldSizes[static_cast<size_t>(i) - 1]);
    size_t width = static_cast<size_t>(FieldSizes[static_cast<size_t>(n) - 1]);
    size_t length = strlen(line);
    // The column must lie wholly inside the line. With widths of 3, 3 and 3, field 3 starts at 6
    // and needs nine characters, so "abcdefgh" fails here although SplitLine would give "gh".
    if (start + width > length) return false;
    copy(line + start, width);
    // Only blanks at the end are dropped; leading ones are kept.
    RTrimSpaces(out);
    return true;
}

// Builds a line from values[1] to values[FieldCount]; slot 0 is not read and a null counts as
// empty. size includes the terminator. When a field does not fit the result is false, and out
// holds the fields before it, terminated.
bool DataSourceSpec::JoinFields(char* out, int size, const char* const* values) const {
    if (size < 1) return false;
    out[0] = 0;
    size_t used = 0;
    const size_t room = static_cast<size_t>(size);
    for (int i = 1; i <= FieldCount; ++i) {
        const char* value = values[i] ? values[i] : "";
        size_t length = strlen(value);
        if (Delimiter) {
            size_t need = (i > 1 ? 1 : 0) + length;
            // Non-empty values are quoted whether or not they need it; empty ones are written
            // bare. For a second value a"b the need is 1 for the delimiter, 3 characters, 2 quotes
            // and 1 for doubling, 7 in all.
            if (QuoteChar && length) {
                need += 2;
                for (const char* p = value; *p; ++p)
                    if (*p == QuoteChar) ++need;
            }
            // Tested before a byte is written, with one kept for the terminator, so a field goes
            // in whole or not at all.
            if (used + need + 1 > room) return false;
            if (i > 1) out[used++] = Delimiter;
            if (QuoteChar && length) {
                out[used++] = QuoteChar;
                for (const char* p = value; *p; ++p) {
                    // Quotes in the value are doubled, which SplitLine undoes when it reads the
                    // line.
                    if (*p == QuoteChar) out[used++] = QuoteChar;
                    out[used++] = *p;
                }
                out[used++] = QuoteChar;
            } else {
                memcpy(out + used, value, length);
                used += length;
            }
            out[used] = 0;
        } else {
            size_t width = i - 1 < static_cast<int>(FieldSizes.size()) ? static_cast<size_t>(FieldSizes[i - 1]) : 0;
            if (used + width + 1 > room) return false;
            // A value longer than its column is cut without a failure, and a shorter one is
            // padded: with width 3, "abcd" becomes "abc" and "ab" gets one blank. A field without
            // a size takes no room.
            size_t take = length < width ? length : width;
            memcpy(out + used, value, take);
            memset(out + used + take, ' ', width - take);
            used += width;
            out[used] = 0;
        }
    }
    return true;
}
