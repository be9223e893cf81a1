#pragma once

// The search indexes of an AU/NZ reference set, shared by the builder that
// writes them and the plug-in that reads them.

#include "datafiles/DbIndex.h"

// Index definitions: file "<base>.in<N>", index number, key and value sizes.
struct DbIndexSoundex : DbIndex {
    DbIndexSoundex() : DbIndex("Locality", 2, 2, 2, duplicates_allowed, 100) {}
};
struct DbIndexSoundex3 : DbIndex {
    DbIndexSoundex3() : DbIndex("Locality", 2, 2, 4, duplicates_allowed, 100) {}
};
struct DbIndexLocalityWords : DbIndex {
    DbIndexLocalityWords() : DbIndex("Locality", 4, 6, 2, duplicates_allowed, 100) {}
};
struct DbIndexLocalityWords3 : DbIndex {
    DbIndexLocalityWords3() : DbIndex("Locality", 4, 6, 4, duplicates_allowed, 100) {}
};
struct DbIndexBldg1 : DbIndex {
    DbIndexBldg1() : DbIndex("Point", 3, 8, 4, duplicates_allowed, 100) {}
};
struct DbIndexBldgWords : DbIndex {
    DbIndexBldgWords() : DbIndex("Point", 4, 8, 4, duplicates_allowed, 100) {}
};
struct DbIndexDpid : DbIndex {
    DbIndexDpid() : DbIndex("Dpid", 1, 4, 3, unique_keys, 100) {}
};
struct DbIndexUnitNum : DbIndex {
    DbIndexUnitNum() : DbIndex("Point", 5, 7, 4, duplicates_allowed, 100) {}
};
struct DbIndexLevel : DbIndex {
    DbIndexLevel() : DbIndex("Point", 6, 7, 4, duplicates_allowed, 100) {}
};
struct DbIndexStreetName : DbIndex {
    DbIndexStreetName() : DbIndex("Group", 2, 6, 4, duplicates_allowed, 100) {}
};
struct DbIndexStreetSoundex : DbIndex {
    DbIndexStreetSoundex() : DbIndex("Group", 1, 2, 4, duplicates_allowed, 100) {}
};
struct DbIndexStreetList : DbIndex {
    DbIndexStreetList() : DbIndex("Street", 1, 24, 2, unique_drop_duplicates, 70) {}
};
