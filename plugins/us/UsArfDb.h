#pragma once

// One opened United States reference-file set (one directory): the Locality,
// Group, Point and Synonym databases, the ZIP code, ZIP-street and
// city-street hash indexes, the first-character index, the City and Street
// name indexes and the version file. Opened once per directory and shared by
// every searcher on it; after the open many threads read it at once, each
// call with its own record holders and search cursors.
//
// Ordering the readers rely on: the groups of a locality are consecutive
// (locality n owns the groups from its FirstGroupRecno up to the next
// locality's), postal groups before streets and streets by first character;
// the points of a group are consecutive in the same way, in ascending order of
// their ranges; the synonyms of a locality are consecutive from its
// FirstSynonymRecno. Street codes (values of ZipStreet.hin and CityStreet.hin)
// are L x M + G for Locality L and Group G, with M the group count + 1, or the
// group count when CityStreet.hin has user version 0.
//
// The Locality records are few (one per city and ZIP code) and every search
// reads many of them: the open decodes them once into a table that the
// readers then copy from.

#include "addressfile/ArfPlugin.h"
#include "plugins/us/StreetBeginIndex.h"
#include "plugins/us/UsArfRec.h"
#include "plugins/us/shared/PafVersionFile.h"

#include "common/files/MTFile.h"
#include "common/threads/QZNonCopyable.h"
#include "datafiles/Db3File.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class UsArfDb : public IArfDb, private QZNonCopyable {
  public:
    UsArfDb();
    ~UsArfDb() override;

    // IArfDb
    void Release() const override;
    const char* ArfPath() const override { return sArfPath.c_str(); }
    const char* CountryCode() const override { return "US"; }
    int& OpenCount() override { return iOpenCount; }
    int GetOpenType() const override { return iOpenType; }
    int Open(const char* directory, int openType, char* error, unsigned long errorSize) override;
    void Close() override;
    int DoOther(const char* command, char* output, int size) override;

    bool IsOpen() const { return bOpen; }
    // A number of this open, new at every open of any set: what a reader
    // keeps of the records is valid while it stays the same.
    uint64_t OpenSerial() const { return iOpenSerial; }
    int LocalityRecCount() const { return iLocalityCount; }
    int GroupRecCount() const { return iGroupCount; }
    int PointRecCount() const { return iPointCount; }
    int SynonymRecCount() const { return iSynonymCount; }
    bool HaveCityStreetIndex() const { return oCityStreetFile.IsOpen(); }
    bool HaveStreetBeginIndex() const { return oStreetBegin.IsOpen(); }
    bool HavePointFile() const { return oPoint.IsOpen(); }
    bool HaveStreetIndex() const { return oStreetNames.IsLoaded(); }
    bool OldCityStreetIndex() const { return bOldCityStreetIndex; }
    const PafVersionFile* GetPafVersion() const { return &oVersion; }

    // Record readers: one part of the record. 0 or the database's code.
    int ReadLocalityRec(int n, UsArfRec& rec);
    // Locality record n of the table; null when there is none.
    const UsLocalityRec* Locality(int n) const {
        return n >= 1 && n <= static_cast<int>(vLocalities.size()) ? &vLocalities[static_cast<size_t>(n - 1)] : nullptr;
    }
    // Without endOfPoints the group's end of points is left to ReadEndOfPoints
    // (-1 until then): a search reads it only for the groups whose points it walks.
    // A scratch holder given to a reader is reused for the record's decoded
    // fields (a searcher keeps one, so that its reads allocate nothing).
    int ReadGroupRec(int n, UsArfRec& rec, bool endOfPoints = true, Db3RecordHolder* scratch = nullptr);
    int ReadEndOfPoints(UsGroupRec& group, Db3RecordHolder* scratch = nullptr);
    int ReadPointRec(int n, UsArfRec& rec, Db3RecordHolder* scratch = nullptr);
    int ReadSynonymRec(int n, UsArfRec& rec);
    int ReadGroupAndLocalityRec(int group, UsArfRec& rec);
    int FinishReadingLocalityRec(UsLocalityRec& locality, int n, const Db3RecordHolder& holder);
    int FinishReadingGroupRec(UsGroupRec& group, int n, const Db3RecordHolder& holder, bool endOfPoints = true,
                              Db3RecordHolder* scratch = nullptr);
    // The locality that owns a group (binary search).
    int LocalityFromGroup(int group, int& locality);

    // Index walks: Begin, then Next until it gives 0 (ZIP) or a record whose
    // group number is 0 (streets).
    void ZipcodeLookupBegin(const char* zipCode, HashIndexSearcher& searcher) const;
    int ZipcodeLookupNext(int& locality, HashIndexSearcher& searcher);
    void ZipStreetLookupBegin(const char* zipCode, const char* streetName, HashIndexSearcher& searcher) const;
    void CityStreetLookupBegin(const char* city, const char* streetName, HashIndexSearcher& searcher) const;
    int ZipStreetLookupNext(UsArfRec& rec, HashIndexSearcher& searcher, bool endOfPoints = true);
    // The locality and group numbers of the next street of a look-up begun by
    // CityStreetLookupBegin (group 0 after the last), the group's street name
    // given by name (0, or a code that ends the look-up) where the index
    // leaves the key to be checked: a caller that keeps the groups it read
    // reads none again.
    int CityStreetLookupNextNumbers(HashIndexSearcher& searcher, int& locality, int& group,
                                    const std::function<int(int, const std::string*&)>& name);
    int CityStreetLookupNext(UsArfRec& rec, HashIndexSearcher& searcher, bool endOfPoints = true,
                             Db3RecordHolder* scratch = nullptr);

    // Name searches; each returns the number of record numbers written (at
    // most max). City.tin: n > 0 is Locality n, n < 0 Synonym -n.
    int CitySearch(const char* name, int* out, int max);
    int CitySearchBeginWith(const char* name, int* out, int max);
    int CitySearchTolerant(const char* name, int* out, int max, bool firstCharMustMatch, int differences);
    int StreetSearch(const char* name, int* out, int max);
    int StreetSearchBeginWith(const char* name, int* out, int max);
    int StreetSearchWithRules(const char* name, int* out, int max, const TstIndexFile::Tree::SearchRules& rules);

    // The groups of a locality whose street names begin with the character:
    // first and end (exclusive); the whole locality for a character that is
    // not "1" to "9" or "A" to "Z"; 6705 without StreetBegin.fci.
    int StreetRangeInCity(const UsLocalityRec& locality, char firstCharacter, int& first, int& end);

  private:
    struct Fields {
        int City = 0, State = 0, ZipCode = 0, FirstGroupRecno = 0, FirstSynonymRecno = 0;
        int PreDir = 0, StreetName = 0, Suffix = 0, PostDir = 0, PostalType = 0, FirstPointRecno = 0,
            GroupPrimaryLow = 0, GroupPrimaryHigh = 0;
        int PrimaryLow = 0, PrimaryHigh = 0, PrimaryOddEven = 0, BuildingFirm = 0, SecondaryAbbr = 0,
            SecondaryLow = 0, SecondaryHigh = 0, SecondaryOddEven = 0, Plus4Low = 0, Plus4High = 0,
            BaseAlternate = 0, RecordType = 0;
        int AliasName = 0, AliasLocality = 0;
    };

    int OpenIndexFile(const std::string& path, MTFile& file, char* error, unsigned long errorSize);
    int ResolveFieldIndexes(char* error, unsigned long errorSize);
    int LoadLocalities();
    int LocalityStreetLookupNext(UsArfRec& rec, HashIndexSearcher& searcher, bool zipForm, bool endOfPoints,
                                 Db3RecordHolder* scratch = nullptr);
    uint64_t StreetCodeMultiplier() const;

    Db3File oLocality;
    Db3File oGroup;
    Db3File oPoint;
    Db3File oSynonym;
    MTFile oZipFile;
    MTFile oZipStreetFile;
    MTFile oCityStreetFile;
    StreetBeginIndex oStreetBegin;
    HashIndex oZipIndex;
    HashIndex oZipStreetIndex;
    HashIndex oCityStreetIndex;
    TstIndexFile oCityNames;
    TstIndexFile oStreetNames;
    int iOpenCount;
    PafVersionFile oVersion;
    int iLocalityCount;
    int iGroupCount;
    int iPointCount;
    int iSynonymCount;
    bool bOpen;
    bool bOldCityStreetIndex;
    uint64_t iOpenSerial = 0;
    std::string sArfPath;
    int iOpenType;
    Fields oFields;
    std::vector<UsLocalityRec> vLocalities;  // Locality record n at n - 1, filled by Open
};
