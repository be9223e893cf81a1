/*
 * Turns a delimited text file of points into a database with its indexes, guided by a spec that is
 * read from an ini file or typed at the console. CreatePoiFile runs the stages in order:
 * LocatePois gives each point a locality, a state or neither and writes it to a "|"-delimited work
 * file, SortPoiFile orders that file, and WritePoiDatabase builds the output from it. The stages
 * pass their data through fixed files under tmp, so two runs can't share a folder. The column
 * order of the work file is agreed between LocatePois, SortPoiFile and WritePoiDb3Spec and has to
 * change in all three together.
 */
#include "builder/columndb/PointsOfInterest.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>

#include "bindings/varley/VarleyWrapper.h"
#include "builder/columndb/Db3Writer.h"
#include "builder/columndb/NzmgGrid.h"
#include "builder/columndb/PoiIndexes.h"
#include "builder/columndb/SpecInput.h"
#include "builder/columndb/StreetIntersections.h"
#include "builder/frame/ArfPath.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/IniFile.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/ProgressDisplay.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "datafiles/DbIndex.h"

namespace {

const char kWorkDir[] = "tmp";
const char kDb3Spec[] = "tmp/PoiQzdb.ini";
const char kLocatedFile[] = "tmp/PoiTmp.txt";
// The sort index is given this base and leaves its records in the base plus ".in1", so this name
// and the next must change together.
const char kSortBase[] = "tmp/PoiTmp";
const char kSortedRecords[] = "tmp/PoiTmp.in1";
const char kSortedFile[] = "tmp/PoiTmpSorted.txt";
const char kErrorFile[] = "tmp/PoiError.txt";

// Ties an ini key to the member that holds its field number, so that clearing, reading, writing
// and prompting all walk one table.
struct FieldKey {
    const char* key;
    int PoiSpec::*field;
};
// The order counts: PoiSpec::Prompt pairs its questions with these rows by position and treats the
// first row, NameField, as the one that must be answered.
const FieldKey kFieldKeys[] = {
    {"NameField", &PoiSpec::NameField},       {"NzmgNField", &PoiSpec::NzmgNField},
    {"NzmgEField", &PoiSpec::NzmgEField},     {"LatitudeField", &PoiSpec::LatitudeField},
    {"LongitudeField", &PoiSpec::LongitudeField}, {"LocalityField", &PoiSpec::LocalityField},
    {"StateField", &PoiSpec::StateField},     {"PostcodeField", &PoiSpec::PostcodeField},
};

// Text of blanks only ends with a equal to b and gives an empty string.
std::string Trim(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

// Split at a separator, items trimmed, empty items kept.
std::vector<std::string> SplitList(const std::string& text, const std::string& separator) {
    // An empty text gives one empty item and "A,,B" gives three. Keeping the empty ones lets
    // callers report them, or match a list to another by position.
    std::vector<std::string> items;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        items.push_back(Trim(text.substr(from, at == std::string::npos ? std::string::npos : at - from)));
        if (at == std::string::npos) return items;
        from = at + separator.size();
    }
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The base of a path: without directory and extension.
std::string BaseName(const char* path) {
    // The directory goes first, so a dot in a folder name is not taken for an extension:
    // "old.d/cafes" gives "cafes". Only the last extension is cut, and a name that starts with its
    // only dot is left whole.
    std::string name = path;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// A coordinate text: a whole finite number within the range.
bool ReadCoordinate(const char* text, double low, double high, double& value) {
    // Trailing blanks are accepted but other trailing text is not, so "12.5x" fails, as does an
    // empty text. The finite test turns away "inf" and "nan", which strtod reads as numbers. The
    // value is overwritten even when the result is false.
    char* end = nullptr;
    value = strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    return *end == 0 && std::isfinite(value) && value >= low && value <= high;
}

// The geocode-file library, loaded once for the process.
VarleyWrapper& Varley() {
    // Built on first use and shared by the calls after it. LocatePois loads the library before
    // NearestPointByGeocode calls through its function pointers.
    static VarleyWrapper varley;
    return varley;
}

// A field text as it goes into the "|"-delimited work file: a "|" of the
// input would shift every later column, so it becomes a blank.
std::string WorkField(const char* text) {
    std::string out = text;
    for (char& c : out)
        if (c == '|') c = ' ';
    return out;
}

}  // namespace

// Anything else, "Y" and "1" included, counts as no.
bool IsYesOrTrue(const std::string& text) {
    const std::string t = Trim(text);
    return strcasecmp(t.c_str(), "Yes") == 0 || strcasecmp(t.c_str(), "True") == 0;
}

std::vector<bool> ParseYesNoList(const std::vector<std::string>& items) {
    std::vector<bool> out;
    for (const std::string& item : items) out.push_back(IsYesOrTrue(item));
    return out;
}

// The size test comes first, as the pointer arithmetic would otherwise start before the text.
bool StringEndsWithNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && strcasecmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

// These are the defaults that PoiSpec::Read starts from. PoiSpec::Write leaves out several entries
// that still have them, so a default changed here changes the meaning of spec files already
// written.
void PoiSpec::Clear() {
    DataSourceSpec::Clear();
    for (const FieldKey& k : kFieldKeys) this->*k.field = 0;
    Arf.clear();
    OutputName.clear();
    RangeInMetres = 0;
    PoiIn = InLocality;
    OtherFields.clear();
    OtherFieldsNames.clear();
    CorrespondingGifFields.clear();
    IndexOtherFields.clear();
    GifId = 0;
    PreserveCase = ReportLessErrors = EmptyLatLongFields = false;
}

// Returns the code of the first rule broken, after printing its message. It changes nothing in the
// spec, so it serves both a spec that was read and one that was typed.
int PoiSpec::Check() const {
    if (FieldCount == 0) {
        fprintf(stderr, "\nNo field defined in spec (FieldNames=)\n");
        return ERR_POI_NO_FIELDS;
    }
    if (FieldNames.empty()) {
        fprintf(stderr, "\nNo field names defined in spec (FieldNames=)\n");
        return ERR_POI_NO_FIELD_NAMES;
    }
    // Coordinates come in pairs and in one system only. Without them a locality has to be found by
    // name, which needs the locality field plus a state or a postcode to tell equal names apart.
    const char* missing = nullptr;
    if (!NameField)
        missing = "\nNameField missing\n";
    else if (NzmgNField && !NzmgEField)
        missing = "\nNzmgEField missing\n";
    else if (NzmgEField && !NzmgNField)
        missing = "\nNzmgNField missing\n";
    else if (LatitudeField && !LongitudeField)
        missing = "\nLongitudeField missing\n";
    else if (LongitudeField && !LatitudeField)
        missing = "\nLatitudeField missing\n";
    else if (LatitudeField && NzmgNField)
        missing = "\nBoth Lat/Long and Nzmg specified\n";
    else if (!HasCoordinates() && (!LocalityField || (!StateField && !PostcodeField)))
        missing = "\nRequire either Nzmg fields or Latitude/Longitude fields or locality fields\n";
    if (missing) {
        fprintf(stderr, "%s", missing);
        return ERR_POI_FIELD_MISSING;
    }
    // The two lists run in parallel: entry i of the names is the output name of entry i of the
    // fields.
    if (OtherFields.size() != OtherFieldsNames.size()) {
        fprintf(stderr, "Number of OtherFields (%zd) not same as OtherFieldsNames (%zd)\n", OtherFields.size(),
                OtherFieldsNames.size());
        return ERR_POI_LIST_COUNT;
    }
    // This list and the index flags may be shorter than the field list; the fields past their end
    // have no GIF field and no index.
    if (CorrespondingGifFields.size() > OtherFieldsNames.size()) {
        fprintf(stderr, "Number of CorrepsondingGifFields (%zd) more than number of OtherFields (%zd)\n",
                CorrespondingGifFields.size(), OtherFieldsNames.size());
        return ERR_POI_LIST_LONGER;
    }
    if (IndexOtherFields.size() > OtherFieldsNames.size()) {
        fprintf(stderr, "Number of IndexOtherFields (%zd) more than number of OtherFields (%zd)\n",
                IndexOtherFields.size(), OtherFieldsNames.size());
        return ERR_POI_LIST_LONGER;
    }
    // The value 0 means no ID, and both writers of spec files then leave the entry out.
    if (GifId < 0 || GifId > 63) {
        fprintf(stderr, "GIF ID out of range: %d\n", GifId);
        return ERR_POI_GIF_ID;
    }
    // The last two tests only warn; the spec is still accepted.
    if (!(PoiIn & InLocality) && LocalityField)
        fprintf(stderr,
                "If none of the POIs are to be associated with a Locality, then shouldn't have a Locality field\n");
    if ((PoiIn & InState) && !StateField) fprintf(stderr, "To associate a POI with a State, need a State field\n");
    return 0;
}

// Fills the spec in a fixed order. The data source entries come first because the field keys after
// them are resolved against the fields they define, and Check comes last because it compares
// entries with each other.
int PoiSpec::Read(const char* path) {
    Clear();
    IniFile ini;
    std::string error;
    if (int code = ini.Read(path, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return code;
    }
    IniSection* section = ini.FindSection("PointsOfInterestFile");
    // Without its section the file leaves only the cleared values, and Check decides on those.
    if (!section) return Check();
    if (int code = ReadSection(section)) return code;
    if (FieldCount == 0) {
        fprintf(stderr, "No fields defined in %s file\n", SpecName.c_str());
        return ERR_POI_NO_FIELDS_IN_FILE;
    }
    for (const FieldKey& k : kFieldKeys) {
        int& field = this->*k.field;
        // The last argument is true for every key but NameField, the one field that Check asks of
        // each spec. The reference lets the lookup write straight into the member.
        LookupFieldKey(section, k.key, field, &field != &NameField);
        // A number past the fields of a line names no field.
        if (field < 0 || field > FieldCount) {
            fprintf(stderr, "No field '%s' in %s file\n", section->FindEntry(k.key)->Value().c_str(),
                    SpecName.c_str());
            // Zero is the mark of a field not given, so the reading goes on and Check decides
            // whether the spec can do without it.
            field = 0;
        }
    }
    if (IniEntry* e = section->FindEntry("OtherFields")) {
        for (const std::string& item : SplitList(e->Value(), ",")) {
            if (item.empty()) {
                fprintf(stderr, "Empty field in %s=%s\n", "OtherFields", e->Value().c_str());
                return ERR_POI_EMPTY_FIELD;
            }
            const int field = FieldNumber(item.c_str());
            if (field < 1 || field > FieldCount) {
                fprintf(stderr, "No such field '%s'\n", item.c_str());
                return ERR_POI_NO_SUCH_FIELD;
            }
            OtherFields.push_back(field);
            // The field is called in the output what the entry calls it here, unless
            // OtherFieldsNames renames it below.
            OtherFieldsNames.push_back(item);
        }
    }
    // New names replace the defaults by position and may stop early: OtherFields=Kind,Phone with
    // OtherFieldsNames=Type gives Type and Phone. A third name would have no field and is an
    // error.
    if (IniEntry* e = section->FindEntry("OtherFieldsNames")) {
        const std::vector<std::string> names = SplitList(e->Value(), ",");
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].empty()) {
                fprintf(stderr, "Empty field in %s=%s\n", "OtherFieldsNames", e->Value().c_str());
                return ERR_POI_EMPTY_FIELD;
            }
            if (i >= OtherFieldsNames.size()) {
                fprintf(stderr, "Too many %s: %s\n", "OtherFieldsNames", e->Value().c_str());
                return ERR_POI_TOO_MANY;
            }
            OtherFieldsNames[i] = names[i];
        }
    }
    if (IniEntry* e = section->FindEntry("CorrespondingGifFields"))
        CorrespondingGifFields = SplitList(e->Value(), ",");
    if (IniEntry* e = section->FindEntry("IndexOtherFields"))
        IndexOtherFields = ParseYesNoList(SplitList(e->Value(), ","));
    if (int code = ReadSpecArf(section, Arf, ERR_POI_GETCWD)) return code;
    if (IniEntry* e = section->FindEntry("OutputName")) OutputName = e->Value();
    // Text that is not a number reads as 0, which LocatePois takes as its default range.
    if (IniEntry* e = section->FindEntry("RangeInMetres")) RangeInMetres = atoi(e->Value().c_str());
    if (IniEntry* e = section->FindEntry("PoiIn")) {
        auto invalid = [](const std::string& what) {
            fprintf(stderr, "Invalid PoiIn value: %s\n", what.c_str());
            fprintf(stderr, "Valid values are one or more of Locality, State & Country, separated by the word 'or'\n");
            return ERR_POI_IN;
        };
        // The entry replaces the default instead of adding to it. Upper case is needed for the
        // separator as well as the items: "Locality or State" becomes "LOCALITY OR STATE" and sets
        // two bits, while "Locality,State" stays one item and is refused.
        PoiIn = 0;
        for (const std::string& item : SplitList(Upper(e->Value()), " OR ")) {
            if (item == "COUNTRY")
                PoiIn |= InCountry;
            else if (item == "STATE")
                PoiIn |= InState;
            else if (item == "LOCALITY")
                PoiIn |= InLocality;
            else
                return invalid(item);
        }
        if (!PoiIn) return invalid(e->Value());
    }
    if (IniEntry* e = section->FindEntry("GIFID")) GifId = atoi(e->Value().c_str());
    if (IniEntry* e = section->FindEntry("PreserveCase")) PreserveCase = IsYesOrTrue(e->Value());
    if (IniEntry* e = section->FindEntry("ReportLessErrors")) ReportLessErrors = IsYesOrTrue(e->Value());
    if (IniEntry* e = section->FindEntry("EmptyLatLongFields")) EmptyLatLongFields = IsYesOrTrue(e->Value());
    return Check();
}

// Writes to a name of its own beside the target and renames it at the end, so a write that fails
// midway leaves an earlier spec file as it was. Entries that have their default are mostly left
// out, and PoiSpec::Read restores them.
bool PoiSpec::Write(const char* path, bool writeGifId) const {
    const std::string temp = std::string(path) + ".tmp" + std::to_string(getpid());
    FILE* out = fopen(temp.c_str(), "w");
    if (!out) return false;
    fprintf(out, "[PointsOfInterestFile]\n");
    DataSourceSpec::Write(out);
    // Field numbers count from 1; one without a name gives an empty text instead of reading past
    // the list.
    auto fieldName = [&](int field) {
        return field >= 1 && static_cast<size_t>(field) <= FieldNames.size() ? FieldNames[field - 1] : std::string();
    };
    if (!FieldNames.empty()) {
        for (const FieldKey& k : kFieldKeys) WriteFieldKey(out, *this, this->*k.field, k.key);
        if (!OtherFields.empty()) {
            std::vector<std::string> inputs;
            // The second list is written only when some output name differs from its input name,
            // since reading OtherFields alone already gives equal names.
            bool renamed = false;
            for (size_t i = 0; i < OtherFields.size(); ++i) {
                inputs.push_back(fieldName(OtherFields[i]));
                if (i < OtherFieldsNames.size() && OtherFieldsNames[i] != inputs.back()) renamed = true;
            }
            fprintf(out, "OtherFields=%s\n", Join(inputs, ",").c_str());
            if (renamed) fprintf(out, "OtherFieldsNames=%s\n", Join(OtherFieldsNames, ",").c_str());
        }
    }
    if (!CorrespondingGifFields.empty())
        fprintf(out, "CorrespondingGifFields=%s\n", Join(CorrespondingGifFields, ",").c_str());
    if (!IndexOtherFields.empty()) {
        std::vector<std::string> flags;
        // A flag is written for each position, the No entries too, because the list is matched to
        // OtherFields by position.
        for (bool b : IndexOtherFields) flags.push_back(b ? "Yes" : "No");
        fprintf(out, "IndexOtherFields=%s\n", Join(flags, ",").c_str());
    }
    fprintf(out, "ARF=%s\n", Arf.c_str());
    if (!OutputName.empty()) fprintf(out, "OutputName=%s\n", OutputName.c_str());
    if (RangeInMetres) fprintf(out, "RangeInMetres=%d\n", RangeInMetres);
    if (PoiIn != InLocality) {
        std::vector<std::string> in;
        if (PoiIn & InCountry) in.push_back("Country");
        if (PoiIn & InState) in.push_back("State");
        if (PoiIn & InLocality) in.push_back("Locality");
        fprintf(out, "PoiIn=%s\n", Join(in, " or ").c_str());
    }
    if (GifId && writeGifId) fprintf(out, "GIFID=%d\n", GifId);
    fprintf(out, "PreserveCase=%s\nReportLessErrors=%s\nEmptyLatLongFields=%s\n", PreserveCase ? "Yes" : "No",
            ReportLessErrors ? "Yes" : "No", EmptyLatLongFields ? "Yes" : "No");
    // Buffered text may reach the disk only at fclose, so its result has to be tested before the
    // rename puts the file in place.
    if (fclose(out) != 0 || rename(temp.c_str(), path) != 0) {
        remove(temp.c_str());
        return false;
    }
    return true;
}

// Asks for the entries one by one, offering the values already in the spec as the current ones. It
// returns false as soon as a question is cancelled, and the spec then holds the answers given up
// to that point.
bool PoiSpec::Prompt() {
    fprintf(stderr,
            "\nPoints of Interest File Specifications.\n\nNOTE: Current values are shown in square brackets: []\nIf "
            "you hit ENTER without a response, the current value will be used.\nTo cancel, enter the End-Of-File "
            "character (Ctrl-D).\n");
    bool exists = false;
    if (!PromptDataSourceSpec("Enter the name of the file containing the Points of interest\n", false, *this, exists))
        return false;
    if (OutputName.empty()) OutputName = BaseName(Path);
    // One buffer serves all the text questions: it is loaded with the current value before each
    // call and holds the answer after it.
    char text[PATH_MAX];
    snprintf(text, sizeof text, "%s", OutputName.c_str());
    if (!PromptString("Name of POI to create", text, sizeof text)) return false;
    OutputName = text;
    snprintf(text, sizeof text, "%s", Arf.c_str());
    if (!PromptString("ARF (name or path or nothing for current directory)", text, sizeof text)) return false;
    Arf = text;
    fprintf(stderr, "\nFields\n------------");
    // Must have the same order and number of rows as kFieldKeys, as the loop below uses one index
    // for both.
    const char* prompts[] = {"Which field in this file contains the Name of the point of interest",
                             "Which field in this file contains the NZMG North coordinates",
                             "Which field in this file contains the NZMG East coordinates",
                             "Which field in this file contains the Latitude",
                             "Which field in this file contains the Longitude",
                             "Which field in this file contains the Locality",
                             "Which field in this file contains the State",
                             "Which field in this file contains the Postcode"};
    for (size_t i = 0; i < std::size(kFieldKeys); ++i)
        if (!PromptField(*this, prompts[i], this->*kFieldKeys[i].field, i != 0)) return false;
    // Adds to both lists at once to keep them parallel, until the answer is no field. A field
    // without a name is called by its number.
    for (;;) {
        int field = 0;
        if (!PromptField(*this, "Another field to export", field, true)) return false;
        if (!field) break;
        OtherFields.push_back(field);
        OtherFieldsNames.push_back(field <= static_cast<int>(FieldNames.size()) ? FieldNames[field - 1]
                                                                                 : std::to_string(field));
    }
    // The list stays empty until a first answer is given and then grows to full length. With three
    // fields and an answer for the second only, it ends as an empty text, the answer and another
    // empty text; with no answers no entry is written to the spec file.
    const size_t others = OtherFieldsNames.size();
    for (size_t i = 0; i < others; ++i) {
        snprintf(text, sizeof text, "%s", i < CorrespondingGifFields.size() ? CorrespondingGifFields[i].c_str() : "");
        if (!PromptString(("Corresponding GIF field for " + OtherFieldsNames[i] + " (if any): ").c_str(), text,
                          sizeof text))
            return false;
        if (text[0] && CorrespondingGifFields.size() < others) CorrespondingGifFields.resize(others);
        if (i < CorrespondingGifFields.size()) CorrespondingGifFields[i] = text;
    }
    // A list left longer than the fields would be refused by Check.
    if (CorrespondingGifFields.size() > others) CorrespondingGifFields.resize(others);
    for (size_t i = 0; i < others; ++i) {
        bool yes = i < IndexOtherFields.size() && IndexOtherFields[i];
        if (!PromptYesNo(("Create an index on " + OtherFieldsNames[i]).c_str(), yes)) return false;
        // Grows on the first yes, in the same way as the GIF fields above, so that a spec without
        // indexes has no flags at all.
        if (yes && IndexOtherFields.size() < others) IndexOtherFields.resize(others, false);
        if (i < IndexOtherFields.size()) IndexOtherFields[i] = yes;
    }
    if (IndexOtherFields.size() > others) IndexOtherFields.resize(others);
    if (!PromptInt("When finding localities, search up to how many metres (0 for default)?", RangeInMetres, 0,
                   2147483647))
        return false;
    // Begins again from the default, whatever the spec held. Yes, yes, no gives locality or state;
    // yes, no, no gives state only; yes, no, yes, no gives country only. Because a bit is taken
    // away only after the next wider one was added, at least one always remains.
    PoiIn = InLocality;
    bool yes = false;
    if (!PromptYesNo("Allow a POI to not be associated with a locality?", yes)) return false;
    if (yes) {
        PoiIn |= InState;
        bool still = true;
        if (!PromptYesNo("Will some POIs still be associated with a locality?", still)) return false;
        if (!still) PoiIn &= ~InLocality;
        yes = false;
        if (!PromptYesNo("Allow a POI to not be associated with a state?", yes)) return false;
        if (yes) {
            PoiIn |= InCountry;
            still = true;
            if (!PromptYesNo("Will some POIs still be associated with a state?", still)) return false;
            if (!still) PoiIn &= ~InState;
        }
    }
    if (!PromptInt("GIF ID", GifId, 0, 2147483647)) return false;
    if (!PromptYesNo("Preserve case (upper-case, lower-case)?", PreserveCase)) return false;
    if (!PromptYesNo("Report less errors?", ReportLessErrors)) return false;
    // Asked only when the spec has no coordinates, since the position columns are otherwise
    // present anyway.
    if (!HasCoordinates() &&
        !PromptYesNo("Add empty lat/long fields for backwards compatability (Sep 2019)?", EmptyLatLongFields))
        return false;
    fprintf(stderr, "\nDone.\n");
    return true;
}

// Returns true only with a spec that has passed Check, either here after typing or inside
// PoiSpec::Read.
bool ChoosePoiSpec(PoiSpec& spec) {
    fprintf(stderr, "Create a new spec (y/n)?");
    if (GetYesNo(false)) {
        if (!spec.Prompt()) return false;
        // What was typed is checked as a spec file would be (the GIF ID too).
        if (int code = spec.Check()) {
            fprintf(stderr, "Error %d in spec\n", code);
            return false;
        }
        char name[PATH_MAX] = "";
        if (!PromptString("Name of file to save these specifications", name, sizeof name)) return false;
        // An empty name means not to save. A failed save is reported but does not stop the run,
        // which uses the spec in memory.
        if (name[0] && !spec.Write(name, true)) fprintf(stderr, "Error in writing to %s\n", name);
        return true;
    }
    const std::string path = ChooseFile("existing spec file", "*.ini");
    if (path.empty()) return false;
    if (int code = spec.Read(path.c_str())) {
        fprintf(stderr, "Error %d in spec file\n", code);
        return false;
    }
    return true;
}

// The file is opened and closed for each message, so what was reported is kept even when a stage
// returns early. If it can't be opened the message is dropped and the build goes on.
void AppendPoiError(const std::string& text) {
    FILE* out = fopen(kErrorFile, "a");
    if (!out) return;
    fprintf(out, "%s\n", text.c_str());
    fclose(out);
}

// Hands the code back so that callers can report and return in one step. The function pointer is
// tested because the message text depends on the library having been loaded.
int ReportVarleyError(int code) {
    char text[256] = "";
    if (Varley().qzgGetLastError) Varley().qzgGetLastError(code, text, sizeof text);
    fprintf(stderr, "VARLEY error %d: %s\n", code, text);
    return code;
}

// A result of 0 means only that the lookups worked; no match, or no single best match, shows as
// locality 0. The name is tried first, and the postcode alone only when no entry of that name was
// good enough.
int FindPoiLocalityByName(const PoiSpec& spec, ArfSet& arf, char* const* fields, int& locality) {
    locality = 0;
    std::string name = spec.LocalityField ? fields[spec.LocalityField] : "";
    name = Upper(name);
    // The replacement works on a character array in place, hence the copy with a closing zero.
    // Trim then removes the blanks that punctuation left at the ends.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    ReplaceNonAlnumWithSpace(buffer.data());
    name = Trim(buffer.data());
    const std::string state = spec.StateField ? Upper(fields[spec.StateField]) : std::string();
    long postcode = spec.PostcodeField ? atol(fields[spec.PostcodeField]) : 0;
    // Zero stands for no postcode, which is also what text that is not a number gives.
    if (postcode < 0 || postcode > 65535) postcode = 0;
    int best = 0;
    if (!name.empty()) {
        arf.BeginLocalityNameLookup(name.c_str());
        for (;;) {
            LocalityRec l;
            SynonymRec s;
            if (int code = arf.NextLocalityByName(l, s)) return code;
            // The end of the matches is a step that returns neither a locality nor a synonym.
            if (!l.LocalityRecno && !s.SynonymRecno) break;
            const int entryPostcode = s.SynonymRecno ? s.SynonymPostcode : l.Postcode;
            // State counts 4, postcode 2 and a locality's own name 1, so state outweighs the other
            // two together. For SUNNYVALE, NSW, 2000 the locality in NSW with postcode 2000 scores
            // 7, one in NSW with another postcode 5, and a synonym matching both 6.
            int score = 0;
            if (!state.empty() && state == l.State) score += 4;
            if (postcode && postcode == entryPostcode) score += 2;
            if (!s.SynonymRecno) score += 1;
            // A score of 1 means that the name alone agrees, which is not enough to choose.
            if (score > best && score > 1) {
                best = score;
                locality = static_cast<int>(l.LocalityRecno ? l.LocalityRecno : s.LocalityRecno);
            } else if (score == best) {
                // Two entries with the same best score leave the choice open, so none is taken; a
                // later entry with a higher score can still win.
                locality = 0;
            }
        }
    }
    // Since best is set only together with a choice, a value of 0 means that no entry qualified. A
    // tie leaves it above 0 and is not settled by postcode.
    if (!locality && best == 0 && postcode) {
        if (int code = arf.BeginPostcodeLookup(static_cast<int>(postcode))) return code;
        int found = 0, count = 0;
        for (;;) {
            LocalityRec l;
            SynonymRec s;
            if (int code = arf.NextPostcodeLocality(l, s)) return code;
            if (!l.LocalityRecno && !s.SynonymRecno) break;
            // Synonyms are passed over so that a locality with other names is still counted once.
            if (s.SynonymRecno) continue;
            found = static_cast<int>(l.LocalityRecno);
            ++count;
        }
        // The postcode decides only when it belongs to a single locality.
        if (count == 1) locality = found;
    }
    return 0;
}

// Asks the library for the points around a position and keeps the nearest usable one. Point stays
// 0 when there is none, which is not an error. Once the search has begun, each way out ends it, so
// the handle is not left open.
int NearestPointByGeocode(const std::string& arfDirectory, long endPoint, int radius, int& point, double latitude,
                          double longitude) {
    point = 0;
    if (radius < 1) radius = 200;
    VarleyWrapper& v = Varley();
    char query[96];
    snprintf(query, sizeof query, "%.6f,%.6f,%d", latitude, longitude, radius);
    // A full path: the library keeps its files open by the name it was given.
    std::error_code ec;
    const std::string file = std::filesystem::absolute(arfDirectory + "LatLong", ec).string();
    int handle = 0;
    if (int code = v.qzgReverseLookupBegin(file.c_str(), "Latitude+Longitude", query, &handle)) {
        fprintf(stderr, "\n%s\n", query);
        return ReportVarleyError(code);
    }
    int nearest = -1;
    // The loop takes at most 1000 results; normally record 0 ends it sooner.
    for (int i = 0; i < 1000; ++i) {
        int record = 0, result = 0;
        if (int code = v.qzgReverseLookupGetNext(handle, &record, &result)) {
            // The result of this call is ignored, so that the error which stopped the search is
            // the one reported.
            v.qzgReverseLookupEnd(handle);
            return ReportVarleyError(code);
        }
        if (record == 0) break;
        // The result packs two numbers: the level in the low four bits and the distance above
        // them. For example 643 is 40 * 16 + 3, so level 3 at distance 40. The shift is done
        // unsigned so that a high bit is not taken for a sign.
        const int level = result & 15, distance = static_cast<int>(static_cast<unsigned>(result) >> 4);
        // Record numbers from endPoint on are not points of the set and are skipped. The strict
        // comparison keeps the first of several at equal distance.
        if (level == 3 && record < endPoint && (nearest < 0 || distance < nearest)) {
            nearest = distance;
            point = record;
        }
    }
    if (int code = v.qzgReverseLookupEnd(handle)) return ReportVarleyError(code);
    return 0;
}

// Writes one record for each point that can be placed, and counts separately those placed only by
// state or only by country. Lines with bad data are noted and passed over, whereas an error of a
// lookup ends the run at once.
int LocatePois(const PoiSpec& spec, ArfSet& arf, const char* outputPath, int& stateOnly, int& countryOnly) {
    stateOnly = countryOnly = 0;
    // The geocode-file library serves only the search for a locality by position.
    char error[256] = "";
    const bool geocode = spec.HasCoordinates() && (spec.PoiIn & PoiSpec::InLocality);
    if (int code = geocode ? Varley().Load(error, sizeof error) : 0) {
        fprintf(stderr, "Error %d in loading varley.dll: %s\n", code, error);
        return code;
    }
    GridShift* grid = nullptr;
    // The owner holds the address of the pointer, not its value, so it is set up before the grid
    // exists and releases whatever the pointer holds on each return. The release also runs when
    // the spec has no NZMG fields and the pointer is still null.
    std::unique_ptr<GridShift*, void (*)(GridShift**)> ownGrid(&grid, DestroyGridShift);
    if (spec.HasNzmg() && !CreateLinzGrid(&grid)) return ERR_POI_GRID;

    SpecLines lines(spec);
    if (!lines.Open()) return ERR_POI_INPUT;
    FILE* out = fopen(outputPath, "w");
    if (!out) return ERR_POI_TEMP_FILE;
    std::unique_ptr<FILE, int (*)(FILE*)> output(out, fclose);
    ProgressDisplay progress("Processing:           ", ProgressDisplay::Count, 10);
    // Zero in the spec means 500 metres.
    const int limit = spec.RangeInMetres ? spec.RangeInMetres : 500;
    const bool inLocality = spec.PoiIn & PoiSpec::InLocality, inState = spec.PoiIn & PoiSpec::InState;
    long count = 0, refused = 0;
    while (lines.Next()) {
        const std::string& line = lines.Line();
        // A refused line is reported with its file and line number and counted;
        // the lines after it are still checked, and the build fails at the end.
        auto refuse = [&](const char* why, const char* errorText) {
            lines.Refuse(why);
            AppendPoiError(errorText + line);
            ++refused;
        };
        if (!lines.Split(!spec.PreserveCase)) {
            refuse("the line does not split", "Invalid line: ");
            continue;
        }
        // The field numbers of the spec index this array directly. An optional field has number 0
        // when absent and must be tested for that before it is used here.
        char* const* fields = lines.Fields();
        if (!fields[spec.NameField][0]) {
            refuse("no name", "Invalid line: ");
            continue;
        }

        // The position, when the line gives one.
        bool located = false;
        double latitude = 0, longitude = 0;
        if (spec.HasLatLong()) {
            const char* a = fields[spec.LatitudeField];
            const char* b = fields[spec.LongitudeField];
            // Two empty texts mean a point without a position, which is allowed. One empty text is
            // refused, because ReadCoordinate does not accept it as a number.
            if (a[0] || b[0]) {
                // The range to 360 admits longitudes counted eastward from 0 as well as those from
                // -180 to 180.
                if (!ReadCoordinate(a, -90, 90, latitude) || !ReadCoordinate(b, -180, 360, longitude)) {
                    refuse("coordinate not a number or out of range", "Invalid line: ");
                    continue;
                }
                located = true;
            }
        } else if (spec.HasNzmg()) {
            const char* n = fields[spec.NzmgNField];
            const char* e = fields[spec.NzmgEField];
            if (n[0] || e[0]) {
                double northing = 0, easting = 0;
                if (!ReadCoordinate(n, -1e9, 1e9, northing) || !ReadCoordinate(e, -1e9, 1e9, easting)) {
                    refuse("coordinate not a number", "Invalid NZMG: ");
                    continue;
                }
                // On this grid northings lie above 5,000,000 and eastings below, so the two can be
                // told apart and exchanged columns put right: north 2,530,000 with east 5,990,000
                // is swapped and then passes the range test.
                if (easting > 5000000 && northing < 5000000) std::swap(easting, northing);
                if (easting < 2000000 || easting > 3000000 || northing < 5300000 || northing > 6800000) {
                    refuse("NZMG coordinate out of range", "Invalid NZMG: ");
                    continue;
                }
                double lat49 = 0, long49 = 0;
                // Two steps are needed: the projection gives a position on the 1949 datum, and the
                // grid shift then moves it to the final latitude and longitude.
                NzmgToLatLong(northing, easting, &lat49, &long49);
                if (!TransformLinzGrid(&grid, &latitude, &longitude, 0, lat49, long49)) {
                    // A failed shift drops the line with a note, but it is not counted as refused
                    // and so does not fail the build.
                    AppendPoiError("Invalid NZMG: " + line);
                    continue;
                }
                located = true;
            }
        }

        int locality = 0;
        if (inLocality) {
            if (int code = FindPoiLocalityByName(spec, arf, fields, locality)) return code;
            // A position is consulted only when the name gave nothing, so a locality named in the
            // data wins over a nearer one.
            if (!locality && located) {
                int point = 0;
                // The circle doubles until it holds a point, which keeps the usual search small:
                // with the default limit the radii are 60, 120, 240 and 480.
                for (int radius = 60; !point && radius <= limit; radius *= 2)
                    if (int code = NearestPointByGeocode(spec.Arf, arf.EndPoint(), radius, point, latitude, longitude))
                        return code;
                if (int code = arf.LocalityFromPoint(point, locality)) return code;
                // The point is kept; the note only tells that its locality text was not matched.
                if (locality && spec.LocalityField && !spec.ReportLessErrors)
                    AppendPoiError("Locality found by geocode not by name. " + line);
            }
        }
        int state = 0;
        if (inState && spec.StateField) state = arf.GetStateNumber(fields[spec.StateField]);

        // A point is dropped only when it has neither locality nor state and the spec does not
        // allow placing it by country.
        if (!locality && !state && !(spec.PoiIn & PoiSpec::InCountry)) {
            AppendPoiError(std::string(inLocality && inState ? "Locality and State not found. "
                                       : inLocality          ? "Locality not found. "
                                                             : "State not found. ") +
                           line);
        } else {
            if (!locality && inLocality && spec.LocalityField && !spec.ReportLessErrors)
                AppendPoiError("Locality not found. " + line);
            // The columns are locality, state if used, latitude and longitude if used, name, then
            // the other fields, as in "12|1|-33.868800|151.209300|CAFE|FOOD". Locality and state
            // must stay in front, as SortPoiFile reads them from there.
            std::string record = std::to_string(locality);
            if (inState) record += "|" + std::to_string(state);
            if (spec.HasCoordinates()) {
                // A point without a position still gets two empty columns, so the later columns
                // don't shift; CreatePoiLatLongIndex skips such records.
                char position[80] = "||";
                if (located) snprintf(position, sizeof position, "|%.6f|%.6f", latitude, longitude);
                record += position;
            } else if (spec.EmptyLatLongFields) {
                record += "||";
            }
            record += "|" + WorkField(fields[spec.NameField]);
            for (int field : spec.OtherFields) record += "|" + WorkField(fields[field]);
            fprintf(out, "%s\n", record.c_str());
            // Both counts concern records with locality 0 only, and end up in the metadata written
            // by WritePoiDb3Spec.
            if (!locality) ++(state ? stateOnly : countryOnly);
        }
        progress.Show(++count);
    }
    progress.Final(count);
    if (refused) {
        fprintf(stderr, "\n%ld lines of %s refused: see %s\n", refused, spec.Path, kErrorFile);
        return ERR_POI_BAD_LINE;
    }
    // The owner closes the file without looking at the result, so write errors have to be caught
    // here.
    if (fflush(out) != 0 || ferror(out)) return ERR_POI_TEMP_FILE;
    return 0;
}

// Sorts line offsets instead of lines: the first pass stores a 4-byte key with the offset of each
// line, and the second reads the sorted pairs and copies the lines in that order. The state count
// must be 0 when the input has no state column, because the second column is then something else.
int SortPoiFile(const char* input, const char* output, int stateCount) {
    // Many points share a locality, so equal keys have to be accepted.
    DbIndex sorted(kSortBase, 1, 4, 4, DbIndex::duplicates_allowed, 100);
    if (int code = sorted.OpenCreate(33554432, 0)) {
        fprintf(stderr, "Error %d in opening index '%s.in1'\n", code, kSortBase);
        return code;
    }
    FILE* in = fopen(input, "r");
    if (!in) return ERR_POI_SORT_INPUT;
    std::unique_ptr<FILE, int (*)(FILE*)> inputFile(in, fclose);
    ProgressDisplay progress("\nSorting :           ");
    LineReader reader(in);
    char* line = nullptr;
    size_t length = 0;
    long count = 0;
    while (reader.Next(line, length)) {
        // An offset is stored in 32 bits, so a line that starts beyond that range can't be
        // recorded.
        if (reader.Offset() > 0xFFFFFFFFull) {
            fprintf(stderr, "\n%s is too large to sort\n", input);
            return ERR_POI_SORT_INPUT;
        }
        char* end = nullptr;
        long key = strtol(line, &end, 10);
        // A point placed by state gets a negative key: with 8 states, state 1 gives -8 and state 8
        // gives -1. Stored as unsigned these are the highest keys, so such points follow those
        // with a locality, in state order. Points placed by country keep key 0 and come first.
        if (key == 0 && stateCount && *end) {
            const long state = strtol(end + 1, nullptr, 10);
            if (state) key = state - stateCount - 1;
        }
        unsigned char record[4], value[4];
        // Big-endian bytes compare in the same order as the unsigned numbers they hold.
        WriteBigEndian32(record, static_cast<uint32_t>(key));
        WriteBigEndian32(value, static_cast<uint32_t>(reader.Offset()));
        if (int code = sorted.AddRec(record, value)) {
            fprintf(stderr, "\nError %d in sorting\n", code);
            return code;
        }
        progress.Show(++count);
    }
    progress.Final(count);
    fprintf(stderr, "Finishing sorting. May take a few minutes ...");
    if (int code = sorted.EndCreate(DbIndex::create_sorted_file, nullptr)) {
        fprintf(stderr, "\nError %d in sorting\n", code);
        return code;
    }
    fprintf(stderr, "\n");

    FILE* out = fopen(output, "w");
    if (!out) return ERR_POI_EXPORT;
    std::unique_ptr<FILE, int (*)(FILE*)> outputFile(out, fclose);
    // A build of no records leaves no file: nothing to export then.
    FILE* records = count ? fopen(kSortedRecords, "rb") : fopen("/dev/null", "rb");
    if (!records) return ERR_POI_SORTED_FILE;
    std::unique_ptr<FILE, int (*)(FILE*)> recordFile(records, fclose);
    ProgressDisplay exported("Exporting :           ");
    unsigned char record[8];
    std::string text;
    count = 0;
    // The POIs of one key come together: a line met again among them is reported.
    std::set<std::string> sameKey;
    uint32_t previousKey = 0;
    // Each sorted entry is the 4-byte key followed by the 4-byte offset; a short read ends the
    // copy.
    while (fread(record, 1, sizeof record, records) == sizeof record) {
        const uint32_t key = ReadBigEndian32(record), offset = ReadBigEndian32(record + 4);
        // Clearing the set at each new key limits it to the lines of one key. Starting from key 0
        // does no harm, since the set is still empty then.
        if (key != previousKey) sameKey.clear();
        previousKey = key;
        if (fseek(in, static_cast<long>(offset), SEEK_SET) != 0) {
            fprintf(stderr, "fseek %d error\n", static_cast<int>(offset));
            return ERR_POI_SEEK;
        }
        if (!ReadWholeLine(in, text)) {
            fprintf(stderr, "fgets failed\n");
            return ERR_POI_READ;
        }
        fprintf(out, "%s\n", text.c_str());
        // The repeated line has already been written and stays in the output; only a note is made.
        if (!sameKey.insert(text).second) AppendPoiError("Duplicate POI: " + text);
        exported.Show(++count);
    }
    exported.Final(count);
    return fflush(out) == 0 && !ferror(out) ? 0 : ERR_POI_EXPORT;
}

// Describes the sorted file to the database builder in ini form, and gives the database name back
// to the caller, which derives the index names from it.
int WritePoiDb3Spec(const PoiSpec& spec, const char* db3SpecPath, const char* dataPath, std::string& databaseName,
                    int stateOnly, int countryOnly) {
    if (!spec.OutputName.empty())
        databaseName = StringEndsWithNoCase(spec.OutputName, "_Poi") ? spec.OutputName : spec.OutputName + "_Poi";
    else
        databaseName = BaseName(spec.Path) + "_Poi";
    // This list must follow the columns of LocatePois under the same conditions, for example
    // LocalityRecno,StateRecno,Latitude,Longitude,PoiName,Kind. A difference would put values
    // under the wrong names.
    std::string fields = "LocalityRecno";
    if (spec.PoiIn & PoiSpec::InState) fields += ",StateRecno";
    if (spec.HasCoordinates() || spec.EmptyLatLongFields) fields += ",Latitude,Longitude";
    fields += ",PoiName";
    for (const std::string& name : spec.OtherFieldsNames) fields += "," + name;
    FILE* out = fopen(db3SpecPath, "w");
    if (!out) {
        fprintf(stderr, "Error in writing to %s\n", db3SpecPath);
        return ERR_POI_DB3_SPEC;
    }
    fprintf(out, "[ARF]\nFiles=Poi\n[Poi]\nDelimiter=|\n");
    fprintf(out, "OutputFile=%s\n", databaseName.c_str());
    fprintf(out, "FieldNamesOnFirstLine=False\n");
    fprintf(out, "Path=%s\n", dataPath);
    fprintf(out, "FieldNames=%s\nOutputFields=%s\n", fields.c_str(), fields.c_str());
    if (spec.GifId) fprintf(out, "DatabaseId=%d\n", spec.GifId);
    fprintf(out, "DatabaseName=%s\n", databaseName.c_str());
    // One running number serves all the metadata and moves only when an entry is written. If only
    // the second field has a GIF field and 3 points were placed by state, the entries are
    // MetaData1 for that field and MetaData2=ByStateCount=3.
    int meta = 0;
    for (size_t i = 0; i < spec.CorrespondingGifFields.size() && i < spec.OtherFieldsNames.size(); ++i)
        if (!spec.CorrespondingGifFields[i].empty())
            fprintf(out, "MetaData%d=CorrespondingGifField/%s=%s\n", ++meta, spec.OtherFieldsNames[i].c_str(),
                    spec.CorrespondingGifFields[i].c_str());
    if (stateOnly) fprintf(out, "MetaData%d=ByStateCount=%d\n", ++meta, stateOnly);
    if (countryOnly) fprintf(out, "MetaData%d=ByCountryCount=%d\n", ++meta, countryOnly);
    if (fclose(out) != 0) {
        fprintf(stderr, "Error in writing to %s\n", db3SpecPath);
        return ERR_POI_DB3_SPEC;
    }
    return 0;
}

namespace {

// The database and its indexes, written under work names and put in place
// together only when every one of them is whole.
int WritePoiDatabase(const PoiSpec& spec, int stateOnly, int countryOnly) {
    std::string name;
    if (int code = WritePoiDb3Spec(spec, kDb3Spec, kSortedFile, name, stateOnly, countryOnly)) return code;
    OutputStage::Begin();
    auto build = [&]() -> int {
        // The database comes first because each index is made by reading it.
        if (int code = CreateDb3FromSpec(kDb3Spec)) return code;
        if (int code = CreatePoiNameIndex(name.c_str(), "PoiName", (name + ".tin").c_str())) return code;
        const std::string position = name + ".hin";
        if (spec.HasCoordinates()) {
            if (int code = CreatePoiLatLongIndex(name.c_str(), position.c_str())) return code;
        } else if (spec.EmptyLatLongFields) {
            if (int code = CreateEmptyPoiLatLongIndex(name.c_str(), position.c_str())) return code;
        } else {
            // The spec calls for no position index, so one from an earlier build must not remain
            // beside the new database.
            OutputStage::Remove(position);
        }
        if (int code = CreatePoiWordIndex(name.c_str(), "PoiName", (name + "_Words.tin").c_str())) return code;
        for (size_t i = 0; i < spec.IndexOtherFields.size() && i < spec.OtherFieldsNames.size(); ++i) {
            // The flags are matched by position, so an unset one is stepped over without shifting
            // the rest.
            if (!spec.IndexOtherFields[i]) continue;
            const std::string& field = spec.OtherFieldsNames[i];
            if (int code = CreatePoiFieldIndex(name.c_str(), field.c_str(), (name + "_" + field + ".hin").c_str()))
                return code;
        }
        return 0;
    };
    // The lambda gathers the many early returns into one code, so there is a single place to
    // abandon the outputs.
    if (int code = build()) {
        OutputStage::Abandon();
        return code;
    }
    return OutputStage::Commit() == 0 ? 0 : ERR_POI_EXPORT;
}

}  // namespace

// Without a spec path the spec is chosen or typed at the console. Returns 0 on success, and also
// when the user declines to create the file now.
int CreatePoiFile(const char* specPath) {
    PoiSpec spec;
    if (specPath && specPath[0]) {
        if (int code = spec.Read(specPath)) {
            fprintf(stderr, "Error %d in spec file\n", code);
            return code;
        }
    } else {
        if (!ChoosePoiSpec(spec)) return ERR_POI_CANCELLED;
        fprintf(stderr, "Create Point of Interest now (y/n)?");
        if (!GetYesNo(true)) return 0;
    }
    if (!MakeDirectory(kWorkDir)) return ERR_POI_WORK_DIR;
    // The error file tells of this run only.
    unlink(kErrorFile);
    int stateOnly = 0, countryOnly = 0, stateCount = 0;
    {
        ArfSet arf;
        if (int code = arf.Open(spec.Arf.c_str())) return code;
        // Left at 0 unless the records have a state column, which is what SortPoiFile relies on.
        if (spec.PoiIn & PoiSpec::InState) stateCount = arf.StateCount();
        const int code = LocatePois(spec, arf, kLocatedFile, stateOnly, countryOnly);
        arf.Close();
        // The code is tested after Close so that the set is closed on failure as well.
        if (code) {
            fprintf(stderr, "\nError %d\n", code);
            return code;
        }
    }
    if (int code = SortPoiFile(kLocatedFile, kSortedFile, stateCount)) {
        fprintf(stderr, "\nError %d\n", code);
        return code;
    }
    return WritePoiDatabase(spec, stateOnly, countryOnly);
}
