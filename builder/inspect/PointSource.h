#pragma once

// The points of the ARF in the current directory: Point.cdb when the set has
// one, else the G-NAF point database. A read past the points answers the
// reader's code, never a read past the file.

#include <cstdio>

#include "builder/frame/ArfRecords.h"
#include "datafiles/VBase.h"

class PointSource {
  public:
    PointSource() = default;
    ~PointSource();
    PointSource(const PointSource&) = delete;
    PointSource& operator=(const PointSource&) = delete;

    // 0; -1 when Point.cdb cannot be opened or holds no count; the code of
    // the point database.
    int Open(bool pointCdb);
    // Point n (from 1), decoded with gCodeRecs: 0 or the code of the read.
    int Read(long n, PointRec& point);
    // The points of the source: Point.cdb's count, or the database's records.
    long Count() const;

  private:
    FILE* pFile = nullptr;
    int iCount = 0;
    VBase oGnaf;
};
