#pragma once

// The Find-records menu over the ARF in the current directory (main-menu
// item 1): localities by postcode, name or soundex with their streets,
// alternate names, borders and points; names through the .tin indexes;
// records by number, identifier and unit type; city synonyms. Prompts go to
// standard error, records to standard output. Each item returns 0 or the
// code of its first failure, which the menu prints.

#include "builder/frame/ArfRecords.h"
#include "datafiles/VBase.h"

// The menu: 0 when the operator leaves it.
int FindArfRecordsMenu(const char* rawDirectory = nullptr);

int FindByPostcodeOrLocality();
// Asks for a postcode, a name or "#n": the chosen locality (a signed number,
// 0 for none) in locality.
int ChooseLocality(long& locality);
// Lists the streets of the locality (a synonym's: its locality's) and asks
// for one: its number (0 for none) and record.
int ChooseGroupOfLocality(long locality, long& group, GroupRec& record);
int ShowBorderLocalities(long locality);
int ChoosePointOfGroup(const GroupRec& group, long groupNumber, bool pointCdb);
int FindByAlternStreet();
int FindLocalityByTin();
int FindStreetByTin();
int FindCitySynonym();

// Items 5, 6 and 8.
int BrowseByRecordNumber();
int FindByDpidOrAddressId();
int FindByUnitType();

// The street record whose points include the point: the last street whose
// first point is not above it (1 when none is). 0 or the read error.
int FindGroupOfPoint(long point, long& group, VBase& groups, int width);
