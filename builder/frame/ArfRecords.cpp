/*
 * Provides the storage for the builder's one process-wide code table object.
 */
#include "builder/frame/ArfRecords.h"

CodeRecs gCodeRecs;
