#pragma once

// Address lists of the US plug-in. A request is one delimited US record; what
// it names decides the list (first matching row):
//   City, State and ZipCode, no street or postal type: the streets of that locality;
//   City, State and ZipCode with a street or postal type: that one street;
//   ZipCode: the localities of the ZIP code (those of another State left out);
//   City: the localities whose City begins with the text (likewise by State);
//   anything else: nothing.
// The entries come one a call as delimited records; the list ends with the
// delimited form of an empty record.

#include "plugins/us/UsArfDb.h"
#include "plugins/us/UsArfRec.h"

#include <string>
#include <vector>

class UsList {
  public:
    UsList(UsArfDb* database, const UsSearcherOptions& options) : pDb(database), oOptions(options) {}

    // Prepares the list of a request: 0 or an error code.
    int DoList(const char* request);
    // The next entry (the empty record past the end): 0 or a read error.
    int DoNextList(std::string& out);

    void ClearResults();
    int ListByPostcode();
    int ListByCity();
    int FindLocality(const UsLocalityRec& request, UsArfRec& rec);
    int FindStreet(const UsGroupRec& request, UsArfRec& rec);
    int ListStreets(const UsArfRec& rec);

    int ListKind() const { return iListKind; }

  private:
    UsArfDb* pDb;
    const UsSearcherOptions& oOptions;
    int iListKind = 0;
    UsArfRec oRequest;
    int iRangeNext = 0;
    int iRangeEnd = 0;
    int iRangeKind = 0;
    std::vector<UsArfRec> vResults;
    size_t iNextResult = 0;
};
