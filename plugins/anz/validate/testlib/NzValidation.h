#pragma once

// What the New Zealand validation tests share: a point line of the
// release's all-in-one file, the NZ grammar installed with a release's
// tables and the set opened for the test, a line validated into its record
// and fields, and the DPID of a record that names a delivery point.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/InstalledGrammars.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace validatetest {

// One point line of the release's all-in-one file.
struct NzPoint {
    long id;
    const char* postcode;
    const char* suburb;
    const char* town;
    const char* street;
    const char* type;
    int number;
    const char* letter = "";
    const char* flatType = "";
    const char* flat = "";
    const char* levelType = "";
    const char* level = "";
    const char* primary = "P";
    const char* suffix = "";
    int number2 = 0;      // the end of a range
    const char* rd = "";  // a rural delivery number
    const char* building = "";
    std::string Line() const {
        return Join(std::vector<std::string>{std::to_string(id), postcode, suburb, town, "", rd, street, type, suffix,
                                             "", std::to_string(number), letter, number2 ? std::to_string(number2) : "",
                                             flatType, flat, levelType, level, building, "", "-36.85", "174.76", "1",
                                             primary},
                    '|');
    }
};

// The points' lines, for a set built with them.
template <size_t N>
std::vector<std::string> NzPointLines(const NzPoint (&points)[N]) {
    std::vector<std::string> lines;
    for (const NzPoint& p : points)
        lines.push_back(p.Line());
    return lines;
}

// A line's validation record and its fields.
struct Answer {
    std::string record;
    std::vector<std::string> fields;
};

// Whether a record names a delivery point: ErrorFlag a validity number
// without the street and locality bits.
inline bool NamesPoint(const std::vector<std::string>& f) {
    return f.size() >= 42 && !f[33].empty() && std::isdigit(static_cast<unsigned char>(f[33][0])) &&
           (std::atoi(f[33].c_str()) & 0x30) == 0;
}

// The record's DPID where it names a delivery point; else "-".
inline std::string Dpid(const Answer& a) {
    return NamesPoint(a.fields) ? a.fields[7] : "-";
}

// A line and the DPID it gives in lenient and in strict mode ("-" for none).
struct DpidRow {
    const char* line;
    const char* dpid;
};

// The grammars installed with the release's tables (the NZ grammar read
// again) and the release opened; closed at the end of the test.
struct OpenNzSet : OpenedSet {
    explicit OpenNzSet(const std::string& arf) : OpenedSet(arf, "NZ.", {"_NzAddress.grm"}) {}

    Answer Validate(const char* line, int flags) const {
        char out[4096], error[256] = "";
        const int rc = Lib().pafValidateFullAddressId(id, line, out, sizeof out, flags, error);
        EXPECT_EQ(0, rc) << line << ": " << error;
        if (rc != 0) out[0] = 0;
        return {out, SplitNoTrim(std::string(out), '\t')};
    }

    // Each row's line gives its DPID ("-" for none) in lenient and in strict mode.
    template <class Rows>
    void ExpectDpidsInBothModes(const Rows& rows) const {
        for (const auto& row : rows)
            for (int flags : {2, 0}) {
                const Answer a = Validate(row.line, flags);
                EXPECT_EQ(row.dpid, Dpid(a)) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
            }
    }
};

}  // namespace validatetest
