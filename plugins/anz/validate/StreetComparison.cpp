// Whether one group record (a street, or a postal delivery group) can be the
// street of the input, and the street part of its penalty word. Input street
// names arrive misspelt, with the type or suffix glued to the name or written
// into it, with a leading THE, with swapped words, with the house-number
// suffix or the locality written into the street: a fixed sequence of
// readings is tried, the first that matches decides the spelling bits, and
// the closing steps add the type and suffix bits it did not account for.

#include "plugins/anz/validate/AnzValidate.h"

#include "common/text/Fuzzy.h"

#include "plugins/anz/validate/ValidationInput.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using validation::BlankedCopy;
using validation::DropFirstAnd;
using validation::WithoutBlanks;

namespace {

struct TypeWord {
    const char* full;
    const char* abbreviation;
};
const TypeWord kTypeWords[] = {{"STREET", "ST"},   {"ROAD", "RD"},       {"AVENUE", "AVE"},  {"COURT", "CT"},
                               {"DRIVE", "DR"},    {"PLACE", "PL"},      {"CLOSE", "CL"},    {"CRESCENT", "CRES"},
                               {"BOULEVARD", "BVD"}, {"PARADE", "PDE"},  {"HIGHWAY", "HWY"}, {"TERRACE", "TCE"},
                               {"GROVE", "GR"},    {"CIRCLE", "CIR"},    {"PARKWAY", "PKWY"}, {"COMMON", "CMMN"}};

const char* const kDirections[] = {"NORTH", "SOUTH", "EAST", "WEST"};

bool IsBox(const char* postalType) {
    return std::strcmp(postalType, "PO BOX") == 0 || std::strcmp(postalType, "GPO BOX") == 0;
}

bool IsDirection(const std::string& word) {
    for (const char* d : kDirections)
        if (word == d)
            return true;
    return false;
}

// Texts joined by single blanks, empty parts left out, into out.
void JoinInto(std::string& out, std::initializer_list<std::string_view> parts) {
    out.clear();
    for (const std::string_view p : parts) {
        if (p.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += p;
    }
}

std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    JoinInto(out, parts);
    return out;
}

uint64_t Grade(int differences) {
    if (differences <= 0)
        return 0;
    if (differences == 1)
        return PEN_STREET_SPELLING_1;
    if (differences == 2)
        return PEN_STREET_SPELLING_2;
    return PEN_STREET_SPELLING_1 | PEN_STREET_SPELLING_2;
}

// The "nearly" of the street readings: first letters equal, digits exact.
bool NearlyStreet(const std::string& a, const std::string& b, bool& exact) {
    return validation::NearlyNoDigits(a.c_str(), b.c_str(), exact);
}

// Whether a short word that is no type is one of the common types misspelt:
// one letter from its abbreviation (CRS for CRES), or letters of its full
// word in order from its first (WY for WAY, GRV for GROVE); and not the type
// recordType (an abbreviation).
bool MisspeltOtherType(std::string_view word, const std::string& recordType) {
    if (word.size() < 2)
        return false;
    // The types written in full in the releases besides those above.
    static const TypeWord kWrittenInFull[] = {{"WAY", "WAY"}, {"LANE", "LANE"}};
    const std::string text(word);
    auto misspelt = [&](const TypeWord& t) {
        const std::string_view full(t.full), abbreviation(t.abbreviation);
        if (word[0] != full[0] || recordType == abbreviation)
            return false;
        size_t at = 0;
        for (size_t i = 0; i < full.size() && at < word.size(); ++i)
            at += full[i] == word[at];
        return at == word.size() || CompareStrings2(text.c_str(), t.abbreviation, 1, false) <= 1;
    };
    return std::any_of(std::begin(kTypeWords), std::end(kTypeWords), misspelt) ||
           std::any_of(std::begin(kWrittenInFull), std::end(kWrittenInFull), misspelt);
}

// Whether a type is typed apart that is not the record's (as its
// abbreviation or written in full).
bool OtherTypeTyped(const std::string& inType, const std::string& recordType, const std::string& inTypeFull,
                    const std::string& recordTypeFull) {
    return !inType.empty() && inType != recordType && inType != recordTypeFull &&
           (inTypeFull.empty() || inTypeFull != recordTypeFull);
}

}  // namespace

void AnzValidate::MakeStreetInputTexts(const TestPafRec& input, const char* name, StreetInputTexts& t) {
    t.inputName = name ? name : input.StreetName;
    if (nz)
        t.inputName = BlankedCopy(t.inputName.c_str());
    const std::string typed = t.inputName;
    if (!AmasCompliant())
        DropFirstAnd(t.inputName);
    t.joinedTyped = typed != t.inputName ? WithoutBlanks(typed) : std::string();
    t.inType = input.StreetType;
    t.inSuffix = input.StreetSuffix;
    t.whole = validation::StreetAsEntered(input);
    t.typeWord = validation::TypeWordInName(input);
    t.wholeSpelled = t.whole;
    if (validation::EndsWith(t.wholeSpelled, " STH"))
        t.wholeSpelled.replace(t.wholeSpelled.size() - 3, 3, "SOUTH");
    else if (validation::EndsWith(t.wholeSpelled, " NTH"))
        t.wholeSpelled.replace(t.wholeSpelled.size() - 3, 3, "NORTH");
    t.withType.clear();
    if (!t.inType.empty()) {
        const std::string& full = db.ExpandedStreetWord(false, t.inType);
        t.withType = t.inputName + " " + (full.empty() ? t.inType : full);
    }
    t.joinedInput = WithoutBlanks(t.inputName);
}

const AnzValidate::StreetInputTexts& AnzValidate::GroupSearchTexts(const TestPafRec& input) {
    const bool amas = AmasCompliant();
    const char* whole = validation::StreetAsEntered(input);
    const char* typeWord = validation::TypeWordInName(input);
    if (groupTextsMade && groupTextsNz == nz && groupTextsAmas == amas && groupTextsName == input.StreetName &&
        groupTextsType == input.StreetType && groupTextsSuffix == input.StreetSuffix && groupTextsWhole == whole &&
        groupTextsTypeWord == typeWord)
        return groupTexts;
    MakeStreetInputTexts(input, nullptr, groupTexts);
    groupTextsMade = true;
    groupTextsNz = nz;
    groupTextsAmas = amas;
    groupTextsName = input.StreetName;
    groupTextsType = input.StreetType;
    groupTextsSuffix = input.StreetSuffix;
    groupTextsWhole = whole;
    groupTextsTypeWord = typeWord;
    return groupTexts;
}

uint64_t AnzValidate::CompareGroups(const TestPafRec& input, const PafRec& record, const LocalityFound& locality,
                                    const char* name, bool strict) {
    StreetInputTexts texts;
    MakeStreetInputTexts(input, name, texts);
    return CompareGroups(input, record, locality, name, strict, texts);
}

uint64_t AnzValidate::CompareGroups(const TestPafRec& input, const PafRec& record, const LocalityFound& locality,
                                    const char* name, bool strict, const StreetInputTexts& texts) {
    const GroupRec& group = record.Group;
    const uint64_t localityWord = locality.flags;

    // Postal delivery groups.
    if (group.PostalType[0]) {
        if (std::strcmp(group.PostalType, input.PostalType) != 0) {
            if (!IsBox(group.PostalType) || !IsBox(input.PostalType))
                return PEN_NO_MATCH;
            if (localityWord & PEN_POSTCODE_BITS) {
                if (errorCode == ' ')
                    errorCode = 'V';
                return PEN_NO_MATCH;
            }
        }
        if (!IsBox(group.PostalType))
            return 0;
        const bool named = locality.locality.LocalityName[0] != 0;
        const bool doubtful = ((localityWord & PEN_LOCALITY_NAME_BITS) && named) ||
                              (localityWord & (PEN_LOCALITY_ABBREVIATION | PEN_LOCALITY_DIRECTION_MOVED)) ||
                              ((localityWord & PEN_EXTRA_LOCALITY) && !nz) ||
                              ((localityWord & PEN_SYNONYM_LOCALITY) && locality.synonym.SynonymValid);
        if (!doubtful)
            return 0;
        const uint64_t w = localityWord & ~PEN_STATE_MISSING;
        if (!AmasCompliant()) {
            if (w == PEN_LOCALITY_ABBREVIATION || w == PEN_LOCALITY_DIRECTION_MOVED || w == PEN_EXTRA_LOCALITY ||
                w == PEN_SYNONYM_LOCALITY)
                return 0;
            if (w == PEN_LOCALITY_WRONG && input.LocalityName[0] && named &&
                (std::strstr(input.LocalityName, locality.locality.LocalityName) ||
                 std::strstr(locality.locality.LocalityName, input.LocalityName)))
                return 0;
        }
        if (errorCode == ' ')
            errorCode = 'V';
        return PEN_NO_MATCH;
    }
    if (!group.StreetName[0])
        return PEN_NO_MATCH;

    // Streets.
    const AlternStreetRec& alternate = record.AlternStreet;
    const bool hasAlternate = alternate.AlternateStreetName[0] != 0;
    uint64_t word = hasAlternate ? PEN_ALTERNATE_STREET : 0;
    const char* const ownText = hasAlternate ? alternate.AlternateStreetName : group.StreetName;
    const std::string_view ownName(ownText);
    std::string& recordName = streetScratch0;
    validation::BlankedCopyInto(ownText, recordName);
    const std::string recordType = hasAlternate ? alternate.AlternateStreetType : group.StreetType;
    const std::string recordSuffix = hasAlternate ? alternate.AlternateStreetSuffix : group.StreetSuffix;
    if (!AmasCompliant())
        DropFirstAnd(recordName);
    const std::string& inputName = texts.inputName;
    const std::string& inType = texts.inType;
    const std::string& inSuffix = texts.inSuffix;
    const std::string& whole = texts.whole;
    const std::string& typeWord = texts.typeWord;
    const CodeRecs& codes = db.Codes();
    static const std::string kNone;
    const std::string& recordTypeFull = recordType.empty() ? kNone : db.ExpandedStreetWord(false, recordType);
    const std::string& recordSuffixFull = recordSuffix.empty() ? kNone : db.ExpandedStreetWord(true, recordSuffix);

    bool matched = false, typeDone = false, suffixDone = false, threeOrMore = false;
    bool exact = false;
    auto spelled = [&](bool equal) { return equal ? 0 : PEN_STREET_SPELLING_1; };
    auto oneOrTwo = [&](bool equal) { return equal ? PEN_STREET_SPELLING_1 : PEN_STREET_SPELLING_2; };
    // The type test of reading 3.
    auto typeOfWhole = [&]() {
        if (recordType.empty() && recordSuffix.empty())
            typeDone = suffixDone = true;
        else if (recordType == inType)
            word |= PEN_TYPE_MISSING;
    };

    // 1. Type glued to the name.
    if (!AmasCompliant() && inType.empty() && !recordType.empty() &&
        inputName.compare(0, recordName.size(), recordName) == 0) {
        const std::string rest = inputName.substr(recordName.size());
        matched = rest == recordType;
        for (const TypeWord& t : kTypeWords) {
            if (!matched && rest == t.full) {
                matched = true;
                if (recordType != t.abbreviation)
                    word |= PEN_TYPE_WRONG;
            }
        }
        if (!matched && rest.size() > 1 && rest[0] == ' ' && !recordTypeFull.empty() &&
            recordTypeFull.compare(0, rest.size() - 1, rest, 1, std::string::npos) == 0)
            matched = true;
        if (matched) {
            word |= PEN_STREET_SPELLING_1;
            typeDone = true;
        }
    }

    // 2. Similar.
    if (!matched) {
        int differences = 0;
        if (StringsSimilarStreets(recordName.c_str(), inputName.c_str(), differences)) {
            matched = true;
            threeOrMore = differences >= 3;
            word |= Grade(differences);
        }
    }

    // 3. The whole street text.
    if (!matched && !whole.empty() && NearlyStreet(recordName, whole, exact)) {
        matched = true;
        word |= spelled(exact);
        typeOfWhole();
    }

    // 4. A leading THE.
    if (!matched && !AmasCompliant()) {
        bool tried = false;
        if (recordName.compare(0, 4, "THE ") == 0) {
            tried = true;
            if (NearlyStreet(recordName.substr(4), whole, exact))
                matched = true;
        }
        if (!tried && whole.compare(0, 4, "THE ") == 0 && NearlyStreet(whole.substr(4), recordName, exact))
            matched = true;
        if (matched) {
            word |= PEN_STREET_SPELLING_1;
            typeOfWhole();
        }
    }

    // 5. The whole street with type and suffix.
    if (!matched && (!recordType.empty() || !recordSuffix.empty()) && !whole.empty()) {
        const std::string& text = texts.wholeSpelled;
        std::string& written = streetScratch1;
        std::string& writtenFull = streetScratch2;
        JoinInto(written, {ownName, recordType, recordSuffix});
        JoinInto(writtenFull, {ownName, recordTypeFull, recordSuffixFull});
        if (NearlyStreet(text, written, exact) || NearlyStreet(text, writtenFull, exact)) {
            matched = true;
        } else if (!inSuffix.empty()) {
            const std::string joined = Joined({inputName, inType, inSuffix});
            if (joined.size() <= 74 && NearlyStreet(joined, writtenFull, exact))
                matched = true;
        }
        if (matched) {
            word |= spelled(exact);
            typeDone = suffixDone = true;
        }
    }

    // 6. The suffix in the whole text.
    if (!matched && !inSuffix.empty()) {
        const size_t blank = whole.rfind(' ');
        if (blank != std::string::npos && NearlyStreet(whole.substr(0, blank), recordName, exact)) {
            matched = true;
            word |= spelled(exact);
            typeDone = true;
        }
    }

    // 7. A type word at the end of the input name.
    if ((!matched || threeOrMore) && !typeWord.empty()) {
        const size_t blank = inputName.rfind(' ');
        if (blank != std::string::npos) {
            int differences = 0;
            if (StringsSimilarStreets(recordName.c_str(), inputName.substr(0, blank).c_str(), differences)) {
                if (threeOrMore) {
                    if (differences == 1) {
                        word = (word & ~PEN_STREET_SPELLING_1) | PEN_TYPE_IN_STREET_NAME;
                    } else if (differences == 0) {
                        word = (word & ~(PEN_STREET_SPELLING_1 | PEN_STREET_SPELLING_2)) | PEN_TYPE_IN_STREET_NAME;
                    }
                } else {
                    matched = true;
                    word |= PEN_TYPE_IN_STREET_NAME | Grade(differences);
                }
            }
        }
    }

    // 8. The input type as part of the record name.
    if (!matched && recordType.empty() && !inType.empty()) {
        for (const TypeWord& t : kTypeWords) {
            if (inType != t.abbreviation)
                continue;
            const std::string candidate = inputName + " " + t.full;
            int differences = 0;
            if (StringsSimilarStreets(ownText, candidate.c_str(), differences)) {
                matched = true;
                word |= differences == 0 ? PEN_STREET_WORDING
                                         : differences == 1 ? PEN_STREET_SPELLING_1 : PEN_STREET_SPELLING_2;
            } else if (!AmasCompliant()) {
                const std::string a = candidate.compare(0, 4, "THE ") == 0 ? candidate.substr(4) : candidate;
                const std::string b(ownName.compare(0, 4, "THE ") == 0 ? ownName.substr(4) : ownName);
                if (NearlyStreet(a, b, exact)) {
                    matched = true;
                    word |= oneOrTwo(exact);
                }
            }
            if (matched)
                typeDone = true;
            break;
        }
    }

    // 9. The input type written out.
    if (!matched && !inType.empty()) {
        const std::string& candidate = texts.withType;
        if (candidate != whole && NearlyStreet(candidate, recordName, exact)) {
            matched = true;
            word |= oneOrTwo(exact);
            if (recordType.empty())
                typeDone = true;
        }
    }

    if (!AmasCompliant()) {
        // 10. The street-name variants.
        if (!matched && !name) {
            for (const std::string& variant : streetNameVariants) {
                if (!NearlyStreet(variant, recordName, exact))
                    continue;
                if (!exact && inputName.size() <= 3)
                    continue;
                matched = true;
                word |= exact ? PEN_STREET_WORDING : PEN_STREET_SPELLING_1;
                break;
            }
        }
        // 11. A direction word at the end of the name for a one-letter suffix.
        if (!matched && inSuffix.empty() && recordSuffix.size() == 1) {
            const size_t blank = inputName.rfind(' ');
            const std::string last = blank == std::string::npos ? "" : inputName.substr(blank + 1);
            if (!last.empty() && last[0] == recordSuffix[0] && IsDirection(last) &&
                NearlyStreet(inputName.substr(0, blank), recordName, exact)) {
                matched = true;
                suffixDone = true;
                word |= oneOrTwo(exact);
            }
        }
        // 12. The input suffix as part of the record name.
        if (!matched && !inSuffix.empty() && recordSuffix.empty()) {
            const std::string& full = db.ExpandedStreetWord(true, inSuffix);
            if (NearlyStreet(inputName + " " + (full.empty() ? inSuffix : full), recordName, exact)) {
                matched = true;
                suffixDone = true;
                word |= oneOrTwo(exact);
            }
        }
        // 13. Blanks.
        std::string& joinedName = streetScratch1;
        joinedName.clear();
        static const std::string kNoText;
        const std::string* inPointer = &kNoText;
        if (!matched) {
            for (const char c : recordName)
                if (c != ' ')
                    joinedName += c;
            inPointer = &texts.joinedInput;
            if (NearlyStreet(joinedName, *inPointer, exact)) {
                matched = true;
                word |= PEN_STREET_SPELLING_1;
            } else if (!texts.joinedTyped.empty() && NearlyStreet(joinedName, texts.joinedTyped, exact)) {
                // an AND that is a blank typed in a word (ST AND REWS)
                matched = true;
                word |= PEN_STREET_SPELLING_1;
            }
        }
        const std::string& in = *inPointer;
        // 14. The type joined to the name. Under New Zealand rules not
        // beside another type typed apart: the letters glued on are then the
        // name's own, misspelt (O'CONNELLLL TCE is no O'CONNELL CL).
        auto joinedWith = [&](const std::string& type) -> const std::string& {
            streetScratch3 = joinedName;
            streetScratch3 += type;
            return streetScratch3;
        };
        if (!matched && !recordType.empty() &&
            !(nz && OtherTypeTyped(inType, recordType, db.ExpandedStreetWord(false, inType), recordTypeFull))) {
            if (NearlyStreet(joinedWith(recordType), in, exact) ||
                (!recordTypeFull.empty() && NearlyStreet(joinedWith(recordTypeFull), in, exact))) {
                matched = true;
                typeDone = true;
                word |= PEN_STREET_SPELLING_1;
            }
        }
        // 15. The beginning of the type after the name.
        if (!matched && !recordType.empty() && inputName.size() > recordName.size() + 1 &&
            inputName.compare(0, recordName.size(), recordName) == 0 && inputName[recordName.size()] == ' ') {
            const std::string rest = inputName.substr(recordName.size() + 1);
            if (recordType.compare(0, rest.size(), rest) == 0 ||
                (!recordTypeFull.empty() && recordTypeFull.compare(0, rest.size(), rest) == 0)) {
                matched = true;
                word |= PEN_STREET_SPELLING_1;
            }
        }
        // 16. A leading THE of the record.
        if (!matched && recordName.compare(0, 4, "THE ") == 0 && NearlyStreet(recordName.substr(4), inputName, exact)) {
            matched = true;
            word |= PEN_STREET_SPELLING_1;
        }
        // 17. Extra words after the name.
        if (!matched && inputName.size() > recordName.size()) {
            const size_t blank = inputName.find(' ', recordName.size());
            const std::string prefix = inputName.substr(0, blank);
            bool prefixExact = false;
            if (blank != std::string::npos && validation::Nearly(prefix.c_str(), recordName.c_str(), prefixExact)) {
                const std::string rest = inputName.substr(blank + 1);
                if (!recordType.empty()) {
                    const size_t next = rest.find(' ');
                    const std::string typeText = next == std::string::npos ? "" : rest.substr(0, next);
                    if (next != std::string::npos && (typeText == recordType || typeText == recordTypeFull)) {
                        matched = true;
                        typeDone = true;
                        word |= oneOrTwo(prefixExact);
                        if (!recordSuffix.empty()) {
                            suffixDone = true;
                            const std::string after = rest.substr(next + 1);
                            const size_t end = after.find(' ');
                            if (end != std::string::npos) {
                                const std::string suffixText = after.substr(0, end);
                                if (suffixText != recordSuffix && suffixText != recordSuffixFull)
                                    word |= PEN_SUFFIX_WRONG;
                            } else {
                                word |= PEN_SUFFIX_MISSING;
                            }
                        }
                    }
                } else {
                    matched = true;
                    typeDone = true;
                    word |= oneOrTwo(prefixExact);
                }
            }
        }
        // 18. Two words swapped, for a hyphenated record name.
        if (!matched && ownName.find('-') != std::string::npos) {
            const size_t blank = inputName.find(' ');
            if (blank != std::string::npos && inputName.find(' ', blank + 1) == std::string::npos && blank > 3 &&
                inputName.size() - blank > 4) {
                const std::string swapped = inputName.substr(blank + 1) + " " + inputName.substr(0, blank);
                if (validation::Nearly(swapped.c_str(), recordName.c_str(), exact)) {
                    matched = true;
                    word |= oneOrTwo(exact);
                }
            }
        }
    }

    // 19. The house-number suffix written before the street name.
    if (!matched && streetLetterIsSuffix && inputName.size() > 2 &&
        NearlyStreet(inputName.substr(2), recordName, exact)) {
        matched = true;
        word |= PEN_SUFFIX_IN_STREET_NAME | spelled(exact);
    }

    // 20. A one-letter name: the street follows in the whole text.
    if (!matched && inputName.size() == 1 && input.StreetNumber1 && !input.StreetNumberSuffix1[0] && !inType.empty() &&
        whole.size() > 2 && NearlyStreet(whole.substr(2), recordName, exact)) {
        matched = true;
        if (recordSuffix.empty()) {
            typeDone = true;
            if (group.StreetType[0])
                word |= PEN_TYPE_MISSING | PEN_TYPE_EXTRA | PEN_TYPE_WRONG;
        }
        if (!exact)
            word |= PEN_STREET_SPELLING_1;
        else if (pointCount == 0)
            word |= PEN_SUFFIX_IN_STREET_NAME;
    }

    // 21. The locality field continues the street name.
    if (!matched && (localityWord & PEN_LOCALITY_WRONG) && inType.empty() && input.LocalityName[0]) {
        const std::string text = inputName + " " + input.LocalityName;
        const std::string target = recordType.empty() ? recordName : Joined({recordName, recordType, recordSuffix});
        if (NearlyStreet(text, target, exact)) {
            matched = true;
            typeDone = true;
            word |= spelled(exact);
        }
    }

    // 22. A short last word read as the type. Under New Zealand rules a word
    // that is another type misspelt (CRS, WY) names that type's street better
    // than this one's: it counts as a slip besides the wrong type, so that the
    // street whose type it nearly is, matched above with one slip, is not
    // outranked.
    if (!matched && inType.empty()) {
        const size_t blank = inputName.rfind(' ');
        if (blank != std::string::npos && inputName.size() - blank - 1 <= 3 &&
            NearlyStreet(inputName.substr(0, blank), recordName, exact)) {
            matched = true;
            typeDone = true;
            word |= PEN_TYPE_WRONG | spelled(exact);
            const std::string_view last(inputName.c_str() + blank + 1);
            if (nz && MisspeltOtherType(last, recordType))
                word |= PEN_STREET_SPELLING_1;
        }
    }

    // 23. The locality written inside the street name.
    if (!matched && !input.LocalityName[0]) {
        for (size_t blank = inputName.find(' '); blank != std::string::npos; blank = inputName.find(' ', blank + 1)) {
            if (!NearlyStreet(inputName.substr(0, blank), recordName, exact))
                continue;
            matched = true;
            word |= spelled(exact);
            // What follows the street: a type word, then the locality.
            size_t start = blank + 1;
            const size_t nextBlank = inputName.find(' ', start);
            const std::string next = inputName.substr(start, nextBlank == std::string::npos ? std::string::npos
                                                                                          : nextBlank - start);
            if (!recordType.empty() && nextBlank != std::string::npos && next == recordType) {
                typeDone = true;
                start = nextBlank + 1;
            } else if (codes.IsStreetType(next.c_str())) {
                typeDone = true;
                if (std::strcmp(codes.StreetTypeAbbreviated(next.c_str()), recordType.c_str()) != 0)
                    word |= PEN_TYPE_WRONG;
                start = nextBlank == std::string::npos ? inputName.size() : nextBlank + 1;
            }
            std::string localityText = inputName.substr(std::min(start, inputName.size()));
            if (localityText.empty()) {
                word |= PEN_LOCALITY_WRONG;
            } else {
                if (!inType.empty()) {
                    if (whole.size() >= start && whole.compare(0, start, inputName, 0, start) == 0)
                        localityText = whole.substr(start);
                    else
                        localityText += " " + inType;
                }
                int differences = 0;
                if (StringsSimilarByLength(localityText.c_str(), locality.locality.LocalityName, differences)) {
                    typeDone = true;
                    if (differences > 0)
                        word |= PEN_LOCALITY_SPELLING;
                    if (differences > 1)
                        word |= PEN_LOCALITY_ABBREVIATION;
                } else {
                    word |= PEN_LOCALITY_WRONG;
                }
            }
            if (!typeDone) {
                if (!inType.empty())
                    word |= recordType.empty() ? PEN_TYPE_IN_STREET_NAME : PEN_TYPE_WRONG;
                else if (!recordType.empty())
                    word |= PEN_TYPE_MISSING;
                typeDone = true;
            }
            break;
        }
    }

    // 24. The direction word moved from the locality.
    if (!matched && ignoreSuffixDifference && inType.empty() && inSuffix.empty() &&
        (localityWord & PEN_LOCALITY_DIRECTION_MOVED) && input.LocalityName[0]) {
        std::string direction;
        if (!AmasCompliant()) {
            switch (input.LocalityName[0]) {
            case 'E': direction = "EAST"; break;
            case 'N': direction = "NORTH"; break;
            case 'S': direction = "SOUTH"; break;
            case 'W': direction = "WEST"; break;
            default: break;
            }
        } else {
            const char* blank = std::strchr(input.LocalityName, ' ');
            if (blank)
                direction.assign(input.LocalityName, blank);
        }
        if (!direction.empty() && NearlyStreet(inputName + " " + direction, recordName, exact)) {
            matched = true;
            suffixDone = true;
            word |= spelled(exact);
            if (!recordSuffix.empty())
                word |= PEN_SUFFIX_MISSING;
        }
    }

    if (!matched)
        return PEN_NO_MATCH;

    // Closing steps: what the matching reading did not account for.
    if (!typeDone && !inType.empty()) {
        if (!recordType.empty()) {
            if (recordType != inType && !((word & PEN_TYPE_IN_STREET_NAME) && recordType == typeWord))
                word |= PEN_TYPE_WRONG;
        } else if (!strict) {
            word |= PEN_TYPE_EXTRA;
        }
    } else if (!typeDone && inType.empty() && !recordType.empty()) {
        word |= PEN_TYPE_MISSING;
        if ((word & (PEN_STREET_SPELLING_1 | PEN_STREET_SPELLING_2 | PEN_STREET_WORDING)) && inputName.size() <= 3)
            word |= PEN_NO_MATCH;
    }
    if (!suffixDone) {
        std::string suffix = inSuffix;
        if (ignoreSuffixDifference && (localityWord & PEN_LOCALITY_DIRECTION_MOVED) && input.LocalityName[0])
            suffix.assign(1, input.LocalityName[0]);
        if (!suffix.empty() && !recordSuffix.empty()) {
            if (suffix != recordSuffix)
                word |= PEN_SUFFIX_WRONG;
        } else if (!suffix.empty()) {
            if (!strict)
                word |= PEN_SUFFIX_EXTRA;
        } else if (!recordSuffix.empty()) {
            word |= PEN_SUFFIX_MISSING;
        }
    }
    return word;
}

namespace {

// A name as runs of one letter: the letter and how many times it stands.
struct Run {
    char letter;
    int count;
};

size_t RunsOf(const std::string& text, Run* runs, size_t capacity) {
    size_t n = 0;
    for (const char c : text) {
        if (n && runs[n - 1].letter == c)
            ++runs[n - 1].count;
        else if (n < capacity)
            runs[n++] = {c, 1};
        else
            return capacity + 1;
    }
    return n;
}

// The edits between two names taken as runs: a run typed longer or shorter
// is one edit however many letters it gains or loses (a key held down or
// bounced); a changed letter or a swap of two neighbours is one, and one
// more where it is held down too; a run added or left out counts its
// letters. More than max gives max + 1 or more.
int RunEdits(const Run* a, size_t na, const Run* b, size_t nb, int max) {
    while (na && nb && a->letter == b->letter && a->count == b->count) {
        ++a, ++b;
        --na, --nb;
    }
    if (!na || !nb) {
        int rest = 0;
        for (size_t i = 0; i < na; ++i)
            rest += a[i].count;
        for (size_t i = 0; i < nb; ++i)
            rest += b[i].count;
        return rest;
    }
    if (max <= 0)
        return 1;
    int best = max + 1;
    if (a->letter == b->letter) {
        best = std::min(best, 1 + RunEdits(a + 1, na - 1, b + 1, nb - 1, max - 1));
    } else {
        // A changed letter, held down or not; two neighbours swapped, either
        // held down (one more edit each).
        const int changed = 1 + (a->count != b->count);
        if (changed <= max)
            best = std::min(best, changed + RunEdits(a + 1, na - 1, b + 1, nb - 1, max - changed));
        if (na > 1 && nb > 1 && a[0].letter == b[1].letter && a[1].letter == b[0].letter) {
            const int swapped = 1 + (a[0].count != b[1].count) + (a[1].count != b[0].count);
            if (swapped <= max)
                best = std::min(best, swapped + RunEdits(a + 2, na - 2, b + 2, nb - 2, max - swapped));
        }
    }
    if (a->count <= max)
        best = std::min(best, a->count + RunEdits(a + 1, na - 1, b, nb, max - a->count));
    if (b->count <= max)
        best = std::min(best, b->count + RunEdits(a, na, b + 1, nb - 1, max - b->count));
    return best;
}

// The edits of two slips of any kind side by side, each counted once: a
// changed, added or left-out letter, two letters swapped (also across
// letters added or left out between, Damerau's distance unrestricted), and
// a run of one letter typed longer or shorter beside a letter both names
// keep there (changed or not), one edit however many letters it gains or
// loses. A run no kept letter stands beside counts each of its letters.
// Names fit 46 letters.
int SlipEdits(const std::string& a, const std::string& b) {
    constexpr int kSide = 48;
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    const int far = n + m + 2;
    // whole[i][j]: the first i letters of a against the first j of b;
    // kept[i][j]: the same, with the last letter of each kept (matched,
    // changed or swapped), so that a run may grow or shrink beside it;
    // heldA[i][j] / heldB[i][j]: a run of the letter a[i] / b[j] already
    // shortened or lengthened before it, which that letter must then keep.
    int whole[kSide][kSide], kept[kSide][kSide], heldA[kSide][kSide], heldB[kSide][kSide];
    int lastRow[256] = {};
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= m; ++j) {
            kept[i][j] = heldA[i][j] = heldB[i][j] = far;
            if (!i || !j)
                whole[i][j] = i + j;
        }
    }
    // A state from which the letters a[i] and b[j] can be kept.
    auto before = [&](int i, int j) { return std::min({whole[i][j], heldA[i][j], heldB[i][j]}); };
    for (int i = 0; i <= n; ++i) {
        int lastColumn = 0;
        for (int j = 0; j <= m; ++j) {
            if (i && j) {
                const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
                int k = before(i - 1, j - 1) + cost;
                // The letters a[i1 - 1] and b[j - 1], a[i - 1] and b[j1 - 1]
                // swapped, with what stands between added or left out.
                const int i1 = lastRow[static_cast<unsigned char>(b[j - 1])], j1 = lastColumn;
                if (i1 && j1)
                    k = std::min(k, before(i1 - 1, j1 - 1) + (i - i1 - 1) + 1 + (j - j1 - 1));
                if (!cost)
                    lastColumn = j;
                kept[i][j] = k;
                int w = std::min({k, whole[i - 1][j] + 1, whole[i][j - 1] + 1});
                // A run grown or shrunk after a kept letter of its own.
                for (int s = i - 1; s >= 1 && a[s - 1] == a[i - 1]; --s)
                    w = std::min(w, kept[s][j] + 1);
                for (int s = j - 1; s >= 1 && b[s - 1] == b[j - 1]; --s)
                    w = std::min(w, kept[i][s] + 1);
                whole[i][j] = w;
            }
            // A run grown or shrunk before a kept letter of its own.
            if (i < n)
                for (int s = i - 1; s >= 0 && a[s] == a[i]; --s)
                    heldA[i][j] = std::min(heldA[i][j], whole[s][j] + 1);
            if (j < m)
                for (int s = j - 1; s >= 0 && b[s] == b[j]; --s)
                    heldB[i][j] = std::min(heldB[i][j], whole[i][s] + 1);
        }
        if (i)
            lastRow[static_cast<unsigned char>(a[i - 1])] = i;
    }
    return whole[n][m];
}

// The most characters one name holds that the other holds nowhere. Each
// such character needs an edit of its own (it is changed, added or left
// out; a run grown or shrunk keeps one of its letters), so SlipEdits never
// counts fewer.
int CharactersInOneOnly(const std::string& a, const std::string& b) {
    uint64_t inA[4] = {}, inB[4] = {};
    for (const unsigned char c : a)
        inA[c >> 6] |= uint64_t{1} << (c & 63);
    for (const unsigned char c : b)
        inB[c >> 6] |= uint64_t{1} << (c & 63);
    int onlyA = 0, onlyB = 0;
    for (int w = 0; w < 4; ++w) {
        onlyA += std::popcount(inA[w] & ~inB[w]);
        onlyB += std::popcount(inB[w] & ~inA[w]);
    }
    return std::max(onlyA, onlyB);
}

}  // namespace

namespace {

// The changed, added, left-out and swapped neighbouring letters between two
// texts, at most bound + 1: the count the recursive comparison makes, by rows,
// whose cost does not grow with the bound (the recursion's grows fourfold an
// edit, too slow for bounds of half a locality's name).
int EditsByRows(const std::string& a, const std::string& b, int bound) {
    const size_t n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > static_cast<size_t>(bound))
        return bound + 1;
    std::vector<int> before(m + 1), last(m + 1), row(m + 1);
    for (size_t j = 0; j <= m; ++j)
        last[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        int least = row[0];
        for (size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int v = std::min({last[j - 1] + cost, last[j] + 1, row[j - 1] + 1});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, before[j - 2] + 1);
            row[j] = v;
            least = std::min(least, v);
        }
        if (least > bound)
            return bound + 1;
        std::swap(before, last);
        std::swap(last, row);
    }
    return std::min(last[m], bound + 1);
}

}  // namespace

int AnzValidate::StreetEdits(const std::string& a, const std::string& b, int bound) {
    if (bound < 0)
        return bound + 1;
    // A character that one name holds and the other nowhere takes an edit
    // of its own in each count below: names that differ so in more than
    // the bound are past it whatever the counts say (most of the names a
    // search compares).
    if (CharactersInOneOnly(a, b) > bound)
        return bound + 1;
    const int plain = bound <= 3 ? std::min(CompareStrings2(a.c_str(), b.c_str(), bound, true), bound + 1)
                                 : EditsByRows(a, b, bound);
    if (plain <= 1)
        return plain;
    // Street names fit 46 letters; a longer text is counted plainly.
    if (a.size() > 46 || b.size() > 46)
        return plain;
    int edits = plain;
    Run ra[48], rb[48];
    const size_t na = RunsOf(a, ra, 48), nb = RunsOf(b, rb, 48);
    if (na < a.size() || nb < b.size())
        edits = std::min(edits, RunEdits(ra, na, rb, nb, plain - 1));
    // The slips are counted only where they could come below the count so far.
    if (edits > 2 && CharactersInOneOnly(a, b) < edits)
        edits = std::min(edits, SlipEdits(a, b));
    return edits;
}

int AnzValidate::AllowedStreetEdits(size_t letters) {
    return letters >= 6 ? 2 : letters >= 4 ? 1 : 0;
}
