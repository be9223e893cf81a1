#pragma once

// What the typed-line tests of the validator share: a point line of a
// release (a house or a box), an Australian set opened with the address
// grammars installed with its tables, the answer a line gives through an
// open set in one mode, and rows of lines checked for their answers in
// lenient and in strict mode.

#include "plugins/anz/validate/testlib/InstalledGrammars.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace validatetest {

// A point line of the release: a house with its flat, level, lot and
// primary-point flag where given.
inline std::string Point(long dpid, long group, long number, const char* flatType = "", const char* flat = "",
                         const char* level = "", const char* levelNumber = "", const char* lot = "",
                         char primary = ' ') {
    RawPoint p;
    p.dpid = dpid;
    p.group = group;
    p.number1 = number;
    p.flatType = flatType;
    p.flatNumber = flat;
    p.level = level;
    p.levelNumber = levelNumber;
    p.lot = lot;
    p.primary = primary;
    return p.Line();
}

// A point line of the release: a postal delivery's box.
inline std::string Box(long dpid, long group, long number) {
    RawPoint p;
    p.dpid = dpid;
    p.group = group;
    p.postal = number;
    return p.Line();
}

// The grammars installed with the release's tables (the validation grammars
// read again) and the release opened; closed at the end of the test.
struct OpenAuSet : OpenedSet {
    explicit OpenAuSet(const std::string& arf)
        : OpenedSet(arf, "AU.", {"_ArfGeocode.grm", "_GnafAddress.grm", "_ArfAddress.grm"}) {}
};

// What a line gives with the flags: its DPID; ":S" for no single answer
// where ambiguous lines are told apart, else "-" for no point; "!" and the
// code for a failed call, "?" for a short record.
inline std::string DpidOrFlag(int id, const char* text, int flags, bool markAmbiguous = true) {
    char out[4096] = "";
    char error[256] = "";
    const int rc = Lib().pafValidateFullAddressId(id, text, out, sizeof out, flags, error);
    const std::vector<std::string> fields = SplitNoTrim(std::string(rc ? "" : out), '\t');
    return rc                                   ? "!" + std::to_string(rc)
           : fields.size() <= 33                ? "?"
           : !fields[7].empty()                 ? fields[7]
           : markAmbiguous && fields[33] == "S" ? ":S"
                                                : "-";
}

// A line and the answers it must give in lenient and strict mode, as
// DpidOrFlag gives them.
struct LenientStrictRow {
    const char* text;
    const char* lenient;
    const char* strict;
};

// Validates each row in lenient (flags 2), then strict (flags 0) mode on
// the open set.
inline void ExpectLenientStrict(int id, const std::vector<LenientStrictRow>& rows,
                                bool markAmbiguous = true) {
    for (const LenientStrictRow& row : rows) {
        const std::string lenient = DpidOrFlag(id, row.text, 2, markAmbiguous);
        const std::string strict = DpidOrFlag(id, row.text, 0, markAmbiguous);
        EXPECT_EQ(std::string(row.lenient) + " " + row.strict, lenient + " " + strict)
            << "[" << row.text << "]";
    }
}

}  // namespace validatetest
