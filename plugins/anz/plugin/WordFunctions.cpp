// Word comparisons and small text functions shared by the AU/NZ engines.

#include "plugins/anz/plugin/WordFunctions.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/records/PafRec.h"

#include "common/text/Fuzzy.h"
#include "common/text/Phonetic.h"

#include <cstring>

bool StringsSimilar(const char* a, const char* b, int allowed, bool strict, bool sameFirst, int& differences) {
    const bool firstSame = a[0] == b[0];
    if (sameFirst && !firstSame)
        return false;
    // With one edit allowed, or with unequal first letters, StringsNearlyTheSame decides alone,
    // and differences can only become 0 or 1 however many edits allowed grants. A refusal here
    // leaves differences as the caller set it, while the count below is stored even when the pair
    // is refused.
    if (allowed == 1 || !firstSame) {
        bool exact = false;
        if (!StringsNearlyTheSame(a, b, exact, false, false))
            return false;
        differences = exact ? 0 : 1;
        return true;
    }
    differences = CompareStrings2(a, b, allowed, false);
    if (differences > allowed)
        return false;
    if (differences <= 0)
        return true;
    // With strict and allowed 3, a count of 2 must pass the sound tests as well as a count of 3.
    // With allowed 2, strict changes nothing.
    const bool lastTwo = strict && allowed >= 3 && differences == allowed - 1;
    if (differences < allowed && !lastTwo)
        return true;
    // The last allowed edits count only for words that sound alike.
    char nysiisA[20], nysiisB[20];
    Nysiis(nysiisA, a, sizeof(nysiisA) - 1);
    Nysiis(nysiisB, b, sizeof(nysiisB) - 1);
    if (std::strcmp(nysiisA, nysiisB) == 0)
        return true;
    char soundexA[15], soundexB[15];
    Soundex(soundexA, a, sizeof(soundexA) - 1);
    Soundex(soundexB, b, sizeof(soundexB) - 1);
    // The Soundex codes are compared from their second character on; the initials come from the
    // NYSIIS codes instead. An empty Soundex code matches nothing.
    return soundexA[0] && soundexB[0] && std::strcmp(soundexA + 1, soundexB + 1) == 0 && nysiisA[0] == nysiisB[0];
}

bool SameStreetNumber(const PointRec& a, const PointRec& b) {
    // Street and locality are not looked at, so number 12 in two streets compares equal; the
    // caller has to know that the street agrees.
    return a.StreetNumber1 == b.StreetNumber1 && a.StreetNumber2 == b.StreetNumber2 &&
           std::strcmp(a.StreetNumberSuffix1, b.StreetNumberSuffix1) == 0 &&
           std::strcmp(a.StreetNumberSuffix2, b.StreetNumberSuffix2) == 0 &&
           std::strcmp(a.StreetNumberPrefix1, b.StreetNumberPrefix1) == 0 &&
           std::strcmp(a.LotNumber, b.LotNumber) == 0;
}

namespace {

bool IsGenericUnit(const char* type) {
    for (const char* generic : {"", "F", "U", "APT", "FLAT", "UNIT"})
        if (std::strcmp(type, generic) == 0)
            return true;
    return false;
}

bool IsRoom(const char* type) {
    return std::strcmp(type, "RM") == 0 || std::strcmp(type, "ROOM") == 0;
}

bool IsPunctuation(char c) {
    // strchr also finds the terminating zero, so without the test of c the end of a string would
    // count as punctuation.
    return c && std::strchr(" /-.,()", c);
}

}  // namespace

bool SameUnitType(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0)
        return true;
    if (IsGenericUnit(a))
        return IsGenericUnit(b);
    // A generic b needs no test of its own: it is not a room, so SHOP against FLAT ends as false
    // here.
    return IsRoom(a) && IsRoom(b);
}

bool SameIgnoringPunctuation(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (*a != *b && !(IsPunctuation(*a) && IsPunctuation(*b)))
            return false;
    // The loop stops at the shorter text without a mismatch, so MAIN against MAINS is refused only
    // here.
    return !*a && !*b;
}

int FindInArray(const char* word, const char* const* table, bool loose) {
    // A null entry ends the table as an empty one does; one of the two must be there, or the
    // search runs past the array. Of equal entries the first wins.
    for (int i = 1; table[i] && table[i][0]; ++i)
        if (loose ? SameIgnoringPunctuation(word, table[i]) : std::strcmp(word, table[i]) == 0)
            return i;
    return 0;
}

std::string RemoveExtraChars_(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep)
            out += c;
        else if (out.empty() || out.back() != ' ')
            out += ' ';
    }
    return out;
}

void RemoveDuplicates2(int* values, int& count, int keep) {
    // After a removal i stays, because the next value has moved into its place. With keep 2, the
    // values 5 7 7 5 9 become 5 7 5 9 and then 5 7 9.
    for (int i = keep; i < count;) {
        bool repeated = false;
        for (int k = 0; k < keep && !repeated; ++k)
            repeated = values[k] == values[i];
        if (!repeated) {
            ++i;
            continue;
        }
        for (int j = i; j + 1 < count; ++j)
            values[j] = values[j + 1];
        --count;
    }
}

int TestGeocodeDef(const GeocodeDef& def, std::string& error) {
    switch (def.cStatus) {
    case 'y':
        error = "GIF not found: " + def.AsString();
        return ERR_PAF_GIF_NOT_FOUND;
    case 'w':
        error = "GIF ARF mismatch: " + def.AsString();
        return ERR_PAF_GIF_ARF_MISMATCH;
    case 'v':
        error = "GIF field not found: " + def.AsString();
        return ERR_PAF_GIF_FIELD_NOT_FOUND;
    // error is left untouched here, so callers must go by the returned code and not by the text.
    default:
        return 0;
    }
}
