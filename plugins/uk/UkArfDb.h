#pragma once

// One opened United Kingdom reference-file set (one directory): the
// Locality, Group and Point databases of the Royal Mail address elements,
// the postcode hash index and nine name indexes, and the version file.
// Opened once per directory and shared by every searcher on it; after the
// open many threads read it at once.
//
// A locality owns the groups from its FirstGroupRecno up to the next
// locality's; a group owns the points from its FirstPointRecno up to the next
// group's. Postcode.hin maps a postcode to Point record numbers; the name
// indexes map names to Locality (PostTown, DepLoc, Outcode, DepLocWords2,
// PostTownWords2), Group (Street, DepStreet) or Point (PointWords, PoBoxNum)
// record numbers.
//
// Every point read with its owners needs its group and locality, found by
// binary search over the groups' first points and the localities' first
// groups: the open decodes the Locality records and the groups' first points
// once into tables (a few bytes a group) that the readers use from then on.

#include "addressfile/ArfPlugin.h"
#include "plugins/uk/UkArfRec.h"
#include "plugins/uk/UkRecordWords.h"
#include "plugins/us/shared/PafVersionFile.h"

#include "common/files/MTFile.h"
#include "common/threads/QZNonCopyable.h"
#include "datafiles/Db3File.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class UkArfDb : public IArfDb, private QZNonCopyable {
  public:
    // Fixed to int: a caller may pass any value (an unknown index gives 6803,
    // an unknown kind searches tolerantly).
    enum IndexEnum : int {
        PostTownIndex = 0,
        PointWordsIndex = 1,
        OutcodeIndex = 2,
        PoBoxNumIndex = 3,
        DepLocWords2Index = 4,
        PostTownWords2Index = 5,
        DepLocIndex = 6,
        StreetIndex = 7,
        DepStreetIndex = 8,
        IndexCount = 9
    };
    enum SearchEnum : int { SearchExact = 1, SearchBeginning = 2, SearchBeginningThenTolerant = 3 };

    UkArfDb();
    ~UkArfDb() override;

    // IArfDb
    void Release() const override;
    const char* ArfPath() const override { return sArfPath.c_str(); }
    const char* CountryCode() const override { return "UK"; }
    int& OpenCount() override { return iOpenCount; }
    int GetOpenType() const override { return iOpenType; }
    int Open(const char* directory, int openType, char* error, unsigned long errorSize) override;
    void Close() override;
    int DoOther(const char* command, char* output, int size) override;

    bool IsOpen() const { return bOpen; }
    int LocalityRecCount() const { return iLocalityCount; }
    int GroupRecCount() const { return iGroupCount; }
    int PointRecCount() const { return iPointCount; }
    const PafVersionFile* GetPafVersion() const { return &oVersion; }

    // Record readers: one part of the record. 0 or the database's code.
    int ReadLocalityRec(int n, UkArfRec& rec);
    int ReadGroupRec(int n, UkArfRec& rec);
    int ReadPointRec(int n, UkArfRec& rec);
    // A point with its group and locality; a group with its locality.
    int ReadArfRec(int point, UkArfRec& rec);
    int ReadGroupAndLocalityRec(int group, UkArfRec& rec);
    // Owners, by binary search.
    int GroupFromPoint(int point, int& group);
    int LocalityFromGroup(int group, int& locality);

    // The Point record numbers of a postcode, one a call, 0 at the end.
    void PostcodeLookupBegin(const char* postcode, HashIndexSearcher& searcher) const;
    int PostcodeLookupNext(int& point, HashIndexSearcher& searcher);

    // Searches a name index: at most maximum record numbers into results;
    // more tells that the maximum was reached. 6803 for an unknown index.
    int Search(IndexEnum index, const char* text, int maximum, std::vector<int>& results, bool& more,
               SearchEnum kind);

    // For the type-ahead hints: the words (UkRecordWords.h) of the points of
    // a group, in point order; a group with its locality's number and the
    // words of both. Made at the first call and kept for every reader while
    // the set is open. 0 or a read error.
    struct GroupWithWords {
        UkGroupRec group;
        int iLocality = 0;
        std::vector<std::string> words;
    };
    int PointWordsOfGroup(int group, const UkWordRun*& words);
    int GroupWithLocalityWords(int group, const GroupWithWords*& known);

    // First and end (exclusive) record numbers.
    int PointRangeFromStreet(int group, int& first, int& end);
    int PointRangeFromLocality(int locality, int& first, int& end);
    int StreetRangeFromLocality(int locality, int& first, int& end);

  private:
    struct Fields {
        int PostTown = 0, DepLoc = 0, DepLoc2 = 0, OutCode = 0, FirstGroupRecno = 0, FirstSynonymRecno = 0;
        int StreetName = 0, StreetDesc = 0, DepStreetName = 0, DepStreetDesc = 0, POBoxType = 0,
            FirstPointRecno = 0;
        int POBox = 0, BuildingNumber = 0, BuildingName = 0, SubBuildingName = 0, SubSubBuilding = 0,
            OrganisationName = 0, DepartmentName = 0, Postcode = 0, DeliveryPointSuffix = 0, PostcodeType = 0,
            SUOrgIndicator = 0, UDPRN = 0;
    };

    int ResolveFieldIndexes(char* error, unsigned long errorSize);
    int LoadLocalities();
    int LoadGroupStarts();
    int ReadLocalityRecord(int n, UkLocalityRec& locality);
    // The FirstGroupRecno of a locality, or the FirstPointRecno of a group.
    int FirstGroupOf(int locality, int& first);
    int FirstPointOf(int group, int& first);

    Db3File oLocality;
    Db3File oGroup;
    Db3File oPoint;
    MTFile oPostcodeFile;
    HashIndex oPostcodeIndex;
    TstIndexFile aoIndexes[IndexCount];
    int iOpenCount;
    PafVersionFile oVersion;
    int iLocalityCount;
    int iGroupCount;
    int iPointCount;
    bool bOpen;
    std::string sArfPath;
    int iOpenType;
    Fields oFields;
    std::vector<UkLocalityRec> vLocalities;  // Locality record n at n - 1, filled by Open
    std::vector<int> vGroupFirstPoints;      // FirstPointRecno of Group record n at n - 1
    // Group record n at n - 1, null until asked for.
    std::unique_ptr<std::atomic<const UkWordRun*>[]> apPointWords;
    std::unique_ptr<std::atomic<const GroupWithWords*>[]> apGroupWords;
    int iKeptGroups = 0;
};
