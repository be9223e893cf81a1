#pragma once

// The closing steps of a PAF build: the version file and the read-me, and the
// fixed-length copy of an ARF's record databases.

#include "builder/paf/PafFormatSettings.h"

// "PAF.ver" of the new ARF: the result of VersionFileSettings::Write, or -16
// when the operator abandons the questions of an interactive build.
int CreatePafVersionFile(const PafFormatSettings& settings);
// "tmp/ReadMe.txt": which files to ship. 0, or -1 when it cannot be written.
int CreateReadMe();

// Fixed-length copies of the Altern, Synonym, Locality and Group databases
// (30-byte records); the points are not produced (-32).
int CreateFixedLengthPaf();
// 0, the database's error, -20 when the output cannot be created, -21 when a
// record is longer than the size, 517 when a write fails.
int WriteFixedLengthDatabase(const char* name, int recordSize);
int WriteFixedLengthPoints(int recordSize);
