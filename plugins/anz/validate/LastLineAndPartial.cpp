// The two light validations: fixing the last line of an address (state,
// postcode, locality) and checking a partial address (state, postcode,
// locality and perhaps a street), answered with a code from 0 to 10 and
// letters that tell what differed.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using validation::BlankedCopy;
using validation::DropFirstAnd;
using validation::WithoutBlanks;

namespace {

// Writes a text with its NUL into a buffer of size bytes; 601 when it does not fit.
int Answer(const std::string& text, char* output, size_t size) {
    // The size counts the closing NUL: "0", a tab and the NUL need 3 bytes. A null or short buffer
    // is left untouched, so callers get the whole text or none of it.
    if (!output || text.size() + 1 > size)
        return ERR_PAF_BUFFER_TOO_SMALL;
    std::memcpy(output, text.c_str(), text.size() + 1);
    return 0;
}

// True when word has no bit outside allowed. A word of 0 passes any mask, while 5 against an
// allowed 4 leaves bit 1 and fails.
bool Only(uint64_t word, uint64_t allowed) {
    return (word & ~allowed) == 0;
}

// Switches the last-line mode on for a call.
class LastLineMode {
public:
    // The destructor switches the mode off on each way out of the calling method, early error
    // returns included. It sets the mode to false rather than to an earlier value, so two of these
    // must not be nested on one validator.
    explicit LastLineMode(AnzValidate& v) : validator(v) { validator.SetLastLineFix(true); }
    ~LastLineMode() { validator.SetLastLineFix(false); }
    LastLineMode(const LastLineMode&) = delete;
    LastLineMode& operator=(const LastLineMode&) = delete;

private:
    AnzValidate& validator;
};

}  // namespace

// ---------------------------------------------------------------------------
// Fix last line

int AnzValidate::FixLastLine_(const char* input, char* output, size_t size) {
    // Collects candidate localities, then settles on one by its penalty word, or by the street
    // when the words do not decide. When nothing decides, the answer is still written, from a
    // record that was left as constructed, and the return code is 0. Callers must look at the text
    // to see whether a locality was chosen.
    int rc = BeginValidation();
    if (rc)
        return rc;
    LastLineMode mode(*this);
    TestPafRec in;
    if ((rc = in.ReadDelimited(input ? input : "", options.cDelimiter, false)) != 0)
        return rc;
    validation::BlankPunctuation(in.LocalityName);
    validation::BlankPunctuation(in.StreetName);
    validation::BlankPunctuation(in.TestField24);
    validation::BlankPunctuation(in.TestField26);

    rc = FindLocalities(in, false);
    // A full list is no failure here: the choice is made among the localities that fitted.
    if (rc && rc != ERR_VALIDATE_LOCALITIES_FULL)
        return rc;

    LocalityRec chosen;
    bool haveChoice = false;
    if (localityCount > 0) {
        int best = -1;
        uint64_t word = PEN_NO_MATCH;
        bool tie = false;
        for (int i = 0; i < localityCount; ++i) {
            // The lowest word wins, and a tie counts only at that lowest value. Words 4, 4, 2
            // leave no tie, because the 2 clears it; words 4, 2, 2 end in a tie. Testing best < 0
            // first makes the first locality the starting choice whatever its word.
            if (best < 0 || localities[i].flags < word) {
                best = i;
                word = localities[i].flags;
                tie = false;
            } else if (localities[i].flags == word) {
                tie = true;
            }
        }
        if (tie)
            word = PEN_NO_MATCH;
        const uint64_t stateAndSpelling = PEN_STATE_MISSING | PEN_STATE_WRONG | PEN_LOCALITY_SPELLING_BITS;
        // From here on each case accepts the single best locality if its differences are confined
        // to what the input left out or can plausibly have wrong. This first case overrules the
        // state or the spelling, and needs a record that has a postcode.
        if (!tie && Only(word, stateAndSpelling) && localities[best].locality.Postcode) {
            haveChoice = true;
        } else if (!tie && !in.Postcode &&
                   Only(word, PEN_POSTCODE_MISSING | PEN_LOCALITY_SPELLING_BITS | PEN_POSTCODE_WRONG)) {
            // The input gave no postcode, so there is none to contradict the one from the record.
            haveChoice = true;
        } else if (!tie && !in.LocalityName[0] && Only(word, PEN_LOCALITY_NAME_BITS)) {
            // Without a locality name in the input, bits about the name alone do not stand against
            // the record.
            haveChoice = true;
        } else if (!tie && !in.StreetName[0] && Only(word, PEN_POSTCODE_WRONG)) {
            // A wrong postcode is overruled here only when no street was given. With a street, the
            // search below decides instead.
            haveChoice = true;
        }
        if (haveChoice) {
            chosen = localities[best].locality;
        } else {
            // Several localities are still possible, so the street is looked up in each of them to
            // see which one really has it.
            if (in.StreetName[0]) {
                for (int l = 0; l < localityCount; ++l) {
                    rc = FindGroups(in, l);
                    if (rc && rc != ERR_VALIDATE_GROUPS_FULL)
                        return rc;
                }
                int chosenLocality = -1;
                for (int g = 0; g < groupCount; ++g) {
                    // Only groups without any difference count as evidence for a locality.
                    if (groups[g].flags != 0)
                        continue;
                    if (chosenLocality < 0) {
                        chosenLocality = groups[g].localityIndex;
                    } else if (groups[g].localityIndex != chosenLocality) {
                        // Exact matches in two localities prove nothing. The break matters:
                        // without it, the next exact group would find -1 and be taken as the first
                        // one again.
                        chosenLocality = -1;
                        break;
                    }
                }
                if (chosenLocality >= 0) {
                    haveChoice = true;
                    chosen = localities[chosenLocality].locality;
                }
            }
            // Last resort: only the state is filled in. All found localities must share one state,
            // and some must agree with the postcode while others do not. The other fields of the
            // answer stay as constructed, because haveChoice remains false.
            if (!haveChoice && !in.State[0] && in.LocalityName[0] && in.Postcode) {
                bool oneState = true, withPostcodeBit = false, withoutPostcodeBit = false;
                for (int i = 0; i < localityCount; ++i) {
                    oneState = oneState && std::strcmp(localities[i].locality.State, localities[0].locality.State) == 0;
                    if (localities[i].flags & PEN_POSTCODE_BITS)
                        withPostcodeBit = true;
                    else
                        withoutPostcodeBit = true;
                }
                if (oneState && withPostcodeBit && withoutPostcodeBit)
                    CopyField(chosen.State, localities[0].locality.State);
            }
        }
    }
    std::string text;
    chosen.WriteDelimited(text, options.cDelimiter);
    return Answer(text, output, size);
}

// ---------------------------------------------------------------------------
// Partial address

namespace {

// An empty text or a postcode of 0 means that the input did not give the field, and the
// comparisons of state, postcode and locality then skip it.
struct PartialInput {
    char state[41] = "";
    unsigned short postcode = 0;
    char locality[41] = "";
    char street[41] = "";
    char type[14] = "";
    char suffix[14] = "";
    // A second form of the street text, tried when the street field does not match a record's
    // name.
    char entered[41] = "";
};

// Splits at tabs, whatever delimiter the options name, into state, postcode, locality, street,
// type, suffix and entered text. "VIC", "3171" and "CLAYTON" alone give three fields, and the
// resize adds four empty ones. Text after a seventh tab is ignored.
void ReadPartial(const char* text, PartialInput& in) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = text ? text : ""; ; ++p) {
        if (*p == '\t' || *p == 0) {
            fields.push_back(field);
            field.clear();
            // The field is stored before this test, so the last one needs no tab after it.
            if (*p == 0 || fields.size() == 7)
                break;
        } else {
            field += *p;
        }
    }
    fields.resize(7);
    CopyField(in.state, fields[0].c_str());
    in.postcode = static_cast<unsigned short>(std::strtoul(fields[1].c_str(), nullptr, 10));
    CopyField(in.locality, fields[2].c_str());
    CopyField(in.street, fields[3].c_str());
    CopyField(in.type, fields[4].c_str());
    CopyField(in.suffix, fields[5].c_str());
    CopyField(in.entered, fields[6].c_str());
    validation::BlankPunctuation(in.locality);
    validation::BlankPunctuation(in.street);
}

// The state, postcode and name of a locality against a partial input.
uint64_t ComparePartialLocality(const PartialInput& in, const PafRec& record) {
    uint64_t word = 0;
    const LocalityRec& l = record.Locality;
    if (in.state[0] && std::strcmp(in.state, l.State) != 0)
        word |= PEN_STATE_WRONG;
    // A record without a postcode cannot disagree with the input, so both sides must be nonzero.
    if (in.postcode && l.Postcode && in.postcode != l.Postcode)
        word |= PEN_POSTCODE_WRONG;
    if (in.locality[0]) {
        // A record read through a synonym is compared by that synonym, not by the name of the
        // locality it belongs to.
        const char* name = record.Synonym.Synonym[0] ? record.Synonym.Synonym : l.LocalityName;
        bool exact = false;
        if (!validation::Nearly(name, in.locality, exact))
            word |= PEN_LOCALITY_WRONG;
        else if (!exact)
            word |= PEN_LOCALITY_SPELLING;
    }
    return word;
}

struct Letter {
    char letter;
    uint64_t bit;
};
// The order of the entries is the order of the letters in the answer: a misspelt border locality
// gives "bl". Moving entries changes the output text.
const Letter kLocalityLetters[] = {
    {'b', PEN_LOCALITY_SPELLING}, {'a', PEN_SYNONYM_LOCALITY}, {'l', PEN_BORDER_LOCALITY}};
const Letter kStreetLetters[] = {{'d', PEN_STREET_SPELLING_1}, {'g', PEN_ALTERNATE_STREET}, {'h', PEN_TYPE_MISSING},
                                 {'e', PEN_TYPE_WRONG},        {'i', PEN_TYPE_EXTRA},       {'f', PEN_SUFFIX_WRONG},
                                 {'j', PEN_SUFFIX_EXTRA},      {'k', PEN_SUFFIX_MISSING}};

template <size_t N>
void AppendLetters(std::string& out, uint64_t word, const Letter (&table)[N]) {
    for (const Letter& l : table)
        if (word & l.bit)
            out += l.letter;
}

}  // namespace

// Gathers localities by postcode and then by name into one list, searches them for the street, and
// turns the lowest penalty word into a code and letters. An address that is not found is an answer
// (code 10) with return value 0; other return values report errors.
int AnzValidate::ValidatePartialAddress(const char* input, char* output, size_t size) {
    SetMaxFound(options.iMaxAddressesReturned);
    ResetLists();
    localityDiffsGiven = false;
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    PartialInput in;
    ReadPartial(input, in);

    bool postcodeFound = false, nameFound = false;
    PafRec record;
    int rc = 0;
    if (in.postcode) {
        rc = postcodeSearcher.BeginLookup(db, in.postcode);
        while (rc == 0) {
            int entry = 0;
            // Entry 0 marks the end of the lookup. Negative entries are synonyms and are skipped
            // below, so this pass adds localities under their own names.
            if ((rc = postcodeSearcher.GetNext(entry)) != 0 || entry == 0)
                break;
            if (entry < 0)
                continue;
            if ((rc = ReadLocalityOrSynonym(entry, record)) != 0)
                break;
            // Localities whose name differs from the input are kept here, unlike in the name
            // search below. The codes depend on them to tell that the postcode exists but belongs
            // elsewhere.
            rc = AddToFoundLocalities(record, ComparePartialLocality(in, record), -1);
            if (rc == ERR_VALIDATE_LOCALITIES_FULL) {
                // Cleared so that the check after the loop does not report a full list as an
                // error.
                rc = 0;
                break;
            }
            if (rc == 0)
                postcodeFound = true;
        }
        if (rc)
            return rc;
    }
    if (in.locality[0]) {
        if (!db.LocalityIndex().IsLoaded())
            return ERR_VALIDATE_INDEX_MISSING;
        std::vector<int> candidates;
        if ((rc = LocalityCandidates(in.locality, false, candidates)) != 0)
            return rc;
        for (int candidate : candidates) {
            if ((rc = ReadLocalityOrSynonym(candidate, record)) != 0)
                return rc;
            uint64_t word = ComparePartialLocality(in, record);
            // The candidates are merely possible matches, so those with another name are dropped.
            // A wrong state or postcode stays in the word and is reported.
            if (word & PEN_LOCALITY_WRONG)
                continue;
            if (candidate < 0)
                word |= PEN_SYNONYM_LOCALITY;
            rc = AddToFoundLocalities(record, word, -1);
            if (rc == ERR_VALIDATE_LOCALITIES_FULL)
                break;
            if (rc)
                return rc;
            nameFound = true;
        }
    }
    if (in.street[0]) {
        if ((rc = ValidateGroups(in.street, in.type, in.suffix, in.entered, 0)) != 0)
            return rc;
        if (groupCount == 0) {
            // Remembers where the list ended, so that the second search covers the added border
            // localities and does not repeat those that had no match.
            const int firstBorder = localityCount;
            rc = AddBorderLocalities(0);
            if (rc && rc != ERR_VALIDATE_LOCALITIES_FULL)
                return rc;
            if ((rc = ValidateGroups(in.street, in.type, in.suffix, in.entered, firstBorder)) != 0)
                return rc;
        }
    }

    int code = 10;
    std::string letters;
    // With a postcode and no locality name, the code tells just whether the postcode was found. No
    // letters are added, even if a street was given.
    if (in.postcode && !in.locality[0]) {
        code = postcodeFound ? 0 : 10;
    } else if (!in.locality[0] || (in.street[0] && groupCount > 0)) {
        if (in.street[0]) {
            uint64_t word = PEN_NO_MATCH;
            // A group's flags describe the street alone, so those of its locality are joined in
            // before comparing. The lowest sum of differences then covers the whole address.
            for (int g = 0; g < groupCount; ++g)
                word = std::min(word, groups[g].flags | localities[groups[g].localityIndex].flags);
            if (IsRejected(word)) {
                code = 10;
            } else {
                // The order of the tests ranks the differences. State and postcode wrong give 8,
                // but with the locality wrong too the answer is 7. With the state right, a wrong
                // postcode (1) goes before a wrong locality (3).
                if (word & PEN_STATE_WRONG)
                    code = (word & PEN_LOCALITY_WRONG) ? 7 : (word & PEN_POSTCODE_WRONG) ? 8 : 2;
                else
                    code = (word & PEN_POSTCODE_WRONG) ? 1 : (word & PEN_LOCALITY_WRONG) ? 3 : 0;
                AppendLetters(letters, word, kLocalityLetters);
                AppendLetters(letters, word, kStreetLetters);
            }
        }
    } else if (localityCount > 0) {
        uint64_t word = PEN_NO_MATCH;
        for (int i = 0; i < localityCount; ++i)
            word = std::min(word, localities[i].flags);
        AppendLetters(letters, word, kLocalityLetters);
        // Synonyms and spelling are reported by letters, so they are removed before the code is
        // chosen; a misspelt name otherwise right still gives 0.
        const uint64_t stripMask = ~(PEN_SYNONYM_LOCALITY | PEN_LOCALITY_SPELLING);
        const uint64_t stripped = word & stripMask;
        // The first found locality whose stripped word is one of two others decides.
        auto firstOf = [&](uint64_t a, int codeA, uint64_t b, int codeB, int otherwise) {
            // Looks for a second locality that differs in another way, which shows that the input
            // mixes two places. For SPRINGVALE (3171) entered with 3168, the postcode finds
            // CLAYTON with the name wrong and the name finds SPRINGVALE with the postcode wrong.
            // Whichever has the lower word, the other one makes the code 5.
            for (int i = 0; i < localityCount; ++i) {
                const uint64_t w = localities[i].flags & stripMask;
                if (w == a)
                    return codeA;
                if (w == b)
                    return codeB;
            }
            return otherwise;
        };
        if (stripped == 0)
            code = 0;
        else if (stripped == PEN_POSTCODE_WRONG)
            code = firstOf(PEN_LOCALITY_WRONG, 5, PEN_STATE_WRONG, 4, 1);
        else if (stripped == PEN_LOCALITY_WRONG)
            code = firstOf(PEN_POSTCODE_WRONG, 5, PEN_STATE_WRONG, 6, 3);
        else if (stripped == PEN_STATE_WRONG)
            code = firstOf(PEN_POSTCODE_WRONG, 4, PEN_LOCALITY_WRONG, 6, 2);
        else
            code = postcodeFound && nameFound ? 9 : postcodeFound ? 7 : nameFound ? 8 : 10;
        // A street that was found would have taken the branch above, so a street given here was
        // not found.
        if (in.street[0])
            letters += 'c';
    }
    char head[16];
    std::snprintf(head, sizeof(head), "%d\t", code);
    return Answer(head + letters, output, size);
}

int AnzValidate::ValidateGroups(const char* street, const char* type, const char* suffix, const char* entered,
                                int first) {
    PafRec record;
    for (int l = std::max(first, 0); l < localityCount; ++l) {
        // The callback compares the street now held in record. A rejected street returns 0, so it
        // is passed over without being taken for an error.
        const int rc = WithStreetsOf(l, record, [&]() {
            const uint64_t word = ComparePartialStreet(street, type, suffix, entered, record);
            return IsRejected(word) ? 0 : AddOrLowerGroup(l, record, word);
        });
        if (rc)
            return rc;
    }
    return 0;
}

namespace {

struct Pair {
    const char* abbreviation;
    const char* full;
};
// An abbreviation may stand more than once, and its entries are tried in turn: "MT" becomes MOUNT,
// then MOUNTAIN. The last entry works the other way, from SAINT to ST.
const Pair kStreetWordAbbreviations[] = {{"MT", "MOUNT"}, {"PT", "POINT"}, {"MT", "MOUNTAIN"}, {"ST", "SAINT"},
                                         {"PK", "PARK"},  {"PT", "PORT"},  {"LT", "LIEUTENANT"}, {"SAINT", "ST"}};
const Pair kTypePairs[] = {{"ST", "STREET"}, {"RD", "ROAD"},  {"AVE", "AVENUE"}, {"CT", "COURT"},
                           {"DR", "DRIVE"},  {"PL", "PLACE"}, {"CL", "CLOSE"},   {"CRES", "CRESCENT"}};
const char* const kDirectionWords[] = {"NORTH", "SOUTH", "EAST", "WEST", "N", "S", "E", "W", "NTH", "STH"};

// The blank is part of the test, so "THE ESPLANADE" loses its first word and "THEATRE" stays
// whole.
std::string WithoutThe(const std::string& text) {
    return text.compare(0, 4, "THE ") == 0 ? text.substr(4) : text;
}

bool NearlyStreet(const std::string& a, const std::string& b, bool& exact) {
    return validation::NearlyNoDigits(a.c_str(), b.c_str(), exact);
}

}  // namespace

// Tries one way of matching the name after another, from the plain comparison to looser ones, and
// stops at the first that succeeds. Type and suffix are compared afterwards, unless the match has
// already accounted for them. A result of 0 means no difference; PEN_NO_MATCH means that no way
// succeeded.
uint64_t AnzValidate::ComparePartialStreet(const char* street, const char* type, const char* suffix,
                                           const char* entered, const PafRec& record) const {
    // An alternate name brings its own type and suffix, even empty ones; they are not mixed with
    // those of the group.
    const bool hasAlternate = record.AlternStreet.AlternateStreetName[0] != 0;
    uint64_t word = hasAlternate ? PEN_ALTERNATE_STREET : 0;
    const char* ownName = hasAlternate ? record.AlternStreet.AlternateStreetName : record.Group.StreetName;
    if (!ownName[0])
        return PEN_NO_MATCH;
    const std::string recordType = hasAlternate ? record.AlternStreet.AlternateStreetType : record.Group.StreetType;
    const std::string recordSuffix =
        hasAlternate ? record.AlternStreet.AlternateStreetSuffix : record.Group.StreetSuffix;
    std::string name = BlankedCopy(ownName);
    std::string in = street;
    DropFirstAnd(name);
    DropFirstAnd(in);
    const std::string asEntered = entered;
    const std::string inType = type, inSuffix = suffix;

    bool matched = false, skipType = false, skipSuffix = false, exact = false;
    auto typeHandling = [&]() {
        // The entered text has matched the full name of a record without type and suffix. Skipping
        // both comparisons keeps a separately given type or suffix from being counted as extra.
        if (recordType.empty() && recordSuffix.empty())
            skipType = skipSuffix = true;
        else if (recordType == inType)
            word |= PEN_TYPE_MISSING;
    };
    if (NearlyStreet(in, name, exact)) {
        matched = true;
        if (!exact)
            word |= PEN_STREET_SPELLING_1;
    }
    if (!matched && !asEntered.empty() && NearlyStreet(asEntered, name, exact)) {
        matched = true;
        if (!exact)
            word |= PEN_STREET_SPELLING_1;
        typeHandling();
    }
    if (!matched) {
        // Handles THE on one side only, as in "ESPLANADE" for THE ESPLANADE. The spelling bit is
        // set even when the rest is equal, since a word was missing or added.
        const bool recordThe = name.compare(0, 4, "THE ") == 0;
        if ((recordThe && NearlyStreet(asEntered, name.substr(4), exact)) ||
            (!recordThe && asEntered.compare(0, 4, "THE ") == 0 && NearlyStreet(asEntered.substr(4), name, exact))) {
            matched = true;
            word |= PEN_STREET_SPELLING_1;
            typeHandling();
        }
    }
    for (const Pair& p : kStreetWordAbbreviations) {
        if (matched)
            break;
        const size_t n = std::strlen(p.abbreviation);
        // The abbreviation must be a whole first word: "ST KILDA" qualifies, "STANLEY" does not.
        // The blank stays in the remainder, so "MT VIEW" becomes "MOUNT VIEW".
        if (in.compare(0, n, p.abbreviation) != 0 || (in.size() > n && in[n] != ' '))
            continue;
        if (NearlyStreet(p.full + in.substr(n), name, exact)) {
            matched = true;
            word |= PEN_STREET_SPELLING_1;
        }
    }
    if (!matched && inSuffix.empty() && recordSuffix.size() == 1) {
        // A direction word at the end of the input street for a one-letter suffix.
        const size_t blank = in.rfind(' ');
        // If the text ends in a blank, this reads the terminating NUL, which cannot equal a suffix
        // letter. The first letter alone is not enough, so the word must also be in the direction
        // list.
        if (blank != std::string::npos && in[blank + 1] == recordSuffix[0]) {
            const std::string last = in.substr(blank + 1);
            bool direction = false;
            for (const char* d : kDirectionWords)
                direction = direction || last == d;
            if (direction && NearlyStreet(in.substr(0, blank), name, exact)) {
                matched = true;
                // "HIGH NORTH" has already supplied the suffix N of the record; without this it
                // would be reported as missing.
                skipSuffix = true;
                if (!exact)
                    word |= PEN_STREET_SPELLING_1;
            }
        }
    }
    if (!matched && inType.empty()) {
        // The type was written onto the name without a blank, as in "MAINRD" for MAIN RD. The loop
        // below does the same with full words, so "MAINSTREET" also matches MAIN RD, but with the
        // type marked wrong.
        if (!recordType.empty() && in == name + recordType) {
            matched = true;
            word |= PEN_STREET_SPELLING_1;
        }
        for (const Pair& p : kTypePairs) {
            if (matched)
                break;
            if (in == name + p.full) {
                matched = true;
                word |= PEN_STREET_SPELLING_1;
                // A type word of another type than the record's.
                if (recordType != p.abbreviation)
                    word |= PEN_TYPE_WRONG;
            }
        }
        // The type was inside the street text while the type field is empty, so the comparison
        // below would wrongly call it missing.
        if (matched)
            skipType = true;
    }
    if (!matched && NearlyStreet(WithoutBlanks(in), WithoutBlanks(name), exact)) {
        matched = true;
        word |= PEN_STREET_SPELLING_1;
    }
    if (!matched && !recordType.empty()) {
        const std::string joined = WithoutBlanks(name);
        const std::string full = db.Codes().ExpandStreetType(recordType.c_str());
        // Unlike the run-together test above, this one ignores blanks and allows near spellings,
        // and it also runs when a type was given. "MAIN RD" in the street field is compared as
        // "MAINRD", first with the short type and then with the expanded one.
        if (NearlyStreet(joined + recordType, WithoutBlanks(in), exact) ||
            (!full.empty() && NearlyStreet(joined + full, WithoutBlanks(in), exact)))
            matched = true;
    }
    if (!matched && NearlyStreet(WithoutThe(in), WithoutThe(name), exact)) {
        matched = true;
        word |= PEN_STREET_SPELLING_1;
    }
    if (!matched)
        return PEN_NO_MATCH;

    // At most one type bit comes from this step: extra when the record has none, wrong when both
    // differ, missing when the input has none. Equal or doubly empty types add nothing, and the
    // suffix below follows the same pattern.
    if (!skipType) {
        if (!inType.empty() && recordType.empty())
            word |= PEN_TYPE_EXTRA;
        else if (!inType.empty() && recordType != inType)
            word |= PEN_TYPE_WRONG;
        else if (inType.empty() && !recordType.empty())
            word |= PEN_TYPE_MISSING;
    }
    if (!skipSuffix) {
        if (!inSuffix.empty() && recordSuffix.empty())
            word |= PEN_SUFFIX_EXTRA;
        else if (!inSuffix.empty() && recordSuffix != inSuffix)
            word |= PEN_SUFFIX_WRONG;
        else if (inSuffix.empty() && !recordSuffix.empty())
            word |= PEN_SUFFIX_MISSING;
    }
    return word;
}
