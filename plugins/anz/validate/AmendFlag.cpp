// What a validation changed, as the letters of AmendedFlag written from the
// penalty bits of the chosen candidate and explained in words; the New
// Zealand postcode check that appends "."; and the last line to report when
// no single address was chosen.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/ValidationInput.h"

#include <cctype>
#include <cstring>
#include <string>

// Appends letters in a fixed order, which is the order of the words when they are explained.
// Within an else-if chain the first match wins, so a wrong part hides a missing one. The buffer
// must have room for all letters and the final zero, as no length is checked. The result may be
// null when no single address was chosen.
char* AnzValidate::WriteAmendFlag(char* out, uint64_t flags, const TestPafRec& input, const PafRec* result) const {
    // In New Zealand mode an abbreviated locality is reported as a missing one, 'a'. The flags are
    // a copy, so the caller's bits stay as they are.
    if (nz && (flags & PEN_LOCALITY_ABBREVIATION))
        flags = (flags & ~PEN_LOCALITY_ABBREVIATION) | PEN_LOCALITY_MISSING;
    char* p = out;
    auto put = [&](char c) { *p++ = c; };
    auto has = [&](uint64_t bits) { return (flags & bits) != 0; };

    if (has(PEN_LOCALITY_WRONG | PEN_SAME_POSTCODE_LOCALITY))
        put('c');
    else if (has(PEN_LOCALITY_MISSING))
        put('a');
    // A second locality in the input gives 'e' even if no penalty bit was set for it.
    if (validation::SecondLocality(input)[0] || has(PEN_EXTRA_LOCALITY))
        put('e');
    if (has(PEN_BORDER_LOCALITY))
        put('w');
    if (has(PEN_OLD_POSTCODE | PEN_POSTCODE_WRONG))
        put('g');
    else if (has(PEN_POSTCODE_MISSING))
        put('f');
    if (has(PEN_LOCALITY_SPELLING_BITS))
        put('b');
    // If the input's locality is in fact the city of the result, the region was merely an extra,
    // 'e'; otherwise, or without a result, it counts as a changed city, 'i'. The 'e' can thus
    // appear twice in one flag.
    if (has(PEN_NZ_REGION_GIVEN))
        put(result && std::strcmp(input.LocalityName, result->Locality.State) == 0 ? 'e' : 'i');
    else if (has(PEN_STATE_WRONG | PEN_NZ_CITY_WRONG))
        put('i');
    else if (has(PEN_STATE_MISSING))
        put('h');
    if (has(PEN_SYNONYM_LOCALITY))
        put('d');
    if (has(PEN_STATE_SYNONYM))
        put('8');
    if (has(PEN_ALTERNATE_STREET))
        put('x');
    if (has(PEN_STREET_SPELLING_BITS))
        put('j');
    if (has(PEN_TYPE_WRONG))
        put('l');
    else if (has(PEN_TYPE_EXTRA))
        put('m');
    else if (has(PEN_TYPE_MISSING))
        put('k');
    // Stands apart from the chain above, so it can follow another type letter: a wrong type
    // together with a type word in the name gives "lm".
    if (has(PEN_TYPE_IN_STREET_NAME))
        put('m');
    if (has(PEN_SUFFIX_WRONG))
        put('o');
    else if (has(PEN_SUFFIX_EXTRA))
        put('p');
    else if (has(PEN_SUFFIX_MISSING))
        put('n');
    // Input 5 matched to 5-7 gives 'q', 5-7 matched to 5-9 gives 'r', and 5-7 matched to 5 gives
    // 's'. Without a result, a range in the input gives 'r'.
    if (has(PEN_NUMBER_RANGE))
        put(!input.StreetNumber2 ? 'q' : (!result || result->Point.StreetNumber2) ? 'r' : 's');
    if (has(PEN_POSTAL_PREFIX_MISSING))
        put('u');
    if (has(PEN_POSTAL_SUFFIX_MISSING))
        put('t');
    if (has(PEN_DASH_TO_SLASH)) {
        put('v');
        if (result && result->Point.StreetNumber2)
            put('q');
    } else if (has(PEN_SLASH_TO_RANGE)) {
        put('v');
    }
    // Without a chosen address the unit, level and number suffix faults share the one letter 'y'.
    // With one, only a missing level is reported, as 'Y'.
    if (!result && has(PEN_FLAT_LEVEL_BITS | PEN_NUMBER_SUFFIX))
        put('y');
    else if (has(PEN_LEVEL_MISSING))
        put('Y');
    if (has(PEN_BUILDING_MATCH))
        put('z');
    if (has(PEN_LOT_NUMBER))
        put('2');
    if (has(PEN_NZ_LOBBY_MISMATCH))
        put('6');
    if (has(PEN_RD_NUMBER))
        put('5');
    if (has(PEN_NZ_CITY_SPELLING))
        put('7');
    // This letter and the next come from members of the validator and not from the flags, so the
    // same bits can give different text.
    if (secondaryPenaltyExcused)
        put('%');
    if (betterCandidateFiltered)
        put('-');
    *p = 0;
    // Points at the final zero, so a caller can go on writing from there or take the length.
    return p;
}

// Appends "." if a candidate that is faultless but for the ignored bits fits the RD number of the
// input. The streets already found are tried first, then the database. A nonzero return is an
// error passed on, and the result is then unchanged.
int AnzValidate::CheckForCorrectNzPostcode(const TestPafRec& input, PafRec& result) {
    const bool lobbyData = (db.GetPafVersion().ArfFormat & ArfFormatNzLayout) != 0;
    const uint64_t ignored = PEN_SYNONYM_LOCALITY | PEN_STATE_SYNONYM | PEN_BUILDING_MATCH;
    bool found = false;
    for (int g = 0; g < groupCount && !found; ++g) {
        if (localities[groups[g].localityIndex].flags & ~ignored)
            continue;
        if (int rc = DoesRdNumberMatch(input, g, found))
            return rc;
    }
    const char* rd = validation::RdNumber(input);
    if (!found && input.StreetName[0] && lobbyData) {
        PafRec read;
        for (int l = 0; l < localityCount && !found; ++l) {
            const LocalityRec& locality = localities[l].locality;
            // The cast is needed because isalpha is undefined for negative char values. If both RD
            // numbers are empty they compare equal, and the zero is no letter, so the locality is
            // searched.
            if ((localities[l].flags & ~ignored) || std::strcmp(locality.RdNumber, rd) != 0 ||
                std::isalpha(static_cast<unsigned char>(locality.RdNumber[0])))
                continue;
            // The end record is exclusive. A single group with any street name is enough; it isn't
            // compared with the street of the input.
            for (long g = locality.FirstGroupRecno; g < static_cast<long>(locality.EndGroupRecno); ++g) {
                if (int rc = db.ReadGroupRec(g, read))
                    return rc;
                if (read.Group.StreetName[0]) {
                    found = true;
                    break;
                }
            }
        }
    }
    const size_t length = std::strlen(result.AmendedFlag);
    // At length 29 the dot goes to index 29 and the zero to index 30. A longer flag is left as it
    // is, without the dot.
    if (found && length <= 29) {
        result.AmendedFlag[length] = '.';
        result.AmendedFlag[length + 1] = 0;
    }
    return 0;
}

// Falls back in steps: a lone locality, the one that all perfect streets share, the state common
// to all, and on request the single best locality. Without candidates the record is not touched.
void AnzValidate::FindBestLastLine(LocalityRec& out, bool pickLowest) {
    if (localityCount == 0)
        return;
    if (localityCount == 1) {
        out = localities[0].locality;
        return;
    }
    // The locality of the perfect streets, when they agree on one.
    out.Clear();
    bool set = false;
    for (int g = 0; g < groupCount; ++g) {
        if (groups[g].flags != 0)
            continue;
        const LocalityRec& locality = localities[groups[g].localityIndex].locality;
        if (!set) {
            out = locality;
            set = true;
        } else if (!(out == locality)) {
            out.Clear();
            break;
        }
    }
    // A nonzero postcode is the sign that a locality was settled on, since clearing the record
    // leaves it at 0.
    if (out.Postcode)
        return;
    // Else the state that every candidate shares.
    CopyField(out.State, localities[0].locality.State);
    for (int l = 1; l < localityCount; ++l) {
        if (std::strcmp(localities[l].locality.State, out.State) != 0) {
            out.State[0] = 0;
            break;
        }
    }
    if (!pickLowest)
        return;
    uint64_t best = PEN_NO_MATCH;
    int chosen = -1;
    for (int l = 0; l < localityCount; ++l) {
        if (localities[l].flags < best) {
            best = localities[l].flags;
            chosen = l;
        } else if (localities[l].flags == best) {
            // A tie drops the choice but keeps the best value, so a later lower one can still win:
            // flags 4, 4, 2 choose the third, while 4, 2, 2 choose none.
            chosen = -1;
        }
    }
    if (chosen >= 0)
        out = localities[chosen].locality;
}

namespace {

struct Phrase {
    char letter;
    const char* text;
};
// Each text starts with a space, so the texts can be joined without a separator. Upper and lower
// case are different letters here, as with 'Y' and 'y'.
const Phrase kPhrases[] = {
    {'2', " Lot number"},          {'3', " Corner address"},        {'4', " but format error"},
    {'5', " RD number"},           {'Y', " Level"},                 {'a', " missing Locality"},
    {'b', " Locality spelling"},   {'c', " Locality"},              {'d', " Synonym Locality"},
    {'e', " extra Locality"},      {'f', " missing Postcode"},      {'g', " Postcode"},
    {'h', " missing State"},       {'i', " State"},                 {'j', " Street Name spelling"},
    {'k', " missing Street Type"}, {'l', " Street Type"},           {'m', " extra Street Type"},
    {'n', " missing Street Suffix"}, {'o', " Street Suffix"},       {'p', " extra Street Suffix"},
    {'q', " Single number to Range"}, {'r', " House number Range"}, {'s', " Range to Single number"},
    {'t', " Postal Suffix missing"}, {'u', " Postal Prefix missing"}, {'v', " Dash changed to Slash"},
    {'w', " Border Locality"},     {'x', " Alternate Street"},      {'y', " Unit or Level"},
};

}  // namespace

// Only the first character of the error flag counts. For "S" and "cg" the text is "matches to more
// than one address Locality Postcode". An error flag not listed adds nothing, and the text then
// starts with a space.
std::string DescribeValidationFlags(const char* errorFlag, const char* amendedFlag) {
    std::string text;
    switch (errorFlag[0]) {
    case '0': text = "matched to point of interest"; break;
    case '4': text = "matched to point of interest; amended"; break;
    case 'A': text = "insufficient locality info"; break;
    case 'C': text = "point of interest not found"; break;
    case 'S': text = "matches to more than one address"; break;
    default: break;
    }
    // The words follow the order of the letters, and a repeated letter repeats its words. Letters
    // without an entry, such as '%', '-' and '.', are passed over in silence.
    for (const char* c = amendedFlag; *c; ++c)
        for (const Phrase& p : kPhrases)
            if (p.letter == *c)
                text += p.text;
    return text;
}
