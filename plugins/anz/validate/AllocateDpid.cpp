// Validation of one standardised address and the allocation of its delivery
// point identifier: the input is cleaned, an exact match is tried, else the
// localities, streets and points are found and thinned by the passes; the
// best candidate is chosen or refused, the user's details are kept where the
// request switches ask, and the 42-field record is written with its
// ErrorFlag, AmendedFlag, GifFlags and geocodes.

#include "plugins/anz/validate/AnzValidate.h"

#include "common/strings/StringTemplates.h"
#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives a single validation over three candidate lists that refer to each other by index: a point
// names its group, a group its locality, and the penalty bits of a match are spread over all
// three. AllocateDpid first tries an exact match and, unless that settles the matter, lets the
// finders fill the lists and the passes judge them before one point is picked. The helpers supply
// other spellings and other readings of the typed street for those searches. From then on the
// index chosen (-1 for none), errorCode, matchFlags and validityFlags carry the outcome, and later
// steps may still refuse the point. Steps that blank identifiers edit the list entries in place,
// so they have to run before the entries are copied into the result.
constexpr uint64_t B(int n) {
    return penalty::Bit(n);
}

// Word pairs of the street-name variants, in the order they are tried.
const char* const kVariantPairs[][2] = {
    {"ALEXANDER", "ALEXANDRA"}, {"ALEXANDRA", "ALEXANDER"}, {"STEVEN", "STEPHEN"}, {"STEPHEN", "STEVEN"},
    {"STEVENS", "STEPHENS"},    {"STEPHENS", "STEVENS"},    {"STEWART", "STUART"}, {"STUART", "STEWART"},
    {"MT", "MOUNTAIN"},         {"MT", "MOUNT"},            {"MOUNT", "MT"},       {"PT", "PORT"},
    {"PT", "POINT"},            {"POINT", "PT"},            {"ST", "SAINT"},       {"SAINT", "ST"},
    {"PK", "PARK"},             {"LT", "LIEUTENANT"},       {"LT", "LITTLE"},      {"CK", "CREEK"},
    {"ESP", "ESPLANADE"},       {"NTH", "NORTH"},           {"STH", "SOUTH"},      {"N", "NORTH"},
    {"S", "SOUTH"},             {"E", "EAST"},              {"W", "WEST"},         {"ST", "STREET"},
    {"RD", "ROAD"},             {"AVE", "AVENUE"},          {"CT", "COURT"},       {"DR", "DRIVE"},
    {"PL", "PLACE"},            {"CL", "CLOSE"},            {"CRES", "CRESCENT"},  {"BVD", "BOULEVARD"},
    {"PDE", "PARADE"},          {"HWY", "HIGHWAY"},         {"TCE", "TERRACE"},    {"GR", "GROVE"},
    {"CIR", "CIRCLE"},          {"PKWY", "PARKWAY"},        {"CMMN", "COMMON"}};

// A street name of many replaceable words would double its variants for
// each; the list is bounded.
constexpr size_t kMaxVariants = 256;

// Splitting by stream extraction drops leading, trailing and repeated blanks, so an empty or blank
// text gives an empty list and no word is ever empty.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The range is half open: words from up to but not including to, cut at the end of the list. An
// empty range gives an empty string.
std::string Joined(const std::vector<std::string>& words, size_t from = 0, size_t to = std::string::npos) {
    std::string out;
    for (size_t i = from; i < words.size() && i < to; ++i)
        out += (out.empty() ? "" : " ") + words[i];
    return out;
}

// Runs of blanks become one blank, in place.
void SingleBlanks(char* text) {
    // The write position never passes the read position, which makes the copy within one buffer
    // possible. A run at the very start also shrinks to one blank; it is not removed.
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != ' ' || out == text || out[-1] != ' ')
            *out++ = *in;
    *out = 0;
}

// "NT", "SA" or "WA" after a blank at the end of a text longer than three
// characters: moved into state, the text cut at the blank.
bool TakeTrailingState(char* text, char* state, size_t stateSize) {
    // With "PERTH WA" the length is 8, text[5] is the blank and the tail starts at 6: state
    // becomes "WA" and the text "PERTH". Requiring more than three characters keeps a bare " WA"
    // from being emptied, and "WA" alone stays a name.
    const size_t n = std::strlen(text);
    if (n <= 3 || text[n - 3] != ' ')
        return false;
    const char* tail = text + n - 2;
    if (std::strcmp(tail, "NT") != 0 && std::strcmp(tail, "SA") != 0 && std::strcmp(tail, "WA") != 0)
        return false;
    // The state is copied before the text is cut; both arguments are left as they were whenever
    // the function returns false.
    CopyField(state, stateSize, tail);
    text[n - 3] = 0;
    return true;
}

// Signs, blanks and an empty text are refused, and n is written only when the answer is true.
bool IsWholeNumber(const char* text, unsigned long& n) {
    if (!text[0])
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    n = std::strtoul(text, nullptr, 10);
    return true;
}

}  // namespace

// Builds the other spellings of the street name from kVariantPairs, then those without a leading
// "THE ". The typed name itself is not listed. The list is cleared first, so an empty name leaves
// no variants of an earlier address behind.
void AnzValidate::SetStreetNameVariants(const TestPafRec& input) {
    streetNameVariants.clear();
    const std::vector<std::string> words = Words(input.StreetName);
    if (words.empty())
        return;
    // The first entry is the typed name; each later one is a copy with words replaced. "N RD"
    // grows to "N RD", "NORTH RD", "N ROAD", "NORTH ROAD", of which the last three become
    // variants.
    std::vector<std::vector<std::string>> made{words};
    for (size_t i = 0; i < words.size(); ++i) {
        for (const auto& pair : kVariantPairs) {
            if (words[i] != pair[0])
                continue;
            // The count is fixed before copying, so that a pair is applied to the spellings that
            // existed when its turn came and not to the copies it is adding. The cap is tested
            // before each copy, which stops the doubling at kMaxVariants.
            const size_t n = made.size();
            for (size_t k = 0; k < n && made.size() < kMaxVariants; ++k) {
                std::vector<std::string> copy = made[k];
                copy[i] = pair[1];
                made.push_back(std::move(copy));
            }
        }
    }
    // Starts at 1 because entry 0 is the typed name.
    for (size_t k = 1; k < made.size(); ++k)
        streetNameVariants.push_back(Joined(made[k]));
    const std::string name = Joined(words);
    if (name.compare(0, 4, "THE ") == 0) {
        // Again a count taken before the list grows: the shortened names appended here are not
        // examined themselves. They come on top of kMaxVariants, which bounds only the word
        // replacements.
        const size_t n = streetNameVariants.size();
        streetNameVariants.push_back(name.substr(4));
        for (size_t k = 0; k < n; ++k)
            if (streetNameVariants[k].compare(0, 4, "THE ") == 0)
                streetNameVariants.push_back(streetNameVariants[k].substr(4));
    }
}

// The reading of a street name that holds a street type before its last
// words: the words before it the street, it the type, the words after it
// (with the input's type and suffix) the locality.
bool AnzValidate::InnerStreetTypeReading(const TestPafRec& input, TestPafRec& alternative, uint64_t& word) const {
    // On false neither alternative nor word has been written. A name of one or two words is
    // refused, since a street, a type and a locality need at least three.
    if (!input.StreetType[0])
        return false;
    const std::vector<std::string> words = Words(input.StreetName);
    if (words.size() <= 2)
        return false;
    const CodeRecs& codes = db.Codes();
    // Runs from the second last word back to the second, so at least one word is left for the
    // street and one for the locality, and the rightmost type wins. Stopping at 1 also keeps the
    // unsigned index from wrapping below zero.
    for (size_t k = words.size() - 2; k >= 1; --k) {
        std::string type;
        if (codes.IsStreetType(words[k].c_str())) {
            type = words[k];
        } else {
            // An abbreviation counts too when its expansion is a street type. The expansion may be
            // null or empty, so both are tested before use.
            const char* expanded = codes.Expand(words[k].c_str(), 0);
            if (expanded && expanded[0] && codes.IsStreetType(expanded))
                type = expanded;
        }
        if (type.empty())
            continue;
        alternative = input;
        CopyField(alternative.StreetName, Joined(words, 0, k).c_str());
        CopyField(alternative.StreetType, type.c_str());
        // For the name "HIGH ST GLEN" with type "PARK", and "ST" known as a type, the street
        // becomes "HIGH" and the locality "GLEN PARK": what was taken for the type is really the
        // end of the locality.
        std::string locality = Joined(words, k + 1) + " " + input.StreetType;
        if (input.StreetSuffix[0])
            locality += std::string(" ") + input.StreetSuffix;
        // A typed locality is replaced only when it merely repeats the state. Otherwise it stays,
        // and the words after the inner type are absent from this reading.
        if (!input.LocalityName[0] || std::strcmp(input.LocalityName, input.State) == 0)
            CopyField(alternative.LocalityName, locality.c_str());
        // A reading made although a locality was typed carries penalty bit 36; without one it
        // carries no penalty. The caller passes the word on to the street search.
        word = input.LocalityName[0] ? B(36) : 0;
        return true;
    }
    return false;
}

// The reading of an input whose locality text belongs at the end of the
// street name.
bool AnzValidate::LocalityInStreetReading(const TestPafRec& input, TestPafRec& alternative) const {
    // A street that already has both name and type needs no more words. One of state, second
    // locality or postcode must be given as well, because the locality text is about to be used up
    // as street text.
    if (input.StreetName[0] && input.StreetType[0])
        return false;
    if (!input.State[0] && !validation::SecondLocality(input)[0] && !input.Postcode)
        return false;
    // Copied before the remaining tests, so alternative may have changed even when the answer is
    // false; callers read it only on true.
    alternative = input;
    // Points into the copy, not into input, so that clearing it below leaves the caller's address
    // whole. TestField24 is preferred to LocalityName when it has text.
    char* text = alternative.TestField24[0] ? alternative.TestField24 : alternative.LocalityName;
    if (!text[0])
        return false;
    // The limit counts the joining blank: "SMITH" and "STREET" need 5 + 6 + 1 = 12 characters of
    // the 40.
    if (std::strlen(text) + std::strlen(input.StreetName) + 1 > 40)
        return false;
    const std::string street = std::string(input.StreetName) + " " + text;
    CopyField(alternative.StreetName, street.c_str());
    // Emptied so that the moved words do not count as a locality a second time.
    text[0] = 0;
    return true;
}

// An address that cannot be matched is not an error of the call: its reason is a letter in the
// record's ErrorFlag. The return value reports failures such as an unreadable input or index, or
// an output buffer that is too small.
int AnzValidate::AllocateDpid(const char* inputText, char* output, size_t size) {
    // Preparation.
    int rc = BeginValidation();
    if (rc)
        return rc;
    // chosen indexes points. The three flag words are kept apart on purpose: matchFlags for how
    // the match differs, keptFlags for details of the user that were retained, zFlags for the
    // differences saved when a 'Z' is decided.
    int chosen = -1;
    uint64_t matchFlags = 0, keptFlags = 0, zFlags = 0;
    int validityFlags = 0;
    int rdGeocodeIndex = -1;
    rejectFlags = PEN_NO_MATCH;
    // Finds the first RD_NUMBER geocode once for the scoring, KeepUsersInfo and
    // FindBestGroupMatch. The index stays -1 when that definition is absent or has no value.
    if (gbNz) {
        for (size_t i = 0; i < geocodes.size(); ++i) {
            if (geocodes[i].def.sField == "RD_NUMBER") {
                if (geocodes[i].pValue)
                    rdGeocodeIndex = static_cast<int>(i);
                break;
            }
        }
    }
    // A null input reads as an empty text. The format is checked here, before any field is used.
    TestPafRec input;
    if ((rc = input.ReadDelimited(inputText ? inputText : "", options.cDelimiter, true)) != 0)
        return rc;
    nz = gbNz != 0;

    // Input clean-up.
    std::string userLocality = input.LocalityName, userStreet = input.StreetName;
    // Recognises a number suffix that slid into the street name, as in number 12 with street "A
    // SMITH". It applies only where the suffix has a free place: after the first number, or after
    // the second when there is a range. Nothing moves yet; the letter is moved once a match is
    // flagged for it.
    SetStreetLetterIsSuffix(input.StreetName[0] && input.StreetName[1] == ' ' &&
                            (!input.StreetNumberSuffix1[0] || (input.StreetNumber2 && !input.StreetNumberSuffix2[0])));
    validation::BlankPunctuation(input.LocalityName);
    validation::BlankPunctuation(input.TestField24);
    validation::BlankPunctuation(input.TestField26);
    validation::BlankPunctuation(input.TestField28);
    SingleBlanks(input.BuildingName1);
    SingleBlanks(input.BuildingName2);
    // The street name of a New Zealand address keeps its punctuation.
    if (!nz)
        validation::BlankPunctuation(input.StreetName);
    formatFlags = 0;
    ReadOptionLetters(input);
    // A state typed in its own field is never overridden. TestField24 is looked at first, and the
    // locality only when that yields no state.
    if (!input.State[0] && !TakeTrailingState(input.TestField24, input.State, sizeof(input.State)))
        TakeTrailingState(input.LocalityName, input.State, sizeof(input.State));
    unsigned long flatNumber = 0;
    // Reads "20/24" as the range 20-24 when input flag 0x100 is set: the first number is at least
    // 20 and the gap is even and at most 10. "20/25" has an odd gap and "12/14" starts below 20,
    // so both remain flat and number.
    if ((input.InputFlags & 0x100) && !input.StreetNumber2 && IsWholeNumber(input.FlatNumber, flatNumber) &&
        flatNumber >= 20 && input.StreetNumber1 > flatNumber && input.StreetNumber1 - flatNumber <= 10 &&
        (input.StreetNumber1 - flatNumber) % 2 == 0) {
        // The second number must be set before the first is overwritten, and the flat is cleared
        // so that 20 is not also looked for as a unit.
        input.StreetNumber2 = input.StreetNumber1;
        input.StreetNumber1 = flatNumber;
        input.FlatNumber[0] = 0;
    }
    // Built after the clean-up above, so that the variants come from the cleaned street name.
    SetStreetNameVariants(input);
    // The search that starts from the street name needs something to place the street: a locality,
    // a state or a postcode. Postal deliveries do not take this route.
    const bool byStreetName = nz && options.bNzSearchByStreetName && input.StreetName[0] && !input.PostalType[0] &&
                              (input.LocalityName[0] || input.State[0] || input.Postcode);

    // Each of the two ambiguity marks also suppresses the street and locality fallbacks further
    // down. keptWithoutUnit records that the house was accepted after its unit details were
    // dropped.
    bool exactAmbiguous = false, localityStreetAmbiguity = false, keptWithoutUnit = false;
    bool geocodeTaken = false;
    bool fromExact = false;

    // Exact match.
    if (!byStreetName && !poiFirst) {
        if ((rc = FindExactMatch(input, chosen, exactAmbiguous)) != 0)
            return rc;
        if (chosen >= 0) {
            bool filtered = false;
            const GroupFound& g = groups[points[chosen].groupIndex];
            if ((rc = TestFilter(chosen, 'P', localities[g.localityIndex], filtered)) != 0)
                return rc;
            // A filtered exact match is forgotten and the ordinary search gets its turn. The 'T'
            // stays meanwhile, since many later steps write a reason only where errorCode is still
            // blank.
            if (filtered) {
                errorCode = 'T';
                chosen = -1;
            }
        }
        if (chosen >= 0) {
            const GroupFound& g = groups[points[chosen].groupIndex];
            // Penalties are held at three levels, so the whole picture of a match is the union of
            // the point's, its group's and its locality's flags.
            matchFlags = points[chosen].flags | g.flags | localities[g.localityIndex].flags;
            fromExact = true;
        } else if (exactAmbiguous) {
            if (errorCode == ' ')
                errorCode = 'S';
            if ((rc = LookupGifAmbiguousBestMatching(nullptr)) != 0)
                return rc;
        }
    }

    // A full candidate list is no reason to stop: that one code becomes 0 and the search goes on
    // with what was collected. Any other code passes through and ends the validation.
    auto tolerate = [](int code, int tolerated) { return code == tolerated ? 0 : code; };
    // With number 12 and street "A SMITH" the suffix becomes "A" and the street "SMITH"; for the
    // range 12-14 the letter goes to the second number. Without a number it joins the lot number,
    // provided the result has at most 11 characters.
    auto moveStreetLetter = [&] {
        const char letter[2] = {input.StreetName[0], 0};
        if (input.StreetNumber2)
            CopyField(input.StreetNumberSuffix2, letter);
        else if (input.StreetNumber1)
            CopyField(input.StreetNumberSuffix1, letter);
        else if (std::strlen(input.LotNumber) + 1 <= 11)
            std::strcat(input.LotNumber, letter);
        // Source and target overlap, hence memmove, and the extra byte carries the terminator. The
        // length test keeps the source from starting beyond the end of the string.
        if (std::strlen(input.StreetName) >= 2)
            std::memmove(input.StreetName, input.StreetName + 2, std::strlen(input.StreetName + 2) + 1);
    };

    if (!fromExact && !exactAmbiguous) {
        // Candidate search.
        bool streetFound = false;
        if (byStreetName) {
            if ((rc = tolerate(FindByStreetName(input, input.StreetName, 0, false), ERR_VALIDATE_GROUPS_FULL)))
                return rc;
            const char* alternative = validation::StreetAsEntered(input);
            if (alternative[0] && std::strcmp(alternative, input.StreetName) != 0)
                if ((rc = tolerate(FindByStreetName(input, alternative, 0, true), ERR_VALIDATE_GROUPS_FULL)))
                    return rc;
            // The name is searched again without its first letter, under a penalty bit that later
            // triggers moveStreetLetter if a point found this way wins.
            if (input.StreetName[0] && input.StreetName[1] == ' ' && streetLetterIsSuffix)
                if ((rc = tolerate(FindByStreetName(input, input.StreetName + 2, PEN_SUFFIX_IN_STREET_NAME, false),
                                   ERR_VALIDATE_GROUPS_FULL)))
                    return rc;
            TestPafRec alternativeInput;
            uint64_t word = 0;
            if (InnerStreetTypeReading(input, alternativeInput, word))
                if ((rc = tolerate(FindByStreetName(alternativeInput, alternativeInput.StreetName, word, false),
                                   ERR_VALIDATE_GROUPS_FULL)))
                    return rc;
            if (optionA && LocalityInStreetReading(input, alternativeInput)) {
                // The rewritten input replaces the original only if it brought new groups.
                // userLocality is then refreshed, because the text may have moved from the
                // locality into the street.
                const int before = groupCount;
                if ((rc = tolerate(FindByStreetName(alternativeInput, alternativeInput.StreetName, 0, false),
                                   ERR_VALIDATE_GROUPS_FULL)))
                    return rc;
                if (groupCount > before) {
                    input = alternativeInput;
                    userLocality = input.LocalityName;
                }
            }
            if (!groupCount && errorCode == ' ' && !input.LocalityName[0] && !input.State[0])
                errorCode = 'A';
            // The search by street name came up empty, so the localities are found now; the branch
            // below relies on them and does not look for them again in this mode.
            if (!groupCount)
                if ((rc = tolerate(FindLocalities(input, false), ERR_VALIDATE_LOCALITIES_FULL)))
                    return rc;
            streetFound = groupCount > 0;
        }
        if (!streetFound) {
            // Marks where the loop over localities starts: at 0 when they were listed just above,
            // else at the current end, so that only localities added from here on are searched.
            const int firstLocality = byStreetName ? 0 : localityCount;
            if (!byStreetName)
                if ((rc = tolerate(FindLocalities(input, false), ERR_VALIDATE_LOCALITIES_FULL)))
                    return rc;
            if ((rc = tolerate(FindLobbies(input), ERR_VALIDATE_LOCALITIES_FULL)))
                return rc;
            if (input.StreetName[0] && (!AmasCompliant() || gnaf))
                if ((rc = tolerate(AddBorderLocalities(firstLocality), ERR_VALIDATE_LOCALITIES_FULL)))
                    return rc;
            // One clue or none gives 'A', two or more 'B': a state alone counts 1, a state with a
            // locality 2. This replaces an earlier reason, unlike the assignments that ask for a
            // blank errorCode first.
            if (!localityCount) {
                const int given = (input.PostalNumber != 0) + (input.State[0] != 0) + (input.LocalityName[0] != 0);
                errorCode = given <= 1 ? 'A' : 'B';
            }
            for (int l = firstLocality; l < localityCount; ++l) {
                // The count before the call separates the groups this locality adds, so that
                // ambiguity is marked from there on.
                const int before = groupCount;
                if ((rc = tolerate(FindGroups(input, l), ERR_VALIDATE_GROUPS_FULL)))
                    return rc;
                if (input.StreetName[0])
                    if ((rc = MarkAmbiguousGroups(before)) != 0)
                        return rc;
            }
            if (!groupCount)
                if ((rc = tolerate(FindGroupsAndLocalities_LocInStreet(input), ERR_VALIDATE_LOCALITIES_FULL)))
                    return rc;
            // The delivery point may be known by a lobby name typed in almost any field, so four
            // texts are tried in turn. The state is left out when it equals the locality, which
            // would repeat a search.
            if (nz && input.PostalType[0] && input.PostalNumber && !db.HaveLobbyIndex()) {
                const char* texts[] = {input.BuildingName1, input.LocalityName,
                                       std::strcmp(input.State, input.LocalityName) ? input.State : "",
                                       validation::StreetAsEntered(input)};
                for (const char* text : texts)
                    if (text[0])
                        if ((rc = FindByLobbyName(input, text)) != 0)
                            return rc;
            }
            if (nz) {
                // errorCode is blanked for the search by state and put back unless a state was
                // found, so an attempt that led nowhere does not hide the earlier reason.
                const int kept = errorCode;
                errorCode = ' ';
                bool stateFound = false;
                rc = db.StateIndex().IsLoaded() ? FindGroupsByState(input, stateFound)
                                                : FindGroupsByStateOld(input, stateFound);
                if (!stateFound)
                    errorCode = kept;
                if (!groupCount && rc == 0)
                    rc = FindGroupsInFoundStates(input);
                // Two kinds of full list can come out of this step, which is why both are let
                // through here by hand where tolerate accepts just one.
                if (rc && rc != ERR_VALIDATE_LOCALITIES_FULL && rc != ERR_VALIDATE_GROUPS_FULL)
                    return rc;
            }
            if (nz && !groupCount)
                if ((rc = tolerate(FindNzTwiceSlippedStreet(input), ERR_VALIDATE_GROUPS_FULL)))
                    return rc;
            // Nothing was found and no reason stands yet: 'F' if a street was typed, 'G' for a
            // postal type, 'I' for neither.
            if (!groupCount && errorCode == ' ')
                errorCode = input.StreetName[0] ? 'F' : input.PostalType[0] ? 'G' : 'I';
        }

        // Passes over the candidates.
        DoDoubleStreetTypeCheck();
        // When locality and street contradict each other's choice, no points are sought at all and
        // the record ends with a reason and no address.
        if (HaveLocalityStreetAmbiguity()) {
            localityStreetAmbiguity = true;
            if (errorCode == ' ')
                errorCode = 'S';
            if (randomGeocodes && AllGeocodesNull())
                if ((rc = LookupGifRandomGroups()) != 0)
                    return rc;
        }
        if (nz) {
            PreferExactStreetOverLocality();
            PreferCityToSynonymSuburb(input);
            PreferCityToSynonymCity(input);
            MarkStreetAmbiguity(input);
            if ((rc = DontMatchToFarLocalities(input)) != 0)
                return rc;
            if (input.InputFlags & 0x1000)
                MarkWorseGroups();
        }
        // Points are read only for groups not excluded by now, so a pass that judges groups by
        // their street or locality belongs above this loop, and one that compares points below it.
        if (!localityStreetAmbiguity)
            for (int g = 0; g < groupCount; ++g)
                if (!groups[g].excluded)
                    if ((rc = tolerate(FindPoints(input, g), ERR_VALIDATE_POINTS_FULL)))
                        return rc;
        if (nz) {
            if (groupCount > 1) {
                MarkAmbiguousStateMatches();
                PreferExactStreetOverSuburb();
                DoNzRegionCheck2();
            }
            if ((rc = ComparePointsToOldPostcodes(input.Postcode)) != 0)
                return rc;
            if (byStreetName)
                if ((rc = MarkAmbiguousLocalitiesNz(input)) != 0)
                    return rc;
        }
        // The letter names the most specific detail typed, tested in this order: street number,
        // postal number, lot, postal type, and 'P' when none was given.
        if (!pointCount && errorCode == ' ')
            errorCode = input.StreetNumber1  ? 'L'
                        : input.PostalNumber ? 'M'
                        : input.LotNumber[0] ? 'N'
                        : input.PostalType[0] ? 'O'
                                              : 'P';
        if ((rc = AddSamePostcodeMatches(input)) != 0)
            return rc;

        // Post centres, buildings and points of interest.
        const char* poiName = validation::PoiName(input).c_str();
        if (nz && input.BuildingName1[0] && !AmasCompliant() && !pointCount)
            if ((rc = FindByPostCentre(input)) != 0)
                return rc;
        // When points of interest take precedence, a hit discards the address points already
        // found, so that the two do not compete in the choice.
        if (poiFirst && poiName[0]) {
            if ((rc = FindByPointsOfInterest(input, poiName)) != 0)
                return rc;
            if (poiCount)
                pointCount = 0;
        }
        // Building and place names are a last resort: they are tried only when localities are
        // known but neither a point nor a point of interest has been found.
        if (!AmasCompliant() && !pointCount && localityCount && !poiCount) {
            if (input.BuildingName1[0]) {
                if ((rc = tolerate(FindByBuilding(input, input.BuildingName1, true, false), ERR_VALIDATE_POINTS_FULL)))
                    return rc;
                if (preferPoi || !input.StreetName[0])
                    if ((rc = FindByPointsOfInterest(input, input.BuildingName1)) != 0)
                        return rc;
                if (!pointCount && !nz)
                    if ((rc = FindByPostOffice(input)) != 0)
                        return rc;
            } else if (!groupCount) {
                const std::string text =
                    validation::StreetAsEntered(input)[0] ? validation::StreetAsEntered(input) : input.StreetName;
                if (!text.empty()) {
                    // The street number is lent to the building search as a flat, so "5 ROSE
                    // COURT" can be unit 5 of a building called ROSE COURT. It is lent only when
                    // the flat is empty, which is why clearing the field afterwards restores the
                    // input.
                    const bool numberAsFlat = input.StreetNumber1 && !input.StreetNumber2 && !input.FlatNumber[0];
                    if (numberAsFlat)
                        CopyField(input.FlatNumber, std::to_string(input.StreetNumber1).c_str());
                    rc = tolerate(FindByBuilding(input, text.c_str(), false, false, numberAsFlat),
                                  ERR_VALIDATE_POINTS_FULL);
                    // Restored before rc is examined and before the next search, which must see
                    // the address as typed.
                    if (numberAsFlat)
                        input.FlatNumber[0] = 0;
                    if (rc)
                        return rc;
                    if ((rc = FindByPointsOfInterest(input, text.c_str())) != 0)
                        return rc;
                }
            }
            if (poiName[0] && !poiFirst && (!groupCount || (preferPoi && !poiCount)))
                if ((rc = FindByPointsOfInterest(input, poiName)) != 0)
                    return rc;
            // A single point of interest outranks the points of the building search when it is
            // preferred; with several, those points stay.
            if (preferPoi && poiCount == 1)
                pointCount = 0;
        } else if (!AmasCompliant() && !localityCount && poiName[0] && !poiFirst) {
            if ((rc = FindByPointsOfInterest(input, poiName)) != 0)
                return rc;
        }
        // The RD number is compared in one of two places: in the set's own records when the format
        // has the New Zealand layout, else through the geocode located at the start.
        if (nz) {
            ScoreNzLobbyNames(input);
            if (db.GetPafVersion().ArfFormat & ArfFormatNzLayout)
                rc = ScoreRdNumbers(validation::RdNumber(input));
            else if (rdGeocodeIndex >= 0)
                rc = ScoreRdNumbers(geocodes[rdGeocodeIndex], validation::RdNumber(input));
            if (rc)
                return rc;
        }
        if (nz || !AmasCompliant())
            ResolveAmbiguityUsingBuildingName(input);

        // Choice.
        int error = errorCode;
        if ((rc = FindBestMatch(chosen, matchFlags, error)) != 0)
            return rc;
        errorCode = error;
        // Three objections to the best candidate, asked in order until one holds. A refusal clears
        // chosen, and the step below gives it the reason 'S' if none is set.
        if (chosen >= 0) {
            bool otherKeepsDetail = false;
            if ((rc = OtherStreetKeepsDetail(input, chosen, matchFlags, otherKeepsDetail)) != 0)
                return rc;
            if (!otherKeepsDetail && (rc = HouseHasTypedUnit(input, chosen, otherKeepsDetail)) != 0)
                return rc;
            if (!otherKeepsDetail && (rc = PlaceShortForAnother(input, chosen, matchFlags, otherKeepsDetail)) != 0)
                return rc;
            if (otherKeepsDetail)
                chosen = -1;
        }
        // Called with or without a choice standing, so the tests that follow must look at chosen
        // afresh.
        if ((rc = TownOnlyStreetChoice(input, chosen, matchFlags)) != 0)
            return rc;
        if (!geocodes.empty() && pointCount && chosen < 0)
            if ((rc = LookupGifAmbiguousBestMatching(&matchFlags)) != 0)
                return rc;
        if (nz && chosen >= 0 && IsAmbiguousRange(input, chosen)) {
            // Marked in both places: matchFlags decides the outcome here, and the point's own
            // flags keep the stored candidate in agreement.
            matchFlags |= PEN_NUMBER_IN_RANGE;
            points[chosen].flags |= PEN_NUMBER_IN_RANGE;
        }
        if (chosen < 0) {
            if (errorCode == ' ')
                errorCode = 'S';
        } else {
            PointFound& p = points[chosen];
            // The order is the ranking: ambiguity hides a number that falls in a range, which in
            // turn hides a missing unit.
            if (matchFlags & PEN_AMBIGUOUS) {
                errorCode = 'Q';
            } else if (matchFlags & PEN_NUMBER_IN_RANGE) {
                errorCode = 'R';
            } else if (matchFlags & PEN_NOT_PRIMARY_POINT) {
                // Outside New Zealand this is always true. There a missing unit ends in 'Z'; a New
                // Zealand house is accepted instead, with its unit details and identifier cleared,
                // or with just the flag removed when there were no details on either side.
                const bool details = !nz || p.point.PointRecno || p.point.StreetNumberSuffix1[0] ||
                                     input.StreetNumberSuffix1[0] || p.point.FlatNumber[0] || input.FlatNumber[0];
                if (details && !nz) {
                    errorCode = 'Z';
                    zFlags = matchFlags & ~0x37C0ull;
                } else if (details) {
                    p.point.ClearSecondaryInfo(false);
                    p.point.AddressId[0] = 0;
                    matchFlags &= ~PEN_NOT_PRIMARY_POINT;
                    p.flags &= ~PEN_NOT_PRIMARY_POINT;
                    keptWithoutUnit = true;
                } else {
                    matchFlags &= ~PEN_NOT_PRIMARY_POINT;
                    p.flags &= ~PEN_NOT_PRIMARY_POINT;
                }
            }
        }
        // Done after the choice, so that the search and the comparisons worked on the street name
        // as typed.
        if (chosen >= 0 && (matchFlags & PEN_SUFFIX_IN_STREET_NAME))
            moveStreetLetter();
        // Clears bits 0, 17 and 50 of the match word, and bit 40 as well when suffix differences
        // are to be ignored, so that they count neither as errors nor in the flags written later.
        matchFlags &= ignoreSuffixDifference ? 0xFFFBFEFFFFFDFFFEull : 0xFFFBFFFFFFFDFFFEull;
        if (chosen >= 0 && (matchFlags & PEN_NOT_PRIMARY_POINT)) {
            PointFound& p = points[chosen];
            // The geocodes are looked up first, while the point still has its identifier and unit
            // details; the lines below erase them. The point stays chosen, so the address is still
            // returned, without a DPID.
            if ((rc = LookupGifPoint(p, input, false, false)) != 0)
                return rc;
            p.point.Dpid = 0;
            p.point.AddressId[0] = 0;
            p.point.ClearSecondaryInfo(false);
            WithholdDpid(chosen, matchFlags);
        }
        // Here the point is dropped altogether; its reason, 'Q' or 'R', was set above.
        if (chosen >= 0 && (matchFlags & (PEN_AMBIGUOUS | PEN_NUMBER_IN_RANGE)))
            chosen = -1;
        if (nz && chosen >= 0 && (matchFlags & PEN_NZ_LOBBY_MISMATCH) &&
            ((matchFlags & (0x1086000000000ull | PEN_EXTRA_LOCALITY | PEN_SYNONYM_LOCALITY)) ||
             validation::SecondLocality(input)[0])) {
            chosen = -1;
            errorCode = 'V';
        }
        // Clears bits 45 and 46 when a spelling difference stands beside a missing or wrong
        // locality. It comes before the error count below, which is given matchFlags.
        if ((matchFlags & PEN_LOCALITY_SPELLING) && (matchFlags & (PEN_LOCALITY_MISSING | PEN_LOCALITY_WRONG)))
            matchFlags &= 0xFFFF9FFFFFFFFFFFull;
        // The line names another real locality exactly, whose postcode is
        // not the typed one: a point of the typed postcode's locality, of a
        // name far from the typed one, whose street differs from the typed
        // one too is no answer (a misspelt name can read as the other's).
        if (!nz && chosen >= 0 && (matchFlags & (PEN_LOCALITY_WRONG | PEN_SAME_POSTCODE_LOCALITY)) &&
            (matchFlags & (PEN_SUFFIX_TYPE_BITS | PEN_STREET_SPELLING_BITS | PEN_TYPE_IN_STREET_NAME))) {
            const LocalityFound& own = localities[groups[points[chosen].groupIndex].localityIndex];
            const std::string typed = input.LocalityName, name = own.locality.LocalityName;
            // Half the length of the longer name: "SUNNYVALE" against "RICHMOND" gives 9 / 2 = 4,
            // so the names are far apart from five edits on.
            const int bound = static_cast<int>(std::max(typed.size(), name.size()) / 2);
            bool namedElsewhere = false;
            for (int l = 0; l < localityCount && !namedElsewhere; ++l) {
                const uint64_t word = localities[l].flags;
                // A locality qualifies when its postcode is wrong and nothing else is, apart from
                // a state that was not typed. Any further penalty bit rules it out.
                namedElsewhere = (word & PEN_POSTCODE_WRONG) && !(word & ~(PEN_POSTCODE_WRONG | PEN_STATE_MISSING));
            }
            if (namedElsewhere && !typed.empty() && StreetEdits(typed, name, bound) > bound) {
                chosen = -1;
                if (errorCode == ' ')
                    errorCode = 'S';
            }
        }
        bool suburbAnswers = false;
        // The excuses are tried in turn and the first that holds saves the match.
        // SuburbNamesOnePoint comes last; its failure also enters the branch, where rc tells an
        // error from a plain refusal.
        if (chosen >= 0 && CheckForTooManyErrors(matchFlags, input) &&
            !AnswersPastTheCount(chosen, matchFlags, input) && !TwiceSlippedTownExcused(matchFlags, input) &&
            ((rc = SuburbNamesOnePoint(input, chosen, matchFlags, suburbAnswers)) != 0 || !suburbAnswers)) {
            if (rc)
                return rc;
            errorCode = 'U';
            // Saved for the AmendedFlag: the fallbacks below may overwrite matchFlags, while a 'U'
            // record has to show the differences that caused the refusal.
            rejectFlags = matchFlags;
            chosen = -1;
        }
    } else if (fromExact) {
        // The exact match's outcome.
        if (matchFlags & PEN_SUFFIX_IN_STREET_NAME)
            moveStreetLetter();
        matchFlags &= ~(PEN_NUMBER_COMPARED | PEN_SUFFIX_IN_STREET_NAME);
        if (matchFlags & PEN_AMBIGUOUS) {
            chosen = -1;
            errorCode = 'Q';
        } else if (matchFlags & PEN_NUMBER_IN_RANGE) {
            chosen = -1;
            errorCode = 'R';
        } else if (matchFlags & PEN_NOT_PRIMARY_POINT) {
            // In contrast to a searched candidate, an exact match that lacks the unit is given up
            // here, and the fallbacks may still supply the street or locality.
            chosen = -1;
            errorCode = 'Z';
            zFlags = matchFlags & ~0x37C0ull;
        }
    }

    // Final checks of a chosen point.
    PafRec result;
    if (chosen >= 0) {
        PointFound& p = points[chosen];
        // The user named a house of several units without any unit: the address is returned with
        // 'X' and no DPID. A flat number does not stand in the way if it was really the first part
        // of a range written with a slash.
        if (p.point.PrimaryPointFlag == 'P' && !input.StreetNumberSuffix1[0] && !input.StreetNumberSuffix2[0] &&
            !input.StreetNumberPrefix1[0] && !input.FlatType[0] && !input.LevelNumber[0] && !input.Level[0] &&
            (!input.FlatNumber[0] || (matchFlags & PEN_SLASH_TO_RANGE))) {
            if (!geocodes.empty())
                if ((rc = LookupGifPoint(p, input, true, false)) != 0)
                    return rc;
            errorCode = 'X';
            // Bit 0x100 means that ErrorFlag shows the letter although an address was found.
            validityFlags |= 0x100;
            p.point.Dpid = 0;
            p.point.AddressId[0] = 0;
            WithholdDpid(chosen, matchFlags);
        } else if (p.point.PrimaryPointFlag == 'D' && p.point.PointRecno == 0) {
            errorCode = 'W';
            chosen = -1;
        } else if (nz && (matchFlags & PEN_LOCALITY_WRONG)) {
            const LocalityRec& l = localities[groups[p.groupIndex].localityIndex].locality;
            // Compared with the locality as typed, since the cleaned text may differ from the
            // alias.
            if (db.IsInvalidSuburbAlias(userLocality.c_str(), l.LocalityName, l.State)) {
                errorCode = 'B';
                chosen = -1;
            }
        }
    }
    if (chosen >= 0) {
        PointFound& p = points[chosen];
        GroupFound& g = groups[p.groupIndex];
        LocalityFound& l = localities[g.localityIndex];
        // Copies, taken after identifiers were blanked in the lists. Changes to the list entries
        // from here on no longer reach these parts of the result.
        result.Locality = l.locality;
        result.Group = g.group;
        result.Point = p.point;
        result.Synonym = l.synonym;
        result.BorderLocality = l.border;
        result.AlternStreet = g.alternate;
        // A 'Z' that kept its point: the letter is shown through bit 0x100, and the flag is
        // removed so that it is not reported as a difference too.
        if (matchFlags & PEN_NOT_PRIMARY_POINT) {
            errorCode = 'Z';
            validityFlags |= 0x100;
            matchFlags &= ~PEN_NOT_PRIMARY_POINT;
        } else if (matchFlags & 0x1600) {
            // In New Zealand a secondary difference is forgiven when neither side has a suffix,
            // prefix or flat and the house has no units. A typed level still sets bit 1.
            bool excused = false;
            if (nz && !keptWithoutUnit && !input.StreetNumberSuffix1[0] && !input.StreetNumberPrefix1[0] &&
                !input.FlatNumber[0] && !p.point.StreetNumberSuffix1[0] && !p.point.StreetNumberPrefix1[0] &&
                !p.point.FlatNumber[0] && p.point.PointRecno) {
                bool units = false;
                if ((rc = HouseHasUnits(p, units)) != 0)
                    return rc;
                if (!units) {
                    excused = true;
                    if (input.Level[0] && p.point.PointRecno)
                        validityFlags |= 1;
                    else
                        secondaryPenaltyExcused = true;
                }
            }
            if (!excused)
                validityFlags |= 1;
            // Only the result loses its identifier; p.point keeps it, because the geocode lookup
            // below still works from p.
            if (nz && (validityFlags & 1) && db.GetPafVersion().databaseKind == DatabaseNzPaf) {
                result.Point.Dpid = 0;
                result.Point.AddressId[0] = 0;
            }
        }
        if (p.point.PrimaryPointFlag && !p.point.FinalAddressFlag)
            validityFlags |= 0x40;
        if (!geocodes.empty())
            if ((rc = LookupGifPoint(p, input, errorCode != 'Z', (validityFlags & 1) != 0)) != 0)
                return rc;
        // Handed the texts saved before the clean-up. What it retains is reported in keptFlags,
        // apart from matchFlags, so that the AmendedFlag can list the two separately.
        if ((rc = KeepUsersInfo(&l, &g, input, userLocality.c_str(), userStreet.c_str(), rdGeocodeIndex,
                                keptWithoutUnit, matchFlags, result, keptFlags, validityFlags)) != 0)
            return rc;
    }
    // With no point left, the best street is tried and then the best locality. Ambiguous cases are
    // skipped, as one candidate must not be favoured. geocodeTaken tells the locality step whether
    // the street step already supplied the geocodes.
    if (chosen < 0 && !localityStreetAmbiguity && !exactAmbiguous) {
        int error = errorCode;
        if (groupCount) {
            int firstBest = -1;
            if ((rc = FindBestGroupMatch(rdGeocodeIndex, input, chosen, firstBest, validityFlags, error, matchFlags,
                                         result, geocodeTaken)) != 0)
                return rc;
        }
        if (chosen < 0 && localityCount)
            if ((rc = FindBestLocalityMatch(input, userStreet.c_str(), validityFlags, error, chosen, matchFlags,
                                            result, !geocodeTaken)) != 0)
                return rc;
        errorCode = error;
    }
    // Whatever the fallbacks filled in, a result without a chosen point carries no identifier at
    // any level.
    if (chosen < 0) {
        result.Point.Dpid = 0;
        result.Group.GroupDID[0] = 0;
        result.Locality.LocalityDID[0] = 0;
        if (input.InputFlags & 0x40)
            FindBestLastLine(result.Locality, (input.InputFlags & 0x80) != 0);
    }
    if (nz && chosen >= 0 && (matchFlags & PEN_BUILDING_MATCH) &&
        std::strcmp(input.PostalType, "COUNTER DELIVERY") == 0 && !input.StreetName[0]) {
        matchFlags &= ~PEN_BUILDING_MATCH;
        CopyField(result.Group.PostalType, input.PostalType);
    }

    // The flags.
    char amend[128] = "";
    if (chosen < 0) {
        const char letter[2] = {static_cast<char>(errorCode), 0};
        CopyField(result.ErrorFlag, letter);
        // Without a point there is no result to compare with, hence the null. The flags come from
        // the copies saved at the moment of refusal.
        if (errorCode == 'U') {
            betterCandidateFiltered = false;
            WriteAmendFlag(amend, rejectFlags, input, nullptr);
        } else if (nz && errorCode == 'Z') {
            WriteAmendFlag(amend, zFlags, input, nullptr);
        }
    } else {
        // Bit 4 records that something differs from what was typed, or that a second locality was
        // given.
        if (validation::SecondLocality(input)[0] || matchFlags)
            validityFlags |= 4;
        if (validityFlags & 0x100) {
            const char letter[2] = {static_cast<char>(errorCode), 0};
            CopyField(result.ErrorFlag, letter);
        } else {
            // Written as a decimal sum: bits 0x40, 4 and 1 together give "69", and a match without
            // remarks gives "0".
            CopyField(result.ErrorFlag, std::to_string(validityFlags).c_str());
        }
        // Differences and kept details are written as two parts when both exist. The blank
        // overwrites the terminator of the first part and the second call continues behind it.
        if (((validityFlags & 2) && (validityFlags & 4)) || ((validityFlags & 0x100) && keptFlags)) {
            char* end = WriteAmendFlag(amend, matchFlags, input, &result);
            *end++ = ' ';
            // These members describe the match, so they are reset before the part on kept details
            // is written.
            secondaryPenaltyExcused = false;
            betterCandidateFiltered = false;
            WriteAmendFlag(end, keptFlags, input, &result);
        } else {
            WriteAmendFlag(amend, matchFlags | keptFlags, input, &result);
        }
        if (optionC && nz)
            if ((rc = CheckForCorrectNzPostcode(input, result)) != 0)
                return rc;
    }
    CopyField(result.AmendedFlag, amend);

    // Output.
    for (const GeocodeBuffer& b : geocodes)
        result.GifFlags += b.cLevelCode;
    std::string line;
    result.WriteDelimited(line, options.cDelimiter, true, db.Codes(), formatFlags, nz);
    // The record is complete by now; a caller without a buffer simply gets the size error.
    if (!output || size == 0)
        return ERR_PAF_BUFFER_TOO_SMALL;
    // Strictly less, to leave room for the terminator: a buffer of 100 takes a record of 99
    // characters.
    if (line.size() < size) {
        std::memcpy(output, line.c_str(), line.size() + 1);
        // The geocodes start on the record's terminator. With a buffer of 4096 and a record of 300
        // they have 3796 bytes left.
        return WriteGeocodes(geocodes, options.cDelimiter, output + line.size(), static_cast<int>(size - line.size()),
                             true);
    }
    // A record that does not fit is cut to size - 1 characters and still terminated, without
    // geocodes, and the caller learns of it from the return code.
    std::memcpy(output, line.c_str(), size - 1);
    output[size - 1] = 0;
    return ERR_PAF_BUFFER_TOO_SMALL;
}

// A point whose DPID is withheld: with loose matching off, a result with
// more than a locality-spelling difference loses the street's identifier,
// and with more than state and locality-spelling differences the
// locality's too.
void AnzValidate::WithholdDpid(int chosen, uint64_t matchFlags) {
    const PointFound& p = points[chosen];
    if (!LooseMatching() && (matchFlags & ~PEN_LOCALITY_SPELLING) && !gnaf) {
        // Blanks the entries in the candidate lists, so the call has to come before they are
        // copied into the result.
        GroupFound& g = groups[p.groupIndex];
        g.group.GroupDID[0] = 0;
        // The mask spares bits 37 to 41: a match that differs only in those keeps the locality's
        // identifier and loses the street's.
        if (matchFlags & ~0x3E000000000ull)
            localities[g.localityIndex].locality.LocalityDID[0] = 0;
    }
}

// Whether any point of the same house, from its first record to this one,
// has a flat, a number prefix or a suffix.
int AnzValidate::HouseHasUnits(const PointFound& p, bool& units) {
    // Set before anything can fail, so units has a value even when an error is returned.
    units = false;
    const GroupRec& g = groups[p.groupIndex].group;
    PafRec read;
    // A group without a first record (0) is not read at all and counts as having no units. The
    // record of the point itself is included.
    for (long r = static_cast<long>(g.FirstPointRecno); r > 0 && r <= static_cast<long>(p.point.PointRecno); ++r) {
        if (int rc = db.ReadPointRec(r, read))
            return rc;
        const PointRec& q = read.Point;
        // The group's records cover other houses too; both numbers must agree, so 12 and 12-14 are
        // different houses.
        if (q.StreetNumber1 != p.point.StreetNumber1 || q.StreetNumber2 != p.point.StreetNumber2)
            continue;
        if (q.FlatType[0] || q.FlatNumber[0] || q.StreetNumberPrefix1[0] || q.StreetNumberSuffix1[0]) {
            // One unit settles the question, and the remaining records are not read.
            units = true;
            return 0;
        }
    }
    return 0;
}
