#pragma once

// Writes a synthetic raw UK source (the format of UkArfBuilder.h): real post
// towns, dependent localities, outward and inward codes, thoroughfares and
// dependent thoroughfares, building numbers such as 12A and 3-5, named
// buildings with flats, organisations, PO box groups and localities whose
// first group has no street. The same seed gives the same file.
//
// Always present, whatever the seed:
//   BATH BA1: HIGH STREET with 1, 2, 3-5, 12A, 24 (FLAT 1 to FLAT 4, no building
//     name), ROSE COURT (FLAT 1 to FLAT 10, no number) and BATH ABBEY at 7;
//     ABBEY MEWS off HIGH STREET; a PO BOX group of boxes 1 to 20 (BA1 1ZZ);
//   BATH, WIDCOMBE BA2: a first group without street (ROSE FARM, MILL HOUSE,
//     OLD BARN), then PRIOR PARK ROAD and CHURCH LANE;
//   BATH, MONKTON COMBE, LIMPLEY STOKE BA2: STATION ROAD;
//   NEWCASTLE UPON TYNE NE1: GREY STREET 1, 3, 5;
//   LONDON SW1A: DOWNING STREET 10, 11, 12.
//
// With the hint cases, also:
//   HOVE BN3: FIRST AVENUE and SECOND AVENUE, 1 to 3;
//   MILTON KEYNES MK1 to MK19: ACORN with each of 12 descriptors (228
//     streets), 1 and 5;
//   HARROGATE HG1: LAVENDER WALK 1 to 300, RIPON HG4: PRIMROSE HILL 1 to
//     4703, named HOLLYHOCK HOUSE and HOLLYHOCK COTTAGE in turn (5003 points
//     under the word HOLLYHOCK), numbers 1000, 2000, 3000 and 4000 of
//     PRIMROSE HILL HOLLYHOCK GRANARY.

#include <cstdint>
#include <string>

// 0 or errno. points is the number of delivery points, at least the fixed ones.
int GenerateUkRaw(const std::string& path, int points, uint64_t seed, bool hintCases = false);
