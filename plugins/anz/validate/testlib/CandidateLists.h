#pragma once

// Found lists of a validator set up by hand, for the tests of the passes
// and choices that weigh candidates against each other: localities, streets
// under them and points under those, each with its penalty bits.

#include "plugins/anz/validate/AnzValidate.h"

#include <gtest/gtest.h>

namespace validatetest {

struct Candidates {
    PafDb db;
    FindPafOptions options;
    AnzValidate v{db, options};

    Candidates() { v.SetMaxFound(20); }

    // A locality with its bits; returns its index.
    int Locality(uint32_t recno, const char* name, const char* state, unsigned postcode, uint64_t bits) {
        PafRec r;
        r.Locality.LocalityRecno = recno;
        CopyField(r.Locality.LocalityName, name);
        CopyField(r.Locality.State, state);
        r.Locality.Postcode = static_cast<uint16_t>(postcode);
        EXPECT_EQ(0, v.AddToFoundLocalities(r, bits, -1));
        return v.LocalityCount() - 1;
    }
    // A street of a found locality with its bits; returns its index.
    int Street(uint32_t recno, int locality, const char* name, uint64_t bits) {
        GroupRec g;
        g.GroupRecno = recno;
        CopyField(g.StreetName, name);
        const LocalityRec& l = v.Locality(locality).locality;
        EXPECT_EQ(0, v.AddToFoundGroups(g, AlternStreetRec(), static_cast<int>(l.LocalityRecno), 0, &l, nullptr, bits));
        return v.GroupCount() - 1;
    }
    // A point of a found street with its DPID and bits; returns its index.
    int Point(int group, unsigned long long dpid, uint64_t bits) {
        AnzValidate::PointFound p;
        p.groupIndex = group;
        p.point.Dpid = dpid;
        p.flags = bits;
        EXPECT_EQ(0, v.AddFoundPoint(p));
        return v.PointCount() - 1;
    }
};

}  // namespace validatetest
