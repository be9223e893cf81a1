// The files of the G-NAF import besides the joins: the merged code file
// "CodesInOne.txt" and the generic specification "GnafAllInOne.ini".

#include <cstdio>
#include <string>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/generic/GenericSteps.h"
#include "builder/gnaf/GnafImport.h"
#include "common/Portability.h"

// Makes the two text files that lead the generic build over the joined G-NAF data.
// CreateGnafCodesFile reads the code tables of each state directory into one map per kind, renames
// codes through ApplyCodeTranslations and writes the maps out together. GnafAllInOneSpecText
// composes the specification, and WriteGnafAllInOneSpec saves it. The two sides are tied by file
// names, flag values and column numbers written out in both, so a change to the layout of
// "CodesInOne.txt" needs the same change in the specification text.
void ApplyCodeTranslations(const TranslationMap& translation, CodeMap& codes) {
    // The pairs work on the map one after another, so a code renamed by one pair is renamed again
    // if a later pair lists its new name.
    for (const auto& [code, replacement] : translation) {
        auto found = codes.find(code);
        if (found == codes.end()) continue;
        // The description is copied first because erase makes the iterator invalid. With AV=AVE
        // the entry AV|AVENUE becomes AVE|AVENUE; if AVE is there already, the AV entry just goes
        // away.
        std::string description = found->second;
        codes.erase(found);
        codes.emplace(replacement, description);  // an existing replacement keeps its own description
    }
}

// Gives 0, the code of the table that could not be read, or -1 when the output fails. The output
// is opened only after all tables are read, so a read failure leaves an earlier "CodesInOne.txt"
// untouched.
int CreateGnafCodesFile(const GnafSpec& spec, const std::string& parent) {
    fprintf(stderr, "\nCreating code file:");
    const CodeFileSpec& c = spec.Code;
    // One entry for each kind of code: the flag written in the first column, the index into the
    // specification's file and flag lists, and the codes gathered so far. The log message at the
    // end takes the sizes by position, so the order of the entries must fit its wording.
    struct Kind {
        const char* flag;
        int list;
        const TranslationMap* translation;
        CodeMap codes;
    } kinds[] = {{"STA", CodeFileSpec::States, nullptr, {}},
                 {"STT", CodeFileSpec::StreetTypes, &spec.StreetTypeTranslation, {}},
                 {"STS", CodeFileSpec::StreetSuffixes, &spec.StreetSuffixTranslation, {}},
                 {"FUT", CodeFileSpec::UnitTypes, &spec.UnitTypeTranslation, {}},
                 {"FLT", CodeFileSpec::LevelTypes, &spec.LevelTypeTranslation, {}}};
    std::string base = parent;
    AddTrailingSlash(base);
    for (const std::string& name : spec.SubDirectories) {
        std::string directory = base + name;
        // The operator may have chosen to go on without some states, so a directory that is absent
        // is passed over here.
        if (!DirectoryExists_(directory.c_str())) continue;
        directory += "/";
        fprintf(stderr, " %s", name.c_str());
        for (Kind& k : kinds) {
            // The same map is handed over for each directory, so that the kinds are merged across
            // the states.
            if (int rc = ReadCodeFile(directory, c, k.codes, c.Files[k.list], c.FlagValues[k.list])) return rc;
            // Done after each directory, because the next state's table can bring back a code that
            // was already renamed. States have no translation.
            if (k.translation) ApplyCodeTranslations(*k.translation, k.codes);
        }
    }
    fprintf(stderr, "\n");
    FILE* out = nullptr;
    if (!OpenFile(out, "CodesInOne.txt", "wb")) return -1;
    // A line reads like "STA|VIC|VICTORIA": flag, code, description. These are the columns 1, 2
    // and 3 that the "CodeFile" section names.
    for (const Kind& k : kinds)
        for (const auto& [code, description] : k.codes) fprintf(out, "%s|%s|%s\n", k.flag, code.c_str(), description.c_str());
    // The single writes are not checked; the result of the close decides whether the file counts
    // as written.
    if (CloseOutput(out)) return -1;
    WriteLog(StringPrintf("Codes file created. %zd states. %zd street types. %zd street suffixes. %zd unit types. %zd "
                          "level types",
                          kinds[0].codes.size(), kinds[1].codes.size(), kinds[2].codes.size(), kinds[3].codes.size(),
                          kinds[4].codes.size()));
    return 0;
}

namespace {

// Shared by all sections: the combined files have no heading line, so their columns go by number.
const char* const kFormatLines = "Delimiter=|\nQuoteChar=\nFieldNamesOnFirstLine=False\n";

// FieldNames(3) gives "FieldNames=1,2,3": each column is named by its own number, which is what
// keys such as "FlagField=1" refer to.
std::string FieldNames(int count) {
    std::string text = "FieldNames=";
    for (int i = 1; i <= count; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
    return text + "\n";
}

// The text ends with a blank line but the section stays open: the keys that the caller adds next
// still belong to it.
std::string Section(const char* name, const char* path, int fields) {
    return std::string("[") + name + "]\nPath=" + path + "\n" + kFormatLines + FieldNames(fields) + "\n";
}

}  // namespace

// Builds the text only and touches no file. The street geocode and border sections appear only
// when the specification names their tables, and ArfId only when withArfId is true.
std::string GnafAllInOneSpecText(const GnafSpec& spec, bool withArfId) {
    // The 28 columns are the 3 + 3 + 22 keys of the groups below; a key added there needs this
    // count raised.
    std::string s = Section("AllInOneFile", "GnafAllInOne.txt", 28);
    // Keys whose numbers follow two tabs, so that the numbers line up.
    const char* const groups[][22] = {
        {"StateField", "PostcodeField", "LocalityNameField"},
        {"StreetNameField", "StreetTypeField", "StreetSuffixField"},
        {"IdField", "HousePrefix1Field", "HouseNum1Field", "HouseSuffix1Field", "HousePrefix2Field", "HouseNum2Field",
         "HouseSuffix2Field", "FlatTypeField", "FlatPrefixField", "FlatNumField", "FlatSuffixField", "LevelTypeField",
         "LevelPrefixField", "LevelNumField", "LevelSuffixField", "Building1Field", "LotPrefixField", "LotNumField",
         "LotSuffixField", "LatitudeField", "LongitudeField", "ReliabilityField"}};
    // Commas stand around each name, also at both ends, so that the search for a key between
    // commas matches whole names only.
    const std::string twoTabs =
        ",StateField,PostcodeField,IdField,HouseNum1Field,HouseNum2Field,FlatTypeField,FlatNumField,LevelTypeField,"
        "LevelNumField,Building1Field,LotPrefixField,LotNumField,LotSuffixField,LatitudeField,LongitudeField,";
    // The number runs on across the groups: StateField is 1, StreetNameField 4, IdField 7 and
    // ReliabilityField 28. The order of the keys is therefore the column order of
    // "GnafAllInOne.txt", and moving one renumbers those after it.
    int number = 0;
    for (size_t g = 0; g < std::size(groups); ++g) {
        for (const char* key : groups[g]) {
            // Shorter groups are filled up with null pointers, which end them; the group of 22
            // fills its row and ends with the loop.
            if (!key) break;
            bool two = twoTabs.find(std::string(",") + key + ",") != std::string::npos;
            s += std::string(key) + "=" + (two ? "\t\t" : "\t") + std::to_string(++number) + "\n";
        }
        s += "\n";
    }
    s += Section("CodeFile", "CodesInOne.txt", 3);
    // The flag values must be the same as those CreateGnafCodesFile writes in the first column.
    s += "FlagField=1\nAbbrField=2\nDescriptionField=3\n\nStreetTypeFlagValue=STT\nStreetSuffixFlagValue=STS\n"
         "UnitTypeFlagValue=FUT\nLevelTypeFlagValue=FLT\nStateFlagValue=STA\n\n";
    s += Section("LocalityAliasInOneFile", "LocalityAliasInOne.txt", 6);
    s += "AliasStateField=1\nAliasPostcodeField=2\nAliasNameField=3\nStateField=4\nPostcodeField=5\n"
         "LocalityNameField=6\n#ValidFlagField=\n\n";
    s += Section("LocalityInOneFile", "LocalityGeocodeInOne.txt", 7);
    s += "LocalityNameField=1\nStateField=2\nPostcodeField=3\nLatitudeField=4\nLongitudeField=5\nIdField=6\n"
         "ReliabilityField=7\n\n";
    if (spec.StreetLocalityGeocode.Path[0]) {
        s += Section("GroupInOneFile", "StreetGeocodeInOne.txt", 10);
        s += "LocalityNameField=1\nStateField=2\nPostcodeField=3\nStreetNameField=4\nStreetTypeField=5\n"
             "StreetSuffixField=6\n#PostalTypeField=\nLatitudeField=7\nLongitudeField=8\nIdField=9\n"
             "ReliabilityField=10\n\n";
    }
    if (spec.SuburbNeighbour.Path[0]) {
        s += Section("BorderInOneFile", "BordersInOne.txt", 6);
        s += "LocalityNameField=1\nStateField=2\nPostcodeField=3\nBorderNameField=4\nBorderStateField=5\n"
             "BorderPostcodeField=6\n\n";
    }
    // PostcodeARF alone also makes the section, so that it reaches the generic build.
    if (spec.NullValue || !spec.DatabaseName.empty() || (withArfId && spec.ArfId) || !spec.PostcodeARF.empty()) {
        s += "[Gnaf]\n";
        if (spec.NullValue) s += "NullValue=" + std::to_string(spec.NullValue) + "\n";
        if (!spec.DatabaseName.empty()) s += "DatabaseName=" + spec.DatabaseName + "\n";
        if (withArfId && spec.ArfId) s += "ArfId=" + std::to_string(spec.ArfId) + "\n";
        if (!spec.PostcodeARF.empty()) s += "PostcodeARF=" + spec.PostcodeARF + "\n";
        s += "\n";
    }
    const std::pair<const char*, const TranslationMap*> translations[] = {
        {"StreetTypeTranslation", &spec.StreetTypeTranslation},
        {"StreetSuffixTranslation", &spec.StreetSuffixTranslation},
        {"UnitTypeTranslation", &spec.UnitTypeTranslation},
        {"LevelTypeTranslation", &spec.LevelTypeTranslation}};
    for (const auto& [name, map] : translations) {
        // An empty translation leaves no section behind.
        if (map->empty()) continue;
        s += std::string("[") + name + "]\n";
        for (const auto& [code, replacement] : *map) s += code + "=" + replacement + "\n";
        s += "\n";
    }
    return s;
}

int WriteGnafAllInOneSpec(const GnafSpec& spec, bool withArfId) {
    FILE* out = nullptr;
    if (!OpenFile(out, "GnafAllInOne.ini", "wb")) return -1;
    const std::string text = GnafAllInOneSpecText(spec, withArfId);
    fwrite(text.data(), 1, text.size(), out);
    return CloseOutput(out) ? -1 : 0;
}
