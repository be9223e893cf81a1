// Popup hints: the sources of choices for one field of a typed address and
// the lines made from them.

#include "plugins/anz/hints/FindPaf2Popup.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "bindings/stanlib/StanRtWrapper.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {

// Changes only the ASCII letters a to z, whatever the locale; every other byte stays as it is.
void UpperCase(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

// The comparison is case-sensitive, so both sides must already be in the same case. An empty
// prefix matches every text.
bool BeginsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// States.
enum {
    // Each state is one source of hints. RunState stays in a state across calls until its source
    // is used up, then moves on to another one, mostly by way of ChooseSource.
    ChooseSource = 0,
    LocalitiesOfStreet = 1,
    LocalitiesOfPostcode = 2,
    LocalitiesByName = 3,
    StreetsOfPostcode = 4,
    StreetsOfLocality = 5,
    StreetList = 6,
    Buildings = 7,
    BuildingsOfPostcode = 8,
    BuildingsOfLocality = 9,
    PostalTypeList = 10,
    LevelTypeList = 11,
    FlatTypeList = 12,
    StreetTypeList = 13,
    SuffixList = 14,
    // RunState has no case for this value, so it falls to the default branch and gives an empty
    // line on every further call.
    Finished = 100,
};

}  // namespace

// Both arguments are kept as references, so the database and the options must outlive this object.
FindPaf2Popup::FindPaf2Popup(PafDb& database, const FindPafOptions& opts) : db(database), options(opts) {}

// Sets prefix from the last character and cuts the star off in place. "HIGH*" becomes "HIGH" with
// prefix true, while "HIGH" stays and must then match as a whole. A lone "*" leaves an empty text
// with prefix true, which matches every entry of a type list.
void FindPaf2Popup::TakeTrailingStar(char* text) {
    const size_t n = std::strlen(text);
    prefix = n && text[n - 1] == '*';
    if (prefix)
        text[n - 1] = 0;
}

// Parses both lines, resets all search state, turns the request into a start state plus a set of
// "done" flags, and then lets GetNextPopupHint_ fetch the first hint. A source whose done flag is
// set here is never offered. A nonzero return is an error code; a zero return with an empty line
// means there are no hints.
int FindPaf2Popup::GetPopupHint_(StanRtWrapper& client, const char* localityLine, const char* streetLine,
                                 int requestFlags, std::string& line, std::string& error) {
    line.clear();
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    lastHint.clear();
    // A null line counts as empty, leading blanks are dropped, and at most 255 characters are
    // kept.
    auto skipBlanks = [](const char* text) {
        text = text ? text : "";
        while (*text == ' ')
            ++text;
        return std::string(text).substr(0, 255);
    };
    const std::string localityInput = skipBlanks(localityLine), streetInput = skipBlanks(streetLine);
    LocalityInfo locality;
    ParseLocalityLine(db, localityInput.c_str(), locality, false);
    GroupInfo group;
    int rc = ParseGroupLine(client, options, streetInput.c_str(), gbNz != 0, group, nullptr, error);
    if (rc)
        return rc;
    // The parsed address is stored before the names are cut to the search buffers, so
    // ParsedAddress() gives the parser's result and not the shortened search texts.
    AddressInfoToPafRec(locality, group, parsed);

    // The limits 46 and 60 leave room for the terminator in localityText[47] and streetText[61].
    CopyAndTerminate(localityText, locality.name, std::min<size_t>(std::strlen(locality.name), 46));
    CopyAndTerminate(streetText, group.streetName, std::min<size_t>(std::strlen(group.streetName), 60));
    postcode = locality.postcode;
    stateText[0] = 0;
    state = ChooseSource;
    cursor = groupCursor = localityRecno = groupEnd = 0;
    // The Internal bits are worked out below from the typed lines, so values passed in by the
    // caller are dropped. The done flags and NoLocality are kept, which lets a caller rule out
    // sources in advance.
    flags = requestFlags & ~Internal;
    // Prefix matching is the default. Only the raw and type list requests call TakeTrailingStar,
    // which turns it off when the text has no star.
    prefix = true;
    current.Clear();
    PafRec rec;
    auto rawText = [](char* out, size_t size, const std::string& text) {
        CopyAndTerminate(out, text.c_str(), std::min(size - 1, text.size()));
        UpperCase(out);
    };

    if (flags & Localities) {
        int position = 0;
        // This lookup only decides whether the typed street exists. Its position is kept without
        // stepping on, so LocalitiesOfStreet finds the same group again as its first candidate.
        if (!(flags & NoLocality) && (rc = db.FindByStreet(streetText, false, position, rec)) != 0)
            return rc;
        if (!(flags & NoLocality) && rec.Group.GroupRecno) {
            state = LocalitiesOfStreet;
            cursor = position;
        } else if (postcode) {
            if ((rc = postcodes.BeginLookup(db, postcode)) != 0)
                return rc;
            state = LocalitiesOfPostcode;
        } else {
            state = LocalitiesByName;
        }
    } else if (flags & (StreetLine | RawStreets)) {
        if (flags & RawStreets) {
            // 0x3C marks buildings and the postal, level and flat types as done, so that only
            // streets are listed.
            flags |= 0x3C;
            rawText(streetText, sizeof(streetText), streetInput);
            TakeTrailingStar(streetText);
        } else {
            // A part that is already typed needs no choices. A flat type sets 0x28 (postal and
            // flat types done), a level type sets 0x18 (postal and level types done), and a house
            // number sets 0x8 (postal types done). With both a flat and a level type, 0x38 is set
            // and only buildings and streets remain.
            if (group.flatType[0])
                flags |= 0x28;
            if (group.levelType[0])
                flags |= 0x18;
            if (group.houseNumber1)
                flags |= 0x8;
            // True when there is no house number at all, or when a flat or level type stands
            // without its number and no second house number was read. ChooseSource then offers the
            // types and buildings before the streets.
            if (!group.houseNumber1 || (!group.houseNumber2 && ((group.flatType[0] && !group.flatNumber[0]) ||
                                                                (group.levelType[0] && !group.levelNumber[0]))))
                flags |= UnitOrLevelIncomplete;
            // 0x78 marks the three type lists and the streets as done, so text that opens with a
            // quote is looked up only as a building name. It is not applied when the caller has
            // ruled buildings out, as nothing would then be left to search.
            if ((streetInput[0] == '"' || streetInput[0] == '\'') && !(flags & BuildingsDone))
                flags |= 0x78;
            // Without a street name the search text becomes the building name, and again only
            // buildings are searched. If that is empty too, or buildings are ruled out, the popup
            // ends at once with an empty line.
            if (!group.streetName[0]) {
                CopyAndTerminate(streetText, group.buildingName, std::min<size_t>(std::strlen(group.buildingName), 60));
                flags |= 0x78;
                if (!streetText[0] || (flags & BuildingsDone))
                    return 0;
            }
        }
        if (postcode) {
            // The lookup must be started here, because StreetsOfPostcode only calls GetNext on it.
            if ((rc = postcodes.BeginLookup(db, postcode)) != 0)
                return rc;
            flags |= PostcodeTyped;
        }
        if (localityText[0]) {
            if ((rc = db.FindLocality(localityText, false, rec)) != 0)
                return rc;
            localityRecno = static_cast<int>(rec.Locality.LocalityRecno);
            if (localityRecno)
                flags |= LocalityFound;
        }
        // With neither a postcode nor a known locality to narrow the search, streets and buildings
        // are taken from the whole database through StreetList and Buildings.
        if (!(flags & (PostcodeTyped | LocalityFound)))
            flags |= NoLocality;
    } else if (flags & (StreetTypes | StreetSuffixes | LevelTypes | FlatTypes | PostalTypes)) {
        // Only one type list is shown per request. If several of these flags are set, the first in
        // this order wins.
        state = (flags & StreetTypes)      ? StreetTypeList
                : (flags & StreetSuffixes) ? SuffixList
                : (flags & LevelTypes)     ? LevelTypeList
                : (flags & FlatTypes)      ? FlatTypeList
                                           : PostalTypeList;
        rawText(streetText, sizeof(streetText), streetInput);
        TakeTrailingStar(streetText);
    } else if (flags & RawLocalities) {
        std::string text = localityInput.substr(0, 46);
        // A raw locality may carry a state after a tab: "PERTH\tWA" gives localityText "PERTH" and
        // stateText "WA". The star is looked for after this split, so it belongs before the tab,
        // as in "PER*\tWA".
        const size_t tab = localityInput.find('\t');
        if (tab != std::string::npos) {
            rawText(stateText, sizeof(stateText), localityInput.substr(tab + 1, 40));
            text = localityInput.substr(0, std::min<size_t>(tab, 46));
        }
        rawText(localityText, sizeof(localityText), text);
        TakeTrailingStar(localityText);
        int position = 0;
        if ((rc = db.FindByStreet(group.streetName, false, position, rec)) != 0)
            return rc;
        // If the typed street exists, its localities are listed; otherwise the localities are
        // searched by name alone.
        if (rec.Group.GroupRecno) {
            state = LocalitiesOfStreet;
            cursor = position;
        } else {
            state = LocalitiesByName;
        }
    } else {
        return 0;
    }
    return GetNextPopupHint_(line);
}

// Runs the state machine until it gives a line that differs from the one before. Only neighbouring
// repeats are dropped, so the same text can come again later from another source.
int FindPaf2Popup::GetNextPopupHint_(std::string& line) {
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    for (;;) {
        line.clear();
        PafRec rec;
        const int rc = RunState(rec, line);
        if (rc)
            return rc;
        // The line formats leave blanks behind when the street type or suffix is empty. For a line
        // of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        // The empty line has to pass even when it equals lastHint. Otherwise a call made after the
        // end of the hints would loop forever.
        if (line.empty() || line != lastHint) {
            lastHint = line;
            return 0;
        }
    }
}

// Ignores case, and compares only the length of the typed text when prefix is set.
bool FindPaf2Popup::TypeMatches(const char* text) const {
    return prefix ? strncasecmp(text, streetText, std::strlen(streetText)) == 0 : strcasecmp(text, streetText) == 0;
}

// There are three outcomes: false at the end of the list, true with an empty line for an entry
// that does not match, and true with a filled line for a match. Callers step cursor themselves,
// starting from 1.
bool FindPaf2Popup::GetType(int kind, const char* typed, std::string& line) const {
    line.clear();
    const CodeRecs& codes = db.Codes();
    std::string full, abbreviation;
    const std::vector<std::string>& list = codes.GetList(kind);
    if (!list.empty()) {
        // The list holds full word and abbreviation side by side, and cursor counts pairs from 1:
        // cursor 1 reads items 0 and 1, cursor 3 reads items 4 and 5. For cursor 0 the unsigned
        // product wraps, which is why cursor < 1 is tested before pair is used.
        const size_t pair = static_cast<size_t>(cursor - 1) * 2;
        if (cursor < 1 || pair + 1 >= list.size())
            return false;
        full = list[pair];
        abbreviation = list[pair + 1];
    } else {
        // The built-in arrays are indexed by cursor directly and end at the first entry where both
        // forms are empty. A missing array counts as empty, and a single missing form is derived
        // from the other one.
        const char* const* expanded = codes.GetExpandedArray(kind);
        const char* const* abbreviated = codes.GetAbbreviatedArray(kind);
        const char* e = expanded ? expanded[cursor] : "";
        const char* a = abbreviated ? abbreviated[cursor] : "";
        if (!e[0] && !a[0])
            return false;
        full = e[0] ? e : codes.Expand(a, kind);
        abbreviation = a[0] ? a : codes.Abbreviate(e, kind);
    }
    const size_t n = std::strlen(typed);
    auto matches = [&](const std::string& word) {
        return prefix ? strncasecmp(word.c_str(), typed, n) == 0 : strcasecmp(word.c_str(), typed) == 0;
    };
    // Either form may match the typed text, so an abbreviation finds its full word as well.
    if (!matches(full) && !matches(abbreviation))
        return true;  // no match: the caller tries the next entry
    if (flags & FullWordAndAbbreviation)
        line = full + options.cDelimiter + abbreviation;
    else if (kind == CodeRecs::AbbrLevelType || kind == CodeRecs::AbbrFlatType)
        line = " " + full;
    else
        line = full;
    return true;
}

// Resumable search over the groups from FirstGroupRecno up to, but not including, EndGroupRecno.
// groupCursor 0 means "start this locality"; any other value is the next group to read. A found
// group is left in rec.Group, and a GroupRecno of zero tells the caller that the locality is used
// up.
int FindPaf2Popup::FindInLocalityPopup(PafRec& rec) {
    // Nothing is searched for an empty street text. rec.Group is left untouched, so the caller
    // must have cleared it, as both street states do before they read a locality.
    if (!streetText[0])
        return 0;
    if (groupCursor == 0) {
        groupCursor = static_cast<int>(rec.Locality.FirstGroupRecno);
        groupEnd = static_cast<int>(rec.Locality.EndGroupRecno);
    }
    int rc;
    for (; groupCursor < groupEnd; ++groupCursor) {
        if ((rc = db.ReadGroupRec(groupCursor, rec)) != 0)
            return rc;
        // The same record is passed in again on each call, and streetLine prefers an alternate
        // name when there is one, so a name from an earlier group must not remain.
        rec.AlternStreet.Clear();
        bool match = BeginsWith(rec.Group.StreetName, streetText);
        // Alternate names are tried only if the main name does not match. The alternates of a
        // group lie next to each other, so the walk ends at the first record that belongs to
        // another group or at the end of the table.
        for (uint32_t a = rec.Group.FirstAlternRecno; !match && a; ++a) {
            if (a > static_cast<uint32_t>(db.AlternRecCount()))
                break;
            PafRec alt;
            if ((rc = db.ReadAlternRec(a, alt, false)) != 0)
                return rc;
            if (alt.AlternStreet.GroupRecno != rec.Group.GroupRecno)
                break;
            if (BeginsWith(alt.AlternStreet.AlternateStreetName, streetText)) {
                rec.AlternStreet = alt.AlternStreet;
                match = true;
            }
        }
        if (match) {
            // Step past the match before returning, or the next call would find the same group
            // again.
            ++groupCursor;
            return 0;
        }
    }
    // Resetting groupCursor to 0 is the signal for StreetsOfPostcode and StreetsOfLocality to move
    // on to their next locality.
    rec.Group.Clear();
    rec.AlternStreet.Clear();
    groupCursor = 0;
    return 0;
}

// Works until it has one line or the hints end. Inside the switch, "continue" runs the newly
// chosen state at once, while "return 0" hands line to the caller; an empty line there ends the
// popup. All positions are kept in members, so the next call resumes where this one stopped.
int FindPaf2Popup::RunState(PafRec& rec, std::string& line) {
    char text[300];
    auto localityLine = [&](const PafRec& r) {
        // A synonym is shown under its own name and postcode but with the state of its locality.
        // Postcodes are padded to four digits, so 800 prints as 0800.
        const bool synonym = r.Synonym.Synonym[0];
        const char* name = synonym ? r.Synonym.Synonym : r.Locality.LocalityName;
        if (!r.Locality.LocalityName[0])
            return;
        if (flags & RawLocalities) {
            line = name;
            return;
        }
        std::snprintf(text, sizeof(text), "%s  %s  %04d", name, r.Locality.State,
                      synonym ? r.Synonym.SynonymPostcode : r.Locality.Postcode);
        line = text;
    };
    auto streetLine = [&](const PafRec& r) {
        if (!r.Group.StreetName[0])
            return;
        const bool alternate = r.AlternStreet.AlternateStreetName[0];
        if (flags & RawStreets) {
            line = alternate ? r.AlternStreet.AlternateStreetName : r.Group.StreetName;
            return;
        }
        if (alternate)
            std::snprintf(text, sizeof(text), "%s  %s  %s", r.AlternStreet.AlternateStreetName,
                          r.AlternStreet.AlternateStreetType, r.AlternStreet.AlternateStreetSuffix);
        else
            std::snprintf(text, sizeof(text), "%s  %s  %s", r.Group.StreetName, r.Group.StreetType, r.Group.StreetSuffix);
        line = text;
    };
    // The quotes mark the hint as a building. When such a line is typed back as the street line,
    // its leading quote limits the search to buildings again.
    auto buildingLine = [&](const PafRec& r) { line = "\"" + std::string(r.Point.BuildingName1) + "\""; };
    int rc;
    for (;;) {
        switch (state) {
        case ChooseSource: {
            cursor = groupCursor = 0;
            int next = -1;
            // Types and buildings come here either after the streets are done or, while a unit or
            // level is incomplete, before them. In the second case the test on 0x3C fails once all
            // four sources are done, and the streets get their turn below. After that StreetsDone
            // leads back here with nothing left, next stays -1, and the popup ends.
            if ((flags & StreetsDone) || ((flags & UnitOrLevelIncomplete) && (flags & 0x3C) != 0x3C)) {
                if (!(flags & PostalTypesDone))
                    next = PostalTypeList;
                else if (!(flags & LevelTypesDone))
                    next = LevelTypeList;
                else if (!(flags & FlatTypesDone))
                    next = FlatTypeList;
                else if (!(flags & BuildingsDone)) {
                    if (flags & NoLocality)
                        next = Buildings;
                    else if (flags & PostcodeTyped)
                        next = BuildingsOfPostcode;
                    else if (flags & LocalityFound) {
                        next = BuildingsOfLocality;
                        // The locality states use cursor as a record number, so it must start at
                        // the found locality instead of the 0 set above.
                        cursor = localityRecno;
                    }
                }
            } else if (flags & NoLocality) {
                next = StreetList;
            } else if (flags & PostcodeTyped) {
                next = StreetsOfPostcode;
            } else if (flags & LocalityFound) {
                next = StreetsOfLocality;
                cursor = localityRecno;
            }
            if (next < 0)
                return 0;
            state = next;
            continue;
        }
        case LocalitiesOfStreet: {
            for (;;) {
                int position = cursor;
                if ((rc = db.FindByStreet(streetText, false, position, rec)) != 0)
                    return rc;
                if (!rec.Group.GroupRecno) {
                    state = ChooseSource;
                    return 0;
                }
                // FindByStreet moves position to the group it found, so the next search starts one
                // after it.
                cursor = position + 1;
                long locality = 0;
                if ((rc = db.LocalityFromGroup(rec.Group.GroupRecno, locality)) != 0 ||
                    (rc = db.ReadLocalityRec(locality, rec)) != 0)
                    return rc;
                // Of all localities that have the street, only those that begin with the typed
                // name or carry the typed postcode are listed. With neither typed, none qualifies.
                if ((localityText[0] && BeginsWith(rec.Locality.LocalityName, localityText)) ||
                    (postcode && postcode == rec.Locality.Postcode)) {
                    localityLine(rec);
                    return 0;
                }
            }
        }
        case LocalitiesOfPostcode: {
            for (;;) {
                int entry = 0;
                if ((rc = postcodes.GetNext(entry)) != 0)
                    return rc;
                // Once the postcode has no more entries, the search goes on by name. cursor must
                // be 0 there, as that makes LocalitiesByName look up its first record.
                if (entry == 0) {
                    state = LocalitiesByName;
                    cursor = 0;
                    break;
                }
                // Positive entries are locality numbers and negative ones are synonym numbers with
                // the sign turned, so -12 reads synonym 12. The synonym is cleared for a plain
                // locality because localityLine would show it in place of the locality name.
                if (entry > 0) {
                    rec.Synonym.Clear();
                    if ((rc = db.ReadLocalityRec(entry, rec)) != 0)
                        return rc;
                } else if (!options.bListSynonyms) {
                    continue;
                } else if ((rc = db.ReadSynonymRec(-entry, rec, true)) != 0) {
                    return rc;
                }
                localityLine(rec);
                return 0;
            }
            continue;
        }
        case LocalitiesByName: {
            if (!localityText[0]) {
                state = ChooseSource;
                return 0;
            }
            if (cursor == 0) {
                if ((rc = db.FindLocality(localityText, true, rec)) != 0)
                    return rc;
                if (!rec.Locality.LocalityRecno) {
                    state = ChooseSource;
                    return 0;
                }
                // One less than the found record, because the loop below steps before it reads. If
                // record 40 is found, cursor becomes 39 and the first read is 40; the next call
                // then goes on with 41.
                cursor = static_cast<int>(rec.Locality.LocalityRecno) - 1;
            }
            while (++cursor <= db.LocalityRecCount()) {
                if ((rc = db.ReadLocalityRec(cursor, rec)) != 0)
                    return rc;
                const char* name = rec.Locality.LocalityName;
                // Stopping at the first name that does not match relies on matching names being
                // neighbours in the locality table.
                if (prefix ? !BeginsWith(name, localityText) : std::strcmp(name, localityText) != 0)
                    break;
                if ((postcode && rec.Locality.Postcode == postcode) ||
                    (stateText[0] && std::strcmp(rec.Locality.State, stateText) != 0))
                    continue;
                localityLine(rec);
                return 0;
            }
            state = ChooseSource;
            return 0;
        }
        case StreetsOfPostcode: {
            for (;;) {
                // A nonzero groupCursor means that the locality in current still has groups to
                // search, so no new entry is taken from the postcode. Synonym entries are skipped,
                // since only locality records are read for their streets.
                if (groupCursor == 0) {
                    int entry = 0;
                    if ((rc = postcodes.GetNext(entry)) != 0)
                        return rc;
                    if (entry == 0)
                        break;
                    if (entry < 0)
                        continue;
                    current.Clear();
                    if ((rc = db.ReadLocalityRec(entry, current)) != 0)
                        return rc;
                }
                if ((rc = FindInLocalityPopup(current)) != 0)
                    return rc;
                if (current.Group.GroupRecno) {
                    streetLine(current);
                    return 0;
                }
            }
            // After the streets of the postcode come those of the typed locality name, which may
            // also exist under other postcodes.
            if (flags & LocalityFound) {
                state = StreetsOfLocality;
                cursor = localityRecno;
            } else {
                flags |= StreetsDone;
                state = ChooseSource;
            }
            continue;
        }
        case StreetsOfLocality: {
            // Walks the neighbouring records that share the typed name. cursor stays on a locality
            // while it still gives streets, because the return skips the loop's increment.
            for (; cursor && cursor <= db.LocalityRecCount(); ++cursor) {
                if (groupCursor == 0) {
                    current.Clear();
                    if ((rc = db.ReadLocalityRec(cursor, current)) != 0)
                        return rc;
                    // Localities with the typed postcode were already searched by
                    // StreetsOfPostcode, so they are passed over here.
                    if (postcode && current.Locality.Postcode == postcode)
                        continue;
                    if (std::strcmp(current.Locality.LocalityName, localityText) != 0)
                        break;
                }
                if ((rc = FindInLocalityPopup(current)) != 0)
                    return rc;
                if (current.Group.GroupRecno) {
                    streetLine(current);
                    return 0;
                }
            }
            flags |= StreetsDone;
            state = ChooseSource;
            continue;
        }
        case StreetList: {
            char name[64];
            for (;;) {
                if ((rc = db.FindStreetNames(streetText, name, cursor)) != 0)
                    return rc;
                if (!name[0])
                    break;
                ++cursor;
                // Without a trailing star only the whole name counts; longer names that merely
                // begin with the text are passed over.
                if (!prefix && strcasecmp(name, streetText) != 0)
                    continue;
                CopyField(rec.Group.StreetName, name);
                streetLine(rec);
                return 0;
            }
            flags |= StreetsDone;
            state = ChooseSource;
            continue;
        }
        case Buildings:
        case BuildingsOfPostcode: {
            int position = cursor, code = state == Buildings ? 0 : postcode;
            if ((rc = db.FindBuilding(streetText, position, code, rec)) != 0)
                return rc;
            if (rec.Point.PointRecno) {
                // The next search has to start after this building, or it would be found again.
                cursor = position + 1;
                buildingLine(rec);
                return 0;
            }
            if (state == BuildingsOfPostcode && (flags & LocalityFound)) {
                state = BuildingsOfLocality;
                cursor = localityRecno;
            } else {
                flags |= BuildingsDone;
                state = ChooseSource;
            }
            continue;
        }
        case BuildingsOfLocality: {
            // Here cursor is the locality and groupCursor the building position within its search.
            // The position goes back to 0 with each new locality, and localities of the typed
            // postcode are skipped because BuildingsOfPostcode has covered them.
            for (; cursor && cursor <= db.LocalityRecCount(); ++cursor, groupCursor = 0) {
                PafRec loc;
                if ((rc = db.ReadLocalityRec(cursor, loc)) != 0)
                    return rc;
                if (postcode && loc.Locality.Postcode == postcode)
                    continue;
                if (std::strcmp(loc.Locality.LocalityName, localityText) != 0)
                    break;
                int position = groupCursor, code = loc.Locality.Postcode;
                if ((rc = db.FindBuilding(streetText, position, code, rec)) != 0)
                    return rc;
                if (rec.Point.PointRecno) {
                    groupCursor = position + 1;
                    buildingLine(rec);
                    return 0;
                }
            }
            flags |= BuildingsDone;
            state = ChooseSource;
            continue;
        }
        case PostalTypeList: {
            const CodeRecs& codes = db.Codes();
            while (++cursor <= codes.Count(CodeRecs::PostalTypes)) {
                const char* entry = codes.Abbreviated(CodeRecs::PostalTypes, static_cast<unsigned>(cursor));
                if (!entry[0])
                    break;
                if (TypeMatches(entry)) {
                    line = std::string(" ") + entry;
                    return 0;
                }
            }
            flags |= PostalTypesDone;
            // If the list itself was requested, the popup ends after it. As one source of a street
            // line popup, it goes back to ChooseSource for the next one.
            state = (flags & PostalTypes) ? Finished : ChooseSource;
            continue;
        }
        case LevelTypeList:
        case FlatTypeList:
        case StreetTypeList:
        case SuffixList: {
            const int kind = state == LevelTypeList  ? CodeRecs::AbbrLevelType
                             : state == FlatTypeList ? CodeRecs::AbbrFlatType
                             : state == StreetTypeList ? CodeRecs::AbbrStreetType
                                                       : CodeRecs::AbbrStreetSuffix;
            for (;;) {
                // Stepping first makes the list start at entry 1, as ChooseSource and
                // GetPopupHint_ leave cursor at 0. An empty line with a true result is an entry
                // that does not match, so the loop goes on.
                ++cursor;
                if (!GetType(kind, streetText, line))
                    break;
                if (!line.empty())
                    return 0;
            }
            if (state == LevelTypeList) {
                flags |= LevelTypesDone;
                state = (flags & LevelTypes) ? Finished : ChooseSource;
            } else if (state == FlatTypeList) {
                flags |= FlatTypesDone;
                state = (flags & FlatTypes) ? Finished : ChooseSource;
            } else {
                state = Finished;
            }
            continue;
        }
        default:
            return 0;
        }
    }
}
