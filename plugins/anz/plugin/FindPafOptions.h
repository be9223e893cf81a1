#pragma once

// The search and output options of one AU/NZ searcher. The searcher owns
// them; its engines keep a reference and read them on every call, so a change
// takes effect on their next call.

#include "plugins/anz/plugin/Geocodes.h"

#include <string>
#include <vector>

class FindPafOptions {
public:
    // Address filter values.
    enum { FilterNone = 0, FilterStreets = 1, FilterPostal = 2, FilterPointsOfInterest = 4 };
    static const int kAllowedDifferences = 30;

    // One parsed entry of the result priority.
    struct ResultPriority {
        bool poi = false;
        bool latLong = false;
        int fieldNumber = 0;  // position from 1 among the single geocode fields; 0 none
        std::string value;
    };

    bool bXmlOutput;
    char cDelimiter;
    char cFieldDelimiter;
    char cRecordDelimiter;
    unsigned iFormatOptions;
    int iGifHouseNumberRange;
    int iConvertHouseNumRange;
    int iLatLongSearchRange;
    int iMaxAddressesReturned;
    int iGifCommonMinimumPercent;
    std::vector<GeocodeDef> vGeographicalCodes;
    std::vector<std::string> vPointsOfInterest;
    bool bAllowWithinRangeMatch;
    bool bNzSearchByStreetName;
    GeocodeDef oOldPostcodeGif;
    std::string sStateFilter;
    bool bListAllPoints;
    bool bListDeeperIfOnly1Found;
    bool bListSynonyms;
    bool bListSuffixesSeparate;
    bool bListAlternateStreetNames;
    bool bListDeliveryIDParent;
    int iAddressFilter;
    std::string sGeographicalCodesFilter;
    int iTimeLimit;
    bool bSearchBorderLocalities;
    bool bSearchStateOnly;
    bool bSearchPostcodes;
    bool bResolveGroupAmbiguity;
    bool bUseFindStatus;
    bool bSearchHouseNumAsOther;
    bool bReturnMultipleLevels;
    bool bLoneNumberIsPostal;
    bool bTavroCodeDump;
    bool bHouseNumResolveLocality;
    bool bListDeeperOnBestMatch;
    bool bReturnPreAddress;
    bool bPriorityToStartsWith;
    bool bPriorityToCommon;
    bool bSkipEmptyLocalities;
    bool bHintAllPoints;
    bool bFinalAddressesOnly;
    bool bTrustInputHouseNumber;
    int aiAllowedDifferences[kAllowedDifferences];
    std::string sResultPriority;
    std::string sValidateAddressOptions;
    bool bOnlyReturnGeocodes;
    bool bExpandGifLists;
    bool bPolygonLongLatOrder;
    int iGetSearchStatisticsTimeLimit;
    std::string sPolygonSearchFilter;
    std::string sPopulationGeocodes;
    std::string sAreaGeocodes;
    bool bMeshBlockMayOverlapTwoRegions;
    bool bAmas;
    bool bLooseMatching;

    FindPafOptions() { SetDefaultOptions(); }
    FindPafOptions& SetDefaultOptions();

    bool AmasCompliant() const { return bAmas; }
    bool LooseMatching() const { return bLooseMatching; }
    // On: also searches border localities and stops resolving ambiguity,
    // state-only search, house numbers as other numbers, postcode search and
    // loose matching. Off: loose matching again only.
    void AmasCompliant(bool on);

    bool FilterStreetsOnly() const { return iAddressFilter == FilterStreets; }
    bool FilterPostalOnly() const { return iAddressFilter == FilterPostal; }
    bool FilterPostalOrStreets() const { return iAddressFilter == FilterStreets || iAddressFilter == FilterPostal; }
    bool FilterPoiOnly() const { return iAddressFilter == FilterPointsOfInterest; }

    std::string GetGeographicalCodes() const;
    std::string GetGeographicalCodes2() const;
    std::string GetGeographicalCodes3() const;
    int GifFilterIndex() const;
    int GifFilterIndex2() const;
    std::string GifFilterValue() const;

private:
    bool GifFilterMatch(const GeocodeDef& def) const;
};

// Allowed differences by word length from ascending word lengths ("3 6 10 15"
// when the text is null or empty); text is left where reading stopped.
void ReadAllowDiffLengths(const char*& text, int* table, int count);
int SetResultPriorities(const std::string& text, const std::vector<GeocodeBuffer>& buffers,
                        std::vector<FindPafOptions::ResultPriority>& priorities, std::string& error);
std::vector<std::string> SingleGifFieldNames(const std::vector<GeocodeBuffer>& buffers);
int FindGifFieldIndex(const std::string& name, const std::vector<std::string>& names);
