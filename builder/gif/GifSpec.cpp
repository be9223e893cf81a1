// Reading, checking and writing GIF spec files.

#include "builder/gif/GifSpec.h"

#include <climits>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "builder/columndb/Db3WriterField.h"
#include "builder/frame/ArfPath.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/IniFile.h"
#include "common/config/CorvaneConfig.h"

namespace {

// Spec keys of the seven key fields, in the order shared by the keys arrays of ReadSection and
// WriteKeys. The three are matched by position alone, so a change of order here has to be made in
// both of those too.
const char* const kKeyFields[7] = {"PrimaryKeyField", "LocalityField",   "StateField",       "PostcodeField",
                                   "StreetNameField", "StreetTypeField", "StreetSuffixField"};

// Ignores case but wants the whole word: "TRUE" counts as true, while "1", "yes" and an empty
// value all count as false without a message.
bool IsTrueText(const std::string& text) { return strcasecmp(text.c_str(), "True") == 0; }

// Turns a text back into its code by asking the name function for code after code. Codes start at
// 1, which leaves 0 free to mean an unknown text. The comparison respects case, unlike that of the
// True/False options.
int CodeOf(const char* (*name)(int), int count, const std::string& text) {
    for (int code = 1; code <= count; ++code)
        if (text == name(code)) return code;
    return 0;
}

// The items of a list value: split at commas, blanks and tabs around each
// dropped, empty items kept.
std::vector<std::string> ListItems(const std::string& value) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
        // An item of nothing but blanks becomes an empty string instead of being left out, so the
        // later items stay lined up with their fields: "9, ,4" gives "9", "" and "4".
        items.push_back(a == std::string::npos ? std::string() : item.substr(a, b - a + 1));
        // The test comes after the push, so the result has at least one item: an empty value gives
        // one empty item, and "a," gives "a" and an empty one.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// The list of a key, checked against the field count: 0, or -41 (reported).
int ListOf(IniSection& section, const char* key, int count, std::vector<std::string>& items, bool& present) {
    present = false;
    IniEntry* entry = section.FindEntry(key);
    // A missing key is no error. The caller keeps the defaults it has already filled in, and
    // present tells this case from a key that is there with an empty value.
    if (!entry) return 0;
    present = true;
    items = ListItems(entry->Value());
    // Only too many items are refused. A shorter list is accepted, and the fields past its end
    // keep the caller's default.
    if (static_cast<int>(items.size()) > count) {
        fprintf(stderr, "Too many values in %s: %zd\n", key, items.size());
        return ERR_GIFSPEC_TOO_MANY_VALUES;
    }
    return 0;
}

// A list of integers, or of codes of a table.
int ParseIntList(IniSection& section, const char* key, int count, std::vector<int>& values,
                 int (*codeOf)(const std::string&)) {
    // The vector is reset on each call, so ReadSection can use one vector for list after list: a
    // missing key, an empty item or a short list leaves 0 for the field, not a value of the
    // previous list.
    values.assign(static_cast<size_t>(count), 0);
    std::vector<std::string> items;
    bool present;
    if (int rc = ListOf(section, key, count, items, present)) return rc;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].empty()) continue;
        if (codeOf) {
            values[i] = codeOf(items[i]);
            // 0 is what the code lookups return for a text they don't know. Empty items were
            // skipped above, so a field may be left without a code, but a misspelt one stops the
            // read.
            if (!values[i]) {
                fprintf(stderr, "\nUnknown %s: %s\n", key, items[i].c_str());
                return ERR_GIFSPEC_UNKNOWN_TEXT;
            }
        } else {
            // Text that doesn't start with a number becomes 0 here, the same as an item that isn't
            // given.
            values[i] = atoi(items[i].c_str());
        }
    }
    return 0;
}

// Keeps two kinds of absence apart: an empty item becomes -1, while a field past the end of the
// list keeps 0. With three fields, "5%,," gives 0.05, -1, -1 but "5%" gives 0.05, 0, 0. Check
// reports the -1 where the aggregate function needs a parameter and otherwise turns it into 0.
int ParseDoubleList(IniSection& section, const char* key, int count, std::vector<double>& values, bool& present) {
    values.assign(static_cast<size_t>(count), 0.0);
    std::vector<std::string> items;
    if (int rc = ListOf(section, key, count, items, present)) return rc;
    for (size_t i = 0; i < items.size(); ++i) values[i] = items[i].empty() ? -1 : ParseNumberOrPercent(items[i].c_str());
    return 0;
}

// Anything but True, including an empty item, is false, so this list has no unknown text to
// report. WriteKeys relies on that when it leaves the items of false fields empty.
int ParseBoolList(IniSection& section, const char* key, int count, std::vector<bool>& values) {
    values.assign(static_cast<size_t>(count), false);
    std::vector<std::string> items;
    bool present;
    if (int rc = ListOf(section, key, count, items, present)) return rc;
    for (size_t i = 0; i < items.size(); ++i) values[i] = IsTrueText(items[i]);
    return 0;
}

// Seven significant digits without trailing zeros, so 0.05 is written as "0.05". A parameter given
// as a percentage is therefore written back as a fraction, which reads as the same value.
std::string FormatParameter(double value) {
    char text[40];
    snprintf(text, sizeof text, "%.7g", value);
    return text;
}

}  // namespace

// These four functions have the signature ParseIntList takes for its codeOf argument. The counts
// passed are the highest codes tried, so a new name at the end of a table is found only after its
// count is raised.
int GifFieldTypeCode(const std::string& text) { return CodeOf(GifFieldTypeName, kGifLastFieldType, text); }
int AggregateFunctionCode(const std::string& text) { return CodeOf(AggregateFunctionName, 11, text); }
int AllowDumpLevelCode(const std::string& text) { return CodeOf(AllowDumpLevelName, 10, text); }
int ArfFileLevelCode(const std::string& text) { return CodeOf(ArfFileLevelName, 3, text); }

// A percent sign directly after the number divides it by 100: "5%" gives 0.05 and "5" gives 5.
// With a blank between them the sign isn't seen. Text without a leading number gives -1, the same
// mark ParseDoubleList uses for an empty item.
double ParseNumberOrPercent(const char* text) {
    char* end = nullptr;
    double value = strtod(text, &end);
    if (end == text) return -1;
    return *end == '%' ? value / 100 : value;
}

// Replaces a leading $Name$ with the value of that name under the "Paths" configuration key: if
// Data is set to /srv/d, "$Data$/x.txt" becomes "/srv/d/x.txt". A path that doesn't have this
// form, or whose name can't be looked up, comes back unchanged, so the caller gets no sign of a
// failed lookup.
std::string ExpandPathVariable(const std::string& path) {
    if (path.empty() || path[0] != '$') return path;
    size_t second = path.find('$', 1);
    if (second == std::string::npos) return path;
    // Both dollar signs must come before the first slash or backslash. In "$a/b$c" they belong to
    // ordinary file names, and the path is left alone.
    size_t separator = path.find_first_of("/\\");
    if (separator != std::string::npos && separator < second) return path;
    CorvaneConfig config;
    std::string value;
    if (!config.OpenKey("Paths") || !config.ReadValue(path.substr(1, second - 1), value)) return path;
    return value + path.substr(second + 1);
}

// ---------------------------------------------------------------------------
// Index sections

int GifIndexSpec::Read(const IniSection& section) {
    // Each member is set only if its key is present, so a key left out keeps the value the object
    // had before the call.
    std::string value;
    if (section.GetValue(value, "File")) File = value;
    if (section.GetValue(value, "Field")) Field = value;
    if (section.GetValue(value, "Precision")) Precision = atoi(value.c_str());
    const std::pair<const char*, bool*> flags[] = {
        {"PPCheck", &PPCheck},           {"UniqueValues", &UniqueValues},       {"GroupAndLocality", &GroupAndLocality},
        {"ExcludeZeros", &ExcludeZeros}, {"CaseInsensitive", &CaseInsensitive}, {"IgnoreInBrackets", &IgnoreInBrackets},
        {"IgnorePunctuation", &IgnorePunctuation}};
    for (const auto& flag : flags)
        if (section.GetValue(value, flag.first)) *flag.second = IsTrueText(value);
    // "TST" in any case sets the type, and any other text clears it. The writers put out "Hash"
    // for the cleared state.
    if (section.GetValue(value, "IndexType")) IndexType = strcasecmp(value.c_str(), "TST") == 0;
    // The delimiter is given as a decimal character code, not as the character: 124 stands for
    // '|'. The writers put out the same form.
    if (section.GetValue(value, "ListOfValuesDelimiter")) ListOfValuesDelimiter = static_cast<char>(atoi(value.c_str()));
    return 0;
}

// Writes the same keys and values as WriteSection, but as text straight to the stream. A key added
// to one has to be added to the other and to Read, or it is lost on the way through one of the two
// forms.
void GifIndexSpec::WriteFile(FILE* file) const {
    auto b = [](bool v) { return v ? "True" : "False"; };
    fprintf(file, "File=%s\n", File.c_str());
    fprintf(file, "Field=%s\n", Field.c_str());
    fprintf(file, "Precision=%d\n", Precision);
    fprintf(file, "PPCheck=%s\n", b(PPCheck));
    fprintf(file, "UniqueValues=%s\n", b(UniqueValues));
    fprintf(file, "GroupAndLocality=%s\n", b(GroupAndLocality));
    fprintf(file, "ExcludeZeros=%s\n", b(ExcludeZeros));
    fprintf(file, "CaseInsensitive=%s\n", b(CaseInsensitive));
    fprintf(file, "IgnoreInBrackets=%s\n", b(IgnoreInBrackets));
    fprintf(file, "IgnorePunctuation=%s\n", b(IgnorePunctuation));
    fprintf(file, "IndexType=%s\n", IndexType ? "TST" : "Hash");
    // Going through unsigned char keeps codes above 127 positive where char is signed: a delimiter
    // of code 200 is written as 200 and not as -56.
    fprintf(file, "ListOfValuesDelimiter=%d\n", static_cast<unsigned char>(ListOfValuesDelimiter));
}

void GifIndexSpec::WriteSection(IniSection& section) const {
    section.SetString("File", File);
    section.SetString("Field", Field);
    section.SetInt("Precision", Precision);
    section.SetBool("PPCheck", PPCheck);
    section.SetBool("UniqueValues", UniqueValues);
    section.SetBool("GroupAndLocality", GroupAndLocality);
    section.SetBool("ExcludeZeros", ExcludeZeros);
    section.SetBool("CaseInsensitive", CaseInsensitive);
    section.SetBool("IgnoreInBrackets", IgnoreInBrackets);
    section.SetBool("IgnorePunctuation", IgnorePunctuation);
    section.SetString("IndexType", IndexType ? "TST" : "Hash");
    section.SetInt("ListOfValuesDelimiter", static_cast<unsigned char>(ListOfValuesDelimiter));
}

// ---------------------------------------------------------------------------
// The spec file

void GifSpec::Clear() {
    // The name is copied first because the assignment below resets the whole object. It has to
    // survive, since the messages given while reading use it to name the spec.
    const std::string label = SpecName;
    *this = GifSpec();
    SpecName = label;
}

// With an output file "Fuzz", the group level gives "Fuzz_G" and the locality level "Fuzz_L". The
// point level and an unset level both give plain "Fuzz".
std::string GifSpec::BaseName() const {
    return OutputFile + (ArfFileLevel == ArfFileLevel_Group ? "_G" : ArfFileLevel == ArfFileLevel_Locality ? "_L" : "");
}

// The index counts from 0 but the key members count from 1, with 0 for a key that isn't set.
// Adding 1 first means that an unset key can't match the first field.
bool GifSpec::IsKeyField(int index) const {
    const int n = index + 1;
    return n == PrimaryKeyField || n == LocalityField || n == StateField || n == PostcodeField ||
           n == StreetNameField || n == StreetTypeField || n == StreetSuffixField;
}

// Goes by the type alone, so a field without a grouping counts as well if it has been given a
// type. The other tests on the field types below work the same way.
bool GifSpec::HasVariableLengthField() const {
    for (const GifSpecField& f : Fields)
        if (IsVariableLengthType(f.Type)) return true;
    return false;
}

bool GifSpec::HasHuffmanField() const {
    for (const GifSpecField& f : Fields)
        if (HasOwnCodeTableType(f.Type)) return true;
    return false;
}

// A field is wide from 256 on, by its computed size or by its longest value. FieldSizes may be
// empty or shorter than Fields, hence the test of the index before it is used.
bool GifSpec::HasWideField() const {
    for (size_t i = 0; i < Fields.size(); ++i)
        if ((i < FieldSizes.size() && FieldSizes[i] > 255) || Fields[i].MaxValueLength > 255) return true;
    return false;
}

bool GifSpec::HasVarNumAlpha2Field() const {
    for (const GifSpecField& f : Fields)
        if (f.Type == GifFieldType_VarNumAlpha2) return true;
    return false;
}

bool GifSpec::HasPhoneNumListField() const {
    for (const GifSpecField& f : Fields)
        if (f.Type == GifFieldType_PhoneNumList) return true;
    return false;
}

bool GifSpec::HasCommonAggregate() const {
    for (const GifSpecField& f : Fields)
        if (f.Aggregate == AggregateFunction_Common) return true;
    return false;
}

// Starts from a cleared spec, so nothing of an earlier read remains, even if the file can't be
// read. The main section has to be handled before the index sections, which are compared with its
// output file, list delimiter and fields.
int GifSpec::Read(const char* path) {
    Clear();
    IniFile ini;
    std::string error;
    if (int rc = ini.Read(path, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    // Check runs at the end of ReadSection, so its errors also stop the read here, before the
    // translations and indexes are looked at.
    if (IniSection* section = ini.FindSection("GeographicalCodeFile"))
        if (int rc = ReadSection(*section)) return rc;
    if (IniSection* section = ini.FindSection("StreetTypeTranslation"))
        for (unsigned i = 0; i < section->EntryCount(); ++i) {
            IniEntry* entry = section->GetEntry(i);
            StreetTypeTranslation.emplace_back(entry->Key(), entry->Value());
        }
    for (int n = 1;; ++n) {
        const std::string name = "CreateGifIndex" + std::to_string(n);
        IniSection* section = ini.FindSection(name);
        // Index sections are numbered from 1 without gaps: with CreateGifIndex1, 2 and 4 in the
        // file, the loop ends at the missing 3 and the fourth is not read.
        if (!section) break;
        GifIndexSpec index;
        index.Read(*section);
        // An index may leave out its file name and then takes that of the spec. A different name
        // is an error, because an index belongs to the file this spec builds.
        if (index.File.empty()) {
            index.File = OutputFile;
        } else if (index.File != OutputFile) {
            fprintf(stderr, "File name in [GeographicalCodeFile] section (%s)\n doesn't match file name in [%s] section (%s)\n",
                    OutputFile.c_str(), name.c_str(), index.File.c_str());
            return ERR_GIFSPEC_INDEX_FILE;
        }
        // A delimiter of 0 means that the index doesn't name one. A different delimiter only gives
        // a warning, and the index keeps its own.
        if (index.ListOfValuesDelimiter && index.ListOfValuesDelimiter != ListDelimiter)
            fprintf(stderr, "WARNING. List delimiter in [GeographicalCodeFile] (%d)\ndoesn't match one in [%s] (%d)\n",
                    static_cast<unsigned char>(ListDelimiter), name.c_str(),
                    static_cast<unsigned char>(index.ListOfValuesDelimiter));
        if (index.GroupAndLocality)
            for (const GifSpecField& f : Fields)
                if (f.Aggregate != AggregateFunction_None && f.Aggregate != AggregateFunction_Unique) {
                    fprintf(stderr, "\nWARNING. GroupAndLocality option isn't compatible with aggregate functions\n");
                    // One warning per index is enough, however many fields have such a function.
                    break;
                }
        Indexes.push_back(index);
    }
    return 0;
}

// Looks up the field named by a key and stores its number, counted from 1. A name that isn't found
// gives a message and stores 0 but is not an error here; Check decides later whether the key was
// needed. Only a number outside 0 to FieldCount sets the code, and then the member is left as it
// was.
void GifSpec::ReadFieldNumberKey(IniSection& section, int& member, const char* key, bool emptyAllowed, int& code) {
    IniEntry* entry = section.FindEntry(key);
    if (!entry) return;
    const std::string& value = entry->Value();
    const int n = FieldNumber(value.c_str());
    if (n < 0 || n > FieldCount) {
        fprintf(stderr, "\nField number %d of %s is not one of the %d input fields\n", n, key, FieldCount);
        // The first error is kept and later ones are only reported, so the caller can go through
        // all the keys and show every bad one before it gives up.
        if (!code) code = ERR_GIFSPEC_FIELD_NUMBER;
        return;
    }
    member = n;
    // With emptyAllowed an empty value passes without a message. MinimumDerivedValueField needs
    // this, since WriteKeys writes that key with an empty value when no field is set.
    if (n == 0 && (!value.empty() || !emptyAllowed)) fprintf(stderr, "No field '%s' in %s file\n", value.c_str(), SpecName.c_str());
}

int GifSpec::ReadSection(IniSection& section) {
    // The base class has to read its part first: the field count and field names it supplies are
    // what the lists and key fields below are checked against.
    if (int rc = DataSourceSpec::ReadSection(&section)) return rc;
    if (FieldCount <= 0) {
        fprintf(stderr, "No fields defined in %s file\n", SpecName.c_str());
        return ERR_GIFSPEC_NO_FIELDS;
    }
    // Sets up one entry per input field before any list is read. The loops below index Fields up
    // to FieldCount and depend on this size.
    Fields.assign(static_cast<size_t>(FieldCount), GifSpecField());
    // Has to be in the order of kKeyFields, because a key name and its member are paired by index.
    int* keys[7] = {&PrimaryKeyField, &LocalityField,   &StateField,       &PostcodeField,
                    &StreetNameField, &StreetTypeField, &StreetSuffixField};
    int code = 0;
    for (int i = 0; i < 7; ++i) ReadFieldNumberKey(section, *keys[i], kKeyFields[i], false, code);
    if (code) return code;
    std::string value;
    if (section.GetValue(value, "ArfFileLevel")) {
        ArfFileLevel = ArfFileLevelCode(value);
        if (!ArfFileLevel) {
            fprintf(stderr, "\nUnknown ArfFileLevel: %s\n", value.c_str());
            return ERR_GIFSPEC_UNKNOWN_TEXT;
        }
    }
    if (section.GetValue(value, "DeriveOtherLevels")) DeriveOtherLevels = IsTrueText(value);
    if (section.GetValue(value, "DeriveLocalityFromPoint")) DeriveLocalityFromPoint = IsTrueText(value);
    ReadFieldNumberKey(section, MinimumDerivedValueField, "MinimumDerivedValueField", true, code);
    if (code) return code;
    if (section.GetValue(value, "MinimumDerivedValueGroup")) MinimumDerivedValueGroup = atoi(value.c_str());
    if (section.GetValue(value, "MinimumDerivedValueLocality")) MinimumDerivedValueLocality = atoi(value.c_str());
    const std::pair<const char*, bool*> options[] = {{"FileAlreadySorted", &FileAlreadySorted},
                                                     {"AllowDuplicates", &AllowDuplicates},
                                                     {"KeepInputOrder", &KeepInputOrder},
                                                     {"PutCrcInMetaData", &PutCrcInMetaData},
                                                     {"MergeWithCurrentGif", &MergeWithCurrentGif}};
    for (const auto& option : options)
        if (section.GetValue(value, option.first)) *option.second = IsTrueText(value);

    std::vector<int> ints;
    int rc;
    // Each list goes through the same vectors and is copied to the fields at once, before the next
    // call overwrites them. The first list that fails ends the read.
    if ((rc = ParseIntList(section, "FieldGroupings", FieldCount, ints, nullptr))) return rc;
    for (int i = 0; i < FieldCount; ++i) Fields[static_cast<size_t>(i)].Grouping = ints[static_cast<size_t>(i)];
    if ((rc = ParseIntList(section, "AggregateFunctions", FieldCount, ints, AggregateFunctionCode))) return rc;
    for (int i = 0; i < FieldCount; ++i) Fields[static_cast<size_t>(i)].Aggregate = ints[static_cast<size_t>(i)];
    if ((rc = ParseIntList(section, "AllowDumpLevels", FieldCount, ints, AllowDumpLevelCode))) return rc;
    for (int i = 0; i < FieldCount; ++i) Fields[static_cast<size_t>(i)].DumpLevel = ints[static_cast<size_t>(i)];
    std::vector<double> doubles;
    bool present = false;
    if ((rc = ParseDoubleList(section, "AggregateParameters", FieldCount, doubles, present))) return rc;
    // Without the key the fields keep their default parameter. With it every field is set, to -1
    // where its item is empty.
    if (present)
        for (int i = 0; i < FieldCount; ++i)
            Fields[static_cast<size_t>(i)].AggregateParameter = doubles[static_cast<size_t>(i)];
    if ((rc = ParseIntList(section, "FieldTypes", FieldCount, ints, GifFieldTypeCode))) return rc;
    for (int i = 0; i < FieldCount; ++i) Fields[static_cast<size_t>(i)].Type = ints[static_cast<size_t>(i)];
    if ((rc = ParseIntList(section, "FieldPrecisions", FieldCount, ints, nullptr))) return rc;
    for (int i = 0; i < FieldCount; ++i) Fields[static_cast<size_t>(i)].Precision = ints[static_cast<size_t>(i)];
    if ((rc = ParseIntList(section, "FieldWidthParams", FieldCount, ints, nullptr))) return rc;
    for (int i = 0; i < FieldCount; ++i) Fields[static_cast<size_t>(i)].WidthParam = ints[static_cast<size_t>(i)];
    std::vector<bool> bools;
    if ((rc = ParseBoolList(section, "CreateList", FieldCount, bools))) return rc;
    for (int i = 0; i < FieldCount; ++i) Fields[static_cast<size_t>(i)].CreateList = bools[static_cast<size_t>(i)];

    // Longer names are cut at the limit without a message; the output field names below are
    // treated the same way.
    if (section.GetValue(value, "OutputFile")) OutputFile = value.substr(0, kGifSpecMaxNameLength);
    std::vector<std::string> names;
    if (IniEntry* entry = section.FindEntry("OutputFieldNames")) {
        // Blanks (not tabs) around each name are dropped; empty items keep their place.
        size_t start = 0;
        const std::string& list = entry->Value();
        for (;;) {
            size_t comma = list.find(',', start);
            std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
            names.push_back(a == std::string::npos ? std::string() : item.substr(a, b - a + 1));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    for (int i = 0; i < FieldCount; ++i) {
        const size_t u = static_cast<size_t>(i);
        // A field without an output name of its own takes its input name: with input fields Id,
        // Lat and Code, the list "Key,,Postal" gives Key, Lat and Postal. Names beyond the last
        // field are ignored.
        std::string name = u < names.size() && !names[u].empty() ? names[u]
                           : u < FieldNames.size()               ? FieldNames[u]
                                                                 : std::string();
        Fields[u].OutputName = name.substr(0, kGifSpecMaxNameLength);
    }

    if (section.GetValue(value, "IncludeNullInAggregates") && IsTrueText(value))
        GifFlags |= kGifFlagIncludeNullInAggregates;
    // The key is accepted only with the value True, as this option can't be switched off. It is
    // set to true below whether the key is there or not.
    if (section.GetValue(value, "DistinguishNullFromZero") && !IsTrueText(value)) {
        fprintf(stderr, "DistinguishNullFromZero cannot be set to False");
        return ERR_GIFSPEC_NULL_FROM_ZERO;
    }
    if (section.GetValue(value, "ListDelimiter")) {
        ListDelimiter = ParseCharValue(value.c_str());
        // The delimiter is also kept in bits 8 to 15 of the flags, so code 124 (0x7C) adds 0x7C00.
        // The cast to unsigned char comes first because a negative char would spread its sign into
        // the bits above. The bits are only added, so the flags must be clear of an older
        // delimiter.
        GifFlags |= static_cast<uint32_t>(static_cast<unsigned char>(ListDelimiter)) << 8;
    }
    if (section.GetValue(value, "GifId")) {
        GifId = atoi(value.c_str());
        // The ID must be from 0 to 63. WriteKeys treats 0 as not set and leaves the key out.
        if (GifId < 0 || GifId > 63) {
            fprintf(stderr, "\nInvalid GIF ID: %s\n", value.c_str());
            return ERR_GIFSPEC_GIF_ID;
        }
    }
    if (section.GetValue(value, "ARF")) {
        char directory[PATH_MAX];
        if (value.empty()) {
            directory[0] = 0;
        } else if ((rc = GetArfPath(value.c_str(), directory, sizeof directory))) {
            return rc;
        }
        Arf = directory;
        // Ends the directory with a slash so that a file name can be added directly; an empty path
        // stays empty instead of turning into the root.
        if (!Arf.empty() && Arf.back() != '/') Arf += '/';
    }
    // Gaps in the numbers are allowed here, but only the values are kept. MetaData1 and MetaData3
    // become the first two entries and are written back as MetaData1 and MetaData2.
    for (int n = 1; n <= 255; ++n)
        if (section.GetValue(value, "MetaData" + std::to_string(n))) MetaData.push_back(value);
    DistinguishNullFromZero = true;
    return Check();
}

// Gives each run of equal groupings the next number from 1, skipping fields without one: 5,5,0,2,5
// becomes 1,1,0,2,3. The last 5 starts a new group because another grouping came between. Fields
// parted only by ungrouped ones stay together.
void GifSpec::RenumberGroupings() {
    int count = 0, last = 0;
    for (GifSpecField& f : Fields) {
        if (f.Grouping == 0) continue;
        if (f.Grouping == last) {
            f.Grouping = count;
        } else {
            // The old number has to be saved before it is overwritten, since the next field is
            // compared by its old number.
            last = f.Grouping;
            f.Grouping = ++count;
        }
    }
}

// Tests the spec and also puts it in order: it counts the grouped fields, replaces the -1 marks it
// meets with 0, renumbers groupings and switches off options that don't apply. The first error
// ends it with its code; warnings let it go on. A failed check can therefore leave the spec partly
// adjusted.
int GifSpec::Check() {
    if (FieldCount <= 0 || Fields.empty()) {
        fprintf(stderr, "\nNo field defined in spec (FieldNames=)\n");
        return ERR_GIFSPEC_NO_INPUT_FIELD;
    }
    if (FieldNames.empty()) {
        fprintf(stderr, "\nNo field names defined in spec (FieldNames=)\n");
        return ERR_GIFSPEC_NO_FIELD_NAMES;
    }
    GroupedFieldCount = 0;
    for (size_t i = 0; i < Fields.size(); ++i) {
        GifSpecField& f = Fields[i];
        const int n = static_cast<int>(i);
        const char* name = i < FieldNames.size() ? FieldNames[i].c_str() : "";
        // The primary key has to be fully described even if it has no grouping, but only grouped
        // fields are counted at the end of this branch.
        if (f.Grouping || n + 1 == PrimaryKeyField) {
            if (!*name || f.OutputName.empty()) {
                fprintf(stderr, "\nField name not provided for field %d\n", n + 1);
                return ERR_GIFSPEC_NO_NAME;
            }
            if (f.Type == 0) {
                fprintf(stderr, "\nNo field type provided for field %d (%s)\n", n + 1, name);
                return ERR_GIFSPEC_NO_TYPE;
            }
            if (AggregateHasParameter(f.Aggregate)) {
                const double p = f.AggregateParameter;
                // -1 is the mark of an empty item in AggregateParameters, so the function has been
                // given no parameter.
                if (p == -1) {
                    fprintf(stderr, "\nAggregateParameter required for field %d (%s)\n", n, name);
                    return ERR_GIFSPEC_PARAMETER;
                }
                // The parameter is either a share below 0.5 or a whole number from 1 up: 0.05 and
                // 3 pass, while 0, 0.5 and 2.5 are refused.
                if (f.Aggregate == AggregateFunction_NearlyUnique &&
                    (p <= 0 || (p >= 0.5 && p < 1) || (p >= 1 && p != std::floor(p)))) {
                    fprintf(stderr,
                            "\nAggregateParameter (%.7g) provided for field %d (%s)\n must be between 0 and 0.5, or a "
                            "positive integer.\n",
                            p, n, name);
                    return ERR_GIFSPEC_PARAMETER;
                }
                if (f.Aggregate == AggregateFunction_Common && (p < 0 || p > 1)) {
                    fprintf(stderr, "\nAggregateParameter (%.7g) provided for field %d (%s)\n must be between 0 and 1.\n",
                            p, n, name);
                    return ERR_GIFSPEC_PARAMETER;
                }
            } else {
                // An empty item is normal for a function without a parameter, so the mark is
                // cleared before the test below, which would otherwise warn about it.
                if (f.AggregateParameter == -1) f.AggregateParameter = 0;
                if (f.AggregateParameter != 0)
                    fprintf(stderr,
                            "\nWarning: AggregateParameter (%.7g) provided for field %d (%s)\n but not applicable to "
                            "this aggregate function\n",
                            f.AggregateParameter, n, name);
            }
            if (n + 1 == PrimaryKeyField && IsVariableLengthType(f.Type)) {
                fprintf(stderr, "\nPrimaryKey field (%s) cannot have a variable length field type (%s)\n", name,
                        GifFieldTypeName(f.Type));
                return ERR_GIFSPEC_VARIABLE_KEY;
            }
            if (f.Type == GifFieldType_FixedFloat || f.Type == GifFieldType_SignedFixedFloat) {
                // 0 is also what a missing or empty item reads as, so a precision of 0 can't be
                // asked for with these types. Valid values are 1 to 12.
                if (f.Precision == 0) {
                    fprintf(stderr, "\nNo FieldPrecision defined for field %d (%s)\n", n + 1, name);
                    return ERR_GIFSPEC_NO_PRECISION;
                }
                if (f.Precision < 0 || f.Precision > 12) {
                    fprintf(stderr, "\nPrecision for field %s (%d) too high: %d\n", name, n + 1, f.Precision);
                    return ERR_GIFSPEC_PRECISION;
                }
                if (f.WidthParam == 0) {
                    fprintf(stderr, "\nNo FieldWidthParam (significant digits) defined for field %d (%s)\n", n + 1,
                            name);
                    return ERR_GIFSPEC_NO_WIDTH;
                }
            } else if (f.Type == GifFieldType_Float) {
                fprintf(stderr, "\nField type %s not yet supported\n", GifFieldTypeName(f.Type));
                return ERR_GIFSPEC_UNSUPPORTED;
            }
            // The range test relies on the codes of the integer and fixed-point types lying next
            // to each other, from Int to SignedFixedFloat.
            if (f.Type >= GifFieldType_Int && f.Type <= GifFieldType_SignedFixedFloat) {
                // The width from the spec goes before the computed field size. If neither is known
                // the width is 0 and the test is skipped. A number must fit in 8 bytes, counting
                // what its sign takes.
                int width = f.WidthParam ? f.WidthParam : (i < FieldSizes.size() ? FieldSizes[i] : 0);
                const bool isSigned = f.Type == GifFieldType_SignedInt || f.Type == GifFieldType_SignedFixedFloat;
                if (width && BytesForDigits(width, isSigned) > 8) {
                    fprintf(stderr, "\nNumeric field %s defined too big: %d\n", name, BytesForDigits(width, isSigned));
                    return ERR_GIFSPEC_TOO_BIG;
                }
            }
            if (f.Grouping) ++GroupedFieldCount;
        } else {
            // A field with no grouping that isn't the primary key can't fail in this loop:
            // settings given for it only bring warnings, and the mark for an empty parameter is
            // cleared so that it doesn't bring one.
            if (f.AggregateParameter == -1) f.AggregateParameter = 0;
            const char* tail = "\n but no field grouping provided for this field\n";
            if (f.Type) fprintf(stderr, "\nWarning: Field type (%s) provided for field %d (%s)%s", GifFieldTypeName(f.Type), n, name, tail);
            if (f.WidthParam) fprintf(stderr, "\nWarning: WidthParam (%d) provided for field %d (%s)%s", f.WidthParam, n, name, tail);
            if (f.Aggregate)
                fprintf(stderr, "\nWarning: Aggregate function (%s) provided for field %d (%s)%s",
                        AggregateFunctionName(f.Aggregate), n, name, tail);
            if (f.DumpLevel)
                fprintf(stderr, "\nWarning: AllowDumpLevel (%s) provided for field %d (%s)%s", AllowDumpLevelName(f.DumpLevel),
                        n, name, tail);
            if (f.AggregateParameter != 0)
                fprintf(stderr, "\nWarning: AggregateParam (%.7g) provided for field %d (%s)%s", f.AggregateParameter, n,
                        name, tail);
            if (f.Precision) fprintf(stderr, "\nWarning: Precision (%d) provided for field %d (%s)%s", f.Precision, n, name, tail);
        }
    }
    if (GroupedFieldCount == 0) {
        fprintf(stderr, "\nNo field groupings defined in spec (FieldGroupings=)\n");
        return ERR_GIFSPEC_NO_GROUPINGS;
    }
    if (OutputFile.empty()) {
        fprintf(stderr, "\nNo output file defined in spec (OutputFile=)\n");
        return ERR_GIFSPEC_NO_OUTPUT_FILE;
    }
    // Without a primary key, records can still be told apart by other fields if the level is
    // coarser than a point. The locality level needs locality, state and postcode, and the group
    // level needs the three street fields as well. Input that is already sorted needs none of
    // them.
    if (PrimaryKeyField == 0 && !FileAlreadySorted) {
        if (ArfFileLevel == ArfFileLevel_Point || ArfFileLevel == 0) {
            fprintf(stderr, "\nNo primary key field defined in spec (PrimaryKeyField=)\n");
            return ERR_GIFSPEC_NO_PRIMARY_KEY;
        }
        if (!LocalityField || !StateField || !PostcodeField) {
            fprintf(stderr,
                    "\nNo primary key field defined in spec (PrimaryKeyField=)\n Or other key fields (LocalityField=, "
                    "StateField=, PcodeField=)\n");
            return ERR_GIFSPEC_NO_PRIMARY_KEY;
        }
        if (ArfFileLevel == ArfFileLevel_Group && (!StreetNameField || !StreetTypeField || !StreetSuffixField)) {
            fprintf(stderr,
                    "\nNo primary key field defined in spec (PrimaryKeyField=)\n Or other key fields (StreetNameField=, "
                    "StreetTypeField=, StreetSuffixField=)\n");
            return ERR_GIFSPEC_NO_PRIMARY_KEY;
        }
    }
    int group = 0;
    for (const GifSpecField& f : Fields) {
        // Group numbers may only stay the same or go up by one from field to field, ungrouped
        // fields aside. 1,1,0,2 passes, while 1,3 and 1,2,1 lead to the warning and are
        // renumbered.
        if (f.Grouping == 0 || f.Grouping == group) continue;
        if (f.Grouping == group + 1) {
            group = f.Grouping;
            continue;
        }
        fprintf(stderr, "\nWARNING: Field Grouping not in consecutive order\n");
        RenumberGroupings();
        // Renumbering has dealt with all the fields at once, so there is nothing left to compare,
        // and group no longer fits the new numbers.
        break;
    }
    // Groups now run from 1 without gaps, so a group with the number FieldCount can exist only if
    // each field has its own. It then has a single field and nothing to compare, which is why the
    // loop may stop before it.
    for (int g = 1; g < FieldCount; ++g) {
        // -1 means that no field of the group has been seen yet. 0 can't serve for this, as it is
        // the level of a field for which none was given.
        int level = -1;
        for (const GifSpecField& f : Fields) {
            if (f.Grouping != g) continue;
            if (level >= 0 && f.DumpLevel != level) {
                fprintf(stderr, "\nAllowDumpLevel must be the same for fields in the same group\n");
                return ERR_GIFSPEC_DUMP_LEVELS;
            }
            level = f.DumpLevel;
        }
    }
    // Comes before the tests of the dependent options, so that they also report themselves as
    // ignored when the option is switched off here and not by the spec.
    if (DeriveOtherLevels && ArfFileLevel != ArfFileLevel_Point) {
        WriteErrorLog("DeriveOtherLevels option ignored as ArfFileLevel is not Point");
        DeriveOtherLevels = false;
    }
    if (DeriveLocalityFromPoint && !DeriveOtherLevels)
        WriteErrorLog("DeriveLocalityFromPoint ignored as DeriveOtherLevels=false");
    if ((MinimumDerivedValueField || MinimumDerivedValueGroup || MinimumDerivedValueLocality) && !DeriveOtherLevels)
        WriteErrorLog("MinimumDerivedValueField ignored as DeriveOtherLevels=false");
    if (MinimumDerivedValueGroup && !MinimumDerivedValueField)
        WriteErrorLog("MinimumDerivedValueGroup ignored as no MinimumDerivedValueField");
    if (MinimumDerivedValueLocality && !MinimumDerivedValueField)
        WriteErrorLog("MinimumDerivedValueLocality ignored as no MinimumDerivedValueField");
    for (const GifSpecField& f : Fields)
        if (f.Grouping && IsVariableLengthType(f.Type)) DistinguishNullFromZero = true;
    if (FileAlreadySorted && AllowDuplicates) {
        fprintf(stderr, "\nFileAlreadySorted and AllowDuplicates are incompatible\n");
        return ERR_GIFSPEC_SORTED_DUPLICATES;
    }
    // Together with the test above, this also rules out KeepInputOrder for a file that is already
    // sorted.
    if (KeepInputOrder && !AllowDuplicates) {
        fprintf(stderr, "\nKeepInputOrder requires AllowDuplicates\n");
        return ERR_GIFSPEC_INPUT_ORDER;
    }
    for (size_t i = 0; i < Fields.size(); ++i) {
        const GifSpecField& f = Fields[i];
        if (!f.CreateList) continue;
        if (f.Grouping) {
            // All three are needed: a type that can hold a value of any length, a delimiter to put
            // between the items, and permission for a key to occur more than once.
            if (!IsVariableLengthType(f.Type) || !ListDelimiter || !AllowDuplicates) {
                fprintf(stderr, "\nCreateList requires variable length field type, ListDelimiter & AllowDuplicates\n");
                return ERR_GIFSPEC_CREATE_LIST;
            }
        } else {
            fprintf(stderr, "\nWarning: CreateList True for field %zd (%s)\n but no field grouping provided for this field\n",
                    i, i < FieldNames.size() ? FieldNames[i].c_str() : "");
        }
    }
    // Compares every pair of output names without regard to case, so "Id" and "ID" clash. Fields
    // without a grouping take part too.
    for (size_t a = 0; a < Fields.size(); ++a)
        for (size_t b = a + 1; b < Fields.size(); ++b)
            if (strcasecmp(Fields[a].OutputName.c_str(), Fields[b].OutputName.c_str()) == 0) {
                fprintf(stderr, "\nDuplicate output field name '%s'. Field %zd & %zd\n", Fields[a].OutputName.c_str(),
                        a + 1, b + 1);
                return ERR_GIFSPEC_DUPLICATE_NAME;
            }
    return 0;
}

namespace {

// The spec file's keys in writing order, through one setter so that the text and
// the INI forms stay the same.
template <class Put>
void WriteKeys(const GifSpec& s, Put put) {
    auto b = [](bool v) { return std::string(v ? "True" : "False"); };
    // Turns a field number back into its name, the reverse of ReadFieldNumberKey. 0 and numbers
    // past the fields or names give an empty text.
    auto nameOf = [&](int n) { return n >= 1 && n <= s.FieldCount && n <= static_cast<int>(s.FieldNames.size()) ? s.FieldNames[static_cast<size_t>(n) - 1] : std::string(); };
    const int keys[7] = {s.PrimaryKeyField, s.LocalityField,   s.StateField,       s.PostcodeField,
                         s.StreetNameField, s.StreetTypeField, s.StreetSuffixField};
    // Keys that aren't set are left out, because ReadFieldNumberKey reports an empty value for
    // these seven as a missing field.
    if (!s.FieldNames.empty())
        for (int i = 0; i < 7; ++i)
            if (keys[i] >= 1 && keys[i] <= s.FieldCount) put(kKeyFields[i], nameOf(keys[i]));
    put("ArfFileLevel", ArfFileLevelName(s.ArfFileLevel));
    put("DeriveOtherLevels", b(s.DeriveOtherLevels));
    // These have no effect without DeriveOtherLevels, and Check would log them as ignored, so they
    // are written only with it. Their values are not kept in the file otherwise.
    if (s.DeriveOtherLevels) {
        put("DeriveLocalityFromPoint", b(s.DeriveLocalityFromPoint));
        put("MinimumDerivedValueField", s.FieldNames.empty() ? std::string() : nameOf(s.MinimumDerivedValueField));
        put("MinimumDerivedValueGroup", std::to_string(s.MinimumDerivedValueGroup));
        put("MinimumDerivedValueLocality", std::to_string(s.MinimumDerivedValueLocality));
    }
    put("FileAlreadySorted", b(s.FileAlreadySorted));
    put("AllowDuplicates", b(s.AllowDuplicates));
    put("KeepInputOrder", b(s.KeepInputOrder));
    put("PutCrcInMetaData", b(s.PutCrcInMetaData));
    put("MergeWithCurrentGif", b(s.MergeWithCurrentGif));
    // Joins one text per field with commas. Empty texts keep their place, as the reader assigns
    // items to fields by position: three fields of which only the second has a text give ",x,".
    auto list = [&](auto item) {
        std::string out;
        for (size_t i = 0; i < s.Fields.size(); ++i) {
            if (i) out += ',';
            out += item(s.Fields[i]);
        }
        return out;
    };
    put("FieldGroupings", list([](const GifSpecField& f) { return std::to_string(f.Grouping); }));
    put("AggregateFunctions", list([](const GifSpecField& f) { return std::string(AggregateFunctionName(f.Aggregate)); }));
    put("AllowDumpLevels", list([](const GifSpecField& f) { return std::string(AllowDumpLevelName(f.DumpLevel)); }));
    put("AggregateParameters", list([](const GifSpecField& f) {
            // A function without a parameter gets an empty item. It is read back as -1, which
            // Check turns into 0 without a warning.
            return AggregateHasParameter(f.Aggregate) ? FormatParameter(f.AggregateParameter) : std::string();
        }));
    put("FieldTypes", list([](const GifSpecField& f) { return std::string(GifFieldTypeName(f.Type)); }));
    put("FieldPrecisions", list([](const GifSpecField& f) { return std::to_string(f.Precision); }));
    put("FieldWidthParams", list([](const GifSpecField& f) { return std::to_string(f.WidthParam); }));
    put("CreateList", list([](const GifSpecField& f) { return std::string(f.CreateList ? "True" : ""); }));
    put("OutputFile", s.OutputFile);
    // The names are written only if a grouped field has an output name other than its input name,
    // since the reader falls back to the input name. Once written, the list covers all fields, so
    // that the positions match.
    bool renamed = false;
    for (size_t i = 0; i < s.Fields.size(); ++i)
        if (s.Fields[i].Grouping && s.Fields[i].OutputName != (i < s.FieldNames.size() ? s.FieldNames[i] : ""))
            renamed = true;
    if (renamed) put("OutputFieldNames", list([](const GifSpecField& f) { return f.OutputName; }));
    put("IncludeNullInAggregates", b(s.GifFlags & kGifFlagIncludeNullInAggregates));
    // Written as a decimal code because the character itself, for example a comma or a blank,
    // could be misread in the file.
    put("ListDelimiter", std::to_string(static_cast<unsigned char>(s.ListDelimiter)));
    if (s.GifId) put("GifId", std::to_string(s.GifId));
    put("ARF", s.Arf);
    for (size_t i = 0; i < s.MetaData.size(); ++i) put("MetaData" + std::to_string(i + 1), s.MetaData[i]);
}

}  // namespace

// Writes the spec as text. The keys from Write and from WriteKeys both belong under the one
// heading, so nothing may open another section between them. Returns true on success, unlike the
// reading methods, where 0 means success.
bool GifSpec::WriteFile(const char* path) const {
    FILE* file = fopen(path, "w");
    if (!file) return false;
    fprintf(file, "[GeographicalCodeFile]\n");
    Write(file);
    WriteKeys(*this, [&](const std::string& key, const std::string& value) {
        fprintf(file, "%s=%s\n", key.c_str(), value.c_str());
    });
    for (size_t i = 0; i < Indexes.size(); ++i) {
        fprintf(file, "\n[CreateGifIndex%zd]\n", i + 1);
        Indexes[i].WriteFile(file);
    }
    const bool ok = !ferror(file);
    // The stream's error state was taken before, as it can't be asked after closing. fclose stands
    // first so that the file is closed even after a failed write, and its result counts because
    // buffered data may only reach the disk at this point.
    return fclose(file) == 0 && ok;
}

// The same content as WriteFile, put into an INI object. WriteKeys is shared by both, so a key
// added there appears in both forms.
void GifSpec::WriteSection(IniFile& ini) const {
    IniSection* section = ini.AddSection("GeographicalCodeFile");
    DataSourceSpec::WriteSection(section);
    WriteKeys(*this, [&](const std::string& key, const std::string& value) { section->SetString(key, value); });
    // Sections are numbered from 1 without gaps, which Read needs in order to find them all.
    for (size_t i = 0; i < Indexes.size(); ++i)
        Indexes[i].WriteSection(*ini.AddSection("CreateGifIndex" + std::to_string(i + 1)));
}

int GifSpec::WriteIniFile(const char* path) const {
    IniFile ini;
    WriteSection(ini);
    return ini.Write(path);
}
