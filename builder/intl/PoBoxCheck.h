#pragma once

// Check of the post-office-box groups of an international reference file in
// the current directory: within each group of PostalType "PO BOX", the box
// ranges of its points (AddressPrimaryLowNumber to AddressPrimaryHighNumber)
// must be numeric and rise without overlapping. Findings go to "Output.txt".

#include "datafiles/Db3File.h"

// 0 after a full run, -1 when a field is missing, -2 when "Output.txt" cannot
// be created, or the code of a database that fails to open or read.
int CheckPoBoxRanges();
// Opens Locality, Group, Point and (when present) Synonym: 0 or the open code.
int OpenArfDb3Files(Db3File& locality, Db3File& group, Db3File& point, Db3File& synonym);
// The owner's record in holder, its first child and the first child of the
// next owner (children + 1 for the last).
int GroupRangeOfLocality(Db3File& locality, Db3File& group, int recno, int link, Db3RecordHolder& holder,
                         int& first, int& end);
int PointRangeOfGroup(Db3File& group, Db3File& point, int recno, int link, Db3RecordHolder& holder, int& first,
                      int& end);
