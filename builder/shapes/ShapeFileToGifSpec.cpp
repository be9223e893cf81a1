// The shape-file-to-GIF spec: reading, the cross-checks after reading,
// filters, dBASE correlation files and writing.

#include "builder/shapes/ShapeFileToGifSpec.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/IniFile.h"
#include "utilities/shapes/ShapeFile.h"

namespace {

// Strips spaces and tabs only. Blank text returns early because substr would throw on a start of
// npos. For "  ab " first is 2 and the last kept character is at 3, so 2 characters are taken.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Comma-separated names, each trimmed; empty names are kept.
std::vector<std::string> SplitNames(const std::string& text) {
    // "A, B," gives "A", "B" and an empty name. Empty text still gives one empty name, so a caller
    // that wants no names must test for it first, as ReadSection does for FieldNames.
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        names.push_back(Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    // No space follows the comma and nothing is quoted. Check compares two lists joined this way,
    // so both sides must keep the same form.
    for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
    return out;
}

// The value of a key, when the section has it.
bool Value(IniSection& section, const std::string& key, std::string& value) {
    // When the key is missing, value is left as it was; callers rely on that to keep a default.
    IniEntry* entry = section.FindEntry(key);
    if (!entry) return false;
    value = entry->Value();
    return true;
}

// Only the word True, in any case, counts as true; a missing key, "1" or "Yes" is false.
bool BoolValue(IniSection& section, const char* key) {
    std::string value;
    return Value(section, key, value) && strcasecmp(value.c_str(), "True") == 0;
}

// Index of the first name equal to name without case; -1 for none.
int IndexOfName(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Reads one section into a cleared spec and stops with a nonzero code at the first error, after
// printing the reason. Filters and the overlap field are taken as text here; Check later tests
// them against the shape file itself.
int ShapeFileSpec::ReadSection(IniSection& section) {
    Clear();
    const char* name = section.GetName();
    std::string value;
    if (Value(section, "FieldNames", value) && !value.empty()) FieldNames = SplitNames(value);
    if (Value(section, "Path", value)) Paths.push_back(ExpandPathVariable(value));
    // Numbered keys are read up to the first gap: with Path1 and Path3 present, only Path1 is
    // taken. A plain Path comes before them, which matters because Check looks at the first path
    // only.
    for (int n = 1; Value(section, "Path" + std::to_string(n), value); ++n) Paths.push_back(ExpandPathVariable(value));
    HashIndex = Value(section, "IndexType", value) && strcasecmp(value.c_str(), "hin") == 0;
    if (Value(section, "IndexCreationPrecision", value)) {
        // A number at the start of the text; anything else leaves the default.
        const char* p = value.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        long number = 0;
        bool digits = false;
        // Reading stops once the number reaches 1000, so a long row of digits cannot overflow:
        // "99999" ends as 9999 and fails the range test below. "3abc" gives 3, and text without a
        // leading digit leaves digits false.
        for (; isdigit(static_cast<unsigned char>(*p)) && number < 1000; ++p, digits = true) number = number * 10 + (*p - '0');
        if (negative) number = -number;
        if (digits && number >= 0 && number <= 4) IndexCreationPrecision = static_cast<unsigned>(number);
    }
    MoreBytesPerShape = BoolValue(section, "MoreBytesPerShape");
    Reindex = BoolValue(section, "Reindex");
    // The unnumbered Filter is kept apart from Filter1, Filter2 and so on: Check allows it just
    // the equal operator and a field of the shape file, while the numbered ones may use each
    // operator and correlation files too.
    Value(section, "Filter", GridFilter);
    for (int n = 1; Value(section, "Filter" + std::to_string(n), value); ++n) FilterTexts.push_back(value);
    if (HashIndex && (!GridFilter.empty() || !FilterTexts.empty())) {
        fprintf(stderr, "Filter doesn't work with IndexType=hin\n");
        return ERR_SHAPESPEC_FILTER_WITH_HIN;
    }
    if (Value(section, "OverlapResolution", value)) {
        // The length test also keeps size() - 5 below from wrapping round. "Max(POP)" has 8
        // characters, so 3 are taken from position 4: "POP". "Max()" passes and leaves the field
        // empty, which Check and Write treat as no overlap rule.
        if (value.size() < 5 || strncasecmp(value.c_str(), "Max(", 4) != 0 || value.back() != ')') {
            fprintf(stderr, "OverlapResolution function must be Max()\n");
            return ERR_SHAPESPEC_OVERLAP;
        }
        OverlapField = value.substr(4, value.size() - 5);
    }
    if (FieldNames.empty()) {
        fprintf(stderr, "\nNo FieldNames defined in [%s] section\n", name);
        return -1;
    }
    if (Paths.empty()) {
        fprintf(stderr, "\nNo Paths defined in [%s] section\n", name);
        return -1;
    }
    return 0;
}

void CorrelationFileSpec::Clear() {
    DataSourceSpec::Clear();
    DbfFiles.clear();
    JoinField.clear();
    ShapeFileJoinField.clear();
    // -1 means not resolved yet. Check fills these in and takes a JoinShapeFileNumber still below
    // 0 as a field that no shape file has.
    JoinFieldNumber = ShapeJoinFieldNumber = JoinShapeFileNumber = -1;
    FieldsToUse.clear();
    FieldNumbersToUse.clear();
}

void ShapeFileToGifSpec::Clear() {
    ShapeFiles.clear();
    Gif.Clear();
    DumpCodeLatLong = ListShapesNotInArf = false;
    CountField.clear();
    // 0 means no count field, since Check stores the position counted from 1.
    CountFieldNumber = 0;
    CorrelationFiles.clear();
}

// The file is parsed twice: Gif reads its own part, then the sections for shape files, options and
// correlation files are read here. Check comes last because it compares names across all of them.
// On a nonzero return the spec may be partly filled and should not be used.
int ShapeFileToGifSpec::Read(const char* path) {
    Clear();
    if (int rc = Gif.Read(path)) return rc;
    IniFile ini;
    std::string error;
    if (int rc = ini.Read(path, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    if (IniSection* section = ini.FindSection("ShapeFile")) {
        ShapeFileSpec entry;
        if (int rc = entry.ReadSection(*section)) return rc;
        ShapeFiles.push_back(std::move(entry));
        // The plain section excludes the numbered ones. Once this test has passed, the loop below
        // finds no ShapeFile1 and ends at once.
        if (ini.FindSection("ShapeFile1")) {
            fprintf(stderr, "\nCannot have [ShapeFile] & [ShapeFile1] sections\n");
            return -1;
        }
    }
    // Sections must be numbered from 1 without a gap; the first missing number ends the list. The
    // correlation files below follow the same rule.
    for (int n = 1;; ++n) {
        IniSection* section = ini.FindSection("ShapeFile" + std::to_string(n));
        if (!section) break;
        ShapeFileSpec entry;
        if (int rc = entry.ReadSection(*section)) return rc;
        ShapeFiles.push_back(std::move(entry));
    }
    if (IniSection* section = ini.FindSection("ShapeFileToGif")) {
        DumpCodeLatLong = BoolValue(*section, "DumpCodeLatLong");
        ListShapesNotInArf = BoolValue(*section, "ListShapesNotInArf");
        Value(*section, "CountField", CountField);
    }
    for (int n = 1;; ++n) {
        const std::string name = "CorrelationFile" + std::to_string(n);
        IniSection* section = ini.FindSection(name);
        if (!section) break;
        CorrelationFileSpec entry;
        entry.SpecName = name;
        if (int rc = entry.ReadSection(section)) return rc;
        std::string value;
        if (Value(*section, "DbfFile1", value)) {
            // Must be tested before ReadDbfFieldNames, which sets Path and FieldNames itself;
            // afterwards, values from the section could not be told from derived ones.
            if (entry.Path[0] || !entry.ConnectionString.empty() || !entry.FieldNames.empty()) {
                fprintf(stderr, "\nDbfFile1 incompatible with Path, FieldNames and ConnectionString in [%s] section\n",
                        name.c_str());
                return -1;
            }
            const std::string first = ExpandPathVariable(value);
            // Runs before the DBF list and the join keys are stored, because it begins by clearing
            // the spec.
            if (int rc = ReadDbfFieldNames(entry, first, "tmp")) return rc;
            entry.DbfFiles.push_back(first);
            for (int k = 2; Value(*section, "DbfFile" + std::to_string(k), value); ++k) {
                const std::string next = ExpandPathVariable(value);
                entry.DbfFiles.push_back(next);
                // Each further DBF file is compared with the first one, so the first must already
                // be in the list. A mismatch fails the whole read.
                if (int rc = CheckDbfFileMatches(entry, next)) return rc;
            }
        } else if (!entry.Path[0]) {
            fprintf(stderr, "\nMissing Path in [%s] section\n", name.c_str());
            return -1;
        }
        if (!Value(*section, "JoinField", entry.JoinField)) {
            fprintf(stderr, "\nMissing JoinField in [%s] section\n", name.c_str());
            return -1;
        }
        if (!Value(*section, "ShapeFileJoinField", entry.ShapeFileJoinField)) {
            fprintf(stderr, "\nMissing ShapeFileJoinField in [%s] section\n", name.c_str());
            return -1;
        }
        if (Value(*section, "FieldsToUse", value)) entry.FieldsToUse = SplitNames(value);
        CorrelationFiles.push_back(std::move(entry));
    }
    return Check();
}

// Turns names into field numbers and tests the sections against each other, stopping at the first
// error. It also changes the spec: it fills in default fields, may drop the sorted flag and builds
// Filters. FieldNumbersToUse is appended to and JoinShapeFileNumber is taken to start at -1, so
// both must be as Clear leaves them.
int ShapeFileToGifSpec::Check() {
    for (CorrelationFileSpec& c : CorrelationFiles) {
        c.JoinFieldNumber = IndexOfName(c.FieldNames, c.JoinField);
        if (c.JoinFieldNumber < 0) {
            fprintf(stderr, "JoinField '%s' not in list of field names\n", c.JoinField.c_str());
            return -1;
        }
        // The last shape file that has the field is the one joined.
        for (size_t s = 0; s < ShapeFiles.size(); ++s) {
            const int field = IndexOfName(ShapeFiles[s].FieldNames, c.ShapeFileJoinField);
            if (field >= 0) {
                c.JoinShapeFileNumber = static_cast<int>(s);
                c.ShapeJoinFieldNumber = field;
            }
        }
        if (c.JoinShapeFileNumber < 0) {
            fprintf(stderr, "ShapeFileJoinField '%s' not in shape file field names\n", c.ShapeFileJoinField.c_str());
            return -1;
        }
        if (!c.FieldsToUse.empty()) {
            for (const std::string& use : c.FieldsToUse) {
                const int field = IndexOfName(c.FieldNames, use);
                if (field < 0) {
                    fprintf(stderr, "FieldsToUse field '%s' not in list of field names\n", use.c_str());
                    return -1;
                }
                // Keeps FieldNumbersToUse parallel to FieldsToUse: entry i is the position in
                // FieldNames of the i-th field used.
                c.FieldNumbersToUse.push_back(field);
            }
        } else {
            // Without FieldsToUse, every field but the join field is used. With fields Code, Name,
            // Pop joined on Code, the result is Name and Pop with numbers 1 and 2.
            for (size_t i = 0; i < c.FieldNames.size(); ++i)
                if (static_cast<int>(i) != c.JoinFieldNumber) {
                    c.FieldsToUse.push_back(c.FieldNames[i]);
                    c.FieldNumbersToUse.push_back(static_cast<int>(i));
                }
        }
    }

    // The output fields must come in a fixed order: AddressId if there is a primary key, then the
    // fields of each shape file, then those used from each correlation file. This has to follow
    // the loop above, which may have filled in FieldsToUse.
    std::vector<std::string> expected;
    if (Gif.PrimaryKeyField) expected.push_back("AddressId");
    for (const ShapeFileSpec& s : ShapeFiles) expected.insert(expected.end(), s.FieldNames.begin(), s.FieldNames.end());
    for (const CorrelationFileSpec& c : CorrelationFiles)
        expected.insert(expected.end(), c.FieldsToUse.begin(), c.FieldsToUse.end());
    const std::string have = JoinNames(Gif.FieldNames), want = JoinNames(expected);
    // Comparing the joined text makes count and order matter but not case: "Name,Code" does not
    // match "Code,Name", while "name,code" matches "Name,Code".
    if (strcasecmp(have.c_str(), want.c_str()) != 0) {
        fprintf(stderr, "Spec Error. FieldNames in [GeographicalCodeFile] section:\n         : %s\nexpecting: %s\n",
                have.c_str(), want.c_str());
        return -1;
    }
    if (Gif.ArfFileLevel != ArfFileLevel_Point) {
        fprintf(stderr, "Spec Error. ArfFileLevel must be Point\n");
        return -1;
    }
    // This combination is no error: the flag is switched off with a log line and the checks go on.
    if (Gif.PrimaryKeyField && Gif.FileAlreadySorted) {
        WriteErrorLog("FileAlreadySorted ignored in spec");
        Gif.FileAlreadySorted = false;
    }
    CountFieldNumber = 0;
    if (!CountField.empty()) {
        // Stops at the first match and stores its position plus 1, so the third field gives 3 and
        // 0 stays free for not found.
        for (size_t i = 0; i < Gif.Fields.size() && !CountFieldNumber; ++i)
            if (strcasecmp(Gif.Fields[i].OutputName.c_str(), CountField.c_str()) == 0)
                CountFieldNumber = static_cast<int>(i) + 1;
        if (!CountFieldNumber) {
            fprintf(stderr, "Spec Error. CountField '%s' not found\n", CountField.c_str());
            return -1;
        }
    }

    for (ShapeFileSpec& s : ShapeFiles) {
        // A shape file with no filter and no overlap field is not opened, so a wrong path in it
        // does not show up here. For the others only the first path is opened, and its fields
        // stand for the rest.
        if (s.Paths.empty() || (s.GridFilter.empty() && s.FilterTexts.empty() && s.OverlapField.empty())) continue;
        ShapeFileReader reader;
        std::string error;
        if (int rc = reader.Open(s.Paths[0], error, OpenPafType_Disk)) {
            fprintf(stderr, "\nOpening shape file '%s' failed with error %d: %s\n", s.Paths[0].c_str(), rc, error.c_str());
            return rc;
        }
        if (!s.OverlapField.empty() && reader.FieldNameToNumber(s.OverlapField.c_str()) < 0) {
            fprintf(stderr, "\nField '%s' doesn't exist in shape file '%s'\n", s.OverlapField.c_str(), s.Paths[0].c_str());
            return ERR_SHAPESPEC_NO_FIELD;
        }
        if (!s.GridFilter.empty()) {
            std::string field, value;
            int op = 0, file = 0, number = 0;
            // This pass only validates: the split parts and numbers are dropped and GridFilter
            // keeps its text.
            if (int rc = SplitFilter(s.GridFilter, field, value, op)) return rc;
            if (int rc = ResolveFilterField(reader, field, file, number)) return rc;
            if (file != 0) {
                fprintf(stderr, "\nFor correlation file filters, use Filter1=, Filter2=, etc.\n");
                return ERR_SHAPESPEC_GRID_CORRELATION;
            }
            if (op != FilterOperator_Equal) {
                fprintf(stderr, "\nOperator not supported in filter: %s\n", s.GridFilter.c_str());
                return ERR_SHAPESPEC_GRID_OPERATOR;
            }
        }
        // Emptied first so that running the check again does not double the filters.
        s.Filters.clear();
        for (const std::string& text : s.FilterTexts) {
            AttributeFilter filter;
            std::string field;
            if (int rc = SplitFilter(text, field, filter.Value, filter.Operator)) return rc;
            if (int rc = ResolveFilterField(reader, field, filter.FileNumber, filter.FieldNumber)) return rc;
            // The date is fixed at this moment and only in the resolved filter. FilterTexts keeps
            // the word Today, so Write puts out the word and not the date.
            ExpandTodayValue(filter.Value);
            s.Filters.push_back(filter);
        }
    }
    return 0;
}

// Resolves "Field" to file 0, the shape file, and "CorrelationFile2.Field" to file 2. File numbers
// count correlation files from 1, while field numbers count from 0. The text is cut at its first
// dot, and both parts are trimmed.
int ShapeFileToGifSpec::ResolveFilterField(const ShapeFileReader& reader, const std::string& text, int& file,
                                           int& field) const {
    const size_t dot = text.find('.');
    const std::string filePart = dot == std::string::npos ? std::string() : Trimmed(text.substr(0, dot));
    const std::string fieldPart = Trimmed(dot == std::string::npos ? text : text.substr(dot + 1));
    file = field = 0;
    if (fieldPart.empty()) {
        // Empty text without a dot is accepted and leaves file and field at 0; with a dot, a field
        // name is required.
        if (dot == std::string::npos) return 0;
        fprintf(stderr, "\nNo field name after dot: '%s.'\n", filePart.c_str());
        return ERR_SHAPESPEC_NO_FIELD;
    }
    if (dot == std::string::npos) {
        field = reader.FieldNameToNumber(fieldPart.c_str());
        if (field < 0) {
            fprintf(stderr, "\nField '%s' doesn't exist in shape file '%s'\n", fieldPart.c_str(), reader.FileName().c_str());
            return ERR_SHAPESPEC_NO_FIELD;
        }
        return 0;
    }
    // 15 is the length of "CorrelationFile"; what follows must be one to five digits. That limit
    // keeps atoi within range, at most 99999, and any other form leaves n at 0, which the next
    // test refuses.
    const std::string digits = filePart.size() > 15 ? filePart.substr(15) : std::string();
    const bool numbered = strncasecmp(filePart.c_str(), "CorrelationFile", 15) == 0 && !digits.empty() &&
                          digits.size() < 6 && digits.find_first_not_of("0123456789") == std::string::npos;
    const int n = numbered ? atoi(digits.c_str()) : 0;
    if (n < 1 || n > static_cast<int>(CorrelationFiles.size())) {
        fprintf(stderr, "\nInvalid filter file: '%s'\n", filePart.c_str());
        return ERR_SHAPESPEC_FILTER_FILE;
    }
    field = IndexOfName(CorrelationFiles[static_cast<size_t>(n) - 1].FieldNames, fieldPart);
    if (field < 0) {
        fprintf(stderr, "\nField '%s' doesn't exist in correlation file %d\n", fieldPart.c_str(), n);
        field = 0;
        return ERR_SHAPESPEC_NO_FIELD;
    }
    // Set last, so file is still 0 on each failing return.
    file = n;
    return 0;
}

// Writes the spec in a form that Read accepts, though not key for key as it was read: a lone
// [ShapeFile] becomes [ShapeFile1], a plain Path becomes Path1, and paths are written as already
// expanded.
int ShapeFileToGifSpec::Write(const char* path) const {
    IniFile ini;
    Gif.WriteSection(ini);
    for (size_t i = 0; i < ShapeFiles.size(); ++i) {
        const ShapeFileSpec& s = ShapeFiles[i];
        IniSection* section = ini.AddSection("ShapeFile" + std::to_string(i + 1));
        if (!s.FieldNames.empty()) section->SetString("FieldNames", JoinNames(s.FieldNames));
        for (size_t p = 0; p < s.Paths.size(); ++p) section->SetString("Path" + std::to_string(p + 1), s.Paths[p]);
        // Only settings that differ from what a missing key means are written here and in the
        // switches below. The precision is written each time, so a default becomes explicit.
        if (s.HashIndex) section->SetString("IndexType", "hin");
        section->SetInt("IndexCreationPrecision", static_cast<int>(s.IndexCreationPrecision));
        if (s.MoreBytesPerShape) section->SetBool("MoreBytesPerShape", true);
        if (s.Reindex) section->SetBool("Reindex", true);
        if (!s.GridFilter.empty()) section->SetString("Filter", s.GridFilter);
        for (size_t f = 0; f < s.FilterTexts.size(); ++f)
            section->SetString("Filter" + std::to_string(f + 1), s.FilterTexts[f]);
        // Puts back the wrapper that ReadSection strips, so "POP" is written as "Max(POP)".
        if (!s.OverlapField.empty()) section->SetString("OverlapResolution", "Max(" + s.OverlapField + ")");
    }
    IniSection* options = ini.AddSection("ShapeFileToGif");
    options->SetBool("DumpCodeLatLong", DumpCodeLatLong);
    options->SetBool("ListShapesNotInArf", ListShapesNotInArf);
    options->SetString("CountField", CountField);
    for (size_t i = 0; i < CorrelationFiles.size(); ++i) {
        const CorrelationFileSpec& c = CorrelationFiles[i];
        IniSection* section = ini.AddSection("CorrelationFile" + std::to_string(i + 1));
        // Either the DBF names or the plain source settings are written, not both, since Read
        // refuses the two together. The Path and field names derived from a DBF file are worked
        // out again on reading.
        if (!c.DbfFiles.empty()) {
            for (size_t d = 0; d < c.DbfFiles.size(); ++d)
                section->SetString("DbfFile" + std::to_string(d + 1), c.DbfFiles[d]);
        } else {
            c.WriteSection(section);
        }
        section->SetString("JoinField", c.JoinField);
        section->SetString("ShapeFileJoinField", c.ShapeFileJoinField);
        // After Check this list also holds the fields it chose by default, so they are written out
        // by name.
        if (!c.FieldsToUse.empty()) section->SetString("FieldsToUse", JoinNames(c.FieldsToUse));
    }
    return ini.Write(path);
}

// Cuts a filter such as "POP >= 100" into "POP", "100" and the operator. Either side may be empty:
// "NAME=" gives an empty value. When no operator is found, the three outputs are left untouched.
int SplitFilter(const std::string& text, std::string& field, std::string& value, int& op) {
    static const struct {
        const char* text;
        int op;
    } kOperators[] = {{"<>", FilterOperator_NotEqual},     {"<=", FilterOperator_LessOrEqual},
                      {">=", FilterOperator_GreaterOrEqual}, {"=", FilterOperator_Equal},
                      {"<", FilterOperator_Less},             {">", FilterOperator_Greater}};
    // The table order matters: two-character operators are tried before their single characters.
    // Otherwise "POP<=5" would be cut at "=" and give the field "POP<".
    for (const auto& o : kOperators) {
        const size_t at = text.find(o.text);
        if (at == std::string::npos) continue;
        field = Trimmed(text.substr(0, at));
        value = Trimmed(text.substr(at + strlen(o.text)));
        op = o.op;
        return 0;
    }
    fprintf(stderr, "\nInvalid filter: '%s'\n", text.c_str());
    return ERR_SHAPESPEC_FILTER;
}

// Replaces the word Today, in any case, with the local date as eight digits. Other text is left
// alone and gives false, as does a failed time conversion.
bool ExpandTodayValue(std::string& value) {
    if (strcasecmp(value.c_str(), "Today") != 0) return false;
    const time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return false;
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0, so 99, 0 and 5 give "19990105". The zero padding
    // keeps the width fixed, so such dates sort as text in date order.
    snprintf(text, sizeof text, "%4d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    value = text;
    return true;
}

// Describes a DBF file as if it were a tab-separated text file with names on its first line,
// placed in tempDirectory. The text file is not written here; the DBF file is opened only for its
// field names and sizes.
int ReadDbfFieldNames(DataSourceSpec& spec, const std::string& dbfPath, const std::string& tempDirectory) {
    spec.Clear();
    // Backslash and colon count as separators too, so a path with a drive letter also loses its
    // directory. "data/codes.dbf" with "tmp" becomes "tmp/codes.dbf.txt".
    const size_t slash = dbfPath.find_last_of("\\/:");
    const std::string text =
        (tempDirectory + "/" + (slash == std::string::npos ? dbfPath : dbfPath.substr(slash + 1)) + ".txt").substr(0, 255);
    snprintf(spec.Path, sizeof spec.Path, "%s", text.c_str());
    spec.Delimiter = '\t';
    spec.QuoteChar = 0;
    spec.FieldNamesOnFirstLine = true;
    DbfFileReader dbf;
    std::string error;
    if (int rc = dbf.Open(dbfPath, error, OpenPafType_Disk)) {
        fprintf(stderr, "Error %d in opening DBF file '%s': %s\n", rc, dbfPath.c_str(), error.c_str());
        return rc;
    }
    if (dbf.FieldCount() <= 0) {
        fprintf(stderr, "No fields in DBF file '%s'\n", dbfPath.c_str());
        return -1;
    }
    for (int i = 0; i < dbf.FieldCount(); ++i) {
        const std::string name = dbf.FieldName(i);
        // An overlong name is refused rather than cut, since the names are later matched in full.
        if (name.size() > static_cast<size_t>(kGifSpecMaxNameLength)) {
            fprintf(stderr, "Field name longer than %d: '%s'\n", kGifSpecMaxNameLength, name.c_str());
            return -1;
        }
        spec.FieldNames.push_back(name);
        spec.FieldSizes.push_back(dbf.FieldSize(i));
    }
    // Must equal the length of FieldNames and FieldSizes, because CheckDbfFileMatches uses it as
    // the bound when indexing both.
    spec.FieldCount = dbf.FieldCount();
    return 0;
}

// Tests that a further DBF file has the same field names in the same order as the first, ignoring
// case. Sizes may differ and are merged into the spec; field types are not compared.
int CheckDbfFileMatches(CorrelationFileSpec& spec, const std::string& dbfPath) {
    if (spec.DbfFiles.empty()) {
        fprintf(stderr, "\nSystem error. No DBF files yet\n");
        return -1;
    }
    DbfFileReader dbf;
    std::string error;
    if (int rc = dbf.Open(dbfPath, error, OpenPafType_Disk)) {
        fprintf(stderr, "Error %d in opening DBF file '%s': %s\n", rc, dbfPath.c_str(), error.c_str());
        return rc;
    }
    const std::string& first = spec.DbfFiles[0];
    // Comes before the loop, which asks this file for as many fields as the spec has.
    if (dbf.FieldCount() != spec.FieldCount) {
        fprintf(stderr, "Field count not the same in the 2 DBF files:\n'%s' has %d fields\n'%s' has %d fields\n",
                dbfPath.c_str(), dbf.FieldCount(), first.c_str(), spec.FieldCount);
        return -1;
    }
    for (int i = 0; i < spec.FieldCount; ++i) {
        const std::string name = dbf.FieldName(i);
        if (strcasecmp(name.c_str(), spec.FieldNames[static_cast<size_t>(i)].c_str()) != 0) {
            fprintf(stderr, "Field names not the same in the 2 DBF files:\n'%s' : '%s'\n'%s' : '%s'\n", dbfPath.c_str(),
                    name.c_str(), first.c_str(), spec.FieldNames[static_cast<size_t>(i)].c_str());
            return -1;
        }
        // A reference into the spec, so the widest size seen is kept: 10 in the first file and 12
        // in this one give 12. If a later name fails to match, sizes already widened stay so.
        int& size = spec.FieldSizes[static_cast<size_t>(i)];
        size = std::max(size, dbf.FieldSize(i));
    }
    return 0;
}
