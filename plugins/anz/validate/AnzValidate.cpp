// The validator: construction, the found lists, the old-postcode listing,
// the option letters, the name comparisons and the flat entries.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/WordFunctions.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

// ---------------------------------------------------------------------------
// Candidates

void AnzValidate::LocalityFound::Clear() {
    locality.Clear();
    border.Clear();
    synonym.Clear();
    flags = 0;
}

void AnzValidate::GroupFound::Clear() {
    localityIndex = -1;
    group.Clear();
    alternate.Clear();
    secondStreet.Clear();
    flags = 0;
    excluded = false;
}

// The pointer leads into this entry's own buffers, so it shows another name once the slot is
// overwritten, for instance when RemoveFoundGroup shifts later groups down.
const char* AnzValidate::GroupFound::StreetName() const {
    return alternate.AlternateStreetName[0] ? alternate.AlternateStreetName : group.StreetName;
}

void AnzValidate::PointFound::Clear() {
    groupIndex = -1;
    lastRecno = 0;
    point.Clear();
    flags = 0;
}

// ---------------------------------------------------------------------------
// Construction

AnzValidate::AnzValidate(PafDb& database, const FindPafOptions& searcherOptions)
    : db(database), options(searcherOptions) {
    // One difference is allowed at every name length from the start, because
    // StringsSimilarBuildings reads the street table even when no letter S has supplied numbers.
    std::fill(std::begin(streetAllowedDiffs), std::end(streetAllowedDiffs), 1);
    std::fill(std::begin(localityAllowedDiffs), std::end(localityAllowedDiffs), 1);
    nz = gbNz != 0;
}

AnzValidate::~AnzValidate() {
    // During process detach the handle is only dropped, without a call into the look-up library.
    if (reverseLookupHandle && !bDllProcessDetach)
        VarleyReverseLookupEnd(reverseLookupHandle);
    reverseLookupHandle = 0;
}

// ---------------------------------------------------------------------------
// Found lists

void AnzValidate::SetMaxFound(int n) {
    // A capacity of 0 makes the add methods report a full list at once.
    if (n <= 0)
        n = 0;
    // Entries are made as the finders reach them; a new capacity starts the
    // list afresh, the same one keeps what it made.
    if (localityCapacity != n) {
        // Free leaves localityCount alone, and reading an entry below a stale count would make it
        // again, cleared. BeginValidation therefore calls ResetLists straight after SetMaxFound;
        // the same holds for groups and points.
        localities.Free();
        localityCapacity = n;
    }
    if (groupCapacity != n) {
        groups.Free();
        groupCapacity = n;
    }
    if (pointCapacity != n) {
        points.Free();
        pointCapacity = n;
    }
}

void AnzValidate::ResetLists() {
    // Only the counts go back to 0. The entries made so far keep their old contents, so whoever
    // reuses a slot has to overwrite every field of it.
    localityCount = groupCount = pointCount = 0;
}

// Removes a group with its points and renumbers the points of later groups, since points refer to
// groups by index. With g = 1 and points of groups 0, 1, 2, the last point is renumbered to 1, the
// middle one is removed, and points of groups 0 and 1 remain.
void AnzValidate::RemoveFoundGroup(int g) {
    if (g < 0 || g >= groupCount)
        return;
    // Walking down matters: a removal shifts only entries already handled into slot p. Walking up
    // would skip the entry that moved in, or take a renumbered point for one of group g.
    for (int p = pointCount - 1; p >= 0; --p) {
        if (points[p].groupIndex == g) {
            for (int q = p; q + 1 < pointCount; ++q)
                points[q] = points[q + 1];
            --pointCount;
        } else if (points[p].groupIndex > g) {
            --points[p].groupIndex;
        }
    }
    for (int q = g; q + 1 < groupCount; ++q)
        groups[q] = groups[q + 1];
    --groupCount;
}

int AnzValidate::FoundLocalityIndex(uint32_t recno) const {
    return localities.FindFirst(localityCount, [recno](const LocalityFound& f) {
        return f.locality.LocalityRecno == recno;
    });
}

// When the list is full, the error code comes back with at still -1 and added already true, so
// both are meaningful only after a return of 0.
int AnzValidate::FindOrAppendLocality(const LocalityRec& l, uint64_t word, int& at, bool& added) {
    at = FoundLocalityIndex(l.LocalityRecno);
    added = at < 0;
    if (!added)
        return 0;
    if (int rc = AppendLocality(l, nullptr, word))
        return rc;
    at = localityCount - 1;
    return 0;
}

// The street's own name is considered first, so the caller must have cleared record.AlternStreet.
// The alternates of a group lie side by side in their file, and the walk ends at the first one
// that belongs to another group. A FirstAlternRecno of 0 means no alternates.
int AnzValidate::WithAlternates(long r, PafRec& record, const std::function<int()>& consider) {
    int rc = consider();
    for (long a = record.Group.FirstAlternRecno; rc == 0 && a > 0 && a <= db.AlternRecCount(); ++a) {
        if ((rc = db.ReadAlternRec(a, record, false)) != 0)
            return rc;
        if (record.AlternStreet.GroupRecno != static_cast<uint32_t>(r))
            break;
        rc = consider();
    }
    return rc;
}

int AnzValidate::WithStreetsOf(int l, PafRec& record, const std::function<int()>& consider) {
    // The streets of a locality are the half-open run [first, end), so equal bounds mean none. The
    // bounds are copied before the walk, so changes that consider makes to the found list don't
    // alter it.
    const long first = localities[l].locality.FirstGroupRecno;
    const long end = localities[l].locality.EndGroupRecno;
    for (long r = first; r < end; ++r) {
        int rc = db.ReadGroupRec(r, record);
        if (rc)
            return rc;
        // The previous street's walk may have left an alternate here, even one of a different
        // group; it would pass for the name of this street in the first consider call.
        record.AlternStreet.Clear();
        if ((rc = WithAlternates(r, record, consider)) != 0)
            return rc;
    }
    return 0;
}

// Groups refer to localities by index, so those of locality l go, together with their points, and
// those of later localities move down by one. The walk runs downwards because RemoveFoundGroup
// closes the gap with groups that were already visited.
void AnzValidate::RemoveFoundLocality(int l) {
    if (l < 0 || l >= localityCount)
        return;
    for (int g = groupCount - 1; g >= 0; --g) {
        if (groups[g].localityIndex == l)
            RemoveFoundGroup(g);
        else if (groups[g].localityIndex > l)
            --groups[g].localityIndex;
    }
    for (int q = l; q + 1 < localityCount; ++q)
        localities[q] = localities[q + 1];
    --localityCount;
}

// The caller sets groupIndex beforehand; it is not checked here. A full list is left unchanged.
int AnzValidate::AddFoundPoint(const PointFound& point) {
    if (pointCount >= pointCapacity)
        return ERR_VALIDATE_POINTS_FULL;
    points[pointCount++] = point;
    return 0;
}

int AnzValidate::AppendLocality(const LocalityRec& locality, const SynonymRec* synonym, uint64_t word) {
    if (localityCount >= localityCapacity)
        return ERR_VALIDATE_LOCALITIES_FULL;
    // A slot reached for the first time is constructed directly from the values, without being
    // cleared first. After a validation that made 5 entries, ResetLists leaves the count at 0 and
    // Made() at 5, so the next five additions take the reuse path below.
    if (static_cast<unsigned>(localityCount) == localities.Made()) {
        localities.MakeNext(locality, nullptr, synonym ? *synonym : SynonymRec(), word);
        ++localityCount;
        return 0;
    }
    LocalityFound& found = localities[localityCount++];
    found.locality = locality;
    // A reused slot still holds an earlier candidate's border and synonym, which would otherwise
    // be read as belonging to this locality.
    found.border.Clear();
    if (synonym)
        found.synonym = *synonym;
    else
        found.synonym.Clear();
    found.flags = word;
    return 0;
}

// ---------------------------------------------------------------------------
// Old postcodes

int AnzValidate::BeginListByOldPostcode(unsigned short postcode) {
    // One listing is open at a time, so an unfinished one is ended before its handle is
    // overwritten.
    if (reverseLookupHandle) {
        VarleyReverseLookupEnd(reverseLookupHandle);
        reverseLookupHandle = 0;
    }
    // The key is plain decimal text without padding: 800 is looked up as "800".
    const std::string value = std::to_string(postcode);
    int handle = 0;
    const int rc = VarleyReverseLookupBegin(oldPostcodeGeocode.def.acPointFile,
                                            oldPostcodeGeocode.def.sField.c_str(), value.c_str(), &handle);
    if (rc == 0)
        reverseLookupHandle = handle;
    return rc;
}

// The end of the listing is a return of 0 with record 0, which is also the answer when no listing
// is open. After a failed read the handle stays open until the next BeginListByOldPostcode or the
// destructor.
int AnzValidate::NextByGeocode(int& kind, int& record) {
    kind = 0;
    record = 0;
    if (!reverseLookupHandle)
        return 0;
    int result = 0;
    const int rc = VarleyReverseLookupGetNext(reverseLookupHandle, &record, &result);
    if (rc)
        return rc;
    if (record == 0) {
        VarleyReverseLookupEnd(reverseLookupHandle);
        reverseLookupHandle = 0;
        return 0;
    }
    // Only the low four bits of the result carry the kind: 0x25 gives 5.
    kind = result & 0xF;
    return 0;
}

// ---------------------------------------------------------------------------
// Per-call state

int AnzValidate::BeginValidation() {
    // Checked before anything is reset, so a refused call leaves the lists and switches of the
    // previous validation in place.
    if (!db.IsOpen())
        return ERR_PAF_NOT_OPEN;
    nz = gbNz != 0;
    GeocodeDefsToBuffers(geocodes, options.vGeographicalCodes, options.iGifCommonMinimumPercent);
    const GeocodeDef& old = options.oOldPostcodeGif;
    // The old-postcode look-up needs a definition that names a file or a field, has status 0 and
    // has a point file.
    oldPostcodeBound = (old.acGif[0] || !old.sField.empty()) && old.cStatus == 0 && old.acPointFile[0];
    // The buffer is set up again only when the definition differs from the one it holds, so
    // validations with unchanged options reuse it.
    if (oldPostcodeBound && oldPostcodeGeocode.def != old)
        oldPostcodeGeocode.SetDef(old, 0);
    SetMaxFound(options.iMaxAddressesReturned);
    ResetLists();
    errorCode = ' ';
    rejectFlags = 0;
    betterCandidateFiltered = false;
    secondaryPenaltyExcused = townOnlyOneHouse = typedTypeLeftOut = twiceSlippedInSlippedTown = false;
    poiCount = 0;
    streetLetterIsSuffix = false;
    ignoreSuffixDifference = flatInitialRule = levelInitialRule = randomGeocodes = false;
    preferPoi = poiFirst = streetDiffsGiven = localityDiffsGiven = false;
    optionA = optionC = false;
    bestOnly = false;
    secondRoundStart = -1;
    gnaf = db.IsGnaf() || db.GetPafVersion().databaseKind == DatabaseGnaf;
    ClearGeocodes(geocodes);
    formatFlags = options.iFormatOptions;
    lastLineFix = false;
    postcodeInState = false;
    streetNameVariants.clear();
    groupTextsMade = false;
    namedDatabase = db.GetPafVersion().DatabaseName[0] != 0 || db.IsGnaf();
    return 0;
}

// Must run after BeginValidation, which resets the switches set here. Letters are case-sensitive
// (P and p differ), and unknown characters are skipped, so separators between letters do no harm.
void AnzValidate::ReadOptionLetters(const TestPafRec& input) {
    const char* p = validation::OptionLetters(input);
    while (*p) {
        const char letter = *p++;
        switch (letter) {
        case 'S':
        case 'L': {
            // The numbers that follow, by the allowed-differences reader.
            const char* start = p;
            // The test of *p has to come first: strchr also finds the terminating zero of its
            // string, so without it the loop would run past the end of the input.
            while (*p && (std::strchr("0123456789 ,", *p)))
                ++p;
            // The numbers are copied out so that the reader gets a text ending with them, not one
            // that runs on into the following letters.
            const std::string numbers(start, p);
            const char* text = numbers.c_str();
            if (letter == 'S') {
                streetDiffsGiven = true;
                ReadAllowDiffLengths(text, streetAllowedDiffs, 20);
            } else {
                localityDiffsGiven = true;
                ReadAllowDiffLengths(text, localityAllowedDiffs, 20);
            }
            break;
        }
        case 'A':
            optionA = true;
            // OptionA() reports this switch and not optionA, so it is false for an input with a
            // street suffix even though the letter was given.
            ignoreSuffixDifference = input.StreetSuffix[0] == 0;
            break;
        case 'U':
            flatInitialRule = true;
            break;
        case 'V':
            levelInitialRule = true;
            break;
        case 'F': {
            char* end = nullptr;
            // Base 0 takes decimal, octal and hexadecimal: "F16" and "F0x10" both give 16, "F010"
            // gives 8. After 0x, directly following letters A to F count as digits, so "F0x10A" is
            // 266 and sets no option A.
            const long value = std::strtol(p, &end, 0);
            // Without a number after F, formatFlags keeps the value from the options and reading
            // goes on with the next character.
            if (end != p) {
                formatFlags = static_cast<unsigned>(value);
                p = end;
            }
            break;
        }
        case 'R':
            randomGeocodes = true;
            break;
        case 'P':
            preferPoi = true;
            break;
        case 'p':
            preferPoi = poiFirst = true;
            break;
        case 'C':
            optionC = true;
            break;
        case 'T':
            // The street was typed with a type that the caller left out of
            // this look-up (looking for the street again without it).
            typedTypeLeftOut = true;
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Name comparisons

namespace {

// The tables have 20 entries indexed by name length, so longer names share the last one: 25
// characters read table[19].
int AllowedByLength(const int* table, const char* b) {
    const size_t n = std::min<size_t>(std::strlen(b), 19);
    return table[n];
}

}  // namespace

bool AnzValidate::StringsSimilarStreets(const char* a, const char* b, int& score) const {
    // The caller's table counts only outside AMAS mode and after a letter S; otherwise one
    // difference is allowed. The length is taken from b, so swapping a and b can change the
    // answer.
    const int allowed = !AmasCompliant() && streetDiffsGiven ? AllowedByLength(streetAllowedDiffs, b) : 1;
    return StringsSimilar(a, b, allowed, false, AmasCompliant(), score);
}

bool AnzValidate::StringsSimilarLocalities(const char* a, const char* b, int& score) const {
    const int allowed = !AmasCompliant() && localityDiffsGiven ? AllowedByLength(localityAllowedDiffs, b) : 1;
    return StringsSimilar(a, b, allowed, true, AmasCompliant(), score);
}

bool AnzValidate::StringsSimilarBuildings(const char* a, const char* b, int& score) const {
    const int allowed = !AmasCompliant() ? AllowedByLength(streetAllowedDiffs, b) : 1;
    return StringsSimilar(a, b, allowed, true, AmasCompliant(), score);
}

// The allowance follows the length of b alone: 5 characters allow 1 difference, 6 allow 2. Unlike
// the member comparisons, it takes no account of AMAS mode or the option letters.
bool StringsSimilarByLength(const char* a, const char* b, int& score) {
    const size_t n = std::strlen(b);
    const int allowed = n <= 2 ? 0 : n <= 5 ? 1 : n <= 9 ? 2 : 3;
    return StringsSimilar(a, b, allowed, true, false, score);
}

// ---------------------------------------------------------------------------
// Flat entries

void* NewValidateObject(PafDb& db, const FindPafOptions& options) {
    // The validator keeps references to db and options, so both must outlive it; the caller
    // releases it through DeleteValidateObject.
    return new AnzValidate(db, options);
}

void DeleteValidateObject(void* validator) {
    // The cast back to the real type is needed for the destructor to run. A null pointer does
    // nothing.
    delete static_cast<AnzValidate*>(validator);
}

namespace {

// Runs an entry; an exception that escapes it would end the caller's process.
template <typename Call>
int Guarded(void* validator, Call call) {
    // A missing validator gives the same code as a reference file that is not open, so callers
    // can't tell the two apart.
    if (!validator)
        return ERR_PAF_NOT_OPEN;
    try {
        return call(*static_cast<AnzValidate*>(validator));
    } catch (...) {
        // Every exception becomes this one code, and the output buffer holds whatever the call had
        // written by then.
        return ERR_PAF_EXCEPTION;
    }
}

}  // namespace

// The code of the method comes back unchanged, beside the two that Guarded itself can return; the
// three entries below work alike.
int DoAllocateDpid(void* validator, const char* input, char* output, unsigned long size) {
    return Guarded(validator, [&](AnzValidate& v) { return v.AllocateDpid(input, output, size); });
}

int DoFixLastLine(void* validator, const char* input, char* output, unsigned long size) {
    return Guarded(validator, [&](AnzValidate& v) { return v.FixLastLine_(input, output, size); });
}

int DoValidatePartialAddress(void* validator, const char* input, char* output, unsigned long size) {
    return Guarded(validator, [&](AnzValidate& v) { return v.ValidatePartialAddress(input, output, size); });
}

int DoValidatePOI(void* validator, const char* input, char* output, unsigned long size) {
    return Guarded(validator, [&](AnzValidate& v) { return v.ValidatePOI(input, output, size); });
}
