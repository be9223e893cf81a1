/*
 * Reads an ini specification into one GnafSpec. Each table's Keys() pairs its key names with
 * pointers to its own integers, and that one list drives both clearing and reading. Read empties
 * the whole object, takes the "Gnaf" options, copies the shared defaults into every table,
 * overlays each table's own section and resolves field names to numbers. Translations and the
 * checks that span sections come last. That order matters: table sections need SubDirectories for
 * finding their field names, and the checks need finished tables and maps.
 */
#include "builder/generic/GnafSpec.h"

#include <cstdio>
#include <cstdlib>

#include "builder/frame/DataSourceReader.h"
#include "builder/frame/IniFile.h"
#include "common/Portability.h"

// K(StateField) expands to {"StateField", &StateField}, so the member name is also the ini key:
// renaming a member changes the specification format. The pointers lead into the object Keys() was
// called on, so a list must not outlive its table or be used for a copy of it.
#define K(field) {#field, &field}

GnafTableSpec::FieldKeys PointFileSpec::Keys() {
    return {K(PointIdField),      K(GroupIdField),      K(LocalityIdField),   K(GeocodeIdField),
            K(HousePrefix1Field), K(HouseNum1Field),    K(HouseSuffix1Field), K(HousePrefix2Field),
            K(HouseNum2Field),    K(HouseSuffix2Field), K(FlatTypeField),     K(FlatPrefixField),
            K(FlatNumField),      K(FlatSuffixField),   K(LevelTypeField),    K(LevelPrefixField),
            K(LevelNumField),     K(LevelSuffixField),  K(Building1Field),    K(Building2Field),
            K(LotPrefixField),    K(LotNumField),       K(LotSuffixField),    K(PostalPrefixField),
            K(PostalNumField),    K(PostalSuffixField), K(PrimaryPointField)};
}
GnafTableSpec::FieldKeys GroupFileSpec::Keys() {
    return {K(GroupIdField),    K(LocalityIdField),   K(GroupDIDField),  K(StreetNameField),
            K(StreetTypeField), K(StreetSuffixField), K(PostalTypeField)};
}
GnafTableSpec::FieldKeys LocalityFileSpec::Keys() {
    return {K(LocalityIdField), K(LocalityDIDField), K(PostcodeField), K(LocalityNameField), K(StateField)};
}
GnafTableSpec::FieldKeys GroupLocalityFileSpec::Keys() { return {K(LocalityIdField), K(GroupIdField)}; }
GnafTableSpec::FieldKeys GeocodeFileSpec::Keys() {
    return {K(GeocodeIdField), K(LatitudeField), K(LongitudeField), K(ReliabilityField)};
}
GnafTableSpec::FieldKeys LocalityAliasFileSpec::Keys() {
    return {K(AliasNameField), K(AliasPostcodeField), K(AliasStateField), K(LocalityIdField), K(ValidFlagField)};
}
GnafTableSpec::FieldKeys LocalityGeocodeFileSpec::Keys() {
    return {K(LocalityPidField), K(LatitudeField), K(LongitudeField), K(GidField), K(ReliabilityField)};
}
GnafTableSpec::FieldKeys StreetLocalityGeocodeFileSpec::Keys() {
    return {K(StreetPidField), K(LocalityPidField), K(LatitudeField), K(LongitudeField), K(GidField),
            K(ReliabilityField)};
}
GnafTableSpec::FieldKeys SuburbNeighbourFileSpec::Keys() { return {K(LocalityPidField), K(NeighbourLocalityPidField)}; }
GnafTableSpec::FieldKeys AllInOneFileSpec::Keys() {
    return {K(PostcodeField),     K(LocalityNameField), K(StateField),        K(StreetNameField),
            K(StreetTypeField),   K(StreetSuffixField), K(PostalTypeField),   K(IdField),
            K(HousePrefix1Field), K(HouseNum1Field),    K(HouseSuffix1Field), K(HousePrefix2Field),
            K(HouseNum2Field),    K(HouseSuffix2Field), K(FlatTypeField),     K(FlatPrefixField),
            K(FlatNumField),      K(FlatSuffixField),   K(LevelTypeField),    K(LevelPrefixField),
            K(LevelNumField),     K(LevelSuffixField),  K(Building1Field),    K(Building2Field),
            K(LotPrefixField),    K(LotNumField),       K(LotSuffixField),    K(PostalPrefixField),
            K(PostalNumField),    K(PostalSuffixField), K(PrimaryPointField), K(LatitudeField),
            K(LongitudeField),    K(ReliabilityField),  K(LobbyField),        K(RdNumberField)};
}
GnafTableSpec::FieldKeys LocalityAliasInOneFileSpec::Keys() {
    return {K(AliasNameField),    K(AliasPostcodeField), K(AliasStateField), K(ValidFlagField),
            K(LocalityNameField), K(PostcodeField),      K(StateField)};
}
GnafTableSpec::FieldKeys LocalityInOneFileSpec::Keys() {
    return {K(LocalityNameField), K(PostcodeField),  K(StateField),       K(IdField),
            K(LatitudeField),     K(LongitudeField), K(ReliabilityField)};
}
GnafTableSpec::FieldKeys GroupInOneFileSpec::Keys() {
    return {K(LocalityNameField), K(PostcodeField), K(StateField),    K(StreetNameField),
            K(StreetTypeField),   K(StreetSuffixField), K(PostalTypeField), K(IdField),
            K(LatitudeField),     K(LongitudeField),    K(ReliabilityField)};
}
GnafTableSpec::FieldKeys BorderInOneFileSpec::Keys() {
    return {K(LocalityNameField), K(PostcodeField),       K(StateField),
            K(BorderNameField),   K(BorderPostcodeField), K(BorderStateField)};
}
GnafTableSpec::FieldKeys AlternStreetInOneFileSpec::Keys() {
    return {K(AlternStreetNameField), K(AlternStreetTypeField), K(AlternStreetSuffixField), K(StreetNameField),
            K(StreetTypeField),       K(StreetSuffixField),     K(LocalityNameField),       K(PostcodeField),
            K(StateField),            K(RdNumberField)};
}
GnafTableSpec::FieldKeys SynonymStateFileSpec::Keys() { return {K(SynonymField), K(StateField), K(PostcodeField)}; }
GnafTableSpec::FieldKeys CodeFileSpec::Keys() { return {K(AbbrField), K(DescriptionField), K(FlagField)}; }

#undef K

namespace {

// Indexed by CodeFileSpec::List, as is kFileKeys below, so the order of both must follow the enum.
// Index 2, UnitTypes, reads "UnitTypeFlagValue" and "UnitTypeFile".
const char* const kFlagKeys[CodeFileSpec::ListCount] = {"StreetTypeFlagValue", "StreetSuffixFlagValue",
                                                        "UnitTypeFlagValue",   "LevelTypeFlagValue",
                                                        "PostalTypeFlagValue", "StateFlagValue"};
const char* const kFileKeys[CodeFileSpec::ListCount] = {"StreetTypeFile", "StreetSuffixFile", "UnitTypeFile",
                                                        "LevelTypeFile",  "PostalTypeFile",   "StateFile"};

// Strips spaces at both ends but no tabs: for "  VIC " a is 2 and the last non-space is 4, so 3
// characters are kept.
std::string Trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    // Text of spaces alone has to leave here, since substr with npos as its start throws.
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

// The table constructors call this from their own bodies, where the virtual Keys() already
// resolves to the finished type. It could not move into a GnafTableSpec constructor, where Keys()
// is still pure virtual. The field members have no initialisers, so this call also gives them
// their first value.
void GnafTableSpec::ClearTable() {
    DataSourceSpec::Clear();
    for (auto& [key, number] : Keys()) *number = 0;
}

// The flag values and file names are strings and so cannot appear in Keys(); they need clearing of
// their own after the base has zeroed the three numbers.
void CodeFileSpec::ClearTable() {
    GnafTableSpec::ClearTable();
    for (int i = 0; i < ListCount; ++i) {
        FlagValues[i].clear();
        Files[i].clear();
    }
}

// Turns the 1-based number into the reader's 0-based index: field 1 is index 0. An unmapped field,
// 0, asks for index -1, so the promise of empty text rests on GetField's answer to that.
const char* TableField(const DataSourceReader& reader, int n) { return reader.GetField(n - 1); }

// A table left out of this list would be neither cleared by Clear, given defaults, nor read. The
// order also decides the order of warnings and which table's error is returned first. The pointers
// belong to this GnafSpec and must be fetched anew for a copy.
std::vector<std::pair<const char*, GnafTableSpec*>> GnafSpec::Tables() {
    return {{"PointFile", &Point},
            {"GroupFile", &Group},
            {"LocalityFile", &Locality},
            {"CodeFile", &Code},
            {"GroupLocalityFile", &GroupLocality},
            {"GeocodeFile", &Geocode},
            {"LocalityAliasFile", &LocalityAlias},
            {"LocalityGeocodeFile", &LocalityGeocode},
            {"StreetLocalityGeocodeFile", &StreetLocalityGeocode},
            {"SuburbNeighbourFile", &SuburbNeighbour},
            {"AllInOneFile", &AllInOne},
            {"LocalityAliasInOneFile", &LocalityAliasInOne},
            {"LocalityInOneFile", &LocalityInOne},
            {"GroupInOneFile", &GroupInOne},
            {"BorderInOneFile", &BorderInOne},
            {"AlternStreetInOneFile", &AlternStreetInOne},
            {"SynonymStateFile", &SynonymState}};
}

// Read begins with this call and does not itself set RawDataDirectory, Interactive or
// MoreLocalities, so a caller has to assign those after Read, not before.
void GnafSpec::Clear() {
    for (auto& [name, table] : Tables()) table->ClearTable();
    for (TranslationMap* m : {&StreetTypeTranslation, &StreetSuffixTranslation, &UnitTypeTranslation,
                              &LevelTypeTranslation})
        m->clear();
    SubDirectories.clear();
    HasSubDirectories = false;
    NullValue = ArfId = MoreLocalities = 0;
    DatabaseName.clear();
    PostcodeARF.clear();
    RawDataDirectory.clear();
    IgnoreUnknownUnitTypes = NzLayout = StringGroupDID = DerivePostcodes = Interactive = false;
}

// Adds to the map without emptying it; Clear has done that before Read gets here. If a key comes
// twice, the later value replaces the earlier one.
void ReadTranslationSection(IniSection* section, TranslationMap& map) {
    for (unsigned i = 0; i < section->EntryCount(); ++i) {
        IniEntry* e = section->GetEntry(i);
        map[e->Key()] = e->Value();
    }
}

std::string GnafSpec::NamesDirectory(const IniSection& section) const {
    // The tables of a G-NAF release sit in its state directories, below the
    // working directory: their first lines are read from the first that
    // holds the file.
    const IniEntry* entry = section.LookupEntry(std::string("Path"));
    // An empty result means the path is used as it stands: there is none, it is absolute, or the
    // file is already found from the working directory.
    if (!entry || entry->Value().empty() || entry->Value()[0] == '/' || FileExists_(entry->Value().c_str()))
        return std::string();
    // The first directory holding the file wins. With SubDirectories "", "VIC" and Path "p.psv",
    // the blank one is skipped, as the bare path was tried above, and "VIC/" is returned if
    // "VIC/p.psv" exists.
    for (const std::string& sub : SubDirectories) {
        std::string directory = sub.empty() ? std::string() : sub + "/";
        if (!sub.empty() && FileExists_((directory + entry->Value()).c_str())) return directory;
    }
    return std::string();
}

// As the spec is cleared before the file is opened, a failure never leaves values of an earlier
// read; it may leave those read up to the failure.
int GnafSpec::Read(const char* path) {
    Clear();
    IniFile ini;
    std::string error;
    if (int rc = ini.Read(path, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    if (IniSection* gnaf = ini.FindSection("Gnaf")) {
        if (IniEntry* e = gnaf->FindEntry("SubDirectories")) {
            // Set by the key's presence alone, even when its value is empty.
            HasSubDirectories = true;
            std::string value = e->Value();
            size_t start = 0;
            // Splits at commas and keeps empty pieces. "VIC, NSW" gives "VIC" from the comma at 3,
            // then " NSW" from start 4, trimmed to "NSW". An empty value still adds one empty
            // entry.
            for (;;) {
                size_t comma = value.find(',', start);
                SubDirectories.push_back(
                    Trimmed(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        // atoi yields 0 for text that is no number, which is the same as leaving the key out.
        if (IniEntry* e = gnaf->FindEntry("NullValue")) NullValue = atoi(e->Value().c_str());
        if (IniEntry* e = gnaf->FindEntry("DatabaseName")) DatabaseName = e->Value().substr(0, 63);
        if (IniEntry* e = gnaf->FindEntry("PostcodeARF")) PostcodeARF = e->Value();
        if (IniEntry* e = gnaf->FindEntry("ArfId")) ArfId = atoi(e->Value().c_str());
        struct Flag {
            const char* key;
            bool* flag;
        } flags[] = {{"IgnoreUnknownUnitTypes", &IgnoreUnknownUnitTypes},
                     {"StringGroupDID", &StringGroupDID},
                     {"DerivePostcodes", &DerivePostcodes}};
        for (const Flag& f : flags)
            if (IniEntry* e = gnaf->FindEntry(f.key)) *f.flag = DataSourceSpec::ParseBoolValue(e->Value().c_str());
    }
    auto tables = Tables();
    if (IniSection* defaults = ini.FindSection("DefaultFile")) {
        // The defaults are parsed once and then copied to every table. The cast limits the
        // assignment to the DataSourceSpec part, so field numbers are untouched. SpecName lies in
        // that part and is saved around the copy, otherwise every table would lose the name its
        // messages use.
        DataSourceSpec scratch;
        if (int rc = scratch.ReadSection(defaults)) return rc;
        for (auto& [name, table] : tables) {
            std::string specName = table->SpecName;
            static_cast<DataSourceSpec&>(*table) = scratch;
            table->SpecName = specName;
        }
    }
    // Runs after the defaults so that a table's own entries override them. A table without a
    // section keeps the defaults and has all its field numbers at 0.
    for (auto& [name, table] : tables) {
        IniSection* section = ini.FindSection(name);
        if (!section) continue;
        // SubDirectories must be filled by now, because NamesDirectory searches them, and the
        // source must be read before FieldNumber below can look up names in it.
        if (int rc = table->ReadSection(section, NamesDirectory(*section))) return rc;
        for (auto& [key, number] : table->Keys()) {
            IniEntry* e = section->FindEntry(key);
            if (!e) continue;
            *number = table->FieldNumber(e->Value().c_str());
            // The point identifier's warning comes without the leading line feed.
            bool pointId = table == &Point && number == &Point.PointIdField;
            // An unknown name is only warned about: the number stays 0, so the datum counts as
            // unmapped and reading goes on.
            if (*number == 0)
                fprintf(stderr, "%sNo field '%s' in %s file\n", pointId ? "" : "\n", e->Value().c_str(),
                        table->SpecName.c_str());
        }
        // These entries are strings outside Keys(), so the loop above does not reach them. Longer
        // values are cut to 10 and 255 characters without a message.
        if (table == &Code) {
            for (int i = 0; i < CodeFileSpec::ListCount; ++i) {
                if (IniEntry* e = section->FindEntry(kFlagKeys[i])) Code.FlagValues[i] = e->Value().substr(0, 10);
                if (IniEntry* e = section->FindEntry(kFileKeys[i])) Code.Files[i] = e->Value().substr(0, 255);
            }
        }
    }
    struct Translation {
        const char* name;
        TranslationMap* map;
    } translations[] = {{"StreetTypeTranslation", &StreetTypeTranslation},
                        {"StreetSuffixTranslation", &StreetSuffixTranslation},
                        {"UnitTypeTranslation", &UnitTypeTranslation},
                        {"LevelTypeTranslation", &LevelTypeTranslation}};
    for (const Translation& t : translations)
        if (IniSection* section = ini.FindSection(t.name)) ReadTranslationSection(section, *t.map);
    // Derived from resolved numbers, so it has to follow the table loop; a LobbyField entry naming
    // a field that is not found leaves 0 and does not switch the layout on.
    NzLayout = AllInOne.LobbyField != 0 || AllInOne.RdNumberField != 0;
    // Has to stay behind the last FindEntry and FindSection, or entries still to be looked up
    // would be listed as unused.
    ini.ShowUnaccessedEntries(stderr, "Warning. The following entries were not used");
    // Tested only once the translations are loaded. A UnitTypeTranslation section without entries
    // fails just like an absent one.
    if (IgnoreUnknownUnitTypes && UnitTypeTranslation.empty()) {
        fprintf(stderr, "\nIgnoreUnknownUnitTypes requires UnitTypeTranslation table\n");
        return ERR_GNAFSPEC_UNIT_TYPES;
    }
    return 0;
}
