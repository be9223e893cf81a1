#pragma once

// Lines typed as one line from the points of a set, each with the DPID it
// must find: the complete line ("12 SMITH ST SUNNYVALE NSW 2000"), and the
// same as people type it (lower case, without state and postcode, locality
// first, one letter of the street wrong, the locality cut short). Street
// addresses only: a house number, a street with a type, no level, lot or
// prefix. Used by the free-text search and validation tests.

#include "plugins/anz/plugin/PafDb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace anztest {

struct TypedLine {
    std::string text;
    std::string dpid;
    bool complete;
};

// Whether a point makes typed lines: a street address with a DPID; a primary
// point (the house of several units, whose DPID validation withholds) only
// when primary is true.
inline bool TypedLinePoint(const PafRec& r, bool primary) {
    return r.Point.StreetNumber1 && r.Group.StreetName[0] && r.Group.StreetType[0] && !r.Point.Level[0] &&
           !r.Point.LevelNumber[0] && !r.Point.LotNumber[0] && !r.Point.StreetNumberPrefix1[0] &&
           !r.Point.StreetNumberSuffix2[0] && r.Point.Dpid && (primary || r.Point.PrimaryPointFlag != 'P');
}

// The lines of one point appended, while there are fewer than count.
inline void AddTypedLines(const PafRec& r, std::vector<TypedLine>& lines, size_t count) {
    const std::string number = std::string(r.Point.FlatNumber[0] ? std::string(r.Point.FlatNumber) + "/" : "") +
                               std::to_string(r.Point.StreetNumber1) + r.Point.StreetNumberSuffix1 +
                               (r.Point.StreetNumber2 ? "-" + std::to_string(r.Point.StreetNumber2) : "");
    const std::string street = std::string(r.Group.StreetName) + " " + r.Group.StreetType +
                               (r.Group.StreetSuffix[0] ? std::string(" ") + r.Group.StreetSuffix : "");
    const std::string locality = r.Locality.LocalityName;
    char postcode[8];
    std::snprintf(postcode, sizeof postcode, "%04u", static_cast<unsigned>(r.Locality.Postcode));
    const std::string tail = std::string(r.Locality.State) + " " + postcode;
    const std::string complete = number + " " + street + " " + locality + " " + tail;
    std::string lower = complete;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string wrong = r.Group.StreetName;
    wrong[wrong.size() / 2] = wrong[wrong.size() / 2] == 'E' ? 'A' : 'E';
    const std::string dpid = std::to_string(r.Point.Dpid);
    if (lines.size() < count)
        lines.push_back({complete, dpid, true});
    for (const std::string& text :
         {lower, number + " " + street + " " + locality, locality + " " + number + " " + street,
          number + " " + wrong + " " + r.Group.StreetType +
              (r.Group.StreetSuffix[0] ? std::string(" ") + r.Group.StreetSuffix : "") + " " + locality + " " + tail,
          number + " " + street + " " + locality.substr(0, std::max<size_t>(4, locality.size() - 2))})
        if (lines.size() < count)
            lines.push_back({text, dpid, false});
}

// count lines from points spread evenly over the set, each point once.
inline std::vector<TypedLine> TypedLines(PafDb& db, size_t count, bool primary = true) {
    std::vector<TypedLine> lines;
    const long stride = std::max<long>(1, db.PointRecCount() / static_cast<long>(count / 6 + 1));
    for (long start = 1; start <= stride && lines.size() < count; start += 7)
        for (long point = start; point <= db.PointRecCount() && lines.size() < count; point += stride) {
            PafRec r;
            if (db.ReadFullRec(point, r) != 0 || !TypedLinePoint(r, primary))
                continue;
            if (std::any_of(lines.begin(), lines.end(),
                            [&](const TypedLine& l) { return l.dpid == std::to_string(r.Point.Dpid); }))
                continue;
            AddTypedLines(r, lines, count);
        }
    return lines;
}

}  // namespace anztest
