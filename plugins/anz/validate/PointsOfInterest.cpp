// Points of interest, post offices, post centres and PO box lobbies: the
// finders that reach an address through a name rather than a street, and
// the validation of a point-of-interest name with its location that answers
// the 42-field record with its flags explained in words.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/plugin/WordFunctions.h"
#include "plugins/anz/validate/NzWords.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kPostCentreSuffixes[] = {"POSTCENTRE", "POST CENTRE", "POSTSHOP",
                                           "POST SHOP",  "PAPERPLUS",   "PAPER PLUS",
                                           "TAKE NOTE",  "POSTAL DELIVERY CENTRE", "PDC"};

const WordReplacement kLobbyAbbreviations[] = {
    {"MT", "MOUNT"}, {"MOUNT", "MT"}, {"ST", "SAINT"}, {"SAINT", "ST"}, {nullptr, nullptr}};

std::string Trimmed(const std::string& text, const char* set) {
    const size_t first = text.find_first_not_of(set);
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool AllDigits(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---------------------------------------------------------------------------
// The location after a point-of-interest name

namespace {

struct PoiLocation {
    std::string locality, state;
    unsigned short postcode = 0;
};

// The index (from 1) of a state name in either list of the code tables; 0 when none.
int StateIndex(const CodeRecs& codes, const std::string& name, bool loose) {
    for (bool expanded : {false, true}) {
        const int at = FindInArray(name.c_str(), codes.StateArray(expanded), loose);
        if (at)
            return at;
    }
    return 0;
}

PoiLocation SplitPoiLocation(const std::string& text, const CodeRecs& codes, bool nz) {
    PoiLocation out;
    const std::string location = Trimmed(Upper(text), " \t\n\r,.");
    std::vector<std::string> words;
    for (size_t at = 0; at < location.size();) {
        const size_t blank = location.find(' ', at);
        const std::string word = location.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        if (!word.empty())
            words.push_back(word);
        if (blank == std::string::npos)
            break;
        at = blank + 1;
    }
    // The postcode: the last word of 3 or 4 digits.
    for (size_t i = words.size(); i-- > 0;) {
        if (AllDigits(words[i]) && (words[i].size() == 3 || words[i].size() == 4)) {
            out.postcode = static_cast<unsigned short>(std::atoi(words[i].c_str()));
            if (i + 1 == words.size())
                words.pop_back();
            else if (i == 0)
                words.erase(words.begin());
            else
                words[i].clear();
            break;
        }
    }
    // The state.
    const int most = codes.MaxStateWords();
    if (most <= 1) {
        for (size_t i = words.size(); i-- > 0;) {
            if (!words[i].empty() && FindInArray(words[i].c_str(), codes.StateArray(false), false)) {
                out.state = words[i];
                words[i].clear();
                break;
            }
        }
    } else {
        auto group = [&](size_t from, size_t count) {
            std::string joined;
            for (size_t k = from; k < from + count; ++k) {
                if (words[k].empty())
                    return std::string();
                joined += (joined.empty() ? "" : " ") + words[k];
            }
            return joined;
        };
        size_t found = 0;
        int index = 0;
        for (size_t count = 1; count <= static_cast<size_t>(most) && count <= words.size(); ++count) {
            const std::string g = group(words.size() - count, count);
            if (g.empty())
                break;
            if (const int at = StateIndex(codes, g, nz)) {
                found = count;
                index = at;
            }
        }
        if (found) {
            words.resize(words.size() - found);
        } else {
            for (size_t count = 1; count <= static_cast<size_t>(most) && count <= words.size(); ++count) {
                const std::string g = group(0, count);
                if (g.empty())
                    break;
                if (const int at = StateIndex(codes, g, nz)) {
                    found = count;
                    index = at;
                }
            }
            if (found)
                words.erase(words.begin(), words.begin() + static_cast<long>(found));
        }
        if (found)
            out.state = codes.Abbreviated(CodeRecs::States, static_cast<unsigned>(index));
    }
    size_t first = 0;
    while (first < words.size() && words[first].empty())
        ++first;
    for (size_t k = first; k < words.size() && !words[k].empty(); ++k)
        out.locality += (out.locality.empty() ? "" : " ") + words[k];
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Point-of-interest validation

int AnzValidate::ValidatePOI(const char* input, char* output, size_t size) {
    int rc = BeginValidation();
    if (rc)
        return rc;
    const std::string text = input ? input : "";
    size_t split = text.find('\t');
    if (split == std::string::npos)
        split = text.find('\n');
    if (split == std::string::npos)
        split = text.find(',');
    const std::string name = Upper(Trimmed(text.substr(0, split), " \""));
    const std::string locationText = split == std::string::npos ? "" : text.substr(split + 1);
    const PoiLocation location = SplitPoiLocation(locationText, db.Codes(), nz);

    TestPafRec in;
    CopyField(in.LocalityName, location.locality.substr(0, 40).c_str());
    CopyField(in.State, location.state.substr(0, 40).c_str());
    in.Postcode = location.postcode;
    if ((rc = FindByPointsOfInterest(in, name.c_str())) != 0)
        return rc;

    PafRec result;
    int chosen = -1;
    uint64_t best = PEN_NO_MATCH;
    for (int g = 0; g < groupCount; ++g) {
        const uint64_t word = groups[g].flags | localities[groups[g].localityIndex].flags;
        if (word < best) {
            best = word;
            chosen = g;
        } else if (word == best) {
            chosen = -1;
        }
    }
    if (chosen < 0) {
        CopyField(result.ErrorFlag, groupCount >= 2 ? "S" : Trimmed(locationText, " \t\n\r,.").empty() ? "A" : "C");
    } else {
        result.Group = groups[chosen].group;
        result.Locality = localities[groups[chosen].localityIndex].locality;
        if ((rc = LookupPoiGeocodes(db, geocodes, options, result.Group.PoiFileNumber, result.Group.PoiRecno)) != 0)
            return rc;
        CopyField(result.ErrorFlag, (best & ~PEN_BUILDING_MATCH) ? "4" : "0");
        WriteAmendFlag(result.AmendedFlag, best, in, &result);
    }
    for (const GeocodeBuffer& b : geocodes)
        result.GifFlags += b.cLevelCode;

    std::string line;
    result.WriteDelimited(line, '\t', true, db.Codes(), options.iFormatOptions, gbNz != 0);
    if (!output || size == 0)
        return ERR_PAF_BUFFER_TOO_SMALL;
    if (line.size() + 1 > size) {
        std::memcpy(output, line.c_str(), size - 1);
        output[size - 1] = 0;
        return ERR_PAF_BUFFER_TOO_SMALL;
    }
    for (const std::string& value : GeocodesToVector(geocodes, true))
        line += "\t" + value;
    // The explanation in FlagString (field 39).
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            break;
        at = tab + 1;
    }
    if (fields.size() >= 39)
        fields[38] = DescribeValidationFlags(result.ErrorFlag, result.AmendedFlag);
    line.clear();
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\t" : "") + fields[i];
    if (line.size() < size) {
        std::memcpy(output, line.c_str(), line.size() + 1);
        return 0;
    }
    std::memcpy(output, line.c_str(), size - 1);
    output[size - 1] = 0;
    return ERR_PAF_BUFFER_TOO_SMALL;
}

// ---------------------------------------------------------------------------
// Points of interest

int AnzValidate::FindByPointsOfInterest(TestPafRec& input, const char* name) {
    const std::string wanted = Trimmed(RemoveExtraChars_(name ? name : ""), " ");
    if (wanted.empty() || (nz && input.PostalType[0] && input.PostalNumber) || options.vPointsOfInterest.empty())
        return 0;
    PafRec record;
    for (size_t file = 0; file < options.vPointsOfInterest.size(); ++file) {
        PoiFileInfo poi;
        std::string error;
        int rc = db.GetPoiFile(options.vPointsOfInterest[file].c_str(), poi, error);
        if (rc)
            return rc;
        if (!poi.names || !poi.names->IsLoaded() || (localityCount == 0 && !poi.byState))
            continue;
        int hits[101];
        const int n = poi.names->NearSearch(wanted.c_str(), hits, 100, AmasCompliant(), 1, false, nullptr);
        for (int h = 0; h < n && hits[h] > 0; ++h) {
            Db3RecordHolder holder;
            if ((rc = poi.database->ReadRecord(hits[h], holder)) != 0)
                return rc;
            const int localityRecno = poi.LocalityRecnoField ? std::atoi(holder[poi.LocalityRecnoField]) : 0;
            const int stateRecno = poi.StateRecnoField ? std::atoi(holder[poi.StateRecnoField]) : 0;
            record.Clear();
            if (localityRecno > 0) {
                if ((rc = db.ReadLocalityRec(localityRecno, record)) != 0)
                    return rc;
            } else if (stateRecno > 0) {
                CopyField(record.Locality.State, db.Codes().Abbreviated(CodeRecs::States, static_cast<unsigned>(stateRecno)));
            }
            int l = -1;
            for (int i = 0; i < localityCount && l < 0; ++i)
                if (localities[i].locality.LocalityRecno == static_cast<uint32_t>(localityRecno) &&
                    (localityRecno > 0 || std::strcmp(localities[i].locality.State, record.Locality.State) == 0))
                    l = i;
            if (l < 0) {
                const uint64_t word = nz ? CompareLocalitiesNZ(input, record, nullptr, 0)
                                         : CompareLocalities(input, record, nullptr, 0);
                if (IsRejected(word))
                    continue;
                if (localityCount >= localityCapacity || groupCount >= groupCapacity)
                    return 0;
                AppendLocality(record.Locality, nullptr, word | PEN_BUILDING_MATCH);
                l = localityCount - 1;
            }
            if (groupCount >= groupCapacity)
                return 0;
            GroupFound& added = groups[groupCount++];
            added.Clear();
            added.localityIndex = l;
            added.group.PoiFileNumber = static_cast<uint32_t>(file);
            added.group.PoiRecno = static_cast<uint32_t>(hits[h]);
            CopyField(added.group.StreetName, std::string(holder[poi.PoiNameField]).substr(0, 60).c_str());
            added.flags = PEN_BUILDING_MATCH;
            added.excluded = true;
            ++poiCount;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// New Zealand post offices, post centres and lobbies

// ---------------------------------------------------------------------------
// New Zealand post offices, post centres and lobbies

int AnzValidate::FindByPostOffice(const TestPafRec& input) {
    const std::string building = input.BuildingName1;
    static const char kPostOffice[] = "POST OFFICE";
    if (!validation::EndsWith(building, kPostOffice))
        return 0;
    const std::string before = Trimmed(building.substr(0, building.size() - std::strlen(kPostOffice)), " ");
    if (!before.empty() && input.LocalityName[0] && building.find(input.LocalityName) == std::string::npos &&
        std::string(input.LocalityName).find(building) == std::string::npos)
        return 0;
    return AddPostalGroups(input, "CARE PO", [&](const LocalityFound& l) {
        if (!(l.flags & PEN_LOCALITY_NAME_BITS))
            return true;
        return (l.flags & PEN_LOCALITY_MISSING) && l.locality.LocalityName[0] &&
               building.find(l.locality.LocalityName) != std::string::npos;
    }, 0);
}

int AnzValidate::FindByPostCentre(const TestPafRec& input) {
    const std::string building = input.BuildingName1;
    std::string centre;
    bool found = false;
    for (const char* suffix : kPostCentreSuffixes) {
        if (validation::EndsWith(building, suffix)) {
            centre = Trimmed(building.substr(0, building.size() - std::strlen(suffix)), " ");
            found = true;
            break;
        }
    }
    if (!found)
        return 0;
    if (centre.empty())
        centre = input.LocalityName;
    if (int rc = FindLobbies(input, centre.c_str()))
        return rc;
    return AddPostalGroups(input, "COUNTER DELIVERY", [&](const LocalityFound& l) {
        bool exact = false;
        return l.locality.LobbyName[0] && LobbyNamesMatch(l.locality.LobbyName, centre.c_str(), exact, false);
    }, PEN_BUILDING_MATCH);
}

int AnzValidate::AddPostalGroups(const TestPafRec&, const char* postalType,
                                 const std::function<bool(const LocalityFound&)>& wanted, uint64_t pointBits) {
    PafRec record;
    const int count = localityCount;
    for (int l = 0; l < count; ++l) {
        if (!wanted(localities[l]))
            continue;
        const LocalityRec locality = localities[l].locality;
        for (long g = locality.FirstGroupRecno; g < static_cast<long>(locality.EndGroupRecno); ++g) {
            if (int rc = db.ReadGroupRec(g, record))
                return rc;
            if (record.Group.StreetName[0])
                break;
            if (std::strcmp(record.Group.PostalType, postalType) != 0)
                continue;
            record.AlternStreet.Clear();
            if (int rc = AddOrLowerGroup(l, record, 0))
                return rc;
            if (record.Group.FirstPointRecno >= record.Group.EndPointRecno)
                continue;
            if (int rc = db.ReadPointRec(record.Group.FirstPointRecno, record))
                return rc;
            int at = -1;
            for (int i = 0; i < groupCount && at < 0; ++i)
                if (groups[i].localityIndex == l && groups[i].group == record.Group)
                    at = i;
            PointFound point;
            point.groupIndex = at;
            point.point = record.Point;
            point.flags = pointBits;
            if (int rc = AddFoundPoint(point))
                return rc;
        }
    }
    return 0;
}

int AnzValidate::FindLobbies(const TestPafRec& input) {
    if (!nz || !db.HaveLobbyIndex() || !(db.GetPafVersion().ArfFormat & ArfFormatNzLayout) || !input.PostalType[0])
        return 0;
    std::vector<std::string> texts = {input.BuildingName1, input.LocalityName};
    if (std::strcmp(input.State, input.LocalityName) != 0)
        texts.emplace_back(input.State);
    texts.emplace_back(validation::StreetAsEntered(input));
    for (const std::string& text : texts) {
        if (text.empty())
            continue;
        if (int rc = FindLobbies(input, text.c_str()))
            return rc;
        if (text.size() + 10 > 127)
            continue;
        std::string other = text;
        if (ReplaceWords(other, kLobbyAbbreviations, true))
            if (int rc = FindLobbies(input, other.c_str()))
                return rc;
    }
    return 0;
}

int AnzValidate::FindLobbies(const TestPafRec& input, const char* name) {
    if (!name || !name[0] || !db.HaveLobbyIndex())
        return 0;
    int hits[101];
    const int n = db.LobbyIndex().NearSearch(name, hits, 100, AmasCompliant(), 1, false, nullptr);
    PafRec record;
    for (int i = 0; i < n && hits[i]; ++i) {
        if (hits[i] < 0)
            continue;
        int rc = db.ReadLocalityRec(hits[i], record);
        if (rc)
            return rc;
        record.Synonym.Clear();
        const uint64_t word = CompareLobbyLocality(input, record, name);
        if (IsRejected(word))
            continue;
        if ((rc = AddToFoundLocalities(record, word, -1)) != 0)
            return rc;
    }
    return 0;
}

uint64_t AnzValidate::CompareLobbyLocality(const TestPafRec& input, const PafRec& record, const char* name) const {
    const LocalityRec& l = record.Locality;
    bool exact = false;
    if (!validation::Nearly(name, l.LobbyName, exact))
        return PEN_NO_MATCH;
    uint64_t word = 0;
    if (l.Postcode != input.Postcode)
        word |= input.Postcode ? PEN_POSTCODE_WRONG : PEN_POSTCODE_MISSING;
    enum { None, City, Suburb } matched = None;
    if (input.State[0] && std::strcmp(l.State, input.State) == 0) {
        matched = City;
    } else if (input.LocalityName[0] && std::strcmp(l.State, input.LocalityName) == 0) {
        matched = Suburb;
    } else if (StateSynonymNames(input.State, l.State)) {
        matched = City;
        word |= PEN_STATE_SYNONYM;
    } else if (StateSynonymNames(input.LocalityName, l.State)) {
        matched = Suburb;
        word |= PEN_STATE_SYNONYM;
    } else if (input.State[0] && validation::Nearly(l.State, input.State, exact)) {
        matched = City;
        if (!exact)
            word |= PEN_NZ_CITY_SPELLING;
    } else if (input.LocalityName[0] && validation::Nearly(l.State, input.LocalityName, exact)) {
        matched = Suburb;
        if (!exact)
            word |= PEN_NZ_CITY_SPELLING;
    }
    if (matched == Suburb) {
        if (input.State[0] && std::strcmp(input.State, name) != 0)
            word |= IsTownInRegion(l.State, input.State) ? PEN_NZ_REGION_GIVEN : PEN_EXTRA_LOCALITY;
        return word;
    }
    if (matched == None) {
        if (input.State[0]) {
            word |= PEN_NZ_CITY_WRONG;
            if (IsTownInRegion(l.State, input.State))
                word |= PEN_NZ_REGION_GIVEN;
        } else {
            word |= PEN_STATE_MISSING;
        }
    }
    if (input.LocalityName[0] && std::strcmp(input.LocalityName, name) != 0)
        word |= PEN_LOCALITY_WRONG;
    return word;
}

int AnzValidate::FindByLobbyName(const TestPafRec& input, const char* name) {
    if (!name || !name[0] || db.HaveLobbyIndex())
        return 0;
    int position = 0;
    long previous = -1;
    PafRec read;
    const AlternStreetRec none;
    for (;;) {
        int postcode = 0;
        int rc = db.FindBuilding(name, position, postcode, read);
        if (rc)
            return rc;
        // The first entry of the index sits at position 0 too: only a
        // cleared point means the walk is over.
        if (!read.Point.PointRecno)
            return 0;
        const long recno = read.Point.PointRecno;
        const bool follows = previous >= 0 && recno == previous + 1;
        previous = recno;
        ++position;
        if (follows) {
            if (read.Point.PostalNumber)
                return 0;
            continue;
        }
        long group = 0;
        if ((rc = db.GroupFromPoint(recno, group)) != 0 || (rc = db.ReadLocalityAndGroupRec(group, read)) != 0)
            return rc;
        if (std::strcmp(read.Group.PostalType, input.PostalType) != 0)
            continue;
        read.Synonym.Clear();
        uint64_t word = CompareLocalitiesNZ(input, read, nullptr, 0);
        if (IsRejected(word)) {
            word = input.State[0] && std::strcmp(input.State, name) != 0 ? PEN_NZ_CITY_WRONG : PEN_STATE_MISSING;
            word |= input.Postcode ? PEN_POSTCODE_WRONG : PEN_POSTCODE_MISSING;
        }
        if ((rc = AddToFoundGroups(read.Group, none, static_cast<int>(read.Locality.LocalityRecno), word,
                                   &read.Locality, nullptr, 0)) != 0)
            return rc;
    }
}
