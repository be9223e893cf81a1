// Opening a US reference-file set and reading its records and indexes.

#include "plugins/us/UsArfDb.h"

#include "plugins/us/UsErrors.h"
#include "plugins/us/shared/ArfFiles.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/files/QZFile.h"

#include <atomic>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <cstring>

// Opens a directory of record tables, hash indexes and name trees, checks the table sizes against
// the version file, and then answers reads by record number and lookups by key. Open must succeed
// first: it fills the counts, field positions and in-memory locality table that the other methods
// share. Tables are linked by position, so a locality's groups run from its own first group up to
// the next locality's, and a group's points work the same way. Key lookups come in pairs, where a
// Begin method puts the key into the caller's searcher and the matching Next method is called
// repeatedly for one result at a time.
UsArfDb::UsArfDb()
    : iOpenCount(0), oVersion("US"), iLocalityCount(0), iGroupCount(0), iPointCount(0), iSynonymCount(0),
      bOpen(false), bOldCityStreetIndex(false), iOpenType(OpenPafType_Disk) {}

UsArfDb::~UsArfDb() {
    Close();
}

// The object deletes itself, so it must have been created with new and the caller's pointer is
// dead afterwards. The count is lowered only once the destructor has closed the files, and no
// member may be touched after the delete.
void UsArfDb::Release() const {
    delete this;
    DecrementDbObjectCount();
}

// Open calls this first and the destructor calls it last, so it must work on an object that holds
// nothing. It leaves oVersion, iOpenType and iOpenSerial unchanged.
void UsArfDb::Close() {
    oLocality.Close();
    oGroup.Close();
    oPoint.Close();
    oSynonym.Close();
    oZipFile.Close();
    oZipStreetFile.Close();
    oCityStreetFile.Close();
    oStreetBegin.Close();
    oCityNames.Clear();
    oStreetNames.Clear();
    iLocalityCount = iGroupCount = iPointCount = iSynonymCount = 0;
    bOpen = bOldCityStreetIndex = false;
    sArfPath.clear();
    oFields = Fields();
    vLocalities.clear();
}

// Handles no command: the output becomes an empty string if there is room for one, and the result
// is 0.
int UsArfDb::DoOther(const char*, char* output, int size) {
    if (output && size > 0) output[0] = 0;
    return 0;
}

// Takes the open type from iOpenType, so Open has to store that before the first index is opened.
// A null error buffer is passed on with size 0.
int UsArfDb::OpenIndexFile(const std::string& path, MTFile& file, char* error, unsigned long errorSize) {
    return file.Open(path.c_str(), static_cast<OpenPafType>(iOpenType), SharedMemoryNameFromPath(path).c_str(),
                     error, error ? errorSize : 0);
}

// Returns 0 or the first error code met. Files opened before a failure stay open until the next
// Close, which a new Open or the destructor performs.
int UsArfDb::Open(const char* directory, int openType, char* error, unsigned long errorSize) {
    if (error && errorSize > 0) error[0] = 0;
    // Must come before sArfPath is set, because Close clears it.
    Close();
    sArfPath = directory ? directory : "";
    iOpenType = openType;
    const OpenPafType type = static_cast<OpenPafType>(openType);
    const std::string base = IncludeTrailingPathDelimiter(sArfPath);
    const size_t size = error ? errorSize : 0;

    oVersion.ReadVersionFile(base);
    if (oVersion.status != 0) {
        GetErrorDesc(error, oVersion.status, ErrorSize(errorSize));
        return oVersion.status;
    }
    int rc = oLocality.Open((base + "Locality").c_str(), type, error, size);
    // Group is tried only if Locality opened; both are required.
    if (rc == 0) rc = oGroup.Open((base + "Group").c_str(), type, error, size);
    if (rc) return rc;
    rc = oPoint.Open((base + "Point").c_str(), type, error, size);
    // Point may be absent: a failure to open it is accepted and counts as 0 points, while other
    // errors stop here. The version file must then also state 0 points to pass the count check
    // below.
    if (rc && rc != ERR_FILEREADING_OPEN) return rc;

    iLocalityCount = static_cast<int>(oLocality.RecordCount());
    iGroupCount = static_cast<int>(oGroup.RecordCount());
    iPointCount = oPoint.IsOpen() ? static_cast<int>(oPoint.RecordCount()) : 0;
    // The counts must agree exactly, since they later serve as the upper bounds of record ranges.
    // For the last locality, for example, the groups are taken to end at iGroupCount.
    if (oVersion.Localities != iLocalityCount || oVersion.Groups != iGroupCount || oVersion.Points != iPointCount) {
        oVersion.status = ERR_ARF_VERSION_COUNTS;
        GetErrorDesc(error, oVersion.status, ErrorSize(errorSize));
        return oVersion.status;
    }
    // Synonym is optional too, and its count is not compared with the version file.
    rc = oSynonym.Open((base + "Synonym").c_str(), type, error, size);
    if (rc && rc != ERR_FILEREADING_OPEN) return rc;
    iSynonymCount = oSynonym.IsOpen() ? static_cast<int>(oSynonym.RecordCount()) : 0;

    // The ZIP code index is required, unlike the two street indexes and StreetBegin below, which
    // may fail with ERR_FILEREADING_OPEN.
    if ((rc = OpenIndexFile(base + "Zipcode.hin", oZipFile, error, errorSize)) != 0) return rc;
    if ((rc = oZipIndex.BeginRead(oZipFile, 0)) != 0) return rc;

    rc = OpenIndexFile(base + "ZipStreet.hin", oZipStreetFile, error, errorSize);
    if (rc == 0) {
        if ((rc = oZipStreetIndex.BeginRead(oZipStreetFile, 1)) != 0) return rc;
        // User version 0 is refused for this index, whereas CityStreet accepts it and only sets a
        // flag.
        if (oZipStreetIndex.GetUserVersion() == 0) {
            GetErrorDesc(error, ERR_USARFDB_OLD_INDEX, ErrorSize(errorSize));
            return ERR_USARFDB_OLD_INDEX;
        }
    } else if (rc != ERR_FILEREADING_OPEN) {
        return rc;
    }

    rc = OpenIndexFile(base + "CityStreet.hin", oCityStreetFile, error, errorSize);
    if (rc == 0) {
        if ((rc = oCityStreetIndex.BeginRead(oCityStreetFile, 1)) != 0) return rc;
        // The flag changes the divisor that StreetCodeMultiplier returns for splitting stored
        // values.
        bOldCityStreetIndex = oCityStreetIndex.GetUserVersion() == 0;
    } else if (rc != ERR_FILEREADING_OPEN) {
        return rc;
    }

    const std::string fci = base + "StreetBegin.fci";
    rc = oStreetBegin.Open(fci.c_str(), type, SharedMemoryNameFromPath(fci).c_str(), error, size);
    if (rc == 0) {
        // Checked against the locality count, so this has to follow the opening of Locality.
        if ((rc = oStreetBegin.Check(iLocalityCount)) != 0) return rc;
    } else if (rc != ERR_FILEREADING_OPEN) {
        return rc;
    }

    if ((rc = oCityNames.Read((base + "City.tin").c_str(), error, size)) != 0) return rc;
    rc = oStreetNames.Read((base + "Street.tin").c_str(), error, size);
    // Only the city names are required. Without street names the street searches return 0.
    if (rc && rc != ERR_TST_OPEN_FILE_READ) return rc;

    bOpen = true;
    // The counter is shared by all instances in the process and is atomic, so opens on different
    // threads get different serials. The first one is 1.
    static std::atomic<uint64_t> opens{0};
    iOpenSerial = ++opens;
    // Field positions come before LoadLocalities, which reads its columns through them.
    if ((rc = ResolveFieldIndexes(error, errorSize)) != 0) return rc;
    if ((rc = LoadLocalities()) != 0) return rc;
    // An optional file that did not open may have left a message behind, which must not outlive a
    // successful open.
    if (error && errorSize > 0) error[0] = 0;
    return 0;
}

// Keeps every locality in memory, with record n at index n - 1. The table is built aside and
// swapped in only when complete, so an error leaves vLocalities empty.
int UsArfDb::LoadLocalities() {
    std::vector<UsLocalityRec> table(static_cast<size_t>(iLocalityCount));
    for (int n = 1; n <= iLocalityCount; ++n) {
        Db3RecordHolder holder;
        int rc = oLocality.ReadRecord(n, holder);
        if (rc == 0) rc = FinishReadingLocalityRec(table[static_cast<size_t>(n - 1)], n, holder);
        if (rc) return rc;
    }
    vLocalities.swap(table);
    return 0;
}

// Maps column names to positions in oFields, for later use by the record readers. The flag for
// FirstPointRecno follows whether Point is open, because FinishReadingGroupRec reads that column
// only then.
int UsArfDb::ResolveFieldIndexes(char* error, unsigned long errorSize) {
    const bool points = oPoint.IsOpen();
    Fields& f = oFields;
    const WantedField wanted[] = {
        {&oLocality, "City", &f.City, true},
        {&oLocality, "State", &f.State, true},
        {&oLocality, "ZipCode", &f.ZipCode, true},
        {&oLocality, "FirstGroupRecno", &f.FirstGroupRecno, true},
        {&oLocality, "FirstSynonymRecno", &f.FirstSynonymRecno, false},
        {&oGroup, "StPreDirAbbr", &f.PreDir, true},
        {&oGroup, "streetName", &f.StreetName, true},
        {&oGroup, "StSuffixAbbr", &f.Suffix, true},
        {&oGroup, "StPostDirAbbr", &f.PostDir, true},
        {&oGroup, "postalType", &f.PostalType, true},
        {&oGroup, "FirstPointRecno", &f.FirstPointRecno, points},
        {&oGroup, "AddressPrimaryLowNumber", &f.GroupPrimaryLow, false},
        {&oGroup, "AddressPrimaryHighNumber", &f.GroupPrimaryHigh, false},
        {&oPoint, "AddressPrimaryLowNumber", &f.PrimaryLow, true},
        {&oPoint, "AddressPrimaryHighNumber", &f.PrimaryHigh, true},
        {&oPoint, "AddressPrimaryOddEven", &f.PrimaryOddEven, true},
        {&oPoint, "BuildingFirmName", &f.BuildingFirm, true},
        {&oPoint, "AddressSecondaryAbbr", &f.SecondaryAbbr, true},
        {&oPoint, "AddressSecondaryLowNumber", &f.SecondaryLow, true},
        {&oPoint, "AddressSecondaryHighNumber", &f.SecondaryHigh, true},
        {&oPoint, "AddressSecondaryOddEven", &f.SecondaryOddEven, true},
        {&oPoint, "Plus4Low", &f.Plus4Low, true},
        {&oPoint, "Plus4High", &f.Plus4High, true},
        {&oPoint, "BaseAlternateCode", &f.BaseAlternate, true},
        {&oPoint, "RecordType", &f.RecordType, true},
        {&oSynonym, "CityAliasName", &f.AliasName, true},
        {&oSynonym, "LocalityRecno", &f.AliasLocality, true},
    };
    return ResolveFieldPositions(wanted, std::size(wanted), error, errorSize);
}

// The end of the group range is exclusive and comes from the next record. If this locality starts
// at group 10 and the next at 15, it owns groups 10 to 14. The last locality has no successor and
// ends at iGroupCount + 1.
int UsArfDb::FinishReadingLocalityRec(UsLocalityRec& locality, int n, const Db3RecordHolder& holder) {
    const Fields& f = oFields;
    locality.iRecno = n;
    locality.City = holder[f.City];
    locality.State = holder[f.State];
    locality.ZipCode = holder[f.ZipCode];
    locality.iFirstGroup = StoredNumber(holder[f.FirstGroupRecno]);
    locality.iFirstSynonym = StoredNumber(holder[f.FirstSynonymRecno]);
    if (n < iLocalityCount) {
        Db3RecordHolder next;
        if (int rc = oLocality.ReadRecord(n + 1, next)) return rc;
        locality.iEndGroup = StoredNumber(next[f.FirstGroupRecno]);
    } else {
        locality.iEndGroup = iGroupCount + 1;
    }
    return 0;
}

int UsArfDb::FinishReadingGroupRec(UsGroupRec& group, int n, const Db3RecordHolder& holder, bool endOfPoints,
                                   Db3RecordHolder* scratch) {
    const Fields& f = oFields;
    group.iRecno = n;
    group.PreDirection = holder[f.PreDir];
    group.StreetName = holder[f.StreetName];
    group.Suffix = holder[f.Suffix];
    group.PostDirection = holder[f.PostDir];
    group.PostalType = holder[f.PostalType];
    group.iPrimaryLow = StoredNumber(holder[f.GroupPrimaryLow]);
    group.iPrimaryHigh = StoredNumber(holder[f.GroupPrimaryHigh]);
    // Without a Point file both ends stay 0, an empty range that ReadEndOfPoints also takes as
    // already known.
    group.iFirstPoint = group.iEndPoint = 0;
    if (!oPoint.IsOpen()) return 0;
    group.iFirstPoint = StoredNumber(holder[f.FirstPointRecno]);
    // -1 marks an end not read yet. It saves a second record read for callers that don't need the
    // range; ReadEndOfPoints can fill it in later.
    group.iEndPoint = -1;
    // The holder is read to the end: the scratch may be the same one.
    return endOfPoints ? ReadEndOfPoints(group, scratch) : 0;
}

// Fills in the exclusive end of the point range once; a value of 0 or more is kept. The next
// group's first point is the end, and for the last group it is the point count plus one, so 500
// points give 501. A scratch holder passed in is overwritten with the next group's record.
int UsArfDb::ReadEndOfPoints(UsGroupRec& group, Db3RecordHolder* scratch) {
    if (group.iEndPoint >= 0) return 0;
    if (group.iRecno < iGroupCount) {
        Db3RecordHolder own;
        Db3RecordHolder& next = scratch ? *scratch : own;
        if (int rc = oGroup.ReadRecord(group.iRecno + 1, next)) return rc;
        group.iEndPoint = StoredNumber(next[oFields.FirstPointRecno]);
    } else {
        group.iEndPoint = iPointCount + 1;
    }
    return 0;
}

// Served from the in-memory table without a file read. Only the locality part of rec changes.
int UsArfDb::ReadLocalityRec(int n, UsArfRec& rec) {
    const UsLocalityRec* locality = Locality(n);
    if (!locality) return ERR_DB3_RECORD_RANGE;
    rec.oLocality = *locality;
    return 0;
}

// A caller reading many groups can pass one scratch holder to reuse. With endOfPoints set, it ends
// up holding the following group's record, unless this is the last group or there are no points.
int UsArfDb::ReadGroupRec(int n, UsArfRec& rec, bool endOfPoints, Db3RecordHolder* scratch) {
    Db3RecordHolder own;
    Db3RecordHolder& holder = scratch ? *scratch : own;
    if (int rc = oGroup.ReadRecord(n, holder)) return rc;
    return FinishReadingGroupRec(rec.oGroup, n, holder, endOfPoints, scratch);
}

int UsArfDb::ReadPointRec(int n, UsArfRec& rec, Db3RecordHolder* scratch) {
    Db3RecordHolder own;
    Db3RecordHolder& holder = scratch ? *scratch : own;
    if (int rc = oPoint.ReadRecord(n, holder)) return rc;
    const Fields& f = oFields;
    UsPointRec& p = rec.oPoint;
    p.iRecno = n;
    p.PrimaryLow = holder[f.PrimaryLow];
    p.PrimaryHigh = holder[f.PrimaryHigh];
    p.cPrimaryOddEven = holder[f.PrimaryOddEven][0];
    p.BuildingFirm = holder[f.BuildingFirm];
    p.SecondaryAbbr = holder[f.SecondaryAbbr];
    p.SecondaryLow = holder[f.SecondaryLow];
    p.SecondaryHigh = holder[f.SecondaryHigh];
    p.cSecondaryOddEven = holder[f.SecondaryOddEven][0];
    p.Plus4Low = holder[f.Plus4Low];
    p.Plus4High = holder[f.Plus4High];
    p.cBaseAlternate = holder[f.BaseAlternate][0];
    p.cRecordType = holder[f.RecordType][0];
    // An empty high value means a single value, not an open range: low 1234 with no high becomes
    // 1234 to 1234. Later range tests can therefore use both ends.
    if (p.Plus4High.empty()) p.Plus4High = p.Plus4Low;
    if (p.PrimaryHigh.empty()) p.PrimaryHigh = p.PrimaryLow;
    if (p.SecondaryHigh.empty()) p.SecondaryHigh = p.SecondaryLow;
    return 0;
}

int UsArfDb::ReadSynonymRec(int n, UsArfRec& rec) {
    Db3RecordHolder holder;
    if (int rc = oSynonym.ReadRecord(n, holder)) return rc;
    rec.oSynonym.iRecno = n;
    rec.oSynonym.AliasName = holder[oFields.AliasName];
    rec.oSynonym.iLocality = StoredNumber(holder[oFields.AliasLocality]);
    return 0;
}

// Searches the in-memory table by first group number. The return value is always 0, so a bad group
// shows only in the locality number, which ReadGroupAndLocalityRec tests through ReadLocalityRec.
int UsArfDb::LocalityFromGroup(int group, int& locality) {
    locality = OwnerOf(vLocalities, group, [](const UsLocalityRec& l) { return l.iFirstGroup; });
    return 0;
}

int UsArfDb::ReadGroupAndLocalityRec(int group, UsArfRec& rec) {
    int locality = 0;
    int rc = LocalityFromGroup(group, locality);
    if (rc == 0) rc = ReadLocalityRec(locality, rec);
    if (rc == 0) rc = ReadGroupRec(group, rec);
    return rc;
}

void UsArfDb::ZipcodeLookupBegin(const char* zipCode, HashIndexSearcher& searcher) const {
    searcher.BeginSearch(&oZipIndex, zipCode ? zipCode : "");
}

// The lambda supplies the ZIP code stored for a candidate record, so that it can be compared with
// the key searched for. It reads from memory, not from the file.
int UsArfDb::ZipcodeLookupNext(int& locality, HashIndexSearcher& searcher) {
    return NextMatchingRecno(
        searcher,
        [this](int n, std::string& key) {
            const UsLocalityRec* candidate = Locality(n);
            if (!candidate) return static_cast<int>(ERR_DB3_RECORD_RANGE);
            key = candidate->ZipCode;
            return 0;
        },
        locality);
}

// An index value packs two record numbers as locality * m + group. With 100 groups and m = 101,
// locality 7 and group 100 are stored as 807, and 807 / 101 and 807 % 101 give back 7 and 100. The
// ull suffix makes the sum 64 bits wide, and the fallback to 1 prevents division by zero when
// there are no groups.
uint64_t UsArfDb::StreetCodeMultiplier() const {
    const uint64_t m = bOldCityStreetIndex ? iGroupCount : iGroupCount + 1ull;
    return m ? m : 1;
}

// The key is both parts joined by a tab, with null taken as empty. LocalityStreetLookupNext
// rebuilds the same form from the records to confirm a match, so the two must change together.
void UsArfDb::ZipStreetLookupBegin(const char* zipCode, const char* streetName, HashIndexSearcher& searcher) const {
    searcher.BeginSearch(&oZipStreetIndex,
                         (std::string(zipCode ? zipCode : "") + "\t" + (streetName ? streetName : "")).c_str());
}

void UsArfDb::CityStreetLookupBegin(const char* city, const char* streetName, HashIndexSearcher& searcher) const {
    searcher.BeginSearch(&oCityStreetIndex,
                         (std::string(city ? city : "") + "\t" + (streetName ? streetName : "")).c_str());
}

int UsArfDb::ZipStreetLookupNext(UsArfRec& rec, HashIndexSearcher& searcher, bool endOfPoints) {
    return LocalityStreetLookupNext(rec, searcher, true, endOfPoints);
}

int UsArfDb::CityStreetLookupNext(UsArfRec& rec, HashIndexSearcher& searcher, bool endOfPoints,
                                  Db3RecordHolder* scratch) {
    return LocalityStreetLookupNext(rec, searcher, false, endOfPoints, scratch);
}

// Finds the next match as record numbers, without reading a group record itself. The callback
// gives the street name of a group and must set the pointer whenever it returns 0, as it is
// dereferenced at once. The end of the search is also a return of 0, but with locality and group
// both 0.
int UsArfDb::CityStreetLookupNextNumbers(HashIndexSearcher& searcher, int& locality, int& group,
                                         const std::function<int(int, const std::string*&)>& name) {
    const uint64_t m = StreetCodeMultiplier();
    for (;;) {
        if (int rc = searcher.SearchNext()) return rc;
        const uint64_t value = searcher.ValueFound();
        if (value == 0) {
            locality = group = 0;
            return 0;
        }
        locality = RecnoOf(value / m);
        group = RecnoOf(value % m);
        if (searcher.NeedToCheck()) {
            const UsLocalityRec* place = Locality(locality);
            if (!place) return ERR_DB3_RECORD_RANGE;
            const std::string* street = nullptr;
            if (int rc = name(group, street)) return rc;
            // The searcher has to be told the outcome before Matched is asked below.
            searcher.SetMatched(place->City + "\t" + *street == searcher.Key());
        }
        if (!searcher.Matched()) continue;
        // A match accepted without a check has not had its locality looked up yet, so the range is
        // tested here.
        return Locality(locality) ? 0 : ERR_DB3_RECORD_RANGE;
    }
}

// Shared loop of both street lookups; zipForm selects whether ZIP code or city forms the first
// half of the key. The end of the search returns 0 with the locality and group cleared, so callers
// must look at rec as well as the return code. Rejected candidates are read into rec too, and the
// next one overwrites them.
int UsArfDb::LocalityStreetLookupNext(UsArfRec& rec, HashIndexSearcher& searcher, bool zipForm, bool endOfPoints,
                                      Db3RecordHolder* scratch) {
    const uint64_t m = StreetCodeMultiplier();
    for (;;) {
        if (int rc = searcher.SearchNext()) return rc;
        const uint64_t value = searcher.ValueFound();
        if (value == 0) {
            rec.oLocality.Clear();
            rec.oGroup.Clear();
            return 0;
        }
        const int locality = RecnoOf(value / m), group = RecnoOf(value % m);
        bool read = false;
        if (searcher.NeedToCheck()) {
            int rc = ReadLocalityRec(locality, rec);
            if (rc == 0) rc = ReadGroupRec(group, rec, endOfPoints, scratch);
            if (rc) return rc;
            read = true;
            const std::string key =
                (zipForm ? rec.oLocality.ZipCode : rec.oLocality.City) + "\t" + rec.oGroup.StreetName;
            searcher.SetMatched(key == searcher.Key());
        }
        if (!searcher.Matched()) continue;
        // When the searcher needed no check, the records have not been read yet; otherwise the
        // comparison already filled rec.
        if (!read) {
            int rc = ReadLocalityRec(locality, rec);
            if (rc == 0) rc = ReadGroupRec(group, rec, endOfPoints, scratch);
            if (rc) return rc;
        }
        return 0;
    }
}

// The city searches don't test IsLoaded, since Open fails without the city names.
int UsArfDb::CitySearch(const char* name, int* out, int max) {
    return oCityNames.Search(name, out, max);
}

int UsArfDb::CitySearchBeginWith(const char* name, int* out, int max) {
    return oCityNames.SearchBeginWith(name, out, max);
}

int UsArfDb::CitySearchTolerant(const char* name, int* out, int max, bool firstCharMustMatch, int differences) {
    return oCityNames.NearSearch(name, out, max, firstCharMustMatch, differences, false, nullptr);
}

// Street names are optional, so this and the two searches below return 0 and leave out untouched
// when none are loaded.
int UsArfDb::StreetSearch(const char* name, int* out, int max) {
    return oStreetNames.IsLoaded() ? oStreetNames.Search(name, out, max) : 0;
}

int UsArfDb::StreetSearchBeginWith(const char* name, int* out, int max) {
    return oStreetNames.IsLoaded() ? oStreetNames.SearchBeginWith(name, out, max) : 0;
}

int UsArfDb::StreetSearchWithRules(const char* name, int* out, int max,
                                   const TstIndexFile::Tree::SearchRules& rules) {
    return oStreetNames.IsLoaded() ? oStreetNames.NearSearchWithRules(name, out, max, rules) : 0;
}

// Gives the groups of a locality whose street names fall in the slot of a first character, with
// end exclusive. Slot 0 stands for the whole locality and works without the StreetBegin file; any
// other slot needs that file and otherwise returns ERR_USARFDB_INDEX_NOT_OPEN, leaving first and
// end unset.
int UsArfDb::StreetRangeInCity(const UsLocalityRec& locality, char firstCharacter, int& first, int& end) {
    const int slot = StreetBeginIndex::Slot(firstCharacter);
    if (slot == 0) {
        first = locality.iFirstGroup;
        end = locality.iEndGroup;
        return 0;
    }
    if (!oStreetBegin.IsOpen()) return ERR_USARFDB_INDEX_NOT_OPEN;
    return oStreetBegin.Range(locality.iRecno, locality.iFirstGroup, slot, first, end);
}
