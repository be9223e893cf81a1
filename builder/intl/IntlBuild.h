#pragma once

// The build of an international reference file: Locality, Group, Point and
// Synonym QZDB3 databases with their link fields, then the spec file's indexes and
// PAF.ver. Each step is a pass that reads its inputs from files and writes its
// results to files (work files in "tmp"), so that any step can run alone from
// the step-by-step menu. Record numbers start at 1; the records of one parent
// are consecutive and the parent holds the number of its first child.

#include <cstdint>

#include "builder/intl/InternationalArfSpec.h"

// The whole build (--international and the batch menu item): 0 or the first
// failure. The databases, indexes and version file are put in place only when
// every step succeeded.
int BuildInternationalArf(const char* specPath);

int ProfileFields(InternationalArfSpec& spec);
int ExtractAndIndexLocalities(InternationalArfSpec& spec);
int ExportLocalityDebug(InternationalArfSpec& spec);
int ExtractAndIndexSynonyms(InternationalArfSpec& spec);
int ExtractAndIndexGroups(InternationalArfSpec& spec);
int ExportGroupDebug(InternationalArfSpec& spec);
int SortPoints(InternationalArfSpec& spec);
int CreatePointSortFile(InternationalArfSpec& spec);
int SortPointFile(InternationalArfSpec& spec);
int ExportPoints(InternationalArfSpec& spec);
int ExportGroups(InternationalArfSpec& spec);
int ExportLocalities(InternationalArfSpec& spec);
int CompressFiles(InternationalArfSpec& spec, bool ask);
int WriteCompressSpec(InternationalArfSpec& spec, bool ask);

// Point sort files of this size or more are sorted by the system's sort
// program; smaller ones in memory. Setting Ambrec/SystemSortThreshold (bytes)
// or this call changes it (2^31 by default).
uint64_t SystemSortThreshold();
void SetSystemSortThreshold(uint64_t bytes);
// The number of hexadecimal digits of a value (1 for 0).
int HexDigits(uint64_t value);
