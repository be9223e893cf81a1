/*
 * Builds two hash indexes over a reference-file set: AddrId.hin, from identifiers to points,
 * groups and localities, and Postcode.hin, from postcodes to localities and synonyms. Each stored
 * value packs a record number with low bits that tell the kind of record, so one index can serve
 * several files. The address index is fed one record at a time between Begin and Finish, here by a
 * walk from localities down to points; the postcode index is gathered in memory first and then
 * inserted in sorted order. A nonzero code from a load, read or insert ends the run at once and is
 * returned to the caller.
 */
#include "builder/columndb/ArfHashIndexes.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "builder/frame/ArfRecords.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/ProgressDisplay.h"
#include "common/Portability.h"
#include "datafiles/HashIndex.h"

int AddressIdIndexBuilder::Begin(long localities, long groups, long points, bool pointCdb) {
    bPointCdb = pointCdb;
    iPointIds = iLocalityDids = iGroupDids = 0;
    // The largest value that any insert can produce, from the three encodings below: with 10
    // localities, 50 groups and 300 points the candidates are 600, 201 and 43, so 600. A change to
    // an encoding must be made here too.
    const uint64_t largest = std::max({2 * static_cast<uint64_t>(points), 4 * static_cast<uint64_t>(groups) + 1,
                                       4 * static_cast<uint64_t>(localities) + 3});
    // The entry count is an upper bound, since records without an identifier are skipped later.
    return oIndex.BeginCreate("AddrId.hin", largest, static_cast<uint32_t>(localities + groups + points));
}

int AddressIdIndexBuilder::Locality(long n, const LocalityRec& l) {
    if (!l.LocalityDID[0]) return 0;
    ++iLocalityDids;
    // Localities take 4n+3, groups 4n+1 and points 2n, so the values never collide: record 5 gives
    // 23, 21 and 10. An even value is a point; for an odd one, the remainder modulo 4 tells group
    // from locality.
    return oIndex.Insert(l.LocalityDID, 4 * static_cast<uint64_t>(n) + 3);
}

int AddressIdIndexBuilder::Group(long n, const GroupRec& g) {
    if (!g.GroupDID[0]) return 0;
    ++iGroupDids;
    return oIndex.Insert(g.GroupDID, 4 * static_cast<uint64_t>(n) + 1);
}

int AddressIdIndexBuilder::Point(long n, const PointRec& p) {
    // Point.cdb points by DPID, G-NAF points by their identifier.
    if (bPointCdb) {
        if (!p.Dpid) return 0;
        ++iPointIds;
        return oIndex.Insert(std::to_string(p.Dpid).c_str(), 2 * static_cast<uint64_t>(n));
    }
    if (!p.AddressId[0]) return 0;
    ++iPointIds;
    return oIndex.Insert(p.AddressId, 2 * static_cast<uint64_t>(n));
}

int AddressIdIndexBuilder::Finish() {
    fprintf(stderr, "Finishing indexing...");
    if (int code = oIndex.EndCreate("AddressId", 0, 0, nullptr, 0)) return code;
    fprintf(stderr, "Done\n");
    WriteLog(StringPrintf("Index on ID created. %ld Point IDs. %ld Locality DIDs. %ld Group DIDs", iPointIds,
                          iLocalityDids, iGroupDids));
    return 0;
}

int CreateAddressIdIndex(int width, bool nzLayout) {
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    ArfDatabases db(width, nzLayout);
    if (int code = db.Open(ArfDatabases::Groups | ArfDatabases::Localities | ArfDatabases::Points)) return code;
    fprintf(stderr, "Adding records to index on DPID\nLocality    Group    Point  Locality    Group\n"
                    " records  records  records      DIDs     DIDs\n");
    const long localities = db.LocalityCount(), groups = db.GroupCount(), points = db.PointCount();
    AddressIdIndexBuilder index;
    if (int code = index.Begin(localities, groups, points, FileExists_("Point.cdb"))) return code;
    ProgressDisplay progress("Points:         ");
    for (long i = 1; i <= localities; ++i) {
        LocalityRec l;
        if (int code = db.Locality(i, l)) return code;
        if (int code = index.Locality(i, l)) return code;
        // Record ranges are half-open, and the extra test against the file's count keeps a range
        // that runs too far from reading past the last record. Groups and points are reached only
        // through their parents, so one outside every range is not indexed.
        for (long j = l.FirstGroupRecno; j < static_cast<long>(l.EndGroupRecno) && j <= groups; ++j) {
            GroupRec g;
            if (int code = db.Group(j, g)) return code;
            if (int code = index.Group(j, g)) return code;
            for (long k = g.FirstPointRecno; k < static_cast<long>(g.EndPointRecno) && k <= points; ++k) {
                PointRec p;
                if (int code = db.Point(k, p)) return code;
                if (int code = index.Point(k, p)) return code;
                progress.Show(k);
            }
        }
    }
    progress.Final(points);
    return index.Finish();
}

int CreatePostcodeIndex(int width, bool nzLayout) {
    fprintf(stderr, "Indexing locality & synonym files by postcode...\n");
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    ArfDatabases db(width, nzLayout);
    if (int code = db.Open(ArfDatabases::Localities | ArfDatabases::Synonyms)) return code;
    // Postcode ascending, then value: a postcode's localities and synonyms in record order.
    std::set<std::pair<int, uint64_t>> entries;
    long localities = 0, synonyms = 0;
    for (long i = 1; i <= db.LocalityCount(); ++i) {
        LocalityRec l;
        if (int code = db.Locality(i, l)) return code;
        if (l.Postcode == 0) continue;
        // Even values are localities and odd ones synonyms: record 7 gives 14 or 15.
        entries.emplace(l.Postcode, 2 * static_cast<uint64_t>(i));
        ++localities;
    }
    for (long i = 1; i <= db.SynonymCount(); ++i) {
        SynonymRec s;
        if (int code = db.Synonym(i, s)) return code;
        if (s.SynonymPostcode == 0) continue;
        entries.emplace(s.SynonymPostcode, 2 * static_cast<uint64_t>(i) + 1);
        ++synonyms;
    }
    std::set<int> postcodes;
    for (const auto& entry : entries) postcodes.insert(entry.first);
    const uint32_t all = static_cast<uint32_t>(localities + synonyms);
    const uint32_t distinct = static_cast<uint32_t>(postcodes.size());
    const uint64_t largest = std::max(2 * static_cast<uint64_t>(localities), 2 * static_cast<uint64_t>(synonyms) + 1);
    HashIndex index;
    // The list form is chosen when postcodes repeat more than twice on average: of 10 entries, 4
    // distinct postcodes take it and 5 do not.
    int code = distinct < all / 2 ? index.BeginCreateUsingList("Postcode.hin", largest, all, distinct)
                                  : index.BeginCreate("Postcode.hin", largest, all);
    if (code) return code;
    // The set's order brings all entries of one postcode together, in ascending value.
    for (const auto& [postcode, value] : entries)
        if ((code = index.Insert(std::to_string(postcode).c_str(), value))) return code;
    if ((code = index.EndCreate("Postcode", 0, 0, nullptr, 0))) return code;
    fprintf(stderr, "Done\n");
    WriteLog(StringPrintf("Index on postcode created '%s'. %ld localities & %ld synonyms", "Postcode.hin", localities,
                          synonyms));
    return 0;
}
