#pragma once

// The hash indexes (.hin) of the ARF in the current directory, built from its
// record databases: "AddrId.hin", every identifier of the set (point DPIDs or
// G-NAF identifiers, group and locality DIDs) to its record, and
// "Postcode.hin", every postcode to its localities and synonyms. Each is
// written beside the old file and renamed over it when whole. width is the
// byte width of locality numbers (2 or 3), nzLayout the New Zealand layout.

#include <cstdint>

#include "builder/frame/ArfRecords.h"
#include "datafiles/HashIndex.h"

// Values of "AddrId.hin": 2 x point number, 4 x group number + 1, 4 x
// locality number + 3. 0 or the first read or index error.
int CreateAddressIdIndex(int width, bool nzLayout);

// "AddrId.hin" built by a walk of the localities, each one's groups and each
// group's points, in order, that hands each record over. Each call: 0 or the
// index's error.
class AddressIdIndexBuilder {
  public:
    // pointCdb: the points are a "Point.cdb" (indexed by DPID).
    int Begin(long localities, long groups, long points, bool pointCdb);
    int Locality(long n, const LocalityRec& l);
    int Group(long n, const GroupRec& g);
    int Point(long n, const PointRec& p);
    // Writes the index and logs it.
    int Finish();

  private:
    HashIndex oIndex;
    bool bPointCdb = false;
    long iPointIds = 0, iLocalityDids = 0, iGroupDids = 0;
};
// Values of "Postcode.hin": 2 x locality number, 2 x synonym number + 1, a
// list per postcode. 0 or the first read or index error.
int CreatePostcodeIndex(int width, bool nzLayout);
