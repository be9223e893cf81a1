// The type-ahead hint engine: the search road from the two typed lines to
// the candidates, the outcome of a search, the engine's clock and its plain
// entries.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"
#include "common/text/UnicodeTables.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace {

// Kept as a function-local static, so it is ready at its first use whatever the start-up order;
// one step serves every engine in the process.
std::atomic<double>& ClockStep() {
    static std::atomic<double> step{0};
    return step;
}

// The sum of the steps taken so far, shared by all engines and atomic so that searches on several
// threads can read the clock.
std::atomic<double>& ClockOffset() {
    static std::atomic<double> offset{0};
    return offset;
}

// Plain ASCII test, independent of the locale: a byte above 127 counts as neither letter nor
// digit.
bool IsLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Strips blanks only, so tabs stay. A text of nothing but blanks gives an empty string; past that
// test the last non-blank surely exists, so the length sum cannot wrap.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Flattens the nested record (locality, group, point) into the flat form that the finders compare
// with. It clears the target first, so nothing of an earlier address stays in fields that are not
// copied here.
void ToTest(const PafRec& r, TestPafRec& t) {
    t.Clear();
    CopyField(t.State, r.Locality.State);
    t.Postcode = r.Locality.Postcode;
    CopyField(t.LocalityName, r.Locality.LocalityName);
    CopyField(t.StreetName, r.Group.StreetName);
    CopyField(t.StreetType, r.Group.StreetType);
    CopyField(t.StreetSuffix, r.Group.StreetSuffix);
    CopyField(t.PostalType, r.Group.PostalType);
    const PointRec& p = r.Point;
    CopyField(t.StreetNumberPrefix1, p.StreetNumberPrefix1);
    t.StreetNumber1 = static_cast<unsigned long>(p.StreetNumber1);
    CopyField(t.StreetNumberSuffix1, p.StreetNumberSuffix1);
    t.StreetNumber2 = static_cast<unsigned long>(p.StreetNumber2);
    CopyField(t.StreetNumberSuffix2, p.StreetNumberSuffix2);
    CopyField(t.FlatType, p.FlatType);
    CopyField(t.FlatNumber, p.FlatNumber);
    CopyField(t.Level, p.Level);
    CopyField(t.LevelNumber, p.LevelNumber);
    CopyField(t.BuildingName1, p.BuildingName1);
    CopyField(t.BuildingName2, p.BuildingName2);
    CopyField(t.LotNumber, p.LotNumber);
    t.PostalNumber = static_cast<unsigned long>(p.PostalNumber);
    CopyField(t.PostalNumberPrefix, p.PostalNumberPrefix);
    CopyField(t.PostalNumberSuffix, p.PostalNumberSuffix);
}

}  // namespace

// With a step set, each reading itself moves the clock on: fetch_add returns the old offset, hence
// the added step. With a step of 2 the first reading is 2 seconds ahead, the second 4. Setting the
// step back to 0 keeps the offset gained, so the clock does not jump back.
double HintClockSeconds() {
    using namespace std::chrono;
    const double step = ClockStep().load();
    const double offset = step != 0 ? ClockOffset().fetch_add(step) + step : ClockOffset().load();
    return duration<double>(steady_clock::now().time_since_epoch()).count() + offset;
}

void SetHintClockStep(double seconds) {
    ClockStep().store(seconds);
}

// The database and the options are held by reference: both must outlive the engine, and a change
// to the options takes effect at the next search.
FindPaf2Hint::FindPaf2Hint(PafDb& database, const FindPafOptions& opts, void* listObject, StanRtWrapper& client)
    : db(database), options(opts), list(listObject), stan(client) {}

FindPaf2Hint::~FindPaf2Hint() = default;

// Recognises the address set by its path and its five record counts. The stored step key is
// emptied with the rest; LocalityStepKey never gives an empty key, so an emptied one cannot match.
void FindPaf2Hint::CheckKeptForSet() {
    const std::string set = std::string(db.ArfPath()) + "|" + std::to_string(db.LocalityRecCount()) + "|" +
                            std::to_string(db.SynonymRecCount()) + "|" + std::to_string(db.GroupRecCount()) + "|" +
                            std::to_string(db.AlternRecCount()) + "|" + std::to_string(db.PointRecCount());
    if (set == keptForSet)
        return;
    searches.Clear();
    decoded.Clear();
    localityStepKey.clear();
    localityStep.clear();
    keptForSet = set;
}

// Two searches with equal keys share one locality step, so any new setting that the step reads
// must be added here, or a kept result would be used for the wrong settings.
std::string FindPaf2Hint::LocalityStepKey(const LocalityInfo& line, bool postalWanted) const {
    // The typed line as read, and every setting that the step reads.
    std::string key;
    // A null text becomes \x02 and so differs from an empty one. The \x01 after each text keeps
    // neighbours apart: "AB","C" and "A","BC" give different keys.
    auto add = [&](const char* text) {
        key += text ? text : "\x02";
        key += '\x01';
    };
    key += std::to_string(line.postcode) + "|" + std::to_string(capacity) + "|" + std::to_string(options.iAddressFilter);
    // Each switch writes one character whether on or off, so every switch has its fixed place in
    // the key.
    key += postalWanted ? 'P' : '-';
    key += localityBracketed ? 'K' : '-';
    key += localityBraced ? 'B' : '-';
    key += gbNz ? 'N' : '-';
    key += AmasCompliant() ? 'A' : '-';
    key += options.bSkipEmptyLocalities ? 'E' : '-';
    key += options.bSearchStateOnly ? 'S' : '-';
    key += options.bSearchPostcodes ? 'C' : '-';
    key += options.bSearchBorderLocalities ? 'O' : '-';
    // One character for each allowance, from '0' for 0 (or less) to 'v' for 70 (or more). This
    // range stays clear of the separators \x01 to \x03.
    for (int d : options.aiAllowedDifferences)
        key += static_cast<char>('0' + std::min(std::max(d, 0), 70));
    key += '\x01';
    add(line.state);
    add(line.name);
    add(line.rdNumber);
    add(line.nameWithState);
    for (int i = 0; line.words[i]; ++i)
        add(line.words[i]);
    // Divides the two word lists; without it a word could move from the end of one list to the
    // start of the other and leave the key the same.
    key += '\x03';
    for (int i = 0; line.wordsWithState[i]; ++i)
        add(line.wordsWithState[i]);
    return key;
}

// The limit is in seconds and must be exceeded, not just reached. Each call reads the clock, so
// with a test step the number of calls decides when time is up.
bool FindPaf2Hint::TimeUp() const {
    return HintClockSeconds() - startTime > options.iTimeLimit;
}

// Clears the last search, parses both lines, picks a road by what was typed, then orders the
// candidates and writes the first hint line to out. Running into a limit on candidates or time is
// no error for the caller: it ends in 0, with a find status or a message. Other codes are returned
// as they are.
int FindPaf2Hint::GetAddressHint_(StanRtWrapper& client, const char* localityLine, const char* streetLine,
                                  std::string& out, std::string& error) {
    // Must come before SetResultPriorities, which reads the geocode buffers filled here.
    GeocodeDefsToBuffers(geocodes, options.vGeographicalCodes, options.iGifCommonMinimumPercent);
    SetMaxFound(options.iMaxAddressesReturned);
    subListing = noListDeeper = streetComplete = false;
    stage = 0;
    out.clear();
    error.clear();
    results.clear();
    nextResult = 0;
    streetsFull = nearestFirst = false;
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    CheckKeptForSet();
    int rc = SetResultPriorities(options.sResultPriority, geocodes, priorities, error);
    if (rc)
        return rc;
    // Only the counts go back to 0. The vectors keep their old entries, so nothing at or beyond a
    // count may be read.
    Reset();
    startTime = HintClockSeconds();
    const bool utf8 = options.iFormatOptions & FormatOptions::Utf8;

    // The locality line, maybe in brackets or braces.
    std::string text = localityLine ? localityLine : "";
    // Only leading blanks go; a line of blanks alone becomes empty. Trailing blanks stay unless a
    // closing bracket or brace is found before them.
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    localityBracketed = localityBraced = false;
    // This is npos for an empty text, so both tests below must check for empty before they index
    // with it.
    const size_t lastLocality = text.find_last_not_of(' ');
    // For "[SYDNEY] " the last non-blank is at 7, and substr(1, 6) gives SYDNEY. A lone "[" fails,
    // as the same character would have to be the closing one too.
    if (!text.empty() && text[0] == '[' && text[lastLocality] == ']') {
        localityBracketed = true;
        text = text.substr(1, lastLocality - 1);
    } else if (!text.empty() && text[0] == '{' && text[lastLocality] == '}') {
        localityBraced = true;
        text = text.substr(1, lastLocality - 1);
    }
    if (text.size() > 255)
        text.resize(255);
    if (utf8)
        Utf8RemoveAccentsMe(text);
    localityText = text;

    // The street line.
    std::string street = streetLine ? streetLine : "";
    if (utf8)
        Utf8RemoveAccentsMe(street);
    // Has to be read before the trimming, which removes the sign: "12 HIGH " ends its last word,
    // while "12 HIGH" may still be growing. A closing bracket or a comma also counts as an end.
    streetComplete = !street.empty() && !IsLetterOrDigit(street.back());
    street = Trimmed(street);
    streetBracketed = streetBraced = false;
    if (street.size() >= 2 && street.front() == '[' && street.back() == ']') {
        streetBracketed = true;
        street = street.substr(1, street.size() - 2);
    } else if (street.size() >= 2 && street.front() == '{' && street.back() == '}') {
        streetBraced = true;
        street = street.substr(1, street.size() - 2);
    }

    LocalityInfo locality;
    GroupInfo group;
    char rest[56] = "";
    ParseLocalityLine(db, localityText.c_str(), locality, localityBracketed);
    if ((rc = ParseGroupLine(client, options, street.c_str(), gbNz != 0, group, rest, error)) != 0)
        return rc;
    // Text left over after the street means that the user has already gone past the street name.
    if (rest[0])
        streetComplete = true;
    // Taken before the leftover text is parsed into the locality, so it tells of the locality line
    // alone. The later fallbacks that move street words into the locality depend on this
    // difference.
    const bool localityTyped = locality.postcode || locality.state || locality.words[0];
    if (!localityTyped && rest[0])
        ParseLocalityLine(db, rest, locality, false);
    group.PopulateAlternateStreetNames(db);
    // Stored now, before the roads below shorten the street name or move words, so ParsedAddress()
    // gives the reading of the lines as typed.
    AddressInfoToPafRec(locality, group, parsedAddress);
    TestPafRec test;
    ToTest(parsedAddress, test);

    LocalityInfo search = locality;
    // For a postal delivery with a named locality the name leads the search and the typed postcode
    // is dropped. Brackets or braces around the locality keep the postcode, and so does a line
    // without a name, where it may be all there is.
    if (AmasCompliant() && !localityBracketed && !localityBraced && locality.name[0] &&
        (std::strcmp(group.postalType, "PO BOX") == 0 || group.postalNumber))
        search.postcode = 0;

    streetText = street;
    for (char& c : streetText)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (streetText.size() >= 2 && streetText.front() == '"' && streetText.back() == '"')
        streetText = streetText.substr(1, streetText.size() - 2);
    // The building name already opens the street road below, so the same text is not kept as a
    // second reason for it.
    if (streetText == group.buildingName)
        streetText.clear();
    // Either a postal number or a postal type is enough here; the New Zealand form on the next
    // line needs both.
    const bool postalTyped = group.postalNumber || group.postalType[0];
    const bool nzPostal = gbNz && group.postalNumber && group.postalType[0];

    bool foundLocality = false;
    // Units and levels are tried first; the other roads run only when this ends with 0, reports no
    // locality and leaves none in the list.
    rc = FindByUnitOrLevel(group, search, foundLocality);
    if (rc == 0 && !foundLocality && localityCount == 0) {
        // A state alone does not count as a parsed locality; it has its own branch further down.
        const bool localityParsed = search.postcode || search.words[0];
        if (localityParsed) {
            rc = FindByLocalityHint(test, search, group, false);
            // Too many localities match to list their streets. The partial list is dropped and the
            // search is narrowed: to localities for postal deliveries, or by starting from the
            // street. If the street finds nothing, the locality search runs again and its code
            // stands.
            if (rc == ERR_PAF_TOO_MANY_LOCALITIES_HINT) {
                Reset();
                if (postalTyped) {
                    rc = FindByLocalityHint(test, search, group, true);
                } else {
                    rc = FindByGroupHint(test, group, search);
                    if (rc == 0 && localityCount == 0)
                        rc = FindByLocalityHint(test, search, group, false);
                }
            } else if (gbNz) {
                // Two independent choices make up the score, where a smaller value is better. With
                // a postcode and a name it is 0xA000000000, with neither 0x4020000000.
                uint64_t f = search.postcode ? 0x2000000000ull : 0x20000000ull;
                f |= search.name[0] ? 0x8000000000ull : 0x4000000000ull;
                if (group.streetWords[0])
                    rc = FindByGroupHint(test, group, search);
                else
                    rc = FindByStateHint(search.name, group, f, search.rdNumber);
                // The second search adds to what the locality road found, so the same candidate
                // can be there twice.
                RemoveDuplicates();
            }
            if (groupCount == 0 && group.streetName[0] && !group.secondStreetName[0] && !localityTyped) {
                // These localities came from leftover street text and brought no street. They must
                // go, because the loop in MoveAndSearch runs only while both the locality and the
                // group count are 0.
                localityCount = 0;
                rc = MoveAndSearch(test, group, rest);
            }
        } else if (group.streetWords[0] || group.buildingName[0] || (!streetText.empty() && !nzPostal)) {
            rc = FindByGroupHint(test, group, search);
            // The typed name may be a building and not a street; this needs the index of building
            // words.
            if (rc == 0 && localityCount == 0 && group.streetName[0] && !group.secondStreetName[0] &&
                db.HaveBldgWordsIndex())
                rc = FindByBuildingHint(group.streetName, search.state, group, group.streetType);
            int words = 0;
            while (group.streetWords[words])
                ++words;
            if (rc == 0 && localityCount == 0 && !localityTyped && !group.streetType[0] && words >= 2) {
                // The last words of the street line as the locality, one more at a time.
                std::string moved = rest;
                // For a street name "HIGH NORTH SYDNEY" the first round searches HIGH NORTH in
                // SYDNEY, the second HIGH in NORTH SYDNEY. The loop stops at one word, so the
                // street is never left without a name.
                while (rc == 0 && localityCount == 0 && words > 1) {
                    const std::string word = group.streetWords[words - 1];
                    moved = " " + word + moved;
                    if (moved.size() > 55)
                        moved.resize(55);
                    group.streetWords[--words] = nullptr;
                    char* name = group.streetName;
                    const size_t length = std::strlen(name);
                    // Cuts the moved word and the blanks before it: in "HIGH NORTH SYDNEY" 17 - 6
                    // gives 11, and the blank at 10 takes the cut to 10. The guard stops the
                    // subtraction from wrapping when the word is longer than the name.
                    size_t cut = length >= word.size() ? length - word.size() : 0;
                    while (cut > 0 && name[cut - 1] == ' ')
                        --cut;
                    name[cut] = 0;
                    // The alternate names belong to the longer street name and have to be made
                    // again after each cut.
                    group.PopulateAlternateStreetNames(db);
                    ParseLocalityLine(db, moved.c_str(), search, false);
                    rc = FindByLocalityHint(test, search, group, false);
                    if (rc == ERR_PAF_TOO_MANY_LOCALITIES_HINT) {
                        Reset();
                        rc = FindByGroupHint(test, group, search);
                    } else if (groupCount == 0) {
                        // A locality without a matching street is no hit here; left in the list,
                        // it would end the loop too early.
                        localityCount = 0;
                    }
                }
            } else if (rc == 0 && localityCount == 0 && group.streetType[0] && !group.secondStreetName[0]) {
                // With a typed street type, the type and the suffix may be words of the locality
                // too, which MoveAndSearch tries.
                rc = MoveAndSearch(test, group, rest);
            }
        } else if (search.state && !search.rdNumber[0]) {
            // The state's name searched as a locality.
            const char* state = search.state;
            // The state is taken away for the time of the search, so that its name is matched as a
            // locality and not also as a state. Afterwards the state is put back and the name
            // emptied, since the New Zealand step below reads both.
            CopyAndTerminate(search.name, state, std::min<size_t>(std::strlen(state), 55));
            std::memcpy(search.text, search.name, sizeof(search.name));
            SplitWords(search.text, search.words, LocalityInfo::kMostWords, " \t,.-[]{}");
            search.nameWithState[0] = 0;
            search.wordsWithState[0] = nullptr;
            search.state = nullptr;
            rc = FindByLocalityHint(test, search, group, false);
            search.state = state;
            search.name[0] = 0;
        } else if (nzPostal) {
            // The score is the one that the two choices above give with neither postcode nor name,
            // which is the case in this branch. The whole number is tried first, leading digits
            // only when it gives no point.
            rc = FindByPostalNumberHint({}, group, search.state, 0x4020000000ull, true, false);
            if (rc == 0 && pointCount == 0)
                rc = FindByPostalNumberHint({}, group, search.state, 0x4020000000ull, true, true);
        }
    }

    // New Zealand regions.
    if (gbNz && search.state && rc == 0) {
        uint64_t f = search.postcode ? 0x2000000000ull : 0x20000000ull;
        f |= search.name[0] ? 0x8000000000ull : 0x4000000000ull;
        if (postalTyped) {
            // The typed state comes first, followed by the names its synonyms lead to, at most 29
            // in all; records without a name are passed over.
            std::vector<std::string> states = {search.state};
            if (db.StateSynIndex().IsLoaded()) {
                int records[100];
                const int n = db.StateSynIndex().Search(search.state, records, 100);
                for (int i = 0; i < n && states.size() < 29; ++i) {
                    const char* name = db.Codes().Abbreviated(CodeRecs::States, static_cast<unsigned>(records[i]));
                    if (name[0])
                        states.emplace_back(name);
                }
            }
            if (group.postalNumber) {
                rc = FindByPostalNumberHint(states, group, search.state, f, false, false);
                // The number gave no point, so the deliveries of the typed kind are offered
                // instead. Without a type there is nothing to fall back on.
                if (rc == 0 && pointCount == 0 && group.postalType[0])
                    rc = FindByPostalTypeHint(states, group, search.state, f);
            } else {
                rc = FindByPostalTypeHint(states, group, search.state, f);
            }
        }
        // Lists the region itself only when no street was typed and, for a postal address, no
        // delivery group was found.
        if (rc == 0 && !group.streetWords[0] && (!postalTyped || groupCount == 0))
            rc = FindByStateHint(search.state, group, f, search.rdNumber);
    }

    cursor = -1;
    // The four codes let through mean that the search stopped early but its candidates can still
    // be used; any other code ends the call.
    if (rc != 0 && rc != ERR_PAF_TOO_MANY_LOCALITIES_HINT && rc != ERR_PAF_TOO_MANY_GROUPS_HINT &&
        rc != ERR_PAF_TOO_MANY_POINTS_HINT && rc != ERR_PAF_TIME_LIMIT_HINT)
        return rc;
    // When only final addresses are wanted, a cut-off list of localities or streets is of no use
    // once a street or postal type was typed. Points are kept, even when there were too many.
    if (options.bFinalAddressesOnly &&
        (rc == ERR_PAF_TOO_MANY_LOCALITIES_HINT || rc == ERR_PAF_TOO_MANY_GROUPS_HINT) &&
        (group.streetName[0] || group.postalType[0]))
        Reset();

    RemoveLowScoringResults2();
    const bool poiFirst = options.FilterPoiOnly() || (priorities.size() == 1 && priorities[0].poi);
    // Otherwise the listing starts at the deepest level that has candidates: with 5 localities, 3
    // streets and no points it starts at 2, the streets.
    stage = poiFirst ? 7 : pointCount ? 3 : groupCount ? 2 : localityCount ? 1 : 0;
    // The entries are reused from search to search, so marks left by an earlier listing would hide
    // candidates of this one.
    for (int i = 0; i < groupCount; ++i)
        groups[static_cast<size_t>(i)].listed = false;
    for (int i = 0; i < localityCount; ++i)
        localities[static_cast<size_t>(i)].listed = false;
    // Points near a corner keep their order, nearest first (they share one score).
    if (!nearestFirst || !pointCount)
        SortMatchesHint();
    RemoveLowScoringResults(test);

    // Only a complete search may go deeper on its best match; a list that was cut off may lack a
    // better one. When done is set, the listing has already given its answer through out.
    if (rc == 0) {
        findStatus = 0;
        bool done = false;
        const int deeper = ListDeeperIfBestMatch(test, done, out);
        if (deeper)
            return deeper;
        if (done)
            return 0;
    }
    // A result priority needs the candidates side by side, so they are gathered before the first
    // line is given out. A priority of points of interest alone does without this.
    if (!options.sResultPriority.empty() && strcasecmp(options.sResultPriority.c_str(), "PointsOfInterest") != 0) {
        const int filled = FillResultsVector();
        if (filled)
            return filled;
    }
    // In this mode a cut-off search still lists what it found, and the status tells why it
    // stopped: 0 complete, 1 too many, 2 time limit. Without it, the caller gets no candidate line
    // for such a search, just a message in XML output.
    if (options.bUseFindStatus) {
        findStatus = rc == 0 ? 0 : rc == ERR_PAF_TIME_LIMIT_HINT ? 2 : 1;
        return GetNextAddressHint_(out);
    }
    if (rc == 0)
        return GetNextAddressHint_(out);
    if (rc == ERR_PAF_TIME_LIMIT_HINT) {
        if (options.bXmlOutput)
            out = "<MESSAGE>Time up</MESSAGE>";
        Reset();
        return 0;
    }
    if (options.bXmlOutput)
        out = "<MESSAGE>Too Many</MESSAGE>";
    return 0;
}

// Takes the last words of the street, its type and suffix included, as the locality, one more in
// each round, until something is found. It works on a copy, so the caller's group stays as it was.
// Both the locality and the group count must be 0 on entry, or it does nothing.
int FindPaf2Hint::MoveAndSearch(const TestPafRec& test, GroupInfo& group, const char* rest) {
    if ((group.streetSuffix[0] && !group.streetType[0]) || group.secondStreetName[0])
        return 0;
    GroupInfo copy = group;
    LocalityInfo locality;
    std::string text = group.streetName;
    std::string alternative;
    if (group.streetType[0]) {
        // Prepares a second spelling of the street with the other form of its type, for a second
        // run. In New Zealand a type that expands to itself is abbreviated instead.
        std::string other = db.Codes().ExpandStreetType(group.streetType);
        if (gbNz && strcasecmp(other.c_str(), group.streetType) == 0)
            other = db.Codes().Abbreviate(group.streetType, CodeRecs::AbbrStreetType);
        if (!other.empty() && other != group.streetType)
            alternative = text + " " + other;
        text += std::string(" ") + group.streetType;
        if (!alternative.empty() && group.streetSuffix[0])
            alternative += std::string(" ") + group.streetSuffix;
    }
    if (group.streetSuffix[0])
        text += std::string(" ") + group.streetSuffix;
    // Name, type and suffix are now one text, so the separate type and suffix are emptied;
    // otherwise they would be searched twice.
    CopyAndTerminate(copy.streetName, text.c_str(), std::min<size_t>(text.size(), 64));
    copy.streetType[0] = copy.streetSuffix[0] = 0;
    std::string localityText = std::string(rest).substr(0, 255);
    int rc = 0;
    while (localityCount == 0 && groupCount == 0) {
        // No blank left means that one word remains, and that word always stays the street. Then
        // the other spelling starts over with the original leftover text, or the search ends
        // without a find.
        char* blank = std::strrchr(copy.streetName, ' ');
        if (!blank) {
            if (alternative.empty())
                break;
            CopyAndTerminate(copy.streetName, alternative.c_str(), std::min<size_t>(alternative.size(), 64));
            alternative.clear();
            localityText = std::string(rest).substr(0, 255);
            continue;
        }
        // For "PARK HILL ROAD" the first round has PARK HILL in ROAD, the second PARK in HILL
        // ROAD.
        localityText = std::string(" ") + (blank + 1) + localityText;
        if (localityText.size() > 255)
            localityText.resize(255);
        ParseLocalityLine(db, localityText.c_str(), locality, false);
        *blank = 0;
        // The words and alternate names must follow the shortened name, in this order, before the
        // search reads them.
        copy.SplitStreetName();
        copy.PopulateAlternateStreetNames(db);
        rc = FindByLocalityHint(test, locality, copy, false);
        if (rc == ERR_PAF_TOO_MANY_LOCALITIES_HINT) {
            Reset();
            rc = FindByGroupHint(test, copy, locality);
        } else if (groupCount == 0) {
            // Clears localities found without a street, so that the loop goes on with the next
            // word.
            localityCount = 0;
        }
        if (rc)
            return rc;
    }
    return 0;
}

// Splits a one-line address from its end. "1 HIGH ST RYDE NSW 2112" gives the locality line "NSW
// 2112" and the street line "1 HIGH ST RYDE ", whose trailing blank marks the street line as
// complete. The first hint line is kept for GetNextAddressSearch_; message receives only error
// text.
int FindPaf2Hint::BeginAddressSearch_(const char* address, std::string& message, StanRtWrapper& client) {
    std::string text = address ? address : "";
    std::string postcode, localityLine;
    size_t start = 0, length = 0;
    if (FindLastWord(text, start, length) && length == 4 && IsAllDigits(text.substr(start, 4).c_str())) {
        postcode = text.substr(start, 4);
        text.resize(start);
    }
    // Looks at the text without the postcode, so the state is expected before it. In "RYDE 2112
    // NSW" the state is found but 2112 stays in the street line.
    if (FindLastWord(text, start, length)) {
        const std::string word = text.substr(start, length);
        for (const char* state : {"NSW", "VIC", "QLD", "SA", "WA", "TAS", "NT", "ACT"})
            if (strcasecmp(word.c_str(), state) == 0) {
                localityLine = word + (postcode.empty() ? "" : " " + postcode);
                text.resize(start);
                break;
            }
    }
    if (localityLine.empty())
        localityLine = postcode;
    searchResult.clear();
    return GetAddressHint_(client, localityLine.c_str(), text.c_str(), searchResult, message);
}

// The first call hands over the line kept by BeginAddressSearch_ and empties it, so the later
// calls go on with the listing.
int FindPaf2Hint::GetNextAddressSearch_(std::string& out) {
    if (!searchResult.empty()) {
        out = searchResult;
        searchResult.clear();
        return 0;
    }
    return GetNextAddressHint_(out);
}

// ---------------------------------------------------------------------------
// Plain entries

void* NewHintObject(PafDb& db, const FindPafOptions& options, void* list, StanRtWrapper& client) {
    // The caller owns the engine and must give it back to DeleteHintObject; the other entries take
    // this same pointer and do not check it.
    return new FindPaf2Hint(db, options, list, client);
}

void DeleteHintObject(void* engine) {
    // A null pointer is allowed here, as delete ignores it.
    delete static_cast<FindPaf2Hint*>(engine);
}

int DoGetAddressHint(void* engine, StanRtWrapper& client, const char* localityLine, const char* streetLine,
                     std::string& out, std::string& error) {
    return static_cast<FindPaf2Hint*>(engine)->GetAddressHint_(client, localityLine, streetLine, out, error);
}

int DoGetNextAddressHint(void* engine, std::string& out) {
    return static_cast<FindPaf2Hint*>(engine)->GetNextAddressHint_(out);
}

int DoGetFindStatus(void* engine) {
    return static_cast<FindPaf2Hint*>(engine)->FindStatus();
}

void DoSetFindStatus(void* engine, int status) {
    static_cast<FindPaf2Hint*>(engine)->SetFindStatus(status);
}

// Refers to a member of the engine: the next search overwrites it, and it ends with
// DeleteHintObject. Copy it to keep it longer.
const PafRec& DoGetHintParsedAddress(void* engine) {
    return static_cast<FindPaf2Hint*>(engine)->ParsedAddress();
}

// Here out receives the error text, not a hint line; the first line comes from
// DoGetNextAddressSearch.
int DoBeginAddressSearch(void* engine, StanRtWrapper& client, const char* address, std::string& out) {
    return static_cast<FindPaf2Hint*>(engine)->BeginAddressSearch_(address, out, client);
}

int DoGetNextAddressSearch(void* engine, std::string& out) {
    return static_cast<FindPaf2Hint*>(engine)->GetNextAddressSearch_(out);
}
