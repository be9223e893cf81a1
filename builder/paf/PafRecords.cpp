/*
 * Defines the shared code tables that EnsureCodeRecs loads for the steps.
 */
#include "builder/paf/PafRecords.h"

CodeRecs gCodeRecs;
