#pragma once

// Builds a UK reference-file set from a raw delimited UK source.
//
// The raw source is a text file of TAB-separated lines, one a delivery
// point; a line that begins with "#" is a comment. Columns: PostTown, DepLoc,
// DepLoc2, Postcode (outward code, a space, inward code), StreetName,
// StreetDesc, DepStreetName, DepStreetDesc, POBoxType, POBox, BuildingNumber,
// BuildingName, SubBuildingName, SubSubBuilding, OrganisationName,
// DepartmentName, DeliveryPointSuffix, PostcodeType, SUOrgIndicator, UDPRN
// (20 columns; missing ones are empty). A line without PostTown or Postcode
// is skipped (and counted).
//
// A locality is one PostTown, DepLoc, DepLoc2 and outward code; a group one
// thoroughfare (or PO box type) of a locality. Within a locality a group
// without street or PO box type comes first, then the PO box groups, then the
// streets by name.
//
// The set: PAF.ver, Locality, Group and Point databases, Postcode.hin and the
// name indexes PostTown.tin, DepLoc.tin, Street.tin, DepStreet.tin,
// PointWords.tin, Outcode.tin, PoBoxNum.tin, DepLocWords2.tin and
// PostTownWords2.tin (the words of post town and dependent locality names
// after their first).

#include <string>

struct UkBuildOptions {
    std::string DatabaseName = "UK Synthetic";
    int ArfId = 1;
    // Variants of the layout (for damaged and older copies of a set).
    bool bGroupWithoutStreetName = false;
    bool bLocalityWithoutFirstSynonym = false;
    bool bPointWithoutUdprn = false;
};

struct UkBuildResult {
    int Localities = 0;
    int Groups = 0;
    int Points = 0;
    int SkippedLines = 0;
    std::string Error;  // the reason of a failure
};

// 0, or a failure with its reason in the result.
int BuildUkArf(const std::string& rawPath, const std::string& directory, const UkBuildOptions& options,
               UkBuildResult& result);
