// Reading an address typed so far: the locality line, the street line by the
// address-line grammar, the variants of the typed street name, and the
// address record of both.

#include "plugins/anz/hints/AddressLineParse.h"

#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Only the locality line also breaks at square brackets and braces, so "RICHMOND [VIC]" splits
// into RICHMOND and VIC. In a street line these characters stay part of the word.
const char kLocalitySeparators[] = " \t,.-[]{}";
const char kStreetSeparators[] = " \t,.-";

// Changes the ASCII letters a to z in place and leaves other bytes as they are, whatever the C
// locale.
void UpperCase(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

// Strips spaces only; tabs stay. A text of nothing but spaces ends with start equal to end and
// becomes empty.
void TrimBlanks(char* text) {
    size_t start = 0, end = std::strlen(text);
    while (start < end && text[start] == ' ')
        ++start;
    while (end > start && text[end - 1] == ' ')
        --end;
    // The two ranges overlap, which memmove allows and memcpy does not.
    std::memmove(text, text + start, end - start);
    text[end - start] = 0;
}

// Pointer lists whose entries point into one buffer, moved to another.
void Repoint(const char* const* from, const char* fromBase, const char** to, const char* toBase, int count) {
    // The bound is inclusive because a list of count words has one more entry for the closing
    // null. The loop does not stop at the first null, so both arrays need count + 1 entries.
    for (int i = 0; i <= count; ++i)
        to[i] = from[i] ? toBase + (from[i] - fromBase) : nullptr;
}

// The list must end with a null entry. The limit counts characters and may cut in the middle of a
// word.
std::string JoinWords(const char* const* words, size_t limit) {
    std::string joined;
    for (int i = 0; words[i]; ++i) {
        if (i)
            joined += ' ';
        joined += words[i];
    }
    if (joined.size() > limit)
        joined.resize(limit);
    return joined;
}

int CountWords(const char* const* words) {
    int n = 0;
    while (words[n])
        ++n;
    return n;
}

// The entry of the state table (abbreviated or in full) that names the text:
// the abbreviated entry of that state, null for none.
const char* FindState(const CodeRecs& codes, const char* text, bool loose) {
    // Both tables are searched by the same index, so a state typed in full still yields its short
    // form. Index 0 means not found. The result points into the code table, not into the typed
    // text, and callers keep that pointer.
    for (bool expanded : {false, true}) {
        const char* const* table = codes.StateArray(expanded);
        const int index = FindInArray(text, table, loose);
        if (index)
            return codes.StateArray(false)[index];
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Small text operations of the hint code

const char** SplitWords(char* text, const char** words, int most, const char* separators) {
    // Splits in place: the separator after each word is overwritten with a terminator and the
    // entries point into the text, so the buffer must outlive the list. The array needs most + 1
    // entries. Runs of separators give no empty words; words beyond the limit are not listed. The
    // result points at the closing null entry.
    int n = 0;
    char* at = text;
    while (n < most) {
        // The test of *at has to come first, since strchr also finds the terminating zero of the
        // separator string and would run past the end of the text.
        while (*at && std::strchr(separators, *at))
            ++at;
        if (!*at)
            break;
        words[n++] = at;
        while (*at && !std::strchr(separators, *at))
            ++at;
        if (*at)
            *at++ = 0;
    }
    words[n] = nullptr;
    return &words[n];
}

// True for an empty text as well; the words made by SplitWords have at least one character.
bool IsAllDigits(const char* text) {
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// The early return also keeps the subtraction below from wrapping around when the text is already
// longer than the limit.
void AppendBounded(std::string& text, const std::string& more, size_t limit) {
    if (text.size() >= limit)
        return;
    text.append(more, 0, limit - text.size());
}

// The buffer must hold limit + 1 characters. Joining in a separate string first means the old
// content is read before it is overwritten; whatever exceeds the limit is lost from the end.
void PrependText(char* buffer, const char* text, size_t limit) {
    std::string joined = std::string(text) + buffer;
    if (joined.size() > limit)
        joined.resize(limit);
    std::memcpy(buffer, joined.c_str(), joined.size() + 1);
}

// The comparison is case-sensitive, so the word must already be in upper case.
bool IsDirectionWord(const char* word) {
    for (const char* d : {"E", "W", "N", "S", "EAST", "WEST", "SOUTH", "NORTH"})
        if (std::strcmp(word, d) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Records

LocalityInfo::LocalityInfo(const LocalityInfo& other) {
    *this = other;
}

// The word lists point into the object's own text, so a memberwise copy would leave them pointing
// into the other object. The copy constructor comes through here too, so a new field has to be
// added to this list or it is lost in every copy.
LocalityInfo& LocalityInfo::operator=(const LocalityInfo& other) {
    if (this == &other)
        return *this;
    // The whole array is copied, not just a string: splitting leaves zeros between the words, and
    // strcpy would stop after the first.
    std::memcpy(text, other.text, sizeof(text));
    postcode = other.postcode;
    state = other.state;
    std::memcpy(name, other.name, sizeof(name));
    std::memcpy(rdNumber, other.rdNumber, sizeof(rdNumber));
    std::memcpy(nameWithState, other.nameWithState, sizeof(nameWithState));
    Repoint(other.words, other.text, words, text, kMostWords);
    Repoint(other.wordsWithState, other.text, wordsWithState, text, kMostWords);
    return *this;
}

// Emptying the first character or first entry is enough, because the strings and lists are read up
// to their terminator.
void LocalityInfo::Clear() {
    postcode = 0;
    state = nullptr;
    words[0] = wordsWithState[0] = nullptr;
    name[0] = rdNumber[0] = nameWithState[0] = 0;
    text[0] = 0;
}

StreetNameInfo::StreetNameInfo(const std::string& n, const std::string& t, const std::string& s, bool sub)
    : type(t), suffix(s), substituted(sub) {
    name = n;
    // Dots, hyphens and slashes become single blanks: "ST.KILDA - WEST" turns into "ST KILDA
    // WEST". Commas and tabs stay in the name but still separate the words.
    for (char& c : name)
        if (c == '.' || c == '-' || c == '/')
            c = ' ';
    size_t at;
    while ((at = name.find("  ")) != std::string::npos)
        name.erase(at, 1);
    words = SplitWithTrimNoEmpties(name, std::string(" \t,.-"));
}

// Takes the words as they are, without cleaning or splitting again. One entry may therefore hold a
// blank, such as "STATE HIGHWAY", which keeps the positions of the words after it unchanged.
StreetNameInfo::StreetNameInfo(const std::vector<std::string>& w, const std::string& t, const std::string& s, bool sub)
    : name(Join(w, ' ')), type(t), suffix(s), words(w), substituted(sub) {}

GroupInfo::GroupInfo(const GroupInfo& other) {
    *this = other;
}

// Written out field by field because streetWords points into streetWordText and must be moved to
// this object's buffer. Copy construction and Clear both go through here, so a field left out
// would be neither copied nor reset.
GroupInfo& GroupInfo::operator=(const GroupInfo& o) {
    if (this == &o)
        return *this;
    houseNumber1 = o.houseNumber1;
    houseNumber2 = o.houseNumber2;
    postalNumber = o.postalNumber;
    std::memcpy(streetName, o.streetName, sizeof(streetName));
    std::memcpy(postalType, o.postalType, sizeof(postalType));
    std::memcpy(streetType, o.streetType, sizeof(streetType));
    std::memcpy(streetSuffix, o.streetSuffix, sizeof(streetSuffix));
    std::memcpy(streetWordText, o.streetWordText, sizeof(streetWordText));
    Repoint(o.streetWords, o.streetWordText, streetWords, streetWordText, kMostWords);
    std::memcpy(postalPrefix, o.postalPrefix, sizeof(postalPrefix));
    std::memcpy(postalSuffix, o.postalSuffix, sizeof(postalSuffix));
    std::memcpy(lotNumber, o.lotNumber, sizeof(lotNumber));
    std::memcpy(flatType, o.flatType, sizeof(flatType));
    std::memcpy(flatNumber, o.flatNumber, sizeof(flatNumber));
    std::memcpy(levelType, o.levelType, sizeof(levelType));
    std::memcpy(levelNumber, o.levelNumber, sizeof(levelNumber));
    std::memcpy(houseSuffix1, o.houseSuffix1, sizeof(houseSuffix1));
    std::memcpy(houseSuffix2, o.houseSuffix2, sizeof(houseSuffix2));
    std::memcpy(buildingName, o.buildingName, sizeof(buildingName));
    std::memcpy(secondStreetName, o.secondStreetName, sizeof(secondStreetName));
    std::memcpy(secondStreetType, o.secondStreetType, sizeof(secondStreetType));
    cornerWord = o.cornerWord;
    streetNameVariants = o.streetNameVariants;
    return *this;
}

void GroupInfo::Clear() {
    *this = GroupInfo();
}

// Splits a copy, since splitting writes zeros into the text and streetName must stay whole. Call
// it again after each change of streetName, or the words will still show the old name.
void GroupInfo::SplitStreetName() {
    CopyField(streetWordText, streetName);
    SplitWords(streetWordText, streetWords, kMostWords, kStreetSeparators);
}

// ---------------------------------------------------------------------------
// The locality line

void ParseLocalityLine(const PafDb& db, const char* line, LocalityInfo& info, bool exact) {
    ParseLocalityLine(db, line, info, exact, gbNz != 0);
}

// Works by cutting pieces off the line until only the name is left. In exact mode the line must
// end with a state, optionally followed by a postcode; if no state is found there, the looser word
// search below takes over and keeps a postcode already read. A null line counts as empty.
void ParseLocalityLine(const PafDb& db, const char* line, LocalityInfo& info, bool exact, bool nz) {
    info.Clear();
    char* text = info.text;
    CopyField(info.text, line ? line : "");
    UpperCase(text);
    TrimBlanks(text);
    const CodeRecs& codes = db.Codes();

    if (exact) {
        // Looks only behind the last blank: "RICHMOND VIC 3121" gives 3121 and leaves "RICHMOND
        // VIC". A line that is just a number has no blank and is left to the word search.
        if (char* blank = std::strrchr(text, ' ')) {
            const int postcode = std::atoi(blank + 1);
            if (postcode) {
                info.postcode = static_cast<uint16_t>(postcode);
                *blank = 0;
            }
        }
        size_t end = std::strlen(text);
        while (end && text[end - 1] == ' ')
            text[--end] = 0;
        // Tries the tails from the shortest to the longest, so "PERTH WESTERN AUSTRALIA" is tested
        // with "AUSTRALIA" and then "WESTERN AUSTRALIA". The position stops at 1, which leaves at
        // least one character for the name.
        for (size_t at = end; at > 1;) {
            --at;
            if (text[at] != ' ')
                continue;
            if (const char* state = FindState(codes, text + at + 1, nz)) {
                info.state = state;
                text[at] = 0;
                break;
            }
        }
        if (info.state) {
            end = std::strlen(text);
            while (end && text[end - 1] == ' ')
                text[--end] = 0;
            // The name has to be taken before SplitWords puts zeros into the text. It keeps the
            // typed punctuation, unlike the name joined from words at the end.
            CopyAndTerminate(info.name, text, std::min<size_t>(std::strlen(text), 46));
            SplitWords(text, info.words, LocalityInfo::kMostWords, kLocalitySeparators);
            return;
        }
    }

    // New Zealand rural delivery: "RD", blanks, then the number.
    if (nz && std::strncmp(text, "RD", 2) == 0) {
        // The number may carry one letter of this set before or after it, as in "RD 1D". The
        // letter counts only if no other letter follows: in "RD HAMILTON" the H is followed by A,
        // nothing is taken and the line stays unchanged.
        auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        auto isRdLetter = [](char c) { return c && std::strchr("CDHKO", c); };
        const char* at = text + 2;
        while (*at == ' ')
            ++at;
        const char* start = at;
        if (isRdLetter(*at) && !isLetter(at[1]))
            ++at;
        while (*at >= '0' && *at <= '9')
            ++at;
        if (start[0] >= '0' && start[0] <= '9' && isRdLetter(*at) && !isLetter(at[1]))
            ++at;
        if (at > start) {
            const size_t length = static_cast<size_t>(at - start);
            if (length <= 5)
                CopyAndTerminate(info.rdNumber, start, length);
            // "RD 2 HAMILTON" leaves " HAMILTON". This must happen before the split, because the
            // words point into this buffer, and before the postcode search, which would otherwise
            // take the 2 as the postcode.
            std::memmove(text, at, std::strlen(at) + 1);
        }
    }

    SplitWords(text, info.words, LocalityInfo::kMostWords, kLocalitySeparators);
    int n = CountWords(info.words);
    // The first word made only of digits becomes the postcode, wherever it stands, unless the
    // exact step has already found one.
    if (!info.postcode)
        for (int i = 0; i < n; ++i)
            if (IsAllDigits(info.words[i])) {
                info.postcode = static_cast<uint16_t>(std::atoi(info.words[i]));
                // Moving n - i entries takes the closing null along; n is lowered with it so that
                // it still matches the list.
                std::memmove(&info.words[i], &info.words[i + 1], sizeof(info.words[0]) * static_cast<size_t>(n - i));
                --n;
                break;
            }
    // Copied at this point so that this list lacks the postcode but still has the state, which is
    // removed only from words below.
    std::memcpy(info.wordsWithState, info.words, sizeof(info.words));

    if (!info.state) {
        // The longest state name in the table, in words, chooses the search. With 1, a state is
        // accepted at any position. With more, it must stand at the end or, failing that, at the
        // start of the line. With 0 there is no search.
        const int most = codes.MaxStateWords();
        if (most == 1) {
            for (int i = 0; i < n; ++i)
                if (const char* state = FindState(codes, info.words[i], false)) {
                    info.state = state;
                    std::memmove(&info.words[i], &info.words[i + 1], sizeof(info.words[0]) * static_cast<size_t>(n - i));
                    --n;
                    break;
                }
        } else if (most > 1) {
            int found = 0;
            // Tails of one word up to the maximum are tried without stopping, so a longer match
            // replaces a shorter one. With three words and k = 2, the words at 1 and 2 are joined.
            for (int k = 1; k <= std::min(most, n); ++k) {
                const std::string tail = JoinWords(info.words + (n - k), 46);
                if (const char* state = FindState(codes, tail.c_str(), nz)) {
                    info.state = state;
                    found = k;
                }
            }
            if (found) {
                info.words[n - found] = nullptr;
                n -= found;
            } else if (n > 0) {
                // Reached only when no tail matched. The entry at k is set to null for a moment so
                // that JoinWords stops there, then restored; k may equal n, where the entry is the
                // closing null anyway.
                for (int k = 1; k <= std::min(most, n); ++k) {
                    const char* saved = info.words[k];
                    info.words[k] = nullptr;
                    const std::string head = JoinWords(info.words, 46);
                    info.words[k] = saved;
                    if (const char* state = FindState(codes, head.c_str(), nz)) {
                        info.state = state;
                        found = k;
                    }
                }
                if (found) {
                    // The extra entry in the count is the closing null. If the whole line was the
                    // state, only that null moves and the name comes out empty.
                    std::memmove(&info.words[0], &info.words[found],
                                 sizeof(info.words[0]) * static_cast<size_t>(n - found + 1));
                    n -= found;
                }
            }
        }
    }
    CopyField(info.name, JoinWords(info.words, 55).c_str());
    // Here n no longer counts the state. "BOX HILL VIC" leaves two words and keeps the form with
    // the state, while "RICHMOND VIC" leaves one and does not.
    if (info.state && n >= 2)
        CopyField(info.nameWithState, JoinWords(info.wordsWithState, 55).c_str());
    else
        info.wordsWithState[0] = nullptr;
}

// ---------------------------------------------------------------------------
// The street line

int ParseGroupLine(StanRtWrapper& client, const FindPafOptions& options, const char* line, bool nz, GroupInfo& info,
                   char* rest, std::string& error) {
    // Outputs are emptied first, so an early return or a failure leaves no values of an earlier
    // line. A null or empty line is a success with an empty result.
    info.Clear();
    error.clear();
    if (rest)
        rest[0] = 0;
    if (!line || !line[0])
        return 0;
    char text[256] = "";
    // Each step runs only if the one before returned 0, so the message in text belongs to the
    // first step that failed. That code is returned and the message goes to error.
    int rc = client.Load(text);
    if (rc == 0)
        rc = client.OpenGrammar(nz ? "_NzAddressLine.grm" : "_AddressLine.grm", text);
    char out[256] = "";
    if (rc == 0)
        rc = client.Stan(line, out, 255, text);
    if (rc) {
        error = text;
        return rc;
    }
    out[255] = 0;
    // 20 fields; a 21st and further stay with field 19.
    std::vector<std::string> fields = SplitNoTrim(std::string(out), '\t');
    if (fields.size() > 20) {
        // With 22 pieces, pieces 19, 20 and 21 are joined again by tabs into field 19, so nothing
        // of the output is dropped here.
        std::vector<std::string> tail(fields.begin() + 19, fields.end());
        fields.resize(19);
        fields.push_back(Join(tail, '\t'));
    }
    // Fills up a short result with empty fields, so that every index from 0 to 19 used below
    // exists.
    fields.resize(20);
    // Cuts a field to its array, leaving room for the terminator.
    auto copy = [&](char* field, size_t size, int n) {
        CopyAndTerminate(field, fields[static_cast<size_t>(n)].c_str(),
                         std::min(size - 1, fields[static_cast<size_t>(n)].size()));
    };
    // The field numbers are a contract with both grammars: a field moved in one of them must be
    // moved here too. For the numeric fields, empty text gives 0.
    copy(info.streetName, sizeof(info.streetName), 0);
    copy(info.streetType, sizeof(info.streetType), 1);
    copy(info.streetSuffix, sizeof(info.streetSuffix), 2);
    copy(info.postalType, sizeof(info.postalType), 3);
    info.houseNumber1 = std::atoi(fields[4].c_str());
    copy(info.houseSuffix1, sizeof(info.houseSuffix1), 5);
    info.houseNumber2 = std::atoi(fields[6].c_str());
    copy(info.houseSuffix2, sizeof(info.houseSuffix2), 7);
    copy(info.flatType, sizeof(info.flatType), 8);
    copy(info.flatNumber, sizeof(info.flatNumber), 9);
    copy(info.levelType, sizeof(info.levelType), 10);
    copy(info.levelNumber, sizeof(info.levelNumber), 11);
    copy(info.lotNumber, sizeof(info.lotNumber), 12);
    info.postalNumber = std::atoi(fields[13].c_str());
    copy(info.postalPrefix, sizeof(info.postalPrefix), 14);
    copy(info.postalSuffix, sizeof(info.postalSuffix), 15);
    // The caller's buffer must hold at least 56 characters, 55 and the terminator. It may be null
    // if the rest is not wanted.
    if (rest)
        CopyAndTerminate(rest, fields[16].c_str(), std::min<size_t>(55, fields[16].size()));
    copy(info.buildingName, sizeof(info.buildingName), 17);
    copy(info.secondStreetName, sizeof(info.secondStreetName), 18);
    copy(info.secondStreetType, sizeof(info.secondStreetType), 19);
    // Must follow the copy of streetName, as it builds the word list from it.
    info.SplitStreetName();
    if (!options.bLoneNumberIsPostal && !info.postalType[0])
        info.postalNumber = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Variants of the typed street name

namespace {

struct Substitution {
    const char* word;
    const char* full;
};

// A word may have several entries, and each gives its own variant: MT yields both MOUNT and
// MOUNTAIN. The match is on one whole word, so the way back from the two words STATE HIGHWAY to SH
// cannot stand here and is handled in PopulateAlternateStreetNames.
const Substitution kSubstitutions[] = {
    {"MT", "MOUNT"}, {"PT", "POINT"},       {"MT", "MOUNTAIN"}, {"ST", "SAINT"},  {"PK", "PARK"},   {"PT", "PORT"},
    {"LT", "LIEUTENANT"}, {"LT", "LITTLE"}, {"CK", "CREEK"},    {"ESP", "ESPLANADE"}, {"NTH", "NORTH"},
    {"STH", "SOUTH"}, {"SH", "STATE HIGHWAY"}, {"SAINT", "ST"}, {"MOUNT", "MT"}, {"POINT", "PT"},
};

// The longer forms must come before their beginnings. With "CORNER" ahead of "CORNER OF", the OF
// would remain in the street name.
const char* const kCornerWords[] = {"CORNER OF", "CORNER", "CRNR OF", "CRNR", "CNR OF", "CNR", "CRN OF", "CRN"};

// The first entry of a table (from 1, ended by an empty entry) that begins with the text, no case.
const char* TableEntryBeginningWith(const char* const* table, const std::string& text) {
    if (!table)
        return nullptr;
    // A prefix is enough because the word may still be unfinished: "CRES" matches an entry
    // "CRESCENT".
    for (int i = 1; table[i] && table[i][0]; ++i)
        if (strncasecmp(table[i], text.c_str(), text.size()) == 0 && std::strlen(table[i]) >= text.size())
            return table[i];
    return nullptr;
}

// Taking at least as many words as there are gives an empty list.
std::vector<std::string> WithoutLast(const std::vector<std::string>& words, size_t n) {
    return std::vector<std::string>(words.begin(), words.end() - static_cast<long>(std::min(n, words.size())));
}

}  // namespace

// Needs the word list from SplitStreetName and rebuilds the variants from nothing. Each step
// appends combinations to those already there, so the order of the steps decides which are made. A
// leading corner word is also removed from streetName itself, not just from the variants.
void GroupInfo::PopulateAlternateStreetNames(const PafDb& db) {
    streetNameVariants.clear();
    if (!streetWords[0])
        return;
    const CodeRecs& codes = db.Codes();

    if (!secondStreetName[0]) {
        cornerWord = false;
        for (const char* corner : kCornerWords) {
            const size_t n = std::strlen(corner);
            if (std::strncmp(streetName, corner, n) != 0)
                continue;
            // Only a whole word counts, so "CORNERSTONE" is no corner. A name that is nothing but
            // the corner word counts if a type was read, since that type is then really the street
            // name.
            if (streetName[n] == ' ' || (!streetName[n] && streetType[0]))
                cornerWord = true;
            break;
        }
        if (cornerWord) {
            for (const char* corner : kCornerWords) {
                const size_t n = std::strlen(corner);
                if (std::strncmp(streetName, corner, n) != 0 || (streetName[n] && streetName[n] != ' '))
                    continue;
                if (!streetName[n]) {
                    // "CORNER PARADE", read as name CORNER and type PARADE, becomes the name
                    // PARADE without a type.
                    CopyField(streetName, streetType);
                    streetType[0] = 0;
                } else {
                    std::memmove(streetName, streetName + n + 1, std::strlen(streetName + n + 1) + 1);
                    const size_t length = std::strlen(streetName);
                    // The second street is not typed yet: "CNR HIGH AND" is first cut to "HIGH
                    // AND" and then to "HIGH".
                    if (length > 4 && std::strcmp(streetName + length - 4, " AND") == 0)
                        streetName[length - 4] = 0;
                }
                break;
            }
            SplitStreetName();
            streetNameVariants.emplace_back(streetName, streetType, streetSuffix, false);
            if (!streetName[0])
                return;
        }
    }

    // Later steps extend the variants from this index on. It is 1 when a corner entry was added
    // above and 0 otherwise, so that entry is not multiplied.
    const size_t first = streetNameVariants.size();
    streetNameVariants.emplace_back(streetName, streetType, streetSuffix, false);
    // A copy, because appending to the vector may move its elements and leave a reference
    // dangling.
    const StreetNameInfo base = streetNameVariants[first];
    auto sofar = [&] { return streetNameVariants.size(); };

    for (size_t i = 0; i < base.words.size(); ++i) {
        // The count is fixed before the word is handled, so a new variant is not replaced again at
        // the same position but does take part for the words after it. "MT ST MARYS" grows from 1
        // variant to 3 at MT and from 3 to 6 at ST.
        const size_t count = sofar();
        for (const Substitution& s : kSubstitutions) {
            if (base.words[i] != s.word)
                continue;
            for (size_t v = first; v < count; ++v) {
                std::vector<std::string> words = streetNameVariants[v].words;
                if (i >= words.size())
                    continue;
                words[i] = s.full;
                streetNameVariants.emplace_back(words, streetNameVariants[v].type, streetNameVariants[v].suffix, true);
            }
        }
    }
    // The compared prefix is 14 characters long with its closing blank, so "STATE HIGHWAY 1" also
    // gives "SH 1".
    if (base.name.compare(0, 14, "STATE HIGHWAY ") == 0)
        streetNameVariants.emplace_back("SH " + base.name.substr(14), base.type, base.suffix, true);

    if (streetType[0]) {
        // A type the table cannot expand is used as typed.
        std::string full = codes.ExpandStreetType(streetType);
        if (full.empty())
            full = streetType;
        size_t count = sofar();
        for (size_t v = first; v < count; ++v) {
            const StreetNameInfo& s = streetNameVariants[v];
            // The type may really belong to the name, so each variant is repeated with the type
            // joined to the name and the type field empty.
            streetNameVariants.emplace_back(s.name + " " + full, "", s.suffix, s.substituted);
        }
        if (base.words.size() > 1) {
            // The last word of the name may be the first half of a two-word type. It is tried only
            // if the joined text begins a full type in the table and the name has more than one
            // word, so that something remains of it.
            const std::string last = base.words.back() + " " + full;
            if (TableEntryBeginningWith(codes.GetExpandedArray(CodeRecs::AbbrStreetType), last)) {
                count = sofar();
                for (size_t v = first; v < count; ++v) {
                    const StreetNameInfo s = streetNameVariants[v];
                    streetNameVariants.emplace_back(WithoutLast(s.words, 1), last, s.suffix, s.substituted);
                }
            }
        }
    }
    if (streetSuffix[0]) {
        std::string full = codes.ExpandStreetSuffix(streetSuffix);
        if (full.empty())
            full = streetSuffix;
        const size_t count = sofar();
        for (size_t v = first; v < count; ++v) {
            const StreetNameInfo s = streetNameVariants[v];
            // As with the type, the suffix is tried as part of the name; the variant keeps its own
            // type.
            streetNameVariants.emplace_back(s.name + " " + full, s.type, "", s.substituted);
        }
    }
    // Without a type, the last word may be one still being typed. "HIGH STR" gives the name HIGH
    // with type STR if a table entry begins with STR; the type stays as typed and is not
    // completed. A single word is left alone, as no name would remain.
    if (!streetType[0] && base.words.size() > 1) {
        const std::string& w = base.words.back();
        const char* entry = TableEntryBeginningWith(codes.GetAbbreviatedArray(CodeRecs::AbbrStreetType), w);
        if (!entry)
            entry = TableEntryBeginningWith(codes.GetExpandedArray(CodeRecs::AbbrStreetType), w);
        if (entry) {
            const size_t count = sofar();
            for (size_t v = first; v < count; ++v) {
                const StreetNameInfo s = streetNameVariants[v];
                if (s.type.empty())
                    streetNameVariants.emplace_back(WithoutLast(s.words, 1), w, s.suffix, s.substituted);
            }
        }
        // Two words can be given up for the type only if a third is left as the name.
        if (base.words.size() >= 3) {
            const std::string p = base.words[base.words.size() - 2] + " " + w;
            if (TableEntryBeginningWith(codes.GetExpandedArray(CodeRecs::AbbrStreetType), p)) {
                const size_t count = sofar();
                for (size_t v = first; v < count; ++v) {
                    const StreetNameInfo s = streetNameVariants[v];
                    // Variants that got a type in the step above are passed over, so no second
                    // type is split off them.
                    if (s.type.empty())
                        streetNameVariants.emplace_back(WithoutLast(s.words, 2), p, s.suffix, s.substituted);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The address record

void AddressInfoToPafRec(const LocalityInfo& l, const GroupInfo& g, PafRec& out) {
    // Clearing first leaves the fields not set below empty. The rural delivery number, building
    // name, second street and variants are not carried into the record.
    out.Clear();
    CopyField(out.Locality.State, l.state ? l.state : "");
    out.Locality.Postcode = l.postcode;
    CopyField(out.Locality.LocalityName, l.name);
    CopyField(out.Group.StreetName, g.streetName);
    CopyField(out.Group.StreetType, g.streetType);
    CopyField(out.Group.StreetSuffix, g.streetSuffix);
    CopyField(out.Group.PostalType, g.postalType);
    PointRec& p = out.Point;
    p.Dpid = 0;
    // The target is unsigned, so a negative number must be raised to 0 first; -1 would turn into
    // 18446744073709551615.
    p.StreetNumber1 = static_cast<unsigned long long>(std::max(g.houseNumber1, 0));
    CopyField(p.StreetNumberSuffix1, g.houseSuffix1);
    p.StreetNumber2 = static_cast<unsigned long long>(std::max(g.houseNumber2, 0));
    CopyField(p.StreetNumberSuffix2, g.houseSuffix2);
    CopyField(p.FlatType, g.flatType);
    CopyField(p.FlatNumber, g.flatNumber);
    CopyField(p.Level, g.levelType);
    CopyField(p.LevelNumber, g.levelNumber);
    CopyField(p.LotNumber, g.lotNumber);
    p.PostalNumber = static_cast<unsigned long long>(std::max(g.postalNumber, 0));
    CopyField(p.PostalNumberPrefix, g.postalPrefix);
    CopyField(p.PostalNumberSuffix, g.postalSuffix);
}
