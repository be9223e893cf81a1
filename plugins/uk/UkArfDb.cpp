// Opening a UK reference-file set and reading its records and indexes.

#include "plugins/uk/UkArfDb.h"

#include "plugins/uk/UkErrors.h"
#include "plugins/us/shared/ArfFiles.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/files/QZFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// The name indexes in IndexEnum order, and the order they are read in.
const char* const kIndexFiles[UkArfDb::IndexCount] = {"PostTown.tin",     "PointWords.tin",     "Outcode.tin",
                                                      "PoBoxNum.tin",     "DepLocWords2.tin",   "PostTownWords2.tin",
                                                      "DepLoc.tin",       "Street.tin",          "DepStreet.tin"};
// The loop in Open stops at the first index that fails, so this order decides which file is named
// when several are damaged. It differs from the enum order, which fixes the slot in aoIndexes and
// the file name.
const UkArfDb::IndexEnum kReadOrder[UkArfDb::IndexCount] = {
    UkArfDb::PostTownIndex, UkArfDb::DepLocIndex,       UkArfDb::StreetIndex,
    UkArfDb::DepStreetIndex, UkArfDb::PointWordsIndex,  UkArfDb::OutcodeIndex,
    UkArfDb::PoBoxNumIndex, UkArfDb::DepLocWords2Index, UkArfDb::PostTownWords2Index};

// Differences a tolerant search allows, by the length of a word (longer words: 3).
const int kDifferencesByLength[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3};
// The table has 11 entries, for lengths 0 to 10. Search clamps longer lengths to the last entry,
// so a word of 14 letters uses entry 10 and may differ in 3 places.
constexpr int kLengths = static_cast<int>(sizeof kDifferencesByLength / sizeof kDifferencesByLength[0]);

}  // namespace

UkArfDb::UkArfDb()
    : iOpenCount(0), oVersion("UK"), iLocalityCount(0), iGroupCount(0), iPointCount(0), bOpen(false),
      iOpenType(OpenPafType_Disk) {}

// The word tables hold raw pointers behind atomics, which do not free what they point to, so the
// destructor has to go through Close.
UkArfDb::~UkArfDb() {
    Close();
}

// The object deletes itself, so it must have been created with new and the caller must not use its
// pointer afterwards.
void UkArfDb::Release() const {
    delete this;
    DecrementDbObjectCount();
}

// Works on a set that was never opened or was opened in part, because Open starts with it and the
// destructor ends with it. No reader may be running: the pointers handed out by PointWordsOfGroup
// and GroupWithLocalityWords die here. The open count, the open type and the version data keep
// their values.
void UkArfDb::Close() {
    oLocality.Close();
    oGroup.Close();
    oPoint.Close();
    oPostcodeFile.Close();
    for (TstIndexFile& index : aoIndexes) index.Clear();
    iLocalityCount = iGroupCount = iPointCount = 0;
    bOpen = false;
    sArfPath.clear();
    oFields = Fields();
    vLocalities.clear();
    vGroupFirstPoints.clear();
    // The loop runs to iKeptGroups because iGroupCount is already 0 at this point. Open sets
    // iKeptGroups last, after both arrays exist and hold nulls, so an Open that stopped earlier
    // leaves nothing to delete here. Slots that were never asked for are null, and deleting null
    // does nothing.
    if (apPointWords)
        for (int g = 0; g < iKeptGroups; ++g) {
            delete apPointWords[static_cast<size_t>(g)].load();
            delete apGroupWords[static_cast<size_t>(g)].load();
        }
    apPointWords.reset();
    apGroupWords.reset();
    iKeptGroups = 0;
}

// Knows no commands: it empties the output, if there is room for the ending zero, and reports
// success.
int UkArfDb::DoOther(const char*, char* output, int size) {
    if (output && size > 0) output[0] = 0;
    return 0;
}

// Works in dependent steps: version file, the three databases, the count check, the postcode
// index, the name indexes, the field positions, and then the tables decoded through those
// positions. The first step that fails ends the open with its code. Whatever was opened by then is
// given back by Close, which the next Open and the destructor call.
int UkArfDb::Open(const char* directory, int openType, char* error, unsigned long errorSize) {
    if (error && errorSize > 0) error[0] = 0;
    Close();
    sArfPath = directory ? directory : "";
    iOpenType = openType;
    const OpenPafType type = static_cast<OpenPafType>(openType);
    const std::string base = IncludeTrailingPathDelimiter(sArfPath);
    // A caller may pass no buffer but still a size; the size handed on is then 0, so that it
    // matches the null pointer.
    const size_t size = error ? errorSize : 0;

    oVersion.ReadVersionFile(base);
    if (oVersion.status != 0) return GetErrorDesc(error, oVersion.status, ErrorSize(errorSize));
    int rc = oLocality.Open((base + "Locality").c_str(), type, error, size);
    if (rc == 0) rc = oGroup.Open((base + "Group").c_str(), type, error, size);
    if (rc == 0) rc = oPoint.Open((base + "Point").c_str(), type, error, size);
    if (rc) return rc;
    iLocalityCount = static_cast<int>(oLocality.RecordCount());
    iGroupCount = static_cast<int>(oGroup.RecordCount());
    iPointCount = static_cast<int>(oPoint.RecordCount());
    // The version file must state the same three record counts as the databases. With 100 points
    // stated and 99 stored, the open ends here with ERR_ARF_VERSION_COUNTS. The counts matter
    // later as well, since the last locality and the last group take their end from them.
    if (oVersion.Localities != iLocalityCount || oVersion.Groups != iGroupCount || oVersion.Points != iPointCount) {
        oVersion.status = ERR_ARF_VERSION_COUNTS;
        return GetErrorDesc(error, oVersion.status, ErrorSize(errorSize));
    }
    const std::string postcodes = base + "Postcode.hin";
    rc = oPostcodeFile.Open(postcodes.c_str(), type, SharedMemoryNameFromPath(postcodes).c_str(), error, size);
    if (rc == 0) rc = oPostcodeIndex.BeginRead(oPostcodeFile, 0);
    if (rc) return rc;
    for (IndexEnum index : kReadOrder)
        if ((rc = aoIndexes[index].Read((base + kIndexFiles[index]).c_str(), error, size)) != 0) return rc;
    bOpen = true;
    // This has to come before the two loads below, which pick their values out of the records by
    // the positions found here.
    if ((rc = ResolveFieldIndexes(error, errorSize)) != 0) return rc;
    if ((rc = LoadLocalities()) != 0 || (rc = LoadGroupStarts()) != 0) return rc;
    apPointWords.reset(new std::atomic<const UkWordRun*>[static_cast<size_t>(iGroupCount)]);
    apGroupWords.reset(new std::atomic<const GroupWithWords*>[static_cast<size_t>(iGroupCount)]);
    // A null slot means that the words of that group have not been made yet. The arrays come from
    // a plain new[], so the nulls are stored explicitly before a reader can look at them.
    for (int g = 0; g < iGroupCount; ++g) {
        apPointWords[static_cast<size_t>(g)].store(nullptr);
        apGroupWords[static_cast<size_t>(g)].store(nullptr);
    }
    // From here on the two word readers accept groups 1 to iKeptGroups; until now it was 0 and
    // they refused every number.
    iKeptGroups = iGroupCount;
    // Clears text that a step may have left in the buffer although it succeeded, so success comes
    // with an empty message.
    if (error && errorSize > 0) error[0] = 0;
    return 0;
}

namespace {

// Publishes a value made by one reader: the first one made stays, later ones go.
template <class T>
const T* Publish(std::atomic<const T*>& slot, std::unique_ptr<T> made) {
    // If two threads make the words of one group at once, the exchange succeeds for the first, and
    // its object passes to the slot. For the second the exchange fails and loads the first one's
    // pointer into expected, which is returned while the unique_ptr deletes the spare copy. Both
    // callers therefore get the same pointer.
    const T* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made.get())) return made.release();
    return expected;
}

}  // namespace

// Takes no lock: a filled slot is returned at once, and an empty one is built from the point
// records and then published. A read error leaves the slot null, so the next call tries again.
int UkArfDb::PointWordsOfGroup(int group, const UkWordRun*& words) {
    if (group < 1 || group > iKeptGroups) return ERR_DB3_RECORD_RANGE;
    std::atomic<const UkWordRun*>& slot = apPointWords[static_cast<size_t>(group - 1)];
    if ((words = slot.load()) != nullptr) return 0;
    int first = 0, end = 0;
    if (int rc = PointRangeFromStreet(group, first, end)) return rc;
    auto made = std::make_unique<UkWordRun>();
    for (int n = first; n < end; ++n) {
        // A new record for each point, with nothing but its point part read, keeps the words of
        // the previous point and of the owners out of this one.
        UkArfRec rec;
        if (int rc = ReadPointRec(n, rec)) return rc;
        made->Add(RecordWords(rec));
    }
    words = Publish(slot, std::move(made));
    return 0;
}

// Follows the same pattern as PointWordsOfGroup, but for one record: the group is read with its
// locality, so the words cover both. The pointer stays valid until Close.
int UkArfDb::GroupWithLocalityWords(int group, const GroupWithWords*& known) {
    if (group < 1 || group > iKeptGroups) return ERR_DB3_RECORD_RANGE;
    std::atomic<const GroupWithWords*>& slot = apGroupWords[static_cast<size_t>(group - 1)];
    if ((known = slot.load()) != nullptr) return 0;
    UkArfRec rec;
    if (int rc = ReadGroupAndLocalityRec(group, rec)) return rc;
    auto made = std::make_unique<GroupWithWords>();
    made->group = rec.oGroup;
    made->iLocality = rec.oLocality.iRecno;
    made->words = RecordWords(rec);
    known = Publish(slot, std::move(made));
    return 0;
}

// Fills a local table and swaps it in at the end, so a read error halfway leaves vLocalities as it
// was and not partly filled.
int UkArfDb::LoadLocalities() {
    std::vector<UkLocalityRec> table(static_cast<size_t>(iLocalityCount));
    for (int n = 1; n <= iLocalityCount; ++n)
        if (int rc = ReadLocalityRecord(n, table[static_cast<size_t>(n - 1)])) return rc;
    vLocalities.swap(table);
    return 0;
}

int UkArfDb::ResolveFieldIndexes(char* error, unsigned long errorSize) {
    Fields& f = oFields;
    // The last column tells whether the field is required. The four marked false may be missing
    // from a set, which still opens; a missing required field ends the open with an error.
    const WantedField wanted[] = {
        {&oLocality, "PostTown", &f.PostTown, true},
        {&oLocality, "DepLoc", &f.DepLoc, true},
        {&oLocality, "DepLoc2", &f.DepLoc2, true},
        {&oLocality, "OutCode", &f.OutCode, true},
        {&oLocality, "FirstGroupRecno", &f.FirstGroupRecno, true},
        {&oLocality, "FirstSynonymRecno", &f.FirstSynonymRecno, false},
        {&oGroup, "StreetName", &f.StreetName, true},
        {&oGroup, "StreetDesc", &f.StreetDesc, true},
        {&oGroup, "DepStreetName", &f.DepStreetName, true},
        {&oGroup, "DepStreetDesc", &f.DepStreetDesc, true},
        {&oGroup, "POBoxType", &f.POBoxType, true},
        {&oGroup, "FirstPointRecno", &f.FirstPointRecno, true},
        {&oPoint, "POBox", &f.POBox, true},
        {&oPoint, "BuildingNumber", &f.BuildingNumber, true},
        {&oPoint, "BuildingName", &f.BuildingName, true},
        {&oPoint, "SubBuildingName", &f.SubBuildingName, true},
        {&oPoint, "SubSubBuilding", &f.SubSubBuilding, true},
        {&oPoint, "OrganisationName", &f.OrganisationName, true},
        {&oPoint, "DepartmentName", &f.DepartmentName, true},
        {&oPoint, "Postcode", &f.Postcode, true},
        {&oPoint, "DeliveryPointSuffix", &f.DeliveryPointSuffix, true},
        {&oPoint, "PostcodeType", &f.PostcodeType, false},
        {&oPoint, "SUOrgIndicator", &f.SUOrgIndicator, false},
        {&oPoint, "UDPRN", &f.UDPRN, false},
    };
    return ResolveFieldPositions(wanted, std::size(wanted), error, errorSize);
}

// Record numbers start at 1 and the table at 0, hence the subtraction. Numbers outside the table,
// 0 included, give the range code and leave first untouched.
int UkArfDb::FirstGroupOf(int locality, int& first) {
    if (locality < 1 || locality > static_cast<int>(vLocalities.size())) return ERR_DB3_RECORD_RANGE;
    first = vLocalities[static_cast<size_t>(locality - 1)].iFirstGroup;
    return 0;
}

int UkArfDb::LoadGroupStarts() {
    std::vector<int> table(static_cast<size_t>(iGroupCount));
    for (int n = 1; n <= iGroupCount; ++n) {
        Db3RecordHolder holder;
        if (int rc = oGroup.ReadRecord(n, holder)) return rc;
        table[static_cast<size_t>(n - 1)] = StoredNumber(holder[oFields.FirstPointRecno]);
    }
    vGroupFirstPoints.swap(table);
    return 0;
}

int UkArfDb::FirstPointOf(int group, int& first) {
    if (group < 1 || group > static_cast<int>(vGroupFirstPoints.size())) return ERR_DB3_RECORD_RANGE;
    first = vGroupFirstPoints[static_cast<size_t>(group - 1)];
    return 0;
}

// Decodes from the database and not from vLocalities, because LoadLocalities calls it to fill that
// table. Later reads go through ReadLocalityRec.
int UkArfDb::ReadLocalityRecord(int n, UkLocalityRec& l) {
    Db3RecordHolder holder;
    if (int rc = oLocality.ReadRecord(n, holder)) return rc;
    const Fields& f = oFields;
    l.iRecno = n;
    l.PostTown = holder[f.PostTown];
    l.DepLoc = holder[f.DepLoc];
    l.DepLoc2 = holder[f.DepLoc2];
    l.OutCode = holder[f.OutCode];
    l.iFirstGroup = StoredNumber(holder[f.FirstGroupRecno]);
    l.iFirstSynonym = StoredNumber(holder[f.FirstSynonymRecno]);
    // The end is the next locality's first group. If locality 1 starts at group 1 and locality 2
    // at group 5, locality 1 gets the end 5 and owns groups 1 to 4.
    if (n < iLocalityCount) {
        Db3RecordHolder next;
        if (int rc = oLocality.ReadRecord(n + 1, next)) return rc;
        l.iEndGroup = StoredNumber(next[f.FirstGroupRecno]);
    } else {
        // The last locality has no successor, so its end is one past the last group.
        l.iEndGroup = iGroupCount + 1;
    }
    return 0;
}

// Copies the decoded record from the table without touching the files. The group and point parts
// of rec stay as they were.
int UkArfDb::ReadLocalityRec(int n, UkArfRec& rec) {
    if (n < 1 || n > static_cast<int>(vLocalities.size())) return ERR_DB3_RECORD_RANGE;
    rec.oLocality = vLocalities[static_cast<size_t>(n - 1)];
    return 0;
}

int UkArfDb::ReadGroupRec(int n, UkArfRec& rec) {
    Db3RecordHolder holder;
    if (int rc = oGroup.ReadRecord(n, holder)) return rc;
    const Fields& f = oFields;
    UkGroupRec& g = rec.oGroup;
    g.iRecno = n;
    g.StreetName = holder[f.StreetName];
    g.StreetDesc = holder[f.StreetDesc];
    g.DepStreetName = holder[f.DepStreetName];
    g.DepStreetDesc = holder[f.DepStreetDesc];
    g.POBoxType = holder[f.POBoxType];
    g.iFirstPoint = StoredNumber(holder[f.FirstPointRecno]);
    // The end comes from the table of first points, which saves reading the next group record. The
    // last group cannot look up n + 1 and ends one past the last point.
    if (n < iGroupCount) return FirstPointOf(n + 1, g.iEndPoint);
    g.iEndPoint = iPointCount + 1;
    return 0;
}

int UkArfDb::ReadPointRec(int n, UkArfRec& rec) {
    Db3RecordHolder holder;
    if (int rc = oPoint.ReadRecord(n, holder)) return rc;
    const Fields& f = oFields;
    UkPointRec& p = rec.oPoint;
    p.iRecno = n;
    p.POBox = holder[f.POBox];
    p.BuildingNumber = holder[f.BuildingNumber];
    p.BuildingName = holder[f.BuildingName];
    p.SubBuildingName = holder[f.SubBuildingName];
    p.SubSubBuilding = holder[f.SubSubBuilding];
    p.OrganisationName = holder[f.OrganisationName];
    p.DepartmentName = holder[f.DepartmentName];
    // These two fields are single-character codes, so the first character is kept; an empty value
    // gives the zero character.
    p.cPostcodeType = holder[f.PostcodeType][0];
    p.cSUOrgIndicator = holder[f.SUOrgIndicator][0];
    p.Postcode = holder[f.Postcode];
    p.DeliveryPointSuffix = holder[f.DeliveryPointSuffix];
    p.iUDPRN = StoredNumber(holder[f.UDPRN]);
    return 0;
}

// The owner is the last locality whose first group is not above the given group. The return code
// is 0 for every number, so a number out of range shows up in the record reads that follow.
int UkArfDb::LocalityFromGroup(int group, int& locality) {
    locality = OwnerOf(vLocalities, group, [](const UkLocalityRec& l) { return l.iFirstGroup; });
    return 0;
}

// With first points 1, 5 and 9, point 7 belongs to group 2, since 5 is not above 7 and 9 is.
int UkArfDb::GroupFromPoint(int point, int& group) {
    group = OwnerOf(vGroupFirstPoints, point, [](int first) { return first; });
    return 0;
}

// Climbs from the point to its group and on to the locality, then reads the three parts from the
// top down. A point past the last one still finds an owner and fails in ReadPointRec, so after an
// error rec may hold some parts already.
int UkArfDb::ReadArfRec(int point, UkArfRec& rec) {
    int group = 0, locality = 0;
    int rc = GroupFromPoint(point, group);
    if (rc == 0) rc = LocalityFromGroup(group, locality);
    if (rc == 0) rc = ReadLocalityRec(locality, rec);
    if (rc == 0) rc = ReadGroupRec(group, rec);
    if (rc == 0) rc = ReadPointRec(point, rec);
    return rc;
}

int UkArfDb::ReadGroupAndLocalityRec(int group, UkArfRec& rec) {
    int locality = 0;
    int rc = LocalityFromGroup(group, locality);
    if (rc == 0) rc = ReadLocalityRec(locality, rec);
    if (rc == 0) rc = ReadGroupRec(group, rec);
    return rc;
}

// The state of the lookup lives in the caller's searcher and not in this object, so several
// threads can look up postcodes at once, each with its own searcher.
void UkArfDb::PostcodeLookupBegin(const char* postcode, HashIndexSearcher& searcher) const {
    searcher.BeginSearch(&oPostcodeIndex, postcode ? postcode : "");
}

// Different postcodes can share a hash, so the callback supplies the postcode stored in a
// candidate record for comparison with the wanted one.
int UkArfDb::PostcodeLookupNext(int& point, HashIndexSearcher& searcher) {
    return NextMatchingRecno(
        searcher,
        [this](int n, std::string& key) {
            Db3RecordHolder holder;
            if (int rc = oPoint.ReadRecord(n, holder)) return rc;
            key = holder[oFields.Postcode];
            return 0;
        },
        point);
}

int UkArfDb::Search(IndexEnum index, const char* text, int maximum, std::vector<int>& results, bool& more,
                    SearchEnum kind) {
    results.clear();
    more = false;
    // The enum has a fixed int type and may carry a negative or too large value, so both ends are
    // checked before it is used as an array index.
    if (index < 0 || index >= IndexCount) return ERR_UKARF_SYSTEM2;
    if (maximum < 0) maximum = 0;
    std::vector<int> buffer;
    // The buffer is as large as the caller's maximum, so a huge value can exhaust memory; that
    // becomes a return code and does not leave as an exception.
    try {
        buffer.resize(static_cast<size_t>(maximum));
    } catch (const std::bad_alloc&) {
        return ERR_ARF_OUT_OF_MEMORY;
    }
    const char* name = text ? text : "";
    TstIndexFile& names = aoIndexes[index];
    int count = 0;
    if (maximum > 0 && names.IsLoaded()) {
        if (kind == SearchExact) {
            count = names.Search(name, buffer.data(), maximum);
        } else if (kind == SearchBeginning) {
            count = names.SearchBeginWith(name, buffer.data(), maximum);
            // Sorting puts results in record order and brings equal record numbers together, which
            // the loop at the end relies on to drop repeats.
            std::sort(buffer.begin(), buffer.begin() + count);
        } else {
            const int length = static_cast<int>(std::strlen(name));
            using Rules = TstIndexFile::Tree::SearchRules;
            // Differences counted per word when the text has several words.
            const bool perWord = std::strchr(name, ' ') != nullptr;
            // A text of one word has a single allowance by its length: HIGG has 4 letters and may
            // differ in 1 place. A text with a space sets the total to 0 and counts by word: in
            // LIMPLY STOKE the first word may differ in 2 places and the second in 1.
            Rules rules(Rules::FirstCharMustMatch | Rules::NoNumbers | (perWord ? Rules::PerWordDiffs : 0),
                        perWord ? 0 : kDifferencesByLength[std::min(length, kLengths - 1)]);
            if (perWord) rules.SetDiffsPerWord(kDifferencesByLength, kLengths);
            // Matches by beginning fill the buffer first and the tolerant search gets the places
            // left. Texts of one or two characters skip the tolerant search. A record found both
            // ways appears twice until the loop below.
            if (kind == SearchBeginningThenTolerant) count = names.SearchBeginWith(name, buffer.data(), maximum);
            if (length > 2 && count < maximum)
                count += names.NearSearchWithRules(name, buffer.data() + count, maximum - count, rules);
            std::sort(buffer.begin(), buffer.begin() + count);
        }
    }
    // Compares the count before repeats are dropped, so more can be true with fewer than maximum
    // results. It is also true when exactly maximum records exist, and for a maximum of 0.
    more = count >= maximum;
    for (int i = 0; i < count; ++i)
        if (results.empty() || results.back() != buffer[static_cast<size_t>(i)])
            results.push_back(buffer[static_cast<size_t>(i)]);
    return 0;
}

// The end is the first group of the next locality, so a locality without groups gives first equal
// to end, an empty range.
int UkArfDb::StreetRangeFromLocality(int locality, int& first, int& end) {
    if (int rc = FirstGroupOf(locality, first)) return rc;
    if (locality < iLocalityCount) return FirstGroupOf(locality + 1, end);
    end = iGroupCount + 1;
    return 0;
}

int UkArfDb::PointRangeFromStreet(int group, int& first, int& end) {
    if (int rc = FirstPointOf(group, first)) return rc;
    if (group < iGroupCount) return FirstPointOf(group + 1, end);
    end = iPointCount + 1;
    return 0;
}

// Translates the group range into points: from the first point of the first group to the first
// point of the group that follows the range. If groups 3 and 4 start at points 9 and 15, a
// locality owning just group 3 gets 9 to 15, end excluded.
int UkArfDb::PointRangeFromLocality(int locality, int& first, int& end) {
    int firstGroup = 0, endGroup = 0;
    if (int rc = StreetRangeFromLocality(locality, firstGroup, endGroup)) return rc;
    if (int rc = FirstPointOf(firstGroup, first)) return rc;
    // No group follows the last one, so the range ends after the last point.
    if (endGroup > iGroupCount) {
        end = iPointCount + 1;
        return 0;
    }
    return FirstPointOf(endGroup, end);
}
