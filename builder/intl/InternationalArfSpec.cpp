/*
 * Turns the text of a spec file into checked structures that hold field numbers and index
 * descriptions. InternationalArfSpec::Read drives it: the raw source is read first, because field
 * names can only be turned into numbers against its name list, then the optional synonym source,
 * then the numbered index sections, each through ArfIndexSpec::Read. Failures print a message to
 * stderr and travel up as a nonzero code, so the first one ends the read and leaves the structures
 * partly filled. The remaining functions answer questions on the finished spec, such as widths and
 * file names, or prepare key text and look up fields.
 */
#include "builder/intl/InternationalArfSpec.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/IniFile.h"
#include "common/Portability.h"
#include "common/text/CharSets.h"
#include "common/text/UnicodeTables.h"
#include "datafiles/Db3File.h"

namespace {

// Text made up only of characters from the set gives an empty string. Otherwise a first kept
// character exists, so the search from the end must find one too and b needs no check. For "  A "
// with a blank as the set, a and b are both 2 and one character is copied.
std::string Trimmed(const std::string& s, const char* set) {
    size_t a = s.find_first_not_of(set);
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(set);
    return s.substr(a, b - a + 1);
}

// Pieces between commas, trimmed of the set, empty ones kept.
std::vector<std::string> Pieces(const std::string& value, const char* set) {
    // A piece is pushed before the test for a further comma, so an empty value gives one empty
    // piece and "A," gives "A" and an empty one. Callers decide whether an empty piece is an
    // error, a default or something to drop.
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        out.push_back(Trimmed(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start), set));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Reads a True/False flag that only one kind of index may have.
int ReadFlag(IniSection* section, const char* key, bool allowed, const char* refusal, bool& flag) {
    IniEntry* e = section->FindEntry(key);
    if (!e) return 0;
    // The mere presence of the entry is refused on the wrong kind of index, even when its value is
    // False.
    if (!allowed) {
        fputs(refusal, stderr);
        return ERR_INTL_INVALID;
    }
    // The result is not looked at: a value other than True or False keeps the flag's default and
    // the section still reads, so SkipNumericWords=yes leaves false.
    ParseBool(e->Value(), flag);
    return 0;
}

}  // namespace

// Accepts the two words in any case and nothing else. On a false return the flag is untouched, so
// a caller's default survives.
bool ParseBool(const std::string& text, bool& flag) {
    if (SameText(text, "True")) {
        flag = true;
        return true;
    }
    if (SameText(text, "False")) {
        flag = false;
        return true;
    }
    return false;
}

std::string FileExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    // A separator after the last dot means the dot belongs to a folder: "out.d/Streets" has no
    // extension, while "out.d/Streets.hin" has ".hin".
    if (name.find_first_of(":/\\", dot) != std::string::npos) return std::string();
    return name.substr(dot);
}

// Both tolerant kinds share ".tin", so the extension alone does not tell them apart. An entry
// whose type is still kIndexNone gets an empty string.
std::string IndexFileExtension(const ArfIndexSpec& entry) {
    switch (entry.IndexType) {
        case kTolerantString:
        case kTolerantWords: return ".tin";
        case kIntegerLookup: return ".idx";
        case kGeneral: return ".hin";
        case kFirstChar: return ".fci";
        default: return std::string();
    }
}

// Swaps whatever extension OutputName has for the one of the index type. After a successful Read
// the two can differ only in case, so "A.HIN" comes back as "A.hin".
std::string IndexFileName(const ArfIndexSpec& entry) {
    std::string extension = FileExtension(entry.OutputName);
    std::string base = entry.OutputName.substr(0, entry.OutputName.size() - extension.size());
    return base + IndexFileExtension(entry);
}

// Splits at the first dot, then cuts the field part at its first comma. "Locality.X, Group.Y"
// gives file "Locality" and rest "X, Group.Y", which becomes field "X" and the second pair "Group"
// and "Y". The first pair is already stored when the second is checked, so the outputs must not be
// used after a nonzero return.
int ParseIndexKey(const std::string& text, std::string& keyFile, std::string& keyField, std::string& secondFile,
                  std::string& secondField) {
    size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) {
        fprintf(stderr, "Key '%s' not in format File.Field\n", text.c_str());
        return ERR_INTL_INVALID;
    }
    keyFile = text.substr(0, dot);
    keyField = text.substr(dot + 1);
    size_t comma = keyField.find(',');
    // With one field the second pair is cleared, so an empty secondFile tells callers that the key
    // has a single field.
    if (comma == std::string::npos) {
        secondFile.clear();
        secondField.clear();
        return 0;
    }
    std::string second = Trimmed(keyField.substr(comma + 1), " ");
    keyField = keyField.substr(0, comma);
    size_t dot2 = second.find('.');
    if (dot2 == std::string::npos || dot2 == 0 || dot2 + 1 == second.size()) {
        fprintf(stderr, "Key '%s' not in format FileA.FieldA,FileB.FieldB\n", text.c_str());
        return ERR_INTL_INVALID;
    }
    secondFile = second.substr(0, dot2);
    secondField = second.substr(dot2 + 1);
    return 0;
}

// Collects only the field names, since the file is the same for all of them: "Group.A, Group.B"
// gives keyFile "Group" and keys A and B. An empty piece has no dot and is refused, so a trailing
// comma is an error.
int ParseIndexKeys(const std::string& text, std::string& keyFile, std::vector<std::string>& keys) {
    keys.clear();
    bool first = true;
    for (const std::string& piece : Pieces(text, " ")) {
        size_t dot = piece.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == piece.size()) {
            fprintf(stderr, "Key in '%s' not in format File.Field\n", text.c_str());
            return ERR_INTL_INVALID;
        }
        std::string file = piece.substr(0, dot);
        // The first piece sets the file that the others must match. This comparison minds case, so
        // "Point.A,point.B" is refused.
        if (first) {
            keyFile = file;
            first = false;
        } else if (file != keyFile) {
            fprintf(stderr, "Currently all 'Keys' fields need to be from the same file.\n%s\n", text.c_str());
            return ERR_INTL_INVALID;
        }
        keys.push_back(piece.substr(dot + 1));
    }
    return 0;
}

// Expects a freshly made entry: SkipWords is appended to, and later checks take an empty Key2File,
// SecondFile or Keys to mean that nothing was given. The type is settled first because nearly
// every later rule depends on it.
int ArfIndexSpec::Read(IniSection* section) {
    const char* name = section->GetName();
    IniEntry* type = section->FindEntry("IndexType");
    if (!type) {
        fprintf(stderr, "\nIndexType= entry missing in [%s] section\n", name);
        return ERR_INTL_MISSING;
    }
    const std::string& t = type->Value();
    // Long names and short ones are both accepted in any case, and an empty value means General.
    // TolerantWords has no short name, as "TIN" already selects TolerantString.
    if (SameText(t, "TolerantString") || SameText(t, "TIN"))
        IndexType = kTolerantString;
    else if (SameText(t, "IntegerLookup") || SameText(t, "IDX"))
        IndexType = kIntegerLookup;
    else if (SameText(t, "General") || SameText(t, "HIN") || t.empty())
        IndexType = kGeneral;
    else if (SameText(t, "FirstChar") || SameText(t, "FCI"))
        IndexType = kFirstChar;
    else if (SameText(t, "TolerantWords"))
        IndexType = kTolerantWords;
    else {
        fprintf(stderr, "Invalid IndexType: '%s'\n", t.c_str());
        return ERR_INTL_INVALID;
    }

    IniEntry* output = section->FindEntry("OutputName");
    if (!output) {
        fprintf(stderr, "\nOutputName= entry missing in [%s] section\n", name);
        return ERR_INTL_MISSING;
    }
    if (output->Value().empty()) {
        fprintf(stderr, "OutputName empty\n");
        return ERR_INTL_INVALID;
    }
    OutputName = output->Value();

    IniEntry* key = section->FindEntry("Key");
    // Key wins over Keys: when Key is present, Keys is not even looked up.
    IniEntry* keys = key ? nullptr : section->FindEntry("Keys");
    if (key) {
        if (int rc = ParseIndexKey(key->Value(), KeyFile, KeyField, SecondFile, SecondField)) return rc;
        if (IndexType == kTolerantWords) {
            fprintf(stderr, "With IndexType=TolerantWords, use 'Keys=' instead of 'Key='\n");
            return ERR_INTL_INVALID;
        }
        // A pair is accepted only in the order Locality, then Group, and only for a General index.
        // "Group.Y,Locality.X" is refused although it names the same files.
        if (!SecondFile.empty()) {
            if (!SameText(KeyFile, "Locality") || !SameText(SecondFile, "Group")) {
                fprintf(stderr, "Currently only Locality.?,Group.? supported as multiple fields.\n%s\n",
                        key->Value().c_str());
                return ERR_INTL_INVALID;
            }
            if (IndexType != kGeneral) {
                fprintf(stderr, "Currently multiple fields only supported with IndexType=General\n");
                return ERR_INTL_INVALID;
            }
        }
    } else if (keys) {
        if (IndexType != kTolerantWords && IndexType != kTolerantString) {
            fprintf(stderr, "Currently 'Keys=' only supported with IndexType=TolerantWords or TolerantString\n");
            return ERR_INTL_INVALID;
        }
        if (int rc = ParseIndexKeys(keys->Value(), KeyFile, Keys)) return rc;
    } else {
        fprintf(stderr, "\nKey= entry missing in [%s] section\n", name);
        return ERR_INTL_MISSING;
    }

    if (IniEntry* key2 = section->FindEntry("Key2")) {
        // This check must come before Key2 is parsed, because ParseIndexKey writes Key2's second
        // pair into the same SecondFile and SecondField. Since they are known to be empty here,
        // anything found in SecondFile after the call came from Key2.
        if (!SecondFile.empty()) {
            fprintf(stderr, "Currently Key2 is not supported if Key has more than one field\n");
            return ERR_INTL_INVALID;
        }
        if (!Keys.empty()) {
            fprintf(stderr, "Cannot have Key2 & Keys\n");
            return ERR_INTL_INVALID;
        }
        if (int rc = ParseIndexKey(key2->Value(), Key2File, Key2Field, SecondFile, SecondField)) return rc;
        if (!SecondFile.empty()) {
            fprintf(stderr, "Currently Key2 doesn't support multiple fields\n");
            return ERR_INTL_INVALID;
        }
    }
    if (IniEntry* skip = section->FindEntry("SkipWords")) {
        if (IndexType != kTolerantWords) {
            fprintf(stderr, "Currently 'SkipWords=' only supported with IndexType=TolerantWords\n");
            return ERR_INTL_INVALID;
        }
        // Blank pieces are dropped rather than refused, so "the, ,Old" gives two words. They keep
        // the case they were written in, and ContainsWord compares case too.
        for (const std::string& word : Pieces(skip->Value(), " "))
            if (!word.empty()) SkipWords.push_back(word);
    }
    if (int rc = ReadFlag(section, "SkipNumericWords", IndexType == kTolerantWords,
                          "Currently 'SkipNumericWords=' only supported with IndexType=TolerantWords\n",
                          SkipNumericWords))
        return rc;
    if (int rc = ReadFlag(section, "SkipFirstWord", IndexType == kTolerantWords,
                          "Currently 'SkipFirstWord=' only supported with IndexType=TolerantWords\n", SkipFirstWord))
        return rc;
    if (int rc = ReadFlag(section, "ManySameKeyValues", IndexType == kGeneral,
                          "Currently 'ManySameKeyValues=' not supported with this type of index\n", ManySameKeyValues))
        return rc;
    if (int rc = ReadFlag(section, "OnlyIndexFirstOccurrence", IndexType == kGeneral,
                          "'OnlyIndexFirstOccurrence=' not supported with this type of index\n",
                          OnlyIndexFirstOccurrence))
        return rc;
    // Runs after Key and Key2 have been parsed, since it rejects combinations of the flag with
    // their results.
    if (OnlyIndexFirstOccurrence) {
        if (!Key2File.empty()) {
            fprintf(stderr, "Key2 not supported with OnlyIndexFirstOccurrence\n");
            return ERR_INTL_INVALID;
        }
        if (!SecondFile.empty()) {
            fprintf(stderr, "Multiple fields not supported with OnlyIndexFirstOccurrence\n");
            return ERR_INTL_INVALID;
        }
    }
    if (IndexType == kFirstChar) {
        if (!Key2File.empty()) {
            fprintf(stderr, "Key2 not supported for FirstChar\n");
            return ERR_INTL_INVALID;
        }
        if (!SecondFile.empty()) {
            fprintf(stderr, "FirstChar doesn't support multiple fields\n");
            return ERR_INTL_INVALID;
        }
        if (!SameText(KeyFile, "Group") && !SameText(KeyFile, "Point")) {
            fprintf(stderr, "FirstChar only for Group or Point\n");
            return ERR_INTL_INVALID;
        }
    }
    // The type and the name must agree. A name without an extension gets the expected one, "A"
    // becoming "A.hin" for General; one that differs only in case is kept as written, and any
    // other is refused, such as "x.tin" for General.
    std::string expected = IndexFileExtension(*this);
    std::string found = FileExtension(OutputName);
    if (found.empty()) {
        OutputName += expected;
    } else if (!SameText(found, expected.c_str())) {
        fprintf(stderr, "Expecting index file extension of %s but found %s\n", expected.c_str(), found.c_str());
        return ERR_INTL_INVALID;
    }
    return 0;
}

// Translates names into positions in source.FieldNames, so the source section must have been read
// before. Names match in any case and the first match counts: with Country, Town, PC as names,
// "country, Town ,PC" gives 0, 1, 2. Numbers are appended in the order written, and the list is
// not cleared first. A missing entry is an error only when required.
int ReadFieldList(IniSection* section, const char* sectionName, const char* key, const DataSourceSpec& source,
                  std::vector<int>& list, bool required) {
    IniEntry* e = section->FindEntry(key);
    if (!e) {
        if (!required) return 0;
        fprintf(stderr, "\n'%s=' entry missing from [%s] section\n", key, sectionName);
        return ERR_INTL_MISSING;
    }
    for (const std::string& piece : Pieces(e->Value(), " \t")) {
        // A doubled or trailing comma shows up as an empty piece and is refused here, whereas
        // ReadFieldTypes gives an empty piece a meaning.
        if (piece.empty()) {
            fprintf(stderr, "Blank field in\n %s=%s\n", key, e->Value().c_str());
            return ERR_INTL_INVALID;
        }
        int found = -1;
        for (size_t i = 0; i < source.FieldNames.size() && found < 0; ++i)
            if (strcasecmp(source.FieldNames[i].c_str(), piece.c_str()) == 0) found = static_cast<int>(i);
        if (found < 0) {
            fprintf(stderr, "Field '%s' not found in list of fields\n", piece.c_str());
            return ERR_INTL_UNKNOWN_FIELD;
        }
        list.push_back(found);
    }
    return 0;
}

// Types are matched to fields by position, so an empty piece is a text field and holds its place.
// With seven fields, ",,,,,int," marks number 5 as integer and the rest as text.
int ReadFieldTypes(IniSection* section, const char* sectionName, const char* key, std::vector<int>& list,
                   int fieldCount) {
    (void)sectionName;
    IniEntry* e = section->FindEntry(key);
    if (!e) return 0;
    for (const std::string& piece : Pieces(e->Value(), " \t")) {
        if (piece.empty())
            list.push_back(0);
        else if (SameText(piece, "int"))
            list.push_back(1);
        else {
            fprintf(stderr, "Unknown field type (%s)in\n %s=%s\n", piece.c_str(), key, e->Value().c_str());
            return ERR_INTL_INVALID;
        }
    }
    // The list must cover each field or be absent altogether. IsInteger uses the field number as
    // an index into it, so a shorter list would leave fields without a stated type.
    if (!list.empty() && static_cast<int>(list.size()) != fieldCount) {
        fprintf(stderr, "\nThe number of FieldTypes (%u) is not the same as the number of FieldNames (%zd).\n",
                static_cast<unsigned>(list.size()), static_cast<ssize_t>(fieldCount));
        return ERR_INTL_INVALID;
    }
    return 0;
}

// Meant to be called once on a fresh object, as the field lists and Indexes are appended to.
// RawDirectory may be set beforehand and is then tried before anyone is asked.
int InternationalArfSpec::Read(const char* path) {
    if (!FileExists_(path)) {
        fprintf(stderr, "File doesn't exist: %s\n", path);
        return ERR_INTL_NO_SPEC;
    }
    IniFile ini;
    std::string error;
    if (int rc = ini.Read(path, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    const char* rawName = "RawArfFile";
    IniSection* raw = ini.FindSection(rawName);
    if (!raw) {
        fprintf(stderr, "\nCannot find [%s] entry in file '%s'\n", rawName, ini.GetPath().c_str());
        return ERR_INTL_MISSING;
    }
    // Must precede the field lists and types below, which rely on the field names and count it
    // supplies.
    if (int rc = Raw.ReadSection(raw)) return rc;
    // The table gives the order of reading, and so which failure is reported when several entries
    // are bad. Only the two point lists may be left out.
    struct List {
        const char* key;
        std::vector<int>* list;
        bool required;
    } lists[] = {{"LocalityFields", &LocalityFields, true},   {"GroupFields", &GroupFields, true},
                 {"PointFields", &PointFields, false},        {"PointFieldsToSkip", &PointFieldsToSkip, false},
                 {"LocalityKeyFields", &LocalityKeyFields, true}, {"GroupKeyFields", &GroupKeyFields, true}};
    for (const List& l : lists)
        if (int rc = ReadFieldList(raw, rawName, l.key, Raw, *l.list, l.required)) return rc;
    if (int rc = ReadFieldTypes(raw, rawName, "FieldTypes", FieldTypes, Raw.FieldCount)) return rc;
    if (IniEntry* e = raw->FindEntry("DatabaseName")) DatabaseName = e->Value();
    if (IniEntry* e = raw->FindEntry("ArfId")) ArfId = atoi(e->Value().c_str());
    if (IniEntry* e = raw->FindEntry("RemoveDuplicates")) {
        // Stricter than the flags of an index section: here a value other than True or False ends
        // the read.
        if (!ParseBool(e->Value(), RemoveDuplicates)) {
            fprintf(stderr, "Invalid Boolean Value:\nRemoveDuplicates=%s\n", e->Value().c_str());
            return ERR_INTL_INVALID;
        }
    }

    const char* synonymName = "SynonymFile";
    if (IniSection* synonym = ini.FindSection(synonymName)) {
        if (int rc = Synonym.ReadSection(synonym)) return rc;
        if (int rc = ReadFieldList(synonym, synonymName, "LocalityFields", Synonym, SynonymLocalityFields, true))
            return rc;
        if (int rc = ReadFieldList(synonym, synonymName, "SynonymFields", Synonym, SynonymFields, true)) return rc;
        // A synonym's locality fields pair with the locality key fields, one for one.
        if (SynonymLocalityFields.size() != LocalityKeyFields.size()) {
            fprintf(stderr, "Number of LocalityFields differs between\n [%s] section and [%s] section\n", rawName,
                    synonymName);
            return ERR_INTL_INVALID;
        }
    } else {
        Synonym.Clear();
        SynonymLocalityFields.clear();
        SynonymFields.clear();
    }

    // Numbering starts at 1 and must have no gaps: with Index1 and Index3 present, the loop stops
    // at the missing Index2 and Index3 is not read. A new entry for each section keeps one index's
    // settings out of the next.
    for (int n = 1;; ++n) {
        IniSection* section = ini.FindSection("Index" + std::to_string(n));
        if (!section) break;
        ArfIndexSpec entry;
        if (int rc = entry.Read(section)) return rc;
        Indexes.push_back(entry);
    }
    // Has to follow the lookups above, because it lists what they did not touch. Sections behind a
    // gap in the numbering show up here, as a warning only.
    ini.ShowUnaccessedEntries(stderr, "Warning. The following entries were not used");

    // The data fields are what is left of each list once its keys are taken out, in the order of
    // the spec. Locality fields 0, 1, 2 with keys 0, 1 leave 2.
    LocalityDataFields.clear();
    for (int f : LocalityFields)
        if (!ContainsField(f, LocalityKeyFields)) LocalityDataFields.push_back(f);
    GroupDataFields.clear();
    for (int f : GroupFields)
        if (!ContainsField(f, GroupKeyFields)) GroupDataFields.push_back(f);

    // A path, a table name or a command text is enough to name the source.
    if (Raw.Path[0] == 0 && Raw.TableName.empty() && Raw.CommandText.empty()) {
        fprintf(stderr, "No file or table specified in the spec\n");
        return ERR_INTL_MISSING;
    }
    // A source given by table or command has no file to look for.
    if (Raw.Path[0] == 0) return 0;
    // Tries the path, asks for a directory when it is not found, and tries again until the file
    // turns up or the user gives up. With an empty RawDirectory the first try is relative to the
    // current directory.
    for (;;) {
        std::string candidate = RawDirectory + Raw.Path;
        // An absolute path is taken as it stands, without the directory in front.
        if (Raw.Path[0] == '/') candidate = Raw.Path;
        if (FileExists_(candidate.c_str())) return 0;
        // Silent on the first try when no directory was set, since there is no place to name yet.
        if (!RawDirectory.empty()) fprintf(stderr, "%s not found on: %s\n", Raw.Path, RawDirectory.c_str());
        fprintf(stderr, "Enter the directory of the RAW files (nothing to browse):");
        char answer[PATH_MAX];
        // Input that has ended is a failure, unlike an empty answer, which returns 0 below.
        // Success therefore does not prove that the raw file was found.
        if (!ReadAnswer(answer)) return ERR_INTL_NO_ANSWER;
        RawDirectory = answer;
        // No folder chooser on this platform: an empty answer chooses nothing.
        if (RawDirectory.empty()) return 0;
        // The directory is joined to the path by plain concatenation, so it must end in a slash:
        // "raws" becomes "raws/".
        if (RawDirectory.back() != '/') RawDirectory += '/';
    }
}

bool InternationalArfSpec::HasSynonyms() const {
    return Synonym.Path[0] != 0 || !Synonym.TableName.empty() || !Synonym.CommandText.empty();
}

// False for a number outside the list, which also covers a spec without FieldTypes, where the list
// is empty.
bool InternationalArfSpec::IsInteger(int field) const {
    return field >= 0 && field < static_cast<int>(FieldTypes.size()) && FieldTypes[static_cast<size_t>(field)] == 1;
}

// A number outside the list has width 0, so it adds nothing to the sums made by Width.
int InternationalArfSpec::RawWidth(int field) const {
    return field >= 0 && field < static_cast<int>(Raw.FieldSizes.size()) ? Raw.FieldSizes[static_cast<size_t>(field)]
                                                                          : 0;
}

int InternationalArfSpec::SynonymWidth(int field) const {
    return field >= 0 && field < static_cast<int>(Synonym.FieldSizes.size())
               ? Synonym.FieldSizes[static_cast<size_t>(field)]
               : 0;
}

int InternationalArfSpec::Width(const std::vector<int>& fields) const {
    int total = 0;
    for (int f : fields) total += RawWidth(f);
    return total;
}

// The sum starts at 4, as GroupKeyWidth does, and takes in SynonymFields but not the synonym's
// locality fields. Two fields of widths 10 and 20 give 34.
int InternationalArfSpec::SynonymRecordWidth() const {
    int total = 4;
    for (int f : SynonymFields) total += SynonymWidth(f);
    return total;
}

// Counts from 1, unlike the 0-based numbers in the spec's lists, so the two must not be mixed. The
// number is left unchanged when the field is not found.
int FindDb3Field(const Db3File& db, const std::string& fileName, const std::string& fieldName, int& number) {
    for (unsigned n = 1; n <= db.FieldCount(); ++n)
        if (strcasecmp(db.FieldName(static_cast<int>(n)), fieldName.c_str()) == 0) {
            number = static_cast<int>(n);
            return 0;
        }
    fprintf(stderr, "'%s' field not found in '%s' file\n", fieldName.c_str(), fileName.c_str());
    return ERR_INTL_NO_DB3_FIELD;
}

// Rewrites the text in place. The order of the tests matters: UTF-8 letters outside ASCII also
// have bytes of 128 and above, so testing for those first would send UTF-8 text through the 1252
// conversion.
void NormaliseIndexKey(std::string& text) {
    if (IsStringUtf8(text, 10))
        text = WideToAnsi(UnicodeToUpper(UnicodeRemoveAccents(Utf8ToWide(text))), ' ');
    else if (HasNonAsciiByte(text))
        text = RemoveAccents1252(text);
    // Needed for text that did not go through UnicodeToUpper. By now accents have been dealt with,
    // so the plain a to z range is enough and does not depend on the locale.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    ReplaceNonAlnumWithSpace(text, "&");
}

bool ContainsField(int number, const std::vector<int>& list) {
    for (int f : list)
        if (f == number) return true;
    return false;
}

// An exact comparison that minds case, unlike the lookups of field names.
bool ContainsWord(const std::string& word, const std::vector<std::string>& list) {
    for (const std::string& w : list)
        if (w == word) return true;
    return false;
}

bool HasNonAsciiByte(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128) return true;
    return false;
}
