#pragma once

// The search indexes of an ARF, built from its record databases in the
// current directory, and the postcode table "Postcode.idx".

#include <cstdint>

#include "datafiles/DbIndex.h"
#include "plugins/anz/records/ArfIndexDefinitions.h"

// The "Create Indexes" step: loads the code tables, then builds every index
// (not interactive) or offers them one by one. 0 or the first error.
int CreateArfIndexes(int width, bool nzLayout, bool interactive, bool pafBuild);
int CreateLocalityIndexes(int width, bool nzLayout, bool interactive);
int CreateStreetIndexes(int width, bool nzLayout);
int CreateBuildingIndexes(int width, bool nzLayout);
int CreateUnitLevelIndexes();
int CreateDpidIndex(int width, bool nzLayout);
int CreateGnafIdIndex();
int AddDpidIndexRecord(DbIndex& index, uint32_t identifier, uint32_t record);
