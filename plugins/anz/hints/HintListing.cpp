// The listing of the hint candidates: one line per call, through the list
// of the addresses under one hint, the result list of the result priorities
// or the staged walk over the found localities, streets and addresses.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"

#include "common/strings/StringTemplates.h"

#include <cstring>

// Hands out the hint candidates and keeps its place between calls in stage, cursor, nextResult and
// subListing, so the tables of localities, groups and points must be filled first.
// GetNextAddressHint_ repeats GetNextAddressHintImpl until a line passes the geographical filter;
// the latter picks a locality, group and point index, has Compose build the record and formats it.
// The listed marks set on the way let later stages show just the streets and localities not yet
// covered. With bFinalAddressesOnly, localities and streets that still have something beneath them
// are normally held back.
bool FindPaf2Hint::LocalityFinal(const LocalityFound& l) const {
    return !options.bFinalAddressesOnly || l.locality.FirstGroupRecno >= l.locality.EndGroupRecno;
}

bool FindPaf2Hint::StreetPassesFinal(const GroupFound& g) const {
    // A street is final when its point range is empty, that is, when First is at or past End.
    // bTrustInputHouseNumber also passes a named street that has points, provided that a house
    // number was typed.
    return !options.bFinalAddressesOnly || g.group.FirstPointRecno >= g.group.EndPointRecno ||
           (options.bTrustInputHouseNumber && g.group.StreetName[0] && parsedAddress.Point.StreetNumber1);
}

uint64_t FindPaf2Hint::LowestListedLocalityFlags() const {
    // With no locality listed yet the result stays kRejected, and stage 5 then accepts each
    // locality whose flags are below that.
    uint64_t lowest = kRejected;
    for (int i = 0; i < localityCount; ++i)
        if (localities[static_cast<size_t>(i)].listed)
            lowest = std::min(lowest, localities[static_cast<size_t>(i)].flags);
    return lowest;
}

void FindPaf2Hint::AfterTheStreets() {
    // The threshold is taken once, before stage 5 starts; that stage sets no listed marks, so the
    // limit holds for all of it.
    if (options.bReturnMultipleLevels) {
        stage = 5;
        cursor = 0;
        lowestListedFlags = LowestListedLocalityFlags();
    } else {
        stage = 0;
    }
}

int FindPaf2Hint::GetNextAddressHint_(std::string& out) {
    const int k = options.GifFilterIndex();
    if (options.sGeographicalCodesFilter.empty() || k < 0)
        return GetNextAddressHintImpl(out);
    const std::string wanted = options.GifFilterValue();
    const char d = options.cDelimiter;
    for (;;) {
        const int rc = GetNextAddressHintImpl(out);
        if (rc)
            return rc;
        // Only candidate lines are tested, by their text before any XML
        // conversion: the end of the listing, the parsed address and the
        // lines of the address list (which filters its own) pass.
        if (!filterable || out.empty() || plainLine.empty() || plainLine[0] == d)
            return 0;
        const std::vector<std::string> fields = SplitNoTrim(plainLine, d);
        // Filter index 0 is compared with field 42 and index 3 with field 45, counted from 0. A
        // line too short to have the field counts as no match, and the loop fetches the next one.
        const size_t at = 42 + static_cast<size_t>(k);
        if (at < fields.size() && fields[at] == wanted)
            return 0;
    }
}

int FindPaf2Hint::GetNextAddressHintImpl(std::string& out) {
    const bool poiFirst = options.FilterPoiOnly() || (priorities.size() == 1 && priorities[0].poi);
    const bool listDeeper = options.bListDeeperIfOnly1Found && findStatus != 2 && !noListDeeper;
    bool single = false;
    const char d = options.cDelimiter;
    int rc;
    out.clear();
    // Set again only where a candidate line is returned, so the filter in GetNextAddressHint_ lets
    // the other lines through.
    filterable = false;

    if (subListing) {
        std::string detail;
        return DoGetNextAddress(list, out, detail);
    }
    if (!results.empty()) {
        if (nextResult < results.size()) {
            const ResultRec& r = results[nextResult];
            if ((rc = ReturnResult(r.record, db, stan, geocodes, options, out, &r.geocodeValues, &plainLine)) != 0)
                return rc;
            filterable = true;
            if (options.bReturnPreAddress)
                AddPreAddress(out);
            // Moves on only after success, so a failed call leaves the same result for the next
            // call.
            ++nextResult;
            return 0;
        }
        out.clear();
        return 0;
    }
    // -2 marks a finished walk. cursor is left alone here, so further calls return the parsed
    // address again. With bUseFindStatus the mark reaches the increment below instead, becomes -1
    // and yields an empty record.
    if (cursor == -2 && !options.bUseFindStatus) {
        parsedAddress.WriteDelimited(out, d, true, db.Codes(), options.iFormatOptions, gbNz != 0);
        if (options.bXmlOutput)
            return ConvertDelimitedToXml(d, options.GetGeographicalCodes2(), out);
        return 0;
    }
    // cursor holds the entry listed last, so a call starts one past it. A change of stage in the
    // loop below sets it to 0, and entry 0 of the new stage is then examined without another step.
    ++cursor;
    if (cursor < 0 || stage == 0) {
        PafRec().WriteDelimited(out, d, true, db.Codes(), options.iFormatOptions, gbNz != 0);
        // The next call raises -3 to -2, which is still negative, so empty records continue and
        // the parsed address branch is not entered.
        cursor = -3;
        return 0;
    }

    int l = -1, g = -1, p = -1;
    // Each turn either picks an entry, which sets l, or moves stage on, so the loop ends at stage
    // 0 at the latest.
    while (l < 0 && stage != 0) {
        switch (stage) {
        case 7:
        case 6: {
            for (; cursor < groupCount; ++cursor) {
                GroupFound& grp = groups[static_cast<size_t>(cursor)];
                if (grp.group.PoiRecno && !grp.listed) {
                    grp.listed = true;
                    g = cursor;
                    l = grp.localityIndex;
                    localities[static_cast<size_t>(l)].listed = true;
                    break;
                }
            }
            if (l < 0) {
                // Stage 7 comes before the ordinary listing and hands over to the deepest level
                // that has entries: points, else streets, else localities. Stage 6 follows the
                // points and ends the walk.
                if (stage == 7)
                    stage = options.FilterPoiOnly() ? 0 : pointCount ? 3 : groupCount ? 2 : localityCount ? 1 : 0;
                else
                    stage = 0;
                cursor = 0;
            }
            break;
        }
        case 3:
            if (cursor < pointCount) {
                p = cursor;
                g = points[static_cast<size_t>(p)].groupIndex;
                GroupFound& grp = groups[static_cast<size_t>(g)];
                grp.listed = true;
                l = grp.localityIndex;
                localities[static_cast<size_t>(l)].listed = true;
                single = pointCount == 1 && !points[static_cast<size_t>(p)].direct;
            } else if (options.bReturnMultipleLevels || options.bTrustInputHouseNumber) {
                stage = 4;
                cursor = 0;
            } else if (!options.vPointsOfInterest.empty() && !poiFirst) {
                stage = 6;
                cursor = 0;
            } else {
                stage = 0;
            }
            break;
        case 2: {
            for (; cursor < groupCount; ++cursor) {
                GroupFound& grp = groups[static_cast<size_t>(cursor)];
                if (poiFirst && grp.group.PoiRecno)
                    continue;
                // A lone street without points may be picked although it is not final when
                // listDeeper holds, because the sublisting below can open it. A street of a border
                // locality gets no such exception.
                const bool one = groupCount == 1 && pointCount == 0;
                const LocalityFound& loc = localities[static_cast<size_t>(grp.localityIndex)];
                if (StreetPassesFinal(grp) || (one && listDeeper && !loc.border.Postcode)) {
                    g = cursor;
                    l = grp.localityIndex;
                    localities[static_cast<size_t>(l)].listed = true;
                    single = one;
                    break;
                }
            }
            if (l < 0)
                AfterTheStreets();
            break;
        }
        case 1:
            for (; cursor < localityCount; ++cursor)
                if (LocalityFinal(localities[static_cast<size_t>(cursor)])) {
                    l = cursor;
                    single = localityCount == 1 && groupCount == 0;
                    break;
                }
            if (l < 0)
                stage = 0;
            break;
        case 4:
            for (; cursor < groupCount; ++cursor) {
                GroupFound& grp = groups[static_cast<size_t>(cursor)];
                // Streets already shown through one of their points carry the listed mark and are
                // left out here.
                if (!grp.listed && StreetPassesFinal(grp)) {
                    grp.listed = true;
                    g = cursor;
                    l = grp.localityIndex;
                    localities[static_cast<size_t>(l)].listed = true;
                    break;
                }
            }
            if (l < 0)
                AfterTheStreets();
            break;
        case 5:
            for (; cursor < localityCount; ++cursor) {
                const LocalityFound& loc = localities[static_cast<size_t>(cursor)];
                // The comparison is strict: a locality is added only if it matches better than the
                // best one already covered by a street or address.
                if (LocalityFinal(loc) && !loc.listed && loc.flags < lowestListedFlags) {
                    l = cursor;
                    break;
                }
            }
            if (l < 0)
                stage = 0;
            break;
        default:
            stage = 0;
            break;
        }
    }

    PafRec record;
    uint64_t flags = 0;
    if (l >= 0)
        Compose(l, g, p, record, flags);
    else
        cursor = -2;
    // A sole candidate gives way to the addresses beneath it: its own line becomes the search text
    // for list, and subListing sends the later calls to DoGetNextAddress.
    if (l >= 0 && listDeeper && single && cursor == 0 && !record.BorderLocality.Postcode) {
        subListing = true;
        std::string line, detail;
        record.WriteDelimited(line, d, true, db.Codes(), options.iFormatOptions, gbNz != 0);
        if ((rc = DoGetAddress(list, line.c_str(), out, detail)) != 0)
            return rc;
        if (options.bReturnPreAddress && p >= 0 && record.Point.StreetNumber1)
            AddPreAddress(out);
        return 0;
    }
    // At the end of the walk record is still empty, and its line marks the end of the listing.
    if ((rc = ReturnResult(record, db, stan, geocodes, options, out, nullptr, &plainLine)) != 0)
        return rc;
    filterable = l >= 0;
    if (options.bReturnPreAddress && l >= 0)
        AddPreAddress(out);
    return 0;
}

void FindPaf2Hint::AddPreAddress(std::string& line) const {
    const char d = options.cDelimiter;
    std::vector<std::string> f = SplitNoTrim(line, d);
    // Field 35 receives the text, so a line without it is left as it is.
    if (f.size() < 36)
        return;
    std::string text;
    auto add = [&](const std::string& part) {
        if (part.empty())
            return;
        if (!text.empty())
            text += ' ';
        text += part;
    };
    const PointRec& t = parsedAddress.Point;
    const GroupRec& s = parsedAddress.Group;
    // The typed flat and level are used only if the candidate has none of these four fields; one
    // filled field suppresses them all. House number and street follow the same rule with their
    // own fields.
    if (f[12].empty() && f[13].empty() && f[14].empty() && f[15].empty()) {
        add(t.FlatType);
        add(t.FlatNumber);
        add(t.Level);
        add(t.LevelNumber);
    }
    if (f[8].empty() && f[18].empty() && f[19].empty()) {
        if (t.LotNumber[0]) {
            add(t.LotNumber);
        } else if (t.StreetNumber1) {
            // Typed numbers 12 with suffix A and 14 without suffix give "12A-14". A lot number, if
            // typed, takes the place of the house number.
            std::string house = std::to_string(t.StreetNumber1) + t.StreetNumberSuffix1;
            if (t.StreetNumber2)
                house += "-" + std::to_string(t.StreetNumber2) + t.StreetNumberSuffix2;
            add(house);
        }
    }
    if (f[3].empty() && f[6].empty()) {
        add(s.StreetName);
        add(s.StreetType);
        add(s.StreetSuffix);
        if (s.PostalType[0]) {
            add(s.PostalType);
            add(std::string(t.PostalNumberPrefix) + (t.PostalNumber ? std::to_string(t.PostalNumber) : "") +
                t.PostalNumberSuffix);
        }
    }
    // Written even if nothing was added, so an earlier content of the field does not survive.
    f[35] = text;
    line = Join(f, d);
}
