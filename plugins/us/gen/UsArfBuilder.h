#pragma once

// Builds a US reference-file set from a raw delimited US source.
//
// The raw source is a text file of TAB-separated lines; a line that begins
// with "#" is a comment. The first column is the kind of the line:
//   D  a delivery range: D, City, State, ZipCode, StPreDirAbbr, streetName,
//      StSuffixAbbr, StPostDirAbbr, postalType, AddressPrimaryLowNumber,
//      AddressPrimaryHighNumber, AddressPrimaryOddEven, BuildingFirmName,
//      AddressSecondaryAbbr, AddressSecondaryLowNumber,
//      AddressSecondaryHighNumber, AddressSecondaryOddEven, Plus4Low, Plus4High,
//      BaseAlternateCode, RecordType (21 columns; missing ones are empty);
//   A  a city alias: A, City, State, ZipCode, CityAliasName.
// A street has a streetName; a postal group ("PO BOX", "GENERAL DELIVERY")
// has an empty streetName and a postalType. Lines without City, State or
// ZipCode, an alias of a locality without delivery ranges, and lines of
// another kind are skipped (and counted).
//
// The set: PAF.ver, Locality, Group, Point and Synonym databases, Zipcode.hin,
// ZipStreet.hin, CityStreet.hin, StreetBegin.fci, City.tin and Street.tin.

#include <string>

struct UsBuildOptions {
    std::string DatabaseName = "US Synthetic";
    int ArfId = 1;
    // Variants of the layout (for damaged and older copies of a set).
    bool bOldCityStreetIndex = false;   // street codes L x groups + G, user version 0
    bool bOldZipStreetIndex = false;    // ZipStreet.hin of user version 0
    bool bGroupWithoutStreetName = false;
    bool bLocalityWithoutFirstSynonym = false;
};

struct UsBuildResult {
    int Localities = 0;
    int Groups = 0;
    int Points = 0;
    int Synonyms = 0;
    int SkippedLines = 0;
    std::string Error;  // the reason of a failure
};

// 0, or a failure with its reason in the result.
int BuildUsArf(const std::string& rawPath, const std::string& directory, const UsBuildOptions& options,
               UsBuildResult& result);
