// Keeping the user's own details in a validated address (locality name,
// border or synonym locality, unit, building, alternate street, town, rural
// delivery, lot number), the building-name merge, the town spelling and the
// New Zealand scoring of candidates by lobby names and rural delivery numbers.

#include "plugins/anz/validate/AnzValidate.h"

#include "common/text/Fuzzy.h"
#include "plugins/anz/validate/NzWords.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t B(int n) {
    return penalty::Bit(n);
}

// The bits of a kept user locality.
constexpr uint64_t kLocalityKeptBits = 0x639200000000ull;
// The unit bits (6, 7, 8, 9, 10, 12, 13).
constexpr uint64_t kUnitBits = 0x37C0ull;

// The bits of mask set in flags, cleared there.
uint64_t Take(uint64_t& flags, uint64_t mask) {
    // A bit of mask that was not set is not returned, so a caller can or the result into another
    // set and mark only what was really there.
    const uint64_t taken = flags & mask;
    flags &= ~mask;
    return taken;
}

bool Near(const char* a, const char* b) {
    bool exact = false;
    return StringsNearlyTheSame(a, b, exact, true, true);
}

// The short form stands first, but IsAbbreviationPair tries both orders. PRIV and PRV each pair
// with PRIVATE, not with each other.
const char* const kBuildingAbbreviations[][2] = {
    {"CTR", "CENTRE"}, {"&", "AND"},      {"PRIV", "PRIVATE"}, {"PRV", "PRIVATE"}, {"HOSP", "HOSPITAL"},
    {"NTH", "NORTH"},  {"STH", "SOUTH"},  {"DIST", "DISTRICT"}, {"MEM", "MEMORIAL"}, {"RYL", "ROYAL"},
    {"MT", "MOUNT"},   {"HLTH", "HEALTH"}, {"SERV", "SERVICES"}, {"VLGE", "VILLAGE"}};

std::vector<std::string> Words(const std::string& text) {
    // Splitting on white space drops leading, trailing and repeated blanks; an empty text gives an
    // empty list.
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Splits text longer than 45 characters at its last blank at or before 45
// into first and the rest (45 characters at most) into second.
void CutInTwo(const std::string& text, char* first, char* second, size_t size) {
    // A text that fits leaves second as it was, so a caller must have emptied it or know that it
    // is empty.
    if (text.size() <= 45) {
        CopyField(first, size, text.c_str());
        return;
    }
    // The search includes index 45, the place just after 45 characters: a blank there still lets
    // the first part use all 45.
    const size_t blank = text.rfind(' ', 45);
    const size_t at = blank == std::string::npos ? 45 : blank;
    CopyField(first, size, text.substr(0, at).c_str());
    // The blank at the cut belongs to neither part. With no blank the cut falls inside a word: 100
    // letters give 0-44 and 45-89, and the last 10 are lost.
    const size_t rest = blank == std::string::npos ? at : at + 1;
    CopyField(second, size, text.substr(rest, 45).c_str());
}

}  // namespace

bool IsRuralPostalType(const char* text) {
    for (const char* t : {"MS", "RMB", "RMS", "RSD"})
        if (std::strcmp(text, t) == 0)
            return true;
    return false;
}

// One direction only: the typed short form against the record's longer one. KeepUsersInfo uses it
// to leave FCTY in the record when the user typed FY.
bool IsShortFlatType(const char* input, const char* record) {
    const char* const pairs[][2] = {{"FY", "FCTY"}, {"OFF", "OFFC"}, {"MB", "MBTH"}};
    for (const auto& p : pairs)
        if (std::strcmp(input, p[0]) == 0 && std::strcmp(record, p[1]) == 0)
            return true;
    return false;
}

bool IsAbbreviationPair(const char* x, const char* y) {
    for (const auto& p : kBuildingAbbreviations)
        if ((std::strcmp(x, p[0]) == 0 && std::strcmp(y, p[1]) == 0) ||
            (std::strcmp(x, p[1]) == 0 && std::strcmp(y, p[0]) == 0))
            return true;
    return false;
}

bool IsKnownLocalityName(PafDb& db, const char* name) {
    TstIndexFile& index = db.LocalityIndex();
    // An index that is not loaded answers the same as an unknown name, so false does not prove
    // that the name is missing.
    if (!index.IsLoaded() || !name[0])
        return false;
    int record = 0;
    return index.Search(name, &record, 1) > 0;
}

// ---------------------------------------------------------------------------

int AnzValidate::KeepUsersInfo(const LocalityFound* locality, const GroupFound* street, const TestPafRec& input,
                               const char* userLocality, const char* userStreet, int rdGeocodeIndex,
                               bool keptWithoutUnit, uint64_t& matchFlags, PafRec& result, uint64_t& keptFlags,
                               int& validityFlags) {
    // The request bits choose which typed details may replace the record's. Where a difference is
    // accepted as the user's wish, its bits usually move from matchFlags to keptFlags and
    // validityFlags gets 2. The steps run in order on the same result, so a later one can
    // overwrite an earlier one. A nonzero return is the code of a failed lookup.
    const unsigned request = input.InputFlags;
    // True only for New Zealand, through an RD number of the locality or a value in the chosen
    // geocode; an index outside the list just leaves the geocode out. It blocks the user's own
    // locality text and the border locality, but not the synonym.
    const bool rural =
        nz && ((locality && locality->locality.RdNumber[0]) ||
               (rdGeocodeIndex >= 0 && rdGeocodeIndex < static_cast<int>(geocodes.size()) &&
                !geocodes[rdGeocodeIndex].bIsNull && geocodes[rdGeocodeIndex].Value()[0]));
    const bool hasBorder = locality && locality->border.LocalityName[0];
    const bool vSynonym = locality && locality->synonym.Synonym[0] && locality->synonym.SynonymValid;

    // The locality name.
    if (!hasBorder) {
        // A valid synonym goes before the text as typed, and either request bit is enough for it.
        if ((request & (0x4 | 0x8)) && vSynonym) {
            CopyField(result.Locality.LocalityName, locality->synonym.Synonym);
            keptFlags |= Take(matchFlags, B(33));
            validityFlags |= 2;
        } else if (((request & 0x8) || (nz && (request & 0x200))) && (matchFlags & kLocalityKeptBits) && !rural) {
            bool keep = false;
            if (nz) {
                // For New Zealand the typed name is kept unless the street is a postal one or one
                // of the reasons below speaks against it. A name that is itself a known locality
                // is kept only under request bit 0x8, not under 0x200 alone.
                keep = !(street && street->group.PostalType[0]);
                if (keep &&
                    (Near(userLocality, result.Locality.State) || ((request & 0x80) && !userLocality[0]) ||
                     Near(userLocality, result.Locality.LocalityName) ||
                     (result.Synonym.Synonym[0] && std::strstr(db.GetPafVersion().DatabaseName, "CNAR")) ||
                     IsNzRegionName(userLocality) || (!(request & 0x8) && IsKnownLocalityName(db, userLocality))))
                    keep = false;
            } else if (!(matchFlags & kUnitBits)) {
                // Elsewhere the typed name must belong to the postcode of the result, and this is
                // looked up only while no unit bit is set. A failed lookup returns before anything
                // has been changed.
                bool found = false;
                if (int rc = IsLocalityInPcode(userLocality, static_cast<short>(result.Locality.Postcode), found))
                    return rc;
                keep = found;
            }
            if (keep) {
                CopyField(result.Locality.LocalityName, userLocality);
                keptFlags |= Take(matchFlags, kLocalityKeptBits);
                validityFlags |= 2;
            }
        }
    }
    // A border locality.
    if (hasBorder && !rural && (request & (0x8 | 0x800))) {
        // The postcode changes together with the name, also when the synonym's name is the one
        // shown. Unlike above, only request bit 0x4 brings in the synonym here.
        result.Locality.Postcode = locality->border.Postcode;
        if ((request & 0x4) && vSynonym) {
            CopyField(result.Locality.LocalityName, locality->synonym.Synonym);
            keptFlags |= Take(matchFlags, B(33));
        } else {
            CopyField(result.Locality.LocalityName, locality->border.LocalityName);
        }
        keptFlags |= Take(matchFlags, B(47));
        validityFlags |= 2;
    }
    // A region name does not stand as a kept locality: the name is emptied and its bits go back
    // from keptFlags to matchFlags, the reverse of the other steps. Validity bit 2 falls only when
    // no other kept bit remains.
    if (nz && (keptFlags & B(46)) && IsNzRegionName(result.Locality.LocalityName)) {
        result.Locality.LocalityName[0] = 0;
        matchFlags |= Take(keptFlags, kLocalityKeptBits);
        if (!keptFlags)
            validityFlags &= ~2;
    }
    // Unit details.
    if ((matchFlags & (B(53) | 0x200000000037C0ull)) && !(matchFlags & B(6))) {
        PointRec& p = result.Point;
        // An empty typed type leaves the record's type alone, and so does a short form of it.
        if (input.FlatType[0] && !IsShortFlatType(input.FlatType, p.FlatType))
            CopyField(p.FlatType, input.FlatType);
        // With bits 1 and 53 both clear, an empty typed number is copied too and so erases the
        // record's flat number.
        if (input.FlatNumber[0] || !(matchFlags & (B(1) | B(53))))
            CopyField(p.FlatNumber, input.FlatNumber);
        // With bit 8 set, the typed level only fills an empty one, and only then does the bit move
        // to keptFlags. If the record has a level, the bit stays in matchFlags.
        if (matchFlags & B(8)) {
            if (input.Level[0] && !p.Level[0]) {
                CopyField(p.Level, input.Level);
                CopyField(p.LevelNumber, input.LevelNumber);
                keptFlags |= Take(matchFlags, B(8));
                validityFlags |= 2;
            }
        } else {
            // Here the typed level is copied even when empty, which clears the record's level and
            // its number.
            CopyField(p.Level, input.Level);
            CopyField(p.LevelNumber, input.LevelNumber);
        }
        // With an RD number in the locality the building name may hold the point's own RD number,
        // as ScoreRdNumbers reads it, so it is not overwritten.
        if ((keptWithoutUnit || (validityFlags & 1)) && !result.Locality.RdNumber[0]) {
            CopyField(p.BuildingName1, input.BuildingName1);
            CopyField(p.BuildingName2, input.BuildingName2);
        }
        if (!(matchFlags & (B(1) | B(53)))) {
            CopyField(p.StreetNumberSuffix1, input.StreetNumberSuffix1);
            CopyField(p.StreetNumberPrefix1, input.StreetNumberPrefix1);
        }
        // These bits are dropped, not moved to keptFlags. The mask is 0x37C0 without 0x100, so an
        // unsettled bit 8 survives, as does bit 53, which the building merge below tests.
        matchFlags &= ~0x36C0ull;
    } else if ((request & 0x1) && input.FlatType[0] && !result.Point.FlatType[0] && result.Point.FlatNumber[0] &&
               std::strcmp(result.Point.FlatNumber, input.FlatNumber) == 0) {
        // The number already agrees and the record merely has no type: typed U 5 against a record
        // with 5 alone gives U 5.
        CopyField(result.Point.FlatType, input.FlatType);
    }
    if ((request & 0x2) && IsRuralPostalType(result.Group.PostalType)) {
        CopyUserStreet(result.Group, input, false, userStreet);
        CopyUserNumbers(result.Point, input);
    }
    if ((request & 0x20) && result.AlternStreet.AlternateStreetName[0]) {
        // All three parts are copied, empty ones too, so no type or suffix of the former street
        // stays beside the new name.
        CopyField(result.Group.StreetName, result.AlternStreet.AlternateStreetName);
        CopyField(result.Group.StreetType, result.AlternStreet.AlternateStreetType);
        CopyField(result.Group.StreetSuffix, result.AlternStreet.AlternateStreetSuffix);
        keptFlags |= Take(matchFlags, B(16));
        validityFlags |= 2;
    }
    if ((request & 0x4) && (matchFlags & B(35))) {
        // The town comes from the state field or, when that is empty, from the locality field. It
        // is written only if it has at most 40 characters and differs from the locality name, so
        // that the same name does not stand twice.
        std::string name = input.State[0] ? input.State : input.LocalityName;
        CorrectCitySpelling(name, matchFlags);
        if (name.size() <= 40 && name != result.Locality.LocalityName)
            CopyField(result.Locality.State, name.c_str());
        keptFlags |= Take(matchFlags, B(35));
        validityFlags |= 2;
    }
    if ((request & 0x10) && input.BuildingName1[0] && !(matchFlags & B(53)))
        MergeBuildingNames(result.Point.BuildingName1, result.Point.BuildingName2, input.BuildingName1);
    // A lot number gives way to a house number. Bit 3 is set directly, not taken from matchFlags,
    // and only when the user typed no lot number.
    if ((request & 0x2000) && result.Point.LotNumber[0] && result.Point.StreetNumber1) {
        result.Point.LotNumber[0] = 0;
        if (!input.LotNumber[0]) {
            keptFlags |= B(3);
            validityFlags |= 2;
        }
    }
    return 0;
}

int AnzValidate::CorrectCitySpelling(std::string& name, uint64_t& matchFlags) const {
    if (name.empty())
        return 0;
    const char* const* towns = db.Codes().StateArray(true);
    const char* remembered = nullptr;
    // The scan starts at entry 1 and ends at a null or empty entry.
    for (int i = 1; towns[i] && towns[i][0]; ++i) {
        const char* entry = towns[i];
        // This relies on the towns being in ascending order of first letter: for a name with N,
        // the first entry with O ends the scan. Only entries with the same first letter are
        // compared, so a wrong first letter is not corrected.
        if (entry[0] > name[0])
            break;
        if (entry[0] != name[0])
            continue;
        bool exact = false;
        if (StringsNearlyTheSame(entry, name.c_str(), exact, true, true)) {
            // An exact hit ends the search with the name unchanged, even if a near one was
            // remembered before it. Among near hits the last one wins.
            if (exact)
                return 0;
            remembered = entry;
        }
    }
    if (remembered) {
        name = remembered;
        matchFlags |= B(30);
    }
    return 0;
}

void AnzValidate::MergeBuildingNames(char* building1, char* building2, const char* userBuilding) const {
    constexpr size_t kSize = 46;
    if (!userBuilding[0])
        return;
    // Copies are needed because the buffers are written below while these texts are still in use.
    const std::string user = userBuilding, first = building1, second = building2;
    std::string combined;
    // 91 is two full lines of 45 and the blank between them. If either line is empty, combined
    // stays empty and the tests below pass over it.
    if (!first.empty() && !second.empty() && first.size() + second.size() + 1 <= 91)
        combined = first + " " + second;
    auto similar = [&](const std::string& a, const std::string& b) {
        int score = 0;
        return !a.empty() && StringsSimilarBuildings(a.c_str(), b.c_str(), score);
    };
    auto replace = [&] {
        // Emptied first, since CutInTwo does not touch the second line when the text fits in the
        // first.
        building2[0] = 0;
        CutInTwo(user, building1, building2, kSize);
    };
    if (first.empty()) {
        replace();
        return;
    }
    if (similar(first, user) || similar(combined, user))
        return;
    // The typed text contains the record's name and so says more: it replaces both lines. In the
    // opposite case below, the record stays as it is.
    if (user.find(first) != std::string::npos || (!combined.empty() && user.find(combined) != std::string::npos)) {
        replace();
        return;
    }
    if (first.find(user) != std::string::npos || (!combined.empty() && combined.find(user) != std::string::npos))
        return;
    // Word by word.
    const std::vector<std::string> record = Words(first), given = Words(user);
    // Both lists are walked together, looking one word ahead on either side. If PRIVATE and HOSP
    // count as unlike, ROYAL PRIVATE HOSPITAL with ROYAL HOSP EAST gives ROYAL PRIVATE HOSPITAL
    // EAST: PRIVATE is taken from the record, HOSP matches through the table, EAST is appended at
    // the end.
    std::vector<std::string> merged;
    size_t r = 0, u = 0;
    bool failed = false;
    auto like = [&](const std::string& a, const std::string& b) {
        int score = 0;
        return StringsSimilarBuildings(a.c_str(), b.c_str(), score) || IsAbbreviationPair(a.c_str(), b.c_str());
    };
    while (r < record.size() && !failed) {
        if (u >= given.size()) {
            merged.push_back(record[r++]);
        } else if (like(record[r], given[u])) {
            // Of two words that match, the record's spelling is the one written.
            merged.push_back(record[r++]);
            ++u;
        } else if (r + 1 < record.size() && like(record[r + 1], given[u])) {
            merged.push_back(record[r]);
            // Handles two words in swapped order: NORTH TOWER against TOWER NORTH uses up both
            // typed words here, so that NORTH is not appended a second time.
            if (u + 1 < given.size() && like(record[r], given[u + 1]))
                ++u;
            merged.push_back(record[r + 1]);
            r += 2;
            ++u;
        } else if (u + 1 < given.size() && like(record[r], given[u + 1])) {
            merged.push_back(given[u]);
            merged.push_back(record[r++]);
            u += 2;
        } else {
            // Neither word is matched within one step, so the names are taken as different and the
            // partial merge is discarded.
            failed = true;
        }
    }
    if (!failed) {
        while (u < given.size())
            merged.push_back(given[u++]);
        const std::string text = Joined(merged);
        // A merged name that fits goes into the first line and leaves the second alone. A longer
        // one is split only if the second line is free; otherwise the record's names stay.
        if (text.size() <= 45)
            CopyField(building1, kSize, text.c_str());
        else if (!building2[0])
            CutInTwo(text, building1, building2, kSize);
        return;
    }
    // Different names are both shown if there is room: the record's moves down and the typed one
    // goes first. The move must come before the first line is overwritten. With the second line in
    // use, neither changes.
    if (!building2[0]) {
        CopyField(building2, kSize, building1);
        CopyField(building1, kSize, user.substr(0, 45).c_str());
    }
}

// ---------------------------------------------------------------------------
// New Zealand scoring

namespace {

const char* LobbyText(const AnzValidate::PointFound& p, const AnzValidate::LocalityFound& l) {
    return p.point.BuildingName1[0] ? p.point.BuildingName1 : l.locality.LobbyName;
}

}  // namespace

// Works in two passes over the candidates. The first marks lobbies that do not fit the input and
// notes whether one lobby just repeats its town and whether another fits; only if both occur does
// the second pass mark town-named lobbies in other postcodes.
void AnzValidate::ScoreNzLobbyNames(const TestPafRec& input) {
    if (!input.PostalType[0])
        return;
    bool exactLobby = false, someFitted = false;
    // Catches a lobby name that the input has split over the building and locality fields.
    const std::string buildingAndLocality = std::string(input.BuildingName1) + " " + input.LocalityName;
    for (int j = 0; j < pointCount; ++j) {
        PointFound& p = points[j];
        const GroupFound& g = groups[p.groupIndex];
        LocalityFound& l = localities[g.localityIndex];
        const char* lobby = LobbyText(p, l);
        if (!g.group.PostalType[0] || !lobby[0])
            continue;
        if (std::strcmp(lobby, l.locality.State) != 0 || (l.flags & B(35))) {
            bool exact = false, matched = false;
            if (LobbyNamesMatch(lobby, input.LocalityName, exact, false)) {
                matched = true;
                if (!exact) {
                    // An inexact lobby costs the point bit 41 but clears bits 46 and 50 of the
                    // locality. That record is shared, so the other points of the same locality
                    // lose them too.
                    p.flags |= B(41);
                    l.flags &= ~(B(46) | B(50));
                }
            } else if (std::strcmp(lobby, input.BuildingName1) == 0 || std::strcmp(lobby, input.StreetName) == 0 ||
                       std::strcmp(lobby, validation::StreetAsEntered(input)) == 0) {
                matched = true;
            } else if (LobbyNamesMatch(lobby, input.State, exact, false)) {
                matched = true;
                if (!exact)
                    p.flags |= B(41);
            } else if (buildingAndLocality == lobby) {
                matched = true;
            }
            if (!matched)
                p.flags |= B(49);
            // An equal postcode counts as a fit even where the name did not match and bit 49 was
            // set; a postcode of zero does not count.
            if (matched || (l.locality.Postcode && l.locality.Postcode == input.Postcode))
                someFitted = true;
        } else {
            exactLobby = true;
        }
    }
    if (!exactLobby || !someFitted)
        return;
    const bool nzLayout = (db.GetPafVersion().ArfFormat & ArfFormatNzLayout) != 0;
    for (int j = 0; j < pointCount; ++j) {
        PointFound& p = points[j];
        const LocalityFound& l = localities[groups[p.groupIndex].localityIndex];
        // The layout of the release decides which field holds the lobby name, unlike LobbyText,
        // which falls back from one to the other.
        const char* lobby = nzLayout ? l.locality.LobbyName : p.point.BuildingName1;
        if (l.locality.Postcode && l.locality.Postcode != input.Postcode && std::strcmp(lobby, l.locality.State) == 0)
            p.flags |= B(50);
    }
}

int AnzValidate::ScoreRdNumbers(GeocodeBuffer& buffer, const char* rdNumber) {
    if (!rdNumber[0])
        return 0;
    for (int j = 0; j < pointCount; ++j) {
        PointFound& p = points[j];
        const GroupFound& g = groups[p.groupIndex];
        const LocalityFound& l = localities[g.localityIndex];
        if (int rc = LookupGeographicalCode(buffer, static_cast<int>(p.point.PointRecno),
                                            static_cast<int>(g.group.GroupRecno),
                                            static_cast<int>(l.locality.LocalityRecno)))
            return rc;
        // A point without a geocode counts as a mismatch, like one with another number.
        if (buffer.bIsNull || std::strcmp(buffer.Value(), rdNumber) != 0)
            p.flags |= B(51);
    }
    // The buffer is the caller's, so the last point's value must not stay in it for a later
    // reader.
    buffer.SetToNull();
    return 0;
}

int AnzValidate::ScoreRdNumbers(const char* rdNumber) {
    if (!rdNumber[0])
        return 0;
    const bool cnar = std::strstr(db.GetPafVersion().DatabaseName, "CNAR") != nullptr;
    PafRec read;
    for (int j = 0; j < pointCount; ++j) {
        PointFound& p = points[j];
        const LocalityFound& l = localities[groups[p.groupIndex].localityIndex];
        bool same = false;
        if (l.locality.RdNumber[0]) {
            // A point's own RD number stands in its building name; a name of
            // words (HARBOUR VIEW TOWER) is a building's, not an RD number.
            const char first = p.point.BuildingName1[0];
            const char* text = first >= '0' && first <= '9' ? p.point.BuildingName1 : l.locality.RdNumber;
            same = std::strcmp(text, rdNumber) == 0;
        } else if (cnar) {
            const std::string wanted = std::string("RD ") + rdNumber;
            // The synonyms of a locality are read as one run of consecutive records: the first
            // that belongs to another locality ends it, and a start of 0 means that there is none.
            for (long s = l.locality.FirstSynonymRecno; s > 0 && s <= db.SynonymRecCount() && !same; ++s) {
                if (int rc = db.ReadSynonymRec(s, read, false))
                    return rc;
                if (read.Synonym.LocalityRecno != l.locality.LocalityRecno)
                    break;
                same = wanted == read.Synonym.Synonym;
            }
        }
        // Also reached by a locality with no RD number outside CNAR, where nothing was compared.
        if (!same)
            p.flags |= B(51);
    }
    return 0;
}

// With neither the New Zealand layout nor a usable geocode index, same is not written, so the
// caller must set it beforehand.
int AnzValidate::CompareStreetRdNumber(const char* rdNumber, int rdGeocodeIndex, const GroupFound& street,
                                       const LocalityFound& locality, bool& same) {
    if (db.GetPafVersion().ArfFormat & ArfFormatNzLayout) {
        const char* text = locality.locality.RdNumber;
        // A text that begins with a letter counts as agreeing, whatever number was typed; other
        // texts must be equal.
        const bool letter = (text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z');
        same = letter || std::strcmp(text, rdNumber) == 0;
        return 0;
    }
    if (rdGeocodeIndex >= 0 && rdGeocodeIndex < static_cast<int>(geocodes.size())) {
        GeocodeBuffer& buffer = geocodes[rdGeocodeIndex];
        // Point record 0 makes this a lookup for the street and locality, without a single point.
        if (int rc = LookupGeographicalCode(buffer, 0, static_cast<int>(street.group.GroupRecno),
                                            static_cast<int>(locality.locality.LocalityRecno)))
            return rc;
        same = !buffer.bIsNull && std::strcmp(buffer.Value(), rdNumber) == 0;
        // KeepUsersInfo reads the geocodes to decide whether an address is rural, so a value left
        // here could make it take a later address for one.
        buffer.SetToNull();
    }
    return 0;
}
