// The last sub-step of step 5: synonyms that are only another spelling of
// their locality's name or of another synonym (an abbreviation, punctuation,
// a direction word added or moved) get their abbreviation or direction mark.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/paf/PafSteps.h"
#include "builder/frame/RecordEncoders.h"
#include "common/text/Fuzzy.h"
#include "datafiles/VBase.h"

namespace {

// Marks the synonym records whose name only respells the locality name or a sibling synonym.
// MarkSynonymAbbreviations loads the whole Synonym table into slots, sorts them by locality and
// compares the names of each group through LocalityNamesMatch, first with the locality's name and
// then pair by pair. A mark is kept by decoding a slot, setting a bit and encoding the slot again,
// so later comparisons see the marks of earlier ones. At the end the slots return to their first
// order and the table is written anew.
struct Pair {
    const char* full;
    const char* variant;
};

// The second text of a row is looked for in the first name and replaced by the row's first text,
// so the name that holds the second text is the one marked. With MOUNT and MT that is the short
// form, with VIC and VICTORIA the long one. A match on any row gives the same outcome, so the row
// order is free.
const Pair kAbbreviations[] = {
    {"NORTH", "NTH"},          {"SOUTH", "STH"},
    {"MOUNT", "MT"},           {"POINT", "PT"},
    {"VIC", "VICTORIA"},       {"MOUNTAIN", "MT"},
    {"PORT", "PT"},            {"COURT", "CRT"},
    {"STREET", "ST"},          {"SAINT", "ST"},
    {"SUBURBS", "SUBS"},       {"ROAD", "RD"},
    {"BRISBANE", "BRIS"},      {"BRISBANE", "BNE"},
    {"TOWNSVILLE", "TVILLE"},  {"DC", "DELIVERY CENTRE"},
    {"DC", "DELIVERY CENTR"},  {"DC", "DELIVERY CENT"},
    {"DC", "DELIVERY CEN"},    {"DC", "DELIVERY CE"},
    {"DC", "DEL CENTRE"},      {"DC", "DELIVERY CENTER"},
    {"DC", "MAIL DELIVERY CENTRE"}, {"DC", "MAIL DELIVERY CENTR"},
    {"DC", "MAIL DELIVERY CENT"},   {"DC", "MAIL DELIVERY CEN"},
    {"DC", "MAIL DELIVERY CE"},     {"DC", "MAIL DEL CENTER"},
    {"DC", "DELVIERY CENTRE"},      {"DC", "MDC"},
    {"DC", "DEL CNTR"},        {"DC", "DIST CENTRE"},
    {"MC", "MAIL CENTRE"},     {"BC", "BUSINESS CENTRE"},
    {"BC", "BUSINESS CENTR"},  {"BC", "BUSINESS CENT"},
    {"BC", "BUSINESS CEN"},    {"BC", "BUSINESS CE"},
    {"BEACH", "BCH"},
};

// The loop in LocalityNamesMatch runs over these six words and uses the same index for
// kSubstitutes, so a new word needs a new substitute entry and a new loop bound.
const char* const kDirections[] = {"NORTH", "SOUTH", "EAST", "WEST", "NTH", "STH"};
// The index of the substitute of each direction word, -1 for none.
const int kSubstitutes[] = {4, 5, -1, -1, -1, 1};

// Whether the occurrence at position p of a word of length n is a whole word.
bool WholeWord(const std::string& text, size_t p, size_t n) {
    // Without this test ST would be found inside WEST or STH.
    return (p == 0 || text[p - 1] == ' ') && (p + n == text.size() || text[p + n] == ' ');
}

// The text without the word at position p (and the blank that joins it).
std::string WithoutWord(const std::string& text, size_t p, size_t n) {
    // A word at the start takes the blank after it, any other word the blank before it: "NORTH
    // RYDE" gives "RYDE" and "RYDE NORTH" gives "RYDE" too, so the remainders can be compared.
    if (p == 0) return p + n < text.size() ? text.substr(n + 1) : std::string();
    return text.substr(0, p - 1) + text.substr(p + n);
}

struct Slot {
    // The index in the table as read, from 0; the last sort uses it to restore the record order.
    uint32_t position;
    std::string bytes;  // the whole record
};

uint32_t LocalityOf(const Slot& slot, int width) {
    uint32_t v = 0;
    // The locality number leads the record, most significant byte first: with a width of 2 the
    // bytes 1 and 44 give 300. A record shorter than the width ends the loop early.
    for (int i = 0; i < width && i < static_cast<int>(slot.bytes.size()); ++i)
        v = (v << 8) | static_cast<unsigned char>(slot.bytes[static_cast<size_t>(i)]);
    return v;
}

void Decode(const Slot& slot, SynonymRec& synonym, int width) {
    synonym.ReadCompressed(reinterpret_cast<const unsigned char*>(slot.bytes.data()),
                           static_cast<int>(slot.bytes.size()), width);
}

void Encode(Slot& slot, const SynonymRec& synonym, int width) {
    unsigned char out[kEncoderBufferSize];
    int length = 0;
    std::string message;
    if (CompressSynonymRec(synonym, out, length, width, message)) WriteErrorLog(message);
    slot.bytes.assign(reinterpret_cast<char*>(out), static_cast<size_t>(length));
}

}  // namespace

// Works in place: the write position never passes the read position. "ST. IVES" becomes "STIVES".
void KeepAlphanumeric(char* text) {
    char* out = text;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) *out++ = c;
    }
    *out = '\0';
}

// Tries the abbreviations, then near equality, then the direction words, and stops at the first
// that fits. The test is not symmetric, because abbreviations and added direction words are looked
// for in the first name only. When it returns true with both flags false, the first name is the
// variant.
bool LocalityNamesMatch(const char* firstName, const char* secondName, bool& direction, bool& secondIsVariant) {
    direction = false;
    secondIsVariant = false;
    const std::string first = firstName, second = secondName;

    for (const Pair& pair : kAbbreviations) {
        size_t p = first.find(pair.variant);
        size_t n = strlen(pair.variant);
        if (p == std::string::npos || !WholeWord(first, p, n)) continue;
        if (first.substr(0, p) + pair.full + first.substr(p + n) == second) return true;
    }

    // Only the characters are shortened here, the strings keep their old size, so the results must
    // be read through c_str(). The length comparison below uses the untouched names.
    std::string a = first, b = second;
    KeepAlphanumeric(a.data());
    KeepAlphanumeric(b.data());
    bool exact = false;
    if (StringsNearlyTheSame(a.c_str(), b.c_str(), exact, true, true)) {
        // The longer name counts as the variant, and at equal length the one that sorts earlier,
        // so two different names give the same variant whichever is passed first.
        secondIsVariant = first.size() == second.size() ? first > second : first.size() < second.size();
        return true;
    }

    for (int w = 0; w < 6; ++w) {
        const std::string word = kDirections[w];
        size_t p = first.find(word);
        if (p == std::string::npos || !WholeWord(first, p, word.size())) continue;
        // "NORTH RYDE" against "RYDE" ends at the next test as a direction match; "RYDE NORTH"
        // against "NORTH RYDE" goes on to compare both remainders.
        std::string firstRest = WithoutWord(first, p, word.size());
        if (firstRest == second) {
            direction = true;
            return true;
        }
        std::string found = word;
        bool substituted = false;
        size_t q = second.find(word);
        if (q == std::string::npos && kSubstitutes[w] >= 0) {
            found = kDirections[kSubstitutes[w]];
            q = second.find(found);
            substituted = true;
        }
        // Neither the word nor its substitute: this word does not match.
        if (q == std::string::npos) continue;
        std::string secondRest = WithoutWord(second, q, found.size());
        if (firstRest == secondRest) {
            // With a substitute, the name holding NTH or STH is the variant. With the same word in
            // both, it is the name where the word ends earlier: for "RYDE NORTH" and "NORTH RYDE"
            // the ends are 10 and 5, so the second is marked.
            secondIsVariant = substituted ? w < kSubstitutes[w] : q + found.size() < p + word.size();
            return true;
        }
    }
    return false;
}

int MarkSynonymAbbreviations(PafFormatSettings& settings) {
    if (int code = EnsureCodeRecs()) return code;
    const int width = settings.LocalityNumberWidth();
    VBase localities, synonyms;
    if (int code = localities.Open("Locality", VBase::read_memory)) return code;
    if (int code = synonyms.Open("Synonym", VBase::read_memory)) return code;

    std::vector<Slot> slots;
    try {
        slots.resize(static_cast<size_t>(synonyms.RecCount()));
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of memory\n");
        return -14;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        char record[kEncoderBufferSize];
        int length = 0;
        if (int code = synonyms.ReadRec(static_cast<long>(i) + 1, record, sizeof record, 0, &length)) {
            WriteErrorLog("Error in reading Synonym record");
            return code;
        }
        slots[i].position = static_cast<uint32_t>(i);
        slots[i].bytes.assign(record, static_cast<size_t>(std::min<int>(length, sizeof record)));
    }
    synonyms.Close();
    std::stable_sort(slots.begin(), slots.end(),
                     [width](const Slot& x, const Slot& y) { return LocalityOf(x, width) < LocalityOf(y, width); });

    for (size_t start = 0; start < slots.size();) {
        const uint32_t l = LocalityOf(slots[start], width);
        size_t end = start;
        while (end < slots.size() && LocalityOf(slots[end], width) == l) ++end;

        unsigned char record[256];
        int length = 0;
        if (int code = localities.ReadRec(static_cast<long>(l), reinterpret_cast<char*>(record), 255, 3, &length)) {
            WriteErrorLog("Error in reading Locality record");
            return code;
        }
        LocalityRec locality;
        locality.ReadCompressed(record, std::min(length + 3, 255), gCodeRecs, width, settings.NzLayout != 0);

        bool direction = false, secondIsVariant = false;
        for (size_t i = start; i < end; ++i) {
            SynonymRec s;
            Decode(slots[i], s, width);
            // The synonym is marked whichever name the match calls the variant, since the
            // locality's own name carries no mark.
            if (!s.SynonymBit6 && LocalityNamesMatch(s.Synonym, locality.LocalityName, direction, secondIsVariant)) {
                (direction ? s.SynonymBit5 : s.SynonymBit6) = true;
                Encode(slots[i], s, width);
            }
        }
        // Both orders of each pair are tried because the match is not symmetric. The second record
        // is decoded afresh each time to pick up marks set in earlier rounds.
        for (size_t i = start; i < end; ++i) {
            SynonymRec a;
            Decode(slots[i], a, width);
            for (size_t j = start; j < end; ++j) {
                if (j == i) continue;
                SynonymRec b;
                Decode(slots[j], b, width);
                if (!LocalityNamesMatch(a.Synonym, b.Synonym, direction, secondIsVariant)) continue;
                bool bIsVariant = false;
                if (direction) {
                    a.SynonymBit5 = true;
                } else if (a.SynonymValid && !b.SynonymValid) {
                    // A valid synonym wins over one that is not valid, whatever the spelling says;
                    // a loser already marked needs no further work.
                    if (b.SynonymBit6) continue;
                    bIsVariant = true;
                } else if (b.SynonymValid && !a.SynonymValid) {
                    if (a.SynonymBit6) continue;
                } else {
                    bIsVariant = secondIsVariant;
                }
                if (bIsVariant) {
                    b.SynonymBit6 = true;
                    Encode(slots[j], b, width);
                } else {
                    if (!direction) a.SynonymBit6 = true;
                    Encode(slots[i], a, width);
                }
            }
        }
        start = end;
    }
    localities.Close();

    // Positions are unique, so a plain sort restores the exact order and every synonym keeps its
    // record number.
    std::sort(slots.begin(), slots.end(), [](const Slot& x, const Slot& y) { return x.position < y.position; });
    VBase rewritten;
    if (int code = rewritten.Open("Synonym", VBase::create)) return code;
    int marked = 0;
    for (const Slot& slot : slots) {
        SynonymRec s;
        Decode(slot, s, width);
        // Marks that the records already had when read are counted too.
        if (s.SynonymBit6 || s.SynonymBit5) ++marked;
        if (int code = rewritten.AddRec(reinterpret_cast<const char*>(slot.bytes.data()), static_cast<unsigned>(slot.bytes.size()))) return code;
    }
    if (int code = rewritten.Close()) return code;
    WriteLog(StringPrintf("Marked %d abbreviations in Synonym locality table", marked));
    return 0;
}
