#pragma once

// The sort plans of an ARF: "Bsp.db" (barcode sort plan, codes 1 to 127) and
// "Npsp.db" (national presort plan, numbers up to 32767, at most 255
// distinct), each mapping every postcode to its code, made from a raw file of
// the postal operator ("SortPlan,Postcode" lines) or from a grammar table made
// earlier ("postcode=code" lines); from a raw file also the grammar table
// "Grammars/BspTable.txt" or "Grammars/NpspTable.txt".
//
// Bsp.db: a 256-byte header (text with CR LF line ends, a NUL, blanks), then
// one byte per postcode 0 to 9999. Npsp.db: the header, 256 numbers of two
// bytes (most significant first; entry 0 is 0, then the distinct numbers in
// order of first appearance), then one byte per postcode: the index of its
// number. Each file is written beside its target and renamed into place when
// whole.

#include "builder/paf/PafFormatSettings.h"

enum class SortPlanKind { Bsp, Npsp };

// The source of one kind, asked of the operator (a source already chosen in
// this run is kept), and the effective date: true when a source is chosen.
bool ChooseSortPlanSource(PafFormatSettings& settings, SortPlanKind kind);
// The database (and, from a raw file, the grammar table) of one kind from its
// chosen source: 0; -1 when a file cannot be opened or more than 255 NPSP
// numbers are given; 517 when a write fails.
int CreateSortPlanTable(PafFormatSettings& settings, SortPlanKind kind);
// Step 11: both kinds, BSP first; a failure of the BSP table skips NSP.
int CreateSortPlanTables(PafFormatSettings& settings);
// The effective date of a raw file from its name "BSP MON YYYY.txt": the month
// from its three letters (JAN to DEC), the year from its four digits; a field
// the name does not give is left as it is.
void SortPlanDateFromName(const std::string& path, int& month, int& year);
