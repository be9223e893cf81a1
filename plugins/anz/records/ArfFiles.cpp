#include "plugins/anz/records/ArfFiles.h"

#include <strings.h>

const char* const ArfFileTable[kArfFileCount] = {
    "AddrId.hin",   "Altern.db",    "Altern.p",     "Border.cdb",   "Code.cpr",     "Dpid.in1",
    "GnafPoint.db", "GnafPoint.p",  "Group.db",     "Group.in1",    "Group.in2",    "Group.p",
    "Locality.db",  "Locality.in2", "Locality.in4", "Locality.p",   "Point.cdb",    "Point.in3",
    "Point.in4",    "Postcode.hin", "Postcode.idx", "Street.in1",   "Synonym.db",   "Synonym.p",
};

const char* const ArfCrcFileTable[kArfCrcFileCount] = {
    "AddrId.hin",   "Altern.db",    "Altern.p",     "Border.cdb",  "Bsp.db",       "Code.cpr",     "Dpid.in1",
    "GnafPoint.db", "GnafPoint.p",  "Group.db",     "Group.in1",   "Group.in2",    "Group.p",      "Locality.db",
    "Locality.in2", "Locality.in4", "Locality.tin", "Locality.p",  "Npsp.db",      "Point.cdb",    "Point.db",
    "Point.in3",    "Point.in4",    "Point.p",      "Postcode.idx", "Street.tin",  "Synonym.db",   "Synonym.p",
};

int ArfFileNumber(const char* name) {
    for (int i = 0; i < kArfFileCount; ++i)
        if (strcasecmp(name, ArfFileTable[i]) == 0) return i;
    return -1;
}
