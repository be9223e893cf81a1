#pragma once

// The type-ahead hint engine over one reference set, for the hint tests, the
// fuzz target and the benchmark: the engine with its own database, options,
// standardiser client and address-list object, and the lines of a search.

#include "plugins/anz/hints/FindPaf2Hint.h"
#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace anztest {

// Whether a delimited line is the end of a listing: no field holds anything.
inline bool IsEndRecord(const std::string& line, char delimiter = '\t') {
    return line.find_first_not_of(delimiter) == std::string::npos;
}

inline std::string Field(const std::string& line, size_t n, char delimiter = '\t') {
    const std::vector<std::string> fields = SplitNoTrim(line, delimiter);
    return n < fields.size() ? fields[n] : std::string();
}

// Fields of a hint line by position.
enum HintField {
    kState = 0,
    kPostcode = 1,
    kLocalityName = 2,
    kStreetName = 3,
    kStreetType = 4,
    kPostalType = 6,
    kDpid = 7,
    kStreetNumber1 = 8,
    kStreetNumberSuffix1 = 9,
    kFlatNumber = 13,
    kPostalNumber = 19,
    kErrorFlag = 33,
    kAmendedFlag = 34,
    kPreAddress = 35,
};

// An address of a set as a user types it: the locality line ("NAME STATE
// POSTCODE") and the street line ("12A SMITH ST N"), with its point.
struct TypedAddress {
    std::string locality;
    std::string street;
    unsigned long long dpid = 0;
    bool onePointHouse = false;  // no other point has its house number
};

// count street addresses (houses without units or levels) spread evenly over
// the points of a set.
inline std::vector<TypedAddress> ChooseAddresses(PafDb& db, size_t count) {
    std::vector<TypedAddress> chosen;
    const long points = db.PointRecCount();
    const long step = std::max<long>(1, points / static_cast<long>(count + 1));
    PafRec rec, other;
    for (long n = step; n <= points && chosen.size() < count; n += step) {
        long group = 0;
        for (long k = n; k < n + step && k <= points; ++k) {
            if (db.GroupFromPoint(k, group) != 0 || group < 1 || db.ReadLocalityAndGroupRec(group, rec) != 0 ||
                db.ReadPointRec(k, rec) != 0)
                continue;
            const PointRec& p = rec.Point;
            if (!rec.Group.StreetName[0] || !p.StreetNumber1 || p.HasFlatOrLevel() || p.LotNumber[0] ||
                !rec.Locality.LocalityName[0] || !rec.Locality.Postcode)
                continue;
            TypedAddress a;
            char postcode[8];
            std::snprintf(postcode, sizeof(postcode), "%04u", static_cast<unsigned>(rec.Locality.Postcode));
            a.locality = std::string(rec.Locality.LocalityName) + " " + rec.Locality.State + " " + postcode;
            a.street = std::to_string(p.StreetNumber1) + p.StreetNumberSuffix1;
            if (p.StreetNumber2)
                a.street += "-" + std::to_string(p.StreetNumber2) + p.StreetNumberSuffix2;
            a.street += std::string(" ") + rec.Group.StreetName;
            if (rec.Group.StreetType[0])
                a.street += std::string(" ") + rec.Group.StreetType;
            if (rec.Group.StreetSuffix[0])
                a.street += std::string(" ") + rec.Group.StreetSuffix;
            a.dpid = p.Dpid;
            int same = 0;
            for (long j = rec.Group.FirstPointRecno; j < static_cast<long>(rec.Group.EndPointRecno); ++j)
                if (db.ReadPointRec(j, other) == 0 && other.Point.StreetNumber1 == p.StreetNumber1 &&
                    other.Point.StreetNumber2 == p.StreetNumber2 &&
                    std::string(other.Point.StreetNumberSuffix1) == p.StreetNumberSuffix1)
                    ++same;
            a.onePointHouse = same == 1;
            chosen.push_back(a);
            break;
        }
    }
    return chosen;
}

struct HintEngine {
    PafDb db;
    FindPafOptions options;
    StanRtWrapper client;
    void* list = nullptr;
    std::unique_ptr<FindPaf2Hint> hint;

    explicit HintEngine(const std::string& dir) {
        options.SetDefaultOptions();
        char error[256] = "";
        if (db.Open(dir.c_str(), 1, error, sizeof(error)) != 0)
            throw std::runtime_error("cannot open " + dir + ": " + error);
        list = NewListObject(db, options, client);
        hint = std::make_unique<FindPaf2Hint>(db, options, list, client);
    }
    ~HintEngine() {
        hint.reset();
        DeleteListObject(list);
        db.Close();
        client.Unload();
    }
    HintEngine(const HintEngine&) = delete;
    HintEngine& operator=(const HintEngine&) = delete;

    int Search(const std::string& locality, const std::string& street, std::string& first) {
        std::string error;
        return hint->GetAddressHint_(client, locality.c_str(), street.c_str(), first, error);
    }
    int Next(std::string& line) { return hint->GetNextAddressHint_(line); }

    // The hint lines of a search up to the end of the listing (not included),
    // at most most of them; a failing call ends them.
    std::vector<std::string> Lines(const std::string& locality, const std::string& street, size_t most = 1000) {
        std::vector<std::string> lines;
        std::string line;
        int rc = Search(locality, street, line);
        while (rc == 0 && !IsEndRecord(line, options.cDelimiter) && lines.size() < most) {
            lines.push_back(line);
            rc = Next(line);
        }
        return lines;
    }
};

}  // namespace anztest
