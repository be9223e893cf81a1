#pragma once

// The indexes of an international reference file, over the QZDB3 databases of
// the current directory, one builder per kind:
// - TolerantString and TolerantWords: ".tin" name indexes of normalised keys;
// - General: ".hin" hash indexes of the stored text (one field, with a second
//   file's field as odd values, first occurrences of a sorted field, or the
//   pair Locality.X<TAB>Group.Y valued locality × (groups + 1) + group);
// - IntegerLookup (".idx", no header): a slot table of 10^w entries of K bytes,
//   slot s holding the number of entries with a key of at most s (w the key
//   field's digits, K the bytes of 10^w), then the entries' values (record
//   numbers, negated for the second file) in key order, V bytes each;
// - FirstChar (".fci"): "QzFci\0", version 1, record size 72 and a 62-byte
//   description, then per parent record 35 positions (from 1) of the child that
//   starts the run of each first-character class and the child count, all
//   16-bit big-endian.

#include <string>

#include "builder/intl/InternationalArfSpec.h"

int BuildArfIndex(const ArfIndexSpec& entry);
int BuildTolerantStringIndex(const ArfIndexSpec& entry);
int BuildTolerantWordsIndex(const ArfIndexSpec& entry);
int BuildGeneralIndex(const ArfIndexSpec& entry);
int BuildFirstOccurrenceIndex(const ArfIndexSpec& entry);
int BuildLocalityGroupIndex(const ArfIndexSpec& entry);
int BuildIntegerLookupIndex(const ArfIndexSpec& entry);
int BuildFirstCharIndex(const ArfIndexSpec& entry);
// Every index of the spec file (or, interactively, the one chosen): 0 or the first failure.
int CreateIntArfIndexes(const InternationalArfSpec& spec, bool interactive);
// Indexes one field of a chosen database (menu item): -1 when the user gives up.
int IndexSingleDb3File();
int CreateIndexesFromSpecFile(const char* path);
// 1-9 for the digits 1-9, 10-35 for A-Z, else 0.
int FirstCharClass(unsigned char c);
