// The properties of the AU/NZ searcher: its options as named settings, and
// read-only facts about the reference file, its geocode files and its
// points-of-interest files.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/PluginFrame.h"

#include "common/Portability.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/Db3File.h"

#include <climits>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

namespace {

// The names that "Properties" lists and "PropertyName" numbers.
const char* const kPropertyTable[] = {
    "OutputFields", "PafEngineVersion", "PafLibVersion", "PafVersionInfo", "SortPlanDate", "PafCycle",
    "PafDatabaseName", "PafRelease", "PafVersionStatus", "GeographicalCodes", "GeographicalCodes2",
    "GeographicalCodes3", "GIFIndexes", "GIFFields", "GIFs", "POIFiles", "POIFields", "POIIndexes",
    "POIFieldMappings", "GIFAndPOIIndexes", "PointsOfInterest", "OutputType", "ComplianceType", "TimeLimit",
    "Delimiter", "FieldDelimiter", "RecordDelimiter", "SearchPostcodes", "SearchStateOnly", "SearchHouseNumAsOther",
    "ResolveGroupAmbiguity", "HouseNumResolveLocality", "ReturnFormattedAddress", "LoneNumberIsPostal",
    "ListAllPoints", "ExpandAbbreviations", "ExpandStreetType", "ExpandStreetSuffix", "ExpandUnitType",
    "ExpandLevelType", "AbbreviateLevel", "AbbreviateStreet", "AddressFilter", "ListDeeperIfOnly1Found",
    "ListDeeperOnBestMatch", "ListSuffixesSeparate", "ListSynonyms", "ListAlternateStreetNames",
    "ListDeliveryIDParent", "PutDidInDpid", "SearchBorderLocalities", "OnlyReturnGeocodes", "ExpandGifLists",
    "AllowWithinRangeMatch", "SwitchAlternateStreetPosition", "SwitchSynonymLocalityPosition", "TavroCodeDump",
    "MaxAddressesReturned", "GifHouseNumberRange", "ConvertHouseNumRange", "LatLongSearchRange",
    "PolygonLongLatOrder", "PolygonSearchFilter", "GetSearchStatisticsTimeLimit", "ReturnFormattedAddressOptions",
    "ValidateAddressOptions", "TitleCaseFields", "ResultPriority", "ReturnPreAddress", "PriorityToStartsWith",
    "PriorityToCommon", "GeographicalCodesFilter", "StateFilter", "MeshBlockMayOverlapTwoRegions",
    "SkipEmptyLocalities", "HintAllPoints", "FinalAddressesOnly", "TrustInputHouseNumber", "GifCommonMinimumPercent",
};
// The highest number that "PropertyName" accepts. It is computed from the table, so a name added
// there becomes reachable at once. Numbers count from 1 in table order, so a name inserted in the
// middle shifts the numbers of those after it.
const int kPropertyCount = static_cast<int>(std::size(kPropertyTable));

// The settable properties with their value forms, for GetPropertyInfo.
struct InfoEntry {
    const char* name;
    // The word that GetPropertyInfo puts after the name and a semicolon, such as "Integer" or
    // "List". It is text for the caller; PutPropertyValue does not check values against it.
    const char* form;
};
// Row order is what a caller sees: "PropertyInfo1" is the first row. PutPropertyValue does not
// consult this table, so a property without a row, such as "OutputType", can still be set, and a
// row alone makes nothing settable.
const InfoEntry kInfoTable[] = {
    {"GeographicalCodes", "List"}, {"ComplianceType", "String"}, {"TimeLimit", "Integer"},
    {"SearchBorderLocalities", "Boolean"}, {"SearchPostcodes", "Boolean"}, {"SearchStateOnly", "Boolean"},
    {"SearchHouseNumAsOther", "Boolean"}, {"ResolveGroupAmbiguity", "Boolean"}, {"HouseNumResolveLocality", "Boolean"},
    {"ListDeeperOnBestMatch", "Boolean"}, {"Delimiter", "Char"}, {"ListAllPoints", "Boolean"},
    {"ExpandAbbreviations", "Boolean"}, {"ExpandStreetType", "Boolean"}, {"ExpandStreetSuffix", "Boolean"},
    {"ExpandUnitType", "Boolean"}, {"ExpandLevelType", "Boolean"}, {"AbbreviateLevel", "Boolean"},
    {"AbbreviateStreet", "Boolean"}, {"ReturnFormattedAddress", "Boolean"}, {"ReturnFormattedAddressOptions", "Integer"},
    {"LoneNumberIsPostal", "Boolean"}, {"ListDeeperIfOnly1Found", "Boolean"}, {"ListSuffixesSeparate", "Boolean"},
    {"ListSynonyms", "Boolean"}, {"ListAlternateStreetNames", "Boolean"}, {"MaxAddressesReturned", "Integer"},
    {"ListDeliveryIDParent", "Boolean"}, {"PutDidInDpid", "Boolean"}, {"GifHouseNumberRange", "Integer"},
    {"ConvertHouseNumRange", "Integer"}, {"LatLongSearchRange", "Integer"}, {"PolygonLongLatOrder", "Boolean"},
    {"PolygonSearchFilter", "String"}, {"GetSearchStatisticsTimeLimit", "Integer"}, {"OnlyReturnGeocodes", "Boolean"},
    {"ExpandGifLists", "Boolean"}, {"AllowWithinRangeMatch", "Boolean"}, {"SwitchAlternateStreetPosition", "Boolean"},
    {"SwitchSynonymLocalityPosition", "Boolean"}, {"TavroCodeDump", "Boolean"}, {"ValidateAddressOptions", "String"},
    {"AddressFilter", "String"}, {"TitleCaseFields", "String"}, {"PointsOfInterest", "List"},
    {"ResultPriority", "String"}, {"ReturnPreAddress", "Boolean"}, {"PriorityToStartsWith", "Boolean"},
    {"PriorityToCommon", "Boolean"}, {"SkipEmptyLocalities", "Boolean"}, {"HintAllPoints", "Boolean"},
    {"FinalAddressesOnly", "Boolean"}, {"TrustInputHouseNumber", "Boolean"}, {"SuburbOverCity", "Boolean"},
    {"GeographicalCodesFilter", "String"}, {"StateFilter", "String"}, {"AreaGeocodes", "String"},
    {"PopulationGeocodes", "String"}, {"MeshBlockMayOverlapTwoRegions", "Boolean"}, {"GifCommonMinimumPercent", "Integer"},
};

// Options that are one bit (or bits) of the format options.
struct FlagProperty {
    const char* name;
    // A mask within options.iFormatOptions. Setting the property turns the whole mask on or off
    // and leaves the other bits as they are.
    unsigned bits;
};
// GetPropertyValue and PutPropertyValue both look names up here, so one new row makes a flag
// readable and settable. Listing it for callers takes separate rows in kPropertyTable and
// kInfoTable.
const FlagProperty kFlagProperties[] = {
    {"ReturnFormattedAddress", FormatOptions::ReturnFormattedAddress},
    {"ExpandStreetType", FormatOptions::ExpandStreetType},
    {"ExpandStreetSuffix", FormatOptions::ExpandStreetSuffix},
    {"ExpandUnitType", FormatOptions::ExpandUnitType},
    {"ExpandLevelType", FormatOptions::ExpandLevelType},
    {"AbbreviateLevel", FormatOptions::AbbreviateLevel},
    {"AbbreviateStreet", FormatOptions::AbbreviateStreet},
    {"PutDidInDpid", FormatOptions::PutDidInDpid},
    {"SwitchAlternateStreetPosition", FormatOptions::SwitchAlternateStreetPosition},
    {"SwitchSynonymLocalityPosition", FormatOptions::SwitchSynonymLocalityPosition},
    {"SuburbOverCity", FormatOptions::SuburbOverCity},
    {"EmbedSynonym", FormatOptions::EmbedSynonym},
};

// Options that are one field of the search options.
template <typename T>
struct FieldProperty {
    const char* name;
    // A pointer to member, not to a value: it is applied to the searcher's own options as
    // options.*(f->field). The static tables therefore hold no state and can serve several
    // searchers.
    T FindPafOptions::*field;
};
// The three field tables differ in the type T, which decides how a value is parsed and printed.
// They are searched after the properties with a branch of their own, so a row whose name has such
// a branch would not be reached.
const FieldProperty<bool> kBoolProperties[] = {
    {"SearchPostcodes", &FindPafOptions::bSearchPostcodes},
    {"SearchStateOnly", &FindPafOptions::bSearchStateOnly},
    {"SearchHouseNumAsOther", &FindPafOptions::bSearchHouseNumAsOther},
    {"ResolveGroupAmbiguity", &FindPafOptions::bResolveGroupAmbiguity},
    {"HouseNumResolveLocality", &FindPafOptions::bHouseNumResolveLocality},
    {"LoneNumberIsPostal", &FindPafOptions::bLoneNumberIsPostal},
    {"ListAllPoints", &FindPafOptions::bListAllPoints},
    {"ListDeeperIfOnly1Found", &FindPafOptions::bListDeeperIfOnly1Found},
    {"ListDeeperOnBestMatch", &FindPafOptions::bListDeeperOnBestMatch},
    {"ListSuffixesSeparate", &FindPafOptions::bListSuffixesSeparate},
    {"ListSynonyms", &FindPafOptions::bListSynonyms},
    {"ListAlternateStreetNames", &FindPafOptions::bListAlternateStreetNames},
    {"ListDeliveryIDParent", &FindPafOptions::bListDeliveryIDParent},
    {"SearchBorderLocalities", &FindPafOptions::bSearchBorderLocalities},
    {"OnlyReturnGeocodes", &FindPafOptions::bOnlyReturnGeocodes},
    {"ExpandGifLists", &FindPafOptions::bExpandGifLists},
    {"AllowWithinRangeMatch", &FindPafOptions::bAllowWithinRangeMatch},
    {"TavroCodeDump", &FindPafOptions::bTavroCodeDump},
    {"PolygonLongLatOrder", &FindPafOptions::bPolygonLongLatOrder},
    {"ReturnPreAddress", &FindPafOptions::bReturnPreAddress},
    {"PriorityToStartsWith", &FindPafOptions::bPriorityToStartsWith},
    {"PriorityToCommon", &FindPafOptions::bPriorityToCommon},
    {"MeshBlockMayOverlapTwoRegions", &FindPafOptions::bMeshBlockMayOverlapTwoRegions},
    {"SkipEmptyLocalities", &FindPafOptions::bSkipEmptyLocalities},
    {"HintAllPoints", &FindPafOptions::bHintAllPoints},
    {"FinalAddressesOnly", &FindPafOptions::bFinalAddressesOnly},
    {"TrustInputHouseNumber", &FindPafOptions::bTrustInputHouseNumber},
    {"ReturnMultipleLevels", &FindPafOptions::bReturnMultipleLevels},
    {"UseFindStatus", &FindPafOptions::bUseFindStatus},
    {"NzSearchByStreetName", &FindPafOptions::bNzSearchByStreetName},
};
const FieldProperty<int> kIntProperties[] = {
    {"MaxAddressesReturned", &FindPafOptions::iMaxAddressesReturned},
    {"GifHouseNumberRange", &FindPafOptions::iGifHouseNumberRange},
    {"ConvertHouseNumRange", &FindPafOptions::iConvertHouseNumRange},
    {"LatLongSearchRange", &FindPafOptions::iLatLongSearchRange},
    {"GetSearchStatisticsTimeLimit", &FindPafOptions::iGetSearchStatisticsTimeLimit},
    {"GifCommonMinimumPercent", &FindPafOptions::iGifCommonMinimumPercent},
};
const FieldProperty<std::string> kStringProperties[] = {
    {"PolygonSearchFilter", &FindPafOptions::sPolygonSearchFilter},
    {"ValidateAddressOptions", &FindPafOptions::sValidateAddressOptions},
    {"ResultPriority", &FindPafOptions::sResultPriority},
    {"GeographicalCodesFilter", &FindPafOptions::sGeographicalCodesFilter},
    {"StateFilter", &FindPafOptions::sStateFilter},
    {"AreaGeocodes", &FindPafOptions::sAreaGeocodes},
    {"PopulationGeocodes", &FindPafOptions::sPopulationGeocodes},
};

// The entry of a table for a name (any case); null when none.
template <typename Table>
auto Find(const Table& table, const char* name) -> decltype(&table[0]) {
    // The first match wins, so a name repeated in a table would hide its later row. The name must
    // not be null, as strcasecmp reads it; GetProperties and PutProperties deal with null before
    // they get here.
    for (const auto& entry : table)
        if (strcasecmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

// ReadBool accepts both of these texts, so a boolean read from a property can be written back
// unchanged.
const char* BoolToString(bool value) {
    return value ? "True" : "False";
}

// "True"/"Yes" or "False"/"No" in any case; false when the text is none of them.
bool ReadBool(const char* text, bool& value) {
    // The output is assigned just before a true return; otherwise the caller's variable keeps its
    // earlier value.
    if (strcasecmp(text, "True") == 0 || strcasecmp(text, "Yes") == 0) {
        value = true;
        return true;
    }
    if (strcasecmp(text, "False") == 0 || strcasecmp(text, "No") == 0) {
        value = false;
        return true;
    }
    return false;
}

// The leading number (blanks and a sign before it allowed); false without one.
bool ReadInt(const char* text, long& value) {
    char* end = nullptr;
    // With no digits strtol leaves end at the start of the text, which is how a missing number is
    // told from a real 0. Text after the number is ignored: "12abc" gives 12 and true, "abc" gives
    // false.
    value = std::strtol(text, &end, 10);
    return end != text;
}

// Names of a directory's files that match a pattern, each once, sorted by byte value.
std::vector<std::string> FilesMatching(const char* directory, const std::string& pattern) {
    std::vector<std::string> names;
    char path[PATH_MAX];
    // A path that cannot be built gives an empty list, the same result as a directory without
    // matches.
    if (!PrependDirectory(path, directory, pattern.c_str(), sizeof(path)))
        return names;
    if (char** list = Dir_(path)) {
        // The list ends with a null entry. Its names are copied into strings before FreeArray_
        // releases it.
        for (char** entry = list; *entry; ++entry)
            names.emplace_back(*entry);
        FreeArray_(list);
    }
    // Sorting has to come first, because std::unique removes a duplicate only when it stands next
    // to its twin.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The length test guards the subtraction: with a text shorter than the tail, the unsigned
    // difference would wrap round to a huge position and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Derives the geocode names from the .qzg files. The extension goes first, then a "_G" or "_L"
// ending, and the set merges what has become equal: "ABC_G.qzg" and "ABC_L.qzg" together give one
// "ABC".
std::vector<std::string> GifNames(const char* directory) {
    std::set<std::string> names;
    for (std::string name : FilesMatching(directory, "*.qzg")) {
        name.resize(name.size() - 4);
        if (EndsWith(name, "_G") || EndsWith(name, "_L"))
            name.resize(name.size() - 2);
        names.insert(name);
    }
    return {names.begin(), names.end()};
}

// Cuts the nine characters of "_Poi.qzdb" from each file name. The order remains that of the full
// file names: "AB" comes before "A", since 'B' sorts below '_' in byte value.
std::vector<std::string> PoiNames(const char* directory) {
    std::vector<std::string> names;
    for (std::string name : FilesMatching(directory, "*_Poi.qzdb"))
        names.push_back(name.substr(0, name.size() - 9));
    return names;
}

// Lists the fields of one points-of-interest set, leaving out the five fixed ones. The name may
// come straight from a caller through "POIFields:", so it must be a plain file name before it goes
// into a path. A rejected name, an overlong path and a database that does not open all give an
// empty list.
std::vector<std::string> PoiFields(const char* directory, const std::string& name) {
    std::vector<std::string> fields;
    char path[PATH_MAX];
    if (!IsPlainFileName(name.c_str()) || !PrependDirectory(path, directory, (name + "_Poi").c_str(), sizeof(path)) ||
        std::strlen(path) >= 252)
        return fields;
    // The path carries no extension: it ends in "_Poi", while the files that PoiNames finds end in
    // "_Poi.qzdb".
    Db3File db;
    if (db.Open(path, OpenPafType_Disk) != 0)
        return fields;
    for (const std::string& field : db.FieldNames()) {
        bool own = false;
        // A field is dropped when it equals one of these names in any case. With Latitude,
        // Longitude, PoiName and Phone in the database, just Phone is returned.
        for (const char* skip : {"Latitude", "Longitude", "PoiName", "LocalityRecno", "StateRecno"})
            own = own || strcasecmp(field.c_str(), skip) == 0;
        if (!own)
            fields.push_back(field);
    }
    return fields;
}

// Turns index file names into "name.index" form. For the geocode "ABC", the file "ABC_Street.hin"
// loses its extension, and the underscore at position 3 becomes a dot, giving "ABC.Street". Within
// one geocode, the .hin names come before the .tin names.
std::string GifIndexes(const char* directory) {
    std::vector<std::string> all;
    for (const std::string& gif : GifNames(directory))
        for (const char* extension : {".hin", ".tin"})
            for (std::string file : FilesMatching(directory, gif + "_*" + extension)) {
                file.resize(file.size() - 4);
                file[gif.size()] = '.';
                all.push_back(file);
            }
    return Join(all, ';');
}

// Does for points of interest what GifIndexes does for geocodes, from .hin files alone. The 5
// skips "_Poi_": for the set "Shops", "Shops_Poi_Name.hin" gives "Shops.Name". The finished list
// is sorted as a whole, so its order does not depend on that of PoiNames.
std::string PoiIndexes(const char* directory) {
    std::vector<std::string> all;
    for (const std::string& poi : PoiNames(directory))
        for (std::string file : FilesMatching(directory, poi + "_Poi_*.hin")) {
            file.resize(file.size() - 4);
            all.push_back(poi + "." + file.substr(poi.size() + 5));
        }
    std::sort(all.begin(), all.end());
    return Join(all, ';');
}

}  // namespace

// Builds "name;form" for a row counted from 0, followed by the accepted choices for a few
// properties. An index outside the table gives an empty text, so a caller can count upwards until
// nothing comes back.
std::string FindPaf2::GetPropertyInfo(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kInfoTable)))
        return "";
    const InfoEntry& e = kInfoTable[index];
    std::string text = std::string(e.name) + ";" + e.form;
    if (std::strcmp(e.name, "ComplianceType") == 0) {
        text += ";AMAS;None";
    } else if (std::strcmp(e.name, "AddressFilter") == 0) {
        text += ";Postal;Streets;PointsOfInterest;";
    } else if (std::strcmp(e.name, "TitleCaseFields") == 0) {
        text += ";AllButLocality;True;False";
    } else if (std::strcmp(e.name, "GeographicalCodes") == 0) {
        // The choices depend on the files in the reference directory, so they are gathered anew on
        // each call. This goes back into GetPropertyValue, which called this method; the recursion
        // ends there because the field lists do not ask for property info.
        std::string gifFields, poiFields;
        GetPropertyValue("GIFFields", gifFields);
        GetPropertyValue("POIFields", poiFields);
        text += ";" + gifFields + (!gifFields.empty() && !poiFields.empty() ? ";" : "") + poiFields;
    } else if (std::strcmp(e.name, "PointsOfInterest") == 0) {
        std::string files;
        GetPropertyValue("POIFiles", files);
        text += ";" + files;
    }
    return text;
}

// Reads a property into the caller's buffer. The result code is that of CopyText alone: an unknown
// name is copied as an empty text, just like a known property without a value. A null name is
// treated as an empty one.
int FindPaf2::GetProperties(const char* name, char* value, int size) {
    std::string text;
    GetPropertyValue(name ? name : "", text);
    const int rc = CopyText(text, value, size);
    // When CopyText reports an error the whole text is kept, so the caller can ask for
    // "LastResultLength", provide a larger buffer and then read "LastResult". A successful call
    // leaves the text kept earlier in place.
    if (rc)
        lastResult = text;
    return rc;
}

// Answers one property by trying the listing names first, then the common properties, the facts,
// the settings with a branch of their own and last the tables. It returns false just when nothing
// knows the name; a known property with nothing to report returns true and an empty value.
bool FindPaf2::GetPropertyValue(const char* name, std::string& value) {
    // Several branches below assign nothing when they have nothing to say, and rely on this to
    // leave the value empty.
    value.clear();
    if (strcasecmp(name, "Properties") == 0) {
        value = Join(std::vector<std::string>(std::begin(kPropertyTable), std::end(kPropertyTable)), ';');
        return true;
    }
    if (StartsWithNoCase(name, "PropertyName")) {
        // The 12 is the length of "PropertyName". "PropertyName1" gives "OutputFields", the first
        // entry; a missing number reads as 0 and gives an empty value, as does a number past the
        // end.
        const int n = std::atoi(name + 12);
        if (n >= 1 && n <= kPropertyCount)
            value = kPropertyTable[n - 1];
        return true;
    }
    if (StartsWithNoCase(name, "PropertyInfo")) {
        // Callers count from 1 and GetPropertyInfo from 0. "PropertyInfo2" becomes index 1 and
        // gives "ComplianceType;String;AMAS;None".
        value = GetPropertyInfo(std::atoi(name + 12) - 1);
        return true;
    }
    // A name answered here never reaches the branches below, so a branch added there for the same
    // name would have no effect.
    if (GetCommonProperty(name, value, &db))
        return true;

    const PafVersionFile& version = db.GetPafVersion();
    const char* directory = db.Database();
    auto is = [&](const char* property) { return strcasecmp(name, property) == 0; };
    // Returns the part of the name after the prefix, or null when the prefix does not match. An
    // empty argument is not null, so "GIFFields:" with nothing after it still takes its branch.
    // The pointer points into name and lives no longer than that text.
    auto argument = [&](const char* prefix) -> const char* {
        return StartsWithNoCase(name, prefix) ? name + std::strlen(prefix) : nullptr;
    };
    // A postcode's sort plan in three digits or more; nothing when it has none.
    auto sortPlan = [&](const char* postcode, bool npsp) {
        const int plan = db.PostcodeToSortPlan(std::atoi(postcode), npsp);
        // Plan 7 becomes "007", 45 becomes "045" and 1234 stays "1234". A plan of 0 means none was
        // found and leaves the value empty.
        if (plan)
            value = (plan < 10 ? "00" : plan < 100 ? "0" : "") + std::to_string(plan);
    };
    // Facts.
    if (is("HaveTavroFormat")) {
        // Reading this property does real work: it loads the client and, if that succeeds, opens
        // the grammar. Both must return 0 for "True".
        const bool have = tavroClient.Load(nullptr) == 0 && tavroClient.OpenGrammar("_TavroFormat.grm", nullptr) == 0;
        value = BoolToString(have);
    } else if (is("PafCycle")) {
        // The cycle and the release are given only when the version file says the reference file
        // can be opened; otherwise they are empty. The database name and the status below are
        // reported without that condition.
        value = version.OkToOpen() ? std::to_string(version.cycle) : "";
    } else if (is("PafRelease")) {
        value = version.OkToOpen() ? std::to_string(version.release) : "";
    } else if (is("PafDatabaseName")) {
        value = version.DatabaseName;
    } else if (is("PafVersionStatus")) {
        value = version.status == 0                                                     ? "Valid"
                : version.status == ERR_PAF_PATH_TOO_LONG || version.status == ERR_PAF_VERSION_OPEN ? "Not Found"
                : version.status == ERR_PAF_VERSION_MISMATCH                              ? "Invalid"
                                                                                        : "PAF Not Open";
    } else if (is("ArfVersionInfo")) {
        value = PafVersionText(&db, false);
    } else if (const char* p = argument("BSP:")) {
        // "BSP:" and "NSP:" or "NPSP:" differ in the flag passed to PostcodeToSortPlan; the last
        // two prefixes mean the same.
        sortPlan(p, false);
    } else if (const char* p = StartsWithNoCase(name, "NSP:") ? name + 4 : argument("NPSP:")) {
        sortPlan(p, true);
    } else if (is("LastResultLength")) {
        value = std::to_string(lastResult.size());
    } else if (is("LastResult")) {
        value = lastResult;
    } else if (is("GIFs")) {
        value = Join(GifNames(directory), ';');
    } else if (is("POIFiles")) {
        value = Join(PoiNames(directory), ';');
    } else if (is("GIFFields")) {
        std::vector<std::string> all;
        // The list over all geocodes prefixes each field with its geocode and separates with
        // semicolons, as in "ABC.F1;ABC.F2". Asking for one geocode with "GIFFields:ABC" gives
        // bare names separated by commas. The points-of-interest fields follow the same scheme.
        for (const std::string& gif : GifNames(directory)) {
            std::vector<std::string> fields;
            GetGeographicalCodeFields(directory, gif.c_str(), fields);
            for (const std::string& f : fields)
                all.push_back(gif + "." + f);
        }
        value = Join(all, ';');
    } else if (const char* gif = argument("GIFFields:")) {
        std::vector<std::string> fields;
        // The argument comes from the caller and is used as a file name in the reference
        // directory, so anything but a plain file name gives an empty result.
        if (IsPlainFileName(gif))
            GetGeographicalCodeFields(directory, gif, fields);
        value = Join(fields, ',');
    } else if (is("POIFields")) {
        std::vector<std::string> all;
        for (const std::string& poi : PoiNames(directory))
            for (const std::string& f : PoiFields(directory, poi))
                all.push_back(poi + "." + f);
        value = Join(all, ';');
    } else if (const char* poi = argument("POIFields:")) {
        value = Join(PoiFields(directory, poi), ',');
    } else if (is("GIFIndexes")) {
        value = GifIndexes(directory);
    } else if (is("POIIndexes")) {
        value = PoiIndexes(directory);
    } else if (is("GIFAndPOIIndexes")) {
        const std::string a = GifIndexes(directory), b = PoiIndexes(directory);
        // The separator goes in only when both lists have entries, so one empty list leaves no
        // stray semicolon.
        value = a + (!a.empty() && !b.empty() ? ";" : "") + b;
    } else if (is("POIFieldMappings")) {
        std::vector<std::string> all;
        for (const std::string& poi : PoiNames(directory)) {
            char path[PATH_MAX];
            // A set whose path cannot be built or whose database does not open is skipped, and the
            // mappings of the other sets are still returned.
            if (!PrependDirectory(path, directory, (poi + "_Poi").c_str(), sizeof(path)))
                continue;
            Db3File database;
            if (database.Open(path, OpenPafType_Disk) != 0)
                continue;
            // The 22 is the length of "CorrespondingGifField/". For the set "Shops", an entry
            // "CorrespondingGifField/X" is reported as "Shops.X". Shorter entries simply compare
            // as unequal.
            for (const std::string& entry : database.MetaData())
                if (entry.compare(0, 22, "CorrespondingGifField/") == 0)
                    all.push_back(poi + "." + entry.substr(22));
        }
        value = Join(all, ';');
    } else if (const char* gif = argument("GIFStatus:")) {
        if (IsPlainFileName(gif))
            GetGifStatus(db, gif, value);
    } else if (is("GeographicalCodes2")) {
        value = options.GetGeographicalCodes2();
    } else if (is("GeographicalCodes3")) {
        value = options.GetGeographicalCodes3();
    }
    // Settable properties.
    else if (is("GeographicalCodes")) {
        value = options.GetGeographicalCodes();
    } else if (is("PointsOfInterest")) {
        value = Join(options.vPointsOfInterest, ',');
    } else if (is("OutputType")) {
        value = options.bXmlOutput ? "XML" : "Delimited";
    } else if (is("ComplianceType")) {
        value = options.AmasCompliant() ? "AMAS" : "None";
    } else if (is("TimeLimit")) {
        value = std::to_string(options.iTimeLimit);
    } else if (is("Delimiter")) {
        value = std::string(1, options.cDelimiter);
    } else if (is("FieldDelimiter")) {
        value = std::string(1, options.cFieldDelimiter);
    } else if (is("RecordDelimiter")) {
        value = std::string(1, options.cRecordDelimiter);
    } else if (is("ExpandAbbreviations")) {
        // This mask covers several options that can also be set one by one. "True" needs the full
        // mask and "False" needs none of it; a mixture is neither and gives an empty value.
        const unsigned bits = options.iFormatOptions & FormatOptions::ExpandAbbreviations;
        value = bits == FormatOptions::ExpandAbbreviations ? "True" : bits == 0 ? "False" : "";
    } else if (is("AddressFilter")) {
        value = options.FilterPostalOnly()    ? "Postal"
                : options.FilterStreetsOnly() ? "Streets"
                : options.FilterPoiOnly()     ? "PointsOfInterest"
                                              : "";
    } else if (is("ReturnFormattedAddressOptions")) {
        // The separate "given" bit tells a number of 0 that was set from no number at all: the
        // first reads as "0", the second as empty.
        if (options.iFormatOptions & FormatOptions::FormattedOptionsGiven)
            value = std::to_string(options.iFormatOptions & FormatOptions::FormattedLineOptions);
    } else if (is("TitleCaseFields")) {
        const bool title = options.iFormatOptions & FormatOptions::TitleCaseFields;
        // The locality bit counts only together with the title bit. Both give "True", the title
        // bit alone gives "AllButLocality", and without the title bit the answer is "False"
        // whatever the locality bit holds.
        const bool locality = options.iFormatOptions & FormatOptions::TitleCaseLocality;
        value = title && locality ? "True" : title ? "AllButLocality" : "False";
    } else if (is("CharSet")) {
        value = (options.iFormatOptions & FormatOptions::Utf8) ? "Utf8" : "Windows1252";
    } else if (is("OldPostcodeGif")) {
        value = options.oOldPostcodeGif.AsString();
    } else if (is("FindStatus")) {
        value = std::to_string(GetFindStatus());
    } else if (const FlagProperty* f = Find(kFlagProperties, name)) {
        value = BoolToString(options.iFormatOptions & f->bits);
    } else if (const FieldProperty<bool>* f = Find(kBoolProperties, name)) {
        value = BoolToString(options.*(f->field));
    } else if (const FieldProperty<int>* f = Find(kIntProperties, name)) {
        value = std::to_string(options.*(f->field));
    } else if (const FieldProperty<std::string>* f = Find(kStringProperties, name)) {
        value = options.*(f->field);
    } else {
        return false;
    }
    return true;
}

// The entry for callers: it empties the error text first, so an old message cannot be taken for a
// new one, and settles null arguments. A null name is an unknown property; a null value is handled
// as an empty text.
int FindPaf2::PutProperties(const char* name, const char* value, char* error, int errorSize) {
    if (error && errorSize > 0)
        error[0] = 0;
    if (!name)
        return ERR_PAF_PROPERTY_UNKNOWN;
    return PutPropertyValue(name, value ? value : "", error, errorSize);
}

// Finds the setting by name, checks the value and stores it, returning 0 on success. Names with
// rules of their own are handled first, then the four tables. What remains is either read-only or
// unknown.
int FindPaf2::PutPropertyValue(const char* name, const char* value, char* error, int errorSize) {
    bool flag = false;
    // The value is parsed both ways up front, before the property's type is known. The flag and
    // the number have meaning only where isBool or isInt is true, so each user tests those first.
    const bool isBool = ReadBool(value, flag);
    long number = 0;
    const bool isInt = ReadInt(value, number);
    FindPafOptions& o = options;
    auto is = [&](const char* property) { return strcasecmp(name, property) == 0; };
    // A value that does not parse leaves the field unchanged. The cast makes both returns an int,
    // since a lambda without a declared return type needs its return types to agree.
    auto setBool = [&](bool& field) {
        if (!isBool)
            return static_cast<int>(ERR_PAF_PROPERTY_INVALID_VALUE);
        field = flag;
        return 0;
    };
    auto setInt = [&](int& field) {
        if (!isInt)
            return static_cast<int>(ERR_PAF_PROPERTY_INVALID_VALUE);
        field = static_cast<int>(number);
        return 0;
    };
    auto setBits = [&](unsigned bits) {
        if (!isBool)
            return static_cast<int>(ERR_PAF_PROPERTY_INVALID_VALUE);
        // Touches just the given bits. With several bits in the mask, as for
        // "ExpandAbbreviations", one call sets or clears them together.
        o.iFormatOptions = flag ? (o.iFormatOptions | bits) : (o.iFormatOptions & ~bits);
        return 0;
    };
    // One character that is neither a blank nor an ASCII letter or digit.
    auto setDelimiter = [&](char& field) {
        // Reading the first character is valid even for an empty value, where it is the
        // terminator; the length test then rejects it. "|" and a tab are accepted, "||" is not. A
        // character that takes several bytes in UTF-8 fails the length test too.
        const char c = value[0];
        if (std::strlen(value) != 1 || c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (c >= '0' && c <= '9'))
            return static_cast<int>(ERR_PAF_PROPERTY_INVALID_VALUE);
        field = c;
        return 0;
    };

    if (is("GeographicalCodes"))
        return SetGeographicalCodes(value, error, errorSize);
    if (is("OldPostcodeGif"))
        return SetOldPostcodeGif(value, error, errorSize);
    if (is("PointsOfInterest")) {
        // Names of points-of-interest sets in the reference directory; any
        // other (a path) counts as absent.
        o.vPointsOfInterest.clear();
        for (const std::string& set : SplitWithTrimNoEmpties(std::string(value), ','))
            if (IsPlainFileName(set.c_str()))
                o.vPointsOfInterest.push_back(set);
        // Called once the new list is complete, since it is given the chosen sets together with
        // the current geographical codes.
        CheckForCorrespondingPoiFields(db, o.vGeographicalCodes, o.vPointsOfInterest);
        return 0;
    }
    if (is("OutputType")) {
        // Any text other than "XML" selects delimited output and is not an error. "ComplianceType"
        // treats its value the same way, with "AMAS" as the one special word.
        o.bXmlOutput = strcasecmp(value, "XML") == 0;
        return 0;
    }
    if (is("ComplianceType")) {
        o.AmasCompliant(strcasecmp(value, "AMAS") == 0);
        return 0;
    }
    if (is("TimeLimit")) {
        // Text without a number means 0 here and for "FindStatus", while the settings in
        // kIntProperties refuse such text with an error.
        o.iTimeLimit = isInt ? static_cast<int>(number) : 0;
        return 0;
    }
    if (is("FindStatus")) {
        SetFindStatus(isInt ? static_cast<int>(number) : 0);
        return 0;
    }
    if (is("Delimiter"))
        return setDelimiter(o.cDelimiter);
    if (is("FieldDelimiter"))
        return setDelimiter(o.cFieldDelimiter);
    if (is("RecordDelimiter"))
        return setDelimiter(o.cRecordDelimiter);
    if (is("ExpandAbbreviations"))
        return setBits(FormatOptions::ExpandAbbreviations);
    if (is("AddressFilter")) {
        // An unrecognised word, or an empty value, removes the filter and still returns 0.
        o.iAddressFilter = strcasecmp(value, "Streets") == 0             ? FindPafOptions::FilterStreets
                           : strcasecmp(value, "Postal") == 0           ? FindPafOptions::FilterPostal
                           : strcasecmp(value, "PointsOfInterest") == 0 ? FindPafOptions::FilterPointsOfInterest
                                                                        : FindPafOptions::FilterNone;
        return 0;
    }
    if (is("ReturnFormattedAddressOptions")) {
        // Blanks withdraw the setting: both the number and the "given" bit are cleared, so the
        // property reads as empty again. This test must precede the one for a number, which would
        // refuse blanks as invalid.
        if (IsStringOnly(value, ' ')) {
            o.iFormatOptions &= ~(FormatOptions::FormattedLineOptions | FormatOptions::FormattedOptionsGiven);
            return 0;
        }
        if (!isInt)
            return ERR_PAF_PROPERTY_INVALID_VALUE;
        // The old number's bits are cleared before the new ones go in, so the new number replaces
        // the old instead of merging with it. Bits outside the FormattedLineOptions mask are cut
        // off and cannot disturb other format options.
        o.iFormatOptions = (o.iFormatOptions & ~FormatOptions::FormattedLineOptions) |
                           (static_cast<unsigned>(number) & FormatOptions::FormattedLineOptions) |
                           FormatOptions::FormattedOptionsGiven;
        return 0;
    }
    if (is("TitleCaseFields")) {
        const unsigned both = FormatOptions::TitleCaseFields | FormatOptions::TitleCaseLocality;
        if (strcasecmp(value, "AllButLocality") == 0) {
            // The locality bit has to be cleared explicitly, because an earlier "True" may have
            // left it set.
            o.iFormatOptions = (o.iFormatOptions | FormatOptions::TitleCaseFields) & ~FormatOptions::TitleCaseLocality;
            return 0;
        }
        return setBits(both);
    }
    if (is("CharSet")) {
        if (strcasecmp(value, "Utf8") == 0 || strcasecmp(value, "Utf-8") == 0) {
            o.iFormatOptions |= FormatOptions::Utf8;
            return 0;
        }
        // An empty value goes back to Windows1252. An unknown name for a character set is an error
        // and leaves the setting as it was.
        if (!value[0] || strcasecmp(value, "Windows1252") == 0 || strcasecmp(value, "Windows-1252") == 0) {
            o.iFormatOptions &= ~FormatOptions::Utf8;
            return 0;
        }
        return ERR_PAF_PROPERTY_INVALID_VALUE;
    }
    // From here on the tables decide. A flag or boolean needs a value that ReadBool knows, an
    // integer needs a leading number, and a string is stored as given, empty included.
    if (const FlagProperty* f = Find(kFlagProperties, name))
        return setBits(f->bits);
    if (const FieldProperty<bool>* f = Find(kBoolProperties, name))
        return setBool(o.*(f->field));
    if (const FieldProperty<int>* f = Find(kIntProperties, name))
        return setInt(o.*(f->field));
    if (const FieldProperty<std::string>* f = Find(kStringProperties, name)) {
        o.*(f->field) = value;
        return 0;
    }

    // No settable property of that name.
    if (error && errorSize > 0)
        ConcatStrings(error, static_cast<size_t>(errorSize), "Property doesn't exist: ", name);
    // A settable name has returned by now, so a match in kPropertyTable means a property that can
    // be read but not set. That table alone decides between the two codes.
    for (const char* known : kPropertyTable)
        if (is(known))
            return ERR_PAF_PROPERTY_READ_ONLY;
    return ERR_PAF_PROPERTY_UNKNOWN;
}
