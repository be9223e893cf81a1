#pragma once

// The address-list engine: lists what lies under a partly given address. The
// request is one delimited address record; the engine classifies it by the
// fields that are filled and returns one result record per call, ending
// with the record of a cleared address (it begins with the delimiter).
//
// Built so far: the localities (and synonyms) of a postcode, and the address
// of an identifier; the other kinds of request answer 6408.

#include "plugins/anz/plugin/FindPafOptions.h"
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

    int GetAddress_(const char* request, std::string& out, std::string& detail);
    int GetNextAddress_(std::string& out, std::string& detail);

    // The kind of a parsed request.
    static int Classify(const PafRec& request, const FindPafOptions& options, bool newZealand);

private:
    int NextStep();
    int WriteResult(std::string& out);

    PafDb& db;
    const FindPafOptions& options;
    StanRtWrapper& client;
    PafRec request;
    PafRec current;
    int cursor = 0;
    int kind = KindRuralDeliveryOnly;
    PafDbPostcodeSearcher postcodes;
    std::vector<GeocodeBuffer> geocodes;
};

// Whether a locality has an address of the kind the address filter asks for.
int LocalityPassesAddressFilter(const FindPafOptions& options, const LocalityRec& locality, PafDb& db, bool& passes);

// The C entry points of the engine.
void* NewListObject(PafDb& db, const FindPafOptions& options, StanRtWrapper& client);
void DeleteListObject(void* list);
int DoGetAddress(void* list, const char* request, std::string& out, std::string& detail);
int DoGetNextAddress(void* list, std::string& out, std::string& detail);
