#pragma once

// The address-list engine: lists what lies under a partly given address. The
// request is one delimited address record, optionally followed by values of
// the requested geocode fields; the engine classifies it by the fields that
// are filled, positions itself in the reference file and returns one result
// record per call, ending with the record of a cleared address (every field
// empty), repeated on every further call.
//
// FindPaf2List.cpp: classification, the walks by locality, street and house;
// FindPaf2ListByName.cpp: localities, street names and streets by name;
// FindPaf2ListByGeocode.cpp: what carries a geocode value or lies near a position.

#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/PafDb.h"

#include "bindings/stanlib/StanRtWrapper.h"

#include <string>
#include <vector>

class FindPaf2List {
public:
    // List kinds, by the request that selects them.
    enum Kind {
        KindRuralDeliveryOnly = 0,
        KindAllLocalities = 1,
        KindPostcode = 2,
        KindLocalityName = 3,
        KindGroupsOfLocality = 4,
        KindHousesOfStreet = 5,
        KindPointsOfHouse = 6,
        KindAllPointsOfStreet = 7,
        KindStreetPrefix = 8,
        KindStreetName = 9,
        KindPointsWithDetail = 10,
        KindAddressId = 11,
        KindGeocode = 12,
        KindStreetsOfPostcode = 13,
        KindState = 14,
    };

    FindPaf2List(PafDb& database, const FindPafOptions& options, StanRtWrapper& client);
    ~FindPaf2List();
    FindPaf2List(const FindPaf2List&) = delete;
    FindPaf2List& operator=(const FindPaf2List&) = delete;

    int GetAddress_(const char* request, std::string& out, std::string& detail);
    int GetNextAddress_(std::string& out, std::string& detail);

    // The kind of a parsed request.
    static int Classify(const PafRec& request, const FindPafOptions& options, bool newZealand);
    int ListKind() const { return kind; }

private:
    // The listing without the geocode filter.
    int Start(const char* request, std::string& out, std::string& detail);
    int Next(std::string& out, std::string& detail);
    // Takes further steps until a result passes the geocode filter.
    int Filter(int rc, std::string& out, std::string& detail);
    int Write(std::string& out);
    void EndOfList() { current.Clear(); }

    // Walks of FindPaf2List.cpp.
    int NextStep(std::string& detail);
    int StartAtLocality();
    int FindCorrespondingLobby(const LocalityRec& wanted, bool& found);
    int FindCorrespondingLocality(const LocalityRec& wanted, bool& found);
    int FindFirstGroup(bool deeperWhenOnlyOne);
    int StartAtHouse();
    int NextLocality();
    int NextPostcodeEntry();
    int NextGroup();
    int NextHouse();
    int NextPoint();
    int NextPointWithDetail();
    int NextStateLocality();
    bool SameHouseNumber(const PointRec& point, const PointRec& reference) const;
    static bool SameSecondaryInfo(const PointRec& point, const PointRec& request);
    void RememberHouse(const PointRec& point);

    // Walks of FindPaf2ListByName.cpp.
    int NextLocalityByName();
    int NextNzLocality();
    int StartStreetPrefix();
    int NextStreetPrefix();
    int NextStreetByName(bool start);
    int ReadAndCompareStreetNames(int32_t record, bool& matches);
    int NextStreetInLocalities(bool start);

    // Walks of FindPaf2ListByGeocode.cpp.
    int BeginListByGeocode(std::string& detail);
    int NextByGeocode(std::string& detail);
    int FindPoiByLatLong(const std::string& values, std::string& detail);
    int FindPoiByOther(const std::string& value, const std::string& fileName, const std::string& fieldName,
                       int fieldNumber, std::string& detail);
    void EndReverseLookup();

    PafDb& db;
    const FindPafOptions& options;
    StanRtWrapper& client;
    PafRec request;
    PafRec current;
    int cursor = 0;
    int nameCursor = 0;
    int alternCursor = 0;
    int reverseHandle = 0;
    int walkPhase = 0;
    bool lobbySwitched = false;  // the groups of a lobby's own locality follow once
    unsigned long long house1 = 0;
    unsigned long long house2 = 0;
    char houseSuffix1[4] = {};
    char houseSuffix2[4] = {};
    char houseLot[7] = {};
    char housePrefix1[4] = {};
    int kind = KindRuralDeliveryOnly;
    std::vector<GeocodeSearchResult> nearResults;
    PafDbPostcodeSearcher postcodes;
    std::vector<GeocodeBuffer> geocodes;
    std::string delimited;  // the last result before any XML conversion
};

// Whether a locality has an address of the kind the address filter asks for.
int LocalityPassesAddressFilter(const FindPafOptions& options, const LocalityRec& locality, PafDb& db, bool& passes);
// Whether a typed rural-delivery number names a stored one.
bool RuralDeliveryMatches(const char* typed, const char* stored);

// The C entry points of the engine.
void* NewListObject(PafDb& db, const FindPafOptions& options, StanRtWrapper& client);
void DeleteListObject(void* list);
int DoGetAddress(void* list, const char* request, std::string& out, std::string& detail);
int DoGetNextAddress(void* list, std::string& out, std::string& detail);
