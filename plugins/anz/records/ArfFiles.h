#pragma once

// The files of an AU/NZ reference-file set, one list for the builder that
// writes them and their version file and the plug-in that reads them.

// The binary files of a set, in their fixed order: the version file's size
// list, the index of the plug-in's size and CRC arrays, and the order of its
// memory image.
inline constexpr int kArfFileCount = 24;
extern const char* const ArfFileTable[kArfFileCount];

enum ArfFileIndex {
    ArfAddrIdHin = 0, ArfAlternDb, ArfAlternP, ArfBorderCdb, ArfCodeCpr, ArfDpidIn1, ArfGnafPointDb,
    ArfGnafPointP, ArfGroupDb, ArfGroupIn1, ArfGroupIn2, ArfGroupP, ArfLocalityDb, ArfLocalityIn2,
    ArfLocalityIn4, ArfLocalityP, ArfPointCdb, ArfPointIn3, ArfPointIn4, ArfPostcodeHin, ArfPostcodeIdx,
    ArfStreetIn1, ArfSynonymDb, ArfSynonymP,
};

// The files whose CRC-32 the version file holds, in the order written.
inline constexpr int kArfCrcFileCount = 28;
extern const char* const ArfCrcFileTable[kArfCrcFileCount];

// The index of a file of ArfFileTable (names compared without regard to
// case), -1 when it is not one of them.
int ArfFileNumber(const char* name);
