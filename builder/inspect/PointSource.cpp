/*
 * Serves points by number from the store that Open chose: a non-null pFile steers Read, Count and
 * the destructor to Point.cdb, and otherwise oGnaf answers.
 */
#include "builder/inspect/PointSource.h"

#include "builder/frame/ArfSet.h"
#include "builder/frame/FileHelpers.h"
#include "common/ByteOrder.h"

PointSource::~PointSource() {
    if (pFile) fclose(pFile);
}

int PointSource::Open(bool pointCdb) {
    if (!pointCdb) return oGnaf.Open("GnafPoint", VBase::read);
    if (!OpenFile(pFile, "Point.cdb", "rb")) return -1;
    unsigned char count[4] = {};
    if (fread(count, 1, 4, pFile) != 4) {
        fprintf(stderr, "Point.cdb: no point count\n");
        return -1;
    }
    // The count is stored low byte first, so bytes 05 01 00 00 give 261 points.
    iCount = static_cast<int>(ReadLittleEndian32(count));
    return 0;
}

int PointSource::Read(long n, PointRec& point) {
    point.Clear();
    if (pFile) return ReadPointCdbRecord(iCount, pFile, n, point, &gCodeRecs);
    unsigned char buffer[kArfRecordBuffer];
    int usable = 0;
    if (int code = ReadArfRecord(oGnaf, n, buffer, 0, usable)) return code;
    return point.ReadGnafCompressed(buffer, usable, gCodeRecs);
}

long PointSource::Count() const { return pFile ? iCount : oGnaf.RecCount(); }
