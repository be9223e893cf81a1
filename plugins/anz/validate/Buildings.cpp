// Building names: whether an input's building name and the building names of
// a point record name the same building, and the finder that reaches a
// delivery point through the reference file's building index.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/WordFunctions.h"
#include "plugins/anz/validate/NzWords.h"
#include "plugins/anz/validate/ValidationInput.h"

#include "common/text/CompactCodes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

using validation::BlankedCopy;

namespace {

// RemoveBuildingWord tries these in array order and takes out only the first one it finds, so the
// order decides which word goes when a name holds two of them. AND DISTRICT is one entry, matched
// as a phrase.
const char* const kBuildingWords[] = {"CENTRE", "AND DISTRICT", "APARTMENTS"};

// Used in both directions. CompareBuildingNames expands the short forms in both names, while
// AlternativeBuildingName swaps either form for the other to get a new index key. The null row
// ends the table, and loops over it stop at a null word.
const WordReplacement kBuildingAbbreviations[] = {
    {"PRIV", "PRIVATE"}, {"PRV", "PRIVATE"},   {"HOSP", "HOSPITAL"}, {"NTH", "NORTH"},
    {"STH", "SOUTH"},    {"DIST", "DISTRICT"}, {"MEM", "MEMORIAL"},  {"RYL", "ROYAL"},
    {"MT", "MOUNT"},     {"HLTH", "HEALTH"},   {"SERV", "SERVICES"}, {nullptr, nullptr}};

// The words that LooseBuildingMatch accepts as present in one name and absent from the other,
// provided SCHOOL is in the name as well.
const char* const kSchoolWords[] = {"PUBLIC", "STATE", "PRIMARY", "HIGH", "GRAMMAR"};

// Splits at blanks and drops empty pieces, so doubled, leading or trailing blanks do not shift the
// word positions that LooseBuildingMatch compares. An empty text gives an empty list.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t blank = text.find(' ', at);
        const std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        if (!word.empty())
            words.push_back(word);
        if (blank == std::string::npos)
            break;
        at = blank + 1;
    }
    return words;
}

bool Has(const std::vector<std::string>& words, const char* word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool IsSchoolWord(const std::string& word) {
    for (const char* w : kSchoolWords)
        if (word == w)
            return true;
    return false;
}

// Removes the first whole-word occurrence of a building word (with the blank
// after it); true when one was removed.
bool RemoveBuildingWord(std::string& text) {
    for (const char* word : kBuildingWords) {
        const size_t n = std::strlen(word);
        // A hit inside a longer word is passed over and the search goes on one character later: in
        // CENTREPOINT CENTRE the first hit fails the end test and the second is removed.
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const bool startOk = at == 0 || text[at - 1] == ' ';
            const bool endOk = at + n == text.size() || text[at + n] == ' ';
            if (!startOk || !endOk)
                continue;
            // Exactly one blank goes with the word, so no double blank stays behind. In the middle
            // or at the start it is the blank after the word; at the end of the text it is the one
            // before it, so RIVERSIDE CENTRE becomes RIVERSIDE.
            if (at + n < text.size())
                text.erase(at, n + 1);
            else
                text.erase(at == 0 ? 0 : at - 1);
            return true;
        }
    }
    return false;
}

// The loose test: the first 8 characters equal, and word by word one
// swapped pair of neighbours or one word that only one name has (a school
// word against SCHOOL).
bool LooseBuildingMatch(const std::string& input, const std::string& record) {
    // Names shorter than 8 characters are compared over their whole length here, so a short name
    // passes only if the other one has the same text within its first 8 characters.
    if (input.compare(0, 8, record, 0, 8) != 0)
        return false;
    const std::vector<std::string> a = Words(input), b = Words(record);
    const long difference = static_cast<long>(a.size()) - static_cast<long>(b.size());
    if (difference > 1 || difference < -1)
        return false;
    if (difference == 0) {
        size_t i = 0;
        while (i < a.size() && a[i] == b[i])
            ++i;
        if (i == a.size())
            return true;
        // The first differing position must hold the swapped pair, and all words after it must
        // agree. ST JOHNS CHURCH HALL against ST JOHNS HALL CHURCH stops at i = 2, finds the pair
        // crossed over and has nothing left to compare. The bound on i + 1 keeps the last word
        // from reading past the end.
        if (i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
            std::equal(a.begin() + static_cast<long>(i) + 2, a.end(), b.begin() + static_cast<long>(i) + 2))
            return true;
        return false;
    }
    // One extra word in the longer name.
    const std::vector<std::string>& longer = difference > 0 ? a : b;
    const std::vector<std::string>& shorter = difference > 0 ? b : a;
    size_t i = 0;
    while (i < shorter.size() && longer[i] == shorter[i])
        ++i;
    // Skipping one word of the longer name at the first difference must make the rest line up. If
    // the shorter name runs out first, i is its size and the extra word is the last of the longer
    // name, so longer[i] below exists in either case.
    if (!std::equal(shorter.begin() + static_cast<long>(i), shorter.end(), longer.begin() + static_cast<long>(i) + 1))
        return false;
    const std::string& extra = longer[i];
    // Every word but the extra one is shared by both names, so looking in the input alone is
    // enough. RICHMOND PRIMARY matches RICHMOND PRIMARY SCHOOL because PRIMARY is there; RICHMOND
    // HOUSE against RICHMOND HOUSE SCHOOL does not match.
    if (extra == "SCHOOL")
        return std::any_of(a.begin(), a.end(), [](const std::string& w) { return IsSchoolWord(w); });
    return IsSchoolWord(extra) && Has(a, "SCHOOL");
}

}  // namespace

// Tries the tests from strict to loose and stops at the first that holds: the names as they are,
// with one building word removed, with abbreviations expanded, then LooseBuildingMatch. Only the
// last sets approximate, which FindByBuilding turns into a spelling penalty. The name and
// building1 must not be null, since strings are built from them directly.
bool AnzValidate::CompareBuildingNames(const char* name, const char* building1, const char* building2,
                                       bool& approximate) const {
    approximate = false;
    std::string input = BlankedCopy(std::string(name).substr(0, 45).c_str());
    std::string record = BlankedCopy(std::string(building1).substr(0, 45).c_str());
    const std::string second = BlankedCopy(building2);
    int score = 0;
    // The record's first name is tried alone and then joined to its second, so an input that runs
    // over both of the record's name fields can still match.
    auto similar = [&](const std::string& in, const std::string& rec) {
        if (StringsSimilarBuildings(in.c_str(), rec.c_str(), score))
            return true;
        return !second.empty() && StringsSimilarBuildings(in.c_str(), (rec + " " + second).c_str(), score);
    };
    if (similar(input, record))
        return true;
    {
        std::string in = input, rec = record;
        // The input loses a word only when the record has none to lose, so one call takes a word
        // from one side at most. RIVERSIDE against RIVERSIDE CENTRE is then compared as RIVERSIDE
        // on both sides.
        const bool removed = RemoveBuildingWord(rec) || RemoveBuildingWord(in);
        if (removed && StringsSimilarBuildings(in.c_str(), rec.c_str(), score))
            return true;
    }
    {
        std::string in = input, rec = record;
        const bool changedIn = ReplaceWords(in, kBuildingAbbreviations, false);
        const bool changedRec = ReplaceWords(rec, kBuildingAbbreviations, false);
        // Without a change in either name this would repeat the first test, so it runs only when a
        // word was replaced. Both sides are expanded: NTH SHORE HOSP and NORTH SHORE HOSPITAL meet
        // at the full forms.
        if ((changedIn || changedRec) && similar(in, rec))
            return true;
    }
    if (LooseBuildingMatch(input, record)) {
        approximate = true;
        return true;
    }
    return false;
}

namespace {

// One other spelling of a building name for the second try; empty when none.
std::string AlternativeBuildingName(const std::string& name) {
    auto letter = [&](size_t i) { return i < name.size() && std::isalpha(static_cast<unsigned char>(name[i])); };
    auto blankOrEnd = [&](size_t i) { return i >= name.size() || name[i] == ' '; };
    if (!letter(0) || name.size() > 62)
        return "";
    // A first word of two letters is split into initials, so AB HOUSE becomes A B HOUSE. The next
    // rule does the same for three letters: ABC HOUSE becomes A B C HOUSE.
    if (letter(1) && name.size() > 2 && name[2] == ' ' && name.size() > 5)
        return name.substr(0, 1) + " " + name.substr(1);
    if (letter(1) && letter(2) && name.size() > 3 && name[3] == ' ' && name.size() > 6)
        return name.substr(0, 1) + " " + name.substr(1, 1) + " " + name.substr(2);
    // The reverse of the two rules above. A B HOUSE becomes AB HOUSE and A B C HOUSE becomes ABC
    // HOUSE. The single letters must each be followed by a blank or the end, so A BIG HOUSE is
    // left alone.
    if (name.size() >= 3 && name[1] == ' ' && letter(2) && blankOrEnd(3)) {
        if (name.size() >= 5 && name[3] == ' ' && letter(4) && blankOrEnd(5))
            return name.substr(0, 1) + name.substr(2, 1) + name.substr(4);
        return name.substr(0, 1) + name.substr(2);
    }
    std::string alternative = name;
    if (alternative.find('&') != std::string::npos) {
        const size_t at = alternative.find('&');
        std::string replacement = "AND";
        // Blanks are added only where the & touches its neighbours: SMITH&CO and SMITH & CO both
        // become SMITH AND CO.
        if (at > 0 && alternative[at - 1] != ' ')
            replacement = " " + replacement;
        if (at + 1 < alternative.size() && alternative[at + 1] != ' ')
            replacement += " ";
        alternative.replace(at, 1, replacement);
    } else if (alternative.find(" AND ") != std::string::npos) {
        alternative.replace(alternative.find(" AND "), 5, " & ");
    } else {
        bool replaced = false;
        for (const WordReplacement* row = kBuildingAbbreviations; row->word && !replaced; ++row) {
            const std::string abbreviation = row->word, full = row->replacement;
            auto wholeAt = [&](size_t at, size_t n) {
                return (at == 0 || alternative[at - 1] == ' ') &&
                       (at + n == alternative.size() || alternative[at + n] == ' ');
            };
            const size_t a = alternative.find(abbreviation);
            // Only a word starting in the first 8 characters can change the key that
            // FindByBuilding searches with; abbreviations further on are dealt with by
            // CompareBuildingNames when the record is read.
            if (a != std::string::npos && a < 8) {
                if (wholeAt(a, abbreviation.size())) {
                    alternative.replace(a, abbreviation.size(), full);
                    replaced = true;
                }
                // A row whose abbreviation was found near the start but only inside a longer word
                // is left without trying its full form. PRIVATE HOTEL passes over the PRIV row
                // this way, and the PRV row then gives PRV HOTEL.
                continue;
            }
            const size_t f = alternative.find(full);
            if (f != std::string::npos && f < 8 && wholeAt(f, full.size())) {
                alternative.replace(f, full.size(), abbreviation);
                replaced = true;
            }
        }
        if (!replaced)
            return "";
    }
    // The replacements can lengthen the name, by up to 4 characters when an & without blanks
    // becomes AND, so the length is tested again at the end.
    return alternative.size() < 65 ? alternative : "";
}

// The house number of the input as written: prefix, number and suffix, then
// "-" with the second number and its suffix.
std::string HouseNumberText(const TestPafRec& input) {
    std::string text = input.StreetNumberPrefix1 + std::to_string(input.StreetNumber1) + input.StreetNumberSuffix1;
    if (input.StreetNumber2)
        text += "-" + std::to_string(input.StreetNumber2) + input.StreetNumberSuffix2;
    return text;
}

// Whether the typed house number and the point's meet, with 0 as a second number meaning no range.
// Typed 12 fits a point at 10-14, and typed 10-14 fits a point at 12. With two ranges, one end of
// the point's must lie in the typed one: 10-14 meets 12-20 through 12. Prefixes and suffixes are
// not looked at.
bool NumbersCover(const TestPafRec& input, const PointRec& p) {
    const unsigned long long e = input.StreetNumber1, f = input.StreetNumber2;
    const unsigned long long g = p.StreetNumber1, h = p.StreetNumber2;
    if (!f)
        return e == g || (h && g <= e && e <= h);
    if (!h)
        return e <= g && g <= f;
    return (e <= g && g <= f) || (e <= h && h <= f);
}

}  // namespace

// The AU localities found by the name typed (exactly, misspelt or through a
// synonym), not only through the postcode, the state or a neighbour: where
// there are any, a building's point lies in one of them, as a building of
// the name elsewhere in the postcode is another address.
std::vector<decltype(LocalityRec::LocalityRecno)> AnzValidate::LocalitiesByTypedName() const {
    std::vector<decltype(LocalityRec::LocalityRecno)> found;
    // PEN_BUILDING_MATCH is in the mask because FindByBuilding marks the localities it appends
    // with it. Without that, a locality added by one building search would pass for a typed one in
    // the next.
    const uint64_t notByName =
        PEN_LOCALITY_NAME_BITS | PEN_SAME_POSTCODE_LOCALITY | PEN_BORDER_LOCALITY | PEN_BUILDING_MATCH;
    for (int l = 0; l < localityCount && !nz; ++l)
        if (!(localities[l].flags & notByName) && localities[l].locality.LocalityName[0])
            found.push_back(localities[l].locality.LocalityRecno);
    return found;
}

// Walks the index entries for the name, reads each record and adds the points that pass to points,
// with their street and locality in groups and localities where these are not yet listed. The
// cheap tests on the key come before the record is read. It returns 0 whether or not anything was
// found, and an error code when a list is full or a read fails; points added before an error stay
// in the lists.
int AnzValidate::FindByBuilding(const TestPafRec& input, const char* name, bool compareStreets, bool secondTry,
                                bool numberIsFlat) {
    if (!name || !name[0] || (nz && input.PostalType[0] && input.PostalNumber) || !db.HaveBldgIndex())
        return 0;
    const std::string whole = name;
    // Marks where this call's own points begin. The merging of units below looks only from here
    // on, so points found by other means are never replaced.
    const int pointsAtEntry = pointCount;
    DbIndex& index = db.BuildingIndex();
    const auto byTypedName = LocalitiesByTypedName();

    // Starts of the name: every word start but the last word alone.
    std::vector<size_t> starts = {0};
    if (!secondTry) {
        const size_t last = whole.rfind(' ');
        // RIVERSIDE PLAZA TOWER is searched from RIVERSIDE and from PLAZA TOWER, but not from
        // TOWER, as the loop stops before the last blank. A name of one or two words has the
        // single start 0.
        for (size_t at = whole.find(' '); at != std::string::npos && at < last; at = whole.find(' ', at + 1))
            starts.push_back(at + 1);
    }
    // The postcodes of the found localities, sorted: every index entry asks
    // whether its postcode is among them. Made again when the list has grown
    // (a building's own locality is appended below).
    std::vector<int> postcodes;
    int postcodesOf = -1;
    auto foundPostcodes = [&]() -> const std::vector<int>& {
        if (postcodesOf != localityCount) {
            postcodes.clear();
            for (int l = 0; l < localityCount; ++l)
                postcodes.push_back(localities[l].locality.Postcode);
            std::sort(postcodes.begin(), postcodes.end());
            postcodes.erase(std::unique(postcodes.begin(), postcodes.end()), postcodes.end());
            postcodesOf = localityCount;
        }
        return postcodes;
    };
    PafRec record;
    for (size_t start : starts) {
        const std::string text = whole.substr(start);
        const std::string prefix = text.substr(0, 8);
        // The key is the first 8 characters of the name packed at 6 bits each into 6 bytes, then
        // the postcode in 2 bytes, high byte first. The postcode bytes start at zero, so the
        // search enters a name's run at its lowest postcode.
        unsigned char key[8] = {};
        Compress6(reinterpret_cast<char*>(key), 6, prefix.c_str(), static_cast<unsigned long>(prefix.size()));
        unsigned char prefixKey[6];
        std::memcpy(prefixKey, key, 6);
        unsigned char value[4] = {};
        int64_t position = 0;
        int rc = index.Find(key, value, position, DbIndex::find_next);
        // The name part of the last key read (its first 6 bytes), which held
        // the prefix: a run of entries of one name is unpacked once.
        unsigned char nameKey[6];
        bool nameHeld = false;
        while (rc == 0) {
            if (!nameHeld || std::memcmp(nameKey, key, 6) != 0) {
                std::string unpacked(8, ' ');
                Decompress6(unpacked.data(), reinterpret_cast<const char*>(key), 8);
                // Only the length of the prefix is compared, so a short one such as PLAZA also
                // runs through longer names that begin with it; CompareBuildingNames decides on
                // those. The first key that no longer begins with the prefix ends the run.
                if (unpacked.compare(0, prefix.size(), prefix) != 0)
                    break;
                std::memcpy(nameKey, key, 6);
                nameHeld = true;
            }
            // The postcode is stored high byte first, the record number low byte first. Bytes 12
            // and 96 give 12 * 256 + 96 = 3168. The cast on the last byte of the record number
            // keeps its shift out of the sign bit of an int.
            const int postcode = (key[6] << 8) | key[7];
            const long recno = static_cast<long>(value[0] | (value[1] << 8) | (value[2] << 16) |
                                                 (static_cast<uint32_t>(value[3]) << 24));
            // Steps on from position, which Find also sets, so walking goes on correctly after a
            // jump to another postcode.
            auto next = [&] { return index.FindByPos(++position, key, value); };
            const std::vector<int>& found = foundPostcodes();
            // An entry without a postcode cannot be ruled out by the key, so its record is read.
            // It is used only if its locality is already listed, as tested further down.
            const bool postcodeFound = postcode == 0 || std::binary_search(found.begin(), found.end(), postcode);
            if (!postcodeFound) {
                // With fewer than 8 characters the run holds several names, each with its own
                // ascending postcodes. A jump to a higher postcode could pass over entries of the
                // next name, so these runs are walked one entry at a time.
                if (prefix.size() < 8) {
                    rc = next();
                    continue;
                }
                // The names of a whole prefix run by postcode: the next one
                // that a locality found has is sought, not walked to (a name
                // that many localities have, POST OFFICE, has a long run).
                const auto above = std::upper_bound(found.begin(), found.end(), postcode);
                // No listed locality has a higher postcode, so the rest of the run has nothing to
                // offer. The loop is left with rc at 0 and the next start of the name follows.
                if (above == found.end())
                    break;
                const int following = *above;
                std::memcpy(key, prefixKey, 6);
                key[6] = static_cast<unsigned char>(following >> 8);
                key[7] = static_cast<unsigned char>(following & 255);
                rc = index.Find(key, value, position, DbIndex::find_next);
                continue;
            }
            if (pointCount >= pointCapacity)
                return ERR_VALIDATE_POINTS_FULL;
            if ((rc = db.ReadFullRec(recno, record)) != 0)
                return rc;
            record.Synonym.Clear();
            // Outside the localities of the typed name, and, where none was
            // found by it, a building of another house number than the
            // line's in a locality that only the postcode or state gave.
            const bool typedLocality = std::find(byTypedName.begin(), byTypedName.end(),
                                                 record.Locality.LocalityRecno) != byTypedName.end();
            // In NZ mode neither condition applies, as byTypedName is then empty, and the record
            // goes on to the name test.
            if (!typedLocality && (!byTypedName.empty() || (!nz && input.LocalityName[0] && input.StreetNumber1 &&
                                                            !NumbersCover(input, record.Point)))) {
                rc = next();
                continue;
            }
            bool approximate = false, exact = false;
            // The text from this start must match the building, must not be close to the name of
            // the record's own locality, and the point must not carry a postal number. The
            // locality test keeps a place name typed in the line from being taken for a building
            // called after it.
            if (!CompareBuildingNames(text.c_str(), record.Point.BuildingName1, record.Point.BuildingName2,
                                      approximate) ||
                validation::Nearly(text.c_str(), record.Locality.LocalityName, exact) || record.Point.PostalNumber) {
                rc = next();
                continue;
            }
            uint64_t word = approximate ? PEN_BUILDING_SPELLING : 0;
            const uint64_t unit = CompareFlatAndLevel(input, record.Point, false, nz);
            // The typed street looked up as a building's name: a house or
            // lot number of the line that the building's point does not
            // carry names another address, not this building. A house
            // number taken as the flat (a line without one) may be its flat.
            if (!compareStreets) {
                const PointRec& p = record.Point;
                const bool lotFits = !input.LotNumber[0] || std::strcmp(input.LotNumber, p.LotNumber) == 0;
                // A line without a house number fits any point. The flat exception needs both a
                // flat on the record and no wrong-flat bit from the comparison above.
                const bool numberFits = !input.StreetNumber1 || NumbersCover(input, p) ||
                                        (numberIsFlat && p.FlatNumber[0] && !(unit & PEN_FLAT_NUMBER_WRONG));
                if (!lotFits || !numberFits) {
                    rc = next();
                    continue;
                }
            }
            // A building has many units under one name and house number. Where the typed unit does
            // not agree, the records of one street and number share a single entry: forty flats
            // that all differ give one point, not forty. A primary point takes over the entry when
            // it turns up and clears the not-primary bit. Records whose unit agrees skip this and
            // are added on their own.
            if (unit) {
                word |= unit;
                if (!record.Point.PrimaryPointFlag)
                    word |= PEN_NOT_PRIMARY_POINT;
                bool merged = false;
                for (int p = pointsAtEntry; p < pointCount && !merged; ++p) {
                    PointFound& found = points[p];
                    if (groups[found.groupIndex].group.GroupRecno != record.Group.GroupRecno ||
                        !SameStreetNumber(found.point, record.Point))
                        continue;
                    merged = true;
                    if (record.Point.PrimaryPointFlag) {
                        found.point = record.Point;
                        found.flags &= ~PEN_NOT_PRIMARY_POINT;
                    }
                }
                if (merged) {
                    rc = next();
                    continue;
                }
            }
            // The other spelling can lead back to records the first pass has added, so the whole
            // list is searched by record number, not only this call's part.
            if (secondTry) {
                bool seen = false;
                for (int p = 0; p < pointCount && !seen; ++p)
                    seen = points[p].point.PointRecno == record.Point.PointRecno;
                if (seen) {
                    rc = next();
                    continue;
                }
            }
            int l = -1;
            for (int i = 0; i < localityCount && l < 0; ++i) {
                const LocalityFound& found = localities[i];
                // Only an entry under the locality's own name and without a state error is reused.
                // One reached through a synonym or in the wrong state carries differences that do
                // not belong to this building, so a separate entry is appended.
                if (found.locality.LocalityRecno == record.Locality.LocalityRecno && !found.synonym.Synonym[0] &&
                    !(found.flags & PEN_STATE_WRONG))
                    l = i;
            }
            const bool newLocality = l < 0;
            if (newLocality) {
                if (!postcode) {
                    rc = next();
                    continue;
                }
                if (localityCount >= localityCapacity)
                    return ERR_VALIDATE_POINTS_FULL;
                // The locality must be in the list before the street is compared, since
                // CompareGroups takes the entry. The larger count also makes foundPostcodes
                // rebuild its list at the next index entry, so this postcode is then accepted too.
                AppendLocality(record.Locality, nullptr, PEN_BUILDING_MATCH);
                l = localityCount - 1;
            }
            if (compareStreets && input.StreetName[0]) {
                const uint64_t street = CompareGroups(input, record, localities[l], nullptr, false);
                if (IsRejected(street)) {
                    rc = next();
                    continue;
                }
                word |= street;
                // The building and street fit but the house number does not, so the typed number
                // is kept in the building name: PLAZA with 12 typed becomes PLAZA 12. The second
                // name takes it when there is one. This changes only the copy of the record that
                // goes into points.
                if (input.StreetNumber1 && !NumbersCover(input, record.Point)) {
                    char* field = record.Point.BuildingName2[0] ? record.Point.BuildingName2 : record.Point.BuildingName1;
                    const std::string joined = std::string(field) + " " + HouseNumberText(input);
                    CopyField(field, 46, joined.c_str());
                }
            }
            int g = -1;
            // A locality just appended has no streets yet, so the search starts at the end of the
            // list and a new group is made. Otherwise both the locality entry and the street
            // record must agree, as one street can be listed under two entries of its locality.
            const int from = newLocality ? groupCount : 0;
            for (int i = from; i < groupCount && g < 0; ++i)
                if (groups[i].localityIndex == l && groups[i].group.GroupRecno == record.Group.GroupRecno)
                    g = i;
            if (g < 0) {
                if (groupCount >= groupCapacity)
                    return ERR_VALIDATE_POINTS_FULL;
                GroupFound& added = groups[groupCount++];
                added.Clear();
                added.localityIndex = l;
                added.group = record.Group;
                // The differences of the street name found by CompareGroups are not stored here;
                // they travel in word to the point's own flags.
                added.flags = PEN_BUILDING_MATCH;
                g = groupCount - 1;
            }
            // Must come before the copy into PointFound below, so that what it sets on
            // record.Point reaches the stored point.
            if ((rc = SetFinalAddressMark(record.Point, static_cast<int>(record.Group.EndPointRecno))) != 0)
                return rc;
            PointFound point;
            point.groupIndex = g;
            point.point = record.Point;
            point.flags = word | PEN_BUILDING_MATCH;
            if ((rc = AddFoundPoint(point)) != 0)
                return rc;
            rc = next();
        }
        // Running off the end of the index is a normal end of the search, and the next start is
        // tried. Any other code is a failure and goes to the caller.
        if (rc && rc != DBINDEX_NOT_FOUND)
            return rc;
    }
    // The other spelling is tried even if the first pass found points. Passing true for secondTry
    // limits the recursion to one level and the search to the start of the name.
    if (!secondTry) {
        const std::string alternative = AlternativeBuildingName(whole);
        if (!alternative.empty())
            return FindByBuilding(input, alternative.c_str(), compareStreets, true, numberIsFlat);
    }
    return 0;
}
