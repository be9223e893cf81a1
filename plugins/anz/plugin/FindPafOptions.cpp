#include "plugins/anz/plugin/FindPafOptions.h"

#include "plugins/anz/plugin/AnzErrors.h"

#include "common/strings/StringTemplates.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

FindPafOptions& FindPafOptions::SetDefaultOptions() {
    bXmlOutput = false;
    cDelimiter = '\t';
    cFieldDelimiter = ',';
    cRecordDelimiter = ';';
    iFormatOptions = 0;
    iGifHouseNumberRange = 20;
    iConvertHouseNumRange = 10;
    iLatLongSearchRange = 50;
    iMaxAddressesReturned = 200;
    iGifCommonMinimumPercent = 100;
    vGeographicalCodes.clear();
    vPointsOfInterest.clear();
    bAllowWithinRangeMatch = true;
    bNzSearchByStreetName = true;
    oOldPostcodeGif.Clear();
    sStateFilter.clear();
    bListAllPoints = false;
    bListDeeperIfOnly1Found = true;
    bListSynonyms = true;
    bListSuffixesSeparate = true;
    bListAlternateStreetNames = true;
    bListDeliveryIDParent = true;
    iAddressFilter = FilterNone;
    sGeographicalCodesFilter.clear();
    iTimeLimit = 4;
    bSearchBorderLocalities = true;
    bSearchStateOnly = false;
    bSearchPostcodes = false;
    bResolveGroupAmbiguity = true;
    bUseFindStatus = true;
    bSearchHouseNumAsOther = false;
    bReturnMultipleLevels = false;
    bLoneNumberIsPostal = true;
    bTavroCodeDump = true;
    bHouseNumResolveLocality = true;
    bListDeeperOnBestMatch = false;
    bReturnPreAddress = false;
    bPriorityToStartsWith = false;
    bPriorityToCommon = false;
    bSkipEmptyLocalities = false;
    bHintAllPoints = false;
    bFinalAddressesOnly = false;
    bTrustInputHouseNumber = false;
    for (int& d : aiAllowedDifferences)
        d = 1;
    sResultPriority.clear();
    sValidateAddressOptions.clear();
    bOnlyReturnGeocodes = false;
    bExpandGifLists = false;
    bPolygonLongLatOrder = false;
    iGetSearchStatisticsTimeLimit = 60;
    sPolygonSearchFilter.clear();
    sPopulationGeocodes = "ASGS11PopulationGif.MB_CODE,Population,MB_CODE_Count";
    sAreaGeocodes = "ASGS11AreaSizeGif.MB_CODE,AREA,MB_CODE_Count";
    bMeshBlockMayOverlapTwoRegions = true;
    bAmas = false;
    bLooseMatching = true;
    return *this;
}

void FindPafOptions::AmasCompliant(bool on) {
    bAmas = on;
    if (on) {
        bSearchBorderLocalities = true;
        bResolveGroupAmbiguity = false;
        bSearchStateOnly = false;
        bSearchHouseNumAsOther = false;
        bSearchPostcodes = false;
        bLooseMatching = false;
    } else {
        bLooseMatching = true;
    }
}

namespace {

std::vector<std::string> Pieces(const std::string& field, bool trim) {
    std::vector<std::string> pieces = SplitNoTrim(field, '+');
    if (trim)
        for (std::string& p : pieces)
            TrimMe(p);
    return pieces;
}

// The "gif.field" names of a request, one for each field of its "+" list.
void AddSingleFieldNames(const GeocodeDef& d, std::vector<std::string>& names) {
    if (d.acGif[0] && !d.sField.empty())
        for (const std::string& piece : Pieces(d.sField, true))
            names.push_back(std::string(d.acGif) + "." + piece);
}

}  // namespace

std::string FindPafOptions::GetGeographicalCodes() const {
    std::vector<std::string> items;
    for (const GeocodeDef& d : vGeographicalCodes)
        if (d.acGif[0] && !d.sField.empty())
            items.push_back(d.AsString());
    return Join(items, ',');
}

std::string FindPafOptions::GetGeographicalCodes2() const {
    std::vector<std::string> items;
    for (const GeocodeDef& d : vGeographicalCodes) {
        const std::vector<std::string> pieces = Pieces(d.sField, false);
        for (int i = 0; i < d.iFieldCount; ++i)
            items.push_back(static_cast<size_t>(i) < pieces.size() ? pieces[static_cast<size_t>(i)] : std::string());
    }
    return Join(items, ',');
}

std::string FindPafOptions::GetGeographicalCodes3() const {
    std::vector<std::string> items;
    for (const GeocodeDef& d : vGeographicalCodes)
        AddSingleFieldNames(d, items);
    return Join(items, ',');
}

bool FindPafOptions::GifFilterMatch(const GeocodeDef& d) const {
    const size_t equals = sGeographicalCodesFilter.find('=');
    const std::string left = sGeographicalCodesFilter.substr(0, equals);
    return strcasecmp(d.AsString().c_str(), left.c_str()) == 0 || strcasecmp(d.sField.c_str(), left.c_str()) == 0;
}

int FindPafOptions::GifFilterIndex() const {
    if (sGeographicalCodesFilter.find('=') == std::string::npos)
        return -1;
    int single = 0;
    for (const GeocodeDef& d : vGeographicalCodes) {
        if (GifFilterMatch(d))
            return single;
        single += d.iFieldCount;
    }
    return -1;
}

int FindPafOptions::GifFilterIndex2() const {
    if (sGeographicalCodesFilter.find('=') == std::string::npos)
        return -1;
    for (size_t i = 0; i < vGeographicalCodes.size(); ++i)
        if (GifFilterMatch(vGeographicalCodes[i]))
            return static_cast<int>(i);
    return -1;
}

std::string FindPafOptions::GifFilterValue() const {
    const size_t equals = sGeographicalCodesFilter.find('=');
    return equals == std::string::npos ? std::string() : sGeographicalCodesFilter.substr(equals + 1);
}

void ReadAllowDiffLengths(const char*& text, int* table, int count) {
    const bool given = text && text[0];
    const char* p = given ? text : "3 6 10 15";
    int differences = 0;
    int index = 0;
    for (;;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p)
            break;
        p = end;
        while (index < count && index < n)
            table[index++] = differences;
        ++differences;
        if (!*p)
            break;
        ++p;  // one separator, whatever it is
    }
    while (index < count)
        table[index++] = differences;
    if (given)
        text = p;
}

std::vector<std::string> SingleGifFieldNames(const std::vector<GeocodeBuffer>& buffers) {
    std::vector<std::string> names;
    for (const GeocodeBuffer& b : buffers)
        AddSingleFieldNames(b.def, names);
    return names;
}

int FindGifFieldIndex(const std::string& name, const std::vector<std::string>& names) {
    const bool bare = name.find('.') == std::string::npos;
    for (size_t i = 0; i < names.size(); ++i) {
        if (strcasecmp(names[i].c_str(), name.c_str()) == 0)
            return static_cast<int>(i) + 1;
        const size_t dot = names[i].find('.');
        if (bare && dot != std::string::npos && strcasecmp(names[i].c_str() + dot + 1, name.c_str()) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int SetResultPriorities(const std::string& text, const std::vector<GeocodeBuffer>& buffers,
                        std::vector<FindPafOptions::ResultPriority>& priorities, std::string& error) {
    const std::vector<std::string> names = SingleGifFieldNames(buffers);
    priorities.clear();
    error.clear();
    for (const std::string& piece : SplitNoTrimNoEmpties(text, ';')) {
        FindPafOptions::ResultPriority entry;
        if (strcasecmp(piece.c_str(), "PointsOfInterest") == 0) {
            entry.poi = true;
            priorities.push_back(entry);
            continue;
        }
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) {
            error = "Missing equals sign in ResultPriority: " + piece;
            return ERR_PAF_INVALID_RESULT_PRIORITY;
        }
        std::string left = Trim(piece.substr(0, equals), ' ');
        const std::string value = piece.substr(equals + 1);
        const size_t dot = left.find('.');
        const std::string prefix = dot == std::string::npos ? std::string() : left.substr(0, dot + 1);
        const std::string field = dot == std::string::npos ? left : left.substr(dot + 1);
        if (strcasecmp(field.c_str(), "Latitude+Longitude") == 0) {
            left = prefix + "Latitude";
            entry.latLong = true;
            const char* p = value.c_str();
            char* end = nullptr;
            const double first = std::strtod(p, &end);
            double second = 0;
            const bool more = first != 0 && end != p && *end;
            if (more) {
                const char* q = end + 1;
                second = std::strtod(q, &end);
            }
            if (first == 0 || !more || second == 0) {
                error = "Invalid lat/long values in ResultPriority: " + value;
                return ERR_PAF_INVALID_RESULT_PRIORITY;
            }
        }
        entry.fieldNumber = FindGifFieldIndex(left, names);
        if (!entry.fieldNumber) {
            error = "Cannot find GIF field in ResultPriority: " + left;
            return ERR_PAF_INVALID_RESULT_PRIORITY;
        }
        entry.value = value;
        priorities.push_back(entry);
    }
    return 0;
}
