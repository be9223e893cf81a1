// Typed houses, flats, levels and postal numbers against points.

#include "plugins/anz/search/PointComparisons.h"

#include <cstring>

#include "plugins/anz/plugin/WordFunctions.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/search/OrderRules.h"
#include "plugins/anz/search/PlaceFinders.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A12 typed for 12A (or 12A for A12): the letter moved from one end to the other.
bool LetterMoved(const std::string& a, const std::string& b) {
    // letterForm is the text that begins with the letter, digitForm the one that begins with the
    // digit, whichever side each came from.
    const std::string* letterForm = nullptr;
    const std::string* digitForm = nullptr;
    if (a.size() >= 2 && IsLetter(a[0]) && IsDigit(a[1]) && !b.empty() && IsDigit(b[0])) {
        letterForm = &a;
        digitForm = &b;
    } else if (b.size() >= 2 && IsLetter(b[0]) && IsDigit(b[1]) && !a.empty() && IsDigit(a[0])) {
        letterForm = &b;
        digitForm = &a;
    } else {
        return false;
    }
    const std::string& l = *letterForm;
    const std::string& d = *digitForm;
    // For A12 and 12A the sizes agree, the last character of 12A is the A, and 12 equals 12. B3
    // against 24 stops at the second test, since 4 is not B.
    return l.size() == d.size() && d.back() == l[0] && l.compare(1, std::string::npos, d, 0, d.size() - 1) == 0;
}

}  // namespace

bool IsFloorWord(const std::string& text) {
    return text == "L" || text == "LEVEL" || text == "FL" || text == "FLOOR";
}

uint64_t UnitTypeDifferenceBit(const std::string& typed, const char* point, bool nz) {
    const bool same = nz ? typed == point : SameUnitType(typed.c_str(), point);
    return same ? 0 : PenaltyBit(5);
}

// When a has fewer digits than b, compare sees the shorter text and finds them unequal: 120 begins
// with 12, but 12 does not begin with 120.
bool NumberStartsWith(long a, long b) {
    const std::string x = std::to_string(a), y = std::to_string(b);
    return x.compare(0, y.size(), y) == 0;
}

uint64_t PointComparisons::ComparePoints(const PointRec& p, const InputRec& i, bool buildingTest) const {
    uint64_t c = CompareHouseNumbers(p, i);
    // CompareHouseNumbers returns the reject value without other bits, so equality is enough here,
    // and returning at once keeps it that way.
    if (c == kRejectMask)
        return c;
    c |= CompareUnitAndLevel(p, i);
    // A building name can only add bit 9, never reject, and one that was not typed costs nothing.
    if (buildingTest && !i.buildingName.empty() && i.buildingName != p.BuildingName1)
        c |= PenaltyBit(9);
    return c;
}

// Numbers decide when both sides have one; otherwise only the lot can match.
uint64_t PointComparisons::CompareHouseNumbers(const PointRec& p, const InputRec& i) const {
    if (p.StreetNumber1 != 0 && i.streetNumber1 != 0) {
        const unsigned long long a = static_cast<unsigned long long>(i.streetNumber1);
        // a-b is the typed range and d-e the point's; a second number of 0 stands for a single
        // house number.
        const unsigned long long b = static_cast<unsigned long long>(i.streetNumber2);
        const unsigned long long d = p.StreetNumber1, e = p.StreetNumber2;
        uint64_t c = 0;
        // Two ranges must share an end, and the typed one must lie within the point's: 12-16 fits
        // 12-18 and 10-16 with bit 7, while 12-18 against 12-16 is rejected.
        if (b != 0 && e != 0) {
            if (a == d && b == e)
                c = 0;
            else if ((a == d && e >= b) || (e == b && a >= d))
                c = PenaltyBit(7);
            else
                return kRejectMask;
        } else if (b != 0) {
            // A single point must be one of the typed ends; numbers between them do not count, so
            // 12-16 rejects 14.
            if (d != a && d != b)
                return kRejectMask;
            c = PenaltyBit(7);
        } else if (e == 0) {
            if (d != a)
                return kRejectMask;
        } else {
            // The same rule the other way round: 14 is not found in the point 12-16, but 12 and 16
            // are.
            if (a != d && a != e)
                return kRejectMask;
            c = PenaltyBit(7);
        }
        // Suffixes are judged here or in CompareUnitAndLevel, depending on separate, so
        // ComparePoints counts them once.
        if (separate)
            c |= CompareHouseSuffixes(p, i);
        // A typed lot must agree even where the house number does; a point without a lot is
        // rejected too.
        if (!i.lotNumber.empty() && i.lotNumber != p.LotNumber)
            return kRejectMask;
        if (i.orderFlags & OrderRangeNoHyphen)
            c |= PenaltyBit(13);
        return c;
    }
    // The point must have a lot, or two empty lots would match. A house number on either side
    // needs the typed word LOT: 7 alone does not find number 5 with lot 7, LOT 7 does.
    if (p.LotNumber[0] && i.lotNumber == p.LotNumber &&
        ((p.StreetNumber1 == 0 && i.streetNumber1 == 0) || i.hasLotWord))
        return 0;
    return kRejectMask;
}

uint64_t PointComparisons::CompareHouseSuffixes(const PointRec& p, const InputRec& i) const {
    uint64_t c = 0;
    // Typing 12B for the point 12A-14B gives bit 11 and returns at once; going on would add bit 10
    // for the second suffix that was not typed.
    if (i.streetNumberSuffix1 != p.StreetNumberSuffix1) {
        if (i.streetNumberSuffix1.empty())
            c |= PenaltyBit(10);
        else if (i.streetNumberSuffix1 == p.StreetNumberSuffix2)
            return PenaltyBit(11);
        else
            c |= PenaltyBit(12);
    }
    // Bit 10 means left out and bit 12 means different. Both can be set together when one part is
    // missing and another is wrong.
    if (i.streetNumberSuffix2 != p.StreetNumberSuffix2)
        c |= i.streetNumberSuffix2.empty() ? PenaltyBit(10) : PenaltyBit(12);
    if (i.streetNumberPrefix != p.StreetNumberPrefix1)
        c |= i.streetNumberPrefix.empty() ? PenaltyBit(10) : PenaltyBit(12);
    return c;
}

// Bits 1, 2 and 3 record agreement of flat, level word and level number, so a non-zero result need
// not be a difference.
uint64_t PointComparisons::CompareUnitAndLevel(const PointRec& p, const InputRec& i) const {
    uint64_t c = 0;
    if (i.flatNumber.empty()) {
        if (p.FlatNumber[0])
            c |= PenaltyBit(6);
    } else if (i.flatNumber == p.FlatNumber) {
        c |= PenaltyBit(1);
    } else if (LetterMoved(i.flatNumber, p.FlatNumber)) {
        c |= PenaltyBit(4);
    } else {
        c |= PenaltyBit(8);
    }
    // Types are compared only when the flat numbers fit or both are absent; otherwise bit 6 or 8
    // already tells of the difference.
    if (!(c & (PenaltyBit(6) | PenaltyBit(8))))
        c |= UnitTypeDifferenceBit(i.flatType, p.FlatType, nz);
    if (!i.levelNumber.empty())
        c |= i.levelNumber != p.LevelNumber ? PenaltyBit(8) : PenaltyBit(3);
    else if (p.LevelNumber[0])
        c |= PenaltyBit(6);
    if (i.levelType.empty()) {
        if (p.Level[0])
            c |= PenaltyBit(6);
    } else if (IsFloorWord(i.levelType)) {
        if (IsFloorWord(p.Level)) {
            // The level word counts as agreeing only if the number did. FLOOR typed without a
            // number against L 3 therefore keeps bit 6 alone.
            if (c & PenaltyBit(3))
                c |= PenaltyBit(2);
        } else {
            c |= PenaltyBit(8);
        }
    } else {
        c |= i.levelType == p.Level ? PenaltyBit(2) : PenaltyBit(8);
    }
    if (!separate)
        c |= CompareHouseSuffixes(p, i);
    // Replaces the whole result instead of adding to it: a bare 12 after the house against flat 14
    // gives bit 14 alone, and the suffix bits go too.
    if ((c & PenaltyBit(8)) && (i.orderFlags & OrderBareAfterHouse))
        return PenaltyBit(14);
    return c;
}

uint64_t PointComparisons::ComparePoNumbers(const PointRec& p, const InputRec& i) const {
    if (p.PostalNumber != static_cast<unsigned long long>(i.postalNumber))
        return kRejectMask;
    uint64_t c = 0;
    if (i.postalNumberPrefix.empty()) {
        if (p.PostalNumberPrefix[0])
            c |= PenaltyBit(10);
    } else if (i.postalNumberPrefix != p.PostalNumberPrefix) {
        // A typed prefix may stand for the point's suffix only if no suffix was typed. A45 against
        // 45A gives bit 11 here, and the suffix test below adds bit 10.
        if (i.postalNumberPrefix == p.PostalNumberSuffix && i.postalNumberSuffix.empty())
            c |= PenaltyBit(11);
        else
            return kRejectMask;
    }
    if (i.postalNumberSuffix.empty()) {
        if (p.PostalNumberSuffix[0])
            c |= PenaltyBit(10);
    } else if (i.postalNumberSuffix != p.PostalNumberSuffix) {
        if (i.postalNumberSuffix != p.PostalNumberPrefix)
            return kRejectMask;
        c |= PenaltyBit(11);
    }
    return c;
}

// The order of the arguments matters: what q carries, first a street number, then a lot, then a
// postal number, decides which fields are compared.
bool PointComparisons::SameHouseNumber(const PointRec& p, const PointRec& q) const {
    if (q.StreetNumber1 != 0) {
        if (p.StreetNumber1 != q.StreetNumber1 || p.StreetNumber2 != q.StreetNumber2)
            return false;
        return !separate || (std::strcmp(p.StreetNumberSuffix1, q.StreetNumberSuffix1) == 0 &&
                             std::strcmp(p.StreetNumberSuffix2, q.StreetNumberSuffix2) == 0 &&
                             std::strcmp(p.StreetNumberPrefix1, q.StreetNumberPrefix1) == 0);
    }
    if (q.LotNumber[0])
        return std::strcmp(p.LotNumber, q.LotNumber) == 0;
    // q has neither street number nor lot at this point, so two points without any number make one
    // house.
    if (p.StreetNumber1 == 0 && !p.LotNumber[0] && p.PostalNumber == 0 && q.PostalNumber == 0)
        return true;
    return q.PostalNumber != 0 && p.PostalNumber == q.PostalNumber;
}

// Suffixes and prefixes count only while they are not listed separately; otherwise they are part
// of the house number itself.
bool PointComparisons::HasSecondaryInfo(const InputRec& i) const {
    return !i.levelType.empty() || !i.levelNumber.empty() || !i.flatType.empty() || !i.flatNumber.empty() ||
           (!separate && (!i.streetNumberSuffix1.empty() || !i.streetNumberSuffix2.empty() ||
                          !i.streetNumberPrefix.empty()));
}

bool PointComparisons::HasSecondaryInfo(const PointRec& p) const {
    return p.Level[0] || p.LevelNumber[0] || p.FlatType[0] || p.FlatNumber[0] ||
           (!separate && (p.StreetNumberSuffix1[0] || p.StreetNumberSuffix2[0] || p.StreetNumberPrefix1[0]));
}
