// The localities an input may mean: the finders over the postcode list and
// the name indexes with the variants of the input's locality names, the
// comparison of one locality record with the input (Australian and New
// Zealand forms), and the widening by border neighbours and by the other
// localities of a postcode.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/NzWords.h"
#include "plugins/anz/validate/ValidationInput.h"

#include "common/text/Phonetic.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using validation::BlankedCopy;
using validation::Nearly;

namespace {

// Full words that DirectionMoved swaps from one end of a name to the other. It compares a word
// with this table only when the word has four or five letters, so a longer or shorter entry would
// never match.
const char* const kDirectionWords[] = {"NORTH", "SOUTH", "EAST", "WEST"};
// LeadingDirectionDropped looks here for words of up to five letters, so an entry longer than that
// would never be found. Single letters are tested separately.
const char* const kLeadingDirections[] = {"NORTH", "SOUTH", "EAST", "WEST", "STH", "NTH"};
// Words that TrailingWordDropped may cut from the end of a name. It tests the length first, so an
// entry of more than nine letters would have no effect.
const char* const kTrailingWords[] = {"NORTH", "SOUTH", "EAST", "WEST", "HEIGHTS", "JUNCTION",
                                      "CENTRAL", "DC", "PARK", "BC", "GARDENS", "LPO",
                                      "MILPO", "MC", "MDC", "UPPER", "PLAZA"};

// Both texts begin with a blank, so an ending matches a whole last word and the text before it is
// kept unchanged.
struct Ending {
    const char* ending;
    const char* full;
};
// The leading blank keeps " DNS" from matching a name that ends in " GDNS", so the order of the
// rows does not matter. PT means POINT here, at the end of a name, but PORT in kWordAbbreviations.
const Ending kEndings[] = {{" PK", " PARK"},       {" PT", " POINT"},     {" WTRS", " WATERS"},
                           {" HDS", " HEADS"},     {" HTS", " HEIGHTS"},  {" HGTS", " HEIGHTS"},
                           {" BCH", " BEACH"},     {" GDNS", " GARDENS"}, {" GRDNS", " GARDENS"},
                           {" DNS", " DOWNS"},     {" HGHTS", " HEIGHTS"}, {" HBR", " HARBOUR"},
                           {" PLNS", " PLAINS"}};

// Used by Expanded and, row by row, by CompareLocalities, whose loop ends at the null row, which
// must stay last. SAINT goes the other way from the rest: the long form is replaced by ST.
const WordReplacement kWordAbbreviations[] = {{"NTH", "NORTH"}, {"STH", "SOUTH"}, {"WST", "WEST"},
                                              {"MT", "MOUNT"},  {"PT", "PORT"},   {"SAINT", "ST"},
                                              {nullptr, nullptr}};

// New Zealand long and short forms.
const char* const kNzForms[][2] = {{"MOUNT", "MT"}, {"SAINT", "ST"}, {"NORTH", "NTH"}, {"POINT", "PT"}};

// N is deduced from the array, so a table can grow without a count to keep in step. The comparison
// is exact and case-sensitive.
template <size_t N>
bool InTable(const std::string& word, const char* const (&table)[N]) {
    for (const char* entry : table)
        if (word == entry)
            return true;
    return false;
}

// NORTH RYDE gives RYDE NORTH, RYDE NORTH gives NORTH RYDE; empty otherwise.
std::string DirectionMoved(const std::string& name) {
    // A name of one word has no direction to move. The first word is tested before the last, so
    // NORTH SYDNEY WEST gives SYDNEY WEST NORTH and the trailing WEST is not looked at.
    const size_t first = name.find(' ');
    if (first == std::string::npos)
        return "";
    const std::string head = name.substr(0, first);
    if ((head.size() == 4 || head.size() == 5) && InTable(head, kDirectionWords))
        return name.substr(first + 1) + " " + head;
    const size_t last = name.rfind(' ');
    const std::string tail = name.substr(last + 1);
    if ((tail.size() == 4 || tail.size() == 5) && InTable(tail, kDirectionWords))
        return tail + " " + name.substr(0, last);
    return "";
}

// N RYDE and NTH RYDE both give RYDE. An empty result means that nothing was dropped, and
// FindLocalities then skips the pass for this variant.
std::string LeadingDirectionDropped(const std::string& name) {
    const size_t first = name.find(' ');
    if (first == std::string::npos)
        return "";
    const std::string head = name.substr(0, first);
    // The size test has to come first: a name that starts with a blank has an empty head, whose
    // head[0] is the null character, and strchr would find that at the end of "NSEW".
    if (head.size() == 1 && std::strchr("NSEW", head[0]))
        return name.substr(first + 1);
    if (head.size() <= 5 && InTable(head, kLeadingDirections))
        return name.substr(first + 1);
    return "";
}

// SPRINGVALE SOUTH gives SPRINGVALE. One word at most is removed, and the result is empty when the
// last word is not in the table or the name has no blank.
std::string TrailingWordDropped(const std::string& name) {
    const size_t last = name.rfind(' ');
    if (last == std::string::npos)
        return "";
    const std::string tail = name.substr(last + 1);
    if (tail.size() <= 9 && InTable(tail, kTrailingWords))
        return name.substr(0, last);
    return "";
}

// The name with an ending abbreviation expanded, else with every word
// abbreviation expanded; empty when neither applies.
std::string Expanded(const std::string& name) {
    // The first ending that fits returns at once, so the word abbreviations are then left alone:
    // MT ELIZA HTS gives MT ELIZA HEIGHTS, with MT unchanged. The size test demands some text
    // before the ending.
    for (const Ending& e : kEndings) {
        const size_t n = std::strlen(e.ending);
        if (name.size() > n && name.compare(name.size() - n, n, e.ending) == 0)
            return name.substr(0, name.size() - n) + e.full;
    }
    std::string words = name;
    return ReplaceWords(words, kWordAbbreviations, false) ? words : "";
}

// Equal once one New Zealand long form of a is written as its short form,
// or the other way round.
bool DiffersByShortForm(const char* a, const char* b) {
    // b is compared piece by piece with a so changed, without making the copy.
    const std::string_view text(a), other(b);
    // MOUNT EDEN against MT EDEN: with side 0 the long form is sought in a and the short form in
    // b. Side 1 does the reverse, so the order of the two arguments does not change what counts as
    // a pair.
    for (const auto& form : kNzForms) {
        for (int side = 0; side < 2; ++side) {
            const std::string_view word(form[side]), with(form[1 - side]);
            // A cheap test that rules out most pairs before any search. Written as sums, the
            // unsigned sizes cannot wrap below zero. For MT EDEN and MOUNT EDEN it is 7 + 5
            // against 10 + 2.
            if (other.size() + word.size() != text.size() + with.size())
                continue;
            const size_t at = validation::WholeWordOnce(text, form[side]);
            if (at == std::string_view::npos)
                continue;
            const size_t rest = at + word.size();
            // Three pieces must agree: the text before the word, the replaced word, and the rest.
            // Because the lengths were matched above, b has at least at + with.size() characters,
            // so no position lies past its end.
            if (other.compare(0, at, text, 0, at) == 0 && other.compare(at, with.size(), with) == 0 &&
                other.compare(at + with.size(), std::string_view::npos, text, rest, std::string_view::npos) == 0)
                return true;
        }
    }
    return false;
}

// The entries of a postcode's list: localities, minus synonym records.
int PostcodeEntries(PafDb& db, int postcode, std::vector<int>& entries) {
    // Clearing first lets a caller reuse one vector for several postcodes. After an error the
    // vector may hold a partial list, so the return code must be tested before the entries are
    // used.
    entries.clear();
    PafDbPostcodeSearcher searcher;
    int rc = searcher.BeginLookup(db, postcode);
    while (rc == 0) {
        int entry = 0;
        // An entry of 0 ends the list with rc still 0, while a failing read ends it with its own
        // code, which is returned.
        if ((rc = searcher.GetNext(entry)) != 0 || entry == 0)
            break;
        entries.push_back(entry);
    }
    return rc;
}

}  // namespace

// A town name of five letters or more typed with its first letter wrong,
// dropped or one too many before it, or its first two letters swapped, and
// the rest as the town has it; never a text that is itself a town of the
// release (KORETO is not MORETO misspelt).
bool AnzValidate::FirstLetterMisspelt(const char* typed, const char* town) const {
    // For the town TAUPO the accepted slips are RAUPO (wrong), AUPO (dropped), TTAUPO (one too
    // many) and ATUPO (swapped). The lower limit of four for the typed text leaves room for the
    // dropped letter of a five-letter town.
    const size_t t = std::strlen(typed), n = std::strlen(town);
    if (n < 5 || t < 4 || std::strcmp(typed, town) == 0)
        return false;
    const bool near = (t == n && (std::strcmp(typed + 1, town + 1) == 0 ||
                                  (typed[0] == town[1] && typed[1] == town[0] && std::strcmp(typed + 2, town + 2) == 0))) ||
                      (t + 1 == n && std::strcmp(typed, town + 1) == 0) || (t == n + 1 && std::strcmp(typed + 1, town) == 0);
    if (!near)
        return false;
    // Without the town index there is no way to tell a slip from another real town, so the answer
    // is then no.
    TstIndexFile& towns = db.StateIndex();
    if (!towns.IsLoaded())
        return false;
    int hit[2] = {};
    // True when the index has no entry for the typed text, which makes the slip the likelier
    // reading.
    return towns.Search(typed, hit, 1) <= 0 || hit[0] == 0;
}

// ---------------------------------------------------------------------------
// Candidates from the indexes

int AnzValidate::LocalityCandidates(const char* name, bool bySound, std::vector<int>& records) {
    // Fills records with candidate numbers: positive for a locality, negative for a synonym. The
    // name index serves the normal search. The sound index serves bySound and also stands in when
    // the name index is not loaded. An empty name, a missing index or no hit all give an empty
    // list and 0, not an error.
    records.clear();
    if (!name[0])
        return 0;
    TstIndexFile& index = db.LocalityIndex();
    if (!bySound && index.IsLoaded()) {
        // One slot more than the limit of 100 passed to the search. The loop below also stops at a
        // zero entry.
        int found[101];
        const int n = index.NearSearch(name, found, 100, AmasCompliant(), 1, false, nullptr);
        for (int i = 0; i < n && found[i]; ++i)
            records.push_back(found[i]);
        return 0;
    }
    DbIndex& soundex = db.LocalitySoundex();
    if (!soundex.IsOpen())
        return 0;
    const uint16_t code = Soundex2(name);
    if (!code)
        return 0;
    // The key holds the code low byte first: 0x1234 becomes 0x34, 0x12. The bytes are set one by
    // one, so the result does not depend on the byte order of the machine.
    unsigned char key[2] = {static_cast<unsigned char>(code & 0xFF), static_cast<unsigned char>(code >> 8)};
    unsigned char value[4] = {};
    int64_t position = 0;
    if (soundex.Find(key, value, position, DbIndex::find_exact) != 0)
        return 0;
    const bool wide = db.LocRecnoBytes() == 3;
    // Entries with the same code follow one another, so the walk goes on from the position that
    // Find returned until the key changes or a read fails.
    for (;;) {
        // The number is read as signed in both widths, because the sign tells a synonym from a
        // locality. In the narrow form the bytes FE FF give 0xFFFE, which is -2: synonym record 2.
        const int record = wide ? static_cast<int32_t>(value[0] | (value[1] << 8) | (value[2] << 16) |
                                                       (static_cast<uint32_t>(value[3]) << 24))
                                : static_cast<int16_t>(value[0] | (value[1] << 8));
        if (record)
            records.push_back(record);
        // The next entry goes into value for the following round, so the current record must
        // already have been stored when this call is made.
        unsigned char next[2] = {};
        if (soundex.FindByPos(++position, next, value) != 0 || std::memcmp(next, key, 2) != 0)
            break;
    }
    return 0;
}

// The sign of the candidate chooses the table. Both parts are cleared first because callers reuse
// one record, and the comparisons take a non-empty Synonym as the name to compare: one left from
// the previous candidate would be matched in place of the locality's own name.
int AnzValidate::ReadLocalityOrSynonym(int candidate, PafRec& record) {
    record.Locality.Clear();
    record.Synonym.Clear();
    if (candidate < 0)
        return db.ReadSynonymRec(-static_cast<long>(candidate), record, true);
    return db.ReadLocalityRec(candidate, record);
}

// True when the state synonym index leads from text to a code whose short or long form is state.
// Empty text or an index that is not loaded gives false, so callers carry on without synonyms.
bool AnzValidate::StateSynonymNames(const char* text, const char* state) const {
    TstIndexFile& index = db.StateSynIndex();
    if (!text[0] || !index.IsLoaded())
        return false;
    int hits[101];
    const int n = index.NearSearch(text, hits, 100, true, 1, false, nullptr);
    const CodeRecs& codes = db.Codes();
    for (int i = 0; i < n && hits[i]; ++i) {
        // Negative hits must be skipped before the cast below, which would turn them into huge
        // positions.
        if (hits[i] < 0)
            continue;
        const unsigned position = static_cast<unsigned>(hits[i]);
        if (std::strcmp(codes.Abbreviated(CodeRecs::States, position), state) == 0 ||
            std::strcmp(codes.Expanded(CodeRecs::States, position), state) == 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Finding

int AnzValidate::FindLocalities(const TestPafRec& input, bool namesOnly) {
    // Builds variants of the input's names, looks each up in turn, compares every record read with
    // the input, and stores the survivors through AddToFoundLocalities, which keeps the lowest
    // word per locality. With namesOnly the postcode, sound and town passes are left out.
    // Returning 0 does not mean that something was found: localityCount tells that.
    char state[8] = "";
    AuPostcodeToState(state, input.Postcode);
    // Must be set before the first comparison: CompareLocalities reads this member to refuse a
    // locality that has no postcode of its own and lies in another state than the input's.
    postcodeInState = (input.InputFlags & 0x400) && input.Postcode && input.State[0] &&
                      std::strcmp(state, input.State) == 0;

    // The name variants.
    const std::string locality = input.LocalityName;
    // VIA ORANGE is searched as ORANGE. The prefix is remembered in viaBits, so every match made
    // through this text carries PEN_EXTRA_LOCALITY.
    std::string second = validation::SecondLocality(input);
    const bool via = second.compare(0, 4, "VIA ") == 0;
    if (via)
        second.erase(0, 4);
    const uint64_t viaBits = via ? PEN_EXTRA_LOCALITY : 0;
    const std::string localityMoved = DirectionMoved(locality);
    const std::string secondMoved = DirectionMoved(second);
    const std::string localityDropped = ignoreSuffixDifference ? LeadingDirectionDropped(locality) : "";
    std::string localityExpanded, secondExpanded, localityTrailing, secondShortened, brisbane;
    // These looser variants stay empty under AMAS rules, and the passes for them are not reached
    // then either.
    if (!AmasCompliant()) {
        localityExpanded = Expanded(locality);
        secondExpanded = Expanded(second);
        // The expanded form is preferred because kTrailingWords lists full words: GLEN HTS first
        // becomes GLEN HEIGHTS, from which HEIGHTS can be dropped to leave GLEN. HTS itself would
        // not be recognised.
        localityTrailing = TrailingWordDropped(localityExpanded.empty() ? locality : localityExpanded);
        secondShortened = LeadingDirectionDropped(second);
        if (secondShortened.empty())
            secondShortened = TrailingWordDropped(secondExpanded.empty() ? second : secondExpanded);
        if (locality == "BRISBANE")
            brisbane = "BRISBANE CITY";
    }

    // One lookup: the text to search, the penalty bits that each of its candidates starts with,
    // and whether the pass applies at all.
    struct Pass {
        const std::string* name;
        uint64_t bits;
        bool run;
    };
    const std::string none;
    // The position in this table has meaning. Pass 0 reads the postcode list, pass 1 searches by
    // sound, and the limit for AMAS counts on the stricter variants standing in rows 0 to 6. A new
    // row must be added with the tests on pass below in mind.
    const Pass passes[] = {
        {&locality, 0, !namesOnly && input.Postcode != 0},
        {&locality, 0, !AmasCompliant() && localityDiffsGiven && !namesOnly},
        {&locality, 0, true},
        {&second, viaBits, true},
        {&localityMoved, PEN_LOCALITY_ABBREVIATION, true},
        {&secondMoved, PEN_LOCALITY_ABBREVIATION | viaBits, true},
        {&localityDropped, PEN_LOCALITY_DIRECTION_MOVED, true},
        {&localityTrailing, PEN_LOCALITY_ABBREVIATION, true},
        {&secondShortened, PEN_LOCALITY_ABBREVIATION | viaBits, true},
        {&localityExpanded, PEN_LOCALITY_ABBREVIATION, true},
        {&secondExpanded, PEN_LOCALITY_ABBREVIATION | viaBits, true},
        {&brisbane, PEN_LOCALITY_ABBREVIATION, true},
    };
    // Pass 12 has no row in the table. It is the extra New Zealand search by the town text, which
    // arrives in the State field.
    const int last = AmasCompliant() ? 6 : nz ? 12 : 11;
    const std::string town = input.State;

    std::vector<int> candidates;
    PafRec record;
    for (int pass = 0; pass <= last; ++pass) {
        // Testing for 12 before indexing keeps the read inside the table, whose last row is 11.
        const std::string* name = pass == 12 ? &town : passes[pass].name;
        const uint64_t bits = pass == 12 ? 0 : passes[pass].bits;
        // When the town text equals the locality text, pass 2 has already searched it.
        if (pass == 12 && (namesOnly || town == locality))
            continue;
        if (pass < 12 && !passes[pass].run)
            continue;
        int rc = 0;
        if (pass == 0) {
            rc = PostcodeEntries(db, input.Postcode, candidates);
        } else {
            // An empty variant means that its rule did not apply to this name.
            if (name->empty())
                continue;
            rc = LocalityCandidates(name->c_str(), pass == 1, candidates);
        }
        if (rc)
            return rc;
        for (int candidate : candidates) {
            if (pass == 0 && candidate < 0)
                continue;  // the postcode's synonyms are left out
            uint64_t word = bits;
            if (candidate < 0)
                word |= PEN_SYNONYM_LOCALITY;
            if ((rc = ReadLocalityOrSynonym(candidate, record)) != 0)
                return rc;
            // For the town pass a null name makes the comparison use the input's own locality text
            // as the suburb. Passing the town here would compare the town text with the suburb as
            // well.
            const char* compared = pass == 12 ? nullptr : name->c_str();
            word = nz ? CompareLocalitiesNZ(input, record, compared, word)
                      : CompareLocalities(input, record, compared, word);
            if (IsRejected(word))
                continue;
            // A search by names alone keeps a record only if state and locality were both given
            // and fit. A wrong or missing postcode and a spelling difference may remain.
            if (namesOnly &&
                (word & (PEN_STATE_MISSING | PEN_LOCALITY_MISSING | PEN_LOCALITY_WRONG | PEN_NZ_CITY_WRONG)))
                continue;
            if ((rc = AddToFoundLocalities(record, word, -1)) != 0)
                return rc;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Comparison

uint64_t AnzValidate::CompareLocalities(const TestPafRec& input, const PafRec& record, const char* name,
                                        uint64_t word) const {
    // Returns word with the differences added, or PEN_NO_MATCH. Two counts run alongside: errors
    // takes in missing parts and spelling differences, wrongs takes only parts that the input
    // gives and the record contradicts. The limits at the end use one or the other according to
    // how strict the matching is.
    if (!name)
        name = input.LocalityName;
    const LocalityRec& locality = record.Locality;
    const bool loose = LooseMatching() || nz;
    int errors = 0, wrongs = 0;
    // A match through a changed name starts with one error already used, unless the change was a
    // dropped direction that the caller chose to ignore.
    if ((word & (PEN_EXTRA_LOCALITY | PEN_LOCALITY_ABBREVIATION)) ||
        (!ignoreSuffixDifference && (word & PEN_LOCALITY_DIRECTION_MOVED)))
        errors = 1;

    // A record without a postcode is not held against the input. The word then has no postcode
    // bit, which also relaxes the name test further down.
    if (locality.Postcode && locality.Postcode != input.Postcode) {
        ++errors;
        if (input.Postcode) {
            word |= PEN_POSTCODE_WRONG;
            ++wrongs;
        } else {
            word |= PEN_POSTCODE_MISSING;
        }
    }

    if (std::strcmp(input.State, locality.State) != 0) {
        bool same = false;
        // A state given by a synonym sets a bit for the caller but adds no error.
        if (StateSynonymNames(input.State, locality.State)) {
            same = true;
            word |= PEN_STATE_SYNONYM;
        }
        if (!same) {
            // In strict matching a postcode and a state that both differ leave too little to
            // identify the locality. The second condition uses postcodeInState: the input's
            // postcode and state confirm each other, so a record without a postcode in another
            // state cannot be meant.
            if (((word & PEN_POSTCODE_BITS) && !loose && !lastLineFix) || (!locality.Postcode && postcodeInState))
                return PEN_NO_MATCH;
            if (input.State[0]) {
                word |= nz ? PEN_NZ_CITY_WRONG : PEN_STATE_WRONG;
                ++wrongs;
            } else {
                word |= PEN_STATE_MISSING;
            }
            ++errors;
        }
    }

    // Once the postcode differs, the name has to carry the match, so a missing or unlike name
    // rejects the record. For New Zealand this applies only when the state bits are set too.
    const bool rejectName = (word & PEN_POSTCODE_BITS) && (!nz || (word & PEN_STATE_BITS));
    const size_t length = std::strlen(name);
    if (length >= 2) {
        // Both names are fields of 47 bytes: the blanked copy fits.
        char recordName[sizeof(locality.LocalityName) + sizeof(record.Synonym.Synonym)];
        // A record reached through a synonym is compared by the synonym, since that is the text
        // the input was matched to.
        validation::BlankedCopyInto(record.Synonym.Synonym[0] ? record.Synonym.Synonym : locality.LocalityName,
                                    recordName, sizeof(recordName));
        int differences = 0;
        bool matched = false;
        // Adds the spelling bit and one error when the texts are similar but not equal. On failure
        // it changes neither word nor errors, so the attempts below can follow one another freely.
        auto trySimilar = [&](const char* text) {
            if (!StringsSimilarLocalities(recordName, text, differences))
                return false;
            if (differences > 0) {
                word |= PEN_LOCALITY_SPELLING;
                ++errors;
            }
            return true;
        };
        matched = trySimilar(name);
        // A state letter left at the end of the name: with no state given and a record in VIC,
        // SPRINGVALE V has its blank at 10 and V at 11, and is tried again as SPRINGVALE. The
        // state still counts as missing.
        if (!matched && length >= 3 && name[length - 2] == ' ' && !input.State[0] &&
            name[length - 1] == locality.State[0]) {
            const std::string shorter(name, length - 2);
            matched = trySimilar(shorter.c_str());
        }
        // Each row is tried on the original name, so one abbreviation is replaced at a time: MT
        // WAVERLEY is compared as MOUNT WAVERLEY. The loop stops at the first match.
        for (const WordReplacement* row = kWordAbbreviations; !matched && row->word; ++row) {
            // The copy is made only for a name that has the word.
            const size_t at = validation::WholeWordOnce(std::string_view(name, length), row->word);
            if (at == std::string_view::npos)
                continue;
            std::string expanded = name;
            expanded.replace(at, std::strlen(row->word), row->replacement);
            if (StringsSimilarLocalities(recordName, expanded.c_str(), differences)) {
                // The abbreviation itself adds no error here. Only a spelling difference that
                // remains after the replacement does.
                word |= PEN_LOCALITY_ABBREVIATION;
                if (differences > 0) {
                    word |= PEN_LOCALITY_SPELLING;
                    ++errors;
                }
                matched = true;
            }
        }
        if (!matched) {
            if (rejectName)
                return PEN_NO_MATCH;
            word |= PEN_LOCALITY_WRONG;
            ++errors;
            ++wrongs;
        }
    } else {
        // A name of fewer than two characters is treated as not given. That is an error but not a
        // wrong, so loose matching can accept it.
        if (rejectName)
            return PEN_NO_MATCH;
        if (locality.LocalityName[0]) {
            word |= PEN_LOCALITY_MISSING;
            ++errors;
        }
    }

    if (!lastLineFix && !nz) {
        // Strict matching allows one error, loose matching one wrong. VIC with no postcode and a
        // misspelt SPRNGVALE has two errors, a missing postcode and a spelling, but no wrong:
        // strict refuses it, loose keeps it. Last line fixing skips the limit, as it has to accept
        // input with more faults.
        if ((!LooseMatching() && errors > 1) || (LooseMatching() && wrongs > 1))
            return PEN_NO_MATCH;
    }
    return word;
}

// Matches two input texts, town and suburb, with the record's town (held in State) and suburb, in
// either order. townLeft and suburbLeft mark a text not yet used, so that one text cannot serve
// for both. The steps depend on each other: the town is settled first, then the suburb from what
// is left, and the later steps judge the leftovers.
uint64_t AnzValidate::CompareLocalitiesNZ(const TestPafRec& input, const PafRec& record, const char* name,
                                          uint64_t word) const {
    const LocalityRec& locality = record.Locality;
    const char* townText = input.State;
    const char* suburbText = name ? name : input.LocalityName;
    bool townLeft = townText[0] != 0, suburbLeft = suburbText[0] != 0;
    const bool hasSynonym = record.Synonym.Synonym[0] != 0;
    const char* recordSuburb = hasSynonym ? record.Synonym.Synonym : locality.LocalityName;
    const char* recordTown = locality.State;
    bool townMatched = false, suburbMatched = false, postcodeMatched = false;
    const char* townMatchText = "";
    bool exact = false;

    // 1. Postcode.
    if (locality.Postcode) {
        // A record without a postcode leaves postcodeMatched false and sets no bit, so the
        // postcode can then neither support nor weaken the match.
        if (locality.Postcode == input.Postcode)
            postcodeMatched = true;
        else
            word |= input.Postcode ? PEN_POSTCODE_WRONG : PEN_POSTCODE_MISSING;
    }
    // The town by the town text, else by the suburb text.
    auto matchTown = [&](auto test) {
        // The tests run from strict to loose. Once one has matched, the later ones are not called,
        // so they cannot add their spelling or synonym bits to a better match.
        if (townMatched)
            return;
        // The town text has the first claim. The suburb text is tried next, which covers fields
        // entered in the wrong order and a town typed in the suburb field.
        if (townLeft && test(townText)) {
            townLeft = false;
            townMatched = true;
            townMatchText = townText;
        } else if (suburbLeft && test(suburbText)) {
            suburbLeft = false;
            townMatched = true;
            townMatchText = suburbText;
        }
    };
    // 2. Exactly.
    matchTown([&](const char* text) { return std::strcmp(text, recordTown) == 0; });
    // 3. Through the state synonyms.
    matchTown(
        [&](const char* text) {
            if (!StateSynonymNames(text, recordTown))
                return false;
            // Setting the bit inside the test is sound because matchTown accepts the text as soon
            // as the test returns true.
            word |= PEN_STATE_SYNONYM;
            return true;
        });
    // 4. Through a short form.
    matchTown(
        [&](const char* text) {
            if (std::strcmp(text, recordTown) != 0 && !DiffersByShortForm(text, recordTown))
                return false;
            word |= PEN_NZ_CITY_SPELLING;
            return true;
        });
    // 5. Nearly.
    matchTown(
        [&](const char* text) {
            if (!Nearly(text, recordTown, exact))
                return false;
            if (!exact)
                word |= PEN_NZ_CITY_SPELLING;
            return true;
        });
    // 5b. Its first letter wrong, dropped, one too many or swapped.
    matchTown(
        [&](const char* text) {
            if (!FirstLetterMisspelt(text, recordTown))
                return false;
            word |= PEN_NZ_CITY_SPELLING;
            return true;
        });

    // 6. Suburb.
    if (recordSuburb[0]) {
        // The bits for a suburb match in one place, whichever input field supplied it.
        auto suburbFound = [&](bool spelled) {
            suburbMatched = true;
            if (spelled)
                word |= PEN_LOCALITY_SPELLING;
            if (hasSynonym)
                word |= PEN_SYNONYM_LOCALITY;
        };
        const size_t centralLength = 8;  // " CENTRAL"
        const std::string suburb = recordSuburb;
        bool nearly = false, shortForm = false;
        // If the suburb text was already used as the town, both flags stay false and only the town
        // text can still name the suburb.
        if (suburbLeft) {
            nearly = Nearly(suburbText, recordSuburb, exact);
            shortForm = !nearly && DiffersByShortForm(suburbText, recordSuburb);
        }
        if (nearly || shortForm) {
            // A suburb that differs only by short forms is no spelling difference.
            suburbFound(nearly && !exact);
            suburbLeft = false;
        } else if (townLeft && Nearly(townText, recordSuburb, exact)) {
            // The fields are swapped: with PONSONBY as town and AUCKLAND as suburb, the town step
            // has used AUCKLAND, and PONSONBY is matched with the record's suburb here.
            suburbFound(!exact);
            townLeft = false;
        } else if (suburbLeft) {
            word |= PEN_LOCALITY_WRONG;
        } else if (townMatched &&
                   ((suburb.size() > centralLength && validation::EndsWith(suburb, " CENTRAL") &&
                     std::strncmp(recordTown, recordSuburb, suburb.size() - centralLength) == 0) ||
                    (suburb == "HUTT CENTRAL" && std::strcmp(recordTown, "LOWER HUTT") == 0))) {
            // The central suburb of a town may be left out of the input. HAMILTON CENTRAL has 16
            // characters, so the first 8 are compared with the town HAMILTON. Only the start of
            // the town is compared, so PALMERSTON CENTRAL would also fit PALMERSTON NORTH.
            suburbMatched = true;
            word |= PEN_LOCALITY_ABBREVIATION;
        } else {
            word |= PEN_LOCALITY_MISSING;
        }
    } else if (suburbLeft) {
        // 7. Record without a suburb.
        if (!(townMatched && IsTownInRegion(recordTown, suburbText)))
            word |= townMatched && std::strcmp(suburbText, input.State) == 0 ? PEN_EXTRA_LOCALITY : PEN_LOCALITY_WRONG;
    }

    // 8. Only the town, and the town is AUCKLAND.
    if (townMatched && !suburbMatched && !postcodeMatched &&
        (std::strcmp(recordTown, "AUCKLAND") == 0 || Nearly(townMatchText, "AUCKLAND", exact)))
        return PEN_NO_MATCH;

    // 9. Town not matched.
    if (!townMatched) {
        // Without the town, the suburb or the postcode must have matched, otherwise nothing links
        // the record to the input.
        if (!suburbMatched && !postcodeMatched)
            return PEN_NO_MATCH;
        // Text that is still unused means that a wrong town was given. If the town text was used
        // up as the suburb, or none was given, the town is merely missing.
        if (townLeft || (input.State[0] && suburbLeft))
            word |= PEN_NZ_CITY_WRONG;
        else
            word |= PEN_STATE_MISSING;
    }

    // 10. Town text left over.
    if (townMatched && townLeft && !suburbMatched) {
        // Reached when the suburb text served as the town, so the town field is unexplained. It is
        // tried as a synonym of the town beside a lobby name, then as the region of the town, and
        // counts as an extra locality if neither fits.
        if (db.StateSynIndex().IsLoaded() && locality.LobbyName[0] &&
            LobbyNamesMatch(input.LocalityName, locality.LobbyName, exact, false) &&
            StateSynonymNames(townText, recordTown)) {
            word |= PEN_STATE_SYNONYM;
            townLeft = false;
        }
        if (townLeft && IsTownInRegion(suburbText, townText)) {
            word |= PEN_NZ_REGION_GIVEN;
            townLeft = false;
        }
        if (townLeft)
            word |= PEN_EXTRA_LOCALITY;
    }

    // 11. The town field named the region of the record's town.
    if (suburbMatched && !townMatched && (word & PEN_NZ_CITY_WRONG) && IsTownInRegion(recordTown, input.State))
        word = (word & ~PEN_NZ_CITY_WRONG) | PEN_NZ_REGION_GIVEN;

    // 12. One field only.
    if (int(townMatched) + int(suburbMatched) + int(postcodeMatched) == 1)
        word |= PEN_NZ_ONE_FIELD;

    // 13. Counter delivery at a lobby that the input does not name.
    if (std::strcmp(input.PostalType, "COUNTER DELIVERY") == 0 && locality.LobbyName[0]) {
        // The lobby may be named in the building, locality or town field. One of them is enough,
        // and exact only receives a result that is not used here.
        const bool named = LobbyNamesMatch(locality.LobbyName, input.BuildingName1, exact, true) ||
                           LobbyNamesMatch(locality.LobbyName, input.LocalityName, exact, true) ||
                           LobbyNamesMatch(locality.LobbyName, input.State, exact, true);
        if (!named)
            word |= PEN_NZ_LOBBY_MISMATCH;
    }
    return word;
}

// ---------------------------------------------------------------------------
// The found-locality list

int AnzValidate::AddToFoundLocalities(const PafRec& record, uint64_t word, int via) {
    // The list holds one entry per locality record number. via is the index of the entry whose
    // neighbour this record is, or -1 when the input led to it directly.
    const uint32_t recno = record.Locality.LocalityRecno;
    const int i = localities.FindFirst(localityCount, [recno](const LocalityFound& f) {
        return f.locality.LocalityRecno == recno;
    });
    if (i >= 0) {
        LocalityFound& found = localities[i];
        // Words are compared as plain numbers, so the value of each penalty bit is also its rank.
        // A lower word replaces the old one together with the border and synonym that explain it.
        // An equal word leaves the earlier finding in place.
        if (word < found.flags) {
            found.flags = word;
            if (via >= 0) {
                found.border = localities[via].locality;
                found.synonym = localities[via].synonym;
            } else {
                found.border.Clear();
                found.synonym = record.Synonym;
            }
        }
        return 0;
    }
    // Tested after the search for an existing entry, so a full list can still improve what it
    // holds.
    if (localityCount >= localityCapacity)
        return ERR_VALIDATE_LOCALITIES_FULL;
    // Made() counts the slots already constructed. localityCount can be lower, for instance after
    // AddSamePostcodeLocalities sets it back, and such a slot is assigned below instead of being
    // made again.
    if (static_cast<unsigned>(localityCount) == localities.Made()) {
        // A new entry is made from the fields, not cleared and then set.
        if (via >= 0)
            localities.MakeNext(record.Locality, &localities[via].locality, localities[via].synonym, word);
        else
            localities.MakeNext(record.Locality, nullptr, record.Synonym, word);
        ++localityCount;
        return 0;
    }
    // Every field is set below (the border cleared without a via), so the
    // entry is not cleared first.
    LocalityFound& added = localities[localityCount];
    added.locality = record.Locality;
    added.flags = word;
    if (via >= 0) {
        added.border = localities[via].locality;
        added.synonym = localities[via].synonym;
    } else {
        added.border.Clear();
        added.synonym = record.Synonym;
    }
    ++localityCount;
    return 0;
}

// A quick search for complete input: locality, postcode and state given, and no second locality.
// Anything else returns 0 with the list untouched. Unlike the postcode pass of FindLocalities, it
// takes the synonyms in the postcode's list into account.
int AnzValidate::FindExactMatchingLocalities(const TestPafRec& input) {
    if (!input.LocalityName[0] || !input.Postcode || !input.State[0] || validation::SecondLocality(input)[0])
        return 0;
    std::vector<int> entries;
    int rc = PostcodeEntries(db, input.Postcode, entries);
    if (rc)
        return rc;
    PafRec record;
    for (int entry : entries) {
        // Entries of another state or name are passed over from the decoded
        // records, unread.
        const char* entryName = nullptr;
        const char* entryState = nullptr;
        // If the decoded data is not available, the entry goes straight to the full read and is
        // judged there.
        if (db.DecodedNameAndState(entry, entryName, entryState)) {
            // Nearly wants the first letters equal: the blanked name begins
            // with the name's letter or digit, or with a blank.
            const char first = validation::IsAlphaNumeric(entryName[0]) || !entryName[0] ? entryName[0] : ' ';
            // Comparing one character and the state first avoids making a blanked copy for most
            // entries of a postcode.
            if (first != input.LocalityName[0] || std::strcmp(entryState, input.State) != 0)
                continue;
            bool same = false;
            if (!Nearly(BlankedCopy(entryName).c_str(), input.LocalityName, same))
                continue;
        }
        if ((rc = ReadLocalityOrSynonym(entry, record)) != 0)
            return rc;
        const std::string name =
            BlankedCopy(entry < 0 ? record.Synonym.Synonym : record.Locality.LocalityName);
        bool exact = false;
        // The full test is needed even after the early one, because entries without decoded data
        // have not been checked at all.
        if (!Nearly(name.c_str(), input.LocalityName, exact) || std::strcmp(record.Locality.State, input.State) != 0)
            continue;
        uint64_t word = exact ? 0 : PEN_LOCALITY_SPELLING;
        if (entry < 0)
            word |= PEN_SYNONYM_LOCALITY;
        if ((rc = AddToFoundLocalities(record, word, -1)) != 0)
            return rc;
    }
    return 0;
}

// Adds the neighbours of the entries from index first onward, if those entries fit the input well
// enough.
int AnzValidate::AddBorderLocalities(int first) {
    uint64_t allowed = PEN_SYNONYM_LOCALITY | PEN_LOCALITY_SPELLING;
    if (LooseMatching())
        allowed |= PEN_STATE_MISSING | PEN_STATE_WRONG | PEN_LOCALITY_ABBREVIATION | PEN_LOCALITY_DIRECTION_MOVED;
    // The count is fixed before anything is added, so the neighbours appended in the loop are not
    // widened in turn.
    const int count = localityCount;
    PafRec record;
    for (int i = std::max(first, 0); i < count; ++i) {
        const uint64_t word = localities[i].flags;
        // In loose matching a missing postcode is accepted as the sole difference. Together with a
        // spelling difference it fails both tests, and the entry is not widened.
        const bool widen = (word & ~allowed) == 0 || (LooseMatching() && (word & ~PEN_POSTCODE_MISSING) == 0);
        if (!widen)
            continue;
        long begin = 0, end = 0;
        int rc = db.GetBorderLocalityRange(localities[i].locality.LocalityRecno, begin, end);
        if (rc)
            return rc;
        for (long k = begin; k < end; ++k) {
            long neighbour = 0;
            if ((rc = db.GetBorderLocality(k, neighbour)) != 0)
                return rc;
            if ((rc = ReadLocalityRec_(static_cast<int>(neighbour), record)) != 0)
                return rc;
            // The record is reused between rounds, and ReadLocalityRec_ may fill in the locality
            // part alone.
            record.Synonym.Clear();
            // The neighbour inherits the penalties of entry i plus the border bit, so a locality
            // already found directly with a lower word keeps that word.
            if ((rc = AddToFoundLocalities(record, localities[i].flags | PEN_BORDER_LOCALITY, i)) != 0)
                return rc;
        }
    }
    return 0;
}

// For the first n entries whose postcode is wrong or missing in the input, adds the other
// localities of the record's postcode with the same penalties plus PEN_SAME_POSTCODE_LOCALITY.
int AnzValidate::AddSamePostcodeLocalities(int n) {
    n = std::min(n, localityCount);
    const int countAtEntry = localityCount;
    const uint64_t blocking = PEN_STATE_MISSING | PEN_STATE_WRONG | PEN_NZ_REGION_GIVEN | PEN_BORDER_LOCALITY |
                              PEN_NZ_CITY_WRONG;
    std::vector<int> entries;
    PafRec record;
    for (int i = 0; i < n; ++i) {
        const uint64_t word = localities[i].flags | PEN_SAME_POSTCODE_LOCALITY;
        // A copy, so the values compared in the inner loop do not depend on the list while entries
        // are being added to it.
        const LocalityRec found = localities[i].locality;
        // Entries with doubts about the state or town, and those reached over a border, are not a
        // firm enough base to widen from.
        if (!found.Postcode || !(word & PEN_POSTCODE_BITS) || (word & blocking))
            continue;
        int rc = PostcodeEntries(db, found.Postcode, entries);
        if (rc)
            return rc;
        for (int entry : entries) {
            if (entry < 0 || static_cast<uint32_t>(entry) == found.LocalityRecno)
                continue;
            if ((rc = db.ReadLocalityRec(entry, record)) != 0)
                return rc;
            record.Synonym.Clear();
            rc = AddToFoundLocalities(record, word, -1);
            // A full list is not reported as an error. Lowering the count drops every entry this
            // call has appended, including those from earlier rounds, and leaves the entries that
            // were there on entry.
            if (rc == ERR_VALIDATE_LOCALITIES_FULL) {
                localityCount = countAtEntry;
                break;
            }
            if (rc)
                return rc;
        }
    }
    return 0;
}

// Tells through found whether a postcode's list has exactly this name, as a locality or as a valid
// synonym. The return value reports read errors alone, so a name that is absent gives 0 with found
// false.
int AnzValidate::IsLocalityInPcode(const char* name, short postcode, bool& found) {
    found = false;
    std::vector<int> entries;
    // The cast to unsigned short keeps a value above 32767 from reaching the lookup as a negative
    // number.
    int rc = PostcodeEntries(db, static_cast<unsigned short>(postcode), entries);
    if (rc)
        return rc;
    PafRec record;
    for (int entry : entries) {
        if (entry > 0) {
            if ((rc = db.ReadLocalityRec(entry, record)) != 0)
                return rc;
            if (std::strcmp(record.Locality.LocalityName, name) == 0) {
                found = true;
                return 0;
            }
        } else {
            // Synonym entries are stored negated, so the sign is turned back to get the record
            // number.
            if ((rc = db.ReadSynonymRec(-static_cast<long>(entry), record, false)) != 0)
                return rc;
            if (record.Synonym.SynonymValid && std::strcmp(record.Synonym.Synonym, name) == 0) {
                found = true;
                return 0;
            }
        }
    }
    return 0;
}

// Takes the locality from the found list when it is there, which saves a database read. That path
// sets record.Locality and leaves the synonym as it was, so the caller has to clear it.
int AnzValidate::ReadLocalityRec_(int n, PafRec& record) {
    for (int i = 0; i < localityCount; ++i) {
        if (localities[i].locality.LocalityRecno == static_cast<uint32_t>(n)) {
            record.Locality = localities[i].locality;
            return 0;
        }
    }
    return db.ReadLocalityRec(n, record);
}
