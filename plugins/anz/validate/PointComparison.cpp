// One delivery point against the input: house numbers and ranges as they
// lie on the two sides of a street, lot and postal numbers, the flat and
// level, and the usual confusions of written sub-addresses (5-12 for flat 5
// at 12, 5/12 for the range 5-12, A12 for 12A, a level written as a flat or
// as a house-number prefix).

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/WordFunctions.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <cctype>
#include <cstring>
#include <string>

// Weighs one reference point against the typed address and returns a word of penalty bits, where
// PEN_NO_MATCH rejects the point. ComparePoints drives the work: it settles postal and unnumbered
// points first, then house or lot numbers, then the flat and level, and last the number suffixes
// and the primary-point flag. The order matters because the number step may reread a range as a
// flat, or a flat as a range, which changes what the later steps compare. Besides the returned
// word, ComparePoints may set errorCode, and it does so while that is still blank, so the first
// reason found stays.
int RangeParityClass(int a, int b) {
    // The remainder is normalised to 0 or 1 because % gives a negative result for a negative
    // operand.
    const int parity = ((a % 2) + 2) % 2;
    const int width = (((b - a) % 2) + 2) % 2;
    // An odd width gives 0 (both sides of the street), an even width 1 for odd houses and 2 for
    // even ones: 5-11 gives 1, 4-10 gives 2, 5-10 gives 0.
    return (parity - 2) * (width - 1);
}

// A floor word typed or recorded without its number says too little to contradict a numbered
// level, so CompareLevels treats it more mildly than two different numbers.
bool IsBareFloorWord(const char* level, const char* number) {
    if (number[0])
        return false;
    for (const char* word : {"L", "FL", "LEVEL", "FLOOR"})
        if (std::strcmp(level, word) == 0)
            return true;
    return false;
}

// Compares decimal text, not value: 125 begins with 12, and equal numbers count too.
bool NumberBeginsWithDigits(long a, long b) {
    const std::string ta = std::to_string(a), tb = std::to_string(b);
    return ta.compare(0, tb.size(), tb) == 0;
}

namespace {

// Empty text is no number, so a missing flat cannot pass for the first house of a range.
bool AllDigits(const char* text) {
    if (!text[0])
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The two written forms of one flat: A12 against 12A.
bool LetterMoved(const char* input, const char* point) {
    const char* q = nullptr;
    const char* r = nullptr;
    if (IsLetter(input[0]) && IsDigit(input[1]) && IsDigit(point[0])) {
        q = input;
        r = point;
    } else if (IsLetter(point[0]) && IsDigit(point[1]) && IsDigit(input[0])) {
        q = point;
        r = input;
    } else {
        return false;
    }
    // For A12 against 12A, q is A12 and r is 12A: the lengths are equal, the leading A equals the
    // trailing A, and the remaining two characters, 12, agree. The letter's case must agree too.
    const size_t n = std::strlen(q);
    if (n != std::strlen(r) || q[0] != r[n - 1])
        return false;
    return std::strncmp(q + 1, r, n - 1) == 0;
}

// Differences that also earn PEN_NOT_PRIMARY_POINT on a point that is not the primary one, so that
// the primary point wins when the unit does not fit.
const uint64_t kUnitFaults = PEN_LEVEL_WRONG | PEN_FLAT_NUMBER_WRONG | PEN_NUMBER_SUFFIX;

}  // namespace

// Serves the case where the typed level has already been matched against the point's number
// prefix; the levels are therefore left out here, as comparing them again would penalise the
// match.
uint64_t AnzValidate::CompareFlatTypeAndNumber(const TestPafRec& input, const PointRec& point) const {
    uint64_t w = 0;
    if (!SameUnitType(input.FlatType, point.FlatType))
        w |= PEN_FLAT_TYPE;
    if (std::strcmp(input.FlatNumber, point.FlatNumber) != 0)
        w |= PEN_FLAT_NUMBER_WRONG;
    return w;
}

uint64_t AnzValidate::CompareLevels(const TestPafRec& input, const PointRec& point, bool exact) const {
    // The penalty for a level that one side lacks: mild in loose comparison, as heavy as a wrong
    // level in exact comparison.
    const uint64_t m = exact ? PEN_LEVEL_WRONG : PEN_LEVEL_MISSING;
    if ((input.Level[0] != 0) != (point.Level[0] != 0))
        return m;
    uint64_t w = 0;
    // FLOOR without a number against level 3 costs only m, while level 2 against level 3 is
    // plainly wrong.
    if (std::strcmp(input.LevelNumber, point.LevelNumber) != 0)
        w = IsBareFloorWord(input.Level, input.LevelNumber) || IsBareFloorWord(point.Level, point.LevelNumber)
                ? m
                : PEN_LEVEL_WRONG;
    if (!(w & PEN_LEVEL_WRONG) && std::strcmp(input.Level, point.Level) != 0) {
        // LEVEL and FLOOR name the same storey: under exact comparison the
        // other word is a unit type's difference, as FLAT for UNIT is, so
        // that the point of the typed word wins where both exist.
        auto floor = [](const char* t) { return std::strcmp(t, "FL") == 0 || std::strcmp(t, "L") == 0; };
        if (!(floor(input.Level) && floor(point.Level)))
            w |= PEN_LEVEL_WRONG;
        else if (exact)
            w |= PEN_FLAT_TYPE;
    }
    return w;
}

// Tries the written forms that join type and number first, since a match there makes the separate
// type and number checks meaningless. With dashRead the flat was already matched from the typed
// range, so the flat numbers are not compared again.
uint64_t AnzValidate::CompareFlatAndLevel(const TestPafRec& input, const PointRec& point, bool dashRead,
                                          bool exact) const {
    uint64_t w = 0;
    bool formMatched = false;
    const char* flatPrefix = validation::FlatPrefix(input);
    const char* levelPrefix = validation::LevelPrefix(input);
    // The type's initial may be part of the recorded flat number: a type beginning with U and
    // number 12 match the recorded U12.
    if (flatInitialRule && input.FlatType[0] && input.FlatNumber[0] && input.FlatType[0] == point.FlatNumber[0] &&
        std::strcmp(input.FlatNumber, point.FlatNumber + 1) == 0) {
        formMatched = true;
    } else if (flatPrefix[0] && point.FlatNumber[0] &&
               std::string(flatPrefix) + input.FlatNumber == point.FlatNumber) {
        formMatched = true;
    } else {
        // A typed level may be recorded as a flat: a level word beginning with L and number 3
        // match flat L3. This needs no typed flat and no recorded level, and counts as a full
        // match.
        if (levelInitialRule && input.LevelNumber[0] && !input.FlatNumber[0] && !point.Level[0] &&
            input.Level[0] && input.Level[0] == point.FlatNumber[0] &&
            std::strcmp(input.LevelNumber, point.FlatNumber + 1) == 0)
            return 0;
        if (levelPrefix[0] && !input.FlatNumber[0] && !point.Level[0] &&
            std::string(levelPrefix) + input.LevelNumber == point.FlatNumber)
            return 0;
        if (exact ? std::strcmp(input.FlatType, point.FlatType) != 0 : !SameUnitType(input.FlatType, point.FlatType))
            w |= PEN_FLAT_TYPE;
        if (std::strcmp(input.Level, "B") == 0 && !input.LevelNumber[0] && !input.FlatNumber[0] &&
            std::strcmp(point.FlatNumber, "B") == 0 && !point.Level[0] && !point.LevelNumber[0])
            return w | PEN_FLAT_NUMBER_FORM;
    }
    w |= CompareLevels(input, point, exact);
    // A moved letter is accepted only if nothing but a missing level has been found so far; a
    // differing flat type already rules it out.
    if (!formMatched && !dashRead && (w & ~PEN_LEVEL_MISSING) == 0 && LetterMoved(input.FlatNumber, point.FlatNumber))
        return w | PEN_FLAT_NUMBER_FORM;
    if (!formMatched && !dashRead && std::strcmp(input.FlatNumber, point.FlatNumber) != 0)
        w |= PEN_FLAT_NUMBER_WRONG;
    // A missing level stays mild only beside a typed flat number that fits. With no flat typed, or
    // another fault present, the level was the main evidence for the unit, so it becomes a wrong
    // level.
    if ((w & PEN_LEVEL_MISSING) && (!input.FlatNumber[0] || (w & (PEN_LEVEL_WRONG | PEN_FLAT_NUMBER_WRONG))))
        w = (w & ~PEN_LEVEL_MISSING) | PEN_LEVEL_WRONG;
    return w;
}

// Expects the caller to have checked that the typed flat is the range's first number and the typed
// house its last, as 5/12 against 5-12.
uint64_t AnzValidate::CompareSlashAsRange(const TestPafRec& input, const PointRec& point, bool binding,
                                          bool exact) const {
    uint64_t w = PEN_NUMBER_COMPARED | PEN_SLASH_TO_RANGE | CompareLevels(input, point, exact);
    // Read as a range, the typed flat is the range's first house: a typed
    // level that a range without a flat lacks is as wrong as a house's.
    if ((w & PEN_LEVEL_MISSING) && !point.FlatNumber[0])
        w = (w & ~PEN_LEVEL_MISSING) | PEN_LEVEL_WRONG;
    if (point.FlatNumber[0]) {
        // The point has that very flat, so 5/12 is flat 5 at a building numbered 5-12: the flat
        // fits and only number against range remains, unless input flag 0x100 is set.
        if (std::strcmp(point.FlatNumber, input.FlatNumber) == 0 && !(input.InputFlags & 0x100))
            w = (w & ~PEN_SLASH_TO_RANGE) | PEN_NUMBER_RANGE;
        else
            w |= PEN_FLAT_NUMBER_WRONG;
    }
    // The typed house number is the range's end, so its suffix is held against the point's second
    // suffix.
    if (std::strcmp(input.StreetNumberSuffix1, point.StreetNumberSuffix2) != 0) {
        if (binding)
            return PEN_NO_MATCH;
        w |= PEN_NUMBER_SUFFIX;
    }
    if ((w & kUnitFaults) && !point.PrimaryPointFlag)
        w |= PEN_NOT_PRIMARY_POINT;
    return w;
}

uint64_t AnzValidate::ComparePoints(const TestPafRec& input, const PafRec& record, const uint64_t& groupWord) {
    const PointRec& p = record.Point;
    // Zero stands for an absent number: e and f are the typed first and second numbers, g and h
    // the point's.
    const long e = static_cast<long>(input.StreetNumber1), f = static_cast<long>(input.StreetNumber2);
    const long g = static_cast<long>(p.StreetNumber1), h = static_cast<long>(p.StreetNumber2);
    uint64_t w = 0;

    // Postal points.
    if (p.PostalNumber) {
        if (p.PostalNumber != input.PostalNumber)
            return PEN_NO_MATCH;
        // A typed part must equal the recorded one or the point is rejected; a part left out costs
        // only the given penalty.
        auto part = [&](const char* in, const char* own, uint64_t missing) {
            if (in[0]) {
                if (std::strcmp(in, own) != 0) {
                    if (errorCode == ' ')
                        errorCode = 'J';
                    return false;
                }
            } else if (own[0]) {
                w |= missing;
            }
            return true;
        };
        if (!part(input.PostalNumberPrefix, p.PostalNumberPrefix, PEN_POSTAL_PREFIX_MISSING) ||
            !part(input.PostalNumberSuffix, p.PostalNumberSuffix, PEN_POSTAL_SUFFIX_MISSING))
            return PEN_NO_MATCH;
        return w;
    }

    // Points without any number.
    if (!g && !p.LotNumber[0]) {
        if (input.PostalNumber || (gnaf && (e || input.LotNumber[0])))
            return PEN_NO_MATCH;
        return 0;
    }

    // Numbered points: the suffixes, perhaps taken from the street name.
    std::string s1 = input.StreetNumberSuffix1, s2 = input.StreetNumberSuffix2;
    bool binding = false;
    const bool suffixInName = (groupWord & PEN_SUFFIX_IN_STREET_NAME) != 0;
    if (suffixInName && e) {
        const std::string letter(1, input.StreetName[0]);
        // The letter stands directly after the last number typed, so in a range it belongs to the
        // second number.
        if (f)
            s2 = letter;
        else
            s1 = letter;
        // Under New Zealand rules a letter taken from the street name must fit; a suffix
        // difference then rejects the point instead of costing a penalty.
        binding = nz;
    }
    w = PEN_NUMBER_COMPARED;
    bool dashRead = false;

    if (!g || !e) {
        if (input.LotNumber[0] && p.LotNumber[0] && !g && !e) {
            std::string lot = input.LotNumber;
            if (suffixInName)
                lot += input.StreetName[0];
            if (lot != p.LotNumber)
                return PEN_NO_MATCH;
        } else if (levelInitialRule && g && std::strlen(p.StreetNumberPrefix1) == 1 && input.Level[0] &&
                   p.StreetNumberPrefix1[0] == input.Level[0] &&
                   std::string(input.LevelNumber) == std::to_string(g) + p.StreetNumberSuffix1) {
            return w | CompareFlatTypeAndNumber(input, p);
        } else {
            return PEN_NO_MATCH;
        }
    } else if (f) {
        // An input range.
        if (f < e) {
            // Accepts a second number cut short, such as 120-12 for the point 120-125, provided a
            // flat is typed.
            if (h && e == g && NumberBeginsWithDigits(h, f) && input.FlatNumber[0]) {
                w |= PEN_NUMBER_RANGE;
            } else {
                if (errorCode == ' ')
                    errorCode = 'K';
                // Not returned yet: a falling range such as 12-5 may still turn out to be flat 12
                // at number 5 below.
                w = PEN_NO_MATCH;
            }
        } else if (!h) {
            w |= PEN_NUMBER_RANGE;
            if (g != e && g != f) {
                // A range of even width covers one side of the street: 10-20 rejects 13, while
                // 10-21 admits it.
                if (g < e || g > f || (((g - e) % 2) != 0 && ((f - e) % 2) == 0))
                    w = PEN_NO_MATCH;
                else if (nz || !LooseMatching())
                    w |= PEN_NUMBER_IN_RANGE;
            }
        } else if (e == g && f == h) {
            // The same range.
        } else if (f < g || e > h || (((e - g) % 2) != 0 && ((f - e) % 2) == 0 && ((h - g) % 2) == 0)) {
            // The ranges lie apart, or each keeps to one side of the street and the sides differ,
            // as 1-9 and 2-10.
            w = PEN_NO_MATCH;
        } else if ((e == g && f < h) || (f == h && e > g)) {
            w |= PEN_NUMBER_RANGE;
            // 5-9 within 5-12 shares an end but covers one side against both, which strict
            // matching counts as merely inside the range.
            if (!LooseMatching() && RangeParityClass(static_cast<int>(e), static_cast<int>(f)) !=
                                        RangeParityClass(static_cast<int>(g), static_cast<int>(h)))
                w |= PEN_NUMBER_IN_RANGE;
        } else if (e < g && h < f) {
            // A typed range reaching past the point's range at both ends is rejected.
            w = PEN_NO_MATCH;
        } else {
            w |= PEN_NUMBER_RANGE;
            if (!LooseMatching())
                w |= PEN_NUMBER_IN_RANGE;
        }
        // A range that is flat e at number f.
        if ((w & ~PEN_NUMBER_COMPARED) && !AmasCompliant() && !input.FlatNumber[0] && p.FlatNumber[0] &&
            (g == f || h == f)) {
            const std::string flat = input.StreetNumberPrefix1 + std::to_string(e) + input.StreetNumberSuffix1;
            if (flat == p.FlatNumber) {
                // A rising range of even width within the option's limit remains a range even
                // though the flat fits; 5-12, with its odd width of 7, is read as flat 5 at 12.
                const bool staysRange = e < f && (f - e) % 2 == 0 && f - e <= options.iConvertHouseNumRange;
                if (!staysRange) {
                    dashRead = true;
                    // Assigned rather than added, so the range penalties, and even a rejection,
                    // found above are dropped.
                    w = PEN_DASH_TO_SLASH;
                }
            }
        }
        if (w == PEN_NO_MATCH)
            return PEN_NO_MATCH;
        if (std::strcmp(p.LotNumber, input.LotNumber) != 0)
            w |= PEN_LOT_NUMBER;
    } else {
        // A single input number.
        if (h) {
            // Tested before the plain range match, which would also accept the house number as an
            // end of the range and then judge the typed flat as a unit.
            if (e == h && !input.FlatType[0] && AllDigits(input.FlatNumber) && std::atol(input.FlatNumber) == g)
                return CompareSlashAsRange(input, p, binding, nz);
            if (e == g || e == h) {
                w |= PEN_NUMBER_RANGE;
            } else {
                // The house must lie strictly inside and on the range's side: 5-11 admits 7 but
                // not 8, while 5-12 admits both.
                if (!(g < e && e < h) || (((e - g) % 2) != 0 && ((h - g) % 2) == 0))
                    return PEN_NO_MATCH;
                w |= PEN_NUMBER_RANGE;
                bool approximate = false;
                // A fitting building name confirms the point, so it lifts the penalty for lying
                // merely inside the range.
                const bool building =
                    input.BuildingName1[0] && CompareBuildingNames(input.BuildingName1, p.BuildingName1,
                                                                   p.BuildingName2, approximate);
                if (!(LooseMatching() && options.bAllowWithinRangeMatch) && !building)
                    w |= PEN_NUMBER_IN_RANGE;
            }
        } else {
            if (e != g)
                return PEN_NO_MATCH;
            if (levelInitialRule && input.Level[0] == p.StreetNumberPrefix1[0])
                return w | CompareFlatTypeAndNumber(input, p);
        }
        if (std::strcmp(p.LotNumber, input.LotNumber) != 0)
            w |= PEN_LOT_NUMBER;
    }

    // The sub-address.
    w |= CompareFlatAndLevel(input, p, dashRead, nz);

    // Suffixes and the prefix.
    bool differ;
    // In a dash reading the second typed number is the house, so its suffix meets the point's
    // first one; the first number's prefix and suffix were already used in the flat.
    if (dashRead)
        differ = s2 != p.StreetNumberSuffix1;
    else
        differ = s1 != p.StreetNumberSuffix1 || (f && s2 != p.StreetNumberSuffix2) ||
                 std::strcmp(input.StreetNumberPrefix1, p.StreetNumberPrefix1) != 0;
    if (differ) {
        if (binding)
            return PEN_NO_MATCH;
        w |= PEN_NUMBER_SUFFIX;
    }

    // Not the primary point.
    if ((w & kUnitFaults) && !p.PrimaryPointFlag) {
        // With gnaf set, a point without flat or level is spared this bit unless the number suffix
        // differs.
        if (!gnaf || (w & PEN_NUMBER_SUFFIX) || p.HasFlatOrLevel())
            w |= PEN_NOT_PRIMARY_POINT;
    }
    return w;
}
