#pragma once

// Address lists of the UK plug-in. A request is one delimited UK record; what
// it names decides the list (first matching row):
//   Postcode: the points of the postcode that agree with the request;
//   only an OutCode, only a PostTown, or neither: nothing;
//   PostTown and OutCode with a UDPRN, DeliveryPointSuffix, OrganisationName
//   or POBox, or with a SubSubBuilding, SubBuildingName, BuildingName,
//   BuildingNumber or StreetName: the points of the street, one entry for the
//   points that share the next level of detail the request does not give;
//   with a POBoxType: the PO box numbers of the locality's first PO box group
//   of that type;
//   PostTown and OutCode alone: the streets of the locality (then the points
//   of a first group without street or PO box type).
// Entries come one a call as delimited records; the list ends with the
// delimited form of an empty record.

#include "plugins/uk/UkArfDb.h"
#include "plugins/uk/UkArfRec.h"

#include <string>
#include <vector>

class UkList {
  public:
    UkList(UkArfDb* database, const UkSearcherOptions& options) : pDb(database), oOptions(options) {}

    // Prepares the list of a request and writes its first entry: 0 or an error code.
    int DoList(const char* request, std::string& out);
    // The next entry (the empty record past the end): 0 or a read error.
    int DoNextList(std::string& out);

    void ClearResults();
    int ListByPostcode();
    int FindLocality(const UkLocalityRec& request, UkArfRec& rec);
    int FindStreet(const UkGroupRec& request, UkArfRec& rec);
    int ListStreets(UkArfRec rec);
    int ListPoBoxNumbers(UkArfRec rec);
    int ListPoints(UkArfRec rec);

    int ListKind() const { return iListKind; }

  private:
    int ListKindOf(const UkArfRec& request) const;
    int ReadPointWithOwners(int point, UkArfRec& rec);

    UkArfDb* pDb;
    const UkSearcherOptions& oOptions;
    int iListKind = 0;
    UkArfRec oRequest;
    int iRangeNext = 0;
    int iRangeEnd = 0;
    int iRangeKind = 0;  // 2: groups with their locality; 1: points with group and locality
    std::vector<UkArfRec> vResults;
    size_t iNextResult = 0;
    // The owners of the last point read with them: the points of a postcode
    // or of a PO box group mostly share one group.
    UkLocalityRec oLastLocality;
    UkGroupRec oLastGroup;
};
