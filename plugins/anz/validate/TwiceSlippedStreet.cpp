// A New Zealand street name typed with two slips (two letters changed, or
// one changed and one dropped, doubled or swapped) in a long word, or in a
// name of several words: read in lenient mode only, where the suburb, town
// or postcode typed name the place (as typed, or with a slip of their own)
// and one street of it alone is that near and has the house.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/ValidationInput.h"

#include <cstring>
#include <string>
#include <vector>

using validation::BlankedCopy;

namespace {

// A street's word of this many letters or more may hold two slips.
constexpr size_t kTwiceSlippedWord = 7;

bool AllLetters(const std::string& word) {
    for (char c : word)
        if (c < 'A' || c > 'Z')
            return false;
    return !word.empty();
}

// The slips that a street's word of n letters, typed as a word of
// typedLetters, may hold: two in a long word; in a name of several words two in
// a word of four letters or more whose other words are typed as held, or
// one in a shorter word beside a word of four letters or more.
int SlipsAllowed(size_t n, size_t typedLetters, bool severalWords, bool othersAsHeld, bool longBeside) {
    if (n >= kTwiceSlippedWord)
        return 2;
    if (n >= 4)
        return severalWords && othersAsHeld && typedLetters >= 3 ? 2 : 1;
    return severalWords && longBeside && n >= 2 && typedLetters >= 2 ? 1 : 0;
}

std::vector<std::string> WordsOf(const std::string& text) {
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        size_t blank = text.find(' ', at);
        if (blank == std::string::npos)
            blank = text.size();
        if (blank > at)
            words.push_back(text.substr(at, blank - at));
        at = blank + 1;
    }
    return words;
}

}  // namespace

int AnzValidate::FindNzTwiceSlippedStreet(const TestPafRec& input) {
    if (!nz || !LooseMatching() || groupCount || !input.StreetName[0] || input.PostalType[0] ||
        (!input.StreetNumber1 && !input.LotNumber[0]) || (errorCode != ' ' && errorCode != 'F'))
        return 0;
    const std::string typed = BlankedCopy(input.StreetName);
    const std::vector<std::string> typedWords = WordsOf(typed);
    // A typed word that may be a long word slipped twice, or a name of
    // several words.
    bool longWord = typedWords.size() > 1;
    for (const std::string& w : typedWords)
        longWord |= w.size() + 2 >= kTwiceSlippedWord;
    if (!longWord)
        return 0;

    // A town typed alone (no suburb found; or only places of a postcode
    // that is not the town's): the town's suburbs, named by it, searched
    // too; those that give no street are left out again.
    const int foundBefore = localityCount;
    if (!TownAmongFound(input.State) && input.State[0] &&
        (!input.LocalityName[0] || std::strcmp(input.LocalityName, input.State) == 0))
        if (int rc = AddTownForSlips(input))
            return rc;
    const int rc = FindTwiceSlippedInFound(input, typed, typedWords);
    for (int l = localityCount - 1; l >= foundBefore; --l) {
        bool used = false;
        for (int g = 0; g < groupCount && !used; ++g)
            used = groups[g].localityIndex == l;
        if (!used)
            RemoveFoundLocality(l);
    }
    return rc;
}

bool AnzValidate::TownAmongFound(const char* town) const {
    for (int l = 0; l < localityCount; ++l)
        if (std::strcmp(localities[l].locality.State, town) == 0)
            return true;
    return false;
}

int AnzValidate::AddTownForSlips(const TestPafRec& input) {
    TstIndexFile& index = db.StateIndex();
    if (!index.IsLoaded())
        return 0;
    static const int kLimit = 400;
    std::vector<int> hits(kLimit + 1);
    int n = index.Search(input.State, hits.data(), kLimit);
    // A town the release does not name as typed: the one town a slip away
    // (of five letters or more), else none.
    const bool slipped = n <= 0 || hits[0] <= 0;
    if (slipped) {
        if (std::strlen(input.State) < 5)
            return 0;
        n = index.NearSearch(input.State, hits.data(), kLimit, true, 1, false, nullptr);
    }
    PafRec record;
    // A typed postcode that no place of the town (of none of the near towns)
    // has is wrong: every place of the town is searched, the postcode wrong.
    bool postcodeHeld = false;
    for (int h = 0; h < n && hits[static_cast<size_t>(h)] > 0 && input.Postcode && !postcodeHeld; ++h) {
        if (int rc = ReadLocalityRec_(hits[static_cast<size_t>(h)], record))
            return rc;
        postcodeHeld = record.Locality.Postcode == input.Postcode &&
                       (slipped || std::strcmp(record.Locality.State, input.State) == 0);
    }
    const long postcode = postcodeHeld ? input.Postcode : 0;
    std::string town;
    if (slipped)
        for (int h = 0; h < n && hits[static_cast<size_t>(h)] > 0; ++h) {
            if (int rc = ReadLocalityRec_(hits[static_cast<size_t>(h)], record))
                return rc;
            const LocalityRec& l = record.Locality;
            if (postcode && l.Postcode != postcode)
                continue;
            if (!town.empty() && town != l.State)
                return 0;
            town = l.State;
        }
    for (int h = 0; h < n && hits[static_cast<size_t>(h)] > 0; ++h) {
        if (int rc = ReadLocalityRec_(hits[static_cast<size_t>(h)], record))
            return rc;
        const LocalityRec& l = record.Locality;
        if (std::strcmp(l.State, slipped ? town.c_str() : input.State) != 0 || (postcode && l.Postcode != postcode))
            continue;
        const uint64_t postcodeBits = !input.Postcode ? PEN_POSTCODE_MISSING : postcode ? 0 : PEN_POSTCODE_WRONG;
        const uint64_t word = (l.LocalityName[0] ? PEN_LOCALITY_MISSING : 0) | postcodeBits |
                              (slipped ? PEN_NZ_CITY_SPELLING : 0);
        int at = 0;
        bool added = false;
        if (int rc = FindOrAppendLocality(l, word, at, added))
            return rc == ERR_VALIDATE_LOCALITIES_FULL ? 0 : rc;
    }
    return 0;
}

int AnzValidate::FindTwiceSlippedInFound(const TestPafRec& input, const std::string& typed,
                                         const std::vector<std::string>& typedWords) {
    // The places the line names: none of their parts wrong, only left out
    // or misspelt.
    const uint64_t asTyped = PEN_POSTCODE_MISSING | PEN_STATE_MISSING | PEN_LOCALITY_MISSING | PEN_SYNONYM_LOCALITY |
                             PEN_LOCALITY_SPELLING_BITS | PEN_NZ_CITY_SPELLING;
    std::vector<bool> sure(static_cast<size_t>(localityCount), false);
    bool anySure = false;
    for (int l = 0; l < localityCount; ++l) {
        const uint64_t word = localities[l].flags;
        // Another postcode typed: a place that the line names otherwise
        // (its suburb, or the town of a rural delivery) is named still.
        const bool named = !(word & PEN_LOCALITY_MISSING) || !localities[l].locality.LocalityName[0];
        if ((word & PEN_POSTCODE_WRONG) && named && !(word & ~(asTyped | PEN_POSTCODE_WRONG))) {
            sure[static_cast<size_t>(l)] = anySure = true;
            continue;
        }
        sure[static_cast<size_t>(l)] = !(word & ~asTyped);
        anySure |= sure[static_cast<size_t>(l)];
    }
    if (!anySure)
        return 0;

    // Whether the two slips fall where the street's words can hold them
    // (SlipsAllowed), the words as many as typed.
    auto slipsFit = [&](const std::string& own) {
        const std::vector<std::string> ownWords = WordsOf(own);
        if (ownWords.size() != typedWords.size())
            return false;
        const bool severalWords = ownWords.size() > 1;
        size_t differing = 0;
        bool longHeld = false;
        for (size_t w = 0; w < ownWords.size(); ++w) {
            differing += typedWords[w] != ownWords[w];
            longHeld |= ownWords[w].size() >= 4;
        }
        for (size_t w = 0; w < ownWords.size(); ++w) {
            if (typedWords[w] == ownWords[w])
                continue;
            // a number (of a state highway, 17TH) is typed as held
            if (!AllLetters(typedWords[w]) || !AllLetters(ownWords[w]))
                return false;
            const int allowed = SlipsAllowed(ownWords[w].size(), typedWords[w].size(), severalWords,
                                             differing == 1, longHeld);
            if (StreetEdits(typedWords[w], ownWords[w], allowed) > allowed)
                return false;
        }
        return true;
    };

    auto sameWord = [&](const char* typedWord, const char* own, bool suffix) {
        if (std::strcmp(typedWord, own) == 0)
            return true;
        const std::string& a = db.ExpandedStreetWord(suffix, typedWord);
        return !a.empty() && a == db.ExpandedStreetWord(suffix, own);
    };

    // Every street of every found place near the typed name: one name alone
    // two slips away, none nearer, else the line names no street.
    std::string name;
    struct Candidate {
        int locality;
        PafRec record;
    };
    std::vector<Candidate> named;
    PafRec& record = groupScratch;
    constexpr int kNoneTaken = -1;
    for (int l = 0; l < localityCount; ++l) {
        const int rc = WithStreetsOf(l, record, [&] {
            const bool alternate = record.AlternStreet.AlternateStreetName[0] != 0;
            const char* street = alternate ? record.AlternStreet.AlternateStreetName : record.Group.StreetName;
            if (!street[0] || record.Group.PostalType[0])
                return 0;
            const std::string own = BlankedCopy(street);
            const int edits = StreetEdits(typed, own, 2);
            if (edits > 2)
                return 0;
            // Another street as near, or slips that the words cannot hold:
            // none is taken. One slip counted (a letter held down, LLLL for
            // LL) is as near as two where the readings before found none.
            if (edits < 1 || !slipsFit(own) || (!name.empty() && name != own))
                return kNoneTaken;
            name = own;
            if (sure[static_cast<size_t>(l)])
                named.push_back({l, record});
            return 0;
        });
        if (rc)
            return rc == kNoneTaken ? 0 : rc;
    }
    if (named.empty())
        return 0;

    // Of that name, the streets with the house, those of the typed type and
    // suffix when one has them (one road may run through several rural
    // deliveries: the RD number and the passes after pick among them).
    auto typeOf = [](const PafRec& r) {
        return r.AlternStreet.AlternateStreetName[0] ? r.AlternStreet.AlternateStreetType : r.Group.StreetType;
    };
    auto suffixOf = [](const PafRec& r) {
        return r.AlternStreet.AlternateStreetName[0] ? r.AlternStreet.AlternateStreetSuffix : r.Group.StreetSuffix;
    };
    std::vector<const Candidate*> housed;
    bool agreeing = false;
    for (const Candidate& c : named) {
        bool has = false;
        int rc = 0;
        if (!PointRunHasHouse(db, input, c.record.Group.FirstPointRecno, c.record.Group.EndPointRecno, has, rc))
            return rc;
        if (!has)
            continue;
        housed.push_back(&c);
        agreeing |= (!input.StreetType[0] || sameWord(input.StreetType, typeOf(c.record), false)) &&
                    (!input.StreetSuffix[0] || sameWord(input.StreetSuffix, suffixOf(c.record), true));
    }
    if (!agreeing)
        return 0;
    // Streets of the name of other types or suffixes that the line does not
    // tell apart (none typed, or another) both with the house: none is
    // taken, the passes after would pick one at random.
    const Candidate* kept = nullptr;
    for (const Candidate* c : housed) {
        if ((input.StreetType[0] && !sameWord(input.StreetType, typeOf(c->record), false)) ||
            (input.StreetSuffix[0] && !sameWord(input.StreetSuffix, suffixOf(c->record), true)))
            continue;
        if (kept && (std::strcmp(typeOf(kept->record), typeOf(c->record)) != 0 ||
                     std::strcmp(suffixOf(kept->record), suffixOf(c->record)) != 0))
            return 0;
        kept = c;
    }
    for (const Candidate* c : housed) {
        const char* type = typeOf(c->record);
        const char* suffix = suffixOf(c->record);
        if ((input.StreetType[0] && !sameWord(input.StreetType, type, false)) ||
            (input.StreetSuffix[0] && !sameWord(input.StreetSuffix, suffix, true)))
            continue;
        uint64_t word = PEN_STREET_SPELLING_2 | (c->record.AlternStreet.AlternateStreetName[0] ? PEN_ALTERNATE_STREET : 0);
        if (!input.StreetType[0] && type[0])
            word |= PEN_TYPE_MISSING;
        if (!input.StreetSuffix[0] && suffix[0])
            word |= PEN_SUFFIX_MISSING;
        if (int rc = AddOrLowerGroup(c->locality, c->record, word))
            return rc;
        twiceSlippedInSlippedTown |= (localities[c->locality].flags & PEN_NZ_CITY_SPELLING) != 0;
    }
    return 0;
}

bool AnzValidate::TwiceSlippedTownExcused(uint64_t flags, const TestPafRec& input) const {
    // The street is the one of the town so near with the house, the town the
    // one a slip from the typed name: the town's slip is no further doubt.
    if (!nz || !LooseMatching() || !twiceSlippedInSlippedTown || !(flags & PEN_NZ_CITY_SPELLING) ||
        (flags & PEN_STREET_SPELLING_BITS) != PEN_STREET_SPELLING_2)
        return false;
    const uint64_t without = flags & ~PEN_NZ_CITY_SPELLING;
    return !RefusedWhateverTheCount(without, input) && ErrorCount(without, input) <= kErrorLimit;
}
