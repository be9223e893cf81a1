#pragma once

// Reading an existing ARF: its number widths, code tables, point records, the
// locality of a group or a point; ArfDatabases, the record databases of the
// ARF being built; and ArfSet, which opens every file of an ARF directory for
// record reads and postcode, name and state look-ups.
//
// Locality numbers below 0 stand for synonyms (-n is Synonym record n); group
// numbers below 0 for alternate street names (-n is Altern record n).

#include <cstdio>
#include <string>
#include <vector>

#include "builder/frame/ArfRecords.h"
#include "common/files/FileMapping.h"
#include "common/files/MTFile.h"
#include "common/files/QZFile.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"
#include "datafiles/VBase.h"

inline constexpr int ERR_ARF_POINT_OUT_OF_RANGE = 511;

// 0 or the code of CodeRecs::Load / LoadWithDefault (a null or empty
// directory is the current directory).
int LoadArfCodeRecs(const char* directory, CodeRecs& codes);
// From the version file; a file that cannot be read gives width 2 and the
// Australian layout (logged). nzFile, when given, is set from DatabaseName.
void GetArfCompressionFormat(int& localityWidth, unsigned char& nzLayout, const char* directory,
                             unsigned char* nzFile = nullptr);
// Record n of a record database with tail bytes of the record after it (the
// decoders read a little past a record) in a buffer of kArfRecordBuffer bytes;
// usable receives how many of them a decoder may read. 0 or the database's code.
inline constexpr int kArfRecordBuffer = 256;
int ReadArfRecord(VBase& db, long n, unsigned char* buffer, int tail, int& usable);
// The point-number width (3 or 4) of the groups, from Group record 1.
int GetGroupDbFormat(VBase& group, int& width);
// Point n (from 1) of Point.cdb: 0, 511 when out of range, or the decoder's code.
int ReadPointCdbRecord(int pointCount, FILE* pointCdb, long n, PointRec& point, const CodeRecs* codes = nullptr);
// The same from the file's bytes in memory.
int ReadPointCdbRecord(int pointCount, const unsigned char* image, size_t size, long n, PointRec& point,
                       const CodeRecs* codes = nullptr);
// The last locality whose first group is not above the group (1 when below all).
int FindLocalityOfGroup(long group, int& locality, VBase& localities);

// The record databases of the ARF in the current directory, opened as a
// builder needs them, with decoders of their records (code tables: gCodeRecs).
class ArfDatabases {
  public:
    enum { Localities = 1, Synonyms = 2, Groups = 4, Alterns = 8, Points = 16 };

    // width: the byte width of locality numbers; nz: the New Zealand layout;
    // directory: the ARF's directory (with its "/"), empty for the current one.
    ArfDatabases(int width, bool nz, const std::string& directory = std::string())
        : iWidth(width), bNz(nz), sDirectory(directory) {}
    ~ArfDatabases();
    ArfDatabases(const ArfDatabases&) = delete;
    ArfDatabases& operator=(const ArfDatabases&) = delete;

    // Opens the databases the flags name: 0, the first database's code, or -1
    // when Point.cdb cannot be read.
    int Open(int which);

    long LocalityCount() const { return oLocality.RecCount(); }
    long SynonymCount() const { return oSynonym.RecCount(); }
    long GroupCount() const { return oGroup.RecCount(); }
    long AlternCount() const { return oAltern.RecCount(); }
    long PointCount() const { return iPointCount; }

    // Record n decoded: 0, or the code of the read or of the decoder.
    int Locality(long n, LocalityRec& l);
    int Synonym(long n, SynonymRec& s);
    int Group(long n, GroupRec& g);
    int Altern(long n, AlternStreetRec& a);
    int Point(long n, PointRec& p);

  private:
    int Read(VBase& db, long n, int tail, int& usable) { return ReadArfRecord(db, n, aBuffer, tail, usable); }

    int iWidth;
    bool bNz;
    std::string sDirectory;
    int iGroupWidth = 3;
    int iCode = 0;
    VBase oLocality, oSynonym, oGroup, oAltern, oGnaf;
    FILE* pPointCdb = nullptr;
    FileMapping oPointMapping;
    long iPointCount = 0;
    unsigned char aBuffer[kArfRecordBuffer];
};

class ArfSet {
  public:
    ArfSet();
    ~ArfSet();
    ArfSet(const ArfSet&) = delete;
    ArfSet& operator=(const ArfSet&) = delete;

    // 0, or the first error; what was opened before it stays open.
    int Open(const char* directory);
    void Close();

    int ReadLocalityRec(long n, LocalityRec& locality);
    int ReadLocalityRec(long n, LocalityRec& locality, SynonymRec& synonym);
    int ReadLocalityRec(long n, PafRec& record) { return ReadLocalityRec(n, record.Locality, record.Synonym); }
    int ReadGroupRec(long n, GroupRec& group);
    int ReadGroupRec(long n, GroupRec& group, AlternStreetRec& altern);
    int ReadGroupRec(long n, PafRec& record) { return ReadGroupRec(n, record.Group, record.AlternStreet); }
    int ReadPointRec(long n, PointRec& point);
    int ReadPointRec(long n, PafRec& record) { return ReadPointRec(n, record.Point); }

    int BeginPostcodeLookup(int postcode);
    int NextPostcodeLocality(LocalityRec& locality, SynonymRec& synonym);
    int NextPostcodeLocality(PafRec& record) { return NextPostcodeLocality(record.Locality, record.Synonym); }
    void BeginLocalityNameLookup(const char* name);
    int NextLocalityByName(LocalityRec& locality, SynonymRec& synonym);
    int NextLocalityByName(PafRec& record) { return NextLocalityByName(record.Locality, record.Synonym); }
    void BeginStateLookup(const char* state);
    int NextLocalityInState(LocalityRec& locality, SynonymRec& synonym);
    int NextLocalityInState(PafRec& record) { return NextLocalityInState(record.Locality, record.Synonym); }

    int LocalityFromPoint(long point, int& locality);
    int LocalityFromGroup(long group, int& locality);

    const char* StreetTypeExpanded(const char* abbreviation) const { return oCodes.StreetTypeExpanded(abbreviation); }
    const char* StreetSuffixExpanded(const char* abbreviation) const {
        return oCodes.StreetSuffixExpanded(abbreviation);
    }
    const char* Abbreviate(const char* word, int kind) const { return oCodes.Abbreviate(word, kind); }
    int GetStateNumber(const char* state) const;
    int StateCount() const;

    const CodeRecs& Codes() const { return oCodes; }
    int PointCount() const { return iPointCount; }
    int PointNumberWidth() const { return iPointWidth; }
    int LocalityWidth() const { return iLocalityWidth; }
    bool NzLayout() const { return bNzLayout; }
    bool NzFile() const { return bNzFile; }
    long EndPoint() const { return iEndPoint; }
    long LocalityCount() const { return oLocality.RecCount(); }
    long SynonymCount() const { return oSynonym.RecCount(); }
    long GroupCount() const { return oGroup.RecCount(); }
    long AlternCount() const { return oAltern.RecCount(); }

  private:
    std::string Path(const char* name) const { return sDirectory + name; }
    int ReadLocalityOrSynonym(int number, LocalityRec& locality, SynonymRec& synonym);
    int BuildFirstPointTable();

    std::string sDirectory;
    CodeRecs oCodes;
    VBase oLocality, oSynonym, oGroup, oAltern, oGnafPoint;
    QZ_File oPointFile;
    FileMapping oPointMapping;
    bool bPointFilePresent = false;
    int iPointCount = 0;
    int iPointWidth = 3;
    int iLocalityWidth = 2;
    bool bNzLayout = false;
    bool bNzFile = false;
    long iEndPoint = 0;
    MTFile oPostcodeHashFile;
    HashIndex oPostcodeHash;
    bool bPostcodeHash = false;
    HashIndexSearcher oPostcodeSearch;
    int iSoughtPostcode = 0;
    MTFile oPostcodeRangeFile;
    long iPostcodeNext = 0, iPostcodeEnd = 0;
    TstIndexFile oLocalityIndex;
    int iNameHits = 0, iNameNext = 0;
    int aNameHits[100] = {};
    TstIndexFile oStateIndex;
    bool bStateIndex = false;
    int iStateHits = 0, iStateNext = 0;
    int aStateHits[400] = {};
    std::vector<int> vFirstPoints;
};
