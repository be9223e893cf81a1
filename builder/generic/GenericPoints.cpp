// Pass 4 of the generic builder and the point merge: every record of the
// all-in-one file becomes a compressed point in the record file "tmp/Points",
// with a 12-byte sort key (group, then box or house number and range, then
// flat and level) fed to an external sort ("tmp/Points.in9"); the merge then
// writes the points in key order into "GnafPoint" and the first point of
// every group into "tmp/GroupToPoint.bin".

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/frame/RecordEncoders.h"
#include "builder/generic/GenericPoints.h"
#include "builder/generic/GenericSteps.h"
#include "common/ByteOrder.h"
#include "datafiles/DbIndex.h"
#include "datafiles/VBase.h"

namespace {

// Copies at most size - 1 characters.
// The leading integer of a text, and the first character after its digits.
unsigned LeadingNumber(const char* text, char* after = nullptr) {
    // Without a leading digit the result is 0 and after gets the first character. "12A" gives 12
    // and 'A'; "12" gives 12 and a zero byte. A number too long for unsigned wraps around.
    unsigned n = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9') n = n * 10 + static_cast<unsigned>(*p++ - '0');
    if (after) *after = *p;
    return n;
}

// High byte first, so that comparing keys byte by byte gives numeric order. Bits above the low 16
// are lost: 65541 is stored as 5.
void Put16(unsigned char* p, unsigned value) {
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value);
}

void Put24(unsigned char* p, unsigned long long value) {
    p[0] = static_cast<unsigned char>(value >> 16);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value);
}

// Gives levels their order inside a house number. The first letter decides, except that "LG" ranks
// 2 and any other 'L' 6. Unknown types rank 0 and come first. The ranks stay below 0x80, which
// MakeSortKey adds as a mark.
int LevelRank(const char* level) {
    switch (level[0]) {
        case 'B': return 1;
        case 'L': return level[1] == 'G' ? 2 : 6;
        case 'G': return 3;
        case 'U': return 4;
        case 'M': return 5;
        case 'F': return 7;
        default: return 0;
    }
}

// atof of a coordinate: a plain decimal number is read by from_chars (the
// same correctly rounded value, faster); any other text by atof itself.
double Coordinate(const char* text) {
    // The fixed format does not read an exponent, so "1e2" stops at the 'e' and goes to atof,
    // which gives 100. Texts that start with a blank or a plus sign, and empty ones, go there
    // directly.
    const char* end = text + strlen(text);
    double value = 0;
    if (text != end && (*text == '-' || (*text >= '0' && *text <= '9') || *text == '.')) {
        auto [stop, error] = std::from_chars(text, end, value, std::chars_format::fixed);
        if (error == std::errc() && stop == end) return value;
    }
    return atof(text);
}

// True for an empty text, which lets SplitHouseNumber accept a number without prefix or suffix.
// Lower-case letters fail.
bool AllLetters(const std::string& s) {
    for (char c : s)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

}  // namespace

// Bytes 0 to 3 hold the group, and the rest depends on the first number present: postal, then
// street, then lot. A point with none keeps zeros there and comes first in its group. Each value
// is stored high byte first, because the order is that of the bytes. Doubts about the order are
// appended to messages, which the caller has to clear.
void MakeSortKey(const GenericPointRec& p, uint32_t group, unsigned char* key, std::string& messages) {
    memset(key, 0, kPointSortKeySize);
    WriteBigEndian32(key, group);
    if (p.PostalNumber) {
        // Three bytes of number, three of prefix and two of suffix fill the key exactly, so no
        // room is left for flat or level.
        Put24(key + 4, p.PostalNumber);
        for (int i = 0; i < 3 && p.PostalNumberPrefix[i]; ++i) key[7 + i] = static_cast<unsigned char>(p.PostalNumberPrefix[i]);
        for (int i = 0; i < 2 && p.PostalNumberSuffix[i]; ++i) key[10 + i] = static_cast<unsigned char>(p.PostalNumberSuffix[i]);
        if (p.StreetNumber1 || p.LotNumber[0]) messages += "Street & Postal number. ";
    } else if (p.StreetNumber1) {
        // A house number has 17 bits, so 131071 is the highest. Anything above shares one fixed
        // place near the end of the numbers and is no longer ordered by its value.
        if (p.StreetNumber1 >= 0x20000) {
            key[4] = key[5] = 0xFF;
            key[6] = 0x01;
            messages += "House number too high. ";
        } else {
            // The number takes the upper 17 bits of the three bytes and the width of the range the
            // lower 7. House 10 gives 0x000500, 10-14 gives 0x000504 and 11 gives 0x000580, so a
            // range follows its first number and precedes the next one. Widths above 127 are
            // stored as 127.
            Put24(key + 4, p.StreetNumber1 << 7);
            if (p.StreetNumber2) {
                if (p.StreetNumber2 >= p.StreetNumber1) {
                    key[6] |= static_cast<unsigned char>(std::min<unsigned long long>(p.StreetNumber2 - p.StreetNumber1, 127));
                } else {
                    // With the second number below the first there is no width to store; its own
                    // low seven bits keep such ranges apart to some degree.
                    key[6] |= static_cast<unsigned char>(p.StreetNumber2 & 0x7F);
                    messages += "Invalid house number range. ";
                }
            }
        }
        // A plain number has 0 here and sorts first, then come suffix letters, then numbers with
        // just a prefix, moved behind by the high bit. With both present the suffix is used.
        key[7] = p.StreetNumberPrefix1[0] && !p.StreetNumberSuffix1[0]
                     ? static_cast<unsigned char>(p.StreetNumberPrefix1[0] | 0x80)
                     : static_cast<unsigned char>(p.StreetNumberSuffix1[0]);
        if (p.FlatNumber[0]) {
            char after = 0;
            unsigned flat = LeadingNumber(p.FlatNumber, &after);
            Put16(key + 8, flat);
            // Clearing the top bit keeps flats in front of levels, whose byte 8 has that bit set.
            // It leaves 15 bits for the flat number. Points with neither have zeros here and come
            // before both.
            key[8] &= 0x7F;
            key[10] = static_cast<unsigned char>(after);
            key[11] = static_cast<unsigned char>(LeadingNumber(p.LevelNumber));
        } else if (p.Level[0]) {
            // Without a flat, the rank of the level type leads, then its number and the character
            // after it, so levels are grouped by type first.
            key[8] = static_cast<unsigned char>(LevelRank(p.Level) | 0x80);
            if (p.LevelNumber[0]) {
                char after = 0;
                Put16(key + 9, LeadingNumber(p.LevelNumber, &after));
                key[11] = static_cast<unsigned char>(after);
            }
        }
    } else if (p.LotNumber[0]) {
        char after = 0;
        // Bytes 4 to 6 stay zero, which puts lots in front of the numbered houses of the same
        // group.
        Put16(key + 7, LeadingNumber(p.LotNumber, &after));
        key[9] = static_cast<unsigned char>(after);
        if (p.FlatNumber[0]) {
            Put16(key + 10, LeadingNumber(p.FlatNumber));
        } else if (p.LevelNumber[0]) {
            Put16(key + 10, LeadingNumber(p.LevelNumber));
            // The top bit marks a level, so that level 3 and flat 3 of one lot get different keys.
            key[10] |= 0x80;
        }
    }
}

// Splits at the first run of digits: "A12B" gives prefix A, number 12 and suffix B. Prefix and
// suffix may have at most three capital letters each, so "12-14" is refused. A refused text leaves
// p unchanged.
bool SplitHouseNumber(GenericPointRec& p, const std::string& text) {
    size_t digit = text.find_first_of("0123456789");
    if (digit == std::string::npos) return false;
    size_t end = text.find_first_not_of("0123456789", digit);
    if (end == std::string::npos) end = text.size();
    std::string prefix = text.substr(0, digit), number = text.substr(digit, end - digit), suffix = text.substr(end);
    if (!AllLetters(prefix) || !AllLetters(suffix) || prefix.size() > 3 || suffix.size() > 3) return false;
    CopyCut(p.StreetNumberPrefix1, sizeof p.StreetNumberPrefix1, prefix);
    p.StreetNumber1 = strtoull(number.c_str(), nullptr, 10);
    CopyCut(p.StreetNumberSuffix1, sizeof p.StreetNumberSuffix1, suffix);
    return true;
}

namespace {

// The address identifiers already given. A number below four thousand
// million (without leading zeros) takes one bit of a table grown as needed;
// any other identifier is kept whole in one block of text, found by an
// open-addressing table of its hash and position (a hit compares the text).
class SeenIds {
public:
    // Room for about count identifiers kept whole, so that the table seldom grows.
    void Reserve(size_t count) {
        // Slot counts stay powers of two because a mask picks the slot, and at least twice count
        // keeps the table half empty: 1000 ids give 2048 slots. The assignment clears the table,
        // so call this before the first Repeated.
        size_t slots = 1024;
        while (slots < 2 * count) slots *= 2;
        if (slots > slots_.size()) slots_.assign(slots, 0);
        text_.reserve(count * 16);
    }

    // True when id was given before; notes it otherwise.    // True when id was given before; notes it otherwise.
    bool Repeated(const char* id) {
        // The limit in the loop condition stops the reading before n can overflow. A longer number
        // then ends on a digit instead of the terminator and is treated as text.
        unsigned long long n = 0;
        const char* p = id;
        while (*p >= '0' && *p <= '9' && n < kNumberLimit) n = n * 10 + static_cast<unsigned>(*p++ - '0');
        // A number written with leading zeros is another text: kept whole.
        if (*p == 0 && p != id && n < kNumberLimit && (id[0] != '0' || id[1] == 0)) {
            // At least doubling the table keeps the number of resizes small when ids arrive in
            // rising order.
            if (n >= numbers_.size()) numbers_.resize(std::max<size_t>(n + 1, numbers_.size() * 2));
            if (numbers_[n]) return true;
            numbers_[n] = true;
            return false;
        }
        // The digits already passed need no second count.
        const size_t length = strlen(p) + static_cast<size_t>(p - id);
        const uint64_t hash = Hash(id, length);
        // Growing before the search keeps at least half of the slots free, so the probe loop below
        // is certain to end. It also creates the first table when Reserve was not called.
        if (2 * (count_ + 1) > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        // The upper 24 bits of the hash are compared first, so most texts that merely share a slot
        // sequence are ruled out without touching text_.
        const uint64_t tag = hash >> kOffsetBits;
        size_t i = hash & mask;
        for (; slots_[i]; i = (i + 1) & mask) {
            if (slots_[i] >> kOffsetBits != tag) continue;
            const char* kept = text_.data() + (slots_[i] & kOffsetMask) - 1;
            // Checking the terminator as well keeps "AB" from matching a kept "ABC".
            if (strncmp(kept, id, length) == 0 && kept[length] == 0) return true;
        }
        // Must come before the append, while the size of text_ is still the start of the new text.
        // The added 1 keeps a used slot from being 0 even for the first text.
        slots_[i] = tag << kOffsetBits | (text_.size() + 1);
        // The terminator is stored too; the comparison above and the strlen in Grow depend on it.
        text_.append(id, length + 1);
        ++count_;
        return false;
    }

private:
    static constexpr unsigned long long kNumberLimit = 4000000000ULL;
    // A slot: the top bits of the hash above the position + 1 in text_ (0: free).
    static constexpr int kOffsetBits = 40;
    static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;

    // The extra mixing spreads the differences over both ends of the value, as the low bits choose
    // the slot and the high bits form the tag.
    static uint64_t Hash(const char* text, size_t length) {
        uint64_t h = 14695981039346656037ULL;  // FNV-1a, then mixed
        for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ULL;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        return h ^ (h >> 32);
    }

    // Slots keep just part of their hash, so it is computed again from the kept text. The slot
    // values move over unchanged, since the texts stay where they are in text_.
    void Grow() {
        std::vector<uint64_t> old(std::max<size_t>(1024, slots_.size() * 2), 0);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (uint64_t slot : old) {
            if (!slot) continue;
            const char* kept = text_.data() + (slot & kOffsetMask) - 1;
            size_t i = Hash(kept, strlen(kept)) & mask;
            while (slots_[i]) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<bool> numbers_;
    std::vector<uint64_t> slots_;
    std::string text_;
    // Counts the identifiers kept as text, not those in numbers_, so that it measures how full
    // slots_ is.
    size_t count_ = 0;
};

}  // namespace

// Needs Code.cpr and the locality and group files of the earlier passes, and loads them before
// reading records. Records that fail a check are logged and mostly kept; the pass stops on errors
// of reading, storing or sorting.
int ExtractAndSortPoints(GnafSpec& spec) {
    fprintf(stderr, "Importing tables ...");
    NameMaps names;
    if (int rc = names.Load(spec, true)) return rc;
    LocalityNumbers localities, derived;
    GroupNumbers groups;
    if (int rc = ReadLocalitiesBin(localities, kLocalitiesBin)) return rc;
    if (int rc = ReadGroupsBin(groups, kGroupsBin)) return rc;
    if (spec.DerivePostcodes)
        if (int rc = ReadLocToPcodeBin(derived, kLocToPcodeBin)) return rc;
    char error[256] = "";
    if (int rc = gCodeRecs.Load("Code.cpr", error, sizeof error)) {
        fprintf(stderr, "Error %d in opening Code.cpr: %s\n", rc, error);
        return rc;
    }
    // One above the number of groups. Points to be dropped get this group, so they sort behind the
    // others and ExportPoints can recognise them.
    const uint32_t dropGroup = static_cast<uint32_t>(groups.size()) + 1;

    VBase records;
    if (int rc = records.Open("tmp/Points", VBase::create)) {
        fprintf(stderr, "Error in opening '%s'\n", "tmp/Points");
        return rc;
    }
    // Each entry is the sort key with the four-byte number of the record. Duplicates must be
    // allowed, as several points can have the same key.
    DbIndex sorter("tmp/Points", 9, 0, 4, DbIndex::duplicates_allowed, 100);
    if (int rc = sorter.OpenCreate(0x2000000, kPointSortKeySize)) return rc;
    // The first point of an identifier is kept; a later one is listed and left out.
    FILE* repeats = nullptr;
    if (!OpenFile(repeats, kPointsRepeatedIdFile, "w")) return -1;
    // Closes the list on an early return. After the read it is released, so that the result of
    // closing can be checked.
    std::unique_ptr<FILE, int (*)(FILE*)> closeRepeats(repeats, fclose);
    SeenIds seen;
    // About one record for every 64 bytes of the all-in-one file.
    const int64_t allInOneSize = GetFileSize(spec.PathOf(spec.AllInOne).c_str());
    if (allInOneSize > 0) seen.Reserve(static_cast<size_t>(allInOneSize / 64));
    long repeatCount = 0;

    const AllInOneFileSpec& t = spec.AllInOne;
    uint32_t recno = 0;
    // The first four bytes hold the group, and the compressed point follows them.
    std::vector<unsigned char> record(4 + kEncoderBufferSize);
    std::string messages, encoderText, joined;
    struct TextsGroup {
        uint32_t Group = 0;
        LocalityKeyParts Parts;
        bool StreetOrPostal = false;
    };
    // Addresses on one street share their key texts, so the locality and group lookups are done
    // once per distinct text and repeated from here.
    std::unordered_map<std::string, TextsGroup> groupsOfTexts;
    long lines = 0;
    int rc = ForEachTableRecord(spec, t, "\n\nFourth pass through records:\n", [&](const DataSourceReader& r, long i) {
        auto f = [&](int n) { return TableField(r, n); };
        lines = i;
        // The group of the record's key texts, made once for each distinct texts.
        const KeyFieldTexts texts = ReadKeyFieldTexts(t, r);
        JoinKeyFieldTexts(texts, joined);
        auto known = groupsOfTexts.find(joined);
        if (known == groupsOfTexts.end()) {
            TextsGroup found;
            LocalityKey lkey = MakeLocalityKey(spec, names, texts, &found.Parts);
            // The derived postcodes are looked up with the key whose postcode is still 0. The
            // result has to be filled in before the locality search below, which uses the
            // completed key.
            if (spec.DerivePostcodes && lkey.Postcode == 0) {
                auto d = derived.find(lkey);
                if (d != derived.end()) lkey.Postcode = static_cast<uint16_t>(d->second);
            }
            auto l = localities.find(lkey);
            // Locality 0 and group 0 both mean not found; the error is raised later, per record,
            // once it is known whether the point matters.
            GroupKey gkey = MakeGroupKey(names, texts, l == localities.end() ? 0 : l->second);
            auto g = groups.find(gkey);
            found.Group = g == groups.end() ? 0 : g->second;
            found.StreetOrPostal = gkey.StreetName || gkey.PostalType;
            known = groupsOfTexts.emplace(joined, found).first;
        }
        const LocalityKeyParts& parts = known->second.Parts;
        uint32_t group = known->second.Group;

        GenericPointRec p;
        CopyCut(p.AddressId, sizeof p.AddressId, f(t.IdField));
        std::string_view flat = f(t.FlatTypeField);
        // A translated type is replaced, and an unknown one is blanked when the spec says so,
        // matching the unit list of the name pass.
        auto unit = spec.UnitTypeTranslation.find(flat);
        if (unit != spec.UnitTypeTranslation.end())
            flat = unit->second;
        else if (spec.IgnoreUnknownUnitTypes)
            flat = {};
        CopyCut(p.FlatType, sizeof p.FlatType, flat);
        CopyJoined(p.FlatNumber, sizeof p.FlatNumber, f(t.FlatPrefixField), f(t.FlatNumField), f(t.FlatSuffixField));
        std::string_view level = f(t.LevelTypeField);
        auto levelCode = spec.LevelTypeTranslation.find(level);
        if (levelCode != spec.LevelTypeTranslation.end()) level = levelCode->second;
        CopyCut(p.Level, sizeof p.Level, level);
        CopyJoined(p.LevelNumber, sizeof p.LevelNumber, f(t.LevelPrefixField), f(t.LevelNumField),
                   f(t.LevelSuffixField));
        CopyCut(p.BuildingName1, sizeof p.BuildingName1, f(t.Building1Field));
        CopyCut(p.StreetNumberPrefix1, sizeof p.StreetNumberPrefix1, f(t.HousePrefix1Field));
        CopyCut(p.StreetNumberSuffix1, sizeof p.StreetNumberSuffix1, f(t.HouseSuffix1Field));
        CopyCut(p.StreetNumberPrefix2, sizeof p.StreetNumberPrefix2, f(t.HousePrefix2Field));
        CopyCut(p.StreetNumberSuffix2, sizeof p.StreetNumberSuffix2, f(t.HouseSuffix2Field));
        p.StreetNumber1 = NumberOrZero(f(t.HouseNum1Field), spec.NullValue);
        p.StreetNumber2 = NumberOrZero(f(t.HouseNum2Field), spec.NullValue);
        CopyJoined(p.LotNumber, sizeof p.LotNumber, f(t.LotPrefixField), f(t.LotNumField), f(t.LotSuffixField));
        p.PostalNumber = NumberOrZero(f(t.PostalNumField), spec.NullValue);
        CopyCut(p.PostalNumberPrefix, sizeof p.PostalNumberPrefix, f(t.PostalPrefixField));
        CopyCut(p.PostalNumberSuffix, sizeof p.PostalNumberSuffix, f(t.PostalSuffixField));
        p.Latitude = Coordinate(f(t.LatitudeField));
        p.Longitude = Coordinate(f(t.LongitudeField));
        // A coordinate the point record cannot hold leaves the point without one.
        if (!LatLongFits(p.Latitude) || !LatLongFits(p.Longitude)) {
            LogCompressionError(std::string("Coordinate out of range: ") + f(t.LatitudeField) + "," +
                                f(t.LongitudeField) + " Record:" + std::to_string(i));
            p.Latitude = p.Longitude = 0;
        }
        p.Reliability = atoi(f(t.ReliabilityField));
        p.PrimaryPointFlag = f(t.PrimaryPointField)[0];

        // A lobby or rural-delivery line names the delivery point: it becomes the building.
        const char* lobby = f(t.LobbyField);
        const char* rd = f(t.RdNumberField);
        // An empty building name is the only one filled. A lobby that meets an RD letter or a
        // building name is logged and the building stays as it was, so nothing is overwritten.
        if (parts.LobbyStripped) {
            if (parts.RdLetter)
                LogCompressionError(std::string("Lobby and RD: ") + lobby + "\t" + rd);
            else if (p.BuildingName1[0])
                LogCompressionError(std::string("Lobby and Building: ") + lobby + "\t" + p.BuildingName1);
            else
                CopyCut(p.BuildingName1, sizeof p.BuildingName1, lobby);
        } else if (parts.RdLetter) {
            if (p.BuildingName1[0])
                LogCompressionError(std::string("RD and Building: ") + rd + "\t" + p.BuildingName1);
            else
                CopyCut(p.BuildingName1, sizeof p.BuildingName1, rd);
        }
        // A second prefix that merely repeats the text of the second number is no prefix. It has
        // to go before the next test, which would otherwise see the two ends as different.
        if (p.StreetNumberPrefix2[0] && strcmp(f(t.HousePrefix2Field), f(t.HouseNum2Field)) == 0)
            p.StreetNumberPrefix2[0] = 0;
        // A range with equal ends becomes a single number, so 12-12 is stored and sorted as 12. A
        // blank second prefix counts as equal to the first.
        if (p.StreetNumber1 && p.StreetNumber1 == p.StreetNumber2 &&
            (!p.StreetNumberPrefix2[0] || strcmp(p.StreetNumberPrefix2, p.StreetNumberPrefix1) == 0) &&
            strcmp(p.StreetNumberSuffix1, p.StreetNumberSuffix2) == 0) {
            p.StreetNumber2 = 0;
            p.StreetNumberPrefix2[0] = p.StreetNumberSuffix2[0] = 0;
        }
        // Moves a house number with the prefix LOT into the lot field: LOT, 12 and A become lot
        // "12A" with street number 0, so MakeSortKey takes its lot branch. Nothing changes when a
        // second number remains or when the record already has a different lot. Coming after the
        // range test lets "LOT 12-12" qualify.
        if (strcmp(p.StreetNumberPrefix1, "LOT") == 0) {
            std::string lot = (std::string(f(t.HouseNum1Field)) + f(t.HouseSuffix1Field)).substr(0, 63);
            bool conflicting = p.LotNumber[0] && !lot.empty() && lot != p.LotNumber;
            if (!p.StreetNumber2 && !p.StreetNumberPrefix2[0] && !p.StreetNumberSuffix2[0] && !conflicting &&
                (p.LotNumber[0] || !lot.empty())) {
                p.StreetNumberPrefix1[0] = 0;
                if (!lot.empty()) {
                    if (!p.LotNumber[0]) CopyCut(p.LotNumber, sizeof p.LotNumber, lot);
                    p.StreetNumber1 = 0;
                    p.StreetNumberSuffix1[0] = 0;
                }
            }
        }
        // Some data has the whole house number in the suffix field. The field itself is split, not
        // the copy in p, which may have been cut short.
        if (!t.HousePrefix1Field && !*f(t.HouseNum1Field) && p.StreetNumberSuffix1[0])
            SplitHouseNumber(p, f(t.HouseSuffix1Field));

        bool deleted = f(t.PrimaryPointField)[0] == 'D';
        // A missing group is logged only if the record is not deleted and has something to lose: a
        // street, postal type, point details or an identifier.
        if (group == 0 && !deleted &&
            (known->second.StreetOrPostal || p.HasPointInfo() || p.AddressId[0]))
            LogCompressionError("System error. Cannot find group. Record:" + std::to_string(i));
        // A dropped point is emptied but still stored and sorted, and the merge leaves it out and
        // counts it.
        if (group == 0 || (!p.HasPointInfo() && !p.AddressId[0])) {
            p.Clear();
            group = dropGroup;
        } else if (deleted) {
            // A deleted point keeps its place in the group without its identifier. It also skips
            // the repeat check, so a later live point may use the same identifier.
            p.AddressId[0] = 0;
        } else if (p.AddressId[0] && seen.Repeated(f(t.IdField))) {
            fprintf(repeats, "%s\n", r.RawLine().c_str());
            ++repeatCount;
            // Leaves before either store is written, so the record numbers in both stay in step.
            return 0;
        }

        unsigned char key[kPointSortKeySize];
        messages.clear();
        MakeSortKey(p, group, key, messages);
        // The point is kept; the message says that its key may not put it where its numbers
        // belong.
        if (!messages.empty()) LogCompressionError("Order compromised. " + messages + r.RawLine());
        int length = 0;
        if (CompressPointRecVariable(p, record.data() + 4, length, encoderText)) LogCompressionError(encoderText);
        WriteLittleEndian32(record.data(), group);
        if (int c = records.AddRec(reinterpret_cast<const char*>(record.data()), static_cast<unsigned>(length + 4)))
            return c;
        unsigned char value[4];
        // Must equal the number that AddRec has just given the record, counted from 1, because the
        // merge finds the point by it.
        WriteLittleEndian32(value, ++recno);
        return sorter.AddRec(key, value);
    });
    // The files are closed before rc is examined, so a failed read does not leave them open. The
    // error of the read is then returned ahead of those from closing.
    int closed = records.Close();
    repeats = closeRepeats.release();
    int repeatsClosed = CloseOutput(repeats);
    if (rc) return rc;
    if (closed) return closed;
    if (repeatsClosed) return repeatsClosed;
    if (repeatCount)
        WriteLog(StringPrintf("%ld points of an Id already given left out: see \"%s\".", repeatCount,
                              kPointsRepeatedIdFile));
    fprintf(stderr, "Finishing the sort (may take some time) ...");
    if (int c = sorter.EndCreate(DbIndex::create_sorted_file, nullptr)) return c;
    fprintf(stderr, " Done\n");
    WriteLog(StringPrintf("%ld point records compressed and sorted", lines));
    return 0;
}

// Needs the record file, the sort file and the group file of the earlier passes. The sort file is
// read as a plain row of four-byte record numbers in key order.
int ExportPoints() {
    const char* sortPath = "tmp/Points.in9";
    FILE* sorted = nullptr;
    if (!OpenFile(sorted, sortPath, "rb")) return -1;
    std::unique_ptr<FILE, int (*)(FILE*)> closeSorted(sorted, fclose);
    VBase points;
    // Read at random in key order: held in memory when it fits.
    if (int rc = points.Open("tmp/Points", VBase::read_memory)) return rc;
    // Each group takes 16 bytes in the file, so its size gives the count without loading it.
    const uint32_t groupCount = static_cast<uint32_t>(GetFileSize(WorkPath(kGroupsBin).c_str()) / 16);
    const long n = points.RecCount();
    // Adding 1 makes ten parts enough for any n: 25 records give c = 3, so the parts cover 1-3,
    // 4-6 and so on up to 30, and (r - 1) / c stays below 10.
    const long c = n / 10 + 1;
    char buffer[256];
    // Held in memory, the records are read straight in key order; otherwise
    // they are first distributed into ten parts, each of the records of a
    // tenth of the record numbers in key order, which are then read in turn.
    const bool direct = points.State() == VBase::state_memory;
    VBase parts[10];
    // How many records have been taken from each part so far.
    long taken[10] = {};
    // Does nothing when the records are in memory, since no parts were made then.
    auto closeParts = [&] {
        for (int j = 0; j < 10 && !direct; ++j) {
            parts[j].Close();
            std::string partName = std::string("tmp/Points") + static_cast<char>('A' + j);
            DeleteTempFile((partName + ".db").c_str(), false);
            DeleteTempFile((partName + ".p").c_str(), false);
        }
    };
    if (!direct) {
        fprintf(stderr, "Merge sorting %ld point records in %d passes.\n", n, 10);
        for (int j = 0; j < 10; ++j) {
            std::string partName = std::string("tmp/Points") + static_cast<char>('A' + j);
            VBase part;
            if (int rc = part.Open(partName.c_str(), VBase::create)) return rc;
            // Each pass goes through the entire sort file again and copies the records of its own
            // range, so they land in the part in key order.
            rewind(sorted);
            unsigned char entry[4];
            long count = 0;
            ProgressDisplay progress(StringPrintf("Merge pass %2d:", j + 1).c_str());
            while (fread(entry, 1, 4, sorted) == 4) {
                long r = static_cast<long>(ReadLittleEndian32(entry));
                if (r < j * c + 1 || r > (j + 1) * c) continue;
                int length = 0;
                if (int rc = points.ReadRec(r, buffer, sizeof buffer, 0, &length)) return rc;
                if (int rc = part.AddRec(buffer, static_cast<unsigned>(length))) return rc;
                progress.Show(++count);
            }
            progress.Final(count);
            if (int rc = part.Close()) return rc;
        }
        points.Close();
        // Each part is read in order: held in memory when it fits (together
        // they take the room the record file took).
        for (int j = 0; j < 10; ++j) {
            std::string partName = std::string("tmp/Points") + static_cast<char>('A' + j);
            if (int rc = parts[j].Open(partName.c_str(), VBase::read_memory)) {
                closeParts();
                return rc;
            }
        }
    }
    // With parts, r only tells which part to use, and the next unread record of that part is the
    // right one because both rounds follow the same sort file. It must therefore be called exactly
    // once per entry, in order. With c = 3, record 5 comes from part 1.
    auto readRecord = [&](long r, int& length) {
        if (direct) return points.ReadRec(r, buffer, sizeof buffer, 0, &length);
        int j = static_cast<int>((r - 1) / c);
        return parts[j].ReadRec(++taken[j], buffer, sizeof buffer, 0, &length);
    };

    fprintf(stderr, "\nMerging passes.\n");
    VBase out;
    if (int rc = out.Open("GnafPoint", VBase::create)) {
        closeParts();
        return rc;
    }
    FILE* links = nullptr;
    if (!OpenFile(links, WorkPath(kGroupToPointBin).c_str(), "wb")) {
        closeParts();
        return -1;
    }
    auto writePair = [&](uint32_t group, uint32_t first) {
        unsigned char pair[8];
        WriteLittleEndian32(pair, group);
        WriteLittleEndian32(pair + 4, first);
        fwrite(pair, 1, 8, links);
    };
    auto fail = [&](int rc) {
        fclose(links);
        closeParts();
        return rc;
    };
    rewind(sorted);
    unsigned char entry[4];
    // p is the number the next point gets in GnafPoint. last starts at 0, which is no group
    // number, so the first point always starts a new group.
    uint32_t p = 1, dropped = 0, last = 0;
    long read = 0;
    {
        ProgressDisplay progress("Record:");
        while (fread(entry, 1, 4, sorted) == 4) {
            long r = static_cast<long>(ReadLittleEndian32(entry));
            int length = 0;
            if (int rc = readRecord(r, length)) return fail(rc);
            ++read;
            uint32_t g = ReadLittleEndian32(reinterpret_cast<unsigned char*>(buffer));
            // Dropped points have the highest group and so come last, which means p is still the
            // true output number whenever a pair is written. With a group count of 0 the test is
            // off.
            if (groupCount && g > groupCount) {
                ++dropped;
            } else {
                // The leading group number was needed for the merge alone and is left out of the
                // final record.
                if (int rc = out.AddRec(buffer + 4, static_cast<unsigned>(length - 4))) return fail(rc);
                // Points of a group are adjacent, so a change of group marks its first point.
                // Groups 1, 1, 3 give the pairs (1,1) and (3,3); group 2, without points, gets
                // none.
                if (g != last) {
                    writePair(g, p);
                    last = g;
                }
                progress.Show(static_cast<long>(p));
            }
            ++p;
        }
        progress.Final(read);
    }
    // The closing pair has group 0 and the number just past the last point, which gives the last
    // group an end. With 10 records of which 2 were dropped, p is 11 and the pair is (0,9).
    writePair(0, p - dropped);
    points.Close();
    closeParts();
    if (CloseOutput(links)) return -1;
    if (int rc = out.Close()) return rc;
    WriteLog(StringPrintf("\"%s\" compressed database sorted. %u records.", "GnafPoint", p - 1 - dropped));
    if (dropped) WriteLog(StringPrintf("Warning: %u records with no point level information.", dropped));
    fprintf(stderr, "\nDone\n");
    return 0;
}
